// The concrete takeoff window's point-entry hooks: entity, angle and grid snapping of points and of the rubber band,
// the points of deskew, copy, move and entity takeoffs, the preparation before showing (the CAD factor label, the
// entity switches), the engine's view state kept in step with the viewer, the zoom and pan tools, and the timers.
#include "takeoff/os_takeoff_multi.h"
#include "takeoff/local_numbers.h"

#include "core/drawing_list.h"
#include "core/vocabulary.h"
#include "platform/common/scope_guard.h"
#include "platform/uipack/toolbar.h"
#include "viewers/draw_mode_tools.h"
#include "ui/annotate_dialog.h"
#include "ui/shortcut_editor.h"
#include "ui/style_sets.h"
#include "viewers/adv_dxf_viewer.h"
#include "viewers/vector_viewer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QStatusBar>

#include <algorithm>
#include <utility>

namespace {

// The select-object and object-edit cursors.
constexpr TCursor kSelectCursor = 1784, kEditCursor = 1789;
// How long a drawing may take to arrive before the window stops waiting for it.
constexpr int kDrawingWaitMs = 30000;

bool measuring(TTabletAction a)
{
    return a == taCount || a == taContLine || a == taSecLine || a == taArea;
}

} // namespace

QString CADFactorText(double Factor, int Units)
{
    if (Units == kUnitsMetric) {
        if (Factor == 0)
            return QStringLiteral("Factor: Unknown");
        return QStringLiteral("Factor: ") + LocalFixedText(Factor / kMetricCADFactorDivisor, 4);
    }
    return QStringLiteral("Factor: ") + LocalFixedText(Factor / 1200, 4);
}

// --- snapping ------------------------------------------------------------------------------------------------------

bool TfrmAdvOSTakeoffMulti::viewerSnaps() const
{
    return (fSelectedViewer->EntitySnap() || fSelectedViewer->SelectEntityEnable()) &&
           fSelectedViewer->SupportsEntitySnap();
}

bool TfrmAdvOSTakeoffMulti::entitySnapApplies(TTabletAction Action, bool Closing) const
{
    // A closing point closes the figure where it began; snapping it elsewhere would leave it open.
    return !Closing && SnapEntityPoint() && fSelectedViewer->SupportsEntitySnap() &&
           (Action == taScale || measuring(Action));
}

TNXWRealPoint TfrmAdvOSTakeoffMulti::SnapPoint(double X, double Y, bool Closing, TTabletAction Action)
{
    const QPoint screen = fSelectedViewer->PointDrawingToScreen({X, Y});
    if (entitySnapApplies(Action, Closing)) {
        QString entityType;
        const TFPoint P = fSelectedViewer->GetDrawingCoords(screen.x(), screen.y(), entityType);
        return {P.X, P.Y};
    }
    if ((Action == taContLine || Action == taSecLine || Action == taArea) && !GetFirstPoint() && !Closing)
        return SnapToAngleOrGrid(X, Y);
    return {X, Y};
}

void TfrmAdvOSTakeoffMulti::SnapAndBand(TNXWRealPoint &P, double X, double Y)
{
    P = {X, Y};
    if (!Rubberband().Enabled() || DXFViewer->PaintInhibit())
        return;
    if (viewerSnaps()) {
        const QPoint screen = fSelectedViewer->PointDrawingToScreen({X, Y});
        QString entityType;
        const TFPoint snapped = fSelectedViewer->GetDrawingCoords(screen.x(), screen.y(), entityType);
        P = {snapped.X, snapped.Y};
        ShowPrompt(entityType);
        DrawRubberBand(P, true);
    } else {
        TfrmAdvOSTakeoff_Base::SnapAndBand(P, X, Y);
    }
    fSelectedViewer->UpdateMagWindow(P);
}

void TfrmAdvOSTakeoffMulti::RubberBandOff()
{
    NXWRubberband.BandOff(viewerSnaps() && !fSelectedViewer->MagWindowVisible());
}

// --- points ----------------------------------------------------------------------------------------------------------

void TfrmAdvOSTakeoffMulti::AddTakeoffPoint(double X, double Y, bool Closing)
{
    const TTabletAction action = TabletAction();
    switch (action) {
    case taDeskew:
        onViewerCanvas([&] { TfrmAdvOSTakeoff_Base::AddTakeoffPoint(X, Y, Closing); });
        return;
    case taCopyObject:
        fEditObject.CopyObject(X, Y);
        fSelectedViewer->InvalidateControl();
        return;
    case taMoveObject:
        fEditObject.MoveObject(X, Y);
        EndMoveMode();
        return;
    default: break;
    }
    if (measuring(action) && (fSelectedViewer == DXFViewer || NXWDrawListOS1.ViewerType() == tv_Vector) &&
        fSelectedViewer->SelectEntityEnable() && fSelectedViewer->SupportsEntitySnap() &&
        !NXWDrawListOS1.ShowPoints()) {
        TakeoffFromEntity();
        return;
    }
    const TNXWRealPoint P = SnapPoint(X, Y, Closing, action);
    onViewerCanvas([&] { TfrmAdvOSTakeoff_Base::AddTakeoffPoint(P.X, P.Y, Closing); });
    if (action == taCount && NXWDrawListOS1.NumberPoints)
        fSelectedViewer->InvalidateControl();
    if (action == taCount || action == taSecLine)
        CheckTakeoffSize();
}

void TfrmAdvOSTakeoffMulti::AddAnnotationPoint(double X, double Y)
{
    fButton = ba_NoButton;
    TfrmAdvOSTakeoff_Base::AddAnnotationPoint(X, Y);
    NXWDrawListOS1.DrawAnnotateCursor = false;
}

void TfrmAdvOSTakeoffMulti::ToggleSelectObject()
{
    TfrmAdvOSTakeoff_Base::ToggleSelectObject();
    fSelectedViewer->SetTakeoffCursor(NXWDrawListOS1.ShowPoints()   ? kSelectCursor
                                      : NXWDrawListOS1.EditObject() ? kEditCursor
                                                                    : fLastCursor);
    RubberBandOff();
    fSelectedViewer->InvalidateControl();
    ViewChanged();
}

// --- entity options -------------------------------------------------------------------------------------------------

// Put aside once: a deskew begun inside a rotation must not take the switches the rotation set as the user's.
void TfrmAdvOSTakeoffMulti::SaveEntityOptions()
{
    if (fEntityOptionsHeld)
        return;
    FSnapToEntityPoint = fSelectedViewer->EntitySnap();
    FSelectEntity = fSelectedViewer->SelectEntityEnable();
    fEntityOptionsViewer = fSelectedViewer;
    fEntityOptionsHeld = true;
}

void TfrmAdvOSTakeoffMulti::RestoreEntityOptions()
{
    if (!fEntityOptionsHeld)
        return;
    fEntityOptionsHeld = false;
    // The switches go back to the viewer they were taken from; another viewer shown meanwhile keeps its own.
    if (TNXWCustomViewer *from = fEntityOptionsViewer) {
        from->SetEntitySnap(FSnapToEntityPoint);
        from->SetSelectEntityEnable(FSelectEntity);
    }
    fEntityOptionsViewer = nullptr;
    // The buttons show the switches of the viewer shown.
    const bool supported = fSelectedViewer->SupportsEntitySnap();
    const tvxl::Temporarily<bool> quiet(fInhibitChanges, true);
    actSelectEntity->setChecked(fSelectedViewer->SelectEntityEnable() && supported);
    actSnapEntityPoint->setChecked(fSelectedViewer->EntitySnap() && supported);
}

void TfrmAdvOSTakeoffMulti::SuspendKeys(const QList<TAction *> &Actions)
{
    for (TAction *a : Actions) {
        // Keys already put aside stay what they were: the action answers to none now.
        if (!a || std::any_of(fSuspendedKeys.cbegin(), fSuspendedKeys.cend(),
                              [a](const auto &held) { return held.first == a; }))
            continue;
        fSuspendedKeys.emplace_back(a, a->shortcuts());
        a->setShortcuts(QList<QKeySequence>());
    }
}

void TfrmAdvOSTakeoffMulti::ResumeKeys()
{
    for (auto &[a, keys] : std::exchange(fSuspendedKeys, {}))
        if (a)
            a->setShortcuts(keys);
}

// --- before showing ----------------------------------------------------------------------------------------------

int TfrmAdvOSTakeoffMulti::ShowTakeoffModal()
{
    fIgnoreViewChanges = true;
    PrepareShow();
    return ShowModal();
}

void TfrmAdvOSTakeoffMulti::PrepareShow()
{
    TfrmAdvOSTakeoff_Base::PrepareShow();
    // Help from every dialog of the window opens the window's help file; the comment dialog wears its theme.
    ShortcutEditorDlg1->HelpFile = HelpFile;
    NXWStyleSet1->HelpFile = HelpFile;
    AnnotateDlg()->SetFormStyler(afsTakeoff);
    showStyleTools();
    if (fSelectedViewer == DXFViewer) {
        SetupHatches();
        const TNXWAdvDrawListN &dl = NXWDrawListOS1;
        QString factor = CADFactorText(dl.Factor(), dl.Units());
        if (dl.DualScale() && (dl.Units() != kUnitsMetric || dl.FactorY() != 0))
            factor += QLatin1Char('-') + CADFactorText(dl.FactorY(), dl.Units()).mid(8);
        Label3->setText(factor);
        const QList<QLabel *> panels = sbInfo->findChildren<QLabel *>(Qt::FindDirectChildrenOnly);
        if (panels.size() > 3)
            panels[3]->setText(Label4->text() + QStringLiteral("  ") + factor);
    }
    fFileSaved = false;
    const bool running = TabletAction() != taNone;
    for (QAction *a : {static_cast<QAction *>(actPanWindow), static_cast<QAction *>(actMagWindow),
                       static_cast<QAction *>(actSnapEntityPoint), static_cast<QAction *>(actSelectEntity)})
        a->setEnabled(running);
    // The switches are the window's; run through their actions they reach the viewer now shown.
    for (TAction *a : {actSnapEntityPoint, actSelectEntity}) {
        if (a->isEnabled() && a->isChecked()) {
            a == actSnapEntityPoint ? actSnapEntityPointExecute() : actSelectEntityExecute();
            a == actSnapEntityPoint ? actSnapEntityPointExecute() : actSelectEntityExecute();
        }
    }
    fSelectedViewer->SetPanWindowVisible(false);
    fSelectedViewer->SetMagWindowVisible(false);
    fIgnoreViewChanges = false;
    RubberBandOff();
}

void TfrmAdvOSTakeoffMulti::PrepareViewOptions()
{
    if (fFileType == qzft_PDF) {
        TNXWViewerType type = NXWDrawListOS1.ViewerType();
        if (type == tv_Vector && !LEADViewer->IsVector())
            type = tv_RasterPDF;
        else if (type == tv_Default)
            type = LEADViewer->IsVector()                                 ? tv_Vector
                   : NXWDrawListOS1.ViewerVersion() != 1 && UseAcrobat() ? tv_Acrobat
                                                                          : tv_RasterPDF;
        if (type != NXWDrawListOS1.ViewerType())
            NXWDrawListOS1.SetViewerType(type);
        LEADViewer->SetViewerType(type);
        NXWDrawListOS1.ConvertPDF();
    }
    const int angle = StoredSnapAngle() > 0 && StoredSnapAngle() < cmbAngle->count() ? StoredSnapAngle() : 0;
    cmbAngle->setCurrentIndex(angle);
    AngleSnapChanged();
    const int grid = StoredSnapGrid() > 0 && StoredSnapGrid() < cmbGrid->count() ? StoredSnapGrid() : 0;
    cmbGrid->setCurrentIndex(grid);
    GridSnapChanged();
    // Without the measurement bar beside them, the drawing's own bars show every button rather than a compact one.
    if (!atbMeasurement->isVisible())
        for (TAdvToolBar *bar : {atbVector, atbCAD})
            if (bar->isVisible() && bar->Compact())
                bar->resize(bar->sizeHint().width(), std::max(bar->height(), bar->sizeHint().height()));
}

// --- the view -------------------------------------------------------------------------------------------------------

void TfrmAdvOSTakeoffMulti::ViewChanged()
{
    if (fIgnoreSizeChange)
        return;
    const double scale = fSelectedViewer->Scale();
    NXWDrawListOS1.SetZoom(fRestoring ? -1 : scale);
    if (scale > 0)
        NXWDrawListOS1.SetDrawScale(100 / scale);
    NXWDrawListOS1.SetOrgX(fSelectedViewer->OriginX());
    NXWDrawListOS1.SetOrgY(fSelectedViewer->OriginY());
    NXWDrawListOS1.SetZoomOrigin(fSelectedViewer->ZoomOrigin());
    TfrmAdvOSTakeoff_Base::ViewChanged();
}

void TfrmAdvOSTakeoffMulti::SelectMouseTool(TAction *Action, TOSMouseAction MouseAction, int Tool)
{
    TfrmAdvOSTakeoff_Base::SelectMouseTool(Action, MouseAction, Tool);
    if (Action->isChecked())
        fSelectedViewer->setAllTools(Tool, Tool, Tool, Tool);
    else
        SetDrawModeTools(*fSelectedViewer);
    if (fSelectedViewer->SupportsZoomRectangle())
        fSelectedViewer->SetZoomRectangle(actZoomSelection->isChecked());
}

void TfrmAdvOSTakeoffMulti::RestoreDrawingZoom()
{
    doRestoretoFullSize();
    if (NXWDrawListOS1.Zoom() != -1) {
        const QPoint origin = NXWDrawListOS1.ZoomOrigin();
        fSelectedViewer->ZoomAtScreen(origin.x(), origin.y(), NXWDrawListOS1.Zoom());
    }
}

void TfrmAdvOSTakeoffMulti::WaitForDrawing()
{
    mnuDrawing->menuAction()->setVisible(mnuDrawing->menuAction()->isVisible() && LEADViewer->isVisible());
    // A viewer that never reports would hold the window here for good.
    const QDeadlineTimer deadline(kDrawingWaitMs);
    while (!fSelectedViewer->DrawingLoaded() && !fSelectedViewer->DrawingLoadError() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

void TfrmAdvOSTakeoffMulti::ZoomAt(int X, int Y, double Zoom)
{
    fSelectedViewer->ZoomAtScreen(X, Y, Zoom);
}

// --- timers -----------------------------------------------------------------------------------------------------------

void TfrmAdvOSTakeoffMulti::StartAutoScrollTimer()
{
    timScroll.stop();
    if (EnableAutoScroll) {
        timScroll.setInterval(2000);
        timScroll.start();
    }
}

void TfrmAdvOSTakeoffMulti::timScrollTimer()
{
    timScroll.stop();
    if (fScrollMode.IsEmpty() || !EnableAutoScroll)
        return;
    RubberBandOff();
    fScrolling = true;
    fSelectedViewer->DoAutoScroll(fScrollMode);
    // Redrawing waits until scrolling stopped.
    timDraw.start();
    timScroll.setInterval(150);
    timScroll.start();
}

void TfrmAdvOSTakeoffMulti::timDrawTimer()
{
    timDraw.stop();
    if (fScrolling && timScroll.isActive()) {
        timDraw.start();
        return;
    }
    fScrolling = false;
    if (TabletAction() != taNone) {
        RubberBandOff();
        // Without the viewer's paint this asks the viewer to repaint, and its paint draws the takeoffs.
        NXWDrawListOS1.Draw();
    }
}
