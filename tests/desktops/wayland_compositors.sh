# Sourced by tests/desktops/rows_wayland.sh: starts one Wayland compositor
# nested on the host X server ($DISPLAY, an Xvfb of at least 2048x768), with
# Xwayland for X clients, its files in a folder of its own under $scratch
# (sway's under the temporary folder, as its user must enter it).
# Defines:
#   wl_start_sway              sway as an unprivileged user (nobody), the x11
#                              backend and pixman, two outputs side by side on
#                              the host (X11-1 at 0,0, X11-2 at 1024,0), the
#                              second one focused (focus does not follow
#                              the pointer)
#   wl_start_mutter PROGRAM    mutter or gnome-shell, --nested --wayland, one
#                              1024x768 output, on a private session bus;
#                              gnome-shell also in a mount namespace without
#                              /run/systemd, on a private system bus, and
#                              with its notification banners off
#   wl_start_kwin              kwin_wayland from a copy without its file
#                              capability, the x11 backend, one 1024x768 output
#   wl_stop                    ends the compositor and what it started;
#                              DISPLAY is the host's again
# A start returns 0 with the compositor answering, DISPLAY pointed at its
# Xwayland (the host's stays in DESKTOP_HOST_DISPLAY), and sets wl_pid, wl_log,
# xwayland_display and, where Xwayland wants a cookie, XAUTHORITY (exported),
# and for mutter and gnome-shell their session bus in DBUS_SESSION_BUS_ADDRESS;
# on failure it prints one reason line and returns 1. Every start exports
# LP_NUM_THREADS (2 unless set) for the renderer.
# Expects $scratch, an empty folder of the caller's, and the host display in
# DISPLAY and DESKTOP_HOST_DISPLAY.

wl_pid=""
wl_log=""
wl_sway_dir=""
xwayland_display=""
export LP_NUM_THREADS=${LP_NUM_THREADS:-2}

# Waits up to ten seconds for a file to be non-empty while the compositor runs.
wl_wait_for_file() {
  local file=$1
  for _ in $(seq 200); do
    [ -s "$file" ] && return 0
    kill -0 "$wl_pid" 2>/dev/null || return 1
    sleep 0.05
  done
  return 1
}

# Waits up to ten seconds until Xwayland answers a client, then points
# DISPLAY at it.
wl_wait_for_xwayland() {
  for _ in $(seq 200); do
    if DISPLAY=$xwayland_display xrandr >/dev/null 2>&1; then
      export DISPLAY=$xwayland_display
      return 0
    fi
    kill -0 "$wl_pid" 2>/dev/null || break
    sleep 0.05
  done
  echo "Xwayland on '$xwayland_display' does not answer: $(tail -n 3 "$wl_log" 2>/dev/null | tr '\n' ' ')"
  return 1
}

# The host windows of a wlroots compositor's outputs, oldest (first output) first.
wl_host_output_windows() {
  xwininfo -root -children | awk '$1 ~ /^0x/ && $2 == "(has" {print $1}' | sort
}

# sway as user nobody: its runtime folder is its own, the host display is
# reachable by it (Xvfb without -auth takes local clients of every user), and
# its Xwayland lets root's clients in (Xwayland takes only its own user's).
wl_start_sway() {
  local dir window index=0
  # A folder of its own that user nobody can enter (the row's scratch folder may
  # sit below folders only root may enter); wl_stop removes it.
  dir=$(mktemp -d "${TMPDIR:-/tmp}/planet-sway.XXXXXX") || return 1
  wl_sway_dir=$dir
  chmod 755 "$dir"
  mkdir -m 700 "$dir/run"
  chown 65534:65534 "$dir/run"
  cat >"$dir/config" <<EOF
output X11-1 pos 0 0 res 1024x768
output X11-2 pos 1024 0 res 1024x768
xwayland force
focus_follows_mouse no
exec sh -c 'xhost +si:localuser:root >/dev/null && echo "\$DISPLAY" >"\$XDG_RUNTIME_DIR/display.new" && mv "\$XDG_RUNTIME_DIR/display.new" "\$XDG_RUNTIME_DIR/display"'
focus output X11-2
EOF
  chmod 644 "$dir/config"
  wl_log=$scratch/sway.log
  env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DISPLAY="$DISPLAY" HOME="$dir" XDG_RUNTIME_DIR="$dir/run" \
    DESKTOP_ROW_MARK="${DESKTOP_ROW_MARK:-}" \
    WLR_BACKENDS=x11 WLR_RENDERER=pixman WLR_X11_OUTPUTS=2 LP_NUM_THREADS="$LP_NUM_THREADS" \
    setpriv --reuid=65534 --regid=65534 --clear-groups sway -c "$dir/config" >"$wl_log" 2>&1 &
  wl_pid=$!
  if ! wl_wait_for_file "$dir/run/display"; then
    echo "sway did not start Xwayland: $(grep -v DEBUG "$wl_log" | tail -n 3 | tr '\n' ' ')"
    return 1
  fi
  xwayland_display=$(cat "$dir/run/display")
  # Both output windows open at the host's origin; side by side they show
  # what the outputs' layout says.
  for window in $(wl_host_output_windows); do
    xdotool windowmove "$window" $((index * 1024)) 0
    index=$((index + 1))
  done
  if [ "$index" -ne 2 ]; then
    echo "sway opened $index output windows on the host, not 2"
    return 1
  fi
  wl_wait_for_xwayland
}

# mutter or gnome-shell nested; Xwayland's display from the log, its cookie
# from the file the compositor writes. gnome-shell's private system bus and
# its namespace: with /run/systemd in place it takes the session from logind,
# which has none for it here, and gives up.
wl_start_mutter() {
  local program=$1 dir=$scratch/$1 cookie
  mkdir -m 700 "$dir" "$dir/run" "$dir/home"
  wl_log=$dir/log
  # In both cases $wl_pid ends up as dbus-run-session, the compositor's parent.
  if [ "$program" = gnome-shell ]; then
    cat >"$dir/system.conf" <<EOF
<busconfig>
  <type>system</type>
  <listen>unix:path=$dir/system_bus_socket</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow receive_sender="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
  </policy>
</busconfig>
EOF
    cat >"$dir/namespace.sh" <<'EOF'
set -e
mount -t tmpfs none /run/systemd
dbus-daemon --config-file="$WL_DIR/system.conf" --nofork --nopidfile &
for _ in $(seq 100); do [ -S "$WL_DIR/system_bus_socket" ] && break; sleep 0.05; done
export DBUS_SYSTEM_BUS_ADDRESS=unix:path=$WL_DIR/system_bus_socket
exec dbus-run-session -- gnome-shell --nested --wayland
EOF
    # A fresh session shows a banner as it starts ("Screen Lock disabled": no
    # display manager here) across the top of the screen, over a full-screen
    # window too, for four seconds or more; when the start is slow it vanishes
    # in the middle of a check that the view holds still. Banners off, as with
    # Do Not Disturb, leave such notices in the message list. The settings come
    # from a file of the session's own (GLib's keyfile backend).
    mkdir -p "$dir/home/.config/glib-2.0/settings"
    printf '[org/gnome/desktop/notifications]\nshow-banners=false\n' >"$dir/home/.config/glib-2.0/settings/keyfile"
    WL_DIR=$dir HOME=$dir/home XDG_CONFIG_HOME=$dir/home/.config GSETTINGS_BACKEND=keyfile \
      XDG_RUNTIME_DIR=$dir/run MUTTER_DEBUG_DUMMY_MODE_SPECS=1024x768 \
      unshare -m bash "$dir/namespace.sh" >"$wl_log" 2>&1 &
  else
    HOME=$dir/home XDG_RUNTIME_DIR=$dir/run MUTTER_DEBUG_DUMMY_MODE_SPECS=1024x768 \
      dbus-run-session -- mutter --nested --wayland >"$wl_log" 2>&1 &
  fi
  wl_pid=$!
  for _ in $(seq 300); do
    xwayland_display=$(sed -n 's/.*Using public X11 display \(:[0-9]*\).*/\1/p' "$wl_log" 2>/dev/null)
    [ -n "$xwayland_display" ] && break
    kill -0 "$wl_pid" 2>/dev/null || break
    sleep 0.05
  done
  cookie=$(ls "$dir/run"/.mutter-Xwaylandauth.* 2>/dev/null | head -n1)
  if [ -z "$xwayland_display" ] || [ -z "$cookie" ]; then
    echo "$program did not start Xwayland: $(grep -v -e '^$' -e dbus-daemon "$wl_log" | tail -n 3 | tr '\n' ' ')"
    return 1
  fi
  export XAUTHORITY=$cookie
  wl_wait_for_xwayland || return 1
  # Clients of the session find its bus as a desktop session's do.
  local compositor
  compositor=$(pgrep -n -x "$program" -P "$wl_pid")
  DBUS_SESSION_BUS_ADDRESS=$(tr '\0' '\n' <"/proc/$compositor/environ" 2>/dev/null | sed -n 's/^DBUS_SESSION_BUS_ADDRESS=//p')
  if [ -z "$DBUS_SESSION_BUS_ADDRESS" ]; then
    echo "the session bus of $program was not found"
    return 1
  fi
  export DBUS_SESSION_BUS_ADDRESS
}

# kwin_wayland carries cap_sys_resource, which a process in a container
# without that capability cannot take on: exec fails. A copy has no file
# capability. Xwayland's display and cookie come from a command KWin starts.
wl_start_kwin() {
  local dir=$scratch/kwin
  mkdir -m 700 "$dir" "$dir/run" "$dir/home" "$dir/bin"
  cp /usr/bin/kwin_wayland "$dir/bin/kwin_wayland"
  wl_log=$dir/log
  HOME=$dir/home XDG_RUNTIME_DIR=$dir/run dbus-run-session -- "$dir/bin/kwin_wayland" \
    --x11-display "$DISPLAY" --xwayland --width 1024 --height 768 --socket planet-test \
    "sh -c 'echo \"\$DISPLAY \$XAUTHORITY\" >$dir/xwayland.new && mv $dir/xwayland.new $dir/xwayland'" \
    >"$wl_log" 2>&1 &
  wl_pid=$!
  if ! wl_wait_for_file "$dir/xwayland"; then
    echo "kwin_wayland did not start Xwayland: $(tail -n 3 "$wl_log" | tr '\n' ' ')"
    return 1
  fi
  local cookie
  read -r xwayland_display cookie <"$dir/xwayland"
  [ -n "$cookie" ] && export XAUTHORITY=$cookie
  wl_wait_for_xwayland
}

# Ends the compositor (the driver ends whatever else is left of the row).
wl_stop() {
  if [ -n "$wl_pid" ] && kill -0 "$wl_pid" 2>/dev/null; then
    kill "$wl_pid" 2>/dev/null
    wait "$wl_pid" 2>/dev/null
  fi
  wl_pid=""
  if [ -n "$wl_sway_dir" ]; then
    rm -rf "$wl_sway_dir"
    wl_sway_dir=""
  fi
  unset XAUTHORITY DBUS_SESSION_BUS_ADDRESS
  export DISPLAY=$DESKTOP_HOST_DISPLAY
}
