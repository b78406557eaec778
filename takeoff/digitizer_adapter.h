#pragma once
// The takeoff adapter: the non-visual component through which the control form starts every takeoff and reads and
// writes what the takeoff window and its engines hold. Five classes, each adding one layer:
//   TNXWAdvCustomDigitizerInterface          takeoff calls, scale and cell properties
//   TNXWAdvCustomDigitizerInterfaceVB        stored takeoff texts, print preview hooks, setup, help, report titles
//   TNXWAdvCustomDigitizer_InterfaceOnScreen on-screen window: drawing files, view state, opening a drawing
//   TNXWAdvDigitizer_InterfaceOSM_Base       drawing list, folder table, printing, the loaded-drawing gate
//   TNXWAdvDigitizer_InterfaceOSM            owns the hidden takeoff window and the print preview; setup, scale
// The adapter never shows a dialog itself: every message goes out through OnMessageEvent. Takeoff calls answer
// 1 (closed with OK), 2 (refused or cancelled) or 3 (failure); without a window (design time) reads answer neutral
// values and writes are ignored.

#include "core/vocabulary.h"
#include "platform/common/exception.h"
#include "platform/uipack/tms_style.h"
#include "platform/vcl/notify_event.h"
#include "platform/vcl/shortcuts.h"
#include "takeoff/setup_dialog.h"
#include "takeoff/takeoff_print_preview.h"

#include <QFont>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <memory>

class IOpenDrawingDialog;
class TfrmAdvDigCtrl_VB;
class TfrmAdvOSTakeoff_Base;
class TfrmAdvOSTakeoffMulti;
class TNXWAdvCustomDrawListVB;
class TNXWAdvDrawListOS;
class TNXWAdvStyleSet;
class TAdvFormStyler;
class TSelectColorDlg;
class TNXWCustomDrawList;
class TNXWDrawingListOS;
class TStyleStringList;

// A member called that the adapter no longer (or not yet) serves.
TVXL_DECLARE_EXCEPTION(eInvalidCall);

// The takeoff window's next cell to print: its stored takeoff text and reference; an empty text ends printing.
using TNextPrintCellEvent = std::function<void(QString &APrintCell, QString &ACellRef)>;

// The title dialog of a print: Result 1 goes on printing.
using TOnExecuteTitleDialog = std::function<void(int &Result, void *Sender)>;

// ---------------------------------------------------------------------------------------------------------------------
class TNXWAdvCustomDigitizerInterface : public QObject
{
    Q_OBJECT

public:
    explicit TNXWAdvCustomDigitizerInterface(QObject *AOwner = nullptr);
    ~TNXWAdvCustomDigitizerInterface() override;

    // The takeoff window; nullptr at design time.
    TfrmAdvDigCtrl_VB *FrmDigCtrl() const { return fFrmDigCtrl; }

    // After the owner's form was streamed: an empty caption becomes the default.
    virtual void Loaded();
    bool Loading() const { return fLoading; }
    void SetLoading(bool Value) { fLoading = Value; }

    // --- virtual operations, in slot order --------------------------------------------------------------------------
    virtual void SetRounding(int Value);                                        // 1
    virtual int Rounding() const;                                               // 2
    virtual int RunTakeoffFunction(const QString &Suffix, TTabletAction Action); // 3
    virtual void SetFactor(double Value);                                       // 4
    virtual void SetSRC(const QString &Value);                                  // 5
    virtual void SetRegKey(const QString &Value);                               // 6
    virtual void SetINIFile(const QString &Value);                              // 7
    virtual void SetINISection(const QString &Value);                           // 8
    virtual void SetUseRegistry(bool Value);                                    // 9
    virtual bool MultiDrawingPrint() const = 0;                                 // 10
    virtual bool Digitize_Test();                                               // 11
    virtual int Digitize_Count(double &nCount);                                 // 12
    virtual int Digitize_SecLength(double &nLength);                            // 13
    virtual int Digitize_ContLength(double &nLength);                           // 14
    virtual int Digitize_Area(double &nArea);                                   // 15
    virtual int Digitize_Print(const QStringList &sPrintCells);                 // 16
    virtual double Digitize_ChangeScale();                                      // 17

    // --- draw-list properties (neutral values without a window) -------------------------------------------------
    QString Scale() const;
    void SetScale(const QString &Value);
    QString ScaleY() const;
    void SetScaleY(const QString &Value);
    double ScaleSkew() const;
    void SetScaleSkew(double Value);
    bool DualScale() const;
    void SetDualScale(bool Value);
    double Factor() const;
    double FactorY() const;
    void SetFactorY(double Value);
    int Units() const;
    void SetUnits(int Value);
    QString Job() const;
    void SetJob(const QString &Value);
    QString Location() const;
    void SetLocation(const QString &Value);
    QString Measurement() const;
    void SetMeasurement(const QString &Value);
    QString AppProgram() const;
    void SetAppProgram(const QString &Value);
    QString SheetDescription() const;
    void SetSheetDescription(const QString &Value);
    QString SRC() const;
    int Version() const;
    void SetVersion(int Value);
    int CreationVersion() const;
    void SetCreationVersion(int Value);
    TColor LineColor() const;
    void SetLineColor(TColor Value);
    // Write-only: the value is not kept; the adjusted factor is worked out again and OnSheetChange fires.
    QString Sheet() const { return QString(); }
    void SetSheet(const QString &Value);

    // --- window properties ---------------------------------------------------------------------------------------
    bool ShowHint() const;
    void SetShowHint(bool Value);
    QString HelpFile() const;
    void SetHelpFile(const QString &Value);
    QFont Font() const { return fFont; }
    void SetFont(const QFont &Value);

    // --- own properties --------------------------------------------------------------------------------------------
    QString Caption() const { return fCaption; }
    void SetCaption(const QString &Value) { fCaption = Value; }
    int DefaultUnits() const { return fDefaultUnits; }
    void SetDefaultUnits(int Value) { fDefaultUnits = Value; }
    bool AutoConvert() const { return fAutoConvert; }
    void SetAutoConvert(bool Value) { fAutoConvert = Value; }
    int SetupTheme() const { return fSetupTheme; }
    void SetSetupTheme(int Value) { fSetupTheme = Value; }
    int DefaultTheme() const { return fDefaultTheme; }
    void SetDefaultTheme(int Value) { fDefaultTheme = Value; }
    QString RegKey() const { return fRegKey; }
    QString INIFile() const { return fINIFile; }
    QString INISection() const { return fINISection; }
    bool UseRegistry() const { return fUseRegistry; }
    QString ButtonKey() const { return fBtnKey; }
    void SetButtonKey(const QString &Value);

    // The draw list's cell reference of "no cell", used by a scale takeoff.
    static inline const QString kNoCell = QStringLiteral("**");
    static inline const QString kDefaultCaption = QStringLiteral("Digitizer Control ");

    // Entry kept for older callers: always raises eInvalidCall.
    int Digitize_Scale(int &iUnits, QString &sScale, double &nFactor);

    TNotifyEvent OnSheetChange;
    TOnMapRedirect OnMapRedirect;
    TNXWMessageDialogEvent OnMessageEvent;

protected:
    // The window's draw list; nullptr without a window.
    TNXWCustomDrawList *drawList() const;
    // The window is showing: a takeoff runs, and a host re-entering through its modal loop is refused (3) so that
    // the running takeoff is left alone.
    bool windowBusy() const;
    // The draw list's factor divided for the adjusted factor: by 100 for metric units, else by 12.
    double adjustedFactor(double Factor) const;
    // Raises OnMessageEvent; answers its result (0 when no handler is assigned).
    int message(const QString &Caption, const QString &Message, TMsgDlgType Type);

    TfrmAdvDigCtrl_VB *fFrmDigCtrl = nullptr;
    QString fCaption;
    bool fShowHint = true;
    int fDefaultUnits = kUnitsArchitectural;
    bool fAutoConvert = false;
    int fSetupTheme = 20;
    int fDefaultTheme = 20;
    QString fHelpFile;
    QString fBtnKey, fRegKey, fINIFile, fINISection;
    bool fUseRegistry = false;
    // The setup dialog while Digitize_Setup runs.
    TdlgAdvOSSetup_V4 *fSetupDialog = nullptr;
    QFont fFont;
    int FMessageResult = 0;
    bool fLoading = false;
};

// ---------------------------------------------------------------------------------------------------------------------
class TNXWAdvCustomDigitizerInterfaceVB : public TNXWAdvCustomDigitizerInterface
{
    Q_OBJECT

public:
    explicit TNXWAdvCustomDigitizerInterfaceVB(QObject *AOwner = nullptr);
    ~TNXWAdvCustomDigitizerInterfaceVB() override;

    int RunTakeoffFunction(const QString &Suffix, TTabletAction Action) override;
    void SetRegKey(const QString &Value) override;

    // --- virtual operations, in slot order --------------------------------------------------------------------------
    virtual int DrawingCount() const;                                         // 18
    virtual void SetDrawingCount(int) {}                                      // 19: the count follows the records
    virtual TNXWAdvStyleSet *StyleSetControl() const = 0;                     // 20
    virtual void SetStyleSet(const QString &Value);                           // 21
    virtual QString getDrawingInfo(int Index) const = 0;                      // 22
    virtual void setDrawingInfo(int Index, const QString &Value) = 0;         // 23
    virtual void Append(const QString &Buffer, const QString &AppendCell) = 0; // 24
    virtual QString getDrawingNameExt(const QString &Name) const;             // 25
    virtual void InitDrawingData();                                           // 26
    virtual void LoadDrawingInfo(const QString &DrawingInfo, int Ver = 3);    // 27
    virtual void LoadW(const std::u16string &Buffer) = 0;                     // 28
    virtual QString compressDrawing() = 0;                                    // 29
    virtual void Clear();                                                     // 30
    virtual int Digitize_Setup();                                             // 31
    virtual void PrintTerminate();                                            // 32
    virtual void PrintAppend(const QString &Buffer, const QString &AppendCell); // 33
    virtual void PrintSetup();                                                // 34

    // --- stored texts and cells ------------------------------------------------------------------------------------
    void Load(const QString &Buffer);
    void ClearCells();
    void NewDrawing();
    // The title dialog: true only when its handler answers 1.
    bool PrintTitleDialog();

    // --- own properties --------------------------------------------------------------------------------------------
    QString StyleSet() const { return fStyleSet; }
    QString ReportTitle1() const { return fReportTitle1; }
    void SetReportTitle1(const QString &Value) { fReportTitle1 = Value; }
    QString ReportTitle2() const { return fReportTitle2; }
    void SetReportTitle2(const QString &Value) { fReportTitle2 = Value; }
    QString ReportTitle3() const { return fReportTitle3; }
    void SetReportTitle3(const QString &Value) { fReportTitle3 = Value; }
    QString InstallPath() const { return FInstallPath; }
    void SetInstallPath(const QString &Value) { FInstallPath = Value; }
    int DefaultLengthRounding() const { return fDefaultLengthRounding; }
    void SetDefaultLengthRounding(int Value) { fDefaultLengthRounding = Value; }
    bool DefaultRoundUp() const { return fDefaultRoundUp; }
    void SetDefaultRoundUp(bool Value) { fDefaultRoundUp = Value; }
    bool DualScaleDefault() const { return fDualScaleDefault; }
    void SetDualScaleDefault(bool Value) { fDualScaleDefault = Value; }
    bool UseDualScaleDefault() const { return fUseDualScaleDefault; }
    void SetUseDualScaleDefault(bool Value) { fUseDualScaleDefault = Value; }

    // The print preview between PrintInitiate and the end of printing; nullptr otherwise.
    ITakeoffPrintPreview *Preview() const { return frmPreview.get(); }

    TOnExecuteTitleDialog OnExecuteTitleDialog;
    // Makes the print preview (the printing layer sets it through the control's wiring).
    TCreatePrintPreviewEvent OnCreatePrintPreview;
    // The window's Help menu events (an empty function without a window).
    TNotifyEvent OnHelpContents() const;
    void SetOnHelpContents(TNotifyEvent Value);
    TNotifyEvent OnHelpIndex() const;
    void SetOnHelpIndex(TNotifyEvent Value);
    TNotifyEvent OnHelpAbout() const;
    void SetOnHelpAbout(TNotifyEvent Value);
    TNotifyEvent OnHelpDigitizerInfo() const;
    void SetOnHelpDigitizerInfo(TNotifyEvent Value);

protected:
    // Frees the preview, the field cleared first.
    void freePreview();
    // The modal run of the setup dialog (tests answer it themselves).
    virtual int ShowSetupDialog(TdlgAdvOSSetup_V4 &Dialog);
    // The first-level setup exchange: values into the dialog, and back after OK.
    void setupToDialog(TdlgAdvOSSetup_V4 &Dialog);
    void setupFromDialog(TdlgAdvOSSetup_V4 &Dialog);
    // The window's draw list as the style-set engine it is; nullptr without a window.
    TNXWAdvCustomDrawListVB *vbDrawList() const;
    TNXWAdvStyleSet *styleSet() const;
    // The hourglass shown from the end of the setup dialog to the end of Digitize_Setup.
    bool fSetupBusyCursor = false;
    // The dialog's OnChangeStyleFile.
    void SetupDialogChangeStyleFile(const QString &NewStyleFile, TStyleStringList *&NewSetList);

    QString fStyleSet;
    QString fReportTitle1, fReportTitle2, fReportTitle3;
    QString FInstallPath;
    std::unique_ptr<ITakeoffPrintPreview> frmPreview;
    int fDefaultLengthRounding = 0;
    bool fDefaultRoundUp = false;
    bool fDualScaleDefault = false;
    bool fUseDualScaleDefault = false;
};

// ---------------------------------------------------------------------------------------------------------------------
class TNXWAdvCustomDigitizer_InterfaceOnScreen : public TNXWAdvCustomDigitizerInterfaceVB
{
    Q_OBJECT

public:
    explicit TNXWAdvCustomDigitizer_InterfaceOnScreen(QObject *AOwner = nullptr);

    int RunTakeoffFunction(const QString &Suffix, TTabletAction Action) override;
    void SetFactor(double Value) override;
    void SetSRC(const QString &Value) override;
    bool Digitize_Test() override;
    TNXWAdvStyleSet *StyleSetControl() const override;
    void Append(const QString &Buffer, const QString &AppendCell) override;
    void LoadW(const std::u16string &Buffer) override;
    QString compressDrawing() override;
    void Clear() override;
    int Digitize_Setup() override;
    void PrintAppend(const QString &Buffer, const QString &AppendCell) override;
    void PrintSetup() override;

    // --- virtual operations, in slot order --------------------------------------------------------------------------
    virtual bool CADScaling() const;                                                             // 35
    virtual bool Digitize_OpenDrawingFile(const QString &sFileName, int iPage, bool ARotateDeskew); // 36
    virtual int Digitize_Scale_N(int &iUnits, QString &sScale, double &nFactor, double &nSkew) = 0;  // 37
    virtual void PrintInitiate() = 0;                                                             // 38

    // --- window properties (neutral values without a window) -----------------------------------------------------
    bool AlwaysSaveChanges() const;
    void SetAlwaysSaveChanges(bool Value);
    bool ShowClosePrompt() const;
    void SetShowClosePrompt(bool Value);
    bool ScalePrompt() const;
    bool DrawingLoaded() const;
    int DPI() const;
    QString FileName() const;
    int Page() const;
    QString DrawingFilePath() const;
    void SetDrawingFilePath(const QString &Value);
    QString DefaultDrawingFilePath() const;
    void SetDefaultDrawingFilePath(const QString &Value);
    double OrgX() const;
    void SetOrgX(double Value);
    double OrgY() const;
    void SetOrgY(double Value);
    double Zoom() const;
    void SetZoom(double Value);
    QPoint ZoomOrigin() const;
    void SetZoomOrigin(const QPoint &Value);
    int Rotation() const;
    void SetRotation(int Value);
    int SnapAngle() const;
    int SnapGrid() const;
    QString DrawingScale() const;
    bool EnableScrollbars() const;
    QString DrawingData() const;
    quint64 Handle() const;

    // --- own properties --------------------------------------------------------------------------------------------
    bool DefaultCADColor() const { return fDefaultCADColor; }
    void SetDefaultCADColor(bool Value) { fDefaultCADColor = Value; }
    bool DefaultCADThickLines() const { return fDefaultCADThickLines; }
    void SetDefaultCADThickLines(bool Value) { fDefaultCADThickLines = Value; }
    bool DefaultCADBonW() const { return fDefaultCADBonW; }
    void SetDefaultCADBonW(bool Value) { fDefaultCADBonW = Value; }

    // The print started from inside the takeoff window: the cells GetNextPrintCell hands out (an empty text ends
    // them), the report titles as they were before, whatever happens.
    void PrintFromTakeoff(const TNextPrintCellEvent &GetNextPrintCell);

    // --- drawings and cells ----------------------------------------------------------------------------------------
    void SetFileNamePaged(const QString &sFileName, int iPage);
    void Restore();
    void AddSelectedCell(const QString &sRowCol);
    bool IsSameDrawingType(int &OldType);

protected:
    TfrmAdvOSTakeoff_Base *osWindow() const;
    TNXWAdvDrawListOS *osDrawList() const;
    void setupToDialog(TdlgAdvOSSetup_V4 &Dialog);
    void setupFromDialog(TdlgAdvOSSetup_V4 &Dialog);

    QString fSRC;
    bool fDefaultCADColor = false;
    bool fDefaultCADThickLines = false;
    bool fDefaultCADBonW = false;
};

// ---------------------------------------------------------------------------------------------------------------------
class TNXWAdvDigitizer_InterfaceOSM_Base : public TNXWAdvCustomDigitizer_InterfaceOnScreen
{
    Q_OBJECT

public:
    explicit TNXWAdvDigitizer_InterfaceOSM_Base(QObject *AOwner = nullptr);

    bool MultiDrawingPrint() const override;
    int Digitize_Count(double &nCount) override;
    int Digitize_SecLength(double &nLength) override;
    int Digitize_ContLength(double &nLength) override;
    int Digitize_Area(double &nArea) override;
    int Digitize_Print(const QStringList &sPrintCells) override;
    void InitDrawingData() override;
    void LoadDrawingInfo(const QString &DrawingInfo, int Ver = 3) override;
    void PrintInitiate() override;

    // --- the drawing list and its folder table -------------------------------------------------------------------
    TNXWDrawingListOS *DrawingList() const;
    TNXWAdvDrawListOS *DrawList() const { return osDrawList(); }
    QString PathData() const;
    void SetPathData(const QString &Value);
    int PathCount() const;
    void LoadPathInfo(const QString &Text);
    int getCellCount(int DrawingNo) const;
    bool getHidden(int iDwg) const;
    QString getDescription(const QString &newSRC) const;
    QString getDrawingDescription(int iDwg) const;
    QString getXRefSearchPaths(int ADrawingNo) const;
    void setXRefSearchPaths(int ADrawingNo, const QString &Value);
    QString getDrawing_Page(int iDwg) const;
    QString getFullDrawingName(const QString &Name) const;
    QString getFileNameExt(const QString &Name) const;
    void getFileInfo(const QString &Ref, QString &PrintFileName, int &Page, int &Rotation) const;
    void get_CellInfo(const QString &Ref, QString &Scale, QString &DwgName, QString &CellType, TColor &LineColor,
                      bool &NewCell, int &Drawing_Index) const;
    void get_ScaleInfo(const QString &Ref, QString &Scale, int &Units, double &Factor, bool &NewCell) const;
    bool IsNewCell(const QString &Ref) const;
    int AbsoluteToVisible(int i) const;
    int VisibleToAbsolute(int i) const;
    int IsAlreadyOpened(const QString &sFileName, int iPage) const;
    int DrawingIndex() const;
    void SetDrawingIndex(int Value);

    bool SuppressAutoscale() const { return fSuppressAutoscale; }
    void SetSuppressAutoscale(bool Value) { fSuppressAutoscale = Value; }

protected:
    TfrmAdvOSTakeoffMulti *multiWindow() const;
    // The gate of count, lengths and area: 2 without a usable drawing, else the takeoff and, on 1, the quantity.
    int gatedTakeoff(const QString &Suffix, TTabletAction Action, double &Out, double (*Read)(TfrmAdvOSTakeoffMulti &));

    bool fSuppressAutoscale = false;
};

// ---------------------------------------------------------------------------------------------------------------------
class TNXWAdvDigitizer_InterfaceOSM : public TNXWAdvDigitizer_InterfaceOSM_Base
{
    Q_OBJECT

public:
    // Creates the takeoff window, hidden, unless Designing.
    explicit TNXWAdvDigitizer_InterfaceOSM(QObject *AOwner = nullptr, bool Designing = false);
    ~TNXWAdvDigitizer_InterfaceOSM() override;

    QString getDrawingInfo(int Index) const override;
    void setDrawingInfo(int Index, const QString &Value) override;
    int Digitize_Setup() override;
    int Digitize_Scale_N(int &iUnits, QString &sScale, double &nFactor, double &nSkew) override;
    void PrintInitiate() override;

    TfrmAdvOSTakeoffMulti *Window() const { return multiWindow(); }

    // --- window properties of the concrete window ----------------------------------------------------------------
    TTMSStyle Style() const;
    void SetStyle(TTMSStyle Value);
    // The window's form styler (the window must exist: raises without one) and its colour dialog.
    TAdvFormStyler *FormStyler() const;
    TSelectColorDlg *SelectColorDlg() const;
    bool FastMode() const;
    void SetFastMode(bool Value);
    bool UseStyles() const;
    void SetUseStyles(bool Value);
    bool RoundUp() const;
    void SetRoundUp(bool Value);
    bool OnlyShowTitleNew() const;
    void SetOnlyShowTitleNew(bool Value);
    TColor SelectionColor() const;
    void SetSelectionColor(TColor Value);
    QString StyleFile() const;
    void SetStyleFile(const QString &Value);
    QString InternalStyleFile() const;
    void SetInternalStyleFile(const QString &Value);
    // Require the window.
    bool AllCells() const;
    void SetAllCells(bool Value);
    bool UseAutoScale() const;
    TqzFileType FileType() const;
    bool HideEmptyLayers() const;
    void SetHideEmptyLayers(bool Value);
    IOpenDrawingDialog *OpenDialog() const;
    void SetOpenDialog(IOpenDrawingDialog *Value);
    // Restores the window's saved settings first, so the stored choice is answered before the first showing.
    bool UseAcrobat() const;
    bool UseVector() const;
    bool TakeoffCursorColorBlue() const { return FTakeoffCursorColorBlue; }
    void SetTakeoffCursorColorBlue(bool Value) { FTakeoffCursorColorBlue = Value; }

    // --- forwarded to the window --------------------------------------------------------------------------------
    bool BrowseDrawingFile(QString &sFileName, int &iPage, bool SingleDrawing, bool DrawingManager);
    bool ReplaceDrawing();
    void Digitize_DrawingInfo();
    void PurgeCache();
    bool SaveDialog(QString &sFileName);
    bool getDrawingListItemChange() const;
    TShortCut GetShortCut(const QString &AName) const;

protected:
    // Tests hand in a window of their own (a subclass that records what it is asked).
    TNXWAdvDigitizer_InterfaceOSM(QObject *AOwner, std::unique_ptr<TfrmAdvOSTakeoffMulti> Window);
    void setupToDialog(TdlgAdvOSSetup_V4 &Dialog);
    void setupFromDialog(TdlgAdvOSSetup_V4 &Dialog);
    // Saves the window's settings into its settings file.
    void saveWindowSettings();

    bool FTakeoffCursorColorBlue = false;

private:
    void attachWindow(std::unique_ptr<TfrmAdvOSTakeoffMulti> Window);
    std::unique_ptr<TfrmAdvOSTakeoffMulti> fWindow;
};
