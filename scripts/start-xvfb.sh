# The one Xvfb starter, sourced by whatever needs a private X server
# (scripts/run.sh, bench/run-frame-bench.sh, tests/support/with-xvfb.sh). Defines:
#   start_xvfb DIR SERVER_ARGS...  starts Xvfb with GLX on a free display number
#     (-displayfd), its log in DIR/xvfb.log, and waits until it accepts
#     connections; sets xvfb_pid and xvfb_display (":N"). SERVER_ARGS come after
#     ours, so a later -extension wins. Returns 1, with the log on standard
#     error, when the server ends or does not come up within xvfb_wait seconds
#     (10 unless set).
#   start_x_server DIR SERVER SERVER_ARGS...  the same for another server (Xephyr),
#     setting x_server_pid and x_server_display.
#   source scripts/start-xvfb.sh; start_xvfb DIR SERVER_ARGS...
# Run as a program it only answers --help; it starts nothing itself.

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  if [ "${1:-}" = --help ] || [ "${1:-}" = -h ]; then
    echo "usage: source scripts/start-xvfb.sh; start_xvfb DIR SERVER_ARGS..."
    sed -n '1,/^[^#]/s/^# \{0,1\}//p' "$0"
    exit 0
  fi
  echo "start-xvfb.sh: ${1:+unknown argument '$1': }it is sourced by other scripts, not run (--help says how)" >&2
  exit 2
fi

# Starts a private X server (Xvfb, or Xephyr nested in DISPLAY) with GLX on a
# free display number and waits until it accepts connections; sets x_server_pid
# and x_server_display. The log is DIR/NAME.log, NAME the server's in lower case.
start_x_server() {
  local dir=$1 server=$2 number="" log
  shift 2
  log=$dir/$(echo "$server" | tr '[:upper:]' '[:lower:]').log
  rm -f "$dir/display"
  mkfifo "$dir/display" || return 1
  # -noreset: without it the server resets each time its last client leaves, and a
  # program started just then can find its one connection attempt refused; a
  # desktop's server always has clients, so it never does that under users.
  "$server" -displayfd 3 +extension GLX -nolisten tcp -noreset "$@" 3>"$dir/display" >"$log" 2>&1 &
  x_server_pid=$!
  # The server writes the display number once it accepts connections; a server
  # that dies first closes the pipe and the read comes back empty.
  read -r -t "${xvfb_wait:-10}" number <"$dir/display"
  if [ -z "$number" ]; then
    echo "${0##*/}: $server did not start:" >&2
    cat "$log" >&2
    return 1
  fi
  x_server_display=":$number"
}

# Starts a private Xvfb and waits for its display number.
start_xvfb() {
  local status=0
  start_x_server "$1" Xvfb "${@:2}" || status=1
  xvfb_pid=$x_server_pid
  xvfb_display=${x_server_display:-}
  return "$status"
}
