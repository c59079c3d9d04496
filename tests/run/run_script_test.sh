#!/usr/bin/env bash
# run_script_test.sh SOURCE_DIR BUILD_DIR SCRATCH_DIR
# Runs run.sh as the README shows it, over a tree holding the real simulator and, in place of
# the emulator, a script that prints its arguments: what run.sh starts, and with what.
set -u
source_dir="$1" build="$2" scratch="$3"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

rm -rf "$scratch"
mkdir -p "$scratch/built/app" "$scratch/built/tools/transceiver-sim" "$scratch/started"
ln -s "$build/tools/transceiver-sim/fm77av-transceiver-sim" \
  "$scratch/built/tools/transceiver-sim/fm77av-transceiver-sim"
cat >"$scratch/built/app/fm77av-keyboard" <<'STUB'
#!/bin/sh
echo "emulator: $*"
STUB
chmod +x "$scratch/built/app/fm77av-keyboard"
: >"$scratch/built/app/comlog.bin"

# run ARGUMENT...: run.sh from the start-up folder; its standard output in $out.
run() {
  out="$(cd "$scratch/started" && FM77AV_RUN_BUILT_TREE="$scratch/built" \
    timeout 30 bash "$source_dir/run.sh" "$@" 2>"$scratch/stderr")"
  status=$?
}
# expect_lines ARGUMENT... ::: LINE...: run.sh's whole standard output but the simulator's own
# lines (which come when it gets to them), line for line; a * matches anything.
expect_lines() {
  local arguments=() expected=()
  while [ "$1" != ":::" ]; do arguments+=("$1"); shift; done
  shift
  expected=("$@")
  run "${arguments[@]}"
  [ "$status" -eq 0 ] || fail "${arguments[*]}: status $status ($(cat "$scratch/stderr"))"
  mapfile -t lines < <(grep -v '^\[transceiver\] ' <<<"$out")
  if [ "${#lines[@]}" -ne "${#expected[@]}" ]; then
    fail "${arguments[*]}: printed
$out"
    return
  fi
  local i
  for i in "${!expected[@]}"; do
    # shellcheck disable=SC2053
    [[ "${lines[$i]}" == ${expected[$i]} ]] || fail "${arguments[*]}: line $((i + 1)) is '${lines[$i]}', not '${expected[$i]}'"
  done
}

if ls /dev/ttyUSB* /dev/ttyACM* >/dev/null 2>&1; then
  echo "A USB serial device is present: the simulator cases are left out."
else
  # Options only, no hardware: the simulator, the options passed on.
  expect_lines -q ::: "No transceiver found: using the simulated transceiver (code device) on /dev/*" \
    "emulator: -q /dev/*"
  expect_lines --headless -q ::: "No transceiver found: using the simulated transceiver (code device) on /dev/*" \
    "emulator: --headless -q /dev/*"
fi
expect_lines --simulator-pulse -q ::: \
  "No transceiver found: using the simulated transceiver (pulse device) on /dev/*" \
  "emulator: -q /dev/*"
expect_lines --simulator ::: \
  "No transceiver found: using the simulated transceiver (code device) on /dev/*" \
  "emulator: /dev/*"
# Devices named, or a mode that ends by itself: the arguments as they are, and nothing else on
# standard output.
expect_lines /dev/ttyUSB0 ::: "emulator: /dev/ttyUSB0"
expect_lines -q /dev/ttyUSB0 ::: "emulator: -q /dev/ttyUSB0"
expect_lines --list ::: "emulator: --list"
expect_lines --type=listing.bas --basic ::: "emulator: --type=listing.bas --basic"
expect_lines -- -q ::: "emulator: -- -q"
# The panel saved comlog.bin next to the emulator: --decode finds it there, unless there is one
# where it was asked for.
expect_lines --decode comlog.bin ::: "emulator: --decode $scratch/built/app/comlog.bin"
: >"$scratch/started/comlog.bin"
expect_lines --decode comlog.bin ::: "emulator: --decode comlog.bin"
expect_lines --decode missing.bin ::: "emulator: --decode missing.bin"

run --help
[ "$status" -eq 0 ] && [[ "$out" == "Usage: ./run.sh"* ]] || fail "--help: $status $out"

# The builds of run.sh, test.sh and release.sh take their number of jobs from JOBS.
jobs_of() { (ROOT="$source_dir" && . "$source_dir/scripts/setup.sh" && JOBS="$1" build_jobs) 2>/dev/null; }
[ "$(jobs_of 1)" = 1 ] || fail "JOBS=1 gives $(jobs_of 1) jobs"
[ "$(jobs_of 6)" = 6 ] || fail "JOBS=6 gives $(jobs_of 6) jobs"
for unusable in "" 0 x -2; do
  [ "$(jobs_of "$unusable")" = "$(nproc)" ] || fail "JOBS='$unusable' gives $(jobs_of "$unusable"), not every core"
done
bash "$source_dir/scripts/release.sh" --no-such-switch >/dev/null 2>&1
[ $? -eq 2 ] || fail "release.sh takes an unknown switch"
[[ "$(bash "$source_dir/scripts/release.sh" --help)" == *"--linux"* ]] || fail "release.sh --help names no --linux"

[ "$failures" -eq 0 ] || { echo "$failures failures"; exit 1; }
echo "run.sh: all cases passed"
