// The renderer judged by its pixels on a QImage, and the object snap by a table of cursor positions.
#include "cad_test_util.h"

#include "platform/cad/drawing_cache.h"
#include "platform/cad/load.h"
#include "platform/cad/render.h"
#include "platform/cad/snap.h"

#include "fixtures/dxf_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cmath>
#include <iostream>
#include <optional>
#include <random>
#include <vector>

#include <QFontDatabase>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>

using namespace cad;

namespace {

QByteArray Layer(const char *name, int colour, int flags = 0, int weight = -3)
{
    return QByteArray("0\nLAYER\n5\n") + QByteArray(name).toHex() + "\n2\n" + name + "\n62\n" +
           QByteArray::number(colour) + "\n70\n" + QByteArray::number(flags) + "\n370\n" +
           QByteArray::number(weight) + "\n";
}

QByteArray Line(const char *layer, double x0, double y0, double x1, double y1, double z = 0)
{
    return QByteArray("0\nLINE\n8\n") + layer + "\n10\n" + QByteArray::number(x0) + "\n20\n" + QByteArray::number(y0) +
           "\n30\n" + QByteArray::number(z) + "\n11\n" + QByteArray::number(x1) + "\n21\n" + QByteArray::number(y1) +
           "\n31\n" + QByteArray::number(z) + "\n";
}

QByteArray Drawing(const QByteArray &layers, const QByteArray &blocks, const QByteArray &entities)
{
    return "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n" + Layer("0", 7) + layers + "0\nENDTAB\n0\nENDSEC\n" +
           "0\nSECTION\n2\nBLOCKS\n" + blocks + "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n" + entities +
           "0\nENDSEC\n0\nEOF\n";
}

QImage Render(const TCADDrawing &d, const TFRect &source, int w, int h, bool lod = true)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::gray);
    img.setDotsPerMeterX(3780); // 96 dpi
    img.setDotsPerMeterY(3780);
    QPainter p(&img);
    TRenderOptions o;
    o.LevelOfDetail = lod;
    DrawRect(p, d, source, QRectF(0, 0, w, h), o);
    return img;
}

TFRect Rect(double l, double b, double r, double t)
{
    TFRect x;
    x.Left = l, x.Bottom = b, x.Right = r, x.Top = t;
    return x;
}

bool White(QRgb c) { return qRed(c) > 240 && qGreen(c) > 240 && qBlue(c) > 240; }

// The bounding points of an arc's outline bound exactly what the whole outline bounds, for arcs and ellipses of
// every turn, span and proportion (the drawing's extents and its index are made from them).
TEST(CadRender, ArcBoundingPointsBoundTheWholeOutline)
{
    const double pi = 3.141592653589793;
    const struct
    {
        const char *name;
        double rx, ry, rotation, start, end;
    } cases[] = {
        {"quarter door swing", 36, 36, 0, 0, pi / 2},
        {"arc across the positive x axis", 10, 10, 0, -0.3, 0.4},
        {"arc ending on a vertex at the top", 5, 5, 0, pi / 4, pi / 2},
        {"arc the long way round", 7, 7, 0.2, 1, 0.5},
        {"full circle", 3, 3, 0, 0, 2 * pi},
        {"turned ellipse", 20, 6, 0.7, 0, 2 * pi},
        {"turned half ellipse", 20, 6, -2.1, 0.3, 0.3 + pi},
        {"flat ellipse", 20, 1e-9, 0.35, 0, 2 * pi},
        {"sliver of arc", 1e6, 1e6, 0, 1.0, 1.0 + 1e-7},
        {"start past a full turn", 4, 2, 0, 7.5, 9},
        {"negative radius", -4, -4, 0.1, 0.2, 2.5},
        {"zero radius", 0, 0, 0, 0, 1},
    };
    const auto bounds = [](const std::vector<TFPoint> &pts) {
        std::array<double, 4> b{pts[0].X, pts[0].Y, pts[0].X, pts[0].Y};
        for (const TFPoint &p : pts)
            b = {std::min(b[0], p.X), std::min(b[1], p.Y), std::max(b[2], p.X), std::max(b[3], p.Y)};
        return b;
    };
    for (const auto &c : cases)
        for (int turn = 0; turn < 16; ++turn) {
            SCOPED_TRACE(std::string(c.name) + " turned " + std::to_string(turn));
            const double extra = turn * 0.41;
            const TFPoint centre{1234.5, -987.25, 0};
            std::vector<TFPoint> all, few;
            ArcPoints(centre, c.rx, c.ry, c.rotation + extra, c.start, c.end, all);
            ArcBoundingPoints(centre, c.rx, c.ry, c.rotation + extra, c.start, c.end, few);
            ASSERT_FALSE(all.empty());
            ASSERT_FALSE(few.empty());
            EXPECT_LE(few.size(), 18u);
            EXPECT_EQ(bounds(few), bounds(all));
        }
    // And arcs of any turn, span and proportion, whose extreme angles fall anywhere between the vertices.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> angle(-10, 10), radius(1e-3, 1e4), ratio(0.01, 1);
    for (int i = 0; i < 20000; ++i) {
        const double rx = radius(random), ry = rx * ratio(random), rotation = angle(random), start = angle(random),
                     end = angle(random);
        std::vector<TFPoint> all, few;
        ArcPoints({-50.5, 75.25, 0}, rx, ry, rotation, start, end, all);
        ArcBoundingPoints({-50.5, 75.25, 0}, rx, ry, rotation, start, end, few);
        ASSERT_FALSE(all.empty());
        ASSERT_FALSE(few.empty());
        ASSERT_EQ(bounds(few), bounds(all)) << "arc " << i << ": " << rx << " x " << ry << " turned " << rotation << " from " << start
                        << " to " << end;
    }
}

TEST(CadRender, LayersColoursWeightsAndMonochrome)
{
    const QByteArray layers = Layer("RED", 1) + Layer("HID", 3 * -1) + Layer("FRZ", 5, 1) + Layer("WIDE", 7, 0, 50);
    const TDrawingPtr d = LoadFromMemory(Drawing(layers, {}, Line("RED", 0, 50, 100, 50) + Line("HID", 0, 20, 100, 20) +
                                                                 Line("FRZ", 0, 80, 100, 80) + Line("WIDE", 50, 0, 50, 100)),
                                         QStringLiteral("m.dxf"));
    d->Display.LineWeights = true;
    const QImage img = Render(*d, Rect(0, 0, 100, 100), 100, 100);
    // Drawing Y up: y = 50 is row 50, y = 20 row 80, y = 80 row 20.
    EXPECT_EQ(img.pixel(20, 50), qRgb(255, 0, 0)); // ACI 1 is red
    EXPECT_TRUE(White(img.pixel(20, 80)));          // hidden layer absent
    EXPECT_TRUE(White(img.pixel(20, 20)));          // frozen layer absent
    EXPECT_TRUE(White(img.pixel(20, 70)));          // background painted
    // 0.50 mm at 96 dpi is about 2 pixels.
    int wide = 0;
    for (int x = 40; x < 60; ++x)
        wide += qGray(img.pixel(x, 10)) < 80;
    EXPECT_GE(wide, 2);
    EXPECT_LE(wide, 3);
    d->Display.Colour = false;
    const QImage mono = Render(*d, Rect(0, 0, 100, 100), 100, 100);
    EXPECT_EQ(mono.pixel(20, 50), qRgb(0, 0, 0));
}

TEST(CadRender, DashPatternsOfLengthZeroDrawSolid)
{
    const QByteArray ltypes = "0\nTABLE\n2\nLTYPE\n0\nLTYPE\n2\nNONE\n73\n2\n49\n0\n49\n0\n0\nLTYPE\n2\nDOTS\n73\n2\n49\n0\n"
                              "49\n-20\n0\nENDTAB\n";
    const QByteArray bytes = "0\nSECTION\n2\nTABLES\n" + ltypes + "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n" +
                             "0\nLINE\n8\n0\n62\n1\n6\nNONE\n10\n0\n20\n50\n11\n100\n21\n50\n" +
                             "0\nLINE\n8\n0\n62\n1\n6\nDOTS\n10\n0\n20\n20\n11\n100\n21\n20\n0\nENDSEC\n0\nEOF\n";
    const TDrawingPtr d = LoadFromMemory(bytes, QStringLiteral("dash.dxf"));
    const QImage img = Render(*d, Rect(0, 0, 100, 100), 100, 100);
    int solid = 0, dotted = 0;
    for (int x = 5; x < 95; ++x) {
        solid += img.pixel(x, 50) == qRgb(255, 0, 0);
        dotted += img.pixel(x, 80) == qRgb(255, 0, 0);
    }
    EXPECT_EQ(solid, 90);   // a pattern with no length is a continuous line
    EXPECT_GT(dotted, 2);   // dots twenty units apart: a few, not a line
    EXPECT_LT(dotted, 20);
}

TEST(CadRender, PaperViewportsClipAndFreezeTheirLayers)
{
    // Paper space holds a viewport at paper (50, 50), 40 x 40, showing model (0..100) at half size; the model has a
    // long line on RED and one on ICE, which the viewport freezes.
    const QByteArray layers = Layer("RED", 1) + Layer("ICE", 5);
    const QByteArray vp = "0\nVIEWPORT\n67\n1\n8\n0\n10\n50\n20\n50\n40\n40\n41\n40\n68\n1\n69\n2\n12\n50\n22\n50\n45\n80\n"
                          "331\n" + QByteArray("ICE").toHex() + "\n";
    const QByteArray bytes = Drawing(layers, {}, Line("RED", -500, 50, 600, 50) + Line("ICE", 50, -500, 50, 600) + vp);
    const TDrawingPtr d = LoadFromMemory(bytes, QStringLiteral("p.dxf"));
    ASSERT_EQ(d->Layouts.size(), 2u);
    d->CurrentLayout = 1;
    const QImage paper = Render(*d, Rect(0, 0, 100, 100), 100, 100);
    EXPECT_EQ(paper.pixel(50, 50), qRgb(255, 0, 0)); // the model line through the viewport
    EXPECT_TRUE(White(paper.pixel(20, 50)));          // clipped outside the viewport
    int blue = 0;
    for (int y = 31; y < 70; ++y)
        blue += paper.pixel(50, y) == qRgb(0, 0, 255);
    EXPECT_EQ(blue, 0); // frozen in this viewport
    d->CurrentLayout = 0;
    const QImage model = Render(*d, Rect(0, 0, 100, 100), 100, 100);
    EXPECT_EQ(model.pixel(50, 20), qRgb(0, 0, 255)); // but drawn in the model
}

TEST(CadRender, LevelOfDetailAtFitMatchesTheFullRenderPerBlock)
{
    // A 150 x 150 grid of small circles and short lines, and a few long lines: at fit most are below a pixel.
    QByteArray entities;
    for (int i = 0; i < 150; ++i)
        for (int j = 0; j < 150; ++j) {
            if ((i * 7 + j * 3) % 5 == 0)
                continue; // leave gaps so that blocks differ
            if ((i + j) % 2)
                entities += "0\nCIRCLE\n8\n0\n10\n" + QByteArray::number(i * 10) + "\n20\n" + QByteArray::number(j * 10) + "\n40\n1\n";
            else
                entities += Line("0", i * 10, j * 10, i * 10 + 2, j * 10 + 1);
        }
    entities += Line("0", 0, 0, 1500, 1500) + Line("0", 0, 750, 1500, 750);
    const TDrawingPtr d = LoadFromMemory(Drawing({}, {}, entities), QStringLiteral("g.dxf"));
    const TFRect ext = d->Extents(0);
    for (int size : {100, 400}) {
        SCOPED_TRACE(size);
        const QImage fast = Render(*d, ext, size, size, true);
        const QImage full = Render(*d, ext, size, size, false);
        int differing = 0;
        for (int by = 0; by < size / 8; ++by)
            for (int bx = 0; bx < size / 8; ++bx) {
                bool inkFast = false, inkFull = false;
                for (int y = by * 8; y < by * 8 + 8; ++y)
                    for (int x = bx * 8; x < bx * 8 + 8; ++x) {
                        inkFast |= !White(fast.pixel(x, y));
                        inkFull |= !White(full.pixel(x, y));
                    }
                differing += inkFast != inkFull;
            }
        EXPECT_EQ(differing, 0);
    }
}

TEST(CadRender, DotsStoredInTheImageMatchThePaintersDots)
{
    // Sub-pixel entities at every fraction of a pixel, halves included, and some outside the view: stored straight
    // into an RGB32 image they must land where the painter puts them in an image it has to paint itself.
    QByteArray entities;
    unsigned seed = 12345;
    const auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8 & 0xFFFF; };
    for (int i = 0; i < 3000; ++i) {
        double x = next() % 1300 / 10.0 - 15, y = next() % 1300 / 10.0 - 15;
        if (i % 3 == 0)
            x = std::round(x) + 0.5, y = std::round(y) + 0.5;
        entities += "0\nLINE\n8\n0\n62\n" + QByteArray::number(1 + i % 6) + "\n10\n" + QByteArray::number(x) +
                    "\n20\n" + QByteArray::number(y) + "\n11\n" + QByteArray::number(x + 0.01) + "\n21\n" +
                    QByteArray::number(y + 0.01) + "\n";
    }
    const TDrawingPtr d = LoadFromMemory(Drawing({}, {}, entities), QStringLiteral("dots.dxf"));
    const TFRect view = Rect(0, 0, 100, 100);
    for (const QRectF &dest : {QRectF(0, 0, 100, 100), QRectF(7, 3, 80, 90)}) {
        QImage stored(100, 100, QImage::Format_RGB32), painted(100, 100, QImage::Format_RGB888);
        for (QImage *img : {&stored, &painted}) {
            img->fill(Qt::white);
            QPainter p(img);
            DrawRect(p, *d, view, dest);
        }
        EXPECT_EQ(stored, painted.convertToFormat(QImage::Format_RGB32)) << dest.x();
    }
}

TEST(CadRender, CoordinatesAtTheLimitsAreIndexedDrawnAndSnapped)
{
    // Entities 1e15 apart and one of a millionth: grid cells computed from these once overflowed an int.
    const TDrawingPtr d = LoadFromMemory(Drawing({}, {}, Line("0", -1e15, -1e15, -1e15 + 1, -1e15) +
                                                             Line("0", 1e15, 1e15, 1e15, 1e15 - 1) +
                                                             Line("0", 0, 0, 1e-6, 1e-6)),
                                         QStringLiteral("far.dxf"));
    const TFRect ext = d->Extents(0);
    EXPECT_DOUBLE_EQ(ext.Right, 1e15);
    const QImage img = Render(*d, ext, 64, 64);
    EXPECT_FALSE(img.isNull());
    EXPECT_EQ(Snap(*d, {0, 0, 0}, 1e-3).Kind, TSnapKind::End);
}

TEST(CadRender, EntitiesBeyondTheFloatRangeStayIndexed)
{
    // Inserts of inserts, each scaled 1e15, put a line at x = 1e45: its box in the index's floats once came out empty
    // (the conversion overflowed), so it could be neither drawn nor snapped.
    const auto insert = [](const char *block, double scale) {
        return "0\nINSERT\n2\n" + QByteArray(block) + "\n8\n0\n10\n0\n20\n0\n41\n" + QByteArray::number(scale) +
               "\n42\n" + QByteArray::number(scale) + "\n";
    };
    const QByteArray blocks = "0\nBLOCK\n2\nA\n10\n0\n20\n0\n70\n0\n" + Line("0", 1e15, 0, 1e15, 1) +
                              "0\nENDBLK\n0\nBLOCK\n2\nB\n10\n0\n20\n0\n70\n0\n" + insert("A", 1e15) + "0\nENDBLK\n";
    const TDrawingPtr d = LoadFromMemory(Drawing({}, blocks, insert("B", 1e15) + insert("B", -1e15)),
                                         QStringLiteral("huge.dxf"));
    EXPECT_DOUBLE_EQ(d->Extents(0).Right, 1e45);
    for (double x : {1e45, -1e45}) {
        SCOPED_TRACE(x);
        const TSnapResult r = Snap(*d, {x, 0, 0}, 1e31);
        ASSERT_EQ(int(r.Kind), int(TSnapKind::End));
        EXPECT_NEAR(r.Point.X / x, 1, 1e-12);
    }
}

// The spatial index of a block large enough to be built in slices on several threads: every entity with bounds is
// in exactly one cell, whose bounds hold it; a cell lists its entities in file order and the cells follow each other
// in Order; entities without bounds (an XLINE, a circle that cannot be measured) are in none, and the XLINEs are the
// unbounded ones, in file order.
TEST(CadIndex, ABlockIndexedInSlicesHasEveryEntityInOneCellInFileOrder)
{
    tvxlfixtures::TDxfWriter w(1, true);
    w.Line(QStringLiteral("0"), 0, 0, 1, 1);
    const TDrawingPtr d = LoadFromMemory(w.Finish(), QStringLiteral("/tmp/index.dxf"));
    const int block = d->Layouts[0].Block;
    TBlock &b = d->Blocks[size_t(block)];
    std::vector<uint32_t> xlines;
    size_t unmeasured = 0;
    for (uint32_t i = 1; i < 300'000; ++i) {
        TEntity e;
        e.Kind = i % 50'001 == 7 ? TEntityKind::XLine : i % 40'009 == 3 ? TEntityKind::Circle : TEntityKind::Line;
        e.Data = e.Kind == TEntityKind::Circle ? UINT32_MAX : 0;
        unmeasured += e.Kind == TEntityKind::Circle;
        e.First = uint32_t(b.Points.size());
        e.Count = 2;
        // Scattered, so that every cell gathers entities from all over the file.
        const double x = double(i * 7919u % 1000), y = double(i * 104729u % 700);
        b.Points.push_back({x, y, 0});
        b.Points.push_back({x + 0.5, y + 0.25, 0});
        if (e.Kind == TEntityKind::XLine)
            xlines.push_back(uint32_t(b.Entities.size()));
        b.Entities.push_back(e);
    }
    d->Invalidate();
    const TSpatialIndex &idx = d->Cache().IndexOf(*d, block);
    const size_t n = b.Entities.size();
    ASSERT_EQ(idx.Boxes.size(), n);
    ASSERT_EQ(idx.CellOf.size(), n);
    std::vector<int> seen(n, 0);
    size_t wrongCell = 0, outOfOrder = 0, outsideCell = 0, cellGaps = 0;
    for (size_t c = 0; c < idx.Cells.size(); ++c) {
        const TSpatialIndex::TCell &cell = idx.Cells[c];
        cellGaps += cell.Begin >= cell.End || cell.Begin != (c ? idx.Cells[c - 1].End : 0);
        for (uint32_t k = cell.Begin; k < cell.End && k < idx.Order.size(); ++k) {
            const uint32_t i = idx.Order[k];
            ++seen[i];
            wrongCell += idx.CellOf[i] != c;
            outOfOrder += k > cell.Begin && idx.Order[k - 1] >= i;
            const TBox box = idx.EntityBox(i);
            outsideCell += !(cell.Box.X0 <= box.X0 && box.X1 <= cell.Box.X1 && cell.Box.Y0 <= box.Y0 &&
                             box.Y1 <= cell.Box.Y1);
        }
    }
    EXPECT_GT(idx.Cells.size(), 1000u);
    EXPECT_EQ(cellGaps, 0u);
    EXPECT_EQ(wrongCell, 0u);
    EXPECT_EQ(outOfOrder, 0u);
    EXPECT_EQ(outsideCell, 0u);
    ASSERT_FALSE(idx.Cells.empty());
    EXPECT_EQ(idx.Cells.back().End, idx.Order.size());
    size_t miscounted = 0, withoutBox = 0;
    for (size_t i = 0; i < n; ++i) {
        const bool hasBox = idx.Boxes[i][0] <= idx.Boxes[i][2];
        withoutBox += !hasBox;
        miscounted += seen[i] != (hasBox ? 1 : 0) || (!hasBox && idx.CellOf[i] != UINT32_MAX);
    }
    EXPECT_EQ(miscounted, 0u);
    EXPECT_EQ(withoutBox, xlines.size() + unmeasured);
    EXPECT_EQ(std::vector<uint32_t>(idx.Unbounded.begin(), idx.Unbounded.end()), xlines);
    EXPECT_DOUBLE_EQ(idx.Box.X0, 0);
    EXPECT_DOUBLE_EQ(idx.Box.Y1, 699.25);
}

TEST(CadSnap, Table)
{
    const QByteArray layers = Layer("HID", -3) + Layer("FRZ", 4, 1);
    const QByteArray block = "0\nBLOCK\n2\nB\n10\n0\n20\n0\n70\n0\n" + Line("0", 0, 0, 2, 0) + "0\nENDBLK\n";
    const QByteArray entities =
        Line("0", 0, 0, 10, 0, 2) + "0\nCIRCLE\n8\n0\n10\n20\n20\n0\n40\n5\n" +
        "0\nARC\n8\n0\n10\n60\n20\n0\n40\n4\n50\n0\n51\n90\n" + Line("0", 40, -5, 52, 7) + Line("0", 40, 5, 56, -11) +
        "0\nINSERT\n2\nB\n8\n0\n10\n100\n20\n100\n50\n90\n" + Line("HID", 0, 20, 10, 20) + Line("FRZ", 0, 30, 10, 30) +
        "0\nPOINT\n8\n0\n10\n70\n20\n70\n" + "0\nTEXT\n8\n0\n10\n80\n20\n80\n40\n1\n1\nT\n";
    const TDrawingPtr d = LoadFromMemory(Drawing(layers, block, entities), QStringLiteral("s.dxf"));
    struct Case { const char *name; TFPoint at; TSnapKind kind; TFPoint expected; };
    const Case cases[] = {
        {"end with Z", {0.1, 0.1, 0}, TSnapKind::End, {0, 0, 2}},
        {"middle", {5, 0.2, 0}, TSnapKind::Middle, {5, 0, 2}},
        {"centre", {20.2, 0.1, 0}, TSnapKind::Centre, {20, 0, 0}},
        {"quadrant", {25.1, 0.3, 0}, TSnapKind::Quadrant, {25, 0, 0}},
        {"arc end", {64.2, 0.1, 0}, TSnapKind::End, {64, 0, 0}},
        {"arc middle", {62.9, 2.7, 0}, TSnapKind::Middle, {60 + 4 * std::cos(0.7853981633974483), 4 * std::sin(0.7853981633974483), 0}},
        {"intersection", {45.2, 0.1, 0}, TSnapKind::Intersection, {45, 0, 0}},
        {"nearest", {3, 0.3, 0}, TSnapKind::Nearest, {3, 0, 2}},
        {"node", {70.3, 69.8, 0}, TSnapKind::Node, {70, 70, 0}},
        {"insertion", {80.2, 80.2, 0}, TSnapKind::Insertion, {80, 80, 0}},
        {"inside an insert", {100.1, 102.1, 0}, TSnapKind::End, {100, 102, 0}},
        {"hidden layer", {0.1, 20.1, 0}, TSnapKind::None, {}},
        {"frozen layer", {5, 30.1, 0}, TSnapKind::None, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TSnapResult r = Snap(*d, c.at, 1);
        ASSERT_EQ(int(r.Kind), int(c.kind));
        if (c.kind == TSnapKind::None)
            continue;
        EXPECT_NEAR(r.Point.X, c.expected.X, 1e-9);
        EXPECT_NEAR(r.Point.Y, c.expected.Y, 1e-9);
        EXPECT_NEAR(r.Point.Z, c.expected.Z, 1e-9);
        ASSERT_TRUE(r.Entity);
    }
    // The entity inside the insert comes with its insert and the transform that places it.
    const TSnapResult in = Snap(*d, {100.1, 102.1, 0}, 1);
    ASSERT_TRUE(in.Insert);
    EXPECT_EQ(in.Insert->Kind, TEntityKind::Insert);
    const TFPoint end = in.Transform.Apply(in.Block->PointsOf(*in.Entity)[1]);
    EXPECT_NEAR(end.X, 100, 1e-9);
    EXPECT_NEAR(end.Y, 102, 1e-9);
}

} // namespace

namespace {

// One INSERT of a block holding a one-unit square, in an array of 100000 x 100000 copies two units apart.
QByteArray HugeArray(double spacing = 2)
{
    const QByteArray block = "0\nBLOCK\n2\nB\n8\n0\n70\n0\n10\n0\n20\n0\n" + Line("0", 0, 0, 1, 0) + Line("0", 1, 0, 1, 1) +
                             Line("0", 1, 1, 0, 1) + Line("0", 0, 1, 0, 0) + "0\nENDBLK\n";
    const QByteArray insert = "0\nINSERT\n8\n0\n2\nB\n10\n0\n20\n0\n70\n100000\n71\n100000\n44\n" +
                              QByteArray::number(spacing) + "\n45\n" + QByteArray::number(spacing) + "\n";
    return Drawing({}, block, insert);
}

int NonWhite(const QImage &img)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += !White(img.pixel(x, y));
    return n;
}

TEST(CadRender, AnArrayOfTenBillionCopiesDrawsFittedZoomedAndSnapsNearTheCursorOnly)
{
    const TDrawingPtr d = LoadFromMemory(HugeArray(), QStringLiteral("array.dxf"));
    EXPECT_EQ(d->ExpandedCount(d->Layouts[0].Block), uint64_t(4) * 100000 * 100000);
    const TFRect e = d->Extents();
    EXPECT_DOUBLE_EQ(e.Right, 199999);
    // Fitted, the copies are far under a pixel: the array is its outline (and with level of detail off, every
    // pixel's worth of copies). Neither visits each copy: a walk of ten billion would not end.
    for (const bool lod : {true, false}) {
        const QImage fitted = Render(*d, e, 200, 200, lod);
        EXPECT_GT(NonWhite(fitted), 300) << lod;
        EXPECT_FALSE(White(fitted.pixel(0, 199))) << lod;
    }
    // Zoomed in on a corner: the copies there are drawn as they are, with white between them.
    const QImage zoomed = Render(*d, Rect(-0.5, -0.5, 9.5, 9.5), 100, 100);
    EXPECT_FALSE(White(zoomed.pixel(5, 95)));
    EXPECT_TRUE(White(zoomed.pixel(10, 90)));
    // The snap looks at the copies near the cursor: the corner of copy (50000, 50000).
    const TSnapResult s = Snap(*d, {100000.1, 100000.1, 0}, 0.3);
    ASSERT_TRUE(s.Found());
    EXPECT_EQ(s.Kind, TSnapKind::End);
    EXPECT_NEAR(s.Point.X, 100000, 1e-9);
    EXPECT_NEAR(s.Point.Y, 100000, 1e-9);
    // A radius taking in millions of copies still answers.
    EXPECT_TRUE(Snap(*d, {100000.1, 100000.1, 0}, 5000).Found());
}

TEST(CadRender, AnArrayPackedCloserThanAPixelStillDrawsWhenItsCopiesAreLarge)
{
    // Copies of one unit square a thousandth apart: 100000 copies a row overlap into a band 101 units long.
    const TDrawingPtr d = LoadFromMemory(HugeArray(0.001), QStringLiteral("dense.dxf"));
    const TFRect e = d->Extents();
    for (const bool lod : {true, false}) {
        const QImage img = Render(*d, e, 200, 200, lod);
        EXPECT_GT(NonWhite(img), 100) << lod;
    }
    EXPECT_TRUE(Snap(*d, {50, 50, 0}, 1).Found());
}

QByteArray NestedDiagonal(int levels)
{
    return cadtest::NestedDiagonalDxf(levels);
}

// The same lines written out one by one, each once.
QByteArray FlatDiagonal(int levels)
{
    QByteArray lines;
    for (int m = 0; m <= 9 * levels; ++m)
        lines += Line("0", 2 * m, m, 2 * m + 1, m + 1);
    return Drawing({}, {}, lines);
}

// Every pixel drawn in one image has one drawn within a pixel of it in the other: the same picture up to where
// sums in another order round a coordinate.
bool SamePicture(const QImage &a, const QImage &b)
{
    const auto near = [](const QImage &img, int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (img.rect().contains(x + dx, y + dy) && !White(img.pixel(x + dx, y + dy)))
                    return true;
        return false;
    };
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if ((!White(a.pixel(x, y)) && !near(b, x, y)) || (!White(b.pixel(x, y)) && !near(a, x, y)))
                return false;
    return true;
}

TRenderStats RenderWith(const TCADDrawing &d, const TFRect &source, QImage &img, const TRenderOptions &o = {})
{
    img.fill(Qt::gray);
    QPainter p(&img);
    return DrawRect(p, d, source, QRectF(0, 0, img.width(), img.height()), o);
}

TEST(CadRender, NestedBlocksDrawWhatAPlainWalkDrawsAndCostWhatTheyShow)
{
    // Three levels: a walk of every copy is small enough to draw the same picture from; twelve: 10^12 copies, the
    // cost of a frame goes with the places the copies stand, not with the copies.
    struct Case { int levels; uint64_t maxVisits; };
    for (const Case c : {Case{3, 4000}, Case{12, 60000}}) {
        const TDrawingPtr nested = LoadFromMemory(NestedDiagonal(c.levels), QStringLiteral("nested.dxf"));
        const TDrawingPtr flat = LoadFromMemory(FlatDiagonal(c.levels), QStringLiteral("flat.dxf"));
        ASSERT_TRUE(nested && flat);
        const TFRect e = nested->Extents();
        EXPECT_DOUBLE_EQ(e.Right, 18 * c.levels + 1) << c.levels;
        for (const bool lod : {true, false}) {
            TRenderOptions o;
            o.LevelOfDetail = lod;
            QImage a(640, 480, QImage::Format_RGB32), b(640, 480, QImage::Format_RGB32);
            const TRenderStats s = RenderWith(*nested, e, a, o);
            RenderWith(*flat, e, b, o);
            EXPECT_TRUE(s.Complete) << c.levels << lod;
            EXPECT_LE(s.Visits, c.maxVisits) << c.levels << lod;
            EXPECT_GT(NonWhite(a), 300) << c.levels << lod;
            EXPECT_TRUE(SamePicture(a, b)) << c.levels << lod;
        }
        // The snap finds what it finds on the flat lines, searching each place once.
        for (const double radius : {0.5, 20.0}) {
            const TSnapResult n = Snap(*nested, {2 * 9 + 0.1, 9 + 0.1, 0}, radius), f = Snap(*flat, {2 * 9 + 0.1, 9 + 0.1, 0}, radius);
            ASSERT_TRUE(n.Found() && f.Found()) << c.levels << radius;
            EXPECT_EQ(n.Kind, f.Kind) << c.levels << radius;
            EXPECT_NEAR(n.Point.X, f.Point.X, 1e-9) << c.levels << radius;
            EXPECT_NEAR(n.Point.Y, f.Point.Y, 1e-9) << c.levels << radius;
        }
    }
    // Where the walk is small it is drawn copy by copy: every line of the thousand.
    const TDrawingPtr small = LoadFromMemory(NestedDiagonal(3), QStringLiteral("nested.dxf"));
    QImage img(640, 480, QImage::Format_RGB32);
    EXPECT_GE(RenderWith(*small, small->Extents(), img).Visits, 1000u);
}

TEST(CadRender, ABudgetBoundsWhatAFrameVisitsAndSaysWhatItLeftUndrawn)
{
    const TDrawingPtr dense = LoadFromMemory(HugeArray(0.001), QStringLiteral("dense.dxf"));
    const TDrawingPtr nested = LoadFromMemory(NestedDiagonal(12), QStringLiteral("nested.dxf"));
    // Copies of one-unit squares a thousandth apart, one unit in view: four million copies meet the view, each
    // larger than it.
    const TFRect unit = Rect(50, 50, 51, 51);
    struct Case { const char *name; const TCADDrawing *d; TFRect view; uint64_t budget; bool complete; };
    const Case cases[] = {
        {"dense array, one unit", dense.get(), unit, TRenderOptions::kDefaultVisitBudget, false},
        {"dense array, one unit, small budget", dense.get(), unit, 50000, false},
        {"dense array fitted", dense.get(), dense->Extents(), TRenderOptions::kDefaultVisitBudget, true},
        {"nested, a budget under its places", nested.get(), nested->Extents(), 300, false},
    };
    for (const Case &c : cases) {
        for (const bool lod : {true, false}) {
            TRenderOptions o;
            o.LevelOfDetail = lod;
            o.VisitBudget = c.budget;
            QImage img(480, 480, QImage::Format_RGB32);
            const TRenderStats s = RenderWith(*c.d, c.view, img, o);
            // Past the budget only the copies of the blocks already entered are looked at, each once.
            EXPECT_LE(s.Visits, c.budget + c.budget / 10 + 100) << c.name << lod;
            EXPECT_EQ(s.Complete, c.complete) << c.name << lod;
            EXPECT_GT(NonWhite(img), 1000) << c.name << lod;
        }
    }
    // The zoomed array shows its squares' edges as lines across the view, with white between them.
    QImage img(480, 480, QImage::Format_RGB32);
    RenderWith(*dense, unit, img);
    EXPECT_GT(NonWhite(img), 480 * 480 / 10);
    EXPECT_GT(480 * 480 - NonWhite(img), 480 * 480 / 10);
}

TEST(CadRender, APaintStopsWhenCancelled)
{
    const TDrawingPtr dense = LoadFromMemory(HugeArray(0.001), QStringLiteral("dense.dxf"));
    const std::atomic<bool> cancel{true};
    TRenderOptions o;
    o.Cancel = &cancel;
    QImage img(480, 480, QImage::Format_RGB32);
    const TRenderStats s = RenderWith(*dense, Rect(50, 50, 51, 51), img, o);
    EXPECT_TRUE(s.Cancelled);
    EXPECT_LE(s.Visits, 4096u);
}

// A paint device that draws nothing and counts what it is asked to draw: lines, points, the vertices of polygons
// and paths, glyphs. What a paint costs, measured apart from the renderer's own count.
class TWorkCounter : public QPaintEngine
{
public:
    TWorkCounter() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &) override {}
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override { ++Work; }
    void drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) override { ++Work; }
    void drawPath(const QPainterPath &path) override { Work += uint64_t(path.elementCount()); }
    void drawPolygon(const QPointF *, int n, PolygonDrawMode) override { Work += uint64_t(n); }
    void drawLines(const QLineF *, int n) override { Work += uint64_t(n); }
    void drawPoints(const QPointF *, int n) override { Work += uint64_t(n); }
    void drawRects(const QRectF *, int n) override { Work += uint64_t(n); }
    void drawTextItem(const QPointF &, const QTextItem &item) override { Work += uint64_t(item.text().size()); }
    Type type() const override { return QPaintEngine::User; }

    uint64_t Work = 0;
};

// A paint device of `width` x `height` pixels at 96 dpi that hands everything to its engine.
template <class E> class TEngineDevice : public QPaintDevice
{
public:
    TEngineDevice(int width, int height) : fWidth(width), fHeight(height) {}
    QPaintEngine *paintEngine() const override { return &Engine; }
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return fWidth;
        case PdmHeight: return fHeight;
        case PdmWidthMM: return fWidth * 254 / 960;
        case PdmHeightMM: return fHeight * 254 / 960;
        case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return 96;
        case PdmDepth: return 32;
        case PdmNumColors: return INT_MAX;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
        default: return 0;
        }
    }
    mutable E Engine;

private:
    int fWidth, fHeight;
};

QByteArray Block(const char *name, const QByteArray &body)
{
    return QByteArray("0\nBLOCK\n2\n") + name + "\n8\n0\n70\n0\n10\n0\n20\n0\n" + body + "0\nENDBLK\n";
}

QByteArray Array(const char *block, int columns, int rows, double spacing)
{
    return QByteArray("0\nINSERT\n8\n0\n2\n") + block + "\n10\n0\n20\n0\n70\n" + QByteArray::number(columns) +
           "\n71\n" + QByteArray::number(rows) + "\n44\n" + QByteArray::number(spacing) + "\n45\n" +
           QByteArray::number(spacing) + "\n";
}

// Model space of `lines` vertical lines, and a sheet of `views` views each showing all of them.
QByteArray ManyViews(int lines, int views)
{
    QByteArray entities;
    for (int i = 0; i < lines; ++i)
        entities += Line("0", i, 0, i, 100);
    for (int i = 0; i < views; ++i)
        entities += "0\nVIEWPORT\n8\n0\n67\n1\n10\n" + QByteArray::number(5 + 11 * (i % 20)) + "\n20\n" +
                    QByteArray::number(5 + 11 * (i / 20)) + "\n40\n10\n41\n10\n68\n1\n69\n" + QByteArray::number(i + 2) +
                    "\n12\n" + QByteArray::number(lines / 2) + "\n22\n50\n45\n" + QByteArray::number(2 * lines) + "\n";
    return "0\nSECTION\n2\nHEADER\n9\n$TILEMODE\n70\n0\n0\nENDSEC\n" + Drawing({}, {}, entities);
}

// A hatch over a square of `side` units whose pattern has `families` line families `spacing` apart.
QByteArray ManyFamilies(double side, int families, double spacing)
{
    QByteArray h = "0\nHATCH\n8\n0\n2\nMANY\n70\n0\n91\n1\n92\n2\n72\n0\n73\n1\n93\n4\n10\n0\n20\n0\n10\n" +
                   QByteArray::number(side) + "\n20\n0\n10\n" + QByteArray::number(side) + "\n20\n" +
                   QByteArray::number(side) + "\n10\n0\n20\n" + QByteArray::number(side) + "\n97\n0\n75\n0\n76\n1\n78\n" +
                   QByteArray::number(families) + "\n";
    for (int i = 0; i < families; ++i) {
        const double a = 180.0 * i / families * M_PI / 180;
        h += "53\n" + QByteArray::number(180.0 * i / families) + "\n43\n0\n44\n0\n45\n" +
             QByteArray::number(-std::sin(a) * spacing) + "\n46\n" + QByteArray::number(std::cos(a) * spacing) + "\n79\n0\n";
    }
    return Drawing({}, {}, h);
}

// A hatch over a square of a millionth of a unit whose pattern lines, a ten-millionth apart, are numbered from a
// base point far away.
QByteArray FarPattern()
{
    return Drawing({}, {}, "0\nHATCH\n8\n0\n2\nFAR\n70\n0\n91\n1\n92\n2\n72\n0\n73\n1\n93\n4\n10\n0\n20\n0\n"
                           "10\n1e-6\n20\n0\n10\n1e-6\n20\n1e-6\n10\n0\n20\n1e-6\n97\n0\n75\n0\n76\n1\n78\n1\n"
                           "53\n0\n43\n1e14\n44\n1e14\n45\n0\n46\n1e-7\n79\n0\n");
}

// A polyline of `vertices` zigzagging across a 10-unit square, in an array of 10 x 10 copies 20 units apart.
QByteArray LongPolylines(int vertices)
{
    QByteArray p = "0\nLWPOLYLINE\n8\n0\n90\n" + QByteArray::number(vertices) + "\n70\n0\n";
    for (int i = 0; i < vertices; ++i)
        p += "10\n" + QByteArray::number(10.0 * i / vertices) + "\n20\n" + QByteArray::number(i % 2 * 10) + "\n";
    return Drawing({}, Block("P", p), Array("P", 10, 10, 20));
}

// What is costly to draw counts in the budget as what it costs, not as one visit: a paint's work stays within a
// few times its budget whatever the file holds, and a paint cut short says so.
TEST(CadRender, WhatAPaintDrawsStaysWithinItsBudgetWhateverItDraws)
{
    const QByteArray text = "0\nTEXT\n8\n0\n10\n0\n20\n0\n40\n1\n1\nHELLO WORLD\n";
    struct Case
    {
        const char *name;
        QByteArray dxf;
        std::optional<TFRect> view;
        bool lod;
        bool complete;
        uint64_t budget = 20000;
    };
    // Twelve levels of ten copies along a diagonal with a text at the bottom: 10^12 texts at 109 places.
    QByteArray nestedText = NestedDiagonal(12);
    nestedText.replace("0\nLINE\n8\n0\n10\n0\n20\n0\n30\n0\n11\n1\n21\n1\n31\n0\n", text);
    const Case cases[] = {
        // Every view draws the model again: two hundred views of a thousand lines.
        {"views of the model", ManyViews(1000, 200), {}, true, false},
        {"views of the model, in full", ManyViews(1000, 200), {}, false, false},
        // An array of arrays of texts: each text is a dozen glyphs.
        {"arrays of texts, in full",
         Drawing({}, Block("T", text) + Block("U", Array("T", 1000, 1000, 10)), Array("U", 1000, 1000, 1)), {},
         false, false},
        // Forty families of pattern lines, each under the count a family may have: a hundred and forty thousand.
        {"hatch of many families", ManyFamilies(100, 40, 0.04), Rect(0, 0, 8, 6), true, true},
        // Lines numbered from 10^21 on, where adding one to a line's number leaves it as it was.
        {"pattern from far away", FarPattern(), {}, true, true},
        // A hundred copies of a polyline of twenty thousand vertices, each copy some thirty pixels wide.
        {"long polylines", LongPolylines(20000), {}, true, false},
        // Each text drawn once where it stands: all of them within the paint's usual budget.
        {"nested texts, in full", nestedText, {}, false, true, TRenderOptions::kDefaultVisitBudget},
    };
    for (const Case &c : cases) {
        const uint64_t budget = c.budget;
        const TDrawingPtr d = LoadFromMemory(c.dxf, QStringLiteral("costly.dxf"));
        TEngineDevice<TWorkCounter> device(640, 480);
        TRenderStats s;
        {
            QPainter p(&device);
            TRenderOptions o;
            o.LevelOfDetail = c.lod;
            o.VisitBudget = budget;
            s = DrawRect(p, *d, c.view ? *c.view : d->Extents(), QRectF(0, 0, 640, 480), o);
        }
        EXPECT_LE(device.Engine.Work, 5 * budget + 1000) << c.name;
        EXPECT_GT(device.Engine.Work, 0u) << c.name;
        EXPECT_EQ(s.Complete, c.complete) << c.name;
    }
}

} // namespace

namespace {

// A paint device that keeps the font and text of every text item drawn on it, and draws nothing.
class TTextRecorder : public QPaintEngine
{
public:
    TTextRecorder() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &) override {}
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawPath(const QPainterPath &) override {}
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawLines(const QLineF *, int) override {}
    void drawRects(const QRectF *, int) override {}
    void drawTextItem(const QPointF &, const QTextItem &item) override { Items.emplace_back(item.font(), item.text()); }
    Type type() const override { return QPaintEngine::User; }

    std::vector<std::pair<QFont, QString>> Items;
};

struct TTextDevice : TEngineDevice<TTextRecorder>
{
    TTextDevice() : TEngineDevice(2000, 2000) {}
};

bool Covers(const QFont &font, const QString &text)
{
    QFont f = font;
    f.setPixelSize(64);
    const QRawFont raw = QRawFont::fromFont(f);
    const QList<uint> chars = text.toUcs4();
    return raw.isValid() && std::all_of(chars.begin(), chars.end(), [&](uint c) { return c < 0x20 || raw.supportsCharacter(c); });
}

// A character the family's stand-in lacks and some installed font has; empty when the machine has none.
QString Borrowed(const QString &family)
{
    QFont f(family);
    f.setStyleStrategy(QFont::NoFontMerging);
    const QStringList families = QFontDatabase::families();
    // A CJK or Indic letter, tolerance symbols, a circled digit, mathematical bold A (beyond 16 bits).
    for (const char32_t c : {U'\u4E2D', U'\u0915', U'\u27C2', U'\u2A09', U'\u24EA', U'\U0001D400'}) {
        const QString s = QString::fromUcs4(&c, 1);
        if (!Covers(f, s) &&
            std::any_of(families.begin(), families.end(), [&](const QString &other) { return Covers(QFont(other), s); }))
            return s;
    }
    return {};
}

} // namespace

// Text is drawn with fonts of its own pixel size up to 64 pixels, and of 64 pixels scaled to its height above: its
// letters keep their height and their proportions on both sides.
TEST(CadRender, TextKeepsItsHeightAndShapeAtEverySize)
{
    struct Box
    {
        int Width, Height;
    };
    const auto inkOf = [](double height, const QString &text) {
        tvxlfixtures::TDxfWriter w(0, true);
        w.Text(QStringLiteral("0"), 10, 10, height, text);
        const TDrawingPtr d = LoadFromMemory(w.Finish(), QStringLiteral("/tmp/text.dxf"));
        // The writer's code page has no room for other scripts: the text as a reader decodes it.
        d->Blocks[size_t(d->Layouts[size_t(d->CurrentLayout)].Block)].Texts.at(0).Text = text;
        // One drawing unit to a pixel.
        const int side = int(height * 4 + 40);
        const QImage img = Render(*d, Rect(0, 0, side, side), side, side, false);
        int x0 = side, x1 = -1, y0 = side, y1 = -1;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                if (!White(img.pixel(x, y)))
                    x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        return Box{x1 - x0 + 1, y1 - y0 + 1};
    };
    const Box reference = inkOf(20, QStringLiteral("EHE"));
    ASSERT_GT(reference.Height, 15);
    const double aspect = double(reference.Width) / reference.Height;
    for (const double h : {22.0, 23.5, 31.0, 45.0, 47.0, 150.0, 300.0}) {
        const Box b = inkOf(h, QStringLiteral("EHE"));
        EXPECT_NEAR(double(b.Height) / h, double(reference.Height) / 20, 0.06) << h;
        EXPECT_NEAR(double(b.Width) / b.Height, aspect, 0.06 * aspect) << h;
    }
    // A text with a character the drawing's font lacks is drawn from one font that has it, scaled to its height:
    // still as tall, and its letters as wide, at every height.
    const QString borrowed = Borrowed(QStringLiteral("DejaVu Sans"));
    if (borrowed.isEmpty())
        GTEST_SKIP() << "no installed font has a character DejaVu Sans lacks";
    const QString mixed = QStringLiteral("EHE") + borrowed;
    const Box mixedReference = inkOf(20, mixed);
    for (const double h : {12.0, 20.0, 31.0, 47.0, 150.0}) {
        const Box b = inkOf(h, mixed);
        EXPECT_NEAR(double(b.Height) / h, double(mixedReference.Height) / 20, 0.08 * mixedReference.Height / 20) << h;
        EXPECT_NEAR(double(b.Width) / h, double(mixedReference.Width) / 20, 0.08 * mixedReference.Width / 20) << h;
    }
}


// A drawing names its fonts itself, and Qt's fallback for a character a font lacks searches all installed fonts
// again for every family and script it is asked for (tens of milliseconds each). Every text is therefore drawn
// from one font without Qt's fallbacks: its own family's when that has the characters, else an installed one that
// has them, else its own with the characters missing. A drawing of forty families the machine lacks draws so.
TEST(CadRender, TextOfFamiliesTheMachineLacksIsDrawnFromOneFontThatHasItsCharacters)
{
    const QString lacking = QStringLiteral("No Such Family");
    // A character the family's stand-in lacks and some installed font has, where the machine has one.
    const QString borrowed = Borrowed(lacking);
    const QString unassigned = QString(QChar(0x0378));
    struct Case
    {
        QString Text;
        bool Coverable; // some installed font has every character
    };
    std::vector<Case> cases = {{QStringLiteral("EHE"), true},
                               {QStringLiteral("EH") + QChar(0x0915) + QChar(0x0E01), false},
                               {QStringLiteral("EHE") + unassigned, false}};
    if (!borrowed.isEmpty())
        cases.push_back({QStringLiteral("EHE") + borrowed, true});
    else
        std::cout << "no installed font has a character the stand-in lacks: that case is left out\n";

    // Each case in ten families of its own: forty families the machine lacks in all.
    const int families = 10;
    int family = 0;
    for (const Case &k : cases) {
        tvxlfixtures::TDxfWriter w(0, true);
        for (int i = 0; i < families; ++i)
            w.Text(QStringLiteral("0"), 10, 10 + 30 * i, 20, QStringLiteral("x"));
        const TDrawingPtr d = LoadFromMemory(w.Finish(), QStringLiteral("/tmp/fonts.dxf"));
        TBlock &b = d->Blocks[size_t(d->Layouts[size_t(d->CurrentLayout)].Block)];
        ASSERT_EQ(b.Texts.size(), size_t(families));
        for (int i = 0; i < families; ++i, ++family) {
            TTextStyle s;
            s.Name = QString::number(family);
            s.Family = lacking + QLatin1Char(' ') + QString::number(family);
            d->TextStyles.push_back(s);
            b.Texts[size_t(i)].Style = int(d->TextStyles.size()) - 1;
            b.Texts[size_t(i)].Text = k.Text; // as a reader decodes it
        }
        TTextDevice device;
        {
            QPainter p(&device);
            TRenderOptions o;
            o.LevelOfDetail = false;
            DrawRect(p, *d, Rect(0, 0, 2000, 2000), QRectF(0, 0, 2000, 2000), o);
        }
        // A text may come as several items, one per script, all in the text's one font.
        const auto &items = device.Engine.Items;
        const std::string what = k.Text.toUtf8().toHex().toStdString();
        ASSERT_GE(items.size(), size_t(families)) << what;
        for (const auto &[font, text] : items) {
            EXPECT_TRUE(font.styleStrategy() & QFont::NoFontMerging) << what << " " << font.family().toStdString();
            if (k.Coverable) {
                EXPECT_TRUE(Covers(font, k.Text)) << what << " " << font.family().toStdString();
            }
            if (&k == &cases[0]) {
                EXPECT_TRUE(font.family().startsWith(lacking)) << "a text its family's stand-in has keeps that family";
            }
        }
    }
}
