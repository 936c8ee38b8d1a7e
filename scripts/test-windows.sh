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
#   scripts/test-windows.sh --help  prints this and does nothing else
set -euo pipefail
case $# in
  0) ;;
  *)
    if [ "$1" = --help ] || [ "$1" = -h ]; then
      echo "usage: scripts/test-windows.sh"
      sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"
      exit 0
    fi
    echo "test-windows.sh: unknown argument '$1' (it takes none; --help says what it does)" >&2
    exit 2
    ;;
esac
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
# Runs one ctest pass and adds its counts from ctest's summary line.
run_pass() {
  local status=0 summary total failures
  # ctest run in the folder, not with --test-dir: CMake 3.18 is enough.
  (cd "$build" && ctest --output-on-failure "$@") 2>&1 | tee "$scratch/ctest.log" || status=$?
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
