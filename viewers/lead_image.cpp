#include "viewers/lead_image.h"

#include "viewers/imaging_errors.h"

#include "platform/common/scope_guard.h"

#include <QFutureWatcher>
#include <QPaintEvent>
#include <QPainter>
#include <QPromise>
#include <QRegion>
#include <QCoreApplication>
#include <QThreadPool>

#include <cmath>

namespace {

constexpr int kDisplayModeDefault = 0x448;
constexpr int kDisplayModeGdiPlus = 0x1000;
constexpr int kMaxFileNameLength = 511;

// The kit's PDF engine switch belongs to the whole kit.
bool gUsePDFEngine = false;

// Zoomed parts of pages are drawn here, one at a time: only the newest request of an image counts, and a burst of
// them (a zoom by the mouse wheel) must not take every core from the paint.
QThreadPool &partPool()
{
    struct Pool
    {
        QThreadPool Threads;
        Pool()
        {
            Threads.setMaxThreadCount(1);
            // A part still being drawn when the program ends is finished while the application and the PDF library
            // are still there: the drawer it holds is freed before they are.
            qAddPostRoutine([] { partPool().waitForDone(); });
        }
    };
    static Pool pool;
    return pool.Threads;
}

} // namespace

TNXWLEADImage::TNXWLEADImage(QWidget *parent) : QWidget(parent)
{
    fColor = palette().color(QPalette::Base);
    fDisplayMode = kDisplayModeDefault | kDisplayModeGdiPlus;
}

TNXWLEADImage::~TNXWLEADImage()
{
    // A part still on its way is not drawn when its turn comes; one being drawn ends on its own, unheard.
    for (PartSlot *slot : {&fViewPart, &fMagnifiedPart})
        if (slot->Cancel)
            slot->Cancel->store(true);
}

bool TNXWLEADImage::result(int code)
{
    fLastError = code;
    fErrorDetail.clear();
    return fLastError == imaging::code::Success;
}

bool TNXWLEADImage::failOpening(int code, const QString &fileName)
{
    result(code);
    if (code == imaging::code::FileOpen || code == imaging::code::FileNotFound)
        fErrorDetail = FileAccessErrorText(fileName);
    return false;
}

imaging::Progress TNXWLEADImage::progressHandler()
{
    if (!OnProgress || !EnableProgressEvent)
        return {};
    return [this](int percent) {
        bool cancel = false;
        OnProgress(percent, cancel, this);
        return cancel ? imaging::code::UserAbort : imaging::code::Success;
    };
}

void TNXWLEADImage::SetUseGDIPlus(bool value)
{
    fUseGDIPlus = value;
}

void TNXWLEADImage::SetColor(const QColor &value)
{
    fColor = value;
    update();
}

// --- Page properties.

QImage TNXWLEADImage::Bitmap()
{
    if (!fhBitmap.IsAllocated()) {
        fLastError = imaging::code::NoBitmap;
        return QImage();
    }
    fLastError = imaging::code::Success;
    return fhBitmap.Image();
}

int TNXWLEADImage::BitmapBits() const
{
    return fhBitmap.IsAllocated() ? fhBitmap.BitsPerPixel() : 8;
}

int TNXWLEADImage::BitmapWidth() const
{
    return fhBitmap.IsAllocated() ? fhBitmap.Width() : fDrawingBitmap.width();
}

int TNXWLEADImage::BitmapHeight() const
{
    return fhBitmap.IsAllocated() ? fhBitmap.Height() : fDrawingBitmap.height();
}

int TNXWLEADImage::BitmapXRes() const
{
    return fhBitmap.XResolution();
}

void TNXWLEADImage::SetBitmapXRes(int value)
{
    fhBitmap.SetResolution(value, fhBitmap.YResolution());
}

int TNXWLEADImage::BitmapYRes() const
{
    return fhBitmap.YResolution();
}

void TNXWLEADImage::SetBitmapYRes(int value)
{
    fhBitmap.SetResolution(fhBitmap.XResolution(), value);
}

void TNXWLEADImage::SetDisplayMode(int value)
{
    fDisplayMode = value | (fUseGDIPlus ? kDisplayModeGdiPlus : 0);
}

void TNXWLEADImage::SetPaintDither(int value)
{
    fPaintDither = value;
    fDisplayMode = (fDisplayMode & ~8) | (value & 8);
}

int TNXWLEADImage::ColorCount() const
{
    int count = 0;
    if (!fhBitmap.IsAllocated() || imaging::ColourCount(fhBitmap, count) != imaging::code::Success)
        return 0;
    return count;
}

QString TNXWLEADImage::ErrorMsg() const
{
    if (!fErrorDetail.isEmpty())
        return GetLEADErrorText(fLastError) + QStringLiteral(": ") + fErrorDetail;
    return GetLEADErrorText(fLastError);
}

void TNXWLEADImage::SetFileName(const QString &value)
{
    // Kept whole (no code-page conversion loses characters), but no longer than the kit's name field.
    fFileInfo.Name = value.left(kMaxFileNameLength);
}

int TNXWLEADImage::InfoTotalPages() const
{
    return fFileInfo.TotalPages;
}

int TNXWLEADImage::Page() const
{
    return fFileInfo.PageNumber;
}

void TNXWLEADImage::SetPage(int value)
{
    fFileInfo.PageNumber = value;
}

int TNXWLEADImage::IsGrayScaleBitmap() const
{
    return imaging::IsGreyScale(fhBitmap);
}

bool TNXWLEADImage::UsePDFEngine() const
{
    return gUsePDFEngine;
}

void TNXWLEADImage::SetUsePDFEngine(bool value)
{
    gUsePDFEngine = value;
}

int TNXWLEADImage::ViewPerspective() const
{
    return fhBitmap.IsAllocated() ? fhBitmap.ViewPerspective() : fFileInfo.ViewPerspective;
}

void TNXWLEADImage::SetViewPerspective(int value)
{
    if (fhBitmap.IsAllocated() && value != fhBitmap.ViewPerspective())
        imaging::ChangeViewPerspective(fhBitmap, value);
}

// --- Loading.

bool TNXWLEADImage::LoadFile(const QString &sFileName, int iPage)
{
    FreeBitmap();
    fLoadOptions = TNXWLoadOptions();
    fFileInfo = imaging::FileInfo();
    if (!result(imaging::ReadFileInfo(sFileName, fFileInfo, progressHandler())))
        return failOpening(fLastError, sFileName);
    return Load(sFileName, fFileInfo.BitsPerPixel, iPage, fFileInfo.TotalPages);
}

bool TNXWLEADImage::Load(const QString &sFileName, int iBitsPerPixel, int iPage, int)
{
    FreeBitmap();
    fLoadOptions = TNXWLoadOptions();
    fLoadOptions.PageNumber = iPage;
    const int pages = fFileInfo.TotalPages;
    fFileInfo = imaging::FileInfo();
    int rc;
    try {
        rc = imaging::LoadBitmap(sFileName, iBitsPerPixel, iPage, fhBitmap, fFileInfo, progressHandler());
    } catch (...) {
        fhBitmap.Free();
        rc = imaging::code::Unknown;
    }
    // The load itself does not report the page count; the one read before stays.
    fFileInfo.TotalPages = pages;
    if (!result(rc))
        return failOpening(rc, sFileName);
    if (fhBitmap.ViewPerspective() != imaging::TopLeft &&
        !result(imaging::ChangeViewPerspective(fhBitmap, imaging::TopLeft)))
        return false;
    fFileInfo.ViewPerspective = imaging::TopLeft;
    // Always 8 bits per pixel: grey pages stay grey, colour pages get a palette of their own.
    if (imaging::IsGreyScale(fhBitmap))
        result(imaging::GreyScale(fhBitmap, 8));
    else
        result(imaging::ColourRes(fhBitmap, 8));
    return fLastError == imaging::code::Success;
}

bool TNXWLEADImage::GetFileInfo(const QString &sName, int)
{
    fFileInfo = imaging::FileInfo();
    return result(imaging::ReadFileInfo(sName, fFileInfo, progressHandler())) || failOpening(fLastError, sName);
}

void TNXWLEADImage::UpdateFileInfo(const QString &Filename, int iPage, int iPageCount)
{
    const int slash = std::max(Filename.lastIndexOf(QLatin1Char('/')), Filename.lastIndexOf(QLatin1Char('\\')));
    SetFileName(Filename.mid(slash + 1));
    FFullFileName = Filename;
    fFileInfo.Width = fhBitmap.Width();
    fFileInfo.Height = fhBitmap.Height();
    fFileInfo.PageNumber = iPage;
    fFileInfo.TotalPages = iPageCount;
}

// --- Pixel operations.

bool TNXWLEADImage::ChangeTo8Bit()
{
    if (fhBitmap.IsAllocated() && fhBitmap.BitsPerPixel() == 8)
        return result(imaging::code::Success);
    if (imaging::IsGreyScale(fhBitmap))
        return result(imaging::GreyScale(fhBitmap, 8));
    return result(imaging::ColourRes(fhBitmap, 8));
}

bool TNXWLEADImage::ColorResBitmap(int nBits)
{
    if (!fhBitmap.IsAllocated())
        return false;
    if (fhBitmap.BitsPerPixel() == nBits)
        return true;
    return result(imaging::ColourRes(fhBitmap, nBits));
}

bool TNXWLEADImage::Grayscale(int nValue)
{
    return result(imaging::GreyScale(fhBitmap, nValue));
}

bool TNXWLEADImage::RotateBitmap(int theAngle, TColor FillColor)
{
    const QRgb fill = qRgb(FillColor & 0xff, (FillColor >> 8) & 0xff, (FillColor >> 16) & 0xff);
    return result(imaging::Rotate(fhBitmap, theAngle, fill, progressHandler()));
}

bool TNXWLEADImage::Size(int X, int Y, int Resample)
{
    return result(imaging::Resize(fhBitmap, X, Y, Resample, progressHandler()));
}

bool TNXWLEADImage::Sharpen(int iChange)
{
    return result(imaging::Sharpen(fhBitmap, iChange, progressHandler()));
}

bool TNXWLEADImage::Save(const QString &sFileName, int iFormat, int iBitsPerPixel, int, int)
{
    return result(imaging::Save(fhBitmap, sFileName, iFormat, iBitsPerPixel));
}

bool TNXWLEADImage::SetDDB(const QImage &theDDB)
{
    // The page held before is released first; it used to be overwritten and lost.
    FreeBitmap();
    if (theDDB.isNull())
        return result(imaging::code::NoBitmap);
    QImage page = theDDB;
    switch (page.format()) {
    case QImage::Format_Mono:
    case QImage::Format_Grayscale8:
    case QImage::Format_Indexed8:
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
        break;
    default:
        page = page.convertToFormat(page.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        if (page.isNull())
            return result(imaging::code::NoMemory);
    }
    fhBitmap.SetImage(page);
    fhBitmap.SetViewPerspective(imaging::TopLeft);
    fhBitmap.SetResolution(static_cast<int>(std::lround(page.dotsPerMeterX() * 0.0254)),
                           static_cast<int>(std::lround(page.dotsPerMeterY() * 0.0254)));
    return result(imaging::code::Success);
}

bool TNXWLEADImage::Copy(int)
{
    return result(imaging::CopyToClipboard(fhBitmap));
}

bool TNXWLEADImage::ClipboardReady() const
{
    return imaging::ClipboardReady();
}

bool TNXWLEADImage::CopyFromClipboard()
{
    FreeBitmap();
    return result(imaging::PasteFromClipboard(fhBitmap));
}

bool TNXWLEADImage::CreateBackupBitmap()
{
    if (!fhBitmap.IsAllocated())
        return false;
    if (fhBackupBitmap.IsAllocated())
        return true;
    fhBackupBitmap = fhBitmap; // the pixels are shared until one of the two changes
    return true;
}

bool TNXWLEADImage::RestoreFromBackupBitmap()
{
    if (!fhBitmap.IsAllocated() || !fhBackupBitmap.IsAllocated())
        return false;
    fhBitmap = fhBackupBitmap;
    return true;
}

void TNXWLEADImage::ReleaseBackupBitmap()
{
    fhBackupBitmap.Free();
}

void TNXWLEADImage::FreeBitmap()
{
    fhBitmap.Free();
}

bool TNXWLEADImage::LEADToBitmap(QImage &ABitmap)
{
    if (!fhBitmap.IsAllocated())
        return false;
    // The viewers paint 8-bit pages directly, so the drawing bitmap shares the page's pixels; a bilevel page is
    // painted from its bits, never expanded for the screen.
    // A page drawn on request gives its reduced copy: the viewers draw the rest when they zoom in.
    ABitmap = fhBitmap.Shown();
    return result(imaging::code::Success);
}

void TNXWLEADImage::UpdateDrawingBitmap()
{
    LEADToBitmap(fDrawingBitmap);
}

// --- Painting.

namespace {

QRectF toRectF(const TRect &r)
{
    return QRectF(r.Left, r.Top, r.Width(), r.Height());
}

// Screen pixels whose centres the page covers when `source` of a W x H page is stretched onto `dest`.
QRect paintedPixels(const QRectF &source, const QRectF &dest, int W, int H)
{
    if (source.width() <= 0 || source.height() <= 0 || W <= 0 || H <= 0)
        return {};
    const double kx = dest.width() / source.width(), ky = dest.height() / source.height();
    const QRectF page(dest.left() - source.left() * kx, dest.top() - source.top() * ky, W * kx, H * ky);
    const QRectF area = dest.intersected(page);
    const int x0 = static_cast<int>(std::ceil(area.left() - 0.5)), x1 = static_cast<int>(std::ceil(area.right() - 0.5));
    const int y0 = static_cast<int>(std::ceil(area.top() - 0.5)), y1 = static_cast<int>(std::ceil(area.bottom() - 0.5));
    return x1 > x0 && y1 > y0 ? QRect(x0, y0, x1 - x0, y1 - y0) : QRect();
}

} // namespace

bool TNXWLEADImage::DrawingPart() const
{
    return fViewPart.Watcher != nullptr;
}

bool TNXWLEADImage::DrawingMagnifiedPart() const
{
    return fMagnifiedPart.Watcher != nullptr;
}

void TNXWLEADImage::requestPart(PartSlot &slot, qint64 page, const QSize &frame, const QRect &part)
{
    if (slot.Watcher && slot.Wanted.Page == page && slot.Wanted.Frame == frame && slot.Wanted.Part.contains(part))
        return; // already on its way
    // The view has moved on: a request not yet begun is skipped, one being drawn is dropped when it ends.
    if (slot.Cancel)
        slot.Cancel->store(true);
    slot.Watcher.reset();
    slot.Wanted = ZoomedPart{page, frame, part, QImage()};
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    auto promise = std::make_shared<QPromise<QImage>>();
    slot.Cancel = cancel;
    slot.Watcher = std::make_unique<QFutureWatcher<QImage>>();
    QFutureWatcher<QImage> *watcher = slot.Watcher.get();
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] { partArrived(watcher); });
    watcher->setFuture(promise->future());
    promise->start();
    // The page's drawer is shared with the copy taken here, which keeps it alive whatever happens to this image.
    partPool().start([promise, cancel, bitmap = fhBitmap, frame, part]() mutable {
        try {
            if (!cancel->load()) {
                QImage drawn = bitmap.DrawRegion(frame, part);
                if (!drawn.isNull() && !cancel->load())
                    promise->addResult(std::move(drawn));
            }
        } catch (...) {
            // Nothing arrives: the scaled copy stays on screen, as for a part that could not be drawn.
        }
        promise->finish();
        // This copy may hold the last hold on the page's PDF document: it is let go on the program's own thread,
        // where the document was opened, never here.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [kept = std::move(bitmap)] { Q_UNUSED(kept); }, Qt::QueuedConnection);
    });
}

void TNXWLEADImage::partArrived(QFutureWatcher<QImage> *watcher)
{
    PartSlot *slot = watcher == fViewPart.Watcher.get()        ? &fViewPart
                     : watcher == fMagnifiedPart.Watcher.get() ? &fMagnifiedPart
                                                               : nullptr;
    if (!slot)
        return;
    const QFuture<QImage> future = watcher->future();
    ZoomedPart arrived = std::move(slot->Wanted);
    slot->Wanted = ZoomedPart();
    slot->Cancel.reset();
    // Its own signal is being delivered: it goes once that is over.
    slot->Watcher.release()->deleteLater();
    if (future.resultCount() == 0 || !fhBitmap.IsDrawnOnRequest() || arrived.Page != fhBitmap.Shown().cacheKey())
        return;
    arrived.Image = future.result();
    slot->Have = std::move(arrived);
    if (slot == &fMagnifiedPart) {
        Q_EMIT MagnifiedPartDrawn();
        return;
    }
    Q_EMIT PartDrawn();
    update();
}

QRect TNXWLEADImage::paintPage(QPainter &painter, imaging::PageRenderer &renderer, const QImage &picture,
                               const QRectF &src, const QRectF &dest, const QRect &clip, const PartRequest &background)
{
    for (PartSlot *slot : {&fViewPart, &fMagnifiedPart})
        if (!slot->Have.Image.isNull() &&
            (!fhBitmap.IsDrawnOnRequest() || slot->Have.Page != fhBitmap.Shown().cacheKey()))
            slot->Have = ZoomedPart(); // of a page no longer shown
    if (picture.isNull())
        return {};
    if (!fhBitmap.IsDrawnOnRequest() || picture.cacheKey() != fhBitmap.Shown().cacheKey() || src.width() <= 0 ||
        src.height() <= 0) {
        renderer.Paint(painter, picture, src, dest, clip);
        return paintedPixels(src, dest, picture.width(), picture.height());
    }
    // A page drawn on request holds a copy reduced to the size it was first shown at; the page's own frame (the
    // source rectangle) stays the full page's.
    const int W = fhBitmap.Width(), H = fhBitmap.Height();
    const double sx = double(picture.width()) / W, sy = double(picture.height()) / H;
    const QRect area = paintedPixels(src, dest, W, H) & clip;
    // What is drawn is drawn for the device's own pixels (twice the painter's units each way at 200 %), so the page
    // is as sharp there as at 100 %; the painter's units stay those of the callers.
    const double ratio = imaging::DeviceRatio(painter);
    const auto toDevice = [ratio](const QRectF &r) {
        return QRectF(r.left() * ratio, r.top() * ratio, r.width() * ratio, r.height() * ratio);
    };
    // Pixels of an image onto the device's pixels one to one, the first at device pixel `at`.
    const auto drawAt = [&painter, ratio](const QPoint &at, const QImage &image, const QRect &part) {
        painter.drawImage(QRectF(at.x() / ratio, at.y() / ratio, part.width() / ratio, part.height() / ratio), image,
                          QRectF(part));
    };
    const QRectF destPixels = toDevice(dest);
    const QRect areaPixels = paintedPixels(src, destPixels, W, H) & toDevice(QRectF(clip)).toAlignedRect();
    const double kx = destPixels.width() / src.width(), ky = destPixels.height() / src.height();
    const QRectF reduced(src.left() * sx, src.top() * sy, src.width() * sx, src.height() * sy);
    constexpr double kSlack = 1.0001;
    const QPoint origin(static_cast<int>(std::lround(destPixels.left() - src.left() * kx)),
                        static_cast<int>(std::lround(destPixels.top() - src.top() * ky)));
    if (!areaPixels.isEmpty() && std::abs(kx / sx - 1) < 1e-9 && std::abs(ky / sy - 1) < 1e-9) {
        // Shown at the size the copy was drawn at (the page fitted into the screen): its pixels as they are.
        const QPoint at(static_cast<int>(std::lround(destPixels.left() - reduced.left())),
                        static_cast<int>(std::lround(destPixels.top() - reduced.top())));
        const QRect part = areaPixels.translated(-at) & picture.rect();
        drawAt(part.topLeft() + at, picture, part);
        return area;
    }
    if (areaPixels.isEmpty() || (kx <= sx * kSlack && ky <= sy * kSlack)) {
        renderer.Paint(painter, picture, reduced, dest, clip);
        return area;
    }
    // Zoomed in past the reduced copy: only the part in view is drawn, at the zoom's own resolution.
    const QSize frame(static_cast<int>(std::lround(W * kx)), static_cast<int>(std::lround(H * ky)));
    const QRect part = areaPixels.translated(-origin) & QRect(QPoint(0, 0), frame);
    if (background.Slot && !part.isEmpty()) {
        const qint64 page = picture.cacheKey();
        const ZoomedPart &have = background.Slot->Have;
        if (have.Page == page && have.Frame == frame && have.Part.contains(part)) {
            drawAt(part.topLeft() + origin, have.Image, part.translated(-have.Part.topLeft()));
            return area;
        }
        // Until the sharp part arrives, the copy shown at fit stands in, scaled. What is asked for is all of the
        // page the painter's device shows, so that the strips a pan uncovers are not drawn one by one.
        renderer.Paint(painter, picture, reduced, dest, clip);
        QRect shown = part;
        if (const QPaintDevice *device = painter.device(); device && painter.transform().isIdentity())
            shown |= (paintedPixels(src, destPixels, W, H) &
                      toDevice(QRectF(QPointF(0, 0), imaging::LogicalSize(*device))).toAlignedRect())
                         .translated(-origin) &
                     QRect(QPoint(0, 0), frame);
        const QSize m = (background.Margin.expandedTo(QSize(0, 0)).toSizeF() * ratio).toSize();
        shown = shown.adjusted(-m.width(), -m.height(), m.width(), m.height()) & QRect(QPoint(0, 0), frame);
        requestPart(*background.Slot, page, frame, shown);
        return area;
    }
    QImage drawn;
    if (!part.isEmpty())
        drawn = fhBitmap.DrawRegion(frame, part);
    if (drawn.isNull())
        renderer.Paint(painter, picture, reduced, dest, clip); // what can be shown: the reduced copy stretched
    else
        drawAt(part.topLeft() + origin, drawn, drawn.rect());
    return area;
}

bool TNXWLEADImage::PaintDC(QPainter &hDevContext, const TRect &ASrcRect, const TRect &ADestRect, const TRect &)
{
    if (!fhBitmap.IsAllocated())
        return false;
    const QRectF src = toRectF(ASrcRect), dest = toRectF(ADestRect);
    const QRect clip = dest.toAlignedRect();
    const QImage &page = fhBitmap.Shown();
    if (page.cacheKey() == fDrawingBitmap.cacheKey()) {
        paintPage(hDevContext, fRenderer, page, src, dest, clip, PartRequest());
    } else {
        imaging::PageRenderer once;
        paintPage(hDevContext, once, page, src, dest, clip, PartRequest());
    }
    return result(imaging::code::Success);
}

bool TNXWLEADImage::PaintCanvas(QPainter &ACanvas, const TRect &ASrcRect, const TRect &ADestRect,
                                const TRect &AClientRect, bool InBackground)
{
    paintCanvas(ACanvas, toRectF(ASrcRect), toRectF(ADestRect), ToQRect(AClientRect),
                {InBackground ? &fViewPart : nullptr, {}});
    return true;
}

void TNXWLEADImage::PaintMagnified(QPainter &ACanvas, const TRect &ASrcRect, const TRect &ADestRect)
{
    const QRect client = ToQRect(ADestRect);
    // The pointer moves on by about a magnifier's size before it leaves the part asked for.
    paintCanvas(ACanvas, toRectF(ASrcRect), toRectF(ADestRect), client, {&fMagnifiedPart, client.size()});
}

void TNXWLEADImage::paintCanvas(QPainter &canvas, const QRectF &src, const QRectF &dest, const QRect &client,
                                const PartRequest &background)
{
    const QRect painted = paintPage(canvas, fRenderer, fDrawingBitmap, src, dest, client, background);
    // Everything of the client the page does not cover takes the image's colour, so no stale pixels remain beside
    // or beyond the page (also where the source reaches past the page's edges).
    QRegion rest(client);
    rest -= QRegion(painted);
    for (const QRect &r : rest)
        canvas.fillRect(r, fColor);
}

void TNXWLEADImage::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    // DrawCanvas answers only while this paint runs, however it ends.
    const tvxl::Temporarily<QPainter *> canvas(fCanvas, &p);
    const int bw = BitmapWidth(), bh = BitmapHeight();
    if (bw <= 0 || bh <= 0 || width() <= 0 || height() <= 0 || fDrawingBitmap.isNull()) {
        // An empty image has no aspect to keep: the background only.
        p.fillRect(event->rect(), fColor);
        return;
    }
    TRect dest = Rect(0, 0, width(), height());
    if (static_cast<double>(bh) / height() > static_cast<double>(bw) / width())
        dest.Right = dest.Left + static_cast<int>(std::trunc(static_cast<double>(height()) * bw / bh));
    else
        dest.Bottom = dest.Top + static_cast<int>(std::trunc(static_cast<double>(width()) * bh / bw));
    const QRect clip = event->rect();
    PaintCanvas(p, Rect(0, 0, bw - 1, bh - 1), dest, Rect(clip.left(), clip.top(), clip.right() + 1, clip.bottom() + 1));
}

void TNXWLEADImage::UpdateDPI(int DPIX, int DPIY)
{
    fhBitmap.SetResolution(DPIX, DPIY);
}

bool TNXWLEADImage::ForceRepaint()
{
    update();
    return true;
}

bool TNXWLEADImage::QueryNewPalette()
{
    // True-colour displays have no palette to realise, so no entry ever changes.
    return false;
}

int TNXWLEADImage::DoMessage(const QString &ACaption, const QString &AMessage, TMsgDlgType AMessageType,
                             TMsgDlgButtons AButtonSet, int AHelpContext, TMsgDlgBtn ADefaultButton)
{
    qint32 answer = 0;
    if (OnMessageEvent)
        OnMessageEvent(ACaption, AMessage, AMessageType, AButtonSet, AHelpContext, ADefaultButton, answer, this);
    return answer;
}

void TNXWLEADImage::Assign(const TNXWLEADImage &Value)
{
    FreeBitmap();
    fhBitmap = Value.fhBitmap;
    AutoRepaint = Value.AutoRepaint;
    AutoSetRects = Value.AutoSetRects;
    fDisplayMode = Value.fDisplayMode;
    EnableProgressEvent = Value.EnableProgressEvent;
    fFileInfo = Value.fFileInfo;
    FFullFileName = Value.FFullFileName;
    Floater = Value.Floater;
    fLoadOptions = Value.fLoadOptions;
    fPaintDither = Value.fPaintDither;
    PaintPalette = Value.PaintPalette;
    PaintScaling = Value.PaintScaling;
    PaintSizeMode = Value.PaintSizeMode;
    RasterizeViewMode = Value.RasterizeViewMode;
    fUseGDIPlus = Value.fUseGDIPlus;
    if (fhBitmap.IsAllocated())
        fhBitmap.SetViewPerspective(Value.fhBitmap.ViewPerspective());
}

void TNXWLEADImage::PrepareDisplay()
{
    fRenderer.Prepare(fDrawingBitmap);
}

qint64 TNXWLEADImage::MemoryUsed() const
{
    // What is held, never what asking would make: a packed page counts its bits (and its expansion only once a
    // caller has made it).
    const auto held = [](const imaging::Bitmap &b) {
        qint64 bytes = b.Shown().sizeInBytes();
        if ((b.IsPacked() || b.IsDrawnOnRequest()) && b.IsExpanded())
            bytes += b.Image().sizeInBytes();
        return bytes;
    };
    const qint64 page = fhBitmap.Shown().cacheKey();
    qint64 n = held(fhBitmap) + fRenderer.MemoryUsed() + fViewPart.Have.Image.sizeInBytes() +
               fMagnifiedPart.Have.Image.sizeInBytes();
    if (fDrawingBitmap.cacheKey() != page)
        n += fDrawingBitmap.sizeInBytes();
    if (fhBackupBitmap.Shown().cacheKey() != page)
        n += held(fhBackupBitmap);
    return n;
}
