#!/usr/bin/env bash
# Installs the build into a scratch prefix, checks what the desktop reads
# there (the desktop entry, the icon it names at the theme's sizes, the
# AppStream metainfo, each with its validator when that is installed, as the
# CI's package list makes it), then starts the installed program by its
# entry's Exec line in a home of its own, waits for its title screen (its log
# line, as ends-on-sigterm.sh waits for the launch), lets it run three
# seconds, and passes when it ends with status 0 on SIGTERM and has written
# its own entry for the installed executable.
#   installs-and-starts.sh <build folder> [the build's en-US.bdic]
set -u
build="$1"
dictionary="${2:-}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
fail() {
  echo "installs-and-starts: $*" >&2
  exit 1
}

cmake --install "$build" --prefix "$prefix" >"$work/install.txt" 2>&1 || {
  cat "$work/install.txt"; fail "cmake --install failed"; }

entry="$prefix/share/applications/orvanta.desktop"
[ -f "$entry" ] || fail "no desktop entry at $entry"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$entry" || fail "desktop-file-validate refused $entry"
else
  echo "installs-and-starts: desktop-file-validate is missing (package desktop-file-utils): entry not validated"
fi
value() { sed -n "s/^$1=//p" "$2" | head -n 1; }
exec_line="$(value Exec "$entry")"
program="${exec_line% %u}"
[ "$program" = "$prefix/bin/Orvanta" ] || fail "Exec=$exec_line does not name the installed $prefix/bin/Orvanta"
[ -x "$program" ] || fail "$program is not an executable"
# The program's own library comes from the prefix, not from the build.
ldd "$program" | grep -q "liborvanta_core.so => $prefix/" || {
  ldd "$program"; fail "the installed program does not load liborvanta_core.so from $prefix"; }

icon="$(value Icon "$entry")"
case "$icon" in
  "" | */* | mail-client) fail "Icon=$icon names no icon of the program's own" ;;
esac
icons="$prefix/share/icons/hicolor"
[ -f "$icons/scalable/apps/$icon.svg" ] || fail "no scalable icon $icons/scalable/apps/$icon.svg"
# Every size the theme's folder names, each PNG exactly that size.
python3 - "$icons" "$icon" <<'PY' || fail "the icon's PNGs (above)"
import pathlib, struct, sys
icons, name = pathlib.Path(sys.argv[1]), sys.argv[2]
found = []
for png in sorted(icons.glob(f"*/apps/{name}.png")):
    data = png.read_bytes()
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        sys.exit(f"{png} is not a PNG")
    width, height = struct.unpack(">II", data[16:24])
    if png.parent.parent.name != f"{width}x{height}":
        sys.exit(f"{png} is {width}x{height}")
    found.append(width)
for size in (16, 24, 32, 48, 64, 128, 256):
    if size not in found:
        sys.exit(f"no {size}x{size} icon {name}.png (found {found})")
PY

metainfo="$prefix/share/metainfo/$icon.metainfo.xml"
[ -f "$metainfo" ] || fail "no metainfo $metainfo named as the entry's icon"
python3 - "$metainfo" "$icon" <<'PY' || fail "the metainfo (above)"
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
if root.findtext("id") != sys.argv[2]:
    sys.exit(f"its id is {root.findtext('id')!r}, not {sys.argv[2]!r}")
if root.findtext("launchable[@type='desktop-id']") != "orvanta.desktop":
    sys.exit("it does not launch orvanta.desktop")
PY
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$metainfo" || fail "appstreamcli refused $metainfo"
else
  echo "installs-and-starts: appstreamcli is missing (package appstream): metainfo not validated"
fi

if [ -n "$dictionary" ] && [ -f "$dictionary" ]; then
  cmp -s "$dictionary" "$prefix/share/orvanta/qtwebengine_dictionaries/en-US.bdic" ||
    fail "the spelling dictionary is not installed in $prefix/share/orvanta/qtwebengine_dictionaries"
fi

home="$work/home"
mkdir -p "$home"
log="$work/program.txt"
HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" \
  XDG_DATA_DIRS="$prefix/share:/usr/share" QT_QPA_PLATFORM=offscreen ORVANTA_KEYCHAIN=memory \
  "$program" >"$log" 2>&1 &
pid=$!
shown=0
for _ in $(seq 1 400); do # at most 40 seconds
  if grep -q "Signed out: the title screen is shown" "$log"; then
    shown=1
    break
  fi
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if [ "$shown" -ne 1 ]; then
  cat "$log"
  kill -KILL "$pid" 2>/dev/null
  fail "the installed program did not show its title screen"
fi
sleep 3
kill -TERM "$pid"
wait "$pid"
status=$?
if [ "$status" -ne 0 ]; then
  cat "$log"
  fail "the installed program ended with status $status"
fi

# The entry the program writes at launch names the installed executable too.
own="$home/data/applications/orvanta.desktop"
[ -f "$own" ] || fail "the program wrote no desktop entry at $own"
[ "$(value Exec "$own")" = "$program %u" ] || fail "its own entry runs $(value Exec "$own"), not $program"
[ "$(value Icon "$own")" = "$icon" ] || fail "its own entry shows the icon $(value Icon "$own"), not $icon"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$own" || fail "desktop-file-validate refused the program's own entry"
fi
echo "installs-and-starts: ok"
