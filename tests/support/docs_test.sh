#!/usr/bin/env bash
# The README as a reader meets it: the two commands of its quick start, the
# controls on its first screen, the licence last; and every link of README.md
# and docs/*.md leads to a file of the tree (and, with #name, to a heading of
# that file, named as the Markdown renderers name headings).
#   docs_test.sh
set -uo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
failures=0

# Records one failed check.
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

readme=$top/README.md
first_screen=$(head -n 50 "$readme")

# The quick start's two commands, exactly as CI and the team type them.
for command in "bash scripts/run.sh" "bash scripts/test.sh"; do
  grep -qE "^$command( |$)" <<<"$first_screen" || fail "README.md: '$command' is not on a line of its own in the first 50 lines"
done
# The controls: the table and its every key on the first screen.
grep -qx "## Controls" <<<"$first_screen" || fail "README.md: no '## Controls' in the first 50 lines"
for key in "| mouse |" "| Up or W |" "| Down or S |" "| Left or A, Right or D |" "| Space |" "| Escape, or Alt+F4 |"; do
  grep -qF "$key" <<<"$first_screen" || fail "README.md: the control '$key' is not in the first 50 lines"
done
# The licence is the last section.
last_section=$(grep -E '^## ' "$readme" | tail -n 1)
[ "$last_section" = "## Licence" ] || fail "README.md: the last section is '$last_section', not '## Licence'"

# A heading's anchor as GitHub and most renderers make it: lower case, spaces
# to hyphens, everything but letters, digits, hyphens and underscores dropped.
slug() {
  sed -e 's/^#* *//' -e 's/[`*]//g' <<<"$1" | tr '[:upper:]' '[:lower:]' | sed -e 's/[^[:alnum:] _-]//g' -e 's/ /-/g'
}

# Checks every link target of one Markdown file.
check_links() {
  local file=$1 dir target path anchor heading found
  dir=$(dirname "$file")
  while IFS= read -r target; do
    case $target in
      http://* | https://* | mailto:*) continue ;;
    esac
    path=${target%%#*}
    anchor=
    [ "$path" != "$target" ] && anchor=${target#*#}
    if [ -z "$path" ]; then
      path=$file
    else
      path=$dir/$path
    fi
    if [ ! -e "$path" ]; then
      fail "${file#"$top"/}: the link '$target' leads to no file"
      continue
    fi
    if [ -n "$anchor" ]; then
      found=
      while IFS= read -r heading; do
        [ "$(slug "$heading")" = "$anchor" ] && found=1
      done < <(grep -E '^#{1,6} ' "$path")
      [ -n "$found" ] || fail "${file#"$top"/}: the link '$target' names no heading of ${path#"$top"/}"
    fi
  done < <(grep -oE '\]\([^) ]+\)' "$file" | sed -e 's/^](//' -e 's/)$//')
}

docs=("$readme" "$top"/docs/*.md)
[ ${#docs[@]} -gt 1 ] || fail "docs/ holds no Markdown file"
for file in "${docs[@]}"; do
  check_links "$file"
done
# Every docs/*.md page is reached from the README.
for page in "$top"/docs/*.md; do
  grep -qF "](docs/$(basename "$page"))" "$readme" || fail "README.md links to no docs/$(basename "$page")"
done

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "README.md and docs/: every check passed"
