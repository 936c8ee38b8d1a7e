# Sourced by the scripts that need a private X server (scripts/run.sh,
# bench/run-frame-bench.sh). Defines:
#   start_xvfb DIR SCREEN_ARGS...  starts Xvfb with GLX on a free display number,
#     its log in DIR/xvfb.log, and waits until it accepts connections; sets
#     xvfb_pid and xvfb_display (":N"). Returns 1, with the log on standard
#     error, when the server does not come up within ten seconds.
#   source scripts/start-xvfb.sh; start_xvfb DIR SCREEN_ARGS...
# Run as a program it only answers --help; it starts nothing itself.

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  if [ "${1:-}" = --help ] || [ "${1:-}" = -h ]; then
    echo "usage: source scripts/start-xvfb.sh; start_xvfb DIR SCREEN_ARGS..."
    sed -n '1,/^[^#]/s/^# \{0,1\}//p' "$0"
    exit 0
  fi
  echo "start-xvfb.sh: ${1:+unknown argument '$1': }it is sourced by other scripts, not run (--help says how)" >&2
  exit 2
fi

# Starts a private Xvfb and waits for its display number.
start_xvfb() {
  local dir=$1
  shift
  Xvfb -displayfd 3 "$@" +extension GLX -nolisten tcp -noreset 3>"$dir/display" 2>"$dir/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$dir/display" ] && break
    sleep 0.1
  done
  if [ ! -s "$dir/display" ]; then
    echo "Xvfb did not start:" >&2
    cat "$dir/xvfb.log" >&2
    return 1
  fi
  xvfb_display=":$(head -n1 "$dir/display")"
}
