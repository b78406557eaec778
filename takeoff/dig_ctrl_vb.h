#pragma once
// The first level of the takeoff window: what every kind of takeoff shares whatever shows the drawing. It turns
// digitized points into point lines of the draw list's current cell (counts, continuous and section lines, areas
// with negative parts, three-point arcs, circles and rectangles, comments, highlights), keeps the prompt and the
// measured quantity in step, and runs the window modally. The levels above supply the drawing, the run flag and the
// prompt line through the abstract operations.

#include "core/draw_list.h"
#include "core/vocabulary.h"
#include "platform/uipack/tms_style.h"
#include "platform/vcl/actions.h"
#include "platform/vcl/form.h"
#include "platform/vcl/notify_event.h"
#include "platform/vcl/window_message.h"

#include <QFont>
#include <QMargins>
#include <QStringList>

#include <memory>

class QHBoxLayout;
class TFlowLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QStatusBar;
class QToolButton;
class TAdvToolBar;
class TNXWAdvMessageDlg;
class TNXWAdvStyleSet;
class TNXWAdvAnnotateDlg;
class TNXWCustomDrawingList;
class TScreenResolutionWatch;

// The room a takeoff-window bar leaves around the fields it holds.
inline const QMargins kBarPadding{4, 2, 4, 2};
// Between the controls of a bar that lays its controls out in rows.
inline constexpr int kBarSpacing = 6;

// Posted after the second scale (or deskew) point: ends input once pending events ran.
constexpr QEvent::Type WM_EndInput = MessageEventType(WM_USER + 13);
// Restores the style legend and the tool windows once pending events ran (posted with wParam 1 by the window itself).
constexpr QEvent::Type WM_RestoreTools = MessageEventType(WM_USER + 102);

class TRestoreToolsEvent : public QEvent
{
public:
    explicit TRestoreToolsEvent(int WParam) : QEvent(WM_RestoreTools), WParam(WParam) {}
    const int WParam;
};

class TfrmAdvDigCtrl_VB : public TForm
{
    Q_OBJECT

public:
    explicit TfrmAdvDigCtrl_VB(QWidget *parent = nullptr);
    ~TfrmAdvDigCtrl_VB() override;

    TNXWCustomDrawList *DrawList() const { return fDrawList; }
    void SetDrawList(TNXWCustomDrawList *Value) { fDrawList = Value; }

    // --- virtual operations the levels above override, in the order the levels rely on --------------------------
    // Those the style tools, the palette and the settings give their meaning do nothing here until those land.

    virtual void SetRegKey(const QString &Value) { fRegKey = Value; }
    virtual void UpdateStylePaletteDock() {}
    // The style sets the window's styles are picked from (owned by the window), none at this level.
    virtual TNXWAdvStyleSet *StyleSets() const { return nullptr; }
    virtual bool UseStyles() const = 0;
    virtual void SetUseStyles(bool) {}
    virtual int Style() const = 0;
    virtual QString DrawingData() const = 0;
    virtual QString DrawingName() const = 0;
    virtual TNXWCustomDrawingList *DrawingList() const = 0;
    virtual void SetStyle(int Value) = 0;
    virtual void SetAllCells(bool Value);
    virtual void UpdateTakeoffActions();
    TTabletAction TabletAction() const { return fTabletAction; }
    virtual void SetTabletAction(TTabletAction Value);
    virtual void SetFirstPoint(bool) {}
    virtual bool GetFirstPoint() = 0;
    virtual void SetLastButtonAction(TButtonAction) {}
    virtual TButtonAction GetLastButtonAction() { return ba_NoAction; }
    virtual bool GetTabletOpen() { return fTabletOpen; }
    virtual void SetTabletOpen(bool Value);
    virtual void SetTakeoffCurrent(bool Value) { SetAllCells(!Value); }
    virtual int CalcAreaShow(bool ShowErrors);
    virtual int CalcSecLengthShow();
    virtual int CalcContLengthShow();
    virtual void MoveSelectedPointTo(double, double) {}
    virtual void AddAnnotationPoint(double X, double Y);
    virtual void ApplyCellStyle() = 0;
    virtual void ShowStyleName() {}
    virtual void StyleSelectionChanged() {}
    virtual void AddCountPoint(double X, double Y);
    virtual void AddNegCountPoint(double X, double Y);
    virtual void AddMovePoint(double X, double Y);
    virtual void AddLinePoint(double X, double Y);
    virtual int BeginTakeoff() = 0;
    virtual void TabletStatusHook() = 0;
    virtual void FinishFunction() = 0;
    virtual bool OpenTabletContext() { return true; }
    virtual bool EnableTabletInput(bool) { return false; }
    virtual void SetLineColor(TColor Value);
    virtual void SetUnits(int Value);
    virtual void LoadRoundingControls();
    virtual void ShowPrompt(const QString &Prompt) = 0;
    virtual void AddTakeoffPoint(double X, double Y, bool Closing);
    virtual double RoundLength(double x);
    virtual void SetDrawAction(TDrawAction Value);
    virtual bool SelectStyle(int) { return false; }
    virtual int ShowTakeoffModal();
    virtual void SetCursorPoint(double X, double Y);
    virtual void RedrawTakeoffs() = 0;
    virtual void ChangeLineColor(TColor Value);
    virtual void SetNegative(bool v);
    virtual void ChangeLineStyle(int Value);
    virtual void ChangePointStyle(int Value);
    virtual void ChangeFillStyle(int Value);
    virtual void ChangeLineWidth(int Value);
    virtual void LoadStyleControls() { LoadRoundingControls(); }
    virtual void SetINIFile(const QString &Value) { fINIFile = Value; }
    virtual void SetUseRegistry(bool Value) { fUseRegistry = Value; }
    virtual void SetINISection(const QString &Value) { fINISection = Value; }
    virtual void PrepareShow();
    // In help mode: opens the topic of the context, leaves help mode and answers true (the caller then does not act).
    virtual bool HelpContextClick(int Context);
    virtual TNXWRealPoint SnapPoint(double X, double Y, bool Closing, TTabletAction Action) = 0;
    virtual void ToggleSelectObject();
    virtual void SetSelectionColor(TColor Value);
    virtual void get_CellInfo(const QString &Cell, QString &DwgName, QString &CellType, TColor &LineColor,
                              bool &NewCell, int &Drawing_Index) = 0;
    virtual double ReScale();
    virtual int StartFunction(const QString &sCaption, TTabletAction tAction);

    bool AllCells() const;
    bool TakeoffCurrent() const { return !AllCells(); }
    int Units() const;
    QString RegKey() const { return fRegKey; }
    QString INIFile() const { return fINIFile; }
    QString INISection() const { return fINISection; }
    bool UseRegistry() const { return fUseRegistry; }
    int LastDPI() const { return FLastDPI; }
    void SetLastDPI(int Value) { FLastDPI = Value; }
    int CurrentDPI() const { return FCurrentDPI; }

    // Help mode: the next click on a control or action shows its help topic instead of acting.
    bool HelpMode() const;
    void SetHelpMode(bool Value);

    TNotifyEvent OnHelpAbout, OnHelpIndex, OnHelpContents, OnHelpDigitizerInfo;

    void AddNegMovePoint(double X, double Y);
    void AddClosePoint(double X, double Y);
    void ReCalculate(TTabletAction tAction);
    // Empty when the takeoff may end; otherwise the text, already shown.
    QString CheckTakeoffComplete();

    // The word the "Invalid Cell" question uses for an action.
    static QString GetActionWord(TTabletAction Action);
    static QString InvalidCellText(TTabletAction CellKind, TTabletAction Wanted);
    // The prompt for the next point; false when the prompt stays as it is.
    static bool PromptFor(TTabletAction Action, TDrawAction Value, QString &Prompt);
    // "Complete the ... before ending the takeoff." for a shape in progress, empty otherwise.
    static QString ShapeIncompleteText(TDrawAction Last);
    // The scale and factor label texts of a draw list.
    static void ScaleLabelTexts(const TNXWCustomDrawList &List, QString &ScaleText, QString &FactorText);

    // The comment dialog: the concrete window fills it before a comment point, Edit Annotation runs it.
    TNXWAdvAnnotateDlg *AnnotateDlg() const { return fAnnotateDlg.get(); }

    // --- action handlers ----------------------------------------------------------------------------------------

    void actArcExecute();
    void actCircleExecute();
    void actRectangleExecute();
    void actNegativeExecute() { SetNegative(true); }
    void actPositiveExecute() { SetNegative(false); }
    virtual void actCloseArea_EndLineExecute();
    void actHighlightExecute();
    void actResumeDrawingExecute() { EnableTabletInput(true); }
    virtual void actDeleteAllExecute();
    virtual void actDeleteLastExecute();
    void actToDelSelObjExecute();
    // False when the takeoff may not end yet (its message was shown); the window stays open.
    virtual bool actCloseExecute();
    virtual void actCancelExecute();
    void actTOEditExecute();
    void popViewPopup();
    void actTOHelpExecute();
    // The main menu opens: in help mode its own topic instead; with Shift held the hidden "1200 X 900" entry shows.
    void apmMainPopup(Qt::KeyboardModifiers Modifiers);
    // Posts WM_USER+102 with this wParam.
    void PostRestoreTools(int WParam = 0);
    void popMoveClick();
    void popCancelClick();
    // The topic of a toolbar's compact window asked for in help mode.
    static constexpr int kCompactToolbarHelpContext = 6760;

    TActionList *alMain;
    TAction *actCloseArea_EndLine, *actDeleteLast, *actDeleteAll, *actResumeDrawing, *actArc, *actCircle,
        *actRectangle, *actNegative, *actPositive, *actAnnotate, *actHighlight, *actStopTakeoff, *actSelectObject,
        *actTOEdit, *actToDelSelObj, *actToDeleteInvalid, *actClose, *actCancel, *actViewTakeoffAll,
        *actViewTakeoffCurrent, *actTOHelp;

    QMenuBar *mnuMain;
    QMenu *mnuEdit, *mnuView, *mnuOptions, *mnuHelp;
    // View > "Takeoff": All and Current (the later levels add their choices to it).
    QMenu *mnuViewTakeoff;
    // The Menu toolbar's drop-down: the menus again, and the hidden size entry.
    QMenu *apmMain;
    QAction *mnu1200X900, *mnuHelpAbout, *mnuHelpContents, *mnuHelpIndex, *mnuHelpDigitizerInfo;
    // The ribbon's help button: switches help mode.
    QToolButton *btnHelpMode;
    // The drawing's pop-up menu; the entries after Select Object serve select-object mode.
    QMenu *popView;
    QAction *popMove, *popCancel;
    TAdvToolBar *atbMenu, *atbMeasurement, *atbScale, *atbTakeoff, *atbRounding, *atbView, *atbFinish;
    // The menu button: the ribbon's File button, opening the main menu.
    QToolButton *agbMainMenu = nullptr;
    // Runs Negative, or Positive while the next run is negative.
    QToolButton *btnNegative;
    QLineEdit *edtCount, *edtLength, *edtArea;
    QLabel *lblLength, *lblArea, *Label3, *Label4;
    QStatusBar *sbInfo, *sbDigitizer;
    QWidget *pnlMain;
    // "Show Rounding Toolbar": the Rounding toolbar shows for line and area takeoffs.
    bool FatbRoundingVisible = true;
    // Options the setup dialog and the print preview exchange with the window through the takeoff adapter.
    bool FastMode = false;
    bool OnlyShowTitleNew = false;
    bool ShowStylePalette = false;
    bool AutoHideStylePalette = true;
    QString StyleFile, InternalStyleFile;
    TTMSStyle Theme = tsCustom;

protected:
    // Every message of the window goes through here (its message dialog); answers the modal result.
    virtual int MessageDlg(const QString &Caption, const QString &Text, TMsgDlgType Type, TMsgDlgButtons Buttons,
                           int HelpContext);
    bool event(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;
    void changeEvent(QEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    // Keeps the tool bars' rows within what leaves the drawing half of the window's height.
    void limitToolbarRows();
    // A toolbar's compact window opened: in help mode it is closed again and the toolbars' topic shown.
    void atbFinishCompactShow(TAdvToolBar *Bar);
    // Runs the handler of an action unless help mode takes the click for the action's help.
    void OnExecute(TAction *Action, std::function<void()> Handler);
    // The style legend and the tool windows: hidden while minimised, back on restore and on WM_USER+102 (1).
    virtual void HideToolWindows() {}
    virtual void RestoreToolWindows() {}
    // The help context of a toolbar, status bar, control or action; the window's own when it has none.
    int HelpContextOf(const QObject *Control) const;
    // The screen resolution changed under the window.
    virtual void ResolutionChanged(int OldDpi, int NewDpi);
    TScreenResolutionWatch *ResolutionWatch() const { return fResolutionWatch; }
    // Points of the run still open at the end of the cell.
    int openRunPoints() const;
    int pointCount() const;
    // A toolbar added to the ribbon after the others; one that keeps its buttons never goes compact.
    TAdvToolBar *AddToolBar(const QString &Caption, int HelpContext, bool KeepsButtons = false);

    double fFirst_X = 0, fFirst_Y = 0;
    bool fTabletOpen = false;
    bool fbtnBusy = false;
    bool fEndingHighlight = false;
    bool fInhibitChanges = false;
    TTabletAction fTabletAction = taNone;
    TTabletAction fSavedTabletAction = taNone;
    bool fEndInputPending = false;
    QString fRegKey, fINIFile, fINISection;
    bool fUseRegistry = false;
    int FLastDPI = 96;
    int FCurrentDPI = 96;

private:
    void createActions();
    void createControls();
    void createPopup();
    void createFrame();
    bool isLineOrArea() const { return fTabletAction == taContLine || fTabletAction == taArea; }
    bool shapeTool() const
    {
        return fTabletAction == taContLine || fTabletAction == taArea || fTabletAction == taHighlight;
    }
    // The shape step that takes this point, or false when no shape is in progress.
    bool addShapePoint(double X, double Y);
    void addRunPoint(double X, double Y, bool Closing);
    void addHighlightPoint(double X, double Y, bool Closing);
    void addSectionPoint(double X, double Y);
    void showLineLength(int index, bool negative);
    void deleteLastLineOrArea();
    void recalcAfterDelete();
    void showScaleLabels();
    void formClose();

    TNXWCustomDrawList *fDrawList = nullptr;
    TNXWAdvMessageDlg *fMessageDlg;
    std::unique_ptr<TNXWAdvAnnotateDlg> fAnnotateDlg;
    TScreenResolutionWatch *fResolutionWatch = nullptr;
    // The tool bars, row after row as the window's width allows.
    TFlowLayout *fRibbon = nullptr;
};
