#!/bin/sh
# windows_installer_test.sh SETUP_EXE WINE_RUN: the Windows installer under Wine, in a Wine
# prefix of its own, once for the current user and once for all users: installed silently (/S),
# the installed program answers --version, its one Start-menu shortcut starts it quiet in the
# user's profile, the Uninstall entry has what Windows' list of apps shows, and the uninstaller
# removes every file it installed, keeping only a traffic log the user saved.
set -u
setup="$1"
wine_run="$2"
work="$(mktemp -d)"
prefix="$work/prefix"
trap 'WINEPREFIX="$prefix" wineserver -k 2>/dev/null; rm -rf "$work"' EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }

[ -f "$setup" ] || { echo "FAIL: no installer at $setup"; exit 1; }
wine() { "$wine_run" "$prefix" "$@"; }
# Every program of the prefix ended: an uninstaller runs on from a copy of itself.
settle() { WINEPREFIX="$prefix" wineserver -w; }

wine cmd /c exit >/dev/null 2>&1 || { echo "FAIL: no Wine prefix"; exit 1; }
user_dir="$(find "$prefix/drive_c/users" -mindepth 1 -maxdepth 1 ! -name Public | head -n1)"
version="$(basename "$setup" | sed -n 's/^fm77av-keyboard-\(.*\)-windows-x64-setup\.exe$/\1/p')"

check_mode() {
  mode="$1" dir="$2" menu="$3" key="$4"
  wine "$setup" /S "/$mode" >/dev/null 2>&1
  settle
  for file in fm77av-keyboard.exe README.txt LICENSE.txt uninstall.exe; do
    [ -f "$dir/$file" ] || fail "$mode: $dir/$file was not installed"
  done
  link="$menu/FM77AV Keyboard.lnk"
  [ -f "$link" ] || fail "$mode: no Start-menu entry $link"
  [ -e "$menu/FM77AV Keyboard" ] && fail "$mode: a Start-menu folder as well: $(ls "$menu/FM77AV Keyboard")"
  # A shortcut holds its arguments and its working folder as UTF-16 texts.
  texts="$(strings -el -n 2 "$link" 2>/dev/null)"
  printf '%s\n' "$texts" | grep -qx -- '-q' || fail "$mode: the shortcut does not start with -q: $texts"
  printf '%s\n' "$texts" | grep -qx '%USERPROFILE%' ||
    fail "$mode: the shortcut does not start in the user's profile: $texts"
  entry="$(wine reg query "$key" 2>/dev/null | tr -d '\r')"
  for value in EstimatedSize URLInfoAbout HelpLink; do
    printf '%s\n' "$entry" | grep -q "^ *$value " || fail "$mode: the Uninstall entry has no $value"
  done
  answer="$(wine "$dir/fm77av-keyboard.exe" --version 2>/dev/null | tr -d '\r')"
  [ "$answer" = "fm77av-keyboard $version" ] || fail "$mode: --version said \"$answer\""

  [ "$mode" = CurrentUser ] && printf 'LS' >"$dir/comlog.bin"
  output="$(wine "$dir/uninstall.exe" /S "/$mode" 2>&1)"
  settle
  [ -e "$link" ] && fail "$mode: the uninstaller left $link"
  if [ "$mode" = CurrentUser ]; then
    left="$(ls -A "$dir" 2>/dev/null)"
    [ "$left" = comlog.bin ] || fail "$mode: left in the program's folder: \"$left\" (only comlog.bin)"
  else
    [ -e "$dir" ] && fail "$mode: the uninstaller left $dir: $(ls -A "$dir")"
  fi
  wine reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\FM77AV Keyboard' \
    >/dev/null 2>&1 && fail "$mode: the per-user uninstall entry stayed"
  wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\FM77AV Keyboard' \
    >/dev/null 2>&1 && fail "$mode: the uninstall entry stayed"
  : "$output"
}

check_mode CurrentUser "$user_dir/AppData/Local/Programs/FM77AV Keyboard" \
  "$user_dir/AppData/Roaming/Microsoft/Windows/Start Menu/Programs" \
  'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\FM77AV Keyboard'
check_mode AllUsers "$prefix/drive_c/Program Files/FM77AV Keyboard" \
  "$prefix/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs" \
  'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\FM77AV Keyboard'

[ $status -eq 0 ] && echo "installer: both install modes install, run and uninstall"
exit $status
