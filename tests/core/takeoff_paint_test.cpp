// Painting and hit testing of the current cell, on an image the size of the linked control.
#include "draw_list_fixture.h"

#include "core/drawing_primitives.h"
#include "platform/common/numbers.h"
#include "platform/vcl/screen.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <vector>

namespace {

constexpr QRgb White = 0xFFFFFFFF;
constexpr QRgb Red = 0xFFFF0000;

class TakeoffPaint : public DrawListTest
{
protected:
    QWidget Control;
    QImage Image{400, 300, QImage::Format_RGB32};
    std::unique_ptr<QPainter> Painter;

    void SetUp() override
    {
        DrawListTest::SetUp();
        Control.resize(400, 300);
        Image.fill(Qt::white);
        Painter = std::make_unique<QPainter>(&Image);
        List.SetLinkedControl(&Control);
        List.SetDrawCanvas(Painter.get());
        List.IdentityScreen = true;
        List.SetLineWidth(1);
    }
    void TearDown() override { Painter->end(); }
    QRgb At(int x, int y)
    {
        Painter->end();
        const QRgb c = Image.pixel(x, y);
        Painter->begin(&Image);
        return c;
    }
    int ColouredPixels()
    {
        Painter->end();
        int n = 0;
        for (int y = 0; y < Image.height(); ++y)
            for (int x = 0; x < Image.width(); ++x)
                n += Image.pixel(x, y) != White;
        Painter->begin(&Image);
        return n;
    }
};

TEST_F(TakeoffPaint, AreaCellsAreFilledWithNegativePartsWhite)
{
    List.SetTabletAction(taArea);
    List.SetFillStyle(0); // solid
    SetPoints({"1,50,50", "3,250,50", "3,250,250", "4,50,250", "5,100,100", "3,150,100", "3,150,150", "4,100,150"});
    List.DrawCell();
    EXPECT_EQ(At(75, 75), Red);     // inside the outer part
    EXPECT_EQ(At(125, 125), White); // inside the negative part: white fill
    EXPECT_EQ(At(100, 125), Red);   // the negative part keeps its outline in the cell's colour
    EXPECT_EQ(At(300, 280), White);

    // Fill code 1 paints outlines only.
    Image.fill(Qt::white);
    List.SetFillStyle(1);
    List.DrawCell();
    EXPECT_EQ(At(75, 75), White);
    EXPECT_EQ(At(50, 75), Red);
}

TEST_F(TakeoffPaint, TooFewPointsPaintNothing)
{
    List.PaintPolygon({{10, 10}, {100, 10}, {100, 100}}, 255, false, true, 0, 0, 1, 3, Painter.get());
    std::vector<QPoint> one{{10, 10}};
    List.PaintPolyline(one, 255, 0, 1, 1, Painter.get(), false);
    EXPECT_EQ(ColouredPixels(), 0);
    // A triangle closed back to its start has four points and is painted.
    List.PaintPolygon({{10, 10}, {100, 10}, {100, 100}, {10, 10}}, 255, false, false, 0, 0, 1, 4, Painter.get());
    EXPECT_GT(ColouredPixels(), 0);
}

TEST_F(TakeoffPaint, LinesAndNegativeRunsOfLengthCells)
{
    List.SetTabletAction(taContLine);
    SetPoints({"1,10,20", "3,200,20", "5,10,60", "3,200,60"});
    Image.fill(Qt::black); // white runs show on black
    List.DrawCell();
    EXPECT_EQ(At(100, 20), Red);
    EXPECT_EQ(At(100, 60), White); // a negative run is painted white
}

TEST_F(TakeoffPaint, CirclesRectanglesAndArcs)
{
    List.SetTabletAction(taContLine);
    SetPoints({"8,100,150", "9,150,100", "10,200,150", "11,250,50", "12,350,50", "13,350,150", "1,20,280",
               "6,60,240", "7,100,280"});
    List.DrawCell();
    EXPECT_EQ(At(150, 200), Red);  // bottom of the circle of radius 50 about (150,150)
    EXPECT_EQ(At(150, 150), White); // not filled in a length cell
    EXPECT_EQ(At(250, 150), Red);  // the rectangle's fourth corner (250,150) mirrors (350,50)
    EXPECT_EQ(At(60, 240), Red);   // the arc passes its middle point
    EXPECT_EQ(List.Hooks, 0);
}

TEST_F(TakeoffPaint, CountSymbolsByStyle)
{
    List.SetTabletAction(taCount);
    for (int style = kvpsCross; style <= kvpsDiamondX; ++style) {
        SCOPED_TRACE(style);
        Image.fill(Qt::white);
        List.SetPointStyle(static_cast<TKVPointStyle>(style));
        SetPoints({"2,200,150"});
        List.DrawCell();
        EXPECT_GT(ColouredPixels(), 0);
    }
    // The custom symbol asks for its text.
    QString asked;
    List.OnGetPointText = [&](int, QString &text, void *) {
        text = QStringLiteral("DR");
        asked = text;
    };
    List.SetPointStyle(kvpsCustom);
    Image.fill(Qt::white);
    List.DrawCell();
    EXPECT_EQ(asked, QStringLiteral("DR"));
    EXPECT_GT(ColouredPixels(), 0);
}

TEST_F(TakeoffPaint, PointMarkSize)
{
    TScreenOverride screen({QSize(1920, 1080), 96, QRect(0, 0, 1920, 1080)});
    List.SetZoom(100);
    EXPECT_EQ(List.PointMarkSize(), 6); // 96 div 16, larger than round(6·100/200) = 3
    List.SetZoom(400);
    EXPECT_EQ(List.PointMarkSize(), 12);
}

TEST_F(TakeoffPaint, HitTesting)
{
    List.SetSelectRadius(5);
    SetPoints({"2,100,100", "2,103,102", "1,0,0", "3,50,0", "3,50,50", "4,0,50", "8,200,200", "9,250,150",
               "10,300,200"});
    // Two points within the radius: the later line wins.
    List.TestPoint(101, 101);
    EXPECT_EQ(List.SelectedPoint, 1);
    EXPECT_EQ(List.SelectedPolyStart, 1);
    EXPECT_EQ(List.SelectedPolyEnd, 1);
    // A line of a closed figure selects the figure.
    List.TestPoint(50, 1);
    EXPECT_EQ(List.SelectedPoint, 3);
    EXPECT_EQ(List.SelectedPolyStart, 2);
    EXPECT_EQ(List.SelectedPolyEnd, 5);
    // The middle point of a circle selects its three lines.
    List.TestPoint(250, 150);
    EXPECT_EQ(List.SelectedPoint, 7);
    EXPECT_EQ(List.SelectedPolyStart, 6);
    EXPECT_EQ(List.SelectedPolyEnd, 8);
    // Exactly the radius away is a miss.
    List.TestPoint(305, 200);
    EXPECT_EQ(List.SelectedPoint, -1);
    // Selection marks are painted and taken back in the selection colour.
    EXPECT_GT(ColouredPixels(), 0);
}

// A click on a vertex selects the stroke it belongs to, as the window writes cells: a run up to the next run, a part
// up to its close, a highlight up to its end line; a count point or a comment selects itself.
TEST_F(TakeoffPaint, AClickSelectsTheStrokeOfItsVertex)
{
    List.SetSelectRadius(5);
    const struct
    {
        const char *what;
        QStringList text;
        double x, y;
        int first, last;
    } cases[] = {
        {"side of an area part before count points", {"1,0,0", "3,50,0", "3,50,50", "4,0,50", "2,200,200",
                                                      "26,220,220"},
         50, 1, 0, 3},
        {"negative count point after an area", {"1,0,0", "3,50,0", "3,50,50", "4,0,50", "2,200,200", "26,220,220"},
         220, 220, 5, 5},
        {"first of two open runs", {"1,0,0", "3,50,0", "1,100,100", "3,150,100", "3,150,150"}, 50, 0, 0, 1},
        {"second of two open runs", {"1,0,0", "3,50,0", "1,100,100", "3,150,100", "3,150,150"}, 150, 150, 2, 4},
        {"run ended by a negative count point", {"1,0,0", "3,50,0", "26,100,100", "26,150,150"}, 50, 0, 0, 1},
        // Before, the highlight took the count point on the list's last line with it.
        {"highlight, then a count point", {"23,0,0", "24,50,0", "25,50,50", "2,200,200"}, 50, 0, 0, 2},
        {"highlight, then negative count points", {"23,0,0", "24,50,0", "25,50,50", "26,200,200", "26,250,250"}, 50,
         50, 0, 2},
        {"middle of a rectangle", {"2,200,200", "11,0,0", "12,50,0", "13,50,50"}, 50, 0, 1, 3},
        {"comment", {"1,0,0", "3,50,0", "4,0,0", "20,100,100", "21,0,0,text", "22,0,0"}, 100, 100, 3, 3},
    };
    for (const auto &c : cases) {
        SetPoints(c.text);
        List.SelectedPoint = -1;
        List.TestPoint(c.x, c.y);
        EXPECT_EQ(List.SelectedPolyStart, c.first) << c.what;
        EXPECT_EQ(List.SelectedPolyEnd, c.last) << c.what;
    }
}

// While a highlight is edited, its outline and vertices show as an area's do; comment lines stay out of the outline.
TEST_F(TakeoffPaint, AnEditedHighlightShowsItsOutline)
{
    const struct
    {
        const char *what;
        TTabletAction action;
        QStringList text;
    } cases[] = {
        {"highlight", taHighlight, {"23,50,50", "24,250,50", "24,250,200", "25,50,200"}},
        {"area part", taArea, {"1,50,50", "3,250,50", "3,250,200", "4,50,200"}},
        {"area part and a comment", taArea, {"1,50,50", "3,250,50", "3,250,200", "4,50,200", "20,350,280",
                                             "21,0,0,text", "22,0,0"}},
    };
    for (const auto &c : cases) {
        Image.fill(Qt::white);
        TNXWEditPointList edit;
        edit.SetText(c.text.join(QStringLiteral("\r\n")));
        TNXWEditPointList *held = &edit;
        List.EditPointList = &held;
        List.SetTabletAction(c.action);
        List.DrawEditObject();
        List.EditPointList = nullptr;
        EXPECT_NE(At(150, 50), White) << c.what;  // first side
        EXPECT_NE(At(250, 125), White) << c.what; // second side
        EXPECT_NE(At(50, 125), White) << c.what;  // closing side, back to the first vertex
        EXPECT_EQ(At(300, 240), White) << c.what; // no line towards the comment
    }
}

TEST_F(TakeoffPaint, CrossHairErasesItself)
{
    List.SetCursor(100, 100);
    EXPECT_EQ(List.CursorPosition(), QPoint(100, 100));
    EXPECT_GT(ColouredPixels(), 0);
    List.SetCursor(-1, -1);
    EXPECT_EQ(ColouredPixels(), 0);
    EXPECT_EQ(List.CursorPosition(), QPoint(-1, -1));
    // Moving it leaves only the new one.
    List.SetCursor(50, 50);
    const int one = ColouredPixels();
    List.SetCursor(200, 200);
    EXPECT_EQ(ColouredPixels(), one);
    EXPECT_NE(At(200, 190), White);
    EXPECT_EQ(At(50, 40), White);
}

TEST_F(TakeoffPaint, BaseScreenMappingAndExtents)
{
    List.IdentityScreen = false;
    List.SetDrawScale(2);
    // The first point opens extents of the view's size around it: MaxX = x + (400 div 4)·3, MinX = x - 100;
    // MaxY = y + (300 div 3)·2, MinY = y - 100.
    List.ExtendExtentX(1000);
    List.ExtendExtentY(500);
    EXPECT_EQ(Cell().MaxX(), 1300);
    EXPECT_EQ(Cell().MinX(), 900);
    EXPECT_EQ(Cell().MaxY(), 700);
    EXPECT_EQ(Cell().MinY(), 400);
    List.Redraw = false;
    List.ExtendExtentX(1200); // inside: nothing changes
    EXPECT_FALSE(List.Redraw);
    List.ExtendExtentX(2000); // beyond: grows by a tenth
    EXPECT_EQ(Cell().MaxX(), 2200);
    EXPECT_TRUE(List.Redraw);
    // ScreenX = trunc(OrgX + (x - MinX)·DrawScale); ScreenY = trunc(H - OrgY + (y - MinY)·DrawScale).
    EXPECT_EQ(List.ScreenPoint(910, 401), QPoint(20, 302));
}

// Extents taken in point by point must hold every point, also without a linked control (a view of no size) and
// from the empty span of a fresh record; coordinates past the int range map to the screen's edge values.
TEST_F(TakeoffPaint, ExtentsHoldEveryPointAndFarPointsStayOnTheIntRange)
{
    const struct {
        const char *name;
        bool linked;
        double startMin, startMax; // the X axis before the first point
        std::vector<int> xs;
        double min, max;
    } cases[] = {
        {"no control, two points", false, -1, -1, {5, 10}, 5, 11},
        {"no control, negative points", false, -1, -1, {-50, -20, -80}, -88, -18},
        {"fresh record", true, std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest(), {1000},
         900, 1300},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        List.SetLinkedControl(c.linked ? &Control : nullptr);
        Cell().SetMinX(c.startMin);
        Cell().SetMaxX(c.startMax);
        for (int x : c.xs)
            List.ExtendExtentX(x);
        EXPECT_EQ(Cell().MinX(), c.min);
        EXPECT_EQ(Cell().MaxX(), c.max);
    }

    List.SetLinkedControl(&Control);
    List.IdentityScreen = false;
    List.SetDrawScale(1e6);
    EXPECT_EQ(List.ScreenPoint(1e9, -1e9), QPoint(kDeviceCoordLimit, -kDeviceCoordLimit));
}

// Stored texts may hold any number: figures far off the canvas, of absurd widths or through points at the ends of
// the double range paint nothing they should not, and no sum of device coordinates overflows on the way.
TEST_F(TakeoffPaint, HugeCoordinatesAndWidthsPaintWithoutOverflow)
{
    const struct {
        const char *name;
        TTabletAction kind;
        QStringList points;
    } cases[] = {
        {"line", taContLine, {"1,1,1", "3,1e308,1e308"}},
        {"area", taArea, {"1,1,1", "3,1e308,1", "3,1e308,1e308", "4,1,1"}},
        {"circle", taArea, {"8,0,0", "9,1e308,0", "10,0,-1e308"}},
        {"nearly collinear circle", taContLine, {"8,0,0", "9,1e300,1", "10,-1e300,1"}},
        {"rectangle", taContLine, {"11,-1e308,-1e308", "12,1e308,-1e308", "13,1e308,1e308"}},
        {"arc", taContLine, {"1,0,0", "6,1e308,1", "7,-1e308,-1e308"}},
        {"count", taCount, {"2,1e308,-1e308", "2,-1e308,1e308"}},
        {"curve", taContLine, {"33,1e308,0", "34,0,1e308", "35,-1e308,0", "36,0,-1e308"}},
    };
    List.IdentityScreen = false;
    List.SetShowPoints(false);
    for (const int width : {1, 2000000000}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(c.name);
            List.SetTabletAction(c.kind);
            // The width as a stored text gives it: field 13 of the cell's line.
            const QString line = Cell().CellString();
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            QStringList fields = line.mid(eq + 1).split(QLatin1Char(','));
            fields[12] = QString::number(width);
            Cell().SetCellString(line.left(eq + 1) + fields.join(QLatin1Char(',')));
            EXPECT_LE(List.LineWidth(), kMaxLineWidth);
            SetPoints(c.points);
            List.DrawCell();
            List.SetShowPoints(true);
            List.DrawCell();
            List.SetShowPoints(false);
            List.TestPoint(1e308, 1e308);
        }
    }
}

TEST_F(TakeoffPaint, ExtentsGrowPastEitherEndByATenthOfTheValue)
{
    struct Case {
        const char *name;
        bool xAxis;
        int value;
        double min, max; // expected after opening the axis around 1000 (X) or 500 (Y) and taking in the value
        bool redraw;
    } cases[] = {
        {"X inside", true, 1100, 900, 1300, false},
        {"X past the maximum", true, 2000, 900, 2200, true},
        {"X below the minimum", true, 500, 450, 1300, true},
        {"X negative, as CAD drawings have", true, -1000, -1100, 1300, true},
        {"Y inside", false, 600, 400, 700, false},
        {"Y past the maximum", false, 900, 400, 990, true},
        {"Y below the minimum", false, 200, 180, 700, true},
        {"Y negative", false, -50, -55, 700, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Cell().SetMinX(-1);
        Cell().SetMaxX(-1);
        Cell().SetMinY(-1);
        Cell().SetMaxY(-1);
        List.ExtendExtentX(1000); // opens 900 .. 1300 in a view 400 wide
        List.ExtendExtentY(500);  // opens 400 .. 700 in a view 300 high
        List.Redraw = false;
        c.xAxis ? List.ExtendExtentX(c.value) : List.ExtendExtentY(c.value);
        EXPECT_EQ(c.xAxis ? Cell().MinX() : Cell().MinY(), c.min);
        EXPECT_EQ(c.xAxis ? Cell().MaxX() : Cell().MaxY(), c.max);
        EXPECT_EQ(List.Redraw, c.redraw);
    }
}

// Figures off the canvas are left out of painting; what any part of them (a thick pen's reach, a miter spike, a
// symbol's arm) would put on the canvas must still be there. Reference: the same cell painted onto a canvas 100
// pixels larger on every side, through a painter moved by 100, on which nothing lies outside.
TEST_F(TakeoffPaint, FiguresAtAndBeyondTheCanvasEdgesPaintAsOnALargerCanvas)
{
    struct Case {
        const char *name;
        TTabletAction kind;
        int width;
        TKVPointStyle symbol;
        QStringList points;
    } cases[] = {
        {"thick line above the top edge whose pen reaches in", taContLine, 8, kvpsCross, {"1,-50,-3", "3,450,-3"}},
        {"line wholly left of the canvas", taContLine, 4, kvpsCross, {"1,-60,10", "3,-20,290"}},
        {"polyline running out and back in", taContLine, 3, kvpsCross, {"1,20,20", "3,-40,150", "3,20,280"}},
        {"area whose miter spike pokes in at the right", taArea, 6, kvpsCross,
         {"1,430,100", "3,404,110", "3,430,120", "4,430,100"}},
        {"area wholly below the canvas", taArea, 2, kvpsCross, {"1,10,320", "3,90,320", "3,90,400", "4,10,320"}},
        {"area covering the whole canvas", taArea, 1, kvpsCross,
         {"1,-100,-100", "3,500,-100", "3,500,400", "4,-100,-100"}},
        {"circle grazing the left edge", taContLine, 6, kvpsCross, {"8,-60,150", "9,-30,120", "10,-1,150"}},
        {"rectangle across the bottom edge", taArea, 3, kvpsCross, {"11,100,280", "12,200,280", "13,200,330"}},
        {"arc across the top edge", taContLine, 4, kvpsCross, {"1,100,20", "6,150,-30", "7,200,20"}},
        {"count symbols just off every edge", taCount, 3, kvpsDiamondX,
         {"2,-4,150", "2,404,150", "2,200,-4", "2,200,304", "2,-30,-30"}},
        {"count circles on the corners", taCount, 2, kvpsCircleCross, {"2,0,0", "2,399,299", "2,399,0", "2,0,299"}},
        {"Bezier bulging in from outside", taContLine, 4, kvpsCross,
         {"1,-80,50", "33,-80,50", "34,60,100", "35,-80,200", "36,-80,250"}},
    };
    const auto paint = [this](QImage &image, QPoint shift) {
        image.fill(Qt::white);
        QPainter p(&image);
        p.translate(shift);
        List.SetDrawCanvas(&p);
        List.DrawCell();
        List.SetDrawCanvas(Painter.get());
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        List.SetTabletAction(c.kind);
        List.SetLineWidth(c.width);
        List.SetPointStyle(c.symbol);
        List.SetFillStyle(2);
        SetPoints(c.points);
        Painter->end();
        QImage onCanvas(400, 300, QImage::Format_RGB32);
        paint(onCanvas, {});
        QImage larger(600, 500, QImage::Format_RGB32);
        paint(larger, {100, 100});
        Painter->begin(&Image);
        EXPECT_TRUE(onCanvas == larger.copy(100, 100, 400, 300));
    }
}

// A widget that paints what it is given.
class OutlineWidget : public QWidget
{
public:
    std::function<void(QPainter &)> Paint;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        Paint(p);
    }
};

// An outline is filled from its own crossings of the pixel rows, written straight into the image or (many vertices)
// given to Qt as a clip; it must cover the very pixels Qt's own fill covers, with the brush placed as Qt places it.
// Reference: the outline filled and stroked straight through QPainter. Outlines that zig-zag, cross themselves
// (holes where odd-even says so), run along a row in long teeth, lie partly off the canvas (past the sides, past the
// top and the bottom), just under the size given as a clip, and small ones; solid, hatched and no fill, drawn and
// negative; thin and thick, plain and dotted pens; on an opaque and a half-transparent canvas, through a painter moved
// by whole pixels as a widget's is, and through a clipped painter (nothing written straight into the image).
TEST_F(TakeoffPaint, OutlinesFillThePixelsQtFills)
{
    const auto ring = [](int count, double rx, double ry, const std::function<double(int, double)> &radius) {
        std::vector<QPoint> pts;
        for (int k = 0; k < count; ++k) {
            const double a = 2 * std::numbers::pi * k / count, r = radius(k, a);
            pts.emplace_back(static_cast<int>(std::lround(200 + rx * r * std::cos(a))),
                             static_cast<int>(std::lround(150 + ry * r * std::sin(a))));
        }
        pts.push_back(pts.front());
        return pts;
    };
    std::vector<QPoint> comb;
    for (int k = 0; k < 60; ++k) {
        comb.emplace_back(20 + 6 * k, 40);
        comb.emplace_back(23 + 6 * k, 250 - (k * 37) % 120);
    }
    comb.emplace_back(380, 40);
    comb.emplace_back(380, 280);
    comb.emplace_back(20, 280);
    comb.push_back(comb.front());
    const struct {
        const char *name;
        std::vector<QPoint> points;
    } outlines[] = {
        {"zig-zag ring", ring(3000, 180, 130, [](int k, double) { return k % 2 ? 1.0 : 0.97; })},
        {"wavy ring", ring(2000, 170, 120, [](int, double a) { return 1 + 0.05 * std::sin(37 * a); })},
        {"self-crossing rose", ring(720, 190, 140, [](int, double a) { return std::cos(5 * a); })},
        {"comb of long teeth", comb},
        {"partly off the canvas", ring(500, 260, 90, [](int k, double) { return k % 3 ? 1.0 : 0.9; })},
        {"through the top and the bottom", ring(3000, 150, 200, [](int k, double) { return k % 2 ? 1.0 : 0.97; })},
        {"63 points", ring(62, 150, 100, [](int k, double) { return k % 2 ? 1.0 : 0.6; })},
        {"five-sided", {{20, 30}, {140, 30}, {160, 90}, {140, 150}, {20, 150}, {20, 30}}},
        {"bow tie", {{30, 40}, {230, 200}, {230, 40}, {30, 200}, {30, 40}}},
        {"thin sliver", {{10, 10}, {390, 12}, {390, 13}, {10, 10}}},
    };
    const int fills[] = {0, 1, 4, 9, 30};
    const struct {
        int width;
        int style;
    } pens[] = {{1, 0}, {3, 2}};
    const struct {
        QImage::Format format;
        QColor background;
        QPoint shift;
        bool clipped;
    } canvases[] = {
        {QImage::Format_RGB32, Qt::white, {}, false},
        {QImage::Format_ARGB32_Premultiplied, QColor(10, 200, 30, 100), {7, 3}, false},
        {QImage::Format_RGB32, Qt::white, {3, 9}, true},
    };
    const TColor colour = 0x3060C0;
    for (const auto &outline : outlines)
        for (const int fill : fills)
            for (const bool negative : {false, true})
                for (const auto &pen : pens)
                    for (const auto &canvas : canvases) {
                        SCOPED_TRACE(testing::Message() << outline.name << ", fill " << fill << ", negative "
                                                        << negative << ", width " << pen.width << ", shift "
                                                        << canvas.shift.x() << ", clipped " << canvas.clipped);
                        const std::vector<QPoint> &pts = outline.points;
                        const int n = static_cast<int>(pts.size());
                        QImage listed(410, 310, canvas.format);
                        listed.fill(canvas.background);
                        QImage direct = listed.copy();
                        {
                            QPainter p(&listed);
                            p.translate(canvas.shift);
                            if (canvas.clipped)
                                p.setClipRect(QRect(5, 5, 380, 280));
                            List.SetFillStyle(fill);
                            List.PaintPolygon(pts, colour, negative, true, pen.style, fill, pen.width, n, &p);
                        }
                        {
                            QPainter p(&direct);
                            p.translate(canvas.shift);
                            if (canvas.clipped)
                                p.setClipRect(QRect(5, 5, 380, 280));
                            if (fill != 1) {
                                p.setPen(Qt::NoPen);
                                p.setBrush(fill == 0 ? CreateFillSolidBrush(colour, negative)
                                                     : SharedFillHatchBrush(colour, fill, negative));
                                p.drawPolygon(pts.data(), n);
                            }
                            p.setPen(SharedStylePen(colour, pen.width, pen.style, false));
                            p.setBrush(Qt::NoBrush);
                            p.drawPolygon(pts.data(), n);
                        }
                        ASSERT_TRUE(listed == direct);
                    }
    // A widget's painter, rendered into an image at an offset: the device itself is moved, the brush laid from the
    // device's origin.
    OutlineWidget window;
    window.resize(420, 320);
    for (const auto &outline : outlines)
        for (const int fill : fills) {
            SCOPED_TRACE(testing::Message() << outline.name << " on a widget, fill " << fill);
            const std::vector<QPoint> &pts = outline.points;
            const int n = static_cast<int>(pts.size());
            QImage listed(440, 340, QImage::Format_RGB32), direct(440, 340, QImage::Format_RGB32);
            listed.fill(Qt::white);
            direct.fill(Qt::white);
            window.Paint = [&](QPainter &p) {
                List.SetFillStyle(fill);
                List.PaintPolygon(pts, colour, false, true, 0, fill, 1, n, &p);
            };
            window.render(&listed, QPoint(11, 5));
            window.Paint = [&](QPainter &p) {
                if (fill != 1) {
                    p.setPen(Qt::NoPen);
                    p.setBrush(fill == 0 ? CreateFillSolidBrush(colour, false) : SharedFillHatchBrush(colour, fill, false));
                    p.drawPolygon(pts.data(), n);
                }
                p.setPen(SharedStylePen(colour, 1, 0, false));
                p.setBrush(Qt::NoBrush);
                p.drawPolygon(pts.data(), n);
            };
            window.render(&direct, QPoint(11, 5));
            ASSERT_TRUE(listed == direct);
        }
}

// Symbols are copied from a stamp painted once where that gives the same pixels, on opaque and half-transparent
// canvases alike; a clipped painter always paints them in place, which gives the reference.
TEST_F(TakeoffPaint, CountSymbolsFromStampsMatchSymbolsPaintedInPlace)
{
    const struct {
        QImage::Format format;
        QColor background;
    } canvases[] = {
        {QImage::Format_RGB32, Qt::white},
        {QImage::Format_ARGB32_Premultiplied, QColor(10, 200, 30, 100)},
        {QImage::Format_ARGB32, QColor(10, 200, 30, 3)},
    };
    const TColor colours[] = {0x0000FF, 0x00FF00, 0x123456};
    const QSize halfSizes[] = {{0, 0}, {1, 1}, {4, 4}, {9, 5}, {5, 12}};
    const QPoint centres[] = {{60, 60}, {141, 77}, {200, 150}, {37, 262}};
    for (const auto &canvas : canvases)
        for (int style = kvpsCross; style <= kvpsDiamondX; ++style)
            for (int width = 1; width <= 4; ++width) {
                SCOPED_TRACE(testing::Message() << "format " << canvas.format << ", style " << style << ", width "
                                                << width);
                QImage stamped(400, 300, canvas.format);
                stamped.fill(canvas.background);
                QImage inPlace = stamped.copy();
                QPainter s(&stamped), p(&inPlace);
                p.setClipRect(inPlace.rect());
                int k = 0;
                for (const QSize &half : halfSizes)
                    for (const QPoint &c : centres) {
                        const TColor colour = colours[k++ % 3];
                        for (QPainter *target : {&s, &p})
                            List.PaintPointSymbol(c.x() + 8 * k % 40, c.y(), half.width(), half.height(), colour,
                                                  static_cast<TKVPointStyle>(style), width, target, QString(), false);
                    }
                s.end();
                p.end();
                EXPECT_TRUE(stamped == inPlace);
            }
}

TEST_F(TakeoffPaint, CountSymbolsFollowTheCanvasFont)
{
    List.SetTabletAction(taCount);
    List.SetPointStyle(kvpsBox);
    SetPoints({"2,200,150"});
    int previous = 0;
    for (int pixels : {8, 20, 8}) {
        SCOPED_TRACE(pixels);
        QFont font = Painter->font();
        font.setPixelSize(pixels);
        Painter->setFont(font);
        Image.fill(Qt::white);
        List.DrawCell();
        // The box's half-size is one and a half widths of "G" in the canvas font.
        int left = 0;
        while (left < 200 && At(left, 150) == White)
            ++left;
        const int half = 200 - left;
        EXPECT_EQ(half, RoundHalfEven(1.5 * QFontMetrics(font).horizontalAdvance(QLatin1Char('G'))));
        EXPECT_NE(half, previous);
        previous = half;
    }
}

TEST_F(TakeoffPaint, CommentAndHighlightLinesArePaintedByTheAnnotationInTheCellsColour)
{
    List.SetTabletAction(taCount);
    List.SetLineColor(0x00FF00);
    // A count point, then a polygon highlight stored blue: a cell's markup takes the cell's colour.
    SetPoints({"2,300,250", "23,20,20,1,0,16711680,255", "24,120,20,", "24,120,120,", "25,20,120"});
    List.DrawCell();
    EXPECT_EQ(At(20, 70), 0xFF00FF00u); // the highlight's left edge
    EXPECT_EQ(List.Annotation()->HighlightCount(), 1);
    EXPECT_EQ(List.Annotation()->getHighlightInfo(0).Color, 16711680); // its stored colour is kept
}

TEST_F(TakeoffPaint, ClearCanvasHidesTheCrossHair)
{
    Painter->fillRect(QRect(0, 0, 400, 300), Qt::black);
    List.SetCursor(10, 10);
    List.ClearCanvas();
    EXPECT_EQ(ColouredPixels(), 0);
    EXPECT_EQ(List.CursorPosition(), QPoint(-1, -1));
}

} // namespace
