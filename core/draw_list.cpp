/*
 * Fronts the current drawing's cell list for a drawing view. Scale, units, factor and skew getters
 * prefer the drawing list's value when it is set (non-empty, non-zero or a valid units code) and
 * otherwise return the draw list's own field. Setters store the value locally, pass it to the
 * drawing list and fire OnSetEdit. Point entry appends lines to the current cell's point list,
 * grows the extents and draws only the new piece unless Redraw asks for a full redraw. Editing
 * keeps LastDrawAction and SelectedPoint in step with the remaining lines. ChangeSRC parses a cell
 * reference and finds or creates that cell.
 */
#include "core/draw_list.h"

#include "platform/common/numbers.h"

#include <QWidget>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Relies on the enum order: every action from daAnnotateStart through daHighlightEnd, plus the
// font line, belongs to an annotation or highlight.
bool isCommentAction(TDrawAction a)
{
    return (a >= daAnnotateStart && a <= daHighlightEnd) || a == daAnnotateFont;
}

// Out-of-range indexes give daNone, so callers can probe the next or the last line without
// checking bounds.
TDrawAction lineAction(const TNXWPointList &pl, int i)
{
    return i >= 0 && i < pl.Count() ? pl.Line(i).Action : daNone;
}

} // namespace

TNXWCustomDrawList::TNXWCustomDrawList()
{
    fXAxis.axUnits = kAxisInches;
    fYAxis.axUnits = kAxisInches;
    SetDecimalSeparator(0);
    // These are the slopes SetScaleSkew(0) would set: tan(0) is 0, and tan(pi/2) is a very large
    // finite value rather than an infinity.
    fSlopeX = std::tan(0.0);
    fSlopeY = std::tan(std::numbers::pi / 2);
    fAnnotation = std::make_unique<TAnnotation>();
    fAnnotation->CellAnnotation = true;
    // The annotation maps drawing coordinates to the screen through this draw list, so it is owned
    // here and dies with it.
    fAnnotation->OffsetScalePointEvent = [this](double X, double Y, QPoint &thePoint, void *) {
        thePoint = ScreenPoint(X, Y);
    };
}

TNXWCustomDrawList::~TNXWCustomDrawList() = default;

// --- the model ------------------------------------------------------------------------------------------------------

void TNXWCustomDrawList::SetDrawingList(TNXWCustomDrawingList *Value)
{
    fDrawingList = Value;
    // The handler is handed over whichever of the two is set last, so attaching a drawing list
    // after the handler still routes its messages.
    if (fDrawingList && fOnMessageEvent)
        fDrawingList->OnMessageEvent = fOnMessageEvent;
}

TNXWCustomCellList *TNXWCustomDrawList::CurrentCellList() const
{
    if (!fDrawingList)
        return nullptr;
    TNXWCustomCellList *cl = fDrawingList->celllist();
    // Null as well when the list has no current cell, so every accessor that uses it falls back on
    // its default.
    return cl && cl->HasCurrentCell() ? cl : nullptr;
}

TNXWPointList *TNXWCustomDrawList::CurrentList() const
{
    TNXWCustomCellList *cl = CurrentCellList();
    return cl ? cl->pointlist() : nullptr;
}

void TNXWCustomDrawList::SetOnMessageEvent(TNXWMessageDialogEvent Value)
{
    fOnMessageEvent = std::move(Value);
    if (fDrawingList)
        fDrawingList->OnMessageEvent = fOnMessageEvent;
}

void TNXWCustomDrawList::SendMessage(const QString &Caption, const QString &Message, TMsgDlgType Type)
{
    if (fOnMessageEvent)
        fOnMessageEvent(Caption, Message, Type, TMsgDlgButtons{mbOK}, 0, mbRetry, MessageResult, this);
}

void TNXWCustomDrawList::fireSetEdit()
{
    if (OnSetEdit)
        OnSetEdit(this);
}

void TNXWCustomDrawList::fireChangeLastPoint()
{
    if (OnChangeLastPoint)
        OnChangeLastPoint(this);
}

void TNXWCustomDrawList::SetSRC(const QString &Value)
{
    // "**" is always processed again even when unchanged. An empty value is stored but not parsed.
    // Every accepted value resets the draw scale to 1.
    if (Value == fSRC && Value != QLatin1String("**"))
        return;
    fSRC = Value;
    if (!Value.isEmpty())
        ChangeSRC(Value);
    fDrawScale = 1.0;
}

void TNXWCustomDrawList::SetSheetDescription(const QString &Value)
{
    if (Value == fSheetDescription)
        return;
    fSheetDescription = Value;
    fireSetEdit();
}

TTabletAction TNXWCustomDrawList::TabletAction() const
{
    TNXWCustomCellList *cl = CurrentCellList();
    return cl ? cl->TabletAction() : taNone;
}

void TNXWCustomDrawList::SetTabletAction(TTabletAction Value)
{
    TNXWCustomCellList *cl = CurrentCellList();
    if (cl && cl->TabletAction() != Value)
        cl->SetTabletAction(Value);
}

// --- scale, units and style -----------------------------------------------------------------------------------------

int TNXWCustomDrawList::Units() const
{
    if (fDrawingList) {
        const int u = fDrawingList->Units();
        // The drawing list's units win only when they are a valid units code; otherwise the draw
        // list's own units apply.
        if (IsUnitsCode(u))
            return u;
    }
    return fUnits;
}

void TNXWCustomDrawList::SetUnits(int Value)
{
    // Compared with what is stored, not with what is read: a cell without units reads the draw list's own.
    if (Value == fUnits && (!fDrawingList || fDrawingList->StoredUnits() == Value))
        return;
    fUnits = Value;
    if (fDrawingList)
        fDrawingList->SetUnits(Value);
    fireSetEdit();
}

QString TNXWCustomDrawList::Scale() const
{
    // An empty scale on the drawing list counts as unset and falls back on the local one.
    if (fDrawingList && !fDrawingList->Scale().isEmpty())
        return fDrawingList->Scale();
    return fScale;
}

void TNXWCustomDrawList::SetScale(const QString &Value)
{
    // Skipped only when both the local copy and the drawing list already hold the value, so a
    // drawing list that differs is still brought into step.
    if (Value == fScale && (!fDrawingList || fDrawingList->Scale() == Value))
        return;
    fScale = Value;
    if (fDrawingList)
        fDrawingList->SetScale(Value);
    fireSetEdit();
}

QString TNXWCustomDrawList::YScale() const
{
    if (fDrawingList && !fDrawingList->ScaleY().isEmpty())
        return fDrawingList->ScaleY();
    return fYScale;
}

void TNXWCustomDrawList::SetYScale(const QString &Value)
{
    if (Value == fYScale && (!fDrawingList || fDrawingList->ScaleY() == Value))
        return;
    fYScale = Value;
    if (fDrawingList)
        fDrawingList->SetScaleY(Value);
    fireSetEdit();
}

double TNXWCustomDrawList::Factor() const
{
    // A zero factor on the drawing list counts as unset.
    if (fDrawingList && fDrawingList->Factor() != 0)
        return fDrawingList->Factor();
    return fFactor;
}

void TNXWCustomDrawList::SetFactor(double Value)
{
    if (Value == fFactor && (!fDrawingList || fDrawingList->Factor() == Value))
        return;
    fFactor = Value;
    if (fDrawingList)
        fDrawingList->SetFactor(Value);
    fireSetEdit();
}

double TNXWCustomDrawList::FactorY() const
{
    if (fDrawingList && fDrawingList->FactorY() != 0)
        return fDrawingList->FactorY();
    return fFactorY;
}

void TNXWCustomDrawList::SetFactorY(double Value)
{
    if (Value == fFactorY && (!fDrawingList || fDrawingList->FactorY() == Value))
        return;
    fFactorY = Value;
    if (fDrawingList)
        fDrawingList->SetFactorY(Value);
    fireSetEdit();
}

bool TNXWCustomDrawList::DualScale() const
{
    // Unlike the scale getters, the drawing list's value is used whenever a drawing list exists,
    // with no unset check.
    return fDrawingList ? fDrawingList->DualScale() : fDualScale;
}

void TNXWCustomDrawList::SetDualScale(bool Value)
{
    // Stored without a no-change check and without firing OnSetEdit.
    fDualScale = Value;
    if (fDrawingList)
        fDrawingList->SetDualScale(Value);
}

double TNXWCustomDrawList::ScaleSkew() const
{
    if (fDrawingList && fDrawingList->ScaleSkew() != 0)
        return fDrawingList->ScaleSkew();
    return fScaleSkew;
}

void TNXWCustomDrawList::SetScaleSkew(double Value)
{
    if (Value == fScaleSkew && (!fDrawingList || fDrawingList->ScaleSkew() == Value))
        return;
    fScaleSkew = Value;
    if (fDrawingList)
        fDrawingList->SetScaleSkew(Value);
    // The axes are skewed together: x uses tan(skew) and y uses tan(skew + pi/2). Example: skew 0
    // gives 0 and a very large slope, the same as the constructor sets.
    fSlopeX = std::tan(Value);
    fSlopeY = std::tan(Value + std::numbers::pi / 2);
    fireSetEdit();
}

int TNXWCustomDrawList::Rounding() const
{
    // Rounding lives only on the current cell; with none it reads 0 and setting it does nothing.
    TNXWCustomCellList *cl = CurrentCellList();
    return cl ? cl->Rounding() : 0;
}

void TNXWCustomDrawList::SetRounding(int Value)
{
    TNXWCustomCellList *cl = CurrentCellList();
    if (cl && cl->Rounding() != Value) {
        cl->SetRounding(Value);
        fireSetEdit();
    }
}

bool TNXWCustomDrawList::RoundUp() const
{
    TNXWCustomCellList *cl = CurrentCellList();
    return cl ? cl->RoundUp() : false;
}

void TNXWCustomDrawList::SetRoundUp(bool Value)
{
    TNXWCustomCellList *cl = CurrentCellList();
    if (cl && cl->RoundUp() != Value) {
        cl->SetRoundUp(Value);
        fireSetEdit();
    }
}

TColor TNXWCustomDrawList::LineColor() const
{
    return fDrawingList ? fDrawingList->LineColor() : fLineColor;
}

void TNXWCustomDrawList::SetLineColor(TColor Value)
{
    fLineColor = Value;
    if (fDrawingList)
        fDrawingList->SetLineColor(Value);
    fireSetEdit();
}

// The style values of the current cell list; without one the values a new drawing starts with.
#define TVXL_CELL_STYLE(Name, Type, Default)                                                                         \
    Type TNXWCustomDrawList::Name() const                                                                          \
    {                                                                                                              \
        TNXWCustomCellList *cl = fDrawingList ? fDrawingList->celllist() : nullptr;                                \
        return cl ? cl->Name() : Default;                                                                          \
    }                                                                                                              \
    void TNXWCustomDrawList::Set##Name(Type Value)                                                                 \
    {                                                                                                              \
        TNXWCustomCellList *cl = fDrawingList ? fDrawingList->celllist() : nullptr;                                \
        if (cl && cl->Name() != Value) {                                                                           \
            cl->Set##Name(Value);                                                                                  \
            fireSetEdit();                                                                                         \
        }                                                                                                          \
    }

// These read the drawing's cell list even without a current cell, unlike Rounding and RoundUp,
// which need one.
TVXL_CELL_STYLE(PointStyle, TKVPointStyle, kvpsCross)
TVXL_CELL_STYLE(LineStyle, quint8, 0)
TVXL_CELL_STYLE(LineWidth, int, 1)
TVXL_CELL_STYLE(FillStyle, int, 0)

#undef TVXL_CELL_STYLE

void TNXWCustomDrawList::SetAdjFactor(double Value)
{
    fAdjFactor = Value;
    // Without dual scale the Y adjustment follows X; with it, only SetAdjFactorY changes Y.
    if (!DualScale())
        fAdjFactorY = Value;
}

void TNXWCustomDrawList::SetAdjFactorY(double Value)
{
    // Ignored unless dual scale is on.
    if (DualScale())
        fAdjFactorY = Value;
}

void TNXWCustomDrawList::SetDecimalSeparator(int Value)
{
    fDecimalSeparator = Value;
    // 1 forces '.', 2 forces ',', and any other value takes the first character of the system
    // locale's decimal point, or '.' when that is empty.
    switch (Value) {
    case 1:
        fDecimalChar = QLatin1Char('.');
        break;
    case 2:
        fDecimalChar = QLatin1Char(',');
        break;
    default: {
        const QString point = QLocale::system().decimalPoint();
        fDecimalChar = point.isEmpty() ? QLatin1Char('.') : point.at(0);
        break;
    }
    }
}

QString TNXWCustomDrawList::FormatResult(double Value) const
{
    // The decimal count is clamped to 0..18, so NumDecimals 25 formats with 18. Any '.' in the
    // text then becomes fDecimalChar.
    QString text = FloatToStrF(Value, std::clamp(NumDecimals, 0, 18));
    if (fDecimalChar != QLatin1Char('.'))
        text.replace(QLatin1Char('.'), fDecimalChar);
    return text;
}

// --- results and points ---------------------------------------------------------------------------------------------

double TNXWCustomDrawList::digCount() const
{
    const TNXWPointList *pl = CurrentList();
    if (!pl)
        return 0;
    int n = 0;
    // Counts the lines of the current cell that are not annotation or highlight lines; a cell with
    // a move, two lines and an annotation of three lines counts 3.
    for (int i = 0; i < pl->Count(); ++i)
        if (!isCommentAction(lineAction(*pl, i)))
            ++n;
    return n;
}

QString TNXWCustomDrawList::digCountString() const
{
    // The count is a whole number, so the cast loses nothing.
    return QString::number(static_cast<long long>(digCount()));
}

TNXWRealPoint TNXWCustomDrawList::LastPoint() const
{
    const TNXWPointList *pl = CurrentList();
    if (!pl || pl->Count() == 0)
        return {};
    TDrawAction a = daNone;
    TNXWRealPoint p;
    // The last line is parsed whatever its action, including an annotation line.
    TNXWPointList::SplitPointLine(pl->Strings(pl->Count() - 1), a, p);
    return p;
}

int TNXWCustomDrawList::PointCount() const
{
    const TNXWPointList *pl = CurrentList();
    return pl ? pl->PointCount() : 0;
}

TDrawAction TNXWCustomDrawList::SelectedPointType() const
{
    const TNXWPointList *pl = CurrentList();
    // A SelectedPoint of -1 or past the end reads as daNone.
    if (!pl || SelectedPoint < 0 || SelectedPoint >= pl->Count())
        return daNone;
    return lineAction(*pl, SelectedPoint);
}

TNXWRealPoint TNXWCustomDrawList::SelectedPointXY() const
{
    const TNXWPointList *pl = CurrentList();
    if (!pl || SelectedPoint < 0 || SelectedPoint >= pl->Count())
        return {};
    TDrawAction a = daNone;
    TNXWRealPoint p;
    TNXWPointList::SplitPointLine(pl->Strings(SelectedPoint), a, p);
    return p;
}

void TNXWCustomDrawList::SetShowPoints(bool Value)
{
    if (Value == fShowPoints)
        return;
    fShowPoints = Value;
    // Changing the display clears ShowPointAction and redraws before status listeners hear of it.
    ShowPointAction = taNone;
    Draw();
    if (OnStatusChange)
        OnStatusChange(this);
}

void TNXWCustomDrawList::SetEditObject(bool Value)
{
    if (Value == fEditObject)
        return;
    fEditObject = Value;
    ShowPointAction = taNone;
}

void TNXWCustomDrawList::SetCopyObject(bool Value)
{
    fCopyObject = Value;
    if (!Value) {
        // The cursor's memory is released, not just emptied, and it is marked unallocated with no
        // points.
        fCopyCursor.Cursor.clear();
        fCopyCursor.Cursor.shrink_to_fit();
        fCopyCursor.Allocated = false;
        fCopyCursor.Count = 0;
    }
}

void TNXWCustomDrawList::SetLinkedControl(QWidget *Value)
{
    fLinkedControl = Value;
    // The next AddPoint then redraws in full instead of drawing only its piece.
    Redraw = true;
}

// --- point entry ----------------------------------------------------------------------------------------------------

void TNXWCustomDrawList::AddPoint(double X, double Y, TDrawAction theAction)
{
    TNXWPointList *pl = CurrentList();
    if (!pl)
        return;
    const TNXWRealPoint p{X, Y};
    // Appended without the list's own counting: the piece drawn below counts the point, as a full redraw does.
    pl->Add(TNXWPointList::PointLine(theAction, p));
    // The list index moves to the new last line.
    pl->SetIndex(pl->Count() - 1);
    // A circle's third point lies on the circle, which the extents of its first two points already cover well
    // enough; the full redraw after the circle widens them.
    if (theAction != daCircle3) {
        // Extents grow by the rounded coordinates.
        ExtendExtentX(RoundHalfEven(X));
        ExtendExtentY(RoundHalfEven(Y));
    }
    LastDrawAction = theAction;

    // No event processing here: a repaint that ran in between could re-enter point entry. The owner's repaint (or
    // the grown extents) set Redraw, which turns the piece into a full redraw.
    if (Redraw) {
        // Cleared before Draw, so a Redraw set during the draw asks the next point for another
        // full redraw.
        Redraw = false;
        Draw();
    } else {
        // The piece is drawn in white for a negative cell unless the cell is an area.
        const bool white = Negative && TabletAction() != taArea;
        switch (theAction) {
        case daMove:
        case daNegMove:
        case daCircle1:
        case daRect1:
        case daNegCircle1:
        case daNegRect1:
        case daHighlightStart:
            DrawMoveTo(p);
            break;
        case daPoint:
            DrawCountPoint(p, true);
            break;
        case daLine:
            DrawLineTo(p, white);
            break;
        case daClose:
            // Closing an area redraws the whole cell; any other cell draws a line back to the
            // point.
            if (TabletAction() == taArea)
                DrawCell();
            else
                DrawLineTo(p, white);
            break;
        case daArc2:
        case daCircle2:
        case daRect2:
            DrawMiddlePoint(p);
            break;
        case daArc3:
            // An arc's third point draws the arc from the index of its last line.
            DrawArcTo(pl->Count() - 1, white);
            break;
        case daCircle3:
        case daRect3:
            // The last point of a circle or rectangle redraws everything, which also widens the
            // extents the circle skipped.
            Draw();
            break;
        case daAnnotateEnd:
        case daHighlightEnd:
            DrawCell();
            break;
        case daHighlightLine:
            DrawLineTo(p, false);
            break;
        default:
            break;
        }
    }
    if (fLinkedControl)
        fLinkedControl->update();
    fireChangeLastPoint();
    fireSetEdit();
}

void TNXWCustomDrawList::AddCopyPoint(int AIndex, QPoint APoint)
{
    // Both the count and the vector size bound the index, so a point outside an initialized cursor
    // is dropped.
    if (AIndex < 0 || AIndex >= fCopyCursor.Count || AIndex >= static_cast<int>(fCopyCursor.Cursor.size()))
        return;
    fCopyCursor.Cursor[static_cast<std::size_t>(AIndex)] = APoint;
}

void TNXWCustomDrawList::InitCopyCursor()
{
    const TNXWEditPointList *edit = EditPointList ? *EditPointList : nullptr;
    const int n = edit ? edit->Count() : 0;
    // One slot for each edit point, all at the origin; the cursor stays unallocated until
    // FinalizeCopyCursor.
    fCopyCursor.Cursor.assign(static_cast<std::size_t>(n), QPoint());
    fCopyCursor.Count = n;
    fCopyCursor.Allocated = false;
}

void TNXWCustomDrawList::FinalizeCopyCursor()
{
    // Points become offsets from the first. Example: (10,20) and (15,25) become (0,0) and (5,5).
    if (fCopyCursor.Count > 0 && !fCopyCursor.Cursor.empty()) {
        const QPoint first = fCopyCursor.Cursor.front();
        for (QPoint &p : fCopyCursor.Cursor)
            p -= first;
    }
    fCopyCursor.Allocated = true;
}

// --- editing --------------------------------------------------------------------------------------------------------

void TNXWCustomDrawList::DeletePoint(double X, double Y)
{
    // SelectedPoint is read after TestPoint; -1 means no point to delete.
    TestPoint(X, Y);
    TNXWPointList *pl = CurrentList();
    if (SelectedPoint != -1)
        DeleteSelectedPoint();
    // Recomputed from the last remaining line, replacing the daClose that DeleteSelectedPoint sets
    // for continuous lines and areas.
    LastDrawAction = !pl || pl->Count() == 0 ? daNone : lineAction(*pl, pl->Count() - 1);
    SelectedPoint = -1;
    SetShowPoints(false);
    fireChangeLastPoint();
}

void TNXWCustomDrawList::DeleteSelectedPoint()
{
    TNXWPointList *pl = CurrentList();
    if (pl && SelectedPoint >= 0 && SelectedPoint < pl->Count()) {
        pl->DeletePoint(SelectedPoint);
        // For a continuous line or an area the remaining lines count as closed; other cells take
        // the action of their last line.
        const TTabletAction ta = TabletAction();
        if (pl->Count() == 0)
            LastDrawAction = daNone;
        else if (ta == taContLine || ta == taArea)
            LastDrawAction = daClose;
        else
            LastDrawAction = lineAction(*pl, pl->Count() - 1);
        SelectedPoint = -1;
    }
    fireChangeLastPoint();
}

void TNXWCustomDrawList::DeleteLast()
{
    TNXWPointList *pl = CurrentList();
    if (!pl || pl->Count() == 0)
        return;
    // Annotation and highlight lines are refused here; they are removed as whole objects through
    // DeleteAnnotation.
    if (isCommentAction(lineAction(*pl, pl->Count() - 1))) {
        SendMessage(QStringLiteral("Annotation"),
                    QStringLiteral("You can not delete an annotation or highlight using delete last point. Select "
                                   "the annotation or highlight and use Delete Object."));
        return;
    }
    pl->Delete(pl->Count() - 1);
    // Index -1 when the list has become empty.
    pl->SetIndex(pl->Count() - 1);
    // The point counter is left to the redraw below, which counts the figure still open from its lines.
    LastDrawAction = pl->Count() == 0 ? daNone : lineAction(*pl, pl->Count() - 1);
    fireChangeLastPoint();
    Draw();
}

void TNXWCustomDrawList::DeleteAll()
{
    if (TNXWPointList *pl = CurrentList())
        pl->Clear();
    // The totals and their texts are zeroed before the redraw recomputes them.
    digArea = 0;
    fdigCount = 0;
    digLength = 0;
    digSubTotal = 0;
    digAreaString.clear();
    fdigCountString.clear();
    digLengthString.clear();
    digSubTotalString.clear();
    digSegmentString.clear();
    fireChangeLastPoint();
    Draw();
}

void TNXWCustomDrawList::DeleteAnnotation(int a)
{
    TNXWPointList *pl = CurrentList();
    if (!pl || a < 0)
        return;
    // Lines are deleted at the same index, so the following ones shift down into it. Deletion
    // stops at a non-annotation line, at a second AnnotateStart, or after the end line. Example:
    // Start, Line, Line, End, Move deletes four lines and leaves the Move at a.
    for (bool first = true; a < pl->Count(); first = false) {
        const TDrawAction act = lineAction(*pl, a);
        if (act != daAnnotateStart && act != daAnnotateLine && act != daAnnotateEnd && act != daAnnotateFont)
            break;
        // A comment whose end line is missing stops at the next comment's anchor, which is not its own.
        if (act == daAnnotateStart && !first)
            break;
        pl->Delete(a);
        if (act == daAnnotateEnd)
            break;
    }
    // Keeps the list index on a line that still exists, or at -1 when none remain.
    if (pl->Index() >= pl->Count())
        pl->SetIndex(pl->Count() - 1);
}

QString TNXWCustomDrawList::GetAnnotateLine(int iLine, bool &bReturn)
{
    const TNXWPointList *pl = CurrentList();
    bReturn = false;
    // A following line is required, because it decides bReturn; the last line gives an empty text.
    if (!pl || iLine < 0 || iLine + 1 >= pl->Count())
        return {};
    QString rest = pl->Strings(iLine);
    // Drops the first three comma-separated fields. Example: "a,b,c,text,more" gives "text,more";
    // fewer than three commas give an empty text.
    for (int k = 0; k < 3; ++k) {
        const qsizetype c = rest.indexOf(QLatin1Char(','));
        rest = c < 0 ? QString() : rest.mid(c + 1);
    }
    // True when the next line continues the same annotation.
    bReturn = lineAction(*pl, iLine + 1) == daAnnotateLine;
    return rest;
}

void TNXWCustomDrawList::ChangeSelectedPointXY(const TNXWRealPoint &P)
{
    TNXWPointList *pl = CurrentList();
    if (!pl || SelectedPoint < 0 || SelectedPoint >= pl->Count())
        return;
    // The edit rewrites the line in place and keeps its action; the list index is restored
    // afterwards.
    const int keep = pl->Index();
    pl->SetStrings(SelectedPoint, TNXWPointList::PointLine(lineAction(*pl, SelectedPoint), P));
    pl->SetIndex(keep < pl->Count() ? keep : pl->Count() - 1);
}

int TNXWCustomDrawList::GetAction(int iLine) const
{
    const TNXWPointList *pl = CurrentList();
    if (!pl)
        return 0;
    const QString line = pl->Strings(iLine);
    const qsizetype c = line.indexOf(QLatin1Char(','));
    // The first field is read as an integer; a field that is not a number, or no current cell,
    // gives 0.
    return StrToIntDef(c < 0 ? QStringView(line) : QStringView(line).left(c), 0);
}

// --- cells and life cycle -------------------------------------------------------------------------------------------

void TNXWCustomDrawList::ParseCellRef(const QString &sCellRef, QString &sSheet, QString &sRowCol)
{
    sSheet.clear();
    sRowCol = sCellRef;
    qsizetype bang;
    // Everything up to the last '!' becomes the sheet. Example: "Book!Sheet1!$B$4" gives sheet
    // "Book!Sheet1" and cell "B4". Each step keeps at most 255 characters after the '!'.
    while ((bang = sRowCol.indexOf(QLatin1Char('!'))) >= 0) {
        sSheet += sRowCol.left(bang + 1);
        sRowCol = sRowCol.mid(bang + 1, 255);
    }
    if (sSheet.endsWith(QLatin1Char('!')))
        sSheet.chop(1);
    sRowCol.remove(QLatin1Char('$'));
}

// Only the row and column part, with '$' removed.
QString TNXWCustomDrawList::CellKey(const QString &sCellRef)
{
    QString sheet, key;
    ParseCellRef(sCellRef, sheet, key);
    return key;
}

void TNXWCustomDrawList::ChangeSRC(const QString &newSRC)
{
    if (newSRC.isEmpty())
        return;
    fSRC = newSRC;
    ParseCellRef(newSRC, fSheetName, fCellRef);
    TNXWCustomCellList *cl = fDrawingList ? fDrawingList->celllist() : nullptr;
    if (cl) {
        // A cell is created only when the reference is not found. With Version above 0 it takes
        // the local scale and factor, and OnGetStyle may then style it.
        if (cl->FindCellInfo(fCellRef) == -1) {
            cl->newCellInfo(fCellRef);
            // The new cell belongs to the drawing whose list holds it; the stored text names its drawing by this.
            if (cl->HasCurrentCell())
                cl->SetDrawingIndex(fDrawingList->DrawingNo());
            if (Version > 0) {
                cl->SetScale(fScale);
                cl->SetFactor(fFactor);
            }
            if (OnGetStyle)
                OnGetStyle(this);
        }
        if (cl->HasCurrentCell()) {
            // A current cell with a scale of its own overrides the local scale and factor.
            if (!cl->Scale().isEmpty() && Version > 0) {
                fScale = cl->Scale();
                fFactor = cl->Factor();
            }
            TNXWPointList *pl = cl->pointlist();
            // Point entry and browsing start again from the cell's first line.
            if (pl && pl->Count() > 0)
                pl->SetIndex(0);
        }
    }
    if (OnChangeCell)
        OnChangeCell(this);
}

// Unlike Empty, this also clears the job, location and measurement, and keeps CreationVersion.
void TNXWCustomDrawList::Clear()
{
    fDrawScale = 1.0;
    fSRC.clear();
    fSheetName.clear();
    fCellRef.clear();
    Job.clear();
    Location.clear();
    Measurement.clear();
}

void TNXWCustomDrawList::Empty()
{
    fDrawScale = 1.0;
    fSRC.clear();
    fSheetName.clear();
    fCellRef.clear();
    CreationVersion = 0;
    fDefaultCellMessage = false;
}

void TNXWCustomDrawList::ClearCellLists()
{
    if (fDrawingList)
        fDrawingList->ClearCellLists();
    // The tablet action changes only if the drawing list still reports a current cell after
    // clearing.
    SetTabletAction(taNone);
}
