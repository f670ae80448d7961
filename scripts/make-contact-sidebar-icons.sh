#!/usr/bin/env bash
# Draws the contact sidebar's pictures into resources/app/images, as
# make-action-icons.sh does: drawn at four times their size on a clear canvas
# and scaled down. Needs ImageMagick's convert; the build only reads the PNGs,
# which are kept in the repository.
set -euo pipefail
out="$(cd "$(dirname "$0")/.." && pwd)/resources/app/images"
mkdir -p "$out"

# The placeholder of a person's picture in activity rows: a grey disc with a
# lighter head and shoulders, clipped to the disc.
convert \( -size 120x120 xc:'#C9CED6' -fill '#F4F5F7' -draw 'circle 60,46 60,22 ellipse 60,112 40,34 0,360' \) \
    \( -size 120x120 xc:black -fill white -draw 'circle 60,60 60,1' \) \
    -alpha off -compose CopyOpacity -composite \
    -filter Lanczos -resize 30x30 "PNG32:$out/Avatar-30.png"
