#!/usr/bin/env bash
# Builds the planet library and its tests for other CPUs and runs them there under
# qemu-user, then once natively under a packager's fast-math flags, to show that the
# planet comes out bit for bit the same on every build and CPU:
#   1. installs what is missing (the cross compilers, qemu-user, GoogleTest's sources);
#   2. for aarch64 (with its NEON path), i686 (32-bit x86, x87 by default) and s390x
#      (big-endian): builds GoogleTest for the target from /usr/src/googletest, kept in
#      build-cross/<triplet>/deps/ so a second run only rebuilds the project, configures
#      with cmake/<triplet>.cmake (no X, GL or GLEW there: the planet part alone), builds
#      planet_tests and runs the whole suite once per lane path under qemu (paths the
#      target lacks count as skipped);
#   3. builds the same natively in build-cross/native-fast-math with
#      CXXFLAGS="-O2 -ffast-math -march=native" and runs it the same way;
#   4. compiles the planet sources and tests without CMake, as a project that copies
#      them would (g++ -O2 -march=native, none of the planet target's options), in
#      build-cross/outside-cmake, and runs that suite once per lane path;
#   5. builds the x86-64 suite with the planet's own options alone and runs it under
#      qemu-x86_64 as a Haswell, a CPU with AVX2 but without AVX-512: the program's own
#      choice of path runs it, and the AVX-512 path is skipped with what the CPU lacks.
# Ends with one line "test-cross: N passed, N failed".
#   scripts/test-cross.sh    exit 0 when every test passed
#   scripts/test-cross.sh --help  prints this and does nothing else
set -euo pipefail
case $# in
  0) ;;
  *)
    if [ "$1" = --help ] || [ "$1" = -h ]; then
      echo "usage: scripts/test-cross.sh"
      sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"
      exit 0
    fi
    echo "test-cross.sh: unknown argument '$1' (it takes none; --help says what it does)" >&2
    exit 2
    ;;
esac
cd "$(dirname "$0")/.."
root=$(pwd)

bash scripts/install-deps.sh cross

jobs=$(( $(nproc) < 8 ? $(nproc) : 8 ))
# Under qemu-i386 a forked death-test child that aborts spins instead of ending; the
# threadsafe style re-executes the test program instead of forking it.
export GTEST_DEATH_TEST_STYLE=threadsafe
scratch=$(mktemp -d "${TMPDIR:-/tmp}/test-cross.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

passed=0
failed=0
# Says what failed, counts it, and goes on with the next build.
fail() {
  echo "test-cross: FAILED: $*" >&2
  failed=$((failed + 1))
}

# Runs the planet tests of a build and adds its counts from ctest's summary line.
run_planet_tests() {
  local build=$1 status=0 summary total failures
  # ctest run in the folder, not with --test-dir (3.20): the presets' CMake 3.19 is enough.
  (cd "$build/tests/planet" && ctest --output-on-failure -j"$jobs") 2>&1 | tee "$scratch/ctest.log" || status=$?
  summary=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$scratch/ctest.log" | tail -n1)
  if [ -z "$summary" ]; then
    fail "$build: ctest gave no summary (status $status)"
    return
  fi
  failures=$(echo "$summary" | sed -E 's/.*tests passed, ([0-9]+) tests? failed.*/\1/')
  total=$(echo "$summary" | sed -E 's/.*out of ([0-9]+).*/\1/')
  passed=$((passed + total - failures))
  failed=$((failed + failures))
}

source scripts/build-googletest.sh

# Configures the build folder $1 with the CMakePresets.json preset $2 and builds the planet tests.
build_planet_tests() {
  local build=$1 preset=$2
  cmake --preset "$preset" >"$scratch/configure.log" 2>&1 || { cat "$scratch/configure.log" >&2; return 1; }
  grep -E '^-- No .* for this target' "$scratch/configure.log" || true
  cmake --build "$build" -j"$jobs" --target planet_tests
}

for triplet in aarch64-linux-gnu i686-linux-gnu s390x-linux-gnu; do
  echo "test-cross: $triplet"
  build=$root/build-cross/$triplet
  toolchain=$root/cmake/$triplet.cmake
  gtest=$build/deps/googletest
  if ! build_googletest "$toolchain" "$gtest" "$jobs"; then
    fail "$triplet: GoogleTest"
    continue
  fi
  if ! build_planet_tests "$build" "cross-$triplet"; then
    fail "$triplet: building the planet tests"
    continue
  fi
  run_planet_tests "$build"
done

echo "test-cross: native, CXXFLAGS=\"-O2 -ffast-math -march=native\""
build=$root/build-cross/native-fast-math
# The preset gives CXXFLAGS.
if build_planet_tests "$build" cross-native-fast-math; then
  run_planet_tests "$build"
else
  fail "native fast-math: building the planet tests"
fi

# The planet sources and tests compiled without CMake's options: one object per source, side
# by side, then the suite once per lane path (exit status 77: a path this CPU lacks).
echo "test-cross: outside CMake, g++ -O2 -march=native"
outside=$root/build-cross/outside-cmake
mkdir -p "$outside"
if printf '%s\n' planet/*.cpp tests/planet/*.cpp |
     xargs -P "$jobs" -I{} sh -c 'g++ -std=c++17 -O2 -march=native -I. -c "$1" -o "$2/$(echo "$1" | tr / _).o"' _ {} "$outside" &&
   g++ -o "$outside/planet_tests" "$outside"/*.o -lgtest -lpthread; then
  for path in scalar sse4.1 avx2 avx512 neon; do
    status=0
    PLANET_SIMD=$path "$outside/planet_tests" >"$scratch/outside.log" 2>&1 || status=$?
    case $status in
      0) echo "test-cross: outside CMake, $path: passed"; passed=$((passed + 1)) ;;
      77) echo "test-cross: outside CMake, $path: skipped (not on this CPU)"; passed=$((passed + 1)) ;;
      *) grep -E '^\[  FAILED  \]' "$scratch/outside.log" >&2 || true
         fail "outside CMake, $path: status $status" ;;
    esac
  done
else
  fail "outside CMake: compiling the planet tests"
fi

# An x86-64 CPU without AVX-512 (qemu's Haswell model): the widest path it runs is chosen,
# the AVX-512 path is refused with the reason, and nothing of it runs there.
echo "test-cross: x86-64 under qemu-x86_64 -cpu Haswell (AVX2, no AVX-512)"
build=$root/build-cross/x86-64-haswell
if build_planet_tests "$build" cross-x86-64-haswell; then
  for path in "" scalar sse4.1 avx2 avx512; do
    status=0
    PLANET_SIMD=$path qemu-x86_64 -cpu Haswell "$build/tests/planet/planet_tests" >"$scratch/haswell.log" 2>&1 || status=$?
    label=$path
    [ -n "$label" ] || label="the program's own choice"
    if [ "$path" = avx512 ]; then
      if [ "$status" -eq 77 ] && grep -q -F "cannot run the avx512 path (no AVX-512 F)" "$scratch/haswell.log"; then
        echo "test-cross: Haswell, avx512: skipped with the reason"; passed=$((passed + 1))
      else
        tail -n3 "$scratch/haswell.log" >&2
        fail "Haswell, avx512: status $status, expected 77 and the line naming the missing AVX-512 F"
      fi
    elif [ "$status" -eq 0 ]; then
      echo "test-cross: Haswell, $label: passed"; passed=$((passed + 1))
    else
      grep -E '^\[  FAILED  \]' "$scratch/haswell.log" >&2 || tail -n3 "$scratch/haswell.log" >&2
      fail "Haswell, $label: status $status"
    fi
  done
else
  fail "x86-64 for qemu's Haswell: building the planet tests"
fi

echo "test-cross: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
