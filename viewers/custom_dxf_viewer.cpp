/*
 * Maps the viewer interface onto one CAD drawing view that fills the viewer, and turns the view's
 * mouse events into zoom and pan by the tool cursor. NewImage or SetNXWImage supplies the view,
 * and wireImage then connects its events to this viewer. Nearly every accessor checks fDXFImage
 * first and returns a fixed default when there is no view. Presses, moves and releases share
 * fPanX, fPanY, fMiddleDown and fMousing, so a drag is tracked from press to release. Scales cross
 * this interface in percent, while the view works with plain factors.
 */
#include "viewers/custom_dxf_viewer.h"

#include "platform/common/numbers.h"
#include "platform/common/scope_guard.h"

#include <QGuiApplication>
#include <QMenu>

#include <algorithm>

namespace {

// SizeX and SizeY stop here: hosts keep them in 17 bits.
constexpr int kMaxSize = 0x1FFFF;

// Reads the modifier keys and mouse buttons held right now, for calls such as setAllTools that
// have no event to take them from.
TShiftState currentKeys()
{
    return ShiftStateOf(QGuiApplication::queryKeyboardModifiers(), QGuiApplication::mouseButtons());
}

} // namespace

TNXWCustomDXFViewer::TNXWCustomDXFViewer(QWidget *parent) : TNXWCustomViewer(parent)
{
    // The view exists from construction on, so fDXFImage is set before any property is used.
    NewImage();
}

TNXWCustomDXFViewer::~TNXWCustomDXFViewer() = default;

void TNXWCustomDXFViewer::NewImage()
{
    auto *view = new TNXWsgImage(this);
    view->setGeometry(rect());
    view->SetRectZooming(false);
    view->fMouseRect = false;
    view->Nav()->fMouseRect = false;
    // The wheel steps are reciprocals (1.2 × 0.8333333 ≈ 1), so one notch in and one notch out
    // come back to about the same scale.
    view->Nav()->ZoomInChange = 1.2f;
    view->Nav()->ZoomOutChange = 0.8333333f;
    view->Nav()->setFocusPolicy(Qt::StrongFocus); // the view takes the focus when clicked
    fDXFImage = view;
    wireImage();
}

// The lambdas capture this and are set again for each new view, so the view's events always reach
// the viewer that owns it.
void TNXWCustomDXFViewer::wireImage()
{
    TNXWsgImage *view = fDXFImage;
    if (!view)
        return;
    TNXWCustomNav *nav = view->Nav();
    view->OnMouseEnter = [this](void *) {
        if (OnMouseEnter)
            OnMouseEnter(this);
    };
    view->OnMouseExit = [this](void *) {
        if (OnMouseExit)
            OnMouseExit(this);
    };
    nav->OnMouseDown = [this](void *Sender, TMouseButton b, TShiftState s, int x, int y) {
        ImageMouseDown(Sender, b, s, x, y);
    };
    nav->OnMouseMove = [this](void *Sender, TShiftState s, int x, int y) { ImageMouseMove(Sender, s, x, y); };
    nav->OnMouseUp = [this](void *Sender, TMouseButton b, TShiftState s, int x, int y) {
        ImageMouseUp(Sender, b, s, x, y);
    };
    nav->OnPictureMove = [this](void *) { SizeChange(); };
    nav->OnChangeScale = [this](void *) { SizeChange(); };
    // OnDraw is raised after the view has painted, so the host draws over the drawing;
    // PaintInhibit holds it back.
    view->OnPaint = [this](void *Sender, QPainter &, const QRect &) {
        if (!PaintInhibit() && OnDraw)
            OnDraw(Sender);
    };
    // The context menu pops up automatically only while the takeoff cursor is shown; with a zoom
    // or hand cursor, a right click does not open it.
    nav->fOnUpdateCursor = [this](bool IsTakeoffCursor, void *) {
        if (fPopupMenu)
            fPopupAuto = IsTakeoffCursor;
    };
    nav->OnContextPopup = [this](void *, const QPoint &global) {
        if (fPopupMenu && fPopupAuto)
            fPopupMenu->popup(global);
    };
    view->OnStatusChange = [this](void *) {
        if (OnStatusChange)
            OnStatusChange(this);
    };
}

void TNXWCustomDXFViewer::SetNXWImage(TNXWsgImage *value)
{
    // A repeated pointer returns early, so the current view is not deleted. Passing nullptr
    // deletes the view and leaves the viewer with none, and the accessors then return their
    // defaults.
    if (value == fDXFImage)
        return;
    delete fDXFImage;
    fDXFImage = value;
    if (!fDXFImage)
        return;
    fDXFImage->setParent(this);
    fDXFImage->setGeometry(rect());
    fDXFImage->show();
    wireImage();
    fDXFImage->Invalidate();
}

void TNXWCustomDXFViewer::resizeEvent(QResizeEvent *event)
{
    TNXWCustomViewer::resizeEvent(event);
    if (fDXFImage)
        fDXFImage->setGeometry(rect());
}

TFRect TNXWCustomDXFViewer::Extents() const
{
    return fDXFImage ? fDXFImage->Extents() : TFRect{};
}

// --- Mouse.

void TNXWCustomDXFViewer::ImageMouseDown(void *Sender, TMouseButton Button, TShiftState Shift, int X, int Y)
{
    // fMousing blocks presses while a release is being handled. With rectangle zooming on, the
    // navigator handles the press itself.
    if (fMousing || !fDXFImage || fDXFImage->RectZooming())
        return;
    if (Button == mbMiddle) {
        // The middle button is the Ctrl tool (pan, in drawing mode) whatever the keys.
        fDXFImage->UpdateCursor(TShiftState(ssCtrl));
        fMiddleDown = true;
    } else {
        fDXFImage->UpdateCursor(Shift);
    }
    // The cursor has just been updated from the keys, so it picks the action: the hand records the
    // pan anchor, the zoom waits for the release, and anything else goes to the host.
    switch (fDXFImage->Cursor()) {
    case crHandTool:
        fPanX = X;
        fPanY = Y;
        fDXFImage->FPanning = true;
        break;
    case crZoomTool:
        break;
    default:
        if (OnMouseDown)
            OnMouseDown(Sender, Button, Shift, X, Y);
        break;
    }
}

void TNXWCustomDXFViewer::ImageMouseMove(void *Sender, TShiftState Shift, int X, int Y)
{
    if (fMousing || !fDXFImage)
        return;
    // While the middle button is held, the cursor stays on the Ctrl tool whatever keys change.
    if (!fMiddleDown)
        fDXFImage->UpdateCursor(Shift);
    const TCursor cursor = fDXFImage->Cursor();
    // With continuous display, each move pans from the anchor and moves the anchor along. Press at
    // (100,50), move to (110,55): the view pans by (10,5) and the anchor becomes (110,55). Without
    // it, the anchor stays put and the release pans the whole distance at once.
    if (cursor == crHandTool && PanContDisplay() && fPanX != -1 && fPanY != -1) {
        DoMousePan(X, Y, fPanX, fPanY);
        fPanX = X;
        fPanY = Y;
    }
    if (cursor != crZoomTool && cursor != crHandTool && OnMouseMove)
        OnMouseMove(Sender, Shift, X, Y);
}

void TNXWCustomDXFViewer::ImageMouseUp(void *Sender, TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (fMousing || !fDXFImage)
        return;
    // Sets fMousing for the rest of this call and restores it on exit, so events raised by the
    // scale or paint changes below cannot start another mouse action.
    const tvxl::Temporarily<bool> mousing(fMousing, true);
    if (!fMiddleDown)
        fDXFImage->UpdateCursor(Shift);
    const TCursor cursor = fDXFImage->Cursor();
    if (cursor == crZoomTool) {
        if (Button == mbLeft || Button == mbRight) {
            // The zoom is relative to the current scale and centred on the click: the left button
            // zooms in by 1.2 and the right button zooms out by 1/1.2.
            fDXFImage->AlterScale(Button == mbLeft ? 1.2 : 0.8333333333333334, false, QPointF(X, Y));
            SizeChange();
        }
    } else if (cursor == crHandTool && fPanX != -1 && fPanY != -1) {
        fDXFImage->FPanning = false;
        if (X == fPanX && Y == fPanY)
            fDXFImage->RaisePaint(); // nothing moved: the host's takeoffs are drawn again once
        else
            DoMousePan(X, Y, fPanX, fPanY);
        // -1 means no hand drag is in progress; move and release both check for it.
        fPanX = -1;
        fPanY = -1;
    } else if (OnMouseUp) {
        // Also a release with the hand cursor of a press that was not a hand press (Ctrl pressed during a drag):
        // the host had the press, so it has the release.
        OnMouseUp(Sender, Button, Shift, X, Y);
    }
    // When the middle button is released, the cursor goes back to the tool of the keys actually
    // held.
    if (fMiddleDown && Button == mbMiddle) {
        fMiddleDown = false;
        fDXFImage->UpdateCursor(Shift);
    }
    CenterMagWindow(fDXFImage->PointScreenToDrawing(QPoint(X, Y)));
}

void TNXWCustomDXFViewer::DoMousePan(int X0, int Y0, int X1, int Y1)
{
    // A drag that did not move skips both the pan and SizeChange.
    if (!fDXFImage || (X0 == X1 && Y0 == Y1))
        return;
    fDXFImage->DoMousePan(X0, Y0, X1, Y1);
    SizeChange();
}

void TNXWCustomDXFViewer::CenterMagWindow(const TNXWRealPoint &) {}

// --- Zoom, fit and rotation.

void TNXWCustomDXFViewer::ZoomAt(double OrgX, double OrgY, double newZoom)
{
    if (!fDXFImage)
        return;
    {
        // BeginUpdate and EndUpdate bracket the scale change and the move, so the navigator takes
        // them as one change. The block ends before SizeChange and the base ZoomAt, so they see
        // the final view.
        cad::TDrawingNavigator &nav = *fDXFImage->Nav();
        nav.BeginUpdate();
        const tvxl::ScopeExit end([&nav] { nav.EndUpdate(); });
        // newZoom is in percent (150 gives a scale of 1.5); -1 asks for the fitted view.
        if (newZoom == -1)
            RestoreToFullSize();
        else
            fDXFImage->SetScale(newZoom / 100);
        // The picture's centre lands on the screen point asked for.
        const QPoint c = fDXFImage->PictureRectCenter();
        // Centre at (400,300) with OrgX 250.4 and OrgY 310.5: half-even rounding gives 250 and
        // 310, so the picture moves by (-150,10).
        fDXFImage->MovePictureRect(RoundHalfEven(OrgX) - c.x(), RoundHalfEven(OrgY) - c.y());
        fDXFImage->UpdateScrollBars();
    }
    SizeChange();
    TNXWCustomViewer::ZoomAt(OrgX, OrgY, newZoom);
}

void TNXWCustomDXFViewer::ZoomAtScreen(int, int, double)
{
    // Screen-point zooming is refused here; ZoomAt is the entry point this viewer supports.
    throw eInvalidMethod(QStringLiteral("Call to invalid method at TNXWCustomDXFViewer.ZoomAtScreen"));
}

void TNXWCustomDXFViewer::ZoomCenter(double, double, double)
{
    throw eInvalidMethod(QStringLiteral("Call to invalid method at TNXWCustomDXFViewer.ZoomCenter"));
}

void TNXWCustomDXFViewer::RestoreToFullSize()
{
    if (fDXFImage) {
        // Example: if the fit leaves a scale of 0.25, the minimum zoom becomes 25 percent, so the
        // user cannot zoom out past the fitted view.
        fDXFImage->OpenDrawing();
        // The fitted scale becomes the minimum zoom in percent.
        SetMinZoom(fDXFImage->Scale() * 100);
    }
    SizeChange();
    TNXWCustomViewer::RestoreToFullSize();
}

void TNXWCustomDXFViewer::ResetDrawing()
{
    RestoreToFullSize();
}

void TNXWCustomDXFViewer::doRotate(int newRotation, TColor)
{
    if (!fDXFImage)
        return;
    // The Color argument is not used. After turning the view, RestoreToFullSize fits the turned
    // drawing again.
    fDXFImage->DoRotation(newRotation);
    if (OnRotateImage)
        OnRotateImage(fDXFImage->Rotation(), this);
    RestoreToFullSize();
}

void TNXWCustomDXFViewer::setAllTools(TTool newTool, TTool newToolShift, TTool newToolControl,
                                      TTool newToolControlShift)
{
    if (!fDXFImage)
        return;
    TNXWCustomNav *nav = fDXFImage->Nav();
    nav->fTool = newTool;
    nav->fToolShift = newToolShift;
    nav->fToolControl = newToolControl;
    nav->fToolControlShift = newToolControlShift;
    // Rectangle zooming is on only when the zoom rectangle is the plain tool and no Shift, Ctrl or
    // Ctrl+Shift tool is set.
    const bool rect = newTool == ttZoomRectangle && newToolShift == 0 && newToolControl == 0 && newToolControlShift == 0;
    fDXFImage->fMouseRect = rect;
    fDXFImage->SetRectZooming(rect);
    fDXFImage->UpdateCursor(currentKeys());
}

// --- Pan window.

void TNXWCustomDXFViewer::NXWCPanPan(const TFPoint &PanOrigin)
{
    // An origin of (0,0) is treated as no request. Otherwise the drawing point moves to the
    // navigator's centre: in an 800×600 navigator, a point shown at (100,100) moves by (300,200).
    if (!fDXFImage || (PanOrigin.X == 0 && PanOrigin.Y == 0))
        return;
    const QPoint p = fDXFImage->IntGetPoint(PanOrigin);
    const TNXWCustomNav *nav = fDXFImage->Nav();
    fDXFImage->MovePictureRect(nav->width() / 2 - p.x(), nav->height() / 2 - p.y());
    SizeChange();
}

void TNXWCustomDXFViewer::NXWCPanZoom(double AFactor)
{
    // AFactor goes to the view as is, so it is a plain factor, unlike the percent that SetScale
    // takes.
    if (fDXFImage)
        fDXFImage->SetScale(AFactor);
}

void TNXWCustomDXFViewer::NXWCPanResize()
{
    Invalidate();
}

void TNXWCustomDXFViewer::UpdatePanWindow()
{
    // The pan window belongs to the derived viewer that shows one.
}

// --- The viewer interface.

bool TNXWCustomDXFViewer::SupportsEntitySnap() const { return true; }
bool TNXWCustomDXFViewer::SupportsZoomRectangle() const { return true; }
bool TNXWCustomDXFViewer::Allow_Rotation() const { return true; }
bool TNXWCustomDXFViewer::Enable_ScrollBars() const { return true; }
bool TNXWCustomDXFViewer::DrawingLoadError() const { return false; }

QString TNXWCustomDXFViewer::FileName() const
{
    return fDXFImage ? fDXFImage->FullFileName() : QString();
}

void TNXWCustomDXFViewer::SetFileName(const QString &value)
{
    if (fDXFImage)
        fDXFImage->SetFullFileName(value);
}

QString TNXWCustomDXFViewer::FullFileName() const
{
    return FileName();
}

void TNXWCustomDXFViewer::SetFullFileName(const QString &value)
{
    SetFileName(value);
}

void TNXWCustomDXFViewer::ReloadDrawing()
{
    // This only hands fFileName back to the view as its file name; no drawing is read here.
    SetFileName(fFileName);
}

double TNXWCustomDXFViewer::Scale() const
{
    // The view's factor is given as a percent: 0.5 becomes 50.
    return fDXFImage ? fDXFImage->Scale() * 100 : 1;
}

void TNXWCustomDXFViewer::SetScale(double value)
{
    if (fDXFImage)
        fDXFImage->SetScale(value / 100);
}

void TNXWCustomDXFViewer::SetMinZoom(double value)
{
    // The minimum is kept both in the base viewer and on the view.
    TNXWCustomViewer::SetMinZoom(value);
    if (fDXFImage)
        fDXFImage->FMinZoom = value;
}

int TNXWCustomDXFViewer::PageNo() const { return fDXFImage ? fDXFImage->fPageNo : 0; }
int TNXWCustomDXFViewer::Pages() const { return fDXFImage ? fDXFImage->fPages : 1; }

void TNXWCustomDXFViewer::SetPageNo(int value)
{
    if (fDXFImage)
        fDXFImage->fPageNo = value;
}

void TNXWCustomDXFViewer::SetPages(int value)
{
    if (fDXFImage)
        fDXFImage->fPages = value;
}

int TNXWCustomDXFViewer::Rotation() const
{
    return fDXFImage ? fDXFImage->Rotation() : 0;
}

void TNXWCustomDXFViewer::SetRotation(int value)
{
    if (fDXFImage && fDXFImage->Rotation() != value)
        fDXFImage->SetRotation(value);
}

TCursor TNXWCustomDXFViewer::TakeoffCursor() const
{
    return fDXFImage ? fDXFImage->TakeoffCursor() : 0;
}

void TNXWCustomDXFViewer::SetTakeoffCursor(TCursor value)
{
    if (fDXFImage)
        fDXFImage->SetTakeoffCursor(value);
}

bool TNXWCustomDXFViewer::ShowTakeoffWhilePanning() const
{
    return fDXFImage ? fDXFImage->ShowTakeoffWhilePanning() : true;
}

void TNXWCustomDXFViewer::SetShowTakeoffWhilePanning(bool value)
{
    if (fDXFImage)
        fDXFImage->SetShowTakeoffWhilePanning(value);
}

QMenu *TNXWCustomDXFViewer::ViewPopupMenu() const
{
    // The menu is reported only while a view exists; the QPointer becomes null once the menu is
    // destroyed.
    return fDXFImage ? fPopupMenu.data() : nullptr;
}

void TNXWCustomDXFViewer::SetViewPopupMenu(QMenu *value)
{
    if (fDXFImage)
        fPopupMenu = value;
}

bool TNXWCustomDXFViewer::ViewScrollBars() const
{
    return fDXFImage ? fDXFImage->ShowScrollBars() : true;
}

void TNXWCustomDXFViewer::SetViewScrollBars(bool value)
{
    // The change is applied only to a view that already has a parent widget.
    if (fDXFImage && fDXFImage->parentWidget())
        fDXFImage->SetShowScrollBars(value);
}

bool TNXWCustomDXFViewer::ZoomRectangle() const
{
    return fDXFImage ? fDXFImage->RectZooming() : false;
}

void TNXWCustomDXFViewer::SetZoomRectangle(bool value)
{
    TNXWCustomViewer::SetZoomRectangle(value);
    if (fDXFImage)
        fDXFImage->SetRectZooming(value);
}

void TNXWCustomDXFViewer::SetPanContDisplay(bool value)
{
    TNXWCustomViewer::SetPanContDisplay(value);
    if (fDXFImage)
        fDXFImage->SetContinuousPanning(value);
}

TRect TNXWCustomDXFViewer::PictureRect() const
{
    return fDXFImage ? fDXFImage->PictureRect() : TRect{};
}

void TNXWCustomDXFViewer::SetPictureRect(const TRect &)
{
    // The picture rectangle can be changed only through scale and pan, so setting it directly
    // throws.
    throw eNoGoException(QStringLiteral("TNXWCustomDXFViewer.setPictureRect"));
}

QPoint TNXWCustomDXFViewer::PictureRectCenter() const
{
    return fDXFImage ? fDXFImage->PictureRectCenter() : QPoint(0, 0);
}

QPoint TNXWCustomDXFViewer::ZoomOrigin() const
{
    return PictureRectCenter();
}

int TNXWCustomDXFViewer::OriginX() const { return fDXFImage ? fDXFImage->OriginX() : 0; }
int TNXWCustomDXFViewer::OriginY() const { return fDXFImage ? fDXFImage->OriginY() : 0; }
int TNXWCustomDXFViewer::LogicalWidth() const { return fDXFImage ? fDXFImage->PictureWidth() : 0; }
int TNXWCustomDXFViewer::LogicalHeight() const { return fDXFImage ? fDXFImage->PictureHeight() : 0; }
int TNXWCustomDXFViewer::ImageWidth() const { return fDXFImage ? fDXFImage->ImageWidth() : 0; }
int TNXWCustomDXFViewer::ImageHeight() const { return fDXFImage ? fDXFImage->ImageHeight() : 0; }

int TNXWCustomDXFViewer::SizeX() const
{
    // Example: an AbsWidth of 200000.6 rounds to 200001 and is capped at kMaxSize, which is
    // 131071.
    return fDXFImage ? std::min(RoundHalfEven(fDXFImage->AbsWidth()), kMaxSize) : 0;
}

int TNXWCustomDXFViewer::SizeY() const
{
    return fDXFImage ? std::min(RoundHalfEven(fDXFImage->AbsHeight()), kMaxSize) : 0;
}

QPainter *TNXWCustomDXFViewer::DrawCanvas()
{
    return fDXFImage ? fDXFImage->Canvas() : nullptr;
}

QPainter *TNXWCustomDXFViewer::DrawCanvasPart(const QRegion &Changed)
{
    return fDXFImage ? fDXFImage->Nav()->CanvasPart(Changed) : nullptr;
}

QPoint TNXWCustomDXFViewer::PointDrawingToScreen(const TNXWRealPoint &inPoint) const
{
    // With no view, the drawing point is only rounded to the nearest screen point.
    if (!fDXFImage)
        return QPoint(RoundHalfEven(inPoint.X), RoundHalfEven(inPoint.Y));
    return fDXFImage->IntGetPoint(TFPoint{inPoint.X, inPoint.Y, 0});
}

TNXWRealPoint TNXWCustomDXFViewer::PointScreenToDrawing(const QPoint &InPoint) const
{
    return fDXFImage ? fDXFImage->PointScreenToDrawing(InPoint) : TNXWRealPoint{0, 0};
}

QPoint TNXWCustomDXFViewer::GetPoint(const TFPoint &P)
{
    return fDXFImage ? fDXFImage->IntGetPoint(P) : QPoint(0, 0);
}

QPoint TNXWCustomDXFViewer::FindTracePoint(double, double, TColor)
{
    // (-1,-1) is returned as "no trace point" for every input.
    return QPoint(-1, -1);
}

void TNXWCustomDXFViewer::KeyPressed(TShiftState Shift)
{
    // A key change can switch the tool cursor, so the cursor is updated before the base class
    // handles the key.
    if (fDXFImage)
        fDXFImage->UpdateCursor(Shift);
    TNXWCustomViewer::KeyPressed(Shift);
}

void TNXWCustomDXFViewer::InvalidateControl()
{
    if (fDXFImage)
        fDXFImage->Invalidate();
}

void TNXWCustomDXFViewer::Invalidate()
{
    InvalidateControl();
    TNXWCustomViewer::Invalidate();
}

void TNXWCustomDXFViewer::StatusChange()
{
    // Status changes are not passed on while fLoading is set.
    if (!fLoading)
        TNXWCustomViewer::StatusChange();
}

void TNXWCustomDXFViewer::Initialize()
{
    TNXWCustomViewer::Initialize();
    if (fDXFImage) {
        // After the base class initialises, the view is reparented, sized to the viewer and shown
        // again.
        fDXFImage->setParent(this);
        fDXFImage->setGeometry(rect());
        fDXFImage->show();
    }
}

void TNXWCustomDXFViewer::ChangeTakeoffCursor(TCursor) {}
void TNXWCustomDXFViewer::SaveToBMP(const QString &) {}
