/*
 * Keeps the 40 standard colours in one static table and maps between table order and the 8 by 5
 * grid through gridCells, which holds, cell by cell, a table index. Every lookup here is a linear
 * scan that returns the first match, so duplicate values or names resolve to the earliest entry.
 * Additional colours cross to and from the settings as text lines. FindCloseColors builds its
 * short list by sorted insertion over NamedColors.
 */
#include "ui/color_tables.h"

#include "platform/common/numbers.h"
#include "ui/color_wheel.h"

#include <array>
#include <cstdlib>

namespace {

// The names are the dialog's own, spelling included.
const std::array<TNXWColorEntry, StandardColorCount> &standardTable()
{
    // A function-local static is built on the first call and then shared, so StandardColors and
    // every lookup see the same entries and order.
    static const std::array<TNXWColorEntry, StandardColorCount> table{{
        {QStringLiteral("Aqua"), 0xFFFF00},
        {QStringLiteral("Black"), 0x000000},
        {QStringLiteral("Auqamarine"), 0xD4FF7F},
        {QStringLiteral("Blue"), 0xFF0000},
        {QStringLiteral("Brown"), 0x2A2AA5},
        {QStringLiteral("Chocolate"), 0x1E69D2},
        {QStringLiteral("Cornflower Blue"), 0xED9564},
        {QStringLiteral("Crimson"), 0x3C14DC},
        {QStringLiteral("Dark Gray"), 0x606060},
        {QStringLiteral("Dark Green"), 0x006400},
        {QStringLiteral("Dark Olive Green"), 0x2F6B55},
        {QStringLiteral("Dark Orange"), 0x008CFF},
        {QStringLiteral("Dark Goldenrod"), 0x0B86B8},
        {QStringLiteral("Deep Pink"), 0x9314FF},
        {QStringLiteral("Forest Green"), 0x228B22},
        {QStringLiteral("Fuschia"), 0xFF00FF},
        {QStringLiteral("Gold"), 0x00D7FF},
        {QStringLiteral("Goldenrod"), 0x20A5DA},
        {QStringLiteral("Gray"), 0x808080},
        {QStringLiteral("Green Yellow"), 0x2FFFAD},
        {QStringLiteral("Green"), 0x008000},
        {QStringLiteral("Indigo"), 0x82004B},
        {QStringLiteral("Khaki"), 0x8CE6F0},
        {QStringLiteral("Lime"), 0x00FF00},
        {QStringLiteral("Maroon"), 0x000080},
        {QStringLiteral("Money Green"), 0xC0DCC0},
        {QStringLiteral("Navy"), 0x800000},
        {QStringLiteral("Olive"), 0x008080},
        {QStringLiteral("Pink"), 0xCBC0FF},
        {QStringLiteral("Plum"), 0xDDA0DD},
        {QStringLiteral("Purple"), 0x800080},
        {QStringLiteral("Red"), 0x0000FF},
        {QStringLiteral("Salmon"), 0x7280FA},
        {QStringLiteral("Sandy Brown"), 0x60A4F4},
        {QStringLiteral("Silver"), 0xC0C0C0},
        {QStringLiteral("Sky Blue"), 0xF0CAA6},
        {QStringLiteral("Steel Blue"), 0xB48246},
        {QStringLiteral("Teal"), 0x808000},
        {QStringLiteral("White"), 0xFFFFFF},
        {QStringLiteral("Yellow"), 0x00FFFF},
    }};
    return table;
}

// Standard-table index of every grid cell, row by row.
constexpr std::array<int, StandardColorCount> gridCells{
    1,  10, 0,  26, 11, 24, 30, 4,  // Black, Dark Olive Green, Aqua, Navy, Dark Orange, Maroon, Purple, Brown
    8,  9,  2,  3,  33, 7,  21, 5,  // Dark Gray, Dark Green, Auqamarine, Blue, Sandy Brown, Crimson, Indigo, Chocolate
    18, 14, 37, 36, 16, 31, 29, 12, // Gray, Forest Green, Teal, Steel Blue, Gold, Red, Plum, Dark Goldenrod
    34, 20, 19, 6,  39, 32, 15, 17, // Silver, Green, Green Yellow, Cornflower Blue, Yellow, Salmon, Fuschia, Goldenrod
    38, 25, 23, 35, 22, 28, 13, 27, // White, Money Green, Lime, Sky Blue, Khaki, Pink, Deep Pink, Olive
};

} // namespace

std::span<const TNXWColorEntry> StandardColors()
{
    return standardTable();
}

// Bounds are checked first so gridCells is never indexed outside its 40 cells; for example, row 1,
// column 3 is cell 11, which holds table index 3.
int StandardColorAt(int row, int column)
{
    if (row < 0 || row >= StandardColorRows || column < 0 || column >= StandardColorColumns)
        return -1;
    return gridCells[row * StandardColorColumns + column];
}

int FindStandardColor(TColor color)
{
    const auto &t = standardTable();
    for (int i = 0; i < StandardColorCount; ++i)
        if (t[i].Color == color)
            return i;
    return -1;
}

// Inverts gridCells by scanning for the cell that holds the index; index 3 is found at cell 11,
// giving (11 / 8, 11 % 8) = (1, 3). Any index that no cell holds gives (-1, -1).
std::pair<int, int> StandardColorCell(int index)
{
    for (int cell = 0; cell < StandardColorCount; ++cell)
        if (gridCells[cell] == index)
            return {cell / StandardColorColumns, cell % StandardColorColumns};
    return {-1, -1};
}

// One line per entry, in list order, so reading the lines back with AdditionalColorsFromText keeps
// the order.
QStringList AdditionalColorsToText(const QList<TNXWColorEntry> &colors)
{
    QStringList lines;
    lines.reserve(colors.size());
    for (const TNXWColorEntry &e : colors)
        lines << QString::number(e.Color) + QStringLiteral(", ") + e.ColorName;
    return lines;
}

// Each line always yields an entry, empty or malformed ones included. The text before the first
// comma (the whole line when there is none) goes to StrToInt64Def with default 0 and is cut to
// TColor. After the comma only one leading space is dropped, and later commas stay in the name, so
// "255, Dark, Red" gives colour 255 and name "Dark, Red". A line with no comma leaves the name
// empty.
QList<TNXWColorEntry> AdditionalColorsFromText(const QStringList &lines)
{
    QList<TNXWColorEntry> colors;
    for (const QString &line : lines) {
        const qsizetype comma = line.indexOf(QLatin1Char(','));
        TNXWColorEntry e;
        e.Color = TColor(StrToInt64Def(comma < 0 ? QStringView(line) : QStringView(line).left(comma), 0));
        if (comma >= 0) {
            QStringView rest = QStringView(line).mid(comma + 1);
            if (rest.startsWith(QLatin1Char(' ')))
                rest = rest.mid(1);
            e.ColorName = rest.toString();
        }
        colors << e;
    }
    return colors;
}

// When no named colour matches, the fallback text is built from the three bytes, such as "RGB: 1,
// 2, 3".
QString GetColorName(TColor color)
{
    for (const TNamedColor &c : NamedColors)
        if (c.Color == color)
            return QString::fromLatin1(c.Name);
    return QStringLiteral("RGB: %1, %2, %3").arg(ColorRed(color)).arg(ColorGreen(color)).arg(ColorBlue(color));
}

// The comparison ignores case, so "navy" and "NAVY" find the same entry.
TColor ColorNameToColor(const QString &name)
{
    for (const TNamedColor &c : NamedColors)
        if (name.compare(QLatin1String(c.Name), Qt::CaseInsensitive) == 0)
            return c.Color;
    return InvalidColorName;
}

// Keeps the list sorted while scanning. The walk back stops at the first entry whose distance is
// not greater, so a new colour goes after earlier ones at the same distance. With six entries at
// distances 5, 10, 20, 30, 40 and 50, a new distance of 12 is inserted at 2 and the 50 is dropped.
// A new distance of 60 would land at 6 and is skipped.
QList<TNXWCloseColorEntry> FindCloseColors(TColor color)
{
    constexpr int maxCandidates = 6;
    constexpr int closeLimit = 64;
    QList<TNXWCloseColorEntry> list;
    for (const TNamedColor &c : NamedColors) {
        const int d = std::abs(ColorRed(c.Color) - ColorRed(color)) + std::abs(ColorGreen(c.Color) - ColorGreen(color)) +
                      std::abs(ColorBlue(c.Color) - ColorBlue(color));
        if (d >= closeLimit)
            continue;
        qsizetype at = list.size();
        while (at > 0 && list[at - 1].Difference > d)
            --at;
        if (at >= maxCandidates)
            continue;
        list.insert(at, TNXWCloseColorEntry{QString::fromLatin1(c.Name), c.Color, d});
        if (list.size() > maxCandidates)
            list.removeLast();
    }
    return list;
}

int FindAdditionalColor(const QList<TNXWColorEntry> &colors, TColor color)
{
    for (int i = 0; i < colors.size(); ++i)
        if (colors[i].Color == color)
            return i;
    return -1;
}
