/*
 * Tests the imaging layer's per-page operations on Bitmaps built from in-memory QImages: colour
 * reduction, grey conversion, quarter and free rotation, resize, sharpen, PNG save and reload, and
 * the clipboard. Each test wraps a source image with bitmapOf, runs one operation, checks its
 * code:: result, and then samples pixels with PixelColour against the source. Operations that take
 * a progress callback get percentages, and a non-Success return from it must stop the operation
 * and leave the Bitmap equal to its source. Bad sizes, parameters, formats and empty bitmaps must
 * each give their own code.
 */
#include "platform/imaging/imaging.h"

#include "support/test_images.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImageReader>

#include <cmath>

using namespace imaging;
using namespace imagingtest;

namespace {

// Gives the Bitmap the same resolution on both axes, 100 dpi unless told otherwise; the rotation
// and save tests depend on this value to check how resolution is carried.
Bitmap bitmapOf(const QImage &image, int dpi = 100)
{
    Bitmap b;
    b.SetImage(image);
    b.SetResolution(dpi, dpi);
    return b;
}

TEST(ImagingOps, ReductionToEightBitsKeepsGreyGreyAndColoursClose)
{
    // Few colours: an exact palette.
    QImage few(50, 40, QImage::Format_RGB32);
    // Columns 0 to 9 are red, and the rest is blue above row 20 and white below, so the page has
    // exactly three colours and an exact three-entry palette is expected.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 50; ++x)
            few.setPixel(x, y, x < 10 ? qRgb(255, 0, 0) : y < 20 ? qRgb(0, 0, 255) : qRgb(255, 255, 255));
    Bitmap b = bitmapOf(few);
    // IsGreyScale returns 0 for a page with colour and 8 for a grey page, as the greyRgb case
    // below shows.
    EXPECT_EQ(IsGreyScale(b), 0);
    ASSERT_EQ(ColourRes(b, 8), code::Success);
    EXPECT_EQ(b.Image().format(), QImage::Format_Indexed8);
    EXPECT_EQ(b.Image().colorCount(), 3);
    EXPECT_EQ(PixelColour(b, 5, 5), qRgb(255, 0, 0));
    EXPECT_EQ(PixelColour(b, 30, 5), qRgb(0, 0, 255));

    // Many colours: every pixel lands near its colour.
    QImage many(256, 64, QImage::Format_RGB32);
    // Red follows x, green steps by 4 per row, and blue mixes both, which gives far more than 256
    // colours, so the palette can only approximate them.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 256; ++x)
            many.setPixel(x, y, qRgb(x, (y * 4) % 256, (x + y * 3) % 256));
    b = bitmapOf(many);
    ASSERT_EQ(ColourRes(b, 8), code::Success);
    EXPECT_EQ(b.BitsPerPixel(), 8);
    EXPECT_LE(b.Image().colorCount(), 256);
    double err = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 256; ++x) {
            const QRgb a = many.pixel(x, y), c = PixelColour(b, x, y);
            err += std::abs(qRed(a) - qRed(c)) + std::abs(qGreen(a) - qGreen(c)) + std::abs(qBlue(a) - qBlue(c));
        }
    // err adds the absolute difference of each channel, so dividing by the pixel count times three
    // gives the mean error per channel, which must stay under 12 of 255.
    EXPECT_LT(err / (256 * 64 * 3), 12.0);

    // Grey sources become 8-bit grey, whatever they came as.
    QImage greyRgb(20, 10, QImage::Format_RGB32);
    greyRgb.fill(qRgb(77, 77, 77));
    b = bitmapOf(greyRgb);
    EXPECT_EQ(IsGreyScale(b), 8);
    ASSERT_EQ(GreyScale(b, 8), code::Success);
    EXPECT_EQ(b.Image().format(), QImage::Format_Grayscale8);
    EXPECT_EQ(qGray(PixelColour(b, 3, 3)), 77);

    // A width of 21 is not a multiple of 8, so x = 20 sits in a partly used last byte; index 0 is
    // white and index 1 is black, so setPixel(x, y, 1) makes the only black pixel.
    QImage mono(21, 3, QImage::Format_Mono);
    mono.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    mono.fill(0);
    mono.setPixel(20, 1, 1);
    b = bitmapOf(mono);
    ASSERT_EQ(GreyScale(b, 8), code::Success);
    EXPECT_EQ(qGray(PixelColour(b, 20, 1)), 0);
    EXPECT_EQ(qGray(PixelColour(b, 19, 1)), 255);
    // b is already 8-bit grey here; 4 bits is refused with code::BitsPerPixel, and no conversion
    // is attempted.
    EXPECT_EQ(GreyScale(b, 4), code::BitsPerPixel);
}

TEST(ImagingOps, QuarterTurnsAreExact)
{
    const QImage page = CrossPage(30, 20, QImage::Format_Grayscale8, 3, 2);
    struct Case
    {
        // Angles are in hundredths of a degree, so 9000 is a quarter turn and 150 is the 1.5
        // degrees used in the next test.
        int angle;
        int w, h;
        QPoint from, to; // pixel (from) of the page lands at (to)
    } const cases[] = {
        {9000, 20, 30, {3, 2}, {17, 3}},    // clockwise: (x, y) -> (h-1-y, x)
        {-27000, 20, 30, {3, 2}, {17, 3}},
        {18000, 30, 20, {3, 2}, {26, 17}},
        {27000, 20, 30, {3, 2}, {2, 26}},
        {-9000, 20, 30, {3, 2}, {2, 26}},
        {36000, 30, 20, {3, 2}, {3, 2}},
    };
    // Worked through for the 30 x 20 page: 9000 maps (3, 2) to (20-1-2, 3) = (17, 3); 18000 maps
    // it to (30-1-3, 20-1-2) = (26, 17); 27000 maps it to (2, 30-1-3) = (2, 26). -27000 and -9000
    // match 27000's opposite and 9000's opposite, and 36000 leaves the page unchanged.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.angle);
        Bitmap b = bitmapOf(page);
        b.SetResolution(100, 200);
        ASSERT_EQ(Rotate(b, c.angle, qRgb(255, 255, 255)), code::Success);
        EXPECT_EQ(b.Width(), c.w);
        EXPECT_EQ(b.Height(), c.h);
        EXPECT_EQ(PixelColour(b, c.to.x(), c.to.y()), page.pixel(c.from));
        // The page is 100 dpi across and 200 down; a quarter turn swaps the two values, so a
        // 20-wide result reports 200 and a 30-wide result reports 100.
        EXPECT_EQ(b.XResolution(), c.w == 30 ? 100 : 200);
    }
}

TEST(ImagingOps, FreeRotationGrowsThePageFillsCornersAndReportsProgress)
{
    const QImage page = CrossPage(200, 100, QImage::Format_Grayscale8, 100, 50);
    Bitmap b = bitmapOf(page);
    std::vector<int> seen;
    ASSERT_EQ(Rotate(b, 150, qRgb(255, 255, 255), [&](int pct) { seen.push_back(pct); return code::Success; }),
              code::Success);
    // The turned page must hold the whole rotated rectangle: 200 cos + 100 sin = 199.93 + 2.62,
    // which gives 203 wide, and 200 sin + 100 cos = 5.24 + 99.97, which gives 106 high.
    const double a = 1.5 * M_PI / 180;
    EXPECT_EQ(b.Width(), static_cast<int>(std::ceil(200 * std::cos(a) + 100 * std::sin(a))));
    EXPECT_EQ(b.Height(), static_cast<int>(std::ceil(200 * std::sin(a) + 100 * std::cos(a))));
    EXPECT_EQ(b.BitsPerPixel(), 8);
    // The top left corner lies outside the rotated page, so no source pixel covers it.
    EXPECT_EQ(qGray(PixelColour(b, 0, 0)), 255) << "uncovered corner takes the fill";
    // The centre of the cross stays at the centre.
    EXPECT_LT(qGray(PixelColour(b, b.Width() / 2, b.Height() / 2)), 128);
    // Progress must start at 0, end at 100 and never go down.
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), 0);
    EXPECT_EQ(seen.back(), 100);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));

    // Colour pages interpolate; palette pages keep their palette and take a palette entry for the fill.
    Bitmap colour = bitmapOf(CrossPage(60, 40, QImage::Format_RGB32, 30, 20));
    // Even with interpolation, the uncovered corner is exactly the red fill and not a blend.
    ASSERT_EQ(Rotate(colour, 4500, qRgb(255, 0, 0)), code::Success);
    EXPECT_EQ(PixelColour(colour, 0, 0), qRgb(255, 0, 0));
    QImage idx = CrossPage(60, 40, QImage::Format_RGB32, 30, 20).convertToFormat(QImage::Format_Indexed8);
    Bitmap indexed = bitmapOf(idx);
    // A 10-degree turn of an Indexed8 page stays indexed, and the green fill must come out
    // exactly, as a palette entry.
    ASSERT_EQ(Rotate(indexed, 1000, qRgb(0, 255, 0)), code::Success);
    EXPECT_EQ(indexed.Image().format(), QImage::Format_Indexed8);
    EXPECT_EQ(PixelColour(indexed, 0, 0), qRgb(0, 255, 0));
}

TEST(ImagingOps, AbortingLeavesThePageAsItWas)
{
    const QImage page = CrossPage(300, 200, QImage::Format_Grayscale8, 100, 50);
    // The callback succeeds below 40 percent and aborts from 40 on, so each operation is stopped
    // partway and the Bitmap must still compare equal to page.
    const auto abortAt40 = [](int pct) { return pct >= 40 ? code::UserAbort : code::Success; };
    Bitmap b = bitmapOf(page);
    EXPECT_EQ(Rotate(b, 250, qRgb(255, 255, 255), abortAt40), code::UserAbort);
    EXPECT_EQ(b.Image(), page);
    // The last argument chooses the resampling: 2 averages and 0 picks a source pixel, as
    // ResizeAveragesOrPicks shows.
    EXPECT_EQ(Resize(b, 150, 100, 2, abortAt40), code::UserAbort);
    EXPECT_EQ(b.Image(), page);
    EXPECT_EQ(Sharpen(b, 500, abortAt40), code::UserAbort);
    EXPECT_EQ(b.Image(), page);
}

TEST(ImagingOps, ResizeAveragesOrPicks)
{
    // A one-pixel checkerboard halves to mid grey when resampled, and to one of its colours when not.
    QImage checker(40, 40, QImage::Format_Grayscale8);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            checker.scanLine(y)[x] = (x + y) % 2 ? 255 : 0;
    Bitmap b = bitmapOf(checker);
    ASSERT_EQ(Resize(b, 20, 20, 2), code::Success);
    EXPECT_EQ(b.Width(), 20);
    // Each 2 x 2 block holds two 0 and two 255 values, whose average of 127.5 rounds to about 128.
    EXPECT_NEAR(qGray(PixelColour(b, 7, 9)), 128, 1);
    b = bitmapOf(checker);
    ASSERT_EQ(Resize(b, 20, 20, 0), code::Success);
    const int v = qGray(PixelColour(b, 7, 9));
    EXPECT_TRUE(v == 0 || v == 255);
    b = bitmapOf(checker);
    ASSERT_EQ(Resize(b, 80, 80, 2), code::Success);
    EXPECT_EQ(b.Height(), 80);
    // A zero side is refused as invalid dimensions, while a two-million-pixel width passes that
    // check and is refused for its size.
    EXPECT_EQ(Resize(b, 0, 10, 2), code::InvalidImageDimensions);
    EXPECT_EQ(Resize(b, 2000000, 10, 2), code::ImageSize);
}

TEST(ImagingOps, SharpenRaisesEdgeContrastAndNegativeSoftens)
{
    QImage step(20, 10, QImage::Format_Grayscale8);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            step.scanLine(y)[x] = x < 10 ? 80 : 180;
    Bitmap b = bitmapOf(step);
    ASSERT_EQ(Sharpen(b, 750), code::Success);
    EXPECT_LT(qGray(PixelColour(b, 9, 5)), 80);
    EXPECT_GT(qGray(PixelColour(b, 10, 5)), 180);
    EXPECT_EQ(qGray(PixelColour(b, 3, 5)), 80) << "flat areas stay";
    b = bitmapOf(step);
    ASSERT_EQ(Sharpen(b, -1000), code::Success);
    EXPECT_GT(qGray(PixelColour(b, 9, 5)), 80);
    // Amounts reach -1000 in use here; 1001 is refused, and b at this point is the softened page.
    EXPECT_EQ(Sharpen(b, 1001), code::InvalidParameter);
}

TEST(ImagingOps, SavesPngOnlyAndReadsBack)
{
    const QString path = TempPath(QStringLiteral("saved.png"));
    // 300 dpi is used, not bitmapOf's default, so reading back 300 shows that the resolution was
    // stored in the PNG.
    Bitmap b = bitmapOf(CrossPage(64, 32, QImage::Format_Grayscale8, 10, 10), 300);
    ASSERT_EQ(Save(b, path, FormatPng, 0), code::Success);
    Bitmap back;
    FileInfo info;
    // With 0 bits asked for, the page is expected back in its stored 8-bit grey format.
    ASSERT_EQ(LoadBitmap(path, 0, 1, back, info), code::Success);
    EXPECT_EQ(info.Format, FormatPng);
    EXPECT_EQ(back.XResolution(), 300);
    EXPECT_EQ(back.Image().format(), QImage::Format_Grayscale8);
    EXPECT_EQ(PixelColour(back, 10, 20), qRgb(0, 0, 0));
    // Only PNG can be written: TIFF gives FeatureNotSupported, a missing folder gives FileOpen and
    // an empty Bitmap gives NoBitmap.
    EXPECT_EQ(Save(b, TempPath(QStringLiteral("saved.tif")), FormatTiff, 0), code::FeatureNotSupported);
    EXPECT_EQ(Save(b, QStringLiteral("/nonexistent-folder/x.png"), FormatPng, 0), code::FileOpen);
    EXPECT_EQ(Save(Bitmap(), path, FormatPng, 0), code::NoBitmap);
}

TEST(ImagingOps, ClipboardRoundTrip)
{
    Bitmap b = bitmapOf(CrossPage(40, 30, QImage::Format_RGB32, 7, 9));
    ASSERT_EQ(CopyToClipboard(b), code::Success);
    ASSERT_TRUE(ClipboardReady());
    Bitmap pasted;
    ASSERT_EQ(PasteFromClipboard(pasted), code::Success);
    EXPECT_EQ(pasted.Width(), 40);
    EXPECT_EQ(qGray(PixelColour(pasted, 7, 20)), 0);
    // After the clipboard is cleared, ClipboardReady must report false and a paste must give
    // NoBitmap.
    QGuiApplication::clipboard()->clear();
    EXPECT_FALSE(ClipboardReady());
    EXPECT_EQ(PasteFromClipboard(pasted), code::NoBitmap);
}

// The workers that map a page of few colours to its palette once shared the palette list with the image, and each
// detached it under the others: heap overflows and freed palettes on ordinary 4-colour PNGs, most loads out of
// eight. Every load now gives the exact palette and every pixel its own colour.
TEST(ImagingOps, FewColourPagesReduceExactlyOnEveryLoad)
{
    // Colours change every 7 columns and every 5 rows; the page is large, so the reduction runs
    // across many bands.
    const QRgb colours[] = {qRgb(255, 255, 255), qRgb(0, 0, 255), qRgb(0, 128, 0), qRgb(200, 30, 40)};
    QImage page(1200, 1600, QImage::Format_RGB32);
    for (int y = 0; y < page.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(page.scanLine(y));
        for (int x = 0; x < page.width(); ++x)
            row[x] = colours[((x / 7) + (y / 5)) % 4];
    }
    const QByteArray png = QtBytes(page, "png");
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        Bitmap b;
        FileInfo info;
        ASSERT_EQ(LoadBitmap(png, QStringLiteral("four.png"), 8, 1, b, info), code::Success);
        ASSERT_EQ(b.Image().format(), QImage::Format_Indexed8);
        EXPECT_EQ(b.Image().colorCount(), 4);
        // Along row 0, x = 0, 7, 14 and 21 give x / 7 = 0 to 3 and so visit all four colours;
        // (1199, 1599) gives 171 + 319 = 490, and 490 % 4 = 2.
        for (const QPoint p : {QPoint(0, 0), QPoint(7, 0), QPoint(14, 0), QPoint(21, 0), QPoint(1199, 1599),
                               QPoint(600, 800)})
            EXPECT_EQ(PixelColour(b, p.x(), p.y()), colours[((p.x() / 7) + (p.y() / 5)) % 4]) << p.x() << "," << p.y();
    }
}

} // namespace
