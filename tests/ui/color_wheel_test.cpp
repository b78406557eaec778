#include "ui/color_wheel.h"

#include <gtest/gtest.h>

namespace {

TEST(ColorWheel, RgbToHsvTable)
{
    struct Case
    {
        TColor color;
        THSVColor hsv;
    } cases[] = {
        {0x0000FF, {0, 255, 255}},    // red
        {0x00FF00, {120, 255, 255}},  // green
        {0xFF0000, {240, 255, 255}},  // blue
        {0x00FFFF, {60, 255, 255}},   // yellow
        {0x000000, {0, 0, 0}},        // black: no saturation, no hue
        {0x808080, {0, 0, 128}},      // grey
        {0x123456, {30, 202, 86}},    // R 86, G 52, B 18: S rounds 201.6 up
        {0x8000FF, {330, 255, 255}},  // R 255, B 128: a negative hue wraps
        {0xFE0000, {240, 255, 254}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RGBToHSV(c.color), c.hsv) << std::hex << c.color;
}

TEST(ColorWheel, HsvToRgbTable)
{
    struct Case
    {
        int h, s, v;
        TColor color;
    } cases[] = {
        {0, 255, 255, 0x0000FF},
        {360, 255, 255, 0x0000FF},   // 360 counts as 0
        {60, 255, 255, 0x00FFFF},
        {90, 255, 255, 0x00FF80},    // q = 255 - 127 (integer division)
        {180, 255, 255, 0xFFFF00},
        {270, 255, 255, 0xFF0080},
        {30, 202, 86, 0x123456},     // the conversion above read back
        {200, 0, 77, 0x4D4D4D},      // no saturation: grey of the value
        {361, 255, 255, 0},          // beyond the six sectors: black
        {-10, 255, 255, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(HSVToRGB(c.h, c.s, c.v), c.color) << c.h << "," << c.s << "," << c.v;
}

QRgb rgbOf(TColor c)
{
    return qRgb(ColorRed(c), ColorGreen(c), ColorBlue(c));
}

TEST(ColorWheel, WheelBitmapPixelsAtKnownPoints)
{
    const QColor bg(0xF0, 0xF0, 0xF0);
    const QImage wheel = CreateColorWheelBitmap(129, 255, bg);
    ASSERT_EQ(wheel.size(), QSize(129, 129));
    struct Case
    {
        int x, y;
        TColor color;
    } cases[] = {
        {64, 64, 0xFFFFFF},   // centre: no saturation
        {128, 64, 0x0000FF},  // right: hue 0
        {64, 0, 0x00FF80},    // top: hue 90
        {0, 64, 0xFFFF00},    // left: hue 180
        {64, 128, 0xFF0080},  // bottom: hue 270
        {0, 0, 0xF0F0F0},     // outside the circle
        {128, 128, 0xF0F0F0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(wheel.pixel(c.x, c.y), rgbOf(c.color)) << c.x << "," << c.y;
    // A dark wheel keeps its hues at the lower value.
    EXPECT_EQ(CreateColorWheelBitmap(129, 128, bg).pixel(128, 64), rgbOf(0x000080));
}

TEST(ColorWheel, GreyRampColumns)
{
    const QImage ramp = CreateGreyRamp(128, 2);
    EXPECT_EQ(ramp.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(ramp.pixel(64, 1), qRgb(127, 127, 127));
    EXPECT_EQ(ramp.pixel(127, 0), qRgb(253, 253, 253));
}

TEST(ColorWheel, WheelPickInsideTheCircleOnly)
{
    const QImage img = DrawWheelImage(255, QColor(0xF0, 0xF0, 0xF0), std::nullopt);
    EXPECT_EQ(img.pixel(0, 0), qRgb(0, 0, 0)); // outline
    EXPECT_EQ(WheelPick(img, QPoint(72, 72)), std::optional<TColor>(0xFFFFFF));
    EXPECT_EQ(WheelPick(img, QPoint(136, 72)), std::optional<TColor>(0x0000FF));
    EXPECT_EQ(WheelPick(img, QPoint(137, 72)), std::nullopt);
    EXPECT_EQ(WheelPick(img, QPoint(10, 10)), std::nullopt);
}

TEST(ColorWheel, WheelCrossIsWhiteOnDarkWheels)
{
    const QImage dark = DrawWheelImage(100, QColor(0xF0, 0xF0, 0xF0), QPoint(72, 72));
    EXPECT_EQ(dark.pixel(68, 72), qRgb(255, 255, 255));
    EXPECT_EQ(dark.pixel(72, 76), qRgb(255, 255, 255));
    const QImage light = DrawWheelImage(200, QColor(0xF0, 0xF0, 0xF0), QPoint(72, 72));
    EXPECT_EQ(light.pixel(76, 72), qRgb(0, 0, 0));
}

TEST(ColorWheel, StripPicks)
{
    const QImage strip = DrawStripImage(QColor(0xF0, 0xF0, 0xF0), std::nullopt);
    EXPECT_EQ(StripPick(strip, QPoint(3, 10)), 0);
    EXPECT_EQ(StripPick(strip, QPoint(140, 10)), TColor(0xFFFFFF));
    EXPECT_EQ(StripPick(strip, QPoint(8, 10)), 0);
    // The middle of the ramp is a mid grey.
    const TColor mid = StripPick(strip, QPoint(68, 10));
    EXPECT_EQ(ColorRed(mid), ColorGreen(mid));
    EXPECT_NEAR(ColorRed(mid), 127, 2);
    // A marker left of the middle is white.
    EXPECT_EQ(DrawStripImage(QColor(0xF0, 0xF0, 0xF0), 20).pixel(20, 5), qRgb(255, 255, 255));
}

TEST(ColorWheel, MarkersFollowTheSelection)
{
    // Pure red: full saturation at hue 0 puts the cross at the right edge of the wheel, round the picture's centre
    // (71.5, 71.5); the sine of 360 degrees is a hair below 0, so the half rounds down.
    TColorMarkers red = PlaceColorMarkers(0x0000FF);
    ASSERT_TRUE(red.Cross);
    EXPECT_EQ(*red.Cross, QPoint(135, 71));
    EXPECT_EQ(red.TrackValue, std::optional<int>(255));
    EXPECT_FALSE(red.StripX);
    const std::optional<TColor> under = WheelPick(DrawWheelImage(255, QColor(0xF0, 0xF0, 0xF0), std::nullopt), *red.Cross);
    ASSERT_TRUE(under);
    EXPECT_EQ(RGBToHSV(*under).H, 1);
    // Hue 90 lies straight up.
    EXPECT_EQ(*PlaceColorMarkers(0x00FF80).Cross, QPoint(71, 8));
    // A grey moves the strip marker and clears the cross.
    TColorMarkers grey = PlaceColorMarkers(0x808080);
    EXPECT_FALSE(grey.Cross);
    EXPECT_FALSE(grey.TrackValue);
    EXPECT_EQ(grey.StripX, std::optional<int>(72));
}

} // namespace
