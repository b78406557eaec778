/*
 * Exercises the style palette widget. The fixture fills it with three groups and shows it, and the
 * tests check which rows are visible, which signals mouse clicks and programmatic selection emit,
 * the drawn swatch pixmap and how an empty group is laid out. SetUp keeps a fixed order: Clear,
 * then AddGroup and AddStyle calls, closed by CompleteGroup or CompleteGroups. The window must be
 * exposed before any click, because clicks target the centre of a row's first cell as the grid
 * reports it. Helpers read row visibility straight from the grid.
 */
#include "ui/style_palette.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Builds a palette record in which only the number and point style vary. Every row gets colour
// 0x0000FF and marker text "AB", so rows differ only by their StyleIndex.
TNXWStyleInfo style(int number, TKVPointStyle point = kvpsCross)
{
    return TNXWStyleInfo{number, 0x0000FF, point, 0, 1, 0, QStringLiteral("AB")};
}

class StylePalette : public ::testing::Test
{
protected:
    // Rows: 0 [Default], 1 Default (1), 2 [Walls], 3 A (5), 4 B (6), 5 [Doors], 6 C (7).
    void SetUp() override
    {
        palette.resize(240, 400);
        palette.Clear();
        palette.AddGroup(QStringLiteral("[Default]"));
        palette.AddStyle(QStringLiteral("  Default"), style(1));
        palette.CompleteGroup();
        palette.AddGroup(QStringLiteral("[Walls]"));
        palette.AddStyle(QStringLiteral("  A"), style(5));
        palette.AddStyle(QStringLiteral("  B"), style(6, kvpsCustom));
        palette.AddGroup(QStringLiteral("[Doors]"));
        palette.AddStyle(QStringLiteral("  C"), style(7));
        palette.CompleteGroups();
        palette.show();
        // Clicks are sent to on-screen cell rectangles, so nothing below may run until the window
        // is mapped.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&palette));
    }

    // Collects the indices of grid rows that are not hidden. Group headers stay visible and only
    // the open group's styles show, giving {0, 1, 2, 5} straight after SetUp.
    QList<int> visibleRows() const
    {
        QList<int> rows;
        for (int r = 0; r < palette.Grid()->rowCount(); ++r)
            if (!palette.Grid()->isRowHidden(r))
                rows << r;
        return rows;
    }

    void click(int row)
    {
        QTableWidget *g = palette.Grid();
        // A hidden row has no usable rectangle and a click on it would miss without error, so the
        // row number is printed on failure.
        ASSERT_FALSE(g->isRowHidden(row)) << row;
        const QRect r = g->visualRect(g->model()->index(row, 0));
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, r.center());
    }

    TNXWADVStylePalette palette;
};

TEST_F(StylePalette, OnlyTheOpenGroupShowsItsStyles)
{
    // After SetUp only the first group is open: headers 0, 2 and 5, plus the Default style at row
    // 1.
    EXPECT_EQ(visibleRows(), (QList<int>{0, 1, 2, 5}));
    EXPECT_EQ(palette.Grid()->item(0, 0)->text(), QStringLiteral("[Default]"));
    // Header rows span both columns.
    EXPECT_EQ(palette.Grid()->columnSpan(0, 0), 2);
    QSignalSpy groups(&palette, &TNXWADVStylePalette::OnGroupSelect);
    // Clicking the Doors header emits OnGroupSelect once, closes [Default] and opens Doors, so row
    // 6 appears and LastGroup records header row 5.
    click(5);
    EXPECT_EQ(groups.count(), 1);
    EXPECT_EQ(visibleRows(), (QList<int>{0, 2, 5, 6}));
    EXPECT_EQ(palette.LastGroup(), 5);
    click(2);
    EXPECT_EQ(visibleRows(), (QList<int>{0, 2, 3, 4, 5}));
}

TEST_F(StylePalette, ClickingTheSameStyleTwiceSelectsOnce)
{
    QSignalSpy styles(&palette, &TNXWADVStylePalette::OnStyleSelect);
    click(1);
    click(1);
    // The second click on the row that is already selected must not emit again.
    ASSERT_EQ(styles.count(), 1);
    EXPECT_EQ(styles.at(0).at(0).toInt(), 1);
    EXPECT_EQ(palette.SelectedStyle(), 1);
}

TEST_F(StylePalette, SelectedStyleOpensItsGroupAndSelectsTheRow)
{
    // Selecting style 7 by number opens its group and makes its row current, even though no click
    // happened.
    palette.SetSelectedStyle(7);
    EXPECT_EQ(visibleRows(), (QList<int>{0, 2, 5, 6}));
    EXPECT_EQ(palette.Grid()->currentRow(), 6);
    EXPECT_EQ(palette.LastGroup(), 5);
    // A number no row carries leaves the open group as it was.
    palette.SetSelectedStyle(42);
    EXPECT_EQ(visibleRows(), (QList<int>{0, 2, 5, 6}));
    EXPECT_EQ(palette.SelectedStyle(), 42);
}

TEST_F(StylePalette, ClickingTheEarlierStyleAfterTheProgramChoseAnotherSelectsIt)
{
    QSignalSpy styles(&palette, &TNXWADVStylePalette::OnStyleSelect);
    click(2);
    click(3); // A
    palette.SetSelectedStyle(6); // B, same group, chosen by the program
    // The programmatic choice moves SelectedRow to B's row 4. The next click on A's row 3 is
    // therefore a change and emits again.
    EXPECT_EQ(palette.SelectedRow(), 4);
    click(3); // A again
    ASSERT_EQ(styles.count(), 2);
    EXPECT_EQ(styles.at(1).at(0).toInt(), 5);
    EXPECT_EQ(palette.SelectedStyle(), 5);
    // And after a number no row carries, the style clicked last can be clicked again.
    palette.SetSelectedStyle(42);
    click(3);
    EXPECT_EQ(styles.count(), 3);
}

TEST_F(StylePalette, SwatchPicturesAndUnreadableNumbers)
{
    // The picture is 4 pixels smaller than the cell (64 by 36 at 96 dpi).
    const QPixmap pm = palette.Grid()->item(1, 1)->data(Qt::UserRole + 1).value<QPixmap>();
    // The cell is 64 by 36; the swatch is 4 pixels smaller each way, hence 60 by 32.
    EXPECT_EQ(pm.size(), QSize(60, 32));
    const QImage img = pm.toImage().convertToFormat(QImage::Format_RGB32);
    // Colour 0x0000FF is expected to draw red. The cross is centred at (14, 15) with half-size 6,
    // so it reaches x = 8 but not x = 7, which stays white background.
    EXPECT_EQ(img.pixel(8, 15), qRgb(255, 0, 0)); // the cross of half-size 6 round (14, 15)
    EXPECT_EQ(img.pixel(7, 15), qRgb(255, 255, 255));

    palette.Clear();
    palette.AddGroup(QStringLiteral("[G]"));
    palette.AddStyle(QStringLiteral("  X"), style(3));
    // Overwriting the number cell with unreadable text makes the click report 0 instead of the
    // stored 3.
    palette.Grid()->item(1, TNXWADVStylePalette::colNumber)->setText(QStringLiteral("x"));
    palette.CompleteGroups();
    QSignalSpy styles(&palette, &TNXWADVStylePalette::OnStyleSelect);
    click(1);
    ASSERT_EQ(styles.count(), 1);
    EXPECT_EQ(styles.at(0).at(0).toInt(), 0);
}

TEST_F(StylePalette, AGroupWithoutStylesKeepsItsHeader)
{
    palette.Clear();
    palette.AddGroup(QStringLiteral("[Empty]"));
    palette.AddGroup(QStringLiteral("[Walls]"));
    palette.AddStyle(QStringLiteral("  A"), style(5));
    palette.CompleteGroups();
    // Three rows: both headers and the one style. The header of the empty group is not dropped.
    ASSERT_EQ(palette.Grid()->rowCount(), 3);
    EXPECT_EQ(palette.Grid()->item(0, 0)->text(), QStringLiteral("[Empty]"));
    EXPECT_EQ(palette.Grid()->item(1, 0)->text(), QStringLiteral("[Walls]"));
}

} // namespace
