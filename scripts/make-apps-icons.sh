#!/usr/bin/env bash
# Draws the apps menu's icons and the team prompt's picture into
# resources/app/images, as make-sidebar-icons.sh does: drawn at four times
# their size on a clear canvas and scaled down. Needs ImageMagick's convert;
# the build only reads the PNGs, which are kept in the repository.
set -euo pipefail
out="$(cd "$(dirname "$0")/.." && pwd)/resources/app/images"
mkdir -p "$out"
green='#4CC38A'
blue='#53A0FD'

# shellcheck source=icon-lib.sh
source "$(dirname "$0")/icon-lib.sh"

# Team analytics: three rising bars on a base line.
stroke_icon AnalyticsIcon-Green "$green" 15 \
    'line 8,56 56,56 line 16,48 16,36 line 32,48 32,22 line 48,48 48,10'
# Campaigns: one envelope fanned out over a second behind it.
stroke_icon mailMergeIcon "$blue" 15 \
    'polyline 18,10 58,10 58,38 roundrectangle 6,22 46,54 4,4 polyline 6,24 26,40 46,24'

# The team prompt's picture: a chart card with bars, and two figures before
# it, in the prompt's blue and green on a pale card.
convert -size 480x320 xc:none \
    -fill '#EEF5FF' -stroke '#C7DDF9' -strokewidth 6 -draw 'roundrectangle 40,20 440,250 24,24' \
    -stroke none -fill "$blue" -draw 'roundrectangle 100,150 140,220 8,8 roundrectangle 180,110 220,220 8,8' \
    -fill "$green" -draw 'roundrectangle 260,70 300,220 8,8 roundrectangle 340,40 380,220 8,8' \
    -fill '#101A29' -draw 'circle 170,262 170,236 ellipse 170,320 44,36 180,360' \
    -fill '#2F3D52' -draw 'circle 310,262 310,236 ellipse 310,320 44,36 180,360' \
    -filter Lanczos -resize 240x160 "PNG32:$out/TeamPromptImage.png"
