#!/usr/bin/env bash
# Sets up (Debian packages, build) and runs the whole test suite, once in a plain build, once
# with AddressSanitizer and UndefinedBehaviorSanitizer, and once for Windows (cross-built with
# mingw-w64, run under Wine). Exits non-zero when a test fails.
set -u
ROOT="$(cd "$(dirname "$0")" && pwd)"
. "$ROOT/scripts/setup.sh"

install_missing_packages || { echo "Could not install the packages needed." >&2; exit 1; }

jobs="$(nproc)"
status=0

build_tree build -DFM77AV_TESTS=ON -DFM77AV_WINDOWS_BUILD_DIR= || exit 1
(cd "$ROOT/build" && ctest --output-on-failure -j "$jobs") || status=1

build_tree build-sanitize -DFM77AV_SANITIZE=ON || exit 1
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export LSAN_OPTIONS="suppressions=$ROOT/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
(cd "$ROOT/build-sanitize" && ctest --output-on-failure -j "$jobs") || status=1

# Windows: the unit tests under Wine through CTest, then the Wine tests driven from the plain
# tree (serial port on a mapped pseudo-terminal, the program against the simulator).
"$ROOT/scripts/build-windows.sh" --test || status=1
if [ -f "$ROOT/build-windows/app/fm77av-keyboard.exe" ]; then
  build_tree build -DFM77AV_WINDOWS_BUILD_DIR="$ROOT/build-windows" || exit 1
  (cd "$ROOT/build" && ctest --output-on-failure -L wine) || status=1
else
  echo "The Windows build failed; its tests under Wine did not run." >&2
  status=1
fi

exit $status
