// A frame that shows every takeoff paints the plain cells from their kept plans, without making each one current.
// Whatever the cells, it must give the very pixels, and leave the same point lists and current cell, as painting
// every cell as the current one (which the selected-cells frame still does for each cell it is given), and it must
// follow every change of a cell's line or points.

#include "draw_list_fixture.h"

#include <gtest/gtest.h>

#include "core/cell_paint_list.h"

#include <QImage>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <string>

namespace {

using namespace tvxltest;

struct CellSpec {
    const char *ref;
    TTabletAction kind;
    std::vector<PointSpec> points;
    TColor colour;
    int width;
    int fill;
    TKVPointStyle symbol;
    quint8 lineStyle;
};

// Plain cells of every shape, the edges of the image, and cells that must be painted the long way around them.
std::vector<CellSpec> mixedCells()
{
    return {
        {"A1", taArea, {{daMove, {100, 100}}, {daLine, {300, 100}}, {daLine, {300, 300}}, {daClose, {100, 100}}},
         WinRed, 1, 0, kvpsBox, 0},
        {"A2", taArea, {{daMove, {350, 80}}, {daLine, {500, 90}}, {daLine, {470, 260}}, {daClose, {350, 80}}},
         WinBlue, 3, 7, kvpsBox, 0},
        {"A3", taArea, {{daMove, {520, 80}}, {daLine, {640, 80}}, {daLine, {640, 200}}, {daClose, {520, 80}}},
         WinGreen, 2, 1, kvpsBox, 2},
        // Two parts, the first closed where the second begins, the second left open.
        {"A4", taArea,
         {{daMove, {40, 400}}, {daLine, {200, 400}}, {daLine, {200, 520}}, {daMove, {240, 400}}, {daLine, {380, 420}},
          {daLine, {300, 560}}},
         0x8040C0, 2, 12, kvpsBox, 0},
        // A part that is only a move, and a lone move at the end.
        {"A5", taArea,
         {{daMove, {420, 400}}, {daMove, {430, 410}}, {daLine, {560, 410}}, {daLine, {560, 540}},
          {daClose, {430, 410}}, {daMove, {600, 600}}},
         0x208080, 1, 3, kvpsBox, 0},
        // Negative part and an arc: the long way.
        {"A6", taArea,
         {{daMove, {650, 400}}, {daLine, {900, 400}}, {daLine, {900, 600}}, {daClose, {650, 400}},
          {daNegMove, {700, 450}}, {daLine, {800, 450}}, {daLine, {800, 550}}, {daClose, {700, 450}}},
         0x0060FF, 2, 0, kvpsBox, 0},
        {"A7", taArea,
         {{daMove, {40, 650}}, {daArc2, {120, 600}}, {daArc3, {200, 650}}, {daLine, {200, 750}},
          {daClose, {40, 650}}},
         0x606000, 1, 5, kvpsBox, 0},
        // Lengths: thin, thick, dashed, several runs, and one that leaves the image.
        {"L1", taContLine, {{daMove, {250, 650}}, {daLine, {400, 700}}, {daLine, {300, 760}}}, 0x004000, 1, 0,
         kvpsBox, 0},
        {"L2", taContLine, {{daMove, {420, 650}}, {daLine, {560, 760}}, {daClose, {420, 760}}}, 0x400000, 4, 0,
         kvpsBox, 0},
        {"L3", taSecLine, {{daMove, {580, 650}}, {daLine, {700, 760}}, {daMove, {720, 650}}, {daLine, {860, 700}}},
         0x000040, 2, 0, kvpsBox, 1},
        {"L4", taContLine, {{daMove, {900, 900}}, {daLine, {1400, 950}}, {daLine, {1200, -300}}}, 0xFF00FF, 3, 0,
         kvpsBox, 0},
        // A length that begins with a line goes on from wherever the pen was: the long way.
        {"L5", taContLine, {{daLine, {40, 800}}, {daLine, {200, 820}}}, 0x00FFFF, 1, 0, kvpsBox, 0},
        // Count symbols inside the image and over its top and left edges; a custom symbol is a text.
        {"C1", taCount, {{daPoint, {100, 880}}, {daPoint, {150, 880}}, {daPoint, {200, 900}}}, 0x0080FF, 1, 0,
         kvpsCircle, 0},
        {"C2", taCount, {{daPoint, {260, 880}}, {daPoint, {300, 920}}}, 0xFF8000, 3, 0, kvpsDiamondX, 0},
        {"C3", taCount, {{daPoint, {5, 300}}, {daPoint, {400, 3}}, {daPoint, {-4, -4}}}, 0x80FF00, 2, 0, kvpsBoxX,
         0},
        {"C4", taCount, {{daPoint, {500, 880}}}, 0x8000FF, 1, 0, kvpsCustom, 0},
        // Count points on an area: painted as symbols, whatever the kind.
        {"C5", taArea, {{daPoint, {600, 880}}, {daPoint, {650, 900}}}, 0x008080, 2, 0, kvpsTriangle, 0},
        {"E1", taContLine, {}, WinRed, 1, 0, kvpsBox, 0},
        // Wholly off the image.
        {"F1", taArea, {{daMove, {3000, 3000}}, {daLine, {3100, 3000}}, {daLine, {3100, 3100}}, {daClose, {3000, 3000}}},
         WinRed, 2, 0, kvpsBox, 0},
    };
}

void fill(TNXWAdvDrawListN &dl, const std::vector<CellSpec> &cells, const QString &current)
{
    OpenDrawing(dl);
    MapByZoom(dl, 1);
    for (const CellSpec &c : cells) {
        AddCell(dl, c.ref, c.kind, c.points, c.colour, c.width, c.fill);
        dl.CurrentCellList()->SetPointStyle(c.symbol);
        dl.CurrentCellList()->SetLineStyle(c.lineStyle);
    }
    dl.OnGetPointText = [](int, QString &text, void *) { text = QStringLiteral("P"); };
    dl.SetSRC(current);
}

QStringList refsInOrder(TNXWCustomCellList &cl)
{
    QStringList refs;
    for (int i = 0; i < cl.Count(); ++i)
        refs << cl.Names(i);
    return refs;
}

// Paints the drawing's takeoffs: every cell, or every cell as a selection, which makes each one current in turn and
// paints it as the current cell.
QImage paint(TNXWAdvDrawListN &dl, bool asSelection)
{
    QImage img(1000, 1000, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    dl.SetDrawCanvas(&p);
    dl.AllCells = !asSelection;
    dl.SelectedCells = asSelection;
    dl.CellSelection = asSelection ? refsInOrder(*dl.DrawingList()->celllist()) : QStringList();
    dl.Draw();
    dl.SetDrawCanvas(nullptr);
    return img;
}

// Every cell without a canvas: each is made current and walked as the current cell, painting nothing.
void walk(TNXWAdvDrawListN &dl)
{
    dl.AllCells = true;
    dl.SelectedCells = false;
    dl.Draw();
}

// What painting leaves behind: the current cell, every line, and every point list's counter and current line.
std::string stateOf(TNXWAdvDrawListN &dl)
{
    TNXWCustomCellList *cl = dl.DrawingList()->celllist();
    QStringList state{QString::number(cl->CellIndex())};
    for (int i = 0; i < cl->Count(); ++i) {
        state << cl->StringRef(i);
        TListObject *o = cl->Objects(i);
        if (TNXWPointList *pl = o ? o->AsPointList() : nullptr)
            state << QStringLiteral("%1 %2 %3 %4,%5")
                         .arg(pl->PointCount())
                         .arg(pl->Index())
                         .arg(pl->Action())
                         .arg(pl->RealPoint().X)
                         .arg(pl->RealPoint().Y);
    }
    return state.join(QLatin1Char('\n')).toStdString();
}

int differingPixels(const QImage &a, const QImage &b)
{
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

// The same cells three times: painted from the plans, painted cell by cell as the selection, and walked cell by
// cell without a canvas (which leaves the point lists as painting every cell as the current one does).
struct ThreeLists {
    TNXWAdvDrawListN planned, selection, walked;
    template <typename F> void each(F &&f)
    {
        for (TNXWAdvDrawListN *dl : {&planned, &selection, &walked})
            f(*dl);
    }
    // Paints a frame and compares it with the others.
    void compareFrame(const char *frame)
    {
        SCOPED_TRACE(frame);
        const QImage got = paint(planned, false);
        EXPECT_EQ(differingPixels(got, paint(selection, true)), 0);
        walk(walked);
        EXPECT_EQ(stateOf(planned), stateOf(walked));
    }
};

TEST(DrawListPlainCells, EveryCellLandsAsWhenPaintedAsTheCurrentCell)
{
    const struct {
        const char *name;
        QString current;
        double zoom;
        bool numbered;
    } cases[] = {
        {"current cell among them", "L2", 0, false},
        {"first cell current", "A1", 0, false},
        {"widths zoomed three times", "C1", 300, false},
        {"numbered count points", "A4", 0, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ThreeLists lists;
        lists.each([&c](TNXWAdvDrawListN &dl) {
            fill(dl, mixedCells(), c.current);
            dl.SetZoom(c.zoom);
            dl.NumberPoints = c.numbered;
        });
        // The first frame reads the plans, the second paints from them.
        lists.compareFrame("first frame");
        lists.compareFrame("second frame");
        EXPECT_EQ(lists.planned.CurrentCellList()->CellRef(), c.current);
    }
}

TEST(DrawListPlainCells, StrokesKeptFromFrameToFrameLandWhereQtStrokesThem)
{
    // Areas of one part and lengths, each stroked the first time it is seen, then from the pixels kept with its
    // plan: thin and wide pens, every dash style, solid and hatched fills, slanted edges, lengths of several runs,
    // and areas of a few pixels or one. The view then moves by whole pixels (the kept pixels move with it), and the
    // cells are zoomed (kept anew).
    const std::vector<PointSpec> slanted{
        {daMove, {100, 100}}, {daLine, {260, 130}}, {daLine, {230, 290}}, {daLine, {120, 250}}, {daClose, {100, 100}}};
    const auto moved = [](std::vector<PointSpec> points, double dx, double dy) {
        for (PointSpec &p : points)
            p.second = {p.second.X + dx, p.second.Y + dy};
        return points;
    };
    std::vector<CellSpec> cells;
    const struct {
        int width, fill;
        quint8 style;
    } pens[] = {{1, 1, 0}, {2, 0, 0}, {3, 7, 0}, {4, 12, 0}, {1, 1, 1}, {2, 3, 2}, {3, 1, 3}, {2, 9, 4}};
    const char *const refs[] = {"S0", "S1", "S2", "S3", "S4", "S5", "S6", "S7"};
    int column = 0;
    for (const auto &pen : pens) {
        cells.push_back({refs[column], taArea, moved(slanted, 200.0 * (column % 4), 300.0 * (column / 4)),
                         TColor(0x102030 * (column + 1)), pen.width, pen.fill, kvpsBox, pen.style});
        ++column;
    }
    const char *const lengths[] = {"R0", "R1", "R2", "R3", "R4", "R5"};
    for (int i = 0; i < 6; ++i)
        cells.push_back({lengths[i], i % 2 ? taSecLine : taContLine,
                         {{daMove, {40.0 + 150 * i, 640}}, {daLine, {120.0 + 150 * i, 600}},
                          {daLine, {90.0 + 150 * i, 690}}, {daMove, {60.0 + 150 * i, 700}},
                          {daLine, {150.0 + 150 * i, 660}}, {daClose, {60.0 + 150 * i, 600}}},
                         TColor(0x402010 * (i + 1)), 1 + i % 4, 0, kvpsBox, quint8(i % 5)});
    // A few pixels, a line of pixels and a single pixel.
    cells.push_back({"T1", taArea, {{daMove, {850, 700}}, {daLine, {854, 700}}, {daLine, {853, 704}}, {daClose, {850, 700}}},
                     0x0000C0, 3, 0, kvpsBox, 0});
    cells.push_back({"T2", taArea, {{daMove, {870, 700}}, {daLine, {880, 700}}, {daLine, {875, 700}}, {daClose, {870, 700}}},
                     0x00C000, 2, 0, kvpsBox, 1});
    cells.push_back({"T3", taArea, {{daMove, {900, 700}}, {daLine, {900, 700}}, {daLine, {900, 700}}, {daClose, {900, 700}}},
                     0xC00000, 1, 0, kvpsBox, 0});
    const auto mapped = [](double zoom, int dx, int dy) {
        return [zoom, dx, dy](double x, double y, bool, QPoint &p, void *) {
            p = QPoint(int(std::lround(x * zoom)) + dx, int(std::lround(y * zoom)) + dy);
        };
    };
    ThreeLists lists;
    lists.each([&cells](TNXWAdvDrawListN &dl) { fill(dl, cells, QStringLiteral("T3")); });
    const struct {
        const char *name;
        double zoom;
        int dx, dy;
    } views[] = {{"seen first", 1, 0, 0},     {"seen again", 1, 0, 0},    {"kept", 1, 0, 0},
                 {"moved", 1, 37, -11},       {"moved again", 1, -5, 23}, {"zoomed", 0.75, 3, 4},
                 {"zoomed, kept", 0.75, 3, 4}};
    for (const auto &v : views) {
        lists.each([&](TNXWAdvDrawListN &dl) { dl.OnGetScaledPoint = mapped(v.zoom, v.dx, v.dy); });
        lists.compareFrame(v.name);
    }
}

TEST(DrawListPlainCells, PlansFollowEveryChangeOfALineOrItsPoints)
{
    using Change = std::function<void(TNXWAdvDrawListN &)>;
    const auto pointsOf = [](TNXWAdvDrawListN &dl, int i) {
        return dl.DrawingList()->celllist()->Objects(i)->AsPointList();
    };
    const struct {
        const char *name;
        Change change;
    } cases[] = {
        {"colour and width of another cell",
         [](TNXWAdvDrawListN &dl) {
             dl.SetSRC("A2");
             dl.CurrentCellList()->SetLineColor(0x00C0C0);
             dl.CurrentCellList()->SetLineWidth(5);
             dl.SetSRC("L2");
         }},
        {"fill and symbol",
         [](TNXWAdvDrawListN &dl) {
             dl.SetSRC("A1");
             dl.CurrentCellList()->SetFillStyle(9);
             dl.SetSRC("C2");
             dl.CurrentCellList()->SetPointStyle(kvpsX);
             dl.SetSRC("L2");
         }},
        {"a point added without touching the line",
         [&pointsOf](TNXWAdvDrawListN &dl) { pointsOf(dl, 7)->AddPoint(daLine, {330, 600}); }},
        {"a plain length made a long-way one",
         [&pointsOf](TNXWAdvDrawListN &dl) { pointsOf(dl, 7)->AddPoint(daCircle1, {330, 600}); }},
        {"points replaced by others",
         [](TNXWAdvDrawListN &dl) {
             auto points = std::make_unique<TNXWPointList>();
             points->AddPoint(daMove, {10, 10});
             points->AddPoint(daLine, {990, 990});
             dl.SetSRC("L1");
             dl.CurrentCellList()->SetPointList(std::move(points));
             dl.SetSRC("L2");
         }},
        {"a cell deleted", [](TNXWAdvDrawListN &dl) { dl.DrawingList()->celllist()->Delete(0); }},
        {"cells exchanged", [](TNXWAdvDrawListN &dl) { dl.DrawingList()->celllist()->Exchange(1, 13); }},
        {"the line set as a whole",
         [](TNXWAdvDrawListN &dl) {
             // C2's colour, the fifth field after the reference.
             TNXWCustomCellList *cl = dl.DrawingList()->celllist();
             dl.SetSRC("C2");
             const QString text = cl->CellString();
             const int eq = text.indexOf(QLatin1Char('='));
             QStringList fields = text.mid(eq + 1).split(QLatin1Char(','));
             fields[4] = QString::number(0x123456);
             cl->SetCellString(text.left(eq + 1) + fields.join(QLatin1Char(',')));
             dl.SetSRC("L2");
         }},
        {"every cell cleared and filled again",
         [](TNXWAdvDrawListN &dl) {
             dl.DrawingList()->celllist()->Clear();
             std::vector<CellSpec> cells = mixedCells();
             std::reverse(cells.begin(), cells.end());
             for (const CellSpec &c : cells)
                 AddCell(dl, c.ref, c.kind, c.points, c.colour ^ 0x0F0F0F, c.width, c.fill);
             dl.SetSRC("A3");
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ThreeLists lists;
        lists.each([](TNXWAdvDrawListN &dl) { fill(dl, mixedCells(), QStringLiteral("L2")); });
        lists.compareFrame("before");
        lists.each(c.change);
        lists.compareFrame("after");
    }
}

// A view paints through its window's back buffer, moved to the widget's place and limited to the area being
// repainted, where symbols are stamped only inside that area.
class TakeoffWidget : public QWidget
{
public:
    using QWidget::QWidget;
    TNXWAdvDrawListN *List = nullptr;
    bool AsSelection = false;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        List->SetDrawCanvas(&p);
        List->AllCells = !AsSelection;
        List->SelectedCells = AsSelection;
        List->CellSelection = AsSelection ? refsInOrder(*List->DrawingList()->celllist()) : QStringList();
        List->Draw();
        List->SetDrawCanvas(nullptr);
    }
};

TEST(DrawListPlainCells, OnAWidgetEveryRepaintedAreaMatches)
{
    TNXWAdvDrawListN dl;
    fill(dl, mixedCells(), QStringLiteral("L2"));
    QWidget window;
    window.resize(1100, 1100);
    TakeoffWidget view(&window);
    view.List = &dl;
    view.setGeometry(23, 17, 1000, 1000);
    const QRegion areas[] = {QRegion(view.rect()), QRegion(60, 380, 420, 300),
                             QRegion(0, 850, 700, 100) + QRegion(300, 0, 200, 400)};
    for (const QRegion &area : areas) {
        SCOPED_TRACE(testing::Message() << "area at " << area.boundingRect().x() << "," << area.boundingRect().y());
        QImage result[2];
        for (int selection = 0; selection < 2; ++selection) {
            view.AsSelection = selection == 1;
            result[selection] = QImage(1050, 1050, QImage::Format_RGB32);
            result[selection].fill(Qt::gray);
            view.render(&result[selection], QPoint(5, 9), area);
        }
        EXPECT_EQ(differingPixels(result[0], result[1]), 0);
    }
}

TEST(CellShape, WhatCanBePaintedFromAPlan)
{
    const struct {
        const char *name;
        std::vector<TDrawAction> actions;
        bool area;
        TCellShape shape;
    } cases[] = {
        {"nothing", {}, false, TCellShape::Empty},
        {"count points", {daPoint, daPoint}, true, TCellShape::Symbols},
        {"a negative count point", {daPoint, daNegPoint}, false, TCellShape::LongWay},
        {"closed area", {daMove, daLine, daLine, daClose}, true, TCellShape::Outline},
        {"parts, the last open", {daMove, daLine, daClose, daMove, daLine, daMove}, true, TCellShape::Outline},
        {"a line after a close", {daMove, daLine, daClose, daLine}, true, TCellShape::LongWay},
        {"two closes", {daMove, daLine, daClose, daClose}, true, TCellShape::LongWay},
        {"area beginning with a line", {daLine, daLine}, true, TCellShape::LongWay},
        {"negative part", {daMove, daLine, daClose, daNegMove, daLine, daClose}, true, TCellShape::LongWay},
        {"count point inside a part", {daMove, daLine, daPoint, daLine}, true, TCellShape::LongWay},
        {"length", {daMove, daLine, daMove, daLine, daClose, daLine}, false, TCellShape::Run},
        {"length beginning with a line", {daLine, daLine}, false, TCellShape::LongWay},
        {"length with an arc", {daMove, daArc2, daArc3}, false, TCellShape::LongWay},
        {"comment line", {daMove, daLine, daAnnotateStart}, false, TCellShape::LongWay},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TPointLines lines;
        for (const TDrawAction a : c.actions)
            lines.push_back({a, {1, 2}});
        EXPECT_EQ(CellShapeOf(lines, c.area), c.shape);
    }
}

} // namespace
