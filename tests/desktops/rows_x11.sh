# shellcheck shell=bash
# The X11 rows of scripts/test-desktops.sh: window managers on Xorg with the
# dummy driver, each started the way its desktop starts it (a session bus of
# its own where it wants one, a minimal config in $scratch), and the demo run
# once under it with the checks of desktop_check_demo: full screen over the
# monitor, 100 Hz on that monitor alone while it runs, 60 Hz after, the view
# still, three motions that turn it, no flashes, Space, Escape.
# Defines the row functions x11_xfwm4_compositor, x11_xfwm4_plain, x11_kwin,
# x11_mutter, x11_i3, x11_awesome_two, and x11_start_manager NAME COMMAND...
# (starts a manager, waits until it announces itself; sets wm_pid).

# Starts a window manager in the background and waits for it.
x11_start_manager() {
  local name=$1
  shift
  "$@" >"$scratch/wm.log" 2>&1 &
  wm_pid=$!
  desktop_wait_for_wm "$name" "$wm_pid" "$scratch/wm.log"
}

# One monitor, the demo over it at 100 Hz.
x11_one_monitor() {
  desktop_check_demo "$1" "$2" "0,0 1024x768" "1024x768+0+0" "DUMMY0=1024x768_100"
}

# A settings folder of the row's own for xfwm4 (its XDG_CONFIG_HOME), holding
# every setting of its defaults file already. Why: on a first start, with no
# settings stored, xfwm4 writes its defaults back, the change notice starts the
# compositor in the middle of its start-up, and the start-up's own attempt then
# finds the screen redirected and logs "Another compositing manager is
# running" (whether the notice comes in time is chance). A user's second login
# is the steady case; the row starts there.
x11_xfwm4_settings() {
  local dir=$scratch/xfwm4-config defaults=/usr/share/xfwm4/defaults
  mkdir -p "$dir/xfce4/xfconf/xfce-perchannel-xml"
  [ -r "$defaults" ] || { echo "$dir"; return; }
  awk -F= '
    BEGIN { print "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"; print "<channel name=\"xfwm4\" version=\"1.0\">"
            print "  <property name=\"general\" type=\"empty\">" }
    /^[a-z_0-9]+=/ {
      value = substr($0, length($1) + 2)
      type = (value == "true" || value == "false") ? "bool" : (value ~ /^-?[0-9]+$/ ? "int" : "string")
      gsub(/&/, "\\&amp;", value); gsub(/</, "\\&lt;", value); gsub(/>/, "\\&gt;", value); gsub(/"/, "\\&quot;", value)
      printf "    <property name=\"%s\" type=\"%s\" value=\"%s\"/>\n", $1, type, value
    }
    END { print "  </property>"; print "</channel>" }' "$defaults" >"$dir/xfce4/xfconf/xfce-perchannel-xml/xfwm4.xml"
  echo "$dir"
}

# xfwm4 with its compositor on, as Xfce ships it.
x11_xfwm4_compositor() {
  desktop_need xfwm4 dbus-run-session || return 77
  XDG_CONFIG_HOME=$(x11_xfwm4_settings) \
    x11_start_manager xfwm4 dbus-run-session -- xfwm4 --compositor=on --sm-client-disable || return 77
  x11_one_monitor "xfwm4, compositor on" "$1"
  # It says so when it cannot composite here (and then runs without).
  if grep -E "Compositing manager disabled|does not support the XComposite|Another compositing manager" "$scratch/wm.log"; then
    desktop_fail "[xfwm4, compositor on] the compositor did not run"
  fi
  desktop_result
}

# xfwm4 with its compositor off.
x11_xfwm4_plain() {
  desktop_need xfwm4 dbus-run-session || return 77
  XDG_CONFIG_HOME=$(x11_xfwm4_settings) \
    x11_start_manager xfwm4 dbus-run-session -- xfwm4 --compositor=off --sm-client-disable || return 77
  x11_one_monitor "xfwm4, compositor off" "$1"
  desktop_result
}

# KDE's kwin on X11, with its compositor as it starts by default.
x11_kwin() {
  desktop_need kwin_x11 dbus-run-session || return 77
  QT_QPA_PLATFORM=xcb x11_start_manager kwin_x11 dbus-run-session -- kwin_x11 --replace || return 77
  x11_one_monitor kwin_x11 "$1"
  desktop_result
}

# GNOME's mutter in X11 mode; it logs focus requests without a real time.
x11_mutter() {
  desktop_need mutter dbus-run-session || return 77
  x11_start_manager mutter dbus-run-session -- mutter --x11 --replace || return 77
  x11_one_monitor "mutter --x11" "$1"
  if grep -q "timestamp of 0" "$scratch/wm.log"; then
    desktop_fail "[mutter --x11] a focus request with a time of 0: $(grep -m1 "timestamp of 0" "$scratch/wm.log")"
  fi
  desktop_result
}

# i3, a tiling manager, with a minimal config of its own.
x11_i3() {
  desktop_need i3 || return 77
  printf '%s\n' '# A minimal i3 config for the desktop test.' 'font pango:monospace 8' \
    'focus_follows_mouse no' >"$scratch/i3.config"
  x11_start_manager i3 i3 -c "$scratch/i3.config" || return 77
  x11_one_monitor i3 "$1"
  desktop_result
}

# awesome on two monitors with the pointer on the second: it puts a full-screen
# window over the pointer's monitor, and the demo takes that one.
x11_awesome_two() {
  desktop_need awesome || return 77
  desktop_host xdotool mousemove 1536 384
  x11_start_manager awesome awesome --no-argb || return 77
  desktop_check_demo "awesome, two monitors" "$1" "1024,0 1024x768" "1024x768+1024+0" \
    "DUMMY0=1024x768_60 DUMMY1=1024x768_100"
  desktop_result
}

desktop_row xfwm4 xorg-dummy x11_xfwm4_compositor
desktop_row xfwm4-no-compositor xorg-dummy x11_xfwm4_plain
desktop_row kwin_x11 xorg-dummy x11_kwin
desktop_row mutter-x11 xorg-dummy x11_mutter
desktop_row i3 xorg-dummy x11_i3
desktop_row awesome-two-monitors xorg-dummy-two x11_awesome_two
