# The one GoogleTest build for a cross target, sourced by scripts/build-windows.sh
# (mingw-w64) and scripts/test-cross.sh (each qemu target). Defines:
#   build_googletest TOOLCHAIN PREFIX JOBS  builds GoogleTest (without GoogleMock)
#     from Debian's /usr/src/googletest with the CMake toolchain file TOOLCHAIN and
#     installs it into PREFIX, once: a PREFIX that holds it already is kept. Its
#     build and logs go beside PREFIX, the build is removed afterwards. Returns 1,
#     with one line naming the step and its log on standard error, when a step fails.
#   source scripts/build-googletest.sh; build_googletest TOOLCHAIN PREFIX JOBS
# Run as a program it only answers --help; it builds nothing itself.

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  if [ "${1:-}" = --help ] || [ "${1:-}" = -h ]; then
    echo "usage: source scripts/build-googletest.sh; build_googletest TOOLCHAIN PREFIX JOBS"
    sed -n '1,/^[^#]/s/^# \{0,1\}//p' "$0"
    exit 0
  fi
  echo "build-googletest.sh: ${1:+unknown argument '$1': }it is sourced by other scripts, not run (--help says how)" >&2
  exit 2
fi

# Builds GoogleTest for the toolchain into the prefix once.
build_googletest() {
  local toolchain=$1 prefix=$2 jobs=$3 deps
  deps=$(dirname "$prefix")
  [ -f "$prefix/lib/cmake/GTest/GTestConfig.cmake" ] && return 0
  echo "${0##*/}: building GoogleTest from /usr/src/googletest with $(basename "$toolchain")"
  [ -f /usr/src/googletest/CMakeLists.txt ] || { echo "/usr/src/googletest is missing (package googletest)" >&2; return 1; }
  mkdir -p "$deps"
  cmake -S /usr/src/googletest -B "$deps/googletest-build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_GMOCK=OFF \
    -DCMAKE_INSTALL_PREFIX="$prefix" >"$deps/googletest-configure.log" 2>&1 ||
    { echo "configuring GoogleTest (see $deps/googletest-configure.log)" >&2; return 1; }
  cmake --build "$deps/googletest-build" -j"$jobs" --target install >"$deps/googletest-build.log" 2>&1 ||
    { echo "building GoogleTest (see $deps/googletest-build.log)" >&2; return 1; }
  rm -rf "$deps/googletest-build"
}
