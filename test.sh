#!/usr/bin/env bash
# Sets up (Debian packages, build) and runs the whole test suite, once in a plain build and
# once with AddressSanitizer and UndefinedBehaviorSanitizer. Exits non-zero when a test fails.
set -u
ROOT="$(cd "$(dirname "$0")" && pwd)"
. "$ROOT/scripts/setup.sh"

install_missing_packages || { echo "Could not install the packages needed." >&2; exit 1; }

jobs="$(nproc)"
status=0

build_tree build -DFM77AV_TESTS=ON || exit 1
(cd "$ROOT/build" && ctest --output-on-failure -j "$jobs") || status=1

build_tree build-sanitize -DFM77AV_SANITIZE=ON || exit 1
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export LSAN_OPTIONS="suppressions=$ROOT/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
(cd "$ROOT/build-sanitize" && ctest --output-on-failure -j "$jobs") || status=1

exit $status
