#!/usr/bin/env bash
# Cross-builds the Windows program with mingw-w64: installs the Debian packages that are
# missing, builds SDL2 for mingw from Debian's own libsdl2 sources when it is not cached, builds
# build-windows/ (the exe is build-windows/app/fm77av-keyboard.exe) and packs
# build-windows/fm77av-keyboard-<version>-windows-x64.zip and, beside it, the installer
# build-windows/fm77av-keyboard-<version>-windows-x64-setup.exe (NSIS).
#
#   scripts/build-windows.sh           build the program and the zip
#   scripts/build-windows.sh --test    also build the tests and run them under Wine
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
. "$ROOT/scripts/setup.sh"

SDL2_VERSION=2.26.5
SDL2_DEBIAN_VERSION=2.26.5+dfsg-1
SDL2_PREFIX="${XDG_CACHE_HOME:-$HOME/.cache}/fm77av-keyboard/sdl2-$SDL2_VERSION-mingw"
TOOLCHAIN="$ROOT/cmake/mingw-w64-x86_64.cmake"
BUILD="$ROOT/build-windows"

with_tests=OFF
for argument in "$@"; do
  case "$argument" in
    --test) with_tests=ON ;;
    *) echo "usage: $0 [--test]" >&2; exit 2 ;;
  esac
done

say() { echo "build-windows: $*"; }

# The mirror this machine takes its own suite from, so the sources come from where its
# packages do; Debian's redirector where none is configured.
debian_mirror() {
  local codename="$1"
  local site
  site="$(apt-get indextargets --format '$(SITE) $(RELEASE) $(COMPONENT)' 2>/dev/null |
    awk -v suite="$codename" '$2 == suite && $3 == "main" { print $1; exit }')"
  echo "${site:-http://deb.debian.org/debian}"
}

# apt-get source with a deb-src entry of our own, in a private apt state: the machine's
# sources and lists stay as they are, and no root is needed.
fetch_sdl2_source() {
  local work="$1"
  local codename
  codename="$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")"
  local keyring=/usr/share/keyrings/debian-archive-keyring.gpg
  local options=""
  [ -r "$keyring" ] && options="[signed-by=$keyring] "
  mkdir -p "$work/apt/lists/partial" "$work/apt/cache/archives/partial" "$work/src"
  echo "deb-src $options$(debian_mirror "$codename") $codename main" >"$work/apt/sources.list"
  local apt=(apt-get -q
    -o "Dir::Etc::SourceList=$work/apt/sources.list" -o Dir::Etc::SourceParts=/dev/null
    -o "Dir::State::Lists=$work/apt/lists" -o "Dir::Cache=$work/apt/cache"
    -o "APT::Sandbox::User=$(id -un)")
  "${apt[@]}" update >/dev/null
  (cd "$work/src" && "${apt[@]}" source --download-only "libsdl2=$SDL2_DEBIAN_VERSION" >/dev/null)
  # apt has checked the files against the signed index already; the maintainer's key is not
  # on this machine.
  (cd "$work/src" && dpkg-source --no-check -x "libsdl2_$SDL2_DEBIAN_VERSION.dsc" libsdl2 >/dev/null)
}

# Only the video, events, clipboard and OpenGL parts are used; the rest stays out of the exe.
build_sdl2() {
  if [ -f "$SDL2_PREFIX/lib/cmake/SDL2/SDL2Config.cmake" ] && [ -f "$SDL2_PREFIX/lib/libSDL2.a" ]; then
    return 0
  fi
  say "building SDL2 $SDL2_VERSION for mingw (cached in $SDL2_PREFIX)"
  local work
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' RETURN
  fetch_sdl2_source "$work"
  cmake -S "$work/src/libsdl2" -B "$work/build" -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$work/install" \
    -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=ON \
    -DSDL_AUDIO=OFF -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF -DSDL_SENSOR=OFF \
    -DSDL_RENDER=OFF -DSDL_POWER=OFF >/dev/null
  cmake --build "$work/build" -j "$(build_jobs)" >/dev/null
  cmake --install "$work/build" >/dev/null
  # Into place in one step, so an interrupted build never looks cached.
  mkdir -p "$(dirname "$SDL2_PREFIX")"
  rm -rf "$SDL2_PREFIX.partial"
  mv "$work/install" "$SDL2_PREFIX.partial"
  rm -rf "$SDL2_PREFIX"
  mv "$SDL2_PREFIX.partial" "$SDL2_PREFIX"
}

pack_zip() {
  local version
  version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD/CMakeCache.txt")"
  local name="fm77av-keyboard-$version-windows-x64"
  local staging="$BUILD/$name"
  rm -rf "$staging" "$BUILD/$name.zip"
  mkdir -p "$staging"
  # Without the debugging sections, which are most of the file.
  x86_64-w64-mingw32-strip -o "$staging/fm77av-keyboard.exe" "$BUILD/app/fm77av-keyboard.exe"
  # Windows users read it in Notepad: CR LF line ends.
  sed 's/$/\r/' "$ROOT/scripts/windows-readme.txt" >"$staging/README.txt"
  # The licence asks for its notice in every copy.
  sed 's/$/\r/' "$ROOT/LICENSE" >"$staging/LICENSE.txt"
  (cd "$BUILD" && cmake -E tar cf "$name.zip" --format=zip "$name")
  say "packed $BUILD/$name.zip"
  # The installer holds the same three files.
  rm -f "$BUILD/$name-setup.exe"
  local homepage=()
  [ -n "${FM77AV_HOMEPAGE:-}" ] && homepage=(-DHOMEPAGE="$FM77AV_HOMEPAGE")
  makensis -V2 -DVERSION="$version" -DSTAGING="$staging" -DOUTFILE="$BUILD/$name-setup.exe" \
    "${homepage[@]}" \
    -DICON="$BUILD/program/resources/fm77av-keyboard.ico" "$ROOT/packaging/windows/installer.nsi"
  rm -rf "$staging"
  say "packed $BUILD/$name-setup.exe"
}

install_missing_packages "${WINDOWS_PACKAGES[@]}" || {
  echo "Could not install the packages needed for the Windows build." >&2
  exit 1
}
build_sdl2
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DSDL2_DIR="$SDL2_PREFIX/lib/cmake/SDL2" -DFM77AV_TESTS="$with_tests" >/dev/null
cmake --build "$BUILD" -j "$(build_jobs)"
pack_zip
if [ "$with_tests" = ON ]; then
  (cd "$BUILD" && ctest --output-on-failure -j "$(build_jobs)")
fi
