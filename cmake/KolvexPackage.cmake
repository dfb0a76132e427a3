# Installation and the Debian package.
#
# `cmake --install build --prefix DIR` installs the three programs in DIR/bin, the logo
# picture in DIR/share/kolvex-dodid (where the installed program looks for it), a desktop entry
# with its icon and AppStream data (so the program appears in a desktop's application menu and
# software centre), a man page for each program, the systemd template unit of the watcher and
# its configuration folder kolvex/ with an example, in /etc for the prefix /usr (as Debian wants
# it) and in DIR/etc otherwise.
# `cpack -G DEB` in the build folder (scripts/package.sh) makes kolvex-dodid_VERSION_ARCH.deb
# of the same files with the prefix /usr.

include(GNUInstallDirs)
set(kolvex_packaging ${PROJECT_SOURCE_DIR}/packaging)
# Debian keeps a package's documents under its own name.
set(kolvex_docdir ${CMAKE_INSTALL_DATADIR}/doc/kolvex-dodid)

install(TARGETS kolvex-dodid kolvex-cli kolvex-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${KOLVEX_LOGO_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/kolvex-dodid)
install(FILES ${PROJECT_SOURCE_DIR}/src/app/kolvex-dodid.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# The entry names the program by its installed path, which is known only at install time.
install(CODE "configure_file(\"${PROJECT_SOURCE_DIR}/src/app/kolvex-dodid.desktop.in\"
  \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications/kolvex-dodid.desktop\" @ONLY)")
install(FILES ${kolvex_packaging}/example.brivane_sensors.KolvexDodid.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES "${kolvex_packaging}/kolvex-watch@.service" DESTINATION lib/systemd/system)
install(FILES ${kolvex_packaging}/copyright DESTINATION ${kolvex_docdir})
# The prefix is known only at install time (CPack installs with /usr).
install(CODE "
  if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
    set(kolvex_etc /etc/kolvex)
  else()
    set(kolvex_etc \${CMAKE_INSTALL_PREFIX}/etc/kolvex)
  endif()
  file(INSTALL \"${kolvex_packaging}/example.conf\" \"${kolvex_packaging}/example.sensors\"
       DESTINATION \"\${kolvex_etc}\")")

# Man pages from each program's --help and --version (the window answers both without a
# display), compressed as Debian wants them. Built with everything when help2man is there.
find_program(KOLVEX_HELP2MAN help2man)
find_program(KOLVEX_GZIP gzip)
if(KOLVEX_HELP2MAN AND KOLVEX_GZIP)
  set(kolvex_man_kolvex-dodid "configure and monitor the KOLVEX colour sensor")
  set(kolvex_man_kolvex-cli "the KOLVEX colour sensor from scripts, and its values to MQTT")
  set(kolvex_man_kolvex-sim "a simulated KOLVEX colour sensor over TCP or a pseudo-terminal")
  # kolvex-cli's page also holds the --help text of each of its commands.
  set(kolvex_cli_commands ${CMAKE_BINARY_DIR}/man/kolvex-cli-commands.h2m)
  add_custom_command(
    OUTPUT ${kolvex_cli_commands}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND sh ${PROJECT_SOURCE_DIR}/cmake/KolvexCliCommands.sh $<TARGET_FILE:kolvex-cli>
            ${kolvex_cli_commands}
    DEPENDS kolvex-cli ${PROJECT_SOURCE_DIR}/cmake/KolvexCliCommands.sh
    VERBATIM)
  set(kolvex_man_include_kolvex-cli --include ${kolvex_cli_commands})
  set(kolvex_man_depends_kolvex-cli ${kolvex_cli_commands})
  set(kolvex_man_pages)
  foreach(program kolvex-dodid kolvex-cli kolvex-sim)
    set(page ${CMAKE_BINARY_DIR}/man/${program}.1)
    add_custom_command(
      OUTPUT ${page}.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
      # HOME=~ so that the page names the user's data folder as every user reads it.
      COMMAND ${CMAKE_COMMAND} -E env HOME=~ --unset=XDG_DATA_HOME
              ${KOLVEX_HELP2MAN} --no-info --no-discard-stderr --section 1
              --name ${kolvex_man_${program}} ${kolvex_man_include_${program}}
              --output ${page} $<TARGET_FILE:${program}>
      COMMAND ${KOLVEX_GZIP} -9nf ${page}
      DEPENDS ${program} ${kolvex_man_depends_${program}}
      COMMENT "Writing the man page of ${program}"
      VERBATIM)
    list(APPEND kolvex_man_pages ${page}.gz)
  endforeach()
  add_custom_target(kolvex_man ALL DEPENDS ${kolvex_man_pages})
  install(FILES ${kolvex_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

# The package's change log, compressed without a time stamp so the package is reproducible.
set(kolvex_changelog ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(
  OUTPUT ${kolvex_changelog}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
  COMMAND sh -c "gzip -9n < '${kolvex_packaging}/changelog' > '${kolvex_changelog}'"
  DEPENDS ${kolvex_packaging}/changelog
  VERBATIM)
add_custom_target(kolvex_changelog ALL DEPENDS ${kolvex_changelog})
install(FILES ${kolvex_changelog} DESTINATION ${kolvex_docdir})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kolvex-dodid)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the KOLVEX-Dodid developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "configure and monitor the KOLVEX colour sensor")
# Below the summary line; CPack indents each line and makes an empty one a paragraph break.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "KOLVEX-Dodid connects to the KOLVEX colour sensor over RS-232 or TCP,
reads and writes its parameter set, shows the live colour values and
graphs, teaches colours, records data frames, runs scope scans and
calibrates the sensor.

kolvex-cli does the same from scripts; its watch command publishes each
sensor's values, status and firmware to an MQTT broker and keeps going by
itself, one watcher per sensor under the systemd unit kolvex-watch@.service.
kolvex-sim is a simulated sensor to try both without one.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER
    "KOLVEX-Dodid maintainers <kolvex-dodid@brivane-sensors.example>"
    CACHE STRING "The Maintainer field of the Debian package")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${kolvex_packaging}/postinst ${kolvex_packaging}/postrm
                                       ${kolvex_packaging}/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Installed under DESTDIR with the real prefix /usr, so the desktop entry names /usr/bin.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)
