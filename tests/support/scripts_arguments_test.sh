#!/usr/bin/env bash
# Every script in scripts/ answers --help with its usage and status 0, and
# refuses an argument it does not know with status 2 and one line naming it,
# and in both cases does nothing else: no command that builds, installs, tests
# or starts a server runs, and the tree is left as it was. Run on a copy of
# scripts/ in an empty tree, with stubs in front of PATH that record each call.
#   scripts_arguments_test.sh
set -uo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
source "$(dirname "${BASH_SOURCE[0]}")/script_support.sh"

tree=$scratch/tree
mkdir -p "$tree/scripts" "$scratch/bin"
cp "$top"/scripts/*.sh "$tree/scripts/"
for stub in cmake ctest make apt-get sudo dpkg-buildflags hardening-check clang++ g++ c++ Xvfb Xorg wine wineserver \
            timeout taskset qemu-aarch64 cpack xdotool import xrandr pkg-config; do
  printf '#!/bin/sh\necho "%s $*" >>%s/calls\n' "$stub" "$scratch" >"$scratch/bin/$stub"
done
chmod +x "$scratch/bin"/*

# The tree's entries, to see that nothing was made.
listing() {
  (cd "$tree" && find . | sort)
}
before=$(listing)

# Runs script $1 with the remaining arguments; sets status, and out and err.
run() {
  : >"$scratch/calls"
  (cd "$scratch" && PATH="$scratch/bin:$PATH" bash "$tree/scripts/$1" "${@:2}" >"$scratch/out" 2>"$scratch/err")
  status=$?
}

# Fails unless nothing ran and nothing changed.
nothing_else() {
  [ ! -s "$scratch/calls" ] || fail "$1 ran: $(tr '\n' ';' <"$scratch/calls")"
  [ "$(listing)" = "$before" ] || fail "$1 changed the tree: $(diff <(echo "$before") <(listing) | tr '\n' ' ')"
}

count=0
for path in "$top"/scripts/*.sh; do
  script=${path##*/}
  count=$((count + 1))
  run "$script" --help
  [ "$status" -eq 0 ] || fail "[$script --help] exit status $status: $(cat "$scratch/err")"
  head -n1 "$scratch/out" | grep -q "^usage: .*${script%.sh}" ||
    fail "[$script --help] the first line is not its usage: $(head -n1 "$scratch/out")"
  [ "$(wc -l <"$scratch/out")" -ge 3 ] || fail "[$script --help] says no more than: $(cat "$scratch/out")"
  [ ! -s "$scratch/err" ] || fail "[$script --help] wrote on standard error: $(cat "$scratch/err")"
  nothing_else "[$script --help]"

  for argument in --frobnicate frobnicate; do
    run "$script" "$argument"
    [ "$status" -eq 2 ] || fail "[$script $argument] exit status $status, expected 2"
    [ ! -s "$scratch/out" ] || fail "[$script $argument] wrote on standard output: $(cat "$scratch/out")"
    [ "$(wc -l <"$scratch/err")" -eq 1 ] && grep -q "^$script: .*$argument" "$scratch/err" ||
      fail "[$script $argument] not one line naming the argument: $(cat "$scratch/err")"
    nothing_else "[$script $argument]"
  done
done
[ "$count" -ge 8 ] || fail "only $count scripts found in $top/scripts"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all $count scripts answer --help and refuse unknown arguments, and do nothing else"
