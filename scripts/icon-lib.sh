# Sourced by the make-*-icons scripts, after they set $out: a stroked icon
# drawn on a large canvas and scaled down, so its lines stay smooth.
# ICON_CANVAS and ICON_STROKE give the canvas side and the line width.

# stroke_icon NAME COLOUR SIZE DRAW...
stroke_icon() {
    local name=$1 colour=$2 size=$3
    shift 3
    convert -size "${ICON_CANVAS:-64}x${ICON_CANVAS:-64}" xc:none -fill none -stroke "$colour" \
        -strokewidth "${ICON_STROKE:-5}" -draw "stroke-linecap round stroke-linejoin round $*" \
        -filter Lanczos -resize "${size}x${size}" "PNG32:$out/$name.png"
}
