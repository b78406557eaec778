"""Whether the stored takeoff text a row keeps in its hidden column is the row's own.

The estimator sorts, inserts and moves rows with Calc's own commands, which know nothing of takeoffs. A sort of the
columns the estimator sees leaves the hidden text column where it was, so a row can end up beside another row's
takeoff. Before a row's text is handed to the control, what the row shows (quantity, type, scale, factor) is compared
with what the text holds (the quantity kept in the text cell's note, which moves with the text, and the text's
type, scale and factor): a row whose text is not its own is refused with a message, never measured from the other row's takeoff.
"""

from .project_sheet import text_quantity
from .texts import column_letters


class NotOwnTakeoff(Exception):
    """A row's stored text is not the row's own takeoff; the message says what to do about it."""


class Figures:
    """What a takeoff comes to: quantity (None when unknown), type, scale and factor texts."""

    def __init__(self, quantity, kind, scale, factor):
        self.quantity, self.kind, self.scale, self.factor = quantity, kind, scale, factor

    def text(self):
        if self.quantity is None:
            amount = "no quantity"
        elif self.kind == "Count":
            amount = "%g" % self.quantity
        else:
            amount = "%.2f" % self.quantity
        return " ".join(p for p in (amount, self.kind, "at " + self.scale if self.scale else "") if p)


def shown_figures(sheet, lay, row):
    """What the row shows in its quantity, type, scale and factor columns."""
    q = sheet.getCellByPosition(lay.quantity, row)
    quantity = q.getValue() if q.getType().value == "VALUE" else None
    return Figures(quantity, *(sheet.getCellByPosition(col, row).getString().strip()
                               for col in (lay.type, lay.scale, lay.factor)))


def _number(text):
    try:
        return float(text.replace(",", "."))
    except ValueError:
        return None


def _same_number(a, b):
    return abs(a - b) <= 1e-9 * max(abs(a), abs(b), 1.0)


def belongs(shown, kept):
    """True when nothing the row shows contradicts the takeoff kept for it: the quantity kept in the text cell's note
    is the row's quantity, and the type, scale and factor the row shows are the text's. A column the row leaves
    empty tells nothing (a workbook made without the summaries gets them from the texts); a text without a quantity
    note (written before notes were kept) is compared by its type, scale and factor alone. Two rows that agree in
    all of these (the same count at the same scale) cannot be told apart."""
    if kept.quantity is not None and (shown.quantity is None or not _same_number(shown.quantity, kept.quantity)):
        return False
    if shown.kind and shown.kind != kept.kind:
        return False
    if shown.scale and shown.scale != kept.scale:
        return False
    if shown.factor and shown.factor != kept.factor:
        a, b = _number(shown.factor), _number(kept.factor)
        if a is None or b is None or not _same_number(a, b):
            return False
    return True


def refusal(lay, row, shown, kept, outcome="Nothing was done."):
    text = column_letters(lay.text)
    return ('Row %d of "%s" is not the row its takeoff (kept beside it in the hidden column %s) was measured for: the '
            'row shows %s, the takeoff is %s. The rows were sorted or moved without column %s. %s Undo that (Edit > '
            'Undo) and sort whole rows, columns A to %s; or, to take this row off anew, empty its cell in column %s '
            '(Format > Columns > Show shows the column).'
            % (row + 1, lay.sheet, text, shown.text(), kept.text(), text, outcome, text, text))


def not_a_takeoff(lay, row):
    text = column_letters(lay.text)
    return ('Row %d of "%s": the text in its hidden column %s is not a takeoff of Tallyvane XL, and nothing was done. '
            'To take this row off anew, empty its cell in column %s (Format > Columns > Show shows the column).'
            % (row + 1, lay.sheet, text, text))


def check_own(c, sheet, lay, row, text):
    """Raises NotOwnTakeoff when the row's stored text is not a takeoff or not the row's own; answers the text's
    figures otherwise."""
    ok, _, scale, factor, kind, new = c.IsTallyvaneCell(text, 0, "", "", "", False)
    if not ok:
        raise NotOwnTakeoff(not_a_takeoff(lay, row))
    kept = Figures(text_quantity(sheet, lay, row), kind, scale, factor)
    shown = shown_figures(sheet, lay, row)
    if not belongs(shown, kept):
        raise NotOwnTakeoff(refusal(lay, row, shown, kept))
    return kept
