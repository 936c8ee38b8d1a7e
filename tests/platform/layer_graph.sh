#!/usr/bin/env bash
# The structure drawing of the Linux layer, derived from what was built: which
# source file calls which (a symbol one object file uses that another defines,
# read with nm from the layer's static libraries), and which header of the
# layer includes which. Fails, with one line naming the circle, when either
# graph holds one: no file may call back, directly or through others, into a
# file that called it.
#   layer_graph.sh NM SOURCE_DIR LIBRARY...   check the layer as built
#   layer_graph.sh --print NM SOURCE_DIR LIBRARY...
#                                             print the drawing, caller -> callee,
#                                             callers first, then check
#   layer_graph.sh --edges                    check caller-callee pairs read from
#                                             standard input
#   layer_graph.sh --self-test                the check's own test: a planted
#                                             circle fails with its files named,
#                                             a tree passes
#   layer_graph.sh --help                     print this and do nothing else
set -euo pipefail

usage() { sed -n '2,/^set /s/^# \{0,1\}//p' "$0" | sed '$d'; }

print=0
case "${1:-}" in
  --help | -h) usage; exit 0 ;;
  --edges)
    if [ $# -ne 1 ]; then
      echo "layer_graph.sh: --edges takes no further argument" >&2
      exit 2
    fi
    ;;
  --print) print=1; shift ;;
  --self-test)
    self=$0
    found=$(printf 'a b\nb c\nc a\nc d\n' | bash "$self" --edges 2>&1) && {
      echo "layer_graph.sh: the self-test's circle a -> b -> c -> a passed the check" >&2
      exit 1
    }
    case $found in
      *"circle through: "*a*) ;;
      *) echo "layer_graph.sh: the self-test's circle was refused without naming it: $found" >&2; exit 1 ;;
    esac
    for file in a b c; do
      case $found in
        *" $file"* | *": $file"*) ;;
        *) echo "layer_graph.sh: the self-test's circle was named without $file: $found" >&2; exit 1 ;;
      esac
    done
    case $found in
      *" d"*) echo "layer_graph.sh: the self-test's file d, outside the circle, was named: $found" >&2; exit 1 ;;
    esac
    if ! found=$(printf 'a b\na c\nb d\nc d\n' | bash "$self" --edges 2>&1); then
      echo "layer_graph.sh: the self-test's tree a -> b, c -> d was refused: $found" >&2
      exit 1
    fi
    echo "layer_graph.sh: the check refuses a circle and passes a tree"
    exit 0
    ;;
esac

# Fails when the "caller callee" pairs of file $2 hold a circle; $1 names the graph.
check_acyclic() {
  local what=$1 pairs=$2 loop
  if ! loop=$(tsort "$pairs" 2>&1 >/dev/null); then
    loop=$(printf '%s\n' "$loop" | sed -n 's/^tsort: \([^:]*\)$/\1/p' | awk '!seen[$0]++' | paste -sd' ' -)
    echo "layer_graph.sh: the layer's $what run in a circle through: $loop (move the call or the include so that it runs one way only)" >&2
    return 1
  fi
}

if [ "${1:-}" = "--edges" ]; then
  pairs=$(mktemp)
  trap 'rm -f "$pairs"' EXIT
  cat > "$pairs"
  check_acyclic "calls" "$pairs"
  exit 0
fi

if [ $# -lt 3 ]; then
  echo "layer_graph.sh: usage: layer_graph.sh [--print] NM SOURCE_DIR LIBRARY... (see --help)" >&2
  exit 2
fi
nm_tool=$1
source_dir=$2
shift 2

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Calls: each object's strong definitions, then each use of one of them by
# another object. Weak and inline definitions (W, V, u) are left out: every
# object that uses an inline function carries its own copy.
for library in "$@"; do
  if [ ! -f "$library" ]; then
    echo "layer_graph.sh: no library $library (build the layer first)" >&2
    exit 2
  fi
  "$nm_tool" -A --defined-only "$library" |
    awk '$(NF-1) ~ /^[TDBR]$/ { n = split($1, part, ":"); print $NF, part[n - 1] }' >> "$scratch/defined"
  "$nm_tool" -A -u "$library" |
    awk '{ n = split($1, part, ":"); print $NF, part[n - 1] }' >> "$scratch/used"
done
awk 'NR == FNR { if (!($1 in owner)) owner[$1] = $2; next }
     ($1 in owner) && owner[$1] != $2 { print $2, owner[$1] }' "$scratch/defined" "$scratch/used" |
  sed 's/\.cpp\.o\b//g; s/\.o\b//g' | sort -u > "$scratch/calls"

# Includes: each header of the layer that includes another of the layer's headers.
find "$source_dir/platform/linux" -name '*.h' | sort | while read -r header; do
  sed -n 's|^#include "\(platform/linux/[^"]*\.h\)".*|\1|p' "$header" |
    while read -r included; do echo "${header#"$source_dir"/} $included"; done
done > "$scratch/includes"

if [ ! -s "$scratch/calls" ]; then
  echo "layer_graph.sh: no call between the layer's files found in $* (was it built?)" >&2
  exit 1
fi
if [ "$print" = 1 ]; then
  # Callers before callees (tsort's order), each file's calls on one line.
  tsort "$scratch/calls" 2>/dev/null | while read -r file; do
    callees=$(awk -v f="$file" '$1 == f { print $2 }' "$scratch/calls" | paste -sd' ' -)
    if [ -n "$callees" ]; then echo "$file -> $callees"; fi
  done
  sed 's/ / includes /' "$scratch/includes"
fi
status=0
check_acyclic "calls" "$scratch/calls" || status=1
if [ -s "$scratch/includes" ]; then
  check_acyclic "header includes" "$scratch/includes" || status=1
fi
exit "$status"
