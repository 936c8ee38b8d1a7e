#!/usr/bin/env bash
# cmake --install lays the program out the GNU way (bin/planet,
# libexec/display-mode-watcher) and the installed program finds its watcher
# relative to itself: under Xorg with the dummy driver it switches to 100 Hz
# with the installed watcher, and killed, the watcher puts 60 Hz back. With the
# watcher taken away it says why in one line and stays at 60 Hz.
#   install_test.sh BUILD_DIR     (run under tests/support/with-xorg-dummy.sh)
set -u
build=$1
prefix=$(mktemp -d "${TMPDIR:-/tmp}/planet-install.XXXXXX")
program=""
cleanup() {
  if [ -n "$program" ]; then
    kill -9 "$program" 2>/dev/null
    wait "$program" 2>/dev/null
  fi
  rm -rf "$prefix"
}
trap cleanup EXIT

fail() {
  echo "install_test: $1" >&2
  exit 1
}

cmake --install "$build" --prefix "$prefix" >/dev/null || fail "cmake --install failed"
[ -x "$prefix/bin/planet" ] || fail "no bin/planet"
[ -x "$prefix/libexec/display-mode-watcher" ] || fail "no libexec/display-mode-watcher"
[ ! -e "$prefix/bin/display-mode-watcher" ] || fail "the watcher is in bin/"
[ -f "$prefix/share/man/man6/planet.6" ] || fail "no share/man/man6/planet.6"
grep -q '^\.TH PLANET 6 .*"planet [0-9]' "$prefix/share/man/man6/planet.6" || fail "the manual page has no version"
echo "install_test: layout ok"

# The run is what this test is for: without it the entry is reported as skipped.
if [ -n "${XORG_DUMMY_UNAVAILABLE:-}" ]; then
  echo "install_test: skipped the run of the installed program: $XORG_DUMMY_UNAVAILABLE"
  exit 77
fi

# The name of the mode the primary output shows.
mode() {
  xrandr | awk '/\*/ { print $1; exit }'
}
# Waits up to $2 tenths of a second for mode $1.
wait_for_mode() {
  for _ in $(seq "$2"); do
    [ "$(mode)" = "$1" ] && return 0
    sleep 0.1
  done
  [ "$(mode)" = "$1" ]
}
# The command line of the watcher serving process $1.
watcher_of() {
  ps -eo args | grep -F -- "--parent $1 " | grep -v grep | head -1
}

[ "$(mode)" = 1024x768_60 ] || fail "the server does not start at 1024x768_60"
cd "$prefix"  # not the build tree
"$prefix/bin/planet" >"$prefix/out" 2>"$prefix/err" &
program=$!
wait_for_mode 1024x768_100 300 || fail "the installed program did not switch to 100 Hz: $(cat "$prefix/err")"
case "$(watcher_of "$program")" in
  "$prefix/bin/../libexec/display-mode-watcher "*) ;;
  *) fail "not the installed watcher: $(watcher_of "$program")" ;;
esac
kill -9 "$program"
wait "$program" 2>/dev/null
program=""
wait_for_mode 1024x768_60 50 || fail "60 Hz did not come back after SIGKILL"
[ ! -s "$prefix/err" ] || fail "unexpected lines on stderr: $(cat "$prefix/err")"
echo "install_test: installed watcher ok"

rm "$prefix/libexec/display-mode-watcher"
"$prefix/bin/planet" >"$prefix/out" 2>"$prefix/err" &
program=$!
for _ in $(seq 300); do
  [ -s "$prefix/err" ] && break
  sleep 0.1
done
sleep 0.5
[ "$(mode)" = 1024x768_60 ] || fail "the mode changed without a watcher"
kill -TERM "$program"
wait "$program"
status=$?
program=""
[ "$status" -eq 0 ] || fail "the program without a watcher ended with status $status"
[ "$(wc -l <"$prefix/err")" -eq 1 ] || fail "not one line on stderr: $(cat "$prefix/err")"
grep -q "display-mode-watcher cannot start" "$prefix/err" || fail "the line does not say why: $(cat "$prefix/err")"
echo "install_test: missing watcher ok"
