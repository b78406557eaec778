/*
 * Checks the line style dialog in its arrow and annotation-line modes, covering caption, help
 * context and height per mode, and the width and style ranges. It also checks the comment list
 * parsed from colour-and-text lines, and the attachment controls, which show only once an arrow is
 * attached to a comment. NearestAttachmentPoint is checked on its own against eight points around
 * a box, then through clicks on the picker.
 */
#include "ui/line_style_dialog.h"

#include "ui/color_lookup.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSpinBox>
#include <QTest>

namespace {

// Colours keep blue in the high byte: Blue is 16711680 and Green is 32768 in ThreeComments, and
// Blue's comment item is painted QColor(0, 0, 0xFF).
constexpr TColor Blue = 0xFF0000;
constexpr TColor Green = 0x008000;

// Each line is a colour number, a comma and the comment text; only the first comma splits, so
// "Stair, north" stays whole, and the last comment is empty with colour 0.
const QString ThreeComments = QStringLiteral("16711680,Check doors\r\n32768,Stair, north\r\n0,\r\n");

TEST(LineStyleDialog, ArrowAndLineModes)
{
    TdlgAdvLineStyle f;
    EXPECT_TRUE(f.ShowArrow());
    EXPECT_EQ(f.Caption(), QStringLiteral("Arrow Properties"));
    EXPECT_EQ(f.HelpCtx(), 6450);
    EXPECT_EQ(f.INISection(), QStringLiteral("Line Style Dialog"));

    const int height = f.height();
    f.SetShowArrow(false);
    EXPECT_FALSE(f.ShowArrow());
    EXPECT_EQ(f.Caption(), QStringLiteral("Annotation Line Properties"));
    EXPECT_EQ(f.HelpCtx(), 6470);
    // Leaving arrow mode hides the arrow panel, so the minimum height drops by the panel's height
    // and the saved default height follows.
    EXPECT_EQ(f.minimumHeight(), height - f.pnlArrow->height());
    EXPECT_EQ(f.PosSaver->DefaultHeight, f.minimumHeight());
}

TEST(LineStyleDialog, LineProperties)
{
    TdlgAdvLineStyle f;
    EXPECT_EQ(f.LineWidth(), 2);
    f.SetLineWidth(5);
    f.SetLineWidth(0); // out of range: the width stays
    f.SetLineWidth(9);
    EXPECT_EQ(f.LineWidth(), 5);
    f.SetLineStyle(3);
    EXPECT_EQ(f.LineStyle(), 3);
    EXPECT_EQ(f.cmbLineStyle->currentText(), QStringLiteral("Dash Dot"));
    f.SetLineStyle(7);
    // Style 7 has no entry and reads back as -1.
    EXPECT_EQ(f.LineStyle(), -1);

    int changes = 0;
    f.cmbLineColor->OnChange = [&changes] { ++changes; };
    // Setting the colour in code updates the combo text without firing its OnChange.
    f.SetLineColor(Green);
    EXPECT_EQ(f.LineColor(), Green);
    EXPECT_EQ(f.cmbLineColor->text(), QStringLiteral("Green"));
    EXPECT_EQ(changes, 0);
}

TEST(LineStyleDialog, WithoutCommentsTheArrowCannotBeAttached)
{
    TdlgAdvLineStyle f;
    f.SetCommentLines(QString());
    EXPECT_FALSE(f.chkAttach->isEnabled());
    EXPECT_FALSE(f.chkAttach->isChecked());
    EXPECT_EQ(f.cmbComment->count(), 0);
    EXPECT_EQ(f.AssociatedComment(), -1);
    f.SetCommentLines(ThreeComments);
    EXPECT_TRUE(f.chkAttach->isEnabled());
    EXPECT_EQ(f.CommentLines(), ThreeComments);
    EXPECT_EQ(f.cmbComment->count(), 3);
    EXPECT_EQ(f.cmbComment->itemText(1), QStringLiteral("Stair, north"));
    EXPECT_EQ(f.cmbComment->itemText(2), QString());
    EXPECT_EQ(f.CommentColors(), (QList<TColor>{Blue, Green, 0}));
    EXPECT_EQ(f.cmbComment->itemData(0, Qt::ForegroundRole).value<QColor>(), QColor(0, 0, 0xFF));
}

TEST(LineStyleDialog, AttachingShowsTheCommentAndPositionControls)
{
    TdlgAdvLineStyle f;
    f.show();
    f.SetCommentLines(ThreeComments);
    const struct
    {
        int set, read;
        bool checked, positionShown;
    } cases[] = {
        {5, -1, true, false}, // beyond the comments: attached, but to none
        {1, 1, true, true},
        {-1, -1, false, false},
        {0, 0, true, true},
    };
    for (const auto &c : cases) {
        // Row 5 is past the three comments, so the box stays checked but no comment is chosen and
        // the position controls stay hidden; -1 unchecks it.
        f.SetAssociatedComment(c.set);
        EXPECT_EQ(f.AssociatedComment(), c.read) << c.set;
        EXPECT_EQ(f.AssociatedArrow(), c.checked) << c.set;
        EXPECT_EQ(f.cmbComment->isVisible(), c.checked) << c.set;
        EXPECT_EQ(f.lblArrowStart->isVisible(), c.positionShown) << c.set;
        EXPECT_EQ(f.pbComment->isVisible(), c.positionShown) << c.set;
        EXPECT_EQ(f.udComment->isVisible(), c.positionShown) << c.set;
    }

    // Unchecking by hand hides everything below the check box.
    QTest::mouseClick(f.chkAttach, Qt::LeftButton, {}, QPoint(5, f.chkAttach->height() / 2));
    EXPECT_FALSE(f.AssociatedArrow());
    EXPECT_FALSE(f.cmbComment->isVisible());
    EXPECT_FALSE(f.pbComment->isVisible());
    f.close();
}

TEST(LineStyleDialog, ChoosingACommentTakesItsColour)
{
    TdlgAdvLineStyle f;
    f.show();
    f.SetCommentLines(ThreeComments);
    f.SetAssociatedArrow(true);
    f.SetLineColor(0);
    f.cmbComment->setFocus();
    // Down from no selection picks comment 0, and the line colour takes that comment's colour.
    QTest::keyClick(f.cmbComment, Qt::Key_Down);
    EXPECT_EQ(f.AssociatedComment(), 0);
    EXPECT_EQ(f.LineColor(), Blue);
    QTest::keyClick(f.cmbComment, Qt::Key_Down);
    EXPECT_EQ(f.LineColor(), Green);
    EXPECT_TRUE(f.pbComment->isVisible());
    f.close();
}

TEST(LineStyleDialog, NearestAttachmentPointPicksTheLowerOnATie)
{
    // The cases number the points 0 top-left, 1 left middle, 2 bottom-left, 3 bottom middle, 4
    // bottom-right, 5 right middle, 6 top-right and 7 top middle. For (75, 0), point 6 at (100, 0)
    // and point 7 at (50, 0) are both 25 away, and the lower number wins.
    const QRect box(QPoint(0, 0), QPoint(100, 60));
    const struct
    {
        QPoint at;
        int expected;
    } cases[] = {
        {{-5, -5}, 0}, {{2, 28}, 1}, {{0, 70}, 2}, {{52, 61}, 3}, {{99, 59}, 4},
        {{101, 31}, 5}, {{100, 0}, 6}, {{50, -3}, 7},
        {{0, 15}, 0},  // as far from 0 as from 1
        {{75, 0}, 6},  // between 6 and 7: the lower wins, that is 6
        {{25, 60}, 2}, // between 2 and 3
    };
    for (const auto &c : cases)
        EXPECT_EQ(NearestAttachmentPoint(box, c.at), c.expected) << c.at.x() << "," << c.at.y();
}

TEST(LineStyleDialog, ClickingThePickerChoosesTheNearestPoint)
{
    TdlgAdvLineStyle f;
    f.show();
    f.SetCommentLines(ThreeComments);
    f.SetAssociatedComment(0);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    const QRect box = f.PickerBox();
    // The middle of the bottom edge picks 3, and the top-right corner picks 6.
    QTest::mouseClick(f.pbComment, Qt::LeftButton, {}, QPoint((box.left() + box.right()) / 2, box.bottom() - 2));
    EXPECT_EQ(f.AssociatedLocation(), 3);
    QTest::mouseClick(f.pbComment, Qt::LeftButton, {}, QPoint(box.right() - 1, box.top() + 1));
    EXPECT_EQ(f.AssociatedLocation(), 6);
    f.close();
}

TEST(LineStyleDialog, UpDownWrapsRound)
{
    TdlgAdvLineStyle f;
    f.show();
    f.SetCommentLines(ThreeComments);
    f.SetAssociatedComment(2);
    f.SetAssociatedLocation(7);
    f.udComment->setFocus();
    // Up from 7 wraps to 0, and Down from 0 goes back to 7; events are processed after each key so
    // the change is handled before it is read.
    QTest::keyClick(f.udComment, Qt::Key_Up);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.AssociatedLocation(), 0);
    QTest::keyClick(f.udComment, Qt::Key_Down);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.AssociatedLocation(), 7);
    QTest::keyClick(f.udComment, Qt::Key_Down);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.AssociatedLocation(), 6);
    f.close();
}

} // namespace
