/*
 * Checks that theme numbers 0 to 23, style enumerators and display names map to one another in
 * both directions. It also checks what each lookup returns for numbers, styles and ordinals
 * outside that table.
 */
#include "ui/themes.h"

#include <gtest/gtest.h>

namespace {

TEST(Themes, NumbersStandForStyles)
{
    // Each row ties one theme number to its style and its display name. The loop below checks
    // ThemeStyle and ThemeOfStyle as inverses over every row.
    const struct {
        int theme;
        TTMSStyle style;
        const char *name;
    } cases[] = {
        {0, tsOffice2007Luna, "Office 2007 Luna"},         {1, tsOffice2007Obsidian, "Office 2007 Obsidian"},
        {2, tsOffice2003Blue, "Office 2003 Blue"},         {3, tsOffice2003Olive, "Office 2003 Olive"},
        {4, tsOffice2003Silver, "Office 2003 Silver"},     {5, tsWindowsXP, "Windows XP"},
        {6, tsOffice2007Silver, "Office 2007 Silver"},     {7, tsOffice2003Classic, "Office 2003 Classic"},
        {8, tsWindowsVista, "Windows Vista"},              {9, tsWindows7, "Windows 7"},
        {10, tsOffice2010Blue, "Office 2010 Blue"},        {11, tsOffice2010Silver, "Office 2010 Silver"},
        {12, tsOffice2010Black, "Office 2010 Black"},      {13, tsOffice2013Gray, "Office 2013 Gray"},
        {14, tsOffice2013LightGray, "Office 2013 Light Gray"}, {15, tsOffice2013White, "Office 2013 White"},
        {16, tsWindows8, "Windows 8"},                     {17, tsOffice2016Black, "Office 2016 Black"},
        {18, tsOffice2016Gray, "Office 2016 Gray"},        {19, tsOffice2016White, "Office 2016 White"},
        {20, tsWindows10, "Windows 10"},                   {21, tsOffice2019Black, "Office 2019 Black"},
        {22, tsOffice2019Gray, "Office 2019 Gray"},        {23, tsOffice2019White, "Office 2019 White"},
    };
    for (const auto &c : cases) {
        // Streaming the theme number into each expectation names the failing row in the test
        // output.
        EXPECT_EQ(ThemeStyle(c.theme), c.style) << c.theme;
        EXPECT_EQ(ThemeOfStyle(c.style), c.theme) << c.theme;
        EXPECT_EQ(ThemeName(c.theme), QLatin1String(c.name)) << c.theme;
        // Messages name every style but the Office 2019 ones, which came after their names were made.
        EXPECT_EQ(ThemeStyleName(c.style), c.theme >= 21 ? QString() : QLatin1String(c.name)) << c.theme;
    }
    // The style ordinals behind numbers 0, 13, 17, 21 as stored settings know them.
    EXPECT_EQ(int(ThemeStyle(0)), 4);
    EXPECT_EQ(int(ThemeStyle(13)), 19);
    EXPECT_EQ(int(ThemeStyle(17)), 23);
    EXPECT_EQ(int(ThemeStyle(21)), 26);
}

TEST(Themes, UnknownNumbersAndOrdinals)
{
    // Any number outside 0 to 23 falls back to tsWindows10, the style of number 20, and that
    // includes the int extremes. So ThemeOfStyle(ThemeStyle(24)) gives 20, not 24.
    for (int n : {-1, 24, 100, INT_MIN, INT_MAX})
        EXPECT_EQ(ThemeStyle(n), tsWindows10) << n;
    // Styles that no theme number maps to answer -1.
    for (TTMSStyle s : {tsWhidbey, tsCustom, tsTerminal})
        EXPECT_EQ(ThemeOfStyle(s), -1);
    // ThemeStyleName also takes a bare ordinal. Among these, 26 is the ordinal of theme 21's style
    // above, and its name is empty like the rest.
    for (int o : {-1, 7, 8, 12, 24, 25, 26, 27})
        EXPECT_TRUE(ThemeStyleName(o).isEmpty()) << o;
    // Unlike ThemeStyle, ThemeName has no fallback, so an unknown number gives an empty string.
    for (int n : {-1, 24, INT_MIN, INT_MAX})
        EXPECT_TRUE(ThemeName(n).isEmpty()) << n;
}

} // namespace
