#!/usr/bin/env python3
"""The layer check itself: a small tree with the README's table, one file at a time against it."""

import pathlib
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import layers  # noqa: E402

README = """# Shop

## Layout

    register/  ->  config/ toolkit/ platform/
    config/    ->  toolkit/ platform/
    toolkit/   ->  platform/
    platform/  ->  the host's headers only
    tests/     ->  everything

## Running
"""

HEADERS = {
    "platform/files.h": "// DOS files.\n",
    "platform/fd_io.h": "// Internal to platform/.\n// Writing to a descriptor.\n",
    "toolkit/screen.h": '#include "platform/files.h"\n',
    "config/vat_table.h": '#include "toolkit/screen.h"\n',
    "register/sale.h": '#include "config/vat_table.h"\n',
    "journal/rows.h": "// Not in the table.\n",
}

# (file, its text, the fault's words or None when the file keeps the rule)
CASES = [
    ("config/a.cpp", '#include "toolkit/screen.h"\n#include "platform/files.h"\n', None),
    ("config/a.cpp", '#include "register/sale.h"\n', "config/ may include only platform toolkit"),
    ("toolkit/a.cpp", '#include "config/vat_table.h"\n', "toolkit/ may include only platform"),
    ("register/a.cpp", '#include "platform/fd_io.h"\n', "internal to platform/"),
    ("platform/a.cpp", '#include "platform/fd_io.h"\n#include <termios.h>\n', None),
    ("toolkit/a.cpp", '#include "screen.h"\n', "not a header written from the repository root"),
    ("toolkit/a.cpp", '#include "toolkit/gone.h"\n', "not a header written from the repository root"),
    ("toolkit/a.cpp", "#include <cstring>\n#include <cstdio>\n#include <vector>\n", None),
    ("toolkit/a.cpp", "#include <curses.h>\n", "a host header: only platform/ includes it"),
    ("config/a.cpp", "#include <chrono>\n", "a host header: only platform/ includes it"),
    ("register/a.cpp", "#include <sys/stat.h>\n", "a host header: only platform/ includes it"),
    ("config/a.cpp", "void f() { std::FILE* f = std::fopen(\"A\", \"r\"); }\n", "fopen() is the host's"),
    ("config/a.cpp", "long f() { return time(nullptr); }\n", "time() is the host's"),
    ("config/a.cpp", "// fopen(path) is not used here\nint f() { return day.time(); }\n", None),
    ("config/a.cpp", 'const char* t = "rename(";\nint set_time(int);\n', None),
    ("platform/a.cpp", "void f() { std::fopen(\"A\", \"r\"); }\n", None),
    ("tests/a.cpp", '#include "platform/fd_io.h"\n#include <curses.h>\n', None),
]


class LayerCheck(unittest.TestCase):
    def test_each_file_is_judged_by_the_table(self):
        for name, text, fault in CASES:
            with self.subTest(file=name, text=text), tempfile.TemporaryDirectory() as root:
                root = pathlib.Path(root)
                (root / "README.md").write_text(README, encoding="utf-8")
                for header, body in {**HEADERS, name: text}.items():
                    (root / header).parent.mkdir(parents=True, exist_ok=True)
                    (root / header).write_text(body, encoding="utf-8")
                faults = layers.check(root)
                if fault is None:
                    self.assertEqual(faults, [])
                else:
                    self.assertEqual(len(faults), 1, faults)
                    self.assertTrue(faults[0].startswith(name + ": "), faults)
                    self.assertIn(fault, faults[0])

    def test_a_readme_without_the_table_is_a_fault(self):
        with tempfile.TemporaryDirectory() as root:
            root = pathlib.Path(root)
            (root / "README.md").write_text("# Shop\n\n## Layout\n\nFolders.\n", encoding="utf-8")
            self.assertEqual(layers.check(root), ["README.md: no include table in the Layout section"])

    def test_the_readme_table_is_read_as_written(self):
        table = layers.read_table(pathlib.Path(__file__).resolve().parents[2] / "README.md")
        self.assertEqual(table["toolkit"], {"platform"})
        self.assertEqual(table["config"], {"toolkit", "platform"})
        self.assertEqual(table["platform"], set())
        self.assertEqual(table["tests"], layers.EVERYTHING)
        self.assertEqual(table["transfer"] - {"dsfinvk"}, table["register"])
        self.assertIn("dsfinvk", table["transfer"])
        self.assertNotIn("dsfinvk", table["register"])
        self.assertNotIn("transfer", table["register"])


if __name__ == "__main__":
    unittest.main()
