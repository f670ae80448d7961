#!/usr/bin/env bash
# Draws the body editor's formatting icons into resources/app/images: each on
# an 80 x 80 clear canvas, scaled down to 20 x 20, in one dark gray (the strip
# tints them blue or gray). Needs ImageMagick's convert and the DejaVu fonts;
# the build only reads the PNGs, which are kept in the repository.
set -euo pipefail
out="$(cd "$(dirname "$0")/.." && pwd)/resources/app/images"
mkdir -p "$out"
ink='#4A5560'
size=20
fonts=/usr/share/fonts/truetype/dejavu

# stroked <name> <draw commands>
stroked() {
    local name=$1
    shift
    convert -size 80x80 xc:none -fill none -stroke "$ink" -strokewidth 7 \
        -draw "stroke-linecap round stroke-linejoin round $*" \
        -filter Lanczos -resize "${size}x${size}" "PNG32:$out/$name.png"
}

# letter <name> <font file> <text> [extra draw commands]
letter() {
    local name=$1 font=$2 text=$3
    shift 3
    convert -size 80x80 xc:none -fill "$ink" -font "$fonts/$font" -pointsize 64 -gravity center \
        -annotate +0+0 "$text" -gravity NorthWest -fill none -stroke "$ink" -strokewidth 6 -draw "stroke-linecap round ${*:-}" \
        -filter Lanczos -resize "${size}x${size}" "PNG32:$out/$name.png"
}

letter FormatBoldIcon DejaVuSans-Bold.ttf B
letter FormatItalicIcon DejaVuSerif-Italic.ttf I
letter FormatUnderlineIcon DejaVuSans.ttf U 'line 18,74 62,74'
letter TextFormattingIcon DejaVuSerif.ttf Aa
# A small and a large A with an arrow up or down.
letter FormatFontLargerIcon DejaVuSans.ttf ' A' 'path "M 60,22 L 68,12 L 76,22" line 68,12 68,36'
letter FormatFontSmallerIcon DejaVuSans.ttf ' A' 'path "M 60,26 L 68,36 L 76,26" line 68,12 68,36'
stroked FormatAlignLeftIcon 'line 10,16 70,16 line 10,32 50,32 line 10,48 70,48 line 10,64 50,64'
stroked FormatAlignCenterIcon 'line 10,16 70,16 line 20,32 60,32 line 10,48 70,48 line 20,64 60,64'
stroked FormatAlignRightIcon 'line 10,16 70,16 line 30,32 70,32 line 10,48 70,48 line 30,64 70,64'
stroked FormatAlignJustifyIcon 'line 10,16 70,16 line 10,32 70,32 line 10,48 70,48 line 10,64 70,64'
stroked FormatUnorderedListIcon 'circle 14,20 14,24 circle 14,40 14,44 circle 14,60 14,64 line 28,20 72,20 line 28,40 72,40 line 28,60 72,60'
stroked FormatOrderedListIcon 'line 12,12 16,10 line 16,10 16,28 path "M 10,38 L 14,34 L 20,36 L 20,40 L 10,50 L 20,50" path "M 10,58 L 20,58 L 14,64 L 20,68 L 12,74" line 30,20 72,20 line 30,42 72,42 line 30,64 72,64'
stroked FormatIndentIcon 'line 10,12 70,12 line 36,30 70,30 line 36,48 70,48 line 10,66 70,66 path "M 10,28 L 22,39 L 10,50"'
stroked FormatOutdentIcon 'line 10,12 70,12 line 36,30 70,30 line 36,48 70,48 line 10,66 70,66 path "M 24,28 L 12,39 L 24,50"'
stroked FormatLinkIcon 'roundrectangle 6,28 44,52 12,12 roundrectangle 36,28 74,52 12,12'
stroked FormatEmojiIcon 'circle 40,40 40,8 circle 28,32 28,34 circle 52,32 52,34 path "M 24,48 C 30,62 50,62 56,48"'
