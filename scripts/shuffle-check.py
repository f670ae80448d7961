#!/usr/bin/env python3
"""Proves that the cases of each test executable may share a process.

Runs every executable a build registers as shards in one process, its cases
in a shuffled order (--gtest_shuffle with the given seed), with the suites it
isolates still in processes of their own, and no second chance: a case that
fails there depends on what ran before it, and its suite must be isolated or
mended. Executables whose every case has a process of its own (ISOLATE ALL)
share nothing and are left out. Run it with two seeds before changing how a
suite is registered.

usage: shuffle-check.py BUILD_DIR --seed N [-j JOBS] [--keep DIR] [-R REGEX]
"""

import argparse
import concurrent.futures
import json
import os
import re
import subprocess
import sys
import tempfile


def first_shards(build):
    """The command of each executable's first shard, from ctest's own list."""
    out = subprocess.run(["ctest", "--test-dir", build, "--show-only=json-v1"], stdout=subprocess.PIPE,
                         text=True, check=True)
    shards = {}
    for test in json.loads(out.stdout)["tests"]:
        m = re.match(r"(.+)\.shard-1-of-[0-9]+$", test["name"])
        if m:
            cwd = next((p["value"] for p in test.get("properties", []) if p["name"] == "WORKING_DIRECTORY"), build)
            shards[m.group(1)] = (test["command"], cwd)
    return shards


def one_process(command, seed, results):
    """The shard's command, as one shard over every case, shuffled, without reruns."""
    args, i = [], 0
    while i < len(command):
        arg = command[i]
        if arg in ("--shard", "--shards"):
            args += [arg, "1"]
            i += 2
        elif arg == "--results":
            args += [arg, results]
            i += 2
        else:
            args.append(arg)
            i += 1
    return args + ["--no-rerun", "--", "--gtest_shuffle", f"--gtest_random_seed={seed}"]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build")
    parser.add_argument("--seed", type=int, required=True)
    parser.add_argument("-j", "--jobs", type=int, default=os.cpu_count())
    parser.add_argument("-R", "--regex", default="", help="only executables whose name matches")
    parser.add_argument("--keep", help="folder for each executable's log and results")
    args = parser.parse_args()

    keep = args.keep or tempfile.mkdtemp(prefix="shuffle-check-")
    os.makedirs(keep, exist_ok=True)
    # An executable whose every case has a process of its own shares nothing.
    shards = {name: cmd for name, cmd in first_shards(args.build).items()
              if re.search(args.regex, name) and "--isolate-all" not in cmd[0]}

    def run(name):
        command, cwd = shards[name]
        results = os.path.join(keep, f"{name}.txt")
        with open(os.path.join(keep, f"{name}.log"), "w") as log:
            rc = subprocess.run(one_process(command, args.seed, results), cwd=cwd, stdout=log,
                                stderr=subprocess.STDOUT).returncode
        failed = [line.split(" ", 1)[1].strip() for line in open(results)
                  if line.startswith("failed")] if os.path.exists(results) else ["(the runner wrote no results)"]
        return name, rc, failed

    bad = 0
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        for name, rc, failed in pool.map(run, sorted(shards)):
            print(f"{'ok  ' if rc == 0 and not failed else 'FAIL'} {name}", flush=True)
            for case in failed:
                print(f"       {case}")
            bad += bool(failed or rc)
    print(f"shuffle-check: seed {args.seed}, {len(shards)} executable(s), {bad} failed; logs in {keep}")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
