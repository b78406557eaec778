/*
 * Checks the colour tables that the dialog relies on. It covers names by value and values by name,
 * and the forty standard colours with their placement in a grid of five rows by eight columns. It
 * also covers the text form of additional colours and the ranking of named colours near a given
 * value, including ties and the cut after six candidates.
 */
#include "ui/color_tables.h"

#include <gtest/gtest.h>

namespace {

TEST(ColorTables, NamesByValueAndValuesByName)
{
    EXPECT_EQ(GetColorName(0xFFFFFF), QStringLiteral("White"));
    // A value with no name lists its channels, red first from the low byte: 0x123456 gives 0x56 =
    // 86, 0x34 = 52, 0x12 = 18.
    EXPECT_EQ(GetColorName(0x123456), QStringLiteral("RGB: 86, 52, 18"));
    EXPECT_EQ(GetColorName(0xA9A9A9), QStringLiteral("Pale Gray"));
    EXPECT_EQ(GetColorName(0xFF00FF), QStringLiteral("Fuschia"));
    EXPECT_EQ(GetColorName(0x000000), QStringLiteral("Black"));
    // Lookup by name ignores case.
    EXPECT_EQ(ColorNameToColor(QStringLiteral("whitesmoke")), 0xF5F5F5);
    EXPECT_EQ(ColorNameToColor(QStringLiteral("OLIVEDRAB")), 0x238E6B);
    // The table spells it Fuschia, so the usual spelling is not found; an empty name is not found
    // either.
    EXPECT_EQ(ColorNameToColor(QStringLiteral("Fuchsia")), InvalidColorName);
    EXPECT_EQ(ColorNameToColor(QString()), InvalidColorName);
    // The standard grid spells some names its own way; the named table does not know them.
    EXPECT_EQ(ColorNameToColor(QStringLiteral("Auqamarine")), InvalidColorName);
}

TEST(ColorTables, StandardColorsAndTheirGrid)
{
    const auto std = StandardColors();
    ASSERT_EQ(std.size(), 40u);
    EXPECT_EQ(std[2], (TNXWColorEntry{QStringLiteral("Auqamarine"), 0xD4FF7F}));
    EXPECT_EQ(std[15], (TNXWColorEntry{QStringLiteral("Fuschia"), 0xFF00FF}));
    EXPECT_EQ(std[25], (TNXWColorEntry{QStringLiteral("Money Green"), 0xC0DCC0}));
    EXPECT_EQ(std[35], (TNXWColorEntry{QStringLiteral("Sky Blue"), 0xF0CAA6}));
    struct Cell
    {
        int row, column;
        const char *name;
    } cells[] = {
        {0, 0, "Black"},   {0, 7, "Brown"},          {1, 2, "Auqamarine"}, {2, 5, "Red"},
        {3, 3, "Cornflower Blue"}, {3, 6, "Fuschia"}, {4, 0, "White"},      {4, 7, "Olive"},
    };
    for (const Cell &c : cells) {
        // StandardColorAt maps a cell to its index in StandardColors and StandardColorCell maps it
        // back, so each pair must round trip.
        const int i = StandardColorAt(c.row, c.column);
        ASSERT_GE(i, 0);
        EXPECT_EQ(std[i].ColorName, QLatin1String(c.name)) << c.row << "," << c.column;
        EXPECT_EQ(StandardColorCell(i), std::make_pair(c.row, c.column));
    }
    // Row 5 and column 8 lie outside the five by eight grid.
    EXPECT_EQ(StandardColorAt(5, 0), -1);
    EXPECT_EQ(StandardColorAt(0, 8), -1);
    // Every standard colour has exactly one cell.
    std::vector<int> seen(40, 0);
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 8; ++c)
            ++seen[StandardColorAt(r, c)];
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), 40);
    // Index order differs from grid order: red is index 31 yet sits at row 2, column 5; the match
    // is by exact value, so one below red is not found.
    EXPECT_EQ(FindStandardColor(0x0000FF), 31);
    EXPECT_EQ(FindStandardColor(0x0000FE), -1);
}

TEST(ColorTables, AdditionalColorsThroughTheirTextForm)
{
    const QList<TNXWColorEntry> colors{
        {QStringLiteral("RGB: 1, 2, 3"), 0x030201},
        {QStringLiteral("Wall, north"), 255},  // a comma in the name survives: only the first one splits
        {QString(), 0},
    };
    // Each entry becomes the decimal value, a comma and a blank, then the name: 0x030201 is
    // 197121.
    const QStringList text = AdditionalColorsToText(colors);
    EXPECT_EQ(text, (QStringList{QStringLiteral("197121, RGB: 1, 2, 3"), QStringLiteral("255, Wall, north"),
                                 QStringLiteral("0, ")}));
    // Reading the text back gives the same list, the empty name included.
    EXPECT_EQ(AdditionalColorsFromText(text), colors);
    // A line that is not a number reads as colour 0; a missing blank after the comma loses nothing.
    EXPECT_EQ(AdditionalColorsFromText({QStringLiteral("x, Name"), QStringLiteral("16,Tight"), QStringLiteral("7")}),
              (QList<TNXWColorEntry>{{QStringLiteral("Name"), 0}, {QStringLiteral("Tight"), 16}, {QString(), 7}}));
    // The result is the list index of the value, or -1 when absent.
    EXPECT_EQ(FindAdditionalColor(colors, 255), 1);
    EXPECT_EQ(FindAdditionalColor(colors, 254), -1);
}

TEST(ColorTables, CloseColorsRankedClosestFirst)
{
    // Each entry holds name, value and difference; 0x0000FE lies 1 from pure red.
    EXPECT_EQ(FindCloseColors(0x0000FE), (QList<TNXWCloseColorEntry>{{QStringLiteral("Red"), 0x0000FF, 1}}));
    // Four named colours fall within range of this grey, ordered by growing difference.
    EXPECT_EQ(FindCloseColors(0xC8C8C8), (QList<TNXWCloseColorEntry>{{QStringLiteral("Light Gray"), 0xD3D3D3, 33},
                                                                      {QStringLiteral("Thistle"), 0xD8BFD8, 41},
                                                                      {QStringLiteral("Light Steel Blue"), 0xDEC4B0, 50},
                                                                      {QStringLiteral("Gainsboro"), 0xDCDCDC, 60}}));
    // Many candidates: six kept, equal differences in table order, the later ones at the sixth's distance dropped.
    EXPECT_EQ(FindCloseColors(0xF5F5F5),
              (QList<TNXWCloseColorEntry>{{QStringLiteral("Whitesmoke"), 0xF5F5F5, 0},
                                          {QStringLiteral("Lavender Blush"), 0xF5F0FF, 15},
                                          {QStringLiteral("Mint Cream"), 0xFAFFF5, 15},
                                          {QStringLiteral("Ghost White"), 0xFFF8F8, 16},
                                          {QStringLiteral("Sea Shell"), 0xEEF5FF, 17},
                                          {QStringLiteral("Alice Blue"), 0xFFF8F0, 18}}));
    // The nearest named colour of this green lies 77 away: no candidate.
    EXPECT_TRUE(FindCloseColors(0x40C000).isEmpty());
}

} // namespace
