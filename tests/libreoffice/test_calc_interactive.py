#!/usr/bin/python3
"""A takeoff made by hand in Calc, under Xvfb: soffice shows the sample workbook, the Area macro is started through
UNO for an empty row, and xdotool finds the window "Digitizer Control (Area)", clicks four corners of a rectangle
in its drawing and presses Ctrl+F4 ("&Close (OK)"). The row then holds the area, "Area", the drawing's scale and
factor and a stored text the control recognises.

Environment as for test_calc_extension.py. Skips (exit 77) only when soffice is not installed.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest

SOURCE_DIR = os.environ.get("TVXL_SOURCE_DIR") or os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
EXT_DIR = os.path.join(SOURCE_DIR, "host", "libreoffice")
sys.path.insert(0, EXT_DIR)
sys.path.insert(0, os.path.join(EXT_DIR, "python", "pythonpath"))

if shutil.which("soffice") is None:
    print("SKIP: soffice is not installed (scripts/setup installs libreoffice-calc)")
    sys.exit(77)

import office  # noqa: E402
import sheet_to_ods  # noqa: E402

MACROS = "vnd.sun.star.script:tallyvane.oxt|python|Tallyvane.py$%s?language=Python&location=user:uno_packages"
CAPTION = "Digitizer Control (Area)"
QTY, TYPE, SCALE, FACTOR, TEXT = 2, 3, 4, 5, 6


def free_display():
    for n in range(90, 140):
        if not os.path.exists("/tmp/.X%d-lock" % n) and not os.path.exists("/tmp/.X11-unix/X%d" % n):
            return ":%d" % n
    raise RuntimeError("no free X display number")


def xdotool(*args, display, timeout=30):
    out = subprocess.run(["xdotool"] + [str(a) for a in args], env=dict(os.environ, DISPLAY=display),
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=timeout)
    return out.returncode, out.stdout


class InteractiveTakeoff(unittest.TestCase):
    def setUp(self):
        for tool in ("Xvfb", "xdotool"):
            self.assertIsNotNone(shutil.which(tool), "%s is not installed (scripts/setup installs it)" % tool)
        self.tmp = tempfile.mkdtemp(prefix="tvxl-calc-x-")
        self.addCleanup(shutil.rmtree, self.tmp, True)
        self.display = free_display()
        self.xvfb = subprocess.Popen(["Xvfb", self.display, "-screen", "0", "1600x1000x24", "-nolisten", "tcp"],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(self._stop_xvfb)
        for _ in range(100):
            if os.path.exists("/tmp/.X11-unix/X%s" % self.display[1:]):
                break
            time.sleep(0.1)

        out = subprocess.run([os.environ["TVXL_SAMPLE_PROJECT"], os.path.join(self.tmp, "sample")], check=True,
                             stdout=subprocess.PIPE, text=True, timeout=120,
                             env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
        self.project = sheet_to_ods.read_sheet_file(out.stdout.strip().splitlines()[-1])

        profile = os.path.join(self.tmp, "profile")
        self.log = open(os.path.join(self.tmp, "soffice.log"), "w+")
        self.addCleanup(self.log.close)
        oxt = os.environ["TVXL_OXT"]
        if not office.unopkg_refuses_user():
            office.install_extension(profile, oxt, log=self.log)
        env = dict(os.environ, DISPLAY=self.display, LC_ALL="C.UTF-8")
        env.pop("WAYLAND_DISPLAY", None)
        env.pop("QT_QPA_PLATFORM", None)
        self.office = office.Office(profile, env=env, log=self.log, headless=False)
        self.addCleanup(self.office.stop)
        self.office.connect()
        if office.unopkg_refuses_user():
            office.install_extension_in(self.office, oxt)
        doc = self.office.new_calc()
        sheet_to_ods.fill_document(doc, self.project)
        self.ods = os.path.join(self.tmp, "sample.ods")
        office.store_ods(doc, self.ods)
        doc.close(True)

    def _stop_xvfb(self):
        self.xvfb.terminate()
        try:
            self.xvfb.wait(10)
        except subprocess.TimeoutExpired:
            self.xvfb.kill()

    def macro(self, doc, name, *args):
        return doc.getScriptProvider().getScript(MACROS % name).invoke(args, (), ())[0]

    def test_area_clicked_in_the_takeoff_window_fills_the_row(self):
        doc = self.office.load(self.ods, hidden=False)
        self.addCleanup(doc.close, True)
        sheet = doc.getSheets().getByName("Takeoffs")
        row = max(sheet_to_ods.row_of(r["reference"]) for r in self.project["rows"]) + 1
        doc.getCurrentController().select(sheet.getCellByPosition(QTY, row))

        answer = {}
        t = threading.Thread(target=lambda: answer.setdefault("report", self.macro(doc, "area")), daemon=True)
        t.start()
        rc, out = xdotool("search", "--sync", "--onlyvisible", "--name", "^Digitizer Control \\(Area\\)$",
                          display=self.display, timeout=120)
        self.assertEqual(rc, 0, "the window %r did not show" % CAPTION)
        window = out.split()[0]
        time.sleep(1.5)  # the drawing is fitted once the window is shown
        _, geometry = xdotool("getwindowgeometry", "--shell", window, display=self.display)
        g = dict(line.split("=", 1) for line in geometry.split())
        x, y, w, h = (int(g[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))
        # A rectangle around the middle of the window, where the fitted drawing is.
        cx, cy, dx, dy = x + w // 2, y + h // 2, w // 10, h // 10
        for px, py in ((cx - dx, cy - dy), (cx + dx, cy - dy), (cx + dx, cy + dy), (cx - dx, cy + dy)):
            xdotool("mousemove", "--sync", px, py, display=self.display)
            xdotool("click", "1", display=self.display)
            time.sleep(0.3)
        xdotool("windowactivate", "--sync", window, display=self.display)
        xdotool("key", "--window", window, "ctrl+F4", display=self.display)
        t.join(60)
        self.assertFalse(t.is_alive(), "the takeoff window did not close")
        self.assertEqual(answer["report"], "")

        cells = sheet.getCellByPosition
        self.assertGreater(cells(QTY, row).getValue(), 0)
        self.assertEqual(cells(TYPE, row).getString(), "Area")
        drawing0 = self.project["rows"][0]
        self.assertEqual((cells(SCALE, row).getString(), cells(FACTOR, row).getString()),
                         (drawing0["scale"], drawing0["factor"]))
        text = cells(TEXT, row).getString()
        self.assertTrue(text.startswith("//Drawing Data//\n"), text[:40])
        ok = self.macro(doc, "control_member", "IsTallyvaneCell", text.replace("\n", "\r\n"), 0, "", "", "", False)
        self.assertEqual((ok[0], ok[4]), (True, "Area"))


if __name__ == "__main__":
    unittest.main(verbosity=2)
