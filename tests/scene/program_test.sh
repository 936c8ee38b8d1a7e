#!/usr/bin/env bash
# The program end to end, under an X display with GLX (run it through
# tests/support/with-xvfb.sh): bad command lines are refused before any window
# opens; good ones start, draw, take Space and exit 0 on Escape.
#   program_test.sh path/to/planet
set -uo pipefail
planet=$1
source "$(dirname "${BASH_SOURCE[0]}")/../support/script_support.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../support/demo_window.sh"
demo_pid=""
launcher=()  # put before the program by check_run, e.g. (env NAME=value)

# Ends the demo if this script left it running (at exit, before the scratch folder goes).
cleanup() {
  if [ -n "$demo_pid" ] && kill -0 "$demo_pid" 2>/dev/null; then kill "$demo_pid" 2>/dev/null; fi
}

# A bad command line: exit 2, exactly one line on stderr naming what is accepted, nothing on
# stdout. DISPLAY names no server, so a program that tried to open its window would end with 1.
check_refused() {
  local label="$*" status
  DISPLAY=:4242 "$planet" "$@" >"$scratch/out" 2>"$scratch/err"
  status=$?
  [ "$status" -eq 2 ] || fail "[$label] exit status $status, expected 2"
  [ "$(wc -l <"$scratch/err")" -eq 1 ] || fail "[$label] stderr is not one line: $(cat "$scratch/err")"
  grep -q "2 or more" "$scratch/err" || fail "[$label] message does not name the accepted widths"
  grep -q "0 (degenerate joins) or 1" "$scratch/err" || fail "[$label] message does not name the restart values"
  [ ! -s "$scratch/out" ] || fail "[$label] unexpected output: $(cat "$scratch/out")"
}

check_refused 0
check_refused 1
check_refused -5
check_refused abc
check_refused ""
check_refused 99999999999999999999
check_refused 2147483648
check_refused 1 1 extra

# --help and --version: their text on stdout, nothing on stderr, status 0, and no
# window (DISPLAY names no server, so trying to open one would end with 1).
check_text() {
  local label=$1 pattern=$2 status
  DISPLAY=:4242 "$planet" "$label" extra >"$scratch/out" 2>"$scratch/err"
  status=$?
  [ "$status" -eq 0 ] || fail "[$label] exit status $status, expected 0: $(cat "$scratch/err")"
  [ ! -s "$scratch/err" ] || fail "[$label] unexpected stderr: $(cat "$scratch/err")"
  grep -Eq "$pattern" "$scratch/out" || fail "[$label] stdout lacks /$pattern/: $(cat "$scratch/out")"
}
check_text --help "^usage: planet \[WIDTH \[RESTART\]\]$"
grep -q "^Controls:" "$scratch/out" || fail "[--help] no controls: $(cat "$scratch/out")"
# The terminal keeps its two columns.
grep -q "^  --version  print the version and exit$" "$scratch/out" || fail "[--help] the terminal text lost its columns: $(cat "$scratch/out")"
check_text --version "^planet ${PLANET_VERSION_EXPECTED:-[0-9]+\.[0-9]+\.[0-9]+}$"
# The version line first, then the copyright of LICENSE, the licence's name and no warranty.
[ "$(wc -l <"$scratch/out")" -eq 5 ] || fail "[--version] not five lines: $(cat "$scratch/out")"
head -n1 "$scratch/out" | grep -Eqx "planet [0-9]+\.[0-9]+\.[0-9]+" || fail "[--version] line 1 is not the version line"
licence_copyright=$(grep -m1 '^Copyright (c) ' "$(dirname "$0")/../../LICENSE" | sed 's/^Copyright (c)/Copyright (C)/')
[ -n "$licence_copyright" ] && [ "$(sed -n 2p "$scratch/out")" = "$licence_copyright" ] ||
  fail "[--version] line 2 is not LICENSE's copyright line '$licence_copyright': $(sed -n 2p "$scratch/out")"
grep -qx "License: MIT <https://opensource.org/licenses/MIT>" "$scratch/out" || fail "[--version] no licence line"
grep -qx "There is NO WARRANTY, to the extent permitted by law." "$scratch/out" || fail "[--version] no warranty line"
# Output that cannot be written is a failure, not a silent success: status 1
# and one line on stderr naming what could not be written and why.
for request in "--help:help text" "--version:version"; do
  option=${request%%:*}
  DISPLAY=:4242 "$planet" "$option" >/dev/full 2>"$scratch/err"
  status=$?
  [ "$status" -eq 1 ] || fail "[$option >/dev/full] exit status $status, expected 1"
  [ "$(wc -l <"$scratch/err")" -eq 1 ] &&
    grep -q "^Error: could not write the ${request#*:} to standard output (No space left on device)$" "$scratch/err" ||
    fail "[$option >/dev/full] not the one line: $(cat "$scratch/err")"
done

# No display: one clear line, a non-zero status.
DISPLAY=:4242 "$planet" >"$scratch/out" 2>"$scratch/err"
status=$?
[ "$status" -ne 0 ] || fail "[no display] exit status 0"
grep -q "^Error: " "$scratch/out" || fail "[no display] no error line: $(cat "$scratch/out" "$scratch/err")"

# Starts the demo with the arguments and waits for its window; fails the check and
# returns 1 when none appears. The caller declares window.
start_demo() {
  local label=$1
  shift
  "${launcher[@]}" "$planet" "$@" >"$scratch/out" 2>"$scratch/err" &
  demo_pid=$!
  wait_for_demo_window "$demo_pid"
  if [ -z "$window" ]; then
    wait "$demo_pid"
    fail "[$label] no window; status $?: $(cat "$scratch/out" "$scratch/err")"
    demo_pid=""
    return 1
  fi
}

# Presses the key (xdotool's name) that should end the demo and checks it ends with 0.
close_demo() {
  local label=$1 key=$2 status
  xdotool key "$key"
  if ! wait_for_exit "$demo_pid"; then
    fail "[$label] still running 10 s after $key"
    kill "$demo_pid"
  fi
  wait "$demo_pid"
  status=$?
  demo_pid=""
  [ "$status" -eq 0 ] || fail "[$label] exit status $status after $key"
}

# Waits until the demo draws (the first frame can take seconds on a loaded
# machine: look again until the screen is no longer black, or 20 s pass), then
# presses Space and gives it the same time to switch to the white unlit
# drawing. Fails the check and returns 1 when either does not happen.
show_unlit_drawing() {
  local label=$1 lit unlit
  for _ in $(seq 40); do
    lit=$(screen_mean)
    awk -v m="$lit" 'BEGIN { exit !(m > 0.01) }' && break
    sleep 0.5
  done
  if ! awk -v m="$lit" 'BEGIN { exit !(m > 0.01) }'; then
    fail "[$label] the lit screen is black (mean $lit)"
    return 1
  fi
  sleep 0.5
  lit=$(screen_mean)
  xdotool key space
  for _ in $(seq 40); do
    sleep 0.5
    unlit=$(screen_mean)
    awk -v a="$lit" -v b="$unlit" 'BEGIN { exit !(b > a) }' && break
  done
  if ! awk -v a="$lit" -v b="$unlit" 'BEGIN { exit !(b > a) }'; then
    fail "[$label] Space did not switch to white drawing (mean $lit, then $unlit)"
    return 1
  fi
}

# A good command line: the window appears, draws, takes Space, and Escape ends the run with 0.
check_run() {
  local label="$*" window=""
  start_demo "$label" "$@" || return
  show_unlit_drawing "$label"
  close_demo "$label" Escape
  [ "${#launcher[@]}" -ne 0 ] || [ ! -s "$scratch/err" ] || fail "[$label] unexpected stderr: $(cat "$scratch/err")"
}

check_run
check_run 50
check_run 12 0
check_run 300 abc

# The window says who owns it (a desktop's force-quit ends the process by
# _NET_WM_PID) and carries the planet icon of the desktop entry: _NET_WM_ICON
# holds the 16 to 128 pixel icons of data/icons, pixel for pixel, as ARGB.
check_window_properties() {
  local window="" icons size
  icons="$(dirname "${BASH_SOURCE[0]}")/../../data/icons/hicolor"
  start_demo "window properties" || return
  [ "$(xprop -id "$window" _NET_WM_PID)" = "_NET_WM_PID(CARDINAL) = $demo_pid" ] ||
    fail "[window properties] _NET_WM_PID is not $demo_pid: $(xprop -id "$window" _NET_WM_PID)"
  [ "$(xprop -id "$window" WM_CLIENT_MACHINE)" = "WM_CLIENT_MACHINE(STRING) = \"$(uname -n)\"" ] ||
    fail "[window properties] WM_CLIENT_MACHINE is not $(uname -n): $(xprop -id "$window" WM_CLIENT_MACHINE)"
  xprop -id "$window" -f _NET_WM_ICON 32c _NET_WM_ICON | sed 's/^[^=]*= //; s/, /\n/g' >"$scratch/icon"
  : >"$scratch/icon.expected"
  for size in 16 32 48 64 128; do
    printf '%s\n%s\n' "$size" "$size" >>"$scratch/icon.expected"
    convert "$icons/${size}x${size}/apps/planet.png" -depth 8 rgba:- | od -An -v -tu1 -w4 |
      awk '{ printf "%.0f\n", $4 * 16777216 + $1 * 65536 + $2 * 256 + $3 }' >>"$scratch/icon.expected"
  done
  cmp -s "$scratch/icon" "$scratch/icon.expected" ||
    fail "[window properties] _NET_WM_ICON is not the planet icon at 16 to 128 pixels" \
      "($(wc -l <"$scratch/icon") values, $(wc -l <"$scratch/icon.expected") expected; first difference:" \
      "$(cmp "$scratch/icon" "$scratch/icon.expected" 2>&1 | head -n1))"
  close_demo "window properties" Escape
}
check_window_properties

# Keys while Alt is held are system keys: Alt+W does not move the camera (W alone does),
# and Alt+F4 closes the demo with 0. Unlit drawing is white, so the screen's mean
# brightness grows as the camera comes closer to the planets.
check_system_keys() {
  local before after_alt after_w window=""
  start_demo "system keys" || return
  # The camera is compared from the unlit drawing once it shows, not after a
  # fixed pause that a slow first frame can outlast.
  if ! show_unlit_drawing "system keys"; then
    close_demo "system keys" Escape
    return
  fi
  sleep 0.5
  before=$(screen_mean)
  xdotool keydown alt+w
  sleep 1.5
  xdotool keyup alt+w
  sleep 0.5
  after_alt=$(screen_mean)
  awk -v a="$before" -v b="$after_alt" 'BEGIN { exit !(b < 1.1 * a) }' ||
    fail "[system keys] Alt+W moved the camera (mean $before, then $after_alt)"
  xdotool keydown w
  sleep 1.5
  xdotool keyup w
  sleep 0.5
  after_w=$(screen_mean)
  awk -v a="$after_alt" -v b="$after_w" 'BEGIN { exit !(b > 1.2 * a) }' ||
    fail "[system keys] W did not move the camera (mean $after_alt, then $after_w)"
  close_demo "system keys" alt+F4
}
check_system_keys

# Restart asked for where the context lacks it (Mesa hides the extension): one warning,
# degenerate joins, a normal run.
launcher=(env MESA_EXTENSION_OVERRIDE=-GL_NV_primitive_restart)
check_run 12 1
grep -q "^Warning: primitive restart was asked for" "$scratch/out" ||
  fail "[restart missing] no warning: $(cat "$scratch/out")"
# Any non-zero RESTART asks for restart (256 too, whose low 8 bits are 0); a third argument is ignored.
check_run 12 256 extra
grep -q "^Warning: primitive restart was asked for" "$scratch/out" ||
  fail "[12 256 extra] restart not asked for: $(cat "$scratch/out")"
launcher=()

# No vertex-buffer support: one error line and status 1.
MESA_EXTENSION_OVERRIDE=-GL_ARB_vertex_buffer_object "$planet" >"$scratch/out" 2>"$scratch/err"
status=$?
[ "$status" -eq 1 ] || fail "[no buffers] exit status $status, expected 1"
grep -q "^Error: .*GL_ARB_vertex_buffer_object" "$scratch/out" ||
  fail "[no buffers] no error line: $(cat "$scratch/out")"

finish program
