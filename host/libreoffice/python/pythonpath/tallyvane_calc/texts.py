"""Texts as the control hands them out and as Calc keeps them.

Calc keeps the line breaks of a cell's text as LF alone, and the control reads a stored takeoff only when its lines
end with CR LF (the line "//Drawing Data//" above all). Every text read back from a cell goes through restore_crlf
before it is passed on.
"""

import re

MARKER = "//Drawing Data//"
PART2 = "//Drawing Data Part 2//"

_LINE_END = re.compile(r"\r\n|\r|\n")


def restore_crlf(text):
    """Every line end of the text (CR LF, LF or CR alone) as CR LF."""
    return _LINE_END.sub("\r\n", text)


def text_lines(text):
    """The lines of a text (any line ends), without the empty piece after the last break."""
    lines = _LINE_END.split(text)
    if lines and lines[-1] == "":
        lines.pop()
    return lines


def _is_key(line, key):
    name, eq, _ = line.partition("=")
    return bool(eq) and name.strip().lower() == key.lower()


def project_data_text(header, folders, drawings):
    """The project data text the control reads back (DefaultData): the header's keys with the folder and drawing
    counts of the texts handed back, then the folder table and the first (descriptor) line of every drawing
    record."""
    lines = text_lines(header)
    if MARKER not in lines:
        lines.insert(0, MARKER)
    lines = [l for l in lines
             if not (_is_key(l, "PathCount") or _is_key(l, "DrawingCount") or l.lower() == PART2.lower())]
    folder_lines = text_lines(folders)
    lines += ["PathCount=%d" % len(folder_lines), "DrawingCount=%d" % len(drawings), PART2]
    lines += folder_lines
    for record in drawings:
        first = text_lines(record)
        lines.append(first[0] if first else "")
    return "\r\n".join(lines) + "\r\n"


def takeoff_units(text):
    """The units code of a stored takeoff text (the first value of its level-1 line: 1 architectural, 2 metric,
    3 engineering); None when the text has no such line."""
    for line in text_lines(text or ""):
        if line.startswith("1,"):
            value = line.partition("=")[2].split(",")[0].strip()
            return int(value) if value.isdigit() else None
    return None


def quantity_unit(kind, units):
    """The unit a takeoff's quantity is in, by its kind (the control's CellType text) and units code: feet and square
    feet for architectural and engineering scales, metres and square metres for metric ones; "" when unknown."""
    if kind == "Count":
        return "count"
    metric = units == 2
    if kind == "Area":
        return "m\u00b2" if metric else "sq ft"
    if kind in ("Cont. Ln.", "Sec. Ln."):
        return "m" if metric else "ft"
    return ""


# Header keys that tell where the control was in the last session, not what the project is: showing a drawing
# changes them, and that alone is no change the document has to keep.
SESSION_KEYS = ("LastDrawing",)


def project_header_text(header):
    """The header without its session keys: two headers that differ only there are the same project."""
    return "\r\n".join(l for l in text_lines(header) if not any(_is_key(l, k) for k in SESSION_KEYS))


def column_index(letters):
    """0 for "A", 25 for "Z", 26 for "AA"; None for anything that is not one to three letters."""
    if not isinstance(letters, str) or not re.fullmatch(r"[A-Za-z]{1,3}", letters.strip()):
        return None
    n = 0
    for ch in letters.strip().upper():
        n = n * 26 + (ord(ch) - ord("A") + 1)
    return n - 1


def column_letters(index):
    """"A" for 0, "AA" for 26."""
    letters = ""
    index += 1
    while index > 0:
        index, rest = divmod(index - 1, 26)
        letters = chr(ord("A") + rest) + letters
    return letters


def cell_address(column, row):
    """The worksheet reference handed to the control: "C5" for column 2, row 4 (both from 0)."""
    return "%s%d" % (column_letters(column), row + 1)
