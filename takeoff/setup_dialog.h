#pragma once
// The options window, "Tallyvane XL Setup": six pages (Options, Project, Takeoff Window, Reports, Styles, Themes)
// and a button column that moves onto whichever page is shown. The dialog changes nothing in the running program by
// itself except the style list it edits, the style backup file, a restored style file and two keys of the print
// preview: every option travels through its properties, which its owner sets before showing it and reads after OK.
//
// TdlgAdvSetup_Base holds what every takeoff engine shares; TdlgAdvOSSetup_V4 adds the on-screen options of the
// "Takeoff Window" page and is the dialog that runs.

#include <QLabel>
#include <functional>

#include "ui/base_dialog.h"
#include "ui/message_dialog.h"

class QLineEdit;
class QListWidget;
class QTabWidget;
class QToolButton;
class TAdvSpinEdit;
class TfrmAdvStyleSet;
class TImageList;
class TNXWAdvColorLookup;
class TNXWAdvComboBox;
class TNXWAdvOfficeCheckBox;
class TNXWAdvOfficeRadioButton;
class TNXWAdvOfficeRadioGroup;
class TNXWAdvRoundingCombo;
class TSelectColorDlg;
class TStyleStringList;

// The user picked another style file: the handler loads it and hands back its style list (not owned by the dialog).
using TStyleFileChangeEvent =
    std::function<void(const QString &NewStyleFile, TStyleStringList *&NewSetList, void *Sender)>;
// Asked with a path before it is used; Mapped receives the path to use.
using TOnMapRedirect = std::function<void(const QString &Redirect, QString &Mapped, void *Sender)>;

// Pages by index.
enum TSetupPage { spOptions, spProject, spTakeoffWindow, spReports, spStyles, spThemes };

// The rows of the Themes page: the theme number each row stands for (its text is the number's ThemeName).
extern const int SetupThemeRows[10];
// The row of a theme number; the "Windows 10" row for a number no row stands for.
int SetupThemeRowOf(int Theme);

class TdlgAdvSetup_Base : public TdlgAdvBaseNP
{
    Q_OBJECT

public:
    explicit TdlgAdvSetup_Base(QWidget *parent = nullptr);
    ~TdlgAdvSetup_Base() override;

    // --- Options
    bool AutomaticV5Conversion() const;
    void SetAutomaticV5Conversion(bool Value);
    bool FastMode() const;
    void SetFastMode(bool Value);
    bool UseStyles() const;
    void SetUseStyles(bool Value);
    bool ShareStyles() const;
    void SetShareStyles(bool Value);
    bool AllowWriting() const;
    void SetAllowWriting(bool Value);
    QString StyleFile() const;
    void SetStyleFile(const QString &Value);
    bool SuppressAcrobat() const;
    void SetSuppressAcrobat(bool Value);
    bool ScalePrompt() const;
    void SetScalePrompt(bool Value);
    bool SuppressAutoscale() const;
    void SetSuppressAutoscale(bool Value);
    bool MultiPreview() const;
    void SetMultiPreview(bool Value);
    bool SuppressAcceptDrawing() const;
    void SetSuppressAcceptDrawing(bool Value);
    bool AlwaysSave() const;
    void SetAlwaysSave(bool Value);
    bool ShowSave() const;
    void SetShowSave(bool Value);
    bool UseVector() const;
    void SetUseVector(bool Value);
    bool UseAcrobat() const;
    void SetUseAcrobat(bool Value);
    bool EnableAcrobat() const;
    void SetEnableAcrobat(bool Value);

    // --- Project
    bool UseDualScaleDefault() const;
    void SetUseDualScaleDefault(bool Value);
    bool DualScaleDefault() const;
    void SetDualScaleDefault(bool Value);
    int DefaultLengthRounding() const;
    void SetDefaultLengthRounding(int Value);
    bool DefaultRoundUp() const;
    void SetDefaultRoundUp(bool Value);
    // Also loads the rounding list of the units, so a rounding code written after it means what it says.
    int DefaultUnits() const;
    void SetDefaultUnits(int Value);
    bool DefaultCADColor() const;
    void SetDefaultCADColor(bool Value);
    bool DefaultCADThickLines() const;
    void SetDefaultCADThickLines(bool Value);
    bool DefaultCADBonW() const;
    void SetDefaultCADBonW(bool Value);

    // --- Reports
    QString ReportTitle1() const;
    void SetReportTitle1(const QString &Value);
    QString ReportTitle2() const;
    void SetReportTitle2(const QString &Value);
    QString ReportTitle3() const;
    void SetReportTitle3(const QString &Value);
    bool OnlyShowTitleNew() const;
    void SetOnlyShowTitleNew(bool Value);
    bool PrintStyle_2nd() const;
    void SetPrintStyle_2nd(bool Value);
    bool CompressPDF() const;
    void SetCompressPDF(bool Value);
    bool PrintMetaFiles() const { return false; }
    void SetPrintMetaFiles(bool Value);
    bool SuppressPrintScale() const;
    void SetSuppressPrintScale(bool Value);
    // Kept in the settings' "Print Preview" section, not handed over by the owner.
    int DecimalPlaces() const;
    int ThousandsSeparator() const;

    // --- Styles
    TStyleStringList *SetList() const { return fSetList; }
    void SetSetList(TStyleStringList *List);
    void SetImages(const TImageList *List);
    void SetStyleImages(const TImageList *List);
    virtual void SetSelectColorDialog(TSelectColorDlg *Dialog);
    bool StylesChanged() const;

    // --- Themes
    int SetupTheme() const { return fSetupTheme; }
    void SetSetupTheme(int Value);
    int DefaultTheme() const { return fDefaultTheme; }
    void SetDefaultTheme(int Value) { fDefaultTheme = Value; }

    QString InstallPath() const { return FInstallPath; }
    void SetInstallPath(const QString &Value) { FInstallPath = Value; }
    QString InternalStyleFile() const { return fInternalStyleFile; }
    void SetInternalStyleFile(const QString &Value) { fInternalStyleFile = Value; }
    QString AppName() const { return fAppName; }

    TStyleFileChangeEvent OnChangeStyleFile;
    TOnMapRedirect OnMapRedirect;

    // The style file of the common documents folder; the factory copy in the install folder; the per-user backup.
    static QString DefaultStyleFileName();
    QString InstalledStyleFileName() const;
    static QString BackupStyleFileName();

    // The steps after a file was picked with "...": the folder's StyleSets.ini is meant, whatever file was picked.
    QString CheckChosenStyleFile(const QString &Picked);
    void StyleFilePicked(const QString &Picked);
    void UpdateStyleOptions(bool CheckStyleFile = false);

    // The buttons, as a click does (Alt: the Default button's all pages).
    void BackupClick();
    void RestoreClick();
    void DefaultClick(bool AllPages);
    void sbStyleFileDefaultClick();

    QTabWidget *aoPagerMain = nullptr;
    QWidget *pages[6];
    TNXWAdvGroupBox *pnlButtons = nullptr;
    TAdvGlowButton *btnDefault = nullptr;
    TAdvGlowButton *btnBackup = nullptr;
    TAdvGlowButton *btnRestore = nullptr;
    TAdvGlowButton *btnHelp = nullptr;
    TNXWAdvMessageDlg AdvMessage;

    // Options
    TNXWAdvOfficeCheckBox *cbAutoV5 = nullptr;
    TNXWAdvOfficeCheckBox *cbFastMode = nullptr;
    TNXWAdvOfficeCheckBox *cbStyles = nullptr;
    TNXWAdvGroupBox *pnlStyleInfo = nullptr;
    TNXWAdvOfficeCheckBox *cbShareStyles = nullptr;
    TNXWAdvOfficeCheckBox *cbAllowWriting = nullptr;
    QLineEdit *edtStyleFile = nullptr;
    QToolButton *sbStyleFile = nullptr;
    QToolButton *sbStyleFileDefault = nullptr;
    TNXWAdvOfficeCheckBox *cbSuppressAcrobat = nullptr;
    TNXWAdvOfficeCheckBox *cbScalePrompt = nullptr;
    TNXWAdvOfficeCheckBox *cbSuppressAutoscale = nullptr;
    TNXWAdvOfficeCheckBox *cbAcceptMultiple = nullptr;
    TNXWAdvOfficeCheckBox *cbAcceptSingle = nullptr;
    TNXWAdvOfficeRadioGroup *rgChangedDrawings = nullptr;
    TNXWAdvOfficeRadioButton *cbVector = nullptr;
    TNXWAdvOfficeRadioButton *cbAcrobat = nullptr;
    // Project
    TNXWAdvOfficeCheckBox *cbDualScales = nullptr;
    TNXWAdvOfficeRadioGroup *rgDualScales = nullptr;
    TNXWAdvRoundingCombo *cmbRounding = nullptr;
    TNXWAdvOfficeCheckBox *cbRoundUp = nullptr;
    TNXWAdvOfficeRadioGroup *rgUnits = nullptr;
    TNXWAdvOfficeCheckBox *cbCADColor = nullptr;
    TNXWAdvOfficeCheckBox *cbCADThick = nullptr;
    TNXWAdvOfficeCheckBox *cbCADBonW = nullptr;
    // Reports
    QLineEdit *edtRptTitle1 = nullptr;
    QLineEdit *edtRptTitle2 = nullptr;
    QLineEdit *edtRptTitle3 = nullptr;
    TNXWAdvOfficeCheckBox *cbOnlyShowNew = nullptr;
    TNXWAdvOfficeCheckBox *cbStyle_2nd = nullptr;
    TNXWAdvOfficeCheckBox *cbCompressPDF = nullptr;
    TNXWAdvOfficeCheckBox *cbPrintMetaFiles = nullptr;
    TNXWAdvOfficeCheckBox *cbSuppressPrintScale = nullptr;
    TAdvSpinEdit *seDecimalPlaces = nullptr;
    TNXWAdvComboBox *cmbDecimalSep = nullptr;
    // Styles and Themes
    TfrmAdvStyleSet *frmStyleSet1 = nullptr;
    QListWidget *ListBoxLoadedStyles = nullptr;

protected:
    void FormShow() override;
    void FormActivate() override;
    void FormCloseQuery(bool &CanClose) override;
    void PosSaverRestoring(void *Sender) override;
    void PosSaverSaving(void *Sender) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    // Resets one page to its default values.
    virtual void DefaultPage(int Page);
    // The page a help request is for.
    void btnHelpClick();
    int message(const QString &Caption, const QString &Text, TMsgDlgType Type,
                TMsgDlgButtons Buttons = {mbOK});
    // The content area of a page (left of the button column).
    QWidget *pageContent(int Page) const { return fContents[Page]; }

    QString fAppName = QStringLiteral("Tallyvane XL");

private:
    void buildOptionsPage();
    void buildProjectPage();
    void buildReportsPage();
    void buildStylesPage();
    void buildThemesPage();
    void pageChanged(int Page);
    void moveButtonPanel(int Page);
    void pnlButtonsResize();
    void sbStyleFileClick();
    void ApplyStyleFileChoice();
    void initStyleFrame();
    void takeStyleEdits();
    void updateThemeListFont();

    QWidget *fContents[6] = {};
    int fCurrentPage = -1;
    bool fFirstActivationDone = false;
    TStyleStringList *fSetList = nullptr;
    // The list the Styles page's tree was last built from.
    TStyleStringList *fFrameList = nullptr;
    int fSetupTheme = 20;
    int fDefaultTheme = 20;
    QString FInstallPath;
    QString fInternalStyleFile;
    int fDecimalPlaces = 2;
    int fThousandsSeparator = 0;
    Qt::KeyboardModifiers fDefaultModifiers;
};

class TdlgAdvOSSetup_V4 : public TdlgAdvSetup_Base
{
    Q_OBJECT

public:
    explicit TdlgAdvOSSetup_V4(QWidget *parent = nullptr);

    bool ShowStylePanel() const;
    void SetShowStylePanel(bool Value);
    bool AutoHideStylePanel() const;
    void SetAutoHideStylePanel(bool Value);
    bool ShowRoundingToolbar() const;
    void SetShowRoundingToolbar(bool Value);
    bool ShowSnapToolbar() const;
    void SetShowSnapToolbar(bool Value);
    bool ShowViewToolbar() const;
    void SetShowViewToolbar(bool Value);
    bool TakeoffCurrent() const;
    void SetTakeoffCurrent(bool Value);
    bool ShowAll() const;
    void SetShowAll(bool Value);
    bool TakeoffSelection() const;
    void SetTakeoffSelection(bool Value);
    TColor SelectionColor() const { return FSelectionColor; }
    void SetSelectionColor(TColor Value);
    int CursorStyle() const;
    void SetCursorStyle(int Value);
    bool ShowLayerPanel() const;
    void SetShowLayerPanel(bool Value);
    int SnapAngle() const;
    void SetSnapAngle(int Value);
    int SnapGrid() const;
    void SetSnapGrid(int Value);
    bool EnableAutoScroll() const;
    void SetEnableAutoScroll(bool Value);
    int SoundAction() const;
    void SetSoundAction(int Value);
    QString SoundFile() const;
    void SetSoundFile(const QString &Value);
    int RubberbandWidth() const;
    void SetRubberbandWidth(int Value);
    bool EnableTrace() const;
    void SetEnableTrace(bool Value);
    int TraceResolution() const;
    void SetTraceResolution(int Value);
    bool CursorColor() const;
    void SetCursorColor(bool Value);

    std::function<void(void *Sender)> OnEditMenuShortcuts;

    // "Test": plays the chosen sound.
    void btnTestClick();

    TNXWAdvOfficeCheckBox *cbShowStylePanel = nullptr;
    TNXWAdvOfficeCheckBox *cbAutoHideStyle = nullptr;
    TNXWAdvOfficeCheckBox *cbRoundingToolbar = nullptr;
    TNXWAdvOfficeCheckBox *cbSnapToolbar = nullptr;
    TNXWAdvOfficeCheckBox *cbViewToolbar = nullptr;
    TNXWAdvOfficeRadioGroup *rgTakeoff = nullptr;
    TAdvGlowButton *btnEditShortcuts = nullptr;
    TNXWAdvColorLookup *clSelectionColor = nullptr;
    TNXWAdvOfficeRadioGroup *rgCursor = nullptr;
    TNXWAdvOfficeCheckBox *cbShowLayerPanel = nullptr;
    TNXWAdvComboBox *cmbAngle = nullptr;
    TNXWAdvComboBox *cmbGrid = nullptr;
    TNXWAdvOfficeCheckBox *cbAutoScroll = nullptr;
    TNXWAdvComboBox *cmbSoundAction = nullptr;
    QLineEdit *edtSoundFile = nullptr;
    TAdvGlowButton *btnOpenSoundFile = nullptr;
    TAdvGlowButton *btnTest = nullptr;
    TAdvSpinEdit *aseRubberband = nullptr;
    TNXWAdvOfficeCheckBox *cbTrace = nullptr;
    TNXWAdvComboBox *cmbTrace = nullptr;
    TNXWAdvOfficeRadioGroup *rgCursorColor = nullptr;

    void SetSelectColorDialog(TSelectColorDlg *Dialog) override;

protected:
    void DefaultPage(int Page) override;

private:
    void soundChosen();
    void btnOpenSoundFileClick();

    TColor FSelectionColor = 0;
    QString FSoundFile;
};
