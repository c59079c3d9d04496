# Sourced by run.sh and test.sh: installs the Debian packages the project needs (only those
# missing), then configures and builds a tree. Everything comes from Debian; nothing is fetched
# at build time.

PACKAGES=(
  build-essential cmake g++ pkg-config
  libsdl2-dev libgl-dev libx11-dev libgl1-mesa-dri
  googletest libgtest-dev
  xvfb xdotool xclip zenity
  clang-format
  libxtst-dev
  libicu-dev
  libudev-dev libxkbcommon-dev xkb-data  # --headless: the kernel's keyboards and their layouts
  libsystemd-dev systemd  # sd_notify for the service; systemd-analyze checks its unit
  libcpp-httplib-dev  # the web panel's HTTP server
  librsvg2-bin desktop-file-utils man-db groff-base mandoc lintian dpkg-dev
  file  # CPack of CMake 3.18 (Debian 11) needs it to find the .deb's library dependencies
)

# The fuzz harnesses' smoke run in test.sh: clang with its fuzzer and sanitizer runtimes. Kept
# apart so run.sh asks for nothing Debian 11 lacks (it has no libclang-rt-dev).
FUZZ_PACKAGES=(clang libclang-rt-dev)

# The web panel's browser tests (tests/web/e2e): Debian's chromium, driven by playwright-core
# from npm (installed by test.sh with the machine's npm), and curl as a script would use the API.
WEB_TEST_PACKAGES=(chromium curl)

# The Windows build (scripts/build-windows.sh): mingw-w64 with the posix thread model, Wine to
# run its tests, GoogleTest's sources, dpkg-dev to fetch Debian's SDL2 sources, the icon's
# rasteriser and icon maker, NSIS for the installer, and the X and GL libraries Wine only
# recommends.
WINDOWS_PACKAGES=(
  cmake gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix mingw-w64-tools
  wine wine64 googletest dpkg-dev librsvg2-bin icoutils nsis
  libgl1 libgl1-mesa-dri libxcomposite1 libxcursor1 libxfixes3 libxi6 libxinerama1
  libxrandr2 libxrender1 libxxf86vm1
)

# install_missing_packages [package...]: the given packages, or PACKAGES.
install_missing_packages() {
  local wanted=("$@")
  [ ${#wanted[@]} -eq 0 ] && wanted=("${PACKAGES[@]}")
  local missing=()
  local package
  for package in "${wanted[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$package")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing missing packages: ${missing[*]}"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
  fi
  $sudo apt-get update -qq || return 1
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" || return 1
}

# build_jobs: how many jobs a build runs at once: JOBS from the environment (JOBS=1 on a
# Raspberry Pi with 1 GB), else every core.
build_jobs() {
  case "${JOBS:-}" in
    "") nproc ;;
    *[!0-9]* | 0*)
      echo "JOBS must be a number of jobs above 0, not '$JOBS': using every core." >&2
      nproc
      ;;
    *) echo "$JOBS" ;;
  esac
}

# build_tree DIR [cmake options...]
build_tree() {
  local dir="$1"
  shift
  cmake -S "$ROOT" -B "$ROOT/$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null || return 1
  cmake --build "$ROOT/$dir" -j "$(build_jobs)" || return 1
}
