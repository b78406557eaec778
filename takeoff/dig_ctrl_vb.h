#pragma once
// The first level of the takeoff window: what every kind of takeoff shares whatever shows the drawing. It turns
// digitized points into point lines of the draw list's current cell (counts, continuous and section lines, areas
// with negative parts, three-point arcs, circles and rectangles, comments, highlights), keeps the prompt and the
// measured quantity in step, and runs the window modally. The levels above supply the drawing, the run flag and the
// prompt line through the abstract operations.

#include "core/draw_list.h"
#include "core/vocabulary.h"
#include "platform/vcl/actions.h"
#include "platform/vcl/form.h"
#include "platform/vcl/window_message.h"

#include <QFont>
#include <QStringList>

#include <memory>

class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QStatusBar;
class QToolButton;
class TAdvToolBar;
class TNXWAdvMessageDlg;
class TNXWAdvAnnotateDlg;

// Posted after the second scale (or deskew) point: ends input once pending events ran.
constexpr QEvent::Type WM_EndInput = MessageEventType(WM_USER + 13);

class TfrmAdvDigCtrl_VB : public TForm
{
    Q_OBJECT

public:
    explicit TfrmAdvDigCtrl_VB(QWidget *parent = nullptr);
    ~TfrmAdvDigCtrl_VB() override;

    TNXWCustomDrawList *DrawList() const { return fDrawList; }
    void SetDrawList(TNXWCustomDrawList *Value) { fDrawList = Value; }

    // --- virtual operations the levels above override -----------------------------------------------------------

    virtual void UpdateTakeoffActions();
    TTabletAction TabletAction() const { return fTabletAction; }
    virtual void SetTabletAction(TTabletAction Value);
    virtual void SetFirstPoint(bool) {}
    virtual bool GetFirstPoint() = 0;
    virtual void SetLastButtonAction(TButtonAction) {}
    virtual TButtonAction GetLastButtonAction() { return ba_NoAction; }
    virtual bool GetTabletOpen() { return fTabletOpen; }
    virtual void SetTabletOpen(bool Value);
    virtual int CalcAreaShow(bool ShowErrors);
    virtual int CalcSecLengthShow();
    virtual int CalcContLengthShow();
    virtual void MoveSelectedPointTo(double, double) {}
    virtual void AddAnnotationPoint(double X, double Y);
    virtual void AddCountPoint(double X, double Y);
    virtual void AddNegCountPoint(double X, double Y);
    virtual void AddMovePoint(double X, double Y);
    virtual void AddLinePoint(double X, double Y);
    virtual int BeginTakeoff() = 0;
    virtual void TabletStatusHook() = 0;
    virtual void FinishFunction() = 0;
    virtual bool OpenTabletContext() { return true; }
    virtual bool EnableTabletInput(bool) { return false; }
    virtual void ShowPrompt(const QString &Prompt) = 0;
    virtual void AddTakeoffPoint(double X, double Y, bool Closing);
    virtual double RoundLength(double x);
    virtual void SetDrawAction(TDrawAction Value);
    virtual int ShowTakeoffModal();
    virtual void SetCursorPoint(double X, double Y);
    virtual void RedrawTakeoffs() = 0;
    virtual void SetNegative(bool v);
    virtual void PrepareShow();
    virtual void ToggleSelectObject();
    virtual double ReScale();
    virtual int StartFunction(const QString &sCaption, TTabletAction tAction);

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
    void actCloseArea_EndLineExecute();
    void actHighlightExecute();
    void actResumeDrawingExecute() { EnableTabletInput(true); }
    void actDeleteAllExecute();
    void actDeleteLastExecute();
    void actToDelSelObjExecute();
    // False when the takeoff may not end yet (its message was shown); the window stays open.
    bool actCloseExecute();
    void actCancelExecute();
    void actTOEditExecute();
    void popViewPopup();
    void popMoveClick();
    void popCancelClick();

    TActionList *alMain;
    TAction *actCloseArea_EndLine, *actDeleteLast, *actDeleteAll, *actResumeDrawing, *actArc, *actCircle,
        *actRectangle, *actNegative, *actPositive, *actAnnotate, *actHighlight, *actStopTakeoff, *actSelectObject,
        *actTOEdit, *actToDelSelObj, *actToDeleteInvalid, *actClose, *actCancel, *actViewTakeoffAll,
        *actViewTakeoffCurrent, *actTOHelp;

    QMenuBar *mnuMain;
    QMenu *mnuEdit, *mnuView, *mnuOptions, *mnuHelp;
    // The drawing's pop-up menu; the entries after Select Object serve select-object mode.
    QMenu *popView;
    QAction *popMove, *popCancel;
    TAdvToolBar *atbMeasurement, *atbScale, *atbTakeoff, *atbRounding, *atbView, *atbFinish;
    // Runs Negative, or Positive while the next run is negative.
    QToolButton *btnNegative;
    QLineEdit *edtCount, *edtLength, *edtArea;
    QLabel *lblLength, *lblArea, *Label3, *Label4;
    QStatusBar *sbInfo, *sbDigitizer;
    QWidget *pnlMain;

protected:
    // Every message of the window goes through here (its message dialog); answers the modal result.
    virtual int MessageDlg(const QString &Caption, const QString &Text, TMsgDlgType Type, TMsgDlgButtons Buttons,
                           int HelpContext);
    bool event(QEvent *e) override;

    double fFirst_X = 0, fFirst_Y = 0;
    bool fTabletOpen = false;
    bool fbtnBusy = false;
    bool fEndingHighlight = false;
    bool fInhibitChanges = false;
    TTabletAction fTabletAction = taNone;
    TTabletAction fSavedTabletAction = taNone;
    bool fEndInputPending = false;

private:
    void createActions();
    void createControls();
    void createPopup();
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
    int pointCount() const;
    // Points of the run still open at the end of the cell.
    int openRunPoints() const;
    void formClose();

    TNXWCustomDrawList *fDrawList = nullptr;
    TNXWAdvMessageDlg *fMessageDlg;
    std::unique_ptr<TNXWAdvAnnotateDlg> fAnnotateDlg;
};
