#!/usr/bin/env bash
# Runs one widget test with screenshots on and says where they went:
#   scripts/screenshot.sh [--xvfb] <test-executable> [gtest filter] [folder]
# Offscreen by default; --xvfb runs it on a virtual X server (xvfb-run) with
# the xcb platform, to see what a desktop renders. Screenshots are written by
# saveScreenshot() in the test to <folder> (default: ./screenshots).
set -euo pipefail

xvfb=0
if [ "${1:-}" = "--xvfb" ]; then
  xvfb=1
  shift
fi
if [ $# -lt 1 ]; then
  echo "usage: $0 [--xvfb] <test-executable> [gtest filter] [folder]" >&2
  exit 2
fi
exe="$1"
filter="${2:-*}"
folder="$(realpath -m "${3:-screenshots}")"
mkdir -p "$folder"

export ORVANTA_SCREENSHOT_DIR="$folder"
if [ "$xvfb" = 1 ]; then
  command -v xvfb-run >/dev/null || { echo "$0: xvfb-run is missing (Debian package xvfb)" >&2; exit 1; }
  ORVANTA_TEST_PLATFORM=xcb xvfb-run -a "$exe" --gtest_filter="$filter"
else
  "$exe" --gtest_filter="$filter"
fi
echo "screenshots in $folder:"
ls -1 "$folder"
