// The CAD paint box: its factor in CAD and raster mode, the guards on the source rectangle, the four mappings of
// PrintDrawingToScreen, the single-coordinate converters as its exact counterparts, and the mouse pan.
#include "viewers/cad_paint_box.h"

#include <gtest/gtest.h>

#include <QTest>

namespace {

TFRect Rect2(double left, double top, double right, double bottom)
{
    return TFRect{left, top, 0, right, bottom, 0};
}

TEST(CadPaintBox, FactorTakesTheAxisThatFillsTheDestination)
{
    TNXWCADPaintBox box;
    box.SetDestRect(Rect(0, 0, 200, 200));
    // A source twice as wide as high in a square box: CAD mode takes the height's factor (it overflows across).
    box.SetDrawingRect(Rect2(0, 50, 100, 0));
    EXPECT_DOUBLE_EQ(box.CnvFactor(), 4);
    EXPECT_DOUBLE_EQ(box.Aspect(), 2);
    EXPECT_EQ(box.PDFScale(), 400);
    // Raster mode takes the width's.
    box.SetRasterMode(true);
    box.SetSourceRect(Rect2(0, 0, 100, 50));
    EXPECT_DOUBLE_EQ(box.CnvFactor(), 2);
}

TEST(CadPaintBox, SourceRectanglesWithoutAreaOrDestinationAreIgnored)
{
    TNXWCADPaintBox box;
    // No destination width yet: ignored.
    box.SetSourceRect(Rect2(0, 10, 10, 0));
    EXPECT_EQ(box.SourceRect(), TFRect{});
    box.SetDestRect(Rect(0, 0, 100, 100));
    box.SetDrawingRect(Rect2(0, 10, 10, 0));
    EXPECT_DOUBLE_EQ(box.CnvFactor(), 10);
    for (const TFRect &line : {Rect2(0, 5, 10, 5), Rect2(0, 0, 1e-6, 1e-5)}) {
        box.SetSourceRect(line);
        EXPECT_EQ(box.SourceRect(), Rect2(0, 10, 10, 0));
        EXPECT_DOUBLE_EQ(box.CnvFactor(), 10);
    }
    // A drawing of no height has the aspect 22/17.
    box.SetDrawingRect(Rect2(0, 0, 10, 0));
    EXPECT_DOUBLE_EQ(box.Aspect(), 22.0 / 17.0);
}

TEST(CadPaintBox, PrintDrawingToScreenInItsFourOrientations)
{
    TNXWCADPaintBox box;
    box.SetDestRect(Rect(10, 20, 210, 120));
    box.SetDrawingRect(Rect2(0, 50, 100, 0)); // factor 2
    const TNXWRealPoint p{30, 10};
    const struct
    {
        bool raster, rotated;
        QPoint expected;
    } rows[] = {
        {false, false, QPoint(10 + 60, 20 + 80)},       // Y measured down from S.Top
        {true, false, QPoint(10 + 60, 20 + (10 - 50) * 2)},
        {false, true, QPoint((-0 - 10) * 2, (50 - 30) * 2)}, // no destination offset
        {true, true, QPoint(10 + 20, 20 + (50 - 30 - 50) * 2)},
    };
    for (const auto &r : rows) {
        box.SetRasterMode(r.raster);
        EXPECT_EQ(box.PrintDrawingToScreen(p, r.rotated), r.expected) << r.raster << r.rotated;
    }
}

TEST(CadPaintBox, SingleCoordinatesAreThoseOfPrintDrawingToScreenAndReadBack)
{
    TNXWCADPaintBox box;
    box.SetDestRect(Rect(10, 20, 210, 120));
    box.SetDrawingRect(Rect2(0, 50, 100, 0));
    for (const bool raster : {false, true}) {
        box.SetRasterMode(raster);
        for (const bool rotated : {false, true}) {
            const TNXWRealPoint p{37.5, 12.25};
            const QPoint s = box.PrintDrawingToScreen(p, rotated);
            EXPECT_EQ(box.XDrawingToScreen(p.X, rotated), rotated ? s.y() : s.x()) << raster << rotated;
            EXPECT_EQ(box.YDrawingToScreen(p.Y, rotated), rotated ? s.x() : s.y()) << raster << rotated;
        }
        // The inverses give the point back (unrotated), destination offset included; the point lies inside.
        const TNXWRealPoint p{37.5, 12.5};
        const QPoint s = box.PrintDrawingToScreen(p, false);
        EXPECT_DOUBLE_EQ(box.XScreenToDrawing(s.x()), p.X) << raster;
        EXPECT_DOUBLE_EQ(box.YScreenToDrawing(s.y()), p.Y) << raster;
        if (!raster) {
            EXPECT_TRUE(QRect(10, 20, 200, 100).contains(s));
        }
    }
}

TEST(CadPaintBox, ADragPansTheSourceRectangle)
{
    TNXWCADPaintBox box;
    box.resize(300, 300);
    box.SetDestRect(Rect(0, 0, 200, 100));
    box.SetDrawingRect(Rect2(0, 50, 100, 0)); // factor 2
    QTest::mousePress(&box, Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseRelease(&box, Qt::LeftButton, {}, QPoint(150, 120));
    EXPECT_EQ(box.SourceRect(), Rect2(-25, 60, 75, 10));
    EXPECT_EQ(box.OriginalSourceRect(), box.SourceRect());
    box.SetRasterMode(true);
    QTest::mousePress(&box, Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseRelease(&box, Qt::LeftButton, {}, QPoint(50, 120));
    EXPECT_EQ(box.SourceRect(), Rect2(0, 50, 100, 0));
}

TEST(CadPaintBox, PaintingRaisesOnPaintWithTheCanvas)
{
    TNXWCADPaintBox box;
    int paints = 0;
    box.OnPaint = [&](void *) {
        ++paints;
        EXPECT_NE(box.Canvas(), nullptr);
    };
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    box.repaint();
    EXPECT_GE(paints, 1);
    EXPECT_EQ(box.Canvas(), nullptr);
}

} // namespace
