# Cross-building for armhf (Raspberry Pi 2 and later on the 32-bit OS) with Debian's cross
# compiler and the :armhf development packages; tests run under qemu-user.
#   cmake -S . -B build-armhf -DCMAKE_TOOLCHAIN_FILE=cmake/arm-linux-gnueabihf.cmake
# scripts/build-arm.sh armhf installs what it needs and does this.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(FM77AV_TARGET_TRIPLET arm-linux-gnueabihf)
set(FM77AV_DEBIAN_ARCH armhf)
set(FM77AV_QEMU qemu-arm-static)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)

# GCC notes that armhf passes some aggregates differently since GCC 7.1; everything here is
# built by one compiler, so the note says nothing.
set(CMAKE_CXX_FLAGS_INIT "-Wno-psabi")
