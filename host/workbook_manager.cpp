// The workbook's side of the drawing manager: the project's drawings it keeps, the manager filled from them the way
// the control fills it, and what it takes back after OK. Cancel leaves the project as it was.
#include "host/workbook_window.h"

#include "core/drawing_list.h"
#include "drawings/manager.h"
#include "drawings/open_dialog.h"
#include "platform/shellfolders/shell_folders.h"

#include "platform/vcl/modal_result.h"

#include <QFileInfo>

namespace {

// The record versions the control writes for a drawing added today.
constexpr int kDrawingVersion = 4;
constexpr int kViewerVersion = 4;

} // namespace

TNXWDrawingListOS &TWorkbookWindow::ProjectDrawings()
{
    if (!fProjectDrawings) {
        fProjectDrawings = std::make_unique<TNXWDrawingListOS>();
        for (const QString &file : fSheet.DrawingFiles)
            fProjectDrawings->AddDrawing(file, 1, kDrawingVersion, kViewerVersion);
    }
    return *fProjectDrawings;
}

std::unique_ptr<TdlgAdvDwgMgr_OS> TWorkbookWindow::CreateDrawingManager()
{
    TNXWDrawingListOS &project = ProjectDrawings();
    auto m = std::make_unique<TdlgAdvDwgMgr_OS>(this);
    m->SetINIFile(UserSettingsFileName());
    m->SetINISection(QStringLiteral("Drawing Manager"));
    m->SetUseINI(true);
    m->SetHelpContextProject(5900);
    m->SetHelpContextDrawing(5910);
    TdlgAdvDwgMgr_OS *mgr = m.get();
    // "Load...": the chosen file becomes a drawing of the manager's copy, kept only if the manager is accepted.
    m->OnOpenDrawing = [this, mgr](void *) {
        TdlgShellOpenAdv &dlg = openDialog();
        dlg.SetEnableVector(true);
        dlg.SetPreviewEnabled(true);
        if (dlg.ShowModal() == 1 && !dlg.FileName().isEmpty())
            mgr->Drawings()->AddDrawing(dlg.FileName(), 1, kDrawingVersion, kViewerVersion);
    };
    // A missing drawing's file, located by the estimator.
    m->OnBrowseDrawingFile = [this](QString &file, int &page, int &result, bool, bool, void *) {
        TdlgShellOpenAdv &dlg = openDialog();
        dlg.SetInitialPath(QFileInfo(file).absolutePath());
        dlg.SetPreviewEnabled(true);
        result = 0;
        if (dlg.ShowModal() != 1 || dlg.FileName().isEmpty())
            return;
        file = dlg.FileName();
        page = 1;
        result = 1;
    };
    m->SetVisibleTab(1);
    m->SetOpenDialog(&openDialog());
    m->SetPathData(project.PathData());
    m->ClearDrawingList();
    // Every form of the sheet's drawing carries the sheet's cells.
    for (int i = 0; i < project.Count(); ++i) {
        m->SetDrawingInfo(i, project.getDrawingInfo(i));
        m->SetXRefSearchPaths(i, project.getXRefSearchPaths(i));
        m->SetCellCount(i, int(fSheet.Cells.size()));
    }
    m->SetDrawingIndex(project.Count() > 0 ? 0 : -1);
    return m;
}

void TWorkbookWindow::AcceptDrawingManager(const TdlgAdvDwgMgr_OS &manager)
{
    TNXWDrawingListOS &project = ProjectDrawings();
    const TNXWDrawingListOS &edited = *manager.Drawings();
    project.SetPathData(manager.PathData());
    // Drawings added with "Load..." are appended first, so every index the manager hands back has its record.
    for (int i = project.Count(); i < edited.Count(); ++i)
        project.AddDrawing(edited.getFullDrawingFileName(i), 1, kDrawingVersion, kViewerVersion);
    for (int i = 0; i < edited.Count(); ++i) {
        project.setDrawingInfo(i, manager.DrawingInfo(i));
        project.setXRefSearchPaths(i, manager.XRefSearchPaths(i));
    }
}

void TWorkbookWindow::ManageDrawings()
{
    std::unique_ptr<TdlgAdvDwgMgr_OS> m = CreateDrawingManager();
    if (m->ShowModal() == mrOk)
        AcceptDrawingManager(*m);
}
