#!/usr/bin/env python3
"""Checks the include floors of the tree against the floor plans.

The library's plan is the numbered list under "## Layers" in
docs/ARCHITECTURE.md, bottom floor first, one line per floor:
"3. `Observables`: ...". A file in core/ may include its own folder and the
floors below it.

The application's plan is the numbered list under "## Application floors",
one line per floor with the floor's folders of app/ in backticks before a
colon: "7. `threads`, `reading`: ...". A file in app/ may include its own
folder and the folders of lower floors; a folder beside it on its floor is as
wrong as one above. Only includes whose first segment is a folder of the plan
are checked (the library's "Base/...", "Mail/..." are not); app/main.cpp
stands above every floor.

Includes that still reach upward (or sideways, in app/) are listed in a
checked-in file as "file -> include", paths under core/ or, for the
application, starting with "app/", while they are being removed: one missing
from that list fails, and so does a listed one that is gone, so the list only
shrinks.

Also checked: every folder of core/ and of app/ with sources is a floor of its
plan; the IMAP kit includes nothing of core/ or Qt; its public headers
(imapkit/*.h) include nothing from imapkit/internal/.

  check_floors.py [--root DIR] [--known FILE] [--write-known]

Exit status 0 when everything holds, 1 on a fault (each one printed), 2 when
the plan or the list cannot be read.
"""

import argparse
import re
import sys
from pathlib import Path

SOURCE_SUFFIXES = {".h", ".cpp"}
FLOOR_LINE = re.compile(r"^\s*(\d+)\.\s+`([^`]+)`")
# "7. `threads`, `reading`: ..."; the folders are the backticked names before
# the colon.
APP_FLOOR_LINE = re.compile(r"^\s*(\d+)\.\s+((?:`[^`]+`\s*,\s*)*`[^`]+`)\s*:")
BACKTICKED = re.compile(r"`([^`]+)`")
APP_SECTION = "## Application floors"
APP_ROOT_SOURCES = {"main.cpp"}
QUOTED_INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
ANGLE_INCLUDE = re.compile(r"^\s*#\s*include\s+<([^>]+)>", re.MULTILINE)
QT_HEADER = re.compile(r"^(Q[A-Z]\w*|Qt\w*/.*)$")
KNOWN_HEADER = """\
# Includes in core/ that still reach a floor above their own, and includes in
# app/ that reach a floor above or beside their own, as "file -> include"
# (paths under core/, or starting with "app/"). Remove a line with the
# include; the floor check fails on a line whose include is gone. Regenerate
# with tests/floors/check_floors.py --write-known.
"""


class PlanError(Exception):
    pass


def read_plan(architecture):
    """Returns the floors, bottom first, from the "Layers" section."""
    try:
        text = architecture.read_text(encoding="utf-8")
    except OSError as error:
        raise PlanError(f"cannot read the floor plan: {error}")
    floors = []
    in_section = False
    for line in text.splitlines():
        if line.startswith("## "):
            in_section = line.strip() == "## Layers"
            continue
        match = FLOOR_LINE.match(line) if in_section else None
        if not match:
            continue
        number, folder = int(match.group(1)), match.group(2).strip("/")
        if number != len(floors) + 1:
            raise PlanError(f"{architecture}: floor {folder} is numbered {number}, expected {len(floors) + 1}")
        if folder in floors:
            raise PlanError(f"{architecture}: floor {folder} is listed twice")
        floors.append(folder)
    if not floors:
        raise PlanError(f'{architecture}: no numbered floors ("1. `Folder`: ...") under "## Layers"')
    return floors


def read_app_plan(architecture):
    """Returns the application's floors, bottom first, each a list of folders
    of app/, from the "Application floors" section; none when it is absent."""
    try:
        text = architecture.read_text(encoding="utf-8")
    except OSError as error:
        raise PlanError(f"cannot read the floor plan: {error}")
    floors, seen = [], set()
    in_section = False
    for line in text.splitlines():
        if line.startswith("## "):
            in_section = line.strip() == APP_SECTION
            continue
        match = APP_FLOOR_LINE.match(line) if in_section else None
        if not match:
            continue
        number = int(match.group(1))
        folders = [name.strip().strip("/") for name in BACKTICKED.findall(match.group(2))]
        if number != len(floors) + 1:
            raise PlanError(f"{architecture}: application floor {', '.join(folders)} is numbered {number}, "
                            f"expected {len(floors) + 1}")
        for folder in folders:
            if "/" in folder or not folder:
                raise PlanError(f'{architecture}: application floor "{folder}" is not a folder of app/')
            if folder in seen:
                raise PlanError(f"{architecture}: application folder {folder} is listed twice")
            seen.add(folder)
        floors.append(folders)
    return floors


def sources(folder):
    if not folder.is_dir():
        return []
    return sorted(p for p in folder.rglob("*") if p.is_file() and p.suffix in SOURCE_SUFFIXES)


def includes(path, pattern):
    return pattern.findall(path.read_text(encoding="utf-8", errors="replace"))


def upward_includes(core, floors):
    """Returns the upward includes as "file -> include" lines, and the faults
    found on the way (folders outside the plan)."""
    level = {folder: index for index, folder in enumerate(floors)}
    upward, faults = [], []
    outside = set()
    for path in sources(core):
        relative = path.relative_to(core).as_posix()
        folder = path.parent.relative_to(core).as_posix()
        if folder not in level:
            if folder not in outside:
                outside.add(folder)
                faults.append(f"core/{folder} holds sources but is no floor of the plan")
            continue
        for include in includes(path, QUOTED_INCLUDE):
            target = include.rsplit("/", 1)[0] if "/" in include else folder
            if target in level and level[target] > level[folder]:
                upward.append(f"{relative} -> {include}")
    return sorted(set(upward)), faults


def app_includes(app, floors):
    """Returns the app/ includes that reach a floor above or beside their own
    as "app/file -> include" lines, and the faults found on the way (folders
    outside the plan, sources at app/'s root besides main.cpp)."""
    level = {folder: index for index, names in enumerate(floors) for folder in names}
    wrong, faults = [], []
    outside = set()
    for path in sources(app):
        relative = path.relative_to(app)
        if len(relative.parts) == 1:
            if relative.name not in APP_ROOT_SOURCES:
                faults.append(f"app/{relative.as_posix()} sits at the root of app/, where only main.cpp stands")
            continue
        folder = relative.parts[0]
        if folder not in level:
            if folder not in outside:
                outside.add(folder)
                faults.append(f"app/{folder} holds sources but is no floor of the application plan")
            continue
        for include in includes(path, QUOTED_INCLUDE):
            target = include.split("/", 1)[0] if "/" in include else folder
            if target in level and target != folder and level[target] >= level[folder]:
                wrong.append(f"app/{relative.as_posix()} -> {include}")
    return sorted(set(wrong)), faults, level


def describe(line, app_level):
    """The fault of an unlisted "file -> include" line."""
    if not line.startswith("app/"):
        return f"core/{line}: reaches a floor above its own"
    level = app_level
    file, include = line.split(" -> ", 1)
    own = Path(file).parts[1]
    target = include.split("/", 1)[0]
    if level.get(target) == level.get(own):
        return f"{line}: includes {target}/, beside {own}/ on its floor"
    return f"{line}: reaches a floor above its own"


def imapkit_faults(imapkit, core_tops):
    faults = []
    for path in sources(imapkit):
        relative = "imapkit/" + path.relative_to(imapkit).as_posix()
        public = path.parent == imapkit and path.suffix == ".h"
        for include in includes(path, QUOTED_INCLUDE):
            if include.split("/", 1)[0] in core_tops:
                faults.append(f'{relative} includes "{include}" from core/')
            if public and (include.startswith("imapkit/internal/") or include.startswith("internal/")):
                faults.append(f'public header {relative} includes the internal "{include}"')
        for include in includes(path, ANGLE_INCLUDE):
            if QT_HEADER.match(include):
                faults.append(f"{relative} includes Qt's <{include}>")
    return faults


def read_known(known):
    if not known.exists():
        return []
    lines = []
    for line in known.read_text(encoding="utf-8").splitlines():
        line = line.split("#", 1)[0].strip()
        if not line:
            continue
        if " -> " not in line:
            raise PlanError(f'{known}: "{line}" is not of the form "file -> include"')
        file, include = (part.strip() for part in line.split(" -> ", 1))
        lines.append(f"{file} -> {include}")
    return lines


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", type=Path, default=Path(__file__).resolve().parents[2])
    parser.add_argument("--known", type=Path, help="default: tests/floors/known-upward-includes.txt")
    parser.add_argument("--write-known", action="store_true", help="write the upward includes found to the list")
    args = parser.parse_args(argv)
    root = args.root
    known = args.known or root / "tests/floors/known-upward-includes.txt"

    try:
        floors = read_plan(root / "docs/ARCHITECTURE.md")
        app_floors = read_app_plan(root / "docs/ARCHITECTURE.md")
        listed = read_known(known)
    except PlanError as error:
        print(f"check_floors: {error}", file=sys.stderr)
        return 2

    core = root / "core"
    upward, faults = upward_includes(core, floors)
    core_tops = {p.name for p in core.iterdir() if p.is_dir()} if core.is_dir() else set()
    core_tops |= {floor.split("/", 1)[0] for floor in floors}
    faults += imapkit_faults(root / "imapkit", core_tops)

    app = root / "app"
    app_level = {}
    if app_floors:
        app_wrong, app_faults, app_level = app_includes(app, app_floors)
        upward += app_wrong
        faults += app_faults
    elif sources(app):
        print(f'check_floors: app/ holds sources but there are no numbered floors under "{APP_SECTION}"',
              file=sys.stderr)
        return 2

    if args.write_known:
        known.parent.mkdir(parents=True, exist_ok=True)
        known.write_text(KNOWN_HEADER + "".join(line + "\n" for line in upward), encoding="utf-8")
        print(f"check_floors: wrote {len(upward)} upward include(s) to {known}")
    else:
        listed_set = set(listed)
        faults += [describe(line, app_level) for line in upward if line not in listed_set]
        present = set(upward)
        faults += [f"{known.name} lists {line}, which no longer reaches upward: remove the line"
                   for line in listed if line not in present]

    for fault in faults:
        print(f"check_floors: {fault}", file=sys.stderr)
    if faults:
        return 1
    print(f"check_floors: {len(floors)} floors; {len(app_floors)} application floors; "
          f"{len(upward)} known upward include(s) left")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
