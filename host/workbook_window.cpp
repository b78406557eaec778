#include "host/workbook_window.h"

#include "ui/message_dialog.h"
#include "viewers/imaging_errors.h"
#include "viewers/lead_image.h"
#include "viewers/raster_viewer.h"

#include <QAction>
#include <QActionGroup>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeySequence>
#include <QLabel>
#include <QStatusBar>
#include <QToolBar>

namespace {

// Pointer tools of the raster viewer.
constexpr int kToolZoom = 1;
constexpr int kToolZoomRectangle = 2;
constexpr int kToolPan = 3;
constexpr double kZoomStep = 1.2;

} // namespace

TWorkbookWindow::TWorkbookWindow(QWidget *parent)
    : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Tallyvane XL Workbook"));
    // The page lives in the image; it is never shown itself, the viewer paints from it.
    fImage = new TNXWLEADImage(this);
    fImage->hide();
    fViewer = new TNXWLEADViewer(this);
    fViewer->SetLEADImage(fImage);
    fViewer->SetViewScrollBars(true);
    setCentralWidget(fViewer);
    fStatus = new QLabel(this);
    statusBar()->addWidget(fStatus, 1);
    fViewer->OnStatusChange = [this](void *) { updateStatus(); };
    fViewer->OnSizeChange = [this](void *) { updateStatus(); };
    buildActions();
    SetPointerTool(PointerTool::Pan);
    resize(1280, 860);
    updateStatus();
}

TWorkbookWindow::~TWorkbookWindow()
{
    // The viewer paints from the image: it goes first.
    delete fViewer;
    fViewer = nullptr;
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
    QAction *actual = bar->addAction(QStringLiteral("100 %"), this, &TWorkbookWindow::ActualSize);
    actual->setShortcut(Qt::Key_1);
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
}

void TWorkbookWindow::SetPointerTool(PointerTool tool)
{
    fPointerTool = tool;
    const int plain = tool == PointerTool::Pan ? kToolPan : tool == PointerTool::Zoom ? kToolZoom : kToolZoomRectangle;
    // Ctrl is also what the middle button picks, so it stays the pan tool.
    fViewer->setAllTools(plain, kToolZoom, kToolPan, kToolZoomRectangle);
    QAction *checked = tool == PointerTool::Pan ? fPanAction : tool == PointerTool::Zoom ? fZoomAction : fRectAction;
    if (checked)
        checked->setChecked(true);
}

bool TWorkbookWindow::OpenDrawing(const QString &fileName, QString *error)
{
    // The page is loaded into a second image first, so a file that fails leaves the drawing on screen alone.
    TNXWLEADImage probe;
    if (!probe.LoadFile(fileName, 1)) {
        if (error)
            *error = QStringLiteral("%1: %2 (%3)")
                         .arg(QFileInfo(fileName).fileName(), probe.ErrorMsg())
                         .arg(probe.LastReturnCode());
        return false;
    }
    fImage->SetBitmapHdl(probe.BitmapHdl());
    fImage->SetFileInfo(probe.FileInfo());
    fImage->UpdateFileInfo(fileName, 1, probe.InfoTotalPages());
    fImage->UpdateDrawingBitmap();
    fViewer->SetFullFileName(fileName);
    fViewer->SetRotation(0);
    fViewer->RestoreToFullSize();
    setWindowTitle(QStringLiteral("%1 - Tallyvane XL Workbook").arg(QFileInfo(fileName).fileName()));
    updateStatus();
    return true;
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

void TWorkbookWindow::openFromDialog()
{
    const QString name = QFileDialog::getOpenFileName(
        this, QStringLiteral("Open Drawing"), QFileInfo(fImage->FullFileName()).absolutePath(),
        QStringLiteral("Raster drawings (*.tif *.tiff *.png *.jpg *.jpeg *.bmp *.gif *.cal *.cals *.pcx *.tga);;"
                       "All files (*)"));
    if (!name.isEmpty())
        OpenDrawingInteractive(name);
}

void TWorkbookWindow::Fit()
{
    fViewer->RestoreToFullSize();
    updateStatus();
}

void TWorkbookWindow::ZoomIn()
{
    const QWidget *box = fViewer->PaintBox();
    fViewer->ZoomCenterScreen(box->width() / 2, box->height() / 2, fViewer->Scale() * kZoomStep);
    updateStatus();
}

void TWorkbookWindow::ZoomOut()
{
    const QWidget *box = fViewer->PaintBox();
    fViewer->ZoomCenterScreen(box->width() / 2, box->height() / 2, fViewer->Scale() / kZoomStep);
    updateStatus();
}

void TWorkbookWindow::ActualSize()
{
    fViewer->Zoom100(1.0);
    updateStatus();
}

QString TWorkbookWindow::StatusText() const
{
    if (fImage->BitmapWidth() <= 0)
        return QStringLiteral("No drawing");
    return QStringLiteral("%1   %2 x %3 px, %4 dpi   Zoom %5 %")
        .arg(fImage->FileName())
        .arg(fImage->BitmapWidth())
        .arg(fImage->BitmapHeight())
        .arg(fImage->BitmapXRes())
        .arg(fViewer->Scale(), 0, 'f', 1);
}

void TWorkbookWindow::updateStatus()
{
    if (fStatus)
        fStatus->setText(StatusText());
}
