/*
 * Keeps a list of file names and mirrors it into a Qt menu, with AddItem putting a name first.
 * Every change to the list or to a display setting rebuilds the menu: PopulateMenu drops every
 * action tagged with this list, then inserts fresh TMRUMenuItem actions in one of three places.
 * They go in front of fFileMenu, at the end of fFileMenu's own submenu, or inside a generated
 * submenu. A click reports the stored name through OnMRUItemClick, removing it first when
 * RemoveOnClick is set, while fInClick defers deletion of actions Qt is still dispatching. Load
 * and Save keep the list in the registry as values F0, F1 and on.
 */
#include "ui/mru_list.h"

#include "platform/common/scope_guard.h"
#include "platform/registry/registry.h"

#include <QApplication>
#include <QDebug>

namespace {

constexpr int kMaxEntries = 255; // the maximum is a byte

// Drops the first folder of dir ("a\b\" becomes "...\b\"), keeping a leading separator.
QString cutFirstDirectory(QString dir, QChar sep)
{
    const bool root = dir.startsWith(sep);
    if (root)
        dir.remove(0, 1);
    const QString dots = QStringLiteral("...") + sep;
    if (dir.startsWith(dots))
        dir.remove(0, 4);
    // With sep '\', "\a\b\c\" becomes "\...\b\c\", then "\...\c\", then "\...\"; without a leading
    // separator, "...\" becomes empty.
    const qsizetype p = dir.indexOf(sep);
    dir = p >= 0 ? dots + dir.mid(p + 1) : QString();
    return root ? sep + dir : dir;
}

QMenu *menuHolding(QAction *item)
{
    if (!item)
        return nullptr;
    for (QObject *o : item->associatedObjects())
        if (auto *menu = qobject_cast<QMenu *>(o))
            return menu;
    return nullptr;
}

bool hasChildren(QAction *item)
{
    return item && item->menu() && !item->menu()->actions().isEmpty();
}

// Names compare without regard to case, as Windows file names do.
qsizetype indexOfName(const QStringList &items, const QString &name)
{
    for (qsizetype i = 0; i < items.size(); ++i)
        if (items.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void insertAt(QMenu *menu, int position, QAction *item)
{
    const QList<QAction *> actions = menu->actions();
    // A position at or past the end passes nullptr, which appends.
    menu->insertAction(position < actions.size() ? actions.at(position) : nullptr, item);
}

} // namespace

QString MinimizeName(const QString &fileName, const QFontMetrics &metrics, int maxWidth)
{
    // Backslash is the separator unless the name has a forward slash and no backslash.
    const QChar sep = fileName.contains(QLatin1Char('\\')) || !fileName.contains(QLatin1Char('/'))
                          ? QLatin1Char('\\')
                          : QLatin1Char('/');
    const qsizetype slash = fileName.lastIndexOf(sep);
    QString dir = fileName.left(slash + 1);
    const QString name = fileName.mid(slash + 1);
    QString drive;
    if (dir.size() >= 2 && dir.at(1) == QLatin1Char(':')) {
        drive = dir.left(2);
        dir = dir.mid(2);
    }
    QString result = fileName;
    const QString rootDots = sep + QStringLiteral("...") + sep;
    // Folders are cut from the front until the name fits or nothing is left to cut, so the result
    // can still be too wide. "C:\a\b\f.txt" shrinks to "C:\...\b\f.txt", then "C:\...\f.txt",
    // "...\f.txt" and last "f.txt".
    while ((!dir.isEmpty() || !drive.isEmpty()) && metrics.horizontalAdvance(result) > maxWidth) {
        if (dir == rootDots) {
            drive.clear();
            dir = QStringLiteral("...") + sep;
        } else if (dir.isEmpty()) {
            drive.clear();
        } else {
            dir = cutFirstDirectory(dir, sep);
        }
        result = drive + dir + name;
    }
    return result;
}

// ---------------------------------------------------------------------------------------------------------------

TMRUMenuItem::TMRUMenuItem(TMRUFileList *list, const QString &caption, QObject *parent)
    : QAction(caption, parent), fList(list)
{
    // PopulateMenu relies on this to make its separator from a "-" caption.
    if (caption == QLatin1String("-"))
        setSeparator(true);
}

// ---------------------------------------------------------------------------------------------------------------

TMRUFileList::TMRUFileList(QObject *owner)
    : QObject(owner)
{
}

TMRUFileList::~TMRUFileList()
{
    // A failed save is logged and not rethrown, so destruction goes on to clear the menu.
    if (AutoSave) {
        try {
            Save();
        } catch (const Exception &e) {
            qWarning().noquote() << e.Message();
        }
    }
    RemoveAllItems();
}

void TMRUFileList::Loaded()
{
    if (AutoSave && !fLoaded)
        Load();
    fLoaded = true;
}

void TMRUFileList::trim()
{
    // Entries drop from the end of the list.
    while (fItems.size() > fMaximum)
        fItems.removeLast();
}

void TMRUFileList::SetMaximum(int value)
{
    // The count is clamped to 0..255. The menu is rebuilt only when entries were cut: with 10
    // entries, SetMaximum(4) drops six.
    value = std::clamp(value, 0, kMaxEntries);
    if (value == fMaximum)
        return;
    fMaximum = value;
    if (fItems.size() > fMaximum) {
        trim();
        PopulateMenu();
    }
}

void TMRUFileList::SetUseSubmenu(bool value)
{
    if (value == fUseSubmenu)
        return;
    // The items come out of the menu in the shape they were put in.
    RemoveAllItems();
    fUseSubmenu = value;
    PopulateMenu();
}

void TMRUFileList::SetInsertSeparator(bool value)
{
    if (value == fInsertSeparator)
        return;
    fInsertSeparator = value;
    PopulateMenu();
}

void TMRUFileList::SetSubmenuName(const QString &value)
{
    if (value == fSubmenuName)
        return;
    fSubmenuName = value;
    if (fUseSubmenu)
        PopulateMenu();
}

void TMRUFileList::SetMaxCaptionWidth(int value)
{
    if (value == fMaxCaptionWidth)
        return;
    fMaxCaptionWidth = value;
    PopulateMenu();
}

void TMRUFileList::SetFileMenu(QAction *item)
{
    if (item == fFileMenu)
        return;
    // The items leave the old place first, because RemoveAllItems finds them through fFileMenu.
    RemoveAllItems();
    fFileMenu = item;
    PopulateMenu();
}

void TMRUFileList::AddItem(const QString &aFile)
{
    InsertItem(0, aFile);
}

void TMRUFileList::InsertItem(int Index, const QString &aFile)
{
    // A name already listed, in any case, moves to the front whatever Index asks and keeps its
    // stored spelling. A new name goes at Index clamped to the list, so with two entries Index 5
    // appends.
    const qsizetype found = indexOfName(fItems, aFile);
    if (found >= 0)
        fItems.move(found, 0);
    else
        fItems.insert(std::clamp<qsizetype>(Index, 0, fItems.size()), aFile);
    trim();
    if (!fInhibitUpdate)
        PopulateMenu();
}

void TMRUFileList::ReplaceItem(const QString &OldItem, const QString &NewItem)
{
    const qsizetype found = indexOfName(fItems, OldItem);
    if (found < 0)
        return;
    fItems[found] = NewItem;
    if (!fInhibitUpdate)
        PopulateMenu();
}

void TMRUFileList::RemoveItem(const QString &aFile)
{
    const qsizetype found = indexOfName(fItems, aFile);
    if (found < 0)
        return;
    fItems.removeAt(found);
    PopulateMenu();
}

void TMRUFileList::AddStringList(const QStringList &list)
{
    // fInhibitUpdate skips the rebuild per name, and one rebuild follows. Each name goes to the
    // front, so ["x", "y"] ends as y, x; InsertStrings below gives the same order.
    fInhibitUpdate = true;
    for (const QString &name : list)
        AddItem(name);
    fInhibitUpdate = false;
    PopulateMenu();
}

void TMRUFileList::InsertStrings(const QStringList &list)
{
    fInhibitUpdate = true;
    for (const QString &name : list)
        InsertItem(0, name);
    fInhibitUpdate = false;
    PopulateMenu();
}

QMenu *TMRUFileList::placeMenu() const
{
    if (!fFileMenu)
        return nullptr;
    // A fFileMenu with a non-empty submenu receives the items at that submenu's end; otherwise
    // they go into the menu that holds fFileMenu.
    return hasChildren(fFileMenu) ? fFileMenu->menu() : menuHolding(fFileMenu);
}

void TMRUFileList::dropItem(QAction *item)
{
    for (QObject *o : item->associatedObjects())
        if (auto *menu = qobject_cast<QMenu *>(o))
            menu->removeAction(item);
    // Inside a click Qt still holds the clicked item: it goes once the click has been handled.
    if (fInClick)
        item->deleteLater();
    else
        delete item;
}

void TMRUFileList::RemoveAllItems()
{
    // Only actions whose List() is this list are removed, so other actions in the same menus stay.
    // The generated submenu is emptied, detached and deleted, later when inside a click.
    if (fSubmenuItem) {
        if (QMenu *sub = fSubmenuItem->menu()) {
            for (QAction *a : sub->actions())
                if (auto *entry = qobject_cast<TMRUMenuItem *>(a); entry && entry->List() == this)
                    dropItem(entry);
            fSubmenuItem->setMenu(nullptr);
            if (fInClick)
                sub->deleteLater();
            else
                delete sub;
        }
    }
    // Every item of this list goes, the separator and the submenu included, wherever the item had put them (an
    // item that gained children since holds them now).
    QList<QMenu *> places;
    if (fFileMenu) {
        if (fFileMenu->menu())
            places.append(fFileMenu->menu());
        if (QMenu *parent = menuHolding(fFileMenu))
            places.append(parent);
    }
    for (QMenu *place : places)
        for (QAction *a : place->actions())
            if (auto *item = qobject_cast<TMRUMenuItem *>(a); item && item->List() == this)
                dropItem(item);
    fSubmenuItem = nullptr;
    fAddMenu = nullptr;
}

void TMRUFileList::PopulateMenu()
{
    // The hook runs first on every rebuild, even when there is no file menu or no entry.
    if (OnPopulateMenu)
        OnPopulateMenu(this);
    if (!fFileMenu)
        return;
    RemoveAllItems();
    if (fItems.isEmpty())
        return;
    QMenu *place = placeMenu();
    if (!place)
        return;
    // In the parent menu the position is fFileMenu's own index, so the separator, submenu or
    // entries go in front of it, each insert moving on one place.
    int position = hasChildren(fFileMenu) ? static_cast<int>(place->actions().size())
                                          : static_cast<int>(place->actions().indexOf(fFileMenu.data()));
    if (fInsertSeparator)
        insertAt(place, position++, new TMRUMenuItem(this, QStringLiteral("-"), place));
    if (fUseSubmenu) {
        auto *sub = new TMRUMenuItem(this, fSubmenuName, place);
        sub->setProperty("HelpContext", HelpContext);
        sub->setMenu(new QMenu(fSubmenuName, place));
        insertAt(place, position, sub);
        fSubmenuItem = sub;
        fAddMenu = sub->menu();
        // Entries then go into the new submenu from its top.
        position = 0;
    } else {
        fAddMenu = place;
    }
    const QFontMetrics metrics(QApplication::font("QMenu"));
    for (int i = 0; i < fItems.size(); ++i) {
        // Item 3 naming "C:\x.txt" gets "&3 C:\x.txt", its digit an accelerator. A minimized
        // caption drops that prefix, which stays in FullCaption.
        const QString full = QLatin1Char('&') + QString::number(i + 1) + QLatin1Char(' ') + fItems.at(i);
        auto *item = new TMRUMenuItem(this, QString(), fAddMenu);
        item->ItemNumber = i + 1;
        item->FullCaption = full;
        item->setText(fMaxCaptionWidth != 0 ? MinimizeName(fItems.at(i), metrics, fMaxCaptionWidth) : full);
        connect(item, &QAction::triggered, this, [this, item] { click(item); });
        insertAt(fAddMenu, position++, item);
    }
}

void TMRUFileList::click(TMRUMenuItem *item)
{
    const int index = item->ItemNumber - 1;
    // An item number outside the list is ignored.
    if (index < 0 || index >= fItems.size())
        return;
    // The name first: the rebuild takes the clicked item out of the menu.
    const QString name = fItems.at(index);
    // fInClick holds through the rebuild and the handler, so items dropped then are deleted later
    // and the clicked item stays valid for OnMRUItemClick.
    const tvxl::Temporarily<bool> inClick(fInClick, true);
    if (RemoveOnClick) {
        fItems.removeAt(index);
        PopulateMenu();
    }
    if (OnMRUItemClick)
        OnMRUItemClick(item, name);
}

bool TMRUFileList::Load()
{
    if (AutoSaveName.isEmpty() || AutoSaveKey.isEmpty())
        return false;
    TRegistry reg;
    QStringList items;
    // A missing key loads an empty list and still returns true; values come in GetValueNames
    // order, and values holding no text are skipped. The method returns false only when the name
    // or key is empty.
    if (reg.OpenKeyReadOnly(QLatin1Char('\\') + AutoSaveName + QLatin1Char('\\') + AutoSaveKey)) {
        for (const QString &name : reg.GetValueNames()) {
            try {
                items.append(reg.ReadString(name));
            } catch (const ERegistryException &) {
                // A value that holds no text names no file.
            }
        }
    }
    fItems = items;
    PopulateMenu();
    return true;
}

bool TMRUFileList::Save()
{
    if (AutoSaveName.isEmpty() || AutoSaveKey.isEmpty())
        return false;
    TRegistry reg;
    if (!reg.OpenKey(QLatin1Char('\\') + AutoSaveName, true))
        return false;
    // The key is deleted and recreated under AutoSaveName, so no value from a longer earlier list
    // remains; three entries are written as F0, F1 and F2.
    reg.DeleteKey(AutoSaveKey);
    if (!reg.OpenKey(AutoSaveKey, true))
        return false;
    for (int i = 0; i < fItems.size(); ++i)
        reg.WriteString(QLatin1Char('F') + QString::number(i), fItems.at(i));
    reg.CloseKey();
    return true;
}
