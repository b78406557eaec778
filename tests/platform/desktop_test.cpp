// The default browser: desktop entries and their Exec lines as they are written, the start of a detached program
// with the system's error kept, and the three messages of a browser that cannot be started.
#include "platform/desktop/desktop.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <cerrno>

namespace {

// Writes the bytes to a file, first making any missing parent folders. Permissions are changed
// only when some are given, so the default empty set leaves the new file as the system made it. A
// failed open ends only this helper, not the calling test.
void writeFile(const QString &name, const QByteArray &bytes, QFileDevice::Permissions permissions = {})
{
    QDir().mkpath(QFileInfo(name).absolutePath());
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    // Permissions are set after the bytes are written and the file is closed, so a file made
    // read-only or not executable still gets its content.
    if (permissions)
        f.setPermissions(permissions);
}

// Polls every 10 ms for a file that a detached program writes and gives up once more than the
// given milliseconds have passed. The file appearing is the only sign here that the started
// program ran.
bool appearsWithin(const QString &name, int milliseconds)
{
    QElapsedTimer t;
    t.start();
    while (!QFile::exists(name)) {
        if (t.elapsed() > milliseconds)
            return false;
        QThread::msleep(10);
    }
    return true;
}

// Owner read, write and execute are enough for a script with a shebang line to be started
// directly.
const QFileDevice::Permissions kExecutable = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

TEST(Desktop, ExecLinesOfDesktopEntries)
{
    // Each row gives an Exec line and the program and arguments expected when the name, icon and
    // entry path are passed in. From the rows: %u and %U vanish, %% becomes %, %c gives the name,
    // %i gives --icon and the icon, and %k gives the entry path. Inside quotes a code stays
    // literal and a backslash escapes the next character. @@ words are kept as they are. An
    // unclosed quote, blanks only, codes only or an empty quoted program give no program.
    const struct {
        QString exec;
        QString program;
        QStringList arguments;
    } cases[] = {
        {u"firefox %u"_qs, u"firefox"_qs, {}},
        {u"/usr/lib/firefox-esr/firefox-esr %u"_qs, u"/usr/lib/firefox-esr/firefox-esr"_qs, {}},
        {u"\"/opt/My Browser/browser\"  --new-window\t%U"_qs, u"/opt/My Browser/browser"_qs, {u"--new-window"_qs}},
        {u"browser --url=%u --profile=%%home"_qs, u"browser"_qs, {u"--profile=%home"_qs}},
        {u"browser --class=%c %i %k"_qs, u"browser"_qs,
         {u"--class=Web Browser"_qs, u"--icon"_qs, u"web-icon"_qs, u"/apps/web.desktop"_qs}},
        {u"browser \"quoted %u\" \"say \\\"hi\\\"\" \"back\\\\slash\""_qs, u"browser"_qs,
         {u"quoted %u"_qs, u"say \"hi\""_qs, u"back\\slash"_qs}},
        {u"/usr/bin/flatpak run --branch=stable org.example.Browser @@u %u @@"_qs, u"/usr/bin/flatpak"_qs,
         {u"run"_qs, u"--branch=stable"_qs, u"org.example.Browser"_qs, u"@@u"_qs, u"@@"_qs}},
        {u"\"unclosed browser %u"_qs, QString(), {}},
        {u"   "_qs, QString(), {}},
        {u"%u %U"_qs, QString(), {}},
        {u"\"\" --class=%c"_qs, QString(), {}},
        {QString(), QString(), {}},
    };
    for (const auto &c : cases) {
        const TDesktopCommand command =
            ParseDesktopExec(c.exec, u"Web Browser"_qs, u"web-icon"_qs, u"/apps/web.desktop"_qs);
        // The Exec line is printed with each failure, so the failing row can be told apart.
        EXPECT_EQ(command.Program, c.program) << qPrintable(c.exec);
        EXPECT_EQ(command.Arguments, c.arguments) << qPrintable(c.exec);
    }
    // Without an icon, %i gives nothing at all.
    EXPECT_EQ(ParseDesktopExec(u"browser %i --x"_qs).Arguments, QStringList{u"--x"_qs});
}

// Keys are taken only from the [Desktop Entry] group, so the Exec lines in [Other] and in the
// action group do not count. Name[de] is not taken as Name. Blanks around = are dropped, \s
// becomes a space and \t a tab. The first Exec wins over the second, and CRLF reads like LF.
TEST(Desktop, DesktopEntryGroupAndKeys)
{
    const TDesktopEntry entry = ParseDesktopEntry("# comment\r\n"
                                                  "[Other]\nExec=wrong\n"
                                                  "[Desktop Entry]\r\n"
                                                  "Name[de]=Netz\n"
                                                  "Name = Web\\sBrowser\n"
                                                  "Exec=browser\\t%u\n"
                                                  "Exec=second\n"
                                                  "Icon=web\n"
                                                  "[Desktop Action new-window]\nExec=browser --new-window\n");
    EXPECT_EQ(entry.Name, u"Web Browser"_qs);
    EXPECT_EQ(entry.Exec, u"browser\t%u"_qs);
    EXPECT_EQ(entry.Icon, u"web"_qs);
    // Bytes with no complete group header give an entry without Exec.
    const TDesktopEntry none = ParseDesktopEntry("\x00\xFF garbage [Desktop Entry");
    EXPECT_TRUE(none.Exec.isEmpty());
}

// StartDetachedCommand returns 0 when the program starts and the errno value otherwise. The shell
// writes into the marker passed as $0, which shows that the detached child really ran.
TEST(Desktop, DetachedStartKeepsTheSystemError)
{
    QTemporaryDir dir;
    const QString marker = dir.filePath(u"started"_qs);
    EXPECT_EQ(StartDetachedCommand({u"/bin/sh"_qs, {u"-c"_qs, u"echo ok > \"$0\""_qs, marker}}), 0);
    EXPECT_TRUE(appearsWithin(marker, 5000));
    EXPECT_EQ(StartDetachedCommand({u"true"_qs, {}}), 0); // found in PATH

    // A file without the execute bit gives EACCES, while a missing path, a name absent from PATH
    // and an empty program all give ENOENT.
    const QString plain = dir.filePath(u"not-a-program"_qs);
    writeFile(plain, "just text", QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const struct {
        QString program;
        int error;
    } failures[] = {
        {dir.filePath(u"missing"_qs), ENOENT},
        {u"tvxl-no-such-program-anywhere"_qs, ENOENT},
        {QString(), ENOENT},
        {plain, EACCES},
    };
    for (const auto &f : failures)
        EXPECT_EQ(StartDetachedCommand({f.program, {}}), f.error) << qPrintable(f.program);
}

// ENOENT, EACCES and ENOMEM map to 2, 5 and 8 with a sentence each, and any other errno passes
// through unchanged with "No definition available.". Each reason starts with ": " and follows the
// number in the start messages below.
TEST(Desktop, ErrorNumbersAndReasons)
{
    const struct {
        int error;
        int number;
        QString reason;
    } cases[] = {
        {ENOENT, 2, u": The specified file was not found."_qs},
        {EACCES, 5, u": The operating system denied access to the specified file."_qs},
        {ENOMEM, 8, u": There was not enough memory to complete the operation."_qs},
        {ENOEXEC, ENOEXEC, u": No definition available."_qs},
        {ETXTBSY, ETXTBSY, u": No definition available."_qs},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(StartErrorNumber(c.error), c.number) << c.error;
        EXPECT_EQ(StartErrorReason(c.error), c.reason) << c.error;
    }
}

// Sets an environment variable (unset for a null value) and puts the old one back.
class TEnvironmentValue
{
public:
    // The old value and whether the variable was set are both read before the change, so the
    // destructor can tell an empty variable from an unset one and put back either.
    TEnvironmentValue(const char *name, const QByteArray &value) : fName(name), fOld(qgetenv(name)), fHad(qEnvironmentVariableIsSet(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~TEnvironmentValue()
    {
        if (fHad)
            qputenv(fName, fOld);
        else
            qunsetenv(fName);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the string literals used here
    // do.
    const char *fName;
    QByteArray fOld;
    bool fHad;
};

// Members are built in declaration order, so the empty folder exists before the variables that
// point at it, and they are restored before it is removed.
class DefaultBrowser : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // XDG_CONFIG_HOME and XDG_DATA_HOME are read as the run's environment gives them and are
        // never set here. The files made there are removed in TearDown.
        mimeapps = QFile::decodeName(qgetenv("XDG_CONFIG_HOME")) + u"/mimeapps.list"_qs;
        entry = QFile::decodeName(qgetenv("XDG_DATA_HOME")) + u"/applications/tvxl-test-browser.desktop"_qs;
    }
    void TearDown() override
    {
        QFile::remove(mimeapps);
        QFile::remove(entry);
    }

    // The machine's own browsers and desktop stay out of the test: only the per-user folders of the test count.
    QTemporaryDir empty;
    TEnvironmentValue dataDirs{"XDG_DATA_DIRS", QFile::encodeName(empty.path())};
    TEnvironmentValue configDirs{"XDG_CONFIG_DIRS", QFile::encodeName(empty.path())};
    TEnvironmentValue desktop{"XDG_CURRENT_DESKTOP", QByteArray()};
    TEnvironmentValue session{"DESKTOP_SESSION", QByteArray()};
    // mimeapps.list names the test entry for http addresses, and the entry carries the given Exec
    // line.
    void makeDefault(const QByteArray &exec)
    {
        writeFile(mimeapps, "[Default Applications]\nx-scheme-handler/http=tvxl-test-browser.desktop\n");
        writeFile(entry, "[Desktop Entry]\nType=Application\nName=Test Browser\nExec=" + exec + "\n");
    }

    QTemporaryDir dir;
    QString mimeapps;
    QString entry;
};

TEST_F(DefaultBrowser, StartsTheProgramOfTheDefaultEntry)
{
    // The script writes its arguments into the marker. A marker holding just "--home" shows that
    // %u was dropped and no address was passed.
    const QString script = dir.filePath(u"browser.sh"_qs);
    const QString marker = dir.filePath(u"browsed"_qs);
    writeFile(script, "#!/bin/sh\necho \"$@\" > '" + QFile::encodeName(marker) + "'\n", kExecutable);
    makeDefault(QFile::encodeName(script) + " --home %u");
    EXPECT_EQ(DefaultBrowserEntry(), u"tvxl-test-browser.desktop"_qs);
    QString error;
    EXPECT_TRUE(StartDefaultBrowser(&error)) << qPrintable(error);
    ASSERT_TRUE(appearsWithin(marker, 5000));
    // The marker exists as soon as the shell opens it for the redirection, so a short wait lets
    // echo finish writing.
    QThread::msleep(50);
    QFile written(marker);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll().trimmed(), QByteArray("--home"));
}

TEST_F(DefaultBrowser, NoneKnown)
{
    // With no mimeapps.list written, no default is known and the start fails with the registry
    // message.
    QString error;
    EXPECT_TRUE(DefaultBrowserEntry().isEmpty());
    EXPECT_FALSE(StartDefaultBrowser(&error));
    EXPECT_EQ(error, u"Error opening browser - no browser found in registry"_qs);
    // xdg-mime names no entry whose program is missing.
    makeDefault("/tvxl/no/such/browser %u");
    EXPECT_TRUE(DefaultBrowserEntry().isEmpty());
}

// The entry xdg-mime named may still fail us: gone meanwhile, without a program, or one we may not start.
TEST_F(DefaultBrowser, TheMessagesOfAnEntryThatCannotBeStarted)
{
    const QString missing = dir.filePath(u"gone/browser"_qs);
    const QString locked = dir.filePath(u"locked"_qs);
    // A read-only script cannot be executed, so its start fails with EACCES and is reported as
    // Error 5.
    writeFile(locked, "#!/bin/sh\n", QFileDevice::ReadOwner);
    const struct {
        QByteArray exec; // null: no entry file at all
        QString error;
    } cases[] = {
        {QByteArray(), u"Error opening browser - could not locate browser"_qs},
        {"%u", u"Error opening browser - could not locate browser"_qs},
        {"\"unclosed", u"Error opening browser - could not locate browser"_qs},
        {QFile::encodeName(missing) + " %u",
         u"Error opening default browser. \nError 2: The specified file was not found.\n\n\""_qs + missing + u"\""_qs},
        {QFile::encodeName(locked),
         u"Error opening default browser. \nError 5: The operating system denied access to the specified file.\n\n\""_qs +
             locked + u"\""_qs},
    };
    // The entry is removed before each row so that no row sees the previous one's file. An entry
    // with no usable program, or no file at all, gives the locate message. A start that fails
    // gives the heading, the error number and reason, a blank line, and the quoted program path.
    for (const auto &c : cases) {
        QFile::remove(entry);
        if (!c.exec.isNull())
            makeDefault(c.exec);
        QString error;
        EXPECT_FALSE(StartBrowserEntry(u"tvxl-test-browser.desktop"_qs, &error)) << c.exec.constData();
        EXPECT_EQ(error, c.error) << c.exec.constData() << " gave " << qPrintable(error);
    }
}

// OpenUrl hands each address to the handler set last and returns that handler's answer.
// SetOpenUrlHandler returns the handler it replaced, which is put back at the end. Only the first
// address is recorded, since the second went to the refusing handler.
TEST(Desktop, AddressesGoThroughTheReplaceableHandler)
{
    QList<QUrl> opened;
    const TOpenUrlHandler previous = SetOpenUrlHandler([&opened](const QUrl &Url) {
        opened << Url;
        return true;
    });
    EXPECT_TRUE(OpenUrl(QUrl(u"https://example.org/support"_qs)));
    SetOpenUrlHandler([](const QUrl &) { return false; });
    EXPECT_FALSE(OpenUrl(QUrl(u"https://example.org/join"_qs)));
    SetOpenUrlHandler(previous);
    EXPECT_EQ(opened, QList<QUrl>{QUrl(u"https://example.org/support"_qs)});
}

} // namespace
