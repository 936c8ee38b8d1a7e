#!/usr/bin/env bash
# The program where no usable display is: DISPLAY unset, a server that refuses
# the connection (it wants a cookie this client lacks), a server without GLX,
# an untrusted connection (ssh -X), a screen the server lacks, indirect
# rendering refused, and the process's own descriptor and memory limits. Each
# run ends with status 1, one line on stderr naming the display and the cause
# (and the way out), the server's own refusal at most once, and one error line
# on stdout.
#   display_error_test.sh path/to/planet
set -uo pipefail
planet=$1
source "$(dirname "${BASH_SOURCE[0]}")/../support/script_support.sh"
servers=()

# Stops the servers this script started (at exit, before the scratch folder goes).
cleanup() {
  for pid in "${servers[@]}"; do
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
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

# Put before the program by check_failure, e.g. a shell that sets a limit first.
wrap=()

# Runs the program with the environment given and checks status, stderr and stdout.
#   check_failure LABEL STDERR_PATTERN ENV...
check_failure() {
  local label=$1 pattern=$2 status
  shift 2
  "${wrap[@]}" env "$@" "$planet" >"$scratch/out" 2>"$scratch/err"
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

# A connection the server treats as untrusted, as ssh -X makes it by default
# (its cookie made with xauth generate ... untrusted): GLX is hidden from it.
xauth -f "$scratch/keys" add :0 . "$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')" >/dev/null 2>&1
start_server untrusting -auth "$scratch/keys" +extension SECURITY -noreset
xauth -f "$scratch/keys" list | awk '{print $3}' >"$scratch/key"
xauth -f "$scratch/trusted" add "$server_display" . "$(cat "$scratch/key")" >/dev/null 2>&1
XAUTHORITY="$scratch/trusted" xauth -f "$scratch/untrusted" generate "$server_display" . untrusted >/dev/null 2>&1 ||
  fail "[untrusted] xauth could not make an untrusted cookie"
check_failure "untrusted" \
  "^Error: the X server \"$server_display\" hides GLX from this client, as it does for an untrusted connection \(ssh -X\): use trusted forwarding \(ssh -Y" \
  DISPLAY="$server_display" XAUTHORITY="$scratch/untrusted"
# The same server trusts its own cookie: no such line then (the program runs).
grep -q "Extension.*SECURITY\|SECURITY" <(XAUTHORITY="$scratch/trusted" DISPLAY="$server_display" xdpyinfo) ||
  fail "[untrusted] the trusted connection does not see the SECURITY extension"

# A screen the server does not have.
start_server one-screen
check_failure "no screen 5" \
  "^Error: cannot open the X display \"$server_display.5\": the server has no screen 5 \(it has 1; screen 0 is \"$server_display.0\"\)" \
  DISPLAY="$server_display.5"

# Indirect rendering asked for where the server refuses it (Xvfb's default).
check_failure "indirect refused" \
  "^Error: the X server \"$server_display\" refuses indirect OpenGL contexts, which LIBGL_ALWAYS_INDIRECT asks for: unset LIBGL_ALWAYS_INDIRECT$" \
  DISPLAY="$server_display" LIBGL_ALWAYS_INDIRECT=1

# The process's own limits: too few descriptors for the OpenGL driver, too
# little address space for it to load. Each only where the program starts at
# all under the limit (a sanitizer's run-time needs far more address space).
for limit in "-n 4" "-v 150000"; do
  if ! bash -c "ulimit $limit && exec \"\$0\" --version" "$planet" >/dev/null 2>&1; then
    echo "display_error_test: [ulimit $limit] skipped: the program does not start under it at all"
    continue
  fi
  case $limit in
    -n*) cause="the limit of open files \\(ulimit $limit\\) is reached: raise it" ;;
    -v*) cause="the memory limit \\(ulimit $limit\\) is too small for OpenGL: raise it" ;;
  esac
  wrap=(bash -c "ulimit $limit && exec \"\$@\"" limit)
  check_failure "ulimit $limit" "^Error: OpenGL cannot start on the X server \"$server_display\": $cause$" \
    DISPLAY="$server_display"
  wrap=()
done

finish display error
