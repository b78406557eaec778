#!/usr/bin/python3
"""The Calc extension in a real LibreOffice, headless.

One soffice for the whole test: a scratch profile gets tallyvane.oxt through unopkg, soffice --headless accepts a
pipe, and this UNO client makes a workbook of the sample project and runs the extension's macros through the
document's script provider. The control lives in tallyvane-server, started by the macros; TVXL_SERVER points at a
link to it that the test can take away.

Environment (set by ctest): TVXL_OXT, TVXL_SERVER, TVXL_SAMPLE_PROJECT (the sample project generator), and
TVXL_SOURCE_DIR. Skips (exit 77) only when soffice is not installed.
"""

import os
import shutil
import signal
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
from tallyvane_calc.texts import restore_crlf  # noqa: E402

MACROS = "vnd.sun.star.script:tallyvane.oxt|python|Tallyvane.py$%s?language=Python&location=user:uno_packages"
SERVER_NAME = "tallyvane-server"
STOPPED = "The Tallyvane XL server stopped."
# Columns of a takeoff row (from 0): description B, quantity C, type D, scale E, factor F, stored text G.
QTY, TYPE, SCALE, FACTOR, TEXT = 2, 3, 4, 5, 6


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


class CalcExtension(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="tvxl-calc-")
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
        # Quantities carry a number format: two decimals, a count in whole units.
        sheet = self.takeoffs(doc)
        self.assertEqual([sheet.getCellByPosition(QTY, sheet_to_ods.row_of(r["reference"])).getString()
                          for r in self.project["rows"]], ["405.66", "60.68", "9"])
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
        # Stored without the summaries, so that the reopened document shows whether the job ran.
        for r in self.project["rows"]:
            row = sheet_to_ods.row_of(r["reference"])
            for col in (TYPE, SCALE, FACTOR):
                self.takeoffs(doc).getCellByPosition(col, row).setString("")
        copy = os.path.join(self.tmp, "reopened.ods")
        office.store_ods(doc, copy)
        doc.close(True)
        doc = self.open(copy)
        summaries = self.summaries(doc)
        self.assertEqual((self.project_texts(doc), self.cell_texts(doc), summaries), before)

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


if __name__ == "__main__":
    unittest.main(verbosity=2)
