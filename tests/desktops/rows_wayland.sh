# The Wayland rows of scripts/test-desktops.sh: the program through Xwayland
# under compositors nested on the Xvfb host, its keys and pointer motions sent
# on the host display, so they reach the demo through the compositor as a
# user's would. (weston has its own test, tests/scene/wayland_test.sh.)
# Rows:
#   sway-two-outputs    sway 1.7 as user nobody, two outputs, the second
#                       focused and the pointer on the first: the demo covers
#                       the second without flashing
#   mutter-wayland      mutter --nested --wayland
#   gnome-shell-overview  gnome-shell --nested --wayland, its Activities
#                       overview open (as after a login) when the demo starts
#   kwin-wayland        kwin_wayland 5.27, x11 backend
# What each checks: one window, full screen over its output exactly, the same
# state and place every tenth of a second from the first full-screen state
# on (no flashes), the mode unchanged, the view still with the mouse left
# alone, three motions that each turn it and after each the view still again,
# Space for unlit drawing, Escape ends the run with status 0 and no output.
# Where the pointer starts on another output, the view may start turned and
# jump when the pointer enters the demo's output (Xwayland cannot move a
# pointer that is not over its surface); the rows move it there first and
# check everything else as usual.
source "$(dirname "${BASH_SOURCE[0]}")/wayland_compositors.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../support/demo_window.sh"

# What one output of the host shows, from its left edge, without the
# frame-rate line.
wl_shot() {
  local left=$1 file=$2
  DISPLAY=$wl_host timeout 10 import -window root "$scratch/host.png" &&
    convert "$scratch/host.png" -crop "1024x728+$left+40" +repage "$file"
}

# Pixels differing between two shots (999999 when they cannot be compared).
wl_differing() {
  local count
  count=$(compare -metric AE -fuzz 2% "$1" "$2" null: 2>&1 | cut -d' ' -f1)
  case "$count" in '' | *[!0-9]*) echo 999999 ;; *) echo "$count" ;; esac
}

# Mean brightness of a shot, 0 to 1.
wl_mean() {
  convert "$1" -format '%[fx:mean]' info:
}

# Records one failed check.
wl_fail() {
  echo "FAIL: $*"
  wl_failures=$((wl_failures + 1))
}

# Samples the window's full-screen state and place every 0.1 s for three
# seconds and prints one line per change ("fullscreen X,Y WxH" or "framed
# X,Y WxH").
wl_watch_window() {
  local window=$1 previous="" now state
  for _ in $(seq 30); do
    state=framed
    xprop -id "$window" _NET_WM_STATE 2>/dev/null | grep -q _NET_WM_STATE_FULLSCREEN && state=fullscreen
    now="$state $(window_geometry "$window" 2>/dev/null)"
    [ "$now" != "$previous" ] && echo "$now"
    previous=$now
    sleep 0.1
  done
}

# Fails when two shots of the demo's output, a second apart, differ.
wl_check_still() {
  local still
  wl_shot "$left" "$scratch/still1.png"
  sleep 1
  wl_shot "$left" "$scratch/still2.png"
  still=$(wl_differing "$scratch/still1.png" "$scratch/still2.png")
  [ "$still" -lt 500 ] || wl_fail "the view moved $1 ($still pixels differ in 1 s)"
}

# One run of the demo under the running compositor.
#   wl_check_demo PLANET OUTPUT_LEFT GEOMETRY POINTER_X POINTER_Y
# OUTPUT_LEFT: where the demo's output is on the host; GEOMETRY: the output
# in Xwayland's coordinates ("X,Y WxH"); POINTER_X, POINTER_Y: where the host
# pointer is when the demo starts.
wl_check_demo() {
  local planet=$1 left=$2 expected=$3 pointer_x=$4 pointer_y=$5
  local window="" demo_pid status geometry state changes modes_before inside=1
  wl_failures=0
  wl_host=$DISPLAY
  export DISPLAY=$xwayland_display
  modes_before=$(xrandr | grep '\*')
  [ "$pointer_x" -ge "$left" ] && [ "$pointer_x" -lt $((left + 1024)) ] || inside=0
  DISPLAY=$wl_host xdotool mousemove "$pointer_x" "$pointer_y"
  "$planet" >"$scratch/out" 2>"$scratch/err" &
  demo_pid=$!
  wait_for_demo_window "$demo_pid"
  if [ -z "$window" ]; then
    wait "$demo_pid"
    wl_fail "no window; status $?: $(cat "$scratch/out" "$scratch/err")"
    return 1
  fi
  changes=$(wl_watch_window "$window")
  [ "$(xdotool search --name '^test$' | wc -l)" -eq 1 ] || wl_fail "more than one window named test"
  # From the first full-screen state on, one state and place only.
  local settled
  settled=$(echo "$changes" | sed -n '/^fullscreen/,$p')
  [ "$(echo "$settled" | grep -c .)" -eq 1 ] ||
    wl_fail "the window flashed (its state and place, a change a line): $(echo "$changes" | tr '\n' ';')"
  geometry=$(window_geometry "$window")
  [ "$geometry" = "$expected" ] || wl_fail "window at $geometry, not covering its output ($expected)"
  state=$(xprop -id "$window" _NET_WM_STATE)
  case "$state" in *_NET_WM_STATE_FULLSCREEN*) ;; *) wl_fail "not full screen: $state" ;; esac
  [ "$(xrandr | grep '\*')" = "$modes_before" ] || wl_fail "the mode changed: $(xrandr | grep '\*')"

  local still lit unlit moved
  wl_shot "$left" "$scratch/lit.png"
  lit=$(wl_mean "$scratch/lit.png")
  DISPLAY=$wl_host xdotool key space
  sleep 1
  # Unlit drawing is white without shading (the light circles), so with the
  # camera still two shots match.
  wl_shot "$left" "$scratch/still1.png"
  unlit=$(wl_mean "$scratch/still1.png")
  awk -v m="$lit" 'BEGIN { exit !(m > 0.01) }' || wl_fail "the lit screen is black (mean $lit)"
  awk -v a="$lit" -v b="$unlit" 'BEGIN { exit !(b > a) }' ||
    wl_fail "Space did not switch to white drawing (mean $lit, then $unlit)"
  wl_check_still "with the mouse left alone"
  if [ "$inside" -eq 0 ]; then
    # The one allowance: the pointer enters the demo's output, and the view
    # may jump once; then it holds still again.
    DISPLAY=$wl_host xdotool mousemove $((left + 512)) 384
    sleep 1
    wl_check_still "after the pointer entered its output"
  fi

  local motion turns=""
  for motion in 1 2 3; do
    sleep 0.5
    wl_shot "$left" "$scratch/before.png"
    DISPLAY=$wl_host xdotool mousemove_relative -- 60 0
    sleep 1
    wl_shot "$left" "$scratch/turned.png"
    moved=$(wl_differing "$scratch/before.png" "$scratch/turned.png")
    [ "$moved" -gt 5000 ] || wl_fail "motion $motion did not turn the view ($moved pixels differ)"
    sleep 1
    wl_shot "$left" "$scratch/after.png"
    still=$(wl_differing "$scratch/turned.png" "$scratch/after.png")
    [ "$still" -lt 500 ] || wl_fail "the view kept turning after motion $motion ($still pixels differ in 1 s)"
    turns="$turns $moved/$still"
  done

  DISPLAY=$wl_host xdotool key Escape
  if ! wait_for_exit "$demo_pid"; then
    wl_fail "still running 10 s after Escape"
    kill "$demo_pid"
  fi
  wait "$demo_pid"
  status=$?
  [ "$status" -eq 0 ] || wl_fail "exit status $status after Escape"
  [ ! -s "$scratch/out" ] || wl_fail "unexpected output: $(cat "$scratch/out")"
  [ "$(xrandr | grep '\*')" = "$modes_before" ] || wl_fail "the mode is not as before after the run"
  echo "window $geometry, $state; turned/still after each motion:$turns; exit $status"
  export DISPLAY=$wl_host
  [ "$wl_failures" -eq 0 ]
}

# Prints the end of the compositor's log after a failed check, and stops it.
wl_finish() {
  local result=$1
  if [ "$result" -ne 0 ]; then
    echo "the end of the compositor's log:"
    grep -v DEBUG "$wl_log" 2>/dev/null | tail -n 15
  fi
  wl_stop
  return "$result"
}

# Skips with the reason when a program the row needs is missing.
wl_need() {
  local tool
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "SKIP: $tool is not installed (bash scripts/install-deps.sh desktops installs it)"
      return 77
    fi
  done
}

# sway: the demo is asked for the first output (Xwayland's first) and sway
# puts it on the focused second one; the pointer is on the first.
row_sway_two_outputs() {
  wl_need sway Xwayland setpriv xhost xdotool || return
  wl_start_sway || return 1
  wl_check_demo "$1" 1024 "1024,0 1024x768" 512 384
  wl_finish $?
}

# mutter nested, one output.
row_mutter_wayland() {
  wl_need mutter Xwayland dbus-run-session xdotool || return
  wl_start_mutter mutter || return 1
  sleep 1
  wl_check_demo "$1" 0 "0,0 1024x768" 512 384
  wl_finish $?
}

# gnome-shell nested: it opens the overview as it starts, as after a login.
row_gnome_shell_overview() {
  wl_need gnome-shell Xwayland dbus-run-session dbus-daemon unshare xdotool || return
  if ! unshare -m true 2>/dev/null; then
    echo "SKIP: gnome-shell needs a mount namespace without /run/systemd, and unshare -m is not allowed here"
    return 77
  fi
  wl_start_mutter gnome-shell || return 1
  # The start-up animation ends in the overview.
  sleep 2
  wl_check_demo "$1" 0 "0,0 1024x768" 512 384
  wl_finish $?
}

# kwin_wayland, one output.
row_kwin_wayland() {
  wl_need kwin_wayland Xwayland dbus-run-session xdotool || return
  wl_start_kwin || return 1
  wl_check_demo "$1" 0 "0,0 1024x768" 512 384
  wl_finish $?
}

desktop_row sway-two-outputs xvfb row_sway_two_outputs
desktop_row mutter-wayland xvfb row_mutter_wayland
desktop_row gnome-shell-overview xvfb row_gnome_shell_overview
desktop_row kwin-wayland xvfb row_kwin_wayland
