#!/usr/bin/env python3
"""The manual page against the program's own --help, so the two cannot
drift: the same commands, each with the same options, the same global
options, and the same exit statuses.

Arguments: the harbinet binary, the installed manual page."""
import os
import pathlib
import re
import subprocess
import sys
import tempfile
import unittest

BINARY, PAGE = sys.argv[1:3]
# The column where --help starts a command's description.
DESCRIPTION_COLUMN = 22


def help_sections():
    """The English --help text cut into its sections by their headings."""
    with tempfile.TemporaryDirectory() as home:
        env = dict(os.environ, HARBINET_LANG="", HARBINET_HOME=home)
        text = subprocess.run([BINARY, "--lang", "English", "--help"], capture_output=True, text=True, check=True,
                              env=env, timeout=60).stdout
    sections, current = {}, "Usage"
    for line in text.splitlines():
        if re.fullmatch(r"[A-Z][a-z]+:", line):
            current = line[:-1]
        sections.setdefault(current, []).append(line)
    return sections


def help_entries(lines):
    """{name: options} of the entries of a --help section: an entry starts at
    column 2; its synopsis runs on over the lines indented less than the
    description; a name is its leading lower-case words."""
    entries, name = {}, None
    for line in lines:
        indent = len(line) - len(line.lstrip(" "))
        if indent == 2:
            synopsis = re.split(r"\s{2,}", line.strip())[0]
            name = " ".join(re.match(r"((?:--)?[a-z]+(?: [a-z]+)*)", synopsis).group(1).split())
            entries[name] = set(re.findall(r"--[a-z][a-z-]*", synopsis)) - {name}
        elif name and 2 < indent < DESCRIPTION_COLUMN:
            entries[name] |= set(re.findall(r"--[a-z][a-z-]*", line))
    return entries


def page_sections():
    """The manual page's sections, as plain text lines with the troff
    requests kept at their starts."""
    sections, current = {}, None
    for line in pathlib.Path(PAGE).read_text(encoding="utf-8").splitlines():
        line = re.sub(r"\\f[BIRP]", "", line).replace("\\-", "-")
        if line.startswith(".SH "):
            current = line[4:].strip('"')
        elif current:
            sections.setdefault(current, []).append(line)
    return sections


def page_entries(lines):
    """{name: options} of the tagged paragraphs: the line after each .TP."""
    entries = {}
    for tag, line in zip(lines, lines[1:]):
        if tag == ".TP":
            line = re.sub(r"^\.B ", "", line)
            name = " ".join(re.match(r"((?:--)?[a-z0-9]+(?: [a-z]+)*)", line).group(1).split())
            entries[name] = set(re.findall(r"--[a-z][a-z-]*", line)) - {name}
    return entries


class ManualPage(unittest.TestCase):
    maxDiff = None

    @classmethod
    def setUpClass(cls):
        cls.help = help_sections()
        cls.page = page_sections()

    def test_every_command_with_its_options(self):
        self.assertEqual(page_entries(self.page["COMMANDS"]), help_entries(self.help["Commands"]))

    def test_every_global_option(self):
        self.assertEqual(page_entries(self.page["OPTIONS"]), help_entries(self.help["Options"]))

    def test_the_exit_statuses(self):
        # "... exits with 0 when done, or ... status:\n1 failed ...,\n2 usage error, 3 ..."
        said = {"0"} | set(re.findall(r"(?:^|, )(\d) [a-z]", "\n".join(self.help["Usage"]), re.M))
        self.assertEqual(set(page_entries(self.page["EXIT STATUS"])), said)

    def test_the_checks_see_what_they_compare(self):
        # A parser that found nothing would make every comparison above pass.
        commands = help_entries(self.help["Commands"])
        self.assertIn("nodelist lookup", commands)
        self.assertEqual(commands["toss"], {"--unprotected"})
        self.assertIn("--wait", help_entries(self.help["Options"]))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
