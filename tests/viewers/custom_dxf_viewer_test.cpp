// The CAD viewer core driven as a user drives it: clicks that zoom, drags that pan (hand tool, middle button),
// the host's mouse events for everything else, ZoomAt, the fit that sets MinZoom, sizes, rotation, and the members
// that refuse or answer defaults without a view.
#include "viewers/custom_dxf_viewer.h"

#include "fixtures/dxf_writer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <cmath>

namespace {

constexpr TCursor kTakeoffCursor = 1781;

// A frame and its diagonal, its lower left corner at (x0, y0); with `hiddenAtOrigin`, a layer switched off holds a
// line at the origin as well (what an export leaves behind).
QByteArray PlanDxf(double width, double height, double x0 = 0, double y0 = 0, bool hiddenAtOrigin = false)
{
    // Keep the frame's corners and the diagonal on layer A: the full-size test samples the
    // diagonal's middle for ink and measures where the corners land.
    tvxlfixtures::TDxfWriter w(1, true);
    w.Layer(QStringLiteral("A"), 1);
    w.Polyline(QStringLiteral("A"), {{x0, y0}, {x0 + width, y0}, {x0 + width, y0 + height}, {x0, y0 + height}}, true);
    w.Line(QStringLiteral("A"), x0, y0, x0 + width, y0 + height);
    if (hiddenAtOrigin) {
        // A negative layer colour marks a DXF layer as switched off, so this line at the origin is
        // drawn nowhere and must not pull the fit towards the origin.
        w.Layer(QStringLiteral("OFF"), -3);
        w.Line(QStringLiteral("OFF"), 0, 0, 10, 10);
    }
    return w.Finish();
}

// A 500 x 400 CAD viewer of a 1000 x 600 drawing in drawing mode (Shift zooms in, Ctrl pans), fitted.
class CadViewerTest : public ::testing::Test
{
protected:
    void SetUp() override { open(1000, 600); }

    // Called again by tests that need another drawing: it rewrites the same plan.dxf and reloads
    // it. A failing ASSERT here returns only from this helper, not from the test that called it.
    void open(double width, double height, double x0 = 0, double y0 = 0, bool hiddenAtOrigin = false)
    {
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("plan.dxf"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(PlanDxf(width, height, x0, y0, hiddenAtOrigin));
        f.close();
        // Sized and shown before the load and the fit, so RestoreToFullSize fits to the real 500 x
        // 400 client rather than to a default size.
        viewer.resize(500, 400);
        viewer.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
        viewer.NXWImage()->LoadFromFile(path, true);
        viewer.SetDrawingLoaded(true);
        viewer.SetTakeoffCursor(kTakeoffCursor);
        // The slots the tests rely on: the first is the tool of an unmodified press, the second
        // the Shift tool (zoom) and the third the Ctrl tool (pan), which the middle button takes
        // as well.
        viewer.setAllTools(ttNone, ttZoom, ttPan, ttNone);
        // Fits the drawing and makes the fitted scale the MinZoom, which
        // ZoomAtMinusOneFitsAndResetsMinZoom checks.
        viewer.RestoreToFullSize();
        // Installed after the fit, so the counters start from the fitted view; tests that count
        // draws still reset them before acting.
        viewer.OnDraw = [this](void *) { ++draws; };
        viewer.OnMouseDown = [this](void *, TMouseButton, TShiftState, int, int) { ++hostDowns; };
        viewer.OnMouseUp = [this](void *, TMouseButton, TShiftState, int, int) { ++hostUps; };
        QTest::qWait(250); // the view's resize settles
        QCoreApplication::processEvents();
    }

    QWidget *nav() const { return viewer.NXWImage()->Nav(); }
    TFRect picture() const { return viewer.NXWImage()->PictureRect2D(); }
    // The drawing point under a client pixel, taken before and after a zoom to show that the point
    // under the mouse stays put.
    TFPoint drawingAt(QPoint p) const { return viewer.NXWImage()->Nav()->ScreenToDrawing(QPointF(p)); }

    QTemporaryDir dir;
    TNXWCustomDXFViewer viewer;
    int draws = 0, hostDowns = 0, hostUps = 0;
};

TEST_F(CadViewerTest, LeftAndRightClicksWithTheZoomToolZoomAboutThePoint)
{
    const QPoint at(120, 90);
    const TFPoint under = drawingAt(at);
    const double scale = viewer.Scale();
    // Shift selects the zoom tool: a left click multiplies the scale by exactly 1.2 about the
    // clicked pixel.
    QTest::mouseClick(nav(), Qt::LeftButton, Qt::ShiftModifier, at);
    EXPECT_DOUBLE_EQ(viewer.Scale(), scale * 1.2);
    EXPECT_NEAR(drawingAt(at).X, under.X, 1e-9);
    EXPECT_NEAR(drawingAt(at).Y, under.Y, 1e-9);
    QTest::mouseClick(nav(), Qt::RightButton, Qt::ShiftModifier, at);
    // A right click multiplies by 0.8333333333333334, the rounded inverse of 1.2, so the pair
    // comes back to the start only within rounding; hence EXPECT_NEAR.
    EXPECT_NEAR(viewer.Scale(), scale * 1.2 * 0.8333333333333334, 1e-12);
    EXPECT_NEAR(drawingAt(at).X, under.X, 1e-9);
    // Tool clicks are handled by the view alone and reach neither OnMouseDown nor OnMouseUp.
    EXPECT_EQ(hostDowns, 0);
    EXPECT_EQ(hostUps, 0);
    // Without a modifier the click is the host's.
    QTest::mouseClick(nav(), Qt::LeftButton, {}, at);
    EXPECT_EQ(hostDowns, 1);
    EXPECT_EQ(hostUps, 1);
}

TEST_F(CadViewerTest, AMiddleButtonDragPansWithTheCtrlToolAndRestoresTheCursor)
{
    const TFRect before = picture();
    QTest::mousePress(nav(), Qt::MiddleButton, {}, QPoint(250, 200));
    // The hand cursor shows from the press, before any move.
    EXPECT_EQ(viewer.NXWImage()->Cursor(), crHandTool);
    QTest::mouseMove(nav(), QPoint(270, 215));
    // Moving from (250, 200) to (270, 215) shifts the picture by that delta, (20, 15), while the
    // button is still down.
    EXPECT_DOUBLE_EQ(picture().Left - before.Left, 20); // PanContDisplay: the drawing follows the mouse
    EXPECT_DOUBLE_EQ(picture().Top - before.Top, 15);
    QTest::mouseRelease(nav(), Qt::MiddleButton, {}, QPoint(280, 225));
    // The release at (280, 225) adds the last (10, 10), for a total of (30, 25) from the press.
    EXPECT_DOUBLE_EQ(picture().Left - before.Left, 30);
    EXPECT_DOUBLE_EQ(picture().Top - before.Top, 25);
    EXPECT_EQ(viewer.NXWImage()->Cursor(), kTakeoffCursor);
    EXPECT_FALSE(viewer.MiddleDown());
    // PanX reads -1 again once the drag is over.
    EXPECT_EQ(viewer.PanX(), -1);
    EXPECT_EQ(hostDowns + hostUps, 0);
}

TEST_F(CadViewerTest, AMiddleClickWhoseCtrlToolIsNoPanStillGivesTheCursorBack)
{
    // With the Ctrl slot set to zoom, the middle button shows the zoom cursor instead of the hand.
    viewer.setAllTools(ttNone, ttZoom, ttZoom, ttNone);
    QTest::mousePress(nav(), Qt::MiddleButton, {}, QPoint(250, 200));
    EXPECT_EQ(viewer.NXWImage()->Cursor(), crZoomTool);
    QTest::mouseRelease(nav(), Qt::MiddleButton, {}, QPoint(250, 200));
    EXPECT_FALSE(viewer.MiddleDown());
    EXPECT_EQ(viewer.NXWImage()->Cursor(), kTakeoffCursor);
    // The next move chooses the cursor for the keys again.
    QTest::mouseMove(nav(), QPoint(260, 210));
    EXPECT_EQ(viewer.NXWImage()->Cursor(), kTakeoffCursor);
}

TEST_F(CadViewerTest, AHandClickWithoutMovingRepaintsTheTakeoffsOnce)
{
    const TFRect before = picture();
    draws = 0;
    QTest::mousePress(nav(), Qt::LeftButton, Qt::ControlModifier, QPoint(200, 200));
    QTest::mouseRelease(nav(), Qt::LeftButton, Qt::ControlModifier, QPoint(200, 200));
    // Lets the queued repaint run before the draws are counted.
    QCoreApplication::processEvents();
    // A press and release at one spot moves nothing but still repaints the takeoffs exactly once.
    EXPECT_EQ(draws, 1);
    EXPECT_EQ(picture(), before);
    EXPECT_EQ(hostDowns + hostUps, 0);
}

TEST_F(CadViewerTest, WithoutContinuousDisplayTheDrawingJumpsAtRelease)
{
    viewer.SetPanContDisplay(false);
    EXPECT_FALSE(viewer.NXWImage()->ContinuousPanning());
    const TFRect before = picture();
    QTest::mousePress(nav(), Qt::LeftButton, Qt::ControlModifier, QPoint(200, 200));
    QTest::mouseMove(nav(), QPoint(230, 180));
    QTest::mouseMove(nav(), QPoint(240, 170));
    // With continuous display off, moves while the button is down leave the picture where it was.
    EXPECT_EQ(picture(), before);
    QTest::mouseRelease(nav(), Qt::LeftButton, Qt::ControlModifier, QPoint(240, 170));
    // The whole drag from (200, 200) to (240, 170) is applied at the release: 40 to the right, 30
    // up.
    EXPECT_DOUBLE_EQ(picture().Left - before.Left, 40);
    EXPECT_DOUBLE_EQ(picture().Top - before.Top, -30);
}

TEST_F(CadViewerTest, TakeoffsArePausedWhilePanningWhenTheViewSaysSo)
{
    viewer.SetShowTakeoffWhilePanning(false);
    QTest::mousePress(nav(), Qt::LeftButton, Qt::ControlModifier, QPoint(200, 200));
    // Reset after the press, so the press's own paint is not counted.
    draws = 0;
    QTest::mouseMove(nav(), QPoint(230, 180));
    // repaint paints at once, so any OnDraw during the drag would be counted here.
    viewer.NXWImage()->Nav()->repaint();
    EXPECT_EQ(draws, 0);
    QTest::mouseRelease(nav(), Qt::LeftButton, Qt::ControlModifier, QPoint(240, 170));
    viewer.NXWImage()->Nav()->repaint();
    // After the release the takeoffs are drawn again, once for the one repaint.
    EXPECT_EQ(draws, 1);
}

TEST_F(CadViewerTest, CtrlPressedDuringAHostDragGivesTheHostItsRelease)
{
    const TFRect before = picture();
    QTest::mousePress(nav(), Qt::LeftButton, {}, QPoint(200, 200));
    EXPECT_EQ(hostDowns, 1);
    QTest::mouseMove(nav(), QPoint(220, 210));
    // The drag began as the host's, so the release is the host's too, whatever key is held at that
    // point.
    QTest::mouseRelease(nav(), Qt::LeftButton, Qt::ControlModifier, QPoint(240, 220));
    EXPECT_EQ(hostUps, 1);
    EXPECT_EQ(picture(), before); // no pan from a drag start it never had
}

TEST_F(CadViewerTest, TheRectangleToolZoomsToTheDraggedRectangle)
{
    viewer.setAllTools(ttZoomRectangle, ttNone, ttNone, ttNone);
    EXPECT_TRUE(viewer.ZoomRectangle());
    // Taken before the zoom, while the band's corners are still in the fitted mapping.
    const TFPoint a = drawingAt(QPoint(100, 100)), b = drawingAt(QPoint(200, 150));
    QTest::mousePress(nav(), Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseMove(nav(), QPoint(150, 130));
    QTest::mouseRelease(nav(), Qt::LeftButton, {}, QPoint(200, 150));
    EXPECT_EQ(hostDowns, 0); // the press is the view's
    EXPECT_EQ(viewer.NXWImage()->Cursor(), crZoomSelectionTool);
    // The band's drawing rectangle now fills the view's width, about its centre.
    const QPoint c = viewer.GetPoint(TFPoint{(a.X + b.X) / 2, (a.Y + b.Y) / 2, 0});
    // The band is 100 x 50 pixels; at the client's 5:4 shape its width limits the zoom, so its
    // drawing rectangle spans the full width and is centred.
    EXPECT_NEAR(c.x(), nav()->width() / 2, 1);
    EXPECT_NEAR(c.y(), nav()->height() / 2, 1);
    EXPECT_NEAR(viewer.GetPoint(TFPoint{b.X, b.Y, 0}).x() - viewer.GetPoint(TFPoint{a.X, a.Y, 0}).x(), nav()->width(), 2);
    // Any other tool set leaves the rectangle mode.
    viewer.setAllTools(ttZoomRectangle, ttZoom, ttNone, ttNone);
    EXPECT_FALSE(viewer.ZoomRectangle());
}

TEST_F(CadViewerTest, ZoomAtTheZoomOriginAndScaleRestoresTheView)
{
    QTest::mouseClick(nav(), Qt::LeftButton, Qt::ShiftModifier, QPoint(100, 100));
    // The origin recorded by the first zoom click; a second zoom and a pan then move both the
    // origin and the scale.
    const QPoint origin = viewer.ZoomOrigin();
    const double scale = viewer.Scale();
    QTest::mouseClick(nav(), Qt::LeftButton, Qt::ShiftModifier, QPoint(300, 250));
    viewer.DoMousePan(230, 200, 200, 200);
    ASSERT_NE(viewer.ZoomOrigin(), origin);
    // Passing a recorded origin and scale back to ZoomAt brings back that same view.
    viewer.ZoomAt(origin.x(), origin.y(), scale);
    EXPECT_NEAR(viewer.Scale(), scale, scale * 1e-12);
    EXPECT_EQ(viewer.ZoomOrigin(), origin);
}

TEST_F(CadViewerTest, ZoomAtMinusOneFitsAndResetsMinZoom)
{
    const double fitted = viewer.Scale();
    // The fit makes MinZoom the fitted scale, and the image's FMinZoom holds the same value.
    EXPECT_DOUBLE_EQ(viewer.MinZoom(), fitted);
    EXPECT_DOUBLE_EQ(viewer.NXWImage()->FMinZoom, fitted);
    QTest::mouseClick(nav(), Qt::LeftButton, Qt::ShiftModifier, QPoint(100, 100));
    viewer.SetMinZoom(1);
    // A scale of -1 fits again, overrides the MinZoom of 1 just set, and records the given point
    // as the zoom origin.
    viewer.ZoomAt(250, 190, -1);
    EXPECT_DOUBLE_EQ(viewer.Scale(), fitted);
    EXPECT_DOUBLE_EQ(viewer.MinZoom(), fitted);
    EXPECT_EQ(viewer.ZoomOrigin(), QPoint(250, 190));
}

TEST_F(CadViewerTest, RestoreToFullSizeFitsWhatIsShownWhereverItLies)
{
    struct Case { const char *Where; double X0, Y0; bool HiddenAtOrigin; } cases[] = {
        {"at the origin", 0, 0, false},
        {"far from the origin", 1e6, 1e6, false},
        {"far from the origin, a hidden layer at it", 1e6, 1e6, true},
        {"far out on a survey grid, a hidden layer at the origin", -3.5e6, 5.25e6, true},
    };
    for (const Case &c : cases) {
        // Each case writes and loads a fresh drawing with the same 1000 x 600 frame at its own
        // place.
        open(1000, 600, c.X0, c.Y0, c.HiddenAtOrigin);
        // Zoomed in somewhere first, then restored.
        QTest::mouseClick(nav(), Qt::LeftButton, Qt::ShiftModifier, QPoint(100, 100));
        viewer.RestoreToFullSize();
        QCoreApplication::processEvents();
        // The frame fills the view's width (its wider side), centred: its corners land on the view's edges.
        const cad::TDrawingNavigator &n = *viewer.NXWImage()->Nav();
        const int w = nav()->width(), h = nav()->height();
        const QPointF low = n.DrawingToScreen(TFPoint{c.X0, c.Y0, 0});
        const QPointF high = n.DrawingToScreen(TFPoint{c.X0 + 1000, c.Y0 + 600, 0});
        // The frame's 5:3 shape is wider than the 5:4 client, so its width limits the fit: its
        // left and right edges land at 0 and w, and it is centred vertically.
        EXPECT_NEAR(low.x(), 0, 1) << c.Where;
        EXPECT_NEAR(high.x(), w, 1) << c.Where;
        EXPECT_NEAR((low.y() + high.y()) / 2, h / 2.0, 1) << c.Where;
        // And it is on screen: the diagonal's middle has ink.
        const QImage shown = nav()->grab().toImage();
        const QPoint mid = n.GetPoint(TFPoint{c.X0 + 500, c.Y0 + 300, 0});
        int ink = 0;
        // A 5 x 5 patch around the diagonal's middle; pixels outside the grabbed image are
        // skipped, and only RGB is compared with white, so alpha is ignored.
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                ink += shown.rect().contains(mid + QPoint(dx, dy)) &&
                       (shown.pixel(mid + QPoint(dx, dy)) & 0xFFFFFF) != 0xFFFFFF;
        EXPECT_GT(ink, 0) << c.Where;
    }
}

TEST_F(CadViewerTest, SizesAreTheDrawingsCappedAt131071)
{
    EXPECT_EQ(viewer.SizeX(), 1000);
    EXPECT_EQ(viewer.SizeY(), 600);
    open(200000, 100);
    // SizeX stops at 131071 while ImageWidth still reports the drawing's full 200000.
    EXPECT_EQ(viewer.SizeX(), 131071);
    EXPECT_EQ(viewer.SizeY(), 100);
    EXPECT_EQ(viewer.ImageWidth(), 200000);
}

TEST_F(CadViewerTest, RotationWrittenIsStoredRotationDoneTurnsAndFits)
{
    // SetRotation only stores the value: the picture stays unturned.
    viewer.SetRotation(4500);
    EXPECT_EQ(viewer.Rotation(), 4500);
    EXPECT_EQ(viewer.NXWImage()->Picture()->Rotation, 0);
    viewer.SetRotation(0);
    int reported = 0;
    viewer.OnRotateImage = [&](int r, void *) { reported = r; };
    // Rotations are in hundredths of a degree: 9000 turns the picture by 90, reports 9000 through
    // OnRotateImage, swaps SizeX and SizeY, and fits again, so MinZoom equals the new scale.
    viewer.doRotate(9000, 0);
    EXPECT_EQ(reported, 9000);
    EXPECT_DOUBLE_EQ(viewer.NXWImage()->Picture()->Rotation, 90);
    EXPECT_EQ(viewer.SizeX(), 600);
    EXPECT_EQ(viewer.SizeY(), 1000);
    EXPECT_DOUBLE_EQ(viewer.MinZoom(), viewer.Scale());
}

TEST_F(CadViewerTest, WheelDeltasAreSummedToWholeNotches)
{
    const double scale = viewer.Scale();
    const QPointF at(200, 150);
    const TFPoint under = drawingAt(at.toPoint());
    const auto wheel = [&](int delta, Qt::KeyboardModifiers keys) {
        // No pixel delta, only an angle delta, so the viewer has to sum it into notches of 120.
        QWheelEvent e(at, nav()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, keys, Qt::NoScrollPhase,
                      false);
        QApplication::sendEvent(nav(), &e);
    };
    // Half a notch alone leaves the scale unchanged; the next half completes a notch.
    wheel(60, {});
    EXPECT_EQ(viewer.Scale(), scale);
    wheel(60, {});
    // One notch zooms by 1.2 held as a float, hence the comparison against double(1.2f).
    EXPECT_DOUBLE_EQ(viewer.Scale(), scale * double(1.2f));
    // One drawing unit per client pixel is the tolerance: 1 over the image's scale.
    EXPECT_NEAR(drawingAt(at.toPoint()).X, under.X, 1 / viewer.NXWImage()->Scale());
    wheel(-120, Qt::ControlModifier);
    // With Ctrl held, a notch down scales by 0.99.
    EXPECT_DOUBLE_EQ(viewer.Scale(), scale * double(1.2f) * 0.99);
    // Alt with Shift makes the wheel do nothing.
    wheel(120, Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_DOUBLE_EQ(viewer.Scale(), scale * double(1.2f) * 0.99);
}

TEST_F(CadViewerTest, ThePanWindowCentresAPointAndZooms)
{
    const TFPoint p{250, 150, 0};
    // Centres the drawing point in the client, within a pixel.
    viewer.NXWCPanPan(p);
    const TNXWCustomNav *n = viewer.NXWImage()->Nav();
    // Within the rounding of a point that lay half-way between pixels.
    const auto centred = [&] {
        const QPoint s = viewer.GetPoint(p);
        return std::abs(s.x() - n->width() / 2) <= 1 && std::abs(s.y() - n->height() / 2) <= 1;
    };
    EXPECT_TRUE(centred());
    const TFRect before = picture();
    viewer.NXWCPanPan(TFPoint{0, 0, 0}); // no origin: ignored
    EXPECT_EQ(picture(), before);
    // The zoom keeps the drawing point at the client's centre.
    const QPoint middle(n->width() / 2, n->height() / 2);
    const TFPoint atMiddle = drawingAt(middle);
    // NXWCPanZoom(2) sets Scale() to 200 and keeps the drawing point at the client's centre in
    // place.
    viewer.NXWCPanZoom(2);
    EXPECT_DOUBLE_EQ(viewer.Scale(), 200);
    EXPECT_NEAR(drawingAt(middle).X, atMiddle.X, 1e-9);
    EXPECT_NEAR(drawingAt(middle).Y, atMiddle.Y, 1e-9);
}

TEST_F(CadViewerTest, ScreenAndDrawingPointsConvertBothWays)
{
    const QPoint p(123, 321);
    const TNXWRealPoint d = viewer.PointScreenToDrawing(p);
    EXPECT_EQ(viewer.PointDrawingToScreen(d), p);
    EXPECT_EQ(viewer.GetPoint(TFPoint{d.X, d.Y, 0}), p);
    // This viewer offers no trace points and answers (-1, -1).
    EXPECT_EQ(viewer.FindTracePoint(1, 2, 0), QPoint(-1, -1));
}

// These members refuse outright; their messages are part of what is checked.
TEST_F(CadViewerTest, RefusedMembersRaiseTheirTexts)
{
    try {
        viewer.SetPictureRect(TRect{});
        FAIL();
    } catch (const eNoGoException &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("TNXWCustomDXFViewer.setPictureRect"));
    }
    try {
        viewer.ZoomCenter(1, 2, 3);
        FAIL();
    } catch (const eInvalidMethod &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Call to invalid method at TNXWCustomDXFViewer.ZoomCenter"));
    }
    EXPECT_THROW(viewer.ZoomAtScreen(1, 2, 3), eInvalidMethod);
}

TEST(CadViewerWithoutView, MembersAnswerTheirDefaults)
{
    TNXWCustomDXFViewer viewer;
    // With no image the members answer fixed values instead of using a view.
    viewer.SetNXWImage(nullptr);
    EXPECT_EQ(viewer.Scale(), 1);
    EXPECT_EQ(viewer.PageNo(), 0);
    EXPECT_EQ(viewer.Pages(), 1);
    EXPECT_EQ(viewer.Rotation(), 0);
    EXPECT_EQ(viewer.TakeoffCursor(), 0);
    EXPECT_TRUE(viewer.ShowTakeoffWhilePanning());
    EXPECT_TRUE(viewer.ViewScrollBars());
    EXPECT_FALSE(viewer.ZoomRectangle());
    EXPECT_EQ(viewer.PictureRect(), TRect{});
    EXPECT_EQ(viewer.ZoomOrigin(), QPoint(0, 0));
    EXPECT_EQ(viewer.SizeX(), 0);
    EXPECT_EQ(viewer.FileName(), QString());
    EXPECT_EQ(viewer.DrawCanvas(), nullptr);
    // Halves round to even: 2.5 gives 2 and 3.5 gives 4.
    EXPECT_EQ(viewer.PointDrawingToScreen(TNXWRealPoint{2.5, 3.5}), QPoint(2, 4));
    EXPECT_EQ(viewer.PointScreenToDrawing(QPoint(5, 5)), (TNXWRealPoint{0, 0}));
    EXPECT_TRUE(viewer.SupportsEntitySnap());
    // These changes need a view; without one the test expects them only to return.
    viewer.SetScale(50);
    viewer.ZoomAt(1, 2, 100);
    viewer.RestoreToFullSize();
}

} // namespace
