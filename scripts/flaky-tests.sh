#!/usr/bin/env bash
# Reads the output of `ctest --repeat until-pass:N` and prints, one a line, the
# tests that failed a run and passed a later one. ctest prints one result line
# per run ("Test #12: Name ....***Failed", later "Test #12: Name ....   Passed").
set -euo pipefail
awk '
  match($0, /Test +#[0-9]+: [^ ]+ /) {
    name = substr($0, RSTART, RLENGTH)
    sub(/^Test +#[0-9]+: /, "", name); sub(/ $/, "", name)
    passed = ($0 ~ / Passed +[0-9.]+ sec$/)
    if (!(name in seen)) { seen[name] = 1; order[++n] = name }
    if (!passed) failedOnce[name] = 1
    last[name] = passed
  }
  END { for (i = 1; i <= n; i++) if (order[i] in failedOnce && last[order[i]]) print order[i] }
' "$@"
