// The takeoff window's frame: help mode, the main menu's hidden size entry, the Help entries, the deferred restore
// of the tool windows, minimise and restore, the screen resolution, the View choice and the style writers.
#include "dig_ctrl_vb_level.h"
#include "support/modal.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QStatusBar>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "platform/help/help.h"
#include "platform/uipack/toolbar.h"
#include "platform/vcl/cursors.h"
#include "platform/vcl/screen.h"
#include "ui/draw_list_vb.h"

using namespace tvxltest;

namespace {

class VBDrawList : public TNXWAdvCustomDrawListVB
{
public:
    void Draw() override {}

protected:
    void CircleHook(int, int, int) override {}
};

class TakeoffFrameTest : public ::testing::Test
{
protected:
    TNXWDrawingListOS Drawings;
    LevelDrawList List;
    TakeoffTestLevel W;
    QTemporaryDir HelpDir;
    std::vector<QUrl> Opened;
    TOpenUrlFunction PreviousOpen;

    void SetUp() override
    {
        Drawings.AddDrawingEntry(QStringLiteral("plan.tif"), 1, 100, 100, 1000, 1000, -1);
        List.SetDrawingList(&Drawings);
        List.SetSRC(QStringLiteral("Sheet1!$B$7"));
        List.SetUnits(1);
        W.SetDrawList(&List);
        for (const char *page : {"index.html", "3500.html", "3660.html", "4000.html"}) {
            QFile f(QDir(HelpDir.path()).filePath(QString::fromLatin1(page)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        W.HelpFile = HelpDir.path();
        W.HelpContext = 3500;
        PreviousOpen = SetOpenUrlFunction([this](const QUrl &url) {
            Opened.push_back(url);
            return true;
        });
    }
    void TearDown() override
    {
        SetOpenUrlFunction(PreviousOpen);
        SetScreenCursor(crDefault);
    }
    static void whenShownCancel()
    {
        WhenShown<TfrmAdvDigCtrl_VB>([](TfrmAdvDigCtrl_VB *w) { w->actCancel->trigger(); });
    }
    QString lastTopic() const { return Opened.empty() ? QString() : Opened.back().fileName(); }
    void begin(TTabletAction Action)
    {
        List.SetTabletAction(Action);
        W.SetTabletAction(Action);
        W.BeginTakeoff();
        W.PrepareShow();
        W.show();
        W.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&W));
    }
};

TEST_F(TakeoffFrameTest, HelpModeShowsTheActionsTopicInsteadOfActing)
{
    begin(taArea);
    W.btnHelpMode->click();
    EXPECT_TRUE(W.HelpMode());
    QTest::keyClick(&W, Qt::Key_C, Qt::AltModifier);
    // The question was answered, the circle not started, and help mode is over.
    EXPECT_EQ(lastTopic(), QStringLiteral("3500.html"));
    EXPECT_FALSE(W.HelpMode());
    EXPECT_EQ(List.LastDrawAction, daNone);
    EXPECT_FALSE(W.actCircle->isChecked());
    QTest::keyClick(&W, Qt::Key_C, Qt::AltModifier);
    EXPECT_EQ(List.LastDrawAction, daCircle0);
    EXPECT_EQ(Opened.size(), 1u);
}

TEST_F(TakeoffFrameTest, HelpModeClickOnAToolbarShowsItsTopic)
{
    begin(taArea);
    QTest::mouseClick(W.atbScale, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_TRUE(Opened.empty()) << "outside help mode a toolbar click is no question";
    W.SetHelpMode(true);
    QTest::mouseClick(W.atbScale, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(lastTopic(), QStringLiteral("3660.html"));
    EXPECT_FALSE(W.HelpMode());
    // A status bar has no topic of its own: the window's.
    W.SetHelpMode(true);
    QTest::mouseClick(W.sbInfo, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(lastTopic(), QStringLiteral("3500.html"));
    EXPECT_FALSE(W.HelpContextClick(3660)) << "no help mode, no topic";
}

TEST_F(TakeoffFrameTest, MainMenuShowsTheSizeEntryWithShiftAndItsTopicInHelpMode)
{
    W.apmMainPopup(Qt::NoModifier);
    EXPECT_FALSE(W.mnu1200X900->isVisible());
    W.apmMainPopup(Qt::ShiftModifier);
    EXPECT_TRUE(W.mnu1200X900->isVisible());
    // It is the Help menu's last entry, not one of the Menu button's own.
    EXPECT_EQ(W.mnuHelp->actions().constLast(), W.mnu1200X900);
    EXPECT_FALSE(W.apmMain->actions().contains(W.mnu1200X900));
    W.mnu1200X900->trigger();
    EXPECT_EQ(W.size(), QSize(1200, 900));
    W.SetHelpMode(true);
    W.apmMainPopup(Qt::ShiftModifier);
    EXPECT_EQ(lastTopic(), QStringLiteral("4000.html"));
    EXPECT_FALSE(W.HelpMode());
}

TEST_F(TakeoffFrameTest, HelpEntriesRaiseTheirEventsWithTheWindow)
{
    std::vector<std::pair<QString, void *>> raised;
    W.OnHelpAbout = [&raised](void *s) { raised.emplace_back(QStringLiteral("about"), s); };
    W.OnHelpContents = [&raised](void *s) { raised.emplace_back(QStringLiteral("contents"), s); };
    W.mnuHelpAbout->trigger();
    W.mnuHelpContents->trigger();
    W.mnuHelpIndex->trigger(); // not assigned: nothing
    ASSERT_EQ(raised.size(), 2u);
    EXPECT_EQ(raised[0], std::make_pair(QStringLiteral("about"), static_cast<void *>(&W)));
    EXPECT_EQ(raised[1].first, QStringLiteral("contents"));
    W.actTOHelp->trigger();
    EXPECT_EQ(lastTopic(), QStringLiteral("3500.html"));
}

TEST_F(TakeoffFrameTest, RestoreToolsRunsAfterPendingEvents)
{
    TRestoreToolsEvent now(1);
    QCoreApplication::sendEvent(&W, &now);
    EXPECT_EQ(W.ToolWindowsRestored, 1);
    TRestoreToolsEvent later(0);
    QCoreApplication::sendEvent(&W, &later);
    EXPECT_EQ(W.ToolWindowsRestored, 1) << "any other wParam posts the work";
    QCoreApplication::sendPostedEvents(&W, WM_RestoreTools);
    EXPECT_EQ(W.ToolWindowsRestored, 2);
}

TEST_F(TakeoffFrameTest, MinimiseHidesToolWindowsRestoreAndMaximiseBringThemBack)
{
    begin(taArea);
    W.setWindowState(Qt::WindowMinimized);
    EXPECT_EQ(W.ToolWindowsHidden, 1);
    W.setWindowState(Qt::WindowNoState);
    EXPECT_EQ(W.ToolWindowsRestored, 1);
    W.setWindowState(Qt::WindowMaximized);
    EXPECT_EQ(W.ToolWindowsRestored, 2);
    EXPECT_EQ(W.ToolWindowsHidden, 1);
}

TEST_F(TakeoffFrameTest, ResolutionChangeFollowsWithoutRescalingByHand)
{
    W.resize(800, 600);
    W.SetLastDPI(144);
    const int before = W.CurrentDPI();
    W.ResolutionWatch()->ResolutionChanged(before == 144 ? 96 : 144);
    EXPECT_EQ(W.CurrentDPI(), before == 144 ? 96 : 144);
    EXPECT_EQ(W.size(), QSize(800, 600));
    EXPECT_EQ(W.LastDPI(), 144) << "the resolution of the saved placement is the settings' business";
}

TEST_F(TakeoffFrameTest, StartSetsTheEnginesAllCellsFromTheViewChoice)
{
    VBDrawList vb;
    vb.SetDrawingList(&Drawings);
    vb.SetSRC(QStringLiteral("Sheet1!$B$7"));
    W.SetDrawList(&vb);
    struct Case
    {
        bool All;
        TTabletAction Action;
        bool Expected;
    };
    const Case cases[] = {
        {true, taCount, true},   {true, taContLine, true}, {true, taSecLine, true}, {true, taArea, true},
        {true, taDisplay, true}, {true, taPrint, false},   {true, taNone, false},   {true, taRotateDeskew, false},
        {false, taArea, false},  {false, taDisplay, false},
    };
    for (const Case &c : cases) {
        (c.All ? W.actViewTakeoffAll : W.actViewTakeoffCurrent)->trigger();
        EXPECT_EQ(W.AllCells(), c.All);
        EXPECT_EQ(W.TakeoffCurrent(), !c.All);
        vb.AllCells = !c.Expected;
        vb.SetTabletAction(taNone);
        vb.CurrentList()->Clear();
        whenShownCancel();
        W.StartFunction(QStringLiteral("Takeoff"), c.Action);
        EXPECT_EQ(vb.AllCells, c.Expected) << c.All << " " << c.Action;
    }
    W.SetDrawList(&List);
}

TEST_F(TakeoffFrameTest, StyleWritersWaitWhileLoadingOrBusy)
{
    List.SetLineWidth(1);
    W.SetInhibit(true);
    W.ChangeLineWidth(4);
    EXPECT_EQ(List.LineWidth(), 1);
    W.SetInhibit(false);
    W.SetBusy(true);
    W.ChangeLineWidth(4);
    EXPECT_EQ(List.LineWidth(), 1);
    W.SetBusy(false);
    W.ChangeLineWidth(4);
    W.ChangeLineStyle(2);
    W.ChangeFillStyle(3);
    W.ChangeLineColor(0x0000FF);
    EXPECT_EQ(List.LineWidth(), 4);
    EXPECT_EQ(List.LineStyle(), 2);
    EXPECT_EQ(List.FillStyle(), 3);
    EXPECT_EQ(List.LineColor(), 0x0000FF);
    W.SetSelectionColor(0x00FF00);
    EXPECT_EQ(List.SelectionColor, 0x00FF00);
    W.SetUnits(2);
    EXPECT_EQ(W.Units(), 2);
    W.SetDrawList(nullptr);
    EXPECT_EQ(W.Units(), 1);
}

} // namespace

namespace {

// Panel 3, the widest (3/10, sized for the longest scale text), shows the scale and the factor; panel 1 is the
// style name's.
TEST_F(TakeoffFrameTest, ScaleAndFactorGoToTheLastInformationPanel)
{
    List.SetAdjFactor(4);
    begin(taArea);
    const QList<QLabel *> panels = W.sbInfo->findChildren<QLabel *>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(panels.size(), 4);
    EXPECT_EQ(panels[3]->text(), W.Label4->text() + QStringLiteral("  ") + W.Label3->text());
    EXPECT_TRUE(panels[2]->text().isEmpty());
}

} // namespace

// A print run shows the draw list's print preview, not its takeoffs: on the action's write, before showing and after
// every resize of the window; no other action asks for a preview.
TEST_F(TakeoffFrameTest, APrintRunDrawsThePreviewOnItsActionShowingAndResize)
{
    W.SetTabletAction(taArea);
    W.PrepareShow();
    W.resize(700, 500);
    EXPECT_EQ(List.Previews, 0);
    const int draws = List.Draws;
    W.SetTabletAction(taPrint);
    EXPECT_EQ(List.Previews, 1);
    EXPECT_EQ(List.Draws, draws) << "a print run does not draw the takeoffs";
    W.PrepareShow();
    EXPECT_EQ(List.Previews, 2);
    W.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&W));
    const int shown = List.Previews;
    W.resize(W.width() + 40, W.height() + 30);
    QCoreApplication::processEvents();
    EXPECT_EQ(List.Previews, shown + 1);
    W.SetTabletAction(taNone);
    W.resize(W.width() - 40, W.height());
    QCoreApplication::processEvents();
    EXPECT_EQ(List.Previews, shown + 1);
}

// A toolbar squeezed below its buttons offers the rest in its compact window; asked about in help mode, the window
// closes again and the toolbars' topic opens. Outside help mode it stays open; hiding the window closes it. (The
// window's own layout gives every bar its room back when it next lays them out, so the compact button is pressed
// straight after the squeeze, not through a click at its place.)
TEST_F(TakeoffFrameTest, ACompactToolbarWindowInHelpModeShowsItsTopic)
{
    QFile page(QDir(HelpDir.path()).filePath(QStringLiteral("6760.html")));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.close();
    begin(taArea);
    TAdvToolBar *bar = W.atbFinish;
    bar->resize(bar->sizeHint().width() / 2, bar->height());
    ASSERT_TRUE(bar->Compact());
    bar->CompactButton()->click();
    ASSERT_NE(bar->CompactWindow(), nullptr);
    EXPECT_TRUE(bar->CompactWindow()->isVisible());
    EXPECT_TRUE(Opened.empty());
    // Hiding the takeoff window closes it.
    W.hide();
    EXPECT_FALSE(bar->CompactWindow()->isVisible());
    W.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&W));
    bar->resize(bar->sizeHint().width() / 2, bar->height());
    ASSERT_TRUE(bar->Compact());

    W.SetHelpMode(true);
    bar->CompactButton()->click();
    EXPECT_FALSE(bar->CompactWindow()->isVisible());
    EXPECT_FALSE(W.HelpMode());
    EXPECT_EQ(lastTopic(), QStringLiteral("6760.html"));
    // Every toolbar of the ribbon asks the same.
    TAdvToolBar *scale = W.atbScale;
    W.SetHelpMode(true);
    Q_EMIT scale->CompactShow(scale);
    EXPECT_EQ(Opened.size(), 2u);
    EXPECT_FALSE(W.HelpMode());
}
