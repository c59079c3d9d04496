# The part of the Debian multi-arch toolchain files (aarch64-linux-gnu.cmake,
# arm-linux-gnueabihf.cmake) that both share: the triplet's compilers, the libraries and
# headers of that architecture only, pkg-config's files of that architecture, and qemu-user
# to run what is built (no binfmt: the emulator is named).
set(CMAKE_C_COMPILER ${FM77AV_TARGET_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${FM77AV_TARGET_TRIPLET}-g++)

# Debian's multi-arch layout: the target's libraries in /usr/lib/<triplet>, its loader and C
# library also in /usr/<triplet>; the headers that are the same for all are in /usr/include.
set(CMAKE_LIBRARY_ARCHITECTURE ${FM77AV_TARGET_TRIPLET})
set(CMAKE_FIND_ROOT_PATH /usr/${FM77AV_TARGET_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# pkg-config of the target: Debian's <triplet>-pkg-config reads the .pc files of
# /usr/lib/<triplet>/pkgconfig and /usr/share/pkgconfig only.
set(PKG_CONFIG_EXECUTABLE /usr/bin/${FM77AV_TARGET_TRIPLET}-pkg-config CACHE FILEPATH "")

# CTest runs the test programs under qemu-user; the tests that start programs themselves
# prefix them with the same (tests/support). The loader and C library are the multi-arch
# libc6:<arch> of /lib, which the target's libraries came with: the cross compiler's older
# copy in /usr/<triplet> (-L there) would load one C library's loader with the other's libc,
# and the first thread started then hangs (arm64) or crashes (armhf).
set(CMAKE_CROSSCOMPILING_EMULATOR "${FM77AV_QEMU};-L;/")

# CPack's shlibdeps: dpkg-shlibdeps reads the target's objects with the cross objdump.
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${FM77AV_DEBIAN_ARCH})
