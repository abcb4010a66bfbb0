#!/usr/bin/env python3
"""The public header's check (sdk/api.py): it must fail on the change that went out unnoticed
between the first two 1.0.0 releases, and on every change to a copy of today's headers that the
version does not tell.

    api_test.py SOURCE_DIR
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else None
API = os.path.join(SOURCE or ".", "sdk", "api.py")
sys.path.insert(0, os.path.dirname(API))
import api  # noqa: E402


def version_lines(major, minor, patch):
    return ("#define WYVEX_VERSION_MAJOR %d\n#define WYVEX_VERSION_MINOR %d\n"
            "#define WYVEX_VERSION_PATCH %d\n#define WYVEX_VERSION \"%d.%d.%d\"\n"
            % (major, minor, patch, major, minor, patch))


class History(unittest.TestCase):
    def test_the_second_1_0_0_broke_the_first(self):
        # Both shipped as 1.0.0; the journal's functions changed between them.
        first = api.read_list(os.path.join(SOURCE, "tests", "sdk", "fixtures",
                                           "wyvex-1.0.0-first.api"))
        second = api.read_list(os.path.join(SOURCE, "sdk", "api", "wyvex-1.0.0.api"))
        faults = "\n".join(api.check("1.0.0", second, "1.0.0", first))
        self.assertIn("must be 2.0.0", faults)
        for name in ("INIChecksum", "INIWriteFile", "INIFinishSave", "INIJournalTrailer"):
            self.assertIn("function %s:" % name, faults)
        self.assertEqual(api.check("2.0.0", second, "1.0.0", first), [])

    def test_the_header_keeps_the_last_release(self):
        result = subprocess.run([sys.executable, API, "check", "--include",
                                 os.path.join(SOURCE, "include"), "--include",
                                 os.path.join(SOURCE, "host"), "--releases",
                                 os.path.join(SOURCE, "sdk", "api")],
                                capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)


class Edits(unittest.TestCase):
    """A copy of today's headers, released as 2.0.0, then edited."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="wyvex-api-")
        for sub in ("include", "host"):
            shutil.copytree(os.path.join(SOURCE, sub), os.path.join(self.dir, sub))
        self.header = os.path.join(self.dir, "include", "wyvex.h")
        self.releases = os.path.join(self.dir, "releases")
        os.mkdir(self.releases)
        self.set_version(2, 0, 0)
        self.includes = [os.path.join(self.dir, "include"), os.path.join(self.dir, "host")]
        _, lines = api.public_list(self.includes)
        with open(os.path.join(self.releases, "wyvex-2.0.0.api"), "w") as f:
            f.write("".join(l + "\n" for l in lines))
        with open(self.header) as f:
            self.text = f.read()

    def tearDown(self):
        shutil.rmtree(self.dir)

    def set_version(self, major, minor, patch):
        with open(self.header) as f:
            lines = [l for l in f if not l.startswith("#define WYVEX_VERSION")]
        at = next(i for i, l in enumerate(lines) if l.startswith("#define WYVEX_H")) + 1
        lines.insert(at, version_lines(major, minor, patch))
        with open(self.header, "w") as f:
            f.write("".join(lines))

    def edit(self, old, new):
        self.assertIn(old, self.text)
        with open(self.header, "w") as f:
            f.write(self.text.replace(old, new, 1))

    def faults(self):
        version, lines = api.public_list(self.includes)
        released, path = api.last_release(self.releases)
        return api.check(version, lines, "%d.%d.%d" % released, api.read_list(path))

    def test_each_kind_of_change_needs_its_step(self):
        # (edit, the versions that may not carry it, the versions that may)
        cases = [
            ("signature", ("int INIGetString(const char *key, char *value",
                           "int INIGetString(const char *key, const char *value"),
             [(2, 0, 0), (2, 1, 0)], [(3, 0, 0)]),
            ("function gone", ("void INICloseFile(void);", ""), [(2, 0, 1)], [(3, 0, 0)]),
            ("global's type", ("extern word OSDRgn;", "extern dword OSDRgn;"),
             [(2, 5, 0)], [(3, 0, 0)]),
            ("constant's value", ("#define INI_KEY_MAX 78", "#define INI_KEY_MAX 64"),
             [(2, 0, 0)], [(3, 0, 0)]),
            ("icon number", ("WYVEX_ICON_RED = 39", "WYVEX_ICON_RED = 40"),
             [(2, 0, 0)], [(3, 0, 0)]),
            ("typedef", ("typedef void (*OSDMenuPaintFn)(word region);",
                         "typedef void (*OSDMenuPaintFn)(dword region);"),
             [(2, 0, 0)], [(3, 0, 0)]),
            ("new function", ("void INICloseFile(void);",
                              "void INICloseFile(void);\n/** New. */\nint INICount(void);"),
             [(2, 0, 0)], [(2, 1, 0), (2, 0, 1), (3, 0, 0)]),
            ("record's field", ("\tint32_t currentItem;\n", "\tint32_t currentItem;\n"
                                "\tint32_t spare;\n"), [(2, 0, 0)], [(2, 1, 0)]),
        ]
        for what, (old, new), refused, taken in cases:
            with self.subTest(what):
                self.edit(old, new)
                for v in refused:
                    self.set_version(*v)
                    self.assertNotEqual(self.faults(), [], "%s passed as %s" % (what, v))
                for v in taken:
                    self.set_version(*v)
                    self.assertEqual(self.faults(), [], "%s refused as %s" % (what, v))
                self.edit(old, old)

    def test_the_same_declarations_keep_the_version_and_it_never_goes_back(self):
        self.set_version(2, 0, 0)
        self.assertEqual(self.faults(), [])
        self.set_version(2, 0, 7)
        self.assertEqual(self.faults(), [])
        self.set_version(1, 9, 0)
        self.assertIn("older", "\n".join(self.faults()))

    def test_the_private_header_is_not_checked(self):
        private = os.path.join(self.dir, "include", "wyvex_private.h")
        with open(private) as f:
            text = f.read()
        with open(private, "w") as f:
            f.write(text.replace("int INIDropJournal(const char *name);",
                                 "int INIDropJournal(const char *name, int how);"))
        self.assertEqual(self.faults(), [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
