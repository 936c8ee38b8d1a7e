#!/usr/bin/env bash
# The AVX-512 kernels' object, the one built with AVX-512 flags, defines no symbol other
# programs' code could bind to but the kernel table: an inline function of a shared header
# emitted there, built for AVX-512, could be the copy the linker keeps for every caller,
# and a CPU without AVX-512 would then fault outside the lane path.
#   avx512_object_exports.sh NM OBJECT...   (the planet library's objects)
set -u
nm_program=$1
shift
object=""
for candidate in "$@"; do
  case "$candidate" in *lane_kernels_avx512.cpp.o | *lane_kernels_avx512.cpp.obj) object=$candidate ;; esac
done
if [ -z "$object" ]; then
  echo "FAILED: no lane_kernels_avx512 object among the planet library's objects"
  exit 1
fi
symbols=$("$nm_program" -g --defined-only "$object" | awk '{print $NF}' | sort)
if [ "$symbols" != "avx512Kernels" ]; then
  echo "FAILED: $(basename "$object") defines more than avx512Kernels:"
  echo "$symbols"
  exit 1
fi
echo "$(basename "$object") defines avx512Kernels alone"
