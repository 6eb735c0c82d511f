# Installing on a freedesktop system: the program, its desktop entry, its icon
# in the hicolor theme and its AppStream metainfo. `cmake --install` puts them
# under the prefix; `cpack` (or `make deb`) wraps the same tree in a .deb.
include(GNUInstallDirs)

configure_file(${CMAKE_CURRENT_LIST_DIR}/ruvo.desktop.in
               ${CMAKE_BINARY_DIR}/packaging/${RUVO_APP_ID}.desktop @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/ruvo.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/packaging/${RUVO_APP_ID}.metainfo.xml @ONLY)

install(TARGETS ruvo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Manual pages and the Debian changelog go in compressed, without a time
# stamp, so that two builds give the same bytes.
configure_file(${CMAKE_CURRENT_LIST_DIR}/ruvo.1.in ${CMAKE_BINARY_DIR}/packaging/ruvo.1 @ONLY)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "ruvo developers <developers@ruvo.org>" CACHE STRING "Maintainer field of the .deb")
execute_process(COMMAND date -u -R -d ${RUVO_RELEASE_DATE} OUTPUT_VARIABLE RUVO_CHANGELOG_DATE
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.Debian.in ${CMAKE_BINARY_DIR}/packaging/changelog.Debian @ONLY)
set(ruvo_gzipped)
foreach(name ruvo.1 changelog.Debian)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/${name}.gz
    COMMAND gzip -9nkf ${CMAKE_BINARY_DIR}/packaging/${name}
    DEPENDS ${CMAKE_BINARY_DIR}/packaging/${name}
    COMMENT "Compressing ${name}")
  list(APPEND ruvo_gzipped ${CMAKE_BINARY_DIR}/packaging/${name}.gz)
endforeach()
add_custom_target(ruvo_docs DEPENDS ${ruvo_gzipped})
add_dependencies(ruvo ruvo_docs)
install(FILES ${CMAKE_BINARY_DIR}/packaging/ruvo.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)
install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_BINARY_DIR}/packaging/${RUVO_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_BINARY_DIR}/packaging/${RUVO_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${RUVO_ICON_SVG}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME ${RUVO_APP_ID}.svg)
foreach(size ${RUVO_ICON_SIZES})
  install(FILES ${RUVO_ICON_DIR}/ruvo-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME ${RUVO_APP_ID}.png)
endforeach()
# The installed icons exist only once rendered; `cmake --install` does not build.
add_dependencies(ruvo ruvo_icons)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ruvo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "plain-text editor with syntax highlighting and a Markdown preview")
set(CPACK_PACKAGE_DESCRIPTION "ruvo edits UTF-8 text files, each in a window of its own, with a floating
find bar, line numbers, syntax highlighting from your own rules, a Markdown
preview and PDF export. Its settings live in one commented JSON5 file.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${RUVO_BUILD_NUMBER})
set(CPACK_DEBIAN_PACKAGE_SECTION editors)
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
# Whatever the builder's umask, the folders in the package are 0755.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# Shared libraries are found by dpkg-shlibdeps; Qt's platform plugins are
# loaded at run time, so they are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, adwaita-icon-theme | hicolor-icon-theme")
include(CPack)
