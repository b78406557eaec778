#!/usr/bin/python3
"""The Calc extension in a real LibreOffice, headless.

One soffice for the whole test: a scratch profile gets tallyvane.oxt through unopkg, soffice --headless accepts a
pipe, and this UNO client makes a workbook of the sample project and runs the extension's macros through the
document's script provider. The control lives in tallyvane-server, started by the macros; TVXL_SERVER points at a
link to it that the test can take away.

Environment (set by ctest): TVXL_OXT, TVXL_SERVER, TVXL_SAMPLE_PROJECT (the sample project generator), and
TVXL_SOURCE_DIR. Skips (exit 77) only when soffice is not installed.
"""

import copy
import json
import math
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import textwrap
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
from tallyvane_calc.drawings import Record  # noqa: E402
from tallyvane_calc.texts import restore_crlf  # noqa: E402
from tallyvane_calc.windows import frame_window_id  # noqa: E402

MACROS = "vnd.sun.star.script:tallyvane.oxt|python|Tallyvane.py$%s?language=Python&location=user:uno_packages"
SERVER_NAME = "tallyvane-server"
STOPPED = "The Tallyvane XL server stopped."
# Columns of a takeoff row (from 0): description B, quantity C, type D, scale E, factor F, stored text G.
QTY, TYPE, SCALE, FACTOR, TEXT = 2, 3, 4, 5, 6
# The line naming the chosen drawing (row 2), an empty row above the headings (row 4) and the takeoffs (row 5 on).
LABEL_ROW, HEADING_ROW, FIRST_ROW = 1, 3, 4


def required_env(name):
    value = os.environ.get(name)
    if not value or not os.path.exists(value):
        raise RuntimeError("%s names nothing built: %r" % (name, value))
    return value


def server_pids(group):
    """Pids of the tallyvane-server processes in the soffice's process group."""
    pids = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            exe = os.readlink("/proc/%s/exe" % entry)
            if os.path.basename(exe).startswith(SERVER_NAME) and os.getpgid(int(entry)) == group:
                pids.append(int(entry))
        except OSError:
            continue
    return pids


def scratch_folders(root, server):
    """The control's per-user and machine folders under root, the machine folder holding the factory style sets
    beside the library as an installation puts them there."""
    env = {}
    for var, sub in (("XDG_CONFIG_HOME", "config"), ("XDG_DATA_HOME", "data"), ("XDG_STATE_HOME", "state"),
                     ("XDG_RUNTIME_DIR", "runtime"), ("TVXL_MACHINE_DIR", "machine")):
        path = os.path.join(root, sub)
        os.makedirs(path, mode=0o700, exist_ok=True)
        env[var] = path
    product = os.path.join(env["TVXL_MACHINE_DIR"], "Quarnstead", "Tallyvane XL")
    os.makedirs(product, exist_ok=True)
    factory = os.path.join(os.path.dirname(os.path.realpath(server)), "StyleSets.ini")
    if os.path.isfile(factory):
        shutil.copy(factory, product)
    return env


def with_fields(line, values):
    """A record or cell line with some of its comma separated values after "=" (counted from 1) replaced."""
    key, _, rest = line.partition("=")
    fields = rest.split(",")
    for n, value in values.items():
        fields[n - 1] = value
    return key + "=" + ",".join(fields)


def record_with(record, values, key=None):
    """A drawing record with its key and values (by field number) replaced in its first line."""
    lines = record.split("\r\n")
    first = with_fields(lines[0], values)
    if key is not None:
        first = key + "=" + first.partition("=")[2]
    return "\r\n".join([first] + lines[1:])


def text_on(text, reference, drawing, scale, factor):
    """A stored takeoff text moved to another cell, drawing and scale: its header line and its cell line say so."""
    lines = text.split("\r\n")
    out = []
    for line in lines:
        if line.startswith("1,="):
            line = "1,=1,%s,%s,4,OS" % (scale, factor)
        elif line.startswith("2,"):
            line = "2,%s=%s" % (reference, with_fields(line, {11: scale, 12: str(factor), 27: str(drawing)})
                                .partition("=")[2])
        out.append(line)
    return "\r\n".join(out)


def takeoff_of(text):
    """What makes a stored text the takeoff it is: its kind, scale, factor and drawing (cell line fields 6, 11, 12
    and 27) and its points."""
    line = next(l for l in text.split("\r\n") if l.startswith("2,"))
    fields = line.partition("=")[2].split(",")
    return [fields[n - 1] for n in (6, 11, 12, 27)], points(text)


def points(text):
    """The (kind, x, y) of the point lines of a stored text."""
    return [tuple(int(v) for v in l.split(",")[1:4]) for l in text.split("\r\n") if l.startswith("3,")]


def quantity_of(text, kind, factor, dpi, factor_y=None):
    """What the takeoff measures, worked out from its points: a pixel is factor / dpi inches on the ground across
    (factor_y / dpi down, when the drawing has a second scale); areas in square feet, lengths in feet, counts the
    points."""
    pts = [(x, y) for _, x, y in points(text)]
    inch, inch_y = factor / dpi, (factor if factor_y is None else factor_y) / dpi
    if kind == "Count":
        return len(pts)
    if kind == "Area":
        twice = sum(x0 * y1 - x1 * y0 for (x0, y0), (x1, y1) in zip(pts, pts[1:] + pts[:1]))
        return abs(twice) / 2 * inch * inch_y / 144
    return sum(math.hypot((x1 - x0) * inch, (y1 - y0) * inch_y) for (x0, y0), (x1, y1) in zip(pts, pts[1:])) / 12


class CalcExtension(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="tvxl-calc-")
        # unittest skips tearDownClass when setUpClass fails: the soffice started by then must not outlive the test.
        try:
            cls._set_up()
        except BaseException:
            cls.tearDownClass()
            raise

    @classmethod
    def _set_up(cls):
        oxt = required_env("TVXL_OXT")
        server = required_env("TVXL_SERVER")
        generator = required_env("TVXL_SAMPLE_PROJECT")
        # The macros find the server through a link the test can remove and put back.
        cls.bin = os.path.join(cls.tmp, "bin")
        os.makedirs(cls.bin)
        cls.server_link = os.path.join(cls.bin, SERVER_NAME)
        cls.server = os.path.realpath(server)
        os.symlink(cls.server, cls.server_link)

        sample_dir = os.path.join(cls.tmp, "sample")
        out = subprocess.run([generator, sample_dir], check=True, stdout=subprocess.PIPE, text=True, timeout=120,
                             env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
        cls.project = sheet_to_ods.read_sheet_file(out.stdout.strip().splitlines()[-1])
        assert len(cls.project["rows"]) >= 3 and cls.project["drawings"], "the sample project is not as expected"

        profile = os.path.join(cls.tmp, "profile")
        cls.log = open(os.path.join(cls.tmp, "soffice.log"), "w+")
        if not office.unopkg_refuses_user():
            office.install_extension(profile, oxt, log=cls.log)
        env = dict(os.environ, TVXL_SERVER=cls.server_link, LC_ALL="C.UTF-8", **scratch_folders(cls.tmp, server))
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        cls.office = office.Office(profile, env=env, log=cls.log)
        cls.office.connect()
        if office.unopkg_refuses_user():
            # unopkg installs for one user only when it is not run as root; the extension manager it drives is
            # asked directly then.
            office.install_extension_in(cls.office, oxt)

        # The sample workbook, its summary columns left empty for the reload to fill.
        doc = cls.office.new_calc()
        sheet_to_ods.fill_document(doc, cls.project, summaries=False)
        cls.ods = os.path.join(cls.tmp, "sample.ods")
        office.store_ods(doc, cls.ods)
        doc.close(True)

        # Two sheets: the sample plan at 1/4" (drawing 0) and a copy of it at 1/8" (drawing 1), each with an area,
        # a run and a count.
        cls.two = copy.deepcopy(cls.project)
        plan = cls.two["drawings"][0]
        name, page, folder = plan.split("=")[0].rsplit(",", 2)
        folder_path = cls.two["folders"].split("\r\n")[int(folder)]
        shutil.copy(os.path.join(folder_path, name), os.path.join(folder_path, "second-" + name))
        cls.two["drawings"] = [plan, record_with(plan, {1: "1", 8: '1/8"', 9: "96"},
                                                 key="second-%s,%s,%s" % (name, page, folder))]
        rows = cls.two["rows"]
        first = list(rows)
        for k, r in enumerate(first):
            reference = "C%d" % (5 + len(first) + k)
            moved = dict(r, reference=reference, description=r["description"] + " (sheet 2)",
                         cell=text_on(r["cell"], reference, 1, '1/8"', 96), scale='1/8"', factor="96.0000")
            moved["quantity"] = quantity_of(moved["cell"], r["type"], 96, 200)
            rows.append(moved)
        doc = cls.office.new_calc()
        sheet_to_ods.fill_document(doc, cls.two)
        cls.two_ods = os.path.join(cls.tmp, "two-sheets.ods")
        office.store_ods(doc, cls.two_ods)
        doc.close(True)

    @classmethod
    def tearDownClass(cls):
        if getattr(cls, "office", None):
            cls.office.stop()
        if getattr(cls, "log", None):
            cls.log.close()
        if os.environ.get("TVXL_KEEP_TEMP"):
            print("kept", cls.tmp)
        else:
            shutil.rmtree(cls.tmp, ignore_errors=True)

    # --- helpers -----------------------------------------------------------------------------------------------------

    def open(self, path):
        # Not hidden: the macros work on the document that is current, as they do when started from its menu.
        doc = self.office.load(path, hidden=False)
        self.addCleanup(doc.close, True)
        return doc

    def macro(self, doc, name, *args):
        script = doc.getScriptProvider().getScript(MACROS % name)
        result, _, _ = script.invoke(args, (), ())
        return result

    def member(self, doc, name, *args):
        return self.macro(doc, "control_member", name, *args)

    def takeoffs(self, doc):
        return doc.getSheets().getByName("Takeoffs")

    def row_cells(self, doc, row):
        sheet = self.takeoffs(doc)
        return [sheet.getCellByPosition(col, row).getString() for col in range(QTY, TEXT + 1)]

    def project_texts(self, doc):
        count = self.member(doc, "DrawingCount")
        return {"header": self.member(doc, "DefaultHeader"), "folders": self.member(doc, "PathData"),
                "drawings": [self.member(doc, "get_DrawingInfo", i) for i in range(count)]}

    def cell_texts(self, doc):
        texts = {}
        for r in self.project["rows"]:
            self.member(doc, "SRC", r["reference"])
            texts[r["reference"]] = self.member(doc, "DrawingData")
        return texts

    def kill_servers(self, sig=signal.SIGKILL):
        pids = server_pids(self.office.proc.pid)
        for pid in pids:
            os.kill(pid, sig)
        return pids

    def wait_servers_gone(self, pids):
        for pid in pids:
            for _ in range(100):
                try:
                    with open("/proc/%d/stat" % pid) as f:
                        if f.read().split(") ")[1].startswith("Z"):
                            break
                except OSError:
                    break
                time.sleep(0.05)

    # --- the tests, in the order they run ----------------------------------------------------------------------------

    def summaries(self, doc):
        return [self.row_cells(doc, sheet_to_ods.row_of(r["reference"]))[TYPE - QTY:FACTOR - QTY + 1]
                for r in self.project["rows"]]

    def test_1_opening_reloads_the_project_and_writes_the_summaries(self):
        doc = self.open(self.ods)
        # The job has handed the project over while the document opened, before any macro ran: the type, scale and
        # factor columns, empty in the file, hold what IsTallyvaneCell says of each row's text.
        self.assertEqual(self.summaries(doc), [[r["type"], r["scale"], r["factor"]] for r in self.project["rows"]])
        # Quantities carry a number format: two decimals, a count in whole units, each with its unit.
        sheet = self.takeoffs(doc)
        self.assertEqual([sheet.getCellByPosition(QTY, sheet_to_ods.row_of(r["reference"])).getString()
                          for r in self.project["rows"]], ["405.66 sq ft", "60.68 ft", "9 count"])
        # What the reload wrote is read from the document's own texts: the workbook is not changed by opening it.
        self.assertFalse(doc.isModified())
        self.assertEqual(self.macro(doc, "reload_project"), "")
        texts = self.project_texts(doc)
        # The header tells which drawing was shown last in this session: none yet after a reload.
        self.assertEqual(texts["header"].replace("LastDrawing=-1\r\n", "LastDrawing=0\r\n"), self.project["header"])
        self.assertEqual(texts["folders"], self.project["folders"])
        # A drawing record also tells whether its drawing is open now: its key (file, page, folder) is compared.
        self.assertEqual([d.split("=")[0] for d in texts["drawings"]],
                         [d.split("=")[0] for d in self.project["drawings"]])

    def test_2_cell_text_round_trip_is_byte_for_byte(self):
        doc = self.open(self.ods)
        written = self.cell_texts(doc)
        sheet = self.takeoffs(doc)
        for r in self.project["rows"]:
            with self.subTest(row=r["reference"]):
                text = written[r["reference"]]
                # The control writes CR LF after the marker; Calc keeps LF alone in the cell.
                self.assertTrue(text.startswith("//Drawing Data//\r\n"), repr(text[:40]))
                self.assertEqual(text, r["cell"])
                cell = sheet.getCellByPosition(TEXT, sheet_to_ods.row_of(r["reference"]))
                cell.setString(text)
                self.assertNotIn("\r", cell.getString())
                self.assertEqual(restore_crlf(cell.getString()).encode("utf-8"), text.encode("utf-8"))
        # Appended again from the cells, the control gives the same texts back.
        self.assertEqual(self.macro(doc, "reload_project"), "")
        again = self.cell_texts(doc)
        for ref, text in written.items():
            self.assertEqual(again[ref].encode("utf-8"), text.encode("utf-8"), ref)

    def test_3_stored_closed_and_reopened_loads_the_same_project(self):
        doc = self.office.load(self.ods, hidden=False)
        before = (self.project_texts(doc), self.cell_texts(doc), self.summaries(doc))
        # Stored without the summaries, so that the reopened document shows whether the job ran, and with the
        # quantities in the number formats of a workbook written before units were shown.
        from com.sun.star.lang import Locale
        plain = doc.getNumberFormats().queryKey("0.00", Locale(), False)
        for r in self.project["rows"]:
            row = sheet_to_ods.row_of(r["reference"])
            for col in (TYPE, SCALE, FACTOR):
                self.takeoffs(doc).getCellByPosition(col, row).setString("")
            self.takeoffs(doc).getCellByPosition(QTY, row).NumberFormat = plain
        copy = os.path.join(self.tmp, "reopened.ods")
        office.store_ods(doc, copy)
        doc.close(True)
        doc = self.open(copy)
        summaries = self.summaries(doc)
        self.assertEqual((self.project_texts(doc), self.cell_texts(doc), summaries), before)
        self.assertEqual([self.takeoffs(doc).getCellByPosition(QTY, sheet_to_ods.row_of(r["reference"])).getString()
                          for r in self.project["rows"]], ["405.66 sq ft", "60.68 ft", "9 count"])

    def test_4_an_edited_project_sheet_loads_what_is_left(self):
        doc = self.office.load(self.ods, hidden=False)
        clean = self.project_texts(doc)
        clean_cells = self.cell_texts(doc)
        project = doc.getSheets().getByName("Tallyvane Project")
        keys = {project.getCellByPosition(0, r).getString(): r for r in range(20)}
        # The row naming the description column deleted, a number in place of the takeoff sheet's name.
        project.getRows().removeByIndex(keys["Description Column"], 1)
        keys = {project.getCellByPosition(0, r).getString(): r for r in range(20)}
        project.getCellByPosition(1, keys["Takeoff Sheet"]).setValue(42)
        rows = [sheet_to_ods.row_of(r["reference"]) for r in self.project["rows"]]
        sheet = self.takeoffs(doc)
        # The first takeoff's text cut short before its second line, the second's replaced by a number.
        first = sheet.getCellByPosition(TEXT, rows[0])
        first.setString(first.getString()[:25])
        sheet.getCellByPosition(TEXT, rows[1]).setValue(7)
        edited = os.path.join(self.tmp, "edited.ods")
        office.store_ods(doc, edited)
        doc.close(True)

        doc = self.open(edited)
        report = self.macro(doc, "reload_project")
        self.assertIn('the row "Description Column" is missing', report)
        self.assertIn('row %d (Takeoff Sheet): a number where a text belongs' % (keys["Takeoff Sheet"] + 1), report)
        self.assertIn('Row %d of "Takeoffs": the stored text is not a takeoff' % (rows[0] + 1), report)
        self.assertIn('Row %d of "Takeoffs": the stored text is a number' % (rows[1] + 1), report)
        # The rest is loaded: the drawings, and the third takeoff with its summaries.
        self.assertEqual(self.project_texts(doc)["drawings"], clean["drawings"])
        third = self.project["rows"][2]
        self.member(doc, "SRC", third["reference"])
        self.assertEqual(self.member(doc, "DrawingData"), clean_cells[third["reference"]])
        self.assertEqual(self.row_cells(doc, rows[2])[TYPE - QTY:FACTOR - QTY + 1],
                         [third["type"], third["scale"], third["factor"]])

    def test_5_server_killed_during_a_takeoff_leaves_the_row(self):
        doc = self.open(self.ods)
        loaded = (self.project_texts(doc), self.cell_texts(doc))
        row = sheet_to_ods.row_of(self.project["rows"][0]["reference"])
        before = self.row_cells(doc, row)
        doc.getCurrentController().select(self.takeoffs(doc).getCellByPosition(QTY, row))
        # The server is held still, the takeoff sent, and the server killed while the macro waits for its answer.
        pids = self.kill_servers(signal.SIGSTOP)
        self.assertTrue(pids, "no tallyvane-server runs under soffice")
        answer = {}
        t = threading.Thread(target=lambda: answer.setdefault("report", self.macro(doc, "area")))
        t.start()
        time.sleep(1.0)
        self.assertTrue(t.is_alive(), "the takeoff did not wait for the server")
        for pid in pids:
            os.kill(pid, signal.SIGKILL)
            os.kill(pid, signal.SIGCONT)
        t.join(60)
        self.assertFalse(t.is_alive())
        self.assertIn(STOPPED, answer["report"])
        self.assertIn("The row was left as it was.", answer["report"])
        self.assertEqual(self.row_cells(doc, row), before)
        # The next call starts a new server, which gets the project again.
        self.assertEqual((self.project_texts(doc), self.cell_texts(doc)), loaded)

    def test_5a_what_is_typed_into_calc_during_a_takeoff_runs_nothing(self):
        doc = self.open(self.ods)
        self.member(doc, "DrawingCount")
        row = sheet_to_ods.row_of(self.project["rows"][0]["reference"])
        before = self.row_cells(doc, row)
        self.select(doc, row)
        frame = doc.getCurrentController().getFrame()
        window = frame.getContainerWindow()
        # The server held still, so that the takeoff waits as it does while its window is open.
        pids = self.kill_servers(signal.SIGSTOP)
        self.assertTrue(pids, "no tallyvane-server runs under soffice")
        answer = {}
        t = threading.Thread(target=lambda: answer.setdefault("report", self.macro(doc, "area")))
        t.start()
        try:
            waited = time.monotonic() + 30
            while window.isEnabled() and t.is_alive() and time.monotonic() < waited:
                time.sleep(0.05)
            self.assertFalse(window.isEnabled(), "Calc's window takes input during the takeoff")
            # Meanwhile the estimator types a number and Enter into the selected quantity cell.
            import uno
            toolkit = self.office.ctx.ServiceManager.createInstanceWithContext("com.sun.star.awt.Toolkit",
                                                                             self.office.ctx)
            for code, char in ((uno.getConstantByName("com.sun.star.awt.Key.NUM7"), "7"),
                               (uno.getConstantByName("com.sun.star.awt.Key.RETURN"), "\r")):
                key = uno.createUnoStruct("com.sun.star.awt.KeyEvent")
                key.Source, key.KeyCode, key.KeyChar = frame.getComponentWindow(), code, char
                toolkit.keyPress(key)
                toolkit.keyRelease(key)
            time.sleep(0.5)
        finally:
            for pid in pids:
                os.kill(pid, signal.SIGCONT)
        t.join(60)
        self.assertFalse(t.is_alive())
        self.assertIn("cannot show a window", answer["report"])
        self.assertTrue(window.isEnabled())
        self.assertEqual(self.row_cells(doc, row), before)

    def test_5b_the_control_is_told_the_frame_window_calc_gives(self):
        # A real frame answers the question; headless it has no window to name, and the control is told none.
        doc = self.open(self.ods)
        window_id = frame_window_id(doc)
        self.assertIsInstance(window_id, int)
        self.assertGreaterEqual(window_id, 0)
        # The document's control was handed it when the document opened, and works on as before.
        self.assertEqual(self.member(doc, "DrawingCount"), len(self.project["drawings"]))
        # What the macros ask of the server, logged by a server in front of the real one: the next control made is
        # told the frame's window.
        requests = self.logged_requests(doc, lambda: self.assertEqual(self.macro(doc, "reload_project"), ""))
        told = [r["value"] for r in requests if r.get("op") == "set_parent_window"]
        self.assertEqual(told, [window_id], requests)
        if window_id == 0:
            print("NOTE: headless, the frame has no window id: the control was told none (0); a real id is checked "
                  "only with a display", file=sys.stderr, flush=True)

    def logged_requests(self, doc, action):
        """The requests the macros send while action runs, to a server that logs them in front of the real one
        (started for it: the servers running are stopped first, and after it, so the real one serves again)."""
        log = os.path.join(self.tmp, "requests.log")
        proxy = os.path.join(self.bin, "logging-server")
        # It ends as soon as the real server does, so that the macros see the server stop.
        with open(proxy, "w") as f:
            f.write(textwrap.dedent("""\
                #!/usr/bin/python3
                import os, subprocess, sys, threading
                real = subprocess.Popen([%r], stdin=subprocess.PIPE)
                threading.Thread(target=lambda: os._exit(real.wait()), daemon=True).start()
                with open(%r, "ab") as log:
                    for line in sys.stdin.buffer:
                        log.write(line)
                        log.flush()
                        real.stdin.write(line)
                        real.stdin.flush()
                real.stdin.close()
                os._exit(real.wait())
                """) % (self.server, log))
        os.chmod(proxy, 0o755)
        os.unlink(self.server_link)
        os.symlink(proxy, self.server_link)
        try:
            # A macro that makes a new control finds the server gone and starts the logging one.
            self.wait_servers_gone(self.kill_servers())
            action()
        finally:
            os.unlink(self.server_link)
            os.symlink(self.server, self.server_link)
            self.wait_servers_gone(self.kill_servers())
            self.assertEqual(self.macro(doc, "reload_project"), "")
        with open(log, encoding="utf-8") as f:
            return [json.loads(line) for line in f if line.strip()]

    def test_5c_a_crash_report_is_told_once_by_the_next_control(self):
        # A report the control left in its crash folder (under the scratch data folder the server got) is told of
        # by the next control the macros make, naming it and the folder, and only once.
        doc = self.open(self.ods)
        self.member(doc, "DrawingCount")
        crashes = os.path.join(self.tmp, "data", "Quarnstead", "TallyvaneXL", "crashdumps")
        os.makedirs(crashes, exist_ok=True)
        report = os.path.join(crashes, "20261214_101500123_VCL_std__runtime_error_4242.log")
        with open(report, "w") as f:
            f.write("=== Quarnstead crash log ===\r\n")
        told = self.macro(doc, "reload_project")
        self.assertIn(report, told)
        self.assertIn("folder " + crashes, told)
        self.assertEqual(self.macro(doc, "reload_project"), "")

    def test_6_a_missing_server_is_named_with_tvxl_server(self):
        doc = self.open(self.ods)
        self.member(doc, "DrawingCount")
        row = sheet_to_ods.row_of(self.project["rows"][1]["reference"])
        before = self.row_cells(doc, row)
        os.unlink(self.server_link)
        try:
            self.wait_servers_gone(self.kill_servers())
            doc.getCurrentController().select(self.takeoffs(doc).getCellByPosition(QTY, row))
            report = self.macro(doc, "area")
            self.assertIn(STOPPED, report)
            # The control is gone; the next macro needs a new server, and there is none to start.
            report = self.macro(doc, "area")
            self.assertIn("TVXL_SERVER", report)
            self.assertEqual(self.row_cells(doc, row), before)
        finally:
            os.symlink(self.server, self.server_link)
        # With the server back the document works again.
        self.assertEqual(self.member(doc, "DrawingCount"), len(self.project["drawings"]))

    # --- rows that move, the chosen drawing, scale changes ---------------------------------------------------------

    def rows_by_description(self, doc):
        """description -> [quantity, type, scale, factor, stored text] of every takeoff row."""
        sheet = self.takeoffs(doc)
        out = {}
        for row in range(4, 40):
            description = sheet.getCellByPosition(1, row).getString()
            if description:
                cells = [sheet.getCellByPosition(col, row) for col in range(QTY, TEXT + 1)]
                out[description] = [cells[0].getValue()] + [restore_crlf(c.getString()) for c in cells[1:]]
        return out

    def row_of_description(self, doc, description):
        sheet = self.takeoffs(doc)
        return next(r for r in range(4, 40) if sheet.getCellByPosition(1, r).getString() == description)

    def select(self, doc, row):
        doc.getCurrentController().select(self.takeoffs(doc).getCellByPosition(QTY, row))

    def sort_rows(self, doc, first_column, last_column, ascending=True):
        """The takeoff rows' cells of the columns given sorted by description, as Data > Sort does with that
        selection."""
        sheet = self.takeoffs(doc)
        last = FIRST_ROW + len(self.two["rows"]) - 1
        block = sheet.getCellRangeByPosition(first_column, FIRST_ROW, last_column, last)
        import uno
        from com.sun.star.table import TableSortField
        by = TableSortField()
        by.Field = 1 - first_column
        by.IsAscending = ascending
        fields = office.prop("SortFields", uno.Any("[]com.sun.star.table.TableSortField", (by,)))
        uno.invoke(block, "sort", ((fields,),))

    def sort_and_insert(self, doc):
        """The takeoff rows sorted by description and an empty row put in after the first."""
        self.sort_rows(doc, 0, TEXT)
        self.takeoffs(doc).getRows().insertByIndex(5, 1)

    def dispatch(self, doc, command):
        helper = self.office.ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.DispatchHelper",
                                                                         self.office.ctx)
        helper.executeDispatch(doc.getCurrentController().getFrame(), command, "", 0, ())

    def takeoff_on(self, doc, row, kind):
        """A takeoff of another kind than the row's asked on the row (the window cannot open headless): the report,
        and the takeoff the control then holds at the row's address."""
        self.select(doc, row)
        report = self.macro(doc, "area" if kind == "Count" else "count")
        return report, self.member(doc, "DrawingData")

    def test_7_a_moved_row_is_taken_off_on_its_own_takeoff(self):
        doc = self.open(self.two_ods)
        self.assertEqual(self.macro(doc, "reload_project"), "")
        before = self.rows_by_description(doc)
        self.sort_and_insert(doc)
        # Calc moved each row with its texts; the control still holds every cell at the address it had.
        self.assertEqual(self.rows_by_description(doc), before)

        # Every row now sits where the control loaded another row's takeoff (of the other drawing, or of another
        # kind), or where it loaded none. A takeoff asked on it starts from the row's own takeoff, on the row's own
        # drawing (without a display the takeoff window then fails, and nothing is written).
        for r in self.two["rows"]:
            with self.subTest(row=r["description"]):
                row = self.row_of_description(doc, r["description"])
                self.assertNotEqual(row, sheet_to_ods.row_of(r["reference"]))
                self.select(doc, row)
                self.assertIn("cannot show a window", self.macro(doc, "area" if r["type"] == "Count" else "count"))
                self.assertEqual(takeoff_of(self.member(doc, "DrawingData")), takeoff_of(r["cell"]))
                self.assertEqual(self.member(doc, "VisibleDrawingIndex"), 1 if "(sheet 2)" in r["description"] else 0)

        # The empty row put in holds no takeoff, although a cell was loaded at its address: a takeoff there starts
        # a new cell on the chosen drawing.
        for chosen in (1, 0):
            self.assertEqual(self.macro(doc, "choose_drawing_at", chosen), "")
            self.select(doc, 5)
            report = self.macro(doc, "area")
            self.assertNotIn("This cell currently contains", report)
            self.assertTrue(self.member(doc, "NewCell"))
            self.assertEqual(self.member(doc, "VisibleDrawingIndex"), chosen)
        self.assertEqual(self.rows_by_description(doc), before)
        self.assertEqual(self.row_cells(doc, 5), ["", "", "", "", ""])

        # Drawing 1's scale changed: every row of it, wherever it went, is measured again from its own points; the
        # rows of drawing 0 stay as they were.
        record = self.member(doc, "get_DrawingInfo", 1)
        self.member(doc, "put_DrawingInfo", 1, record_with(record, {8: '1/16"', 9: "192"}))
        self.assertIn("Measured again", self.macro(doc, "read_back_rows"))
        after = self.rows_by_description(doc)
        for r in self.two["rows"]:
            with self.subTest(row=r["description"]):
                if "(sheet 2)" not in r["description"]:
                    self.assertEqual(after[r["description"]], before[r["description"]])
                    continue
                quantity, kind, scale, _, text = after[r["description"]]
                self.assertEqual((kind, scale), (r["type"], '1/16"'))
                self.assertEqual(points(text), points(r["cell"]))
                self.assertAlmostEqual(quantity, quantity_of(r["cell"], r["type"], 192, 200), places=6)

    def expect_own_takeoffs(self, doc):
        """A takeoff asked on each row, wherever it went, starts from the row's own takeoff."""
        for r in self.two["rows"]:
            with self.subTest(row=r["description"]):
                report, held = self.takeoff_on(doc, self.row_of_description(doc, r["description"]), r["type"])
                self.assertIn("cannot show a window", report)
                self.assertEqual(takeoff_of(held), takeoff_of(r["cell"]))

    def test_7a_a_sort_of_the_columns_shown_refuses_rows_beside_another_rows_takeoff(self):
        doc = self.open(self.two_ods)
        self.assertEqual(self.macro(doc, "reload_project"), "")
        # Data > Sort on the columns the estimator sees (B to F), the hidden stored texts left where they were.
        self.sort_rows(doc, 1, FACTOR, ascending=False)
        sheet = self.takeoffs(doc)
        refused = []
        for r in self.two["rows"]:
            with self.subTest(row=r["description"]):
                row = self.row_of_description(doc, r["description"])
                cells = self.row_cells(doc, row)
                own = restore_crlf(sheet.getCellByPosition(TEXT, row).getString()) == r["cell"]
                report, held = self.takeoff_on(doc, row, r["type"])
                if own:
                    self.assertIn("cannot show a window", report)
                    self.assertEqual(takeoff_of(held), takeoff_of(r["cell"]))
                else:
                    # Another row's takeoff is beside it: refused before the takeoff was asked, and the report says
                    # how to put it right.
                    refused.append(r["description"])
                    self.assertIn('Row %d of "Takeoffs" is not the row its takeoff' % (row + 1), report)
                    self.assertIn("Edit > Undo", report)
                    self.assertNotIn("cannot show a window", report)
                self.assertEqual(self.row_cells(doc, row), cells)
        self.assertTrue(refused)
        # Printing them stops before anything is measured again or printed.
        doc.getCurrentController().select(
            sheet.getCellRangeByPosition(QTY, FIRST_ROW, QTY, FIRST_ROW + len(self.two["rows"]) - 1))
        report = self.macro(doc, "print_takeoffs")
        self.assertIn("is not the row its takeoff", report)
        self.assertNotIn("cannot show a window", report)

        # A scale change measures no row from another row's takeoff: those rows are named and keep what they show.
        shown = {d: v[:4] for d, v in self.rows_by_description(doc).items()}
        record = self.member(doc, "get_DrawingInfo", 1)
        self.member(doc, "put_DrawingInfo", 1, record_with(record, {8: '1/16"', 9: "192"}))
        report = self.macro(doc, "read_back_rows")
        after = self.rows_by_description(doc)
        for d in refused:
            with self.subTest(rescaled=d):
                self.assertIn('Row %d of "Takeoffs" is not the row' % (self.row_of_description(doc, d) + 1), report)
                self.assertEqual(after[d][:4], shown[d])

        # Stored and opened again: the rows that are not their takeoff's are told and not loaded, and what they show
        # is not overwritten by the summaries of the text beside them.
        kept = os.path.join(self.tmp, "sorted-columns.ods")
        office.store_ods(doc, kept)
        doc = self.open(kept)
        shown = {d: v[:4] for d, v in self.rows_by_description(doc).items()}
        report = self.macro(doc, "reload_project")
        self.assertIn("Its takeoff was not loaded.", report)
        self.assertEqual({d: v[:4] for d, v in self.rows_by_description(doc).items()}, shown)

    def test_7b_undone_the_sort_gives_every_row_its_takeoff_again(self):
        doc = self.open(self.two_ods)
        self.assertEqual(self.macro(doc, "reload_project"), "")
        before = self.rows_by_description(doc)
        self.sort_rows(doc, 1, FACTOR, ascending=False)
        doc.getUndoManager().undo()
        self.assertEqual(self.rows_by_description(doc), before)
        self.expect_own_takeoffs(doc)

    def test_7c_a_sort_from_one_cell_sorts_whole_rows_under_their_headings(self):
        doc = self.open(self.two_ods)
        sheet = self.takeoffs(doc)
        # A workbook of an older version named the chosen drawing in the row just above the headings.
        sheet.getCellByPosition(1, HEADING_ROW - 1).setString("New rows are taken off on drawing 1: sample-plan.tif")
        self.assertEqual(self.macro(doc, "reload_project"), "")
        above = [[sheet.getCellByPosition(col, row).getString() for col in range(0, TEXT + 1)]
                 for row in range(0, HEADING_ROW + 1)]
        height = sheet.getRows().getByIndex(HEADING_ROW).Height
        before = self.rows_by_description(doc)
        # One cell of the descriptions selected, Data > Sort Descending: Calc takes the rows around it.
        doc.getCurrentController().select(sheet.getCellByPosition(1, FIRST_ROW + 1))
        self.dispatch(doc, ".uno:SortDescending")
        rows = [self.row_of_description(doc, r["description"]) for r in self.two["rows"]]
        self.assertEqual(sorted(rows), list(range(FIRST_ROW, FIRST_ROW + len(rows))))
        self.assertNotEqual(rows, sorted(rows))
        # The headings and the line naming the chosen drawing stayed where they were, and the line moved up with the
        # row above the headings left empty.
        self.assertEqual([[sheet.getCellByPosition(col, row).getString() for col in range(0, TEXT + 1)]
                          for row in range(0, HEADING_ROW + 1)], above)
        self.assertTrue(sheet.getCellByPosition(1, LABEL_ROW).getString().startswith("New rows are taken off on"))
        self.assertEqual(sheet.getCellByPosition(1, HEADING_ROW - 1).getType().value, "EMPTY")
        self.assertEqual(self.rows_by_description(doc), before)
        # No row grew to the lines of its hidden text.
        self.assertEqual([sheet.getRows().getByIndex(r).Height for r in range(HEADING_ROW, FIRST_ROW + len(rows))],
                         [height] * (len(rows) + 1))
        self.expect_own_takeoffs(doc)

    def test_8_a_scale_change_measures_the_drawings_rows_again(self):
        doc = self.open(self.ods)
        self.assertEqual(self.macro(doc, "reload_project"), "")
        before = self.rows_by_description(doc)
        # Nothing differs from the drawing's scale: nothing is measured again.
        self.assertEqual(self.macro(doc, "read_back_rows"), "")
        self.assertEqual(self.rows_by_description(doc), before)
        record = self.member(doc, "get_DrawingInfo", 0)
        self.member(doc, "put_DrawingInfo", 0, record_with(record, {8: '1/8"', 9: "96"}))
        self.macro(doc, "read_back_rows")
        after = self.rows_by_description(doc)
        formats = doc.getNumberFormats()
        for r in self.project["rows"]:
            with self.subTest(row=r["description"]):
                quantity, kind, scale, _, text = after[r["description"]]
                self.assertEqual((kind, scale), (r["type"], '1/8"'))
                self.assertAlmostEqual(quantity, quantity_of(r["cell"], r["type"], 96, 200), places=6)
                # The row's text now carries the drawing's scale and is what the control holds for it.
                self.member(doc, "SRC", r["reference"])
                self.assertEqual((self.member(doc, "Scale"), self.member(doc, "Factor")), ('1/8"', 96.0))
                self.assertEqual(self.member(doc, "DrawingData"), text)
                cell = self.takeoffs(doc).getCellByPosition(QTY, sheet_to_ods.row_of(r["reference"]))
                self.assertEqual(formats.getByKey(cell.NumberFormat).FormatString,
                                 {"Count": '0" count"', "Area": '0.00" sq ft"'}.get(r["type"], '0.00" ft"'))
        self.assertEqual(Record(self.member(doc, "get_DrawingInfo", 0)).scale, '1/8"')

        # Print brings the rows it prints in line first, so that the printout shows the sheet's quantities (the
        # preview itself cannot open headless).
        record = self.member(doc, "get_DrawingInfo", 0)
        self.member(doc, "put_DrawingInfo", 0, record_with(record, {8: '1/16"', 9: "192"}))
        first, last = (sheet_to_ods.row_of(r["reference"]) for r in (self.project["rows"][0], self.project["rows"][1]))
        doc.getCurrentController().select(self.takeoffs(doc).getCellRangeByPosition(QTY, first, QTY, last))
        self.macro(doc, "print_takeoffs")
        printed = self.rows_by_description(doc)
        for r in self.project["rows"]:
            with self.subTest(printed=r["description"]):
                if r is self.project["rows"][2]:
                    self.assertEqual(printed[r["description"]], after[r["description"]])
                    continue
                self.assertEqual(printed[r["description"]][2], '1/16"')
                self.assertAlmostEqual(printed[r["description"]][0], quantity_of(r["cell"], r["type"], 192, 200),
                                       places=6)

    def test_8a_a_dual_scale_drawings_rows_are_measured_at_both_scales_or_kept(self):
        doc = self.open(self.ods)
        self.assertEqual(self.macro(doc, "reload_project"), "")
        before = self.rows_by_description(doc)
        # The plan given a second scale, down the sheet: 1/8" = 1'-0" (factor 96) beside 1/4" (48) across.
        record = self.member(doc, "get_DrawingInfo", 0)
        self.member(doc, "put_DrawingInfo", 0, record_with(record, {33: "1", 35: '1/8"', 36: "96"}))
        report = self.macro(doc, "read_back_rows")
        after = self.rows_by_description(doc)
        for r in self.project["rows"]:
            with self.subTest(row=r["description"]):
                row = sheet_to_ods.row_of(r["reference"])
                if 'Row %d of "Takeoffs" could not be measured again' % (row + 1) in report:
                    self.assertEqual(after[r["description"]], before[r["description"]])
                else:
                    # Measured again: at both scales, never at the first one alone.
                    self.assertAlmostEqual(after[r["description"]][0],
                                           quantity_of(r["cell"], r["type"], 48, 200, factor_y=96), places=6)

    def test_8b_showing_and_printing_change_nothing_to_save(self):
        doc = self.open(self.ods)
        self.assertFalse(doc.isModified())
        # After the reload the header names no drawing as shown last; the sheet's names the plan. That alone is no
        # change of the project.
        self.assertIn("LastDrawing=-1\r\n", self.member(doc, "DefaultHeader"))
        self.assertIn("cannot show a window", self.macro(doc, "setup"))
        self.assertFalse(doc.isModified())
        # A takeoff on each row (its window cannot open headless), then the rows printed (nor can the preview):
        # the document changes only when the control's drawing records did.
        records = self.project_texts(doc)["drawings"]
        sheet = self.takeoffs(doc)
        rows = [sheet_to_ods.row_of(r["reference"]) for r in self.project["rows"]]
        for row, r in zip(rows, self.project["rows"]):
            self.takeoff_on(doc, row, r["type"])
        doc.getCurrentController().select(sheet.getCellRangeByPosition(QTY, rows[0], QTY, rows[-1]))
        self.macro(doc, "print_takeoffs")
        self.assertEqual(doc.isModified(), self.project_texts(doc)["drawings"] != records)

    def test_9_the_chosen_drawing_is_kept_and_follows_its_drawing(self):
        doc = self.office.load(self.two_ods, hidden=False)
        self.assertEqual(self.macro(doc, "reload_project"), "")
        label = self.takeoffs(doc).getCellByPosition(1, LABEL_ROW)
        # None chosen yet: the first drawing shown.
        self.assertTrue(label.getString().startswith("New rows are taken off on drawing 1: sample-plan"),
                        label.getString())
        self.assertEqual(self.macro(doc, "choose_drawing_at", 1), "")
        self.assertTrue(label.getString().startswith("New rows are taken off on drawing 2: second-"),
                        label.getString())
        self.assertIn("There is no drawing 2", self.macro(doc, "choose_drawing_at", 2))
        self.assertIn("only when Calc has a display", self.macro(doc, "choose_drawing"))
        kept = os.path.join(self.tmp, "chosen.ods")
        office.store_ods(doc, kept)
        doc.close(True)

        doc = self.open(kept)
        label = self.takeoffs(doc).getCellByPosition(1, LABEL_ROW)
        self.assertTrue(label.getString().startswith("New rows are taken off on drawing 2: second-"))
        empty = 4 + len(self.two["rows"])

        def new_row_drawing():
            self.select(doc, empty)
            report = self.macro(doc, "area")
            self.assertTrue(self.member(doc, "NewCell"))
            return self.member(doc, "VisibleDrawingIndex"), report

        self.assertEqual(new_row_drawing(), (1, "Tallyvane XL cannot show a window without a display."))
        # A drawing added to the project keeps the choice where it was; the drawing before it hidden moves it up
        # the list.
        project = doc.getSheets().getByName("Tallyvane Project")
        end = project.createCursor()
        end.gotoEndOfUsedArea(False)
        row = end.getRangeAddress().EndRow + 1
        project.getCellByPosition(0, row).setString("Drawing")
        project.getCellByPosition(1, row).setValue(2)
        project.getCellByPosition(2, row).setString(
            record_with(self.member(doc, "get_DrawingInfo", 0), {1: "2"}, key="third.tif,1,0"))
        self.assertEqual(self.macro(doc, "reload_project"), "")
        self.assertEqual(self.member(doc, "DrawingCount"), 3)
        self.assertEqual(new_row_drawing()[0], 1)
        self.member(doc, "put_DrawingInfo", 0, record_with(self.member(doc, "get_DrawingInfo", 0), {29: "1"}))
        self.assertEqual(new_row_drawing()[0], 0)
        self.assertTrue(label.getString().startswith("New rows are taken off on drawing 1: second-"))
        # The chosen drawing hidden itself: new rows go on the first drawing shown, and the report says so.
        self.member(doc, "put_DrawingInfo", 1, record_with(self.member(doc, "get_DrawingInfo", 1), {29: "1"}))
        place, report = new_row_drawing()
        self.assertEqual(place, 0)
        self.assertIn("is hidden or no longer in the project", report)
        self.assertTrue(label.getString().startswith("New rows are taken off on drawing 1: third.tif"))

    def test_9a_a_new_document_without_drawings_has_none_to_choose(self):
        doc = self.office.new_calc(hidden=False)
        self.addCleanup(doc.close, True)
        sheet = doc.getSheets().getByIndex(0)
        doc.getCurrentController().select(sheet.getCellByPosition(QTY, 4))
        self.assertIn("Please load a drawing before digitizing.", self.macro(doc, "area"))
        self.assertEqual(sheet.getCellByPosition(QTY, 4).getType().value, "EMPTY")
        self.assertEqual(sheet.getCellByPosition(1, LABEL_ROW).getString(),
                         "New rows: no drawing chosen (Tallyvane > Choose Drawing)")
        self.assertIn("no drawing to choose", self.macro(doc, "choose_drawing_at", 0))
        self.assertTrue(doc.getSheets().hasByName("Tallyvane Project"))


if __name__ == "__main__":
    unittest.main(verbosity=2)
