// Painting of the on-screen draw list: the order cells are painted in, the pixels of an area, a length and a count
// at two zooms, zoomed widths, the preview's symbol sizes, cursor outlines and selection markers.

#include "draw_list_fixture.h"

#include <gtest/gtest.h>

#include "platform/vcl/screen.h"

#include <QImage>
#include <QPainter>
#include <QWidget>

#include <functional>

namespace {

using namespace tvxltest;

// Records the reference of every cell painted.
class RecordingDrawList : public TNXWAdvDrawListN
{
public:
    QStringList Painted;
    // Painting this cell raises, as a failing painter or scaling event would.
    QString FailOn;
    void DrawCell() override
    {
        if (!CurrentCellList())
            return;
        if (CurrentCellList()->CellRef() == FailOn)
            throw Exception(QStringLiteral("paint failed"));
        Painted << CurrentCellList()->CellRef();
    }
};

struct OrderCase {
    const char *name;
    bool allCells;
    bool selected;
    bool showPoints;
    QStringList selection;
    QStringList expected;
};

TEST(DrawListPaintOrder, OtherCellsFirstTheCurrentCellLast)
{
    const OrderCase cases[] = {
        {"current only", false, false, false, {}, {"A2"}},
        {"all cells", true, false, false, {}, {"A1", "A3", "A2"}},
        {"show points paints only the current cell", true, false, true, {}, {"A2"}},
        {"selected cells, in selection order", false, true, false, {"A3", "A1"}, {"A3", "A1", "A2"}},
        {"selection with the current cell, a cell of another drawing and an unknown one", false, true, false,
         {"A2", "X9", "Q1", "A1"}, {"A1", "A2"}},
    };
    for (const OrderCase &c : cases) {
        SCOPED_TRACE(c.name);
        RecordingDrawList dl;
        OpenDrawing(dl);
        AddThreeCells(dl);
        dl.setDrawingFileInfo("/plans/other.tif", 0, 100, 100, 1000, 1000);
        AddCell(dl, "X9", taCount, {{daPoint, {1, 1}}});
        dl.SetDrawingIndex(0);
        dl.SetSRC("A2");
        dl.AllCells = c.allCells;
        dl.SelectedCells = c.selected;
        dl.CellSelection = c.selection;
        if (c.showPoints)
            dl.SetShowPoints(true);
        dl.Painted.clear();
        dl.Draw();
        EXPECT_EQ(dl.Painted, c.expected);
        EXPECT_EQ(dl.CurrentCellList()->CellRef(), "A2");
    }
}

// A cell whose painting raises must not leave another cell current: the next point entered would go into it.
TEST(DrawListPaintOrder, ACellThatFailsToPaintLeavesTheCurrentCellCurrent)
{
    for (const bool selected : {false, true}) {
        SCOPED_TRACE(selected ? "selected cells" : "all cells");
        RecordingDrawList dl;
        OpenDrawing(dl);
        AddThreeCells(dl);
        dl.SetSRC("A2");
        dl.AllCells = !selected;
        dl.SelectedCells = selected;
        dl.CellSelection = {"A1", "A3"};
        dl.FailOn = "A3";
        EXPECT_THROW(dl.Draw(), Exception);
        EXPECT_EQ(dl.CurrentCellList()->CellRef(), "A2");
    }
}

TEST(DrawListPaintOrder, WithoutDrawingListNothingIsPainted)
{
    RecordingDrawList dl;
    OpenDrawing(dl);
    AddThreeCells(dl);
    dl.SetDrawingList(nullptr);
    dl.Draw();
    EXPECT_TRUE(dl.Painted.isEmpty());
}

struct ZoomCase {
    double zoom;
    QPoint insideArea, outsideArea, onLine, onCount;
};

TEST(DrawListPaintPixels, AreaLengthAndCountLandWhereTheViewerPutsThem)
{
    const ZoomCase cases[] = {
        {1.0, {200, 200}, {350, 200}, {700, 100}, {700 + 1, 700 + 0}},
        {0.5, {100, 100}, {175, 100}, {350, 50}, {350, 350}},
    };
    for (const ZoomCase &c : cases) {
        SCOPED_TRACE(c.zoom);
        TNXWAdvDrawListN dl;
        OpenDrawing(dl);
        AddThreeCells(dl);
        MapByZoom(dl, c.zoom);
        QImage img(1000, 1000, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        dl.SetDrawCanvas(&p);
        dl.AllCells = true;
        dl.Draw();
        p.end();
        EXPECT_TRUE(IsColour(img.pixel(c.insideArea), WinRed));
        EXPECT_EQ(img.pixel(c.outsideArea), qRgb(255, 255, 255));
        EXPECT_TRUE(IsColour(img.pixel(c.onLine), WinBlue));
        // The count's box marker: its centre stays clear, its outline is green.
        int green = 0;
        for (int y = c.onCount.y() - 30; y <= c.onCount.y() + 30; ++y)
            for (int x = c.onCount.x() - 30; x <= c.onCount.x() + 30; ++x)
                green += IsColour(img.pixel(x, y), WinGreen);
        EXPECT_GT(green, 10);
    }
}

TEST(DrawListPaintPixels, ZoomThickensLinesButNeverThins)
{
    const struct {
        double zoom;
        int width;
        int expectedPixels; // rows of the horizontal line at x = 700
    } cases[] = {{0, 3, 3}, {50, 3, 3}, {100, 3, 3}, {300, 3, 9}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.zoom);
        TNXWAdvDrawListN dl;
        OpenDrawing(dl);
        AddCell(dl, "L1", taContLine, {{daMove, {500, 100}}, {daLine, {900, 100}}}, WinBlue, c.width);
        dl.CurrentCellList()->SetLineStyle(0);
        static_cast<TNXWCellListOS *>(dl.CurrentCellList())->SetZoom(c.zoom);
        dl.ApplySettings();
        MapByZoom(dl, 1);
        QImage img(1000, 200, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        dl.SetDrawCanvas(&p);
        dl.Draw();
        p.end();
        int rows = 0;
        for (int y = 80; y < 120; ++y)
            rows += IsColour(img.pixel(700, y), WinBlue);
        EXPECT_EQ(rows, c.expectedPixels);
        EXPECT_EQ(dl.CurrentCellList()->LineWidth(), c.width);
    }
}

TEST(DrawListPreview, CountSymbolsAndWidthsScaleToThePrinter)
{
    TNXWAdvDrawListN dl;
    OpenDrawing(dl);
    AddCell(dl, "C1", taCount, {{daPoint, {100, 100}}}, WinGreen, 1);
    MapByZoom(dl, 1);
    dl.PrintUnitLength = 96;
    TScreenOverride screen({QSize(1920, 1080), 96, QRect(0, 0, 1920, 1080)});
    QImage img(300, 300, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    dl.SetDrawCanvas(&p);
    dl.NewPreview(false);
    p.end();
    // A box of half-size 12 around (100, 100): its left edge at x = 88, nothing at 86 or 114.
    EXPECT_TRUE(IsColour(img.pixel(88, 100), WinGreen));
    EXPECT_TRUE(IsColour(img.pixel(112, 100), WinGreen));
    EXPECT_EQ(img.pixel(86, 100), qRgb(255, 255, 255));
    EXPECT_EQ(img.pixel(114, 100), qRgb(255, 255, 255));
    EXPECT_EQ(img.pixel(100, 100), qRgb(255, 255, 255));
}

// A widget paints through its window's back buffer, moved to the widget's place and limited to the area being
// repainted. Count symbols painted there (where they are written as stamps) must match the same symbols painted in
// place (a clipped painter always paints them so), also where a symbol straddles the edge of the repainted area.
class SymbolWidget : public QWidget
{
public:
    using QWidget::QWidget;
    std::function<void(QPainter &)> Paint;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        if (Paint)
            Paint(p);
    }
};

TEST(DrawListPaintOnWidget, CountSymbolsMatchSymbolsPaintedInPlace)
{
    TNXWAdvDrawListN dl;
    QWidget window;
    window.resize(400, 300);
    SymbolWidget box(&window);
    box.setGeometry(37, 21, 300, 200);
    const QRegion areas[] = {QRegion(box.rect()), QRegion(40, 30, 90, 70),
                             QRegion(0, 0, 120, 200) + QRegion(150, 0, 50, 50)};
    for (const QRegion &area : areas)
        for (int style = kvpsCross; style <= kvpsDiamondX; ++style)
            for (int width = 1; width <= 3; ++width) {
                SCOPED_TRACE(testing::Message() << "style " << style << ", width " << width << ", area "
                                                << area.boundingRect().x() << "," << area.boundingRect().y());
                QImage result[2];
                for (int clipped = 0; clipped < 2; ++clipped) {
                    box.Paint = [&](QPainter &p) {
                        if (clipped)
                            p.setClipRect(box.rect());
                        int k = 0;
                        for (int y = 12; y < 200; y += 27)
                            for (int x = 9 + y % 13; x < 300; x += 31, ++k)
                                dl.PaintPointSymbol(x, y, 2 + k % 7, 2 + k * 5 % 9, TColor(0x102030 * (k % 5 + 1)),
                                                    static_cast<TKVPointStyle>(style), width, &p, QString(), false);
                    };
                    result[clipped] = QImage(320, 230, QImage::Format_RGB32);
                    result[clipped].fill(Qt::gray);
                    box.render(&result[clipped], QPoint(13, 7), area);
                }
                EXPECT_TRUE(result[0] == result[1]);
            }
}

TEST(DrawListSelection, CollinearArcIsTwoStraightPieces)
{
    TNXWAdvDrawListN dl;
    QImage img(200, 200, QImage::Format_RGB32);
    img.fill(Qt::black);
    QPainter p(&img);
    dl.SetDrawCanvas(&p);
    dl.SelectionColor = 0xFFFFFF;
    dl.DrawSelectedArc(QPoint(10, 100), QPoint(100, 100), QPoint(190, 100));
    // Not-xor of white over black leaves black: draw the same over white to see it.
    p.end();
    img.fill(Qt::white);
    p.begin(&img);
    dl.SelectionColor = 0x000000;
    dl.DrawSelectedArc(QPoint(10, 100), QPoint(100, 100), QPoint(190, 100));
    dl.DrawSelectedArc(QPoint(10, 150), QPoint(100, 60), QPoint(190, 150));
    p.end();
    for (int x = 20; x <= 180; x += 20)
        EXPECT_NE(img.pixel(x, 100), qRgb(255, 255, 255)) << x;
    // A real arc bulges through its middle point.
    EXPECT_NE(img.pixel(100, 60), qRgb(255, 255, 255));
}

TEST(DrawListCursor, CommentBoxOutlineFollowsTheCursorAndErasesItself)
{
    TNXWAdvDrawListN dl;
    MapByZoom(dl, 1);
    QImage img(200, 200, QImage::Format_RGB32);
    img.fill(Qt::white);
    const QImage before = img;
    QPainter p(&img);
    dl.SetDrawCanvas(&p);
    dl.DrawAnnotateCursor = true;
    dl.AnnotateCursor = QRect(0, 0, 40, 20);
    dl.SelectionColor = 0x00FFFF;
    dl.SetCursor(50, 60);
    p.end();
    EXPECT_NE(img.pixel(50, 60), qRgb(255, 255, 255));
    EXPECT_NE(img.pixel(90, 80), qRgb(255, 255, 255));
    EXPECT_EQ(img.pixel(70, 70), qRgb(255, 255, 255));
    p.begin(&img);
    dl.SetCursor(-1, -1);
    p.end();
    EXPECT_EQ(img, before);
}

} // namespace
