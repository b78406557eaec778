#include "platform/imaging/imaging.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <random>

using namespace imaging;

namespace {

// A bilevel page of awkward size (columns not a multiple of 8 or 64, rows odd) with line work, a hatched block,
// scattered dots and its last column and row inked, so that every block size meets partial bytes and edges.
QImage bilevelPage()
{
    QImage mono(1003, 701, QImage::Format_Mono);
    mono.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    mono.fill(0);
    std::mt19937 rng(19);
    for (int y = 0; y < mono.height(); ++y)
        for (int x = 0; x < mono.width(); ++x) {
            const bool ink = x == 17 || y == 240 || x == mono.width() - 1 || y == mono.height() - 1 ||
                             (x > 300 && x < 620 && y > 100 && y < 400 && (x + y) % 9 == 0) || rng() % 97 == 0;
            if (ink)
                mono.setPixel(x, y, 1);
        }
    return mono;
}

// The page as it used to be held: every pixel expanded to an 8-bit grey byte.
QImage expanded(const QImage &mono)
{
    QImage grey(mono.size(), QImage::Format_Grayscale8);
    for (int y = 0; y < mono.height(); ++y)
        for (int x = 0; x < mono.width(); ++x)
            grey.scanLine(y)[x] = static_cast<uchar>(qGray(mono.pixel(x, y)));
    return grey;
}

QImage paint(const QImage &page, double zoom)
{
    const QSizeF shown(page.width() * zoom, page.height() * zoom);
    QImage canvas(static_cast<int>(std::ceil(shown.width())) + 6, static_cast<int>(std::ceil(shown.height())) + 6,
                  QImage::Format_RGB32);
    canvas.fill(qRgb(9, 99, 199));
    PageRenderer r; // a renderer of its own: each copy is built straight from its page
    QPainter p(&canvas);
    r.Paint(p, page, QRectF(0, 0, page.width(), page.height()), QRectF(QPointF(3, 3), shown), canvas.rect());
    return canvas;
}

// A 1-bit page kept packed answers exactly as the expanded page it replaces: its depth, its pixels, its 8-bit rows
// and what the display paints at every zoom.
TEST(PackedPage, AnswersAsTheExpandedPage)
{
    const QImage mono = bilevelPage();
    const QImage grey = expanded(mono);
    Bitmap b;
    b.SetImage(mono);
    ASSERT_EQ(GreyScale(b, 8), code::Success);
    ASSERT_TRUE(b.IsPacked());
    EXPECT_EQ(b.DisplayImage().depth(), 1) << "the display reads the bits";
    EXPECT_EQ(b.BitsPerPixel(), 8);
    EXPECT_EQ(IsGreyScale(b), 8);
    EXPECT_EQ(b.Width(), 1003);
    EXPECT_EQ(b.Height(), 701);
    int colours = 0;
    ASSERT_EQ(ColourCount(b, colours), code::Success);
    EXPECT_EQ(colours, 2);

    std::vector<uint8_t> row(1003);
    for (int y = 0; y < grey.height(); ++y) {
        ASSERT_TRUE(b.GreyRow(y, 0, grey.width(), row.data()));
        ASSERT_EQ(0, std::memcmp(row.data(), grey.constScanLine(y), row.size())) << "row " << y;
        for (int x = y % 7; x < grey.width(); x += 53)
            ASSERT_EQ(PixelColour(b, x, y), qRgb(grey.constScanLine(y)[x], grey.constScanLine(y)[x],
                                                 grey.constScanLine(y)[x]))
                << x << "," << y;
    }
    uint8_t part[5];
    ASSERT_TRUE(b.GreyRow(240, 998, 5, part));
    EXPECT_EQ(part[0], 0);
    EXPECT_FALSE(b.GreyRow(240, 999, 5, part)) << "past the page";

    for (double zoom : {0.011, 0.07, 0.13, 0.26, 0.5, 0.77, 1.0, 2.5}) {
        SCOPED_TRACE(zoom);
        EXPECT_EQ(paint(b.DisplayImage(), zoom), paint(grey, zoom));
    }

    // A caller that needs the 8-bit pixels gets them, the same as before.
    EXPECT_EQ(b.Image().format(), QImage::Format_Grayscale8);
    EXPECT_EQ(b.Image(), grey);
    const Bitmap copy = b;
    EXPECT_EQ(copy.Image().constBits(), b.Image().constBits()) << "copies share one expansion";
}

// Zooming in and out on one renderer keeps every copy it built: a copy of a packed page stays exact, whatever was
// built before it.
TEST(PackedPage, CopiesBuiltInAnyOrderStayExact)
{
    const QImage mono = bilevelPage();
    const QImage grey = expanded(mono);
    PageRenderer r;
    for (double zoom : {0.26, 0.07, 0.5, 0.011, 0.13}) {
        SCOPED_TRACE(zoom);
        const QSizeF shown(mono.width() * zoom, mono.height() * zoom);
        QImage canvas(static_cast<int>(std::ceil(shown.width())) + 6, static_cast<int>(std::ceil(shown.height())) + 6,
                      QImage::Format_RGB32);
        canvas.fill(qRgb(9, 99, 199));
        {
            QPainter p(&canvas);
            r.Paint(p, mono, QRectF(0, 0, mono.width(), mono.height()), QRectF(QPointF(3, 3), shown), canvas.rect());
        }
        EXPECT_EQ(canvas, paint(grey, zoom));
    }
    EXPECT_GT(r.MemoryUsed(), 0);
    EXPECT_LT(r.MemoryUsed(), grey.sizeInBytes() / 2) << "copies only for the zooms shown, well below an 8-bit page";
}

// Pages of other forms are read a row at a time: an RGB888 page (a rendered PDF) shows as its RGB32 copy would.
TEST(PackedPage, RgbPagesShowWithoutAConvertedCopy)
{
    QImage rgb(331, 217, QImage::Format_RGB888);
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x)
            rgb.setPixel(x, y, qRgb((x * 5) % 256, (y * 3) % 256, (x + y) % 256));
    const QImage rgb32 = rgb.convertToFormat(QImage::Format_RGB32);
    for (double zoom : {0.1, 0.4, 1.0, 3.0}) {
        SCOPED_TRACE(zoom);
        EXPECT_EQ(paint(rgb, zoom), paint(rgb32, zoom));
    }
    PageRenderer r;
    QImage canvas(100, 70, QImage::Format_RGB32);
    QPainter p(&canvas);
    r.Paint(p, rgb, QRectF(0, 0, 331, 217), QRectF(0, 0, 100, 66), canvas.rect());
    EXPECT_LT(r.MemoryUsed(), rgb.sizeInBytes() / 2) << "the reduced copy only, no page-sized one";
}

} // namespace
