/*
 * Shows a raster page in a paint box with scroll bars, and turns mouse, scroll-bar and rotation
 * input into changes of fPictureRect (the page's pixels), fDestRect (where they land on screen)
 * and fZoom (screen pixels per page pixel). Each view change moves or rescales fDestRect and calls
 * requestRender, which marks a render due and schedules a paint. paintBoxPaint then renders the
 * page into fPageBuffer (shifting kept pixels when only the position changed), copies it into
 * fBuffer, lets the host draw its takeoffs through OnDraw, and copies the due region of fBuffer to
 * the screen. fCanvas is one painter kept open on fBuffer; DrawCanvas hands it to the host inside
 * and outside paints. During a pan the takeoffs can be held back and resumed when the pan ends.
 * Zoom methods taking a percent end in ZoomFinish, which clamps it between MinZoom and MaxZoom.
 */
#include "viewers/raster_viewer.h"

#include "platform/common/numbers.h"
#include "platform/common/scope_guard.h"
#include "ui/busy_dialog.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QGridLayout>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <cstring>

// The drawing area: hands its paint, size and mouse events to the viewer.
class TNXWPaintBox : public QWidget
{
public:
    explicit TNXWPaintBox(TNXWLEADViewer *viewer, QWidget *parent) : QWidget(parent), fViewer(viewer)
    {
        // Mouse tracking delivers moves with no button down, so the tool cursor follows the
        // modifier keys while the pointer only hovers.
        setMouseTracking(true);
        // The paint copies every pixel of the due region from the buffer, so no background needs
        // clearing first.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    // All real work is in the viewer; the box only forwards its events.
    void paintEvent(QPaintEvent *event) override { fViewer->paintBoxPaint(event); }
    void resizeEvent(QResizeEvent *) override { fViewer->paintBoxResized(); }
    void mousePressEvent(QMouseEvent *event) override { fViewer->paintBoxMouseDown(event); }
    void mouseMoveEvent(QMouseEvent *event) override { fViewer->paintBoxMouseMove(event); }
    void mouseReleaseEvent(QMouseEvent *event) override { fViewer->paintBoxMouseUp(event); }
    void contextMenuEvent(QContextMenuEvent *event) override { fViewer->paintBoxContextMenu(event); }
    void enterEvent(QEnterEvent *) override
    {
        // Enter and leave reach the host only when it set the matching callback.
        if (fViewer->OnMouseEnter)
            fViewer->OnMouseEnter(fViewer);
    }
    void leaveEvent(QEvent *) override
    {
        if (fViewer->OnMouseExit)
            fViewer->OnMouseExit(fViewer);
    }

private:
    TNXWLEADViewer *fViewer;
};

namespace {

// One left click with the zoom tool multiplies the scale by this.
constexpr double kZoomStep = 1.2;
// Corners a rotation uncovers are filled white whatever colour the caller offers.
constexpr TColor kWhite = 0xFFFFFF;
// A right click multiplies by this; 1.2 × 0.8333… is 1, so a right click undoes a left click up to
// rounding and the zoom limits.
constexpr double kZoomStepBack = 0.8333333333333334;
// Destination rectangles stay within half the device range at any zoom, so every point of the page reaches the
// painter exactly (ToDeviceCoord limits only points off the page).
constexpr double kMaxDestExtent = kDeviceCoordLimit / 2;

bool isZoomTool(TTool t)
{
    // Both entries of each tool pair act the same in chooseTool.
    return t == ttZoom || t == ttZoomAlso;
}

bool isPanTool(TTool t)
{
    return t == ttPan || t == ttPanAlso;
}

// A number as the user's number format writes it with `digits` decimals, after rounding to `precision`
// significant digits (the fixed format of the old library).
QString fixedText(double value, int precision, int digits)
{
    QLocale locale;
    // Without group separators a value such as 12345.67 prints as one unbroken number.
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    // Zero and non-finite values print as zero, since log10 of zero is not finite.
    if (value == 0 || !std::isfinite(value))
        return locale.toString(0.0, 'f', digits);
    // Digits before the point: 45.5 gives floor(1.658) + 1 = 2.
    const int intDigits = static_cast<int>(std::floor(std::log10(std::abs(value)))) + 1;
    // Too many integer digits for the precision switch to exponent form: 123456.7 at precision 5
    // gives 1.2346E+05.
    if (intDigits > precision)
        return locale.toString(value, 'E', precision - 1);
    // For 45.5 at precision 5 the scale is 10^3, so rounding keeps three decimals before the
    // two-decimal format prints 45.50.
    const double scale = std::pow(10.0, precision - intDigits);
    return locale.toString(std::round(value * scale) / scale, 'f', digits);
}

} // namespace

TNXWLEADViewer::TNXWLEADViewer(QWidget *parent) : TNXWCustomViewer(parent)
{
    fViewerType = tv_Raster;
    setFocusPolicy(Qt::NoFocus); // not a tab stop
    // Margins and spacing are zero so the paint box and bars fill the viewer exactly.
    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    fImagePanel = new QWidget(this);
    // Resizes of the panel reach eventFilter, which tells the host through imagePanelResized.
    fImagePanel->installEventFilter(this);
    fPaintBox = new TNXWPaintBox(this, fImagePanel);
    fPaintBox->setObjectName(QStringLiteral("PaintBox"));
    auto *panelLayout = new QGridLayout(fImagePanel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(fPaintBox, 0, 0);
    fScrollBarH = new QScrollBar(Qt::Horizontal, this);
    fScrollBarV = new QScrollBar(Qt::Vertical, this);
    // Both bars start hidden and disabled; SetViewScrollBars shows them and updateScrollBars
    // enables them.
    for (QScrollBar *bar : {fScrollBarH, fScrollBarV}) {
        bar->setEnabled(false);
        bar->hide();
        // actionTriggered arrives with the slider position already moved but value() still old,
        // which scrollBarAction relies on.
        connect(bar, &QScrollBar::actionTriggered, this, [this, bar](int action) { scrollBarAction(bar, action); });
        connect(bar, &QScrollBar::sliderReleased, this, [this, bar] { scrollBarReleased(bar); });
    }
    layout->addWidget(fImagePanel, 0, 0);
    layout->addWidget(fScrollBarV, 0, 1);
    layout->addWidget(fScrollBarH, 1, 0);
    // A 1x1 placeholder until paintBoxResized sizes the buffer to the box.
    fBuffer = QImage(1, 1, QImage::Format_RGB32);
    fBuffer.fill(palette().color(QPalette::Window));
}

TNXWLEADViewer::~TNXWLEADViewer()
{
    // Ends the painter on fBuffer before the viewer's members are destroyed.
    fCanvas.reset();
}

QWidget *TNXWLEADViewer::PaintBox() const
{
    return fPaintBox;
}

// --- Own properties.

void TNXWLEADViewer::SetLEADImage(TNXWLEADImage *value)
{
    // By its handle: the image left may be gone already.
    disconnect(fPartDrawn);
    fLEADImage = value;
    // A sharp part drawn in the background replaces the scaled copy the page was rendered with.
    if (fLEADImage)
        fPartDrawn = connect(fLEADImage, &TNXWLEADImage::PartDrawn, this, [this] {
            // A default page view never matches, so renderPage cannot reuse kept pixels and
            // renders the page whole.
            fPageView = PageView();
            requestRender();
        });
}

int TNXWLEADViewer::BitsPerPixel() const
{
    return fLEADImage ? fLEADImage->BitmapBits() : 0;
}

QPoint TNXWLEADViewer::Center() const
{
    // The middle of the box mapped to page pixels and rounded half to even.
    const TNXWRealPoint p = PointScreenToDrawing(QPoint(fPaintBox->width() / 2, fPaintBox->height() / 2));
    return QPoint(RoundHalfEven(p.X), RoundHalfEven(p.Y));
}

TRect TNXWLEADViewer::DrawingRect() const
{
    return fLEADImage ? Rect(0, 0, fLEADImage->BitmapWidth() - 1, fLEADImage->BitmapHeight() - 1) : TRect();
}

TRect TNXWLEADViewer::PanRect() const
{
    // The box's first and last pixels in page coordinates; the rectangle can reach past the page's
    // edges when the page does not fill the box.
    const TNXWRealPoint a = PointScreenToDrawing(QPoint(0, 0));
    const TNXWRealPoint b = PointScreenToDrawing(QPoint(fPaintBox->width() - 1, fPaintBox->height() - 1));
    return Rect(RoundHalfEven(a.X), RoundHalfEven(a.Y), RoundHalfEven(b.X), RoundHalfEven(b.Y));
}

void TNXWLEADViewer::CopyToClipboard()
{
    if (fLEADImage)
        fLEADImage->Copy(0);
}

TColor TNXWLEADViewer::GetColor(const QPoint &thePoint) const
{
    // White when there is no page to read.
    if (!fLEADImage || !fLEADImage->BitmapHdl().IsAllocated())
        return 0xFFFFFF;
    const TNXWRealPoint p = PointScreenToDrawing(thePoint);
    const QRgb c = imaging::PixelColour(fLEADImage->BitmapHdl(), RoundHalfEven(p.X), RoundHalfEven(p.Y));
    // Red goes to the low byte: red 0x11, green 0x22, blue 0x33 gives 0x332211.
    return static_cast<TColor>(qRed(c) | (qGreen(c) << 8) | (qBlue(c) << 16));
}

int TNXWLEADViewer::AutoTrace(const TNXWRealPoint &AStart, const TNXWRealPoint &ADir, const TNXWRealPoint &AEnd,
                              int ATraceRes, TColor BackColor, std::vector<QPoint> &APoints)
{
    // Cleared first, so each failure answer comes with no points.
    APoints.clear();
    if (!fLEADImage || !fLEADImage->BitmapHdl().IsAllocated())
        return atTooLong;
    return AutoTraceOn(fLEADImage->BitmapHdl().Image(), AStart, ADir, AEnd, ATraceRes, DpiX(), BackColor, APoints);
}

QPoint TNXWLEADViewer::FindTracePoint(double x, double y, TColor BackColor)
{
    if (!fLEADImage || !fLEADImage->BitmapHdl().IsAllocated())
        return kNoTracePoint;
    // The current zoom sets how far, in page pixels, the search rings reach.
    return FindTracePointOn(fLEADImage->BitmapHdl().Image(), x, y, BackColor, fZoom);
}

void TNXWLEADViewer::InitializeDrawingRects()
{
    if (!fLEADImage)
        return;
    TRasterFit fit;
    // FitPicture refuses an empty page, leaving the rectangles and zoom as they were.
    if (!FitPicture(fLEADImage->BitmapWidth(), fLEADImage->BitmapHeight(), fPaintBox->width(), fPaintBox->height(),
                    fit))
        return;
    fPictureRect = fit.Picture;
    fDestRect = fit.Dest;
    fZoom = fit.Zoom;
    // Zooming out stops at half the fit.
    SetMinZoom(fZoom * 50);
    // fRestored marks the view as the fit; ZoomFinish and the rubber-rectangle zoom clear it.
    fRestored = true;
}

void TNXWLEADViewer::UpdateDrawingBitmap()
{
    if (fLEADImage)
        fLEADImage->UpdateDrawingBitmap();
}

void TNXWLEADViewer::GetDrawingInfo(QString &Text) const
{
    QStringList lines;
    // fRotation counts hundredths of a degree: 4550 prints as 45.50.
    lines << QStringLiteral("Rotation: ") + fixedText(fRotation / 100.0, 5, 2);
    const int w = fLEADImage ? fLEADImage->BitmapWidth() : 0, h = fLEADImage ? fLEADImage->BitmapHeight() : 0;
    const int xr = fLEADImage ? fLEADImage->BitmapXRes() : 0, yr = fLEADImage ? fLEADImage->BitmapYRes() : 0;
    lines << QStringLiteral("Width(pixels): ") + QString::number(w);
    lines << QStringLiteral("Height(pixels): ") + QString::number(h);
    // Inch sizes appear only with a resolution: 3400 pixels at 200 dpi prints 17.00.
    if (xr != 0)
        lines << QStringLiteral("Width(in): ") + fixedText(static_cast<double>(SizeX()) / xr, 6, 2);
    if (yr != 0)
        lines << QStringLiteral("Height(in): ") + fixedText(static_cast<double>(SizeY()) / yr, 6, 2);
    lines << QStringLiteral("BitsPerPixel: ") + QString::number(BitsPerPixel());
    lines << QStringLiteral("Dpi(H): ") + QString::number(xr);
    lines << QStringLiteral("Dpi(V): ") + QString::number(yr);
    Text = lines.join(QLatin1Char('\n'));
}

void TNXWLEADViewer::LoadFromBitmap(const QImage &)
{
    throw eLEADViewerException(QStringLiteral("TNXWLEADViewer.LoadFromBitmap - Function not yet imlimented"));
}

void TNXWLEADViewer::SaveToBMP(const QString &)
{
    throw eLEADViewerException(QStringLiteral("TNXWLEADViewer.SaveToBMP - Function not yet imlimented"));
}

// --- Painting.

void TNXWLEADViewer::requestRender()
{
    fRenderPending = true;
    // The paint comes later, from the event loop: whether it is a step of a pan is known only now.
    fPanFrame = fPanInProgress;
    // Only schedules the paint; the render happens in paintBoxPaint.
    fPaintBox->update();
}

void TNXWLEADViewer::resumeTakeoffs()
{
    if (fRenderPending) {
        // The paint still to come shows them.
        fPanFrame = false;
        return;
    }
    // Nothing to resume when no pan paused the takeoffs, no host draws them, or painting is
    // inhibited.
    if (!fTakeoffsPaused || !OnDraw || !fLEADImage || PaintInhibit())
        return;
    // Drawn straight into the buffer outside a paint; DrawCanvas schedules the update that shows
    // them.
    fTakeoffsPaused = false;
    const tvxl::PainterState state(DrawCanvas());
    OnDraw(this);
}

QPainter *TNXWLEADViewer::DrawCanvas()
{
    // The painter stays open on fBuffer across calls; paintBoxResized ends it before the buffer is
    // replaced, so it never draws into a buffer that has gone.
    if (!fCanvas) {
        fCanvas = std::make_unique<QPainter>(&fBuffer);
    }
    // Whatever the host draws now must reach the screen: outside a paint, a showing of the buffer is due.
    if (!fInPaint)
        fPaintBox->update();
    return fCanvas.get();
}

QPainter *TNXWLEADViewer::DrawCanvasPart(const QRegion &Changed)
{
    // Like DrawCanvas, but schedules only the changed region, so a small drawing outside a paint
    // copies only those pixels to the screen.
    if (!fCanvas)
        fCanvas = std::make_unique<QPainter>(&fBuffer);
    if (!fInPaint && !Changed.isEmpty())
        fPaintBox->update(Changed);
    return fCanvas.get();
}

namespace {

// An image of `size` in the widget's units holding a pixel for every pixel of the device: twice the size each way
// at 200 %. Painters on it keep working in the widget's units.
QImage devicePixelImage(const QSize &size, double ratio)
{
    // At ratio 1.5 a 101x50 box gives a 151x75 image; at least 1x1 so the image is never null.
    QImage image((size.toSizeF() * ratio).toSize().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    return image;
}

bool holdsDevicePixels(const QImage &image, const QSize &size, double ratio)
{
    // The same size formula as devicePixelImage, so a buffer built by it for this size and ratio
    // always matches.
    return !image.isNull() && image.devicePixelRatio() == ratio &&
           image.size() == (size.toSizeF() * ratio).toSize().expandedTo(QSize(1, 1));
}

} // namespace

void TNXWLEADViewer::paintBoxResized()
{
    // At least 1x1 so a collapsed box still has a buffer.
    const QSize size = fPaintBox->size().expandedTo(QSize(1, 1));
    const double ratio = fPaintBox->devicePixelRatio();
    // Kept when size and ratio match, so a repeated call costs nothing.
    if (holdsDevicePixels(fBuffer, size, ratio))
        return;
    fCanvas.reset();
    fBuffer = devicePixelImage(size, ratio);
    fBuffer.fill(palette().color(QPalette::Window));
    // The new buffer holds only the window colour, so the next paint must render the page and
    // takeoffs into it.
    fRenderPending = true;
}

void TNXWLEADViewer::paintBoxPaint(QPaintEvent *event)
{
    // Run on every paint, so a size or ratio change that no resize reported still gets a matching
    // buffer.
    paintBoxResized();
    if (fRenderPending) {
        fRenderPending = false;
        // fInPaint stops DrawCanvas from scheduling another update for what this paint already
        // shows.
        const tvxl::Temporarily<bool> inPaint(fInPaint, true);
        // Without a page the buffer is cleared to the window colour; PaintDrawing then returns at
        // once.
        if (!fLEADImage && !PaintInhibit()) {
            DrawCanvas()->fillRect(QRectF(QPointF(0, 0), fBuffer.deviceIndependentSize()),
                                   palette().color(QPalette::Window));
        }
        PaintDrawing();
    }
    QPainter screen(fPaintBox);
    // Only what is due: a band drawn outside a paint names a few small rectangles along its lines. The buffer's
    // pixels go one to one onto the screen's.
    const double ratio = fBuffer.devicePixelRatio();
    // At ratio 2 the widget rectangle (10, 10, 20 x 5) takes buffer pixels (20, 20, 40 x 10).
    for (const QRect &r : event->region())
        screen.drawImage(QRectF(r), fBuffer, QRectF(r.x() * ratio, r.y() * ratio, r.width() * ratio, r.height() * ratio));
}

void TNXWLEADViewer::PaintDrawing()
{
    if (!fLEADImage || PaintInhibit())
        return;
    QPainter *canvas = DrawCanvas();
    // Brings fPageBuffer up to date; often it only shifts kept pixels or does nothing.
    renderPage(QSize(fPaintBox->width(), fPaintBox->height()));
    {
        const tvxl::PainterState state(canvas);
        // Transform, clip and composition are set so the copy replaces every buffer pixel,
        // whatever the host left on the shared painter.
        canvas->resetTransform();
        canvas->setClipping(false);
        canvas->setCompositionMode(QPainter::CompositionMode_Source);
        canvas->drawImage(0, 0, fPageBuffer);
    }
    // The popup menu works again after every paint, also one the host's OnDraw broke off.
    const tvxl::ScopeExit popup([this] { fPopupAuto = true; });
    // A rubber rectangle drawn before this paint is gone with it.
    fRectDrawn = false;
    // Called after every render of the page.
    UpdatePanWindow();
    // A step of a pan shows the page alone unless the takeoffs are to be shown while panning; the end of the pan
    // brings them back.
    const bool paused = (fPanInProgress || fPanFrame) && !ShowTakeoffWhilePanning();
    // fPanFrame serves one paint only.
    fPanFrame = false;
    // Remembered so resumeTakeoffs knows the host still owes this frame's takeoffs.
    fTakeoffsPaused = paused && OnDraw;
    if (!paused && OnDraw) {
        const tvxl::PainterState state(canvas);
        OnDraw(this);
    }
}

namespace {

// Moves the pixels of a 32-bit image by (dx, dy); what moves out is lost, what comes in keeps its old pixels.
void shiftPixels(QImage &image, int dx, int dy)
{
    const int w = image.width(), h = image.height();
    // cols and rows are what survives the move: width 100 and dx 3 leave 97 columns, copied 12
    // bytes to the right.
    const int cols = w - std::abs(dx), rows = h - std::abs(dy);
    // A move of the whole width or height keeps nothing; the caller renders the uncovered strips
    // anyway.
    if (cols <= 0 || rows <= 0)
        return;
    const qsizetype bpl = image.bytesPerLine();
    uchar *bits = image.bits();
    const qsizetype from = std::max(0, -dx) * 4, to = std::max(0, dx) * 4;
    // Each row moves as one memmove, which allows the source and target ranges of a row to
    // overlap.
    const auto move = [&](int y) { std::memmove(bits + y * bpl + to, bits + (y - dy) * bpl + from, cols * 4); };
    // Rows are walked away from the side they move towards, so none is overwritten before it is moved.
    if (dy > 0)
        for (int y = h - 1; y >= dy; --y)
            move(y);
    else
        for (int y = 0; y < rows; ++y)
            move(y);
}

} // namespace

void TNXWLEADViewer::renderPage(const QSize &size)
{
    // cacheKey changes when the drawing bitmap's pixels change, so a new bitmap forces a full
    // render.
    const qint64 key = fLEADImage->DrawingBitmap().cacheKey();
    const QRgb colour = fLEADImage->Color().rgba();
    const double ratio = fBuffer.devicePixelRatio();
    PageView &v = fPageView;
    // How far the page moved on screen since the last render, in widget pixels.
    const int dx = fDestRect.Left - v.Dest.Left, dy = fDestRect.Top - v.Dest.Top;
    // The pixels kept move by whole device pixels only.
    const QPointF shift(dx * ratio, dy * ratio);
    const bool sameBuffer = holdsDevicePixels(fPageBuffer, size, ratio);
    // Kept pixels are reusable only when nothing but the position changed and part of the old view
    // is still on screen.
    const bool moved = sameBuffer && v.Image == fLEADImage && v.Key == key && v.Colour == colour &&
                       v.Picture == fPictureRect && v.Dest.Width() == fDestRect.Width() &&
                       v.Dest.Height() == fDestRect.Height() && std::abs(dx) < size.width() &&
                       std::abs(dy) < size.height() && shift == shift.toPoint();
    // Nothing changed at all: the buffer is already right.
    if (moved && dx == 0 && dy == 0)
        return;
    if (!sameBuffer)
        fPageBuffer = devicePixelImage(size, ratio);
    // Recorded before drawing so the next call compares with this render.
    v = PageView{fLEADImage, key, colour, fPictureRect, fDestRect};
    if (!moved) {
        QPainter page(&fPageBuffer);
        // A full render covering the whole box.
        fLEADImage->PaintCanvas(page, fPictureRect, fDestRect, Rect(0, 0, size.width(), size.height()), true);
        return;
    }
    // At ratio 2 a move of 5 widget pixels shifts the buffer by 10 device pixels.
    shiftPixels(fPageBuffer, shift.toPoint().x(), shift.toPoint().y());
    QPainter page(&fPageBuffer);
    // The strips the move uncovered: a column band and a row band (their corner is rendered twice).
    const int w = size.width(), h = size.height();
    // Moving right uncovers dx columns on the left; moving left, that many on the right.
    if (dx > 0)
        fLEADImage->PaintCanvas(page, fPictureRect, fDestRect, Rect(0, 0, dx, h), true);
    else if (dx < 0)
        fLEADImage->PaintCanvas(page, fPictureRect, fDestRect, Rect(w + dx, 0, w, h), true);
    // The same for rows: moving down uncovers dy rows at the top.
    if (dy > 0)
        fLEADImage->PaintCanvas(page, fPictureRect, fDestRect, Rect(0, 0, w, dy), true);
    else if (dy < 0)
        fLEADImage->PaintCanvas(page, fPictureRect, fDestRect, Rect(0, h + dy, w, h), true);
}

void TNXWLEADViewer::InvalidateControl()
{
    // Besides the page render, the bars are repainted too.
    requestRender();
    fScrollBarH->update();
    fScrollBarV->update();
}

// --- Mouse.

void TNXWLEADViewer::setPaintBoxCursor(TCursor cursor)
{
    fPaintBoxCursor = cursor;
    // The cursor and the shape shown are changed together so the stored cursor always matches the
    // box.
    fPaintBox->setCursor(CursorShape(cursor));
}

void TNXWLEADViewer::chooseTool(TShiftState Shift)
{
    // Shift and Ctrl together win over either alone, and Shift over Ctrl.
    const bool shift = Shift.testFlag(ssShift), ctrl = Shift.testFlag(ssCtrl);
    const TTool tool = shift && ctrl ? fToolControlShift : shift ? fToolShift : ctrl ? fToolControl : fTool;
    const TCursor cursor = isZoomTool(tool)               ? crZoomTool
                           : tool == ttZoomRectangle      ? crZoomSelectionTool
                           : isPanTool(tool)              ? crHandTool
                                                          : fTakeoffCursor;
    // fMouseRect and the host hear only of cursor changes; a tool change that keeps the cursor
    // leaves them as they were.
    if (cursor != fPaintBoxCursor) {
        setPaintBoxCursor(cursor);
        fMouseRect = tool == ttZoomRectangle;
        if (OnUpdateCursor)
            OnUpdateCursor(cursor == fTakeoffCursor, this);
    }
}

void TNXWLEADViewer::paintBoxMouseDown(QMouseEvent *event)
{
    // A press while a release is handled, or while a rubber rectangle is open, is ignored; the
    // open rectangle is ended by the next release.
    if (fMousing || fRectZooming)
        return;
    const int X = event->position().toPoint().x(), Y = event->position().toPoint().y();
    const TMouseButton button = MouseButtonOf(event->button());
    TShiftState shift = ShiftStateOf(event->modifiers(), event->buttons());
    if (button == mbMiddle) {
        // The middle button picks the tool as if Ctrl were down.
        chooseTool(shift | ssCtrl);
        fMiddleDown = true;
    } else {
        chooseTool(shift);
    }
    // The pan point is where the press happened; each move pans by the distance from it.
    if (fPaintBoxCursor == crHandTool && (button == mbLeft || fMiddleDown)) {
        fPanX = X;
        fPanY = Y;
        fPanning = true;
        fPanPressed = true;
    } else if (fMouseRect && button == mbLeft) {
        fZoomX0 = fZoomX1 = X;
        fZoomY0 = fZoomY1 = Y;
        fRectDrawn = false;
        fRectZooming = true;
    } else if (fPaintBoxCursor != crZoomTool) {
        if (OnMouseDown)
            OnMouseDown(fPaintBox, button, shift, X, Y);
    }
}

void TNXWLEADViewer::paintBoxMouseMove(QMouseEvent *event)
{
    if (fMousing)
        return;
    const int X = event->position().toPoint().x(), Y = event->position().toPoint().y();
    const TShiftState shift = ShiftStateOf(event->modifiers(), event->buttons());
    // While the middle button is down the tool chosen at its press stays, whatever the keys.
    if (!fMiddleDown)
        chooseTool(shift);
    // Repeated events at the same spot are dropped, so the host and the rubber rectangle see only
    // real moves.
    if (X == fLastX && Y == fLastY)
        return;
    if (fRectZooming) {
        // The old rectangle is erased by drawing it again before the new corner is drawn.
        if (fRectDrawn)
            drawRubberRect(); // erases the one drawn
        fZoomX1 = X;
        fZoomY1 = Y;
        drawRubberRect();
    } else if (fPaintBoxCursor == crHandTool) {
        if (fPanning && fPanPressed)
            DragPan(X, Y, fPanX, fPanY);
    } else if (fPaintBoxCursor != crZoomTool) {
        if (OnMouseMove)
            OnMouseMove(fPaintBox, shift, X, Y);
    }
    fLastX = X;
    fLastY = Y;
}

void TNXWLEADViewer::paintBoxMouseUp(QMouseEvent *event)
{
    if (fMousing)
        return;
    const int X = event->position().toPoint().x(), Y = event->position().toPoint().y();
    const TMouseButton button = MouseButtonOf(event->button());
    const TShiftState shift = ShiftStateOf(event->modifiers(), event->buttons());
    // Marks a release in progress, so mouse events arriving before this method returns are
    // dropped.
    const tvxl::Temporarily<bool> mousing(fMousing, true);

    bool endedPan = false;
    if (button == mbMiddle) {
        fMiddleDown = false;
        // A pan begun with the middle button ends with it.
        if (fPanning && fPanPressed) {
            DragPan(X, Y, fPanX, fPanY);
            fPanning = false;
            fPanPressed = false;
            endedPan = true;
            resumeTakeoffs();
        }
        // Back to the tool of no keys held, as the middle button acted as Ctrl.
        chooseTool(TShiftState());
    } else {
        chooseTool(shift);
    }
    // Releasing the middle button after a pan does nothing else.
    if (endedPan)
        return;
    if (fPaintBoxCursor == crZoomTool) {
        // At 100 % a left click zooms to 120 % and a right click to about 83.3 %, with the clicked
        // point becoming the centre; the zoom limits still apply.
        if (button == mbLeft)
            ZoomCenterScreen(X, Y, Scale() * kZoomStep);
        else if (button == mbRight)
            ZoomCenterScreen(X, Y, Scale() * kZoomStepBack);
    } else if (fPaintBoxCursor == crHandTool) {
        if (button == mbLeft) {
            // Only a drag that began with a press here pans; a release alone has no pan point of its own.
            const bool panned = fPanning && fPanPressed;
            if (panned)
                DragPan(X, Y, fPanX, fPanY);
            fPanning = false;
            fPanPressed = false;
            if (panned)
                resumeTakeoffs();
        }
    } else if (fPaintBoxCursor == crZoomSelectionTool) {
        // Ends the rubber rectangle only when it was opened by a press of this tool.
        if (button == mbLeft && fRectZooming)
            ZoomToRubberRect();
    } else if (OnMouseUp) {
        OnMouseUp(fPaintBox, button, shift, X, Y);
    }
}

void TNXWLEADViewer::paintBoxContextMenu(QContextMenuEvent *event)
{
    // ZoomFinish clears fPopupAuto and the next paint sets it again, so no menu opens between a
    // zoom and the paint after it.
    if (fPopupMenu && fPopupAuto && fPaintBoxCursor != crZoomTool)
        fPopupMenu->popup(event->globalPos());
}

void TNXWLEADViewer::drawRubberRect()
{
    QPainter *canvas = DrawCanvas();
    const tvxl::PainterState state(canvas);
    // Not-xor: drawing the same rectangle again gives back the pixels that were there.
    canvas->setRenderHint(QPainter::Antialiasing, false);
    // Anti-aliasing is off so each pixel is inverted exactly once and a second drawing restores
    // it.
    canvas->setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
    QPen pen(Qt::black, 1, Qt::DashLine);
    canvas->setPen(pen);
    canvas->setBrush(Qt::NoBrush);
    // Normalised so a drag up or left draws the same rectangle.
    canvas->drawRect(QRect(QPoint(std::min(fZoomX0, fZoomX1), std::min(fZoomY0, fZoomY1)),
                           QPoint(std::max(fZoomX0, fZoomX1), std::max(fZoomY0, fZoomY1))));
    // Each call flips the state: odd calls draw, even calls erase.
    fRectDrawn = !fRectDrawn;
}

void TNXWLEADViewer::SetZoomRectangle(bool value)
{
    TNXWCustomViewer::SetZoomRectangle(value);
    // Turning the tool off erases any rectangle on screen and ends the rubber-rectangle state.
    if (!value && fRectZooming) {
        if (fRectDrawn)
            drawRubberRect();
        fRectZooming = false;
    }
}

// --- View changes.

double TNXWLEADViewer::MaxZoom() const
{
    const int longer = fLEADImage ? std::max(fLEADImage->BitmapWidth(), fLEADImage->BitmapHeight()) : 0;
    // A percent at which the longer page side spans kMaxDestExtent screen pixels; 100 without a
    // page.
    return longer > 0 ? kMaxDestExtent / longer * 100 : 100;
}

void TNXWLEADViewer::ScrollBy(int dx, int dy, bool UpdateScrollBars)
{
    // Moves only the destination: page pixels and zoom stay, so renderPage can shift kept pixels.
    fDestRect.Left += dx;
    fDestRect.Right += dx;
    fDestRect.Top += dy;
    fDestRect.Bottom += dy;
    if (!PaintInhibit())
        requestRender();
    if (UpdateScrollBars)
        updateScrollBars();
    UpdatePanWindow();
    StatusChange();
    // FResized is set by every scroll, whether or not the bars were updated.
    FResized = true;
}

void TNXWLEADViewer::DragPan(int X, int Y, int LastX, int LastY)
{
    // A step arriving while one is running is dropped.
    if (fPanInProgress)
        return;
    // Cleared however the step ends: a step left marked running would refuse every later one.
    const tvxl::Temporarily<bool> inProgress(fPanInProgress, true);
    const int w = fPaintBox->width(), h = fPaintBox->height();
    int dx = X - LastX, dy = Y - LastY;
    // Never drag a page edge into the view from beyond it.
    if (fDestRect.Left >= 0 && fDestRect.Right <= w - 1) {
        dx = 0;
    } else {
        // With a box 800 wide, Left -30 and dx 50, dx becomes 30 so the left edge stops at 0.
        if (dx > 0 && fDestRect.Left <= 0 && fDestRect.Left + dx > 0)
            dx = -fDestRect.Left;
        if (dx < 0 && fDestRect.Right >= w - 1 && fDestRect.Right + dx < w - 1)
            dx = (w - 1) - fDestRect.Right;
    }
    // The same clamps along the vertical axis.
    if (fDestRect.Top >= 0 && fDestRect.Bottom <= h - 1) {
        dy = 0;
    } else {
        if (dy > 0 && fDestRect.Top <= 0 && fDestRect.Top + dy > 0)
            dy = -fDestRect.Top;
        if (dy < 0 && fDestRect.Bottom >= h - 1 && fDestRect.Bottom + dy < h - 1)
            dy = (h - 1) - fDestRect.Bottom;
    }
    if (dx != 0 || dy != 0)
        ScrollBy(dx, dy, true);
    // The pan point follows the pointer even when the step was clipped, so each step counts only
    // the pointer's movement since the previous one.
    fPanX = X;
    fPanY = Y;
}

void TNXWLEADViewer::ZoomToRubberRect()
{
    if (fRectDrawn)
        drawRubberRect();
    const int x0 = std::min(fZoomX0, fZoomX1), x1 = std::max(fZoomX0, fZoomX1);
    const int y0 = std::min(fZoomY0, fZoomY1), y1 = std::max(fZoomY0, fZoomY1);
    // A click without a drag leaves the rectangle following the pointer until the next click.
    if (x1 == x0 || y1 == y0)
        return;
    fRectZooming = false;
    if (!fLEADImage || fZoom <= 0)
        return;
    // Centre of the rectangle in page pixels, taken before the zoom changes the mapping.
    const TNXWRealPoint centre = PointScreenToDrawing(QPoint((x0 + x1) / 2, (y0 + y1) / 2));
    // A box 800 x 600 and a rectangle 200 x 100 give min(4, 6) = 4: the rectangle's wider fit
    // fills the box.
    const double factor = std::min(static_cast<double>(fPaintBox->width()) / (x1 - x0),
                                   static_cast<double>(fPaintBox->height()) / (y1 - y0));
    // Not limited by the maximum zoom; only kept inside the integer range.
    const double zoom = std::min(fZoom * factor, kMaxDestExtent / std::max(1, std::max(fPictureRect.Width(),
                                                                                      fPictureRect.Height())));
    // Resized about its own middle first; the scroll below then puts the rectangle's centre in the
    // middle of the box.
    ZoomDestAboutItsMiddle(fDestRect, fPictureRect, zoom);
    fZoom = DestZoom(fDestRect, fPictureRect, zoom);
    fRestored = false;
    const QPoint at = PointDrawingToScreen(centre);
    // Centres the remembered page point in the box.
    ScrollBy(fPaintBox->width() / 2 - at.x(), fPaintBox->height() / 2 - at.y(), true);
}

void TNXWLEADViewer::ZoomFinish(const TNXWRealPoint &ANewCenter, double AZoom, bool AIsPan, bool AScrollBars,
                                bool ANoCursor)
{
    fRestored = false;
    // z is a percent clamped to the zoom limits; changed ignores differences under a hundredth of
    // a percent.
    const double z = std::min(std::max(AZoom, MinZoom()), MaxZoom());
    const bool changed = std::abs(fZoom * 100 - z) > 0.01;
    // A pan or an unchanged zoom only moves the page so ANewCenter lies at the box centre.
    if (AIsPan || !changed) {
        const QPoint at = PointDrawingToScreen(ANewCenter);
        const int dx = fPaintBox->width() / 2 - at.x(), dy = fPaintBox->height() / 2 - at.y();
        fDestRect.Left += dx;
        fDestRect.Right += dx;
        fDestRect.Top += dy;
        fDestRect.Bottom += dy;
    } else if (AZoom == -1 || AZoom == 0) {
        RestoreToFullSize();
        return;
    } else if (fZoom > 0) {
        // The ratio is rounded to four decimals (144.00001 % gives 1.44), and ScaleDest keeps
        // ANewCenter's screen position.
        fZoom = ScaleDest(fDestRect, fPictureRect, fZoom, RoundToDecimals(z / 100, 4), ANewCenter.X, ANewCenter.Y);
    }
    fPopupAuto = false;
    if (!PaintInhibit())
        requestRender();
    if (changed && !AIsPan && !ANoCursor) {
        // The pointer follows the zoom centre to its new screen place, only when it is inside the
        // viewer already.
        const QPoint local = mapFromGlobal(QCursor::pos());
        if (local.x() > 0 && local.x() < width() && local.y() > 0 && local.y() < height())
            QCursor::setPos(fPaintBox->mapToGlobal(PointDrawingToScreen(ANewCenter)));
    }
    UpdatePanWindow();
    StatusChange();
    // Scroll bars and FResized are updated here only when AScrollBars is false.
    if (!AScrollBars) {
        updateScrollBars();
        FResized = true;
    }
}

void TNXWLEADViewer::ZoomAt(double OrgX, double OrgY, double newZoom, bool ANoCursor)
{
    const tvxl::Temporarily<bool> zooming(FZooming, true);
    const double zoom = std::min(newZoom, MaxZoom());
    // -1 and 0 ask for the fit, which ZoomFinish builds without an anchor.
    const TNXWRealPoint anchor = (zoom == -1 || zoom == 0)
                                     ? TNXWRealPoint{0, 0}
                                     : PointScreenToDrawing(QPoint(RoundHalfEven(OrgX), RoundHalfEven(OrgY)));
    // An exact comparison: only a zoom already in force is skipped.
    if (fZoom != zoom / 100)
        ZoomFinish(anchor, zoom, false, false, ANoCursor);
}

void TNXWLEADViewer::ZoomCenter(double CtrX, double CtrY, double Zoom)
{
    const tvxl::Temporarily<bool> zooming(FZooming, true);
    const double zoom = std::min(Zoom, MaxZoom());
    if (fZoom != zoom / 100)
        ZoomFinish(TNXWRealPoint{CtrX, CtrY}, zoom, false, false, false);
}

void TNXWLEADViewer::ZoomCenterScreen(int CtrX, int CtrY, double Zoom)
{
    const tvxl::Temporarily<bool> zooming(FZooming, true);
    const double zoom = std::min(Zoom, MaxZoom());
    if (fZoom != zoom / 100)
        ZoomFinish(PointScreenToDrawing(QPoint(CtrX, CtrY)), zoom, false, false, false);
}

void TNXWLEADViewer::ZoomAtScreen(int OrgX, int OrgY, double newZoom)
{
    const tvxl::Temporarily<bool> zooming(FZooming, true);
    const double zoom = std::min(newZoom, MaxZoom());
    if (fZoom != zoom / 100) {
        // Zooms about the page's middle on screen, then scrolls by the origin's offset from the
        // box centre: box 800 wide and OrgX 500 scroll by 100.
        const TNXWRealPoint centre = PointScreenToDrawing(
            QPoint((fDestRect.Left + fDestRect.Right) / 2, (fDestRect.Top + fDestRect.Bottom) / 2));
        ZoomFinish(centre, zoom, false, false, false);
        ScrollBy(OrgX - fPaintBox->width() / 2, OrgY - fPaintBox->height() / 2, true);
    }
}

void TNXWLEADViewer::PanTo(const TNXWRealPoint &ANewCenter)
{
    const QPoint at = PointDrawingToScreen(ANewCenter);
    // Moves without zooming, so ANewCenter lands at the middle of the box.
    ScrollBy(fPaintBox->width() / 2 - at.x(), fPaintBox->height() / 2 - at.y(), true);
}

void TNXWLEADViewer::Zoom100(double AZoom)
{
    const QPoint c = PictureRectCenter();
    // AZoom is a ratio: 1 asks for 100 % about the page's centre.
    ZoomFinish(TNXWRealPoint{static_cast<double>(c.x()), static_cast<double>(c.y())}, AZoom * 100, false, false,
               false);
}

void TNXWLEADViewer::RestoreToFullSize()
{
    // Fit first, then bars and the host, then the render, each reading the new rectangles.
    InitializeDrawingRects();
    updateScrollBars();
    SizeChange();
    if (!PaintInhibit())
        requestRender();
}

void TNXWLEADViewer::ResetDrawing()
{
    // Zeroed before and after the reload, so the sum reads 0 whatever the reload did to it.
    SetRotation(0);
    ReloadDrawing();
    SetRotation(0);
}

void TNXWLEADViewer::ReloadDrawing()
{
    // Only with the default screen cursor, a page and a host reload hook.
    if (ScreenCursor() != crDefault || !fLEADImage || !OnResetDrawing)
        return;
    const THourGlassScope cursor;
    bool result = false;
    // The host reports success in result; only then is the view fitted again.
    OnResetDrawing(result, this);
    if (result)
        RestoreToFullSize();
}

bool TNXWLEADViewer::rotateInBusyDialog(int newRotation)
{
    // A free angle takes seconds on a large sheet: the busy window shows its progress and keeps the interface
    // alive, and Cancel stops the turn, leaving the page as it was.
    TBusyDialog busy(this);
    busy.SetDialogCaption(QStringLiteral("Deskew/Rotate Drawing"));
    busy.ScreenCenter = true;
    busy.SetProgressVisible(true);
    busy.SetProgressMax(100);
    busy.SetProgress(0);
    busy.SetCancelVisible(true);
    bool rotated = false;
    // Runs inside Execute; closing the dialog however the body ends lets Execute return.
    busy.OnExecute = [&](void *) {
        const tvxl::ScopeExit close([&busy] { busy.CloseDialog(); });
        const tvxl::Temporarily<TNXWLEADProgressEvent> progress(
            fLEADImage->OnProgress, [&busy](int Percent, bool &Cancel, void *) {
                busy.SetProgress(Percent);
                Cancel = busy.Cancelled();
            });
        const tvxl::Temporarily<bool> events(fLEADImage->EnableProgressEvent, true);
        busy.SetStatusMessage(QString());
        // RotateBitmap takes the angle negated; uncovered corners are white.
        rotated = fLEADImage->RotateBitmap(-newRotation, kWhite);
    };
    busy.Execute();
    return rotated;
}

void TNXWLEADViewer::doRotate(int newRotation, TColor Color)
{
    if (!fLEADImage)
        return;
    bool rotated;
    // newRotation is in hundredths of a degree, so 9000 is a quarter turn; quarter turns run
    // without a progress window or progress events.
    if (newRotation % 9000 != 0) {
        rotated = rotateInBusyDialog(newRotation);
    } else {
        const tvxl::Temporarily<bool> events(fLEADImage->EnableProgressEvent, false);
        rotated = fLEADImage->RotateBitmap(-newRotation, kWhite);
    }
    // Redrawn and fitted again whether or not the turn happened.
    fLEADImage->UpdateDrawingBitmap();
    RestoreToFullSize();
    // The running sum counts only turns that happened: a failed or cancelled rotation leaves the page and the sum
    // as they were.
    if (rotated)
        fRotation += newRotation;
    TNXWCustomViewer::doRotate(newRotation, Color);
}

// --- Scroll bars.

void TNXWLEADViewer::updateScrollBars()
{
    // Actions arriving while the bars are being reset are not taken as user scrolls.
    const tvxl::Temporarily<bool> ignore(fIgnoreScrollBar, true);
    // -1 marks no slider drag in progress.
    FHTrackPos = FVTrackPos = -1;
    fBarH = ScrollBarFor(fDestRect.Left, fDestRect.Right, fPaintBox->width());
    fBarV = ScrollBarFor(fDestRect.Top, fDestRect.Bottom, fPaintBox->height());
    const auto apply = [](QScrollBar *bar, const TScrollBarModel &m) {
        bar->setEnabled(m.Enabled);
        bar->setMinimum(m.Min);
        // Model Max 1199 and PageSize 800 give a bar maximum of 400; never below the minimum for a
        // disabled model.
        bar->setMaximum(std::max(m.Min, m.Max - m.PageSize + 1));
        bar->setPageStep(std::max(1, m.PageSize));
        bar->setSingleStep(std::max(1, m.SmallChange));
        bar->setValue(m.Position);
    };
    apply(fScrollBarH, fBarH);
    apply(fScrollBarV, fBarV);
}

void TNXWLEADViewer::scrollBarAction(QScrollBar *bar, int action)
{
    if (fIgnoreScrollBar)
        return;
    const bool horizontal = bar == fScrollBarH;
    const TScrollBarModel &m = horizontal ? fBarH : fBarV;
    const int extent = horizontal ? fPaintBox->width() : fPaintBox->height();
    const int start = horizontal ? fDestRect.Left : fDestRect.Top;
    const int end = horizontal ? fDestRect.Right : fDestRect.Bottom;
    // value() is still the position before the action; sliderPosition() is already after it.
    const int position = bar->value();
    const auto scroll = [&](int d) {
        if (horizontal)
            ScrollBy(d, 0, false);
        else
            ScrollBy(0, d, false);
    };
    // fPanning stays set through a slider drag and is cleared by scrollBarReleased; steps clear it
    // at once.
    fPanning = true;
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
    case QAbstractSlider::SliderPageStepSub: {
        const int change = action == QAbstractSlider::SliderSingleStepSub ? std::max(1, m.SmallChange)
                                                                          : std::max(1, m.LargeChange);
        // Scrolls only while the page's start is left of or above the view, never past 0: start
        // -30 with a change of 50 scrolls 30.
        if (position > bar->minimum() && start < 0)
            scroll(std::min(change, -start));
        bar->setSliderPosition(std::max(bar->minimum(), position - change));
        fPanning = false;
        break;
    }
    case QAbstractSlider::SliderSingleStepAdd:
    case QAbstractSlider::SliderPageStepAdd: {
        const int change = action == QAbstractSlider::SliderSingleStepAdd ? std::max(1, m.SmallChange)
                                                                          : std::max(1, m.LargeChange);
        // The mirror case: the page's end is not pulled inside the box's last pixel.
        if (position < bar->maximum() && end > extent - 1)
            scroll(-std::min(change, end - (extent - 1)));
        bar->setSliderPosition(std::min(bar->maximum(), position + change));
        fPanning = false;
        break;
    }
    case QAbstractSlider::SliderMove: {
        int &track = horizontal ? FHTrackPos : FVTrackPos;
        const int now = bar->sliderPosition();
        // Continuous display scrolls the page with the thumb; otherwise only the drag's start is
        // noted and the page moves once, on release.
        if (PanContDisplay()) {
            if (track < 0)
                track = position;
            // The page moves against the thumb: the thumb moving 20 right scrolls the page 20
            // left.
            scroll(track - now);
            track = now;
        } else if (track < 0) {
            track = position;
        }
        break;
    }
    default:
        fPanning = false;
        break;
    }
}

void TNXWLEADViewer::scrollBarReleased(QScrollBar *bar)
{
    const bool horizontal = bar == fScrollBarH;
    int &track = horizontal ? FHTrackPos : FVTrackPos;
    if (track >= 0) {
        // The whole drag since its start, applied at once when display was not continuous.
        const int d = track - bar->sliderPosition();
        if (d != 0) {
            if (horizontal)
                ScrollBy(d, 0, false);
            else
                ScrollBy(0, d, false);
        }
        // No drag in progress any more.
        track = -1;
    }
    fPanning = false;
}

// The host hears of every resize while the viewer is shown: the first one restores its stored view, and later ones
// fit a page still at fit to the view's new size (a window gets its real size only after its first showing). A
// resize while hidden tells nothing: the view is restored when it shows.
void TNXWLEADViewer::imagePanelResized()
{
    if (!isVisible())
        return;
    if (OnResize)
        OnResize(this);
    FResized = true;
}

bool TNXWLEADViewer::eventFilter(QObject *watched, QEvent *event)
{
    // Only the panel's resizes are handled here; every event still goes on to the base class.
    if (watched == fImagePanel && event->type() == QEvent::Resize)
        imagePanelResized();
    return TNXWCustomViewer::eventFilter(watched, event);
}

// --- The viewer interface.

int TNXWLEADViewer::PaletteSize() const { return 8; }
// Fixed answers of the viewer interface for this kind of page.
int TNXWLEADViewer::ViewBufferID() const { return 1000; }
bool TNXWLEADViewer::SupportsTrace() const { return true; }
bool TNXWLEADViewer::Allow_Anti_Aliasing() const { return true; }
bool TNXWLEADViewer::Allow_Deskew() const { return true; }
bool TNXWLEADViewer::Allow_Dithering() const { return true; }
bool TNXWLEADViewer::Allow_Rotation() const { return true; }
bool TNXWLEADViewer::Allow_Save() const { return true; }
bool TNXWLEADViewer::Enable_ScrollBars() const { return true; }
bool TNXWLEADViewer::Anti_Aliasing() const { return true; }

void TNXWLEADViewer::SetAnti_Aliasing(bool value)
{
    fAnti_Aliasing = value;
    if (fLEADImage)
        fLEADImage->SetAntiAliasing(true);
}

bool TNXWLEADViewer::Dithering() const { return true; }

void TNXWLEADViewer::SetDithering(bool value)
{
    fDithering = value;
    if (fLEADImage)
        fLEADImage->SetDithering(true);
}

bool TNXWLEADViewer::DrawingLoadError() const { return false; }
// 0 without a page.
int TNXWLEADViewer::DpiX() const { return fLEADImage ? fLEADImage->BitmapXRes() : 0; }

void TNXWLEADViewer::SetDpiX(int value)
{
    if (fLEADImage)
        fLEADImage->SetBitmapXRes(value);
}

int TNXWLEADViewer::DpiY() const { return fLEADImage ? fLEADImage->BitmapYRes() : 0; }

void TNXWLEADViewer::SetDpiY(int value)
{
    if (fLEADImage)
        fLEADImage->SetBitmapYRes(value);
}

TNXWRealPoint TNXWLEADViewer::DrawingExtents() const
{
    return fLEADImage ? TNXWRealPoint{static_cast<double>(fLEADImage->BitmapWidth()),
                                      static_cast<double>(fLEADImage->BitmapHeight())}
                      : TNXWRealPoint{};
}

TNXWRealPoint TNXWLEADViewer::DrawingOrigin() const
{
    return TNXWRealPoint{static_cast<double>(fPictureRect.Left), static_cast<double>(fPictureRect.Top)};
}

int TNXWLEADViewer::OriginX() const { return fPictureRect.Left; }
int TNXWLEADViewer::OriginY() const { return fPictureRect.Top; }
QPoint TNXWLEADViewer::ZoomOrigin() const { return QPoint(fPictureRect.Left, fPictureRect.Top); }

TFRect TNXWLEADViewer::DrawingRectangle() const
{
    // Stays the default rectangle without a page.
    TFRect r;
    if (fLEADImage) {
        r.Right = fLEADImage->BitmapWidth() - 1;
        r.Bottom = fLEADImage->BitmapHeight() - 1;
    }
    return r;
}

QString TNXWLEADViewer::DrawingInfo() const
{
    QString text;
    GetDrawingInfo(text);
    return text;
}

QString TNXWLEADViewer::FileName() const { return fLEADImage ? fLEADImage->FileName() : QString(); }

void TNXWLEADViewer::SetFileName(const QString &)
{
    throw eLEADViewerException(QStringLiteral("TNXWLEADViewer.setFileName - Should not do this"));
}

QString TNXWLEADViewer::FullFileName() const { return fLEADImage ? fLEADImage->FullFileName() : QString(); }

void TNXWLEADViewer::SetFullFileName(const QString &value)
{
    if (fLEADImage)
        fLEADImage->SetFullFileName(value);
}

double TNXWLEADViewer::FitScale() const
{
    // 100 without a page.
    if (!fLEADImage || fLEADImage->BitmapWidth() <= 0 || fLEADImage->BitmapHeight() <= 0)
        return 100;
    // Only the sides the page has: one a single pixel long shows as one pixel at any zoom and fits always.
    const int pw = fPictureRect.Width(), ph = fPictureRect.Height();
    // On-screen inclusive extents at the current zoom: 999 at zoom 0.5 rounds half to even to 500,
    // giving 499 and then 49.9 % for a page 1000 wide.
    const double w = std::max(0, RoundHalfEven(pw * fZoom) - 1), h = std::max(0, RoundHalfEven(ph * fZoom) - 1);
    if (pw > 0 && ph > 0)
        return std::min(h / fLEADImage->BitmapHeight(), w / fLEADImage->BitmapWidth()) * 100;
    if (pw > 0)
        return w / fLEADImage->BitmapWidth() * 100;
    if (ph > 0)
        return h / fLEADImage->BitmapHeight() * 100;
    return fZoom * 100;
}

int TNXWLEADViewer::ImageHeight() const { return fImagePanel->height(); }
int TNXWLEADViewer::ImageWidth() const { return fImagePanel->width(); }
int TNXWLEADViewer::LogicalHeight() const { return fPaintBox->height(); }
int TNXWLEADViewer::LogicalWidth() const { return fPaintBox->width(); }
QPoint TNXWLEADViewer::ViewerSize() const { return QPoint(fPaintBox->width(), fPaintBox->height()); }
int TNXWLEADViewer::PageNo() const { return fLEADImage ? fLEADImage->Page() : 0; }

void TNXWLEADViewer::SetPageNo(int)
{
    throw eLEADViewerException(QStringLiteral("TNXWLEADViewer.setPageNo - Should not do this"));
}

int TNXWLEADViewer::Pages() const { return fLEADImage ? fLEADImage->InfoTotalPages() : 0; }

void TNXWLEADViewer::SetPages(int)
{
    throw eLEADViewerException(QStringLiteral("TNXWLEADViewer.setPages - Should not do this"));
}

TRect TNXWLEADViewer::PictureRect() const { return fPictureRect; }
void TNXWLEADViewer::SetPictureRect(const TRect &value) { fPictureRect = value; }

QPoint TNXWLEADViewer::PictureRectCenter() const
{
    return QPoint((fPictureRect.Left + fPictureRect.Right) / 2, (fPictureRect.Top + fPictureRect.Bottom) / 2);
}

int TNXWLEADViewer::Rotation() const { return fRotation; }
void TNXWLEADViewer::SetRotation(int value) { fRotation = value; }
double TNXWLEADViewer::Scale() const { return fZoom * 100; }

void TNXWLEADViewer::SetScale(double)
{
    throw eLEADViewerException(QStringLiteral("TNXWLEADViewer.setScale - Function not yet imlimented"));
}

int TNXWLEADViewer::SizeX() const { return fLEADImage ? fLEADImage->BitmapWidth() : 0; }
int TNXWLEADViewer::SizeY() const { return fLEADImage ? fLEADImage->BitmapHeight() : 0; }
// Answers the box's current cursor, which can be a tool cursor rather than fTakeoffCursor.
TCursor TNXWLEADViewer::TakeoffCursor() const { return fPaintBoxCursor; }
void TNXWLEADViewer::SetTakeoffCursor(TCursor value) { fTakeoffCursor = value; }
QMenu *TNXWLEADViewer::ViewPopupMenu() const { return fPopupMenu; }
void TNXWLEADViewer::SetViewPopupMenu(QMenu *value) { fPopupMenu = value; }
bool TNXWLEADViewer::ViewScrollBars() const { return fViewScrollBars; }

void TNXWLEADViewer::SetViewScrollBars(bool value)
{
    fViewScrollBars = value;
    // Visibility only; updateScrollBars decides whether each bar is enabled.
    fScrollBarH->setVisible(value);
    fScrollBarV->setVisible(value);
}

bool TNXWLEADViewer::ShowTakeoffWhilePanning() const { return FShowTakeoffWhilePanning; }
void TNXWLEADViewer::SetShowTakeoffWhilePanning(bool value) { FShowTakeoffWhilePanning = value; }

void TNXWLEADViewer::ChangeTakeoffCursor(TCursor Value)
{
    // Unlike SetTakeoffCursor, also applies the cursor to the box at once.
    fTakeoffCursor = Value;
    if (fPaintBoxCursor != Value)
        setPaintBoxCursor(Value);
}

QPoint TNXWLEADViewer::GetPoint(const TFPoint &P)
{
    // Page point to screen point through the same mapping as every other drawing point.
    return PointDrawingToScreen(TNXWRealPoint{P.X, P.Y});
}

void TNXWLEADViewer::setAllTools(TTool newTool, TTool newToolShift, TTool newToolControl, TTool newToolControlShift)
{
    fTool = newTool;
    fToolShift = newToolShift;
    fToolControl = newToolControl;
    fToolControlShift = newToolControlShift;
}

void TNXWLEADViewer::setFileNamePaged(const QString &AFileName, int APage)
{
    // The host reads the image's last error; the result is not examined here.
    if (fLEADImage)
        fLEADImage->LoadFile(AFileName, APage);
}

void TNXWLEADViewer::UpdateMagWindow(const TNXWRealPoint &) {}
void TNXWLEADViewer::UpdatePanWindow() {}

bool TNXWLEADViewer::Error(QString &)
{
    throw eLEADViewerException(QStringLiteral("TNXWLEADViewer.Error - Function not yet imlimented"));
}

QPoint TNXWLEADViewer::PointDrawingToScreen(const TNXWRealPoint &inPoint) const
{
    // Rounded before the destination offset is added, as the mapping is defined, but all in double and handed to
    // int once: a point far off the page (a stored 1e308, or any point at the highest zoom) cannot overflow.
    const auto axis = [this](double v, int pictureStart, int destStart) {
        // Zoom 2, picture left 0 and dest left -100 map x 10.3 to round(20.6) - 100 = -79.
        return ToDeviceCoord(std::nearbyint((v - pictureStart) * fZoom) + destStart);
    };
    return QPoint(axis(inPoint.X, fPictureRect.Left, fDestRect.Left), axis(inPoint.Y, fPictureRect.Top, fDestRect.Top));
}

TNXWRealPoint TNXWLEADViewer::PointScreenToDrawing(const QPoint &InPoint) const
{
    // A zero zoom maps every point to the origin instead of dividing by zero.
    if (fZoom == 0)
        return TNXWRealPoint{0, 0};
    // No rounding on this side: with zoom 2 and dest left -100, screen x 0 maps to page x 50.
    return TNXWRealPoint{(InPoint.x() - fDestRect.Left) / fZoom + fPictureRect.Left,
                         (InPoint.y() - fDestRect.Top) / fZoom + fPictureRect.Top};
}
