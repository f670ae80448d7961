#!/usr/bin/env bash
# Formats the tracked C++ sources (core, imapkit, app, localservice, tests, bench, fuzz) in place
# with clang-format and the tree's .clang-format.
#   scripts/format.sh           formats them
#   scripts/format.sh --check   changes nothing; lists each file that would
#                               change and fails if there is one
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

check=0
case "${1:-}" in
  "") ;;
  --check) check=1 ;;
  *) echo "usage: $0 [--check]" >&2; exit 2 ;;
esac

command -v clang-format >/dev/null || { echo "format.sh: clang-format is missing" >&2; exit 1; }

mapfile -d '' files < <(git ls-files -z -- \
  'core/*.cpp' 'core/*.h' 'imapkit/*.cpp' 'imapkit/*.h' 'app/*.cpp' 'app/*.h' 'localservice/*.cpp' 'localservice/*.h' \
  'tests/*.cpp' 'tests/*.h' \
  'bench/*.cpp' 'bench/*.h' 'fuzz/*.cpp' 'fuzz/*.h')
if [ "${#files[@]}" -eq 0 ]; then
  echo "format.sh: no tracked C++ files found (not a git checkout?)" >&2
  exit 1
fi

if [ "$check" -eq 0 ]; then
  printf '%s\0' "${files[@]}" | xargs -0 -n 50 -P "$(nproc)" clang-format -i --style=file
  echo "format.sh: formatted ${#files[@]} files"
  exit 0
fi

# One clang-format per file, so each file that differs is named once.
differ="$(printf '%s\0' "${files[@]}" | xargs -0 -P "$(nproc)" -I{} \
  sh -c 'clang-format --dry-run --Werror --style=file "$1" >/dev/null 2>&1 || echo "$1"' _ {} | sort)"
if [ -n "$differ" ]; then
  count="$(wc -l <<<"$differ")"
  echo "$differ" | sed 's/^/needs formatting: /'
  echo "format.sh: $count of ${#files[@]} files differ from .clang-format; run scripts/format.sh" >&2
  exit 1
fi
echo "format.sh: all ${#files[@]} files formatted"
