// The control form between creation and destruction: its components, the per-user settings file and section
// "Main", the start-up work of the first call, network folders mapped to drives, and the order of shutdown.
#include "control/control_form.h"

#include "control/control_resources.h"
#include "control/takeoff_cursors.h"
#include "control/takeoff_wiring.h"
#include "control/credits_dialog.h"
#include "control/title_dialog.h"
#include "control/whats_new.h"
#include "core/cell_info.h"
#include "core/geometry.h"
#include "drawings/open_dialog.h"
#include "platform/common/exception.h"
#include "platform/drivemap/drive_map.h"
#include "platform/ini/ini_file.h"
#include "platform/shellfolders/shell_folders.h"
#include "platform/uipack/stylers.h"
#include "platform/vcl/image_list.h"
#include "platform/vcl/interaction.h"
#include "platform/version/version_info.h"
#include "takeoff/digitizer_adapter.h"
#include "takeoff/os_takeoff_multi.h"
#include "takeoff/scale_dialogs.h"
#include "ui/drive_mapper.h"
#include "ui/message_dialog.h"
#include "ui/settings_saver.h"
#include "ui/style_file.h"
#include "ui/themes.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QKeyEvent>

#include <climits>

namespace {

const QString kMainSection = QStringLiteral("Main");
const QString kAppProgram = QStringLiteral("Created with Tallyvane XL from Quarnstead, Inc.");
const QString kHelpFileName = QStringLiteral("TallyvaneXL.chm");
constexpr int kFormHelpContext = 3400;

// The per-user settings file's older place: the documents folder with the same tail.
QString olderSettingsFileName()
{
    return ProductFolder(TShellFolder::Documents) + QStringLiteral("/TallyvaneXL.ini");
}

QString defaultDrawingFolder()
{
    return ProductFolder(TShellFolder::CommonDocuments) + QStringLiteral("/Drawings/");
}

// An integer key that holds a readable integer, or none: a missing key and one such as "abc" both leave the
// default to the caller. Two reads with different defaults tell a stored value from a default.
std::optional<int> restoreStoredInteger(TNXWSaver &Saver, const QString &Token)
{
    const int a = Saver.restoreInteger(Token, INT_MIN);
    const int b = Saver.restoreInteger(Token, INT_MAX);
    if (a != b)
        return std::nullopt;
    return a;
}

} // namespace

void TTallyvane_IF_Adv::createComponents()
{
    TNXWAdvDigitizer_InterfaceOSM &a = *fIF_Takeoff;
    SetTolerance(1e-5);
    fAfsMain = new TAdvFormStyler(this);
    fNXWSaver1 = std::make_unique<TNXWSaver>(this);
    fNXWSaver1->SetIniSection(kMainSection);
    fNXWSaver1->UseRegistry = false;
    fNXWSaver1->Restoring = [this](void *) { NXWSaver1Restoring(); };
    fNXWSaver1->Saving = [this](void *) { NXWSaver1Saving(); };
    SetDriveConnections(nullptr);
    fFont = QFontDatabase::systemFont(QFontDatabase::GeneralFont);

    a.SetUseRegistry(false);
    a.SetFont(fFont);
    a.SetINISection(kMainSection);
    a.OnExecuteTitleDialog = [this](int &Result, void *Sender) { ExecuteTitleDialog(Result, Sender); };
    a.OnMapRedirect = [this](const QString &Redirect, QString &Mapped, void *) { Mapped = MapUNCPath(Redirect); };
    setObjectName(QStringLiteral("Tallyvane_IF"));

    fSettingsFile = UserSettingsFileName();
    fNXWSaver1->IniName = fSettingsFile;
    createSettingsFile();
    createHelpComponents();
    SetInstallPath(QFileInfo(TNXWGetVersionInfo::OwnModuleFileName()).absolutePath() + QLatin1Char('/'));

    a.SetINIFile(fSettingsFile);
    a.SetAppProgram(kAppProgram);
    a.SetHelpFile(fHelpFile);
    HelpContext = kFormHelpContext;

    fWiring = std::make_unique<TTakeoffWiring>(this, fSettingsFile);
    TdlgShellOpenAdv &open = fWiring->OpenDialog();
    open.SetAppColor(fAfsMain->AppColor());
    open.setFont(fFont);
    // A very large sheet takes long to reduce: the estimator may stop it and keep the sheet as it is.
    open.ShowResizeCancel = true;
    open.OnTestAlreadyOpened = [this](void *, const QString &AFileName, int APage, bool &AlreadyOpen) {
        AlreadyOpen = fIF_Takeoff->IsAlreadyOpened(AFileName, APage) != -1;
    };
    open.OnMessageEvent = ComponentMessageRoute();
    if (TfrmAdvOSTakeoffMulti *w = a.Window())
        fWiring->WireWindow(*w);
    // A stored text that names a drawing the project no longer has is told by the form, not by a box of the reader's.
    if (TNXWAdvDrawListOS *dl = a.DrawList())
        dl->OnReaderMessage = [this](const QString &ACaption, const QString &AMessage, TMsgDlgType AType,
                                     TMsgDlgButtons AButtons, qint32 AHelpContext, TMsgDlgBtn, qint32 &AResult,
                                     void *) {
            ShowReaderMessage(ACaption, AMessage, AType, AButtons, AHelpContext, AResult);
        };
    a.SetOpenDialog(&fWiring->TakeoffOpenDialog());
    a.OnCreatePrintPreview = TakeoffPrintPreviewFactory();

    fImageList1 = std::make_unique<TImageList>(32, 32);
    for (int i = 0; i < ControlPictureCount; ++i)
        fImageList1->AddMasked(ControlBitmapResource(QStringLiteral("BITMAP_%1").arg(i)),
                               QColor::fromRgb(ControlPictureMaskColor));
    Clear(false);
}

void TTallyvane_IF_Adv::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        showHelpPage(HelpContext);
        event->accept();
        return;
    }
    TVorrel_IF_Adv::keyPressEvent(event);
}

void TTallyvane_IF_Adv::createSettingsFile()
{
    if (QFileInfo::exists(fSettingsFile))
        return;
    QDir().mkpath(QFileInfo(fSettingsFile).absolutePath());
    const QString older = olderSettingsFileName();
    QChar drive;
    const QString mapped = mapUNCPath(older, &drive);
    // QFile::copy never replaces a file, so a file that appeared meanwhile is kept too.
    if (!mapped.isEmpty() && QFileInfo(mapped).isFile())
        QFile::copy(mapped, fSettingsFile);
    else
        QFile(fSettingsFile).open(QIODevice::WriteOnly | QIODevice::NewOnly);
    if (!drive.isNull())
        fDriveMapper->UnMapDrive(QString(drive));
}

void TTallyvane_IF_Adv::destroyComponents()
{
    // Settings never read hold the program's defaults, not the user's: written, they would replace the user's
    // choices whenever a host lets the control go before its first call.
    if (fSaver1Restored) {
        try {
            saveSettings();
        } catch (const std::exception &e) {
            // The control is going: the estimator can still be told that the changes will be missing next time.
            try {
                ShowException(e);
            } catch (const std::exception &shown) {
                qWarning("%s (%s)", e.what(), shown.what());
            }
        }
    }
    if (fIF_Takeoff) {
        fIF_Takeoff->SetStyleFile(QString());
        fIF_Takeoff->SetHelpFile(fHelpFile);
    }
    // The takeoff window goes before the records and dialogs its events may reach.
    fIF_Takeoff.reset();
    fWiring.reset();
    DestroyTakeoffCursors();
    if (fDriveMapper)
        fDriveMapper->UnMapAll();
    fDriveMapper.reset();
}

void TTallyvane_IF_Adv::SetDriveConnections(std::unique_ptr<IDriveConnections> Connections)
{
    if (fDriveMapper)
        fDriveMapper->UnMapAll();
    fDriveMapper = std::make_unique<TNXWDriveMapper>(std::move(Connections));
    fDriveMapper->OnMessageEvent = ComponentMessageRoute();
}

void TTallyvane_IF_Adv::ShowComponentMessage(const QString &Caption, const QString &Message, TMsgDlgType Type,
                                             TMsgDlgButtons Buttons, int HelpContext, int &Result)
{
    fNXWAdvMessageDlg->Wide = false;
    Result = ShowMessage(Caption, Message, Type, Buttons, HelpContext);
}

void TTallyvane_IF_Adv::ShowReaderMessage(const QString &Caption, const QString &Message, TMsgDlgType Type,
                                          TMsgDlgButtons Buttons, int HelpContext, int &Result)
{
    if (QApplication::activeModalWidget()) {
        ShowComponentMessage(Caption, Message, Type, Buttons, HelpContext, Result);
        return;
    }
    interaction::LogMessage(Caption, Message);
    Result = TNXWAdvMessageDlg::DismissedResult(Buttons);
}

TNXWMessageDialogEvent TTallyvane_IF_Adv::ComponentMessageRoute()
{
    return [this](const QString &ACaption, const QString &AMessage, TMsgDlgType AType, TMsgDlgButtons AButtons,
                  qint32 AHelpContext, TMsgDlgBtn, qint32 &AResult, void *) {
        ShowComponentMessage(ACaption, AMessage, AType, AButtons, AHelpContext, AResult);
    };
}

TdlgShellOpenAdv &TTallyvane_IF_Adv::OpenDialog() const
{
    return fWiring->OpenDialog();
}

// --- properties --------------------------------------------------------------------------------------------------

void TTallyvane_IF_Adv::SetAppFile(const QString &Value)
{
    fAppFile = Value;
    fGetVersionInfo1->SetFileName(Value);
}

void TTallyvane_IF_Adv::SetHelpFile(const QString &Value)
{
    fHelpFile = Value;
    fIF_Takeoff->SetHelpFile(Value);
    if (fTitleDlg)
        fTitleDlg->HelpFile = Value;
    if (fCreditsDlg)
        fCreditsDlg->HelpFile = Value;
    if (fScaleDlg)
        fScaleDlg->HelpFile = Value;
    if (fScaleDlg_CAD)
        fScaleDlg_CAD->HelpFile = Value;
}

void TTallyvane_IF_Adv::SetInstallPath(const QString &Value)
{
    fInstallPath = Value;
    // The control file here is the shared library the host loaded.
    SetAppFile(Value + QFileInfo(TNXWGetVersionInfo::OwnModuleFileName()).fileName());
    SetHelpFile(Value + kHelpFileName);
}

bool TTallyvane_IF_Adv::ShowHints() const
{
    return fShowHints;
}

void TTallyvane_IF_Adv::SetShowHints(bool Value)
{
    fShowHints = Value;
}

bool TTallyvane_IF_Adv::AutomaticConversion() const
{
    return fIF_Takeoff->AutoConvert();
}

bool TTallyvane_IF_Adv::FastMode() const
{
    return fIF_Takeoff->FastMode();
}

// --- start-up and settings ---------------------------------------------------------------------------------------

void TTallyvane_IF_Adv::InitializeStartup()
{
    TNXWAdvDigitizer_InterfaceOSM &a = *fIF_Takeoff;
    fProject.DualScale = false;
    if (!fSaver1Restored)
        fNXWSaver1->Restore();
    try {
        fGetVersionInfo1->Execute();
    } catch (const eGetVerException &) {
        // A control file moved away after loading keeps the version read when the form was made.
    }
    const QString drawings = TMemIniFile(MachineSettingsFileName())
                                 .ReadString(QStringLiteral("Folders"), QStringLiteral("Drawings"),
                                             defaultDrawingFolder());
    a.SetDefaultDrawingFilePath(MapUNCPath(drawings));
    if (a.UseStyles() && (fStyleFile.isEmpty() || !QFileInfo(fInternalStyleFile).isFile())) {
        ShowMessage(QStringLiteral("Style File"),
                    QStringLiteral("Style file location is invalid. Please use Setup to find correct location for "
                                   "style file."),
                    mtWarning, TMsgDlgButtons{mbOK}, 0);
    } else {
        a.SetStyleFile(fStyleFile);
        a.SetInternalStyleFile(fInternalStyleFile);
    }
    fReady = true;
    SetWhatsNewReady();
}

void TTallyvane_IF_Adv::NXWSaver1Restoring()
{
    TNXWAdvDigitizer_InterfaceOSM &a = *fIF_Takeoff;
    TNXWSaver &s = *fNXWSaver1;
    fDefaultStyleFile = MapUNCPath(DefaultStyleSetFileName());
    a.SetUseStyles(s.restoreBool(QStringLiteral("Use Styles"), true));
    a.SetReportTitle1(s.restoreString(QStringLiteral("Report Title 1"), QStringLiteral("Project:")));
    a.SetReportTitle2(s.restoreString(QStringLiteral("Report Title 2"), QStringLiteral("Location:")));
    a.SetReportTitle3(s.restoreString(QStringLiteral("Report Title 3"), QStringLiteral("Estimator:")));
    a.SetAutoConvert(s.restoreBool(QStringLiteral("Automatic Conversion"), true));
    fStyleFile = s.restoreString(QStringLiteral("Style File"), DefaultStyleSetFileName());
    fInternalStyleFile = MapUNCPath(fStyleFile);
    a.SetFastMode(s.restoreBool(QStringLiteral("Fast Comment Selection"), true));
    a.SetOnlyShowTitleNew(s.restoreBool(QStringLiteral("Only Show Title on New Project"), false));
    // Units outside the three the program knows would select no standard-scale table.
    const int units = s.restoreInteger(QStringLiteral("Default Units"), kUnitsArchitectural);
    a.SetDefaultUnits(units >= kUnitsArchitectural && units <= kUnitsEngineering ? units : kUnitsArchitectural);
    a.SetDefaultLengthRounding(s.restoreInteger(QStringLiteral("Default Length Rounding"), 0));
    a.SetDefaultRoundUp(s.restoreBool(QStringLiteral("Default Round Up"), false));
    a.SetDualScaleDefault(s.restoreBool(QStringLiteral("Default Dual Scale"), false));
    a.SetUseDualScaleDefault(s.restoreBool(QStringLiteral("Default Use Dual Scale"), false));
    const std::optional<int> theme = restoreStoredInteger(s, QStringLiteral("Theme"));
    fThemeFromSettings = theme.has_value();
    // Without a key, the theme the host's first version chose (the adapter keeps it as its default theme).
    fTheme = theme.value_or(a.DefaultTheme());
    fSetupTheme = fTheme;
    if (fAfsMain->Style() != ThemeStyle(fTheme))
        ApplyTheme();
    FTakeoffCursorColorBlue = s.restoreBool(QStringLiteral("Takeoff Cursor Color Blue"), false);
    BuildTakeoffCursors();
    fSaver1Restored = true;
    a.SetSuppressAutoscale(s.restoreBool(QStringLiteral("Suppress Autoscale Messages"), false));
    a.SetDefaultCADColor(s.restoreBool(QStringLiteral("Default CAD Color"), true));
    a.SetDefaultCADBonW(s.restoreBool(QStringLiteral("Default CAD Black on White"), true));
    a.SetDefaultCADThickLines(s.restoreBool(QStringLiteral("Default CAD Thick Lines"), true));
    ApplyProjectDefaults();
}

void TTallyvane_IF_Adv::NXWSaver1Saving()
{
    const TNXWAdvDigitizer_InterfaceOSM &a = *fIF_Takeoff;
    TNXWSaver &s = *fNXWSaver1;
    s.saveBool(QStringLiteral("Use Styles"), a.UseStyles());
    s.saveString(QStringLiteral("Style File"), fStyleFile);
    s.saveBool(QStringLiteral("Only Show Title on New Project"), a.OnlyShowTitleNew());
    s.saveString(QStringLiteral("Report Title 1"), a.ReportTitle1());
    s.saveString(QStringLiteral("Report Title 2"), a.ReportTitle2());
    s.saveString(QStringLiteral("Report Title 3"), a.ReportTitle3());
    s.saveBool(QStringLiteral("Fast Comment Selection"), a.FastMode());
    s.saveInteger(QStringLiteral("Theme"), fSetupTheme);
    s.saveInteger(QStringLiteral("Default Units"), a.DefaultUnits());
    s.saveInteger(QStringLiteral("Default Length Rounding"), a.DefaultLengthRounding());
    s.saveBool(QStringLiteral("Default Round Up"), a.DefaultRoundUp());
    s.saveBool(QStringLiteral("Default Use Dual Scale"), a.UseDualScaleDefault());
    s.saveBool(QStringLiteral("Default Dual Scale"), a.DualScaleDefault());
    s.saveBool(QStringLiteral("Takeoff Cursor Color Blue"), FTakeoffCursorColorBlue);
    s.saveBool(QStringLiteral("Suppress Autoscale Messages"), a.SuppressAutoscale());
    s.saveBool(QStringLiteral("Default CAD Color"), a.DefaultCADColor());
    s.saveBool(QStringLiteral("Default CAD Black on White"), a.DefaultCADBonW());
    s.saveBool(QStringLiteral("Default CAD Thick Lines"), a.DefaultCADThickLines());
}

void TTallyvane_IF_Adv::saveSettings()
{
    if (!fNXWSaver1 || !fIF_Takeoff)
        return;
    try {
        fNXWSaver1->Save();
    } catch (const std::exception &e) {
        // Said to the estimator by the caller: changes that silently fail to stick would be lost at the next start.
        const auto *own = dynamic_cast<const Exception *>(&e);
        throw Exception(QStringLiteral("The settings could not be written to \"%1\".\n%2")
                            .arg(QDir::toNativeSeparators(fSettingsFile),
                                 own ? own->Message() : QString::fromUtf8(e.what())));
    }
}

void TTallyvane_IF_Adv::BuildTakeoffCursors()
{
    ::BuildTakeoffCursors(FTakeoffCursorColorBlue);
}

// --- network folders ---------------------------------------------------------------------------------------------

QString TTallyvane_IF_Adv::MapUNCPath(const QString &Path)
{
    return mapUNCPath(Path, nullptr);
}

QString TTallyvane_IF_Adv::mapUNCPath(const QString &Path, QChar *Drive)
{
    if (!Path.startsWith(QLatin1String("\\\\")))
        return Path;
    const qsizetype cut = Path.lastIndexOf(QLatin1Char('\\')) + 1;
    const QString folder = Path.left(cut);
    const QString filePart = Path.mid(cut);
    // The file part is kept whole, however long: cut short it could name another file.
    const QString mapped = fDriveMapper->MapDrive(folder);
    if (mapped.isEmpty()) {
        ShowMessage(QStringLiteral("Map Drive"), QStringLiteral("Unable to map folder ") + folder, mtError,
                    TMsgDlgButtons{mbOK}, 0);
        // The path as it was: a file part alone would be a name relative to wherever the process runs.
        return Path;
    }
    if (Drive)
        *Drive = mapped.at(0);
    QString result = mapped;
    if (!result.endsWith(QLatin1Char('\\')))
        result += QLatin1Char('\\');
    result += filePart;
    // The drive form is where the file is on Windows; here it is below the share's mount point.
    if (const auto *mounts = dynamic_cast<const TMountedShares *>(&fDriveMapper->Connections())) {
        const QString local = mounts->LocalPath(result);
        if (!local.isEmpty())
            return local;
    }
    return result;
}
