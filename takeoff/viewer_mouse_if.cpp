/*
 * Takes over one viewer's mouse events and passes them on to the owner's callbacks as point
 * events. SetViewer puts a hook holding this component into each of the viewer's five events, and
 * each hook calls one viewerMouse handler. The handlers drop events while disabled, turn the
 * rubber band off under Shift or Ctrl, and ignore presses and moves while fMouseBusy is set. A
 * press sets fButton, later moves report it, and the release clears it. The copy-area outline is
 * drawn in XOR mode, so drawing it again at the same place erases it.
 */
#include "takeoff/viewer_mouse_if.h"

#include "platform/common/numbers.h"
#include "platform/common/scope_guard.h"
#include "platform/gdi/gdi.h"
#include "takeoff/rubber_band.h"
#include "takeoff/snap_math.h"
#include "viewers/custom_viewer.h"

#include <QMenu>
#include <QPainter>

#include <algorithm>
#include <cmath>

// The handlers the viewer's events point at. Each is its own type, so that an event can be asked whether it still
// points at this component before it is cleared.
struct TNXWViewerMouseIF::Hooks
{
    struct Down
    {
        TNXWViewerMouseIF *Owner;
        void operator()(void *, TMouseButton Button, TShiftState Shift, int X, int Y) const
        {
            Owner->viewerMouseDown(Button, Shift, X, Y);
        }
    };
    struct Move
    {
        TNXWViewerMouseIF *Owner;
        void operator()(void *, TShiftState Shift, int X, int Y) const { Owner->viewerMouseMove(Shift, X, Y); }
    };
    struct Up
    {
        TNXWViewerMouseIF *Owner;
        void operator()(void *, TMouseButton Button, TShiftState Shift, int X, int Y) const
        {
            Owner->viewerMouseUp(Button, Shift, X, Y);
        }
    };
    struct Enter
    {
        TNXWViewerMouseIF *Owner;
        void operator()(void *) const { Owner->viewerMouseEnter(); }
    };
    struct Exit
    {
        TNXWViewerMouseIF *Owner;
        void operator()(void *) const { Owner->viewerMouseExit(); }
    };

    // Clears an event only while it still holds a hook of this type for this owner, so a handler
    // that someone else has set since then stays in place.
    template <typename Hook, typename Event> static void release(Event &event, const TNXWViewerMouseIF *owner)
    {
        // target gives nullptr when the event holds some other callable.
        const Hook *hook = event.template target<Hook>();
        if (hook && hook->Owner == owner)
            event = nullptr;
    }
};

TNXWViewerMouseIF::TNXWViewerMouseIF() = default;

TNXWViewerMouseIF::~TNXWViewerMouseIF()
{
    detach();
}

void TNXWViewerMouseIF::attach()
{
    fViewer->OnMouseDown = Hooks::Down{this};
    fViewer->OnMouseMove = Hooks::Move{this};
    fViewer->OnMouseUp = Hooks::Up{this};
    fViewer->OnMouseEnter = Hooks::Enter{this};
    fViewer->OnMouseExit = Hooks::Exit{this};
}

void TNXWViewerMouseIF::detach()
{
    // fViewer is a QPointer, so it is already null once the viewer is destroyed, and then there is
    // nothing to hand back.
    if (!fViewer)
        return;
    Hooks::release<Hooks::Down>(fViewer->OnMouseDown, this);
    Hooks::release<Hooks::Move>(fViewer->OnMouseMove, this);
    Hooks::release<Hooks::Up>(fViewer->OnMouseUp, this);
    Hooks::release<Hooks::Enter>(fViewer->OnMouseEnter, this);
    Hooks::release<Hooks::Exit>(fViewer->OnMouseExit, this);
}

void TNXWViewerMouseIF::SetViewer(TNXWCustomViewer *Value)
{
    if (Value == fViewer)
        return;
    detach();
    fViewer = Value;
    // An outline drawn on the old viewer's buffer is no business of the new one.
    fCursor = QPoint(-1, -1);
    if (!fViewer)
        return;
    attach();
    // The threshold depends on the new viewer's dots per inch and drawing size, so it is worked
    // out again for each viewer.
    recomputeThreshold();
}

// --- Switches and properties.

void TNXWViewerMouseIF::applyCursor()
{
    if (!fViewer)
        return;
    // Precedence: disabled gives the default cursor, then copy area hides the cursor because the
    // outline takes its place, then edit mode gives the selection cursor, and the takeoff cursor
    // comes last.
    if (!fEnabled)
        fViewer->SetTakeoffCursor(crDefault);
    else if (fCopyArea)
        fViewer->SetTakeoffCursor(crNone);
    else if (FEditMode)
        fViewer->SetTakeoffCursor(fSelectionCursor);
    else
        fViewer->SetTakeoffCursor(fTakeOffCursor);
}

void TNXWViewerMouseIF::SetEnabled(bool Value)
{
    if (Value == fEnabled)
        return;
    fEnabled = Value;
    // Forgets the reference point of the move test, so no distance is measured from a point taken
    // before the switch.
    fOld_X = fOld_Y = -1;
    applyCursor();
    if (fViewer)
        fViewer->SetViewPopupMenu(fPopupMenu);
    if (OnOpenChange)
        OnOpenChange(fEnabled, this);
}

void TNXWViewerMouseIF::Disable()
{
    if (!fEnabled)
        return;
    fEnabled = false;
    FTempDisable = true;
}

void TNXWViewerMouseIF::Enable()
{
    // Enable after SetEnabled(false) does nothing, because only Disable sets FTempDisable.
    if (!FTempDisable)
        return;
    FTempDisable = false;
    fEnabled = true;
}

void TNXWViewerMouseIF::SetMouseAction(TOSMouseAction Value)
{
    if (Value == FMouseAction)
        return;
    FMouseAction = Value;
    // A press begun under the old action must not reach the next move as button 1.
    fButton = 0;
}

void TNXWViewerMouseIF::SetTakeOffCursor(TCursor Value)
{
    fTakeOffCursor = Value;
    // In edit mode the selection cursor is on screen, so only the stored value changes.
    if (fEnabled && !FEditMode && fViewer)
        fViewer->SetTakeoffCursor(Value);
}

void TNXWViewerMouseIF::ChangeTakeoffCursor(TCursor Value)
{
    fTakeOffCursor = Value;
    if (fViewer)
        fViewer->ChangeTakeoffCursor(Value);
}

QMenu *TNXWViewerMouseIF::PopupMenu() const
{
    return fPopupMenu;
}

void TNXWViewerMouseIF::SetPopupMenu(QMenu *Value)
{
    fPopupMenu = Value;
    if (fViewer)
        fViewer->SetViewPopupMenu(Value);
}

void TNXWViewerMouseIF::SetCopyArea(bool Value)
{
    if (!Value && fCopyArea) {
        // The outline on screen can be erased only while it is still known.
        if (fCursor != QPoint(-1, -1))
            paintOutline(&fCursor, nullptr);
        fCursor = QPoint(-1, -1);
        // A Count of 0 makes paintOutline return at once until a new outline is set.
        fCopyAreaCursor.Count = 0;
    }
    fCopyArea = Value;
}

void TNXWViewerMouseIF::setOld(int X, int Y)
{
    fOld_X = X;
    fOld_Y = Y;
}

void TNXWViewerMouseIF::SetMinimumMove(int Value)
{
    fMinMove = Value;
    fAutoMinMove = false;
    recomputeThreshold();
}

void TNXWViewerMouseIF::SetAutoMinMove(bool Value)
{
    if (Value == fAutoMinMove)
        return;
    fAutoMinMove = Value;
    recomputeThreshold();
}

void TNXWViewerMouseIF::recomputeThreshold()
{
    if (!fViewer)
        return;
    const double R = fViewer->DpiX();
    // Also catches NaN: an invalid resolution leaves both fMinMove and dMinMove as they were.
    if (!(R > 0))
        return;
    if (fAutoMinMove) {
        // The drawing's larger side in inches of paper (its size in dots, not the size of the view).
        const double inches = std::max(fViewer->SizeX(), fViewer->SizeY()) / R;
        // Example: 1700 x 2200 dots at 200 dpi is 11 inches on its longer side, which gives 50.
        // Sides up to 22.1 inches give 20, and anything larger gives 10.
        fMinMove = inches <= 11.1 ? 50 : inches <= 22.1 ? 20 : 10;
    }
    // Dots in 1/fMinMove inch: 200 dpi with 50 gives 4. A minimum of 0 or less gives a threshold
    // of 0, so any move counts.
    dMinMove = fMinMove > 0 ? R / fMinMove : 0;
}

double TNXWViewerMouseIF::Zoom() const
{
    const double scale = fViewer ? fViewer->Scale() : 0;
    // Example: zoom 50 gives 2 drawing dots per pixel.
    return scale == 0 || !std::isfinite(scale) ? 1.0 : 100.0 / scale;
}

// --- Conversions and snapping.

TNXWRealPoint TNXWViewerMouseIF::PointScreenToDrawing(const QPoint &P) const
{
    // Without a viewer, the screen point is taken as the drawing point unchanged.
    return fViewer ? fViewer->PointScreenToDrawing(P) : TNXWRealPoint{double(P.x()), double(P.y())};
}

QPoint TNXWViewerMouseIF::PointDrawingToScreen(const TNXWRealPoint &P) const
{
    return fViewer ? fViewer->PointDrawingToScreen(P) : QPoint();
}

RXYCoord TNXWViewerMouseIF::MakeRXY(const TNXWRealPoint &P) const
{
    // A resolution of 0 counts as none: paper units must stay numbers.
    const bool own = fViewer && fXRes > 0 && fYRes > 0;
    // Example: 400 dots at 200 dots per inch give 2.
    return RXYCoord{P.X / (own ? fXRes : 200.0), P.Y / (own ? fYRes : 200.0)};
}

TNXWRealPoint TNXWViewerMouseIF::TestRubberBand(double X, double Y)
{
    TNXWRealPoint P{X, Y};
    // Only one kind of snapping applies: angle before grid, grid before entity points.
    if (fSnapAngleIndex != 0) {
        P = SnapToAngle(X, Y, fRubberBand, fSnapAngleIndex);
    } else if (fSnapGridIndex != 0) {
        const double R = fViewer ? fXRes : 200.0;
        P = SnapToGrid(X, Y, fRubberBand, fSnapGridIndex, fUnits, R, TSnapAxis::Inch);
    } else if (fSnapObject && fViewer && fViewer->SupportsEntitySnap()) {
        P = fViewer->GetObjectPoint(P);
    }
    // The magnifier is shown at the snapped point, not at the raw pointer.
    if (fViewer)
        fViewer->UpdateMagWindow(P);
    return P;
}

void TNXWViewerMouseIF::ZoomAt(int OrgX, int OrgY, double Zoom)
{
    if (fViewer)
        fViewer->ZoomAtScreen(OrgX, OrgY, Zoom);
}

void TNXWViewerMouseIF::TransferInformation(const TNXWViewerMouseIF &Source)
{
    fAllowTrace = Source.fAllowTrace;
    // SetMinimumMove turns automatic mode off here, so only the number is carried over.
    SetMinimumMove(Source.fMinMove);
    FEditMode = Source.FEditMode;
    fSelectionCursor = Source.fSelectionCursor;
    fSnapAngleIndex = Source.fSnapAngleIndex;
    fSnapGridIndex = Source.fSnapGridIndex;
    fSnapObject = Source.fSnapObject;
    // Comes after FEditMode is copied, because SetTakeOffCursor shows the cursor only when not in
    // edit mode.
    SetTakeOffCursor(Source.fTakeOffCursor);
    fUnits = Source.fUnits;
}

// --- The outline of an area being copied.

void TNXWViewerMouseIF::outlinePoints(const QPoint &At, std::vector<QPoint> &Points) const
{
    Points.clear();
    // Count may exceed the stored points, so reading stops at whichever is smaller.
    const int n = std::min<int>(fCopyAreaCursor.Count, static_cast<int>(fCopyAreaCursor.Cursor.size()));
    for (int i = 0; i < n; ++i) {
        const QPoint &c = fCopyAreaCursor.Cursor[static_cast<std::size_t>(i)];
        // Kept within the device range, so the sum cannot overflow.
        const auto add = [](int a, int b) {
            return static_cast<int>(
                std::clamp<long long>(static_cast<long long>(a) + b, -kDeviceCoordLimit, kDeviceCoordLimit));
        };
        Points.emplace_back(add(c.x(), At.x()), add(c.y(), At.y()));
    }
}

void TNXWViewerMouseIF::paintOutline(const QPoint *erase, const QPoint *show)
{
    if (!fViewer || !fCopyArea || fCopyAreaCursor.Count <= 0)
        return;
    // This first canvas only tells whether XOR drawing works and how large the device is. The
    // canvas is fetched again at 423 for the region both outlines cover.
    QPainter *canvas = fViewer->DrawCanvasPart(QRegion());
    if (!canvas || !canvas->isActive() || !GdiXorScope::Supported(*canvas))
        return;
    const QSize bounds(canvas->device()->width(), canvas->device()->height());
    std::vector<QPoint> before, after;
    QRegion changed;
    if (erase) {
        outlinePoints(*erase, before);
        changed += PolylineRegion(before.data(), static_cast<int>(before.size()), 1, bounds);
    }
    if (show) {
        outlinePoints(*show, after);
        changed += PolylineRegion(after.data(), static_cast<int>(after.size()), 1, bounds);
    }
    canvas = fViewer->DrawCanvasPart(changed);
    // The old outline is drawn before the new one, and XOR drawing over the old one restores the
    // pixels under it.
    for (const std::vector<QPoint> *outline : {&before, &after}) {
        if (outline->empty())
            continue;
        const int n = static_cast<int>(outline->size());
        // When GdiRopPolyline cannot draw, the outline is drawn with QPainter under an XOR scope.
        // It uses no transform and no clip, because its points are device pixels.
        if (GdiRopPolyline(*canvas, outline->data(), n, qRgb(255, 255, 255), 1, GdiPenMode::Xor))
            continue;
        const GdiXorScope xorMode(*canvas);
        canvas->resetTransform();
        canvas->setClipping(false);
        canvas->setBrush(Qt::NoBrush);
        canvas->setPen(QPen(Qt::white, 1, Qt::SolidLine));
        canvas->drawPolyline(outline->data(), n);
    }
}

void TNXWViewerMouseIF::SetCursorXY(const QPoint &P)
{
    // While the outline is hidden, fCursor is not updated either.
    if (P == fCursor || !fShowCursor)
        return;
    const QPoint old = fCursor;
    // (-1, -1) means no outline is on screen, so there is nothing to erase.
    const bool shown = old != QPoint(-1, -1);
    fCursor = P;
    paintOutline(shown ? &old : nullptr, &P);
}

void TNXWViewerMouseIF::Invalidate()
{
    if (!fViewer)
        return;
    fViewer->InvalidateControl();
    // The render happens now, so that the outline drawn next lies over it rather than under the next paint.
    fViewer->repaint();
    // The repaint covered the XOR outline, so it is drawn again on top.
    if (fShowCursor && fCursor != QPoint(-1, -1))
        paintOutline(nullptr, &fCursor);
}

// --- The viewer's mouse events.

void TNXWViewerMouseIF::viewerMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (!fEnabled)
        return;
    // A press with Shift or Ctrl gives no point; it only ends the band.
    if (Shift & (ssShift | ssCtrl)) {
        if (OnRubberBandOff)
            OnRubberBandOff(this);
        return;
    }
    if (fMouseBusy)
        return;
    // Keeps fMouseBusy set while the owner's callbacks run.
    const tvxl::Temporarily busy(fMouseBusy, true);
    // Only a left press while drawing starts a point; any other press leaves fButton at 0.
    if (FMouseAction == osm_Draw && Button == mbLeft) {
        fButton = 1;
        if (OnMouseDown)
            OnMouseDown(1, Shift, X, Y, false, this);
        if (OnMousePoint)
            OnMousePoint(1, Shift, X, Y, false, this);
    } else {
        fButton = 0;
    }
}

void TNXWViewerMouseIF::viewerMouseMove(TShiftState Shift, int X, int Y)
{
    // A move to the same pixel is dropped. fLast is updated even when Shift or Ctrl ends the
    // handling below.
    if (!fEnabled || (X == fLast_X && Y == fLast_Y))
        return;
    fLast_X = X;
    fLast_Y = Y;
    // Raised before the Shift check and the busy check, so the owner sees every new position while
    // enabled.
    if (OnMouseMove)
        OnMouseMove(this, Shift, X, Y);
    if (Shift & (ssShift | ssCtrl)) {
        if (OnRubberBandOff)
            OnRubberBandOff(this);
        return;
    }
    if (fMouseBusy)
        return;
    const tvxl::Temporarily busy(fMouseBusy, true);
    // A CAD viewer always counts as moved. Otherwise the pixel distance from Old times Zoom is
    // compared with dMinMove. Example: a 3-pixel move at zoom 50 is 6 dots, which exceeds 4.
    const bool moved = (fViewer && fViewer->ViewerType() == tv_CAD) ||
                       std::hypot(double(X - fOld_X), double(Y - fOld_Y)) * Zoom() > dMinMove;
    // While the button is held, points go out only when tracing is allowed; hovering with no
    // button is always reported.
    if ((fAllowTrace || fButton == 0) && OnMousePoint)
        OnMousePoint(fButton, Shift, X, Y, moved, this);
}

void TNXWViewerMouseIF::viewerMouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    // Mirrors the press: only the left button while drawing, and with no busy check.
    if (!fEnabled || FMouseAction != osm_Draw || Button != mbLeft)
        return;
    fButton = 0;
    // OnMousePoint gets button 0 before OnMouseUp is raised.
    if (OnMousePoint)
        OnMousePoint(0, Shift, X, Y, false, this);
    if (OnMouseUp)
        OnMouseUp(0, Shift, X, Y, false, this);
}

void TNXWViewerMouseIF::viewerMouseEnter()
{
    if (!fEnabled)
        return;
    if (OnRubberBandOff)
        OnRubberBandOff(this);
    // The sender is null if the viewer is gone.
    if (OnMouseEnter)
        OnMouseEnter(fViewer.data());
}

void TNXWViewerMouseIF::viewerMouseExit()
{
    // Also while disabled: a band left on screen by a pointer that went away would be stale.
    if (OnRubberBandOff)
        OnRubberBandOff(this);
    if (OnMouseExit)
        OnMouseExit(fViewer.data());
}
