#!/usr/bin/env bash
# Checks what one or more purposes need the way the build and the scripts find
# it (a command on PATH, a pkg-config module, a file), and installs with apt
# only what is missing, where apt can (root or password-less sudo); quick when
# everything is there, and the same on every distribution.
#   scripts/install-deps.sh [PURPOSE...]     PURPOSE: run (the default), headless, test, bench, windows, cross, desktops, packages, compilers
#   scripts/install-deps.sh --list PURPOSE...  prints the Debian packages, one a line, installs nothing
#   scripts/install-deps.sh --yes PURPOSE...   installs without asking
#   scripts/install-deps.sh --help             prints this and does nothing else
# On an interactive terminal (standard input a terminal, CI not "true") it lists
# the packages it would install and asks first; without a terminal (CI, a
# provisioning script) it installs them as it finds them missing.
# Where something required is missing and apt cannot install it (no apt, not
# root and no sudo, apt failing), one line per need names it with its Debian,
# Fedora and Arch packages, and the script exits 1. Something optional (the
# tests that need it are skipped without it) is named and the script goes on.
set -euo pipefail

# One need a line: KIND|CHECK|WHAT|DEBIAN|FEDORA|ARCH
#   KIND   required, or optional: the tests that need it skip without it
#   CHECK  cmd:NAME[,NAME...]  one of the commands is on PATH
#          pc:MODULE           pkg-config knows the module
#          file:GLOB[,GLOB...] one of the patterns names a file
#          cmake:VERSION       cmake is at least that version
#   DEBIAN, FEDORA, ARCH  the package names there ("-" where there is none)

# Building the program (CMake finds the libraries; their pkg-config modules
# come with the same development packages).
run_needs=(
  "required|cmd:c++,g++,clang++|a C++17 compiler|build-essential|gcc-c++|gcc"
  "required|cmd:make|make|build-essential|make|make"
  "required|cmake:3.19|CMake 3.19 or later|cmake|cmake|cmake"
  "required|cmd:pkg-config,pkgconf|pkg-config|pkg-config|pkgconf-pkg-config|pkgconf"
  "required|pc:glew|GLEW|libglew-dev|glew-devel|glew"
  "required|pc:gl|OpenGL with GLX|libgl1-mesa-dev|mesa-libGL-devel|mesa"
  "required|pc:glu|GLU|libglu1-mesa-dev|mesa-libGLU-devel|glu"
  "required|pc:x11|Xlib|libx11-dev|libX11-devel|libx11"
  "required|pc:xrandr|XRandR|libxrandr-dev|libXrandr-devel|libxrandr"
  "required|pc:x11-xcb|Xlib's XCB connection|libx11-xcb-dev|libX11-devel|libx11"
  "required|pc:xcb|XCB|libxcb1-dev|libxcb-devel|libxcb"
)
# Running the demo without a display: Xvfb with Mesa's software renderer, the
# X fonts the overlay uses, and the tools of the screenshot and the key press.
headless_needs=(
  "required|cmd:Xvfb|Xvfb|xvfb|xorg-x11-server-Xvfb|xorg-server-xvfb"
  "required|file:/usr/lib/*/dri/swrast_dri.so,/usr/lib64/dri/swrast_dri.so,/usr/lib/dri/swrast_dri.so|Mesa's software renderer|libgl1-mesa-dri|mesa-dri-drivers|mesa"
  "required|file:/usr/share/fonts/X11/misc/6x13*,/usr/share/X11/fonts/misc/6x13*,/usr/share/fonts/misc/6x13*|the X misc fonts|xfonts-base|xorg-x11-fonts-misc|xorg-fonts-misc"
  "required|cmd:xdpyinfo|xdpyinfo|x11-utils|xdpyinfo|xorg-xdpyinfo"
  "required|cmd:import|ImageMagick|imagemagick|ImageMagick|imagemagick"
  "required|cmd:xdotool|xdotool|xdotool|xdotool|xdotool"
)
# The tests: GoogleTest, XTest for synthetic input, XFixes to read the shown
# cursor, xprop and xwininfo to read the windows' properties, gio to start the
# program as a desktop's menu does, xauth for a server that refuses the
# connection; a real Xorg server with the dummy video driver and xrandr for the
# display-mode tests; Xephyr, which rotates, and Xnest, which has neither GLX
# nor RandR; two window managers of different families, and weston
# with Xwayland, for the desktop tests.
test_needs=(
  "required|pc:gtest|GoogleTest|libgtest-dev|gtest-devel|gtest"
  "required|pc:gmock|GoogleMock|libgmock-dev|gmock-devel|gtest"
  "required|pc:xtst|XTest|libxtst-dev|libXtst-devel|libxtst"
  "required|pc:xfixes|XFixes|libxfixes-dev|libXfixes-devel|libxfixes"
  "required|cmd:xauth|xauth|xauth|xorg-x11-xauth|xorg-xauth"
  "optional|cmd:Xorg|the Xorg server|xserver-xorg-core|xorg-x11-server-Xorg|xorg-server"
  "optional|file:/usr/lib/xorg/modules/drivers/dummy_drv.so,/usr/lib64/xorg/modules/drivers/dummy_drv.so|Xorg's dummy video driver|xserver-xorg-video-dummy|xorg-x11-drv-dummy|xf86-video-dummy"
  "optional|cmd:xrandr|xrandr|x11-xserver-utils|xrandr|xorg-xrandr"
  "required|cmd:xprop|xprop|x11-utils|xprop|xorg-xprop"
  "required|cmd:xwininfo|xwininfo|x11-utils|xwininfo|xorg-xwininfo"
  "optional|cmd:gio|gio|libglib2.0-bin|glib2|glib2"
  "optional|cmd:Xephyr|Xephyr, a nested X server that rotates|xserver-xephyr|xorg-x11-server-Xephyr|xorg-server-xephyr"
  "optional|cmd:Xnest|Xnest, a nested X server without GLX or RandR|xnest|xorg-x11-server-Xnest|xorg-server-xnest"
  "optional|cmd:openbox|openbox|openbox|openbox|openbox"
  "optional|cmd:icewm|icewm|icewm|icewm|icewm"
  "optional|cmd:awesome|awesome|awesome|awesome|awesome"
  "optional|cmd:mutter|mutter|mutter|mutter|mutter"
  "optional|cmd:dbus-run-session|dbus-run-session|dbus-daemon|dbus-daemon|dbus"
  "optional|cmd:dbus-monitor|dbus-monitor|dbus-bin|dbus-tools|dbus"
  "optional|cmd:weston|weston|weston|weston|weston"
  "optional|cmd:Xwayland|Xwayland|xwayland|xorg-x11-server-Xwayland|xorg-xwayland"
)
# The benchmarks: Google Benchmark and gnuplot for the frame-time plot.
bench_needs=(
  "required|pc:benchmark|Google Benchmark|libbenchmark-dev|google-benchmark-devel|benchmark"
  "required|cmd:gnuplot|gnuplot|gnuplot-nox|gnuplot|gnuplot"
)
# The Windows program: the mingw-w64 cross compiler, CMake, dpkg-dev to unpack
# Debian's glew source package, GoogleTest's sources, icoutils to make the
# program's icon and read its resources back, zip to pack its download, Wine to
# run the program and its tests, and the X servers and tools those tests drive.
windows_needs=(
  "required|cmd:x86_64-w64-mingw32-g++|the mingw-w64 C++ compiler|g++-mingw-w64-x86-64|mingw64-gcc-c++|mingw-w64-gcc"
  "required|cmd:icotool|icoutils (icotool, wrestool)|icoutils|icoutils|icoutils"
  "required|cmd:zip|Info-ZIP's zip|zip|zip|zip"
  "required|cmake:3.19|CMake 3.19 or later|cmake|cmake|cmake"
  "required|cmd:make|make|make|make|make"
  "required|cmd:dpkg-source|dpkg-source|dpkg-dev|dpkg|dpkg"
  "required|file:/usr/src/googletest/CMakeLists.txt|GoogleTest's sources|googletest|-|-"
  "required|cmd:wine|Wine|wine|wine|wine"
  "required|file:/usr/lib/wine/wine64,/usr/bin/wine64|Wine's 64-bit loader|wine64|wine|wine"
  "required|cmd:Xvfb|Xvfb|xvfb|xorg-x11-server-Xvfb|xorg-server-xvfb"
  "optional|cmd:Xorg|the Xorg server|xserver-xorg-core|xorg-x11-server-Xorg|xorg-server"
  "optional|file:/usr/lib/xorg/modules/drivers/dummy_drv.so,/usr/lib64/xorg/modules/drivers/dummy_drv.so|Xorg's dummy video driver|xserver-xorg-video-dummy|xorg-x11-drv-dummy|xf86-video-dummy"
  "optional|cmd:xrandr|xrandr|x11-xserver-utils|xrandr|xorg-xrandr"
  "required|cmd:import|ImageMagick|imagemagick|ImageMagick|imagemagick"
  "required|cmd:xdotool|xdotool|xdotool|xdotool|xdotool"
)
# The planet on other CPUs: Debian's cross compilers for 64-bit ARM, 32-bit x86 and
# big-endian s390x, qemu-user to run their programs, CMake, GoogleTest's sources (built
# for each target) and its native library (for the native builds of the same tests).
cross_needs=(
  "required|cmd:c++,g++,clang++|a C++17 compiler|build-essential|gcc-c++|gcc"
  "required|cmd:make|make|make|make|make"
  "required|cmake:3.19|CMake 3.19 or later|cmake|cmake|cmake"
  "required|cmd:aarch64-linux-gnu-g++|the C++ cross compiler for aarch64 with its C library|g++-aarch64-linux-gnu|-|-"
  "required|cmd:i686-linux-gnu-g++|the C++ cross compiler for i686 with its C library|g++-i686-linux-gnu|-|-"
  "required|cmd:s390x-linux-gnu-g++|the C++ cross compiler for s390x with its C library|g++-s390x-linux-gnu|-|-"
  "required|cmd:qemu-aarch64|qemu-user|qemu-user|qemu-user|qemu-user"
  "required|file:/usr/src/googletest/CMakeLists.txt|GoogleTest's sources|googletest|-|-"
  "required|pc:gtest|GoogleTest|libgtest-dev|gtest-devel|gtest"
)

# The packagers' builds of scripts/test-compilers.sh: clang, Debian's
# dpkg-buildflags and hardening-check.
compilers_needs=(
  "required|cmd:clang++|clang|clang|clang|clang"
  "required|cmd:dpkg-buildflags|dpkg-buildflags|dpkg-dev|dpkg|dpkg"
  "required|cmd:hardening-check|hardening-check|devscripts|-|-"
)

# The desktops of scripts/test-desktops.sh: the X servers they run on (Xorg
# with the dummy driver, Xvfb for the nested compositors), the tools that look
# at them and send input, session buses, and the window managers and Wayland
# compositors of the table (each row is skipped where its desktop is missing).
desktops_needs=(
  "required|cmd:xprop|xprop|x11-utils|xprop|xorg-xprop"
  "required|cmd:xwininfo|xwininfo|x11-utils|xwininfo|xorg-xwininfo"
  "required|cmd:xrandr|xrandr|x11-xserver-utils|xrandr|xorg-xrandr"
  "required|cmd:compare|ImageMagick|imagemagick|ImageMagick|imagemagick"
  "optional|cmd:Xorg|the Xorg server|xserver-xorg-core|xorg-x11-server-Xorg|xorg-server"
  "optional|file:/usr/lib/xorg/modules/drivers/dummy_drv.so,/usr/lib64/xorg/modules/drivers/dummy_drv.so|Xorg's dummy video driver|xserver-xorg-video-dummy|xorg-x11-drv-dummy|xf86-video-dummy"
  "optional|cmd:dbus-run-session|dbus-run-session|dbus-daemon|dbus-daemon|dbus"
  "optional|cmd:dbus-daemon|the D-Bus daemon|dbus-daemon|dbus-daemon|dbus"
  "optional|cmd:xfwm4|xfwm4|xfwm4|xfwm4|xfwm4"
  "optional|cmd:kwin_x11|kwin_x11|kwin-x11|kwin-x11|kwin"
  "optional|cmd:mutter|mutter|mutter|mutter|mutter"
  "optional|cmd:i3|i3|i3-wm|i3|i3-wm"
  "optional|cmd:awesome|awesome|awesome|awesome|awesome"
  "optional|cmd:sway|sway|sway|sway|sway"
  "optional|cmd:kwin_wayland|kwin_wayland|kwin-wayland|kwin-wayland|kwin"
  "optional|cmd:gnome-shell|gnome-shell|gnome-shell|gnome-shell|gnome-shell"
  "optional|cmd:Xwayland|Xwayland|xwayland|xorg-x11-server-Xwayland|xorg-xwayland"
  "optional|cmd:xhost|xhost|x11-xserver-utils|xhost|xorg-xhost"
  "optional|cmd:pgrep|pgrep|procps|procps-ng|procps-ng"
  "optional|cmd:setpriv|setpriv|util-linux|util-linux|util-linux"
  "optional|cmd:unshare|unshare|util-linux|util-linux|util-linux"
)

# The packages of scripts/test-packages.sh: CPack's .deb needs dpkg-shlibdeps
# and file to find the libraries' packages, its .rpm rpmbuild; then the four
# checkers, and mandoc for the manual page.
packages_needs=(
  "required|cmd:dpkg-shlibdeps|dpkg-shlibdeps|dpkg-dev|dpkg-dev|dpkg"
  "required|cmd:file|file|file|file|file"
  "required|cmd:rpmbuild|rpmbuild|rpm|rpm-build|rpm-tools"
  "required|cmd:lintian|lintian|lintian|-|-"
  "required|cmd:rpmlint|rpmlint|rpmlint|rpmlint|-"
  "required|cmd:desktop-file-validate|desktop-file-validate|desktop-file-utils|desktop-file-utils|desktop-file-utils"
  "required|cmd:appstreamcli|appstreamcli|appstream|appstream|appstream"
  "required|cmd:mandoc|mandoc|mandoc|mandoc|mandoc"
)

list_only=0
ask=1
purposes=()
for argument in "$@"; do
  case "$argument" in
    --help | -h)
      echo "usage: scripts/install-deps.sh [--list | --yes] [PURPOSE...]"
      sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"
      exit 0
      ;;
    --list) list_only=1 ;;
    --yes | -y) ask=0 ;;
    -*)
      echo "install-deps.sh: unknown option '$argument' (accepted: --list, --yes, --help, then purposes)" >&2
      exit 2
      ;;
    *) purposes+=("$argument") ;;
  esac
done
[ ${#purposes[@]} -eq 0 ] && purposes=(run)

needs=()
for purpose in "${purposes[@]}"; do
  case "$purpose" in
    run) needs+=("${run_needs[@]}") ;;
    headless) needs+=("${headless_needs[@]}") ;;
    # The tests and the frame benchmark run the demo under Xvfb.
    test) needs+=("${headless_needs[@]}" "${test_needs[@]}") ;;
    bench) needs+=("${headless_needs[@]}" "${bench_needs[@]}") ;;
    windows) needs+=("${windows_needs[@]}") ;;
    cross) needs+=("${cross_needs[@]}") ;;
    compilers) needs+=("${compilers_needs[@]}") ;;
    # The desktops run the demo and look at it the way the headless run does.
    desktops) needs+=("${headless_needs[@]}" "${desktops_needs[@]}") ;;
    # The packages build the program first.
    packages) needs+=("${run_needs[@]}" "${packages_needs[@]}") ;;
    *)
      echo "install-deps.sh: unknown purpose '$purpose' (accepted: run, headless, test, bench, windows, cross, desktops, packages, compilers)" >&2
      exit 2
      ;;
  esac
done
# Each need once, in the order first named (the purposes share some).
mapfile -t needs < <(printf '%s\n' "${needs[@]}" | awk '!seen[$0]++')

# The Debian packages of the given needs, each once.
debian_packages() {
  printf '%s\n' "$@" | awk -F'|' '$4 != "-" { n = split($4, p, " "); for (i = 1; i <= n; i++) if (!seen[p[i]]++) print p[i] }'
}

if [ "$list_only" = 1 ]; then
  debian_packages "${needs[@]}"
  exit 0
fi

# True when the check of a need holds here.
present() {
  local check=$1 kind=${1%%:*} value=${1#*:} item
  local IFS=,
  case "$kind" in
    cmd)
      for item in $value; do command -v "$item" >/dev/null 2>&1 && return 0; done
      return 1
      ;;
    pc)
      command -v pkg-config >/dev/null 2>&1 && pkg-config --exists "$value"
      ;;
    file)
      for item in $value; do
        # The pattern is expanded on purpose; an unmatched one stays as it is.
        # shellcheck disable=SC2086
        for match in $item; do [ -e "$match" ] && return 0; done
      done
      return 1
      ;;
    cmake)
      command -v cmake >/dev/null 2>&1 || return 1
      local have
      have=$(cmake --version | awk 'NR == 1 { print $3 }')
      [ "$(printf '%s\n%s\n' "$value" "$have" | sort -V | head -n1)" = "$value" ]
      ;;
    *)
      echo "install-deps.sh: bad check '$check'" >&2
      exit 2
      ;;
  esac
}

# The needs whose check fails, required ones and optional ones apart.
find_missing() {
  missing_required=()
  missing_optional=()
  local need
  for need in "${needs[@]}"; do
    IFS='|' read -r kind check _ <<<"$need"
    present "$check" && continue
    if [ "$kind" = required ]; then missing_required+=("$need"); else missing_optional+=("$need"); fi
  done
}

# One line per need: what it is and its packages on Debian, Fedora and Arch.
name_needs() {
  local need what debian fedora arch
  for need in "$@"; do
    IFS='|' read -r _ _ what debian fedora arch <<<"$need"
    echo "  $what: Debian $debian, Fedora $fedora, Arch $arch" >&2
  done
}

find_missing
if [ ${#missing_required[@]} -eq 0 ] && [ ${#missing_optional[@]} -eq 0 ]; then
  exit 0
fi

# Tries apt for every missing need; sets apt_failure to the reason when it cannot.
install_with_apt() {
  apt_failure=""
  mapfile -t packages < <(debian_packages "${missing_required[@]}" "${missing_optional[@]}")
  if ! command -v apt-get >/dev/null 2>&1; then
    apt_failure="apt-get is not available"
    return
  fi
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
      sudo=(sudo -n)
    else
      apt_failure="not root and no password-less sudo"
      return
    fi
  fi
  # A user at a terminal is asked before anything is installed on the machine.
  if [ "$ask" = 1 ] && [ "${CI:-}" != true ] && [ -t 0 ]; then
    echo "install-deps.sh: apt-get would install: ${packages[*]}" >&2
    local answer=""
    read -r -p "Install them now? [y/N] " answer || answer=""
    case "$answer" in
      [yY] | [yY][eE][sS]) ;;
      *)
        apt_failure="not installed: declined at the question (--yes installs without asking)"
        return
        ;;
    esac
  fi
  echo "Installing: ${packages[*]}"
  export DEBIAN_FRONTEND=noninteractive
  local log
  log=$(mktemp)
  if ! "${sudo[@]}" apt-get update -qq >"$log" 2>&1 ||
     ! "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${packages[@]}" >>"$log" 2>&1; then
    local reason
    reason=$(grep -m1 -E '^(E|Err):' "$log" || tail -n1 "$log")
    apt_failure="apt-get failed (${reason:-no reason given})"
  fi
  rm -f "$log"
}

install_with_apt
find_missing
if [ ${#missing_optional[@]} -ne 0 ]; then
  echo "install-deps.sh: optional, not found (the tests that need them are skipped)${apt_failure:+; $apt_failure}:" >&2
  name_needs "${missing_optional[@]}"
fi
if [ ${#missing_required[@]} -ne 0 ]; then
  echo "install-deps.sh: required, not found${apt_failure:+ and cannot be installed here ($apt_failure)}:" >&2
  name_needs "${missing_required[@]}"
  echo "install-deps.sh: on Debian: apt-get install --no-install-recommends" \
    "$(debian_packages "${missing_required[@]}" | tr '\n' ' ')" >&2
  exit 1
fi
