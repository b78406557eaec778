#pragma once
// Windows colour values (red in the low byte) as the controls paint them; a value with the high byte set is a
// system colour index and takes the application palette's colour for it.

#include <QColor>

constexpr qint32 clNone = 0x1FFFFFFF;

QColor WinColor(qint32 color);
// The Windows colour value of a QColor (alpha dropped).
qint32 WinColorOf(const QColor &color);
