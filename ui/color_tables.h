#pragma once
// Colour names and the colour lists of the colour dialog: the 40 standard colours and their places in the 8 by 5
// grid, the user's additional colours and their text form, the ranking of close named colours. Colours are Windows
// colour values (red in the low byte).

#include "core/vocabulary.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <span>

struct TNXWColorEntry
{
    QString ColorName;
    TColor Color = 0;
    bool operator==(const TNXWColorEntry &) const = default;
};

struct TNXWCloseColorEntry
{
    QString ColorName;
    TColor Color = 0;
    int Difference = 0;
    bool operator==(const TNXWCloseColorEntry &) const = default;
};

// The name of the first named colour with that value, else "RGB: " and the three bytes in decimal.
QString GetColorName(TColor color);
// The value of the first named colour whose name equals the text ignoring case; InvalidColorName when none does.
constexpr TColor InvalidColorName = 0x1FFFFFFF;
TColor ColorNameToColor(const QString &name);

constexpr int StandardColorCount = 40;
constexpr int StandardColorColumns = 8;
constexpr int StandardColorRows = 5;
// The standard colours in table order (the order of the "first match" lookups).
std::span<const TNXWColorEntry> StandardColors();
// Index into StandardColors() of the cell at row, column of the standard grid; -1 outside the grid.
int StandardColorAt(int row, int column);
// Index of the first standard colour with that value, -1 when none.
int FindStandardColor(TColor color);
// Grid cell (row, column) of a standard colour index; (-1, -1) for an invalid index.
std::pair<int, int> StandardColorCell(int index);

constexpr int MaxAdditionalColors = 128;
constexpr int AdditionalColorColumns = 8;
// Additional colours to and from their text form: one line per entry, the colour in decimal, ", ", the name.
QStringList AdditionalColorsToText(const QList<TNXWColorEntry> &colors);
QList<TNXWColorEntry> AdditionalColorsFromText(const QStringList &lines);
// Index of the first additional colour with that value, -1 when none.
int FindAdditionalColor(const QList<TNXWColorEntry> &colors, TColor color);

// Up to six named colours whose byte distance |dR| + |dG| + |dB| to color is below 64, closest first; equal
// distances keep table order.
QList<TNXWCloseColorEntry> FindCloseColors(TColor color);
