#!/usr/bin/env python3
"""Runs one shard of a GoogleTest executable's test cases in one process.

ctest starts one of these per shard (tests/CMakeLists.txt). The shard is every
N-th test case of the executable's list, run with --gtest_filter, so that a
shard's process is paid once for many cases; the cases of the suites named
with --isolate (suites that need a fresh process: they use process-wide
instances) run each in a process of its own. Each case has its own time-out,
and each case is named in what this prints and in the results file:

- a case that runs past --timeout is stopped (the process with it) and counted
  as failed by its name;
- a case that crashes the process is counted as failed by its name, and the
  shard's cases not yet run are run in a new process;
- a process that fails after all its cases passed (a leak report at exit) has
  its cases run one at a time, to name the one that fails alone;
- each failed case runs once more, alone: one that passes then is flaky.

The results file holds a line "<outcome> <case>" per case, outcome one of
passed, flaky, failed or skipped; scripts/flaky-tests.sh reads it. Beside it,
<results>.failures.log holds what each failed case printed in its first run.
The exit status is 1 when a case failed both times, else 0.
"""

import argparse
import os
import queue
import re
import signal
import subprocess
import sys
import threading
import time

RUN = re.compile(r"^\[ RUN      \] (\S+)")
ENDED = re.compile(r"^\[ +(OK|FAILED|SKIPPED) +\] (\S+?)(,| \(|$)")
# gtest takes a filter of any length, but one argument may not pass 128 KiB.
FILTER_LIMIT = 100_000


def list_cases(exe):
    out = subprocess.run([exe, "--gtest_list_tests"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                         text=True, errors="replace", timeout=120)
    if out.returncode != 0:
        raise RuntimeError(f"{exe} --gtest_list_tests failed ({out.returncode}):\n{out.stdout}")
    cases, suite = [], None
    for line in out.stdout.splitlines():
        if not line.strip():
            continue
        if not line.startswith(" "):
            suite = line.split("#")[0].strip()
        elif suite:
            name = suite + line.split("#")[0].strip()
            # Disabled cases are not run, as ctest shows them not run.
            if "DISABLED_" not in name:
                cases.append(name)
    return cases


def suite_of(case):
    """The suite of a case, without a parameterised instantiation's prefix."""
    return case.rsplit(".", 1)[0].split("/")[-1]


class Run:
    """One process over some cases: what each case came to, and how it ended."""

    def __init__(self):
        self.outcomes = {}  # case -> "passed" | "failed" | "skipped"
        self.output = {}  # case -> its lines, from its start to its end
        self.broken = None  # the case running when the process died or was stopped
        self.returncode = 0


def run_cases(exe, cases, extra, timeout, log):
    """Runs cases in one process; on a crash or hang, stops at the broken case."""
    run = Run()
    env = dict(os.environ, GTEST_FILTER=":".join(cases))
    env.pop("GTEST_TOTAL_SHARDS", None)
    env.pop("GTEST_SHARD_INDEX", None)
    proc = subprocess.Popen([exe, "--gtest_color=no", *extra], stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, env=env, start_new_session=True)
    lines = queue.Queue()

    def pump():
        for raw in proc.stdout:
            lines.put(raw.decode("utf-8", "replace"))
        lines.put(None)

    threading.Thread(target=pump, daemon=True).start()
    current, started = None, time.monotonic()
    while True:
        try:
            line = lines.get(timeout=1)
        except queue.Empty:
            line = ""
        if line is None:
            break
        if line:
            log.write(line)
            if m := RUN.match(line):
                current, started = m.group(1), time.monotonic()
                run.output[current] = []
            if current is not None:
                run.output[current].append(line)
            if (m := ENDED.match(line)) and m.group(2) == current:
                run.outcomes[current] = {"OK": "passed", "FAILED": "failed", "SKIPPED": "skipped"}[m.group(1)]
                current, started = None, time.monotonic()
        if time.monotonic() - started > timeout:
            what = current or "the process outside its cases"
            log.write(f"[ TIMEOUT  ] {what}: stopped after {timeout} s\n")
            if current is not None:
                run.output[current].append(f"[ TIMEOUT  ] stopped after {timeout} s\n")
            os.killpg(proc.pid, signal.SIGKILL)
            run.broken = current or ""
            break
    run.returncode = proc.wait()
    if current is not None and run.broken is None:
        log.write(f"[  CRASHED ] {current}: the process ended with status {run.returncode} during it\n")
        run.output[current].append(f"[  CRASHED ] the process ended with status {run.returncode}\n")
        run.broken = current
    log.flush()
    return run


def batches(cases):
    batch, size = [], 0
    for case in cases:
        if batch and size + len(case) + 1 > FILTER_LIMIT:
            yield batch
            batch, size = [], 0
        batch.append(case)
        size += len(case) + 1
    if batch:
        yield batch


def run_shard(exe, cases, extra, timeout, log):
    """Every case once, in as few processes as crashes allow.

    Returns each case's outcome, and the faults of processes that no case
    could be named for."""
    outcomes, faults = {}, []
    outputs = {}  # the output of each case's failed run
    left = list(cases)
    while left:
        for batch in batches(left):
            run = run_cases(exe, batch, extra, timeout, log)
            outcomes.update(run.outcomes)
            outputs.update((c, lines) for c, lines in run.output.items() if run.outcomes.get(c) != "passed")
            if run.broken:
                outcomes[run.broken] = "failed"
                break  # the cases after it run in a new process
            reached = [c for c in batch if c in run.outcomes]
            # gtest ends with 1 when a case failed; any other failure, or 1
            # with no failed case, came from outside the cases.
            outside = run.broken == "" or (run.returncode != 0 and (
                run.returncode != 1 or "failed" not in run.outcomes.values()))
            if outside and reached:
                # The process failed outside its cases (a leak report or a
                # hang at exit): find whose fault it is, one case at a time.
                log.write(f"[ SHARD    ] the process failed (status {run.returncode}) outside its cases; "
                          "running them one at a time\n")
                named = False
                for case in reached:
                    alone = run_cases(exe, [case], extra, timeout, log)
                    if alone.broken is not None or alone.returncode != 0 or alone.outcomes.get(case) != "passed":
                        outcomes[case] = "failed"
                        outputs[case] = alone.output.get(case, [])
                        named = True
                if not named:
                    faults.append(f"{os.path.basename(exe)}:after[{reached[0]}..{reached[-1]}]")
            if run.broken is not None:
                break
        progress = [c for c in left if c not in outcomes]
        if len(progress) == len(left):
            # Not one case got going: count them failed rather than loop.
            for case in left:
                outcomes[case] = "failed"
            progress = []
        left = progress
    return outcomes, faults, outputs


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--shard", type=int, default=1, help="which shard, from 1")
    parser.add_argument("--shards", type=int, default=1, help="how many shards the executable has")
    parser.add_argument("--timeout", type=float, default=300, help="seconds one case may run")
    parser.add_argument("--results", help="file to write each case's outcome to")
    parser.add_argument("--no-rerun", action="store_true", help="do not run failed cases again")
    parser.add_argument("--isolate", default="", help="comma-separated suites whose cases run one per process")
    parser.add_argument("--isolate-all", action="store_true", help="every case in a process of its own")
    parser.add_argument("exe")
    parser.add_argument("extra", nargs=argparse.REMAINDER, help="arguments for every run (after --)")
    args = parser.parse_args()
    extra = [a for a in args.extra if a != "--"]
    args.exe = os.path.abspath(args.exe)

    listed = list_cases(args.exe)
    isolated_suites = {name for name in args.isolate.split(",") if name}
    if args.isolate_all:
        isolated_suites = {suite_of(c) for c in listed}
    isolated = [c for c in listed if suite_of(c) in isolated_suites]
    shared = [c for c in listed if suite_of(c) not in isolated_suites]
    unknown = isolated_suites - {suite_of(c) for c in listed}
    if unknown:
        print(f"run-test-shard: no such suite to isolate in {args.exe}: {', '.join(sorted(unknown))}")
        return 1
    # Both kinds are dealt out across the shards, so each takes its share of
    # the slow isolated cases.
    shared = shared[args.shard - 1::args.shards]
    isolated = isolated[args.shard - 1::args.shards]
    cases = shared + isolated
    log = sys.stdout
    outcomes, faults, outputs = run_shard(args.exe, shared, extra, args.timeout, log)
    for case in isolated:
        alone, alone_faults, alone_outputs = run_shard(args.exe, [case], extra, args.timeout, log)
        outcomes.update(alone)
        faults += alone_faults
        outputs.update(alone_outputs)

    failed = [c for c in cases if outcomes.get(c) == "failed"]
    if failed and not args.no_rerun:
        log.write(f"\n[ RERUN    ] {len(failed)} failed case(s), each alone\n")
    final = dict(outcomes)
    for case in failed if not args.no_rerun else []:
        again = run_cases(args.exe, [case], [], args.timeout, log)
        if again.returncode == 0 and again.outcomes.get(case) == "passed":
            final[case] = "flaky"

    if args.results:
        os.makedirs(os.path.dirname(os.path.abspath(args.results)), exist_ok=True)
        with open(args.results, "w") as out:
            for case in cases:
                out.write(f"{final[case]} {case}\n")
            for fault in faults:
                out.write(f"failed {fault}\n")
        # What each failed case printed, for a flaky one above all: its shard
        # passes, so ctest shows none of it.
        failures = os.path.splitext(args.results)[0] + ".failures.log"
        if failed:
            with open(failures, "w") as out:
                for case in failed:
                    out.write(f"==== {final[case]}: {case} (its first run)\n")
                    out.write("".join(outputs.get(case, ["(no output)\n"])))
        elif os.path.exists(failures):
            os.remove(failures)
    counts = {k: sum(1 for c in cases if final[c] == k) for k in ("passed", "skipped", "flaky", "failed")}
    counts["failed"] += len(faults)
    name = os.path.basename(args.exe)
    log.write(f"\n{name} shard {args.shard}/{args.shards}: {len(cases)} case(s), "
              + ", ".join(f"{v} {k}" for k, v in counts.items()) + "\n")
    for outcome in ("flaky", "failed"):
        for case in cases:
            if final[case] == outcome:
                log.write(f"  {outcome}: {case}\n")
    for fault in faults:
        log.write(f"  failed: {fault} (the process, with no one case failing alone)\n")
    return 1 if counts["failed"] else 0


if __name__ == "__main__":
    sys.exit(main())
