#!/usr/bin/env bash
# The Windows program end to end under Wine on an X display with GLX (run it
# through tests/support/with-xvfb.sh): bad command lines are refused before any
# window opens, a missing display gets one line and status 1; a good run draws
# the lit planets and the white frame-rate line, Space gives unlit white
# drawing, Up moves the camera closer, and Escape or a close request ends it
# with status 0.
#   program_wine_test.sh planet.exe wine_probe.exe
set -uo pipefail
planet=$1
probe=$2
scratch=$(mktemp -d)
failures=0
run_pid=""
source "$(dirname "$0")/wine_run.sh"

# Ends what this script started and removes the scratch folder.
cleanup() {
  wine_finish
  rm -rf "$scratch"
}
trap cleanup EXIT

# Records one failed check.
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

wine_prepare

# Without a display: a program that tried to open its window would end with 1,
# so status 2 and the usage line show the refusal comes first.
check_refused() {
  local label="$*" status
  env -u DISPLAY wine "$planet" "$@" >"$scratch/out" 2>"$scratch/err"
  status=$?
  [ "$status" -eq 2 ] || fail "[$label] exit status $status, expected 2"
  [ "$(wc -l <"$scratch/err")" -eq 1 ] || fail "[$label] stderr is not one line: $(cat "$scratch/err")"
  grep -q "usage: planet \[WIDTH \[RESTART\]\]" "$scratch/err" || fail "[$label] no usage line: $(cat "$scratch/err")"
  [ ! -s "$scratch/out" ] || fail "[$label] unexpected output: $(cat "$scratch/out")"
}

check_refused 1
check_refused abc
check_refused 2147483648
check_refused 1 1 extra

# --help and --version go through the same argument code: stdout, status 0, no window.
for request in --help --version; do
  env -u DISPLAY wine "$planet" "$request" >"$scratch/out" 2>"$scratch/err"
  status=$?
  [ "$status" -eq 0 ] || fail "[$request] exit status $status, expected 0"
  [ -s "$scratch/out" ] || fail "[$request] nothing on stdout: $(cat "$scratch/err")"
done
grep -q "^planet [0-9]" "$scratch/out" || fail "[--version] no version line: $(cat "$scratch/out")"

# No display: exactly one error line on standard output, status 1.
env -u DISPLAY wine "$planet" >"$scratch/out" 2>"$scratch/err"
status=$?
[ "$status" -eq 1 ] || fail "[no display] exit status $status, expected 1"
[ "$(wc -l <"$scratch/out")" -eq 1 ] && grep -q "^Error: " "$scratch/out" ||
  fail "[no display] not one error line: $(cat "$scratch/out" "$scratch/err")"

wine_first_program "$probe"

# Fraction of the screen below the frame-rate line brighter than the threshold (percent).
screen_fraction_above() {
  convert "$1" -crop 1024x740+0+28 +repage -colorspace gray -threshold "$2%" -format '%[fx:mean]' info:
}

# Pure white pixels in the frame-rate line's corner.
text_white_pixels() {
  convert "$1" -crop 160x20+0+0 +repage -colorspace gray -threshold 99% -format '%[fx:round(mean*w*h)]' info:
}

# True when awk finds the expression true.
holds() {
  awk "BEGIN { exit !($1) }"
}

# One screenshot, its shares of lit (above 5%) and white (above 95%) pixels and its text pixels.
shoot() {
  local name=$1
  import -window root "$scratch/$name.png"
  lit_share=$(screen_fraction_above "$scratch/$name.png" 5)
  white_share=$(screen_fraction_above "$scratch/$name.png" 95)
  text_pixels=$(text_white_pixels "$scratch/$name.png")
}

# Takes screenshots until the predicate holds or the seconds are up (a loaded
# machine may take a while for the first frame); the last one's figures stay.
shoot_until() {
  local name=$1 predicate=$2 seconds=$3 start=$SECONDS
  while shoot "$name" && ! "$predicate" && [ $((SECONDS - start)) -lt "$seconds" ]; do
    sleep 0.5
  done
  echo "[$label] $name: lit share $lit_share, white share $white_share, text pixels $text_pixels"
}

# The screenshot shows lit, shaded planets and the white frame-rate text.
lit_drawing() {
  holds "$lit_share > 0.05 && $lit_share - $white_share > 0.05 && $text_pixels >= 50"
}

# The screenshot shows unlit white planets and the white frame-rate text.
unlit_drawing() {
  holds "$white_share > 0.05 && $lit_share - $white_share < 0.01 && $text_pixels >= 50"
}

# The planets cover a fifth more of the screen than before.
camera_closer() {
  holds "$white_share > 1.2 * $white_before"
}

# A good run: lit drawing with the white frame-rate line, Space, Up, then Escape.
check_run() {
  local label="$*"
  wine_start "$planet" "$@"
  if [ -z "$window" ]; then
    wine_wait_exit 1
    fail "[$label] no window; status $run_status: $(cat "$scratch/out" "$scratch/err")"
    return
  fi
  shoot_until lit lit_drawing 20
  lit_drawing || fail "[$label] no lit, shaded planets with white frame-rate text" \
    "(lit $lit_share, white $white_share, text pixels $text_pixels)"

  xdotool key space
  shoot_until unlit unlit_drawing 10
  unlit_drawing || fail "[$label] Space did not give unlit white drawing with the frame-rate text" \
    "(lit $lit_share, white $white_share, text pixels $text_pixels)"
  white_before=$white_share

  # Forward is down towards the planets: they grow on the screen.
  xdotool keydown Up
  sleep 1.5
  xdotool keyup Up
  shoot_until closer camera_closer 10
  camera_closer || fail "[$label] Up did not move the camera closer (white $white_before, then $white_share)"

  xdotool key Escape
  wine_wait_exit 10
  [ "$run_status" -eq 0 ] || fail "[$label] exit status $run_status after Escape"
}

check_run
check_run 50 0

# The close request (WM_CLOSE, as a window manager's close button sends it) ends the run with 0.
wine_start "$planet"
if [ -z "$window" ]; then
  wine_wait_exit 1
  fail "[close request] no window; status $run_status"
else
  sleep 1
  wine "$probe" close >"$scratch/probe.out" 2>&1 || fail "[close request] the probe failed: $(cat "$scratch/probe.out")"
  wine_wait_exit 10
  [ "$run_status" -eq 0 ] || fail "[close request] exit status $run_status"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all Windows program checks under Wine passed"
