# Install rules for Linux: the program and the simulator, the desktop entry with its icons,
# the man page, the README, the udev rule and the systemd service (installed, not enabled). The data files live in packaging/.
if(WIN32)
  return()
endif()

include(GNUInstallDirs)

set(FM77AV_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)

install(TARGETS fm77av-keyboard fm77av-transceiver-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(FILES ${FM77AV_PACKAGING_DIR}/fm77av-keyboard.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# The PNGs are rendered from the one hand-drawn SVG, so they cannot drift from it.
find_program(FM77AV_RSVG_CONVERT rsvg-convert REQUIRED)
set(fm77av_icon_svg ${FM77AV_PACKAGING_DIR}/fm77av-keyboard.svg)
set(fm77av_icon_pngs)
foreach(size 48 128 256)
  set(png ${CMAKE_CURRENT_BINARY_DIR}/icons/${size}x${size}/fm77av-keyboard.png)
  add_custom_command(
    OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/icons/${size}x${size}
    COMMAND ${FM77AV_RSVG_CONVERT} --width=${size} --height=${size} --output=${png}
            ${fm77av_icon_svg}
    DEPENDS ${fm77av_icon_svg}
    COMMENT "Rendering the ${size}x${size} icon")
  list(APPEND fm77av_icon_pngs ${png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${fm77av_icon_svg} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# Man pages go compressed, as Debian's tools and policy expect; -n keeps the archive free of
# a time stamp, so two builds give the same bytes.
set(fm77av_man_pages)
foreach(page fm77av-keyboard fm77av-transceiver-sim)
  set(man ${CMAKE_CURRENT_BINARY_DIR}/man/${page}.1)
  configure_file(${FM77AV_PACKAGING_DIR}/${page}.1.in ${man} @ONLY)
  add_custom_command(
    OUTPUT ${man}.gz
    COMMAND gzip -9 -n -c ${man} > ${man}.gz
    DEPENDS ${man}
    COMMENT "Compressing the man page ${page}(1)")
  list(APPEND fm77av_man_pages ${man}.gz)
  install(FILES ${man}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

add_custom_target(fm77av-install-data ALL DEPENDS ${fm77av_icon_pngs} ${fm77av_man_pages}
                                                  ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.gz)

# Debian names the documentation folder after the package, not after the CMake project
# (which DOCDIR would use). Beside the README: the licence in Debian's machine-readable form,
# and the changelog, compressed as Debian keeps it.
set(fm77av_changelog ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog)
configure_file(${FM77AV_PACKAGING_DIR}/debian/changelog.in ${fm77av_changelog} @ONLY)
add_custom_command(
  OUTPUT ${fm77av_changelog}.gz
  COMMAND gzip -9 -n -c ${fm77av_changelog} > ${fm77av_changelog}.gz
  DEPENDS ${fm77av_changelog}
  COMMENT "Compressing the changelog")
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${FM77AV_PACKAGING_DIR}/debian/copyright
              ${fm77av_changelog}.gz
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/fm77av-keyboard)

# udev reads lib/udev/rules.d below /usr and /usr/local alike; this is not LIBDIR, which
# Debian makes lib/<architecture>.
install(FILES ${FM77AV_PACKAGING_DIR}/70-fm77av-transceiver.rules
        DESTINATION lib/udev/rules.d)

# The service's unit names the program where it is installed, known only when installing
# (cmake --install --prefix, cpack). The tarball has no prefix (cpack installs it straight into
# its staging folder) and is for /usr/local. systemd
# reads lib/systemd/system below /usr and /usr/local alike. Nothing enables it:
# `systemctl enable --now fm77av-keyboard` does.
# Its options live in /etc/default/fm77av-keyboard below /usr (the .deb, where it is a
# conffile), in etc/default/ below any other prefix (the tarball's tree, for /usr/local).
install(CODE "
  set(prefix \"\${CMAKE_INSTALL_PREFIX}\")
  set(defaults_folder \"\${CMAKE_INSTALL_PREFIX}/etc/default\")
  if(prefix STREQUAL \"\" OR prefix STREQUAL \"/\" OR prefix MATCHES \"/_CPack_Packages/.*/TGZ/\")
    set(prefix /usr/local)
  endif()
  if(prefix STREQUAL \"/usr\")
    set(defaults_folder /etc/default)
  endif()
  set(CMAKE_INSTALL_FULL_BINDIR \"\${prefix}/${CMAKE_INSTALL_BINDIR}\")
  set(FM77AV_DEFAULTS_FILE \"\${prefix}/etc/default/fm77av-keyboard\")
  if(prefix STREQUAL \"/usr\")
    set(FM77AV_DEFAULTS_FILE /etc/default/fm77av-keyboard)
  endif()
  configure_file(\"${FM77AV_PACKAGING_DIR}/fm77av-keyboard.service.in\"
                 \"${CMAKE_CURRENT_BINARY_DIR}/systemd/fm77av-keyboard.service\" @ONLY)
  file(INSTALL DESTINATION \"\${defaults_folder}\" TYPE FILE
       FILES \"${FM77AV_PACKAGING_DIR}/fm77av-keyboard.default\"
       RENAME fm77av-keyboard)
")
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/systemd/fm77av-keyboard.service
        DESTINATION lib/systemd/system)
