#!/usr/bin/env bash
# Checks what the build needs (installing with apt what is missing, where apt
# can), builds in build/ and runs the demo; any arguments go to the program
# (strip width, primitive restart).
# Without a reachable display the demo runs under its own Xvfb for a few
# seconds: a screenshot is saved as planet.png, Escape closes the demo and its
# exit status is reported.
#   scripts/run.sh [WIDTH [RESTART]]   WIDTH, RESTART: integers, as build/planet takes them
#   scripts/run.sh --version           the program's version line
#   scripts/run.sh --help              prints this and does nothing else
# (build/planet --help lists the program's arguments and controls.)
set -euo pipefail
case "${1:-}" in
  --help | -h)
    echo "usage: scripts/run.sh [WIDTH [RESTART]]"
    sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"
    exit 0
    ;;
  --version)
    [ $# -eq 1 ] || { echo "run.sh: --version takes nothing after it" >&2; exit 2; }
    ;;
  *)
    [ $# -le 2 ] || { echo "run.sh: unknown argument '$3' (accepted: WIDTH [RESTART], --version, --help)" >&2; exit 2; }
    for argument in "$@"; do
      [[ $argument =~ ^[+-]?[0-9]+$ ]] || {
        echo "run.sh: unknown argument '$argument' (accepted: WIDTH [RESTART] as integers, --version, --help)" >&2
        exit 2
      }
    done
    ;;
esac
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh run
cmake --preset release >/dev/null
# Only the program (and the watcher it depends on): the tests build with scripts/test.sh.
cmake --build build -j"$(nproc)" --target planet_demo

# True when DISPLAY names an X server that answers (without xdpyinfo to ask,
# when DISPLAY is set: the program then says itself what is wrong).
display_reachable() {
  [ -n "${DISPLAY:-}" ] && { ! command -v xdpyinfo >/dev/null 2>&1 || xdpyinfo >/dev/null 2>&1; }
}

if display_reachable; then
  exec build/planet "$@"
fi

# Only the headless run needs Xvfb, the fonts and the screenshot tools.
bash scripts/install-deps.sh headless
echo "No display reachable: running the demo under Xvfb (1024x768x24) for a few seconds."
workdir=$(mktemp -d)
xvfb_pid=""
demo_pid=""
# Ends what this script started, by process id, and removes the scratch folder.
cleanup() {
  if [ -n "$demo_pid" ] && kill -0 "$demo_pid" 2>/dev/null; then kill "$demo_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ] && kill -0 "$xvfb_pid" 2>/dev/null; then kill "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$workdir"
}
trap cleanup EXIT

source scripts/start-xvfb.sh
start_xvfb "$workdir" -screen 0 1024x768x24 || exit 1
export DISPLAY="$xvfb_display"
export LP_NUM_THREADS=2

build/planet "$@" &
demo_pid=$!

# Wait for the window "test" to appear, or for the demo to end early.
source tests/support/demo_window.sh
wait_for_demo_window "$demo_pid"

if [ -z "$window" ]; then
  status=0
  wait "$demo_pid" || status=$?
  demo_pid=""
  echo "The demo ended before its window appeared; exit status $status."
  exit "$status"
fi

sleep 4
import -window root planet.png
echo "Screenshot saved as $(pwd)/planet.png"

xdotool key Escape
status=0
if ! wait_for_exit "$demo_pid"; then
  echo "The demo did not close on Escape; ending it." >&2
  kill "$demo_pid" 2>/dev/null || true
fi
wait "$demo_pid" || status=$?
demo_pid=""
echo "The demo closed on Escape with exit status $status."
exit "$status"
