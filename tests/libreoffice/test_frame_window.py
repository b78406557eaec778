#!/usr/bin/python3
"""What the control of a Calc document is told when it is made and before each macro, without an office: the window
of the document's frame, and the crash reports to tell of. Small stand-ins for the document, the frame's window and
the control."""

import os
import sys
import types
import unittest

SOURCE_DIR = os.environ.get("TVXL_SOURCE_DIR") or os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(SOURCE_DIR, "host", "python"))
sys.path.insert(0, os.path.join(SOURCE_DIR, "host", "libreoffice", "python", "pythonpath"))

# What the build writes beside the macros.
sys.modules.setdefault("tallyvane_calc.build_info", types.SimpleNamespace(VERSION="0.0", SERVER=""))

import tallyvane  # noqa: E402
from tallyvane_calc import session  # noqa: E402
from tallyvane_calc.windows import SYSTEM_XWINDOW, frame_window_id  # noqa: E402


class XWindowStruct:
    """com.sun.star.awt.SystemDependentXWindow as the bridge hands it over."""

    def __init__(self, handle):
        self.WindowHandle = handle
        self.DisplayPointer = 0


class Window:
    def __init__(self, answer):
        self.answer = answer
        self.asked = []

    def getWindowHandle(self, process_id, system_type):
        self.asked.append((len(process_id), system_type))
        if isinstance(self.answer, Exception):
            raise self.answer
        return self.answer


class Document:
    """A document without a project: no sheet "Tallyvane Project"."""

    def __init__(self, window):
        self.window = window
        self.RuntimeUID = "doc"

    def getCurrentController(self):
        return types.SimpleNamespace(getFrame=lambda: types.SimpleNamespace(
            getContainerWindow=lambda: self.window))

    def getSheets(self):
        return types.SimpleNamespace(hasByName=lambda name: False)

    def isModified(self):
        return False


class FakeControl:
    made = []
    # What the server answers take_crash_notice with, one answer per control made: a text or an error to raise.
    notices = []

    def __init__(self, server=None):
        self.server = server
        self.calls = []
        self.notice = FakeControl.notices.pop(0) if FakeControl.notices else ""
        FakeControl.made.append(self)

    def set_interactive(self, interactive):
        self.calls.append(("set_interactive", interactive))

    def set_parent_window(self, window_id):
        self.calls.append(("set_parent_window", window_id))

    def take_crash_notice(self):
        self.calls.append(("take_crash_notice",))
        if isinstance(self.notice, Exception):
            raise self.notice
        return self.notice

    def digitize_setVersion(self, version, excel):
        self.calls.append(("digitize_setVersion", version))

    def take_messages(self):
        return []

    def close(self):
        pass

    def told_windows(self):
        return [call[1] for call in self.calls if call[0] == "set_parent_window"]


class FrameWindowId(unittest.TestCase):
    def test_the_x11_id_of_the_frame_or_0(self):
        cases = [
            ("a SystemDependentXWindow", XWindowStruct(0x3A00007), 0x3A00007),
            ("a bare integer", 0x1C00004, 0x1C00004),
            ("headless: no window system", None, 0),
            ("a frame without a window", XWindowStruct(0), 0),
            ("a signed hyper past 32 bits", XWindowStruct(-5), 0),
            ("the window cannot be asked", RuntimeError("disposed"), 0),
            ("something else", "x", 0),
        ]
        for name, answer, expected in cases:
            with self.subTest(name):
                window = Window(answer)
                self.assertEqual(frame_window_id(Document(window)), expected)
                self.assertEqual(window.asked, [(16, SYSTEM_XWINDOW)])

    def test_a_document_without_a_controller_gives_0(self):
        class NoController:
            def getCurrentController(self):
                return None

        self.assertEqual(frame_window_id(NoController()), 0)


class NewControl(unittest.TestCase):
    def setUp(self):
        self.saved = tallyvane.Control
        tallyvane.Control = FakeControl
        FakeControl.made = []
        FakeControl.notices = []

    def tearDown(self):
        tallyvane.Control = self.saved

    def test_every_new_control_is_told_the_frame_window(self):
        for headless, answer, expected in ((False, XWindowStruct(0x3A00007), 0x3A00007), (True, None, 0)):
            with self.subTest(headless=headless):
                s = session.Session(Document(Window(answer)), headless)
                c = s._new_control()
                self.assertIn(("set_parent_window", expected), c.calls)
                # A control made again (after the server stopped) is told again.
                again = s._new_control()
                self.assertIsNot(again, c)
                self.assertIn(("set_parent_window", expected), again.calls)

    def test_each_macro_names_the_frame_it_runs_in_when_it_changed(self):
        # The document shown in a new window and its first window closed: the control's windows follow the frame.
        window = Window(XWindowStruct(0x3A00007))
        s = session.Session(Document(window), False)
        report = session.Report()
        c = s.ready(report)
        self.assertIs(c, FakeControl.made[-1])
        for answer in (XWindowStruct(0x3A00007), XWindowStruct(0x4C00011), XWindowStruct(0x4C00011), None):
            window.answer = answer
            self.assertIs(s.ready(report), c, "the control is kept")
        self.assertEqual(c.told_windows(), [0x3A00007, 0x4C00011, 0])
        self.assertEqual(report.text(), "")

    def test_a_crash_report_is_told_when_a_control_is_made(self):
        # Each new control asks the server (the first macro of a document, or the first after the server stopped);
        # the server tells each report once, so only the control that found one tells of it.
        notice = "Tallyvane XL stopped with an error when it last ran. It wrote a report of it: ..."
        FakeControl.notices = [notice, "", tallyvane.TallyvaneError(tallyvane.E_NOTIMPL, "not here")]
        s = session.Session(Document(Window(None)), True)
        for expected in (notice, "", ""):
            with self.subTest(expected=expected):
                report = session.Report()
                s.reload(report)
                self.assertEqual(report.text(), expected)
                self.assertTrue(s.loaded)
                self.assertIn(("take_crash_notice",), FakeControl.made[-1].calls)
        self.assertEqual(len(FakeControl.made), 3)

    def test_a_server_that_stopped_while_asked_is_told_as_such(self):
        FakeControl.notices = [tallyvane.TallyvaneError(tallyvane.E_SERVER_STOPPED, tallyvane.SERVER_STOPPED_TEXT)]
        s = session.Session(Document(Window(None)), True)
        report = session.Report()
        self.assertIsNone(s.ready(report))
        self.assertIsNone(s.control)
        self.assertIn(tallyvane.SERVER_STOPPED_TEXT, report.text())


if __name__ == "__main__":
    unittest.main()
