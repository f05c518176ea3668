# The program as Linux installs it (cmake --install, or the packages CPack makes of the same
# tree: `cmake --build --preset release --target package`, a .deb and a .tar.gz in
# build/release/package/):
#   bin/lightdemo                                  the program
#   share/lightdemo/ow.bmp, keys.txt               its picture and its keys
#   share/applications/ID.desktop                  its menu entry, which starts it in share/lightdemo
#   share/icons/hicolor/NxN/apps/ID.png            its icon, drawn by tools/make_icon.cpp
#   share/metainfo/ID.metainfo.xml                 what software centres show of it
#   share/man/man6/lightdemo.6.gz                  its manual page, made from its --help
#   share/doc/lightdemo/copyright, changelog.gz
include(GNUInstallDirs)
set(app_id ${LIGHTDEMO_APP_ID})
set(data_dir ${CMAKE_INSTALL_DATADIR}/${PROJECT_NAME})
set(packaging ${PROJECT_SOURCE_DIR}/packaging/linux)
set(made ${CMAKE_BINARY_DIR}/packaging)
# The release the metainfo, the manual page and the changelog name.
set(LIGHTDEMO_RELEASE_DATE 2027-01-01)
find_program(LIGHTDEMO_GZIP gzip REQUIRED)

install(TARGETS lightdemo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_BINARY_DIR}/ow.bmp ${PROJECT_SOURCE_DIR}/docs/keys.txt DESTINATION ${data_dir})

# The menu entry names the installed program and its folder, so it is written as the tree is
# installed, for the prefix it is installed under (a package's is /usr).
install(CODE "
  set(LIGHTDEMO_APP_ID ${app_id})
  set(LIGHTDEMO_INSTALLED_PROGRAM \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/lightdemo\")
  set(LIGHTDEMO_INSTALLED_DATA \"\${CMAKE_INSTALL_PREFIX}/${data_dir}\")
  set(entry \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications/${app_id}.desktop\")
  message(STATUS \"Installing: \${entry}\")
  configure_file(${packaging}/app.desktop.in \"\${entry}\" @ONLY)
")

# The icon at the sizes of the hicolor theme.
set(icons "")
foreach(size 16 24 32 48 64 128 256)
  set(icon ${made}/icons/${size}/${app_id}.png)
  add_custom_command(OUTPUT ${icon}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${made}/icons/${size}
    COMMAND make_icon --png ${size} ${icon}
    DEPENDS make_icon
    COMMENT "Drawing the ${size} x ${size} icon")
  list(APPEND icons ${icon})
  install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

configure_file(${packaging}/app.metainfo.xml.in ${made}/${app_id}.metainfo.xml @ONLY)
install(FILES ${made}/${app_id}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The manual page from the program's own --help, which answers before any window opens.
add_custom_command(OUTPUT ${made}/lightdemo.6.gz
  COMMAND lightdemo --help > ${made}/help.txt
  COMMAND ${LIGHTDEMO_PYTHON} ${PROJECT_SOURCE_DIR}/tools/make_man_page.py ${made}/help.txt ${PROJECT_VERSION}
          ${LIGHTDEMO_RELEASE_DATE} ${made}/lightdemo.6
  COMMAND ${LIGHTDEMO_GZIP} -9nf ${made}/lightdemo.6
  DEPENDS lightdemo ${PROJECT_SOURCE_DIR}/tools/make_man_page.py
  COMMENT "Writing the manual page from lightdemo --help")
install(FILES ${made}/lightdemo.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

add_custom_command(OUTPUT ${made}/changelog.gz
  COMMAND ${LIGHTDEMO_GZIP} -9nc ${packaging}/changelog > ${made}/changelog.gz
  DEPENDS ${packaging}/changelog)
install(FILES ${packaging}/copyright ${made}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
add_custom_target(linux_install_files ALL DEPENDS ${icons} ${made}/lightdemo.6.gz ${made}/changelog.gz)

set(CPACK_GENERATOR DEB TGZ)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VENDOR "The lightdemo developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "picture lit by two soft point lights that the keys move")
set(CPACK_PACKAGE_DESCRIPTION "An 800 x 600 window with a software framebuffer: a stone wall lit by
two soft point lights, blended over it on every frame. One light is white
and stays put; the other, red at first, is yours to move with the arrow
keys and to change.")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
# The menu entry is written for the prefix the package installs under, not for CPack's staging.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The lightdemo developers <lightdemo@lightdemo.example>")
# The libraries the program links, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, only where the Wayland compositor draws no frames of its own.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libdecor-0-0")
include(CPack)
