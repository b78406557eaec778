/*
 * Paints annotations onto an offscreen QImage and checks its pixels to confirm how comments,
 * arrows and highlights render and how hit testing picks the selected item. Each test builds a
 * Canvas, adds items through AddComment, AddArrow or AddHighlight, then calls draw, which lends a
 * QPainter to the annotation only while Draw runs. The Canvas mapping rounds drawing coordinates
 * straight to pixels, so the expected pixel positions equal the item coordinates. The builder
 * helpers fill only the fields a test varies and leave every other field at its default.
 */
#include "core/annotation.h"

#include "core/drawing_primitives.h"
#include "platform/common/numbers.h"
#include "platform/vcl/screen.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Colours in the TColor layout. rgb converts them with ColorToARGB so they can be compared with
// QImage pixels.
constexpr TColor Red = 0x0000FF;
constexpr TColor Blue = 0xFF0000;
constexpr TColor Green = 0x00FF00;
constexpr TColor Yellow = 0x00FFFF;

QRgb rgb(TColor c)
{
    return ColorToARGB(c);
}

// An annotation painting on a white image with drawing units taken as pixels.
struct Canvas
{
    // The image starts white so that any pixel that is not white was painted by the annotation.
    Canvas()
        : image(300, 300, QImage::Format_ARGB32)
    {
        image.fill(Qt::white);
        // Maps drawing units one to one onto pixels, rounding half to even, so (40.5, 50.5) lands
        // on (40, 50). A test that clears this mapping expects nothing to be painted.
        annotation.OffsetScalePointEvent = [](double X, double Y, QPoint &p, void *) {
            p = QPoint(RoundHalfEven(X), RoundHalfEven(Y));
        };
    }
    void draw()
    {
        // Refilling with white keeps the pixels of an earlier draw out of the counts. The
        // selection test relies on this when it draws the same annotation twice.
        image.fill(Qt::white);
        QPainter painter(&image);
        // Canvas points at the painter only while Draw runs. It is cleared before the painter goes
        // out of scope at the end of this method.
        annotation.Canvas = &painter;
        annotation.Draw();
        annotation.Canvas = nullptr;
    }
    int count(TColor c, QRect area = QRect()) const
    {
        // The default null QRect means the whole image.
        if (area.isNull())
            area = image.rect();
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                n += image.pixel(x, y) == rgb(c);
        return n;
    }
    QRgb at(int x, int y) const { return image.pixel(x, y); }
    // Pixels of the text, whose edges are smoothed: not white, and bluer than they are red or green.
    int countBluish(const QRect &area) const
    {
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const QRgb p = image.pixel(x, y);
                n += p != qRgb(255, 255, 255) && qBlue(p) > qRed(p) && qBlue(p) > qGreen(p);
            }
        return n;
    }

    // Built from a fixed 1920x1080 screen description at 96 dpi. As the first member, it is
    // constructed before the image and annotation and destroyed after them.
    TScreenOverride screen{TScreenInfo{QSize(1920, 1080), 96, QRect(0, 0, 1920, 1080)}};
    QImage image;
    TAnnotation annotation;
};

// The text colour goes in FontExtras rather than in the font. The point size defaults to 10.
TCommentInfo comment(double X, double Y, QStringList Lines, TColor Colour, int PointSize = 10)
{
    TCommentInfo c;
    c.X = X;
    c.Y = Y;
    c.Comment = std::move(Lines);
    c.FontExtras.Color = Colour;
    c.Font.setPointSize(PointSize);
    return c;
}

// Defaults to a red arrow one pixel wide, the colour the paint tests count.
TArrowInfo arrow(std::initializer_list<TNXWRealPoint> Points, TColor Colour = Red, int Width = 1)
{
    TArrowInfo a;
    a.PointList = Points;
    a.Color = Colour;
    a.Width = Width;
    return a;
}

THighlightInfo highlight(TDrawAction Action, std::initializer_list<TNXWRealPoint> Points, TColor Colour)
{
    THighlightInfo h;
    h.Action = Action;
    h.PointList = Points;
    h.Color = Colour;
    return h;
}

// The mapping is cleared after the arrow is added, which shows that Draw paints nothing when it
// cannot map points.
TEST(AnnotationPaint, NothingIsPaintedWithoutAMapping)
{
    Canvas c;
    c.annotation.AddArrow(arrow({{10, 10}, {100, 100}}));
    c.annotation.OffsetScalePointEvent = nullptr;
    c.draw();
    EXPECT_EQ(c.count(Red), 0);
}

TEST(AnnotationPaint, AttachmentPointsOfACommentBox)
{
    // Index k walks the corners and edge midpoints: 0 top-left, 1 left middle, 2 bottom-left, 3
    // bottom middle, 4 bottom-right, 5 right middle, 6 top-right, 7 top middle. The midpoints here
    // are (10+31)/2 = 20 and (20+41)/2 = 30.
    const QRect box(QPoint(10, 20), QPoint(31, 41));
    const QPoint expected[] = {{10, 20}, {10, 30}, {10, 41}, {20, 41}, {31, 41}, {31, 30}, {31, 20}, {20, 20}};
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(CommentAttachmentPoint(box, k), expected[k]) << k;
    // Indexes outside 0..7 give (0, 0) rather than throwing.
    EXPECT_EQ(CommentAttachmentPoint(box, 8), QPoint(0, 0));
    EXPECT_EQ(CommentAttachmentPoint(box, -1), QPoint(0, 0));
    // Midpoints truncate toward zero.
    EXPECT_EQ(CommentAttachmentPoint(QRect(QPoint(-5, -5), QPoint(0, 0)), 3), QPoint(-2, 0));

    TAnnotation a;
    // With no comment at index 0, asking for an arrow start from it throws.
    EXPECT_THROW(a.getArrowStart(0, 0), EArgumentOutOfRangeException);
}

TEST(AnnotationPaint, ReadableCommentIsWrittenInABoxPaddedByItsWidth)
{
    Canvas c;
    TCommentInfo info = comment(40, 50, {QStringLiteral("Check the"), QStringLiteral("door widths")}, Blue);
    info.Width = 3;
    c.annotation.AddComment(info);
    c.draw();

    const QRectF text = MeasureCommentText(info.Font, 10, info.Comment);
    const QRect box = c.annotation.getCommentInfo(0).Box;
    // With Width 3, the stored Box reaches 5 past the text on every side. CommentBox returns the
    // unpadded text rectangle starting at (40, 50).
    EXPECT_EQ(box.left(), 40 - 5);
    EXPECT_EQ(box.top(), 50 - 5);
    EXPECT_EQ(box.right(), RoundHalfEven(40 + text.width() + 5));
    EXPECT_EQ(box.bottom(), RoundHalfEven(50 + text.height() + 5));
    EXPECT_EQ(c.annotation.CommentBox(info),
              QRect(QPoint(40, 50), QPoint(RoundHalfEven(40 + text.width()), RoundHalfEven(50 + text.height()))));
    // The outline on the box, the text inside it, both in the comment's colour.
    EXPECT_EQ(c.at(box.left(), (box.top() + box.bottom()) / 2), rgb(Blue));
    // countBluish is used because anti-aliased glyph pixels seldom match Blue exactly.
    EXPECT_GT(c.countBluish(box.adjusted(5, 5, -5, -5)), 20);
    // Drawing a comment leaves LineColor set to that comment's colour.
    EXPECT_EQ(c.annotation.LineColor, Blue);
    // Attachment point 3 is the bottom middle of the padded Box, not of the text rectangle.
    EXPECT_EQ(c.annotation.getArrowStart(0, 3), QPoint((box.left() + box.right()) / 2, box.bottom()));
}

TEST(AnnotationPaint, SmallCommentShowsStrokesForItsLines)
{
    Canvas c;
    // At zoom 0.5 the box is half the measured text size with no padding, and the lines are shown
    // as strokes.
    c.annotation.Zoom = 0.5;
    TCommentInfo info = comment(40, 50, {QStringLiteral("Check the"), QStringLiteral("door widths")}, Blue);
    c.annotation.AddComment(info);
    c.draw();

    const QRectF text = MeasureCommentText(info.Font, 10, info.Comment);
    const QRect box = c.annotation.getCommentInfo(0).Box;
    EXPECT_EQ(box.topLeft(), QPoint(40, 50));
    EXPECT_EQ(box.right(), RoundHalfEven(40 + text.width() / 2));
    EXPECT_EQ(box.bottom(), RoundHalfEven(50 + text.height() / 2));
    // Two text lines give strokes at e and 2e below the top (the third falls on the bottom edge).
    const int e = static_cast<int>(text.height() / 2 / 3);
    // A larger e keeps the two stroke rows and the white row between them apart.
    ASSERT_GT(e, 2);
    const int x = 40 + 8;
    EXPECT_EQ(c.at(x, 50 + e), rgb(Blue));
    EXPECT_EQ(c.at(x, 50 + 2 * e), rgb(Blue));
    EXPECT_EQ(c.at(x, 50 + e + e / 2), qRgb(255, 255, 255));
}

TEST(AnnotationPaint, CellAnnotationPaintsCommentsInTheCellColour)
{
    Canvas c;
    // In cell mode the comment is painted in LineColor instead of its own colour, so no Blue pixel
    // may appear.
    c.annotation.CellAnnotation = true;
    c.annotation.LineColor = Green;
    c.annotation.AddComment(comment(40, 50, {QStringLiteral("cell note")}, Blue));
    c.draw();
    EXPECT_EQ(c.annotation.getCommentInfo(0).Color(), Green);
    EXPECT_EQ(c.count(Blue), 0);
    EXPECT_GT(c.count(Green), 0);
}

TEST(AnnotationPaint, ArrowStartsAtItsCommentsAttachmentPoint)
{
    Canvas c;
    c.annotation.AddComment(comment(40, 50, {QStringLiteral("note")}, Blue));
    TArrowInfo a = arrow({{0, 0}, {250, 250}});
    // Ties the arrow to comment 0 at attachment point 3, the bottom middle of the box.
    a.Associated = 0;
    a.AssociatedPosition = 3;
    c.annotation.AddArrow(a);
    c.draw();
    const QRect box = c.annotation.getCommentInfo(0).Box;
    const QPoint start((box.left() + box.right()) / 2, box.bottom());
    EXPECT_EQ(c.annotation.getArrowStart(0, 3), start);
    // The 3x3 area at and just below the attachment point must hold some red from the arrow.
    EXPECT_GT(c.count(Red, QRect(start.x() - 1, start.y(), 3, 3)), 0);
    // The stored tail is not used while the arrow is attached.
    EXPECT_EQ(c.count(Red, QRect(0, 0, 5, 5)), 0);
}

TEST(AnnotationPaint, ArrowHeadSizeFollowsScaleAndResolution)
{
    struct Case
    {
        const char *name;
        TNXWRealPoint last;
        double scale;
        int dpi;
        // Whether the pixel near the tip, (146, 101), and the one farther back, (130, 104), should
        // be red. Only the larger head reaches the second pixel.
        bool smallHead, bigHead;
    };
    const Case cases[] = {
        {"scale 0 gives the 6 pixel head", {150, 100}, 0, 0, true, false},
        {"full scale at screen resolution gives 25 pixels", {150, 100}, 100, 96, true, true},
        {"last two points coincide: no head", {100, 100}, 100, 96, false, false},
    };
    for (const Case &k : cases) {
        Canvas c;
        c.annotation.Scale = k.scale;
        c.annotation.DpiX = k.dpi;
        TArrowInfo a = arrow({{50, 100}, {150, 100}});
        // Repeating the last point makes the final segment zero length. The first segment still
        // draws the shaft through (100, 100).
        if (k.last == TNXWRealPoint{100, 100})
            a = arrow({{50, 100}, {150, 100}, {150, 100}});
        c.annotation.AddArrow(a);
        c.draw();
        EXPECT_EQ(c.at(146, 101) == rgb(Red), k.smallHead) << k.name;
        EXPECT_EQ(c.at(130, 104) == rgb(Red), k.bigHead) << k.name;
        EXPECT_EQ(c.at(100, 100), rgb(Red)) << k.name;
    }
}

TEST(AnnotationPaint, SelectedHighlightKeepsItsFillAndIsOutlinedInTheSelectionColour)
{
    Canvas c;
    c.annotation.SelectionColor = Yellow;
    // A radius of 1 lets TestSelection at the corner (150, 150) pick the highlight.
    c.annotation.SelectionRadius = 1;
    THighlightInfo h = highlight(daHighlightStart, {{50, 50}, {150, 50}, {150, 150}, {50, 150}}, Green);
    h.Width = 2;
    c.annotation.AddHighlight(h);
    c.draw();
    // (50, 100) lies on the left edge, so it shows the outline colour: Green before selection and
    // Yellow after.
    EXPECT_EQ(c.at(50, 100), rgb(Green));
    EXPECT_GT(c.count(Green, QRect(60, 60, 80, 80)), 100);

    c.annotation.TestSelection({150, 150});
    ASSERT_EQ(c.annotation.Selected(), ats_Highlight);
    c.draw();
    EXPECT_EQ(c.at(50, 100), rgb(Yellow));
    EXPECT_GT(c.count(Green, QRect(60, 60, 80, 80)), 100);
    // Yellow only outlines the shape; the fill inside stays Green.
    EXPECT_EQ(c.count(Yellow, QRect(60, 60, 80, 80)), 0);
}

TEST(AnnotationPaint, CirclesAndRectanglesArePaintedAndBadOnesSkipped)
{
    struct Case
    {
        const char *name;
        THighlightInfo h;
        QPoint outline; // a pixel on the outline, or (-1, -1) for nothing painted
    };
    // The three-point circle through (50,100), (100,50) and (150,100) has centre (100,100) and
    // radius 50, so (100,150) lies on it. Centre (100,100) with (100,60) gives radius 40, putting
    // (60,100) on the circle. The rectangle corners put its left edge at x 40.
    const Case cases[] = {
        {"three-point circle", highlight(daCircle1, {{50, 100}, {100, 50}, {150, 100}}, Green), {100, 150}},
        {"centre and radius", highlight(daCircleCtr, {{100, 100}, {100, 60}}, Green), {60, 100}},
        {"rectangle from three corners", highlight(daRect1, {{40, 40}, {120, 40}, {120, 90}}, Green), {40, 60}},
        {"collinear circle", highlight(daCircle1, {{0, 0}, {50, 50}, {100, 100}}, Green), {-1, -1}},
        {"circle short of points", highlight(daCircle1, {{0, 0}, {50, 50}}, Green), {-1, -1}},
        {"rectangle short of points", highlight(daRect1, {{0, 0}}, Green), {-1, -1}},
    };
    for (const Case &k : cases) {
        Canvas c;
        THighlightInfo h = k.h;
        h.Width = 3;
        c.annotation.AddHighlight(h);
        c.draw();
        // Collinear points and too few points paint nothing at all rather than part of a shape.
        if (k.outline.x() < 0)
            EXPECT_EQ(c.count(Green), 0) << k.name;
        else
            EXPECT_EQ(c.at(k.outline.x(), k.outline.y()), rgb(Green)) << k.name;
    }
}

TEST(AnnotationSelection, ArrowsWinOverCommentsAndCommentsOverHighlights)
{
    TAnnotation a;
    // With radius 2, (10,10) is within reach of the arrow head (10,12), of the comment origin and
    // of the highlight's second point.
    a.SelectionRadius = 2;
    a.AddHighlight(highlight(daHighlightStart, {{0, 0}, {10, 10}}, Green));
    a.AddComment(comment(10, 10, {QStringLiteral("c")}, Blue));
    a.AddArrow(arrow({{30, 30}, {10, 12}}));
    int events = 0;
    a.OnSelectionChange = [&events](void *) { ++events; };

    struct Case
    {
        TNXWRealPoint at;
        TAnnotationSelection kind;
        int index, point;
    };
    const Case cases[] = {
        {{10, 10}, ats_Arrow, 0, 1},     // within reach of the arrow's head, the comment and the highlight
        {{10, 8}, ats_Comment, 0, 0},    // the arrow is out of reach, the box bound is included
        {{0, -2}, ats_Highlight, 0, 0},
        {{50, 50}, ats_None, -1, -1},
    };
    for (const Case &k : cases) {
        a.TestSelection(k.at);
        EXPECT_EQ(a.Selected(), k.kind) << k.at.X << "," << k.at.Y;
        EXPECT_EQ(a.SelectedIndex(), k.index) << k.at.X << "," << k.at.Y;
        EXPECT_EQ(a.SelectedPoint(), k.point) << k.at.X << "," << k.at.Y;
    }
    // Each case changes the selection, the last one to ats_None, so four events fire.
    EXPECT_EQ(events, 4);
}

TEST(AnnotationSelection, AnotherPointOfTheSelectedItemBecomesTheSelectedPoint)
{
    TAnnotation a;
    a.SelectionRadius = 1;
    a.AddArrow(arrow({{0, 0}, {50, 0}, {100, 0}}));
    int events = 0;
    a.OnSelectionChange = [&events](void *) { ++events; };
    a.TestSelection({50, 0});
    EXPECT_EQ(a.SelectedPoint(), 1);
    EXPECT_EQ(events, 1);
    // Moving to another point of the selected arrow updates SelectedPoint without firing
    // OnSelectionChange.
    a.TestSelection({100, 0});
    EXPECT_EQ(a.Selected(), ats_Arrow);
    EXPECT_EQ(a.SelectedPoint(), 2);
    EXPECT_EQ(events, 1); // the same item: no selection change
}

} // namespace
