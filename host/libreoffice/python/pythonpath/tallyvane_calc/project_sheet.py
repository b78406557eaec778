"""The hidden sheet "Tallyvane Project": where the takeoff rows' cells are, and the project texts.

One row per entry, its name in column A and its value in column B (a drawing record: its number in B, its text in C):

    Takeoff Sheet        Takeoffs
    First Row            5
    Description Column   B
    Quantity Column      C        (the cell the estimator selects; its address is the control's reference, "C5")
    Type Column          D
    Scale Column         E
    Factor Column        F
    Stored Text Column   G        (hidden: the stored takeoff text of the row)
    Header               <DefaultHeader>
    Folders              <PathData>
    Chosen Drawing       1        <the drawing's key>   (optional: the drawing new rows are taken off on)
    Drawing              0        <DrawingInfo 0>
    ...

Reading forgives what an edit may have done to the sheet: a row that is missing, repeated, holds a number where a
text belongs or a name it does not know is skipped and told in the report, and the rest is read.
"""

import math
import re

from .texts import column_index, column_letters, quantity_unit, restore_crlf

SHEET_NAME = "Tallyvane Project"
DEFAULT_TAKEOFF_SHEET = "Takeoffs"

# (name in column A, attribute of Layout) for the columns of a takeoff row.
COLUMN_ROWS = (
    ("Description Column", "description"),
    ("Quantity Column", "quantity"),
    ("Type Column", "type"),
    ("Scale Column", "scale"),
    ("Factor Column", "factor"),
    ("Stored Text Column", "text"),
)


class Layout:
    """Where a takeoff row keeps its cells. Columns and rows count from 0."""

    def __init__(self):
        self.sheet = DEFAULT_TAKEOFF_SHEET
        self.first_row = 4
        self.description = 1
        self.quantity = 2
        self.type = 3
        self.scale = 4
        self.factor = 5
        self.text = 6

    def columns(self):
        return [getattr(self, attr) for _, attr in COLUMN_ROWS]


class Project:
    """What the sheet held: the layout, the project texts (None where the row was missing or skipped) and the drawing
    records by number."""

    def __init__(self):
        self.layout = Layout()
        self.header = None
        self.folders = None
        self.drawings = {}
        self.chosen = None  # (drawing number, key) of the drawing new rows are taken off on
        self.skipped = []  # what the report says about rows that were not read
        self.rows = {}     # "Header", "Folders", "Drawing 0", ... -> the row it was read from

    def label(self, name):
        """How the report names the row of an entry: 'row 9 (Header)'."""
        return _row_label(self.rows[name], name) if name in self.rows else name

    def drawing_list(self):
        """The drawing records in order of their numbers; a number without a record gets an empty text."""
        if not self.drawings:
            return []
        return [self.drawings.get(i, "") for i in range(max(self.drawings) + 1)]


# Cell content types of com.sun.star.table.CellContentType, by name.
def _kind(cell):
    return cell.getType().value  # "EMPTY", "VALUE", "TEXT" or "FORMULA"


def _whole(cell, least=0, most=None):
    """The whole number a cell holds, from least to most; None for anything else."""
    if _kind(cell) != "VALUE":
        return None
    v = cell.getValue()
    if not math.isfinite(v) or v != int(v) or v < least or (most is not None and v > most):
        return None
    return int(v)


def _row_label(row, name=None):
    if name:
        return 'row %d (%s)' % (row + 1, name)
    return 'row %d' % (row + 1)


def find_sheet(doc, name):
    sheets = doc.getSheets()
    return sheets.getByName(name) if sheets.hasByName(name) else None


def used_rows(sheet):
    """The number of rows up to the last one that holds anything."""
    cursor = sheet.createCursor()
    cursor.gotoEndOfUsedArea(False)
    return cursor.getRangeAddress().EndRow + 1


def read_project(doc):
    """The project the document keeps, or None when it has no sheet "Tallyvane Project"."""
    sheet = find_sheet(doc, SHEET_NAME)
    if sheet is None:
        return None
    p = Project()
    seen = set()     # rows read
    present = set()  # rows there at all, read or skipped
    column_names = dict(COLUMN_ROWS)
    # What a sheet of this document holds: a column or first row past it, or a drawing numbered past the rows that
    # could hold the drawings, can only be an edit's.
    columns, rows = sheet.getColumns().getCount(), sheet.getRows().getCount()
    last = used_rows(sheet)
    for row in range(last):
        key_cell = sheet.getCellByPosition(0, row)
        if _kind(key_cell) == "EMPTY":
            continue
        key = key_cell.getString().strip()
        present.add(key)
        value = sheet.getCellByPosition(1, row)
        if key == "Drawing":
            number = _whole(value)
            if number is None:
                p.skipped.append('%s: the drawing number is not a whole number.' % _row_label(row, key))
                continue
            if number >= last:
                p.skipped.append('%s: drawing %d is past the rows of this sheet.' % (_row_label(row, key), number))
                continue
            record = sheet.getCellByPosition(2, row)
            if _kind(record) not in ("TEXT", "EMPTY"):
                p.skipped.append('%s: the drawing record is not a text.' % _row_label(row, "Drawing %d" % number))
                continue
            if number in p.drawings:
                p.skipped.append('%s: drawing %d is there twice.' % (_row_label(row, key), number))
                continue
            p.drawings[number] = restore_crlf(record.getString())
            p.rows["Drawing %d" % number] = row
            continue
        if key in seen:
            p.skipped.append('%s: the row is there twice.' % _row_label(row, key))
            continue
        if key == "Chosen Drawing":
            seen.add(key)
            record = sheet.getCellByPosition(2, row)
            number = _whole(value)
            if number is None or _kind(record) != "TEXT":
                p.skipped.append('%s: not a drawing number and its key.' % _row_label(row, key))
                continue
            p.chosen = (number, record.getString())
            continue
        if key == "First Row":
            first = _whole(value, 1, rows)
            if first is None:
                p.skipped.append('%s: not a row number.' % _row_label(row, key))
                continue
            seen.add(key)
            p.layout.first_row = first - 1
            continue
        if key not in column_names and key not in ("Takeoff Sheet", "Header", "Folders"):
            p.skipped.append('%s: "%s" is not a row of this sheet.' % (_row_label(row), key))
            continue
        if _kind(value) not in ("TEXT", "EMPTY"):
            p.skipped.append('%s: a number where a text belongs.' % _row_label(row, key))
            continue
        text = value.getString()
        if key in column_names:
            index = column_index(text)
            if index is None or index >= columns:
                p.skipped.append('%s: "%s" is not a column.' % (_row_label(row, key), text))
                continue
            setattr(p.layout, column_names[key], index)
        elif key == "Takeoff Sheet":
            if not text.strip():
                p.skipped.append('%s: no sheet is named.' % _row_label(row, key))
                continue
            p.layout.sheet = text
        elif key == "Header":
            p.header = restore_crlf(text)
            p.rows[key] = row
        elif key == "Folders":
            p.folders = restore_crlf(text)
            p.rows[key] = row
        seen.add(key)
    for key in ["Takeoff Sheet", "First Row"] + [k for k, _ in COLUMN_ROWS] + ["Header", "Folders"]:
        if key not in present:
            p.skipped.append('the row "%s" is missing.' % key)
    if len(set(p.layout.columns())) != len(p.layout.columns()):
        p.skipped.append('two columns of a takeoff row are the same; the columns %s are taken instead.'
                         % ", ".join(column_letters(c) for c in Layout().columns()))
        sheet_name, first_row = p.layout.sheet, p.layout.first_row
        p.layout = Layout()
        p.layout.sheet, p.layout.first_row = sheet_name, first_row
    return p


def write_project(doc, layout, header, folders, drawings, chosen=None):
    """Writes the sheet "Tallyvane Project" anew (making it, hidden, when the document has none). chosen: (drawing
    number, key) of the drawing new rows are taken off on, or None."""
    sheets = doc.getSheets()
    if not sheets.hasByName(SHEET_NAME):
        sheets.insertNewByName(SHEET_NAME, sheets.getCount())
    sheet = sheets.getByName(SHEET_NAME)
    sheet.IsVisible = False
    rows = [("Takeoff Sheet", layout.sheet), ("First Row", layout.first_row + 1)]
    rows += [(name, column_letters(getattr(layout, attr))) for name, attr in COLUMN_ROWS]
    rows += [("Header", header), ("Folders", folders)]
    end = max(used_rows(sheet), len(rows) + len(drawings) + 1)
    if end > 0:
        sheet.getCellRangeByPosition(0, 0, 2, end - 1).clearContents(_CLEAR_ALL)
    row = 0
    for name, value in rows:
        sheet.getCellByPosition(0, row).setString(name)
        if isinstance(value, str):
            sheet.getCellByPosition(1, row).setString(value)
        else:
            sheet.getCellByPosition(1, row).setValue(value)
        row += 1
    if chosen is not None:
        sheet.getCellByPosition(0, row).setString("Chosen Drawing")
        sheet.getCellByPosition(1, row).setValue(chosen[0])
        sheet.getCellByPosition(2, row).setString(chosen[1])
        row += 1
    for number, record in enumerate(drawings):
        sheet.getCellByPosition(0, row).setString("Drawing")
        sheet.getCellByPosition(1, row).setValue(number)
        sheet.getCellByPosition(2, row).setString(record)
        row += 1
    return sheet


# com.sun.star.sheet.CellFlags: VALUE | DATETIME | STRING | ANNOTATION | FORMULA | HARDATTR | STYLES | OBJECTS |
# EDITATTR | FORMATTED
_CLEAR_ALL = 1 | 2 | 4 | 8 | 16 | 32 | 64 | 128 | 256 | 512


def put_stored_text(sheet, layout, row, text, quantity=None):
    """The stored text into the row's hidden cell, and with it (as the cell's note) the quantity the row took with
    that text, when there is one. The row keeps the height of one line of text (the lines of the hidden cell would
    otherwise make it grow)."""
    cell = sheet.getCellByPosition(layout.text, row)
    cell.setString(text)
    if quantity is not None:
        put_text_quantity(sheet, cell, quantity)
    sheet.getColumns().getByIndex(layout.text).IsVisible = False
    rows = sheet.getRows()
    rows.getByIndex(row).Height = rows.getByIndex(max(layout.first_row - 1, 0)).Height


# The note of a stored text's cell names the quantity the row took with that text. Calc moves a cell's note with the
# cell, so the note stays with the text when rows are sorted, inserted or cut, while the quantity stays with the
# columns the estimator sees: when a sort takes only those, the two no longer agree.
QUANTITY_NOTE = "Tallyvane XL: the quantity of this takeoff is %s."
_QUANTITY_NOTE = re.compile(r"Tallyvane XL: the quantity of this takeoff is (\S+)\.")


def quantity_note(quantity):
    return QUANTITY_NOTE % repr(float(quantity))


def note_quantity(note):
    """The quantity a stored text's note names; None when the note names none (a text written before notes were
    kept, or a note of the estimator's)."""
    m = _QUANTITY_NOTE.fullmatch((note or "").strip())
    if not m:
        return None
    try:
        return float(m.group(1))
    except ValueError:
        return None


def put_text_quantity(sheet, cell, quantity):
    text = quantity_note(quantity)
    if cell.getAnnotation().getString() != text:
        sheet.getAnnotations().insertNew(cell.getCellAddress(), text)


def text_quantity(sheet, layout, row):
    """The quantity the row's stored text was written with (from the text cell's note), or None."""
    return note_quantity(sheet.getCellByPosition(layout.text, row).getAnnotation().getString())


# Number formats of a quantity: counts whole, lengths and areas with two decimals, each followed by its unit so that
# a column total cannot pass square feet off as feet unseen.
COUNT_FORMAT = "0"
MEASURE_FORMAT = "0.00"


def quantity_format(kind, units=None):
    """The number format of a quantity of the kind (the control's CellType text) and units code."""
    code = COUNT_FORMAT if kind == "Count" else MEASURE_FORMAT
    unit = quantity_unit(kind, units)
    return '%s" %s"' % (code, unit) if unit else code


def put_quantity(doc, sheet, layout, row, quantity, kind, units=None):
    """The quantity into the row's quantity cell, shown with the number format of its kind and units (kind: the
    control's CellType text). The cell keeps the full value; only its display is rounded."""
    cell = sheet.getCellByPosition(layout.quantity, row)
    cell.setValue(quantity)
    show_quantity_unit(doc, cell, kind, units)


def show_quantity_unit(doc, cell, kind, units):
    """Gives the quantity cell the number format of its kind and units, when it has another."""
    from com.sun.star.lang import Locale  # only inside an office
    formats = doc.getNumberFormats()
    code = quantity_format(kind, units)
    key = formats.queryKey(code, Locale(), False)
    if key == -1:
        key = formats.addNew(code, Locale())
    if cell.NumberFormat != key:
        cell.NumberFormat = key
