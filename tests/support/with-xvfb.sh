#!/usr/bin/env bash
# Runs one command under its own Xvfb server and returns the command's exit status.
#   tests/support/with-xvfb.sh COMMAND [ARGS...]
# The server picks a free display number itself (-displayfd), so several of
# these can run at once; DISPLAY is exported for the command, and the server is
# stopped afterwards whatever the command did. XVFB_SCREEN, when set, is the
# screen's WxHxDEPTH (1024x768x24 unless given), e.g. room for nested outputs;
# XVFB_ARGS, when set, are more server options after ours (e.g. -extension
# RANDR for a server without RandR: a later option wins).
set -u

if [ $# -eq 0 ]; then
  echo "with-xvfb.sh: no command given" >&2
  exit 2
fi
if ! command -v Xvfb >/dev/null 2>&1; then
  echo "with-xvfb.sh: Xvfb is not installed (bash scripts/install-deps.sh run installs it)" >&2
  exit 2
fi

workdir=$(mktemp -d "${TMPDIR:-/tmp}/with-xvfb.XXXXXX")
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
# -noreset: without it the server resets each time its last client leaves, and a
# program started just then can find its one connection attempt refused; a
# desktop's server always has clients, so it never does that under users.
Xvfb -displayfd 3 -screen 0 "${XVFB_SCREEN:-1024x768x24}" +extension GLX +extension RANDR -nolisten tcp -noreset \
  ${XVFB_ARGS:-} 3>"$workdir/displayfd" >"$workdir/xvfb.log" 2>&1 &
server=$!

# Xvfb writes the display number once it accepts connections; a server that
# dies first closes the pipe and the read comes back empty.
display=""
read -r -t 30 display <"$workdir/displayfd"
if [ -z "$display" ]; then
  echo "with-xvfb.sh: Xvfb did not start:" >&2
  cat "$workdir/xvfb.log" >&2
  exit 2
fi

export DISPLAY=":$display"
"$@"
status=$?
exit "$status"
