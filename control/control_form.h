#pragma once
// The control form: what the workbook calls. TVorrel_IF_Adv declares the members and keeps the project fields;
// TTallyvane_IF_Adv carries them out on the takeoff adapter, which holds the engine (draw list, drawing list and
// the cells of every drawing).
//
// The members here are the cell text exchange (selecting, appending, loading, clearing, recognising and summarising
// cells) and the project header and data texts; none of them opens the takeoff window.

#include "control/project_texts.h"
#include "core/screen_const.h"
#include "core/vocabulary.h"

#include <QFont>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class TNXWAdvDigitizer_InterfaceOSM;
class TNXWAdvMessageDlg;
class TNXWCellInfoOS;
class TNXWCustomCellInfo;
class TNXWGetVersionInfo;
class IDriveConnections;
class TAdvFormStyler;
class TAdvTitleDlg;
class TKVAdvAboutBox;
class TNXWAdvCreditsDlg;
class TImageList;
class TdlgAdvDwgMgr_OS;
class TNXWAdvScaleDlg_CAD;
class TNXWAdvScaleDlg_base;
class TNXWAdvScaleDlg_v2;
class TNXWDriveMapper;
class TNXWSaver;
class TTakeoffWiring;
class TdlgAdvScale_base;
class TdlgShellOpenAdv;

class TVorrel_IF_Adv : public QWidget
{
    Q_OBJECT

public:
    explicit TVorrel_IF_Adv(QWidget *Parent = nullptr);
    ~TVorrel_IF_Adv() override;

    // --- cell text exchange ----------------------------------------------------------------------------------------
    virtual QString SRC() const = 0;
    // Selects the cell of a worksheet reference, or makes a new cell of it.
    virtual void SetSRC(const QString &Reference) = 0;
    // Hands one stored cell text to the engine; a text without the marker deletes the cell.
    virtual void Append(const QString &Reference, const QString &CellText) = 0;
    // Replaces the engine's takeoffs by one cell text.
    virtual void Load(const QString &CellText) = 0;
    virtual QString DrawingData() = 0;
    virtual void SetDrawingData(const QString &CellText) = 0;
    virtual void Clear(bool ARestore) = 0;
    // Begin and end of a reload of all cells: in between, appended cells never replace one another.
    virtual void ClearCells() = 0;
    virtual void CellsLoaded() = 0;
    // Recognises a cell text; only when the answer is True are the outputs written.
    virtual bool IsTallyvaneCell(const QString &CellText, int &DrawingNo, QString &CellScale, QString &FactorString,
                                 QString &CellType, bool &NewCell) = 0;
    virtual bool IsTallyvaneCellInt(const QString &CellText) = 0;

    // --- summaries of the current cell -----------------------------------------------------------------------------
    virtual QString CellType() const = 0;
    virtual QString CellScale() const = 0;
    virtual QString FactorString() const = 0;
    virtual int Units() const = 0;
    virtual QString Scale() const = 0;
    virtual QString ScaleY() const = 0;
    virtual double Factor() const = 0;
    virtual double FactorY() const = 0;
    virtual TColor LineColor() const = 0;
    virtual int CellStyle() const = 0;
    virtual bool NewCell() const = 0;
    virtual void ResetTabletAction() = 0;
    virtual void AddSelectedCell(const QString &Reference) = 0;

    // --- project texts ---------------------------------------------------------------------------------------------
    virtual QString DefaultHeader() = 0;
    virtual void SetDefaultHeader(const QString &Text) = 0;
    QString DefaultData() const { return fProject.DefaultHeader.Text(); }
    virtual void SetDefaultData(const QString &Text) = 0;
    // DefaultData as UTF-8 (well-formed): a text without project data is kept as these bytes, taken over as they
    // are, and read as a QString only when something asks for one.
    void SetDefaultDataUtf8(std::string Bytes);
    // The bytes DefaultData holds when it was given them; null otherwise.
    const std::string *DefaultDataUtf8() const { return fProject.DefaultHeader.Utf8(); }
    const std::shared_ptr<const std::string> &SharedDefaultDataUtf8() const
    {
        return fProject.DefaultHeader.SharedUtf8();
    }
    virtual void NewProject() = 0;
    virtual void ApplyDefaults() = 0;
    bool UpdateRequired() const { return fProject.UpdateRequired; }
    virtual void ApplyProjectDefaults() = 0;

    // The project fields as the texts and the defaults left them.
    const TProjectFields &ProjectFields() const { return fProject; }

protected:
    TProjectFields fProject;

    // ===== life cycle, settings, themes and setup =====
    // The start-up work of the first call: the settings read once, the cursors, the style file; then ready.
    virtual void InitializeStartup() = 0;
    virtual void digitize_setVersion(const QString &Version, bool Use_XLAM) = 0;
    virtual int digitize_Setup() = 0;
    virtual void CopyImage(int ImageIndex) = 0;

    // ===== digitize, scale and open members =====
public:
    // A takeoff of the current cell in the takeoff window: 1 done, 2 refused or cancelled, 3 an error was shown.
    virtual int digitize_Area(double &Area) = 0;
    virtual int digitize_ContLen(double &Length) = 0;
    virtual int digitize_Count(double &Count) = 0;
    virtual int digitize_SecLen(double &Length) = 0;
    virtual bool digitize_Test() = 0;
    // The scale of the current cell's drawing through the scale dialogs: their modal result, 3 on refusal.
    virtual int digitize_Scale() = 0;
    // The scale set without a dialog: the current cell's quantity again, 2.0 on refusal.
    virtual double digitize_ChangeScale(int Units, const QString &Scale, const QString &ScaleY, double Factor,
                                        double FactorY) = 0;
    virtual void digitize_ChangeStyle(int &Style) = 0;
    // OldType -1 learns the current cell's dual-scale flag (0 or 1); any other value is compared with it.
    virtual bool IsSameScaleType(int &OldType) = 0;
    // A drawing added to the project through the open dialog and accepted in the takeoff window.
    virtual bool digitize_OpenDwgFile() = 0;

    // ===== drawing, manager and print members =====
public:
    // The takeoff window lets the user choose a drawing: it becomes the current cell's, and Drawing its visible
    // index. False when nothing was chosen.
    virtual bool digitize_SelectDrawing(int &Drawing) = 0;
    // The project and drawing manager, modal; True when it was closed with OK (only then is it read back). NewCell:
    // the manager's chosen drawing becomes the current cell's.
    virtual bool digitize_ManageDrawings(bool NewCell) = 0;
    virtual bool ReplaceDrawing() = 0;
    // OldType -1 learns the file kind of the takeoff window's drawing; any other value is compared with it.
    virtual bool IsSameDrawingType(int &OldType) = 0;
    // Indexes: absolute ones count every drawing, visible ones only those not hidden.
    virtual int VisibleDrawingIndex() const = 0;
    virtual void SetVisibleDrawingIndex(int Value) = 0;
    virtual int AbsoluteDrawingIndex() const = 0;
    virtual int DrawingCount() const = 0;
    int ManagerDrawingCount() const { return DrawingCount(); }
    virtual QString DrawingInfo(int DrawingNo) const = 0;
    virtual void SetDrawingInfo(int DrawingNo, const QString &Value) = 0;
    virtual QString PathData() const = 0;
    virtual void SetPathData(const QString &Value) = 0;
    virtual QString XRefSearchPaths(int DrawingNo) const = 0;
    virtual void SetXRefSearchPaths(int DrawingNo, const QString &Value) = 0;
    virtual bool Hidden(int DrawingNo) const = 0;
    virtual int VisibleDrawingCount() const = 0;
    virtual QString VisibleDescription(int Index) const = 0;
    virtual QString VisibleDrawingName(int Index) const = 0;
    virtual QString VisibleFullDrawingName(int Index) const = 0;
    virtual QString AbsoluteFullDrawingName(int Index) const = 0;
    virtual bool DrawingListItemChange() const = 0;
    // The open manager's texts; without a manager the reads answer "" and the writes do nothing.
    virtual QString ManagerDrawingInfo(int DrawingNo) const = 0;
    virtual void SetManagerDrawingInfo(int DrawingNo, const QString &Value) = 0;
    virtual QString ManagerPathData() const = 0;
    virtual void SetManagerPathData(const QString &Value) = 0;
    void Manager_Initiate() {}
    void Manager_Terminate() {}
    bool digitize_OpenRefFile() { return true; }
    bool digitize_BrowseRefFile() { return true; }

    // Printing, as the workbook calls it: Print_Initiate, Print_Setup, one Print_Append per cell, digitize_Print.
    virtual void Print_Setup() = 0;
    virtual void Print_Initiate() = 0;
    virtual void Print_Append(const QString &CellText) = 0;
    // 1 printed, 2 nothing printed (no drawing, cells of several drawings, title dialog cancelled), 3 failed.
    virtual int digitize_Print() = 0;
};

class TTallyvane_IF_Adv : public TVorrel_IF_Adv
{
    Q_OBJECT

public:
    explicit TTallyvane_IF_Adv(QWidget *Parent = nullptr);
    ~TTallyvane_IF_Adv() override;

    QString SRC() const override;
    void SetSRC(const QString &Reference) override;
    void Append(const QString &Reference, const QString &CellText) override;
    void Load(const QString &CellText) override;
    QString DrawingData() override;
    void SetDrawingData(const QString &CellText) override { Load(CellText); }
    void Clear(bool ARestore) override;
    void ClearCells() override;
    void CellsLoaded() override;
    bool IsTallyvaneCell(const QString &CellText, int &DrawingNo, QString &CellScale, QString &FactorString,
                         QString &CellType, bool &NewCell) override;
    bool IsTallyvaneCellInt(const QString &CellText) override;

    QString CellType() const override;
    QString CellScale() const override;
    QString FactorString() const override;
    int Units() const override;
    QString Scale() const override;
    QString ScaleY() const override;
    double Factor() const override;
    double FactorY() const override;
    TColor LineColor() const override;
    int CellStyle() const override;
    bool NewCell() const override;
    void ResetTabletAction() override;
    void AddSelectedCell(const QString &Reference) override;

    QString DefaultHeader() override;
    void SetDefaultHeader(const QString &Text) override;
    void SetDefaultData(const QString &Text) override;
    void NewProject() override;
    void ApplyDefaults() override;
    void ApplyProjectDefaults() override;

    // Fills a record from the engine's current drawing: a new cell there.
    void InitCellFromDrawing(TNXWCustomCellInfo &C) const;

    TNXWAdvDigitizer_InterfaceOSM *IF_Takeoff() const { return fIF_Takeoff.get(); }
    TNXWCellInfoOS &CurrentCell() const { return *fCurrentCell_Info; }
    TNXWAdvMessageDlg *NXWAdvMessageDlg() const { return fNXWAdvMessageDlg.get(); }
    TNXWGetVersionInfo *GetVersionInfo1() const { return fGetVersionInfo1.get(); }
    // The version text of the control's own file.
    QString ControlVersion() const;

protected:
    // Shows a message in the form's message dialog and answers its modal result.
    virtual int ShowMessage(const QString &Caption, const QString &Message, TMsgDlgType Type,
                            TMsgDlgButtons Buttons, int HelpContext);
    // An exception of a member that the workbook must see as success: shown, then the member returns.
    void ShowException(const std::exception &E);

private:
    TProjectDefaults programDefaults() const;
    // The file kind of drawing I of the engine (unknown for none).
    TqzFileType drawingKind(int I) const;
    // Removes the cell of a reference from every drawing.
    void forgetCell(const QString &Key);
    // The summary outputs from a record.
    void fillCellSummary(const TNXWCustomCellInfo &C, int &DrawingNo, QString &CellScale, QString &FactorString) const;
    // What a cell summary reads of the drawing records for drawing I: its visible number and its kind. Both are
    // parsed out of the records, and recognition asks for them for every cell a workbook hands over, so the last
    // answer is kept with the records' stamp (the drawing list's generation) and read again once they changed.
    struct TDrawingLookup
    {
        const void *List = nullptr;
        quint64 Generation = 0;
        int Index = -1;
        int Visible = -1;
        TqzFileType Kind = qzft_Unknown;
    };
    const TDrawingLookup &drawingLookup(int I) const;
    mutable TDrawingLookup fDrawingLookup;

    std::unique_ptr<TNXWCellInfoOS> fCurrentCell_Info;
    std::unique_ptr<TNXWAdvMessageDlg> fNXWAdvMessageDlg;
    std::unique_ptr<TNXWGetVersionInfo> fGetVersionInfo1;
    std::unique_ptr<TNXWAdvDigitizer_InterfaceOSM> fIF_Takeoff;

    // ===== life cycle, settings, themes and setup =====
public:
    void InitializeStartup() override;
    // The add-in's version and file for the About box, then the start-up work.
    void digitize_setVersion(const QString &Version, bool Use_XLAM) override;
    // The setup dialog; after OK the form takes over the defaults, theme, style file and cursor colour and writes
    // its settings. 1 OK, 2 cancelled, 3 failed.
    int digitize_Setup() override;
    // Picture ImageIndex (0 to 19) on the clipboard; an empty picture for any other index.
    void CopyImage(int ImageIndex) override;

    // What the title block dialog shows and gives back.
    struct TTitleBlockEntries
    {
        QString ProjectCaption, LocationCaption, MeasurementCaption;
        QString Project, Location, Measurement;
        bool OnlyShowNew = false;
    };
    // The title block dialog before a print (also the adapter's OnExecuteTitleDialog): Result 1 goes on printing.
    // Skipped when the project turned it off, or when it is only for new projects and the project has a title text.
    void ExecuteTitleDialog(int &Result, void *Sender);
    // Shows the title block dialog over the entries and answers its modal result; the entries are taken only on
    // OK. Unset, the dialog is not shown and printing goes on with the entries as they are.
    std::function<int(TTitleBlockEntries &Entries)> OnShowTitleDialog;

    // A network path ("\\server\share\folder\file") as the program opens it: its folder mapped to a drive and
    // that drive's place on this machine. Any other path comes back as it is, and so does a network path whose
    // folder cannot be mapped (after "Unable to map folder "), so callers see the missing file.
    QString MapUNCPath(const QString &Path);
    // Cursors 1781 to 1789 for the screen's resolution and the cursor colour setting.
    void BuildTakeoffCursors();

    QString AppFile() const { return fAppFile; }
    void SetAppFile(const QString &Value);
    QString HelpFile() const { return fHelpFile; }
    void SetHelpFile(const QString &Value);
    // The form's own help page, which F1 on the form opens.
    int HelpContext = 0;
    // The folder with its closing separator; AppFile and HelpFile follow it.
    QString InstallPath() const { return fInstallPath; }
    void SetInstallPath(const QString &Value);
    // The host's version, -1 until the host tells it (a negative version counts as none).
    int ExcelVersion() const { return fExcelVersion; }
    void SetExcelVersion(int Value);
    bool ShowHints() const;
    void SetShowHints(bool Value);
    bool AutomaticConversion() const;
    bool FastMode() const;

    int Theme() const { return fTheme; }
    int SetupTheme() const { return fSetupTheme; }
    QString StyleFile() const { return fStyleFile; }
    QString InternalStyleFile() const { return fInternalStyleFile; }
    QString DefaultStyleFile() const { return fDefaultStyleFile; }
    bool TakeoffCursorColorBlue() const { return FTakeoffCursorColorBlue; }
    // The per-user settings file, section "Main".
    QString SettingsFileName() const { return fSettingsFile; }
    const QFont &InterfaceFont() const { return fFont; }
    TAdvFormStyler *afsMain() const { return fAfsMain; }
    TNXWSaver &NXWSaver1() const { return *fNXWSaver1; }
    TNXWDriveMapper &DriveMapper() const { return *fDriveMapper; }
    TdlgShellOpenAdv &OpenDialog() const;
    const TImageList &ImageList1() const { return *fImageList1; }
    // What the About box shows of the add-in, as digitize_setVersion left it.
    QString XLAVersion() const { return fXLAVersion; }
    QString XLAName() const { return fXLAName; }
    QString AboutCaption() const { return fAboutCaption; }
    // Set at the end of InitializeStartup; the deferred what's-new check waits for it.
    bool Ready() const { return fReady; }
    // The network connections the drive mapper works on (the machine's mounted shares unless replaced); drives
    // the previous mapper connected are undone first.
    void SetDriveConnections(std::unique_ptr<IDriveConnections> Connections);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    // The style of fTheme on the form and the takeoff window, replacing a style no longer offered.
    void ApplyTheme();
    // The messages of the drive mapper, the open dialog and the stored-text reader: the message dialog, not wide.
    void ShowComponentMessage(const QString &Caption, const QString &Message, TMsgDlgType Type,
                              TMsgDlgButtons Buttons, int HelpContext, int &Result);
    // ShowComponentMessage as the message event a component raises.
    TNXWMessageDialogEvent ComponentMessageRoute();
    // The stored-text reader's message: shown like a component's while a modal window is up (the estimator is at
    // the screen, inside a takeoff, the manager or another dialog of ours); otherwise the reading runs for a member
    // the workbook calls as it loads or changes its cells, where a box would stop the workbook at a question it never
    // asked, so the text joins the log of hidden messages that the host takes (tv_take_messages).
    void ShowReaderMessage(const QString &Caption, const QString &Message, TMsgDlgType Type,
                           TMsgDlgButtons Buttons, int HelpContext, int &Result);

private:
    void createComponents();
    void destroyComponents();
    // The per-user settings file made once: copied from its older place, else empty; never overwritten.
    void createSettingsFile();
    void NXWSaver1Restoring();
    void NXWSaver1Saving();
    // Writes section "Main"; a file that cannot be written raises an Exception naming it and the reason.
    void saveSettings();
    QString mapUNCPath(const QString &Path, QChar *Drive);

    std::unique_ptr<TNXWDriveMapper> fDriveMapper;
    std::unique_ptr<TNXWSaver> fNXWSaver1;
    std::unique_ptr<TImageList> fImageList1;
    std::unique_ptr<TTakeoffWiring> fWiring;
    TAdvFormStyler *fAfsMain = nullptr; // a child of the form
    QFont fFont;
    QString fSettingsFile;
    QString fHelpFile, fAppFile, fInstallPath;
    int fExcelVersion = -1;
    int fTheme = 20;
    int fSetupTheme = 20;
    // A "Theme" key was read: the host's version no longer chooses the theme.
    bool fThemeFromSettings = false;
    QString fStyleFile, fInternalStyleFile, fDefaultStyleFile;
    bool fSaver1Restored = false;
    bool FTakeoffCursorColorBlue = false;
    bool fShowHints = true;
    QString fXLAVersion, fXLAName, fAboutCaption;
    bool fReady = false;

    // ===== digitize, scale and open members =====
public:
    int digitize_Area(double &Area) override;
    int digitize_ContLen(double &Length) override;
    int digitize_Count(double &Count) override;
    int digitize_SecLen(double &Length) override;
    bool digitize_Test() override;
    int digitize_Scale() override;
    double digitize_ChangeScale(int Units, const QString &Scale, const QString &ScaleY, double Factor,
                                double FactorY) override;
    void digitize_ChangeStyle(int &Style) override;
    bool IsSameScaleType(int &OldType) override;
    bool digitize_OpenDwgFile() override;

    // The two gates of a takeoff: the current cell has a drawing, and a scale (each offers to provide it).
    bool CheckDrawingLoaded();
    bool CheckScaleSet();
    // Pushes the current-cell record into the engine, so that the takeoff window works on the form's view of it:
    // the cell is made current on its own drawing, and no other drawing keeps a line of its reference.
    void SyncCurrentCell();
    // The guard before a takeoff is kept: the window showed the cell's own drawing, the cell is on it and measured
    // at its scale. Otherwise the estimator is told why the takeoff is not stored, and the answer is False.
    bool CheckTakeoffOnItsDrawing();
    // After a completed takeoff (Result 1) the record reads the cell back from the engine, with kind Kind.
    void UpdateCellAfterTakeoff(int Result, TTabletAction Kind);

    // The scale flow: the questions, then one or two scale dialogs; answers the modal result of the last one shown
    // or the answer that ended it. ForManager: the caller has brought the manager's drawing into the engine and
    // made it current; the current-cell record is then left alone.
    int ExecuteScaleFlow(bool ForNewDrawing, bool DualScale, bool ForManager);
    // The factors a scale may have: beyond them the quantities would round to nothing or overflow.
    static constexpr double kMinScaleFactor = 1e-9;
    static constexpr double kMaxScaleFactor = 1e9;
    // Raises an Exception naming Which and the value when Factor is not a finite number within those.
    static void CheckScaleFactor(double Factor, const QString &Which);
    // Two factors equal to the digits a record keeps of them.
    static bool SameFactor(double A, double B);
    // The scale dialogs' events: a scale digitized on the drawing, and a change of units.
    int ScaleDlgDigitizeScale(TdlgAdvScale_base *Sender);
    void ScaleDlgChangeUnits(void *Sender, int Units);

    // Adds a drawing through the open dialog: true when something was opened (or was already open).
    bool OpenDrawingFlow(bool AcceptView, bool ForManager);
    // Makes a file's page the current drawing (added when new) with the open dialog's image values and viewer type.
    void SetNewDrawingViewer(const QString &FileName, int Page);
    // The project's scale and rounding defaults (with CADFlags its CAD display flags) on drawings From to the last.
    void ApplyProjectDefaultsToDrawings(int From, bool CADFlags);

    TNXWAdvScaleDlg_v2 *ScaleDlg() const { return fScaleDlg.get(); }
    TNXWAdvScaleDlg_CAD *ScaleDlg_CAD() const { return fScaleDlg_CAD.get(); }
    // The open-drawing dialog, joined to the takeoff window.
    TTakeoffWiring &TakeoffWiring() const { return *fWiring; }

protected:
    // The raster/PDF and the CAD dialog, each after the memory of the last scale's dialog kind.
    int RunRasterScaleDialog(int &Units, QString &Scale, double &Factor, double &Skew, bool XScale, bool DualScales);
    int RunCADScaleDialog(int &Units, QString &Scale, double &Factor, double &Skew, bool XScale, bool DualScales);
    // Fills one dialog, shows it and, on OK, reads its units, scale, factor and skew back.
    int RunScaleDialog(TNXWAdvScaleDlg_base &Dialog, int &Units, QString &Scale, double &Factor, double &Skew,
                       bool XScale, bool DualScales);

private:
    // One of the four takeoffs: the gates, the takeoff, the re-read and the size check.
    int digitize(TTabletAction Kind, int (TNXWAdvDigitizer_InterfaceOSM::*Operation)(double &), double &Value);
    // Steps 5.2 to 5.5 of the open road for a new drawing; answers the acceptance.
    bool openNewDrawing(const QString &FileName, int Page, int FirstNew, int Previous, bool AcceptView,
                        bool ForManager);
    // The scale prompt after an accepted drawing, on a copy of the current-cell record.
    void promptScaleOfNewDrawing();
    void createScaleDialogs();

    std::unique_ptr<TNXWAdvScaleDlg_v2> fScaleDlg;
    std::unique_ptr<TNXWAdvScaleDlg_CAD> fScaleDlg_CAD;

    // ===== drawing, manager and print members =====
public:
    bool digitize_SelectDrawing(int &Drawing) override;
    bool digitize_ManageDrawings(bool NewCell) override;
    bool ReplaceDrawing() override;
    bool IsSameDrawingType(int &OldType) override;
    int VisibleDrawingIndex() const override;
    void SetVisibleDrawingIndex(int Value) override;
    int AbsoluteDrawingIndex() const override;
    int DrawingCount() const override;
    QString DrawingInfo(int DrawingNo) const override;
    void SetDrawingInfo(int DrawingNo, const QString &Value) override;
    QString PathData() const override;
    void SetPathData(const QString &Value) override;
    QString XRefSearchPaths(int DrawingNo) const override;
    void SetXRefSearchPaths(int DrawingNo, const QString &Value) override;
    bool Hidden(int DrawingNo) const override;
    int VisibleDrawingCount() const override;
    QString VisibleDescription(int Index) const override;
    QString VisibleDrawingName(int Index) const override;
    QString VisibleFullDrawingName(int Index) const override;
    QString AbsoluteFullDrawingName(int Index) const override;
    bool DrawingListItemChange() const override;
    QString ManagerDrawingInfo(int DrawingNo) const override;
    void SetManagerDrawingInfo(int DrawingNo, const QString &Value) override;
    QString ManagerPathData() const override;
    void SetManagerPathData(const QString &Value) override;
    void Print_Setup() override;
    void Print_Initiate() override;
    void Print_Append(const QString &CellText) override;
    int digitize_Print() override;

    // Thin readers of the current cell's drawing and of drawing I.
    QString CurrentDrawingName() const;
    QString CurrentFileName() const;
    QString CurrentFullDrawingName() const;
    QString CurrentDescription() const;
    QString DrawingDescription(int I) const;
    QString DrawingScaleText(int I) const;
    bool UseStyles() const;

    // The manager while digitize_ManageDrawings runs; nullptr otherwise.
    TdlgAdvDwgMgr_OS *dlgDwgMgr() const { return fDwgMgr; }
    // The project's settings into the manager, and back from it after OK; without a manager they do nothing.
    void WriteManagerSettings(bool NewCell);
    void ReadManagerSettings(bool NewCell);
    // The manager's "Default" request: the program defaults into its project page.
    void WriteManagerDefaults();
    // The manager's requests; each brings the engine up to date from the manager first. SyncManagerToEngine answers
    // the manager's drawing (-1 without a manager).
    int SyncManagerToEngine();
    void ManagerScaleDrawing(int Units);
    void ManagerOpenDrawing();
    void ManagerRotateDrawing();
    void ManagerBrowseDrawingFile(QString &FileName, int &Page, int &Result, bool SingleDrawing, bool ForManager);

    // Raises an Exception naming the drawing number and the drawings there are when Value is not one of the Count
    // drawings the project Verb ("has", or "shows" for visible numbers).
    static void CheckDrawingNumber(int Value, int Count, const QString &Verb);

private:
    // Moves the current cell to drawing A (absolute): its reference stays, its takeoff kind goes.
    void moveCurrentCellTo(int A);
    // InitCellFromDrawing's twin through the drawing list's getters, which answer the drawing's current cell's
    // values when it has one.
    void InitCellFromDrawingSettings(TNXWCustomCellInfo &C) const;
    void wireManagerRequests(TdlgAdvDwgMgr_OS &M);
    // The manager's drawings, folders and reference folders from the engine (AllDrawings) or drawing D alone.
    void copyEngineToManager(bool AllDrawings, int D);
    // The title block dialog through the adapter's request: 1 goes on printing.
    int titleDialogResult();

    // Owned by digitize_ManageDrawings for its one call.
    TdlgAdvDwgMgr_OS *fDwgMgr = nullptr;
    // The engine's drawing when the manager was opened, as an absolute index.
    int fOldDrawingIndex = -1;

    // ===== help, About box, title block dialog and web pages =====
public:
    // The About box; also the takeoff window's About request.
    void digitize_HelpAbout() { ShowAboutBox(); }
    void ShowAboutBox();
    // The help file's contents page (the takeoff window's Contents and Index requests: the help has no index of its
    // own, so both open the contents).
    void ShowHelpContents();
    void ShowHelpIndex();
    // Starts the desktop's default web browser on its own; False after a message when it could not be started.
    bool digitize_BrowseDwgFile();
    // Opens web page N (0 the web-meeting join page, 1 the product's page, 2 the support contact page) in the
    // browser; other values, and a page the build names no address for, open nothing.
    void SetWebShell(int N);
    // The three addresses, as the build configured them.
    std::array<QString, 3> WebShellAddresses;

    TAdvTitleDlg &TitleDlg() const { return *fTitleDlg; }
    TKVAdvAboutBox &AboutBox() const { return *fAboutBox; }
    TNXWAdvCreditsDlg &CreditsDlg() const { return *fCreditsDlg; }

private:
    // Creates the three dialogs and joins the title block dialog and the help requests to the form.
    void createHelpComponents();
    // The title block dialog over the entries: its modal result, the entries taken back on OK.
    int runTitleDlg(TTitleBlockEntries &Entries);
    void showHelpPage(int Context);

    std::unique_ptr<TAdvTitleDlg> fTitleDlg;
    std::unique_ptr<TKVAdvAboutBox> fAboutBox;
    std::unique_ptr<TNXWAdvCreditsDlg> fCreditsDlg;
};
