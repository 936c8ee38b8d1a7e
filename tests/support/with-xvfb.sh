#!/usr/bin/env bash
# Runs one command under its own Xvfb server and returns the command's exit status.
#   tests/support/with-xvfb.sh COMMAND [ARGS...]
# The server (scripts/start-xvfb.sh) picks a free display number itself
# (-displayfd), so several of these can run at once; DISPLAY is exported for
# the command, and the server is stopped afterwards whatever the command did.
# XVFB_SCREEN, when set, is the screen's WxHxDEPTH (1024x768x24 unless given),
# e.g. room for nested outputs; XVFB_ARGS, when set, are more server options
# after ours (e.g. -extension RANDR for a server without RandR: a later option wins).
set -u

if [ $# -eq 0 ]; then
  echo "with-xvfb.sh: no command given" >&2
  exit 2
fi
if ! command -v Xvfb >/dev/null 2>&1; then
  echo "with-xvfb.sh: Xvfb is not installed (bash scripts/install-deps.sh run installs it)" >&2
  exit 2
fi
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/start-xvfb.sh"

workdir=$(mktemp -d "${TMPDIR:-/tmp}/with-xvfb.XXXXXX")
xvfb_pid=""
cleanup() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
  fi
  rm -rf "$workdir"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

# A loaded machine can take long to start a server: 30 s here.
# shellcheck disable=SC2086 # XVFB_ARGS is a list of options
xvfb_wait=30 start_xvfb "$workdir" -screen 0 "${XVFB_SCREEN:-1024x768x24}" +extension RANDR ${XVFB_ARGS:-} || exit 2

export DISPLAY=$xvfb_display
"$@"
status=$?
exit "$status"
