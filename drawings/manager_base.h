#pragma once
// The base form of the project and drawing manager: the Project page (report fields, the settings new drawings get)
// and the Drawings page's frame (toolbars, the list area, the selected drawing's scale controls), the exchange
// properties the control form fills and reads back, the "Drawing Manager" settings with the keyboard shortcuts,
// context help and the look of each style. What needs the concrete drawing list or a viewer is left to the
// concrete manager through the virtual operations.

#include "core/screen_const.h"
#include "core/vocabulary.h"
#include "platform/common/exception.h"
#include "platform/uipack/tms_style.h"
#include "platform/vcl/actions.h"
#include "platform/vcl/cursors.h"
#include "platform/vcl/form.h"

#include <QHash>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QScrollArea;
class QTabWidget;
class QToolButton;
class TAdvFormStyler;
class TAdvOfficeRadioGroup;
class TAdvShortcutEditorDlg;
class TFormPosSaver;
class TNXWAdvMessageDlg;
class TNXWAdvRoundingCombo;
class TNXWAdvToolbar;
class TNXWCustomDrawingList;
class TScreenResolutionWatch;

using TOnScaleDrawingEvent = std::function<void(int Units, void *Sender)>;
// Maps an index in place; serves both directions.
using TOnVisibleToAbsoluteEvent = std::function<void(int &Index, void *Sender)>;
using TBrowseDrawingFileEvent = std::function<void(QString &sFileName, int &iPage, int &iResult, bool SingleDrawing,
                                                   bool DrawingManager, void *Sender)>;
using TOnGetShortcutEvent = std::function<void(const QString &AName, int &AShortcut, void *Sender)>;
using TOnResizeTifEvent = std::function<void(double &Multiplier, void *Sender)>;
using TManagerNotifyEvent = std::function<void(void *Sender)>;

// A drawing number outside the manager's lists.
TVXL_DECLARE_EXCEPTION(eManagerIndexError);

// The system's context-help cursor, by the class library's number.
constexpr TCursor crManagerHelp = -20;

class TdlgAdvDwgMgr_Base : public TForm
{
    Q_OBJECT

public:
    explicit TdlgAdvDwgMgr_Base(QWidget *parent = nullptr);
    ~TdlgAdvDwgMgr_Base() override;

    // --- Settings store (slots 1 to 8).
    virtual QString INIFile() const;
    virtual QString INISection() const;
    virtual QString RegKey() const;
    virtual bool UseINI() const;
    virtual void SetINIFile(const QString &Value);
    virtual void SetINISection(const QString &Value);
    virtual void SetRegKey(const QString &Value);
    virtual void SetUseINI(bool Value);

    // --- Operations of the concrete manager (slots 9 to 19).
    int DrawingIndex() const { return fDrawingIndex; }
    virtual void SetDrawingIndex(int Value);
    virtual void RefreshDrawingList() = 0;
    virtual void LoadSelectedDrawing(bool Reload) = 0;
    virtual QString getDrawingInfo(int DrawingNo) const = 0;
    virtual void setDrawingInfo(int DrawingNo, const QString &Value) = 0;
    virtual void EnableDrawingControls(bool Enabled);
    // In context-help mode: opens the topic, ends the mode and answers True; otherwise does nothing.
    virtual bool CheckContextHelp(int HelpContext);
    virtual void ArrangeDrawingToolbars();
    virtual void ArrangeProjectToolbars();
    TColor SelectionColor() const { return FSelectionColor; }
    virtual void SetSelectionColor(TColor Value);
    virtual void Clear() = 0;
    // The caption stays as given.
    void SetDialogCaption(const QString &) {}

    // --- Project properties.
    QString Job() const;
    void SetJob(const QString &Value);
    QString Location() const;
    void SetLocation(const QString &Value);
    QString Measurement() const;
    void SetMeasurement(const QString &Value);
    QString PrintCaption1() const;
    void SetPrintCaption1(const QString &Value);
    QString PrintCaption2() const;
    void SetPrintCaption2(const QString &Value);
    QString PrintCaption3() const;
    void SetPrintCaption3(const QString &Value);
    bool ShowReportTitleDialog() const;
    void SetShowReportTitleDialog(bool Value);
    // Units codes 1, 2, 3.
    int DefaultUnits() const;
    void SetDefaultUnits(int Value);
    int DefaultLengthRounding() const;
    void SetDefaultLengthRounding(int Value);
    bool DefaultRoundUp() const;
    void SetDefaultRoundUp(bool Value);
    // DualScale and UseDualScaleDefault are the one "Use Dual Scales" box.
    bool DualScale() const;
    void SetDualScale(bool Value);
    bool UseDualScaleDefault() const;
    void SetUseDualScaleDefault(bool Value);
    bool DualScaleDefault() const;
    void SetDualScaleDefault(bool Value);
    bool DrawingDualScale() const;
    TNXWCustomDrawingList *DrawingList() const { return fDrawingList; }
    // Reading past the list raises eManagerIndexError; writing at or past the end appends.
    int CellCount(int DrawingNo) const;
    void SetCellCount(int DrawingNo, int Value);
    int CellCountSize() const { return static_cast<int>(fCellCounts.size()); }
    QString DrawingInfo(int DrawingNo) const { return getDrawingInfo(DrawingNo); }
    void SetDrawingInfo(int DrawingNo, const QString &Value) { setDrawingInfo(DrawingNo, Value); }
    bool EmptyCell() const { return fEmptyCell; }
    void SetEmptyCell(bool Value) { fEmptyCell = Value; }
    int HelpContextProject() const { return FHelpContextProject; }
    void SetHelpContextProject(int Value) { FHelpContextProject = Value; }
    int HelpContextDrawing() const { return FHelpContextDrawing; }
    void SetHelpContextDrawing(int Value) { FHelpContextDrawing = Value; }
    TTMSStyle Style() const;
    void SetStyle(TTMSStyle Value);
    // Reads the active page; writing gives the page to open on while "Default Tab" is 0.
    int VisibleTab() const;
    void SetVisibleTab(int Value) { fLastTab = Value; }
    int DefaultTab() const { return fDefaultTab; }
    int CurrentDPI() const { return FCurrentDPI; }

    TOnScaleDrawingEvent OnScaleDrawing;
    TManagerNotifyEvent OnGetDefaults;
    TOnGetShortcutEvent OnGetShortcut;
    TOnVisibleToAbsoluteEvent OnVisibleToAbsolute;
    TOnVisibleToAbsoluteEvent OnAbsoluteToVisible;

    // --- Components.
    QTabWidget *aoPagerManager;
    QWidget *aopProject;
    QWidget *aopDrawings;
    QToolButton *asbManager;
    QWidget *pnlToolbarProject;
    TNXWAdvToolbar *atbSetup;
    TNXWAdvToolbar *atbFinish;
    QToolButton *agbSetup;
    QToolButton *agbOK;
    QToolButton *agbCancel;
    QToolButton *agbHelp;
    QWidget *pnlProject;
    QScrollArea *sbProject;
    // The whole form, scrolled where the screen's free area is smaller than the form's least size.
    QScrollArea *sbForm = nullptr;
    QGroupBox *gbReports;
    QLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6;
    QLineEdit *Edit1, *Edit2, *Edit3, *Edit4, *Edit5, *Edit6;
    QCheckBox *cbShowReport;
    QGroupBox *gbDrawings;
    TAdvOfficeRadioGroup *rgUnits;
    QCheckBox *cbUseDualScales;
    TAdvOfficeRadioGroup *rgDualScales;
    QGroupBox *gbRounding;
    QLabel *lblRounding;
    TNXWAdvRoundingCombo *cmbRounding;
    QCheckBox *cbRoundUp;
    QWidget *pnlToolbarDrawings;
    TNXWAdvToolbar *atbHidden;
    TNXWAdvToolbar *atbDrawing;
    QToolButton *agbShowHidden;
    QToolButton *btnOpenDrawing;
    QToolButton *btnScaleDrawing;
    QWidget *pnlDrawings;
    QWidget *pnlList;
    QWidget *pnlDrawingList;
    QWidget *pnlProperties;
    QLabel *lblScale;
    QCheckBox *cbDualScale;
    QGroupBox *GroupBox3;
    QLabel *Label9;
    TNXWAdvRoundingCombo *cmbRounding_Dwg;
    QCheckBox *cbRoundUp_Dwg;
    TAdvOfficeRadioGroup *rgUnits_Dwg;
    TActionList *ActionList;
    QMenu *apmSetup;
    QAction *mnuResetDefaults;
    QAction *mnuSetToTakeoff;
    QAction *mnuEditShortcuts;
    QAction *mnuTabDefault;
    QAction *mnuTabProject;
    QAction *mnuTabDrawings;
    QMenu *apmFile;
    std::unique_ptr<TAdvShortcutEditorDlg> ShortcutEditorDlg1;
    std::unique_ptr<TNXWAdvMessageDlg> NXWAdvMessageDlg;
    std::unique_ptr<TFormPosSaver> PosSaver;
    TAdvFormStyler *afsManager;

    TAction *actDeleteAll;
    TAction *actUndeleteAll;
    TAction *actOK;
    TAction *actCancel;
    TAction *actScaleDrawing;
    TAction *actHelp;
    TAction *actDefault;

    // The eight shortcuts no action may take, in the editor's order.
    static const std::vector<TShortCut> &ReservedShortcuts();
    // The actions whose shortcut is kept under "<caption> Shortcut": visible, tag 0 to 999.
    QList<TAction *> StoredShortcutActions() const;

    // The context-help switch of the round help buttons.
    void atpManagerHelpClick();
    bool ContextHelpMode() const;
    // The settings section's keys are read into the form (after the saver's own); the concrete manager adds its own.
    virtual void RestoreSettings();
    virtual void SaveSettings();
    void ResolutionChanged(int OldDpi, int NewDpi);
    TScreenResolutionWatch *ResolutionWatch() const { return fResolutionWatch; }

protected:
    // The glow buttons take the form's font whenever it changes (their toolbars give them fonts of their own).
    void changeEvent(QEvent *event) override;
    void Loaded() override;
    bool FormHelp(int helpContext) override;
    void HandleException(const QString &message) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    // Show and close, in the order the Part gives them; the concrete manager extends both.
    virtual void FormShow();
    virtual void FormClose(TCloseAction &Action);
    virtual void PageChanged();
    virtual void ShowAllDrawings();
    virtual void ApplyStyle(TTMSStyle Style);
    virtual void SetToTakeoffWindow();
    // The per-drawing controls of the base form apply to the current drawing only; the concrete manager replaces
    // them.
    virtual void DualScaleClicked();
    virtual void RoundUpClicked();
    virtual void RoundingClosed();
    virtual void UnitsDwgClicked();
    // "Scale...": the control form scales the drawing in the units of the Drawings page.
    virtual void ScaleDrawing();
    // An action ran: in context-help mode its topic opens instead.
    void RunAction(TAction *Action, const std::function<void()> &Handler);
    void SetHelpContext(QObject *Control, int Context);
    int HelpContextOf(QObject *Control) const;
    int ShowMessage(const QString &ACaption, const QString &AMessage, TMsgDlgType ADialogType, TMsgDlgButtons AButtons,
                    int AHelpContext);
    // A group of choices side by side in its columns, each choice whole, under its caption.
    static QSize RadioGroupLeast(const TAdvOfficeRadioGroup *Group);
    // The toolbar fitted around its buttons.
    static void FitToolbar(TNXWAdvToolbar *Bar);
    // A button of a toolbar that follows an action.
    static QToolButton *AddActionButton(TNXWAdvToolbar *Bar, QAction *Action);

    TNXWCustomDrawingList *fDrawingList = nullptr;
    int fLastDrawing = -1;
    std::vector<int> fCellCounts;
    bool fIgnoreLBChange = false;
    int fDrawingIndex = -1;
    bool fEmptyCell = false;
    int FLastDPI = 96;
    int fDualScaleIndex = 0;
    int fUnitsIndex = 0;
    int fUnits_DwgIndex = 0;
    int FCurrentDPI = 96;
    int fDefaultTab = 0;
    int fLastTab = 0;
    int FHelpContextDrawing = 0;
    int FHelpContextProject = 0;
    TColor FSelectionColor = 0;
    bool fLoading = false;
    // The round button that switches context help on and off: a click on it in help mode only ends the mode.
    QPointer<QWidget> fHelpToggle;

private:
    void createProjectPage();
    void createDrawingsPage();
    void createActions();
    void createMenus();
    void wireControls();
    void PosSaverRestoring();
    void PosSaverSaving();
    void projectPanelResized();
    // The least width of the project page's groups: every row they hold whole.
    int projectGroupsLeast() const;
    // The project page's least size: both its groups whole.
    void fitProjectPage();
    // The window made as large as the project page asks for, as far as the screen allows.
    void growForProjectPage();
    void setContextHelpMode(bool On);
    void tabDisplayChosen(int Tag);
    // A click while the help cursor is on: the topic of the clicked control (or of its nearest parent with one).
    bool helpClick(QWidget *Control);

    QHash<QObject *, int> fHelpContexts;
    TScreenResolutionWatch *fResolutionWatch = nullptr;
    bool fHelpFilterInstalled = false;
};
