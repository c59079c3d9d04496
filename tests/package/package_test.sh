#!/usr/bin/env bash
# package_test.sh BUILD_DIR SCRATCH_DIR VERSION [ARCH MACHINE [EMULATOR...]]
# Builds the .deb and the tarball from the build with cpack and checks them with dpkg and
# lintian: the control fields, the file list, Debian's policy, that the package unpacks into a
# scratch root and purges from it without a trace, and that the programs it holds run as
# extracted: --version, --help, and a key of a keyboard FIFO through --headless to the
# simulator. A cross build names its Debian architecture, its machine (as uname -m says it)
# and the emulator its programs run under (qemu-user).
set -u
build="$1" scratch="$2" version="$3"
arch="${4:-$(dpkg --print-architecture)}"
machine="${5:-$(uname -m)}"
emulator=("${@:6}")
here="$(cd "$(dirname "$0")" && pwd)"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# One key event record as the target's kernel lays it out: a time stamp (two longs, zero here),
# type, code and value, little-endian; 16 bytes on armhf (32-bit time_t), 24 elsewhere.
record() {
  local type="$1" code="$2" value="$3" stamp=16
  [ "$arch" = armhf ] && stamp=8
  head -c "$stamp" /dev/zero
  printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x\\x%02x\\x%02x\\x%02x\\x%02x' \
    $((type & 255)) $((type >> 8)) $((code & 255)) $((code >> 8)) \
    $((value & 255)) $(((value >> 8) & 255)) $(((value >> 16) & 255)) $(((value >> 24) & 255)))"
}

# wait_for FILE TEXT SECONDS: until FILE holds TEXT.
wait_for() {
  local tries=$(($3 * 10))
  while [ "$tries" -gt 0 ]; do
    grep -qF -- "$2" "$1" 2>/dev/null && return 0
    sleep 0.1
    tries=$((tries - 1))
  done
  echo "no \"$2\" in $1 after $3 s:"
  cat "$1"
  return 1
}

run_extracted() {
  local root="$1" ok=0
  local program=("${emulator[@]}" "$root/usr/bin/fm77av-keyboard")
  local output
  output="$("${program[@]}" --version 2>&1)" || { echo "--version: $output"; ok=1; }
  [[ "$output" == *"$version"* ]] || { echo "--version says: $output"; ok=1; }
  output="$("${program[@]}" --help 2>&1)" || { echo "--help: $output"; ok=1; }
  [[ "$output" == *"--headless"* ]] || { echo "--help says: $output"; ok=1; }

  # The simulator prints its pseudo-terminal first, then what the FM77AV was sent.
  local work="$scratch/run" sim_pid program_pid
  mkdir -p "$work/runtime"
  "${emulator[@]}" "$root/usr/bin/fm77av-transceiver-sim" >"$work/sim.log" 2>&1 &
  sim_pid=$!
  wait_for "$work/sim.log" /dev/ 20 || { kill "$sim_pid"; return 1; }
  local pty
  pty="$(head -1 "$work/sim.log")"
  mkfifo "$work/keyboard"
  env -u DISPLAY -u WAYLAND_DISPLAY RUNTIME_DIRECTORY="$work/runtime" "${program[@]}" \
    --headless --keyboard "$work/keyboard" --layout us "$pty" >"$work/program.log" 2>&1 &
  program_pid=$!
  if wait_for "$work/program.log" "Ready on port" 60; then
    # KEY_A (30) down and up, each with its SYN_REPORT.
    { record 1 30 1; record 0 0 0; sleep 0.2; record 1 30 0; record 0 0 0; } >"$work/keyboard"
    wait_for "$work/sim.log" "release A" 30 || ok=1
    grep -q "press A" "$work/sim.log" || { echo "no press A"; ok=1; }
  else
    ok=1
  fi
  kill -TERM "$program_pid" 2>/dev/null
  local status=0
  wait "$program_pid" || status=$?
  [ "$status" -eq 0 ] || { echo "--headless ended with status $status:"; cat "$work/program.log"; ok=1; }
  kill "$sim_pid" 2>/dev/null
  wait "$sim_pid" 2>/dev/null
  return $ok
}

rm -rf "$scratch"
mkdir -p "$scratch"
if ! cpack --config "$build/CPackConfig.cmake" -G "DEB;TGZ" -B "$scratch/out" >"$scratch/cpack.log" 2>&1; then
  cat "$scratch/cpack.log"
  echo "FAIL: cpack"
  exit 1
fi
deb="$scratch/out/fm77av-keyboard_${version}_${arch}.deb"
[ -f "$deb" ] || { ls "$scratch/out"; echo "FAIL: no $deb"; exit 1; }

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = fm77av-keyboard ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
[ "$(field Section)" = otherosfs ] || fail "Section: $(field Section)"
[ "$(field Recommends)" = "zenity | kdialog" ] || fail "Recommends: $(field Recommends)"
[[ "$(field Maintainer)" =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] || fail "Maintainer: $(field Maintainer)"
description="$(field Description)"
[ "$(printf '%s\n' "$description" | wc -l)" -gt 2 ] || fail "no long description: $description"
# From the libraries the program links, plus the GL that SDL2 loads by itself and the keymaps.
depends="$(field Depends)"
for package in libsdl2-2.0-0 libgl1 libc6 libstdc++6 libsystemd0 libudev1 libxkbcommon0 \
  xkb-data; do
  [[ ", $depends," == *", $package"[\ ,]* ]] || fail "Depends lacks $package: $depends"
done
dpkg-deb -I "$deb" | grep -qE ' md5sums *$' || fail "no md5sums"
# The service's maintainer scripts, and its options file kept as the admin leaves it.
for script in postinst prerm postrm; do
  dpkg-deb -I "$deb" | grep -qE " $script +#!/bin/sh\$" || fail "no $script in the .deb"
done
[ "$(dpkg-deb -I "$deb" conffiles)" = /etc/default/fm77av-keyboard ] ||
  fail "conffiles: $(dpkg-deb -I "$deb" conffiles 2>&1)"

# The same files as the install tree, below /usr, owned by root.
{ sed 's|^|./usr/|' "$here/installed_files.txt"; echo ./etc/default/fm77av-keyboard; } |
  LC_ALL=C sort >"$scratch/expected.txt"
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | LC_ALL=C sort >"$scratch/deb-files.txt"
diff -u "$scratch/expected.txt" "$scratch/deb-files.txt" || fail "the .deb's files differ (- expected, + packaged)"
owners="$(dpkg-deb -c "$deb" | awk '{print $2}' | sort -u)"
[ "$owners" = root/root ] || fail "files not owned by root: $owners"
[[ "$(dpkg-deb -c "$deb" | grep ' ./usr/bin/fm77av-keyboard$')" == -rwxr-xr-x* ]] || fail "the program is not executable"

tarball="$scratch/out/fm77av-keyboard-${version}-Linux-$machine.tar.gz"
if [ -f "$tarball" ]; then
  top="fm77av-keyboard-${version}-Linux-$machine"
  { cat "$here/installed_files.txt"; echo etc/default/fm77av-keyboard; } | sed "s|^|$top/|" |
    LC_ALL=C sort >"$scratch/expected-tar.txt"
  tar -tzf "$tarball" | grep -v '/$' | LC_ALL=C sort >"$scratch/tar-files.txt"
  diff -u "$scratch/expected-tar.txt" "$scratch/tar-files.txt" || fail "the tarball's files differ"
  # Its service's unit names the program below /usr/local, where the tarball goes.
  tar -xzOf "$tarball" "$top/lib/systemd/system/fm77av-keyboard.service" |
    grep -qxF 'ExecStart=/usr/local/bin/fm77av-keyboard --headless -q $OPTIONS' ||
    fail "the tarball's unit does not start /usr/local/bin/fm77av-keyboard"
else
  fail "no $tarball"
fi

# dpkg itself unpacks it into an empty root and purges it again. The dependencies are not in
# that root, so they are not asked for; apt on a real system resolves them.
if [ "$(id -u)" -eq 0 ]; then
  root="$scratch/root"
  mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
  # The folders systemd's own package gives a system, where the links and records go.
  mkdir -p "$root/etc/systemd/system" "$root/var/lib/systemd"
  : >"$root/var/lib/dpkg/status"
  forced=(--force-depends --force-script-chrootless)
  # A package of another architecture unpacks the same: the root is only a folder.
  [ "$arch" = "$(dpkg --print-architecture)" ] || forced+=(--force-architecture)
  dpkg_root() { dpkg --root="$root" --log=/dev/null "${forced[@]}" "$@"; }
  if dpkg_root -i "$deb" >"$scratch/dpkg.log" 2>&1; then
    [ -x "$root/usr/bin/fm77av-keyboard" ] || fail "dpkg -i left no program"
    grep -qxF 'ExecStart=/usr/bin/fm77av-keyboard --headless -q $OPTIONS' \
      "$root/usr/lib/systemd/system/fm77av-keyboard.service" || fail "the .deb's unit does not start /usr/bin/fm77av-keyboard"
    [ -z "$(find "$root/etc/systemd" ! -type d)" ] || fail "the service is enabled: $(find "$root/etc/systemd" ! -type d)"
    [ "$(dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${Status}' fm77av-keyboard)" = "install ok installed" ] ||
      fail "dpkg does not list the package as installed"
    # Enabled as an admin does it (systemctl writes the links; no systemd needs to run), then
    # removed: the program goes, the options stay; then purged: nothing of the service stays.
    wants="$root/etc/systemd/system/multi-user.target.wants/fm77av-keyboard.service"
    if systemctl --root="$root" enable fm77av-keyboard.service >>"$scratch/dpkg.log" 2>&1; then
      [ -L "$wants" ] || fail "systemctl enable made no link"
    else
      fail "systemctl --root enable: $(tail -3 "$scratch/dpkg.log")"
    fi
    echo 'OPTIONS="--layout jp"' >>"$root/etc/default/fm77av-keyboard"
    dpkg_root --remove fm77av-keyboard >>"$scratch/dpkg.log" 2>&1 || fail "dpkg --remove"
    [ ! -e "$root/usr/bin/fm77av-keyboard" ] || fail "dpkg --remove left the program"
    grep -qx 'OPTIONS="--layout jp"' "$root/etc/default/fm77av-keyboard" ||
      fail "dpkg --remove did not keep the options"
    dpkg_root --purge fm77av-keyboard >>"$scratch/dpkg.log" 2>&1 || fail "dpkg --purge"
    [ ! -e "$wants" ] && [ ! -L "$wants" ] || fail "the link of systemctl enable is left after purge"
    left="$(cd "$root" && find . -mindepth 1 ! -path './var/lib/dpkg*' ! -path './var' ! -path './var/lib' \
      ! -path ./etc ! -path ./etc/systemd ! -path ./etc/systemd/system ! -path ./var/lib/systemd)"
    [ -z "$left" ] || fail "left after purge: $left"
  else
    cat "$scratch/dpkg.log"
    fail "dpkg -i into a scratch root"
  fi
fi

# The programs as extracted (dpkg-deb -x), not as built: what the package holds runs with the
# libraries of the system it is installed on.
extracted="$scratch/extracted"
if dpkg-deb -x "$deb" "$extracted"; then
  run_extracted "$extracted" || fail "the extracted programs"
else
  fail "dpkg-deb -x"
fi

# Debian's own checks: no error, no warning; and none of its hardening notes, which it only
# tells as information. The informational tags kept are named in the README.
if command -v lintian >/dev/null; then
  lintian -I --tag-display-limit 0 "$deb" >"$scratch/lintian.log" 2>&1
  # 1 is its status for the tags it found; anything above, that it could not check.
  [ $? -le 1 ] || fail "lintian did not run: $(cat "$scratch/lintian.log")"
  bad="$(grep -E '^(E|W): |^I: [^ ]+ hardening-' "$scratch/lintian.log")"
  [ -z "$bad" ] || fail "lintian: $bad"
elif [ -n "${CI:-}" ]; then
  fail "lintian is not installed"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "The packages are complete."
