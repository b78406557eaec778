"""What the entries of the "Tallyvane" menu and toolbar do in a Calc document, and the reload the job runs when a
document opens. Each answers what it had to tell (also shown in a message box when Calc has a display)."""

import os

import tallyvane

from . import session as _session
from .project_sheet import SHEET_NAME, find_sheet, put_quantity, put_stored_text
from .texts import cell_address, restore_crlf

SELECT_ROW = 'Select a cell in a takeoff row of the sheet "%s" (row %d or below).'
SERVER_STOPPED_ROW = "The row was left as it was."


def is_headless(ctx=None):
    """True when soffice runs without a display (started with --headless, or with no display to show on): nothing
    may wait for a click then. The macros run inside soffice, so its own command line tells."""
    if not os.environ.get("DISPLAY") and not os.environ.get("WAYLAND_DISPLAY"):
        return True
    try:
        with open("/proc/self/cmdline", "rb") as f:
            args = f.read().split(b"\0")
    except OSError:
        return False
    return b"--headless" in args or b"-headless" in args


def show(ctx, doc, title, text):
    """A message box over the document's window; nothing without a display."""
    if not text or is_headless(ctx):
        return
    try:
        from com.sun.star.awt.MessageBoxType import INFOBOX
        toolkit = ctx.ServiceManager.createInstanceWithContext("com.sun.star.awt.Toolkit", ctx)
        parent = doc.getCurrentController().getFrame().getContainerWindow()
        box = toolkit.createMessageBox(parent, INFOBOX, 1, title, text)
        box.execute()
        box.dispose()
    except Exception:
        pass


class _Run:
    """One macro run on one document: its session, its report, and where the selection is."""

    def __init__(self, ctx, doc):
        self.ctx = ctx
        self.doc = doc
        self.session = _session.session_for(doc, is_headless(ctx))
        self.report = _session.Report()

    def control(self):
        c = self.session.ready(self.report)
        if c is not None and find_sheet(self.doc, SHEET_NAME) is None:
            # A document without a project yet: the sheet the estimator works in becomes its takeoff sheet.
            sheet = self._selection_sheet()
            if sheet is not None:
                self.session.layout.sheet = sheet.getName()
        return c

    def _ranges(self):
        sel = self.doc.getCurrentController().getSelection()
        if sel is None:
            return []
        if hasattr(sel, "getRangeAddresses"):
            return list(sel.getRangeAddresses())
        if hasattr(sel, "getRangeAddress"):
            return [sel.getRangeAddress()]
        return []

    def _selection_sheet(self):
        ranges = self._ranges()
        if not ranges:
            return None
        return self.doc.getSheets().getByIndex(ranges[0].Sheet)

    def selected_row(self):
        """The takeoff row of the selected cell, or None when the selection is elsewhere."""
        lay = self.session.layout
        ranges = self._ranges()
        if not ranges:
            return None
        a = ranges[0]
        sheet = self.doc.getSheets().getByIndex(a.Sheet)
        if sheet.getName() != lay.sheet or a.StartRow < lay.first_row:
            return None
        return a.StartRow

    def selected_rows(self):
        lay = self.session.layout
        rows = set()
        for a in self._ranges():
            if self.doc.getSheets().getByIndex(a.Sheet).getName() != lay.sheet:
                continue
            rows.update(range(max(a.StartRow, lay.first_row), a.EndRow + 1))
        return sorted(rows)

    def select_cell(self, c, row):
        c.SRC = cell_address(self.session.layout.quantity, row) if row is not None else "**"

    def place_new_cell(self, c):
        """A cell the control knows is on its own drawing; a new one goes on the drawing the control shows last (its
        place among the drawings that are not hidden)."""
        if c.VisibleDrawingIndex >= 0:
            return
        count = c.VisibleDrawingCount
        if count <= 0:
            return
        shown = c.AbsoluteDrawingIndex
        index = sum(1 for i in range(max(shown, 0)) if not c.get_Hidden(i))
        if shown < 0 or index >= count:
            index = 0
        c.VisibleDrawingIndex = index

    def failed(self, e, what):
        if self.session.stopped(e):
            self.report.add(_session.error_text(e))
            if what:
                self.report.add(what)
        else:
            self.report.add(_session.error_text(e))

    def finish(self, title):
        self.session.take_messages(self.report)
        text = self.report.text()
        show(self.ctx, self.doc, title, text)
        return text

    def write_back(self):
        try:
            self.session.write_back()
        except tallyvane.TallyvaneError as e:
            self.failed(e, None)


def reload(ctx, doc):
    """Hands the project kept in the document to its control again; answers what was skipped."""
    run = _Run(ctx, doc)
    try:
        run.session.reload(run.report)
    except tallyvane.TallyvaneError as e:
        run.failed(e, None)
    return run.finish("Tallyvane Project")


def reload_if_project(ctx, doc):
    """The job's part when a document opens: only documents that keep a project get a control."""
    if not hasattr(doc, "getSheets") or find_sheet(doc, SHEET_NAME) is None:
        return ""
    return reload(ctx, doc)


def takeoff(ctx, doc, member, title):
    """Area, Cont. Length, Sec. Length and Count: measures the selected row. On 1 the row takes the quantity, the
    stored text and its kind, scale and factor; on anything else, or when the call fails, it is left as it was."""
    run = _Run(ctx, doc)
    c = run.control()
    if c is None:
        return run.finish(title)
    row = run.selected_row()
    lay = run.session.layout
    if row is None:
        run.report.add(SELECT_ROW % (lay.sheet, lay.first_row + 1))
        return run.finish(title)
    try:
        run.select_cell(c, row)
        run.place_new_cell(c)
        result, quantity = getattr(c, member)(0.0)
        if result == 1:
            text = c.DrawingData
            kind, scale, factor = c.CellType, c.CellScale, c.FactorString
            sheet = run.session.takeoff_sheet()
            put_quantity(doc, sheet, lay, row, quantity, kind)
            put_stored_text(sheet, lay, row, text)
            sheet.getCellByPosition(lay.type, row).setString(kind)
            sheet.getCellByPosition(lay.scale, row).setString(scale)
            sheet.getCellByPosition(lay.factor, row).setString(factor)
    except tallyvane.TallyvaneError as e:
        run.failed(e, SERVER_STOPPED_ROW)
        return run.finish(title)
    run.write_back()
    return run.finish(title)


def _simple(ctx, doc, title, call, select=True):
    run = _Run(ctx, doc)
    c = run.control()
    if c is None:
        return run.finish(title)
    try:
        if select:
            run.select_cell(c, run.selected_row())
        call(run, c)
    except tallyvane.TallyvaneError as e:
        run.failed(e, None)
        return run.finish(title)
    run.write_back()
    return run.finish(title)


def scale(ctx, doc):
    def call(run, c):
        result = c.digitize_Scale()
        row = run.selected_row()
        sheet = run.session.takeoff_sheet()
        lay = run.session.layout
        # A row without a takeoff shows the scale its next takeoff is made at; a measured row keeps the scale its
        # quantity was measured at.
        if result == 1 and row is not None and sheet is not None and \
                sheet.getCellByPosition(lay.text, row).getType().value == "EMPTY":
            sheet.getCellByPosition(lay.scale, row).setString(c.CellScale)
            sheet.getCellByPosition(lay.factor, row).setString(c.FactorString)
    return _simple(ctx, doc, "Scale", call)


def open_drawing(ctx, doc):
    return _simple(ctx, doc, "Open Drawing", lambda run, c: c.digitize_OpenDwgFile())


def manage_drawings(ctx, doc):
    def call(run, c):
        row = run.selected_row()
        sheet = run.session.takeoff_sheet()
        new_cell = row is None or sheet is None or \
            sheet.getCellByPosition(run.session.layout.text, row).getType().value == "EMPTY"
        c.digitize_ManageDrawings(new_cell)
    return _simple(ctx, doc, "Manage Drawings", call)


def setup(ctx, doc):
    return _simple(ctx, doc, "Setup", lambda run, c: c.digitize_Setup(), select=False)


def print_takeoffs(ctx, doc):
    title = "Print"
    run = _Run(ctx, doc)
    c = run.control()
    if c is None:
        return run.finish(title)
    lay = run.session.layout
    sheet = run.session.takeoff_sheet()
    rows = [r for r in run.selected_rows()
            if sheet is not None and sheet.getCellByPosition(lay.text, r).getType().value == "TEXT"]
    if not rows:
        run.report.add("Select the rows whose takeoffs to print.")
        return run.finish(title)
    try:
        c.Print_Initiate()
        c.Print_Setup()
        for r in rows:
            run.select_cell(c, r)
            c.Print_Append(restore_crlf(sheet.getCellByPosition(lay.text, r).getString()))
        c.digitize_Print()
    except tallyvane.TallyvaneError as e:
        run.failed(e, None)
        return run.finish(title)
    run.write_back()
    return run.finish(title)


def control_member(ctx, doc, name, args):
    """Calls one member of the document's control by its Python name (a property is read without arguments and
    written with one): for other macros of the document. Answers the result; a failure raises its error."""
    run = _Run(ctx, doc)
    c = run.control()
    if c is None:
        raise RuntimeError(run.report.text())
    attr = getattr(type(c), name, None)
    if isinstance(attr, property):
        if args:
            setattr(c, name, args[0])
            return None
        return getattr(c, name)
    return getattr(c, name)(*args)
