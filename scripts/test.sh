#!/usr/bin/env bash
# Installs what is missing, configures, builds and runs every test.
#   scripts/test.sh             the normal build, in build/
#   scripts/test.sh --sanitize  the same under AddressSanitizer and UBSan, in build-sanitize/
set -euo pipefail
cd "$(dirname "$0")/.."

build=build
extra=()
if [ "${1:-}" = "--sanitize" ]; then
  build=build-sanitize
  extra=(-DPLANET_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLANET_BUILD_BENCH=OFF)
fi

bash scripts/install-deps.sh run test
cmake -S . -B "$build" "${extra[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LP_NUM_THREADS=${LP_NUM_THREADS:-2}
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
