#!/usr/bin/env python3
"""The installed desktop entry and AppStream metadata pass their
validators, and what they name is installed: the program the entry starts,
its icon in every size, the entry the metadata launches, and the systemd
units with the installed binary's path.

Arguments: the DESTDIR, the installed data directory (share) and bin
directory, both without the DESTDIR."""
import configparser
import glob
import os
import pathlib
import shutil
import subprocess
import sys
import unittest

DESTDIR, FULL_SHARE, FULL_BIN = sys.argv[1:4]
SHARE, BIN = DESTDIR + FULL_SHARE, DESTDIR + FULL_BIN
APP_ID = "net.harbinet.Harbinet"
DESKTOP = os.path.join(SHARE, "applications", APP_ID + ".desktop")
METAINFO = os.path.join(SHARE, "metainfo", APP_ID + ".metainfo.xml")


def validators():
    """The validators' paths; a missing one skips the check, or fails it under CI."""
    paths = [shutil.which(name) for name in ("desktop-file-validate", "appstreamcli")]
    if None in paths:
        print("desktop-file-validate or appstreamcli is not installed (scripts/setup installs them)")
        sys.exit(1 if os.environ.get("CI") == "true" else 77)
    return paths


DESKTOP_FILE_VALIDATE, APPSTREAMCLI = validators()


class DesktopFiles(unittest.TestCase):
    def test_the_validators_pass(self):
        for command in ([DESKTOP_FILE_VALIDATE, DESKTOP], [APPSTREAMCLI, "validate", "--no-net", "--explain", METAINFO]):
            result = subprocess.run(command, capture_output=True, text=True, timeout=120)
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_what_the_entry_names_is_installed(self):
        entry = configparser.ConfigParser(interpolation=None)
        entry.optionxform = str
        entry.read(DESKTOP, encoding="utf-8")
        section = entry["Desktop Entry"]
        self.assertTrue(os.access(os.path.join(BIN, section["Exec"].split()[0]), os.X_OK))
        icon = section["Icon"]
        self.assertEqual(icon, APP_ID)
        hicolor = os.path.join(SHARE, "icons", "hicolor")
        self.assertTrue(os.path.isfile(os.path.join(hicolor, "scalable", "apps", icon + ".svg")))
        sizes = {os.path.basename(os.path.dirname(os.path.dirname(p)))
                 for p in glob.glob(os.path.join(hicolor, "*", "apps", icon + ".png"))}
        self.assertTrue({"16x16", "32x32", "48x48", "64x64", "128x128", "256x256"} <= sizes, sizes)
        self.assertIn(f'<launchable type="desktop-id">{APP_ID}.desktop</launchable>',
                      pathlib.Path(METAINFO).read_text(encoding="utf-8"))

    def test_the_units_start_the_installed_program(self):
        units = os.path.join(SHARE, "harbinet", "systemd")
        binary = os.path.join(FULL_BIN, "harbinet")
        for unit, command in (("harbinet-answer.service", "answer"),
                              ("harbinet-poll.service", "--quiet --wait 120 poll")):
            text = pathlib.Path(os.path.join(units, unit)).read_text(encoding="utf-8")
            self.assertIn(f"\nExecStart={binary} {command}\n", text)
        # A poll that could not have the profile (status 3) did not happen: it
        # is tried again, not counted as done.
        poll = pathlib.Path(os.path.join(units, "harbinet-poll.service")).read_text(encoding="utf-8")
        self.assertNotIn("SuccessExitStatus=3", poll)
        self.assertIn("\nRestartForceExitStatus=3\n", poll)
        timer = pathlib.Path(os.path.join(units, "harbinet-poll.timer")).read_text(encoding="utf-8")
        self.assertIn("OnUnitActiveSec=", timer)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
