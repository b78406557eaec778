#pragma once
// The UI pack's visual styles. Their ordinals are stored in settings ("Theme") and match the program's own style
// list except that entries 1 and 2 are swapped (Silver before Olive here).

#include <QtGlobal>

enum TTMSStyle : quint8 {
    tsOffice2003Blue,
    tsOffice2003Silver,
    tsOffice2003Olive,
    tsOffice2003Classic,
    tsOffice2007Luna,
    tsOffice2007Obsidian,
    tsWindowsXP,
    tsWhidbey,
    tsCustom,
    tsOffice2007Silver,
    tsWindowsVista,
    tsWindows7,
    tsTerminal,
    tsOffice2010Blue,
    tsOffice2010Silver,
    tsOffice2010Black,
    tsWindows8,
    tsOffice2013White,
    tsOffice2013LightGray,
    tsOffice2013Gray,
    tsWindows10,
    tsOffice2016White,
    tsOffice2016Gray,
    tsOffice2016Black,
    tsOffice2019White,
    tsOffice2019Gray,
    tsOffice2019Black,
};
constexpr int TMSStyleCount = 27;

// The style of an ordinal read from settings; out of range gives Windows 10.
constexpr TTMSStyle TMSStyleOf(int ordinal)
{
    return ordinal >= 0 && ordinal < TMSStyleCount ? static_cast<TTMSStyle>(ordinal) : tsWindows10;
}

// Controls that follow the style of the form they are on implement this; the form styler calls it on each.
class ITMSStyle
{
public:
    virtual ~ITMSStyle() = default;
    virtual void SetComponentStyle(TTMSStyle AStyle) = 0;
};
