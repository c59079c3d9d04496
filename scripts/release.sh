#!/usr/bin/env bash
# Builds the release files into dist/: the .deb and the tarball for this machine's
# architecture and, where scripts/build-windows.sh exists, the Windows zip. Each comes from a
# build folder of its own (build-release/), so the trees of run.sh and test.sh stay as they are.
#   scripts/release.sh           every package
#   scripts/release.sh --linux   the Linux packages alone (no Windows build)
# JOBS=N builds with N jobs at once (default: every core).
set -u
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
linux_only=""
for argument in "$@"; do
  case "$argument" in
    --linux) linux_only=1 ;;
    --help | -h)
      sed -n '2,7p' "$0" | sed 's/^# \{0,1\}//'
      exit 0
      ;;
    *)
      echo "release.sh: unknown argument '$argument' (see --help)" >&2
      exit 2
      ;;
  esac
done
. "$ROOT/scripts/setup.sh"

install_missing_packages || { echo "Could not install the packages needed." >&2; exit 1; }
build_tree build-release -DFM77AV_TESTS=OFF || { echo "The build failed." >&2; exit 1; }

dist="$ROOT/dist"
rm -rf "$dist" "$ROOT/build-release/packages"
mkdir -p "$dist"
stamp="$(mktemp)"
trap 'rm -f "$stamp"' EXIT

cpack --config "$ROOT/build-release/CPackConfig.cmake" -G "DEB;TGZ" \
  -B "$ROOT/build-release/packages" >/dev/null || { echo "cpack failed." >&2; exit 1; }
cp "$ROOT"/build-release/packages/*.deb "$ROOT"/build-release/packages/*.tar.gz "$dist/"

if [ -z "$linux_only" ] && [ -f "$ROOT/scripts/build-windows.sh" ]; then
  bash "$ROOT/scripts/build-windows.sh" || { echo "The Windows build failed." >&2; exit 1; }
  # Whatever zip that build made just now, wherever its build folder keeps it.
  mapfile -t zips < <(find "$ROOT" -path "$dist" -prune -o -name '*.zip' -newer "$stamp" -print)
  if [ ${#zips[@]} -eq 0 ]; then
    echo "The Windows build made no zip." >&2
    exit 1
  fi
  cp "${zips[@]}" "$dist/"
fi

(cd "$dist" && sha256sum -- * >SHA256SUMS)
echo "Release files in $dist:"
ls -l "$dist"
