#!/usr/bin/env bash
# Builds the Windows program, its zip and its tests (scripts/build-windows.sh),
# unpacks the zip into an empty folder and runs the tests under Wine with one
# scratch Wine prefix made for this run:
#   - the planet and scene test programs, cross-built, without a display, in
#     parallel (the planet's face fingerprints hold with mingw's compiler and C
#     run-time);
#   - then, one at a time, the planet.exe unpacked from the zip end to end on
#     Xvfb and its display modes on Xorg with the dummy driver (label
#     wine_desktop), so the download is what is tested.
# Ends with one line "test-windows: N passed, N failed" (a skipped test, such as
# the Xorg one where no Xorg can run, counts as passed; ctest names it above).
#   scripts/test-windows.sh    exit 0 when every test passed
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/build-windows.sh
build=build-windows

scratch=$(mktemp -d "${TMPDIR:-/tmp}/test-windows.XXXXXX")
export WINEPREFIX=$scratch/wineprefix
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEDEBUG=-all
export LP_NUM_THREADS=2
# Stops this run's Wine server (and whatever of the prefix still runs) and removes the prefix.
cleanup() {
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

# The wide lane paths' objects move 32- and 64-byte vectors with unaligned instructions only:
# mingw-w64 aligns the stack to 16 bytes, so an aligned move of a spilled YMM or ZMM value
# (vmovaps, vmovdqa32, ...) would fault at random under Windows and Wine.
check_unaligned_vector_moves() {
  local object aligned
  for object in "$build"/planet-lib/CMakeFiles/planet.dir/lane_kernels_avx2.cpp.obj \
                "$build"/planet-lib/CMakeFiles/planet.dir/lane_kernels_avx512.cpp.obj; do
    if [ ! -f "$object" ]; then
      echo "test-windows: $object is missing; the lane path objects were not built" >&2
      return 1
    fi
    aligned=$(x86_64-w64-mingw32-objdump -d "$object" |
      grep -E '\bv(movaps|movapd|movdqa|movdqa32|movdqa64|movntps|movntpd|movntdq)\b.*%[yz]mm' |
      grep -F '(' || true)
    if [ -n "$aligned" ]; then
      echo "test-windows: $(basename "$object") moves wide vectors with aligned instructions, which fault on mingw's 16-byte stack alignment:" >&2
      echo "$aligned" | head -n5 >&2
      return 1
    fi
  done
  echo "test-windows: the AVX2 and AVX-512 objects use unaligned vector moves only"
}

# The download, unpacked as a user would: one folder holding bin/planet.exe and README.txt.
zip=$(ls "$build"/planet-*-windows-*.zip | head -n1)
mkdir "$scratch/unpacked"
(cd "$scratch/unpacked" && cmake -E tar xf "$OLDPWD/$zip")
top="$scratch/unpacked/$(basename "$zip" .zip)"
contents=$(cd "$scratch/unpacked" && find . -type f | sort | tr '\n' ' ')
if [ "$contents" != "./$(basename "$zip" .zip)/README.txt ./$(basename "$zip" .zip)/bin/planet.exe " ]; then
  echo "test-windows: $zip holds $contents, expected bin/planet.exe and README.txt in one folder" >&2
  exit 1
fi
export WINE_TEST_PROGRAM=$top/bin/planet.exe
echo "test-windows: the end-to-end tests run $WINE_TEST_PROGRAM, unpacked from $zip"

echo "test-windows: making a Wine prefix"
wine wineboot -i >"$scratch/wineboot.log" 2>&1 || { cat "$scratch/wineboot.log" >&2; exit 1; }
wineserver -w

jobs=$(( $(nproc) < 8 ? $(nproc) : 8 ))
passed=0
failed=0
if check_unaligned_vector_moves; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
# Runs one ctest pass and adds its counts from ctest's summary line.
run_pass() {
  local status=0 summary total failures
  ctest --test-dir "$build" --output-on-failure "$@" 2>&1 | tee "$scratch/ctest.log" || status=$?
  summary=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$scratch/ctest.log" | tail -n1)
  if [ -z "$summary" ]; then
    echo "test-windows: ctest gave no summary (status $status)" >&2
    failed=$((failed + 1))
    return
  fi
  failures=$(echo "$summary" | sed -E 's/.*tests passed, ([0-9]+) tests? failed.*/\1/')
  total=$(echo "$summary" | sed -E 's/.*out of ([0-9]+).*/\1/')
  passed=$((passed + total - failures))
  failed=$((failed + failures))
}

# The test programs without a display (each display test brings its own server).
unset DISPLAY
run_pass -j"$jobs" -LE wine_desktop
wineserver -w
run_pass -L wine_desktop

echo "test-windows: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
