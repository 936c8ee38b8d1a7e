#!/usr/bin/env bash
# The program's picture on servers unlike a local desktop: a server without
# RandR (Xvfb -extension RANDR), and a screen turned left, as a portrait
# monitor is (Xephyr nested on Xvfb, xrandr -o left). Each run must show what
# the program shows on a plain server of the same size: the unlit drawing
# (Space) is compared, pixel by pixel, with the reference run's; the window
# covers the screen, nothing is written on stderr or as a warning, and Escape
# ends the run with 0. The pointer starts at the screen's centre, so the first
# frame does not turn the view.
#   display_setups_test.sh path/to/planet
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
support=$here/../support

# --shot PLANET PNG: one run under the DISPLAY given; the unlit picture goes to PNG.
if [ "${1:-}" = "--shot" ]; then
  planet=$2 png=$3
  source "$support/script_support.sh"
  source "$support/demo_window.sh"
  demo_pid=""
  cleanup() {
    if [ -n "$demo_pid" ]; then kill "$demo_pid" 2>/dev/null; fi
  }
  size=$(xdpyinfo | awk '/dimensions:/ {print $2}')
  width=${size%x*} height=${size#*x}
  xdotool mousemove $((width / 2)) $((height / 2))
  "$planet" >"$scratch/out" 2>"$scratch/err" &
  demo_pid=$!
  wait_for_demo_window "$demo_pid"
  [ -n "$window" ] || { echo "no window: $(cat "$scratch/out" "$scratch/err")"; exit 1; }
  # The first frame can take seconds on a loaded machine: wait for it, then
  # for the white unlit drawing that Space switches to.
  lit=0
  for _ in $(seq 60); do
    lit=$(screen_mean)
    awk -v m="$lit" 'BEGIN { exit !(m > 0.01) }' && break
    sleep 0.5
  done
  xdotool key space
  # Unlit, the planets are one colour on black below the frame-rate line, a
  # picture the circling light no longer changes; lit, they are shaded in many
  # greys. Wait for the unlit picture itself: a brighter mean alone can be a
  # lit frame under a light that has turned.
  unlit=0
  for _ in $(seq 120); do
    import -window root "$scratch/screen.png"
    read -r colours mean < <(convert "$scratch/screen.png" -crop +0+40 +repage -format '%k %[fx:mean]' info:)
    if [ "$colours" -le 2 ] && awk -v m="$mean" 'BEGIN { exit !(m > 0.01) }'; then
      unlit=1
      break
    fi
    sleep 0.5
  done
  [ "$unlit" -eq 1 ] || { echo "the drawing was not unlit 60 s after Space ($colours colours)"; exit 1; }
  cp "$scratch/screen.png" "$png"
  geometry=$(window_geometry "$window")
  xdotool key Escape
  wait_for_exit "$demo_pid" || { echo "still running 10 s after Escape"; exit 1; }
  wait "$demo_pid"
  status=$?
  demo_pid=""
  problems=""
  [ "$status" -eq 0 ] || problems+="exit status $status; "
  [ "$geometry" = "0,0 ${width}x${height}" ] || problems+="window at $geometry on a ${width}x${height} screen; "
  [ ! -s "$scratch/err" ] || problems+="stderr: $(cat "$scratch/err"); "
  ! grep -q . "$scratch/out" || problems+="stdout: $(cat "$scratch/out"); "
  [ -z "$problems" ] || { echo "$problems"; exit 1; }
  exit 0
fi

planet=$1
source "$support/script_support.sh"

# One run on a server set up by the commands given; true when it went well.
#   shot LABEL COMMAND...
shot() {
  local label=$1 status
  shift
  "$@" bash "$here/display_setups_test.sh" --shot "$planet" "$scratch/$label.png" >"$scratch/$label.log" 2>&1
  status=$?
  [ "$status" -eq 77 ] && return 77
  [ "$status" -eq 0 ] || fail "[$label] $(cat "$scratch/$label.log")"
  return "$status"
}

# True when two pictures differ in fewer than one pixel in a hundred (the
# frame-rate text differs from run to run).
same_picture() {
  local differing total
  differing=$(compare -metric AE -fuzz 10% "$1" "$2" null: 2>&1 >/dev/null)
  total=$(identify -format '%[fx:w*h]' "$1")
  [ -n "$differing" ] && awk -v d="$differing" -v t="$total" 'BEGIN { exit !(d + 0 < t / 100) }'
}

# Compares a run's picture with its reference run's, where both ran.
compare_with() {
  local label=$1 reference=$2
  [ -f "$scratch/$label.png" ] && [ -f "$scratch/$reference.png" ] || return
  same_picture "$scratch/$label.png" "$scratch/$reference.png" ||
    fail "[$label] the picture is not the one of a plain server of its size ($(compare -metric AE -fuzz 10% \
      "$scratch/$label.png" "$scratch/$reference.png" null: 2>&1) pixels differ)"
}

shot landscape env XVFB_SCREEN=1024x768x24 bash "$support/with-xvfb.sh"
shot without-randr env XVFB_SCREEN=1024x768x24 XVFB_ARGS="-extension RANDR" bash "$support/with-xvfb.sh"
compare_with without-randr landscape

shot portrait env XVFB_SCREEN=768x1024x24 bash "$support/with-xvfb.sh"
shot turned-left env XVFB_SCREEN=1280x1280x24 XEPHYR_ROTATE=left bash "$support/with-xvfb.sh" \
  bash "$support/with-xephyr.sh"
[ $? -eq 77 ] && echo "display_setups_test: [turned-left] skipped: Xephyr is not installed"
compare_with turned-left portrait

finish display set-up
