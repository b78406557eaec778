// The crash log: a report per escaped exception, named and stamped by the clock, in UTF-8 with a byte-order mark and
// CR LF line ends; installed once, always passing the exception on, and never failing itself.
#include "control/crash_log.h"

#include "platform/common/exception.h"
#include "platform/common/scope_guard.h"
#include "platform/shellfolders/shell_folders.h"
#include "platform/vcl/application.h"
#include "platform/version/version_info.h"
#include "support/modal.h"
#include "ui/base_dialog.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTest>

#include <unistd.h>

// Outside any namespace, so reports name them as plainly as the program's own exceptions.
TVXL_DECLARE_EXCEPTION(ETestAccessViolation);
struct TTestOuter
{
    class Inner : public std::runtime_error
    {
    public:
        using std::runtime_error::runtime_error;
    };
};

namespace {

const QDateTime kCrashTime(QDate(2024, 1, 31), QTime(14, 25, 1, 7));

QString crashDir()
{
    return ShellFolderPath(TShellFolder::RoamingAppData) + u"/Quarnstead/TallyvaneXL/crashdumps"_qs;
}

QString reportName(const QString &className, const QString &suffix = QString())
{
    return crashDir() + u"/20240131_142501007_VCL_"_qs + className + u"_%1"_qs.arg(::getpid()) + suffix + u".log"_qs;
}

QByteArray readBytes(const QString &name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The report's lines, checking on the way that it starts with the byte-order mark and ends every line with CR LF.
QStringList reportLines(const QString &name)
{
    const QByteArray bytes = readBytes(name);
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF")) << qPrintable(name);
    const QString text = QString::fromUtf8(bytes.mid(3));
    EXPECT_TRUE(text.endsWith(u"\r\n"_qs));
    EXPECT_EQ(text.count(u'\n'), text.count(u"\r\n"_qs)) << "a line ends without CR";
    QStringList lines = text.split(u"\r\n"_qs);
    lines.removeLast();
    return lines;
}

[[noreturn]] void raise(const QString &Message)
{
    throw ETestAccessViolation(Message);
}

// An exception may not leave this function: the runtime ends the process through std::terminate.
void raiseThroughNoexcept(const QString &Message) noexcept
{
    raise(Message);
}

struct TPassedOn
{
    QObject *Sender = nullptr;
    QString Message;
};

class CrashLog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QDir(ShellFolderPath(TShellFolder::RoamingAppData) + u"/Quarnstead"_qs).removeRecursively();
        QFile::remove(ShellFolderPath(TShellFolder::RoamingAppData) + u"/Quarnstead"_qs);
        SetCrashLogClock([] { return kCrashTime; });
        // What was there before the log: it must be called after every report, and be back after uninstalling.
        Application().OnException = [this](QObject *Sender, const std::exception &E) {
            passedOn.push_back({Sender, ExceptionMessage(E)});
        };
    }
    void TearDown() override
    {
        UninstallCrashLog();
        SetCrashLogClock(nullptr);
        Application().OnException = nullptr;
    }

    std::vector<TPassedOn> passedOn;
};

TEST_F(CrashLog, ReportNameAndTextWithAnInjectedClock)
{
    InstallCrashLog(u"TallyvaneXL"_qs);
    QObject sender;
    Application().HandleException(&sender, ETestAccessViolation(u"Access violation at address 0 \u00E9"_qs));

    const QString name = reportName(u"ETestAccessViolation"_qs);
    ASSERT_TRUE(QFile::exists(name)) << qPrintable(name);
    const QStringList lines = reportLines(name);
    ASSERT_EQ(lines.size(), 12) << qPrintable(lines.join(u'|'));
    const QLocale locale = QLocale::system();
    EXPECT_EQ(lines[0], u"=== Quarnstead crash log ==="_qs);
    EXPECT_EQ(lines[1], u"Product:     TallyvaneXL"_qs);
    EXPECT_EQ(lines[2], u"Module:      "_qs + TNXWGetVersionInfo::OwnModuleFileName());
    EXPECT_TRUE(QRegularExpression(u"^Module base: 0x[0-9A-F]{16}$"_qs).match(lines[3]).hasMatch()) << qPrintable(lines[3]);
    EXPECT_EQ(lines[4], u"Bitness:     64-bit"_qs);
    EXPECT_EQ(lines[5], u"PID:         %1"_qs.arg(::getpid()));
    EXPECT_EQ(lines[6], u"Time:        "_qs + locale.toString(kCrashTime.date(), QLocale::ShortFormat) + u' ' +
                            locale.toString(kCrashTime.time(), QLocale::LongFormat));
    EXPECT_TRUE(lines[7].startsWith(u"OS:          "_qs) && lines[7].size() > 13) << qPrintable(lines[7]);
    EXPECT_EQ(lines[8], QString());
    EXPECT_EQ(lines[9], u"Sender: QObject"_qs);
    EXPECT_EQ(lines[10], u"Class:   ETestAccessViolation"_qs);
    EXPECT_EQ(lines[11], u"Message: Access violation at address 0 \u00E9"_qs);

    // The exception went on to the handler that was there before, with the same sender.
    ASSERT_EQ(passedOn.size(), 1u);
    EXPECT_EQ(passedOn[0].Sender, &sender);
    EXPECT_EQ(passedOn[0].Message, u"Access violation at address 0 \u00E9"_qs);

    // Uninstalled, the old handler is back exactly: nothing more is written.
    UninstallCrashLog();
    SetCrashLogClock([] { return kCrashTime.addSecs(1); });
    Application().HandleException(nullptr, ETestAccessViolation(u"after"_qs));
    EXPECT_EQ(passedOn.size(), 2u);
    EXPECT_EQ(QDir(crashDir()).entryList(QDir::Files).size(), 1);
}

TEST_F(CrashLog, InstalledOnceAndUninstalledOnlyWhenInstalled)
{
    const std::terminate_handler before = std::get_terminate();
    UninstallCrashLog(); // not installed: changes nothing
    EXPECT_FALSE(CrashLogInstalled());
    EXPECT_TRUE(static_cast<bool>(Application().OnException));

    InstallCrashLog(u"TallyvaneXL"_qs);
    InstallCrashLog(u"OtherName"_qs); // nothing changes, not even the product
    EXPECT_TRUE(CrashLogInstalled());
    EXPECT_NE(std::get_terminate(), before);
    Application().HandleException(nullptr, std::runtime_error("once"));
    // One report, one pass-on: the second install did not chain the log to itself.
    EXPECT_EQ(QDir(crashDir()).entryList(QDir::Files).size(), 1);
    EXPECT_EQ(passedOn.size(), 1u);
    const QStringList lines = reportLines(reportName(u"std__runtime_error"_qs));
    ASSERT_GE(lines.size(), 12);
    EXPECT_EQ(lines[1], u"Product:     TallyvaneXL"_qs);
    EXPECT_EQ(lines[9], u"Sender: (nil)"_qs);

    UninstallCrashLog();
    EXPECT_EQ(std::get_terminate(), before);
    EXPECT_FALSE(CrashLogInstalled());
}

TEST_F(CrashLog, ClassNamesWithColonsAndBlanksInTheFileName)
{
    InstallCrashLog(u"TallyvaneXL"_qs);
    Application().HandleException(nullptr, TTestOuter::Inner("nested"));
    const QString name = reportName(u"TTestOuter__Inner"_qs);
    ASSERT_TRUE(QFile::exists(name)) << qPrintable(name);
    EXPECT_EQ(reportLines(name).value(10), u"Class:   TTestOuter__Inner"_qs);

    // The prefix is cleaned of what the class name itself may still hold.
    const QString written = WriteCrashLogFile(u"VCL_a b:c"_qs, u"text\r\n"_qs);
    EXPECT_EQ(written, reportName(u"a_b_c"_qs));
}

TEST_F(CrashLog, ASecondReportInTheSameMillisecondIsKept)
{
    InstallCrashLog(u"TallyvaneXL"_qs);
    Application().HandleException(nullptr, ETestAccessViolation(u"first"_qs));
    Application().HandleException(nullptr, ETestAccessViolation(u"second"_qs));
    Application().HandleException(nullptr, ETestAccessViolation(u"third"_qs));
    const struct {
        QString suffix;
        QString message;
    } reports[] = {{QString(), u"first"_qs}, {u"_2"_qs, u"second"_qs}, {u"_3"_qs, u"third"_qs}};
    for (const auto &r : reports)
        EXPECT_EQ(reportLines(reportName(u"ETestAccessViolation"_qs, r.suffix)).value(11), u"Message: "_qs + r.message)
            << qPrintable(r.suffix);
    EXPECT_EQ(passedOn.size(), 3u);
}

TEST_F(CrashLog, AFolderThatCannotBeMadeLeavesNoTraceAndPassesOn)
{
    // A file where the maker's folder should be: no folder can be made below it, whoever runs the test.
    const QString blocker = ShellFolderPath(TShellFolder::RoamingAppData) + u"/Quarnstead"_qs;
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const tvxl::ScopeExit removeBlocker([&blocker] { QFile::remove(blocker); });

    InstallCrashLog(u"TallyvaneXL"_qs);
    EXPECT_TRUE(GetCrashDumpDir().isEmpty());
    EXPECT_TRUE(WriteCrashLogFile(u"VCL_X"_qs, u"text"_qs).isEmpty());
    Application().HandleException(nullptr, ETestAccessViolation(u"still shown"_qs));
    ASSERT_EQ(passedOn.size(), 1u);
    EXPECT_EQ(passedOn[0].Message, u"still shown"_qs);
}

TEST_F(CrashLog, WithoutAPreviousHandlerTheFormStillShowsTheMessage)
{
    Application().OnException = nullptr;
    InstallCrashLog(u"TallyvaneXL"_qs);
    TdlgAdvBaseNP form;
    QStringList shown;
    form.OnMessageEvent = [&shown](const QString &, const QString &AMessage, TMsgDlgType, TMsgDlgButtons, qint32,
                                   TMsgDlgBtn, qint32 &AResult, void *) {
        shown << AMessage;
        AResult = mrOk;
    };
    form.PosSaver->Enabled = false;
    // OK's click runs the close query, which fails as a settings write might.
    form.OnCloseQuery = [](bool &) { throw ETestAccessViolation(u"Cannot write the settings"_qs); };
    tvxltest::WhenShown<TdlgAdvBaseNP>([](TdlgAdvBaseNP *f) { QTest::mouseClick(f->btnOK, Qt::LeftButton); });
    form.ShowModal();

    EXPECT_EQ(shown, QStringList{u"Cannot write the settings"_qs});
    const QStringList lines = reportLines(reportName(u"ETestAccessViolation"_qs));
    EXPECT_EQ(lines.value(9), u"Sender: TdlgAdvBaseNP"_qs);
    EXPECT_EQ(lines.value(11), u"Message: Cannot write the settings"_qs);
}

TEST_F(CrashLog, DescriptionOfNoException)
{
    EXPECT_EQ(DescribeCrashException(nullptr), u"(no exception)\r\n"_qs);
}

// An exception that ends the process still leaves its report, and the terminate handler that was there before
// still runs (the runtime's own prints what was thrown). The death test forks, so the child writes where the
// test looks.
TEST_F(CrashLog, TerminateWritesTheReportBeforeTheProcessEnds)
{
    EXPECT_DEATH(
        {
            InstallCrashLog(u"TallyvaneXL"_qs);
            SetCrashLogClock([] { return kCrashTime; });
            raiseThroughNoexcept(u"dying"_qs);
        },
        "terminate called after throwing an instance of 'ETestAccessViolation'");
    // Named after the child that died.
    const QStringList reports =
        QDir(crashDir()).entryList({u"20240131_142501007_VCL_ETestAccessViolation_*.log"_qs}, QDir::Files);
    ASSERT_EQ(reports.size(), 1);
    const QStringList lines = reportLines(crashDir() + u'/' + reports[0]);
    ASSERT_EQ(lines.size(), 12);
    EXPECT_NE(lines[5], u"PID:         %1"_qs.arg(::getpid()));
    EXPECT_EQ(lines[9], u"Sender: (nil)"_qs);
    EXPECT_EQ(lines[10], u"Class:   ETestAccessViolation"_qs);
    EXPECT_EQ(lines[11], u"Message: dying"_qs);
}

} // namespace
