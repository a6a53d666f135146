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
  # The program and logo-run's window mode register the class at start-up
  # (app/ServiceWiring.cpp). The program links the forms in; the window module takes the class's
  # objects (not the library, so they link before the libraries they call) and loads the forms
  # from logo-run-web.so at the first web window (app/WebModule.h), so a run without one never
  # loads the engine.
  target_link_libraries(logo_app PUBLIC logo_web)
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
