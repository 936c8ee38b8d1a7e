#!/usr/bin/env bash
# A failure of a program started from the desktop's menu shows a dialog: on an
# X server without GLX the program, started as a desktop-entry launcher starts
# it (GIO_LAUNCHED_DESKTOP_FILE_PID names its own process), shows a window
# "Error" with the failure's text and the cause (no GLX), the planet icon and
# an OK button, and waits; Return, Escape, the keypad's Enter, a click on OK
# and the close button
# (WM_DELETE_WINDOW, as a window manager sends it) each end it, and the program
# then ends with the failure's status 1. Started any other way (no marker, the
# marker of another process, as a terminal started from the menu passes it on,
# or no display) the program prints its lines and ends at once: nothing waits.
# A failure once the full-screen window is up takes that window off the screen
# first. Where gio is installed, `gio launch` of the desktop entry shows the
# dialog too.
#   menu_dialog_test.sh path/to/planet path/to/close_request path/to/planet.desktop
set -uo pipefail
planet=$1
close_request=$2
desktop_entry=$3
source "$(dirname "${BASH_SOURCE[0]}")/../support/script_support.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../support/demo_window.sh"
server=""
program=""

# Ends what this script started (at exit, before the scratch folder goes).
cleanup() {
  if [ -n "$program" ] && kill -0 "$program" 2>/dev/null; then kill -9 "$program" 2>/dev/null; fi
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
  fi
}

for tool in Xvfb xdotool xprop xwininfo import convert; do
  command -v "$tool" >/dev/null 2>&1 || { echo "menu_dialog_test: $tool is not installed"; exit 1; }
done

# An X server without GLX, on a free display.
mkfifo "$scratch/displayfd"
Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 800x600x24 -extension GLX 3>"$scratch/displayfd" \
  >"$scratch/xvfb.log" 2>&1 &
server=$!
number=""
read -r -t 30 number <"$scratch/displayfd"
[ -n "$number" ] || { echo "menu_dialog_test: Xvfb did not start: $(cat "$scratch/xvfb.log")"; exit 1; }
export DISPLAY=":$number"

# Starts the program as a launcher starts it from a desktop entry: the marker
# names the program's own process (exec keeps the shell's id).
start_from_menu() {
  bash -c 'export GIO_LAUNCHED_DESKTOP_FILE_PID=$$; exec "$0"' "$planet" >"$scratch/out" 2>"$scratch/err" &
  program=$!
}

# Waits up to 30 s for a window "Error" of process $1; sets dialog (empty
# when the process ended first or none came).
wait_for_dialog() {
  local pid=$1 id
  dialog=""
  for _ in $(seq 300); do
    for id in $(xdotool search --name '^Error$' 2>/dev/null); do
      if [ "$(xprop -id "$id" _NET_WM_PID 2>/dev/null)" = "_NET_WM_PID(CARDINAL) = $pid" ]; then
        dialog=$id
        return
      fi
    done
    kill -0 "$pid" 2>/dev/null || return
    sleep 0.1
  done
}

# Waits up to 10 s until window $1 has the keyboard focus; false when not.
wait_for_focus() {
  for _ in $(seq 100); do
    [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ] && return 0
    sleep 0.1
  done
  return 1
}

# Number of dark (text) pixels in the dialog's picture above its button row.
dark_text_pixels() {
  local width height
  import -window "$dialog" "$scratch/dialog.png" 2>/dev/null || { echo 0; return; }
  read -r width height < <(identify -format '%w %h\n' "$scratch/dialog.png")
  convert "$scratch/dialog.png" -crop "${width}x$((height - 48))+0+0" -colorspace Gray -threshold 50% \
    -negate -format '%[fx:round(mean*w*h)]' info:
}

# One way of ending the dialog: the dialog shows the failure and its cause,
# draws text, waits while open, and the way given ends it and the program
# with status 1.
#   check_dialog_ends LABEL ACTION     ACTION: key NAME | click | close
check_dialog_ends() {
  local label=$1 action=$2 text status width height
  start_from_menu
  wait_for_dialog "$program"
  if [ -z "$dialog" ]; then
    wait "$program"
    status=$?
    program=""
    fail "[$label] no dialog appeared; status $status: $(cat "$scratch/out" "$scratch/err")"
    return
  fi
  text=$(xprop -id "$dialog" _PLANET_MESSAGE_TEXT)
  [[ $text == *"could not open the full-screen window with an OpenGL rendering context"* ]] ||
    fail "[$label] the dialog lacks the failure's text: $text"
  [[ $text == *"has no GLX extension, which OpenGL needs"* ]] ||
    fail "[$label] the dialog lacks the cause: $text"
  [ "$(xprop -id "$dialog" _NET_WM_WINDOW_TYPE)" = "_NET_WM_WINDOW_TYPE(ATOM) = _NET_WM_WINDOW_TYPE_DIALOG" ] ||
    fail "[$label] not a dialog window: $(xprop -id "$dialog" _NET_WM_WINDOW_TYPE)"
  [[ $(xprop -id "$dialog" -f _NET_WM_ICON 32c _NET_WM_ICON) == "_NET_WM_ICON(CARDINAL) = 16, 16, "* ]] ||
    fail "[$label] the dialog does not carry the planet icon"
  wait_for_focus "$dialog" || fail "[$label] the dialog never had the keyboard focus"
  local dark
  dark=$(dark_text_pixels)
  [ "${dark:-0}" -gt 300 ] || fail "[$label] the dialog shows no text (${dark:-0} dark pixels)"
  kill -0 "$program" 2>/dev/null || fail "[$label] the program did not wait while its dialog was open"

  case $action in
    key\ *) xdotool key "${action#key }" ;;
    click)
      read -r width height < <(xwininfo -id "$dialog" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w, h}')
      # The OK button: in the middle of the bottom row, above the 16-pixel margin.
      xdotool mousemove --window "$dialog" $((width / 2)) $((height - 24)) click 1
      ;;
    close) "$close_request" "$dialog" || fail "[$label] close_request failed" ;;
  esac
  if ! wait_for_exit "$program"; then
    fail "[$label] the program still runs 10 s after $action"
    kill -9 "$program"
  fi
  wait "$program"
  status=$?
  program=""
  [ "$status" -eq 1 ] || fail "[$label] exit status $status after $action, expected 1"
  grep -q '^Error: could not open the full-screen window' "$scratch/out" ||
    fail "[$label] no error line on stdout: $(cat "$scratch/out")"
}

check_dialog_ends "Return" "key Return"
check_dialog_ends "Escape" "key Escape"
check_dialog_ends "keypad Enter" "key KP_Enter"
check_dialog_ends "OK button" click
check_dialog_ends "close button" close

# Other keys leave the dialog open: once the OK button shows pressed (held
# down after "a" and Space, so the dialog has taken those) the program still
# runs; the button is released off it and Return then ends the dialog.
button_pixel() {
  import -window "$dialog" "$scratch/button.png" 2>/dev/null &&
    convert "$scratch/button.png" -format "%[fx:round(255*p{$1,$2}.intensity)]" info:
}
start_from_menu
wait_for_dialog "$program"
if [ -n "$dialog" ] && wait_for_focus "$dialog"; then
  read -r width height < <(xwininfo -id "$dialog" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w, h}')
  bx=$((width / 2 - 30)) by=$((height - 24))
  xdotool key a space
  xdotool mousemove --window "$dialog" "$bx" "$by" mousedown 1
  pressed=""
  for _ in $(seq 100); do
    shade=$(button_pixel "$bx" "$by")
    [ -n "$shade" ] && [ "$shade" -lt 64 ] && { pressed=yes; break; }
    sleep 0.1
  done
  [ -n "$pressed" ] || fail "[other input] the OK button never showed pressed (shade ${shade:-none})"
  kill -0 "$program" 2>/dev/null || fail "[other input] \"a\" or Space ended the dialog"
  xdotool mousemove --window "$dialog" 4 4 mouseup 1
  xdotool key Return
  if ! wait_for_exit "$program"; then
    fail "[other input] the program still runs after Return"
    kill -9 "$program"
  fi
  wait "$program"
  status=$?
  program=""
  [ "$status" -eq 1 ] || fail "[other input] exit status $status, expected 1"
else
  fail "[other input] no focused dialog"
fi

# Started any other way the program ends at once with its lines and status 1:
#   check_no_dialog LABEL ENV...
check_no_dialog() {
  local label=$1 status
  shift
  env "$@" "$planet" >"$scratch/out" 2>"$scratch/err" &
  program=$!
  if ! wait_for_exit "$program"; then
    fail "[$label] the program waits (a dialog: $(xdotool search --name '^Error$' 2>/dev/null | tr '\n' ' '))"
    kill -9 "$program"
  fi
  wait "$program"
  status=$?
  program=""
  [ "$status" -eq 1 ] || fail "[$label] exit status $status, expected 1"
  grep -q '^Error: ' "$scratch/out" || fail "[$label] no error line on stdout: $(cat "$scratch/out")"
  grep -q '^Error: ' "$scratch/err" || fail "[$label] no error line on stderr: $(cat "$scratch/err")"
}
check_no_dialog "terminal" -u GIO_LAUNCHED_DESKTOP_FILE_PID -u GIO_LAUNCHED_DESKTOP_FILE
check_no_dialog "started in a terminal started from the menu" GIO_LAUNCHED_DESKTOP_FILE_PID=$$ \
  GIO_LAUNCHED_DESKTOP_FILE=/usr/share/applications/planet.desktop
check_no_dialog "marker that is not a number" GIO_LAUNCHED_DESKTOP_FILE_PID=self
check_no_dialog "from the menu without a display" -u DISPLAY GIO_LAUNCHED_DESKTOP_FILE_PID=self

# A failure once the full-screen window is up (no vertex buffers, on a server
# with GLX): the window leaves the screen, so the dialog is not under it, and
# the dialog has the keyboard; Return ends the program with status 1.
mkfifo "$scratch/glxfd"
Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 800x600x24 +extension GLX 3>"$scratch/glxfd" \
  >"$scratch/xvfb-glx.log" 2>&1 &
glx_server=$!
glx_number=""
read -r -t 30 glx_number <"$scratch/glxfd"
if [ -z "$glx_number" ]; then
  fail "[window up] Xvfb with GLX did not start: $(cat "$scratch/xvfb-glx.log")"
else
  DISPLAY=":$glx_number" LP_NUM_THREADS=2 MESA_EXTENSION_OVERRIDE=-GL_ARB_vertex_buffer_object start_from_menu
  DISPLAY=":$glx_number" wait_for_dialog "$program"
  if [ -z "$dialog" ]; then
    wait "$program"
    fail "[window up] no dialog appeared; status $?: $(cat "$scratch/out" "$scratch/err")"
  else
    DISPLAY=":$glx_number" wait_for_focus "$dialog" || fail "[window up] the dialog never had the keyboard focus"
    app=$(DISPLAY=":$glx_number" xdotool search --name '^test$' 2>/dev/null | head -n1)
    [ -n "$app" ] || fail "[window up] the program's window never appeared"
    DISPLAY=":$glx_number" xwininfo -id "$app" 2>/dev/null | grep -q 'Map State: IsUnMapped' ||
      fail "[window up] the full-screen window is still on the screen over the dialog"
    [[ $(DISPLAY=":$glx_number" xprop -id "$dialog" _PLANET_MESSAGE_TEXT) == *GL_ARB_vertex_buffer_object* ]] ||
      fail "[window up] the dialog lacks the failure's text"
    DISPLAY=":$glx_number" xdotool key Return
    if ! wait_for_exit "$program"; then
      fail "[window up] the program still runs after Return"
      kill -9 "$program"
    fi
    wait "$program"
    status=$?
    [ "$status" -eq 1 ] || fail "[window up] exit status $status, expected 1"
  fi
  program=""
  kill "$glx_server" 2>/dev/null
  wait "$glx_server" 2>/dev/null
fi

# The real launcher: gio launch of the desktop entry, with the program found
# on PATH as the entry's Exec names it. gio returns at once; the dialog's
# process is then ended with Return.
if command -v gio >/dev/null 2>&1; then
  mkdir -p "$scratch/bin"
  ln -s "$(realpath "$planet")" "$scratch/bin/planet"
  PATH="$scratch/bin:$PATH" gio launch "$desktop_entry" >"$scratch/gio.out" 2>&1 ||
    fail "[gio launch] gio failed: $(cat "$scratch/gio.out")"
  launched=""
  for _ in $(seq 300); do
    launched=$(xdotool search --name '^Error$' 2>/dev/null | head -n1)
    [ -n "$launched" ] && break
    sleep 0.1
  done
  if [ -z "$launched" ]; then
    fail "[gio launch] no dialog appeared"
  else
    pid=$(xprop -id "$launched" _NET_WM_PID | sed 's/.* = //')
    wait_for_focus "$launched" || fail "[gio launch] the dialog never had the keyboard focus"
    xdotool key Return
    for _ in $(seq 100); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -0 "$pid" 2>/dev/null && { fail "[gio launch] the program still runs after Return"; kill -9 "$pid"; }
  fi
else
  echo "menu_dialog_test: gio is not installed; the check through gio launch is skipped"
fi

finish menu dialog
