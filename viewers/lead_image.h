#pragma once
// One raster drawing page in memory: the page as the imaging layer holds it, its file information, a backup copy,
// and `DrawingBitmap`, the picture the viewers paint from (the page itself for raster files; the PDF page image
// renders into it instead). A loaded page answers as 8 bits per pixel: grey pages as grey, colour pages with a palette
// of their own, and a black-and-white page stays packed at one bit a pixel underneath, an eighth of the memory. A PDF
// page is drawn on request: `DrawingBitmap` holds it at the size it is shown at, the paint draws the part in view at
// the zoom's resolution when zoomed in further, and the page's frame (its size in page pixels) never changes.
// Every imaging call leaves its return code in the last error (1 success, negative failure) and answers success as
// a Boolean; nothing here raises.

#include "core/vocabulary.h"
#include "platform/imaging/imaging.h"
#include "platform/vcl/rect.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>

class QPainter;
template <typename T>
class QFutureWatcher;

// Progress of a long page operation: Percent done; setting Cancel stops it.
using TNXWLEADProgressEvent = std::function<void(int Percent, bool &Cancel, void *Sender)>;

// The options of the last load.
struct TNXWLoadOptions
{
    int PageNumber = 1;
};

class TNXWLEADImage : public QWidget
{
    Q_OBJECT

public:
    explicit TNXWLEADImage(QWidget *parent = nullptr);
    ~TNXWLEADImage() override;

    TNXWMessageDialogEvent OnMessageEvent;
    TNXWLEADProgressEvent OnProgress;

    // --- Stored settings.
    bool AutoRepaint = false;
    bool AutoSetRects = false;
    bool EnableProgressEvent = false;
    bool Floater = false;
    int PaintPalette = 0;
    bool PaintScaling = false;
    int PaintSizeMode = 0;
    int RasterizeViewMode = 0;
    bool UseGDIPlus() const { return fUseGDIPlus; }
    void SetUseGDIPlus(bool value);
    bool AntiAliasing() const { return fAntiAliasing; }
    void SetAntiAliasing(bool value) { fAntiAliasing = value; }
    bool Dithering() const { return fDithering; }
    void SetDithering(bool value) { fDithering = value; }
    // Fills the parts of a paint the page does not cover.
    QColor Color() const { return fColor; }
    void SetColor(const QColor &value);

    // --- The page.
    const QImage &DrawingBitmap() const { return fDrawingBitmap; }
    QImage &DrawingBitmap() { return fDrawingBitmap; }
    void SetDrawingBitmap(const QImage &value) { fDrawingBitmap = value; }
    imaging::Bitmap &BitmapHdl() { return fhBitmap; }
    const imaging::Bitmap &BitmapHdl() const { return fhBitmap; }
    void SetBitmapHdl(const imaging::Bitmap &value) { fhBitmap = value; }
    const imaging::Bitmap &BackupBitmapHdl() const { return fhBackupBitmap; }
    imaging::FileInfo &FileInfo() { return fFileInfo; }
    const imaging::FileInfo &FileInfo() const { return fFileInfo; }
    void SetFileInfo(const imaging::FileInfo &value) { fFileInfo = value; }
    const TNXWLoadOptions &LoadOptions() const { return fLoadOptions; }

    // A copy of the page at 1:1 (null, and last error -2, without a page).
    QImage Bitmap();
    int BitmapBits() const;
    int BitmapWidth() const;
    int BitmapHeight() const;
    int BitmapXRes() const;
    void SetBitmapXRes(int value);
    int BitmapYRes() const;
    void SetBitmapYRes(int value);
    int DisplayMode() const { return fDisplayMode; }
    void SetDisplayMode(int value);
    int PaintDither() const { return fPaintDither; }
    void SetPaintDither(int value);
    // The painter the image's own paint uses; valid only while the image paints itself.
    QPainter *DrawCanvas() const { return fCanvas; }
    int ColorCount() const;
    virtual QString ErrorMsg() const;
    QString FileName() const { return fFileInfo.Name; }
    void SetFileName(const QString &value);
    QString FullFileName() const { return FFullFileName; }
    void SetFullFileName(const QString &value) { FFullFileName = value; }
    int InfoBits() const { return fFileInfo.BitsPerPixel; }
    int InfoFormat() const { return fFileInfo.Format; }
    int InfoHeight() const { return fFileInfo.Height; }
    qint64 InfoSizeMem() const { return fFileInfo.SizeMem; }
    int InfoWidth() const { return fFileInfo.Width; }
    int InfoXRes() const { return fFileInfo.XResolution; }
    int InfoYRes() const { return fFileInfo.YResolution; }
    virtual int InfoTotalPages() const;
    virtual int Page() const;
    virtual void SetPage(int value);
    int IsGrayScaleBitmap() const;
    // The last return code negated: success reads -1, a failure its code's absolute value.
    int LastError() const { return -fLastError; }
    // The last return code itself.
    int LastReturnCode() const { return fLastError; }
    // The imaging kit's own PDF engine: an option of the whole kit, not of one image.
    bool UsePDFEngine() const;
    void SetUsePDFEngine(bool value);
    int ViewPerspective() const;
    void SetViewPerspective(int value);

    // --- Operations.
    virtual bool LoadFile(const QString &sFileName, int iPage);
    virtual bool Load(const QString &sFileName, int iBitsPerPixel, int iPage, int iPages);
    bool GetFileInfo(const QString &sName, int iPage);
    void UpdateFileInfo(const QString &Filename, int iPage, int iPageCount);
    bool ChangeTo8Bit();
    bool ColorResBitmap(int nBits);
    bool Grayscale(int nValue);
    // Turns the page by hundredths of a degree, clockwise on screen for positive angles.
    bool RotateBitmap(int theAngle, TColor FillColor);
    bool Size(int X, int Y, int Resample);
    bool Sharpen(int iChange);
    bool Save(const QString &sFileName, int iFormat, int iBitsPerPixel, int iQuality, int iFlags);
    // Takes a screen bitmap as the page, releasing the page held before.
    bool SetDDB(const QImage &theDDB);
    bool Copy(int iFlags);
    bool ClipboardReady() const;
    bool CopyFromClipboard();
    bool CreateBackupBitmap();
    bool RestoreFromBackupBitmap();
    void ReleaseBackupBitmap();
    void FreeBitmap();
    bool LEADToBitmap(QImage &ABitmap);
    void UpdateDrawingBitmap();
    // Paints the page's source rectangle into the destination rectangle (printing and previews).
    bool PaintDC(QPainter &hDevContext, const TRect &ASrcRect, const TRect &ADestRect, const TRect &AClipRect);
    // Paints from DrawingBitmap, stretched with averaging, and fills the rest of AClientRect with Color. With
    // InBackground, a page drawn on request that is zoomed in past its shown copy is painted from that copy,
    // scaled, while the part in view is drawn sharp on a worker thread; PartDrawn tells when it can be painted.
    bool PaintCanvas(QPainter &ACanvas, const TRect &ASrcRect, const TRect &ADestRect, const TRect &AClientRect,
                     bool InBackground = false);
    // Paints the source rectangle into the destination as a magnifier shows it: a page drawn on request that is
    // magnified past its shown copy is painted from that copy, scaled, while the sharp part is drawn on a worker
    // thread, with a magnifier's width and height around it so that the next pointer moves find it drawn;
    // MagnifiedPartDrawn tells when it can be painted. Kept apart from the viewer's own part, so that neither
    // drops the other's.
    void PaintMagnified(QPainter &ACanvas, const TRect &ASrcRect, const TRect &ADestRect);
    // A sharp part asked for by a paint in the background is still being drawn.
    bool DrawingPart() const;
    // The same for the magnifier's part.
    bool DrawingMagnifiedPart() const;
    void UpdateDPI(int DPIX, int DPIY);
    bool ForceRepaint();
    bool QueryNewPalette();
    int DoMessage(const QString &ACaption, const QString &AMessage, TMsgDlgType AMessageType,
                  TMsgDlgButtons AButtonSet, int AHelpContext, TMsgDlgBtn ADefaultButton);
    void Assign(const TNXWLEADImage &Value);
    // Builds the reduced copies the display path paints from, so the first zoomed-out paint does not wait.
    void PrepareDisplay();
    // Takes reduced copies built elsewhere (a worker thread) for the page now in DrawingBitmap; copies made for
    // another page are dropped at the first paint, as any stale ones are.
    void AdoptDisplay(imaging::PageRenderer &&prepared) { fRenderer = std::move(prepared); }
    // Bytes of the page, its drawing bitmap (when not shared with the page) and the display copies.
    qint64 MemoryUsed() const;

Q_SIGNALS:
    // The sharp part the last paint in the background asked for has arrived: painting again shows it.
    void PartDrawn();
    // The same for the last magnified paint.
    void MagnifiedPartDrawn();

protected:
    void paintEvent(QPaintEvent *event) override;
    // For page images that make their page themselves: records a return code of their own.
    void SetLastReturnCode(int code)
    {
        fLastError = code;
        fErrorDetail.clear();
    }
    // A failure to open a file that exists (a folder, no permission): the last return code with the reason, so
    // ErrorMsg names the file and why instead of the bare code's text. False, as every failure.
    bool failOpening(int code, const QString &fileName);

private:
    // A part of a page drawn on request at a zoom past its shown copy: Page is the shown copy's cache key.
    struct ZoomedPart
    {
        qint64 Page = 0;
        QSize Frame;
        QRect Part;
        QImage Image;
    };
    // The sharp part one client of the image (the viewer, the magnifier) paints from, and the one on its way.
    struct PartSlot
    {
        ZoomedPart Have;   // arrived, painted while the page and zoom are the same and it covers what is shown
        ZoomedPart Wanted; // on its way (Image unused)
        std::shared_ptr<std::atomic<bool>> Cancel;
        std::unique_ptr<QFutureWatcher<QImage>> Watcher;
    };
    // How a paint gets a part zoomed past the shown copy: drawn at once, or asked of a slot's worker with a margin
    // (in frame pixels) around what is shown.
    struct PartRequest
    {
        PartSlot *Slot = nullptr;
        QSize Margin; // none when not valid
    };

    // Paints src of the page (page pixels) onto dest, limited to clip, from picture (the drawing bitmap or the page);
    // answers the device pixels the page covers there.
    QRect paintPage(QPainter &painter, imaging::PageRenderer &renderer, const QImage &picture, const QRectF &src,
                    const QRectF &dest, const QRect &clip, const PartRequest &background);
    // PaintCanvas and PaintMagnified: the page painted, the rest of the client filled with the image's colour.
    void paintCanvas(QPainter &canvas, const QRectF &src, const QRectF &dest, const QRect &client,
                     const PartRequest &background);
    // Has `part` of the page (of the shown copy `page`) at `frame` drawn on the worker thread for the slot, dropping
    // the slot's request still on its way for anything else.
    void requestPart(PartSlot &slot, qint64 page, const QSize &frame, const QRect &part);
    void partArrived(QFutureWatcher<QImage> *watcher);
    // Records a return code; true when it is success.
    bool result(int code);
    imaging::Progress progressHandler();

    bool fDithering = true;
    bool fAntiAliasing = true;
    bool fUseGDIPlus = true;
    QColor fColor;
    int fPaintDither = 0;
    QString FFullFileName;
    imaging::FileInfo fFileInfo;
    TNXWLoadOptions fLoadOptions;
    imaging::Bitmap fhBitmap;
    imaging::Bitmap fhBackupBitmap;
    int fDisplayMode = 0;
    int fLastError = 0;
    QString fErrorDetail; // why the last failure happened, where the code alone does not say
    QImage fDrawingBitmap;
    QPainter *fCanvas = nullptr;
    imaging::PageRenderer fRenderer;

    PartSlot fViewPart;
    PartSlot fMagnifiedPart;
};
