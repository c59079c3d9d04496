#!/usr/bin/env bash
# Idle cost: CPU time of the program with its window open and nothing happening, against a bare
# loop that only sleeps 1 ms per turn, measured side by side on this machine.
#   tools/benchmarks/idle-cpu.sh [BUILD_DIR] [SECONDS]
set -eu
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
BUILD="${1:-$ROOT/build}"
SECONDS_TO_MEASURE="${2:-10}"
emulator=""; loop=""
numberfile="$(mktemp)"
# Xvfb picks a free display and writes its number to the file.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$numberfile" >/dev/null 2>&1 &
xvfb=$!
trap 'kill $emulator $loop 2>/dev/null; wait $emulator $loop 2>/dev/null; kill $xvfb 2>/dev/null; rm -f "$numberfile"' EXIT
for _ in $(seq 100); do [ -s "$numberfile" ] && break; sleep 0.1; done
display=":$(head -n1 "$numberfile")"

# Nanoseconds on a CPU, summed over the process's threads (SDL may start some).
cpu_ticks() { cat /proc/"$1"/task/*/schedstat | awk '{sum += $1} END {printf "%d", sum}'; }

DISPLAY="$display" "$BUILD/app/fm77av-keyboard" /dev/fm77av-no-such-device >/dev/null &
emulator=$!
"$BUILD/tools/benchmarks/bare-sleep-loop" &
loop=$!
sleep 2  # let the window open and settle

e0=$(cpu_ticks $emulator); l0=$(cpu_ticks $loop)
sleep "$SECONDS_TO_MEASURE"
e1=$(cpu_ticks $emulator); l1=$(cpu_ticks $loop)

awk -v e=$((e1 - e0)) -v l=$((l1 - l0)) -v s="$SECONDS_TO_MEASURE" 'BEGIN {
  ep = 100 * e / 1e9 / s; lp = 100 * l / 1e9 / s;
  printf "emulator, idle:     %.2f%% of a core\n", ep;
  printf "bare 1 ms loop:     %.2f%% of a core\n", lp;
  if (l > 0) printf "ratio:              %.2f (budget 2.00)\n", e / l;
  else print "ratio:              (the loop used no measurable time; measure longer)";
}'
