#!/usr/bin/env bash
# The frame and start-up benchmark on a fresh clone: installs what is missing,
# builds the Release tree in build/, starts its own Xvfb (two 1024x768x24
# screens with GLX), runs bench/frame_bench, and writes into build/bench/results/
#   frame_bench_results.txt   the table as printed
#   frame_bench_results.csv   the same figures as CSV
#   bench-frame-time.png      frame time against strip width, both join forms
# With --update-docs, and only after a run that succeeded, the same three
# replace the committed bench/frame_bench_results.txt, .csv and
# docs/bench-frame-time.png. Other arguments go to frame_bench (e.g. --rounds 5
# --frames 100); they are checked before anything is written, and --help
# prints the usage and writes nothing. LP_NUM_THREADS defaults to 2, the
# fastest llvmpipe setting on the machine docs/benchmarks.md states; FRAME_BENCH_BUILD
# names another build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${FRAME_BENCH_BUILD:-build}

usage="usage: bash bench/run-frame-bench.sh [--update-docs] [FRAME_BENCH_ARGUMENTS...]"
# Prints the usage, and frame_bench's own when it is built.
print_help() {
  echo "$usage"
  echo "  --update-docs  after a good run, copy the table, CSV and plot over the committed ones"
  echo "  results go to $build/bench/results/; the other arguments go to frame_bench:"
  if [ -x "$build/bench/frame_bench" ]; then
    "$build/bench/frame_bench" --help | sed 's/^/  /'
  else
    echo "  (build it to list them: cmake --build $build --target frame_bench, then $build/bench/frame_bench --help)"
  fi
}

update_docs=0
bench_args=()
for argument in "$@"; do
  case "$argument" in
    --help)
      print_help
      exit 0
      ;;
    --update-docs) update_docs=1 ;;
    --csv-out | --baseline-display)
      echo "run-frame-bench.sh: $argument is set by this script; $usage" >&2
      exit 2
      ;;
    *) bench_args+=("$argument") ;;
  esac
done

bash scripts/install-deps.sh run bench
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target frame_bench frame_bench_demo frame_bench_baseline
# Bad arguments stop the run here, before any result file is touched.
"$build/bench/frame_bench" --check "${bench_args[@]}" || exit 2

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

# The run writes into the scratch folder; the results folder gets all three
# files only once the table and the plot are both made.
"$build/bench/frame_bench" --baseline-display "$display.1" --csv-out "$workdir/frame_bench_results.csv" \
  "${bench_args[@]}" | tee "$workdir/frame_bench_results.txt"
gnuplot -e "csv='$workdir/frame_bench_results.csv'; png='$workdir/bench-frame-time.png'" bench/frame_bench_plot.gp
results=$build/bench/results
mkdir -p "$results"
mv "$workdir/frame_bench_results.txt" "$workdir/frame_bench_results.csv" "$workdir/bench-frame-time.png" "$results/"
echo "Wrote $results/frame_bench_results.txt, frame_bench_results.csv and bench-frame-time.png" >&2

if [ "$update_docs" = 1 ]; then
  cp "$results/frame_bench_results.txt" "$results/frame_bench_results.csv" bench/
  cp "$results/bench-frame-time.png" docs/
  echo "Updated bench/frame_bench_results.txt, bench/frame_bench_results.csv and docs/bench-frame-time.png" >&2
fi
