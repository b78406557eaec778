// Painting and hit testing of the current cell, on an image the size of the linked control.
#include "draw_list_fixture.h"

#include "platform/vcl/screen.h"

#include <QImage>
#include <QPainter>
#include <QWidget>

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
