/*
 * Turns Windows colour values into QColors and back: a value with its high byte set is read as a
 * system colour index in its low byte and taken from the application palette; any other value is
 * red, green and blue bytes from low to high.
 */
#include "platform/uipack/win_color.h"

#include <QGuiApplication>
#include <QPalette>

namespace {

QColor systemColor(int index)
{
    const QPalette p = QGuiApplication::palette();
    switch (index) {
    case 5: // window
        return p.color(QPalette::Base);
    case 8: // window text
        return p.color(QPalette::WindowText);
    case 13: // highlight
        return p.color(QPalette::Highlight);
    case 14: // highlight text
        return p.color(QPalette::HighlightedText);
    case 18: // button text
        return p.color(QPalette::ButtonText);
    case 15: // button face
    // Any index without a case of its own gets the button face colour.
    default:
        return p.color(QPalette::Button);
    }
}

} // namespace

QColor WinColor(qint32 color)
{
    if (color == clNone)
        return QColor(Qt::transparent);
    const quint32 c = static_cast<quint32>(color);
    if (c & 0xFF000000u)
        return systemColor(static_cast<int>(c & 0xFF));
    // For example, 0x00336699 gives red 0x99, green 0x66 and blue 0x33.
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

qint32 WinColorOf(const QColor &color)
{
    // The high byte stays zero, so WinColor of the result gives the same colour, opaque.
    return static_cast<qint32>(static_cast<quint32>(color.red()) | (static_cast<quint32>(color.green()) << 8) |
                               (static_cast<quint32>(color.blue()) << 16));
}
