#!/usr/bin/env bash
# Draws the composer toolbar's icons into resources/app/images, as
# make-sidebar-icons.sh does: each drawn at four times its size on a clear
# canvas and scaled down. Needs ImageMagick's convert; the build only reads the
# PNGs, which are kept in the repository.
set -euo pipefail
out="$(cd "$(dirname "$0")/.." && pwd)/resources/app/images"
mkdir -p "$out"
blue='#4A90E2'
gray='#7D8FA0'
pink='#E96BA8'

# icon <name> <colour> <size> <draw commands for a 64 x 64 canvas>
# shellcheck source=icon-lib.sh
source "$(dirname "$0")/icon-lib.sh"
icon() { stroke_icon "$@"; }

followup='polyline 22,10 10,22 22,34 polyline 10,22 40,22 bezier 40,22 56,22 56,52 40,52 line 40,52 26,52'
tracks='bezier 6,32 20,12 44,12 58,32 bezier 6,32 20,52 44,52 58,32 circle 32,32 32,40'
invite='roundrectangle 8,12 56,56 5,5 line 8,26 56,26 line 20,6 20,16 line 44,6 44,16 line 22,40 30,48 line 30,48 44,34'
trash='line 8,16 56,16 polyline 24,16 26,8 38,8 40,16 polygon 14,16 50,16 46,58 18,58 line 27,26 27,48 line 37,26 37,48'
template='roundrectangle 12,6 52,58 4,4 line 22,20 42,20 line 22,32 42,32 line 22,44 34,44'
savetemplate='roundrectangle 12,6 52,58 4,4 line 22,20 42,20 line 32,30 32,50 line 22,40 42,40'
popout='polyline 28,12 12,12 12,52 52,52 52,36 line 34,30 56,8 polyline 38,8 56,8 56,26'
attach='bezier 40,18 40,6 24,6 24,18 line 24,18 24,46 bezier 24,46 24,54 36,54 36,46 line 36,46 36,22'

icon FollowUpIcon-Gray-18 "$gray" 18 "$followup"
icon FollowUpIcon-Pink-18 "$pink" 18 "$followup"
icon TracksIcon-Gray-20 "$gray" 20 "$tracks"
icon TracksIcon-Blue-20 "$blue" 20 "$tracks"
icon SendInviteIcon-Gray-20 "$gray" 20 "$invite"
icon SendInviteIcon-Blue-20 "$blue" 20 "$invite"
icon DiscardIcon-Gray-20 "$gray" 20 "$trash"
icon TemplateIcon-Gray-20 "$gray" 20 "$template"
icon SaveTemplateIcon-Gray-20 "$gray" 20 "$savetemplate"
icon PopOutIcon-Gray-20 "$gray" 20 "$popout"
icon AttachmentIcon-Gray-20 "$gray" 20 "$attach"
