#!/usr/bin/env bash
# Runs one command under its own real Xorg server with the dummy video driver
# and returns the command's exit status.
#   tests/support/with-xorg-dummy.sh CONFIG COMMAND [ARGS...]
# The server picks a free display number itself (-displayfd); DISPLAY (and the
# server's process id, XORG_DUMMY_PID) is exported for the command and the
# server is stopped afterwards whatever the command did. When no Xorg can run
# here (not root, no dummy driver, the server fails to start), the command
# still runs, without DISPLAY and with XORG_DUMMY_UNAVAILABLE holding the
# reason, so tests can skip and say why.
set -u

if [ $# -lt 2 ]; then
  echo "with-xorg-dummy.sh: usage: with-xorg-dummy.sh CONFIG COMMAND [ARGS...]" >&2
  exit 2
fi
config=$(realpath "$1")
shift

run_without() {
  echo "with-xorg-dummy.sh: $1" >&2
  export XORG_DUMMY_UNAVAILABLE="$1"
  unset DISPLAY
  "${command[@]}"
  exit $?
}
command=("$@")

if [ "$(id -u)" -ne 0 ]; then
  run_without "Xorg with the dummy driver needs root here"
fi
if ! command -v Xorg >/dev/null 2>&1; then
  run_without "Xorg is not installed (bash scripts/install-deps.sh test installs xserver-xorg-core)"
fi
if [ ! -e /usr/lib/xorg/modules/drivers/dummy_drv.so ] && [ ! -e /usr/lib64/xorg/modules/drivers/dummy_drv.so ]; then
  run_without "the dummy video driver is not installed (xserver-xorg-video-dummy)"
fi

workdir=$(mktemp -d "${TMPDIR:-/tmp}/with-xorg-dummy.XXXXXX")
mkdir "$workdir/configdir"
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

# Why these flags: no VT or input devices exist in a container (-novtswitch,
# -sharevts, AutoAddDevices off in the config); an empty -configdir keeps the
# system's config snippets out; -noreset keeps the server up between clients.
mkfifo "$workdir/displayfd"
Xorg -displayfd 3 -config "$config" -configdir "$workdir/configdir" -noreset -nolisten tcp \
  -novtswitch -sharevts -logfile "$workdir/xorg.log" \
  3>"$workdir/displayfd" </dev/null >"$workdir/xorg.out" 2>&1 &
server=$!

display=""
read -r -t 30 display <"$workdir/displayfd"
if [ -z "$display" ]; then
  reason="Xorg did not start: $(grep -m1 -E '\(EE\) .*(Fatal|no screens|failed)' "$workdir/xorg.log" 2>/dev/null |
    sed -e 's/^\[ *[0-9.]*\] //' -e 's/(EE) *$//')"
  run_without "$reason"
fi

export DISPLAY=":$display"
# For tests of a server that goes away while a program runs.
export XORG_DUMMY_PID="$server"
"${command[@]}"
status=$?
exit "$status"
