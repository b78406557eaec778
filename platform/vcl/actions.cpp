/*
 * Builds actions whose shortcuts are set from the stored 16-bit value, and a list that creates
 * them.
 */
#include "platform/vcl/actions.h"

TAction::TAction(const QString &caption, QObject *parent)
    : QAction(caption, parent)
{
}

TActionList::TActionList(QObject *parent)
    : QObject(parent)
{
}

TAction *TActionList::Add(const QString &caption, const QString &category, TShortCut shortCut)
{
    // The list is each action's parent, so deleting the list deletes its actions.
    auto *a = new TAction(caption, this);
    a->Category = category;
    a->SetShortCut(shortCut);
    // An action freed elsewhere leaves the list.
    connect(a, &QObject::destroyed, this, [this, a] { fActions.removeAll(a); });
    fActions.append(a);
    return a;
}
