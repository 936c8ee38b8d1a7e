#!/usr/bin/env bash
# Installs the Debian packages one or more purposes need; asks apt only for
# what is missing, so it is quick when everything is there.
#   scripts/install-deps.sh [PURPOSE...]     PURPOSE: run (the default), test, bench, windows
#   scripts/install-deps.sh --list PURPOSE...  prints the packages, one a line, installs nothing
# Exits non-zero, naming the missing packages and the command that would
# install them, when they cannot be installed here (no apt, not root and no
# sudo, or apt failing, for example without a network).
set -euo pipefail

# Building and running the program, and its headless run under Xvfb.
run_packages=(
  build-essential cmake pkg-config
  libglew-dev libgl1-mesa-dev libglu1-mesa-dev libgl1-mesa-dri
  libx11-dev libxrandr-dev
  xvfb x11-utils xfonts-base imagemagick xdotool
)
# The tests: GoogleTest, XTest for synthetic input, xauth for a server that
# refuses the connection, a real Xorg server with the
# dummy video driver and xrandr for the display-mode tests; two window managers
# of different families, and weston with Xwayland, for the desktop tests.
test_packages=(
  libgtest-dev libgmock-dev googletest
  libxtst-dev xauth
  xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils
  openbox icewm
  weston xwayland
)
# The benchmarks: Google Benchmark and gnuplot for the frame-time plot.
bench_packages=(
  libbenchmark-dev gnuplot-nox
)
# The Windows program: the mingw-w64 cross compiler.
# Also CMake, dpkg-dev to unpack Debian's glew source package, GoogleTest's
# sources, Wine to run the program and its tests, and the X servers and tools
# those tests drive.
windows_packages=(
  g++-mingw-w64-x86-64
  cmake make
  dpkg-dev googletest
  wine wine64
  xvfb xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils
  imagemagick xdotool
)

list_only=0
if [ "${1:-}" = "--list" ]; then
  list_only=1
  shift
fi
purposes=("$@")
[ ${#purposes[@]} -eq 0 ] && purposes=(run)

packages=()
for purpose in "${purposes[@]}"; do
  case "$purpose" in
    run) packages+=("${run_packages[@]}") ;;
    test) packages+=("${test_packages[@]}") ;;
    bench) packages+=("${bench_packages[@]}") ;;
    windows) packages+=("${windows_packages[@]}") ;;
    *)
      echo "install-deps.sh: unknown purpose '$purpose' (accepted: run, test, bench, windows)" >&2
      exit 2
      ;;
  esac
done

# Each package once, in the order first named (the purposes share some).
mapfile -t packages < <(printf '%s\n' "${packages[@]}" | awk '!seen[$0]++')

if [ "$list_only" = 1 ]; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

command_line="apt-get install --no-install-recommends ${missing[*]}"
# Says what is missing and how to install it, then stops the calling script.
cannot_install() {
  echo "install-deps.sh: $1; missing packages: ${missing[*]}; install them with: $command_line" >&2
  exit 1
}

if ! command -v apt-get >/dev/null 2>&1; then
  cannot_install "apt-get is not available"
fi
SUDO=()
if [ "$(id -u)" -ne 0 ]; then
  command_line="sudo $command_line"
  if command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    SUDO=(sudo -n)
  else
    cannot_install "not root and no password-less sudo"
  fi
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! "${SUDO[@]}" apt-get update -qq >"$log" 2>&1 ||
   ! "${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >>"$log" 2>&1; then
  reason=$(grep -m1 -E '^(E|Err):' "$log" || tail -n1 "$log")
  cannot_install "apt-get failed (${reason:-no reason given})"
fi
