#include "ui/themes.h"

#include <array>

namespace {

constexpr std::array<TTMSStyle, ThemeNumberCount> kThemeStyles = {
    tsOffice2007Luna,      tsOffice2007Obsidian,  tsOffice2003Blue,   tsOffice2003Olive,  tsOffice2003Silver,
    tsWindowsXP,           tsOffice2007Silver,    tsOffice2003Classic, tsWindowsVista,    tsWindows7,
    tsOffice2010Blue,      tsOffice2010Silver,    tsOffice2010Black,  tsOffice2013Gray,   tsOffice2013LightGray,
    tsOffice2013White,     tsWindows8,            tsOffice2016Black,  tsOffice2016Gray,   tsOffice2016White,
    tsWindows10,           tsOffice2019Black,     tsOffice2019Gray,   tsOffice2019White,
};

} // namespace

TTMSStyle ThemeStyle(int Theme)
{
    return Theme >= 0 && Theme < ThemeNumberCount ? kThemeStyles[static_cast<size_t>(Theme)] : tsWindows10;
}

int ThemeOfStyle(TTMSStyle Style)
{
    for (int i = 0; i < ThemeNumberCount; ++i)
        if (kThemeStyles[static_cast<size_t>(i)] == Style)
            return i;
    return -1;
}

QString ThemeStyleName(int StyleOrdinal)
{
    // The Office 2019 styles came after this list was made; messages never name them.
    static const char *const names[] = {
        "Office 2003 Blue",     "Office 2003 Silver", "Office 2003 Olive",      "Office 2003 Classic",
        "Office 2007 Luna",     "Office 2007 Obsidian", "Windows XP",           "",
        "",                     "Office 2007 Silver", "Windows Vista",          "Windows 7",
        "",                     "Office 2010 Blue",   "Office 2010 Silver",     "Office 2010 Black",
        "Windows 8",            "Office 2013 White",  "Office 2013 Light Gray", "Office 2013 Gray",
        "Windows 10",           "Office 2016 White",  "Office 2016 Gray",       "Office 2016 Black",
    };
    if (StyleOrdinal < 0 || StyleOrdinal >= static_cast<int>(std::size(names)))
        return QString();
    return QString::fromLatin1(names[StyleOrdinal]);
}
