#!/usr/bin/python3
"""The hidden sheet "Tallyvane Project" read back after edits, and the line ends Calc takes away, without an office:
a small stand-in for Calc's sheet objects holds the cells."""

import os
import sys
import unittest

SOURCE_DIR = os.environ.get("TVXL_SOURCE_DIR") or os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(SOURCE_DIR, "host", "libreoffice", "python", "pythonpath"))

from tallyvane_calc import drawings, project_sheet, rows  # noqa: E402
from tallyvane_calc.project_sheet import SHEET_NAME, Layout, read_project, write_project  # noqa: E402
from tallyvane_calc.texts import column_index, column_letters, project_data_text, project_header_text, \
    quantity_unit, restore_crlf, takeoff_units  # noqa: E402


class _Value:
    def __init__(self, value):
        self.value = value


class Cell:
    def __init__(self, sheet, key):
        self.sheet, self.key = sheet, key

    def _content(self):
        return self.sheet.cells.get(self.key)

    def getType(self):
        v = self._content()
        return _Value("EMPTY" if v is None else "VALUE" if isinstance(v, (int, float)) else "TEXT")

    def getString(self):
        v = self._content()
        # Calc keeps the line breaks of a text as LF alone.
        return "" if v is None else restore_crlf(str(v)).replace("\r\n", "\n") if isinstance(v, str) else repr(v)

    def getValue(self):
        v = self._content()
        return float(v) if isinstance(v, (int, float)) else 0.0

    def setString(self, text):
        self.sheet.cells[self.key] = text

    def setValue(self, value):
        self.sheet.cells[self.key] = value

    # A cell's note, which Calc moves with the cell.
    def getAnnotation(self):
        return _Note(self.sheet.notes.get(self.key, ""))

    def getCellAddress(self):
        return self.key


class _Note:
    def __init__(self, text):
        self.text = text

    def getString(self):
        return self.text


class _Notes:
    def __init__(self, sheet):
        self.sheet = sheet

    def insertNew(self, address, text):
        self.sheet.notes[address] = text


class _Range:
    def __init__(self, sheet, c0, r0, c1, r1):
        self.sheet, self.box = sheet, (c0, r0, c1, r1)

    def clearContents(self, flags):
        c0, r0, c1, r1 = self.box
        for key in [k for k in self.sheet.cells if c0 <= k[0] <= c1 and r0 <= k[1] <= r1]:
            del self.sheet.cells[key]


class _Cursor:
    def __init__(self, sheet):
        self.sheet = sheet

    def gotoEndOfUsedArea(self, expand):
        pass

    def getRangeAddress(self):
        class A:
            EndRow = max((r for _, r in self.sheet.cells), default=0)
        return A()


class _Count:
    def __init__(self, n):
        self.n = n

    def getCount(self):
        return self.n


class Sheet:
    def __init__(self, name):
        self.name = name
        self.cells = {}
        self.notes = {}
        self.IsVisible = True

    # Calc's sheets: 16384 columns (A to XFD) of 1048576 rows; a cell past them is refused.
    COLUMNS, ROWS = 16384, 1048576

    def getCellByPosition(self, col, row):
        if not (0 <= col < self.COLUMNS and 0 <= row < self.ROWS):
            raise IndexError("no cell at column %d, row %d" % (col, row))  # Calc's IndexOutOfBoundsException
        return Cell(self, (col, row))

    def getColumns(self):
        return _Count(self.COLUMNS)

    def getAnnotations(self):
        return _Notes(self)

    def getRows(self):
        return _Count(self.ROWS)

    def getCellRangeByPosition(self, c0, r0, c1, r1):
        return _Range(self, c0, r0, c1, r1)

    def createCursor(self):
        return _Cursor(self)

    def rows(self):
        """Column A to C of each row, as lists."""
        end = max((r for _, r in self.cells), default=-1)
        return [[self.cells.get((c, r)) for c in range(3)] for r in range(end + 1)]

    def set_rows(self, rows):
        self.cells = {(c, r): v for r, row in enumerate(rows) for c, v in enumerate(row) if v is not None}


class Sheets:
    def __init__(self):
        self.sheets = []

    def hasByName(self, name):
        return any(s.name == name for s in self.sheets)

    def getByName(self, name):
        return next(s for s in self.sheets if s.name == name)

    def insertNewByName(self, name, index):
        self.sheets.insert(index, Sheet(name))

    def getCount(self):
        return len(self.sheets)


class Doc:
    def __init__(self):
        self.sheets = Sheets()

    def getSheets(self):
        return self.sheets


HEADER = "//Drawing Data//\r\nJob=Sample\r\nUnits=1\r\n"
FOLDERS = "/home/estimator/plans/\r\n"
DRAWINGS = ["0,sample-plan.tif,1,200\r\ncomment one\r\n", "1,second.pdf,2,72\r\n"]


def written_doc():
    doc = Doc()
    write_project(doc, Layout(), HEADER, FOLDERS, DRAWINGS)
    return doc


class ProjectSheet(unittest.TestCase):
    def test_written_sheet_reads_back_the_same_texts_with_crlf(self):
        doc = written_doc()
        sheet = doc.getSheets().getByName(SHEET_NAME)
        self.assertFalse(sheet.IsVisible)
        p = read_project(doc)
        self.assertEqual(p.skipped, [])
        self.assertEqual((p.header, p.folders, p.drawing_list()), (HEADER, FOLDERS, DRAWINGS))
        self.assertEqual(p.layout.columns(), Layout().columns())
        self.assertEqual((p.layout.sheet, p.layout.first_row), ("Takeoffs", 4))

    def test_rewriting_a_longer_sheet_leaves_no_old_rows(self):
        doc = written_doc()
        write_project(doc, Layout(), HEADER, FOLDERS, DRAWINGS[:1])
        self.assertEqual(read_project(doc).drawing_list(), DRAWINGS[:1])

    def test_no_sheet_is_no_project(self):
        self.assertIsNone(read_project(Doc()))

    def test_edits_are_skipped_and_told_and_the_rest_is_read(self):
        def drop(name):
            return lambda rows: [r for r in rows if r[0] != name]

        def put(name, value, col=1):
            def edit(rows):
                next(r for r in rows if r[0] == name)[col] = value
                return rows
            return edit

        def add(row):
            return lambda rows: rows + [row]

        # (edit, what the report says, what still reads as written)
        cases = [
            (drop("Folders"), ['the row "Folders" is missing.'], ("header", "drawings")),
            (put("Header", 42), ['row 9 (Header): a number where a text belongs.'], ("folders", "drawings")),
            (put("Drawing", 7.5), ['row 11 (Drawing): the drawing number is not a whole number.'],
             ("header", "folders")),
            (put("Drawing", 3, col=2), ['row 11 (Drawing 0): the drawing record is not a text.'],
             ("header", "folders")),
            (add(["Header", "again"]), ['row 13 (Header): the row is there twice.'],
             ("header", "folders", "drawings")),
            (add(["Drawing", 1, "dup"]), ['row 13 (Drawing): drawing 1 is there twice.'],
             ("header", "folders", "drawings")),
            (add(["Colour", "red"]), ['row 13: "Colour" is not a row of this sheet.'],
             ("header", "folders", "drawings")),
            (put("Quantity Column", "C5"), ['row 4 (Quantity Column): "C5" is not a column.'],
             ("header", "folders", "drawings")),
            (put("First Row", "five"), ['row 2 (First Row): not a row number.'], ("header", "folders", "drawings")),
        ]
        for edit, told, kept in cases:
            with self.subTest(told=told[0]):
                doc = written_doc()
                sheet = doc.getSheets().getByName(SHEET_NAME)
                sheet.set_rows(edit(sheet.rows()))
                p = read_project(doc)
                self.assertEqual(p.skipped, told)
                want = {"header": HEADER, "folders": FOLDERS, "drawings": DRAWINGS}
                got = {"header": p.header, "folders": p.folders, "drawings": p.drawing_list()}
                for k in kept:
                    self.assertEqual(got[k], want[k], k)

    def test_two_columns_the_same_fall_back_to_the_default_columns(self):
        doc = written_doc()
        sheet = doc.getSheets().getByName(SHEET_NAME)
        rows = sheet.rows()
        for r in rows:
            if r[0] == "Type Column":
                r[1] = "C"
        sheet.set_rows(rows)
        p = read_project(doc)
        self.assertEqual(p.layout.columns(), Layout().columns())
        self.assertTrue(any("two columns" in s for s in p.skipped), p.skipped)

    def test_the_chosen_drawing_reads_back_and_a_bad_row_is_told(self):
        doc = Doc()
        write_project(doc, Layout(), HEADER, FOLDERS, DRAWINGS, chosen=(1, "second.pdf,2,0"))
        p = read_project(doc)
        self.assertEqual((p.skipped, p.chosen, p.drawing_list()), ([], (1, "second.pdf,2,0"), DRAWINGS))
        # Without a choice there is no row, and none is missed.
        self.assertIsNone(read_project(written_doc()).chosen)
        self.assertEqual(read_project(written_doc()).skipped, [])
        sheet = doc.getSheets().getByName(SHEET_NAME)
        for bad in ("one", 1.5, -1):
            with self.subTest(number=bad):
                rows = sheet.rows()
                next(r for r in rows if r[0] == "Chosen Drawing")[1] = bad
                sheet.set_rows(rows)
                p = read_project(doc)
                self.assertIsNone(p.chosen)
                self.assertEqual(p.skipped, ['row 11 (Chosen Drawing): not a drawing number and its key.'])

    def test_a_drawing_without_its_row_is_padded(self):
        doc = written_doc()
        sheet = doc.getSheets().getByName(SHEET_NAME)
        sheet.set_rows([r for r in sheet.rows() if not (r[0] == "Drawing" and r[1] == 0)])
        self.assertEqual(read_project(doc).drawing_list(), ["", DRAWINGS[1]])


def record(key, number, units="1", scale='1/4"', factor="48", hidden="0", dual="0", scale_y="", factor_y="0"):
    """A drawing record of 43 values with the ones the extension reads set."""
    f = [""] * 43
    f[0], f[1], f[2] = str(number), "200", "200"
    f[6], f[7], f[8], f[28], f[29], f[32], f[34], f[35] = units, scale, factor, hidden, "4", dual, scale_y, factor_y
    return "%s=%s\r\ncomment\r\n" % (key, ",".join(f))


class FakeControl:
    """The members the drawing chooser reads, over a list of records."""

    def __init__(self, records):
        self.records = records

    @property
    def DrawingCount(self):
        return len(self.records)

    def get_DrawingInfo(self, i):
        return self.records[i]

    def get_Hidden(self, i):
        return drawings.Record(self.records[i]).hidden

    @property
    def VisibleDrawingCount(self):
        return sum(1 for r in self.records if not drawings.Record(r).hidden)

    def _absolute(self, v):
        return [i for i in range(len(self.records)) if not self.get_Hidden(i)][v]

    def get_VisibleDrawingName(self, v):
        return drawings.Record(self.records[self._absolute(v)]).key.split(",")[0]

    def get_VisibleDescription(self, v):
        return "sheet %d" % self._absolute(v)


class Drawings(unittest.TestCase):
    def test_record_values(self):
        r = drawings.Record(record("plan.tif,1,0", 0, units="2", scale="1:50", factor="50", dual="1", scale_y="1:20",
                                   factor_y="20"))
        self.assertEqual((r.key, r.units, r.scale, r.factor, r.hidden, r.dual, r.scale_y, r.factor_y),
                         ("plan.tif,1,0", 2, "1:50", 50.0, False, True, "1:20", 20.0))
        self.assertEqual(r.y_scale(), ("1:20", 20.0))
        self.assertEqual(r.scale_text(), "1:50 - 1:20 (Metric)")
        plain = drawings.Record(record("a.pdf,2,0", 1, hidden="1"))
        self.assertEqual((plain.hidden, plain.y_scale(), plain.scale_text()),
                         (True, ('1/4"', 48.0), '1/4" (Architectural)'))
        for text in ("", "no equals sign", "k=1,2"):
            with self.subTest(text=text):
                r = drawings.Record(text)
                self.assertEqual((r.units, r.scale, r.factor, r.hidden, r.scale_text()),
                                 (1, "", 0.0, False, "no scale"))

    def test_the_choice_follows_its_drawing_by_key(self):
        a, b, c = (record("a.tif,1,0", 0), record("b.pdf,2,0", 1, scale="1/8\"", factor="96"),
                   record("c.dxf,1,0", 2))
        chosen = (1, "b.pdf,2,0")
        cases = [
            ("as chosen", [a, b, c], 1),
            ("a drawing before it hidden", [record("a.tif,1,0", 0, hidden="1"), b, c], 0),
            ("a drawing added", [a, b, c, record("d.tif,1,0", 3)], 1),
            ("reordered", [b, a, c], 0),
            ("itself hidden", [a, record("b.pdf,2,0", 1, hidden="1"), c], None),
            ("gone", [a, c], None),
            ("key in another case", [a, record("B.PDF,2,0", 1), c], 1),
        ]
        for name, recs, want in cases:
            with self.subTest(name):
                shown = drawings.visible_drawings(FakeControl(recs))
                self.assertEqual(drawings.resolve(shown, chosen), want)
        self.assertIsNone(drawings.resolve(drawings.visible_drawings(FakeControl([a, b])), None))

    def test_chooser_lines_and_label(self):
        recs = [record("a.tif,1,0", 0), record("b.pdf,2,0", 1, scale="", factor="0")]
        shown = drawings.visible_drawings(FakeControl(recs))
        self.assertEqual(drawings.chooser_lines(shown),
                         ['1. a.tif  -  sheet 0  -  1/4" (Architectural)', "2. b.pdf  -  sheet 1  -  no scale"])
        self.assertEqual(drawings.label_text(shown, 1), "New rows are taken off on drawing 2: b.pdf (sheet 1), no scale")
        self.assertTrue(drawings.label_text(shown, None).startswith(drawings.LABEL_PREFIX))
        self.assertEqual(drawings.choice_of(shown, 1), (1, "b.pdf,2,0"))


class Texts(unittest.TestCase):
    def test_line_ends_come_back_as_crlf(self):
        for given, want in [("a\nb\n", "a\r\nb\r\n"), ("a\r\nb", "a\r\nb"), ("a\rb\r\n\n", "a\r\nb\r\n\r\n"),
                            ("//Drawing Data//\n1,x", "//Drawing Data//\r\n1,x"), ("", "")]:
            self.assertEqual(restore_crlf(given), want, repr(given))

    def test_columns(self):
        for letters, index in [("A", 0), ("z", 25), ("AA", 26), ("XFD", 16383)]:
            self.assertEqual(column_index(letters), index)
            self.assertEqual(column_letters(index), letters.upper())
        for bad in ["", "A1", "ABCD", 3, None]:
            self.assertIsNone(column_index(bad))

    def test_project_data_counts_the_texts_handed_back(self):
        header = "//Drawing Data//\r\nJob=Sample\r\nPathCount=9\r\nDrawingCount=9\r\n//Drawing Data Part 2//\r\nold\r\n"
        text = project_data_text(header, FOLDERS, DRAWINGS)
        self.assertEqual(text, "//Drawing Data//\r\nJob=Sample\r\nold\r\nPathCount=1\r\nDrawingCount=2\r\n"
                               "//Drawing Data Part 2//\r\n/home/estimator/plans/\r\n0,sample-plan.tif,1,200\r\n"
                               "1,second.pdf,2,72\r\n")

    def test_units_of_a_takeoff_and_its_quantity(self):
        self.assertEqual(takeoff_units('//Drawing Data//\r\n1,=2,1:50,50,4,OS\r\n2,C5=1,2\r\n'), 2)
        for text in ("", "//Drawing Data//\r\n2,C5=1,2\r\n", "1,=x,1:50\r\n"):
            self.assertIsNone(takeoff_units(text), repr(text))
        cases = [("Area", 1, "sq ft"), ("Area", 3, "sq ft"), ("Area", 2, "m\u00b2"), ("Cont. Ln.", 1, "ft"),
                 ("Sec. Ln.", 2, "m"), ("Count", 2, "count"), ("Count", None, "count"), ("None", 1, ""),
                 ("Area", None, "sq ft")]
        for kind, units, unit in cases:
            with self.subTest(kind=kind, units=units):
                self.assertEqual(quantity_unit(kind, units), unit)
        self.assertEqual(project_sheet.quantity_format("Area", 1), '0.00" sq ft"')
        self.assertEqual(project_sheet.quantity_format("Count", 1), '0" count"')
        self.assertEqual(project_sheet.quantity_format("None", 1), "0.00")

    def test_a_header_read_back_after_a_drawing_was_shown_is_the_same_project(self):
        saved = "//Drawing Data//\r\nJob=Sample\r\nLastDrawing=0\r\nUnits=1\r\n"
        shown = saved.replace("LastDrawing=0", "LastDrawing=-1")
        self.assertEqual(project_header_text(saved), project_header_text(shown))
        self.assertNotEqual(project_header_text(saved), project_header_text(saved.replace("Sample", "Other")))


class RowsOwnTakeoffs(unittest.TestCase):
    """A row's stored text against what the row shows: the quantity kept in the text cell's note, the type, scale
    and factor the text holds."""

    def test_a_row_shows_its_own_takeoff_or_not(self):
        kept = rows.Figures(405.6624, "Area", '1/4"', "48.0000")
        cases = [
            ("its own", rows.Figures(405.6624, "Area", '1/4"', "48.0000"), True),
            ("summaries not written yet", rows.Figures(405.6624, "", "", ""), True),
            ("factor in another locale", rows.Figures(405.6624, "Area", '1/4"', "48,0000"), True),
            ("another row's quantity", rows.Figures(9.0, "Area", '1/4"', "48.0000"), False),
            ("another row's kind", rows.Figures(405.6624, "Count", '1/4"', "48.0000"), False),
            ("the same quantity of another kind", rows.Figures(405.6624, "Count", '1/4"', "48.0000"), False),
            ("the same quantity at another scale", rows.Figures(405.6624, "Area", '1/8"', "96.0000"), False),
            ("the same quantity at another factor", rows.Figures(405.6624, "Area", '1/4"', "47.0000"), False),
            ("no quantity beside a measured text", rows.Figures(None, "", "", ""), False),
        ]
        for name, shown, want in cases:
            with self.subTest(name):
                self.assertEqual(rows.belongs(shown, kept), want)
        # A text written before notes were kept is checked by its type, scale and factor alone.
        unnoted = rows.Figures(None, "Area", '1/4"', "48.0000")
        for name, shown, want in [("its own", rows.Figures(9.0, "Area", '1/4"', "48.0000"), True),
                                  ("another kind", rows.Figures(9.0, "Count", '1/4"', "48.0000"), False),
                                  ("another scale", rows.Figures(9.0, "Area", '1/8"', "96.0000"), False),
                                  ("another factor", rows.Figures(9.0, "Area", '1/4"', "47.0000"), False)]:
            with self.subTest("without a note: " + name):
                self.assertEqual(rows.belongs(shown, unnoted), want)

    def test_the_refusal_says_what_happened_and_how_to_put_it_right(self):
        text = rows.refusal(Layout(), 5, rows.Figures(9.0, "Count", '1/4"', "48.0000"),
                            rows.Figures(405.6624, "Area", '1/4"', "48.0000"))
        for part in ('Row 6 of "Takeoffs"', 'the row shows 9 Count at 1/4"', 'the takeoff is 405.66 Area at 1/4"',
                     "sorted or moved without column G", "Nothing was done.", "Edit > Undo",
                     "columns A to G", "empty its cell in column G"):
            self.assertIn(part, text)

    def test_the_note_names_the_quantity_exactly(self):
        for q in (405.6624, 0.1 + 0.2, 9.0, 1e-300):
            self.assertEqual(project_sheet.note_quantity(project_sheet.quantity_note(q)), q)
        for note in ("", "my own note", "Tallyvane XL: the quantity of this takeoff is many."):
            self.assertIsNone(project_sheet.note_quantity(note), note)


if __name__ == "__main__":
    unittest.main(verbosity=2)
