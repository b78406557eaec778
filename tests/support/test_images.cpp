/*
 * Builds test images in memory or on disk. WriteTiff packs the samples a TiffSpec callback gives
 * into strips or tiles through libtiff, page by page; TiffBytes, WriteUnequalDpiTiff and CalsBytes
 * build on it, the last wrapping WriteTiff's compressed strip in a CALS header. MagickBytes and
 * QtBytes encode a QImage through GraphicsMagick or Qt, CrossPage draws a page to encode, and
 * TempPath gives the per-process folder the file-based helpers pass through.
 */
#include "support/test_images.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QPainter>
#include <QStandardPaths>

#include <magick/api.h>
#include <tiffio.h>

#include <cstring>
#include <mutex>
#include <vector>

namespace imagingtest {

bool WriteTiff(const QString &path, const TiffSpec &s)
{
    TIFF *tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tif)
        return false;
    bool ok = true;
    // Each page is a directory of its own; the loop stops at the first failed write.
    for (int page = 0; page < s.pages && ok; ++page) {
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(s.width));
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(s.height));
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, s.bitsPerSample);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, s.samplesPerPixel);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, s.photometric);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, s.compression);
        TIFFSetField(tif, TIFFTAG_ORIENTATION, s.orientation);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_XRESOLUTION, static_cast<float>(s.dpi));
        // A dpiY of 0 gives the vertical resolution the horizontal one: dpi 200 with dpiY 0 writes
        // 200 x 200.
        TIFFSetField(tif, TIFFTAG_YRESOLUTION, static_cast<float>(s.dpiY > 0 ? s.dpiY : s.dpi));
        TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        if (s.compression == COMPRESSION_JPEG) {
            TIFFSetField(tif, TIFFTAG_JPEGQUALITY, 90);
        }
        if (s.photometric == PHOTOMETRIC_PALETTE) {
            // One palette entry per possible sample value: 2 at 1 bit, 256 at 8.
            const int n = 1 << s.bitsPerSample;
            std::vector<uint16_t> r(static_cast<size_t>(n)), g(static_cast<size_t>(n)), b(static_cast<size_t>(n));
            for (int i = 0; i < n; ++i) {
                // Entry 0 white, entry 1 black, the others distinct colours.
                const int rr = i == 0 ? 255 : i == 1 ? 0 : i * 40 % 256;
                const int gg = i == 0 ? 255 : i == 1 ? 0 : i * 90 % 256;
                const int bb = i == 0 ? 255 : i == 1 ? 0 : 255 - i * 20 % 256;
                r[static_cast<size_t>(i)] = static_cast<uint16_t>(rr * 257);
                g[static_cast<size_t>(i)] = static_cast<uint16_t>(gg * 257);
                b[static_cast<size_t>(i)] = static_cast<uint16_t>(bb * 257);
            }
            TIFFSetField(tif, TIFFTAG_COLORMAP, r.data(), g.data(), b.data());
        }
        // Page tags only for a file of more than one page.
        if (s.pages > 1) {
            TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
            TIFFSetField(tif, TIFFTAG_PAGENUMBER, page, s.pages);
        }
        const int bitsPerPixel = s.bitsPerSample * s.samplesPerPixel;
        // Packs `count` pixels from (x0, y) into bytes, channels interleaved, most significant bit
        // first below 8 bits; pixels past the image's right or bottom edge are 0, which pads the
        // edge tiles. At 1 bit, x = 3 lands at bit 3, shifted by 8 - 1 - 3 = 4, mask 0x10 of byte
        // 0.
        const auto packRow = [&](int y, int x0, int count, std::vector<uint8_t> &out) {
            // Rounded up to whole bytes: 10 pixels at 1 bit give (10 + 7) / 8 = 2 bytes.
            const size_t bytes = (static_cast<size_t>(count) * bitsPerPixel + 7) / 8;
            out.assign(bytes, 0);
            for (int x = 0; x < count; ++x)
                for (int c = 0; c < s.samplesPerPixel; ++c) {
                    const int X = x0 + x;
                    const int v = (X < s.width && y < s.height) ? s.sample(X, y, c, page) : 0;
                    const size_t bit = static_cast<size_t>(x * s.samplesPerPixel + c) * s.bitsPerSample;
                    if (s.bitsPerSample == 16) {
                        // 16-bit samples go in the machine's byte order.
                        const uint16_t w = static_cast<uint16_t>(v);
                        std::memcpy(&out[bit / 8], &w, 2);
                    } else if (s.bitsPerSample == 8) {
                        out[bit / 8] = static_cast<uint8_t>(v);
                    } else {
                        out[bit / 8] |= static_cast<uint8_t>(v << (8 - s.bitsPerSample - bit % 8));
                    }
                }
        };
        std::vector<uint8_t> row;
        if (s.tileSize > 0) {
            TIFFSetField(tif, TIFFTAG_TILEWIDTH, static_cast<uint32_t>(s.tileSize));
            TIFFSetField(tif, TIFFTAG_TILELENGTH, static_cast<uint32_t>(s.tileSize));
            std::vector<uint8_t> tile(static_cast<size_t>(TIFFTileSize(tif)));
            const tmsize_t rowBytes = TIFFTileRowSize(tif);
            // Tiles cover the image in steps of tileSize: a 64 x 48 image with tiles of 32 writes
            // 2 x 2 tiles, the lower two half padding.
            for (int ty = 0; ty < s.height && ok; ty += s.tileSize)
                for (int tx = 0; tx < s.width && ok; tx += s.tileSize) {
                    std::fill(tile.begin(), tile.end(), 0);
                    for (int r = 0; r < s.tileSize; ++r) {
                        packRow(ty + r, tx, s.tileSize, row);
                        // At most one tile row is copied; the tile was zeroed first, so whatever
                        // the packed row does not reach stays 0.
                        std::memcpy(tile.data() + r * rowBytes, row.data(), std::min<size_t>(row.size(), static_cast<size_t>(rowBytes)));
                    }
                    ok = TIFFWriteTile(tif, tile.data(), static_cast<uint32_t>(tx), static_cast<uint32_t>(ty), 0, 0) >= 0;
                }
        } else {
            // Without tiles the image goes row by row into strips of rowsPerStrip rows.
            TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(s.rowsPerStrip));
            for (int y = 0; y < s.height && ok; ++y) {
                packRow(y, 0, s.width, row);
                ok = TIFFWriteScanline(tif, row.data(), static_cast<uint32_t>(y), 0) == 1;
            }
        }
        // A single page's directory is written when TIFFClose flushes the file.
        if (ok && s.pages > 1)
            ok = TIFFWriteDirectory(tif) == 1;
    }
    TIFFClose(tif);
    return ok;
}

QByteArray TiffBytes(const TiffSpec &spec)
{
    // libtiff writes to a path, so the bytes go through a file in the per-process temp folder,
    // removed once read; empty when writing fails.
    const QString path = TempPath(QStringLiteral("bytes.tif"));
    if (!WriteTiff(path, spec))
        return {};
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    const QByteArray b = f.readAll();
    f.close();
    QFile::remove(path);
    return b;
}

bool WriteUnequalDpiTiff(const QString &path)
{
    TiffSpec spec;
    spec.width = 30;
    spec.height = 20;
    spec.bitsPerSample = 8;
    spec.photometric = 1; // PHOTOMETRIC_MINISBLACK
    spec.compression = 1; // none
    spec.rowsPerStrip = 20;
    spec.dpi = 300;
    spec.dpiY = 200;
    // Every sample 0 in one strip of 20 rows; only the two resolutions differ from the defaults
    // that matter here.
    spec.sample = [](int, int, int, int) { return 0; };
    return WriteTiff(path, spec);
}

QByteArray CalsBytes(int width, int height, int dpi, const std::function<bool(int, int)> &black, const char *orient)
{
    // The other defaults stay: 1 bit, minimum-is-white and Group 4 compression, so a sample of 1
    // marks black. rowsPerStrip = height puts the whole image in strip 0, whose compressed bytes
    // become the CALS raster.
    TiffSpec s;
    s.width = width;
    s.height = height;
    s.rowsPerStrip = height;
    s.dpi = dpi;
    s.sample = [&](int x, int y, int, int) { return black(x, y) ? 1 : 0; };
    const QString path = TempPath(QStringLiteral("cals-source.tif"));
    if (!WriteTiff(path, s))
        return {};
    TIFF *tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
    std::vector<uint8_t> raw(static_cast<size_t>(TIFFRawStripSize(tif, 0)));
    TIFFReadRawStrip(tif, 0, raw.data(), static_cast<tmsize_t>(raw.size()));
    TIFFClose(tif);
    QFile::remove(path);
    // The CALS header: 2048 bytes of spaces, 16 records of 128 bytes, record i starting at i *
    // 128; records 11 to 15 stay blank.
    QByteArray header(2048, ' ');
    const auto record = [&](int i, const QByteArray &text) { header.replace(i * 128, text.size(), text); };
    record(0, "srcdocid: NONE");
    record(1, "dstdocid: NONE");
    record(2, "txtfilid: NONE");
    record(3, "figid: NONE");
    record(4, "srcgph: NONE");
    record(5, "docls: NONE");
    record(6, "rtype: 1");
    record(7, QByteArray("rorient: ") + orient);
    // Zero-padded fields: width 64 and height 48 give "rpelcnt: 000064,000048", dpi 200 gives
    // "rdensty: 0200".
    record(8, QStringLiteral("rpelcnt: %1,%2").arg(width, 6, 10, QLatin1Char('0')).arg(height, 6, 10, QLatin1Char('0')).toLatin1());
    record(9, QStringLiteral("rdensty: %1").arg(dpi, 4, 10, QLatin1Char('0')).toLatin1());
    record(10, "notes: NONE");
    return header + QByteArray(reinterpret_cast<const char *>(raw.data()), static_cast<qsizetype>(raw.size()));
}

QByteArray MagickBytes(const QImage &image, const char *magick)
{
    // GraphicsMagick is set up once per process, whichever thread calls first.
    static std::once_flag once;
    std::call_once(once, [] { InitializeMagick(nullptr); });
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    ExceptionInfo ex;
    GetExceptionInfo(&ex);
    std::vector<uchar> packed;
    // Scan lines may be padded, so only 3 * width bytes of each row are copied, giving the tightly
    // packed RGB that ConstituteImage reads.
    for (int y = 0; y < rgb.height(); ++y)
        packed.insert(packed.end(), rgb.constScanLine(y), rgb.constScanLine(y) + 3 * rgb.width());
    Image *img = ConstituteImage(static_cast<unsigned long>(rgb.width()), static_cast<unsigned long>(rgb.height()),
                                 "RGB", CharPixel, packed.data(), &ex);
    QByteArray out;
    if (!img) {
        DestroyExceptionInfo(&ex);
        return out;
    }
    // The format name goes on both the image info and the image so ImageToBlob encodes in it; the
    // result is empty when the image or the blob cannot be made.
    ImageInfo *info = CloneImageInfo(nullptr);
    std::snprintf(info->magick, MaxTextExtent, "%s", magick);
    std::snprintf(img->magick, MaxTextExtent, "%s", magick);
    size_t len = 0;
    void *blob = ImageToBlob(info, img, &len, &ex);
    if (blob) {
        out = QByteArray(static_cast<const char *>(blob), static_cast<qsizetype>(len));
        MagickFree(blob);
    }
    DestroyImageInfo(info);
    DestroyImage(img);
    DestroyExceptionInfo(&ex);
    return out;
}

QByteArray QtBytes(const QImage &image, const char *format)
{
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    // Encoded into the in-memory buffer through Qt's writer for `format`.
    QImageWriter w(&buf, format);
    w.write(image);
    return out;
}

QImage CrossPage(int width, int height, QImage::Format format, int cx, int cy)
{
    // Drawn in RGB32 and converted at the end, so every format gets the same pixels; cx must lie
    // within the width and cy within the height.
    QImage rgb(width, height, QImage::Format_RGB32);
    rgb.fill(Qt::white);
    for (int x = 0; x < width; ++x) {
        rgb.setPixel(x, cy, qRgb(0, 0, 0));
        rgb.setPixel(x, 0, qRgb(0, 0, 0));
        rgb.setPixel(x, height - 1, qRgb(0, 0, 0));
    }
    for (int y = 0; y < height; ++y) {
        rgb.setPixel(cx, y, qRgb(0, 0, 0));
        rgb.setPixel(0, y, qRgb(0, 0, 0));
        rgb.setPixel(width - 1, y, qRgb(0, 0, 0));
    }
    return format == QImage::Format_RGB32 ? rgb : rgb.convertToFormat(format);
}

QString TempPath(const QString &name)
{
    // One folder per process, named by its id, under the system temp folder, so test programs
    // running at once do not share files; it is created on each call and left in place.
    const QString dir = QDir::tempPath() + QStringLiteral("/tvxl-imaging-tests-") + QString::number(QCoreApplication::applicationPid());
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name;
}

} // namespace imagingtest
