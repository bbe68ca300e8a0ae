#!/usr/bin/env python3
"""The layering check finds each kind of fault in a small tree of libraries."""
import os
import tempfile
import types
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "layering")
# The script has no .py name, so it is loaded as a module by hand.
layering = types.ModuleType("layering")
with open(SCRIPT, encoding="utf-8") as source:
    exec(compile(source.read(), SCRIPT, "exec"), layering.__dict__)

# core <- msgbase <- tosser; nodelist on core; ui on top with Qt.
TREE = {
    "src/core/CMakeLists.txt": "harbinet_library(hb_core Threads::Threads)\n",
    "src/core/Addr.h": "#pragma once\n#include <string>\n",
    "src/msgbase/CMakeLists.txt": "harbinet_library(hb_msgbase hb_core)\n",
    "src/msgbase/model/Mail.h": '#include "core/Addr.h"\n',
    "src/nodelist/CMakeLists.txt": "harbinet_library(hb_nodelist hb_core)\n",
    "src/nodelist/List.cpp": '#include "core/Addr.h"\n',
    "src/tosser/CMakeLists.txt": "harbinet_library(hb_tosser hb_msgbase)\n",
    "src/tosser/Toss.cpp": '#include "tosser/Toss.h"\n#include "msgbase/model/Mail.h"\n',
    "src/tosser/Toss.h": "#pragma once\n",
    "src/ui/CMakeLists.txt": "set(CMAKE_AUTOMOC ON)\nharbinet_library(hb_ui hb_tosser hb_nodelist Qt6::Widgets)\n",
    "src/ui/Window.cpp": '#include <QWidget>\n#include "tosser/Toss.h"\n#include "nodelist/List.h"\n',
    "docs/architecture.md": """# Layers

```
floor  library     includes headers of
  3    ui          tosser nodelist
  2    tosser      msgbase
  1    msgbase     core
  1    nodelist    core
  0    core        -
```
""",
}


class LayeringCheck(unittest.TestCase):
    def run_check(self, changes):
        with tempfile.TemporaryDirectory() as root:
            for path, text in {**TREE, **changes}.items():
                full = os.path.join(root, path)
                if text is None:
                    os.remove(full)
                    continue
                os.makedirs(os.path.dirname(full), exist_ok=True)
                with open(full, "w", encoding="utf-8") as f:
                    f.write(text)
            problems, edges, floors = layering.check(root)
            return problems, layering.diagram(floors, edges)

    def test_a_sound_tree_passes_and_its_diagram_is_the_documented_table(self):
        problems, diagram = self.run_check({})
        self.assertEqual(problems, [])
        self.assertIn(diagram, TREE["docs/architecture.md"])

    def test_each_fault_is_named_with_its_file(self):
        cases = [
            ("an include upwards",
             {"src/msgbase/model/Mail.h": '#include "core/Addr.h"\n#include "tosser/Toss.h"\n'},
             "src/msgbase/model/Mail.h: msgbase (floor 1) includes tosser (floor 2)"),
            ("an include sideways, within one floor",
             {"src/nodelist/List.cpp": '#include "core/Addr.h"\n#include "msgbase/model/Mail.h"\n'},
             "src/nodelist/List.cpp: nodelist (floor 1) includes msgbase (floor 1)"),
            ("Qt in an engine file",
             {"src/tosser/Toss.h": "#pragma once\n#include <QString>\n"},
             "src/tosser/Toss.h: an engine file includes Qt (QString)"),
            ("Qt by its module path",
             {"src/core/Addr.h": "#include <QtCore/QObject>\n"},
             "src/core/Addr.h: an engine file includes Qt (QtCore/QObject)"),
            ("an include the target does not link",
             {"src/tosser/CMakeLists.txt": "harbinet_library(hb_tosser hb_core)\n"},
             "src/tosser/Toss.cpp: tosser includes msgbase, which its CMake target does not link"),
            ("a link nothing includes",
             {"src/tosser/CMakeLists.txt": "harbinet_library(hb_tosser hb_msgbase hb_nodelist)\n"},
             "src/tosser/CMakeLists.txt: tosser links nodelist but includes none of it"),
            ("a table that misses an include",
             {"src/ui/Window.cpp": '#include "tosser/Toss.h"\n#include "nodelist/List.h"\n#include "core/Addr.h"\n'},
             "docs/architecture.md: the table says ui includes nodelist tosser, the code core nodelist tosser"),
            ("a library the table does not name",
             {"src/filereq/CMakeLists.txt": "harbinet_library(hb_filereq hb_core)\n"},
             "filereq: a library in src/ but not in the table of docs/architecture.md"),
            ("a document without the table",
             {"docs/architecture.md": "# Layers\n"},
             'no table starting with "floor  library'),
        ]
        for name, changes, expected in cases:
            with self.subTest(name):
                problems, _ = self.run_check(changes)
                self.assertTrue(any(expected in p for p in problems), problems)

    def test_qt_and_a_link_reached_through_another_library_are_fine_where_allowed(self):
        # ui includes Qt; tosser reaches core through msgbase's link.
        problems, _ = self.run_check({
            "src/tosser/Toss.cpp": '#include "msgbase/model/Mail.h"\n#include "core/Addr.h"\n',
            "docs/architecture.md": TREE["docs/architecture.md"].replace(
                "2    tosser      msgbase", "2    tosser      msgbase core"),
        })
        self.assertEqual(problems, [])

    def test_a_target_in_a_subdirectory_links_for_its_library(self):
        # ui's own target reaches tosser; the one in ui/extra links ui itself
        # and nodelist, which only its files include.
        tree = {
            "src/ui/CMakeLists.txt": "harbinet_library(hb_ui hb_tosser Qt6::Widgets)\nadd_subdirectory(extra)\n",
            "src/ui/Window.cpp": '#include <QWidget>\n#include "tosser/Toss.h"\n',
            "src/ui/extra/CMakeLists.txt":
                "add_library(hb_uiextra STATIC Extra.cpp)\n"
                "target_link_libraries(hb_uiextra PUBLIC hb_ui hb_nodelist)\n",
            "src/ui/extra/Extra.cpp": '#include "ui/Window.h"\n#include "nodelist/List.h"\n',
        }
        problems, _ = self.run_check(tree)
        self.assertEqual(problems, [])
        unlinked = {**tree, "src/ui/extra/CMakeLists.txt": "add_library(hb_uiextra STATIC Extra.cpp)\n"}
        problems, _ = self.run_check(unlinked)
        self.assertIn("src/ui/extra/Extra.cpp: ui includes nodelist, which its CMake target does not link", problems)

    def test_empty_libraries_need_no_includes_for_their_links(self):
        problems, _ = self.run_check({
            "src/filereq/CMakeLists.txt": "harbinet_library(hb_filereq hb_core)\n",
            "src/ui/CMakeLists.txt": "harbinet_library(hb_ui hb_tosser hb_nodelist hb_filereq Qt6::Widgets)\n",
            "docs/architecture.md": TREE["docs/architecture.md"].replace(
                "  1    msgbase", "  2    filereq     -\n  1    msgbase"),
        })
        self.assertEqual(problems, [])


if __name__ == "__main__":
    unittest.main()
