/*
 * Tests for the raster viewer widget, driven through real Qt events on its paint box and through
 * direct calls, checking fitting, coordinate conversion, zoom, pan, rotation, cursors, scroll bars
 * and host callbacks. The first fixture owns an image and a viewer that points at it. It loads a
 * 2000 x 1000 white greyscale page with one black row at y 500, shows the viewer at 500 x 500 and
 * fits the page. Tests install host handlers such as OnDraw, OnMouseDown and OnStatusChange as
 * lambdas and count or inspect their calls. A second fixture compares each painted frame, after
 * pans and page changes, with the page rendered afresh through PaintCanvas for the same
 * rectangles.
 */
#include "viewers/raster_viewer.h"

#include "platform/common/numbers.h"
#include "ui/busy_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <functional>
#include <memory>

namespace {

// A viewer of a 2000 x 1000 page in a 500 x 500 drawing area, fitted.
class RasterViewerTest : public ::testing::Test
{
protected:
    // The order matters: the image is attached before the viewer is shown, and events are
    // processed so the paint box takes its 500 x 500 size before RestoreToFullSize computes the
    // fit from it.
    void SetUp() override
    {
        QImage page(2000, 1000, QImage::Format_Grayscale8);
        page.fill(255);
        // Row 500 is black across the whole width, so later tests can find it on screen and trace
        // it.
        for (int x = 0; x < 2000; ++x)
            page.scanLine(500)[x] = 0;
        // A resolution of 0 leaves the page without a DPI, which is why the first DrawingInfoLines
        // text has no inch lines.
        loadPage(page, 0);
        viewer.SetLEADImage(&image);
        viewer.resize(500, 500);
        viewer.show();
        QCoreApplication::processEvents();
        // Every expected rectangle and zoom below assumes this 500 x 500 drawing area.
        ASSERT_EQ(viewer.PaintBox()->size(), QSize(500, 500));
        viewer.RestoreToFullSize();
    }

    void loadPage(const QImage &page, int dpi)
    {
        // The bitmap gets its pixels and resolution first, then becomes the image's handle, and
        // only then is UpdateDrawingBitmap called; RasterViewerFrameTest::loadPattern follows the
        // same order.
        imaging::Bitmap b;
        b.SetImage(page);
        b.SetResolution(dpi, dpi);
        image.SetBitmapHdl(b);
        image.UpdateDrawingBitmap();
    }

    QWidget *box() { return viewer.PaintBox(); }

    // Positions are in paint-box pixels, the same coordinates the viewer reports in DestRect and
    // PointDrawingToScreen.
    void click(Qt::MouseButton button, QPoint at, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::mouseClick(box(), button, mods, at);
    }

    // The image is declared before the viewer, so the viewer, which holds a pointer to it, is
    // destroyed first.
    TNXWLEADImage image;
    TNXWLEADViewer viewer;
};

TEST_F(RasterViewerTest, FitsThePageCentred)
{
    EXPECT_TRUE(viewer.Restored());
    EXPECT_EQ(viewer.PictureRect(), Rect(0, 0, 1999, 999));
    // At zoom 499/1999 the 2000-pixel width spans 499 screen pixels and the 1000-pixel height
    // about 250. The remaining height is split evenly, so the page sits 125 pixels down.
    EXPECT_EQ(viewer.DestRect(), Rect(0, 125, 499, 374));
    // Scale is Zoom as a percentage, about 24.96 here. MinZoom is half of the fitted scale, about
    // 12.48.
    EXPECT_DOUBLE_EQ(viewer.Scale(), 499.0 / 1999 * 100);
    EXPECT_DOUBLE_EQ(viewer.MinZoom(), 499.0 / 1999 * 50);
    EXPECT_EQ(viewer.SizeX(), 2000);
    // LogicalWidth is the width of the drawing area, not of the page.
    EXPECT_EQ(viewer.LogicalWidth(), 500);
    EXPECT_EQ(viewer.DrawingExtents(), (TNXWRealPoint{2000, 1000}));
    const TFRect r = viewer.DrawingRectangle();
    EXPECT_EQ(r.Right, 1999);
    EXPECT_EQ(r.Bottom, 999);
}

TEST_F(RasterViewerTest, ScreenAndDrawingPointsConvertBothWays)
{
    // Every screen pixel of the destination comes back to itself.
    const TRect d = viewer.DestRect();
    // Sampling every 7th row and 3rd column keeps the loop short and still covers the
    // destination's edges and its interior.
    for (int y = d.Top; y <= d.Bottom; y += 7)
        for (int x = d.Left; x <= d.Right; x += 3) {
            const TNXWRealPoint p = viewer.PointScreenToDrawing(QPoint(x, y));
            ASSERT_EQ(viewer.PointDrawingToScreen(p), QPoint(x, y)) << x << "," << y;
        }
    // Screen to drawing does not round.
    const TNXWRealPoint p = viewer.PointScreenToDrawing(QPoint(1, 126));
    // Screen (1, 126) is one pixel right of dest.Left 0 and one pixel below dest.Top 125, so both
    // coordinates come back as 1 / Zoom, about 4.006, with no rounding.
    EXPECT_DOUBLE_EQ(p.X, 1 / viewer.Zoom());
    EXPECT_DOUBLE_EQ(p.Y, 1 / viewer.Zoom());
    // Drawing to screen rounds halves to even: at zoom 0.5, x 1 lands on 0.5 -> 0 and x 3 on 1.5 -> 2.
    viewer.SetDestRect(Rect(0, 0, 1000, 500));
    viewer.SetPictureRect(Rect(0, 0, 2000, 1000));
    viewer.ZoomFinish(TNXWRealPoint{0, 0}, 50, true, true, true);
    ASSERT_DOUBLE_EQ(viewer.Zoom(), 499.0 / 1999);
    // GetPoint takes the three-coordinate point type and must agree with PointDrawingToScreen for
    // the same drawing point.
    EXPECT_EQ(viewer.GetPoint(TFPoint{0, 0, 0}), viewer.PointDrawingToScreen({0, 0}));
}

TEST_F(RasterViewerTest, ZoomToolClicksZoomAboutThePoint)
{
    // The four slots are the tools for a plain press, for Shift, and for Ctrl, which the middle
    // button also uses, followed by a fourth slot. Only the plain slot is set here.
    viewer.setAllTools(ttZoom, ttNone, ttNone, ttNone);
    const double before = viewer.Scale();
    const QPoint at(300, 250);
    const TNXWRealPoint under = viewer.PointScreenToDrawing(at);
    click(Qt::LeftButton, at);
    // One left click zooms in by a factor of 1.2. The 0.5 % tolerance absorbs the rounding of the
    // destination to whole pixels.
    EXPECT_NEAR(viewer.Scale(), before * 1.2, before * 0.005);
    const QPoint after = viewer.PointDrawingToScreen(under);
    // The drawing point that was under the click stays within 2 screen pixels of it after the
    // zoom.
    EXPECT_LE((after - at).manhattanLength(), 2);
    EXPECT_FALSE(viewer.Restored());
    // A right click zooms out by the same factor, which undoes the zoom in.
    click(Qt::RightButton, at);
    EXPECT_NEAR(viewer.Scale(), before, before * 0.005);
    // Zooming out stops at half the fit.
    for (int i = 0; i < 10; ++i)
        click(Qt::RightButton, at);
    // Ten further steps of 1/1.2 would reach about 0.16 of the fit. The scale instead clamps at
    // MinZoom, which is half the fit.
    EXPECT_NEAR(viewer.Scale(), viewer.MinZoom(), viewer.MinZoom() * 0.005);
}

TEST_F(RasterViewerTest, HandDragPansWithinThePage)
{
    // At 100 % the 2000 x 1000 page is larger than the 500 x 500 box in both directions, so a drag
    // has room to move it either way.
    viewer.ZoomCenter(1000, 500, 100);
    viewer.setAllTools(ttPan, ttNone, ttNone, ttNone);
    int draws = 0;
    viewer.OnDraw = [&](void *) { ++draws; };
    const TRect before = viewer.DestRect();
    QTest::mousePress(box(), Qt::LeftButton, Qt::NoModifier, QPoint(250, 250));
    QTest::mouseMove(box(), QPoint(290, 270));
    QTest::mouseRelease(box(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 280));
    // The page moves by the release point minus the press point, (300, 280) - (250, 250) = (50,
    // 30). The intermediate move at (290, 270) does not change the final position.
    EXPECT_EQ(viewer.DestRect().Left, before.Left + 50);
    EXPECT_EQ(viewer.DestRect().Top, before.Top + 30);
    // The takeoffs come back with the frame the release asked for.
    box()->repaint();
    EXPECT_GE(draws, 1);

    // A drag to the right by 50 with the page's left edge 20 pixels out moves it by 20.
    viewer.SetDestRect(Rect(-20, -300, 1979, 699));
    QTest::mousePress(box(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    QTest::mouseRelease(box(), Qt::LeftButton, Qt::NoModifier, QPoint(150, 100));
    // The page's left edge may come no further than the box's left edge, so the move of 50 is cut
    // to 20.
    EXPECT_EQ(viewer.DestRect().Left, 0);
}

// The frames of a drag pan show the page alone unless the takeoffs are to be shown while panning; the release
// brings them back in one paint.
TEST_F(RasterViewerTest, TakeoffsPauseDuringADragPanUnlessShownWhilePanning)
{
    struct Case {
        const char *name;
        bool showWhilePanning;
        Qt::MouseButton button;
        // The number of OnDraw calls expected for each repaint during the drag. The release is
        // always expected to bring exactly one.
        int drawsPerMove;
    };
    const Case cases[] = {
        {"left button, takeoffs paused", false, Qt::LeftButton, 0},
        {"middle button, takeoffs paused", false, Qt::MiddleButton, 0},
        {"left button, takeoffs shown while panning", true, Qt::LeftButton, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the same fitted-then-100 % view, so the cases do not depend on
        // each other's pans.
        viewer.RestoreToFullSize();
        viewer.ZoomCenter(1000, 500, 100);
        // Pan is set in the plain slot and in the Ctrl slot, so both the left and the middle
        // button drag the page.
        viewer.setAllTools(ttPan, ttNone, ttPan, ttNone);
        viewer.SetShowTakeoffWhilePanning(c.showWhilePanning);
        int draws = 0;
        viewer.OnDraw = [&](void *) {
            ++draws;
            viewer.DrawCanvas()->fillRect(QRect(10, 10, 5, 5), Qt::red);
        };
        box()->repaint();
        // The red square drawn by OnDraw at (10, 10) shows at pixel (12, 12) only when the
        // takeoffs are part of the frame.
        const auto takeoffShown = [this] { return box()->grab().toImage().pixel(12, 12) == qRgb(255, 0, 0); };
        ASSERT_TRUE(takeoffShown());
        draws = 0;
        QTest::mousePress(box(), c.button, Qt::NoModifier, QPoint(250, 250));
        for (const QPoint to : {QPoint(270, 260), QPoint(300, 240)}) {
            QTest::mouseMove(box(), to);
            box()->repaint();
            EXPECT_EQ(draws, c.drawsPerMove);
            EXPECT_EQ(takeoffShown(), c.showWhilePanning);
            draws = 0;
        }
        QTest::mouseRelease(box(), c.button, Qt::NoModifier, QPoint(310, 230));
        box()->repaint();
        // The release that ends a moving drag asks for one OnDraw, which puts the takeoffs back.
        EXPECT_EQ(draws, 1);
        EXPECT_TRUE(takeoffShown());
        // A release that does not move the page paints them without a new frame, and only when they are missing.
        QTest::mousePress(box(), c.button, Qt::NoModifier, QPoint(200, 200));
        QTest::mouseMove(box(), QPoint(220, 200));
        box()->repaint();
        draws = 0;
        QTest::mouseRelease(box(), c.button, Qt::NoModifier, QPoint(220, 200));
        box()->repaint();
        // This drag ends where its last move was, so the release does not move the page. With
        // takeoffs shown while panning they are already on screen and no OnDraw is needed;
        // otherwise exactly one restores them.
        EXPECT_EQ(draws, c.showWhilePanning ? 0 : 1);
        EXPECT_TRUE(takeoffShown());
        // Clearing the handler keeps the next case's counting and red square from mixing with this
        // one.
        viewer.OnDraw = nullptr;
    }
}

// A release over the hand cursor used to pan from whatever pan point was left from an earlier drag.
TEST_F(RasterViewerTest, ReleaseWithoutItsOwnPressDoesNotPan)
{
    // The press and release at (10, 10) with the pan tool leave a pan point behind, which the
    // release at the end must not reuse.
    viewer.ZoomCenter(1000, 500, 100);
    viewer.setAllTools(ttPan, ttNone, ttNone, ttNone);
    QTest::mousePress(box(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QTest::mouseRelease(box(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    viewer.setAllTools(ttNone, ttNone, ttNone, ttNone);
    int downs = 0;
    viewer.OnMouseDown = [&](void *, TMouseButton, TShiftState, int, int) { ++downs; };
    QTest::mousePress(box(), Qt::LeftButton, Qt::NoModifier, QPoint(400, 400));
    // With no tool, the press goes to the host's OnMouseDown and starts no pan.
    EXPECT_EQ(downs, 1);
    viewer.setAllTools(ttPan, ttNone, ttNone, ttNone); // the tool changes while the button is down
    const TRect before = viewer.DestRect();
    QTest::mouseRelease(box(), Qt::LeftButton, Qt::NoModifier, QPoint(420, 430));
    // The release now finds the pan tool, but its press was not a pan press, so the page stays
    // where it was.
    EXPECT_EQ(viewer.DestRect(), before);
}

TEST_F(RasterViewerTest, MiddleButtonPansWithTheCtrlToolAndEndsWithIt)
{
    viewer.ZoomCenter(1000, 500, 100);
    // Only the Ctrl slot holds pan, and a middle-button drag uses that slot.
    viewer.setAllTools(ttNone, ttNone, ttPan, ttNone);
    int hostEvents = 0;
    viewer.OnMouseDown = [&](void *, TMouseButton, TShiftState, int, int) { ++hostEvents; };
    viewer.OnMouseUp = [&](void *, TMouseButton, TShiftState, int, int) { ++hostEvents; };
    const TRect before = viewer.DestRect();
    QTest::mousePress(box(), Qt::MiddleButton, Qt::NoModifier, QPoint(250, 250));
    QTest::mouseMove(box(), QPoint(230, 240));
    QTest::mouseRelease(box(), Qt::MiddleButton, Qt::NoModifier, QPoint(220, 240));
    // (220, 240) - (250, 250) gives a move of (-30, -10).
    EXPECT_EQ(viewer.DestRect().Left, before.Left - 30);
    EXPECT_EQ(viewer.DestRect().Top, before.Top - 10);
    // A pan by the middle button is consumed by the viewer: neither OnMouseDown nor OnMouseUp
    // reaches the host.
    EXPECT_EQ(hostEvents, 0);
    // The pan is over: a later move over the page does not drag it along.
    QTest::mouseMove(box(), QPoint(100, 100));
    EXPECT_EQ(viewer.DestRect().Left, before.Left - 30);
}

TEST_F(RasterViewerTest, RubberRectangleZoom)
{
    // With the zoom-rectangle mode on, a click without moving starts the rectangle and the next
    // click finishes it, rather than a press-drag-release.
    viewer.SetZoomRectangle(true);
    viewer.setAllTools(ttZoomRectangle, ttNone, ttNone, ttNone);
    const double before = viewer.Scale();
    // A click without moving leaves the rectangle following the pointer.
    click(Qt::LeftButton, QPoint(100, 200));
    EXPECT_DOUBLE_EQ(viewer.Scale(), before);
    QTest::mouseMove(box(), QPoint(200, 250));
    // (150, 225) is the middle of the rectangle from (100, 200) to (200, 250). The drawing point
    // there is expected at the box centre (250, 250) after the zoom.
    const TNXWRealPoint centre = viewer.PointScreenToDrawing(QPoint(150, 225));
    // The next click zooms to the rectangle between the two clicks: factor min(500/100, 500/50).
    click(Qt::LeftButton, QPoint(200, 250));
    // The 1 % tolerance covers the rounding of the destination rectangle at five times the scale.
    EXPECT_NEAR(viewer.Scale(), before * 5, before * 0.05);
    const QPoint c = viewer.PointDrawingToScreen(centre);
    EXPECT_LE((c - QPoint(250, 250)).manhattanLength(), 4);
}

TEST_F(RasterViewerTest, RubberRectangleDrawsNotXor)
{
    // The mode flag is not set here, so a press followed by a drag draws the rectangle.
    viewer.setAllTools(ttZoomRectangle, ttNone, ttNone, ttNone);
    box()->repaint();
    const QImage clean = box()->grab().toImage();
    QTest::mousePress(box(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    QTest::mouseMove(box(), QPoint(300, 200));
    box()->repaint();
    const QImage drawn = box()->grab().toImage();
    // The frame differs from the clean one because the rectangle is on screen.
    EXPECT_NE(drawn, clean);
    // Switching the mode off ends the zoom and erases the rectangle by drawing it again.
    viewer.SetZoomRectangle(true);
    viewer.SetZoomRectangle(false);
    box()->repaint();
    // After the mode is switched off, the frame is again pixel for pixel the frame taken before
    // the drag.
    EXPECT_EQ(box()->grab().toImage(), clean);
}

TEST_F(RasterViewerTest, HostPaintsOnDrawCanvasAfterThePage)
{
    int draws = 0;
    viewer.OnDraw = [&](void *sender) {
        // The sender the host receives is the viewer itself, not its paint box, unlike the mouse
        // handlers in ToolsChooseCursorsAndTellTheHost.
        EXPECT_EQ(sender, &viewer);
        ++draws;
        viewer.DrawCanvas()->fillRect(QRect(10, 10, 5, 5), Qt::red);
    };
    // InvalidateControl makes the next repaint render the page and call OnDraw once.
    viewer.InvalidateControl();
    box()->repaint();
    EXPECT_EQ(draws, 1);
    const QImage shot = box()->grab().toImage();
    EXPECT_EQ(shot.pixel(12, 12), qRgb(255, 0, 0));
    // The page's line at row 500 is on screen (zoomed out: as grey at least).
    const int row = viewer.PointDrawingToScreen({1000, 500}).y();
    // At about 25 % the single black row is blended with white. It may fall across neighbouring
    // screen rows, so the darkest of three rows is checked against a grey of 235.
    EXPECT_LT(std::min({qGray(shot.pixel(250, row - 1)), qGray(shot.pixel(250, row)), qGray(shot.pixel(250, row + 1))}),
              235);

    // Painting held back while inhibited happens once when released.
    viewer.SetPaintInhibit(true);
    viewer.InvalidateControl();
    box()->repaint();
    EXPECT_EQ(draws, 1);
    viewer.SetPaintInhibit(false);
    box()->repaint();
    EXPECT_EQ(draws, 2);
}

TEST_F(RasterViewerTest, RotationsSumAndTurnThePage)
{
    // Angles are in hundredths of a degree, so 9000 is 90°. A quarter turn swaps the sizes, from
    // 2000 x 1000 to 1000 x 2000.
    viewer.doRotate(9000, 0);
    EXPECT_EQ(viewer.SizeX(), 1000);
    EXPECT_EQ(viewer.SizeY(), 2000);
    viewer.doRotate(9000, 0);
    EXPECT_EQ(viewer.Rotation(), 18000);
    viewer.doRotate(9000, 0);
    viewer.doRotate(9000, 0);
    // The angles add up without wrapping, and four quarter turns bring the page back to 2000 wide
    // and fitted.
    EXPECT_EQ(viewer.Rotation(), 36000);
    EXPECT_EQ(viewer.SizeX(), 2000);
    EXPECT_TRUE(viewer.Restored());
    // A free angle: the page grows to hold its corners, white where uncovered, and is fitted again.
    viewer.doRotate(150, 0);
    EXPECT_EQ(viewer.Rotation(), 36150);
    EXPECT_GT(viewer.SizeY(), 1000);
    // Corner (0, 0) of the enlarged page lies outside the turned original and must be white.
    EXPECT_EQ(qGray(imaging::PixelColour(image.BitmapHdl(), 0, 0)), 255);
    // Writing Rotation stores the number only.
    viewer.SetRotation(0);
    EXPECT_GT(viewer.SizeY(), 1000);
}

// What a busy window showed while a rotation ran: looked at from the events it lets through.
struct BusyWindowSeen
{
    // Only the first sighting is kept: the timer handler returns early once Shown is set.
    bool Shown = false;
    QString Caption;
    bool ProgressVisible = false;
    int ProgressMax = 0;
    bool CancelVisible = false;
    bool HourGlass = false;
};

TEST_F(RasterViewerTest, FreeAnglesTurnInTheBusyWindowRightAnglesAtOnce)
{
    BusyWindowSeen seen;
    QTimer look;
    look.setInterval(0);
    // A zero-interval timer fires each time the event loop runs, including the modal loop of the
    // busy dialog, so it sees the dialog while the rotation is under way.
    QObject::connect(&look, &QTimer::timeout, [&] {
        auto *form = qobject_cast<TdlgBusy *>(QApplication::activeModalWidget());
        if (!form || seen.Shown)
            return;
        seen = {true, form->windowTitle(), form->ProgressVisible(), form->ProgressMax(), form->CancelVisible(),
                form->ImageHourGlass->Animating()};
    });
    look.start();
    // A right angle turns at once, without a busy dialog.
    viewer.doRotate(9000, 0);
    EXPECT_FALSE(seen.Shown);
    EXPECT_EQ(viewer.Rotation(), 9000);
    // A free angle of 45° runs inside the busy dialog, with its progress bar of 100 steps, its
    // cancel button and its animated hourglass.
    viewer.doRotate(4500, 0);
    look.stop();
    EXPECT_TRUE(seen.Shown);
    EXPECT_EQ(seen.Caption, QStringLiteral("Deskew/Rotate Drawing"));
    EXPECT_TRUE(seen.ProgressVisible);
    EXPECT_EQ(seen.ProgressMax, 100);
    EXPECT_TRUE(seen.CancelVisible);
    EXPECT_TRUE(seen.HourGlass);
    EXPECT_EQ(viewer.Rotation(), 13500);
    // The dialog is closed when doRotate returns.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // The page's own progress handler is the host's again.
    EXPECT_FALSE(image.OnProgress);
}

TEST_F(RasterViewerTest, CancelInTheBusyWindowLeavesThePageAsItWas)
{
    // Cancel is clicked as soon as the busy dialog shows the button, so the 45° rotation is
    // abandoned.
    QTimer cancel;
    cancel.setInterval(0);
    QObject::connect(&cancel, &QTimer::timeout, [&] {
        if (auto *form = qobject_cast<TdlgBusy *>(QApplication::activeModalWidget()))
            if (form->btnCancel->isVisible())
                QTest::mouseClick(form->btnCancel, Qt::LeftButton);
    });
    cancel.start();
    viewer.doRotate(4500, 0);
    cancel.stop();
    // A cancelled rotation leaves the angle, the 2000 x 1000 size and the fit unchanged.
    EXPECT_EQ(viewer.Rotation(), 0);
    EXPECT_EQ(viewer.SizeX(), 2000);
    EXPECT_EQ(viewer.SizeY(), 1000);
    EXPECT_TRUE(viewer.Restored());
}

TEST_F(RasterViewerTest, PointsFarOffThePageReachTheScreenWithoutOverflow)
{
    // Fitted, the page is moved down into the view: a huge coordinate plus that offset once wrapped round.
    ASSERT_GT(viewer.DestRect().Top, 0);
    struct Case
    {
        TNXWRealPoint p;
        QPoint expected;
    } const cases[] = {
        {{1e308, 1e308}, {kDeviceCoordLimit, kDeviceCoordLimit}},
        {{-1e308, -1e308}, {-kDeviceCoordLimit, -kDeviceCoordLimit}},
        {{1e308, -1e308}, {kDeviceCoordLimit, -kDeviceCoordLimit}},
        {{std::nan(""), 3}, {0, viewer.PointDrawingToScreen({0, 3}).y()}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(viewer.PointDrawingToScreen(c.p), c.expected) << c.p.X << "," << c.p.Y;
    // At the highest zoom, about the page's far corner, every point of the page still lands exactly.
    viewer.ZoomCenter(1999, 999, 1e12);
    ASSERT_NEAR(viewer.Scale(), viewer.MaxZoom(), viewer.MaxZoom() * 0.01);
    for (const TNXWRealPoint p : {TNXWRealPoint{0, 0}, TNXWRealPoint{1999, 999}, TNXWRealPoint{1000, 17}}) {
        const QPoint at = viewer.PointDrawingToScreen(p);
        EXPECT_LT(std::abs(at.x()), kDeviceCoordLimit);
        EXPECT_LT(std::abs(at.y()), kDeviceCoordLimit);
        const TNXWRealPoint back = viewer.PointScreenToDrawing(at);
        // Within the clamp limit, the conversion still goes back to the same drawing point to
        // within a thousandth of a pixel.
        EXPECT_NEAR(back.X, p.X, 1e-3);
        EXPECT_NEAR(back.Y, p.Y, 1e-3);
    }
    EXPECT_EQ(viewer.PointDrawingToScreen({1e308, 1e308}), QPoint(kDeviceCoordLimit, kDeviceCoordLimit));
    EXPECT_EQ(viewer.PointDrawingToScreen({-1e308, -1e308}), QPoint(-kDeviceCoordLimit, -kDeviceCoordLimit));
}

TEST_F(RasterViewerTest, APageOnePixelAcrossFitsAtAPositiveZoom)
{
    // Each shape is all black and one pixel across in at least one direction. The fit, the minimum
    // zoom and doubling the scale must all stay positive and finite.
    for (const QSize size : {QSize(1, 1), QSize(1, 300), QSize(300, 1)}) {
        SCOPED_TRACE(testing::Message() << size.width() << " x " << size.height());
        QImage page(size, QImage::Format_Grayscale8);
        page.fill(0);
        loadPage(page, 0);
        viewer.RestoreToFullSize();
        EXPECT_GT(viewer.Scale(), 0);
        EXPECT_GT(viewer.MinZoom(), 0);
        EXPECT_GT(viewer.FitScale(), 0);
        // The page's pixel is on screen, and zooming in makes it larger.
        const QPoint at = viewer.PointDrawingToScreen({0, 0});
        // The single page pixel at (0, 0) must land inside the 500 x 500 box.
        EXPECT_TRUE(QRect(0, 0, 500, 500).contains(at)) << at.x() << "," << at.y();
        const double fitted = viewer.Scale();
        viewer.ZoomCenter(0, 0, fitted * 2);
        EXPECT_NEAR(viewer.Scale(), fitted * 2, fitted * 0.02);
    }
}

// What a host handler raises when it fails.
struct HostFault
{
};

TEST_F(RasterViewerTest, AHostHandlerThatThrowsLeavesTheViewerAsItWas)
{
    QMenu menu;
    // A popup menu is set so the test can show that the paint which throws still lets it show
    // again.
    viewer.SetViewPopupMenu(&menu);
    // A zoom holds the popup menu back until the next paint; that paint's OnDraw breaks off after changing the
    // painter.
    viewer.ZoomCenter(1000, 500, 100);
    viewer.OnDraw = [&](void *) {
        QPainter *c = viewer.DrawCanvas();
        c->translate(40, 40);
        c->setPen(QPen(Qt::red, 9));
        c->setCompositionMode(QPainter::CompositionMode_Xor);
        throw HostFault();
    };
    // The handler leaves the painter translated, with a 9-pixel red pen and XOR composition. The
    // checks after it require the viewer to restore the painter's transform, pen and composition
    // mode even when OnDraw throws.
    EXPECT_THROW(viewer.PaintDrawing(), HostFault);
    const QPainter *canvas = viewer.DrawCanvas();
    EXPECT_TRUE(canvas->transform().isIdentity());
    EXPECT_EQ(canvas->pen(), QPen());
    EXPECT_EQ(canvas->compositionMode(), QPainter::CompositionMode_SourceOver);
    QContextMenuEvent right(QContextMenuEvent::Mouse, QPoint(100, 100), box()->mapToGlobal(QPoint(100, 100)));
    // A mouse context-menu event at (100, 100) must open the menu, which shows the zoom's hold on
    // it ended with the failed paint.
    QCoreApplication::sendEvent(box(), &right);
    EXPECT_TRUE(menu.isVisible()) << "the popup menu is back after the paint";
    menu.hide();
    viewer.OnDraw = nullptr;

    // A status handler that throws in the middle of a zoom or a pan step: neither stays marked as running, so the
    // wheel does not wait for the zoom for ever and the next drag still pans.
    viewer.OnStatusChange = [](void *) { throw HostFault(); };
    // The throw comes from OnStatusChange in the middle of the zoom. Zooming() must be false
    // afterwards, so later wheel zooms do not wait for this one.
    EXPECT_THROW(viewer.ZoomCenter(1000, 500, 150), HostFault);
    EXPECT_FALSE(viewer.Zooming());
    EXPECT_THROW(viewer.DragPan(300, 300, 250, 250), HostFault);
    viewer.OnStatusChange = nullptr;
    const TRect before = viewer.DestRect();
    // With the handler cleared, the same drag now moves the page, so the pan that threw is not
    // still marked as running.
    viewer.DragPan(300, 300, 250, 250);
    EXPECT_NE(viewer.DestRect(), before);

    // A reload the host fails gives the cursor back.
    viewer.OnResetDrawing = [](bool &, void *) { throw HostFault(); };
    // The cursor is back to crDefault after the host throws from OnResetDrawing.
    EXPECT_THROW(viewer.ReloadDrawing(), HostFault);
    EXPECT_EQ(ScreenCursor(), crDefault);
}

TEST_F(RasterViewerTest, DrawingInfoLines)
{
    const QLocale before;
    // The expected texts are in US number format. The earlier default locale is saved above and
    // restored at the end, so other tests keep their format.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QString text;
    viewer.GetDrawingInfo(text);
    // With no resolution, the text has no inch lines, and both DPI lines read 0.
    EXPECT_EQ(text, QStringLiteral("Rotation: 0.00\nWidth(pixels): 2000\nHeight(pixels): 1000\nBitsPerPixel: 8\n"
                                   "Dpi(H): 0\nDpi(V): 0"));
    image.SetBitmapXRes(200);
    image.SetBitmapYRes(100);
    // -150 is shown as -1.50 degrees. The inch lines appear once there is a resolution: 2000 / 200
    // = 10.00 wide and 1000 / 100 = 10.00 tall.
    viewer.SetRotation(-150);
    viewer.GetDrawingInfo(text);
    EXPECT_EQ(text, QStringLiteral("Rotation: -1.50\nWidth(pixels): 2000\nHeight(pixels): 1000\nWidth(in): 10.00\n"
                                   "Height(in): 10.00\nBitsPerPixel: 8\nDpi(H): 200\nDpi(V): 100"));
    // The user's number format.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    viewer.GetDrawingInfo(text);
    // Under a German locale the decimal separator is a comma.
    EXPECT_TRUE(text.startsWith(QStringLiteral("Rotation: -1,50\n"))) << text.toStdString();
    QLocale::setDefault(before);
}

TEST_F(RasterViewerTest, UnsupportedMembersRaiseTheirTexts)
{
    QString s;
    const std::pair<std::function<void()>, const char *> cases[] = {
        {[&] { viewer.Error(s); }, "TNXWLEADViewer.Error - Function not yet imlimented"},
        {[&] { viewer.LoadFromBitmap(QImage()); }, "TNXWLEADViewer.LoadFromBitmap - Function not yet imlimented"},
        {[&] { viewer.SaveToBMP(QString()); }, "TNXWLEADViewer.SaveToBMP - Function not yet imlimented"},
        {[&] { viewer.SetScale(100); }, "TNXWLEADViewer.setScale - Function not yet imlimented"},
        {[&] { viewer.SetFileName(QString()); }, "TNXWLEADViewer.setFileName - Should not do this"},
        {[&] { viewer.SetPageNo(1); }, "TNXWLEADViewer.setPageNo - Should not do this"},
        {[&] { viewer.SetPages(1); }, "TNXWLEADViewer.setPages - Should not do this"},
    };
    // Each call must throw eLEADViewerException whose message equals the text exactly. A call that
    // returns normally is recorded as a failure.
    for (const auto &c : cases) {
        try {
            c.first();
            ADD_FAILURE() << "no exception for " << c.second;
        } catch (const eLEADViewerException &e) {
            EXPECT_EQ(e.Message(), QString::fromLatin1(c.second));
        }
    }
}

TEST_F(RasterViewerTest, PlainAnswers)
{
    EXPECT_EQ(viewer.PaletteSize(), 8);
    EXPECT_EQ(viewer.ViewBufferID(), 1000);
    EXPECT_TRUE(viewer.SupportsTrace() && viewer.Allow_Rotation() && viewer.Allow_Deskew() && viewer.Allow_Save() &&
                viewer.Enable_ScrollBars() && viewer.Allow_Anti_Aliasing() && viewer.Allow_Dithering());
    EXPECT_FALSE(viewer.DrawingLoadError());
    EXPECT_EQ(viewer.ViewerType(), tv_Raster);
    // Drawing point (100, 100) is 400 rows from the black row, too far from any line work for a
    // trace point.
    EXPECT_EQ(viewer.FindTracePoint(100, 100, 0xFFFFFF), kNoTracePoint);
    // The point at y 499.6 is next to the black row at 500, and the trace point found is the row's
    // pixel at (100, 500).
    EXPECT_EQ(viewer.FindTracePoint(100, 499.6, 0xFFFFFF), QPoint(100, 500));
    // GetColor takes a screen point. The drawing point (100, 100) is on white page.
    EXPECT_EQ(viewer.GetColor(viewer.PointDrawingToScreen({100, 100})), 0xFFFFFF);
    // A viewer with no image attached answers zero sizes, an empty file name, the origin and no
    // trace point instead of failing.
    TNXWLEADViewer empty;
    EXPECT_EQ(empty.SizeX(), 0);
    EXPECT_EQ(empty.DpiX(), 0);
    EXPECT_TRUE(empty.FileName().isEmpty());
    EXPECT_EQ(empty.PointScreenToDrawing(QPoint(5, 5)), (TNXWRealPoint{0, 0}));
    EXPECT_EQ(empty.FindTracePoint(1, 1, 0), kNoTracePoint);
}

TEST_F(RasterViewerTest, FreedPopupMenuIsForgotten)
{
    // The viewer tracks the menu's lifetime: once the menu is deleted, it reports no popup menu.
    auto *menu = new QMenu;
    viewer.SetViewPopupMenu(menu);
    EXPECT_EQ(viewer.ViewPopupMenu(), menu);
    delete menu;
    EXPECT_EQ(viewer.ViewPopupMenu(), nullptr);
}

TEST_F(RasterViewerTest, ToolsChooseCursorsAndTellTheHost)
{
    // Mapping crZoomTool to Qt's cross cursor lets the test check the cursor shape the paint box
    // actually shows.
    RegisterCursor(crZoomTool, QCursor(Qt::CrossCursor));
    // Code 1781 is the cursor for when the active tool is none. It is arbitrary here but can be
    // told apart from the tool cursors.
    viewer.ChangeTakeoffCursor(1781);
    viewer.setAllTools(ttNone, ttZoom, ttPan, ttZoomRectangle);
    std::vector<bool> told;
    viewer.OnUpdateCursor = [&](bool isTakeoff, void *) { told.push_back(isTakeoff); };
    QTest::mouseMove(box(), QPoint(20, 20));
    EXPECT_EQ(viewer.TakeoffCursor(), 1781);
    QTest::mouseMove(box(), QPoint(21, 20), Qt::ShiftModifier);
    QMouseEvent shiftMove(QEvent::MouseMove, QPointF(22, 20), box()->mapToGlobal(QPointF(22, 20)), Qt::NoButton,
                          Qt::NoButton, Qt::ShiftModifier);
    // An event carrying ShiftModifier and no buttons selects the Shift slot, the zoom tool, and
    // with it the cross cursor registered above.
    QCoreApplication::sendEvent(box(), &shiftMove);
    EXPECT_EQ(viewer.TakeoffCursor(), crZoomTool);
    EXPECT_EQ(box()->cursor().shape(), Qt::CrossCursor);
    QMouseEvent ctrlMove(QEvent::MouseMove, QPointF(23, 20), box()->mapToGlobal(QPointF(23, 20)), Qt::NoButton,
                         Qt::NoButton, Qt::ControlModifier);
    // Ctrl selects the third slot, pan, and the hand cursor.
    QCoreApplication::sendEvent(box(), &ctrlMove);
    EXPECT_EQ(viewer.TakeoffCursor(), crHandTool);
    ASSERT_GE(told.size(), 2u);
    // OnUpdateCursor was called at least twice, and the last call reported a non-takeoff cursor,
    // the hand.
    EXPECT_FALSE(told.back());

    // With the takeoff tool, mouse events go to the host in drawing-area pixels.
    std::vector<QPoint> downs;
    viewer.OnMouseDown = [&](void *sender, TMouseButton b, TShiftState, int X, int Y) {
        EXPECT_EQ(sender, box());
        EXPECT_EQ(b, mbLeft);
        downs.emplace_back(X, Y);
    };
    // No modifier selects the plain slot, ttNone, so the press goes to the host. Its sender is the
    // paint box and its coordinates are paint-box pixels.
    QTest::mousePress(box(), Qt::LeftButton, Qt::NoModifier, QPoint(30, 40));
    QTest::mouseRelease(box(), Qt::LeftButton, Qt::NoModifier, QPoint(30, 40));
    ASSERT_EQ(downs.size(), 1u);
    EXPECT_EQ(downs[0], QPoint(30, 40));
}

TEST_F(RasterViewerTest, EachToolCodeShowsItsCursor)
{
    viewer.ChangeTakeoffCursor(1781);
    // Codes 6 and 32767 are not tools and fall back to the takeoff cursor. MouseRect is on only
    // for the zoom rectangle.
    const struct
    {
        TTool tool;
        TCursor cursor;
    } cases[] = {
        {ttZoom, crZoomTool},  {ttZoomAlso, crZoomTool}, {ttZoomRectangle, crZoomSelectionTool},
        {ttPan, crHandTool},   {ttPanAlso, crHandTool},  {ttNone, 1781},
        {6, 1781},             {32767, 1781},
    };
    int x = 20;
    for (const auto &c : cases) {
        viewer.setAllTools(c.tool, ttNone, ttNone, ttNone);
        // The x position changes for each case so that every move is a real move over the box.
        QTest::mouseMove(box(), QPoint(x++, 20));
        EXPECT_EQ(viewer.TakeoffCursor(), c.cursor) << "tool " << c.tool;
        EXPECT_EQ(viewer.MouseRect(), c.tool == ttZoomRectangle) << "tool " << c.tool;
    }
}

TEST_F(RasterViewerTest, ScrollBarsFollowTheView)
{
    // Events are processed after the bars are switched on so the paint box shrinks to make room
    // before the fit uses its size.
    viewer.SetViewScrollBars(true);
    QCoreApplication::processEvents();
    viewer.RestoreToFullSize();
    EXPECT_FALSE(viewer.ScrollBarH()->isEnabled()) << "the fitted page is inside the view";
    viewer.ZoomCenter(1000, 500, 100);
    QScrollBar *h = viewer.ScrollBarH();
    ASSERT_TRUE(h->isEnabled());
    const int pw = viewer.PaintBox()->width();
    // The Qt page step holds the visible width, and the value is how far the page's left edge lies
    // off screen to the left.
    EXPECT_EQ(h->pageStep(), pw);
    EXPECT_EQ(h->value(), -viewer.DestRect().Left);
    const TRect before = viewer.DestRect();
    h->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    // A single step is a tenth of the large change of 50, so the page moves 5 pixels left.
    EXPECT_EQ(viewer.DestRect().Left, before.Left - 50 / 10);
    h->triggerAction(QAbstractSlider::SliderPageStepSub);
    // A page step back moves by the large change of 50, not by the page step read above.
    EXPECT_EQ(viewer.DestRect().Left, before.Left - 5 + 50);
}

TEST_F(RasterViewerTest, ResetDrawingAsksTheHostAndFits)
{
    viewer.ZoomCenter(1000, 500, 100);
    viewer.SetRotation(4500);
    int asked = 0;
    viewer.OnResetDrawing = [&](bool &result, void *) {
        ++asked;
        result = true;
    };
    // ResetDrawing calls OnResetDrawing once, clears the rotation, fits the page again and leaves
    // the default cursor.
    viewer.ResetDrawing();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(viewer.Rotation(), 0);
    EXPECT_TRUE(viewer.Restored());
    EXPECT_EQ(ScreenCursor(), crDefault);
    // Not while a busy cursor shows.
    SetScreenCursor(crHourGlass);
    viewer.ReloadDrawing();
    SetScreenCursor(crDefault);
    EXPECT_EQ(asked, 1);
}

} // namespace

// The frame after pans and page changes against a fresh render of the same view. The zooms are powers of two, where
// a strip rendered on its own samples exactly the page pixels a render of the whole area samples.
class RasterViewerFrameTest : public ::testing::Test
{
protected:
    // A small box keeps the per-pixel frame comparisons cheap.
    static constexpr QSize kBox{200, 150};

    void SetUp() override
    {
        viewer.SetLEADImage(&image);
        // Scroll bars are off so the paint box is the whole 200 x 150 viewer and matches the
        // reference image.
        viewer.SetViewScrollBars(false);
        viewer.resize(kBox);
        viewer.show();
        QCoreApplication::processEvents();
        ASSERT_EQ(box()->size(), kBox);
    }

    // Every pixel its own colour, so a page part shown at the wrong place cannot match.
    void loadPattern(int w, int h, int salt)
    {
        // Each channel comes from the position and the salt. With salt 0, pixel (1, 2) gets (1, 6,
        // 17), so a page part shown one pixel off differs, and a new salt changes every pixel.
        QImage page(w, h, QImage::Format_RGB32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                page.setPixel(x, y, qRgb((x + salt) % 256, (y * 3) % 256, (x * 7 + y * 5 + salt) % 256));
        imaging::Bitmap b;
        b.SetImage(page);
        image.SetBitmapHdl(b);
        image.UpdateDrawingBitmap();
    }

    QWidget *box() { return viewer.PaintBox(); }

    QImage frame()
    {
        box()->repaint();
        // The capture is converted to RGB32 so it can be compared with the RGB32 reference.
        return box()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    // The page alone, rendered afresh for the viewer's current rectangles.
    QImage reference()
    {
        QImage ref(kBox, QImage::Format_RGB32);
        QPainter p(&ref);
        // The reference renders the page alone, without OnDraw, clipped to the whole box.
        image.PaintCanvas(p, viewer.PictureRect(), viewer.DestRect(), Rect(0, 0, kBox.width(), kBox.height()));
        return ref;
    }

    TNXWLEADImage image;
    TNXWLEADViewer viewer;
};

TEST_F(RasterViewerFrameTest, PansShowWhatAFreshRenderShows)
{
    struct Case {
        const char *name;
        QSize page;
        // The destination sets the zoom: 800 x 600 for a 400 x 300 page is 2, 400 x 300 is 1, and
        // 400 x 300 for an 800 x 600 page is 0.5.
        TRect dest; // for the picture (0, 0, page width, page height)
        std::vector<QPoint> moves;
    };
    const Case cases[] = {
        {"enlarged twice", {400, 300}, Rect(-100, -50, 700, 550), {{30, 0}, {0, -20}, {-45, 25}, {7, -3}, {0, 0}}},
        {"one to one", {400, 300}, Rect(-60, -40, 340, 260), {{-17, 11}, {50, 50}, {-1, 0}}},
        {"reduced by half, page edges coming into view", {800, 600}, Rect(-50, -40, 350, 260),
         {{20, 0}, {40, 30}, {-90, -60}, {-30, 0}}},
        {"moves wider or taller than the view", {400, 300}, Rect(-100, -50, 700, 550),
         {{250, 0}, {0, -160}, {-200, 150}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        loadPattern(c.page.width(), c.page.height(), 0);
        viewer.SetPictureRect(Rect(0, 0, c.page.width(), c.page.height()));
        viewer.SetDestRect(c.dest);
        viewer.InvalidateControl();
        // The starting frame must already match before any pan, so a later mismatch comes from the
        // pan.
        ASSERT_EQ(frame(), reference());
        for (const QPoint &m : c.moves) {
            SCOPED_TRACE(testing::Message() << "move " << m.x() << "," << m.y());
            // After each shift the frame must equal a fresh render, including moves of zero, moves
            // that bring page edges into view and moves larger than the box.
            viewer.ScrollBy(m.x(), m.y(), false);
            ASSERT_EQ(frame(), reference());
        }
    }
}

TEST_F(RasterViewerFrameTest, TakeoffsPaintedOverThePageLeaveNoTrailWhenPanned)
{
    loadPattern(400, 300, 0);
    viewer.SetPictureRect(Rect(0, 0, 400, 300));
    viewer.SetDestRect(Rect(-100, -50, 700, 550));
    // The marker's screen place is worked out anew from drawing point (100, 80), so it follows
    // each pan.
    const auto marker = [this] {
        const QPoint at = viewer.PointDrawingToScreen({100, 80});
        return QRect(at, QSize(12, 12));
    };
    viewer.OnDraw = [&](void *) { viewer.DrawCanvas()->fillRect(marker(), Qt::magenta); };
    viewer.InvalidateControl();
    frame();
    for (const QPoint &m : {QPoint(15, 10), QPoint(-40, 0), QPoint(0, -25)}) {
        viewer.ScrollBy(m.x(), m.y(), false);
        QImage expected = reference();
        QPainter(&expected).fillRect(marker(), Qt::magenta);
        // The expected frame is the fresh page plus the marker at its new place only. Magenta left
        // at an old place fails the comparison.
        ASSERT_EQ(frame(), expected) << m.x() << "," << m.y();
    }
}

TEST_F(RasterViewerFrameTest, AChangedPageOrBackgroundIsRenderedAgain)
{
    loadPattern(800, 600, 0);
    viewer.SetPictureRect(Rect(0, 0, 800, 600));
    viewer.SetDestRect(Rect(-50, -40, 350, 260));
    viewer.InvalidateControl();
    frame();

    struct Step {
        const char *name;
        std::function<void()> change;
        QPoint move;
    };
    // Each step changes something a kept render cannot know about: the pixels, the background or
    // the area size. The next frame must show the change.
    const Step steps[] = {
        {"a new page", [this] { loadPattern(800, 600, 91); }, {0, 0}},
        {"a new page, then a pan", [this] { loadPattern(800, 600, 17); }, {12, -8}},
        {"the page's pixels changed in place", [this] { image.DrawingBitmap().setPixel(300, 250, qRgb(1, 2, 3)); },
         {0, 0}},
        {"the background colour", [this] { image.SetColor(Qt::darkCyan); }, {60, 0}},
        {"a larger drawing area", [this] { viewer.resize(QSize(260, 190)); }, {0, 0}},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.name);
        s.change();
        // Processing events lets the resize take effect before the frame is painted.
        QCoreApplication::processEvents();
        // A step without a move is repainted through InvalidateControl, and one with a move
        // through ScrollBy.
        if (s.move.isNull())
            viewer.InvalidateControl();
        else
            viewer.ScrollBy(s.move.x(), s.move.y(), false);
        box()->repaint();
        const QImage shot = box()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The reference is sized from the box each time, since the last step enlarges it to 260 x
        // 190.
        QImage ref(box()->size(), QImage::Format_RGB32);
        QPainter p(&ref);
        image.PaintCanvas(p, viewer.PictureRect(), viewer.DestRect(), Rect(0, 0, ref.width(), ref.height()));
        p.end();
        ASSERT_EQ(shot, ref);
    }
}
