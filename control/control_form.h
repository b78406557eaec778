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
class TdlgShellOpenAdv;
class TKVAdvAboutBox;
class TNXWAdvCreditsDlg;
class TImageList;
class TNXWDriveMapper;
class TNXWSaver;
class TTakeoffWiring;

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
    QString DefaultData() const { return fProject.DefaultHeader; }
    virtual void SetDefaultData(const QString &Text) = 0;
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
    // The summary outputs from a record.
    void fillCellSummary(const TNXWCustomCellInfo &C, int &DrawingNo, QString &CellScale, QString &FactorString) const;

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
    // The style of fTheme on the form and the takeoff window, replacing a style no longer offered.
    void ApplyTheme();
    // The messages of the drive mapper and the open dialog: the message dialog, not wide.
    void ShowComponentMessage(const QString &Caption, const QString &Message, TMsgDlgType Type,
                              TMsgDlgButtons Buttons, int HelpContext, int &Result);

private:
    void createComponents();
    void destroyComponents();
    // The per-user settings file made once: copied from its older place, else empty; never overwritten.
    void createSettingsFile();
    void NXWSaver1Restoring();
    void NXWSaver1Saving();
    // Writes section "Main"; a file that cannot be written is reported in the log only (settings are not data).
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
