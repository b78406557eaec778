// The CAD drawing view without a shown window: scroll ranges and positions after a fit, line, page and thumb
// scrolling, the clamps of a mouse pan, the initial rectangle that grows on zooming out only, the cursor and wheel
// tables, rotation, and loading (also a failed load).
#include "viewers/cad_view.h"

#include "fixtures/dxf_writer.h"
#include "platform/cad/load.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cmath>

namespace {

QByteArray PlanDxf(double width = 1000, double height = 500)
{
    tvxlfixtures::TDxfWriter w(1, true);
    w.Layer(QStringLiteral("A"), 1);
    w.Polyline(QStringLiteral("A"), {{0, 0}, {width, 0}, {width, height}, {0, height}}, true);
    w.Line(QStringLiteral("A"), 0, 0, width, height);
    w.Circle(QStringLiteral("0"), width / 2, height / 2, height / 4);
    return w.Finish();
}

QString WriteTemp(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return {};
    return path;
}

// A 400 x 300 view of a 1000 x 500 drawing, fitted.
class CadViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = WriteTemp(dir, QStringLiteral("plan.dxf"), PlanDxf());
        view.resize(400, 300);
        view.LoadFromFile(path, false);
        view.FitToSize();
        fitted = view.PictureRect2D();
    }
    double pictureLeft() const { return view.PictureRect2D().Left; }
    double pictureTop() const { return view.PictureRect2D().Top; }

    QTemporaryDir dir;
    QString path;
    TNXWsgImage view;
    TFRect fitted;
};

TEST_F(CadViewTest, RightAfterAFitTheDrawingPansAtMostHalfAViewEachWay)
{
    TNXWCustomNav *nav = view.Nav();
    ASSERT_TRUE(view.FHScrollVisible);
    ASSERT_TRUE(view.FVScrollVisible);
    EXPECT_TRUE(view.HBarShown());
    EXPECT_TRUE(view.VBarShown());
    EXPECT_EQ(nav->ptInversion, QPoint(1, 1));
    // The scroll area is the fitted client area (400 x 300 less one pixel) grown by half of it on every side.
    const TRect pr = nav->GetNXWPictureRect();
    EXPECT_NEAR(pr.Width(), 2 * 399, 2);
    EXPECT_NEAR(pr.Height(), 2 * 299, 2);
    // The bars' range and position by the formulas: the range is what the client does not show.
    const TScrollBarModel &h = view.HBar();
    const int hRange = pr.Width() - nav->width();
    EXPECT_EQ(h.Min, 0);
    EXPECT_EQ(h.Max - h.PageSize, hRange);
    EXPECT_EQ(h.Position, -pr.Left);
    EXPECT_EQ(h.SmallChange, std::max(1, hRange / 100 < 2 ? 1 : hRange / 100));
    EXPECT_EQ(h.LargeChange, hRange / 10);
    const TScrollBarModel &v = view.VBar();
    EXPECT_EQ(v.Max - v.PageSize, pr.Height() - nav->height());
    EXPECT_EQ(v.Position, -pr.Top);

    // Dragging far right and down stops with the scroll area's left and top edges at the client's.
    view.DoMousePan(5000, 5000, 0, 0);
    EXPECT_NEAR(pictureLeft() - fitted.Left, 200, 1);
    EXPECT_NEAR(pictureTop() - fitted.Top, 150, 1);
    EXPECT_EQ(nav->GetNXWPictureRect().Left, 0);
    EXPECT_EQ(nav->GetNXWPictureRect().Top, 0);
    EXPECT_EQ(view.HBar().Position, 0);
    // Further on: nothing moves.
    const TFRect flush = view.PictureRect2D();
    view.DoMousePan(100, 100, 0, 0);
    EXPECT_EQ(view.PictureRect2D(), flush);
    // And far the other way: the right and bottom edges flush with the client's.
    view.DoMousePan(-9000, -9000, 0, 0);
    EXPECT_EQ(nav->GetNXWPictureRect().Right, nav->width());
    EXPECT_EQ(nav->GetNXWPictureRect().Bottom, nav->height());
}

TEST_F(CadViewTest, AnAxisThatNeedsNoBarDoesNotPan)
{
    TNXWCustomNav *nav = view.Nav();
    // A scroll area as wide as the client's middle half: no horizontal bar is needed.
    const TFPoint a = nav->ScreenToDrawing(QPointF(100, 0)), b = nav->ScreenToDrawing(QPointF(300, 0));
    nav->FInitPictureRectExp.Left = a.X;
    nav->FInitPictureRectExp.Right = b.X;
    view.NavSetScrollsRange();
    EXPECT_FALSE(view.FHScrollVisible);
    EXPECT_FALSE(view.HBarShown());
    EXPECT_TRUE(view.FVScrollVisible);
    const double left = pictureLeft(), top = pictureTop();
    view.DoMousePan(40, 30, 0, 0);
    EXPECT_EQ(pictureLeft(), left);
    EXPECT_EQ(pictureTop(), top + 30);
}

TEST_F(CadViewTest, LineAndPageStepsMoveByTheBarsChanges)
{
    const TScrollBarModel h = view.HBar();
    int pos = h.Position + h.SmallChange;
    view.HScrollBarScroll(scLineDown, pos);
    EXPECT_DOUBLE_EQ(pictureLeft(), fitted.Left - h.SmallChange);
    EXPECT_EQ(view.HBar().Position, h.Position + h.SmallChange);
    pos = view.HBar().Position + h.LargeChange;
    view.HScrollBarScroll(scPageDown, pos);
    EXPECT_DOUBLE_EQ(pictureLeft(), fitted.Left - h.SmallChange - h.LargeChange);
    pos = view.HBar().Position - h.LargeChange;
    view.HScrollBarScroll(scPageUp, pos);
    view.HScrollBarScroll(scLineUp, pos);
    EXPECT_DOUBLE_EQ(pictureLeft(), fitted.Left);

    // Vertically, page steps down until the bar's end: the picture stops flush, the bar at its last position.
    const TScrollBarModel v = view.VBar();
    for (int i = 0; i < 20; ++i) {
        int p = view.VBar().Position + v.LargeChange;
        view.VScrollBarScroll(scPageDown, p);
    }
    EXPECT_EQ(view.Nav()->GetNXWPictureRect().Bottom, view.Nav()->height());
    EXPECT_EQ(view.VBar().Position, v.Max - v.PageSize + 1);
    // At the top, a line up moves nothing.
    view.DoMousePan(0, 9000, 0, 0);
    const double top = pictureTop();
    int p = view.VBar().Position - 1;
    view.VScrollBarScroll(scLineUp, p);
    EXPECT_EQ(pictureTop(), top);
}

TEST_F(CadViewTest, ThumbTrackingMovesAtTheEndOrFollowsTheThumb)
{
    struct Case
    {
        bool continuous;
        double afterTracking; // pixels moved left once the thumb went +10, +20, +30
        double afterRelease;
    } cases[] = {{false, 0, 30}, {true, 20, 20}};
    for (const Case &c : cases) {
        view.FitToSize();
        view.SetContinuousPanning(c.continuous);
        const double left = pictureLeft();
        const int start = view.HBar().Position;
        for (int d : {10, 20, 30}) {
            int pos = start + d;
            view.HScrollBarScroll(scTrack, pos);
            EXPECT_TRUE(view.FPanning);
        }
        EXPECT_DOUBLE_EQ(left - pictureLeft(), c.afterTracking) << c.continuous;
        int pos = start + 30;
        view.HScrollBarScroll(scEndScroll, pos);
        EXPECT_DOUBLE_EQ(left - pictureLeft(), c.afterRelease) << c.continuous;
        EXPECT_FALSE(view.FPanning);
        EXPECT_EQ(view.FHTrackPos, -1);
        EXPECT_FALSE(view.Nav()->HasState(cad::nsZooming));
    }
    // While the navigator is moving, scroll events are ignored.
    view.Nav()->IncludeState(cad::nsMoving);
    const double left = pictureLeft();
    int pos = view.HBar().Position + 50;
    view.HScrollBarScroll(scLineDown, pos);
    EXPECT_EQ(pictureLeft(), left);
    view.Nav()->ExcludeState(cad::nsMoving);
}

TEST_F(CadViewTest, TheInitialRectangleGrowsOnZoomingOutOnly)
{
    TNXWCustomNav *nav = view.Nav();
    const TFRect first = nav->FInitPictureRect;
    EXPECT_EQ(nav->FInitPictureRectExp, TNXWCustomNav::Expanded(first));
    nav->WheelNotch(true, {}, QPointF(100, 100));
    nav->WheelNotch(true, {}, QPointF(100, 100));
    EXPECT_EQ(nav->FInitPictureRect, first);
    for (int i = 0; i < 6; ++i)
        nav->WheelNotch(false, {}, QPointF(200, 150));
    const TFRect grown = nav->FInitPictureRect;
    EXPECT_GT(grown.Right - grown.Left, first.Right - first.Left);
    EXPECT_GT(grown.Top - grown.Bottom, first.Top - first.Bottom);
    EXPECT_EQ(nav->FInitPictureRectExp, TNXWCustomNav::Expanded(grown));
    // The scroll range covers twice the largest area seen.
    EXPECT_NEAR(nav->GetNXWPictureRect().Width(), 2 * nav->width(), 4);
    nav->WheelNotch(true, {}, QPointF(200, 150));
    EXPECT_EQ(nav->FInitPictureRect, grown);
    // Zooming out stops at a tenth of the fitted scale.
    for (int i = 0; i < 40; ++i)
        nav->WheelNotch(false, {}, QPointF(200, 150));
    EXPECT_DOUBLE_EQ(nav->Scale(), nav->FInitScale / 10);
}

TEST_F(CadViewTest, AWheelNotchPutsThePictureOnWholePixelsKeepingTheCursorsPoint)
{
    TNXWCustomNav *nav = view.Nav();
    for (const bool in : {true, true, false}) {
        const QPointF at(137.3, 91.8);
        const TFPoint under = nav->ScreenToDrawing(at);
        nav->WheelNotch(in, {}, at);
        // Whole pixels: the tiles rendered ahead for the notch lie on that grid.
        EXPECT_EQ(pictureLeft(), std::round(pictureLeft()));
        EXPECT_EQ(pictureTop(), std::round(pictureTop()));
        const QPointF now = nav->DrawingToScreen(under);
        EXPECT_LE(std::abs(now.x() - at.x()), 0.5);
        EXPECT_LE(std::abs(now.y() - at.y()), 0.5);
    }
    // Other zooms keep the point exactly.
    const QPointF at(10.25, 20.75);
    const TFPoint under = nav->ScreenToDrawing(at);
    nav->AlterScale(1.3, false, at);
    EXPECT_NEAR(nav->DrawingToScreen(under).x(), at.x(), 1e-9);
    EXPECT_NEAR(nav->DrawingToScreen(under).y(), at.y(), 1e-9);
}

TEST_F(CadViewTest, AtTheHighestZoomScrollValuesStayWithinTheIntRange)
{
    TNXWCustomNav *nav = view.Nav();
    for (int i = 0; i < 400; ++i)
        nav->WheelNotch(true, {}, QPointF(10, 10));
    EXPECT_DOUBLE_EQ(nav->Scale(), nav->MaxScale());
    const TScrollBarModel &h = view.HBar(), &v = view.VBar();
    for (const TScrollBarModel *m : {&h, &v}) {
        EXPECT_GT(m->Max - m->PageSize, 0);
        EXPECT_GE(m->Position, m->Min);
        EXPECT_LE(m->Position, m->Max);
    }
    // Panning at that zoom still clamps and moves by what the mouse moved.
    const double left = view.PictureRect2D().Left;
    view.DoMousePan(0, 0, 25, 0);
    EXPECT_DOUBLE_EQ(view.PictureRect2D().Left, left - 25);
}

TEST(CadViewTables, CursorByToolCode)
{
    const TCursor takeoff = 1781, current = 42;
    const TCursor expected[] = {takeoff, crZoomTool, crZoomSelectionTool, crHandTool, crZoomTool, crHandTool, current};
    for (TTool code = 0; code <= 6; ++code)
        EXPECT_EQ(TNXWCustomNav::CursorForTool(code, takeoff, current), expected[code]) << code;
    EXPECT_EQ(TNXWCustomNav::CursorForTool(32767, takeoff, current), current);

    TNXWCustomNav nav;
    nav.fTakeoffCursor = takeoff;
    nav.fTool = ttNone, nav.fToolShift = ttZoom, nav.fToolControl = ttPan, nav.fToolControlShift = ttZoomRectangle;
    std::vector<bool> reported;
    nav.fOnUpdateCursor = [&](bool isTakeoff, void *) { reported.push_back(isTakeoff); };
    const struct
    {
        TShiftState keys;
        TCursor cursor;
        bool rect;
    } rows[] = {{{}, takeoff, false},
                {ssShift, crZoomTool, false},
                {ssCtrl, crHandTool, false},
                {TShiftState(ssCtrl) | ssShift, crZoomSelectionTool, true},
                {ssAlt, takeoff, false}};
    for (const auto &r : rows) {
        nav.UpdateCursor(r.keys);
        EXPECT_EQ(nav.CursorId(), r.cursor) << int(r.keys);
        EXPECT_EQ(nav.fMouseRect, r.rect) << int(r.keys);
    }
    EXPECT_EQ(reported, (std::vector<bool>{true, false, false, false, true}));
    // Code 6 and above leave the cursor as it was.
    nav.fTool = 6;
    nav.UpdateCursor({});
    EXPECT_EQ(nav.CursorId(), takeoff);
}

TEST(CadViewTables, WheelFactorByModifiers)
{
    const float in = 1.2f, out = 0.8333333f;
    const struct
    {
        TShiftState keys;
        bool scaling;
        double up, down;
    } rows[] = {
        {{}, true, double(in), double(out)},
        {{}, false, 0, 0},
        {ssShift, true, double(in), double(out)},
        {ssShift, false, double(in), double(out)},
        {ssLeft, false, double(in), double(out)},
        {ssCtrl, true, 1.01, 0.99},
        {TShiftState(ssCtrl) | ssShift, true, 0, 0},
        {ssAlt, true, 0, 0},
        {TShiftState(ssAlt) | ssShift, true, 0, 0},
    };
    for (const auto &r : rows) {
        EXPECT_EQ(TNXWCustomNav::WheelFactor(r.keys, true, r.scaling, in, out), r.up) << int(r.keys);
        EXPECT_EQ(TNXWCustomNav::WheelFactor(r.keys, false, r.scaling, in, out), r.down) << int(r.keys);
    }
    // Single precision, as the view keeps them.
    EXPECT_EQ(double(in), 1.2000000476837158);
}

TEST_F(CadViewTest, RotationIsStoredUnlessDoneWithDoRotation)
{
    const TFRect extents = view.Extents();
    view.SetRotation(9000);
    EXPECT_EQ(view.Rotation(), 9000);
    EXPECT_EQ(view.Picture()->Rotation, 0);
    EXPECT_EQ(view.Extents(), extents);
    view.SetRotation(0);
    view.DoRotation(9000);
    EXPECT_EQ(view.Rotation(), 9000);
    EXPECT_DOUBLE_EQ(view.Picture()->Rotation, 90);
    EXPECT_NEAR(view.Extents().Top - view.Extents().Bottom, 1000, 1e-6);
    // Writing 0 gives the drawing its own orientation back.
    view.SetRotation(0);
    EXPECT_EQ(view.Picture()->Rotation, 0);
}

TEST_F(CadViewTest, LoadingAppliesTheDisplayDefaultsAndAFailureLeavesAnEmptyView)
{
    QStringList folders{QStringLiteral("/refs/a"), QString(), QStringLiteral("  ")};
    view.SetXRefSearchPath(&folders);
    view.Picture()->Display.Background = 0x123456;
    view.LoadFromFile(path, true);
    ASSERT_TRUE(view.Picture());
    EXPECT_EQ(view.Picture()->Display.Background, 0xFFFFFFu);
    EXPECT_EQ(view.Picture()->Display.DefaultColour, 0u);
    EXPECT_TRUE(view.Picture()->Display.LineWeights);
    EXPECT_TRUE(view.Picture()->SearchFolders.contains(QStringLiteral("/refs/a")));
    EXPECT_EQ(view.Picture()->SearchFolders.size(), 1);
    EXPECT_EQ(view.FullFileName(), path);
    EXPECT_TRUE(view.Nav()->FVportOpened || view.Nav()->FUsingFit);

    const TCursor before = ScreenCursor();
    const QString broken = WriteTemp(dir, QStringLiteral("broken.dxf"), QByteArray("0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n"));
    EXPECT_THROW(view.LoadFromFile(broken, true), ECADLoadError);
    EXPECT_FALSE(view.Picture());
    EXPECT_TRUE(view.FullFileName().isEmpty());
    EXPECT_EQ(ScreenCursor(), before);
    EXPECT_FALSE(view.Nav()->Updating());
    view.Nav()->repaint(); // an empty view paints
}

} // namespace
