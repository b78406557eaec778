/*
 * Tests the style-set editor at two levels. First, TStyleSetTree on its own, loaded from an
 * in-memory line list and written back with ReloadList. Second, the dialog, driven with real mouse
 * and key events through TNXWAdvStyleSet::Execute. The tree fixture must assign SetList before
 * Initialize, and edits only reach the list after ReloadList. The dialog fixture writes the
 * library to a temporary file, loads it and captures every message with the answer mrOk, so a test
 * can check both what the dialog shows and the bytes saved on OK. Execute is modal, so each dialog
 * step runs inside a WhenShown callback registered beforehand.
 */
#include "ui/style_set_editor.h"

#include "support/modal.h"
#include "ui/color_lookup.h"
#include "ui/fill_pattern_grid.h"
#include "ui/fill_style.h"
#include "ui/style_combos.h"
#include "ui/style_sets.h"

#include <QApplication>
#include <QFile>
#include <QFocusEvent>
#include <QLineEdit>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

using tvxltest::WhenShown;

// The second field is the point style, and 12 here loads as kvpsCustom. The sixth field is the
// number: groups use 0, 2 and 5, and styles use 1, 40, 7, 41 and 9, so the highest is 41.
const QStringList library = {
    "[Default]=0",
    "  Default=0,0,0,1,2,1,4,",
    "  Second=255,1,0,2,3,40,4,",
    "[Walls]=2",
    "  Exterior Wall=255,0,1,2,3,7,4,",
    "  Tag=16711680,12,2,3,4,41,4,AB",
    "[Doors]=5",
    "  Door=65280,3,0,1,1,9,4,",
};

// Returns an empty array when the file cannot be opened, so a missing file never matches written
// content.
QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The editing rules on a tree without a window.
class StyleSetTree : public ::testing::Test
{
protected:
    void SetUp() override
    {
        list.Append(library);
        // SetList must be assigned before Initialize. A tree without a list throws, as
        // ListToTreeAndBack checks.
        tree.SetList = &list;
        tree.Initialize();
    }
    // g is a group's position under the root and s a style's position within that group.
    TStyleNode *group(int g) const { return TStyleSetTree::NodeOf(tree.Root()->child(g)); }
    TStyleNode *style(int g, int s) const { return TStyleSetTree::NodeOf(tree.Root()->child(g)->child(s)); }
    // ReloadList writes the tree back into list, so this returns the lines the tree would save.
    QStringList reloaded()
    {
        tree.ReloadList();
        return list.Lines();
    }

    TStyleStringList list;
    TStyleSetTree tree;
};

TEST_F(StyleSetTree, ListToTreeAndBack)
{
    ASSERT_EQ(tree.Root()->Text(), QStringLiteral("Style Sets"));
    ASSERT_EQ(tree.Root()->childCount(), 3);
    EXPECT_EQ(group(1)->Text(), QStringLiteral("Walls"));
    EXPECT_TRUE(group(1)->IsGroup);
    EXPECT_EQ(group(1)->StyleIndex, 2);
    // Tag's point field 12 is read as kvpsCustom, and its text "AB" is kept.
    EXPECT_EQ(style(1, 1)->Info(), (TNXWStyleInfo{41, 16711680, kvpsCustom, 2, 3, 4, "AB"}));
    // LastIndex is the highest number in use, 41 from Tag.
    EXPECT_EQ(tree.LastIndex(), 41);
    EXPECT_FALSE(tree.Changed);
    // An unedited tree writes the library back line for line.
    EXPECT_EQ(reloaded(), library);

    // Lines with missing fields come back whole, with their read defaults; a style before any group stays first.
    struct Case
    {
        QStringList in, out;
    };
    // Short lines are filled out with the defaults read for their missing fields, and a group line
    // without a number gets 0. A style above every group keeps its first place.
    const Case cases[] = {
        {{"[Default]=0", "  Default=0,0,0,1,2,1"}, {"[Default]=0", "  Default=0,0,0,1,2,1,4,"}},
        {{"[G]", "  S=5"}, {"[G]=0", "  S=5,0,0,1,4,1,4,"}},
        {{"  Loose=1,0,0,1,4,3,4,", "[G]=4", "  S=2,0,0,1,4,5,4,"},
         {"  Loose=1,0,0,1,4,3,4,", "[G]=4", "  S=2,0,0,1,4,5,4,"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.in.join('|').toStdString());
        list.Clear();
        list.Append(c.in);
        tree.Initialize();
        EXPECT_EQ(reloaded(), c.out);
    }

    TStyleSetTree empty;
    // The inner catch checks the message and rethrows, so EXPECT_THROW still sees the
    // eStyleSetException.
    EXPECT_THROW(
        {
            try {
                empty.Initialize();
            } catch (const eStyleSetException &e) {
                EXPECT_EQ(e.Message(), QStringLiteral("StringList not assigned"));
                throw;
            }
        },
        eStyleSetException);
}

TEST_F(StyleSetTree, NewEntriesTakeTheNextNumber)
{
    // The highest number in use is 41: a style added now gets 42, a group after it 43.
    tree.Select(style(1, 0));
    // With Exterior Wall selected, the new style gets 41 + 1 = 42 and is inserted right after it.
    TStyleNode *added = tree.AddStyle();
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->StyleIndex, 42);
    EXPECT_EQ(added->Text(), QStringLiteral("New"));
    // New style defaults: colour 255, a cross marker, then 0, 1 and 3, and empty marker text.
    EXPECT_EQ(added->Info(), (TNXWStyleInfo{42, 255, kvpsCross, 0, 1, 3, ""}));
    EXPECT_EQ(group(1)->indexOfChild(added), 1); // right after the selected style
    EXPECT_EQ(tree.Selected(), added);
    // AddGroup takes the next number, 43, and goes after the group that holds the selection, which
    // is now the new style in Walls.
    TStyleNode *g = tree.AddGroup();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->StyleIndex, 43);
    EXPECT_EQ(tree.Root()->indexOfChild(g), 2); // right after the selection's group
    // A style added to a selected group goes last in it.
    TStyleNode *inGroup = tree.AddStyle();
    ASSERT_NE(inGroup, nullptr);
    EXPECT_EQ(inGroup->parent(), g);
    EXPECT_EQ(inGroup->StyleIndex, 44);
    EXPECT_TRUE(tree.Changed);
    EXPECT_EQ(reloaded().mid(3, 6), (QStringList{"[Walls]=2", "  Exterior Wall=255,0,1,2,3,7,4,",
                                                 "  New=255,0,0,1,3,42,4,", "  Tag=16711680,12,2,3,4,41,4,AB",
                                                 "[New]=43", "  New=255,0,0,1,3,44,4,"}));
}

TEST_F(StyleSetTree, LocksAndEnableRules)
{
    struct Case
    {
        const char *name;
        TStyleNode *node;
        bool readOnly, canDelete, up, down, canAdd;
    };
    // The root and the first group's first entries are locked. Walls cannot move up past the
    // default group, and Doors, the last group, cannot move down.
    const Case cases[] = {
        {"root", tree.Root(), true, false, false, false, false},
        {"default group", group(0), true, false, false, false, true},
        {"default style", style(0, 0), true, false, false, false, true},
        {"second default style", style(0, 1), false, true, false, false, true},
        {"second group", group(1), false, true, false, true, true},
        {"first style of a later group", style(1, 0), false, true, false, true, true},
        {"last group", group(2), false, true, true, false, true},
        {"last style of a later group", style(1, 1), false, true, true, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tree.CaptionReadOnly(c.node), c.readOnly);
        EXPECT_EQ(tree.CanDelete(c.node), c.canDelete);
        EXPECT_EQ(tree.CanMoveUp(c.node), c.up);
        EXPECT_EQ(tree.CanMoveDown(c.node), c.down);
        EXPECT_EQ(tree.CanAdd(c.node), c.canAdd);
    }
    // Without AllowEdit nothing can be changed.
    tree.AllowEdit = false;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(tree.CaptionReadOnly(c.node));
        EXPECT_FALSE(tree.CanDelete(c.node) || tree.CanMoveUp(c.node) || tree.CanMoveDown(c.node) ||
                     tree.CanAdd(c.node));
    }
    tree.Select(style(1, 0));
    EXPECT_EQ(tree.AddStyle(), nullptr);
    EXPECT_EQ(tree.AddGroup(), nullptr);
    // Every editing call fails, Changed stays false and the saved list is still the library.
    EXPECT_FALSE(tree.DeleteSelected());
    EXPECT_FALSE(tree.SetName(style(1, 0), QStringLiteral("X")));
    EXPECT_FALSE(tree.Changed);
    EXPECT_EQ(reloaded(), library);
}

TEST_F(StyleSetTree, RootAndLockedEntriesAreNeverDeleted)
{
    // The root, the default group and the default style are each refused in turn, and the list is
    // unchanged.
    for (TStyleNode *n : {tree.Root(), group(0), style(0, 0)}) {
        tree.Select(n);
        EXPECT_FALSE(tree.DeleteSelected());
    }
    EXPECT_EQ(reloaded(), library);
    // A group goes with its styles; the next entry takes the selection.
    tree.Select(group(1));
    EXPECT_TRUE(tree.DeleteSelected());
    // After Walls is deleted, the entry that moved into index 1, Doors, is selected.
    EXPECT_EQ(tree.Selected(), group(1));
    EXPECT_EQ(tree.Selected()->Text(), QStringLiteral("Doors"));
    // Walls and its two styles are gone from the saved lines.
    EXPECT_EQ(reloaded(), (QStringList{library[0], library[1], library[2], library[6], library[7]}));
    // The last style of a group: the one before it takes the selection.
    tree.Select(style(0, 1));
    EXPECT_TRUE(tree.DeleteSelected());
    EXPECT_EQ(tree.Selected(), style(0, 0));
}

TEST_F(StyleSetTree, MovesKeepEveryField)
{
    // The custom-marker style moves up and down with its marker text and number.
    tree.Select(style(1, 1));
    EXPECT_TRUE(tree.MoveUp());
    EXPECT_EQ(tree.Selected(), style(1, 0));
    EXPECT_EQ(style(1, 0)->Info(), (TNXWStyleInfo{41, 16711680, kvpsCustom, 2, 3, 4, "AB"}));
    EXPECT_FALSE(tree.MoveUp()); // first of its group
    EXPECT_TRUE(tree.MoveDown());
    EXPECT_EQ(reloaded(), library);

    // A group moves with all its styles.
    tree.Select(group(2));
    EXPECT_TRUE(tree.MoveUp());
    // Doors and its style move as one block ahead of Walls and its styles.
    EXPECT_EQ(reloaded(), (QStringList{library[0], library[1], library[2], library[6], library[7], library[3],
                                       library[4], library[5]}));
    // The second group cannot pass the default group, nor a style the default style.
    tree.Select(group(1));
    EXPECT_FALSE(tree.MoveUp());
    tree.Select(style(0, 1));
    EXPECT_FALSE(tree.MoveUp());
    EXPECT_FALSE(tree.MoveDown()); // last of its group
}

TEST_F(StyleSetTree, NamesAndMarkerTextsTheFileCannotHoldAreRefused)
{
    TStyleNode *s = style(1, 0);
    // An equals sign or a line break would break the name=value line, so both are refused without
    // setting Changed. A comma is accepted.
    EXPECT_FALSE(tree.SetName(s, QStringLiteral("Wall=Ext")));
    EXPECT_FALSE(tree.SetName(s, QStringLiteral("Wall\nExt")));
    EXPECT_FALSE(tree.Changed);
    EXPECT_TRUE(tree.SetName(s, QStringLiteral("Wall, Ext")));
    tree.Select(s);
    TNXWStyleInfo info = s->Info();
    info.PointStyle = kvpsCustom;
    info.PointText = QStringLiteral("A,B");
    // A comma in marker text is refused, since the line's fields are separated by commas.
    EXPECT_FALSE(tree.SetStyle(info));
    info.PointText = QStringLiteral("ABCD");
    info.StyleIndex = 99; // the number is not the editor's to change
    // The text is cut to three characters. The StyleIndex passed in is ignored, and the node keeps
    // 7.
    EXPECT_TRUE(tree.SetStyle(info));
    EXPECT_EQ(s->PointText, QStringLiteral("ABC"));
    EXPECT_EQ(s->StyleIndex, 7);
    EXPECT_EQ(reloaded()[4], QStringLiteral("  Wall, Ext=255,12,1,2,3,7,4,ABC"));
}

TEST_F(StyleSetTree, SelectionByNumber)
{
    // Selects the style line carrying that number.
    tree.SetStyleIndex(41);
    EXPECT_EQ(tree.Selected(), style(1, 1));
    EXPECT_EQ(tree.StyleIndex(), 41);
    // A group's number selects no style: the first group.
    tree.SetStyleIndex(5);
    EXPECT_EQ(tree.Selected(), group(0));
    EXPECT_EQ(tree.StyleIndex(), -1);
    tree.Select(tree.Root());
    EXPECT_EQ(tree.StyleIndex(), -1);
}

// --- the dialog, driven as a user would ------------------------------------------------------------------------

class StyleSetDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both files go into the temporary directory, and StyleFile is set before the library is
        // written to it.
        sets.StyleFile = dir.filePath("StyleSets.ini");
        sets.SetINIFile(dir.filePath("TallyvaneXL.ini"));
        // Each message is stored as "caption: text" and answered mrOk, so no message box waits for
        // input.
        sets.OnMessage = [this](const QString &ACaption, const QString &AMessage, TMsgDlgType, TMsgDlgButtons,
                                qint32, TMsgDlgBtn, qint32 &AResult, void *) {
            messages << ACaption + QStringLiteral(": ") + AMessage;
            AResult = mrOk;
        };
        QFile f(sets.StyleFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Lines end in CRLF, matching what the saved file is later compared against byte for byte.
        for (const QString &l : library)
            f.write(l.toUtf8() + "\r\n");
        f.close();
        sets.LoadStyleSets();
    }
    // Scrolls first so the item has a visible rectangle to click.
    static void clickNode(TfrmAdvStyleSet *frame, QTreeWidgetItem *item)
    {
        QTreeWidget *view = frame->StyleTreeView;
        view->scrollToItem(item);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualItemRect(item).center());
    }
    // Selecting all and typing key by key replaces the text through the edit's own input rules.
    static void retype(QLineEdit *edit, const QString &text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }

    QTemporaryDir dir;
    TNXWAdvStyleSet sets;
    QStringList messages;
};

TEST_F(StyleSetDialog, AddAGroupAndAStyleEditColourAndFillThenOK)
{
    // Filled inside the fill dialog callback and checked after Execute returns. It stays -1 if
    // that callback never ran.
    int fillCode = -1;
    WhenShown<TdlgAdvStyleSet>([&](TdlgAdvStyleSet *dlg) {
        TfrmAdvStyleSet *frame = dlg->StyleFrame();
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Style Sets"));
        // Walls is selected so the new group lands after it.
        clickNode(frame, frame->Root()->child(1)); // Walls
        QTest::mouseClick(frame->btnAddGroup, Qt::LeftButton);
        // Adding a group moves focus to the caption edit, ready for typing.
        EXPECT_EQ(dlg->focusWidget(), frame->edCaption);
        retype(frame->edCaption, QStringLiteral("Roofs"));
        QTest::mouseClick(frame->btnAddStyle, Qt::LeftButton);
        retype(frame->edCaption, QStringLiteral("Flat Roof"));
        EXPECT_TRUE(frame->gbStyle->isVisible());
        // A new style starts with colour 255.
        EXPECT_EQ(frame->clColor->SelectedColor(), 255);
        // A colour name is typed into the lookup; the saved colour is expected as 16711680.
        retype(frame->clColor, QStringLiteral("Blue"));
        QTest::keyClick(frame->seWidth, Qt::Key_Up);

        // The fill button opens the pattern dialog; a click on a cell and OK take its code.
        WhenShown<TdlgAdvFillStyle>([&](TdlgAdvFillStyle *fill) {
            QWidget *grid = fill->PatternGrid();
            const int cw = grid->width() / FillGridColumns, ch = grid->height() / FillGridRows;
            // The centre of the cell at column 2, row 1, computed from the grid's size. The
            // expected code comes from the same cell mapping the grid uses.
            const QPoint p(2 * cw + cw / 2, 1 * ch + ch / 2);
            fillCode = FillCodeOfCell(FillGridCellAt(p, grid->size()));
            QTest::mouseMove(grid, p);
            QTest::mouseClick(grid, Qt::LeftButton, {}, p);
            QTest::mouseClick(fill->btnOK, Qt::LeftButton);
        });
        QTest::mouseClick(frame->flFill->Button(), Qt::LeftButton);
        EXPECT_EQ(frame->flFill->SelectedFill(), fillCode);
        // The dialog reports unsaved changes before OK.
        EXPECT_TRUE(dlg->StylesChanged());
        QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
    });
    // Execute returns true on OK and writes the file.
    ASSERT_TRUE(sets.Execute());
    ASSERT_GT(fillCode, 1);
    QStringList expected = library;
    // Roofs takes 42 and Flat Roof 43. Both go after the Walls styles at index 6, before Doors.
    expected.insert(6, "[Roofs]=42");
    // Colour from the typed name; width 2 after one step up from 1; the fill code in place of the
    // default 3.
    expected.insert(7, QStringLiteral("  Flat Roof=16711680,0,0,2,%1,43,4,").arg(fillCode));
    expected.replace(5, "  Tag=16711680,-1,2,3,4,41,4,AB"); // the file keeps a custom marker as -1
    EXPECT_EQ(readBytes(sets.StyleFile), (expected.join("\r\n") + "\r\n").toUtf8());
    // The style chosen in the editor is the current one.
    EXPECT_EQ(sets.StyleIndex(), 43);
    EXPECT_EQ(sets.LineColor(), 16711680);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(StyleSetDialog, TypingRulesAndCancel)
{
    WhenShown<TdlgAdvStyleSet>([&](TdlgAdvStyleSet *dlg) {
        TfrmAdvStyleSet *frame = dlg->StyleFrame();
        // The root: no caption, nothing to delete, move or add.
        clickNode(frame, frame->Root());
        EXPECT_FALSE(frame->gbCaption->isVisible());
        for (QWidget *b : {frame->btnDelete, frame->btnMoveUp, frame->btnMoveDown, frame->btnAddGroup,
                           frame->btnAddStyle})
            EXPECT_FALSE(b->isEnabled());
        // The default style: read-only name, adding still possible.
        clickNode(frame, frame->Root()->child(0)->child(0));
        EXPECT_TRUE(frame->edCaption->isReadOnly());
        EXPECT_FALSE(frame->btnDelete->isEnabled());
        EXPECT_TRUE(frame->btnAddStyle->isEnabled());

        // Tag shows the marker text edit because its marker is custom.
        clickNode(frame, frame->Root()->child(1)->child(1)); // Tag, a custom marker
        EXPECT_TRUE(frame->edCustomText->isVisible());
        retype(frame->edCaption, QStringLiteral("Tag=2"));
        // The typed equals sign is dropped as it is entered.
        EXPECT_EQ(frame->edCaption->text(), QStringLiteral("Tag2"));
        retype(frame->edCustomText, QStringLiteral("1,2"));
        // The typed comma is dropped from the marker text.
        EXPECT_EQ(frame->edCustomText->text(), QStringLiteral("12"));
        retype(frame->edCustomText, QStringLiteral("ABCD"));
        // The node already holds the cut text "ABC" while the edit may still show four characters.
        EXPECT_EQ(TStyleSetTree::NodeOf(frame->Root()->child(1)->child(1))->PointText, QStringLiteral("ABC"));
        // Leaving the edit cuts its text.
        QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(frame->edCustomText, &leave);
        EXPECT_EQ(frame->edCustomText->text(), QStringLiteral("ABC"));
        // Another marker hides the text edit.
        frame->cbPointStyle->setCurrentIndex(kvpsBox);
        EXPECT_FALSE(frame->edCustomText->isVisible());
        QTest::mouseClick(dlg->btnCancel, Qt::LeftButton);
    });
    // Captured before Execute, so the comparison covers only what Cancel does.
    const QByteArray before = readBytes(sets.StyleFile);
    EXPECT_FALSE(sets.Execute());
    // Cancel leaves the list and the file as they were.
    EXPECT_EQ(sets.SetList()->Lines(), library);
    EXPECT_EQ(readBytes(sets.StyleFile), before);
}

TEST_F(StyleSetDialog, RestoreShowsTheRestoredStylesAndOKKeepsThem)
{
    // The backup holds the library; the file then loses the Doors group.
    sets.BackupStyles();
    QStringList shorter = library.mid(0, 6);
    sets.SetList()->Clear();
    sets.SetList()->Append(shorter);
    sets.SaveStyleSets();
    messages.clear();

    WhenShown<TdlgAdvStyleSet>([&](TdlgAdvStyleSet *dlg) {
        TfrmAdvStyleSet *frame = dlg->StyleFrame();
        EXPECT_EQ(frame->Root()->childCount(), 2);
        // An edit, then Restore: the tree shows the backup.
        clickNode(frame, frame->Root()->child(1));
        retype(frame->edCaption, QStringLiteral("Changed"));
        // Restore throws away the unsaved rename and reloads the tree from the backup: three
        // groups again, with Walls under its old name.
        QTest::mouseClick(dlg->btnRestore, Qt::LeftButton);
        EXPECT_EQ(frame->Root()->childCount(), 3);
        EXPECT_EQ(frame->Root()->child(1)->text(0), QStringLiteral("Walls"));
        QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
    });
    ASSERT_TRUE(sets.Execute());
    // The only message comes from Restore; saving on OK adds none.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Restore Styles: Styles have been restored from ")));
    // The list holds the restored library, and the rename never reached the file.
    EXPECT_EQ(sets.SetList()->Lines(), library);
    EXPECT_TRUE(readBytes(sets.StyleFile).contains("[Doors]=5"));
    EXPECT_FALSE(readBytes(sets.StyleFile).contains("Changed"));
}

TEST_F(StyleSetDialog, ButtonRowAndThemes)
{
    QTemporaryDir dir;
    // A dialog built directly, with its own temporary directory and without the fixture's style
    // sets.
    TdlgAdvStyleSet dlg;
    dlg.SetINIFile(dir.filePath("TallyvaneXL.ini"));
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    const int middle = dlg.pnlButtons->width() / 2;
    // Backup and Restore sit 4 pixels either side of the middle of the button panel.
    EXPECT_EQ(dlg.btnBackup->x() + dlg.btnBackup->width(), middle - 4);
    EXPECT_EQ(dlg.btnRestore->x(), middle + 4);
    EXPECT_EQ(dlg.btnRestore->toolTip(), QStringLiteral("Change to default settings"));
    EXPECT_EQ(dlg.HelpContext, 3050);
    EXPECT_EQ(dlg.StyleFrame()->PanelStyle(), tsOffice2013White);
    // Each dialog theme maps to a fixed panel style for the frame.
    struct Case
    {
        TTMSStyle theme, panel;
    } cases[] = {{tsOffice2010Black, tsOffice2003Blue}, {tsWindows8, tsOffice2010Black},
                 {tsOffice2019Gray, tsOffice2013LightGray}, {tsOffice2016Black, tsOffice2013Gray},
                 {tsOffice2007Luna, tsWindows10}};
    for (const Case &c : cases) {
        dlg.SetTheme(c.theme);
        EXPECT_EQ(dlg.StyleFrame()->PanelStyle(), c.panel) << int(c.theme);
    }
    // The tree box: tree 16 pixels narrower than the box, buttons a third of its width.
    TfrmAdvStyleSet *f = dlg.StyleFrame();
    // Tree box layout: the tree is 16 pixels narrower than the box, the move buttons end at its
    // middle and 8 pixels above its bottom, and Delete follows Add Style.
    EXPECT_EQ(f->StyleTreeView->width(), f->gbTree->width() - 16);
    EXPECT_EQ(f->btnMoveUp->x() + f->btnMoveUp->width(), f->gbTree->width() / 2);
    EXPECT_EQ(f->btnMoveDown->y() + f->btnMoveDown->height(), f->gbTree->height() - 8);
    EXPECT_EQ(f->btnDelete->x(), f->btnAddStyle->x() + f->btnAddStyle->width());
}

} // namespace

TEST_F(StyleSetDialog, ExecuteEnteredAgainWhileTheDialogShowsLeavesTheFirstDialogAlone)
{
    // Both are set inside the outer callback and checked once the outer Execute has returned.
    bool outerStillThere = false;
    bool innerResult = true;
    WhenShown<TdlgAdvStyleSet>([&](TdlgAdvStyleSet *outer) {
        WhenShown<TdlgAdvStyleSet>([&](TdlgAdvStyleSet *inner) {
            EXPECT_NE(inner, outer);
            QTest::mouseClick(inner->btnCancel, Qt::LeftButton);
        });
        // Execute called again while the first dialog is open shows a second dialog, which is
        // cancelled here.
        innerResult = sets.Execute();
        // The first dialog must still be the one held, and still visible, after the nested Execute
        // returns.
        outerStillThere = sets.StyleDialog() == outer && outer->isVisible();
        QTest::mouseClick(outer->btnOK, Qt::LeftButton);
    });
    EXPECT_TRUE(sets.Execute());
    EXPECT_FALSE(innerResult);
    EXPECT_TRUE(outerStillThere);
    // Once the outer Execute returns, no dialog is held.
    EXPECT_EQ(sets.StyleDialog(), nullptr);
}
