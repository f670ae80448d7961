#!/usr/bin/env bash
# Draws the thread row's marks into resources/app/images, as
# make-action-icons.sh does: each drawn at four times its size on a clear
# canvas and scaled down. Needs ImageMagick's convert; the build only reads the
# PNGs, which are kept in the repository.
set -euo pipefail
out="$(cd "$(dirname "$0")/.." && pwd)/resources/app/images"
mkdir -p "$out"

# dot <name> <colour> <size>: a filled disc.
dot() {
    convert -size 64x64 xc:none -fill "$2" -stroke none -draw "circle 32,32 32,6" \
        -filter Lanczos -resize "${3}x${3}" "PNG32:$out/$1.png"
}

# icon <name> <colour> <size> <draw commands for a 64 x 64 canvas>
# shellcheck source=icon-lib.sh
source "$(dirname "$0")/icon-lib.sh"
ICON_STROKE=6
icon() { stroke_icon "$@"; }

# The unread dot (blue), the read-later dot (orange), the overdue follow-up
# dot (pink).
dot UnreadDot '#3A8DDE' 10
dot LaterIcon '#F5A623' 10
dot FollowUpDot '#E85A9B' 10

# An eye: opened mail of a tracked message, grey without opens.
eye='path "M 4,32 C 16,12 48,12 60,32 C 48,52 16,52 4,32 Z" fill __C__ circle 32,32 32,41'
with() { echo "${1//__C__/$2}"; }
icon TrackIcon-Gray '#9AA3B0' 14 "$(with "$eye" '#9AA3B0')"
icon TrackIcon-Blue '#3A8DDE' 14 "$(with "$eye" '#3A8DDE')"

# A paper clip: the row has attachments.
clip='path "M 40,18 L 22,36 C 16,42 24,50 30,44 L 48,26 C 58,16 44,2 34,12 L 16,30 C 6,40 22,56 32,46 L 46,32"'
icon AttachmentIcon '#8A94A6' 14 "$clip"
