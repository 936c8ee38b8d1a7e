#!/usr/bin/env bash
# Installs what is missing, configures, builds and runs every test.
#   scripts/test.sh             the normal build, in build/
#   scripts/test.sh --sanitize  the same under AddressSanitizer and UBSan, in build-sanitize/
#   scripts/test.sh --help      prints this and does nothing else
set -euo pipefail

# The build folder and the CMakePresets.json preset that configures it.
build=build
preset=release
case "${1:-}" in
  "") ;;
  --sanitize)
    build=build-sanitize
    preset=sanitize
    ;;
  --help | -h)
    echo "usage: scripts/test.sh [--sanitize]"
    sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"
    exit 0
    ;;
  *)
    echo "test.sh: unknown argument '$1' (accepted: --sanitize, --help)" >&2
    exit 2
    ;;
esac
if [ $# -gt 1 ]; then
  echo "test.sh: unknown argument '$2' (accepted: one of --sanitize, --help)" >&2
  exit 2
fi
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh run test
cmake --preset "$preset" >/dev/null
cmake --build "$build" -j"$(nproc)"
# intercept_tls_get_addr=0: up to GCC 13 the sanitizer run-time's __tls_get_addr
# interceptor takes a dynamic TLS block that happens to start 16 bytes past a
# page boundary (Mesa's, now and then) for an old glibc's header and reads two
# words before it as an address and a length; the leak check's tracer then dies
# with "Tracer caught signal 11" at exit, a failure by chance with no leak.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LP_NUM_THREADS=${LP_NUM_THREADS:-2}
# ctest run in the folder, not with --test-dir (3.20): the presets' CMake 3.19 is enough.
cd "$build"
ctest --output-on-failure -j"$(nproc)"
