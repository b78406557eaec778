// The drawing manager's loader: the selected list item's drawing into the raster/PDF or CAD viewer, the missing-file
// flow, "Load...", and the zoom, pan and fit tools of the viewers.

#include "drawings/manager.h"

#include "core/text_fields.h"
#include "drawings/manager_rules.h"
#include "drawings/open_dialog.h"
#include "drawings/small_dialogs.h"
#include "platform/common/scope_guard.h"
#include "platform/drivemap/drive_map.h"
#include "platform/vcl/cursors.h"
#include "platform/vcl/modal_result.h"
#include "platform/uipack/edits.h"
#include "viewers/draw_mode_tools.h"
#include "ui/style_combos.h"
#include "ui/themed_controls.h"
#include "viewers/adv_dxf_viewer.h"
#include "viewers/layer_panel.h"
#include "viewers/vector_image.h"
#include "viewers/vector_viewer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QScreen>

#include "platform/vcl/screen.h"
#include <QTabWidget>
#include <QWheelEvent>

namespace {

constexpr TColor kWhite = 0xFFFFFF;

QString nameOnly(const QString &Path)
{
    const qsizetype cut = std::max(Path.lastIndexOf(QLatin1Char('/')), Path.lastIndexOf(QLatin1Char('\\')));
    return Path.mid(cut + 1);
}

} // namespace

void TdlgAdvDwgMgr_OS::storeShownAnnotations()
{
    if (fLastDrawing >= 0 && fLastDrawing < fDrawingListOS->Count())
        fDrawingListOS->setDrawingComments(fLastDrawing, Annotation1.Text());
}

void TdlgAdvDwgMgr_OS::showNotFound()
{
    pnlNoFile->show();
    pnlNoFile->raise();
}

void TdlgAdvDwgMgr_OS::LoadSelectedDrawing(bool Reload)
{
    // 1. The selection decides which toolbars and menus a drawing gets.
    FSelectedCount = std::max<int>(1, static_cast<int>(lbDrawings->selectedItems().size()));
    for (TNXWAdvToolbar *t : {atbAnnotate, atbCAD, atbVectorPDF})
        t->setEnabled(FSelectedCount == 1);
    ViewerMouseIF.SetPopupMenu(FSelectedCount < 2 ? popDrawing : nullptr);

    // 2. The drawing being left keeps its annotations.
    fDrawingLoaded = true;
    storeShownAnnotations();
    // Only a drawing being left is offered for saving: a refresh that keeps it on screen asks nothing.
    if (fLastDrawing != -1 && !fIgnoreSaveTest && (Reload || itemDrawing(selectedItem()) != fLastDrawing))
        CheckSaveChanges(fLastDrawing);

    // 3.
    TNXWCustomViewer *previous = fSelectedViewer;
    SelectViewer(nullptr);
    fIgnoreSaveTest = false;

    // 4.
    if (fIgnoreLBChange || lbDrawings->count() == 0) {
        UpdateLayerPanel();
        return;
    }
    const int item = selectedItem();
    if (item < 0)
        return;

    // 5. Until step 13, whichever way the load ends.
    const THourGlassScope busy;
    const tvxl::Temporarily<bool> quiet(fIgnoreLBChange, true);
    pnlDrawings->setUpdatesEnabled(false);
    const tvxl::ScopeExit endUpdate([this] { pnlDrawings->setUpdatesEnabled(true); });
    const int i = itemDrawing(item);
    TdlgAdvDwgMgr_Base::SetDrawingIndex(i);
    fDrawingListOS->SetDrawingIndex(i);
    const TqzFileType kind = GetFileType(fDrawingListOS->FileName());
    EnableAnnotationActions(false);
    UpdateDrawingProperties(false);

    // 6. The drawing on screen stays. One that is not on screen (its item was deselected, its file was missing) is
    // loaded again rather than left without a viewer.
    if (i == fLastDrawing && !Reload && previous) {
        SelectViewer(previous);
        EnableAnnotationActions(true);
        UpdateDrawingProperties(true);
        enableDrawingActions(kind);
        return;
    }

    // 7. From here the drawing counts as shown: its own annotations are the ones kept when the selection moves on,
    // whether or not its file loads.
    fLastDrawing = i;
    Annotation1.SetText(fDrawingListOS->getDrawingComments(i));
    pnlNoFile->hide();
    QString file = LocalFileName(fDrawingListOS->FileName());
    if (file.isEmpty() || !QFileInfo(file).isFile()) {
        TdlgAdvNoFile dlg(this);
        dlg.SetTheme(Style());
        dlg.SetINIFile(INIFile());
        dlg.HelpFile = HelpFile;
        dlg.setFont(font());
        dlg.SetFileName(fDrawingListOS->FileName());
        dlg.SetShowBlank(false);
        const int answer = dlg.ShowModal();
        if (answer != TdlgAdvNoFile::mrBrowse || !LocateMissingDrawing()) {
            UpdateLayerPanel();
            showNotFound();
            return;
        }
        fDrawingListOS->SetDrawingIndex(i);
        file = LocalFileName(fDrawingListOS->FileName());
        if (fOpenDialog)
            fOpenDialog->SetLoadedPage(-1);
        UpdateDrawingProperties(false);
    }
    if (!fOpenDialog)
        return;

    // 8.
    const TqzFileType loadedKind = GetFileType(file);
    bool loaded = true;
    if (loadedKind == qzft_LEAD)
        loaded = loadRaster(Reload);
    else if (loadedKind == qzft_CAD || loadedKind == qzft_CAD2)
        loaded = loadCAD();
    else if (loadedKind == qzft_PDF)
        loaded = loadPDF(Reload);
    if (!loaded)
        return;

    // 9.
    TNXWCustomViewer *viewer = loadedKind == qzft_CAD || loadedKind == qzft_CAD2
                                   ? static_cast<TNXWCustomViewer *>(DXFViewer)
                                   : static_cast<TNXWCustomViewer *>(LEADViewer);
    SelectViewer(viewer);
    if (isVisible())
        viewer->RestoreToFullSize();
    else
        FRestoreOnShow = true;

    // 10. The viewer turns to the drawing's rotation.
    if (viewer->Rotation() != fDrawingListOS->Rotation()) {
        viewer->doRotate(ManagerRotationDifference(fDrawingListOS->Rotation(), viewer->Rotation()), kWhite);
        // A sheet read again from its file was recorded at its size unturned: the record keeps the turned size
        // that its turn gives it, as when it was turned.
        if (viewer == LEADViewer && fDrawingListOS->Rotation() != 0) {
            fDrawingListOS->SetSizeX(LEADViewer->SizeX());
            fDrawingListOS->SetSizeY(LEADViewer->SizeY());
        }
    }

    // 11.
    fZoom = -1;
    fZoomOrigin = QPoint(0, 0);
    viewer->SetDpiX(fDrawingListOS->DpiX());
    viewer->SetDpiY(fDrawingListOS->DpiY());
    updatePathEdit();

    // 12.
    EnableAnnotationActions(true);
    UpdateDrawingProperties(true);
    enableDrawingActions(loadedKind);
    fDrawingListOS->SetFirstOpen(false);
    UpdateLayerPanel();
}

void TdlgAdvDwgMgr_OS::enableDrawingActions(TqzFileType Kind)
{
    const int i = fDrawingListOS->DrawingIndex();
    const int cells = i >= 0 && i < CellCountSize() ? CellCount(i) : 0;
    actScaleDrawing->setEnabled(fSelectedViewer && fDrawingListOS->Count() > 0 && cells == 0);
    actRotateDrawing->setEnabled(actScaleDrawing->isEnabled() && Kind != qzft_CAD2 && FSelectedCount == 1);
    cbDeleted->setEnabled(true);
    EnableDrawingControls(cells == 0);
}

bool TdlgAdvDwgMgr_OS::loadRaster(bool Reload)
{
    const QString file = LocalFileName(fDrawingListOS->FileName());
    LEADViewer->SetDrawingLoaded(false);
    // A turned sheet the loader still holds may be turned already (the takeoff window turns the page it shares) or
    // not: it is read again from its file and turned here by its record's rotation, never twice. The loader forgets
    // the raster it holds whichever kind of drawing it read last (forgetting "the loaded page" would forget the page
    // of that kind only, a CAD plan's for one).
    if (fDrawingListOS->Rotation() != 0)
        fOpenDialog->ForgetImageContents();
    if (!fOpenDialog->LoadLead(file, fDrawingListOS->Page()))
        return false;
    LEADViewer->SetLEADImage(fOpenDialog->LeadImage());
    LEADViewer->SetRotation(Reload ? fDrawingListOS->Rotation() : 0);
    TNXWVectorImage *image = fOpenDialog->LeadImage();
    const bool read = fOpenDialog->Reloaded() || fDrawingListOS->FirstOpen();
    const bool framed = !fDrawingListOS->FirstOpen();
    const double asked = framed ? fDrawingListOS->Acrobat_Multiplier() : -1;
    // A page the loader held already may be at full size although its drawing's record is reduced (the open dialog
    // previewed the file into the image): it is reduced to the record's frame too. The loader does nothing to a page
    // it reduced by that factor already, so a page in the frame is never reduced twice.
    if (read || (asked > 0 && asked != 1)) {
        if (read)
            LEADViewer->SetRotation(0);
        double m = asked;
        if (OnResizeTif)
            OnResizeTif(m, this);
        // The reduction the drawing's takeoffs were taken in was cancelled: the sheet at full size cannot show them,
        // so it is not shown and its record keeps its frame; the next showing reads the file again.
        if (framed && asked > 0 && asked != 1 && m == 1) {
            fOpenDialog->SetLoadedPage(-1);
            return false;
        }
        if (read) {
            fDrawingListOS->SetAcrobat_Multiplier(m);
            fDrawingListOS->SetDpiX(image->BitmapXRes());
            fDrawingListOS->SetDpiY(image->BitmapYRes());
            fDrawingListOS->SetSizeX(image->BitmapWidth());
            fDrawingListOS->SetSizeY(image->BitmapHeight());
        }
    }
    LEADViewer->SetDrawingLoaded(true);
    image->SetMaxZoom(ManagerMaxZoom(image->BitmapWidth(), image->BitmapHeight()));
    fOpenDialog->SetLEADBufferContents(fo_LEAD);
    LEADViewer->SetViewerType(tv_Raster);
    return true;
}

bool TdlgAdvDwgMgr_OS::loadCAD()
{
    const QString file = LocalFileName(fDrawingListOS->FileName());
    const int page = fDrawingListOS->Page();
    fOpenDialog->SetXRefSearchPath(fDrawingListOS->getXRefSearchPaths(fDrawingListOS->DrawingIndex()));
    if (!fOpenDialog->LoadCAD(file, page, true))
        return false;
    DXFViewer->BeginUpdate();
    const tvxl::ScopeExit endUpdate([this] { DXFViewer->EndUpdate(); });
    DXFViewer->setFileNamePaged(file, page, fOpenDialog->CADGraphic());
    if (DXFViewer->CADImage()) {
        DXFViewer->SetDisplayWeighted(true);
        DXFViewer->SetDisplayWhiteBackground(true);
        DXFViewer->SetCustomDraw(false);
        // Every layer shows; the visibility stored with the drawing is the layer panel's to apply. A drawing shown
        // for the first time keeps its file's layers switched off: they become its stored visibility.
        if (!fDrawingListOS->FirstOpen())
            for (int l = 0; l < DXFViewer->LayerCount(); ++l)
                DXFViewer->setLayerVisible(l, true);
    }
    actCADShowHatches->setChecked(fDrawingListOS->EnableHatches());
    DXFViewer->SetEnableHatches(fDrawingListOS->EnableHatches());

    const bool dwf = GetFileType(file) == qzft_CAD2;
    lblLayouts->setVisible(!dwf);
    cmbLayouts->setVisible(!dwf);
    cmbLayouts->clear();
    for (int l = 0; l < DXFViewer->LayoutCount(); ++l)
        if (const cad::TLayout *layout = DXFViewer->getLayouts(l); layout && !layout->Empty)
            cmbLayouts->addItem(layout->Name, l);
    int entry;
    if (!dwf) {
        if (fDrawingListOS->LayoutIndex() == -1)
            fDrawingListOS->SetLayoutIndex(fOpenDialog->DefaultLayout());
        entry = fDrawingListOS->LayoutIndex();
    } else {
        entry = fOpenDialog->LoadedPageCAD() - 1;
    }
    cmbLayouts->setCurrentIndex(entry >= 0 && entry < cmbLayouts->count() ? entry : -1);
    if (cmbLayouts->currentIndex() >= 0)
        DXFViewer->ChangeLayout(DXFViewer->getLayouts(cmbLayouts->currentData().toInt()));
    DXFViewer->SetDrawingLoaded(true);
    ShowCADLayers();
    DXFViewer->SetDisplayColor(fDrawingListOS->ShowColors());
    DXFViewer->SetDisplayWeighted(fDrawingListOS->ShowThickLines());
    DXFViewer->SetDisplayWhiteBackground(fDrawingListOS->WhiteBackground());
    if (fOpenDialog->Reloaded())
        DXFViewer->SetRotation(0);
    // A drawing read from its file for the first time (or again) takes the frame the CAD viewer gives it, as the
    // takeoff window's loading does: its record must not keep the placeholder frame a new drawing starts with.
    if (fOpenDialog->Reloaded() || fDrawingListOS->FirstOpen()) {
        fDrawingListOS->SetDpiX(DXFViewer->DpiX());
        fDrawingListOS->SetDpiY(DXFViewer->DpiY());
        fDrawingListOS->SetSizeX(DXFViewer->SizeX());
        fDrawingListOS->SetSizeY(DXFViewer->SizeY());
    }
    return true;
}

bool TdlgAdvDwgMgr_OS::loadPDF(bool Reload)
{
    const QString file = LocalFileName(fDrawingListOS->FileName());
    const int page = fDrawingListOS->Page();
    LEADViewer->SetDrawingLoaded(false);
    LEADViewer->SetRotation(Reload ? fDrawingListOS->Rotation() : 0);
    fOpenDialog->SetEnableAcrobat(fOpenDialog->AcrobatEnabled() && fUseAcrobat);
    fOpenDialog->SetAcrobatMultiplier(fDrawingListOS->Acrobat_Multiplier());
    TNXWVectorImage *image = fOpenDialog->LeadImage();
    const TNXWViewerType stored = fDrawingListOS->ViewerType();
    TNXWViewerType shownAs = tv_Vector;
    switch (stored) {
    case tv_Acrobat: {
        // A page taken in Acrobat's pixel frame keeps that frame: the takeoff window converts it with its cells.
        if (fOpenDialog->LoadVector(file, page, fDrawingListOS->DpiX(), false) == -1)
            return false;
        LEADViewer->SetLEADImage(image);
        LEADViewer->SetDrawingLoaded(true);
        image->SetMaxZoom(ManagerMaxZoom(image->BitmapWidth(), image->BitmapHeight()));
        LEADViewer->SetViewerType(tv_Acrobat);
        return true;
    }
    case tv_Vector:
        image->SetDoNotParse(false);
        [[fallthrough]];
    case tv_Default:
    case tv_RasterPDF: {
        const int result = fOpenDialog->LoadVector(file, page, -1, false);
        if (result == -1)
            return false;
        shownAs = result == 1 ? tv_Vector : tv_RasterPDF;
        break;
    }
    default: {
        image->SetUsePDFEngine(false);
        if (!fOpenDialog->LoadLead(file, page))
            return false;
        shownAs = tv_Raster;
        const double factor = fDrawingListOS->Acrobat_Multiplier();
        if (factor > 0 && !fDrawingListOS->FirstOpen() && image->BitmapXRes() > 0) {
            double m = static_cast<double>(fDrawingListOS->DpiX()) / image->BitmapXRes() * factor;
            fOpenDialog->ResizeTIF(m);
        }
        break;
    }
    }
    if (fOpenDialog->Reloaded() || fDrawingListOS->Acrobat_Multiplier() == -1) {
        fDrawingListOS->SetAcrobat_Multiplier(fOpenDialog->AcrobatMultiplier());
        fDrawingListOS->SetDpiX(image->BitmapXRes());
        fDrawingListOS->SetDpiY(image->BitmapYRes());
        fDrawingListOS->SetSizeX(image->BitmapWidth());
        fDrawingListOS->SetSizeY(image->BitmapHeight());
    }
    if (fOpenDialog->Reloaded()) {
        LEADViewer->SetRotation(0);
        // Only a page read as a raster is reduced to 8 bits; a vector page is drawn by the PDF renderer.
        if (shownAs == tv_Raster) {
            image->QueryNewPalette();
            if (!image->ChangeTo8Bit())
                return false;
        }
    }
    LEADViewer->SetLEADImage(image);
    LEADViewer->SetDrawingLoaded(true);
    image->SetMaxZoom(ManagerMaxZoom(image->BitmapWidth(), image->BitmapHeight()));
    LEADViewer->SetViewerType(shownAs);
    fDrawingListOS->SetViewerType(shownAs);
    // A page opened as a vector page for the first time has its layers listed too, not only one stored so.
    if (shownAs == tv_Vector)
        ShowPDFLayers(page);
    return true;
}

bool TdlgAdvDwgMgr_OS::LocateMissingDrawing()
{
    if (!OnBrowseDrawingFile)
        return false;
    const QString oldName = fDrawingListOS->FileName();
    QString file = oldName;
    int page = fDrawingListOS->Page();
    int result = 0;
    OnBrowseDrawingFile(file, page, result, true, true, this);
    if (result == 0 || file.isEmpty())
        return false;
    // The stored name may have been written on Windows, in another case than the file chosen here.
    if (nameOnly(file).toLower() != nameOnly(oldName).toLower() || page != fDrawingListOS->Page()) {
        fDrawingListOS->UpdateDrawingPaths(file, page, 0);
        return true;
    }
    TdlgAdvUpdateDrawing dlg(this);
    dlg.setFont(font());
    dlg.SetTheme(Style());
    dlg.SetINIFile(INIFile());
    dlg.HelpFile = HelpFile;
    dlg.SetAllDrawings(fDrawingListOS->PathCount() == 1);
    if (dlg.ShowModal() != mrOk)
        return false;
    fDrawingListOS->UpdateDrawingPaths(file, page, dlg.updateType());
    return true;
}

void TdlgAdvDwgMgr_OS::SelectViewer(TNXWCustomViewer *Viewer)
{
    // 1. and 2.
    const bool cad = Viewer && Viewer == DXFViewer;
    pnlCAD_PDF->setVisible(cad);
    atbCAD->setVisible(cad);
    atbVectorPDF->setVisible(Viewer && Viewer == LEADViewer && fDrawingListOS->ViewerType() == tv_Vector &&
                             LEADViewer->IsVector());
    ArrangeDrawingToolbars();
    actShowLayers->setEnabled(cad || !atbVectorPDF->isHidden());
    actLayers->setEnabled(actShowLayers->isEnabled() && !actShowLayers->isChecked());
    // 3.
    for (QWidget *w : {static_cast<QWidget *>(Label9), static_cast<QWidget *>(cmbRounding_Dwg),
                       static_cast<QWidget *>(cbRoundUp_Dwg), static_cast<QWidget *>(rgUnits_Dwg),
                       static_cast<QWidget *>(cbDualScale)})
        w->setVisible(Viewer != nullptr);
    // 4.
    if (Viewer && LayerPanel->Viewer() != Viewer)
        LayerPanel->SetViewer(Viewer);
    // 5.
    if (Viewer == fSelectedViewer)
        return;
    if (fSelectedViewer)
        fSelectedViewer->hide();
    fSelectedViewer = Viewer;
    if (!Viewer) {
        ViewerMouseIF.SetViewer(nullptr);
        return;
    }
    pnlNoFile->hide();
    Viewer->setGeometry(pnlViewer->rect());
    Viewer->show();
    Viewer->raise();
    SetDrawModeTools(*Viewer);
    Viewer->SetViewScrollBars(actScrollBars->isChecked());
    ViewerMouseIF.SetViewer(Viewer);
}

// --- "Load..." ------------------------------------------------------------------------------------------------------

void TdlgAdvDwgMgr_OS::openDrawing()
{
    storeShownAnnotations();
    if (fLastDrawing != -1)
        CheckSaveChanges(fLastDrawing);
    const int c = fDrawingListOS->Count();
    if (OnOpenDrawing)
        OnOpenDrawing(this);
    const int added = fDrawingListOS->Count();
    if (added <= c)
        return;
    const bool dual = cbUseDualScales->isChecked() && rgDualScales->ItemIndex() == 0;
    for (int i = c; i < added; ++i) {
        fDrawingListOS->SetDrawingIndex(i);
        fDrawingListOS->SetDualScale(dual);
        fDrawingListOS->SetUnits(DefaultUnits());
        fDrawingListOS->SetRounding(DefaultLengthRounding());
        fDrawingListOS->SetRoundUp(DefaultRoundUp());
        fDrawingListOS->SetShowColors(DefaultCADColor());
        fDrawingListOS->SetShowThickLines(DefaultCADThickLines());
        fDrawingListOS->SetWhiteBackground(DefaultCADBonW());
        fDrawingListOS->SetEnableHatches(true);
        SetCellCount(i, 0);
    }
    fDrawingListOS->SetDrawingIndex(added - 1);
    {
        const tvxl::Temporarily<bool> quiet(fIgnoreLBChange, true);
        RefreshDrawingList();
    }
    selectItem(itemOfDrawing(c));
    fIgnoreSaveTest = true;
    LoadSelectedDrawing(false);
}

// --- Viewer tools ---------------------------------------------------------------------------------------------------

void TdlgAdvDwgMgr_OS::SetActionTools(TAction *Action, TOSMouseAction MouseAction, int Tool)
{
    if (!fSelectedViewer)
        return;
    if (Action->isChecked()) {
        fMouseAction = MouseAction;
        fSelectedViewer->setAllTools(Tool, Tool, Tool, Tool);
    } else {
        UpdateMouseAction();
        SetDrawModeTools(*fSelectedViewer);
    }
}

void TdlgAdvDwgMgr_OS::UpdateMouseAction()
{
    fMouseAction = ViewerMouseIF.Enabled() ? osm_Draw : osm_None;
}

void TdlgAdvDwgMgr_OS::toggleTool(TAction *Action)
{
    // The three are exclusive: the others go up before this one's tools apply.
    TAction *others[2];
    int n = 0;
    for (TAction *a : {actZoomInOut, actPan, actZoomSel})
        if (a != Action)
            others[n++] = a;
    for (TAction *a : others)
        a->setChecked(false);
    auto apply = [this](TAction *a) {
        if (a == actZoomInOut)
            SetActionTools(a, osm_ZoomOut, ttZoom);
        else if (a == actZoomSel)
            SetActionTools(a, osm_ZoomSel, ttZoomRectangle);
        else
            SetActionTools(a, osm_Pan, ttPan);
    };
    apply(others[0]);
    apply(Action);
    if (fSelectedViewer && fSelectedViewer->SupportsZoomRectangle())
        fSelectedViewer->SetZoomRectangle(actZoomSel->isChecked());
}

void TdlgAdvDwgMgr_OS::fitInWindow()
{
    for (TAction *a : {actPan, actZoomInOut, actZoomSel})
        if (a->isChecked()) {
            a->setChecked(false);
            toggleTool(a);
        }
    if (fSelectedViewer)
        fSelectedViewer->RestoreToFullSize();
}

void TdlgAdvDwgMgr_OS::viewerStatusChanged()
{
    if (!fSelectedViewer)
        return;
    fZoom = fSelectedViewer->Scale();
    fZoomOrigin = fSelectedViewer->ZoomOrigin();
    const double radius =
        fSelectedViewer->PointScreenToDrawing(QPoint(8, 0)).X - fSelectedViewer->PointScreenToDrawing(QPoint(0, 0)).X;
    Annotation1.SelectionRadius = radius;
    const int screenDpi = std::max(1, Screen().PixelsPerInch);
    const double zoom = fSelectedViewer == LEADViewer ? fZoom / 100 * 2 : fZoom * 0.5;
    Annotation1.Zoom = zoom * fSelectedViewer->DpiX() / screenDpi;
    if (actZoomSel->isChecked()) {
        actZoomSel->setChecked(false);
        toggleTool(actZoomSel);
    }
}

void TdlgAdvDwgMgr_OS::wheelEvent(QWheelEvent *event)
{
    // Only the raster viewer is zoomed from here; the CAD viewer takes its own wheel.
    if (fSelectedViewer != LEADViewer) {
        TdlgAdvDwgMgr_Base::wheelEvent(event);
        return;
    }
    const QPoint global = event->globalPosition().toPoint();
    const QPoint inViewer = LEADViewer->mapFromGlobal(global);
    for (QWidget *w : {static_cast<QWidget *>(pnlDrawings), pnlLayer_Viewer, pnlViewer,
                       static_cast<QWidget *>(LEADViewer)})
        if (!w->rect().contains(w->mapFromGlobal(global))) {
            TdlgAdvDwgMgr_Base::wheelEvent(event);
            return;
        }
    event->accept();
    if (event->angleDelta().y() > 0)
        LEADViewer->WheelUp(inViewer);
    else if (event->angleDelta().y() < 0)
        LEADViewer->WheelDown(inViewer);
}
