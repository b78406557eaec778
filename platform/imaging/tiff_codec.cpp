// TIFF through libtiff: every page of a multi-page file, bilevel CCITT G3/G4, LZW, Deflate, PackBits and
// JPEG-in-TIFF, striped or tiled. Bilevel, grey and palette pages are decoded straight into a page of their own
// depth, strips spread over several handles on the same bytes so a large sheet decodes on every core; anything else
// (RGB, YCbCr, CMYK, separate planes, 16-bit colour) goes through libtiff's RGBA reader.

#include "platform/imaging/codecs.h"
#include "platform/imaging/parallel.h"

#include <tiffio.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace imaging::detail {

namespace {

// libtiff refuses any single allocation above this; the largest it makes for us is one strip or tile.
constexpr tmsize_t kMaxLibtiffAlloc = 256 * 1024 * 1024;
// Strips larger than this are read row by row instead of whole, so no second page-sized buffer is needed.
constexpr tmsize_t kMaxStripBuffer = 16 * 1024 * 1024;

struct Memory
{
    const unsigned char *data;
    toff_t size;
    toff_t pos;
    QString error; // first error libtiff reported on this handle
};

tmsize_t readProc(thandle_t h, void *buf, tmsize_t n)
{
    auto *m = static_cast<Memory *>(h);
    if (n <= 0 || m->pos >= m->size)
        return 0;
    const toff_t count = std::min<toff_t>(static_cast<toff_t>(n), m->size - m->pos);
    std::memcpy(buf, m->data + m->pos, static_cast<size_t>(count));
    m->pos += count;
    return static_cast<tmsize_t>(count);
}

tmsize_t writeProc(thandle_t, void *, tmsize_t)
{
    return 0;
}

toff_t seekProc(thandle_t h, toff_t off, int whence)
{
    auto *m = static_cast<Memory *>(h);
    toff_t base = 0;
    if (whence == SEEK_CUR)
        base = m->pos;
    else if (whence == SEEK_END)
        base = m->size;
    // Offsets come from the file: an overflowing sum is an error, not a wrap.
    if (off > ~static_cast<toff_t>(0) - base)
        return static_cast<toff_t>(-1);
    m->pos = base + off;
    return m->pos;
}

int closeProc(thandle_t)
{
    return 0;
}

toff_t sizeProc(thandle_t h)
{
    return static_cast<Memory *>(h)->size;
}

int mapProc(thandle_t h, void **base, toff_t *size)
{
    auto *m = static_cast<Memory *>(h);
    *base = const_cast<unsigned char *>(m->data);
    *size = m->size;
    return 1;
}

void unmapProc(thandle_t, void *, toff_t)
{
}

int errorHandler(TIFF *, void *user, const char *module, const char *fmt, va_list ap)
{
    auto *m = static_cast<Memory *>(user);
    if (m->error.isEmpty()) {
        char buf[512];
        std::vsnprintf(buf, sizeof buf, fmt, ap);
        m->error = QString::fromUtf8(module ? module : "") + QStringLiteral(": ") + QString::fromUtf8(buf);
    }
    return 1; // handled: nothing reaches stderr
}

int warningHandler(TIFF *, void *, const char *, const char *, va_list)
{
    return 1; // warnings (unknown tags, premature end of a fax line) do not stop a load
}

class Handle
{
public:
    Handle(const Source &src) : fMem{src.data, static_cast<toff_t>(src.size), 0, {}}
    {
        TIFFOpenOptions *opts = TIFFOpenOptionsAlloc();
        TIFFOpenOptionsSetMaxSingleMemAlloc(opts, kMaxLibtiffAlloc);
        TIFFOpenOptionsSetErrorHandlerExtR(opts, errorHandler, &fMem);
        TIFFOpenOptionsSetWarningHandlerExtR(opts, warningHandler, &fMem);
        fTif = TIFFClientOpenExt("page", "rm", &fMem, readProc, writeProc, seekProc, closeProc, sizeProc, mapProc,
                                 unmapProc, opts);
        TIFFOpenOptionsFree(opts);
    }
    ~Handle()
    {
        if (fTif)
            TIFFClose(fTif);
    }
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;

    TIFF *tif() const { return fTif; }
    // Whether libtiff reported an error since the last ClearError: a codec that meets bad data (a fax code word
    // that does not exist, a run past the row) says so here and goes on filling rows with paper.
    bool failed() const { return !fMem.error.isEmpty(); }
    void ClearError() { fMem.error.clear(); }

private:
    Memory fMem;
    TIFF *fTif = nullptr;
};

struct PageTags
{
    uint32_t width = 0, height = 0;
    uint16_t bps = 1, spp = 1, photometric = PHOTOMETRIC_MINISWHITE, planar = PLANARCONFIG_CONTIG;
    uint16_t orientation = ORIENTATION_TOPLEFT, compression = COMPRESSION_NONE, sampleFormat = SAMPLEFORMAT_UINT;
    int xDpi = 0, yDpi = 0;
};

int resolution(float value, uint16_t unit)
{
    if (!(value > 0) || value > 1e6f)
        return 0;
    switch (unit) {
    case RESUNIT_INCH:
        return static_cast<int>(value + 0.5f);
    case RESUNIT_CENTIMETER:
        return static_cast<int>(value * 2.54f + 0.5f);
    default:
        return 0; // an aspect ratio only
    }
}

PageTags readTags(TIFF *tif)
{
    PageTags t;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &t.width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &t.height);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &t.bps);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &t.spp);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &t.planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &t.orientation);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &t.compression);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &t.sampleFormat);
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &t.photometric))
        t.photometric = t.spp >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISWHITE;
    if (t.orientation < 1 || t.orientation > 8)
        t.orientation = ORIENTATION_TOPLEFT;
    float xr = 0, yr = 0;
    uint16_t unit = RESUNIT_INCH;
    TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xr);
    TIFFGetField(tif, TIFFTAG_YRESOLUTION, &yr);
    TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    t.xDpi = resolution(xr, unit);
    t.yDpi = resolution(yr, unit);
    return t;
}

void fillInfo(const PageTags &t, FileInfo &info)
{
    info.Format = FormatTiff;
    info.Width = static_cast<int>(std::min<uint32_t>(t.width, INT32_MAX));
    info.Height = static_cast<int>(std::min<uint32_t>(t.height, INT32_MAX));
    info.BitsPerPixel = t.bps * t.spp;
    info.XResolution = t.xDpi;
    info.YResolution = t.yDpi;
    info.ViewPerspective = t.orientation;
    const qint64 rowBytes = (static_cast<qint64>(t.width) * info.BitsPerPixel + 31) / 32 * 4;
    info.SizeMem = rowBytes * t.height;
}

int countPages(TIFF *tif)
{
    const tdir_t n = TIFFNumberOfDirectories(tif);
    return static_cast<int>(std::min<tdir_t>(n, 65535));
}

// How rows of one sample per pixel become rows of the page.
enum class Unpack { MonoBits, Grey8, GreyLow, Grey16, Index };

struct Layout
{
    Unpack unpack;
    bool invert = false; // min-is-white grey
    int bps = 8;
};

void unpackRow(const Layout &l, const uint8_t *src, int count, uint8_t *dstRow, int dstX)
{
    switch (l.unpack) {
    case Unpack::MonoBits:
        std::memcpy(dstRow + dstX / 8, src, static_cast<size_t>((count + 7) / 8));
        return;
    case Unpack::Grey8:
        if (l.invert)
            for (int i = 0; i < count; ++i)
                dstRow[dstX + i] = static_cast<uint8_t>(255 - src[i]);
        else
            std::memcpy(dstRow + dstX, src, static_cast<size_t>(count));
        return;
    case Unpack::Grey16: {
        for (int i = 0; i < count; ++i) {
            uint16_t v;
            std::memcpy(&v, src + 2 * i, 2);
            const uint8_t g = static_cast<uint8_t>(v >> 8);
            dstRow[dstX + i] = l.invert ? static_cast<uint8_t>(255 - g) : g;
        }
        return;
    }
    case Unpack::GreyLow:
    case Unpack::Index: {
        const int perByte = 8 / l.bps;
        const int mask = (1 << l.bps) - 1;
        const int maxv = mask;
        for (int i = 0; i < count; ++i) {
            const int shift = 8 - l.bps * (i % perByte + 1);
            int v = (src[i / perByte] >> shift) & mask;
            if (l.unpack == Unpack::GreyLow) {
                if (l.invert)
                    v = maxv - v;
                v = v * 255 / maxv;
            }
            dstRow[dstX + i] = static_cast<uint8_t>(v);
        }
        return;
    }
    }
}

// Decodes strips [first, last) of the current page into `page`. Returns Success or the code to report.
int decodeStrips(TIFF *tif, const Layout &layout, uint32_t rowsPerStrip, uint32_t first, uint32_t last,
                 const Rows &page, int width, int height)
{
    const tmsize_t stripSize = TIFFStripSize(tif);
    const tmsize_t lineSize = TIFFScanlineSize(tif);
    if (stripSize <= 0 || lineSize <= 0)
        return code::FileFormat;
    // Bilevel and plain 8-bit grey rows are stored as the page holds them; where the page's rows are also packed
    // as tightly, a strip is one run of the page's memory.
    const bool direct =
        (layout.unpack == Unpack::MonoBits || (layout.unpack == Unpack::Grey8 && !layout.invert)) &&
        page.bpl == lineSize && static_cast<tmsize_t>(layout.unpack == Unpack::MonoBits ? (width + 7) / 8 : width) ==
                                    lineSize;
    std::vector<uint8_t> buf;
    try {
        if (!direct)
            buf.resize(static_cast<size_t>(stripSize));
    } catch (const std::bad_alloc &) {
        return code::NoMemory;
    }
    for (uint32_t s = first; s < last; ++s) {
        const uint64_t row0 = static_cast<uint64_t>(s) * rowsPerStrip;
        if (row0 >= static_cast<uint64_t>(height))
            break;
        const uint32_t rows =
            static_cast<uint32_t>(std::min<uint64_t>(rowsPerStrip, static_cast<uint64_t>(height) - row0));
        const tmsize_t want = lineSize * rows;
        if (direct) {
            // The page's rows are the strip's rows as they stand: decoded where they belong, not copied there.
            const tmsize_t got = TIFFReadEncodedStrip(tif, s, page.row(static_cast<int>(row0)), want);
            if (got < want)
                return code::FileRead;
            continue;
        }
        const tmsize_t got = TIFFReadEncodedStrip(tif, s, buf.data(), want);
        if (got < 0)
            return code::FileRead;
        const uint32_t full = static_cast<uint32_t>(got / lineSize);
        for (uint32_t r = 0; r < rows; ++r) {
            if (r < full)
                unpackRow(layout, buf.data() + static_cast<size_t>(r) * lineSize, width,
                          page.row(static_cast<int>(row0 + r)), 0);
        }
        if (full < rows)
            return code::FileRead;
    }
    return code::Success;
}

int decodeScanlines(TIFF *tif, const Layout &layout, QImage &page)
{
    const tmsize_t lineSize = TIFFScanlineSize(tif);
    if (lineSize <= 0)
        return code::FileFormat;
    std::vector<uint8_t> buf(static_cast<size_t>(lineSize));
    for (int y = 0; y < page.height(); ++y) {
        if (TIFFReadScanline(tif, buf.data(), static_cast<uint32_t>(y), 0) < 0)
            return code::FileRead;
        unpackRow(layout, buf.data(), page.width(), page.scanLine(y), 0);
    }
    return code::Success;
}

int decodeTiles(TIFF *tif, const Layout &layout, uint32_t tileRowFirst, uint32_t tileRowLast, const Rows &page,
                int pageWidth, int pageHeight)
{
    uint32_t tw = 0, th = 0;
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tw);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &th);
    const tmsize_t tileSize = TIFFTileSize(tif);
    const tmsize_t tileRow = TIFFTileRowSize(tif);
    if (tw == 0 || th == 0 || tileSize <= 0 || tileRow <= 0)
        return code::FileFormat;
    if (layout.unpack == Unpack::MonoBits && tw % 8 != 0)
        return code::FeatureNotSupported;
    std::vector<uint8_t> buf;
    try {
        buf.resize(static_cast<size_t>(tileSize));
    } catch (const std::bad_alloc &) {
        return code::NoMemory;
    }
    const uint32_t width = static_cast<uint32_t>(pageWidth);
    const uint32_t height = static_cast<uint32_t>(pageHeight);
    for (uint32_t tr = tileRowFirst; tr < tileRowLast; ++tr) {
        const uint64_t y0 = static_cast<uint64_t>(tr) * th;
        if (y0 >= height)
            break;
        for (uint64_t x0 = 0; x0 < width; x0 += tw) {
            const ttile_t tile = TIFFComputeTile(tif, static_cast<uint32_t>(x0), static_cast<uint32_t>(y0), 0, 0);
            if (TIFFReadEncodedTile(tif, tile, buf.data(), tileSize) < 0)
                return code::FileRead;
            const int cols = static_cast<int>(std::min<uint64_t>(tw, width - x0));
            const uint32_t rows = static_cast<uint32_t>(std::min<uint64_t>(th, height - y0));
            for (uint32_t r = 0; r < rows; ++r)
                unpackRow(layout, buf.data() + static_cast<size_t>(r) * tileRow, cols,
                          page.row(static_cast<int>(y0 + r)), static_cast<int>(x0));
        }
    }
    return code::Success;
}

// Runs `decode(tif, first, last)` over [0, units) split across extra handles opened on the same bytes.
template <typename Fn>
int decodeInParallel(const Source &src, int page, uint32_t units, Fn decode)
{
    const unsigned hw = std::max(1u, std::min(std::thread::hardware_concurrency(), 8u));
    const unsigned bands = std::min<uint32_t>(hw, std::max<uint32_t>(1, units / 4));
    std::atomic<int> result{code::Success};
    ParallelFor(static_cast<int>(bands), 1, [&](int b0, int b1) {
        for (int b = b0; b < b1; ++b) {
            Handle h(src);
            if (!h.tif() || !TIFFSetDirectory(h.tif(), static_cast<tdir_t>(page - 1))) {
                result = code::FileRead;
                return;
            }
            const uint32_t first = static_cast<uint32_t>(static_cast<uint64_t>(units) * b / bands);
            const uint32_t last = static_cast<uint32_t>(static_cast<uint64_t>(units) * (b + 1) / bands);
            h.ClearError();
            int rc = decode(h.tif(), first, last);
            if (h.failed() && (rc == code::Success || rc == code::FileRead))
                rc = code::FileFormat;
            if (rc != code::Success) {
                int expected = code::Success;
                result.compare_exchange_strong(expected, rc);
                return;
            }
        }
    });
    return result;
}

int loadDirect(const Source &src, int page, TIFF *tif, const PageTags &t, Bitmap &bitmap)
{
    Layout layout{Unpack::Grey8, t.photometric == PHOTOMETRIC_MINISWHITE, t.bps};
    QImage::Format format = QImage::Format_Grayscale8;
    QList<QRgb> palette;
    if (t.photometric == PHOTOMETRIC_PALETTE) {
        uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
        if (!TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &g, &b))
            return code::FileFormat;
        const int n = 1 << t.bps;
        bool eightBit = true; // some writers store 8-bit values in the 16-bit map
        for (int i = 0; i < n; ++i)
            if (r[i] > 255 || g[i] > 255 || b[i] > 255)
                eightBit = false;
        const int shift = eightBit ? 0 : 8;
        for (int i = 0; i < n; ++i)
            palette.append(qRgb(r[i] >> shift, g[i] >> shift, b[i] >> shift));
        if (t.bps == 1) {
            format = QImage::Format_Mono;
            layout.unpack = Unpack::MonoBits;
        } else {
            format = QImage::Format_Indexed8;
            layout.unpack = Unpack::Index;
        }
    } else if (t.bps == 1) {
        format = QImage::Format_Mono;
        layout.unpack = Unpack::MonoBits;
        palette = layout.invert ? QList<QRgb>{qRgb(255, 255, 255), qRgb(0, 0, 0)}
                                : QList<QRgb>{qRgb(0, 0, 0), qRgb(255, 255, 255)};
    } else if (t.bps == 16) {
        layout.unpack = Unpack::Grey16;
    } else if (t.bps < 8) {
        layout.unpack = Unpack::GreyLow;
    }

    QImage image;
    int rc = Allocate(image, static_cast<int>(t.width), static_cast<int>(t.height), format);
    if (rc != code::Success)
        return rc;
    if (!palette.isEmpty())
        image.setColorTable(palette);
    const Rows rows = RowsOf(image);
    const int w = image.width();
    const int hgt = image.height();

    const bool big = static_cast<uint64_t>(t.width) * t.height >= 4'000'000;
    if (TIFFIsTiled(tif)) {
        uint32_t th = 0;
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &th);
        if (th == 0)
            return code::FileFormat;
        const uint32_t tileRows = static_cast<uint32_t>((static_cast<uint64_t>(t.height) + th - 1) / th);
        rc = big ? decodeInParallel(src, page, tileRows,
                                    [&](TIFF *h, uint32_t a, uint32_t b) {
                                        return decodeTiles(h, layout, a, b, rows, w, hgt);
                                    })
                 : decodeTiles(tif, layout, 0, tileRows, rows, w, hgt);
    } else {
        uint32_t rps = t.height;
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rps);
        rps = std::clamp<uint32_t>(rps, 1, t.height);
        const uint32_t strips = TIFFNumberOfStrips(tif);
        if (TIFFStripSize(tif) > kMaxStripBuffer || strips < 2) {
            rc = decodeScanlines(tif, layout, image);
        } else if (big) {
            rc = decodeInParallel(src, page, strips, [&](TIFF *h, uint32_t a, uint32_t b) {
                return decodeStrips(h, layout, rps, a, b, rows, w, hgt);
            });
        } else {
            rc = decodeStrips(tif, layout, rps, 0, strips, rows, w, hgt);
        }
    }
    if (rc != code::Success)
        return rc;
    bitmap.SetImage(image);
    return code::Success;
}

int loadRgba(TIFF *tif, const PageTags &t, Bitmap &bitmap)
{
    char emsg[1024] = {};
    if (!TIFFRGBAImageOK(tif, emsg))
        return code::FeatureNotSupported;
    int rc = CheckDimensions(t.width, t.height, true);
    if (rc != code::Success)
        return rc;
    TIFFRGBAImage img;
    // Stop at the first strip or tile that fails: any error makes the page a format error anyway, and going on
    // converts every row of a page whose data is missing (seconds for a large page declared in a few dozen bytes).
    if (!TIFFRGBAImageBegin(&img, tif, 1, emsg))
        return code::FileFormat;
    // Ask for the stored order: the view perspective is put right afterwards, as for every other page.
    img.req_orientation = t.orientation;
    QImage image;
    rc = Allocate(image, static_cast<int>(t.width), static_cast<int>(t.height), QImage::Format_ARGB32);
    if (rc == code::Success) {
        auto *raster = reinterpret_cast<uint32_t *>(image.bits());
        if (!TIFFRGBAImageGet(&img, raster, t.width, t.height))
            rc = code::FileRead;
    }
    const bool alpha = img.alpha != 0;
    TIFFRGBAImageEnd(&img);
    if (rc != code::Success)
        return rc;
    // libtiff packs red in the low byte; the page wants it in the third.
    const Rows rows = RowsOf(image);
    const int w = image.width();
    ParallelFor(image.height(), 256, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            auto *p = reinterpret_cast<uint32_t *>(rows.row(y));
            for (int x = 0; x < w; ++x) {
                const uint32_t v = p[x];
                p[x] = (alpha ? (v & 0xff000000u) : 0xff000000u) | ((v & 0xff) << 16) | (v & 0xff00) |
                       ((v >> 16) & 0xff);
            }
        }
    });
    if (!alpha)
        image.reinterpretAsFormat(QImage::Format_RGB32);
    bitmap.SetImage(image);
    return code::Success;
}

// Whether every strip or tile of the page lies inside the file, and uncompressed ones in full. A header of a few
// dozen bytes can promise a page of hundreds of megabytes; checking that its data is there costs nothing, while
// finding out by decoding costs the allocation of the whole page first.
bool dataPresent(TIFF *tif, const PageTags &t, qint64 fileSize)
{
    const bool tiled = TIFFIsTiled(tif);
    const uint32_t units = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    if (units == 0)
        return false;
    uint32_t rps = t.height;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rps);
    rps = std::clamp<uint32_t>(rps, 1, std::max<uint32_t>(t.height, 1));
    const uint32_t stripsPerPlane = static_cast<uint32_t>((static_cast<uint64_t>(t.height) + rps - 1) / rps);
    const bool raw = t.compression == COMPRESSION_NONE;
    const auto size = static_cast<uint64_t>(fileSize);
    for (uint32_t i = 0; i < units; ++i) {
        int err = 0;
        const uint64_t offset = TIFFGetStrileOffsetWithErr(tif, i, &err);
        if (err)
            return false;
        const uint64_t count = TIFFGetStrileByteCountWithErr(tif, i, &err);
        if (err || count == 0 || offset >= size || count > size - offset)
            return false;
        if (raw) {
            uint64_t needed = 0;
            if (tiled) {
                needed = TIFFTileSize64(tif);
            } else {
                const uint64_t first = static_cast<uint64_t>(i % std::max<uint32_t>(stripsPerPlane, 1)) * rps;
                needed = TIFFVStripSize64(tif, static_cast<uint32_t>(std::min<uint64_t>(rps, t.height - first)));
            }
            if (needed == 0 || count < needed)
                return false;
        }
    }
    return true;
}

} // namespace

int TiffInfo(const Source &src, FileInfo &info)
{
    Handle h(src);
    if (!h.tif())
        return code::FileFormat;
    const PageTags t = readTags(h.tif());
    fillInfo(t, info);
    info.TotalPages = countPages(h.tif());
    if (t.width == 0 || t.height == 0)
        return code::InvalidImageDimensions;
    return code::Success;
}

int TiffLoad(const Source &src, int page, Bitmap &bitmap, FileInfo &info)
{
    Handle h(src);
    if (!h.tif())
        return code::FileFormat;
    TIFF *tif = h.tif();
    info.TotalPages = countPages(tif);
    if (page > info.TotalPages || !TIFFSetDirectory(tif, static_cast<tdir_t>(page - 1)))
        return code::PageNotFound;
    const PageTags t = readTags(tif);
    fillInfo(t, info);
    if (!TIFFIsCODECConfigured(t.compression))
        return code::UnknownCompression;

    const bool greyDepth = t.bps == 1 || t.bps == 2 || t.bps == 4 || t.bps == 8 || t.bps == 16;
    const bool paletteDepth = t.bps == 1 || t.bps == 2 || t.bps == 4 || t.bps == 8;
    const bool grey = t.photometric == PHOTOMETRIC_MINISWHITE || t.photometric == PHOTOMETRIC_MINISBLACK;
    const bool direct = t.spp == 1 && t.sampleFormat != SAMPLEFORMAT_IEEEFP && t.compression != COMPRESSION_OJPEG &&
                        ((grey && greyDepth) || (t.photometric == PHOTOMETRIC_PALETTE && paletteDepth));
    int rc = CheckDimensions(t.width, t.height, false);
    if (rc != code::Success)
        return rc;
    if (!dataPresent(tif, t, src.size))
        return code::FileFormat;
    // Pixels that failed to decode make a page of paper, which would pass for a blank sheet: a format error, as is
    // a strip the codec gave up on (the bytes are in memory, so no read of them fails otherwise).
    h.ClearError();
    rc = direct ? loadDirect(src, page, tif, t, bitmap) : loadRgba(tif, t, bitmap);
    if (h.failed() && (rc == code::Success || rc == code::FileRead))
        rc = code::FileFormat;
    if (rc != code::Success) {
        bitmap.Free();
        return rc;
    }
    bitmap.SetResolution(t.xDpi, t.yDpi);
    bitmap.SetViewPerspective(t.orientation);
    return code::Success;
}

} // namespace imaging::detail
