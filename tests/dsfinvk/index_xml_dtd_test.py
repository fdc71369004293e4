#!/usr/bin/env python3
"""index.xml against the GDPdU structure kept as a fixture (tests/dsfinvk/fixtures/
gdpdu-structure.dtd, written from the published element list; the official DTD is not shipped),
with xmllint: the whole file, and a file with an element out of its place, which must fail."""

import os
import pathlib
import shutil
import subprocess
import tempfile
import unittest

HERE = pathlib.Path(__file__).resolve().parent
DTD = HERE / "fixtures" / "gdpdu-structure.dtd"
PROBE = pathlib.Path(os.environ.get("KASSE_BIN", "")) / "dsfinvk_index_probe"


def valid(xml):
    with tempfile.TemporaryDirectory() as directory:
        path = pathlib.Path(directory) / "index.xml"
        path.write_bytes(xml)
        result = subprocess.run(["xmllint", "--noout", "--dtdvalid", str(DTD), str(path)],
                                capture_output=True, check=False)
        return result.returncode == 0, result.stderr.decode(errors="replace")


@unittest.skipUnless(shutil.which("xmllint"), "xmllint is not installed")
class IndexXml(unittest.TestCase):
    def setUp(self):
        self.xml = subprocess.run([str(PROBE)], capture_output=True, check=True).stdout

    def test_index_xml_has_the_schemas_structure(self):
        ok, errors = valid(self.xml)
        self.assertTrue(ok, errors)
        self.assertIn(b'<!DOCTYPE DataSet SYSTEM "gdpdu-01-09-2004.dtd">', self.xml)
        self.assertEqual(self.xml.count(b"<Table>"), 20)

    def test_a_column_out_of_place_fails(self):
        broken = self.xml.replace(b"<AlphaNumeric/>\n          <MaxLength>50</MaxLength>",
                                  b"<MaxLength>50</MaxLength>\n          <AlphaNumeric/>", 1)
        self.assertNotEqual(broken, self.xml)
        ok, _ = valid(broken)
        self.assertFalse(ok)


if __name__ == "__main__":
    unittest.main()
