#include "drawings/preview_worker.h"

#include <QMetaObject>
#include <QPointer>

TPreviewWorker::TPreviewWorker(QObject *parent) : QObject(parent)
{
    fPool.setMaxThreadCount(1);
}

TPreviewWorker::~TPreviewWorker()
{
    Cancel();
    fPool.waitForDone();
}

quint64 TPreviewWorker::RequestRaster(const QString &FileName, int Page)
{
    const quint64 request = ++fLatest;
    fPending = true;
    fPool.start([this, request, FileName, Page] {
        if (request != fLatest)
            return; // overtaken while queued
        TRasterPreview result = ReadRaster(request, FileName, Page);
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

TRasterPreview TPreviewWorker::ReadRaster(quint64 Request, const QString &FileName, int Page)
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
    } catch (...) {
        // A decoder that throws (memory) must not take the worker thread down.
        r.Code = imaging::code::NoMemory;
    }
    if (r.Code != imaging::code::Success)
        r.Bitmap.Free();
    return r;
}
