#!/usr/bin/env bash
# Draws the left sidebar footer's item icons into resources/app/images, as
# make-sidebar-icons.sh does: each drawn at four times its size on a clear
# canvas and scaled down, in white when highlighted and silver otherwise.
# Needs ImageMagick's convert; the build only reads the PNGs, which are kept in
# the repository.
set -euo pipefail
out="$(cd "$(dirname "$0")/.." && pwd)/resources/app/images"
mkdir -p "$out"
white='#FAFAFA'
silver='#8A94A6'
size=20

# icon <name> <colour> <draw commands for an 80 x 80 canvas>
# shellcheck source=icon-lib.sh
source "$(dirname "$0")/icon-lib.sh"
ICON_CANVAS=80
ICON_STROKE=6
# The footer's icons share one size.
icon() {
    local name=$1 colour=$2
    shift 2
    stroke_icon "$name" "$colour" "$size" "$@"
}

inbox='roundrectangle 10,16 70,66 8,8 polyline 10,44 28,44 32,54 48,54 52,44 70,44'
# Four tiles, the apps.
apps='roundrectangle 12,12 36,36 5,5 roundrectangle 44,12 68,36 5,5 roundrectangle 12,44 36,68 5,5 roundrectangle 44,44 68,68 5,5'
# A person: head and shoulders.
contacts='circle 40,28 40,14 path "M 14,70 C 14,48 66,48 66,70"'

icon InboxIcon-Unselected "$silver" "$inbox"
icon Vuradadu-Icon "$silver" "$apps"
icon Vuradadu-Icon-Selected "$white" "$apps"
icon contacts16Silver "$silver" "$contacts"
icon contactsWhite16 "$white" "$contacts"
