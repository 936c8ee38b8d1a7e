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

workdir=$(mktemp -d "${TMPDIR:-/tmp}/with-xephyr.XXXXXX")
server=""
cleanup() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
  fi
  rm -rf "$workdir"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

mkfifo "$workdir/displayfd"
Xephyr -displayfd 3 -screen "${XEPHYR_SCREEN:-1024x768x24}" +extension GLX -nolisten tcp -noreset \
  3>"$workdir/displayfd" >"$workdir/xephyr.log" 2>&1 &
server=$!

# Xephyr writes the display number once it accepts connections; a server that
# dies first closes the pipe and the read comes back empty.
display=""
read -r -t 30 display <"$workdir/displayfd"
if [ -z "$display" ]; then
  echo "with-xephyr.sh: Xephyr did not start:" >&2
  cat "$workdir/xephyr.log" >&2
  exit 2
fi

export DISPLAY=":$display"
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
