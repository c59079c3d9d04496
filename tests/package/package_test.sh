#!/usr/bin/env bash
# package_test.sh BUILD_DIR SCRATCH_DIR VERSION
# Builds the .deb and the tarball from the build with cpack and checks them with dpkg and
# lintian: the control fields, the file list, Debian's policy, and that the package unpacks
# into a scratch root and purges from it without a trace.
set -u
build="$1" scratch="$2" version="$3"
here="$(cd "$(dirname "$0")" && pwd)"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

rm -rf "$scratch"
mkdir -p "$scratch"
if ! cpack --config "$build/CPackConfig.cmake" -G "DEB;TGZ" -B "$scratch/out" >"$scratch/cpack.log" 2>&1; then
  cat "$scratch/cpack.log"
  echo "FAIL: cpack"
  exit 1
fi
arch="$(dpkg --print-architecture)"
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

tarball="$scratch/out/fm77av-keyboard-${version}-Linux-$(uname -m).tar.gz"
if [ -f "$tarball" ]; then
  top="fm77av-keyboard-${version}-Linux-$(uname -m)"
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
  dpkg_root() { dpkg --root="$root" --log=/dev/null --force-depends --force-script-chrootless "$@"; }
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
