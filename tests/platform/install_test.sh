#!/usr/bin/env bash
# cmake --install lays the program out the GNU way (bin/planet,
# libexec/planet/display-mode-watcher) and the installed program finds its
# watcher relative to itself: under Xorg with the dummy driver it switches to
# 100 Hz with the installed watcher, and killed, the watcher puts 60 Hz back.
# With the watcher taken away it says why in one line and stays at 60 Hz. A
# watcher in a place others can write, where the program does not look, or
# behind a link another user planted, is never run. The install under umask 002 (Fedora's user private groups) and
# under 022 makes the watcher and its folders 0755, and so does the build.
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

# Fails unless path $1 has the octal mode $2.
has_mode() {
  [ "$(stat -c %a "$1")" = "$2" ] || fail "$1 has mode $(stat -c %a "$1"), expected $2 (umask $(umask))"
}
# The run below is of the install made under umask 002.
(umask 002 && cmake --install "$build" --prefix "$prefix" >/dev/null) || fail "cmake --install failed"
(umask 022 && cmake --install "$build" --prefix "$prefix/umask022" >/dev/null) || fail "cmake --install failed"
for root in "$prefix" "$prefix/umask022"; do
  for path in bin libexec libexec/planet libexec/planet/display-mode-watcher bin/planet; do
    has_mode "$root/$path" 755
  done
done
rm -rf "$prefix/umask022"
# The build tree's watchers (the tests' copy only where the tests are built).
has_mode "$build" 755
has_mode "$build/display-mode-watcher" 755
if [ -e "$build/tests/platform" ]; then
  has_mode "$build/tests/platform" 755
  has_mode "$build/tests/platform/display-mode-watcher" 755
fi
[ -x "$prefix/bin/planet" ] || fail "no bin/planet"
[ -x "$prefix/libexec/planet/display-mode-watcher" ] || fail "no libexec/planet/display-mode-watcher"
[ ! -e "$prefix/bin/display-mode-watcher" ] || fail "the watcher is in bin/"
[ -f "$prefix/share/man/man6/planet.6.gz" ] || fail "no share/man/man6/planet.6.gz"
zcat "$prefix/share/man/man6/planet.6.gz" | grep -q '^\.TH PLANET 6 [0-9-]* "planet [0-9]' ||
  fail "the manual page has no date and version"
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
  "$prefix/libexec/planet/display-mode-watcher "*) ;;
  *) fail "not the installed watcher: $(watcher_of "$program")" ;;
esac
kill -9 "$program"
wait "$program" 2>/dev/null
program=""
wait_for_mode 1024x768_60 50 || fail "60 Hz did not come back after SIGKILL"
[ ! -s "$prefix/err" ] || fail "unexpected lines on stderr: $(cat "$prefix/err")"
echo "install_test: installed watcher ok"

# Starts program $1, waits for its first line on stderr and ends it with
# SIGTERM; fails unless it stayed at 60 Hz, ended with status 0 and wrote one
# line that says $2.
run_without_watcher() {
  "$1" >"$prefix/out" 2>"$prefix/err" &
  program=$!
  for _ in $(seq 300); do
    [ -s "$prefix/err" ] && break
    sleep 0.1
  done
  sleep 0.5
  [ "$(mode)" = 1024x768_60 ] || fail "the mode changed without a watcher ($1)"
  kill -TERM "$program"
  wait "$program"
  status=$?
  program=""
  [ "$status" -eq 0 ] || fail "the program without a watcher ended with status $status ($1)"
  [ "$(wc -l <"$prefix/err")" -eq 1 ] || fail "not one line on stderr: $(cat "$prefix/err")"
  grep -q "display-mode-watcher cannot start" "$prefix/err" || fail "the line does not say why: $(cat "$prefix/err")"
  grep -q -- "$2" "$prefix/err" || fail "the line does not say '$2': $(cat "$prefix/err")"
}

# A planted watcher records that it ran.
plant() {
  mkdir -p "$(dirname "$1")"
  printf '#!/bin/sh\ntouch "%s"\n' "$prefix/planted-ran" >"$1"
  chmod 755 "$1"
}

# Where the watcher used to be installed is not looked at.
mv "$prefix/libexec/planet/display-mode-watcher" "$prefix/watcher"
plant "$prefix/libexec/display-mode-watcher"
run_without_watcher "$prefix/bin/planet" "not installed"
[ ! -e "$prefix/planted-ran" ] || fail "a watcher outside libexec/planet/ ran"
echo "install_test: old place not used ok"

# The program copied alone into a folder of a world-writable folder does not
# take the folder's libexec/.
shared="$prefix/shared"
mkdir -p "$shared/demo"
chmod 777 "$shared"
cp "$prefix/bin/planet" "$shared/demo/planet"
plant "$shared/libexec/display-mode-watcher"
plant "$shared/libexec/planet/display-mode-watcher"
run_without_watcher "$shared/demo/planet" "not installed"
[ ! -e "$prefix/planted-ran" ] || fail "a watcher from the world-writable folder ran"
# Nor the watcher next to it there: others could have put it there.
cp "$prefix/watcher" "$shared/demo/display-mode-watcher"
run_without_watcher "$shared/demo/planet" "others than its owner can write the folder $shared"
echo "install_test: writable places refused ok"

# A watcher file that others can write is refused too.
mv "$prefix/watcher" "$prefix/libexec/planet/display-mode-watcher"
chmod 777 "$prefix/libexec/planet/display-mode-watcher"
run_without_watcher "$prefix/bin/planet" "others than its owner can write it"
echo "install_test: writable watcher refused ok"

rm "$prefix/libexec/planet/display-mode-watcher"
run_without_watcher "$prefix/bin/planet" "not installed"
echo "install_test: missing watcher ok"

# A copy of the program in a sticky world-writable folder (as /tmp is), with a
# watcher link there that another user planted, pointing at a script in a safe
# folder: the link is not followed and the script never runs.
sticky="$prefix/sticky"
mkdir "$sticky"
chmod 1777 "$sticky"
cp "$prefix/bin/planet" "$sticky/planet"
plant "$prefix/safe/display-mode-watcher"
ln -s "$prefix/safe/display-mode-watcher" "$sticky/display-mode-watcher"
if [ "$(id -u)" -eq 0 ]; then
  chown -h 65534:65534 "$sticky/display-mode-watcher"
  run_without_watcher "$sticky/planet" "the link $sticky/display-mode-watcher belongs to another user"
else
  run_without_watcher "$sticky/planet" "the link $sticky/display-mode-watcher is in $sticky, which others"
fi
[ ! -e "$prefix/planted-ran" ] || fail "the watcher behind a planted link ran"
echo "install_test: planted link refused ok"
