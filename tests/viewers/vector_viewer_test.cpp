// The PDF viewer: the snap grid, zoom limits from the page image, wheel steps collected and applied by the timer,
// the pan clamp, rectangle zoom, auto-scroll, snapping to parsed entities with their highlight, and layers.
#include "viewers/vector_viewer.h"

#include "fixtures/pdf_writer.h"
#include "platform/vcl/screen.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QSignalSpy>

#include <QApplication>
#include <QTest>
#include <QWheelEvent>

#include <cmath>
#include <functional>
#include <map>
#include <optional>

namespace {

TEST(SnapMatrix, FindsTheClosestPointWithinTheRadius)
{
    TNXWSnapMatrix m;
    m.SetSize(200, 200);
    m.SetFindRadius(48);
    struct Case
    {
        const char *Name;
        QPoint Point;
        bool Found;
    };
    const Case cases[] = {
        {"48 straight right", QPoint(148, 100), true},
        {"48 straight up", QPoint(100, 52), true},
        {"40 and 40 (56.6)", QPoint(140, 140), false},
        {"34 and 34 (48.1)", QPoint(134, 134), true},
        {"49 straight", QPoint(51, 100), false},
        {"on the pointer", QPoint(100, 100), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        m.SetSize(200, 200);
        m.SetCell(c.Point.x(), c.Point.y(), TNXWSnapMatrixEntry{3, 7, TNXWRealPoint{1.5, 2.5}});
        const TNXWSnapMatrixEntry e = m.FindClosest(100, 100);
        EXPECT_EQ(e.Layer != -1, c.Found);
        if (c.Found) {
            EXPECT_EQ(e.EntityNo, 7);
            EXPECT_DOUBLE_EQ(e.DrawingPoint.Y, 2.5);
        }
    }
}

TEST(SnapMatrix, TiesGoToTheLowerColumnThenTheLowerRowAndCloserWins)
{
    TNXWSnapMatrix m;
    m.SetSize(100, 100);
    m.SetFindRadius(20);
    m.SetCell(55, 50, {1, 2, {}});
    m.SetCell(45, 50, {1, 1, {}});
    EXPECT_EQ(m.FindClosest(50, 50).EntityNo, 1);
    m.SetSize(100, 100);
    m.SetCell(50, 55, {1, 2, {}});
    m.SetCell(50, 45, {1, 1, {}});
    EXPECT_EQ(m.FindClosest(50, 50).EntityNo, 1);
    m.SetCell(52, 52, {1, 3, {}});
    EXPECT_EQ(m.FindClosest(50, 50).EntityNo, 3);
    // A later point in the same cell replaces the earlier one; cells outside the grid are ignored.
    m.SetCell(52, 52, {1, 4, {}});
    m.SetCell(-1, 5, {1, 9, {}});
    m.SetCell(100, 5, {1, 9, {}});
    EXPECT_EQ(m.FindClosest(50, 50).EntityNo, 4);
    EXPECT_EQ(m.FindClosest(99, 0).Layer, -1);
    // Near the edges the search stays inside the grid.
    m.SetCell(0, 0, {2, 5, {}});
    EXPECT_EQ(m.FindClosest(3, 4).EntityNo, 5);
}

// A PDF page of 0.001 pt renders as a single pixel: it fits at a positive zoom, and the status never shows a
// negative one.
TEST(VectorViewerTinyPage, FitsAtAPositiveZoom)
{
    const TScreenOverride screen(TScreenInfo{QSize(1920, 1080), 96, QRect(0, 0, 1920, 1080)});
    TNXWPDFLibrary lib;
    TNXWVectorImage image;
    image.SetQuickPDF(&lib);
    image.SetUsingPDFLibrary(true);
    ASSERT_TRUE(image.LoadPDFStream(tvxltest::SinglePagePdf("0 0 m 0.001 0.001 l S", "0 0 0.001 0.001"), 1));
    image.SetPage(1);
    ASSERT_TRUE(image.QuickPDFToBitmap(true, true));
    ASSERT_GE(image.BitmapWidth(), 1);
    ASSERT_LE(image.BitmapWidth(), 2);
    TNXWVectorViewer_Base viewer;
    viewer.SetLEADImage(&image);
    viewer.SetDrawingLoaded(true);
    viewer.resize(500, 500);
    viewer.show();
    QCoreApplication::processEvents();
    viewer.RestoreToFullSize();
    EXPECT_GT(viewer.Scale(), 0);
    EXPECT_GT(viewer.FitScale(), 0);
    EXPECT_GT(viewer.MinZoom(), 0);
}

// A viewer of a 300 x 200 point PDF page (2400 x 1600 pixels at its automatic 576 dpi) in a 500 x 500 drawing
// area: a black outline on the walls group, a line on the notes group.
class VectorViewerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        screen.emplace(TScreenInfo{QSize(1920, 1080), 96, QRect(0, 0, 1920, 1080)});
        viewer = std::make_unique<TNXWVectorViewer_Base>();
        image.SetQuickPDF(&lib);
        image.SetUsingPDFLibrary(true);
        tvxltest::PdfFixtureWriter w;
        const int walls = w.AddObject("<< /Type /OCG /Name (Walls) >>");
        const int notes = w.AddObject("<< /Type /OCG /Name (Notes) >>");
        auto ref = [](int n) { return QByteArray::number(n) + " 0 R"; };
        w.SetCatalogKeys("/OCProperties << /OCGs [" + ref(walls) + " " + ref(notes) + "] /D << /Order [" +
                         ref(walls) + " " + ref(notes) + "] >> >>");
        w.AddPage("/OC /W BDC 0 0 0 RG 2 w 50 50 m 250 50 l 250 150 l 50 150 l s EMC "
                  "/OC /N BDC 0 0 0 RG 1 w 100 100 m 200 100 l S EMC",
                  "0 0 300 200", "/Resources << /Properties << /W " + ref(walls) + " /N " + ref(notes) + " >> >>");
        ASSERT_TRUE(image.LoadPDFStream(w.Finish(), 1));
        image.SetPage(1);
        ASSERT_TRUE(image.QuickPDFToBitmap(true, true));
        viewer->SetLEADImage(&image);
        viewer->SetDrawingLoaded(true);
        viewer->SetViewerType(tv_Vector);
        viewer->resize(500, 500);
        viewer->show();
        QCoreApplication::processEvents();
        ASSERT_EQ(viewer->PaintBox()->size(), QSize(500, 500));
        viewer->RestoreToFullSize();
    }

    void TearDown() override { viewer.reset(); }

    QWidget *box() { return viewer->PaintBox(); }

    std::optional<TScreenOverride> screen;
    TNXWPDFLibrary lib;
    TNXWVectorImage image;
    std::unique_ptr<TNXWVectorViewer_Base> viewer;
};

TEST_F(VectorViewerTest, FindRadiusIsHalfAnInchOfScreen)
{
    EXPECT_EQ(viewer->SnapMatrix().FindRadius(), 48);
    EXPECT_TRUE(viewer->SupportsZoomRectangle());
    EXPECT_TRUE(viewer->SupportsEntitySnap());
    EXPECT_TRUE(viewer->IsVector());
    EXPECT_TRUE(viewer->HasLayers());
    EXPECT_EQ(viewer->FirstEntity(), -1);
    EXPECT_EQ(viewer->WheelMousePos(), QPoint(-1, -1));
}

// Zoomed in past the copy drawn at fit, the viewer shows that copy scaled at once and paints again, sharp, when the
// part in view has been drawn in the background.
TEST_F(VectorViewerTest, ZoomedInThePageTurnsSharpWhenItsPartArrives)
{
    QSignalSpy arrived(&image, &TNXWLEADImage::PartDrawn);
    viewer->ZoomCenter(1200, 800, 300);
    box()->repaint();
    EXPECT_TRUE(image.DrawingPart());
    ASSERT_TRUE(arrived.wait(20000));
    QCoreApplication::processEvents();
    const QImage shown = box()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QImage sharp(box()->size(), QImage::Format_RGB32);
    QPainter p(&sharp);
    image.PaintCanvas(p, viewer->PictureRect(), viewer->DestRect(), Rect(0, 0, sharp.width(), sharp.height()));
    p.end();
    EXPECT_EQ(shown, sharp);
    EXPECT_FALSE(image.DrawingPart());
}

// The magnifier follows the pointer without drawing the page on the pointer's time: a move shows the fitted copy
// magnified at once, the sharp part around the pointer arrives from the worker and is then what the magnifier
// shows (the page's own pixels at that zoom), a move within that part needs nothing drawn, and the viewer's own
// zoomed part is kept beside the magnifier's.
TEST_F(VectorViewerTest, MagnifierShowsTheSharpPartFromTheBackgroundAndKeepsTheViewersOwn)
{
    TNXWAdvVectorViewer adv;
    adv.SetLEADImage(&image);
    adv.SetDrawingLoaded(true);
    adv.SetViewerType(tv_Vector);
    adv.resize(500, 500);
    adv.show();
    QCoreApplication::processEvents();
    adv.RestoreToFullSize();
    // The viewer zoomed in has its own sharp part.
    QSignalSpy viewPart(&image, &TNXWLEADImage::PartDrawn);
    adv.ZoomCenter(1200, 800, 300);
    adv.PaintBox()->repaint();
    ASSERT_TRUE(viewPart.wait(20000));
    adv.PaintBox()->repaint();
    ASSERT_FALSE(image.DrawingPart());

    adv.SetMagWindowVisible(true);
    TfrmAdvLMag *mag = adv.MagWindow()->MagForm();
    ASSERT_NE(mag, nullptr);
    QWidget *magBox = mag->PaintBox1;
    ASSERT_FALSE(magBox->size().isEmpty());
    // What the magnifier must show: the page at its zoom drawn directly, and its cross.
    const auto expected = [&] {
        QImage sharp(magBox->size(), QImage::Format_RGB32);
        sharp.fill(Qt::white);
        QPainter p(&sharp);
        image.PaintCanvas(p, mag->SrcRect(), mag->DestRect(), mag->DestRect());
        p.setPen(QPen(Qt::red, 1, Qt::SolidLine));
        const int x = mag->DestRect().Width() / 2 + mag->CursorOffset().x();
        const int y = mag->DestRect().Height() / 2 + mag->CursorOffset().y();
        p.drawLine(x, 0, x, magBox->height());
        p.drawLine(0, y, magBox->width(), y);
        return sharp;
    };
    const auto shown = [&] { return magBox->grab().toImage().convertToFormat(QImage::Format_RGB32); };
    QSignalSpy magnified(&image, &TNXWLEADImage::MagnifiedPartDrawn);

    // The corner of the walls' outline, where the magnified copy and the sharp page differ.
    adv.UpdateMagWindow({400, 400});
    const QImage standIn = shown();
    EXPECT_TRUE(image.DrawingMagnifiedPart()) << "the sharp part is drawn on the worker, not in the paint";
    EXPECT_NE(standIn, expected()) << "the magnified copy stands in until the part arrives";
    ASSERT_TRUE(magnified.wait(20000));
    QCoreApplication::processEvents(); // the update it asked for
    EXPECT_EQ(shown(), expected());
    EXPECT_FALSE(image.DrawingMagnifiedPart());

    // A few pixels on: still within the part that arrived, shown sharp at once.
    adv.UpdateMagWindow({410, 405});
    EXPECT_EQ(shown(), expected());
    EXPECT_FALSE(image.DrawingMagnifiedPart());

    // The viewer's part was not dropped for the magnifier's.
    adv.PaintBox()->repaint();
    EXPECT_FALSE(image.DrawingPart());
    EXPECT_EQ(viewPart.count(), 1);
}

TEST_F(VectorViewerTest, ZoomsAreLimitedByThePageAndTheRectangleZoomIsNot)
{
    image.SetMaxZoom(100);
    viewer->ZoomCenter(1200, 800, 300);
    // The zoom is the destination's width over the page's: whole pixels of 2,400 leave it within 0.2 %.
    EXPECT_NEAR(viewer->Scale(), 100, 0.2);
    // The same zoom again changes nothing.
    const QPoint centre = viewer->PointDrawingToScreen({1200, 800});
    viewer->ZoomCenter(1200, 800, 100);
    EXPECT_NEAR(viewer->Scale(), 100, 0.2);
    EXPECT_LE((viewer->PointDrawingToScreen({1200, 800}) - centre).manhattanLength(), 1);

    viewer->RestoreToFullSize();
    const double fit = viewer->Scale();
    viewer->SetZoomRectangle(true);
    viewer->setAllTools(ttZoomRectangle, ttNone, ttNone, ttNone);
    QTest::mouseClick(box(), Qt::LeftButton, Qt::NoModifier, QPoint(240, 240));
    QTest::mouseMove(box(), QPoint(250, 245));
    QTest::mouseClick(box(), Qt::LeftButton, Qt::NoModifier, QPoint(250, 245));
    // Factor min(500 / 10, 500 / 5) = 50, well beyond the page's 100 %.
    EXPECT_NEAR(viewer->Scale(), fit * 50, fit * 50 * 0.02);
    EXPECT_GT(viewer->Scale(), 100);
}

TEST_F(VectorViewerTest, ZoomFinishKeepsTheAnchorPansWithinATolerance)
{
    const double fit = viewer->Scale();
    const TNXWRealPoint anchor{600, 400};
    const QPoint before = viewer->PointDrawingToScreen(anchor);
    viewer->SnapMatrix().SetValid(true);
    viewer->ZoomFinish(anchor, fit * 3, false, false, true);
    EXPECT_NEAR(viewer->Scale(), fit * 3, 0.1);
    EXPECT_LE((viewer->PointDrawingToScreen(anchor) - before).manhattanLength(), 2);
    EXPECT_FALSE(viewer->SnapMatrixValid());
    EXPECT_FALSE(viewer->Restored());
    // The aspect of the page is kept.
    const TRect d = viewer->DestRect();
    EXPECT_NEAR(double(d.Width()) / d.Height(), 2399.0 / 1599, 0.01);

    // Within 0.01 of the current zoom: only brings the point to the centre.
    const double now = viewer->Scale();
    viewer->ZoomFinish(TNXWRealPoint{1800, 1200}, now + 0.005, false, false, true);
    EXPECT_DOUBLE_EQ(viewer->Scale(), now);
    EXPECT_LE((viewer->PointDrawingToScreen({1800, 1200}) - QPoint(250, 250)).manhattanLength(), 2);

    // -1 fits the page again.
    viewer->ZoomFinish(TNXWRealPoint{0, 0}, -1, false, false, true);
    EXPECT_TRUE(viewer->Restored());
    EXPECT_DOUBLE_EQ(viewer->Scale(), fit);
}

TEST_F(VectorViewerTest, DragPanStopsAtThePageEdges)
{
    viewer->ZoomCenter(1200, 800, 50);
    viewer->SetDestRect(Rect(-20, -300, 1179, 499));
    viewer->DragPan(150, 100, 100, 100);
    EXPECT_EQ(viewer->DestRect().Left, 0) << "a drag of 50 with 20 to go moves 20";
    viewer->DragPan(100, 100, 150, 100);
    EXPECT_EQ(viewer->DestRect().Left, -50);
    viewer->DragPan(100, 100, 100, 500);
    EXPECT_EQ(viewer->DestRect().Bottom, 499) << "never up beyond the bottom edge";
    viewer->DragPan(100, 150, 100, 100);
    EXPECT_EQ(viewer->DestRect().Top, -250);

    // The same through the hand tool.
    viewer->setAllTools(ttPan, ttNone, ttNone, ttNone);
    QTest::mousePress(box(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 300));
    QTest::mouseMove(box(), QPoint(340, 320));
    QTest::mouseRelease(box(), Qt::LeftButton, Qt::NoModifier, QPoint(380, 320));
    EXPECT_EQ(viewer->DestRect().Left, 0);
    EXPECT_EQ(viewer->DestRect().Top, -230);
}

TEST_F(VectorViewerTest, WheelStepsAreCollectedThenZoomOnce)
{
    const double fit = viewer->Scale();
    const QPoint at = box()->mapTo(viewer.get(), QPoint(200, 150));
    const TNXWRealPoint under = viewer->PointScreenToDrawing(QPoint(200, 150));
    for (int i = 0; i < 3; ++i)
        viewer->WheelUp(at + QPoint(i, i));
    EXPECT_EQ(viewer->WheelCount(), 3);
    EXPECT_EQ(viewer->WheelMousePos(), QPoint(200, 150)) << "the first step's place, in drawing-area pixels";
    EXPECT_TRUE(viewer->WheelTimer()->isActive());
    EXPECT_DOUBLE_EQ(viewer->Scale(), fit) << "nothing before the timer";
    viewer->WheelTimerFired();
    EXPECT_NEAR(viewer->Scale(), fit * 1.728, fit * 0.002);
    EXPECT_LE((viewer->PointDrawingToScreen(under) - QPoint(200, 150)).manhattanLength(), 2);
    EXPECT_EQ(viewer->WheelCount(), 0);
    EXPECT_EQ(viewer->WheelMousePos(), QPoint(-1, -1));

    viewer->WheelDown(at);
    viewer->WheelDown(at);
    viewer->WheelUp(at);
    viewer->WheelTimerFired();
    EXPECT_NEAR(viewer->Scale(), fit * 1.728 / 1.2, fit * 0.002);

    // While a zoom runs the timer waits and keeps the steps.
    viewer->WheelUp(at);
    viewer->SetZooming(true);
    viewer->WheelTimerFired();
    EXPECT_EQ(viewer->WheelCount(), 1);
    EXPECT_TRUE(viewer->WheelTimer()->isActive());
    viewer->SetZooming(false);
    viewer->WheelTimer()->stop();
}

TEST_F(VectorViewerTest, WheelStepsWithoutADrawingAreDropped)
{
    const double fit = viewer->Scale();
    const QPoint at = box()->mapTo(viewer.get(), QPoint(250, 250));
    viewer->SetDrawingLoaded(false);
    for (int i = 0; i < 5; ++i)
        viewer->WheelUp(at);
    viewer->WheelTimerFired();
    EXPECT_EQ(viewer->WheelCount(), 0);
    // The drawing arrives: the old steps do not come back as one big zoom.
    viewer->SetDrawingLoaded(true);
    viewer->WheelUp(at);
    viewer->WheelTimerFired();
    EXPECT_NEAR(viewer->Scale(), fit * 1.2, fit * 0.002);
}

TEST_F(VectorViewerTest, WheelEventsOverTheDrawingAreCollected)
{
    const QPointF local(120, 80);
    QWheelEvent up(local, box()->mapToGlobal(local), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    QApplication::sendEvent(box(), &up);
    // A high-resolution wheel: two half steps make one.
    QWheelEvent half(local, box()->mapToGlobal(local), QPoint(), QPoint(0, 60), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(box(), &half);
    EXPECT_EQ(viewer->WheelCount(), 1);
    QApplication::sendEvent(box(), &half);
    EXPECT_EQ(viewer->WheelCount(), 2);
    EXPECT_EQ(viewer->WheelMousePos(), QPoint(120, 80));
    const double fit = viewer->Scale();
    // The timer fires by itself after 200 ms.
    QTRY_COMPARE_WITH_TIMEOUT(viewer->WheelCount(), 0, 2000);
    EXPECT_NEAR(viewer->Scale(), fit * 1.44, fit * 0.002);
}

TEST_F(VectorViewerTest, ZoomEntriesWithoutAnImageDoNothing)
{
    TNXWVectorViewer_Base empty;
    empty.resize(300, 300);
    empty.SetDrawingLoaded(true);
    empty.ZoomAt(10, 10, 200, true);
    empty.ZoomCenter(10, 10, 200);
    empty.ZoomCenterScreen(10, 10, 200);
    empty.ZoomAtScreen(10, 10, 200);
    empty.WheelUp(QPoint(10, 10));
    empty.WheelTimerFired();
    EXPECT_EQ(empty.Scale(), 0);
    EXPECT_EQ(empty.EntityType(), QStringLiteral("No Entity Selected"));
    EXPECT_FALSE(empty.IsVector());
    EXPECT_EQ(empty.LayerCount(), 0);
    EXPECT_FALSE(empty.SupportsEntitySnap());
    QString units = "x";
    empty.BuildSnapMatrix();
    const TFPoint p = empty.GetDrawingCoords(5, 5, units);
    EXPECT_TRUE(units.isEmpty());
    EXPECT_EQ(empty.EntityType(), QStringLiteral("No Entity Selected"));
    (void)p;
}

TEST_F(VectorViewerTest, AutoScrollStepsATwentiethWhileThePageReachesBeyond)
{
    viewer->ZoomCenter(1200, 800, 50);
    viewer->SetDestRect(Rect(-30, -10, 1169, 789));
    viewer->DoAutoScroll(TNXWScrollMode{sm_Left, sm_Right});
    EXPECT_EQ(viewer->DestRect().Left, -5) << "left wins, 25 at most";
    viewer->DoAutoScroll(TNXWScrollMode{sm_Left});
    EXPECT_EQ(viewer->DestRect().Left, 0);
    viewer->DoAutoScroll(TNXWScrollMode{sm_Left});
    EXPECT_EQ(viewer->DestRect().Left, 0);
    viewer->DoAutoScroll(TNXWScrollMode{sm_Right});
    EXPECT_EQ(viewer->DestRect().Left, -25);
    viewer->DoAutoScroll(TNXWScrollMode{sm_Up});
    EXPECT_EQ(viewer->DestRect().Top, 0);
    viewer->DoAutoScroll(TNXWScrollMode{sm_Down});
    EXPECT_EQ(viewer->DestRect().Top, -25);
}

TEST_F(VectorViewerTest, SnapsToParsedEntitiesAndHighlightsThem)
{
    viewer->BuildSnapMatrix();
    ASSERT_TRUE(viewer->SnapMatrixValid());
    // The outline's corner at (50, 50) points is pixel (400, 1200) of the page.
    const TNXWRealPoint corner{400, 1200};
    const QPoint s = viewer->PointDrawingToScreen(corner);
    std::vector<QString> drawn;
    viewer->OnDrawSelectedPoint = [&](const TFPoint &, void *) { drawn.push_back("point"); };
    viewer->OnDrawSelectedLine = [&](const TFPoint &, const TFPoint &, void *) { drawn.push_back("line"); };
    viewer->OnDrawSelectedCurve = [&](const TFPoint &, const TFPoint &, const TFPoint &, const TFPoint &, void *) {
        drawn.push_back("curve");
    };
    viewer->SetSelectEntityEnable(true);
    QString units;
    const TFPoint p = viewer->GetDrawingCoords(s.x() + 6, s.y() - 5, units);
    EXPECT_NEAR(p.X, 400, 0.01);
    EXPECT_NEAR(p.Y, 1200, 0.01);
    EXPECT_EQ(viewer->EntityType(), QStringLiteral("Polygon Entity"));
    EXPECT_EQ(viewer->SelectedEntity().FSelectedPoint, 0);
    EXPECT_GE(viewer->EntityCount(), 4);
    const size_t lines = drawn.size();
    EXPECT_GE(lines, 3u) << "the outline is highlighted";
    // The same entity again: no new highlight.
    viewer->GetDrawingCoords(s.x() + 5, s.y() - 5, units);
    EXPECT_EQ(drawn.size(), lines);

    // Far from everything: the pointer's own point, highlight erased (drawn again).
    const TFPoint q = viewer->GetDrawingCoords(250, 250, units);
    const TNXWRealPoint d = viewer->PointScreenToDrawing(QPoint(250, 250));
    EXPECT_DOUBLE_EQ(q.X, d.X);
    EXPECT_EQ(viewer->EntityType(), QStringLiteral("No Entity Selected"));
    EXPECT_EQ(drawn.size(), 2 * lines);

    // Notes hidden: the grid is stale until rebuilt, then the notes line is no longer offered.
    const TNXWRealPoint noteEnd{1600, 800};
    const QPoint n = viewer->PointDrawingToScreen(noteEnd);
    viewer->GetDrawingCoords(n.x(), n.y(), units);
    EXPECT_EQ(viewer->EntityType(), QStringLiteral("Polyline Entity"));
    viewer->setLayerVisible(image.GetPDFOCGItemID(2), false);
    EXPECT_FALSE(viewer->SnapMatrixValid());
    viewer->BuildSnapMatrix();
    const TFPoint r = viewer->GetDrawingCoords(n.x(), n.y(), units);
    EXPECT_NE(viewer->EntityType(), QStringLiteral("Polyline Entity"));
    EXPECT_FALSE(std::abs(r.X - 1600) < 0.01 && std::abs(r.Y - 800) < 0.01);
}

// The grid holds, for every screen pixel of the drawing area, the last entity point the viewer's own
// drawing-to-screen conversion puts there, whatever part of the page is in view.
TEST_F(VectorViewerTest, SnapGridHoldsEveryEntityPointInViewAtItsScreenPixel)
{
    struct View {
        const char *name;
        std::function<void()> set;
    };
    const View views[] = {
        {"fitted", [this] { viewer->RestoreToFullSize(); }},
        {"zoomed in about the outline's corner, points beyond every edge",
         [this] { viewer->ZoomCenter(400, 1200, 60); }},
        {"zoomed in and panned by whole pixels", [this] {
             viewer->ZoomCenter(1600, 800, 45);
             viewer->ScrollBy(-37, 23, true);
         }},
        {"zoomed out below the fit", [this] {
             viewer->RestoreToFullSize();
             viewer->ZoomCenter(1200, 800, viewer->Scale() * 0.6);
         }},
    };
    // Every entity point of the page in the order the grid is built from.
    std::vector<TNXWSnapMatrixEntry> points;
    image.OnEnumerateEntity = [&](const TNXWPDFEntity &e, void *) {
        for (const TNXWEntityPoint &p : e.fPath)
            if (p.PointType != ept_Curve2 && p.PointType != ept_Curve3)
                points.push_back({e.FLayer, e.FEntityNumber, p.Point});
    };
    for (int i = 0; i < image.GetPageLayerCount(0); ++i)
        image.IterateEntities(viewer->GetPageLayerLayer(0, i));
    image.OnEnumerateEntity = nullptr;
    ASSERT_GE(points.size(), 6u);

    for (const View &v : views) {
        SCOPED_TRACE(v.name);
        v.set();
        viewer->BuildSnapMatrix();
        const TNXWSnapMatrix &m = viewer->SnapMatrix();
        std::map<std::pair<int, int>, TNXWSnapMatrixEntry> expected;
        for (const TNXWSnapMatrixEntry &p : points) {
            const QPoint s = viewer->PointDrawingToScreen(p.DrawingPoint);
            if (s.x() >= 0 && s.y() >= 0 && s.x() < m.ColCount() && s.y() < m.RowCount())
                expected[{s.x(), s.y()}] = p;
        }
        EXPECT_FALSE(expected.empty());
        int filled = 0;
        for (int c = 0; c < m.ColCount(); ++c)
            for (int r = 0; r < m.RowCount(); ++r) {
                const TNXWSnapMatrixEntry e = m.Cell(c, r);
                if (e.Layer == -1)
                    continue;
                ++filled;
                const auto it = expected.find({c, r});
                ASSERT_NE(it, expected.end()) << c << "," << r;
                EXPECT_EQ(e.Layer, it->second.Layer);
                EXPECT_EQ(e.EntityNo, it->second.EntityNo);
                EXPECT_EQ(e.DrawingPoint.X, it->second.DrawingPoint.X);
                EXPECT_EQ(e.DrawingPoint.Y, it->second.DrawingPoint.Y);
            }
        EXPECT_EQ(filled, static_cast<int>(expected.size()));
    }
}

TEST_F(VectorViewerTest, WorkingEntityPathsJoinAtTheCloserEnd)
{
    viewer->BuildSnapMatrix();
    QString units;
    const QPoint s = viewer->PointDrawingToScreen({1600, 800});
    viewer->GetDrawingCoords(s.x(), s.y(), units);
    ASSERT_EQ(viewer->EntityType(), QStringLiteral("Polyline Entity"));
    viewer->SetWorkingEntity();
    std::vector<std::pair<TFPoint, int>> points;
    viewer->OnIteratePoint = [&](TFPoint p, bool first, bool last, int type, void *) {
        points.push_back({p, type});
        if (points.size() == 1) {
            EXPECT_TRUE(first);
        }
        (void)last;
    };
    viewer->IterateEntityPoints();
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[1].first.X, 1600);
    // In point mode only the selected vertex.
    points.clear();
    viewer->SetTakeoffMode(tm_Point);
    viewer->IterateEntityPoints();
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0].first.X, 1600);
    viewer->SetTakeoffMode(tm_None);

    // The outline's last vertex is nearer the line's start than the outline's first vertex is to the line's end:
    // the outline goes in front, its move becoming a line; the line keeps its own move.
    const QPoint c = viewer->PointDrawingToScreen({2000, 1200});
    viewer->GetDrawingCoords(c.x(), c.y(), units);
    ASSERT_EQ(viewer->EntityType(), QStringLiteral("Polygon Entity"));
    const size_t outline = viewer->SelectedEntity().fPath.size();
    viewer->AddSelectedPath();
    const TNXWObjPointArray &path = viewer->WorkingEntity().fPath;
    ASSERT_EQ(path.size(), 2 + outline);
    for (size_t i = 0; i < outline; ++i)
        EXPECT_NE(path[i].PointType, ept_Move) << i;
    EXPECT_EQ(path[outline].PointType, ept_Move);
    EXPECT_EQ(path[outline].Point.X, 800);
}

TEST_F(VectorViewerTest, LayersOfThePage)
{
    EXPECT_EQ(viewer->LayerCount(), 2);
    EXPECT_EQ(viewer->getLayerName(1), QStringLiteral("Walls"));
    EXPECT_TRUE(viewer->EntitySnap() == false);
    viewer->SetEntitySnap(true);
    EXPECT_TRUE(viewer->EntitySnap());
    QString visibility = "01";
    viewer->UpdateLayersVisible(visibility);
    EXPECT_EQ(visibility, QStringLiteral("011"));
    visibility = "010";
    viewer->UpdateLayersVisible(visibility);
    EXPECT_TRUE(viewer->getLayerVisible(image.GetPDFOCGItemID(1)));
    EXPECT_FALSE(viewer->getLayerVisible(image.GetPDFOCGItemID(2)));
    const QString info = viewer->DrawingInfo();
    EXPECT_TRUE(info.contains(QStringLiteral("\nLayers:   2\nEntities: 2\n"))) << info.toStdString();
}

TEST_F(VectorViewerTest, ResizeTimerRebuildsTheGridAfterAPaint)
{
    viewer->SetEnableResizeTimer(true);
    viewer->SetSnapMatrixValid(false);
    viewer->InvalidateControl();
    box()->repaint();
    EXPECT_TRUE(viewer->SnapTimer()->isActive());
    QTRY_VERIFY_WITH_TIMEOUT(viewer->SnapMatrixValid(), 3000);
    EXPECT_EQ(viewer->SnapMatrix().ColCount(), 499);
}

// A larger drawing area shows entity points the grid was not built for: the grid is built again for the new size
// after the paint that follows, so the points that came into view snap.
TEST_F(VectorViewerTest, AResizedDrawingAreaGetsAGridOfItsOwnSize)
{
    viewer->SetEnableResizeTimer(true);
    // Zoomed in about the middle: the outline's corner at pixel (2000, 1200) of the page lies right of the area.
    viewer->ZoomCenter(1200, 800, 40);
    const TNXWRealPoint corner{2000, 1200};
    ASSERT_GE(viewer->PointDrawingToScreen(corner).x(), box()->width());
    viewer->BuildSnapMatrix();
    ASSERT_TRUE(viewer->SnapMatrixValid());

    viewer->resize(700, 500);
    QCoreApplication::processEvents();
    ASSERT_EQ(box()->width(), 700);
    const QPoint s = viewer->PointDrawingToScreen(corner);
    ASSERT_LT(s.x(), box()->width() - 5) << "the corner is in view now";
    box()->repaint();
    QTRY_VERIFY_WITH_TIMEOUT(viewer->SnapMatrixValid(), 3000);
    EXPECT_EQ(viewer->SnapMatrix().ColCount(), 699);
    QString units;
    const TFPoint p = viewer->GetDrawingCoords(s.x() - 4, s.y() + 3, units);
    EXPECT_EQ(viewer->EntityType(), QStringLiteral("Polygon Entity"));
    EXPECT_NEAR(p.X, corner.X, 0.01);
    EXPECT_NEAR(p.Y, corner.Y, 0.01);
}

// The host draws highlights inverting, over the frame on screen. A frame painted again (a pan, a zoom) no longer
// carries the highlight: the entity under the pointer is highlighted afresh, and one left behind is not drawn again,
// which would put it back on screen.
TEST_F(VectorViewerTest, AFramePaintedAgainCarriesNoHighlight)
{
    int lines = 0;
    viewer->OnDrawSelectedPoint = [](const TFPoint &, void *) {};
    viewer->OnDrawSelectedLine = [&](const TFPoint &, const TFPoint &, void *) { ++lines; };
    viewer->OnDrawSelectedCurve = [](const TFPoint &, const TFPoint &, const TFPoint &, const TFPoint &, void *) {};
    viewer->SetSelectEntityEnable(true);
    QString units;
    const auto pointAt = [&](const TNXWRealPoint &p) {
        lines = 0;
        const QPoint s = viewer->PointDrawingToScreen(p);
        viewer->GetDrawingCoords(s.x(), s.y(), units);
    };
    const auto newFrame = [&](int dx) {
        viewer->ScrollBy(dx, 0, true);
        box()->repaint();
        viewer->BuildSnapMatrix();
    };
    const TNXWRealPoint outlineCorner{400, 1200}, noteEnd{1600, 800};

    viewer->BuildSnapMatrix();
    pointAt(outlineCorner);
    ASSERT_EQ(viewer->EntityType(), QStringLiteral("Polygon Entity"));
    const int outline = lines;
    ASSERT_GE(outline, 3);

    newFrame(10);
    pointAt(outlineCorner);
    EXPECT_EQ(lines, outline) << "the outline is highlighted on the new frame";

    newFrame(-10);
    pointAt(noteEnd);
    ASSERT_EQ(viewer->EntityType(), QStringLiteral("Polyline Entity"));
    EXPECT_EQ(lines, 1) << "only the note line is drawn, the outline is not drawn over the new frame";
}

// The host calls Invalidate after it changed its takeoffs: the frame is painted again with them.
TEST_F(VectorViewerTest, InvalidatePaintsTheHostsTakeoffsAgain)
{
    box()->repaint();
    QColor takeoff = Qt::red;
    int draws = 0;
    viewer->OnDraw = [&](void *) {
        ++draws;
        viewer->DrawCanvas()->fillRect(QRect(10, 10, 5, 5), takeoff);
    };
    viewer->Invalidate();
    QCoreApplication::processEvents();
    EXPECT_EQ(draws, 1);
    EXPECT_EQ(box()->grab().toImage().pixel(12, 12), qRgb(255, 0, 0));
    takeoff = Qt::blue;
    viewer->Invalidate();
    QCoreApplication::processEvents();
    EXPECT_EQ(draws, 2);
    EXPECT_EQ(box()->grab().toImage().pixel(12, 12), qRgb(0, 0, 255));
}

TEST_F(VectorViewerTest, AFrameWhoseOnDrawThrowsStillCountsAsPainted)
{
    viewer->SetEnableResizeTimer(true);
    viewer->SnapTimer()->stop();
    viewer->OnDraw = [](void *) { throw std::runtime_error("host fault"); };
    EXPECT_THROW(viewer->PaintDrawing(), std::runtime_error);
    viewer->OnDraw = nullptr;
    // The page was painted: the snap grid is rebuilt for it as after any paint.
    EXPECT_TRUE(viewer->SnapTimer()->isActive());
}

TEST_F(VectorViewerTest, ToolWindowsOfTheViewer)
{
    TNXWAdvVectorViewer adv;
    adv.SetLEADImage(&image);
    adv.SetDrawingLoaded(true);
    adv.SetSubWindowCaption("Plan");
    adv.resize(400, 300);
    adv.show();
    QCoreApplication::processEvents();
    adv.RestoreToFullSize();
    EXPECT_FALSE(adv.MagWindowVisible());
    adv.SetMagWindowVisible(true);
    // The truth, not the constant False of old.
    EXPECT_TRUE(adv.MagWindowVisible());
    EXPECT_EQ(adv.MagWindow()->Caption, QStringLiteral("Plan Mag Window"));
    EXPECT_EQ(adv.MagWindow()->DrawingRect(), Rect(0, 0, 2399, 1599));
    adv.SetPanWindowVisible(true);
    EXPECT_TRUE(adv.PanWindowVisible());
    ASSERT_NE(adv.PanWindow()->PanForm(), nullptr);
    EXPECT_EQ(adv.PanWindow()->PanForm()->PanRect(), adv.PanRect());

    // The pan window's rectangle moved by the user pans the viewer.
    adv.ZoomCenter(1200, 800, 50);
    adv.PanWindow()->PanForm()->OnPan(QPoint(600, 400), adv.PanWindow()->PanForm());
    const TNXWRealPoint c = adv.PointScreenToDrawing(QPoint(adv.PaintBox()->width() / 2, adv.PaintBox()->height() / 2));
    EXPECT_NEAR(c.X, 600, 3);
    EXPECT_NEAR(c.Y, 400, 3);
    // While its rectangle is dragged the viewer's frames leave the takeoffs out; letting go paints them once.
    TfrmAdvLPan *form = adv.PanWindow()->PanForm();
    int draws = 0;
    adv.OnDraw = [&](void *) { ++draws; };
    adv.PaintBox()->repaint();
    draws = 0;
    form->OnStartPan(form);
    form->OnPan(QPoint(700, 450), form);
    adv.PaintBox()->repaint();
    form->OnPan(QPoint(720, 470), form);
    adv.PaintBox()->repaint();
    EXPECT_EQ(draws, 0);
    form->OnStopPan(form);
    adv.PaintBox()->repaint();
    EXPECT_EQ(draws, 1);
    adv.OnDraw = nullptr;
    // Its zoom bar zooms about the centre.
    adv.PanWindow()->PanForm()->OnZoom(80, adv.PanWindow()->PanForm());
    EXPECT_NEAR(adv.Scale(), 80, 0.2);

    try {
        (void)adv.MagWindowZoom();
        ADD_FAILURE();
    } catch (const eVectorViewerException &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Function not yet implimented"));
    }
    EXPECT_THROW(adv.SetMagWindowZoom(2), eVectorViewerException);

    adv.SetMagWindowVisible(false);
    adv.SetPanWindowVisible(false);
    EXPECT_FALSE(adv.MagWindowVisible());
    EXPECT_FALSE(adv.PanWindowVisible());
    adv.SetPanWindowHeight(150);
    EXPECT_EQ(adv.PanWindowHeight(), 150);
}

} // namespace
