#include "viewers/raster_trace.h"

#include <gtest/gtest.h>

#include <QPainter>

namespace {

constexpr TColor kWhite = 0xFFFFFF;

QImage whitePage(int w, int h)
{
    QImage page(w, h, QImage::Format_Grayscale8);
    page.fill(255);
    return page;
}

TEST(RasterTrace, HsvOfColours)
{
    struct Case
    {
        TColor colour;
        double hue, sat, val;
    } const cases[] = {
        {0x0000FF, 0, 100, 100},           // red (low byte)
        {0x00FF00, 120, 100, 100},         // green
        {0xFF0000, 240, 100, 100},         // blue
        {0x808080, 300, 0, 128 * 100.0 / 255}, // a grey has hue 300
        {0x000000, 300, 0, 0},
        {0x00FFFF, 60, 100, 100},          // yellow
        {0xFF00FF, 300, 100, 100},         // magenta
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.colour);
        const THSV hsv = TraceRGBToHSV(c.colour);
        EXPECT_NEAR(hsv.Hue, c.hue, 1e-9);
        EXPECT_NEAR(hsv.Sat, c.sat, 1e-9);
        EXPECT_NEAR(hsv.Val, c.val, 1e-9);
    }
    const THSV white = TraceRGBToHSV(kWhite);
    EXPECT_TRUE(IsLineWork(white, TraceRGBToHSV(0x000000)));
    EXPECT_TRUE(IsLineWork(white, TraceRGBToHSV(0x0000FF)));
    EXPECT_FALSE(IsLineWork(white, TraceRGBToHSV(0xF0F0F0)));
}

TEST(RasterTrace, FindTracePoint)
{
    QImage page = whitePage(100, 100);
    EXPECT_EQ(FindTracePointOn(page, 50, 50, kWhite, 1), kNoTracePoint);
    for (int y = 0; y < 100; ++y)
        page.scanLine(y)[60] = 0; // a vertical line at x = 60
    // The picked pixel is line work itself: it is the answer.
    EXPECT_EQ(FindTracePointOn(page, 60.3, 40.2, kWhite, 1), QPoint(60, 40));
    // Near the line: first hit on the rings, at ring 5 on the right column (top corner first).
    EXPECT_EQ(FindTracePointOn(page, 55, 40, kWhite, 1), QPoint(60, 35));
    // Out of reach: 9 screen pixels at zoom 1 are 9 page pixels.
    EXPECT_EQ(FindTracePointOn(page, 45, 40, kWhite, 1), kNoTracePoint);
    // Zoomed out to 50 %, 9 screen pixels reach 18 page pixels.
    EXPECT_NE(FindTracePointOn(page, 45, 40, kWhite, 0.5), kNoTracePoint);
    EXPECT_EQ(FindTracePointOn(page, 45, 40, kWhite, 0), kNoTracePoint);
    EXPECT_EQ(FindTracePointOn(QImage(), 45, 40, kWhite, 1), kNoTracePoint);
}

TEST(RasterTrace, AutoTraceFollowsALine)
{
    QImage page = whitePage(300, 200);
    for (int x = 20; x <= 260; ++x)
        page.scanLine(100)[x] = 0;
    std::vector<QPoint> points;
    const int rc = AutoTraceOn(page, {20, 100}, {40, 100}, {260, 100}, 10, 200, kWhite, points);
    EXPECT_EQ(rc, atTraced);
    ASSERT_GE(points.size(), 3u);
    EXPECT_EQ(points.front(), QPoint(20, 100));
    EXPECT_EQ(points.back(), QPoint(260, 100));
    for (size_t i = 1; i < points.size(); ++i) {
        EXPECT_EQ(points[i].y(), 100);
        EXPECT_GT(points[i].x(), points[i - 1].x());
    }
    // No two kept points closer than DpiX / ATraceRes = 20, except the end.
    for (size_t i = 1; i + 1 < points.size(); ++i)
        EXPECT_GT(points[i].x() - points[i - 1].x(), 20);
}

TEST(RasterTrace, AutoTraceFailures)
{
    QImage page = whitePage(300, 200);
    for (int x = 20; x <= 100; ++x)
        page.scanLine(100)[x] = 0;
    std::vector<QPoint> points{{1, 1}};
    // A resolution of 0 would divide by zero: refused.
    EXPECT_EQ(AutoTraceOn(page, {20, 100}, {40, 100}, {100, 100}, 0, 200, kWhite, points), atTooLong);
    EXPECT_TRUE(points.empty());
    EXPECT_EQ(AutoTraceOn(page, {20, 150}, {40, 150}, {100, 100}, 10, 200, kWhite, points), atNoStart);
    EXPECT_EQ(AutoTraceOn(page, {20, 100}, {40, 100}, {200, 30}, 10, 200, kWhite, points), atNoEnd);
    // The line stops short of the end point's line: no path through.
    for (int x = 150; x <= 250; ++x)
        page.scanLine(100)[x] = 0;
    const int rc = AutoTraceOn(page, {20, 100}, {40, 100}, {250, 100}, 10, 200, kWhite, points);
    EXPECT_EQ(rc, atLoop);
    EXPECT_EQ(AutoTraceOn(QImage(), {20, 100}, {40, 100}, {250, 100}, 10, 200, kWhite, points), atTooLong);
}

} // namespace
