#pragma once
// The second level of the takeoff window: the first level made into an on-screen takeoff. Pointer events of the
// viewer become points (a fresh press, or tracing with the button held), the rubber band and the live "Current:"
// length follow the pointer with angle or grid snap, a known distance sets the scale, a deskew takes two points, and
// the snap, cursor and zoom controls of the window work. The concrete window supplies the viewer through the
// abstract operations.

#include "core/geometry.h"
#include "takeoff/dig_ctrl_vb.h"
#include "platform/uipack/controls.h"
#include "platform/uipack/edits.h"
#include "platform/vcl/cursors.h"
#include "takeoff/rubber_band.h"

#include <QSize>

#include <functional>
#include <optional>

class QComboBox;
class TNXWAdvDrawListOS;
class TNXWCustomViewer;
class TdlgAdvScaleDist;
class TMemIniFile;

// The takeoffs are redrawn and the snap status refreshed.
constexpr QEvent::Type WM_RedrawTakeoffs = MessageEventType(WM_USER + 100);
// The scale prompt, once the window is on screen.
constexpr QEvent::Type WM_ScalePrompt = MessageEventType(WM_USER + 101);

// Asks whether a rotated or resized drawing is to be saved on close: 6 Yes, 7 No, anything else stays in the window.
using TSaveDrawingPromptEvent = std::function<int(bool &AlwaysSave, bool &ShowAgain)>;

// What the point sound plays for each SoundAction 1-7 (8 is SoundFile).
QString TakeoffSoundAlias(int SoundAction);

// The largest quantity a measurement field shows whole, and the width that takes in the field's font.
// The least size the takeoff window is designed for; on a smaller screen, the screen's free area.
constexpr QSize kTakeoffWindowLeast(640, 480);

QString LargestMeasurementText();
int MeasurementFieldWidth(const QWidget *Field);

class TfrmAdvOSTakeoff_Base : public TfrmAdvDigCtrl_VB
{
    Q_OBJECT

public:
    explicit TfrmAdvOSTakeoff_Base(QWidget *parent = nullptr);
    ~TfrmAdvOSTakeoff_Base() override;

    // --- virtual operations this level adds, in order ------------------------------------------------------------
    virtual void ChangeMouseAction(TOSMouseAction A) { fMouseAction = A; }
    virtual void AngleSnapChanged();
    virtual void GridSnapChanged();
    virtual void RubberBandOff();
    virtual void ViewChanged() { UpdateSnapStatus(); }
    virtual void UpdateMouseAction();
    virtual void SelectMouseTool(TAction *Action, TOSMouseAction MouseAction, int Tool);
    virtual QString FileName() const = 0;
    virtual int PageNo() const = 0;
    virtual bool DrawingLoaded() const = 0;
    virtual int DPI() const = 0;
    virtual bool CADScaling() const { return false; }
    virtual int DrawingIndex() const = 0;
    virtual void SetDrawingIndex(int Value) = 0;
    virtual void UpdateSnapStatus();
    virtual void SnapAndBand(TNXWRealPoint &P, double X, double Y);
    virtual void ShowDrawingInfo() = 0;
    virtual int StartScale();
    virtual void RestoreDrawingZoom() = 0;
    virtual void WaitForDrawing() = 0;
    virtual void PrepareViewOptions() = 0;
    virtual void RestoreTakeoffCursor() = 0;
    virtual double DrawingScale() const = 0;
    virtual bool EnableAcrobat() const = 0;
    virtual TNXWRealPoint ScreenToDrawing(int X, int Y) = 0;
    virtual void DeskewByPoints(const RXYCoord &P1, const RXYCoord &P2) = 0;
    virtual bool SaveDrawingChanges() = 0;
    virtual void UpdateViewActions() = 0;
    virtual bool CanSaveDrawing() = 0;
    virtual bool IsResizedRaster() = 0;
    virtual bool SnapEntityPoint() const = 0;
    virtual void SetSnapEntityPoint(bool Value) = 0;
    virtual void RestoreEntityOptions() = 0;
    virtual int BrowseDrawingFile(QString &sFileName, int &iPage, bool SingleDrawing, bool DrawingManager) = 0;
    virtual bool DoReplaceDrawing() = 0;
    virtual void doRestoretoFullSize() = 0;
    virtual bool IsSameDrawingType(int &) { return true; }
    virtual bool LoadBlank(const QString &sFileName, const QString &sBlankName, int iPage) = 0;
    virtual bool LoadDrawingFile(const QString &sFileName, int iPage, bool bPreview) = 0;
    virtual bool LoadDrawing(const QString &sFileName, int iPage) = 0;

    // --- first-level operations given their on-screen meaning ----------------------------------------------------
    void SetFirstPoint(bool Value) override { fFirstPoint = Value; }
    bool GetFirstPoint() override { return fFirstPoint; }
    void SetLastButtonAction(TButtonAction Value) override { fLastButtonAction = Value; }
    TButtonAction GetLastButtonAction() override { return fLastButtonAction; }
    int BeginTakeoff() override;
    void TabletStatusHook() override {}
    void FinishFunction() override;
    void AddTakeoffPoint(double X, double Y, bool Closing) override;
    void ShowPrompt(const QString &Prompt) override;
    int CalcSecLengthShow() override;
    int CalcContLengthShow() override;
    void UpdateTakeoffActions() override;
    void LoadStyleControls() override;
    void PrepareShow() override;
    int StartFunction(const QString &sCaption, TTabletAction tAction) override;
    void SetUnits(int Value) override;
    bool OpenTabletContext() override;
    void ToggleSelectObject() override;

    // --- pointer input ---------------------------------------------------------------------------------------
    // The one entry of pointer events: ba_Point while the left button is down, ba_NoButton when no button is.
    void HandleTakeoffButton(TButtonAction Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void SetBandStart(const TNXWRealPoint &P) { fRubberBand = P; }
    TNXWRealPoint BandStart() const { return fRubberBand; }
    // The pointer on the chosen angle ray or grid node from the band start (the snap arithmetic of snap_math.h);
    // the pointer itself when neither is chosen.
    TNXWRealPoint SnapToAngleOrGrid(double X, double Y);
    // The count of band segments for the action (see the rubber band).
    int BandCount() const;

    // --- the end of input -------------------------------------------------------------------------------------
    bool actCloseExecute() override;
    void actCancelExecute() override;
    void actCloseArea_EndLineExecute() override;
    void actDeleteAllExecute() override;
    void actDeleteLastExecute() override;
    void PlayTakeoffSound();

    // The index of the drawing of this file and page in the drawing list, -1 when it is not there.
    int IsAlreadyOpened(const QString &AFileName, int APage) const;
    // The file is the window's current drawing and it is loaded.
    bool TestDrawingFile(const QString &sFileName) const { return sFileName == FileName() && DrawingLoaded(); }

    // --- controls -----------------------------------------------------------------------------------------------
    int CursorStyle() const;
    void SetCursorStyle(int Value);
    // The cursor of the checked cursor action, remembered as the takeoff cursor.
    void ApplyCursorAction();
    int SnapAngle() const;
    void SetSnapAngle(int Value) { fSnapAngle = Value; }
    int SnapGrid() const;
    void SetSnapGrid(int Value) { fSnapGrid = Value; }
    // The index stored by the setters (the list is set from it when the next takeoff starts).
    int StoredSnapAngle() const { return fSnapAngle; }
    int StoredSnapGrid() const { return fSnapGrid; }
    // The Snap Angle or Snap Grid sub-menu opens: its entries show the list's choice.
    void UpdateSnapMenu(QMenu *Menu, QComboBox *List);
    void mnuOptionsPopup();
    TOSMouseAction MouseAction() const { return fMouseAction; }
    double MoveDelta() const { return fMoveDelta; }
    void SetMoveDelta(double Value) { fMoveDelta = Value; }
    double Skew() const { return FSkew; }
    TNXWCustomViewer *SelectedViewer() const { return fSelectedViewer; }
    void SetSelectedViewer(TNXWCustomViewer *Value) { fSelectedViewer = Value; }
    TNXWRubberband &Rubberband() { return NXWRubberband; }
    // The engine as this level uses it (the concrete window's on-screen draw list); nullptr without one.
    TNXWAdvDrawListOS *OSDrawList() const;

    // This level's keys of the window's settings section, read after the first level's and written after them.
    // Nothing is written before they were read once.
    void RestoreBaseSettings(const TMemIniFile &Ini, const QString &Section);
    void SaveBaseSettings(TMemIniFile &Ini, const QString &Section) const;
    bool BaseSettingsRestored() const { return fBaseSettingsRestored; }
    bool EnableScrollBars() const;
    bool TakeoffSelection() const;
    void SetTakeoffSelection(bool Value);
    void SetAllCells(bool Value) override;
    // The view buttons' down states and the engine's AllCells and SelectedCells, from the three view checks.
    void UpdateViewTakeoffButtons();

    // --- the engine's drawing and cell queries, for the adapter; neutral answers without an engine -------------
    QString extFileName(const QString &SRC) const;
    QString getFullDrawingName(const QString &SRC) const;
    QString getDrawing_Page(int iDwg) const;
    // Adds the drawing when the list does not hold it yet.
    void setFileInfo(const QString &FileName, int Page);
    void getFileInfo(const QString &SRC, QString &PrintFileName, int &Page, int &Rotation) const;
    using TfrmAdvDigCtrl_VB::get_CellInfo;
    void get_CellInfo(const QString &SRC, QString &Scale, QString &DwgName, QString &CellType, TColor &LineColor,
                      bool &NewCell, int &Drawing_Index) const;
    void get_ScaleInfo(const QString &SRC, QString &Scale, int &Units, double &Factor, bool &NewCell) const;
    bool IsNewCell(const QString &SRC) const;
    void InitDrawingData();
    void DrawingInfo() { ShowDrawingInfo(); }
    // Help > "&Drawing Info...".
    virtual void mnuHelpDrawingInfo1Click() { ShowDrawingInfo(); }

    bool ShowClosePrompt = true;
    bool MultiPreview = false;
    bool SuppressLoadMessages = false;
    bool SuppressAcrobat = false;
    bool SuppressAcceptDrawing = false;
    bool SuppressScaleMessage = false;
    QString DrawingFilePath;
    QString DefaultDrawingFilePath;
    bool AlwaysSaveChanges = false;
    bool ShowSnapToolbar = false;
    bool ShowViewToolbar = true;
    bool ScalePrompt = true;
    int SoundAction = 0;
    QString SoundFile;
    TSaveDrawingPromptEvent OnSaveDrawingPrompt;

    // Framed by painting over its frame, not by a style sheet: its size stays the same under every theme.
    TAdvEdit *edtCurrent;
    QLabel *lblCurrent;
    TAdvToolBar *atbSnap, *atbZoom, *atbDrawing;
    QToolButton *btnViewTakeoffAll = nullptr, *btnViewTakeoffCurrent = nullptr, *btnViewTakeoffSelection = nullptr;
    QAction *mnuStatusBar = nullptr;
    QAction *mnuHelpDrawingInfo1 = nullptr;
    TAdvComboBox *cmbAngle, *cmbGrid;
    QMenu *mnuSnapAngle, *mnuSnapGrid, *mnuCursor, *mnuZoom, *mnuDrawing;
    TAction *actZoom, *actZoomSelection, *actZoomMax, *actPan, *actZoomPanOff, *actScrollBars, *actFileSave,
        *actFileSaveAs, *actViewTakeoffSelection, *actCursorShadowCross, *actCursorThinCross, *actCursorCrossBox;

protected:
    bool event(QEvent *e) override;
    // End stops the takeoff with OK (its action is hidden, so its shortcut does not reach it).
    void keyPressEvent(QKeyEvent *e) override;
    // The scale from the two points of a known distance; false when the points were dropped to take new ones.
    bool ScaleFromKnownDistance();
    void DeskewCompletion();
    // Shows the known-distance dialog modally and answers its modal result.
    virtual int ShowDistanceDialog(TdlgAdvScaleDist &Dialog);
    void ScalePromptMessage();
    void DrawRubberBand(const TNXWRealPoint &P, bool Snap);

    TOSMouseAction fMouseAction = osm_None;
    TButtonAction fButton = ba_NoAction;
    TButtonAction fLastButtonAction = ba_NoAction;
    bool fFirstPoint = true;
    // Where the last traced point was taken; none before the first press of a run.
    std::optional<TNXWRealPoint> fOldPoint;
    double fMoveDelta = 10.0;
    TNXWRealPoint fRubberBand;
    bool fScrolling = false;
    bool fMouseBusy = false;
    bool fIgnoreViewChanges = false;
    double FSkew = 0;
    int fScaleState = 0;
    int fSnapAngle = 0, fSnapGrid = 0;
    TCursor fLastCursor = 1782;
    TNXWCustomViewer *fSelectedViewer = nullptr;
    TNXWRubberband NXWRubberband;
    bool fDestroying = false;
    bool fBaseSettingsRestored = false;

private:
    void createLevel();
    void fillGridList(int Units);
    void zoomActionExecute(TAction *Action);
    bool closeSaveQuestion();
    QString snapText() const;
};
