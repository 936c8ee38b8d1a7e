# shellcheck shell=bash
# The checks the desktop rows share; scripts/test-desktops.sh sources this file
# and then the row files. A row runs with DISPLAY and DESKTOP_HOST_DISPLAY set
# to its host server and $scratch an empty folder of its own; a row whose demo
# runs on a nested compositor's X server points DISPLAY there and keeps
# DESKTOP_HOST_DISPLAY, where its keys, motions and shots go (through the
# compositor, as a user's would). Also sources tests/support/demo_window.sh
# (wait_for_demo_window, wait_for_exit, window_geometry, screen_mean).
# Defines:
#   desktop_fail MESSAGE...      prints "FAIL: MESSAGE" and counts it
#   desktop_skip REASON...       prints "SKIP: REASON"; the row then returns 77
#   desktop_result               0 when nothing failed in this row; else prints
#                                the count and returns 1
#   desktop_need COMMAND...      prints SKIP naming the first missing command
#                                and returns 1 (the row then returns 77)
#   desktop_host COMMAND...      runs a command on the host display
#   desktop_wait_for_wm NAME PID LOG   waits up to 20 s for a manager on
#                                $DISPLAY (_NET_SUPPORTING_WM_CHECK); prints SKIP
#                                with the end of LOG and returns 1 when PID
#                                ended or the time ran out
#   desktop_modes                prints the outputs with their current modes,
#                                one line: "DUMMY0=1024x768_60@59.92 ..."
#   desktop_shot FILE REGION     shot of REGION (WxH+X+Y) of the host display
#                                without its top 40 rows (the frame-rate line)
#   desktop_differing A B        pixels differing between two shots (2% fuzz)
#   desktop_differing_box A B REGION   the box around them, WxH+X+Y on the host
#                                display (A and B shots of REGION)
#   desktop_mean FILE            mean brightness of a shot, 0 to 1
#   desktop_start_demo PLANET    starts the demo on $DISPLAY; sets demo_pid and
#                                window (FAIL and window "" when none shows)
#   desktop_watch_start          records the window's _NET_WM_STATE and place
#                                from now on (for desktop_check_no_flashes)
#   desktop_check_no_flashes LABEL GEOMETRY   once the window showed at
#                                GEOMETRY ("X,Y WxH") it stayed there, full
#                                screen; ends the recording
#   desktop_check_fullscreen LABEL GEOMETRY   _NET_WM_STATE_FULLSCREEN, placed
#                                at GEOMETRY, the compositor bypass asked for
#   desktop_check_still LABEL REGION FILE   two shots a second apart match;
#                                the second is left in FILE (a failure names
#                                the box that changed)
#   desktop_check_space LABEL REGION   Space (on the host) switches to unlit
#                                drawing, brighter than the lit one
#   desktop_check_motions LABEL REGION FILE   three motions on the host, each
#                                turns the view (from the still shot FILE on),
#                                and after each the view holds still
#   desktop_check_escape LABEL   Escape on the host ends the demo with status 0
#                                and no output
#   desktop_stop_demo            ends a demo still running
#   desktop_check_shown LABEL GEOMETRY   after the start: two seconds for the
#                                desktop, one window named test, full screen
#                                at GEOMETRY (and the no-flash recording on)
#   desktop_check_ending LABEL GEOMETRY   the demo still runs, no flashes,
#                                Escape ends it with 0
#   desktop_check_demo LABEL PLANET GEOMETRY REGION [MODES]   the whole run:
#                                pointer to REGION's centre, start, full screen
#                                at GEOMETRY, focus (when the demo is on the
#                                host), MODES while it runs (output=mode names,
#                                e.g. "DUMMY0=1024x768_100 DUMMY1=1024x768_60";
#                                unchanged when not given), Space, still,
#                                three motions, no flashes, Escape, the modes
#                                as before afterwards
# Each check prints FAIL lines and counts them; none stops the row.

source "$(dirname "${BASH_SOURCE[0]}")/../support/demo_window.sh"
desktop_failures=0
demo_pid=""
window=""

# Records one failed check.
desktop_fail() {
  echo "FAIL: $*"
  desktop_failures=$((desktop_failures + 1))
}

# Says why the row is skipped.
desktop_skip() {
  echo "SKIP: $*"
}

# The row's result from the checks so far.
desktop_result() {
  if [ "$desktop_failures" -ne 0 ]; then
    echo "$desktop_failures check(s) failed"
    return 1
  fi
  return 0
}

# Skips the row when a command is not installed.
desktop_need() {
  local tool
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      desktop_skip "$tool is not installed (bash scripts/install-deps.sh desktops installs it)"
      return 1
    fi
  done
}

# A command on the host display.
desktop_host() {
  DISPLAY=$DESKTOP_HOST_DISPLAY "$@"
}

# Waits for a window manager to announce itself.
desktop_wait_for_wm() {
  local name=$1 pid=$2 log=$3
  for _ in $(seq 200); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && return 0
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  desktop_skip "$name did not start here: $(tail -n 3 "$log" 2>/dev/null | tr '\n' ' ')"
  return 1
}

# The outputs that show something and their current modes (the first one
# marked current: an output can list the same mode twice).
desktop_modes() {
  xrandr 2>/dev/null | awk '
    /^[^ ]/ { output = $1; shown = 0 }
    /^   / && !shown { for (i = 2; i <= NF; i++) if ($i ~ /\*/) { rate = $i; gsub(/[*+]/, "", rate); line = line sep output "=" $1 "@" rate; sep = " "; shown = 1; break } }
    END { print line }'
}

# A shot of a region of the host display, the frame-rate line cut off.
desktop_shot() {
  local file=$1 region=$2 w h x y
  IFS='x+' read -r w h x y <<<"$region"
  desktop_host timeout 10 import -window root "$scratch/shot-full.png" </dev/null &&
    convert "$scratch/shot-full.png" -crop "${w}x$((h - 40))+$x+$((y + 40))" +repage "$file"
}

# Pixels differing between two shots.
desktop_differing() {
  local count
  count=$(compare -metric AE -fuzz 2% "$1" "$2" null: 2>&1 | cut -d' ' -f1)
  case "$count" in '' | *[!0-9]*) echo 999999 ;; *) echo "$count" ;; esac
}

# The box around the pixels that differ between two shots of a region, in the
# host display's coordinates (a shot starts 40 rows below the region's top).
desktop_differing_box() {
  local box w h x y rx ry
  box=$(compare -fuzz 2% "$1" "$2" -compose src -highlight-color white -lowlight-color black png:- 2>/dev/null |
    convert png:- -format '%@' info: 2>/dev/null)
  IFS='x+' read -r w h x y <<<"$box"
  IFS='x+' read -r _ _ rx ry <<<"$3"
  case "$w$h$x$y" in '' | *[!0-9]*) echo "unknown" ;; *) echo "${w}x$h+$((rx + x))+$((ry + 40 + y))" ;; esac
}

# Mean brightness of a shot, 0 to 1.
desktop_mean() {
  convert "$1" -format '%[fx:mean]' info: 2>/dev/null || echo 0
}

# Starts the demo and waits for its window.
desktop_start_demo() {
  "$1" >"$scratch/demo.out" 2>"$scratch/demo.err" &
  demo_pid=$!
  wait_for_demo_window "$demo_pid"
  if [ -z "$window" ]; then
    local status=""
    if ! kill -0 "$demo_pid" 2>/dev/null; then
      wait "$demo_pid"
      status=$?
    fi
    desktop_fail "no window named test${status:+; the demo ended with $status}: $(cat "$scratch/demo.out" "$scratch/demo.err")"
    desktop_stop_demo
  fi
}

# Records, in the background, every change of the window's state and, ten
# times a second, its place while it shows ("unmapped" while it does not),
# each line with the time it was seen.
desktop_watch_start() {
  xprop -spy -id "$window" _NET_WM_STATE 2>/dev/null \
    > >(while read -r line; do echo "$(date +%s.%N) $line"; done >"$scratch/watch-state") &
  desktop_watch_pids=$!
  (
    while :; do
      place=$(xwininfo -id "$window" 2>/dev/null | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
        /Width:/ {w=$2} /Height:/ {h=$2} /Map State:/ {m=$3}
        END {if (m == "IsViewable") print x "," y " " w "x" h; else if (m) print "unmapped"}')
      [ -n "$place" ] && echo "$(date +%s.%N) $place"
      sleep 0.1
    done
  ) >"$scratch/watch-place" 2>/dev/null &
  desktop_watch_pids="$desktop_watch_pids $!"
}

# Once it showed full screen over its place, the window never left it (no
# renewal that drops it to a framed window and back, no move).
desktop_check_no_flashes() {
  local label=$1 geometry=$2 since dropped moved pid
  for pid in ${desktop_watch_pids:-}; do kill "$pid" 2>/dev/null; done
  since=$(awk -v g="$geometry" '{ t = $1; $1 = ""; sub(/^ /, "") } $0 == g { print t; exit }' "$scratch/watch-place")
  if [ -z "$since" ]; then
    desktop_fail "[$label] the window never showed at $geometry: $(cut -d' ' -f2- "$scratch/watch-place" | uniq | tr '\n' ';')"
    return
  fi
  dropped=$(awk -v s="$since" '$1 > s && !/_NET_WM_STATE_FULLSCREEN/ { n++; list = list "; " $0 } END { print n + 0 list }' \
    "$scratch/watch-state")
  [ "${dropped%%;*}" = 0 ] ||
    desktop_fail "[$label] the window left full screen after it showed full screen: ${dropped#*; }"
  moved=$(awk -v s="$since" -v g="$geometry" '{ t = $1; $1 = ""; sub(/^ /, "") }
    t > s && $0 != g { n++; if (!seen[$0]++) list = list "; " $0 } END { print n + 0 list }' "$scratch/watch-place")
  [ "${moved%%;*}" = 0 ] ||
    desktop_fail "[$label] the window left $geometry after it showed there (${moved%%;*} samples at${moved#*;})"
}

# The window is full screen at its place, and asks to bypass a compositor.
desktop_check_fullscreen() {
  local label=$1 geometry=$2 state place bypass
  state=$(xprop -id "$window" _NET_WM_STATE 2>&1)
  case "$state" in *_NET_WM_STATE_FULLSCREEN*) ;; *) desktop_fail "[$label] not full screen: $state" ;; esac
  place=$(window_geometry "$window")
  [ "$place" = "$geometry" ] || desktop_fail "[$label] the window is at $place, not $geometry"
  bypass=$(xprop -id "$window" _NET_WM_BYPASS_COMPOSITOR 2>&1)
  case "$bypass" in *"= 1") ;; *) desktop_fail "[$label] no compositor bypass: $bypass" ;; esac
}

# The view holds still: two shots a second apart match.
desktop_check_still() {
  local label=$1 region=$2 file=$3 still
  desktop_shot "$scratch/still-a.png" "$region"
  sleep 1
  desktop_shot "$file" "$region"
  still=$(desktop_differing "$scratch/still-a.png" "$file")
  [ "$still" -lt 500 ] || desktop_fail "[$label] the view moved with the mouse left alone ($still pixels differ in 1 s, within $(desktop_differing_box "$scratch/still-a.png" "$file" "$region"))"
}

# Space switches to unlit drawing, all white without shading: brighter.
desktop_check_space() {
  local label=$1 region=$2 lit unlit
  desktop_shot "$scratch/lit.png" "$region"
  desktop_host xdotool key space
  sleep 1
  desktop_shot "$scratch/unlit.png" "$region"
  lit=$(desktop_mean "$scratch/lit.png")
  unlit=$(desktop_mean "$scratch/unlit.png")
  awk -v m="$lit" 'BEGIN { exit !(m > 0.01) }' || desktop_fail "[$label] the lit view is black (mean $lit)"
  awk -v a="$lit" -v b="$unlit" 'BEGIN { exit !(b > a) }' ||
    desktop_fail "[$label] Space did not switch to unlit drawing (mean $lit, then $unlit)"
}

# Three motions on the host: each turns the view, and the view then holds still.
desktop_check_motions() {
  local label=$1 region=$2 base=$3 motion moved
  for motion in 1 2 3; do
    desktop_host xdotool mousemove_relative -- 60 0
    # A slow frame may show the turn late; a view that never turns still fails.
    moved=0
    for _ in 1 2 3 4 5 6; do
      sleep 0.5
      desktop_shot "$scratch/turned.png" "$region"
      moved=$(desktop_differing "$base" "$scratch/turned.png")
      [ "$moved" -gt 5000 ] && break
    done
    if [ "$moved" -le 5000 ]; then
      desktop_fail "[$label] motion $motion did not turn the view ($moved pixels differ after 3 s)"
      return
    fi
    sleep 0.5
    desktop_check_still "$label, after motion $motion" "$region" "$scratch/motion-$motion.png"
    base=$scratch/motion-$motion.png
    echo "[$label] motion $motion turned the view ($moved pixels)"
  done
}

# Escape ends the run with status 0 and nothing printed.
desktop_check_escape() {
  local label=$1 status
  desktop_host xdotool key Escape
  if ! wait_for_exit "$demo_pid" 10; then
    desktop_fail "[$label] still running 10 s after Escape"
    desktop_stop_demo
    return
  fi
  wait "$demo_pid"
  status=$?
  demo_pid=""
  [ "$status" -eq 0 ] || desktop_fail "[$label] exit status $status after Escape: $(cat "$scratch/demo.err")"
  [ ! -s "$scratch/demo.out" ] || desktop_fail "[$label] unexpected output: $(cat "$scratch/demo.out")"
}

# Ends the demo if it still runs.
desktop_stop_demo() {
  if [ -n "$demo_pid" ] && kill -0 "$demo_pid" 2>/dev/null; then
    kill "$demo_pid" 2>/dev/null
    wait "$demo_pid" 2>/dev/null
  fi
  demo_pid=""
}

# Each window named test: its id, place, class and owner.
desktop_named_test() {
  local id
  for id in $(xdotool search --name '^test$' 2>/dev/null); do
    printf ' %s at %s (%s);' "$id" "$(window_geometry "$id")" \
      "$(xprop -id "$id" WM_CLASS _NET_WM_PID 2>&1 | sed 's/^[^=]*= //' | tr '\n' ' ')"
  done
}

# The start of a run, once the demo's window exists: records the window from
# now on, gives the desktop two seconds, then one window named test, full
# screen at GEOMETRY.
desktop_check_shown() {
  local label=$1 geometry=$2
  desktop_watch_start
  sleep 2
  [ "$(xdotool search --name '^test$' | wc -l)" -eq 1 ] ||
    desktop_fail "[$label] more than one window named test:$(desktop_named_test)"
  desktop_check_fullscreen "$label" "$geometry"
}

# The end of a run: the demo still ran, never flashed, and Escape ends it.
desktop_check_ending() {
  local label=$1 geometry=$2
  kill -0 "$demo_pid" 2>/dev/null || desktop_fail "[$label] the demo ended before Escape: $(cat "$scratch/demo.err")"
  desktop_check_no_flashes "$label" "$geometry"
  desktop_check_escape "$label"
}

# One whole run of the demo under the desktop the row started.
desktop_check_demo() {
  local label=$1 planet=$2 geometry=$3 region=$4 modes=${5:-} before now focus w h x y
  before=$(desktop_modes)
  [ -n "$modes" ] || modes=$(sed 's/@[^ ]*//g' <<<"$before")
  # The first frame turns by the pointer's offset from the centre, so the
  # pointer starts there (where a manager that follows it puts the window).
  IFS='x+' read -r w h x y <<<"$region"
  desktop_host xdotool mousemove $((x + w / 2)) $((y + h / 2))
  desktop_start_demo "$planet"
  [ -n "$window" ] || return
  desktop_check_shown "$label" "$geometry"
  if [ "$DISPLAY" = "$DESKTOP_HOST_DISPLAY" ]; then
    focus=$(xdotool getwindowfocus 2>&1)
    [ "$focus" = "$window" ] || desktop_fail "[$label] the focus is on $focus, not on the window $window"
  fi
  now=$(desktop_modes)
  [ "$(sed 's/@[^ ]*//g' <<<"$now")" = "$modes" ] || desktop_fail "[$label] while it runs the modes are $now, not $modes"
  desktop_check_space "$label" "$region"
  desktop_check_still "$label" "$region" "$scratch/still.png"
  desktop_check_motions "$label" "$region" "$scratch/still.png"
  desktop_check_ending "$label" "$geometry"
  for _ in $(seq 50); do
    [ "$(desktop_modes)" = "$before" ] && break
    sleep 0.1
  done
  [ "$(desktop_modes)" = "$before" ] || desktop_fail "[$label] after the run the modes are $(desktop_modes), not $before"
  echo "[$label] window $geometry full screen; modes while it ran: $now"
}
