#include "takeoff/takeoff_shortcuts.h"

#include "platform/ini/ini_file.h"
#include "platform/vcl/actions.h"

#include <QHash>

#include <algorithm>

namespace takeoff_shortcuts {

namespace {

constexpr int kKeepBuiltIn = -1;
constexpr TShortCut kModifierBits = scShift | scCtrl | scAlt;

bool qualifies(const TAction *a)
{
    return a->Tag >= 0 && a->Tag < 1000;
}

// A value that is a shortcut at all: none, or one key with any of the three modifiers.
bool namesKey(int Value)
{
    if (Value == 0)
        return true;
    if (Value < 0 || Value > 0xFFFF)
        return false;
    const auto v = static_cast<TShortCut>(Value);
    if ((v & ~kModifierBits & 0xFF00) != 0)
        return false;
    const int key = v & 0xFF;
    if (key == 0 || key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU)
        return false;
    return VirtualKeyToQtKey(key) != Qt::Key_unknown;
}

} // namespace

const QList<TSavedAction> &SavedActions()
{
    static const QList<TSavedAction> rows = [] {
        QList<TSavedAction> r;
        auto add = [&r](const char *caption, QStringList others = {}) {
            r.append({QString::fromLatin1(caption), std::move(others)});
        };
        add("&Close Area/End Line");
        add("&Delete Last Point");
        add("Delete &All Points");
        add("Arc");
        add("Negative area or line");
        add("Circle");
        add("Rectangle");
        add("&Close (OK)");
        add("E&xit (Cancel)");
        add("Comment");
        add("Highlight");
        add("Positive area or line");
        add("Stop Takeoff");
        add("Select Object");
        add("Edit Selected Object", {QStringLiteral("Edit Annotation..."), QStringLiteral("Edit Annotation")});
        add("Delete Selected Object");
        add("Delete Invalid Areas", {QStringLiteral("Delete Invalid Lines")});
        add("Zoom and Pan Off");
        add("Zoom");
        add("Zoom to Selection");
        add("Restore to Full Size");
        add("Pan");
        add("Snap to Entity Pt.");
        add("Save As...");
        add("Select Entity");
        add("Cancel Edit");
        add("Finish Edit");
        add("Undo");
        add("Select Layers");
        add("90 Degree Snap");
        add("Copy Selected Object");
        add("Cancel Move");
        add("Move Selected Object");
        add("Rotate CW 90");
        add("Rotate CW 180");
        add("Flip Vertically");
        add("Flip Horizontally");
        add("Print...");
        add("Stop Copying");
        add("Show Hatches", {QStringLiteral("Hide Hatches")});
        add("Move To First Point");
        add("Repair Complex Area");
        return r;
    }();
    return rows;
}

const QList<TShortCut> &ReservedShortCuts()
{
    static const QList<TShortCut> reserved = {
        112,                  // F1
        scAlt | 'F',          // Alt+F
        scAlt | 115,          // Alt+F4
        scCtrl | 'C',         // Ctrl+C
        scCtrl | 'S',         // Ctrl+S
        scCtrl | 'V',         // Ctrl+V
        scCtrl | 'X',         // Ctrl+X
        scCtrl | 96,          // Ctrl+Num 0
    };
    return reserved;
}

QString KeyOf(const TSavedAction &Saved)
{
    return Saved.Caption + QStringLiteral(" Shortcut");
}

TAction *FindAction(const TActionList &List, const TSavedAction &Saved)
{
    for (int i = 0; i < List.ActionCount(); ++i) {
        TAction *a = List.Actions(i);
        if (qualifies(a) && (a->Caption() == Saved.Caption || Saved.OtherCaptions.contains(a->Caption())))
            return a;
    }
    return nullptr;
}

void RestoreShortcuts(const TMemIniFile &Ini, const QString &Section, TActionList &List)
{
    struct Row
    {
        TAction *Action;
        TShortCut BuiltIn;
        TShortCut Final;
        bool Stored;
    };
    QList<Row> rows;
    for (const TSavedAction &saved : SavedActions()) {
        TAction *a = FindAction(List, saved);
        if (!a)
            continue;
        const TShortCut builtIn = a->ShortCut();
        const int stored = Ini.ReadInteger(Section, KeyOf(saved), kKeepBuiltIn);
        const bool usable = stored != kKeepBuiltIn && namesKey(stored) &&
                            (stored == builtIn || !ReservedShortCuts().contains(static_cast<TShortCut>(stored)));
        rows.append({a, builtIn, usable ? static_cast<TShortCut>(stored) : builtIn, usable});
    }
    // The shortcuts of actions the table does not name stay as they are and count as taken.
    QHash<TShortCut, int> fixed;
    for (int i = 0; i < List.ActionCount(); ++i) {
        TAction *a = List.Actions(i);
        const bool inTable = std::any_of(rows.cbegin(), rows.cend(), [a](const Row &r) { return r.Action == a; });
        if (!inTable && a->ShortCut() != 0)
            ++fixed[a->ShortCut()];
    }
    // A stored value that repeats another action's goes back to its built-in shortcut; that may free or take another
    // value, so this runs until nothing changes (each round reverts at least one row, so it ends).
    for (bool changed = true; changed;) {
        changed = false;
        QHash<TShortCut, int> uses = fixed;
        for (const Row &r : rows)
            if (r.Final != 0)
                ++uses[r.Final];
        // The later of two actions is the one that repeats the other's shortcut.
        for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
            Row &r = *it;
            if (r.Stored && r.Final != 0 && r.Final != r.BuiltIn && uses.value(r.Final) > 1) {
                --uses[r.Final];
                r.Final = r.BuiltIn;
                r.Stored = false;
                if (r.Final != 0)
                    ++uses[r.Final];
                changed = true;
            }
        }
    }
    // Setting an unchanged value would drop the extra keys some actions answer to (Return and keypad Enter).
    for (const Row &r : rows)
        if (r.Final != r.BuiltIn)
            r.Action->SetShortCut(r.Final);
}

void SaveShortcuts(TMemIniFile &Ini, const QString &Section, const TActionList &List,
                   const QHash<const TAction *, TShortCut> &Kept)
{
    for (const TSavedAction &saved : SavedActions())
        if (const TAction *a = FindAction(List, saved))
            Ini.WriteInteger(Section, KeyOf(saved), Kept.value(a, a->ShortCut()));
}

} // namespace takeoff_shortcuts
