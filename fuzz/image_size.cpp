// The loader's page-size limits, which the plain image target cannot reach (it leaves large pages alone): a header
// of each format is made here from the input, naming any width, height, depth and compression, and the rest of the
// input follows as its pixel data. Whatever a header claims, the loader answers a code; a page it loads is within
// the limits and is the size the file's information gave.
#include "platform/imaging/imaging.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QtEndian>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// Ends the run with a trap, so the fuzzer reports a false condition as a crash on this input.
void check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

// Reads the input from the front; missing bytes read as 0.
struct Reader
{
    const uint8_t *p;
    size_t left;
    // Once left reaches 0 every further byte reads as 0, so a short input still yields a full
    // header.
    uint8_t u8()
    {
        if (!left)
            return 0;
        --left;
        return *p++;
    }
    // Packs four u8 reads into one 32-bit value; reads past the end contribute zero bytes.
    uint32_t u32() { return uint32_t(u8()) | uint32_t(u8()) << 8 | uint32_t(u8()) << 16 | uint32_t(u8()) << 24; }
    // Copies the unread bytes, which become the pixel data after the header.
    QByteArray rest() const { return QByteArray(reinterpret_cast<const char *>(p), static_cast<qsizetype>(left)); }
};

// A dimension near the places where limits bite: anything, small, around the largest side, around the square
// roots of the pixel limits.
uint32_t dimension(uint32_t raw, int how)
{
    // Only the two low bits choose the case; the caller shifts how by 2 for the height, so width
    // and height choose independently.
    switch (how & 3) {
    case 0:
        return raw;
    case 1:
        return raw % 70000;
    case 2:
        // Straddles the largest side by eight either way: raw % 16 == 0 gives kMaxDimension - 8,
        // and 15 gives kMaxDimension + 7.
        return uint32_t(imaging::kMaxDimension) - 8 + raw % 16;
    default:
        // Gives 16000 to 31999.
        return 16000 + raw % 16000;
    }
}

void le16(QByteArray &b, uint32_t v)
{
    // Low byte first.
    b.append(char(v & 0xff)).append(char(v >> 8 & 0xff));
}
void le32(QByteArray &b, uint32_t v)
{
    le16(b, v & 0xffff);
    le16(b, v >> 16);
}
void be32(QByteArray &b, uint32_t v)
{
    // High byte first, as PNG lengths and CRCs are stored.
    b.append(char(v >> 24)).append(char(v >> 16 & 0xff)).append(char(v >> 8 & 0xff)).append(char(v & 0xff));
}

// Table-free reflected CRC-32 with all-ones start and final inversion, over the bytes from index
// from to the end.
uint32_t crc32(const QByteArray &b, qsizetype from)
{
    uint32_t c = 0xffffffffu;
    for (qsizetype i = from; i < b.size(); ++i) {
        c ^= uint8_t(b[i]);
        for (int k = 0; k < 8; ++k)
            c = c & 1 ? 0xedb88320u ^ (c >> 1) : c >> 1;
    }
    return c ^ 0xffffffffu;
}

void pngChunk(QByteArray &b, const char *type, const QByteArray &data)
{
    be32(b, uint32_t(data.size()));
    // Remembers where the type starts, so the CRC covers type and data but not the length field,
    // as PNG requires.
    const qsizetype at = b.size();
    b.append(type, 4).append(data);
    be32(b, crc32(b, at));
}

// A little-endian TIFF of one strip: the pixel data right after the header, the directory after it.
QByteArray tiff(uint32_t w, uint32_t h, uint8_t depth, uint8_t variant, const QByteArray &data)
{
    static const uint16_t bits[] = {1, 8, 8, 16};
    static const uint16_t samples[] = {1, 1, 3, 1};
    static const uint16_t compressions[] = {1, 4, 3, 5, 32773, 8, 2, 7};
    // depth & 3 indexes bits and samples together: one 1-bit sample, one 8-bit sample, three 8-bit
    // samples or one 16-bit sample.
    const int d = depth & 3;
    const uint16_t compression = compressions[variant & 7];
    // Three samples take photometric 2; otherwise bit 3 of variant picks 1 or 0.
    const uint16_t photometric = samples[d] == 3 ? 2 : (variant & 8) ? 1 : 0;
    QByteArray b("II*\0", 4);
    // The directory follows the 8-byte header and the data; for example, 100 pixel bytes put it at
    // offset 108.
    le32(b, uint32_t(8 + data.size()));
    b.append(data);
    // Entries are listed in ascending tag order.
    const struct
    {
        uint16_t tag, type;
        uint32_t value;
    } entries[] = {
        {256, 4, w},
        {257, 4, h},
        {258, 3, bits[d]},
        {259, 3, compression},
        {262, 3, photometric},
        {273, 4, 8},
        {277, 3, samples[d]},
        {278, 4, (variant & 16) ? 1u : h},
        {279, 4, uint32_t(data.size())},
    };
    le16(b, std::size(entries));
    for (const auto &e : entries) {
        le16(b, e.tag);
        le16(b, e.type);
        le32(b, 1);
        // A SHORT value fills the first two bytes of the four-byte value field, and the rest is
        // zero.
        if (e.type == 3) {
            le16(b, e.value);
            le16(b, 0);
        } else {
            le32(b, e.value);
        }
    }
    // A next-directory offset of 0 ends the chain after this one directory.
    le32(b, 0);
    return b;
}

QByteArray png(uint32_t w, uint32_t h, uint8_t depth, uint8_t variant, const QByteArray &data)
{
    static const uint8_t colourTypes[] = {0, 2, 3, 4, 6};
    static const uint8_t bitDepths[] = {1, 2, 4, 8, 16};
    QByteArray b("\x89PNG\r\n\x1a\n", 8);
    QByteArray ihdr;
    be32(ihdr, w);
    be32(ihdr, h);
    // Depth and colour type are picked independently, so combinations the format forbids also
    // reach the loader; compression and filter bytes stay 0.
    ihdr.append(char(bitDepths[depth % 5])).append(char(colourTypes[variant % 5])).append('\0').append('\0');
    // Bit 3 of variant sets the interlace byte.
    ihdr.append(char((variant >> 3) & 1));
    pngChunk(b, "IHDR", ihdr);
    // The palette colour type gets a six-byte PLTE, two entries.
    if (colourTypes[variant % 5] == 3)
        pngChunk(b, "PLTE", QByteArray(6, '\x80'));
    pngChunk(b, "IDAT", data);
    pngChunk(b, "IEND", QByteArray());
    return b;
}

QByteArray bmp(uint32_t w, uint32_t h, uint8_t depth, uint8_t variant, const QByteArray &data)
{
    static const uint16_t bitCounts[] = {1, 4, 8, 24, 32, 16};
    const uint16_t bpp = bitCounts[depth % 6];
    // Four bytes per palette entry and 2^bpp entries: 8 bpp gives 1024 bytes, 1 bpp gives 8, and
    // deeper pixels give none.
    const uint32_t palette = bpp <= 8 ? (4u << bpp) : 0;
    QByteArray b("BM", 2);
    le32(b, uint32_t(54 + palette + data.size()));
    le32(b, 0);
    // Pixels start after the 14-byte file header, the 40-byte info header and the palette.
    le32(b, 54 + palette);
    le32(b, 40);
    le32(b, w);
    le32(b, (variant & 1) ? uint32_t(-int64_t(h)) : h); // top-down when negative
    le16(b, 1);
    le16(b, bpp);
    // Compression 1 is written only for 8-bit pixels; other depths stay uncompressed.
    le32(b, (variant & 2) && bpp == 8 ? 1 : 0); // RLE8
    le32(b, uint32_t(data.size()));
    le32(b, 3937);
    le32(b, 3937);
    le32(b, 0);
    le32(b, 0);
    b.append(QByteArray(palette, '\x40'));
    return b.append(data);
}

QByteArray pnm(uint32_t w, uint32_t h, uint8_t depth, const QByteArray &data)
{
    static const char kinds[] = {'4', '5', '6'};
    const char kind = kinds[depth % 3];
    QByteArray b = QByteArray("P") + kind + '\n' + QByteArray::number(w) + ' ' + QByteArray::number(h) + '\n';
    // The 1-bit kind has no maximum value line.
    if (kind != '4')
        b.append("255\n");
    return b.append(data);
}

QByteArray cals(uint32_t w, uint32_t h, const QByteArray &data)
{
    QByteArray b;
    // Each record is padded with spaces or cut to exactly 128 bytes.
    const auto record = [&b](const QByteArray &text) { b.append(text.leftJustified(128, ' ', true)); };
    record("srcdocid: NONE");
    record("dstdocid: NONE");
    record("txtfilid: NONE");
    record("figid: NONE");
    record("srcgph: NONE");
    record("doccls: NONE");
    record("rtype: 1");
    record("rorient: 000,270");
    // Six digits per side; the caller reduces both sides below 1000000 so they fit.
    record("rpelcnt: " + QByteArray::number(w).rightJustified(6, '0') + "," +
           QByteArray::number(h).rightJustified(6, '0'));
    record("rdensty: 0200");
    record("notes: NONE");
    // Blank records pad the header to 2048 bytes, sixteen records in all.
    while (b.size() < 2048)
        record(QByteArray());
    return b.append(data);
}

QByteArray tga(uint32_t w, uint32_t h, uint8_t depth, uint8_t variant, const QByteArray &data)
{
    static const uint8_t bitsPer[] = {8, 16, 24, 32};
    const uint8_t bits = bitsPer[depth & 3];
    QByteArray b;
    b.append('\0').append('\0');
    // 8-bit pixels get types 3 or 11, the rest 2 or 10; bit 0 of variant picks the run-length
    // type.
    b.append(char(bits == 8 ? ((variant & 1) ? 11 : 3) : ((variant & 1) ? 10 : 2)));
    b.append(QByteArray(5, '\0'));
    le16(b, 0);
    le16(b, 0);
    // TGA sides are 16 bits wide, so larger dimensions wrap here.
    le16(b, w & 0xffff);
    le16(b, h & 0xffff);
    // Bit 0x20 of the descriptor turns the origin to the top.
    b.append(char(bits)).append(char((variant & 2) ? 0x20 : 0));
    return b.append(data);
}

QByteArray pcx(uint32_t w, uint32_t h, uint8_t depth, const QByteArray &data)
{
    QByteArray b;
    b.append('\x0a').append('\x05').append('\x01').append(char((depth & 1) ? 8 : 1));
    le16(b, 0);
    le16(b, 0);
    // PCX stores the last coordinate, w - 1; w == 0 wraps to 0xffff.
    le16(b, (w - 1) & 0xffff);
    le16(b, (h - 1) & 0xffff);
    le16(b, 200);
    le16(b, 200);
    b.append(QByteArray(48, '\0'));
    b.append('\0');
    b.append(char((depth & 2) ? 3 : 1));
    // Bytes per line rounded up to an even count: w = 10 at 1 bit gives (10 + 15) / 16 * 2 = 2, at
    // 8 bits gives 95 / 16 * 2 = 10.
    le16(b, ((w & 0xffff) * ((depth & 1) ? 8 : 1) + 15) / 16 * 2);
    le16(b, 1);
    b.append(QByteArray(58, '\0'));
    return b.append(data);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Reader in{data, size};
    // Input layout: format, how, width, height, depth, variant, then pixel data.
    const uint8_t format = in.u8();
    const uint8_t how = in.u8();
    const uint32_t w = dimension(in.u32(), how);
    const uint32_t h = dimension(in.u32(), how >> 2);
    const uint8_t depth = in.u8();
    const uint8_t variant = in.u8();
    const QByteArray pixels = in.rest();

    QByteArray file;
    QString name;
    switch (format % 7) {
    case 0:
        file = tiff(w, h, depth, variant, pixels);
        name = QStringLiteral("page.tif");
        break;
    case 1:
        file = png(w, h, depth, variant, pixels);
        name = QStringLiteral("page.png");
        break;
    case 2:
        file = bmp(w, h, depth, variant, pixels);
        name = QStringLiteral("page.bmp");
        break;
    case 3:
        file = pnm(w, h, depth, pixels);
        name = QStringLiteral("page.pnm");
        break;
    case 4:
        // Sides are reduced so the six-digit rpelcnt fields can hold them.
        file = cals(w % 1000000, h % 1000000, pixels);
        name = QStringLiteral("page.cal");
        break;
    case 5:
        file = tga(w, h, depth, variant, pixels);
        name = QStringLiteral("page.tga");
        break;
    default:
        file = pcx(w, h, depth, pixels);
        name = QStringLiteral("page.pcx");
        break;
    }

    imaging::FileInfo info;
    // Read separately from the load; its code decides whether the size comparison below applies.
    const int infoCode = imaging::ReadFileInfo(file, name, info);
    imaging::Bitmap bitmap;
    imaging::FileInfo loaded;
    // Refusing is an accepted answer; only pages that load are checked.
    if (imaging::LoadBitmap(file, name, 0, 1, bitmap, loaded) != imaging::code::Success)
        return 0;
    // qint64 keeps width * height from overflowing before it is compared with kMaxPixels.
    const qint64 width = bitmap.Width(), height = bitmap.Height();
    check(width > 0 && height > 0);
    check(width <= imaging::kMaxDimension && height <= imaging::kMaxDimension);
    check(width * height <= imaging::kMaxPixels);
    check(bitmap.Image().width() == width && bitmap.Image().height() == height);
    // The file information must agree with the page only when it was read successfully.
    check(infoCode != imaging::code::Success || (info.Width == width && info.Height == height));
    return 0;
}
