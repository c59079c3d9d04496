#!/usr/bin/env bash
# Sets up (Debian packages, build) and starts the emulator.
#   ./run.sh                   the transceiver on a USB serial port; without one, the simulator
#   ./run.sh /dev/ttyUSB0 ...  these serial devices (the last one is tried first)
#   ./run.sh --simulator       the simulated transceiver, as a code device
#   ./run.sh --simulator-pulse the simulated transceiver, as a pulse device
#   ./run.sh --help            these forms
# Any other arguments go to the emulator (./run.sh --list, ./run.sh --decode comlog.bin).
set -u
ROOT="$(cd "$(dirname "$0")" && pwd)"

case "${1:-}" in
  --help | -h)
    cat <<'USAGE'
Usage: ./run.sh [ARGUMENT...]
Installs what is missing, builds, and starts the FM77AV keyboard emulator.

  ./run.sh                    the transceiver on a USB serial port; without one, the
                              simulated transceiver
  ./run.sh /dev/ttyUSB0 ...   these serial devices (the last one is tried first)
  ./run.sh --simulator        the simulated transceiver, as a code device
  ./run.sh --simulator-pulse  the simulated transceiver, as a pulse device
  ./run.sh --help             this text

Other arguments go to the emulator itself, for example:
  ./run.sh --list             the serial devices it would try
  ./run.sh --decode comlog.bin
The emulator's own options: build/app/fm77av-keyboard --help
USAGE
    exit 0
    ;;
esac
. "$ROOT/scripts/setup.sh"

install_missing_packages || { echo "Could not install the packages needed." >&2; exit 1; }
build_tree build -DFM77AV_TESTS=OFF || { echo "The build failed." >&2; exit 1; }

EMULATOR="$ROOT/build/app/fm77av-keyboard"
SIMULATOR="$ROOT/build/tools/transceiver-sim/fm77av-transceiver-sim"

simulate=""
if [ $# -gt 0 ]; then
  case "$1" in
    --simulator) simulate="code"; shift ;;
    --simulator-pulse) simulate="pulse"; shift ;;
  esac
elif ! ls /dev/ttyUSB* /dev/ttyACM* >/dev/null 2>&1; then
  simulate="code"
fi

if [ -z "$simulate" ]; then
  exec "$EMULATOR" "$@"
fi

sim_args=()
[ "$simulate" = "pulse" ] && sim_args+=(--pulse)
fifo="$(mktemp -u)"
mkfifo "$fifo"
"$SIMULATOR" "${sim_args[@]}" >"$fifo" &
sim_pid=$!
exec 3<"$fifo"
rm -f "$fifo"
trap 'kill "$sim_pid" 2>/dev/null' EXIT
if ! read -r -t 10 pty <&3; then
  echo "The simulated transceiver did not start." >&2
  exit 1
fi
# The simulator's own lines (the key events it decodes) go on to this console.
sed -u 's/^/[transceiver] /' <&3 &
echo "No transceiver found: using the simulated transceiver ($simulate device) on $pty."
"$EMULATOR" "$pty"
