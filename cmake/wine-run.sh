#!/bin/sh
# wine-run.sh PREFIX PROGRAM [ARGUMENT...]: runs a Windows program under Wine in the Wine prefix
# PREFIX (never ~/.wine), making the prefix on first use. CTest runs every Windows test through
# this; parallel tests wait for the one that makes the prefix.
set -eu
prefix="$1"
shift
export WINEPREFIX="$prefix"
export WINEDEBUG=-all
# No offer to install Mono or Gecko, which nothing here uses.
export WINEDLLOVERRIDES="mscoree,mshtml="

if [ ! -f "$prefix/fm77av-prefix-ready" ]; then
  mkdir -p "$(dirname "$prefix")"
  exec 9>"$prefix.lock"
  flock 9
  if [ ! -f "$prefix/fm77av-prefix-ready" ]; then
    wine wineboot --init >/dev/null 2>&1
    # A crash must end the program, not wait for ever on a dialog no one sees.
    wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
    # Unmanaged windows: without a window manager (Xvfb) each managed close takes 2 s.
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
    wineserver -w
    touch "$prefix/fm77av-prefix-ready"
  fi
  exec 9>&-
fi
exec wine "$@"
