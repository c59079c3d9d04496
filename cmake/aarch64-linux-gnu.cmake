# Cross-building for arm64 (Raspberry Pi 3, 4, 5, Zero 2 W, Pi 400 on the 64-bit OS) with
# Debian's cross compiler and the :arm64 development packages; tests run under qemu-user.
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
# scripts/build-arm.sh arm64 installs what it needs and does this.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(FM77AV_TARGET_TRIPLET aarch64-linux-gnu)
set(FM77AV_DEBIAN_ARCH arm64)
set(FM77AV_QEMU qemu-aarch64-static)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
