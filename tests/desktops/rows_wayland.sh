# shellcheck shell=bash
# The Wayland rows of scripts/test-desktops.sh: the program through Xwayland
# under compositors nested on the Xvfb host (tests/desktops/wayland_compositors.sh
# starts them), its keys and pointer motions sent on the host display, so they
# reach the demo through the compositor as a user's would; the checks are
# desktop_checks.sh's, with the mode unchanged. (weston has its own test,
# tests/scene/wayland_test.sh.)
# Rows:
#   sway-two-outputs      sway 1.7 as user nobody, two outputs, the second
#                         focused and the pointer on the first: the demo
#                         covers the second without flashing
#   mutter-wayland        mutter --nested --wayland
#   gnome-shell-overview  gnome-shell --nested --wayland, its Activities
#                         overview open (as after a login) when the demo starts
#   kwin_wayland          kwin_wayland 5.27, x11 backend
# Defines the row functions wl_sway_two_outputs, wl_mutter, wl_gnome_shell,
# wl_kwin, and wl_check_demo_pointer_elsewhere.
source "$(dirname "${BASH_SOURCE[0]}")/wayland_compositors.sh"

# desktop_check_demo with the pointer on another output than the demo's when
# it starts. Wayland lets no client move a pointer that is not over its
# surface, so Xwayland's pointer stays where it was: the first view may start
# turned, and the view may jump once when the pointer enters the demo's
# output. That is all this allows: the view holds still before and after the
# entry, and the rest is checked as usual.
#   wl_check_demo_pointer_elsewhere LABEL PLANET GEOMETRY REGION POINTER_X POINTER_Y
wl_check_demo_pointer_elsewhere() {
  local label=$1 planet=$2 geometry=$3 region=$4 pointer_x=$5 pointer_y=$6 before now w h x y
  before=$(desktop_modes)
  desktop_host xdotool mousemove "$pointer_x" "$pointer_y"
  desktop_start_demo "$planet"
  [ -n "$window" ] || return
  desktop_check_shown "$label" "$geometry"
  now=$(desktop_modes)
  [ "$now" = "$before" ] || desktop_fail "[$label] while it runs the modes are $now, not $before"
  desktop_check_space "$label" "$region"
  desktop_check_still "$label, the pointer on the other output" "$region" "$scratch/still.png"
  IFS='x+' read -r w h x y <<<"$region"
  desktop_host xdotool mousemove $((x + w / 2)) $((y + h / 2))
  sleep 0.5
  desktop_check_still "$label, the pointer entered its output" "$region" "$scratch/still.png"
  desktop_check_motions "$label" "$region" "$scratch/still.png"
  desktop_check_ending "$label" "$geometry"
  [ "$(desktop_modes)" = "$before" ] || desktop_fail "[$label] after the run the modes are $(desktop_modes), not $before"
  echo "[$label] window $geometry full screen; modes while it ran: $now"
}

# Prints the end of the compositor's log after a failed check, stops it, and
# gives the row's result.
wl_finish() {
  desktop_stop_demo
  if [ "$desktop_failures" -ne 0 ]; then
    echo "the end of the compositor's log:"
    grep -v DEBUG "$wl_log" 2>/dev/null | tail -n 15
  fi
  wl_stop
  desktop_result
}

# sway: the demo asks for the first output (Xwayland's first) and sway puts
# it on the focused second one; the pointer is on the first.
wl_sway_two_outputs() {
  desktop_need sway Xwayland setpriv xhost xdotool || return 77
  wl_start_sway || return 1
  wl_check_demo_pointer_elsewhere sway "$1" "1024,0 1024x768" "1024x768+1024+0" 512 384
  wl_finish
}

# mutter nested, one output.
wl_mutter() {
  desktop_need mutter Xwayland dbus-run-session xdotool || return 77
  wl_start_mutter mutter || return 1
  desktop_check_demo "mutter --nested --wayland" "$1" "0,0 1024x768" "1024x768+0+0"
  wl_finish
}

# Whether gnome-shell shows its overview: true, false, or nothing when it
# does not answer.
wl_shell_overview() {
  dbus-send --session --print-reply=literal --reply-timeout=2000 --dest=org.gnome.Shell /org/gnome/Shell \
    org.freedesktop.DBus.Properties.Get string:org.gnome.Shell string:OverviewActive 2>/dev/null |
    awk '{print $NF}'
}

# gnome-shell nested: it opens the overview as it starts, as after a login.
wl_gnome_shell() {
  desktop_need gnome-shell Xwayland dbus-run-session dbus-daemon unshare xdotool || return 77
  if ! unshare -m true 2>/dev/null; then
    desktop_skip "gnome-shell needs a mount namespace without /run/systemd, and unshare -m is not allowed here"
    return 77
  fi
  desktop_need dbus-send || return 77
  wl_start_mutter gnome-shell || return 1
  # Its start-up animation ends in the overview; the demo starts over it.
  local overview=""
  for _ in $(seq 100); do
    overview=$(wl_shell_overview)
    [ "$overview" = true ] && break
    sleep 0.1
  done
  if [ "$overview" != true ]; then
    desktop_fail "[gnome-shell] the overview did not open as the shell started (OverviewActive: ${overview:-no answer})"
    wl_finish
    return
  fi
  desktop_check_demo "gnome-shell, the overview open" "$1" "0,0 1024x768" "1024x768+0+0"
  echo "[gnome-shell] OverviewActive after the run: $(wl_shell_overview)"
  wl_finish
}

# kwin_wayland, one output. Its x11 backend reports the host's pointer as
# absolute positions only, and KWin gives a locked pointer (Xwayland locks it
# once the hidden cursor has been warped) no relative motion from those: the
# first motion turns the view, the next ones reach no client. (sway and
# mutter, nested the same way, turn it with all three.) Exactly that, with
# every other check passed, skips the row with the reason.
wl_kwin() {
  desktop_need kwin_wayland Xwayland dbus-run-session xdotool || return 77
  wl_start_kwin || return 1
  desktop_check_demo kwin_wayland "$1" "0,0 1024x768" "1024x768+0+0" >"$scratch/kwin-checks" 2>&1
  cat "$scratch/kwin-checks"
  if [ "$desktop_failures" -eq 1 ] && grep -q '^\[kwin_wayland\] motion 1 turned the view' "$scratch/kwin-checks" &&
    grep -q '^FAIL: \[kwin_wayland\] motion 2 did not turn the view' "$scratch/kwin-checks"; then
    wl_stop
    desktop_skip "nested kwin_wayland gives a locked pointer no relative motion: only the first of three motions turned the view (every other check passed)"
    return 77
  fi
  wl_finish
}

desktop_row sway-two-outputs xvfb wl_sway_two_outputs
desktop_row mutter-wayland xvfb wl_mutter
desktop_row gnome-shell-overview xvfb wl_gnome_shell
desktop_row kwin_wayland xvfb wl_kwin
