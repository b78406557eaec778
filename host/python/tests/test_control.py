"""The Control class on both transports: the same cases run in process (ctypes) and through tallyvane-server."""

import threading
import unittest

from tests.support import (AREA_C5, COUNT_C7, CRLF, LENGTH_C6, project_data, load_project, needs_library,
                           needs_server, point_lines)

import tallyvane
from tallyvane import TallyvaneError

MARKER = "//Drawing Data//" + CRLF
# In/out values a refused text must hand back as they were passed.
UNTOUCHED = (7, "scale?", "factor?", "kind?", True)


def older_source(commas):
    """A stored text of an older source: recognised by the commas of its cell line alone."""
    return MARKER + "1,Sheet1=1,s,96,4,V2" + CRLF + "2,B7=" + "," * commas + CRLF + "3,0,100,100" + CRLF


class ControlCases:
    """Cases for one transport; the subclasses say which."""

    server = None

    def setUp(self):
        self.c = tallyvane.Control(server=self.server)
        self.c.set_interactive(False)
        self.c.take_messages()
        load_project(self.c)

    def tearDown(self):
        self.c.close()

    def assertStatus(self, hresult, call, *args):
        with self.assertRaises(TallyvaneError) as caught:
            call(*args)
        self.assertEqual(caught.exception.hresult, hresult, caught.exception.text)
        return caught.exception

    def is_cell(self, text):
        return self.c.IsTallyvaneCell(text, *UNTOUCHED)

    # --- cell texts -----------------------------------------------------------------------------------------------

    def test_recognises_stored_texts_and_summarises_them(self):
        # (text, expected answer and outputs; None where a value is not checked, UNTOUCHED when refused)
        new_cell = (True, 0, '1/4"', "48.0000", "None", True)
        cases = [
            ("", new_cell),
            ("Foundation walls", new_cell),
            ("//Drawing Data//", (False,) + UNTOUCHED),
            (MARKER + '1,=1,1/4",48,4,OS' + CRLF, (False,) + UNTOUCHED),
            (AREA_C5, (True, 0, '1/4"', "48.0000", "Area", False)),
            (LENGTH_C6, (True, 0, '1/4"', "48.0000", "Cont. Ln.", False)),
            (COUNT_C7, (True, 0, '1/4"', "48.0000", "Count", False)),
            (AREA_C5.replace(",4,OS", ",4,XL"), (False,) + UNTOUCHED),
            (AREA_C5.replace(CRLF + "2,", CRLF + "3,"), (False,) + UNTOUCHED),
            (older_source(25), (True, None, None, None, "None", False)),
            (older_source(24), (False,) + UNTOUCHED),
        ]
        for text, expected in cases:
            with self.subTest(text=text[:60]):
                got = self.is_cell(text)
                self.assertEqual(len(got), 6)
                self.assertIs(got[0], expected[0])
                self.assertIsInstance(got[5], bool)
                for value, wanted in zip(got, expected):
                    if wanted is not None:
                        self.assertEqual(value, wanted)

    def test_factor_texts_follow_the_cells_drawing(self):
        # A new cell on the CAD drawing takes its scale, and its factor is shown per drawing unit (divided by 1200);
        # a cell of the scanned plan keeps its factor whatever drawing is current.
        load_project(self.c, last_drawing=1)
        self.assertEqual(self.is_cell(""), (True, 1, '1" = 1\'', "0.0100", "None", True))
        self.assertEqual(self.is_cell(AREA_C5), (True, 0, '1/4"', "48.0000", "Area", False))

    def test_summaries_of_the_current_cell(self):
        cases = [("C5", "Area"), ("C6", "Cont. Ln."), ("C7", "Count")]
        for ref, kind in cases:
            with self.subTest(ref=ref):
                self.c.SRC = "Takeoffs!$" + ref[0] + "$" + ref[1:]
                self.assertEqual(self.c.SRC, ref)
                self.assertEqual((self.c.CellType, self.c.CellScale, self.c.FactorString), (kind, '1/4"', "48.0000"))
                self.assertIs(self.c.NewCell, False)
                self.assertEqual((self.c.Units, self.c.Scale, self.c.Factor), (1, '1/4"', 48.0))
        self.c.SRC = "D9"
        self.assertEqual((self.c.CellType, self.c.NewCell), ("None", True))

    def test_append_and_drawing_data_round_trip(self):
        self.c.SRC = "C5"
        back = self.c.DrawingData
        self.assertTrue(back.startswith(MARKER + "1,"), back)
        self.assertIn(CRLF + "2,C5=", back)
        self.assertEqual(point_lines(back), point_lines(AREA_C5))
        self.assertEqual(self.is_cell(back)[4], "Area")
        # A text the control wrote comes back unchanged after a reload.
        self.c.ClearCells()
        self.c.Append("C5", back)
        self.c.CellsLoaded()
        self.c.SRC = "C9"
        self.c.SRC = "C5"
        self.assertEqual(self.c.DrawingData, back)
        # A text without the marker deletes the cell.
        self.c.Append("C6", "Partition walls")
        self.c.SRC = "C6"
        self.assertEqual((self.c.CellType, self.c.NewCell), ("None", True))

    def test_texts_keep_every_character(self):
        self.c.SRC = "Übersicht 2!$D$12"
        self.assertEqual(self.c.SRC, "D12")
        self.c.SRC = "Maß €😀"
        self.assertEqual(self.c.SRC, "Maß €😀")
        # A project text without the marker is kept whole: 1 MB of text outside the BMP and line ends.
        big = ("Zeile 😀 ü" + CRLF) * 100_000
        self.c.DefaultData = big
        self.assertEqual(self.c.DefaultData, big)

    def test_indexed_members_and_values_of_each_type(self):
        self.assertEqual(self.c.DrawingCount, 2)
        self.assertTrue(self.c.get_DrawingInfo(1).startswith("plan.dxf,1,0="))
        self.assertIs(self.c.get_Hidden(0), False)
        self.assertEqual(self.c.get_VisibleDrawingName(1), "plan.dxf")  # a DXF file has no pages
        self.c.VisibleDrawingIndex = 1
        self.assertEqual(self.c.VisibleDrawingIndex, 1)
        self.c.SRC = "C5"
        self.assertIsInstance(self.c.LineColor, int)
        self.assertEqual(self.c.LineColor, 3166432)
        self.assertEqual(self.c.LastTakeoffInfo, "")

    def test_in_out_values_the_member_leaves_alone(self):
        self.assertEqual(self.c.digitize_ChangeStyle(5), (5,))

    # --- errors ---------------------------------------------------------------------------------------------------

    def test_misuse_is_refused_and_changes_nothing(self):
        self.c.SRC = "C5"
        cases = [
            (tallyvane.E_BADPARAMCOUNT, lambda: self.c.Append("C5")),
            (tallyvane.E_BADPARAMCOUNT, lambda: self.c.get_DrawingInfo()),
            (tallyvane.E_BADPARAMCOUNT, lambda: self.c.Append("C5", AREA_C5, "extra")),
            (tallyvane.E_TYPEMISMATCH, lambda: self.c.Append("C5", 5)),
            (tallyvane.E_TYPEMISMATCH, lambda: self.c.get_DrawingInfo("0")),
            (tallyvane.E_TYPEMISMATCH, lambda: self.c.digitize_Area("1.5")),
            (tallyvane.E_TYPEMISMATCH, lambda: setattr(self.c, "VisibleDrawingIndex", 2 ** 40)),
            (tallyvane.E_INVALIDARG, lambda: setattr(self.c, "SRC", "C6\0C7")),
            (tallyvane.E_INVALIDARG, lambda: setattr(self.c, "SRC", "C6\ud800")),
        ]
        for hresult, call in cases:
            with self.subTest(hresult="0x%08X" % hresult):
                self.assertStatus(hresult, call)
        self.assertEqual(self.c.SRC, "C5")
        with self.assertRaises(AttributeError):
            self.c.CellType = "Area"
        with self.assertRaises(AttributeError):
            self.c.WebShell

    def test_an_escaped_error_raises_with_its_message(self):
        # Project data that announces more drawing lines than it holds fails in the control, not in the module.
        error = self.assertStatus(tallyvane.E_UNEXPECTED, setattr, self.c, "DefaultData", project_data(drawing_count=5))
        self.assertTrue(error.text.startswith("List index out of bounds ("), error.text)
        self.assertIn("0x8000FFFF", str(error))
        self.assertEqual(self.c.DrawingCount, 2)
        # The next call succeeds again.
        self.assertEqual(self.c.DefaultData, "Takeoff sheet" + CRLF)

    def test_a_handled_error_answers_and_logs_its_message(self):
        # The scale window cannot open without a display: the member shows that as its error and answers 3.
        self.c.SRC = "C5"
        self.c.take_messages()
        self.assertEqual(self.c.digitize_Scale(), 3)
        self.assertEqual(self.c.take_messages(), ["Tallyvane XL cannot show a window without a display."])
        self.assertEqual(self.c.take_messages(), [])

    def test_a_parent_window_is_named_and_what_is_no_window_id_is_refused(self):
        # Any id is taken, one the window system does not know too; 0 names none. The control answers as before.
        for window_id in (0x3A00007, (1 << 63) - 1, 0):
            self.c.set_parent_window(window_id)
        self.c.SRC = "C5"
        self.c.take_messages()
        self.assertEqual(self.c.digitize_Scale(), 3)
        self.assertEqual(self.c.take_messages(), ["Tallyvane XL cannot show a window without a display."])
        cases = [
            (tallyvane.E_TYPEMISMATCH, "7"),
            (tallyvane.E_TYPEMISMATCH, True),
            (tallyvane.E_TYPEMISMATCH, 1.5),
            (tallyvane.E_INVALIDARG, -1),
            (tallyvane.E_INVALIDARG, 1 << 63),
        ]
        for hresult, value in cases:
            with self.subTest(value=value):
                self.assertStatus(hresult, self.c.set_parent_window, value)
        self.assertEqual(self.c.SRC, "C5")
        self.c.close()
        self.assertStatus(tallyvane.E_POINTER, self.c.set_parent_window, 0)

    def test_a_released_control_refuses_calls(self):
        self.c.close()
        self.assertStatus(tallyvane.E_POINTER, getattr, self.c, "SRC")
        self.c.close()


@needs_library
class InProcessTest(ControlCases, unittest.TestCase):
    server = False

    def test_a_call_from_another_thread_is_refused(self):
        errors = []

        def call():
            try:
                self.c.SRC
            except TallyvaneError as e:
                errors.append(e.hresult)

        def release():
            try:
                self.c.close()
            except TallyvaneError as e:
                errors.append(e.hresult)

        for target in (call, release):
            worker = threading.Thread(target=target)
            worker.start()
            worker.join()
        self.assertEqual(errors, [tallyvane.E_WRONG_THREAD] * 2)
        # The refused release kept the control.
        self.assertEqual(self.c.SRC, "**")

    def test_crash_reports_are_told_only_through_the_server(self):
        e = self.assertStatus(tallyvane.E_NOTIMPL, self.c.take_crash_notice)
        self.assertIn("at its own start", e.text)


@needs_server
class ServerTest(ControlCases, unittest.TestCase):
    server = True

    def test_calls_from_several_threads_take_turns(self):
        answers = []
        workers = [threading.Thread(target=lambda: answers.append(self.is_cell(AREA_C5)[4])) for _ in range(4)]
        for worker in workers:
            worker.start()
        for worker in workers:
            worker.join()
        self.assertEqual(answers, ["Area"] * 4)


if __name__ == "__main__":
    unittest.main()
