#pragma once
// The stand-in workbook's window. It shows one plan drawing in the viewer the takeoff window holds for it: a raster
// file or a page of a PDF in the raster/PDF viewer, with the takeoffs of the workbook's sheet painted over it by the
// on-screen draw list, or a CAD drawing (DXF, DWG, DWF, plot files) in the CAD viewer. The view tools an estimator
// uses (fit, zoom in and out, actual size, drag pan, click zoom, zoom to a rectangle) and the magnifier and pan
// windows act on whichever viewer is shown. The layer panel, docked beside the drawing, lists the layers of a CAD
// drawing or of a PDF page that has them, and shows, hides, freezes and thaws them. The status bar tells the
// drawing, its size, the zoom and each takeoff's quantity.

#include "platform/cad/drawing.h"
#include "ui/draw_list_n.h"

#include <QList>
#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <memory>

class QAction;
class QActionGroup;
class QDockWidget;
class QLabel;
class QStackedWidget;
class TfrmAdvPrintPrvwOSM;
class TNXWAdvDXFViewer;
class TNXWCustomViewer;
class TNXWLayerPanel_II;
class TNXWAdvVectorViewer;
class TNXWPDFLibrary;
class TNXWVectorImage;
class TdlgShellOpenAdv;
class TdlgAdvDwgMgr_OS;
class TNXWDrawingListOS;

// One takeoff cell of the sheet: its reference, what it measures and its stored takeoff text (header included), as
// the workbook keeps them in its cells.
struct TSheetCell
{
    QString Ref;
    QString Description;
    QString StoredText;
};

// The takeoff cells of the sheet and the drawing they were made on. The drawing may come in several files (a PDF
// sheet and its scan); each is one form of it, shown at the project's resolution so the cells' points fit it.
struct TTakeoffSheet
{
    QStringList DrawingFiles;
    int Dpi = 0;
    QList<TSheetCell> Cells;
};

// What the status bar says of one takeoff cell.
struct TCellQuantity
{
    QString Ref;
    QString Description;
    TTabletAction Kind = taNone;
    double Value = 0;
    QString Text; // the value with its unit
};

class TWorkbookWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit TWorkbookWindow(QWidget *parent = nullptr);
    ~TWorkbookWindow() override;

    // The sheet whose cells are shown whenever one of its drawing's files is open; applied to the drawing on screen
    // at once.
    void SetTakeoffSheet(const TTakeoffSheet &sheet);

    // Loads page 1 of a drawing (a PDF by its extension or its first bytes, a CAD drawing by its extension, else a
    // raster file) and fits it. A CAD drawing opens on its default layout; a DWF sheet is a layout, chosen by
    // `cadLayout` when that is one of the drawing's. On failure the drawing shown before stays and `error` gets the
    // file name, the reason and its code.
    bool OpenDrawing(const QString &fileName, QString *error = nullptr, int cadLayout = -1);
    // OpenDrawing, telling the user of a failure in a message box.
    bool OpenDrawingInteractive(const QString &fileName);

    TNXWAdvVectorViewer *Viewer() const { return fViewer; }
    TNXWAdvDXFViewer *CADViewer() const { return fCADViewer; }
    // The viewer on screen: the CAD viewer while a CAD drawing is shown, else the raster/PDF viewer.
    TNXWCustomViewer *CurrentViewer() const;
    bool CADShown() const;
    // Where the pointer moves over the drawing on screen.
    QWidget *DrawingArea() const;
    // The CAD drawing on screen, null while a raster or PDF drawing is.
    const cad::TDrawingPtr &CADDrawing() const { return fCADDrawing; }
    TNXWVectorImage *Image() const { return fImage.get(); }
    TNXWAdvDrawListN &DrawList() { return fDrawList; }
    // The takeoff cells on the drawing shown, measured.
    const QList<TCellQuantity> &Quantities() const { return fQuantities; }
    // What went wrong reading the sheet's cells onto the drawing (reference: reason), empty when nothing did.
    const QStringList &SheetErrors() const { return fSheetErrors; }
    // Pixels of the page on screen per pixel of the project's drawing.
    double PageScale() const { return fPageScale; }
    QString StatusText() const;

    // The pointer tools of the drawing area: left button pans, zooms by 1.2 (right button back), or zooms to a
    // dragged rectangle. The middle button always pans; Shift gives the zoom, Ctrl+Shift the rectangle.
    enum class PointerTool { Pan, Zoom, ZoomRectangle };
    void SetPointerTool(PointerTool tool);
    PointerTool CurrentPointerTool() const { return fPointerTool; }

    void Fit();
    void ZoomIn();
    void ZoomOut();
    void ActualSize();

    // The print preview of the drawing on screen with the sheet's cells, ready to show; nullptr and `error` filled
    // when there is no drawing or the preview cannot load it. The preview keeps its settings with the control's.
    std::unique_ptr<TfrmAdvPrintPrvwOSM> CreatePrintPreview(QString *error = nullptr);
    // "Print Preview...": the preview shown modally, or what stood in the way in a message box.
    void PrintPreview();

    // The project's drawings as the workbook keeps them: one drawing per form of the sheet's drawing, made when the
    // sheet is set; descriptions, hidden flags and drawings added in the manager are kept here after OK.
    TNXWDrawingListOS &ProjectDrawings();
    // The drawing manager filled from the project's drawings, ready to show; the sheet's cells count on each form.
    std::unique_ptr<TdlgAdvDwgMgr_OS> CreateDrawingManager();
    // Hands back what the manager changed; called only after OK.
    void AcceptDrawingManager(const TdlgAdvDwgMgr_OS &manager);
    // "Manage Drawings...": the manager shown modally on the project's drawings.
    void ManageDrawings();

    QAction *ActualSizeAction() const { return fActualAction; }
    QAction *MagnifierAction() const { return fMagAction; }
    QAction *PanWindowAction() const { return fPanWindowAction; }
    QAction *LayersAction() const { return fLayersAction; }
    TNXWLayerPanel_II *LayerPanel() const { return fLayerPanel; }
    QDockWidget *LayerDock() const { return fLayerDock; }
    // The layer strings of the drawing on screen: character i + 1 is layer i, "1" shown (or frozen).
    const QString &LayerVisibility() const { return fLayerVisibility; }
    const QString &LayerFrozen() const { return fLayerFrozen; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildActions();
    void connectDrawList();
    void updateStatus();
    void openFromDialog();
    // The drawing dialog, made once and kept so its history and last folder carry over.
    TdlgShellOpenAdv &openDialog();
    // Loads the file into a new page image; nullptr and `error` filled when it cannot be shown.
    std::unique_ptr<TNXWVectorImage> loadImage(const QString &fileName, bool isPdf, QString *error);
    // Drops the PDF document of an image that is going away.
    void releaseImage(std::unique_ptr<TNXWVectorImage> image);
    bool openCAD(const QString &fileName, int layout, QString *error);
    // Puts the raster/PDF viewer or the CAD viewer on screen; the tool windows move with it.
    void showViewer(bool cad);
    // The raster/PDF viewer lets go of its page, or the CAD viewer of its drawing.
    void clearRasterDrawing();
    void clearCADDrawing();
    // Tool windows the user has switched on show the drawing on screen.
    void refreshToolWindows();
    void buildLayerPanel();
    // The layer panel lists the layers of the drawing just opened, or goes when it has none.
    void loadLayers();
    void showLayerPanel(bool shown);
    // The project of the drawing on screen: that drawing alone, with the sheet's cells when they were made on it.
    void loadProject();
    // The drawing on screen as a draw list's project drawing, at the sheet's resolution when the cells are its.
    void setDrawingInfo(TNXWAdvDrawListN &dl) const;
    void measureCells();
    bool sheetHolds(const QString &fileName) const;
    void showMagnifier(bool shown);
    void showPanWindow(bool shown);
    void zoomBy(double factor);

    // Declared before the images and the viewer: every page image refers to it until it is freed.
    std::unique_ptr<TNXWPDFLibrary> fPDF;
    std::unique_ptr<TNXWVectorImage> fImage;
    std::unique_ptr<TdlgShellOpenAdv> fOpenDialog;
    QStackedWidget *fViews;
    TNXWAdvVectorViewer *fViewer;
    TNXWAdvDXFViewer *fCADViewer;
    cad::TDrawingPtr fCADDrawing;
    TNXWAdvDrawListN fDrawList;
    TTakeoffSheet fSheet;
    std::unique_ptr<TNXWDrawingListOS> fProjectDrawings;
    QList<TCellQuantity> fQuantities;
    QStringList fSheetErrors;
    double fPageScale = 1.0;
    QLabel *fStatus;
    QActionGroup *fToolGroup = nullptr;
    QAction *fPanAction = nullptr;
    QAction *fZoomAction = nullptr;
    QAction *fRectAction = nullptr;
    QAction *fActualAction = nullptr;
    QAction *fMagAction = nullptr;
    QAction *fPanWindowAction = nullptr;
    QAction *fLayersAction = nullptr;
    QDockWidget *fLayerDock = nullptr;
    TNXWLayerPanel_II *fLayerPanel = nullptr;
    bool fLayerDockSized = false;
    QString fLayerVisibility;
    QString fLayerFrozen;
    PointerTool fPointerTool = PointerTool::Pan;
};
