#pragma once
// The crash log: an exception that escapes a window's event handling, or one that ends the process through
// std::terminate, leaves a plain-text report in the user's crash folder before it takes its normal course. The log
// hooks the application's exception event and the terminate handler once per process, always hands the exception on
// to the handler that was there before (or to the application's standard display), and never fails itself: a report
// that cannot be written leaves no trace.
//
// Reports live in <roaming application data>/Quarnstead/<product>/crashdumps, one UTF-8 file (with byte-order mark,
// CR LF line ends) per exception, named "yyyymmdd_hhnnsszzz_VCL_<class>_<pid>.log".

#include <QDateTime>
#include <QString>

#include <exception>
#include <functional>
#include <typeinfo>

class QObject;

// Hooks the crash log under the product name AppName (an empty name keeps the current one). A second call changes
// nothing, not even the product name.
void InstallCrashLog(const QString &AppName);
// Puts back the handlers that were there at installation; nothing happens unless installed.
void UninstallCrashLog();
bool CrashLogInstalled();

// The object whose method is hooked into the application's exception event; one per process while installed.
class TNXWCrashLogHandler
{
public:
    // Writes the report, then passes the exception on to the previous handler or the standard display.
    void HandleException(QObject *Sender, const std::exception &E);
};

// The steps of a report, open for tests.

// The crash folder, created with its missing parents; empty when it cannot be made.
QString GetCrashDumpDir();
// Lines 1 to 8 of a report: product, module, load address, bitness, process, time, operating system.
QString BuildCrashLogHeader();
// "Class:" and "Message:" lines of an exception, or "(no exception)" for none.
QString DescribeCrashException(const std::exception *E);
// Writes Text as a report named after the clock, Prefix (blanks and colons become "_") and the process. A report of
// the same name (a second one in the same millisecond) is kept: the new one gets "_2", "_3", ... before ".log".
// Answers the file written, empty when nothing could be written; never raises.
QString WriteCrashLogFile(const QString &Prefix, const QString &Text) noexcept;

// A class name as reports give it: demangled, with "::" written "__".
QString CrashClassName(const std::type_info &Type);

// The clock of file names and the "Time:" line; tests inject one. An empty function restores the system clock.
// Answers the one it replaced.
using TCrashLogClock = std::function<QDateTime()>;
TCrashLogClock SetCrashLogClock(TCrashLogClock Clock);
