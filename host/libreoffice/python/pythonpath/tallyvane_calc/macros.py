"""What the entries of the "Tallyvane" menu and toolbar do in a Calc document, and the reload the job runs when a
document opens. Each answers what it had to tell (also shown in a message box when Calc has a display)."""

import contextlib
import os

import tallyvane

from . import drawings as _drawings
from . import rows as _rows
from . import session as _session
from .project_sheet import SHEET_NAME, find_sheet, put_quantity, put_stored_text, used_rows
from .texts import cell_address, restore_crlf, takeoff_units

NO_CELL = "**"  # the control's reference of no cell
SELECT_ROW = 'Select a cell in a takeoff row of the sheet "%s" (row %d or below).'
SERVER_STOPPED_ROW = "The row was left as it was."
BUSY_HINT = "Its window was brought to the front: finish or close it, then choose the command again."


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


def _process_pending_events(ctx):
    """Lets Calc handle every event that waits for it (what the estimator clicked or typed while a macro ran)."""
    try:
        toolkit = ctx.ServiceManager.createInstanceWithContext("com.sun.star.awt.Toolkit", ctx)
        toolkit.processEventsToIdle()
    except Exception:
        pass


class _Run:
    """One macro run on one document: its session, its report, and where the selection is."""

    def __init__(self, ctx, doc):
        self.ctx = ctx
        self.doc = doc
        self.session = _session.session_for(doc, is_headless(ctx))
        self.report = _session.Report()

    @contextlib.contextmanager
    def calc_held(self):
        """Calc's window takes no input while the control works. Calc handles no event while a macro runs, so what
        the estimator clicked in it meanwhile (a toolbar button, a menu entry, a cell) would run once the control's
        window closed: the window stays disabled until those events have reached it, and they are dropped."""
        try:
            window = self.doc.getCurrentController().getFrame().getContainerWindow()
        except Exception:
            window = None
        if window is None:
            yield
            return
        window.setEnable(False)
        try:
            yield
        finally:
            _process_pending_events(self.ctx)
            window.setEnable(True)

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

    def stored_text(self, row):
        """The row's stored takeoff text with its CR LF line ends; "" when the row has none."""
        sheet = self.session.takeoff_sheet()
        if sheet is None:
            return ""
        cell = sheet.getCellByPosition(self.session.layout.text, row)
        return restore_crlf(cell.getString()) if cell.getType().value == "TEXT" else ""

    def hand_row(self, c, row):
        """Makes the row the control's current cell with the row's own stored text. Rows move (sorted, inserted,
        deleted) without the control knowing: whatever the control holds at the row's address goes, and the row's
        own text (if it has one) is handed over under that address. A text that is not the row's own (a sort left it
        behind) raises NotOwnTakeoff before anything is handed over. Answers the text handed over."""
        address = cell_address(self.session.layout.quantity, row)
        text = self.stored_text(row)
        if text:
            self.check_own(c, row, text)
        self.remove_cells(c, address)
        if text:
            c.Append(address, text)
        c.SRC = address
        return text

    def check_own(self, c, row, text=None):
        """Raises NotOwnTakeoff when the row's stored text is not the row's own takeoff."""
        text = self.stored_text(row) if text is None else text
        if text:
            _rows.check_own(c, self.session.takeoff_sheet(), self.session.layout, row, text)

    def remove_cells(self, c, address):
        """Takes every cell the control holds at the address away (left there by rows that moved, on any drawing).
        A removal acts on the drawing the control has current, and selecting the address makes the drawing that
        holds a cell there current: so one at a time, until the address selects no cell. The control lets go of
        its current cell first, so that selecting the same address again reads what it holds now."""
        for _ in range(c.DrawingCount + 1):
            c.SRC = NO_CELL
            c.SRC = address
            if c.NewCell:
                break
            c.SRC = NO_CELL
            c.Append(address, "")
        c.SRC = NO_CELL

    def select_row(self, c, row):
        """The selected row (or no cell, for None) as the control's current cell; a row without a takeoff goes on
        the chosen drawing. Answers True when it is such a new row."""
        if row is None:
            c.SRC = NO_CELL
            new = True
        else:
            self.hand_row(c, row)
            new = c.NewCell
        if new:
            place = self.session.chosen_drawing(c, self.report)
            if place is not None:
                c.VisibleDrawingIndex = place
        return new

    def failed(self, e, what):
        if self.session.stopped(e):
            self.report.add(_session.error_text(e))
            if what:
                self.report.add(what)
        else:
            self.report.add(_session.error_text(e))
            if isinstance(e, tallyvane.TallyvaneError) and e.hresult == tallyvane.E_BUSY:
                self.report.add(BUSY_HINT)

    def finish(self, title):
        self.session.take_messages(self.report)
        text = self.report.text()
        show(self.ctx, self.doc, title, text)
        return text

    def write_back(self):
        try:
            self.session.write_back(self.report)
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


def _put_row(run, row, quantity, text, kind, scale, factor):
    sheet = run.session.takeoff_sheet()
    lay = run.session.layout
    put_quantity(run.doc, sheet, lay, row, quantity, kind, takeoff_units(text))
    put_stored_text(sheet, lay, row, text, quantity)
    sheet.getCellByPosition(lay.type, row).setString(kind)
    sheet.getCellByPosition(lay.scale, row).setString(scale)
    sheet.getCellByPosition(lay.factor, row).setString(factor)


def takeoff(ctx, doc, member, title):
    """Area, Cont. Length, Sec. Length and Count: measures the selected row, on its own drawing when it has a
    takeoff, else on the chosen drawing. On 1 the row takes the quantity, the stored text and its kind, scale and
    factor; on anything else, or when the call fails, it is left as it was."""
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
        with run.calc_held():
            run.select_row(c, row)
            result, quantity = getattr(c, member)(0.0)
            if result == 1:
                _put_row(run, row, quantity, c.DrawingData, c.CellType, c.CellScale, c.FactorString)
    except _rows.NotOwnTakeoff as e:
        run.report.add(str(e))
        return run.finish(title)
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
        with run.calc_held():
            if select:
                run.select_row(c, run.selected_row())
            call(run, c)
    except _rows.NotOwnTakeoff as e:
        run.report.add(str(e))
        return run.finish(title)
    except tallyvane.TallyvaneError as e:
        run.failed(e, None)
        return run.finish(title)
    run.write_back()
    return run.finish(title)


def _same_factor(a, b):
    return abs(a - b) <= 1e-9 * max(abs(a), abs(b), 1.0)


def follow_drawing_scales(run, c, rows=None):
    """Rows measured at another scale than their drawing's now have (the drawing's scale was changed after they
    were taken off) are measured again at the drawing's scale: each row's own text is handed to the control, and
    when its units, scale or factor differ from its drawing's record the control recalculates it
    (digitize_ChangeScale); the row takes the new quantity, stored text, kind, scale and factor. rows: the rows to
    look at (all takeoff rows by default). Answers the rows that changed."""
    sheet = run.session.takeoff_sheet()
    lay = run.session.layout
    if sheet is None:
        return []
    if rows is None:
        rows = range(lay.first_row, used_rows(sheet))
    recs = _drawings.records(c)
    changed = []
    for row in rows:
        if not run.stored_text(row):
            continue
        try:
            run.hand_row(c, row)
        except _rows.NotOwnTakeoff as e:
            run.report.add(str(e))
            continue
        if c.NewCell:
            continue
        d = c.AbsoluteDrawingIndex
        if not 0 <= d < len(recs):
            continue
        r = recs[d]
        scale_y, factor_y = r.y_scale()
        if c.Units == r.units and c.Scale == r.scale and _same_factor(c.Factor, r.factor) and \
                (not r.dual or (c.ScaleY == scale_y and _same_factor(c.Factory, factor_y))):
            continue
        where = 'Row %d of "%s"' % (row + 1, lay.sheet)
        if not r.scale.strip() or r.factor == 0:
            run.report.add("%s: its drawing has no scale; the row keeps the scale it was measured at." % where)
            continue
        c.take_messages()
        quantity = c.digitize_ChangeScale(r.units, r.scale, scale_y, r.factor, factor_y)
        text = c.DrawingData
        messages = c.take_messages()
        ok, _, scale, factor, kind, new = c.IsTallyvaneCell(text, 0, "", "", "", False)
        # The recalculated text must carry the drawing's scale: anything else (a refused call answers 2) leaves
        # the row as it was.
        address = cell_address(lay.quantity, row)
        run.remove_cells(c, address)
        c.Append(address, text)
        c.SRC = address
        if messages or not ok or new or c.Scale != r.scale or not _same_factor(c.Factor, r.factor) or \
                (r.dual and (c.ScaleY != scale_y or not _same_factor(c.Factory, factor_y))):
            run.report.add("%s could not be measured again at its drawing's scale %s; it was left as it was. %s"
                           % (where, r.scale_text(), " ".join(messages)))
            run.hand_row(c, row)
            continue
        _put_row(run, row, quantity, text, kind, scale, factor)
        changed.append(row)
    return changed


def scale(ctx, doc):
    def call(run, c):
        result = c.digitize_Scale()
        row = run.selected_row()
        sheet = run.session.takeoff_sheet()
        lay = run.session.layout
        if result != 1:
            return
        # A row without a takeoff shows the scale its next takeoff is made at; a measured row keeps the scale its
        # quantity was measured at until the rows are brought in line with their drawings' scales below.
        if row is not None and sheet is not None and \
                sheet.getCellByPosition(lay.text, row).getType().value == "EMPTY":
            sheet.getCellByPosition(lay.scale, row).setString(c.CellScale)
            sheet.getCellByPosition(lay.factor, row).setString(c.FactorString)
        follow_drawing_scales(run, c)
    return _simple(ctx, doc, "Scale", call)


def open_drawing(ctx, doc):
    def call(run, c):
        # A drawing opened from the workbook is the one the next new rows are taken off on. A drawing new to the
        # project is found among the records (the control's current drawing may still be the selected row's, and a
        # CAD drawing whose units were asked for opens no takeoff window); one that was open already is the one the
        # control shows.
        before = c.DrawingCount
        opened = c.digitize_OpenDwgFile()
        place = None
        if c.DrawingCount > before:
            place = next((v for v, d in enumerate(_drawings.visible_drawings(c)) if d[0] >= before), None)
        elif opened:
            place = c.VisibleDrawingIndex
        if place is not None and place >= 0:
            run.session.choose(c, place)
    return _simple(ctx, doc, "Open Drawing", call)


def manage_drawings(ctx, doc):
    def call(run, c):
        row = run.selected_row()
        new_cell = row is None or not run.stored_text(row)
        if c.digitize_ManageDrawings(new_cell):
            follow_drawing_scales(run, c)
    return _simple(ctx, doc, "Manage Drawings", call)


def read_back_rows(ctx, doc):
    """Brings every row in line with its drawing's scale (what Scale and Manage Drawings do after a scale change);
    answers the report, which names the rows changed."""
    def call(run, c):
        changed = follow_drawing_scales(run, c)
        if changed:
            run.report.add("Measured again at their drawings' scales: rows %s." %
                           ", ".join(str(r + 1) for r in changed))
    return _simple(ctx, doc, "Tallyvane XL", call, select=False)


def setup(ctx, doc):
    return _simple(ctx, doc, "Setup", lambda run, c: c.digitize_Setup(), select=False)


def choose_drawing(ctx, doc, place=None):
    """The drawing new rows are taken off on: chosen in a list of the project's drawings that are not hidden, or
    given by its place in that list (from 0, for macros and tests). The choice is kept in the document and named
    above the takeoff rows."""
    title = "Choose Drawing"
    run = _Run(ctx, doc)
    c = run.control()
    if c is None:
        return run.finish(title)
    try:
        shown = _drawings.visible_drawings(c)
        if not shown:
            run.report.add("The project has no drawing to choose (Open Drawing adds one).")
            return run.finish(title)
        if place is None:
            if is_headless(ctx):
                run.report.add("Choose Drawing shows its list only when Calc has a display.")
                return run.finish(title)
            place = _chooser_dialog(ctx, doc, _drawings.chooser_lines(shown),
                                    run.session.chosen_drawing(c, run.report))
            if place is None:
                return run.finish(title)
        if not isinstance(place, int) or not run.session.choose(c, place):
            run.report.add("There is no drawing %s; the project shows %d." % (place, len(shown)))
            return run.finish(title)
    except tallyvane.TallyvaneError as e:
        run.failed(e, None)
        return run.finish(title)
    run.write_back()
    return run.finish(title)


def _chooser_dialog(ctx, doc, lines, current):
    """The list of drawings in a dialog over the document; the place chosen, or None when cancelled."""
    smgr = ctx.ServiceManager
    model = smgr.createInstanceWithContext("com.sun.star.awt.UnoControlDialogModel", ctx)
    model.Title = "Choose Drawing"
    model.Width, model.Height = 300, 170

    def add(kind, name, x, y, w, h, **props):
        m = model.createInstance("com.sun.star.awt.UnoControl%sModel" % kind)
        m.PositionX, m.PositionY, m.Width, m.Height = x, y, w, h
        for k, v in props.items():
            setattr(m, k, v)
        model.insertByName(name, m)
        return m

    add("FixedText", "label", 6, 6, 288, 10, Label="New rows are taken off on the drawing chosen here:")
    add("ListBox", "drawings", 6, 18, 288, 126, StringItemList=tuple(lines),
        SelectedItems=(current,) if current is not None else (), Border=1)
    add("Button", "ok", 188, 150, 50, 14, Label="OK", PushButtonType=1, DefaultButton=True)
    add("Button", "cancel", 244, 150, 50, 14, Label="Cancel", PushButtonType=2)
    dialog = smgr.createInstanceWithContext("com.sun.star.awt.UnoControlDialog", ctx)
    dialog.setModel(model)
    toolkit = smgr.createInstanceWithContext("com.sun.star.awt.Toolkit", ctx)
    parent = doc.getCurrentController().getFrame().getContainerWindow()
    dialog.createPeer(toolkit, parent)
    # Over the middle of the document's window (a dialog made in code starts at its parent's corner).
    outer, own = parent.getPosSize(), dialog.getPosSize()
    dialog.setPosSize(max((outer.Width - own.Width) // 2, 0), max((outer.Height - own.Height) // 3, 0), 0, 0, 3)
    try:
        if dialog.execute() != 1:
            return None
        place = dialog.getControl("drawings").getSelectedItemPos()
        return place if place >= 0 else None
    finally:
        dialog.dispose()


def print_takeoffs(ctx, doc):
    """Prints the selected rows' takeoffs, each from the row's own text, after the rows were brought in line with
    their drawings' scales (so that the printout and the sheet show the same quantities)."""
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
        with run.calc_held():
            # A row beside another row's takeoff stops the print before anything is measured or printed.
            for r in rows:
                run.check_own(c, r)
            follow_drawing_scales(run, c, rows)
            c.Print_Initiate()
            c.Print_Setup()
            for r in rows:
                c.Print_Append(run.hand_row(c, r))
            c.digitize_Print()
    except _rows.NotOwnTakeoff as e:
        run.report.add(str(e))
        return run.finish(title)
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
