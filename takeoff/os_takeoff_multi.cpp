// The concrete takeoff window's viewer events: pointer events by state (object edit, Shift/Ctrl, drawing), auto-scroll
// at the viewer's edges, the takeoffs painted over the drawing, view synchronisation, selection highlighting and the
// messages that follow showing the window.
#include "takeoff/os_takeoff_multi.h"

#include "core/annotation.h"
#include "core/drawing_list.h"
#include "core/point_list.h"
#include "platform/common/numbers.h"
#include "platform/common/scope_guard.h"
#include "platform/vcl/interaction.h"
#include "platform/vcl/screen.h"
#include "viewers/adv_dxf_viewer.h"
#include "viewers/layer_panel.h"
#include "viewers/vector_viewer.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {

// The cursor numbers given to the cursor actions' Tags; UpdateAutoScroll scrolls only while the
// viewer's cursor is one of them.
constexpr TCursor kFirstTakeoffCursor = 1781, kLastTakeoffCursor = 1783;

// Actions whose takeoffs ViewerDraw paints over the drawing. Scale, deskew and taNone fall to the
// default, so they show no takeoffs.
bool paintsTakeoffs(TTabletAction a)
{
    switch (a) {
    case taCount:
    case taContLine:
    case taSecLine:
    case taArea:
    case taPrint:
    case taAnnotate:
    case taHighlight:
    case taSelectLayer:
    case taCopyObject:
    case taMoveObject: return true;
    default: return false;
    }
}

} // namespace

void TNXWTakeoffDrawListN::Draw()
{
    // With no canvas set, the list is cleared instead of painted. ViewerDraw and onViewerCanvas
    // set a canvas around their painting.
    if (!DrawCanvas()) {
        ClearCanvas();
        return;
    }
    TNXWAdvDrawListN::Draw();
}

// --- the window's steps of a takeoff -----------------------------------------------------------------------------

int TfrmAdvOSTakeoffMulti::StartFunction(const QString &sCaption, TTabletAction tAction)
{
    // Starting a takeoff needs an interactive session, and the selected viewer is activated before
    // anything else reads it.
    interaction::RequireInteractive();
    ActivateViewer(fSelectedViewer);
    // taNone hides the vector toolbar and the layer panel and disables the three layer actions.
    if (tAction == taNone) {
        ShowVectorToolbar(false);
        LayerPanel->hide();
        for (TAction *a : {actSelectLayers, actLayers, actViewLayerList})
            a->setEnabled(false);
    }
    // A scale or a deskew takes entity points, never whole entities; the estimator's switches come back after.
    if (tAction == taScale || tAction == taDeskew || tAction == taRotateDeskew) {
        SaveEntityOptions();
        fSelectedViewer->SetSelectEntityEnable(false);
        fSelectedViewer->SetEntitySnap(true);
        // fInhibitChanges is true only for these two check changes and comes back at the end of
        // the if block.
        const tvxl::Temporarily<bool> quiet(fInhibitChanges, true);
        actSelectEntity->setChecked(false);
        actSnapEntityPoint->setChecked(true);
    }
    // Whatever way the takeoff ends (cancelled, refused, raised), the estimator's switches come back.
    const tvxl::ScopeExit giveBack([this] { RestoreEntityOptions(); });
    // The giveBack guard runs when this method leaves, after the base StartFunction has returned
    // or thrown.
    CheckTakeoffSize();
    return TfrmAdvOSTakeoff_Base::StartFunction(sCaption, tAction);
}

int TfrmAdvOSTakeoffMulti::StartScale()
{
    // The viewer is shown before the base starts scaling; the window then runs modally and its
    // result is returned.
    fSelectedViewer->setVisible(true);
    TfrmAdvOSTakeoff_Base::StartScale();
    return ShowTakeoffModal();
}

void TfrmAdvOSTakeoffMulti::FinishFunction()
{
    // After scaling, the viewer's pan window size is stored in the drawing list before the base
    // finishes.
    if (TabletAction() == taScale) {
        if (auto *os = dynamic_cast<TNXWDrawingListOS *>(NXWDrawListOS1.DrawingList())) {
            os->SetPanWindowHeight(fSelectedViewer->PanWindowHeight());
            os->SetPanWindowWidth(fSelectedViewer->PanWindowWidth());
        }
    }
    TfrmAdvOSTakeoff_Base::FinishFunction();
}

void TfrmAdvOSTakeoffMulti::onViewerCanvas(const std::function<void()> &Paint)
{
    // Painting outside ViewerDraw borrows the viewer's canvas and zoom and lets go of them after
    // Paint. Inside ViewerDraw the canvas is already set, and releasing it is left to ViewerDraw.
    const bool outsidePaint = NXWDrawListOS1.DrawCanvas() == nullptr;
    if (outsidePaint) {
        NXWDrawListOS1.SetZoom(fSelectedViewer->Scale());
        NXWDrawListOS1.SetDrawCanvas(fSelectedViewer->DrawCanvas());
    }
    const tvxl::ScopeExit release([this, outsidePaint] {
        if (outsidePaint)
            NXWDrawListOS1.SetDrawCanvas(nullptr);
    });
    Paint();
}

TNXWRealPoint TfrmAdvOSTakeoffMulti::ScreenToDrawing(int X, int Y)
{
    return fSelectedViewer->PointScreenToDrawing(QPoint(X, Y));
}

void TfrmAdvOSTakeoffMulti::RestoreTakeoffCursor()
{
    // fLastCursor holds what ApplyCursorAction last chose.
    fSelectedViewer->SetTakeoffCursor(fLastCursor);
}

void TfrmAdvOSTakeoffMulti::RedrawTakeoffs()
{
    fSelectedViewer->InvalidateControl();
}

void TfrmAdvOSTakeoffMulti::UpdateMoveDelta()
{
    // The step is 0.05 inch for TraceResolution 0, 0.2 for 2 and 0.1 otherwise, converted to
    // viewer pixels: at DpiX 200 and resolution 1 that is 20.
    const double inch = TraceResolution == 0 ? 0.05 : TraceResolution == 2 ? 0.2 : 0.1;
    fMoveDelta = fSelectedViewer->DpiX() * inch;
}

// --- auto-scroll ------------------------------------------------------------------------------------------------

void TfrmAdvOSTakeoffMulti::UpdateAutoScroll(int X, int Y)
{
    // With auto-scroll off, a press or trace in progress gets no scrolling, but a pointer with no
    // button state still may scroll.
    if (!EnableAutoScroll && fButton != ba_NoAction && fButton != ba_NoButton)
        return;
    const TCursor cursor = fSelectedViewer->TakeoffCursor();
    // Only a takeoff cursor scrolls. There is no scrolling while a zoom or pan tool is checked or
    // while the viewer shows another cursor.
    if (cursor < kFirstTakeoffCursor || cursor > kLastTakeoffCursor || actZoomSelection->isChecked() ||
        actZoom->isChecked() || actPan->isChecked())
        return;
    // The edge bands are 5 percent wide: for W 800, an X below 40 scrolls left and one above 760
    // scrolls right. A corner sets one horizontal and one vertical mode.
    fScrollMode = {};
    const int W = fSelectedViewer->ImageWidth(), H = fSelectedViewer->ImageHeight();
    if (X < RoundHalfEven(W * 0.05))
        fScrollMode.Include(sm_Left);
    else if (X > RoundHalfEven(W * 0.95))
        fScrollMode.Include(sm_Right);
    if (Y < RoundHalfEven(H * 0.05))
        fScrollMode.Include(sm_Up);
    else if (Y > RoundHalfEven(H * 0.95))
        fScrollMode.Include(sm_Down);
    // Leaving the bands stops the timer. Entering one starts it at 2000 ms only if it is not
    // running, so moves inside a band do not restart the wait.
    if (fScrollMode.IsEmpty()) {
        timScroll.stop();
    } else if (!timScroll.isActive()) {
        timScroll.setInterval(2000);
        timScroll.start();
    }
}

// --- pointer events ---------------------------------------------------------------------------------------------

bool TfrmAdvOSTakeoffMulti::sizingCursor() const
{
    // An application-wide override cursor wins over the viewer's own. Any of the four resize
    // shapes counts as sizing, and the move and enter handlers then do nothing.
    const QCursor *c = QApplication::overrideCursor();
    const Qt::CursorShape shape = c ? c->shape() : fSelectedViewer->cursor().shape();
    return shape == Qt::SizeBDiagCursor || shape == Qt::SizeVerCursor || shape == Qt::SizeFDiagCursor ||
           shape == Qt::SizeHorCursor;
}

TNXWRealPoint TfrmAdvOSTakeoffMulti::editSnap(int X, int Y)
{
    const TNXWRealPoint P = ScreenToDrawing(X, Y);
    // Snaps using the edited object's own type, not the running takeoff's.
    return SnapPoint(P.X, P.Y, false, fEditObject.ObjectType());
}

void TfrmAdvOSTakeoffMulti::editBand(const TNXWRealPoint &P)
{
    const TTabletAction type = fEditObject.ObjectType();
    // The dragged vertex is marked where it snaps to an entity point.
    const bool snap = fSelectedViewer->EntitySnap() && fSelectedViewer->SupportsEntitySnap();
    if (type == taContLine || type == taArea || type == taHighlight) {
        // For lines, areas and highlights, the band runs from the previous vertex through the
        // dragged one to the next.
        Rubberband().Rubberband(fEditObject.SelectedPoint_Prev(), P, fEditObject.SelectedPoint_Next(), true, snap, 2);
    } else if (type == taSecLine) {
        // Sec lines pair points 0-1, 2-3 and so on. An odd point such as 3 is drawn from point 2
        // before it; an even point is drawn from the point after it.
        const TNXWRealPoint from =
            fEditObject.SelectedPoint() % 2 == 1 ? fEditObject.SelectedPoint_Prev() : fEditObject.SelectedPoint_Next();
        Rubberband().Rubberband(from, P, P, true, snap, 1);
    }
}

void TfrmAdvOSTakeoffMulti::ViewerMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    StartAutoScrollTimer();
    if (NXWDrawListOS1.EditObject()) {
        // In edit mode, Alt and other buttons do nothing on press; an Alt left click deletes on
        // release in ViewerMouseUp.
        if (Shift.testFlag(ssAlt) || Button != mbLeft)
            return;
        const TTabletAction type = fEditObject.ObjectType();
        // A hit vertex starts a drag, and counts drag with no band. A miss on a line, area or
        // highlight that allows it inserts a point under the pointer and drags that point.
        if (NXWDrawListOS1.SelectedPoint != -1) {
            fEditObject.SetSelectedPoint(NXWDrawListOS1.SelectedPoint);
            fEditObject.SetDragging(true);
            Rubberband().SetEnabled(type != taCount);
        } else if (fEditObject.AllowInsertDelete() && (type == taContLine || type == taArea || type == taHighlight)) {
            fEditObject.NewPoint(ScreenToDrawing(X, Y));
            fEditObject.SetDragging(true);
            Rubberband().SetEnabled(true);
        }
        return;
    }
    if (Shift.testFlag(ssShift) || Shift.testFlag(ssCtrl)) {
        RubberBandOff();
        return;
    }
    // fMouseBusy keeps these handlers from running again while HandleTakeoffButton is still in
    // progress; it is reset when busy leaves scope.
    if (fMouseBusy)
        return;
    const tvxl::Temporarily<bool> busy(fMouseBusy, true);
    // Only a left press while drawing feeds a point, and fButton records it for the moves that
    // follow.
    if (fMouseAction == osm_Draw && Button == mbLeft) {
        fButton = ba_Point;
        HandleTakeoffButton(ba_Point, {}, X, Y);
    }
}

void TfrmAdvOSTakeoffMulti::ViewerMouseMove(TShiftState Shift, int X, int Y)
{
    if (sizingCursor())
        return;
    UpdateAutoScroll(X, Y);
    if (NXWDrawListOS1.EditObject()) {
        // Nothing follows the pointer while the edit object is busy.
        if (fEditObject.Busy())
            return;
        const TNXWRealPoint P = ScreenToDrawing(X, Y);
        fSelectedViewer->UpdateMagWindow(P);
        // During a drag only the band follows the snapped pointer; the vertex itself moves on
        // release.
        if (fEditObject.Dragging()) {
            editBand(editSnap(X, Y));
            return;
        }
        // Otherwise the hit test picks the vertex under the pointer, and the prompt names it
        // counting from 1. SelectedPoint 0 shows Point Number: 1, and -1 clears the prompt.
        NXWDrawListOS1.TestEditPoint(P.X, P.Y);
        fEditObject.SetSelectedPoint(NXWDrawListOS1.SelectedPoint);
        const int hit = NXWDrawListOS1.SelectedPoint;
        ShowPrompt(hit == -1 ? QString()
                             : QStringLiteral("Point Number: ") + QString::number(hit + 1) +
                                   DrawActionCaption(fEditObject.SelectedAction()));
        return;
    }
    if (Shift.testFlag(ssShift) || Shift.testFlag(ssCtrl)) {
        RubberBandOff();
        return;
    }
    if (fMouseBusy)
        return;
    // With tracing off, moves are not passed on while fButton holds a press; with no button they
    // still are.
    if (!EnableTrace && fButton != ba_NoAction && fButton != ba_NoButton)
        return;
    const tvxl::Temporarily<bool> busy(fMouseBusy, true);
    HandleTakeoffButton(fButton, {}, X, Y);
}

void TfrmAdvOSTakeoffMulti::ViewerMouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    // Outside edit mode, a left release while drawing clears fButton and sends ba_NoButton.
    if (!NXWDrawListOS1.EditObject()) {
        if (fMouseAction == osm_Draw && Button == mbLeft) {
            fButton = ba_NoButton;
            HandleTakeoffButton(ba_NoButton, {}, X, Y);
        }
        return;
    }
    if (Button != mbLeft)
        return;
    // Alt plus left on a vertex deletes it when the object allows that. Otherwise a drag ends by
    // moving the vertex to the snapped release point and clearing the band.
    if (Shift.testFlag(ssAlt) && NXWDrawListOS1.SelectedPoint != -1 && fEditObject.AllowDelete()) {
        DeletePointAction();
        Rubberband().SetEnabled(false);
        fSelectedViewer->InvalidateControl();
    } else if (fEditObject.Dragging()) {
        fEditObject.UpdateSelectedPoint(editSnap(X, Y));
        fEditObject.SetDragging(false);
        RubberBandOff();
        Rubberband().SetEnabled(false);
        fSelectedViewer->InvalidateControl();
    }
}

void TfrmAdvOSTakeoffMulti::ViewerMouseEnter()
{
    if (sizingCursor())
        return;
    // The viewer takes the keys unless one of the window's text fields has them.
    if (isActiveWindow() && !qobject_cast<QLineEdit *>(QApplication::focusWidget()))
        fSelectedViewer->setFocus();
    // fSuppressAlt stays set while the pointer is over the viewer and is cleared in
    // ViewerMouseExit.
    fSuppressAlt = true;
    if (AutoHideStylePalette && pnlStylePalette->isVisible())
        StartStylePaletteAutoHide();
}

void TfrmAdvOSTakeoffMulti::ViewerMouseExit()
{
    fSuppressAlt = false;
    // Leaving the viewer stops any edge scrolling and clears the band.
    timScroll.stop();
    RubberBandOff();
}

// --- painting and the view --------------------------------------------------------------------------------------

void TfrmAdvOSTakeoffMulti::ViewerDraw()
{
    // The drawing was painted into the buffer again: a band drawn before is gone with it.
    Rubberband().BufferRepainted();
    // While doRestoretoFullSize has fRestoring set, the zoom is recorded as -1. ViewerResize later
    // reads that as a fitted page rather than a zoom to re-apply.
    NXWDrawListOS1.SetZoom(fRestoring ? -1 : fSelectedViewer->Scale());
    QPainter *canvas = fSelectedViewer->DrawCanvas();
    NXWDrawListOS1.SetDrawCanvas(canvas);
    const tvxl::ScopeExit release([this] { NXWDrawListOS1.SetDrawCanvas(nullptr); });
    // In edit mode only the draw list is painted; drawing comments are skipped.
    if (NXWDrawListOS1.EditObject()) {
        RubberBandOff();
        NXWDrawListOS1.Draw();
        return;
    }
    auto *drawings = dynamic_cast<TNXWDrawingListOS *>(NXWDrawListOS1.DrawingList());
    // Comments are painted before the takeoffs, so the takeoffs lie over them. This happens only
    // when the menu item is checked and a drawing is selected.
    if (mnuViewDrawingComments->isChecked() && drawings && drawings->DrawingIndex() >= 0) {
        Annotation1.Canvas = canvas;
        const tvxl::ScopeExit noCanvas([this] { Annotation1.Canvas = nullptr; });
        Annotation1.Scale = fSelectedViewer->Scale();
        Annotation1.Clear();
        Annotation1.DpiX = drawings->DpiX();
        Annotation1.SetText(drawings->getDrawingComments(drawings->DrawingIndex()));
        Annotation1.Draw();
    }
    if (paintsTakeoffs(TabletAction())) {
        RubberBandOff();
        NXWDrawListOS1.Draw();
    }
    CopyCursorRepainted();
}

void TfrmAdvOSTakeoffMulti::ViewerStatusChange()
{
    // View changes are ignored while destroying or while fIgnoreViewChanges is set.
    if (fDestroying || fIgnoreViewChanges)
        return;
    RubberBandOff();
    // The engine follows the view.
    ViewChanged();
    const double scale = fSelectedViewer->Scale();
    const TNXWRealPoint a = fSelectedViewer->PointScreenToDrawing(QPoint(0, 0));
    // The select radius is the drawing distance that 8 screen pixels cover: if x 0 and x 8 map to
    // 10.0 and 10.4, the radius is 0.4.
    const TNXWRealPoint b = fSelectedViewer->PointScreenToDrawing(QPoint(8, 0));
    NXWDrawListOS1.SetSelectRadius(b.X - a.X);
    // Comments keep their size on paper: the raster/PDF viewer's scale is a percentage, the CAD viewer's a factor.
    const double z = (fSelectedViewer == DXFViewer ? scale * 0.5 : scale / 100 * 2) * fSelectedViewer->DpiX() /
                     Screen().PixelsPerInch;
    // Worked: a raster scale of 100 with DpiX 200 on a 96 ppi screen gives 100 / 100 * 2 * 200 /
    // 96 ≈ 4.17, while the CAD viewer at scale 1.0 gives 0.5 * 200 / 96 ≈ 1.04. The free
    // annotation and the draw list's painter both take this value.
    Annotation1.Zoom = z;
    if (TAnnotation *painter = NXWDrawListOS1.Annotation())
        painter->Zoom = z;
    if (actZoomSelection->isChecked())
        // Zooming to a selection stays armed after each zoom.
        SelectMouseTool(actZoomSelection, osm_ZoomSel, ttZoomRectangle);
}

void TfrmAdvOSTakeoffMulti::ViewerResize()
{
    // Only a visible window showing the LEAD viewer reacts to resizes.
    if (!isVisible() || fSelectedViewer != LEADViewer)
        return;
    if (LEADViewer->Resized()) {
        // Still showing the whole page (nobody zoomed or panned since): the page fits the new size.
        if (fFitShown && LEADViewer->Scale() == fFitScale &&
            QPoint(LEADViewer->OriginX(), LEADViewer->OriginY()) == fFitOrigin)
            doRestoretoFullSize();
        return;
    }
    // When the viewer is not yet marked resized, a zoom held by the draw list is re-applied at its
    // origin on top of a fresh fit. A zoom of -1, the value recorded while restoring, refits the
    // page instead. SetResized then marks this first pass as done.
    if (NXWDrawListOS1.Zoom() != -1) {
        const QPoint origin = NXWDrawListOS1.ZoomOrigin();
        const double zoom = NXWDrawListOS1.Zoom();
        LEADViewer->InitializeDrawingRects();
        LEADViewer->RestoreToFullSize();
        LEADViewer->ZoomAtScreen(origin.x(), origin.y(), zoom);
    } else {
        doRestoretoFullSize();
    }
    LEADViewer->SetResized(true);
}

void TfrmAdvOSTakeoffMulti::doRestoretoFullSize()
{
    // A hidden window has no size to fit: the show handler restores the page.
    if (!isVisible()) {
        FRestoreAfterShow = true;
        return;
    }
    FRestoreAfterShow = false;
    const tvxl::Temporarily<bool> restoring(fRestoring, true);
    fSelectedViewer->RestoreToFullSize();
    fFitShown = true;
    fFitScale = fSelectedViewer->Scale();
    // ViewerResize compares this scale and origin to tell an untouched page from a zoomed or
    // panned one.
    fFitOrigin = QPoint(fSelectedViewer->OriginX(), fSelectedViewer->OriginY());
}

void TfrmAdvOSTakeoffMulti::LEADViewerDrawSelectedLine(TNXWCustomViewer *Viewer, const TFPoint &P0,
                                                       const TFPoint &P1)
{
    // Both ends are mapped to the screen before the canvas is borrowed; the CAD viewer's lines use
    // its pen width.
    const QPoint S0 = Viewer->PointDrawingToScreen({P0.X, P0.Y}), S1 = Viewer->PointDrawingToScreen({P1.X, P1.Y});
    onViewerCanvas([&] {
        if (Viewer == DXFViewer)
            NXWDrawListOS1.DrawSelectedLine(S0, S1, DXFViewer->PenWidth());
        else
            NXWDrawListOS1.DrawSelectedLine(S0, S1);
    });
}

void TfrmAdvOSTakeoffMulti::LEADViewerDrawSelectedCurve(TNXWCustomViewer *Viewer, const TFPoint &P0,
                                                        const TFPoint &P1, const TFPoint &A0, const TFPoint &A1)
{
    const auto S = [Viewer](const TFPoint &P) { return Viewer->PointDrawingToScreen({P.X, P.Y}); };
    onViewerCanvas([&] {
        // The CAD viewer draws an arc through P0, A0 and P1. The others draw a curve from P0 to P1
        // with A0 and A1 between.
        if (Viewer == DXFViewer)
            NXWDrawListOS1.DrawSelectedArc(S(P0), S(A0), S(P1));
        else
            NXWDrawListOS1.DrawSelectedCurve({S(P0), S(A0), S(A1), S(P1)});
    });
}

void TfrmAdvOSTakeoffMulti::NXWDrawListOS1ChangeLastPoint()
{
    // The band starts again at the list's last point. The TfrmAdvDigCtrl_VB version of
    // UpdateTakeoffActions is called directly, so the snap-list enabling in TfrmAdvOSTakeoff_Base
    // is not run here.
    SetBandStart(NXWDrawListOS1.LastPoint());
    TfrmAdvDigCtrl_VB::UpdateTakeoffActions();
}

void TfrmAdvOSTakeoffMulti::UpdateSnapStatus()
{
    // Without a selected viewer nothing is updated. Without a drawing, the base has blanked the
    // panels and this method stops there.
    if (!fSelectedViewer)
        return;
    TfrmAdvOSTakeoff_Base::UpdateSnapStatus();
    if (!DrawingLoaded())
        return;
    fSelectedViewer->UpdatePanWindow();
    const QList<QLabel *> panels = sbDigitizer->findChildren<QLabel *>(Qt::FindDirectChildrenOnly);
    // Panel 0 shows the scale with two decimals in at least six characters: 1.5 gives "Zoom:
    // 1.50".
    if (!panels.isEmpty())
        panels[0]->setText(QStringLiteral("Zoom: ") + QStringLiteral("%1").arg(fSelectedViewer->Scale(), 6, 'f', 2));
    // The entity modes replace the angle or grid snap shown; selection wins when both are on.
    if (panels.size() > 1 && fSelectedViewer->SupportsEntitySnap()) {
        if (fSelectedViewer->SelectEntityEnable())
            panels[1]->setText(QStringLiteral("Select Entity"));
        else if (fSelectedViewer->EntitySnap())
            panels[1]->setText(QStringLiteral("Snap: Entity Pt."));
    }
}

void TfrmAdvOSTakeoffMulti::AngleSnapChanged()
{
    TfrmAdvOSTakeoff_Base::AngleSnapChanged();
    // A chosen angle turns entity point snap off, just as the base turned the grid off.
    if (cmbAngle->currentIndex() != 0)
        SetSnapEntityPoint(false);
}

void TfrmAdvOSTakeoffMulti::GridSnapChanged()
{
    TfrmAdvOSTakeoff_Base::GridSnapChanged();
    // Likewise, a chosen grid size turns entity point snap off.
    if (cmbGrid->currentIndex() != 0)
        SetSnapEntityPoint(false);
}

// P comes in as a global point and is left in window coordinates, even when false is returned. The
// result is true only for the LEAD viewer with P inside pnlMain, pnlTakeoff and the viewer.
bool TfrmAdvOSTakeoffMulti::IsOverViewer(QPoint &P)
{
    if (fSelectedViewer != LEADViewer)
        return false;
    P = mapFromGlobal(P);
    for (QWidget *w : {pnlMain, pnlTakeoff, static_cast<QWidget *>(LEADViewer)})
        if (!w->rect().contains(w->mapFrom(this, P)))
            return false;
    return true;
}

// --- drawing facts the loaders keep -------------------------------------------------------------------------------

QString TfrmAdvOSTakeoffMulti::FileName() const
{
    return NXWDrawListOS1.FileName();
}

int TfrmAdvOSTakeoffMulti::PageNo() const
{
    return NXWDrawListOS1.Page();
}

int TfrmAdvOSTakeoffMulti::DPI() const
{
    // Returns 0 without a selected viewer.
    return fSelectedViewer ? fSelectedViewer->DpiX() : 0;
}

int TfrmAdvOSTakeoffMulti::DrawingIndex() const
{
    auto *drawings = NXWDrawListOS1.DrawingList();
    // Returns -1 without a drawing list.
    return drawings ? drawings->DrawingIndex() : -1;
}

void TfrmAdvOSTakeoffMulti::SetDrawingIndex(int Value)
{
    // Nothing is set without a drawing list.
    if (auto *drawings = NXWDrawListOS1.DrawingList())
        drawings->SetDrawingIndex(Value);
}

double TfrmAdvOSTakeoffMulti::DrawingScale() const
{
    return NXWDrawListOS1.Factor();
}

QString TfrmAdvOSTakeoffMulti::DrawingName() const
{
    return NXWDrawListOS1.FullDrawingFileName();
}

void TfrmAdvOSTakeoffMulti::get_CellInfo(const QString &Cell, QString &DwgName, QString &CellType, TColor &LineColor,
                                         bool &NewCell, int &Drawing_Index)
{
    QString scale;
    // The scale the draw list reports is taken into a local and dropped.
    NXWDrawListOS1.get_CellInfo(Cell, scale, DwgName, CellType, LineColor, NewCell, Drawing_Index);
}
