// The drawing's pop-up menu of the takeoff window's first level: select-object mode, moving and editing a comment.
#include "takeoff/dig_ctrl_vb.h"
#include "takeoff/dig_ctrl_vb_sets.h"

#include "core/text_fields.h"
#include "ui/annotate_dialog.h"

#include <QMenu>
#include <QToolButton>

using namespace tvxl::digctrl;

namespace {

// These four steps make up a comment block. Move and Edit act only on a selected point of one of
// these kinds.
bool isCommentLine(TDrawAction a)
{
    return a == daAnnotateStart || a == daAnnotateLine || a == daAnnotateEnd || a == daAnnotateFont;
}

// The text of a comment's font or text line: everything after "action,0,0,".
QString commentText(const QString &Line)
{
    // Takes everything from the fourth field on, so commas inside the text survive. For example,
    // "N,0,0,Hello, world" gives "Hello, world".
    return Line.section(QLatin1Char(','), 3);
}

} // namespace

// Builds the drawing's pop-up from copies of the shared actions. Each copy keeps its action in the
// "shared" property, and popViewPopup copies that action's enabled and checked state. The order
// matters: popViewPopup splits visibility at the Select Object entry and at Cancel.
void TfrmAdvDigCtrl_VB::createPopup()
{
    popView = new QMenu(this);
    // The menu shows and hides its own entries; hiding the shared actions would hide the toolbar buttons too.
    auto entry = [this](QAction *shared) {
        QAction *a = popView->addAction(shared->text());
        a->setProperty("shared", QVariant::fromValue(static_cast<QObject *>(shared)));
        connect(a, &QAction::triggered, shared, [this, shared] {
            // The negative entry runs what the Negative button runs: Positive while negative.
            (shared == actNegative ? btnNegative->defaultAction() : shared)->trigger();
        });
        return a;
    };
    entry(actCloseArea_EndLine);
    entry(actStopTakeoff);
    popView->addSeparator();
    entry(actNegative);
    popView->addSeparator();
    entry(actArc);
    entry(actCircle);
    entry(actRectangle);
    // A separator marked alwaysHidden is never shown, whatever mode the menu is in.
    popView->addSeparator()->setProperty("alwaysHidden", true);
    entry(actAnnotate);
    entry(actHighlight);
    popView->addSeparator();
    entry(actDeleteLast);
    entry(actDeleteAll);
    popView->addSeparator();
    entry(actSelectObject);
    entry(actTOEdit);
    popMove = popView->addAction(QStringLiteral("Move"));
    entry(actToDelSelObj);
    popView->addSeparator();
    popCancel = popView->addAction(QStringLiteral("Cancel"));
    connect(popView, &QMenu::aboutToShow, this, &TfrmAdvDigCtrl_VB::popViewPopup);
    connect(popMove, &QAction::triggered, this, &TfrmAdvDigCtrl_VB::popMoveClick);
    connect(popCancel, &QAction::triggered, this, &TfrmAdvDigCtrl_VB::popCancelClick);
    // Edit goes through OnExecute, so a click in help mode shows help instead of editing.
    OnExecute(actTOEdit, [this] { actTOEditExecute(); });
}

// Shows one of three sets of entries. While a point is being moved or an object edited, only
// Cancel and what follows it are shown. In select mode only the entries after Select Object appear
// (Edit, Move, Delete selected, Cancel). Otherwise the drawing tools up to and including Select
// Object appear.
void TfrmAdvDigCtrl_VB::popViewPopup()
{
    UpdateTakeoffActions();
    const QList<QAction *> entries = popView->actions();
    int selectAt = -1;
    const int cancelAt = static_cast<int>(entries.indexOf(popCancel));
    const bool selecting = fDrawList && fDrawList->ShowPoints();
    const bool moving = fTabletAction == taMovePoint || fTabletAction == taEditObject;
    const bool selected = fDrawList && fDrawList->PointSelected();
    actToDelSelObj->setEnabled(selected);
    // selected is false without a draw list, so the dereference that follows is reached only with
    // one.
    popMove->setEnabled(selected && isCommentLine(fDrawList->SelectedPointType()));
    actTOEdit->setEnabled(selected);
    for (int i = 0; i < entries.size(); ++i) {
        if (auto *shared = qobject_cast<QAction *>(entries[i]->property("shared").value<QObject *>())) {
            entries[i]->setEnabled(shared->isEnabled());
            entries[i]->setCheckable(shared->isCheckable());
            entries[i]->setChecked(shared->isChecked());
            if (shared == actSelectObject)
                selectAt = i;
            // The negative entry serves line and area takeoffs only.
            if (shared == actNegative) {
                entries[i]->setText(btnNegative->defaultAction()->text());
                // The entry takes the Negative button's text, so it reads Positive while negative.
                entries[i]->setEnabled(shared->isEnabled() && lineOrArea(fTabletAction));
            }
        }
    }
    for (int i = 0; i < entries.size(); ++i) {
        if (entries[i]->property("alwaysHidden").toBool())
            entries[i]->setVisible(false);
        else if (moving)
            entries[i]->setVisible(i >= cancelAt);
        else
            entries[i]->setVisible(selecting ? i > selectAt : i <= selectAt);
    }
}

// Leaves select mode and redraws without the points.
void TfrmAdvDigCtrl_VB::popCancelClick()
{
    if (fDrawList)
        fDrawList->SetShowPoints(false);
    actSelectObject->setChecked(false);
    RedrawTakeoffs();
    UpdateTakeoffActions();
}

// Saves the current action, then switches the tablet to moving the selected comment's point.
void TfrmAdvDigCtrl_VB::popMoveClick()
{
    fSavedTabletAction = fTabletAction;
    SetTabletAction(taMovePoint);
    if (fDrawList)
        fDrawList->ShowPointAction = taMovePoint;
    ShowPrompt(QStringLiteral("Select new point for annotation."));
    UpdateTakeoffActions();
}

// Opens the selected comment in the dialog. On OK the old block is deleted and rewritten at its
// old anchor. An empty text leaves the comment deleted. Either way the saved action returns and
// select mode ends.
void TfrmAdvDigCtrl_VB::actTOEditExecute()
{
    fSavedTabletAction = fTabletAction;
    TNXWPointList *pl = fDrawList ? fDrawList->CurrentList() : nullptr;
    const int selected = fDrawList ? fDrawList->SelectedPoint : -1;
    const TDrawAction type = fDrawList ? fDrawList->SelectedPointType() : daNone;
    if (fDrawList)
        fDrawList->SetShowPoints(false);
    if (pl && selected >= 0 && isCommentLine(type)) {
        // Any line of the block may be the selected one: its anchor leads to the font line and the text.
        int start = selected;
        // Walks back to the block's start. The walk stops at index 0 even when no start is found
        // there.
        while (start > 0 && lineAction(*pl, start) != daAnnotateStart)
            --start;
        fAnnotateDlg->Clear();
        int i = start + 1;
        // The font line is optional. Only the lines right after the start that carry a font or
        // text step are read.
        if (i < pl->Count() && lineAction(*pl, i) == daAnnotateFont) {
            StringToFont(fAnnotateDlg->AnnotationFont, commentText(pl->Strings(i)));
            ++i;
        }
        for (; i < pl->Count() && lineAction(*pl, i) == daAnnotateLine; ++i)
            fAnnotateDlg->Append(commentText(pl->Strings(i)));
        if (fAnnotateDlg->Execute()) {
            const TNXWRealPoint anchor = linePoint(*pl, start);
            fDrawList->DeleteAnnotation(start);
            if (fAnnotateDlg->Count() > 0)
                AddAnnotationPoint(anchor.X, anchor.Y);
        }
    }
    SetTabletAction(fSavedTabletAction);
    popCancelClick();
}
