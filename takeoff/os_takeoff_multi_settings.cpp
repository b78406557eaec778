// The takeoff window's own options in its settings section, its keyboard shortcuts, its placement and the stores it hands to the
// components that keep settings of their own.
#include "takeoff/os_takeoff_multi.h"
#include "takeoff/takeoff_shortcuts.h"

#include "platform/common/scope_guard.h"
#include "platform/ini/ini_file.h"
#include "platform/vcl/screen.h"
#include "ui/annotate_dialog.h"
#include "ui/busy_dialog.h"
#include "ui/style_sets.h"
#include "viewers/adv_dxf_viewer.h"
#include "viewers/vector_viewer.h"

#include <QMenu>

namespace {

constexpr TColor kDefaultSelectionColor = 16776960; // aqua
constexpr int kShortcutEditorHelpContext = 2395;

} // namespace

void TfrmAdvOSTakeoffMulti::createSettingsComponents()
{
    FormPosSaver1 = std::make_unique<TFormPosSaver>(this);
    // The window decides itself when it reads and writes: it is shown and hidden for every takeoff.
    FormPosSaver1->HookShowClose = false;
    FormPosSaver1->UsePlacement = true;
    // A first start (nothing saved yet) gets most of the screen, centred: the drawing is what the window is for.
    // The design size stays the least it takes.
    const QSize screen = Screen().Size;
    FormPosSaver1->DefaultWidth = std::max(590, screen.width() * 9 / 10);
    FormPosSaver1->DefaultHeight = std::max(411, screen.height() * 9 / 10);
    FormPosSaver1->DefaultLeft = std::max(0, (screen.width() - FormPosSaver1->DefaultWidth) / 2);
    FormPosSaver1->DefaultTop = std::max(0, (screen.height() - FormPosSaver1->DefaultHeight) / 2);
    // Until the owner names another, the window's section is the one the control gives it.
    SetINISection(kSettingsSection);
    FormPosSaver1->Restoring = [this](void *) {
        if (fOptionsWithPlacement)
            RestoreSettings(TMemIniFile(FormPosSaver1->IniName));
    };
    // The saver's own store only merges the placement it wrote into the file, so the options written whole here stay.
    FormPosSaver1->Saving = [this](void *) {
        TMemIniFile ini(FormPosSaver1->IniName);
        SaveSettings(ini);
        ini.UpdateFile();
    };

    ShortcutEditorDlg1 = std::make_unique<TAdvShortcutEditorDlg>(this);
    ShortcutEditorDlg1->Caption = QStringLiteral("Edit Keyboard Shortcuts");
    ShortcutEditorDlg1->SetActionList(alMain);
    ShortcutEditorDlg1->Recurse = false;
    ShortcutEditorDlg1->ShowNotVisible = false;
    // Grouping by category would prefix every function with an empty category (": Arc"): the actions carry none.
    ShortcutEditorDlg1->UseCategory = false;
    ShortcutEditorDlg1->HelpContext = kShortcutEditorHelpContext;
    ShortcutEditorDlg1->SetINISection(QStringLiteral("Shortcut Editor"));
    const QList<TShortCut> &reserved = takeoff_shortcuts::ReservedShortCuts();
    for (int i = 0; i < reserved.size(); ++i)
        ShortcutEditorDlg1->setUsedShortCuts(i, reserved[i]);
    ShortcutEditorDlg1->SetUsedShortCutsSize(static_cast<int>(reserved.size()));
    // A refused key is told through the window's own message dialog.
    ShortcutEditorDlg1->OnMessageEvent = [this](const QString &Caption, const QString &Text, TMsgDlgType Type,
                                                TMsgDlgButtons Buttons, qint32 Help, TMsgDlgBtn, qint32 &Result,
                                                void *) { Result = MessageDlg(Caption, Text, Type, Buttons, Help); };

    QAction *first = mnuOptions->actions().value(0);
    mnuOptEditShortcuts = new QAction(QStringLiteral("Edit Keyboard Shortcuts..."), mnuOptions);
    mnuOptions->insertAction(first, mnuOptEditShortcuts);
    if (first)
        mnuOptions->insertSeparator(first);
    connect(mnuOptEditShortcuts, &QAction::triggered, this, [this] {
        if (!HelpContextClick(kShortcutEditorHelpContext))
            EditShortcutsExecute();
    });
    connect(mnuOptions, &QMenu::aboutToShow, this,
            [this] { mnuOptEditShortcuts->setEnabled(!(DrawList() && DrawList()->ShowPoints())); });

    // The concrete window saves the shortcuts of Close and Cancel too.
    actClose->Tag = 1;
    actCancel->Tag = 1;
    // The settings are written whenever the window closes, after the lower levels' close handling.
    OnClose = [this, lower = OnClose](TCloseAction &Action) {
        if (lower)
            lower(Action);
        // A scale or deskew ended without completing: its own entity switches are not the estimator's to save.
        RestoreEntityOptions();
        SaveWindowSettings();
    };
}

// --- the style options ---------------------------------------------------------------------------------------------

bool TfrmAdvOSTakeoffMulti::ShareStyles() const
{
    return NXWStyleSet1->ShareStyles;
}

void TfrmAdvOSTakeoffMulti::SetShareStyles(bool Value)
{
    NXWStyleSet1->ShareStyles = Value;
    SetUseStyles(UseStyles());
}

bool TfrmAdvOSTakeoffMulti::AllowWriting() const
{
    return NXWStyleSet1->AllowWriting;
}

void TfrmAdvOSTakeoffMulti::SetAllowWriting(bool Value)
{
    NXWStyleSet1->AllowWriting = Value;
    SetUseStyles(UseStyles());
}

void TfrmAdvOSTakeoffMulti::SetShowStylePalette(bool Value)
{
    ShowStylePalette = Value;
    UpdateStylePaletteDock();
}

TColor TfrmAdvOSTakeoffMulti::SelectionColor() const
{
    return DrawList() ? DrawList()->SelectionColor : kDefaultSelectionColor;
}

// --- the stores -----------------------------------------------------------------------------------------------------

void TfrmAdvOSTakeoffMulti::SetINIFile(const QString &Value)
{
    TfrmAdvOSTakeoff_Base::SetINIFile(Value);
    FormPosSaver1->IniName = Value;
    ShortcutEditorDlg1->SetINIFile(Value);
    NXWStyleSet1->SetINIFile(Value);
    if (AnnotateDlg())
        AnnotateDlg()->SetINIFile(Value);
    LEADViewer->SetININame(Value);
    DXFViewer->SetININame(Value);
    BusyDialog1->SetINIFile(Value);
    StyleLegendDlg->SetINIFile(Value);
    SelectColorDlg1->SetINIFile(Value);
}

void TfrmAdvOSTakeoffMulti::SetUseRegistry(bool Value)
{
    TfrmAdvOSTakeoff_Base::SetUseRegistry(Value);
    FormPosSaver1->UseRegistry = Value;
    ShortcutEditorDlg1->SetUseRegistry(Value);
    NXWStyleSet1->SetUseRegistry(Value);
    StyleLegendDlg->SetUseRegistry(Value);
    SelectColorDlg1->SetUseRegistry(Value);
    if (AnnotateDlg())
        AnnotateDlg()->SetUseRegistry(Value);
    LEADViewer->SetUseRegistry(Value);
    DXFViewer->SetUseRegistry(Value);
}

void TfrmAdvOSTakeoffMulti::SetRegKey(const QString &Value)
{
    TfrmAdvOSTakeoff_Base::SetRegKey(Value);
    FormPosSaver1->RegKey = Value;
    ShortcutEditorDlg1->SetRegKey(Value);
    NXWStyleSet1->SetRegKey(Value + QStringLiteral("\\styles"));
    StyleLegendDlg->SetRegKey(Value);
    SelectColorDlg1->SetRegKey(Value);
    if (AnnotateDlg())
        AnnotateDlg()->SetRegKey(Value);
}

void TfrmAdvOSTakeoffMulti::SetINISection(const QString &Value)
{
    TfrmAdvOSTakeoff_Base::SetINISection(Value);
    FormPosSaver1->SetIniSection(Value);
}

QString TfrmAdvOSTakeoffMulti::SettingsSection() const
{
    // The options sit beside the placement, in the section the position saver writes it to.
    const QString &section = FormPosSaver1->IniSection();
    return section.isEmpty() ? FormPosSaver1->Name() : section;
}

// --- reading and writing --------------------------------------------------------------------------------------------

void TfrmAdvOSTakeoffMulti::RestoreMainSettings(const TMemIniFile &Ini)
{
    const QString S = SettingsSection();
    const int screenDpi = Screen().PixelsPerInch;
    // Kept for what the saver does not know; the saver alone converts the placement, so it is never scaled twice.
    const int lastDpi = Ini.ReadInteger(S, QStringLiteral("Last Screen Pixels per Inch"), screenDpi);
    FLastDPI = lastDpi > 0 ? lastDpi : screenDpi;
    NXWDrawListOS1.CompressPDF = Ini.ReadBool(S, QStringLiteral("Compress PDF Files"), false);
    NXWDrawListOS1.PrintMetaFiles = false;
    NXWDrawListOS1.PrintStyle_2nd = Ini.ReadBool(S, QStringLiteral("Print Styles 2nd Page"), false);
    SetShareStyles(Ini.ReadBool(S, QStringLiteral("Share Styles"), false));
    SetAllowWriting(Ini.ReadBool(S, QStringLiteral("Allow Writing"), !ShareStyles()));
    SetShowStylePalette(Ini.ReadBool(S, QStringLiteral("Show Style Panel"), false));
    AutoHideStylePalette = Ini.ReadBool(S, QStringLiteral("Auto Hide Style Palette"), true);
    ShowStyleLegend = Ini.ReadBool(S, QStringLiteral("Show Style Legend"), false);
    SetShowRoundingToolbar(Ini.ReadBool(S, QStringLiteral("Show Rounding Toolbar"), false));
    SetAllCells(Ini.ReadBool(S, QStringLiteral("Show All Takeoffs"), true));
    const int color = Ini.ReadInteger(S, QStringLiteral("Selection Color"), kDefaultSelectionColor);
    SetSelectionColor(color >= 0 && color <= 0xFFFFFF ? static_cast<TColor>(color) : kDefaultSelectionColor);
    takeoff_shortcuts::RestoreShortcuts(Ini, takeoff_shortcuts::kSection, *alMain);
}

void TfrmAdvOSTakeoffMulti::SaveMainSettings(TMemIniFile &Ini) const
{
    const QString S = SettingsSection();
    Ini.WriteInteger(S, QStringLiteral("Last Screen Pixels per Inch"), Screen().PixelsPerInch);
    Ini.WriteBool(S, QStringLiteral("Share Styles"), ShareStyles());
    Ini.WriteBool(S, QStringLiteral("Allow Writing"), AllowWriting());
    Ini.WriteBool(S, QStringLiteral("Show Style Panel"), ShowStylePalette);
    Ini.WriteBool(S, QStringLiteral("Auto Hide Style Palette"), AutoHideStylePalette);
    Ini.WriteBool(S, QStringLiteral("Show Style Legend"), ShowStyleLegend);
    Ini.WriteBool(S, QStringLiteral("Show Rounding Toolbar"), ShowRoundingToolbar());
    Ini.WriteBool(S, QStringLiteral("Show All Takeoffs"), actViewTakeoffAll->isChecked());
    Ini.WriteBool(S, QStringLiteral("Compress PDF Files"), NXWDrawListOS1.CompressPDF);
    Ini.WriteBool(S, QStringLiteral("Print Styles 2nd Page"), NXWDrawListOS1.PrintStyle_2nd);
    Ini.WriteInteger(S, QStringLiteral("Selection Color"), static_cast<int>(SelectionColor()));
    // Keys put aside for a scale are still the estimator's.
    QHash<const TAction *, TShortCut> kept;
    for (const auto &[a, keys] : fSuspendedKeys)
        if (a)
            kept.insert(a, KeySequenceToShortCut(keys.value(0)));
    takeoff_shortcuts::SaveShortcuts(Ini, takeoff_shortcuts::kSection, *alMain, kept);
}

void TfrmAdvOSTakeoffMulti::RestoreWindowSettings(bool AlwaysOptions)
{
    const tvxl::Temporarily<bool> options(fOptionsWithPlacement, AlwaysOptions || !fHaveRestored);
    if (INIFile().isEmpty()) {
        // No file: the defaults, and nothing to place.
        if (fOptionsWithPlacement)
            RestoreSettings(TMemIniFile(QString()));
        return;
    }
    try {
        FormPosSaver1->Restore();
        fPlacementRestored = true;
    } catch (const std::exception &) {
        // A store that cannot be read leaves the defaults; the window works without its settings.
        if (!fHaveRestored)
            RestoreSettings(TMemIniFile(QString()));
    }
}

void TfrmAdvOSTakeoffMulti::restoreOnShow()
{
    // Without a file there is nothing to read: what the owner set before showing stays. A placement read before
    // (the adapter asks for the settings early) is applied now, on the first showing, all the same.
    if (fPlaced || INIFile().isEmpty())
        return;
    if (!fPlacementRestored)
        RestoreWindowSettings(false);
    if (fPlacementRestored) {
        FormPosSaver1->PlaceWindow(this);
        fPlaced = true;
    }
}

void TfrmAdvOSTakeoffMulti::SaveWindowSettings()
{
    // Before the first reading the window would write its design values over the user's.
    if (!fHaveRestored || INIFile().isEmpty())
        return;
    if (fPlaced) {
        FormPosSaver1->Save();
        return;
    }
    // Never placed: the options only, so the saved placement stays.
    TMemIniFile ini(INIFile());
    SaveSettings(ini);
    ini.UpdateFile();
}

void TfrmAdvOSTakeoffMulti::SavePrintSettings()
{
    if (INIFile().isEmpty())
        return;
    FormPosSaver1->OpenFiles();
    FormPosSaver1->saveBool(QStringLiteral("Print Meta Files"), NXWDrawListOS1.PrintMetaFiles);
    FormPosSaver1->saveBool(QStringLiteral("Print Styles 2nd Page"), NXWDrawListOS1.PrintStyle_2nd);
    FormPosSaver1->closeFiles(true);
}

void TfrmAdvOSTakeoffMulti::EditShortcutsExecute()
{
    if (DrawList() && DrawList()->ShowPoints())
        return;
    ShortcutEditorDlg1->HelpFile = HelpFile;
    ShortcutEditorDlg1->SetFont(&font());
    ShortcutEditorDlg1->Execute();
}
