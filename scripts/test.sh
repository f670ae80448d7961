#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test:
#   0. the format check (clang-format over the tracked C++ files);
#   1. the normal build (gcc): the program, the local service, the benchmarks,
#      and the layout, end-to-end and script tests, which it runs;
#   2. the library's, the kit's, the service's and the application's tests
#      under AddressSanitizer and UBSan (clang), a build that also makes the
#      libFuzzer targets; each test is built in one of the two builds, and a
#      check that no test name is lost compares both with tests/test-names.txt;
#   3. each fuzz target for a few seconds on its seed corpus;
#   4. each benchmark once at a small size.
# Every stage runs even when an earlier one found a fault (a failed build
# stops the run); a missing tool, a format difference or a failing test fails
# the run at its end. A test that passes only when run again is named in the
# summary as flaky. The summary gives the wall time of each stage and of the
# whole run.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

# Wall time of each stage, for the summary: the builds are most of a cold run,
# and CI has to stay within its hour as the tree grows.
stage_names=()
stage_seconds=()
current_stage=""
stage_started=0
SECONDS=0
end_stage() {
  if [ -n "$current_stage" ]; then
    stage_names+=("$current_stage")
    stage_seconds+=("$((SECONDS - stage_started))")
    current_stage=""
  fi
}
stage() {
  end_stage
  current_stage="$*"
  stage_started=$SECONDS
  printf '\n==== %s ====\n' "$*"
}
duration() { printf '%dm %02ds' "$(($1 / 60))" "$(($1 % 60))"; }

stage "packages"
bash scripts/install-deps.sh

for tool in cmake ninja ctest clang clang++ ccache; do
  command -v "$tool" >/dev/null || { echo "test.sh: required tool '$tool' is missing" >&2; exit 1; }
done

jobs="$(nproc)"
# Tests wait on event loops, sockets and child processes more than they
# compute: on a small machine at least four run at once.
test_jobs=$((jobs < 4 ? 4 : jobs))
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-8G}"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/tests/lsan.supp:print_suppressions=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1:suppressions=$root/tests/ubsan.supp}"
export QTEST_FUNCTION_TIMEOUT=300000

build="${ORVANTA_BUILD_DIR:-$root/build}"
summary="$(mktemp)"
flaky="$(mktemp)"
failing="$(mktemp)"
trap 'rm -f "$summary" "$flaky" "$failing"' EXIT
failed_stages=()

run_ctest() {
  local dir="$1"; shift
  local log rerun
  log="$(mktemp)"
  rerun="$(mktemp)"
  rm -rf "$dir/test-results"
  set +e
  # The test executables run as shards (scripts/run-test-shard.py), which run
  # a failed case once more themselves and name it, in their result files, as
  # failing or flaky. ctest's other tests (the scripts, the program) run again
  # here when they fail, so a rare fault that only timing shows is named
  # rather than hidden; the first failure stays in the output.
  ctest --test-dir "$dir" -j "$test_jobs" --output-on-failure --no-tests=error "$@" 2>&1 | tee "$log"
  local rc="${PIPESTATUS[0]}" rerun_rc=0
  if [ "$rc" -ne 0 ]; then
    ctest --test-dir "$dir" --rerun-failed -E '[.]shard-[0-9]+-of-[0-9]+$' --output-on-failure --no-tests=error \
      "$@" 2>&1 | tee "$rerun"
    rerun_rc="${PIPESTATUS[0]}"
  fi
  set -e
  # A flaky case's shard passed, so ctest showed nothing of its failure: the
  # runner kept what each failed case printed.
  local kept
  for kept in "$dir"/test-results/*.failures.log; do
    [ -e "$kept" ] || continue
    printf '\n---- %s (the first 300 lines)\n' "$(basename "$kept" .failures.log)"
    head -n 300 "$kept"
  done
  local flaky_args=(--results "$dir/test-results" "$log" "$rerun")
  echo "$(basename "$dir") $(bash "$root/scripts/flaky-tests.sh" --count "${flaky_args[@]}")" >>"$summary"
  bash "$root/scripts/flaky-tests.sh" "${flaky_args[@]}" | sed "s|^|$(basename "$dir"): |" >>"$flaky"
  local failures
  failures="$(bash "$root/scripts/flaky-tests.sh" --failed "${flaky_args[@]}")"
  [ -z "$failures" ] || sed "s|^|$(basename "$dir"): |" <<<"$failures" >>"$failing"
  rm -f "$log" "$rerun"
  # A shard's own failures are named above; a run of ctest that failed and
  # whose rerun found nothing to run again failed outside any test.
  [ -z "$failures" ] && { [ "$rc" -eq 0 ] || [ "$rerun_rc" -eq 0 ]; }
}

stage "format check"
bash scripts/format.sh --check || failed_stages+=("format check")

stage "normal build"
# The program as the README builds it, the local service, the benchmarks, and
# the tests that run only here: the layout and end-to-end tests, the scripts'.
cmake -S "$root" -B "$build/normal" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANTA_BUILD_UNIT_TESTS=OFF \
  -DORVANTA_BUILD_LAYOUT_TESTS=ON -DORVANTA_BUILD_ENDTOEND_TESTS=ON
cmake --build "$build/normal" -j "$jobs"

stage "layout, end-to-end and script tests"
run_ctest "$build/normal" || failed_stages+=("layout, end-to-end and script tests")

stage "sanitizer build (ASan, UBSan) with fuzz targets"
CC=clang CXX=clang++ cmake -S "$root" -B "$build/sanitize" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DORVANTA_SANITIZE=ON -DORVANTA_BUILD_FUZZ=ON -DORVANTA_BUILD_BENCH=OFF -DORVANTA_BUILD_UNIT_TESTS=ON \
  -DORVANTA_BUILD_LAYOUT_TESTS=OFF -DORVANTA_BUILD_ENDTOEND_TESTS=OFF
cmake --build "$build/sanitize" -j "$jobs"

stage "library and application tests under sanitizers"
run_ctest "$build/sanitize" -L '^(core|app)$' || failed_stages+=("library and application tests under sanitizers")

stage "no test lost between the builds"
python3 scripts/test-names.py "$build/normal" "$build/sanitize" || failed_stages+=("test names")

# Runs each line of a list as a job, as many at once as there are cores, with
# each job's output kept apart and printed in the list's order once all end;
# the labels of the jobs that failed go to the named array.
#   run_each <what> <label-of-line> <command-of-line> <list file> <failures array>
run_each() {
  local what="$1" label_of="$2" command_of="$3" list="$4"
  local -n failures="$5"
  local work n=0 line i
  work="$(mktemp -d)"
  while read -r line; do
    [ -n "$line" ] || continue
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
    n=$((n + 1))
    "$label_of" "$line" >"$work/$n.label"
    ( set +e; "$command_of" "$line" >"$work/$n.log" 2>&1 </dev/null; echo "$?" >"$work/$n.rc" ) &
  done <"$list"
  wait || true
  for ((i = 1; i <= n; i++)); do
    cat "$work/$i.log"
    if [ "$(cat "$work/$i.rc")" != 0 ]; then
      failures+=("$(cat "$work/$i.label")")
    fi
  done
  rm -rf "$work"
  echo "$what: $n ran"
}

stage "fuzz targets on their seed corpora"
fuzz_label() { echo "fuzz target $(basename "${1%% *}")"; }
fuzz_one() {
  local exe="${1%% *}" corpus="${1#* }" scratch rc
  scratch="$(mktemp -d)"
  echo "fuzz: $(basename "$exe")"
  # A finding fails the run at its end, as a failing test does; the other
  # targets and stages still run. Targets run side by side: each is one
  # thread for a fixed wall time.
  "$exe" -max_total_time="${ORVANTA_FUZZ_SECONDS:-5}" -print_final_stats=1 "$scratch" "$corpus"
  rc=$?
  rm -rf "$scratch"
  return "$rc"
}
run_each fuzz fuzz_label fuzz_one "$build/sanitize/fuzzers.txt" failed_stages

stage "benchmarks at a small size"
bench_label() { echo "benchmark $(basename "$1")"; }
# A benchmark that cannot run fails the run, but the summary still comes; at a
# small size their figures are not read, so they too run side by side.
bench_one() {
  echo "bench: $(basename "$1")"
  ORVANTA_BENCH_SMALL=1 "$1" --benchmark_min_time=0.01 --benchmark_color=false
}
run_each bench bench_label bench_one "$build/normal/benchmarks.txt" failed_stages

end_stage
printf '\n==== summary ====\n'
echo "wall time:"
for i in "${!stage_names[@]}"; do
  printf '  %-50s %s\n' "${stage_names[$i]}" "$(duration "${stage_seconds[$i]}")"
done
printf '  %-50s %s\n' "total" "$(duration "$SECONDS")"
# Passed counts tests that passed at their first run; a flaky one passed only
# at its second and is counted apart.
passed=0; failed=0; flaky_count=0
while read -r _ p f k; do
  passed=$((passed + p)); failed=$((failed + f)); flaky_count=$((flaky_count + k))
done <"$summary"
if [ "$flaky_count" -gt 0 ]; then
  echo "flaky (failed, then passed when run again):"
  sed 's/^/  /' "$flaky"
fi
if [ -s "$failing" ]; then
  echo "failing (failed every run):"
  sed 's/^/  /' "$failing"
fi
echo "tests: $passed passed, $failed failed, $flaky_count flaky"
if [ "${#failed_stages[@]}" -gt 0 ]; then
  printf 'failed: %s\n' "${failed_stages[@]}"
  exit 1
fi
