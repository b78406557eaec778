"""The sequence that loads a project, as the module's docstring and the README show it, run as they stand."""

import os
import re
import textwrap
import unittest

from tests.support import DRAWINGS, TAKEOFFS, needs_library, project_data

import tallyvane

README = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "README.md")
HEADER = "//Drawing Data//\r\nSource=OS\r\nJob=Hall\r\nLocation=Main St\r\nVersion=3\r\n"


def docstring_sequence():
    """The indented block after the docstring's "Loading a project" paragraph."""
    doc = tallyvane.__doc__
    start = doc.index("Loading a project")
    match = re.search(r"\n\n((?:    .*\n)+)", doc[start:])
    return textwrap.dedent(match.group(1))


def readme_sequence():
    """The code block after the README's "Loading a project" paragraph."""
    with open(README, encoding="utf-8") as f:
        text = f.read()
    start = text.index("Loading a project")
    match = re.search(r"```\n(.*?)```", text[start:], re.S)
    return match.group(1)


@needs_library
class LoadingAProject(unittest.TestCase):

    def setUp(self):
        self.c = tallyvane.Control(server=False)
        self.c.set_interactive(False)
        self.c.take_messages()

    def tearDown(self):
        self.c.close()

    def run_sequence(self, code):
        exec(code, {"c": self.c, "header": HEADER, "data": project_data(), "takeoffs": TAKEOFFS})
        self.assertEqual(self.c.DrawingCount, len(DRAWINGS))
        self.c.SRC = "C5"
        self.assertEqual(self.c.CellType, "Area")
        ok = self.c.IsTallyvaneCell(TAKEOFFS["C6"], 0, "", "", "", False)
        self.assertTrue(ok[0])
        self.assertFalse([m for m in self.c.take_messages() if "Please load a drawing" in m])

    def test_the_docstrings_sequence_loads_the_drawings_and_cells(self):
        self.run_sequence(docstring_sequence())

    def test_without_default_data_there_is_no_drawing(self):
        code = "\n".join(line for line in docstring_sequence().splitlines() if "DefaultData" not in line)
        exec(code, {"c": self.c, "header": HEADER, "takeoffs": TAKEOFFS})
        self.assertEqual(self.c.DrawingCount, 0)

    def test_the_readmes_sequence_is_the_docstrings(self):
        self.assertEqual(readme_sequence(), docstring_sequence())


if __name__ == "__main__":
    unittest.main()
