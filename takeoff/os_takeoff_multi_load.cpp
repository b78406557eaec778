// Loading a drawing page into the takeoff window: from the drawing cache when the page is there, else through the
// open dialog by the loader the drawing's stored viewer type (or, the first time, its file type) names; choosing and
// replacing a drawing's file; and what the drawing list keeps about each page shown.
#include "takeoff/os_takeoff_multi.h"

#include "core/drawing_list.h"
#include "core/text_fields.h"
#include "platform/cad/drawing.h"
#include "platform/common/numbers.h"
#include "platform/common/scope_guard.h"
#include "platform/ini/ini_file.h"
#include "platform/vcl/cursors.h"
#include "platform/vcl/interaction.h"
#include "takeoff/open_drawing_dialog.h"
#include "viewers/adv_dxf_viewer.h"
#include "viewers/vector_image.h"
#include "viewers/vector_viewer.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QStatusBar>

#include <cmath>
#include <stdexcept>

namespace {

// The version of projects whose drawings may hold a view stored in another frame.
constexpr int kOldCreationVersion = 150995220;

// A stored zoom the viewer can be asked for: anything else shows the whole page.
bool usableZoom(double Zoom)
{
    return std::isfinite(Zoom) && Zoom > 0;
}

// The takeoff panel does not repaint while a page is swapped in.
class TPanelUpdateScope
{
public:
    explicit TPanelUpdateScope(QWidget *Panel) : fPanel(Panel), fWas(Panel->updatesEnabled())
    {
        fPanel->setUpdatesEnabled(false);
    }
    ~TPanelUpdateScope() { fPanel->setUpdatesEnabled(fWas); }
    TPanelUpdateScope(const TPanelUpdateScope &) = delete;
    TPanelUpdateScope &operator=(const TPanelUpdateScope &) = delete;

private:
    QWidget *fPanel;
    bool fWas;
};

} // namespace

double TfrmAdvOSTakeoffMulti::MaxZoomForSide(int LongerSide)
{
    if (LongerSide <= 0)
        return -1;
    // Hundredths of the largest factor that keeps the longer side within the painter's 2^18-pixel extent.
    return std::min(double(RoundHalfEven(262144.0 * 100 / LongerSide)), 400.0);
}

void TfrmAdvOSTakeoffMulti::bindLoadEvents()
{
    DrawingCache.OnChangeViewer = [this](void *, TNXWViewerType Type) { DrawingCacheChangeViewer(Type); };
    DrawingCache.OnFinishLoad = [this](void *, int Index) { DrawingCacheFinishLoad(Index); };
    DrawingCache.OnHandleCADToolbar = [this](void *, TNXWViewerType) { DrawingCacheHandleCADToolbar(); };
    DrawingCache.OnHandlePDFToolbar = [this](void *, TNXWViewerType) { DrawingCacheHandlePDFToolbar(); };
    LEADViewer->OnResetDrawing = [this](bool &Result, void *) { LEADViewerResetDrawing(Result); };
}

// --- showing a page -------------------------------------------------------------------------------------------------

bool TfrmAdvOSTakeoffMulti::LoadDrawing(const QString &sFileName, int iPage)
{
    int cached = DrawingCache.IsInCache(sFileName, iPage);
    // A page kept before it was turned again (it was turned while another viewer's drawing went to the cache in its
    // place) would come back at its old turn: it is read from its file instead, and turned as its record says.
    if (const TDrawingCacheItem *kept = DrawingCache.DrawingCache().Items(cached);
        kept && kept->ViewerType != tv_CAD && kept->Rotation != NXWDrawListOS1.Rotation()) {
        DrawingCache.DrawingCache().Delete(cached);
        cached = -1;
    }
    if (cached == -1) {
        const TPanelUpdateScope frozen(pnlTakeoff);
        int page = iPage;
        const bool loaded = LoadDwg(sFileName, sFileName, iPage, page);
        if (loaded && fSelectedViewer == LEADViewer && LEADViewer->IsVector()) {
            // A fresh page is drawn whatever was drawn before under the same name.
            fRenderedPdfPage = {};
            refreshShownPdfPage();
        } else if (loaded && fSelectedViewer == DXFViewer) {
            LoadCADLayers();
        }
        return loaded;
    }
    const THourGlassScope hourglass;
    const TPanelUpdateScope frozen(pnlTakeoff);
    const tvxl::Temporarily<bool> quiet(fIgnoreViewChanges, true);
    DrawingCache.DeCacheDrawing(cached);
    // The cache restored the page into the image the open dialog reads into: the dialog must not take what it read
    // there last for still loaded.
    if (fOpenDialog && fSelectedViewer == LEADViewer && LEADViewer->LEADImage() == fOpenDialog->LeadImage())
        fOpenDialog->ForgetImageContents();
    return true;
}

bool TfrmAdvOSTakeoffMulti::LoadDrawingFile(const QString &sFileName, int iPage, bool)
{
    const tvxl::Temporarily<bool> first(fFirstTime, true);
    return EnsureDrawingLoaded(sFileName, iPage);
}

bool TfrmAdvOSTakeoffMulti::LoadBlank(const QString &sFileName, const QString &sBlankName, int iPage)
{
    int page = 0;
    return LoadDwg(sFileName, sBlankName, iPage, page);
}

bool TfrmAdvOSTakeoffMulti::LoadDwg(const QString &sDisplayName, const QString &sLoadName, int iDisplayPage,
                                    int &iLoadPage)
{
    if (!fOpenDialog)
        return false;
    const THourGlassScope hourglass;
    TNXWAdvDrawListN &dl = NXWDrawListOS1;
    TNXWDrawingListOS *d = drawings();
    fFileType = GetFileType(sLoadName);
    dl.setFileInfo(sLoadName, iLoadPage, true);
    const bool first = dl.DrawingIndex() == -1 && fFirstTime;
    // Never shown before: its layer strings are the new-drawing defaults, not the estimator's choice.
    const bool neverShown = first || (d && d->FirstOpen());
    if (dl.DrawingIndex() == -1 && !fMultiOpen && d) {
        d->AddDrawing(sLoadName, iLoadPage, 4, 4);
        dl.SetAcrobat_Multiplier(fOpenDialog->AcrobatMultiplier());
    }
    // A failed load must not leave the viewers' status changes ignored.
    const tvxl::ScopeExit heed([this] { fIgnoreViewChanges = false; });
    fIgnoreViewChanges = true;

    bool loaded = false;
    const auto vectorWholePage = [&] {
        loaded = LoadVectorDrawing(sDisplayName, sLoadName, iDisplayPage, iLoadPage);
        dl.SetZoom(-1);
    };
    if (!first) {
        if (dl.ViewerType() == tv_Default) {
            switch (fFileType) {
            case qzft_LEAD: dl.SetViewerType(tv_Raster); break;
            case qzft_CAD:
            case qzft_CAD2: dl.SetViewerType(tv_CAD); break;
            case qzft_PDF:
                dl.SetViewerType(UseVector() ? tv_Vector : UseAcrobat() ? tv_Acrobat : tv_RasterPDF);
                break;
            default: break;
            }
        }
        switch (dl.ViewerType()) {
        case tv_Raster:
            if (fFileType == qzft_PDF)
                vectorWholePage();
            else
                loaded = LoadRasterDrawing(sDisplayName, sLoadName, iDisplayPage, iLoadPage, false);
            break;
        case tv_Acrobat: {
            bool keepAcrobat = false;
            if (UseAcrobat()) {
                const int answer = MessageDlg(
                    QStringLiteral("Open Drawing"),
                    QStringLiteral("The drawing you have selected (") + sLoadName +
                        QStringLiteral(") was previously opened with Adobe Acrobat. ") +
                        QStringLiteral("Opening drawings with Acrobat does not provide vector capablities. ") +
                        QStringLiteral("Quarnstead recommends opening all PDF's with vector capabilities. ") +
                        QStringLiteral("Press Yes to open PDF's with vector capabilities.") +
                        QStringLiteral("Press No to continue to use Acrobat to open PDF's."),
                    mtConfirmation, TMsgDlgButtons{mbYes, mbNo}, 0);
                keepAcrobat = answer == mrNo && fOpenDialog->AcrobatEnabled();
            }
            if (keepAcrobat) {
                loaded = LoadAcrobatDrawing(sDisplayName, sLoadName, iDisplayPage, iLoadPage);
                break;
            }
            SetUseVector(true);
            SetUseAcrobat(false);
            fOpenDialog->SetEnableAcrobat(false);
            // The cells were digitized on the Acrobat page: they move into the page image's pixels, and the page
            // is drawn at the resolution that gives, before the drawing stops being an Acrobat one.
            dl.ConvertPDF();
            vectorWholePage();
            dl.SetViewerType(tv_Vector);
            LEADViewer->RestoreToFullSize();
            break;
        }
        case tv_CAD: loaded = LoadCADDrawing(sDisplayName, sLoadName, iDisplayPage, iLoadPage, true); break;
        case tv_Vector: loaded = LoadVectorDrawing(sDisplayName, sLoadName, iDisplayPage, iLoadPage); break;
        case tv_RasterPDF: vectorWholePage(); break;
        case tv_RasterPDF_L: loaded = LoadRasterDrawing(sDisplayName, sLoadName, iDisplayPage, iLoadPage, true); break;
        default:
            MessageDlg(QStringLiteral("Open Drawing"),
                       QStringLiteral("An error has occurred opening ") + sLoadName +
                           QStringLiteral(". Unexpected viewer type."),
                       mtError, TMsgDlgButtons{mbOK}, 0);
            return false;
        }
    } else {
        switch (fFileType) {
        case qzft_LEAD: loaded = LoadRasterDrawing(sDisplayName, sLoadName, iDisplayPage, iLoadPage, true); break;
        case qzft_CAD:
        case qzft_CAD2: loaded = LoadCADDrawing(sDisplayName, sLoadName, iDisplayPage, iLoadPage, false); break;
        case qzft_PDF:
            if (UseVector())
                loaded = LoadVectorDrawing(sDisplayName, sLoadName, iDisplayPage, iLoadPage);
            else if (UseAcrobat())
                loaded = LoadAcrobatDrawing(sDisplayName, sLoadName, iDisplayPage, iLoadPage);
            else
                loaded = LoadRasterDrawing(sDisplayName, sLoadName, iDisplayPage, iLoadPage, true);
            break;
        default:
            if (!SuppressLoadMessages)
                MessageDlg(QStringLiteral("Open Drawing"),
                           QStringLiteral("The file type you have selected (") + QLatin1Char('.') +
                               QFileInfo(sLoadName).suffix() + QStringLiteral(") can not be used in Tallyvane XL."),
                           mtError, TMsgDlgButtons{mbOK}, 0);
            return false;
        }
    }
    if (loaded) {
        if (!fOpenDialog->Reloaded()) {
            dl.SetDpiX(fSelectedViewer->DpiX());
            dl.SetDpiY(fSelectedViewer->DpiY());
            dl.SetSizeX(fSelectedViewer->SizeX());
            dl.SetSizeY(fSelectedViewer->SizeY());
        }
        if (dl.ViewerType() == tv_CAD && d) {
            if (neverShown) {
                // The layers start as the file has them: frozen ones frozen, switched-off ones hidden.
                d->SetLayersFrozen(DXFViewer->CreateFrozenLayerString());
                QString visible;
                for (int i = 0; i < DXFViewer->LayerCount(); ++i)
                    visible += DXFViewer->getLayerVisible(i) ? QLatin1Char('1') : QLatin1Char('0');
                d->SetLayersVisible(visible);
            } else
                DXFViewer->FreezeLayers(d->LayersFrozen());
        }
        // A page read again from its file comes unturned: it is turned by its stored rotation, or its points would
        // be drawn and measured on the wrong pixels. A page the dialog only showed again is still turned.
        if (dl.Rotation() != 0 && fOpenDialog->Reloaded()) {
            fSelectedViewer->SetRotation(0);
            RotateDrawing(dl.Rotation());
        } else {
            fSelectedViewer->SetRotation(dl.Rotation());
        }
        RubberBandOff();
        fSelectedViewer->ChangeBuffer();
        fIgnoreViewChanges = false;
        const double zoom = dl.Zoom();
        if (!usableZoom(zoom) || (dl.CreationVersion <= kOldCreationVersion && dl.ViewerVersion() <= 3)) {
            doRestoretoFullSize();
            dl.SetViewerVersion(4);
        } else {
            restoreStoredView(false);
        }
    }
    fSelectedViewer->SetDrawingIndex(dl.DrawingIndex());
    return loaded;
}

void TfrmAdvOSTakeoffMulti::restoreStoredView(bool Unsized)
{
    TNXWAdvDrawListN &dl = NXWDrawListOS1;
    const QPoint origin = dl.ZoomOrigin();
    if (fSelectedViewer == DXFViewer) {
        DXFViewer->ZoomAt(origin.x(), origin.y(), dl.Zoom());
    } else if (Unsized || LEADViewer->Resized()) {
        // Before its first resize the viewer has no rectangles: its resize restores the view then.
        LEADViewer->InitializeDrawingRects();
        LEADViewer->ZoomAtScreen(origin.x(), origin.y(), dl.Zoom());
    }
}

bool TfrmAdvOSTakeoffMulti::setPageMaxZoom()
{
    TNXWVectorImage *image = fOpenDialog ? fOpenDialog->LeadImage() : nullptr;
    if (!image)
        return false;
    const double cap = MaxZoomForSide(std::max(image->BitmapWidth(), image->BitmapHeight()));
    if (cap <= 0)
        return false;
    image->SetMaxZoom(cap);
    return true;
}

void TfrmAdvOSTakeoffMulti::setRasterGrid()
{
    NXWDrawListOS1.GridStart = TNXWRealPoint{0, 0};
    NXWDrawListOS1.GridEnd = TNXWRealPoint{double(LEADViewer->SizeX()), double(LEADViewer->SizeY())};
}

void TfrmAdvOSTakeoffMulti::setCADGrid()
{
    const TRect r = DXFViewer->PictureRect();
    NXWDrawListOS1.GridStart = DXFViewer->PointScreenToDrawing(QPoint(r.Left, r.Top));
    NXWDrawListOS1.GridEnd = DXFViewer->PointScreenToDrawing(QPoint(r.Right, r.Bottom));
}

// --- the loaders ----------------------------------------------------------------------------------------------------

bool TfrmAdvOSTakeoffMulti::LoadCADDrawing(const QString &, const QString &sLoadName, int, int &iLoadPage,
                                           bool AReload)
{
    TNXWAdvDrawListN &dl = NXWDrawListOS1;
    TNXWDrawingListOS *d = drawings();
    const bool dwf = GetFileType(sLoadName) == qzft_CAD2;
    fUseAutoScale = QFileInfo(sLoadName).suffix().toLower() == QStringLiteral("plt") || dwf;
    dl.SetViewerType(tv_CAD);
    ActivateViewer(DXFViewer);
    // The pages of a DWF are its layouts: another page of the file shown is another layout.
    if (dwf && DXFViewer->DrawingLoaded() && sLoadName == DXFViewer->FullFileName()) {
        SelectLayoutForPage(iLoadPage);
        fUseAutoScale = true;
        return true;
    }
    try {
        const tvxl::Temporarily<bool> sizing(fIgnoreSizeChange, true);
        fOpenDialog->SetXRefSearchPath(AReload && d ? d->getXRefSearchPaths(d->DrawingIndex()) : QString());
        if (!fOpenDialog->LoadCAD(sLoadName, iLoadPage, AReload))
            return false;
        if (!(fOpenDialog->Reloaded() && DXFViewer->FullFileName() == sLoadName && DXFViewer->PageNo() == iLoadPage))
            DXFViewer->setFileNamePaged(sLoadName, iLoadPage, fOpenDialog->CADGraphic());
        DXFViewer->SetCustomDraw(false);
        DXFViewer->SetRotation(0);
        {
            const tvxl::Temporarily<bool> rebuilding(fIgnoreSizeChange, true);
            ClearCADLayouts();
            for (int i = 0; i < DXFViewer->LayoutCount(); ++i)
                if (const cad::TLayout *layout = DXFViewer->getLayouts(i); layout && !layout->Empty)
                    AddCADLayout(layout->Name, layout);
        }
        cmbLayouts->setVisible(!dwf);
        lblLayouts->setVisible(!dwf);
        SelectLayoutForPage(iLoadPage);
        DXFViewer->SetFullFileName(sLoadName);
        if (d)
            d->SetFirstOpen(false);
        // What the drawing holds that is not drawn, told once per drawing beside its name, with the details in the
        // status bar's tool tip (ShowDrawingName).
        ShowNotice(sLoadName, DXFViewer->TakeNotShownText(), 15000);
        ShowDrawingName(sLoadName, iLoadPage, tv_CAD);
        if (d)
            d->setXRefSearchPaths(d->DrawingIndex(), fOpenDialog->XRefSearchPath().join(QLatin1Char('\n')));
        setCADGrid();
        return true;
    } catch (const std::exception &e) {
        // The reader's own refusals were told by the loader; what fails after it is told here, not passed over.
        if (!SuppressLoadMessages)
            MessageDlg(QStringLiteral("Error Opening Drawing"),
                       QStringLiteral("An error occurred opening the drawing file \n%1\n\n%2")
                           .arg(sLoadName, QString::fromUtf8(e.what())),
                       mtError, TMsgDlgButtons{mbOK}, 0);
        return false;
    }
}

void TfrmAdvOSTakeoffMulti::SelectLayoutForPage(int APage)
{
    TNXWAdvDrawListN &dl = NXWDrawListOS1;
    const int count = cmbLayouts->count();
    const int before = cmbLayouts->currentIndex();
    int index;
    if (cmbLayouts->isHidden()) {
        index = APage - 1;
    } else {
        index = dl.LayoutIndex();
        // A stored layout the drawing no longer has opens the drawing's default one.
        if (index < 0 || index >= count)
            index = fOpenDialog ? fOpenDialog->DefaultLayout() : 0;
    }
    if (index < 0 || index >= count || index >= int(fCADLayouts.size()))
        index = count > 0 ? 0 : -1;
    if (index < 0)
        return;
    {
        const QSignalBlocker quiet(cmbLayouts);
        cmbLayouts->setCurrentIndex(index);
    }
    DXFViewer->ChangeLayout(fCADLayouts[size_t(index)]);
    dl.SetLayoutIndex(index);
    if (cmbLayouts->isHidden() && index != before) {
        DXFViewer->SetRotation(0);
        DXFViewer->doRotate(dl.Rotation(), TColor(0xFFFFFF));
    }
}

bool TfrmAdvOSTakeoffMulti::LoadRasterDrawing(const QString &, const QString &sLoadName, int, int &iLoadPage,
                                              bool AUsePDFEngine)
{
    const THourGlassScope hourglass;
    TNXWAdvDrawListN &dl = NXWDrawListOS1;
    TNXWDrawingListOS *d = drawings();
    const bool pdf = GetFileType(sLoadName) == qzft_PDF;
    bool asked = false;
    for (;;) {
        const int page = iLoadPage == -1 ? 0 : iLoadPage;
        fOpenDialog->SetUsePDFEngine(AUsePDFEngine);
        fOpenDialog->LoadLead(sLoadName, page);
        TNXWVectorImage *image = fOpenDialog->LeadImage();
        if (fOpenDialog->LoadedFileLEAD() != sLoadName || fOpenDialog->LoadedPageLEAD() != page || !image)
            return false;
        // A drawing shown before has its takeoffs in the frame its record states (multiplier, resolution, size).
        const bool framed = d && !d->FirstOpen();
        const double stored = dl.Acrobat_Multiplier();
        double m = stored;
        // A reduction asked for and answered with 1 was cancelled: the page stays at full size.
        bool cancelled = false;
        if (!fFirstTime && framed) {
            // An unknown resolution leaves the page at the size it was stored with.
            const double ratio = image->BitmapXRes() > 0 ? double(dl.DpiX()) / image->BitmapXRes() : 1.0;
            if (m > 0 || (m == -1 && pdf)) {
                m = m > 0 ? (pdf ? m * ratio : m) : ratio;
                const double wanted = m;
                fOpenDialog->ResizeTIF(m, true);
                cancelled = wanted != 1 && m == 1;
            }
        } else {
            m = -1;
            fOpenDialog->ResizeTIF(m, true);
            cancelled = framed && stored > 0 && stored != 1 && m == 1;
        }
        // The frame the drawing's takeoffs need was not reached: the page at full size cannot show them, so it is not
        // loaded and the record keeps its frame. (A new drawing kept at full size is the estimator's choice.) Nor is
        // the full-size page now in the image taken for this drawing later: the open dialog forgets the page it read,
        // whatever kind it read last, so the loader reads the file again next time, here or in the manager, reduces
        // it to the record's frame and turns it as the record says; the viewer that shares the image no longer shows
        // the drawing it showed before.
        if (cancelled) {
            fOpenDialog->ForgetImageContents();
            if (LEADViewer->LEADImage() == image)
                LEADViewer->SetDrawingLoaded(false);
            return false;
        }
        if (fFirstTime || !framed)
            dl.SetAcrobat_Multiplier(m);
        // The pages of the file just read (the chooser's page count is that of the file it previewed last).
        const int pages = image->InfoTotalPages();
        if (iLoadPage == -1 && !asked && pages > 1) {
            asked = true;
            int chosen = 1;
            if (OnSelectPageDialog)
                OnSelectPageDialog(DrawingDialogSettings(), sLoadName, pages, chosen);
            iLoadPage = chosen;
            continue;
        }
        break;
    }
    if (iLoadPage == -1)
        iLoadPage = 1;
    TNXWVectorImage *image = fOpenDialog->LeadImage();
    // A page without pixels is no page: the one on screen stays.
    if (!setPageMaxZoom())
        return false;
    const TNXWViewerType type = AUsePDFEngine && pdf ? tv_RasterPDF_L : tv_Raster;
    dl.SetViewerType(type);
    LEADViewer->SetViewerType(type);
    ActivateViewer(LEADViewer);
    LEADViewer->SetLEADImage(image);
    image->SetDoNotParse(false);
    LEADViewer->SetRotation(0);
    LEADViewer->SetDrawingLoaded(true);
    LEADViewer->SetFullFileName(sLoadName);
    LEADViewer->SetPageNo(iLoadPage);
    dl.SetSizeX(LEADViewer->SizeX());
    dl.SetSizeY(LEADViewer->SizeY());
    dl.SetDpiX(LEADViewer->DpiX());
    dl.SetDpiY(LEADViewer->DpiY());
    if (d)
        d->SetFirstOpen(false);
    setRasterGrid();
    fHaveSaved = false;
    fPaletteModified = false;
    ShowDrawingName(sLoadName, iLoadPage, type);
    fUseAutoScale = true;
    return true;
}

bool TfrmAdvOSTakeoffMulti::LoadAcrobatDrawing(const QString &, const QString &sLoadName, int, int &iLoadPage)
{
    TNXWAdvDrawListN &dl = NXWDrawListOS1;
    TNXWDrawingListOS *d = drawings();
    dl.SetViewerType(tv_Acrobat);
    if (!fFirstTime)
        fOpenDialog->SetAcrobatMultiplier(dl.Acrobat_Multiplier());
    fUseAutoScale = true;
    LEADViewer->SetViewerType(tv_Acrobat);
    ActivateViewer(LEADViewer);
    fOpenDialog->SetEnableAcrobat(fOpenDialog->AcrobatEnabled() && UseAcrobat());
    if (!fOpenDialog->LoadPDF(sLoadName, iLoadPage))
        return false;
    TNXWVectorImage *image = fOpenDialog->LeadImage();
    if (!setPageMaxZoom())
        return false;
    LEADViewer->SetLEADImage(image);
    image->SetDoNotParse(false);
    LEADViewer->SetRotation(0);
    LEADViewer->SetDrawingLoaded(true);
    dl.SetAcrobat_Multiplier(fOpenDialog->AcrobatMultiplier());
    dl.SetSizeX(LEADViewer->SizeX());
    dl.SetSizeY(LEADViewer->SizeY());
    dl.SetDpiX(fOpenDialog->DPI());
    dl.SetDpiY(fOpenDialog->DPI());
    if (d)
        d->SetFirstOpen(false);
    LEADViewer->SetFullFileName(sLoadName);
    LEADViewer->SetPageNo(iLoadPage);
    setRasterGrid();
    ShowDrawingName(sLoadName, iLoadPage, tv_Acrobat);
    dl.ConvertPDF();
    return true;
}

bool TfrmAdvOSTakeoffMulti::LoadVectorDrawing(const QString &, const QString &sLoadName, int, int &iLoadPage)
{
    TNXWAdvDrawListN &dl = NXWDrawListOS1;
    TNXWDrawingListOS *d = drawings();
    try {
        fOpenDialog->SetEnableVector(true);
        int resolution = -1;
        if (fFirstTime || !d || d->FirstOpen()) {
            fOpenDialog->SetAcrobatMultiplier(-1);
        } else {
            fOpenDialog->SetAcrobatMultiplier(dl.Acrobat_Multiplier());
            resolution = dl.DpiX();
        }
        // 0 is a page shown through the raster engine, still a page.
        if (fOpenDialog->LoadVector(sLoadName, iLoadPage, resolution, true) == -1)
            return false;
        TNXWVectorImage *image = fOpenDialog->LeadImage();
        // Loaded for this window a vector page is parsed, not drawn: its size, zoom cap and grid are those of the
        // bitmap drawn of it.
        if (image->BitmapWidth() <= 0 && image->IsVector() && !image->QuickPDFToBitmap(true, false))
            return false;
        if (!setPageMaxZoom())
            return false;
        if (!fMultiOpen) {
            dl.SetAcrobat_Multiplier(fOpenDialog->AcrobatMultiplier());
            dl.SetSizeX(image->BitmapWidth());
            dl.SetSizeY(image->BitmapHeight());
            dl.SetDpiX(fOpenDialog->DPI());
            dl.SetDpiY(fOpenDialog->DPI());
            dl.SetViewerType(tv_Vector);
            if (d)
                d->SetFirstOpen(false);
        }
        const bool timer = LEADViewer->EnableResizeTimer();
        LEADViewer->SetEnableResizeTimer(false);
        const tvxl::ScopeExit resume([this, timer] { LEADViewer->SetEnableResizeTimer(timer); });
        LEADViewer->SetLEADImage(image);
        image->SetDoNotParse(false);
        LEADViewer->SetRotation(0);
        LEADViewer->SetDrawingLoaded(true);
        LEADViewer->SetFullFileName(sLoadName);
        LEADViewer->SetPageNo(iLoadPage);
        LEADViewer->SetViewerType(tv_Vector);
        setRasterGrid();
        ActivateViewer(LEADViewer);
        fUseAutoScale = true;
        ShowDrawingName(sLoadName, iLoadPage, tv_Vector);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

// --- the cache's events and the viewer's reset ----------------------------------------------------------------------

void TfrmAdvOSTakeoffMulti::DrawingCacheChangeViewer(TNXWViewerType AViewerType)
{
    ActivateViewer(AViewerType == tv_CAD ? static_cast<TNXWCustomViewer *>(DXFViewer) : LEADViewer);
    fSelectedViewer->SetViewerType(AViewerType);
}

void TfrmAdvOSTakeoffMulti::DrawingCacheHandleCADToolbar()
{
    ShowCADToolbar(true);
    ShowVectorToolbar(false);
    LoadCADLayers();
}

void TfrmAdvOSTakeoffMulti::DrawingCacheHandlePDFToolbar()
{
    ShowCADToolbar(false);
    ShowVectorToolbar(LEADViewer->IsVector());
    LoadPDFLayers(LEADViewer->PageNo(), false);
}

void TfrmAdvOSTakeoffMulti::DrawingCacheFinishLoad(int ADrawingIndex)
{
    if (fSelectedViewer == DXFViewer)
        setCADGrid();
    else
        setRasterGrid();
    fSelectedViewer->SetDrawingIndex(ADrawingIndex);
    NXWDrawListOS1.SetDrawingIndex(ADrawingIndex);
    if (!usableZoom(NXWDrawListOS1.Zoom()))
        doRestoretoFullSize();
    else
        restoreStoredView(true);
}

void TfrmAdvOSTakeoffMulti::LEADViewerResetDrawing(bool &Result)
{
    if (!fOpenDialog)
        return;
    const QString file = LEADViewer->FullFileName();
    const int page = LEADViewer->PageNo();
    switch (fOpenDialog->LastOpen()) {
    case fo_LEAD:
        fOpenDialog->SetLoadedFileLEAD(QString());
        Result = fOpenDialog->LoadLead(file, page);
        break;
    case fo_Acrobat:
        fOpenDialog->SetLoadedFilePDF(QString());
        Result = fOpenDialog->LoadPDF(file, page);
        break;
    case fo_Vector:
        fOpenDialog->SetLoadedFileVector(QString());
        // Only a failure is one: a page drawn through the raster engine is the page.
        Result = fOpenDialog->LoadVector(file, page, fOpenDialog->DPI(), false) != -1;
        break;
    default: break;
    }
}

// --- choosing and replacing a drawing's file ------------------------------------------------------------------------

int TfrmAdvOSTakeoffMulti::BrowseDrawingFile(QString &sFileName, int &iPage, bool SingleDrawing, bool DrawingManager)
{
    if (!fOpenDialog)
        return 0;
    if (!HaveRestored())
        RestoreSettings(TMemIniFile(INIFile()));
    TNXWAdvDrawListN &dl = NXWDrawListOS1;
    if (const int shown = ShownDrawingIndex(); shown != -1 && dl.DrawingIndex() != -1) {
        const int current = DrawingIndex();
        const tvxl::ScopeExit back([this, current] { SetDrawingIndex(current); });
        SetDrawingIndex(shown);
        CacheCurrentDrawing(fSelectedViewer->FullFileName(), fSelectedViewer->PageNo());
    }
    IOpenDrawingDialog &dlg = *fOpenDialog;
    dlg.SetHelpFile(HelpFile);
    dlg.SetDoNotParse(true);
    dlg.SetSingleFileMode(SingleDrawing);
    dlg.SetInitialPath(!sFileName.isEmpty()        ? ExtractFilePath(sFileName)
                       : !DrawingFilePath.isEmpty() ? DrawingFilePath
                                                    : DefaultDrawingFilePath);
    dlg.SetEnableAcrobat(dlg.AcrobatEnabled() && UseAcrobat());
    dlg.SetEnableVector(UseVector());
    dlg.SetPreviewEnabled(true);
    dlg.SetCustomButtonPath(DefaultDrawingFilePath);
    dlg.SetTheme(int(DrawingDialogSettings().Theme));
    interaction::RequireInteractive();
    int answer = mrCancel;
    try {
        answer = dlg.ShowModal();
    } catch (const std::exception &) {
        MessageDlg(QStringLiteral("Load Drawing"),
                   QStringLiteral("A file open error occurred in the BrowseDrawingFile method of Tallyvane XL:") +
                       QStringLiteral("\n\nFile: ") + sFileName,
                   mtError, TMsgDlgButtons{mbOK}, 0);
        SetScreenCursor(crDefault);
        dlg.SetCaption(QStringLiteral("Open Drawing File"));
        return 0;
    }
    // The PDF choice is the user's even when the chooser was cancelled.
    SetUseVector(dlg.EnableVector());
    SetUseAcrobat(!dlg.EnableVector());
    dlg.SetCaption(QStringLiteral("Open Drawing File"));
    if (answer != mrOk)
        return 0;
    const QString chosen = dlg.FileName();
    DrawingFilePath = ExtractFilePath(chosen);
    DefaultDrawingFilePath = dlg.CustomButtonPath();
    if (dlg.LoadAllFiles()) {
        const QString suffix = QFileInfo(chosen).suffix();
        OpenFiles(ExtractFilePath(chosen), suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix, DrawingManager);
        return 2;
    }
    if (dlg.LoadAllPages()) {
        OpenPages(chosen, dlg.PageCount(), DrawingManager);
        return 3;
    }
    sFileName = chosen;
    iPage = dlg.Page();
    return 1;
}

bool TfrmAdvOSTakeoffMulti::DoReplaceDrawing()
{
    TNXWAdvDrawListN &dl = NXWDrawListOS1;
    const QString oldFile = dl.FullDrawingFileName();
    const int oldPage = dl.Page();
    if (fOpenDialog)
        fOpenDialog->SetCaption(QStringLiteral("Open Drawing File"));
    QString file = oldFile;
    int page = oldPage;
    if (BrowseDrawingFile(file, page, true, false) == 0)
        return false;
    if (ExtractFileName(file).toLower() != ExtractFileName(oldFile).toLower() || page != oldPage) {
        fDwgFileUpdateType = 0;
        dl.UpdateDrawingPaths(file, page, 0);
    } else if (ExtractFilePath(file) != ExtractFilePath(oldFile)) {
        int updateType = 0;
        if (OnUpdateDrawingDialog &&
            OnUpdateDrawingDialog(DrawingDialogSettings(), dl.PathCount() == 1, updateType) == mrOk) {
            fDwgFileUpdateType = updateType;
            dl.UpdateDrawingPaths(file, page, updateType);
            dl.UsingBlank_or_NameChanged = true;
        }
    }
    return true;
}

bool TfrmAdvOSTakeoffMulti::IsSameDrawingType(int &OldType)
{
    const int type = int(GetFileType(NXWDrawListOS1.FileName()));
    if (OldType == -1) {
        OldType = type;
        return true;
    }
    return type == OldType;
}

void TfrmAdvOSTakeoffMulti::AssignViewerType(TqzFileType AFileType)
{
    TNXWViewerType type = tv_Default;
    switch (AFileType) {
    case qzft_LEAD: type = tv_Raster; break;
    case qzft_CAD:
    case qzft_CAD2: type = tv_CAD; break;
    case qzft_PDF:
        type = fOpenDialog && fOpenDialog->AcrobatEnabled() && fOpenDialog->EnableAcrobat() ? tv_Acrobat
               : LEADViewer->IsVector()                                                  ? tv_Vector
                                                                                         : tv_RasterPDF;
        break;
    default: break;
    }
    NXWDrawListOS1.SetViewerType(type);
    if (type != tv_CAD)
        LEADViewer->SetViewerType(type);
}

bool TfrmAdvOSTakeoffMulti::IsResizedRaster()
{
    return GetFileType(NXWDrawListOS1.FileName()) == qzft_LEAD && NXWDrawListOS1.Acrobat_Multiplier() != 1.0;
}
