#!/usr/bin/env bash
# Cross-builds the program for a Raspberry Pi with Debian's multi-arch tools: adds the
# architecture to dpkg, installs the cross compiler, qemu-user and the target's development
# packages that are missing (they install beside this machine's own), and builds build-arm64/
# or build-armhf/, the whole program (the window too: a Pi on its desktop runs it like a PC).
#
#   scripts/build-arm.sh arm64|armhf            build the program
#   scripts/build-arm.sh arm64|armhf --test     also build the tests and run them under qemu
#   scripts/build-arm.sh arm64|armhf --package  also pack the .deb and check it (lintian, and
#                                               the extracted program run under qemu)
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
. "$ROOT/scripts/setup.sh"

usage() { echo "usage: $0 arm64|armhf [--test] [--package]" >&2; exit 2; }
[ $# -ge 1 ] || usage
arch="$1"
shift
case "$arch" in
  arm64) triplet=aarch64-linux-gnu machine=aarch64 qemu=qemu-aarch64-static ;;
  armhf) triplet=arm-linux-gnueabihf machine=armv7l qemu=qemu-arm-static ;;
  *) usage ;;
esac
with_tests=OFF
with_package=0
for argument in "$@"; do
  case "$argument" in
    --test) with_tests=ON ;;
    --package) with_package=1 ;;
    *) usage ;;
  esac
done
BUILD="$ROOT/build-$arch"
say() { echo "build-arm $arch: $*"; }

if ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
  say "adding the architecture $arch to dpkg"
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo dpkg --add-architecture "$arch"
  # install_missing_packages updates the lists when something is missing, as it will be.
fi
# The lists are scripts/setup.sh's.
wanted=(crossbuild-essential-"$arch" "${ARM_TOOL_PACKAGES[@]}")
for package in "${ARM_LIBRARY_PACKAGES[@]}"; do
  wanted+=("$package:$arch")
done
install_missing_packages "${wanted[@]}" || {
  echo "Could not install the packages needed for the $arch build." >&2
  exit 1
}

jobs="${JOBS:-$(nproc)}"
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/$triplet.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFM77AV_WERROR=ON -DFM77AV_TESTS="$with_tests" >/dev/null
cmake --build "$BUILD" -j "$jobs"

# What qemu-user 7.2 (Debian 12's) does not emulate, and so cannot be tested under it: the
# termios2 ioctls (TCGETS2, TCSETS2) that read and set a port's exact speed, and TIOCGEXCL
# that tells whether another program holds a port exclusively. The tests of what hangs on
# them run on amd64 only; every other test of the serial layer runs here too.
QEMU_GAPS='^(SerialPortTest\.(TellsTheSettingsTheDeviceHadThenTheSpeedItGot|WithoutARequestedSpeedTheListIsTriedAndTheLastTakenStays|APacketNotOutByItsDeadlineIsAStall)'
QEMU_GAPS+='|PortInUse\.AnExclusiveFlagNobodyHoldsIsTakenAndAHolderIsNamed'
QEMU_GAPS+='|UucpLockTest\.APortAnotherProgramHoldsExclusivelyIsRefusedEvenToRoot'
QEMU_GAPS+='|PortSettingsRestoreTest\.ACanonicalLineAt9600IsCanonicalAt9600AgainAfterTheClose'
QEMU_GAPS+='|LinkFaultTest\.(AClosingExchangeTheDeviceDoesNotTakeEndsByItsDeadline|TheReplyBoundHoldsWhileTheVersionQueryWaitsOnAStalledDevice)'
QEMU_GAPS+='|TypeCommand\.ARunThatLeftTheExclusiveFlagDoesNotKeepTheNextFromThePort)$'

# The .deb, checked as tests/package checks the amd64 one (fields, files, dpkg, lintian) and
# run as extracted under qemu; left in build-<arch>/packages/out/.
pack_and_check() {
  local version
  version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD/CMakeCache.txt")"
  say "packing and checking fm77av-keyboard_${version}_$arch.deb"
  bash "$ROOT/tests/package/package_test.sh" "$BUILD" "$BUILD/packages" "$version" "$arch" \
    "$machine" "$qemu" -L /
}

if [ "$with_tests" = ON ]; then
  say "running the tests under qemu"
  # The cross build has no tests that need a display or a browser (tests/e2e, tests/web);
  # with --package, the package's test runs once, below.
  others="e2e"
  [ "$with_package" = 1 ] && others="e2e|package"
  # The end-to-end runs start programs under qemu, whose start-up is slow on a busy machine:
  # fewer at once.
  e2e_jobs=$((jobs < 4 ? jobs : 4))
  # A test that fails is run again, up to twice: the tests that drive the link on the driven
  # clock through a pseudo-terminal count on its bytes being there when they look, which the
  # kernel's tty hand-over under emulation and a full machine can miss (seen on armhf, never
  # alone). A fault of the target's own fails every time.
  (cd "$BUILD" &&
    ctest --output-on-failure -j "$jobs" -LE "$others" -E "$QEMU_GAPS" --repeat until-pass:3 &&
    ctest --output-on-failure -j "$e2e_jobs" -L e2e -E "$QEMU_GAPS" --repeat until-pass:3)
fi

if [ "$with_package" = 1 ]; then
  pack_and_check
fi
