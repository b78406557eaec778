#include "drawings/preview_worker.h"

#include <QMetaObject>
#include <QPointer>
#include <QRectF>

#include <cmath>

TPreviewWorker::TPreviewWorker(QObject *parent) : QObject(parent)
{
    fPool.setMaxThreadCount(1);
}

TPreviewWorker::~TPreviewWorker()
{
    Cancel();
    fPool.waitForDone();
}

quint64 TPreviewWorker::RequestRaster(const QString &FileName, int Page, QSize DisplaySize)
{
    const quint64 request = ++fLatest;
    fPending = true;
    fPool.start([this, request, FileName, Page, DisplaySize] {
        if (request != fLatest)
            return; // overtaken while queued
        TRasterPreview result = ReadRaster(request, FileName, Page, DisplaySize);
        // Delivered through the event loop; dropped if the worker is gone by then.
        QMetaObject::invokeMethod(
            this,
            [this, result = std::move(result)] {
                if (result.Request != fLatest)
                    return;
                fPending = false;
                Q_EMIT RasterReady(result);
            },
            Qt::QueuedConnection);
    });
    return request;
}

namespace {

// The page fitted into a preview of that size, keeping its aspect, as the preview image paints it.
void prepareDisplay(TRasterPreview &r, QSize size)
{
    const QImage &page = r.Bitmap.DisplayImage();
    const int bw = page.width(), bh = page.height();
    if (!size.isValid() || size.isEmpty() || bw <= 1 || bh <= 1)
        return;
    QRectF dest(0, 0, size.width(), size.height());
    if (static_cast<double>(bh) / size.height() > static_cast<double>(bw) / size.width())
        dest.setWidth(std::trunc(static_cast<double>(size.height()) * bw / bh));
    else
        dest.setHeight(std::trunc(static_cast<double>(size.width()) * bh / bw));
    r.Display = std::make_shared<imaging::PageRenderer>();
    r.Display->PrepareFor(page, QRectF(0, 0, bw - 1, bh - 1), dest);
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
        if (r.Code == imaging::code::Success && r.Bitmap.BitsPerPixel() != 8)
            r.Code = imaging::IsGreyScale(r.Bitmap) ? imaging::GreyScale(r.Bitmap, 8)
                                                    : imaging::ColourRes(r.Bitmap, 8);
        if (r.Code == imaging::code::Success)
            prepareDisplay(r, DisplaySize);
    } catch (...) {
        // A decoder that throws (memory) must not take the worker thread down.
        r.Code = imaging::code::NoMemory;
    }
    if (r.Code != imaging::code::Success)
        r.Bitmap.Free();
    return r;
}
