#!/usr/bin/env python3
"""Turns the figure lines scripts/bench.sh gathered into one Markdown table.

    scripts/bench-table.py OUT/figures.txt

One row per figure, in the order the programs printed them: its program, the
goal, ours against the reference in the run with the median ratio, the ratio
of each pass in order, and the verdict: met when every pass met the goal,
else missed in so many of the passes.
"""

import re
import sys
from collections import OrderedDict

LINE = re.compile(
    r"^pass (?P<pass>\d+): (?P<program>\S+): figure: (?P<name>.+?): "
    r"(?:(?P<ours>\S.*?) against (?P<reference>.*) = (?P<ratio>[0-9.]+) "
    r"\(goal (?P<op>\S+) (?P<goal>[0-9.]+)\): (?P<verdict>met|MISSED)"
    r"|not measured \(goal (?P<op2>\S+) (?P<goal2>[0-9.]+)\))$"
)


def cell(text):
    return text.replace("|", "\\|")


def main(path):
    figures = OrderedDict()
    passes = set()
    # A program may give one figure beside two references under the same
    # name: the nth line of a name in a pass is the nth figure of that name.
    seen = {}
    with open(path, encoding="utf-8") as lines:
        for number, line in enumerate(lines, 1):
            line = line.rstrip("\n")
            if not line:
                continue
            match = LINE.match(line)
            if not match:
                print(f"bench-table: line {number} is no figure line: {line[:80]}", file=sys.stderr)
                return 2
            run = int(match["pass"])
            named = (run, match["program"], match["name"])
            seen[named] = seen.get(named, 0) + 1
            key = (match["program"], match["name"], seen[named])
            passes.add(run)
            entry = figures.setdefault(key, {"op": match["op"] or match["op2"],
                                             "goal": match["goal"] or match["goal2"], "runs": {}})
            if match["ratio"] is None:
                entry["runs"][run] = None
            else:
                entry["runs"][run] = (float(match["ratio"]), match["ratio"], match["ours"],
                                      match["reference"], match["verdict"] == "met")
    print("| program | figure | goal | ours against reference (median run) | ratio, each pass | verdict |")
    print("|---|---|---|---|---|---|")
    for (program, name, _), entry in figures.items():
        runs = [entry["runs"].get(run) for run in sorted(passes)]
        measured = [r for r in runs if r is not None]
        ratios = ", ".join(r[1] if r else "not measured" for r in runs)
        if not measured:
            print(f"| {program} | {cell(name)} | {entry['op']} {entry['goal']} | not measured | {ratios} | not measured |")
            continue
        ordered = sorted(measured, key=lambda r: r[0])
        median = ordered[(len(ordered) - 1) // 2]
        missed = sum(1 for r in measured if not r[4])
        unmeasured = len(runs) - len(measured)
        if missed == 0 and unmeasured == 0:
            verdict = "met"
        elif missed == len(runs):
            verdict = "**missed**"
        else:
            parts = [f"**missed** in {missed} of {len(runs)}"] if missed else []
            if unmeasured:
                parts.append(f"not measured in {unmeasured} of {len(runs)}")
            verdict = ", ".join(parts)
        print(f"| {program} | {cell(name)} | {entry['op']} {entry['goal']} | {cell(median[2])} against "
              f"{cell(median[3])} | {ratios} | {verdict} |")
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print("usage: bench-table.py OUT/figures.txt", file=sys.stderr)
        sys.exit(2)
    sys.exit(main(sys.argv[1]))
