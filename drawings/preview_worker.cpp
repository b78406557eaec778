/*
 * Runs preview jobs for raster pages, PDF pages and CAD drawings on a one-thread pool and hands
 * their results back as signals on the owner's thread. Each request takes a new number in fLatest.
 * run checks that number before a job starts and again when its result arrives, so only the newest
 * request is delivered. A CAD read also gets a cancel flag that NextRequest raises, and its
 * missing-reference questions are sent to the owner's thread while the worker waits. ReadRaster
 * and DrawPdf are static and build their results only from their arguments.
 */
#include "drawings/preview_worker.h"

#include <QMetaObject>
#include <QPointer>
#include <QRectF>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>

#include "platform/pdf/pdf_renderer.h"
#include "platform/vcl/screen.h"
#include "viewers/vector_image.h"

TPreviewWorker::TPreviewWorker(QObject *parent) : QObject(parent)
{
    // A single thread runs jobs in queue order, so an older job never runs beside a newer one.
    fPool.setMaxThreadCount(1);
}

TPreviewWorker::~TPreviewWorker()
{
    Cancel();
    // Cancel raises a CAD read's cancel flag, so a read waiting on a question in AskOnOwnerThread
    // gives up within one 20 ms poll instead of waiting for this thread, which is blocked here.
    fPool.waitForDone();
}

template <class Result>
void TPreviewWorker::run(quint64 request, std::function<Result()> job, void (TPreviewWorker::*signal)(const Result &))
{
    fPending = true;
    fPool.start([this, request, job = std::move(job), signal] {
        if (request != fLatest)
            return; // overtaken while queued
        Result result = job();
        // Delivered through the event loop; dropped if the worker is gone by then.
        QMetaObject::invokeMethod(
            this,
            [this, signal, result = std::move(result)] {
                if (result.Request != fLatest)
                    return;
                fPending = false;
                Q_EMIT(this->*signal)(result);
            },
            Qt::QueuedConnection);
    });
}

quint64 TPreviewWorker::NextRequest()
{
    // Only the newest CAD read's flag is held here; an older one was already raised and dropped
    // when its successor was numbered.
    if (fCadCancel)
        *fCadCancel = true;
    fCadCancel.reset();
    return ++fLatest;
}

void TPreviewWorker::Cancel()
{
    NextRequest();
}

quint64 TPreviewWorker::RequestRaster(const QString &FileName, int Page, QSize DisplaySize)
{
    const quint64 request = NextRequest();
    run<TRasterPreview>(
        request, [=] { return ReadRaster(request, FileName, Page, DisplaySize); }, &TPreviewWorker::RasterReady);
    return request;
}

quint64 TPreviewWorker::RequestPdf(const QString &FileName, int Page, int DPI, QSize Frame, QSize DisplaySize)
{
    const quint64 request = NextRequest();
    // Drawn at the size it is shown at, as the page image draws it; the screen is asked here, on the owner's thread.
    const QSize Shown = ShownSizeOnScreen(Frame);
    run<TPdfPreview>(
        request, [=] { return DrawPdf(request, FileName, Page, DPI, Frame, Shown, DisplaySize); },
        &TPreviewWorker::PdfReady);
    return request;
}

quint64 TPreviewWorker::RequestCad(const QString &FileName, cad::TLoadOptions Options)
{
    const quint64 request = NextRequest();
    // Shared by this object, the job and the question wrapper, so the flag outlives whichever of
    // them finishes first.
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    fCadCancel = cancelled;
    if (Options.OnXRefResolve)
        Options.OnXRefResolve = [this, request, cancelled, ask = std::move(Options.OnXRefResolve)](QString &name) {
            return AskOnOwnerThread(request, cancelled, ask, name);
        };
    // Fonts are never asked about, so no question about one needs the owner's thread.
    Options.OnSHXResolve = nullptr;
    run<TCadPreview>(
        request,
        [request, FileName, cancelled, Options = std::move(Options)]() mutable {
            // The raw pointer stays valid because the job's captured shared pointer owns the flag
            // until the job returns.
            Options.Cancel = cancelled.get();
            TCadPreview r;
            r.Request = request;
            r.FileName = FileName;
            try {
                r.Drawing = cad::Load(FileName, Options);
            } catch (const std::exception &e) {
                r.Drawing.reset();
                // Only std::exception is caught; its message becomes Error and Drawing is left
                // null.
                r.Error = QString::fromUtf8(e.what());
            }
            return r;
        },
        &TPreviewWorker::CadReady);
    return request;
}

bool TPreviewWorker::AskOnOwnerThread(quint64 request, const std::shared_ptr<std::atomic<bool>> &cancelled,
                                      const std::function<bool(QString &)> &ask, QString &fileName)
{
    struct Question
    {
        std::mutex Lock;
        std::condition_variable Answered;
        bool Done = false;
        bool Resolved = false;
        QString Name;
    };
    // Held by a shared pointer because the worker may return on cancel before the owner's thread
    // runs the lambda, which still writes into it.
    auto question = std::make_shared<Question>();
    question->Name = fileName;
    // Dropped unasked when the worker is gone before the owner's thread gets to it; the read then stops below.
    QMetaObject::invokeMethod(
        this,
        [this, request, cancelled, ask, question] {
            // The owner's callback edits its own copy; the lock guards only the hand-over in each
            // direction.
            QString name;
            {
                const std::lock_guard lock(question->Lock);
                name = question->Name;
            }
            // A question of a read already overtaken is not put to the estimator.
            const bool resolved = !*cancelled && request == fLatest && ask(name);
            {
                const std::lock_guard lock(question->Lock);
                question->Name = name;
                question->Resolved = resolved;
                question->Done = true;
            }
            question->Answered.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(question->Lock);
    // The owner may cancel while its answer is still to come: the read must not wait for it then.
    while (!question->Done)
        if (*cancelled)
            return false;
        else
            question->Answered.wait_for(lock, std::chrono::milliseconds(20));
    // Reached only once answered; the name is handed back as ask left it, even when Resolved is
    // false.
    fileName = question->Name;
    return question->Resolved;
}

namespace {

// The page fitted into a preview of that size, keeping its aspect, as the preview image paints it.
std::shared_ptr<imaging::PageRenderer> prepareDisplay(const QImage &page, QSize size)
{
    const int bw = page.width(), bh = page.height();
    // A page of one pixel or less in a side would leave an empty source rectangle, since it runs
    // to bw - 1 and bh - 1.
    if (!size.isValid() || size.isEmpty() || bw <= 1 || bh <= 1)
        return nullptr;
    QRectF dest(0, 0, size.width(), size.height());
    // Example: a 2000 x 1000 page in a 400 x 300 preview compares 3.33 with 5, so the height is
    // cut to trunc(400 * 1000 / 2000) = 200 and dest becomes 400 x 200.
    if (static_cast<double>(bh) / size.height() > static_cast<double>(bw) / size.width())
        dest.setWidth(std::trunc(static_cast<double>(size.height()) * bw / bh));
    else
        dest.setHeight(std::trunc(static_cast<double>(size.width()) * bh / bw));
    auto display = std::make_shared<imaging::PageRenderer>();
    display->PrepareFor(page, QRectF(0, 0, bw - 1, bh - 1), dest);
    return display;
}

} // namespace

TRasterPreview TPreviewWorker::ReadRaster(quint64 Request, const QString &FileName, int Page, QSize DisplaySize)
{
    TRasterPreview r;
    r.Request = Request;
    r.FileName = FileName;
    r.Page = Page;
    try {
        r.Code = imaging::ReadFileInfo(FileName, r.Info);
        if (r.Code != imaging::code::Success)
            return r;
        // Pages whose two resolutions differ are refused before any pixels are loaded.
        if (r.Info.XResolution != r.Info.YResolution) {
            r.Code = kUnequalResolution;
            return r;
        }
        imaging::FileInfo pageInfo;
        r.Code = imaging::LoadBitmap(FileName, r.Info.BitsPerPixel, Page, r.Bitmap, pageInfo);
        if (r.Code != imaging::code::Success)
            return r;
        if (r.Bitmap.ViewPerspective() != imaging::TopLeft)
            r.Code = imaging::ChangeViewPerspective(r.Bitmap, imaging::TopLeft);
        // Each step runs only while the previous one succeeded; a page not already at 8 bits is
        // reduced to 8-bit grey when it is grey, else to 8-bit colour.
        if (r.Code == imaging::code::Success && r.Bitmap.BitsPerPixel() != 8)
            r.Code = imaging::IsGreyScale(r.Bitmap) ? imaging::GreyScale(r.Bitmap, 8)
                                                    : imaging::ColourRes(r.Bitmap, 8);
        if (r.Code == imaging::code::Success)
            r.Display = prepareDisplay(r.Bitmap.DisplayImage(), DisplaySize);
    } catch (...) {
        // A decoder that throws (memory) must not take the worker thread down.
        r.Code = imaging::code::NoMemory;
    }
    // A failed result carries no partly converted bitmap.
    if (r.Code != imaging::code::Success)
        r.Bitmap.Free();
    return r;
}

TPdfPreview TPreviewWorker::DrawPdf(quint64 Request, const QString &FileName, int Page, int DPI, QSize Frame,
                                    QSize Shown, QSize DisplaySize)
{
    TPdfPreview r;
    r.Request = Request;
    r.FileName = FileName;
    r.Page = Page;
    r.DPI = DPI;
    r.Frame = Frame;
    try {
        PdfPageRenderer renderer;
        if (!renderer.LoadFile(FileName)) {
            r.Error = renderer.LastError();
            return r;
        }
        // Multiplied in 64 bits, so a huge frame cannot overflow int before the comparison.
        if (qint64(Frame.width()) * Frame.height() > PdfPageRenderer::MaxPixels()) {
            r.Error = QStringLiteral("The page is too large to render: %1 x %2 pixels.")
                          .arg(Frame.width())
                          .arg(Frame.height());
            return r;
        }
        if (!Shown.isEmpty() && !Frame.isEmpty())
            r.Drawn = renderer.Render(Page, double(DPI) * Shown.width() / Frame.width(), Shown);
        if (r.Drawn.isNull()) {
            r.Error = renderer.LastError();
            return r;
        }
        if (r.Drawn.format() != QImage::Format_RGB888)
            r.Drawn = r.Drawn.convertToFormat(QImage::Format_RGB888);
        r.Display = prepareDisplay(r.Drawn, DisplaySize);
    } catch (const std::bad_alloc &) {
        r.Drawn = QImage();
        r.Error = QStringLiteral("Not enough memory to draw the page.");
    }
    return r;
}
