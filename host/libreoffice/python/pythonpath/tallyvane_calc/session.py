"""One control per Calc document, reached through tallyvane-server, and the reload of the document's project.

The server is started by the Python module the first time a document needs a control and lives as long as soffice.
When it stops (it crashed, or was killed), the document's control is gone with it: the next macro makes a new one and
hands it the project kept in the document again before it goes on.
"""

import os
import threading

import tallyvane

from . import build_info
from . import drawings as _drawings
from . import rows as _rows
from .project_sheet import Layout, find_sheet, read_project, show_quantity_unit, text_quantity, used_rows, \
    write_project
from .texts import cell_address, project_data_text, project_header_text, restore_crlf, takeoff_units
from .windows import frame_window_id

TITLE = "Tallyvane XL"

_sessions = {}
_lock = threading.RLock()


def _use_built_server():
    """Macros started without TVXL_SERVER use the server of the build the extension came from, when it is there."""
    if not os.environ.get("TVXL_SERVER") and build_info.SERVER and os.path.isfile(build_info.SERVER):
        os.environ["TVXL_SERVER"] = build_info.SERVER


def error_text(e):
    if isinstance(e, tallyvane.TallyvaneError):
        return "%s (0x%08X)" % (e.text, e.hresult)
    return str(e)


class Report:
    """What a macro has to tell: its own messages and those of the control's message boxes that stayed hidden."""

    def __init__(self):
        self.lines = []

    def add(self, line):
        self.lines.append(line)

    def text(self):
        return "\n".join(self.lines)


class Session:
    """The control of one document and what the document keeps for it."""

    def __init__(self, doc, headless):
        self.doc = doc
        self.headless = headless
        self.control = None
        self.layout = Layout()
        self.chosen = None  # (number, key) of the drawing new rows are taken off on
        self.loaded = False  # the project kept in the document was handed to the current control
        self.frame_window = None  # the frame's window id the current control was told; None: not told yet
        self._listener = None

    # --- the control ------------------------------------------------------------------------------------------------

    def _new_control(self):
        _use_built_server()
        self.release()
        c = tallyvane.Control(server=True)
        self.control = c
        self.loaded = False
        if self.headless:
            c.set_interactive(False)
        self.frame_window = None
        self.name_frame(c)
        return c

    def name_frame(self, c):
        """The control's windows stay above the document's frame (0, without a frame window, names none). The frame
        the macro runs in is asked each time: a document shown in a new window, its first one closed, goes on in
        another frame. The control is told only when it changed."""
        window_id = frame_window_id(self.doc)
        if window_id != self.frame_window:
            c.set_parent_window(window_id)
            self.frame_window = window_id

    def tell_crashes(self, c, report):
        """The control's crash reports not told of yet (the server the document's last control ran in may have
        crashed), told once in the report: the newest is named with the folder they are kept in."""
        try:
            notice = c.take_crash_notice()
        except tallyvane.TallyvaneError as e:
            if self.stopped(e):
                raise
            return
        if notice:
            report.add(notice)

    def release(self):
        c, self.control = self.control, None
        self.loaded = False
        if c is not None:
            try:
                c.close()
            except Exception:
                pass

    def stopped(self, e):
        """After the server stopped: the control is gone; the next call makes a new one."""
        if isinstance(e, tallyvane.TallyvaneError) and e.hresult == tallyvane.E_SERVER_STOPPED:
            self.control = None
            self.loaded = False
            return True
        return False

    def ready(self, report):
        """The control with the document's project loaded, or None when it could not be made (told in the report)."""
        try:
            if self.control is None or not self.loaded:
                self.reload(report)
            else:
                self.name_frame(self.control)
        except tallyvane.TallyvaneError as e:
            self.stopped(e)
            report.add(error_text(e))
            return None
        return self.control if self.loaded else None

    def take_messages(self, report):
        if self.control is None:
            return
        try:
            for m in self.control.take_messages():
                report.add(m)
        except Exception:
            pass

    # --- reloading ---------------------------------------------------------------------------------------------------

    def reload(self, report):
        """Hands the project kept in the document to a new control: digitize_setVersion, the four project puts,
        ClearCells, one Append per stored text, CellsLoaded, ApplyDefaults. Rows that cannot be read are skipped and
        told in the report; the rest is loaded. The type, scale and factor columns of every loaded row get the
        summaries IsTallyvaneCell gives of its text."""
        c = self._new_control()
        self.tell_crashes(c, report)
        project = read_project(self.doc)
        # What a reload writes (the summaries, the line naming the chosen drawing) is read from the texts the
        # document keeps: a document that was not modified before is not modified after it.
        unmodified = not self.doc.isModified()
        if not self.headless:
            # Nothing waits for a click while the rows go in: the messages come in one report at the end.
            c.set_interactive(False)
        try:
            self._reload(c, project, report)
        finally:
            if not self.headless and self.control is c:
                try:
                    c.set_interactive(True)
                except tallyvane.TallyvaneError:
                    pass
            if unmodified and self.doc.isModified():
                self.doc.setModified(False)
        self.loaded = True

    def _reload(self, c, project, report):
        c.digitize_setVersion(build_info.VERSION, False)
        self.take_messages(report)
        if project is None:
            self.layout = Layout()
            self.chosen = None
            return
        self.layout = project.layout
        self.chosen = project.chosen
        skipped = ['"%s" %s' % ("Tallyvane Project", s) for s in project.skipped]
        drawings = project.drawing_list()

        def put(label, action):
            try:
                action()
            except tallyvane.TallyvaneError as e:
                if self.stopped(e):
                    raise
                skipped.append('"Tallyvane Project" %s: %s' % (project.label(label), error_text(e)))
            for m in c.take_messages():
                skipped.append('"Tallyvane Project" %s: %s' % (project.label(label), m))

        if project.header is not None:
            put("Header", lambda: setattr(c, "DefaultHeader", project.header))
        # The project data carries the drawings' descriptors: without it the drawing records would find no drawing
        # to go to. It is made from the header there is, if any.
        put("Header", lambda: setattr(c, "DefaultData", project_data_text(
            project.header or "", project.folders or "", drawings)))
        if project.folders is not None:
            put("Folders", lambda: setattr(c, "PathData", project.folders))
        for number, record in sorted(project.drawings.items()):
            put("Drawing %d" % number, lambda n=number, r=record: c.put_DrawingInfo(n, r))

        c.ClearCells()
        sheet = find_sheet(self.doc, self.layout.sheet)
        if sheet is None:
            skipped.append('the takeoff sheet "%s" is missing: no takeoff was loaded.' % self.layout.sheet)
        else:
            self._append_rows(c, sheet, skipped)
        c.CellsLoaded()
        c.ApplyDefaults()
        self.take_messages(report)
        if sheet is not None:
            self.chosen_drawing(c, report)
        if skipped:
            report.add("Tallyvane XL loaded the project of this document but skipped:")
            for s in skipped:
                report.add("- " + s)

    def _append_rows(self, c, sheet, skipped):
        lay = self.layout
        for row in range(lay.first_row, used_rows(sheet)):
            cell = sheet.getCellByPosition(lay.text, row)
            kind = cell.getType().value
            if kind == "EMPTY":
                continue
            where = 'Row %d of "%s"' % (row + 1, lay.sheet)
            if kind != "TEXT":
                skipped.append("%s: the stored text is a number or a formula." % where)
                continue
            text = restore_crlf(cell.getString())
            try:
                ok, _, scale, factor, kind_text, _ = c.IsTallyvaneCell(text, 0, "", "", "", False)
                # A text a sort left beside another row is not loaded: that row would be measured from it.
                shown = _rows.shown_figures(sheet, lay, row)
                kept = _rows.Figures(text_quantity(sheet, lay, row), kind_text, scale, factor)
                own = ok and _rows.belongs(shown, kept)
                if own:
                    c.Append(cell_address(lay.quantity, row), text)
            except tallyvane.TallyvaneError as e:
                if self.stopped(e):
                    raise
                skipped.append("%s: %s" % (where, error_text(e)))
                c.take_messages()
                continue
            if not ok:
                skipped.append("%s: the stored text is not a takeoff of Tallyvane XL." % where)
                continue
            if not own:
                skipped.append(_rows.refusal(lay, row, shown, kept, "Its takeoff was not loaded."))
                continue
            messages = c.take_messages()
            if messages:
                skipped.append("%s: %s" % (where, " ".join(messages)))
                continue
            # Only what differs is written, so a document that comes back as it was saved is not modified.
            for col, value in ((lay.type, kind_text), (lay.scale, scale), (lay.factor, factor)):
                target = sheet.getCellByPosition(col, row)
                if target.getType().value != "TEXT" or target.getString() != value:
                    target.setString(value)
            quantity = sheet.getCellByPosition(lay.quantity, row)
            if quantity.getType().value == "VALUE":
                show_quantity_unit(self.doc, quantity, kind_text, takeoff_units(text))

    # --- after a call ------------------------------------------------------------------------------------------------

    def write_back(self, report=None):
        """Rewrites "Tallyvane Project" from what the control holds now, when that differs from what it says, and
        the line above the takeoff rows that names the chosen drawing (a choice the call hid or removed is told in
        the report)."""
        c = self.control
        self.chosen_drawing(c, report)
        header = c.DefaultHeader
        folders = c.PathData
        drawings = [c.get_DrawingInfo(i) for i in range(c.DrawingCount)]
        kept = read_project(self.doc)
        if kept is not None and not kept.skipped and kept.layout.__dict__ == self.layout.__dict__ and \
                (project_header_text(kept.header or ""), kept.folders, kept.drawing_list(), kept.chosen) == \
                (project_header_text(header), folders, drawings, self.chosen):
            return
        write_project(self.doc, self.layout, header, folders, drawings, self.chosen)

    # --- the drawing new rows are taken off on ----------------------------------------------------------------------

    def chosen_drawing(self, c, report):
        """The place among the drawings that are not hidden (the control's visible index) of the drawing new rows
        are taken off on, or None when the project has none; the line above the takeoff rows says which it is.
        When the chosen drawing was hidden or removed, or none was chosen, the first drawing that is shown is taken
        (told in the report when it replaces a choice)."""
        shown = _drawings.visible_drawings(c)
        place = _drawings.resolve(shown, self.chosen)
        if place is None and shown:
            place = 0
            # A choice the estimator made and lost is replaced (and the document keeps the new one); without a
            # choice the first drawing shown is taken each time, and nothing is written for it.
            if self.chosen is not None:
                if report is not None:
                    report.add("The drawing new rows were taken off on is hidden or no longer in the project: new "
                               "rows are taken off on %s now (Tallyvane > Choose Drawing changes it)." % shown[0][1])
                self.chosen = _drawings.choice_of(shown, place)
        elif place is not None:
            self.chosen = _drawings.choice_of(shown, place)
        elif not shown:
            self.chosen = None
        self.show_choice(_drawings.label_text(shown, place))
        return place

    def choose(self, c, place):
        """Makes the drawing at place (a visible index) the one new rows are taken off on; False when there is no
        such drawing."""
        shown = _drawings.visible_drawings(c)
        if not 0 <= place < len(shown):
            return False
        self.chosen = _drawings.choice_of(shown, place)
        self.show_choice(_drawings.label_text(shown, place))
        return True

    def label_cell(self):
        """The cell above the takeoff rows that names the chosen drawing: the description column, three rows above
        the first takeoff row, so that the heading row and an empty row stay between. A sort started from one cell
        of the rows takes the rows and their headings only when nothing touches them from above. None when the layout
        leaves no room or the estimator keeps something of their own there. A label of an older document, in the row
        just above the headings, is taken away."""
        lay = self.layout
        sheet = self.takeoff_sheet()
        if sheet is None or lay.first_row < 2:
            return None
        old = sheet.getCellByPosition(lay.description, lay.first_row - 2)
        if self._is_label(old):
            old.setString("")
        if lay.first_row < 3:
            return None
        cell = sheet.getCellByPosition(lay.description, lay.first_row - 3)
        return cell if cell.getType().value == "EMPTY" or self._is_label(cell) else None

    @staticmethod
    def _is_label(cell):
        return cell.getType().value == "TEXT" and cell.getString().startswith(_drawings.LABEL_PREFIX)

    def show_choice(self, text):
        cell = self.label_cell()
        if cell is not None and cell.getString() != text:
            cell.setString(text)

    def takeoff_sheet(self):
        return find_sheet(self.doc, self.layout.sheet)


def session_for(doc, headless):
    """The session of a document, made (and its closing watched) the first time it is asked for."""
    key = doc.RuntimeUID
    with _lock:
        s = _sessions.get(key)
        if s is None:
            s = Session(doc, headless)
            _sessions[key] = s
            _watch_closing(doc, key)
        return s


def _watch_closing(doc, key):
    import unohelper
    from com.sun.star.document import XDocumentEventListener

    class Closing(unohelper.Base, XDocumentEventListener):
        def documentEventOccured(self, event):
            if event.EventName == "OnUnload":
                drop(key)

        def disposing(self, source):
            drop(key)

    try:
        doc.addDocumentEventListener(Closing())
    except Exception:
        pass


def drop(key):
    with _lock:
        s = _sessions.pop(key, None)
    if s is not None:
        s.release()
