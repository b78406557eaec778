// CALS type 1 raster: a 2048-byte text header followed by one CCITT G4 image. The header is read here and the
// image is decoded by the TIFF path, wrapped in a minimal TIFF directory, so a large engineering sheet loads at
// 1 bit per pixel on every core instead of through a general-purpose decoder at 64 bits per pixel.

#include "platform/imaging/codecs.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstring>

namespace imaging::detail {

namespace {

// The text header takes the first 2048 bytes; the G4 data starts right after it.
constexpr qint64 kHeaderSize = 2048;
// 16 fixed-width records of 128 bytes, each "key: value,value".
constexpr int kRecordSize = 128;

// Defaults matter: a header without rtype keeps type 0 and is rejected as unsupported, and one
// without rorient keeps TopLeft.
struct CalsHeader
{
    int type = 0;
    int width = 0;
    int height = 0;
    int dpi = 0;
    int orientation = TopLeft;
};

// The view perspective from the pel path and line progression angles ("rorient: 000,270" is the usual page).
int orientationFrom(int pel, int line)
{
    // Maps each pel-path/line-progression pair to a TIFF Orientation value 1 .. 8; any other pair
    // gives 0, which parseHeader rejects as a format error.
    struct Map
    {
        int pel, line, orientation;
    } const maps[] = {{0, 270, 1}, {180, 270, 2}, {180, 90, 3}, {0, 90, 4},
                      {270, 0, 5}, {270, 180, 6}, {90, 180, 7}, {90, 0, 8}};
    for (const Map &m : maps)
        if (m.pel == pel && m.line == line)
            return m.orientation;
    return 0;
}

int parseHeader(const Source &src, CalsHeader &h)
{
    // A file no longer than the header has no image data and counts as a read failure.
    if (src.size <= kHeaderSize)
        return code::FileRead;
    bool haveCount = false;
    for (qint64 off = 0; off < kHeaderSize; off += kRecordSize) {
        const QString record =
            QString::fromLatin1(reinterpret_cast<const char *>(src.data + off), kRecordSize).trimmed();
        const int colon = record.indexOf(QLatin1Char(':'));
        // Records without a colon, or starting with one (blank padding included), are skipped.
        if (colon <= 0)
            continue;
        const QString key = record.left(colon).trimmed().toLower();
        const QStringList values = record.mid(colon + 1).trimmed().split(QLatin1Char(','));
        // A missing value yields 0 with ok false. For "rpelcnt: 1700,2200" the width is 1700 and
        // the height 2200. A later record with the same key overrides an earlier one.
        const auto number = [&](int i, bool &ok) { return i < values.size() ? values[i].trimmed().toInt(&ok) : (ok = false, 0); };
        bool ok1 = false, ok2 = false;
        if (key == QLatin1String("rtype")) {
            h.type = number(0, ok1);
        } else if (key == QLatin1String("rpelcnt")) {
            h.width = number(0, ok1);
            h.height = number(1, ok2);
            haveCount = ok1 && ok2;
        } else if (key == QLatin1String("rdensty")) {
            // Not checked: a non-numeric density reads as 0, which later means no resolution unit.
            h.dpi = number(0, ok1);
        } else if (key == QLatin1String("rorient")) {
            const int pel = number(0, ok1);
            const int line = number(1, ok2);
            h.orientation = ok1 && ok2 ? orientationFrom(pel, line) : 0;
        }
    }
    // Checks run in this order: size and orientation first, then the type, then the limits on the
    // page size.
    if (!haveCount || h.orientation == 0)
        return code::FileFormat;
    if (h.type != 1)
        return code::FeatureNotSupported;
    return CheckDimensions(h.width, h.height, false);
}

// TIFF values are written little-endian, matching the "II" byte order.
void put16(QByteArray &b, int at, uint16_t v)
{
    b[at] = static_cast<char>(v & 0xff);
    b[at + 1] = static_cast<char>(v >> 8);
}

void put32(QByteArray &b, int at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
}

// A little-endian TIFF holding `length` bytes of G4 data as its one strip.
QByteArray wrapAsTiff(const unsigned char *g4, qint64 length, const CalsHeader &h)
{
    struct Entry
    {
        uint16_t tag, type;
        uint32_t value;
    };
    constexpr uint16_t SHORT = 3, LONG = 4, RATIONAL = 5;
    constexpr int entries = 13;
    // 8-byte header, 2-byte entry count, 13 entries of 12 bytes, 4-byte next-directory offset:
    // 170. The two resolution rationals take 170 and 178, and the strip data starts at 186.
    constexpr int ifdEnd = 8 + 2 + entries * 12 + 4;
    constexpr int xres = ifdEnd, yres = ifdEnd + 8, data = ifdEnd + 16;
    // Entries are in ascending tag order, as TIFF directories require. RowsPerStrip equal to the
    // height makes the data one strip.
    const Entry e[entries] = {
        {256, LONG, static_cast<uint32_t>(h.width)},
        {257, LONG, static_cast<uint32_t>(h.height)},
        {258, SHORT, 1},
        {259, SHORT, 4},   // CCITT G4
        {262, SHORT, 0},   // min-is-white
        {273, LONG, static_cast<uint32_t>(data)},
        {274, SHORT, static_cast<uint32_t>(h.orientation)},
        {277, SHORT, 1},
        {278, LONG, static_cast<uint32_t>(h.height)},
        {279, LONG, static_cast<uint32_t>(length)},
        {282, RATIONAL, static_cast<uint32_t>(xres)},
        {283, RATIONAL, static_cast<uint32_t>(yres)},
        {296, SHORT, h.dpi > 0 ? 2u : 1u},
    };
    // Zero-filled up to the strip offset, so every byte not written below stays 0.
    QByteArray b(data, '\0');
    b[0] = 'I';
    b[1] = 'I';
    put16(b, 2, 42);
    put32(b, 4, 8);
    put16(b, 8, entries);
    for (int i = 0; i < entries; ++i) {
        const int at = 10 + i * 12;
        put16(b, at, e[i].tag);
        put16(b, at + 2, e[i].type);
        // Each tag holds one value; a SHORT sits in the first two bytes of the value field.
        put32(b, at + 4, 1);
        if (e[i].type == SHORT)
            put16(b, at + 8, static_cast<uint16_t>(e[i].value));
        else
            put32(b, at + 8, e[i].value);
    }
    // Next-directory offset 0: the file has one page.
    put32(b, 10 + entries * 12, 0);
    // Resolution is dpi/1; with no density the rational is 0/1 and the unit tag says no unit (1)
    // instead of inches (2).
    put32(b, xres, static_cast<uint32_t>(std::max(h.dpi, 0)));
    put32(b, xres + 4, 1);
    put32(b, yres, static_cast<uint32_t>(std::max(h.dpi, 0)));
    put32(b, yres + 4, 1);
    b.append(reinterpret_cast<const char *>(g4), static_cast<qsizetype>(length));
    return b;
}

// The Source points into bytes without copying, so bytes must outlive every use of it.
Source sourceOf(const QByteArray &bytes, const QString &name)
{
    Source s;
    s.data = reinterpret_cast<const unsigned char *>(bytes.constData());
    s.size = bytes.size();
    s.nameHint = name;
    return s;
}

} // namespace

// Reads only the header; no image data is decoded.
int CalsInfo(const Source &src, FileInfo &info)
{
    CalsHeader h;
    const int rc = parseHeader(src, h);
    if (rc != code::Success)
        return rc;
    info.Format = FormatCals;
    info.Width = h.width;
    info.Height = h.height;
    info.BitsPerPixel = 1;
    info.XResolution = info.YResolution = std::max(h.dpi, 0);
    info.ViewPerspective = h.orientation;
    info.TotalPages = 1;
    // 1-bit rows padded to 32-bit words: a width of 1700 gives (1700+31)/32 = 54 words, 216 bytes
    // a row.
    info.SizeMem = (static_cast<qint64>(h.width) + 31) / 32 * 4 * h.height;
    return code::Success;
}

int CalsLoad(const Source &src, int page, Bitmap &bitmap, FileInfo &info)
{
    CalsHeader h;
    int rc = parseHeader(src, h);
    if (rc != code::Success)
        return rc;
    if (page != 1)
        return code::PageNotFound;
    // StripByteCounts is a 32-bit field, so longer image data cannot be described.
    if (src.size - kHeaderSize > static_cast<qint64>(UINT32_MAX))
        return code::ImageSize;
    const QByteArray tiff = wrapAsTiff(src.data + kHeaderSize, src.size - kHeaderSize, h);
    rc = TiffLoad(sourceOf(tiff, src.nameHint), 1, bitmap, info);
    // Overwrites the TIFF format reported by TiffLoad, on failure as well.
    info.Format = FormatCals;
    return rc;
}

} // namespace imaging::detail

namespace imaging {

// Decodes bare G4 data of a known size, with TopLeft orientation and no resolution.
QImage DecodeGroup4(const QByteArray &g4, int width, int height)
{
    detail::CalsHeader h;
    h.width = width, h.height = height;
    if (g4.isEmpty() || detail::CheckDimensions(width, height, false) != code::Success)
        return {};
    const QByteArray tiff =
        detail::wrapAsTiff(reinterpret_cast<const unsigned char *>(g4.constData()), g4.size(), h);
    Bitmap bitmap;
    FileInfo info;
    if (detail::TiffLoad(detail::sourceOf(tiff, QString()), 1, bitmap, info) != code::Success)
        return {};
    // Index 0 is white and 1 black, matching the min-is-white bits of the data.
    return bitmap.Image().convertToFormat(QImage::Format_Mono, {qRgb(255, 255, 255), qRgb(0, 0, 0)});
}

} // namespace imaging
