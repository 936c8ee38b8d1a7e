#!/usr/bin/env bash
# Runs the demo on the desktops of one table, each row on a fresh X server of
# its own, and prints the table at the end.
#   scripts/test-desktops.sh [--only NAME[,NAME...]] [--planet PATH]
#   scripts/test-desktops.sh --help   prints this and does nothing else
# Installs what it needs (install-deps.sh purpose desktops), builds the
# Release program in build-desktops/ (--planet: runs that program instead, with
# what is installed), then sources tests/desktops/desktop_checks.sh and the
# row files tests/desktops/rows_x11.sh and rows_wayland.sh (DESKTOP_ROW_FILES,
# when set, names other row files). A row file registers its rows in table
# order with
#   desktop_row NAME HOST FUNCTION
# HOST is the server the row runs on:
#   xorg-dummy      Xorg with the dummy driver (tests/platform/modes_xorg_dummy.conf):
#                   one monitor DUMMY0, 1024x768 at 60 Hz, 100 Hz on offer
#   xorg-dummy-two  the same with a second 1024x768 monitor DUMMY1 right of the
#                   primary, both at 60 Hz
#   xvfb            Xvfb, 2048x768x24, for compositors nested in it
# Each row runs `FUNCTION path/to/planet` in a process group of its own with a
# time limit (DESKTOP_ROW_SECONDS, 150 unless given), DISPLAY and
# DESKTOP_HOST_DISPLAY set to its server and $scratch an empty folder; the
# function returns 0 (passed), 77 (skipped, after a line "SKIP: reason") or
# anything else (failed, after "FAIL: ..." lines). Afterwards whatever the row
# left running is ended and the server stopped: its process group, and every
# process whose environment holds the row's DESKTOP_ROW_MARK (so a row that
# starts something in a new session or as another user keeps that variable). Exits 1 when a row failed,
# 2 on a bad argument.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
top=$(pwd)

rows=()
# Registers one row of the table (called by the row files).
desktop_row() {
  if [ $# -ne 3 ]; then
    echo "test-desktops.sh: desktop_row NAME HOST FUNCTION, got: $*" >&2
    exit 2
  fi
  case $2 in
    xorg-dummy | xorg-dummy-two | xvfb) ;;
    *)
      echo "test-desktops.sh: row $1: unknown host '$2' (accepted: xorg-dummy, xorg-dummy-two, xvfb)" >&2
      exit 2
      ;;
  esac
  rows+=("$1|$2|$3")
}

# Sources the shared checks and every row file.
load_rows() {
  source "$top/tests/desktops/desktop_checks.sh"
  local file
  for file in ${DESKTOP_ROW_FILES:-$top/tests/desktops/rows_x11.sh $top/tests/desktops/rows_wayland.sh}; do
    if [ -f "$file" ]; then source "$file"; fi
  done
}

# Inside one row, on its server: readies the host and runs the row's function.
# (The driver starts this through the server's wrapper; not for direct use.)
if [ "${1:-}" = "--in-row" ]; then
  host=$2
  function=$3
  planet=$4
  load_rows
  if [ "$host" != xvfb ] && [ -n "${XORG_DUMMY_UNAVAILABLE:-}" ]; then
    echo "SKIP: no Xorg with the dummy driver here: $XORG_DUMMY_UNAVAILABLE"
    exit 77
  fi
  export DESKTOP_HOST_DISPLAY=$DISPLAY
  if [ "$host" = xorg-dummy-two ]; then
    if ! xrandr --addmode DUMMY1 1024x768_60 || ! xrandr --output DUMMY1 --mode 1024x768_60 --right-of DUMMY0 ||
      ! xrandr --output DUMMY0 --primary; then
      echo "FAIL: xrandr could not switch on the second dummy monitor"
      exit 1
    fi
  fi
  "$function" "$planet"
  exit $?
fi

only=""
planet=""
while [ $# -gt 0 ]; do
  case $1 in
    --only)
      [ $# -ge 2 ] || { echo "test-desktops.sh: --only needs NAME[,NAME...]" >&2; exit 2; }
      only=$2
      shift 2
      ;;
    --help | -h)
      echo "usage: scripts/test-desktops.sh [--only NAME[,NAME...]] [--planet PATH]"
      sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$top/scripts/test-desktops.sh"
      exit 0
      ;;
    --planet)
      [ $# -ge 2 ] && [ -x "$2" ] || { echo "test-desktops.sh: --planet needs the path of a program" >&2; exit 2; }
      planet=$(realpath "$2")
      shift 2
      ;;
    *)
      echo "test-desktops.sh: unknown argument '$1' (accepted: --only NAME[,NAME...], --planet PATH, --help)" >&2
      exit 2
      ;;
  esac
done

load_rows
names=()
for row in "${rows[@]}"; do names+=("${row%%|*}"); done
if [ -n "$only" ]; then
  IFS=, read -r -a wanted <<<"$only"
  for name in "${wanted[@]}"; do
    case " ${names[*]} " in
      *" $name "*) ;;
      *)
        echo "test-desktops.sh: no row named '$name' (rows: ${names[*]})" >&2
        exit 2
        ;;
    esac
  done
fi

if [ -z "$planet" ]; then
  bash scripts/install-deps.sh run desktops || exit 1
  build=build-desktops
  cmake --preset desktops >/dev/null || exit 1
  cmake --build "$build" --target planet_demo -j"$(nproc)" >/dev/null || exit 1
  planet=$top/$build/planet
fi
export LP_NUM_THREADS=2

limit=${DESKTOP_ROW_SECONDS:-150}
work=$(mktemp -d "${TMPDIR:-/tmp}/test-desktops.XXXXXX")
row_pid=""

# Ends every process of the running row: its process group (held by the
# row's holder until the KILL), and whatever left the group but carries the
# row's mark in its environment.
end_row() {
  local mark=$1 signal pid
  for signal in TERM KILL; do
    [ -n "$row_pid" ] && kill -"$signal" -- "-$row_pid" 2>/dev/null
    for pid in $(grep -l -s -z -x "DESKTOP_ROW_MARK=$mark" /proc/[0-9]*/environ | cut -d/ -f3); do
      [ "$pid" != $$ ] && kill -"$signal" "$pid" 2>/dev/null
    done
    [ "$signal" = TERM ] && sleep 0.5
  done
  row_pid=""
}
cleanup() {
  [ -n "$row_pid" ] && end_row "$current_mark"
  rm -rf "$work"
}
current_mark=""
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

table=()
failed=0
for row in "${rows[@]}"; do
  IFS='|' read -r name host function <<<"$row"
  if [ -n "$only" ] && [[ ",$only," != *",$name,"* ]]; then continue; fi
  echo "=== $name ($host)"
  mkdir -p "$work/$name"
  current_mark="$$-$name"
  case $host in
    xorg-dummy | xorg-dummy-two) server=(bash tests/support/with-xorg-dummy.sh tests/platform/modes_xorg_dummy.conf) ;;
    xvfb) server=(env XVFB_SCREEN=2048x768x24 bash tests/support/with-xvfb.sh) ;;
  esac
  start=$SECONDS
  # The row runs in a process group of its own (job control makes one per
  # job), led by timeout. A holder in the group, which ignores TERM and ends
  # with this script, keeps the group's number taken after timeout is reaped,
  # so end_row signals this row's group and never an unrelated process that
  # was given the same number. timeout --foreground stays in the group; what
  # the row leaves running, end_row ends.
  set -m
  (
    (trap '' TERM INT HUP && exec tail --pid=$$ -f /dev/null) </dev/null >/dev/null 2>&1 &
    scratch="$work/$name" DESKTOP_ROW_MARK=$current_mark exec timeout --foreground -k 5 "$limit" \
      "${server[@]}" bash "$top/scripts/test-desktops.sh" --in-row "$host" "$function" "$planet"
  ) >"$work/$name.log" 2>&1 </dev/null &
  row_pid=$!
  set +m
  wait "$row_pid"
  status=$?
  end_row "$current_mark"
  seconds=$((SECONDS - start))
  sed 's/^/  /' "$work/$name.log"
  reason=""
  case $status in
    0) result=passed ;;
    77)
      result=skipped
      reason=$(sed -n 's/^SKIP: //p' "$work/$name.log" | head -n1)
      ;;
    124 | 137)
      result=FAILED
      reason="still running after the time limit of $limit s"
      failed=1
      ;;
    *)
      result=FAILED
      reason=$(sed -n 's/^FAIL: //p' "$work/$name.log" | head -n1)
      [ -n "$reason" ] || reason="exit status $status: $(tail -n1 "$work/$name.log")"
      failed=1
      ;;
  esac
  table+=("$(printf '%-26s %-8s %5s  %s' "$name" "$result" "$seconds" "$reason")")
done

echo
printf '%-26s %-8s %5s  %s\n' row result s reason
printf '%s\n' "${table[@]}"
exit "$failed"
