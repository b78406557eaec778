// The adapter's second level: drawing records and stored texts through the engines, the print hooks every engine
// shares, the title dialog, the window's help events, and the first level of the setup exchange.
#include "takeoff/digitizer_adapter.h"

#include "core/drawing_list.h"
#include "platform/common/scope_guard.h"
#include "takeoff/os_takeoff_multi.h"
#include "ui/draw_list_os.h"
#include "ui/style_sets.h"

#include <QApplication>

// Nothing is built here; the window and the preview are attached by the concrete level.
TNXWAdvCustomDigitizerInterfaceVB::TNXWAdvCustomDigitizerInterfaceVB(QObject *AOwner)
    : TNXWAdvCustomDigitizerInterface(AOwner)
{
}

TNXWAdvCustomDigitizerInterfaceVB::~TNXWAdvCustomDigitizerInterfaceVB() = default;

// Null when there is no draw list or it is not of the VB draw list type; callers check before use.
TNXWAdvCustomDrawListVB *TNXWAdvCustomDigitizerInterfaceVB::vbDrawList() const
{
    return dynamic_cast<TNXWAdvCustomDrawListVB *>(drawList());
}

TNXWAdvStyleSet *TNXWAdvCustomDigitizerInterfaceVB::styleSet() const
{
    // The draw list names the sets only while it paints from them; the window holds the sets the estimator picks
    // from and the setup dialog edits, loaded from the style file whether or not a drawing is open.
    const TNXWAdvCustomDrawListVB *dl = vbDrawList();
    // The draw list's StyleControl wins when present. Otherwise the window's sets are used, and
    // with neither the result is null.
    if (dl && dl->StyleControl)
        return dl->StyleControl.get();
    return fFrmDigCtrl ? fFrmDigCtrl->StyleSets() : nullptr;
}

int TNXWAdvCustomDigitizerInterfaceVB::RunTakeoffFunction(const QString &Suffix, TTabletAction Action)
{
    // Passes the call to the base level unchanged.
    return TNXWAdvCustomDigitizerInterface::RunTakeoffFunction(Suffix, Action);
}

void TNXWAdvCustomDigitizerInterfaceVB::SetRegKey(const QString &Value)
{
    // The key is stored at the base level first, then passed on to the window when one exists.
    TNXWAdvCustomDigitizerInterface::SetRegKey(Value);
    if (fFrmDigCtrl)
        fFrmDigCtrl->SetRegKey(Value);
}

// --- drawing records and stored texts -----------------------------------------------------------------------------

int TNXWAdvCustomDigitizerInterfaceVB::DrawingCount() const
{
    // Returns -1 with no window or no drawing list, so 0 means a list that exists but is empty.
    const TNXWCustomDrawingList *d = fFrmDigCtrl ? fFrmDigCtrl->DrawingList() : nullptr;
    return d ? d->Count() : -1;
}

void TNXWAdvCustomDigitizerInterfaceVB::SetStyleSet(const QString &Value)
{
    // Only the name is stored; nothing is loaded here.
    fStyleSet = Value;
}

QString TNXWAdvCustomDigitizerInterfaceVB::getDrawingNameExt(const QString &Name) const
{
    // Empty when the draw list is missing or is not a TNXWAdvDrawListOS.
    auto *dl = dynamic_cast<TNXWAdvDrawListOS *>(drawList());
    return dl ? dl->ExtDrawingName(Name) : QString();
}

void TNXWAdvCustomDigitizerInterfaceVB::InitDrawingData()
{
    // Only a drawing list of type TNXWDrawingListOS is emptied; any other list is left as it is.
    if (auto *d = dynamic_cast<TNXWDrawingListOS *>(fFrmDigCtrl ? fFrmDigCtrl->DrawingList() : nullptr))
        d->Empty();
}

// The second parameter is not used; the whole text goes to the drawing list.
void TNXWAdvCustomDigitizerInterfaceVB::LoadDrawingInfo(const QString &DrawingInfo, int)
{
    if (TNXWCustomDrawingList *d = fFrmDigCtrl ? fFrmDigCtrl->DrawingList() : nullptr)
        d->LoadDrawingInfo(DrawingInfo);
}

void TNXWAdvCustomDigitizerInterfaceVB::Load(const QString &Buffer)
{
    // The buffer is converted to UTF-16 and handed to LoadW.
    LoadW(Buffer.toStdU16String());
}

void TNXWAdvCustomDigitizerInterfaceVB::Clear()
{
    // Clear empties the whole draw list, while ClearCells below removes only its cell lists.
    if (TNXWCustomDrawList *dl = drawList())
        dl->Empty();
}

void TNXWAdvCustomDigitizerInterfaceVB::ClearCells()
{
    if (TNXWCustomDrawList *dl = drawList())
        dl->ClearCellLists();
}

void TNXWAdvCustomDigitizerInterfaceVB::NewDrawing()
{
    // The scale, a factor of 0 and the sheet description are reset before the draw list is
    // emptied, so a new drawing starts with no scale.
    SetScale(QString());
    SetFactor(0);
    SetSheetDescription(QString());
    if (TNXWCustomDrawList *dl = drawList())
        dl->Empty();
}

// --- printing -------------------------------------------------------------------------------------------------------

void TNXWAdvCustomDigitizerInterfaceVB::freePreview()
{
    // Cleared before the preview goes, so nothing reached from its destruction finds it half freed.
    std::unique_ptr<ITakeoffPrintPreview> preview = std::move(frmPreview);
    // PrintTerminate frees the preview through here, and the concrete destructor calls this before
    // its window goes.
    preview.reset();
}

void TNXWAdvCustomDigitizerInterfaceVB::PrintTerminate()
{
    freePreview();
}

void TNXWAdvCustomDigitizerInterfaceVB::PrintAppend(const QString &Buffer, const QString &AppendCell)
{
    // Appends are dropped when there is no preview.
    if (frmPreview)
        frmPreview->PrintAppend(Buffer, AppendCell);
}

void TNXWAdvCustomDigitizerInterfaceVB::PrintSetup()
{
    // Throws eInvalidCall when there is no preview.
    if (!frmPreview)
        throw eInvalidCall(QStringLiteral("Preview form not created"));
    TNXWCustomDrawList *dl = drawList();
    // The preview is cleared even when there is no draw list. In that case it stays empty, with no
    // axes or scales copied.
    frmPreview->PrintClear();
    if (!dl)
        return;
    // The draw list's axes, units, dual-scale flag, scales and factors are copied, both X and Y
    // values, so the preview prints with the drawing's own scale.
    frmPreview->SetXAxis(*dl->XAxis());
    frmPreview->SetYAxis(*dl->YAxis());
    frmPreview->SetPrintUnits(dl->Units());
    frmPreview->SetPrintDualScale(dl->DualScale());
    frmPreview->SetPrintScale(dl->Scale());
    frmPreview->SetPrintScaleY(dl->YScale());
    frmPreview->SetPrintFactor(dl->Factor());
    frmPreview->SetPrintFactorY(dl->FactorY());
}

bool TNXWAdvCustomDigitizerInterfaceVB::PrintTitleDialog()
{
    // With no handler there is no title dialog, and the result is false.
    if (!OnExecuteTitleDialog)
        return false;
    // Starts at 0, so a handler that never sets the result gives false; only 1 means accepted.
    int result = 0;
    OnExecuteTitleDialog(result, this);
    return result == 1;
}

// --- help events ----------------------------------------------------------------------------------------------------

#define TVXL_WINDOW_EVENT(Name)                                                                                        \
    TNotifyEvent TNXWAdvCustomDigitizerInterfaceVB::Name() const                                                       \
    {                                                                                                                  \
        return fFrmDigCtrl ? fFrmDigCtrl->Name : TNotifyEvent();                                                       \
    }                                                                                                                  \
    void TNXWAdvCustomDigitizerInterfaceVB::Set##Name(TNotifyEvent Value)                                              \
    {                                                                                                                  \
        if (fFrmDigCtrl)                                                                                               \
            fFrmDigCtrl->Name = std::move(Value);                                                                      \
    }
// Each line expands to a getter and a setter over the window event of the same name. Without a
// window the getter returns an empty event and the setter drops the value.
TVXL_WINDOW_EVENT(OnHelpContents)
TVXL_WINDOW_EVENT(OnHelpIndex)
TVXL_WINDOW_EVENT(OnHelpAbout)
TVXL_WINDOW_EVENT(OnHelpDigitizerInfo)
#undef TVXL_WINDOW_EVENT

// --- setup, first level -------------------------------------------------------------------------------------------

int TNXWAdvCustomDigitizerInterfaceVB::ShowSetupDialog(TdlgAdvOSSetup_V4 &Dialog)
{
    // The dialog's modal result is passed back as it stands.
    return Dialog.ShowModal();
}

int TNXWAdvCustomDigitizerInterfaceVB::Digitize_Setup()
{
    // Returns 3 unless the concrete Digitize_Setup has set fSetupDialog and a window exists.
    if (!fSetupDialog || !fFrmDigCtrl)
        return 3;
    setupToDialog(*fSetupDialog);
    const int result = ShowSetupDialog(*fSetupDialog);
    // The wait cursor is set once the dialog closes, at most once per setup. The concrete
    // Digitize_Setup's guard takes it off again.
    if (!fSetupBusyCursor) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        fSetupBusyCursor = true;
    }
    // Only mrOk copies the dialog back. Any other result reloads the style sets, so edits made in
    // the dialog are dropped.
    if (result == mrOk) {
        setupFromDialog(*fSetupDialog);
    } else if (TNXWAdvStyleSet *set = styleSet()) {
        // Edits made to the style list in the dialog are dropped.
        set->LoadStyleSets();
    }
    return result;
}

void TNXWAdvCustomDigitizerInterfaceVB::setupToDialog(TdlgAdvOSSetup_V4 &Dialog)
{
    // fFrmDigCtrl is dereferenced without a check; Digitize_Setup has already returned 3 when it
    // is null.
    TfrmAdvDigCtrl_VB &w = *fFrmDigCtrl;
    TNXWAdvCustomDrawListVB *dl = vbDrawList();
    TNXWAdvStyleSet *set = styleSet();
    Dialog.HelpFile = fHelpFile;
    Dialog.SetINIFile(w.INIFile());
    Dialog.SetINISection(QStringLiteral("Setup"));
    // The dialog writes to the ini only when the window does not use the registry.
    Dialog.SetUseINI(!w.UseRegistry());
    Dialog.ShowHint = fShowHint;
    Dialog.SetInstallPath(FInstallPath);
    // The window's own sets follow the window's style file when it changes; only sets a draw list paints from carry
    // the file name the dialog shows.
    const TNXWAdvStyleSet *painted = dl ? dl->StyleControl.get() : nullptr;
    // A set the draw list paints from gives its own file name; otherwise the window's style file
    // is used. The same name goes into both dialog fields.
    const QString styleFile = painted ? painted->StyleFile : w.StyleFile;
    Dialog.SetStyleFile(styleFile);
    Dialog.SetInternalStyleFile(styleFile);
    Dialog.SetUseStyles(w.UseStyles());
    Dialog.SetTakeoffCurrent(w.TakeoffCurrent());
    Dialog.SetShowAll(w.AllCells());
    Dialog.SetShowRoundingToolbar(w.FatbRoundingVisible);
    if (set) {
        Dialog.SetStyleImages(set->StyleImages.get());
        Dialog.SetSetList(set->SetList());
        Dialog.SetShareStyles(set->ShareStyles);
        Dialog.SetAllowWriting(set->AllowWriting);
        Dialog.SetImages(set->Images.get());
    }
    Dialog.SetFastMode(w.FastMode);
    Dialog.SetAutomaticV5Conversion(fAutoConvert);
    Dialog.SetShowStylePanel(w.ShowStylePalette);
    Dialog.SetAutoHideStylePanel(w.AutoHideStylePalette);
    // A style file changed in the dialog goes to SetupDialogChangeStyleFile, which also hands back
    // the set list to show.
    Dialog.OnChangeStyleFile = [this](const QString &NewStyleFile, TStyleStringList *&NewSetList, void *) {
        SetupDialogChangeStyleFile(NewStyleFile, NewSetList);
    };
    // Metafile printing is always shown off, and setupFromDialog writes it off again.
    Dialog.SetPrintMetaFiles(false);
    if (dl) {
        Dialog.SetPrintStyle_2nd(dl->PrintStyle_2nd);
        Dialog.SetCompressPDF(dl->CompressPDF);
    }
    Dialog.SetOnlyShowTitleNew(w.OnlyShowTitleNew);
    Dialog.SetReportTitle1(fReportTitle1);
    Dialog.SetReportTitle2(fReportTitle2);
    Dialog.SetReportTitle3(fReportTitle3);
    Dialog.SetDefaultTheme(fDefaultTheme);
    Dialog.SetSetupTheme(fSetupTheme);
    // Units first: they load the rounding list the rounding code is an entry of.
    Dialog.SetDefaultUnits(fDefaultUnits);
    Dialog.SetDefaultLengthRounding(fDefaultLengthRounding);
    Dialog.SetDefaultRoundUp(fDefaultRoundUp);
    Dialog.SetDualScaleDefault(fDualScaleDefault);
    Dialog.SetUseDualScaleDefault(fUseDualScaleDefault);
    if (dl)
        Dialog.SetSelectionColor(dl->SelectionColor);
}

void TNXWAdvCustomDigitizerInterfaceVB::setupFromDialog(TdlgAdvOSSetup_V4 &Dialog)
{
    TfrmAdvDigCtrl_VB &w = *fFrmDigCtrl;
    TNXWAdvCustomDrawListVB *dl = vbDrawList();
    TNXWAdvStyleSet *set = styleSet();
    // The painted set takes the dialog's style file before the other settings are copied.
    if (dl && dl->StyleControl)
        dl->StyleControl->StyleFile = Dialog.StyleFile();
    // The drawing list's defaults are reset only when styles go from on to off; leaving them on,
    // or turning them on, keeps the defaults.
    if (w.UseStyles() && !Dialog.UseStyles()) {
        // Without style sets new takeoffs take the drawing list's own defaults again.
        if (TNXWCustomDrawingList *d = w.DrawingList()) {
            d->SetDefaultLineColor(0xFF0000);
            d->SetDefaultLineWidth(2);
            d->SetDefaultLineStyle(0);
            d->SetDefaultFillStyle(5);
            d->SetDefaultPointStyle(kvpsCross);
        }
    }
    w.SetUseStyles(Dialog.UseStyles());
    if (set) {
        set->ShareStyles = Dialog.ShareStyles();
        set->AllowWriting = Dialog.AllowWriting();
    }
    w.ShowStylePalette = Dialog.ShowStylePanel();
    w.SetTakeoffCurrent(Dialog.TakeoffCurrent());
    w.SetAllCells(Dialog.ShowAll());
    w.FastMode = Dialog.FastMode();
    fAutoConvert = Dialog.AutomaticV5Conversion();
    w.AutoHideStylePalette = Dialog.AutoHideStylePanel();
    w.FatbRoundingVisible = Dialog.ShowRoundingToolbar();
    if (dl) {
        dl->PrintMetaFiles = false;
        dl->PrintStyle_2nd = Dialog.PrintStyle_2nd();
        dl->CompressPDF = Dialog.CompressPDF();
    }
    w.OnlyShowTitleNew = Dialog.OnlyShowTitleNew();
    fReportTitle1 = Dialog.ReportTitle1();
    fReportTitle2 = Dialog.ReportTitle2();
    fReportTitle3 = Dialog.ReportTitle3();
    fDefaultLengthRounding = Dialog.DefaultLengthRounding();
    fDefaultRoundUp = Dialog.DefaultRoundUp();
    fUseDualScaleDefault = Dialog.UseDualScaleDefault();
    fDefaultUnits = Dialog.DefaultUnits();
    fSetupTheme = Dialog.SetupTheme();
    w.SetSelectionColor(Dialog.SelectionColor());
    // w.UseStyles() already holds the dialog's choice from the line above, so the sets are saved
    // only when styles stay on and the dialog reports a change.
    if (set && w.UseStyles() && Dialog.StylesChanged())
        set->SaveStyleSets();
}

void TNXWAdvCustomDigitizerInterfaceVB::SetupDialogChangeStyleFile(const QString &NewStyleFile,
                                                                   TStyleStringList *&NewSetList)
{
    TNXWAdvStyleSet *set = styleSet();
    // Nothing changes when the new file equals the window's current one.
    if (fFrmDigCtrl && NewStyleFile != fFrmDigCtrl->StyleFile) {
        QString mapped = NewStyleFile;
        // Without an OnMapRedirect handler, the mapped name stays the same as NewStyleFile.
        if (OnMapRedirect)
            OnMapRedirect(NewStyleFile, mapped, this);
        // StyleFile keeps the name as chosen, while InternalStyleFile keeps the name after
        // mapping.
        fFrmDigCtrl->StyleFile = NewStyleFile;
        fFrmDigCtrl->InternalStyleFile = mapped;
    }
    // The set list is returned whether or not the file changed, and is null when there is no style
    // set.
    NewSetList = set ? set->SetList() : nullptr;
}
