#pragma once
// Keyboard shortcuts as the class library stores them: a 16-bit value with the virtual key code in the low byte and
// Shift 0x2000, Ctrl 0x4000, Alt 0x8000 above it (0: no shortcut). Owners keep these values in their settings, so
// they stay the currency here; Qt's keys and key sequences are converted at the edge through one table.
//
// Texts name the modifiers in one fixed order, Ctrl, Alt, Shift (the order Qt's menus show), joined to the key name
// with "+": "Ctrl+Shift+S", "Alt+F4", "Ctrl+Num +". Reading a text takes the modifiers in any order and case.

#include <QKeySequence>
#include <QString>
#include <Qt>

using TShortCut = quint16;

constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;
constexpr TShortCut scNone = 0;

// The modifier keys, which are never shortcuts on their own.
constexpr int VK_SHIFT = 16;
constexpr int VK_CONTROL = 17;
constexpr int VK_MENU = 18;

// "" for no shortcut and for a key the table does not name.
QString ShortCutToText(TShortCut shortCut);
// 0 when the text names no key of the table.
TShortCut TextToShortCut(const QString &text);

// The virtual key of a Qt key (keypad: the key came from the numeric keypad); 0 when it has none. Shifted symbols
// of a US layout give the key they are on ("!" gives "1", ":" gives ";"), as the key's code does not change with
// Shift.
int QtKeyToVirtualKey(int qtKey, bool keypad);
// The Qt key of a virtual key (Qt::Key_unknown when none); keypad tells whether it lies on the numeric keypad.
Qt::Key VirtualKeyToQtKey(int virtualKey, bool *keypad = nullptr);

QKeySequence ShortCutToKeySequence(TShortCut shortCut);
// The first key of the sequence; 0 for an empty sequence or a key without a virtual key.
TShortCut KeySequenceToShortCut(const QKeySequence &sequence);
