// File information and page loading: finds the format from the file's first bytes (the extension only where a
// format has no signature) and hands the bytes to the decoder for it. Files are mapped, not read, so a large
// uncompressed page is not held twice.

#include "platform/imaging/codecs.h"

#include "platform/common/file_mapping.h"

#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cstring>
#include <mutex>

namespace imaging {

using namespace detail;

struct Bitmap::Packed
{
    QImage Mono;
    uint8_t Grey[2] = {0, 255}; // grey levels of bit 0 and bit 1
    std::once_flag Once;
    std::atomic<bool> Done{false};
    QImage Expanded;
};

struct Bitmap::OnRequest
{
    QSize Size;
    QImage Shown;
    RegionDrawer Draw;
    std::once_flag Once;
    std::atomic<bool> Done{false};
    QImage Whole;
};

// True once the whole page of either kind has been made by Image(). It reads only the Done flags,
// so asking never triggers the expansion or the 1:1 draw itself.
bool Bitmap::IsExpanded() const
{
    return (fPacked && fPacked->Done.load()) || (fOnRequest && fOnRequest->Done.load());
}

// A page drawn on request answers its full size here, not the size of its reduced copy. Other
// pages answer the size of what DisplayImage() holds, so a packed page needs no expansion to be
// measured.
int Bitmap::Width() const
{
    return fOnRequest ? fOnRequest->Size.width() : DisplayImage().width();
}

int Bitmap::Height() const
{
    return fOnRequest ? fOnRequest->Size.height() : DisplayImage().height();
}

// Resolution and perspective go back to their defaults too. With no image, packed page or drawer
// left, IsAllocated() turns false and XResolution()/YResolution() answer 0.
void Bitmap::Free()
{
    fImage = QImage();
    fPacked.reset();
    fOnRequest.reset();
    fXRes = fYRes = 0;
    fViewPerspective = TopLeft;
}

// For a page drawn on request this goes through Image(), which draws the whole page at 1:1 the
// first time. Width(), Height() and IsAllocated() test fOnRequest first, so they do not reach it.
const QImage &Bitmap::DisplayImage() const
{
    if (fOnRequest)
        return Image();
    return fPacked ? fPacked->Mono : fImage;
}

const QImage &Bitmap::Shown() const
{
    return fOnRequest ? fOnRequest->Shown : DisplayImage();
}

// Only one of the three forms (plain image, packed page, page on request) is held at a time, so
// the others are dropped. A fresh OnRequest is made so that copies of the earlier bitmap keep
// their own.
void Bitmap::SetDrawnOnRequest(const QSize &size, const QImage &shown, RegionDrawer draw)
{
    auto r = std::make_shared<OnRequest>();
    r->Size = size;
    r->Shown = shown;
    r->Draw = std::move(draw);
    fImage = QImage();
    fPacked.reset();
    fOnRequest = std::move(r);
}

// Until the whole page has been drawn, every request goes to the drawer, so a part never forces
// the 1:1 page. Afterwards a request at the page's own size is cut from it: a 1000x800 page asked
// for frame 1000x800 and clip (10,10,100x50) gives a 100x50 copy. Any other frame is drawn again,
// or is null for a page without a drawer.
QImage Bitmap::DrawRegion(const QSize &frame, const QRect &clip) const
{
    if (fOnRequest && !fOnRequest->Done.load())
        return fOnRequest->Draw ? fOnRequest->Draw(frame, clip) : QImage();
    const QImage &page = Image();
    if (page.isNull() || frame != page.size())
        return fOnRequest && fOnRequest->Draw ? fOnRequest->Draw(frame, clip) : QImage();
    return clip.isEmpty() ? page : page.copy(clip);
}

// call_once makes the drawing or the expansion happen once for all copies sharing the struct, even
// with several threads asking. The reference returned points into that shared struct. A page on
// request without a drawer answers a null image.
const QImage &Bitmap::Image() const
{
    if (fOnRequest) {
        OnRequest &r = *fOnRequest;
        std::call_once(r.Once, [&r] {
            if (r.Draw)
                r.Whole = r.Draw(r.Size, QRect());
            r.Done = true;
        });
        return r.Whole;
    }
    if (!fPacked)
        return fImage;
    Packed &p = *fPacked;
    std::call_once(p.Once, [&p] {
        MonoToGrey8(p.Mono, p.Expanded);
        p.Done = true;
    });
    return p.Expanded;
}

// Replaces the page wholesale; the resolution and view perspective set earlier are kept.
void Bitmap::SetImage(const QImage &image)
{
    fImage = image;
    fPacked.reset();
    fOnRequest.reset();
}

// Pages of another format are converted to Format_Mono first. Bit 0 then shows the luma of
// colour-table entry 0 and bit 1 that of entry 1. When the table is shorter, the levels fall back
// to 0 and 255.
void Bitmap::SetPackedGrey(const QImage &mono)
{
    auto p = std::make_shared<Packed>();
    p->Mono = mono.format() == QImage::Format_Mono ? mono : mono.convertToFormat(QImage::Format_Mono);
    const QList<QRgb> table = p->Mono.colorTable();
    p->Grey[0] = static_cast<uint8_t>(table.size() > 0 ? Luma(table[0]) : 0);
    p->Grey[1] = static_cast<uint8_t>(table.size() > 1 ? Luma(table[1]) : 255);
    fImage = QImage();
    fOnRequest.reset();
    fPacked = std::move(p);
}

// Reads from DisplayImage(), so a packed page is never expanded for a single row. Columns [x, x +
// count) must lie inside the row, and count 0 at x = width is accepted.
bool Bitmap::GreyRow(int y, int x, int count, uint8_t *out) const
{
    const QImage &page = DisplayImage();
    if (y < 0 || y >= page.height() || x < 0 || count < 0 || x + count > page.width())
        return false;
    if (fPacked) {
        // Format_Mono holds the leftmost pixel in the high bit. Column 10 is byte 1 shifted right
        // by 5, and its bit picks one of the two grey levels.
        const uchar *bits = page.constScanLine(y);
        for (int i = 0; i < count; ++i) {
            const int c = x + i;
            out[i] = fPacked->Grey[(bits[c >> 3] >> (7 - (c & 7))) & 1];
        }
        return true;
    }
    // Only real 8-bit grey is copied. Indexed8 pages, even with a grey palette, and colour pages
    // answer false.
    if (page.format() != QImage::Format_Grayscale8)
        return false;
    std::memcpy(out, page.constScanLine(y) + x, static_cast<size_t>(count));
    return true;
}

// A packed page answers 8 because it stands for 8-bit grey, and a page on request answers 24.
// RGB32 counts as 24 because its alpha byte is unused, while ARGB32 falls through to its depth,
// 32.
int Bitmap::BitsPerPixel() const
{
    if (fPacked)
        return 8;
    if (fOnRequest)
        return 24;
    switch (fImage.format()) {
    case QImage::Format_Invalid:
        return 0;
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
        return 1;
    case QImage::Format_Grayscale8:
    case QImage::Format_Indexed8:
        return 8;
    case QImage::Format_RGB32:
    case QImage::Format_RGB888:
        return 24;
    default:
        return fImage.depth();
    }
}

// Ignored until a page is held, so loaders call it after SetImage or SetPackedGrey.
void Bitmap::SetResolution(int x, int y)
{
    if (!IsAllocated())
        return;
    fXRes = x;
    fYRes = y;
}

namespace detail {

namespace {

// The length is checked before comparing, so a file shorter than the signature is never read past
// its end. The offset lets a signature be tested further in, as WebP is at byte 8.
bool startsWith(const Source &src, const char *magic, qint64 len, qint64 offset = 0)
{
    return src.size >= offset + len && std::memcmp(src.data + offset, magic, static_cast<size_t>(len)) == 0;
}

// The dot counts only after the last separator of either kind: "a/b.TGA" gives "tga", and
// "dir.v2/file" gives an empty string.
QString extensionOf(const QString &name)
{
    const int slash = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > slash ? name.mid(dot + 1).toLower() : QString();
}

bool looksLikeCals(const Source &src)
{
    // CALS type 1 files open with 128-byte text records of "key: value"; the first is one of these keys.
    static const char *const keys[] = {"srcdocid:", "rtype:", "version:", "dstdocid:", "txtfilid:"};
    for (const char *k : keys)
        if (startsWith(src, k, static_cast<qint64>(std::strlen(k))))
            return true;
    return false;
}

} // namespace

// Signatures are tested before extensions, so a file named .tga that starts like a PNG is read as
// PNG. Among signatures, the first match wins.
Detected DetectFormat(const Source &src)
{
    if (startsWith(src, "II*\0", 4) || startsWith(src, "MM\0*", 4) || startsWith(src, "II+\0", 4) ||
        startsWith(src, "MM\0+", 4))
        return {Decoder::Tiff, FormatTiff, nullptr};
    if (startsWith(src, "%PDF-", 5))
        return {Decoder::Pdf, FormatPdf, nullptr};
    if (startsWith(src, "\x89PNG\r\n\x1a\n", 8))
        return {Decoder::Qt, FormatPng, "png"};
    if (startsWith(src, "\xff\xd8\xff", 3))
        return {Decoder::Qt, FormatJpeg, "jpeg"};
    if (startsWith(src, "GIF87a", 6) || startsWith(src, "GIF89a", 6))
        return {Decoder::Qt, FormatGif, "gif"};
    // A file starting "BM" counts as a bitmap only if it has at least 26 bytes.
    if (startsWith(src, "BM", 2) && src.size >= 26)
        return {Decoder::Qt, FormatBmp, "bmp"};
    if (looksLikeCals(src))
        return {Decoder::Cals, FormatCals, nullptr};
    if (startsWith(src, "%!", 2) || startsWith(src, "\xc5\xd0\xd3\xc6", 4))
        return {Decoder::PostScript, FormatPostScript, nullptr};
    if (startsWith(src, "\xd7\xcd\xc6\x9a", 4) || startsWith(src, "\x01\x00\x09\x00", 4) ||
        startsWith(src, "\x02\x00\x09\x00", 4))
        return {Decoder::Magick, FormatWmf, "WMF"};
    if (startsWith(src, "\xb1\x68\xde\x3a", 4))
        return {Decoder::Magick, FormatPcx, "DCX"};
    // PCX has no magic string, so three header bytes are tested, and the 128-byte header must be
    // present in full.
    if (src.size >= 128 && src.data[0] == 0x0a && src.data[1] <= 5 && src.data[2] == 1)
        return {Decoder::Magick, FormatPcx, "PCX"};
    // 'P', a digit 1 to 6, then whitespace or '#': text merely starting "P1x" is not taken for
    // PNM.
    if (src.size >= 3 && src.data[0] == 'P' && src.data[1] >= '1' && src.data[1] <= '6' &&
        (src.data[2] == ' ' || src.data[2] == '\n' || src.data[2] == '\r' || src.data[2] == '\t' ||
         src.data[2] == '#'))
        return {Decoder::Magick, FormatPnm, "PNM"};
    if (startsWith(src, "\x59\xa6\x6a\x95", 4))
        return {Decoder::Magick, FormatOther, "SUN"};
    if (startsWith(src, "\x01\xda", 2))
        return {Decoder::Magick, FormatOther, "SGI"};
    if (startsWith(src, "8BPS", 4))
        return {Decoder::Magick, FormatOther, "PSD"};
    if (startsWith(src, "RIFF", 4) && startsWith(src, "WEBP", 4, 8))
        return {Decoder::Magick, FormatOther, "WEBP"};
    if (startsWith(src, "\xffWPC", 4))
        return {Decoder::Magick, FormatOther, "WPG"};

    // Formats without a signature: only their extension tells.
    const QString ext = extensionOf(src.nameHint);
    if (ext == QLatin1String("tga") || ext == QLatin1String("icb") || ext == QLatin1String("vda") ||
        ext == QLatin1String("vst"))
        return {Decoder::Magick, FormatTga, "TGA"};
    if (ext == QLatin1String("cal") || ext == QLatin1String("cals"))
        return {Decoder::Cals, FormatCals, nullptr};
    if (ext == QLatin1String("xwd"))
        return {Decoder::Magick, FormatOther, "XWD"};
    if (ext == QLatin1String("pct") || ext == QLatin1String("pict"))
        return {Decoder::Magick, FormatOther, "PICT"};
    return {};
}

// Zero or negative sizes are reported before size limits. The product is taken in 64 bits: 20000 x
// 20000 = 400,000,000 passes kMaxPixels but fails kMaxColourPixels (268,435,456).
int CheckDimensions(std::int64_t width, std::int64_t height, bool throughColour)
{
    if (width <= 0 || height <= 0)
        return code::InvalidImageDimensions;
    if (width > kMaxDimension || height > kMaxDimension)
        return code::ImageSize;
    if (width * height > (throughColour ? kMaxColourPixels : kMaxPixels))
        return code::ImageSize;
    return code::Success;
}

// A failed allocation shows either as a null QImage or as bad_alloc; both answer NoMemory and
// leave image null.
int Allocate(QImage &image, int width, int height, QImage::Format format)
{
    try {
        image = QImage(width, height, format);
    } catch (const std::bad_alloc &) {
        image = QImage();
    }
    return image.isNull() ? code::NoMemory : code::Success;
}

// There are 0.0254 metres to an inch: 11811 dpm gives 299.99, rounded to 300. A nonpositive value
// means no resolution and gives 0.
int DpiFromDotsPerMeter(int dpm)
{
    return dpm <= 0 ? 0 : static_cast<int>(dpm * 0.0254 + 0.5);
}

// The inverse of DpiFromDotsPerMeter: 300 dpi gives 11811.02, stored as 11811. A nonpositive dpi
// leaves the image's own value in place.
void SetImageDpi(QImage &image, int xDpi, int yDpi)
{
    if (xDpi > 0)
        image.setDotsPerMeterX(static_cast<int>(xDpi / 0.0254 + 0.5));
    if (yDpi > 0)
        image.setDotsPerMeterY(static_cast<int>(yDpi / 0.0254 + 0.5));
}

} // namespace detail

namespace {

// The bytes of a file, mapped where the system allows and read otherwise. The mapping is guarded: a file cut short
// while it is decoded reads as zeros past its new end, and Changed() then refuses whatever the decoder made of it.
class FileBytes
{
public:
    // Checks run from cheapest to dearest: empty name, missing file, directory, open failure, then
    // an empty file, which answers FileFormat. When mapping fails the file is read whole. A read
    // shorter or longer than the size seen at open means the file changed in between.
    int Open(const QString &fileName)
    {
        if (fileName.isEmpty())
            return code::InvalidFilename;
        const QFileInfo fi(fileName);
        if (!fi.exists())
            return code::FileNotFound;
        if (fi.isDir())
            return code::FileOpen;
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly))
            return code::FileOpen;
        const qint64 size = file.size();
        if (size <= 0)
            return code::FileFormat;
        if (fMapping.Map(file.handle())) {
            fSource.data = fMapping.Data();
            fSource.size = fMapping.Size();
        } else {
            try {
                fCopy = file.readAll();
            } catch (const std::bad_alloc &) {
                return code::NoMemory;
            }
            if (fCopy.size() != size)
                return code::FileChanged;
            fSource.data = reinterpret_cast<const unsigned char *>(fCopy.constData());
            fSource.size = size;
        }
        fSource.nameHint = fileName;
        return code::Success;
    }
    const Source &Get() const { return fSource; }
    // What an operation on the bytes answered, unless the file changed under it.
    int Checked(int rc) const { return fMapping.Changed() ? code::FileChanged : rc; }

private:
    tvxl::TFileMapping fMapping;
    QByteArray fCopy;
    Source fSource;
};

// The Source points into data without copying it, so data must stay alive and unchanged while the
// Source is used. The QByteArray overloads use it only within their own call.
Source sourceOf(const QByteArray &data, const QString &nameHint)
{
    Source s;
    s.data = reinterpret_cast<const unsigned char *>(data.constData());
    s.size = data.size();
    s.nameHint = nameHint;
    return s;
}

// info is reset first so nothing from an earlier file survives. Format is filled in even when the
// decoder then fails.
int infoFrom(const Source &src, FileInfo &info, const Progress &progress)
{
    info = FileInfo();
    info.Name = src.nameHint;
    info.SizeDisk = src.size;
    if (src.size <= 0)
        return code::FileFormat;
    const Detected kind = DetectFormat(src);
    info.Format = kind.format;
    switch (kind.decoder) {
    case Decoder::Tiff:
        return TiffInfo(src, info);
    case Decoder::Cals:
        return CalsInfo(src, info);
    case Decoder::Qt:
        return QtInfo(src, kind, info);
    case Decoder::Magick:
        return MagickInfo(src, kind, info);
    case Decoder::PostScript:
        return PostScriptInfo(src, info, progress);
    case Decoder::Pdf:
        return PdfInfo(src, info);
    case Decoder::None:
        break;
    }
    return code::FileFormat;
}

// Brings a freshly decoded page to the depth the caller asked for. Depths a page is not kept at (2, 4, 16, 48 bits)
// and 1 bit for a deeper page load as decoded: a page is never made poorer than the file holds.
int toRequestedDepth(Bitmap &bitmap, int bitsPerPixel)
{
    // For example, a 1-bit page asked for 8 bits is grey, so it goes to GreyScale. Asking for 32
    // is taken as met by a 24-bit page, since RGB32 answers 24. A request of 0 falls to the
    // default and keeps the page as decoded.
    if (bitsPerPixel == bitmap.BitsPerPixel())
        return code::Success;
    switch (bitsPerPixel) {
    case 8:
        return IsGreyScale(bitmap) ? GreyScale(bitmap, 8) : ColourRes(bitmap, 8);
    case 24:
        return ColourRes(bitmap, 24);
    case 32:
        return bitmap.BitsPerPixel() == 24 ? code::Success : ColourRes(bitmap, 24);
    default:
        return code::Success;
    }
}

// The bitmap is emptied first, and again on any failure, so a failed load never leaves a half-made
// page. An out-of-memory error inside any decoder or depth change answers NoMemory. PageNumber is
// set even when the load fails.
int loadFrom(const Source &src, int bitsPerPixel, int page, Bitmap &bitmap, FileInfo &info,
             const Progress &progress)
{
    bitmap.Free();
    info = FileInfo();
    info.Name = src.nameHint;
    info.SizeDisk = src.size;
    if (page < 1)
        return code::PageNotFound;
    if (src.size <= 0)
        return code::FileFormat;
    const Detected kind = DetectFormat(src);
    info.Format = kind.format;
    int rc = code::FileFormat;
    try {
        switch (kind.decoder) {
        case Decoder::Tiff:
            rc = TiffLoad(src, page, bitmap, info);
            break;
        case Decoder::Cals:
            rc = CalsLoad(src, page, bitmap, info);
            break;
        case Decoder::Qt:
            rc = QtLoad(src, kind, page, bitmap, info);
            break;
        case Decoder::Magick:
            rc = MagickLoad(src, kind, page, bitmap, info);
            break;
        case Decoder::PostScript:
            rc = PostScriptLoad(src, page, bitmap, info, progress);
            break;
        case Decoder::Pdf:
            rc = PdfLoad(src, page, bitmap, info);
            break;
        case Decoder::None:
            break;
        }
        if (rc == code::Success)
            rc = toRequestedDepth(bitmap, bitsPerPixel);
    } catch (const std::bad_alloc &) {
        rc = code::NoMemory;
    }
    if (rc != code::Success)
        bitmap.Free();
    info.PageNumber = page;
    return rc;
}

} // namespace

// When the file cannot be opened, info still carries the name given, so error texts can show it.
int ReadFileInfo(const QString &fileName, FileInfo &info, const Progress &progress)
{
    FileBytes bytes;
    const int rc = bytes.Open(fileName);
    if (rc != code::Success) {
        info = FileInfo();
        info.Name = fileName;
        return rc;
    }
    return bytes.Checked(infoFrom(bytes.Get(), info, progress));
}

int ReadFileInfo(const QByteArray &data, const QString &nameHint, FileInfo &info, const Progress &progress)
{
    return infoFrom(sourceOf(data, nameHint), info, progress);
}

// Checked() can turn a successful load into FileChanged after the bitmap was filled, so the bitmap
// is emptied again in that case.
int LoadBitmap(const QString &fileName, int bitsPerPixel, int page, Bitmap &bitmap, FileInfo &info,
               const Progress &progress)
{
    FileBytes bytes;
    const int rc = bytes.Open(fileName);
    if (rc != code::Success) {
        bitmap.Free();
        info = FileInfo();
        info.Name = fileName;
        return rc;
    }
    const int loaded = bytes.Checked(loadFrom(bytes.Get(), bitsPerPixel, page, bitmap, info, progress));
    if (loaded == code::FileChanged)
        bitmap.Free();
    return loaded;
}

// The bytes belong to the caller, so there is no file that could change under the decode and no
// change check.
int LoadBitmap(const QByteArray &data, const QString &nameHint, int bitsPerPixel, int page, Bitmap &bitmap,
               FileInfo &info, const Progress &progress)
{
    return loadFrom(sourceOf(data, nameHint), bitsPerPixel, page, bitmap, info, progress);
}

} // namespace imaging
