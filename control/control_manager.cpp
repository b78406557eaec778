// The project and drawing manager as the control form runs it: created for one call, filled with the project's
// settings and a copy of its drawings, shown modally and read back only after OK. While it is shown, its requests
// (scale, open, rotate, browse, defaults) work through the engine, which is brought up to date from the manager
// first and copied back into it after.
#include "control/cell_transaction.h"
#include "control/control_form.h"

#include "core/cell_info.h"
#include "core/drawing_list.h"
#include "core/text_fields.h"
#include "drawings/manager.h"
#include "drawings/open_dialog.h"
#include "platform/common/scope_guard.h"
#include "platform/vcl/interaction.h"
#include "platform/vcl/modal_result.h"
#include "takeoff/digitizer_adapter.h"
#include "takeoff/open_drawing_dialog.h"

#include <QFileInfo>

namespace {

constexpr int kHelpContextProject = 5900;
constexpr int kHelpContextDrawing = 5910;
constexpr int kHelpContextManagerOpen = 6120;

} // namespace

// Runs one modal session and returns whether OK was pressed. The manager is built and wired, the
// engine cache is purged and a transaction is opened on the engine and the current cell. The
// manager is then filled, shown and read back on OK, and the transaction is finished with that
// answer.
bool TTallyvane_IF_Adv::digitize_ManageDrawings(bool NewCell)
{
    interaction::RequireInteractive();
    auto manager = std::make_unique<TdlgAdvDwgMgr_OS>(this);
    // fDwgMgr only borrows the dialog, which the local unique_ptr owns. Every request handler and
    // text accessor checks fDwgMgr before using it.
    fDwgMgr = manager.get();
    // Declared after manager, so it runs first on leaving, also when leaving by an exception.
    // fDwgMgr is null before the dialog is destroyed.
    const tvxl::ScopeExit forget([this] { fDwgMgr = nullptr; });
    TdlgAdvDwgMgr_OS &m = *manager;
    m.SetINIFile(fIF_Takeoff->INIFile());
    m.SetINISection(QStringLiteral("Drawing Manager"));
    m.SetUseINI(true);
    m.setFont(fIF_Takeoff->Font());
    m.HelpFile = fIF_Takeoff->HelpFile();
    m.SetHelpContextProject(kHelpContextProject);
    m.SetHelpContextDrawing(kHelpContextDrawing);
    m.SetSelectColorDlg(fIF_Takeoff->SelectColorDlg());
    // The handlers are wired before WriteManagerSettings and ShowModal, so any request the manager
    // makes while it is filled or shown reaches the engine.
    wireManagerRequests(m);
    m.SetVisibleTab(fProject.DwgMgrVisibleTab);
    fIF_Takeoff->PurgeCache();
    // The session's requests (scale, load, rotate) work on the engine as it runs; only OK keeps what they did.
    TCellTransaction transaction(*fIF_Takeoff, *fCurrentCell_Info);
    // Also records fOldDrawingIndex, which ReadManagerSettings needs for an existing cell.
    WriteManagerSettings(NewCell);
    m.SetCaption(QStringLiteral("Tallyvane XL Project/Drawing Manager"));
    m.setFont(fIF_Takeoff->Font());
    const bool ok = m.ShowModal() == mrOk;
    if (ok)
        ReadManagerSettings(NewCell);
    transaction.Finish(ok);
    return ok;
}

void TTallyvane_IF_Adv::wireManagerRequests(TdlgAdvDwgMgr_OS &M)
{
    M.OnGetDefaults = [this](void *) { WriteManagerDefaults(); };
    M.OnScaleDrawing = [this](int Units, void *) { ManagerScaleDrawing(Units); };
    // The manager and the engine may number drawings differently when some are hidden; the engine
    // converts between the two in place.
    M.OnAbsoluteToVisible = [this](int &Index, void *) { Index = fIF_Takeoff->AbsoluteToVisible(Index); };
    M.OnVisibleToAbsolute = [this](int &Index, void *) { Index = fIF_Takeoff->VisibleToAbsolute(Index); };
    // Result becomes 1 when a file was chosen and 0 otherwise.
    M.OnBrowseDrawingFile = [this](QString &FileName, int &Page, int &Result, bool SingleDrawing, bool ForManager,
                                   void *) { ManagerBrowseDrawingFile(FileName, Page, Result, SingleDrawing, ForManager); };
    M.OnOpenDrawing = [this](void *) { ManagerOpenDrawing(); };
    // Nothing happens when the engine has no open dialog; ResizeTIF writes through the Multiplier
    // reference.
    M.OnResizeTif = [this](double &Multiplier, void *) {
        if (IOpenDrawingDialog *open = fIF_Takeoff->OpenDialog())
            open->ResizeTIF(Multiplier, true);
    };
    M.OnRotateDrawing = [this](void *) { ManagerRotateDrawing(); };
    M.OnGetShortcut = [this](const QString &Name, int &Shortcut, void *) { Shortcut = fIF_Takeoff->GetShortCut(Name); };
}

// Project fields come from fProject, and job, location, measurement and viewing options from the
// engine. The drawing list is rebuilt from the engine after its phantoms are purged, so the
// manager's drawing i is the engine's drawing i.
void TTallyvane_IF_Adv::WriteManagerSettings(bool NewCell)
{
    if (!fDwgMgr)
        return;
    TdlgAdvDwgMgr_OS &m = *fDwgMgr;
    fIF_Takeoff->SetShowHint(ShowHints());
    m.SetJob(fIF_Takeoff->Job());
    m.SetLocation(fIF_Takeoff->Location());
    m.SetMeasurement(fIF_Takeoff->Measurement());
    m.SetPrintCaption1(fProject.PrintCaption1);
    m.SetPrintCaption2(fProject.PrintCaption2);
    m.SetPrintCaption3(fProject.PrintCaption3);
    m.SetShowReportTitleDialog(fProject.ShowPrintTitleDialog);
    m.SetDefaultUnits(fProject.ProjectUnits);
    m.SetDualScale(fProject.DualScale);
    m.SetDefaultLengthRounding(fProject.ProjectLengthRounding);
    m.SetDefaultRoundUp(fProject.ProjectRoundUp);
    m.SetUseDualScaleDefault(fProject.UseDualScaleProject);
    m.SetDualScaleDefault(fProject.DualScaleProject);
    m.SetUseINI(true);
    m.SetStyle(fIF_Takeoff->Style());
    m.SetEmptyCell(NewCell);

    // Absolute, like every index the manager hands back: with hidden drawings a visible number would bring
    // another drawing back after Cancel.
    fOldDrawingIndex = fIF_Takeoff->DrawingIndex();
    m.SetOpenDialog(&OpenDialog());
    m.SetUseAcrobat(fIF_Takeoff->UseAcrobat());
    m.SetUseVector(fIF_Takeoff->UseVector());
    m.SetShowScrollBars(fIF_Takeoff->EnableScrollbars());
    m.SetHideEmptyLayers(fIF_Takeoff->HideEmptyLayers());
    m.SetPathData(fIF_Takeoff->PathData());
    m.SetAlwaysSaveChanges(fIF_Takeoff->AlwaysSaveChanges());
    m.SetShowClosePrompt(fIF_Takeoff->ShowClosePrompt());
    m.SetDefaultCADColor(fProject.ProjectCADColor);
    m.SetDefaultCADBonW(fProject.ProjectCADBonW);
    m.SetDefaultCADThickLines(fProject.ProjectCADThickLines);
    m.SetSelectionColor(fIF_Takeoff->SelectionColor());
    TNXWDrawingListOS *engine = fIF_Takeoff->DrawingList();
    if (engine)
        engine->PurgePhantoms();
    m.ClearDrawingList();
    // With no drawing list the manager gets no drawings.
    const int count = engine ? engine->Count() : 0;
    for (int i = 0; i < count; ++i) {
        m.SetDrawingInfo(i, engine->getDrawingInfo(i));
        m.SetXRefSearchPaths(i, engine->getXRefSearchPaths(i));
        m.SetCellCount(i, engine->getCellCount(i));
    }
    // The manager opens on the current cell's drawing, not on the drawing the engine is showing.
    m.SetDrawingIndex(fCurrentCell_Info->DrawingIndex);
}

// Project captions, units, rounding and CAD defaults go into fProject, while job, location,
// measurement and the drawing texts go into the engine. The loop runs over the engine's
// DrawingCount(), reading the manager's entry at each of those indexes.
void TTallyvane_IF_Adv::ReadManagerSettings(bool NewCell)
{
    if (!fDwgMgr)
        return;
    TdlgAdvDwgMgr_OS &m = *fDwgMgr;
    fProject.DualScale = m.DualScale();
    fIF_Takeoff->SetJob(m.Job());
    fIF_Takeoff->SetLocation(m.Location());
    fIF_Takeoff->SetMeasurement(m.Measurement());
    fProject.PrintCaption1 = m.PrintCaption1();
    fProject.PrintCaption2 = m.PrintCaption2();
    fProject.PrintCaption3 = m.PrintCaption3();
    fProject.ShowPrintTitleDialog = m.ShowReportTitleDialog();
    fProject.ProjectUnits = m.DefaultUnits();
    fProject.ProjectLengthRounding = m.DefaultLengthRounding();
    fProject.ProjectRoundUp = m.DefaultRoundUp();
    fProject.UseDualScaleProject = m.UseDualScaleDefault();
    fProject.DualScaleProject = m.DualScaleDefault();

    fIF_Takeoff->SetAlwaysSaveChanges(m.AlwaysSaveChanges());
    fIF_Takeoff->SetShowClosePrompt(m.ShowClosePrompt());
    fIF_Takeoff->SetPathData(m.PathData());
    const int count = DrawingCount();
    for (int i = 0; i < count; ++i) {
        fIF_Takeoff->setDrawingInfo(i, m.DrawingInfo(i));
        fIF_Takeoff->setXRefSearchPaths(i, m.XRefSearchPaths(i));
    }

    // For a new cell the drawing chosen in the manager is used; for an existing cell, the one
    // shown before the session. For example, a row measured on drawing 2 goes back to 2 even if
    // drawing 5 was selected in the manager.
    const int drawing = NewCell ? m.DrawingIndex() : fOldDrawingIndex;
    fIF_Takeoff->SetDrawingIndex(drawing);
    moveCurrentCellTo(drawing);
    // A measured row keeps its takeoff's settings (its kind, style and scale): only a new row starts from its
    // drawing's.
    if (NewCell)
        InitCellFromDrawing(*fCurrentCell_Info);
    fProject.ProjectCADColor = m.DefaultCADColor();
    fProject.ProjectCADBonW = m.DefaultCADBonW();
    fProject.ProjectCADThickLines = m.DefaultCADThickLines();
    fProject.DwgMgrVisibleTab = m.VisibleTab();
}

// Answers the manager's request for defaults with the adapter's stored defaults rather than the
// project's values.
void TTallyvane_IF_Adv::WriteManagerDefaults()
{
    if (!fDwgMgr)
        return;
    TdlgAdvDwgMgr_OS &m = *fDwgMgr;
    m.SetPrintCaption1(fIF_Takeoff->ReportTitle1());
    m.SetPrintCaption2(fIF_Takeoff->ReportTitle2());
    m.SetPrintCaption3(fIF_Takeoff->ReportTitle3());
    // The manager's option is the inverse of the adapter's setting: OnlyShowTitleNew true gives
    // false here.
    m.SetShowReportTitleDialog(!fIF_Takeoff->OnlyShowTitleNew());
    m.SetDefaultUnits(fIF_Takeoff->DefaultUnits());
    m.SetDefaultLengthRounding(fIF_Takeoff->DefaultLengthRounding());
    m.SetDefaultRoundUp(fIF_Takeoff->DefaultRoundUp());
    m.SetUseDualScaleDefault(fIF_Takeoff->UseDualScaleDefault());
    m.SetDualScaleDefault(fIF_Takeoff->DualScaleDefault());
    m.SetDefaultCADColor(fIF_Takeoff->DefaultCADColor());
    m.SetDefaultCADBonW(fIF_Takeoff->DefaultCADBonW());
    m.SetDefaultCADThickLines(fIF_Takeoff->DefaultCADThickLines());
}

// --- the manager's requests -----------------------------------------------------------------------------------------

int TTallyvane_IF_Adv::SyncManagerToEngine()
{
    // Returns -1 when no manager is open. Otherwise it pushes the manager's path data and drawing
    // texts into the engine, selects the manager's drawing there and returns its index.
    if (!fDwgMgr)
        return -1;
    TdlgAdvDwgMgr_OS &m = *fDwgMgr;
    const int d = m.DrawingIndex();
    fIF_Takeoff->SetPathData(m.PathData());
    const int count = DrawingCount();
    for (int i = 0; i < count; ++i) {
        fIF_Takeoff->setDrawingInfo(i, m.DrawingInfo(i));
        fIF_Takeoff->setXRefSearchPaths(i, m.XRefSearchPaths(i));
    }
    fIF_Takeoff->SetDrawingIndex(d);
    return d;
}

// With AllDrawings false only drawing D's info is copied, without path data or search paths; with
// true, all of them are copied. fDwgMgr is used unchecked, so callers must check it first.
void TTallyvane_IF_Adv::copyEngineToManager(bool AllDrawings, int D)
{
    TdlgAdvDwgMgr_OS &m = *fDwgMgr;
    const TNXWDrawingListOS *engine = fIF_Takeoff->DrawingList();
    if (!engine)
        return;
    if (!AllDrawings) {
        m.SetDrawingInfo(D, engine->getDrawingInfo(D));
        return;
    }
    m.SetPathData(engine->PathData());
    for (int i = 0; i < engine->Count(); ++i) {
        m.SetDrawingInfo(i, engine->getDrawingInfo(i));
        m.SetXRefSearchPaths(i, engine->getXRefSearchPaths(i));
    }
}

void TTallyvane_IF_Adv::ManagerScaleDrawing(int Units)
{
    if (!fDwgMgr)
        return;
    // The sync runs before the file and page test, so the engine is updated even when nothing is
    // scaled.
    const int d = SyncManagerToEngine();
    // A drawing with no file name, or with page -1, has nothing to scale.
    if (fDwgMgr->DrawingFileName().isEmpty() || fDwgMgr->DrawingPage() == -1)
        return;
    int result = 0;
    {
        // The units of the Drawings page stand in for the project's only while the flow runs, also when it raises.
        const tvxl::Temporarily<int> units(fProject.ProjectUnits, Units);
        result = ExecuteScaleFlow(false, fDwgMgr->DrawingDualScale(), true);
    }
    // Only 1 counts as a finished scale; any other result leaves the manager as it was.
    if (result != 1)
        return;
    if (TNXWDrawingListOS *engine = fIF_Takeoff->DrawingList())
        engine->PurgePhantoms();
    copyEngineToManager(false, d);
}

void TTallyvane_IF_Adv::ManagerOpenDrawing()
{
    if (!fDwgMgr)
        return;
    SyncManagerToEngine();
    // This help context stays on the shared open dialog after the call.
    OpenDialog().HelpContext = kHelpContextManagerOpen;
    // Opening can add a drawing or change paths, so everything is copied back.
    if (OpenDrawingFlow(false, true))
        copyEngineToManager(true, -1);
}

void TTallyvane_IF_Adv::ManagerRotateDrawing()
{
    // Unlike ManagerScaleDrawing, the test comes before the sync, so an empty entry leaves the
    // engine untouched.
    if (!fDwgMgr || fDwgMgr->DrawingFileName().isEmpty() || fDwgMgr->DrawingPage() == -1)
        return;
    const int d = SyncManagerToEngine();
    fIF_Takeoff->SetSRC(TNXWAdvCustomDigitizerInterface::kNoCell);
    // If reopening fails, the manager keeps its old texts.
    if (!fIF_Takeoff->Digitize_OpenDrawingFile(fDwgMgr->DrawingFileName(), fDwgMgr->DrawingPage(), true))
        return;
    if (TNXWDrawingListOS *engine = fIF_Takeoff->DrawingList())
        engine->PurgePhantoms();
    // Reopening can change the path data, which copying drawing D alone would not bring over.
    fDwgMgr->SetPathData(fIF_Takeoff->PathData());
    copyEngineToManager(false, d);
}

void TTallyvane_IF_Adv::ManagerBrowseDrawingFile(QString &FileName, int &Page, int &Result, bool SingleDrawing,
                                                 bool ForManager)
{
    // The stored name may come from a Windows project.
    QString name = FileName;
    // Only the caption uses the converted name. For example, "C:\Plans\A1.pdf" is captioned with
    // "A1.pdf", while FileName goes to BrowseDrawingFile unchanged.
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    OpenDialog().SetCaption(QStringLiteral("Locate Drawing: ") + DrawingPageName(QFileInfo(name).fileName(), Page));
    Result = fIF_Takeoff->BrowseDrawingFile(FileName, Page, SingleDrawing, ForManager) ? 1 : 0;
}

// --- the open manager's texts ---------------------------------------------------------------------------------------

QString TTallyvane_IF_Adv::ManagerDrawingInfo(int DrawingNo) const
{
    // Gives an empty text when no manager is open.
    return fDwgMgr ? fDwgMgr->DrawingInfo(DrawingNo) : QString();
}

void TTallyvane_IF_Adv::SetManagerDrawingInfo(int DrawingNo, const QString &Value)
{
    if (!fDwgMgr)
        return;
    // The number is checked against the manager's drawing count, not the engine's.
    CheckDrawingNumber(DrawingNo, fDwgMgr->Drawings()->Count(), QStringLiteral("has"));
    fDwgMgr->SetDrawingInfo(DrawingNo, Value);
}

QString TTallyvane_IF_Adv::ManagerPathData() const
{
    return fDwgMgr ? fDwgMgr->PathData() : QString();
}

void TTallyvane_IF_Adv::SetManagerPathData(const QString &Value)
{
    // With no manager open the value is dropped.
    if (fDwgMgr)
        fDwgMgr->SetPathData(Value);
}
