// The drawing navigator: its view arithmetic (fit, scale about a point, limits), its conversions, the tiles a view
// is made of (rendered on several threads, rendered ahead for pans and wheel steps, each view compared with a full
// render), state flags and update brackets.
#include "platform/cad/load.h"
#include "platform/cad/navigator.h"
#include "platform/cad/render.h"
#include "platform/common/numbers.h"

#include "cad_test_util.h"
#include "fixtures/dxf_writer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QTest>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

using namespace cad;

namespace {

// A 1000 x 500 unit drawing in inches: a frame, diagonals and a grid of circles, so that every strip holds ink.
TDrawingPtr Sample()
{
    tvxlfixtures::TDxfWriter w(1, true);
    w.Layer(QStringLiteral("A"), 1);
    w.Polyline(QStringLiteral("A"), {{0, 0}, {1000, 0}, {1000, 500}, {0, 500}}, true);
    w.Line(QStringLiteral("A"), 0, 0, 1000, 500);
    w.Line(QStringLiteral("A"), 0, 500, 1000, 0);
    for (int x = 25; x < 1000; x += 50)
        for (int y = 25; y < 500; y += 50)
            w.Circle(QStringLiteral("0"), x, y, 10 + (x + y) % 13);
    return LoadFromMemory(w.Finish(), QStringLiteral("/tmp/sample.dxf"));
}

TDrawingPtr OnePoint()
{
    tvxlfixtures::TDxfWriter w(0, true);
    w.Line(QStringLiteral("0"), 5, 5, 5, 5);
    return LoadFromMemory(w.Finish(), QStringLiteral("/tmp/point.dxf"));
}

TDrawingPtr Empty()
{
    tvxlfixtures::TDxfWriter w(0, true);
    return LoadFromMemory(w.Finish(), QStringLiteral("/tmp/empty.dxf"));
}

int InkPixels(const QImage &a)
{
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += (a.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
    return n;
}

// Ink pixels of a with no pixel of the same colour in b within one pixel.
int UnmatchedInk(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return a.width() * a.height() + 1;
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb c = a.pixel(x, y) & 0xFFFFFF;
            if (c == 0xFFFFFF)
                continue;
            bool found = false;
            for (int v = std::max(0, y - 1); v <= std::min(b.height() - 1, y + 1) && !found; ++v)
                for (int u = std::max(0, x - 1); u <= std::min(b.width() - 1, x + 1) && !found; ++u)
                    found = (b.pixel(u, v) & 0xFFFFFF) == c;
            n += !found;
        }
    return n;
}

class NavigatorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        nav.resize(400, 400);
        nav.SetDrawing(Sample());
        nav.FitToSize();
    }
    TDrawingNavigator nav;
};

TEST_F(NavigatorTest, FitCentresTheDrawingAtTheScaleOfItsLongerSide)
{
    EXPECT_DOUBLE_EQ(nav.Scale(), 0.4);
    const TFRect p = nav.PictureRect2D();
    EXPECT_DOUBLE_EQ(p.Left, 0);
    EXPECT_DOUBLE_EQ(p.Right, 400);
    EXPECT_DOUBLE_EQ(p.Top, 100);
    EXPECT_DOUBLE_EQ(p.Bottom, 300);
    EXPECT_EQ(nav.PictureRectCenter(), QPoint(200, 200));
    // Drawing Y grows upwards: the drawing's top edge is the picture's top.
    EXPECT_EQ(nav.GetPoint(TFPoint{0, 500, 0}), QPoint(0, 100));
    EXPECT_EQ(nav.GetPoint(TFPoint{1000, 0, 0}), QPoint(400, 300));
    const TFPoint d = nav.ScreenToDrawing(QPointF(123.5, 222.25));
    const QPointF back = nav.DrawingToScreen(d);
    EXPECT_NEAR(back.x(), 123.5, 1e-9);
    EXPECT_NEAR(back.y(), 222.25, 1e-9);
}

TEST_F(NavigatorTest, ScalingKeepsTheFixedPointsDrawingPoint)
{
    const QPointF at(37, 251);
    const TFPoint before = nav.ScreenToDrawing(at);
    nav.AlterScale(3, false, at);
    EXPECT_DOUBLE_EQ(nav.Scale(), 1.2);
    const TFPoint after = nav.ScreenToDrawing(at);
    EXPECT_NEAR(after.X, before.X, 1e-9);
    EXPECT_NEAR(after.Y, before.Y, 1e-9);
    nav.AlterScale(2, true, at);
    EXPECT_DOUBLE_EQ(nav.Scale(), 2);
    EXPECT_NEAR(nav.ScreenToDrawing(at).X, before.X, 1e-9);
    // Nonsense factors change nothing.
    for (const double f : {0.0, -1.0, std::nan(""), double(INFINITY)}) {
        nav.AlterScale(f, false, at);
        EXPECT_DOUBLE_EQ(nav.Scale(), 2) << f;
    }
}

TEST_F(NavigatorTest, ZoomingInStopsBeforePixelCoordinatesOverflow)
{
    nav.AlterScale(1e300, true, QPointF(200, 200));
    EXPECT_DOUBLE_EQ(nav.Scale(), nav.MaxScale());
    EXPECT_LT(nav.PictureRect2D().Right - nav.PictureRect2D().Left, double(kDeviceCoordLimit));
    // A point far off the view saturates at the device limit.
    const QPoint far = nav.GetPoint(TFPoint{1e200, -1e200, 0});
    EXPECT_EQ(far, QPoint(kDeviceCoordLimit, kDeviceCoordLimit));
    const TRect r = nav.PictureRect();
    EXPECT_LE(std::abs(r.Left), kDeviceCoordLimit);
    EXPECT_LE(std::abs(r.Right), kDeviceCoordLimit);
}

TEST(Navigator, DrawingsWithoutExtentFitWithoutDividingByZero)
{
    for (const TDrawingPtr &d : {OnePoint(), Empty()}) {
        TDrawingNavigator nav;
        nav.resize(300, 200);
        nav.SetDrawing(d);
        nav.FitToSize();
        EXPECT_TRUE(std::isfinite(nav.Scale()));
        EXPECT_GT(nav.Scale(), 0);
        const TFRect p = nav.PictureRect2D();
        for (const double v : {p.Left, p.Top, p.Right, p.Bottom})
            EXPECT_TRUE(std::isfinite(v));
        EXPECT_TRUE(std::isfinite(nav.ScreenToDrawing(QPointF(10, 10)).X));
        nav.AlterScale(1e300, true, QPointF(0, 0));
        EXPECT_TRUE(std::isfinite(nav.Scale()));
        nav.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&nav));
        nav.repaint(); // renders without trouble
    }
}

TEST_F(NavigatorTest, APanRendersOnlyWhatItUncoversAsAFullRenderWould)
{
    nav.AlterScale(3, false, QPointF(200, 200));
    nav.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&nav));
    nav.repaint();
    const uint64_t renders = nav.RenderCount();
    struct Move { int dx, dy; } moves[] = {{17, 0}, {0, -23}, {-40, 31}, {5, 5}};
    for (const Move &m : moves) {
        nav.MovePictureRect(m.dx, m.dy);
        nav.repaint();
        const QImage panned = nav.Buffer().copy();
        nav.InvalidateDrawing();
        nav.repaint();
        const QImage full = nav.Buffer().copy();
        EXPECT_GT(InkPixels(full), 2000);
        // A slanted line clipped at a tile's edge may step a pixel aside, and its last pixel at the edge may go.
        EXPECT_LE(UnmatchedInk(panned, full), 3) << m.dx << "," << m.dy;
        EXPECT_LE(UnmatchedInk(full, panned), 3) << m.dx << "," << m.dy;
    }
    // Each pan rendered the tiles it uncovered at most once, each invalidation one whole view.
    EXPECT_LE(nav.RenderCount() - renders, uint64_t(4 * 3));
}

TEST(Navigator, ALargeViewRenderedAsTilesOnSeveralThreadsMatchesOneRender)
{
    TDrawingNavigator nav;
    nav.resize(1000, 700); // more tiles than threads
    nav.SetDrawing(Sample());
    nav.FitToSize();
    nav.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&nav));
    nav.repaint();
    QImage one(nav.size(), QImage::Format_RGB32);
    {
        QPainter p(&one);
        const TFPoint tl = nav.ScreenToDrawing(QPointF(0, 0)), br = nav.ScreenToDrawing(QPointF(1000, 700));
        DrawRect(p, *nav.Drawing(), TFRect{tl.X, tl.Y, 0, br.X, br.Y, 0}, QRectF(0, 0, 1000, 700));
    }
    EXPECT_GT(InkPixels(one), 5000);
    EXPECT_EQ(UnmatchedInk(nav.Buffer(), one), 0);
    EXPECT_EQ(UnmatchedInk(one, nav.Buffer()), 0);
}

// A navigator whose view is zoomed by steps of 1.25 either way, as a wheel does.
class TWheelNavigator : public TDrawingNavigator
{
public:
    void Notch(bool in, const QPointF &at)
    {
        PixelAlignedZoom = true;
        AlterScale(in ? 1.25 : 0.8, false, at);
        PixelAlignedZoom = false;
    }

protected:
    std::vector<double> LikelyZoomFactors() const override { return {1.25, 0.8}; }
};

QImage DirectRender(const TDrawingNavigator &nav)
{
    QImage one(nav.size(), QImage::Format_RGB32);
    QPainter p(&one);
    const TFPoint tl = nav.ScreenToDrawing(QPointF(0, 0)), br = nav.ScreenToDrawing(QPointF(nav.width(), nav.height()));
    DrawRect(p, *nav.Drawing(), TFRect{tl.X, tl.Y, 0, br.X, br.Y, 0}, QRectF(0, 0, nav.width(), nav.height()));
    return one;
}

// The sample fitted in a 600 x 400 view, shown and painted once; false when the window never showed.
bool ShowSampleFitted(TDrawingNavigator &nav)
{
    nav.resize(600, 400);
    nav.SetDrawing(Sample());
    nav.FitToSize();
    nav.show();
    if (!QTest::qWaitForWindowExposed(&nav))
        return false;
    nav.repaint();
    return true;
}

TEST(Navigator, WheelStepsAndPansShowTilesRenderedAheadAsADirectRenderWould)
{
    TWheelNavigator nav;
    nav.RenderAheadAbove = 0; // this small drawing renders fast: ahead all the same
    nav.ProvisionalAbove = -1;
    ASSERT_TRUE(ShowSampleFitted(nav));
    nav.FinishRenderingAhead();
    EXPECT_GT(nav.TilesRenderedAhead(), 0u);
    struct Step
    {
        const char *What;
        std::function<void()> Do;
    } steps[] = {
        {"in at a corner", [&] { nav.Notch(true, QPointF(3.5, 2.25)); }},
        {"in off centre", [&] { nav.Notch(true, QPointF(437.3, 251.9)); }},
        {"pan", [&] { nav.MovePictureRect(-200, 130); }},
        {"out at the other corner", [&] { nav.Notch(false, QPointF(599, 399)); }},
        {"pan back", [&] { nav.MovePictureRect(250, -250); }},
        {"out at the centre", [&] { nav.Notch(false, QPointF(300, 200)); }},
        {"out beyond the drawing", [&] { nav.Notch(false, QPointF(10, 390)); }},
    };
    for (const Step &s : steps) {
        const uint64_t renders = nav.RenderCount();
        s.Do();
        nav.repaint();
        // Shown from tiles made before the step.
        EXPECT_EQ(nav.RenderCount(), renders) << s.What;
        const QImage direct = DirectRender(nav);
        EXPECT_GT(InkPixels(direct), 1000) << s.What;
        EXPECT_LE(UnmatchedInk(nav.Buffer(), direct), 3) << s.What;
        EXPECT_LE(UnmatchedInk(direct, nav.Buffer()), 3) << s.What;
        nav.FinishRenderingAhead();
        // The tiles kept stay within three views' worth (a view of 600 x 400 and its ring meet up to 6 x 5).
        EXPECT_LE(nav.TilesKept(), size_t(3 * 6 * 5)) << s.What;
    }
    // A zoom elsewhere than the wheel's steps renders its view.
    const uint64_t renders = nav.RenderCount();
    nav.AlterScale(1.7, false, QPointF(123.4, 56.7));
    nav.repaint();
    EXPECT_EQ(nav.RenderCount(), renders + 1);
    EXPECT_LE(UnmatchedInk(nav.Buffer(), DirectRender(nav)), 3);
}

TEST(Navigator, ADrawingRenderedFastGetsNothingAheadAndKeepsOnlyTheTilesAroundItsView)
{
    TWheelNavigator nav;
    nav.RenderAheadAbove = 1e9;
    nav.ProvisionalAbove = -1; // every notch rendered before it shows, however slow the build
    nav.resize(600, 400);
    nav.SetDrawing(Sample());
    nav.FitToSize();
    nav.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&nav));
    for (int i = 0; i < 6; ++i) {
        nav.Notch(i < 3, QPointF(100 + 50 * i, 120));
        nav.repaint();
        EXPECT_FALSE(nav.RenderingAhead());
        EXPECT_LE(nav.TilesKept(), size_t(6 * 5)) << i;
        EXPECT_LE(UnmatchedInk(nav.Buffer(), DirectRender(nav)), 3) << i;
    }
    EXPECT_EQ(nav.TilesRenderedAhead(), 0u);
}

TEST_F(NavigatorTest, AChangedDrawingIsRenderedAgainNotShownFromOldTiles)
{
    nav.RenderAheadAbove = 0;
    nav.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&nav));
    nav.repaint();
    nav.FinishRenderingAhead();
    const auto redPixels = [&] {
        int n = 0;
        for (int y = 0; y < nav.Buffer().height(); ++y)
            for (int x = 0; x < nav.Buffer().width(); ++x)
                n += (nav.Buffer().pixel(x, y) & 0xFFFFFF) == 0xFF0000;
        return n;
    };
    EXPECT_GT(redPixels(), 100); // the frame and diagonals of layer A
    for (TLayer &l : nav.Drawing()->Layers)
        if (l.Name == QStringLiteral("A"))
            l.Visible = false;
    nav.InvalidateDrawing();
    nav.repaint();
    EXPECT_EQ(redPixels(), 0);
    EXPECT_LE(UnmatchedInk(nav.Buffer(), DirectRender(nav)), 0);
}

// A drawing the view goes back to after showing another: unchanged, its tiles come back with it and nothing is
// rendered; changed meanwhile (by whatever holds it: another view, the layer panel, an edit), it is rendered again
// and shows as a direct render does, never as it was.
TEST(Navigator, ADrawingShownAgainShowsItsKeptTilesUnlessItChangedWhileHidden)
{
    const auto layer = [](TCADDrawing &d, const char *name) -> TLayer & {
        return d.Layers[size_t(d.LayerIndex(QString::fromLatin1(name)))];
    };
    struct Change
    {
        const char *What;
        std::function<void(TCADDrawing &)> Do; // null: none
    } changes[] = {
        {"none", nullptr},
        {"a layer switched off", [&](TCADDrawing &d) { d.StopReaders(), layer(d, "A").Visible = false; }},
        {"a layer frozen", [&](TCADDrawing &d) { d.StopReaders(), layer(d, "0").Frozen = true; }},
        {"a layer's colour", [&](TCADDrawing &d) { d.StopReaders(), layer(d, "A").Colour = 3; }},
        {"colours off", [](TCADDrawing &d) { d.StopReaders(), d.Display.Colour = false; }},
        {"a black background", [](TCADDrawing &d) {
             d.StopReaders();
             d.Display.Background = 0;
             d.Display.DefaultColour = 0xFFFFFF;
         }},
        {"an entity added", [](TCADDrawing &d) {
             TEntity e;
             e.Kind = TEntityKind::Line;
             e.Colour = 5;
             d.AddEntity(0, e, {{0, 250, 0}, {1000, 250, 0}});
         }},
    };
    for (const Change &c : changes) {
        SCOPED_TRACE(c.What);
        TDrawingNavigator nav;
        nav.resize(400, 300);
        const TDrawingPtr drawing = Sample();
        nav.SetDrawing(drawing);
        nav.FitToSize();
        nav.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&nav));
        nav.repaint();
        const QImage before = nav.Buffer().copy();
        nav.SetDrawing(OnePoint());
        nav.FitToSize();
        nav.repaint();
        if (c.Do)
            c.Do(*drawing);
        const uint64_t renders = nav.RenderCount();
        nav.SetDrawing(drawing);
        nav.FitToSize();
        nav.repaint();
        if (!c.Do) {
            EXPECT_EQ(nav.RenderCount(), renders);
            EXPECT_EQ(nav.Buffer(), before);
            continue;
        }
        EXPECT_EQ(nav.RenderCount(), renders + 1);
        EXPECT_NE(nav.Buffer(), before);
        const QImage direct = DirectRender(nav);
        EXPECT_EQ(UnmatchedInk(nav.Buffer(), direct), 0);
        EXPECT_EQ(UnmatchedInk(direct, nav.Buffer()), 0);
    }
}

// A drawing made where a freed one was (another file read into the same view) is never shown from the freed one's
// tiles or frame.
TEST(Navigator, ANewDrawingInTheViewNeverShowsTheOneBefore)
{
    TDrawingNavigator nav;
    nav.resize(400, 300);
    nav.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&nav));
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        TDrawingPtr drawing = Sample();
        // Every other one without its frame and diagonals, so that a stale frame shows.
        if (i % 2)
            drawing->Layers[size_t(drawing->LayerIndex(QStringLiteral("A")))].Visible = false;
        nav.SetDrawing(std::move(drawing));
        nav.FitToSize();
        const uint64_t renders = nav.RenderCount();
        nav.repaint();
        EXPECT_EQ(nav.RenderCount(), renders + 1);
        EXPECT_EQ(UnmatchedInk(DirectRender(nav), nav.Buffer()), 0);
        EXPECT_EQ(UnmatchedInk(nav.Buffer(), DirectRender(nav)), 0);
        nav.SetDrawing(nullptr);
    }
}

TEST_F(NavigatorTest, OnPaintDrawsOnTheBufferOncePerUpdateBracket)
{
    int paints = 0;
    nav.OnPaint = [&](void *, QPainter &canvas, const QRect &client) {
        ++paints;
        EXPECT_EQ(client, nav.rect());
        canvas.fillRect(QRect(10, 10, 5, 5), Qt::green);
    };
    nav.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&nav));
    QCoreApplication::processEvents();
    paints = 0;
    nav.BeginUpdate();
    nav.AlterScale(2, false, QPointF(100, 100));
    nav.MovePictureRect(10, 10);
    nav.FitToSize();
    QCoreApplication::processEvents();
    EXPECT_EQ(paints, 0);
    nav.EndUpdate();
    QCoreApplication::processEvents();
    EXPECT_EQ(paints, 1);
    EXPECT_EQ(nav.Buffer().pixel(12, 12), QColor(Qt::green).rgb());
    // Recompose shows the drawing again with the host's drawing over it, without rendering.
    const uint64_t renders = nav.RenderCount();
    nav.Recompose();
    EXPECT_EQ(paints, 2);
    EXPECT_EQ(nav.RenderCount(), renders);
}

TEST(Navigator, StateFlagsAreOrdinalsZeroToFifteen)
{
    TDrawingNavigator nav;
    for (int s = 0; s < 16; ++s) {
        EXPECT_FALSE(nav.HasState(s));
        nav.IncludeState(s);
        EXPECT_TRUE(nav.HasState(s));
    }
    nav.ExcludeState(nsZooming);
    EXPECT_FALSE(nav.HasState(nsZooming));
    EXPECT_TRUE(nav.HasState(nsMoving));
    for (const int bad : {-1, 16, 40}) {
        nav.IncludeState(bad);
        EXPECT_FALSE(nav.HasState(bad));
        nav.ExcludeState(bad);
    }
}

TEST_F(NavigatorTest, DrawingCoordinatesCarryTheUnitNameAndSnapThroughTheRotation)
{
    QString units;
    const TFPoint p = nav.GetDrawingCoords(200, 200, units);
    EXPECT_EQ(units, QStringLiteral("Inches"));
    EXPECT_NEAR(p.X, 500, 1e-9);
    EXPECT_NEAR(p.Y, 250, 1e-9);
    EXPECT_EQ(TDrawingNavigator::UnitName(0), QString());
    EXPECT_EQ(TDrawingNavigator::UnitName(4), QStringLiteral("Millimeters"));
    EXPECT_EQ(TDrawingNavigator::UnitName(99), QString());

    // The frame's corner (1000, 500), turned a quarter turn, lies at (-500, 1000); a click 3 px off snaps to it.
    nav.SetDrawingRotation(90);
    nav.FitToSize();
    const TFRect e = nav.Extents();
    EXPECT_NEAR(e.Right - e.Left, 500, 1e-6);
    EXPECT_NEAR(e.Top - e.Bottom, 1000, 1e-6);
    nav.SnapEnabled = true;
    nav.SnapMask = smEnd;
    const QPoint corner = nav.GetPoint(TFPoint{-500, 1000, 0});
    const TFPoint s = nav.GetDrawingCoords(corner.x() + 3, corner.y() + 2, units);
    ASSERT_TRUE(nav.LastSnap().Found());
    EXPECT_NEAR(s.X, -500, 1e-6);
    EXPECT_NEAR(s.Y, 1000, 1e-6);
    EXPECT_NEAR(nav.LastSnap().Point.X, 1000, 1e-9); // the snap answers the unturned point
}

TEST_F(NavigatorTest, AViewportOpensAtItsHeightAboutItsCentre)
{
    // No active view: the extents.
    EXPECT_FALSE(nav.OpenVPort());
    EXPECT_DOUBLE_EQ(nav.Scale(), 0.4);
    TLayout &model = nav.Drawing()->Layouts[0];
    model.ViewCentre = TFPoint{250, 125, 0};
    model.ViewHeight = 100;
    EXPECT_TRUE(nav.OpenVPort());
    EXPECT_DOUBLE_EQ(nav.Scale(), 4);
    EXPECT_EQ(nav.GetPoint(TFPoint{250, 125, 0}), QPoint(200, 200));
}

// One INSERT of a one-unit square in an array of 100000 x 100000 copies `spacing` apart.
TDrawingPtr SquareArray(double spacing)
{
    const QByteArray line = "0\nLINE\n8\n0\n10\n%1\n20\n%2\n11\n%3\n21\n%4\n";
    QByteArray block = "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nB\n8\n0\n70\n0\n10\n0\n20\n0\n";
    const double sq[4][4] = {{0, 0, 1, 0}, {1, 0, 1, 1}, {1, 1, 0, 1}, {0, 1, 0, 0}};
    for (const auto &l : sq)
        block += QString::fromLatin1(line).arg(l[0]).arg(l[1]).arg(l[2]).arg(l[3]).toLatin1();
    block += "0\nENDBLK\n0\nENDSEC\n";
    const QByteArray insert = "0\nSECTION\n2\nENTITIES\n0\nINSERT\n8\n0\n2\nB\n10\n0\n20\n0\n70\n100000\n71\n100000\n44\n" +
                              QByteArray::number(spacing) + "\n45\n" + QByteArray::number(spacing) + "\n0\nENDSEC\n0\nEOF\n";
    return LoadFromMemory(block + insert, QStringLiteral("/tmp/array.dxf"));
}

TEST(Navigator, TilesTooCostlyForAFrameShowAtOnceAndAreRefinedWhileIdle)
{
    // Zoomed to one unit, a few hundred thousand copies meet every tile: more than a frame's budget.
    TDrawingNavigator nav;
    nav.resize(300, 300);
    nav.SetDrawing(SquareArray(0.002));
    nav.ZoomToRect(TFRect{50, 51, 0, 51, 50, 0});
    nav.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&nav));
    nav.repaint();
    EXPECT_GT(nav.TilesIncomplete(), 0u);
    EXPECT_TRUE(nav.RenderingAhead());
    const QImage first = nav.Buffer().copy();
    EXPECT_GT(InkPixels(first), 300 * 300 / 10);
    // Idle time renders them again with larger budgets until they are whole, and shows them.
    nav.FinishRenderingAhead();
    nav.repaint();
    EXPECT_EQ(nav.TilesIncomplete(), 0u);
    EXPECT_FALSE(nav.RenderingAhead());
    QImage full(nav.size(), QImage::Format_RGB32);
    {
        QPainter p(&full);
        TRenderOptions o;
        o.VisitBudget = 0;
        const TFPoint tl = nav.ScreenToDrawing(QPointF(0, 0)), br = nav.ScreenToDrawing(QPointF(300, 300));
        DrawRect(p, *nav.Drawing(), TFRect{tl.X, tl.Y, 0, br.X, br.Y, 0}, QRectF(0, 0, 300, 300), o);
    }
    EXPECT_LE(UnmatchedInk(nav.Buffer(), full), 3);
    EXPECT_LE(UnmatchedInk(full, nav.Buffer()), 3);
}

TEST(Navigator, AZoomTooCostlyForAFrameShowsTheLastFrameScaledAndThenItsTiles)
{
    TWheelNavigator nav;
    nav.ProvisionalAbove = 0; // this small drawing renders fast: a stand-in all the same
    ASSERT_TRUE(ShowSampleFitted(nav));
    EXPECT_FALSE(nav.ShowingProvisional()); // nothing to stand in for the first frame
    // Notches back to back: each shows at once, nothing rendered.
    const uint64_t renders = nav.RenderCount();
    for (int i = 0; i < 3; ++i) {
        nav.Notch(true, QPointF(250 + 10 * i, 180));
        nav.repaint();
        EXPECT_TRUE(nav.ShowingProvisional()) << i;
        EXPECT_EQ(nav.RenderCount(), renders) << i;
        EXPECT_GT(InkPixels(nav.Buffer()), 1000) << i;
    }
    // The stand-in is the view: its ink lies where a render puts it, give or take the scaling's blur.
    const QImage direct = DirectRender(nav);
    EXPECT_LE(UnmatchedInk(direct, nav.Buffer()), InkPixels(direct) / 5);
    // Once the input is handled the tiles are rendered and shown.
    for (int i = 0; i < 50 && nav.ShowingProvisional(); ++i)
        QTest::qWait(10);
    EXPECT_FALSE(nav.ShowingProvisional());
    EXPECT_EQ(nav.RenderCount(), renders + 1);
    EXPECT_LE(UnmatchedInk(nav.Buffer(), direct), 3);
    EXPECT_LE(UnmatchedInk(direct, nav.Buffer()), 3);
    // A pan renders what it uncovers, never a stand-in.
    nav.MovePictureRect(-100, 0);
    nav.repaint();
    EXPECT_FALSE(nav.ShowingProvisional());
}

TDrawingPtr NestedDiagonal(int levels)
{
    return LoadFromMemory(cadtest::NestedDiagonalDxf(levels), QStringLiteral("/tmp/nested.dxf"));
}

// The view rendered in one piece with a visit budget that draws every copy of it (0: none).
QImage FullRender(const TDrawingNavigator &nav, uint64_t budget = 0)
{
    QImage full(nav.size(), QImage::Format_RGB32);
    QPainter p(&full);
    TRenderOptions o;
    o.VisitBudget = budget;
    const TFPoint tl = nav.ScreenToDrawing(QPointF(0, 0)), br = nav.ScreenToDrawing(QPointF(nav.width(), nav.height()));
    DrawRect(p, *nav.Drawing(), TFRect{tl.X, tl.Y, 0, br.X, br.Y, 0}, QRectF(0, 0, nav.width(), nav.height()), o);
    return full;
}

// The view shown and painted once, then the background renders of its tiles left to the event loop until none is
// left; false when the window never showed or the renders never ended.
bool ShowAndLetTheWorkersFinish(TDrawingNavigator &nav)
{
    nav.show();
    if (!QTest::qWaitForWindowExposed(&nav))
        return false;
    nav.repaint();
    return QTest::qWaitFor([&] { return !nav.RenderingAhead(); }, 120000);
}

TEST(Navigator, ACostlyViewPaintsWithinAFramesVisitsAndWorkersFinishIt)
{
    // A view of 300 x 300 pixels meets at most nine tiles; each paints within a frame's budget, give or take the
    // copies of the blocks already entered.
    constexpr uint64_t kFrameBound = 9 * (TDrawingNavigator::kFrameBudget * 11 / 10 + 100);
    // The reference for the nested blocks is drawn with a budget, under which each place their copies stand is
    // drawn once: walked copy by copy, 10^12 copies never end.
    struct Case
    {
        const char *Name;
        std::function<TDrawingPtr()> Make;
        TFRect View;
        uint64_t ReferenceBudget;
    } cases[] = {
        {"array, one unit in view", [] { return SquareArray(0.002); }, TFRect{50, 51, 0, 51, 50, 0}, 0},
        {"nested blocks, fitted", [] { return NestedDiagonal(12); }, TFRect{}, TRenderOptions::kDefaultVisitBudget},
    };
    for (const Case &c : cases) {
        TDrawingNavigator nav;
        nav.RenderAheadAbove = 1e9; // the refinement of the view only
        nav.resize(300, 300);
        nav.SetDrawing(c.Make());
        if (c.View.Left == c.View.Right)
            nav.FitToSize();
        else
            nav.ZoomToRect(c.View);
        nav.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&nav)) << c.Name;
        nav.repaint();
        const uint64_t waited = nav.VisitsWaitedFor(), renders = nav.RenderCount();
        EXPECT_LE(waited, kFrameBound) << c.Name;
        EXPECT_GT(InkPixels(nav.Buffer()), 200) << c.Name;
        // The event loop goes on while the workers render what the frame left undrawn, and shows it when done.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !nav.RenderingAhead(); }, 120000)) << c.Name;
        QCoreApplication::processEvents();
        EXPECT_EQ(nav.TilesIncomplete(), 0u) << c.Name;
        EXPECT_EQ(nav.VisitsWaitedFor(), waited) << c.Name; // the GUI thread rendered nothing more
        EXPECT_EQ(nav.RenderCount(), renders) << c.Name;
        const QImage full = FullRender(nav, c.ReferenceBudget);
        EXPECT_LE(UnmatchedInk(nav.Buffer(), full), 3) << c.Name;
        EXPECT_LE(UnmatchedInk(full, nav.Buffer()), 3) << c.Name;
    }
}

TEST(Navigator, ARenderInFlightIsAbandonedWhenTheViewOrTheDrawingChanges)
{
    struct Change
    {
        const char *What;
        std::function<void(TDrawingNavigator &)> Do;
    } changes[] = {
        {"pan", [](TDrawingNavigator &nav) { nav.MovePictureRect(-300, 40); }},
        {"zoom", [](TDrawingNavigator &nav) { nav.AlterScale(1.5, false, QPointF(100, 100)); }},
        {"layer hidden",
         [](TDrawingNavigator &nav) {
             // What changes the drawing stops its readers first.
             nav.Drawing()->StopReaders();
             EXPECT_EQ(nav.Drawing()->Readers(), 0u);
             nav.Drawing()->Layers[0].Visible = false;
             nav.InvalidateDrawing();
         }},
        {"another drawing", [](TDrawingNavigator &nav) { nav.SetDrawing(Sample()); nav.FitToSize(); }},
    };
    for (const Change &c : changes) {
        TDrawingNavigator nav;
        nav.RenderAheadAbove = 1e9;
        // Every frame rendered whole: on a loaded machine the zoom would otherwise show the frame before scaled,
        // which no render in flight stands for.
        nav.ProvisionalAbove = -1;
        nav.resize(300, 300);
        const TDrawingPtr drawing = SquareArray(0.001);
        nav.SetDrawing(drawing);
        nav.ZoomToRect(TFRect{50, 51, 0, 51, 50, 0});
        nav.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&nav)) << c.What;
        nav.repaint();
        ASSERT_GT(nav.TilesIncomplete(), 0u) << c.What;
        // The refinement starts on the workers once the event loop runs.
        ASSERT_TRUE(QTest::qWaitFor([&] { return drawing->Readers() > 0; }, 10000)) << c.What;
        c.Do(nav);
        // Nothing it rendered is shown: the view made after the change is what the workers finish.
        ASSERT_TRUE(QTest::qWaitFor([&] { return nav.RendersAbandoned() > 0; }, 10000)) << c.What;
        ASSERT_TRUE(ShowAndLetTheWorkersFinish(nav)) << c.What;
        QCoreApplication::processEvents();
        const QImage full = FullRender(nav);
        EXPECT_LE(UnmatchedInk(nav.Buffer(), full), 3) << c.What;
        EXPECT_LE(UnmatchedInk(full, nav.Buffer()), 3) << c.What;
    }
}

TEST(Navigator, AViewDestroyedWhileWorkersRenderItsTilesStopsThemFirst)
{
    const TDrawingPtr drawing = SquareArray(0.001);
    auto *nav = new TDrawingNavigator;
    nav->RenderAheadAbove = 1e9;
    nav->resize(300, 300);
    nav->SetDrawing(drawing);
    nav->ZoomToRect(TFRect{50, 51, 0, 51, 50, 0});
    nav->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(nav));
    nav->repaint();
    ASSERT_TRUE(QTest::qWaitFor([&] { return drawing->Readers() > 0; }, 10000));
    delete nav;
    // No worker reads the drawing any more, and what they posted back goes nowhere.
    EXPECT_EQ(drawing->Readers(), 0u);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(drawing->Layers.empty());
}

// Holds the workers rendering tiles of one drawing at the start of a tile until it is opened. Should the code under
// test wait for them meanwhile, they go on after a long bound, so that the test fails rather than hangs.
class TTileGate
{
public:
    explicit TTileGate(const TCADDrawing *drawing) : fDrawing(drawing) {}
    void Pass(const TCADDrawing &d)
    {
        if (&d != fDrawing)
            return;
        std::unique_lock lock(fLock);
        ++fEntered;
        fChanged.wait_for(lock, std::chrono::seconds(20), [this] { return fOpen; });
        ++fLeft;
    }
    void Open()
    {
        const std::lock_guard lock(fLock);
        fOpen = true;
        fChanged.notify_all();
    }
    int Entered() const
    {
        const std::lock_guard lock(fLock);
        return fEntered;
    }
    int Left() const
    {
        const std::lock_guard lock(fLock);
        return fLeft;
    }

private:
    const TCADDrawing *fDrawing;
    mutable std::mutex fLock;
    std::condition_variable fChanged;
    bool fOpen = false;
    int fEntered = 0, fLeft = 0;
};

// The sample shown in the view with its tiles ahead on the workers, held at the gate; false when the window never
// showed or no worker reached the gate.
bool HoldRendersAhead(TDrawingNavigator &nav, TTileGate &gate, const TDrawingPtr &drawing)
{
    nav.RenderAheadAbove = 0; // this small drawing renders fast: ahead all the same
    nav.ProvisionalAbove = -1;
    nav.OnWorkerTile = [&gate](const TCADDrawing &d) { gate.Pass(d); };
    nav.resize(400, 300);
    nav.SetDrawing(drawing);
    nav.FitToSize();
    nav.show();
    if (!QTest::qWaitForWindowExposed(&nav))
        return false;
    nav.repaint();
    // The tiles around the view start on the workers once the event loop runs.
    return QTest::qWaitFor([&] { return gate.Entered() > 0; }, 10000);
}

// Another drawing shown while workers render tiles of the one before does not wait for them: they are told to stop
// and end on their own. Until they do, they stay the old drawing's readers and keep it; the new drawing's frame and
// its tiles ahead are made meanwhile, and nothing the old renders made is ever shown.
TEST(Navigator, AnotherDrawingIsShownWithoutWaitingForTheRendersOfTheOneBefore)
{
    TDrawingPtr before = Sample();
    const std::weak_ptr<const TCADDrawing> old = before;
    TTileGate gate(before.get());
    TDrawingNavigator nav;
    ASSERT_TRUE(HoldRendersAhead(nav, gate, before));
    const uint64_t abandoned = nav.RendersAbandoned();
    TDrawingPtr after = Sample();
    // Without the frame and diagonals, so that a tile of the drawing before would show.
    after->Layers[size_t(after->LayerIndex(QStringLiteral("A")))].Visible = false;
    nav.SetDrawing(after);
    before.reset();
    EXPECT_EQ(gate.Left(), 0);
    {
        const std::shared_ptr<const TCADDrawing> d = old.lock();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->Readers(), 1u);
    }
    nav.FitToSize();
    const uint64_t renders = nav.RenderCount();
    nav.repaint();
    EXPECT_EQ(nav.RenderCount(), renders + 1);
    EXPECT_EQ(UnmatchedInk(nav.Buffer(), DirectRender(nav)), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return nav.TilesRenderedAhead() > 0; }, 30000));
    EXPECT_EQ(gate.Left(), 0);
    gate.Open();
    // Once they end, their hand-over drops what they made, and the drawing they kept is freed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return nav.RendersAbandoned() > abandoned && old.expired(); }, 30000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !nav.RenderingAhead(); }, 30000));
    nav.repaint();
    const QImage direct = DirectRender(nav);
    EXPECT_EQ(UnmatchedInk(nav.Buffer(), direct), 0);
    EXPECT_EQ(UnmatchedInk(direct, nav.Buffer()), 0);
}

// Renders of a drawing the view showed before, still running, are waited for by whatever changes that drawing and
// by the view's end. The gate opens a while after either began, and either returns only once every held worker
// went on.
TEST(Navigator, RendersOfADrawingShownBeforeAreWaitedForByItsChangesAndByTheViewsEnd)
{
    struct Case
    {
        const char *What;
        std::function<void(std::unique_ptr<TDrawingNavigator> &, TCADDrawing &)> Do;
    } cases[] = {
        {"the drawing changed", [](std::unique_ptr<TDrawingNavigator> &, TCADDrawing &d) { d.StopReaders(); }},
        {"the view destroyed", [](std::unique_ptr<TDrawingNavigator> &nav, TCADDrawing &) { nav.reset(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        const TDrawingPtr before = Sample();
        TTileGate gate(before.get());
        auto nav = std::make_unique<TDrawingNavigator>();
        ASSERT_TRUE(HoldRendersAhead(*nav, gate, before));
        nav->SetDrawing(Sample());
        ASSERT_EQ(gate.Left(), 0);
        std::atomic<bool> begun{false};
        std::thread opener([&] {
            while (!begun)
                std::this_thread::yield();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            gate.Open();
        });
        begun = true;
        c.Do(nav, *before);
        EXPECT_EQ(gate.Left(), gate.Entered());
        EXPECT_EQ(before->Readers(), 0u);
        opener.join();
        if (nav) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return !nav->RenderingAhead(); }, 30000));
        }
        QCoreApplication::processEvents();
    }
}

TEST(Navigator, EditsOfADrawingStopItsReadersBeforeTheyChangeIt)
{
    struct Edit
    {
        const char *What;
        std::function<void(TCADDrawing &)> Do;
    } edits[] = {
        {"entity added",
         [](TCADDrawing &d) {
             TEntity e;
             e.Kind = TEntityKind::Line;
             d.AddEntity(0, e, {{0, 0, 0}, {1, 1, 0}});
         }},
        {"entity removed", [](TCADDrawing &d) { d.RemoveEntity(0, 0); }},
        {"caches dropped", [](TCADDrawing &d) { d.Invalidate(); }},
    };
    for (const Edit &c : edits) {
        const TDrawingPtr d = Sample();
        const TBlock &model = d->Blocks[size_t(d->Layouts[0].Block)];
        const size_t before = model.Entities.size();
        std::atomic<bool> cancel{false}, editDone{false};
        size_t seen = 0;
        bool cancelled = false;
        d->AddReader(&cancel);
        // A reader that reads until it is told to stop (or the edit is over), and looks once more as it stops.
        std::thread reader([&] {
            while (!cancel.load() && !editDone.load())
                std::this_thread::yield();
            cancelled = cancel.load();
            seen = model.Entities.size();
            d->RemoveReader(&cancel);
        });
        c.Do(*d);
        editDone = true;
        reader.join();
        EXPECT_TRUE(cancelled) << c.What;
        EXPECT_EQ(seen, before) << c.What; // the edit waited for the reader to stop
        EXPECT_EQ(d->Readers(), 0u) << c.What;
    }
}

} // namespace
