# Sourced by the tests of the Windows program under Wine
# (program_wine_test.sh, program_wine_modes_test.sh). Defines:
#   wine_prepare              makes a scratch prefix unless WINEPREFIX names one
#                             (scripts/test-windows.sh makes one per run), and
#                             quiets Wine's own messages and installer dialogs
#   wine_first_program PROBE  waits until no program of the prefix runs, then
#                             starts the small probe first on this display: the
#                             prefix's desktop lives on the display of the first
#                             program after the server started (a desktop
#                             brought up without a display gives every later
#                             window no context), and a fresh prefix's very
#                             first window has once failed to get its context
#   wine_start EXE ARGS...    starts EXE under Wine in the background (out, err
#                             in $scratch) and waits up to 30 s for its window
#                             "test"; sets run_pid, and window ("" when none)
#   wine_wait_exit SECONDS    waits for run_pid to end; sets run_status (124
#                             when it was still running and had to be ended)
#   wine_finish               waits for this prefix's Wine server to end, so
#                             the next display test starts a fresh desktop
# Expects $scratch (a scratch folder) and a fail function from the caller.

source "$(dirname "${BASH_SOURCE[0]}")/../support/demo_window.sh"

# The prefix, and Wine without debug chatter or Mono and Gecko installer dialogs.
wine_prepare() {
  export WINEDLLOVERRIDES="mscoree,mshtml="
  export WINEDEBUG=-all
  if [ -z "${WINEPREFIX:-}" ]; then
    export WINEPREFIX="$scratch/wineprefix"
    wine wineboot -i >"$scratch/wineboot.log" 2>&1
    wineserver -w
  fi
}

# The probe lists the display modes: the desktop comes up before the program runs.
wine_first_program() {
  local probe=$1 status
  wineserver -w
  wine "$probe" modes >"$scratch/first.out" 2>"$scratch/first.err"
  status=$?
  [ "$status" -eq 0 ] || fail "[first program] the probe ended with $status: $(cat "$scratch/first.out" "$scratch/first.err")"
}

# Starts the program and waits for its window.
wine_start() {
  window=""
  wine "$@" >"$scratch/out" 2>"$scratch/err" &
  run_pid=$!
  wait_for_demo_window "$run_pid"
}

# Waits for the program to end by itself, else ends it.
wine_wait_exit() {
  if wait_for_exit "$run_pid" "$1"; then
    wait "$run_pid"
    run_status=$?
  else
    kill "$run_pid" 2>/dev/null
    wait "$run_pid" 2>/dev/null
    run_status=124
  fi
  run_pid=""
}

# Ends a program this test left running, then waits for the prefix's server to
# end (the desktop quits a moment after the last program); after 20 s it is ended.
wine_finish() {
  if [ -n "${run_pid:-}" ] && kill -0 "$run_pid" 2>/dev/null; then kill "$run_pid" 2>/dev/null; fi
  timeout 20 wineserver -w 2>/dev/null || wineserver -k 2>/dev/null
}
