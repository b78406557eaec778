/*
 * Exercises the fill pattern dialog, and the lookup control that opens it, with real mouse clicks,
 * typed text and pixel grabs. The fixture shows the dialog before each test so its pattern grid
 * has a laid-out size to click into. The lookup test registers a WhenShown handler that answers
 * the dialog when the lookup's button opens it.
 */
#include "ui/fill_style.h"

#include "support/modal.h"
#include "ui/fill_pattern_grid.h"

#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

class FillStyleDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    }

    // Moves the pointer over a cell and clicks it there.
    void clickCell(int row, int column)
    {
        QWidget *grid = dlg.PatternGrid();
        // Cell size is the grid size divided by the column and row counts, and the click goes to
        // the cell's centre: with cells 30 wide, column 5 is clicked at x = 165.
        const int cw = grid->width() / FillGridColumns, ch = grid->height() / FillGridRows;
        const QPoint p(column * cw + cw / 2, row * ch + ch / 2);
        QTest::mouseMove(grid, p);
        QTest::mouseClick(grid, Qt::LeftButton, {}, p);
    }

    TdlgAdvFillStyle dlg;
};

TEST_F(FillStyleDialog, CellsGiveTheirCodes)
{
    EXPECT_EQ(dlg.Caption(), QStringLiteral("Select Fill Pattern"));
    EXPECT_EQ(dlg.INISection(), QStringLiteral("Fill Style Dialog"));
    struct Case
    {
        int row, column, code;
    } cases[] = {{0, 0, 1}, {6, 5, 0}, {0, 1, 2}, {3, 4, 29}};
    for (const Case &c : cases) {
        clickCell(c.row, c.column);
        EXPECT_EQ(dlg.FillPattern(), c.code) << c.row << "," << c.column;
    }
    // The blank block at the end of the last row keeps the code.
    clickCell(6, 6);
    EXPECT_EQ(dlg.FillPattern(), 29);
    clickCell(6, 7);
    EXPECT_EQ(dlg.FillPattern(), 29);
}

TEST_F(FillStyleDialog, PreviewShowsTheCodeInTheLineColour)
{
    // The colour value's low byte is red: 0x0000FF shows as qRgb(255, 0, 0) once pattern 0 fills
    // the preview, while pattern 1 leaves it all white.
    dlg.SetLineColor(0x0000FF);
    dlg.SetFillPattern(1);
    QImage img = dlg.Preview()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(img.isNull());
    int notWhite = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            notWhite += img.pixel(x, y) != qRgb(255, 255, 255);
    EXPECT_EQ(notWhite, 0);
    dlg.SetFillPattern(0);
    img = dlg.Preview()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(img.pixel(img.width() / 2, img.height() / 2), qRgb(255, 0, 0));
    // The preview panel sits 16 pixels below Cancel.
    EXPECT_EQ(dlg.Preview()->parentWidget()->y(), dlg.btnCancel->y() + dlg.btnCancel->height() + 16);
}

TEST(FillStyleLookup, TypedCodesAndTheDialog)
{
    TNXWAdvFillStyleLookup lookup;
    lookup.resize(120, 24);
    int changes = 0;
    lookup.OnChange = [&] { ++changes; };
    // Setting the selection in code fires no OnChange, but every setText does, even refused text:
    // 53, 0 and x keep 7, while 1 and 52 are taken.
    lookup.SetSelection(4);
    EXPECT_EQ(changes, 0);
    struct Case
    {
        const char *typed;
        int code;
    } cases[] = {{"7", 7}, {"53", 7}, {"0", 7}, {"x", 7}, {"1", 1}, {"52", 52}};
    for (const Case &c : cases) {
        lookup.setText(QString::fromLatin1(c.typed));
        EXPECT_EQ(lookup.SelectedFill(), c.code) << c.typed;
    }
    EXPECT_EQ(changes, 6);

    // The swatch covers the edit area: solid red for code 0.
    lookup.SetFillColor(0x0000FF);
    lookup.SetSelectedFill(0);
    const QImage img = lookup.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(img.pixel(10, 12), qRgb(255, 0, 0));

    // The button opens the dialog; OK with another code takes it.
    TdlgAdvFillStyle dlg;
    lookup.SetFillDialog(&dlg);
    tvxltest::WhenShown<TdlgAdvFillStyle>([](TdlgAdvFillStyle *d) {
        // The dialog opens on the lookup's current code, 0 from the swatch step.
        EXPECT_EQ(d->FillPattern(), 0);
        d->SetFillPattern(12);
        d->btnOK->click();
    });
    lookup.Button()->click();
    EXPECT_EQ(lookup.SelectedFill(), 12);

    // A button handler of the owner replaces the dialog.
    int clicks = 0;
    lookup.OnClickBtn = [&] { ++clicks; };
    lookup.Button()->click();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(lookup.SelectedFill(), 12);
}

} // namespace
