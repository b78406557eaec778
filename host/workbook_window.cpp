#include "host/workbook_window.h"

#include "core/drawing_list.h"
#include "core/stored_text.h"
#include "core/text_fields.h"
#include "drawings/open_dialog.h"
#include "platform/cad/load.h"
#include "platform/shellfolders/shell_folders.h"
#include "printing/print_preview_os.h"
#include "ui/message_dialog.h"
#include "viewers/adv_dxf_viewer.h"
#include "viewers/layer_panel.h"
#include "viewers/pdf_library.h"
#include "viewers/vector_image.h"
#include "viewers/vector_viewer.h"

#include <QAction>
#include <QActionGroup>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QKeySequence>
#include <QLabel>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QStatusBar>
#include <QToolBar>

#include <cmath>

namespace {

// Pointer tools of the raster and PDF viewer.
constexpr int kToolZoom = 1;
constexpr int kToolZoomRectangle = 2;
constexpr int kToolPan = 3;
constexpr double kZoomStep = 1.2;
constexpr int kLayerPanelWidth = 220;

// A PDF by its extension, or by its first bytes when it was given another name.
bool isPdfFile(const QString &fileName)
{
    if (QFileInfo(fileName).suffix().toLower() == QLatin1String("pdf"))
        return true;
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) && file.read(5) == "%PDF-";
}

// A CAD drawing or plot file, by its extension as everywhere else in the system.
bool isCADFile(const QString &fileName)
{
    const TqzFileType type = GetFileType(fileName);
    return type == qzft_CAD || type == qzft_CAD2;
}

// The same file, however it was named.
bool sameFile(const QString &a, const QString &b)
{
    const QFileInfo fa(a), fb(b);
    const QString ca = fa.canonicalFilePath(), cb = fb.canonicalFilePath();
    if (!ca.isEmpty() && !cb.isEmpty())
        return ca == cb;
    return fa.absoluteFilePath() == fb.absoluteFilePath();
}

} // namespace

TWorkbookWindow::TWorkbookWindow(QWidget *parent)
    : QMainWindow(parent), fPDF(std::make_unique<TNXWPDFLibrary>())
{
    setWindowTitle(QStringLiteral("Tallyvane XL Workbook"));
    fViews = new QStackedWidget(this);
    fViewer = new TNXWAdvVectorViewer(fViews);
    fCADViewer = new TNXWAdvDXFViewer(fViews);
    fViews->addWidget(fViewer);
    fViews->addWidget(fCADViewer);
    setCentralWidget(fViews);
    fStatus = new QLabel(this);
    fStatus->setTextFormat(Qt::PlainText);
    statusBar()->addWidget(fStatus, 1);
    for (TNXWCustomViewer *v : {static_cast<TNXWCustomViewer *>(fViewer), static_cast<TNXWCustomViewer *>(fCADViewer)}) {
        v->SetViewScrollBars(true);
        v->SetSubWindowCaption(QStringLiteral("Workbook"));
        // The tool windows keep their placement and the magnifier its zoom where the control keeps its settings.
        v->SetININame(UserSettingsFileName());
        v->OnStatusChange = [this](void *) { updateStatus(); };
        v->OnSizeChange = [this](void *) { updateStatus(); };
    }
    fCADViewer->Initialize();
    // The magnifier follows the pointer whatever tool is active, so it watches the drawing areas themselves.
    fViewer->PaintBox()->installEventFilter(this);
    fCADViewer->NXWImage()->Nav()->installEventFilter(this);
    connectDrawList();
    buildActions();
    buildLayerPanel();
    SetPointerTool(PointerTool::Pan);
    resize(1280, 860);
    updateStatus();
}

TWorkbookWindow::~TWorkbookWindow()
{
    // The drawing area outlives the viewer's own destructor for a moment and still sends events then.
    fViewer->PaintBox()->removeEventFilter(this);
    fCADViewer->NXWImage()->Nav()->removeEventFilter(this);
    // The panel's rows refer to the viewers' layers; it goes first.
    delete fLayerDock;
    fLayerDock = nullptr;
    fLayerPanel = nullptr;
    fViewer->OnDraw = nullptr;
    fDrawList.SetLinkedControl(nullptr);
    fDrawList.SetDrawCanvas(nullptr);
    // The viewer paints from the image and its tool windows from the viewer: it goes first, then the image, then
    // the PDF documents the image was drawn from.
    delete fViewer;
    fViewer = nullptr;
    releaseImage(std::move(fImage));
    // The CAD viewer's tool windows share its drawing through their own views; the viewer frees them first.
    delete fCADViewer;
    fCADViewer = nullptr;
}

void TWorkbookWindow::connectDrawList()
{
    fDrawList.SetLinkedControl(fViewer->PaintBox());
    fDrawList.AllCells = true;
    fDrawList.SetOnMessageEvent([this](const QString &Caption, const QString &Text, TMsgDlgType Type,
                                       TMsgDlgButtons Buttons, qint32 HelpContext, TMsgDlgBtn Default,
                                       qint32 &Result, void *) {
        TNXWAdvMessageDlg box(this);
        Result = box.NXWMessageDlg(Caption, Text, Type, Buttons, HelpContext, Default);
    });
    // Drawing points of the project are pixels of its drawing at the project's resolution; the page on screen may
    // have been drawn at another one (a PDF at the resolution its size calls for).
    fDrawList.OnGetScaledPoint = [this](double X, double Y, bool, QPoint &P, void *) {
        P = fViewer->PointDrawingToScreen(TNXWRealPoint{X * fPageScale, Y * fPageScale});
    };
    fDrawList.OnGetScaledX = [this](double X, int &scaled, void *) {
        scaled = fViewer->PointDrawingToScreen(TNXWRealPoint{X * fPageScale, 0}).x();
    };
    fDrawList.OnGetScaledY = [this](double Y, int &scaled, void *) {
        scaled = fViewer->PointDrawingToScreen(TNXWRealPoint{0, Y * fPageScale}).y();
    };
    // The project holds only the drawing on screen, so a cell made current is always on a loaded drawing.
    fDrawList.OnTestDrawingLoaded = [this](bool &loaded, void *) { loaded = fViewer->DrawingLoaded(); };
    fDrawList.OnClearBitMap = [this](void *) { fViewer->InvalidateControl(); };
    fViewer->OnDraw = [this](void *) {
        QPainter *canvas = fViewer->DrawCanvas();
        if (!canvas || !fDrawList.DrawingList())
            return;
        fDrawList.SetDrawCanvas(canvas);
        // Line widths follow the zoom of the project's drawing, not of the page's pixels.
        fDrawList.SetZoom(fViewer->Scale() * fPageScale);
        fDrawList.Draw();
        fDrawList.SetDrawCanvas(nullptr);
    };
}

void TWorkbookWindow::buildActions()
{
    QToolBar *bar = addToolBar(QStringLiteral("View"));
    bar->setObjectName(QStringLiteral("ViewToolBar"));
    bar->setMovable(false);

    QAction *open = bar->addAction(QStringLiteral("Open..."), this, &TWorkbookWindow::openFromDialog);
    open->setShortcut(QKeySequence::Open);
    bar->addSeparator();
    QAction *fit = bar->addAction(QStringLiteral("Fit"), this, &TWorkbookWindow::Fit);
    fit->setShortcut(Qt::Key_F);
    QAction *in = bar->addAction(QStringLiteral("Zoom In"), this, &TWorkbookWindow::ZoomIn);
    in->setShortcuts({QKeySequence::ZoomIn, Qt::Key_Plus});
    QAction *out = bar->addAction(QStringLiteral("Zoom Out"), this, &TWorkbookWindow::ZoomOut);
    out->setShortcuts({QKeySequence::ZoomOut, Qt::Key_Minus});
    fActualAction = bar->addAction(QStringLiteral("100 %"), this, &TWorkbookWindow::ActualSize);
    fActualAction->setShortcut(Qt::Key_1);
    bar->addSeparator();
    QAction *print = bar->addAction(QStringLiteral("Print Preview..."), this, &TWorkbookWindow::PrintPreview);
    print->setShortcut(QKeySequence::Print);
    bar->addAction(QStringLiteral("Manage Drawings..."), this, &TWorkbookWindow::ManageDrawings);
    bar->addSeparator();

    fToolGroup = new QActionGroup(this);
    fPanAction = bar->addAction(QStringLiteral("Pan"), this, [this] { SetPointerTool(PointerTool::Pan); });
    fZoomAction = bar->addAction(QStringLiteral("Zoom Tool"), this, [this] { SetPointerTool(PointerTool::Zoom); });
    fRectAction = bar->addAction(QStringLiteral("Zoom Rectangle"), this,
                                 [this] { SetPointerTool(PointerTool::ZoomRectangle); });
    for (QAction *a : {fPanAction, fZoomAction, fRectAction}) {
        a->setCheckable(true);
        fToolGroup->addAction(a);
    }
    fPanAction->setToolTip(QStringLiteral("Drag to pan (the middle button always pans)"));
    fZoomAction->setToolTip(QStringLiteral("Click to zoom in, right-click to zoom out (also Shift with any tool)"));
    fRectAction->setToolTip(QStringLiteral("Drag a rectangle to zoom to it (also Ctrl+Shift with any tool)"));
    bar->addSeparator();

    fMagAction = bar->addAction(QStringLiteral("Magnifier"));
    fMagAction->setCheckable(true);
    fMagAction->setShortcut(Qt::Key_M);
    fMagAction->setToolTip(QStringLiteral("Shows the drawing under the pointer enlarged in a window of its own"));
    connect(fMagAction, &QAction::toggled, this, &TWorkbookWindow::showMagnifier);
    fPanWindowAction = bar->addAction(QStringLiteral("Pan Window"));
    fPanWindowAction->setCheckable(true);
    fPanWindowAction->setShortcut(Qt::Key_P);
    fPanWindowAction->setToolTip(QStringLiteral("Shows the whole drawing with the part in view; drag it to pan"));
    connect(fPanWindowAction, &QAction::toggled, this, &TWorkbookWindow::showPanWindow);
    fLayersAction = bar->addAction(QStringLiteral("Layers"));
    fLayersAction->setCheckable(true);
    fLayersAction->setShortcut(Qt::Key_L);
    fLayersAction->setToolTip(QStringLiteral("Shows the drawing's layers beside it to show, hide, freeze and thaw them"));
    fLayersAction->setEnabled(false);
    connect(fLayersAction, &QAction::toggled, this, &TWorkbookWindow::showLayerPanel);
    // A window the user closed is unchecked, which also lets the viewer free it; one the program closes announces
    // nothing. The notification arrives after the close has run, so freeing the window here is safe.
    connect(fViewer->MagWindow(), &TNXWAdvMagPan_Base::UserClosed, fMagAction, [this] { fMagAction->setChecked(false); });
    connect(fViewer->PanWindow(), &TNXWAdvMagPan_Base::UserClosed, fPanWindowAction,
            [this] { fPanWindowAction->setChecked(false); });
    connect(fCADViewer->MagWindow(), &TNXWAdvMagPan_Base::UserClosed, fMagAction,
            [this] { fMagAction->setChecked(false); });
    connect(fCADViewer->PanWindow(), &TNXWAdvMagPan_Base::UserClosed, fPanWindowAction,
            [this] { fPanWindowAction->setChecked(false); });
}

TNXWCustomViewer *TWorkbookWindow::CurrentViewer() const
{
    return CADShown() ? static_cast<TNXWCustomViewer *>(fCADViewer) : static_cast<TNXWCustomViewer *>(fViewer);
}

bool TWorkbookWindow::CADShown() const
{
    return fViews->currentWidget() == fCADViewer;
}

QWidget *TWorkbookWindow::DrawingArea() const
{
    return CADShown() ? static_cast<QWidget *>(fCADViewer->NXWImage()->Nav()) : fViewer->PaintBox();
}

void TWorkbookWindow::showMagnifier(bool shown)
{
    TNXWCustomViewer *viewer = CurrentViewer();
    viewer->SetMagWindowVisible(shown);
    if (shown && viewer->DrawingLoaded()) {
        const QWidget *area = DrawingArea();
        viewer->UpdateMagWindow(viewer->PointScreenToDrawing(QPoint(area->width() / 2, area->height() / 2)));
    }
}

void TWorkbookWindow::showPanWindow(bool shown)
{
    CurrentViewer()->SetPanWindowVisible(shown);
}

void TWorkbookWindow::refreshToolWindows()
{
    TNXWCustomViewer *viewer = CurrentViewer();
    // Shown again, a window takes the drawing now on screen.
    if (fPanWindowAction->isChecked()) {
        viewer->SetPanWindowVisible(true);
        viewer->UpdatePanWindow();
    }
    if (fMagAction->isChecked())
        showMagnifier(true);
}

bool TWorkbookWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseMove && watched == DrawingArea()) {
        TNXWCustomViewer *viewer = CurrentViewer();
        if (viewer->MagWindowVisible() && viewer->DrawingLoaded()) {
            const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
            viewer->UpdateMagWindow(viewer->PointScreenToDrawing(at));
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TWorkbookWindow::SetPointerTool(PointerTool tool)
{
    fPointerTool = tool;
    const int plain = tool == PointerTool::Pan ? kToolPan : tool == PointerTool::Zoom ? kToolZoom : kToolZoomRectangle;
    // Ctrl is also what the middle button picks, so it stays the pan tool.
    fViewer->setAllTools(plain, kToolZoom, kToolPan, kToolZoomRectangle);
    fCADViewer->setAllTools(plain, kToolZoom, kToolPan, kToolZoomRectangle);
    QAction *checked = tool == PointerTool::Pan ? fPanAction : tool == PointerTool::Zoom ? fZoomAction : fRectAction;
    if (checked)
        checked->setChecked(true);
}

std::unique_ptr<TNXWVectorImage> TWorkbookWindow::loadImage(const QString &fileName, bool isPdf, QString *error)
{
    auto image = std::make_unique<TNXWVectorImage>();
    image->hide();
    const QString name = QFileInfo(fileName).fileName();
    if (!isPdf) {
        if (image->LoadFile(fileName, 1))
            return image;
        if (error)
            *error = QStringLiteral("%1: %2 (%3)").arg(name, image->ErrorMsg()).arg(image->LastReturnCode());
        return nullptr;
    }
    image->SetQuickPDF(fPDF.get());
    image->SetUsingPDFLibrary(true);
    bool ok = image->LoadPDFFile(fileName, 1, -1);
    // Entities are parsed only on a document with layers, where the layer panel lists the layers that hold some;
    // the workbook does not snap new takeoffs.
    const bool layered = ok && !fPDF->GetViewOCGList().empty();
    image->SetDoNotParse(!layered);
    // A document that loads but cannot be drawn leaves no code of its own: its reason is kept here.
    QString reason;
    if (ok && image->InfoTotalPages() < 1) {
        ok = false;
        reason = QStringLiteral("The document has no pages");
    }
    if (ok) {
        // The image tells of a document or page it cannot select through its message event.
        image->OnMessageEvent = [&reason](const QString &, const QString &text, TMsgDlgType, TMsgDlgButtons, qint32,
                                          TMsgDlgBtn, qint32 &, void *) { reason = text; };
        image->SetPage(1);
        ok = image->QuickPDFToBitmap(true, layered);
        image->OnMessageEvent = nullptr;
    }
    if (ok)
        return image;
    if (error) {
        const int code = image->LastError();
        // A document the library refused carries the library's own code and text.
        if (reason.isEmpty())
            reason = code > -kPDFLoadFailed ? PDFErrorText(code + kPDFLoadFailed)
                                            : QStringLiteral("%1 (%2)").arg(image->ErrorMsg()).arg(-code);
        *error = QStringLiteral("%1: %2").arg(name, reason);
    }
    releaseImage(std::move(image));
    return nullptr;
}

void TWorkbookWindow::releaseImage(std::unique_ptr<TNXWVectorImage> image)
{
    if (image && image->QuickPDF() && image->PDFDocument() > 0)
        image->QuickPDF()->RemoveDocument(image->PDFDocument());
}

bool TWorkbookWindow::OpenDrawing(const QString &fileName, QString *error, int cadLayout)
{
    const bool isPdf = isPdfFile(fileName);
    if (!isPdf && isCADFile(fileName))
        return openCAD(fileName, cadLayout, error);
    // The page goes into an image of its own first, so a file that fails leaves the drawing on screen alone.
    std::unique_ptr<TNXWVectorImage> image = loadImage(fileName, isPdf, error);
    if (!image)
        return false;
    clearCADDrawing();
    showViewer(false);
    image->SetFullFileName(fileName);
    if (!isPdf) {
        image->UpdateFileInfo(fileName, 1, image->InfoTotalPages());
        image->UpdateDrawingBitmap();
    }
    std::unique_ptr<TNXWVectorImage> previous = std::move(fImage);
    fImage = std::move(image);
    fViewer->SetLEADImage(fImage.get());
    releaseImage(std::move(previous));

    fViewer->SetViewerType(isPdf ? tv_Vector : tv_Raster);
    fViewer->SetDrawingLoaded(true);
    fViewer->SetFullFileName(fileName);
    fViewer->SetRotation(0);
    loadProject();
    // The panel comes or goes before the fit, which then fits what room is left.
    loadLayers();
    fViewer->RestoreToFullSize();
    refreshToolWindows();
    setWindowTitle(QStringLiteral("%1 - Tallyvane XL Workbook").arg(QFileInfo(fileName).fileName()));
    updateStatus();
    return true;
}

bool TWorkbookWindow::openCAD(const QString &fileName, int layout, QString *error)
{
    // Read whole before anything changes, so a file that fails leaves the drawing on screen alone. References and
    // images are looked for beside the drawing.
    cad::TLoadOptions options;
    options.SearchFolders << QFileInfo(fileName).absolutePath();
    cad::TDrawingPtr drawing;
    try {
        drawing = cad::Load(fileName, options);
    } catch (const Exception &e) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(QFileInfo(fileName).fileName(), e.Message());
        return false;
    } catch (const std::bad_alloc &) {
        if (error)
            *error = QStringLiteral("%1: not enough memory to read the drawing").arg(QFileInfo(fileName).fileName());
        return false;
    }
    // The drawing's own choice of layout, or for DWF the sheet asked for (a DWF sheet is a layout).
    int page = drawing->CurrentLayout;
    if (GetFileType(fileName) == qzft_CAD2 && layout >= 0 && layout < int(drawing->Layouts.size()))
        page = layout;
    clearRasterDrawing();
    showViewer(true);
    fCADDrawing = drawing;
    fCADViewer->setFileNamePaged(fileName, page, fCADDrawing.get());
    // No takeoff of the sheet belongs to a CAD drawing.
    loadProject();
    loadLayers();
    fCADViewer->RestoreToFullSize();
    refreshToolWindows();
    setWindowTitle(QStringLiteral("%1 - Tallyvane XL Workbook").arg(QFileInfo(fileName).fileName()));
    updateStatus();
    return true;
}

void TWorkbookWindow::buildLayerPanel()
{
    fLayerDock = new QDockWidget(this);
    fLayerDock->setObjectName(QStringLiteral("LayerDock"));
    fLayerDock->setWindowTitle(QStringLiteral("Layers"));
    // The panel has its caption and close button of its own.
    fLayerDock->setTitleBarWidget(new QWidget(fLayerDock));
    fLayerDock->setFeatures(QDockWidget::NoDockWidgetFeatures);
    fLayerPanel = new TNXWLayerPanel_II(fLayerDock);
    fLayerPanel->SetINIFile(UserSettingsFileName());
    // The panel lays its parts out itself and has no size hint: room for its caption, a few rows and its buttons.
    fLayerPanel->setMinimumHeight(160);
    fLayerDock->setWidget(fLayerPanel);
    addDockWidget(Qt::RightDockWidgetArea, fLayerDock);
    fLayerDock->hide();
    // The workbook keeps the drawing's layer strings, as the control keeps the project's.
    fLayerPanel->OnGetLayerVisibility = [this](QString &s, void *) { s = fLayerVisibility; };
    fLayerPanel->OnUpdateLayerVisibility = [this](const QString &s, void *) { fLayerVisibility = s; };
    fLayerPanel->OnGetLayerFreeze = [this](QString &s, void *) { s = fLayerFrozen; };
    fLayerPanel->OnUpdateLayerFreeze = [this](const QString &s, void *) { fLayerFrozen = s; };
    fLayerPanel->OnCloseClick = [this](void *) { fLayersAction->setChecked(false); };
    // On until the user closes it; it shows while the drawing has layers.
    fLayersAction->setChecked(true);
}

void TWorkbookWindow::showLayerPanel(bool shown)
{
    if (!fLayerDock)
        return;
    const bool visible = shown && fLayersAction->isEnabled();
    if (visible == fLayerDock->isVisible())
        return;
    fLayerDock->setVisible(visible);
    // The panel has no size of its own to ask for: the first time it is shown it gets room for its names.
    if (visible && !fLayerDockSized) {
        resizeDocks({fLayerDock}, {kLayerPanelWidth}, Qt::Horizontal);
        fLayerDockSized = true;
    }
    // The drawing area takes its new size at once, so a fit that follows fits it.
    if (QLayout *l = layout())
        l->activate();
}

void TWorkbookWindow::loadLayers()
{
    fLayerVisibility.clear();
    fLayerFrozen.clear();
    fLayerPanel->Clear();
    bool layered = false;
    if (CADShown()) {
        // A drawing shown for the first time keeps the layers as it was saved with them.
        for (int i = 0; i < fCADViewer->LayerCount(); ++i)
            fLayerVisibility += fCADViewer->getLayerVisible(i) ? QLatin1Char('1') : QLatin1Char('0');
        fLayerFrozen = fCADViewer->CreateFrozenLayerString();
        fLayerPanel->HandleCADLayers(fCADViewer, fLayerVisibility, false, false);
        layered = fCADViewer->LayerCount() > 0;
    } else if (fImage && fViewer->ViewerType() == tv_Vector && fImage->GetPageLayerCount(0) > 0) {
        fLayerPanel->SetPage(1);
        fLayerPanel->HandlePDFLayers(fViewer, fLayerVisibility, false);
        layered = true;
    }
    // The panel comes with every drawing that has layers, unless the user closed it.
    fLayersAction->setEnabled(layered);
    showLayerPanel(fLayersAction->isChecked());
}

void TWorkbookWindow::showViewer(bool cad)
{
    if (CADShown() == cad)
        return;
    // The windows of the viewer leaving the screen close without a word; the actions keep their state, so the
    // other viewer's windows come up in their place.
    TNXWCustomViewer *leaving = CurrentViewer();
    if (leaving->MagWindowVisible())
        leaving->SetMagWindowVisible(false);
    if (leaving->PanWindowVisible())
        leaving->SetPanWindowVisible(false);
    fViews->setCurrentWidget(cad ? static_cast<QWidget *>(fCADViewer) : fViewer);
    // A CAD drawing has no pixels of its own to show one to one.
    fActualAction->setEnabled(!cad);
}

void TWorkbookWindow::clearRasterDrawing()
{
    if (!fImage)
        return;
    fViewer->SetDrawingLoaded(false);
    fViewer->SetLEADImage(nullptr);
    releaseImage(std::move(fImage));
}

void TWorkbookWindow::clearCADDrawing()
{
    if (!fCADDrawing)
        return;
    // Leaves the viewer and its tool windows empty, so the drawing is freed here.
    fCADViewer->setFileNamePaged(QString(), -1, nullptr);
    fCADDrawing.reset();
}

bool TWorkbookWindow::OpenDrawingInteractive(const QString &fileName)
{
    QString error;
    if (OpenDrawing(fileName, &error))
        return true;
    TNXWAdvMessageDlg box(this);
    box.NXWMessageDlg(QStringLiteral("Open Drawing"), error, mtError, {mbOK}, 0, mbOK);
    return false;
}

std::unique_ptr<TfrmAdvPrintPrvwOSM> TWorkbookWindow::CreatePrintPreview(QString *error)
{
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return nullptr;
    };
    if (CADShown())
        return fail(QStringLiteral("The workbook previews the printing of raster and PDF drawings only."));
    if (!fImage)
        return fail(QStringLiteral("No drawing is open."));
    const QString file = fImage->FullFileName();
    auto preview = std::make_unique<TfrmAdvPrintPrvwOSM>(this);
    preview->SetINIFile(UserSettingsFileName());
    preview->SetUseINI(true);
    preview->Initialize();
    preview->PrintClear();
    // The preview's draw list gets the drawing and the cells as the window's own did.
    TNXWAdvDrawListN &dl = preview->DrawList();
    setDrawingInfo(dl);
    if (sheetHolds(file) && fSheet.Dpi > 0) {
        dl.ListCleared = true;
        for (const TSheetCell &cell : fSheet.Cells)
            preview->PrintAppend(DrawingDataBody(cell.StoredText), cell.Ref);
        dl.ListCleared = false;
    }
    preview->SetFileType(GetFileType(file));
    preview->SetLEADViewer(fViewer);
    if (!preview->LoadDrawingFile(file, 1, 0))
        return fail(QStringLiteral("Unable to load drawing file %1").arg(file));
    return preview;
}

void TWorkbookWindow::PrintPreview()
{
    QString error;
    if (const std::unique_ptr<TfrmAdvPrintPrvwOSM> preview = CreatePrintPreview(&error)) {
        preview->ShowModal();
        return;
    }
    TNXWAdvMessageDlg box(this);
    box.NXWMessageDlg(QStringLiteral("Print Preview"), error, mtError, {mbOK}, 0, mbOK);
}

TdlgShellOpenAdv &TWorkbookWindow::openDialog()
{
    // Set up as the control sets it up.
    if (!fOpenDialog) {
        fOpenDialog = std::make_unique<TdlgShellOpenAdv>(this);
        fOpenDialog->SetFilter(QStringLiteral(
            "AutoCAD DWF |*.dwf|AutoCAD DWG |*.dwg|AutoCAD DXF |*.dxf|CALS |*.cal|Hewlett-Packard HPGL |*.plt|"
            "LEAD CMP |*.cmp|JPEG |*.jpeg;*.jpg|Portable Document |*.pdf|Portable Network Graphics |*.png|"
            "PostScript |*.eps;*.ps|Tagged Image File (TIFF) |*.tif;*.tiff|Windows Bitmap |*.bmp|"
            "Windows Metafile |*.wmf|All |*.*|"));
        fOpenDialog->SetFilterIndex(13);
        fOpenDialog->SetLookForInvalid(true);
        fOpenDialog->setWindowTitle(QStringLiteral("Open Drawing File"));
    }
    return *fOpenDialog;
}

void TWorkbookWindow::openFromDialog()
{
    openDialog();
    const QString shown = CADShown() ? fCADViewer->FileName() : fImage ? fImage->FullFileName() : QString();
    if (!shown.isEmpty())
        fOpenDialog->SetInitialPath(QFileInfo(shown).absolutePath());
    fOpenDialog->SetEnableVector(true);
    fOpenDialog->SetPreviewEnabled(true);
    if (fOpenDialog->ShowModal() != 1)
        return;
    // The DWF sheet chosen in the preview is the one shown.
    const QString file = fOpenDialog->FileName();
    const int layout = fOpenDialog->LoadedFileCAD() == file ? fOpenDialog->LoadedPageCAD() : -1;
    QString error;
    if (!OpenDrawing(file, &error, layout)) {
        TNXWAdvMessageDlg box(this);
        box.NXWMessageDlg(QStringLiteral("Open Drawing"), error, mtError, {mbOK}, 0, mbOK);
    }
}

void TWorkbookWindow::SetTakeoffSheet(const TTakeoffSheet &sheet)
{
    fSheet = sheet;
    fProjectDrawings.reset();
    if (fViewer->DrawingLoaded()) {
        loadProject();
        fViewer->InvalidateControl();
        fViewer->PaintBox()->update();
        updateStatus();
    }
}

bool TWorkbookWindow::sheetHolds(const QString &fileName) const
{
    for (const QString &file : fSheet.DrawingFiles)
        if (sameFile(file, fileName))
            return true;
    return false;
}

void TWorkbookWindow::setDrawingInfo(TNXWAdvDrawListN &dl) const
{
    const int width = fImage->BitmapWidth(), height = fImage->BitmapHeight();
    const QString file = fImage->FullFileName();
    // The project's drawing as the workbook hands it back before its cells: the one drawing, by file and page, at
    // the resolution the cells were made at.
    if (sheetHolds(file) && fSheet.Dpi > 0)
        dl.setDrawingFileInfo(file, 1, fSheet.Dpi, fSheet.Dpi, int(std::lround(width / fPageScale)),
                              int(std::lround(height / fPageScale)));
    else
        dl.setDrawingFileInfo(file, 1, fImage->BitmapXRes(), fImage->BitmapYRes(), width, height);
}

void TWorkbookWindow::loadProject()
{
    fSheetErrors.clear();
    fQuantities.clear();
    fDrawList.Empty();
    if (!fImage)
        return;
    const int dpiX = fImage->BitmapXRes();
    const QString file = fImage->FullFileName();
    const bool onSheet = sheetHolds(file) && fSheet.Dpi > 0;
    fPageScale = onSheet && dpiX > 0 ? double(dpiX) / fSheet.Dpi : 1.0;
    setDrawingInfo(fDrawList);
    if (!onSheet)
        return;
    // The cells come back the way the workbook reloads them: every cell appended between ClearCells and
    // CellsLoaded, each as the body of its stored text.
    TNXWCustomDrawingList *drawings = fDrawList.DrawingList();
    const int shown = drawings ? drawings->DrawingNo() : -1;
    fDrawList.ListCleared = true;
    for (const TSheetCell &cell : fSheet.Cells) {
        try {
            fDrawList.Append(DrawingDataBody(cell.StoredText), cell.Ref);
        } catch (const Exception &e) {
            fSheetErrors << QStringLiteral("%1: %2").arg(cell.Ref, e.Message());
        }
    }
    fDrawList.ListCleared = false;
    // A cell that names its drawing by file leaves that drawing current: the drawing on screen is made current again,
    // so it is its cells that are measured and painted.
    if (drawings)
        drawings->SetDrawingNo(shown);
    measureCells();
}

void TWorkbookWindow::measureCells()
{
    fQuantities.clear();
    const bool metric = fDrawList.Units() == 2;
    for (const TSheetCell &cell : fSheet.Cells) {
        TNXWCustomDrawingList *drawings = fDrawList.DrawingList();
        TNXWCustomCellList *cells = drawings ? drawings->celllist() : nullptr;
        if (!cells || cells->FindCellInfo(TNXWCustomDrawList::CellKey(cell.Ref)) == -1)
            continue;
        // Made current the way the control pushes a cell into the engine: its settings (scale, units,
        // resolution) become the draw list's.
        fDrawList.SetSRC(cell.Ref);
        fDrawList.ApplySettings();
        TCellQuantity q;
        q.Ref = cell.Ref;
        q.Description = cell.Description;
        q.Kind = fDrawList.TabletAction();
        try {
            switch (q.Kind) {
            case taArea:
                fDrawList.CalcArea(false);
                q.Value = fDrawList.digArea;
                q.Text = fDrawList.digAreaString + (metric ? QStringLiteral(" m²") : QStringLiteral(" sq ft"));
                break;
            case taContLine:
                fDrawList.CalcContLength();
                q.Value = fDrawList.digLength;
                q.Text = fDrawList.digLengthString + (metric ? QStringLiteral(" m") : QStringLiteral(" ft"));
                break;
            case taSecLine:
                fDrawList.CalcSecLength();
                q.Value = fDrawList.digLength;
                q.Text = fDrawList.digLengthString + (metric ? QStringLiteral(" m") : QStringLiteral(" ft"));
                break;
            case taCount:
                fDrawList.CalcCount();
                q.Value = fDrawList.digCount();
                q.Text = QString::number(q.Value, 'f', 0) + QStringLiteral(" ea");
                break;
            default:
                continue;
            }
        } catch (const Exception &e) {
            fSheetErrors << QStringLiteral("%1: %2").arg(cell.Ref, e.Message());
            continue;
        }
        fQuantities << q;
    }
}

void TWorkbookWindow::Fit()
{
    CurrentViewer()->RestoreToFullSize();
    updateStatus();
}

void TWorkbookWindow::zoomBy(double factor)
{
    if (CADShown()) {
        // The CAD view zooms about a point of its own area; the viewer then updates its pan window and status.
        if (!fCADViewer->DrawingLoaded())
            return;
        TNXWsgImage *view = fCADViewer->NXWImage();
        view->AlterScale(factor, false, QPointF(view->Nav()->width() / 2.0, view->Nav()->height() / 2.0));
    } else {
        const QWidget *box = fViewer->PaintBox();
        fViewer->ZoomCenterScreen(box->width() / 2, box->height() / 2, fViewer->Scale() * factor);
    }
    updateStatus();
}

void TWorkbookWindow::ZoomIn()
{
    zoomBy(kZoomStep);
}

void TWorkbookWindow::ZoomOut()
{
    zoomBy(1 / kZoomStep);
}

void TWorkbookWindow::ActualSize()
{
    if (CADShown())
        return;
    fViewer->Zoom100(1.0);
    updateStatus();
}

QString TWorkbookWindow::StatusText() const
{
    if (CADShown()) {
        if (!fCADDrawing || !fCADViewer->DrawingLoaded())
            return QStringLiteral("No drawing");
        const cad::TLayout *layout = fCADViewer->CurrentLayout();
        return QStringLiteral("%1   CAD drawing, layout %2, %3 layers   Zoom %4 %")
            .arg(QFileInfo(fCADViewer->FileName()).fileName(), layout ? layout->Name : QString())
            .arg(fCADViewer->LayerCount())
            .arg(fCADViewer->Scale(), 0, 'g', 4);
    }
    if (!fImage || fImage->BitmapWidth() <= 0)
        return QStringLiteral("No drawing");
    QString text = QStringLiteral("%1   %2 x %3 px, %4 dpi   Zoom %5 %")
                       .arg(QFileInfo(fImage->FullFileName()).fileName())
                       .arg(fImage->BitmapWidth())
                       .arg(fImage->BitmapHeight())
                       .arg(fImage->BitmapXRes())
                       .arg(fViewer->Scale(), 0, 'f', 1);
    for (const TCellQuantity &q : fQuantities)
        text += QStringLiteral("   %1 %2: %3").arg(q.Ref, q.Description, q.Text);
    for (const QString &e : fSheetErrors)
        text += QStringLiteral("   ") + e;
    return text;
}

void TWorkbookWindow::updateStatus()
{
    if (!fStatus)
        return;
    fStatus->setText(StatusText());
    fStatus->setToolTip(fStatus->text());
}
