"""The server transport's life: the same answers as in process, a server that dies or breaks the protocol, a server
that is not there."""

import os
import signal
import subprocess
import sys
import tempfile
import textwrap
import unittest
from unittest import mock

from tests.support import (AREA_C5, COUNT_C7, CRLF, LENGTH_C6, SERVER, load_project, needs_library, needs_server,
                           project_data)

import tallyvane
from tallyvane import TallyvaneError, _server


class ServerLifeTest(unittest.TestCase):
    """Each test starts from no server and puts TVXL_SERVER back as it found it."""

    def setUp(self):
        _server.shutdown()
        self._saved = os.environ.get("TVXL_SERVER")
        self._dir = tempfile.TemporaryDirectory()

    def tearDown(self):
        _server.shutdown()
        if self._saved is None:
            os.environ.pop("TVXL_SERVER", None)
        else:
            os.environ["TVXL_SERVER"] = self._saved
        self._dir.cleanup()

    def script(self, name, text, mode=0o755):
        path = os.path.join(self._dir.name, name)
        with open(path, "w") as f:
            f.write(textwrap.dedent(text).lstrip())
        os.chmod(path, mode)
        return path

    def assertStopped(self, call, *args):
        with self.assertRaises(TallyvaneError) as caught:
            call(*args)
        self.assertEqual((caught.exception.hresult, caught.exception.text),
                         (0x800706BA, "The Tallyvane XL server stopped."))

    # --- a server that is not there ----------------------------------------------------------------------------

    def test_a_missing_server_names_TVXL_SERVER(self):
        for path in (os.path.join(self._dir.name, "tallyvane-server"),
                     self.script("not-a-program", "plain text\n", mode=0o644)):
            with self.subTest(path=path):
                os.environ["TVXL_SERVER"] = path
                with self.assertRaises(TallyvaneError) as caught:
                    tallyvane.Control()
                self.assertEqual(caught.exception.hresult, tallyvane.E_FILE_NOT_FOUND)
                self.assertIn("TVXL_SERVER", caught.exception.text)
                self.assertIn(path, caught.exception.text)

    def test_a_server_that_ends_at_once_stops_the_first_control(self):
        os.environ["TVXL_SERVER"] = self.script("ends", "#!/bin/sh\nexit 3\n")
        self.assertStopped(tallyvane.Control, True)

    # --- a real server that dies -------------------------------------------------------------------------------

    @needs_server
    def test_a_killed_server_stops_its_controls_and_the_next_control_starts_a_new_one(self):
        os.environ["TVXL_SERVER"] = SERVER
        first = tallyvane.Control()
        first.SRC = "C5"
        old = first._transport
        os.kill(old._proc.pid, signal.SIGKILL)
        self.assertStopped(getattr, first, "SRC")
        self.assertStopped(setattr, first, "SRC", "C6")
        self.assertIsNotNone(old._proc.poll(), "the dead server is reaped")
        second = tallyvane.Control()
        self.assertIsNot(second._transport, old)
        load_project(second)
        second.SRC = "C7"
        self.assertEqual(second.CellType, "Count")
        first.close()
        second.close()

    @needs_server
    def test_a_reply_that_is_not_json_or_none_at_all_stops_the_server(self):
        # A server in front of the real one that answers one request with a line that is not JSON, or ends without
        # answering it.
        proxy = self.script("failing-server", """
            #!/usr/bin/python3
            import os, subprocess, sys
            real = subprocess.Popen([%r], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
            for line in sys.stdin.buffer:
                if b"please vanish" in line:
                    os._exit(0)
                real.stdin.write(line)
                real.stdin.flush()
                reply = real.stdout.readline()
                sys.stdout.buffer.write(b"<html>Bad gateway</html>\\n" if b"please garble" in line else reply)
                sys.stdout.buffer.flush()
            """ % SERVER)
        os.environ["TVXL_SERVER"] = proxy
        for request in ("please garble", "please vanish"):
            with self.subTest(request=request):
                c = tallyvane.Control()
                c.SRC = "C5"
                self.assertEqual(c.SRC, "C5")
                transport = c._transport
                self.assertStopped(setattr, c, "SRC", request)
                self.assertIsNotNone(transport._proc.poll(), "the server is ended")
                self.assertStopped(getattr, c, "SRC")
                fresh = tallyvane.Control()
                self.assertIsNot(fresh._transport, transport)
                fresh.SRC = "C6"
                self.assertEqual(fresh.SRC, "C6")

    @needs_server
    def test_a_crash_report_is_told_once_naming_it_and_its_folder(self):
        # The server tells of the control's crash reports by the stand-in workbook's rule, in the data folder of the
        # server's own environment.
        os.environ["TVXL_SERVER"] = SERVER
        data = os.path.join(self._dir.name, "data")
        crashes = os.path.join(data, "Quarnstead", "TallyvaneXL", "crashdumps")
        os.makedirs(crashes)
        with mock.patch.dict(os.environ, {"XDG_DATA_HOME": data}):
            c = tallyvane.Control()
        self.assertEqual(c.take_crash_notice(), "")
        report = os.path.join(crashes, "20261214_101500123_VCL_std__runtime_error_4242.log")
        with open(report, "w") as f:
            f.write("=== Quarnstead crash log ===\r\n")
        told = c.take_crash_notice()
        self.assertIn(report, told)
        self.assertIn("folder " + crashes, told)
        self.assertEqual(c.take_crash_notice(), "", "told once")
        c.close()
        with self.assertRaises(TallyvaneError) as caught:
            c.take_crash_notice()
        self.assertEqual(caught.exception.hresult, tallyvane.E_POINTER)

    @needs_server
    def test_a_text_of_16_mb_goes_and_comes_back_whole(self):
        # Characters of one to four bytes, so the reply's pieces split them anywhere.
        os.environ["TVXL_SERVER"] = SERVER
        c = tallyvane.Control()
        big = ("Zeile 😀 ü" + CRLF) * (16_000_000 // 15)
        c.DefaultData = big
        self.assertEqual(c.DefaultData, big)
        # The next reply is read from where the long one ended.
        c.SRC = "C5"
        self.assertEqual(c.SRC, "C5")
        c.close()

    @needs_server
    def test_the_client_process_loads_no_library_of_its_own(self):
        # A spreadsheet's Python must not get Qt into its process: the server transport needs neither.
        child = textwrap.dedent("""
            import sys
            sys.path.insert(0, %r)
            import tallyvane
            c = tallyvane.Control()
            c.SRC = "B2"
            print(c.SRC)
            maps = open("/proc/self/maps").read()
            print("Qt6" in maps, "TallyvaneXL" in maps)
            """ % os.path.dirname(os.path.dirname(os.path.abspath(tallyvane.__file__))))
        env = dict(os.environ, TVXL_SERVER=SERVER)
        out = subprocess.run([sys.executable, "-c", child], env=env, capture_output=True, text=True, timeout=120)
        self.assertEqual(out.returncode, 0, out.stderr)
        self.assertEqual(out.stdout.split(), ["B2", "False", "False"])


def answers(c):
    """A run of calls of every kind of value, and their answers or errors, to compare across transports."""
    out = []

    def record(call, *args):
        try:
            out.append(call(*args))
        except TallyvaneError as e:
            out.append((e.hresult, e.text))

    c.set_interactive(False)
    load_project(c)
    for text in ("", "Walls", AREA_C5, LENGTH_C6, COUNT_C7, AREA_C5.replace(",OS", ",XL")):
        record(c.IsTallyvaneCell, text, -3, "s", "f", "t", False)
    for ref in ("C5", "C6", "C7", "Sheet 2!$E$1"):
        c.SRC = ref
        out.append((c.SRC, c.CellType, c.CellScale, c.FactorString, c.NewCell, c.Units, c.Scale, c.ScaleY, c.Factor,
                    c.Factory, c.LineColor, c.CellStyle, c.DrawingData))
    out.append((c.DrawingCount, c.VisibleDrawingCount, c.get_DrawingInfo(0), c.get_DrawingInfo(1), c.PathData,
                c.get_VisibleFullDrawingName(1), c.get_Hidden(1), c.DefaultData, c.UpdateRequired))
    # Doubles that need all 17 digits, in and out.
    c.Append("D5", AREA_C5.replace("C5=", "D5=").replace('1/4",48,2,RFU', '1/4",33.333333333333336,2,RFU'))
    c.SRC = "D5"
    out.append((c.Factor, c.FactorString))
    record(c.digitize_ChangeScale, 1, '1/4"', "", 0.1 + 0.2, 1e-300)
    record(c.digitize_ChangeStyle, 4)
    record(setattr, c, "DefaultData", project_data(drawing_count=9))
    record(c.get_DrawingInfo, -1)
    c.SRC = "F1"
    record(c.digitize_Area, 12.5)
    record(c.digitize_Count, 2.0)
    out.append(c.take_messages())
    return out


@needs_library
@needs_server
class SameAnswersTest(unittest.TestCase):
    def test_the_server_answers_as_the_library_does(self):
        here = tallyvane.Control(server=False)
        there = tallyvane.Control(server=True)
        try:
            expected = answers(here)
            got = answers(there)
        finally:
            here.close()
            there.close()
        self.assertEqual(len(got), len(expected))
        for k, (a, b) in enumerate(zip(got, expected)):
            with self.subTest(call=k):
                self.assertEqual(a, b)


if __name__ == "__main__":
    unittest.main()
