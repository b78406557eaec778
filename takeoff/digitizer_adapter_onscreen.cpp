// The adapter's on-screen levels: the stored texts and view state of the on-screen engine, opening a drawing for
// acceptance or deskew, the loaded-drawing gate of count, lengths and area, the drawing list and its folder table,
// and the print run over the preview.
#include "takeoff/digitizer_adapter.h"

#include "core/drawing_list.h"
#include "core/text_fields.h"
#include "platform/common/scope_guard.h"
#include "platform/ini/ini_file.h"
#include "takeoff/os_takeoff_multi.h"
#include "ui/draw_list_os.h"
#include "ui/style_sets.h"
#include "viewers/vector_viewer.h"

#include <QApplication>
#include <QFileInfo>

// =====================================================================================================================
// TNXWAdvCustomDigitizer_InterfaceOnScreen
// =====================================================================================================================

TNXWAdvCustomDigitizer_InterfaceOnScreen::TNXWAdvCustomDigitizer_InterfaceOnScreen(QObject *AOwner)
    : TNXWAdvCustomDigitizerInterfaceVB(AOwner)
{
}

// The cast does not check the window's type, so callers first test fFrmDigCtrl, or get here
// through a drawing list that only exists when there is a window.
TfrmAdvOSTakeoff_Base *TNXWAdvCustomDigitizer_InterfaceOnScreen::osWindow() const
{
    return static_cast<TfrmAdvOSTakeoff_Base *>(fFrmDigCtrl);
}

TNXWAdvDrawListOS *TNXWAdvCustomDigitizer_InterfaceOnScreen::osDrawList() const
{
    // Returns null when there is no window, so every draw-list wrapper below becomes a no-op or
    // returns a neutral value instead of failing.
    return fFrmDigCtrl ? osWindow()->OSDrawList() : nullptr;
}

int TNXWAdvCustomDigitizer_InterfaceOnScreen::RunTakeoffFunction(const QString &Suffix, TTabletAction Action)
{
    return TNXWAdvCustomDigitizerInterfaceVB::RunTakeoffFunction(Suffix, Action);
}

void TNXWAdvCustomDigitizer_InterfaceOnScreen::SetFactor(double Value)
{
    TNXWAdvCustomDigitizerInterfaceVB::SetFactor(Value);
}

void TNXWAdvCustomDigitizer_InterfaceOnScreen::SetSRC(const QString &Value)
{
    // A new source turns load messages back on in the window before the base class handles the
    // value.
    if (fFrmDigCtrl)
        osWindow()->SuppressLoadMessages = false;
    // Kept here because Digitize_Print later hands fSRC to both the draw list and the preview.
    fSRC = Value;
    TNXWAdvCustomDigitizerInterfaceVB::SetSRC(Value);
}

bool TNXWAdvCustomDigitizer_InterfaceOnScreen::Digitize_Test()
{
    return TNXWAdvCustomDigitizerInterfaceVB::Digitize_Test();
}

TNXWAdvStyleSet *TNXWAdvCustomDigitizer_InterfaceOnScreen::StyleSetControl() const
{
    return styleSet();
}

void TNXWAdvCustomDigitizer_InterfaceOnScreen::Append(const QString &Buffer, const QString &AppendCell)
{
    // With no draw list, Append and LoadW below do nothing and compressDrawing returns an empty
    // string.
    if (TNXWCustomDrawList *dl = drawList())
        dl->Append(Buffer, AppendCell);
}

void TNXWAdvCustomDigitizer_InterfaceOnScreen::LoadW(const std::u16string &Buffer)
{
    if (TNXWCustomDrawList *dl = drawList())
        dl->LoadW(Buffer);
}

QString TNXWAdvCustomDigitizer_InterfaceOnScreen::compressDrawing()
{
    TNXWCustomDrawList *dl = drawList();
    return dl ? dl->compressDrawing() : QString();
}

void TNXWAdvCustomDigitizer_InterfaceOnScreen::Clear()
{
    // The base clear runs first; only a multi-drawing window also has its drawing-file update type
    // reset to 0, hence the dynamic_cast.
    TNXWAdvCustomDigitizerInterfaceVB::Clear();
    if (auto *w = dynamic_cast<TfrmAdvOSTakeoffMulti *>(fFrmDigCtrl))
        w->SetDwgFileUpdateType(0);
}

void TNXWAdvCustomDigitizer_InterfaceOnScreen::PrintAppend(const QString &Buffer, const QString &AppendCell)
{
    TNXWAdvCustomDigitizerInterfaceVB::PrintAppend(Buffer, AppendCell);
}

void TNXWAdvCustomDigitizer_InterfaceOnScreen::PrintSetup()
{
    // The base setup runs first; the on-screen extras are copied into the preview only when a draw
    // list exists, and the drawings only when the list has a drawing list.
    TNXWAdvCustomDigitizerInterfaceVB::PrintSetup();
    TNXWAdvDrawListOS *dl = osDrawList();
    if (!dl)
        return;
    frmPreview->SetUseStyles(osWindow()->UseStyles());
    frmPreview->SetDrawListUnits(dl->Units());
    if (const TNXWDrawingListOS *drawings = dl->DrawingListOS())
        frmPreview->AssignDrawings(*drawings);
    frmPreview->SetStyleControl(dl->StyleControl.get());
}

void TNXWAdvCustomDigitizer_InterfaceOnScreen::PrintFromTakeoff(const TNextPrintCellEvent &GetNextPrintCell)
{
    // The titles are copied before anything else so the guard below can put them back on every
    // exit, including an exception thrown by the dialog or the print.
    const QString title1 = fReportTitle1, title2 = fReportTitle2, title3 = fReportTitle3;
    // The title dialog may change the titles for this print only.
    const tvxl::ScopeExit restoreTitles([&] {
        fReportTitle1 = title1;
        fReportTitle2 = title2;
        fReportTitle3 = title3;
    });
    // Order matters: PrintInitiate creates and configures the preview, PrintSetup fills it from
    // the draw list, and only then are cells appended.
    PrintInitiate();
    PrintSetup();
    // With no callback no cells are appended, but the title dialog still appears and can still
    // print.
    if (GetNextPrintCell) {
        for (;;) {
            QString text, ref;
            GetNextPrintCell(text, ref);
            // The callback must eventually return an empty text to end the loop. For example,
            // ("A","R1"), ("B","R2"), then ("","") gives two PrintAppend calls.
            if (text.isEmpty())
                break;
            PrintAppend(text, ref);
        }
    }
    // Printing happens only if the title dialog returns true; otherwise the preview stays set up
    // but nothing is printed.
    if (PrintTitleDialog())
        Digitize_Print(QStringList());
}

bool TNXWAdvCustomDigitizer_InterfaceOnScreen::CADScaling() const
{
    return fFrmDigCtrl && osWindow()->CADScaling();
}

bool TNXWAdvCustomDigitizer_InterfaceOnScreen::Digitize_OpenDrawingFile(const QString &sFileName, int iPage,
                                                                        bool ARotateDeskew)
{
    // Whatever the way out, the screen shows the ordinary cursor again.
    const tvxl::ScopeExit defaultCursor([] {
        // Qt stacks override cursors and one restore pops only one, so this loop removes every
        // cursor pushed during loading, however many there are.
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
    });
    // Returns false without loading when there is no window or the window is busy.
    if (!fFrmDigCtrl || windowBusy())
        return false;
    TfrmAdvOSTakeoff_Base *w = osWindow();
    if (!w->LoadDrawingFile(sFileName, iPage, false))
        return false;
    // The view is reset to full size before the acceptance step, so the user sees the whole
    // drawing.
    w->doRestoretoFullSize();
    // With acceptance suppressed, a successful load counts as success without asking the user.
    if (w->SuppressAcceptDrawing)
        return true;
    const int result = ARotateDeskew
                           ? w->StartFunction(fCaption + QStringLiteral(" (Rotate/Deskew Drawing)"), taRotateDeskew)
                           : w->StartFunction(fCaption + QStringLiteral(" (Open Drawing)"), taNone);
    // Only 1 from StartFunction counts as success, the same value gatedTakeoff treats as a
    // completed takeoff.
    return result == 1;
}

// --- window properties --------------------------------------------------------------------------------------------

#define TVXL_WINDOW_FLAG(Name)                                                                                         \
    bool TNXWAdvCustomDigitizer_InterfaceOnScreen::Name() const { return fFrmDigCtrl && osWindow()->Name; }            \
    void TNXWAdvCustomDigitizer_InterfaceOnScreen::Set##Name(bool Value)                                               \
    {                                                                                                                  \
        if (fFrmDigCtrl)                                                                                               \
            osWindow()->Name = Value;                                                                                  \
    }
// Each use defines a getter that reads false without a window and a setter that drops the value
// without one.
TVXL_WINDOW_FLAG(AlwaysSaveChanges)
TVXL_WINDOW_FLAG(ShowClosePrompt)
#undef TVXL_WINDOW_FLAG

bool TNXWAdvCustomDigitizer_InterfaceOnScreen::ScalePrompt() const
{
    // Read-only here; the value is set through setupFromDialog.
    return fFrmDigCtrl && osWindow()->ScalePrompt;
}

bool TNXWAdvCustomDigitizer_InterfaceOnScreen::DrawingLoaded() const
{
    return fFrmDigCtrl && osWindow()->DrawingLoaded();
}

int TNXWAdvCustomDigitizer_InterfaceOnScreen::DPI() const
{
    // Without a window the fixed value 200 is returned rather than 0.
    return fFrmDigCtrl ? osWindow()->DPI() : 200;
}

QString TNXWAdvCustomDigitizer_InterfaceOnScreen::FileName() const
{
    return fFrmDigCtrl ? osWindow()->FileName() : QString();
}

int TNXWAdvCustomDigitizer_InterfaceOnScreen::Page() const
{
    // Page 0 is reported when no window exists.
    return fFrmDigCtrl ? osWindow()->PageNo() : 0;
}

QString TNXWAdvCustomDigitizer_InterfaceOnScreen::DrawingFilePath() const
{
    // Read straight from a window field, so no validation happens on either side.
    return fFrmDigCtrl ? osWindow()->DrawingFilePath : QString();
}

void TNXWAdvCustomDigitizer_InterfaceOnScreen::SetDrawingFilePath(const QString &Value)
{
    if (fFrmDigCtrl)
        osWindow()->DrawingFilePath = Value;
}

QString TNXWAdvCustomDigitizer_InterfaceOnScreen::DefaultDrawingFilePath() const
{
    // Kept apart from DrawingFilePath; both are plain window fields, and this one too is empty
    // without a window.
    return fFrmDigCtrl ? osWindow()->DefaultDrawingFilePath : QString();
}

void TNXWAdvCustomDigitizer_InterfaceOnScreen::SetDefaultDrawingFilePath(const QString &Value)
{
    if (fFrmDigCtrl)
        osWindow()->DefaultDrawingFilePath = Value;
}

// Each use defines a getter that returns Neutral when there is no draw list and a setter that
// drops the value then; note that Zoom reads 0.0, not 1.0, in that case.
#define TVXL_VIEW_VALUE(Type, Name, Neutral)                                                                           \
    Type TNXWAdvCustomDigitizer_InterfaceOnScreen::Name() const                                                        \
    {                                                                                                                  \
        const TNXWAdvDrawListOS *dl = osDrawList();                                                                    \
        return dl ? dl->Name() : Neutral;                                                                              \
    }                                                                                                                  \
    void TNXWAdvCustomDigitizer_InterfaceOnScreen::Set##Name(Type Value)                                               \
    {                                                                                                                  \
        if (TNXWAdvDrawListOS *dl = osDrawList())                                                                      \
            dl->Set##Name(Value);                                                                                      \
    }
TVXL_VIEW_VALUE(double, OrgX, 0.0)
TVXL_VIEW_VALUE(double, OrgY, 0.0)
TVXL_VIEW_VALUE(double, Zoom, 0.0)
#undef TVXL_VIEW_VALUE

QPoint TNXWAdvCustomDigitizer_InterfaceOnScreen::ZoomOrigin() const
{
    const TNXWAdvDrawListOS *dl = osDrawList();
    // Without a draw list, a default (null) QPoint is returned.
    return dl ? dl->ZoomOrigin() : QPoint();
}

void TNXWAdvCustomDigitizer_InterfaceOnScreen::SetZoomOrigin(const QPoint &Value)
{
    if (TNXWAdvDrawListOS *dl = osDrawList())
        dl->SetZoomOrigin(Value);
}

int TNXWAdvCustomDigitizer_InterfaceOnScreen::Rotation() const
{
    const TNXWAdvDrawListOS *dl = osDrawList();
    // The same rotation is passed to the preview when Digitize_Print loads the drawing.
    return dl ? dl->Rotation() : 0;
}

void TNXWAdvCustomDigitizer_InterfaceOnScreen::SetRotation(int Value)
{
    if (TNXWAdvDrawListOS *dl = osDrawList())
        dl->SetRotation(Value);
}

int TNXWAdvCustomDigitizer_InterfaceOnScreen::SnapAngle() const
{
    // These are the window's live snap values; setupToDialog shows the stored ones instead.
    return fFrmDigCtrl ? osWindow()->SnapAngle() : 0;
}

int TNXWAdvCustomDigitizer_InterfaceOnScreen::SnapGrid() const
{
    return fFrmDigCtrl ? osWindow()->SnapGrid() : 0;
}

QString TNXWAdvCustomDigitizer_InterfaceOnScreen::DrawingScale() const
{
    const TNXWAdvDrawListOS *dl = osDrawList();
    return dl ? dl->DrawingScale() : QString();
}

bool TNXWAdvCustomDigitizer_InterfaceOnScreen::EnableScrollbars() const
{
    return fFrmDigCtrl && osWindow()->EnableScrollBars();
}

QString TNXWAdvCustomDigitizer_InterfaceOnScreen::DrawingData() const
{
    // Called on the base window pointer, so no cast to the on-screen window is needed.
    return fFrmDigCtrl ? fFrmDigCtrl->DrawingData() : QString();
}

quint64 TNXWAdvCustomDigitizer_InterfaceOnScreen::Handle() const
{
    // The window's native id, or 0 without a window; in Qt, winId() gives a non-native widget a
    // native handle when it is called.
    return fFrmDigCtrl ? static_cast<quint64>(fFrmDigCtrl->winId()) : 0;
}

// --- drawings and cells ---------------------------------------------------------------------------------------------

void TNXWAdvCustomDigitizer_InterfaceOnScreen::SetFileNamePaged(const QString &sFileName, int iPage)
{
    TNXWAdvDrawListOS *dl = osDrawList();
    // Empty names and the "(None)" placeholder are ignored, as is any call without a draw list.
    if (!dl || sFileName.isEmpty() || sFileName == QLatin1String("(None)"))
        return;
    dl->setFileInfo(sFileName, iPage, false);
}

void TNXWAdvCustomDigitizer_InterfaceOnScreen::Restore()
{
    // Only a multi-drawing window restores settings; they are read from its own INI file through a
    // temporary TMemIniFile.
    if (auto *w = dynamic_cast<TfrmAdvOSTakeoffMulti *>(fFrmDigCtrl))
        w->RestoreSettings(TMemIniFile(w->INIFile()));
}

void TNXWAdvCustomDigitizer_InterfaceOnScreen::AddSelectedCell(const QString &sRowCol)
{
    if (TNXWAdvDrawListOS *dl = osDrawList())
        dl->AddSelectedCell(sRowCol);
}

bool TNXWAdvCustomDigitizer_InterfaceOnScreen::IsSameDrawingType(int &OldType)
{
    // OldType is passed by reference to the window; without a window the call returns false and
    // leaves OldType untouched.
    return fFrmDigCtrl && osWindow()->IsSameDrawingType(OldType);
}

// --- setup, on-screen level ------------------------------------------------------------------------------------------

int TNXWAdvCustomDigitizer_InterfaceOnScreen::Digitize_Setup()
{
    // Returns 3 without a setup dialog or window, the same code gatedTakeoff uses when a takeoff
    // cannot start.
    if (!fSetupDialog || !fFrmDigCtrl)
        return 3;
    setupToDialog(*fSetupDialog);
    const int result = TNXWAdvCustomDigitizerInterfaceVB::Digitize_Setup();
    // The window is updated only when the dialog ends with mrOk; any other result leaves every
    // setting as it was.
    if (result == mrOk)
        setupFromDialog(*fSetupDialog);
    return result;
}

void TNXWAdvCustomDigitizer_InterfaceOnScreen::setupToDialog(TdlgAdvOSSetup_V4 &Dialog)
{
    TfrmAdvOSTakeoff_Base &w = *osWindow();
    Dialog.SetAlwaysSave(w.AlwaysSaveChanges);
    Dialog.SetShowSave(w.ShowClosePrompt);
    Dialog.SetCursorStyle(w.CursorStyle());
    Dialog.SetScalePrompt(w.ScalePrompt);
    Dialog.SetMultiPreview(w.MultiPreview);
    Dialog.SetSuppressAcrobat(w.SuppressAcrobat);
    Dialog.SetSuppressAcceptDrawing(w.SuppressAcceptDrawing);
    Dialog.SetSuppressPrintScale(w.SuppressScaleMessage);
    Dialog.SetDefaultCADColor(fDefaultCADColor);
    Dialog.SetDefaultCADBonW(fDefaultCADBonW);
    Dialog.SetDefaultCADThickLines(fDefaultCADThickLines);
    // The stored snap values, not the live ones, go to the dialog, matching what setupFromDialog
    // writes back.
    Dialog.SetSnapAngle(w.StoredSnapAngle());
    Dialog.SetSnapGrid(w.StoredSnapGrid());
    Dialog.SetShowSnapToolbar(w.ShowSnapToolbar);
    Dialog.SetTheme(w.Theme);
}

void TNXWAdvCustomDigitizer_InterfaceOnScreen::setupFromDialog(TdlgAdvOSSetup_V4 &Dialog)
{
    TfrmAdvOSTakeoff_Base &w = *osWindow();
    w.AlwaysSaveChanges = Dialog.AlwaysSave();
    w.ShowClosePrompt = Dialog.ShowSave();
    // Cursor style goes through its setter, while the other flags are plain field writes.
    w.SetCursorStyle(Dialog.CursorStyle());
    w.ShowSnapToolbar = Dialog.ShowSnapToolbar();
    w.ScalePrompt = Dialog.ScalePrompt();
    w.MultiPreview = Dialog.MultiPreview();
    w.SuppressScaleMessage = Dialog.SuppressPrintScale();
    w.SuppressAcrobat = Dialog.SuppressAcrobat();
    w.SuppressAcceptDrawing = Dialog.SuppressAcceptDrawing();
    fDefaultCADColor = Dialog.DefaultCADColor();
    fDefaultCADBonW = Dialog.DefaultCADBonW();
    fDefaultCADThickLines = Dialog.DefaultCADThickLines();
    // Stored for the next takeoff, which sets the lists from them.
    w.SetSnapAngle(Dialog.SnapAngle());
    w.SetSnapGrid(Dialog.SnapGrid());
    // Kept on the adapter rather than on the window.
    fDualScaleDefault = Dialog.DualScaleDefault();
}

// =====================================================================================================================
// TNXWAdvDigitizer_InterfaceOSM_Base
// =====================================================================================================================

TNXWAdvDigitizer_InterfaceOSM_Base::TNXWAdvDigitizer_InterfaceOSM_Base(QObject *AOwner)
    : TNXWAdvCustomDigitizer_InterfaceOnScreen(AOwner)
{
}

TfrmAdvOSTakeoffMulti *TNXWAdvDigitizer_InterfaceOSM_Base::multiWindow() const
{
    // This level treats its window as the multi-drawing kind without checking; Clear and Restore
    // above use dynamic_cast instead.
    return static_cast<TfrmAdvOSTakeoffMulti *>(fFrmDigCtrl);
}

bool TNXWAdvDigitizer_InterfaceOSM_Base::MultiDrawingPrint() const
{
    // False when no preview has been created yet.
    return frmPreview && frmPreview->MultiDrawingPrint();
}

int TNXWAdvDigitizer_InterfaceOSM_Base::gatedTakeoff(const QString &Suffix, TTabletAction Action, double &Out,
                                                     double (*Read)(TfrmAdvOSTakeoffMulti &))
{
    // The result codes are 3 when there is no window or it is busy, 2 when no drawing is loaded,
    // and otherwise whatever RunTakeoffFunction returns.
    if (!fFrmDigCtrl || windowBusy())
        return 3;
    if (!multiWindow()->DrawingLoaded())
        return 2;
    const int result = RunTakeoffFunction(Suffix, Action);
    // Out is written only on 1. For example, Digitize_Area with no drawing loaded returns 2, and
    // nArea keeps the caller's value.
    if (result == 1)
        Out = Read(*multiWindow());
    return result;
}

int TNXWAdvDigitizer_InterfaceOSM_Base::Digitize_Count(double &nCount)
{
    // The count comes from a method call, while the lengths and the area are read from fields.
    return gatedTakeoff(QStringLiteral("(Count)"), taCount, nCount,
                        [](TfrmAdvOSTakeoffMulti &w) { return w.NXWDrawListOS1.digCount(); });
}

int TNXWAdvDigitizer_InterfaceOSM_Base::Digitize_SecLength(double &nLength)
{
    // Section and continuous length both read the same digLength field and differ only in the
    // action and caption suffix.
    return gatedTakeoff(QStringLiteral("(Section Length)"), taSecLine, nLength,
                        [](TfrmAdvOSTakeoffMulti &w) { return w.NXWDrawListOS1.digLength; });
}

int TNXWAdvDigitizer_InterfaceOSM_Base::Digitize_ContLength(double &nLength)
{
    return gatedTakeoff(QStringLiteral("(Continuous Length)"), taContLine, nLength,
                        [](TfrmAdvOSTakeoffMulti &w) { return w.NXWDrawListOS1.digLength; });
}

int TNXWAdvDigitizer_InterfaceOSM_Base::Digitize_Area(double &nArea)
{
    return gatedTakeoff(QStringLiteral("(Area)"), taArea, nArea,
                        [](TfrmAdvOSTakeoffMulti &w) { return w.NXWDrawListOS1.digArea; });
}

void TNXWAdvDigitizer_InterfaceOSM_Base::InitDrawingData()
{
    if (fFrmDigCtrl)
        osWindow()->InitDrawingData();
}

void TNXWAdvDigitizer_InterfaceOSM_Base::LoadDrawingInfo(const QString &DrawingInfo, int Ver)
{
    // Does nothing when there is no drawing list.
    TNXWDrawingListOS *d = DrawingList();
    if (!d)
        return;
    // The version selects the parser: 3 or higher uses the V3 reader, while 2, 1, 0 or a negative
    // value uses the older one.
    if (Ver > 2)
        d->LoadDrawingInfo_V3(DrawingInfo);
    else
        d->LoadDrawingInfo(DrawingInfo);
}

void TNXWAdvDigitizer_InterfaceOSM_Base::PrintInitiate()
{
    TfrmAdvOSTakeoffMulti *w = multiWindow();
    if (!w)
        return;
    // Settings are restored first, so the preview below is configured from restored values rather
    // than defaults.
    if (!w->HaveRestored())
        w->RestoreSettings(TMemIniFile(w->INIFile()));
    // The preview is created lazily through the host callback; without a callback and without an
    // existing preview, nothing is configured.
    if (!frmPreview && OnCreatePrintPreview)
        frmPreview = OnCreatePrintPreview(nullptr);
    if (!frmPreview)
        return;
    frmPreview->SetEnableAcrobat(w->EnableAcrobat());
    frmPreview->SetINIFile(fINIFile);
    frmPreview->SetINISection(QStringLiteral("Print Preview"));
    frmPreview->SetHelpFile(fHelpFile);
    // The preview uses the INI file exactly when the window does not use the registry.
    frmPreview->SetUseINI(!w->UseRegistry());
    frmPreview->SetPrintMetaFiles(false);
    frmPreview->SetPrintStyle_2nd(w->NXWDrawListOS1.PrintStyle_2nd);
    frmPreview->SetCompressPDF(w->NXWDrawListOS1.CompressPDF);
    frmPreview->SetSuppressPrintScaleWarning(w->SuppressScaleMessage);
    frmPreview->SetShowHint(w->ShowHint);
    // Initialize comes last, after every setter above.
    frmPreview->Initialize();
}

int TNXWAdvDigitizer_InterfaceOSM_Base::Digitize_Print(const QStringList &)
{
    // Every path returns 1, including the error paths, so callers cannot tell failure from the
    // return value.
    if (!frmPreview) {
        message(QStringLiteral("Internal Error"), QStringLiteral("Preview form not created."), mtError);
        return 1;
    }
    TfrmAdvOSTakeoffMulti *w = multiWindow();
    if (!w)
        return 1;
    TNXWAdvDrawListOS &dl = w->NXWDrawListOS1;
    ITakeoffPrintPreview &p = *frmPreview;
    p.SetLocation(dl.Location);
    p.SetJob(dl.Job);
    p.SetMeasurement(dl.Measurement);
    p.SetAppProgram(dl.AppProgram);
    p.SetReportTitle1(fReportTitle1);
    p.SetReportTitle2(fReportTitle2);
    p.SetReportTitle3(fReportTitle3);
    p.SetSelectedViewer(w->SelectedViewer());
    // The same source goes to both the draw list and the preview so that they agree.
    dl.SetSRC(fSRC);
    p.SetSRC(fSRC);
    p.SetXRes(dl.XRes);
    p.SetYRes(dl.YRes);
    p.SetPrintUnits(dl.Units());
    p.SetStyle(w->Theme);
    const QString file = w->FileName();
    const TqzFileType type = GetFileType(file);
    // Set ahead of the RasterMode() test below.
    p.SetFileType(type);
    const int page = w->PageNo();
    const int rotation = dl.Rotation();
    // The raster viewer goes with the preview when the preview shows the drawing as a raster (a raster or PDF file,
    // a DWF sheet shown as a raster); never for CAD, which the preview draws itself.
    if (p.RasterMode())
        p.SetLEADViewer(w->LEADViewer);
    if (!p.LoadDrawingFile(file, page, rotation)) {
        message(QStringLiteral("Print"), QStringLiteral("Unable to load drawing file - ") + file + QLatin1Char('.'),
                mtError);
        // Freed by hand here because the guard that frees it on later exits is not yet declared.
        freePreview();
        return 1;
    }
    // The visible area is passed only when a viewer is selected; otherwise the preview keeps its
    // own rectangle.
    if (TNXWCustomViewer *v = w->SelectedViewer())
        p.SetDrawingRect(v->DrawingRectangle());
    // The preview goes whether or not showing it raised.
    const tvxl::ScopeExit free([this] { freePreview(); });
    // The guard runs at scope end, so the reads below still see the live preview before it is
    // freed.
    p.ShowModal();
    // The user's print choices are copied back into the draw list so the next print starts from
    // them.
    dl.PrintMetaFiles = false;
    dl.CompressPDF = p.CompressPDF();
    dl.PrintStyle_2nd = p.PrintStyle_2nd();
    // Without a settings file (a host that gave none) the choices stay for this session only.
    if (!w->INIFile().isEmpty()) {
        // The settings are written through an in-memory copy that UpdateFile then saves.
        TMemIniFile ini(w->INIFile());
        w->SaveSettings(ini);
        ini.UpdateFile();
    }
    return 1;
}

// --- the drawing list -------------------------------------------------------------------------------------------------

TNXWDrawingListOS *TNXWAdvDigitizer_InterfaceOSM_Base::DrawingList() const
{
    const TNXWAdvDrawListOS *dl = osDrawList();
    // Null when there is no window, no draw list, or the draw list has no drawing list.
    return dl ? dl->DrawingListOS() : nullptr;
}

QString TNXWAdvDigitizer_InterfaceOSM_Base::PathData() const
{
    const TNXWDrawingListOS *d = DrawingList();
    // The path wrappers return an empty string or 0, or do nothing, when no drawing list exists.
    return d ? d->PathData() : QString();
}

void TNXWAdvDigitizer_InterfaceOSM_Base::SetPathData(const QString &Value)
{
    if (TNXWDrawingListOS *d = DrawingList())
        d->SetPathData(Value);
}

int TNXWAdvDigitizer_InterfaceOSM_Base::PathCount() const
{
    const TNXWDrawingListOS *d = DrawingList();
    return d ? d->PathCount() : 0;
}

void TNXWAdvDigitizer_InterfaceOSM_Base::LoadPathInfo(const QString &Text)
{
    if (TNXWDrawingListOS *d = DrawingList())
        d->LoadPathInfo(Text);
}

int TNXWAdvDigitizer_InterfaceOSM_Base::getCellCount(int DrawingNo) const
{
    const TNXWDrawingListOS *d = DrawingList();
    // Out-of-range numbers give 0 instead of reaching the list; with Count 3, DrawingNo 3 gives 0.
    return d && DrawingNo >= 0 && DrawingNo < d->Count() ? d->getCellCount(DrawingNo) : 0;
}

bool TNXWAdvDigitizer_InterfaceOSM_Base::getHidden(int iDwg) const
{
    const TNXWDrawingListOS *d = DrawingList();
    // False for any index outside 0 to Count-1.
    return d && iDwg >= 0 && iDwg < d->Count() && d->getHidden(iDwg);
}

QString TNXWAdvDigitizer_InterfaceOSM_Base::getDescription(const QString &newSRC) const
{
    TNXWAdvDrawListOS *dl = osDrawList();
    // A drawing list must exist, but the description itself comes from the draw list's
    // ExtDescription.
    return dl && dl->DrawingListOS() ? dl->ExtDescription(newSRC) : QString();
}

QString TNXWAdvDigitizer_InterfaceOSM_Base::getDrawingDescription(int iDwg) const
{
    const TNXWDrawingListOS *d = DrawingList();
    // An out-of-range index gives an empty string.
    return d && iDwg >= 0 && iDwg < d->Count() ? d->getDescription(iDwg) : QString();
}

QString TNXWAdvDigitizer_InterfaceOSM_Base::getXRefSearchPaths(int ADrawingNo) const
{
    const TNXWDrawingListOS *d = DrawingList();
    return d && ADrawingNo >= 0 && ADrawingNo < d->Count() ? d->getXRefSearchPaths(ADrawingNo) : QString();
}

void TNXWAdvDigitizer_InterfaceOSM_Base::setXRefSearchPaths(int ADrawingNo, const QString &Value)
{
    TNXWDrawingListOS *d = DrawingList();
    // Out-of-range writes are dropped without notice.
    if (d && ADrawingNo >= 0 && ADrawingNo < d->Count())
        d->setXRefSearchPaths(ADrawingNo, Value);
}

QString TNXWAdvDigitizer_InterfaceOSM_Base::getDrawing_Page(int iDwg) const
{
    // Unlike the drawing-list getters above, these pass the index or name to the window without a
    // range check.
    return fFrmDigCtrl ? osWindow()->getDrawing_Page(iDwg) : QString();
}

QString TNXWAdvDigitizer_InterfaceOSM_Base::getFullDrawingName(const QString &Name) const
{
    return fFrmDigCtrl ? osWindow()->getFullDrawingName(Name) : QString();
}

QString TNXWAdvDigitizer_InterfaceOSM_Base::getFileNameExt(const QString &Name) const
{
    return fFrmDigCtrl ? osWindow()->extFileName(Name) : QString();
}

void TNXWAdvDigitizer_InterfaceOSM_Base::getFileInfo(const QString &Ref, QString &PrintFileName, int &Page,
                                                     int &Rotation) const
{
    // Without a window the output arguments are left as the caller passed them.
    if (fFrmDigCtrl)
        osWindow()->getFileInfo(Ref, PrintFileName, Page, Rotation);
}

void TNXWAdvDigitizer_InterfaceOSM_Base::get_CellInfo(const QString &Ref, QString &Scale, QString &DwgName,
                                                      QString &CellType, TColor &LineColor, bool &NewCell,
                                                      int &Drawing_Index) const
{
    // Same as above: without a window, all seven outputs keep the caller's values.
    if (fFrmDigCtrl)
        osWindow()->get_CellInfo(Ref, Scale, DwgName, CellType, LineColor, NewCell, Drawing_Index);
}

void TNXWAdvDigitizer_InterfaceOSM_Base::get_ScaleInfo(const QString &Ref, QString &Scale, int &Units,
                                                       double &Factor, bool &NewCell) const
{
    if (fFrmDigCtrl)
        osWindow()->get_ScaleInfo(Ref, Scale, Units, Factor, NewCell);
}

bool TNXWAdvDigitizer_InterfaceOSM_Base::IsNewCell(const QString &Ref) const
{
    // False without a window.
    return fFrmDigCtrl && osWindow()->IsNewCell(Ref);
}

int TNXWAdvDigitizer_InterfaceOSM_Base::AbsoluteToVisible(int i) const
{
    const TNXWDrawingListOS *d = DrawingList();
    // -1 without a drawing list, otherwise the list's own conversion.
    return d ? d->AbsoluteToVisible(i) : -1;
}

int TNXWAdvDigitizer_InterfaceOSM_Base::VisibleToAbsolute(int i) const
{
    const TNXWDrawingListOS *d = DrawingList();
    return d ? d->VisibleToAbsolute(i) : -1;
}

int TNXWAdvDigitizer_InterfaceOSM_Base::IsAlreadyOpened(const QString &sFileName, int iPage) const
{
    // -1 when there is no window to ask.
    return fFrmDigCtrl ? osWindow()->IsAlreadyOpened(sFileName, iPage) : -1;
}

int TNXWAdvDigitizer_InterfaceOSM_Base::DrawingIndex() const
{
    // -1 means no window, not a drawing.
    return fFrmDigCtrl ? osWindow()->DrawingIndex() : -1;
}

void TNXWAdvDigitizer_InterfaceOSM_Base::SetDrawingIndex(int Value)
{
    const TNXWDrawingListOS *d = DrawingList();
    // An index naming no drawing would leave the engine without a current drawing.
    if (!d || Value < 0 || Value >= d->Count())
        return;
    // Reached only for 0 to Count-1; with Count 4, a value of 3 is set and 4 is ignored.
    osWindow()->SetDrawingIndex(Value);
}
