// The "Keyboard Shortcuts" section comes from the settings file, which users edit and older versions wrote: whatever
// it holds, reading it must end, leave no two actions on one key, and give no action a key that is reserved (unless
// it is its own built-in one) or that names no key.
#include "platform/ini/ini_file.h"
#include "platform/ini/text_encoding.h"
#include "platform/vcl/actions.h"
#include "takeoff/takeoff_shortcuts.h"

#include <QGuiApplication>
#include <QHash>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    TMemIniFile ini{QString()};
    ini.SetStrings({DecodeText(bytes)});

    // Every saved action with a distinct built-in key (F2, F3, ... and Shift+A, ...), one action outside the
    // table on Ctrl+S, and one table action holding its reserved built-in key.
    TActionList list;
    list.Add(QStringLiteral("Save..."), QString(), scCtrl | 'S');
    QHash<TAction *, TShortCut> builtIn;
    int n = 0;
    for (const takeoff_shortcuts::TSavedAction &saved : takeoff_shortcuts::SavedActions()) {
        TShortCut key = n < 20 ? TShortCut(113 + n) : TShortCut(scShift | ('A' + n - 20));
        if (saved.Caption == QLatin1String("Restore to Full Size"))
            key = scAlt | 'F';
        TAction *a = list.Add(saved.Caption, QString(), key);
        builtIn.insert(a, key);
        ++n;
    }
    takeoff_shortcuts::RestoreShortcuts(ini, takeoff_shortcuts::kSection, list);

    QHash<TShortCut, int> uses;
    for (int i = 0; i < list.ActionCount(); ++i) {
        TAction *a = list.Actions(i);
        const TShortCut s = a->ShortCut();
        if (s != 0 && ++uses[s] > 1)
            __builtin_trap();
        if (!builtIn.contains(a) || s == builtIn.value(a))
            continue;
        if (takeoff_shortcuts::ReservedShortCuts().contains(s))
            __builtin_trap();
        if (s != 0 && ShortCutToKeySequence(s).isEmpty())
            __builtin_trap();
    }

    // What is read is written back under the table's keys and reads back the same.
    TMemIniFile out{QString()};
    takeoff_shortcuts::SaveShortcuts(out, takeoff_shortcuts::kSection, list);
    for (const takeoff_shortcuts::TSavedAction &saved : takeoff_shortcuts::SavedActions())
        if (const TAction *a = takeoff_shortcuts::FindAction(list, saved))
            if (out.ReadInteger(takeoff_shortcuts::kSection, takeoff_shortcuts::KeyOf(saved), -2) != a->ShortCut())
                __builtin_trap();
    return 0;
}
