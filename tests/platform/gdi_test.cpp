/*
 * Checks the GDI-style drawing helpers against pixels painted on QImages: hatch brushes and their
 * 8 x 8 bit patterns, dash patterns, and the raster-operation helpers (the not-xor and xor scopes
 * and GdiRopPolyline). The hatch tests compare each painted pixel with the bit GdiHatchPattern
 * gives for it, so the brush and the pattern table are checked against each other. The
 * raster-operation tests draw the same figure twice and expect the image back unchanged. That
 * holds only if each drawing combines every pixel it covers exactly once.
 */
#include "platform/gdi/gdi.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <gtest/gtest.h>

#include <bit>
#include <set>

namespace {

// Counts the set bits over the eight rows, that is, how many of the tile's 64 pixels are ink; the
// 50 percent checkerboard gives 32.
int dots(const GdiHatchBits &bits)
{
    int n = 0;
    for (std::uint8_t row : bits)
        n += std::popcount(row);
    return n;
}

// Reads pixel (x, y) of the tile with both coordinates wrapped by 8, so callers may step past the
// edge; bit 7 is the leftmost pixel, so x = 0 tests 0x80 and x = 9 tests 0x40.
bool bit(const GdiHatchBits &bits, int x, int y)
{
    return bits[static_cast<std::size_t>(y % 8)] & (0x80 >> (x % 8));
}

TEST(GdiHatch, BrushTilesThePatternFromTheOrigin)
{
    // Each style is painted onto 19 x 13 pixels, a size that is no multiple of 8, so tiling across
    // the tile edges is checked as well as the first tile.
    for (int style = 0; style < GdiHatchStyleCount; ++style) {
        QImage img(19, 13, QImage::Format_ARGB32);
        // Green is in no brush, so any pixel the fill missed fails the comparison below.
        img.fill(Qt::green);
        {
            QPainter p(&img);
            p.fillRect(img.rect(), GdiHatchBrush(style, Qt::black, Qt::white));
        }
        const GdiHatchBits &bits = GdiHatchPattern(style);
        // Black ink and white background: each pixel must be 0xFF000000 where the bit at (x mod 8,
        // y mod 8) is set and 0xFFFFFFFF where it is clear, which puts the tile's corner at the
        // image origin.
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                ASSERT_EQ(img.pixel(x, y), bit(bits, x, y) ? 0xFF000000u : 0xFFFFFFFFu)
                    << "style " << style << " at " << x << "," << y;
    }
}

TEST(GdiHatch, TransparentBackgroundLeavesTheGapsAlone)
{
    QImage img(8, 8, QImage::Format_ARGB32);
    img.fill(Qt::blue);
    {
        QPainter p(&img);
        // The background's alpha is 0, so only the ink may change pixels; the vertical pattern is
        // ink in column 0 of every row.
        p.fillRect(img.rect(), GdiHatchBrush(ghsVertical, Qt::red, QColor::fromRgba(0x00FFFFFF)));
    }
    for (int y = 0; y < 8; ++y) {
        // Column 0 takes the red ink; columns 1 to 7 keep the blue underneath.
        EXPECT_EQ(img.pixel(0, y), 0xFFFF0000u);
        for (int x = 1; x < 8; ++x)
            EXPECT_EQ(img.pixel(x, y), 0xFF0000FFu);
    }
}

TEST(GdiHatch, PatternsLookLikeTheirNames)
{
    // Horizontal is one full top row and seven empty rows.
    EXPECT_EQ(GdiHatchPattern(ghsHorizontal), (GdiHatchBits{0xFF, 0, 0, 0, 0, 0, 0, 0}));
    for (int r = 0; r < 8; ++r) {
        // Vertical is the leftmost bit of every row.
        EXPECT_EQ(GdiHatchPattern(ghsVertical)[r], 0x80);
        EXPECT_TRUE(bit(GdiHatchPattern(ghsForwardDiagonal), r, r)) << "top left to bottom right";
        EXPECT_TRUE(bit(GdiHatchPattern(ghsBackwardDiagonal), 7 - r, r)) << "top right to bottom left";
        // The light diagonals run the same way as the plain ones; the dot counts below tell the
        // weights apart.
        EXPECT_TRUE(bit(GdiHatchPattern(ghsLightDownwardDiagonal), r, r));
        EXPECT_TRUE(bit(GdiHatchPattern(ghsLightUpwardDiagonal), 7 - r, r));
    }
    // Weights by dot count: 8 for the one-pixel diagonal, 16 light, 32 dark, 24 wide, and 25 for
    // the solid diamond.
    EXPECT_EQ(dots(GdiHatchPattern(ghsForwardDiagonal)), 8);
    EXPECT_EQ(dots(GdiHatchPattern(ghsLightDownwardDiagonal)), 16);
    EXPECT_EQ(dots(GdiHatchPattern(ghsDarkDownwardDiagonal)), 32);
    EXPECT_EQ(dots(GdiHatchPattern(ghsWideUpwardDiagonal)), 24);
    EXPECT_EQ(dots(GdiHatchPattern(ghsSolidDiamond)), 25);
    // 50 percent is a checkerboard: rows alternate 10101010 and 01010101.
    EXPECT_EQ(GdiHatchPattern(ghs50Percent), (GdiHatchBits{0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}));

    // Each percentage style with the share of the 64 pixels it should cover.
    const struct
    {
        int style, percent;
    } percentages[] = {{ghs05Percent, 5},  {ghs10Percent, 10}, {ghs20Percent, 20}, {ghs25Percent, 25},
                       {ghs30Percent, 30}, {ghs40Percent, 40}, {ghs50Percent, 50}, {ghs60Percent, 60},
                       {ghs70Percent, 70}, {ghs75Percent, 75}, {ghs80Percent, 80}, {ghs90Percent, 90}};
    int previous = 0;
    for (const auto &p : percentages) {
        const int n = dots(GdiHatchPattern(p.style));
        // Coverage must be within 1.6 points of the name, just over one dot (1.5625 points); for 5
        // percent (3.2 dots), 3 dots give 4.7 percent and pass.
        EXPECT_NEAR(n * 100.0 / 64, p.percent, 1.6) << p.percent;
        // Counts must rise strictly through the list, starting above 0, so no two percentages
        // share a density.
        EXPECT_GT(n, previous);
        previous = n;
        // Spread out: up to a quarter no two dots touch side by side (the tile wraps), from three quarters no two
        // gaps do.
        const GdiHatchBits &bits = GdiHatchPattern(p.style);
        if (p.percent <= 25 || p.percent >= 75) {
            // want is the value that must stand alone: ink for sparse patterns, paper for dense
            // ones.
            const bool want = p.percent <= 25;
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    if (bit(bits, x, y) == want) {
                        // Neighbours to the right and below; bit() wraps x + 1 = 8 and y + 1 = 8
                        // back to 0, so the seam between tiles counts too.
                        EXPECT_NE(bit(bits, x + 1, y), want) << p.percent << " at " << x << "," << y;
                        EXPECT_NE(bit(bits, x, y + 1), want) << p.percent << " at " << x << "," << y;
                    }
        }
    }
}

TEST(GdiHatch, EveryStyleIsItsOwnPatternAndBadStylesFallBack)
{
    std::set<GdiHatchBits> seen;
    for (int style = 0; style < GdiHatchStyleCount; ++style)
        EXPECT_TRUE(seen.insert(GdiHatchPattern(style)).second) << style;
    // Out-of-range styles, negative or too large, fall back to the horizontal pattern.
    EXPECT_EQ(GdiHatchPattern(-1), GdiHatchPattern(ghsHorizontal));
    EXPECT_EQ(GdiHatchPattern(53), GdiHatchPattern(ghsHorizontal));
    // Even a bad style gives a texture brush, so painting with it draws the fallback pattern.
    EXPECT_EQ(GdiHatchBrush(200, Qt::black, Qt::white).style(), Qt::TexturePattern);
}

TEST(GdiDash, Patterns)
{
    // An empty list means a solid line; each other list alternates dash and gap lengths, for
    // example DashDot as a 6 dash, 2 gap, 2 dot, 2 gap.
    EXPECT_TRUE(GdiDashPattern(GdiDashStyle::Solid).isEmpty());
    EXPECT_EQ(GdiDashPattern(GdiDashStyle::Dash), (QList<qreal>{6, 2, 6, 2}));
    EXPECT_EQ(GdiDashPattern(GdiDashStyle::Dot), (QList<qreal>{2, 2, 2, 2}));
    EXPECT_EQ(GdiDashPattern(GdiDashStyle::DashDot), (QList<qreal>{6, 2, 2, 2}));
    EXPECT_EQ(GdiDashPattern(GdiDashStyle::DashDotDot), (QList<qreal>{6, 2, 2, 2, 2, 2}));
}

TEST(GdiNotXor, DrawingTwiceRestoresTheBackBuffer)
{
    // A plain 32-bit format and a premultiplied alpha format must both come back unchanged.
    for (QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
        QImage img(40, 30, format);
        // A background that varies per pixel, so a restore cannot happen by chance on a flat
        // colour; every channel stays below 256 (x * 6 tops out at 234).
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                img.setPixel(x, y, qRgb(x * 6, y * 8, (x * y) % 256));
        const QImage before = img.copy();
        QPainter p(&img);
        // Antialiasing is switched on before the scope so the check after it can show the scope
        // hands the hint back.
        p.setRenderHint(QPainter::Antialiasing);
        ASSERT_TRUE(GdiNotXorScope::Supported(p));
        {
            GdiNotXorScope scope(p);
            p.setPen(QPen(QColor(200, 30, 90), 3));
            p.drawLine(2, 3, 37, 25);
            p.drawRect(5, 5, 20, 10);
        }
        EXPECT_TRUE(p.testRenderHint(QPainter::Antialiasing)); // the painter's state comes back
        // Once the scope ends, the composition mode is back to the painter's default.
        EXPECT_EQ(p.compositionMode(), QPainter::CompositionMode_SourceOver);
        p.end();
        // The first pass must change the image, or the round trip below would prove nothing.
        EXPECT_NE(img, before);
        // A fresh painter without antialiasing draws the second pass, so getting the image back
        // also shows the scope's drawing does not depend on that hint.
        QPainter again(&img);
        {
            GdiNotXorScope scope(again);
            again.setPen(QPen(QColor(200, 30, 90), 3));
            again.drawLine(2, 3, 37, 25);
            again.drawRect(5, 5, 20, 10);
        }
        again.end();
        EXPECT_EQ(img, before) << format;
    }
}

TEST(GdiXor, AWhitePenInvertsAndASecondDrawingRestores)
{
    QImage img(20, 10, QImage::Format_RGB32);
    img.fill(qRgb(10, 200, 40));
    const QImage before = img.copy();
    // Each call opens and ends its own painter, so each drawing is complete before the pixels are
    // read.
    const auto drawOutline = [&img] {
        QPainter p(&img);
        GdiXorScope scope(p);
        p.setPen(QPen(Qt::white, 1));
        p.drawLine(0, 5, 19, 5);
    };
    drawOutline();
    // White xor (10, 200, 40) gives each channel 255 minus its value: (245, 55, 215).
    EXPECT_EQ(img.pixel(7, 5), qRgb(245, 55, 215));
    // A 1-pixel pen on row 5 leaves row 4 alone.
    EXPECT_EQ(img.pixel(7, 4), qRgb(10, 200, 40));
    drawOutline();
    EXPECT_EQ(img, before);
}

TEST(GdiRopPolyline, DrawingTwiceRestoresAtEveryWidthAndMode)
{
    QImage img(60, 40, QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, qRgb(x * 4, y * 6, (x + y) % 256));
    const QImage before = img.copy();
    // The band's ends lie far outside the 60 x 40 image, so its segments must be clipped, and the
    // clipped drawing must still undo itself.
    const QPoint band[3] = {QPoint(-500000, 7), QPoint(30, 20), QPoint(55, 90000000)};
    // A closed square whose last point repeats the first, so (10, 10) ends one segment and starts
    // another.
    const QPoint square[5] = {QPoint(10, 10), QPoint(20, 10), QPoint(20, 20), QPoint(10, 20), QPoint(10, 10)};
    QPainter p(&img);
    for (GdiPenMode mode : {GdiPenMode::NotXor, GdiPenMode::Xor})
        for (int width = 1; width <= 3; ++width) {
            // Both modes at widths 1 to 3: each pair of passes must leave the image as it was
            // before it.
            ASSERT_TRUE(GdiRopPolyline(p, band, 3, qRgb(200, 30, 90), width, mode));
            ASSERT_TRUE(GdiRopPolyline(p, square, 5, qRgb(0, 0, 0), width, mode));
            EXPECT_NE(img, before);
            GdiRopPolyline(p, square, 5, qRgb(0, 0, 0), width, mode);
            GdiRopPolyline(p, band, 3, qRgb(200, 30, 90), width, mode);
            EXPECT_EQ(img, before) << width;
        }
    // Not-xor in black and xor in white invert what they cover, once per pixel: the corners of a closed square too.
    GdiRopPolyline(p, square, 5, qRgb(0, 0, 0), 1, GdiPenMode::NotXor);
    // Four corners and one mid-edge point must be inverted exactly once; 0x00FFFFFF flips the
    // three colour channels and keeps alpha, whereas a pixel combined twice would be left as it
    // was.
    for (QPoint corner : {QPoint(10, 10), QPoint(20, 10), QPoint(20, 20), QPoint(10, 20), QPoint(15, 10)})
        EXPECT_EQ(img.pixel(corner), before.pixel(corner) ^ 0x00FFFFFFu) << corner.x() << "," << corner.y();
    // (15, 15) lies inside the square, which an outline leaves alone.
    EXPECT_EQ(img.pixel(15, 15), before.pixel(15, 15));
    p.end();
}

TEST(GdiRopPolyline, OnlyThirtyTwoBitImages)
{
    const QPoint line[2] = {QPoint(0, 0), QPoint(9, 9)};
    QImage sixteen(10, 10, QImage::Format_RGB16);
    QPainter q(&sixteen);
    // On a 16-bit image the call returns false.
    EXPECT_FALSE(GdiRopPolyline(q, line, 2, 0, 1, GdiPenMode::Xor));
}

TEST(GdiNotXor, OnlyImagesTakeRasterOperations)
{
    QPixmap pm(10, 10);
    QPainter p(&pm);
    // A QPixmap is no QImage, so Supported is false; so is a 16-bit QImage.
    EXPECT_FALSE(GdiNotXorScope::Supported(p));
    QImage sixteen(10, 10, QImage::Format_RGB16);
    QPainter q(&sixteen);
    EXPECT_FALSE(GdiNotXorScope::Supported(q));
}

} // namespace
