// The drawing's pop-up menu of the takeoff window's first level: select-object mode, moving and editing a comment.
#include "takeoff/dig_ctrl_vb.h"
#include "takeoff/dig_ctrl_vb_sets.h"

#include "core/text_fields.h"
#include "ui/annotate_dialog.h"

#include <QMenu>

using namespace tvxl::digctrl;

namespace {

bool isCommentLine(TDrawAction a)
{
    return a == daAnnotateStart || a == daAnnotateLine || a == daAnnotateEnd || a == daAnnotateFont;
}

// The text of a comment's font or text line: everything after "action,0,0,".
QString commentText(const QString &Line)
{
    return Line.section(QLatin1Char(','), 3);
}

} // namespace

void TfrmAdvDigCtrl_VB::createPopup()
{
    popView = new QMenu(this);
    popView->addActions({actCloseArea_EndLine, actDeleteLast, actDeleteAll, actArc, actCircle, actRectangle,
                         actNegative, actAnnotate, actHighlight, actSelectObject});
    popView->addAction(actTOEdit);
    popMove = popView->addAction(QStringLiteral("Move"));
    popView->addAction(actToDelSelObj);
    popCancel = popView->addAction(QStringLiteral("Cancel"));
    connect(popView, &QMenu::aboutToShow, this, &TfrmAdvDigCtrl_VB::popViewPopup);
    connect(popMove, &QAction::triggered, this, &TfrmAdvDigCtrl_VB::popMoveClick);
    connect(popCancel, &QAction::triggered, this, &TfrmAdvDigCtrl_VB::popCancelClick);
    connect(actTOEdit, &QAction::triggered, this, &TfrmAdvDigCtrl_VB::actTOEditExecute);
}

void TfrmAdvDigCtrl_VB::popViewPopup()
{
    UpdateTakeoffActions();
    const QList<QAction *> entries = popView->actions();
    const int selectAt = static_cast<int>(entries.indexOf(actSelectObject));
    const int cancelAt = static_cast<int>(entries.indexOf(popCancel));
    const bool selecting = fDrawList && fDrawList->ShowPoints();
    const bool moving = fTabletAction == taMovePoint || fTabletAction == taEditObject;
    for (int i = 0; i < entries.size(); ++i) {
        if (moving)
            entries[i]->setVisible(i >= cancelAt);
        else
            entries[i]->setVisible(selecting ? i > selectAt : i <= selectAt);
    }
    const bool selected = fDrawList && fDrawList->PointSelected();
    actToDelSelObj->setEnabled(selected);
    popMove->setEnabled(selected && isCommentLine(fDrawList->SelectedPointType()));
    actTOEdit->setEnabled(selected);
    const bool measuring = lineOrArea(fTabletAction);
    actNegative->setEnabled(actNegative->isEnabled() && measuring);
}

void TfrmAdvDigCtrl_VB::popCancelClick()
{
    if (fDrawList)
        fDrawList->SetShowPoints(false);
    actSelectObject->setChecked(false);
    RedrawTakeoffs();
    UpdateTakeoffActions();
}

void TfrmAdvDigCtrl_VB::popMoveClick()
{
    fSavedTabletAction = fTabletAction;
    SetTabletAction(taMovePoint);
    if (fDrawList)
        fDrawList->ShowPointAction = taMovePoint;
    ShowPrompt(QStringLiteral("Select new point for annotation."));
    UpdateTakeoffActions();
}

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
        while (start > 0 && lineAction(*pl, start) != daAnnotateStart)
            --start;
        fAnnotateDlg->Clear();
        int i = start + 1;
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
