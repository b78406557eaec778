#pragma once
// How the control chooses its look: the theme a host version gets when the settings name none, the replacement of
// styles this program no longer offers, and whether a theme picked in the setup dialog can be applied at once.
// The theme numbers themselves (and the style each stands for) are ui/themes.h.

#include "platform/uipack/tms_style.h"

#include <QString>

#include <optional>

// The theme of a host version: 20 without a version (-1, or any other negative number), 18 for 0 to 14, 14 for 15,
// 19 for 16, 23 for every later version.
int DefaultThemeForExcelVersion(int ExcelVersion);

// A style no longer offered and what takes its place.
struct TThemeReplacement
{
    TTMSStyle Style;
    int Theme;
};

// The replacement of Style for the host version, or none when Style is still offered. The light Office styles
// (Office 2003 Blue, Silver, Olive and Classic, Office 2007 Silver, Office 2010 Blue and Silver) and the dark ones
// (Office 2007 Obsidian, Office 2010 Black) follow the host's version; the old Windows styles all become Windows 10.
std::optional<TThemeReplacement> UnsupportedThemeReplacement(TTMSStyle Style, int ExcelVersion);

// The style's name as the replacement message shows it: the name of its theme number, so that the Office 2019
// styles, which ThemeStyleName leaves unnamed, are named too and a message never ends in an empty name.
QString ReplacementStyleName(TTMSStyle Style);

// The message that tells of a replacement.
QString UnsupportedThemeMessage(TTMSStyle Old, TTMSStyle New);

// A theme picked in the setup dialog while another is in use: an older theme (0 to 12) chosen while a present one
// (13 to 23) is in use waits for the next start, because the older styles cannot be put over the present ones in
// a running host.
bool ThemeChangeWaitsForRestart(int PresentTheme, int ChosenTheme);
