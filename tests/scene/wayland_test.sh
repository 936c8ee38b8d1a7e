#!/usr/bin/env bash
# The program on a Wayland desktop through Xwayland: weston with its X11 backend
# on the Xvfb that tests/support/with-xvfb.sh started, the pixman renderer and
# its X server, once with the desktop shell and once with the kiosk shell.
#   wayland_test.sh path/to/planet
# Checks: the window covers the output exactly at its origin and is full screen,
# the display mode stays as it is, the view holds still while the mouse is left
# alone, mouse motion turns it, Space switches to unlit drawing, Escape ends the
# run with 0. Exits 77 (skipped) only where weston or Xwayland is not installed.
set -uo pipefail
planet=$1
source "$(dirname "${BASH_SOURCE[0]}")/../support/script_support.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../support/demo_window.sh"
weston_pid=""
demo_pid=""

# Ends what this script started, newest first (at exit, before the scratch folder goes).
cleanup() {
  if [ -n "$demo_pid" ] && kill -0 "$demo_pid" 2>/dev/null; then kill "$demo_pid" 2>/dev/null; wait "$demo_pid"; fi
  if [ -n "$weston_pid" ] && kill -0 "$weston_pid" 2>/dev/null; then kill "$weston_pid" 2>/dev/null; wait "$weston_pid"; fi
}

for tool in weston Xwayland xdotool xwininfo xrandr import compare; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is not installed (bash scripts/install-deps.sh test installs weston and xwayland)"
    exit 77
  fi
done
if [ -z "${DISPLAY:-}" ]; then
  echo "FAIL: no host X display for weston's X11 backend (run under tests/support/with-xvfb.sh)"
  exit 1
fi
host_display=$DISPLAY
export LP_NUM_THREADS=${LP_NUM_THREADS:-2}

# Starts weston with the given shell; sets weston_pid and xwayland_display.
# Why from the log: weston picks the first free display number from :0 itself.
start_weston() {
  local shell=$1
  export DISPLAY=$host_display
  mkdir -m 700 "$scratch/run-$shell"
  XDG_RUNTIME_DIR="$scratch/run-$shell" weston --backend=x11-backend.so --use-pixman --xwayland \
    --shell="$shell-shell.so" --width=1024 --height=768 --idle-time=0 --no-config \
    --socket="planet-test-$shell" --log="$scratch/weston-$shell.log" >/dev/null 2>&1 &
  weston_pid=$!
  xwayland_display=""
  for _ in $(seq 200); do
    xwayland_display=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$scratch/weston-$shell.log" 2>/dev/null)
    [ -n "$xwayland_display" ] && break
    kill -0 "$weston_pid" 2>/dev/null || break
    sleep 0.05
  done
  if [ -z "$xwayland_display" ]; then
    fail "[$shell] weston did not start its X server: $(tail -n 5 "$scratch/weston-$shell.log" 2>/dev/null)"
    return 1
  fi
  # Xwayland starts on the first client; xdpyinfo-free wait for it to answer.
  for _ in $(seq 200); do
    DISPLAY=$xwayland_display xrandr >/dev/null 2>&1 && return 0
    sleep 0.05
  done
  fail "[$shell] Xwayland on $xwayland_display does not answer"
  return 1
}

# Stops weston.
stop_weston() {
  kill "$weston_pid" 2>/dev/null
  wait "$weston_pid" 2>/dev/null
  weston_pid=""
}

# What the compositor shows (the host's screen), without the frame-rate line.
shot() {
  DISPLAY=$host_display timeout 10 import -window root "$scratch/full.png" &&
    convert "$scratch/full.png" -crop 1024x728+0+40 +repage "$1"
}

# Pixels differing between two shots.
differing() {
  local count
  count=$(compare -metric AE -fuzz 2% "$1" "$2" null: 2>&1 | cut -d' ' -f1)
  case "$count" in '' | *[!0-9]*) echo 999999 ;; *) echo "$count" ;; esac
}

# Mean brightness of a shot, 0 to 1.
mean_of() {
  convert "$1" -format '%[fx:mean]' info:
}

# One run of the demo under the running compositor.
check_shell() {
  local shell=$1 window="" status geometry state
  export DISPLAY=$xwayland_display
  local modes_before
  modes_before=$(xrandr | grep '\*')
  # The first frame turns by the cursor's offset from the centre, as on Windows;
  # start with the compositor's pointer there (moved on the host, as a user's
  # mouse would be) so the planets are in view. Why not on Xwayland: its
  # pointer follows the compositor's whenever a window is entered.
  DISPLAY=$host_display xdotool mousemove 0 0 sleep 0.1 mousemove 512 384
  "$planet" >"$scratch/out" 2>"$scratch/err" &
  demo_pid=$!
  wait_for_demo_window "$demo_pid"
  if [ -z "$window" ]; then
    wait "$demo_pid"
    fail "[$shell] no window; status $?: $(cat "$scratch/out" "$scratch/err")"
    demo_pid=""
    return
  fi
  sleep 2
  [ "$(xdotool search --name '^test$' | wc -l)" -eq 1 ] || fail "[$shell] more than one window named test"
  window=$(xdotool search --name '^test$' | tail -n1)
  geometry=$(window_geometry "$window")
  [ "$geometry" = "0,0 1024x768" ] || fail "[$shell] window at $geometry, not covering the output (0,0 1024x768)"
  state=$(xprop -id "$window" _NET_WM_STATE)
  case "$state" in *_NET_WM_STATE_FULLSCREEN*) ;; *) fail "[$shell] not full screen: $state" ;; esac
  [ "$(xrandr | grep '\*')" = "$modes_before" ] || fail "[$shell] the mode changed: $(xrandr | grep '\*')"
  ps -o comm= --ppid "$demo_pid" | grep -q . && fail "[$shell] a helper process runs: $(ps -o comm= --ppid "$demo_pid")"

  shot "$scratch/lit.png"
  xdotool key space
  sleep 1
  # Unlit drawing is white without shading, so with the camera still two shots match.
  shot "$scratch/still1.png"
  sleep 1
  shot "$scratch/still2.png"
  local lit unlit moved still
  lit=$(mean_of "$scratch/lit.png")
  unlit=$(mean_of "$scratch/still1.png")
  awk -v m="$lit" 'BEGIN { exit !(m > 0.01) }' || fail "[$shell] the lit screen is black (mean $lit)"
  awk -v a="$lit" -v b="$unlit" 'BEGIN { exit !(b > a) }' ||
    fail "[$shell] Space did not switch to white drawing (mean $lit, then $unlit)"
  still=$(differing "$scratch/still1.png" "$scratch/still2.png")
  [ "$still" -lt 500 ] || fail "[$shell] the view moved with the mouse left alone ($still pixels differ in 1 s)"
  # What the window holds is what the output shows, pixel for pixel in place.
  # (import asks for a click when the window is gone, so it gets a time limit.)
  timeout 10 import -window "$window" "$scratch/window-full.png" </dev/null &&
    convert "$scratch/window-full.png" -crop 1024x728+0+40 +repage "$scratch/window.png"
  local placed
  placed=$(differing "$scratch/still2.png" "$scratch/window.png")
  [ "$placed" -lt 500 ] || fail "[$shell] the output does not show the window at its origin ($placed pixels differ)"

  # A real motion, through the compositor to Xwayland's pointer. Why up to three
  # tries: in one loaded run (under the sanitizers) a motion never reached the
  # demo, cause not found; a demo that never turns still fails.
  local tries
  for tries in 1 2 3; do
    DISPLAY=$host_display xdotool mousemove_relative -- 60 0
    sleep 1
    shot "$scratch/turned.png"
    moved=$(differing "$scratch/still2.png" "$scratch/turned.png")
    [ "$moved" -gt 5000 ] && break
  done
  [ "$moved" -gt 5000 ] || fail "[$shell] mouse motion did not turn the view ($moved pixels differ, $tries tries)"
  sleep 1
  shot "$scratch/turned2.png"
  still=$(differing "$scratch/turned.png" "$scratch/turned2.png")
  [ "$still" -lt 500 ] || fail "[$shell] the view kept turning after the motion ($still pixels differ in 1 s)"

  xdotool key Escape
  if ! wait_for_exit "$demo_pid"; then
    fail "[$shell] still running 10 s after Escape"
    kill "$demo_pid"
  fi
  wait "$demo_pid"
  status=$?
  demo_pid=""
  [ "$status" -eq 0 ] || fail "[$shell] exit status $status after Escape"
  [ ! -s "$scratch/out" ] || fail "[$shell] unexpected output: $(cat "$scratch/out")"
  [ "$(xrandr | grep '\*')" = "$modes_before" ] || fail "[$shell] the mode is not as before after the run"
  echo "[$shell] window $geometry, $state; still: $still pixels, turned: $moved pixels (try $tries); exit $status"
}

for shell in desktop kiosk; do
  before=$failures
  if start_weston "$shell"; then
    check_shell "$shell"
  fi
  stop_weston
  if [ "$failures" -ne "$before" ]; then
    echo "[$shell] the end of weston's log:"
    tail -n 15 "$scratch/weston-$shell.log" 2>/dev/null
  fi
done

finish Wayland
