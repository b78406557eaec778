/*
 * Checks the recently used file list. The table tests check how entries are ordered and capped.
 * The menu tests check where entries land in a menu. Other tests cover how long paths are
 * shortened for captions, what a click hands to the handler, and how the list is stored under a
 * registry key. Table cases each build a fresh list and compare Items() with the expected order,
 * newest first. The menu tests share a fixture whose File menu holds Open, a placeholder action
 * and Exit, and read the result back as captions. The storage test depends on a list with
 * AutoSaveName set writing itself out when destroyed, then reads that key back through TRegistry.
 */
#include "ui/mru_list.h"

#include "platform/registry/registry.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenuBar>
#include <QPointer>
#include <QTest>

namespace {

// Turns Latin-1 literals into a QStringList, so each expected list in the tables fits on one line.
QStringList names(std::initializer_list<const char *> list)
{
    QStringList out;
    for (const char *n : list)
        out << QString::fromLatin1(n);
    return out;
}

// Flattens a menu into its texts, with "-" for each separator, so a whole menu layout can be
// compared in one EXPECT_EQ.
QStringList captions(const QMenu *menu)
{
    QStringList out;
    for (const QAction *a : menu->actions())
        out << (a->isSeparator() ? u"-"_qs : a->text());
    return out;
}

TEST(MRUList, MovesAndMaximumByTable)
{
    // Name matching ignores case: "c:\\ONE" finds "C:\\One", moves it to the top and keeps the
    // stored spelling. InsertItem of a known name ("A" against "a") also moves it to the top
    // instead of using the index. ReplaceItem and RemoveItem of unknown names ("zz", "q") change
    // nothing, and "B" removes "b".
    const struct {
        const char *name;
        std::function<void(TMRUFileList &)> act;
        QStringList expected;
    } cases[] = {
        {"six names into five", [](TMRUFileList &l) { for (const char *n : {"a", "b", "c", "d", "e", "f"}) l.AddItem(QString::fromLatin1(n)); },
         names({"f", "e", "d", "c", "b"})},
        {"a known name in other case moves up and keeps its spelling",
         [](TMRUFileList &l) { l.AddStringList(names({"C:\\One", "C:\\Two", "C:\\Three"})); l.AddItem(u"c:\\ONE"_qs); },
         names({"C:\\One", "C:\\Three", "C:\\Two"})},
        {"string lists add in order, the last on top", [](TMRUFileList &l) { l.AddStrings(names({"a", "b", "c"})); },
         names({"c", "b", "a"})},
        {"insert puts new names at the index", [](TMRUFileList &l) { l.AddStrings(names({"a", "b", "c"})); l.InsertItem(2, u"x"_qs); },
         names({"c", "b", "x", "a"})},
        {"insert of a known name still moves it to the top",
         [](TMRUFileList &l) { l.AddStrings(names({"a", "b", "c"})); l.InsertItem(2, u"A"_qs); }, names({"a", "c", "b"})},
        {"insert strings", [](TMRUFileList &l) { l.InsertStrings(names({"a", "b"})); }, names({"b", "a"})},
        {"replace in place", [](TMRUFileList &l) { l.AddStrings(names({"a", "b", "c"})); l.ReplaceItem(u"b"_qs, u"B2"_qs); l.ReplaceItem(u"zz"_qs, u"y"_qs); },
         names({"c", "B2", "a"})},
        {"remove", [](TMRUFileList &l) { l.AddStrings(names({"a", "b", "c"})); l.RemoveItem(u"B"_qs); l.RemoveItem(u"q"_qs); },
         names({"c", "a"})},
        {"a lower maximum keeps the first entries", [](TMRUFileList &l) { l.AddStrings(names({"a", "b", "c", "d", "e"})); l.SetMaximum(3); },
         names({"e", "d", "c"})},
    };
    // Each case gets a new list so no case sees another's entries; the first case shows the
    // default maximum is five, since a..f leaves f..b.
    for (const auto &c : cases) {
        TMRUFileList list;
        c.act(list);
        EXPECT_EQ(list.Items(), c.expected) << c.name;
    }
}

// Width 100000 returns the path unchanged. At exactly the width of the shorter form, the leading
// folders after the root become "...", and the last folder and the file name stay. Width 1 leaves
// only the file name. The last line shows the same rule for "/"-separated paths.
TEST(MRUList, MinimizedNamesDropFoldersFromTheLeft)
{
    // Measures with the QMenu font so the widths match the ones the menu captions are shortened
    // against.
    const QFontMetrics fm(QApplication::font("QMenu"));
    const QString path = u"C:\\Projects\\Harbour Road\\Drawings\\Level 2 plan.pdf"_qs;
    EXPECT_EQ(MinimizeName(path, fm, 100000), path);
    const QString tight = MinimizeName(path, fm, fm.horizontalAdvance(u"C:\\...\\Drawings\\Level 2 plan.pdf"_qs));
    EXPECT_EQ(tight, u"C:\\...\\Drawings\\Level 2 plan.pdf"_qs);
    EXPECT_EQ(MinimizeName(path, fm, 1), u"Level 2 plan.pdf"_qs);
    EXPECT_EQ(MinimizeName(u"/srv/plans/jobs/a.tif"_qs, fm, fm.horizontalAdvance(u"/.../jobs/a.tif"_qs)),
              u"/.../jobs/a.tif"_qs);
}

// Fixture menu: Open, then the placeholder action "Recent", then Exit. The list is inserted around
// the placeholder.
class MRUMenuTest : public ::testing::Test
{
protected:
    MRUMenuTest()
    {
        fileMenu = bar.addMenu(u"&File"_qs);
        fileMenu->addAction(u"Open"_qs);
        placeholder = fileMenu->addAction(u"Recent"_qs);
        fileMenu->addAction(u"Exit"_qs);
        // With width 0 the other tests see full captions, and AutoSave off keeps these lists from
        // writing to the registry when the fixture goes.
        list.SetMaxCaptionWidth(0);
        list.AutoSave = false;
    }
    // Opens the menu as a user would and clicks the item with that text.
    void clickItem(QMenu *menu, const QString &text)
    {
        // The menu must be shown and exposed before actionGeometry gives a point the mouse click
        // can hit.
        menu->popup(QPoint(10, 10));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        QAction *target = nullptr;
        for (QAction *a : menu->actions())
            if (a->text() == text)
                target = a;
        // ASSERT here only leaves this helper, so the calling test continues after a missing item
        // unless it checks for failures.
        ASSERT_NE(target, nullptr) << qPrintable(text);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(target).center());
    }
    QMenuBar bar;
    QMenu *fileMenu;
    QAction *placeholder;
    TMRUFileList list;
};

// OnPopulateMenu counts rebuilds: AddStrings of two names rebuilds twice. By default the entries
// go just before the placeholder, after a separator, numbered "&1" for the newest. ADDMenu reports
// the menu that holds them.
TEST_F(MRUMenuTest, EntriesGoWhereTheFileMenuItemIsAndAreRebuiltOnChanges)
{
    int populated = 0;
    list.OnPopulateMenu = [&](void *) { ++populated; };
    list.SetFileMenu(placeholder);
    list.AddStrings(names({"a.tif", "b.pdf"}));
    // An item without children: the entries go into its menu at its own place.
    EXPECT_EQ(captions(fileMenu), names({"Open", "-", "&1 b.pdf", "&2 a.tif", "Recent", "Exit"}));
    EXPECT_EQ(list.ADDMenu(), fileMenu);
    EXPECT_EQ(populated, 2);

    // The setter rebuilds only on the next change, so the AddItem below is what drops the
    // separator and moves a.tif to the top.
    list.SetInsertSeparator(false);
    list.AddItem(u"a.tif"_qs);
    EXPECT_EQ(captions(fileMenu), names({"Open", "&1 a.tif", "&2 b.pdf", "Recent", "Exit"}));

    // In submenu mode the entries go into one submenu item that takes their place before the
    // placeholder, and ADDMenu then returns that submenu.
    list.SetUseSubmenu(true);
    list.SetSubmenuName(u"Reopen drawing"_qs);
    EXPECT_EQ(captions(fileMenu), names({"Open", "Reopen drawing", "Recent", "Exit"}));
    ASSERT_NE(list.ADDMenu(), nullptr);
    EXPECT_EQ(captions(list.ADDMenu()), names({"&1 a.tif", "&2 b.pdf"}));

    // Items are taken out of the menu, the entries stay.
    list.RemoveAllItems();
    EXPECT_EQ(captions(fileMenu), names({"Open", "Recent", "Exit"}));
    EXPECT_EQ(list.Items().size(), 2);
}

// When the placeholder has its own menu, a separator and a submenu with the default caption
// "Reopen" are appended to that menu, and the File menu is left alone.
TEST_F(MRUMenuTest, AnItemWithChildrenTakesTheEntriesAtItsEnd)
{
    QMenu recent;
    recent.addAction(u"Clear list"_qs);
    placeholder->setMenu(&recent);
    list.SetFileMenu(placeholder);
    list.SetUseSubmenu(true);
    list.AddStrings(names({"a.tif"}));
    EXPECT_EQ(captions(&recent), names({"Clear list", "-", "Reopen"}));
    EXPECT_EQ(captions(fileMenu), names({"Open", "Recent", "Exit"}));
    // Rebuilding does not pile up separators.
    list.AddItem(u"b.tif"_qs);
    list.AddItem(u"c.tif"_qs);
    EXPECT_EQ(captions(&recent), names({"Clear list", "-", "Reopen"}));
    EXPECT_EQ(captions(list.ADDMenu()), names({"&1 c.tif", "&2 b.tif", "&3 a.tif"}));
    // Detaching the list removes both the separator and the submenu it added, and leaves the
    // menu's own item.
    list.SetFileMenu(nullptr);
    EXPECT_EQ(captions(&recent), names({"Clear list"}));
    // Unlinks the local menu from the fixture's placeholder before that menu goes out of scope.
    placeholder->setMenu(nullptr);
}

// Changing the width rebuilds the entries at once. The width here fits only "C:\\...\\Level 2
// plan.pdf", so Projects, Harbour Road and Drawings are all dropped. The shortened text carries no
// "&1 " prefix, while FullCaption keeps both the prefix and the whole path. Index 2 skips Open and
// the separator.
TEST_F(MRUMenuTest, CaptionsAreShortenedToTheirWidth)
{
    list.SetFileMenu(placeholder);
    list.AddItem(u"C:\\Projects\\Harbour Road\\Drawings\\Level 2 plan.pdf"_qs);
    const QFontMetrics fm(QApplication::font("QMenu"));
    list.SetMaxCaptionWidth(fm.horizontalAdvance(u"C:\\...\\Level 2 plan.pdf"_qs));
    const auto *entry = qobject_cast<TMRUMenuItem *>(fileMenu->actions().at(2));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->text(), u"C:\\...\\Level 2 plan.pdf"_qs);
    EXPECT_EQ(entry->FullCaption, u"&1 C:\\Projects\\Harbour Road\\Drawings\\Level 2 plan.pdf"_qs);
    EXPECT_EQ(entry->ItemNumber, 1);
}

// Both modes run on the same list: without RemoveOnClick a click leaves the order unchanged, and
// with it the clicked name is removed and the menu is renumbered.
TEST_F(MRUMenuTest, AClickHandsOverTheNameAndALiveItem)
{
    list.SetFileMenu(placeholder);
    list.AddStrings(names({"a.tif", "b.pdf", "c.dxf"}));
    for (bool removeOnClick : {false, true}) {
        list.RemoveOnClick = removeOnClick;
        QString clicked;
        QString senderCaption;
        list.OnMRUItemClick = [&](QObject *sender, const QString &name) {
            clicked = name;
            // The item the handler gets is still a whole object.
            senderCaption = qobject_cast<TMRUMenuItem *>(sender)->FullCaption;
        };
        clickItem(fileMenu, u"&2 b.pdf"_qs);
        EXPECT_EQ(clicked, u"b.pdf"_qs) << removeOnClick;
        EXPECT_EQ(senderCaption, u"&2 b.pdf"_qs) << removeOnClick;
        // Runs any deferred deletions the click queued, so the checks below see the menu after
        // they take effect.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (removeOnClick) {
            EXPECT_EQ(list.Items(), names({"c.dxf", "a.tif"}));
            EXPECT_EQ(captions(fileMenu), names({"Open", "-", "&1 c.dxf", "&2 a.tif", "Recent", "Exit"}));
        } else {
            EXPECT_EQ(list.Items(), names({"c.dxf", "b.pdf", "a.tif"}));
        }
    }
}

// A list without AutoSaveName has nowhere to store, so Load and Save both return false.
TEST(MRUStorage, SavesAndLoadsThroughTheRegistry)
{
    {
        TMRUFileList empty;
        EXPECT_FALSE(empty.Load());
        EXPECT_FALSE(empty.Save());
    }
    {
        TMRUFileList list;
        list.AutoSaveName = u"Software\\Quarnstead\\Test MRU"_qs;
        list.AddStrings(names({"a.tif", "b.pdf", "c.dxf"}));
        list.RemoveItem(u"b.pdf"_qs);
    } // saved when it goes
    {
        TRegistry reg;
        // The names are written as F0, F1, ... newest first, under an "MRU Items" subkey of
        // AutoSaveName. F1 is therefore a.tif, and b.pdf is gone because it was removed before the
        // save.
        ASSERT_TRUE(reg.OpenKeyReadOnly(u"\\Software\\Quarnstead\\Test MRU\\MRU Items"_qs));
        EXPECT_EQ(reg.GetValueNames(), names({"F0", "F1"}));
        EXPECT_EQ(reg.ReadString(u"F1"_qs), u"a.tif"_qs);
    }
    TMRUFileList loaded;
    loaded.AutoSaveName = u"Software\\Quarnstead\\Test MRU"_qs;
    loaded.AddItem(u"stale"_qs);
    // Loaded reads the stored names and replaces what the list already held, so "stale"
    // disappears.
    loaded.Loaded();
    EXPECT_EQ(loaded.Items(), names({"c.dxf", "a.tif"}));
    // With no key a Load fails and leaves the items in place.
    loaded.AutoSaveKey.clear();
    EXPECT_FALSE(loaded.Load());
    EXPECT_EQ(loaded.Items(), names({"c.dxf", "a.tif"}));
    // Keeps this list from saving again when it is destroyed.
    loaded.AutoSave = false;
}

} // namespace
