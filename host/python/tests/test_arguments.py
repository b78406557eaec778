"""The conversion of Python values into the control's argument types, with random values: each value is either
refused with the status the module promises (and the control is left as it was) or reaches the control and comes
back as the value it stands for, the same in process and through the server.

The values are random but repeatable: TVXL_PROPERTY_SEED picks the run (the seed is in every failure), and
TVXL_PROPERTY_CASES how many values each property tries."""

import fractions
import math
import os
import random
import sys
import unittest

from tests.support import load_project, needs_library, needs_server

import tallyvane
from tallyvane import E_INVALIDARG, E_TYPEMISMATCH, TallyvaneError, _table

SEED = int(os.environ.get("TVXL_PROPERTY_SEED", random.randrange(1 << 32)))
CASES = int(os.environ.get("TVXL_PROPERTY_CASES", 150))

INT32 = (-0x80000000, 0x7FFFFFFF)


def random_text(rnd):
    """Mostly texts the control can take, now and then one with a NUL or a lone surrogate."""
    pools = [
        lambda: chr(rnd.randrange(0x20, 0x7F)),
        lambda: chr(rnd.randrange(0xA0, 0x800)),
        lambda: chr(rnd.randrange(0x800, 0xD800)),
        lambda: chr(rnd.randrange(0xE000, 0xFFFE)),
        lambda: chr(rnd.randrange(0x10000, 0x110000)),
        lambda: rnd.choice(["\r\n", "\n", "\t", ",", "=", "\"", "\\", "//Drawing Data//"]),
    ]
    rare = [lambda: "\0", lambda: chr(rnd.randrange(0xD800, 0xE000))]
    n = rnd.choice([0, 1, 2, 5, 20, 200])
    return "".join((rnd.choice(rare) if rnd.random() < 0.02 else rnd.choice(pools))() for _ in range(n))


def random_value(rnd):
    """Any value a caller might pass: integers of every size, booleans, floats of every kind, other numbers,
    texts, and things that are none of these."""
    kind = rnd.randrange(9)
    if kind == 0:
        return rnd.choice([0, 1, -1, INT32[0], INT32[1], INT32[0] - 1, INT32[1] + 1, 0xFFFFFFFF, 1 << 32, -(1 << 63),
                           1 << 100, 10 ** 400, -(10 ** 400)])
    if kind == 1:
        return rnd.randrange(-(1 << 40), 1 << 40) >> rnd.randrange(41)
    if kind == 2:
        return rnd.choice([True, False])
    if kind == 3:
        return rnd.choice([0.0, -0.0, 0.1 + 0.2, 1e-300, 5e-324, 1.7976931348623157e308, -2.5, math.inf, -math.inf,
                           math.nan, float(rnd.randrange(-100, 100))])
    if kind == 4:
        return rnd.uniform(-1e9, 1e9) * 10.0 ** rnd.randrange(-20, 20)
    if kind == 5:
        if rnd.random() < 0.1:
            return fractions.Fraction(10 ** 400, 3)
        return fractions.Fraction(rnd.randrange(-50, 50), rnd.randrange(1, 9))
    if kind in (6, 7):
        return random_text(rnd)
    return rnd.choice([None, b"bytes", [1], {"a": 1}, object(), 1j, "7"])


def expected(arg_type, value):
    """What the module makes of a value for an argument type: ("ok", converted) or ("error", hresult)."""
    integral = isinstance(value, int)  # bool is an int, as numbers.Integral has it
    if arg_type == _table.LONG:
        if not integral:
            return ("error", E_TYPEMISMATCH)
        return ("ok", int(value)) if INT32[0] <= value <= INT32[1] else ("error", E_TYPEMISMATCH)
    if arg_type == _table.COLOR:
        if not integral:
            return ("error", E_TYPEMISMATCH)
        return ("ok", int(value)) if 0 <= value <= 0xFFFFFFFF else ("error", E_TYPEMISMATCH)
    if arg_type == _table.BOOL:
        return ("ok", bool(value)) if integral else ("error", E_TYPEMISMATCH)
    if arg_type == _table.DOUBLE:
        if isinstance(value, float):
            return ("ok", value)
        if integral or isinstance(value, fractions.Fraction):
            # A number past the largest double is refused, not rounded to infinity.
            return ("ok", float(value)) if abs(value) <= sys.float_info.max else ("error", E_TYPEMISMATCH)
        return ("error", E_TYPEMISMATCH)
    if arg_type == _table.TEXT:
        if not isinstance(value, str):
            return ("error", E_TYPEMISMATCH)
        if "\0" in value or any(0xD800 <= ord(c) < 0xE000 for c in value):
            return ("error", E_INVALIDARG)
        return ("ok", value)
    raise AssertionError(arg_type)


def same(a, b):
    """Equal values, a NaN equal to a NaN and 0.0 told from -0.0."""
    if isinstance(a, float) and isinstance(b, float):
        return (math.isnan(a) and math.isnan(b)) or (a == b and math.copysign(1, a) == math.copysign(1, b))
    return type(a) is type(b) and a == b


class CheckValueTest(unittest.TestCase):
    """The module's own check, before any transport, against the model above."""

    def test_every_value_is_converted_or_refused_as_promised(self):
        rnd = random.Random(SEED)
        member = _table.Member(1, _table.METHOD, "Probe", _table.VOID, ())
        for arg_type in (_table.LONG, _table.DOUBLE, _table.BOOL, _table.TEXT, _table.COLOR):
            arg = _table.Arg("value", arg_type, False)
            for _ in range(CASES * 4):
                value = random_value(rnd)
                want = expected(arg_type, value)
                try:
                    got = ("ok", _table.check_value(member, arg, value))
                except TallyvaneError as e:
                    got = ("error", e.hresult)
                self.assertTrue(got[0] == want[0] and (same(got[1], want[1]) if got[0] == "ok" else got == want),
                                "seed %d: %s %r gave %r, expected %r" %
                                (SEED, _table.TYPE_NAMES[arg_type], value, got, want))


# A stored text the control refuses (the marker alone): IsTallyvaneCell then gives every in/out value back as it
# was passed, so each of them shows what reached the control.
REFUSED = "//Drawing Data//"


class ArgumentCases:
    """The same random calls on one transport; the subclasses say which."""

    server = None

    def setUp(self):
        self.rnd = random.Random(SEED ^ (1 if self.server else 2))
        self.c = tallyvane.Control(server=self.server)
        self.c.set_interactive(False)
        load_project(self.c)

    def tearDown(self):
        self.c.take_messages()
        self.c.close()

    def call(self, member, *args):
        try:
            return ("ok", member(*args))
        except TallyvaneError as e:
            return ("error", e.hresult)

    def test_in_out_values_come_back_as_they_went_or_are_refused(self):
        types = (_table.LONG, _table.TEXT, _table.TEXT, _table.TEXT, _table.BOOL)
        for _ in range(CASES):
            values = [random_value(self.rnd) for _ in types]
            # Now and then all of them of the right type, so that calls that go through are many too.
            if self.rnd.random() < 0.5:
                values = [self.rnd.randrange(*INT32), random_text(self.rnd), random_text(self.rnd),
                          random_text(self.rnd), self.rnd.choice([True, False, 0, 7])]
            wants = [expected(t, v) for t, v in zip(types, values)]
            errors = [w for w in wants if w[0] == "error"]
            want = errors[0] if errors else ("ok", (False,) + tuple(w[1] for w in wants))
            got = self.call(self.c.IsTallyvaneCell, REFUSED, *values)
            ok = got[0] == want[0] and (all(same(a, b) for a, b in zip(got[1], want[1])) if got[0] == "ok"
                                        else got == want)
            self.assertTrue(ok, "seed %d: IsTallyvaneCell%r gave %r, expected %r" % (SEED, tuple(values), got, want))

    def test_doubles_in_and_out_come_back_as_they_went(self):
        # A takeoff without a drawing answers 2 and leaves its in/out value as it was: the value as the control saw
        # it. Not finite, the largest, the smallest and negative zero too, the same on both transports.
        fresh = tallyvane.Control(server=self.server)
        try:
            fresh.set_interactive(False)
            values = [0.0, -0.0, 0.1 + 0.2, 5e-324, 1.7976931348623157e308, math.inf, -math.inf, math.nan, 7,
                      fractions.Fraction(1, 3)] + [random_value(self.rnd) for _ in range(CASES // 5)]
            for value in values:
                want = expected(_table.DOUBLE, value)
                got = self.call(fresh.digitize_Area, value)
                if want[0] == "ok":
                    want = ("ok", (2, want[1]))
                ok = got[0] == want[0] and (all(same(a, b) for a, b in zip(got[1], want[1])) if got[0] == "ok"
                                            else got == want)
                self.assertTrue(ok, "seed %d: digitize_Area(%r) gave %r, expected %r" % (SEED, value, got, want))
        finally:
            fresh.take_messages()
            fresh.close()

    def test_texts_and_numbers_put_come_back_or_leave_the_old_value(self):
        # A project text without the stored-text marker is kept whole; a version below 0 is kept as -1.
        for _ in range(CASES):
            text, number = random_value(self.rnd), random_value(self.rnd)
            if self.rnd.random() < 0.5:
                text = random_text(self.rnd)
            if isinstance(text, str):
                text = text.replace("//", "/")
            cases = (("DefaultData", _table.TEXT, text, lambda v: v),
                     ("ExcelVersion", _table.LONG, number, lambda v: v))
            for name, arg_type, value, stored in cases:
                before = getattr(self.c, name)
                got = self.call(setattr, self.c, name, value)
                want = expected(arg_type, value)
                self.assertEqual(got[0], want[0], "seed %d: %s = %r gave %r" % (SEED, name, value, got))
                if got[0] == "error":
                    self.assertEqual(got[1], want[1], "seed %d: %s = %r" % (SEED, name, value))
                    self.assertEqual(getattr(self.c, name), before, "seed %d: refused, %s changed" % (SEED, name))
                else:
                    self.assertEqual(getattr(self.c, name), stored(want[1]),
                                     "seed %d: %s = %r came back otherwise" % (SEED, name, value))


@needs_library
class InProcessArgumentsTest(ArgumentCases, unittest.TestCase):
    server = False


@needs_server
class ServerArgumentsTest(ArgumentCases, unittest.TestCase):
    server = True


if __name__ == "__main__":
    print("seed", SEED, file=sys.stderr)
    unittest.main()
