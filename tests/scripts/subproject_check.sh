#!/usr/bin/env bash
# The project added to another CMake project with add_subdirectory: every
# path it names must lie in its own tree, never under the outer project's
# source folder. Configures such an outer project (tests, benchmarks and, with
# clang, fuzz targets on), then builds the generated sources that read files
# by path and runs the floor check from the outer build.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/outer"
cat >"$work/outer/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(outer LANGUAGES C CXX)
enable_testing()
add_subdirectory("$root" orvanta)
CMAKE

fuzz=OFF
compilers=()
if command -v clang >/dev/null && command -v clang++ >/dev/null; then
  fuzz=ON
  compilers=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
fi
cmake -S "$work/outer" -B "$work/build" -G Ninja -DORVANTA_BUILD_FUZZ="$fuzz" -DORVANTA_PCH=OFF \
  "${compilers[@]}" >"$work/configure.txt" 2>&1 || { cat "$work/configure.txt"; exit 1; }

# Nothing of ours may be looked for under the outer source folder.
if grep -n "$work/outer/[a-z]" "$work/build/build.ninja" "$work/build/compile_commands.json" \
  "$work/build/CTestTestfile.cmake" $(find "$work/build/orvanta" -name CTestTestfile.cmake) 2>/dev/null |
  grep -v "$work/outer/CMakeLists.txt"; then
  echo "subproject_check: paths under the outer project's source folder (above)" >&2
  exit 1
fi
for list in benchmarks.txt fuzzers.txt; do
  if [ "$list" = fuzzers.txt ] && [ "$fuzz" = OFF ]; then continue; fi
  [ -s "$work/build/orvanta/$list" ] || { echo "subproject_check: no $list in the project's build folder" >&2; exit 1; }
done

# The sources generated from files read by path.
ninja -C "$work/build" orvanta/imapkit/ImapkitTemplates.cpp >/dev/null
grep -q "imapkit/" "$work/build/orvanta/imapkit/ImapkitTemplates.cpp"
ninja -C "$work/build" orvanta/core/.rcc/qrc_orvanta_core_html.cpp >/dev/null
grep -q "link_preview" "$work/build/orvanta/core/.rcc/qrc_orvanta_core_html.cpp"

ctest --test-dir "$work/build" -R '^FloorCheck\.Tree$' --output-on-failure >"$work/ctest.txt" 2>&1 || {
  cat "$work/ctest.txt"; exit 1; }
grep -q "1 tests passed\|100% tests passed" "$work/ctest.txt"
echo "subproject_check: ok"
