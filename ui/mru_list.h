#pragma once
// A most-recently-used list of file or folder names, most recent first and at most Maximum long. It can show the
// names as numbered items of a menu (next to a given menu item, or under a submenu of its own), hand a clicked name to
// its owner, and keep the list in the registry from one use of the program to the next.

#include <QAction>
#include <QFontMetrics>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>

#include "platform/vcl/notify_event.h"

class TMRUFileList;

// One item the list puts into a menu: a separator, the submenu, or an entry with its number.
class TMRUMenuItem : public QAction
{
    Q_OBJECT

public:
    TMRUMenuItem(TMRUFileList *list, const QString &caption, QObject *parent);
    TMRUFileList *List() const { return fList; }

    QString FullCaption; // "&", the one-based number, a blank and the entry
    int ItemNumber = 0;  // one-based; 0 for the separator and the submenu

private:
    TMRUFileList *fList;
};

using TMRUClick = std::function<void(QObject *Sender, const QString &AFilename)>;

// The file name shortened to maxWidth pixels the way file menus do it: folders from the left become "...", then the
// drive goes; the name itself is never cut.
QString MinimizeName(const QString &fileName, const QFontMetrics &metrics, int maxWidth);

class TMRUFileList : public QObject
{
    Q_OBJECT

public:
    explicit TMRUFileList(QObject *owner = nullptr);
    // Saves the list when AutoSave is set (a failure can only be logged here).
    ~TMRUFileList() override;

    int Maximum() const { return fMaximum; }
    // A lower maximum drops the entries beyond it.
    void SetMaximum(int value);
    bool RemoveOnClick = true;
    bool UseSubmenu() const { return fUseSubmenu; }
    void SetUseSubmenu(bool value);
    bool InsertSeparator() const { return fInsertSeparator; }
    void SetInsertSeparator(bool value);
    QString SubmenuName() const { return fSubmenuName; }
    void SetSubmenuName(const QString &value);
    // Where the entries go: into the item's submenu when it has items, else into the item's menu at its place.
    QAction *FileMenu() const { return fFileMenu; }
    void SetFileMenu(QAction *item);
    bool AutoSave = true;
    QString AutoSaveName; // key path below HKEY_CURRENT_USER
    QString AutoSaveKey = QStringLiteral("MRU Items");
    int HelpContext = 0;
    int MaxCaptionWidth() const { return fMaxCaptionWidth; }
    void SetMaxCaptionWidth(int value);
    TMRUClick OnMRUItemClick;
    TNotifyEvent OnPopulateMenu;

    const QStringList &Items() const { return fItems; }
    // The menu that holds the entries (the submenu when one is used).
    QMenu *ADDMenu() const { return fAddMenu; }

    // Call once the owner has set the properties: loads the list when AutoSave is set.
    void Loaded();

    void AddItem(const QString &aFile);
    void InsertItem(int Index, const QString &aFile);
    void ReplaceItem(const QString &OldItem, const QString &NewItem);
    void RemoveItem(const QString &aFile);
    // AddItem for each name with one rebuild at the end: the last name ends on top.
    void AddStringList(const QStringList &list);
    void AddStrings(const QStringList &list) { AddStringList(list); }
    void InsertStrings(const QStringList &list);
    // Takes the list's items out of the menu; the entries stay.
    void RemoveAllItems();

    // Only when AutoSaveName and AutoSaveKey are both set.
    bool Load();
    bool Save();

protected:
    virtual void PopulateMenu();

private:
    void click(TMRUMenuItem *item);
    void dropItem(QAction *item);
    QMenu *placeMenu() const;
    void trim();

    int fMaximum = 5;
    bool fUseSubmenu = false;
    bool fInsertSeparator = true;
    QString fSubmenuName = QStringLiteral("Reopen");
    QPointer<QAction> fFileMenu;
    int fMaxCaptionWidth = 200;
    QStringList fItems;
    QPointer<QMenu> fAddMenu;
    QPointer<TMRUMenuItem> fSubmenuItem;
    bool fInhibitUpdate = false;
    bool fLoaded = false;
    bool fInClick = false;
};
