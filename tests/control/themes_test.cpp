// The control's theme: the host version's default, styles no longer offered replaced with a message, the setting
// that wins over the version, and a theme picked in the setup dialog.
#include "control/control_form.h"
#include "control/control_themes.h"
#include "platform/ini/ini_file.h"
#include "platform/shellfolders/shell_folders.h"
#include "platform/uipack/stylers.h"
#include "support/modal.h"
#include "support/test_env.h"
#include "takeoff/digitizer_adapter.h"
#include "takeoff/setup_dialog.h"

#include <gtest/gtest.h>

#include <climits>

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>

// Lets gtest print a failing QString, and the QStrings inside a QStringList, as quoted text rather
// than as raw bytes.
static void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Stands in for the control form so that messages the form would show are collected in Messages
// for the tests to compare.
class RecordingForm : public TTallyvane_IF_Adv
{
public:
    // One entry per message shown, in order, as "Caption|Message". The tables below spell their
    // expected strings in this same joined form.
    QStringList Messages;

protected:
    // Never opens a dialog. The type, buttons and last argument are ignored, so every message gets
    // the same answer.
    int ShowMessage(const QString &Caption, const QString &Message, TMsgDlgType, TMsgDlgButtons, int) override
    {
        // The style-file warning of a start-up without style sets is not what these tests look at.
        if (Caption != QLatin1String("Style File"))
            Messages << Caption + QLatin1Char('|') + Message;
        // The answer handed back for every message, whichever buttons were offered.
        return 1;
    }
};

// Negative versions split: -1 gives 20, while -5 and INT_MIN give 23, the same as 17 and 99.
// Versions 0 through 14 all give 18, 15 gives 14 and 16 gives 19.
TEST(ThemeTables, TheHostVersionChoosesTheDefaultTheme)
{
    const struct
    {
        int version, theme;
    } cases[] = {{-1, 20}, {-5, 23}, {INT_MIN, 23}, {0, 18}, {12, 18}, {14, 18}, {15, 14}, {16, 19}, {17, 23}, {99, 23}};
    for (const auto &c : cases)
        EXPECT_EQ(DefaultThemeForExcelVersion(c.version), c.theme) << c.version;
}

// The replacement depends on the style's group and on the version. For example, tsOffice2010Black
// becomes 2013 Gray (13) at 15, 2016 Black (17) at 16, and 2019 Black (21) at 20 and at -7.
// tsOffice2003Blue becomes Windows 10 (20) at -1 but 2019 White (23) at -2. The Windows styles in
// these cases all go to Windows 10.
TEST(ThemeTables, StylesNoLongerOfferedAreReplacedByGroupAndVersion)
{
    const struct
    {
        TTMSStyle style;
        int version;
        TTMSStyle replacement;
        int theme;
    } cases[] = {
        {tsOffice2003Blue, -1, tsWindows10, 20},        {tsOffice2003Olive, 14, tsOffice2016Gray, 18},
        {tsOffice2003Classic, 15, tsOffice2013LightGray, 14}, {tsOffice2007Silver, 16, tsOffice2016White, 19},
        {tsOffice2010Blue, 17, tsOffice2019White, 23},   {tsOffice2010Silver, 0, tsOffice2016Gray, 18},
        {tsOffice2003Silver, 15, tsOffice2013LightGray, 14}, {tsOffice2003Silver, 16, tsOffice2016White, 19},
        {tsOffice2007Obsidian, -1, tsWindows10, 20},    {tsOffice2007Obsidian, 14, tsOffice2016Gray, 18},
        {tsOffice2010Black, 15, tsOffice2013Gray, 13},  {tsOffice2010Black, 16, tsOffice2016Black, 17},
        {tsOffice2010Black, 20, tsOffice2019Black, 21}, {tsWindowsXP, 16, tsWindows10, 20},
        {tsWindowsVista, -1, tsWindows10, 20},          {tsWindows7, 15, tsWindows10, 20},
        {tsWindows8, 17, tsWindows10, 20},               {tsOffice2003Blue, -2, tsOffice2019White, 23},
        {tsOffice2010Black, -7, tsOffice2019Black, 21},
    };
    for (const auto &c : cases) {
        // An empty optional means the style is still offered. The test asserts one is present for
        // every listed case before reading it.
        const std::optional<TThemeReplacement> r = UnsupportedThemeReplacement(c.style, c.version);
        ASSERT_TRUE(r.has_value()) << int(c.style) << " " << c.version;
        EXPECT_EQ(r->Style, c.replacement) << int(c.style) << " " << c.version;
        EXPECT_EQ(r->Theme, c.theme) << int(c.style) << " " << c.version;
    }
    // These styles are checked at version 16 only, and none of them gets a replacement there.
    for (TTMSStyle kept : {tsOffice2007Luna, tsOffice2013White, tsOffice2013LightGray, tsOffice2013Gray,
                           tsWindows10, tsOffice2016White, tsOffice2016Gray, tsOffice2016Black, tsOffice2019White,
                           tsOffice2019Gray, tsOffice2019Black})
        EXPECT_FALSE(UnsupportedThemeReplacement(kept, 16).has_value()) << int(kept);
}

// The message has the form "<old name> is no longer supported. Changing to <new name>".
TEST(ThemeTables, TheReplacementMessageNamesBothStyles)
{
    EXPECT_EQ(UnsupportedThemeMessage(tsOffice2010Black, tsOffice2016Black),
              QStringLiteral("Office 2010 Black is no longer supported. Changing to Office 2016 Black"));
    // The newest styles have names too, so the message never ends in nothing.
    EXPECT_EQ(UnsupportedThemeMessage(tsOffice2003Blue, tsOffice2019White),
              QStringLiteral("Office 2003 Blue is no longer supported. Changing to Office 2019 White"));
}

// Going from 19 to 10 waits, but 19 to 13 and 19 to 20 do not. The pairs 5 to 7, 24 to 10 and 19
// to -1 do not wait either, so the present theme matters as well as the chosen one.
TEST(ThemeTables, AnOlderThemeChosenOverAPresentOneWaitsForTheNextStart)
{
    const struct
    {
        int present, chosen;
        bool waits;
    } cases[] = {{19, 10, true}, {13, 0, true}, {23, 12, true}, {19, 13, false}, {12, 19, false},
                 {5, 7, false},  {19, 20, false}, {24, 10, false}, {19, -1, false}};
    for (const auto &c : cases)
        EXPECT_EQ(ThemeChangeWaitsForRestart(c.present, c.chosen), c.waits) << c.present << " -> " << c.chosen;
}

// Tests the theme of a whole form against the user settings file, which the helpers below write
// before a form exists and read back once it is gone.
class FormThemeTest : public testing::Test
{
protected:
    // Truncates the file and writes only the [Main] Theme key, so whatever was stored before is
    // dropped.
    static void writeTheme(int Theme)
    {
        QDir().mkpath(QFileInfo(UserSettingsFileName()).absolutePath());
        QFile f(UserSettingsFileName());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[Main]\nTheme=" + QByteArray::number(Theme) + "\n");
    }
    // Reads the file again on each call. It answers -100 when the key is missing, which matches no
    // theme any test expects.
    static int storedTheme()
    {
        return TMemIniFile(UserSettingsFileName()).ReadInteger(QStringLiteral("Main"), QStringLiteral("Theme"), -100);
    }
    // The form made ready with a style-set file, so the setup dialog has nothing to warn of.
    void readyWithStyles(RecordingForm &F)
    {
        // An empty StyleSets.ini made in the test's folders.
        const QString styles = folders.FilePath(QStringLiteral("StyleSets.ini"));
        // Creates the empty file. The temporary QFile closes it at the end of the statement.
        QFile(styles).open(QIODevice::WriteOnly);
        // The version is put before the style file is handed to the takeoff object.
        F.digitize_setVersion(QStringLiteral("7.2"), true);
        F.IF_Takeoff()->SetStyleFile(styles);
    }
    // The form's own styler and its takeoff object must both show the style.
    static void expectStyle(const RecordingForm &F, TTMSStyle Style)
    {
        EXPECT_EQ(F.afsMain()->Style(), Style);
        EXPECT_EQ(F.IF_Takeoff()->Style(), Style);
    }

    // Constructed afresh with each test's fixture, so each test starts from its own folders.
    const tvxltest::ScopedFolders folders;
};

// No theme key, so version 16 gives theme 19 from the default table.
TEST_F(FormThemeTest, WithoutAThemeKeyTheHostVersionChooses)
{
    {
        RecordingForm f;
        f.SetExcelVersion(16);
        f.digitize_setVersion(QStringLiteral("7.2"), true);
        EXPECT_EQ(f.Theme(), 19);
        EXPECT_EQ(f.SetupTheme(), 19);
        EXPECT_EQ(f.IF_Takeoff()->DefaultTheme(), 19);
        expectStyle(f, tsOffice2016White);
        EXPECT_TRUE(f.Messages.isEmpty());
    }
    // Read after the form's scope has ended, so this checks what is on disk once the form is gone.
    EXPECT_EQ(storedTheme(), 19);
}

// The second version is recorded, but the theme stays 19 from the first version, 16, not 14 as 15
// alone would give.
TEST_F(FormThemeTest, OnlyTheFirstVersionChoosesTheTheme)
{
    RecordingForm f;
    f.SetExcelVersion(16);
    f.SetExcelVersion(15);
    f.digitize_setVersion(QStringLiteral("7.2"), true);
    EXPECT_EQ(f.ExcelVersion(), 15);
    EXPECT_EQ(f.Theme(), 19);
    EXPECT_EQ(f.IF_Takeoff()->DefaultTheme(), 19);
}

TEST_F(FormThemeTest, ANegativeVersionIsAFirstVersionToo)
{
    RecordingForm f;
    f.SetExcelVersion(-5);
    EXPECT_EQ(f.ExcelVersion(), -5);
    // A version no host has takes the theme of every other version, not the one of no version at all.
    EXPECT_EQ(f.Theme(), 23);
    // A later put no longer chooses.
    f.SetExcelVersion(15);
    EXPECT_EQ(f.ExcelVersion(), 15);
    EXPECT_EQ(f.Theme(), 23);
    EXPECT_EQ(f.IF_Takeoff()->DefaultTheme(), 23);
}

// The stored 13 is shown even though version 16 arrives after the settings are read. DefaultTheme
// still follows the version and gives 19.
TEST_F(FormThemeTest, AStoredThemeWinsOverAVersionPutLater)
{
    writeTheme(13);
    {
        RecordingForm f;
        f.digitize_setVersion(QStringLiteral("7.2"), true);
        f.SetExcelVersion(16);
        EXPECT_EQ(f.ExcelVersion(), 16);
        EXPECT_EQ(f.IF_Takeoff()->DefaultTheme(), 19);
        EXPECT_EQ(f.Theme(), 13);
        EXPECT_EQ(f.SetupTheme(), 13);
        expectStyle(f, tsOffice2013Gray);
    }
    EXPECT_EQ(storedTheme(), 13);
}

// The same outcome with the order reversed: version 16 first, then the settings with theme 22.
TEST_F(FormThemeTest, AVersionPutBeforeTheSettingsYieldsToAStoredTheme)
{
    writeTheme(22);
    RecordingForm f;
    f.SetExcelVersion(16);
    f.digitize_setVersion(QStringLiteral("7.2"), true);
    EXPECT_EQ(f.Theme(), 22);
    expectStyle(f, tsOffice2019Gray);
}

// Stored theme 12 with version 16 becomes 17 and is reported. Stored 0 is kept with no message.
TEST_F(FormThemeTest, AStoredStyleNoLongerOfferedIsReplacedAndSaid)
{
    const struct
    {
        int stored, version, theme;
        TTMSStyle style;
        const char *message;
    } cases[] = {
        {12, 16, 17, tsOffice2016Black,
         "Unsupported Theme|Office 2010 Black is no longer supported. Changing to Office 2016 Black"},
        {5, 14, 20, tsWindows10, "Unsupported Theme|Windows XP is no longer supported. Changing to Windows 10"},
        // The form already shows the replacement (the version's own theme): nothing to tell.
        {4, 15, 14, tsOffice2013LightGray, ""},
        {9, -1, 20, tsWindows10, ""},
        {0, 16, 0, tsOffice2007Luna, ""},
    };
    for (const auto &c : cases) {
        writeTheme(c.stored);
        {
            RecordingForm f;
            f.SetExcelVersion(c.version);
            f.digitize_setVersion(QStringLiteral("7.2"), true);
            EXPECT_EQ(f.Theme(), c.theme) << c.stored;
            EXPECT_EQ(f.SetupTheme(), c.theme) << c.stored;
            expectStyle(f, c.style);
            // An empty expected string means no message at all, tested through its first
            // character.
            EXPECT_EQ(f.Messages, *c.message ? QStringList{QLatin1String(c.message)} : QStringList()) << c.stored;
        }
        // What the form leaves on disk is the replacement theme, not the stored style it replaced.
        EXPECT_EQ(storedTheme(), c.theme) << c.stored;
    }
}

// 99 is styled as Windows 10 yet kept as 99 on disk, with no message.
TEST_F(FormThemeTest, ThemeNinetyNineLooksLikeWindowsTenAndIsKept)
{
    writeTheme(99);
    {
        RecordingForm f;
        f.SetExcelVersion(16);
        f.digitize_setVersion(QStringLiteral("7.2"), true);
        EXPECT_EQ(f.Theme(), 99);
        expectStyle(f, tsWindows10);
        EXPECT_TRUE(f.Messages.isEmpty());
    }
    EXPECT_EQ(storedTheme(), 99);
}

// The real setup dialog: the row for theme 13 is clicked in the list, then OK is pressed.
TEST_F(FormThemeTest, AThemePickedInSetupIsAppliedAtOnce)
{
    RecordingForm f;
    f.SetExcelVersion(16);
    readyWithStyles(f);
    tvxltest::WhenShown<TdlgAdvOSSetup_V4>([](TdlgAdvOSSetup_V4 *d) {
        QListWidget *list = d->ListBoxLoadedStyles;
        // SetupThemeRowOf maps theme 13 to its row in the list of loaded styles.
        QListWidgetItem *gray = list->item(SetupThemeRowOf(13));
        list->scrollToItem(gray);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(gray).center());
        QTest::mouseClick(d->btnOK, Qt::LeftButton);
    });
    // digitize_Setup answers 1 after OK is pressed.
    ASSERT_EQ(f.digitize_Setup(), 1);
    EXPECT_EQ(f.SetupTheme(), 13);
    EXPECT_EQ(f.Theme(), 13);
    expectStyle(f, tsOffice2013Gray);
    EXPECT_TRUE(f.Messages.isEmpty());
    EXPECT_EQ(storedTheme(), 13);
}

// Going from 19 to 10 is one of the pairs that wait. The setup theme and the stored value become
// 10 and a message says so, while the form keeps showing 19 in 2016 White.
TEST_F(FormThemeTest, AnOlderThemeFromSetupWaitsForTheNextStart)
{
    RecordingForm f;
    f.SetExcelVersion(16);
    readyWithStyles(f);
    tvxltest::WhenShown<TdlgAdvOSSetup_V4>([](TdlgAdvOSSetup_V4 *d) {
        d->SetSetupTheme(10);
        QTest::mouseClick(d->btnOK, Qt::LeftButton);
    });
    ASSERT_EQ(f.digitize_Setup(), 1);
    EXPECT_EQ(f.Messages, QStringList{QStringLiteral(
                              "Change Theme|The selected theme change will be applied the next time Excel is started.")});
    EXPECT_EQ(f.Theme(), 19);
    EXPECT_EQ(f.SetupTheme(), 10);
    expectStyle(f, tsOffice2016White);
    EXPECT_EQ(storedTheme(), 10);
}

} // namespace
