# The web window: the class "Web" on Qt WebEngine (src/net/wwwWindow*). A build without the
# browser engine (-DLOGO_WEB=OFF) has no class "Web"; by default the engine is required, so a
# machine that lacks it fails the build instead of leaving the web tests out.
option(LOGO_WEB "Build the class Web on Qt WebEngine" ON)
if(LOGO_WEB)
  find_package(Qt6 REQUIRED COMPONENTS WebEngineWidgets)
  add_library(logo_web STATIC ${CMAKE_CURRENT_LIST_DIR}/wwwWindow.cpp
                              ${CMAKE_CURRENT_LIST_DIR}/wwwWindowClass.cpp)
  target_include_directories(logo_web PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(logo_web PUBLIC logo_screens logo_platform logo_world logo_core
                        Qt6::WebEngineWidgets Qt6::Widgets)
  set_target_properties(logo_web PROPERTIES AUTOMOC ON)
  target_compile_definitions(logo_web PUBLIC LOGO_HAVE_WEB=1)
  # The program registers the class at start-up.
  target_link_libraries(logo_app PUBLIC logo_web)
endif()
