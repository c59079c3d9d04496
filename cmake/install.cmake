# Install rules for Linux: the program and the simulator, the desktop entry with its icons,
# the man page, the README and the udev rule. The data files live in packaging/.
if(WIN32)
  return()
endif()

# Debian names the documentation folder after the package, not after the CMake project.
set(CMAKE_INSTALL_DOCDIR "share/doc/fm77av-keyboard" CACHE PATH "Documentation (DOCDIR)")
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
configure_file(${FM77AV_PACKAGING_DIR}/fm77av-keyboard.1.in
               ${CMAKE_CURRENT_BINARY_DIR}/man/fm77av-keyboard.1 @ONLY)
set(fm77av_man_gz ${CMAKE_CURRENT_BINARY_DIR}/man/fm77av-keyboard.1.gz)
add_custom_command(
  OUTPUT ${fm77av_man_gz}
  COMMAND gzip -9 -n -c ${CMAKE_CURRENT_BINARY_DIR}/man/fm77av-keyboard.1 > ${fm77av_man_gz}
  DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/man/fm77av-keyboard.1
  COMMENT "Compressing the man page")
install(FILES ${fm77av_man_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

add_custom_target(fm77av-install-data ALL DEPENDS ${fm77av_icon_pngs} ${fm77av_man_gz})

install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

# udev reads lib/udev/rules.d below /usr and /usr/local alike; this is not LIBDIR, which
# Debian makes lib/<architecture>.
install(FILES ${FM77AV_PACKAGING_DIR}/70-fm77av-transceiver.rules
        DESTINATION lib/udev/rules.d)
