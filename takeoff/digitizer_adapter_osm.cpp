// The concrete takeoff adapter: it owns the hidden takeoff window and the print preview, measures a scale by a known
// distance, and runs the setup dialog's exchange at the window's own level.
#include "takeoff/digitizer_adapter.h"

#include "core/drawing_list.h"
#include "platform/common/scope_guard.h"
#include "platform/ini/ini_file.h"
#include "takeoff/os_takeoff_multi.h"
#include "ui/style_sets.h"

#include <QApplication>
#include <QDir>

// With Designing set, no window is made, so fWindow and fFrmDigCtrl stay null and every accessor
// below takes its branch for a missing window. Otherwise the window is built here and bound
// through attachWindow.
TNXWAdvDigitizer_InterfaceOSM::TNXWAdvDigitizer_InterfaceOSM(QObject *AOwner, bool Designing)
    : TNXWAdvDigitizer_InterfaceOSM_Base(AOwner)
{
    // Built hidden: it is shown only inside a takeoff call.
    if (!Designing)
        attachWindow(std::make_unique<TfrmAdvOSTakeoffMulti>());
    // Digitize_Scale_N appends "(Scale)" to this caption when it starts the scale takeoff.
    fCaption = kDefaultCaption;
}

// Takes a window built elsewhere. If Window is null, attachWindow leaves both window pointers null
// and binds no Print action.
TNXWAdvDigitizer_InterfaceOSM::TNXWAdvDigitizer_InterfaceOSM(QObject *AOwner,
                                                             std::unique_ptr<TfrmAdvOSTakeoffMulti> Window)
    : TNXWAdvDigitizer_InterfaceOSM_Base(AOwner)
{
    attachWindow(std::move(Window));
    fCaption = kDefaultCaption;
}

// The window is moved into a local and fFrmDigCtrl is cleared before that local is destroyed.
// Anything reached while the window is destroyed then finds no window, rather than a pointer to
// one half gone.
TNXWAdvDigitizer_InterfaceOSM::~TNXWAdvDigitizer_InterfaceOSM()
{
    // The preview may hold the window's raster viewer: it goes first.
    freePreview();
    std::unique_ptr<TfrmAdvOSTakeoffMulti> window = std::move(fWindow);
    fFrmDigCtrl = nullptr;
    window.reset();
}

namespace {

// The window's Print action runs the adapter's print sequence over the window's print cells. The window's print
// members come with its actions; until a build holds them the window has no Print action to bind.
template <class Window> void bindPrintAction(Window &W, TNXWAdvCustomDigitizer_InterfaceOnScreen &Adapter)
{
    // This is a compile-time test. If the window type lacks either OnPrintFromTakeoff or
    // GetNextPrintCell, the branch is discarded and the function does nothing.
    if constexpr (requires(Window &w, QString &s) {
                      w.OnPrintFromTakeoff = TNotifyEvent();
                      w.GetNextPrintCell(s, s);
                  }) {
        // W and Adapter are captured by reference. The handler is stored in the window, which the
        // adapter owns and destroys in its destructor.
        W.OnPrintFromTakeoff = [&W, &Adapter](void *) {
            // Each time PrintFromTakeoff asks for the next cell, this callback fills both the
            // print cell and its cell reference from the window.
            Adapter.PrintFromTakeoff([&W](QString &APrintCell, QString &ACellRef) {
                W.GetNextPrintCell(APrintCell, ACellRef);
            });
        };
    }
}

} // namespace

// fWindow owns the window, and fFrmDigCtrl is a second, non-owning pointer to the same object. The
// second level reads the window through fFrmDigCtrl, so the two must always be set together.
void TNXWAdvDigitizer_InterfaceOSM::attachWindow(std::unique_ptr<TfrmAdvOSTakeoffMulti> Window)
{
    fWindow = std::move(Window);
    fFrmDigCtrl = fWindow.get();
    if (fWindow)
        bindPrintAction(*fWindow, *this);
}

// A missing drawing list or an index out of range gives an empty string. For example, with Count
// 3, Index 3 or -1 returns empty.
QString TNXWAdvDigitizer_InterfaceOSM::getDrawingInfo(int Index) const
{
    const TNXWDrawingListOS *d = DrawingList();
    return d && Index >= 0 && Index < d->Count() ? d->getDrawingInfo(Index) : QString();
}

// Writes to an index out of range, or made when there is no drawing list, are dropped without
// notice.
void TNXWAdvDigitizer_InterfaceOSM::setDrawingInfo(int Index, const QString &Value)
{
    TNXWDrawingListOS *d = DrawingList();
    if (d && Index >= 0 && Index < d->Count())
        d->setDrawingInfo(Index, Value);
}

// --- scale by a known distance ----------------------------------------------------------------------------------------

int TNXWAdvDigitizer_InterfaceOSM::Digitize_Scale_N(int &iUnits, QString &sScale, double &nFactor, double &nSkew)
{
    // Returns 3 when there is no window or the window is busy. No takeoff starts and the
    // out-parameters are left as they were.
    TfrmAdvOSTakeoffMulti *w = multiWindow();
    if (!w || windowBusy())
        return 3;
    // The current file and page are read first and given back to SetFileNamePaged below. The scale
    // takeoff therefore opens on the drawing and page the window already shows.
    const QString file = w->FileName();
    const int page = w->PageNo();
    SetSRC(kNoCell);
    TNXWAdvDrawListN &dl = w->NXWDrawListOS1;
    // The scale takeoff shows the drawing as it was last viewed.
    if (const TNXWDrawingListOS *d = dl.DrawingListOS()) {
        const double zoom = d->Zoom();
        const bool colours = d->ShowColors(), thick = d->ShowThickLines(), white = d->WhiteBackground();
        dl.SetZoom(zoom);
        dl.SetShowColors(colours);
        dl.SetShowThickLines(thick);
        dl.SetWhiteBackground(white);
    }
    // A value that is not a units code leaves the draw list's units alone. On success iUnits is
    // overwritten with the window's units anyway.
    if (IsUnitsCode(iUnits))
        dl.SetUnits(iUnits);
    SetFileNamePaged(file, page);
    // ShowHint is copied only when the parent is a TForm; any other parent leaves the window's own
    // setting.
    if (const auto *owner = dynamic_cast<const TForm *>(parent()))
        w->ShowHint = owner->ShowHint;
    // Their keys must not delete or close points of the scale; they come back whatever the result, and the settings
    // the window writes as it closes keep them. Every key of each: Close Area/End Line answers to Enter, Return and
    // keypad Enter.
    w->SuspendKeys({w->actDeleteLast, w->actCloseArea_EndLine});
    // ResumeKeys runs on every way out of this function, including an exception thrown by
    // StartFunction.
    const tvxl::ScopeExit restoreShortcuts([w] { w->ResumeKeys(); });
    // With caption "Takeoff", the window title becomes "Takeoff(Scale)".
    const int result = w->StartFunction(fCaption + QStringLiteral("(Scale)"), taScale);
    // Only result 1 writes the outputs. iUnits is assigned before ScaleNameOfFactor reads it, so
    // the scale name matches the units the window ended with.
    if (result == 1) {
        nFactor = dl.Factor();
        nSkew = w->Skew();
        iUnits = w->Units();
        sScale = ScaleNameOfFactor(iUnits, nFactor);
    }
    return result;
}

// --- printing ---------------------------------------------------------------------------------------------------------

void TNXWAdvDigitizer_InterfaceOSM::PrintInitiate()
{
    TfrmAdvOSTakeoffMulti *w = multiWindow();
    // Settings are read from the window's ini file at most once before printing starts; a window
    // that has already restored them keeps its current state.
    if (w && !w->HaveRestored())
        w->RestoreSettings(TMemIniFile(w->INIFile()));
    TNXWAdvDigitizer_InterfaceOSM_Base::PrintInitiate();
}

// --- window properties of the concrete window ------------------------------------------------------------------------

TTMSStyle TNXWAdvDigitizer_InterfaceOSM::Style() const
{
    // Returns tsCustom when there is no window.
    return fFrmDigCtrl ? fFrmDigCtrl->Theme : tsCustom;
}

void TNXWAdvDigitizer_InterfaceOSM::SetStyle(TTMSStyle Value)
{
    // Without a window the style is dropped. With one, it goes through SetTheme rather than a
    // plain field write.
    if (fFrmDigCtrl)
        multiWindow()->SetTheme(Value);
}

TAdvFormStyler *TNXWAdvDigitizer_InterfaceOSM::FormStyler() const
{
    // Unlike the other accessors, which fall back to a neutral value, this one throws eInvalidCall
    // when there is no window.
    if (!fFrmDigCtrl)
        throw eInvalidCall(QStringLiteral("FormStyler: the takeoff window does not exist."));
    return multiWindow()->afsTakeoff;
}

TSelectColorDlg *TNXWAdvDigitizer_InterfaceOSM::SelectColorDlg() const
{
    // Null without a window; the dialog stays owned by the window.
    return fFrmDigCtrl ? multiWindow()->SelectColorDlg1.get() : nullptr;
}

// Expands to a getter and a setter over the window field of the same name. Without a window the
// getter returns Neutral and the setter does nothing; for example, FastMode() gives false.
#define TVXL_WINDOW_FIELD(Type, Name, Neutral)                                                                         \
    Type TNXWAdvDigitizer_InterfaceOSM::Name() const { return fFrmDigCtrl ? fFrmDigCtrl->Name : Neutral; }             \
    void TNXWAdvDigitizer_InterfaceOSM::Set##Name(Type Value)                                                          \
    {                                                                                                                  \
        if (fFrmDigCtrl)                                                                                               \
            fFrmDigCtrl->Name = Value;                                                                                 \
    }
TVXL_WINDOW_FIELD(bool, FastMode, false)
TVXL_WINDOW_FIELD(bool, OnlyShowTitleNew, false)
#undef TVXL_WINDOW_FIELD

QString TNXWAdvDigitizer_InterfaceOSM::StyleFile() const
{
    // Empty when there is no window.
    return fFrmDigCtrl ? fFrmDigCtrl->StyleFile : QString();
}

void TNXWAdvDigitizer_InterfaceOSM::SetStyleFile(const QString &Value)
{
    if (fFrmDigCtrl)
        fFrmDigCtrl->StyleFile = Value;
}

QString TNXWAdvDigitizer_InterfaceOSM::InternalStyleFile() const
{
    return fFrmDigCtrl ? fFrmDigCtrl->InternalStyleFile : QString();
}

void TNXWAdvDigitizer_InterfaceOSM::SetInternalStyleFile(const QString &Value)
{
    // The getter reads the window's field directly, but the setter goes through the window's
    // SetInternalStyleFile.
    if (fFrmDigCtrl)
        multiWindow()->SetInternalStyleFile(Value);
}

bool TNXWAdvDigitizer_InterfaceOSM::UseStyles() const
{
    // False when there is no window.
    return fFrmDigCtrl && fFrmDigCtrl->UseStyles();
}

void TNXWAdvDigitizer_InterfaceOSM::SetUseStyles(bool Value)
{
    if (fFrmDigCtrl)
        fFrmDigCtrl->SetUseStyles(Value);
}

bool TNXWAdvDigitizer_InterfaceOSM::RoundUp() const
{
    // Read from the draw list, not the window; false when there is no draw list.
    const TNXWCustomDrawList *dl = drawList();
    return dl && dl->RoundUp();
}

void TNXWAdvDigitizer_InterfaceOSM::SetRoundUp(bool Value)
{
    if (TNXWCustomDrawList *dl = drawList())
        dl->SetRoundUp(Value);
}

TColor TNXWAdvDigitizer_InterfaceOSM::SelectionColor() const
{
    const TNXWCustomDrawList *dl = drawList();
    // The getter reads the draw list, but SetSelectionColor below writes through the window.
    // Without a draw list the fixed colour value here is returned.
    return dl ? dl->SelectionColor : 0xFFFF00;
}

void TNXWAdvDigitizer_InterfaceOSM::SetSelectionColor(TColor Value)
{
    if (fFrmDigCtrl)
        fFrmDigCtrl->SetSelectionColor(Value);
}

bool TNXWAdvDigitizer_InterfaceOSM::AllCells() const
{
    return multiWindow()->AllCells();
}

void TNXWAdvDigitizer_InterfaceOSM::SetAllCells(bool Value)
{
    multiWindow()->SetAllCells(Value);
}

bool TNXWAdvDigitizer_InterfaceOSM::UseAutoScale() const
{
    return fFrmDigCtrl && multiWindow()->UseAutoScale();
}

TqzFileType TNXWAdvDigitizer_InterfaceOSM::FileType() const
{
    // qzft_Unknown when there is no window.
    return fFrmDigCtrl ? multiWindow()->File_Type() : qzft_Unknown;
}

bool TNXWAdvDigitizer_InterfaceOSM::HideEmptyLayers() const
{
    return fFrmDigCtrl && multiWindow()->HideEmptyLayers();
}

void TNXWAdvDigitizer_InterfaceOSM::SetHideEmptyLayers(bool Value)
{
    if (fFrmDigCtrl)
        multiWindow()->SetHideEmptyLayers(Value);
}

IOpenDrawingDialog *TNXWAdvDigitizer_InterfaceOSM::OpenDialog() const
{
    // Null without a window; a dialog set without a window is dropped.
    return fFrmDigCtrl ? multiWindow()->OpenDialog() : nullptr;
}

void TNXWAdvDigitizer_InterfaceOSM::SetOpenDialog(IOpenDrawingDialog *Value)
{
    if (fFrmDigCtrl)
        multiWindow()->SetOpenDialog(Value);
}

bool TNXWAdvDigitizer_InterfaceOSM::UseAcrobat() const
{
    // Returns false without a window.
    TfrmAdvOSTakeoffMulti *w = multiWindow();
    if (!w)
        return false;
    // Every call reloads the window's settings from its ini file before reading the flag. The
    // value returned is therefore the one RestoreSettings sets from the file at that moment.
    w->RestoreSettings(TMemIniFile(w->INIFile()));
    return w->UseAcrobat();
}

bool TNXWAdvDigitizer_InterfaceOSM::UseVector() const
{
    return fFrmDigCtrl && multiWindow()->UseVector();
}

// --- forwarded to the window ------------------------------------------------------------------------------------------

bool TNXWAdvDigitizer_InterfaceOSM::BrowseDrawingFile(QString &sFileName, int &iPage, bool SingleDrawing,
                                                      bool DrawingManager)
{
    // Any nonzero result from the window counts as success; with no window the window is never
    // asked.
    return fFrmDigCtrl && multiWindow()->BrowseDrawingFile(sFileName, iPage, SingleDrawing, DrawingManager) != 0;
}

bool TNXWAdvDigitizer_InterfaceOSM::ReplaceDrawing()
{
    return fFrmDigCtrl && multiWindow()->DoReplaceDrawing();
}

void TNXWAdvDigitizer_InterfaceOSM::Digitize_DrawingInfo()
{
    if (fFrmDigCtrl)
        multiWindow()->DrawingInfo();
}

void TNXWAdvDigitizer_InterfaceOSM::PurgeCache()
{
    if (fFrmDigCtrl)
        multiWindow()->PurgeCache();
}

bool TNXWAdvDigitizer_InterfaceOSM::SaveDialog(QString &sFileName)
{
    return fFrmDigCtrl && multiWindow()->SaveDialog(sFileName);
}

bool TNXWAdvDigitizer_InterfaceOSM::getDrawingListItemChange() const
{
    // Only a DwgFileUpdateType above 0 counts as a change. A value of 0 or below, or no window,
    // gives false.
    return fFrmDigCtrl && multiWindow()->DwgFileUpdateType() > 0;
}

TShortCut TNXWAdvDigitizer_InterfaceOSM::GetShortCut(const QString &AName) const
{
    // Returns 0 when there is no window.
    if (!fFrmDigCtrl)
        return 0;
    const TActionList *list = fFrmDigCtrl->alMain;
    // A linear search by object name: the first action whose name matches gives the shortcut, and
    // no match gives 0.
    for (int i = 0; i < list->ActionCount(); ++i)
        if (list->Actions(i)->objectName() == AName)
            return list->Actions(i)->ShortCut();
    return 0;
}

// --- setup, window level ----------------------------------------------------------------------------------------------

void TNXWAdvDigitizer_InterfaceOSM::saveWindowSettings()
{
    TfrmAdvOSTakeoffMulti *w = multiWindow();
    // Without a settings file (a host that gave none) the settings stay for this session only.
    if (w->INIFile().isEmpty())
        return;
    // Any failure thrown while writing the file leaves this function. When called from
    // setupFromDialog during Digitize_Setup, the catch there reports it.
    TMemIniFile ini(w->INIFile());
    w->SaveSettings(ini);
    // SaveSettings only fills the in-memory ini; UpdateFile is the step that writes it to disk.
    ini.UpdateFile();
}

int TNXWAdvDigitizer_InterfaceOSM::Digitize_Setup()
{
    TfrmAdvOSTakeoffMulti *w = multiWindow();
    // Returns 3 without a window; the dialog is never built.
    if (!w)
        return 3;
    // The base Digitize_Setup sets a wait cursor once the dialog closes. This guard removes it on
    // every way out and clears the flag, so the next setup starts without it.
    const tvxl::ScopeExit endSetup([this] {
        if (fSetupBusyCursor)
            QApplication::restoreOverrideCursor();
        fSetupBusyCursor = false;
    });
    // Any std::exception from restoring settings, building the dialog or the base exchange becomes
    // the result 3. A failure from setupFromDialog is caught inside and does not change the
    // result.
    try {
        w->RestoreSettings(TMemIniFile(w->INIFile()));
        const std::unique_ptr<TdlgAdvOSSetup_V4> dialog = std::make_unique<TdlgAdvOSSetup_V4>();
        // What goes wrong in the dialog itself (its own settings that cannot be written as it closes) is told the
        // way the adapter's messages are, not only logged.
        dialog->OnMessageEvent = OnMessageEvent;
        // The base Digitize_Setup reads the dialog through fSetupDialog and returns 3 while it is
        // null.
        fSetupDialog = dialog.get();
        // Declared after the dialog, this guard runs first on the way out, so the field is null
        // before the dialog is freed.
        const tvxl::ScopeExit clearField([this] { fSetupDialog = nullptr; });
        // The window-level fields are filled here, before the base call fills its own and shows
        // the dialog.
        setupToDialog(*dialog);
        // The window-level setupFromDialog below runs only for mrOk; any other result leaves the
        // window's settings as they were.
        const int result = TNXWAdvDigitizer_InterfaceOSM_Base::Digitize_Setup();
        if (result == mrOk) {
            try {
                setupFromDialog(*dialog);
            } catch (const std::exception &e) {
                // The choices are taken all the same; the estimator hears that they last only for this session.
                const auto *own = dynamic_cast<const Exception *>(&e);
                // An Exception's own Message is used in preference to what(). The ini path is
                // shown with the platform's native separators.
                message(QStringLiteral("Setup"),
                        QStringLiteral("The settings could not be written to \"%1\".\n%2")
                            .arg(QDir::toNativeSeparators(w->INIFile()),
                                 own ? own->Message() : QString::fromUtf8(e.what())),
                        mtError);
            }
        }
        // The dialog's result is returned even when the settings could not be written.
        return result;
    } catch (const std::exception &) {
        return 3;
    }
}

void TNXWAdvDigitizer_InterfaceOSM::setupToDialog(TdlgAdvOSSetup_V4 &Dialog)
{
    TfrmAdvOSTakeoffMulti &w = *multiWindow();
    Dialog.SetShowLayerPanel(w.ShowLayerPanel());
    Dialog.SetShowViewToolbar(w.ShowViewToolbar);
    Dialog.SetUseAcrobat(w.UseAcrobat());
    Dialog.SetUseVector(w.UseVector());
    Dialog.SetEnableAcrobat(w.EnableAcrobat());
    // fSuppressAutoscale and FTakeoffCursorColorBlue are held by the adapter rather than the
    // window, and setupFromDialog writes them back there.
    Dialog.SetSuppressAutoscale(fSuppressAutoscale);
    Dialog.SetEnableAutoScroll(w.EnableAutoScroll);
    Dialog.SetSoundAction(w.SoundAction);
    Dialog.SetSoundFile(w.SoundFile);
    Dialog.SetRubberbandWidth(w.RubberbandWidth());
    Dialog.SetEnableTrace(w.EnableTrace);
    Dialog.SetTraceResolution(w.TraceResolution);
    Dialog.SetTakeoffSelection(w.TakeoffSelection());
    Dialog.SetCursorColor(FTakeoffCursorColorBlue);
    // The dialog is given the window's own colour dialog, which stays owned by the window.
    Dialog.SetSelectColorDialog(w.SelectColorDlg1.get());
    // The setup dialog's Edit Shortcuts is the window's own Options > "Edit Keyboard Shortcuts...".
    Dialog.OnEditMenuShortcuts = [&w](void *) { w.EditShortcutsExecute(); };
}

void TNXWAdvDigitizer_InterfaceOSM::setupFromDialog(TdlgAdvOSSetup_V4 &Dialog)
{
    TfrmAdvOSTakeoffMulti &w = *multiWindow();
    // Each value taken here goes back to the same window member or adapter field that
    // setupToDialog read.
    w.SetUseAcrobat(Dialog.UseAcrobat());
    w.SetUseVector(Dialog.UseVector());
    fSuppressAutoscale = Dialog.SuppressAutoscale();
    w.SetShowLayerPanel(Dialog.ShowLayerPanel());
    w.ShowViewToolbar = Dialog.ShowViewToolbar();
    w.EnableAutoScroll = Dialog.EnableAutoScroll();
    w.SoundAction = Dialog.SoundAction();
    w.SoundFile = Dialog.SoundFile();
    w.SetRubberbandWidth(Dialog.RubberbandWidth());
    w.EnableTrace = Dialog.EnableTrace();
    w.TraceResolution = Dialog.TraceResolution();
    w.SetTakeoffSelection(Dialog.TakeoffSelection());
    FTakeoffCursorColorBlue = Dialog.CursorColor();
    // Written once every choice is taken: a file that cannot be written loses none of them.
    saveWindowSettings();
}
