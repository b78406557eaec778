// The takeoff window's second level: pointer events into points, snapping, the band, the live distance, the scale
// from a known distance, deskew, the end of input per action, closing with the save question, and the snap controls.
#include "os_takeoff_level.h"
#include "takeoff/snap_math.h"
#include "support/help_pages.h"
#include "support/modal.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>

#include "platform/common/scope_guard.h"
#include "platform/help/help.h"
#include "platform/ini/ini_file.h"
#include "platform/vcl/cursors.h"
#include "platform/sound/sound.h"
#include "platform/uipack/toolbar.h"
#include "platform/vcl/screen.h"

using namespace tvxltest;

namespace {

// Runs the action once a TfrmAdvOSTakeoff_Base is shown, which for StartFunction means inside its
// modal loop. It casts the window down to the test level so the action can use that level's
// helpers; every caller here shows the fixture's OSTakeoffTestLevel.
void whenShown(std::function<void(OSTakeoffTestLevel *)> action)
{
    WhenShown<TfrmAdvOSTakeoff_Base>(
        [action](TfrmAdvOSTakeoff_Base *w) { action(static_cast<OSTakeoffTestLevel *>(w)); });
}

// Fixture that binds one drawing list, one engine list and one window. Members are destroyed in
// reverse order of declaration, so W goes before List and List before Drawings, and neither
// pointer handed out in SetUp outlives its target.
class OSTakeoffTest : public ::testing::Test
{
protected:
    // Pins the screen to 1920x1080 at 100. With no viewer, OpenTabletContext takes this 100 as the
    // resolution in inches, as the test at 190 expects.
    TScreenOverride Screen100{TScreenInfo{QSize(1920, 1080), 100, QRect(0, 0, 1920, 1080)}};
    TNXWDrawingListOS Drawings;
    TNXWAdvDrawListN List;
    OSTakeoffTestLevel W;

    // Each test starts from one drawing entry, the engine bound to the source cell Sheet1!$B$7,
    // and units 1. Units 1 are English: the grid captions read 1/8" under SetUnits(1). There are
    // 100 drawing units per inch on each axis, so Click(100, 200) becomes the coordinate {1, 2} in
    // the deskew test.
    void SetUp() override
    {
        Drawings.AddDrawingEntry(QStringLiteral("plan.tif"), 1, 100, 100, 1000, 1000, -1);
        List.SetDrawingList(&Drawings);
        List.SetSRC(QStringLiteral("Sheet1!$B$7"));
        List.SetUnits(1);
        List.XRes = List.YRes = 100;
        W.SetDrawList(&List);
    }
    // Starts a takeoff without the modal loop of StartFunction. The action is set on both the
    // engine and the window, and the tablet context is opened before BeginTakeoff and PrepareShow.
    void begin(TTabletAction Action)
    {
        List.SetTabletAction(Action);
        W.SetTabletAction(Action);
        W.OpenTabletContext();
        W.BeginTakeoff();
        W.PrepareShow();
    }
    // Number of points in the engine's current list, the measure that nearly every input test
    // checks.
    int points() const { return List.CurrentList()->Count(); }
    // Text of the i-th direct label child of the digitizer bar. The bar has four panels; the tests
    // read panel 1 as the snap, panel 2 as the rounding and panel 3 as the prompt.
    QString statusPanel(int i) const
    {
        return W.sbDigitizer->findChildren<QLabel *>(Qt::FindDirectChildrenOnly).at(i)->text();
    }
};

TEST_F(OSTakeoffTest, FreshPressAddsAPointHoldingAddsNothing)
{
    // For Count and SecLine, only a fresh press adds a point. While the button stays down, presses
    // at 60 and at 200 add nothing, even 190 units away; after a release, the next press adds the
    // second point.
    for (TTabletAction a : {taCount, taSecLine}) {
        List.CurrentList()->Clear();
        begin(a);
        W.Press(10, 10);
        W.Press(60, 10);
        W.Press(200, 10);
        EXPECT_EQ(points(), 1) << a;
        W.Release(200, 10);
        W.Press(300, 10);
        EXPECT_EQ(points(), 2) << a;
        W.Release(300, 10);
    }
}

TEST_F(OSTakeoffTest, TracingAddsAPointEachMoveDeltaAndAPressAfterAMoveAlwaysAdds)
{
    // Area traces while the button is held. The distance is measured from the last added point at
    // x=10: 15 is 5 away and 20 is exactly 10 away, so neither adds, while 21 is 11 away and adds
    // the second point.
    begin(taArea);
    W.Press(10, 10);
    EXPECT_EQ(points(), 1);
    W.Press(15, 10); // 5 < fMoveDelta 10
    W.Press(20, 10); // exactly 10: not beyond it
    EXPECT_EQ(points(), 1);
    W.Press(21, 10);
    EXPECT_EQ(points(), 2);
    W.Release(21, 10);
    // The old position is reset by the move without a button: a press on the same spot adds again.
    W.Press(21, 10);
    EXPECT_EQ(points(), 3);
}

// A run's first press has no earlier point to be near, even in the sheet's top-left corner.
TEST_F(OSTakeoffTest, AFirstPressNearTheSheetCornerAddsAPoint)
{
    // Pressing at (6, 6), close to the origin, still starts the list for both the continuous line
    // and the area.
    for (TTabletAction a : {taContLine, taArea}) {
        List.CurrentList()->Clear();
        begin(a);
        W.Press(6, 6);
        EXPECT_EQ(points(), 1) << a;
        W.Release(6, 6);
    }
}

TEST_F(OSTakeoffTest, NothingWithoutDrawMode)
{
    // In pan mode a press is not drawing input and leaves the list empty.
    begin(taArea);
    W.ChangeMouseAction(osm_Pan);
    W.Press(10, 10);
    EXPECT_EQ(points(), 0);
}

TEST(OSTakeoffSnap, AngleSnapProjectsOntoTheNearestRay)
{
    const TNXWRealPoint s{100, 100};
    struct Case
    {
        double Degrees;
        int Index;
        double SnappedDegrees;
    };
    const Case cases[] = {{44.99, 2, 45}, {22.50, 2, 45}, {-22.50, 2, -45}, {22.49, 2, 0},
                          {14.0, 1, 0},   {16.0, 1, 30},  {50.0, 3, 90},    {170.0, 2, 180}};
    for (const Case &c : cases) {
        // The pointer sits 200 units from the start at the case's angle, so the snapped length is
        // easy to predict.
        const double r = 200, rad = c.Degrees * M_PI / 180;
        const TNXWRealPoint p = SnapToAngle(s.X + r * std::cos(rad), s.Y + r * std::sin(rad), s, c.Index);
        const double got = std::atan2(p.Y - s.Y, p.X - s.X) * 180 / M_PI;
        // Compares angles modulo 360, so a result of -180 matches the expected 180.
        EXPECT_NEAR(std::remainder(got - c.SnappedDegrees, 360), 0, 1e-9) << c.Degrees;
        // The projection: the distance along the ray is r·cos of the angle between.
        const double along = std::hypot(p.X - s.X, p.Y - s.Y);
        // The point is projected onto the ray, not moved to it at the same radius. Snapping 16°
        // onto 30° gives 200·cos 14° ≈ 194.06.
        EXPECT_NEAR(along, std::abs(r * std::cos((std::round(c.Degrees * 100) / 100 - c.SnappedDegrees) * M_PI /
                                                 180)),
                    1e-6)
            << c.Degrees;
    }
}

// Arguments after the start are the grid index, the units, the resolution and the axis kind. The
// snap rounds each axis to the nearest whole step counted from the band start. With a 1 cm step of
// 78.74 units, an offset of 80 gives 1 step and an offset of 150 (1.905 steps) gives 2.
TEST(OSTakeoffSnap, GridSpacingPerUnitsFromTheBandStart)
{
    const TNXWRealPoint s{10, 10};
    const double dotsPerCm = 200 / 2.54;
    // 1 cm, metric axes: one step is 78.74 drawing units.
    TNXWRealPoint p = SnapToGrid(10 + 80, 10 + 150, s, 3, 2, dotsPerCm, TSnapAxis::Centimetre);
    EXPECT_NEAR(p.X, 10 + dotsPerCm, 1e-9);
    EXPECT_NEAR(p.Y, 10 + 2 * dotsPerCm, 1e-9);
    // "0.25cm": 19.685.
    p = SnapToGrid(10 + 20, 10, s, 1, 2, dotsPerCm, TSnapAxis::Centimetre);
    EXPECT_NEAR(p.X - 10, 19.685, 1e-3);
    // Metric units over inch axes: the resolution is dots per inch.
    p = SnapToGrid(10 + 80, 10, s, 3, 2, 200, TSnapAxis::Inch);
    EXPECT_NEAR(p.X, 10 + 200 / 2.54, 1e-9);
    // English: 1/8" at 100 dpi is 12.5; an index beyond 4 uses the last spacing.
    p = SnapToGrid(10 + 20, 10, s, 1, 1, 100, TSnapAxis::Inch);
    EXPECT_NEAR(p.X, 10 + 25, 1e-9);
    // With index 7 and units 3, the step is 200 units at 100 dpi, so an offset of 160 (0.8 steps)
    // rounds up to 200.
    p = SnapToGrid(10 + 160, 10, s, 7, 3, 100, TSnapAxis::Inch);
    EXPECT_NEAR(p.X, 10 + 200, 1e-9);
    // No resolution: no grid, the pointer stays.
    p = SnapToGrid(33, 44, s, 2, 1, 0, TSnapAxis::Inch);
    EXPECT_EQ(p, (TNXWRealPoint{33, 44}));
}

// The window snaps with the one grid arithmetic: English units on a drawing counted in centimetres step by 1/8 inch
// of paper, 0.3175 cm.
TEST_F(OSTakeoffTest, TheWindowsGridIsTheSnapArithmetics)
{
    // With English units, index 1 is 1/8". On a centimetre axis at 100 per cm that is 0.3175 cm,
    // or 31.75 units. A move of 70 is 2.2 steps, so the band end lands at 63.5.
    begin(taContLine);
    List.XRes = 100;
    List.XAxis()->axUnits = kAxisCentimetres;
    W.cmbGrid->setCurrentIndex(1);
    W.Click(100, 100);
    // The band start is the grid origin, so it must be set to the clicked point before the move.
    W.SetBandStart(List.LastPoint());
    W.Move(100 + 70, 100);
    const TNXWRealPoint end = W.Rubberband().RubberBand2();
    EXPECT_EQ(end, SnapToGrid(170, 100, {100, 100}, 1, 1, 100, TSnapAxis::Centimetre));
    EXPECT_NEAR(end.X - 100, 2 * 0.3175 * 100, 1e-9);
}

TEST_F(OSTakeoffTest, OpenTabletContextTakesTheResolutionAndAxisUnit)
{
    // No viewer: the screen's resolution, in inches.
    List.SetUnits(2);
    // Although the units are metric here (2), with no viewer the context falls back to the screen:
    // 100 per inch and an inch axis.
    W.OpenTabletContext();
    EXPECT_EQ(List.XRes, 100);
    EXPECT_EQ(List.XAxis()->axUnits, kAxisInches);
    EXPECT_TRUE(W.GetTabletOpen());
}

TEST_F(OSTakeoffTest, BandAndLiveDistanceFollowTheSnappedPointer)
{
    begin(taContLine);
    // Index 2 gives 45° snapping. The move from (100, 100) to (300, 290) is dx 200, dy 190, about
    // 43.5°, so the snapped band end has equal offsets on both axes.
    W.cmbAngle->setCurrentIndex(2);
    W.Click(100, 100);
    W.SetBandStart(List.LastPoint());
    W.Move(300, 290); // just under 45°
    const TNXWRealPoint end = W.Rubberband().RubberBand2();
    EXPECT_NEAR(end.X - 100, end.Y - 100, 1e-9);
    EXPECT_EQ(W.Rubberband().BandCount(), 1);
    // The live distance is to the snapped point, in the engine's units (feet at factor 1 is inches / 12).
    const double d = List.DualDistance(List.PointRXY({100, 100}), List.PointRXY(end));
    EXPECT_EQ(W.edtCurrent->text(), QLocale().toString(d, 'f', List.NumDecimals));
    EXPECT_NE(W.edtCurrent->text(), QStringLiteral("0.0"));
    // A press resets it and switches the band off.
    W.Press(300, 290);
    EXPECT_EQ(W.edtCurrent->text(), QStringLiteral("0.0"));
}

// The live length is fixed notation in the user's decimal separator, as the factor is: thousands never grouped.
TEST_F(OSTakeoffTest, TheLiveLengthGroupsNoThousands)
{
    // The process default locale is changed per case and restored at scope exit, so later tests
    // still see the locale they started with.
    const QLocale was;
    const tvxl::ScopeExit restore([was] { QLocale::setDefault(was); });
    List.NumDecimals = 2;
    for (const auto &[locale, text] : {std::pair{QLocale(QLocale::English, QLocale::UnitedStates), "2500.00"},
                                       std::pair{QLocale(QLocale::German, QLocale::Germany), "2500,00"}}) {
        QLocale::setDefault(locale);
        List.CurrentList()->Clear();
        begin(taContLine);
        W.Click(100, 100);
        W.SetBandStart(List.LastPoint());
        // 250000 units at 100 per inch is 2500 inches. The expected text has no group separator in
        // either locale, and only the decimal mark follows the locale.
        W.Move(250100, 100); // 2,500 inches of the sheet at 100 pixels an inch
        EXPECT_EQ(W.edtCurrent->text(), QLatin1String(text)) << locale.name().toStdString();
    }
}

TEST_F(OSTakeoffTest, BandCountsByAction)
{
    struct Case
    {
        TTabletAction Action;
        int Clicks;
        int Count;
    };
    // Expected band counts per action and number of clicks: Deskew with 1 click gives 1 and Count
    // gives 0. The continuous line gives 0 before its first point and 1 after it. Area gives as
    // many as there are clicks. Display answers -1 even with no clicks.
    const Case cases[] = {{taDeskew, 1, 1}, {taCount, 1, 0},   {taContLine, 0, 0}, {taContLine, 1, 1},
                          {taArea, 1, 1},   {taArea, 3, 3},    {taDisplay, 0, -1}};
    for (const Case &c : cases) {
        List.CurrentList()->Clear();
        begin(c.Action);
        for (int i = 0; i < c.Clicks; ++i)
            W.Click(10 + 50 * i, 10 + 30 * i);
        EXPECT_EQ(W.BandCount(), c.Count) << c.Action << " " << c.Clicks;
    }
}

TEST_F(OSTakeoffTest, ScaleFromAKnownDistance)
{
    // The dialog answers are used in turn. "abc" is rejected as not a number, "0" as not greater
    // than 0, and "64" is accepted, so the dialog is shown three times.
    W.Distances = {{mrOk, QStringLiteral("abc")}, {mrOk, QStringLiteral("0")}, {mrOk, QStringLiteral("64")}};
    W.Theme = tsOffice2007Obsidian;
    whenShown([](OSTakeoffTestLevel *w) {
        // Delivers the queued scale prompt before the clicks, so the clicks count as the two scale
        // points.
        QCoreApplication::sendPostedEvents(w, WM_ScalePrompt);
        // The right point first: the left one is taken as the start.
        w->Click(300, 200);
        w->Click(200, 200);
    });
    // The right point is clicked first, but the left point is taken as the start, so the line runs
    // left to right and its skew is 0.
    EXPECT_EQ(W.StartFunction(QStringLiteral("Scale"), taScale), mrOk);
    ASSERT_EQ(W.Messages.size(), 3u);
    EXPECT_EQ(W.Messages[0].Text, QStringLiteral("Digitize 2 points a known distance apart."));
    EXPECT_EQ(W.Messages[1].Text, QStringLiteral("Number can only contain digits and decimal."));
    EXPECT_EQ(W.Messages[2].Text, QStringLiteral("The distance must be greater than 0."));
    EXPECT_EQ(W.DistanceShown, 3);
    // The dialog wears the window's theme.
    EXPECT_EQ(W.DistanceTheme, tsOffice2007Obsidian);
    EXPECT_TRUE(W.DistanceStyled);
    // 64 ft over one inch of paper.
    EXPECT_DOUBLE_EQ(List.Factor(), 64 * 12);
    EXPECT_EQ(W.Skew(), 0);
    EXPECT_EQ(points(), 0);
}

TEST_F(OSTakeoffTest, TwoClicksOnOneSpotStartTheScaleAgain)
{
    // A single answer is enough, because a zero-length pair never opens the dialog.
    W.Distances = {{mrOk, QStringLiteral("10")}};
    whenShown([](OSTakeoffTestLevel *w) {
        QCoreApplication::sendPostedEvents(w, WM_ScalePrompt);
        w->Click(200, 200);
        w->Click(200, 200);
        // The end of input ran: the points are dropped and the prompt comes again.
        QCoreApplication::sendPostedEvents(w, WM_EndInput);
        // After the end of input, the second prompt restarts the run; DistanceShown is still 0 at
        // this point.
        QCoreApplication::sendPostedEvents(w, WM_ScalePrompt);
        EXPECT_EQ(w->DistanceShown, 0);
        w->Click(100, 200);
        // The second pair is 100 units apart on each axis, √2 inches of paper. 10 ft over it gives
        // a factor of 10 / √2 × 12 ≈ 84.85 and a skew of π/4.
        w->Click(200, 300);
    });
    EXPECT_EQ(W.StartFunction(QStringLiteral("Scale"), taScale), mrOk);
    ASSERT_EQ(W.Messages.size(), 2u);
    EXPECT_EQ(W.Messages[1].Caption, QStringLiteral("Scale"));
    EXPECT_TRUE(std::isfinite(List.Factor()));
    EXPECT_NEAR(List.Factor(), 10 / std::sqrt(2.0) * 12, 1e-3);
    EXPECT_NEAR(W.Skew(), M_PI / 4, 1e-9);
}

TEST_F(OSTakeoffTest, ScaleCancelledAtThePromptOrTheDialog)
{
    // Cancel at the opening prompt ends StartFunction with mrCancel before any point is taken.
    W.Answers = {mrCancel};
    EXPECT_EQ(W.StartFunction(QStringLiteral("Scale"), taScale), mrCancel);
    W.Messages.clear();
    whenShown([](OSTakeoffTestLevel *w) {
        QCoreApplication::sendPostedEvents(w, WM_ScalePrompt);
        w->Click(100, 200);
        w->Click(200, 200);
    });
    // With no distance queued, the dialog opens once after the two clicks, and the run ends as
    // cancelled.
    EXPECT_EQ(W.StartFunction(QStringLiteral("Scale"), taScale), mrCancel);
    EXPECT_EQ(W.DistanceShown, 1);
}

TEST_F(OSTakeoffTest, UnitsNotSetEndsTheTakeoffAsCancelled)
{
    // Units value 5 makes the scale run raise "Units not set". The run ends cancelled with the
    // tablet context closed.
    List.SetUnits(5);
    W.Distances = {{mrOk, QStringLiteral("10")}};
    whenShown([](OSTakeoffTestLevel *w) {
        QCoreApplication::sendPostedEvents(w, WM_ScalePrompt);
        w->Click(100, 200);
        w->Click(200, 200);
    });
    EXPECT_EQ(W.StartFunction(QStringLiteral("Scale"), taScale), mrCancel);
    EXPECT_EQ(W.Exceptions, QStringList{QStringLiteral("Units not set")});
    EXPECT_FALSE(W.GetTabletOpen());
}

TEST_F(OSTakeoffTest, DeskewTakesTwoPointsAndEndsInput)
{
    // Deskew asks for the second point after the first click. The end of input passes both points
    // as engine coordinates: (100, 200) and (300, 220) at 100 per unit become {1, 2} and {3, 2.2}.
    // Afterwards the action and the mouse action are reset and the prompt panel is cleared.
    begin(taDeskew);
    W.Click(100, 200);
    EXPECT_EQ(statusPanel(3), QStringLiteral("Digitize second point on horizontal line."));
    W.Click(300, 220);
    QCoreApplication::sendPostedEvents(&W, WM_EndInput);
    ASSERT_EQ(W.Deskews.size(), 1u);
    EXPECT_EQ(W.Deskews[0].first, (RXYCoord{1, 2}));
    EXPECT_EQ(W.Deskews[0].second, (RXYCoord{3, 2.2}));
    EXPECT_EQ(W.TabletAction(), taNone);
    EXPECT_EQ(W.MouseAction(), osm_None);
    EXPECT_TRUE(statusPanel(3).isEmpty());
}

TEST_F(OSTakeoffTest, FinishResultPerAction)
{
    struct Case
    {
        TTabletAction Action;
        int Clicks;
        int Result;
    };
    // A Count with points ends OK. A line or section line with one point ends cancelled, while a
    // continuous line with no points or with two ends OK. Every case closes the tablet context.
    const Case cases[] = {{taCount, 2, mrOk},    {taContLine, 1, mrCancel}, {taContLine, 0, mrOk},
                          {taContLine, 2, mrOk}, {taSecLine, 1, mrCancel}};
    for (const Case &c : cases) {
        List.CurrentList()->Clear();
        begin(c.Action);
        W.SetModalResult(mrNone);
        for (int i = 0; i < c.Clicks; ++i)
            W.Click(10 + 50 * i, 10);
        W.FinishFunction();
        EXPECT_EQ(W.ModalResult(), c.Result) << c.Action << " " << c.Clicks;
        EXPECT_FALSE(W.GetTabletOpen());
    }
    // The context is already closed here, so a second finish answers mrCancel.
    W.FinishFunction();
    EXPECT_EQ(W.ModalResult(), mrCancel) << "input already closed";
}

TEST_F(OSTakeoffTest, AreaFinishClosesAtTheFirstPoint)
{
    // Finishing an area appends a closing point at the first vertex. The text after the first
    // comma of the last entry is therefore "100,100".
    begin(taArea);
    W.Click(100, 100);
    W.Click(300, 100);
    W.Click(300, 300);
    W.FinishFunction();
    EXPECT_EQ(List.CurrentList()->Strings(points() - 1).section(QLatin1Char(','), 1), QStringLiteral("100,100"));
    EXPECT_EQ(W.ModalResult(), mrOk);
}

TEST_F(OSTakeoffTest, CloseAskingToSaveARotatedDrawing)
{
    struct Case
    {
        bool Rotated, Resized, Prompt, Always;
        int Answer;
        bool SaveOk;
        bool Closes;
        int Saves;
    };
    // Changed means rotated by 90 or resized. Saves counts the save calls, and Closes is the
    // return value of actCloseExecute. The answer codes are passed through from the prompt handler
    // unchanged.
    const Case cases[] = {
        {false, false, true, false, 6, true, true, 0},  // nothing changed: no question
        {true, false, true, false, 7, true, true, 0},   // No: closes unsaved
        {true, false, true, false, 6, true, true, 1},   // Yes: saved
        {true, false, true, false, 6, false, false, 1}, // Yes, save refused: stays
        {false, true, true, false, 2, true, false, 0},  // Cancel in the prompt: stays
        {true, false, false, true, 0, true, true, 1},   // prompt off, always save
        {true, false, false, false, 0, true, true, 0},  // prompt off: closes unsaved
    };
    for (const Case &c : cases) {
        List.SetRotation(c.Rotated ? 90 : 0);
        W.Resized = c.Resized;
        W.CanSave = true;
        W.SaveOk = c.SaveOk;
        W.Saves = 0;
        W.ShowClosePrompt = c.Prompt;
        W.AlwaysSaveChanges = c.Always;
        // The handler writes Always = true and Again = false. The check below can then see whether
        // the window stored these choices into AlwaysSaveChanges and ShowClosePrompt.
        W.OnSaveDrawingPrompt = [&c](bool &Always, bool &Again) {
            Always = true;
            Again = false;
            return c.Answer;
        };
        W.SetTabletAction(taNone);
        W.SetModalResult(mrNone);
        EXPECT_EQ(W.actCloseExecute(), c.Closes) << c.Rotated << c.Resized << c.Prompt << c.Answer;
        EXPECT_EQ(W.ModalResult(), c.Closes ? mrOk : mrNone);
        EXPECT_EQ(W.Saves, c.Saves);
        if (c.Prompt && c.Closes && (c.Rotated || c.Resized)) {
            // The dialog's choices are kept once the window may close.
            EXPECT_FALSE(W.ShowClosePrompt);
            EXPECT_TRUE(W.AlwaysSaveChanges);
        }
    }
}

TEST_F(OSTakeoffTest, CloseAreaWaitsForAPointAndAFinishedShape)
{
    // Triggering the action before any point adds nothing. With zoom-out active, the call leaves
    // the last draw action at daLine. After UpdateMouseAction the same call closes the shape
    // (daClose) and resets the live field.
    begin(taArea);
    W.actCloseArea_EndLine->trigger();
    EXPECT_EQ(points(), 0);
    W.Click(100, 100);
    W.Click(300, 100);
    W.Click(300, 300);
    W.ChangeMouseAction(osm_ZoomOut);
    W.actCloseArea_EndLineExecute();
    EXPECT_EQ(List.LastDrawAction, daLine);
    W.UpdateMouseAction();
    W.actCloseArea_EndLineExecute();
    EXPECT_EQ(List.LastDrawAction, daClose);
    EXPECT_EQ(W.edtCurrent->text(), QStringLiteral("0.0"));
}

TEST_F(OSTakeoffTest, EndAndCtrlF4CloseWithOkOnce)
{
    // End and Ctrl+F4 each end a Count run with mrOk, and OnCloseQuery runs exactly once per key.
    // The list is cleared each time so the two runs do not share points.
    for (auto key : {std::pair{Qt::Key_End, Qt::KeyboardModifiers{}}, std::pair{Qt::Key_F4, Qt::KeyboardModifiers{Qt::ControlModifier}}}) {
        List.CurrentList()->Clear();
        int closes = 0;
        W.OnCloseQuery = [&closes](bool &) { ++closes; };
        whenShown([key](OSTakeoffTestLevel *w) {
            w->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(w));
            QTest::keyClick(w, key.first, key.second);
        });
        EXPECT_EQ(W.StartFunction(QStringLiteral("Count"), taCount), mrOk);
        EXPECT_EQ(closes, 1);
    }
}

TEST_F(OSTakeoffTest, FailedReloadAnswers3WithoutShowing)
{
    // When the drawing is not loaded and the reload fails, StartFunction returns 3 after one load
    // attempt and never shows the window.
    W.Loaded = false;
    W.LoadOk = false;
    EXPECT_EQ(W.StartFunction(QStringLiteral("Count"), taCount), 3);
    EXPECT_EQ(W.Loads, 1);
    EXPECT_FALSE(W.isVisible());
}

TEST_F(OSTakeoffTest, AngleAndGridExcludeEachOtherAndShowInTheStatus)
{
    begin(taArea);
    // The activated signal is emitted by hand because setCurrentIndex does not emit it. Grid index
    // 2 in English units reads 1/4"; choosing an angle then turns the grid off.
    W.cmbGrid->setCurrentIndex(2);
    Q_EMIT W.cmbGrid->activated(2);
    EXPECT_EQ(statusPanel(1), QStringLiteral("Snap: 1/4\""));
    W.cmbAngle->setCurrentIndex(2);
    Q_EMIT W.cmbAngle->activated(2);
    EXPECT_EQ(W.SnapGrid(), 0);
    EXPECT_EQ(statusPanel(1), QStringLiteral("Snap: 45 deg"));
    // The menu entry does what the list does.
    W.mnuSnapGrid->actions().at(3)->trigger();
    EXPECT_EQ(W.SnapAngle(), 0);
    EXPECT_EQ(W.SnapGrid(), 3);
    W.UpdateSnapMenu(W.mnuSnapGrid, W.cmbGrid);
    EXPECT_TRUE(W.mnuSnapGrid->actions().at(3)->isChecked());
    EXPECT_FALSE(W.mnuSnapGrid->actions().at(0)->isChecked());
    W.mnuOptionsPopup();
    EXPECT_TRUE(W.mnuSnapGrid->menuAction()->isChecked());
    EXPECT_FALSE(W.mnuSnapAngle->menuAction()->isChecked());
    // Rounding: none, with Round Up, shows no mark.
    List.SetRoundUp(true);
    W.UpdateSnapStatus();
    EXPECT_EQ(statusPanel(2), QStringLiteral("Round: None"));
    W.Loaded = false;
    W.UpdateSnapStatus();
    EXPECT_TRUE(statusPanel(1).isEmpty());
}

TEST_F(OSTakeoffTest, GridCaptionsFollowTheUnitsAndKeepTheChoice)
{
    // Index 3 is chosen before the units change and survives it in both directions. The combo
    // items and the menu texts are rebuilt together: five metric captions, then 1/8" again at
    // index 1 for English.
    W.cmbGrid->setCurrentIndex(3);
    W.SetUnits(2);
    QStringList items;
    for (int i = 0; i < W.cmbGrid->count(); ++i)
        items << W.cmbGrid->itemText(i);
    EXPECT_EQ(items, (QStringList{"None", "0.25cm", "0.5cm", "1cm", "2cm"}));
    EXPECT_EQ(W.mnuSnapGrid->actions().at(4)->text(), QStringLiteral("2cm"));
    EXPECT_EQ(W.SnapGrid(), 3);
    W.SetUnits(1);
    EXPECT_EQ(W.cmbGrid->itemText(1), QStringLiteral("1/8\""));
    EXPECT_EQ(W.mnuSnapGrid->actions().at(1)->text(), QStringLiteral("1/8\""));
    EXPECT_EQ(W.SnapGrid(), 3);
}

TEST_F(OSTakeoffTest, ZoomToolsExcludeEachOtherAndSetTheMouseAction)
{
    // The zoom tools act as one exclusive group: each trigger unchecks the previous tool. Zoom
    // gives zoom-out, and turning zoom and pan off returns to drawing.
    begin(taArea);
    W.actZoom->trigger();
    EXPECT_EQ(W.MouseAction(), osm_ZoomOut);
    W.actPan->trigger();
    EXPECT_FALSE(W.actZoom->isChecked());
    EXPECT_EQ(W.MouseAction(), osm_Pan);
    W.actZoomSelection->trigger();
    EXPECT_FALSE(W.actPan->isChecked());
    EXPECT_EQ(W.MouseAction(), osm_ZoomSel);
    W.actZoomPanOff->trigger();
    EXPECT_FALSE(W.actZoomSelection->isChecked());
    EXPECT_EQ(W.MouseAction(), osm_Draw);
}

TEST_F(OSTakeoffTest, CursorStyleReadsAndWritesTheCheckedAction)
{
    // Styles 0, 1 and 2 read back as written; 7 has no action and reads back as 0. Triggering the
    // cross-box action also reads as 0.
    for (int style : {1, 2, 0, 7}) {
        W.SetCursorStyle(style);
        EXPECT_EQ(W.CursorStyle(), style == 7 ? 0 : style);
    }
    W.SetCursorStyle(1);
    W.actCursorCrossBox->trigger();
    EXPECT_EQ(W.CursorStyle(), 0);
}

TEST_F(OSTakeoffTest, PointSoundPerSoundAction)
{
    std::vector<TSoundRequest> played;
    // The sink records requests instead of playing them. It is restored before the assertions so a
    // failed ASSERT cannot leave it in place for later tests.
    const TSoundSink previous = SetSoundSink([&played](const TSoundRequest &r) { played.push_back(r); });
    begin(taCount);
    // Action 3 plays the system alias "SystemHand". Action 8 plays SoundFile, and plays nothing
    // while that file name is empty; action 0 plays nothing. So four clicks give exactly two
    // requests.
    W.SoundAction = 3;
    W.Click(10, 10);
    W.SoundAction = 8;
    W.SoundFile.clear();
    W.Click(20, 10);
    W.SoundFile = QStringLiteral("/tmp/click.wav");
    W.Click(30, 10);
    W.SoundAction = 0;
    W.Click(40, 10);
    SetSoundSink(previous);
    ASSERT_EQ(played.size(), 2u);
    EXPECT_EQ(played[0].Alias, QStringLiteral("SystemHand"));
    EXPECT_EQ(played[1].FileName, QStringLiteral("/tmp/click.wav"));
    EXPECT_EQ(TakeoffSoundAlias(7), QStringLiteral(".Default"));
    EXPECT_TRUE(TakeoffSoundAlias(9).isEmpty());
}

} // namespace

namespace {

TEST_F(OSTakeoffTest, IsAlreadyOpenedFindsFileAndPageUnderItsFolder)
{
    // Two drawings on page 2 with the same name, differing only in case, in two folders. The
    // lookup matches the name without regard to case but needs the same folder and page, and
    // answers the index or -1.
    Drawings.AddDrawing(QStringLiteral("/plans/a/Plan.pdf"), 2, 0, 0);
    Drawings.AddDrawing(QStringLiteral("/plans/b/plan.pdf"), 2, 0, 0);
    const int b = Drawings.Count() - 1;
    EXPECT_EQ(W.IsAlreadyOpened(QStringLiteral("/plans/b/PLAN.pdf"), 2), b);
    EXPECT_EQ(W.IsAlreadyOpened(QStringLiteral("/plans/a/plan.pdf"), 2), b - 1);
    EXPECT_EQ(W.IsAlreadyOpened(QStringLiteral("/plans/a/plan.pdf"), 3), -1);
    EXPECT_EQ(W.IsAlreadyOpened(QStringLiteral("/plans/c/plan.pdf"), 2), -1);
    // TestDrawingFile answers true while the drawing is loaded and false once Loaded is cleared.
    EXPECT_TRUE(W.TestDrawingFile(QStringLiteral("plan.tif")));
    W.Loaded = false;
    EXPECT_FALSE(W.TestDrawingFile(QStringLiteral("plan.tif")));
}

TEST_F(OSTakeoffTest, RedrawRequestWaitsForScrollingAndRefreshesTheStatus)
{
    begin(taArea);
    // Angle index 1 is 30°. The redraw event is delivered synchronously, and the snap panel is
    // refreshed by that event alone.
    W.cmbAngle->setCurrentIndex(1);
    QEvent redraw(WM_RedrawTakeoffs);
    QCoreApplication::sendEvent(&W, &redraw);
    EXPECT_EQ(statusPanel(1), QStringLiteral("Snap: 30 deg"));
}

TEST_F(OSTakeoffTest, StatusPanelsShareTheBarWidth)
{
    // The window is shown and given 20 ms so the layout assigns the panel widths. The digitizer
    // bar is split in sixths: the first panel takes one sixth and the prompt panel three; on the
    // info bar, panel 1 is twice as wide as panel 2.
    W.resize(1000, 700);
    W.show();
    QTest::qWait(20);
    const QList<QLabel *> panels = W.sbDigitizer->findChildren<QLabel *>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(panels.size(), 4);
    const int w = W.sbDigitizer->contentsRect().width() / 6;
    EXPECT_EQ(panels[0]->width(), w);
    EXPECT_EQ(panels[3]->width(), 3 * w);
    const QList<QLabel *> info = W.sbInfo->findChildren<QLabel *>(Qt::FindDirectChildrenOnly);
    EXPECT_EQ(info[1]->width(), 2 * info[2]->width());
}

} // namespace

namespace {

// Settings tests reuse the window fixture with an ini file in a temporary folder, which is removed
// along with the fixture.
class OSTakeoffSettings : public OSTakeoffTest
{
protected:
    QTemporaryDir Dir;
    QString file() const { return Dir.filePath(QStringLiteral("settings.ini")); }
    // Writes the raw ini text. An ASSERT failure here only leaves this helper, so the calling test
    // goes on to read whatever file exists.
    void writeFile(const QByteArray &Text)
    {
        QFile f(file());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Text);
    }
};

TEST_F(OSTakeoffSettings, DefaultsAndTheWrittenOrder)
{
    TMemIniFile ini(file());
    // Before the first restore, a save writes nothing at all into the section.
    W.SaveBaseSettings(ini, QStringLiteral("Main"));
    EXPECT_TRUE(ini.ReadSection(QStringLiteral("Main")).isEmpty()) << "nothing before the first restore";
    W.DefaultDrawingFilePath = QStringLiteral("/plans");
    // Restoring from an empty section gives the defaults, and DrawingFilePath is taken from
    // DefaultDrawingFilePath.
    W.RestoreBaseSettings(ini, QStringLiteral("Main"));
    EXPECT_FALSE(W.ShowSnapToolbar);
    EXPECT_TRUE(W.ShowViewToolbar);
    EXPECT_TRUE(W.EnableScrollBars());
    EXPECT_EQ(W.CursorStyle(), 2);
    EXPECT_TRUE(W.ScalePrompt);
    EXPECT_TRUE(W.ShowClosePrompt);
    EXPECT_FALSE(W.AlwaysSaveChanges);
    EXPECT_EQ(W.DrawingFilePath, QStringLiteral("/plans"));
    EXPECT_EQ(W.SoundAction, 0);
    W.SaveBaseSettings(ini, QStringLiteral("Main"));
    // A save after a restore writes every key in this fixed order, spelled exactly as listed, and
    // sets the toolbar update mark to true.
    EXPECT_EQ(ini.ReadSection(QStringLiteral("Main")),
              (QStringList{"Scroll Bars", "Cursor 1", "Cursor 2", "Cursor 3", "Prompt for Scale",
                           "Show Snap Toolbar", "Show View Toolbar", "Show View Toolbar Update", "Snap Angle",
                           "Snap Grid", "Show Close Save Prompt", "Always Save Changes", "Drawing File Path",
                           "Multiiple Drawing Preview", "Suppress Acrobat Messages", "Suppress Accept Drawing Dialog",
                           "Suppress Print Scale Warning", "Takeoff View Selection", "Takeoff Point Sound",
                           "Takeoff Sound File"}));
    EXPECT_TRUE(ini.ReadBool(QStringLiteral("Main"), QStringLiteral("Show View Toolbar Update"), false));
}

TEST_F(OSTakeoffSettings, StoredValuesForcingAndBadInput)
{
    // The stored file covers forcing and bad input: a view toolbar without the update mark, no
    // cursor checked, a grid index out of range, a scroll-bar value that is not a number, a sound
    // setting and the preview flag.
    writeFile("[Main]\n"
              "Show View Toolbar=0\n"
              "Cursor 1=0\nCursor 2=0\nCursor 3=0\n"
              "Snap Angle=2\nSnap Grid=7\n"
              "Scroll Bars=yes\n"
              "Takeoff Point Sound=8\nTakeoff Sound File=/tmp/x.wav\n"
              "Multiiple Drawing Preview=1\n");
    TMemIniFile ini(file());
    W.RestoreBaseSettings(ini, QStringLiteral("Main"));
    // Without the update mark the view toolbar shows whatever was stored.
    EXPECT_TRUE(W.ShowViewToolbar);
    // None of the three cursors: Thin Cross.
    EXPECT_EQ(W.CursorStyle(), 2);
    EXPECT_EQ(W.SnapAngle(), 2);
    // 7 is kept but not selected.
    EXPECT_EQ(W.StoredSnapGrid(), 7);
    EXPECT_EQ(W.SnapGrid(), 0);
    // Not a number: the default.
    EXPECT_TRUE(W.EnableScrollBars());
    EXPECT_EQ(W.SoundAction, 8);
    EXPECT_EQ(W.SoundFile, QStringLiteral("/tmp/x.wav"));
    EXPECT_TRUE(W.MultiPreview);
    W.SaveBaseSettings(ini, QStringLiteral("Main"));
    // The save writes grid 7 back unchanged. It also stores cursor style 2 as Cursor 3 checked.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Main"), QStringLiteral("Snap Grid"), 0), 7);
    EXPECT_TRUE(ini.ReadBool(QStringLiteral("Main"), QStringLiteral("Cursor 3"), false));

    // With the update mark set, the stored 0 hides the view toolbar, and Cursor 2 checked gives
    // style 1.
    writeFile("[Main]\nShow View Toolbar=0\nShow View Toolbar Update=1\nCursor 2=1\nCursor 3=0\n");
    TMemIniFile updated(file());
    W.RestoreBaseSettings(updated, QStringLiteral("Main"));
    EXPECT_FALSE(W.ShowViewToolbar);
    EXPECT_EQ(W.CursorStyle(), 1);
}

} // namespace

// All, Current and Selection are one choice: the checked one's button is down and the engine draws those cells.
TEST_F(OSTakeoffTest, ViewTakeoffChoiceSetsTheButtonsAndTheEngine)
{
    // Each case names the action to trigger through a member pointer, followed by the expected
    // pressed state of each button. The order covers every move between the three choices.
    struct Case
    {
        TAction *TfrmAdvOSTakeoff_Base::*Action;
        bool AllDown, CurrentDown, SelectionDown;
    };
    const Case cases[] = {
        {&TfrmAdvOSTakeoff_Base::actViewTakeoffSelection, false, false, true},
        {&TfrmAdvOSTakeoff_Base::actViewTakeoffCurrent, false, true, false},
        {&TfrmAdvOSTakeoff_Base::actViewTakeoffAll, true, false, false},
        {&TfrmAdvOSTakeoff_Base::actViewTakeoffSelection, false, false, true},
        {&TfrmAdvOSTakeoff_Base::actViewTakeoffAll, true, false, false},
    };
    for (const Case &c : cases) {
        (W.*c.Action)->trigger();
        const QString which = (W.*c.Action)->text();
        EXPECT_EQ(W.btnViewTakeoffAll->isDown(), c.AllDown) << which.toStdString();
        EXPECT_EQ(W.btnViewTakeoffCurrent->isDown(), c.CurrentDown) << which.toStdString();
        EXPECT_EQ(W.btnViewTakeoffSelection->isDown(), c.SelectionDown) << which.toStdString();
        EXPECT_EQ(List.AllCells, c.AllDown) << which.toStdString();
        EXPECT_EQ(List.SelectedCells, c.SelectionDown) << which.toStdString();
        EXPECT_EQ(W.TakeoffSelection(), c.SelectionDown) << which.toStdString();
    }
    // Writing Selection off leaves Current, the choice of neither; TakeoffCurrent and AllCells do the same.
    W.SetTakeoffSelection(true);
    W.SetTakeoffSelection(false);
    EXPECT_TRUE(W.actViewTakeoffCurrent->isChecked());
    EXPECT_TRUE(W.btnViewTakeoffCurrent->isDown());
    EXPECT_FALSE(List.SelectedCells);
    W.SetTakeoffCurrent(false);
    EXPECT_TRUE(W.btnViewTakeoffAll->isDown());
    EXPECT_TRUE(List.AllCells);
    W.SetTakeoffSelection(true);
    W.SetAllCells(false);
    EXPECT_FALSE(List.SelectedCells);
    EXPECT_TRUE(W.btnViewTakeoffCurrent->isDown());
    EXPECT_FALSE(W.btnViewTakeoffSelection->isDown());
}

TEST_F(OSTakeoffTest, StatusBarViewItemShowsAndHidesTheDigitizerBar)
{
    // The menu item starts checked with the digitizer bar visible, and each trigger toggles the
    // bar.
    ASSERT_TRUE(W.mnuStatusBar->isChecked());
    EXPECT_FALSE(W.sbDigitizer->isHidden());
    W.mnuStatusBar->trigger();
    EXPECT_TRUE(W.sbDigitizer->isHidden());
    W.mnuStatusBar->trigger();
    EXPECT_FALSE(W.sbDigitizer->isHidden());
}

TEST_F(OSTakeoffTest, CellAndDrawingQueriesGoToTheEngine)
{
    // A point is added so the source cell has a takeoff. setFileInfo adds a second drawing, and
    // the window's queries answer what the engine answers.
    List.SetTabletAction(taCount);
    List.CurrentList()->AddPoint(daPoint, {5, 5});
    W.setFileInfo(QStringLiteral("/plans/second.pdf"), 3);
    EXPECT_EQ(Drawings.Count(), 2);
    EXPECT_FALSE(W.IsNewCell(QStringLiteral("Sheet1!$B$7")));
    EXPECT_TRUE(W.IsNewCell(QStringLiteral("Sheet1!$Z$99")));
    EXPECT_EQ(W.extFileName(QStringLiteral("Sheet1!$B$7")), List.ExtFileName(QStringLiteral("Sheet1!$B$7")));
    EXPECT_EQ(W.getFullDrawingName(QStringLiteral("Sheet1!$B$7")),
              List.getFullDrawingName(QStringLiteral("Sheet1!$B$7")));
    EXPECT_EQ(W.getDrawing_Page(1), List.getDrawing_Page(1));
    QString scale, dwg, kind;
    TColor color = 0;
    bool isNew = true;
    int index = -1;
    TfrmAdvOSTakeoff_Base &base = W;
    base.get_CellInfo(QStringLiteral("Sheet1!$B$7"), scale, dwg, kind, color, isNew, index);
    EXPECT_FALSE(isNew);
    EXPECT_EQ(index, 0);
    int units = 0;
    double factor = 0;
    W.get_ScaleInfo(QStringLiteral("Sheet1!$B$7"), scale, units, factor, isNew);
    EXPECT_EQ(units, 1);
    // InitDrawingData empties the drawing list, and after that the source cell counts as new
    // again.
    W.InitDrawingData();
    EXPECT_EQ(Drawings.Count(), 0);
    EXPECT_TRUE(W.IsNewCell(QStringLiteral("Sheet1!$B$7")));

    // Without an engine the queries answer neutrally.
    W.SetDrawList(nullptr);
    EXPECT_TRUE(W.IsNewCell(QStringLiteral("Sheet1!$B$7")));
    EXPECT_TRUE(W.extFileName(QStringLiteral("Sheet1!$B$7")).isEmpty());
    W.InitDrawingData();
}

// In help mode a click on a measurement field asks for the measurement toolbar's topic, as a click on the bar does;
// pressing a snap list asks for the snap toolbar's topic and does not open its drop-down.
TEST_F(OSTakeoffTest, HelpModeClickOnAMeasurementFieldOrASnapListShowsTheToolbarTopic)
{
    // The snap topic is read from the toolbar's HelpContext property, and its page joins the stub
    // pages 3500 and 3610. The screen cursor is reset at scope exit whatever help mode left set.
    const int snapTopic = W.atbSnap->property("HelpContext").toInt();
    ASSERT_NE(snapTopic, 0);
    const QString snapPage = QString::number(snapTopic) + QStringLiteral(".html");
    tvxltest::THelpPages help({QStringLiteral("3500.html"), QStringLiteral("3610.html"), snapPage});
    W.HelpFile = help.Path();
    std::vector<QString> &opened = help.Opened;
    const tvxl::ScopeExit restore([] { SetScreenCursor(crDefault); });
    begin(taArea);
    // A normal click on a field opens no page.
    QTest::mouseClick(W.edtArea, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_TRUE(opened.empty()) << "outside help mode a click is no question";
    const std::pair<QWidget *, QString> rows[] = {
        {W.edtCount, QStringLiteral("3610.html")},   {W.edtLength, QStringLiteral("3610.html")},
        {W.edtArea, QStringLiteral("3610.html")},    {W.edtCurrent, QStringLiteral("3610.html")},
        {W.cmbAngle, snapPage},                      {W.cmbGrid, snapPage},
    };
    // Each row enters help mode, clicks once and expects that control's page to open and help mode
    // to end. Measurement fields go to 3610, the snap lists to the snap toolbar's page, and a
    // list's drop-down stays closed.
    for (const auto &[control, page] : rows) {
        SCOPED_TRACE(page.toStdString());
        W.SetHelpMode(true);
        QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(2, 2));
        ASSERT_FALSE(opened.empty());
        EXPECT_EQ(opened.back(), page);
        EXPECT_FALSE(W.HelpMode());
        if (auto *list = qobject_cast<QComboBox *>(control)) {
            EXPECT_FALSE(list->view()->isVisible()) << "the question does not open the drop-down";
        }
    }
}
