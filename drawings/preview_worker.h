#pragma once
// Reads a raster page for the open dialog's preview off the GUI thread, so browsing stays responsive while a large
// sheet decodes. One job runs at a time; a newer request makes every older one moot: a queued job is skipped and a
// running job's result is dropped. Results come back on the owner's thread.

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QThreadPool>
#include <atomic>
#include <functional>
#include <memory>

#include "platform/cad/load.h"
#include "platform/imaging/imaging.h"

struct TRasterPreview
{
    quint64 Request = 0;
    QString FileName;
    int Page = 1;
    // imaging::code::Success, or the failing code; kUnequalResolution when the file was refused for its resolutions.
    int Code = imaging::code::Failure;
    imaging::FileInfo Info; // as the file describes itself (resolutions, bits, page count)
    imaging::Bitmap Bitmap; // the page at 8 bits per pixel, top-left view perspective
    // The reduced copy a preview of the requested size paints from, built with the page; null when none was asked.
    std::shared_ptr<imaging::PageRenderer> Display;
};

constexpr int kUnequalResolution = 1000;

// A page of a PDF drawn for the preview: its frame is the one the preview image chose (the whole page at DPI), and it
// is drawn at the size it is shown at, as the page image draws it.
struct TPdfPreview
{
    quint64 Request = 0;
    QString FileName;
    int Page = 1;
    int DPI = 0;
    QSize Frame;   // the whole page at DPI
    QImage Drawn;  // 24 bits per pixel on white, the page fitted into the screen; null when it could not be drawn
    QString Error; // the renderer's reason when it could not
    std::shared_ptr<imaging::PageRenderer> Display;
};

// A CAD drawing read for the preview into a drawing of its own; null with the reader's reason when it could not.
struct TCadPreview
{
    quint64 Request = 0;
    QString FileName;
    cad::TDrawingPtr Drawing;
    QString Error;
};

class TPreviewWorker : public QObject
{
    Q_OBJECT

public:
    explicit TPreviewWorker(QObject *parent = nullptr);
    // Waits for a running job; its result is dropped.
    ~TPreviewWorker() override;

    // Reads page Page of FileName; answers the request's number. With a DisplaySize, the reduced copy a preview of
    // that size paints from is built too, so its first paint does not build it on the GUI thread.
    quint64 RequestRaster(const QString &FileName, int Page, QSize DisplaySize = QSize());
    // Draws page Page of the PDF FileName at DPI into a Frame of that many pixels (above 72 dpi at half the
    // resolution, stretched, as the preview image draws pages), with its own renderer.
    quint64 RequestPdf(const QString &FileName, int Page, int DPI, QSize Frame, QSize DisplaySize = QSize());
    // Reads the CAD file FileName with Options. A missing-reference question the reader asks is put to
    // Options.OnXRefResolve on this object's thread while the read waits; a newer request or Cancel stops the read
    // and its question goes unasked (the reference stays unresolved).
    quint64 RequestCad(const QString &FileName, cad::TLoadOptions Options);
    // Drops whatever is queued or running.
    void Cancel();
    // A request is waiting for its result.
    bool Busy() const { return fPending; }

Q_SIGNALS:
    // Only for the newest request.
    void RasterReady(const TRasterPreview &Result);
    void PdfReady(const TPdfPreview &Result);
    void CadReady(const TCadPreview &Result);

private:
    // Runs job on the pool unless a newer request came first, and hands its result to deliver on this thread
    // unless a newer request came meanwhile.
    template <class Result> void run(quint64 request, std::function<Result()> job,
                                     void (TPreviewWorker::*signal)(const Result &));
    static TPdfPreview DrawPdf(quint64 Request, const QString &FileName, int Page, int DPI, QSize Frame,
                               QSize Shown, QSize DisplaySize);
    static TRasterPreview ReadRaster(quint64 Request, const QString &FileName, int Page, QSize DisplaySize);
    // A new request number; the read still running for an older one is told to stop.
    quint64 NextRequest();
    // On the worker: asks ask on this object's thread and waits for the answer, or for cancelled.
    bool AskOnOwnerThread(quint64 request, const std::shared_ptr<std::atomic<bool>> &cancelled,
                          const std::function<bool(QString &)> &ask, QString &fileName);

    QThreadPool fPool;
    std::atomic<quint64> fLatest{0};
    // Raised to stop the CAD read of the newest request.
    std::shared_ptr<std::atomic<bool>> fCadCancel;
    bool fPending = false;
};
