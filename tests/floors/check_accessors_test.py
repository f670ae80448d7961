#!/usr/bin/env python3
"""The accessor check on tiny trees made in a temporary folder."""

import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

SCRIPT = Path(__file__).resolve().with_name("check_accessors.py")
KNOWN = "tests/floors/known-accessor-calls.txt"

# A tree whose only counted calls are the two of the listed screen: the
# shell and the composition may call accessors, the buses, the clock and Qt's
# own are not counted, nor are definitions and comments.
TREE = {
    "app/shell/Delegate.cpp": "void f()\n{\n    UserStore::sharedInstance().signOut();\n}\n",
    "core/Composition/SharedInstances.cpp": "UserStore &UserStore::sharedInstance()\n{\n"
    "    static auto *store = new UserStore(Cache::sharedInstance());\n    return *store;\n}\n",
    "app/reading/Pane.cpp": "void Pane::load()\n{\n"
    "    DraftStore::sharedInstance().save(m_draft);\n"
    "    DraftStore::sharedInstance().send(m_draft);\n"
    "    StateStore::sharedInstance().emit(action);\n"
    "    HotkeyStore::sharedInstance().emit(key);\n"
    "    TimeSource::instance().after(1.0, {});\n"
    "    QCoreApplication::instance()->quit();\n"
    "    // ThreadStore::instance() is what the pane once read.\n"
    "}\n",
    "app/controls/Loader.cpp": "Loader &Loader::shared()\n{\n    static Loader loader;\n    return loader;\n}\n",
    "core/Mail/Store.cpp": "std::shared_ptr<ThreadStore> ThreadStore::sharedPointer()\n{\n    return made;\n}\n",
    KNOWN: "# header\napp/reading/Pane.cpp DraftStore::sharedInstance() 2\n",
}


def run(files, *extra):
    with tempfile.TemporaryDirectory() as folder:
        root = Path(folder)
        for name, text in files.items():
            path = root / name
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text, encoding="utf-8")
        done = subprocess.run([sys.executable, str(SCRIPT), "--root", str(root), *extra],
                              capture_output=True, text=True)
        known = (root / KNOWN).read_text(encoding="utf-8") if (root / KNOWN).exists() else ""
        return done.returncode, done.stdout + done.stderr, known


class AccessorCheckTest(unittest.TestCase):
    def test_listed_calls_pass(self):
        code, output, _ = run(TREE)
        self.assertEqual(code, 0, output)
        self.assertIn("2 known call(s) left", output)

    def test_faults_name_the_file_and_accessor(self):
        planted_screen = dict(TREE)
        planted_screen["app/threads/List.cpp"] = "void List::f()\n{\n    ThreadStore::instance().fetch();\n}\n"
        one_more = dict(TREE)
        one_more["app/reading/Pane.cpp"] += "void Pane::g() { DraftStore::sharedInstance().remove(m_draft); }\n"
        library = dict(TREE)
        library["core/Drafts/Sync.cpp"] = "void Sync::f()\n{\n    auto &store = MessageStore::instance();\n}\n"
        shrunk = dict(TREE)
        shrunk["app/reading/Pane.cpp"] = "void Pane::load() { m_draftStore.save(m_draft); }\n"
        cases = [
            ("a new call in a screen", planted_screen, "app/threads/List.cpp: 1 new call(s) of ThreadStore::instance()"),
            ("one call past the count", one_more, "app/reading/Pane.cpp: 1 new call(s) of DraftStore::sharedInstance()"),
            ("a new call in the library", library, "core/Drafts/Sync.cpp: 1 new call(s) of MessageStore::instance()"),
            ("a count above what is left", shrunk, "allows 2 call(s) of DraftStore::sharedInstance() in "
             "app/reading/Pane.cpp, which has 0: lower the count"),
        ]
        for name, files, fault in cases:
            with self.subTest(name):
                code, output, _ = run(files)
                self.assertEqual(code, 1, output)
                self.assertIn(fault, output)

    def test_unreadable_list_is_its_own_status(self):
        for name, text in [("no count", "app/reading/Pane.cpp DraftStore::sharedInstance()\n"),
                           ("twice", "a.cpp X::instance() 1\na.cpp X::instance() 2\n")]:
            with self.subTest(name):
                files = dict(TREE)
                files[KNOWN] = text
                code, output, _ = run(files)
                self.assertEqual(code, 2, output)

    def test_writing_the_list_records_what_is_found_and_then_passes(self):
        files = dict(TREE)
        files["app/threads/List.cpp"] = "void f() { ThreadStore::instance().a(); ThreadStore::instance().b(); }\n"
        del files[KNOWN]
        code, output, known = run(files, "--write-known")
        self.assertEqual(code, 0, output)
        self.assertIn("app/reading/Pane.cpp DraftStore::sharedInstance() 2\n", known)
        self.assertIn("app/threads/List.cpp ThreadStore::instance() 2\n", known)
        listed = [line for line in known.splitlines() if not line.startswith("#")]
        self.assertEqual(listed, ["app/reading/Pane.cpp DraftStore::sharedInstance() 2",
                                  "app/threads/List.cpp ThreadStore::instance() 2"])
        files[KNOWN] = known
        code, output, _ = run(files)
        self.assertEqual(code, 0, output)


if __name__ == "__main__":
    unittest.main()
