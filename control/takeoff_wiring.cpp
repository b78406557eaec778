/*
 * Sets up the control's one open-drawing dialog and the takeoff window's view of it, and connects
 * a takeoff window's dialog events to the real small dialogs. Each event handler builds its dialog
 * on the stack when the event fires, copies the window's drawing dialog settings into it, shows it
 * modally and hands the user's answers back through the event's reference arguments. The handlers
 * hold the window through QPointer, so one that fires after the window is gone shows its dialog
 * without a parent. The print preview factory makes a new preview on each call.
 */
#include "control/takeoff_wiring.h"

#include "drawings/open_dialog.h"
#include "drawings/small_dialogs.h"
#include "drawings/takeoff_open_dialog.h"
#include "drawings/xrefs_dialog.h"
#include "printing/print_preview_os.h"
#include "takeoff/os_takeoff_multi.h"

namespace {

// The drawing file types of the open dialog; the last entry, "All", is the one chosen.
const QString kDrawingFilter = QStringLiteral(
    "AutoCAD DWF |*.dwf|AutoCAD DWG |*.dwg|AutoCAD DXF |*.dxf|CALS |*.cal|Hewlett-Packard HPGL |*.plt|"
    "LEAD CMP |*.cmp|JPEG |*.jpeg;*.jpg|Portable Document |*.pdf|Portable Network Graphics |*.png|"
    "PostScript |*.eps;*.ps|Tagged Image File (TIFF) |*.tif;*.tiff|Windows Bitmap |*.bmp|Windows Metafile |*.wmf|"
    "All |*.*|");
// Counting from zero, "All" is entry 13 of the fourteen description and pattern pairs in
// kDrawingFilter, so adding or removing a file type before it shifts this number.
constexpr int kAllFilesFilter = 13;
constexpr int kOpenDialogHelpContext = 1160;

// A HelpContext of 0 leaves the dialog's own help context in place; every other setting overwrites
// whatever the dialog had.
void applySettings(TdlgAdvBaseNP &Dialog, const TDrawingDialogSettings &Settings)
{
    Dialog.SetINIFile(Settings.INIFile);
    Dialog.SetUseINI(Settings.UseINI);
    Dialog.HelpFile = Settings.HelpFile;
    Dialog.SetTheme(Settings.Theme);
    Dialog.setFont(Settings.Font);
    if (Settings.HelpContext != 0)
        Dialog.HelpContext = Settings.HelpContext;
}

} // namespace

// fTakeoffView is built from *fDialog in the initializer list, which relies on fDialog being
// declared before fTakeoffView in the class; with the order swapped, the view would be made over a
// still-null pointer.
TTakeoffWiring::TTakeoffWiring(QWidget *Owner, const QString &INIFile)
    : fDialog(new TdlgShellOpenAdv(Owner)), fTakeoffView(std::make_unique<TTakeoffOpenDialog>(*fDialog))
{
    TdlgShellOpenAdv &d = *fDialog;
    d.SetINIFile(INIFile);
    d.SetINISection(QStringLiteral("Open Dialog"));
    d.SetUseINI(true);
    d.SetFilter(kDrawingFilter);
    d.SetFilterIndex(kAllFilesFilter);
    d.SetCustomButtonCaption(QStringLiteral("Drawings"));
    d.SetLookForInvalid(true);
    d.AppName = QStringLiteral("Tallyvane XL");
    d.HelpContext = kOpenDialogHelpContext;
    d.SetCaption(QStringLiteral("Open Drawing File"));
}

// The view is reset first because it refers to the dialog; if the owner's deletion has already
// cleared the QPointer, data() is null and the delete does nothing.
TTakeoffWiring::~TTakeoffWiring()
{
    // The owner may have freed the dialog with its children already.
    fTakeoffView.reset();
    delete fDialog.data();
}

TdlgShellOpenAdv &TTakeoffWiring::OpenDialog() const
{
    return *fDialog;
}

IOpenDrawingDialog &TTakeoffWiring::TakeoffOpenDialog() const
{
    return *fTakeoffView;
}

void TTakeoffWiring::WireWindow(TfrmAdvOSTakeoffMulti &Window) const
{
    WireTakeoffWindow(Window, fTakeoffView.get());
}

void WireTakeoffWindow(TfrmAdvOSTakeoffMulti &Window, IOpenDrawingDialog *OpenDialog)
{
    Window.SetOpenDialog(OpenDialog);
    // The dialogs are shown over the window while it lives; a question asked after it went has no parent.
    const QPointer<QWidget> owner(&Window);

    Window.OnNoFileDialog = [owner](const TDrawingDialogSettings &Settings, const QString &FileName, bool ShowBlank) {
        TdlgAdvNoFile dlg(owner.data());
        applySettings(dlg, Settings);
        dlg.SetFileName(FileName);
        dlg.SetShowBlank(ShowBlank);
        return dlg.ShowModal();
    };
    Window.OnSelectPageDialog = [owner](const TDrawingDialogSettings &Settings, const QString &FileName, int NumPages,
                                        int &PageNo) {
        TdlgAdvSelPageL dlg(owner.data());
        applySettings(dlg, Settings);
        dlg.SetFileName(FileName);
        dlg.SetNumPages(NumPages);
        const int result = dlg.ShowModal();
        PageNo = dlg.PageNo();
        return result;
    };
    // The update type goes in as the starting choice and is written back only on mrOk, as is the
    // rotation below; a cancelled dialog leaves the caller's value alone, whereas the page number
    // and the save flags are always written back.
    Window.OnUpdateDrawingDialog = [owner](const TDrawingDialogSettings &Settings, bool AllDrawings,
                                           int &updateType) {
        TdlgAdvUpdateDrawing dlg(owner.data());
        applySettings(dlg, Settings);
        dlg.SetAllDrawings(AllDrawings);
        dlg.SetupdateType(updateType);
        const int result = dlg.ShowModal();
        if (result == mrOk)
            updateType = dlg.updateType();
        return result;
    };
    Window.OnRotateDialog = [owner](const TDrawingDialogSettings &Settings, int &Rotation) {
        TdlgAdvRotate dlg(owner.data());
        applySettings(dlg, Settings);
        const int result = dlg.ShowModal();
        if (result == mrOk)
            Rotation = dlg.Rotation();
        return result;
    };
    Window.OnExternalReferencesDialog = ShowExternalReferences;
    // A second pointer typed as the window, so the save prompt can read the window's current
    // settings when it fires; if the window is gone, the dialog keeps its own settings.
    const QPointer<TfrmAdvOSTakeoffMulti> window(&Window);
    Window.OnSaveDrawingPrompt = [window](bool &AlwaysSave, bool &ShowAgain) {
        Tdlg_AdvSaveDrawing dlg(window.data());
        if (window)
            applySettings(dlg, window->DrawingDialogSettings());
        dlg.SetAlwaysSave(AlwaysSave);
        dlg.SetShowAgain(ShowAgain);
        const int result = dlg.ShowModal();
        AlwaysSave = dlg.AlwaysSave();
        ShowAgain = dlg.ShowAgain();
        return result;
    };
}

// The returned function captures nothing, and each call makes a new preview whose sole ownership
// passes to the caller through the unique_ptr.
TCreatePrintPreviewEvent TakeoffPrintPreviewFactory()
{
    return [](QWidget *Owner) -> std::unique_ptr<ITakeoffPrintPreview> {
        return std::make_unique<TfrmAdvPrintPrvwOSM>(Owner);
    };
}
