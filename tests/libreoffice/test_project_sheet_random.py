#!/usr/bin/python3
"""The reload of a document's project, as the extension runs it on every document opened, given "Tallyvane Project"
sheets and takeoff rows changed at random (seeded, so a failure can be run again): the sheet is read, the project
handed to a control and the stored texts appended, and nothing raises. What cannot be read is skipped and told.

The runs are those of host/python/tests/random_runs.py (TVXL_RANDOM_SECONDS for a long run, TVXL_RANDOM_SEED for
the seed).
"""

import os
import sys
import types
import unittest

SOURCE_DIR = os.environ.get("TVXL_SOURCE_DIR") or os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(SOURCE_DIR, "host", "libreoffice", "python", "pythonpath"))
sys.path.insert(0, os.path.join(SOURCE_DIR, "host", "python"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

# What the build writes beside the macros.
sys.modules.setdefault("tallyvane_calc.build_info", types.SimpleNamespace(VERSION="10.0.0", SERVER=""))

from tallyvane_calc import session  # noqa: E402
from tallyvane_calc.project_sheet import SHEET_NAME, Layout, read_project, write_project  # noqa: E402
from test_project_sheet import Doc, FakeControl, record  # noqa: E402
from tests.random_runs import seeded_runs  # noqa: E402  (host/python/tests)

# Number formats come from the office's own service; outside an office the quantity cell keeps its value alone.
session.show_quantity_unit = lambda doc, cell, kind, units: None

TAKEOFF = ("//Drawing Data//\r\n1,=1,1/4\",48,4,OS\r\n2,C5=3109,4291,1173,2031,3166432,5,2,0,7,0,1/4\",48,2,RFU\r\n")


class ReloadControl(FakeControl):
    """The members a reload calls, answering as a control does, over the drawing records handed to it."""

    def __init__(self):
        super().__init__([])

    def digitize_setVersion(self, version, xlam):
        pass

    def take_messages(self):
        return []

    def __setattr__(self, name, value):
        if name in ("DefaultHeader", "DefaultData", "PathData"):
            if not isinstance(value, str):
                raise AssertionError("%s given %r" % (name, value))
            return
        object.__setattr__(self, name, value)

    def put_DrawingInfo(self, number, text):
        if not isinstance(number, int) or not isinstance(text, str):
            raise AssertionError("put_DrawingInfo(%r, %r)" % (number, text))
        if number > len(self.records) + 1000:
            raise AssertionError("drawing %d handed over" % number)
        self.records.append(text)

    def ClearCells(self):
        pass

    def IsTallyvaneCell(self, text, drawing, scale, factor, kind, new):
        if not isinstance(text, str):
            raise AssertionError("IsTallyvaneCell(%r)" % (text,))
        return text.startswith("//Drawing Data//\r\n"), 0, '1/4"', "48.0000", "Area", False

    def Append(self, ref, text):
        if not isinstance(ref, str) or not isinstance(text, str):
            raise AssertionError("Append(%r, %r)" % (ref, text))

    def CellsLoaded(self):
        pass

    def ApplyDefaults(self):
        pass


KEYS = ["Takeoff Sheet", "First Row", "Description Column", "Quantity Column", "Type Column", "Scale Column",
        "Factor Column", "Stored Text Column", "Header", "Folders", "Chosen Drawing", "Drawing"]


def random_value(rng):
    """What an estimator's edit may leave in a cell: texts of any kind, numbers of any size."""
    pick = rng.randrange(10)
    if pick == 0:
        return None
    if pick == 1:
        return rng.choice([0, 1, 2, 5, -1, 1.5, 1e9, 2 ** 40, 1e300, -1e300, 16384, 1048576, 1048577])
    if pick == 2:
        return rng.choice(["A", "C", "G", "ZZZ", "XFD", "XFE", "AMJ", "a", " b ", "", "  ", "5", "C5", "\u00c4"])
    if pick == 3:
        return rng.choice(["Takeoffs", "Other", "", "Tallyvane Project"])
    if pick == 4:
        return TAKEOFF if rng.random() < 0.5 else TAKEOFF.replace("\r\n", "\n")
    if pick == 5:
        return record("p%d.tif,1,0" % rng.randrange(5), rng.randrange(5))
    if pick == 6:
        return "".join(rng.choice("ab,=\r\n/\\\"\0\ud800\u4e2d1.-") for _ in range(rng.randrange(40)))
    if pick == 7:
        return rng.randrange(-3, 12)
    return rng.choice([float(rng.randrange(0, 6)), rng.random() * 10])


def random_doc(rng):
    """A document whose project sheet was written, then edited at random, and whose takeoff rows hold texts."""
    doc = Doc()
    write_project(doc, Layout(), "//Drawing Data//\r\nJob=Sample\r\n", "/plans/\r\n",
                  [record("p%d.tif,1,0" % i, i) for i in range(rng.randrange(4))],
                  chosen=(0, "p0.tif,1,0") if rng.random() < 0.5 else None)
    sheet = doc.getSheets().getByName(SHEET_NAME)
    rows = sheet.rows()
    for _ in range(rng.randrange(1, 6)):
        how = rng.randrange(4)
        if how == 0 and rows:
            rows[rng.randrange(len(rows))][rng.randrange(3)] = random_value(rng)
        elif how == 1 and rows:
            del rows[rng.randrange(len(rows))]
        elif how == 2:
            rows.insert(rng.randrange(len(rows) + 1), [rng.choice(KEYS), random_value(rng), random_value(rng)])
        elif rows:
            rows.append(list(rows[rng.randrange(len(rows))]))
    sheet.set_rows(rows)
    doc.getSheets().insertNewByName("Takeoffs", 0)
    takeoffs = doc.getSheets().getByName("Takeoffs")
    for r in range(rng.randrange(12)):
        for c in range(rng.randrange(8)):
            if rng.random() < 0.6:
                takeoffs.cells[(c, r)] = random_value(rng)
    return doc


def reload(doc):
    s = session.Session(doc, headless=True)
    report = session.Report()
    s._reload(ReloadControl(), read_project(doc), report)
    return report


class ProjectSheetRandom(unittest.TestCase):
    def test_sheets_past_what_calc_holds_are_skipped_and_told(self):
        """Numbers in the sheet that point past the last column or row Calc has, or at a drawing no sheet can hold."""
        cases = [
            ("First Row", 1, 1048577, "not a row number"),
            ("First Row", 1, 1e300, "not a row number"),
            ("Quantity Column", 1, "XFE", "is not a column"),
            ("Drawing", 1, 1e9, "past the rows of this sheet"),
        ]
        for key, col, value, told in cases:
            with self.subTest(key=key, value=value):
                doc = Doc()
                write_project(doc, Layout(), "//Drawing Data//\r\n", "/plans/\r\n", [record("p.tif,1,0", 0)])
                sheet = doc.getSheets().getByName(SHEET_NAME)
                rows = sheet.rows()
                next(r for r in rows if r[0] == key)[col] = value
                sheet.set_rows(rows)
                doc.getSheets().insertNewByName("Takeoffs", 0)
                p = read_project(doc)
                self.assertTrue(any(told in s for s in p.skipped), p.skipped)
                self.assertTrue(any(told in line for line in reload(doc).lines))

    def test_any_edit_reloads_without_an_error(self):
        seed, rng, runs = seeded_runs(3000)
        for run in runs:
            doc = random_doc(rng)
            try:
                reload(doc)
            except Exception as e:  # noqa: BLE001  (what the test looks for)
                sheet = doc.getSheets().getByName(SHEET_NAME)
                self.fail("document %d of seed %d: %s: %s\n%r" % (run, seed, type(e).__name__, e, sheet.rows()))


if __name__ == "__main__":
    unittest.main(verbosity=2)
