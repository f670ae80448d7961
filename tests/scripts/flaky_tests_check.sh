#!/usr/bin/env bash
# scripts/flaky-tests.sh on the output of real runs over a tiny project:
# 1. ctest's own tests run by `ctest --repeat until-pass:2`: tests that fail
#    once (by exit status, crash or time-out) and then pass are named; one that
#    passes, or fails both runs, is not;
# 2. a GoogleTest executable (the probe, $1) run in shards by
#    scripts/run-test-shard.py under ctest, as the test command runs them:
#    cases that fail, crash or hang once are flaky by their names, those that
#    fail twice or break their process at exit are failing, the others pass,
#    and the shard's own line in ctest's output is not counted beside them.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
probe="$1"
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

# 2. The probe in two shards, as tests/CMakeLists.txt registers a test
# executable, beside one of ctest's own tests that fails once.
mkdir -p "$work/shards" "$work/marks"
cat >"$work/shards/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(shards NONE)
enable_testing()
foreach(shard 1 2)
  add_test(NAME probe.shard-\${shard}-of-2
    COMMAND python3 "$root/scripts/run-test-shard.py" --shard \${shard} --shards 2 --timeout 3 --isolate=Isolated
      --results "$work/shards/build/test-results/probe.shard-\${shard}-of-2.txt" "$probe")
endforeach()
add_test(NAME Script.FailsOnce COMMAND sh -c "test -e once.mark || { touch once.mark; exit 1; }")
CMAKE
cmake -S "$work/shards" -B "$work/shards/build" >/dev/null
export SHARD_PROBE_MARKS="$work/marks"
# As scripts/test.sh: one run, then ctest's own failed tests once more.
ctest --test-dir "$work/shards/build" -j2 --output-on-failure >"$work/shards.txt" 2>&1 || true
ctest --test-dir "$work/shards/build" --rerun-failed -E '[.]shard-[0-9]+-of-[0-9]+$' --output-on-failure \
  >"$work/shards-rerun.txt" 2>&1 || true
args=(--results "$work/shards/build/test-results" "$work/shards.txt" "$work/shards-rerun.txt")
check() {
  local what="$1" expected="$2" found
  found="$(bash "$root/scripts/flaky-tests.sh" "${@:3}" "${args[@]}" | sort | tr '\n' ' ')"
  if [ "$found" != "$expected" ]; then
    echo "$what found: '$found'"
    echo "expected:    '$expected'"
    cat "$work/shards.txt" "$work/shards-rerun.txt"
    exit 1
  fi
}
check flaky "Probe.CrashesOnce Probe.FailsOnce Probe.HangsOnce Script.FailsOnce "
check failing "AtExit.BreaksTheProcessAfterPassing Probe.FailsAlways " --failed
# Passed at the first run: Passes, PassesAfterTheOthers and the four Isolated
# cases, each in a process of its own (two to a shard: sharing one, the second
# would fail).
check counted "6 2 4 " --count
# A flaky case's shard passes, so ctest shows nothing of it: the runner keeps
# what its first run printed.
if ! cat "$work/shards/build/test-results/"*.failures.log | grep -A3 '^==== flaky: Probe.FailsOnce' |
  grep -q 'firstTime("FailsOnce")'; then
  echo "the first run of Probe.FailsOnce is not kept:"
  cat "$work/shards/build/test-results/"*.failures.log
  exit 1
fi
echo "flaky-tests.sh: named the flaky and failing cases of the shards by name"
