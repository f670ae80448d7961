#!/usr/bin/env python3
"""Checks that no new call of a process-wide accessor appears.

Screens are handed what they use, and the library's floors take their
collaborators in Dependencies structs; process-wide accessors
(`X::sharedInstance()`, `X::instance()`, `X::shared()`,
`X::sharedPointer()`) are called in the application's shell (app/shell/) and
in the library's composition (core/Composition/). Everywhere else in core/
and app/ the calls still there are listed in a checked-in file, one line per
file and accessor with its count: "app/x/Y.cpp UserStore::sharedInstance() 2".
A call beyond the listed count fails, naming its file and accessor; a listed
count above what is found fails too, so the list only shrinks.

Not counted: the buses (StateStore, HotkeyStore), the time and random sources,
Qt's own accessors, and an accessor's own definition.

  check_accessors.py [--root DIR] [--known FILE] [--write-known]

Exit status 0 when everything holds, 1 on a fault (each one printed), 2 when
the list cannot be read.
"""

import argparse
import re
import sys
from collections import Counter
from pathlib import Path

SOURCE_SUFFIXES = {".h", ".cpp"}
SCANNED = ("core", "app")
EXEMPT_FOLDERS = ("app/shell/", "core/Composition/")
ALLOWED_CLASSES = {"StateStore", "HotkeyStore", "TimeSource", "RandomSource"}
ACCESSOR = re.compile(r"\b([A-Z]\w*)::(sharedInstance|instance|shared|sharedPointer)\s*\(\s*\)")
QT_CLASS = re.compile(r"^Q[A-Z]")
LINE_COMMENT = re.compile(r"//.*$")
KNOWN_LINE = re.compile(r"^(\S+)\s+(\S+::\w+\(\))\s+(\d+)$")
KNOWN_HEADER = """\
# Calls of process-wide accessors outside app/shell/ and core/Composition/, as
# "file accessor count". Hand the caller what it uses instead, then lower the
# count or remove the line; the check fails on a count above what the file
# holds, and on any call not listed. Regenerate with
# tests/floors/check_accessors.py --write-known.
"""


class ListError(Exception):
    pass


def is_definition(line, match):
    # Definitions stand at the start of a line, the class's own type before
    # them ("ImageLoader &ImageLoader::shared()"), nothing but a brace after.
    if line[:1].isspace():
        return False
    before, after = line[: match.start()], line[match.end():].strip()
    return bool(re.search(r"\b" + match.group(1) + r"\b", before)) and after in ("", "{", "const", "const {")


def calls(root):
    """Counts the accessor calls per (file, accessor)."""
    found = Counter()
    for top in SCANNED:
        base = root / top
        if not base.is_dir():
            continue
        for path in sorted(base.rglob("*")):
            if path.suffix not in SOURCE_SUFFIXES or not path.is_file():
                continue
            relative = path.relative_to(root).as_posix()
            if relative.startswith(EXEMPT_FOLDERS):
                continue
            for line in path.read_text(encoding="utf-8", errors="replace").splitlines():
                code = LINE_COMMENT.sub("", line)
                for match in ACCESSOR.finditer(code):
                    name = match.group(1)
                    if name in ALLOWED_CLASSES or QT_CLASS.match(name) or is_definition(code, match):
                        continue
                    found[(relative, f"{name}::{match.group(2)}()")] += 1
    return found


def read_known(known):
    listed = Counter()
    if not known.exists():
        return listed
    for number, line in enumerate(known.read_text(encoding="utf-8").splitlines(), 1):
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        match = KNOWN_LINE.match(line)
        if not match:
            raise ListError(f'{known}:{number}: "{line}" is not of the form "file accessor count"')
        key = (match.group(1), match.group(2))
        if key in listed:
            raise ListError(f"{known}:{number}: {key[0]} {key[1]} is listed twice")
        listed[key] = int(match.group(3))
    return listed


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", type=Path, default=Path(__file__).resolve().parents[2])
    parser.add_argument("--known", type=Path, help="default: tests/floors/known-accessor-calls.txt")
    parser.add_argument("--write-known", action="store_true", help="write the calls found to the list")
    args = parser.parse_args(argv)
    root = args.root.resolve()
    known = args.known or root / "tests/floors/known-accessor-calls.txt"
    found = calls(root)

    if args.write_known:
        known.parent.mkdir(parents=True, exist_ok=True)
        lines = [f"{file} {accessor} {count}\n" for (file, accessor), count in sorted(found.items())]
        known.write_text(KNOWN_HEADER + "".join(lines), encoding="utf-8")
        print(f"check_accessors: wrote {len(lines)} line(s), {sum(found.values())} call(s), to {known}")
        return 0

    try:
        listed = read_known(known)
    except (ListError, OSError) as error:
        print(f"check_accessors: {error}", file=sys.stderr)
        return 2

    faults = []
    for key in sorted(set(found) | set(listed)):
        file, accessor = key
        have, allowed = found.get(key, 0), listed.get(key, 0)
        if have > allowed:
            extra = have - allowed
            faults.append(f"{file}: {extra} new call(s) of {accessor}: hand the caller what it uses instead")
        elif have < allowed:
            faults.append(f"{known.name} allows {allowed} call(s) of {accessor} in {file}, which has {have}: "
                          "lower the count (the list only shrinks)")
    for fault in faults:
        print(fault)
    if faults:
        print(f"check_accessors: {len(faults)} fault(s)")
        return 1
    print(f"check_accessors: no new accessor calls; {sum(found.values())} known call(s) left in {len(found)} line(s)")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
