#include "control/control_themes.h"

#include "control/control_form.h"
#include "platform/uipack/stylers.h"
#include "takeoff/digitizer_adapter.h"
#include "ui/themes.h"

namespace {

enum class TGroup { Light, Dark, Windows };

std::optional<TGroup> groupOf(TTMSStyle Style)
{
    switch (Style) {
    // Office 2003 Silver is counted with the light styles, like its Office 2003 siblings.
    case tsOffice2003Blue:
    case tsOffice2003Silver:
    case tsOffice2003Olive:
    case tsOffice2003Classic:
    case tsOffice2007Silver:
    case tsOffice2010Blue:
    case tsOffice2010Silver:
        return TGroup::Light;
    case tsOffice2007Obsidian:
    case tsOffice2010Black:
        return TGroup::Dark;
    case tsWindowsXP:
    case tsWindowsVista:
    case tsWindows7:
    case tsWindows8:
        return TGroup::Windows;
    default:
        return std::nullopt;
    }
}

// The column of a host version in the replacement table: no version (-1), 0 to 14, 15, 16, any other.
int versionColumn(int ExcelVersion)
{
    if (ExcelVersion == -1)
        return 0;
    if (ExcelVersion >= 0 && ExcelVersion <= 14)
        return 1;
    if (ExcelVersion == 15)
        return 2;
    if (ExcelVersion == 16)
        return 3;
    return 4;
}

// The theme numbers per host version column. A host's default theme is its light one, which also replaces the light
// Office styles no longer offered; the dark ones are replaced by the dark column.
constexpr int kLightThemes[] = {20, 18, 14, 19, 23};
constexpr int kDarkThemes[] = {20, 18, 13, 17, 21};
constexpr int kWindows10Theme = 20;

TThemeReplacement replacementOf(int Theme)
{
    return {ThemeStyle(Theme), Theme};
}

} // namespace

int DefaultThemeForExcelVersion(int ExcelVersion)
{
    return kLightThemes[versionColumn(ExcelVersion)];
}

std::optional<TThemeReplacement> UnsupportedThemeReplacement(TTMSStyle Style, int ExcelVersion)
{
    const std::optional<TGroup> group = groupOf(Style);
    if (!group)
        return std::nullopt;
    const int column = versionColumn(ExcelVersion);
    switch (*group) {
    case TGroup::Light:
        return replacementOf(kLightThemes[column]);
    case TGroup::Dark:
        return replacementOf(kDarkThemes[column]);
    case TGroup::Windows:
        break;
    }
    return replacementOf(kWindows10Theme);
}

QString ReplacementStyleName(TTMSStyle Style)
{
    return ThemeName(ThemeOfStyle(Style));
}

QString UnsupportedThemeMessage(TTMSStyle Old, TTMSStyle New)
{
    return ReplacementStyleName(Old) + QStringLiteral(" is no longer supported. Changing to ") +
           ReplacementStyleName(New);
}

bool ThemeChangeWaitsForRestart(int PresentTheme, int ChosenTheme)
{
    return PresentTheme >= 13 && PresentTheme <= 23 && ChosenTheme >= 0 && ChosenTheme <= 12;
}

// --- the control form's theme ------------------------------------------------------------------------------------

void TTallyvane_IF_Adv::SetExcelVersion(int Value)
{
    // Only the host's first version chooses the theme; a negative one other than -1 is a version no host has, and
    // takes the column of every other version. Each value is kept as given, so that a later put does not choose again.
    const int version = Value;
    if (fExcelVersion == -1) {
        const int theme = DefaultThemeForExcelVersion(version);
        fIF_Takeoff->SetDefaultTheme(theme);
        // A theme the user chose in the settings wins over the version's, also when the version comes later;
        // otherwise shutdown would store the version's default over that choice.
        if (!fThemeFromSettings) {
            fTheme = theme;
            fSetupTheme = theme;
            ApplyTheme();
        }
    }
    fExcelVersion = version;
}

void TTallyvane_IF_Adv::ApplyTheme()
{
    TTMSStyle style = ThemeStyle(fTheme);
    if (const std::optional<TThemeReplacement> r = UnsupportedThemeReplacement(style, fExcelVersion)) {
        fTheme = r->Theme;
        if (r->Style != fAfsMain->Style()) {
            fAfsMain->SetStyle(r->Style);
            ShowMessage(QStringLiteral("Unsupported Theme"), UnsupportedThemeMessage(style, r->Style), mtInformation,
                        TMsgDlgButtons{mbOK}, 0);
        }
        fSetupTheme = fTheme;
        style = r->Style;
    }
    fAfsMain->SetStyle(style);
    fIF_Takeoff->SetStyle(style);
}
