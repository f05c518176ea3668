# The program as Linux installs it (cmake --install, or the packages CPack makes of the same
# tree: `cmake --build --preset release --target package`, a .deb and a .tar.gz in
# build/release/package/):
#   bin/lightdemo                                  the command: starts the program in share/lightdemo
#   libexec/lightdemo/lightdemo                    the program
#   share/lightdemo/ow.bmp                         its picture
#   share/applications/ID.desktop                  its menu entry, which starts the command
#   share/icons/hicolor/NxN/apps/ID.png            its icon, drawn by tools/generators/make_icon.cpp
#   share/metainfo/ID.metainfo.xml                 what software centres show of it
#   share/man/man1/lightdemo.1.gz                  its manual page, made from its --help
#   share/doc/lightdemo/copyright, changelog.gz, keys.txt
# One policy for where it goes: a graphics program, not a game (its menu category is Graphics),
# so its command is in bin, its package in Debian's section graphics and its manual page in
# section 1; section 6 and Debian's games folders are for games.
# The .tar.gz is the same tree at its top folder, lightdemo-VERSION-linux-ARCH/, with a README.
include(GNUInstallDirs)
set(app_id ${LIGHTDEMO_APP_ID})
set(data_dir ${CMAKE_INSTALL_DATADIR}/${PROJECT_NAME})
set(packaging ${PROJECT_SOURCE_DIR}/packaging/linux)
set(made ${CMAKE_BINARY_DIR}/packaging)
# The release the metainfo, the manual page and the changelog name.
set(LIGHTDEMO_RELEASE_DATE 2027-01-01)
# The packages' file dates: the release's, unless the builder gives SOURCE_DATE_EPOCH, so that
# two builds of one commit give the same bytes.
execute_process(COMMAND date -u -d ${LIGHTDEMO_RELEASE_DATE} +%s OUTPUT_VARIABLE LIGHTDEMO_RELEASE_EPOCH
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
find_program(LIGHTDEMO_GZIP gzip REQUIRED)

# The program reads its picture from the folder it is started in, so what the user starts is a
# launcher that starts it in the picture's folder, and the program itself lives out of PATH's
# way, as packaged games keep theirs. The launcher finds the tree from where it lies, so the same
# tree works installed under any prefix or unpacked anywhere.
set(program_dir ${CMAKE_INSTALL_LIBEXECDIR}/${PROJECT_NAME})
install(TARGETS lightdemo RUNTIME DESTINATION ${program_dir})
install(FILES ${CMAKE_BINARY_DIR}/ow.bmp DESTINATION ${data_dir})
set(LIGHTDEMO_DATA_DIR ${data_dir})
set(LIGHTDEMO_PROGRAM_DIR ${program_dir})
configure_file(${packaging}/launcher.sh ${made}/lightdemo @ONLY)
install(PROGRAMS ${made}/lightdemo DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/docs/keys.txt DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The menu entry starts the launcher by name, found on PATH, so that it holds no prefix and a
# moved tree's entry stays right.
configure_file(${packaging}/app.desktop.in ${made}/${app_id}.desktop @ONLY)
install(FILES ${made}/${app_id}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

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

# The manual page from the program's own --help, which answers before any window opens, with the
# package's paths.
add_custom_command(OUTPUT ${made}/lightdemo.1.gz
  COMMAND lightdemo --help > ${made}/help.txt
  COMMAND ${LIGHTDEMO_PYTHON} ${PROJECT_SOURCE_DIR}/tools/generators/make_man_page.py ${made}/help.txt ${PROJECT_VERSION}
          ${LIGHTDEMO_RELEASE_DATE} ${LIGHTDEMO_PACKAGE_PREFIX} ${made}/lightdemo.1
  COMMAND ${LIGHTDEMO_GZIP} -9nf ${made}/lightdemo.1
  DEPENDS lightdemo ${PROJECT_SOURCE_DIR}/tools/generators/make_man_page.py
  COMMENT "Writing the manual page from lightdemo --help")
install(FILES ${made}/lightdemo.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

add_custom_command(OUTPUT ${made}/changelog.gz
  COMMAND ${LIGHTDEMO_GZIP} -9nc ${packaging}/changelog > ${made}/changelog.gz
  DEPENDS ${packaging}/changelog)
install(FILES ${packaging}/copyright ${made}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
add_custom_target(linux_install_files ALL DEPENDS ${icons} ${made}/lightdemo.1.gz ${made}/changelog.gz)

set(CPACK_GENERATOR DEB TGZ)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VENDOR "The lightdemo developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "picture lit by two soft point lights that the keys move")
set(CPACK_PACKAGE_DESCRIPTION "An 800 x 600 window with a software framebuffer: a stone wall lit by
two soft point lights, blended over it on every frame. One light is white
and stays put; the other, red at first, is yours to move with the arrow
keys and to change.")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR})
set(CPACK_PACKAGING_INSTALL_PREFIX ${LIGHTDEMO_PACKAGE_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The lightdemo developers <lightdemo@lightdemo.example>")
# The libraries the program links, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What differs by package (the .tar.gz's top folder and README) and the file dates.
configure_file(${packaging}/archive-readme.in ${made}/archive/README @ONLY)
set(LIGHTDEMO_ARCHIVE_TOP ${made}/archive)
configure_file(${packaging}/cpack-options.cmake.in ${made}/cpack-options.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${made}/cpack-options.cmake)
set(CPACK_PRE_BUILD_SCRIPTS ${packaging}/package-dates.cmake)
# Loaded at run time, only where the Wayland compositor draws no frames of its own.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libdecor-0-0")
include(CPack)
