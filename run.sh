#!/usr/bin/env bash
# Sets up (Debian packages, build) and starts the emulator.
#   ./run.sh                   the transceiver on a USB serial port; without one, the simulator
#   ./run.sh /dev/ttyUSB0 ...  these serial devices (the last one is tried first)
#   ./run.sh --simulator       the simulated transceiver, as a code device
#   ./run.sh --simulator-pulse the simulated transceiver, as a pulse device
#   ./run.sh --help            these forms
# Any other arguments go to the emulator (./run.sh --list, ./run.sh --decode comlog.bin).
# JOBS=N: the build runs N jobs at once (default: every core).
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
The build runs one job per core; JOBS=N ./run.sh runs N (JOBS=1 on a small machine).
USAGE
    exit 0
    ;;
esac
# FM77AV_RUN_BUILT_TREE=DIR (for the tests of this script): use the programs built in DIR,
# installing and building nothing.
BUILT="${FM77AV_RUN_BUILT_TREE:-}"
if [ -z "$BUILT" ]; then
  . "$ROOT/scripts/setup.sh"
  # Standard output is the emulator's alone (./run.sh --list | ...): the set-up goes to stderr.
  install_missing_packages >&2 || { echo "Could not install the packages needed." >&2; exit 1; }
  build_tree build -DFM77AV_TESTS=OFF >&2 || { echo "The build failed." >&2; exit 1; }
  BUILT="$ROOT/build"
fi

EMULATOR="$BUILT/app/fm77av-keyboard"
SIMULATOR="$BUILT/tools/transceiver-sim/fm77av-transceiver-sim"

# Whether the arguments name a device or ask for a mode that exits by itself (--list, --type,
# --decode, --help, --version): then they go to the emulator as they are, with no simulator.
# Options alone (-q, --headless) leave the choice of a transceiver to this script.
names_devices_or_mode() {
  local argument after_dashes=""
  for argument in "$@"; do
    if [ -n "$after_dashes" ]; then
      return 0
    fi
    case "$argument" in
      --) after_dashes=1 ;;
      --list | --type | --type=* | --decode | --decode=* | --help | --version) return 0 ;;
      --*) ;;
      -*h*) return 0 ;;
      -*) ;;
      *) return 0 ;;
    esac
  done
  return 1
}

# --decode FILE: a log saved by the panel lies next to the emulator, in build/app/, when it is
# not where it was asked for.
if [ $# -eq 2 ] && [ "$1" = "--decode" ] && [ ! -e "$2" ] && [ -f "$(dirname "$EMULATOR")/$2" ]; then
  set -- --decode "$(dirname "$EMULATOR")/$2"
fi

simulate=""
case "${1:-}" in
  --simulator) simulate="code"; shift ;;
  --simulator-pulse) simulate="pulse"; shift ;;
  *)
    if ! names_devices_or_mode "$@" && ! ls /dev/ttyUSB* /dev/ttyACM* >/dev/null 2>&1; then
      simulate="code"
    fi
    ;;
esac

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
# The options given go with it (./run.sh --simulator-pulse -q).
"$EMULATOR" "$@" "$pty"
