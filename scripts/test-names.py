#!/usr/bin/env python3
"""Checks that no test is lost: every name in tests/test-names.txt is a test
of one of the given builds.

The names are each test executable's cases (--gtest_list_tests, over the
executables a build lists in test-executables.txt) and ctest's other tests
(the scripts, the program), from every build given. A name of the list that
no build has is lost and fails the check; a name no list has yet fails it too,
so that the list stays whole: record it with --write.

usage: test-names.py [--write] [--list FILE] BUILD_DIR...
"""

import argparse
import concurrent.futures
import importlib.util
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location("run_test_shard", os.path.join(HERE, "run-test-shard.py"))
run_test_shard = importlib.util.module_from_spec(spec)
spec.loader.exec_module(run_test_shard)

SHARD = re.compile(r"\.shard-[0-9]+-of-[0-9]+$")


def names_of(build):
    """The test names of one build: each executable's cases, then ctest's own tests."""
    names = set()
    listed = os.path.join(build, "test-executables.txt")
    if os.path.exists(listed):
        # Under the sanitizers each start takes a moment: list side by side.
        with concurrent.futures.ThreadPoolExecutor(os.cpu_count()) as pool:
            for cases in pool.map(run_test_shard.list_cases, open(listed).read().split()):
                names.update(cases)
    out = subprocess.run(["ctest", "--test-dir", build, "-N"], stdout=subprocess.PIPE, text=True, check=True)
    for line in out.stdout.splitlines():
        if m := re.match(r"\s*Test +#[0-9]+: (\S+)", line):
            if not SHARD.search(m.group(1)):
                names.add(m.group(1))
    return names


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--write", action="store_true", help="record the builds' names as the list")
    parser.add_argument("--list", default=os.path.join(HERE, "..", "tests", "test-names.txt"))
    parser.add_argument("builds", nargs="+")
    args = parser.parse_args()

    per_build = {build: names_of(build) for build in args.builds}
    found = set().union(*per_build.values())
    for build, names in per_build.items():
        print(f"test-names: {len(names)} test(s) in {build}")
    print(f"test-names: {len(found)} different test(s) in all")
    if args.write:
        if os.path.exists(args.list):
            # A test removed or renamed on purpose leaves the list here: say which.
            for name in sorted({line.strip() for line in open(args.list) if line.strip()} - found):
                print(f"dropped: {name}")
        with open(args.list, "w") as out:
            out.write("".join(f"{name}\n" for name in sorted(found)))
        print(f"test-names: wrote {args.list}")
        return 0

    recorded = {line.strip() for line in open(args.list) if line.strip()}
    lost = sorted(recorded - found)
    new = sorted(found - recorded)
    # A build that lost its tests altogether would fill the log: the first
    # hundred of each kind say what happened.
    for kind, names in (("lost", lost), ("not recorded", new)):
        for name in names[:100]:
            print(f"{kind}: {name}")
        if len(names) > 100:
            print(f"{kind}: ... and {len(names) - 100} more")
    if lost:
        print(f"test-names: {len(lost)} test(s) of {args.list} are in none of the builds")
    if new:
        print(f"test-names: {len(new)} test(s) not in {args.list}; record them with scripts/test-names.py --write "
              + " ".join(args.builds))
    return 1 if lost or new else 0


if __name__ == "__main__":
    sys.exit(main())
