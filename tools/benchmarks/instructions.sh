#!/usr/bin/env bash
# The box's work in instructions, counted by valgrind's callgrind (no hardware counters needed,
# so it runs in a virtual machine too): --headless reading a keyboard FIFO, the link Ready on
# the simulated transceiver. It prints the instructions per idle second and per key event
# (a press or a release), the idle ones taken out of the keys' share. Instructions, not time:
# the figure carries over to a slower CPU such as a Pi Zero 2 W's, where a timing under qemu
# would not.
#   tools/benchmarks/instructions.sh [BUILD_DIR] [IDLE_SECONDS] [KEY_STROKES]
# Exits 0 when it measured, 2 when a run failed.
set -eu
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
BUILD="$(cd "${1:-$ROOT/build}" && pwd)"
IDLE_SECONDS="${2:-10}"
STROKES="${3:-50}"
PROGRAM="$BUILD/app/fm77av-keyboard"
SIM="$BUILD/tools/transceiver-sim/fm77av-transceiver-sim"
for tool in valgrind callgrind_control; do
  command -v "$tool" >/dev/null || { echo "$tool is needed (Debian's valgrind)" >&2; exit 2; }
done
[ -x "$PROGRAM" ] && [ -x "$SIM" ] || { echo "build $BUILD first" >&2; exit 2; }
work="$(mktemp -d)"
sim=""
program=""
cleanup() {
  exec 3>&- 2>/dev/null || true
  [ -n "$program" ] && kill -TERM "$program" 2>/dev/null && wait "$program" 2>/dev/null || true
  [ -n "$sim" ] && kill "$sim" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# wait_for FILE TEXT SECONDS
wait_for() {
  local tries=$(($3 * 10))
  while ! grep -qF -- "$2" "$1" 2>/dev/null; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || { echo "no \"$2\" after $3 s:" >&2; cat "$1" >&2; exit 2; }
    sleep 0.1
  done
}
# One input_event record of this machine (24 bytes: a zero time stamp, type, code, value).
record() {
  head -c 16 /dev/zero
  printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x\\x%02x\\x00\\x00\\x00' \
    $(($1 & 255)) $(($1 >> 8)) $(($2 & 255)) $(($2 >> 8)) "$3")"
}
# The instructions callgrind counted since the counters were last zeroed, from a dump now.
instructions_now() {
  rm -f "$work"/callgrind.out.*
  callgrind_control -d "$program" >/dev/null 2>&1
  local dump="" tries=100
  while :; do
    # The dump is callgrind.out.PID.N; callgrind.out.PID itself comes only at the exit.
    for dump in "$work"/callgrind.out.*.*; do
      [ -f "$dump" ] && grep -q '^totals:' "$dump" && break 2
    done
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || { echo "callgrind wrote no dump" >&2; exit 2; }
    sleep 0.1
  done
  awk '/^totals:/ { print $2 }' "$dump"
}
now_ms() { date +%s%3N; }

"$SIM" >"$work/sim.log" 2>&1 &
sim=$!
wait_for "$work/sim.log" /dev/ 10
pty="$(head -1 "$work/sim.log")"
mkfifo "$work/keyboard"
(cd "$work" && exec env -u DISPLAY -u WAYLAND_DISPLAY RUNTIME_DIRECTORY="$work" \
  valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out.%p" \
  "$PROGRAM" --headless --keyboard "$work/keyboard" --layout us -q "$pty" >"$work/program.log" 2>&1) &
program=$!
wait_for "$work/program.log" "Ready on port" 120
exec 3>"$work/keyboard"
sleep 1

callgrind_control -z "$program" >/dev/null 2>&1
start="$(now_ms)"
sleep "$IDLE_SECONDS"
idle="$(instructions_now)"
idle_ms=$(($(now_ms) - start))

callgrind_control -z "$program" >/dev/null 2>&1
start="$(now_ms)"
for _ in $(seq "$STROKES"); do
  { record 1 30 1; record 0 0 0; } >&3
  sleep 0.05
  { record 1 30 0; record 0 0 0; } >&3
  sleep 0.05
done
tries=600
while [ "$(grep -c 'release A' "$work/sim.log")" -lt "$STROKES" ]; do
  tries=$((tries - 1))
  [ "$tries" -gt 0 ] || { echo "the simulator did not get every key" >&2; exit 2; }
  sleep 0.1
done
keys="$(instructions_now)"
keys_ms=$(($(now_ms) - start))

awk -v idle="$idle" -v idle_ms="$idle_ms" -v keys="$keys" -v keys_ms="$keys_ms" \
  -v events=$((STROKES * 2)) 'BEGIN {
  per_second = idle * 1000 / idle_ms
  per_event = (keys - per_second * keys_ms / 1000) / events
  printf "idle, the link Ready: %.0f instructions a second (%d in %.1f s)\n", per_second, idle, idle_ms / 1000
  printf "key events: %.0f instructions each (%d events in %.1f s, the idle share taken out)\n", per_event, events, keys_ms / 1000
}'
