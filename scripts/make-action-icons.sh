#!/usr/bin/env bash
# Draws the thread action icons into resources/app/images: each drawn at four
# times its size on a clear canvas and scaled down, so the edges are smooth.
# Needs ImageMagick's convert; the build only reads the PNGs, which are kept
# in the repository.
set -euo pipefail
out="$(cd "$(dirname "$0")/.." && pwd)/resources/app/images"
mkdir -p "$out"
dark='#5B6270'
white='#FFFFFF'

# icon <name> <colour> <size> <draw commands for a 64 x 64 canvas>
# shellcheck source=icon-lib.sh
source "$(dirname "$0")/icon-lib.sh"
icon() { stroke_icon "$@"; }

compose='line 14,50 44,20 polygon 8,56 12,44 20,52 line 40,12 52,24'
inbox='roundrectangle 8,12 56,54 6,6 polyline 8,36 22,36 26,44 38,44 42,36 56,36'
list='fill __C__ circle 12,16 12,19 circle 12,32 12,35 circle 12,48 12,51 fill none line 24,16 56,16 line 24,32 56,32 line 24,48 56,48'
clock='circle 32,32 32,8 line 32,32 32,18 line 32,32 43,38'
archive='rectangle 8,10 56,24 rectangle 12,24 52,56 line 25,36 39,36'
trash='line 8,16 56,16 polyline 24,16 26,8 38,8 40,16 polygon 14,16 50,16 46,58 18,58 line 27,26 27,48 line 37,26 37,48'
unsubscribe='circle 32,32 32,10 line 17,47 47,17'
envelope='rectangle 8,14 56,50 polyline 8,14 32,34 56,14'
star='fill __C__ polygon 32,6 39.6,23.5 58.5,25.3 44.3,37.9 48.4,56.5 32,46.8 15.6,56.5 19.7,37.9 5.5,25.3 24.4,23.5'

with() { echo "${1//__C__/$2}"; }

icon ComposeIcon "$dark" 16 "$compose"
icon InboxIconDark "$dark" 16 "$inbox"
icon InboxIcon "$white" 16 "$inbox"
icon ListIconDark "$dark" 16 "$(with "$list" "$dark")"
icon ListIcon "$white" 16 "$(with "$list" "$white")"
icon ClockIconDark "$dark" 16 "$clock"
icon ClockIcon "$white" 16 "$clock"
icon ArchiveIconDark "$dark" 16 "$archive"
icon ArchiveIcon "$white" 16 "$archive"
icon TrashIconDark "$dark" 16 "$trash"
icon TrashIcon "$white" 16 "$trash"
icon UnsubscribeIcon "$dark" 16 "$unsubscribe"
icon MarkUnreadIcon "$dark" 16 "$envelope"
icon UnreadIcon-White-15 "$white" 15 "$envelope"
icon StarIconDark "$dark" 16 "$(with "$star" "$dark")"
icon StarIconWhite "$white" 16 "$(with "$star" "$white")"

# The attachment views' icons: remove, download, and the file image shown
# where the desktop's theme has no icon for a file's type.
xmark='line 18,18 46,46 line 46,18 18,46'
download='line 32,8 32,42 polyline 18,30 32,44 46,30 line 12,56 52,56'
file='polygon 14,6 40,6 52,18 52,58 14,58 polyline 40,6 40,18 52,18'
icon XIcon "$dark" 16 "$xmark"
icon DownloadIcon "$dark" 16 "$download"
icon FileIcon "$dark" 32 "$file"
