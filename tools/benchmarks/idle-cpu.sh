#!/usr/bin/env bash
# Idle cost: CPU time and wake-ups of the program with its window open and nothing happening,
# with no device and with the link Ready on the simulated transceiver, each against a bare loop
# that only sleeps 1 ms per turn (the program's old main loop), measured side by side.
#   tools/benchmarks/idle-cpu.sh [BUILD_DIR] [SECONDS]
#   tools/benchmarks/idle-cpu.sh --wine WINDOWS_BUILD_DIR BUILD_DIR [SECONDS]
# With --wine the Windows program and a Windows bare loop both run under Wine (the simulator,
# from BUILD_DIR, mapped as COM7 in the Windows build's Wine prefix). Under Wine every call
# into Wine's server is a context switch too, so the wake-ups counted there are those calls,
# many per turn of the loop; the CPU ratio compares like with like.
# Exits 0 when every budget held, 1 when one did not, 2 when a run failed.
set -eu
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
WINDOWS_BUILD=""
if [ "${1:-}" = --wine ]; then
  WINDOWS_BUILD="$(cd "$2" && pwd)"
  shift 2
fi
BUILD="${1:-$ROOT/build}"
SECONDS_TO_MEASURE="${2:-10}"
CPU_BUDGET=0.10     # times the bare loop's CPU time (0.05 under Wine)
WAKE_BUDGET=5       # the loop's own wake-ups a second, the heartbeat included
if [ -n "$WINDOWS_BUILD" ]; then CPU_BUDGET=0.05; fi
work="$(mktemp -d)"
# The program's count of its own turns (FM77AV_COUNT_TURNS), each a wake-up of its loop.
turns="$work/turns"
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
  if [ -n "$WINDOWS_BUILD" ]; then rm -f "${prefix:-}/dosdevices/com7"; fi
  rm -rf "$work"
}
trap cleanup EXIT
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
display=":$(head -n1 "$work/display")"
# The pointer passes over the window and rests outside it. Until it has left the window once,
# Wine looks for it every 400 ms (TrackMouseEvent's hover time; SDL asks to hear it leave), also
# when it never was over the window: a cost of Wine's and SDL's, not the program's own, and gone
# as soon as a user's pointer crosses the window.
pointer_across() {
  DISPLAY="$display" xdotool mousemove 300 200 2>/dev/null || true
  sleep 0.3
  DISPLAY="$display" xdotool mousemove 1023 767 2>/dev/null || true
  sleep 0.5
}

# Nanoseconds on a CPU, and wake-ups (context switches), summed over the process's threads.
cpu_ns() { cat /proc/"$1"/task/*/schedstat | awk '{sum += $1} END {printf "%d", sum}'; }
wakeups() {
  cat /proc/"$1"/task/*/status | awk '/_ctxt_switches/ {sum += $2} END {printf "%d", sum}'
}

turns_so_far() { head -n1 "$turns" 2>/dev/null | tr -dc 0-9 || true; }

# The programs, as Linux runs them or under Wine.
if [ -n "$WINDOWS_BUILD" ]; then
  prefix="$WINDOWS_BUILD/wine-prefix"
  run_emulator() {
    FM77AV_COUNT_TURNS="Z:$turns" exec "$ROOT/cmake/wine-run.sh" "$prefix" "$WINDOWS_BUILD/app/fm77av-keyboard.exe" "$@"
  }
  run_bare_loop() { exec "$ROOT/cmake/wine-run.sh" "$prefix" "$WINDOWS_BUILD/tools/bare-sleep-loop.exe"; }
  no_device=COM29
  simulator_switches=(--own-terminal)
  # Wine's desktop belongs to the display its server started on: a server left from an earlier
  # run goes first, and this one starts on our display.
  WINEPREFIX="$prefix" wineserver -w
  DISPLAY="$display" "$ROOT/cmake/wine-run.sh" "$prefix" cmd /c exit >/dev/null 2>&1
else
  run_emulator() { FM77AV_COUNT_TURNS="$turns" exec "$BUILD/app/fm77av-keyboard" "$@"; }
  run_bare_loop() { exec "$BUILD/tools/benchmarks/bare-sleep-loop"; }
  no_device=/dev/fm77av-no-such-device
  simulator_switches=()
fi

# measure NAME PID: the program's figures beside a fresh bare loop's, over the same seconds.
met=0
measure() {
  local name="$1" emulator="$2" loop
  run_bare_loop &
  loop=$!
  pids+=("$loop")
  sleep 1
  local e0 l0 w0 t0 e1 l1 w1 t1
  e0=$(cpu_ns "$emulator"); l0=$(cpu_ns $loop); w0=$(wakeups "$emulator"); t0=$(turns_so_far); t0=${t0:-0}
  sleep "$SECONDS_TO_MEASURE"
  e1=$(cpu_ns "$emulator"); l1=$(cpu_ns $loop); w1=$(wakeups "$emulator"); t1=$(turns_so_far); t1=${t1:-0}
  kill $loop
  awk -v name="$name" -v e=$((e1 - e0)) -v l=$((l1 - l0)) -v w=$((w1 - w0)) -v t=$((t1 - t0)) \
    -v s="$SECONDS_TO_MEASURE" -v cb="$CPU_BUDGET" -v wb="$WAKE_BUDGET" 'BEGIN {
    ep = 100 * e / 1e9 / s; lp = 100 * l / 1e9 / s; ws = t / s; bad = 0;
    printf "%s\n", name;
    printf "  emulator:         %.3f%% of a core, %.1f context switches a second\n", ep, w / s;
    printf "  bare 1 ms loop:   %.3f%% of a core\n", lp;
    if (l > 0) {
      printf "  CPU ratio:        %.3f (budget %.2f) %s\n", e / l, cb, e / l <= cb ? "ok" : "MISSED";
      bad += e / l > cb;
    } else print "  CPU ratio:        (the loop used no measurable time; measure longer)";
    printf "  loop wake-ups:    %.1f a second, its own count (budget %d) %s\n", ws, wb,
      ws <= wb ? "ok" : "MISSED";
    bad += ws > wb;
    exit bad > 0;
  }' || met=1
}

DISPLAY="$display" run_emulator "$no_device" >/dev/null &
pids+=($!)
sleep 2  # let the window open and settle
pointer_across
measure "idle, no device" $!
kill "${pids[-2]}"

"$BUILD/tools/transceiver-sim/fm77av-transceiver-sim" "${simulator_switches[@]}" >"$work/simulator" &
simulator=$!
for _ in $(seq 100); do [ -s "$work/simulator" ] && break; sleep 0.1; done
device="$(head -n1 "$work/simulator")"
if [ -n "$WINDOWS_BUILD" ]; then
  ln -sfn "$device" "$prefix/dosdevices/com7"
  device=COM7
fi
# Made before the program starts, so the wait below never reads a file that is not there yet.
: >"$work/console"
DISPLAY="$display" run_emulator "$device" >"$work/console" &
emulator=$!
pids+=("$emulator" "$simulator")
for _ in $(seq 100); do grep -q "Raw Sampling Mode" "$work/console" && break; sleep 0.1; done
if ! grep -q "Raw Sampling Mode" "$work/console"; then
  echo "the link did not reach Ready on the simulator" >&2
  exit 2
fi
sleep 1
pointer_across
measure "idle, link Ready" $emulator
exit $met
