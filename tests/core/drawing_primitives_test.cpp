/*
 * Exercises the drawing helpers with gtest by painting onto small ARGB canvases and comparing
 * pixel sets, and by checking returned pens, brushes, fonts, geometry and strings against worked
 * values. The local helpers canvas, painted and bounds turn a rendered image into a set of
 * non-background pixel coordinates and its enclosing rectangle, which most marker and label tests
 * compare against hand-built expectations. drawMarker and halves build fixed inputs for the marker
 * and image-list tests. Widgets and the primary screen need a Qt application to exist while these
 * tests run.
 */
#include "core/drawing_primitives.h"

#include "platform/gdi/gdi.h"
#include "platform/vcl/image_list.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPicture>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>

namespace {

// Opaque white in QRgb form, the default background that the pixel scans treat as unpainted.
constexpr QRgb white = 0xFFFFFFFF;

// Every pixel starts equal to fill, so a later scan with the same background reports only what was
// drawn.
QImage canvas(int w, int h, QColor fill = Qt::white)
{
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(fill);
    return img;
}

// Comparison is exact, so any antialiased or blended pixel that differs from the background at all
// counts as painted.
std::set<std::pair<int, int>> painted(const QImage &img, QRgb background = white)
{
    std::set<std::pair<int, int>> s;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) != background)
                s.insert({x, y});
    return s;
}

// Unites 1x1 rects, so the result is the smallest rectangle covering all points; an empty set
// gives a null QRect. E.g. {(7,11),(15,11)} gives left 7, right 15, height 1.
QRect bounds(const std::set<std::pair<int, int>> &points)
{
    QRect r;
    for (auto [x, y] : points)
        r |= QRect(x, y, 1, 1);
    return r;
}

// TColor keeps red in the low byte, so 0xFF8000 (blue FF, green 80, red 00) becomes ARGB
// 0xFF0080FF, with alpha always forced to FF.
TEST(DrawingPrimitives, ColorToARGBSwapsRedAndBlue)
{
    EXPECT_EQ(ColorToARGB(255), 0xFFFF0000u);
    EXPECT_EQ(ColorToARGB(0xFF8000), 0xFF0080FFu);
    EXPECT_EQ(ColorToARGB(0), 0xFF000000u);
    EXPECT_EQ(ColorToARGB(static_cast<TColor>(0xFF00000Fu)), 0xFF0F0000u); // the system-colour byte is ignored
}

// Each style code maps to a dash pattern in pen-width units: 1 is 6-2, 2 is 2-2, 3 is 6-2-2-2, 4
// is 6-2-2-2-2-2, while 0, 5 and -1 give a solid line. The colour goes through the same red/blue
// swap as ColorToARGB.
TEST(DrawingPrimitives, StylePens)
{
    struct Case
    {
        int style;
        QList<qreal> dashes;
    } cases[] = {
        {0, {}}, {1, {6, 2, 6, 2}}, {2, {2, 2, 2, 2}}, {3, {6, 2, 2, 2}}, {4, {6, 2, 2, 2, 2, 2}}, {5, {}}, {-1, {}},
    };
    for (const Case &c : cases) {
        const QPen pen = CreateStylePen(0x00FF00, 3, c.style);
        EXPECT_EQ(pen.color().rgba(), 0xFF00FF00u);
        EXPECT_EQ(pen.widthF(), 3);
        if (c.dashes.isEmpty())
            EXPECT_EQ(pen.style(), Qt::SolidLine) << c.style;
        else
            EXPECT_EQ(pen.dashPattern(), c.dashes) << c.style;
    }
    // With the white flag set the requested colour is replaced by opaque white; without it
    // 0x0000FF comes out as red.
    EXPECT_EQ(CreateStylePenEx(0x0000FF, 1, 1, true).color().rgba(), 0xFFFFFFFFu);
    EXPECT_EQ(CreateStylePenEx(0x0000FF, 1, 1, false).color().rgba(), 0xFFFF0000u);
}

TEST(DrawingPrimitives, DashedPenLeavesGaps)
{
    QImage img = canvas(40, 3);
    {
        QPainter p(&img);
        // Width 1 and style 1 give a 6-2 dash in pixels, so along x the painted run repeats every
        // 8 pixels.
        p.setPen(CreateStylePen(0, 1, 1));
        p.drawLine(0, 1, 40, 1);
    }
    // 6 on, 2 off, from the start of the line.
    for (int x = 0; x < 16; ++x)
        EXPECT_EQ(img.pixel(x, 1) != white, (x % 8) < 6) << x;
}

// 0, 1 and 2 give style 0, as do codes past the mapped range (54 to 254, 256) and negatives; 255
// gives 8 and the listed codes in between map as shown.
TEST(DrawingPrimitives, FillCodeToHatchStyle)
{
    struct Case
    {
        int code, style;
    } cases[] = {
        {0, 0},  {1, 0},  {2, 0},  {9, 7},   {10, 9},  {53, 52},  {255, 8},
        {54, 0}, {100, 0}, {254, 0}, {256, 0}, {-1, 0}, {-300, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FillCodeToHatchStyle(c.code), c.style) << c.code;
}

// Fills a blue canvas with each code's hatch brush and checks every pixel against the repeated 8x8
// GdiHatchPattern tile, read with bit 0x80 as column 0: a set bit must show the red foreground and
// a clear bit must leave the blue underneath, so the gaps are transparent.
TEST(DrawingPrimitives, HatchBrushPaintsTheCodesPatternOverTransparentGaps)
{
    const auto fill = [](int code, bool whiteFore) {
        QImage img = canvas(16, 16, Qt::blue);
        QPainter p(&img);
        p.fillRect(img.rect(), CreateFillHatchBrush(0x0000FF, code, whiteFore));
        return img;
    };
    // Unmapped codes (54, 200, 254, -4) are mixed in so the style-0 pattern is checked as well.
    for (int code : {2, 5, 20, 53, 255, 54, 200, 254, -4}) {
        const QImage img = fill(code, false);
        const GdiHatchBits &bits = GdiHatchPattern(FillCodeToHatchStyle(code));
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const bool on = bits[y % 8] & (0x80 >> (x % 8));
                ASSERT_EQ(img.pixel(x, y), on ? 0xFFFF0000u : 0xFF0000FFu) << code << " " << x << "," << y;
            }
    }
    // With the white flag, code 2's pattern sets (3,0) but not (3,1), so one pixel turns white and
    // the other keeps the blue.
    const QImage w = fill(2, true);
    EXPECT_EQ(w.pixel(3, 0), white);
    EXPECT_EQ(w.pixel(3, 1), 0xFF0000FFu);
}

// Pens and brushes are kept between calls; each call must still get the pen or brush of its own arguments.
TEST(DrawingPrimitives, PensAndHatchBrushesAskedForInTurnFollowTheirArguments)
{
    struct PenCase {
        TColor colour;
        double width;
        int style;
        bool white;
        QRgb expectedColour;
    } pens[] = {
        {0x0000FF, 2, 0, false, 0xFFFF0000u}, {0x0000FF, 2, 0, false, 0xFFFF0000u}, {0x0000FF, 3, 0, false, 0xFFFF0000u},
        {0x0000FF, 3, 1, false, 0xFFFF0000u}, {0x0000FF, 3, 1, true, 0xFFFFFFFFu},  {0x00FF00, 3, 1, true, 0xFFFFFFFFu},
        {0x00FF00, 3, 1, false, 0xFF00FF00u}, {0x00FF00, 3, 7, false, 0xFF00FF00u}, {0x0000FF, 2, 0, false, 0xFFFF0000u},
    };
    // The cases repeat and alternate colour, width, style and white flag, so a pen carried over
    // from an earlier call with other arguments would show up as a wrong colour, width or style.
    for (const PenCase &c : pens) {
        SCOPED_TRACE(testing::Message() << c.colour << " " << c.width << " " << c.style << " " << c.white);
        const QPen pen = CreateStylePenEx(c.colour, c.width, c.style, c.white);
        EXPECT_EQ(pen.color().rgba(), c.expectedColour);
        EXPECT_EQ(pen.widthF(), c.width);
        // Style 1 gives a custom dash; every other listed style, 7 included, gives a solid line.
        EXPECT_EQ(pen.style(), c.style == 1 ? Qt::CustomDashLine : Qt::SolidLine);
    }
    // A pen changed by its caller leaves the next caller's pen alone.
    QPen changed = CreateStylePen(0x0000FF, 2, 0);
    // Widening the returned pen to 9 must not reach the next identical request, which still has to
    // report width 2.
    changed.setWidth(9);
    EXPECT_EQ(CreateStylePen(0x0000FF, 2, 0).widthF(), 2);

    struct BrushCase {
        TColor colour;
        int code;
        bool white;
        QRgb expectedColour;
    } brushes[] = {
        {0x0000FF, 2, false, 0xFFFF0000u}, {0x00FF00, 2, false, 0xFF00FF00u}, {0x00FF00, 2, true, 0xFFFFFFFFu},
        {0x0000FF, 2, true, 0xFFFFFFFFu},  {0x0000FF, 20, false, 0xFFFF0000u}, {0x0000FF, 2, false, 0xFFFF0000u},
    };
    for (const BrushCase &c : brushes) {
        SCOPED_TRACE(testing::Message() << c.colour << " " << c.code << " " << c.white);
        // The brush's texture image is the 8x8 tile itself: set bits must carry the expected
        // colour and clear bits must have alpha 0.
        const QImage tile = CreateFillHatchBrush(c.colour, c.code, c.white).textureImage();
        const GdiHatchBits &bits = GdiHatchPattern(FillCodeToHatchStyle(c.code));
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const QRgb pixel = tile.pixel(x, y);
                if (bits[y] & (0x80 >> x))
                    ASSERT_EQ(pixel, c.expectedColour) << x << "," << y;
                else
                    ASSERT_EQ(qAlpha(pixel), 0) << x << "," << y;
            }
    }
}

// OutsidePaintDevice is true only when the bounds, after the painter's transform, miss the image
// entirely; a partly overlapping rect counts as inside. E.g. scaling x by 0.25 turns 300..320 into
// 75..80, which lies on the 100-wide image.
TEST(DrawingPrimitives, OutsidePaintDeviceJudgesWhatCanShowOnImagesOnly)
{
    struct Case {
        const char *name;
        QRect bounds;
        QTransform transform;
        bool outside;
    } cases[] = {
        {"inside", QRect(10, 10, 20, 20), QTransform(), false},
        {"across the left edge", QRect(-15, 10, 20, 20), QTransform(), false},
        {"touching the right edge", QRect(99, 10, 20, 20), QTransform(), false},
        {"wholly left", QRect(-40, 10, 20, 20), QTransform(), true},
        {"wholly above", QRect(10, -40, 20, 20), QTransform(), true},
        {"wholly below", QRect(10, 90, 20, 20), QTransform(), true},
        {"left, but moved onto the image", QRect(-40, 10, 20, 20), QTransform::fromTranslate(50, 0), false},
        {"inside, but moved off the image", QRect(10, 10, 20, 20), QTransform::fromTranslate(200, 0), true},
        {"far right, but scaled onto the image", QRect(300, 10, 20, 20), QTransform::fromScale(0.25, 1), false},
    };
    // The image is left unfilled; only its size matters to these checks.
    QImage image(100, 80, QImage::Format_RGB32);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case opens and closes its own painter, since an image can have only one active
        // painter at a time.
        QPainter p(&image);
        p.setTransform(c.transform);
        EXPECT_EQ(OutsidePaintDevice(p, c.bounds), c.outside);
    }
    // Other devices (a recording here, a printer or PDF in use) always paint.
    QPicture picture;
    QPainter p(&picture);
    EXPECT_FALSE(OutsidePaintDevice(p, QRect(-4000, -4000, 10, 10)));
}

// The solid brush swaps red and blue like the pens (0x123456 gives 0xFF563412) and the white flag
// again overrides the colour; MakeGdiPoint keeps both coordinates, negatives included.
TEST(DrawingPrimitives, SolidBrush)
{
    EXPECT_EQ(CreateFillSolidBrush(0x123456, false).color().rgba(), 0xFF563412u);
    EXPECT_EQ(CreateFillSolidBrush(0x123456, true).color().rgba(), 0xFFFFFFFFu);
    EXPECT_EQ(CreateFillSolidBrush(0x123456, false).style(), Qt::SolidPattern);
    EXPECT_EQ(MakeGdiPoint(3, -4), QPoint(3, -4));
}

using Marker = void (*)(QPainter &, const QPen &, int, int, int, int);

// Draws one marker at centre (11,11) on a 24x24 canvas with half-sizes a and b in black, then
// checks that the painter's green pen and yellow brush are back, so a marker function must not
// leave its own pen or brush set.
QImage drawMarker(Marker m, int a, int b)
{
    QImage img = canvas(24, 24);
    QPainter p(&img);
    const QPen before(Qt::green);
    p.setPen(before);
    p.setBrush(Qt::yellow);
    m(p, CreateStylePen(0, 1, 0), 11, 11, a, b);
    EXPECT_EQ(p.pen().color(), QColor(Qt::green));
    EXPECT_EQ(p.brush().color(), QColor(Qt::yellow));
    return img;
}

// Cross arms span the centre plus or minus a across and b down, inclusive: a=4, b=2 paints 9
// pixels in row 11 and 5 in column 11, sharing the centre, 13 in all.
TEST(DrawingPrimitives, CrossAndXAreSymmetricAboutTheCentre)
{
    std::set<std::pair<int, int>> cross;
    for (int x = 11 - 4; x <= 11 + 4; ++x)
        cross.insert({x, 11});
    for (int y = 11 - 2; y <= 11 + 2; ++y)
        cross.insert({11, y});
    EXPECT_EQ(painted(drawMarker(DrawMarkerCross, 4, 2)), cross);

    std::set<std::pair<int, int>> x;
    // Both diagonals pass through (11,11), so the expected set holds 13 pixels for half-size 3.
    for (int k = -3; k <= 3; ++k) {
        x.insert({11 + k, 11 + k});
        x.insert({11 + k, 11 - k});
    }
    EXPECT_EQ(painted(drawMarker(DrawMarkerX, 3, 3)), x);

    // Unequal half-sizes: the strokes end between pixel rows, so only the columns are exact.
    const auto wide = painted(drawMarker(DrawMarkerX, 5, 2));
    // With a=5 the columns run from 11-5 to 11+5, i.e. 6 to 16, and each end column must hold one
    // pixel above row 11 and one below, one from each stroke.
    const QRect wb = bounds(wide);
    EXPECT_EQ(wb.left(), 6);
    EXPECT_EQ(wb.right(), 16);
    EXPECT_GE(wb.top(), 8);
    EXPECT_LE(wb.bottom(), 14);
    for (int column : {6, 16}) {
        int upper = 0, lower = 0;
        for (auto [x, y] : wide)
            if (x == column)
                (y < 11 ? upper : lower)++;
        EXPECT_EQ(upper, 1) << column;
        EXPECT_EQ(lower, 1) << column;
    }
}

// Half-sizes 3 and 2 give the 7x5 outline with corners (8,9) and (14,13).
TEST(DrawingPrimitives, BoxCircleTriangleDiamondFillTheirBounds)
{
    std::set<std::pair<int, int>> box;
    for (int x = 8; x <= 14; ++x) {
        box.insert({x, 9});
        box.insert({x, 13});
    }
    for (int y = 9; y <= 13; ++y) {
        box.insert({8, y});
        box.insert({14, y});
    }
    EXPECT_EQ(painted(drawMarker(DrawMarkerBox, 3, 2)), box);

    struct Case
    {
        const char *name;
        Marker marker;
        int a, b;
        std::vector<std::pair<int, int>> corners;
    } cases[] = {
        {"circle", DrawMarkerCircle, 4, 3, {{7, 11}, {15, 11}, {11, 8}, {11, 14}}},
        {"triangle", DrawMarkerTriangle, 3, 3, {{11, 8}, {14, 14}, {8, 14}}},
        {"flat triangle", DrawMarkerTriangle, 5, 2, {{11, 9}, {16, 13}, {6, 13}}},
        {"tall triangle", DrawMarkerTriangle, 2, 5, {{11, 6}, {13, 16}, {9, 16}}},
        {"diamond", DrawMarkerDiamond, 3, 3, {{11, 14}, {14, 11}, {11, 8}, {8, 11}}},
        {"flat diamond", DrawMarkerDiamond, 5, 2, {{11, 13}, {16, 11}, {11, 9}, {6, 11}}},
    };
    for (const Case &c : cases) {
        const auto px = painted(drawMarker(c.marker, c.a, c.b));
        // Each outline must fill exactly the (2a+1) by (2b+1) rectangle round the centre, touch
        // its listed vertices and leave the centre unpainted; the triangle's apex sits on the top
        // edge and its base on the bottom row.
        EXPECT_EQ(bounds(px), QRect(11 - c.a, 11 - c.b, 2 * c.a + 1, 2 * c.b + 1)) << c.name;
        for (auto corner : c.corners)
            EXPECT_TRUE(px.count(corner)) << c.name << " " << corner.first << "," << corner.second;
        EXPECT_FALSE(px.count({11, 11})) << c.name << " is an outline";
    }
    // Mirroring about column 11 and row 11 (x to 22-x, y to 22-y) must map every diamond pixel
    // onto another painted one.
    const auto diamond = painted(drawMarker(DrawMarkerDiamond, 3, 3));
    for (auto [x, y] : diamond)
        EXPECT_TRUE(diamond.count({22 - x, y}) && diamond.count({x, 22 - y})) << x << "," << y;
}

// Each point style must render pixel for pixel like its listed markers drawn in order with the
// same pen and sizes; kvpsCustom draws nothing.
TEST(DrawingPrimitives, PointStyleMarkersAreTheStylesMarkersOneOverTheOther)
{
    struct Case {
        TKVPointStyle style;
        std::vector<Marker> markers;
    } cases[] = {
        {kvpsCross, {DrawMarkerCross}},
        {kvpsX, {DrawMarkerX}},
        {kvpsBox, {DrawMarkerBox}},
        {kvpsCircle, {DrawMarkerCircle}},
        {kvpsTriangle, {DrawMarkerTriangle}},
        {kvpsDiamond, {DrawMarkerDiamond}},
        {kvpsBoxCross, {DrawMarkerBox, DrawMarkerCross}},
        {kvpsBoxX, {DrawMarkerBox, DrawMarkerX}},
        {kvpsCircleCross, {DrawMarkerCircle, DrawMarkerCross}},
        {kvpsCircleX, {DrawMarkerCircle, DrawMarkerX}},
        {kvpsDiamondCross, {DrawMarkerDiamond, DrawMarkerCross}},
        {kvpsDiamondX, {DrawMarkerDiamond, DrawMarkerX}},
        {kvpsCustom, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.style);
        QImage byStyle = canvas(24, 24), byMarkers = canvas(24, 24);
        const QPen pen = CreateStylePen(0x0000FF, 2, 0);
        {
            // Both painters end at the closing brace, which finishes painting before the images
            // are compared.
            QPainter p(&byStyle);
            DrawPointStyleMarkers(p, pen, c.style, 11, 11, 6, 4);
            QPainter q(&byMarkers);
            for (Marker m : c.markers)
                m(q, pen, 11, 11, 6, 4);
        }
        EXPECT_TRUE(byStyle == byMarkers);
        EXPECT_EQ(painted(byStyle).empty(), c.markers.empty());
    }
}

// An unknown family falls back to bold Arial with the point size reused as the pixel size, so 11
// pt gives pixel size 11; a family the database lists is kept.
TEST(DrawingPrimitives, TextLabelFont)
{
    QFont unknown(QStringLiteral("No Such Family Tallyvane"));
    unknown.setPointSize(11);
    const QFont f = TextLabelFont(unknown);
    EXPECT_EQ(f.family(), QStringLiteral("Arial"));
    EXPECT_EQ(f.pixelSize(), 11);
    EXPECT_TRUE(f.bold());

    // Takes the first installed family as one the database surely knows; with no fonts installed
    // the test stops here.
    const QStringList families = QFontDatabase::families();
    ASSERT_FALSE(families.isEmpty());
    QFont known(families.first());
    known.setPointSize(9);
    EXPECT_EQ(TextLabelFont(known).family(), families.first());
    EXPECT_EQ(TextLabelFont(known).pixelSize(), 9);
}

// The label box starts at the anchor's x and ends on the row just above its y, so anchor (30,40)
// gives left 30 and bottom 39; empty text paints nothing even with the cross requested.
TEST(DrawingPrimitives, TextLabelSitsOnALightBoxAboveTheAnchor)
{
    QFont font;
    font.setPointSize(14);
    const QColor background(0, 0, 255);
    const auto draw = [&](const QString &text, bool cross) {
        QImage img = canvas(120, 60, background);
        QPainter p(&img);
        DrawTextLabel(p, QPointF(30, 40), text, font, 0x0000FF, cross);
        return img;
    };
    EXPECT_TRUE(painted(draw(QString(), true), background.rgba()).empty());

    const QImage img = draw(QStringLiteral("W8"), false);
    const QRect box = bounds(painted(img, background.rgba()));
    EXPECT_EQ(box.left(), 30);
    EXPECT_EQ(box.bottom(), 39);
    EXPECT_GE(box.height(), 14);
    // Red letters come from the swapped 0x0000FF colour; more than five exactly red pixels show
    // the text is drawn solid inside the box.
    int red = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            const QColor c = img.pixelColor(x, y);
            EXPECT_NE(c, background) << "the box lightens everything under it";
            red += c == QColor(255, 0, 0);
        }
    EXPECT_GT(red, 5);

    const QImage crossed = draw(QStringLiteral("W8"), true);
    // The cross arms reach about half the box height from the anchor: points 2 short of that reach
    // below and left of (30,40) must be red, while a point 3 past it on a diagonal keeps the
    // background.
    const int half = box.height() / 2;
    EXPECT_EQ(crossed.pixelColor(30, 40 + half - 2), QColor(255, 0, 0)); // below the anchor, off the box
    EXPECT_EQ(crossed.pixelColor(30 - half + 2, 40), QColor(255, 0, 0));
    EXPECT_EQ(crossed.pixelColor(30 + half + 3, 40 + 3), background);
}

// A label put on a plan's own text (black strokes as dense as letters): the label's letters keep their colour with
// a white rim, never touching the plan's black, and the plan's strokes under the label's box stay dark enough to
// read on the lightened paper.
TEST(DrawingPrimitives, TextLabelAndThePlansTextUnderItBothRead)
{
    QFont font;
    font.setPointSize(14);
    // A grid of 2-pixel black bars every 5 columns and every 7 rows, as dense as lettering, lies
    // under the anchor.
    const QRect planText(20, 15, 60, 30);
    const auto draw = [&](QColor paper, bool strokes) {
        QImage img = canvas(120, 60, paper);
        QPainter p(&img);
        if (strokes) {
            for (int x = planText.left(); x < planText.right(); x += 5)
                p.fillRect(QRect(x, planText.top(), 2, planText.height()), Qt::black);
            for (int y = planText.top(); y < planText.bottom(); y += 7)
                p.fillRect(QRect(planText.left(), y, planText.width(), 2), Qt::black);
        }
        DrawTextLabel(p, QPointF(30, 40), QStringLiteral("W8"), font, 0x0000FF, false);
        return img;
    };
    const QImage plan = draw(Qt::white, true);
    // On grey paper the box, the rim and the letters are told apart: the box alone lightens the grey evenly.
    const QImage onGrey = draw(QColor(128, 128, 128), false);
    const QRect box = bounds(painted(onGrey, qRgb(128, 128, 128)));
    ASSERT_FALSE(box.isEmpty());
    // The box's top-left corner holds neither letter nor rim, so its colour is the backing alone,
    // which must lighten grey without reaching white.
    const QRgb backingOnly = onGrey.pixel(box.topLeft());
    ASSERT_GT(qGray(backingOnly), 128);
    ASSERT_LT(qGray(backingOnly), 255);
    int letters = 0, rimmed = 0, planDark = 0, planReads = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            // A plan stroke is counted only where the grey render shows bare backing, which keeps
            // letter and rim pixels out of the stroke tally.
            const bool strokeHere = plan.pixel(x, y) != white && onGrey.pixel(x, y) == backingOnly;
            if (onGrey.pixel(x, y) == qRgb(255, 0, 0)) {
                ++letters;
                EXPECT_EQ(plan.pixel(x, y), qRgb(255, 0, 0)) << "letter pixel " << x << "," << y;
                // Each neighbour is the letter (or its edge) or light: the rim, never the plan's stroke.
                bool clear = true;
                for (const QPoint d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
                    const QRgb n = plan.pixel(QPoint(x, y) + d);
                    // A neighbour passes if it is clearly reddish, red exceeding green by over
                    // 100, or light, with a grey level above 160.
                    clear = clear && (qRed(n) - qGreen(n) > 100 || qGray(n) > 160);
                }
                rimmed += clear;
            } else if (strokeHere) {
                ++planDark;
                planReads += qGray(plan.pixel(x, y)) <= 160;
            }
        }
    ASSERT_GT(letters, 5);
    EXPECT_EQ(rimmed, letters) << "a letter pixel touches the plan's black";
    ASSERT_GT(planDark, 20);
    // At least nine tenths of stroke pixels under the box must stay at grey level 160 or darker;
    // integer division rounds down, so 25 strokes need 22.
    EXPECT_GE(planReads, planDark * 9 / 10) << "the plan's strokes under the box fade to paper";
}

// ArcFromThreePoints gives the sweep from p1 through p2 to p3, positive anticlockwise and negative
// clockwise, with a segment count that grows with it: a half circle gives 72, a quarter 36 and 2
// degrees 3.
TEST(DrawingPrimitives, ArcFromThreePoints)
{
    const double d = std::numbers::pi / 180;
    struct Case
    {
        const char *name;
        RXYCoord p1, p2, p3;
        double sweep;
        int segments;
    } cases[] = {
        {"half circle", {1, 0}, {0, 1}, {-1, 0}, 3.1415922, 72},
        {"half circle, clockwise", {-1, 0}, {0, 1}, {1, 0}, -3.1415922, 72},
        {"2 degrees", {100, 0}, {100 * std::cos(d), 100 * std::sin(d)}, {100 * std::cos(2 * d), 100 * std::sin(2 * d)},
         2 * d, 3},
        {"quarter", {10, 0}, {10 * std::cos(45 * d), 10 * std::sin(45 * d)}, {0, 10}, 1.5707961, 36},
    };
    SetTolerance(1e-5);
    for (const Case &c : cases) {
        RCircle circle;
        int n = 0;
        // The outputs start at 9 so each check proves the call wrote them.
        double t1 = 9, t3 = 9, s = 9;
        ArcFromThreePoints(c.p1, c.p2, c.p3, circle, n, t1, t3, s);
        EXPECT_NEAR(s, c.sweep, 1e-6) << c.name;
        EXPECT_EQ(n, c.segments) << c.name;
        EXPECT_NEAR(t1, LineDirection(2, {circle.X, circle.Y}, c.p1), 1e-12) << c.name;
    }
    // Collinear points give no circle: R becomes -1 while X, the count, both angles and the sweep
    // keep their incoming values.
    RCircle circle{1, 2, 3, 4, 5, 6};
    int n = 11;
    double t1 = 12, t3 = 13, s = 14;
    ArcFromThreePoints({0, 0}, {1, 1}, {2, 2}, circle, n, t1, t3, s);
    EXPECT_EQ(circle.R, -1);
    EXPECT_EQ(circle.X, 1);
    EXPECT_EQ(n, 11);
    EXPECT_EQ(t1, 12);
    EXPECT_EQ(t3, 13);
    EXPECT_EQ(s, 14);
}

// A point inside the child's geometry, both edges inclusive, is shifted to child coordinates and
// true returned; outside, it is left as it was and false returned, as for a null widget. Geometry
// 10,20 size 30x40 accepts x 10 to 40 and y 20 to 60.
TEST(DrawingPrimitives, ControlPointToLocalIncludesBothEdges)
{
    QWidget parent;
    QWidget child(&parent);
    child.setGeometry(10, 20, 30, 40);
    struct Case
    {
        QPoint in;
        bool inside;
        QPoint out;
    } cases[] = {
        {{10, 20}, true, {0, 0}},   {{40, 30}, true, {30, 10}}, {{25, 60}, true, {15, 40}},
        {{41, 30}, false, {41, 30}}, {{9, 30}, false, {9, 30}},  {{25, 61}, false, {25, 61}},
    };
    for (const Case &c : cases) {
        QPoint p = c.in;
        EXPECT_EQ(ControlPointToLocal(&child, p), c.inside) << c.in.x() << "," << c.in.y();
        EXPECT_EQ(p, c.out);
    }
    QPoint p(1, 1);
    EXPECT_FALSE(ControlPointToLocal(nullptr, p));
}

// Packing reads 8 characters per byte, first character as the top bit, and pads a short last group
// with zeros on the right, so nine 1s give FF80; output is upper case.
TEST(DrawingPrimitives, BitStrings)
{
    struct Case
    {
        const char *bits, *hex;
    } pack[] = {
        {"", ""},
        {"1", "80"},
        {"11111111", "FF"},
        {"111111111", "FF80"},
        {"0000000100000010", "0102"},
        {"1x1-1 1", "AA"}, // anything but "1" is 0
    };
    for (const Case &c : pack)
        EXPECT_EQ(BitStringToHex(QString::fromUtf8(c.bits)), QString::fromUtf8(c.hex)) << c.bits;

    // Unpacking expands each two-character hex pair to 8 bits, case aside; a lone last digit is
    // read as a value (F gives 00001111), and a pair that is not hex gives 11111111.
    const Case unpack[] = {
        {"11111111", "FF"},
        {"00000000", "0"},
        {"00001111", "F"},
        {"11111111", "ZZ"},
        {"", ""},
        {"0000000110101011", "01ab"},
        {"1111111100010010", "-112"}, // "-1" is no hexadecimal pair
        {"11111111", " 1"},
        {"1111111111111111", "$F0x"},
        {"000000011111111100000010", "01\xef\xbc\x91" "102"}, // a full-width digit is not a hexadecimal digit
    };
    for (const Case &c : unpack)
        EXPECT_EQ(HexToBitString(QString::fromUtf8(c.hex)), QString::fromUtf8(c.bits)) << c.hex;

    // The top bit comes first, and zero keeps all 8 places.
    EXPECT_EQ(ByteToBitString(0x81), QStringLiteral("10000001"));
    EXPECT_EQ(ByteToBitString(0), QStringLiteral("00000000"));
}

// Left half red and right half blue, so scaling shows where the colour boundary lands.
QImage halves(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, x < w / 2 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
    return img;
}

// At 120 DPI the cell grows from 16 to 20, but the 16-pixel image is centred rather than
// stretched: columns 2 to 17 hold it, so the red/blue boundary moves from 8 to 10 and a 2-pixel
// rim stays transparent.
TEST(DrawingPrimitives, ScaleImageListDpi)
{
    {
        TImageList list(16, 16);
        list.Add(halves(16, 16));
        ScaleImageListDpi(list, 96, 120, false);
        ASSERT_EQ(list.Width(), 20);
        ASSERT_EQ(list.Height(), 20);
        ASSERT_EQ(list.Count(), 1);
        const QImage img = list.Image(0);
        EXPECT_EQ(qAlpha(img.pixel(1, 1)), 0); // centred: a 2-pixel transparent rim
        EXPECT_EQ(img.pixel(2, 2), qRgb(255, 0, 0));
        EXPECT_EQ(img.pixel(9, 10), qRgb(255, 0, 0));
        EXPECT_EQ(img.pixel(10, 10), qRgb(0, 0, 255));
        EXPECT_EQ(img.pixel(17, 17), qRgb(0, 0, 255));
        EXPECT_EQ(qAlpha(img.pixel(18, 18)), 0);
    }
    {
        TImageList list(16, 16);
        list.Add(halves(16, 16));
        list.Add(halves(16, 16));
        ScaleImageListDpi(list, 96, 192, false);
        ASSERT_EQ(list.Width(), 32);
        ASSERT_EQ(list.Count(), 2);
        const QImage img = list.Image(1);
        // At 192 DPI the boundary lands at column 16 of 32, so the image fills the whole new cell.
        for (int x = 0; x < 32; ++x) // stretched over the whole new size
            EXPECT_EQ(img.pixel(x, 31), x < 16 ? qRgb(255, 0, 0) : qRgb(0, 0, 255)) << x;
    }
    // A lower output DPI, equal DPIs or a zero on either side leave size and pixels as they were,
    // apart from the premultiplied format the list returns.
    for (auto [in, out] : {std::pair(96, 72), std::pair(96, 96), std::pair(0, 96), std::pair(96, 0)}) {
        TImageList list(16, 16);
        list.Add(halves(16, 16));
        ScaleImageListDpi(list, in, out, false);
        EXPECT_EQ(list.Width(), 16) << in << " " << out;
        EXPECT_EQ(list.Count(), 1);
        EXPECT_EQ(list.Image(0), halves(16, 16).convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
    {
        TImageList list(16, 16);
        // An output DPI of -1 takes the primary screen's logical DPI, so 16 px at 48 DPI becomes
        // 16 times screen over 48, rounded; at 96 that is 32.
        ScaleImageListDpi(list, 48, -1, false);
        const int screen = static_cast<int>(std::lround(QGuiApplication::primaryScreen()->logicalDotsPerInch()));
        EXPECT_EQ(list.Height(), static_cast<int>(std::llround(16.0 * screen / 48)));
    }
}

// Core shows nothing itself: the sizes go to the owner's message event, as an information message.
TEST(DrawingPrimitives, ScaleImageListDpiTellsTheSizesThroughTheOwner)
{
    TImageList list(16, 24);
    QStringList told;
    // The callback receives the message text and type; the text puts the height first, so a list
    // 16 wide and 24 high reports 24 X 16.
    ScaleImageListDpi(list, 96, 192, true,
                      [&](const QString &, const QString &Message, TMsgDlgType Type, TMsgDlgButtons, qint32,
                          TMsgDlgBtn, qint32 &, void *) {
                          EXPECT_EQ(Type, mtInformation);
                          told << Message;
                      });
    EXPECT_EQ(told, QStringList{QStringLiteral("Input ImageSize: 24 X 16\nInputDPI: 96\nOutputDPI: 192")});
    EXPECT_EQ(list.Width(), 32);
    ScaleImageListDpi(list, 96, 192, true); // nobody to tell: nothing shown, no modal box
}

} // namespace
