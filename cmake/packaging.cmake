# CPack: a .deb (cpack -G DEB) and a tarball of the same tree (cpack -G TGZ).
if(WIN32)
  return()
endif()

set(CPACK_PACKAGE_NAME fm77av-keyboard)
set(CPACK_PACKAGE_VENDOR "FM77AV Keyboard developers")
set(CPACK_PACKAGE_CONTACT "FM77AV Keyboard developers <dev@fm77av-keyboard.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "stand-in for the FM77AV's infrared keyboard")
set(CPACK_PACKAGE_DESCRIPTION
    "Many FM77AV personal computers survive without their keyboard, which\n"
    "talks to the computer over infrared. This program lets a PC stand in for\n"
    "it: while its small window has the focus, the PC keyboard is read, keys\n"
    "and typed characters become FM77AV key strokes, and each press and\n"
    "release goes out as an infrared code through a transceiver on a serial\n"
    "port. It also types text files or the clipboard into the FM77AV and\n"
    "records the serial traffic for diagnosis.\n"
    "\n"
    "A simulated transceiver, fm77av-transceiver-sim, is included to try the\n"
    "program without hardware.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git" "/build[^/]*/" "/dist/")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION otherosfs)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
# The libraries (SDL2, OpenGL, libudev, libxkbcommon, the C++ runtime) come from what the
# binaries link against.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# SDL2 loads libGL itself when it makes the window's context, so no binary names it; the
# keymaps --headless compiles its layouts from are data, named by nothing that links.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1, xkb-data")
# The file chooser of AUTO-TYPE is one of these; the program runs without them.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "zenity | kdialog")

# The maintainer scripts: the service installed and never enabled or started by the package,
# stopped on remove, its links and records gone on purge (deb-systemd-helper and
# deb-systemd-invoke, as dh_installsystemd --no-enable --no-start has them); the options file
# kept as the admin left it.
set(FM77AV_DEFAULTS_FILE /etc/default/fm77av-keyboard)
configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/conffiles.in
               ${CMAKE_CURRENT_BINARY_DIR}/debian/conffiles @ONLY)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${PROJECT_SOURCE_DIR}/packaging/debian/postinst ${PROJECT_SOURCE_DIR}/packaging/debian/prerm
    ${PROJECT_SOURCE_DIR}/packaging/debian/postrm ${CMAKE_CURRENT_BINARY_DIR}/debian/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# deb-systemd-helper and deb-systemd-invoke.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CPACK_DEBIAN_PACKAGE_DEPENDS}, init-system-helpers (>= 1.54~)")

# The .deb installs below /usr; the tarball holds the tree without a prefix (bin/, share/,
# lib/udev/), to unpack below /usr/local or ~/.local.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/cpack_options.cmake)
set(CPACK_ARCHIVE_FILE_NAME_PREFIX "${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-Linux-${CMAKE_SYSTEM_PROCESSOR}")

include(CPack)
