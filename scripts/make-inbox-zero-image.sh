#!/usr/bin/env bash
# Draws the picture of the empty inbox (also the picture its share buttons
# post) into resources/app/images: an open envelope on a mint disc with a
# tick, drawn at twice its size and scaled down. Needs ImageMagick's convert;
# the build only reads the PNG, which is kept in the repository.
set -euo pipefail
out="$(cd "$(dirname "$0")/.." && pwd)/resources/app/images"
mkdir -p "$out"

convert -size 480x360 xc:none \
    -fill '#E3F6EF' -stroke none -draw "circle 240,180 240,30" \
    -fill '#FFFFFF' -stroke '#5B6270' -strokewidth 8 \
    -draw "stroke-linejoin round polygon 130,160 240,90 350,160 350,270 130,270" \
    -draw "stroke-linejoin round polyline 130,160 240,225 350,160" \
    -fill '#3DC296' -stroke none -draw "circle 340,110 340,66" \
    -fill none -stroke '#FFFFFF' -strokewidth 10 \
    -draw "stroke-linecap round stroke-linejoin round polyline 320,110 335,126 362,96" \
    -filter Lanczos -resize 240x180 "PNG32:$out/InboxZero-Share-Image.png"
