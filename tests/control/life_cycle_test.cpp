// The control form from creation to destruction: the settings file made once, section "Main" read at the first
// call and written at the end, the takeoff cursors for each screen resolution, network folders mapped to drives
// and undone, the setup follow-up, the ribbon pictures and the title block skip rules.
#include "control/control_form.h"
#include "control/control_resources.h"
#include "control/takeoff_cursors.h"
#include "platform/drivemap/drive_map.h"
#include "platform/ini/ini_file.h"
#include "platform/vcl/interaction.h"
#include "platform/shellfolders/shell_folders.h"
#include "platform/uipack/edits.h"
#include "platform/uipack/stylers.h"
#include "platform/vcl/image_list.h"
#include "platform/vcl/screen.h"
#include "platform/version/version_info.h"
#include "support/modal.h"
#include "support/test_env.h"
#include "takeoff/digitizer_adapter.h"
#include "takeoff/setup_dialog.h"
#include "ui/drive_mapper.h"
#include "ui/themed_controls.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// QString lives in the global namespace, so gtest finds this PrintTo by argument-dependent lookup
// and prints a failing QString as quoted text.
static void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

class RecordingForm : public TTallyvane_IF_Adv
{
public:
    QStringList Messages;
    // This writes the project's switch directly, so the title-dialog test can turn the dialog off
    // without a project file.
    void SetShowPrintTitleDialog(bool Value) { fProject.ShowPrintTitleDialog = Value; }

protected:
    int ShowMessage(const QString &Caption, const QString &Message, TMsgDlgType, TMsgDlgButtons, int) override
    {
        Messages << Caption + QLatin1Char('|') + Message;
        return 1;
    }
};

// Network connections that accept the shares of one server, on any free letter, and log what they are asked.
class FakeConnections : public IDriveConnections
{
public:
    // The log is shared with the test so that it outlives the form. The form cancels its mappings
    // while being destroyed, and the test reads the log only after that.
    explicit FakeConnections(std::shared_ptr<QStringList> Log) : fLog(std::move(Log)) {}
    // QHash::value gives an empty string for a letter this fake has not mapped.
    QString RemoteName(const QString &drive) const override { return fDrives.value(drive); }
    // A letter already taken is refused before the remote is looked at, which makes the form try
    // another letter. Only remotes under the one accepted share succeed; anything else fails with
    // ERROR_BAD_NET_NAME, which the form must report. Each success is logged as "add <drive>
    // <remote>".
    int AddConnection(const QString &remote, const QString &drive) override
    {
        if (fDrives.contains(drive))
            return ERROR_ALREADY_ASSIGNED;
        if (!remote.startsWith(QLatin1String("\\\\server\\share")))
            return ERROR_BAD_NET_NAME;
        *fLog << QStringLiteral("add ") + drive + QLatin1Char(' ') + remote;
        fDrives.insert(drive, remote);
        return NO_ERROR_NET;
    }
    // Every cancel succeeds and is logged, even for a letter never mapped; the force flag is
    // ignored.
    int CancelConnection(const QString &drive, bool) override
    {
        *fLog << QStringLiteral("cancel ") + drive;
        fDrives.remove(drive);
        return NO_ERROR_NET;
    }

private:
    std::shared_ptr<QStringList> fLog;
    QHash<QString, QString> fDrives;
};

// The keys of section "Main" that the control form keeps, in the order it writes them.
const QStringList kWrittenKeys = {
    "Use Styles", "Style File", "Only Show Title on New Project", "Report Title 1", "Report Title 2",
    "Report Title 3", "Fast Comment Selection", "Theme", "Default Units", "Default Length Rounding",
    "Default Round Up", "Default Use Dual Scale", "Default Dual Scale", "Takeoff Cursor Color Blue",
    "Suppress Autoscale Messages", "Default CAD Color", "Default CAD Black on White", "Default CAD Thick Lines"};

// The helpers are static: they touch only the settings file names, not the fixture's members.
class LifeCycleTest : public testing::Test
{
protected:

    // The per-user settings file with these lines, written before the form is made.
    static void writeSettings(const QByteArray &Bytes)
    {
        QDir().mkpath(QFileInfo(UserSettingsFileName()).absolutePath());
        QFile f(UserSettingsFileName());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(Bytes);
    }
    static QString mainKey(const QString &Key)
    {
        return TMemIniFile(UserSettingsFileName()).ReadString(QStringLiteral("Main"), Key, QStringLiteral("<none>"));
    }
    // The form made ready as the add-in makes it.
    static std::unique_ptr<RecordingForm> readyForm()
    {
        auto f = std::make_unique<RecordingForm>();
        f->digitize_setVersion(QStringLiteral("7.2.0.5"), true);
        return f;
    }

    const tvxltest::ScopedFolders folders;
};

TEST_F(LifeCycleTest, WithoutSettingsEveryKeyTakesItsDefault)
{
    const auto f = readyForm();
    const TNXWAdvDigitizer_InterfaceOSM &a = *f->IF_Takeoff();
    EXPECT_TRUE(f->Ready());
    EXPECT_TRUE(a.UseStyles());
    EXPECT_EQ(a.ReportTitle1(), QStringLiteral("Project:"));
    EXPECT_EQ(a.ReportTitle2(), QStringLiteral("Location:"));
    EXPECT_EQ(a.ReportTitle3(), QStringLiteral("Estimator:"));
    EXPECT_TRUE(a.AutoConvert());
    EXPECT_TRUE(f->AutomaticConversion());
    EXPECT_TRUE(f->FastMode());
    EXPECT_FALSE(a.OnlyShowTitleNew());
    EXPECT_EQ(a.DefaultUnits(), 1);
    EXPECT_EQ(a.DefaultLengthRounding(), 0);
    EXPECT_FALSE(a.DefaultRoundUp());
    EXPECT_FALSE(a.DualScaleDefault());
    EXPECT_FALSE(a.UseDualScaleDefault());
    EXPECT_EQ(f->Theme(), 20);
    EXPECT_FALSE(f->TakeoffCursorColorBlue());
    EXPECT_FALSE(a.SuppressAutoscale());
    EXPECT_TRUE(a.DefaultCADColor());
    EXPECT_TRUE(a.DefaultCADBonW());
    EXPECT_TRUE(a.DefaultCADThickLines());
    EXPECT_EQ(f->StyleFile(), ProductFolder(TShellFolder::CommonDocuments) + QStringLiteral("/StyleSets.ini"));
    // No style-set file there: said once, and the engine gets none.
    EXPECT_EQ(f->Messages, QStringList{QStringLiteral("Style File|Style file location is invalid. Please use Setup "
                                                      "to find correct location for style file.")});
    // The missing style-set file is reported, and the engine's style file stays empty rather than
    // pointing at nothing.
    EXPECT_TRUE(a.StyleFile().isEmpty());
    EXPECT_EQ(a.DefaultDrawingFilePath(), ProductFolder(TShellFolder::CommonDocuments) + QStringLiteral("/Drawings/"));
}

// The inner block destroys the form, which is when section "Main" is written. The keys found on
// disk are filtered to kWrittenKeys before comparing, so other keys in the section cannot upset
// the order check.
TEST_F(LifeCycleTest, SettingsAreWrittenAtShutdownInTheirOrderAndReadBack)
{
    {
        auto f = readyForm();
        TNXWAdvDigitizer_InterfaceOSM &a = *f->IF_Takeoff();
        a.SetUseStyles(false);
        a.SetReportTitle1(QStringLiteral("Job:"));
        a.SetReportTitle3(QStringLiteral("By:"));
        a.SetFastMode(false);
        a.SetOnlyShowTitleNew(true);
        a.SetDefaultUnits(2);
        a.SetDefaultLengthRounding(3);
        a.SetDefaultRoundUp(true);
        a.SetDualScaleDefault(true);
        a.SetUseDualScaleDefault(true);
        a.SetSuppressAutoscale(true);
        a.SetDefaultCADColor(false);
        a.SetDefaultCADBonW(false);
        a.SetDefaultCADThickLines(false);
    }
    QStringList written;
    for (const QString &k : TMemIniFile(UserSettingsFileName()).ReadSection(QStringLiteral("Main")))
        if (kWrittenKeys.contains(k))
            written << k;
    EXPECT_EQ(written, kWrittenKeys);
    // AutomaticConversion is read with a default but never written back.
    EXPECT_EQ(mainKey(QStringLiteral("Automatic Conversion")), QStringLiteral("<none>"));

    const auto g = readyForm();
    const TNXWAdvDigitizer_InterfaceOSM &a = *g->IF_Takeoff();
    EXPECT_FALSE(a.UseStyles());
    EXPECT_EQ(a.ReportTitle1(), QStringLiteral("Job:"));
    // ReportTitle2 was never changed, so it comes back as its default.
    EXPECT_EQ(a.ReportTitle2(), QStringLiteral("Location:"));
    EXPECT_EQ(a.ReportTitle3(), QStringLiteral("By:"));
    EXPECT_FALSE(a.FastMode());
    EXPECT_TRUE(a.OnlyShowTitleNew());
    EXPECT_EQ(a.DefaultUnits(), 2);
    EXPECT_EQ(a.DefaultLengthRounding(), 3);
    EXPECT_TRUE(a.DefaultRoundUp());
    EXPECT_TRUE(a.DualScaleDefault());
    EXPECT_TRUE(a.UseDualScaleDefault());
    EXPECT_TRUE(a.SuppressAutoscale());
    EXPECT_FALSE(a.DefaultCADColor());
    EXPECT_FALSE(a.DefaultCADBonW());
    EXPECT_FALSE(a.DefaultCADThickLines());
    // The project defaults follow the settings just read.
    EXPECT_EQ(g->ProjectFields().ProjectUnits, 2);
}

// The form is destroyed without ever being called, so nothing is written. The existing keys keep
// their values, and Use Styles, which the form would have added, stays absent.
TEST_F(LifeCycleTest, AFormLetGoBeforeItsFirstCallLeavesTheSettingsAlone)
{
    writeSettings("[Main]\nReport Title 1=Mine:\nTheme=13\n");
    {
        const RecordingForm f;
    }
    EXPECT_EQ(mainKey(QStringLiteral("Report Title 1")), QStringLiteral("Mine:"));
    EXPECT_EQ(mainKey(QStringLiteral("Theme")), QStringLiteral("13"));
    EXPECT_EQ(mainKey(QStringLiteral("Use Styles")), QStringLiteral("<none>"));
}

// Each case writes the file and makes a form in an inner block, so that the form's destruction
// writes section "Main" again before the check at 755.
TEST_F(LifeCycleTest, UnreadableSettingsGiveDefaultsAndNeverStopTheControl)
{
    // Built as an array so that its length, embedded null bytes included, is known; the case below
    // passes sizeof - 1 to drop only the terminator.
    static const char kBinary[] = "\x00\xff\xfe[Main\x00\x01=\x02\nTheme=\x00\x00";
    const struct
    {
        const char *name;
        QByteArray bytes;
        int units;
        QString title1;
        int theme;
    } cases[] = {
        {"units out of range", "[Main]\nDefault Units=7\n", 1, "Project:", 20},
        {"negative units", "[Main]\nDefault Units=-2\n", 1, "Project:", 20},
        {"theme not a number", "[Main]\nTheme=abc\n", 1, "Project:", 20},
        {"theme out of range", "[Main]\nTheme=99\n", 1, "Project:", 99},
        {"Windows-1252", "[Main]\nReport Title 1=Proj\xe9t:\nDefault Units=3\n", 3, QStringLiteral(u"Projét:"), 20},
        {"binary", QByteArray(kBinary, sizeof kBinary - 1), 1, "Project:", 20},
    };
    for (const auto &c : cases) {
        writeSettings(c.bytes);
        {
            const auto f = readyForm();
            EXPECT_EQ(f->IF_Takeoff()->DefaultUnits(), c.units) << c.name;
            EXPECT_EQ(f->IF_Takeoff()->ReportTitle1(), c.title1) << c.name;
            EXPECT_EQ(f->Theme(), c.theme) << c.name;
            // A theme outside the list looks like Windows 10.
            EXPECT_EQ(f->afsMain()->Style(), tsWindows10) << c.name;
        }
        // The value read is written back on shutdown. An out-of-range or negative Default Units
        // comes back as 1, so a bad value does not survive into the next session.
        EXPECT_EQ(mainKey(QStringLiteral("Default Units")), QString::number(c.units)) << c.name;
    }
}

// The settings folder's place is taken by a file, which stops even a privileged user from writing there.
void blockSettingsFolder(const tvxltest::ScopedFolders &Folders)
{
    // Creating a file at the settings folder's path makes any attempt to create the folder fail
    // with ENOTDIR, the reason that expectSettingsFailure looks for.
    QFile blocker(Folders.FilePath(QStringLiteral("config/Quarnstead")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
}

// The message that says the settings were not written: names the file and why.
void expectSettingsFailure(const QString &Message)
{
    // The file name is quoted and followed by a line break, after which the reason is given.
    EXPECT_TRUE(Message.contains(QStringLiteral("The settings could not be written to \"") + UserSettingsFileName() +
                                 QStringLiteral("\".\n")))
        << Message.toStdString();
    // The system's own words for the reason, in the user's language.
    EXPECT_TRUE(Message.contains(QString::fromLocal8Bit(std::strerror(ENOTDIR)))) << Message.toStdString();
}

TEST_F(LifeCycleTest, AFolderThatCannotBeWrittenLeavesTheControlWorkingAndSaysSoWhenItGoes)
{
    blockSettingsFolder(folders);
    // Nobody at the screen: the message the going control shows is logged.
    interaction::SetInteractive(false);
    interaction::TakeMessages();
    {
        const auto f = readyForm();
        EXPECT_TRUE(f->Ready());
        EXPECT_EQ(f->IF_Takeoff()->ReportTitle1(), QStringLiteral("Project:"));
        // While it lives, the form says nothing about the folder: the failure is only reported
        // when the settings are written at destruction.
        EXPECT_TRUE(interaction::TakeMessages().isEmpty());
    }
    const QStringList shown = interaction::TakeMessages();
    interaction::SetInteractive(true);
    // The file was never made, since its folder cannot exist.
    EXPECT_FALSE(QFileInfo::exists(UserSettingsFileName()));
    ASSERT_EQ(shown.size(), 1) << shown.join(u'|').toStdString();
    expectSettingsFailure(shown[0]);
}

TEST_F(LifeCycleTest, SetupWhoseSettingsCannotBeWrittenShowsWhyAndAnswersThree)
{
    blockSettingsFolder(folders);
    // The style file must exist, so that the setup's only failure is the write to section "Main".
    const QString styles = folders.FilePath(QStringLiteral("StyleSets.ini"));
    QFile(styles).open(QIODevice::WriteOnly);
    auto f = readyForm();
    f->IF_Takeoff()->SetStyleFile(styles);
    // The setup dialog keeps its own place in a file that can be written: only section "Main" fails.
    f->IF_Takeoff()->SetINIFile(folders.FilePath(QStringLiteral("dialogs.ini")));
    f->Messages.clear();
    tvxltest::WhenShown<TdlgAdvOSSetup_V4>([](TdlgAdvOSSetup_V4 *d) {
        d->rgCursorColor->Button(1)->click();
        QTest::mouseClick(d->btnOK, Qt::LeftButton);
    });
    EXPECT_EQ(f->digitize_Setup(), 3);
    ASSERT_EQ(f->Messages.size(), 1) << f->Messages.join(u'|').toStdString();
    // The setup's failure message carries no caption, so the recorded text starts with the
    // separator.
    EXPECT_TRUE(f->Messages[0].startsWith(u'|')) << "no caption";
    expectSettingsFailure(f->Messages[0].mid(1));
    // What the dialog changed still holds in this session.
    EXPECT_TRUE(f->TakeoffCursorColorBlue());
    // The form's destruction tries the write again and reports it once more, this time to the log
    // because interaction is off.
    interaction::SetInteractive(false);
    f.reset();
    interaction::SetInteractive(true);
    EXPECT_EQ(interaction::TakeMessages().size(), 1);
}

// Merely constructing the form copies the older file when no per-user file exists. Once a per-user
// file is there, the older one is never copied over it.
TEST_F(LifeCycleTest, TheOlderSettingsFileIsCopiedOnceAndNeverOverAnExistingOne)
{
    const QString older = ProductFolder(TShellFolder::Documents) + QStringLiteral("/TallyvaneXL.ini");
    QDir().mkpath(QFileInfo(older).absolutePath());
    {
        QFile f(older);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Main]\nReport Title 1=Older:\n");
    }
    {
        const RecordingForm f;
        EXPECT_EQ(mainKey(QStringLiteral("Report Title 1")), QStringLiteral("Older:"));
    }
    writeSettings("[Main]\nReport Title 1=Newer:\n");
    const auto f = readyForm();
    EXPECT_EQ(f->IF_Takeoff()->ReportTitle1(), QStringLiteral("Newer:"));

    // With neither file present, construction still leaves an empty per-user settings file.
    QFile::remove(older);
    QFile::remove(UserSettingsFileName());
    const RecordingForm g;
    EXPECT_TRUE(QFileInfo(UserSettingsFileName()).isFile());
    EXPECT_EQ(QFileInfo(UserSettingsFileName()).size(), 0);
}

TEST_F(LifeCycleTest, TheInstallFolderIsTheControlLibrarysFolder)
{
    const RecordingForm f;
    const QFileInfo module(TNXWGetVersionInfo::OwnModuleFileName());
    // The install path is the folder of the library itself, with a trailing slash, and the help
    // file lies in it.
    EXPECT_EQ(f.InstallPath(), module.absolutePath() + QLatin1Char('/'));
    EXPECT_EQ(QFileInfo(f.AppFile()), module);
    EXPECT_EQ(f.HelpFile(), f.InstallPath() + QStringLiteral("TallyvaneXL.chm"));
    EXPECT_EQ(f.IF_Takeoff()->HelpFile(), f.HelpFile());
}

// 96 and 120 dpi both give 32-pixel cursors; 144 gives 48 and 192 gives 64. The hot spot is size/2
// - 1: for 32 that is 15, for 48 it is 23 and for 64 it is 31. The same form rebuilds its cursors
// for each resolution in turn.
TEST_F(LifeCycleTest, CursorsFollowTheScreenResolution)
{
    const struct
    {
        int dpi, size, hot;
    } cases[] = {{96, 32, 15}, {120, 32, 15}, {144, 48, 23}, {192, 64, 31}};
    RecordingForm f;
    for (const auto &c : cases) {
        // The screen override lives for one pass of the loop, so each pass builds under its own
        // resolution.
        const TScreenOverride screen({QSize(1920, 1080), c.dpi, QRect(0, 0, 1920, 1080)});
        f.BuildTakeoffCursors();
        for (int id = FirstTakeoffCursor; id < FirstTakeoffCursor + TakeoffCursorCount; ++id) {
            const QCursor cursor = CursorShape(id);
            EXPECT_EQ(cursor.pixmap().size(), QSize(c.size, c.size)) << c.dpi << " dpi, cursor " << id;
            EXPECT_EQ(cursor.hotSpot(), QPoint(c.hot, c.hot)) << c.dpi << " dpi, cursor " << id;
        }
    }
}

TEST_F(LifeCycleTest, CursorBitmapsAreNamedBySizeAndColour)
{
    const struct
    {
        int dpi;
        bool blue;
        int index;
        const char *mask, *colour;
    } cases[] = {
        {96, false, 0, "NXWCURSOR1_MASK", "NXWCURSOR1_XOR"},
        {120, true, 3, "NXWCURSOR_SEL_MASK", "NXWCURSOR_SEL_XOR_B"},
        {144, true, 4, "NXWCURSOR_ZOOMIN_MASK_48", "NXWCURSOR_ZOOMIN_XOR_48_B"},
        {192, false, 8, "NXWCURSOR_EDIT_MASK_64", "NXWCURSOR_EDIT_XOR_64"},
        {200, false, 7, "NXWCURSOR_ZOOM_SEL_MASK_64", "NXWCURSOR_ZOOM_SEL_XOR_64"},
    };
    for (const auto &c : cases) {
        // The size suffix (none, _48 or _64) follows the resolution, and 200 dpi still takes the
        // 64 set; blue adds _B to the colour bitmap only. The mask name is the same for both
        // colours.
        const TTakeoffCursorSet set = TakeoffCursorSet(c.dpi, c.blue);
        EXPECT_EQ(TakeoffCursorMaskName(c.index, set), QLatin1String(c.mask));
        EXPECT_EQ(TakeoffCursorColorName(c.index, set), QLatin1String(c.colour));
        EXPECT_FALSE(ControlBitmapResource(QLatin1String(c.mask)).isNull()) << c.mask;
        EXPECT_FALSE(ControlBitmapResource(QLatin1String(c.colour)).isNull()) << c.colour;
    }
    // The blue set paints in blue where the black set paints in black.
    const auto inks = [](const QImage &I) {
        QSet<QRgb> found;
        for (int y = 0; y < I.height(); ++y)
            for (int x = 0; x < I.width(); ++x)
                found << (I.pixel(x, y) & 0xFFFFFF);
        return found;
    };
    EXPECT_TRUE(inks(ControlBitmapResource(QStringLiteral("NXWCURSOR1_XOR_B"))).contains(0x0000FF));
    EXPECT_FALSE(inks(ControlBitmapResource(QStringLiteral("NXWCURSOR1_XOR_B"))).contains(0x000000));
    EXPECT_TRUE(inks(ControlBitmapResource(QStringLiteral("NXWCURSOR1_XOR"))).contains(0x000000));
    // Names the control does not build.
    for (const char *n : {"NXWCURSOR_AUTO_MASK", "NXWCURSOR1_MASK_B", "NXWCURSOR1_XOR_32", "BITMAP_20", "BITMAP_-1"})
        EXPECT_TRUE(ControlBitmapResource(QLatin1String(n)).isNull()) << n;
}

TEST_F(LifeCycleTest, TheBlueCursorSettingIsReadAndKept)
{
    writeSettings("[Main]\nTakeoff Cursor Color Blue=1\n");
    const TScreenOverride screen({QSize(1920, 1080), 96, QRect(0, 0, 1920, 1080)});
    {
        const auto f = readyForm();
        EXPECT_TRUE(f->TakeoffCursorColorBlue());
        // At 96 dpi the cursor is 32 pixels with its hot spot at 15, so row 15 crosses the cross's
        // centre, and a blue pixel there proves the blue set was built.
        const QImage cross = CursorShape(FirstTakeoffCursor).pixmap().toImage();
        bool blue = false;
        for (int x = 0; x < cross.width(); ++x)
            blue = blue || (cross.pixel(x, 15) & 0xFFFFFF) == 0x0000FF;
        EXPECT_TRUE(blue);
    }
    // Gone with the form that made them.
    EXPECT_TRUE(CursorShape(FirstTakeoffCursor).pixmap().isNull());
    EXPECT_EQ(mainKey(QStringLiteral("Takeoff Cursor Color Blue")), QStringLiteral("1"));
}

TEST_F(LifeCycleTest, NetworkPathsAreMappedAndAFailureAnswersThePathUnchanged)
{
    // The file name alone is 1100 characters, to prove the mapped path is not shortened.
    const QString longName = QString(1100, QLatin1Char('n')) + QStringLiteral(".tif");
    // A failure is told twice: by the drive mapper with its error number, then by the form with the folder.
    const auto failure = [](const QString &Folder) {
        return QStringList{QStringLiteral("Map Drive Error|Error 67 mapping drive to \"") + Folder + QLatin1Char('"'),
                           QStringLiteral("Map Drive|Unable to map folder ") + Folder};
    };
    const struct
    {
        QString path, mapped;
        QStringList messages;
    } cases[] = {
        {"/plans/a.tif", "/plans/a.tif", {}},
        {"C:\\plans\\a.tif", "C:\\plans\\a.tif", {}},
        {"\\\\server\\share\\plans\\a.tif", "Z:\\a.tif", {}},
        {"\\\\server\\share\\plans\\b.tif", "Z:\\b.tif", {}},
        // Kept whole: cut short, the name could be another file's.
        {"\\\\server\\share\\" + longName, "Y:\\" + longName, {}},
        {"\\\\other\\docs\\a.tif", "\\\\other\\docs\\a.tif", failure("\\\\other\\docs\\")},
        {"\\\\", "\\\\", failure("\\\\")},
        {"\\\\server", "\\\\server", failure("\\\\")},
    };
    const auto log = std::make_shared<QStringList>();
    {
        RecordingForm f;
        f.SetDriveConnections(std::make_unique<FakeConnections>(log));
        for (const auto &c : cases) {
            f.Messages.clear();
            EXPECT_EQ(f.MapUNCPath(c.path), c.mapped) << c.path.left(40).toStdString();
            EXPECT_EQ(f.Messages, c.messages) << c.path.left(40).toStdString();
        }
        EXPECT_EQ(*log, (QStringList{"add Z: \\\\server\\share\\plans\\", "add Y: \\\\server\\share\\"}));
    }
    // The form undoes its own mappings when it goes.
    EXPECT_EQ(log->mid(2), (QStringList{"cancel Z:", "cancel Y:"}));
}

TEST_F(LifeCycleTest, AStyleFileOnAShareReachesTheEngineThroughItsMountButIsStoredAsGiven)
{
    const QString mount = folders.FilePath(QStringLiteral("mnt"));
    QDir().mkpath(mount + QStringLiteral("/styles"));
    QFile(mount + QStringLiteral("/styles/StyleSets.ini")).open(QIODevice::WriteOnly);
    const QString table = folders.FilePath(QStringLiteral("mounts"));
    {
        QFile t(table);
        ASSERT_TRUE(t.open(QIODevice::WriteOnly));
        // One line in the mount-table format, mapping the share to the test's mount folder.
        t.write("//server/share " + mount.toUtf8() + " cifs rw 0 0\n");
    }
    const QString stored = QStringLiteral("\\\\server\\share\\styles\\StyleSets.ini");
    writeSettings("[Main]\nStyle File=" + stored.toUtf8() + "\n");
    {
        RecordingForm f;
        // The connections are set before digitize_setVersion reads the settings. readyForm would
        // read first, and the stored share path would then not be resolved through this table.
        f.SetDriveConnections(std::make_unique<TMountedShares>(table, folders.FilePath(QStringLiteral("gvfs"))));
        f.digitize_setVersion(QStringLiteral("7.2"), true);
        EXPECT_EQ(f.StyleFile(), stored);
        // The engine gets the file through its mount point, while StyleFile and the settings key
        // keep the share path exactly as stored.
        EXPECT_EQ(QFileInfo(f.InternalStyleFile()), QFileInfo(mount + QStringLiteral("/styles/StyleSets.ini")));
        EXPECT_EQ(f.IF_Takeoff()->InternalStyleFile(), f.InternalStyleFile());
        EXPECT_EQ(f.IF_Takeoff()->StyleFile(), stored);
        EXPECT_TRUE(f.Messages.isEmpty()) << f.Messages.join(QLatin1Char('\n')).toStdString();
    }
    EXPECT_EQ(mainKey(QStringLiteral("Style File")), stored);
}

TEST_F(LifeCycleTest, TheDefaultDrawingFolderComesFromTheMachineSettings)
{
    QDir().mkpath(QFileInfo(MachineSettingsFileName()).absolutePath());
    {
        QFile m(MachineSettingsFileName());
        ASSERT_TRUE(m.open(QIODevice::WriteOnly));
        // The machine-wide [Folders] section, not the per-user file, supplies the default drawing
        // folder.
        m.write("[Folders]\nDrawings=/srv/plans/\n");
    }
    const auto f = readyForm();
    EXPECT_EQ(f->IF_Takeoff()->DefaultDrawingFilePath(), QStringLiteral("/srv/plans/"));
}

TEST_F(LifeCycleTest, SetVersionNamesTheAddInForTheAboutBox)
{
    RecordingForm f;
    f.digitize_setVersion(QStringLiteral("7.2.0.5"), true);
    EXPECT_EQ(f.XLAVersion(), QStringLiteral("7.2.0.5"));
    // The second argument picks the add-in file name beside the library: true gives the "_7.xlam"
    // name, false the ".xla" one.
    EXPECT_EQ(f.XLAName(), f.InstallPath() + QStringLiteral("TallyvaneXL_7.xlam"));
    EXPECT_EQ(f.AboutCaption(), QStringLiteral("About Tallyvane XL"));
    EXPECT_EQ(f.GetVersionInfo1()->RevisionNumber(), QStringLiteral("7.2.0.5"));
    f.digitize_setVersion(QStringLiteral("6.0"), false);
    EXPECT_EQ(f.XLAName(), f.InstallPath() + QStringLiteral("TallyvaneXL.xla"));
    // The settings are read once; a later call keeps what the workbook changed since.
    f.IF_Takeoff()->SetReportTitle1(QStringLiteral("Changed:"));
    f.digitize_setVersion(QStringLiteral("6.0"), false);
    // The settings are not read again, so the title changed since the first call stays.
    EXPECT_EQ(f.IF_Takeoff()->ReportTitle1(), QStringLiteral("Changed:"));
}

TEST_F(LifeCycleTest, SetupWritesTheStyleFileAndCursorColourItTookOver)
{
    const QString styles = folders.FilePath(QStringLiteral("other/StyleSets.ini"));
    QDir().mkpath(QFileInfo(styles).absolutePath());
    QFile(styles).open(QIODevice::WriteOnly);
    RecordingForm f;
    f.digitize_setVersion(QStringLiteral("7.2"), true);
    f.IF_Takeoff()->SetStyleFile(styles);
    tvxltest::WhenShown<TdlgAdvOSSetup_V4>([](TdlgAdvOSSetup_V4 *d) {
        d->rgCursorColor->Button(1)->click();
        QTest::mouseClick(d->btnOK, Qt::LeftButton);
    });
    // OK answers 1. The style file and the cursor colour are written to the file at once, while
    // the form still lives.
    EXPECT_EQ(f.digitize_Setup(), 1);
    EXPECT_TRUE(f.TakeoffCursorColorBlue());
    EXPECT_EQ(f.StyleFile(), styles);
    EXPECT_EQ(f.IF_Takeoff()->InternalStyleFile(), styles);
    // In the file at once, not only when the form goes.
    EXPECT_EQ(mainKey(QStringLiteral("Style File")), styles);
    EXPECT_EQ(mainKey(QStringLiteral("Takeoff Cursor Color Blue")), QStringLiteral("1"));
}

TEST_F(LifeCycleTest, CancelledSetupTakesNothingOver)
{
    const QString styles = folders.FilePath(QStringLiteral("StyleSets.ini"));
    QFile(styles).open(QIODevice::WriteOnly);
    RecordingForm f;
    f.digitize_setVersion(QStringLiteral("7.2"), true);
    f.IF_Takeoff()->SetStyleFile(styles);
    tvxltest::WhenShown<TdlgAdvOSSetup_V4>([](TdlgAdvOSSetup_V4 *d) {
        d->rgCursorColor->Button(1)->click();
        QTest::mouseClick(d->btnCancel, Qt::LeftButton);
    });
    // Cancel answers 2. The click on the colour is dropped, and since the form is still alive, the
    // absent key shows the setup wrote nothing.
    EXPECT_EQ(f.digitize_Setup(), 2);
    EXPECT_FALSE(f.TakeoffCursorColorBlue());
    EXPECT_EQ(mainKey(QStringLiteral("Takeoff Cursor Color Blue")), QStringLiteral("<none>"));
}

TEST_F(LifeCycleTest, CopyImagePutsOnePictureOrAnEmptyOneOnTheClipboard)
{
    RecordingForm f;
    // The cases below take indices 0 to 19 as pictures and 20 as the first index past the end.
    ASSERT_EQ(f.ImageList1().Count(), ControlPictureCount);
    const struct
    {
        int index;
        bool empty;
    } cases[] = {{0, false}, {19, false}, {20, true}, {-1, true}, {-20, true}, {1000, true}};
    QClipboard *clipboard = QApplication::clipboard();
    for (const auto &c : cases) {
        // A marker image is put on the clipboard before each call, so an empty result proves
        // CopyImage replaced it rather than leaving it untouched.
        QImage marker(4, 4, QImage::Format_RGB32);
        marker.fill(Qt::green);
        clipboard->setImage(marker);
        f.CopyImage(c.index);
        const QImage got = clipboard->image();
        if (c.empty) {
            EXPECT_TRUE(got.isNull() || got.size().isEmpty()) << c.index;
        } else {
            // A valid index puts one 32 by 32 picture on the clipboard.
            EXPECT_EQ(got.size(), QSize(32, 32)) << c.index;
            // The picture's transparent colour lets the ribbon through.
            EXPECT_EQ(qAlpha(got.convertToFormat(QImage::Format_ARGB32).pixel(0, 0)), 0) << c.index;
        }
    }
}

TEST_F(LifeCycleTest, TheTitleDialogIsSkippedByTheProjectAndForTitledProjects)
{
    const struct
    {
        const char *name;
        bool show, onlyNew;
        QString job, location, measurement;
        int answer;
        bool shown;
        int result;
    } cases[] = {
        {"turned off by the project", false, false, "", "", "", 1, false, 1},
        {"only new, job present", true, true, "Job", "", "", 1, false, 1},
        {"only new, location present", true, true, "", "Here", "", 1, false, 1},
        {"only new, measurement present", true, true, "", "", "Me", 1, false, 1},
        {"only new, no titles", true, true, "", "", "", 1, true, 1},
        {"always, titles present", true, false, "Job", "", "", 1, true, 1},
        {"cancelled", true, false, "Job", "", "", 2, true, 2},
    };
    for (const auto &c : cases) {
        RecordingForm f;
        TNXWAdvDigitizer_InterfaceOSM &a = *f.IF_Takeoff();
        f.SetShowPrintTitleDialog(c.show);
        a.SetOnlyShowTitleNew(c.onlyNew);
        a.SetJob(c.job);
        a.SetLocation(c.location);
        a.SetMeasurement(c.measurement);
        bool shown = false;
        // The hook stands in for the real dialog. It changes the entries and answers c.answer, so
        // the checks below can tell whether the changes were handed back.
        f.OnShowTitleDialog = [&](RecordingForm::TTitleBlockEntries &E) {
            shown = true;
            EXPECT_EQ(E.ProjectCaption, a.ReportTitle1());
            EXPECT_EQ(E.Project, c.job);
            EXPECT_EQ(E.OnlyShowNew, c.onlyNew);
            E.Project = QStringLiteral("Typed");
            E.OnlyShowNew = !c.onlyNew;
            return c.answer;
        };
        int result = 0;
        // result stays at the dialog's answer: 1 when it is skipped or accepted, 2 when cancelled.
        a.OnExecuteTitleDialog(result, &a);
        EXPECT_EQ(shown, c.shown) << c.name;
        EXPECT_EQ(result, c.result) << c.name;
        // Only OK hands the entries over.
        const bool taken = c.shown && c.answer == 1;
        EXPECT_EQ(a.Job(), taken ? QStringLiteral("Typed") : c.job) << c.name;
        EXPECT_EQ(a.OnlyShowTitleNew(), taken ? !c.onlyNew : c.onlyNew) << c.name;
    }
}

TEST_F(LifeCycleTest, NewProjectReadsTheSettingsAgain)
{
    const auto f = readyForm();
    writeSettings("[Main]\nReport Title 2=Site:\nDefault Units=2\n");
    // Unlike a second digitize_setVersion, NewProject reads the file again. The new titles and
    // units take effect, and the project units follow them.
    f->NewProject();
    EXPECT_EQ(f->IF_Takeoff()->ReportTitle2(), QStringLiteral("Site:"));
    EXPECT_EQ(f->ProjectFields().ProjectUnits, 2);
}

} // namespace
