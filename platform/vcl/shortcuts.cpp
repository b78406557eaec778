/*
 * Converts between shortcut values, their texts and Qt keys through one lazily built 256-entry
 * table indexed by virtual key. The text functions go through the table's names, writing modifiers
 * in kModifiers order. The Qt-key functions go through its Qt keys and keypad flags, with shifted
 * US symbols as a last resort, and the key-sequence pair builds on them. Only the low byte of a
 * shortcut picks the key.
 */
#include "platform/vcl/shortcuts.h"

#include <array>

namespace {

struct KeyEntry
{
    int vk;
    Qt::Key key;
    bool keypad;
    const char *name;
};

// Every key a shortcut may use. Digits, letters and function keys are added by keyTable() below.
constexpr KeyEntry kNamedKeys[] = {
    {0x08, Qt::Key_Backspace, false, "Backspace"},
    {0x09, Qt::Key_Tab, false, "Tab"},
    {0x0D, Qt::Key_Return, false, "Enter"},
    {0x13, Qt::Key_Pause, false, "Pause"},
    {0x1B, Qt::Key_Escape, false, "Esc"},
    {0x20, Qt::Key_Space, false, "Space"},
    {0x21, Qt::Key_PageUp, false, "PgUp"},
    {0x22, Qt::Key_PageDown, false, "PgDown"},
    {0x23, Qt::Key_End, false, "End"},
    {0x24, Qt::Key_Home, false, "Home"},
    {0x25, Qt::Key_Left, false, "Left"},
    {0x26, Qt::Key_Up, false, "Up"},
    {0x27, Qt::Key_Right, false, "Right"},
    {0x28, Qt::Key_Down, false, "Down"},
    {0x2C, Qt::Key_Print, false, "Print"},
    {0x2D, Qt::Key_Insert, false, "Ins"},
    {0x2E, Qt::Key_Delete, false, "Del"},
    {0x5D, Qt::Key_Menu, false, "Menu"},
    {0x6A, Qt::Key_Asterisk, true, "Num *"},
    {0x6B, Qt::Key_Plus, true, "Num +"},
    {0x6D, Qt::Key_Minus, true, "Num -"},
    {0x6E, Qt::Key_Period, true, "Num ."},
    {0x6F, Qt::Key_Slash, true, "Num /"},
    {0xBA, Qt::Key_Semicolon, false, ";"},
    {0xBB, Qt::Key_Equal, false, "="},
    {0xBC, Qt::Key_Comma, false, ","},
    {0xBD, Qt::Key_Minus, false, "-"},
    {0xBE, Qt::Key_Period, false, "."},
    {0xBF, Qt::Key_Slash, false, "/"},
    {0xC0, Qt::Key_QuoteLeft, false, "`"},
    {0xDB, Qt::Key_BracketLeft, false, "["},
    {0xDC, Qt::Key_Backslash, false, "\\"},
    {0xDD, Qt::Key_BracketRight, false, "]"},
    {0xDE, Qt::Key_Apostrophe, false, "'"},
};

// What a shifted key of a US layout reports, and the key it is on.
constexpr std::pair<Qt::Key, int> kShiftedSymbols[] = {
    {Qt::Key_Exclam, 0x31},     {Qt::Key_At, 0x32},          {Qt::Key_NumberSign, 0x33}, {Qt::Key_Dollar, 0x34},
    {Qt::Key_Percent, 0x35},    {Qt::Key_AsciiCircum, 0x36}, {Qt::Key_Ampersand, 0x37},  {Qt::Key_Asterisk, 0x38},
    {Qt::Key_ParenLeft, 0x39},  {Qt::Key_ParenRight, 0x30},  {Qt::Key_Colon, 0xBA},      {Qt::Key_Plus, 0xBB},
    {Qt::Key_Less, 0xBC},       {Qt::Key_Underscore, 0xBD},  {Qt::Key_Greater, 0xBE},    {Qt::Key_Question, 0xBF},
    {Qt::Key_AsciiTilde, 0xC0}, {Qt::Key_BraceLeft, 0xDB},   {Qt::Key_Bar, 0xDC},        {Qt::Key_BraceRight, 0xDD},
    {Qt::Key_QuoteDbl, 0xDE},   {Qt::Key_Backtab, 0x09},     {Qt::Key_Enter, 0x0D},
};

// A slot left at its defaults (Key_unknown, empty name) is a virtual key that every function here
// rejects.
struct TableEntry
{
    Qt::Key key = Qt::Key_unknown;
    bool keypad = false;
    QString name;
};

// Indexed by virtual key.
const std::array<TableEntry, 256> &keyTable()
{
    // Built once on first use; function-local static initialization is thread-safe in C++11.
    // Digits, keypad digits, letters and F1 to F24 come from Qt's consecutive key codes: i = 18 in
    // the letter loop gives t[0x53] = {Key_S, "S"}.
    static const std::array<TableEntry, 256> table = [] {
        std::array<TableEntry, 256> t;
        for (const KeyEntry &e : kNamedKeys)
            t[e.vk] = {e.key, e.keypad, QString::fromLatin1(e.name)};
        for (int i = 0; i < 10; ++i) {
            t[0x30 + i] = {static_cast<Qt::Key>(Qt::Key_0 + i), false, QString::number(i)};
            t[0x60 + i] = {static_cast<Qt::Key>(Qt::Key_0 + i), true, QStringLiteral("Num %1").arg(i)};
        }
        for (int i = 0; i < 26; ++i)
            t[0x41 + i] = {static_cast<Qt::Key>(Qt::Key_A + i), false, QString(QChar(u'A' + i))};
        for (int i = 0; i < 24; ++i)
            t[0x70 + i] = {static_cast<Qt::Key>(Qt::Key_F1 + i), false, QStringLiteral("F%1").arg(i + 1)};
        return t;
    }();
    return table;
}

struct Modifier
{
    TShortCut bit;
    const char *name;
};
// The one order modifiers are written in.
constexpr Modifier kModifiers[] = {{scCtrl, "Ctrl"}, {scAlt, "Alt"}, {scShift, "Shift"}};

} // namespace

QString ShortCutToText(TShortCut shortCut)
{
    // Only the low byte selects the key, so 0x4053 (Ctrl plus 0x53) yields "Ctrl+S". A zero
    // shortcut hits slot 0, which is never filled, and gives an empty text.
    const TableEntry &e = keyTable()[shortCut & 0xFF];
    if (e.name.isEmpty())
        return QString();
    QString text;
    // Walking kModifiers rather than the bits keeps the fixed order, so 0x6053 always reads
    // "Ctrl+Shift+S".
    for (const Modifier &m : kModifiers)
        if (shortCut & m.bit)
            text += QLatin1String(m.name) + QLatin1Char('+');
    return text + e.name;
}

TShortCut TextToShortCut(const QString &text)
{
    QString rest = text.trimmed();
    TShortCut mods = 0;
    // Passes repeat until one strips nothing, so modifiers come off in any order and case.
    // "shift+ctrl+s" loses Shift, then Ctrl, leaving "s". A repeated modifier only sets its bit
    // again.
    for (bool found = true; found;) {
        found = false;
        for (const Modifier &m : kModifiers) {
            const QString prefix = QLatin1String(m.name) + QLatin1Char('+');
            // "+" alone after a modifier is a key name only on the keypad ("Num +"), so a prefix must leave a key.
            if (rest.size() > prefix.size() && rest.startsWith(prefix, Qt::CaseInsensitive)) {
                mods |= m.bit;
                rest = rest.mid(prefix.size()).trimmed();
                found = true;
            }
        }
    }
    const auto &table = keyTable();
    // The match is case-insensitive over the whole remainder, so "s" finds "S". An empty or
    // unknown remainder, such as the "+" left by "Ctrl++", returns 0 and drops the modifiers
    // found.
    for (int vk = 1; vk < 256; ++vk)
        if (!table[vk].name.isEmpty() && table[vk].name.compare(rest, Qt::CaseInsensitive) == 0)
            return static_cast<TShortCut>(mods | vk);
    return 0;
}

int QtKeyToVirtualKey(int qtKey, bool keypad)
{
    if (qtKey == Qt::Key_unknown)
        return 0;
    const auto &table = keyTable();
    // The keypad's own keys first, then the main keys, then what Shift makes of the main keys.
    if (keypad)
        for (int vk = 1; vk < 256; ++vk)
            if (table[vk].keypad && table[vk].key == qtKey)
                return vk;
    // Also reached for a keypad key with no keypad slot, so a keypad Key_Home still gives 0x24.
    // Without the keypad flag, Key_Minus gives 0xBD rather than the keypad's 0x6D.
    for (int vk = 1; vk < 256; ++vk)
        if (!table[vk].keypad && table[vk].key == qtKey)
            return vk;
    // Key_Plus has only a keypad slot, so from the main keys it lands here and gives 0xBB;
    // Key_Exclam gives 0x31.
    for (const auto &[key, vk] : kShiftedSymbols)
        if (key == qtKey)
            return vk;
    return 0;
}

Qt::Key VirtualKeyToQtKey(int virtualKey, bool *keypad)
{
    // Cleared first so the caller's flag is defined even when the key is out of range and the
    // table is never indexed.
    if (keypad)
        *keypad = false;
    if (virtualKey <= 0 || virtualKey > 255)
        return Qt::Key_unknown;
    const TableEntry &e = keyTable()[virtualKey];
    if (keypad)
        *keypad = e.keypad;
    return e.key;
}

QKeySequence ShortCutToKeySequence(TShortCut shortCut)
{
    bool keypad = false;
    const Qt::Key key = VirtualKeyToQtKey(shortCut & 0xFF, &keypad);
    if (key == Qt::Key_unknown)
        return QKeySequence();
    Qt::KeyboardModifiers mods;
    if (shortCut & scShift)
        mods |= Qt::ShiftModifier;
    if (shortCut & scCtrl)
        mods |= Qt::ControlModifier;
    if (shortCut & scAlt)
        mods |= Qt::AltModifier;
    // Keeps keypad keys apart from main-row keys that share a Qt key, such as Num - (0x6D) and -
    // (0xBD).
    if (keypad)
        mods |= Qt::KeypadModifier;
    return QKeySequence(QKeyCombination(mods, key));
}

TShortCut KeySequenceToShortCut(const QKeySequence &sequence)
{
    if (sequence.isEmpty())
        return 0;
    // Keys after the first are ignored. The keypad modifier steers the lookup but is not stored,
    // since the virtual key itself tells keypad keys apart. Shift with Key_Exclam gives 0x2031.
    const QKeyCombination c = sequence[0];
    const int vk = QtKeyToVirtualKey(c.key(), c.keyboardModifiers().testFlag(Qt::KeypadModifier));
    if (vk == 0)
        return 0;
    TShortCut sc = static_cast<TShortCut>(vk);
    if (c.keyboardModifiers() & Qt::ShiftModifier)
        sc |= scShift;
    if (c.keyboardModifiers() & Qt::ControlModifier)
        sc |= scCtrl;
    if (c.keyboardModifiers() & Qt::AltModifier)
        sc |= scAlt;
    return sc;
}
