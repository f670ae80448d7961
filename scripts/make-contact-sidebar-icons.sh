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

# The contact sidebar header's segments: a bust for the profile is the
# placeholder above; the activity feed is a pulse line, the outside records a
# plain cloud. Drawn in the header's grey.
# shellcheck source=icon-lib.sh
source "$(dirname "$0")/icon-lib.sh"
ICON_CANVAS=60
ICON_STROKE=5
stroke_icon ActivityFeed-Icon-15 '#7E8F9F' 15 'polyline 4,32 18,32 24,14 34,48 40,26 44,32 56,32'
# The cloud: three round puffs on a flat base, filled, in a soft blue.
convert -size 120x120 xc:none -fill '#53A0FD' -stroke none \
    -draw 'circle 44,62 44,38 circle 74,54 74,24 circle 94,72 94,54 roundrectangle 20,62 112,90 14,14' \
    -filter Lanczos -resize 30x30 "PNG32:$out/salesforceLogo.png"

# A contact group in the suggestion list and the contacts menu: two figures in
# the accent blue, the one behind lighter, as the contacts menu paints them.
convert -size 64x64 xc:none -stroke none \
    -fill 'rgba(83,160,253,0.6)' -draw 'circle 44,18 44,7 roundrectangle 26,32 62,54 12,12' \
    -fill '#53A0FD' -draw 'circle 24,20 24,8 roundrectangle 4,36 44,60 12,12' \
    -filter Lanczos -resize 16x16 "PNG32:$out/contactGroupBlue16.png"
