#!/usr/bin/env bash
# Runs one command under its own Xephyr server, nested on the display given in
# DISPLAY (run this through tests/support/with-xvfb.sh), and returns the
# command's exit status.
#   tests/support/with-xephyr.sh COMMAND [ARGS...]
# XEPHYR_SCREEN is the screen's WxHxDEPTH (1024x768x24 unless given);
# XEPHYR_ROTATE, when set (left, right or inverted), turns the screen so before
# the command runs, as a portrait monitor is. The server picks a free display
# number itself (-displayfd); DISPLAY is exported for the command, and the
# server is stopped afterwards whatever the command did. Exits 77 when Xephyr
# is not installed, so a test can count as skipped.
set -u

if [ $# -eq 0 ]; then
  echo "with-xephyr.sh: no command given" >&2
  exit 2
fi
if ! command -v Xephyr >/dev/null 2>&1; then
  echo "with-xephyr.sh: Xephyr is not installed (bash scripts/install-deps.sh test installs it)" >&2
  exit 77
fi
if [ -z "${DISPLAY:-}" ]; then
  echo "with-xephyr.sh: no outer display (run it through tests/support/with-xvfb.sh)" >&2
  exit 2
fi

source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/start-xvfb.sh"

workdir=$(mktemp -d "${TMPDIR:-/tmp}/with-xephyr.XXXXXX")
x_server_pid=""
cleanup() {
  if [ -n "$x_server_pid" ]; then
    kill "$x_server_pid" 2>/dev/null
    wait "$x_server_pid" 2>/dev/null
  fi
  rm -rf "$workdir"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

xvfb_wait=30 start_x_server "$workdir" Xephyr -screen "${XEPHYR_SCREEN:-1024x768x24}" || exit 2

export DISPLAY=$x_server_display
if [ -n "${XEPHYR_ROTATE:-}" ]; then
  # xrandr waits for the server's answer, so the screen is turned once it returns.
  if ! xrandr -o "$XEPHYR_ROTATE" 2>"$workdir/xrandr.log"; then
    echo "with-xephyr.sh: xrandr -o $XEPHYR_ROTATE failed: $(cat "$workdir/xrandr.log")" >&2
    exit 2
  fi
fi
"$@"
status=$?
exit "$status"
