#!/usr/bin/env bash
# Draws the left sidebar's tab icons and row buttons into resources/app/images,
# as make-action-icons.sh does: each drawn at four times its size on a clear
# canvas and scaled down. Needs ImageMagick's convert; the build only reads the
# PNGs, which are kept in the repository.
set -euo pipefail
out="$(cd "$(dirname "$0")/.." && pwd)/resources/app/images"
mkdir -p "$out"
blue='#4A90E2'
pink='#E96BA8'
orange='#F5A623'
red='#E8505B'
green='#4CC38A'
purple='#9B7BEA'
yellow='#F8CE3A'
white='#FAFAFA'

# icon <name> <colour> <size> <draw commands for a 64 x 64 canvas>
# shellcheck source=icon-lib.sh
source "$(dirname "$0")/icon-lib.sh"
icon() { stroke_icon "$@"; }

inbox='roundrectangle 8,12 56,54 6,6 polyline 8,36 22,36 26,44 38,44 42,36 56,36'
drafts='polygon 14,50 18,38 46,10 54,18 26,46 line 40,16 48,24 line 10,56 54,56'
star='fill __C__ polygon 32,6 39.6,23.5 58.5,25.3 44.3,37.9 48.4,56.5 32,46.8 15.6,56.5 19.7,37.9 5.5,25.3 24.4,23.5'
followup='polyline 22,10 10,22 22,34 polyline 10,22 40,22 bezier 40,22 56,22 56,52 40,52 line 40,52 26,52'
sendlater='circle 32,32 32,8 line 32,32 32,18 line 32,32 43,38'
readlater='polygon 16,8 48,8 48,56 32,44 16,56'
sent='polygon 8,30 56,8 40,56 30,36 line 30,36 56,8'
trash='line 8,16 56,16 polyline 24,16 26,8 38,8 40,16 polygon 14,16 50,16 46,58 18,58 line 27,26 27,48 line 37,26 37,48'
archive='rectangle 8,10 56,24 rectangle 12,24 52,56 line 25,36 39,36'
lists='fill __C__ circle 12,16 12,19 circle 12,32 12,35 circle 12,48 12,51 fill none line 24,16 56,16 line 24,32 56,32 line 24,48 56,48'
closed='fill __C__ polygon 22,12 46,32 22,52'
open='fill __C__ polygon 12,22 52,22 32,46'
options='fill __C__ circle 12,32 12,37 circle 32,32 32,37 circle 52,32 52,37'
plus='line 32,10 32,54 line 10,32 54,32'

with() { echo "${1//__C__/$2}"; }

icon InboxIcon-Blue-15 "$blue" 15 "$inbox"
icon DraftsIcon "$white" 15 "$drafts"
icon StarIconYellow "$yellow" 15 "$(with "$star" "$yellow")"
icon FollowUpIcon-Pink-15 "$pink" 15 "$followup"
icon SendLaterIcon-Blue-20 "$blue" 20 "$sendlater"
icon ReadLaterIcon-Orange-15 "$orange" 15 "$readlater"
icon SendIcon-Blue-15 "$blue" 15 "$sent"
icon TrashIcon-Red-15 "$red" 15 "$trash"
icon ArchiveIcon-Green-15 "$green" 15 "$archive"
icon ListsIcon-Purple-15 "$purple" 15 "$(with "$lists" "$purple")"
icon DisclosureClosedIcon-White-10 "$white" 10 "$(with "$closed" "$white")"
icon DisclosureOpenIcon-White-10 "$white" 10 "$(with "$open" "$white")"
icon OptionsIcon-White-12 "$white" 12 "$(with "$options" "$white")"
icon NewListIcon-White-12 "$white" 12 "$plus"
