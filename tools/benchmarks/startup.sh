#!/usr/bin/env bash
# Start-up time: from starting the program to "Raw Sampling Mode" with one (simulated) device,
# against the waits the link itself imposes: the 800 ms control-line pulse of the open,
# Initializing (300 ms), the wait before "S" (300 ms), five configuration steps of 250 ms and
# the final 300 ms: 2950 ms.
#   tools/benchmarks/startup.sh [BUILD_DIR] [RUNS] [--pulse]
set -eu
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
BUILD="${1:-$ROOT/build}"
RUNS="${2:-5}"
SIM_ARGS=("${@:3}")
IMPOSED_MS=2950
display=":$((200 + $$ % 500))"

Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
sleep 1

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

total=0
for run in $(seq "$RUNS"); do
  coproc SIM { exec "$BUILD/tools/transceiver-sim/fm77av-transceiver-sim" "${SIM_ARGS[@]}"; }
  read -r pty <&"${SIM[0]}"
  start=$(now_ms)
  coproc EMU { DISPLAY="$display" exec "$BUILD/app/fm77av-keyboard" "$pty"; }
  while read -r line <&"${EMU[0]}"; do
    [ "$line" = "Raw Sampling Mode" ] && break
  done
  end=$(now_ms)
  kill "$EMU_PID" "$SIM_PID" 2>/dev/null || true
  wait 2>/dev/null || true
  echo "run $run: $((end - start)) ms"
  total=$((total + end - start))
done
awk -v t="$total" -v n="$RUNS" -v w="$IMPOSED_MS" 'BEGIN {
  printf "mean start-up:   %.0f ms\nimposed waits:   %d ms\nratio:           %.3f (budget 1.050)\n", t / n, w, t / n / w }'
