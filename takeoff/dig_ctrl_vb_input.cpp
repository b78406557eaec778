// Point input and the drawing tools of the takeoff window's first level.
#include "takeoff/dig_ctrl_vb.h"
#include "takeoff/dig_ctrl_vb_sets.h"

#include "core/text_fields.h"
#include "platform/common/scope_guard.h"
#include "ui/annotate_dialog.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QToolButton>
#include <QLabel>
#include <QMenu>

using namespace tvxl::digctrl;

namespace {

// Maps the step a shape has reached to the step its next click records. For example, daCircle0
// with negative set gives daNegCircle1, then daCircle2, then daCircle3. Every step not listed,
// daRect2 among them, gives daRect3. addShapePoint calls it only once shapeInProgress holds for
// the last step.
TDrawAction nextShapeStep(TDrawAction last, bool negative)
{
    switch (last) {
    case daArc0: return daArc2;
    case daArc2: return daArc3;
    case daCircle0: return negative ? daNegCircle1 : daCircle1;
    case daCircle1:
    case daNegCircle1: return daCircle2;
    case daCircle2: return daCircle3;
    case daRect0: return negative ? daNegRect1 : daRect1;
    case daRect1:
    case daNegRect1: return daRect2;
    default: return daRect3;
    }
}

} // namespace

// Supplies the words of InvalidCellText. Any action not listed, such as taNone or taHighlight,
// reads "no".
QString TfrmAdvDigCtrl_VB::GetActionWord(TTabletAction Action)
{
    switch (Action) {
    case taScale: return QStringLiteral("scale");
    case taCount: return QStringLiteral("count");
    case taContLine: return QStringLiteral("continuous line");
    case taSecLine: return QStringLiteral("sectional line");
    case taArea: return QStringLiteral("area");
    case taPrint: return QStringLiteral("print");
    default: return QStringLiteral("no");
    }
}

// For a count cell where an area is wanted, this reads "This cell currently contains count
// information. You are trying to digitize area information." followed by the two choices.
// StartFunction shows it, and deletes the cell's points on OK.
QString TfrmAdvDigCtrl_VB::InvalidCellText(TTabletAction CellKind, TTabletAction Wanted)
{
    return QStringLiteral("This cell currently contains ") + GetActionWord(CellKind) +
           QStringLiteral(" information. You are trying to digitize ") + GetActionWord(Wanted) +
           QStringLiteral(" information.") + QStringLiteral("\n\n") +
           QStringLiteral("Press OK to clear the current information and start digitizing. ") +
           QStringLiteral("Press Cancel to save the current information and return to the workbook.");
}

// Sets Prompt to ask for the click that follows step Value and returns true. It returns false and
// leaves Prompt untouched for actions that take no points. SetDrawAction relies on that false to
// clear or keep the status prompt.
bool TfrmAdvDigCtrl_VB::PromptFor(TTabletAction Action, TDrawAction Value, QString &Prompt)
{
    switch (Action) {
    // For a scale, daMove means the first end is already placed, so the far end is asked for next.
    case taScale:
        Prompt = Value == daMove ? QStringLiteral("Select end of known distance.")
                                 : QStringLiteral("Select beginning of known distance.");
        return true;
    case taCount: Prompt = QStringLiteral("Select next point."); return true;
    case taSecLine:
        Prompt = Value == daMove ? QStringLiteral("Select end point of line.")
                                 : QStringLiteral("Select start point of next line.");
        return true;
    case taContLine:
    case taArea:
    case taHighlight: break;
    default: return false;
    }
    // The third word serves taHighlight, the only other action that reaches this point.
    const QString word = Action == taContLine ? QStringLiteral("line")
                         : Action == taArea   ? QStringLiteral("perimeter of area")
                                              : QStringLiteral("perimeter of hightlight");
    // Value is the step just recorded. Steps that end an object, or daNone, ask for the first
    // point of a new one.
    switch (Value) {
    case daMove:
    case daLine:
    case daNegMove:
    case daArc3: Prompt = QStringLiteral("Select next point on ") + word + QLatin1Char('.'); return true;
    case daArc0: Prompt = QStringLiteral("Select second point on arc."); return true;
    case daArc2: Prompt = QStringLiteral("Select last point of arc."); return true;
    case daCircle0: Prompt = QStringLiteral("Select first point on circle."); return true;
    case daCircle1:
    case daNegCircle1: Prompt = QStringLiteral("Select second point on circle."); return true;
    case daCircle2: Prompt = QStringLiteral("Select last point on circle."); return true;
    case daRect0: Prompt = QStringLiteral("Select first corner of rectangle."); return true;
    case daRect1:
    case daNegRect1: Prompt = QStringLiteral("Select second corner of rectangle."); return true;
    case daRect2: Prompt = QStringLiteral("Select last corner of rectangle."); return true;
    case daNone:
    case daClose:
    case daCircle3:
    case daRect3: Prompt = QStringLiteral("Select first point on ") + word + QLatin1Char('.'); return true;
    default: return false;
    }
}

// Records the step on the draw list, shows the matching prompt and brings the shape tools' check
// marks in line.
void TfrmAdvDigCtrl_VB::SetDrawAction(TDrawAction Value)
{
    if (fDrawList)
        fDrawList->LastDrawAction = Value;
    QString prompt;
    if (PromptFor(fTabletAction, Value, prompt))
        ShowPrompt(prompt);
    else if (fTabletAction == taNone || fTabletAction == taDisplay || fTabletAction == taPrint)
        // A mode that asks for no point (opening a drawing, showing, printing): what a takeoff asked is gone.
        ShowPrompt(QString());
    // A shape button stays checked only while its shape still has points to take. daArc0 and
    // daArc2 check the arc, daCircle1 and daCircle2 the circle, daRect1 and daRect2 the rectangle.
    // The chosen-but-unclicked daCircle0 and daRect0 leave their buttons unchecked.
    actArc->setChecked(Value == daArc0 || Value == daArc2);
    actCircle->setChecked(Value == daCircle1 || Value == daCircle2);
    actRectangle->setChecked(Value == daRect1 || Value == daRect2);
}

// --- points ----------------------------------------------------------------------------------------------------------

void TfrmAdvDigCtrl_VB::AddTakeoffPoint(double X, double Y, bool Closing)
{
    // Without a draw list the click is dropped.
    if (!fDrawList)
        return;
    switch (fTabletAction) {
    case taScale:
        AddMovePoint(X, Y);
        // The second scale point ends the input. The end is posted as WM_EndInput, so
        // FinishFunction runs from event() after this click's handling has returned. event() also
        // clears fEndInputPending.
        if (pointCount() == 2) {
            QCoreApplication::processEvents();
            // One end of input at a time: a second request could turn an accepted scale into a cancel.
            if (!fEndInputPending) {
                fEndInputPending = true;
                QCoreApplication::postEvent(this, new QEvent(WM_EndInput));
            }
        }
        // The last point taken becomes the first point, and SetFirstPoint(false) makes the next
        // click the far end.
        fFirst_X = X;
        fFirst_Y = Y;
        SetFirstPoint(false);
        break;
    case taCount:
        // Each click is one counted point. The count box shows the new total.
        AddCountPoint(X, Y);
        edtCount->setText(fDrawList->digCountString());
        SetDrawAction(daPoint);
        break;
    case taContLine:
    case taArea:
    case taHighlight:
        // A click that continues an arc, circle or rectangle belongs to the shape. Any other click
        // extends a highlight or a run.
        if (addShapePoint(X, Y))
            break;
        if (fTabletAction == taHighlight)
            addHighlightPoint(X, Y, Closing);
        else
            addRunPoint(X, Y, Closing);
        break;
    case taSecLine: addSectionPoint(X, Y); break;
    case taAnnotate: AddAnnotationPoint(X, Y); break;
    default: break;
    }
}

// Returns false when the last step is not part of a shape, so AddTakeoffPoint takes the click as a
// plain run point. Highlights record the shape's points but skip the length and area sums.
bool TfrmAdvDigCtrl_VB::addShapePoint(double X, double Y)
{
    const TDrawAction last = fDrawList->LastDrawAction;
    if (!shapeInProgress(last))
        return false;
    SetFirstPoint(false);
    const TDrawAction next = nextShapeStep(last, fDrawList->Negative);
    SetDrawAction(next);
    fDrawList->AddPoint(X, Y, next);
    if (fTabletAction != taHighlight) {
        // A finished circle or rectangle closes its own object. Its length, and for an area its
        // area, are shown, and the next click starts a new object. An arc only adds length, and
        // its run stays open.
        if (next == daCircle3 || next == daRect3) {
            CalcContLengthShow();
            if (fTabletAction == taArea)
                CalcAreaShow(true);
            SetFirstPoint(true);
        } else if (next == daArc3) {
            CalcContLengthShow();
        }
    }
    // Close/End is offered only once the shape is whole, so a half-drawn shape cannot be closed
    // from here.
    actCloseArea_EndLine->setEnabled(next == daArc3 || next == daCircle3 || next == daRect3);
    return true;
}

// A run is one move point (a negative move when Negative is set), then line points, and optionally
// a close point. Its first point is kept in fFirst_X and fFirst_Y, and actCloseArea_EndLineExecute
// closes an area back to it.
void TfrmAdvDigCtrl_VB::addRunPoint(double X, double Y, bool Closing)
{
    const bool line = fTabletAction == taContLine;
    actCloseArea_EndLine->setEnabled(true);
    // The click continues the run only when points exist and the previous click did not close or
    // end an object.
    const bool continued = pointCount() > 0 && !GetFirstPoint();
    if (continued) {
        if (Closing)
            AddClosePoint(X, Y);
        else
            AddLinePoint(X, Y);
    } else {
        if (fDrawList->Negative)
            AddNegMovePoint(X, Y);
        else
            AddMovePoint(X, Y);
        if (line)
            SetDrawAction(daMove);
        fFirst_X = X;
        fFirst_Y = Y;
    }
    // Shows the length of the segment just added. For example, with three points the call is
    // showLineLength(2, ...). The second argument holds only for a negative continuous line.
    const int n = pointCount();
    if (n > 1 && continued)
        showLineLength(n - 1, line && fDrawList->Negative);
    else if (n <= 1)
        fDrawList->digLength = 0;
    edtCount->setText(fDrawList->digCountString());
    // A closing click on an area also shows the enclosed area.
    if (!line && Closing)
        CalcAreaShow(true);
    // A closing click makes the next click start a new run.
    SetFirstPoint(Closing);
}

// Highlights are start, line and end steps with no measurement. A closing click writes the end,
// and the next click starts a new highlight at its own first point.
void TfrmAdvDigCtrl_VB::addHighlightPoint(double X, double Y, bool Closing)
{
    if (pointCount() == 0 || GetFirstPoint()) {
        fDrawList->AddPoint(X, Y, daHighlightStart);
        fFirst_X = X;
        fFirst_Y = Y;
    } else {
        fDrawList->AddPoint(X, Y, Closing ? daHighlightEnd : daHighlightLine);
    }
    SetFirstPoint(Closing);
}

// Sections come in pairs, because starts flips on each click. Click 1 places a move, click 2 a
// line with its length, and click 3 a new move.
void TfrmAdvDigCtrl_VB::addSectionPoint(double X, double Y)
{
    // With exactly one point present the cell holds only a start, so any earlier length is cleared
    // before the first end is measured.
    if (pointCount() == 1)
        fDrawList->digLength = 0;
    const bool starts = GetFirstPoint();
    if (starts) {
        if (fDrawList->Negative)
            AddNegMovePoint(X, Y);
        else
            AddMovePoint(X, Y);
        SetDrawAction(daMove);
    } else {
        AddLinePoint(X, Y);
        showLineLength(pointCount() - 1, fDrawList->Negative);
        SetDrawAction(daLine);
    }
    edtCount->setText(fDrawList->digCountString());
    SetFirstPoint(!starts);
    // Close/End is enabled just after a section's end is placed and disabled while an end is
    // awaited.
    actCloseArea_EndLine->setEnabled(!starts);
}

// Writes one comment block. It holds the start point at the click, a font line, one line per text
// line (each "action,0,0,text"), and an end point at 0,0. Two text lines therefore make five
// entries. actTOEditExecute reads the block back in this order.
void TfrmAdvDigCtrl_VB::AddAnnotationPoint(double X, double Y)
{
    if (!fDrawList || !fDrawList->CurrentList())
        return;
    fDrawList->AddPoint(X, Y, daAnnotateStart);
    TNXWPointList *pl = fDrawList->CurrentList();
    pl->Add(QString::number(int(daAnnotateFont)) + QStringLiteral(",0,0,") +
            FontToString(fAnnotateDlg->AnnotationFont));
    for (const QString &text : fAnnotateDlg->Lines())
        pl->Add(QString::number(int(daAnnotateLine)) + QStringLiteral(",0,0,") + text);
    fDrawList->AddPoint(0, 0, daAnnotateEnd);
    SetFirstPoint(true);
    SetDrawAction(daClose);
    // Annotating ends after one comment. The window returns to the action saved when it began. The
    // Annotate button stays checked only if that saved action was itself taAnnotate.
    SetTabletAction(fSavedTabletAction);
    actAnnotate->setChecked(fTabletAction == taAnnotate);
}

// --- tools -----------------------------------------------------------------------------------------------------------

void TfrmAdvDigCtrl_VB::actArcExecute()
{
    // An arc only continues a run, so a first point must already be taken. Choosing Arc again
    // while an arc is in progress does not restart it.
    if (fDrawList && shapeTool() && !GetFirstPoint()) {
        const TDrawAction last = fDrawList->LastDrawAction;
        if (last != daArc0 && last != daArc2)
            SetDrawAction(daArc0);
    }
    // The check mark is recomputed from the list, so a refused click does not leave the button
    // checked.
    actArc->setChecked(fDrawList && (fDrawList->LastDrawAction == daArc0 || fDrawList->LastDrawAction == daArc2));
}

void TfrmAdvDigCtrl_VB::actCircleExecute()
{
    const TDrawAction last = fDrawList ? fDrawList->LastDrawAction : daNone;
    // A circle or rectangle starts only between objects: the previous one ended, or the last step
    // was a count point. The window must also be waiting for a first point.
    if (fDrawList && shapeTool() && (objectEnded(last) || last == daPoint) && (pointCount() == 0 || GetFirstPoint()))
        SetDrawAction(daCircle0);
    actCircle->setChecked(fDrawList && midCircleOrRect(fDrawList->LastDrawAction) &&
                          fDrawList->LastDrawAction <= daCircle2);
}

void TfrmAdvDigCtrl_VB::actRectangleExecute()
{
    const TDrawAction last = fDrawList ? fDrawList->LastDrawAction : daNone;
    if (fDrawList && shapeTool() && (objectEnded(last) || last == daPoint) && (pointCount() == 0 || GetFirstPoint()))
        SetDrawAction(daRect0);
    actRectangle->setChecked(fDrawList &&
                             (fDrawList->LastDrawAction == daRect1 || fDrawList->LastDrawAction == daRect2));
}

// The length label turns red for negative lines and the area label for negative areas. Both
// actions take the same checked state, and only the button and the Edit entry tell them apart.
void TfrmAdvDigCtrl_VB::SetNegative(bool v)
{
    if (fDrawList)
        fDrawList->Negative = v;
    const TTabletAction kind = fDrawList ? fDrawList->TabletAction() : taNone;
    const QString neg = QStringLiteral("color: #ff0000");
    lblLength->setStyleSheet(v && (kind == taContLine || kind == taSecLine) ? neg : QString());
    lblArea->setStyleSheet(v && kind == taArea ? neg : QString());
    actNegative->setChecked(v);
    actPositive->setChecked(v);
    // One button and one Edit entry toggle: they take the action that undoes the present state.
    QAction *shown = v ? static_cast<QAction *>(actPositive) : static_cast<QAction *>(actNegative);
    QAction *other = v ? static_cast<QAction *>(actNegative) : static_cast<QAction *>(actPositive);
    btnNegative->setDefaultAction(shown);
    // The Edit entry is swapped in place only when the entry to undo is present. Calling twice
    // with the same value therefore changes the menu once. For example, true puts actPositive
    // where actNegative was.
    if (mnuEdit->actions().contains(other)) {
        mnuEdit->insertAction(other, shown);
        mnuEdit->removeAction(other);
    }
}

// This runs only while a run is open and no shape is half-drawn. An area is closed with a point on
// the run's first point. A highlight is closed the same way and also leaves highlight mode, unless
// actHighlightExecute is the caller (fEndingHighlight), which keeps the two from calling each
// other. A line is only marked daClose. Every path ends waiting for a first point.
void TfrmAdvDigCtrl_VB::actCloseArea_EndLineExecute()
{
    if (!fDrawList)
        return;
    if (!GetFirstPoint() && !shapeInProgress(fDrawList->LastDrawAction)) {
        if (fTabletAction == taArea) {
            AddTakeoffPoint(fFirst_X, fFirst_Y, true);
        } else if (fTabletAction == taHighlight) {
            AddTakeoffPoint(fFirst_X, fFirst_Y, true);
            if (!fEndingHighlight)
                actHighlightExecute();
            SetDrawAction(daClose);
        } else {
            SetDrawAction(daClose);
        }
    }
    SetFirstPoint(true);
    UpdateTakeoffActions();
}

// Toggles highlight mode. Any open object is first closed or ended. Entering saves the current
// action, and leaving restores it.
void TfrmAdvDigCtrl_VB::actHighlightExecute()
{
    tvxl::Temporarily<bool> ending(fEndingHighlight, true);
    actCloseArea_EndLineExecute();
    const bool wasHighlight = fTabletAction == taHighlight;
    actHighlight->setChecked(!wasHighlight);
    if (wasHighlight) {
        SetTabletAction(fSavedTabletAction);
    } else {
        fSavedTabletAction = fTabletAction;
        SetTabletAction(taHighlight);
        SetDrawAction(daNone);
    }
}

void TfrmAdvDigCtrl_VB::actDeleteAllExecute()
{
    // Refused while Edit is disabled (no takeoff action), while a run is open, or while a circle
    // or rectangle is half-drawn.
    if (!fDrawList || !mnuEdit->isEnabled() || !GetFirstPoint() || midCircleOrRect(fDrawList->LastDrawAction))
        return;
    edtCount->setText(QStringLiteral("0"));
    edtLength->setText(QStringLiteral("0.0"));
    edtArea->setText(QStringLiteral("0.0"));
    fDrawList->DeleteAll();
    SetDrawAction(daNone);
    // A cleared cell starts positive again.
    SetNegative(false);
    UpdateTakeoffActions();
}
