"""Tallyvane XL for Python: the control's members as a Python class.

    import tallyvane
    c = tallyvane.Control()              # in process: loads libTallyvaneXL.so with ctypes
    c = tallyvane.Control(server=True)   # through tallyvane-server, a child process speaking JSON lines

The class is built from the control's member table the first time a control is made:

- a method is a Python method of the same name: c.Append("C5", text), c.digitize_Area(0.0);
- a get or put without index arguments is a property: c.SRC = "C5", c.CellType;
- a get or put with index arguments is a pair of methods: c.get_DrawingInfo(0), c.put_DrawingInfo(0, record);
- a member with in/out arguments answers a tuple: its result (when it has one), then each in/out value in order:
  ok, drawing_no, scale, factor, kind, new = c.IsTallyvaneCell(text, 0, "", "", "", False)
  (a member without a result but with in/out arguments answers a tuple of those alone).

Loading a project the workbook saved: DefaultData brings the drawings (without it DrawingCount stays 0 and every
takeoff answers "Please load a drawing before digitizing."), then the cells come in one reload bracket:

    c.digitize_setVersion("16.0", False)
    c.DefaultHeader = header            # the text DefaultHeader gave when the project was saved
    c.DefaultData = data                # "//Drawing Data//", the header's keys with PathCount and DrawingCount,
                                        # "//Drawing Data Part 2//", the folder lines, then one record per drawing
    c.ClearCells()
    for ref, text in takeoffs.items():  # each cell's stored takeoff text
        c.Append(ref, text)
    c.CellsLoaded()
    c.ApplyDefaults()                   # the project's last drawing becomes current

Texts are str both ways, VARIANT_BOOL is bool, long and colour are int, double is float. Any status other than 0
raises TallyvaneError(hresult, text), hresult as an unsigned number (0x8000FFFF, ...): the control's own statuses, and
the module's E_FILE_NOT_FOUND and E_MOD_NOT_FOUND (no library or server), E_SERVER_STOPPED ("The Tallyvane XL
server stopped.") and E_NOTIMPL (take_crash_notice asked of a control in process).

Where things are found:
- the library: TVXL_LIBRARY, else libTallyvaneXL.so beside the package (in its folder or the one holding it), else
  in the build folder of the source tree the package sits in (build/);
- the server: TVXL_SERVER, else tallyvane-server beside the package, else in build/ of the tree (the build puts it
  beside the library).
When TVXL_SERVER is set, Control() uses the server unless server=False is given.

Only the standard library is used.
"""

import atexit
import inspect
import keyword
import os
import threading

from . import _inprocess, _server, _table
from ._errors import (E_BADPARAMCOUNT, E_BUSY, E_FILE_NOT_FOUND, E_INVALIDARG, E_MEMBERNOTFOUND, E_MOD_NOT_FOUND,
                      E_NOTIMPL, E_POINTER, E_SERVER_STOPPED, E_TYPEMISMATCH, E_UNEXPECTED, E_WRONG_THREAD, S_OK,
                      SERVER_STOPPED_TEXT, TallyvaneError)

__all__ = ["Control", "TallyvaneError", "S_OK", "E_UNEXPECTED", "E_MEMBERNOTFOUND", "E_BADPARAMCOUNT",
           "E_TYPEMISMATCH", "E_POINTER", "E_NOTIMPL", "E_INVALIDARG", "E_BUSY", "E_WRONG_THREAD",
           "E_FILE_NOT_FOUND", "E_MOD_NOT_FOUND", "E_SERVER_STOPPED", "SERVER_STOPPED_TEXT"]

_PACKAGE_DIR = os.path.dirname(os.path.abspath(__file__))


class Control:
    """One control. Its members are added to the class from the member table when the first control is made."""

    def __init__(self, server=None):
        """server: True for the server transport, False for the library in process; None (the default) takes the
        server when TVXL_SERVER is set."""
        self._handle = None
        self._transport = None
        if server is None:
            server = bool(os.environ.get("TVXL_SERVER"))
        transport = _server.server(_PACKAGE_DIR) if server else _inprocess.library(_PACKAGE_DIR)
        _install_members(transport.members())
        self._handle = transport.create()
        self._transport = transport

    def close(self):
        """Releases the control and its windows. Later calls raise TallyvaneError(E_POINTER). A release the library
        refuses (busy, wrong thread) raises and keeps the control; a control whose server stopped is gone already."""
        handle = self._handle
        if handle is None:
            return
        if self._transport.alive():
            try:
                self._transport.release(handle)
            except TallyvaneError as e:
                if e.hresult != E_SERVER_STOPPED:
                    raise
        self._handle = None

    def __del__(self):
        try:
            self.close()
        except Exception:
            pass

    @property
    def uses_server(self):
        """True when this control lives in a tallyvane-server process."""
        return self._transport is not None and self._transport.server

    def set_interactive(self, interactive):
        """False: nothing waits for a click. Message boxes stay hidden (questions answer Cancel or No, notices OK) and
        take_messages() returns their texts; any other window fails. Applies to the whole library (in process) or to
        the server, which keeps it when it is started again after it stopped."""
        self._transport.set_interactive(bool(interactive))
        if self._transport.server:
            _server.remember_interactive(interactive)

    def set_parent_window(self, window_id):
        """The id of the host's window (an X11 window id, as a toolkit gives it for a frame) that the control's
        windows are kept above while this control's calls run; 0 for none. An id the window system does not know
        leaves the windows as they would be without it."""
        if self._handle is None:
            raise TallyvaneError(E_POINTER, "set_parent_window: the control was released.")
        if isinstance(window_id, bool) or not isinstance(window_id, int):
            raise TallyvaneError(E_TYPEMISMATCH, "set_parent_window: the window id must be an integer.")
        if not 0 <= window_id < 1 << 63:
            raise TallyvaneError(E_INVALIDARG, "set_parent_window: %d is no window id." % window_id)
        self._transport.set_parent_window(self._handle, window_id)

    def take_crash_notice(self):
        """What to tell the estimator of the control's crash reports not told of yet: a text naming the newest report
        and the folder they are kept in, or "" when there is none new. Each report is told of once, to whichever host
        asks first. Only through the server (raises E_NOTIMPL in process: a host that loads the library into its own
        process tells of the reports at its own start, as the stand-in workbook does)."""
        if self._handle is None:
            raise TallyvaneError(E_POINTER, "take_crash_notice: the control was released.")
        return self._transport.crash_notice()

    def take_messages(self):
        """The texts of the message boxes that stayed hidden since the last take, as a list."""
        return self._transport.take_messages()

    def _invoke(self, member, values):
        if self._handle is None:
            raise TallyvaneError(E_POINTER, "%s: the control was released." % member.name)
        checked = [_table.check_value(member, arg, value) for arg, value in zip(member.args, values)]
        result, outputs = self._transport.invoke(self._handle, member, checked)
        if not _table.has_outputs(member):
            return result
        head = () if member.result_type == _table.VOID else (result,)
        return head + tuple(outputs)

    def __repr__(self):
        where = "server" if self.uses_server else "in process"
        state = "released" if self._handle is None else "open"
        return "<tallyvane.Control %s, %s>" % (where, state)


# --- building the class from the member table -----------------------------------------------------------------------

_install_lock = threading.Lock()
_installed = None


def _param_name(name, index, taken):
    if not name.isidentifier() or keyword.iskeyword(name) or name in taken or name == "self":
        name = "arg%d" % index
    taken.add(name)
    return name


def _signature(member):
    taken = set()
    params = [inspect.Parameter(_param_name(arg.name, k, taken), inspect.Parameter.POSITIONAL_OR_KEYWORD)
              for k, arg in enumerate(member.args)]
    return inspect.Signature(params)


def _describe(member):
    kinds = {_table.METHOD: "method", _table.GET: "get", _table.PUT: "put"}
    args = ", ".join("%s%s %s" % ("in/out " if a.byref else "", _table.TYPE_NAMES[a.type], a.name)
                     for a in member.args)
    result = _table.TYPE_NAMES[member.result_type]
    return "%s %s(%s) -> %s [DISPID %d]" % (kinds[member.kind], member.name, args, result, member.dispid)


def _method(member, python_name):
    signature = _signature(member)

    def call(self, *args, **kwargs):
        try:
            bound = signature.bind(*args, **kwargs)
        except TypeError as e:
            raise TallyvaneError(E_BADPARAMCOUNT, "%s takes %d argument(s) (%s): %s" %
                                 (member.name, len(member.args), ", ".join(signature.parameters), e)) from None
        return self._invoke(member, list(bound.args))

    call.__name__ = python_name
    call.__qualname__ = "Control." + python_name
    call.__signature__ = inspect.Signature([inspect.Parameter("self", inspect.Parameter.POSITIONAL_OR_KEYWORD)] +
                                           list(signature.parameters.values()))
    call.__doc__ = _describe(member)
    return call


def _property(get_member, put_member):
    def fget(self):
        return self._invoke(get_member, [])

    def fset(self, value):
        self._invoke(put_member, [value])

    doc = "; ".join(_describe(m) for m in (get_member, put_member) if m is not None)
    return property(fget if get_member else None, fset if put_member else None, None, doc)


def _python_names(members):
    """Name -> attribute for every entry: methods by their name, plain gets and puts as one property, indexed ones as
    get_<Name> and put_<Name>."""
    attributes = {}
    plain = {}  # property name -> [get, put]

    def add(name, value):
        if name in attributes or name in plain or hasattr(Control, name):
            raise TallyvaneError(E_UNEXPECTED, "The member table names %s twice." % name)
        attributes[name] = value

    for m in members:
        if m.kind == _table.METHOD:
            add(m.name, _method(m, m.name))
        elif m.kind == _table.GET and not m.args:
            pair = plain.setdefault(m.name, [None, None])
            if pair[0] is not None or m.name in attributes:
                raise TallyvaneError(E_UNEXPECTED, "The member table names the get of %s twice." % m.name)
            pair[0] = m
        elif m.kind == _table.PUT and len(m.args) == 1 and not m.args[0].byref:
            pair = plain.setdefault(m.name, [None, None])
            if pair[1] is not None or m.name in attributes:
                raise TallyvaneError(E_UNEXPECTED, "The member table names the put of %s twice." % m.name)
            pair[1] = m
        elif m.kind == _table.GET:
            add("get_" + m.name, _method(m, "get_" + m.name))
        else:
            add("put_" + m.name, _method(m, "put_" + m.name))
    for name, (get_member, put_member) in plain.items():
        if hasattr(Control, name):
            raise TallyvaneError(E_UNEXPECTED, "The member table names %s, which the class already has." % name)
        attributes[name] = _property(get_member, put_member)
    return attributes


def _install_members(members):
    """Adds the members to Control once. A second transport must serve the same table: a library and a server of
    different builds would otherwise call members by the wrong numbers."""
    global _installed
    members = tuple(members)
    with _install_lock:
        if _installed is None:
            for name, value in _python_names(members).items():
                setattr(Control, name, value)
            _installed = members
        elif members != _installed:
            raise TallyvaneError(E_UNEXPECTED, "The library and the server come from different builds: their member "
                                 "tables differ.")


atexit.register(_server.shutdown)
