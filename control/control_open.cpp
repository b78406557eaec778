// The open road: a drawing chosen in the open dialog joins the project with the project's defaults, is shown in the
// takeoff window for acceptance, and is asked for its scale. A rejected drawing leaves the project as it was.
#include "control/control_form.h"
#include "control/takeoff_wiring.h"

#include "core/cell_info.h"
#include "core/drawing_list.h"
#include "core/text_fields.h"
#include "drawings/open_dialog.h"
#include "platform/common/scope_guard.h"
#include "platform/vcl/modal_result.h"
#include "takeoff/digitizer_adapter.h"
#include "takeoff/open_drawing_dialog.h"
#include "takeoff/os_takeoff_multi.h"
#include "ui/draw_list_os.h"
#include "viewers/vector_image.h"

#include <QFileInfo>

#include <algorithm>

namespace {

constexpr int kOpenDialogHelpContext = 1160;

// The viewer a new drawing of a kind is shown in; PDF pages by the open dialog's engine choice.
TNXWViewerType viewerTypeOf(TqzFileType Kind, const IOpenDrawingDialog &Dialog, TNXWViewerType Current)
{
    switch (Kind) {
    case qzft_LEAD: return tv_Raster;
    case qzft_CAD:
    case qzft_CAD2: return tv_CAD;
    case qzft_PDF:
        if (Dialog.AcrobatEnabled() && Dialog.EnableAcrobat())
            return tv_Acrobat;
        if (Dialog.EnableVector() && Dialog.LastOpen() == fo_Vector)
            return tv_Vector;
        return Dialog.UsePDFEngine() ? tv_RasterPDF : tv_Raster;
    default: return Current;
    }
}

// A string list's text: every line followed by a line break.
QString linesText(const QStringList &Lines)
{
    QString text;
    for (const QString &line : Lines)
        text += line + QStringLiteral("\r\n");
    return text;
}

} // namespace

bool TTallyvane_IF_Adv::digitize_OpenDwgFile()
{
    OpenDialog().HelpContext = kOpenDialogHelpContext;
    return OpenDrawingFlow(true, false);
}

bool TTallyvane_IF_Adv::OpenDrawingFlow(bool AcceptView, bool ForManager)
{
    try {
        TNXWDrawingListOS *drawings = fIF_Takeoff->DrawingList();
        TfrmAdvOSTakeoffMulti *window = fIF_Takeoff->Window();
        if (!drawings || !window)
            return false;
        drawings->PurgePhantoms();
        const int firstNew = drawings->Count();
        const int previous = drawings->DrawingIndex();
        // The dialog starts in the current drawing's folder.
        QString file = previous >= 0 ? drawings->getDrawingAndPath(previous) : QString();
        int page = 0;
        // The window's own answer: the adapter's Boolean would not tell a whole folder or file from one page.
        const int chosen = window->BrowseDrawingFile(file, page, false, ForManager);
        if (chosen == 0)
            return false;
        if (chosen == 2 || chosen == 3) {
            ApplyProjectDefaultsToDrawings(firstNew, true);
            return true;
        }
        const int open = fIF_Takeoff->IsAlreadyOpened(file, page);
        if (open == -1)
            return openNewDrawing(file, page, firstNew, previous, AcceptView, ForManager);
        ShowMessage(QStringLiteral("Already Loaded"),
                    DrawingPageName(file, page) + QStringLiteral(" is already open."),
                    mtInformation, TMsgDlgButtons{mbOK}, 0);
        fIF_Takeoff->SetDrawingIndex(open);
        return true;
    } catch (const std::exception &e) {
        ShowException(e);
        return false;
    }
}

bool TTallyvane_IF_Adv::openNewDrawing(const QString &FileName, int Page, int FirstNew, int Previous,
                                       bool AcceptView, bool ForManager)
{
    fIF_Takeoff->SetDrawingFilePath(QFileInfo(FileName).absolutePath());
    SetNewDrawingViewer(FileName, Page);
    TNXWDrawingListOS &drawings = *fIF_Takeoff->DrawingList();
    if (QFileInfo(FileName).suffix().compare(QStringLiteral("dwg"), Qt::CaseInsensitive) == 0)
        drawings.setXRefSearchPaths(drawings.DrawingIndex(),
                                    linesText(fWiring->TakeoffOpenDialog().XRefSearchPath()));
    ApplyProjectDefaultsToDrawings(FirstNew, true);
    if (!AcceptView || ForManager)
        return true;
    if (!fIF_Takeoff->Digitize_OpenDrawingFile(FileName, Page, false)) {
        // Rejected: the drawing goes again, and the one before is current as it was. Nothing of the rejected
        // file (its resolution, size or multiplier) may reach that drawing.
        drawings.Delete(drawings.Count() - 1);
        if (Previous >= 0 && Previous < drawings.Count())
            fIF_Takeoff->DrawList()->SetDrawingIndex(Previous);
        return false;
    }
    if (fIF_Takeoff->ScalePrompt())
        promptScaleOfNewDrawing();
    return true;
}

void TTallyvane_IF_Adv::promptScaleOfNewDrawing()
{
    TNXWCellInfoOS &cell = *fCurrentCell_Info;
    // The workbook's cell stays what it was: the prompt works on a fresh record of the new drawing.
    TNXWCellInfoOS kept(fProject.ProjectUnits);
    kept.assign(cell);
    const tvxl::ScopeExit restore([&] {
        if (kept.TabletAction != taNone)
            cell.assign(kept);
        else
            cell.CellRef = kept.CellRef;
    });
    TNXWDrawingListOS &drawings = *fIF_Takeoff->DrawingList();
    cell.Initialize(fProject.ProjectUnits);
    cell.DrawingIndex = drawings.Count() - 1;
    SetSRC(TNXWAdvCustomDigitizerInterface::kNoCell);
    SyncCurrentCell();
    ExecuteScaleFlow(true, drawings.DualScale(), false);
}

void TTallyvane_IF_Adv::SetNewDrawingViewer(const QString &FileName, int Page)
{
    fIF_Takeoff->SetFileNamePaged(FileName, Page);
    TNXWDrawingListOS *drawings = fIF_Takeoff->DrawingList();
    if (!drawings || drawings->DrawingIndex() < 0)
        return;
    const IOpenDrawingDialog &dialog = fWiring->TakeoffOpenDialog();
    const TqzFileType kind = GetFileType(FileName);
    if (kind == qzft_LEAD || kind == qzft_PDF) {
        drawings->SetAcrobat_Multiplier(dialog.AcrobatMultiplier());
        if (TNXWVectorImage *image = dialog.LeadImage()) {
            drawings->SetDpiX(image->BitmapXRes());
            drawings->SetDpiY(image->BitmapYRes());
            drawings->SetSizeX(image->BitmapWidth());
            drawings->SetSizeY(image->BitmapHeight());
        }
    }
    drawings->SetViewerType(viewerTypeOf(kind, dialog, drawings->ViewerType()));
}

void TTallyvane_IF_Adv::ApplyProjectDefaultsToDrawings(int From, bool CADFlags)
{
    TNXWDrawingListOS *drawings = fIF_Takeoff->DrawingList();
    TNXWAdvDrawListOS *dl = fIF_Takeoff->DrawList();
    if (!drawings || !dl || From >= drawings->Count())
        return;
    const TProjectFields &p = fProject;
    for (int i = std::max(From, 0); i < drawings->Count(); ++i) {
        dl->SetDrawingIndex(i);
        drawings->SetDualScale(p.UseDualScaleProject && p.DualScaleProject);
        drawings->SetUnits(p.ProjectUnits);
        drawings->SetRounding(p.ProjectLengthRounding);
        drawings->SetRoundUp(p.ProjectRoundUp);
        if (CADFlags) {
            drawings->SetShowColors(p.ProjectCADColor);
            drawings->SetWhiteBackground(p.ProjectCADBonW);
            drawings->SetShowThickLines(p.ProjectCADThickLines);
        }
    }
    dl->SetDrawingIndex(drawings->Count() - 1);
}
