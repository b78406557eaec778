// Quarter turns of 8-bit pages, pixel for pixel: the tiled turn must agree with a plain turn everywhere, on pages
// whose sides are and are not multiples of its tile, and on pages smaller than one tile.
#include "platform/imaging/imaging.h"

#include <gtest/gtest.h>

#include <QTransform>

using namespace imaging;

namespace {

QImage numberedPage(int w, int h)
{
    QImage page(w, h, QImage::Format_Grayscale8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            page.scanLine(y)[x] = static_cast<uchar>((x * 7 + y * 13) & 0xFF);
    return page;
}

TEST(ImagingQuarterTurn, EveryPixelLandsWhereAPlainTurnPutsIt)
{
    const QSize sizes[] = {{64, 48}, {67, 45}, {200, 9}, {9, 200}, {5, 3}, {8, 8}, {129, 130}};
    for (const QSize &size : sizes) {
        for (int angle : {9000, -9000, 27000}) {
            SCOPED_TRACE(QStringLiteral("%1 x %2, %3").arg(size.width()).arg(size.height()).arg(angle).toStdString());
            const QImage page = numberedPage(size.width(), size.height());
            Bitmap b;
            b.SetImage(page);
            b.SetResolution(100, 100);
            ASSERT_EQ(Rotate(b, angle, qRgb(255, 255, 255)), code::Success);
            // Positive angles turn clockwise, as Qt's rotation does on a page whose y runs down.
            const QImage expected = page.transformed(QTransform().rotate(angle / 100));
            const QImage &turned = b.Image();
            ASSERT_EQ(turned.size(), expected.size());
            int wrong = 0;
            for (int y = 0; y < expected.height(); ++y)
                for (int x = 0; x < expected.width(); ++x)
                    wrong += qGray(turned.pixel(x, y)) != qGray(expected.pixel(x, y));
            EXPECT_EQ(wrong, 0);
        }
    }
}

} // namespace
