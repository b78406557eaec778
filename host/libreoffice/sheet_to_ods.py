#!/usr/bin/python3
"""Makes a Calc workbook (.ods) of a stand-in workbook's sheet file: the takeoff rows on the sheet "Takeoffs" (each
in the row its reference names, the quantity in column C), and the project texts on the hidden sheet
"Tallyvane Project", as the extension's macros keep them.

    /usr/bin/python3 host/libreoffice/sheet_to_ods.py sample-project.json sample-project.ods

It starts a headless soffice with a profile of its own for the time it takes.
"""

import json
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "python", "pythonpath"))

from tallyvane_calc.project_sheet import Layout, put_quantity, put_stored_text, write_project  # noqa: E402
from tallyvane_calc.texts import column_index, takeoff_units  # noqa: E402

HEADINGS = (("description", "Description"), ("quantity", "Quantity"), ("type", "Type"), ("scale", "Scale"),
            ("factor", "Factor"), ("text", "Stored Text"))


class SheetError(Exception):
    pass


def read_sheet_file(path):
    """The sheet file's project: {"header", "folders", "drawings", "rows"}; SheetError when it is not one."""
    try:
        with open(path, encoding="utf-8") as f:
            data = json.load(f)
    except (OSError, ValueError) as e:
        raise SheetError("%s cannot be read as a sheet file: %s" % (path, e)) from None
    if not isinstance(data, dict) or data.get("format") != 1:
        raise SheetError("%s is not a sheet file of format 1." % path)
    texts = {k: data.get(k, "") for k in ("header", "folders")}
    drawings = data.get("drawings", [])
    rows = data.get("rows", [])
    if not all(isinstance(t, str) for t in texts.values()) or not isinstance(drawings, list) or \
            not all(isinstance(d, str) for d in drawings) or not isinstance(rows, list):
        raise SheetError("%s holds a project text that is not a text." % path)
    return dict(texts, drawings=drawings, rows=rows)


def row_of(reference):
    """The row (from 0) a reference such as "C5" names; None for one that is not a cell reference."""
    m = re.fullmatch(r"([A-Za-z]{1,3})([1-9][0-9]{0,5})", reference or "")
    if not m or column_index(m.group(1)) is None:
        return None
    return int(m.group(2)) - 1


def fill_document(doc, project, summaries=True):
    """Writes the project into a new Calc document. summaries=False leaves the type, scale and factor columns empty
    (for the reload to fill)."""
    lay = Layout()
    sheets = doc.getSheets()
    first = sheets.getByIndex(0)
    first.setName(lay.sheet)
    for name in list(sheets.getElementNames()):
        if name != lay.sheet:
            sheets.removeByName(name)
    first.getCellByPosition(0, 0).setString("Takeoffs")
    for attr, heading in HEADINGS:
        first.getCellByPosition(getattr(lay, attr), lay.first_row - 1).setString(heading)
    used = set()
    for r in project["rows"]:
        row = row_of(r.get("reference"))
        if row is None or row < lay.first_row or row in used:
            raise SheetError("The row %r has no reference of a row from %d on, or repeats one." %
                             (r.get("reference"), lay.first_row + 1))
        used.add(row)
        first.getCellByPosition(lay.description, row).setString(r.get("description") or "")
        quantity = r.get("quantity") if isinstance(r.get("quantity"), (int, float)) else None
        if quantity is not None:
            put_quantity(doc, first, lay, row, quantity, r.get("type") or "", takeoff_units(r.get("cell")))
        if summaries:
            for attr in ("type", "scale", "factor"):
                first.getCellByPosition(getattr(lay, attr), row).setString(r.get(attr) or "")
        if r.get("cell"):
            put_stored_text(first, lay, row, r["cell"], quantity)
    columns = first.getColumns()
    columns.getByIndex(lay.description).Width = 6000
    columns.getByIndex(lay.text).IsVisible = False
    write_project(doc, lay, project["header"], project["folders"], project["drawings"])
    return doc


def main(argv):
    if len(argv) != 3:
        print("usage: sheet_to_ods.py SHEET.json OUT.ods", file=sys.stderr)
        return 2
    import office
    try:
        project = read_sheet_file(argv[1])
    except SheetError as e:
        print("sheet_to_ods: %s" % e, file=sys.stderr)
        return 1
    if office.soffice_path() is None:
        print("sheet_to_ods: soffice is not installed (scripts/setup installs it)", file=sys.stderr)
        return 1
    with tempfile.TemporaryDirectory(prefix="tvxl-ods-") as tmp:
        o = office.Office(os.path.join(tmp, "profile"), log=subprocess.DEVNULL)
        try:
            o.connect()
            doc = o.new_calc()
            fill_document(doc, project)
            office.store_ods(doc, argv[2])
            doc.close(True)
        except SheetError as e:
            print("sheet_to_ods: %s" % e, file=sys.stderr)
            return 1
        finally:
            o.stop()
    return 0


if __name__ == "__main__":
    sys.path.insert(0, HERE)
    sys.exit(main(sys.argv))
