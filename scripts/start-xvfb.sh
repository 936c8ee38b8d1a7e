# Sourced by the scripts that need a private X server (scripts/run.sh,
# bench/run-frame-bench.sh). Defines:
#   start_xvfb DIR SCREEN_ARGS...  starts Xvfb with GLX on a free display number,
#     its log in DIR/xvfb.log, and waits until it accepts connections; sets
#     xvfb_pid and xvfb_display (":N"). Returns 1, with the log on standard
#     error, when the server does not come up within ten seconds.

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
