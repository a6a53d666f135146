# Built-in resources: files under data/ compiled into the program.
#
#   logo_add_resource(TYPE NAME FILE path [CODED] [DICTIONARY [CODEPAGE 1252|1250]]
#                     [BLOCK blockname])
#
# CODED stores the file coded (the runtime reads it through its coded streams). DICTIONARY
# implies CODED and converts the UTF-8 source to the code page first (1252 by default).
# BLOCK stores it as a dictionary memory block named blockname (implies CODED).
# Call it from data/CMakeLists.txt, then logo_resource_library() once at the end, which makes
# the static library logo_resources.

function(logo_add_resource TYPE NAME)
  cmake_parse_arguments(PARSE_ARGV 2 R "CODED;DICTIONARY" "FILE;CODEPAGE;BLOCK" "")
  if(R_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "logo_add_resource: unknown arguments ${R_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT R_FILE)
    message(FATAL_ERROR "logo_add_resource(${TYPE} ${NAME}): FILE is required")
  endif()
  cmake_path(ABSOLUTE_PATH R_FILE BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
             NORMALIZE OUTPUT_VARIABLE src)
  if(NOT EXISTS ${src})
    message(FATAL_ERROR "logo_add_resource(${TYPE} ${NAME}): no file ${src}")
  endif()
  if(R_CODEPAGE AND NOT R_DICTIONARY)
    message(FATAL_ERROR "logo_add_resource(${TYPE} ${NAME}): CODEPAGE needs DICTIONARY")
  endif()

  if(R_CODED OR R_DICTIONARY OR R_BLOCK)
    get_property(n GLOBAL PROPERTY LOGO_RESOURCE_COUNTER)
    if(NOT n)
      set(n 0)
    endif()
    math(EXPR next "${n} + 1")
    set_property(GLOBAL PROPERTY LOGO_RESOURCE_COUNTER ${next})
    string(MAKE_C_IDENTIFIER "${TYPE}_${NAME}" id)
    set(out ${CMAKE_CURRENT_BINARY_DIR}/resources/${n}_${id}.coded)
    set(opts)
    if(R_DICTIONARY)
      if(NOT R_CODEPAGE)
        set(R_CODEPAGE 1252)
      endif()
      list(APPEND opts --dictionary --codepage ${R_CODEPAGE})
    endif()
    if(R_BLOCK)
      list(APPEND opts --block ${R_BLOCK})
    endif()
    add_custom_command(
      OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/resources
      COMMAND logo_coder encode ${src} ${out} ${opts}
      DEPENDS ${src} logo_coder
      COMMENT "Coding resource ${TYPE} ${NAME}"
      VERBATIM)
  else()
    set(out ${src})
  endif()
  set_property(GLOBAL APPEND PROPERTY LOGO_RESOURCE_ARGS ${TYPE} ${NAME} ${out})
  set_property(GLOBAL APPEND PROPERTY LOGO_RESOURCE_FILES ${out})
endfunction()

function(logo_resource_library)
  get_property(args GLOBAL PROPERTY LOGO_RESOURCE_ARGS)
  get_property(files GLOBAL PROPERTY LOGO_RESOURCE_FILES)
  set(gen ${CMAKE_CURRENT_BINARY_DIR}/resources_gen.cpp)
  add_custom_command(
    OUTPUT ${gen}
    COMMAND logo_embed ${gen} ${args}
    DEPENDS logo_embed ${files}
    COMMENT "Embedding built-in resources"
    VERBATIM)
  add_library(logo_resources STATIC ${gen})
  target_include_directories(logo_resources PUBLIC ${PROJECT_SOURCE_DIR}/src)
endfunction()
