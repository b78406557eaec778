#!/usr/bin/python3
"""The control of a Calc document is told the window of the document's frame, without an office: small stand-ins
for the frame's window and for the control."""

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
    def __init__(self, window):
        self.window = window
        self.RuntimeUID = "doc"

    def getCurrentController(self):
        return types.SimpleNamespace(getFrame=lambda: types.SimpleNamespace(
            getContainerWindow=lambda: self.window))

    def isModified(self):
        return False


class FakeControl:
    made = []

    def __init__(self, server=None):
        self.server = server
        self.calls = []
        FakeControl.made.append(self)

    def set_interactive(self, interactive):
        self.calls.append(("set_interactive", interactive))

    def set_parent_window(self, window_id):
        self.calls.append(("set_parent_window", window_id))

    def close(self):
        pass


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


if __name__ == "__main__":
    unittest.main()
