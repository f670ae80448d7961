#!/usr/bin/env bash
# Names the tests of a run that failed once and passed when run again, from
# two sources:
# - ctest's output, over one or more logs in order (the first run, then
#   `ctest --rerun-failed`): ctest prints one result line per run of a test
#   ("Test #12: Name ....***Failed", later "Test #12: Name ....   Passed");
# - with --results DIR, the result files scripts/run-test-shard.py writes for
#   each shard, a line "<outcome> <case>" per test case. A shard whose file is
#   there is counted by its cases, not by its own line in ctest's output; one
#   whose runner wrote nothing (stopped by ctest) counts as one failed test.
# With --failed it prints instead the tests whose last run failed, so the
# summary at the end of a long log still names them; with --count, three
# numbers: passed at the first run, failed every run, flaky.
#
# usage: flaky-tests.sh [--failed | --count] [--results DIR] LOG...
set -euo pipefail
mode=flaky
results=""
while [ $# -gt 0 ]; do
  case "$1" in
    --failed) mode=failed; shift ;;
    --count) mode=count; shift ;;
    --results) results="${2%/}"; shift 2 ;;
    *) break ;;
  esac
done
result_files=()
if [ -n "$results" ] && [ -d "$results" ]; then
  shopt -s nullglob
  result_files=("$results"/*.txt)
  shopt -u nullglob
fi
awk -v mode="$mode" -v resultsDir="$results" '
  resultsDir != "" && index(FILENAME, resultsDir "/") == 1 {
    shard = FILENAME; sub(/^.*\//, "", shard); sub(/\.txt$/, "", shard)
    counted[shard] = 1
    if (NF < 2) next
    outcome = $1; name = $0; sub(/^[^ ]+ /, "", name)
    if (outcome == "passed" || outcome == "skipped") passedCases++
    else if (outcome == "flaky") { flakyCases[++nFlaky] = name }
    else { failedCases[++nFailed] = name }
    next
  }
  match($0, /Test +#[0-9]+: [^ ]+ /) {
    name = substr($0, RSTART, RLENGTH)
    sub(/^Test +#[0-9]+: /, "", name); sub(/ $/, "", name)
    if (name in counted) next
    passed = ($0 ~ / Passed +[0-9.]+ sec$/)
    if (!(name in seen)) { seen[name] = 1; order[++n] = name }
    if (!passed) failedOnce[name] = 1
    last[name] = passed
  }
  END {
    passedCount = passedCases + 0; failedCount = nFailed + 0; flakyCount = nFlaky + 0
    for (i = 1; i <= n; i++) {
      t = order[i]
      isFlaky = (t in failedOnce) && last[t]
      if (mode == "flaky" && isFlaky) print t
      if (mode == "failed" && !last[t]) print t
      if (isFlaky) flakyCount++
      else if (!last[t]) failedCount++
      else passedCount++
    }
    if (mode == "flaky") for (i = 1; i <= nFlaky; i++) print flakyCases[i]
    if (mode == "failed") for (i = 1; i <= nFailed; i++) print failedCases[i]
    if (mode == "count") print passedCount, failedCount, flakyCount
  }
' "${result_files[@]}" "$@"
