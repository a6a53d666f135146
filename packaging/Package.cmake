# Installing the runtime and its Debian package (cpack -G DEB, scripts/package.sh):
#   bin/logo-runtime, bin/logo-pack            the program and the packer
#   lib/logo-runtime/logo-run and its modules  logo-run opens them beside its own file, so they
#   (logo-run-*.so), bin/logo-run -> it       live together and bin has a link to it
#   lib/logo-runtime/logo-demo                 the demo project packed into a program
#   share/logo-runtime/demo                    the demo's source and media
#   share/doc/logo-runtime                     the README, the guide with its pictures, the
#                                              example projects, the copyright and changelog
#   share/man/man1, share/applications         the manual pages and the demo's desktop entry
include(GNUInstallDirs)
# A program's private folder, without the multiarch triplet of shared libraries.
set(LOGO_LIBDIR lib/logo-runtime)

install(TARGETS logo-runtime logo-pack RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS logo-run RUNTIME DESTINATION ${LOGO_LIBDIR})
install(TARGETS logo-run-images logo-run-media logo-run-window LIBRARY DESTINATION ${LOGO_LIBDIR})
# The web window's browser, which logo-run's window mode loads with its first web window.
if(TARGET logo-run-web)
  install(TARGETS logo-run-web LIBRARY DESTINATION ${LOGO_LIBDIR})
endif()
file(RELATIVE_PATH LOGO_RUN_LINK /${CMAKE_INSTALL_BINDIR} /${LOGO_LIBDIR}/logo-run)
install(CODE "
  file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  file(CREATE_LINK ${LOGO_RUN_LINK}
       \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/logo-run\" SYMBOLIC)")

# The demo is packed at install time from the runtime just installed (stripped in the package),
# not copied from the build tree, whose runtime carries its debugging information.
install(FILES ${PROJECT_SOURCE_DIR}/data/demo/demo.logo ${LOGO_DEMO_CHIME} ${LOGO_DEMO_FILM}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/logo-runtime/demo)
install(CODE "
  set(root \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
  file(MAKE_DIRECTORY \"\${root}/${LOGO_LIBDIR}\")
  execute_process(
    COMMAND \"$<TARGET_FILE:logo-pack>\" --program \"\${root}/${CMAKE_INSTALL_BINDIR}/logo-runtime\"
            -o \"\${root}/${LOGO_LIBDIR}/logo-demo\" --plain
            \"${PROJECT_SOURCE_DIR}/data/demo/demo.logo\" \"${LOGO_DEMO_CHIME}\" \"${LOGO_DEMO_FILM}\"
    RESULT_VARIABLE packed OUTPUT_QUIET)
  if(NOT packed EQUAL 0)
    message(FATAL_ERROR \"logo-pack could not pack the demo (\${packed})\")
  endif()")
# Debian's place for a package's documents: the README, the guide beside its pictures (its
# links stay as they are), the examples, and the copyright and changelog every package has.
set(LOGO_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/logo-runtime)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/docs/guide.md
              ${CMAKE_CURRENT_LIST_DIR}/copyright
        DESTINATION ${LOGO_DOCDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/pictures DESTINATION ${LOGO_DOCDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/examples DESTINATION ${LOGO_DOCDIR})

# The manual pages and the changelog go in compressed, as Debian has them (gzip -n: no name or
# time in the file, so a build makes the same bytes again).
set(LOGO_PACKAGE_FILES ${PROJECT_BINARY_DIR}/packaging)
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${LOGO_PACKAGE_FILES}/changelog @ONLY)
set(LOGO_COMPRESSED)
foreach(source IN ITEMS ${CMAKE_CURRENT_LIST_DIR}/logo-runtime.1
                        ${CMAKE_CURRENT_LIST_DIR}/logo-run.1 ${CMAKE_CURRENT_LIST_DIR}/logo-pack.1
                        ${LOGO_PACKAGE_FILES}/changelog)
  get_filename_component(name ${source} NAME)
  add_custom_command(OUTPUT ${LOGO_PACKAGE_FILES}/${name}.gz
                     COMMAND sh -c "gzip -9n -c \"$0\" > \"$1\"" ${source}
                             ${LOGO_PACKAGE_FILES}/${name}.gz
                     DEPENDS ${source} VERBATIM)
  list(APPEND LOGO_COMPRESSED ${LOGO_PACKAGE_FILES}/${name}.gz)
endforeach()
add_custom_target(logo-package-files ALL DEPENDS ${LOGO_COMPRESSED})
install(FILES ${LOGO_PACKAGE_FILES}/logo-runtime.1.gz ${LOGO_PACKAGE_FILES}/logo-run.1.gz
              ${LOGO_PACKAGE_FILES}/logo-pack.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${LOGO_PACKAGE_FILES}/changelog.gz DESTINATION ${LOGO_DOCDIR})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/logo-runtime-demo.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# What the package holds, and nothing more: scripts/package.sh builds this target, then CPack
# installs without building everything first (the install does not depend on "all").
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
add_custom_target(logo-package)
add_dependencies(logo-package logo-runtime logo-pack logo-run logo-run-images logo-run-media
                 logo-run-window logo-demo logo-package-files)
if(TARGET logo-run-web)
  add_dependencies(logo-package logo-run-web)
endif()

# The Debian package: logo-runtime_VERSION_amd64.deb in build/package/.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME logo-runtime)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# The project has no mail host; ".invalid" is the name kept for addresses that reach nobody.
set(CPACK_PACKAGE_CONTACT "Logo runtime developers <logo-runtime@users.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Stand-alone runtime of an object-oriented, localised Logo environment")
set(CPACK_PACKAGE_DESCRIPTION
    "Runs one Logo project (program, objects, pages, turtles, images, melodies,
media) in a Qt window; logo-pack turns a project into a program of its own,
and logo-run runs Logo text headless or in the window for learners, teachers
and tests. The guide, its pictures and the examples are in
/usr/share/doc/logo-runtime/.")
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The installed programs lose their debugging information; the packed demo is never stripped
# (install(CODE) files are not), since stripping would cut off its archive.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the libraries need at run time beside themselves: the media player's and the sound
# files' GStreamer plugins, a General MIDI SoundFont, espeak-ng's voices and the speech model of
# the voice menus.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, timgm6mb-soundfont | fluid-soundfont-gm, espeak-ng-data, pocketsphinx-en-us")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gstreamer1.0-libav, fonts-dejavu-core")
include(CPack)
