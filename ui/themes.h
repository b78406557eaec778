#pragma once
// The program's own theme numbers, as the settings key "Theme" and the setup dialog store them, and the UI pack
// style each one stands for. The numbers are not the styles' ordinals: they keep the order the older versions
// stored, so a settings file written by any version still means the same look.

#include <QString>

#include "platform/uipack/tms_style.h"

constexpr int ThemeNumberCount = 24; // 0 to 23

// The style a theme number stands for; every number outside 0 to 23 stands for Windows 10.
TTMSStyle ThemeStyle(int Theme);
// The theme number of a style; -1 for the styles no number stands for (Whidbey, Custom, Terminal).
int ThemeOfStyle(TTMSStyle Style);
// The name of a theme number as the setup dialog lists it; empty outside 0 to 23.
QString ThemeName(int Theme);
// The name of a style as messages show it, by style ordinal; empty for the ordinals that have none (the styles no
// number stands for, and the Office 2019 styles).
QString ThemeStyleName(int StyleOrdinal);
