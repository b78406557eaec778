// Quarter turns of 8-bit and 1-bit pages, pixel for pixel: the tiled turns must agree with a plain turn everywhere,
// on pages whose sides are and are not multiples of their tile, and on pages smaller than one tile.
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

// A 1-bit page with an irregular pattern, so that a bit landing one place off or in the wrong order shows.
QImage bitPage(int w, int h, QImage::Format format)
{
    QImage page(w, h, QImage::Format_Mono);
    page.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            page.setPixel(x, y, ((x * 7 + y * 13) % 11 < 4 || x == y) ? 0 : 1);
    return format == QImage::Format_Mono ? page : page.convertToFormat(format);
}

// 1-bit pages turn without being expanded: a packed bilevel page stays packed, a plain 1-bit page (also one in the
// other bit order, or with a palette that is not grey) stays at 1 bit with its palette; every turn and every view
// perspective puts each pixel where a plain turn of the page's 8-bit form puts it.
TEST(ImagingQuarterTurn, OneBitPagesTurnAtOneBit)
{
    enum class Form { Packed, Mono, MonoLsbColoured };
    // Sides above 512 take the output in more than one band of rows.
    const QSize sizes[] = {{64, 48}, {67, 45}, {200, 9}, {9, 200}, {5, 3},   {8, 8},
                           {129, 130}, {1, 17}, {600, 77}, {77, 600}};
    for (const Form form : {Form::Packed, Form::Mono, Form::MonoLsbColoured}) {
        for (const QSize &size : sizes) {
            QImage page = bitPage(size.width(), size.height(),
                                  form == Form::MonoLsbColoured ? QImage::Format_MonoLSB : QImage::Format_Mono);
            if (form == Form::MonoLsbColoured)
                page.setColorTable({qRgb(0, 0, 160), qRgb(255, 255, 200)});
            const QImage full = page.convertToFormat(QImage::Format_RGB32);
            const auto load = [&](Bitmap &b) {
                b.SetImage(page);
                b.SetResolution(100, 300);
                if (form == Form::Packed) {
                    ASSERT_EQ(GreyScale(b, 8), code::Success);
                }
            };
            const auto sameAs = [](const Bitmap &b, const QImage &expected) {
                const QImage &shown = b.DisplayImage();
                EXPECT_EQ(shown.depth(), 1);
                if (shown.size() != expected.size())
                    return ::testing::AssertionFailure() << "size " << shown.width() << " x " << shown.height();
                for (int y = 0; y < expected.height(); ++y)
                    for (int x = 0; x < expected.width(); ++x)
                        if (shown.pixel(x, y) != expected.pixel(x, y))
                            return ::testing::AssertionFailure() << "pixel " << x << ", " << y;
                return ::testing::AssertionSuccess();
            };
            for (int angle : {9000, -9000, 27000, 18000}) {
                SCOPED_TRACE(QStringLiteral("form %1, %2 x %3, angle %4")
                                 .arg(int(form))
                                 .arg(size.width())
                                 .arg(size.height())
                                 .arg(angle)
                                 .toStdString());
                Bitmap b;
                load(b);
                ASSERT_EQ(Rotate(b, angle, qRgb(255, 255, 255)), code::Success);
                EXPECT_EQ(b.IsPacked(), form == Form::Packed);
                EXPECT_FALSE(b.IsExpanded());
                EXPECT_TRUE(sameAs(b, full.transformed(QTransform().rotate(angle / 100))));
                EXPECT_EQ(b.XResolution(), angle == 18000 ? 100 : 300);
            }
            // The view perspectives that exchange rows and columns, checked against the same change on the page's
            // 8-bit form, which turns through another path.
            for (int perspective = 5; perspective <= 8; ++perspective) {
                SCOPED_TRACE(QStringLiteral("form %1, %2 x %3, perspective %4")
                                 .arg(int(form))
                                 .arg(size.width())
                                 .arg(size.height())
                                 .arg(perspective)
                                 .toStdString());
                Bitmap b;
                load(b);
                ASSERT_EQ(ChangeViewPerspective(b, perspective), code::Success);
                Bitmap eight;
                eight.SetImage(full);
                ASSERT_EQ(ChangeViewPerspective(eight, perspective), code::Success);
                EXPECT_EQ(b.IsPacked(), form == Form::Packed);
                EXPECT_TRUE(sameAs(b, eight.Image()));
            }
        }
    }
}

} // namespace
