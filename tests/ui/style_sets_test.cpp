/*
 * Tests TNXWAdvStyleSet, which loads and owns the style line list, against files written into a
 * temporary directory. It covers selection by number, default values, load warnings, menus, flat
 * lists, the tree combo, palette sizing, save policy, save failures, and backup and restore.
 * load() writes the lines and asserts that LoadStyleSets succeeds. The fixture records each
 * message's caption, text and type and answers mrOk. TearDown clears the rewrite fault hook so an
 * injected failure cannot reach the next test.
 */
#include "ui/style_sets.h"

#include "platform/ini/safe_rewrite.h"
#include "platform/uipack/controls.h"
#include "platform/vcl/image_list.h"
#include "ui/style_palette.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QMenu>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

// One captured message, so tests can check its caption, text and type.
struct Message
{
    QString caption, text;
    TMsgDlgType type;
};

QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Truncates any earlier content and ends each line with CRLF.
void writeLines(const QString &path, const QStringList &lines)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    for (const QString &l : lines)
        f.write(l.toUtf8() + "\r\n");
}

// A small library: the default group and style, a group Walls with two styles, a group Doors with one.
const QStringList library = {
    "[Default]=0",
    "  Default=0,0,0,1,2,1",
    "[Walls]=2",
    "  Exterior Wall=255,0,1,2,3,7,4,",
    "  Interior Wall=65280,3,0,1,1,8,4,",
    "[Doors]=5",
    "  Door Tag=16711680,-1,0,1,4,9,4,DR",
};

class StyleSets : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sets.StyleFile = dir.filePath("StyleSets.ini");
        sets.OnMessage = [this](const QString &ACaption, const QString &AMessage, TMsgDlgType AType, TMsgDlgButtons,
                                qint32, TMsgDlgBtn, qint32 &AResult, void *) {
            messages.append({ACaption, AMessage, AType});
            AResult = mrOk;
        };
    }
    void TearDown() override { SetRewriteFaultHook({}); }
    // An ASSERT in a void helper only leaves the helper, so the calling test carries on after a
    // failed load.
    void load(const QStringList &lines)
    {
        writeLines(sets.StyleFile, lines);
        ASSERT_TRUE(sets.LoadStyleSets());
    }

    QTemporaryDir dir;
    TNXWAdvStyleSet sets;
    QList<Message> messages;
};

TEST_F(StyleSets, SelectingByNumber)
{
    // Number 2 belongs to a group before any style carries it; 4 is carried by no line (a deleted style); 8 is
    // used twice (reused by a hand edit): the first style line wins.
    load({"[Default]=0", "  Default=0,0,0,1,2,1", "[Walls]=2", "  Wall=255,0,1,2,3,7,4,", "  Glass=65280,3,0,1,1,8,4,",
          "  Copy=1,1,1,1,1,8,4,", "  Tag=16711680,-1,2,3,4,9,4,ABC", "  Late=5,0,0,1,4,2,4,"});
    struct Case
    {
        int asked;
        int selectedLine;
        TNXWStyleInfo style;
    };
    // Each case gives the list position selected and the resulting record. Numbers no style line
    // carries, including 0, fall back to the default style at position 1.
    const Case cases[] = {
        {1, 1, {1, 0, kvpsCross, 0, 1, 2, ""}},
        {7, 3, {7, 255, kvpsCross, 1, 2, 3, ""}},
        {8, 4, {8, 65280, kvpsCircle, 0, 1, 1, ""}},
        {9, 6, {9, 16711680, kvpsCustom, 2, 3, 4, "ABC"}},
        {2, 7, {2, 5, kvpsCross, 0, 1, 4, ""}},     // the style numbered 2, never the group numbered 2
        {0, 1, {1, 0, kvpsCross, 0, 1, 2, ""}},     // the default group's number: the default style
        {4, 1, {1, 0, kvpsCross, 0, 1, 2, ""}},     // deleted: the default style
        {999, 1, {1, 0, kvpsCross, 0, 1, 2, ""}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.asked);
        sets.SetStyleIndex(c.asked);
        EXPECT_EQ(sets.SelectedPosition(), c.selectedLine);
        EXPECT_EQ(sets.CurrentStyle(), c.style);
        EXPECT_EQ(sets.StyleIndex(), c.style.StyleIndex);
    }
    sets.SetStyleIndex(9);
    EXPECT_EQ(sets.StyleName(), QStringLiteral("  Tag"));
    // A negative number changes nothing.
    sets.SetStyleIndex(-1);
    // Position 6 is Tag, left over from the earlier SetStyleIndex(9). MaxIndex is 9, the highest
    // number in the file.
    EXPECT_EQ(sets.SelectedPosition(), 6);
    EXPECT_EQ(sets.MaxIndex(), 9);
}

TEST_F(StyleSets, DefaultStyleAndPointTexts)
{
    load(library);
    // The default style's number is 1, its fill field is 2 and its width is 1.
    EXPECT_EQ(sets.DefaultStyleIndex(), 1);
    EXPECT_EQ(sets.DefaultFillStyle(), 2);
    EXPECT_EQ(sets.DefaultLineWidth(), 1);
    EXPECT_EQ(sets.GetPointText(9), QStringLiteral("DR"));
    EXPECT_EQ(sets.GetPointText(7), QString());
    EXPECT_EQ(sets.GetPointText(5), QString()); // a group's number
    EXPECT_EQ(sets.GetPointText(77), QString());

    // Without a file: the built-in default set, no message.
    TNXWAdvStyleSet none;
    ASSERT_TRUE(none.LoadStyleSets());
    EXPECT_EQ(none.SetList()->Lines(), (QStringList{"[Default]=0", "  Default=0,0,0,1,2,1"}));
    none.SetStyleIndex(5);
    // Any number falls back to the only style, number 1, with fill 2.
    EXPECT_EQ(none.StyleIndex(), 1);
    EXPECT_EQ(none.FillStyle(), 2);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(StyleSets, LoadingSaysWhatWasSkipped)
{
    // Both malformed lines are named in one warning and counted in LoadReport.
    load({"[Default]=0", "  Default=0,0,0,1,2,1", "garbage line", "[Open", "  A=1,0,0,1,4,0,4,"});
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].caption, QStringLiteral("Style Sets"));
    EXPECT_EQ(messages[0].type, mtWarning);
    EXPECT_TRUE(messages[0].text.contains(QStringLiteral("garbage line")));
    EXPECT_TRUE(messages[0].text.contains(QStringLiteral("[Open")));
    EXPECT_EQ(sets.LoadReport().SkippedLines.size(), 2);
    // The skipped lines stay in the file until the user saves.
    EXPECT_TRUE(readBytes(sets.StyleFile).contains("garbage line"));
    // Only readable lines reach the list. The style numbered 0 in the file is listed with number
    // 2.
    EXPECT_EQ(sets.SetList()->Lines(), (QStringList{"[Default]=0", "  Default=0,0,0,1,2,1", "  A=1,0,0,1,4,2,4,"}));
}

TEST_F(StyleSets, MenuLayoutDefaultStyleAndRebuilds)
{
    QAction change(QStringLiteral("Change Styles..."));
    // The action is owned by the test; CreateMenu places it after a separator.
    sets.SetChangeStylesAction(&change);
    QList<int> clicked;
    sets.OnStyleMenuClick = [&](int n, QObject *) { clicked << n; };

    // The built-in set: the one style at the top level, the default at position 1, then "-" and the action.
    QMenu menu;
    sets.LoadStyleSets();
    sets.CreateMenu(&menu);
    QList<QAction *> items = menu.actions();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0]->text(), QStringLiteral("Default"));
    EXPECT_EQ(items[0]->data().toInt(), 1);
    EXPECT_TRUE(items[1]->isSeparator());
    EXPECT_EQ(items[2], &change);
    EXPECT_EQ(sets.DefaultStyleIndex(), 1);

    // A library: groups other than the first become submenus with their number as tag.
    load(library);
    // Rebuilding into the same menu replaces the earlier items instead of adding to them.
    sets.CreateMenu(&menu);
    items = menu.actions();
    ASSERT_EQ(items.size(), 5);
    EXPECT_EQ(items[0]->text(), QStringLiteral("Default"));
    EXPECT_EQ(items[1]->text(), QStringLiteral("Walls"));
    EXPECT_EQ(items[1]->data().toInt(), 2);
    ASSERT_NE(items[1]->menu(), nullptr);
    const QList<QAction *> walls = items[1]->menu()->actions();
    ASSERT_EQ(walls.size(), 2);
    EXPECT_EQ(walls[1]->text(), QStringLiteral("Interior Wall"));
    EXPECT_EQ(walls[1]->data().toInt(), 8);
    EXPECT_EQ(items[2]->text(), QStringLiteral("Doors"));
    EXPECT_TRUE(items[3]->isSeparator());
    EXPECT_EQ(items[4], &change);

    // A third build: still one change-styles item and nothing dead behind it.
    sets.CreateMenu(&menu);
    items = menu.actions();
    ASSERT_EQ(items.size(), 5);
    EXPECT_EQ(items[4], &change);
    // Exactly the Walls and Doors submenus; no submenu from an earlier build is left as a child.
    EXPECT_EQ(menu.findChildren<QMenu *>().size(), 2);

    // Choosing an item selects the style and reports it.
    items[1]->menu()->actions()[1]->trigger();
    EXPECT_EQ(clicked, QList<int>{8});
    EXPECT_EQ(sets.StyleIndex(), 8);
    EXPECT_EQ(sets.LineColor(), 65280);
}

TEST_F(StyleSets, MenuKeepsTheOwnersLastItem)
{
    QAction change(QStringLiteral("Change Styles..."));
    sets.SetChangeStylesAction(&change);
    QMenu menu;
    menu.addAction(QStringLiteral("One"));
    menu.addAction(QStringLiteral("Two"));
    int helpClicks = 0;
    QAction *help = menu.addAction(QStringLiteral("Help"));
    help->setShortcut(QKeySequence(Qt::Key_F1));
    QObject::connect(help, &QAction::triggered, [&] { ++helpClicks; });
    load(library);
    // Each build replaces the owner's items before the last one. Help stays at the end, after the
    // change-styles action and a separator, with its shortcut and connection intact.
    for (int build = 0; build < 2; ++build) {
        SCOPED_TRACE(build);
        sets.CreateMenu(&menu);
        const QList<QAction *> items = menu.actions();
        ASSERT_EQ(items.size(), 7);
        EXPECT_EQ(items[4], &change);
        EXPECT_TRUE(items[5]->isSeparator());
        EXPECT_EQ(items[6]->text(), QStringLiteral("Help"));
        EXPECT_EQ(items[6]->shortcut(), QKeySequence(Qt::Key_F1));
        items[6]->trigger();
        EXPECT_EQ(helpClicks, build + 1);
    }
}

TEST_F(StyleSets, MenuMakesTheStyleNamedDefaultTheDefault)
{
    // A "Default" group that is not the first puts its styles at the top level; its style "Default" becomes the
    // default style.
    load({"[Main]=0", "  First=1,0,0,1,4,1,4,", "[Default]=3", "  Default=255,2,0,3,0,4,4,"});
    QMenu menu;
    sets.CreateMenu(&menu);
    EXPECT_EQ(sets.DefaultStyleIndex(), 3);
    // The default record comes from the Default line: colour 255, point field 2 read as kvpsBox,
    // width 3 and fill 0.
    EXPECT_EQ(sets.DefaultLineColor(), 255);
    EXPECT_EQ(sets.DefaultPointStyle(), kvpsBox);
    EXPECT_EQ(sets.DefaultLineWidth(), 3);
    EXPECT_EQ(sets.DefaultFillStyle(), 0);
    // No change-styles action was set here, so the menu holds only style items.
    EXPECT_EQ(menu.actions().size(), 2);
    sets.SetStyleIndex(40);
    // An unknown number falls back to the Default style's number, 4.
    EXPECT_EQ(sets.StyleIndex(), 4);
}

TEST_F(StyleSets, ListsAndTree)
{
    load(library);
    TStringList list;
    list.Add("stale");
    // The stale entry is replaced. Each tag is the line's number, whether group or style.
    sets.CreateList(list);
    EXPECT_EQ(list.Lines(), (QStringList{"Default", "Default", "Walls", "Exterior Wall", "Interior Wall", "Doors",
                                         "Door Tag"}));
    const QList<int> tags{0, 1, 2, 7, 8, 5, 9};
    for (int i = 0; i < list.Count(); ++i)
        EXPECT_EQ(list.Tag(i), tags[i]) << i;

    QComboBox combo;
    combo.addItem("stale");
    sets.CreateListEx(&combo);
    ASSERT_EQ(combo.count(), 7);
    EXPECT_EQ(combo.itemText(3), QStringLiteral("Exterior Wall"));
    EXPECT_EQ(combo.itemData(3, StyleNumberRole).toInt(), 7);
    // Style rows carry their number and indent 1.
    EXPECT_EQ(combo.itemData(3, StyleIndentRole).toInt(), 1);
    EXPECT_EQ(combo.itemText(5), QStringLiteral("Doors"));
    // Group rows carry no number, only indent 0.
    EXPECT_FALSE(combo.itemData(5, StyleNumberRole).isValid());
    EXPECT_EQ(combo.itemData(5, StyleIndentRole).toInt(), 0);

    TAdvTreeComboBox tree;
    sets.CreateListTree(&tree);
    QStandardItemModel *m = tree.Items();
    ASSERT_EQ(m->rowCount(), 1);
    QStandardItem *root = m->item(0);
    EXPECT_EQ(root->text(), QStringLiteral("Style Sets"));
    ASSERT_EQ(root->rowCount(), 3);
    EXPECT_EQ(root->child(1)->text(), QStringLiteral("Walls"));
    EXPECT_EQ(root->child(1)->data(StyleNumberRole).toInt(), 2);
    ASSERT_EQ(root->child(1)->rowCount(), 2);
    QStandardItem *tag = root->child(2)->child(0);
    EXPECT_EQ(tag->text(), QStringLiteral("Door Tag"));
    EXPECT_FALSE(tag->data(StyleIsGroupRole).toBool());
    EXPECT_EQ(tag->data(StyleInfoRole).value<TNXWStyleInfo>(),
              (TNXWStyleInfo{9, 16711680, kvpsCustom, 0, 1, 4, "DR"}));
    // The Walls group is expanded in the tree.
    EXPECT_TRUE(tree.Tree()->isExpanded(m->indexFromItem(root->child(1))));
}

TEST_F(StyleSets, PaletteWidthAndRows)
{
    struct Case
    {
        QStringList names;
        int characters;
    };
    // The candidate "Base Cabinet Run" (16, half 8) splits at the blank at 5: parts 5 and 11; one-word length 7.
    const Case cases[] = {
        {{"Cabinet", "Base Cabinet Run"}, 11},
        {{"Cabinet", "Exterior Wall Type A"}, 11},  // blanks at 9 and 14, half 10: 9 and 11
        {{"Countertops", "A B"}, 11},                 // the one-word name is the widest
        {{"X"}, 9},                                   // no name with a blank: the trimmed first line, "[Default]"
    };
    TAdvPanel panel;
    panel.resize(10, 300);
    auto *palette = new TNXWADVStylePalette(&panel);
    // h is the advance of "H" in the window's font; each expected width is characters times h plus
    // 68.
    const int h = QFontMetrics(palette->window()->font()).horizontalAdvance(QLatin1Char('H'));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.names.join('|').toStdString());
        QStringList lines{"[Default]=0"};
        for (int i = 0; i < c.names.size(); ++i)
            lines << QStringLiteral("  %1=0,0,0,1,4,%2,4,").arg(c.names[i]).arg(i + 1);
        sets.SetList()->Clear();
        sets.SetList()->Append(lines);
        sets.CreatePalette(palette);
        EXPECT_EQ(sets.StylePaletteWidth(), c.characters * h + 68);
        EXPECT_EQ(palette->width(), sets.StylePaletteWidth());
        EXPECT_EQ(palette->ButtonWidth(), sets.StylePaletteWidth());
        // The palette, its button and the parent panel all take the same width.
        EXPECT_EQ(panel.width(), sets.StylePaletteWidth());
    }

    // Rows: the name parts as they are, the first group open; an unreadable field does not stop the palette.
    load({"[Default]=0", "  Default=0,0,0,1,2,1", "[Walls]=2", "  Wall=red,0,0,1,4,7,4,"});
    sets.CreatePalette(palette);
    QTableWidget *grid = palette->Grid();
    ASSERT_EQ(grid->rowCount(), 4);
    EXPECT_EQ(grid->item(0, TNXWADVStylePalette::colCaption)->text(), QStringLiteral("[Default]"));
    // Captions keep their leading blanks.
    EXPECT_EQ(grid->item(3, TNXWADVStylePalette::colCaption)->text(), QStringLiteral("  Wall"));
    // The number column still shows 7 although the colour field "red" cannot be read.
    EXPECT_EQ(grid->item(3, TNXWADVStylePalette::colNumber)->text(), QStringLiteral("7"));
    EXPECT_FALSE(grid->isRowHidden(1));
    // Walls is closed, so its style row is hidden.
    EXPECT_TRUE(grid->isRowHidden(3));
}

TEST_F(StyleSets, SaveAndReloadPolicy)
{
    load(library);
    struct Case
    {
        const char *name;
        bool share, allowWriting;
        bool written;
    };
    // An own file is written even with AllowWriting false; a shared file only when writing is
    // allowed.
    const Case cases[] = {
        {"own file", false, false, true},
        {"shared, may write", true, true, true},
        {"shared, read only", true, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        load(library);
        sets.ShareStyles = c.share;
        sets.AllowWriting = c.allowWriting;
        sets.SetList()->Add("  Added=1,0,0,1,4,30,4,");
        sets.SaveStyleSets();
        EXPECT_EQ(readBytes(sets.StyleFile).contains("Added"), c.written);
        // Without writing, the edit is gone from the list too: it holds what the file holds.
        EXPECT_EQ(sets.SetList()->IndexOfNumber(30) >= 0, c.written);
        EXPECT_TRUE(messages.isEmpty());
        QFile::remove(sets.StyleFile);
    }
}

TEST_F(StyleSets, SaveFailuresAreReported)
{
    load(library);
    // Only the rename of the temporary file fails, with EACCES; every other step succeeds.
    SetRewriteFaultHook([](TRewriteStep step, const QString &) { return step == TRewriteStep::RenameTemp ? EACCES : 0; });
    sets.SaveStyleSets();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].caption, QStringLiteral("Save Style Sets"));
    EXPECT_EQ(messages[0].type, mtError);
    // The error goes to the handler as an error-type message with a fixed prefix.
    EXPECT_TRUE(messages[0].text.startsWith(QStringLiteral("Unable to rename temp file - ")));
    // Without a message handler the failure reaches the caller.
    sets.OnMessage = nullptr;
    EXPECT_THROW(sets.SaveStyleSets(), Exception);
}

TEST_F(StyleSets, BackupAndRestore)
{
    load(library);
    // Any backup left from an earlier run is removed, so the first restore finds none.
    const QString backup = StyleBackupFileName();
    QFile::remove(backup);

    sets.RestoreStyles();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].caption, QStringLiteral("Restore Styles"));
    EXPECT_EQ(messages[0].text, QStringLiteral("Backup file ") + backup + QStringLiteral(" does not exist."));

    sets.BackupStyles();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[1].caption, QStringLiteral("Backup Style Sets"));
    EXPECT_EQ(messages[1].text, QStringLiteral("Styles are backed up in ") + backup + QStringLiteral("."));
    EXPECT_EQ(messages[1].type, mtInformation);
    // The backup keeps the custom marker as -1.
    EXPECT_TRUE(readBytes(backup).contains("Door Tag=16711680,-1,"));

    // The file changes; restoring puts the backup back and reloads the list.
    load({"[Default]=0", "  Default=0,0,0,1,2,1"});
    // Number 9 is not in the shorter file, so the default style 1 is selected.
    sets.SetStyleIndex(9);
    EXPECT_EQ(sets.StyleIndex(), 1);
    sets.RestoreStyles();
    ASSERT_EQ(messages.size(), 3);
    EXPECT_EQ(messages[2].text, QStringLiteral("Styles have been restored from ") + backup + QStringLiteral("."));
    EXPECT_TRUE(readBytes(sets.StyleFile).contains("Door Tag"));
    EXPECT_EQ(sets.SetList()->Count(), library.size());
    sets.SetStyleIndex(9);
    // After the restore, 9 selects Door Tag again with its text.
    EXPECT_EQ(sets.PointText(), QStringLiteral("DR"));

    // A shared file this user may not write is never replaced.
    load({"[Default]=0", "  Default=0,0,0,1,2,1"});
    const QByteArray before = readBytes(sets.StyleFile);
    // The file is shared and writing has not been allowed here, so Restore warns and leaves both
    // the file and the list unchanged.
    sets.ShareStyles = true;
    sets.RestoreStyles();
    ASSERT_EQ(messages.size(), 4);
    EXPECT_EQ(messages[3].caption, QStringLiteral("Restore Styles"));
    EXPECT_EQ(messages[3].type, mtWarning);
    EXPECT_EQ(readBytes(sets.StyleFile), before);
    EXPECT_EQ(sets.SetList()->Count(), 2);
    // Once writing is allowed, the same restore replaces the file.
    sets.AllowWriting = true;
    sets.RestoreStyles();
    EXPECT_TRUE(readBytes(sets.StyleFile).contains("Door Tag"));
}

} // namespace
