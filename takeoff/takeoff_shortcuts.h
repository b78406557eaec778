#pragma once
// The takeoff window's keyboard shortcuts kept between sessions: one key per action in the section "Keyboard
// Shortcuts", named after the action's caption (ampersands kept) and " Shortcut", holding the 16-bit shortcut value.
// The actions are named by a fixed table rather than by their caption of the moment, because a few actions change
// caption while the window runs and the key written must not depend on when the window was closed.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include "platform/vcl/shortcuts.h"

class TAction;
class TActionList;
class TMemIniFile;

namespace takeoff_shortcuts {

inline const QString kSection = QStringLiteral("Keyboard Shortcuts");

// One saved action: the caption its key is made of, and the other captions the same action shows at times.
struct TSavedAction
{
    QString Caption;
    QStringList OtherCaptions;
};

// The saved actions in list order.
const QList<TSavedAction> &SavedActions();

// Shortcuts that are never assigned anew: F1, Alt+F, Alt+F4, Ctrl+C, Ctrl+S, Ctrl+V, Ctrl+X, Ctrl+Num 0.
const QList<TShortCut> &ReservedShortCuts();

// The key of a saved action: its table caption and " Shortcut".
QString KeyOf(const TSavedAction &Saved);

// The action of the list that stands for a table row: the first with the row's caption or one of its other
// captions and a Tag of 0 to 999; nullptr when the list holds none.
TAction *FindAction(const TActionList &List, const TSavedAction &Saved);

// Reads every saved action's key. A stored value takes the action's place unless it is -1 or missing, out of
// 0..65535, names no key, is reserved (and not the action's own built-in shortcut) or repeats the shortcut another
// action of the list ends up with: in those cases the built-in shortcut stays.
void RestoreShortcuts(const TMemIniFile &Ini, const QString &Section, TActionList &List);
// Writes every saved action that the list holds, with its current shortcut (0 for none); an action in Kept (its
// keys put aside for a while) with the shortcut kept for it.
void SaveShortcuts(TMemIniFile &Ini, const QString &Section, const TActionList &List,
                   const QHash<const TAction *, TShortCut> &Kept = {});

} // namespace takeoff_shortcuts
