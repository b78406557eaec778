# The macros of the "Tallyvane" menu and toolbar. Each works on the document it was started from and answers what it
# had to tell (shown in a message box when Calc has a display). The work is done in tallyvane_calc, which sits with
# the tallyvane module in the pythonpath folder beside this file.
import tallyvane_calc.macros as _m


def _ctx():
    return XSCRIPTCONTEXT.getComponentContext()  # noqa: F821 (given by the script provider)


def _doc():
    """The Calc document the macro was started from (the current one)."""
    doc = XSCRIPTCONTEXT.getDocument()  # noqa: F821
    if doc is None or not hasattr(doc, "getSheets"):
        raise RuntimeError("The Tallyvane macros work in a Calc document; none is open.")
    return doc


def area(*_):
    return _m.takeoff(_ctx(), _doc(), "digitize_Area", "Area")


def cont_length(*_):
    return _m.takeoff(_ctx(), _doc(), "digitize_ContLen", "Cont. Length")


def sec_length(*_):
    return _m.takeoff(_ctx(), _doc(), "digitize_SecLen", "Sec. Length")


def count(*_):
    return _m.takeoff(_ctx(), _doc(), "digitize_Count", "Count")


def scale(*_):
    return _m.scale(_ctx(), _doc())


def open_drawing(*_):
    return _m.open_drawing(_ctx(), _doc())


def manage_drawings(*_):
    return _m.manage_drawings(_ctx(), _doc())


def choose_drawing(*_):
    """The drawing new rows are taken off on, chosen in a list of the project's drawings."""
    return _m.choose_drawing(_ctx(), _doc())


def choose_drawing_at(place):
    """The same without the list: place is the drawing's place among those not hidden, from 0."""
    return _m.choose_drawing(_ctx(), _doc(), int(place))


def read_back_rows(*_):
    """Measures again, at their drawing's scale, the rows taken off at a scale their drawing no longer has."""
    return _m.read_back_rows(_ctx(), _doc())


def print_takeoffs(*_):
    return _m.print_takeoffs(_ctx(), _doc())


def setup(*_):
    return _m.setup(_ctx(), _doc())


def reload_project(*_):
    """Hands the project kept in the sheet "Tallyvane Project" to the document's control again (the document does
    this itself when it opens)."""
    return _m.reload(_ctx(), _doc())


def control_member(name, *args):
    """Calls a member of the document's control: control_member("SRC", "C5"), control_member("CellType"),
    control_member("get_DrawingInfo", 0)."""
    return _m.control_member(_ctx(), _doc(), name, args)


g_exportedScripts = (area, cont_length, sec_length, count, scale, open_drawing, manage_drawings, choose_drawing,
                     choose_drawing_at, read_back_rows, print_takeoffs, setup, reload_project, control_member)
