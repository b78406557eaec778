#include "takeoff/rubber_band.h"

#include "support/plan_pixels.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <climits>
#include <cmath>

namespace {

// A band drawn on a patterned 32-bit image, drawing points mapped 1:1 to pixels.
class RubberBandTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        image = QImage(200, 150, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, qRgb((x * 7) % 256, (y * 5) % 256, (x * y) % 256));
        original = image.copy();
        painter.begin(&image);
        band.OnGetScaledPoint = [](double x, double y, QPoint &p, void *) {
            p = QPoint(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)));
        };
        band.SetCanvas([this](const QRegion &changed) {
            ++canvasCalls;
            named += changed;
            return &painter;
        });
    }

    // The image as it is now (the painter stays open on it).
    QImage now() { return image.copy(); }

    QImage image, original;
    QPainter painter;
    TNXWRubberband band;
    int canvasCalls = 0;
    QRegion named;
};

const TNXWRealPoint p1{20, 30}, p2{120, 90}, p3{60, 130};

TEST_F(RubberBandTest, ShowThenEraseGivesBackEveryPixelAtWidthsOneToThree)
{
    for (int width = 1; width <= 3; ++width) {
        band.SetLineWidth(width);
        band.SetLineColor(0x0000FF);
        band.Rubberband(p1, p2, p3, true, true, 2);
        ASSERT_TRUE(band.RubberBandOn());
        EXPECT_NE(now(), original) << width;
        band.BandOff();
        EXPECT_FALSE(band.RubberBandOn());
        EXPECT_EQ(now(), original) << width;
    }
}

// A back buffer of twice the pixels each way (a window at 200 %), drawing points mapped 1:1 to the painter's units:
// the band shows where the painter puts it, and erasing it gives back every pixel of the buffer.
TEST(RubberBandAtTwiceThePixels, ShowsInPlaceAndErasesEveryPixel)
{
    QImage image(400, 300, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb((x * 7) % 256, (y * 5) % 256, (x * y) % 256));
    image.setDevicePixelRatio(2);
    const QImage original = image.copy();
    QPainter painter(&image);
    TNXWRubberband band;
    band.OnGetScaledPoint = [](double x, double y, QPoint &p, void *) {
        p = QPoint(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)));
    };
    band.SetCanvas([&painter](const QRegion &) { return &painter; });
    for (int width = 1; width <= 3; ++width) {
        SCOPED_TRACE(width);
        band.SetLineWidth(width);
        band.SetLineColor(0x0000FF);
        // A level run from (20, 50) to (180, 50): rows 100 and 101 of the buffer.
        band.Rubberband({20, 50}, {180, 50}, {180, 50}, true, false, 1);
        ASSERT_TRUE(band.RubberBandOn());
        const QImage shown = image.copy();
        for (const QPoint &on : {QPoint(100, 100), QPoint(300, 101)})
            EXPECT_NE(shown.pixel(on), original.pixel(on)) << on.x() << "," << on.y();
        EXPECT_EQ(shown.pixel(200, 60), original.pixel(200, 60)) << "where the painter's rows 30 .. 31 lie";
        band.BandOff();
        EXPECT_EQ(image.copy(), original);
    }
}

TEST_F(RubberBandTest, TheSameCallTwiceDrawsOnce)
{
    band.Rubberband(p1, p2, p3, true, false, 2);
    const QImage once = now();
    const int calls = canvasCalls;
    band.Rubberband(p1, p2, p3, true, false, 2);
    EXPECT_EQ(now(), once);
    EXPECT_EQ(canvasCalls, calls);
}

TEST_F(RubberBandTest, ShowFalseErasesAndDrawsNothing)
{
    band.Rubberband(p1, p2, p3, true, true, 2);
    band.Rubberband(p1, p2, p3, false, true, 2);
    EXPECT_FALSE(band.RubberBandOn());
    EXPECT_EQ(now(), original);
    EXPECT_EQ(band.RubberBand1(), TNXWRealPoint{});
}

TEST_F(RubberBandTest, DisabledOnlyErases)
{
    band.Rubberband(p1, p2, p3, true, false, 1);
    band.SetEnabled(false);
    band.Rubberband(p3, p2, p1, true, true, 2);
    EXPECT_FALSE(band.RubberBandOn());
    EXPECT_EQ(now(), original);
    band.Rubberband(p3, p2, p1, true, true, 2);
    EXPECT_EQ(now(), original);
}

TEST_F(RubberBandTest, CountZeroWithSnapDrawsOnlyTheSquare)
{
    band.Rubberband(p1, p2, p3, true, true, 0);
    const QImage shown = now();
    // The square around point 2, half-side 5, with its light halo of two pixels each side: its corners changed; the
    // segment 1 → 2 did not.
    EXPECT_NE(shown.pixel(115, 85), original.pixel(115, 85));
    EXPECT_NE(shown.pixel(125, 95), original.pixel(125, 95));
    EXPECT_EQ(shown.pixel(70, 60), original.pixel(70, 60));
    EXPECT_EQ(shown.pixel(p2.X, p2.Y), original.pixel(p2.X, p2.Y));
    QImage diff = shown;
    int changed = 0;
    for (int y = 0; y < diff.height(); ++y)
        for (int x = 0; x < diff.width(); ++x)
            if (shown.pixel(x, y) != original.pixel(x, y)) {
                ++changed;
                EXPECT_TRUE(std::abs(x - 120) <= 8 && std::abs(y - 90) <= 8) << x << "," << y;
            }
    EXPECT_GT(changed, 30);
}

TEST_F(RubberBandTest, AColourOrWidthChangeLeavesNoTrace)
{
    band.SetLineColor(0x00FF00);
    band.Rubberband(p1, p2, p3, true, true, 2);
    band.SetLineColor(0x0000FF);
    EXPECT_FALSE(band.RubberBandOn());
    EXPECT_EQ(now(), original);
    band.Rubberband(p1, p2, p3, true, true, 2);
    band.SetLineWidth(3);
    EXPECT_EQ(now(), original);
    band.Rubberband(p1, p2, p3, true, true, 2);
    band.BandOff();
    EXPECT_EQ(now(), original);
}

// The same three points with another count or another marker is another band: it must be drawn, not kept.
TEST_F(RubberBandTest, SamePointsWithAnotherCountOrMarkerRedraws)
{
    struct Step
    {
        int count;
        bool snap;
    };
    const Step steps[] = {{1, false}, {2, false}, {2, true}, {0, true}, {1, false}};
    for (std::size_t i = 0; i + 1 < std::size(steps); ++i) {
        ASSERT_EQ(now(), original);
        band.Rubberband(p1, p2, p3, true, steps[i].snap, steps[i].count);
        band.Rubberband(p1, p2, p3, true, steps[i + 1].snap, steps[i + 1].count);
        const QImage result = now();

        // What the second band alone looks like.
        QImage expected = original.copy();
        {
            QPainter q(&expected);
            TNXWRubberband fresh;
            fresh.OnGetScaledPoint = band.OnGetScaledPoint;
            fresh.SetCanvas([&q](const QRegion &) { return &q; });
            fresh.Rubberband(p1, p2, p3, true, steps[i + 1].snap, steps[i + 1].count);
        }
        EXPECT_EQ(result, expected) << "step " << i;
        EXPECT_EQ(band.BandCount(), steps[i + 1].count);
        EXPECT_EQ(band.Snap(), steps[i + 1].snap);
        band.BandOff();
        EXPECT_EQ(now(), original) << "step " << i;
    }
}

TEST_F(RubberBandTest, NamedRegionCoversEveryChangedPixelAndLittleElse)
{
    band.SetLineWidth(2);
    band.Rubberband(TNXWRealPoint{0, 0}, TNXWRealPoint{199, 149}, TNXWRealPoint{0, 149}, true, true, 2);
    const QImage shown = now();
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            if (shown.pixel(x, y) != original.pixel(x, y)) {
                ASSERT_TRUE(named.contains(QPoint(x, y))) << x << "," << y;
            }
        }
    long long area = 0;
    for (const QRect &r : named)
        area += static_cast<long long>(r.width()) * r.height();
    EXPECT_LT(area, 200LL * 150 / 2); // the diagonal's pieces, not the whole buffer
}

TEST_F(RubberBandTest, PointsFarOffScreenSaturateAndEraseCleanly)
{
    band.OnGetScaledPoint = [](double x, double y, QPoint &p, void *) {
        p = QPoint(x < 0 ? INT_MIN : x > 1000 ? INT_MAX : static_cast<int>(x),
                   y < 0 ? INT_MIN : y > 1000 ? INT_MAX : static_cast<int>(y));
    };
    band.Rubberband(TNXWRealPoint{-1e12, 50}, TNXWRealPoint{100, 70}, TNXWRealPoint{1e12, 1e12}, true, true, 2);
    EXPECT_TRUE(band.RubberBandOn());
    EXPECT_NE(now(), original);
    EXPECT_EQ(band.OffsetScalePoint(-1, 2000), QPoint(-(1 << 26), 1 << 26));
    band.BandOff();
    EXPECT_EQ(now(), original);
}

TEST_F(RubberBandTest, NoRasterOperationsOrNoCanvasDrawsNothing)
{
    QImage sixteen(50, 50, QImage::Format_RGB16);
    sixteen.fill(Qt::white);
    const QImage before = sixteen.copy();
    QPainter plain(&sixteen);
    band.SetCanvas([&plain](const QRegion &) { return &plain; });
    band.Rubberband(p1, p2, p3, true, true, 2);
    EXPECT_FALSE(band.RubberBandOn());
    plain.end();
    EXPECT_EQ(sixteen, before);

    band.SetCanvas(nullptr);
    band.Rubberband(p1, p2, p3, true, true, 2);
    EXPECT_FALSE(band.RubberBandOn());
}

TEST_F(RubberBandTest, ACallFromInsideADrawingIsIgnored)
{
    band.SetCanvas([this](const QRegion &) {
        band.Rubberband(p3, p1, p2, true, true, 2); // a paint inside the drawing asks again
        band.BandOff();
        return &painter;
    });
    band.Rubberband(p1, p2, p3, true, false, 2);
    EXPECT_TRUE(band.RubberBandOn());
    EXPECT_EQ(band.RubberBand1(), p1);
    band.BandOff();
    EXPECT_EQ(now(), original);
}

TEST_F(RubberBandTest, WithoutAConverterEveryPointIsTheOrigin)
{
    TNXWRubberband bare;
    EXPECT_EQ(bare.OffsetScalePoint(50, 60), QPoint(0, 0));
}

TEST_F(RubberBandTest, AConverterThatThrowsLeavesTheBandAsItWas)
{
    band.Rubberband(p1, p2, p3, true, false, 2);
    const QImage shown = now();
    band.OnGetScaledPoint = [](double, double, QPoint &, void *) { throw std::runtime_error("gone"); };
    EXPECT_THROW(band.Rubberband(p3, p2, p1, true, false, 2), std::runtime_error);
    EXPECT_EQ(now(), shown);
    EXPECT_TRUE(band.RubberBandOn());
    band.BandOff(); // erasing uses what was drawn, not the converter
    EXPECT_EQ(now(), original);
}

// A plan drawn in black on white: a wall three pixels thick along y = 60..62 and another across x = 100..102. The
// band runs along the first wall, then back across the second over paper; whatever its colour and width it must
// show on the paper and leave both walls dark under it, and erasing it gives the plan back.
TEST(RubberBandOnABlackLinePlan, ShowsOnPaperAndLeavesTheWallsUnderItDark)
{
    struct Case
    {
        const char *name;
        TColor colour;
        int width;
    };
    const Case cases[] = {
        {"black", 0x000000, 1}, {"red", 0x0000FF, 1},         {"navy", 0x800000, 2},
        {"purple", 0x800080, 3}, {"pale yellow", 0x80FFFF, 1}, {"white", 0xFFFFFF, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QImage image(200, 150, QImage::Format_RGB32);
        image.fill(Qt::white);
        for (int x = 0; x < 200; ++x)
            for (int y = 60; y <= 62; ++y)
                image.setPixel(x, y, qRgb(0, 0, 0));
        for (int y = 0; y < 150; ++y)
            for (int x = 100; x <= 102; ++x)
                image.setPixel(x, y, qRgb(0, 0, 0));
        const QImage plan = image.copy();
        QPainter painter(&image);
        TNXWRubberband band;
        band.OnGetScaledPoint = [](double x, double y, QPoint &p, void *) {
            p = QPoint(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)));
        };
        band.SetCanvas([&painter](const QRegion &) { return &painter; });
        band.SetLineColor(c.colour);
        band.SetLineWidth(c.width);
        const TNXWRealPoint first{10, 61}, pointer{190, 61}, start{60, 140};
        band.Rubberband(first, pointer, start, true, false, 2);
        ASSERT_TRUE(band.RubberBandOn());
        painter.end();

        for (int x = 20; x <= 180; ++x)
            for (int y = 60; y <= 62; ++y)
                ASSERT_TRUE(tvxltest::StaysDark(image.pixel(x, y))) << "wall followed, at " << x << "," << y;
        // The way back crosses the upright wall near y = 115.
        for (int y = 105; y <= 125; ++y)
            for (int x = 100; x <= 102; ++x)
                ASSERT_TRUE(tvxltest::StaysDark(image.pixel(x, y))) << "wall crossed, at " << x << "," << y;
        // On paper, at points along the way back away from the walls, the band's line is there and stands out.
        for (double t : {0.15, 0.3, 0.75, 0.9}) {
            const int px = static_cast<int>(std::lround(pointer.X + (start.X - pointer.X) * t));
            const int py = static_cast<int>(std::lround(pointer.Y + (start.Y - pointer.Y) * t));
            bool seen = false;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    seen = seen || tvxltest::StandsOutOnPlan(image.pixel(px + dx, py + dy));
            EXPECT_TRUE(seen) << "on paper at " << px << "," << py;
        }

        painter.begin(&image);
        band.BandOff();
        painter.end();
        EXPECT_EQ(image, plan);
    }
}

// What another painter put on the buffer while the band was on stays when the band goes; the rest of the band's
// pixels give back the plan.
TEST_F(RubberBandTest, PaintingOverTheBandSurvivesItsErasing)
{
    band.SetLineWidth(2);
    band.Rubberband(p1, p2, p3, true, false, 2);
    const QRect over(60, 50, 30, 30); // across the first segment
    painter.fillRect(over, QColor(0, 200, 0));
    band.BandOff();
    const QImage result = now();
    for (int y = 0; y < result.height(); ++y)
        for (int x = 0; x < result.width(); ++x) {
            const QRgb expected = over.contains(x, y) ? qRgb(0, 200, 0) : original.pixel(x, y);
            ASSERT_EQ(result.pixel(x, y), expected) << x << "," << y;
        }
}

} // namespace
