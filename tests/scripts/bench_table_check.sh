#!/usr/bin/env bash
# The figures table: one row per figure, even where a program gives one figure
# beside two references under one name, the passes in order, the verdict from
# every pass, and a clear refusal of a line that is no figure.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

fail() { echo "bench_table_check: $*" >&2; exit 1; }

cat >"$work/figures.txt" <<'LINES'
pass 1: a_bench: figure: caret moves: 10 ms against 2 ms (awaited answers) = 5.00 (goal <= 1.50): MISSED
pass 1: a_bench: figure: caret moves: 10 ms against 9 ms (state read too) = 1.11 (goal <= 1.50): met
pass 1: b_bench: figure: rows: not measured (goal >= 0.80)
pass 2: a_bench: figure: caret moves: 12 ms against 2 ms (awaited answers) = 6.00 (goal <= 1.50): MISSED
pass 2: a_bench: figure: caret moves: 12 ms against 10 ms (state read too) = 1.20 (goal <= 1.50): met
pass 2: b_bench: figure: rows: 9 rows/s against 10 rows/s (bare) = 0.90 (goal >= 0.80): met
LINES
table="$(python3 "$root/scripts/bench-table.py" "$work/figures.txt")"
rows="$(grep -c '^| [ab]_bench ' <<<"$table")"
[ "$rows" -eq 3 ] || fail "expected 3 figure rows, got $rows: $table"
grep -qF '| a_bench | caret moves | <= 1.50 | 10 ms against 2 ms (awaited answers) | 5.00, 6.00 | **missed** |' <<<"$table" ||
  fail "the first reference's row is wrong: $table"
grep -qF '| a_bench | caret moves | <= 1.50 | 10 ms against 9 ms (state read too) | 1.11, 1.20 | met |' <<<"$table" ||
  fail "the second reference's row is wrong: $table"
grep -qF '| b_bench | rows | >= 0.80 | 9 rows/s against 10 rows/s (bare) | not measured, 0.90 | not measured in 1 of 2 |' \
  <<<"$table" || fail "a figure not measured in a pass is not named so: $table"

echo "pass 1: a_bench: something else" >"$work/bad.txt"
if python3 "$root/scripts/bench-table.py" "$work/bad.txt" >"$work/out" 2>"$work/err"; then
  fail "a line that is no figure was accepted"
fi
grep -q "line 1 is no figure line" "$work/err" || fail "no clear refusal: $(cat "$work/err")"
echo "bench_table_check: ok"
