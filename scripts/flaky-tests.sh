#!/usr/bin/env bash
# Reads the output of `ctest --repeat until-pass:N` and prints, one a line, the
# tests that failed a run and passed a later one. ctest prints one result line
# per run ("Test #12: Name ....***Failed", later "Test #12: Name ....   Passed").
# With --failed it prints instead the tests whose last run failed, so the
# summary at the end of a long log still names them.
set -euo pipefail
mode=flaky
if [ "${1:-}" = "--failed" ]; then mode=failed; shift; fi
awk -v mode="$mode" '
  match($0, /Test +#[0-9]+: [^ ]+ /) {
    name = substr($0, RSTART, RLENGTH)
    sub(/^Test +#[0-9]+: /, "", name); sub(/ $/, "", name)
    passed = ($0 ~ / Passed +[0-9.]+ sec$/)
    if (!(name in seen)) { seen[name] = 1; order[++n] = name }
    if (!passed) failedOnce[name] = 1
    last[name] = passed
  }
  END {
    for (i = 1; i <= n; i++) {
      if (mode == "flaky" && order[i] in failedOnce && last[order[i]]) print order[i]
      if (mode == "failed" && !last[order[i]]) print order[i]
    }
  }
' "$@"
