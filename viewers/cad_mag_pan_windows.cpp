/*
 * Implements the CAD magnifier and pan windows, each of which draws the viewer's shared drawing in
 * a view of its own. The wrapper classes keep every setting they are given, even while no form
 * exists. Their ShowWindow creates a form when needed and passes it the file, page, initial scale,
 * zoom and drawing, in that order. Showing a form queues SetUp, which fits the view, derives
 * MaxZoom from the fitted scale and only then shows the view. The pan form turns mouse drags into
 * OnPan drawing points, and the viewer answers with SetPanRect. Programmatic track bar moves run
 * with fZoomChange set, so they raise no zoom.
 */
#include "viewers/cad_mag_pan_windows.h"

#include "core/text_fields.h"
#include "platform/common/numbers.h"
#include "platform/common/scope_guard.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSlider>

#include <algorithm>
#include <cmath>

namespace {

// The track bar runs from 1 to 100; both the zoom mapping and the restored setting clamp to this
// range.
constexpr int kTrackMin = 1;
constexpr int kTrackMax = 100;
// Pixels added to the pan window's height for each click on its label.
constexpr int kLabelGrowth = 50;
// Half the side of the snap box, so the box is 16 pixels square, centred in the magnifier.
constexpr int kSnapBoxHalf = 8;
// MaxZoom is this multiple of the view's fitted scale; the magnifier's position 100 reaches it.
constexpr double kMaxZoomOverFit = 50;
constexpr int kDefaultZoomPosition = 10;
const QString kZoomKey = QStringLiteral("Magnifier Zoom");

// Brackets a change of the view so that it paints once.
class TNavUpdate
{
public:
    explicit TNavUpdate(TNXWsgImage *view) : fNav(view->Nav()) { fNav->BeginUpdate(); }
    ~TNavUpdate() { fNav->EndUpdate(); }
    TNavUpdate(const TNavUpdate &) = delete;
    TNavUpdate &operator=(const TNavUpdate &) = delete;

private:
    TNXWCustomNav *fNav;
};

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Zoom scale

namespace cadmagpan {

// For an initial scale of 1: Min is 0.2 and Factor is (10 - 0.2) / 100 = 0.098. Position 1 then
// gives 0.298, and position 100 gives 9.8 + 0.2 = 10.
ZoomScale ZoomScaleFor(double initialScale)
{
    const double min = initialScale / 5;
    return {min, (10 * initialScale - min) / 100};
}

double ZoomAtPosition(int position, const ZoomScale &scale)
{
    return position * scale.Factor + scale.Min;
}

int PositionOfZoom(double zoom, const ZoomScale &scale)
{
    // A zero Factor (no initial scale set yet) or a NaN one fails this test, so the caller keeps
    // its position.
    if (!(scale.Factor > 0))
        return -1;
    // With scale 1, a zoom of 1 gives (1 - 0.2) / 0.098 ≈ 8.16, which rounds to 8. A zoom of 0.1
    // comes out negative and is clamped to 1; the negated test also sends NaN to 1.
    const double p = std::round((zoom - scale.Min) / scale.Factor);
    if (!(p >= kTrackMin))
        return kTrackMin;
    return p > kTrackMax ? kTrackMax : int(p);
}

int MagnifierPositionOfScale(double viewScale, double maxZoom)
{
    if (!(maxZoom > 0))
        return 0;
    // With maxZoom 50, a view scale of 5 gives position 10. A scale of 0.004 rounds to 0, which
    // lies below the track range, and QSlider clamps it to its minimum when it is set.
    const double p = std::round(viewScale * 100 / maxZoom);
    if (!(p >= 1))
        return 0;
    return p > kTrackMax ? kTrackMax : int(p);
}

} // namespace cadmagpan

// ---------------------------------------------------------------------------------------------------------------
// TfrmAdvCMagPan_Base

TfrmAdvCMagPan_Base::TfrmAdvCMagPan_Base(QWidget *parent)
    : TfrmAdvMagPan_Base(parent)
{
    SetName(QStringLiteral("frmAdvCMagPan_Base"));
    // The view fills the main panel. It stays hidden until SetUp shows it, so the view is never
    // seen before it has been fitted.
    PaintBox1 = new TNXWsgImage(pnlDlgMain);
    auto *layout = new TAlignLayout(pnlDlgMain);
    layout->SetAlign(PaintBox1, alClient);
    PaintBox1->SetShowScrollBars(false);
    PaintBox1->RefitOnResize = false; // the windows fit their view themselves once it has its size
    PaintBox1->hide();
    // A 200 ms resize timer; timResizeTimer restarts it while the mouse is still held down.
    timResize.setInterval(200);
    {
        const tvxl::Temporarily<bool> quiet(fZoomChange, true);
        TrackBar1->setRange(kTrackMin, kTrackMax);
        TrackBar1->setValue(10);
    }
    // The connection is made last, so the setValue calls above raise nothing. Derived constructors
    // that set the value later reach their own override, and they hold fZoomChange while doing so.
    QObject::connect(TrackBar1, &QSlider::valueChanged, this, [this](int position) { TrackBar1Change(position); });
}

void TfrmAdvCMagPan_Base::SetInitialScale(double value)
{
    // Until this runs, fScale is all zero: SetZoom leaves the track alone and Zoom returns 0.
    FInitialScale = value;
    fScale = cadmagpan::ZoomScaleFor(value);
}

double TfrmAdvCMagPan_Base::Zoom() const
{
    return cadmagpan::ZoomAtPosition(TrackBar1->value(), fScale);
}

void TfrmAdvCMagPan_Base::SetZoom(double value)
{
    // A position of -1 means no scale is known yet, and the track bar is left as it is.
    const int position = cadmagpan::PositionOfZoom(value, fScale);
    if (position < 0)
        return;
    const tvxl::Temporarily<bool> quiet(fZoomChange, true);
    TrackBar1->setValue(position);
}

void TfrmAdvCMagPan_Base::applyGraphic(const cad::TDrawingPtr &value)
{
    // The old picture, viewport flag and size are cleared first, so a null drawing leaves an empty
    // view with zero size. With zero size the pan window's FitToDrawing does nothing.
    fGraphic = value;
    PaintBox1->SetPicture(nullptr);
    PaintBox1->Nav()->FVportOpened = false;
    fDrawingHeight = fDrawingWidth = 0;
    if (!value)
        return;
    PaintBox1->SetPicture(value);
    // The drawing is shared with the viewer: only a change stops its readers and makes every view draw it again.
    if (GetFileType(FFileName) == qzft_CAD2 && FPage >= 0 && FPage < int(value->Layouts.size()) &&
        value->CurrentLayout != FPage) {
        value->StopReaders();
        value->CurrentLayout = FPage;
    }
    // If the drawing opens no viewport, the view is fitted to the window instead.
    PaintBox1->OpenDrawing();
    if (!PaintBox1->VportOpened())
        PaintBox1->FitToSize();
    // The view draws with fixed display settings. They are written back only when they differ,
    // because writing them stops the shared drawing's readers.
    cad::TDisplaySettings d = value->Display;
    d.LineWeights = true;
    d.Colour = true;
    d.EllipseMode = 1;
    d.Background = 0xFFFFFF;
    d.DefaultColour = 0;
    d.CustomDraw = false;
    if (!(d == value->Display)) {
        value->StopReaders();
        value->Display = d;
    }
    // The drawing's size in view units, rounded half to even, sets the pan window's aspect in
    // FitToDrawing.
    const TFRect r = PaintBox1->Nav()->ViewingRect();
    fDrawingHeight = RoundHalfEven(std::fabs(r.Top - r.Bottom));
    fDrawingWidth = RoundHalfEven(std::fabs(r.Right - r.Left));
    // The fit is not started again while one is already under way.
    if (!fResizing)
        FitToDrawing();
}

void TfrmAdvCMagPan_Base::SetCADGraphic(const cad::TDrawingPtr &value)
{
    // The clear and the reload in applyGraphic are bracketed so that the view paints only once.
    const TNavUpdate update(PaintBox1);
    applyGraphic(value);
}

void TfrmAdvCMagPan_Base::PosSaverRestoring(void *Sender)
{
    TfrmAdvMagPan_Base::PosSaverRestoring(Sender);
    // A missing entry gives position 10, and an out-of-range stored value is clamped. The
    // fZoomChange guard keeps the restore from raising a zoom.
    const int stored = PosSaver->restoreInteger(kZoomKey, kDefaultZoomPosition);
    const tvxl::Temporarily<bool> quiet(fZoomChange, true);
    TrackBar1->setValue(std::clamp(stored, kTrackMin, kTrackMax));
}

void TfrmAdvCMagPan_Base::PosSaverSaving(void *Sender)
{
    TfrmAdvMagPan_Base::PosSaverSaving(Sender);
    PosSaver->saveInteger(kZoomKey, TrackBar1->value());
}

void TfrmAdvCMagPan_Base::FormShow()
{
    TfrmAdvMagPan_Base::FormShow();
    // The view has its final size only once the window is on screen.
    QMetaObject::invokeMethod(this, [this] { SetUp(); }, Qt::QueuedConnection);
}

void TfrmAdvCMagPan_Base::SetUp()
{
    const tvxl::Temporarily<bool> quiet(fZoomChange, true);
    if (fGraphic) {
        // Fitting happens here rather than when the graphic is set, because only now does the view
        // have its on-screen size.
        if (!PaintBox1->VportOpened())
            PaintBox1->FitToSize();
        PaintBox1->Invalidate();
    }
    // MaxZoom comes from the fitted scale. For example, a fitted scale of 0.2 gives MaxZoom 10.
    FMaxZoom = kMaxZoomOverFit * PaintBox1->Nav()->FInitScale;
    PaintBox1->show();
}

void TfrmAdvCMagPan_Base::FormClose(TCloseAction &Action)
{
    // The owner is told before the base class closes the window.
    if (OnFormClose)
        OnFormClose(this);
    TfrmAdvMagPan_Base::FormClose(Action);
}

void TfrmAdvCMagPan_Base::timResizeTimer()
{
    // While the left button is held, the user is still dragging the frame, so the fit waits for
    // the next tick.
    if (QGuiApplication::mouseButtons() & Qt::LeftButton) {
        timResize.start();
        return;
    }
    TfrmAdvMagPan_Base::timResizeTimer();
    FitToDrawing();
}

// ---------------------------------------------------------------------------------------------------------------
// TfrmAdvCPan

TfrmAdvCPan::TfrmAdvCPan(QWidget *parent)
    : TfrmAdvCMagPan_Base(parent)
{
    SetName(QStringLiteral("frmAdvCPan"));
    SetCaption(QStringLiteral("Tallyvane Pan Window"));
    setMinimumSize(130, 120);
    // Zoom changes count only once the window is shown.
    fZoomChange = true;
    // The pan view's scale stays fitted: rectangle zoom and wheel zoom are off. The event filter
    // takes the view's mouse input for panning.
    PaintBox1->SetRectZooming(false);
    PaintBox1->Nav()->FAllowWheelZoom = false;
    PaintBox1->Nav()->installEventFilter(this);
    // The only overlay is the pan rectangle, drawn over the drawing.
    PaintBox1->OnPaint = [this](void *, QPainter &canvas, const QRect &) { paintPanRect(canvas); };
    Label1->installEventFilter(this);
    Label1->setCursor(Qt::PointingHandCursor);
}

void TfrmAdvCPan::SetCADGraphic(const cad::TDrawingPtr &value)
{
    // The pixel rectangle depends on the newly loaded view, so it is mapped again.
    TfrmAdvCMagPan_Base::SetCADGraphic(value);
    mapPanRect();
}

void TfrmAdvCPan::SetUp()
{
    TfrmAdvCMagPan_Base::SetUp();
    // The base SetUp still runs with zoom events off; they are enabled only after it, then the
    // rectangle is mapped to the final fitted view.
    fZoomChange = false;
    mapPanRect();
    PaintBox1->Invalidate();
}

void TfrmAdvCPan::FitToDrawing()
{
    // Without a drawing size there is no aspect to fit to, and fResizing stops re-entry from the
    // resize below.
    if (fDrawingWidth == 0 || fDrawingHeight == 0 || fResizing)
        return;
    const tvxl::Temporarily<bool> resizing(fResizing, true);
    // The window width is chosen so the panel has the drawing's aspect at the current height. For
    // example, a panel 100 high, a 300×150 drawing and a 10-pixel frame give a width of 100 · 2 +
    // 10 = 210.
    const int frame = width() - pnlDlgMain->width();
    resize(RoundHalfEven(double(pnlDlgMain->height()) * fDrawingWidth / fDrawingHeight + frame), height());
    if (fGraphic) {
        if (PaintBox1->Nav()->FUsingFit || !PaintBox1->OpenVPort())
            PaintBox1->FitToSize();
    }
    mapPanRect();
    if (OnResize)
        OnResize(this);
}

void TfrmAdvCPan::SetPanRect(const TFRect &value)
{
    // An unchanged rectangle causes no remap and no repaint.
    if (value.Left == fPanRect.Left && value.Top == fPanRect.Top && value.Right == fPanRect.Right &&
        value.Bottom == fPanRect.Bottom)
        return;
    fPanRect = value;
    // While moveTo is waiting for OnPan, the viewer's answer is only stored, because moveTo sets
    // the pixel rectangle itself once OnPan returns.
    if (fPanning)
        return;
    mapPanRect();
    PaintBox1->Nav()->Recompose();
}

void TfrmAdvCPan::mapPanRect()
{
    if (!fGraphic)
        return;
    const QPoint a = PaintBox1->NXWGetPoint(TFPoint{fPanRect.Left, fPanRect.Top, 0});
    const QPoint b = PaintBox1->NXWGetPoint(TFPoint{fPanRect.Right, fPanRect.Bottom, 0});
    // Depending on the vertical mapping, either drawing corner can be the upper one on screen, so
    // the pixel sides are ordered with min and max.
    fPanRectLeft = std::min(a.x(), b.x());
    fPanRectRight = std::max(a.x(), b.x());
    fPanRectTop = std::min(a.y(), b.y());
    fPanRectBottom = std::max(a.y(), b.y());
    fPanWidth = fPanRectRight - fPanRectLeft;
    fPanHeight = fPanRectBottom - fPanRectTop;
    // The halves use integer division: a width of 41 gives a half of 20. That half centres the
    // rectangle on the pointer in moveTo.
    fPanHalfWidth = fPanWidth / 2;
    fPanHalfHeight = fPanHeight / 2;
}

void TfrmAdvCPan::paintPanRect(QPainter &canvas) const
{
    if (!fGraphic || (fPanWidth == 0 && fPanHeight == 0))
        return;
    const tvxl::PainterState keep(canvas);
    // Inverting the destination keeps the outline visible over any drawing colour.
    canvas.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
    canvas.setPen(QPen(Qt::blue, 3, Qt::SolidLine));
    canvas.setBrush(Qt::NoBrush);
    const QPoint corners[] = {{fPanRectLeft, fPanRectTop},
                              {fPanRectRight, fPanRectTop},
                              {fPanRectRight, fPanRectBottom},
                              {fPanRectLeft, fPanRectBottom}};
    canvas.drawPolygon(corners, 4);
}

void TfrmAdvCPan::moveTo(int X, int Y, bool panning)
{
    // Nested calls (made while OnPan runs), a missing OnPan and a hidden window all do nothing.
    if (fPanning || !OnPan || !isVisible())
        return;
    // The rectangle is centred on the pointer. A pointer at x 100 with a half width of 20 gives a
    // left edge of 80, and an unchanged position returns without panning again.
    const int left = X - fPanHalfWidth, top = Y - fPanHalfHeight;
    if (left == fPanRectLeft && top == fPanRectTop)
        return;
    if (panning) {
        const tvxl::Temporarily<bool> busy(fPanning, true);
        // The pointer is sent to the viewer as a drawing point with Z set to 0. fPanning is held
        // for the call, so SetPanRect only stores the rectangle the viewer answers with.
        TFPoint p = PaintBox1->Nav()->ScreenToDrawing(QPointF(X, Y));
        p.Z = 0;
        OnPan(p, this);
    }
    // The viewer answers a pan with the new rectangle; without panning it is only shown centred on the pointer.
    fPanRectLeft = left;
    fPanRectTop = top;
    fPanRectRight = left + fPanWidth;
    fPanRectBottom = top + fPanHeight;
    PaintBox1->Nav()->Recompose();
}

bool TfrmAdvCPan::eventFilter(QObject *watched, QEvent *event)
{
    // A click on the label grows the window by 50 pixels and is consumed.
    if (watched == Label1 && event->type() == QEvent::MouseButtonPress) {
        resize(width(), height() + kLabelGrowth);
        return true;
    }
    const QEvent::Type type = event->type();
    // All mouse events on the view are consumed, so the view never pans itself; only the left
    // button moves the rectangle.
    if (watched == PaintBox1->Nav() && (type == QEvent::MouseButtonPress || type == QEvent::MouseMove ||
                                        type == QEvent::MouseButtonRelease)) {
        auto *me = static_cast<QMouseEvent *>(event);
        switch (type) {
        case QEvent::MouseButtonPress:
            if (me->button() != Qt::LeftButton)
                return true;
            fMouseDown = true;
            // The rectangle's position at press is kept so that a release without continuous
            // panning can go back to it.
            fMDPanRectLeft = fPanRectLeft;
            fMDPanRectTop = fPanRectTop;
            moveTo(me->position().toPoint().x(), me->position().toPoint().y(), FContinuousPanning);
            return true;
        case QEvent::MouseMove:
            if (fMouseDown)
                moveTo(me->position().toPoint().x(), me->position().toPoint().y(), FContinuousPanning);
            return true;
        case QEvent::MouseButtonRelease:
            if (me->button() != Qt::LeftButton || !fMouseDown)
                return true;
            fMouseDown = false;
            if (!FContinuousPanning) {
                // Back to where it was, so the final move below is a move and pans.
                fPanRectLeft = fMDPanRectLeft;
                fPanRectTop = fMDPanRectTop;
                fPanRectRight = fPanRectLeft + fPanWidth;
                fPanRectBottom = fPanRectTop + fPanHeight;
            }
            // Release always pans, whether or not continuous panning is on.
            moveTo(me->position().toPoint().x(), me->position().toPoint().y(), true);
            return true;
        default:
            break;
        }
    }
    return TfrmAdvCMagPan_Base::eventFilter(watched, event);
}

void TfrmAdvCPan::TrackBar1Change(int)
{
    // The position is not used: the wrapper reads the form's Zoom when OnZoom arrives.
    if (fZoomChange || !isVisible() || !OnZoom)
        return;
    OnZoom(this);
}

// ---------------------------------------------------------------------------------------------------------------
// TfrmAdvCMag

TfrmAdvCMag::TfrmAdvCMag(QWidget *parent)
    : TfrmAdvCMagPan_Base(parent)
{
    SetName(QStringLiteral("frmAdvCMag"));
    SetCaption(QStringLiteral("Tallyvane Magnifier Window"));
    setMinimumSize(130, 120);
    // The window starts at 265 × 190 and can be no smaller than 130 × 120.
    resize(265, 164 + 26);
    PaintBox1->SetRectZooming(false);
    // The magnifier allows wheel zoom; from SetUp on, the wheel moves the track bar to match.
    PaintBox1->Nav()->FAllowWheelZoom = true;
    {
        const tvxl::Temporarily<bool> quiet(fZoomChange, true);
        // The magnifier starts at position 1, without raising a zoom.
        TrackBar1->setValue(1);
    }
    PaintBox1->OnPaint = [this](void *, QPainter &canvas, const QRect &) { paintMark(canvas); };
}

void TfrmAdvCMag::SetCADGraphic(const cad::TDrawingPtr &value)
{
    TfrmAdvCMagPan_Base::SetCADGraphic(value);
}

void TfrmAdvCMag::Initialise()
{
    // Called after the graphic is set, so the drawing height here is the loaded drawing's.
    // fPanInhibit starts true, so PanTo is ignored until this runs.
    fCursorX = 0;
    fCursorY = fDrawingHeight;
    fPanInhibit = false;
}

void TfrmAdvCMag::SetUp()
{
    TfrmAdvCMagPan_Base::SetUp();
    // The view's own zoom (the wheel) moves the track bar from now on.
    PaintBox1->Nav()->OnChangeScale = [this](void *) {
        const int position = cadmagpan::MagnifierPositionOfScale(PaintBox1->Scale(), FMaxZoom);
        const tvxl::Temporarily<bool> quiet(fZoomChange, true);
        TrackBar1->setValue(position);
    };
    // Now that MaxZoom is known, the current position is applied to the view.
    TrackBar1Change(TrackBar1->value());
}

void TfrmAdvCMag::TrackBar1Change(int position)
{
    // Before the set-up the fitted scale is unknown, and a scale from MaxZoom's -1 would be negative.
    if (fZoomChange || !(FMaxZoom > 0) || !fGraphic)
        return;
    const QPointF centre(PaintBox1->Nav()->width() / 2.0, PaintBox1->Nav()->height() / 2.0);
    // For example, MaxZoom 10 and position 30 give a scale of 3, anchored at the view's centre.
    PaintBox1->AlterScale(position * FMaxZoom / 100, true, centre);
}

void TfrmAdvCMag::PanTo(double X, double Y)
{
    if (fPanInhibit || !fGraphic)
        return;
    fCursorX = X;
    fCursorY = Y;
    TNXWCustomNav *nav = PaintBox1->Nav();
    // The picture is moved by the view centre minus the point's screen position. In a 200 × 100
    // view, a point at (150, 20) moves by (-50, 30) and ends up centred.
    const QPointF at = nav->DrawingToScreen(TFPoint{X, Y, 0});
    const TNavUpdate update(PaintBox1);
    nav->MovePictureRect2D(nav->width() / 2.0 - at.x(), nav->height() / 2.0 - at.y());
}

void TfrmAdvCMag::SetObjectSnap(bool value)
{
    fObjectSnap = value;
    // The mark is repainted only once the window allows panning.
    if (!fPanInhibit)
        PaintBox1->Nav()->Recompose();
}

void TfrmAdvCMag::paintMark(QPainter &canvas) const
{
    const tvxl::PainterState keep(canvas);
    // Unlike the pan overlay, the mark is painted over the drawing in plain red, 1 pixel wide.
    canvas.setCompositionMode(QPainter::CompositionMode_SourceOver);
    canvas.setPen(QPen(Qt::red, 1, Qt::SolidLine));
    canvas.setBrush(Qt::NoBrush);
    const QWidget *nav = PaintBox1->Nav();
    const int cx = nav->width() / 2, cy = nav->height() / 2;
    if (fObjectSnap) {
        canvas.drawRect(cx - kSnapBoxHalf, cy - kSnapBoxHalf, 2 * kSnapBoxHalf, 2 * kSnapBoxHalf);
        return;
    }
    canvas.drawLine(cx, 0, cx, nav->height());
    canvas.drawLine(0, cy, nav->width(), cy);
}

// ---------------------------------------------------------------------------------------------------------------
// TNXWAdvCMagPan_Base

double TNXWAdvCMagPan_Base::Zoom()
{
    // The form's value is cached, so the zoom outlives a form freed by HideWindow and is handed to
    // the next one.
    if (TfrmAdvCMagPan_Base *f = CADForm())
        fZoom = f->Zoom();
    return fZoom;
}

void TNXWAdvCMagPan_Base::SetZoom(double value)
{
    // The value is kept even without a form; ShowWindow passes it on.
    fZoom = value;
    if (TfrmAdvCMagPan_Base *f = CADForm())
        f->SetZoom(value);
}

cad::TDrawingPtr TNXWAdvCMagPan_Base::CADGraphic() const
{
    // Without a form this is null, even when a drawing is waiting for the next show.
    return CADForm() ? CADForm()->CADGraphic() : nullptr;
}

void TNXWAdvCMagPan_Base::SetCADGraphic(const cad::TDrawingPtr &value)
{
    FCADGraphic = value;
    if (TfrmAdvCMagPan_Base *f = CADForm())
        f->SetCADGraphic(value);
}

double TNXWAdvCMagPan_Base::MaxZoom() const
{
    // -1 without a form, as on a form before its set-up.
    return CADForm() ? CADForm()->MaxZoom() : -1;
}

void TNXWAdvCMagPan_Base::SetFileName(const QString &value)
{
    FFileName = value;
    if (TfrmAdvCMagPan_Base *f = CADForm())
        f->SetFileName(value);
}

void TNXWAdvCMagPan_Base::SetPage(int value)
{
    FPage = value;
    if (TfrmAdvCMagPan_Base *f = CADForm())
        f->SetPage(value);
}

void TNXWAdvCMagPan_Base::SetInitialScale(double value)
{
    FInitialScale = value;
    if (TfrmAdvCMagPan_Base *f = CADForm())
        f->SetInitialScale(value);
}

void TNXWAdvCMagPan_Base::ShowWindow()
{
    TNXWAdvMagPan_Base::ShowWindow();
    TfrmAdvCMagPan_Base *f = CADForm();
    if (!f)
        return;
    // The state is handed over after the base show has created its part of the form.
    f->SetInvertVertical(fInvertVertical);
    // A new form knows nothing of what the wrapper kept; without the initial scale its zoom factor would be 0.
    f->SetFileName(FFileName);
    f->SetPage(FPage);
    f->SetInitialScale(FInitialScale);
}

// ---------------------------------------------------------------------------------------------------------------
// TNXWAdvCPan

TFRect TNXWAdvCPan::PanRect() const
{
    // Without a form, this is the rectangle kept at the last hide or set.
    return PanForm() ? PanForm()->PanRect() : fPanRect;
}

void TNXWAdvCPan::SetPanRect(const TFRect &value)
{
    // The rectangle is kept for a form created later.
    fPanRect.Left = value.Left;
    fPanRect.Top = value.Top;
    fPanRect.Right = value.Right;
    fPanRect.Bottom = value.Bottom;
    if (TfrmAdvCPan *f = PanForm())
        f->SetPanRect(value);
}

void TNXWAdvCPan::SetContinuousPanning(bool value)
{
    FContinuousPanning = value;
    if (TfrmAdvCPan *f = PanForm())
        f->SetContinuousPanning(value);
}

void TNXWAdvCPan::ShowWindow()
{
    // All three events are checked before any form exists, so a throw leaves no form behind.
    if (!OnPan)
        throw eNXWMissingEvent(QStringLiteral("OnPan not assigned"));
    if (!OnResize)
        throw eNXWMissingEvent(QStringLiteral("OnResize not assigned"));
    if (!OnZoom)
        throw eNXWMissingEvent(QStringLiteral("OnZoom not assigned"));
    if (!Form()) {
        // A form is created only when there is none. The base ShowWindow must run before SetZoom,
        // because it sets the initial scale that the zoom mapping needs.
        AdoptForm(std::make_unique<TfrmAdvCPan>(Owner()));
        TNXWAdvCMagPan_Base::ShowWindow();
        TfrmAdvCPan *f = PanForm();
        f->SetContinuousPanning(FContinuousPanning);
        f->OnPan = OnPan;
        f->OnResize = OnResize;
        // The form's bare notification is turned into a scale reading from the form, with the
        // wrapper as the sender.
        f->OnZoom = [this](void *) {
            if (TfrmAdvCPan *form = PanForm(); form && OnZoom)
                OnZoom(form->Zoom(), this);
        };
        f->SetZoom(fZoom);
        f->SetCADGraphic(FCADGraphic);
        // An empty close handler, so the base class's close notification has a target.
        f->OnFormClose = [](void *) {};
    }
    TfrmAdvCPan *f = PanForm();
    f->show();
    // The kept rectangle is applied on every show, but only if it has extent along some axis.
    if (fPanRect.Right != fPanRect.Left || fPanRect.Bottom != fPanRect.Top)
        f->SetPanRect(fPanRect);
}

void TNXWAdvCPan::HideWindow()
{
    // The form's current rectangle is saved before the form is freed, so the next show restores
    // it.
    if (TfrmAdvCPan *f = PanForm())
        fPanRect = f->PanRect();
    TNXWAdvCMagPan_Base::HideWindow();
    CloseAndFreeForm();
}

// ---------------------------------------------------------------------------------------------------------------
// TNXWAdvCMag

void TNXWAdvCMag::PanTo(double X, double Y)
{
    if (TfrmAdvCMag *f = MagForm())
        f->PanTo(X, Y);
}

void TNXWAdvCMag::SetObjectSnap(bool value)
{
    fObjectSnap = value;
    if (TfrmAdvCMag *f = MagForm())
        f->SetObjectSnap(value);
}

QRect TNXWAdvCMag::DrawArea() const
{
    // Without a form, callers get a 1 × 1 rectangle rather than an empty one.
    return MagForm() ? MagForm()->PaintBox1->Nav()->rect() : QRect(0, 0, 1, 1);
}

void TNXWAdvCMag::ShowWindow()
{
    if (!Form()) {
        AdoptForm(std::make_unique<TfrmAdvCMag>(Owner()));
        TfrmAdvCMag *f = MagForm();
        // Object snap is set before the base show; the zoom is set after it, once the initial
        // scale is known.
        f->SetObjectSnap(fObjectSnap);
        TNXWAdvCMagPan_Base::ShowWindow();
        f->SetCADGraphic(FCADGraphic);
        f->SetZoom(fZoom);
        // Initialise runs after the graphic is loaded, because it reads the loaded drawing's
        // height.
        f->Initialise();
    }
    MagForm()->show();
}

void TNXWAdvCMag::HideWindow()
{
    TNXWAdvCMagPan_Base::HideWindow();
    // The form is freed; the next show builds a new one from what the wrapper kept.
    CloseAndFreeForm();
}
