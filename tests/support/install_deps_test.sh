#!/usr/bin/env bash
# scripts/install-deps.sh on a machine it knows nothing about: a PATH of stub
# commands, no apt-get. With every need present it goes on silently; a missing
# library or an old CMake is named with its Debian, Fedora and Arch packages and
# stops it; a missing optional tool is named and it goes on. Where apt-get can
# install (a stub here), a user at a terminal outside CI is shown the packages
# and asked first, and nothing is installed unless the answer is yes; --yes,
# CI=true or no terminal install without a question. --help and unknown
# options do nothing else.
#   install_deps_test.sh
set -uo pipefail
script="$(cd "$(dirname "$0")/../.." && pwd)/scripts/install-deps.sh"
source "$(dirname "${BASH_SOURCE[0]}")/script_support.sh"

# A folder of commands: the tools the script itself uses, and stubs of the
# commands whose presence it checks. pkg-config knows every module except those
# in $scratch/absent-modules; cmake reports $scratch/cmake-version.
bin=$scratch/bin
mkdir "$bin"
for tool in awk sort head tr id mktemp grep cat rm sed; do
  ln -s "$(command -v "$tool")" "$bin/$tool"
done
for stub in c++ make Xvfb xdpyinfo import xdotool xauth Xorg xrandr xprop xwininfo openbox icewm weston Xwayland \
            gnuplot; do
  printf '#!/bin/sh\nexit 0\n' >"$bin/$stub"
done
printf '#!/bin/sh\n[ "$1" = --exists ] && ! grep -qx "$2" %s/absent-modules\n' "$scratch" >"$bin/pkg-config"
printf '#!/bin/sh\necho "cmake version $(cat %s/cmake-version)"\n' "$scratch" >"$bin/cmake"
chmod +x "$bin"/*
: >"$scratch/absent-modules"
echo 3.25.1 >"$scratch/cmake-version"

# Runs the script with only the stub folder on PATH; sets status, out and err.
run() {
  env -i PATH="$bin" HOME="$scratch" "$(command -v bash)" "$script" "$@" >"$scratch/out" 2>"$scratch/err"
  status=$?
}

# Fails unless the file has a line matching the pattern.
expect_line() {
  grep -Eq "$2" "$scratch/$1" || fail "$3: no line /$2/ in: $(cat "$scratch/$1")"
}

# The run purpose checks commands, pkg-config and CMake alone; the others also
# look for files (fonts, drivers), which the tests run under Xvfb need anyway.
run run
[ "$status" -eq 0 ] || fail "[all present] exit status $status: $(cat "$scratch/err")"
[ ! -s "$scratch/out" ] && [ ! -s "$scratch/err" ] || fail "[all present] output: $(cat "$scratch/out" "$scratch/err")"

printf 'glew\nxrandr\n' >"$scratch/absent-modules"
run run
[ "$status" -eq 1 ] || fail "[GLEW missing] exit status $status, expected 1"
expect_line err "required, not found and cannot be installed here \(apt-get is not available\)" "[GLEW missing]"
expect_line err "^  GLEW: Debian libglew-dev, Fedora glew-devel, Arch glew$" "[GLEW missing]"
expect_line err "^  XRandR: Debian libxrandr-dev, Fedora libXrandr-devel, Arch libxrandr$" "[GLEW missing]"
expect_line err "apt-get install --no-install-recommends libglew-dev libxrandr-dev" "[GLEW missing]"
: >"$scratch/absent-modules"

echo 3.16.3 >"$scratch/cmake-version"
run run
[ "$status" -eq 1 ] || fail "[old CMake] exit status $status, expected 1"
expect_line err "^  CMake 3.19 or later: Debian cmake" "[old CMake]"
# The scripts configure with CMakePresets.json, which CMake 3.19 reads first.
echo 3.18.4 >"$scratch/cmake-version"
run run
[ "$status" -eq 1 ] || fail "[CMake 3.18.4] exit status $status, expected 1"
expect_line err "^  CMake 3.19 or later: Debian cmake" "[CMake 3.18.4]"
echo 3.19.0 >"$scratch/cmake-version"
run run
[ "$status" -eq 0 ] || fail "[CMake 3.19.0] exit status $status: $(cat "$scratch/err")"
echo 3.25.1 >"$scratch/cmake-version"

# A missing window manager only skips the tests that need it.
rm "$bin/openbox"
echo gtest >"$scratch/absent-modules"
run run test
[ "$status" -eq 1 ] || fail "[GoogleTest missing] exit status $status, expected 1"
expect_line err "^  GoogleTest: Debian libgtest-dev, Fedora gtest-devel, Arch gtest$" "[GoogleTest missing]"
expect_line err "^  openbox: Debian openbox" "[GoogleTest missing]"
: >"$scratch/absent-modules"
run run test
[ "$status" -eq 0 ] || fail "[openbox missing] exit status $status: $(cat "$scratch/err")"
expect_line err "optional, not found \(the tests that need them are skipped\)" "[openbox missing]"
expect_line err "^  openbox: Debian openbox, Fedora openbox, Arch openbox$" "[openbox missing]"
run run bench
[ "$status" -eq 0 ] || fail "[bench] exit status $status: $(cat "$scratch/err")"

run nothing
[ "$status" -eq 2 ] || fail "[unknown purpose] exit status $status, expected 2"

# With apt-get (a stub that records its calls) and as root (a stub id).
printf '#!/bin/sh\necho "apt-get $*" >>%s/apt-calls\n' "$scratch" >"$bin/apt-get"
rm "$bin/id"
printf '#!/bin/sh\necho 0\n' >"$bin/id"
chmod +x "$bin/apt-get" "$bin/id"
echo glew >"$scratch/absent-modules"
# Runs the script on a terminal (script(1)) with $1 typed in; CI as given in
# $2; then the script's arguments. Sets status and out (terminal and streams).
run_on_terminal() {
  local answer=$1 ci=$2
  shift 2
  : >"$scratch/apt-calls"
  printf '%s\n' "$answer" | env -i PATH="$bin" HOME="$scratch" ${ci:+CI=$ci} "$(command -v script)" -qec \
    "$(command -v bash) $script $*" /dev/null >"$scratch/out" 2>&1
  status=$?
}
if command -v script >/dev/null 2>&1; then
  # answer | CI | arguments | asked (yes/no) | apt-get installs (yes/no) | status
  while IFS='|' read -r answer ci arguments asked installs expected; do
    what="[terminal: '$answer', CI '$ci', $arguments]"
    # The arguments are split on purpose.
    # shellcheck disable=SC2086
    run_on_terminal "$answer" "$ci" $arguments
    [ "$status" -eq "$expected" ] || fail "$what exit status $status, expected $expected: $(cat "$scratch/out")"
    if [ "$asked" = yes ]; then
      expect_line out "apt-get would install: libglew-dev" "$what"
      expect_line out "Install them now\? \[y/N\]" "$what"
    elif grep -q "Install them now" "$scratch/out"; then
      fail "$what asked: $(cat "$scratch/out")"
    fi
    if [ "$installs" = yes ]; then
      grep -q "install .*libglew-dev" "$scratch/apt-calls" || fail "$what apt-get did not install: $(cat "$scratch/out")"
    else
      [ ! -s "$scratch/apt-calls" ] || fail "$what apt-get ran: $(cat "$scratch/apt-calls")"
      expect_line out "declined at the question \(--yes installs without asking\)" "$what"
    fi
  done <<'ROWS'
n||run|yes|no|1
||run|yes|no|1
y||run|yes|yes|1
yes||--yes run|no|yes|1
||-y run|no|yes|1
n|true|run|no|yes|1
ROWS
else
  echo "install_deps_test: the terminal cases are not checked (no script(1) here)"
fi
# Without a terminal it goes on as it always did.
: >"$scratch/apt-calls"
run run
grep -q "install .*libglew-dev" "$scratch/apt-calls" || fail "[no terminal] apt-get did not install: $(cat "$scratch/err")"
grep -q "Install them now" "$scratch/out" "$scratch/err" && fail "[no terminal] asked: $(cat "$scratch/err")"

# --help and unknown options do nothing else.
: >"$scratch/apt-calls"
run --help
[ "$status" -eq 0 ] || fail "[--help] exit status $status"
expect_line out "^usage: scripts/install-deps.sh " "[--help]"
for option in --frobnicate --list-all; do
  run "$option" run
  [ "$status" -eq 2 ] || fail "[$option] exit status $status, expected 2"
  [ "$(wc -l <"$scratch/err")" -eq 1 ] || fail "[$option] not one line: $(cat "$scratch/err")"
  expect_line err "^install-deps.sh: unknown option '$option'" "[$option]"
done
[ ! -s "$scratch/apt-calls" ] || fail "[--help, unknown options] apt-get ran: $(cat "$scratch/apt-calls")"
: >"$scratch/absent-modules"

finish install-deps
