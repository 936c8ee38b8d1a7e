#!/usr/bin/env bash
# The AVX-512 kernels' object, the one built with AVX-512 flags, defines no code that other
# objects could bind to, only data, its kernel table among it: an inline function of a shared
# header emitted there (a template instance too), built for AVX-512, could be the copy the
# linker keeps for every caller, and a CPU without AVX-512 would then fault outside the lane
# path.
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
listing=$("$nm_program" -g --defined-only "$object")
if ! awk '$NF == "avx512Kernels" { found = 1 } END { exit !found }' <<<"$listing"; then
  echo "FAILED: $(basename "$object") does not define avx512Kernels"
  exit 1
fi
# Global and weak functions (T, W) and indirect functions (i); data (D, R, B, V, u) is no hazard.
code=$(awk 'NF >= 3 && $(NF - 1) ~ /^[TWi]$/ { print $NF }' <<<"$listing")
if [ -n "$code" ]; then
  echo "FAILED: $(basename "$object") defines functions other objects could bind to:"
  echo "$code"
  exit 1
fi
echo "$(basename "$object") defines no function with external linkage, and avx512Kernels"
