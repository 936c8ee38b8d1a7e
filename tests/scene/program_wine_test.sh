#!/usr/bin/env bash
# The Windows program end to end under Wine on an X display with GLX (run it
# through tests/support/with-xvfb.sh): bad command lines are refused before any
# window opens, a missing display gets one line and status 1; a good run draws
# the lit planets and the white frame-rate line, Space gives unlit white
# drawing, Up moves the camera closer, and Escape or a close request ends it
# with status 0. Mouse motions turn the view; the test measures by how much
# (Wine turns it twice as far as Windows most of the time). On the display, every failure the user must see (a bad width,
# a context without vertex buffers, a Fatal report) also shows a message box
# "Error" with the line's text, and OK ends the program with the line's status.
#   program_wine_test.sh planet.exe wine_probe.exe
# WINE_TEST_PROGRAM, when set, names the planet.exe to run instead of the first
# argument (scripts/test-windows.sh sets it to the one unpacked from the zip).
set -uo pipefail
planet=${WINE_TEST_PROGRAM:-$1}
echo "testing $planet"
probe=$2
source "$(dirname "${BASH_SOURCE[0]}")/../support/script_support.sh"
run_pid=""
source "$(dirname "$0")/wine_run.sh"

# Ends what this script started (at exit, before the scratch folder goes).
cleanup() {
  wine_finish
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

# Starts a failing Windows program (env arguments), reads its message box and
# presses OK: caption "Error", one text equal to the line that starts with the
# prefix on the stream (out or err; prefix "": its first line), an icon, one
# button OK; then the status.
check_box() {
  local label=$1 status=$2 stream=$3 prefix=$4 line text
  shift 4
  env "$@" >"$scratch/out" 2>"$scratch/err" &
  run_pid=$!
  # The probe's C run-time writes its lines with CR LF.
  wine "$probe" box 60 2>&1 | tr -d '\r' >"$scratch/box"
  [ "${PIPESTATUS[0]}" -eq 0 ] || fail "[$label] no message box: $(cat "$scratch/box")"
  wine_wait_exit 10
  [ "$run_status" -eq "$status" ] || fail "[$label] exit status $run_status after OK, expected $status"
  line=$(awk -v p="$prefix" 'index($0, p) == 1 { print; exit }' "$scratch/$stream")
  text=${line#"$prefix"}
  text=${text%$'\r'}
  [ -n "$text" ] || fail "[$label] no line starting with '$prefix' on std$stream: $(cat "$scratch/out" "$scratch/err")"
  grep -qxF "caption: Error" "$scratch/box" || fail "[$label] the box's caption is not Error: $(cat "$scratch/box")"
  [ "$(grep -c '^text: ' "$scratch/box")" -eq 1 ] && grep -qxF -- "text: $text" "$scratch/box" ||
    fail "[$label] the box does not show the line's text '$text': $(cat "$scratch/box")"
  grep -qxF "icon: shown" "$scratch/box" || fail "[$label] the box shows no icon: $(cat "$scratch/box")"
  [ "$(grep '^button: ' "$scratch/box")" = "button: OK" ] || fail "[$label] the box's buttons are not OK alone: $(cat "$scratch/box")"
  echo "[$label] box: $(grep '^text: ' "$scratch/box"); status $run_status"
}

# The text of the box the probe read (its lines after "text: ").
box_text() {
  awk '/^text: / { inside = 1; print substr($0, 7); next } /^(icon|button|caption): / { inside = 0 } inside' "$scratch/box"
}

# With a desktop, --help and --version also show their text in a box (caption
# "planet", an icon, OK alone): a GUI program's standard output usually goes
# nowhere. Status 0 once OK is pressed. The help box has one argument or key a
# line and no columns (its font is proportional), stdout keeps the columns; the
# version box is the version text as stdout has it.
for request in --help --version; do
  wine "$planet" "$request" >"$scratch/out" 2>"$scratch/err" &
  run_pid=$!
  wine "$probe" box 60 planet 2>&1 | tr -d '\r' >"$scratch/box"
  [ "${PIPESTATUS[0]}" -eq 0 ] || fail "[$request] no box: $(cat "$scratch/box")"
  wine_wait_exit 10
  [ "$run_status" -eq 0 ] || fail "[$request] exit status $run_status after OK, expected 0"
  grep -qxF "caption: planet" "$scratch/box" || fail "[$request] the box's caption is not planet: $(cat "$scratch/box")"
  grep -qxF "text: $(head -n1 "$scratch/out" | tr -d '\r')" "$scratch/box" ||
    fail "[$request] the box does not begin with the first line on stdout: $(cat "$scratch/box")"
  grep -qxF "icon: shown" "$scratch/box" || fail "[$request] the box shows no icon: $(cat "$scratch/box")"
  [ "$(grep '^button: ' "$scratch/box")" = "button: OK" ] || fail "[$request] the box's buttons are not OK alone: $(cat "$scratch/box")"
  if [ "$request" = --help ]; then
    for line in "WIDTH: quads per triangle strip" "--version: show the version and exit" \
      "Left or A: move to the left" "Right or D: move to the right" "Escape or Alt+F4: quit"; do
      box_text | grep -q "^$line" || fail "[--help] the box has no line '$line': $(box_text)"
    done
    box_text | grep -q "  " && fail "[--help] the box aligns columns: $(box_text | grep "  ")"
    grep -q "^  --version  print the version and exit" "$scratch/out" || fail "[--help] stdout lost its columns: $(cat "$scratch/out")"
  else
    [ "$(box_text)" = "$(tr -d '\r' <"$scratch/out")" ] || fail "[--version] the box is not the version text: $(box_text)"
  fi
  echo "[$request] box: $(box_text | head -n2 | tr '\n' ' ')...; status $run_status"
done

check_box "bad width" 2 err "" wine "$planet" 1
grep -q "usage: planet" "$scratch/box" || fail "[bad width] the box carries no usage"
# Mesa drops the extension from the context, as Windows' own OpenGL 1.1 renderer lacks it.
check_box "no vertex buffers" 1 out "Error: " MESA_EXTENSION_OVERRIDE=-GL_ARB_vertex_buffer_object wine "$planet"
grep -q "GL_ARB_vertex_buffer_object" "$scratch/box" || fail "[no vertex buffers] the box does not name the extension"
check_box "Fatal report" 1 out "Fatal Error: " wine "$probe" fatal "out of planets"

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

# The angle in degrees of the row of three planets on an unlit screenshot: from
# the centre of the leftmost planet to the rightmost's, counterclockwise on the
# screen positive ("" when the row cannot be seen).
row_angle() {
  convert "$1" -crop 1024x740+0+28 +repage -colorspace gray -threshold 50% \
    -define connected-components:verbose=true -connected-components 8 null: |
    awk '$NF == "gray(255)" && $4 > 2000 { split($3, c, ","); x[++n] = c[1]; y[n] = c[2] }
      END {
        if (n != 3) exit
        l = 1; r = 1
        for (i = 1; i <= n; i++) { if (x[i] < x[l]) l = i; if (x[i] > x[r]) r = i }
        printf "%.2f\n", atan2(y[l] - y[r], x[r] - x[l]) * 45 / atan2(1, 1)
      }'
}

# Moves the mouse by 64 pixels to the right, left, right and left, one motion at
# a time, and measures each motion's turn from the row of planets. The program
# turns by 70 degrees times the motion's share of the half screen width (8.75
# degrees for 64 of 1024 pixels), the view to the right for a motion to the
# right, which turns the row counterclockwise. Under Wine a motion may turn it
# twice as far: GetCursorPos still reports the motion's position in the frame
# after SetCursorPos put the cursor back at the centre. Every turn must be one
# of the two; the count of doubled ones is reported.
measure_turns() {
  local width expected before after turn step doubled=0 motions=0
  width=$(xdotool getdisplaygeometry | cut -d' ' -f1)
  expected=$(awk -v w="$width" 'BEGIN { printf "%.2f", 70 * 2 * 64 / w }')
  before=$(settled_row_angle)
  for step in 64 -64 64 -64; do
    xdotool mousemove_relative -- "$step" 0
    after=$(settled_row_angle)
    if [ -z "$before" ] || [ -z "$after" ]; then
      fail "[$label] the row of planets is not in view to measure the turn (angles '$before', '$after')"
      return
    fi
    turn=$(awk -v a="$before" -v b="$after" -v s="$step" 'BEGIN { printf "%.2f", (s > 0 ? 1 : -1) * (b - a) }')
    motions=$((motions + 1))
    if holds "$turn > 2 * $expected - 2.5 && $turn < 2 * $expected + 2.5"; then
      doubled=$((doubled + 1))
    elif ! holds "$turn > $expected - 2.5 && $turn < $expected + 2.5"; then
      fail "[$label] a motion of $step pixels turned the view by $turn degrees, expected $expected (or twice that under Wine)"
    fi
    echo "[$label] a motion of $step pixels turned the view by $turn degrees (the program's turn: $expected)"
    before=$after
  done
  echo "[$label] $doubled of $motions motions turned the view twice as far as the program turns it"
}

# The row's angle once the view has stopped turning: two screenshots half a
# second apart agree to 0.1 degrees (at most 10 s; a slow machine may take a
# few frames to draw the whole turn).
settled_row_angle() {
  local previous="" angle start=$SECONDS
  while :; do
    sleep 0.5
    import -window root "$scratch/turn.png"
    angle=$(row_angle "$scratch/turn.png")
    if [ -n "$angle" ] && [ -n "$previous" ] && holds "$angle - $previous < 0.1 && $previous - $angle < 0.1"; then
      break
    fi
    [ $((SECONDS - start)) -lt 10 ] || break
    previous=$angle
  done
  echo "$angle"
}

# A good run: lit drawing with the white frame-rate line, Space, mouse turns, Up, then Escape.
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
  [ -z "$label" ] && measure_turns
  shoot unlit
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
