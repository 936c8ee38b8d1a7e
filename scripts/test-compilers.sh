#!/usr/bin/env bash
# Builds the program, its tests and the benchmarks as packagers do, warnings as
# errors (-DPLANET_WERROR=ON), each build in a folder of its own:
#   1. with clang (clang++), in build-clang/, then runs the tests that need no
#      display (ctest -L planet): clang's warnings and its reading of the
#      planet's exact-arithmetic rules differ from gcc's, its run-time
#      behaviour hardly;
#   2. with gcc under Debian's dpkg-buildflags (DEB_BUILD_MAINT_OPTIONS
#      hardening=+all: FORTIFY, the stack protector, PIE, RELRO and BIND_NOW;
#      CPPFLAGS go with CFLAGS and CXXFLAGS, as Debian's CMake helper passes
#      them), in build-debian/, then runs the whole Linux suite, since FORTIFY
#      and the stack protector change what the program does at run time;
#      installs that build into a DESTDIR and runs hardening-check on the
#      installed programs. Debian 12's own start files carry no control-flow
#      (CET) marking, so no program linked there passes that one check, and
#      its dpkg-buildflags do not ask for it: it is left out.
# Ends with one line "test-compilers: OK" or "test-compilers: FAILED: ...".
#   scripts/test-compilers.sh          both builds
#   scripts/test-compilers.sh --help   prints this and does nothing else
set -euo pipefail
case $# in
  0) ;;
  *)
    if [ "$1" = --help ] || [ "$1" = -h ]; then
      echo "usage: scripts/test-compilers.sh"
      sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"
      exit 0
    fi
    echo "test-compilers.sh: unknown argument '$1' (it takes none; --help says what it does)" >&2
    exit 2
    ;;
esac
cd "$(dirname "$0")/.."
root=$(pwd)

bash scripts/install-deps.sh run test bench compilers

jobs=$(nproc)
export LP_NUM_THREADS=${LP_NUM_THREADS:-2}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/test-compilers.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# Says what failed and stops.
die() {
  echo "test-compilers: FAILED: $*" >&2
  exit 1
}

# Configures the build folder $1 afresh with the CMakePresets.json preset $2
# (warnings as errors) and builds everything; the compiler's flags come from the environment.
build_all() {
  local build=$1 preset=$2
  rm -rf "$build"
  cmake --preset "$preset" >"$scratch/configure.log" 2>&1 ||
    { cat "$scratch/configure.log" >&2; die "configuring $build"; }
  cmake --build "$build" -j"$jobs" >"$scratch/build.log" 2>&1 ||
    { grep -E 'error|warning' "$scratch/build.log" | head -n 40 >&2; die "building $build (warnings are errors)"; }
}

echo "test-compilers: clang, warnings as errors, in build-clang/"
# The preset names clang and clang++.
build_all build-clang clang
# ctest run in the folder, not with --test-dir (3.20): the presets' CMake 3.19 is enough.
(cd build-clang && env -u DISPLAY -u WAYLAND_DISPLAY ctest -L planet --output-on-failure -j"$jobs") ||
  die "the offline tests (ctest -L planet) of the clang build"

echo "test-compilers: gcc under Debian's dpkg-buildflags (hardening=+all), warnings as errors, in build-debian/"
(
  eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
  export CC=gcc CXX=g++ CFLAGS="$CFLAGS $CPPFLAGS" CXXFLAGS="$CXXFLAGS $CPPFLAGS" LDFLAGS
  build_all build-debian debian
)
(cd build-debian && ctest --output-on-failure -j"$jobs") || die "the Linux suite of the dpkg-buildflags build"

DESTDIR=$scratch/destdir cmake --install build-debian >/dev/null || die "installing build-debian into a DESTDIR"
programs=("$scratch/destdir/usr/bin/planet" "$scratch/destdir/usr/libexec/planet/display-mode-watcher")
for program in "${programs[@]}"; do
  [ -x "$program" ] || die "${program#"$scratch"/destdir} was not installed"
done
hardening-check --nocfprotection "${programs[@]}" || die "hardening-check on the installed programs"
echo "test-compilers: OK"
