#!/usr/bin/env bash
# Makes planet.exe's icon, data/windows/planet.ico, from the planet's PNGs in
# data/icons/hicolor (made by scripts/make-icons.sh): the 16, 32 and 48 pixel
# pictures as bitmaps and the 256 pixel one kept as PNG, as Windows stores it.
# The .ico is committed, so a native Windows build needs no icon tool;
# scripts/build-windows.sh checks that it is still what the PNGs give.
#   scripts/make-windows-icon.sh [OUT]    writes OUT (default data/windows/planet.ico)
#   scripts/make-windows-icon.sh --help   prints this and does nothing else
# Needs icotool (icoutils). Exit status 0, or 1 with one line on standard error.
set -euo pipefail
if [ "${1:-}" = --help ] || [ "${1:-}" = -h ]; then
  echo "usage: scripts/make-windows-icon.sh [OUT.ico]"
  sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"
  exit 0
fi
# OUT is one file name ending in .ico; anything else is an argument it does not take.
if [ $# -gt 1 ] || { [ $# -eq 1 ] && [[ "$1" == -* || "$1" != *.ico ]]; }; then
  echo "make-windows-icon.sh: unknown argument '${*}' (it takes at most one OUT.ico; --help says what it does)" >&2
  exit 2
fi
cd "$(dirname "$0")/.."
out=${1:-data/windows/planet.ico}
icons=data/icons/hicolor
if ! command -v icotool >/dev/null 2>&1; then
  echo "make-windows-icon.sh: icotool not found (Debian and Fedora: icoutils)" >&2
  exit 1
fi
for size in 16 32 48 256; do
  if [ ! -f "$icons/${size}x$size/apps/planet.png" ]; then
    echo "make-windows-icon.sh: $icons/${size}x$size/apps/planet.png is missing (scripts/make-icons.sh makes it)" >&2
    exit 1
  fi
done
icotool --create --output="$out" "$icons/16x16/apps/planet.png" "$icons/32x32/apps/planet.png" \
  "$icons/48x48/apps/planet.png" --raw="$icons/256x256/apps/planet.png"
