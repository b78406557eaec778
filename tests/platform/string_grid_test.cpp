// The string grid's cell images and squares, sorting by a column with its row map, and the cell-colour, cell-click
// and can-edit events.
#include "platform/uipack/string_grid.h"

#include "platform/vcl/image_list.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QTest>

#include <memory>

namespace {

// A grid of three columns without fixed rows or columns, cells 30 x 24.
struct Grid
{
    Grid()
    {
        grid.SetColCount(3);
        grid.SetFixedRows(0);
        grid.SetFixedCols(0);
        grid.SetDefaultColWidth(30);
        grid.SetDefaultRowHeight(24);
        grid.resize(200, 200);
    }
    void Rows(const QStringList &names)
    {
        grid.SetRowCount(int(names.size()));
        for (int r = 0; r < names.size(); ++r) {
            grid.SetCells(2, r, names[r]);
            grid.AddImageIdx(1, r, r);
            grid.AddSquare(0, r, 0x0000FF + r, 0);
        }
    }
    QStringList Names() const
    {
        QStringList n;
        for (int r = 0; r < grid.RowCount(); ++r)
            n << grid.Cells(2, r);
        return n;
    }
    TAdvStringGrid grid;
};

TEST(StringGrid, SortingMovesCellsImagesAndSquaresAndMapsRowsBack)
{
    Grid g;
    g.Rows({"walls", "Doors", "annex", "doors", "Base"});
    g.grid.SortByColumn(2);
    // Without regard to case; "Doors" and "doors" keep their order.
    EXPECT_EQ(g.Names(), QStringList({"annex", "Base", "Doors", "doors", "walls"}));
    const int before[] = {2, 4, 1, 3, 0};
    for (int r = 0; r < 5; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(g.grid.RealRowIndex(r), before[r]);
        EXPECT_EQ(g.grid.DisplayRowIndex(before[r]), r);
        int image = -1;
        ASSERT_TRUE(g.grid.GetImageIdx(1, r, image));
        EXPECT_EQ(image, before[r]); // each row was given the image of its first position
        EXPECT_TRUE(g.grid.HasSquare(0, r));
    }
    EXPECT_EQ(g.grid.RealRowIndex(5), -1);
    EXPECT_EQ(g.grid.RealRowIndex(-1), -1);
    EXPECT_EQ(g.grid.DisplayRowIndex(7), -1);

    // Sorting again by another order composes with the first.
    for (int r = 0; r < 5; ++r)
        g.grid.SetCells(1, r, QString::number(9 - before[r]));
    g.grid.SortByColumn(1);
    EXPECT_EQ(g.Names(), QStringList({"Base", "doors", "annex", "Doors", "walls"}));
    EXPECT_EQ(g.grid.RealRowIndex(0), 4);
    EXPECT_EQ(g.grid.RealRowIndex(4), 0);

    // A row added later is its own; clearing forgets the order.
    g.grid.SetRowCount(6);
    EXPECT_EQ(g.grid.RealRowIndex(5), 5);
    g.grid.ClearCells();
    EXPECT_EQ(g.grid.RealRowIndex(0), 0);
    int image = -1;
    EXPECT_FALSE(g.grid.GetImageIdx(1, 0, image));
    EXPECT_FALSE(g.grid.HasSquare(0, 0));
    EXPECT_TRUE(g.grid.Cells(2, 0).isEmpty());
}

TEST(StringGrid, FixedRowsStayOnTop)
{
    Grid g;
    g.Rows({"Name", "b", "a"});
    g.grid.SetFixedRows(1);
    g.grid.SortByColumn(2);
    EXPECT_EQ(g.Names(), QStringList({"Name", "a", "b"}));
    EXPECT_EQ(g.grid.RealRowIndex(0), 0);
    EXPECT_EQ(g.grid.RealRowIndex(1), 2);
}

TEST(StringGrid, ClickAndCanEditEvents)
{
    Grid g;
    g.Rows({"a", "b", "c"});
    g.grid.show();
    QList<QPoint> clicks;
    g.grid.OnClickCell = [&](int ARow, int ACol) { clicks << QPoint(ACol, ARow); };
    const QRect cell = g.grid.visualRect(g.grid.model()->index(2, 1));
    QTest::mouseClick(g.grid.viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    EXPECT_EQ(clicks, QList<QPoint>({QPoint(1, 2)}));

    g.grid.SetOptions(TGridOptions(goEditing));
    EXPECT_TRUE(g.grid.CanEditCell(2, 1));
    g.grid.OnCanEditCell = [](int ARow, int, bool &CanEdit) { CanEdit = CanEdit && ARow != 1; };
    EXPECT_FALSE(g.grid.CanEditCell(2, 1));
    EXPECT_TRUE(g.grid.CanEditCell(2, 0));
    EXPECT_FALSE(g.grid.model()->flags(g.grid.model()->index(1, 2)).testFlag(Qt::ItemIsEditable));
}

TEST(StringGrid, CellsPaintTheirColourImageAndSquare)
{
    Grid g;
    auto images = std::make_unique<TImageList>(10, 10);
    QImage green(10, 10, QImage::Format_ARGB32);
    green.fill(QColor(0, 200, 0));
    images->Add(green);
    g.grid.SetGridImages(images.get());
    g.grid.SetRowCount(2);
    g.grid.setShowGrid(false);
    g.grid.AddImageIdx(1, 0, 0);
    g.grid.AddSquare(0, 0, 0x0000FF, 0x000000);
    std::vector<std::pair<int, int>> asked;
    g.grid.OnGetCellColor = [&](int ARow, int ACol, TGridDrawState, QBrush &ABrush, QFont &, QColor &) {
        asked.emplace_back(ARow, ACol);
        if (ARow == 1)
            ABrush = QColor(0, 0, 255);
    };
    g.grid.show();
    QCoreApplication::processEvents();
    const QImage shot = g.grid.viewport()->grab().toImage();
    const auto centre = [&](int row, int col) {
        return shot.pixelColor(g.grid.visualRect(g.grid.model()->index(row, col)).center());
    };
    EXPECT_EQ(centre(0, 0), QColor(255, 0, 0)); // the square's fill (a Windows colour: red in the low byte)
    EXPECT_EQ(centre(0, 1), QColor(0, 200, 0)); // the image
    EXPECT_EQ(centre(1, 2), QColor(0, 0, 255)); // the handler's brush
    EXPECT_FALSE(asked.empty());

    // The list freed by its owner: the grid forgets it and paints on.
    images.reset();
    EXPECT_EQ(g.grid.GridImages(), nullptr);
    g.grid.repaint();
}

} // namespace
