/*
 * Tests the imaging loader end to end: pages are built in memory by the support helpers
 * (TiffBytes, QtBytes, MagickBytes, CalsBytes) and read back through ReadFileInfo and LoadBitmap,
 * which return a code from the code namespace and fill a FileInfo and a Bitmap. The passing tests
 * check format, size, depth, resolution, orientation and where the ink lies. The failing tests
 * check that each bad input gives a negative code and leaves the Bitmap unallocated. Some tests
 * write temporary files, run a child process with a memory limit, or change PATH.
 */
#include "platform/imaging/imaging.h"

#include "support/test_images.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QtEndian>
#include <QStandardPaths>

#include <tiffio.h>

#include <sys/resource.h>

#include <cstring>
#include <vector>

using namespace imaging;
using namespace imagingtest;

namespace {

// Grey below 64 counts as ink and above 192 as paper, so lossy JPEG pages still pass; values in
// between are neither.
bool isBlack(const Bitmap &b, int x, int y)
{
    return qGray(PixelColour(b, x, y)) < 64;
}

bool isWhite(const Bitmap &b, int x, int y)
{
    return qGray(PixelColour(b, x, y)) > 192;
}

// Every format reads as the page that was written: size, depth, resolution and where the ink is.
TEST(ImagingLoad, EveryFormatReadsItsPage)
{
    // A 96 x 64 page with a one-pixel frame, a vertical line at x = 40 and a horizontal line at y
    // = 20; cross tells which pixels are ink.
    constexpr int W = 96, H = 64, CX = 40, CY = 20;
    const auto cross = [](int x, int y) { return x == CX || y == CY || x == 0 || y == 0 || x == W - 1 || y == H - 1; };
    const QImage page = CrossPage(W, H, QImage::Format_RGB32, CX, CY);
    // Builds a TIFF of that page at the given bits per sample, samples per pixel, photometric and
    // compression, in tiles of that size when tile is non-zero.
    const auto tiff = [&](int bps, int spp, int photometric, int compression, int tile = 0) {
        TiffSpec s;
        s.width = W;
        s.height = H;
        s.bitsPerSample = bps;
        s.samplesPerPixel = spp;
        s.photometric = photometric;
        s.compression = compression;
        s.tileSize = tile;
        // Gives the sample for pixel (x, y), the same for every sample and page: with MINISWHITE
        // ink is the highest value, with MINISBLACK ink is 0, and a palette page uses index 1 for
        // ink; for example 4-bit MINISWHITE ink is 15 and 16-bit MINISBLACK paper is 65535.
        s.sample = [&, bps, photometric](int x, int y, int, int) {
            const bool ink = cross(x, y);
            if (bps == 1)
                return photometric == PHOTOMETRIC_MINISWHITE ? (ink ? 1 : 0) : (ink ? 0 : 1);
            if (photometric == PHOTOMETRIC_PALETTE)
                return ink ? 1 : 0;
            const int max = bps == 16 ? 65535 : (1 << bps) - 1;
            return photometric == PHOTOMETRIC_MINISWHITE ? (ink ? max : 0) : (ink ? 0 : max);
        };
        return TiffBytes(s);
    };
    struct Case
    {
        // bits 0 skips the depth check and dpi -1 the resolution check, for formats where the
        // writer chooses them.
        const char *name;
        QByteArray bytes;
        int format;
        int bits;
        int dpi;
    } const cases[] = {
        {"g4.tif", tiff(1, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX4), FormatTiff, 1, 200},
        {"g3.tif", tiff(1, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX3), FormatTiff, 1, 200},
        {"black1.tif", tiff(1, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_PACKBITS), FormatTiff, 1, 200},
        {"tiled-g4.tif", tiff(1, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX4, 32), FormatTiff, 1, 200},
        {"lzw8.tif", tiff(8, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_LZW), FormatTiff, 8, 200},
        {"white4.tif", tiff(4, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_NONE), FormatTiff, 4, 200},
        {"grey16.tif", tiff(16, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_ADOBE_DEFLATE), FormatTiff, 16, 200},
        {"palette4.tif", tiff(4, 1, PHOTOMETRIC_PALETTE, COMPRESSION_LZW), FormatTiff, 4, 200},
        {"rgb.tif", tiff(8, 3, PHOTOMETRIC_RGB, COMPRESSION_LZW), FormatTiff, 24, 200},
        {"jpeg.tif", tiff(8, 3, PHOTOMETRIC_RGB, COMPRESSION_JPEG), FormatTiff, 24, 200},
        {"tiled-rgb.tif", tiff(8, 3, PHOTOMETRIC_RGB, COMPRESSION_ADOBE_DEFLATE, 32), FormatTiff, 24, 200},
        {"grey.png", QtBytes(page.convertToFormat(QImage::Format_Grayscale8), "png"), FormatPng, 8, 96},
        {"colour.jpg", QtBytes(page, "jpeg"), FormatJpeg, 24, 96},
        {"page.bmp", QtBytes(page, "bmp"), FormatBmp, 24, 96},
        {"page.gif", MagickBytes(page, "GIF"), FormatGif, 8, -1},
        {"page.cal", CalsBytes(W, H, 300, cross), FormatCals, 1, 300},
        {"page.pcx", MagickBytes(page, "PCX"), FormatPcx, 0, -1},
        {"page.tga", MagickBytes(page, "TGA"), FormatTga, 0, -1},
        {"page.ppm", MagickBytes(page, "PPM"), FormatPnm, 0, -1},
        {"page.ras", MagickBytes(page, "SUN"), FormatOther, 0, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.bytes.isEmpty());
        FileInfo info;
        // File information alone must already give format, size and a single page.
        ASSERT_EQ(ReadFileInfo(c.bytes, QString::fromLatin1(c.name), info), code::Success);
        EXPECT_EQ(info.Format, c.format);
        EXPECT_EQ(info.Width, W);
        EXPECT_EQ(info.Height, H);
        EXPECT_EQ(info.TotalPages, 1);
        // TIFF depth is bits per sample times samples per pixel, so 8-bit RGB reads as 24.
        if (c.bits) {
            EXPECT_EQ(info.BitsPerPixel, c.bits);
        }
        if (c.dpi >= 0) {
            EXPECT_EQ(info.XResolution, c.dpi);
        }

        Bitmap bmp;
        FileInfo loaded;
        // 0 asks for the file's own depth, and 1 is the first page; page numbers start at 1.
        ASSERT_EQ(LoadBitmap(c.bytes, QString::fromLatin1(c.name), 0, 1, bmp, loaded), code::Success);
        ASSERT_TRUE(bmp.IsAllocated());
        EXPECT_EQ(bmp.Width(), W);
        EXPECT_EQ(bmp.Height(), H);
        // Points on the vertical line, the horizontal line and the frame corner, and two paper
        // points away from every line.
        EXPECT_TRUE(isBlack(bmp, CX, 10)) << "vertical line";
        EXPECT_TRUE(isBlack(bmp, 70, CY)) << "horizontal line";
        EXPECT_TRUE(isBlack(bmp, W - 1, H - 1)) << "frame corner";
        EXPECT_TRUE(isWhite(bmp, 10, 10));
        EXPECT_TRUE(isWhite(bmp, 60, 40));

        // Asked for 8 bits, every page arrives at 8 bits.
        Bitmap eight;
        ASSERT_EQ(LoadBitmap(c.bytes, QString::fromLatin1(c.name), 8, 1, eight, loaded), code::Success);
        EXPECT_EQ(eight.BitsPerPixel(), 8);
        // Converting to 8 bits must keep ink and paper apart.
        EXPECT_TRUE(isBlack(eight, CX, 10));
        EXPECT_TRUE(isWhite(eight, 10, 10));
    }
}

TEST(ImagingLoad, BilevelTiffKeepsOneBitAndPaletteTiffItsColours)
{
    TiffSpec s;
    // Only the sample function is set, so the page takes TiffSpec's defaults; ink in columns 0 to
    // 7, a 1-bit result and 200 dpi are expected.
    s.sample = [](int x, int, int, int) { return x < 8 ? 1 : 0; };
    Bitmap bmp;
    FileInfo info;
    ASSERT_EQ(LoadBitmap(TiffBytes(s), QStringLiteral("a.tif"), 0, 1, bmp, info), code::Success);
    EXPECT_EQ(bmp.BitsPerPixel(), 1);
    // IsGreyScale answers with an int: 1 for the bilevel page, 0 for the palette page.
    EXPECT_EQ(IsGreyScale(bmp), 1);
    EXPECT_EQ(bmp.XResolution(), 200);

    TiffSpec p;
    p.bitsPerSample = 8;
    p.photometric = PHOTOMETRIC_PALETTE;
    p.compression = COMPRESSION_NONE;
    // x % 5 uses palette entries 0 to 4 only, so ColourCount must find exactly 5.
    p.sample = [](int x, int, int, int) { return x % 5; };
    ASSERT_EQ(LoadBitmap(TiffBytes(p), QStringLiteral("p.tif"), 0, 1, bmp, info), code::Success);
    EXPECT_EQ(bmp.Image().format(), QImage::Format_Indexed8);
    EXPECT_EQ(IsGreyScale(bmp), 0);
    // Pixel (3, 0) holds index 3, and the colour read must be that palette entry, not a grey.
    EXPECT_EQ(PixelColour(bmp, 3, 0), qRgb(120, 14, 195));
    int colours = 0;
    ASSERT_EQ(ColourCount(bmp, colours), code::Success);
    EXPECT_EQ(colours, 5);
}

TEST(ImagingLoad, MultiPageTiffLoadsTheAskedPage)
{
    TiffSpec s;
    s.pages = 3;
    // The sample's page starts at 0 and puts a line at x = 10 × page, so LoadBitmap's page 2 has
    // ink at x = 10.
    s.sample = [](int x, int, int, int page) { return x == page * 10 ? 1 : 0; };
    const QByteArray bytes = TiffBytes(s);
    FileInfo info;
    ASSERT_EQ(ReadFileInfo(bytes, QStringLiteral("m.tif"), info), code::Success);
    EXPECT_EQ(info.TotalPages, 3);
    for (int page = 1; page <= 3; ++page) {
        Bitmap bmp;
        ASSERT_EQ(LoadBitmap(bytes, QStringLiteral("m.tif"), 0, page, bmp, info), code::Success);
        EXPECT_TRUE(isBlack(bmp, (page - 1) * 10, 5)) << page;
        EXPECT_EQ(info.TotalPages, 3);
    }
    Bitmap bmp;
    // Page 4 of 3 gives PageNotFound and leaves the bitmap unallocated.
    EXPECT_EQ(LoadBitmap(bytes, QStringLiteral("m.tif"), 0, 4, bmp, info), code::PageNotFound);
    EXPECT_FALSE(bmp.IsAllocated());
}

// A page whose rows are stored from another corner comes out top-left after the perspective change.
TEST(ImagingLoad, ViewPerspectivesEndTopLeft)
{
    constexpr int W = 40, H = 30;
    // The visual page: ink at visual (5, 3) only.
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        // Orientations 5 to 8 swap rows and columns, so a 40 x 30 visual page is stored as 30 x
        // 40.
        const bool transposed = orientation >= 5;
        TiffSpec s;
        s.width = transposed ? H : W;
        s.height = transposed ? W : H;
        s.bitsPerSample = 8;
        s.photometric = PHOTOMETRIC_MINISBLACK;
        s.compression = COMPRESSION_NONE;
        s.orientation = orientation;
        // The sample inverts each orientation; with orientation 3 the ink at visual (5, 3) is
        // stored at (34, 26), since 39 - 34 = 5 and 29 - 26 = 3.
        s.sample = [&](int sx, int sy, int, int) {
            // Stored (sx, sy) shows at visual (vx, vy).
            int vx = sx, vy = sy;
            switch (orientation) {
            case 2: vx = W - 1 - sx; break;
            case 3: vx = W - 1 - sx; vy = H - 1 - sy; break;
            case 4: vy = H - 1 - sy; break;
            case 5: vx = sy; vy = sx; break;
            case 6: vx = W - 1 - sy; vy = sx; break;
            case 7: vx = W - 1 - sy; vy = H - 1 - sx; break;
            case 8: vx = sy; vy = H - 1 - sx; break;
            default: break;
            }
            return vx == 5 && vy == 3 ? 0 : 255;
        };
        Bitmap bmp;
        FileInfo info;
        ASSERT_EQ(LoadBitmap(TiffBytes(s), QStringLiteral("o.tif"), 0, 1, bmp, info), code::Success);
        // info reports the stored orientation tag; after ChangeViewPerspective to TopLeft the
        // bitmap must be the visual page.
        EXPECT_EQ(info.ViewPerspective, orientation);
        ASSERT_EQ(ChangeViewPerspective(bmp, TopLeft), code::Success);
        EXPECT_EQ(bmp.Width(), W);
        EXPECT_EQ(bmp.Height(), H);
        EXPECT_TRUE(isBlack(bmp, 5, 3));
        // (3, 5) mirrors the ink point across the diagonal and stays paper only if rows and
        // columns did not stay swapped.
        EXPECT_TRUE(isWhite(bmp, 3, 5));
    }
}

TEST(ImagingLoad, BottomUpBitmapIsReportedAndReadTopDown)
{
    QImage page = CrossPage(30, 20, QImage::Format_RGB32, 4, 2);
    const QByteArray bmp = QtBytes(page, "bmp");
    FileInfo info;
    ASSERT_EQ(ReadFileInfo(bmp, QStringLiteral("b.bmp"), info), code::Success);
    // The BMP is expected to be stored bottom-up, so file information says BottomLeft, while the
    // loaded bitmap is already top-down: the line at y = 2 lies near the top, and y = 17 is paper.
    EXPECT_EQ(info.ViewPerspective, BottomLeft);
    Bitmap b;
    ASSERT_EQ(LoadBitmap(bmp, QStringLiteral("b.bmp"), 0, 1, b, info), code::Success);
    EXPECT_EQ(b.ViewPerspective(), TopLeft);
    EXPECT_TRUE(isBlack(b, 10, 2));
    EXPECT_TRUE(isWhite(b, 10, 17));
}

// Broken, empty, misnamed and oversized files give the kit's code and never a page.
// Qt decodes a GIF onto its logical screen, which the header may make much larger than the first frame: file
// information and the dimension check must see that page, not the frame Qt's size() answers.
TEST(ImagingLoad, GifPageIsItsLogicalScreen)
{
    QByteArray gif = MagickBytes(CrossPage(96, 64, QImage::Format_RGB32, 40, 20), "GIF");
    ASSERT_GE(gif.size(), 13);
    // Bytes 6 and 8, right after the 6-byte GIF signature, hold the logical screen width and
    // height as little-endian 16-bit words; they become 3000 x 2500 while the frame stays 96 x 64.
    qToLittleEndian<quint16>(3000, gif.data() + 6);
    qToLittleEndian<quint16>(2500, gif.data() + 8);
    FileInfo info;
    ASSERT_EQ(ReadFileInfo(gif, QStringLiteral("wide.gif"), info), code::Success);
    EXPECT_EQ(info.Width, 3000);
    EXPECT_EQ(info.Height, 2500);
    Bitmap bmp;
    FileInfo loaded;
    ASSERT_EQ(LoadBitmap(gif, QStringLiteral("wide.gif"), 0, 1, bmp, loaded), code::Success);
    EXPECT_EQ(bmp.Width(), info.Width);
    EXPECT_EQ(bmp.Height(), info.Height);
    // The frame's ink keeps its place at the top left of the larger page.
    EXPECT_TRUE(isBlack(bmp, 40, 10));
}

TEST(ImagingLoad, BadInputGivesACodeAndNoPage)
{
    // A valid 400 x 300 8-bit LZW page in one strip, from which the truncated and corrupt cases
    // are made.
    TiffSpec s;
    s.width = 400;
    s.height = 300;
    s.rowsPerStrip = 300;
    s.compression = COMPRESSION_LZW;
    s.bitsPerSample = 8;
    s.photometric = PHOTOMETRIC_MINISBLACK;
    s.sample = [](int x, int y, int, int) { return (x * 7 + y * 13) % 256; };
    const QByteArray good = TiffBytes(s);
    const QByteArray png = QtBytes(CrossPage(300, 200, QImage::Format_RGB32, 5, 5), "png");

    // A G4 header claiming 100,000 x 100,000 pixels: 10 gigapixels from a few hundred bytes.
    QByteArray huge;
    {
        TiffSpec small;
        small.sample = [](int, int, int, int) { return 0; };
        huge = TiffBytes(small);
        // Rewrite ImageWidth and ImageLength in the first IFD (little-endian file).
        const quint32 ifd = qFromLittleEndian<quint32>(huge.constData() + 4);
        const quint16 n = qFromLittleEndian<quint16>(huge.constData() + ifd);
        for (int i = 0; i < n; ++i) {
            const int at = static_cast<int>(ifd) + 2 + 12 * i;
            const quint16 tag = qFromLittleEndian<quint16>(huge.constData() + at);
            const quint16 type = qFromLittleEndian<quint16>(huge.constData() + at + 2);
            // Tags 256 and 257 are ImageWidth and ImageLength; a SHORT (type 3) holds at most
            // 65535, so it gets 60000, and a LONG gets 100000.
            if (tag == 256 || tag == 257) {
                if (type == 3)
                    qToLittleEndian<quint16>(60000, huge.data() + at + 8);
                else
                    qToLittleEndian<quint32>(100000, huge.data() + at + 8);
            }
        }
    }
    QByteArray hugePng = png; // IHDR width and height at bytes 16 and 20
    // Both are set to 200000 in big-endian, as PNG stores them; the chunk's CRC is not updated,
    // and any failure code is accepted for this case.
    qToBigEndian<quint32>(200000, hugePng.data() + 16);
    qToBigEndian<quint32>(200000, hugePng.data() + 20);

    // An uncompressed BMP cut in half, and one whose header claims 48 x 589,792 pixels in a few hundred bytes.
    const QByteArray bmp = QtBytes(CrossPage(300, 200, QImage::Format_RGB32, 5, 5), "bmp");
    QByteArray tallBmp = QtBytes(CrossPage(48, 2, QImage::Format_RGB32, 1, 1), "bmp");
    // Offset 22 holds the BMP height; a negative value means top-down rows, 589,792 of them, far
    // more than the file's bytes.
    qToLittleEndian<qint32>(-589792, tallBmp.data() + 22);

    // 4096 bytes from a fixed formula, the same on every run, given a .png name.
    QByteArray garbage(4096, '\0');
    for (int i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<char>((i * 2654435761u) >> 24);
    // The middle third of the good TIFF is overwritten, while its first third, with the 8-byte
    // header, stays as written.
    QByteArray corruptTiff = good;
    for (int i = corruptTiff.size() / 3; i < corruptTiff.size() * 2 / 3; ++i)
        corruptTiff[i] = static_cast<char>(i * 31);

    struct Case
    {
        const char *name;
        QByteArray bytes;
        int expected; // 0: any failure
    } const cases[] = {
        {"empty.tif", QByteArray(), code::FileFormat},
        {"text.tif", QByteArray("This is not an image at all, just text.\n"), code::FileFormat},
        {"noise.png", garbage, code::FileFormat},
        {"truncated.tif", good.left(good.size() / 2), 0},
        {"truncated-header.tif", good.left(6), code::FileFormat},
        {"truncated.png", png.left(png.size() / 2), 0},
        {"truncated.jpg", QtBytes(CrossPage(300, 200, QImage::Format_RGB32, 5, 5), "jpeg").left(200), 0},
        {"corrupt.tif", corruptTiff, 0},
        {"huge.tif", huge, code::ImageSize},
        {"huge.png", hugePng, 0},
        {"short.cal", QByteArray("srcdocid: x"), 0},
        {"truncated.bmp", bmp.left(bmp.size() / 2), code::FileFormat},
        {"tall.bmp", tallBmp, code::FileFormat},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Bitmap bmp;
        FileInfo info;
        const int rc = LoadBitmap(c.bytes, QString::fromLatin1(c.name), 0, 1, bmp, info);
        // Every case must fail with a negative code, the exact one where given, and leave the
        // bitmap unallocated.
        EXPECT_LT(rc, 0);
        if (c.expected) {
            EXPECT_EQ(rc, c.expected);
        }
        EXPECT_FALSE(bmp.IsAllocated());
    }
}

// A little-endian TIFF of one IFD whose fields each hold one value, followed by 16 bytes of data at offset `data`.
QByteArray craftedTiff(const std::vector<std::pair<quint16, quint32>> &fields)
{
    // A 2-byte entry count, 12 bytes per field and a 4-byte next-IFD offset; the file is the
    // 8-byte header, this IFD and then 16 data bytes.
    const int ifdSize = 2 + 12 * static_cast<int>(fields.size()) + 4;
    QByteArray t(8 + ifdSize + 16, '\x55');
    // II marks a little-endian file, followed by 42 and then the first IFD's offset, 8.
    std::memcpy(t.data(), "II*\0", 4);
    qToLittleEndian<quint32>(8, t.data() + 4);
    qToLittleEndian<quint16>(static_cast<quint16>(fields.size()), t.data() + 8);
    for (size_t i = 0; i < fields.size(); ++i) {
        char *e = t.data() + 10 + 12 * i;
        qToLittleEndian<quint16>(fields[i].first, e);
        // Each field is a LONG (type 4) with count 1, so its value sits in the entry itself.
        qToLittleEndian<quint16>(4, e + 2); // LONG
        qToLittleEndian<quint32>(1, e + 4);
        qToLittleEndian<quint32>(fields[i].second, e + 8);
    }
    // A next-IFD offset of 0 ends the chain after one page.
    qToLittleEndian<quint32>(0, t.data() + 8 + ifdSize - 4);
    return t;
}

// Headers of a couple of hundred bytes that promise a 20,000 x 20,000 grey page (400 MB) whose strips or tiles are
// not in the file: refused as a format error before the page's memory is asked for. The loads run in a child
// limited to 200 MB more address space than it has, where asking for the page would fail as NoMemory.
TEST(ImagingLoad, PromisedPageWithoutItsDataIsRefusedBeforeItsMemory)
{
    // kData is 8 + 2 + 12 × 9 + 4 = 122, where the data starts after a nine-field IFD such as
    // strip's.
    constexpr quint32 N = 20000, kData = 8 + 2 + 12 * 9 + 4; // where the 16 bytes of data start
    // Tags 256 and 257 make the page N x N, 258 gives 8 bits, 259 the compression, 262 photometric
    // 1, 273 the strip offset, 277 one sample, 278 all N rows in one strip, and 279 the strip's
    // byte count.
    const auto strip = [&](quint32 compression, quint32 offset, quint32 count) {
        return craftedTiff({{256, N}, {257, N}, {258, 8}, {259, compression}, {262, 1}, {273, offset}, {277, 1},
                            {278, N}, {279, count}});
    };
    // Tags 322 and 323 make one N x N tile, and 324 and 325 give its offset and byte count.
    const auto tile = [&](quint32 offset, quint32 count) {
        return craftedTiff({{256, N}, {257, N}, {258, 8}, {259, 1}, {262, 1}, {277, 1}, {322, N}, {323, N},
                            {324, offset}, {325, count}});
    };
    struct Case
    {
        const char *name;
        QByteArray bytes;
    } const cases[] = {
        {"uncompressed strip, 16 of its 400,000,000 bytes", strip(COMPRESSION_NONE, kData, N * N)},
        {"uncompressed strip that says it is short", strip(COMPRESSION_NONE, kData, 16)},
        {"LZW strip past the end", strip(COMPRESSION_LZW, kData, 1'000'000)},
        {"LZW strip starting past the end", strip(COMPRESSION_LZW, 4'000'000'000u, 16)},
        {"uncompressed tile past the end", tile(kData, N * N)},
    };
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // Address and thread sanitizers are detected both by GCC's macros and by Clang's
    // __has_feature.
    constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    constexpr bool kSanitized = true;
#else
    constexpr bool kSanitized = false;
#endif
#else
    constexpr bool kSanitized = false;
#endif
    // With the threadsafe style the death-test child re-runs the test binary up to this test,
    // rather than forking the running process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Bitmap bmp;
        FileInfo info;
        // File information accepts the header, so the refusal below comes from the load itself.
        ASSERT_EQ(ReadFileInfo(c.bytes, QStringLiteral("promise.tif"), info), code::Success);
        ASSERT_EQ(info.Width, static_cast<int>(N));
        // The load must end as FileFormat, not as NoMemory, and allocate nothing.
        EXPECT_EQ(LoadBitmap(c.bytes, QStringLiteral("promise.tif"), 0, 1, bmp, info), code::FileFormat);
        EXPECT_FALSE(bmp.IsAllocated());
        if (kSanitized)
            continue; // the sanitizers reserve address space of their own; no limit can be set under them
        const auto loadWithLittleMemory = [&c] {
            QFile status(QStringLiteral("/proc/self/status"));
            qint64 vmKb = 0;
            if (status.open(QIODevice::ReadOnly))
                for (const QByteArray &line : status.readAll().split('\n'))
                    if (line.startsWith("VmSize:"))
                        vmKb = line.mid(7).trimmed().split(' ').first().toLongLong();
            // VmSize in /proc/self/status is the address space in kB; the limit adds 200 MB and
            // turns the sum into bytes, so 300,000 kB gives (300,000 + 204,800) × 1024.
            const rlim_t limit = static_cast<rlim_t>(vmKb + 200 * 1024) * 1024;
            const rlimit lim{limit, limit};
            // Only the death-test child sets the limit, soft and hard alike, and it never returns
            // to the test, so the parent keeps its own.
            setrlimit(RLIMIT_AS, &lim);
            Bitmap limited;
            FileInfo limitedInfo;
            // The exit status is the negated code, so the negative FileFormat becomes a positive
            // status that the expectation below matches; _Exit skips destructors and exit
            // handlers.
            std::_Exit(-LoadBitmap(c.bytes, QStringLiteral("promise.tif"), 0, 1, limited, limitedInfo));
        };
        EXPECT_EXIT(loadWithLittleMemory(),
            ::testing::ExitedWithCode(-code::FileFormat), "");
    }
}

// G4 strips of random bytes: the fax decoder reports bad code words and fills the rows with paper. That is a page
// that failed to decode, not a blank sheet, whether the page is read on one thread or its strips on several.
QByteArray randomFaxTiff(int width, int height, int rowsPerStrip)
{
    // Writes the file with libtiff into the temporary folder and reads its bytes back.
    const QString path = TempPath(QStringLiteral("random-g4-%1.tif").arg(rowsPerStrip));
    TIFF *tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tif)
        return {};
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
    // A fixed seed, so the noise is the same on every run.
    quint32 state = 12345;
    // The strip count rounds up: 2000 rows at 64 per strip make 32 strips, the last one covering
    // 16 rows.
    const int strips = (height + rowsPerStrip - 1) / rowsPerStrip;
    for (int s = 0; s < strips; ++s) {
        // Each strip gets rows × width / 16 bytes, half its uncompressed size at one bit per
        // pixel; 64 × 2400 / 16 is 9600 bytes.
        QByteArray noise(rowsPerStrip * width / 16, '\0');
        for (char &c : noise) {
            state = state * 1664525u + 1013904223u;
            c = static_cast<char>(state >> 24);
        }
        // TIFFWriteRawStrip stores the bytes unchanged, past the G4 encoder, so the decoder meets
        // them as code words.
        TIFFWriteRawStrip(tif, static_cast<uint32_t>(s), noise.data(), noise.size());
    }
    TIFFClose(tif);
    QFile f(path);
    // An empty array on any failure, which the test's ASSERT_FALSE reports.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(ImagingLoad, UndecodableFaxDataIsAFormatErrorNotABlankPage)
{
    const struct
    {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"one strip", randomFaxTiff(1200, 900, 900)},
        {"many strips on several threads", randomFaxTiff(2400, 2000, 64)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.bytes.isEmpty());
        Bitmap bmp;
        FileInfo info;
        // Both layouts must give FileFormat and no bitmap.
        EXPECT_EQ(LoadBitmap(c.bytes, QStringLiteral("noise.tif"), 0, 1, bmp, info), code::FileFormat);
        EXPECT_FALSE(bmp.IsAllocated());
    }
}

TEST(ImagingLoad, FilesByNameAndContentNotExtension)
{
    Bitmap bmp;
    FileInfo info;
    // The overloads that take a path: a missing file, an empty name and a folder each give their
    // own code.
    EXPECT_EQ(LoadBitmap(TempPath(QStringLiteral("does-not-exist.tif")), 0, 1, bmp, info), code::FileNotFound);
    EXPECT_EQ(LoadBitmap(QString(), 0, 1, bmp, info), code::InvalidFilename);
    EXPECT_EQ(ReadFileInfo(QDir::tempPath(), info), code::FileOpen);

    // A PNG named .tif is still a PNG.
    const QString misnamed = TempPath(QStringLiteral("really-a-png.tif"));
    QFile f(misnamed);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QtBytes(CrossPage(30, 20, QImage::Format_RGB32, 4, 2), "png"));
    f.close();
    // The format comes from the bytes, so the .tif name does not make the file a TIFF.
    ASSERT_EQ(LoadBitmap(misnamed, 0, 1, bmp, info), code::Success);
    EXPECT_EQ(info.Format, FormatPng);
    EXPECT_EQ(bmp.Width(), 30);

    const QString empty = TempPath(QStringLiteral("empty.png"));
    QFile e(empty);
    ASSERT_TRUE(e.open(QIODevice::WriteOnly));
    e.close();
    // A zero-byte file exists but holds no image, so the code is FileFormat, not FileNotFound.
    EXPECT_EQ(LoadBitmap(empty, 0, 1, bmp, info), code::FileFormat);
}

// PostScript and EPS are drawn by Ghostscript, which the set-up installs: a one-inch EPS page with a filled square
// in its lower left quarter opens at the drawing resolution, ink where the square is. Without Ghostscript on the
// path the loader says which filter is missing.
TEST(ImagingLoad, EpsAndPostScriptOpenThroughGhostscript)
{
    // BoundingBox 0 0 72 72 is one inch square, and the fill covers 0 to 36 points on both axes,
    // the lower left quarter.
    const QByteArray eps("%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 72 72\n%%EndComments\n"
                         "0 setgray 0 0 36 36 rectfill\nshowpage\n%%EOF\n");
    const QByteArray ps("%!PS-Adobe-3.0\n%%BoundingBox: 0 0 72 72\nnewpath 10 10 moveto 60 60 lineto stroke\n"
                         "showpage\n");
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("gs")).isEmpty())
        << "Ghostscript (gs) is missing: scripts/setup installs it";
    Bitmap bmp;
    FileInfo info;
    ASSERT_EQ(LoadBitmap(eps, QStringLiteral("plan.eps"), 0, 1, bmp, info), code::Success);
    EXPECT_EQ(info.Format, FormatPostScript);
    // 150 x 150 pixels for one inch means the page is drawn at 150 dpi.
    EXPECT_EQ(bmp.Width(), 150);
    EXPECT_EQ(bmp.Height(), 150);
    // Bitmap rows run top-down while PostScript's y runs upward, so the lower-left square is found
    // at y = 120 of 150.
    EXPECT_TRUE(isBlack(bmp, 30, 120)) << "the square, lower left";
    EXPECT_TRUE(isWhite(bmp, 120, 30)) << "paper, upper right";
    EXPECT_TRUE(isWhite(bmp, 30, 30));
    // The PS file only strokes a line, so only a non-empty page is checked.
    ASSERT_EQ(LoadBitmap(ps, QStringLiteral("plan.ps"), 0, 1, bmp, info), code::Success);
    EXPECT_GT(bmp.Width(), 0);

    // PATH points at a folder that does not exist for one load and is restored before the check,
    // so a failed expectation cannot leave it changed.
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", "/nonexistent");
    const int rc = LoadBitmap(eps, QStringLiteral("plan.eps"), 0, 1, bmp, info);
    qputenv("PATH", path);
    EXPECT_EQ(rc, code::EpsFilterMissing);
}

} // namespace
