// The takeoff window's style, rounding and palette tools, offscreen, each picked as the estimator picks it: a style
// from the tree, the Style menu or Edit Styles; colour, line, point and width in simple mode; the length rounding
// from its menu and Round Up; the palette shown, hidden and shrinking away; the selection colour and the theme.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <optional>

#include "core/drawing_list.h"
#include "core/point_list.h"
#include "platform/uipack/stylers.h"
#include "platform/uipack/toolbar.h"
#include "platform/uipack/win_color.h"
#include "platform/vcl/screen.h"
#include "takeoff/digitizer_adapter.h"
#include "takeoff/os_takeoff_multi.h"
#include "ui/annotate_dialog.h"
#include "ui/color_lookup.h"
#include "ui/fill_style.h"
#include "ui/shortcut_editor.h"
#include "ui/style_combos.h"
#include "ui/style_example.h"
#include "ui/style_legend.h"
#include "ui/style_palette.h"
#include "ui/style_sets.h"
#include "ui/themed_controls.h"

namespace {

// Two groups of styles: Walls (Exterior 2, Interior 3) and Doors (Door 5).
const char *kStyleFile = "[Walls]=1\r\n"
                         "  Exterior=255,0,0,2,1,2\r\n"
                         "  Interior=65280,2,1,1,3,3\r\n"
                         "[Doors]=4\r\n"
                         "  Door=16711680,3,3,3,5,5\r\n";

class StyleWindow : public TfrmAdvOSTakeoffMulti
{
public:
    void SetAction(TTabletAction A) { fTabletAction = A; }
    bool Inhibited() const { return fInhibitChanges; }
    std::optional<TColor> ColorAnswer;
    std::optional<int> FillAnswer;
    // What the style editor does before it is accepted; unset: cancelled.
    std::function<void()> EditorAccepts;
    int EditorRuns = 0;

protected:
    bool ExecuteColorDialog(TColor &Color, int) override
    {
        if (!ColorAnswer)
            return false;
        Color = *ColorAnswer;
        return true;
    }
    bool ExecuteFillDialog(int &Pattern) override
    {
        if (!FillAnswer)
            return false;
        Pattern = *FillAnswer;
        return true;
    }
    bool ExecuteStyleEditor() override
    {
        ++EditorRuns;
        if (!EditorAccepts)
            return false;
        EditorAccepts();
        return true;
    }
};

// Opens the menu as a pop-up (its states are set as it opens) and closes it again.
void openMenu(QMenu *Menu)
{
    Menu->popup(QPoint(10, 10));
    QCoreApplication::processEvents();
    Menu->hide();
}

// Opens the menu and clicks the entry with the mouse.
void pick(QMenu *Menu, QAction *Item)
{
    Menu->popup(QPoint(10, 10));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Menu));
    ASSERT_TRUE(Item->isVisible() && Item->isEnabled()) << Item->text().toStdString();
    const QRect r = Menu->actionGeometry(Item);
    ASSERT_FALSE(r.isEmpty()) << Item->text().toStdString();
    QTest::mouseClick(Menu, Qt::LeftButton, {}, r.center());
    QCoreApplication::processEvents();
    Menu->hide();
}

QAction *entry(QMenu *Menu, const QString &Caption)
{
    for (QAction *a : Menu->actions()) {
        if (a->text() == Caption)
            return a;
        if (a->menu())
            if (QAction *inner = entry(a->menu(), Caption))
                return inner;
    }
    return nullptr;
}

QString statusPanel(QStatusBar *Bar, int Index)
{
    return Bar->findChildren<QLabel *>(Qt::FindDirectChildrenOnly).at(Index)->text();
}

class StylesTest : public ::testing::Test
{
protected:
    TScreenOverride Screen96{TScreenInfo{QSize(1920, 1080), 96, QRect(0, 0, 1920, 1080)}};
    QTemporaryDir Dir;
    TNXWDrawingListOS Drawings;
    StyleWindow W;

    void SetUp() override
    {
        Drawings.AddDrawingEntry(QStringLiteral("plan.tif"), 1, 100, 100, 1000, 1000, -1);
        W.NXWDrawListOS1.SetDrawingList(&Drawings);
        W.NXWDrawListOS1.SetSRC(QStringLiteral("Sheet1!$C$3"));
        W.resize(1200, 800);
        // The legend and the colour dialog keep their placement in the window's settings file.
        W.SetINIFile(Dir.filePath(QStringLiteral("takeoff.ini")));
        const QString file = Dir.filePath(QStringLiteral("styles.ini"));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kStyleFile);
        f.close();
        W.SetInternalStyleFile(file);
    }
    void TearDown() override { W.SetAction(taNone); }

    // A takeoff of this kind in progress, with the window on screen.
    void running(TTabletAction A, bool Styles)
    {
        W.NXWDrawListOS1.SetTabletAction(A);
        W.SetAction(A);
        W.SetUseStyles(Styles);
        W.PrepareShow();
        W.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&W));
    }

    // Opens the style tree and clicks the row of that caption.
    void chooseInTree(const QString &Caption)
    {
        const QList<QStandardItem *> found =
            W.cmbStyle->Items()->findItems(Caption, Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(found.size(), 1) << Caption.toStdString();
        W.cmbStyle->showPopup();
        QTreeView *tree = W.cmbStyle->Tree();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(tree->window()));
        tree->expandAll();
        const QRect r = tree->visualRect(found.first()->index());
        ASSERT_FALSE(r.isEmpty()) << Caption.toStdString();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, r.center());
        QCoreApplication::processEvents();
    }
};

// --- style mode ------------------------------------------------------------------------------------------------------

TEST_F(StylesTest, UseStylesShowsOneStyleToolbarAndEditStylesFollowsTheSharing)
{
    running(taCount, false);
    EXPECT_TRUE(W.atbStyle_Simple->isVisible());
    EXPECT_FALSE(W.atbStyle->isVisible());
    EXPECT_TRUE(W.mnuStyles_Simple->menuAction()->isVisible());
    EXPECT_FALSE(W.mnuStyles->menuAction()->isVisible());
    EXPECT_FALSE(W.actChangeStyles->isEnabled());

    struct Case
    {
        bool Share, Allow, Enabled;
    } cases[] = {{false, false, true}, {false, true, true}, {true, false, false}, {true, true, true}};
    for (const Case &c : cases) {
        W.NXWStyleSet1->ShareStyles = c.Share;
        W.NXWStyleSet1->AllowWriting = c.Allow;
        W.SetUseStyles(true);
        EXPECT_EQ(W.actChangeStyles->isEnabled(), c.Enabled) << c.Share << c.Allow;
        EXPECT_TRUE(W.atbStyle->isVisible());
        EXPECT_FALSE(W.atbStyle_Simple->isVisible());
    }

    // No style tools at all while nothing is measured.
    W.SetAction(taScale);
    W.PrepareShow();
    EXPECT_FALSE(W.atbStyle->isVisible());
    EXPECT_FALSE(W.atbStyle_Simple->isVisible());
}

TEST_F(StylesTest, AStyleChosenInTheTreeBecomesTheCellsStyle)
{
    running(taContLine, true);
    EXPECT_FALSE(W.NXWStyleExample1->isVisible());
    chooseInTree(QStringLiteral("Interior"));
    const TNXWTakeoffDrawListN &dl = W.NXWDrawListOS1;
    EXPECT_EQ(dl.Style(), 3);
    EXPECT_EQ(dl.LineColor(), 65280);
    EXPECT_EQ(dl.LineStyle(), 1);
    EXPECT_EQ(dl.FillStyle(), 3);
    EXPECT_TRUE(W.NXWStyleExample1->isVisible());
    EXPECT_EQ(statusPanel(W.sbInfo, 1), QStringLiteral("  Interior"));
    EXPECT_EQ(W.StylePalette->SelectedStyle(), 3);

    // A group is no style: the sample goes and the cell keeps its style.
    chooseInTree(QStringLiteral("Doors"));
    EXPECT_FALSE(W.NXWStyleExample1->isVisible());
    EXPECT_EQ(dl.Style(), 3);
}

TEST_F(StylesTest, TheStyleMenuSelectsTheTreeRowAndSwitchesTheLegend)
{
    running(taCount, true);
    QMenu *doors = entry(W.mnuStyles, QStringLiteral("Doors"))->menu();
    ASSERT_NE(doors, nullptr);
    pick(doors, entry(doors, QStringLiteral("Door")));
    EXPECT_EQ(W.NXWDrawListOS1.Style(), 5);
    EXPECT_EQ(W.cmbStyle->currentText(), QStringLiteral("Door"));
    EXPECT_EQ(statusPanel(W.sbInfo, 1), QStringLiteral("  Door"));

    // The legend entry stays last and is checked as the legend option.
    EXPECT_EQ(W.mnuStyles->actions().last(), W.mnuStyleLegend);
    openMenu(W.mnuStyles);
    EXPECT_FALSE(W.mnuStyleLegend->isChecked());
    pick(W.mnuStyles, W.mnuStyleLegend);
    EXPECT_TRUE(W.StyleLegendDlg->LegendVisible());
    EXPECT_TRUE(W.ShowStyleLegend);
    openMenu(W.mnuStyles);
    EXPECT_TRUE(W.mnuStyleLegend->isChecked());
    pick(W.mnuStyles, W.mnuStyleLegend);
    EXPECT_FALSE(W.StyleLegendDlg->LegendVisible());
    EXPECT_FALSE(W.ShowStyleLegend);
}

// Writing the cell's style chooses it in the tree too.
TEST_F(StylesTest, WritingTheStyleSelectsItsTreeRow)
{
    running(taCount, true);
    for (const auto &[style, caption] : {std::pair{5, "Door"}, std::pair{3, "Interior"}}) {
        W.SetStyle(style);
        EXPECT_EQ(W.NXWDrawListOS1.Style(), style);
        EXPECT_EQ(W.cmbStyle->currentText(), QString::fromLatin1(caption));
    }
}

// Like every other toolbar, the two Style toolbars take the screen's resolution while shown.
TEST_F(StylesTest, TheStyleToolbarsFollowTheScreensResolution)
{
    const TScreenOverride screen144{TScreenInfo{QSize(1920, 1080), 144, QRect(0, 0, 1920, 1080)}};
    for (const bool styles : {false, true}) {
        running(taArea, styles);
        TAdvToolBar *shown = styles ? W.atbStyle : W.atbStyle_Simple;
        // The design widths are the least each bar takes: the bars flow at their own widths beyond that.
        EXPECT_EQ(shown->minimumWidth(), styles ? 278 : 430) << styles;
        W.hide();
        EXPECT_EQ(W.atbStyle->minimumWidth(), 185);
        EXPECT_EQ(W.atbStyle_Simple->minimumWidth(), 287);
    }
}

TEST_F(StylesTest, EditStylesKeepsTheChosenStyle)
{
    running(taArea, true);
    chooseInTree(QStringLiteral("Interior"));
    // Accepted with the styles rebuilt (a new style added): the tree is built again and Interior stays chosen.
    W.EditorAccepts = [this] {
        W.NXWStyleSet1->SetList()->Add(QStringLiteral("  Window=0,4,0,1,6,6"));
        W.NXWStyleSet1->SetStyleIndex(3);
    };
    QTest::mouseClick(W.agbChangeStyles, Qt::LeftButton);
    EXPECT_EQ(W.EditorRuns, 1);
    EXPECT_EQ(W.cmbStyle->currentText(), QStringLiteral("Interior"));
    EXPECT_EQ(W.NXWDrawListOS1.Style(), 3);
    EXPECT_FALSE(W.cmbStyle->Items()->findItems(QStringLiteral("Window"), Qt::MatchRecursive).isEmpty());
    EXPECT_NE(entry(W.mnuStyles, QStringLiteral("Window")), nullptr);

    // Cancelled: nothing rebuilt, the chosen style applied again.
    W.EditorAccepts = nullptr;
    W.NXWDrawListOS1.SetLineColor(0);
    QTest::mouseClick(W.agbChangeStyles, Qt::LeftButton);
    EXPECT_EQ(W.EditorRuns, 2);
    EXPECT_EQ(W.NXWDrawListOS1.Style(), 3);
    EXPECT_EQ(W.NXWDrawListOS1.LineColor(), 65280);
}

TEST_F(StylesTest, TheStyleMenuIsOffForScaleAndDeskewAndOnForACount)
{
    for (const auto &[action, on] : {std::pair{taScale, false}, std::pair{taDeskew, false}, std::pair{taNone, false},
                                     std::pair{taCount, true}, std::pair{taArea, true}}) {
        W.SetAction(action);
        openMenu(W.apmMain);
        EXPECT_EQ(W.mnuStyles->isEnabled(), on) << int(action);
        EXPECT_EQ(W.mnuStyles_Simple->isEnabled(), on) << int(action);
    }
}

// A display, a print or a comment shows the cell as stored: no style control or entry can restyle it.
TEST_F(StylesTest, StylesAreChosenOnlyWhileACountLineOrAreaIsMeasured)
{
    for (const bool styles : {false, true}) {
        for (const auto &[action, on] : {std::pair{taDisplay, false}, std::pair{taPrint, false},
                                         std::pair{taAnnotate, false}, std::pair{taCount, true},
                                         std::pair{taArea, true}}) {
            SCOPED_TRACE(std::to_string(int(action)) + (styles ? " styles" : " simple"));
            running(action, styles);
            W.UpdateTakeoffActions();
            EXPECT_EQ(W.ColorBox1->isEnabled(), on);
            EXPECT_EQ(W.cmbLineStyle->isEnabled(), on);
            EXPECT_EQ(W.seWidth->isEnabled(), on);
            EXPECT_EQ(W.cmbStyle->isEnabled(), on);
            EXPECT_EQ(W.StylePalette->isEnabled(), on);
            openMenu(W.mnuStyles_Simple);
            EXPECT_EQ(W.mnuStylesColor->isEnabled(), on);
            EXPECT_EQ(W.mnuLineWidth->menuAction()->isEnabled(), on);
            openMenu(W.mnuStyles);
            EXPECT_TRUE(W.mnuStyleLegend->isEnabled()) << "the legend shows whatever the action";
            for (QAction *a : W.mnuStyles->actions()) {
                if (a != W.mnuStyleLegend && !a->isSeparator()) {
                    EXPECT_EQ(a->isEnabled(), on) << a->text().toStdString();
                }
            }
        }
    }
}

// The legend is hidden with the window, back when it is restored, and closed with it.
TEST_F(StylesTest, TheLegendGoesAndComesBackWithTheWindow)
{
    running(taArea, true);
    W.SetStyleLegendVisible(true);
    ASSERT_TRUE(W.StyleLegendDlg->LegendVisible());
    ASSERT_TRUE(W.StyleLegendDlg->Legend()->isVisible());
    W.setWindowState(Qt::WindowMinimized);
    QCoreApplication::processEvents();
    ASSERT_TRUE(W.StyleLegendDlg->LegendVisible());
    EXPECT_FALSE(W.StyleLegendDlg->Legend()->isVisible()) << "minimised";
    W.setWindowState(Qt::WindowNoState);
    QCoreApplication::processEvents();
    ASSERT_TRUE(W.StyleLegendDlg->LegendVisible());
    EXPECT_TRUE(W.StyleLegendDlg->Legend()->isVisible()) << "restored";
    W.hide();
    EXPECT_FALSE(W.StyleLegendDlg->Legend()->isVisible()) << "hidden";
    W.show();
    W.close();
    QCoreApplication::processEvents();
    EXPECT_FALSE(W.StyleLegendDlg->LegendVisible()) << "closed";
    EXPECT_TRUE(W.ShowStyleLegend) << "closed with the window, the option stays for the next takeoff";
    running(taCount, true);
    EXPECT_TRUE(W.StyleLegendDlg->Legend()->isVisible()) << "opened again";
}

// Opening a drawing only: no style tools, whichever mode is switched on.
TEST_F(StylesTest, NoStyleToolsWithoutATakeoff)
{
    W.SetAction(taNone);
    for (const bool styles : {true, false}) {
        W.SetUseStyles(styles);
        EXPECT_FALSE(W.atbStyle->isVisibleTo(&W)) << styles;
        EXPECT_FALSE(W.mnuStyles->menuAction()->isVisible()) << styles;
        EXPECT_FALSE(W.atbStyle_Simple->isVisibleTo(&W)) << styles;
        EXPECT_FALSE(W.mnuStyles_Simple->menuAction()->isVisible()) << styles;
    }
    W.SetAction(taCount);
    W.SetUseStyles(false);
    EXPECT_TRUE(W.atbStyle_Simple->isVisibleTo(&W));
}

// The first showing reads the settings (style sharing among them), which switches the style mode again: still no
// style tools while only a drawing is open.
TEST_F(StylesTest, NoStyleToolsOnAFirstShowingWithoutATakeoff)
{
    for (const bool styles : {true, false}) {
        SCOPED_TRACE(styles);
        StyleWindow w;
        w.NXWDrawListOS1.SetDrawingList(&Drawings);
        w.NXWDrawListOS1.SetSRC(QStringLiteral("Sheet1!$C$3"));
        w.SetINIFile(Dir.filePath(QStringLiteral("first.ini")));
        w.SetUseStyles(styles);
        w.PrepareShow();
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        QCoreApplication::processEvents();
        EXPECT_FALSE(w.atbStyle->isVisible());
        EXPECT_FALSE(w.mnuStyles->menuAction()->isVisible());
        EXPECT_FALSE(w.atbStyle_Simple->isVisible());
        EXPECT_FALSE(w.mnuStyles_Simple->menuAction()->isVisible());
        w.close();
    }
}

TEST_F(StylesTest, EveryDialogOfTheWindowGetsItsHelpFile)
{
    W.HelpFile = QStringLiteral("/help/takeoff.chm");
    running(taCount, true);
    EXPECT_EQ(W.ShortcutEditorDlg1->HelpFile, W.HelpFile);
    EXPECT_EQ(W.NXWStyleSet1->HelpFile, W.HelpFile);
    EXPECT_EQ(W.AnnotateDlg()->HelpFile, W.HelpFile);
    EXPECT_EQ(W.AnnotateDlg()->FormStyler(), W.afsTakeoff);
}

// --- simple mode -----------------------------------------------------------------------------------------------------

TEST_F(StylesTest, LoadingTheControlsForACellChangesNothing)
{
    running(taArea, false);
    TNXWTakeoffDrawListN &dl = W.NXWDrawListOS1;
    // Controls left elsewhere, so loading moves every one of them.
    W.seWidth->setValue(1);
    W.cmbLineStyle->setCurrentIndex(0);
    W.cmbPointStyle->setCurrentIndex(0);
    Drawings.SetDefaultLineWidth(2);
    Drawings.SetDefaultLineColor(0);
    dl.SetLineColor(0x00FF00);
    dl.SetLineWidth(5);
    dl.SetLineStyle(3);
    dl.SetPointStyle(kvpsDiamond);
    dl.SetFillStyle(7);
    W.LoadStyleControls();

    EXPECT_EQ(W.ColorBox1->SelectedColor(), 0x00FF00);
    EXPECT_EQ(W.seWidth->value(), 5);
    EXPECT_EQ(W.cmbLineStyle->currentIndex(), 3);
    EXPECT_EQ(W.cmbPointStyle->currentIndex(), int(kvpsDiamond));
    EXPECT_EQ(W.FillStyleDisplay1->SelectedFill(), 7);
    EXPECT_EQ(W.FillStyleDisplay1->FillColor(), 0x00FF00);
    EXPECT_FALSE(W.Inhibited());
    // No change handler wrote back: the style of new drawings is untouched.
    EXPECT_EQ(Drawings.DefaultLineWidth(), 2);
    EXPECT_EQ(Drawings.DefaultLineColor(), 0);
}

// A stored takeoff made current for a takeoff shows its own pen in the bar and keeps it, a width past the bar's
// range included; a cell with nothing taken off yet takes the pen the bar shows.
TEST_F(StylesTest, AStoredCellMadeCurrentKeepsItsOwnPen)
{
    running(taArea, false);
    TNXWTakeoffDrawListN &dl = W.NXWDrawListOS1;
    dl.OnTestDrawingLoaded = [](bool &Loaded, void *) { Loaded = true; };
    W.seWidth->setValue(3);
    W.cmbLineStyle->setCurrentIndex(1);

    dl.SetSRC(QStringLiteral("Sheet1!$C$5"));
    TNXWCustomCellList *cl = dl.CurrentCellList();
    cl->SetLineWidth(12);
    cl->SetLineColor(0x123456);
    cl->SetLineStyle(4);
    dl.CurrentList()->AddPoint(daMove, {10, 10});
    dl.CurrentList()->AddPoint(daLine, {100, 10});
    const QString stored = cl->CellString();
    dl.ApplySettings();
    EXPECT_EQ(cl->CellString(), stored);
    EXPECT_EQ(cl->LineWidth(), 12);
    EXPECT_EQ(W.seWidth->value(), 8) << "the bar shows as much of the width as it can";
    EXPECT_EQ(W.cmbLineStyle->currentIndex(), 4);

    dl.SetSRC(QStringLiteral("Sheet1!$C$6"));
    EXPECT_EQ(dl.CurrentCellList()->LineStyle(), 4) << "a new cell: the bar's pen";
    EXPECT_EQ(dl.CurrentCellList()->LineWidth(), 8);
}

// The colour box's chooser covers the drawing: when it closes during a takeoff the band goes and the drawing is
// painted again.
TEST_F(StylesTest, ClosingTheColourChooserTakesTheBandAway)
{
    running(taArea, false);
    W.Rubberband().SetEnabled(true);
    W.Rubberband().Rubberband({10, 10}, {60, 40}, {}, true, false, 2);
    ASSERT_TRUE(W.Rubberband().RubberBandOn());
    QTimer::singleShot(0, [] {
        if (QWidget *chooser = QApplication::activeModalWidget())
            chooser->close();
    });
    QTest::mouseClick(W.ColorBox1->Button(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_FALSE(W.Rubberband().RubberBandOn());
}

TEST_F(StylesTest, EachSimpleControlWritesOneFieldOfTheCell)
{
    running(taArea, false);
    TNXWTakeoffDrawListN &dl = W.NXWDrawListOS1;
    dl.SetLineStyle(0);
    W.LoadStyleControls();

    W.cmbLineStyle->setFocus();
    QTest::keyClick(W.cmbLineStyle, Qt::Key_Down);
    EXPECT_EQ(dl.LineStyle(), 1);
    EXPECT_EQ(Drawings.DefaultLineStyle(), 1) << "the line style of new drawings follows";
    QTest::keyClick(W.cmbPointStyle, Qt::Key_Down);
    EXPECT_EQ(int(dl.PointStyle()), 1);
    EXPECT_EQ(int(Drawings.DefaultPointStyle()), 1) << "the point style of new drawings follows";
    W.seWidth->setValue(4);
    EXPECT_EQ(dl.LineWidth(), 4);
    EXPECT_EQ(Drawings.DefaultLineWidth(), 4) << "the width of new drawings follows";

    // The colour from the Style menu's dialog, then shown in the colour box.
    W.ColorAnswer = 0x0000FF;
    pick(W.mnuStyles_Simple, W.mnuStylesColor);
    EXPECT_EQ(dl.LineColor(), 0x0000FF);
    EXPECT_EQ(W.ColorBox1->SelectedColor(), 0x0000FF);
    W.ColorAnswer.reset();
    pick(W.mnuStyles_Simple, W.mnuStylesColor);
    EXPECT_EQ(dl.LineColor(), 0x0000FF) << "cancelled";

    // The fill from the fill button's dialog.
    W.FillAnswer = 12;
    W.FillStyleDisplay1->OnClickBtn();
    EXPECT_EQ(dl.FillStyle(), 12);
    EXPECT_EQ(Drawings.DefaultFillStyle(), 12);
}

TEST_F(StylesTest, TheLineStylePointStyleAndWidthEntries)
{
    running(taCount, false);
    TNXWTakeoffDrawListN &dl = W.NXWDrawListOS1;
    pick(W.mnuLineStyle, entry(W.mnuLineStyle, QStringLiteral("D&ot")));
    EXPECT_EQ(dl.LineStyle(), 2);
    EXPECT_EQ(W.cmbLineStyle->currentIndex(), 2);
    EXPECT_EQ(Drawings.DefaultLineStyle(), 2);
    openMenu(W.mnuLineStyle);
    EXPECT_TRUE(entry(W.mnuLineStyle, QStringLiteral("D&ot"))->isChecked());
    EXPECT_FALSE(entry(W.mnuLineStyle, QStringLiteral("&Solid"))->isChecked());

    pick(W.mnuPointStyle, entry(W.mnuPointStyle, QStringLiteral("&Diamond")));
    EXPECT_EQ(dl.PointStyle(), kvpsDiamond);
    EXPECT_EQ(W.cmbPointStyle->currentIndex(), int(kvpsDiamond));
    EXPECT_EQ(Drawings.DefaultPointStyle(), kvpsDiamond);
    openMenu(W.mnuPointStyle);
    EXPECT_TRUE(entry(W.mnuPointStyle, QStringLiteral("&Diamond"))->isChecked());

    pick(W.mnuLineWidth, entry(W.mnuLineWidth, QStringLiteral("&3")));
    EXPECT_EQ(dl.LineWidth(), 3);
    EXPECT_EQ(W.seWidth->value(), 3);
    openMenu(W.mnuLineWidth);
    EXPECT_TRUE(entry(W.mnuLineWidth, QStringLiteral("&3"))->isChecked());
    EXPECT_FALSE(entry(W.mnuLineWidth, QStringLiteral("&1"))->isChecked());
    // Increase stops at 8, Decrease at 1.
    for (int i = 0; i < 5; ++i)
        pick(W.mnuLineWidth, W.mnuLineWidthIncrease);
    EXPECT_EQ(dl.LineWidth(), 8);
    openMenu(W.mnuLineWidth);
    EXPECT_FALSE(W.mnuLineWidthIncrease->isEnabled());
    EXPECT_TRUE(W.mnuLineWidthDecrease->isEnabled());
    W.seWidth->setValue(2);
    pick(W.mnuLineWidth, W.mnuLineWidthDecrease);
    EXPECT_EQ(dl.LineWidth(), 1);
    openMenu(W.mnuLineWidth);
    EXPECT_FALSE(W.mnuLineWidthDecrease->isEnabled());
}

// --- length rounding -------------------------------------------------------------------------------------------------

TEST_F(StylesTest, TheRoundingMenuShowsTheListOfTheUnits)
{
    W.SetUnits(kUnitsArchitectural);
    QStringList english;
    for (QAction *a : W.mnuOptLengthRoundings)
        if (a->isVisible())
            english << a->text();
    EXPECT_EQ(english, (QStringList{"None", "2'", "1'", "8\"", "6\"", "4\"", "3\"", "1\""}));

    W.SetUnits(kUnitsMetric);
    QStringList metric, combo;
    for (QAction *a : W.mnuOptLengthRoundings)
        if (a->isVisible())
            metric << a->text();
    for (int i = 0; i < W.cmbRounding->count(); ++i)
        combo << W.cmbRounding->itemText(i);
    EXPECT_EQ(metric.size(), 5);
    EXPECT_EQ(metric, combo);

    // Menu positions to codes.
    const int english_codes[8] = {0, 7, 1, 5, 2, 3, 4, 6};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(TfrmAdvOSTakeoffMulti::RoundingCodeOfPosition(kUnitsEngineering, i), english_codes[i]) << i;
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(TfrmAdvOSTakeoffMulti::RoundingCodeOfPosition(kUnitsMetric, i), i) << i;
}

class RoundingTest : public StylesTest
{
protected:
    void SetUp() override
    {
        StylesTest::SetUp();
        TNXWTakeoffDrawListN &dl = W.NXWDrawListOS1;
        // 100 dots per inch at 1/4" = 1'-0": 100 pixels are four feet.
        dl.XRes = 100;
        dl.YRes = 100;
        dl.SetUnits(kUnitsArchitectural);
        dl.SetAdjFactor(4);
    }
    void line(TTabletAction Kind, const QString &Points)
    {
        running(Kind, false);
        W.NXWDrawListOS1.CurrentList()->SetText(Points);
        W.LoadStyleControls();
        W.CalcContLengthShow();
        if (Kind == taArea)
            W.CalcAreaShow(false);
    }
};

// 155 pixels are 6.2 ft: to 8 inches that is 9.3 steps, 9 steps (6 ft) rounded and 10 steps (6'-8") rounded up.
TEST_F(RoundingTest, EightInchesFromTheMenuRecalculatesTheLength)
{
    line(taContLine, QStringLiteral("1,0,0\r\n3,155,0"));
    ASSERT_NEAR(W.NXWDrawListOS1.digLength, 6.2, 1e-6);
    pick(W.mnuOptLengthRounding, W.mnuOptLengthRoundings[3]);
    EXPECT_EQ(W.NXWDrawListOS1.Rounding(), 5);
    EXPECT_EQ(W.cmbRounding->currentText(), QStringLiteral("8\""));
    EXPECT_NEAR(W.NXWDrawListOS1.digLength, 6.0, 1e-6);
    EXPECT_EQ(W.edtLength->text(), W.NXWDrawListOS1.digLengthString);
    openMenu(W.mnuOptLengthRounding);
    EXPECT_TRUE(W.mnuOptLengthRoundings[3]->isChecked());

    QTest::mouseClick(W.cbRoundUp, Qt::LeftButton, {}, QPoint(4, W.cbRoundUp->height() / 2));
    EXPECT_TRUE(W.NXWDrawListOS1.RoundUp());
    EXPECT_NEAR(W.NXWDrawListOS1.digLength, 6.0 + 2.0 / 3, 1e-6);
    EXPECT_EQ(W.edtLength->text(), W.NXWDrawListOS1.digLengthString);
    // The menu's Round Up toggles the box back.
    pick(W.mnuOptLengthRounding, W.mnuOptRoundUp);
    EXPECT_FALSE(W.cbRoundUp->isChecked());
    EXPECT_NEAR(W.NXWDrawListOS1.digLength, 6.0, 1e-6);

    // The combo chooses as well: none.
    W.cmbRounding->setCurrentIndex(0);
    EXPECT_EQ(W.NXWDrawListOS1.Rounding(), 0);
    EXPECT_NEAR(W.NXWDrawListOS1.digLength, 6.2, 1e-6);
}

TEST_F(RoundingTest, RoundUpRecalculatesSectionLinesAndAreasByTheirLength)
{
    line(taSecLine, QStringLiteral("1,0,0\r\n3,155,0"));
    W.NXWDrawListOS1.CalcSecLength();
    pick(W.mnuOptLengthRounding, W.mnuOptLengthRoundings[2]); // 1'
    EXPECT_NEAR(W.NXWDrawListOS1.digLength, 6.0, 1e-6);
    pick(W.mnuOptLengthRounding, W.mnuOptRoundUp);
    EXPECT_NEAR(W.NXWDrawListOS1.digLength, 7.0, 1e-6);
    EXPECT_EQ(W.edtLength->text(), W.NXWDrawListOS1.digLengthString);

    W.SetAction(taNone);
    line(taArea, QStringLiteral("1,0,0\r\n3,155,0\r\n3,155,100\r\n3,0,100\r\n4,0,0"));
    pick(W.mnuOptLengthRounding, W.mnuOptLengthRoundings[2]);
    EXPECT_TRUE(W.cbRoundUp->isChecked()) << "the cell's Round Up is shown";
    ASSERT_NEAR(W.NXWDrawListOS1.digArea, 6.2 * 4, 1e-6);
    pick(W.mnuOptLengthRounding, W.mnuOptRoundUp);
    // The perimeter 2 x (6.2 + 4) = 20.4 ft to the foot.
    EXPECT_NEAR(W.NXWDrawListOS1.digLength, 20.0, 1e-6);
    EXPECT_EQ(W.edtLength->text(), W.NXWDrawListOS1.digLengthString);
    EXPECT_NEAR(W.NXWDrawListOS1.digArea, 6.2 * 4, 1e-6) << "Round Up leaves the area alone";
}

// --- the palette -----------------------------------------------------------------------------------------------------

class PaletteTest : public StylesTest
{
protected:
    void SetUp() override
    {
        StylesTest::SetUp();
        // After the first showing, which reads the window's options.
        running(taCount, true);
        W.AutoHideStylePalette = true;
        W.SetShowStylePalette(true);
    }
    // Ticks of the auto-hide timer until the palette is gone (at most Limit).
    int ticksUntilHidden(int Limit)
    {
        int ticks = 0;
        while (W.pnlStylePalette->isVisible() && ticks < Limit) {
            EXPECT_TRUE(W.timAutoHide.isActive());
            EXPECT_EQ(W.timAutoHide.interval(), ticks == 0 ? 2000 : 30);
            W.timAutoHideTimer();
            ++ticks;
        }
        return ticks;
    }
};

TEST_F(PaletteTest, TheDockShowsForMeasuredStylesOnly)
{
    EXPECT_TRUE(W.pnlStylePaletteDock->isVisible());
    EXPECT_FALSE(W.pnlStylePalette->isVisible()) << "auto-hide starts hidden";
    for (const auto &[styles, action, shown] : {std::tuple{true, taArea, true}, std::tuple{true, taScale, false},
                                                std::tuple{false, taCount, false}}) {
        W.NXWDrawListOS1.SetTabletAction(action);
        W.SetUseStyles(styles);
        EXPECT_EQ(W.pnlStylePaletteDock->isVisible(), shown) << styles << int(action);
    }
    // Without auto-hide the palette stands beside the dock at its height.
    W.NXWDrawListOS1.SetTabletAction(taCount);
    W.AutoHideStylePalette = false;
    W.SetUseStyles(true);
    ASSERT_TRUE(W.pnlStylePalette->isVisible());
    EXPECT_EQ(W.pnlStylePalette->geometry().topLeft(), W.pnlStylePaletteDock->geometry().topLeft());
    EXPECT_EQ(W.pnlStylePalette->height(), W.pnlStylePaletteDock->height());
    EXPECT_EQ(W.StylePalette->width(), W.pnlStylePalette->width());
}

TEST_F(PaletteTest, AutoHideShrinksThePaletteAwayInSixteenSteps)
{
    QTest::mouseClick(W.btnStylePaletteShow, Qt::LeftButton);
    ASSERT_TRUE(W.pnlStylePalette->isVisible());
    // The pointer goes into the drawing.
    W.ViewerMouseEnter();
    EXPECT_EQ(W.WidthDelta(), (W.pnlStylePalette->width() - W.btnStylePaletteHide->width()) / 16);
    const int ticks = ticksUntilHidden(100);
    EXPECT_FALSE(W.pnlStylePalette->isVisible());
    // The delay, then 16 steps (a 17th when the division left a remainder wider than the button's pixel).
    EXPECT_GE(ticks, 16);
    EXPECT_LE(ticks, 17);
    EXPECT_FALSE(W.timAutoHide.isActive());
}

// A palette less than 16 pixels wider than its hide button shrank by nothing each tick, and the timer never ended.
TEST_F(PaletteTest, ANarrowPaletteStillShrinksAway)
{
    QTest::mouseClick(W.btnStylePaletteShow, Qt::LeftButton);
    W.pnlStylePalette->resize(W.btnStylePaletteHide->width() + 10, W.pnlStylePalette->height());
    W.StartStylePaletteAutoHide();
    EXPECT_EQ(W.WidthDelta(), 1);
    EXPECT_EQ(ticksUntilHidden(100), 10);
    EXPECT_FALSE(W.pnlStylePalette->isVisible());
    EXPECT_FALSE(W.timAutoHide.isActive());
}

TEST_F(PaletteTest, TheFirstEntryOverTheDockAfterHideDoesNotReopenIt)
{
    QTest::mouseClick(W.btnStylePaletteShow, Qt::LeftButton);
    ASSERT_TRUE(W.pnlStylePalette->isVisible());
    QTest::mouseClick(W.btnStylePaletteHide, Qt::LeftButton);
    EXPECT_FALSE(W.pnlStylePalette->isVisible());
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(W.pnlStylePaletteDock, &enter);
    EXPECT_FALSE(W.pnlStylePalette->isVisible());
    QCoreApplication::sendEvent(W.pnlStylePaletteDock, &enter);
    EXPECT_TRUE(W.pnlStylePalette->isVisible());
}

TEST_F(PaletteTest, AStyleClickedOnThePaletteIsChosenInTheTree)
{
    QTest::mouseClick(W.btnStylePaletteShow, Qt::LeftButton);
    // The Walls group is open: its Exterior row is clicked.
    QTableWidget *grid = W.StylePalette->Grid();
    int row = -1;
    for (int r = 0; r < grid->rowCount(); ++r)
        if (grid->item(r, TNXWADVStylePalette::colNumber) &&
            grid->item(r, TNXWADVStylePalette::colNumber)->text() == QLatin1String("2"))
            row = r;
    ASSERT_GE(row, 0);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualItemRect(grid->item(row, TNXWADVStylePalette::colCaption)).center());
    EXPECT_EQ(W.NXWDrawListOS1.Style(), 2);
    EXPECT_EQ(W.cmbStyle->currentText(), QStringLiteral("Exterior"));
}

TEST_F(PaletteTest, TheViewMenuSwitchesThePalette)
{
    openMenu(W.mnuView);
    EXPECT_TRUE(W.mnuViewStylePalette->isVisible());
    EXPECT_TRUE(W.mnuViewStylePalette->isChecked());
    pick(W.mnuView, W.mnuViewStylePalette);
    EXPECT_FALSE(W.ShowStylePalette);
    EXPECT_FALSE(W.pnlStylePaletteDock->isVisible());
    W.SetUseStyles(false);
    openMenu(W.mnuView);
    EXPECT_FALSE(W.mnuViewStylePalette->isVisible());
}

// --- selection colour and theme --------------------------------------------------------------------------------------

TEST_F(StylesTest, TheSelectionColourSwatchIsFramedInTheMenuFontColour)
{
    W.SetSelectionColor(0x0000FF); // red
    const QImage swatch = W.mnuOptSelectionColor->icon().pixmap(20, 20).toImage();
    ASSERT_EQ(swatch.size(), QSize(20, 20));
    const QColor font = W.mnuOptions->palette().color(QPalette::Active, QPalette::Text);
    EXPECT_EQ(swatch.pixelColor(10, 10), QColor(Qt::red));
    for (const QPoint &p : {QPoint(0, 0), QPoint(19, 0), QPoint(0, 19), QPoint(19, 19), QPoint(10, 0)})
        EXPECT_EQ(swatch.pixelColor(p), font) << p.x() << "," << p.y();

    // Chosen from the Options entry.
    W.ColorAnswer = 0x00FF00;
    pick(W.mnuOptions, W.mnuOptSelectionColor);
    EXPECT_EQ(W.NXWDrawListOS1.SelectionColor, 0x00FF00);
    EXPECT_EQ(W.mnuOptSelectionColor->icon().pixmap(20, 20).toImage().pixelColor(10, 10), QColor(Qt::green));
}

TEST_F(StylesTest, TheThemeGivesTheBorderAndTheControlColours)
{
    W.SetTheme(tsOffice2010Silver);
    EXPECT_EQ(W.BorderStyle(), bsSizeable);
    EXPECT_EQ(W.GetTheme(), tsOffice2010Silver);
    EXPECT_EQ(W.cmbRounding->BorderColor(), static_cast<qint32>(StyleFormColor(tsOffice2010Silver)));
    W.SetTheme(tsWindows10);
    EXPECT_EQ(W.BorderStyle(), bsNone);
    EXPECT_EQ(W.Theme, tsWindows10);
    EXPECT_EQ(W.cmbLineStyle->BorderColor(), static_cast<qint32>(StyleFormColor(tsWindows10)));
}

// On screen the live segment field and the two snap lists wear the theme's frame, as the count field does.
TEST_F(StylesTest, TheLiveSegmentFieldAndTheSnapListsAreFramedInTheThemesColour)
{
    W.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&W));
    for (const TTMSStyle theme : {tsOffice2010Silver, tsWindows10, tsOffice2019Black}) {
        W.SetTheme(theme);
        QCoreApplication::processEvents();
        const QColor frame = WinColor(static_cast<qint32>(StyleFormColor(theme)));
        for (const auto &[name, widget] : {std::pair<const char *, QWidget *>{"Count", W.edtCount},
                                           {"Current", W.edtCurrent},
                                           {"Angle", W.cmbAngle},
                                           {"Grid", W.cmbGrid}}) {
            const QImage shot = widget->grab().toImage();
            ASSERT_FALSE(shot.isNull()) << name;
            EXPECT_EQ(shot.pixelColor(0, shot.height() / 2).rgb(), frame.rgb()) << name << " " << int(theme);
        }
    }
}

// The File button's face is the ribbon's application colour: green for the Office 2013 styles, blue otherwise.
TEST_F(StylesTest, TheFileButtonTakesTheRibbonsApplicationColour)
{
    W.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&W));
    for (const auto &[theme, face] : {std::pair{tsOffice2013White, QColor(33, 115, 70)},
                                      std::pair{tsOffice2013Gray, QColor(33, 115, 70)},
                                      std::pair{tsWindows10, QColor(0, 114, 198)},
                                      std::pair{tsOffice2010Silver, QColor(0, 114, 198)}}) {
        W.SetTheme(theme);
        QCoreApplication::processEvents();
        const QImage shot = W.agbMainMenu->grab().toImage();
        ASSERT_FALSE(shot.isNull());
        EXPECT_EQ(shot.pixelColor(2, shot.height() / 2).rgb(), face.rgb()) << int(theme);
    }
}

} // namespace

namespace {

// The adapter hands out the window's styler and colour dialog, and its Style is the window's theme.
TEST(StyleAdapter, FormStylerColourDialogAndStyleAreTheWindows)
{
    TNXWAdvDigitizer_InterfaceOSM design(nullptr, true);
    EXPECT_THROW(design.FormStyler(), eInvalidCall);
    EXPECT_EQ(design.SelectColorDlg(), nullptr);

    TNXWAdvDigitizer_InterfaceOSM adapter;
    TfrmAdvOSTakeoffMulti *w = adapter.Window();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(adapter.FormStyler(), w->afsTakeoff);
    EXPECT_EQ(adapter.SelectColorDlg(), w->SelectColorDlg1.get());
    adapter.SetStyle(tsOffice2010Blue);
    EXPECT_EQ(adapter.Style(), tsOffice2010Blue);
    EXPECT_EQ(w->GetTheme(), tsOffice2010Blue);
    EXPECT_EQ(w->BorderStyle(), bsSizeable);
}

} // namespace
