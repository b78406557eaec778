/*
 * Checks the settings saver. It opens an INI file or a registry key only for the length of Save or
 * Restore and runs the Saving and Restoring handlers while the store is open. Typed save and
 * restore calls made at any other time raise ePosSaverException. TFormPosSaver adds window
 * placement: Top, Left, Width, Height and WindowState in a section named after the form, kept in
 * 96 dpi units, repaired to fit the screen on restore, and hooked into the form's show and close.
 * TScreenOverride fixes the screen size and dpi. SetRewriteFaultHook makes a chosen step of a file
 * rewrite fail.
 */
#include "ui/settings_saver.h"

#include "platform/ini/ini_file.h"
#include "platform/ini/safe_rewrite.h"
#include "platform/vcl/screen.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// A missing file reads as "<missing>" so comparisons fail with a readable value.
QByteArray fileBytes(const QString &name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

class SaverTest : public ::testing::Test
{
protected:
    SaverTest() { owner.setObjectName(u"frmOwner"_qs); }
    // The fault hook is global, so it is cleared here even when a test fails before clearing it
    // itself.
    ~SaverTest() override { SetRewriteFaultHook({}); }

    QString ini() const { return dir.filePath(u"TallyvaneXL.ini"_qs); }

    template <class S> void useIni(S &s) { s.IniName = ini(); }
    // Each test its own key, so tests sharing the registry file do not see each other's values.
    template <class S> void useRegistry(S &s)
    {
        s.UseRegistry = true;
        s.RegKey = u"Software\\Quarnstead\\Tests\\"_qs +
                   QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
        // The root is set explicitly, because a key without a root makes the platform throw, as
        // one test below shows.
        s.SetRegRootKey(TPosSaverHKEY::_CURRENT_USER);
    }

    // Writes raw bytes, so a test can start from any file content, broken content included.
    void put(const QByteArray &bytes)
    {
        QFile f(ini());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    QTemporaryDir dir;
    QObject owner;
};

// Records each event and whether the store was open while it ran.
template <class S> QStringList recordEvents(S &s, bool save)
{
    QStringList log;
    // Builds one handler per event. Each handler checks that the sender is the saver and probes
    // the store with restoreString, which throws ePosSaverException once the store is closed, to
    // tell open from closed.
    auto rec = [&s, &log](const char *name) {
        return [&s, &log, name](void *sender) {
            EXPECT_EQ(sender, &s);
            bool open = true;
            try {
                s.restoreString(u"x"_qs, QString());
            } catch (const ePosSaverException &) {
                open = false;
            }
            log << QString::fromLatin1(name) + (open ? u":open"_qs : u":closed"_qs);
        };
    };
    s.Saving = rec("Saving");
    s.AfterSaving = rec("AfterSaving");
    s.Restoring = rec("Restoring");
    s.AfterRestoring = rec("AfterRestoring");
    if (save)
        s.Save();
    else
        s.Restore();
    return log;
}

// With the INI store the After events run as well: AfterSaving with the store closed for both
// saver types, and AfterRestoring closed for the plain saver but still open for the form saver.
// With the registry only Saving or Restoring is recorded. A disabled saver runs no events.
TEST_F(SaverTest, EventOrderByModeAndOperation)
{
    struct Case
    {
        bool form, registry, save;
        QStringList events;
    } cases[] = {
        {false, false, false, {u"Restoring:open"_qs, u"AfterRestoring:closed"_qs}},
        {false, false, true, {u"Saving:open"_qs, u"AfterSaving:closed"_qs}},
        {false, true, false, {u"Restoring:open"_qs}},
        {false, true, true, {u"Saving:open"_qs}},
        {true, false, false, {u"Restoring:open"_qs, u"AfterRestoring:open"_qs}},
        {true, false, true, {u"Saving:open"_qs, u"AfterSaving:closed"_qs}},
        {true, true, false, {u"Restoring:open"_qs}},
        {true, true, true, {u"Saving:open"_qs}},
    };
    for (const Case &c : cases) {
        const auto label = QStringLiteral("form %1 registry %2 save %3").arg(c.form).arg(c.registry).arg(c.save);
        // Both saver types go through the base pointer, so the same calls are tested on each.
        std::unique_ptr<TNXWSaver> s =
            c.form ? std::make_unique<TFormPosSaver>(&owner) : std::make_unique<TNXWSaver>(&owner);
        if (c.registry)
            useRegistry(*s);
        else
            useIni(*s);
        EXPECT_EQ(recordEvents(*s, c.save), c.events) << qPrintable(label);
        s->Enabled = false;
        EXPECT_EQ(recordEvents(*s, c.save), QStringList()) << qPrintable(label);
    }
}

// The value written before the throw still reaches the file. AfterSaving runs anyway, the
// exception reaches the caller, and the store is closed afterwards.
TEST_F(SaverTest, AHandlerThatRaisesStillFreesTheStoreAndRunsTheAfterEvent)
{
    TNXWSaver s(&owner);
    useIni(s);
    bool after = false;
    s.Saving = [&s](void *) {
        s.saveInteger(u"Written"_qs, 1);
        throw Exception(u"handler failed"_qs);
    };
    s.AfterSaving = [&after](void *) { after = true; };
    EXPECT_THROW(s.Save(), Exception);
    EXPECT_TRUE(after);
    EXPECT_THROW(s.saveInteger(u"K"_qs, 1), ePosSaverException);
    EXPECT_EQ(TMemIniFile(ini()).ReadInteger(u"frmOwner"_qs, u"Written"_qs, 0), 1);
}

TEST_F(SaverTest, TypedCallsOutsideAStoreRaise)
{
    TNXWSaver s(&owner);
    useIni(s);
    // Both erase calls raise the restoring message, not the saving one.
    const QString saving = u"Trying to save outside Saving Event"_qs;
    const QString restoring = u"Trying to save outside Restoring Event"_qs;
    const std::pair<std::function<void()>, QString> calls[] = {
        {[&] { s.saveString(u"a"_qs, u"b"_qs); }, saving},
        {[&] { s.saveInteger(u"a"_qs, 1); }, saving},
        {[&] { s.saveBool(u"a"_qs, true); }, saving},
        {[&] { s.restoreString(u"a"_qs, u"b"_qs); }, restoring},
        {[&] { s.restoreInteger(u"a"_qs, 1); }, restoring},
        {[&] { s.restoreBool(u"a"_qs, true); }, restoring},
        {[&] { s.eraseValue(u"a"_qs); }, restoring},
        {[&] { s.eraseKey(u"a"_qs); }, restoring},
    };
    // Round one runs with nothing open. Round two runs after OpenFiles followed by
    // closeFiles(true), to check that the freed store raises again.
    for (int round = 0; round < 2; ++round) {
        for (const auto &[call, message] : calls) {
            try {
                call();
                ADD_FAILURE() << "no exception, round " << round;
            } catch (const ePosSaverException &e) {
                EXPECT_EQ(e.Message(), message);
            }
        }
        // The second round: after an explicit open and a close that frees.
        EXPECT_TRUE(s.OpenFiles());
        // OpenFiles returns true only when it actually opens; while the store is open it returns
        // false. closeFiles(false) leaves it usable.
        EXPECT_FALSE(s.OpenFiles());
        s.closeFiles(false);
        EXPECT_NO_THROW(s.saveInteger(u"still"_qs, 1));
        s.closeFiles(true);
    }
}

// Both messages start with the owner's objectName.
TEST_F(SaverTest, OpeningWithoutAFileOrKeyNamesTheOwner)
{
    TNXWSaver s(&owner);
    try {
        s.OpenFiles();
        ADD_FAILURE();
    } catch (const ePosSaverException &e) {
        EXPECT_EQ(e.Message(), u"frmOwner - INI file not assigned."_qs);
    }
    s.UseRegistry = true;
    try {
        s.Save();
        ADD_FAILURE();
    } catch (const ePosSaverException &e) {
        EXPECT_EQ(e.Message(), u"frmOwner - Registry key not assigned."_qs);
    }
    // A key but never a root: the platform's error reaches the caller.
    s.RegKey = u"Software\\X"_qs;
    EXPECT_THROW(s.Restore(), ERegistryException);
}

// OpenFiles creates the missing folders and an empty file. Writes go to the owner's section until
// SetIniSection picks another, and an empty name switches back, so "Back" joins frmOwner. Booleans
// are written as 1 and 0.
TEST_F(SaverTest, IniStoreCreatesTheFileAndSelectsTheSection)
{
    const QString nested = dir.filePath(u"a/b/TallyvaneXL.ini"_qs);
    TNXWSaver s(&owner);
    s.IniName = nested;
    EXPECT_TRUE(s.OpenFiles());
    EXPECT_EQ(fileBytes(nested), QByteArray());
    s.saveString(u"In Owner Section"_qs, u"1"_qs);
    s.SetIniSection(u"Setup"_qs);
    s.saveBool(u"On"_qs, true);
    s.saveBool(u"Off"_qs, false);
    s.saveString(u"Empty"_qs, QString());
    s.SetIniSection(QString());
    s.saveInteger(u"Back"_qs, -4);
    s.closeFiles(true);
    EXPECT_EQ(fileBytes(nested),
              QByteArray("[frmOwner]\nIn Owner Section=1\nBack=-4\n[Setup]\nOn=1\nOff=0\nEmpty=\n"));

    s.SetIniSection(u"Setup"_qs);
    s.Restoring = [&s](void *) {
        EXPECT_TRUE(s.restoreBool(u"On"_qs, false));
        EXPECT_FALSE(s.restoreBool(u"Off"_qs, true));
        // In the INI store an empty stored value is returned as empty, not as the default; the
        // registry store behaves the other way.
        EXPECT_EQ(s.restoreString(u"Empty"_qs, u"def"_qs), QString());
        EXPECT_EQ(s.restoreString(u"Missing"_qs, u"def"_qs), u"def"_qs);
    };
    s.Restore();
}

TEST_F(SaverTest, EraseKeyErasesTheNamedSectionWhateverIsCurrent)
{
    put("[Setup]\nA=1\n[frmOwner]\nB=2\nC=3\n");
    TNXWSaver s(&owner);
    useIni(s);
    s.Saving = [&s](void *) {
        // The section name matches without regard to case, and eraseValue("b") removes B from the
        // owner's section.
        EXPECT_TRUE(s.eraseKey(u"setup"_qs));
        s.eraseValue(u"b"_qs);
    };
    s.Save();
    EXPECT_EQ(fileBytes(ini()), QByteArray("[frmOwner]\nC=3\n"));
}

TEST_F(SaverTest, DamagedValuesGiveDefaultsAndKeepTheFile)
{
    // "abc" is not a number and gives the default, while "$20" is read as hex and gives 32.
    put("[frmOwner]\nTop=abc\nFlag=yes\nHex=$20\nName=\n\x80\xFF garbage line\n");
    TNXWSaver s(&owner);
    useIni(s);
    s.Restoring = [&s](void *) {
        EXPECT_EQ(s.restoreInteger(u"Top"_qs, 7), 7);
        EXPECT_TRUE(s.restoreBool(u"Flag"_qs, true));
        EXPECT_EQ(s.restoreInteger(u"Hex"_qs, 0), 32);
    };
    s.Restore();
    s.Saving = [&s](void *) { s.saveInteger(u"Top"_qs, 5); };
    s.Save();
    // Saving changes only Top and keeps every other line, the stray line included, whose bytes
    // come back in the form the expected string shows.
    EXPECT_EQ(fileBytes(ini()), QByteArray("[frmOwner]\nTop=5\nFlag=yes\nHex=$20\nName=\n\xE2\x82\xAC\xC3\xBF garbage line\n"));
}

// Registry values keep their types. Text with "=" and "," comes back as written. An empty string,
// a value of the wrong type or a missing value gives the default. eraseKey of a subkey that does
// not exist returns false.
TEST_F(SaverTest, RegistryValuesKeepTheirTypes)
{
    TNXWSaver s(&owner);
    useRegistry(s);
    s.Saving = [&s](void *) {
        s.saveString(u"Text"_qs, u"a=b, c"_qs);
        s.saveString(u"Empty"_qs, QString());
        s.saveInteger(u"Number"_qs, -2);
        s.saveBool(u"Flag"_qs, true);
    };
    s.Save();
    s.Restoring = [&s](void *) {
        EXPECT_EQ(s.restoreString(u"Text"_qs, u"d"_qs), u"a=b, c"_qs);
        EXPECT_EQ(s.restoreString(u"Empty"_qs, u"d"_qs), u"d"_qs);
        EXPECT_EQ(s.restoreString(u"Number"_qs, u"d"_qs), u"d"_qs);
        EXPECT_EQ(s.restoreInteger(u"Number"_qs, 0), -2);
        EXPECT_EQ(s.restoreInteger(u"Text"_qs, 9), 9);
        EXPECT_EQ(s.restoreInteger(u"Missing"_qs, 9), 9);
        EXPECT_TRUE(s.restoreBool(u"Flag"_qs, false));
        EXPECT_TRUE(s.eraseKey(u"Sub"_qs) == false);
    };
    s.Restore();
}

TEST_F(SaverTest, ARegistryWriteThatFailsIsReported)
{
    TNXWSaver s(&owner);
    useRegistry(s);
    s.Saving = [&s](void *) { s.saveInteger(u"Number"_qs, 1); };
    s.Save(); // the key exists now; only the write of the value can fail
    // The registry store is also saved through a file rewrite. Failing the rename step with 13
    // produces a message of the form owner - reason - Error 13, and the store is closed
    // afterwards.
    SetRewriteFaultHook([](TRewriteStep step, const QString &) { return step == TRewriteStep::RenameTemp ? 13 : 0; });
    try {
        s.Save();
        ADD_FAILURE() << "no exception";
    } catch (const ePosSaverException &e) {
        EXPECT_TRUE(e.Message().startsWith(u"frmOwner - Unable to write registry file - Unable to rename temp file"_qs))
            << qPrintable(e.Message());
        EXPECT_TRUE(e.Message().endsWith(u" - Error 13"_qs));
    }
    SetRewriteFaultHook({});
    EXPECT_THROW(s.saveInteger(u"Number"_qs, 1), ePosSaverException);
}

TEST_F(SaverTest, AnIniWriteThatFailsIsReportedAndLeavesTheOldFile)
{
    put("[frmOwner]\nTop=1\n");
    TNXWSaver s(&owner);
    useIni(s);
    s.Saving = [&s](void *) { s.saveInteger(u"Top"_qs, 2); };
    // Failing the backup step makes Save throw, and the file keeps its old bytes.
    SetRewriteFaultHook([](TRewriteStep step, const QString &) { return step == TRewriteStep::MakeBackup ? 13 : 0; });
    EXPECT_THROW(s.Save(), Exception);
    SetRewriteFaultHook({});
    EXPECT_EQ(fileBytes(ini()), QByteArray("[frmOwner]\nTop=1\n"));
}

// --- placement --------------------------------------------------------------------------------------------------

class PlacementTest : public SaverTest
{
protected:
    // The form is named dlgPlace, so placement values go to that section, and it starts at 10,20
    // with size 300x200.
    PlacementTest()
    {
        form.SetName(u"dlgPlace"_qs);
        form.move(10, 20);
        form.resize(300, 200);
    }
    void stored(int left, int top, int width, int height, int state = 0)
    {
        // TRectLTRB holds left, top, right and bottom, so the expected rectangles below are edges,
        // not sizes.
        put(QStringLiteral("[dlgPlace]\nTop=%1\nLeft=%2\nWidth=%3\nHeight=%4\nWindowState=%5\n")
                .arg(top).arg(left).arg(width).arg(height).arg(state).toLatin1());
    }
    TForm form;
};

// Screen 1920x1080 at 96 dpi, default rectangle 30,40 500x300, which gives {30,40,530,340}. Top -1
// marks a first restore. A negative left, or a left or top past the screen edge, also falls back
// to the default rectangle but is not a first restore. Wider than the screen, 1500+800 > 1920,
// centres the window: (1920-800)/2 = 560 and (1080-600)/2 = 240. A window larger than the screen
// is cut to the screen. A window ending exactly at 1920 or 1080 fits.
TEST_F(PlacementTest, RestoreRepairsPositionsThatDoNotFitTheScreen)
{
    const TScreenOverride screen({QSize(1920, 1080), 96, {}});
    struct Case
    {
        const char *name;
        int left, top, width, height;
        TRectLTRB expected;
        bool first;
    } cases[] = {
        {"fits", 100, 50, 400, 300, {100, 50, 500, 350}, false},
        {"top -1 counts as first", 100, -1, 400, 300, {30, 40, 530, 340}, true},
        {"left -5: default rectangle", -5, 50, 400, 300, {30, 40, 530, 340}, false},
        {"beyond the right edge", 1921, 50, 400, 300, {30, 40, 530, 340}, false},
        {"beyond the bottom edge", 100, 1081, 400, 300, {30, 40, 530, 340}, false},
        {"reaches past the right: centred", 1500, 100, 800, 600, {560, 240, 1360, 840}, false},
        {"larger than the screen: shrunk", 0, 0, 2500, 1200, {0, 0, 1920, 1080}, false},
        {"on the edge still fits", 1420, 580, 500, 500, {1420, 580, 1920, 1080}, false},
    };
    for (const Case &c : cases) {
        stored(c.left, c.top, c.width, c.height);
        TFormPosSaver s(&form);
        useIni(s);
        s.DefaultLeft = 30;
        s.DefaultTop = 40;
        s.DefaultWidth = 500;
        s.DefaultHeight = 300;
        s.Restore();
        EXPECT_EQ(s.WindowPlacement.rcNormalPosition, c.expected) << c.name;
        EXPECT_EQ(s.FirstRestore, c.first) << c.name;
        // length 44 marks a placement that has been filled; PlacementSetters shows that
        // PlaceWindow does nothing while it is unset.
        EXPECT_EQ(s.WindowPlacement.length, 44u);
    }
}

// Loaded centres the default rectangle on the screen: (1920-454)/2 = 733 and (1080-307)/2 = 386.5,
// truncated to 386. An empty dlgPlace section counts as a first restore, and Top=5 in another
// section is ignored.
TEST_F(PlacementTest, FirstRestoreUsesTheDefaultRectangleCentredWhenAsked)
{
    const TScreenOverride screen({QSize(1920, 1080), 144, {}});
    put("[dlgPlace]\n[Other]\nTop=5\n");
    TFormPosSaver s(&form);
    useIni(s);
    s.DefaultCenter = true;
    s.DefaultWidth = 454;
    s.DefaultHeight = 307;
    s.Loaded();
    EXPECT_EQ(s.DefaultLeft, 733);
    EXPECT_EQ(s.DefaultTop, 386);
    // Without placement the saver moves and sizes the form itself, as the last check shows.
    s.UsePlacement = false;
    s.Restore();
    EXPECT_TRUE(s.FirstRestore);
    EXPECT_EQ(s.WindowState, wsNormal);
    EXPECT_EQ(s.WindowPlacement.showCmd, SW_SHOWNORMAL);
    // Unscaled, even at 144 pixels per inch.
    EXPECT_EQ(s.WindowPlacement.rcNormalPosition, (TRectLTRB{733, 386, 1187, 693}));
    EXPECT_EQ(QRect(form.pos(), form.size()), QRect(733, 386, 454, 307));
}

// On an 800x600 screen a hooked saver pulls the default rectangle back onto the screen. With
// 700,500 and size 200x200, left becomes 800-200 = 600 and top 600-200 = 400. Negative values and
// sizes larger than the screen give 0. Unhooked, Loaded neither clamps nor centres, and -30 stays.
TEST_F(PlacementTest, DefaultRectangleIsKeptOnTheScreenOnlyWhenTheFormIsHooked)
{
    const TScreenOverride screen({QSize(800, 600), 96, {}});
    const struct {
        int left, top, width, height, expLeft, expTop;
    } cases[] = {{700, 500, 200, 200, 600, 400}, {-30, -1, 100, 100, 0, 0}, {10, 10, 900, 700, 0, 0}};
    for (const auto &c : cases) {
        TFormPosSaver s(&form);
        s.DefaultLeft = c.left;
        s.DefaultTop = c.top;
        s.DefaultWidth = c.width;
        s.DefaultHeight = c.height;
        s.Loaded();
        EXPECT_EQ(s.DefaultLeft, c.expLeft);
        EXPECT_EQ(s.DefaultTop, c.expTop);
    }
    TFormPosSaver unhooked(&form);
    unhooked.HookShowClose = false;
    unhooked.DefaultCenter = true;
    unhooked.DefaultLeft = -30;
    unhooked.Loaded();
    EXPECT_EQ(unhooked.DefaultLeft, -30);
}

// At 144 dpi one stored unit is 1.5 pixels. Saving divides: 600 to 400, 451 to 300.67 stored as
// 301, 150 to 100, 90 to 60. Restoring multiplies: height 301 becomes 451.5, rounded to 452, so
// bottom is 90+452 = 542, and right is 150+600 = 750.
TEST_F(PlacementTest, StoredValuesAreIn96DpiUnits)
{
    const TScreenOverride screen({QSize(1920, 1080), 144, {}});
    form.move(150, 90);
    form.resize(600, 451);
    TFormPosSaver s(&form);
    useIni(s);
    s.Save();
    const TMemIniFile file(ini());
    EXPECT_EQ(file.ReadInteger(u"dlgPlace"_qs, u"Width"_qs, 0), 400);
    EXPECT_EQ(file.ReadInteger(u"dlgPlace"_qs, u"Height"_qs, 0), 301); // 300.67
    EXPECT_EQ(file.ReadInteger(u"dlgPlace"_qs, u"Left"_qs, 0), 100);
    EXPECT_EQ(file.ReadInteger(u"dlgPlace"_qs, u"Top"_qs, 0), 60);
    EXPECT_EQ(file.ReadInteger(u"dlgPlace"_qs, u"WindowState"_qs, -1), 0);

    s.Restore();
    EXPECT_EQ(s.WindowPlacement.rcNormalPosition, (TRectLTRB{150, 90, 750, 542}));

    stored(100, 60, 401, 301); // 601.5 and 451.5 both round to the even neighbour
    s.Restore();
    EXPECT_EQ(s.WindowSize(), QSize(602, 452));
}

// Stored states 0, 1 and 2 map to normal, minimized and maximized, and an unknown value such as 7
// falls back to normal.
TEST_F(PlacementTest, StoredWindowStateSetsTheShowCommand)
{
    const TScreenOverride screen({QSize(1920, 1080), 96, {}});
    const struct {
        int stored;
        TWindowState state;
        unsigned showCmd;
    } cases[] = {{0, wsNormal, SW_SHOWNORMAL}, {1, wsMinimized, SW_SHOWMINIMIZED},
                 {2, wsMaximized, SW_SHOWMAXIMIZED}, {7, wsNormal, SW_SHOWNORMAL}};
    for (const auto &c : cases) {
        stored(10, 10, 100, 100, c.stored);
        TFormPosSaver s(&form);
        useIni(s);
        s.Restore();
        EXPECT_EQ(s.WindowState, c.state) << c.stored;
        EXPECT_EQ(s.WindowPlacement.showCmd, c.showCmd) << c.stored;
        // The INI store leaves the maximized position as the window gave it.
        EXPECT_EQ(s.WindowPlacement.ptMaxPosition, QPoint(-1, -1));
    }
}

TEST_F(PlacementTest, PlacementSetters)
{
    TFormPosSaver s(&form);
    s.PlaceWindow(&form); // never filled: not applied
    EXPECT_EQ(QRect(form.pos(), form.size()), QRect(10, 20, 300, 200));
    s.WindowPlacement.length = 44;
    s.WindowPlacement.rcNormalPosition = {7, 8, 9, 10};
    // Width and height move only the right and bottom edges, and SetWindowPosition keeps the size:
    // {7,8,9,10} becomes 500 wide, 300 high, then moves to 40,50, giving {40,50,540,350}.
    s.SetWindowWidth(500);
    s.SetWindowHeight(300);
    s.SetWindowPosition(QPoint(40, 50));
    EXPECT_EQ(s.WindowPlacement.rcNormalPosition, (TRectLTRB{40, 50, 540, 350}));
    s.AdjustWindowHeight(-20);
    EXPECT_EQ(s.WindowSize(), QSize(500, 280));
    s.SetWindowState(wsMaximized);
    EXPECT_EQ(s.WindowPlacement.showCmd, SW_SHOWMAXIMIZED);
    // Maximizing also sets the maximized position to 0,0.
    EXPECT_EQ(s.WindowPlacement.ptMaxPosition, QPoint(0, 0));
    s.SetWindowState(wsNormal);
    EXPECT_EQ(s.WindowState, wsNormal);
    EXPECT_EQ(s.WindowPlacement.showCmd, SW_SHOWNORMAL);
    s.PlaceWindow(&form);
    EXPECT_EQ(QRect(form.pos(), form.size()), QRect(40, 50, 500, 280));
}

// The hooks restore before the form's own OnShow and save before its OnClose. A second Loaded does
// not hook twice, since restoring is logged once. The move to 120 made before Close is what gets
// saved.
TEST_F(PlacementTest, HooksRestoreOnShowAndSaveOnClose)
{
    const TScreenOverride screen({QSize(1920, 1080), 96, {}});
    stored(100, 50, 400, 300);
    QStringList log;
    form.OnShow = [&log] { log << u"form show"_qs; };
    form.OnClose = [&log](TCloseAction &a) {
        log << u"form close"_qs;
        a = caHide;
    };
    TFormPosSaver s(&form);
    useIni(s);
    s.UsePlacement = false;
    s.Restoring = [&log](void *) { log << u"restoring"_qs; };
    s.Saving = [&log](void *) { log << u"saving"_qs; };
    s.Loaded();
    s.Loaded(); // hooks once
    form.show();
    EXPECT_EQ(QRect(form.pos(), form.size()), QRect(100, 50, 400, 300));
    form.move(120, 70);
    form.Close();
    EXPECT_EQ(log, QStringList({u"restoring"_qs, u"form show"_qs, u"saving"_qs, u"form close"_qs}));
    EXPECT_EQ(TMemIniFile(ini()).ReadInteger(u"dlgPlace"_qs, u"Left"_qs, 0), 120);
}

TEST_F(PlacementTest, AThrowingSettingsHandlerLeavesTheSaverAsItWas)
{
    const TScreenOverride screen({QSize(1920, 1080), 96, {}});
    stored(100, 50, 400, 300);
    int formShows = 0, formCloses = 0, afterRestoring = 0;
    form.OnShow = [&formShows] { ++formShows; };
    form.OnClose = [&formCloses](TCloseAction &) { ++formCloses; };
    TFormPosSaver s(&form);
    useIni(s);
    s.UsePlacement = false;
    bool fail = true;
    s.Restoring = [&](void *) {
        if (fail)
            throw Exception(u"restoring failed"_qs);
    };
    s.AfterRestoring = [&](void *) {
        ++afterRestoring;
        if (fail)
            throw Exception(u"after restoring failed too"_qs);
    };
    s.Saving = [&](void *) {
        s.saveInteger(u"Mine"_qs, 7);
        if (fail)
            throw Exception(u"saving failed"_qs);
    };
    s.Loaded();
    // Records the type of the show handler that Loaded installed, to check later that the hook is
    // still in place after the failures.
    const auto hookedShow = form.OnShow.target_type().name();

    // The first failure is the one the caller hears of; the store is freed all the same.
    try {
        s.Restore();
        ADD_FAILURE() << "no exception";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), u"restoring failed"_qs);
    }
    // AfterRestoring runs once even though it throws too, and the caller gets the Restoring
    // exception. The store is then closed, and Save fails through its own handler.
    EXPECT_EQ(afterRestoring, 1);
    EXPECT_THROW(s.restoreInteger(u"Top"_qs, 0), ePosSaverException);
    EXPECT_THROW(s.Save(), Exception);
    EXPECT_THROW(s.saveInteger(u"Top"_qs, 0), ePosSaverException);

    // Shown and closed through the hooks, the form's own handlers still run and the hooks stay in place.
    form.show();
    form.Close();
    EXPECT_EQ(formShows, 1);
    EXPECT_EQ(formCloses, 1);
    EXPECT_STREQ(form.OnShow.target_type().name(), hookedShow);
    EXPECT_TRUE(s.Enabled);

    // Once the handlers behave, the same saver reads and writes as it did.
    fail = false;
    // With fail off the same saver restores the stored left of 100, and the next save writes both
    // the moved left of 140 and the handler's value Mine=7.
    EXPECT_NO_THROW(s.Restore());
    EXPECT_EQ(s.WindowPlacement.rcNormalPosition.left, 100);
    form.move(140, 60);
    EXPECT_NO_THROW(s.Save());
    const TMemIniFile f(ini());
    EXPECT_EQ(f.ReadInteger(u"dlgPlace"_qs, u"Left"_qs, 0), 140);
    EXPECT_EQ(f.ReadInteger(u"dlgPlace"_qs, u"Mine"_qs, 0), 7);
}

} // namespace
