#pragma once
// Raster pages for the drawing viewers: what a file holds (format, size, depth, resolution, pages), loading one
// page, the pixel operations the viewers need (8-bit reduction, rotation, resizing, sharpening), PNG output, the
// clipboard, and the display path that paints the visible part of a page at any zoom.
//
// Failures come back as the return codes of the imaging kit the viewers were written against: 1 is success and a
// negative value names the failure, so the viewers' error texts apply unchanged. Callers see Qt types only; which
// decoder reads which format is this folder's business.

#include <QImage>
#include <QRect>
#include <QSizeF>
#include <QRgb>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class QByteArray;
class QPainter;
class QPaintDevice;

namespace imaging {

namespace detail {
struct Rows;
}

// Return codes. Every operation below answers one of these (or another negative kit code).
namespace code {
constexpr int Failure = 0;
constexpr int Success = 1;
constexpr int NoMemory = -1;
constexpr int NoBitmap = -2;
constexpr int FileWrite = -5;
constexpr int FileRead = -7;
constexpr int InvalidFilename = -8;
constexpr int FileFormat = -9;
constexpr int FileNotFound = -10;
constexpr int InvalidParameter = -13;
constexpr int FileOpen = -14;
constexpr int UnknownCompression = -15;
constexpr int FeatureNotSupported = -16;
constexpr int BitsPerPixel = -27;
constexpr int InvalidImageDimensions = -44;
constexpr int UserAbort = -100;
constexpr int ImageEmpty = -144;
constexpr int Unknown = -284;
constexpr int PageNotFound = -310;
constexpr int WmfFilterMissing = -349;
constexpr int ImageSize = -910;
constexpr int EpsFilterMissing = -1550;
constexpr int ConversionTimedOut = -1590; // a converter process (Ghostscript) ran past its time limit and was stopped
constexpr int FileChanged = -1591;        // the file was cut short or rewritten while it was read
} // namespace code

// File formats as InfoFormat reports them. Only PNG's number is fixed by callers (the save format).
enum Format : int {
    FormatUnknown = 0,
    FormatTiff = 1,
    FormatJpeg = 2,
    FormatBmp = 3,
    FormatGif = 4,
    FormatCals = 5,
    FormatPostScript = 6,
    FormatWmf = 7,
    FormatPcx = 8,
    FormatTga = 9,
    FormatPnm = 10,
    FormatOther = 11, // another raster format the decoders read (SGI, Sun raster, XWD, PSD, WebP, ...)
    FormatPdf = 12,   // a PDF page, rendered at 200 dpi
    FormatPng = 75,
};

// View perspectives, as TIFF orientations number them: where the first stored row and column lie on the page.
constexpr int TopLeft = 1;
constexpr int BottomLeft = 4;

// Limits against decompression bombs: a page may hold at most this many pixels, and pages that must pass through
// 32-bit colour (truecolour sources) at most kMaxColourPixels, so a load never asks for more than about 1 GiB.
constexpr std::int64_t kMaxPixels = 600'000'000;
constexpr std::int64_t kMaxColourPixels = 268'435'456;
constexpr int kMaxDimension = 1'000'000;

// What a file says about itself, read without decoding pixels.
struct FileInfo
{
    int Format = FormatUnknown;
    QString Name;             // the file name as given
    qint64 SizeDisk = 0;      // bytes of the file
    qint64 SizeMem = 0;       // bytes of one page at its own depth
    int Width = 0;
    int Height = 0;
    int BitsPerPixel = 0;     // 1, 2, 4, 8, 16, 24, 32, 48 or 64 as stored
    int XResolution = 0;      // dots per inch, 0 when the file names none
    int YResolution = 0;
    int ViewPerspective = TopLeft;
    int PageNumber = 1;       // 1-based
    int TotalPages = 0;
};

// One raster page in memory. Pixels are a QImage in one of Mono (1 bit), Grayscale8, Indexed8 (with its palette),
// RGB32 or ARGB32; copies share the pixels until one of them changes.
//
// A bilevel page brought to 8-bit grey stays packed: it answers as an 8-bit grey page to every caller (depth,
// Image(), pixel colours, operations), but holds one bit a pixel. Image() expands it once, the first time a caller
// really needs 8-bit pixels (a rotation, a save); GreyRow expands single rows; the display path reads the bits.
//
// A page drawn on request (a vector page) answers for its full size but holds only a reduced copy drawn at the size
// it is shown at; any part of it is drawn at any scale on request, and the whole page at 1:1 only the first time a
// caller asks for Image().
class Bitmap
{
public:
    // Draws the part `clip` of the page scaled to `frame` pixels (the whole page when clip is empty); the result is
    // clip.size() big, null when it cannot be drawn.
    using RegionDrawer = std::function<QImage(const QSize &frame, const QRect &clip)>;

    bool IsAllocated() const { return fOnRequest != nullptr || !DisplayImage().isNull(); }
    void Free();

    int Width() const;
    int Height() const;
    int BitsPerPixel() const;
    int XResolution() const { return IsAllocated() ? fXRes : 0; }
    int YResolution() const { return IsAllocated() ? fYRes : 0; }
    void SetResolution(int x, int y);
    int ViewPerspective() const { return fViewPerspective; }
    void SetViewPerspective(int value) { fViewPerspective = value; }

    // The page's pixels at the depth it answers to; a packed page is expanded here (null if memory runs out).
    const QImage &Image() const;
    void SetImage(const QImage &image);

    // Holds a 1-bit page (Format_Mono, grey palette) packed as an 8-bit grey page.
    void SetPackedGrey(const QImage &mono);
    bool IsPacked() const { return fPacked != nullptr; }
    // Whether a packed page's 8-bit expansion has been made (Image() was asked for).
    bool IsExpanded() const;
    // What the display path paints from: the packed 1-bit page, or the page itself. Never expands.
    const QImage &DisplayImage() const;
    // Grey levels of columns [x, x + count) of row y into out, without expanding the whole page. Only for pages
    // that answer as grey (IsGreyScale 8); false otherwise or out of range.
    bool GreyRow(int y, int x, int count, uint8_t *out) const;

    // Holds a page of size drawn on request: `shown` is its reduced copy, `draw` draws any part of it.
    void SetDrawnOnRequest(const QSize &size, const QImage &shown, RegionDrawer draw);
    bool IsDrawnOnRequest() const { return fOnRequest != nullptr; }
    // The reduced copy of a page drawn on request (the page itself for others: DisplayImage()).
    const QImage &Shown() const;
    // The part clip of the page scaled to frame pixels, drawn now (or cut from the page itself when it is held
    // 1:1 and frame is its size).
    QImage DrawRegion(const QSize &frame, const QRect &clip) const;

private:
    struct Packed;
    struct OnRequest;
    QImage fImage;
    std::shared_ptr<Packed> fPacked; // shared by copies, with its expansion
    std::shared_ptr<OnRequest> fOnRequest; // shared by copies, with the whole page once drawn
    int fXRes = 0;
    int fYRes = 0;
    int fViewPerspective = TopLeft;
};

// Progress of a long operation: called on the caller's thread with the percentage done; answer Success to go on or
// UserAbort to stop (the bitmap is then left as it was).
using Progress = std::function<int(int percent)>;

// File information and loading. `page` is 1-based. Loading keeps the file's depth where a Bitmap can hold it
// (1 bit, 8-bit grey, 8-bit palette; truecolour as RGB32) and the stored row order (see ChangeViewPerspective);
// bitsPerPixel 0 or the file's own depth loads as stored, 8 loads reduced to 8 bits per pixel.
// PostScript and EPS are drawn by a Ghostscript process, even to read their information: that can take long, so
// progress is reported and a cancel stops the process; a process that runs past its time limit (TVXL_GS_TIMEOUT_MS,
// two minutes by default) is stopped and answers ConversionTimedOut. Other formats do not report progress.
int ReadFileInfo(const QString &fileName, FileInfo &info, const Progress &progress = {});
int ReadFileInfo(const QByteArray &data, const QString &nameHint, FileInfo &info, const Progress &progress = {});
int LoadBitmap(const QString &fileName, int bitsPerPixel, int page, Bitmap &bitmap, FileInfo &info,
               const Progress &progress = {});
int LoadBitmap(const QByteArray &data, const QString &nameHint, int bitsPerPixel, int page, Bitmap &bitmap,
               FileInfo &info, const Progress &progress = {});

// A CCITT Group 4 coded bilevel image of width x height pixels, first row on top, without any file around it: a
// Format_Mono image whose colour table is white for index 0 (the code's white runs) and black for index 1. Null
// when the data does not decode to the whole image.
QImage DecodeGroup4(const QByteArray &g4, int width, int height);

// Pixel operations, in place.
int IsGreyScale(const Bitmap &bitmap);             // 0 for colour, else the number of grey bits (1 or 8)
int GreyScale(Bitmap &bitmap, int bits);           // to 8-bit grey
int ColourRes(Bitmap &bitmap, int bits);           // to 8 bits with a palette chosen for the page, or to 24
int ChangeViewPerspective(Bitmap &bitmap, int viewPerspective);
int ColourCount(const Bitmap &bitmap, int &count);
QRgb PixelColour(const Bitmap &bitmap, int x, int y); // white outside the page or without pixels

// Turns the page by hundredths of a degree, positive clockwise on screen; the page grows to hold every corner and
// the uncovered area takes `fill`. Multiples of 90 degrees are exact.
int Rotate(Bitmap &bitmap, int angle, QRgb fill, const Progress &progress = {});
// Resizes to width x height: mode 2 (or 4) resamples by area averaging, any other mode picks the nearest pixel.
int Resize(Bitmap &bitmap, int width, int height, int mode, const Progress &progress = {});
// Sharpens by amount (-1000 to 1000; negative values soften).
int Sharpen(Bitmap &bitmap, int amount, const Progress &progress = {});
// Saves the page; only FormatPng is written. bitsPerPixel 0 keeps the page's depth.
int Save(const Bitmap &bitmap, const QString &fileName, int format, int bitsPerPixel);

// Clipboard.
int CopyToClipboard(const Bitmap &bitmap);
bool ClipboardReady();
int PasteFromClipboard(Bitmap &bitmap);

// Device pixels per unit of what the painter paints on: 2 on a window or a back buffer at 200 %, 1 on others.
double DeviceRatio(const QPainter &painter);
// The size of a paint device in the units its painters work in (a back buffer at 200 % is half its pixel size).
QSizeF LogicalSize(const QPaintDevice &device);

// The display path. A PageRenderer paints any part of a page image at any scale, the way a halftone stretch does:
// every screen pixel shows the average of the page pixels it covers, so a one-pixel line stays visible as grey when
// zoomed out. It paints only the screen pixels asked for, from reduced copies built for the zooms shown and kept
// with the page, and never converts the whole page: 1-bit pages are read as bits, other forms a row at a time.
class PageRenderer
{
public:
    PageRenderer();
    ~PageRenderer();
    PageRenderer(const PageRenderer &) = delete;
    PageRenderer &operator=(const PageRenderer &) = delete;
    // A renderer prepared on another thread is handed to the one that paints.
    PageRenderer(PageRenderer &&) noexcept;
    PageRenderer &operator=(PageRenderer &&) noexcept;

    // Paints the page rectangle `source` (page pixels) stretched onto `dest` (the painter's units), limited to
    // `clip`. On a device of more pixels than units (a window or a back buffer at 200 %) the page is sampled at the
    // device's own pixels, so it is as sharp there as at 100 %. Parts of `source` beyond the page are left unpainted. The page is shared, not copied; a different page (or a
    // changed one) rebuilds the pyramid on the first paint that needs it.
    void Paint(QPainter &painter, const QImage &page, const QRectF &source, const QRectF &dest, const QRect &clip);
    // Builds the reduced copies now rather than at the first zoomed-out paint.
    void Prepare(const QImage &page);
    // Builds only the reduced copy that a paint of `source` onto `dest` would use (none when it needs none). Safe
    // on any thread while no other thread uses this renderer and nobody changes the page.
    void PrepareFor(const QImage &page, const QRectF &source, const QRectF &dest);
    void Clear();
    // Bytes held by the reduced copies.
    qint64 MemoryUsed() const;

    struct Pyramid; // the page as the samplers read it and its reduced copies (defined with the renderer)

private:
    void preparePage(const QImage &page);
    const QImage &level(int n);
    int deepestLevel() const;
    detail::Rows targetRows(QPainter &painter, double ratio, int x0, int y0, int width, int height, bool &direct);
    std::unique_ptr<Pyramid> fPyramid;
    QImage fScratch; // where a paint that cannot write to its device renders, kept for the next one
};

} // namespace imaging
