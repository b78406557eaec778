// JPEG, PNG, BMP and GIF through Qt's image readers. A GIF's frames count as its pages.

#include "platform/imaging/codecs.h"

#include <QBuffer>
#include <QImageReader>

#include <cmath>

#include <algorithm>
#include <cstring>

namespace imaging::detail {

namespace {

int bitsOf(QImage::Format f, bool grey)
{
    switch (f) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
        return 1;
    case QImage::Format_Indexed8:
    case QImage::Format_Grayscale8:
    case QImage::Format_Alpha8:
        return 8;
    case QImage::Format_Grayscale16:
        return 16;
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied:
        return 32;
    case QImage::Format_RGBA64:
    case QImage::Format_RGBA64_Premultiplied:
    case QImage::Format_RGBX64:
        return 64;
    case QImage::Format_Invalid:
        return grey ? 8 : 24;
    default:
        return 24;
    }
}

struct Reader
{
    QByteArray bytes;
    QBuffer buffer;
    QImageReader reader;

    Reader(const Source &src, const Detected &kind)
        : bytes(QByteArray::fromRawData(reinterpret_cast<const char *>(src.data), static_cast<qsizetype>(src.size)))
    {
        buffer.setBuffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        reader.setDevice(&buffer);
        reader.setFormat(kind.magick);
        reader.setDecideFormatFromContent(false);
        reader.setAutoTransform(false);
    }
};

uint32_t be32(const unsigned char *p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

uint32_t le32(const unsigned char *p)
{
    return (uint32_t(p[3]) << 24) | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
}

// Resolution and row order from the headers, so that file information never decodes pixels.
void readHeader(const Source &src, int format, FileInfo &info)
{
    const unsigned char *d = src.data;
    const qint64 n = src.size;
    if (format == FormatPng) {
        for (qint64 pos = 8; pos + 12 <= n;) {
            const qint64 len = be32(d + pos);
            if (len > n - pos - 12)
                break;
            if (std::memcmp(d + pos + 4, "pHYs", 4) == 0 && len >= 9) {
                if (d[pos + 16] == 1) { // per metre
                    info.XResolution = DpiFromDotsPerMeter(static_cast<int>(std::min<uint32_t>(be32(d + pos + 8), INT32_MAX)));
                    info.YResolution = DpiFromDotsPerMeter(static_cast<int>(std::min<uint32_t>(be32(d + pos + 12), INT32_MAX)));
                }
                break;
            }
            if (std::memcmp(d + pos + 4, "IDAT", 4) == 0)
                break;
            pos += len + 12;
        }
    } else if (format == FormatJpeg) {
        if (n >= 18 && d[2] == 0xff && d[3] == 0xe0 && std::memcmp(d + 6, "JFIF", 5) == 0) {
            const int unit = d[13];
            const int xd = (d[14] << 8) | d[15];
            const int yd = (d[16] << 8) | d[17];
            if (unit == 1) {
                info.XResolution = xd;
                info.YResolution = yd;
            } else if (unit == 2) {
                info.XResolution = static_cast<int>(xd * 2.54 + 0.5);
                info.YResolution = static_cast<int>(yd * 2.54 + 0.5);
            }
        }
    } else if (format == FormatBmp) {
        if (n >= 46 && le32(d + 14) >= 40) {
            info.XResolution = DpiFromDotsPerMeter(static_cast<int>(le32(d + 38)));
            info.YResolution = DpiFromDotsPerMeter(static_cast<int>(le32(d + 42)));
            info.ViewPerspective = static_cast<int32_t>(le32(d + 22)) > 0 ? BottomLeft : TopLeft;
        }
    }
}

// An uncompressed BMP whose header promises more pixel rows than the file holds. Qt would fill the missing rows
// with nothing and spend seconds on a page of millions of pixels declared in a few hundred bytes: such a file is
// cut off or damaged, as a truncated PNG or JPEG is.
bool bmpPixelsMissing(const Source &src)
{
    const unsigned char *d = src.data;
    const qint64 n = src.size;
    if (n < 54 || le32(d + 14) < 40)
        return false;
    const uint32_t compression = le32(d + 30);
    if (compression != 0 && compression != 3) // run-length data may be shorter than its page
        return false;
    const double width = std::abs(double(static_cast<int32_t>(le32(d + 18))));
    const double height = std::abs(double(static_cast<int32_t>(le32(d + 22))));
    const double bits = double(d[28] | (d[29] << 8));
    const double stride = std::floor((width * bits + 31) / 32) * 4;
    return double(le32(d + 10)) + stride * height > double(n);
}

// The size of the page Qt's GIF reader decodes: the logical screen of the header, unless it is implausibly larger
// than the first frame (the reader then takes the frame's extent). Its size() answers the first frame's extent under a
// stricter rule, so a few hundred bytes could make it decode a page hundreds of times larger than file information
// said and the dimension check saw. An empty size when the first frame is not found.
QSize gifPageSize(const Source &src)
{
    const unsigned char *d = src.data;
    const qint64 n = src.size;
    if (n < 13)
        return {};
    int screenWidth = d[6] | (d[7] << 8);
    int screenHeight = d[8] | (d[9] << 8);
    qint64 pos = 13;
    if (d[10] & 0x80)
        pos += 3 * (qint64(2) << (d[10] & 7));
    while (pos < n) {
        if (d[pos] == 0x21) { // extension: label, then sub-blocks up to an empty one
            pos += 2;
            while (pos < n && d[pos] != 0)
                pos += 1 + d[pos];
            ++pos;
        } else if (d[pos] == 0x2c) {
            if (pos + 9 > n)
                return {};
            const int left = d[pos + 1] | (d[pos + 2] << 8);
            const int top = d[pos + 3] | (d[pos + 4] << 8);
            const int width = d[pos + 5] | (d[pos + 6] << 8);
            const int height = d[pos + 7] | (d[pos + 8] << 8);
            if (screenWidth / 10 > std::max(width, 16384))
                screenWidth = 0;
            if (screenHeight / 10 > std::max(height, 16384))
                screenHeight = 0;
            return {screenWidth > 0 ? screenWidth : left + width, screenHeight > 0 ? screenHeight : top + height};
        } else {
            return {};
        }
    }
    return {};
}

} // namespace

int QtInfo(const Source &src, const Detected &kind, FileInfo &info)
{
    Reader r(src, kind);
    if (!r.reader.canRead())
        return code::FileFormat;
    QSize size = r.reader.size();
    if (const QSize page = kind.format == FormatGif ? gifPageSize(src) : QSize(); !page.isEmpty())
        size = page;
    if (!size.isValid() || size.isEmpty())
        return code::InvalidImageDimensions;
    info.Width = size.width();
    info.Height = size.height();
    // GIF frames are always palette images, whatever Qt decodes them into.
    info.BitsPerPixel = kind.format == FormatGif ? 8 : bitsOf(r.reader.imageFormat(), false);
    info.TotalPages = std::max(1, r.reader.imageCount());
    info.SizeMem = (static_cast<qint64>(info.Width) * info.BitsPerPixel + 31) / 32 * 4 * info.Height;
    readHeader(src, kind.format, info);
    return code::Success;
}

int QtLoad(const Source &src, const Detected &kind, int page, Bitmap &bitmap, FileInfo &info)
{
    Reader r(src, kind);
    if (!r.reader.canRead())
        return code::FileFormat;
    if (kind.format == FormatBmp && bmpPixelsMissing(src))
        return code::FileFormat;
    QSize size = r.reader.size();
    if (const QSize page = kind.format == FormatGif ? gifPageSize(src) : QSize(); !page.isEmpty())
        size = page;
    if (size.isValid()) {
        const int rc = CheckDimensions(size.width(), size.height(), true);
        if (rc != code::Success)
            return rc;
    }
    // Qt's own ceiling (256 MB) is lower than the pages we accept; ours has been checked above.
    QImageReader::setAllocationLimit(static_cast<int>(kMaxColourPixels * 4 / (1024 * 1024)) + 1);
    info.TotalPages = std::max(1, r.reader.imageCount());
    if (page > info.TotalPages)
        return code::PageNotFound;
    if (page > 1 && !r.reader.jumpToImage(page - 1))
        return code::PageNotFound;
    QImage image;
    try {
        image = r.reader.read();
    } catch (const std::bad_alloc &) {
        return code::NoMemory;
    }
    if (image.isNull()) {
        switch (r.reader.error()) {
        case QImageReader::UnsupportedFormatError:
            return code::FileFormat;
        case QImageReader::InvalidDataError:
            return code::FileRead;
        default:
            return code::FileRead;
        }
    }
    info.Width = image.width();
    info.Height = image.height();
    info.BitsPerPixel = kind.format == FormatGif ? 8 : bitsOf(image.format(), image.isGrayscale());
    info.XResolution = DpiFromDotsPerMeter(image.dotsPerMeterX());
    info.YResolution = DpiFromDotsPerMeter(image.dotsPerMeterY());

    // Keep the depths a Bitmap holds; everything else becomes 32-bit colour.
    switch (image.format()) {
    case QImage::Format_Mono:
    case QImage::Format_Grayscale8:
    case QImage::Format_Indexed8:
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
        break;
    case QImage::Format_MonoLSB:
        image = image.convertToFormat(QImage::Format_Mono);
        break;
    case QImage::Format_Grayscale16:
        image = image.convertToFormat(QImage::Format_Grayscale8);
        break;
    default:
        image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        break;
    }
    if (image.isNull())
        return code::NoMemory;
    bitmap.SetImage(image);
    bitmap.SetResolution(info.XResolution, info.YResolution);
    bitmap.SetViewPerspective(TopLeft); // Qt's readers turn bottom-up rows the right way already
    info.ViewPerspective = TopLeft;
    return code::Success;
}

} // namespace imaging::detail
