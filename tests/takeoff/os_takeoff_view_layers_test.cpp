// The takeoff window's view options and its layer popup, offscreen, each entry picked from its menu with the
// mouse: the grid sizes offered at a scale (and stored as the drawing's grid), the pan and magnifier windows, the
// options menu, the entity-selection strictness, and the layer commands on a CAD drawing and on a PDF page with
// the layer strings they leave in the drawing list.
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>

#include <cmath>
#include <limits>

#include "core/drawing_list.h"
#include "fixtures/dxf_writer.h"
#include "fixtures/pdf_writer.h"
#include "platform/cad/load.h"
#include "platform/vcl/screen.h"
#include "takeoff/os_takeoff_multi.h"
#include "takeoff/trace_resolution.h"
#include "viewers/adv_dxf_viewer.h"
#include "viewers/cad_view.h"
#include "viewers/layer_panel.h"
#include "viewers/pdf_library.h"
#include "viewers/vector_image.h"
#include "viewers/vector_viewer.h"

namespace {

// Window under test with two hooks: the tablet action can be set directly, and the grid colour
// dialog is replaced by a canned answer that also counts how often it was asked.
class ViewWindow : public TfrmAdvOSTakeoffMulti
{
public:
    // Writes the protected action field itself, so a test can put the window in any action without
    // going through the menus.
    void SetAction(TTabletAction A) { fTabletAction = A; }
    // Unset stands for a cancelled dialog; set, it is the colour the dialog hands back.
    std::optional<TColor> GridColorAnswer;
    int GridColorAsked = 0;

protected:
    // Returns false and leaves Color untouched when no answer is set, so a test can check that a
    // cancelled dialog leaves the grid colour as it was.
    bool ChooseGridColor(TColor &Color) override
    {
        ++GridColorAsked;
        if (!GridColorAnswer)
            return false;
        Color = *GridColorAnswer;
        return true;
    }
};

// A right-click: the button, then the context-menu request the window system sends with it.
void rightClick(QWidget *Widget, const QPoint &P)
{
    QTest::mouseClick(Widget, Qt::RightButton, {}, P);
    // The request carries both the widget-local point and its global position, so the receiver
    // sees the same spot whichever it reads.
    QContextMenuEvent request(QContextMenuEvent::Mouse, P, Widget->mapToGlobal(P));
    QCoreApplication::sendEvent(Widget, &request);
    // Lets any popup the handler opens be shown before the caller looks for it.
    QCoreApplication::processEvents();
}

// Opens the menu as a pop-up (its states are set as it opens) and closes it again.
void openMenu(QMenu *Menu)
{
    Menu->popup(QPoint(10, 10));
    QCoreApplication::processEvents();
    // Hiding leaves the menu closed, so the next open sets its states afresh.
    Menu->hide();
}

// Opens the menu and clicks the entry with the mouse.
void pick(QMenu *Menu, QAction *Item)
{
    Menu->popup(QPoint(10, 10));
    // Entry positions are only known once the menu is on screen; clicking earlier could miss.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Menu));
    // On failure the message names the entry, since a hidden or disabled entry would ignore the
    // click.
    ASSERT_TRUE(Item->isVisible() && Item->isEnabled()) << Item->text().toStdString();
    const QRect r = Menu->actionGeometry(Item);
    // An empty rectangle means the entry has no place in the menu, and a click at its centre would
    // hit nothing.
    ASSERT_FALSE(r.isEmpty()) << Item->text().toStdString();
    QTest::mouseClick(Menu, Qt::LeftButton, {}, r.center());
    QCoreApplication::processEvents();
    // Leaves the menu closed whether or not the click already closed it.
    Menu->hide();
}

// Texts of the three grid entries in menu order, to compare as one list against the expected
// captions.
QStringList captions(const std::array<QAction *, 3> &Items)
{
    QStringList s;
    for (QAction *a : Items)
        s << a->text();
    return s;
}

// Each entry's stored data read as a double; an entry with no data reads as 0.
QList<double> tags(const std::array<QAction *, 3> &Items)
{
    QList<double> t;
    for (QAction *a : Items)
        t << a->data().toDouble();
    return t;
}

// One window per test, bound to its own drawing list, on a fixed screen so pixel layouts do not
// depend on the machine.
class ViewOptionsTest : public ::testing::Test
{
protected:
    // Declared before the window, so it is built before W and destroyed after it, covering the
    // window's whole life.
    TScreenOverride Screen96{TScreenInfo{QSize(1920, 1080), 96, QRect(0, 0, 1920, 1080)}};
    // Also declared before W, so the drawing list the window points at outlives the window.
    TNXWDrawingListOS Drawings;
    ViewWindow W;

    // Binds the window's list to the fixture's drawings with a cell and a file; the grid, layer
    // and point tests all read and write through this binding.
    void SetUp() override
    {
        W.NXWDrawListOS1.SetDrawingList(&Drawings);
        W.NXWDrawListOS1.SetSRC(QStringLiteral("Sheet1!$C$3"));
        W.setFileInfo(QStringLiteral("/plans/plan.tif"), 1);
        W.resize(1000, 800);
    }
    // Clears the action before the window is destroyed, so it is not torn down mid-takeoff.
    void TearDown() override { W.SetAction(taNone); }
    // Units and factor take effect the next time a menu that reads the scale is opened.
    void scale(int Units, double Factor)
    {
        W.NXWDrawListOS1.SetUnits(Units);
        W.NXWDrawListOS1.SetFactor(Factor);
    }
};

// --- grid -----------------------------------------------------------------------------------------------------------

TEST_F(ViewOptionsTest, GridSizesFollowTheScaleAndTheChosenOneIsTheDrawingsGrid)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // One scale per row: the three captions and tags the grid menu must offer, and the grid size
    // stored after picking the middle entry.
    struct Case
    {
        const char *Name;
        int Units;
        double Factor;
        QStringList Captions;
        QList<double> Tags;
        // In these rows the stored size is the tag divided by 100 in feet and by 1000 in metric:
        // tag 200 at a quarter inch stores 2, tag 1000 at 1:100 stores 1, tag 200 at 1:20 stores
        // 0.2.
        double SecondGridSize; // GridSize after choosing the second entry
    } cases[] = {
        {"quarter inch", kUnitsArchitectural, 48, {"1'", "2'", "4'"}, {100, 200, 400}, 2},
        {"eighth inch", kUnitsArchitectural, 96, {"2'", "4'", "8'"}, {200, 400, 800}, 4},
        {"1\" = 40'", kUnitsEngineering, 480, {"10'", "20'", "40'"}, {1000, 2000, 4000}, 20},
        {"1\" = 50'", kUnitsEngineering, 600, {"10'", "20'", "40'"}, {1000, 2000, 4000}, 20},
        {"metric 1:100", kUnitsMetric, 100, {"50cm", "100cm", "200cm"}, {500, 1000, 2000}, 1},
        {"metric 1:1000", kUnitsMetric, 1000, {"5m", "10m", "20m"}, {5000, 10000, 20000}, 10},
        {"metric 1:20", kUnitsMetric, 20, {"100mm", "200mm", "400mm"}, {100, 200, 400}, 0.2},
        // Units outside 1-3 are shown in feet: the grid is stored in feet as well, not ten times too small.
        {"units 0", 0, 48, {"1'", "2'", "4'"}, {100, 200, 400}, 2},
        {"units 4", 4, 96, {"2'", "4'", "8'"}, {200, 400, 800}, 4},
        // Factors that are no length offer the smallest series and never hang the menu.
        {"factor 0", kUnitsArchitectural, 0, {"1'", "2'", "4'"}, {100, 200, 400}, 2},
        {"negative", kUnitsArchitectural, -48, {"1'", "2'", "4'"}, {100, 200, 400}, 2},
        {"NaN", kUnitsArchitectural, nan, {"1'", "2'", "4'"}, {100, 200, 400}, 2},
        {"infinite", kUnitsArchitectural, inf, {"1'", "2'", "4'"}, {100, 200, 400}, 2},
        {"metric infinite", kUnitsMetric, inf, {"1mm", "2mm", "4mm"}, {1, 2, 4}, 0.002},
        {"overflowing", kUnitsMetric, 1e308, {"1mm", "2mm", "4mm"}, {1, 2, 4}, 0.002},
    };
    // Menus are popped over an exposed window so their geometry is real.
    W.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&W));
    // All rows share one window and drawing list, so each pick overwrites the grid left by the row
    // before.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        scale(c.Units, c.Factor);
        // Opening rebuilds the entries for the current scale; before that they still show the
        // previous row's sizes.
        openMenu(W.mnuViewGrid);
        EXPECT_EQ(captions(W.mnuViewGridSizes), c.Captions);
        EXPECT_EQ(tags(W.mnuViewGridSizes), c.Tags);
        pick(W.mnuViewGrid, W.mnuViewGridSizes[1]);
        EXPECT_TRUE(Drawings.DrawGrid());
        EXPECT_DOUBLE_EQ(Drawings.GridSize(), c.SecondGridSize);
        // Opening again marks the stored size.
        W.mnuViewGridSizes[1]->setChecked(false);
        // The mark is cleared first, so only the opening of the menu can set it again.
        openMenu(W.mnuViewGrid);
        EXPECT_TRUE(W.mnuViewGridSizes[1]->isChecked());
    }
}

TEST_F(ViewOptionsTest, GridOffChecksNoneAndASizeOffTheListKeepsTheMarks)
{
    W.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&W));
    // At a quarter inch the third entry is 4', and picking it stores 4.
    scale(kUnitsArchitectural, 48);
    pick(W.mnuViewGrid, W.mnuViewGridSizes[2]);
    ASSERT_TRUE(Drawings.DrawGrid());
    EXPECT_DOUBLE_EQ(Drawings.GridSize(), 4);

    // At another scale the stored 4' is no longer offered: the mark stays where it was.
    scale(kUnitsArchitectural, 480);
    // At factor 480 the entries change, yet the stored 4 matches none of them, so the earlier mark
    // on the third entry is simply left in place.
    openMenu(W.mnuViewGrid);
    EXPECT_TRUE(W.mnuViewGridSizes[2]->isChecked());
    EXPECT_EQ(W.mnuViewGridSizes[2]->text(), QStringLiteral("40'"));

    // The None entry switches the grid off without any size.
    pick(W.mnuViewGrid, W.mnuViewGridNone);
    EXPECT_FALSE(Drawings.DrawGrid());
    // A stray mark set by hand is replaced as the menu opens, because the marks are worked out
    // from the drawing's grid state.
    W.mnuViewGridSizes[0]->setChecked(true);
    openMenu(W.mnuViewGrid);
    EXPECT_TRUE(W.mnuViewGridNone->isChecked());

    // The colour: a cancelled dialog changes nothing, a confirmed one is the grid's colour.
    const TColor before = W.NXWDrawListOS1.GridColor;
    // No answer is set yet, so the overridden dialog reports a cancel.
    pick(W.mnuViewGrid, W.mnuViewGridColor);
    EXPECT_EQ(W.NXWDrawListOS1.GridColor, before);
    W.GridColorAnswer = 0x0000FF;
    pick(W.mnuViewGrid, W.mnuViewGridColor);
    // Two picks, two dialogs: the cancelled one and the confirmed one.
    EXPECT_EQ(W.GridColorAsked, 2);
    EXPECT_EQ(W.NXWDrawListOS1.GridColor, 0x0000FF);
}

// The static entry builder must return three entries for extreme factors and every unit setting:
// five factors times four unit values gives twenty calls.
TEST(GridMenuEntries, EndsForEveryFactor)
{
    // Huge finite factors overflow to infinity on the way; every one must come back.
    for (double f : {1e300, 1e308, std::numeric_limits<double>::max(), std::numeric_limits<double>::denorm_min(),
                     -std::numeric_limits<double>::infinity()})
        for (int units : {0, kUnitsArchitectural, kUnitsMetric, kUnitsEngineering})
            EXPECT_EQ(TfrmAdvOSTakeoffMulti::GridMenuEntries(f, units).size(), 3u) << f << " " << units;
    // At 1e300 the series is still a doubling one: the first caption starts with 2 and the second
    // tag is twice the first.
    const auto huge = TfrmAdvOSTakeoffMulti::GridMenuEntries(1e300, kUnitsArchitectural);
    EXPECT_TRUE(huge[0].Caption.startsWith(QLatin1Char('2'))) << huge[0].Caption.left(20).toStdString();
    EXPECT_DOUBLE_EQ(huge[1].Tag, huge[0].Tag * 2);
}

// --- view and options ---------------------------------------------------------------------------------------------

TEST_F(ViewOptionsTest, PanWindowAndMagnifierWindowExcludeEachOther)
{
    // Set before showing, so PrepareShow enables the view entries for a count takeoff.
    W.SetAction(taCount);
    W.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&W));
    W.PrepareShow();
    ASSERT_TRUE(W.actMagWindow->isEnabled());
    // The LEAD viewer is the one whose pan and magnifier windows are checked below.
    TNXWCustomViewer *v = W.LEADViewer;
    pick(W.mnuView, W.actMagWindow);
    EXPECT_TRUE(W.actMagWindow->isChecked());
    EXPECT_TRUE(v->MagWindowVisible());

    // Opening the pan window both unchecks the magnifier entry and closes its window.
    pick(W.mnuView, W.actPanWindow);
    EXPECT_TRUE(W.actPanWindow->isChecked());
    EXPECT_FALSE(W.actMagWindow->isChecked());
    EXPECT_FALSE(v->MagWindowVisible());
    EXPECT_TRUE(v->PanWindowVisible());

    // The exclusion holds the other way round as well.
    pick(W.mnuView, W.actMagWindow);
    EXPECT_FALSE(W.actPanWindow->isChecked());
    EXPECT_FALSE(v->PanWindowVisible());
    EXPECT_TRUE(v->MagWindowVisible());

    // Clicked again it closes, leaving neither.
    pick(W.mnuView, W.actMagWindow);
    EXPECT_FALSE(W.actMagWindow->isChecked());
    EXPECT_FALSE(v->MagWindowVisible());
    EXPECT_FALSE(v->PanWindowVisible());
}

TEST_F(ViewOptionsTest, OptionsEntriesSetTheirStateAndShowItWhenOpened)
{
    W.SetAction(taContLine);
    W.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&W));
    W.PrepareShow();

    // Tracing steps: captions from the shared table, the step at once in pixels of the viewer.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(W.mnuOptTraceResolutions[size_t(i)]->text(), TraceResolutionCaption(i));
    pick(W.mnuOptTraceResolution, W.mnuOptTraceResolutions[2]);
    EXPECT_EQ(W.TraceResolution, 2);
    // Set on the field directly; opening the parent Options menu must then move the mark in the
    // submenu back to entry 0.
    W.TraceResolution = 0;
    openMenu(W.mnuOptions);
    EXPECT_TRUE(W.mnuOptTraceResolutions[0]->isChecked());

    // A single pick leaves tracing off, and the next one turns auto-scroll off.
    pick(W.mnuOptions, W.mnuOptEnableTracing);
    EXPECT_FALSE(W.EnableTrace);
    pick(W.mnuOptions, W.mnuOptAutoScroll);
    EXPECT_FALSE(W.EnableAutoScroll);
    // Set by hand and then shown by the mark, proving the mark is read from the field as the menu
    // opens.
    W.EnableAutoScroll = true;
    openMenu(W.mnuOptions);
    EXPECT_TRUE(W.mnuOptAutoScroll->isChecked());

    // Rubber band: a width the menu does not offer shows "1".
    pick(W.mnuOptRubberbandWidth, W.mnuOptRubberbandWidths[2]);
    // The third width entry gives a rubber band three pixels wide.
    EXPECT_EQ(W.RubberbandWidth(), 3);
    openMenu(W.mnuOptRubberbandWidth);
    EXPECT_TRUE(W.mnuOptRubberbandWidths[2]->isChecked());
    // Width 7 is not in the menu, so the first entry is marked instead.
    W.Rubberband().SetLineWidth(7);
    openMenu(W.mnuOptRubberbandWidth);
    EXPECT_TRUE(W.mnuOptRubberbandWidths[0]->isChecked());

    // Panning: both viewers, and the mark from the selected one.
    pick(W.mnuOptPanning, W.mnuOptPanningDelayed);
    EXPECT_FALSE(W.LEADViewer->PanContDisplay());
    EXPECT_FALSE(W.DXFViewer->PanContDisplay());
    // A mark checked by hand is replaced as the menu opens, taken from the selected viewer's
    // panning mode.
    W.mnuOptPanningContinuous->setChecked(true);
    openMenu(W.mnuOptPanning);
    EXPECT_TRUE(W.mnuOptPanningDelayed->isChecked());
    pick(W.mnuOptPanning, W.mnuOptPanningContinuous);
    EXPECT_TRUE(W.LEADViewer->PanContDisplay());
    EXPECT_TRUE(W.DXFViewer->PanContDisplay());

    // Point numbers, and the Delete Invalid entry by action.
    openMenu(W.mnuView);
    EXPECT_FALSE(W.mnuViewPointNumbers->isChecked());
    pick(W.mnuView, W.mnuViewPointNumbers);
    EXPECT_TRUE(W.NXWDrawListOS1.NumberPoints);
    // The Delete Invalid text depends on the action: lines for a continuous line, areas for an
    // area, and disabled for a count.
    openMenu(W.apmMain);
    EXPECT_TRUE(W.actToDeleteInvalid->isEnabled());
    EXPECT_EQ(W.actToDeleteInvalid->text(), QStringLiteral("Delete Invalid Lines"));
    W.SetAction(taArea);
    openMenu(W.apmMain);
    EXPECT_EQ(W.actToDeleteInvalid->text(), QStringLiteral("Delete Invalid Areas"));
    W.SetAction(taCount);
    openMenu(W.apmMain);
    EXPECT_FALSE(W.actToDeleteInvalid->isEnabled());
}

TEST_F(ViewOptionsTest, PopupCommandsOnTheSelectedFigureByItsKind)
{
    W.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&W));
    // Switches to cell F6, so CurrentList returns that cell's point list to be filled below.
    W.NXWDrawListOS1.ChangeSRC(QStringLiteral("Sheet1!$F$6"));
    TNXWPointList *list = W.NXWDrawListOS1.CurrentList();
    ASSERT_NE(list, nullptr);
    // Each row gives point strings added in order, the action in force, and whether Change Sign
    // and Check Complex Area must be enabled with a point selected.
    struct Case
    {
        const char *Name;
        QStringList Lines;
        TTabletAction Action;
        bool ChangeSign, CheckComplexArea;
    } cases[] = {
        {"count point", {"2,5,5"}, taCount, false, false},
        {"comment in an area cell", {"20,5,5", "21,0,0", "22,5,5"}, taArea, false, true},
        {"highlight in an area cell", {"23,5,5", "24,9,9", "25,9,5"}, taArea, false, true},
        {"area", {"1,0,0", "3,10,0", "3,10,10", "4,0,0"}, taArea, true, true},
        {"line", {"1,0,0", "3,10,0"}, taContLine, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        list->Clear();
        for (const QString &l : c.Lines)
            list->Add(l);
        // The point count is set to the whole list, so every added line counts as a point.
        list->SetPointCount(list->Count());
        W.SetAction(c.Action);
        W.NXWDrawListOS1.SetShowPoints(true);
        // 1 % size keeps the index inside the list: 0 for the one-point count, 1 for every other
        // row.
        W.NXWDrawListOS1.SelectedPoint = 1 % int(c.Lines.size());
        openMenu(W.popView);
        EXPECT_TRUE(W.popViewChangeSign->isVisible());
        EXPECT_EQ(W.popViewChangeSign->isEnabled(), c.ChangeSign);
        EXPECT_EQ(W.popViewCheckComplexArea->isEnabled(), c.CheckComplexArea);
        EXPECT_TRUE(W.actToDelSelObj->isEnabled());
        EXPECT_FALSE(W.popViewSelectLayer->isVisible()) << "no layers while selecting objects";
        // Nothing selected: nothing to change.
        W.NXWDrawListOS1.SelectedPoint = -1;
        // With no point selected, all three figure commands are disabled whatever the kind.
        openMenu(W.popView);
        EXPECT_FALSE(W.popViewChangeSign->isEnabled());
        EXPECT_FALSE(W.popViewCheckComplexArea->isEnabled());
        EXPECT_FALSE(W.actToDelSelObj->isEnabled());
        // Points are hidden again, so the next row starts from the same state.
        W.NXWDrawListOS1.SetShowPoints(false);
    }
    // While taking off the figure commands give way to the takeoff's entries.
    W.SetAction(taArea);
    // With points hidden and an area takeoff running, the popup shows Select Layer in place of the
    // figure commands; it stays disabled while no entity is picked.
    openMenu(W.popView);
    EXPECT_FALSE(W.popViewChangeSign->isVisible());
    EXPECT_TRUE(W.popViewSelectLayer->isVisible());
    EXPECT_FALSE(W.popViewSelectLayer->isEnabled()) << "no entity picked";
    EXPECT_EQ(W.actPan->isEnabled(), W.LEADViewer->PanEnable());
}

TEST_F(ViewOptionsTest, EntitySelectionStrictnessFromTheMenu)
{
    W.SetAction(taCount);
    W.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&W));
    W.PrepareShow();
    // Only with a CAD or vector PDF drawing on screen.
    openMenu(W.mnuOptions);
    // Without the CAD toolbar the strictness submenu is disabled.
    EXPECT_FALSE(W.mnuOptEntitySelection->isEnabled());
    W.ShowCADToolbar(true);
    openMenu(W.mnuOptions);
    ASSERT_TRUE(W.mnuOptEntitySelection->isEnabled());

    // Relaxed is 1 and strict is 2, and each is set on both viewers.
    pick(W.mnuOptEntitySelection, W.mnuOptEntitySelectionRelaxed);
    EXPECT_EQ(W.LEADViewer->SelectEntity(), 1);
    EXPECT_EQ(W.DXFViewer->SelectEntity(), 1);
    EXPECT_FALSE(W.mnuOptEntitySelectionRecommended->isChecked());
    pick(W.mnuOptEntitySelection, W.mnuOptEntitySelectionStrict);
    EXPECT_EQ(W.LEADViewer->SelectEntity(), 2);
    EXPECT_EQ(W.DXFViewer->SelectEntity(), 2);
    // Opened again, the mark follows the selected viewer's strictness.
    W.LEADViewer->SetSelectEntity(1);
    openMenu(W.mnuOptEntitySelection);
    EXPECT_TRUE(W.mnuOptEntitySelectionRelaxed->isChecked());

    // Recommended goes back to the rule: strict for a count, relaxed otherwise; opening keeps its mark.
    pick(W.mnuOptEntitySelection, W.mnuOptEntitySelectionRecommended);
    EXPECT_EQ(W.LEADViewer->SelectEntity(), 2);
    W.SetAction(taArea);
    pick(W.mnuOptEntitySelection, W.mnuOptEntitySelectionRecommended);
    EXPECT_EQ(W.LEADViewer->SelectEntity(), 1);
    // Once Recommended is chosen its mark stays, even after the viewer's value is changed by hand.
    W.LEADViewer->SetSelectEntity(2);
    openMenu(W.mnuOptEntitySelection);
    EXPECT_TRUE(W.mnuOptEntitySelectionRecommended->isChecked());
    W.ShowCADToolbar(false);
}

// A plan of six layers ("0" and L1 to L5), each holding one vertical line at x = 100 x its index + 50.
cad::TDrawingPtr SixLayerPlan()
{
    // Five named layers join the default "0", giving indices 0 to 5 in the order the lines are
    // written below.
    tvxlfixtures::TDxfWriter w(1, true);
    for (int i = 1; i <= 5; ++i)
        w.Layer(QStringLiteral("L%1").arg(i), i);
    // Layer i holds a vertical line at x = 100i + 50 from y 0 to 300: layer 0 at 50, layer 5 at
    // 550.
    for (int i = 0; i < 6; ++i)
        w.Line(i == 0 ? QStringLiteral("0") : QStringLiteral("L%1").arg(i), i * 100 + 50, 0, i * 100 + 50, 300);
    // The drawing is loaded from memory under a file name, as if it had been read from disk.
    return cad::LoadFromMemory(w.Finish(), QStringLiteral("/plans/layers.dxf"));
}

// Puts the window into layer selection on the six-layer plan, with every layer visible and none
// frozen, so each test starts from "111111" and an empty frozen string.
class CadLayerPopupTest : public ViewOptionsTest
{
protected:
    // Held by the fixture, so the drawing the viewer was given outlives the test and a test can
    // still change its layers.
    cad::TDrawingPtr Cad;

    void SetUp() override
    {
        ViewOptionsTest::SetUp();
        W.setFileInfo(QStringLiteral("/plans/layers.dxf"), 1);
        Cad = SixLayerPlan();
        W.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&W));
        W.DXFViewer->setFileNamePaged(QStringLiteral("/plans/layers.dxf"), 1, Cad.get());
        W.NXWDrawListOS1.SetViewerType(tv_CAD);
        W.ActivateViewer(W.DXFViewer);
        W.DXFViewer->RestoreToFullSize();
        // Gives the viewer's queued events 50 ms to run before its layers are counted.
        QTest::qWait(50);
        ASSERT_EQ(W.DXFViewer->LayerCount(), 6);
        // Visibility and frozen strings are set before LoadCADLayers, so the six layer buttons are
        // built from these states.
        W.NXWDrawListOS1.SetLayersVisible(QStringLiteral("111111"));
        Drawings.SetLayersFrozen(QString());
        W.LoadCADLayers();
        ASSERT_EQ(W.LayerPanel->ButtonCount(), 6);
        W.NXWDrawListOS1.ChangeSRC(QStringLiteral("Sheet1!$D$4"));
        W.SetAction(taCount);
        W.UpdateMouseAction();
        W.BeginTakeoff();
        // Triggered once it enters layer selection; TearDown triggers it again to leave the mode
        // if a test has not.
        W.actSelectLayers->trigger();
        ASSERT_EQ(W.TabletAction(), taSelectLayer);
    }
    void TearDown() override
    {
        if (W.TabletAction() == taSelectLayer)
            W.actSelectLayers->trigger();
        ViewOptionsTest::TearDown();
    }
    // The estimator points at the line of a layer (the viewer picks it) and right-clicks for the layer popup.
    void rightClickLayer(int Layer)
    {
        // Aims at mid-height (y 150) of the layer's line, one pixel to the right of it, then reads
        // the drawing coordinates there before the click; units only receives text.
        const QPoint p = W.DXFViewer->GetPoint(TFPoint{Layer * 100.0 + 50, 150, 0}) + QPoint(1, 0);
        QString units;
        W.DXFViewer->GetDrawingCoords(p.x(), p.y(), units);
        // The right-click goes to the image's navigation widget, the widget that opens the layer
        // popup.
        rightClick(W.DXFViewer->NXWImage()->Nav(), p);
    }
    // Picks the entry of the popup the right-click opened.
    void choose(QAction *Item)
    {
        // Picks from the popup the last right-click opened; it does not open the menu itself.
        QMenu *m = W.apmSelectLayer;
        ASSERT_TRUE(m->isVisible()) << "the right-click opens the layer popup";
        ASSERT_TRUE(Item->isVisible() && Item->isEnabled()) << Item->text().toStdString();
        QTest::mouseClick(m, Qt::LeftButton, {}, m->actionGeometry(Item).center());
        QCoreApplication::processEvents();
    }
    void onLayer(int Layer, QAction *Item)
    {
        rightClickLayer(Layer);
        choose(Item);
    }
    // Only the first six characters are compared, one per layer of the plan, whatever length the
    // stored strings have.
    QString visible() const { return Drawings.LayersVisible().left(6); }
    QString frozen() const { return Drawings.LayersFrozen().left(6); }
};

TEST_F(CadLayerPopupTest, DisplayListIsShownOrHiddenWithDuplicatesKept)
{
    // Nothing listed yet: the list commands are off.
    rightClickLayer(2);
    // With nothing listed yet, every command that works on the list is disabled.
    for (QAction *a : {W.apmSelectLayerShowList, W.apmSelectLayerHideDisplayList, W.apmSelectLayerClearList,
                       W.apmSelectLayerFreezeDisplayList, W.apmSelectLayerThawDisplayList})
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    EXPECT_TRUE(W.apmSelectLayerFreezeLayer->isVisible());
    // The popup from the right-click on layer 2 adds layer 2; layer 5 is then added twice and kept
    // twice.
    choose(W.apmSelectLayerAddLayertoList);
    onLayer(5, W.apmSelectLayerAddLayertoList);
    onLayer(5, W.apmSelectLayerAddLayertoList);
    EXPECT_EQ(W.LayerList(), QList<int>({2, 5, 5}));

    // Showing the list makes only its layers visible: layers 2 and 5 give "001001".
    onLayer(5, W.apmSelectLayerShowList);
    EXPECT_EQ(visible(), QStringLiteral("001001"));
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(W.DXFViewer->getLayerVisible(i), i == 2 || i == 5) << i;
    EXPECT_EQ(W.LayerList(), QList<int>({2, 5, 5})) << "the list lives on";

    // Hiding the list is the inverse: every layer but 2 and 5 visible, "110110".
    onLayer(5, W.apmSelectLayerHideDisplayList);
    EXPECT_EQ(visible(), QStringLiteral("110110"));

    // Clearing does not depend on the layer clicked: a right-click on layer 0 clears the whole
    // list.
    onLayer(0, W.apmSelectLayerClearList);
    EXPECT_TRUE(W.LayerList().isEmpty());

    // Freezing the list is kept in the drawing's frozen layers (the visibility string as it was).
    onLayer(1, W.apmSelectLayerAddLayertoList);
    // Freezing the list {1} writes "010000" to the frozen string and leaves visibility at
    // "110110".
    onLayer(1, W.apmSelectLayerFreezeDisplayList);
    EXPECT_TRUE(W.DXFViewer->getIsFrozen(1));
    EXPECT_EQ(frozen(), QStringLiteral("010000"));
    EXPECT_EQ(visible(), QStringLiteral("110110"));
    onLayer(0, W.apmSelectLayerThawDisplayList);
    EXPECT_FALSE(W.DXFViewer->getIsFrozen(1));
    EXPECT_EQ(frozen().at(1), QLatin1Char('0'));
}

TEST_F(CadLayerPopupTest, LayerCommandsOnThePickedEntityAndOnAllLayers)
{
    // Only the picked line's layer, 3, is hidden.
    onLayer(3, W.apmSelectLayerHideLayer);
    EXPECT_EQ(visible(), QStringLiteral("111011"));
    EXPECT_FALSE(W.DXFViewer->getLayerVisible(3));

    // Hiding the others from layer 4 leaves only that layer visible; layer 3 stays hidden as one
    // of the others.
    onLayer(4, W.apmSelectLayerHideOtherLayers);
    EXPECT_EQ(visible(), QStringLiteral("000010"));

    // Show All resets the string and each viewer layer to visible.
    onLayer(4, W.apmSelectLayerShowAll);
    EXPECT_EQ(visible(), QStringLiteral("111111"));
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(W.DXFViewer->getLayerVisible(i)) << i;

    // A frozen string shorter than the layers: the layers it does not reach are thawed, not frozen.
    Drawings.SetLayersFrozen(QStringLiteral("0"));
    // From the one-character "0", freezing layer 2 gives "001000": layers 1 to 5 beyond the
    // string's end read as thawed.
    onLayer(2, W.apmSelectLayerFreezeLayer);
    EXPECT_EQ(frozen(), QStringLiteral("001000"));
    // Every layer but 1 is frozen; layer 2, already frozen, stays so, giving "101111".
    onLayer(1, W.apmSelectLayerFreezeOtherLayers);
    EXPECT_EQ(frozen(), QStringLiteral("101111"));
    onLayer(1, W.apmSelectLayerThawAllLayers);
    EXPECT_EQ(frozen(), QStringLiteral("000000"));
    for (int i = 0; i < 6; ++i)
        EXPECT_FALSE(W.DXFViewer->getIsFrozen(i)) << i;

    // Cancel leaves layer selection and hands the viewer back its ordinary view popup.
    onLayer(1, W.apmSelectLayerCancel);
    EXPECT_NE(W.TabletAction(), taSelectLayer);
    EXPECT_EQ(W.DXFViewer->ViewPopupMenu(), W.popView);
}

TEST_F(CadLayerPopupTest, FreezeLayerOnALayerThatIsNotFoundStoresNothing)
{
    // The entity's layer index points past the drawing's layers.
    Cad->Layers.pop_back();
    Drawings.SetLayersFrozen(QStringLiteral("000000"));
    rightClickLayer(5);
    // A line is still picked, so the popup acts on an entity whose layer cannot be found.
    ASSERT_NE(W.DXFViewer->SelectedEntity(), nullptr);
    choose(W.apmSelectLayerFreezeLayer);
    EXPECT_EQ(Drawings.LayersFrozen(), QStringLiteral("000000"));
    // Loops over the viewer's own count of layers after the removal.
    for (int i = 0; i < W.DXFViewer->LayerCount(); ++i)
        EXPECT_FALSE(W.DXFViewer->getIsFrozen(i)) << i;
    // The same missing layer is not added to the display list either.
    onLayer(5, W.apmSelectLayerAddLayertoList);
    EXPECT_TRUE(W.LayerList().isEmpty()) << "nothing to add";
}

// A 300 x 200 point page: an unlayered outline drawn first (entity 0), a line in group Walls, a line in Notes.
QByteArray LayeredPage()
{
    tvxltest::PdfFixtureWriter w;
    // Two optional content groups, one per named layer; their object numbers are used in the
    // references built below.
    const int walls = w.AddObject("<< /Type /OCG /Name (Walls) >>");
    const int notes = w.AddObject("<< /Type /OCG /Name (Notes) >>");
    // Builds an indirect reference in the form "n 0 R" to an object number.
    auto ref = [](int n) { return QByteArray::number(n) + " 0 R"; };
    // The catalog lists both groups and the order in which they are shown.
    w.SetCatalogKeys("/OCProperties << /OCGs [" + ref(walls) + " " + ref(notes) + "] /D << /Order [" + ref(walls) +
                     " " + ref(notes) + "] >> >>");
    // The unlayered outline at y 20 is drawn first, then the line at y 60 marked /W and the line
    // at y 140 marked /N; the page resources map W and N to the two groups.
    w.AddPage("0 0 0 RG 1 w 20 20 m 280 20 l S "
              "/OC /W BDC 0 0 0 RG 2 w 50 60 m 250 60 l S EMC "
              "/OC /N BDC 0 0 0 RG 1 w 50 140 m 250 140 l S EMC",
              "0 0 300 200", "/Resources << /Properties << /W " + ref(walls) + " /N " + ref(notes) + " >> >>");
    return w.Finish();
}

class PdfLayerPopupTest : public ViewOptionsTest
{
protected:
    // Lib is declared before Page, so the library outlives the page that uses it.
    TNXWPDFLibrary Lib;
    TNXWVectorImage Page;

    void SetUp() override
    {
        ViewOptionsTest::SetUp();
        W.setFileInfo(QStringLiteral("/plans/layers.pdf"), 1);
        Page.SetQuickPDF(&Lib);
        Page.SetUsingPDFLibrary(true);
        // Page 1 is read from the generated bytes; the test stops here if loading fails.
        ASSERT_TRUE(Page.LoadPDFStream(LayeredPage(), 1));
        Page.SetPage(1);
        // The page is handed to the LEAD viewer, which is marked loaded, and both the viewer and
        // the list are switched to vector.
        W.LEADViewer->SetLEADImage(&Page);
        W.LEADViewer->SetDrawingLoaded(true);
        W.LEADViewer->SetViewerType(tv_Vector);
        W.NXWDrawListOS1.SetViewerType(tv_Vector);
        W.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&W));
        W.ActivateViewer(W.LEADViewer);
        // Visibility starts as "1" before LoadPDFLayers builds the page's layers.
        W.NXWDrawListOS1.SetLayersVisible(QStringLiteral("1"));
        W.LoadPDFLayers(1, true);
        W.LEADViewer->RestoreToFullSize();
        W.LEADViewer->BuildSnapMatrix();
        W.NXWDrawListOS1.ChangeSRC(QStringLiteral("Sheet1!$E$5"));
        W.SetAction(taContLine);
        W.UpdateMouseAction();
        W.BeginTakeoff();
        W.actSelectLayers->trigger();
        ASSERT_EQ(W.TabletAction(), taSelectLayer);
    }
    void TearDown() override
    {
        if (W.TabletAction() == taSelectLayer)
            W.actSelectLayers->trigger();
        // Page belongs to this fixture and is destroyed before the base fixture's window, so the
        // viewer is detached from it first.
        W.LEADViewer->SetLEADImage(nullptr);
        ViewOptionsTest::TearDown();
    }
    // Page points are 8 drawing pixels (576 dpi), y downwards. The viewer picks entities by their vertices.
    void rightClickAt(double X, double Y)
    {
        // Page point (50, 60) lands on drawing pixel (400, 1120): x times 8, and 200 minus y times
        // 8.
        const QPoint p = W.LEADViewer->PointDrawingToScreen({X * 8, (200 - Y) * 8});
        QString type;
        // Rebuilt before each pick, because hiding a layer leaves the matrix invalid.
        W.LEADViewer->BuildSnapMatrix();
        W.LEADViewer->GetDrawingCoords(p.x(), p.y(), type);
        rightClick(W.LEADViewer->PaintBox(), p);
    }
};

TEST_F(PdfLayerPopupTest, FreezeEntriesAreHiddenAndEntityZeroOffersNoLayer)
{
    // (20, 20) is the first vertex of the unlayered outline, so entity 0 is picked and the layer
    // entries have no layer to act on.
    rightClickAt(20, 20);
    ASSERT_TRUE(W.apmSelectLayer->isVisible());
    EXPECT_EQ(W.LEADViewer->SelectedEntity().FEntityNumber, 0);
    for (QAction *a : {W.apmSelectLayerAddLayertoList, W.apmSelectLayerHideLayer, W.apmSelectLayerHideOtherLayers})
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    for (QAction *a : {W.apmSelectLayerFreezeDisplayList, W.apmSelectLayerFreezeOtherLayers,
                       W.apmSelectLayerFreezeLayer, W.apmSelectLayerThawDisplayList, W.apmSelectLayerThawAllLayers})
        EXPECT_FALSE(a->isVisible()) << a->text().toStdString();
    EXPECT_TRUE(W.apmSelectLayerShowAll->isVisible());
    // No entry is chosen, so the popup is closed by hand.
    W.apmSelectLayer->hide();

    // The outline of Walls: its layer is hidden and the snap matrix rebuilt for what shows.
    rightClickAt(50, 60);
    // The picked line's layer index is the position checked in the visibility string below.
    const int walls = W.LEADViewer->SelectedEntity().FLayer;
    ASSERT_GT(W.LEADViewer->SelectedEntity().FEntityNumber, 0);
    ASSERT_TRUE(W.apmSelectLayerHideLayer->isEnabled());
    ASSERT_TRUE(W.LEADViewer->SnapMatrixValid());
    // Clicked directly, because choose belongs to the CAD fixture.
    QTest::mouseClick(W.apmSelectLayer, Qt::LeftButton, {},
                      W.apmSelectLayer->actionGeometry(W.apmSelectLayerHideLayer).center());
    QCoreApplication::processEvents();
    const QString stored = Drawings.LayersVisible();
    // The stored string must reach the Walls index before that character can be read.
    ASSERT_GT(stored.size(), walls);
    EXPECT_EQ(stored.at(walls), QLatin1Char('0'));
    EXPECT_FALSE(W.LEADViewer->SnapMatrixValid());
    // The freeze commands do nothing here even when reached.
    const QString frozen = Drawings.LayersFrozen();
    // The handlers are called directly because their entries are hidden; the frozen string must
    // stay as it was.
    W.apmSelectLayerFreezeDisplayListClick();
    W.apmSelectLayerThawAllLayersClick();
    EXPECT_EQ(Drawings.LayersFrozen(), frozen);
}

} // namespace
