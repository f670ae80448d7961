#!/usr/bin/env bash
# Draws the program's icon for the desktop's icon theme into
# resources/icons/hicolor: the title screen's envelope on its blue rounded
# square (resources/app/icon.png), as PNGs at the theme's sizes and as one
# scalable SVG, all from the same figure on a 128 x 128 grid. Each PNG is drawn
# at eight times the 128 grid and scaled down, as the other make-*-icons.sh do;
# below 32 pixels the envelope's line is thickened so it stays visible. Needs
# ImageMagick's convert; the install only copies the files, which are kept in
# the repository.
set -euo pipefail
out="$(cd "$(dirname "$0")/.." && pwd)/resources/icons/hicolor"
# Named by the AppStream id (ORVANTA_APP_ID in app/CMakeLists.txt).
name=invalid.orvanta.Orvanta
blue='#53a0fd'
white='#ffffff'

# The figure, in 128-grid units. convert's corner sizes draw a corner of
# about four fifths of them, so each corner has its SVG radius beside it.
square='4,4 124,124' square_corner=32 square_radius=26
envelope='27,37 101,90' envelope_corner=5 envelope_radius=4
flap='30,41 64,66 98,41'

png() {
    local size=$1 stroke=6
    if [ "$size" -lt 32 ]; then stroke=9; fi
    local dir="$out/${size}x${size}/apps"
    mkdir -p "$dir"
    convert -size 1024x1024 xc:none \
        -draw "scale 8,8 fill '$blue' stroke none roundrectangle $square $square_corner,$square_corner" \
        -draw "scale 8,8 fill none stroke '$white' stroke-width $stroke stroke-linecap round stroke-linejoin round
               roundrectangle $envelope $envelope_corner,$envelope_corner polyline $flap" \
        -filter Lanczos -resize "${size}x${size}" -strip "PNG32:$dir/$name.png"
}

for size in 16 22 24 32 48 64 128 256 512; do
    png "$size"
done

read -r x0 y0 x1 y1 <<<"${square//,/ }"
read -r ex0 ey0 ex1 ey1 <<<"${envelope//,/ }"
mkdir -p "$out/scalable/apps"
cat >"$out/scalable/apps/$name.svg" <<SVG
<svg xmlns="http://www.w3.org/2000/svg" width="128" height="128" viewBox="0 0 128 128">
  <rect x="$x0" y="$y0" width="$((x1 - x0))" height="$((y1 - y0))" rx="$square_radius" fill="$blue"/>
  <g fill="none" stroke="$white" stroke-width="6" stroke-linecap="round" stroke-linejoin="round">
    <rect x="$ex0" y="$ey0" width="$((ex1 - ex0))" height="$((ey1 - ey0))" rx="$envelope_radius"/>
    <polyline points="${flap}"/>
  </g>
</svg>
SVG
