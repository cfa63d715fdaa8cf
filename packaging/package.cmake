# What a system install carries besides the program and its screen-saver entries: the
# application-menu entry and its icon, the AppStream metadata that software centres list it
# by, the manual page and, unless a package's own tools put them there (debian/rules), the
# licence and the changelog.
include(GNUInstallDirs)

option(ZARVO_INSTALL_DOCS "Install the licence and the changelog into the documentation folder" ON)

set(zarvo_top ${PROJECT_SOURCE_DIR})
set(zarvo_gzipped ${PROJECT_BINARY_DIR}/gzipped)

# The manual page, the changelog and the AppStream releases all carry the version: a release
# changes the four together.
file(STRINGS ${zarvo_top}/packaging/zarvo.6 zarvo_man_title REGEX "^\\.TH ")
if(NOT zarvo_man_title MATCHES "\"zarvo ${PROJECT_VERSION}\"")
  message(FATAL_ERROR "packaging/zarvo.6 does not name zarvo ${PROJECT_VERSION} in its .TH line")
endif()
set(zarvo_metainfo packaging/example.c_seed_f1be929b.zarvo.metainfo.xml)
file(STRINGS ${zarvo_top}/${zarvo_metainfo} zarvo_newest_release REGEX "<release " LIMIT_COUNT 1)
if(NOT zarvo_newest_release MATCHES "version=\"${PROJECT_VERSION}\"")
  message(FATAL_ERROR "${zarvo_metainfo} does not list ${PROJECT_VERSION} as its newest release")
endif()
file(STRINGS ${zarvo_top}/debian/changelog zarvo_changes LIMIT_COUNT 1)
if(NOT zarvo_changes MATCHES "^zarvo \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "debian/changelog does not start with zarvo (${PROJECT_VERSION})")
endif()

# Debian wants both gzipped at the highest level and without a time stamp or name (-9n),
# so that the same sources make the same files.
set(zarvo_gzipped_files)
foreach(source packaging/zarvo.6 debian/changelog)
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
install(FILES ${zarvo_metainfo} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# Drawn by scripts/make-icon from the show's own curve.
install(FILES packaging/zarvo.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${zarvo_gzipped}/zarvo.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
if(ZARVO_INSTALL_DOCS)
  install(FILES debian/copyright ${zarvo_gzipped}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()
