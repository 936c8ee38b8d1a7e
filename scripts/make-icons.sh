#!/usr/bin/env bash
# Makes the program's icon from the planet itself: builds the demo, runs it
# under a private Xvfb at 2048x1536, takes a screenshot once the planets are
# drawn, crops the middle planet, makes it round on a transparent background
# and writes
#   data/icons/hicolor/NxN/apps/planet.png   for 16, 22, 24, 32, 48, 64, 128, 256
#   data/icons/hicolor/scalable/apps/planet.svg  (the 512-pixel render inside)
#   platform/linux/x11_window_icon_pixels.cpp    (16 to 128 pixels, the window's
#                                                 _NET_WM_ICON, from those PNGs)
# The light circles the scene, so each run gives a slightly different shading;
# the committed icons are one such run. Needs what scripts/run.sh's headless
# run needs (Xvfb, ImageMagick, xdotool).
#   scripts/make-icons.sh           all of it
#   scripts/make-icons.sh --pixels  only the C++ pixels, from the committed PNGs
#   scripts/make-icons.sh --help    prints this and does nothing else
set -euo pipefail
case "${1:-}" in
  "" | --pixels) [ $# -le 1 ] || { echo "make-icons.sh: unknown argument '$2' (--help says what it takes)" >&2; exit 2; } ;;
  # The script's own second run, inside its private X server.
  --screenshot) ;;
  --help | -h)
    echo "usage: scripts/make-icons.sh [--pixels]"
    sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"
    exit 0
    ;;
  *)
    echo "make-icons.sh: unknown argument '$1' (it takes --pixels or nothing; --help says what it does)" >&2
    exit 2
    ;;
esac
cd "$(dirname "$0")/.."

# The window's icon as _NET_WM_ICON holds it: for each size its width, its
# height, then its pixels row by row as 0xAARRGGBB, all in one array.
write_window_icon_pixels() {
  local out=platform/linux/x11_window_icon_pixels.cpp size
  {
    echo '// The window'"'"'s icon, the planet at 16, 32, 48, 64 and 128 pixels, as'
    echo '// _NET_WM_ICON holds it (width, height, then 0xAARRGGBB pixels row by row).'
    echo '// Made by scripts/make-icons.sh from data/icons/hicolor; do not edit.'
    echo
    echo '#include "platform/linux/x11_window_icon.h"'
    echo
    echo 'const unsigned int x11WindowIconPixels[] = {'
    for size in 16 32 48 64 128; do
      echo "    $size, $size,"
      convert "data/icons/hicolor/${size}x${size}/apps/planet.png" -depth 8 rgba:- | od -An -v -tu1 -w4 |
        awk '{ printf "0x%02x%02x%02x%02x,", $4, $1, $2, $3; if (++n % 8 == 0) printf "\n"; else printf " " }
             END { if (n % 8) printf "\n" }' | sed 's/^/    /; s/ $//'
    done
    echo '};'
    echo
    echo 'const int x11WindowIconPixelCount = sizeof x11WindowIconPixels / sizeof x11WindowIconPixels[0];'
  } >"$out"
}

if [ "${1:-}" = "--pixels" ]; then
  write_window_icon_pixels
  exit 0
fi

# Inside the private X server: start the demo, wait until the middle of the
# screen shows a planet, save the screenshot to $1 and close the demo.
if [ "${1:-}" = "--screenshot" ]; then
  out=$2
  export LP_NUM_THREADS=2
  build/planet &
  demo_pid=$!
  source tests/support/demo_window.sh
  wait_for_demo_window "$demo_pid"
  if [ -z "$window" ]; then
    echo "make-icons.sh: the demo ended before its window appeared" >&2
    exit 1
  fi
  drawn=""
  for _ in $(seq 300); do
    import -window root "$out"
    mean=$(convert "$out" -gravity center -crop 10%x10%+0+0 -format '%[fx:mean>0.3]' info:)
    if [ "$mean" = 1 ]; then drawn=yes; break; fi
    sleep 0.1
  done
  # A few more frames, so the frame rate has settled and the light moved on.
  sleep 2
  import -window root "$out"
  xdotool key Escape
  wait_for_exit "$demo_pid" || kill "$demo_pid" 2>/dev/null || true
  wait "$demo_pid" 2>/dev/null || true
  [ -n "$drawn" ] || { echo "make-icons.sh: no planet in the middle of the screen" >&2; exit 1; }
  exit 0
fi

bash scripts/install-deps.sh run headless >/dev/null
cmake --preset release >/dev/null
cmake --build build -j"$(nproc)" --target planet_demo >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
XVFB_SCREEN=2048x1536x24 tests/support/with-xvfb.sh bash scripts/make-icons.sh --screenshot "$work/shot.png"

# The middle planet: the middle third of the screen, trimmed of the black around it.
read -r sw sh < <(identify -format '%w %h\n' "$work/shot.png")
third=$((sw / 3))
convert "$work/shot.png" -crop "${third}x${sh}+${third}+0" +repage "$work/middle.png"
bbox=$(convert "$work/middle.png" -fuzz 6% -format '%@' info:)   # WxH+X+Y
if [[ ! $bbox =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]]; then
  echo "make-icons.sh: could not find the planet's outline ($bbox)" >&2
  exit 1
fi
bw=${BASH_REMATCH[1]} bh=${BASH_REMATCH[2]} bx=${BASH_REMATCH[3]} by=${BASH_REMATCH[4]}
side=$(( (bw > bh ? bw : bh) + 4 ))
cx=$((bx + bw / 2)) cy=$((by + bh / 2))
x0=$((cx - side / 2)) y0=$((cy - side / 2))
convert "$work/middle.png" -background black -extent "${side}x${side}+${x0}+${y0}" "$work/square.png"

# Round: a disc as the alpha channel, and the black left between the planet's
# hills and the disc's edge flooded transparent from the corners.
r=$((side / 2))
convert -size "${side}x${side}" xc:black -fill white -draw "circle $r,$r $r,1" "$work/disc.png"
convert "$work/square.png" "$work/disc.png" -alpha off -compose CopyOpacity -composite \
  -fuzz 4% -fill none \
  -draw "color 0,0 floodfill" -draw "color $((side - 1)),0 floodfill" \
  -draw "color 0,$((side - 1)) floodfill" -draw "color $((side - 1)),$((side - 1)) floodfill" \
  "$work/round.png"

# Fixed PNG chunks (no time stamps) so the same render gives the same bytes.
png_options=(-strip -define "png:exclude-chunks=date,time" -define png:color-type=6)
for size in 16 22 24 32 48 64 128 256; do
  dir=data/icons/hicolor/${size}x${size}/apps
  mkdir -p "$dir"
  convert "$work/round.png" -filter Lanczos -resize "${size}x${size}" "${png_options[@]}" "$dir/planet.png"
done

# The scalable icon carries the render itself at 512 pixels: the planet is
# shaded terrain, which no hand-drawn vector shape would match.
convert "$work/round.png" -filter Lanczos -resize 512x512 "${png_options[@]}" "$work/planet-512.png"
mkdir -p data/icons/hicolor/scalable/apps
{
  echo '<?xml version="1.0" encoding="UTF-8"?>'
  echo '<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="512" height="512" viewBox="0 0 512 512">'
  echo '  <title>planet</title>'
  printf '  <image width="512" height="512" xlink:href="data:image/png;base64,'
  base64 -w0 "$work/planet-512.png"
  echo '"/>'
  echo '</svg>'
} >data/icons/hicolor/scalable/apps/planet.svg
write_window_icon_pixels
echo "Icons written under data/icons/hicolor (planet ${bw}x${bh} pixels in the screenshot)."
