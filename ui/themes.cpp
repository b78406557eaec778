/*
 * Maps the stored theme numbers to UI pack styles and display names through one fixed table
 * indexed by number. Lookups by number check the range first, and the lookup by style scans the
 * table for the first matching row. Message names are built from the same table, with the three
 * tsOffice2019 styles left out.
 */
#include "ui/themes.h"

#include <array>

namespace {

// One row of the table: the style a number stands for and the name the setup dialog lists for it.
struct TThemeEntry
{
    TTMSStyle Style;
    const char *Name;
};

// One row per theme number, in the order the numbers are stored.
constexpr std::array<TThemeEntry, ThemeNumberCount> kThemes = {{
    {tsOffice2007Luna, "Office 2007 Luna"},
    {tsOffice2007Obsidian, "Office 2007 Obsidian"},
    {tsOffice2003Blue, "Office 2003 Blue"},
    {tsOffice2003Olive, "Office 2003 Olive"},
    {tsOffice2003Silver, "Office 2003 Silver"},
    {tsWindowsXP, "Windows XP"},
    {tsOffice2007Silver, "Office 2007 Silver"},
    {tsOffice2003Classic, "Office 2003 Classic"},
    {tsWindowsVista, "Windows Vista"},
    {tsWindows7, "Windows 7"},
    {tsOffice2010Blue, "Office 2010 Blue"},
    {tsOffice2010Silver, "Office 2010 Silver"},
    {tsOffice2010Black, "Office 2010 Black"},
    {tsOffice2013Gray, "Office 2013 Gray"},
    {tsOffice2013LightGray, "Office 2013 Light Gray"},
    {tsOffice2013White, "Office 2013 White"},
    {tsWindows8, "Windows 8"},
    {tsOffice2016Black, "Office 2016 Black"},
    {tsOffice2016Gray, "Office 2016 Gray"},
    {tsOffice2016White, "Office 2016 White"},
    {tsWindows10, "Windows 10"},
    {tsOffice2019Black, "Office 2019 Black"},
    {tsOffice2019Gray, "Office 2019 Gray"},
    {tsOffice2019White, "Office 2019 White"},
}};

bool isThemeNumber(int Theme)
{
    return Theme >= 0 && Theme < ThemeNumberCount;
}

} // namespace

TTMSStyle ThemeStyle(int Theme)
{
    // Out-of-range numbers such as -1 or 24 fall back to tsWindows10 instead of failing.
    return isThemeNumber(Theme) ? kThemes[static_cast<size_t>(Theme)].Style : tsWindows10;
}

int ThemeOfStyle(TTMSStyle Style)
{
    // A linear scan returns the first row holding the style; a style found in no row gives -1.
    for (int i = 0; i < ThemeNumberCount; ++i)
        if (kThemes[static_cast<size_t>(i)].Style == Style)
            return i;
    return -1;
}

QString ThemeName(int Theme)
{
    return isThemeNumber(Theme) ? QString::fromLatin1(kThemes[static_cast<size_t>(Theme)].Name) : QString();
}

QString ThemeStyleName(int StyleOrdinal)
{
    // Ordinals outside the style enumeration give an empty name before any cast.
    if (StyleOrdinal < 0 || StyleOrdinal >= TMSStyleCount)
        return QString();
    // The Office 2019 styles came after the message names were made; messages never name them.
    const auto style = static_cast<TTMSStyle>(StyleOrdinal);
    if (style == tsOffice2019White || style == tsOffice2019Gray || style == tsOffice2019Black)
        return QString();
    // Styles found in no row get -1 from ThemeOfStyle, and ThemeName turns -1 into an empty
    // string.
    return ThemeName(ThemeOfStyle(style));
}
