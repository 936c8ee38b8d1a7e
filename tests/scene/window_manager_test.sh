#!/usr/bin/env bash
# The program under real window managers on Xorg with the dummy video driver
# (run it through tests/support/with-xorg-dummy.sh with
# tests/platform/modes_xorg_dummy.conf: 1024x768, the desktop at 60 Hz, 100 Hz
# on offer): openbox, icewm of another family, and mutter (GNOME's, in X11
# mode, which also logs focus requests that carry no real time).
#   window_manager_test.sh path/to/planet path/to/focus_thief
# Checks for each: the manager shows the window full screen (its _NET_WM_STATE),
# covering the screen, with the compositor bypass asked for; the window has
# the keyboard focus; the mode is 100 Hz while it runs; Space works; another
# window taking the focus and giving it back keeps the demo running and taking
# keys; Escape ends it with 0 and the desktop is back at 60 Hz. Then, with a
# second monitor right of the primary, the window asks for the primary alone;
# and awesome, which puts a full-screen window over the pointer's monitor
# whatever it asks for, with the pointer on the second monitor: the demo
# takes that monitor, changes its mode alone and does not flash (skipped,
# with the reason, where awesome is not installed).
set -uo pipefail
planet=$1
thief=$2
source "$(dirname "${BASH_SOURCE[0]}")/../support/script_support.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../support/demo_window.sh"
wm_pid=""
demo_pid=""
thief_pid=""

# Ends what this script started, newest first (at exit, before the scratch folder goes).
cleanup() {
  local pid
  for pid in "$thief_pid" "$demo_pid" "$wm_pid"; do
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; fi
  done
}

if [ -n "${XORG_DUMMY_UNAVAILABLE:-}" ]; then
  echo "SKIP: no Xorg with the dummy driver here: $XORG_DUMMY_UNAVAILABLE"
  exit 77
fi
for tool in openbox icewm xdotool xprop xwininfo xrandr import; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is not installed (bash scripts/install-deps.sh test installs it)"
    exit 77
  fi
done
export LP_NUM_THREADS=${LP_NUM_THREADS:-2}

# The rate marked current on the screen, e.g. 1024x768_60.
current_mode() {
  xrandr | awk '/\*/ {print $1; exit}'
}

# Waits (at most five seconds) until the focus is on the given window.
wait_for_focus() {
  for _ in $(seq 50); do
    [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ] && return 0
    sleep 0.1
  done
  return 1
}

# Space flips the drawing: the screen's brightness changes the expected way.
check_space() {
  local label=$1 before after
  before=$(screen_mean)
  xdotool key space
  sleep 1
  after=$(screen_mean)
  awk -v a="$before" -v b="$after" 'BEGIN { exit !(a != b) }' ||
    fail "[$label] Space did not switch the drawing (mean $before, then $after)"
}

# Starts a manager and waits until it announces itself (EWMH). Each is told to
# replace the one before: the server frees the manager selection (WM_S0) only
# when it has seen the old manager's connection close, which may come after
# the process has gone; a manager started with --replace waits for that.
start_manager() {
  case $1 in
    openbox) openbox --replace --sm-disable >"$scratch/wm.log" 2>&1 & ;;
    icewm) icewm --replace >"$scratch/wm.log" 2>&1 & ;;
    awesome) awesome --replace --no-argb >"$scratch/wm.log" 2>&1 & ;;
    # Its own session bus, which it needs; exec keeps the pid the manager's.
    mutter) dbus-run-session -- sh -c 'exec mutter --x11 --replace' >"$scratch/wm.log" 2>&1 & ;;
  esac
  wm_pid=$!
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && return 0
    sleep 0.1
  done
  fail "[$1] the window manager did not start: $(cat "$scratch/wm.log")"
  return 1
}

# Stops the manager (and what it runs under, for mutter its session bus), and
# waits until every process of it has gone: mutter is the child of
# dbus-run-session, not of this script, and may still hold the screen when its
# parent has ended.
stop_manager() {
  local child children
  children=$(ps -o pid= --ppid "$wm_pid" 2>/dev/null)
  for child in $children; do
    kill "$child" 2>/dev/null
  done
  kill "$wm_pid" 2>/dev/null
  wait "$wm_pid" 2>/dev/null
  for child in $children; do
    for _ in $(seq 100); do
      kill -0 "$child" 2>/dev/null || break
      sleep 0.1
    done
    if kill -0 "$child" 2>/dev/null; then
      fail "process $child of the manager still runs 10 s after it was told to end"
      kill -KILL "$child" 2>/dev/null
    fi
  done
  wm_pid=""
  xprop -root -remove _NET_SUPPORTING_WM_CHECK 2>/dev/null
}

# One run of the demo under the running manager.
check_manager() {
  local wm=$1 window="" status geometry state bypass focus
  [ "$(current_mode)" = "1024x768_60" ] || fail "[$wm] the desktop is not at 60 Hz before the run: $(current_mode)"
  "$planet" >"$scratch/out" 2>"$scratch/err" &
  demo_pid=$!
  wait_for_demo_window "$demo_pid"
  if [ -z "$window" ]; then
    wait "$demo_pid"
    fail "[$wm] no window; status $?: $(cat "$scratch/out" "$scratch/err")"
    demo_pid=""
    return
  fi
  sleep 2
  [ "$(xdotool search --name '^test$' | wc -l)" -eq 1 ] || fail "[$wm] more than one window named test"
  window=$(xdotool search --name '^test$' | tail -n1)
  state=$(xprop -id "$window" _NET_WM_STATE)
  case "$state" in *_NET_WM_STATE_FULLSCREEN*) ;; *) fail "[$wm] the manager does not show it full screen: $state" ;; esac
  bypass=$(xprop -id "$window" _NET_WM_BYPASS_COMPOSITOR)
  case "$bypass" in *"= 1") ;; *) fail "[$wm] no compositor bypass: $bypass" ;; esac
  geometry=$(window_geometry "$window")
  [ "$geometry" = "0,0 1024x768" ] || fail "[$wm] window at $geometry, not covering the screen (0,0 1024x768)"
  focus=$(xdotool getwindowfocus)
  [ "$focus" = "$window" ] || fail "[$wm] the focus is on $focus, not on the window $window"
  [ "$(current_mode)" = "1024x768_100" ] || fail "[$wm] the mode is $(current_mode), not 1024x768_100"
  check_space "$wm"
  # mutter logs a focus request without a real time (before xdotool's own below).
  if grep -q "timestamp of 0" "$scratch/wm.log"; then
    fail "[$wm] a focus request with a time of 0: $(grep "timestamp of 0" "$scratch/wm.log")"
  fi

  # Another program takes the focus, then the user comes back.
  "$thief" >"$scratch/thief.out" 2>&1 &
  thief_pid=$!
  local thief_window=""
  for _ in $(seq 50); do
    thief_window=$(xdotool search --name '^focus thief$' 2>/dev/null | head -n1)
    [ -n "$thief_window" ] && break
    sleep 0.1
  done
  if [ -z "$thief_window" ] || ! wait_for_focus "$thief_window"; then
    fail "[$wm] the other window did not get the focus (focus on $(xdotool getwindowfocus))"
  fi
  sleep 1
  kill -0 "$demo_pid" 2>/dev/null || fail "[$wm] the demo ended when it lost the focus"
  kill "$thief_pid" 2>/dev/null
  wait "$thief_pid" 2>/dev/null
  thief_pid=""
  xdotool windowactivate "$window" 2>/dev/null
  wait_for_focus "$window" || fail "[$wm] the focus did not come back (on $(xdotool getwindowfocus))"
  sleep 0.5
  state=$(xprop -id "$window" _NET_WM_STATE)
  case "$state" in *_NET_WM_STATE_FULLSCREEN*) ;; *) fail "[$wm] not full screen after the focus came back: $state" ;; esac
  check_space "$wm, focus back"

  xdotool key Escape
  if ! wait_for_exit "$demo_pid"; then
    fail "[$wm] still running 10 s after Escape"
    kill "$demo_pid"
  fi
  wait "$demo_pid"
  status=$?
  demo_pid=""
  [ "$status" -eq 0 ] || fail "[$wm] exit status $status after Escape"
  [ ! -s "$scratch/out" ] || fail "[$wm] unexpected output: $(cat "$scratch/out")"
  local restored=""
  for _ in $(seq 50); do
    [ "$(current_mode)" = "1024x768_60" ] && restored=1 && break
    sleep 0.1
  done
  [ -n "$restored" ] || fail "[$wm] the desktop's 60 Hz is not back: $(current_mode)"
  echo "[$wm] window $geometry, $state, bypass $bypass; focus $focus; exit $status"
}

for wm in openbox icewm mutter; do
  if ! command -v "$wm" >/dev/null 2>&1 || ! command -v dbus-run-session >/dev/null 2>&1; then
    echo "SKIP: [$wm] $wm or dbus-run-session is not installed (bash scripts/install-deps.sh test installs them)"
    continue
  fi
  if start_manager "$wm"; then
    check_manager "$wm"
  fi
  stop_manager
done

# Two monitors, the primary on the left: the window asks for the primary alone
# (_NET_WM_FULLSCREEN_MONITORS names it, index 0, on all four sides) and covers
# it; the other monitor keeps its 60 Hz.
if xrandr --addmode DUMMY1 1024x768_60 && xrandr --output DUMMY1 --mode 1024x768_60 --right-of DUMMY0 &&
  xrandr --output DUMMY0 --primary; then
  if start_manager openbox; then
    "$planet" >"$scratch/out" 2>"$scratch/err" &
    demo_pid=$!
    wait_for_demo_window "$demo_pid"
    sleep 2
    if [ -z "$window" ]; then
      fail "[two monitors] no window: $(cat "$scratch/out" "$scratch/err")"
    else
      monitors=$(xprop -id "$window" _NET_WM_FULLSCREEN_MONITORS)
      case "$monitors" in *"= 0, 0, 0, 0") ;; *) fail "[two monitors] monitors asked for: $monitors" ;; esac
      geometry=$(window_geometry "$window")
      [ "$geometry" = "0,0 1024x768" ] || fail "[two monitors] window at $geometry, not over the primary"
      other=$(xrandr | awk '/^DUMMY1 / {getline; print}')
      case "$other" in *"59.92*"*) ;; *) fail "[two monitors] the other monitor changed: $other" ;; esac
      [ "$(current_mode)" = "1024x768_100" ] || fail "[two monitors] the primary is at $(current_mode)"
      xdotool key Escape
      echo "[two monitors] window $geometry, $monitors"
    fi
    wait "$demo_pid"
    status=$?
    demo_pid=""
    [ "$status" -eq 0 ] || fail "[two monitors] exit status $status"
  fi
  stop_manager
else
  fail "[two monitors] xrandr could not switch on the second dummy output"
fi

# Two monitors under awesome, the pointer on the second (right) one: the demo
# covers the second monitor at 100 Hz, the primary stays at 60 Hz, the window
# stays full screen over the same place all along (no renewal), and Escape
# brings both back at 60 Hz.
if ! command -v awesome >/dev/null 2>&1; then
  echo "SKIP: [awesome, two monitors] awesome is not installed (bash scripts/install-deps.sh test installs it)"
elif [ "$(xrandr | awk '/^DUMMY1 / {print $2}')" != connected ] || ! xrandr | grep -A1 '^DUMMY1 ' | grep -q '\*'; then
  fail "[awesome, two monitors] the second monitor is not on"
else
  xdotool mousemove 1536 384
  if start_manager awesome; then
    "$planet" >"$scratch/out" 2>"$scratch/err" &
    demo_pid=$!
    wait_for_demo_window "$demo_pid"
    if [ -z "$window" ]; then
      fail "[awesome, two monitors] no window: $(cat "$scratch/out" "$scratch/err")"
    else
      sleep 1
      moved=""
      for _ in $(seq 10); do
        state=$(xprop -id "$window" _NET_WM_STATE)
        case "$state" in *_NET_WM_STATE_FULLSCREEN*) ;; *) moved="$moved; not full screen" ;; esac
        geometry=$(window_geometry "$window")
        [ "$geometry" = "1024,0 1024x768" ] || moved="$moved; at $geometry"
        sleep 0.3
      done
      [ -z "$moved" ] || fail "[awesome, two monitors] over 3 s the window was not always over the second monitor$moved"
      second=$(xrandr | awk '/^DUMMY1 / {getline; while ($0 ~ /^ /) { if ($0 ~ /\*/) print $1; getline } }')
      [ "$second" = "1024x768_100" ] || fail "[awesome, two monitors] the covered monitor is at $second, not 100 Hz"
      [ "$(current_mode)" = "1024x768_60" ] || fail "[awesome, two monitors] the primary changed: $(current_mode)"
      focus=$(xdotool getwindowfocus)
      [ "$focus" = "$window" ] || fail "[awesome, two monitors] the focus is on $focus, not on the window $window"
      xdotool key Escape
      echo "[awesome, two monitors] window $geometry, $state; second monitor $second"
    fi
    if [ -n "$demo_pid" ]; then
      wait_for_exit "$demo_pid" || { fail "[awesome, two monitors] still running 10 s after Escape"; kill "$demo_pid"; }
      wait "$demo_pid"
      status=$?
      demo_pid=""
      [ "$status" -eq 0 ] || fail "[awesome, two monitors] exit status $status"
    fi
    second=$(xrandr | awk '/^DUMMY1 / {getline; while ($0 ~ /^ /) { if ($0 ~ /\*/) print $1; getline } }')
    [ "$second" = "1024x768_60" ] || fail "[awesome, two monitors] the second monitor is not back at 60 Hz: $second"
  fi
  stop_manager
fi

finish window-manager
