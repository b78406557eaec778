#include "platform/cad/navigator.h"
#include "platform/cad/render.h"

#include "platform/common/numbers.h"
#include "platform/common/scope_guard.h"

#include <QContextMenuEvent>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QSemaphore>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace cad {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Pixel extents of the scale limit: a quarter of the device coordinate limit, so that offsets, sums and the
// doubled scroll area of a view at the largest scale still fit.
constexpr double kMaxPictureExtent = double(kDeviceCoordLimit) / 4;
constexpr double kMinScale = 1e-300;
// Renders smaller than this many pixels stay on the calling thread.
constexpr qint64 kBandedPixels = 256 * 1024;
constexpr int kMinBandRows = 64;

// Moves the pixels of a 32-bit image by (dx, dy); what moves out is lost, what comes in keeps its old pixels.
void shiftPixels(QImage &image, int dx, int dy)
{
    const int w = image.width(), h = image.height();
    const int cols = w - std::abs(dx), rows = h - std::abs(dy);
    if (cols <= 0 || rows <= 0)
        return;
    const qsizetype bpl = image.bytesPerLine();
    uchar *bits = image.bits();
    const qsizetype from = qsizetype(std::max(0, -dx)) * 4, to = qsizetype(std::max(0, dx)) * 4;
    const auto move = [&](int y) { std::memmove(bits + y * bpl + to, bits + (y - dy) * bpl + from, size_t(cols) * 4); };
    // Rows are walked away from the side they move towards, so none is overwritten before it is moved.
    if (dy > 0)
        for (int y = h - 1; y >= dy; --y)
            move(y);
    else
        for (int y = 0; y < rows; ++y)
            move(y);
}

// The threads that render bands of large views. They live as long as the program: the renderer keeps its batch
// memory per thread, and fresh threads would grow it again for every frame.
QThreadPool &renderPool()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(std::clamp(QThread::idealThreadCount(), 1, 8));
        p->setExpiryTimeout(-1);
        return p;
    }();
    return *pool;
}

TFPoint rotated(const TFPoint &p, double degrees)
{
    if (degrees == 0)
        return p;
    const double a = degrees * kPi / 180, c = std::cos(a), s = std::sin(a);
    return {c * p.X - s * p.Y, s * p.X + c * p.Y, p.Z};
}

} // namespace

TDrawingNavigator::TDrawingNavigator(QWidget *parent) : QWidget(parent)
{
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TDrawingNavigator::~TDrawingNavigator() = default;

// --- The picture.

void TDrawingNavigator::SetDrawing(TDrawingPtr drawing)
{
    if (drawing == fDrawing)
        return;
    fDrawing = std::move(drawing);
    fLastSnap = {};
    // A new drawing starts at one pixel per unit with its extents at the client's top left, until it is fitted.
    fScale = 1;
    const TFRect e = Extents();
    fPicture = {0, 0, 0, std::max(0.0, e.Right - e.Left), std::max(0.0, e.Top - e.Bottom), 0};
    InvalidateDrawing();
    if (OnPictureChange)
        OnPictureChange(this);
}

void TDrawingNavigator::LoadFromFile(const QString &path, const TLoadOptions &options)
{
    SetDrawing(Load(path, options));
}

// --- The view.

TFRect TDrawingNavigator::Extents() const
{
    if (!fDrawing)
        return {};
    const TFRect e = fDrawing->Extents();
    const double rot = fDrawing->Rotation;
    if (rot == 0)
        return e;
    // The bounds of the turned extents' corners.
    TFRect r;
    bool first = true;
    for (const TFPoint &c : {TFPoint{e.Left, e.Top}, TFPoint{e.Right, e.Top}, TFPoint{e.Left, e.Bottom},
                             TFPoint{e.Right, e.Bottom}}) {
        const TFPoint p = rotated(c, rot);
        if (first) {
            r.Left = r.Right = p.X, r.Top = r.Bottom = p.Y;
            first = false;
        }
        r.Left = std::min(r.Left, p.X), r.Right = std::max(r.Right, p.X);
        r.Bottom = std::min(r.Bottom, p.Y), r.Top = std::max(r.Top, p.Y);
    }
    return r;
}

double TDrawingNavigator::AbsWidth() const
{
    const TFRect e = Extents();
    return std::abs(e.Right - e.Left);
}

double TDrawingNavigator::AbsHeight() const
{
    const TFRect e = Extents();
    return std::abs(e.Top - e.Bottom);
}

TRect TDrawingNavigator::PictureRect() const
{
    return Rect(ToDeviceCoord(fPicture.Left), ToDeviceCoord(fPicture.Top), ToDeviceCoord(fPicture.Right),
                ToDeviceCoord(fPicture.Bottom));
}

QPoint TDrawingNavigator::PictureRectCenter() const
{
    return QPoint(ToDeviceCoord((fPicture.Left + fPicture.Right) / 2), ToDeviceCoord((fPicture.Top + fPicture.Bottom) / 2));
}

int TDrawingNavigator::PictureWidth() const
{
    return ToDeviceCoord(fPicture.Right - fPicture.Left);
}

int TDrawingNavigator::PictureHeight() const
{
    return ToDeviceCoord(fPicture.Bottom - fPicture.Top);
}

double TDrawingNavigator::MaxScale() const
{
    const TFRect r = ScaleLimitRect();
    const double extent = std::max(std::abs(r.Right - r.Left), std::abs(r.Top - r.Bottom));
    // A drawing of one point has no extent to overflow with; its scale is still kept finite.
    return extent > 0 ? std::min(kMaxPictureExtent / extent, 1e300) : 1e12;
}

void TDrawingNavigator::setView(double scale, const TFRect &picture)
{
    const bool scaled = scale != fScale;
    const bool moved = !(picture == fPicture);
    if (!scaled && !moved)
        return;
    fScale = scale;
    fPicture = picture;
    Refresh();
    Change(scaled);
}

void TDrawingNavigator::AlterScale(double factor, bool absolute, const QPointF &position)
{
    if (!std::isfinite(factor) || factor <= 0)
        return;
    const double s = std::clamp(absolute ? factor : fScale * factor, kMinScale, std::max(MaxScale(), kMinScale));
    const double k = s / fScale;
    // The client point keeps its drawing point: every edge moves away from it by the ratio of the scales.
    TFRect p = fPicture;
    p.Left = position.x() + (p.Left - position.x()) * k;
    p.Right = position.x() + (p.Right - position.x()) * k;
    p.Top = position.y() + (p.Top - position.y()) * k;
    p.Bottom = position.y() + (p.Bottom - position.y()) * k;
    setView(s, p);
}

void TDrawingNavigator::MovePictureRect(int dx, int dy)
{
    MovePictureRect2D(dx, dy);
}

void TDrawingNavigator::MovePictureRect2D(double dx, double dy)
{
    if (!std::isfinite(dx) || !std::isfinite(dy) || (dx == 0 && dy == 0))
        return;
    const tvxl::ScopeExit clear([this, was = HasState(nsMoving)] {
        if (!was)
            ExcludeState(nsMoving);
    });
    IncludeState(nsMoving);
    TFRect p = fPicture;
    p.Left += dx, p.Right += dx, p.Top += dy, p.Bottom += dy;
    setView(fScale, p);
}

void TDrawingNavigator::ZoomToRect(const TFRect &r)
{
    const double l = std::min(r.Left, r.Right), rt = std::max(r.Left, r.Right);
    const double b = std::min(r.Top, r.Bottom), t = std::max(r.Top, r.Bottom);
    if (!std::isfinite(l) || !std::isfinite(rt) || !std::isfinite(b) || !std::isfinite(t))
        return;
    const double cw = std::max(1, width()), ch = std::max(1, height());
    const double w = rt - l, h = t - b;
    // A rectangle without width or height fits along the other axis; one without both keeps the scale.
    double s = fScale;
    if (w > 0 && h > 0)
        s = std::min(cw / w, ch / h);
    else if (w > 0)
        s = cw / w;
    else if (h > 0)
        s = ch / h;
    s = std::clamp(s, kMinScale, std::max(MaxScale(), kMinScale));
    // Place the rectangle's centre at the client's centre.
    const TFRect e = Extents();
    const double cx = (l + rt) / 2, cy = (b + t) / 2;
    TFRect p;
    p.Left = cw / 2 - (cx - e.Left) * s;
    p.Top = ch / 2 - (e.Top - cy) * s;
    p.Right = p.Left + (e.Right - e.Left) * s;
    p.Bottom = p.Top + (e.Top - e.Bottom) * s;
    setView(s, p);
}

void TDrawingNavigator::FitToSize()
{
    const tvxl::ScopeExit clear([this, was = HasState(nsSettingView)] {
        if (!was)
            ExcludeState(nsSettingView);
    });
    IncludeState(nsSettingView);
    ZoomToRect(Extents());
}

bool TDrawingNavigator::OpenVPort()
{
    const TLayout *l = fDrawing ? fDrawing->Current() : nullptr;
    if (!l || !l->IsModel || !(l->ViewHeight > 0) || !std::isfinite(l->ViewHeight)) {
        TDrawingNavigator::FitToSize();
        return false;
    }
    const tvxl::ScopeExit clear([this, was = HasState(nsSettingView)] {
        if (!was)
            ExcludeState(nsSettingView);
    });
    IncludeState(nsSettingView);
    // The view's height fills the client height, about the view's centre.
    const TFPoint c = rotated(l->ViewCentre, fDrawing->Rotation);
    TFRect r{c.X, c.Y + l->ViewHeight / 2, 0, c.X, c.Y - l->ViewHeight / 2, 0};
    ZoomToRect(r);
    return true;
}

// --- Conversions.

TFPoint TDrawingNavigator::ScreenToDrawing(const QPointF &p) const
{
    const TFRect e = Extents();
    return {e.Left + (p.x() - fPicture.Left) / fScale, e.Top - (p.y() - fPicture.Top) / fScale, 0};
}

QPointF TDrawingNavigator::DrawingToScreen(const TFPoint &p) const
{
    const TFRect e = Extents();
    return {fPicture.Left + (p.X - e.Left) * fScale, fPicture.Top + (e.Top - p.Y) * fScale};
}

QPoint TDrawingNavigator::GetPoint(const TFPoint &p) const
{
    const QPointF s = DrawingToScreen(p);
    return QPoint(ToDeviceCoord(s.x()), ToDeviceCoord(s.y()));
}

QString TDrawingNavigator::UnitName(int units)
{
    static const char *const kNames[] = {"",           "Inches",      "Feet",        "Miles",
                                         "Millimeters", "Centimeters", "Meters",      "Kilometers",
                                         "Microinches", "Mils",        "Yards",       "Angstroms",
                                         "Nanometers",  "Microns",     "Decimeters",  "Decameters",
                                         "Hectometers", "Gigameters",  "Astronomical units", "Light years",
                                         "Parsecs"};
    if (units < 0 || units >= int(std::size(kNames)))
        return {};
    return QString::fromLatin1(kNames[units]);
}

TFPoint TDrawingNavigator::GetDrawingCoords(int x, int y, QString &AUnits)
{
    AUnits = fDrawing ? UnitName(fDrawing->Units) : QString();
    TFPoint p = ScreenToDrawing(QPointF(x, y));
    fLastSnap = {};
    if (!SnapEnabled || !fDrawing || !(fScale > 0))
        return p;
    // The snap works on the unturned layout.
    const double rot = fDrawing->Rotation;
    fLastSnap = Snap(*fDrawing, rotated(p, -rot), SnapRadiusPixels / fScale, SnapMask);
    if (fLastSnap.Found())
        p = rotated(fLastSnap.Point, rot);
    return p;
}

void TDrawingNavigator::SetDrawingRotation(double degrees)
{
    if (!fDrawing || !std::isfinite(degrees) || fDrawing->Rotation == degrees)
        return;
    fDrawing->Rotation = degrees;
    const TFRect e = Extents();
    fPicture.Right = fPicture.Left + (e.Right - e.Left) * fScale;
    fPicture.Bottom = fPicture.Top + (e.Top - e.Bottom) * fScale;
    InvalidateDrawing();
    Change(true);
}

// --- State and updates.

void TDrawingNavigator::IncludeState(int state)
{
    if (state >= 0 && state < 16)
        fStates = uint16_t(fStates | (1u << state));
}

void TDrawingNavigator::ExcludeState(int state)
{
    if (state >= 0 && state < 16)
        fStates = uint16_t(fStates & ~(1u << state));
}

bool TDrawingNavigator::HasState(int state) const
{
    return state >= 0 && state < 16 && (fStates >> state & 1u);
}

void TDrawingNavigator::BeginUpdate()
{
    ++fUpdateCount;
}

void TDrawingNavigator::EndUpdate()
{
    if (fUpdateCount == 0)
        return;
    if (--fUpdateCount == 0 && fPaintDue) {
        fPaintDue = false;
        update();
    }
}

void TDrawingNavigator::Change(bool scaled)
{
    ChangeEvents(scaled);
}

void TDrawingNavigator::ChangeEvents(bool scaled)
{
    if (scaled) {
        if (OnChangeScale)
            OnChangeScale(this);
    } else if (OnPictureMove) {
        OnPictureMove(this);
    }
}

// --- Painting.

void TDrawingNavigator::Refresh()
{
    fComposeDue = true;
    if (fUpdateCount > 0)
        fPaintDue = true;
    else
        update();
}

void TDrawingNavigator::InvalidateDrawing()
{
    ++fGeneration;
    Refresh();
}

QPainter *TDrawingNavigator::Canvas()
{
    if (fBuffer.isNull())
        fBuffer = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    if (!fCanvas)
        fCanvas = std::make_unique<QPainter>(&fBuffer);
    if (!fInPaint)
        update();
    return fCanvas.get();
}

QPainter *TDrawingNavigator::CanvasPart(const QRegion &changed)
{
    if (fBuffer.isNull())
        fBuffer = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    if (!fCanvas)
        fCanvas = std::make_unique<QPainter>(&fBuffer);
    if (!fInPaint && !changed.isEmpty())
        update(changed);
    return fCanvas.get();
}

void TDrawingNavigator::renderRect(const QRect &area)
{
    ++fRenderCount;
    if (!fDrawing) {
        QPainter p(&fDrawingBuffer);
        p.fillRect(area, Qt::white);
        return;
    }
    const QSize size = fDrawingBuffer.size();
    // The source: the whole client area in drawing units; every band maps it onto the whole client area, clipped
    // to its own rows, so the bands meet without seams.
    const TFPoint tl = ScreenToDrawing(QPointF(0, 0));
    const TFPoint br = ScreenToDrawing(QPointF(size.width(), size.height()));
    const TFRect source{tl.X, tl.Y, 0, br.X, br.Y, 0};
    const QRectF dest(0, 0, size.width(), size.height());
    const TCADDrawing &d = *fDrawing;
    const auto renderBand = [&](int y0, int y1) {
        // A view of the buffer's rows y0..y1 as an image of its own: each thread paints its own rows.
        QImage band(fDrawingBuffer.bits() + qsizetype(y0) * fDrawingBuffer.bytesPerLine(), size.width(), y1 - y0,
                    fDrawingBuffer.bytesPerLine(), fDrawingBuffer.format());
        QPainter p(&band);
        p.setClipRect(QRect(area.left(), 0, area.width(), y1 - y0));
        DrawRect(p, d, source, dest.translated(0, -y0));
    };
    const qint64 pixels = qint64(area.width()) * area.height();
    const int threads = renderPool().maxThreadCount();
    const int bands = pixels < kBandedPixels ? 1 : std::clamp(area.height() / kMinBandRows, 1, threads);
    if (bands == 1) {
        renderBand(area.top(), area.bottom() + 1);
        return;
    }
    // The index is built before the bands start, so that they do not all wait for one of them to build it.
    (void)d.Extents();
    QSemaphore done;
    for (int i = 1; i < bands; ++i) {
        const int y0 = area.top() + area.height() * i / bands, y1 = area.top() + area.height() * (i + 1) / bands;
        renderPool().start([&, y0, y1] {
            const tvxl::ScopeExit release([&done] { done.release(); });
            renderBand(y0, y1);
        });
    }
    renderBand(area.top(), area.top() + area.height() / bands);
    done.acquire(bands - 1);
}

bool TDrawingNavigator::renderDrawing()
{
    const QSize size = this->size().expandedTo(QSize(1, 1));
    TRendered now{fDrawing.get(), fGeneration, fScale, fDrawing ? fDrawing->Rotation : 0,
                  fDrawing ? fDrawing->CurrentLayout : -1, fPicture.Left, fPicture.Top, size};
    const TRendered &was = fRendered;
    if (fDrawingBuffer.size() != size)
        fDrawingBuffer = QImage(size, QImage::Format_RGB32);
    const double fdx = now.Left - was.Left, fdy = now.Top - was.Top;
    const bool sameView = was.Drawing == now.Drawing && was.Generation == now.Generation && was.Scale == now.Scale &&
                          was.Rotation == now.Rotation && was.Layout == now.Layout && was.Size == now.Size;
    if (sameView && fdx == 0 && fdy == 0)
        return false;
    fRendered = now;
    // A move by whole pixels keeps what is still in view and renders the strips uncovered.
    const bool whole = fdx == std::trunc(fdx) && fdy == std::trunc(fdy) && std::abs(fdx) < size.width() &&
                       std::abs(fdy) < size.height();
    if (!sameView || !whole) {
        renderRect(QRect(QPoint(0, 0), size));
        return true;
    }
    const int dx = int(fdx), dy = int(fdy), w = size.width(), h = size.height();
    shiftPixels(fDrawingBuffer, dx, dy);
    if (dx > 0)
        renderRect(QRect(0, 0, dx, h));
    else if (dx < 0)
        renderRect(QRect(w + dx, 0, -dx, h));
    // The row strip leaves out the corner the column strip already rendered.
    const int x0 = dx > 0 ? dx : 0, x1 = dx < 0 ? w + dx : w;
    if (x1 > x0) {
        if (dy > 0)
            renderRect(QRect(x0, 0, x1 - x0, dy));
        else if (dy < 0)
            renderRect(QRect(x0, h + dy, x1 - x0, -dy));
    }
    return true;
}

void TDrawingNavigator::Recompose()
{
    fComposeDue = true;
    if (fRendered.Size != size().expandedTo(QSize(1, 1)) || fDrawingBuffer.isNull()) {
        update();
        return;
    }
    repaint();
}

void TDrawingNavigator::paintEvent(QPaintEvent *event)
{
    const QSize size = this->size().expandedTo(QSize(1, 1));
    QPainter screen(this);
    // Only a picture already shown waits for a resize to settle; a drawing not yet rendered (a new viewer, another
    // drawing, another layout) is rendered at once rather than leaving the window white or stale until then.
    const bool shownBefore = fDrawing && fRendered.Drawing == fDrawing.get() && fRendered.Generation == fGeneration &&
                             fRendered.Layout == fDrawing->CurrentLayout;
    if (RenderDeferred() && shownBefore && !fBuffer.isNull() && fBuffer.size() != size) {
        // A resize still settling: the last frame is shown as it was until the size holds.
        screen.fillRect(rect(), Qt::white);
        screen.drawImage(0, 0, fBuffer);
        return;
    }
    if (fBuffer.size() != size) {
        fCanvas.reset();
        fBuffer = QImage(size, QImage::Format_RGB32);
        fComposeDue = true;
    }
    const tvxl::Temporarily<bool> inPaint(fInPaint, true);
    if (renderDrawing() || fComposeDue) {
        fComposeDue = false;
        if (fCanvas && fCanvas->isActive()) {
            // The copy goes under the painter's feet: its state is the host's business, the pixels are ours.
            std::memcpy(fBuffer.bits(), fDrawingBuffer.constBits(), size_t(fBuffer.sizeInBytes()));
        } else {
            fBuffer = fDrawingBuffer.copy();
        }
        if (OnPaint) {
            QPainter *canvas = Canvas();
            const tvxl::PainterState state(canvas);
            OnPaint(this, *canvas, rect());
        }
    }
    for (const QRect &r : event->region())
        screen.drawImage(r, fBuffer, r);
    if (fZoomDragging && !fZoomBand.isNull()) {
        // Over the screen only: the buffer, and what the host drew on it, stay as they are.
        screen.setPen(QPen(Qt::black, 1, Qt::DashLine));
        screen.setBrush(Qt::NoBrush);
        screen.drawRect(fZoomBand.normalized().adjusted(0, 0, -1, -1));
    }
}

void TDrawingNavigator::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    ResizeDelayed();
}

// --- Mouse.

void TDrawingNavigator::SetCursorId(TCursor id)
{
    fCursorId = id;
    setCursor(CursorShape(id));
}

void TDrawingNavigator::mousePressEvent(QMouseEvent *event)
{
    if (RectZooming && event->button() == Qt::LeftButton) {
        fZoomDragging = true;
        fZoomStart = event->position().toPoint();
        fZoomBand = QRect();
    }
    if (OnMouseDown) {
        const QPoint p = event->position().toPoint();
        OnMouseDown(this, MouseButtonOf(event->button()), ShiftStateOf(event->modifiers(), event->buttons()), p.x(),
                    p.y());
    }
}

void TDrawingNavigator::mouseMoveEvent(QMouseEvent *event)
{
    if (fZoomDragging) {
        const QRect old = fZoomBand.normalized();
        fZoomBand = QRect(fZoomStart, event->position().toPoint());
        update(old.united(fZoomBand.normalized()).adjusted(-1, -1, 1, 1));
    }
    if (OnMouseMove) {
        const QPoint p = event->position().toPoint();
        OnMouseMove(this, ShiftStateOf(event->modifiers(), event->buttons()), p.x(), p.y());
    }
}

void TDrawingNavigator::mouseReleaseEvent(QMouseEvent *event)
{
    if (fZoomDragging && event->button() == Qt::LeftButton) {
        fZoomDragging = false;
        const QRect band = QRect(fZoomStart, event->position().toPoint()).normalized();
        update(band.adjusted(-1, -1, 1, 1));
        fZoomBand = QRect();
        // A click, or a band too thin to mean a rectangle, zooms nowhere.
        if (band.width() > 2 && band.height() > 2) {
            const TFPoint a = ScreenToDrawing(band.topLeft()), b = ScreenToDrawing(band.bottomRight());
            ZoomToRect(TFRect{a.X, a.Y, 0, b.X, b.Y, 0});
        }
    }
    if (OnMouseUp) {
        const QPoint p = event->position().toPoint();
        OnMouseUp(this, MouseButtonOf(event->button()), ShiftStateOf(event->modifiers(), event->buttons()), p.x(),
                  p.y());
    }
}

void TDrawingNavigator::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    if (OnMouseEnter)
        OnMouseEnter(this);
}

void TDrawingNavigator::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    if (OnMouseExit)
        OnMouseExit(this);
}

void TDrawingNavigator::contextMenuEvent(QContextMenuEvent *event)
{
    if (OnContextPopup)
        OnContextPopup(this, event->globalPos());
}

} // namespace cad
