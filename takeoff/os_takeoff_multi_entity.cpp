// Entity selection in the concrete takeoff window: how strictly the viewers pick entities, the temporary "Select
// Layers" mode, and a selected entity turned into the takeoff's points through the viewer's point iteration.
#include "takeoff/os_takeoff_multi.h"

#include "core/point_list.h"
#include "platform/common/scope_guard.h"
#include "viewers/adv_dxf_viewer.h"
#include "viewers/vector_viewer.h"

#include <QActionGroup>
#include <QLineEdit>
#include <QMenu>

namespace {

// The draw action of an entity point of a continuous line or an area.
TDrawAction entityPointAction(TNXWEntityPointType PointType, bool FirstPoint, bool LastPoint, bool Negative)
{
    switch (PointType) {
    case ept_Curve2: return daBez2;
    case ept_Curve3: return daBez3;
    case ept_Curve4: return daBez4;
    case ept_Arc2: return daArc2;
    case ept_Arc3: return daArc3;
    default: break;
    }
    if (FirstPoint)
        return Negative ? daNegMove : daMove;
    return LastPoint ? daClose : daLine;
}

// The text of a refused entity after its type name; empty when the action takes an entity of N points.
QString refusal(TTabletAction Action, int N)
{
    switch (Action) {
    case taCount: return N != 1 ? QStringLiteral(") is invalid for a count.") : QString();
    case taContLine: return N < 2 ? QStringLiteral(") is invalid for an continuous line.") : QString();
    case taSecLine: return N < 2 ? QStringLiteral(") is invalid for a section line.") : QString();
    case taArea: return N < 3 ? QStringLiteral(") is invalid for an area.") : QString();
    default: return QString();
    }
}

TViewerTakeoffMode takeoffModeOf(TTabletAction Action)
{
    switch (Action) {
    case taCount: return tm_Point;
    case taContLine:
    case taSecLine: return tm_Line;
    case taArea: return tm_Area;
    default: return tm_None;
    }
}

struct TIteratedPoint
{
    TFPoint Point;
    bool First, Last;
    TNXWEntityPointType Type;
};

} // namespace

void TfrmAdvOSTakeoffMulti::createEntityDisplayControls()
{
    mnuOptEntitySelection = mnuOptions->addMenu(QStringLiteral("Entity Selection"));
    auto *strictness = new QActionGroup(mnuOptEntitySelection);
    auto item = [&](const QString &caption, int tag) {
        QAction *a = mnuOptEntitySelection->addAction(caption);
        a->setCheckable(true);
        a->setData(tag);
        strictness->addAction(a);
        return a;
    };
    mnuOptEntitySelectionRelaxed = item(QStringLiteral("Relaxed"), 1);
    mnuOptEntitySelectionStrict = item(QStringLiteral("Strict"), 2);
    mnuOptEntitySelectionRecommended = item(QStringLiteral("Recommended"), 0);
    mnuOptEntitySelectionRecommended->setChecked(true);
    apmSelectLayer = new QMenu(this);

    for (TNXWCustomViewer *v : {static_cast<TNXWCustomViewer *>(LEADViewer), static_cast<TNXWCustomViewer *>(DXFViewer)})
        v->OnIteratePoint = [this](TFPoint P, bool First, bool Last, int Type, void *) {
            ViewerIteratePoint(P, First, Last, static_cast<TNXWEntityPointType>(Type));
        };
    createDisplayControls();
}

// --- strictness -----------------------------------------------------------------------------------------------------

void TfrmAdvOSTakeoffMulti::ApplyEntitySelectionMode()
{
    // "Relaxed" is 1 like the stored "Entity Selection Type" values: 0 would pick nothing the viewers know.
    int strictness = 1;
    if (mnuOptEntitySelectionRecommended->isChecked())
        strictness = TabletAction() == taCount ? 2 : 1;
    else if (mnuOptEntitySelectionStrict->isChecked())
        strictness = 2;
    fSelectedViewer->SetSelectEntity(strictness);
}

// --- Select Layers ----------------------------------------------------------------------------------------------------

void TfrmAdvOSTakeoffMulti::actSelectLayersExecute()
{
    // Called by its action (already checked or unchecked) and on closing (still checked): the mode itself says
    // which way to switch.
    const bool on = TabletAction() != taSelectLayer;
    actSelectLayers->setChecked(on);
    if (on) {
        fOldTabletAction = TabletAction();
        fOldSelectEntity = fSelectedViewer->SelectEntity();
        fOldSelectEntityEnable = actSelectEntity->isChecked();
        fOldSnapObject = actSnapEntityPoint->isChecked();
        if (actSelectObject->isChecked() || NXWDrawListOS1.ShowPoints())
            ToggleSelectObject();
        actZoomPanOff->trigger();
        NXWRubberband.SetLineColor(255);
        if (!actSelectEntity->isChecked())
            actSelectEntityExecute();
        fSelectedViewer->SetSelectEntity(3);
        fSelectedViewer->SetViewPopupMenu(apmSelectLayer);
        SetTabletAction(taSelectLayer);
        fLayerList.clear();
        BeginTakeoff();
        return;
    }
    RubberBandOff();
    NXWRubberband.SetLineColor(0);
    fSelectedViewer->SetViewPopupMenu(popView);
    SetTabletAction(fOldTabletAction);
    fSelectedViewer->SetSelectEntity(fOldSelectEntity);
    if (!fOldSelectEntityEnable && actSelectEntity->isChecked())
        actSelectEntityExecute();
    if (fOldSnapObject && !actSnapEntityPoint->isChecked())
        actSnapEntityPointExecute();
    fSelectedViewer->InvalidateControl();
}

// --- a whole entity as the takeoff --------------------------------------------------------------------------------------

void TfrmAdvOSTakeoffMulti::TakeoffFromEntity()
{
    TNXWCustomViewer *v = fSelectedViewer;
    const TTabletAction action = TabletAction();
    const QString refused = refusal(action, v->EntityCount());
    if (!refused.isEmpty()) {
        MessageDlg(QStringLiteral("Select Entity"), QStringLiteral("The selected entity (") + v->EntityType() + refused,
                   mtError, TMsgDlgButtons{mbOK}, 0);
        fButton = ba_NoButton;
        RubberBandOff();
        return;
    }
    v->SetPaintInhibit(true);
    // Resuming paints the viewer again, with the new takeoff, also when a point could not be taken.
    const tvxl::ScopeExit resume([v] {
        v->SetPaintInhibit(false);
        v->InvalidateControl();
    });
    PlayTakeoffSound();
    v->SetTakeoffMode(takeoffModeOf(action));
    if (v == LEADViewer)
        LEADViewer->SetWorkingEntity();
    // A closed CAD polyline repeats its first vertex without marking any point the last, which would leave an area
    // open and unmeasured: the points are gathered first, and the final one always ends the figure.
    std::vector<TIteratedPoint> points;
    {
        const tvxl::Temporarily<TIteratePointEvent> gather(
            v->OnIteratePoint, [&points](TFPoint P, bool First, bool Last, int Type, void *) {
                points.push_back({P, First, Last, static_cast<TNXWEntityPointType>(Type)});
            });
        v->IterateEntityPoints();
    }
    if (!points.empty())
        points.back().Last = true;
    for (const TIteratedPoint &p : points)
        ViewerIteratePoint(p.Point, p.First, p.Last, p.Type);
}

void TfrmAdvOSTakeoffMulti::ViewerIteratePoint(const TFPoint &thePoint, bool FirstPoint, bool LastPoint,
                                               TNXWEntityPointType PointType)
{
    TNXWAdvDrawListN &dl = NXWDrawListOS1;
    const TTabletAction action = TabletAction();
    switch (action) {
    case taCount:
        AddCountPoint(thePoint.X, thePoint.Y);
        edtCount->setText(dl.digCountString());
        SetDrawAction(daPoint);
        break;
    case taContLine:
    case taArea: {
        const TDrawAction a = entityPointAction(PointType, FirstPoint, LastPoint, dl.Negative);
        dl.AddPoint(thePoint.X, thePoint.Y, a);
        const int n = pointCount();
        if (n <= 1) {
            dl.digLength = 0;
        } else if (!FirstPoint) {
            dl.LineLength(n - 1, action == taContLine && dl.Negative);
            edtLength->setText(dl.digLengthString);
            edtArea->setText(dl.digSegmentString);
        }
        edtCount->setText(dl.digCountString());
        SetDrawAction(a);
        SetFirstPoint(LastPoint);
        if (action == taArea && LastPoint)
            CalcAreaShow(true);
        break;
    }
    case taSecLine:
        // An inner point ends one section and starts the next.
        addEntitySectionPoint(thePoint);
        if (!FirstPoint && !LastPoint)
            addEntitySectionPoint(thePoint);
        break;
    default: break;
    }
}

void TfrmAdvOSTakeoffMulti::addEntitySectionPoint(const TFPoint &P)
{
    TNXWAdvDrawListN &dl = NXWDrawListOS1;
    if (pointCount() == 1)
        dl.digLength = 0;
    const bool starts = GetFirstPoint();
    if (starts) {
        dl.AddPoint(P.X, P.Y, dl.Negative ? daNegMove : daMove);
        SetDrawAction(daMove);
    } else {
        dl.AddPoint(P.X, P.Y, daLine);
        dl.LineLength(pointCount() - 1, dl.Negative);
        edtLength->setText(dl.digLengthString);
        edtArea->setText(dl.digSegmentString);
        SetDrawAction(daLine);
    }
    edtCount->setText(dl.digCountString());
    SetFirstPoint(!starts);
    actCloseArea_EndLine->setEnabled(!starts);
}
