// The control form's drawing members as the workbook uses them: the drawing list read and written through the form,
// visible and absolute indexes with hidden drawings, moving the current cell to another drawing, and the drawing
// the takeoff window chooses.
#include "control/control_form.h"
#include "core/cell_info.h"
#include "core/drawing_list.h"
#include "takeoff/digitizer_adapter.h"

#include <gtest/gtest.h>

namespace {

class RecordingForm : public TTallyvane_IF_Adv
{
public:
    QStringList Messages;

protected:
    int ShowMessage(const QString &Caption, const QString &Message, TMsgDlgType, TMsgDlgButtons, int) override
    {
        Messages << Caption + QLatin1Char('|') + Message;
        return 1;
    }
};

class DrawingMembersTest : public testing::Test
{
protected:
    void SetUp() override
    {
        form = std::make_unique<RecordingForm>();
        drawings = form->IF_Takeoff()->DrawingList();
        ASSERT_NE(drawings, nullptr);
    }

    // Adds a drawing with a description; the last one added is current.
    void add(const QString &File, const QString &Description, bool Hidden = false)
    {
        drawings->AddDrawing(File, 1, 4, 1);
        const int i = drawings->Count() - 1;
        drawings->setDescription(i, Description);
        drawings->SetDrawingIndex(i);
        drawings->SetHide(Hidden);
    }

    // a, b (hidden), c, d: visible index 1 is drawing 2.
    void addFourWithTheSecondHidden()
    {
        add(QStringLiteral("/plans/a.tif"), QStringLiteral("Ground floor"));
        add(QStringLiteral("/plans/b.tif"), QStringLiteral("Old survey"), true);
        add(QStringLiteral("/plans/c.tif"), QStringLiteral("First floor"));
        add(QStringLiteral("/site/d.pdf"), QStringLiteral("Site"));
    }

    std::unique_ptr<RecordingForm> form;
    TNXWDrawingListOS *drawings = nullptr;
};

TEST_F(DrawingMembersTest, ReadersCountAndNameDrawingsByVisibleAndAbsoluteIndex)
{
    addFourWithTheSecondHidden();
    EXPECT_EQ(form->DrawingCount(), 4);
    EXPECT_EQ(form->ManagerDrawingCount(), 4);
    EXPECT_EQ(form->VisibleDrawingCount(), 3);
    EXPECT_EQ(form->AbsoluteDrawingIndex(), 3);

    struct Row
    {
        int Index;
        bool Hidden;
        const char *VisibleDescription, *VisibleName, *VisibleFullName, *AbsoluteFullName;
    };
    const Row rows[] = {
        {0, false, "Ground floor", "a.tif, Page 1", "/plans/a.tif, Page 1", "/plans/a.tif, Page 1"},
        {1, true, "First floor", "c.tif, Page 1", "/plans/c.tif, Page 1", "/plans/b.tif, Page 1"},
        {2, false, "Site", "d.pdf, Page 1", "/site/d.pdf, Page 1", "/plans/c.tif, Page 1"},
        {3, false, "", "", "", "/site/d.pdf, Page 1"},
        // Indexes past either list, or negative, name nothing.
        {4, false, "", "", "", ""},
        {-1, false, "", "", "", ""},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.Index);
        EXPECT_EQ(form->Hidden(r.Index), r.Hidden);
        EXPECT_EQ(form->VisibleDescription(r.Index), QString::fromUtf8(r.VisibleDescription));
        EXPECT_EQ(form->VisibleDrawingName(r.Index), QString::fromUtf8(r.VisibleName));
        EXPECT_EQ(form->VisibleFullDrawingName(r.Index), QString::fromUtf8(r.VisibleFullName));
        EXPECT_EQ(form->AbsoluteFullDrawingName(r.Index), QString::fromUtf8(r.AbsoluteFullName));
    }
    EXPECT_EQ(form->DrawingDescription(1), QStringLiteral("Old survey"));
    EXPECT_TRUE(form->Messages.isEmpty());
}

TEST_F(DrawingMembersTest, RecordsFoldersAndReferenceFoldersGoOutAndComeBackThroughTheForm)
{
    addFourWithTheSecondHidden();
    const QString record = form->DrawingInfo(2);
    const QString folders = form->PathData();
    EXPECT_EQ(folders, QStringLiteral("/plans/\r\n/site/\r\n"));
    ASSERT_FALSE(record.isEmpty());

    // A fresh control gets the project back as the workbook hands it over.
    RecordingForm other;
    TNXWDrawingListOS *copy = other.IF_Takeoff()->DrawingList();
    other.SetPathData(folders);
    for (int i = 0; i < form->DrawingCount(); ++i)
        other.IF_Takeoff()->LoadDrawingInfo(form->DrawingInfo(i));
    ASSERT_EQ(copy->Count(), 4);
    EXPECT_EQ(other.PathData(), folders);
    EXPECT_EQ(other.DrawingInfo(2), record);
    EXPECT_EQ(other.VisibleDrawingCount(), 3);

    form->SetXRefSearchPaths(3, QStringLiteral("/site/xrefs;/library"));
    EXPECT_EQ(form->XRefSearchPaths(3), QStringLiteral("/site/xrefs\r\n/library\r\n"));
    // A drawing number outside the list is refused, takes nothing and reads "".
    EXPECT_THROW(form->SetXRefSearchPaths(9, QStringLiteral("/nowhere")), Exception);
    EXPECT_EQ(form->XRefSearchPaths(9), QString());

    QString described = record;
    described.replace(QStringLiteral("First floor"), QStringLiteral("First floor revised"));
    form->SetDrawingInfo(2, described);
    EXPECT_EQ(form->VisibleDescription(1), QStringLiteral("First floor revised"));
}

TEST_F(DrawingMembersTest, VisibleDrawingIndexCountsOnlyShownDrawings)
{
    addFourWithTheSecondHidden();
    form->SetSRC(QStringLiteral("Sheet1!C5"));
    ASSERT_EQ(form->CurrentCell().DrawingIndex, 3);
    EXPECT_EQ(form->VisibleDrawingIndex(), 2);
    form->SetVisibleDrawingIndex(1);
    EXPECT_EQ(form->CurrentCell().DrawingIndex, 2);
    EXPECT_EQ(form->VisibleDrawingIndex(), 1);
    EXPECT_EQ(drawings->DrawingNo(), 2);
    EXPECT_EQ(form->CurrentFullDrawingName(), QStringLiteral("/plans/c.tif, Page 1"));
    EXPECT_EQ(form->CurrentDrawingName(), QStringLiteral("c.tif, Page 1"));
    EXPECT_EQ(form->CurrentFileName(), QStringLiteral("/plans/c.tif"));
    EXPECT_EQ(form->CurrentDescription(), QStringLiteral("First floor"));
}

TEST_F(DrawingMembersTest, MovingTheCellKeepsItsReferenceAndTakesTheOtherDrawingsSettings)
{
    addFourWithTheSecondHidden();
    drawings->SetDrawingIndex(2);
    drawings->SetUnits(2);
    drawings->SetScale(QStringLiteral("1:100"));
    drawings->SetFactor(100);
    drawings->SetRounding(3);
    drawings->SetDrawingIndex(0);
    form->SetSRC(QStringLiteral("Sheet1!B7"));
    TNXWCellInfoOS &cell = form->CurrentCell();
    ASSERT_EQ(cell.DrawingIndex, 0);
    cell.TabletAction = taArea;

    // The cell's own drawing: nothing changes, not even the takeoff kind.
    form->SetVisibleDrawingIndex(0);
    EXPECT_EQ(cell.TabletAction, taArea);
    EXPECT_EQ(cell.DrawingIndex, 0);

    form->SetVisibleDrawingIndex(1);
    EXPECT_EQ(cell.CellRef, QStringLiteral("B7"));
    EXPECT_EQ(cell.TabletAction, taNone);
    EXPECT_EQ(cell.DrawingIndex, 2);
    EXPECT_EQ(cell.Units, 2);
    EXPECT_EQ(cell.Scale, QStringLiteral("1:100"));
    EXPECT_DOUBLE_EQ(cell.Factor, 100);
    EXPECT_EQ(cell.Rounding, 3);
}

TEST_F(DrawingMembersTest, TheWindowsChoiceBecomesTheCellsDrawingAndItsVisibleIndexIsAnswered)
{
    int drawing = 99;
    // No drawing in the project: nothing can be chosen, and the answer is left alone.
    EXPECT_FALSE(form->digitize_SelectDrawing(drawing));
    EXPECT_EQ(drawing, 99);

    add(QStringLiteral("/plans/a.tif"), QStringLiteral("Ground floor"));
    add(QStringLiteral("/plans/c.tif"), QStringLiteral("First floor"));
    form->SetSRC(QStringLiteral("Sheet1!C5"));
    ASSERT_EQ(form->CurrentCell().DrawingIndex, 1);
    // The window offers the first drawing; the incoming value is not read.
    EXPECT_TRUE(form->digitize_SelectDrawing(drawing));
    EXPECT_EQ(drawing, 0);
    EXPECT_EQ(form->CurrentCell().DrawingIndex, 0);
    EXPECT_TRUE(form->Messages.isEmpty());
}

} // namespace
