#!/usr/bin/env bash
# Sets up (Debian packages, build) and runs the whole test suite, once in a plain build, once
# with AddressSanitizer and UndefinedBehaviorSanitizer, and once for Windows (cross-built with
# mingw-w64, run under Wine), after checking that every C++ source is formatted. Warnings are
# errors. Exits non-zero when a check or a test fails. Its trees (build-test/,
# build-sanitize/, build-windows/) are its own: run.sh builds in build/. JOBS=N builds and
# tests with N jobs at once instead of one per core.
set -u
ROOT="$(cd "$(dirname "$0")" && pwd)"
. "$ROOT/scripts/setup.sh"

install_missing_packages "${PACKAGES[@]}" "${FUZZ_PACKAGES[@]}" "${WEB_TEST_PACKAGES[@]}" ||
  { echo "Could not install the packages needed." >&2; exit 1; }
# Playwright for the web panel's browser tests, as the lock file pins it (no browser download:
# the tests use Debian's chromium).
if ! command -v npm >/dev/null 2>&1; then
  install_missing_packages nodejs npm || { echo "Could not install npm." >&2; exit 1; }
fi
(cd "$ROOT/tests/web/e2e" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund) ||
  { echo "Could not install playwright-core." >&2; exit 1; }

# JOBS=N: that many build and test jobs at once (default: every core).
jobs="$(build_jobs)"
status=0

# Every C++ file of the tree but the build trees.
mapfile -t sources < <(cd "$ROOT" && find . \( -path './build*' -o -path ./out -o -path ./.git -o -name node_modules \) \
  -prune -o -type f \( -name '*.cpp' -o -name '*.h' \) -print | sort)
if [ ${#sources[@]} -eq 0 ] || ! (cd "$ROOT" && clang-format --dry-run -Werror "${sources[@]}"); then
  echo "Some sources are not formatted: run clang-format -i on the files named above." >&2
  status=1
fi

build_tree build-test -DFM77AV_TESTS=ON -DFM77AV_WERROR=ON -DFM77AV_WINDOWS_BUILD_DIR= || exit 1
(cd "$ROOT/build-test" && ctest --output-on-failure -j "$jobs") || status=1

build_tree build-sanitize -DFM77AV_TESTS=ON -DFM77AV_SANITIZE=ON -DFM77AV_WERROR=ON || exit 1
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export LSAN_OPTIONS="suppressions=$ROOT/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
(cd "$ROOT/build-sanitize" && ctest --output-on-failure -j "$jobs") || status=1

# A short smoke run of the fuzz harnesses where clang is there (see the README for longer runs).
if command -v clang++ >/dev/null 2>&1; then
  cmake -S "$ROOT" -B "$ROOT/build-fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DFM77AV_FUZZ=ON -DFM77AV_TESTS=OFF >/dev/null &&
    cmake --build "$ROOT/build-fuzz" --target fuzz_link_replies fuzz_typed_text fuzz_input_events \
      fuzz_type_protocol fuzz_web_requests -j "$jobs" >/dev/null || status=1
  for harness in link_replies typed_text input_events type_protocol web_requests; do
    [ -x "$ROOT/build-fuzz/fuzz/fuzz_$harness" ] || { status=1; continue; }
    mkdir -p "$ROOT/build-fuzz/corpus/$harness"
    seeds=()
    [ -d "$ROOT/fuzz/corpus/$harness" ] && seeds=("$ROOT/fuzz/corpus/$harness")
    "$ROOT/build-fuzz/fuzz/fuzz_$harness" -max_total_time=10 \
      "$ROOT/build-fuzz/corpus/$harness" "${seeds[@]}" \
      >"$ROOT/build-fuzz/fuzz_$harness.log" 2>&1 ||
      { tail -40 "$ROOT/build-fuzz/fuzz_$harness.log"; status=1; }
  done
fi

# Windows: the unit tests under Wine through CTest, then the Wine tests driven from the plain
# tree (serial port on a mapped pseudo-terminal, the program against the simulator).
"$ROOT/scripts/build-windows.sh" --test || status=1
if [ -f "$ROOT/build-windows/app/fm77av-keyboard.exe" ]; then
  build_tree build-test -DFM77AV_WINDOWS_BUILD_DIR="$ROOT/build-windows" || exit 1
  (cd "$ROOT/build-test" && ctest --output-on-failure -L wine) || status=1
else
  echo "The Windows build failed; its tests under Wine did not run." >&2
  status=1
fi

exit $status
