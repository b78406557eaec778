#include "ui/style_legend.h"

#include "core/cell_list.h"
#include "ui/style_example.h"
#include "ui/style_sets.h"

#include <QFrame>
#include <QLabel>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class StyleLegend : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dlg.SetINIFile(dir.filePath("TallyvaneXL.ini"));
        sets.SetList()->Append({"[Default]=0", "  Default=0,0,0,1,2,1,4,", "[Walls]=2", "  Wall=255,0,1,2,3,11,4,",
                                "  Tag=65280,12,0,1,4,21,4,T1"});
    }
    void cells(const QList<int> &styles)
    {
        list.Clear();
        for (int i = 0; i < styles.size(); ++i) {
            list.newCellInfo(QStringLiteral("A%1").arg(i + 1));
            list.SetStyle(styles[i]);
        }
    }
    static QList<int> tags(const TdlgAdvStyleLegend *legend)
    {
        QList<int> t;
        for (QFrame *f : legend->Samples())
            t << f->property("Tag").toInt();
        return t;
    }

    QTemporaryDir dir;
    TNXWAdvStyleSet sets;
    TNXWCellList list;
    TAdvStyleLegendDlg dlg;
};

TEST_F(StyleLegend, OneSamplePerStyleInUse)
{
    dlg.Styleset = &sets;
    sets.SetStyleIndex(21);
    cells({1, 11, 1});
    list.SetCellIndex(1);
    dlg.StyleLegendOpen(&list);
    ASSERT_TRUE(dlg.LegendVisible());
    TdlgAdvStyleLegend *legend = dlg.Legend();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(legend));
    EXPECT_EQ(legend->windowTitle(), QStringLiteral("Style Legend"));
    // A tool window of its owner: above it, never above other programs or the program's dialogs.
    EXPECT_EQ(legend->windowFlags() & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_FALSE(legend->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(legend->btnOK->text(), QStringLiteral("Close"));
    EXPECT_FALSE(legend->btnCancel->isVisible());
    EXPECT_EQ(tags(legend), (QList<int>{1, 11}));
    EXPECT_EQ(legend->ShownStyles(), QStringLiteral("1;11;"));
    // The style set and the cell list keep their current style and cell.
    EXPECT_EQ(sets.StyleIndex(), 21);
    EXPECT_EQ(list.CellIndex(), 1);

    // Each sample shows its style's example and trimmed name.
    QFrame *wall = legend->Samples()[1];
    EXPECT_EQ(wall->height(), 74);
    const auto *example = wall->findChild<TNXWStyleExample *>();
    ASSERT_NE(example, nullptr);
    EXPECT_EQ(example->width(), 112);
    EXPECT_EQ(example->Style(), (TNXWStyleInfo{0, 255, kvpsCross, 1, 2, 3, ""}));
    EXPECT_EQ(wall->findChild<QLabel *>()->text(), QStringLiteral("Wall"));
    EXPECT_GT(legend->Samples()[1]->y(), legend->Samples()[0]->y() + 74);

    // A later refresh adds what is new.
    cells({1, 11, 21});
    dlg.StyleLegendRefresh(&list);
    EXPECT_EQ(tags(legend), (QList<int>{1, 11, 21}));
    EXPECT_EQ(legend->Samples()[2]->findChild<TNXWStyleExample *>()->PointText, QStringLiteral("T1"));

    // Cleared and opened again: every style again.
    dlg.StyleLegendClear();
    EXPECT_TRUE(legend->Samples().isEmpty());
    EXPECT_TRUE(legend->ShownStyles().isEmpty());
    dlg.StyleLegendOpen(&list);
    EXPECT_EQ(dlg.Legend(), legend);
    EXPECT_EQ(tags(legend), (QList<int>{1, 11, 21}));
    dlg.StyleLegendHide();
    EXPECT_FALSE(dlg.LegendVisible());
}

TEST_F(StyleLegend, UnknownNumbersShareTheDefaultSample)
{
    dlg.Styleset = &sets;
    // 7 and 9 are in no line, 2 is a group's number: all three show the default style, once.
    cells({7, 9, 2, 1});
    dlg.StyleLegendOpen(&list);
    EXPECT_EQ(tags(dlg.Legend()), QList<int>{1});
    EXPECT_EQ(dlg.Legend()->Samples()[0]->findChild<QLabel *>()->text(), QStringLiteral("Default"));
    dlg.StyleLegendHide();
}

TEST_F(StyleLegend, WithoutStylesetTheWindowIsEmpty)
{
    cells({1, 11});
    dlg.StyleLegendOpen(&list);
    ASSERT_TRUE(dlg.LegendVisible());
    EXPECT_TRUE(dlg.Legend()->Samples().isEmpty());
    dlg.StyleLegendHide();
}

TEST_F(StyleLegend, CloseButtonAndRestore)
{
    dlg.Styleset = &sets;
    int closed = 0;
    dlg.OnDialogClose = [&] { ++closed; };
    QWidget owner;
    cells({1});
    dlg.StyleLegendOpen(&list, &owner);
    QPointer<TdlgAdvStyleLegend> legend = dlg.Legend();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(legend));
    legend->showMinimized();
    dlg.StyleLegendRestore();
    EXPECT_FALSE(legend->isMinimized());
    QTest::mouseClick(legend->btnOK, Qt::LeftButton);
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(dlg.LegendVisible());
    // Closed and forgotten; the owner window still has it.
    ASSERT_FALSE(legend.isNull());
    EXPECT_FALSE(legend->isVisible());
    EXPECT_EQ(legend->parentWidget(), &owner);

    // Without a close handler the button only closes the window.
    TdlgAdvStyleLegend bare;
    bare.SetINIFile(dir.filePath("TallyvaneXL.ini"));
    bare.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bare));
    QTest::mouseClick(bare.btnOK, Qt::LeftButton);
    EXPECT_FALSE(bare.isVisible());
}

} // namespace

TEST_F(StyleLegend, TheWindowNeverOutlivesItsComponentNorItsStyleSets)
{
    // The takeoff window owns the legend window; the component and the style sets are freed before it.
    QWidget owner;
    auto component = std::make_unique<TAdvStyleLegendDlg>(&owner);
    auto styles = std::make_unique<TNXWAdvStyleSet>();
    styles->SetList()->Append({"[Default]=0", "  Default=0,0,0,1,2,1,4,"});
    component->Styleset = styles.get();
    component->StyleLegendOpen(&list);
    const QPointer<TdlgAdvStyleLegend> legend = component->Legend();
    ASSERT_TRUE(legend);
    ASSERT_EQ(legend->Styleset, styles.get());

    styles.reset();
    EXPECT_EQ(component->Styleset, nullptr);
    EXPECT_EQ(legend->Styleset, nullptr);
    cells({1, 11});
    component->StyleLegendRefresh(&list); // reads no freed style sets
    EXPECT_TRUE(legend->Samples().isEmpty());

    component.reset();
    // "Close" would call into the freed component: the window went with it.
    if (legend)
        QTest::mouseClick(legend->btnOK, Qt::LeftButton);
    EXPECT_TRUE(legend.isNull());
}

TEST_F(StyleLegend, AClosedAndForgottenWindowNoLongerCallsTheComponent)
{
    QWidget owner;
    auto component = std::make_unique<TAdvStyleLegendDlg>(&owner);
    int closes = 0;
    component->OnDialogClose = [&closes] { ++closes; };
    component->StyleLegendOpen(&list);
    const QPointer<TdlgAdvStyleLegend> legend = component->Legend();
    QTest::mouseClick(legend->btnOK, Qt::LeftButton);
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(component->LegendVisible());
    ASSERT_TRUE(legend); // its owner window frees it
    component.reset();
    legend->show();
    QTest::mouseClick(legend->btnOK, Qt::LeftButton);
    EXPECT_FALSE(legend->isVisible());
}
