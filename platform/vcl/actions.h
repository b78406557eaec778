#pragma once
// The class library's actions and action lists: a QAction with the Tag and Category the program sorts and filters
// by, and its shortcut as the 16-bit value owners store; a list that owns its actions in the order they were added.

#include <QAction>
#include <QList>
#include <QObject>

#include "platform/vcl/shortcuts.h"

class TAction : public QAction
{
    Q_OBJECT

public:
    explicit TAction(const QString &caption = QString(), QObject *parent = nullptr);

    int Tag = 0;
    QString Category;

    QString Caption() const { return text(); }
    void SetCaption(const QString &caption) { setText(caption); }
    TShortCut ShortCut() const { return KeySequenceToShortCut(shortcut()); }
    void SetShortCut(TShortCut shortCut) { setShortcut(ShortCutToKeySequence(shortCut)); }
};

class TActionList : public QObject
{
    Q_OBJECT

public:
    explicit TActionList(QObject *parent = nullptr);

    // Creates an action owned by the list.
    TAction *Add(const QString &caption, const QString &category = QString(), TShortCut shortCut = 0);
    int ActionCount() const { return static_cast<int>(fActions.size()); }
    TAction *Actions(int index) const { return fActions.value(index); }

private:
    QList<TAction *> fActions;
};
