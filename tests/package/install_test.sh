#!/usr/bin/env bash
# install_test.sh BUILD_DIR SCRATCH_DIR VERSION
# Installs the build with DESTDIR into SCRATCH_DIR and checks what a desktop finds there: the
# files in their places, the program running from there, a valid desktop entry whose icon
# exists at each size, a man page that renders without warnings, a udev rule that
# changes nothing until a line is enabled, and a systemd unit that systemd takes.
set -u
build="$1" scratch="$2" version="$3"
here="$(cd "$(dirname "$0")" && pwd)"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

rm -rf "$scratch"
mkdir -p "$scratch"
root="$scratch/root"
if ! DESTDIR="$root" cmake --install "$build" --prefix /usr >"$scratch/install.log" 2>&1; then
  cat "$scratch/install.log"
  echo "FAIL: cmake --install"
  exit 1
fi
prefix="$root/usr"

# Exactly the expected files: nothing missing, no build or test leftovers.
(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort) >"$scratch/files.txt"
LC_ALL=C sort "$here/installed_files.txt" >"$scratch/expected.txt"
diff -u "$scratch/expected.txt" "$scratch/files.txt" || fail "installed files differ (- expected, + installed)"
# Outside the prefix only the service's options, in /etc/default as Debian keeps them.
outside="$(cd "$root" && find . -path ./usr -prune -o \( -type f -o -type l \) -print)"
[ "$outside" = ./etc/default/fm77av-keyboard ] || fail "files outside the prefix: $outside"

# Runs from its installed place, without the build tree.
out="$("$prefix/bin/fm77av-keyboard" --version 2>&1)"
[ "$out" = "fm77av-keyboard $version" ] || fail "installed --version printed: $out"
"$prefix/bin/fm77av-transceiver-sim" --help >/dev/null 2>&1 || fail "installed simulator --help"

desktop="$prefix/share/applications/fm77av-keyboard.desktop"
out="$(desktop-file-validate "$desktop" 2>&1)" || fail "desktop-file-validate: $out"
[ -z "$out" ] || fail "desktop-file-validate says: $out"
exec_line="$(sed -n 's/^Exec=//p' "$desktop")"
[ -x "$prefix/bin/${exec_line%% *}" ] || fail "Exec names no installed program: $exec_line"
icon="$(sed -n 's/^Icon=//p' "$desktop")"
# A PNG's width and height are the two big-endian words after its IHDR tag.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8}'; }
for size in 48x48 128x128 256x256; do
  png="$prefix/share/icons/hicolor/$size/apps/$icon.png"
  if [ ! -f "$png" ]; then
    fail "no $size icon named $icon"
  elif [ "$(png_size "$png")" != "$size" ]; then
    fail "$png is $(png_size "$png"), not $size"
  fi
done
svg="$prefix/share/icons/hicolor/scalable/apps/$icon.svg"
[ -f "$svg" ] || fail "no scalable icon named $icon"

for page in fm77av-keyboard fm77av-transceiver-sim; do
  man_page="$prefix/share/man/man1/$page.1.gz"
  warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$man_page" 2>&1 >"$scratch/$page.txt")"
  [ -z "$warnings" ] || fail "man -l $page warns: $warnings"
  warnings="$(gzip -dc "$man_page" | LC_ALL=C.UTF-8 groff -man -Tutf8 -ww -z 2>&1)"
  [ -z "$warnings" ] || fail "groff $page warns: $warnings"
  grep -q "fm77av-keyboard $version" "$scratch/$page.txt" || fail "$page(1) does not give version $version"
done
# mandoc's own checks (warnings and errors): a date it can read, the macros used as meant.
for page in fm77av-keyboard fm77av-transceiver-sim; do
  if ! command -v mandoc >/dev/null; then
    [ -n "${CI:-}" ] && fail "mandoc is not installed"
    break
  fi
  warnings="$(gzip -dc "$prefix/share/man/man1/$page.1.gz" | mandoc -Tlint -W warning 2>&1)"
  [ -z "$warnings" ] || fail "mandoc -Tlint $page: $warnings"
done
# Every option that --help names has its place in the page (as the page writes it: \-\-list).
for program in fm77av-keyboard fm77av-transceiver-sim; do
  for option in $("$prefix/bin/$program" --help | grep -oE -- '--[a-z][a-z-]*' | sort -u); do
    written="$(printf '%s' "$option" | sed 's/-/\\-/g')"
    gzip -dc "$prefix/share/man/man1/$program.1.gz" | grep -qF -- "$written" ||
      fail "$program(1) does not name $option"
  done
done
for section in NAME SYNOPSIS OPTIONS DEVICES "THE PANEL" TYPING FILES "EXIT STATUS" TROUBLESHOOTING; do
  grep -q "^$section\$" "$scratch/fm77av-keyboard.txt" || fail "fm77av-keyboard(1) has no $section section"
done

# Shipped disabled: an enabled line would claim every adapter of that chip.
rules="$prefix/lib/udev/rules.d/70-fm77av-transceiver.rules"
active="$(grep -v -e '^[[:space:]]*#' -e '^[[:space:]]*$' "$rules")"
[ -z "$active" ] || fail "udev lines enabled: $active"
# chip vendor:product
while read -r chip ids; do
  line="$(grep -E "^#SUBSYSTEM==\"tty\", ATTRS\{idVendor\}==\"${ids%:*}\", ATTRS\{idProduct\}==\"${ids#*:}\"" "$rules")"
  case "$line" in
    *'SYMLINK+="fm77av-transceiver"'*'ENV{ID_MM_DEVICE_IGNORE}="1"'*'TAG+="uaccess"'*) ;;
    *) fail "no complete udev line for $chip ($ids): $line" ;;
  esac
done <<'CHIPS'
FT232R 0403:6001
CP210x 10c4:ea60
CH340 1a86:7523
PL2303 067b:2303
CHIPS
# The FTDI latency timer's line, which the program's console line points to.
grep -qxF '#ACTION=="add", SUBSYSTEM=="usb-serial", DRIVER=="ftdi_sio", ATTR{latency_timer}="1"' "$rules" ||
  fail "no commented FTDI latency timer line in the udev rule file"

# The service: its unit as systemd reads it, naming the installed program; nothing enables it
# (no file outside the prefix, checked above).
unit="$prefix/lib/systemd/system/fm77av-keyboard.service"
for line in 'ExecStart=/usr/bin/fm77av-keyboard --headless -q $OPTIONS' \
  'EnvironmentFile=-/etc/default/fm77av-keyboard' Type=notify DynamicUser=yes \
  'SupplementaryGroups=dialout input' RuntimeDirectory=fm77av-keyboard \
  StateDirectory=fm77av-keyboard Restart=on-failure; do
  grep -qxF "$line" "$unit" || fail "the unit has no line $line"
done
if command -v systemd-analyze >/dev/null 2>&1; then
  # Checked with the program at its place in this tree, and the man page the unit names.
  mkdir -p "$scratch/unit"
  sed "s|^ExecStart=/usr/bin/|ExecStart=$prefix/bin/|" "$unit" >"$scratch/unit/fm77av-keyboard.service"
  out="$(MANPATH="$prefix/share/man" systemd-analyze verify "$scratch/unit/fm77av-keyboard.service" 2>&1)" ||
    fail "systemd-analyze verify: $out"
  [ -z "$out" ] || fail "systemd-analyze verify says: $out"
  # Its sandbox, as systemd rates it: "OK" (below 4.0, of 10 for none at all). What it still
  # allows is what the program needs (the README's "The service's sandbox").
  exposure="$(systemd-analyze security --offline=yes "$scratch/unit/fm77av-keyboard.service" 2>&1 |
    sed -n 's/.*Overall exposure level for [^:]*: \([0-9.]*\) .*/\1/p')"
  awk -v e="$exposure" 'BEGIN { exit !(e != "" && e < 4.0) }' ||
    fail "systemd-analyze security rates the unit ${exposure:-unknown}, not OK"
else
  fail "no systemd-analyze to check the unit with (Debian's package systemd)"
fi

# The options file: one line to change, every line commented as shipped, --web and --layout
# among its examples.
defaults="$root/etc/default/fm77av-keyboard"
active="$(grep -v -e '^#' -e '^[[:space:]]*$' "$defaults")"
[ -z "$active" ] || fail "lines not commented in $defaults: $active"
for example in '#OPTIONS="--web ' '#OPTIONS="--layout '; do
  grep -qF -- "$example" "$defaults" || fail "no example $example in $defaults"
done
# An example taken as it is: the unit's command line with it, as systemd splits $OPTIONS.
options="$(sed -n 's/^#\(OPTIONS="--layout .*"\)$/\1/p' "$defaults" | head -1)"
eval "$options"
# shellcheck disable=SC2086
"$prefix/bin/fm77av-keyboard" --headless -q $OPTIONS --help >/dev/null 2>&1 ||
  fail "the example $options is refused by the program"

cmp -s "$prefix/share/doc/fm77av-keyboard/README.md" "$here/../../README.md" || fail "README.md not in share/doc"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "The installed tree is complete."
