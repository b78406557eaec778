"""The project's drawings as the extension shows and chooses them: the values of a drawing record, the list the
chooser offers, and the drawing new rows are taken off on.

A drawing record's first line is its key (file, page, folder), "=", then comma separated values counted from 1:
7 units, 8 scale, 9 factor, 29 hidden, 33 dual scale, 35 vertical scale, 36 vertical factor.
"""

from .texts import text_lines

# Units codes of a scale.
UNIT_NAMES = {1: "Architectural", 2: "Metric", 3: "Engineering"}


class Record:
    """The values of one drawing record the extension needs."""

    def __init__(self, text):
        lines = text_lines(text or "")
        first = lines[0] if lines else ""
        key, eq, values = first.partition("=")
        self.key = key if eq else ""
        fields = values.split(",") if eq else []

        def field(n):
            return fields[n - 1] if len(fields) >= n else ""

        self.units = _int(field(7), 1)
        self.scale = field(8)
        self.factor = _float(field(9))
        self.hidden = field(29).strip() == "1"
        self.dual = field(33).strip() == "1"
        self.scale_y = field(35)
        self.factor_y = _float(field(36))

    def y_scale(self):
        """The vertical scale and factor a cell of this drawing is measured at: the drawing's own when it is dual
        scaled, else the horizontal ones (as the scale flow sets them)."""
        if self.dual:
            return self.scale_y, self.factor_y
        return self.scale, self.factor

    def scale_text(self):
        """How the chooser and the takeoff sheet name the drawing's scale."""
        if not self.scale.strip() or self.factor == 0:
            return "no scale"
        text = self.scale if not self.dual else "%s - %s" % (self.scale, self.scale_y)
        return "%s (%s)" % (text, UNIT_NAMES.get(self.units, "units %d" % self.units))


def _int(text, default):
    try:
        return int(text.strip())
    except ValueError:
        return default


def _float(text):
    try:
        return float(text.strip())
    except ValueError:
        return 0.0


def records(c):
    """Every drawing record of the control, by absolute number."""
    return [Record(c.get_DrawingInfo(i)) for i in range(c.DrawingCount)]


def visible_drawings(c):
    """The drawings that are not hidden, in the order the control counts them: a list of (absolute number, name,
    description, record)."""
    recs = records(c)
    shown = [a for a in range(len(recs)) if not c.get_Hidden(a)]
    out = []
    for v, a in enumerate(shown[:c.VisibleDrawingCount]):
        out.append((a, c.get_VisibleDrawingName(v), c.get_VisibleDescription(v), recs[a]))
    return out


def chooser_lines(drawings):
    """One line per drawing for the chooser: number, name, description, scale."""
    lines = []
    for v, (_, name, description, record) in enumerate(drawings):
        parts = [name or "(no file)"]
        if description.strip():
            parts.append(description.strip())
        parts.append(record.scale_text())
        lines.append("%d. %s" % (v + 1, "  -  ".join(parts)))
    return lines


def resolve(drawings, chosen):
    """The place in drawings (from visible_drawings) of the chosen drawing, found by its key (its number may have
    changed when drawings were added, deleted or reordered); None when it is hidden, gone, or nothing was chosen."""
    if chosen is None:
        return None
    number, key = chosen
    if key:
        matches = [v for v, d in enumerate(drawings) if d[3].key.lower() == key.lower()]
        if len(matches) == 1:
            return matches[0]
        if matches:  # the same file and page twice: the one at the number kept, if it is one of them
            return next((v for v in matches if drawings[v][0] == number), matches[0])
    return None


def choice_of(drawings, v):
    """What the document keeps of the drawing at place v of drawings: (absolute number, key)."""
    return (drawings[v][0], drawings[v][3].key)


def label_text(drawings, v):
    """What the takeoff sheet says above its rows."""
    if v is None:
        return "New rows: no drawing chosen (Tallyvane > Choose Drawing)"
    _, name, description, record = drawings[v]
    what = name or "(no file)"
    if description.strip():
        what += " (%s)" % description.strip()
    return "New rows are taken off on drawing %d: %s, %s" % (v + 1, what, record.scale_text())


LABEL_PREFIX = "New rows"
