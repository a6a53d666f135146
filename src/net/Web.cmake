# The web window: the class "Web" on Qt WebEngine (src/net/wwwWindow*). A build without the
# browser engine (-DLOGO_WEB=OFF) has no class "Web"; by default the engine is required, so a
# machine that lacks it fails the build instead of leaving the web tests out.
option(LOGO_WEB "Build the class Web on Qt WebEngine" ON)
if(LOGO_WEB)
  find_package(Qt6 REQUIRED COMPONENTS WebEngineWidgets)
  # The class without the browser engine (its forms behind WebForm.h), and the forms on the
  # engine, each compiled once for the program's library and for logo-run's modules.
  add_library(logo_web_class_objects OBJECT ${CMAKE_CURRENT_LIST_DIR}/wwwWindowClass.cpp)
  target_include_directories(logo_web_class_objects PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(logo_web_class_objects PUBLIC logo_screens logo_platform logo_world
                        logo_core Qt6::Widgets)
  set_target_properties(logo_web_class_objects PROPERTIES POSITION_INDEPENDENT_CODE ON)
  add_library(logo_web_browser_objects OBJECT ${CMAKE_CURRENT_LIST_DIR}/wwwWindow.cpp)
  target_include_directories(logo_web_browser_objects PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(logo_web_browser_objects PUBLIC logo_screens logo_platform logo_world
                        logo_core Qt6::WebEngineWidgets Qt6::Widgets)
  set_target_properties(logo_web_browser_objects PROPERTIES AUTOMOC ON
                        POSITION_INDEPENDENT_CODE ON)
  add_library(logo_web STATIC $<TARGET_OBJECTS:logo_web_class_objects>
                              $<TARGET_OBJECTS:logo_web_browser_objects>)
  target_include_directories(logo_web PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(logo_web PUBLIC logo_screens logo_platform logo_world logo_core
                        Qt6::WebEngineWidgets Qt6::Widgets)
  target_compile_definitions(logo_web PUBLIC LOGO_HAVE_WEB=1)
  add_library(logo_web_class STATIC $<TARGET_OBJECTS:logo_web_class_objects>)
  target_include_directories(logo_web_class PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(logo_web_class PUBLIC logo_screens logo_platform logo_world logo_core
                        Qt6::Widgets)
  target_compile_definitions(logo_web_class PUBLIC LOGO_HAVE_WEB=1)
  # The program and logo-run's window mode register the class at start-up
  # (app/ServiceWiring.cpp); neither links the engine, which costs a start some 250 million
  # instructions (it makes its drawing context as the application starts) and tens of megabytes.
  # The window module takes the class's objects (not the library, so they link before the
  # libraries they call) and loads the forms from logo-run-web.so at the first web window
  # (app/WebModule.h). The program, one file, carries its own module of the forms inside it and
  # loads it from memory at its first web window (app/ProgramWebModule.h); the names the module
  # takes from the program (read from the module) are the ones the program exports.
  target_link_libraries(logo_app PUBLIC logo_web_class)
  add_library(logo-runtime-web MODULE ${PROJECT_SOURCE_DIR}/src/app/WebModuleEntry.cpp
                                      $<TARGET_OBJECTS:logo_web_browser_objects>)
  set(LOGO_RUNTIME_WEB_MODULE ${PROJECT_BINARY_DIR}/src/app/logo-runtime-web.so)
  set_target_properties(logo-runtime-web PROPERTIES PREFIX "" SUFFIX ".so"
                        LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/src/app)
  target_include_directories(logo-runtime-web PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(logo-runtime-web PRIVATE Qt6::WebEngineWidgets Qt6::Widgets)
  set(LOGO_RUNTIME_WEB_EXPORTS ${CMAKE_CURRENT_BINARY_DIR}/logo-runtime-web.exports)
  add_custom_command(
    OUTPUT ${LOGO_RUNTIME_WEB_EXPORTS}
    COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DMODULE=${LOGO_RUNTIME_WEB_MODULE}
            -DOUT=${LOGO_RUNTIME_WEB_EXPORTS} -P ${PROJECT_SOURCE_DIR}/cmake/ModuleImports.cmake
    DEPENDS logo-runtime-web ${PROJECT_SOURCE_DIR}/cmake/ModuleImports.cmake
    VERBATIM)
  add_custom_target(logo_runtime_web_exports DEPENDS ${LOGO_RUNTIME_WEB_EXPORTS})
  target_sources(logo-runtime PRIVATE ${PROJECT_SOURCE_DIR}/src/app/ProgramWebModule.cpp)
  set_source_files_properties(${PROJECT_SOURCE_DIR}/src/app/ProgramWebModule.cpp PROPERTIES
                              OBJECT_DEPENDS ${LOGO_RUNTIME_WEB_MODULE})
  target_compile_definitions(logo-runtime PRIVATE
                             LOGO_RUNTIME_WEB_MODULE_FILE="${LOGO_RUNTIME_WEB_MODULE}")
  target_link_libraries(logo-runtime PRIVATE ${CMAKE_DL_LIBS})
  target_link_options(logo-runtime PRIVATE LINKER:--dynamic-list=${LOGO_RUNTIME_WEB_EXPORTS})
  set_target_properties(logo-runtime PROPERTIES LINK_DEPENDS ${LOGO_RUNTIME_WEB_EXPORTS})
  add_dependencies(logo-runtime logo-runtime-web logo_runtime_web_exports)
  target_sources(logo-run-window PRIVATE $<TARGET_OBJECTS:logo_web_class_objects>
                                         ${PROJECT_SOURCE_DIR}/src/app/WebModule.cpp)
  target_compile_definitions(logo-run-window PRIVATE LOGO_HAVE_WEB=1 LOGO_WEB_MODULE=1)
  # The web module needs the window module's window layer and platform: it names the window
  # module by its soname, which the loader finds already loaded.
  target_link_options(logo-run-window PRIVATE LINKER:-soname,logo-run-window.so)
  add_library(logo-run-web MODULE ${PROJECT_SOURCE_DIR}/src/app/WebModuleEntry.cpp
                                  $<TARGET_OBJECTS:logo_web_browser_objects>)
  set_target_properties(logo-run-web PROPERTIES PREFIX "" SUFFIX ".so"
                        LIBRARY_OUTPUT_DIRECTORY $<TARGET_FILE_DIR:logo-run-window>)
  target_include_directories(logo-run-web PRIVATE ${PROJECT_SOURCE_DIR}/src)
  # The module's file by its path (CMake would make a name without "lib" into -l).
  target_link_libraries(logo-run-web PRIVATE -Wl,$<TARGET_FILE:logo-run-window>
                        Qt6::WebEngineWidgets Qt6::Widgets)
  add_dependencies(logo-run-web logo-run-window)
  add_dependencies(logo-run logo-run-web)
endif()
