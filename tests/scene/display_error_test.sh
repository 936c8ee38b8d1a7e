#!/usr/bin/env bash
# The program where no usable display is: DISPLAY unset, a server that refuses
# the connection (it wants a cookie this client lacks), and a server without
# GLX. Each run ends with status 1, one line on stderr naming the display and
# the cause, the server's own refusal at most once (the connection is tried
# once), and one error line on stdout.
#   display_error_test.sh path/to/planet
set -uo pipefail
planet=$1
scratch=$(mktemp -d)
failures=0
servers=()

# Stops the servers this script started and removes the scratch folder.
cleanup() {
  for pid in "${servers[@]}"; do
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  rm -rf "$scratch"
}
trap cleanup EXIT

# Records one failed check.
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Starts Xvfb with the given options on a free display; sets server_display (":N").
start_server() {
  local name=$1
  shift
  mkfifo "$scratch/$name.fd"
  Xvfb -displayfd 3 -nolisten tcp -screen 0 640x480x24 "$@" 3>"$scratch/$name.fd" >"$scratch/$name.log" 2>&1 &
  servers+=($!)
  local number=""
  read -r -t 30 number <"$scratch/$name.fd"
  [ -n "$number" ] || { echo "display_error_test: Xvfb ($name) did not start: $(cat "$scratch/$name.log")"; exit 1; }
  server_display=":$number"
}

# Runs the program with the environment given and checks status, stderr and stdout.
#   check_failure LABEL STDERR_PATTERN ENV...
check_failure() {
  local label=$1 pattern=$2 status
  shift 2
  env "$@" "$planet" >"$scratch/out" 2>"$scratch/err"
  status=$?
  [ "$status" -eq 1 ] || fail "[$label] exit status $status, expected 1"
  grep -Eq "$pattern" "$scratch/err" || fail "[$label] stderr lacks /$pattern/: $(cat "$scratch/err")"
  [ "$(grep -c '^Error: ' "$scratch/err")" -eq 1 ] || fail "[$label] not one error line on stderr: $(cat "$scratch/err")"
  [ "$(grep -ci 'authorization required' "$scratch/err")" -le 1 ] ||
    fail "[$label] the server's refusal appears more than once: $(cat "$scratch/err")"
  [ "$(wc -l <"$scratch/out")" -eq 1 ] && grep -q '^Error: ' "$scratch/out" ||
    fail "[$label] not one error line on stdout: $(cat "$scratch/out")"
}

check_failure "DISPLAY unset" '^Error: cannot open an X display: DISPLAY is not set' -u DISPLAY
check_failure "no server" '^Error: cannot open the X display ":4242": no X server answers there' DISPLAY=:4242

# A server that takes only clients with a cookie of its file; this client has none.
xauth -f "$scratch/cookies" add :0 . "$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')" >/dev/null 2>&1
start_server refusing -auth "$scratch/cookies"
check_failure "authorization refused" \
  "^Error: cannot open the X display \"$server_display\": the server refused the connection \\(authorization refused" \
  DISPLAY="$server_display" XAUTHORITY="$scratch/none"
grep -qi 'authorization required' "$scratch/err" || fail "[authorization refused] the server's own reason is missing"

start_server no-glx -extension GLX
check_failure "no GLX" "^Error: the X server \"$server_display\" has no GLX extension" DISPLAY="$server_display"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all display error checks passed"
