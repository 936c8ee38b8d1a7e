#!/usr/bin/env bash
# Compiles one planet source for syntax only, with the planet target's own options and then
# each flag that would change the planet's bits, and expects the build to stop with the line
# that names the flag to drop; the same source must compile without such a flag. Clang
# (14) defines no macro for the flags short of -ffast-math, so there a flag that is not
# refused must change nothing: every planet source compiles to the same code with it as
# without it.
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

# The optimised code of planet source $1 under the remaining flags, without the lines that
# name the file or the compiler.
code() {
  local file=$1
  shift
  "$compiler" -std=c++17 -O2 -S -o - "${planet_options[@]}" "$@" -I"$source_dir" "$file" 2>&1 |
    grep -v -E '^[[:space:]]*\.(file|ident)'
}
# True when every planet source compiles to the same code with flags $@ as without.
same_code() {
  local file
  for file in "$source_dir"/planet/*.cpp; do
    if [ "$(code "$file")" != "$(code "$file" "$@")" ]; then
      echo "the code of planet/${file##*/} differs from the build without them"
      return 1
    fi
  done
}
clang=0
"$compiler" -dM -E -x c++ /dev/null 2>/dev/null | grep -q '__clang__' && clang=1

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
    # shellcheck disable=SC2086
    if [ "$clang" -eq 1 ] && why=$(same_code $flags); then
      echo "neutral: $flags (the same code as without)"
    else
      echo "FAILED: $flags: the planet source compiled${why:+; $why}"
      failed=1
    fi
  elif ! grep -q -F -e "$words" <<<"$output"; then
    echo "FAILED: $flags: refused without the line '$words':"
    echo "$output"
    failed=1
  else
    echo "refused: $flags"
  fi
done
exit $failed
