#!/usr/bin/env bash
# Builds the Windows program, its zip and its tests (scripts/build-windows.sh),
# unpacks the zip into an empty folder, checks what it holds (one folder with
# planet.exe and its three texts, the exe's icon, version information, manifest
# and subsystem version) and that a second build gives the same planet.exe and
# zip bytes, and runs the tests under Wine with one scratch Wine prefix made for
# this run:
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

# Says what is wrong with the download and stops.
refuse() {
  echo "test-windows: FAILED: $*" >&2
  exit 1
}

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

# The download, unpacked as a user would: one folder holding planet.exe and its three texts.
zip=$(ls "$build"/planet-*-windows-*.zip | head -n1)
name=$(basename "$zip" .zip)
mkdir "$scratch/unpacked"
(cd "$scratch/unpacked" && cmake -E tar xf "$OLDPWD/$zip")
top="$scratch/unpacked/$name"
contents=$(cd "$scratch/unpacked" && find . -type f | LC_ALL=C sort | tr '\n' ' ')
expected="./$name/LICENSE.txt ./$name/README.txt ./$name/THIRD-PARTY-NOTICES.txt ./$name/planet.exe "
[ "$contents" = "$expected" ] ||
  refuse "$zip holds $contents; expected planet.exe, README.txt, LICENSE.txt and THIRD-PARTY-NOTICES.txt in one folder $name"
# The texts are plain ASCII with Windows line ends (every line ends in CR LF),
# the licence and the notices those of the source tree.
for text in README.txt LICENSE.txt THIRD-PARTY-NOTICES.txt; do
  LC_ALL=C grep -q '[^[:print:][:space:]]' "$top/$text" && refuse "$text is not plain text"
  [ "$(tr -cd '\n' <"$top/$text" | wc -c)" -gt 0 ] && ! grep -qv $'\r$' "$top/$text" ||
    refuse "$text has lines without a Windows line end"
done
cmp -s <(tr -d '\r' <"$top/LICENSE.txt") LICENSE || refuse "LICENSE.txt is not LICENSE"
cmp -s <(tr -d '\r' <"$top/THIRD-PARTY-NOTICES.txt") THIRD-PARTY-NOTICES || refuse "THIRD-PARTY-NOTICES.txt is not THIRD-PARTY-NOTICES"
# The README is the one for Windows users: how to start it, its version, no Linux commands.
readme=$(tr -d '\r' <"$top/README.txt")
version=${name#planet-}
version=${version%%-*}
for part in "planet $version for Windows" "Double-click planet.exe" "planet.exe WIDTH RESTART" "Controls" \
  "Message boxes" "Windows Vista or later" "LICENSE.txt" "THIRD-PARTY-NOTICES.txt"; do
  grep -qF "$part" <<<"$readme" || refuse "README.txt does not say '$part'"
done
grep -qE "bash |scripts/|build/" <<<"$readme" && refuse "README.txt names Linux commands or files not in the zip"

# The program's resources, as Explorer reads them: the icon (the planet at 16,
# 32, 48 and 256 pixels), the version information (with the version), the
# manifest (DPI awareness, supportedOS, Common Controls 6).
exe=$top/planet.exe
wrestool -l "$exe" >"$scratch/resources" 2>&1 || refuse "wrestool cannot read planet.exe: $(cat "$scratch/resources")"
wrestool -x --type=14 "$exe" >"$scratch/planet.ico" 2>/dev/null && [ -s "$scratch/planet.ico" ] ||
  refuse "planet.exe has no icon: $(cat "$scratch/resources")"
sizes=$(icotool -l "$scratch/planet.ico" | sed -n 's/.*--width=\([0-9]*\) --height=\([0-9]*\).*/\1x\2/p' | sort -n | tr '\n' ' ')
[ "$sizes" = "16x16 32x32 48x48 256x256 " ] || refuse "planet.exe's icon has the sizes $sizes, expected 16, 32, 48 and 256"
# The icon is the planet's: its 48-pixel picture is the one of data/icons.
icotool -x --width=48 -o "$scratch/icon48.png" "$scratch/planet.ico"
[ "$(compare -metric AE "$scratch/icon48.png" data/icons/hicolor/48x48/apps/planet.png null: 2>&1)" = 0 ] ||
  refuse "planet.exe's 48-pixel icon is not data/icons/hicolor/48x48/apps/planet.png"
grep -q -- "--type=16 " "$scratch/resources" || refuse "planet.exe has no version information: $(cat "$scratch/resources")"
grep -q -- "--type=24 --name=1 " "$scratch/resources" || refuse "planet.exe has no application manifest: $(cat "$scratch/resources")"
# Its strings are UTF-16: with the zero bytes dropped each reads NAMEVALUE.
wrestool -x --raw --type=16 "$exe" | tr -d '\0' >"$scratch/version"
for part in "ProductNameplanet" "FileDescriptionProcedural planet demo" "ProductVersion$version" \
  "FileVersion$version" "LegalCopyright$(grep -m1 '^Copyright (c) ' LICENSE | sed 's/^Copyright (c)/Copyright (C)/')"; do
  grep -qF "$part" "$scratch/version" || refuse "planet.exe's version information lacks $part"
done
wrestool -x --raw --type=24 --name=1 "$exe" >"$scratch/manifest"
for part in "<dpiAwareness" "PerMonitorV2, system" "<dpiAware" "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}" \
  "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}" 'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"'; do
  grep -qF -- "$part" "$scratch/manifest" || refuse "planet.exe's manifest lacks $part"
done
# The header asks for Windows Vista (6.0), the oldest Windows its imports allow.
headers=$(x86_64-w64-mingw32-objdump -p "$exe")
[ "$(awk '/^MajorSubsystemVersion/ { a = $2 } /^MinorSubsystemVersion/ { b = $2 } END { print a "." b }' <<<"$headers")" = 6.0 ] ||
  refuse "planet.exe's subsystem version is not 6.0: $(grep SubsystemVersion <<<"$headers" | tr '\n' ' ')"

# Two builds give the same bytes: the program alone, built again from nothing
# in another folder (seconds later, under another path), links into the same
# planet.exe and packs into the same zip.
second=$scratch/second-build
cmake --preset windows -B "$second" -DBUILD_TESTING=OFF >"$scratch/second-build.log" 2>&1 &&
  cmake --build "$second" -j"$(( $(nproc) < 8 ? $(nproc) : 8 ))" --target windows-zip >>"$scratch/second-build.log" 2>&1 ||
  { cat "$scratch/second-build.log" >&2; refuse "building the program a second time"; }
cmp -s "$second/planet.exe" "$build/planet.exe" || refuse "a second build's planet.exe differs from the first (a time stamp or a path in it?)"
cmp -s "$second/$name.zip" "$zip" || refuse "a second build's zip differs from the first (file times in it?)"
cmp -s "$build/planet.exe" "$exe" || refuse "the zip's planet.exe is not the build's"
echo "test-windows: a second build gives the same planet.exe and zip (sha256 $(sha256sum "$zip" | cut -c1-16)...)"

export WINE_TEST_PROGRAM=$top/planet.exe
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
  # ctest run in the folder, not with --test-dir (3.20): the presets' CMake 3.19 is enough.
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
