// The takeoff window's run: start, enabling of the tools, deletions, select-object mode and the end of a takeoff.
#include "takeoff/dig_ctrl_vb.h"
#include "takeoff/local_numbers.h"
#include "core/vocabulary.h"
#include "takeoff/dig_ctrl_vb_sets.h"

#include "platform/uipack/toolbar.h"
#include "ui/annotate_dialog.h"
#include "ui/draw_list_vb.h"
#include "ui/message_dialog.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QStatusBar>

using namespace tvxl::digctrl;

namespace {

// Returns the index-th direct QLabel of the bar, or null when the bar has fewer labels.
QLabel *statusPanel(QStatusBar *bar, int index)
{
    const QList<QLabel *> panels = bar->findChildren<QLabel *>(Qt::FindDirectChildrenOnly);
    return index < panels.size() ? panels[index] : nullptr;
}

} // namespace

// Recomputes every tool's enabled and checked state from the cell, its point count, the
// first-point state, the last step and select mode. Point handlers and menus call it after each
// change.
void TfrmAdvDigCtrl_VB::UpdateTakeoffActions()
{
    TNXWPointList *pl = fDrawList ? fDrawList->CurrentList() : nullptr;
    const bool hasCell = pl != nullptr;
    const int n = pointCount();
    const bool realCell = fDrawList && fDrawList->SRC() != QStringLiteral("**");
    // Select mode is left on a real cell that has no points, since there is nothing to select.
    if (fDrawList && fDrawList->ShowPoints() && realCell && n == 0)
        ToggleSelectObject();
    const bool selecting = fDrawList && fDrawList->ShowPoints();
    const TDrawAction last = fDrawList ? fDrawList->LastDrawAction : daNone;
    const bool lineArea = fTabletAction == taContLine || fTabletAction == taArea;

    const bool selectEnabled = realCell && n > 0;
    actSelectObject->setEnabled(selectEnabled);
    actSelectObject->setChecked(selecting);
    const TTabletAction kind = fDrawList ? fDrawList->TabletAction() : taNone;
    // For line and area cells the point handlers set Close/End. For other kinds it serves only an
    // open highlight.
    if (!lineOrArea(kind))
        actCloseArea_EndLine->setEnabled(hasCell && !selecting &&
                                         (last == daHighlightStart || last == daHighlightLine));
    actDeleteLast->setEnabled(selectEnabled && !selecting);
    // An arc continues a run, so a run must be open with points and no circle or rectangle
    // half-drawn.
    actArc->setEnabled(hasCell && lineArea && n > 0 && !GetFirstPoint() && !selecting && !midCircleOrRect(last));
    const bool circle = hasCell && lineArea && (objectEnded(last) || n == 0) && !selecting;
    actCircle->setEnabled(circle);
    actRectangle->setEnabled(circle);
    // Negative can be switched only between objects, while a takeoff runs.
    const bool negative =
        hasCell && mnuEdit->isEnabled() && GetFirstPoint() && !midCircleOrRect(last) && !selecting;
    actNegative->setEnabled(negative);
    actPositive->setEnabled(negative);
    actNegative->setChecked(fDrawList && fDrawList->Negative);
    // Comments and highlights are offered wherever a new object could start.
    const bool comment =
        hasCell && !selecting &&
        (circle || fTabletAction == taAnnotate || (fTabletAction == taSecLine && GetFirstPoint()) ||
         (fTabletAction == taCount && (last == daNone || last == daPoint || last == daClose ||
                                       last == daAnnotateEnd || last == daHighlightEnd)));
    actAnnotate->setEnabled(comment);
    actHighlight->setEnabled(comment || actHighlight->isChecked());
    const bool measuring = countLineOrArea(fTabletAction);
    atbMeasurement->setEnabled(measuring);
    atbScale->setEnabled(measuring);
    atbRounding->setEnabled(lineOrArea(fTabletAction));
}

// Counts the entries from the last move or negative move to the end. For example, Move, Line, Line
// gives 3. With no move found the walk stops at 0 and every entry counts.
int TfrmAdvDigCtrl_VB::openRunPoints() const
{
    TNXWPointList *pl = fDrawList ? fDrawList->CurrentList() : nullptr;
    if (!pl)
        return 0;
    int i = pl->Count() - 1;
    while (i > 0 && lineAction(*pl, i) != daMove && lineAction(*pl, i) != daNegMove)
        --i;
    return pl->Count() - std::max(i, 0);
}

// --- deletions -------------------------------------------------------------------------------------------------------

void TfrmAdvDigCtrl_VB::recalcAfterDelete()
{
    CalcContLengthShow();
    if (fTabletAction == taArea)
        CalcAreaShow(false);
}

// Deletes the last point of a line or area and puts the first-point state back. When the last
// entry is a close, the run's start supplies fFirst_X, fFirst_Y and the Negative flag, and that
// start's step decides the case below.
void TfrmAdvDigCtrl_VB::deleteLastLineOrArea()
{
    TNXWPointList *pl = fDrawList->CurrentList();
    const int n = pl->Count();
    if (n <= 1) {
        fDrawList->DeleteLast();
        recalcAfterDelete();
        SetFirstPoint(true);
        return;
    }
    TDrawAction decide = lineAction(*pl, n - 1);
    if (decide == daClose) {
        int s = n - 2;
        while (s > 0 && lineAction(*pl, s) != daMove && lineAction(*pl, s) != daNegMove)
            --s;
        const TDrawAction a = lineAction(*pl, s);
        const TNXWRealPoint p = linePoint(*pl, s);
        fFirst_X = p.X;
        fFirst_Y = p.Y;
        fDrawList->Negative = a == daNegMove;
        decide = a;
    }
    switch (decide) {
    case daMove: case daLine: case daNegMove: case daArc2: case daCircle1: case daRect1: case daNegCircle1:
    case daNegRect1: {
        const TDrawAction before = lineAction(*pl, n - 2);
        // If the point before the one deleted ended an object, the deleted point began a new run,
        // so the next click starts one again.
        SetFirstPoint(before == daClose || before == daCircle3 || before == daRect3);
        fDrawList->DeleteLast();
        recalcAfterDelete();
        break;
    }
    // Taking off a shape's later point leaves its run open, waiting for the next point.
    case daArc3: case daCircle2: case daCircle3: case daRect2: case daRect3:
        fDrawList->DeleteLast();
        recalcAfterDelete();
        SetFirstPoint(false);
        break;
    default: break;
    }
}

void TfrmAdvDigCtrl_VB::actDeleteLastExecute()
{
    TNXWPointList *pl = fDrawList ? fDrawList->CurrentList() : nullptr;
    if (!pl)
        return;
    // Tablet input is off while the list changes, so no click lands mid-deletion.
    EnableTabletInput(false);
    switch (fTabletAction) {
    case taScale:
        if (pl->Count() > 0) {
            fDrawList->DeleteLast();
            SetFirstPoint(true);
        }
        break;
    case taCount:
        if (pl->Count() > 0)
            fDrawList->DeleteLast();
        break;
    case taSecLine:
        if (pl->Count() > 0) {
            fDrawList->DeleteLast();
            CalcSecLengthShow();
            // A section whose end was taken away waits for its end again, not for a new start.
            const TDrawAction last = fDrawList->LastDrawAction;
            SetFirstPoint(last != daMove && last != daNegMove);
        }
        break;
    case taContLine:
    case taArea: deleteLastLineOrArea(); break;
    default: break;
    }
    EnableTabletInput(true);
    // The count box shows the count rounded to a whole number.
    edtCount->setText(QString::number(qRound64(fDrawList->digCount())));
    fDrawList->Draw();
    SetDrawAction(fDrawList->LastDrawAction);
    UpdateTakeoffActions();
}

void TfrmAdvDigCtrl_VB::actToDelSelObjExecute()
{
    if (!fDrawList)
        return;
    fDrawList->DeleteSelectedPoint();
    SetDrawAction(fDrawList->LastDrawAction);
    ReCalculate(fTabletAction);
    UpdateTakeoffActions();
}

// Turns select mode on or off. An open line or area must be finished first. On Cancel nothing
// changes and the check mark is put back.
void TfrmAdvDigCtrl_VB::ToggleSelectObject()
{
    if (!fDrawList)
        return;
    if (isLineOrArea() && !objectEnded(fDrawList->LastDrawAction)) {
        const int r = MessageDlg(
            QStringLiteral("Complete Takeoff"),
            QStringLiteral("Selecting an object requires closing the current area or ending the current line. Press "
                           "OK to have Tallyvane XL complete the current area or line.Press Cancel to complete the "
                           "current area or line manually."),
            mtConfirmation, TMsgDlgButtons{mbOK, mbCancel}, 0);
        if (r != mrOk) {
            actSelectObject->setChecked(fDrawList->ShowPoints());
            return;
        }
        actCloseArea_EndLineExecute();
    }
    fDrawList->SetShowPoints(!fDrawList->ShowPoints());
    actSelectObject->setChecked(fDrawList->ShowPoints());
    UpdateTakeoffActions();
}

// --- start and end ---------------------------------------------------------------------------------------------------

void TfrmAdvDigCtrl_VB::ScaleLabelTexts(const TNXWCustomDrawList &List, QString &ScaleText, QString &FactorText)
{
    // Builds "Scale: X" and "Factor: F", with the factor to four decimals. A dual scale appends
    // "-Y" to each text, and the unit system is appended to the scale.
    ScaleText = QStringLiteral("Scale: ") + ShownScaleName(List.Units(), List.Scale(), List.Factor());
    FactorText = QStringLiteral("Factor: ") + LocalFixedText(List.Factor(), 4);
    if (List.DualScale()) {
        ScaleText += QLatin1Char('-') + ShownScaleName(List.Units(), List.YScale(), List.FactorY());
        FactorText += QLatin1Char('-') + LocalFixedText(List.FactorY(), 4);
    }
    if (List.Units() == kUnitsMetric)
        ScaleText += QStringLiteral("(Metric)");
    else if (List.Units() == kUnitsEngineering)
        ScaleText += QStringLiteral("(English)");
}

void TfrmAdvDigCtrl_VB::showScaleLabels()
{
    if (!fDrawList)
        return;
    QString scale, factor;
    ScaleLabelTexts(*fDrawList, scale, factor);
    Label4->setText(scale);
    Label3->setText(factor);
    if (QLabel *panel = statusPanel(sbInfo, 3))
        panel->setText(scale + QStringLiteral("  ") + factor);
}

// Resets the per-show state before the window opens. This covers the draw step, highlight mode,
// select mode and the dialogs' help file, and refreshes the palette, tools and scale labels.
void TfrmAdvDigCtrl_VB::PrepareShow()
{
    if (fTabletAction == taPrint && fDrawList)
        fDrawList->Preview();
    SetDrawAction(daNone);
    fEndingHighlight = false;
    actHighlight->setChecked(false);
    fMessageDlg->HelpFile = HelpFile;
    fAnnotateDlg->HelpFile = HelpFile;
    if (fDrawList)
        fDrawList->SetShowPoints(false);
    UpdateStylePaletteDock();
    UpdateTakeoffActions();
    showScaleLabels();
}

int TfrmAdvDigCtrl_VB::ShowTakeoffModal()
{
    PrepareShow();
    return ShowModal();
}

// Starts a takeoff of kind tAction on the current cell and returns the modal result. A cell
// holding another kind asks first, and Cancel returns mrCancel with the points kept. taNone and
// taPrint finish at once. A non-zero BeginTakeoff result is returned without showing the window.
int TfrmAdvDigCtrl_VB::StartFunction(const QString &sCaption, TTabletAction tAction)
{
    const bool measuring = countLineOrArea(tAction);
    if (auto *vb = dynamic_cast<TNXWAdvCustomDrawListVB *>(fDrawList))
        vb->AllCells = paintsAllCells(AllCells(), tAction);
    lblArea->setText(tAction == taContLine || tAction == taSecLine ? QStringLiteral("Last:") : QStringLiteral("Area:"));
    actResumeDrawing->setEnabled(measuring);
    atbRounding->setEnabled(lineOrArea(tAction));
    SetCaption(sCaption);
    int result = 0;
    SetNegative(false);

    const TTabletAction kind = fDrawList ? fDrawList->TabletAction() : taNone;
    // Display cells and cells with no kind are never refused.
    if (fDrawList && tAction != taNone && tAction != taPrint && tAction != taDisplay && kind != taNone &&
        kind != taDisplay && kind != tAction) {
        if (MessageDlg(QStringLiteral("Invalid Cell"), InvalidCellText(kind, tAction), mtWarning,
                       TMsgDlgButtons{mbOK, mbCancel}, 0) != mrOk)
            return mrCancel;
        fDrawList->DeleteAll();
    }

    SetTabletAction(tAction);
    mnuEdit->setEnabled(tAction != taNone);
    if (!measuring) {
        Label3->clear();
        Label4->clear();
        if (QLabel *panel = statusPanel(sbInfo, 3))
            panel->clear();
    }
    if (fDrawList && fDrawList->LinkedControl())
        fDrawList->LinkedControl()->setVisible(true);

    if (tAction == taNone || tAction == taPrint) {
        FinishFunction();
        SetModalResult(mrNone);
        for (QLineEdit *e : {edtCount, edtLength, edtArea})
            e->clear();
        Label3->clear();
        Label4->clear();
    } else if (fDrawList) {
        fDrawList->SetTabletAction(tAction);
        edtCount->setText(fDrawList->digCountString());
        edtLength->clear();
        edtArea->clear();
        if (pointCount() == 0) {
            // A cell without points measures nothing: what an earlier takeoff measured must not come back with it.
            fDrawList->digArea = 0;
            fDrawList->digLength = 0;
        } else {
            ReCalculate(tAction);
        }
        result = BeginTakeoff();
    }
    if (result == 0) {
        UpdateTakeoffActions();
        if (tAction != taNone && tAction != taPrint)
            EnableTabletInput(true);
        result = ShowTakeoffModal();
    }
    return result;
}

QString TfrmAdvDigCtrl_VB::ShapeIncompleteText(TDrawAction Last)
{
    QString word;
    switch (Last) {
    case daArc0: case daArc2: word = QStringLiteral("arc"); break;
    case daCircle0: case daCircle1: case daCircle2: case daNegCircle1: word = QStringLiteral("circle"); break;
    case daRect0: case daRect1: case daRect2: case daNegRect1: word = QStringLiteral("rectangle"); break;
    default: return QString();
    }
    return QStringLiteral("Complete the ") + word + QStringLiteral(" before ending the takeoff.");
}

// Returns the warning it showed, or an empty string when the takeoff may end. An open area with
// more than two points is closed for the user. For example, a move and one line give 2 points and
// are refused.
QString TfrmAdvDigCtrl_VB::CheckTakeoffComplete()
{
    if (!fDrawList || !isLineOrArea())
        return QString();
    // A shape tool chosen but not yet clicked leaves nothing unfinished: only an open run is refused.
    QString text = GetFirstPoint() ? QString() : ShapeIncompleteText(fDrawList->LastDrawAction);
    if (text.isEmpty() && fTabletAction == taArea && !GetFirstPoint() && pointCount() > 0) {
        if (openRunPoints() > 2)
            actCloseArea_EndLineExecute();
        else
            text = QStringLiteral("Complete the area before ending the takeoff.");
    }
    if (!text.isEmpty())
        MessageDlg(fTabletAction == taArea ? QStringLiteral("Area Takeoff") : QStringLiteral("Line Takeoff"), text,
                   mtWarning, TMsgDlgButtons{mbOK}, 0);
    return text;
}

bool TfrmAdvDigCtrl_VB::actCloseExecute()
{
    if (!CheckTakeoffComplete().isEmpty())
        return false;
    // While a style write holds fbtnBusy the window stays open, though true is still returned.
    if (!fbtnBusy)
        SetModalResult(mrOk);
    return true;
}

void TfrmAdvDigCtrl_VB::actCancelExecute()
{
    if (!fbtnBusy)
        SetModalResult(mrCancel);
}

void TfrmAdvDigCtrl_VB::formClose()
{
    // Closed from the caption bar (0), cancelled (2) or failed (3): the caller sees a cancel.
    const int r = ModalResult();
    if (r == mrNone || r == mrCancel || r == 3)
        SetModalResult(mrCancel);
    // FinishFunction runs only when the tablet is open and the result is not a cancel.
    if (GetTabletOpen() && ModalResult() != mrCancel)
        FinishFunction();
    fTabletAction = taNone;
}

bool TfrmAdvDigCtrl_VB::event(QEvent *e)
{
    // Clearing fEndInputPending lets the next scale post its own end.
    if (e->type() == WM_EndInput) {
        QCoreApplication::processEvents();
        fEndInputPending = false;
        FinishFunction();
        return true;
    }
    if (e->type() == WM_RestoreTools) {
        // Any wParam but 1 defers the work until the events pending now have run.
        if (static_cast<TRestoreToolsEvent *>(e)->WParam == 1)
            RestoreToolWindows();
        else
            PostRestoreTools(1);
        return true;
    }
    return TForm::event(e);
}
