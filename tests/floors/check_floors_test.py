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

## Build and CI

1. `NotAFloor`: a numbered line of another section
"""

# A tree that keeps every rule: includes down and sideways, a planned floor
# without a folder, an IMAP kit on the standard library and libetpan alone.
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
        ]
        for name, files, expected in cases:
            with self.subTest(name):
                result, _ = self.run_check(files)
                self.assertEqual(result.returncode, 2, result.stdout)
                self.assertIn(expected, result.stderr)


if __name__ == "__main__":
    unittest.main()
