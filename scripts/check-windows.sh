#!/usr/bin/env bash
# Windows compile check: every .cpp of common/, planet/, shell/ and scene/ is
# compiled (compile only, no link) with the mingw-w64 cross compiler against the
# real Windows headers. GLEW's own glew.h and wglew.h are copied into a private
# include folder so that no Linux system header is ever seen; mingw ships
# GL/gl.h and GL/glu.h itself. Warnings count as failures, as on Linux.
#   scripts/check-windows.sh    exit 0 when every file compiles cleanly
set -euo pipefail
cd "$(dirname "$0")/.."

compiler=x86_64-w64-mingw32-g++
if ! command -v "$compiler" >/dev/null 2>&1; then
  bash scripts/install-deps.sh windows
fi
if ! command -v "$compiler" >/dev/null 2>&1; then
  echo "check-windows: FAILED: $compiler not found (package g++-mingw-w64-x86-64)" >&2
  exit 1
fi

glew_headers=/usr/include/GL
for header in glew.h wglew.h; do
  if [ ! -f "$glew_headers/$header" ]; then
    echo "check-windows: FAILED: $glew_headers/$header not found (package libglew-dev)" >&2
    exit 1
  fi
done

include_dir=$(mktemp -d)
trap 'rm -rf "$include_dir"' EXIT
mkdir -p "$include_dir/GL"
cp "$glew_headers/glew.h" "$glew_headers/wglew.h" "$include_dir/GL/"

shopt -s nullglob
sources=()
for dir in common planet shell scene; do
  sources+=("$dir"/*.cpp)
done
if [ ${#sources[@]} -eq 0 ]; then
  echo "check-windows: FAILED: no sources found" >&2
  exit 1
fi

flags=(-std=c++17 -Wall -Wextra -Werror -fsyntax-only -DGLEW_STATIC -I . -I "$include_dir")
status_dir="$include_dir/status"
mkdir -p "$status_dir"

# Compiles one file; its diagnostics go to stderr, a marker records a failure.
compile_one() {
  local source=$1
  if ! "$compiler" "${flags[@]}" "$source"; then
    echo "check-windows: error in $source" >&2
    touch "$status_dir/$(echo "$source" | tr / _).failed"
  fi
}

jobs_max=$(nproc 2>/dev/null || echo 4)
for source in "${sources[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs_max" ]; do
    wait -n || true
  done
  compile_one "$source" &
done
wait

failed=()
for source in "${sources[@]}"; do
  if [ -e "$status_dir/$(echo "$source" | tr / _).failed" ]; then
    failed+=("$source")
  fi
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "check-windows: FAILED: ${#failed[@]} of ${#sources[@]} files do not compile for Windows: ${failed[*]}"
  exit 1
fi
echo "check-windows: OK: ${#sources[@]} files compile for Windows (common/ planet/ shell/ scene/)"
