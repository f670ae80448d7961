#!/usr/bin/env bash
# Takes the figures of record: every benchmark program at full size, one after
# another (never side by side: each figure is ours beside its reference in the
# same run, and a neighbour's load moves the two apart), as many passes as
# asked. Each program's output goes to OUT/pass-N/<program>.txt and its figure
# lines to OUT/figures.txt, prefixed with the pass.
#
#   scripts/bench.sh [-n PASSES] [-o OUT] [PROGRAM...]
#
# PROGRAM names a program by its file name (threadtable_bench); none means all
# of them. ORVANTA_BUILD_DIR is the normal build (build/normal by default).
set -uo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ORVANTA_BUILD_DIR:-$root/build/normal}"
passes=3
out="$root/build/bench-$(date +%Y%m%d-%H%M)"

while getopts "n:o:" option; do
  case "$option" in
  n) passes="$OPTARG" ;;
  o) out="$OPTARG" ;;
  *) echo "usage: $0 [-n PASSES] [-o OUT] [PROGRAM...]" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))

case "$passes" in
'' | *[!0-9]*) echo "bench: passes must be a number, not '$passes'" >&2; exit 2 ;;
esac

list="$build/benchmarks.txt"
if [ ! -r "$list" ]; then
  echo "bench: no $list; configure and build the benchmarks first" >&2
  exit 2
fi

programs=()
while read -r path; do
  [ -n "$path" ] || continue
  if [ $# -eq 0 ]; then
    programs+=("$path")
  else
    for wanted in "$@"; do
      [ "$(basename "$path")" = "$wanted" ] && programs+=("$path")
    done
  fi
done <"$list"
if [ ${#programs[@]} -eq 0 ]; then
  echo "bench: no program matches: $*" >&2
  exit 2
fi

mkdir -p "$out"
figures="$out/figures.txt"
: >"$figures"
status=0
export QT_QPA_PLATFORM=offscreen
for pass in $(seq 1 "$passes"); do
  mkdir -p "$out/pass-$pass"
  for program in "${programs[@]}"; do
    name="$(basename "$program")"
    log="$out/pass-$pass/$name.txt"
    echo "bench: pass $pass: $name (load $(cut -d' ' -f1 /proc/loadavg))"
    start=$SECONDS
    if ! "$program" --benchmark_color=false >"$log" 2>&1; then
      echo "bench: $name failed in pass $pass; see $log" >&2
      status=1
    fi
    grep '^figure: ' "$log" | sed "s/^/pass $pass: $name: /" >>"$figures"
    echo "bench:   $((SECONDS - start)) s"
  done
done
echo "bench: figures in $figures"
exit "$status"
