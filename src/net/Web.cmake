# The web window: the class "Web" on Qt WebEngine (src/net/wwwWindow*). A build without the
# browser engine (-DLOGO_WEB=OFF) has no class "Web"; by default the engine is required, so a
# machine that lacks it fails the build instead of leaving the web tests out.
option(LOGO_WEB "Build the class Web on Qt WebEngine" ON)
if(LOGO_WEB)
  find_package(Qt6 REQUIRED COMPONENTS WebEngineWidgets)
  # Compiled once, for the program's library and for logo-run's window module.
  add_library(logo_web_objects OBJECT ${CMAKE_CURRENT_LIST_DIR}/wwwWindow.cpp
                                      ${CMAKE_CURRENT_LIST_DIR}/wwwWindowClass.cpp)
  target_include_directories(logo_web_objects PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(logo_web_objects PUBLIC logo_screens logo_platform logo_world logo_core
                        Qt6::WebEngineWidgets Qt6::Widgets)
  set_target_properties(logo_web_objects PROPERTIES AUTOMOC ON POSITION_INDEPENDENT_CODE ON)
  add_library(logo_web STATIC $<TARGET_OBJECTS:logo_web_objects>)
  target_include_directories(logo_web PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(logo_web PUBLIC logo_screens logo_platform logo_world logo_core
                        Qt6::WebEngineWidgets Qt6::Widgets)
  target_compile_definitions(logo_web PUBLIC LOGO_HAVE_WEB=1)
  # The program and logo-run's window mode register the class at start-up
  # (app/ServiceWiring.cpp); the module takes the objects, not the library, so they link before
  # the libraries they call.
  target_link_libraries(logo_app PUBLIC logo_web)
  target_sources(logo-run-window PRIVATE $<TARGET_OBJECTS:logo_web_objects>)
  target_compile_definitions(logo-run-window PRIVATE LOGO_HAVE_WEB=1)
  target_link_libraries(logo-run-window PRIVATE Qt6::WebEngineWidgets)
endif()
