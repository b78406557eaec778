#include "viewers/raster_view_math.h"

#include <gtest/gtest.h>

namespace {

TEST(RasterViewMath, FitCentresThePageAtTheLargestWholeZoom)
{
    struct Case
    {
        int w, h, pw, ph;
        TRect dest;
        double zoom;
    } const cases[] = {
        // 2000 x 1000 in 500 x 500: zoom 500/1999, dest 499 x 249 moved down by 125.
        {2000, 1000, 500, 500, Rect(0, 125, 499, 374), 499.0 / 1999},
        // Tall page: centred horizontally.
        {1000, 2000, 500, 500, Rect(125, 0, 374, 499), 249.0 / 999},
        // Smaller than the box: enlarged.
        {101, 51, 400, 400, Rect(0, 100, 399, 299), 399.0 / 100},
        {14400, 19200, 1920, 1080, Rect(555, 0, 1364, 1079), 809.0 / 14399},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " in " << c.pw << "x" << c.ph);
        TRasterFit fit;
        ASSERT_TRUE(FitPicture(c.w, c.h, c.pw, c.ph, fit));
        EXPECT_EQ(fit.Picture, Rect(0, 0, c.w - 1, c.h - 1));
        EXPECT_EQ(fit.Dest, c.dest) << fit.Dest.Left << "," << fit.Dest.Top << "," << fit.Dest.Right << ","
                                    << fit.Dest.Bottom;
        EXPECT_DOUBLE_EQ(fit.Zoom, c.zoom);
    }
    TRasterFit fit;
    EXPECT_FALSE(FitPicture(0, 100, 500, 500, fit));
    EXPECT_FALSE(FitPicture(100, 0, 500, 500, fit));
    // One pixel wide: the fit stays finite.
    ASSERT_TRUE(FitPicture(1, 100, 500, 500, fit));
    EXPECT_TRUE(std::isfinite(fit.Zoom));
}

TEST(RasterViewMath, ScrollBarModel)
{
    struct Case
    {
        int start, end, extent;
        TScrollBarModel expected;
    } const cases[] = {
        // Page inside the box: bar off, reset values.
        {10, 400, 500, {false, 0, 0, 0, 2, 2, 1, 0}},
        // Wider than the box and scrolled to the middle: position is how far the page's left edge is out.
        {-300, 1200, 500, {true, 0, 0, 1499, 500, 50, 5, 300}},
        // Scrolled to its very start.
        {0, 1500, 500, {true, 0, 0, 1499, 500, 50, 5, 0}},
        // Left edge visible with the page running out on the right.
        {20, 1500, 500, {true, 20, 0, 1499, 500, 50, 5, 0}},
        // Right edge visible: at the end of the range.
        {-1100, 400, 500, {true, -100, 0, 1599, 500, 50, 5, 1099}},
        // Only a little wider than the box.
        {-5, 503, 500, {true, 0, 0, 507, 500, 7, 1, 5}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << ".." << c.end << " in " << c.extent);
        const TScrollBarModel m = ScrollBarFor(c.start, c.end, c.extent);
        EXPECT_EQ(m.Enabled, c.expected.Enabled);
        EXPECT_EQ(m.Tag, c.expected.Tag);
        EXPECT_EQ(m.Max, c.expected.Max);
        EXPECT_EQ(m.PageSize, c.expected.PageSize);
        EXPECT_EQ(m.LargeChange, c.expected.LargeChange);
        EXPECT_EQ(m.SmallChange, c.expected.SmallChange);
        EXPECT_EQ(m.Position, c.expected.Position);
    }
}

TEST(RasterViewMath, ScalingKeepsTheCentreAndTheAspect)
{
    const TRect picture = Rect(0, 0, 1999, 999);
    TRect dest = Rect(0, 125, 499, 374);
    const double zoom = 499.0 / 1999;
    // Doubling about the page centre keeps the centre's screen position.
    const double cx = 999.5, cy = 499.5;
    const double before = (cx - picture.Left) * zoom + dest.Left;
    const double newZoom = ScaleDest(dest, picture, zoom, 2 * zoom, cx, cy);
    EXPECT_NEAR(newZoom, 2 * zoom, 0.001);
    EXPECT_NEAR((cx - picture.Left) * newZoom + dest.Left, before, 1.0);
    EXPECT_NEAR(static_cast<double>(dest.Width()) / dest.Height(), 1999.0 / 999, 0.01);

    // A destination that drifted by rounding is widened back, half on each side, to within a pixel.
    TRect drifted = Rect(0, 0, 96, 100);
    CorrectAspect(drifted, Rect(0, 0, 100, 100));
    EXPECT_EQ(drifted, Rect(-2, 0, 97, 100));
    TRect close = Rect(0, 0, 201, 100);
    CorrectAspect(close, Rect(0, 0, 200, 100));
    EXPECT_EQ(close, Rect(0, 0, 201, 100)) << "within a pixel it is left alone";
}

TEST(RasterViewMath, TinyPagesFitAtAPositiveZoom)
{
    struct Case
    {
        const char *name;
        int w, h;
        TRect dest;
        double zoom;
    } const cases[] = {
        // One pixel wide: a single column, as tall as the area, the zoom taken from the height.
        {"1 x 100", 1, 100, Rect(250, 0, 250, 499), 499.0 / 99},
        {"100 x 1", 100, 1, Rect(0, 250, 499, 250), 499.0 / 99},
        // A single pixel (a PDF page of 0.001 pt renders so): one page pixel across the area.
        {"1 x 1", 1, 1, Rect(250, 250, 250, 250), 500},
        {"1 x 2", 1, 2, Rect(250, 0, 250, 499), 499},
        // Two pixels wide and very tall: the width rounds to nothing, the height decides.
        {"2 x 100000", 2, 100000, Rect(250, 0, 250, 499), 499.0 / 99999},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TRasterFit fit;
        ASSERT_TRUE(FitPicture(c.w, c.h, 500, 500, fit));
        EXPECT_EQ(fit.Dest, c.dest) << fit.Dest.Left << "," << fit.Dest.Top << "," << fit.Dest.Right << ","
                                    << fit.Dest.Bottom;
        EXPECT_DOUBLE_EQ(fit.Zoom, c.zoom);
        // Zooming in doubles the zoom and keeps it positive.
        TRect dest = fit.Dest;
        const double twice = ScaleDest(dest, fit.Picture, fit.Zoom, 2 * fit.Zoom, 0, 0);
        EXPECT_NEAR(twice, 2 * fit.Zoom, 0.02 * fit.Zoom);
        EXPECT_GE(dest.Width(), 0);
        EXPECT_GE(dest.Height(), 0);
    }
    // An area of no size yet: nothing shows, and the zoom is 0, not below.
    TRasterFit fit;
    ASSERT_TRUE(FitPicture(1, 100, 0, 0, fit));
    EXPECT_EQ(fit.Zoom, 0);
}

} // namespace
