#!/usr/bin/env bash
# Compiles one planet source for syntax only, with the planet target's own options and then
# each flag that would change the planet's bits, and expects the build to stop with the line
# that names the flag to drop; the same source must compile without such a flag.
#   refuses_inexact_flags.sh COMPILER SOURCE_DIR [PLANET_OPTION...]
set -u
compiler=$1
source_dir=$2
shift 2
planet_options=("$@")
source=$source_dir/planet/value_noise.cpp

# flag | the words the refusal must contain
cases=(
  "-ffast-math|drop -ffast-math"
  "-funsafe-math-optimizations|drop -funsafe-math-optimizations"
  "-fassociative-math -fno-signed-zeros -fno-trapping-math|drop -funsafe-math-optimizations"
  "-freciprocal-math|drop -funsafe-math-optimizations"
)

compile() {
  "$compiler" -std=c++17 -fsyntax-only "${planet_options[@]}" "$@" -I"$source_dir" "$source" 2>&1
}

failed=0
if ! output=$(compile); then
  echo "FAILED: the planet source does not compile with the planet's options alone:"
  echo "$output"
  failed=1
fi
for row in "${cases[@]}"; do
  flags=${row%%|*}
  words=${row#*|}
  # The flags are split into words on purpose.
  # shellcheck disable=SC2086
  if output=$(compile $flags); then
    echo "FAILED: $flags: the planet source compiled"
    failed=1
  elif ! grep -q -F -e "$words" <<<"$output"; then
    echo "FAILED: $flags: refused without the line '$words':"
    echo "$output"
    failed=1
  else
    echo "refused: $flags"
  fi
done
exit $failed
