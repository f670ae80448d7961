#!/usr/bin/env python3
"""The floor check on tiny trees made in a temporary folder."""

import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

SCRIPT = Path(__file__).resolve().with_name("check_floors.py")

PLAN = """\
# Architecture

## Layers

Bottom to top.

1. `Low`: the bottom floor
2. `Base/Middle`: in between
3. `Later`: planned, no folder yet
4. `High`: the top floor

## Application floors

1. `kit`, `mailkit`: beside each other
2. `state`: the buses
3. `rows`: planned, no folder yet
4. `shell`: the top floor

## Build and CI

1. `NotAFloor`: a numbered line of another section
"""

# A tree that keeps every rule: includes down and sideways, a planned floor
# without a folder, an IMAP kit on the standard library and libetpan alone;
# an application whose files include their own folder, lower floors and the
# library, with main.cpp above it all.
CLEAN = {
    "docs/ARCHITECTURE.md": PLAN,
    "core/Low/Text.h": "#pragma once\n#include <string>\n",
    "core/Base/Middle/Queue.h": '#pragma once\n#include "Low/Text.h"\n#include "Base/Middle/Other.h"\n',
    "core/Base/Middle/Other.h": "#pragma once\n",
    "core/High/Session.cpp": '#include "Base/Middle/Queue.h"\n#include "Low/Text.h"\n#include <QString>\n',
    "imapkit/Session.h": '#pragma once\n#include "imapkit/Error.h"\n#include <libetpan/libetpan.h>\n',
    "imapkit/Error.h": "#pragma once\n",
    "imapkit/internal/Connection.h": '#pragma once\n#include "imapkit/internal/Stream.h"\n',
    "imapkit/internal/Stream.h": "#pragma once\n",
    "imapkit/Session.cpp": '#include "imapkit/Session.h"\n#include "imapkit/internal/Connection.h"\n',
    "app/kit/View.h": '#pragma once\n#include "Low/Text.h"\n',
    "app/mailkit/Bridge.h": '#pragma once\n#include "mailkit/Message.h"\n#include "High/Session.h"\n',
    "app/mailkit/Message.h": "#pragma once\n",
    "app/state/Bus.h": '#pragma once\n#include "kit/View.h"\n#include "Base/Middle/Queue.h"\n',
    "app/state/Bus.cpp": '#include "state/Bus.h"\n#include "Local.h"\n',
    "app/shell/Delegate.cpp": '#include "state/Bus.h"\n#include "kit/View.h"\n#include "mailkit/Bridge.h"\n',
    "app/main.cpp": '#include "shell/Delegate.h"\n#include "state/Bus.h"\n',
}

KNOWN = "tests/floors/known-upward-includes.txt"


class FloorCheck(unittest.TestCase):
    def run_check(self, files, *arguments):
        with tempfile.TemporaryDirectory() as folder:
            root = Path(folder)
            for name, text in files.items():
                (root / name).parent.mkdir(parents=True, exist_ok=True)
                (root / name).write_text(text, encoding="utf-8")
            result = subprocess.run(
                [sys.executable, str(SCRIPT), "--root", str(root), *arguments],
                capture_output=True, text=True, check=False)
            known = root / KNOWN
            return result, known.read_text(encoding="utf-8") if known.exists() else None

    def test_a_clean_tree_passes(self):
        result, _ = self.run_check(CLEAN)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("4 floors", result.stdout)
        self.assertIn("4 application floors", result.stdout)

    def test_each_fault_fails_and_is_named(self):
        cases = [
            ("an include of a floor above",
             {"core/Low/Text.h": '#pragma once\n#include "High/Session.h"\n'},
             "core/Low/Text.h -> High/Session.h: reaches a floor above its own"),
            ("an include of a nested floor above",
             {"core/Low/Text.cpp": '#include "Base/Middle/Queue.h"\n'},
             "core/Low/Text.cpp -> Base/Middle/Queue.h"),
            ("a folder with sources outside the plan",
             {"core/Stray/Thing.h": "#pragma once\n"},
             "core/Stray holds sources but is no floor of the plan"),
            ("the IMAP kit including core",
             {"imapkit/Error.h": '#pragma once\n#include "Low/Text.h"\n'},
             'imapkit/Error.h includes "Low/Text.h" from core/'),
            ("the IMAP kit including a planned floor not yet made",
             {"imapkit/internal/Stream.h": '#pragma once\n#include "Later/Thing.h"\n'},
             'includes "Later/Thing.h" from core/'),
            ("the IMAP kit including Qt",
             {"imapkit/internal/Stream.h": "#pragma once\n#include <QtCore/QString>\n"},
             "imapkit/internal/Stream.h includes Qt's <QtCore/QString>"),
            ("a public header of the kit including an internal one",
             {"imapkit/Session.h": '#pragma once\n#include "imapkit/internal/Connection.h"\n'},
             'public header imapkit/Session.h includes the internal "imapkit/internal/Connection.h"'),
            ("an application include of a floor above",
             {"app/kit/View.h": '#pragma once\n#include "state/Bus.h"\n'},
             "app/kit/View.h -> state/Bus.h: reaches a floor above its own"),
            ("an application include of the top floor from a nested folder",
             {"app/state/detail/Wire.cpp": '#include "shell/Delegate.h"\n'},
             "app/state/detail/Wire.cpp -> shell/Delegate.h: reaches a floor above its own"),
            ("an application include of a planned floor not made yet",
             {"app/state/Bus.cpp": '#include "rows/Row.h"\n'},
             "app/state/Bus.cpp -> rows/Row.h: reaches a floor above its own"),
            ("an application include of a folder beside it on its floor",
             {"app/kit/View.h": '#pragma once\n#include "mailkit/Message.h"\n'},
             "app/kit/View.h -> mailkit/Message.h: includes mailkit/, beside kit/ on its floor"),
            ("an application folder outside the plan",
             {"app/apps/Menu.h": "#pragma once\n"},
             "app/apps holds sources but is no floor of the application plan"),
            ("a source at the application's root besides main.cpp",
             {"app/Stray.cpp": '#include "shell/Delegate.h"\n'},
             "app/Stray.cpp sits at the root of app/"),
            ("a listed upward include that is gone",
             {KNOWN: "Low/Text.h -> High/Session.h\n"},
             "lists Low/Text.h -> High/Session.h, which no longer reaches upward"),
        ]
        for name, change, expected in cases:
            with self.subTest(name):
                result, _ = self.run_check({**CLEAN, **change})
                self.assertEqual(result.returncode, 1, result.stdout)
                self.assertIn(expected, result.stderr)

    def test_a_listed_upward_include_passes_and_the_list_is_written_by_the_script(self):
        planted = {**CLEAN, "core/Base/Middle/Queue.h": '#pragma once\n#include "High/Session.h"\n'}
        result, known = self.run_check(planted, "--write-known")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("Base/Middle/Queue.h -> High/Session.h\n", known)

        result, _ = self.run_check({**planted, KNOWN: known})
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("1 known upward include(s) left", result.stdout)

        # A second upward include beside the listed one still fails.
        result, _ = self.run_check({**planted, KNOWN: known, "core/Low/Text.h": '#include "Base/Middle/Queue.h"\n'})
        self.assertEqual(result.returncode, 1)
        self.assertIn("core/Low/Text.h -> Base/Middle/Queue.h", result.stderr)
        self.assertNotIn("Queue.h -> High/Session.h", result.stderr)

    def test_a_listed_application_include_passes_until_it_is_gone(self):
        planted = {**CLEAN, "app/state/Bus.cpp": '#include "shell/Delegate.h"\n'}
        result, known = self.run_check(planted, "--write-known")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("app/state/Bus.cpp -> shell/Delegate.h\n", known)

        result, _ = self.run_check({**planted, KNOWN: known})
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("1 known upward include(s) left", result.stdout)

        result, _ = self.run_check({**CLEAN, KNOWN: known})
        self.assertEqual(result.returncode, 1)
        self.assertIn("lists app/state/Bus.cpp -> shell/Delegate.h, which no longer reaches upward", result.stderr)

    def test_a_plan_that_cannot_be_read_stops_the_check(self):
        cases = [
            ("no plan", {**CLEAN, "docs/ARCHITECTURE.md": "# Architecture\n\n## Layers\n\nNothing yet.\n"},
             "no numbered floors"),
            ("a gap in the numbers", {**CLEAN, "docs/ARCHITECTURE.md": PLAN.replace("4. `High`", "5. `High`")},
             "numbered 5, expected 4"),
            ("a floor twice", {**CLEAN, "docs/ARCHITECTURE.md": PLAN.replace("4. `High`", "4. `Low`")},
             "listed twice"),
            ("a malformed list line", {**CLEAN, KNOWN: "Low/Text.h includes High/Session.h\n"},
             "is not of the form"),
            ("an application without floors",
             {**CLEAN, "docs/ARCHITECTURE.md": PLAN.replace("## Application floors", "## Application")},
             'no numbered floors under "## Application floors"'),
            ("a gap in the application's numbers",
             {**CLEAN, "docs/ARCHITECTURE.md": PLAN.replace("4. `shell`", "5. `shell`")},
             "application floor shell is numbered 5, expected 4"),
            ("an application folder on two floors",
             {**CLEAN, "docs/ARCHITECTURE.md": PLAN.replace("4. `shell`", "4. `shell`, `kit`")},
             "application folder kit is listed twice"),
        ]
        for name, files, expected in cases:
            with self.subTest(name):
                result, _ = self.run_check(files)
                self.assertEqual(result.returncode, 2, result.stdout)
                self.assertIn(expected, result.stderr)


if __name__ == "__main__":
    unittest.main()
