"""What the module's tests share: the environment, skips for what is not built, and a small project with takeoffs."""

import os
import sys
import unittest

# Before the library makes its application: no screen, and factor texts with a decimal point.
os.environ.setdefault("QT_QPA_PLATFORM", "offscreen")
os.environ["LC_ALL"] = "C.UTF-8"

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))

import tallyvane  # noqa: E402
from tallyvane import TallyvaneError, _inprocess, _server  # noqa: E402

PACKAGE_DIR = os.path.dirname(os.path.abspath(tallyvane.__file__))


def _found(find):
    try:
        return find(PACKAGE_DIR)
    except TallyvaneError:
        return None


LIBRARY = _found(_inprocess.find_library)
SERVER = _found(_server.find_server)

needs_library = unittest.skipUnless(LIBRARY, "libTallyvaneXL.so is not built (or TVXL_LIBRARY names no file)")
needs_server = unittest.skipUnless(SERVER, "tallyvane-server is not built (or TVXL_SERVER names no file)")

CRLF = "\r\n"

# The sample workbook's takeoffs on drawing 0 at 1/4" = 1' (factor 48): a room's floor area, a wall run and the
# doors, as the control stores them.
AREA_C5 = ("//Drawing Data//\r\n"
           "1,=1,1/4\",48,4,OS\r\n"
           "2,C5=3109,4291,1173,2031,3166432,5,2,0,7,0,1/4\",48,2,RFU,,,-1.000,,,,,,0,,0,0,0,1,,1,3,1,FF,"
           ",0,0,0,1,0,0,,0,4\r\n"
           "3,1,3109,1173\r\n"
           "3,3,4291,1173\r\n"
           "3,3,4291,2031\r\n"
           "3,3,3109,2031\r\n"
           "3,4,3109,1173\r\n")
LENGTH_C6 = ("//Drawing Data//\r\n"
             "1,=1,1/4\",48,4,OS\r\n"
             "2,C6=2033,4300,2340,3107,12611584,3,2,0,1,0,1/4\",48,3,RFU,,,-1.000,,,,,,0,,0,0,0,1,,1,3,1,"
             "FF,,0,0,0,1,0,0,,0,4\r\n"
             "3,1,2033,2340\r\n"
             "3,3,4300,2340\r\n"
             "3,3,4300,3107\r\n")
COUNT_C7 = ("//Drawing Data//\r\n"
            "1,=1,1/4\",48,4,OS\r\n"
            "2,C7=2275,5183,1157,2953,40960,2,9,0,1,0,1/4\",48,2,RFU,,,-1.000,,,,,,0,,0,0,0,1,,1,3,1,FF,,"
            "0,0,0,1,0,0,,0,4\r\n"
            "3,2,3588,1157\r\n"
            "3,2,5183,1415\r\n"
            "3,2,3100,2165\r\n"
            "3,2,2275,2340\r\n"
            "3,2,3063,2340\r\n"
            "3,2,3575,2340\r\n"
            "3,2,4300,2215\r\n"
            "3,2,4575,2440\r\n"
            "3,2,3400,2953\r\n")
TAKEOFFS = {"C5": AREA_C5, "C6": LENGTH_C6, "C7": COUNT_C7}


def drawing_record(name, index, scale, factor, path_index=0):
    """A drawing record as the project data carries it: key (file, page, folder), then its values."""
    return ("%s,1,%d=%d,200,200,7200,4800,0,1,%s,%s,1,0,0,255,1,4,0,0,0,3,1,FF,-1,-1,0,0,4,0,-1,0,4,,**,0,0.0,,0.0,"
            "1,200,200,0,10.0,0,1" % (name, path_index, index, scale, factor))


# Two drawings in one folder: the scanned plan the takeoffs are on, and a CAD drawing at another scale.
DRAWINGS = [drawing_record("plan.tif", 0, '1/4"', 48), drawing_record("plan.dxf", 1, '1" = 1\'', 12)]


def project_data(last_drawing=0, drawings=DRAWINGS, drawing_count=None):
    count = len(drawings) if drawing_count is None else drawing_count
    return ("Takeoff sheet\r\n//Drawing Data//\r\nJob=Hall\r\nLocation=Main St\r\nVersion=3\r\n"
            "LastDrawing=%d\r\nPathCount=1\r\nDrawingCount=%d\r\n//Drawing Data Part 2//\r\n/plans/\r\n" %
            (last_drawing, count)) + "".join(d + CRLF for d in drawings)


def load_project(control, last_drawing=0):
    """Reloads the project as a workbook does: version, project texts, the cells in a reload bracket, defaults."""
    control.digitize_setVersion("16.0", False)
    control.DefaultData = project_data(last_drawing)
    control.ClearCells()
    for ref, text in TAKEOFFS.items():
        control.Append(ref, text)
    control.CellsLoaded()
    control.ApplyDefaults()


def point_lines(text):
    return [line for line in text.split(CRLF) if line.startswith("3,")]
