#!/usr/bin/env bash
# scripts/flaky-tests.sh on the output of a real `ctest --repeat until-pass:2`
# over a tiny project: tests that fail once (by exit status, crash or time-out)
# and then pass are named; one that passes, or fails both runs, is not.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Each "once" test fails on its first run only, leaving a mark for the second.
cat >"$work/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(flaky NONE)
enable_testing()
function(once name how)
  add_test(NAME ${name} COMMAND sh -c "test -e ${name}.mark || { touch ${name}.mark; ${how}; }")
endfunction()
once(Suite.FailsOnce "exit 1")
once(Suite.CrashesOnce "kill -SEGV $$")
once(Suite.TimesOutOnceWithAVeryLongNameThatFillsTheDottedColumnOfCtest "sleep 30")
set_tests_properties(Suite.TimesOutOnceWithAVeryLongNameThatFillsTheDottedColumnOfCtest PROPERTIES TIMEOUT 2)
add_test(NAME Suite.Passes COMMAND true)
add_test(NAME Suite.AlwaysFails COMMAND false)
CMAKE

cmake -S "$work" -B "$work/build" >/dev/null
ctest --test-dir "$work/build" -j4 --output-on-failure --repeat until-pass:2 >"$work/out.txt" 2>&1 || true
found="$(bash "$root/scripts/flaky-tests.sh" "$work/out.txt" | sort | tr '\n' ' ')"
expected="Suite.CrashesOnce Suite.FailsOnce Suite.TimesOutOnceWithAVeryLongNameThatFillsTheDottedColumnOfCtest "
if [ "$found" != "$expected" ]; then
  echo "flaky tests found: '$found'"
  echo "expected:          '$expected'"
  cat "$work/out.txt"
  exit 1
fi

# A second run passes everything at once: nothing is flaky.
ctest --test-dir "$work/build" -j4 -E AlwaysFails --repeat until-pass:2 >"$work/again.txt" 2>&1
again="$(bash "$root/scripts/flaky-tests.sh" "$work/again.txt")"
if [ -n "$again" ]; then
  echo "flaky tests found in a clean run: '$again'"
  exit 1
fi
echo "flaky-tests.sh: named the three flaky tests and nothing else"
