/*
 * Writes crash reports from two handlers that are installed and removed together: one for
 * exceptions the application reports, and one for std::terminate. Each report is a header
 * (product, module, load address, bitness, process id, time, OS) followed by the exception's class
 * and message, saved as a UTF-8 file with a byte-order mark in a per-product crashdumps folder.
 * One shared state object remembers the handlers it replaced, so uninstalling restores them. After
 * writing, the exception handler passes on to the previous handler, while the terminate handler
 * chains to the previous terminate handler and aborts. A replaceable clock supplies the time used
 * in file names and headers.
 */
#include "control/crash_log.h"

#include "platform/shellfolders/shell_folders.h"
#include "platform/vcl/application.h"
#include "platform/version/version_info.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QObject>
#include <QSysInfo>

#include <cxxabi.h>
#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <memory>

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kDefaultProduct = QStringLiteral("Quarnstead");
// How many reports of the same millisecond are kept apart before the last name is given up.
constexpr int kMaxSameName = 1000;

// Installed guards the install; a second install would save this log's own handler as the one to
// pass on to.
struct TCrashLogState
{
    // Used in both the dump folder's path and the header; InstallCrashLog replaces it only with a
    // non-empty name.
    QString ProductName = kDefaultProduct;
    TExceptionEvent PreviousHandler;
    std::terminate_handler PreviousTerminate = nullptr;
    std::unique_ptr<TNXWCrashLogHandler> Handler;
    bool Installed = false;
    TCrashLogClock Clock;

    // Unloading the library (or the end of the process) puts the handlers back.
    ~TCrashLogState()
    {
        UninstallCrashLog();
        ProductName.clear();
    }
};

// Built on first call and destroyed at unload, when its destructor puts the previous handlers
// back.
TCrashLogState &state()
{
    static TCrashLogState s;
    return s;
}

QDateTime now()
{
    const TCrashLogClock &clock = state().Clock;
    // An empty clock, the default, falls back to the system time; SetCrashLogClock can put in a
    // fixed one.
    return clock ? clock() : QDateTime::currentDateTime();
}

QString demangled(const char *name)
{
    int status = 0;
    // __cxa_demangle returns a malloc'd buffer, freed here with std::free; when status is
    // non-zero, the raw mangled name is used.
    const std::unique_ptr<char, void (*)(void *)> readable(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                                            std::free);
    return QString::fromUtf8(status == 0 && readable ? readable.get() : name);
}

QString describe(const QString &className, const QString &message)
{
    return QStringLiteral("Class:   ") + className + kCrLf + QStringLiteral("Message: ") + message + kCrLf;
}

// The report of the exception that is ending the process, if any; std::terminate may be called without one, or
// with one that is no std::exception.
QString describeCurrentException()
{
    const std::exception_ptr current = std::current_exception();
    if (!current)
        return QStringLiteral("(no exception)") + kCrLf;
    try {
        std::rethrow_exception(current);
    } catch (const std::exception &e) {
        return DescribeCrashException(&e);
    } catch (...) {
        const std::type_info *type = abi::__cxa_current_exception_type();
        return describe(type ? CrashClassName(*type) : QString(), QString());
    }
}

QString currentExceptionClass()
{
    const std::type_info *type = std::current_exception() ? abi::__cxa_current_exception_type() : nullptr;
    return type ? CrashClassName(*type) : QString();
}

[[noreturn]] void crashLogTerminate()
{
    // A second terminate while the report is being written (a throw inside it) must not loop.
    static std::atomic<bool> entered{false};
    // exchange returns the old value, so only the first caller writes a report; a re-entry goes
    // straight to chaining and abort.
    if (!entered.exchange(true)) {
        try {
            const QString report = BuildCrashLogHeader() + kCrLf + QStringLiteral("Sender: (nil)") + kCrLf +
                                   describeCurrentException();
            WriteCrashLogFile(QStringLiteral("VCL_") + currentExceptionClass(), report);
        } catch (...) {
        }
    }
    // The previous terminate handler runs first; abort still ends the process if that handler
    // returns.
    if (const std::terminate_handler previous = state().PreviousTerminate)
        previous();
    std::abort();
}

// Spaces and colons become underscores so the prefix can sit in a file name, e.g. "a b:c" gives
// "a_b_c".
QString cleanPrefix(QString prefix)
{
    prefix.replace(QLatin1Char(' '), QLatin1Char('_'));
    prefix.replace(QLatin1Char(':'), QLatin1Char('_'));
    return prefix;
}

// Creates the file only when no file of that name exists, so a report never replaces another.
bool writeNew(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // NewOnly fails when the file already exists, so a name another writer took in between is
    // never overwritten.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    if (file.write(bytes) == bytes.size() && file.flush())
        return true;
    // A partly written report is removed so that it does not hold the name.
    file.close();
    file.remove();
    return false;
}

} // namespace

void InstallCrashLog(const QString &AppName)
{
    TCrashLogState &s = state();
    if (s.Installed)
        return;
    if (!AppName.isEmpty())
        s.ProductName = AppName;
    if (!s.Handler)
        s.Handler = std::make_unique<TNXWCrashLogHandler>();
    TApplication &app = Application();
    s.PreviousHandler = app.OnException;
    TNXWCrashLogHandler *handler = s.Handler.get();
    // The lambda keeps a raw pointer; the handler object stays alive until UninstallCrashLog
    // resets the callback and the object together.
    app.OnException = [handler](QObject *Sender, const std::exception &E) { handler->HandleException(Sender, E); };
    // set_terminate returns the handler it replaces, which is kept both for chaining and for
    // restoring.
    s.PreviousTerminate = std::set_terminate(crashLogTerminate);
    s.Installed = true;
}

void UninstallCrashLog()
{
    TCrashLogState &s = state();
    if (!s.Installed)
        return;
    // Moving the saved handler back restores the host's handling exactly as it was found.
    Application().OnException = std::move(s.PreviousHandler);
    s.PreviousHandler = nullptr;
    std::set_terminate(s.PreviousTerminate);
    s.PreviousTerminate = nullptr;
    s.Handler.reset();
    s.Installed = false;
}

bool CrashLogInstalled()
{
    return state().Installed;
}

void TNXWCrashLogHandler::HandleException(QObject *Sender, const std::exception &E)
{
    try {
        // typeid of the dereferenced sender names its dynamic class, not QObject.
        const QString sender = Sender ? CrashClassName(typeid(*Sender)) : QStringLiteral("(nil)");
        const QString report = BuildCrashLogHeader() + kCrLf + QStringLiteral("Sender: ") + sender + kCrLf +
                               DescribeCrashException(&E);
        WriteCrashLogFile(QStringLiteral("VCL_") + CrashClassName(typeid(E)), report);
    } catch (...) {
        // The report is a courtesy; the exception still goes on below.
    }
    // A copy: the previous handler may uninstall the log while it runs.
    const TExceptionEvent previous = state().PreviousHandler;
    if (previous)
        previous(Sender, E);
    else
        Application().ShowException(Sender, E);
}

QString GetCrashDumpDir()
{
    const QString dir = ShellFolderPath(TShellFolder::RoamingAppData) + QStringLiteral("/Quarnstead/") +
                        state().ProductName + QStringLiteral("/crashdumps");
    // mkpath creates any missing levels; an empty result tells WriteCrashLogFile to write nothing.
    if (!QDir().mkpath(dir))
        return QString();
    return dir;
}

QString BuildCrashLogHeader()
{
    Dl_info info{};
    // dladdr on one of this module's own functions gives the module's load address, which the
    // header prints as zero-padded hex (16 digits on a 64-bit build); it is 0 when the lookup
    // fails.
    const bool found = dladdr(reinterpret_cast<void *>(&BuildCrashLogHeader), &info) != 0;
    const quintptr base = found ? reinterpret_cast<quintptr>(info.dli_fbase) : 0;
    const QLocale locale = QLocale::system();
    const QDateTime time = now();
    return QStringLiteral("=== Quarnstead crash log ===") + kCrLf +
           QStringLiteral("Product:     ") + state().ProductName + kCrLf +
           QStringLiteral("Module:      ") + TNXWGetVersionInfo::OwnModuleFileName() + kCrLf +
           QStringLiteral("Module base: 0x") +
           QStringLiteral("%1").arg(base, 2 * int(sizeof(void *)), 16, QLatin1Char('0')).toUpper() + kCrLf +
           QStringLiteral("Bitness:     %1-bit").arg(8 * sizeof(void *)) + kCrLf +
           QStringLiteral("PID:         %1").arg(::getpid()) + kCrLf +
           QStringLiteral("Time:        ") + locale.toString(time.date(), QLocale::ShortFormat) +
           QLatin1Char(' ') + locale.toString(time.time(), QLocale::LongFormat) + kCrLf +
           QStringLiteral("OS:          ") + QSysInfo::prettyProductName() + QStringLiteral(" (") +
           QSysInfo::kernelType() + QLatin1Char(' ') + QSysInfo::kernelVersion() + QLatin1Char(')') + kCrLf;
}

QString DescribeCrashException(const std::exception *E)
{
    if (!E)
        return QStringLiteral("(no exception)") + kCrLf;
    return describe(CrashClassName(typeid(*E)), ExceptionMessage(*E));
}

QString WriteCrashLogFile(const QString &Prefix, const QString &Text) noexcept
{
    try {
        const QString dir = GetCrashDumpDir();
        if (dir.isEmpty())
            return QString();
        // The stem joins the millisecond time, the prefix and the process id; with prefix
        // "VCL_std__runtime_error" and pid 4120 it ends "_VCL_std__runtime_error_4120".
        const QString stem = dir + QLatin1Char('/') + now().toString(QStringLiteral("yyyyMMdd_hhmmsszzz")) +
                             QLatin1Char('_') + cleanPrefix(Prefix) + QStringLiteral("_%1").arg(::getpid());
        const QByteArray bytes = QByteArray("\xEF\xBB\xBF") + Text.toUtf8();
        for (int n = 1; n <= kMaxSameName; ++n) {
            // The first try has no number; later tries add "_2", "_3" and so on up to "_1000"
            // before the .log extension.
            const QString path = stem + (n == 1 ? QString() : QStringLiteral("_%1").arg(n)) + QStringLiteral(".log");
            if (QFile::exists(path))
                continue;
            // Anything but a name taken meanwhile is a failure no other name will mend.
            if (writeNew(path, bytes))
                return path;
            // The write failed while the name is still free, so the cause is not a taken name, and
            // no later name will help.
            if (!QFile::exists(path))
                return QString();
        }
    } catch (...) {
    }
    return QString();
}

QString CrashClassName(const std::type_info &Type)
{
    // Namespace separators become double underscores for file names, e.g. std::runtime_error gives
    // "std__runtime_error".
    return demangled(Type.name()).replace(QStringLiteral("::"), QStringLiteral("__"));
}

TCrashLogClock SetCrashLogClock(TCrashLogClock Clock)
{
    // The old clock is handed back so that the caller can restore it later.
    TCrashLogClock old = std::move(state().Clock);
    state().Clock = std::move(Clock);
    return old;
}
