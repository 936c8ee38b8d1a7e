# The one Xvfb starter, sourced by whatever needs a private X server
# (scripts/run.sh, bench/run-frame-bench.sh, tests/support/with-xvfb.sh). Defines:
#   start_xvfb DIR SERVER_ARGS...  starts Xvfb with GLX on a free display number
#     (-displayfd), its log in DIR/xvfb.log, and waits until it accepts
#     connections; sets xvfb_pid and xvfb_display (":N"). SERVER_ARGS come after
#     ours, so a later -extension wins. Returns 1, with the log on standard
#     error, when the server ends or does not come up within xvfb_wait seconds
#     (10 unless set).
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

# Starts a private Xvfb and waits for its display number.
start_xvfb() {
  local dir=$1 number=""
  shift
  rm -f "$dir/display"
  mkfifo "$dir/display" || return 1
  # -noreset: without it the server resets each time its last client leaves, and a
  # program started just then can find its one connection attempt refused; a
  # desktop's server always has clients, so it never does that under users.
  Xvfb -displayfd 3 +extension GLX -nolisten tcp -noreset "$@" 3>"$dir/display" >"$dir/xvfb.log" 2>&1 &
  xvfb_pid=$!
  # Xvfb writes the display number once it accepts connections; a server that
  # dies first closes the pipe and the read comes back empty.
  read -r -t "${xvfb_wait:-10}" number <"$dir/display"
  if [ -z "$number" ]; then
    echo "${0##*/}: Xvfb did not start:" >&2
    cat "$dir/xvfb.log" >&2
    return 1
  fi
  xvfb_display=":$number"
}
