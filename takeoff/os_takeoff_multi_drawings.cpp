// The takeoff window's answers to its engine's drawing events: making sure the current cell's drawing is on screen
// before a takeoff (the page already shown, the cache, the file, a located file, or a blank sheet for a missing
// one), opening every file of a folder or every page of a file as drawings of the project, and the repair and check
// of areas whose edges cross.
#include "takeoff/os_takeoff_multi.h"

#include "core/cell_list.h"
#include "core/drawing_list.h"
#include "core/geometry_rings.h"
#include "core/point_list.h"
#include "core/text_fields.h"
#include "platform/common/scope_guard.h"
#include "platform/vcl/cursors.h"
#include "takeoff/blank_sheets.h"
#include "takeoff/digitizer_adapter.h"
#include "takeoff/open_drawing_dialog.h"
#include "platform/ini/ini_file.h"
#include "ui/busy_dialog.h"
#include "viewers/vector_image.h"
#include "viewers/adv_dxf_viewer.h"
#include "viewers/vector_viewer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

TVXL_DECLARE_EXCEPTION(eInvalidRepairReturn);

namespace {

// The drawing list keeps names in comma- and equals-separated records: such a name cannot be held.
bool holdableName(const QString &Name)
{
    return !Name.contains(QLatin1Char(',')) && !Name.contains(QLatin1Char('='));
}

TDrawAction changedSign(TDrawAction Action)
{
    switch (Action) {
    case daMove: return daNegMove;
    case daNegMove: return daMove;
    case daCircle1: return daNegCircle1;
    case daNegCircle1: return daCircle1;
    case daRect1: return daNegRect1;
    case daNegRect1: return daRect1;
    default: return Action;
    }
}

// The current cell's kind set aside while drawings load. Loading may make another drawing current, so the kind goes
// back to the cell it was taken from, whichever drawing is current then.
class TCellActionScope
{
public:
    explicit TCellActionScope(TNXWCustomDrawList &DrawList)
        : fCells(DrawList.CurrentCellList()), fKept(DrawList.TabletAction())
    {
        if (fCells)
            fCells->SetTabletAction(taNone);
    }
    ~TCellActionScope() { Restore(); }
    TCellActionScope(const TCellActionScope &) = delete;
    TCellActionScope &operator=(const TCellActionScope &) = delete;
    TTabletAction Kept() const { return fKept; }
    void Restore()
    {
        if (fCells)
            fCells->SetTabletAction(fKept);
    }
    void Clear()
    {
        if (fCells)
            fCells->SetTabletAction(taNone);
    }

private:
    TNXWCustomCellList *fCells;
    TTabletAction fKept;
};

} // namespace

void TfrmAdvOSTakeoffMulti::bindDrawListEvents()
{
    TNXWAdvDrawListN &dl = NXWDrawListOS1;
    dl.OnTestDrawingLoaded = [this](bool &loaded, void *) { NXWDrawListOS1TestDrawingLoaded(loaded); };
    dl.OnClearBitMap = [this](void *) { NXWDrawListOS1ClearBitMap(); };
    dl.OnChangeCell = [this](void *) { NXWDrawListOS1ChangeCell(); };
    dl.OnChangeDrawingFile = [this](void *) { NXWDrawListOS1ChangeDrawingFile(); };
    dl.SetOnDescriptionChange([this](int, const QString &, void *) { NXWDrawListOS1DescriptionChange(); });
    dl.OnStatusChange = [this](void *) { NXWDrawListOS1StatusChange(); };
    dl.OnGetStyle = [this](void *) { NXWDrawListOS1GetStyle(); };
    // The engine's refusals and errors (an area it cannot work out, a quantity too large, nothing to print, a
    // drawing's path that is gone) are told in the window's own message dialog; the drawing list gets the same.
    dl.SetOnMessageEvent(messageRoute());
}

TNXWMessageDialogEvent TfrmAdvOSTakeoffMulti::messageRoute()
{
    return [this](const QString &Caption, const QString &Text, TMsgDlgType Type, TMsgDlgButtons Buttons,
                  qint32 HelpContext, TMsgDlgBtn, qint32 &Result, void *) {
        Result = MessageDlg(Caption, Text, Type, Buttons, HelpContext);
    };
}

TDrawingDialogSettings TfrmAdvOSTakeoffMulti::DrawingDialogSettings() const
{
    return TDrawingDialogSettings{INIFile(), !UseRegistry(), HelpFile, GetTheme(), font()};
}

// --- simple events -------------------------------------------------------------------------------------------------

void TfrmAdvOSTakeoffMulti::NXWDrawListOS1ClearBitMap()
{
    RubberBandOff();
    fSelectedViewer->InvalidateControl();
}

void TfrmAdvOSTakeoffMulti::NXWDrawListOS1GetStyle()
{
    // The place-holder cell the host selects to have no cell (while it reloads its cells, for one) is nobody's
    // takeoff: styling it would write the style bar's pen over the drawing's record.
    if (NXWDrawListOS1.SRC() == TNXWAdvCustomDigitizerInterface::kNoCell)
        return;
    if (UseStyles()) {
        // A cell with nothing taken off yet is drawn in its style: the pen it was handed comes from the drawing's
        // record, and one without a pen of its own (black, solid) painted the first area as an opaque block.
        const TNXWPointList *points = NXWDrawListOS1.CurrentList();
        if (points && points->Count() == 0 && NXWDrawListOS1.Style() >= 0) {
            NXWStyleSet1->SetStyleIndex(NXWDrawListOS1.Style());
            applyCurrentStyle();
        }
        const tvxl::Temporarily<bool> inhibit(fInhibitChanges, true);
        LoadStyleControls();
    } else if (const TNXWPointList *points = NXWDrawListOS1.CurrentList(); !points || points->Count() == 0) {
        // A cell with nothing taken off yet takes the pen the style bar shows.
        ApplyCellStyle();
    } else {
        // A stored takeoff keeps its own pen, which the bar may not be able to show (a width past the bar's
        // range): the bar shows the cell, nothing of the bar goes into it.
        const tvxl::Temporarily<bool> inhibit(fInhibitChanges, true);
        LoadStyleControls();
    }
}

void TfrmAdvOSTakeoffMulti::NXWDrawListOS1ChangeCell()
{
    {
        const tvxl::Temporarily<bool> inhibit(fInhibitChanges, true);
        LoadStyleControls();
    }
    // A load the viewer still finishes from the event queue ends first. Loads here are synchronous, so one pass
    // is enough; waiting for a drawing that is not being loaded would never end.
    if (!NXWDrawListOS1.FileName().isEmpty() && !fSelectedViewer->DrawingLoaded() &&
        !fSelectedViewer->DrawingLoadError())
        QCoreApplication::processEvents();
    TNXWAdvDrawListN &dl = NXWDrawListOS1;
    if (fSelectedViewer == DXFViewer && DXFViewer->FullFileName() == dl.FullDrawingFileName() &&
        DXFViewer->PageNo() == dl.Page()) {
        // The CAD drawing is shown as its record says.
        DXFViewer->SetDisplayColor(dl.ShowColors());
        DXFViewer->SetDisplayWeighted(dl.ShowThickLines());
        DXFViewer->SetDisplayWhiteBackground(dl.WhiteBackground());
        actCADColor->setChecked(dl.ShowColors());
        actCADMono->setChecked(!dl.ShowColors());
        ACTCADThickLines->setChecked(dl.ShowThickLines());
        actCADThinLines->setChecked(!dl.ShowThickLines());
        actCADBonW->setChecked(dl.WhiteBackground());
        actCADWonB->setChecked(!dl.WhiteBackground());
        // The new cell's drawing shows in its own layout.
        SelectLayoutForPage(fOpenDialog && fOpenDialog->LoadedPage() > 0 ? fOpenDialog->LoadedPage() : dl.Page());
    }
    OpenTabletContext();
}

// --- is the drawing on screen -------------------------------------------------------------------------------------

bool TfrmAdvOSTakeoffMulti::DrawingLoaded() const
{
    TNXWCustomViewer *v = fSelectedViewer;
    if (!v || NXWDrawListOS1.FileName().isEmpty() || !v->DrawingLoaded())
        return false;
    if (!NXWDrawListOS1.UsingBlank_or_NameChanged &&
        (v->FullFileName() != NXWDrawListOS1.FullDrawingFileName() || v->PageNo() != NXWDrawListOS1.Page()))
        return false;
    const_cast<TfrmAdvOSTakeoffMulti *>(this)->ShowDrawingName(v->FullFileName(), v->PageNo(),
                                                               NXWDrawListOS1.ViewerType());
    return true;
}

void TfrmAdvOSTakeoffMulti::NXWDrawListOS1TestDrawingLoaded(bool &bLoaded)
{
    const TTabletAction kept = fTabletAction;
    fTabletAction = taNone;
    bool loaded = true;
    try {
        // A cell without a drawing has no file to ask for.
        const QString file = NXWDrawListOS1.FullDrawingFileName();
        loaded = !file.isEmpty() && EnsureDrawingLoaded(file, NXWDrawListOS1.Page());
    } catch (const std::exception &) {
        // A failure inside a loader is not the takeoff's: what is on screen decides below.
    }
    // Without the drawing the takeoff does not go on.
    if (loaded)
        fTabletAction = kept;
    bLoaded = DrawingLoaded();
}

TNXWCustomViewer *TfrmAdvOSTakeoffMulti::ViewerForFile(const QString &sFileName) const
{
    const TqzFileType kind = GetFileType(sFileName);
    return kind == qzft_CAD || kind == qzft_CAD2 ? static_cast<TNXWCustomViewer *>(DXFViewer)
                                                 : static_cast<TNXWCustomViewer *>(LEADViewer);
}

void TfrmAdvOSTakeoffMulti::refreshShownPdfPage()
{
    if (fSelectedViewer != LEADViewer || !LEADViewer->IsVector())
        return;
    TNXWVectorImage *image = LEADViewer->VectorImage();
    if (!image)
        return;
    QString layers;
    for (int i = 0; i < image->LayerCount(); ++i)
        layers += image->getLayerVisible(i) ? QLatin1Char('1') : QLatin1Char('0');
    const TRenderedPdfPage shown{LEADViewer->FullFileName(), image->Page(), image->DPI(), layers};
    // Drawing the same page at the same resolution with the same layers gives the same pixels.
    if (shown == fRenderedPdfPage)
        return;
    fRenderedPdfPage = TRenderedPdfPage{LEADViewer->FullFileName(), image->Page(), image->DPI(), layers};
    // Handing the layers to the panel draws the page again.
    LoadPDFLayers(image->Page(), true);
    LEADViewer->InvalidateControl();
}

bool TfrmAdvOSTakeoffMulti::EnsureDrawingLoaded(const QString &sFileName, int iPage)
{
    if (!HaveRestored())
        RestoreSettings(TMemIniFile(INIFile()));
    fDwgFileUpdateType = -1;
    TNXWAdvDrawListN &dl = NXWDrawListOS1;
    TNXWCustomViewer *v = ViewerForFile(sFileName);
    // A page turned on screen whose turn was put back with its record (its takeoff was cancelled) is not in the
    // record's frame: the open dialog, which still holds it as read, reads it again from its file, and it is turned
    // as the record says.
    const bool turnPutBack = v && v != DXFViewer && v->DrawingLoaded() && v->FullFileName() == sFileName &&
                             v->PageNo() == iPage && v->Rotation() != dl.Rotation();
    if (turnPutBack && fOpenDialog)
        fOpenDialog->ForgetImageContents();
    if (v && v == fSelectedViewer && v->DrawingLoaded() && !turnPutBack) {
        if (dl.UsingBlank_or_NameChanged && v->DrawingIndex() == DrawingIndex()) {
            // A blank sheet, or a file located under a new name, stands in for this drawing.
            refreshShownPdfPage();
            return true;
        }
        const int shown = ShownDrawingIndex();
        // Shown only when the window itself read this drawing in: a page the open dialog previewed into the same
        // image is not loaded yet (its resolution and size are not the drawing's).
        if (shown != -1 && shown == DrawingIndex() && v->DrawingIndex() == shown) {
            refreshShownPdfPage();
            return true;
        }
        if (shown != -1 && shown != DrawingIndex()) {
            // The page shown belongs to another drawing of the list: it goes to the cache, as that drawing's,
            // before it is replaced.
            const int current = DrawingIndex();
            const tvxl::ScopeExit back([this, current] { SetDrawingIndex(current); });
            SetDrawingIndex(shown);
            CacheCurrentDrawing(v->FullFileName(), v->PageNo());
        }
    }

    QString file = sFileName;
    int page = iPage;
    // The cell keeps its kind whatever happens: a failed load stops the takeoff through the window's action.
    TCellActionScope action(dl);
    for (;;) {
        action.Clear();
        if (QFileInfo(file).isFile()) {
            if (action.Kept() != taNone)
                dl.setFileInfo(file, page, true);
            return LoadDrawing(file, page);
        }
        action.Restore();
        const int answer =
            OnNoFileDialog ? OnNoFileDialog(DrawingDialogSettings(), DrawingPageName(file, page), true)
                           : mrCancel;
        if (answer == kNoFileBrowse) {
            if (!BrowseForMissingDrawing(file, page))
                return false;
            if (fOpenDialog)
                fOpenDialog->SetLoadedPage(-1);
            continue;
        }
        return answer == kNoFileBlank && LoadBlankSheet();
    }
}

int TfrmAdvOSTakeoffMulti::ShownDrawingIndex() const
{
    const TNXWCustomViewer *v = fSelectedViewer;
    const TNXWDrawingListOS *d = drawings();
    if (!v || !d || !v->DrawingLoaded() || v->FullFileName().isEmpty())
        return -1;
    for (int i = 0; i < d->Count(); ++i)
        if (d->getPage(i) == v->PageNo() && d->getDrawingAndPath(i) == v->FullFileName())
            return i;
    return -1;
}

bool TfrmAdvOSTakeoffMulti::BrowseForMissingDrawing(QString &sFileName, int &iPage)
{
    if (fOpenDialog)
        fOpenDialog->SetCaption(QStringLiteral("Locate Drawing: ") + DrawingPageName(ExtractFileName(sFileName), iPage));
    QString found = sFileName;
    int foundPage = iPage;
    if (BrowseDrawingFile(found, foundPage, true, false) != 1)
        return false;
    int updateType = 0;
    const bool sameName = ExtractFileName(found).toLower() == ExtractFileName(sFileName).toLower() && foundPage == iPage;
    if (sameName && ExtractFilePath(found) != ExtractFilePath(sFileName)) {
        const bool single = NXWDrawListOS1.PathCount() == 1;
        updateType = 1;
        if (!OnUpdateDrawingDialog || OnUpdateDrawingDialog(DrawingDialogSettings(), single, updateType) != mrOk)
            return false;
    }
    fDwgFileUpdateType = updateType;
    NXWDrawListOS1.UpdateDrawingPaths(found, foundPage, updateType);
    NXWDrawListOS1.UsingBlank_or_NameChanged = true;
    sFileName = found;
    iPage = foundPage;
    return true;
}

bool TfrmAdvOSTakeoffMulti::LoadBlankSheet()
{
    TNXWAdvDrawListN &dl = NXWDrawListOS1;
    const int dpiX = dl.DpiX(), dpiY = dl.DpiY();
    const double factor = dl.Factor();
    const QString scale = dl.Scale();
    // The loader may make the cell's kind none: it comes back to the cell afterwards.
    TCellActionScope action(dl);
    action.Restore();
    const QString name = BlankSheetName(dpiX, dpiY, dl.SizeX(), dl.SizeY());
    const QFileInfo help(HelpFile);
    const QString folder = help.isDir() ? help.absoluteFilePath() : help.absolutePath();
    const QString blank = QDir(folder).filePath(name);
    const bool wasBlank = dl.UsingBlank_or_NameChanged;
    dl.UsingBlank_or_NameChanged = true;
    // A sheet missing from the help folder fails the load like any unreadable file.
    if (HelpFile.isEmpty() || !QFileInfo(blank).isFile() || !LoadBlank(dl.FileName(), blank, dl.Page())) {
        // Whatever the viewer still shows must not pass for this drawing.
        dl.UsingBlank_or_NameChanged = wasBlank;
        return false;
    }
    dl.SetDpiX(dpiX);
    dl.SetDpiY(dpiY);
    dl.SetFactor(factor);
    dl.SetScale(scale);
    // A drawing without a recorded resolution leaves the sheet's own in the viewer (nothing to divide by zero).
    if (dpiX > 0 && dpiY > 0) {
        LEADViewer->SetDpiX(dpiX);
        LEADViewer->SetDpiY(dpiY);
    }
    return true;
}

// --- several files or pages at once -------------------------------------------------------------------------------

TNXWViewerType TfrmAdvOSTakeoffMulti::ViewerTypeOfKind(TqzFileType Kind) const
{
    switch (Kind) {
    case qzft_LEAD: return tv_Raster;
    case qzft_CAD:
    case qzft_CAD2: return tv_CAD;
    case qzft_PDF:
        if (fOpenDialog && fOpenDialog->AcrobatEnabled() && fOpenDialog->EnableAcrobat())
            return tv_Acrobat;
        return LEADViewer->IsVector() ? tv_Vector : tv_RasterPDF;
    default: return tv_Default;
    }
}

QStringList TfrmAdvOSTakeoffMulti::multiLoadFiles() const
{
    const QString ext = fMultiLoadFileExt.toLower();
    QStringList files;
    const QDir dir(fMultiLoadStartDir);
    // Directory order is arbitrary: name order makes the project's drawing order predictable.
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name))
        if (name.toLower().endsWith(ext) && holdableName(name))
            files << dir.filePath(name);
    return files;
}

void TfrmAdvOSTakeoffMulti::addMultiEntry(const QString &sFileName, int iPage, bool ResetDpi)
{
    auto *drawings = dynamic_cast<TNXWDrawingListOS *>(NXWDrawListOS1.DrawingList());
    if (!drawings)
        return;
    drawings->AddDrawing(sFileName, iPage, 4, 4);
    drawings->SetZoom(-1);
    if (ResetDpi) {
        drawings->SetDpiX(-1);
        drawings->SetDpiY(-1);
    }
    const TqzFileType kind = fOpenDialog && !fOpenDialog->LoadedDrawing().isEmpty()
                                 ? GetFileType(fOpenDialog->LoadedDrawing())
                                 : GetFileType(sFileName);
    drawings->SetViewerType(ViewerTypeOfKind(kind));
    drawings->SetFirstOpen(true);
}

void TfrmAdvOSTakeoffMulti::OpenFiles(const QString &StartDir, const QString &FileExt, bool DrawingManager)
{
    fMultiLoadStartDir = QString(StartDir).replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!fMultiLoadStartDir.endsWith(QLatin1Char('/')))
        fMultiLoadStartDir += QLatin1Char('/');
    fMultiLoadFileExt = FileExt;
    const QStringList files = multiLoadFiles();
    if (files.isEmpty())
        return;
    fFileType = GetFileType(QStringLiteral("x") + FileExt);
    auto *drawings = dynamic_cast<TNXWDrawingListOS *>(NXWDrawListOS1.DrawingList());
    if (!drawings)
        return;
    if (DrawingManager || !MultiPreview) {
        const int folder = drawings->AddPath(fMultiLoadStartDir);
        for (const QString &file : files)
            if (IsAlreadyOpened(file, 1) < 0 && drawings->IndexOf(ExtractFileName(file), 1, folder) < 0)
                addMultiEntry(file, 1, false);
        return;
    }
    const tvxl::Temporarily<bool> multi(fMultiOpen, true);
    BusyDialog1->OnExecute = [this](void *) { OpenFilesExecute(); };
    BusyDialog1->Tag = DrawingManager ? 1 : 0;
    BusyDialog1->Caption = QStringLiteral("Loading Multiple ") + FileExt + QStringLiteral("Files.");
    BusyDialog1->SetProgressMax(2 * int(files.size()));
    BusyDialog1->SetCancelVisible(true);
    BusyDialog1->SetProgressVisible(true);
    BusyDialog1->SetProgress(0);
    BusyDialog1->SetUseTimer(true);
    BusyDialog1->Execute();
}

void TfrmAdvOSTakeoffMulti::OpenFilesExecute()
{
    auto *drawings = dynamic_cast<TNXWDrawingListOS *>(NXWDrawListOS1.DrawingList());
    const QStringList files = multiLoadFiles();
    const bool preview = MultiPreview && BusyDialog1->Tag == 0;
    const int folder = drawings ? drawings->AddPath(fMultiLoadStartDir) : -1;
    const auto cancelled = [this] {
        if (!BusyDialog1->Cancelled())
            return false;
        BusyDialog1->CloseDialog();
        return true;
    };
    const int total = BusyDialog1->ProgressMax() / 2;
    for (int i = 1; i <= files.size(); ++i) {
        const QString &file = files.at(i - 1);
        BusyDialog1->FocusOnDialog();
        QCoreApplication::processEvents();
        BusyDialog1->SetStatusMessage(QStringLiteral("Loading ") + ExtractFileName(file) + QStringLiteral(".") +
                                     QLatin1Char('\n') + QStringLiteral("File ") + QString::number(i) +
                                     QStringLiteral(" of ") + QString::number(total) + QStringLiteral("."));
        const THourGlassScope hourglass;
        bool loaded = false, accepted = true;
        // A file gone since the folder was read is skipped like one that does not load.
        if (drawings && QFileInfo(file).isFile() && IsAlreadyOpened(file, 1) < 0 &&
            drawings->IndexOf(ExtractFileName(file), 1, folder) < 0) {
            if (fOpenDialog)
                fOpenDialog->SetAcrobatMultiplier(-1);
            loaded = LoadDrawingFile(file, 1, true);
            if (loaded && preview) {
                doRestoretoFullSize();
                accepted = StartFunction(QStringLiteral("(Open Drawing)"), taNone) == mrOk;
            }
            BusyDialog1->SetProgress(BusyDialog1->Progress() + 1);
            if (cancelled())
                return;
        }
        if (loaded && accepted) {
            const QString shown = fOpenDialog ? fOpenDialog->LoadedDrawing() : file;
            if (IsAlreadyOpened(shown, 1) < 0) {
                drawings->AddDrawing(shown, 1, 4, 4);
                NXWDrawListOS1.setFileInfo(shown, 1, true);
                RecordLoadedDrawing();
            }
            if (fOpenDialog)
                fOpenDialog->ReleaseBuffers(GetFileType(file));
        }
        BusyDialog1->SetProgress(2 * i);
        if (cancelled())
            return;
    }
    BusyDialog1->CloseDialog();
}

void TfrmAdvOSTakeoffMulti::OpenPages(const QString &sFileName, int PageCount, bool DrawingManager)
{
    fMultiLoadFileName = sFileName;
    fMultiLoadPageCount = PageCount;
    fFileType = GetFileType(sFileName);
    if (DrawingManager || !MultiPreview) {
        for (int page = 1; page <= PageCount; ++page)
            if (IsAlreadyOpened(sFileName, page) < 0)
                addMultiEntry(sFileName, page, true);
        return;
    }
    const tvxl::Temporarily<bool> multi(fMultiOpen, true);
    BusyDialog1->OnExecute = [this](void *) { OpenPagesExecute(); };
    BusyDialog1->Tag = DrawingManager ? 1 : 0;
    BusyDialog1->Caption = QStringLiteral("Loading Multiple Pages from ") + ExtractFileName(sFileName);
    BusyDialog1->SetProgressMax(2 * PageCount);
    BusyDialog1->SetCancelVisible(true);
    BusyDialog1->SetProgressVisible(true);
    BusyDialog1->SetProgress(0);
    BusyDialog1->SetUseTimer(true);
    BusyDialog1->Execute();
}

void TfrmAdvOSTakeoffMulti::OpenPagesExecute()
{
    TNXWAdvDrawListN &dl = NXWDrawListOS1;
    auto *drawings = dynamic_cast<TNXWDrawingListOS *>(dl.DrawingList());
    const QString file = fMultiLoadFileName;
    const bool preview = MultiPreview && BusyDialog1->Tag == 0;
    // The action comes back and the dialog closes however the job ends.
    TCellActionScope action(dl);
    const tvxl::ScopeExit finish([this, &action, file] {
        if (fOpenDialog)
            fOpenDialog->ReleaseBuffers(GetFileType(file));
        action.Restore();
        BusyDialog1->CloseDialog();
    });
    if (!drawings)
        return;
    const int folder = drawings->AddPath(ExtractFilePath(file));
    for (int i = 1; i <= fMultiLoadPageCount; ++i) {
        BusyDialog1->FocusOnDialog();
        BusyDialog1->SetStatusMessage(QStringLiteral("Loading page ") + QString::number(i) + QStringLiteral(" of ") +
                                     QString::number(fMultiLoadPageCount) + QStringLiteral("."));
        const THourGlassScope hourglass;
        QCoreApplication::processEvents();
        if (BusyDialog1->Cancelled())
            return;
        if (IsAlreadyOpened(file, i) < 0 && drawings->IndexOf(ExtractFileName(file), i, folder) < 0) {
            if (fOpenDialog)
                fOpenDialog->SetAcrobatMultiplier(-1);
            const bool loaded = QFileInfo(file).isFile() && LoadDrawingFile(file, i, true);
            const int count = drawings->Count();
            QCoreApplication::processEvents();
            if (BusyDialog1->Cancelled())
                return;
            bool accepted = true;
            if (preview && loaded) {
                doRestoretoFullSize();
                accepted = StartFunction(QStringLiteral("(Open Drawing)"), taNone) == mrOk;
            }
            BusyDialog1->FocusOnDialog();
            BusyDialog1->SetProgress(2 * i - 1);
            if (BusyDialog1->Cancelled())
                return;
            if (loaded && accepted && drawings->Count() == count) {
                drawings->AddDrawing(file, i, 4, 4);
                dl.setFileInfo(file, i, true);
                RecordLoadedDrawing();
            }
            if (BusyDialog1->Cancelled())
                return;
        }
        BusyDialog1->SetProgress(2 * i);
        if (BusyDialog1->Cancelled())
            return;
    }
}

void TfrmAdvOSTakeoffMulti::RecordLoadedDrawing()
{
    auto *drawings = dynamic_cast<TNXWDrawingListOS *>(NXWDrawListOS1.DrawingList());
    if (!drawings || drawings->DrawingIndex() < 0)
        return;
    if (fOpenDialog) {
        drawings->SetAcrobat_Multiplier(fOpenDialog->AcrobatMultiplier());
        if (TNXWVectorImage *image = fOpenDialog->LeadImage()) {
            drawings->SetDpiX(image->BitmapXRes());
            drawings->SetDpiY(image->BitmapYRes());
            drawings->SetSizeX(image->BitmapWidth());
            drawings->SetSizeY(image->BitmapHeight());
        }
    }
    const bool previewed = MultiPreview && BusyDialog1->Tag == 0;
    drawings->SetRotation(previewed ? fSelectedViewer->Rotation() : 0);
    drawings->SetZoom(-1);
    const QString loaded = fOpenDialog ? fOpenDialog->LoadedDrawing() : NXWDrawListOS1.FullDrawingFileName();
    drawings->SetViewerType(ViewerTypeOfKind(GetFileType(loaded)));
    drawings->SetFirstOpen(false);
}

// --- complex areas ------------------------------------------------------------------------------------------------

int TfrmAdvOSTakeoffMulti::CalcAreaShow(bool ShowErrors)
{
    // The calculation's own answer (1 when an area was computed) is what the caller makes the modal result; the
    // repair questions below leave the window's modal result alone.
    int result = TfrmAdvOSTakeoff_Base::CalcAreaShow(ShowErrors);
    TNXWAdvDrawListN &dl = NXWDrawListOS1;
    TNXWPointList *list = dl.CurrentList();
    if (!ShowErrors || !dl.ComplexAreaDetected || !list)
        return result;
    if (MessageDlg(QStringLiteral("Complex Area Error"),
                   QStringLiteral("Complex area(s) detected - can't calculate area. Attempt to repair?"), mtWarning,
                   TMsgDlgButtons{mbYes, mbNo, mbHelp}, 7310) != mrYes)
        return result;

    // The editor repairs silently; the outcome is told once at the end.
    const tvxl::Temporarily<TNXWMessageDialogEvent> quiet(fEditObject.OnMessage, nullptr);
    TNXWEditPointList *working = nullptr;
    const tvxl::Temporarily<TNXWEditPointList **> editList(dl.EditPointList, &working);
    int figures = 0;
    for (int i = 0; i < list->Count(); i = list->FindLast(i) + 1)
        ++figures;
    int repaired = 0;
    bool failed = false;
    // A repaired figure is written back in its place, with as many lines as the repair left it.
    for (int k = 0, first = 0; k < figures && first < list->Count() && !failed; ++k) {
        fEditObject.Initialize(list, list->FindLast(first), dl.TabletAction(), true);
        working = const_cast<TNXWEditPointList *>(fEditObject.WorkingPointList());
        const int r = fEditObject.RepairComplexPoly();
        fEditObject.FinishEdit(r == 1);
        working = nullptr;
        switch (r) {
        case 0: break;
        case 1: ++repaired; break;
        case 2: failed = true; break;
        default: throw eInvalidRepairReturn(QStringLiteral("Invalid return from RepairComplexPoly"));
        }
        first = list->FindLast(first) + 1;
    }
    if (failed)
        MessageDlg(QStringLiteral("Complex Area Repair"),
                   QStringLiteral("Unable to repair complex area. Try fixing it manually."), mtWarning,
                   TMsgDlgButtons{mbOK, mbHelp}, 7310);
    else if (repaired == 0)
        MessageDlg(QStringLiteral("Complex Area Error"), QStringLiteral("No complex area(s) found."), mtInformation,
                   TMsgDlgButtons{mbOK, mbHelp}, 7310);
    else
        MessageDlg(QStringLiteral("Complex Area Repair"), QStringLiteral("Complex area(s) successfully repaired."),
                   mtInformation, TMsgDlgButtons{mbOK, mbHelp}, 7310);
    if (repaired > 0) {
        result = TfrmAdvOSTakeoff_Base::CalcAreaShow(false);
        RedrawTakeoffs();
    }
    return result;
}

void TfrmAdvOSTakeoffMulti::popViewChangeSignClick()
{
    TNXWAdvDrawListN &dl = NXWDrawListOS1;
    TNXWPointList *list = dl.CurrentList();
    if (!list || dl.SelectedPoint < 0 || dl.SelectedPoint >= list->Count())
        return;
    list->SetIndex(list->FindFirst(dl.SelectedPoint));
    const TDrawAction changed = changedSign(list->Action());
    if (changed != list->Action()) {
        list->SetAction(changed);
        list->StorePoint();
    }
    ReCalculate(TabletAction());
    dl.SelectedPoint = -1;
    fSelectedViewer->InvalidateControl();
}

void TfrmAdvOSTakeoffMulti::popViewCheckComplexAreaClick()
{
    TNXWAdvDrawListN &dl = NXWDrawListOS1;
    TNXWPointList *list = dl.CurrentList();
    if (!list || dl.SelectedPoint < 0 || dl.SelectedPoint >= list->Count())
        return;
    const int first = list->FindFirst(dl.SelectedPoint);
    const int last = list->FindLast(dl.SelectedPoint);
    // Arcs are flattened into many vertices: the ring grows with them (room for the lines alone would overflow).
    TNewPolyArray ring(1);
    int count = 1;
    RXYCoord middle{};
    for (int i = first; i <= last; ++i) {
        const TPointLine &line = list->Line(i);
        if (line.Action == daArc2) {
            middle = line.Point;
        } else if (line.Action == daArc3 && count > 1) {
            FlattenArc(ring, count, ring[static_cast<std::size_t>(count - 1)].Coord, middle, line.Point);
        } else {
            if (ring.size() <= static_cast<std::size_t>(count))
                ring.resize(static_cast<std::size_t>(count) + 1);
            ring[static_cast<std::size_t>(count)] = TPolyArrayEntry{line.Point, false};
            ++count;
        }
    }
    const bool simple = IsSimplePolygon(ring, count - 1);
    MessageDlg(QStringLiteral("Complex Area Check"),
               simple ? QStringLiteral("Area is OK.") : QStringLiteral("Complex area detected - can't calculate area."),
               mtWarning, TMsgDlgButtons{mbOK}, 0);
}
