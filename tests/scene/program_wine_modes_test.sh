#!/usr/bin/env bash
# The Windows program's display mode under Wine on a real Xorg with the dummy
# video driver (run it through tests/support/with-xorg-dummy.sh with
# tests/platform/modes_xorg_dummy.conf; the desktop starts at 1024x768, 60 Hz).
# While the program runs the mode is the one the shell's rule picks from the
# list Wine gives (Wine lists the highest rate first, so that is the highest
# rate, not 100 Hz); after Escape and after a close request the desktop's mode
# is back. A failure after the mode changed (a context without vertex buffers,
# a Fatal report from the full-screen window) shows its message box with the
# desktop's mode already back. Exit status 77 (a skip) where no such Xorg can
# run.
#   program_wine_modes_test.sh planet.exe wine_probe.exe
# WINE_TEST_PROGRAM, when set, names the planet.exe to run instead of the first
# argument (scripts/test-windows.sh sets it to the one unpacked from the zip).
set -uo pipefail
planet=${WINE_TEST_PROGRAM:-$1}
echo "testing $planet"
probe=$2
if [ -n "${XORG_DUMMY_UNAVAILABLE:-}" ]; then
  echo "skipped: no Xorg with the dummy driver here: $XORG_DUMMY_UNAVAILABLE"
  exit 77
fi
source "$(dirname "${BASH_SOURCE[0]}")/../support/script_support.sh"
run_pid=""
source "$(dirname "$0")/wine_run.sh"

# Ends what this script started (at exit, before the scratch folder goes).
cleanup() {
  wine_finish
}

# The primary output's current mode as the server shows it, e.g. 1024x768_60.
server_mode() {
  xrandr -q 2>/dev/null | awk '/ connected primary/ { inside = 1; next }
    inside && /^[^ ]/ { inside = 0 }
    inside && /\*/ { print $1; exit }'
}

# Polls for up to 15 seconds until the server shows the given mode.
wait_for_mode() {
  for _ in $(seq 150); do
    [ "$(server_mode)" = "$1" ] && return 0
    sleep 0.1
  done
  [ "$(server_mode)" = "$1" ]
}

wine_prepare
desktop=$(server_mode)
[ "$desktop" = "1024x768_60" ] || fail "the desktop starts at '$desktop', not 1024x768_60"

# The shell's rule over Wine's list: among the modes of the desktop's size and
# depth, the highest rate at or below 100, unless a rate above 100 came first;
# a rate above 100 is replaced only by a lower one above 100.
wine_first_program "$probe"
cp "$scratch/first.out" "$scratch/modes"
echo "modes as Wine lists them: $(tr '\n' ' ' <"$scratch/modes")"
current=$(sed -n 's/^current //p' "$scratch/modes")
size_depth=${current%@*}
expected_rate=$(awk -v want="$size_depth" -F@ '$1 == want {
    f = $2 + 0
    if ((f <= 100 && f >= c) || (f > 100 && (c == 0 || f < c))) c = f
  } END { print c + 0 }' "$scratch/modes")
echo "the shell's rule picks ${size_depth}@${expected_rate}"
expected_mode="${size_depth%x*}_${expected_rate}"

# One run: the mode changes to the expected one, the end given by $1 puts the desktop's mode back.
check_mode_run() {
  local label=$1 seen
  wine_start "$planet"
  if [ -z "$window" ]; then
    wine_wait_exit 1
    fail "[$label] no window; status $run_status: $(cat "$scratch/out" "$scratch/err")"
    return
  fi
  wait_for_mode "$expected_mode"
  seen=$(server_mode)
  echo "[$label] the server shows $seen while the program runs"
  [ "$seen" = "$expected_mode" ] || fail "[$label] mode $seen while running, expected $expected_mode"
  sleep 1
  if [ "$label" = "Escape" ]; then
    xdotool key Escape
  else
    wine "$probe" close >"$scratch/probe.out" 2>&1 || fail "[$label] the probe failed: $(cat "$scratch/probe.out")"
  fi
  wine_wait_exit 10
  [ "$run_status" -eq 0 ] || fail "[$label] exit status $run_status"
  wait_for_mode "$desktop" || fail "[$label] the desktop's mode is not back: $(server_mode)"
}

check_mode_run Escape
check_mode_run "close request"

# A failing full-screen program (env arguments): while its message box is up
# the server shows the desktop's mode; OK ends it with the status given.
check_box_mode() {
  local label=$1 status=$2 seen
  shift 2
  env "$@" >"$scratch/out" 2>"$scratch/err" &
  run_pid=$!
  if wine "$probe" box-open 60 >"$scratch/box" 2>&1; then
    seen=$(server_mode)
    echo "[$label] the server shows $seen while the box is up"
    [ "$seen" = "$desktop" ] || fail "[$label] mode $seen while the box is up, expected the desktop's $desktop"
    wine "$probe" box 5 >"$scratch/box" 2>&1 || fail "[$label] the box could not be closed: $(cat "$scratch/box")"
  else
    fail "[$label] no message box: $(cat "$scratch/box" "$scratch/out" "$scratch/err")"
  fi
  wine_wait_exit 10
  [ "$run_status" -eq "$status" ] || fail "[$label] exit status $run_status after OK, expected $status"
  wait_for_mode "$desktop" || fail "[$label] the desktop's mode is not back at the end: $(server_mode)"
}

check_box_mode "no vertex buffers" 1 MESA_EXTENSION_OVERRIDE=-GL_ARB_vertex_buffer_object wine "$planet"
check_box_mode "Fatal report" 1 wine "$probe" fatal-fullscreen "out of planets"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all display-mode checks under Wine passed"
