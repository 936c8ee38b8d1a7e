#!/usr/bin/env bash
# bench/run-frame-bench.sh writes nothing when it is only asked for help or
# given an argument of its own that it refuses: the committed results and the
# plot stay byte for byte as they were.
#   frame_bench_script_test.sh     (from any folder)
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
files=(bench/frame_bench_results.txt bench/frame_bench_results.csv docs/bench-frame-time.png)
source "$(dirname "${BASH_SOURCE[0]}")/../tests/support/script_support.sh"

# Checksums of the committed outputs.
sums() {
  (cd "$root" && sha256sum "${files[@]}")
}

before=$(sums)
# Runs the script with the arguments and checks its status and that nothing changed.
check() {
  local expected=$1 status
  shift
  FRAME_BENCH_BUILD="$scratch/no-build" bash "$root/bench/run-frame-bench.sh" "$@" >"$scratch/out" 2>"$scratch/err"
  status=$?
  [ "$status" -eq "$expected" ] || fail "[$*] exit status $status, expected $expected: $(cat "$scratch/err")"
  [ "$(sums)" = "$before" ] || fail "[$*] a committed result changed"
  [ ! -e "$scratch/no-build" ] || fail "[$*] the build folder was made"
}

check 0 --help
grep -q "^usage: bash bench/run-frame-bench.sh \[--update-docs\]" "$scratch/out" || fail "[--help] no usage: $(cat "$scratch/out")"
check 0 --rounds 2 --help
check 2 --csv-out elsewhere.csv
grep -q "set by this script" "$scratch/err" || fail "[--csv-out] no reason: $(cat "$scratch/err")"
check 2 --update-docs --baseline-display :9.1

finish benchmark script
