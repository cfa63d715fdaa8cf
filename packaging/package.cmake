# What a system install carries besides the program and its screen-saver entries: the
# application-menu entry and its icon, the manual page, the licence and the changelog; and
# the Debian package made of all of it by `cpack` (scripts/package).
include(GNUInstallDirs)

set(zarvo_top ${PROJECT_SOURCE_DIR})
set(zarvo_gzipped ${PROJECT_BINARY_DIR}/gzipped)

# The manual page and the changelog both carry the version: a release changes all three together.
file(STRINGS ${zarvo_top}/packaging/zarvo.6 zarvo_man_title REGEX "^\\.TH ")
if(NOT zarvo_man_title MATCHES "\"zarvo ${PROJECT_VERSION}\"")
  message(FATAL_ERROR "packaging/zarvo.6 does not name zarvo ${PROJECT_VERSION} in its .TH line")
endif()
file(STRINGS ${zarvo_top}/packaging/changelog zarvo_changes LIMIT_COUNT 1)
if(NOT zarvo_changes MATCHES "^zarvo \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog does not start with zarvo (${PROJECT_VERSION})")
endif()

# Debian wants both gzipped at the highest level and without a time stamp or name (-9n),
# so that the same sources make the same package.
set(zarvo_gzipped_files)
foreach(source packaging/zarvo.6 packaging/changelog)
  get_filename_component(name ${source} NAME)
  add_custom_command(
    OUTPUT ${zarvo_gzipped}/${name}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${zarvo_gzipped}
    COMMAND ${CMAKE_COMMAND} -E copy ${zarvo_top}/${source} ${zarvo_gzipped}/${name}
    COMMAND gzip -9nf ${zarvo_gzipped}/${name}
    DEPENDS ${zarvo_top}/${source}
    VERBATIM)
  list(APPEND zarvo_gzipped_files ${zarvo_gzipped}/${name}.gz)
endforeach()
add_custom_target(zarvo_gzipped ALL DEPENDS ${zarvo_gzipped_files})

install(FILES packaging/zarvo-menu.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
        RENAME zarvo.desktop)
# Drawn by scripts/make-icon from the show's own curve.
install(FILES packaging/zarvo.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${zarvo_gzipped}/zarvo.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES packaging/copyright ${zarvo_gzipped}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The package: dpkg-shlibdeps finds the libraries it depends on.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zarvo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "zarvo maintainers <maintainers@users.noreply.c-seed-f1be929b.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "roulette curves over dark-blue gradients: a show and a screen saver")
set(CPACK_PACKAGE_DESCRIPTION
    "A full-screen animated show: sets of six random hypocycloids, the curves traced
by a circle rolling inside a ring, drawn point by point over dark-blue gradient
backdrops that are wiped onto the screen strip by strip. Every third set brings
a new backdrop and a status line with the date, the time and the minutes
watched. Any key or click ends it.

The same show runs as a display mode of XScreenSaver, the MATE screensaver and
xsecurelock. A file zarvo.wav beside the program plays in a loop.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The captions look for a Mincho face first; any other face serves when there is none.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-ipafont-mincho")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xscreensaver | mate-screensaver | xsecurelock")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/strip.cmake)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
include(CPack)
