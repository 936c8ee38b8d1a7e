#!/usr/bin/env bash
# The frame and start-up benchmark on a fresh clone: installs what is missing,
# builds the Release tree in build/, starts its own Xvfb (two 1024x768x24
# screens with GLX), runs bench/frame_bench, and writes
#   bench/frame_bench_results.txt   the table as printed
#   bench/frame_bench_results.csv   the same figures as CSV
#   docs/bench-frame-time.png       frame time against strip width, both join forms
# Arguments go to frame_bench (e.g. --rounds 5 --frames 100). LP_NUM_THREADS
# defaults to 2, the fastest llvmpipe setting on the machine the README states;
# FRAME_BENCH_BUILD names another build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${FRAME_BENCH_BUILD:-build}

bash scripts/install-deps.sh run bench
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target frame_bench frame_bench_demo frame_bench_baseline
mkdir -p docs

export LP_NUM_THREADS=${LP_NUM_THREADS:-2}

workdir=$(mktemp -d)
xvfb_pid=""
# Ends the Xvfb this script started, by its process id, and removes the scratch folder.
cleanup() {
  if [ -n "$xvfb_pid" ] && kill -0 "$xvfb_pid" 2>/dev/null; then kill "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$workdir"
}
trap cleanup EXIT

# Always a private Xvfb with two equal screens: the demo draws on screen 0, the
# baseline on screen 1, and they take turns frame by frame. (Not the other way
# round: Xvfb aborts when a client that hid the cursor over its window on
# screen 1 disconnects.)
source scripts/start-xvfb.sh
start_xvfb "$workdir" -screen 0 1024x768x24 -screen 1 1024x768x24 || exit 1
display="$xvfb_display"
export DISPLAY="$display.0"

"$build/bench/frame_bench" --baseline-display "$display.1" --csv-out bench/frame_bench_results.csv "$@" | tee bench/frame_bench_results.txt
gnuplot -e "csv='bench/frame_bench_results.csv'; png='docs/bench-frame-time.png'" bench/frame_bench_plot.gp
echo "Wrote bench/frame_bench_results.txt, bench/frame_bench_results.csv and docs/bench-frame-time.png" >&2
