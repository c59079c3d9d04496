#!/usr/bin/env bash
# Idle cost: CPU time and wake-ups of the program with its window open and nothing happening,
# with no device and with the link Ready on the simulated transceiver, each against a bare loop
# that only sleeps 1 ms per turn (the program's old main loop), measured side by side.
#   tools/benchmarks/idle-cpu.sh [BUILD_DIR] [SECONDS]
# Exits 0 when every budget held, 1 when one did not, 2 when a run failed.
set -eu
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
BUILD="${1:-$ROOT/build}"
SECONDS_TO_MEASURE="${2:-10}"
CPU_BUDGET=0.10     # times the bare loop's CPU time
WAKE_BUDGET=5       # wake-ups a second, the heartbeat included
work="$(mktemp -d)"
pids=()
# Xvfb picks a free display and writes its number to the file.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
# The program closes the transceiver in order when told to end: it goes before the simulator.
cleanup() {
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || continue
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  done
  kill $xvfb 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
display=":$(head -n1 "$work/display")"

# Nanoseconds on a CPU, and wake-ups (context switches), summed over the process's threads.
cpu_ns() { cat /proc/"$1"/task/*/schedstat | awk '{sum += $1} END {printf "%d", sum}'; }
wakeups() {
  cat /proc/"$1"/task/*/status | awk '/_ctxt_switches/ {sum += $2} END {printf "%d", sum}'
}

# measure NAME PID: the program's figures beside a fresh bare loop's, over the same seconds.
met=0
measure() {
  local name="$1" emulator="$2" loop
  "$BUILD/tools/benchmarks/bare-sleep-loop" &
  loop=$!
  pids+=("$loop")
  sleep 1
  local e0 l0 w0 e1 l1 w1
  e0=$(cpu_ns "$emulator"); l0=$(cpu_ns $loop); w0=$(wakeups "$emulator")
  sleep "$SECONDS_TO_MEASURE"
  e1=$(cpu_ns "$emulator"); l1=$(cpu_ns $loop); w1=$(wakeups "$emulator")
  kill $loop
  awk -v name="$name" -v e=$((e1 - e0)) -v l=$((l1 - l0)) -v w=$((w1 - w0)) \
    -v s="$SECONDS_TO_MEASURE" -v cb="$CPU_BUDGET" -v wb="$WAKE_BUDGET" 'BEGIN {
    ep = 100 * e / 1e9 / s; lp = 100 * l / 1e9 / s; ws = w / s; bad = 0;
    printf "%s\n", name;
    printf "  emulator:         %.3f%% of a core, %.1f wake-ups a second\n", ep, ws;
    printf "  bare 1 ms loop:   %.3f%% of a core\n", lp;
    if (l > 0) {
      printf "  CPU ratio:        %.3f (budget %.2f) %s\n", e / l, cb, e / l <= cb ? "ok" : "MISSED";
      bad += e / l > cb;
    } else print "  CPU ratio:        (the loop used no measurable time; measure longer)";
    printf "  wake-ups:         %.1f a second (budget %d) %s\n", ws, wb, ws <= wb ? "ok" : "MISSED";
    bad += ws > wb;
    exit bad > 0;
  }' || met=1
}

DISPLAY="$display" "$BUILD/app/fm77av-keyboard" /dev/fm77av-no-such-device >/dev/null &
pids+=($!)
sleep 2  # let the window open and settle
measure "idle, no device" $!
kill "${pids[-2]}"

"$BUILD/tools/transceiver-sim/fm77av-transceiver-sim" >"$work/simulator" &
simulator=$!
for _ in $(seq 100); do [ -s "$work/simulator" ] && break; sleep 0.1; done
# Made before the program starts, so the wait below never reads a file that is not there yet.
: >"$work/console"
DISPLAY="$display" "$BUILD/app/fm77av-keyboard" "$(head -n1 "$work/simulator")" >"$work/console" &
emulator=$!
pids+=("$emulator" "$simulator")
for _ in $(seq 100); do grep -q "Raw Sampling Mode" "$work/console" && break; sleep 0.1; done
if ! grep -q "Raw Sampling Mode" "$work/console"; then
  echo "the link did not reach Ready on the simulator" >&2
  exit 2
fi
sleep 1
measure "idle, link Ready" $emulator
exit $met
