#!/usr/bin/env python3
"""The program installed under a DESTDIR, run from there: it tells its
version, speaks English from the installed language files (a language that
exists only in the installed data proves where it looks) and tosses in
English on a fresh profile.

Arguments: the installed bin directory, the installed data directory, the
project version."""
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

BIN, DATA, VERSION = sys.argv[1:4]


def run(*args, home=None):
    env = dict(os.environ, HARBINET_LANG="", LC_ALL="C.UTF-8")
    env.pop("HARBINET_HOME", None)
    if home:
        env["XDG_CONFIG_HOME"] = os.path.join(home, "config")
        env["XDG_DATA_HOME"] = os.path.join(home, "data")
    return subprocess.run([os.path.join(BIN, "harbinet"), *args], capture_output=True, text=True, timeout=120,
                          env=env, stdin=subprocess.DEVNULL)


class InstalledProgram(unittest.TestCase):
    def setUp(self):
        self.home = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.home)

    def test_version(self):
        result = run("--version")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout, f"harbinet {VERSION}\n")

    def test_help_in_english_from_the_installed_files(self):
        result = run("--lang", "English", "--help", home=self.home)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertTrue(result.stdout.startswith("Usage: harbinet"), result.stdout[:200])
        self.assertIn("Commands:", result.stdout)
        self.assertEqual(result.stderr, "")

    def test_a_language_only_the_install_has_is_spoken(self):
        english = pathlib.Path(os.path.join(DATA, "lang_English.ini")).read_text(encoding="utf-8")
        marked = re.sub(r"^MSG_UsageSynopsis=Usage:", "MSG_UsageSynopsis=Installed usage:", english, flags=re.M)
        self.assertNotEqual(marked, english)
        installed_only = os.path.join(DATA, "lang_Installcheck.ini")
        with open(installed_only, "w", encoding="utf-8") as file:
            file.write(marked)
        self.addCleanup(os.remove, installed_only)
        result = run("--lang", "Installcheck", "--help", home=self.home)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertTrue(result.stdout.startswith("Installed usage: harbinet"), result.stdout[:200])

    def test_toss_in_english_on_a_fresh_profile(self):
        setup = run("--lang", "English", "setup", "--address", "2:5020/1042.7", "--name", "Anna Point",
                    "--uplink", "2:5020/1042", "--host", "127.0.0.1", home=self.home)
        self.assertEqual(setup.returncode, 0, setup.stdout + setup.stderr)
        result = run("--lang", "English", "toss", home=self.home)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        output = result.stdout + result.stderr
        self.assertTrue(output.strip(), "the toss printed no report")
        self.assertIsNone(re.search(r"[äöüÄÖÜß]|\b(der|die|das|und|nicht|Nachrichten|Pakete)\b", output), output)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
