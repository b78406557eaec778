#pragma once
// The concrete takeoff window: the raster/PDF viewer and the CAD viewer on its takeoff panel (one of them visible and
// selected), its on-screen engine, the rubber band on the selected viewer's back buffer, the object editor and the
// auto-scroll, draw and select timers. The viewers' pointer, paint, status and size events come through here and
// become the second level's points (snapped to entity points, angles or the grid), the editor's drags, or a redraw of
// the takeoffs over the drawing. The window keeps its options in the settings section its owner gives it, switches between its
// viewers when a drawing of the other kind is shown, and writes a PNG copy of a rotated or deskewed raster drawing.
// Loading drawings, the window's actions, styles and layer commands give their meaning to the operations left
// empty here.

#include "core/annotation.h"
#include "takeoff/drawing_dialog_events.h"
#include "takeoff/edit_object.h"
#include "takeoff/os_takeoff_base.h"
#include "platform/vcl/input.h"
#include "ui/draw_list_n.h"
#include "ui/settings_saver.h"
#include "ui/shortcut_editor.h"
#include "viewers/custom_viewer.h"
#include "viewers/drawing_cache.h"
#include "platform/sysinfo/memory_status.h"
#include "ui/style_sets.h"
#include "ui/color_select.h"
#include "ui/style_legend.h"
#include "platform/vcl/image_list.h"

#include <QMenu>
#include <QPointer>
#include <array>
#include <functional>
#include <memory>
#include <utility>
#include <vector>
#include <QTimer>

class QComboBox;
class QLabel;
class QMenu;
class QSplitter;
class TAdvBusyDialog;
class TMemIniFile;
class TNXWADVStylePalette;
class TNXWAdvDXFViewer;
class TNXWAdvVectorViewer;
class TNXWLayerPanel_II;
class QToolButton;
class TAdvFormStyler;
class TNXWAdvColorLookup;
class TNXWAdvFillStyleLookup;
class TNXWAdvOfficeCheckBox;
class TNXWAdvRoundingCombo;
class TNXWAdvSpinEdit;
class TNXWAdvStyleComboBox;
class TNXWAdvTreeCombo;
class TNXWStyleExample;
class IOpenDrawingDialog;
namespace cad {
struct TLayout;
}

// Shows the tool windows and sets the viewer's takeoff mode once the window is on screen.
constexpr QEvent::Type WM_ShowToolWindows = MessageEventType(WM_USER + 25);
// A magnifier or pan window the user closed.
constexpr QEvent::Type WM_MagPanClosed = MessageEventType(WM_USER + 32);

// The divisor of metric CAD factors: 1200 x 3.280833 as a 64-bit product, so a metre drawing unit shows exactly 1.
constexpr double kMetricCADFactorDivisor = 3936.9995999999996;

// The toolbars' design widths; shown toolbars get them times the screen's pixels per inch / 96.
namespace ToolbarWidth {
constexpr int Menu = 94, Measurement = 310, Scale = 139, Drawing = 103, Takeoff = 103, Zoom = 71, Style = 185,
              StyleSimple = 287, Vector = 100, CAD = 200, Rounding = 117, Snap = 121, View = 80, Finish = 47;
}

// The factor label of a CAD drawing: "Factor: " and the real units (feet, or metres for metric units) per drawing
// unit, as the manager and the sheet show them: the factor / 1200, or / divisor; "Factor: Unknown" for a metric
// factor of 0.
QString CADFactorText(double Factor, int Units);

// The window's engine: a full redraw asked for outside the viewer's paint has no canvas to go to, so it becomes a
// repaint of the viewer, whose paint draws the takeoffs again; the pieces of new points go straight onto the
// viewer's buffer.
class TNXWTakeoffDrawListN : public TNXWAdvDrawListN
{
public:
    using TNXWAdvDrawListN::TNXWAdvDrawListN;
    void Draw() override;
};

class TfrmAdvOSTakeoffMulti : public TfrmAdvOSTakeoff_Base
{
    Q_OBJECT

    // Whether the style tools exist yet. Declared before every other member so that it holds false while they are
    // built: building them can run events, an activation among them, that look at it.
    bool fStyleToolsCreated = false;

public:
    explicit TfrmAdvOSTakeoffMulti(QWidget *parent = nullptr);
    ~TfrmAdvOSTakeoffMulti() override;

    // The settings section the window keeps its options and placement in until its owner gives another.
    static inline const QString kSettingsSection = QStringLiteral("Main");
    // The section the options are read from and written to: the placement's section (INISection; when that is
    // empty, the section the position saver falls back to, the window's name).
    QString SettingsSection() const;

    QWidget *pnlTakeoff;
    // The layer list left of the viewers, and the splitter that sizes it.
    QSplitter *splLayers;
    TNXWLayerPanel_II *LayerPanel;
    QWidget *pnlViewers;
    TNXWAdvVectorViewer *LEADViewer;
    TNXWAdvDXFViewer *DXFViewer;
    TNXWTakeoffDrawListN NXWDrawListOS1;
    // The last drawings shown, kept to be shown again without reading their files.
    TNXWDrawingCache DrawingCache;
    TNXWEditObject *EditObjectEditor() { return &fEditObject; }
    QTimer timScroll, timDraw, timSelect;
    // The progress of opening several files (not a widget: the window owns it).
    std::unique_ptr<TAdvBusyDialog> BusyDialog1;
    // The drawing's comments, arrows and highlights, painted over the drawing.
    TAnnotation Annotation1;
    QAction *mnuViewDrawingComments, *actPanWindow, *actMagWindow, *mnuOptPanningShowTakeoff;
    QMenu *mnuCAD, *mnuVector, *mnuOptPanning;
    QAction *mnuDrawingDeskew, *mnuDrawingModifyPalette, *mnuDrawingRestorePalette;
    TAdvToolBar *atbCAD, *atbVector;
    TAction *actCADColor, *actCADMono, *ACTCADThickLines, *actCADThinLines, *actSnapEntityPoint, *actSelectEntity,
        *actSelectLayers, *actLayers, *actViewLayerList, *actHideEmpty;

    bool EnableAutoScroll = true;
    bool EnableTrace = true;
    int TraceResolution = 1;
    int LastPaperSize = 0;

    // --- properties -------------------------------------------------------------------------------------------
    IOpenDrawingDialog *OpenDialog() const { return fOpenDialog; }
    void SetOpenDialog(IOpenDrawingDialog *Value) { fOpenDialog = Value; }
    bool UseAcrobat() const;
    void SetUseAcrobat(bool Value) { fUseAcrobat = Value; }
    bool UseVector() const { return fUseVector; }
    void SetUseVector(bool Value) { fUseVector = Value; }
    bool HideEmptyLayers() const;
    void SetHideEmptyLayers(bool Value);
    int RubberbandWidth() const;
    void SetRubberbandWidth(int Value);
    bool ShowLayerPanel() const;
    void SetShowLayerPanel(bool Value);
    TqzFileType File_Type() const { return fFileType; }
    void SetFile_Type(TqzFileType Value) { fFileType = Value; }
    int ViewBufferID() const;
    bool ShiftDown() const { return fShiftDown; }
    bool SuppressAlt() const { return fSuppressAlt; }
    bool IgnoreViewChanges() const { return fIgnoreViewChanges; }
    QString WorkingDir() const { return fWorkingDir; }
    bool HaveSaved() const { return fHaveSaved; }


    // --- settings of the window's section: the lower levels' keys, then this level's ------------------------------
    // Booleans are written "0"/"1"; nothing is written before the keys were read once.
    void RestoreSettings(const TMemIniFile &Ini);
    void SaveSettings(TMemIniFile &Ini) const;
    bool HaveRestored() const { return fHaveRestored; }

    // --- the window's steps of a takeoff -------------------------------------------------------------------------
    int StartFunction(const QString &sCaption, TTabletAction tAction) override;
    int StartScale() override;
    int ShowTakeoffModal() override;
    void FinishFunction() override;
    TNXWRealPoint ScreenToDrawing(int X, int Y) override;
    // Deskew, copy and move points, a whole entity as the takeoff, else the snapped point with its piece drawn on
    // the viewer's buffer.
    void AddTakeoffPoint(double X, double Y, bool Closing) override;
    void AddAnnotationPoint(double X, double Y) override;
    void RestoreTakeoffCursor() override;
    void UpdateSnapStatus() override;
    void AngleSnapChanged() override;
    void GridSnapChanged() override;
    void SelectMouseTool(TAction *Action, TOSMouseAction MouseAction, int Tool) override;
    TNXWRealPoint SnapPoint(double X, double Y, bool Closing, TTabletAction Action) override;
    void SnapAndBand(TNXWRealPoint &P, double X, double Y) override;
    void RubberBandOff() override;
    void ToggleSelectObject() override;
    void PrepareShow() override;
    void ViewChanged() override;
    void RedrawTakeoffs() override;
    void UpdateMoveDelta();
    void UpdateAutoScroll(int X, int Y);
    TNXWScrollMode ScrollMode() const { return fScrollMode; }
    // Screen coordinates over the raster/PDF viewer's drawing area.
    bool IsOverViewer(QPoint &P);
    // The viewer becomes the selected one and is set up for a takeoff: toolbars, layer and entity actions, cursors,
    // the engine's and the band's canvas, tools, tool windows.
    void ActivateViewer(TNXWCustomViewer *Viewer);
    void SaveEntityOptions();
    // Keys the actions stop answering to for a while (a scale must not close or delete its points by key). The
    // settings written meanwhile keep them; ResumeKeys gives them back to their actions.
    void SuspendKeys(const QList<TAction *> &Actions);
    void ResumeKeys();
    void StartAutoScrollTimer();
    void timScrollTimer();
    void timDrawTimer();
    void timSelectTimer() { timSelect.stop(); }
    void ZoomAt(int X, int Y, double Zoom);
    // The wheel at a screen position: the window's only over the raster/PDF viewer's drawing, where it zooms.
    bool FormMouseWheel(const QPoint &GlobalPos, int Delta);
    int SelectDrawing() { return 0; }

    // --- the drawing on screen ----------------------------------------------------------------------------------
    // "Dwg: " and the name (shortened to status panel 0), the page of several, the viewer type in panel 2; a notice
    // shown (ShowNotice) follows the name in the room the name leaves.
    void ShowDrawingName(const QString &FileName, int Page, TNXWViewerType ViewerType);
    // A notice about the drawing FileName just read, shown beside its name for a while (Ms) without covering it;
    // the details stay in the bar's tool tip. An empty text ends the notice shown.
    void ShowNotice(const QString &FileName, const QString &Text, int Ms);
    QString Notice() const { return fNotice; }
    // Ends the notice shown beside the name.
    QTimer timNotice;
    void CacheCurrentDrawing(const QString &FileName, int Page);
    void PurgeCache();
    // Writes the open dialog's raster page as a PNG copy: true when written or when the user cancelled the file
    // dialog (nothing changes then), false when writing failed.
    bool SaveDialog(QString &FileName);
    // The file chooser of the PNG copy: the name proposed in, the chosen one out; false when cancelled.
    virtual bool ChooseSaveDrawingFile(QString &FileName);
    // The drawing as its record says: one more cell made current, or drawing loading done.
    void sbInfoResize();

    // --- viewer events ------------------------------------------------------------------------------------------
    void ViewerMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
    void ViewerMouseMove(TShiftState Shift, int X, int Y);
    void ViewerMouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
    void ViewerMouseEnter();
    void ViewerMouseExit();
    void ViewerDraw();
    void ViewerStatusChange();
    void ViewerResize();
    // A viewer's selected entity in the selection colour, converted by that viewer: CAD lines take the CAD pen
    // width, CAD curves are arcs through their middle point A0.
    void LEADViewerDrawSelectedLine(TNXWCustomViewer *Viewer, const TFPoint &P0, const TFPoint &P1);
    void LEADViewerDrawSelectedCurve(TNXWCustomViewer *Viewer, const TFPoint &P0, const TFPoint &P1,
                                     const TFPoint &A0, const TFPoint &A1);
    void NXWDrawListOS1ChangeLastPoint();

    // --- what drawing loading, the CAD viewer and the window's actions give their meaning -------------------------
    QString FileName() const override;
    int PageNo() const override;
    bool DrawingLoaded() const override;
    int DPI() const override;
    bool CADScaling() const override;
    int DrawingIndex() const override;
    void SetDrawingIndex(int Value) override;
    double DrawingScale() const override;
    bool EnableAcrobat() const override;
    void ShowDrawingInfo() override;
    void RestoreDrawingZoom() override;
    void WaitForDrawing() override;
    void PrepareViewOptions() override;
    void DeskewByPoints(const RXYCoord &P1, const RXYCoord &P2) override;
    bool SaveDrawingChanges() override;
    void UpdateViewActions() override;
    bool CanSaveDrawing() override;
    bool SnapEntityPoint() const override;
    void SetSnapEntityPoint(bool Value) override;
    void RestoreEntityOptions() override;
    void doRestoretoFullSize() override;
    bool UseStyles() const override { return NXWDrawListOS1.UseStyles; }
    void SetUseStyles(bool Value) override;
    // The drawing's comments show selections in the same colour as the takeoffs.
    void SetSelectionColor(TColor Value) override;
    int Style() const override { return NXWDrawListOS1.Style(); }
    QString DrawingData() const override { return NXWDrawListOS1.DrawingData(); }
    QString DrawingName() const override;
    TNXWCustomDrawingList *DrawingList() const override { return NXWDrawListOS1.DrawingList(); }
    // A new style is the cell's, chosen in the style tree, and shown by the style controls.
    void SetStyle(int Value) override;
    void ApplyCellStyle() override;
    using TfrmAdvOSTakeoff_Base::get_CellInfo;
    void get_CellInfo(const QString &Cell, QString &DwgName, QString &CellType, TColor &LineColor, bool &NewCell,
                      int &Drawing_Index) override;

    // --- what the window's actions, entity selection and display controls give their meaning --------------------
    // The "Delete Point" action of object editing.
    virtual void DeletePointAction();
    // The takeoff size check after a count or section-line point.
    virtual void CheckTakeoffSize();
    // A whole entity taken as the takeoff.
    virtual void TakeoffFromEntity();
    // The hatches action set up for a CAD drawing of this file.
    virtual void SetupHatches();
    // The end of moving an object.
    virtual void EndMoveMode();
    // The handlers of the CAD and Vector PDF toolbars and menus, and of the Drawing menu's raster entries.
    virtual void actCADColorExecute(TAction *Sender);
    virtual void actCADThickLinesExecute(TAction *Sender);
    virtual void actLayersExecute();
    virtual void actSelectLayersExecute();
    virtual void mnuDrawingDeskewClick();
    virtual void mnuDrawingModifyPaletteClick() {}
    virtual void mnuDrawingRestorePaletteClick() {}
    // Entity snap and entity selection: each inverts the viewer's switch, and switching one on switches the other
    // off; the angle and grid lists are unusable while either is on.
    void actSnapEntityPointExecute();
    void actSelectEntityExecute();
    void actViewLayerListExecute();
    void actHideEmptyExecute();
    // The entity-selection strictness the action asks for.
    virtual void ApplyEntitySelectionMode();
    void EnableSnapControls(bool Enabled);
    void UpdateLayerPanelVisibility();
    void ShowCADToolbar(bool Visible);
    void ShowVectorToolbar(bool Visible);

protected:
    bool event(QEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;
    void changeEvent(QEvent *e) override;
    void HideToolWindows() override;
    void RestoreToolWindows() override;
    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;
    // Writes the raster page as PNG; false when it could not be written.
    virtual bool WritePNGCopy(const QString &FileName);

    TNXWEditObject fEditObject;
    TNXWScrollMode fScrollMode;
    bool fSuppressAlt = false;
    bool fShiftDown = false;
    QPointer<QMenu> fSavedPopup;
    bool fRestoring = false;
    bool fIgnoreSizeChange = false;
    bool FRestoreAfterShow = false;
    // The view the last fit left (scale and origin): while the view is still there, a resize fits the page again.
    bool fFitShown = false;
    double fFitScale = 0;
    QPoint fFitOrigin;
    bool FSnapToEntityPoint = false;
    bool FSelectEntity = false;
    // The estimator's entity switches are put aside for a scale or deskew and not yet given back, and the viewer
    // they were taken from (they are that viewer's, whichever shows when they come back).
    bool fEntityOptionsHeld = false;
    QPointer<TNXWCustomViewer> fEntityOptionsViewer;
    // The actions whose keys are put aside, with their keys.
    std::vector<std::pair<QPointer<TAction>, QList<QKeySequence>>> fSuspendedKeys;
    bool fUseAcrobat = false;
    bool fUseVector = true;
    bool fFileSaved = false;
    bool fHaveSaved = false;
    bool fPaletteModified = false;
    bool fMultiOpen = false;
    bool fHaveRestored = false;
    QString fWorkingDir;
    TqzFileType fFileType = qzft_Unknown;
    IOpenDrawingDialog *fOpenDialog = nullptr;
    QObject *fAltFilter = nullptr;

private:
    // The notice beside the drawing's name, and the name it was shown with (to show the name alone again).
    QString fNotice, fNoticeFile;
    // The engine paints on the viewer's back buffer only inside the viewer's paint. A piece that is to show at once
    // (a new point's segment, a highlighted entity) borrows the buffer for the call.
    void onViewerCanvas(const std::function<void()> &Paint);
    void bindViewer(TNXWCustomViewer *v);
    void unbindViewer(TNXWCustomViewer *v);
    void createComponents();
    void createActions();
    void formShow();
    void formHide();
    void formClose();
    // The toolbars with their design widths, scaled (showing) or not (hiding).
    void setToolbarWidths(bool Scaled);
    void showToolWindows(bool ForRestore);
    bool sizingCursor() const;
    // The band from the edited vertex's neighbours to the pointer.
    void editBand(const TNXWRealPoint &P);
    TNXWRealPoint editSnap(int X, int Y);
    bool viewerSnaps() const;
    bool entitySnapApplies(TTabletAction Action, bool Closing) const;
    TNXWDrawingListOS *drawings() const;

    // ===== drawing-list events, multi-file opening and complex areas (os_takeoff_multi_drawings.cpp) ===========
public:
    // The small drawing dialogs (unassigned: Cancel).
    TNoFileDialogEvent OnNoFileDialog;
    TSelectPageDialogEvent OnSelectPageDialog;
    TUpdateDrawingDialogEvent OnUpdateDrawingDialog;
    TRotateDialogEvent OnRotateDialog;
    TExternalReferencesDialogEvent OnExternalReferencesDialog;
    // How far the last change of a drawing's file was applied: -1 none, 0 this drawing, 1 its folder, 2 all.
    int DwgFileUpdateType() const { return fDwgFileUpdateType; }
    void SetDwgFileUpdateType(int Value) { fDwgFileUpdateType = Value; }
    bool UsingBlank_or_NameChanged() const { return NXWDrawListOS1.UsingBlank_or_NameChanged; }
    // The settings the window hands to a small drawing dialog.
    TDrawingDialogSettings DrawingDialogSettings() const;

    // The current cell's drawing is shown: the page already on screen, one from the cache, the file loaded, a
    // located file, or a blank sheet in place of a missing one.
    bool EnsureDrawingLoaded(const QString &sFileName, int iPage);
    // The drawing of the project whose file and page the selected viewer holds, -1 when it holds none of them. The
    // viewer's own index is not enough: loads through the open dialog and the manager, and a manager that reorders
    // or deletes drawings, leave it naming another drawing.
    int ShownDrawingIndex() const;
    // Every file of a folder with that extension (page 1) or every page of a file becomes a drawing of the project.
    void OpenFiles(const QString &StartDir, const QString &FileExt, bool DrawingManager);
    void OpenPages(const QString &sFileName, int PageCount, bool DrawingManager);
    void OpenFilesExecute();
    void OpenPagesExecute();
    // The current drawing takes the size, resolution and multiplier of the page the open dialog loaded.
    void RecordLoadedDrawing();
    int CalcAreaShow(bool ShowErrors) override;
    void popViewChangeSignClick();
    void popViewCheckComplexAreaClick();

    void NXWDrawListOS1TestDrawingLoaded(bool &bLoaded);
    void NXWDrawListOS1ChangeCell();
    // Loads nothing: the drawing is made sure of before each takeoff (OnTestDrawingLoaded), and loading at every
    // change would load every drawing while a project is read.
    void NXWDrawListOS1ChangeDrawingFile() {}
    void NXWDrawListOS1DescriptionChange() { fDwgFileUpdateType = 1; }
    void NXWDrawListOS1ClearBitMap();
    void NXWDrawListOS1StatusChange() { UpdateTakeoffActions(); }
    void NXWDrawListOS1GetStyle();
    // The style controls' values go into the draw list through their change handlers.
    virtual void ApplyStyleControls();
    // A PDF page's layers go to the layer panel.
    virtual void LoadPDFLayers(int APage, bool AShow);

protected:
    // Asks for the missing file in the open dialog; on success FileName and Page are the file found.
    bool BrowseForMissingDrawing(QString &sFileName, int &iPage);
    bool LoadBlankSheet();
    // The viewer type a new drawing of this kind is shown with.
    TNXWViewerType ViewerTypeOfKind(TqzFileType Kind) const;
    // The viewer that shows files of this kind.
    TNXWCustomViewer *ViewerForFile(const QString &sFileName) const;

    int fDwgFileUpdateType = -1;
    QString fMultiLoadStartDir, fMultiLoadFileExt, fMultiLoadFileName;
    int fMultiLoadPageCount = 0;

private:
    void bindDrawListEvents();
    // A message handler that shows the message in the window's message dialog and hands back its result.
    TNXWMessageDialogEvent messageRoute();
    // The file names OpenFiles works through, in name order.
    QStringList multiLoadFiles() const;
    // Adds a new drawing entry for the file and page to the project.
    void addMultiEntry(const QString &sFileName, int iPage, bool ResetDpi);
    // A PDF page shown again is drawn again unless the image still holds it at this resolution and these layers.
    void refreshShownPdfPage();
    struct TRenderedPdfPage
    {
        QString FileName;
        int Page = -1;
        int DPI = 0;
        QString Layers;
        bool operator==(const TRenderedPdfPage &) const = default;
    } fRenderedPdfPage;
    // ===== end of drawing-list events ==============================================================================

    // ===== entity selection and the CAD and PDF display controls (os_takeoff_multi_entity.cpp,
    //       os_takeoff_multi_display.cpp) ===========================================================================
public:
    // Options > "Entity Selection": how strictly the viewers pick entities.
    QMenu *mnuOptEntitySelection;
    QAction *mnuOptEntitySelectionRelaxed, *mnuOptEntitySelectionStrict, *mnuOptEntitySelectionRecommended;
    // The viewer's popup while layers are selected through entities.
    QMenu *apmSelectLayer;
    TAction *actCADBonW, *actCADWonB, *actCADShowHatches;
    // The non-empty layouts of the CAD drawing shown: the combo's entry and the submenu's item of one layout share
    // its position (the item's data).
    QComboBox *cmbLayouts;
    QLabel *lblLayouts;
    QMenu *mnuCADLayouts;
    QAction *mnuCADExternalReferences;

    // The entity's points, one at a time, as the takeoff's points.
    void ViewerIteratePoint(const TFPoint &thePoint, bool FirstPoint, bool LastPoint,
                            TNXWEntityPointType PointType);
    void actCADBonWExecute(TAction *Sender);
    void actCADShowHatchesExecute();
    // Checked shows the hatches; a disabled action leaves them shown.
    void SetHatchesState(bool Enabled, bool Checked);
    void mnuCADClick();
    void mnuCADLayoutsClick();
    void mnuCadLayoutClick(QAction *Item);
    void cmbLayoutsSelect();
    void mnuCADExternalReferencesClick();
    // The layouts list filled by the CAD loader.
    void ClearCADLayouts();
    void AddCADLayout(const QString &Name, const cad::TLayout *Layout);
    // The layer panel rebuilt for the CAD drawing shown from its stored visibility.
    void LoadCADLayers();
    void LayerPanelCloseClick();
    void LayerPanelHelpClick();
    void LayerPanelGetLayerFreeze(QString &ALayersFrozen);
    void LayerPanelGetLayerVisibility(QString &ALayersVisible);
    void LayerPanelUpdateLayerFreeze(const QString &ALayersFrozen);
    void LayerPanelUpdateLayerVisibility(const QString &ALayersVisible);
    void LayerPanelInvalidateSnapMatrix();
    void LayerPanelLayerClick();
    void LayerPanelShowAllClick() { LayerPanelLayerClick(); }
    void LayerPanelShowNoneClick() { LayerPanelLayerClick(); }

protected:
    // The state "Select Layers" gives back when it is switched off.
    TTabletAction fOldTabletAction = taNone;
    int fOldSelectEntity = 0;
    bool fOldSelectEntityEnable = false;
    bool fOldSnapObject = false;
    // The layers picked through the layer popup.
    QList<int> fLayerList;

private:
    void createEntityDisplayControls();
    void createDisplayControls();
    void bindLayerPanel();
    // One section-line point: it starts the next section or ends the current one.
    void addEntitySectionPoint(const TFPoint &P);
    std::vector<const cad::TLayout *> fCADLayouts;
    // ===== end of entity selection and display controls ============================================================
    // ===== drawing loading (os_takeoff_multi_load.cpp) ==============================================================
public:
    bool IsResizedRaster() override;
    int BrowseDrawingFile(QString &sFileName, int &iPage, bool SingleDrawing, bool DrawingManager) override;
    bool DoReplaceDrawing() override;
    bool IsSameDrawingType(int &OldType) override;
    bool LoadBlank(const QString &sFileName, const QString &sBlankName, int iPage) override;
    bool LoadDrawingFile(const QString &sFileName, int iPage, bool bPreview) override;
    // The page from the cache when it is there, else read through the open dialog.
    bool LoadDrawing(const QString &sFileName, int iPage) override;
    // The common loader: the loader by file type on a first load, by the stored viewer type later.
    bool LoadDwg(const QString &sDisplayName, const QString &sLoadName, int iDisplayPage, int &iLoadPage);
    virtual bool LoadCADDrawing(const QString &sDisplayName, const QString &sLoadName, int iDisplayPage,
                                int &iLoadPage, bool AReload);
    virtual bool LoadRasterDrawing(const QString &sDisplayName, const QString &sLoadName, int iDisplayPage,
                                   int &iLoadPage, bool AUsePDFEngine);
    virtual bool LoadAcrobatDrawing(const QString &sDisplayName, const QString &sLoadName, int iDisplayPage,
                                    int &iLoadPage);
    virtual bool LoadVectorDrawing(const QString &sDisplayName, const QString &sLoadName, int iDisplayPage,
                                   int &iLoadPage);
    void SelectLayoutForPage(int APage);
    void AssignViewerType(TqzFileType AFileType);
    void DrawingCacheChangeViewer(TNXWViewerType AViewerType);
    void DrawingCacheFinishLoad(int ADrawingIndex);
    void DrawingCacheHandleCADToolbar();
    void DrawingCacheHandlePDFToolbar();
    // The raster/PDF viewer asks for its drawing again.
    void LEADViewerResetDrawing(bool &Result);
    bool UseAutoScale() const { return fUseAutoScale; }
    // The zoom cap in percent of a page whose bitmap's longer side is LongerSide pixels; -1 for an empty page.
    static double MaxZoomForSide(int LongerSide);

protected:
    bool fFirstTime = false;
    bool fUseAutoScale = false;

private:
    void bindLoadEvents();
    // Sets the image's zoom cap; false for a page without pixels.
    bool setPageMaxZoom();
    void setRasterGrid();
    void setCADGrid();
    // The stored zoom at the stored origin; an unsized raster viewer only when Unsized.
    void restoreStoredView(bool Unsized);
    // ===== end of drawing loading ===================================================================================
    // ===== object edit, copy and move (os_takeoff_multi_objects.cpp) ================================================
public:
    // The object commands: the edit popup's, the copy and move popup's and those of the view popup. Tags: Cancel
    // Edit 1 (drops the changes); the rotations -90, 90 and 180 degrees; Flip Vertically 10, Flip Horizontally 20.
    TAction *actTOEditFinish, *actTOEditCancel, *actTOEditDeletePoint, *actTOEditArc, *actTOEditUndo,
        *actTOEditMoveToFirstPoint, *actTOEditRepairArea, *actTOCopy, *actTOMove, *actTOCancelMove, *actTOStopCopy,
        *actTORotateCCW90, *actTORotateCW90, *actTORotateCW180, *actTOMirrorHoriz, *actTOMirrorVert;
    // The viewer's popup while an object is edited, and while one is copied or moved (its one item runs Stop
    // Copying or Cancel Move, whichever mode is on).
    QMenu *apmViewEdit, *apmCopyMove;
    QAction *mnuStopCancel;
    // The view popup's "Rotate Selected Object" submenu.
    QMenu *mnuRotateSelectedObject;
    // Puts the pointer on a screen position; QCursor::setPos unless replaced (a test reads the position).
    std::function<void(const QPoint &GlobalPos)> OnSetCursorPos;

    // The viewer popup that belongs to the current state: editing, copying or moving, or the view popup.
    QMenu *ViewPopupMenuForState() const;
    void actToEditExecute();
    // Finish Edit and Cancel Edit: the sender's Tag 0 keeps the edited points, any other drops them.
    void actTOEditFinishExecute(TAction *Sender);
    void actTOEditDeletePointExecute();
    void actTOEditArcExecute();
    void actTOEditUndoExecute();
    void actTOEditMoveToFirstPointExecute();
    void actTOEditRepairAreaExecute();
    void actTOCopyExecute();
    void actTOMoveExecute();
    // Cancel Move and Stop Copying: back to object selection.
    void actTOCancelMoveExecute();
    // The five turns: the sender's Tag is the angle in degrees, or 10 and 20 for the flips.
    void actTORotateCCW90Execute(TAction *Sender);
    void actToDeleteInvalidExecute();
    void apmViewEditPopup();
    // While an object is edited the point, shape, comment, measuring and snap controls are off.
    void UpdateTakeoffActions() override;
    // While an object is copied or moved its outline follows the pointer: erased where it was and drawn at the
    // drawing point (X, Y) on the viewer's buffer, and only the part of the buffer the two outlines cover is shown
    // again. Otherwise the engine's own cursor.
    void SetCursorPoint(double X, double Y) override;
    // The viewer painted its buffer afresh: the outline of the object being copied goes back where it was.
    void CopyCursorRepainted();

private:
    void createObjectActions();
    // The view popup's entries of these actions; they show in object selection.
    void addObjectEntries();
    void popViewObjectPopup();
    void setObjectCursor(TCursor Cursor);
    // Starts copying or moving the selected object (Action taCopyObject or taMoveObject).
    void startCopyOrMove(TTabletAction Action);
    // The selected point is a comment's: copy, move, turn and vertex editing leave it alone.
    bool selectedIsComment() const;
    // Initialises the editor on the selected object; false when no object is selected.
    bool initEditor(bool Editing);
    void releaseEditor();
    void backToSelection();
    // The pixels of the outline with its first vertex at screen point At, within the viewer's drawing area.
    QRect copyOutlineRect(const QPoint &At) const;

    // The editor's working copy as the engine reads it (nullptr outside edit, copy and move).
    TNXWEditPointList *fEditPointList = nullptr;
    // The window's action before an object command, given back when it ends.
    TTabletAction fObjectReturnAction = taNone;
    // Where the outline of the object being copied is on the viewer's buffer: its first vertex's drawing point.
    bool fCopyOutlineShown = false;
    TNXWRealPoint fCopyOutlineAt;
    // ===== end of object edit, copy and move ======================================================================

    // ===== window actions: closing, comments, deskew and rotation, printing, the PNG copy, styles, drawing and
    //       memory information (os_takeoff_multi_actions.cpp, os_takeoff_multi_info.cpp) ===========================
public:
    TAction *actDeskew, *actRotCCW90, *actRotCW90, *actRotCW180, *actRotOther, *actRotReset, *actFilePrint,
        *actFilePrintSetup, *actSnap90, *actChangeStyles;
    QMenu *mnuFile, *mnuDrawingRotate;
    // The style sets the estimator picks named styles from, and their palette.
    std::unique_ptr<TNXWAdvStyleSet> NXWStyleSet1;
    TNXWADVStylePalette *StylePalette;
    // Fired after the drawing was turned (not while rotating or deskewing for the adapter's own run).
    TNotifyEvent OnAfterRotate;
    // Print: the owning adapter prints the cells it pulls through GetNextPrintCell.
    TNotifyEvent OnPrintFromTakeoff;

    bool actCloseExecute() override;
    void actCancelExecute() override;
    void actCloseArea_EndLineExecute() override;
    void actDeleteLastExecute() override;
    void actDeleteAllExecute() override;
    void actAnnotateExecute();
    void actDeskewExecute();
    // Turns the shown drawing by AAngle hundredths of a degree, positive counter-clockwise; nothing for 0 or while
    // another rotation runs.
    void RotateDrawing(int AAngle);
    // Whether the estimator may turn the drawing shown: not a DWF sheet, nor a vector PDF page (drawn again from its
    // file, unturned, at every zoom).
    bool ShownDrawingTurns() const;
    void actRotOtherExecute();
    void actRotResetExecute();
    void actFilePrintExecute();
    void actFilePrintSetupExecute();
    // The File menu opens: Save As as the drawing may be saved, Save only after Save As succeeded.
    void mnuFileClick();
    void actFileSaveExecute();
    void actFileSaveAsExecute();
    void actZoomExecute();
    void actViewTakeoffExecute();
    void actSnap90Execute();
    void actChangeStylesExecute();
    bool FileSaved() const { return fFileSaved; }

    int CurrentPrintCell() const { return fCurrentPrintCell; }
    void SetCurrentPrintCell(int Value) { fCurrentPrintCell = Value; }
    // The next cell's stored takeoff text and reference for printing; an empty text ends printing.
    void GetNextPrintCell(QString &APrintCell, QString &ACellRef);

    QString GetDrawingInfoText();
    // Help > "&Drawing Info...": with Shift held the memory report instead of the drawing's information.
    void mnuHelpDrawingInfo1Click() override;
    // The lines of the memory report.
    static QString MemoryReportText(const TMemoryStatus &Status);

    // Style application.
    void NXWStyleSet1StyleMenuClick(int StyleIndex, QObject *Sender);
    void StylePaletteStyleSelect(int StyleIndex);
    void StylePaletteGroupSelect();
    void StylePaletteHelpClick();
    // The style sets' editor; on OK the palette is built again.
    void btnChangeStylesClick();
    void StyleSelectionChanged() override;

    void SetAllCells(bool Value) override;

protected:
    // The drawing and memory reports go to the wide message box.
    virtual int WideMessageDlg(const QString &Caption, const QString &Text, TMsgDlgType Type,
                               TMsgDlgButtons Buttons, int HelpContext);
    // The system's printer set-up dialog.
    virtual void ShowPrinterSetupDialog();

    int fCurrentPrintCell = 0;

private:
    void createWindowActions();
    // Finish Edit (Keep) or Cancel Edit of the object being edited.
    void endObjectEdit(bool Keep);
    // Closing or cancelling leaves object editing, copying and moving first.
    void leaveObjectModes(bool KeepEdit);
    // The style set's current style into the draw list and the band.
    void applyCurrentStyle();
    // ===== end of window actions ====================================================================================

    // ===== view options, menus and layer selection (os_takeoff_multi_view.cpp, os_takeoff_multi_layers.cpp) ======
public:
    // One size entry of View > Grid: its caption and its tag (millimetres on a metric drawing, else hundredths of
    // a foot).
    struct TGridMenuEntry
    {
        QString Caption;
        double Tag = 0;
    };
    // The three grid sizes offered at a scale factor: 5 mm of paper (metric) or a quarter inch, brought to a
    // round series. A factor that is not a positive number offers the smallest series.
    static std::array<TGridMenuEntry, 3> GridMenuEntries(double Factor, int Units);
    // GridSize is in metres on a metric drawing and in feet otherwise; a tag is that times this.
    static int GridTagMultiplier(int Units) { return Units == kUnitsMetric ? 1000 : 100; }

    QAction *mnuViewPointNumbers, *mnuViewAliasing;
    QMenu *mnuViewGrid;
    // "None" (tag 0) and the three sizes share one radio group.
    QAction *mnuViewGridNone, *mnuViewGridColor;
    std::array<QAction *, 3> mnuViewGridSizes;
    QMenu *mnuOptRubberbandWidth, *mnuOptTraceResolution;
    std::array<QAction *, 3> mnuOptRubberbandWidths, mnuOptTraceResolutions;
    QAction *mnuOptPanningContinuous, *mnuOptPanningDelayed, *mnuOptAutoScroll, *mnuOptEnableTracing;

    void mnuViewClick();
    void mnuViewPanWindowClick(bool Checked);
    void mnuViewMagnifierWindowClick(bool Checked);
    void mnuViewDrawingCommentsClick();
    void mnuViewPointNumbersClick();
    void mnuViewAliasingClick(bool Checked);
    void mnuViewGridClick();
    void mnuViewGrid10Click(QAction *Item);
    void mnuViewGridColorClick();
    void mnuOptClick();
    void mnuOptAutoScrollClick(bool Checked);
    void mnuOptEnableTracingClick(bool Checked);
    void mnuOptEntitySelectionClick();
    void mnuOptEntitySelectionRelaxedClick(QAction *Item);
    void mnumnuOptEntitySelectionRelaxedClick();
    void mnuOptPanningClick();
    void mnuOptPanningDelayedClick(QAction *Item);
    void mnuOptRubberbandWidthClick();
    void mnuOptRubberbandWidth_3Click(QAction *Item);
    void mnuOptTraceResolution_3Click(QAction *Item);
    // The main menu button's menu opens (after the lower levels' handling).
    void apmMainPopupMulti();
    // The viewer popup's entries for select-layer mode and for a selected figure.
    QAction *popViewSelectLayer, *popViewChangeSign, *popViewCheckComplexArea;
    // The viewer popup opens (after the lower levels' handling).
    void popViewPopupMulti();
    // The Drawing menu opens: deskew and the palette entries by the drawing shown.
    void mnuDrawingClick();

    // The layer popup of select-layer mode.
    QAction *apmSelectLayerHideOtherLayers, *apmSelectLayerHideLayer, *apmSelectLayerShowAll,
        *apmSelectLayerFreezeOtherLayers, *apmSelectLayerFreezeLayer, *apmSelectLayerThawAllLayers,
        *apmSelectLayerAddLayertoList, *apmSelectLayerClearList, *apmSelectLayerShowList,
        *apmSelectLayerHideDisplayList, *apmSelectLayerThawDisplayList, *apmSelectLayerFreezeDisplayList,
        *apmSelectLayerCancel;
    const QList<int> &LayerList() const { return fLayerList; }
    void apmSelectLayerPopup();
    void apmSelectLayerHideOtherLayersClick();
    void apmSelectLayerHideLayerClick();
    void apmSelectLayerShowAllClick();
    void apmSelectLayerFreezeOtherLayersClick();
    void apmSelectLayerFreezeLayerClick();
    void apmSelectLayerThawAllLayersClick();
    void apmSelectLayerAddLayertoListClick();
    void apmSelectLayerClearListClick();
    void apmSelectLayerShowListClick();
    void apmSelectLayerHideDisplayListClick();
    void apmSelectLayerThawDisplayListClick();
    void apmSelectLayerFreezeDisplayListClick();
    void apmSelectLayerCancelClick();

protected:
    // The grid colour dialog: true with the chosen colour when confirmed.
    virtual bool ChooseGridColor(TColor &Color);

private:
    void createViewOptions();
    void createPopupEntries();
    void createLayerPopup();
    // The CAD viewer is the selected one.
    bool cadSelected() const;
    // The layer of the selected entity: the CAD layer's index (-1 when there is none or it is not found) or the
    // PDF entity's layer.
    int selectedEntityLayer() const;
    // The selected PDF entity has a number above 0 (0 is the page's unlayered content).
    bool pdfEntitySelected() const;
    // Runs a change of the selected viewer's layers with its painting held: the CAD viewer's update bracket and
    // layout changes, or the PDF page's painting, whose snap matrix is then rebuilt for the layers now shown.
    void holdLayers(const std::function<void()> &Change);
    // Hide Layer and Hide Other Layers: the picked entity's layer handed to the CAD or PDF step with the drawing's
    // visibility string, which is stored afterwards.
    void hidePickedLayers(const std::function<void(int Layer, QString &Visible)> &OnCAD,
                          const std::function<void(int Layer, QString &Visible)> &OnPDF);
    // Freeze Layer and Freeze Other Layers (CAD only): the picked entity's layer and the drawing's frozen string,
    // stored afterwards.
    void freezePickedLayers(const std::function<void(int Layer, QString &Frozen)> &Change);
    // The drawing's frozen-layer string, a short one padded with thawed layers.
    QString frozenLayers() const;
    // The frozen state of the layers the panel lists, read back from the CAD viewer into the drawing's string;
    // the layers it does not list keep their characters.
    void storeFrozenLayers(QString Frozen);
    // ===== end of view options, menus and layer selection ========================================================

    // ===== the window's own options, its keyboard shortcuts and the stores of its components
    //       (os_takeoff_multi_settings.cpp, takeoff_shortcuts.cpp) ================================================
public:
    // The placement and the options of the window's section; the shortcuts go to their own section of the same file.
    std::unique_ptr<TFormPosSaver> FormPosSaver1;
    std::unique_ptr<TAdvShortcutEditorDlg> ShortcutEditorDlg1;
    QAction *mnuOptEditShortcuts = nullptr;

    // A plain flag kept for the adapter. FastMode, OnlyShowTitleNew and the palette's flags are the first level's;
    // CompressPDF, PrintStyle_2nd and PrintMetaFiles are NXWDrawListOS1's, which the print preview prints with.
    bool UseProtectedWorksheets = false;
    bool ShowRoundingToolbar() const { return FatbRoundingVisible; }
    void SetShowRoundingToolbar(bool Value) { FatbRoundingVisible = Value; }
    // The style set's sharing options; setting either applies UseStyles again.
    bool ShareStyles() const;
    void SetShareStyles(bool Value);
    bool AllowWriting() const;
    void SetAllowWriting(bool Value);
    // Sets ShowStylePalette and updates the palette dock.
    void SetShowStylePalette(bool Value);
    bool ShowStyleLegend = false;
    TColor SelectionColor() const;

    // Every component that keeps settings uses the window's file, store kind and key; the section is the window's.
    void SetINIFile(const QString &Value) override;
    void SetUseRegistry(bool Value) override;
    void SetRegKey(const QString &Value) override;
    void SetINISection(const QString &Value) override;

    // Reads the placement and, unless already done, the options (AlwaysOptions: the options again as well).
    void RestoreWindowSettings(bool AlwaysOptions = true);
    // Writes the placement, the options and the shortcuts; nothing before the options were read once.
    void SaveWindowSettings();
    // The print flow's two keys, written at once.
    void SavePrintSettings();
    // Options > "Edit Keyboard Shortcuts...": the shortcut editor over the window's actions.
    void EditShortcutsExecute();
    // The level's own keys of the window's section (run before the lower levels' keys) and the shortcut section.
    void RestoreMainSettings(const TMemIniFile &Ini);
    void SaveMainSettings(TMemIniFile &Ini) const;

private:
    void createSettingsComponents();
    // On the first showing the saved placement is read and applied.
    void restoreOnShow();
    // The placement was read from the store; it was applied to the window (only that one is written back).
    bool fPlacementRestored = false;
    bool fPlaced = false;
    bool fOptionsWithPlacement = true;
    // ===== end of the window's options and shortcuts ===============================================================

    // ===== style, rounding and palette (os_takeoff_multi_styles.cpp, os_takeoff_multi_styles_palette.cpp) ========
public:
    // Style mode: the style tree (each style row carries its number), the current style's sample and Edit Styles.
    TAdvToolBar *atbStyle = nullptr, *atbStyle_Simple = nullptr;
    TNXWAdvTreeCombo *cmbStyle;
    TNXWStyleExample *NXWStyleExample1;
    QToolButton *agbChangeStyles;
    // Simple mode: each control writes one field of the current cell.
    TNXWAdvColorLookup *ColorBox1;
    TNXWAdvStyleComboBox *cmbLineStyle, *cmbPointStyle;
    TNXWAdvSpinEdit *seWidth;
    TNXWAdvFillStyleLookup *FillStyleDisplay1;
    // The Rounding toolbar's controls.
    TNXWAdvRoundingCombo *cmbRounding;
    TNXWAdvOfficeCheckBox *cbRoundUp;
    // Style (style mode): the style sets' menu, then "Style &Legend". Style (simple mode): colour, fill, line style,
    // point style and line width, the entries' tags being the codes.
    QMenu *mnuStyles, *mnuStyles_Simple, *mnuLineStyle, *mnuPointStyle, *mnuLineWidth, *mnuOptLengthRounding;
    QAction *mnuStyleLegend, *mnuStylesColor, *mnuStylesFillStyle, *mnuLineWidthIncrease, *mnuLineWidthDecrease,
        *mnuOptRoundUp, *mnuOptSelectionColor, *mnuViewStylePalette;
    // Options > Length Rounding by menu position: None, 2', 1', 8", 6", 4", 3", 1".
    std::array<QAction *, 8> mnuOptLengthRoundings;
    TAction *actStyleShowPalette, *actStyleHidePalette, *actStyleAutohidePalette;
    // The floating palette panel (title bar with the hide button, the palette) and its narrow dock on the drawing.
    QWidget *pnlStylePalette, *pnlStylePaletteDock;
    QLabel *pnlStylePaletteTop;
    QToolButton *btnStylePaletteShow, *btnStylePaletteHide;
    QTimer timAutoHide;
    std::unique_ptr<TAdvStyleLegendDlg> StyleLegendDlg;
    std::unique_ptr<TSelectColorDlg> SelectColorDlg1;
    // The window's theme: its border and the control borders follow it.
    TAdvFormStyler *afsTakeoff;
    // The style combos' pictures: the twelve point markers from image 0, the five line styles from image 12.
    TImageList ImageList1;

    // Rebuilds the Style menu, the style tree and the palette from the style sets.
    void ReloadStyles();
    bool SelectStyle(int Index) override;
    void ShowStyleName() override;
    void UpdateStylePaletteDock() override;
    void LoadStyleControls() override;
    TNXWAdvStyleSet *StyleSets() const override { return NXWStyleSet1.get(); }
    void LoadRoundingControls() override;
    void SetUnits(int Value) override;
    void SetLineColor(TColor Value) override;
    void ChangeLineColor(TColor Value) override;
    void ChangeLineStyle(int Value) override;
    void ChangePointStyle(int Value) override;
    void ChangeFillStyle(int Value) override;
    void ChangeLineWidth(int Value) override;
    void ClearStyleChecks(QMenu *theMenu);
    void StylePointText(int StyleIndex, QString &Text) const;
    // The style tree's selection: the sample shows for a style row, whose number becomes the current style.
    void StyleTreeSelectionChanged();
    // The window's file of style sets: the style sets take a new one and read it; the menus are built again.
    void SetInternalStyleFile(const QString &Value);
    TTMSStyle GetTheme() const;
    void SetTheme(TTMSStyle Value);
    // The theme's colours on the window's controls (also on every activation).
    void afsTakeoffChange();
    // The selection colour's swatch: filled with the colour, framed in Outline.
    static QPixmap SelectionColorSwatch(TColor Color, const QColor &Outline);

    // Style mode's handlers.
    void cmbStyleCloseUp();
    void mnuStylesClick();
    void SetStyleLegendVisible(bool Value);
    // Simple mode's handlers.
    void ColorBox1Change();
    void ColorBox1CloseUp();
    void seWidthChange();
    // A style choice may be written to the cell: a count, line or area is measured and no object is edited.
    bool StylesApply() const;
    void cmbLineStyleChange();
    void cmbPointStyleChange();
    void FillStyleDisplay1Change();
    void FillStyleDisplay1ClickBtn();
    void mnuStylesColorClick();
    void mnuStylesFillStyleClick();
    void mnuLineStyleClick();
    void mnuLineStyleItemClick(QAction *Item);
    void mnuPointStyleClick();
    void mnuPointStyleItemClick(QAction *Item);
    void mnuLineWidthClick();
    void mnuLineWidthItemClick(QAction *Item);
    // Rounding.
    void mnuOptLengthRoundingClick();
    void mnuOptLengthRoundingItemClick(QAction *Item);
    void cmbRoundingChange();
    void ApplyRounding(int Code);
    void cbRoundUpClick();
    void ApplyRoundUp(bool Value);
    void mnuOptSelectionColorClick();
    // The palette: shown from the dock's button, hidden from its title's, shrinking away after the pointer went
    // into the drawing.
    void ShowStylePaletteExecute();
    void HideStylePaletteExecute();
    void StartStylePaletteAutoHide();
    void timAutoHideTimer();
    void pnlStylePaletteDockMouseEnter();
    void pnlStylePaletteDockResize();
    void pnlStylePaletteTopClick();
    int WidthDelta() const { return fWidthDelta; }
    // The menu-position -> rounding-code table of the units (English 0,7,1,5,2,3,4,6; metric 0-4).
    static int RoundingCodeOfPosition(int Units, int Position);

protected:
    // The colour dialog with a colour in and the chosen one out; false when cancelled.
    virtual bool ExecuteColorDialog(TColor &Color, int HelpContext);
    // The fill-pattern dialog; false when cancelled.
    virtual bool ExecuteFillDialog(int &Pattern);
    // The style sets' editor; true when accepted.
    virtual bool ExecuteStyleEditor();

private:
    void createStyleTools();
    void createStyleMenus();
    void createStylePalette();
    // The Style toolbar and menu of the mode in use, for an action that shows style tools.
    void showStyleToolbars();
    void showStyleTools();
    // The width the palette panel takes: the scroll-bar width plus the style sets' palette width.
    int stylePaletteWidth() const;
    void placeStylePalette();
    void updateSelectionColorSwatch();
    void buildStyleImages();
    // The messages of the style sets, the legend and the colour dialog go through messageRoute.
    void routeStyleMessages();
    void recalcShown();
    int fWidthDelta = 1;
    // ===== end of style, rounding and palette ======================================================================

    // ===== file print (os_takeoff_multi_print.cpp) ==================================================================
public:
    // The File menu's "Print..." entry: it shows the Print action's caption and state, and its click runs
    // mnuFilePrintClick rather than the action itself (a shortcut given to the action still prints through it).
    QAction *mnuFilePrint = nullptr;
    // Prints as the Print action does, then takes the band off and repaints: the print preview was shown over the
    // drawing, and the band would otherwise be drawn again from where the pointer was before.
    void mnuFilePrintClick();

private:
    // Makes mnuFilePrint; the File menu places it.
    QAction *createFilePrintEntry();
    // ===== end of file print ========================================================================================
};
