/*
 * Connects a drawing navigator to a panel with two scroll bars. TNXWCustomNav adds a tool cursor
 * chosen by the modifier keys and wheel zoom in whole notches to the base navigator. It also
 * records the scale and drawing area reached by the last fit or view opening, and grows that area
 * as zooming out shows more. TNXWsgImage lays out the navigator and its bars, and turns the
 * navigator's expanded picture rectangle, in pixels, into bar models through the
 * FOnSetScrollsRange and FOnSetScrollsPosition callbacks. It also turns bar actions and mouse
 * drags back into picture moves, and Change does nothing while a bar handler's nsScrollChanging
 * scope is open, so those moves do not resync the bars; nothing reaches the bars until a view has
 * been opened or fitted.
 */
#include "viewers/cad_view.h"

#include "platform/common/numbers.h"
#include "platform/common/scope_guard.h"

#include <QApplication>
#include <QEnterEvent>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

TNXWRealPoint MakeNXWRealPoint(double X, double Y)
{
    return TNXWRealPoint{X, Y};
}

TNXWRealPoint FPointToNXWRealPoint(const TFPoint &P)
{
    return TNXWRealPoint{P.X, P.Y};
}

namespace {

// Sets a navigator state for a scope and clears it at the end, unless it was set before.
class TStateScope
{
public:
    TStateScope(cad::TDrawingNavigator &nav, int state) : fNav(nav), fState(state), fWas(nav.HasState(state))
    {
        fNav.IncludeState(fState);
    }
    ~TStateScope()
    {
        if (!fWas)
            fNav.ExcludeState(fState);
    }
    TStateScope(const TStateScope &) = delete;
    TStateScope &operator=(const TStateScope &) = delete;

private:
    cad::TDrawingNavigator &fNav;
    int fState;
    bool fWas;
};

// BeginUpdate for a scope, EndUpdate at its end (also when it raises).
class TUpdateScope
{
public:
    explicit TUpdateScope(cad::TDrawingNavigator &nav) : fNav(nav) { fNav.BeginUpdate(); }
    ~TUpdateScope() { fNav.EndUpdate(); }
    TUpdateScope(const TUpdateScope &) = delete;
    TUpdateScope &operator=(const TUpdateScope &) = delete;

private:
    cad::TDrawingNavigator &fNav;
};

// Reads the keys and buttons held now rather than those of an event, for callers that have no
// event to read them from.
TShiftState currentKeys()
{
    return ShiftStateOf(QGuiApplication::queryKeyboardModifiers(), QGuiApplication::mouseButtons());
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// TNXWCustomNav

TNXWCustomNav::TNXWCustomNav(QWidget *parent) : cad::TDrawingNavigator(parent), FTimResize(new QTimer(this))
{
    // A single-shot 200 ms timer that only repaints; ResizeDelayed restarts it, and while it runs
    // ResizePending and RenderDeferred report true.
    FTimResize->setInterval(200);
    FTimResize->setSingleShot(true);
    connect(FTimResize, &QTimer::timeout, this, [this] { update(); });
}

TNXWCustomNav::~TNXWCustomNav() = default;

// Only ttNone shows the takeoff cursor; a tool without a cursor of its own keeps the cursor
// already shown.
TCursor TNXWCustomNav::CursorForTool(TTool tool, TCursor takeoffCursor, TCursor current)
{
    switch (tool) {
    case ttNone:
        return takeoffCursor;
    case ttZoom:
    case ttZoomAlso:
        return crZoomTool;
    case ttZoomRectangle:
        return crZoomSelectionTool;
    case ttPan:
    case ttPanAlso:
        return crHandTool;
    default:
        return current;
    }
}

// Shift+Ctrl is tested before Shift alone and Ctrl alone, so holding both never falls back to a
// single-key tool. The callback is told whether the takeoff cursor is now shown.
void TNXWCustomNav::UpdateCursor(TShiftState KeyState)
{
    const bool shift = KeyState.testFlag(ssShift), ctrl = KeyState.testFlag(ssCtrl);
    const TTool tool = shift && ctrl ? fToolControlShift : shift ? fToolShift : ctrl ? fToolControl : fTool;
    SetCursorId(CursorForTool(tool, fTakeoffCursor, CursorId()));
    fMouseRect = tool == ttZoomRectangle;
    if (fOnUpdateCursor)
        fOnUpdateCursor(CursorId() == fTakeoffCursor, this);
}

// Only Shift, Ctrl and Alt count as keys, so a held left button never changes the key case. With
// no keys, the wheel zooms by the configured steps only when scaling on the wheel is enabled or
// the left button is held. Shift alone always zooms by those steps, and Ctrl alone zooms by one
// percent. Any other mix, such as Alt or Shift+Ctrl, gives 0, which means no zoom.
double TNXWCustomNav::WheelFactor(TShiftState Shift, bool up, bool scalingOnMouseWheel, float zoomInChange,
                                  float zoomOutChange)
{
    const TShiftState keys = Shift & (ssShift | ssCtrl | ssAlt);
    if ((keys == TShiftState() && (scalingOnMouseWheel || Shift.testFlag(ssLeft))) || keys == TShiftState(ssShift))
        return up ? double(zoomInChange) : double(zoomOutChange);
    if (keys == TShiftState(ssCtrl))
        return up ? 1.01 : 0.99;
    return 0;
}

void TNXWCustomNav::WheelNotch(bool up, TShiftState Shift, const QPointF &at)
{
    // A notch that arrives while a zoom or a bar drag holds nsZooming is dropped.
    if (!FAllowWheelZoom || HasState(cad::nsZooming))
        return;
    const double factor = WheelFactor(Shift, up, ScalingOnMouseWheel, ZoomInChange, ZoomOutChange);
    if (factor == 0)
        return;
    // The guard against zooming below the navigator's own minimum (in percent): a prediction at or below it fits
    // the drawing instead.
    if (fMinZoom > 0 && Scale() * 100 * factor <= fMinZoom) {
        if (Scale() * 100 * factor != fMinZoom)
            FitToSize();
        return;
    }
    const double before = Scale();
    // The step lands on the pixel grid of the tiles rendered ahead for it.
    const tvxl::Temporarily<bool> aligned(PixelAlignedZoom, true);
    // Zooming out stops at a tenth of the fitted scale: the scale never reaches 0.
    const double lowest = FInitScale / 10;
    if (factor < 1 && FInitScale > 0 && before * factor < lowest) {
        if (before <= lowest)
            return;
        AlterScale(lowest, true, at);
    } else {
        AlterScale(factor, false, at);
    }
    // The bars are only recomputed when the scale really moved, which is not the case when the
    // floor already held.
    if (Scale() != before) {
        if (FOnSetScrollsRange)
            FOnSetScrollsRange(this);
        if (FOnSetScrollsPosition)
            FOnSetScrollsPosition(this);
    }
}

std::vector<double> TNXWCustomNav::LikelyZoomFactors() const
{
    // A notch either way, as the wheel makes it with Shift or without modifiers.
    if (!FAllowWheelZoom)
        return {};
    return {double(ZoomInChange), double(ZoomOutChange)};
}

// High-resolution wheels send parts of the standard 120-unit notch. The remainder is kept in
// fWheelDelta between events, so two events of 60 make one notch and one event of 240 makes two. A
// vertical delta wins when both axes are nonzero, and deltas of opposite sign cancel.
void TNXWCustomNav::wheelEvent(QWheelEvent *event)
{
    event->accept();
    // Alt turns a vertical wheel into a horizontal one in Qt: either axis counts.
    const QPoint delta = event->angleDelta();
    fWheelDelta += delta.y() != 0 ? delta.y() : delta.x();
    const TShiftState shift = ShiftStateOf(event->modifiers(), event->buttons());
    while (std::abs(fWheelDelta) >= 120) {
        const bool up = fWheelDelta > 0;
        fWheelDelta += up ? -120 : 120;
        WheelNotch(up, shift, event->position());
    }
}

void TNXWCustomNav::enterEvent(QEnterEvent *event)
{
    // The keys may have changed while the pointer was outside, so the cursor is chosen again on
    // entry.
    UpdateCursor(currentKeys());
    cad::TDrawingNavigator::enterEvent(event);
}

// Gives Left <= Right and Top >= Bottom, since drawing Y grows upwards. For example, Left 10,
// Right 0, Top 0, Bottom 5 becomes Left 0, Right 10, Top 5, Bottom 0.
TFRect TNXWCustomNav::Normalised(TFRect r)
{
    if (r.Left > r.Right)
        std::swap(r.Left, r.Right);
    if (r.Bottom > r.Top)
        std::swap(r.Top, r.Bottom);
    return r;
}

// Adds half the width to each side and half the height to top and bottom, doubling each axis. For
// example, Left 0, Right 10 becomes -5 to 15.
TFRect TNXWCustomNav::Expanded(const TFRect &r)
{
    const double w = r.Right - r.Left, h = r.Top - r.Bottom;
    TFRect e = r;
    e.Left -= w / 2, e.Right += w / 2, e.Top += h / 2, e.Bottom -= h / 2;
    return e;
}

TFRect TNXWCustomNav::ClientDrawingRect() const
{
    const TFPoint tl = ScreenToDrawing(QPointF(0, 0));
    // The last pixel is width-1 and height-1; std::max(1, ...) keeps a zero-sized widget mapping
    // pixel 0 rather than -1. Normalised is needed because screen Y runs down and the view may be
    // rotated.
    const TFPoint br = ScreenToDrawing(QPointF(std::max(1, width()) - 1, std::max(1, height()) - 1));
    return Normalised(TFRect{tl.X, tl.Y, 0, br.X, br.Y, 0});
}

void TNXWCustomNav::setInitPictureRect()
{
    FInitPictureRect = ClientDrawingRect();
    FInitPictureRectExp = Expanded(FInitPictureRect);
}

void TNXWCustomNav::FitToSize()
{
    // Runs the base fit between BeginUpdate and EndUpdate. The fitted scale then becomes
    // FInitScale, the base of the wheel's zoom-out floor, and the visible area becomes the
    // recorded picture rectangle.
    FUsingFit = true;
    {
        TUpdateScope update(*this);
        cad::TDrawingNavigator::FitToSize();
    }
    ptInversion = QPoint(1, 1);
    FInitScale = Scale();
    FFitted = true;
    setInitPictureRect();
    if (FInitPictureRect.Left > FInitPictureRect.Right)
        ptInversion.rx() = -1;
    // Drawing Y grows upwards: any height gives -1 here, and the scroll range turns it to the screen's sign.
    if (FInitPictureRect.Top > FInitPictureRect.Bottom)
        ptInversion.ry() = -1;
    if (FOnSetScrollsRange)
        FOnSetScrollsRange(this);
}

bool TNXWCustomNav::OpenVPort()
{
    // Unlike a fit, opening a view leaves ptInversion at (1, 1). FVportOpened stays true once any
    // opening has succeeded, which lets the bars be computed from then on.
    FUsingFit = false;
    ptInversion = QPoint(1, 1);
    TUpdateScope update(*this);
    const bool opened = cad::TDrawingNavigator::OpenVPort();
    FVportOpened = FVportOpened || opened;
    // Without an active view the extents were fitted: the view came from a fit, and scrolls as one.
    FUsingFit = !opened;
    FFitted = !opened;
    const cad::TLayout *l = Drawing() ? Drawing()->Current() : nullptr;
    // Example: a view 100 high with aspect 2 is 200 wide. In an 800x600 client, sx is 4 and sy is
    // 6, so the scale is multiplied by 4/6 about the centre. This calls the base AlterScale; the
    // picture rectangle is taken afresh just below anyway.
    if (opened && l) {
        // The pack fills the client's height with the view; where the view is relatively wider than the client,
        // it zooms out until the view's whole width shows.
        const double h = l->ViewHeight, w = h * l->AspectRatio;
        const double sx = width() / w, sy = height() / h;
        if (w > 0 && sy > sx)
            cad::TDrawingNavigator::AlterScale(sx / sy, false, QPointF(width() / 2, height() / 2));
    }
    FInitScale = Scale();
    setInitPictureRect();
    if (FOnSetScrollsRange)
        FOnSetScrollsRange(this);
    return opened;
}

// Only a zoom that lowered the scale can show more drawing than the recorded area, so only then is
// the area grown.
void TNXWCustomNav::AlterScale(double factor, bool absolute, const QPointF &position)
{
    const double before = Scale();
    cad::TDrawingNavigator::AlterScale(factor, absolute, position);
    if (Scale() < before)
        growInitPictureRect();
}

// Replaces the recorded area when the visible one is taller or wider, and never shrinks it, so the
// scroll range keeps what was ever seen since the last fit or view opening.
void TNXWCustomNav::growInitPictureRect()
{
    const TFRect r = ClientDrawingRect();
    const TFRect &i = FInitPictureRect;
    if (r.Top - r.Bottom > i.Top - i.Bottom || r.Right - r.Left > i.Right - i.Left) {
        FInitPictureRect = r;
        FInitPictureRectExp = Expanded(r);
        if (FOnSetScrollsRange)
            FOnSetScrollsRange(this);
    }
}

// N is in hundredths of a degree: 9000 adds 90 degrees to the drawing's rotation. fRotate
// accumulates the raw N, and std::fmod keeps the angle inside (-360, 360) with the sign of the
// sum.
void TNXWCustomNav::DoRotation(int N)
{
    fRotate += N;
    if (Drawing())
        SetDrawingRotation(std::fmod(Drawing()->Rotation + N / 100.0, 360.0));
}

// Only 0 resets the drawing's rotation; any other value is only stored in fRotate.
void TNXWCustomNav::SetRotation(int V)
{
    fRotate = V;
    if (V == 0)
        SetDrawingRotation(0);
}

// The expanded picture rectangle in device pixels. Its drawing top-left has the larger Y and maps
// higher on the screen, so the result's Top is normally the smaller pixel value.
TRect TNXWCustomNav::GetNXWPictureRect() const
{
    const QPointF tl = DrawingToScreen(FInitPictureRectExp.TopLeft());
    const QPointF br = DrawingToScreen(FInitPictureRectExp.BottomRight());
    return Rect(ToDeviceCoord(tl.x()), ToDeviceCoord(tl.y()), ToDeviceCoord(br.x()), ToDeviceCoord(br.y()));
}

TFRect TNXWCustomNav::ViewingRect() const
{
    const cad::TLayout *l = Drawing() ? Drawing()->Current() : nullptr;
    // Writing !(ViewHeight > 0) also sends a NaN height to the extents.
    if (FUsingFit || !l || !l->IsModel || !(l->ViewHeight > 0))
        return Extents();
    // Example: centre (50, 50), height 20 and aspect 1.5 give width 30, so the rectangle spans X
    // 35 to 65 and Y 40 to 60.
    const double h = l->ViewHeight, w = h * l->AspectRatio;
    return TFRect{l->ViewCentre.X - w / 2, l->ViewCentre.Y + h / 2, 0, l->ViewCentre.X + w / 2,
                  l->ViewCentre.Y - h / 2, 0};
}

void TNXWCustomNav::UnFreezeAllLayers()
{
    if (!Drawing())
        return;
    // The drawing's readers are stopped before its layers are changed, then the drawing is
    // invalidated so it renders again without frozen layers.
    Drawing()->StopReaders();
    for (cad::TLayer &layer : Drawing()->Layers)
        layer.Frozen = false;
    InvalidateDrawing();
}

void TNXWCustomNav::SetScrollsPosition()
{
    if (FOnSetScrollsPosition)
        FOnSetScrollsPosition(this);
}

TNXWRealPoint TNXWCustomNav::PointScreenToDrawing(const QPoint &p) const
{
    return FPointToNXWRealPoint(ScreenToDrawing(QPointF(p)));
}

bool TNXWCustomNav::ResizePending() const
{
    // Reports whether a delayed repaint from ResizeDelayed is still waiting; RenderDeferred
    // reports the same thing.
    return FTimResize->isActive();
}

void TNXWCustomNav::Change(bool scaled)
{
    // Any change not made while setting a view means the view is no longer the fitted one, so a
    // later resize will not refit it.
    if (!HasState(cad::nsSettingView))
        FFitted = false;
    // Guards against reentry: bar handlers move the picture inside nsScrollChanging, and drags and
    // wheel zooms run inside nsZooming, so their moves do not resync the bars or raise change
    // events here.
    if (HasState(cad::nsScrollChanging) || HasState(cad::nsZooming))
        return;
    TStateScope changing(*this, cad::nsScrollChanging);
    if (!HasState(cad::nsMoving)) {
        if (FOnSetScrollsRange)
            FOnSetScrollsRange(this);
        if (FOnSetScrollsPosition)
            FOnSetScrollsPosition(this);
    }
    // During nsSettingView the bars are still updated, but change events wait until the view is
    // set.
    if (!HasState(cad::nsMoving) && !HasState(cad::nsSettingView))
        ChangeEvents(scaled);
}

TFRect TNXWCustomNav::ScaleLimitRect() const
{
    // Zooming in stops before the scroll area (twice the largest area seen) no longer fits the device range.
    const TFRect e = Extents(), i = Normalised(FInitPictureRectExp);
    // When the expanded area has neither width nor height, as after a new drawing clears it, the
    // limit is the extents alone.
    if (!(i.Right > i.Left || i.Top > i.Bottom))
        return e;
    return TFRect{std::min(e.Left, i.Left), std::max(e.Top, i.Top), 0, std::max(e.Right, i.Right),
                  std::min(e.Bottom, i.Bottom), 0};
}

void TNXWCustomNav::ResizeDelayed()
{
    // Restarting means repeated calls within 200 ms push the repaint to 200 ms after the last one.
    FTimResize->stop();
    FTimResize->setInterval(200);
    FTimResize->start();
}

bool TNXWCustomNav::RenderDeferred() const
{
    return FTimResize->isActive();
}

// ---------------------------------------------------------------------------------------------------------------
// TNXWsgImage

TNXWsgImage::TNXWsgImage(QWidget *parent)
    : QWidget(parent), FNav(new TNXWCustomNav(this)), FHScrollBar(new QScrollBar(Qt::Horizontal, this)),
      FVScrollBar(new QScrollBar(Qt::Vertical, this))
{
    // The bars start hidden; NavSetScrollsRange shows them once the picture needs them.
    FHScrollBar->hide();
    FVScrollBar->hide();
    for (const bool horizontal : {true, false}) {
        QScrollBar *bar = horizontal ? FHScrollBar : FVScrollBar;
        connect(bar, &QScrollBar::actionTriggered, this, [this, horizontal](int action) { barAction(horizontal, action); });
        connect(bar, &QScrollBar::sliderReleased, this, [this, horizontal] { barReleased(horizontal); });
    }
    // The navigator's callbacks are passed on with the panel, not the navigator, as their sender.
    FNav->OnMouseEnter = [this](void *) {
        if (OnMouseEnter)
            OnMouseEnter(this);
    };
    FNav->OnMouseExit = [this](void *) {
        if (OnMouseExit)
            OnMouseExit(this);
    };
    FNav->OnPaint = [this](void *, QPainter &canvas, const QRect &clientRect) { OnImagePaint(canvas, clientRect); };
    FNav->OnPictureChange = [this](void *) { NavPictureChanged(); };
    FNav->FOnSetScrollsRange = [this](void *) { NavSetScrollsRange(); };
    FNav->FOnSetScrollsPosition = [this](void *) { NavSetScrollsPosition(); };
    layoutChildren();
}

TNXWsgImage::~TNXWsgImage() = default;

int TNXWsgImage::barExtent() const
{
    return style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
}

// Example: a 500x400 panel with both bars shown and an extent of 16 gives a 484x384 navigator and
// a bottom bar at y 384 that is 484 wide. std::max(0, ...) keeps sizes from going negative in a
// tiny panel.
void TNXWsgImage::layoutChildren()
{
    const int ext = barExtent();
    const int w = width(), h = height();
    const int hb = fHBarShown ? ext : 0, vb = fVBarShown ? ext : 0;
    FNav->setGeometry(0, 0, std::max(0, w - vb), std::max(0, h - hb));
    FHScrollBar->setGeometry(0, h - hb, std::max(0, w - vb), hb);
    FVScrollBar->setGeometry(w - vb, 0, vb, std::max(0, h - hb));
    FHScrollBar->setVisible(fHBarShown);
    FVScrollBar->setVisible(fVBarShown);
}

void TNXWsgImage::ensureLayout()
{
    // A panel resized while hidden hears of it only when shown; its navigator must have its size before then.
    const int ext = barExtent();
    const QSize expected(std::max(0, width() - (fVBarShown ? ext : 0)), std::max(0, height() - (fHBarShown ? ext : 0)));
    if (FNav->size() != expected)
        layoutChildren();
}

void TNXWsgImage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A fitted view stays fitted: a window fitted before it reached its final size would otherwise show the
    // drawing in the corner of the size it had then.
    const bool refit = RefitOnResize && FNav->FFitted && FNav->Drawing();
    layoutChildren();
    if (refit)
        FNav->FitToSize();
    NavSetScrollsRange();
}

void TNXWsgImage::showBar(bool horizontal, bool shown)
{
    bool &flag = horizontal ? fHBarShown : fVBarShown;
    // Layout is redone only when a bar's shown state actually changes.
    if (flag == shown)
        return;
    flag = shown;
    layoutChildren();
}

// --- Loading.

void TNXWsgImage::LoadFromFile(const QString &AFileName, bool ADraw)
{
    TUpdateScope update(*FNav);
    const THourGlassScope busy;
    // The old drawing and file names are cleared first, and the names are set only after the load
    // returns, so a load that raises leaves no file name behind. Blank search folders are skipped.
    FNav->SetDrawing(nullptr);
    FFullFileName.clear();
    FNav->FFullFileName.clear();
    cad::TLoadOptions options;
    if (fXRefSearchPath)
        for (const QString &folder : *fXRefSearchPath)
            if (!folder.trimmed().isEmpty())
                options.SearchFolders << folder;
    options.OnXRefResolve = CADXRefResolver;
    options.OnSHXResolve = CADSHXResolver;
    FNav->LoadFromFile(AFileName, options);
    FFullFileName = AFileName;
    FNav->FFullFileName = AFileName;
    // FImage is the drawing that NavPictureChanged last took from the navigator; the display
    // settings apply only if there is one.
    if (FImage) {
        cad::TDisplaySettings &d = FImage->Display;
        d.Stretch = false;
        d.LineWeights = true;
        d.EllipseMode = 1; // the system's ellipses
        d.Colour = true;   // colours as stored
        d.Background = 0xFFFFFF;
        d.DefaultColour = 0;
        FNav->InvalidateDrawing();
    }
    if (ADraw) {
        // The fit comes first, so when OpenVPort finds no active view, the view is left fitted and
        // scrolls as a fit.
        FitToSize();
        OpenVPort();
    }
}

void TNXWsgImage::SetPicture(const cad::TDrawingPtr &drawing)
{
    FNav->SetDrawing(drawing);
}

void TNXWsgImage::NavPictureChanged()
{
    // Only a different drawing pointer counts, so a repeated notice for the same drawing changes
    // nothing.
    const TGraphic *graphic = FNav->Drawing().get();
    if (graphic == FGraphic)
        return;
    FGraphic = graphic;
    FImage = FNav->Drawing().get();
    FNav->FFitted = false;
    // The scroll area of the drawing before means nothing for this one.
    FNav->FInitPictureRect = FNav->FInitPictureRectExp = TFRect{};
    if (!FImage)
        return;
    // Adds search folders the drawing lacks, each once, skipping blank ones.
    QStringList folders;
    if (fXRefSearchPath)
        for (const QString &folder : *fXRefSearchPath)
            if (!folder.trimmed().isEmpty() && !FImage->SearchFolders.contains(folder) && !folders.contains(folder))
                folders << folder;
    // Only a change stops the drawing's readers (and with them what its views kept of it).
    if (!FImage->Display.CustomDraw && folders.isEmpty())
        return;
    FImage->StopReaders();
    FImage->Display.CustomDraw = false;
    FImage->SearchFolders << folders;
}

bool TNXWsgImage::OpenDrawing()
{
    // The whole of the current layout, whatever its kind: the model's stored view can show a corner of it, and a
    // paper layout or a DWF sheet has no view of its own.
    if (FImage) {
        // Readers are stopped before Stretch changes. The result is always true.
        if (FImage->Display.Stretch) {
            FImage->StopReaders();
            FImage->Display.Stretch = false;
        }
        FitToSize();
    }
    return true;
}

// --- The view.

bool TNXWsgImage::OpenVPort()
{
    // The layout is settled first, so the navigator opens or fits to the size it will have after
    // any hidden resize.
    ensureLayout();
    return FNav->OpenVPort();
}

void TNXWsgImage::FitToSize()
{
    ensureLayout();
    FNav->FitToSize();
}

void TNXWsgImage::AlterScale(double AFactor, bool AIsAbsolute, const QPointF &APosition)
{
    FNav->AlterScale(AFactor, AIsAbsolute, APosition);
}

void TNXWsgImage::MovePictureRect(int ADeltaX, int ADeltaY)
{
    FNav->MovePictureRect(ADeltaX, ADeltaY);
}

void TNXWsgImage::MovePictureRect2D(double ADeltaX, double ADeltaY)
{
    FNav->MovePictureRect2D(ADeltaX, ADeltaY);
}

void TNXWsgImage::DoRotation(int NewRotation)
{
    FNav->DoRotation(NewRotation);
}

void TNXWsgImage::SetScale(double value)
{
    // Sets an absolute scale about the navigator's centre, through the override, so zooming out
    // grows the scroll area.
    FNav->AlterScale(value, true, QPointF(FNav->width() / 2, FNav->height() / 2));
}

void TNXWsgImage::SetTakeoffCursor(TCursor value)
{
    FNav->fTakeoffCursor = value;
    // The cursor is chosen again with the live keys, so a new takeoff cursor shows at once.
    FNav->UpdateCursor(currentKeys());
}

void TNXWsgImage::SetShowScrollBars(bool value)
{
    FShowScrollBars = value;
    NavSetScrollsRange();
}

int TNXWsgImage::ImageWidth() const
{
    // Rounds half to even: 10.5 gives 10 and 11.5 gives 12.
    return RoundHalfEven(FNav->AbsWidth());
}

int TNXWsgImage::ImageHeight() const
{
    return RoundHalfEven(FNav->AbsHeight());
}

// --- Scroll bars.

void TNXWsgImage::syncBar(bool horizontal)
{
    const TScrollBarModel &m = horizontal ? fHBar : fVBar;
    QScrollBar *bar = horizontal ? FHScrollBar : FVScrollBar;
    // fSyncing makes barAction and barReleased ignore the signals these setters raise.
    // QScrollBar's maximum is the last value of the page's start: with Max 1100 and PageSize 100
    // it is 1001.
    const tvxl::Temporarily<bool> syncing(fSyncing, true);
    bar->setRange(m.Min, std::max(m.Min, m.Max - m.PageSize + 1));
    bar->setPageStep(m.PageSize);
    bar->setSingleStep(m.SmallChange);
    bar->setValue(m.Position);
}

void TNXWsgImage::NavSetScrollsRange()
{
    // Before any view has been opened or fitted there is no picture rectangle worth showing.
    if (!(FNav->FVportOpened || FNav->FUsingFit))
        return;
    ensureLayout();
    TStateScope changing(*FNav, cad::nsScrollChanging);
    const TRect pr = FNav->GetNXWPictureRect();
    QPoint &inv = FNav->ptInversion;
    // The widths are made positive; a negative product flips that axis of ptInversion, so after a
    // fit Y becomes 1 again on the screen.
    int pw = pr.Width() * inv.x();
    if (pw < 0) {
        pw = -pw;
        inv.rx() = -inv.x();
    }
    int ph = pr.Height() * inv.y();
    if (ph < 0) {
        ph = -ph;
        inv.ry() = -inv.y();
    }
    const int ext = barExtent();
    TRect cr = Rect(0, 0, FNav->width(), FNav->height());
    // A bar is needed when the picture is larger than the client or sticks out past either side.
    // The need is stored in FHScrollVisible and FVScrollVisible even when FShowScrollBars hides
    // the bars, because DoMousePan pans by it.
    const auto hNeeded = [&] { return cr.Width() < pw || cr.Right < pr.Right || pr.Left < cr.Left; };
    FHScrollVisible = hNeeded();
    const bool hShown = FShowScrollBars && FHScrollVisible;
    if (hShown != fHBarShown) {
        cr.Bottom += hShown ? -ext : ext;
        showBar(true, hShown);
    }
    FVScrollVisible = cr.Height() < ph || cr.Bottom < pr.Bottom || pr.Top < cr.Top;
    const bool vShown = FShowScrollBars && FVScrollVisible;
    if (vShown != fVBarShown) {
        cr.Right += vShown ? -ext : ext;
        showBar(false, vShown);
    }
    // The vertical bar may have narrowed the client, so the horizontal need is tested again.
    FHScrollVisible = hNeeded();
    showBar(true, FShowScrollBars && FHScrollVisible);

    const auto setBar = [&](bool horizontal) {
        TScrollBarModel &m = horizontal ? fHBar : fVBar;
        const int client = horizontal ? FNav->width() : FNav->height();
        const int picture = horizontal ? pr.Width() : pr.Height();
        // range is how many pixels the picture exceeds the client; zero or less hides the bar, and
        // the offsets always restart at 0.
        const int range = (horizontal ? pw : ph) - client;
        (horizontal ? FHScrollOffset : FVScrollOffset) = 0;
        if (range <= 0) {
            showBar(horizontal, false);
            return;
        }
        const QScrollBar *bar = horizontal ? FHScrollBar : FVScrollBar;
        const int length = horizontal ? bar->width() : bar->height();
        const int thickness = horizontal ? bar->height() : bar->width();
        // The thumb is the client's share of the picture over the track between the two arrows,
        // and never thinner than the bar. Example: client 400, picture 1200 and a 400-long bar 16
        // thick give 400/1200 * 368, truncated to 122.
        m.PageSize = std::max(TruncToInt(picture != 0 ? double(client) / picture * (length - 2 * thickness) : 0),
                              thickness);
        // The position is how far the picture's first edge lies before the client's, so pr.Left of
        // -300 gives 300.
        if (horizontal)
            m.Position = inv.x() == 1 ? FHScrollOffset - pr.Left : FHScrollOffset - pr.Right;
        else
            m.Position = inv.y() == 1 ? FVScrollOffset - pr.Top : range + pr.Bottom + FVScrollOffset;
        m.Min = 0;
        m.Max = range + m.PageSize;
        // Example: range 1000 gives a page of 100 and a line of 10; range 15 gives 1 for both,
        // never 0.
        m.LargeChange = range / 10 < 2 ? 1 : range / 10;
        m.SmallChange = range / 100 < 2 ? 1 : range / 100;
        syncBar(horizontal);
    };
    if (fHBarShown)
        setBar(true);
    if (fVBarShown)
        setBar(false);
    if (OnStatusChange)
        OnStatusChange(this);
}

void TNXWsgImage::NavSetScrollsPosition()
{
    if (!FNav->Drawing() || !(FNav->FVportOpened || FNav->FUsingFit))
        return;
    const TRect pr = FNav->GetNXWPictureRect();
    const QPoint inv = FNav->ptInversion;
    // The models are updated even for hidden bars; only shown bars are pushed to their controls.
    fHBar.Position = FHScrollOffset - (inv.x() == 1 ? pr.Left : pr.Right);
    fVBar.Position = (inv.y() == 1 ? -pr.Top : fVBar.Max + pr.Bottom) + FVScrollOffset;
    if (fHBarShown)
        syncBar(true);
    if (fVBarShown)
        syncBar(false);
}

void TNXWsgImage::UpdateScrollBars()
{
    // Goes through the navigator's FOnSetScrollsPosition callback, which comes back to
    // NavSetScrollsPosition.
    FNav->SetScrollsPosition();
}

// Turns a bar move from one position to another into a picture move, stopping at the scroll area's
// end. Example: with last at 1000 and a client 800 long, d 50 moves the picture by -50, but d 300
// moves it only by -200. At the end already, nothing moves.
void TNXWsgImage::moveBy(bool horizontal, int from, int to)
{
    const int d = to - from;
    if (d == 0)
        return;
    const TRect pr = FNav->GetNXWPictureRect();
    const int inv = horizontal ? FNav->ptInversion.x() : FNav->ptInversion.y();
    // The scroll area's edges on the screen: with an inverted axis its first and last edges swap.
    const int first = horizontal ? (inv == 1 ? pr.Left : pr.Right) : (inv == 1 ? pr.Top : pr.Bottom);
    const int last = horizontal ? (inv == 1 ? pr.Right : pr.Left) : (inv == 1 ? pr.Bottom : pr.Top);
    const int clientFirst = 0, clientLast = horizontal ? FNav->width() : FNav->height();
    int move = 0; // positive: the picture moves right (down)
    if (d > 0) {
        if (clientLast >= last)
            return;
        move = -std::min(d, last - clientLast);
    } else {
        if (first >= clientFirst)
            return;
        move = std::min(-d, clientFirst - first);
    }
    if (horizontal)
        FNav->MovePictureRect(move, 0);
    else
        FNav->MovePictureRect(0, move);
}

void TNXWsgImage::scrollTrack(bool horizontal, TScrollCode code, int &ScrollPos)
{
    // nsZooming stays set from the first track event until the end, which holds off wheel notches
    // and Change during the drag. track -1 means no drag is under way.
    TStateScope changing(*FNav, cad::nsScrollChanging);
    TScrollBarModel &bar = horizontal ? fHBar : fVBar;
    int &track = horizontal ? FHTrackPos : FVTrackPos;
    const bool continuous = FNav->FContinuousPanning;
    if (code != scEndScroll) {
        FNav->IncludeState(cad::nsZooming);
        // Continuous panning moves by each step since the last event. Otherwise the start is
        // remembered, and one move from the start to the final position happens at the end.
        if (continuous) {
            if (track != -1)
                moveBy(horizontal, bar.Position, ScrollPos);
            track = ScrollPos;
        } else if (track == -1) {
            track = bar.Position;
        }
    } else {
        if (track != -1)
            moveBy(horizontal, continuous ? bar.Position : track, ScrollPos);
        track = -1;
        FNav->ExcludeState(cad::nsZooming);
        FPanning = false;
    }
    bar.Position = ScrollPos;
}

void TNXWsgImage::scrollStep(bool horizontal, TScrollCode code)
{
    TUpdateScope update(*FNav);
    TStateScope changing(*FNav, cad::nsScrollChanging);
    TScrollBarModel &bar = horizontal ? fHBar : fVBar;
    const int offset = horizontal ? FHScrollOffset : FVScrollOffset;
    const bool back = code == scLineUp || code == scPageUp;
    const int step = code == scLineUp || code == scLineDown ? bar.SmallChange : bar.LargeChange;
    // The picture moves only if the page is not yet at that end of the range, with the scroll
    // offset taken off.
    if (back) {
        if (bar.Min < bar.Position - offset)
            moveBy(horizontal, bar.Position, bar.Position - step);
    } else if (bar.Position + bar.PageSize - offset < bar.Max) {
        moveBy(horizontal, bar.Position, bar.Position + step);
    }
    // The bar's own step, as the control library makes it after the event.
    bar.Position = std::clamp(bar.Position + (back ? -step : step), bar.Min, std::max(bar.Min, bar.Max - bar.PageSize + 1));
}

void TNXWsgImage::HScrollBarScroll(TScrollCode ScrollCode, int &ScrollPos)
{
    scrollBarScroll(true, ScrollCode, ScrollPos);
}

void TNXWsgImage::VScrollBarScroll(TScrollCode ScrollCode, int &ScrollPos)
{
    scrollBarScroll(false, ScrollCode, ScrollPos);
}

void TNXWsgImage::scrollBarScroll(bool horizontal, TScrollCode ScrollCode, int &ScrollPos)
{
    // FPanning is set before the guard, and stays true until an end scroll; while it is true,
    // OnImagePaint skips the takeoffs unless FShowTakeoffWhilePanning is set.
    FPanning = ScrollCode != scEndScroll;
    if (FNav->HasState(cad::nsScrollChanging) || FNav->HasState(cad::nsMoving))
        return;
    switch (ScrollCode) {
    case scLineUp:
    case scLineDown:
    case scPageUp:
    case scPageDown:
        scrollStep(horizontal, ScrollCode);
        // Step codes hand back the model's stepped position as the new bar position.
        ScrollPos = horizontal ? fHBar.Position : fVBar.Position;
        break;
    case scPosition:
    case scTrack:
    case scEndScroll:
        scrollTrack(horizontal, ScrollCode, ScrollPos);
        break;
    default:
        break;
    }
}

void TNXWsgImage::barAction(bool horizontal, int action)
{
    if (fSyncing)
        return;
    QScrollBar *bar = horizontal ? FHScrollBar : FVScrollBar;
    // Signals raised by syncBar are ignored through fSyncing.
    int pos = bar->sliderPosition();
    const auto scroll = [&](TScrollCode code) {
        if (horizontal)
            HScrollBarScroll(code, pos);
        else
            VScrollBarScroll(code, pos);
    };
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
        scroll(scLineUp);
        break;
    case QAbstractSlider::SliderSingleStepAdd:
        scroll(scLineDown);
        break;
    case QAbstractSlider::SliderPageStepSub:
        scroll(scPageUp);
        break;
    case QAbstractSlider::SliderPageStepAdd:
        scroll(scPageDown);
        break;
    // A drag only tracks; barReleased ends it at the release position.
    case QAbstractSlider::SliderMove:
        scroll(scTrack);
        return; // the slider is where the user drags it
    // Other actions, such as jumps to the minimum or maximum, are ignored.
    default:
        return;
    }
    // A click on an arrow or the track ends its scroll at once.
    pos = (horizontal ? fHBar : fVBar).Position;
    scroll(scEndScroll);
    const tvxl::Temporarily<bool> syncing(fSyncing, true);
    bar->setSliderPosition((horizontal ? fHBar : fVBar).Position);
}

void TNXWsgImage::barReleased(bool horizontal)
{
    if (fSyncing)
        return;
    QScrollBar *bar = horizontal ? FHScrollBar : FVScrollBar;
    // Finishes a drag at the slider's release position.
    int pos = bar->sliderPosition();
    if (horizontal)
        HScrollBarScroll(scEndScroll, pos);
    else
        VScrollBarScroll(scEndScroll, pos);
}

// --- Mouse pan.

void TNXWsgImage::DoMousePan(int X0, int Y0, int X1, int Y1)
{
    const TRect pr = FNav->GetNXWPictureRect();
    const TRect cr = Rect(0, 0, FNav->width(), FNav->height());
    const QPoint inv = FNav->ptInversion;
    // Each axis moves only where it needs a bar, and never so far that the scroll area's edge enters the client.
    const auto clamp = [](int d, int positiveLimit, int negativeLimit) {
        if (d > 0)
            return std::min(d, std::max(0, positiveLimit));
        if (d < 0)
            return std::max(d, std::min(0, negativeLimit));
        return 0;
    };
    // X0 - X1 is the pointer's movement reversed.
    int dx = FHScrollVisible ? X0 - X1 : 0;
    int dy = FVScrollVisible ? Y0 - Y1 : 0;
    // Example with ptInversion.x 1: a picture whose left edge is 100 pixels left of the client can
    // move by at most 100 that way, and a limit on the wrong side of zero allows no move.
    dx = inv.x() == 1 ? clamp(dx, cr.Left - pr.Left, cr.Right - pr.Right) : clamp(dx, cr.Right - pr.Right, cr.Left - pr.Left);
    dy = inv.y() == 1 ? clamp(dy, cr.Top - pr.Top, cr.Bottom - pr.Bottom) : clamp(dy, cr.Bottom - pr.Bottom, cr.Top - pr.Top);
    if (dx == 0 && dy == 0)
        return;
    TUpdateScope update(*FNav);
    // The move and the bar update run in one update scope.
    FNav->MovePictureRect2D(dx, dy);
    UpdateScrollBars();
}

// --- Painting.

void TNXWsgImage::OnImagePaint(QPainter &canvas, const QRect &clientRect)
{
    // Without a handler, or while a bar drag holds FPanning and FShowTakeoffWhilePanning is unset,
    // the takeoffs are not painted.
    if (!OnPaint || (FPanning && !FShowTakeoffWhilePanning))
        return;
    OnPaint(this, canvas, clientRect);
}

void TNXWsgImage::Invalidate()
{
    // Refreshes the navigator, both bars and the panel itself.
    FNav->Refresh();
    FHScrollBar->update();
    FVScrollBar->update();
    update();
}

void TNXWsgImage::RaisePaint()
{
    FNav->Recompose();
}
