# cmake -DNM=nm -DMODULE=module.so -DOUT=file -P ModuleImports.cmake: writes the linker's dynamic
# list of the names a module takes from the program that loads it: every name its dynamic
# symbols leave undefined or define weakly (the program's own copy must win, so both share one
# object), without the versioned names of the system's libraries.
cmake_policy(SET CMP0057 NEW)
execute_process(COMMAND ${NM} -D ${MODULE} OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} -D ${MODULE} failed")
endif()
string(REPLACE "\n" ";" lines "${symbols}")
set(seen)
set(body "")
foreach(line IN LISTS lines)
  if(line MATCHES "^[0-9a-f ]* ([UWVuw]) ([^@ ]+)$")
    set(name "${CMAKE_MATCH_2}")
    if(NOT name IN_LIST seen)
      list(APPEND seen "${name}")
      string(APPEND body "  ${name}" ";" "\n")
    endif()
  endif()
endforeach()
file(WRITE ${OUT}.new "{\n${body}};\n")
execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different ${OUT}.new ${OUT})
file(REMOVE ${OUT}.new)
