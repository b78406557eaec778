"""The member table as both transports read it, and the checks that turn Python values into the control's types."""

import numbers
from collections import namedtuple

from ._errors import E_INVALIDARG, E_TYPEMISMATCH, TallyvaneError

# Kinds and value types, as control/tallyvane.h numbers them.
METHOD = 1
GET = 2
PUT = 4

VOID = 0
LONG = 1
DOUBLE = 2
BOOL = 3
TEXT = 4
COLOR = 5

TYPE_NAMES = {VOID: "none", LONG: "long", DOUBLE: "double", BOOL: "bool", TEXT: "text", COLOR: "colour"}

Arg = namedtuple("Arg", "name type byref")
Member = namedtuple("Member", "dispid kind name result_type args")


def member_from_fields(dispid, kind, name, result_type, args):
    """A table entry from its fields; refuses an entry with an unknown kind or type, which no caller could use."""
    member = Member(int(dispid), int(kind), str(name), int(result_type),
                    tuple(Arg(str(a[0]), int(a[1]), bool(a[2])) for a in args))
    if member.kind not in (METHOD, GET, PUT) or member.result_type not in TYPE_NAMES:
        raise ValueError("member %s has kind %d and result type %d" % (member.name, member.kind, member.result_type))
    for arg in member.args:
        if arg.type not in TYPE_NAMES or arg.type == VOID:
            raise ValueError("argument %s of %s has type %d" % (arg.name, member.name, arg.type))
    return member


def has_outputs(member):
    return any(arg.byref for arg in member.args)


def _mismatch(member, arg, wanted, value):
    return TallyvaneError(E_TYPEMISMATCH, "%s: the argument %s must be %s, not %s." %
                          (member.name, arg.name, wanted, type(value).__name__))


def check_value(member, arg, value):
    """The Python value the transports hand on for one argument: int, float, bool or str, checked against its type.

    Texts must be encodable as UTF-8 and hold no NUL character (the C interface ends a text at its first NUL, so such
    a text would reach the control cut short)."""
    t = arg.type
    if t == LONG:
        if not isinstance(value, numbers.Integral):
            raise _mismatch(member, arg, "an integer", value)
        value = int(value)
        if not -0x80000000 <= value <= 0x7FFFFFFF:
            raise TallyvaneError(E_TYPEMISMATCH, "%s: the argument %s (%d) does not fit a 32-bit integer." %
                                 (member.name, arg.name, value))
        return value
    if t == DOUBLE:
        if not isinstance(value, numbers.Real):
            raise _mismatch(member, arg, "a number", value)
        try:
            return float(value)
        except OverflowError:
            raise TallyvaneError(E_TYPEMISMATCH, "%s: the argument %s is too large for a double." %
                                 (member.name, arg.name)) from None
    if t == BOOL:
        if not isinstance(value, numbers.Integral):
            raise _mismatch(member, arg, "True or False", value)
        return bool(value)
    if t == COLOR:
        if not isinstance(value, numbers.Integral):
            raise _mismatch(member, arg, "a colour value", value)
        value = int(value)
        if not 0 <= value <= 0xFFFFFFFF:
            raise TallyvaneError(E_TYPEMISMATCH, "%s: the colour %d is not a 32-bit colour value." %
                                 (member.name, value))
        return value
    if t == TEXT:
        if not isinstance(value, str):
            raise _mismatch(member, arg, "a text", value)
        if "\0" in value:
            raise TallyvaneError(E_INVALIDARG, "%s: the text %s holds a NUL character." % (member.name, arg.name))
        try:
            value.encode("utf-8")
        except UnicodeEncodeError:
            raise TallyvaneError(E_INVALIDARG, "%s: the text %s is not valid UTF-8 (it holds a lone surrogate)." %
                                 (member.name, arg.name)) from None
        return value
    raise TallyvaneError(E_TYPEMISMATCH, "%s: the argument %s has an unknown type." % (member.name, arg.name))


def decode_text(data):
    """A text the control handed out. It is UTF-8 by contract; a byte that is not is shown, never fatal."""
    return data.decode("utf-8", errors="replace")
