/*
 * Tests of the mouse interface that sits on a viewer and turns its mouse events into takeoff
 * events, snapped points and a drawn outline. Most tests use a fixture that loads a 200 dpi raster
 * page into a 500 x 500 viewer, wires every handler of the interface to append a short text to
 * `log`, and puts the interface in draw mode. The expected logs fix the order in which events are
 * raised. The last test builds a one-page PDF with a rectangle inside an optional content group to
 * check object snap on a vector viewer.
 */
#include "takeoff/viewer_mouse_if.h"

#include "fixtures/pdf_writer.h"
#include "platform/vcl/screen.h"
#include "viewers/vector_viewer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QMenu>
#include <QPainter>
#include <QTest>

#include <functional>
#include <memory>
#include <optional>

namespace {

// A raster viewer of a page at 200 dpi in a 500 x 500 drawing area, and the interface on it in draw mode; every
// event it raises is written to `log`.
class ViewerMouseIFTest : public ::testing::Test
{
public:
    // The order matters: the page is loaded before it is given to the viewer, and the viewer is
    // shown and its events processed before RestoreToFullSize so the fit uses the real 500 x 500
    // area. The interface is created afterwards so that SetViewer takes over the viewer's
    // handlers, and the log is cleared last so nothing raised while setting up counts.
    void SetUp() override
    {
        loadPage(2000, 1000);
        viewer.SetLEADImage(&image);
        viewer.resize(500, 500);
        viewer.show();
        QCoreApplication::processEvents();
        viewer.RestoreToFullSize();
        mouse = std::make_unique<TNXWViewerMouseIF>();
        wire(*mouse);
        mouse->SetViewer(&viewer);
        mouse->SetEnabled(true);
        mouse->SetMouseAction(osm_Draw);
        log.clear();
    }

    // Fills the page with blocks 7 pixels wide and 5 tall whose grey alternates between 230 and
    // 40. For example, x = 0..6, y = 0..4 gives (0 + 0) % 2 = 0, so 230, while x = 7 gives 1, so
    // 40. The resolution is set to 200 dpi in both directions.
    void loadPage(int width, int height)
    {
        QImage page(width, height, QImage::Format_Grayscale8);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                page.scanLine(y)[x] = static_cast<uchar>((x / 7 + y / 5) % 2 ? 40 : 230);
        imaging::Bitmap b;
        b.SetImage(page);
        b.SetResolution(200, 200);
        image.SetBitmapHdl(b);
        image.UpdateDrawingBitmap();
    }

    void wire(TNXWViewerMouseIF &m)
    {
        // Each point handler logs its name, the button and " moved" when the move flag is set, so
        // a release logs "point 0" and a move past the threshold logs "point 0 moved".
        const auto point = [this](const char *name) {
            return [this, name](int button, TShiftState, int, int, bool moved, void *) {
                log << QStringLiteral("%1 %2%3").arg(QLatin1String(name)).arg(button).arg(moved ? " moved" : "");
            };
        };
        m.OnMouseDown = point("down");
        m.OnMousePoint = point("point");
        m.OnMouseUp = point("up");
        m.OnMouseMove = [this](void *, TShiftState, int, int) { log << QStringLiteral("move"); };
        m.OnRubberBandOff = [this](void *) { log << QStringLiteral("band off"); };
        m.OnMouseEnter = [this](void *sender) {
            log << QStringLiteral("enter");
            // The enter handler also checks that the sender is the viewer, not its paint box.
            EXPECT_EQ(sender, &viewer);
        };
        m.OnMouseExit = [this](void *) { log << QStringLiteral("exit"); };
        m.OnOpenChange = [this](bool open, void *) { log << QStringLiteral("open %1").arg(open); };
    }

    QWidget *box() { return viewer.PaintBox(); }
    void enter()
    {
        // Local, scene and global positions are all (5, 5); only the event type matters to the
        // interface here.
        QEnterEvent e(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(box(), &e);
    }
    void leave()
    {
        QEvent e(QEvent::Leave);
        QCoreApplication::sendEvent(box(), &e);
    }
    // Reads the viewer's off-screen canvas by casting its paint device to QImage, so pixels can be
    // compared before and after drawing.
    QImage *buffer() { return static_cast<QImage *>(viewer.DrawCanvasPart(QRegion())->device()); }

    TNXWLEADImage image;
    TNXWLEADViewer viewer;
    std::unique_ptr<TNXWViewerMouseIF> mouse;
    QStringList log;
};

TEST_F(ViewerMouseIFTest, EventSequencesRaiseTheirEvents)
{
    // Each case gives the events expected in order and the value of Button() left once they have
    // run.
    struct Case
    {
        const char *name;
        std::function<void(ViewerMouseIFTest &)> run;
        QStringList events;
        int button;
    };
    const QPoint a(100, 120), b(140, 160);
    // A left press logs down and then point with button 1. A release logs point and then up with
    // button 0. A Ctrl press logs only the band going off and leaves Button() as the earlier press
    // set it.
    const Case cases[] = {
        {"left press", [&](auto &t) { QTest::mousePress(t.box(), Qt::LeftButton, {}, a); },
         {"down 1", "point 1"}, 1},
        {"right press in draw mode", [&](auto &t) { QTest::mousePress(t.box(), Qt::RightButton, {}, a); }, {}, 0},
        {"ctrl press: only the band goes",
         [&](auto &t) { QTest::mousePress(t.box(), Qt::LeftButton, Qt::ControlModifier, a); }, {"band off"}, 0},
        {"ctrl press keeps the button as it was",
         [&](auto &t) {
             QTest::mousePress(t.box(), Qt::LeftButton, {}, a);
             QTest::mousePress(t.box(), Qt::LeftButton, Qt::ControlModifier, b);
         },
         {"down 1", "point 1", "band off"}, 1},
        {"press and release",
         [&](auto &t) {
             QTest::mousePress(t.box(), Qt::LeftButton, {}, a);
             QTest::mouseRelease(t.box(), Qt::LeftButton, {}, a);
         },
         {"down 1", "point 1", "point 0", "up 0"}, 0},
        {"plain move", [&](auto &t) { QTest::mouseMove(t.box(), b); }, {"move", "point 0 moved"}, 0},
        {"shift move: the band goes",
         [&](auto &t) { t.viewer.OnMouseMove(t.box(), ssShift, b.x(), b.y()); }, {"move", "band off"}, 0},
        {"a move to the same pixel raises nothing",
         [&](auto &t) {
             t.viewer.OnMouseMove(t.box(), TShiftState(), b.x(), b.y());
             t.viewer.OnMouseMove(t.box(), TShiftState(), b.x(), b.y());
         },
         {"move", "point 0 moved"}, 0},
        {"no trace: a move with the button held is no point",
         [&](auto &t) {
             t.mouse->SetAllowTrace(false);
             QTest::mousePress(t.box(), Qt::LeftButton, {}, a);
             t.viewer.OnMouseMove(t.box(), ssLeft, b.x(), b.y());
         },
         {"down 1", "point 1", "move"}, 1},
        {"trace: a move with the button held is a point",
         [&](auto &t) {
             QTest::mousePress(t.box(), Qt::LeftButton, {}, a);
             t.viewer.OnMouseMove(t.box(), ssLeft, b.x(), b.y());
         },
         {"down 1", "point 1", "move", "point 1 moved"}, 1},
        {"not in draw mode",
         [&](auto &t) {
             t.mouse->SetMouseAction(osm_Pan);
             QTest::mousePress(t.box(), Qt::LeftButton, {}, a);
             QTest::mouseRelease(t.box(), Qt::LeftButton, {}, a);
         },
         {}, 0},
        {"enter", [&](auto &t) { t.enter(); }, {"band off", "enter"}, 0},
        {"exit", [&](auto &t) { t.leave(); }, {"band off", "exit"}, 0},
        {"disabled: only an exit gets through",
         [&](auto &t) {
             t.mouse->Disable();
             t.enter();
             QTest::mousePress(t.box(), Qt::LeftButton, {}, a);
             QTest::mouseMove(t.box(), b);
             QTest::mouseRelease(t.box(), Qt::LeftButton, {}, b);
             t.leave();
         },
         {"band off", "exit"}, 0},
        {"enabled again after a disable",
         [&](auto &t) {
             t.mouse->Disable();
             t.mouse->Enable();
             QTest::mousePress(t.box(), Qt::LeftButton, {}, a);
         },
         {"down 1", "point 1"}, 1},
    };
    for (const Case &c : cases) {
        // Each case starts on a fresh page, viewer state and interface, so nothing a case leaves
        // behind reaches the next.
        SetUp();
        c.run(*this);
        EXPECT_EQ(log, c.events) << c.name << ": " << log.join(QStringLiteral(", ")).toStdString();
        EXPECT_EQ(mouse->Button(), c.button) << c.name;
        // Releases the left button so a press held by the case does not carry into the next one.
        QTest::mouseRelease(box(), Qt::LeftButton, {}, QPoint(1, 1));
        // Destroying the interface hands the viewer's handlers back before SetUp wires a new one.
        mouse.reset();
    }
}

// With 200 dpi and MinimumMove 10 the threshold is 200 / 10 = 20 drawing dots. Zoom is 1999 / 499
// ≈ 4.006 dots per screen pixel, so 5 pixels give about 20.03 dots and reach it. Four pixels give
// about 16 dots and stay under it, which shows as "point 0" without " moved".
TEST_F(ViewerMouseIFTest, MovedComparesPixelsTimesZoomWithTheThreshold)
{
    // 200 dpi, MinimumMove 10: 20 drawing dots. Fitted, 2000 page pixels fill 500 screen pixels: 4 dots a pixel.
    mouse->SetMinimumMove(10);
    EXPECT_DOUBLE_EQ(mouse->MoveThreshold(), 20);
    EXPECT_NEAR(mouse->Zoom(), 1999.0 / 499, 1e-9);
    mouse->setOld(100, 100);
    viewer.OnMouseMove(box(), TShiftState(), 105, 100); // 5 px ≈ 20.03 dots
    viewer.OnMouseMove(box(), TShiftState(), 104, 100); // 4 px ≈ 16 dots
    EXPECT_EQ(log, (QStringList{"move", "point 0 moved", "move", "point 0"}));
}

// At 200 dpi a larger side of 2000 or 2220 pixels gives 50, 3400 or 4420 gives 20, and 5000 gives
// 10. The threshold is always 200 / MinimumMove, e.g. 200 / 50 = 4. Setting 25 by hand gives 200 /
// 25 = 8 and turns the automatic value off.
TEST_F(ViewerMouseIFTest, AutoMinMoveFollowsTheDrawingsLargerSide)
{
    struct Case
    {
        int width, height, minimumMove;
    };
    const Case cases[] = {{2000, 1000, 50}, {2220, 1000, 50}, {3400, 2200, 20}, {2200, 4420, 20}, {5000, 3000, 10}};
    for (const Case &c : cases) {
        loadPage(c.width, c.height);
        TNXWViewerMouseIF m;
        m.SetViewer(&viewer);
        m.SetAutoMinMove(true);
        EXPECT_EQ(m.MinimumMove(), c.minimumMove) << c.width << " x " << c.height;
        EXPECT_DOUBLE_EQ(m.MoveThreshold(), 200.0 / c.minimumMove);
        m.SetMinimumMove(25); // a chosen value switches the automatic one off
        EXPECT_FALSE(m.AutoMinMove());
        EXPECT_DOUBLE_EQ(m.MoveThreshold(), 8);
    }
    // Resolution 0: no threshold can be derived; the old one stays.
    TNXWLEADImage blank;
    TNXWLEADViewer other;
    other.SetLEADImage(&blank);
    TNXWViewerMouseIF m;
    m.SetViewer(&other);
    m.SetAutoMinMove(true);
    // The minimum move stays at 10, the value it had before the automatic setting was asked for.
    EXPECT_EQ(m.MinimumMove(), 10);
    EXPECT_DOUBLE_EQ(m.MoveThreshold(), 0);
    EXPECT_DOUBLE_EQ(m.Zoom(), 1); // zoom 0
}

TEST_F(ViewerMouseIFTest, TheViewersEventsAreHandedBackWhenTheInterfaceGoesOrMoves)
{
    // Setting the viewer fills all five of the viewer's mouse handlers; destroying the interface
    // empties them all.
    EXPECT_TRUE(viewer.OnMouseDown && viewer.OnMouseMove && viewer.OnMouseUp && viewer.OnMouseEnter &&
                viewer.OnMouseExit);
    mouse.reset();
    EXPECT_FALSE(viewer.OnMouseDown || viewer.OnMouseMove || viewer.OnMouseUp || viewer.OnMouseEnter ||
                 viewer.OnMouseExit);
    // Events still arriving reach nothing freed.
    QTest::mousePress(box(), Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(box(), QPoint(20, 20));
    leave();

    // On a change of viewer only the events that still point here are cleared.
    TNXWViewerMouseIF m;
    m.SetViewer(&viewer);
    bool ownMove = false;
    // Replacing one handler on the viewer makes it no longer the interface's own, so the move to
    // another viewer must leave it in place.
    viewer.OnMouseMove = [&ownMove](void *, TShiftState, int, int) { ownMove = true; };
    TNXWLEADViewer other;
    m.SetViewer(&other);
    // The handlers the interface still owned are cleared on the old viewer and set on the new one.
    EXPECT_FALSE(viewer.OnMouseDown);
    ASSERT_TRUE(viewer.OnMouseMove);
    viewer.OnMouseMove(box(), TShiftState(), 3, 3);
    EXPECT_TRUE(ownMove);
    EXPECT_TRUE(other.OnMouseDown);
}

TEST_F(ViewerMouseIFTest, EnabledAppliesCursorAndMenuAndReportsTheChange)
{
    QMenu menu;
    // Cursor numbers are opaque ids passed through to the viewer; the test only checks which one
    // the viewer ends up with.
    mouse->SetTakeOffCursor(1781);
    mouse->SetSelectionCursor(1784);
    mouse->SetPopupMenu(&menu);
    // The popup menu reaches the viewer at once, while the cursor is applied only on the next
    // mouse move.
    EXPECT_EQ(viewer.ViewPopupMenu(), &menu);
    // Disabling reports the change through OnOpenChange with false, logged as "open 0".
    mouse->SetEnabled(false);
    EXPECT_EQ(log, QStringList{"open 0"});
    QTest::mouseMove(box(), QPoint(30, 30));
    EXPECT_EQ(viewer.TakeoffCursor(), crDefault);
    mouse->SetEditMode(true);
    mouse->SetEnabled(true);
    QTest::mouseMove(box(), QPoint(31, 30));
    // In edit mode an enabled interface shows the selection cursor, not the takeoff cursor.
    EXPECT_EQ(viewer.TakeoffCursor(), 1784);
    log.clear();
    mouse->Disable();
    mouse->Enable();
    EXPECT_TRUE(log.isEmpty()); // the temporary switch raises nothing
}

TEST_F(ViewerMouseIFTest, SnappingAngleWinsOverGridAndGridUsesTheResolutionPerInch)
{
    // The band starts at (100, 100); snapping works on points relative to it.
    mouse->SetRubberBand(TNXWRealPoint{100, 100});
    mouse->SetXRes(200);
    mouse->SetYRes(200);
    mouse->SetSnapGridIndex(2); // 1/4 in: 50 dots
    // Grid index 2 at 200 dpi is 50 dots. X 174 lies 74 from the start, nearer 50 than 100, so it
    // snaps to 150. Y 126 lies 26 from the start, past half of 50, so it also snaps to 150.
    const TNXWRealPoint g = mouse->TestRubberBand(174, 126);
    EXPECT_EQ(g, (TNXWRealPoint{150, 150}));
    mouse->SetUnits(2); // 0.5 cm of paper: 39.37 dots
    const TNXWRealPoint m = mouse->TestRubberBand(140, 100);
    // Units 2 make the grid 0.5 cm of paper: 200 × 0.5 / 2.54 ≈ 39.37 dots, so X 140 goes to about
    // 139.37.
    EXPECT_NEAR(m.X, 100 + 200 * 0.5 / 2.54, 1e-9);
    mouse->SetSnapAngleIndex(2); // angle wins
    const TNXWRealPoint a = mouse->TestRubberBand(150, 149);
    // With an angle snap set, the grid is ignored and (150, 149) is put on the line where X equals
    // Y.
    EXPECT_NEAR(a.X, a.Y, 1e-9);
    mouse->SetSnapAngleIndex(0);
    mouse->SetSnapGridIndex(0);
    mouse->SetSnapObject(true); // the raster viewer does not snap to entities
    EXPECT_EQ(mouse->TestRubberBand(123.25, 77.5), (TNXWRealPoint{123.25, 77.5}));

    TNXWViewerMouseIF bare; // no viewer: 200 dots per inch
    bare.SetSnapGridIndex(4);
    // Without a viewer, 200 dots per inch is assumed. Both coordinates come out as multiples of
    // 200: 290 is nearer 200 than 400, and −110 is nearer −200 than 0.
    EXPECT_EQ(bare.TestRubberBand(290, -110), (TNXWRealPoint{200, -200}));
    // MakeRXY divides by the resolution: 400 / 200 = 2 and 100 / 200 = 0.5.
    EXPECT_EQ(bare.MakeRXY(TNXWRealPoint{400, 100}), (RXYCoord{2, 0.5}));
    mouse->SetXRes(0); // a resolution of 0 counts as none
    EXPECT_EQ(mouse->MakeRXY(TNXWRealPoint{400, 100}), (RXYCoord{2, 0.5}));
}

TEST_F(ViewerMouseIFTest, TheOutlineDrawnTwiceGivesBackThePixels)
{
    // The repaint puts the rendered page into the buffer first, so `before` holds the frame
    // without an outline.
    viewer.PaintBox()->repaint();
    const QImage before = buffer()->copy();
    mouse->SetShowCursor(true);
    mouse->SetCopyArea(true);
    TCopyAreaCursor &outline = mouse->CopyAreaCursor();
    // A closed 40 x 30 rectangle relative to the cursor; Count and Allocated must be set by hand
    // with the points.
    outline.Cursor = {QPoint(0, 0), QPoint(40, 0), QPoint(40, 30), QPoint(0, 30), QPoint(0, 0)};
    outline.Count = 5;
    outline.Allocated = true;

    mouse->SetCursorXY(QPoint(100, 100));
    const QImage atFirst = buffer()->copy();
    EXPECT_NE(atFirst, before);
    // The outline is drawn by inverting RGB and keeping alpha. Pixel (120, 100) lies on the top
    // edge of the rectangle placed at (100, 100), since 100 + 20 = 120.
    EXPECT_EQ(atFirst.pixel(120, 100), before.pixel(120, 100) ^ 0x00FFFFFF);
    mouse->SetCursorXY(QPoint(200, 250));
    const QImage atSecond = buffer()->copy();
    EXPECT_EQ(atSecond.pixel(120, 100), before.pixel(120, 100)); // erased where it was
    EXPECT_NE(atSecond.pixel(220, 250), before.pixel(220, 250));
    // Drawing again at the same place would invert the pixels back, so an unchanged position must
    // draw nothing.
    mouse->SetCursorXY(QPoint(200, 250)); // the same position: nothing
    EXPECT_EQ(buffer()->copy(), atSecond);
    // A repaint through the interface renders the frame again and puts the outline back over it, once.
    mouse->Invalidate();
    EXPECT_EQ(buffer()->copy(), atSecond);
    // Turning the copy off takes the outline away with it.
    mouse->SetCopyArea(false);
    EXPECT_EQ(buffer()->copy(), before);
    EXPECT_EQ(outline.Count, 0);
}

TEST_F(ViewerMouseIFTest, TransferInformationCopiesTheSettings)
{
    TNXWViewerMouseIF source;
    source.SetAllowTrace(false);
    source.SetMinimumMove(40);
    source.SetEditMode(true);
    source.SetSelectionCursor(1784);
    source.SetSnapAngleIndex(1);
    source.SetSnapGridIndex(3);
    source.SetSnapObject(true);
    source.SetTakeOffCursor(1781);
    source.SetUnits(2);
    mouse->TransferInformation(source);
    EXPECT_FALSE(mouse->AllowTrace());
    EXPECT_EQ(mouse->MinimumMove(), 40);
    // The settings are copied but the threshold is worked out against the receiving interface's
    // viewer: 200 dpi / 40 = 5.
    EXPECT_DOUBLE_EQ(mouse->MoveThreshold(), 5);
    EXPECT_TRUE(mouse->EditMode());
    EXPECT_EQ(mouse->SelectionCursor(), 1784);
    EXPECT_EQ(mouse->SnapAngleIndex(), 1);
    EXPECT_EQ(mouse->SnapGridIndex(), 3);
    EXPECT_TRUE(mouse->SnapObject());
    EXPECT_EQ(mouse->TakeOffCursor(), 1781);
    EXPECT_EQ(mouse->Units(), 2);
}

// Object snap on a PDF page: the viewer answers the entity point its snap grid finds around the pointer.
TEST(ViewerMouseIFObjectSnap, SnapsToTheEntityPointTheGridFinds)
{
    // Fixes the screen at 1920 x 1080 and 96 dpi so the conversions between screen and drawing do
    // not depend on the machine running the test.
    const TScreenOverride screen(TScreenInfo{QSize(1920, 1080), 96, QRect(0, 0, 1920, 1080)});
    TNXWPDFLibrary lib;
    TNXWVectorImage image;
    image.SetQuickPDF(&lib);
    image.SetUsingPDFLibrary(true);
    tvxltest::PdfFixtureWriter w;
    // The rectangle from (50, 50) to (250, 150) points is stroked inside the optional content
    // group named Walls, on a page of 300 x 200 points.
    const int walls = w.AddObject("<< /Type /OCG /Name (Walls) >>");
    const QByteArray ref = QByteArray::number(walls) + " 0 R";
    w.SetCatalogKeys("/OCProperties << /OCGs [" + ref + "] /D << /Order [" + ref + "] >> >>");
    w.AddPage("/OC /W BDC 0 0 0 RG 2 w 50 50 m 250 50 l 250 150 l 50 150 l s EMC", "0 0 300 200",
              "/Resources << /Properties << /W " + ref + " >> >>");
    ASSERT_TRUE(image.LoadPDFStream(w.Finish(), 1));
    image.SetPage(1);
    ASSERT_TRUE(image.QuickPDFToBitmap(true, true));
    TNXWVectorViewer_Base viewer;
    viewer.SetLEADImage(&image);
    viewer.SetDrawingLoaded(true);
    viewer.SetViewerType(tv_Vector);
    viewer.resize(500, 500);
    viewer.show();
    QCoreApplication::processEvents();
    viewer.RestoreToFullSize();
    ASSERT_TRUE(viewer.SupportsEntitySnap());

    TNXWViewerMouseIF mouse;
    mouse.SetViewer(&viewer);
    mouse.SetSnapObject(true);
    // The outline's corner at (50, 50) points is pixel (400, 1200) of the page.
    const QPoint corner = viewer.PointDrawingToScreen(TNXWRealPoint{400, 1200});
    // A point 6 screen pixels right and 5 up from the corner, off the corner itself but near it.
    const TNXWRealPoint near = viewer.PointScreenToDrawing(corner + QPoint(6, -5));
    viewer.SetSnapMatrixValid(false);
    EXPECT_EQ(mouse.TestRubberBand(near.X, near.Y), near); // a stale grid names nothing
    // Rebuilding the grid is what lets the same point snap onto the corner.
    viewer.BuildSnapMatrix();
    const TNXWRealPoint snapped = mouse.TestRubberBand(near.X, near.Y);
    EXPECT_NEAR(snapped.X, 400, 0.01);
    EXPECT_NEAR(snapped.Y, 1200, 0.01);
    EXPECT_EQ(viewer.EntityType(), QStringLiteral("No Entity Selected")); // snapping selects nothing
    const TNXWRealPoint far = viewer.PointScreenToDrawing(QPoint(250, 250));
    // No entity point is found in the grid around this point, so it comes back unchanged.
    EXPECT_EQ(mouse.TestRubberBand(far.X, far.Y), far);
    mouse.SetSnapObject(false);
    // With object snap off, even the point near the corner is returned as given.
    EXPECT_EQ(mouse.TestRubberBand(near.X, near.Y), near);
}

} // namespace
