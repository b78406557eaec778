// The takeoff window's object commands: one figure of the current cell, picked in object selection, is edited vertex
// by vertex (drags, inserted and deleted vertices, arcs, undo, the repair of a crossing area), copied to further
// places, moved, turned or flipped; figures with too few points are swept out. The object editor does the geometry;
// this is the states the window goes through, its popups and cursors, and the outline that follows the pointer while
// an object is copied or moved.
#include "takeoff/os_takeoff_multi.h"
#include "platform/vcl/cursor_pos.h"

#include "core/point_list.h"
#include "platform/common/scope_guard.h"
#include "takeoff/dig_ctrl_vb_sets.h"
#include "ui/style_palette.h"
#include "platform/uipack/toolbar.h"
#include "viewers/vector_viewer.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>

#include <algorithm>
#include <cmath>

namespace {

// The select-object and object-edit cursors.
constexpr TCursor kSelectCursor = 1784, kEditCursor = 1789;

bool isCommentPoint(TDrawAction a)
{
    return a == daAnnotateStart || a == daAnnotateLine || a == daAnnotateEnd || a == daAnnotateFont;
}

bool isThreePointCircle(TDrawAction a)
{
    return a == daCircle1 || a == daCircle2 || a == daCircle3;
}

// The hourglass while a command runs.
class WaitCursor
{
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

} // namespace

// --- actions and popups -------------------------------------------------------------------------------------------

void TfrmAdvOSTakeoffMulti::createObjectActions()
{
    const QString edit = QStringLiteral("Takeoff Edit"), select = QStringLiteral("Takeoff Select");
    auto add = [this](const QString &caption, const QString &category, int tag) {
        TAction *a = alMain->Add(caption, category);
        a->Tag = tag;
        return a;
    };
    actTOEditFinish = add(QStringLiteral("Finish Edit"), edit, 0);
    actTOEditCancel = add(QStringLiteral("Cancel Edit"), edit, 1);
    actTOEditDeletePoint = add(QStringLiteral("Delete Point"), edit, -1);
    actTOEditArc = add(QStringLiteral("Change to Arc"), edit, -1);
    actTOEditUndo = add(QStringLiteral("Undo"), edit, 0);
    actTOEditMoveToFirstPoint = add(QStringLiteral("Move To First Point"), edit, 0);
    actTOEditRepairArea = add(QStringLiteral("Repair Complex Area"), edit, 0);
    actTOCopy = add(QStringLiteral("Copy Selected Object"), select, 0);
    actTOMove = add(QStringLiteral("Move Selected Object"), select, 0);
    actTOCancelMove = add(QStringLiteral("Cancel Move"), select, 0);
    actTOStopCopy = add(QStringLiteral("Stop Copying"), select, 0);
    actTORotateCCW90 = add(QStringLiteral("Rotate CCW 90"), select, -90);
    actTORotateCW90 = add(QStringLiteral("Rotate CW 90"), select, 90);
    actTORotateCW180 = add(QStringLiteral("Rotate CW 180"), select, 180);
    actTOMirrorHoriz = add(QStringLiteral("Flip Vertically"), select, 10);
    actTOMirrorVert = add(QStringLiteral("Flip Horizontally"), select, 20);
    // Undo's key works while the pointer is over the drawing, not only from the popup.
    actTOEditUndo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    addAction(actTOEditUndo);

    // Level 1's Edit Annotation becomes the object edit here; a comment is still edited through it.
    disconnect(actTOEdit, &QAction::triggered, this, nullptr);
    actTOEdit->setText(QStringLiteral("Edit Selected Object"));
    OnExecute(actTOEdit, [this] { actToEditExecute(); });
    OnExecute(actTOEditFinish, [this] { actTOEditFinishExecute(actTOEditFinish); });
    OnExecute(actTOEditCancel, [this] { actTOEditFinishExecute(actTOEditCancel); });
    OnExecute(actTOEditDeletePoint, [this] { actTOEditDeletePointExecute(); });
    OnExecute(actTOEditArc, [this] { actTOEditArcExecute(); });
    OnExecute(actTOEditUndo, [this] { actTOEditUndoExecute(); });
    OnExecute(actTOEditMoveToFirstPoint, [this] { actTOEditMoveToFirstPointExecute(); });
    OnExecute(actTOEditRepairArea, [this] { actTOEditRepairAreaExecute(); });
    OnExecute(actTOCopy, [this] { actTOCopyExecute(); });
    OnExecute(actTOMove, [this] { actTOMoveExecute(); });
    OnExecute(actTOCancelMove, [this] { actTOCancelMoveExecute(); });
    OnExecute(actTOStopCopy, [this] { actTOCancelMoveExecute(); });
    for (TAction *a : {actTORotateCCW90, actTORotateCW90, actTORotateCW180, actTOMirrorHoriz, actTOMirrorVert})
        OnExecute(a, [this, a] { actTORotateCCW90Execute(a); });
    OnExecute(actToDeleteInvalid, [this] { actToDeleteInvalidExecute(); });
    for (TAction *a : {actTOEditFinish, actTOEditCancel, actTOEditDeletePoint, actTOEditArc, actTOEditUndo,
                       actTOEditMoveToFirstPoint, actTOEditRepairArea, actTOCancelMove, actTOStopCopy})
        a->setEnabled(false);

    apmViewEdit = new QMenu(this);
    apmViewEdit->addActions({actTOEditMoveToFirstPoint, actTOEditDeletePoint, actTOEditArc, actTOEditRepairArea});
    apmViewEdit->addSeparator();
    apmViewEdit->addAction(actTOEditUndo);
    apmViewEdit->addSeparator();
    apmViewEdit->addActions({actTOEditCancel, actTOEditFinish});
    connect(apmViewEdit, &QMenu::aboutToShow, this, &TfrmAdvOSTakeoffMulti::apmViewEditPopup);
    // Undo's key stays with the edit whatever the popup found to undo when it opened.
    connect(apmViewEdit, &QMenu::aboutToHide, this,
            [this] { actTOEditUndo->setEnabled(NXWDrawListOS1.EditObject()); });
    apmCopyMove = new QMenu(this);
    // Its one item runs the command of the mode on (set when the mode starts).
    mnuStopCancel = apmCopyMove->addAction(actTOStopCopy->text());
    connect(mnuStopCancel, &QAction::triggered, this, [this] {
        if (auto *a = qobject_cast<QAction *>(mnuStopCancel->property("action").value<QObject *>()))
            a->trigger();
    });
    connect(apmCopyMove, &QMenu::aboutToShow, this, &TfrmAdvOSTakeoffMulti::apmViewEditPopup);
    mnuEdit->addAction(actToDeleteInvalid);
    addObjectEntries();
}

void TfrmAdvOSTakeoffMulti::addObjectEntries()
{
    // Like level 1's entries, the popup's own items run the shared actions; the object entries go before "Cancel",
    // where the popup shows them in object selection.
    auto entry = [this](TAction *shared, QAction *before) {
        auto *a = new QAction(shared->text(), popView);
        a->setProperty("shared", QVariant::fromValue(static_cast<QObject *>(shared)));
        connect(a, &QAction::triggered, shared, [shared] { shared->trigger(); });
        popView->insertAction(before, a);
        return a;
    };
    for (QAction *a : popView->actions())
        if (a->property("shared").value<QObject *>() == actTOEdit)
            a->setText(actTOEdit->text());
    entry(actTOCopy, popCancel);
    entry(actTOMove, popCancel);
    mnuRotateSelectedObject = new QMenu(QStringLiteral("Rotate Selected Object"), popView);
    mnuRotateSelectedObject->addActions(
        {actTORotateCCW90, actTORotateCW90, actTORotateCW180, actTOMirrorHoriz, actTOMirrorVert});
    popView->insertMenu(popCancel, mnuRotateSelectedObject);
    // Before Select Object: a sweep of the takeoff being made, not of a selected object.
    QAction *selectEntry = nullptr;
    for (QAction *a : popView->actions())
        if (a->property("shared").value<QObject *>() == actSelectObject)
            selectEntry = a;
    entry(actToDeleteInvalid, selectEntry);
    // After level 1's handling of the popup.
    connect(popView, &QMenu::aboutToShow, this, &TfrmAdvOSTakeoffMulti::popViewObjectPopup);
}

void TfrmAdvOSTakeoffMulti::popViewObjectPopup()
{
    const TNXWAdvDrawListN &dl = NXWDrawListOS1;
    const bool selected = dl.ShowPoints() && dl.SelectedPointType() != daNone;
    for (TAction *a : {actTOEdit, actTOMove, actTORotateCCW90, actTORotateCW90, actTORotateCW180, actTOMirrorHoriz,
                       actTOMirrorVert})
        a->setEnabled(selected);
    mnuRotateSelectedObject->menuAction()->setEnabled(selected);
    actTOCopy->setEnabled(selected && !isCommentPoint(dl.SelectedPointType()));
    for (QAction *a : popView->actions())
        if (auto *shared = qobject_cast<QAction *>(a->property("shared").value<QObject *>())) {
            a->setEnabled(shared->isEnabled());
            a->setText(shared->text());
        }
}

void TfrmAdvOSTakeoffMulti::apmViewEditPopup()
{
    actTOEditDeletePoint->setEnabled(fEditObject.AllowDelete());
    actTOEditArc->setEnabled(fEditObject.AllowArc());
    actTOEditUndo->setEnabled(fEditObject.AllowUndo());
    actTOEditRepairArea->setEnabled(fEditObject.IntersectResult() != 0 && fEditObject.ObjectType() == taArea);
}

QMenu *TfrmAdvOSTakeoffMulti::ViewPopupMenuForState() const
{
    if (NXWDrawListOS1.EditObject())
        return apmViewEdit;
    if (TabletAction() == taCopyObject || TabletAction() == taMoveObject)
        return apmCopyMove;
    return popView;
}

void TfrmAdvOSTakeoffMulti::UpdateTakeoffActions()
{
    const TTabletAction a = TabletAction();
    // Styles are chosen only while a count, line or area is measured: a display, a print, a comment or an
    // object edit must not restyle the stored cell.
    if (fStyleToolsCreated) {
        const bool styling = StylesApply();
        for (QWidget *w : std::initializer_list<QWidget *>{atbStyle, atbStyle_Simple, StylePalette})
            w->setEnabled(styling);
    }
    if (!NXWDrawListOS1.EditObject()) {
        TfrmAdvOSTakeoff_Base::UpdateTakeoffActions();
        if ((fFileType == qzft_CAD || fFileType == qzft_CAD2) && SnapEntityPoint())
            EnableSnapControls(false);
        actToDeleteInvalid->setEnabled(a == taContLine || a == taSecLine || a == taArea);
        actToDeleteInvalid->setText(a == taArea ? QStringLiteral("Delete Invalid Areas")
                                                : QStringLiteral("Delete Invalid Lines"));
        return;
    }
    actSelectObject->setEnabled(false);
    actSelectObject->setChecked(false);
    // Positive is the other face of the Negative button.
    for (TAction *off : {actCloseArea_EndLine, actDeleteLast, actArc, actCircle, actRectangle, actNegative,
                         actPositive, actAnnotate, actToDeleteInvalid})
        off->setEnabled(false);
    actNegative->setChecked(NXWDrawListOS1.Negative);
    for (TAdvToolBar *bar : {atbMeasurement, atbScale, atbRounding})
        bar->setEnabled(false);
    EnableSnapControls(false);
}

// --- editing ------------------------------------------------------------------------------------------------------

void TfrmAdvOSTakeoffMulti::setObjectCursor(TCursor Cursor)
{
    // Shown at once, not only at the pointer's next move.
    fSelectedViewer->SetTakeoffCursor(Cursor);
    fSelectedViewer->ChangeTakeoffCursor(Cursor);
}

bool TfrmAdvOSTakeoffMulti::selectedIsComment() const
{
    return isCommentPoint(NXWDrawListOS1.SelectedPointType());
}

bool TfrmAdvOSTakeoffMulti::initEditor(bool Editing)
{
    TNXWAdvDrawListN &dl = NXWDrawListOS1;
    TNXWPointList *list = dl.CurrentList();
    if (!list || dl.SelectedPoint < 0 || dl.SelectedPoint >= list->Count())
        return false;
    fObjectReturnAction = TabletAction();
    fEditObject.Initialize(list, dl.SelectedPoint, dl.TabletAction(), Editing);
    fEditPointList = const_cast<TNXWEditPointList *>(fEditObject.WorkingPointList());
    dl.EditPointList = &fEditPointList;
    return true;
}

void TfrmAdvOSTakeoffMulti::releaseEditor()
{
    fEditObject.FinishEdit(false);
    fEditPointList = nullptr;
    NXWDrawListOS1.EditPointList = nullptr;
}

void TfrmAdvOSTakeoffMulti::actToEditExecute()
{
    if (selectedIsComment()) {
        TfrmAdvDigCtrl_VB::actTOEditExecute();
        return;
    }
    const WaitCursor wait;
    TNXWAdvDrawListN &dl = NXWDrawListOS1;
    if (dl.SelectedPoint < 0)
        return;
    dl.SetShowPoints(false);
    if (!initEditor(true))
        return;
    SetTabletAction(taEditObject);
    dl.SelectedPoint = -1;
    dl.SetEditObject(true);
    UpdateTakeoffActions();
    setObjectCursor(kEditCursor);
    actTOEditDeletePoint->setEnabled(fEditObject.AllowDelete());
    for (TAction *a : {actTOEditFinish, actTOEditCancel, actTOEditArc, actTOEditUndo, actTOEditMoveToFirstPoint,
                       actTOEditRepairArea})
        a->setEnabled(true);
    Rubberband().SetEnabled(false);
    fSelectedViewer->InvalidateControl();
    fSelectedViewer->SetViewPopupMenu(apmViewEdit);
}

void TfrmAdvOSTakeoffMulti::actTOEditFinishExecute(TAction *Sender)
{
    const WaitCursor wait;
    TNXWAdvDrawListN &dl = NXWDrawListOS1;
    if (dl.EditObject()) {
        fEditObject.FinishEdit(Sender && Sender->Tag == 0);
        fEditPointList = nullptr;
        dl.EditPointList = nullptr;
        // Back to the action the edit began in: for a highlight the editor names taHighlight, which would leave the
        // window taking highlight points with Highlight unchecked.
        SetTabletAction(fObjectReturnAction);
    }
    fSelectedViewer->SetViewPopupMenu(popView);
    for (TAction *a : {actTOEditFinish, actTOEditCancel, actTOEditDeletePoint, actTOEditArc, actTOEditUndo,
                       actTOEditMoveToFirstPoint, actTOEditRepairArea})
        a->setEnabled(false);
    dl.SetEditObject(false);
    dl.SetShowPoints(true);
    fButton = ba_NoButton;
    ReCalculate(TabletAction());
    UpdateTakeoffActions();
    setObjectCursor(kSelectCursor);
    fSelectedViewer->InvalidateControl();
}

void TfrmAdvOSTakeoffMulti::DeletePointAction()
{
    actTOEditDeletePointExecute();
}

void TfrmAdvOSTakeoffMulti::actTOEditDeletePointExecute()
{
    // A line keeps two vertices and an area three: the editor itself would take the last ones too.
    if (!fEditObject.AllowDelete())
        return;
    {
        const tvxl::ScopeExit idle([this] { fEditObject.SetBusy(false); });
        fEditObject.SetBusy(true);
        fEditObject.DeleteSelectedPoint();
    }
    fSelectedViewer->InvalidateControl();
}

void TfrmAdvOSTakeoffMulti::actTOEditArcExecute()
{
    const tvxl::ScopeExit idle([this] { fEditObject.SetBusy(false); });
    fEditObject.SetBusy(true);
    if (fEditObject.SelectedPoint() > 0 && fEditObject.SelectedPoint() < fEditObject.PointCount()) {
        fEditObject.ChangeToArc(fEditObject.SelectedPoint());
        fSelectedViewer->InvalidateControl();
    } else {
        MessageDlg(QStringLiteral("Draw Arc"),
                   QStringLiteral("The first point of a takeoff cannot be the middle point of an arc."), mtError,
                   TMsgDlgButtons{mbOK}, 0);
    }
}

void TfrmAdvOSTakeoffMulti::actTOEditUndoExecute()
{
    if (!NXWDrawListOS1.EditObject())
        return;
    fEditObject.Undo();
    fSelectedViewer->InvalidateControl();
}

void TfrmAdvOSTakeoffMulti::actTOEditMoveToFirstPointExecute()
{
    const TNXWEditPointList *working = fEditObject.WorkingPointList();
    if (!working || working->Count() == 0)
        return;
    const tvxl::ScopeExit idle([this] { fEditObject.SetBusy(false); });
    fEditObject.SetBusy(true);
    // Viewer pixels are those of the widget the viewer's pointer events come from.
    QWidget *area = fSelectedViewer == LEADViewer ? LEADViewer->PaintBox() : static_cast<QWidget *>(fSelectedViewer);
    const QPoint global = area->mapToGlobal(fSelectedViewer->PointDrawingToScreen(working->getPoint(0)));
    if (OnSetCursorPos)
        OnSetCursorPos(global);
    else
        MoveCursorTo(global);
}

void TfrmAdvOSTakeoffMulti::actTOEditRepairAreaExecute()
{
    {
        const WaitCursor wait;
        const tvxl::ScopeExit idle([this] { fEditObject.SetBusy(false); });
        fEditObject.SetBusy(true);
        fEditObject.RepairComplexPoly();
        // The repair may have replaced vertices: the engine reads the working copy again.
        fEditPointList = const_cast<TNXWEditPointList *>(fEditObject.WorkingPointList());
    }
    fSelectedViewer->InvalidateControl();
}

// --- copy, move, turn -----------------------------------------------------------------------------------------------

void TfrmAdvOSTakeoffMulti::actTOCopyExecute()
{
    startCopyOrMove(taCopyObject);
}

void TfrmAdvOSTakeoffMulti::actTOMoveExecute()
{
    startCopyOrMove(taMoveObject);
}

void TfrmAdvOSTakeoffMulti::startCopyOrMove(TTabletAction Action)
{
    TNXWAdvDrawListN &dl = NXWDrawListOS1;
    if (selectedIsComment() || dl.SelectedPoint < 0)
        return;
    dl.SetShowPoints(false);
    if (!initEditor(false))
        return;
    SetTabletAction(Action);
    dl.SelectedPoint = -1;
    dl.SetEditObject(false);
    setObjectCursor(kEditCursor);
    actTOEditDeletePoint->setEnabled(false);
    Rubberband().SetEnabled(false);

    // The outline in viewer pixels, relative to the first vertex: it keeps the size it has now at any zoom.
    dl.SetCopyObject(true);
    dl.InitCopyCursor();
    for (int k = 0; k < fEditPointList->Count(); ++k)
        dl.AddCopyPoint(k, fSelectedViewer->PointDrawingToScreen(fEditPointList->getPoint(k)));
    dl.FinalizeCopyCursor();

    fSelectedViewer->InvalidateControl();
    dl.ResetCursor();
    fCopyOutlineShown = false;
    TAction *stop = Action == taCopyObject ? actTOStopCopy : actTOCancelMove;
    actTOStopCopy->setEnabled(Action == taCopyObject);
    actTOCancelMove->setEnabled(Action == taMoveObject);
    mnuStopCancel->setText(stop->text());
    mnuStopCancel->setProperty("action", QVariant::fromValue(static_cast<QObject *>(stop)));
    fSelectedViewer->SetViewPopupMenu(apmCopyMove);
}

void TfrmAdvOSTakeoffMulti::EndMoveMode()
{
    actTOCancelMoveExecute();
}

void TfrmAdvOSTakeoffMulti::actTOCancelMoveExecute()
{
    TNXWAdvDrawListN &dl = NXWDrawListOS1;
    dl.SelectedPoint = -1;
    dl.SetEditObject(false);
    actTOEditDeletePoint->setEnabled(false);
    Rubberband().SetEnabled(false);
    dl.SetCopyObject(false);
    dl.SetCursor(-1, -1);
    fCopyOutlineShown = false;
    // The copies and the moved figure are in the cell: the working copy is let go.
    releaseEditor();
    backToSelection();
}

void TfrmAdvOSTakeoffMulti::backToSelection()
{
    TNXWAdvDrawListN &dl = NXWDrawListOS1;
    dl.SetShowPoints(true);
    fSelectedViewer->InvalidateControl();
    SetTabletAction(fObjectReturnAction);
    actTOStopCopy->setEnabled(false);
    actTOCancelMove->setEnabled(false);
    fSelectedViewer->SetViewPopupMenu(popView);
    fButton = ba_NoButton;
    ReCalculate(TabletAction());
    UpdateTakeoffActions();
    setObjectCursor(kSelectCursor);
    fSelectedViewer->InvalidateControl();
}

void TfrmAdvOSTakeoffMulti::actTORotateCCW90Execute(TAction *Sender)
{
    TNXWAdvDrawListN &dl = NXWDrawListOS1;
    if (!Sender || selectedIsComment() || dl.SelectedPoint < 0)
        return;
    dl.SetShowPoints(false);
    dl.SetEditObject(false);
    if (!initEditor(false))
        return;
    const int tag = Sender->Tag;
    if (!isThreePointCircle(fEditPointList->getPointAction(fEditPointList->Count() - 1)))
        fEditObject.RotateObject(tag * 2 * M_PI / 360, tag == 10, tag == 20);
    actTOCancelMoveExecute();
}

void TfrmAdvOSTakeoffMulti::actToDeleteInvalidExecute()
{
    TNXWAdvDrawListN &dl = NXWDrawListOS1;
    TNXWPointList *list = dl.CurrentList();
    if (!list)
        return;
    const TTabletAction action = TabletAction();
    const int fewest = action == taArea ? 3 : action == taContLine || action == taSecLine ? 2 : 0;
    int i = 0;
    while (i < list->Count()) {
        fEditObject.Initialize(list, i, dl.TabletAction(), false);
        const int next = std::max(i + 1, fEditObject.EndIndex() + 1);
        const int before = list->Count();
        if (fEditObject.PointCount() < fewest) {
            dl.SelectedPoint = i;
            dl.DeleteSelectedPoint();
            SetDrawAction(dl.LastDrawAction);
        }
        // The next figure now starts where the removed one did; a figure that could not be removed is passed.
        if (list->Count() == before)
            i = next;
        fEditObject.FinishEdit(false);
        ReCalculate(action);
        UpdateTakeoffActions();
    }
    fSelectedViewer->InvalidateControl();
}

// --- the outline at the pointer -------------------------------------------------------------------------------------

QRect TfrmAdvOSTakeoffMulti::copyOutlineRect(const QPoint &At) const
{
    const TCopyCursor &cursor = NXWDrawListOS1.CopyCursor();
    if (cursor.Cursor.empty())
        return {};
    int left = 0, top = 0, right = 0, bottom = 0;
    for (const QPoint &p : cursor.Cursor) {
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
    }
    // A pixel around for the pen; the engine draws its comment-box outline at the pointer too.
    constexpr int m = 2;
    const QRect box = NXWDrawListOS1.AnnotateCursor.normalized().adjusted(-m, -m, m, m);
    return QRect(QPoint(left - m, top - m), QPoint(right + m, bottom + m)).united(box).translated(At);
}

void TfrmAdvOSTakeoffMulti::SetCursorPoint(double X, double Y)
{
    TNXWAdvDrawListN &dl = NXWDrawListOS1;
    if (!dl.CopyObject() || !dl.CopyCursor().Allocated || dl.DrawCanvas()) {
        TfrmAdvOSTakeoff_Base::SetCursorPoint(X, Y);
        return;
    }
    // The engine forgets its cursor without a canvas (the point handler hid it before the step), so the window
    // keeps where the outline is; the bounding boxes are all that needs showing.
    QRegion changed(copyOutlineRect(dl.ScreenPoint(X, Y)));
    if (fCopyOutlineShown)
        changed += copyOutlineRect(dl.ScreenPoint(fCopyOutlineAt.X, fCopyOutlineAt.Y));
    dl.SetDrawCanvas(fSelectedViewer->DrawCanvasPart(changed));
    const tvxl::ScopeExit release([&dl] { dl.SetDrawCanvas(nullptr); });
    dl.ResetCursor();
    // Drawn again at the same place, the XOR outline is erased.
    if (fCopyOutlineShown) {
        dl.SetCursor(fCopyOutlineAt.X, fCopyOutlineAt.Y);
        dl.ResetCursor();
    }
    dl.SetCursor(X, Y);
    fCopyOutlineAt = {X, Y};
    fCopyOutlineShown = true;
}

void TfrmAdvOSTakeoffMulti::CopyCursorRepainted()
{
    TNXWAdvDrawListN &dl = NXWDrawListOS1;
    if (!dl.CopyObject() || !fCopyOutlineShown || !dl.DrawCanvas())
        return;
    dl.ResetCursor();
    dl.SetCursor(fCopyOutlineAt.X, fCopyOutlineAt.Y);
}
