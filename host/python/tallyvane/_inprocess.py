"""The in-process transport: libTallyvaneXL.so loaded with ctypes, every member called through tv_invoke."""

import ctypes
import os
import threading

from . import _table
from ._errors import E_FILE_NOT_FOUND, E_MOD_NOT_FOUND, E_NOTIMPL, E_POINTER, S_OK, TallyvaneError, unsigned_status
from ._table import BOOL, COLOR, DOUBLE, LONG, TEXT, VOID

LIBRARY_NAME = "libTallyvaneXL.so"


class _Value(ctypes.Union):
    _fields_ = [("l", ctypes.c_int32), ("d", ctypes.c_double), ("b", ctypes.c_int16), ("color", ctypes.c_uint32),
                ("text", ctypes.c_void_p)]


class _Variant(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int32), ("byref", ctypes.c_int32), ("v", _Value)]


class _ArgInfo(ctypes.Structure):
    _fields_ = [("name", ctypes.c_char_p), ("type", ctypes.c_int32), ("byref", ctypes.c_int32)]


class _MemberInfo(ctypes.Structure):
    _fields_ = [("dispid", ctypes.c_int32), ("kind", ctypes.c_int32), ("name", ctypes.c_char_p),
                ("result_type", ctypes.c_int32), ("argc", ctypes.c_int32), ("args", ctypes.POINTER(_ArgInfo))]


def library_candidates(package_dir):
    """Where the library is looked for when TVXL_LIBRARY is not set: beside the package (inside its folder, then in
    the folder that holds it), then in the build folder of the source tree the package sits in (<tree>/build)."""
    tree = os.path.dirname(os.path.dirname(os.path.dirname(package_dir)))
    return [os.path.join(package_dir, LIBRARY_NAME),
            os.path.join(os.path.dirname(package_dir), LIBRARY_NAME),
            os.path.join(tree, "build", LIBRARY_NAME)]


def find_library(package_dir):
    path = os.environ.get("TVXL_LIBRARY")
    if path:
        if not os.path.isfile(path):
            raise TallyvaneError(E_FILE_NOT_FOUND, "The Tallyvane XL library named by TVXL_LIBRARY was not found: %s"
                                 % path)
        return path
    candidates = library_candidates(package_dir)
    for path in candidates:
        if os.path.isfile(path):
            return path
    raise TallyvaneError(E_FILE_NOT_FOUND, "The Tallyvane XL library was not found (looked for %s). Set TVXL_LIBRARY "
                         "to the path of %s." % (", ".join(candidates), LIBRARY_NAME))


def _declare(lib):
    i32 = ctypes.c_int32
    entries = {
        "tv_create": (i32, [ctypes.POINTER(ctypes.c_void_p)]),
        "tv_release": (i32, [ctypes.c_void_p]),
        "tv_free": (None, [ctypes.c_void_p]),
        "tv_member_count": (i32, []),
        "tv_member_info": (ctypes.POINTER(_MemberInfo), [i32]),
        "tv_invoke": (i32, [ctypes.c_void_p, i32, i32, ctypes.POINTER(_Variant), i32, ctypes.POINTER(_Variant)]),
        "tv_error_text": (ctypes.c_char_p, []),
        "tv_set_interactive": (i32, [i32]),
        "tv_set_parent_window": (i32, [ctypes.c_void_p, ctypes.c_uint64]),
        "tv_take_messages": (ctypes.c_void_p, []),
    }
    for name, (restype, argtypes) in entries.items():
        fn = getattr(lib, name)
        fn.restype = restype
        fn.argtypes = argtypes


class Library:
    """The loaded library. One per process: it holds the process's only Qt application."""

    server = False

    def __init__(self, path):
        self.path = path
        try:
            self._lib = ctypes.CDLL(path)
            _declare(self._lib)
        except (OSError, AttributeError) as e:
            raise TallyvaneError(E_MOD_NOT_FOUND, "The Tallyvane XL library %s cannot be loaded (%s). Set TVXL_LIBRARY "
                                 "to the path of a built %s." % (path, e, LIBRARY_NAME)) from None
        self._members = self._read_members()

    def _read_members(self):
        lib = self._lib
        members = []
        for i in range(lib.tv_member_count()):
            info = lib.tv_member_info(i)
            if not info:
                raise TallyvaneError(E_POINTER, "The member table of %s has no entry %d." % (self.path, i))
            m = info.contents
            args = [(m.args[k].name.decode("utf-8"), m.args[k].type, m.args[k].byref) for k in range(m.argc)]
            members.append(_table.member_from_fields(m.dispid, m.kind, m.name.decode("utf-8"), m.result_type, args))
        return members

    def members(self):
        return self._members

    def alive(self):
        return True

    def _status(self, status):
        """Raises for a status other than 0, with the text the library keeps for this thread."""
        status = unsigned_status(status)
        if status != S_OK:
            text = self._lib.tv_error_text()
            raise TallyvaneError(status, _table.decode_text(text) if text else "")

    def _take_text(self, address):
        if not address:
            return ""
        try:
            return _table.decode_text(ctypes.string_at(address))
        finally:
            self._lib.tv_free(address)

    def create(self):
        handle = ctypes.c_void_p()
        self._status(self._lib.tv_create(ctypes.byref(handle)))
        if not handle.value:
            raise TallyvaneError(E_POINTER, "The library made no control.")
        return handle.value

    def release(self, handle):
        self._status(self._lib.tv_release(handle))

    def invoke(self, handle, member, values):
        """Calls one member with checked values; answers (result, [in/out values]) or raises TallyvaneError."""
        argc = len(values)
        args = (_Variant * max(argc, 1))()
        own_texts = []  # the caller's texts: kept alive through the call, never freed by the library
        for k, (arg, value) in enumerate(zip(member.args, values)):
            var = args[k]
            var.type = arg.type
            var.byref = 1 if arg.byref else 0
            if arg.type == LONG:
                var.v.l = value
            elif arg.type == DOUBLE:
                var.v.d = value
            elif arg.type == BOOL:
                var.v.b = -1 if value else 0
            elif arg.type == COLOR:
                var.v.color = value
            elif arg.type == TEXT:
                buf = ctypes.create_string_buffer(value.encode("utf-8"))
                own_texts.append(buf)
                var.v.text = ctypes.addressof(buf)
        result = None
        if member.result_type != VOID:
            result = _Variant()
            result.type = member.result_type
        status = unsigned_status(self._lib.tv_invoke(handle, member.dispid, member.kind, args, argc,
                                                     ctypes.byref(result) if result is not None else None))
        error = ""
        if status != S_OK:
            text = self._lib.tv_error_text()
            error = _table.decode_text(text) if text else ""
        # Every text the call handed out is read and freed, also when it failed: an in/out text whose pointer
        # changed is the library's, and so is a text result.
        own = {ctypes.addressof(buf) for buf in own_texts}
        outputs = []
        for k, arg in enumerate(member.args):
            if not arg.byref:
                continue
            var = args[k]
            if arg.type == TEXT:
                address = var.v.text
                outputs.append(self._take_text(address) if address and address not in own else values[k])
            else:
                outputs.append(_read_scalar(arg.type, var))
        value = None
        if result is not None:
            if member.result_type == TEXT:
                value = self._take_text(result.v.text)
            else:
                value = _read_scalar(member.result_type, result)
        if status != S_OK:
            raise TallyvaneError(status, error)
        return value, outputs

    def set_interactive(self, interactive):
        self._status(self._lib.tv_set_interactive(1 if interactive else 0))

    def set_parent_window(self, handle, window_id):
        self._status(self._lib.tv_set_parent_window(handle, window_id))

    def crash_notice(self):
        raise TallyvaneError(E_NOTIMPL, "take_crash_notice: only a control in the server tells of crash reports; a "
                             "host that loads the library tells of them at its own start.")

    def take_messages(self):
        return split_messages(self._take_text(self._lib.tv_take_messages()))


def _read_scalar(value_type, var):
    if value_type == LONG:
        return var.v.l
    if value_type == DOUBLE:
        return var.v.d
    if value_type == BOOL:
        return var.v.b != 0
    if value_type == COLOR:
        return var.v.color
    return None


def split_messages(text):
    """The message texts of tv_take_messages: each one ends with the record separator."""
    if not text:
        return []
    parts = text.split("\x1e")
    if parts[-1] == "":
        parts.pop()
    return parts


_lock = threading.Lock()
_library = None


def library(package_dir):
    """The process's library, loaded on first use."""
    global _library
    with _lock:
        if _library is None:
            _library = Library(find_library(package_dir))
        return _library
