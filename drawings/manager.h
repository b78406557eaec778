#pragma once
// The drawing manager the control form shows: its own copy of the project's drawings in a drawing list, the list box
// of those drawings (hidden ones listed or not), their hidden flags, descriptions and per-drawing scale settings
// applied to every selected drawing, and the selected drawing shown in the manager's raster/PDF or CAD viewer with
// zoom, pan and fit. The control form fills it, shows it modally and reads it back only after OK, so nothing done
// here reaches the project before that.
//
// Indexes: DrawingIndex, the last drawing shown and every indexed property are absolute indexes into the drawing
// list; the list box's items carry theirs. Positions are turned into indexes and back through this manager's own
// drawing list, which holds the hidden flags set here.

#include "core/annotation.h"
#include "core/drawing_list.h"
#include "drawings/manager_base.h"
#include "takeoff/rubber_band.h"
#include "takeoff/viewer_mouse_if.h"
#include "ui/annotate_dialog.h"
#include "ui/draw_list_n.h"
#include "viewers/custom_viewer.h"

#include <QPointer>

#include <memory>

class QComboBox;
class QSplitter;
class TdlgShellOpenAdv;
class TNXWAdvDXFViewer;
class TNXWAdvVectorViewer;
class TNXWImageListBox;
class TNXWLayerPanel_II;
class TdlgAdvLineStyle;

// Posted once the manager is on screen: the list is selected and focused.
constexpr int kManagerFocusListMessage = 25; // WM_USER + 25

class TdlgAdvDwgMgr_OS : public TdlgAdvDwgMgr_Base
{
    Q_OBJECT

public:
    explicit TdlgAdvDwgMgr_OS(QWidget *parent = nullptr);
    ~TdlgAdvDwgMgr_OS() override;

    // --- Base operations.
    void SetINIFile(const QString &Value) override;
    void SetINISection(const QString &Value) override;
    void SetRegKey(const QString &Value) override;
    void SetUseINI(bool Value) override;
    void SetDrawingIndex(int Value) override;
    void RefreshDrawingList() override;
    void LoadSelectedDrawing(bool Reload) override;
    QString getDrawingInfo(int DrawingNo) const override;
    void setDrawingInfo(int DrawingNo, const QString &Value) override;
    void EnableDrawingControls(bool Enabled) override;
    void ArrangeDrawingToolbars() override;
    // Lays the bars out in two rows of room width, those of the second row as narrow as they must be, down to their
    // compact widths; false, changing nothing, when even that does not hold them.
    bool ArrangeDrawingToolbarsInTwoRows(const QList<TNXWAdvToolbar *> &Bars, int Room);
    void SetSelectionColor(TColor Value) override;
    void Clear() override;
    void ClearDrawingList();
    virtual void SetActionTools(TAction *Action, TOSMouseAction MouseAction, int Tool);
    virtual void UpdateMouseAction();

    // --- Loading (selected list item into a viewer).
    // nullptr selects no viewer.
    void SelectViewer(TNXWCustomViewer *Viewer);
    TNXWCustomViewer *SelectedViewer() const { return fSelectedViewer; }
    bool LocateMissingDrawing();
    void UpdateDrawingProperties(bool Enabled);
    void EnableAnnotationActions(bool Enabled);
    void DisplayScaleandFactor();
    void FocusDrawingList();
    // The layer panel: shown beside the viewer for a CAD drawing, or a vector PDF page with layers, while "Show
    // Layers" is checked; filled from the drawing's layer visibility after a load.
    void UpdateLayerPanel();
    void ShowCADLayers();
    void ShowPDFLayers(int Page);

    // --- Properties.
    TNXWDrawingListOS *Drawings() const { return fDrawingListOS.get(); }
    bool AlwaysSaveChanges() const { return fAlwaysSaveChanges; }
    void SetAlwaysSaveChanges(bool Value) { fAlwaysSaveChanges = Value; }
    bool ShowClosePrompt() const { return fShowClosePrompt; }
    void SetShowClosePrompt(bool Value) { fShowClosePrompt = Value; }
    bool UseAcrobat() const { return fUseAcrobat; }
    void SetUseAcrobat(bool Value) { fUseAcrobat = Value; }
    bool UseVector() const { return fUseVector; }
    void SetUseVector(bool Value) { fUseVector = Value; }
    bool DefaultCADColor() const;
    void SetDefaultCADColor(bool Value);
    bool DefaultCADThickLines() const;
    void SetDefaultCADThickLines(bool Value);
    bool DefaultCADBonW() const;
    void SetDefaultCADBonW(bool Value);
    QString DrawingFileName() const;
    int DrawingPage() const;
    bool HideEmptyLayers() const;
    void SetHideEmptyLayers(bool Value);
    TdlgShellOpenAdv *OpenDialog() const { return fOpenDialog; }
    void SetOpenDialog(TdlgShellOpenAdv *Value);
    QString PathData() const;
    void SetPathData(const QString &Value);
    // The colour dialog the comment and line style dialogs open: the owner's, so its custom colours are shared.
    TSelectColorDlg *SelectColorDlg() const;
    void SetSelectColorDlg(TSelectColorDlg *Value);
    bool ShowScrollBars() const;
    void SetShowScrollBars(bool Value);
    QString XRefSearchPaths(int DrawingNo) const;
    void SetXRefSearchPaths(int DrawingNo, const QString &Value);
    double Zoom() const { return fZoom; }
    QPoint ZoomOrigin() const { return fZoomOrigin; }
    int LastDrawing() const { return fLastDrawing; }
    int SelectedCount() const { return FSelectedCount; }

    TManagerNotifyEvent OnOpenDrawing;
    TManagerNotifyEvent OnRotateDrawing;
    TBrowseDrawingFileEvent OnBrowseDrawingFile;
    TOnResizeTifEvent OnResizeTif;

    // --- Components.
    QToolButton *asbHelp;
    QToolButton *sbUndeleteAll, *sbDeleteAll, *sbDrawingInfo, *btnRotateDrawing;
    TNXWAdvToolbar *atbZoom, *atbAnnotate, *atbCAD, *atbVectorPDF;
    QToolButton *agbZoom, *agbPan, *AdvToolBarButton16, *agbZoomSelection, *AdvToolBarButton15;
    QLabel *lblLayouts;
    QComboBox *cmbLayouts;
    QToolButton *btnCADLayers, *btnCADShowList, *btnHideEmpty, *agbCADShowHatches, *btnPDFLayers, *btnVectorShowList;
    QGroupBox *gbCAD;
    QCheckBox *cbCADColor, *cbCADThick, *cbCADBonW;
    TNXWImageListBox *lbDrawings;
    QLabel *Label7, *Label8, *lblFactor;
    QLineEdit *edtPath, *edtDescription;
    QCheckBox *cbDeleted;
    QWidget *pnlCAD_PDF;
    QGroupBox *gbCAD_Dwg;
    QCheckBox *cbCADColor_Dwg, *cbCADThick_Dwg, *cbCADBonW_Dwg;
    QSplitter *Splitter1;
    QWidget *pnlLayer_Viewer;
    QSplitter *splLayers;
    TNXWLayerPanel_II *LayerPanel;
    QWidget *pnlViewer;
    TNXWAdvVectorViewer *LEADViewer;
    TNXWAdvDXFViewer *DXFViewer;
    QWidget *pnlNoFile;
    QLabel *imgNotFound;
    QMenu *popDrawing;
    TNXWViewerMouseIF ViewerMouseIF;
    TAnnotation Annotation1;

    TAction *actShowHidden, *actOpenDrawing, *actRotateDrawing, *actDrawingInfo, *actFitInWindow, *actZoomInOut,
        *actPan, *actScrollBars, *actZoomSel, *actAddComment, *actAddArrow, *actAddHighlight, *actAddHighlightPolygon,
        *actAddHighlightCircleCR, *actAddHighlightCircle3Pt, *actAddHighlightRectangle, *actSelectObject,
        *actEditObject, *actDeleteObject, *actMoveObject, *actClose, *actCancelAnnotation, *actShowLayers, *actLayers,
        *actHideEmpty, *actCADShowHatches;

    void RestoreSettings() override;
    void SaveSettings() override;

protected:
    void FormShow() override;
    void FormClose(TCloseAction &Action) override;
    void PageChanged() override;
    void ApplyStyle(TTMSStyle Style) override;
    void SetToTakeoffWindow() override;
    void DualScaleClicked() override;
    void RoundUpClicked() override;
    void RoundingClosed() override;
    void UnitsDwgClicked() override;
    void ScaleDrawing() override;
    void ShowAllDrawings() override;
    bool event(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void createComponents();
    void createManagerActions();
    void createToolbars();
    void createProperties();
    // The units group of the Drawings page asks for room for its choices side by side at the font it has now.
    void fitUnitsChoices();
    void createViewers();
    void createLayerPanel();
    void wireManager();

    // --- The list.
    // The absolute index of a list item; -1 outside the list.
    int itemDrawing(int Item) const;
    // The item showing drawing Index; -1 when it is not listed.
    int itemOfDrawing(int Index) const;
    // The focused item when it is selected, else the first selected one; -1 when none is.
    int selectedItem() const;
    // Selects one item alone without it counting as the estimator's selection.
    void selectItem(int Item);
    void listSelectionChanged();
    // The focused item's drawing first, then every other selected item's; the shown drawing is current again after.
    void forSelectedDrawings(const std::function<void(int Index)> &Apply);
    // One flag of every selected drawing set from a check box; false when nothing was set (help mode, list filling).
    bool setSelectedDrawingsFlag(QCheckBox *Box, void (TNXWDrawingListOS::*Set)(bool));
    void showHiddenToggled();
    void hideAll();
    void hiddenClicked();
    void descriptionChanged();
    void drawingInfo();
    void openDrawing();
    void updatePathEdit();

    // --- Loading.
    bool loadRaster(bool Reload);
    bool loadCAD();
    bool loadPDF(bool Reload);
    void finishPDF(TNXWViewerType Type);
    void storeShownAnnotations();
    void showNotFound();
    // "Scale..." and "Rotate..." for a shown drawing: neither for one with takeoff cells, no turning of a DWF sheet.
    void enableDrawingActions(TqzFileType Kind);
    void toggleTool(TAction *Action);
    void fitInWindow();
    void viewerStatusChanged();
    void restoreViewer();

    std::unique_ptr<TNXWDrawingListOS> fDrawingListOS;
    QPointer<TNXWCustomViewer> fSelectedViewer;
    QPointer<TdlgShellOpenAdv> fOpenDialog;
    bool fIgnoreSaveTest = false;
    bool fDrawingLoaded = false;
    bool fUseAcrobat = false;
    bool fUseVector = true;
    double fZoom = -1;
    QPoint fZoomOrigin;
    bool fAlwaysSaveChanges = false;
    bool fShowClosePrompt = true;
    TOSMouseAction fMouseAction = osm_None;
    int FSelectedCount = 1;
    bool FRestoreOnShow = false;
    int fLayerPanelWidth = 78;
    int fLayerHelpContext = 4210;

    // --- Drawing changes (manager_changes.cpp): the save-changes check and the PNG that replaces a turned or reduced
    // raster, and the per-drawing CAD options, hatches and layout.
public:
    // For drawing Index, the drawing list's current one and shown in the raster viewer: a raster turned or reduced
    // (any other file only turned) is offered for saving as a PNG, asked or not as the save settings say.
    void CheckSaveChanges(int Index);
    // The current drawing's shown raster saved as a PNG that becomes its file, page 1, unturned, full size. True when
    // saved or when the file chooser was cancelled; false when the imaging layer refused (the estimator is told, the
    // record is left as it was).
    bool SaveChangedDrawing();

private:
    // The chooser of the PNG's name, opened in the proposed name's folder; false when cancelled.
    bool chooseSaveDrawingFile(QString &FileName);
    bool saveDrawing(int Index);
    void wireDrawingChanges();
    // One CAD display option of every selected drawing from its box, shown by the CAD viewer.
    void cadOptionClicked(QCheckBox *Box, void (TNXWDrawingListOS::*Set)(bool),
                          void (TNXWAdvDXFViewer::*Show)(bool));
    void showHatchesClicked();
    void layoutChosen(int Item);
    // === Drawing markup (manager_annotations.cpp): comments, arrows and highlights entered on the shown drawing,
    // selected under the pointer, edited, moved and deleted; the pop-up menu's rules and the markup's painting.
public:
    void BeginAnnotationInput();
    void EndAnnotation();
    // Kind: at_HighlightPoly to at_HighlightRect.
    void StartHighlight(TAnnotationType Kind);
    bool EditArrowProperties(int &Width, TPenStyle &Style, TColor &Color, int &Comment, int &Location);
    // Kind 0 (an existing highlight) gives the caption "Change Highlight Style".
    bool EditHighlightStyle(int &Width, TPenStyle &Style, TColor &Color, int Kind);
    TAnnotationType AnnotationType() const { return fAnnotationType; }
    const TRealPointVector &AnnotationPoints() const { return fPointList; }
    bool Moving() const { return fMoving; }
    int LastLineWidth() const { return fLastLineWidth; }
    TPenStyle LastLineStyle() const { return fLastLineStyle; }
    TColor LastLineColor() const { return fLastLineColor; }

    TNXWAdvDrawListN NXWDrawList;
    TNXWRubberband NXWRubberband1;
    std::unique_ptr<TNXWAdvAnnotateDlg> AnnotateDlg;
    QMenu *mnuAddHighlight = nullptr;
    QAction *N1 = nullptr;
    QAction *ShowLayerPanel1 = nullptr;

private:
    void createAnnotations();
    void buildDrawingPopup();
    void addComment();
    void addArrow();
    void closeAnnotation();
    void selectObject();
    void popDrawingPopup();
    void editObject();
    void deleteObject();
    void moveObject();
    void cancelAnnotation();
    void ViewerMouseIFMousePoint(int Button, int X, int Y);
    void ViewerMouseIFMouseMove(int X, int Y);
    void ViewerDraw();
    // The zoom comments are measured and painted with on the selected viewer.
    double annotationZoom() const;
    TNXWRealPoint toDrawing(int X, int Y) const;
    // The selected viewer's takeoff cursor, given and shown.
    void setViewerCursor(TCursor Cursor);
    // The line from the last entered point to P on the viewer's buffer, in the last style.
    void drawEnteredSegment(const TNXWRealPoint &P);
    // The comment outline at the pointer, on or off the viewer's buffer.
    void setCommentCursor(double X, double Y);
    void prepareLineStyleDialog(TdlgAdvLineStyle &Dlg, const QString &Section, int Width, TPenStyle Style,
                                TColor Color);
    // A comment index an arrow is attached to, -1 when it names no comment of the drawing (lines edited by hand).
    int attachedComment(int Associated) const;
    void dropStaleSelection();

    TAnnotationType fAnnotationType = at_None;
    TRealPointVector fPointList;
    int fLastLineWidth = 2;
    TPenStyle fLastLineStyle = psSolid;
    TColor fLastLineColor = 255;
    bool fAssociatedArrow = false;
    int fAssociatedComment = -1;
    int fAssociatedLocation = 0;
    bool fMoving = false;
    int fMoveIndex = -1;
    int fMovePoint = -1;
    int fMoveCount = 1;
    // The drawing a mode was entered on: its points and indexes mean nothing on another one.
    int fAnnotationDrawing = -1;
    // === End of drawing markup.
};
