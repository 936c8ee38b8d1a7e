#!/usr/bin/env bash
# scripts/test-desktops.sh itself, with row files of its own on Xvfb hosts: a
# row that passes, one that skips, one that fails, one that hangs past the
# time limit, one that leaves processes behind (in its group and out of it);
# the table names each result and reason, the exit status is 1 when a row
# failed, --only runs the rows named and refuses an unknown one, and nothing a
# row started outlives it. Each row sees its own empty $scratch and the host.
# An unrelated process given the number of a row's process group (forced
# through ns_last_pid) once the row's leader has ended is not signalled.
#   driver_test.sh
set -uo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
source "$(dirname "${BASH_SOURCE[0]}")/../support/script_support.sh"

for tool in Xvfb xdpyinfo; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is not installed (bash scripts/install-deps.sh test installs it)"
    exit 77
  fi
done

# The program the rows are given: any program will do.
program=$(realpath "$(type -P true)")
# Unique sleep lengths mark what the leaving row starts.
left_in_group=86401
left_outside=86402
cat >"$scratch/rows.sh" <<EOF
fake_pass() {
  [ -d "\$scratch" ] && [ -z "\$(ls -A "\$scratch")" ] || { echo "FAIL: scratch is not an empty folder: \$scratch"; return 1; }
  [ "\$DISPLAY" = "\$DESKTOP_HOST_DISPLAY" ] || { echo "FAIL: DISPLAY \$DISPLAY, host \$DESKTOP_HOST_DISPLAY"; return 1; }
  xdpyinfo >/dev/null || { echo "FAIL: the host does not answer"; return 1; }
  [ "\$1" = "$program" ] || { echo "FAIL: the program is \$1"; return 1; }
  touch "\$scratch/mine"
  echo "fake row ran"
}
fake_skip() {
  desktop_skip "the fake desktop is not here"
  return 77
}
fake_fail() {
  desktop_fail "the first fault"
  desktop_fail "the second fault"
  desktop_result
}
fake_hang() {
  sleep 600
}
fake_leave() {
  sleep $left_in_group &
  setsid sleep $left_outside &
  return 0
}
fake_brief() {
  # Leaves nothing running; tells the test its process group.
  ps -o pgid= -p \$\$ | tr -d ' ' >"\$DRIVER_TEST_GROUP_FILE"
}
desktop_row pass xvfb fake_pass
desktop_row skip xvfb fake_skip
desktop_row fail xvfb fake_fail
desktop_row hang xvfb fake_hang
desktop_row leave xvfb fake_leave
desktop_row pass-again xvfb fake_pass
desktop_row brief xvfb fake_brief
EOF

# Runs the driver on the fake rows; its output goes to $scratch/out.
run_driver() {
  DRIVER_TEST_GROUP_FILE=$scratch/group DESKTOP_ROW_FILES="$scratch/rows.sh" DESKTOP_ROW_SECONDS=3 \
    bash "$top/scripts/test-desktops.sh" --planet "$program" "$@" >"$scratch/out" 2>&1
}

run_driver
status=$?
[ "$status" -eq 1 ] || fail "[all rows] exit status $status, expected 1 (a row failed)"
# Each row's line of the table: name, result, reason.
while IFS='|' read -r name pattern; do
  grep -qE "^$name +$pattern" "$scratch/out" || fail "[all rows] no table line '$name $pattern': $(grep -E "^$name " "$scratch/out")"
done <<'EOF'
pass|passed +[0-9]+ *$
skip|skipped +[0-9]+  the fake desktop is not here$
fail|FAILED +[0-9]+  the first fault$
hang|FAILED +[0-9]+  still running after the time limit of 3 s$
leave|passed +[0-9]+ *$
pass-again|passed +[0-9]+ *$
brief|passed +[0-9]+ *$
EOF
[ "$(grep -c "fake row ran" "$scratch/out")" -eq 2 ] || fail "[all rows] the passing row's output is not shown twice"
for length in $left_in_group $left_outside; do
  if pgrep -f "^sleep $length\$" >/dev/null; then
    fail "[leave] 'sleep $length' outlived its row"
    for pid in $(pgrep -f "^sleep $length\$"); do kill "$pid"; done
  fi
done

# PID reuse: once the brief row's leader is gone, an unrelated process in a
# session of its own is given the row group's number if the kernel lets it
# have it (it does once the group has no member); the driver must not end it.
if [ -w /proc/sys/kernel/ns_last_pid ]; then
  rm -f "$scratch/group"
  run_driver --only brief &
  driver=$!
  # Waits (up to 60 s) for the row to say its group, then for its leader to end.
  for _ in $(seq 6000); do
    [ -s "$scratch/group" ] && break
    kill -0 "$driver" 2>/dev/null || break
    sleep 0.01
  done
  group=$(cat "$scratch/group" 2>/dev/null)
  victim=""
  if [ -z "$group" ]; then
    fail "[pid reuse] the row did not say its process group: $(cat "$scratch/out")"
  else
    for _ in $(seq 6000); do
      [ -e "/proc/$group" ] || break
      sleep 0.01
    done
    echo $((group - 1)) >/proc/sys/kernel/ns_last_pid
    setsid sleep 86403 </dev/null >/dev/null 2>&1 &
    victim=$!
  fi
  wait "$driver"
  status=$?
  [ "$status" -eq 0 ] || fail "[pid reuse] exit status $status, expected 0: $(cat "$scratch/out")"
  if [ -n "$victim" ]; then
    kill -0 "$victim" 2>/dev/null ||
      fail "[pid reuse] the driver killed an unrelated process (pid $victim; the row's group was $group)"
    echo "pid reuse: the row's group was $group, the unrelated process got $victim"
    kill "$victim" 2>/dev/null
    wait "$victim" 2>/dev/null
  fi
else
  echo "pid reuse: not checked (/proc/sys/kernel/ns_last_pid is not writable here)"
fi

run_driver --only skip,pass
status=$?
[ "$status" -eq 0 ] || fail "[--only] exit status $status, expected 0: $(cat "$scratch/out")"
[ "$(grep -cE '^(pass|skip|fail|hang|leave|pass-again) ' "$scratch/out")" -eq 2 ] ||
  fail "[--only] not just the two rows named: $(cat "$scratch/out")"

for arguments in "--only nothing-such" "--only" "--planet /nonexistent" "--frobnicate"; do
  # The arguments are split on purpose.
  # shellcheck disable=SC2086
  run_driver $arguments
  status=$?
  [ "$status" -eq 2 ] || fail "[$arguments] exit status $status, expected 2"
  [ "$(wc -l <"$scratch/out")" -eq 1 ] && grep -q '^test-desktops.sh: ' "$scratch/out" ||
    fail "[$arguments] not one line saying what is wrong: $(cat "$scratch/out")"
done

finish driver
