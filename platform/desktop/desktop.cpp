#include "platform/desktop/desktop.h"

#include <QDesktopServices>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// The desktop-entry escapes of string values: \s \n \t \r \\ (others are kept as written).
QString unescapeValue(QStringView value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            out += c;
            continue;
        }
        const QChar n = value[++i];
        switch (n.unicode()) {
        case 's': out += QLatin1Char(' '); break;
        case 'n': out += QLatin1Char('\n'); break;
        case 't': out += QLatin1Char('\t'); break;
        case 'r': out += QLatin1Char('\r'); break;
        case '\\': out += QLatin1Char('\\'); break;
        default:
            out += c;
            out += n;
        }
    }
    return out;
}

// Splits at blanks outside double quotes; inside them a backslash keeps the next character. False for an unclosed
// quote. Each word remembers whether any part of it was quoted (a quoted "%u" is no field code).
struct TWord
{
    QString Text;
    bool Quoted = false;
};

bool splitExec(const QString &exec, std::vector<TWord> *words)
{
    TWord word;
    bool inWord = false, inQuote = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (inQuote) {
            if (c == QLatin1Char('"'))
                inQuote = false;
            else if (c == QLatin1Char('\\') && i + 1 < exec.size())
                word.Text += exec[++i];
            else
                word.Text += c;
        } else if (c == QLatin1Char('"')) {
            inQuote = inWord = word.Quoted = true;
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')) {
            if (inWord)
                words->push_back(std::move(word));
            word = TWord();
            inWord = false;
        } else {
            word.Text += c;
            inWord = true;
        }
    }
    if (inQuote)
        return false;
    if (inWord)
        words->push_back(std::move(word));
    return true;
}

// Expands the field codes of one unquoted word: appends zero or more arguments.
void expandFieldCodes(const QString &word, const QString &name, const QString &icon, const QString &entryFile,
                      QStringList *out)
{
    if (word == QLatin1String("%i")) {
        if (!icon.isEmpty())
            *out << QStringLiteral("--icon") << icon;
        return;
    }
    QString text;
    for (qsizetype i = 0; i < word.size(); ++i) {
        if (word[i] != QLatin1Char('%') || i + 1 == word.size()) {
            text += word[i];
            continue;
        }
        const QChar code = word[++i];
        if (code == QLatin1Char('%'))
            text += QLatin1Char('%');
        else if (code == QLatin1Char('c'))
            text += name;
        else if (code == QLatin1Char('k'))
            text += entryFile;
        else
            // The file and address codes (and the deprecated or unknown ones) stand for nothing here: no file or
            // address is handed on, so the whole argument goes ("--url=%u" would hand on an empty address).
            return;
    }
    *out << text;
}

// The entry's file among the applications folders. A desktop file id names a file in a sub-folder with "-" for
// "/" ("vendor-browser.desktop" may be "vendor/browser.desktop").
QString locateEntry(const QString &id)
{
    QString candidate = id;
    for (;;) {
        const QString found = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, candidate);
        if (!found.isEmpty())
            return found;
        const qsizetype dash = candidate.indexOf(QLatin1Char('-'));
        if (dash < 0)
            return QString();
        candidate[dash] = QLatin1Char('/');
    }
}

} // namespace

QString DefaultBrowserEntry()
{
    QProcess query;
    query.start(QStringLiteral("xdg-mime"),
                {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/http")});
    if (!query.waitForFinished(10000)) {
        query.kill();
        query.waitForFinished(1000);
        return QString();
    }
    if (query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0)
        return QString();
    const QString answer = QString::fromUtf8(query.readAllStandardOutput()).trimmed();
    // Only the first line: the id of one entry.
    return answer.section(QLatin1Char('\n'), 0, 0).trimmed();
}

namespace {

bool openWithDesktop(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

TOpenUrlHandler &openUrlHandler()
{
    static TOpenUrlHandler handler = openWithDesktop;
    return handler;
}

void writeAll(int fd, const void *data, size_t size)
{
    while (::write(fd, data, size) < 0 && errno == EINTR) {
    }
}

} // namespace

TDesktopEntry ParseDesktopEntry(const QByteArray &Text)
{
    TDesktopEntry entry;
    bool inGroup = false;
    for (const QByteArray &raw : Text.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        if (line.startsWith('[')) {
            // Only the first [Desktop Entry] group counts; actions and other groups have Exec lines of their own.
            if (inGroup)
                break;
            inGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inGroup)
            continue;
        const qsizetype eq = line.indexOf('=');
        if (eq <= 0)
            continue;
        const QByteArray key = line.left(eq).trimmed();
        const QString value = unescapeValue(QString::fromUtf8(line.mid(eq + 1).trimmed()));
        QString *field = key == "Name" ? &entry.Name : key == "Icon" ? &entry.Icon : key == "Exec" ? &entry.Exec
                                                                                                   : nullptr;
        // The first spelling of a key holds, as readers of desktop entries do.
        if (field && field->isEmpty())
            *field = value;
    }
    return entry;
}

TDesktopCommand ParseDesktopExec(const QString &Exec, const QString &Name, const QString &Icon,
                                 const QString &EntryFile)
{
    std::vector<TWord> words;
    if (!splitExec(Exec, &words) || words.empty())
        return TDesktopCommand();
    QStringList expanded;
    for (const TWord &w : words) {
        if (w.Quoted)
            expanded << w.Text;
        else
            expandFieldCodes(w.Text, Name, Icon, EntryFile, &expanded);
    }
    TDesktopCommand command;
    // No program (a quoted empty one included) is no command, whatever arguments follow.
    if (expanded.isEmpty() || expanded.first().isEmpty())
        return command;
    command.Program = expanded.takeFirst();
    command.Arguments = expanded;
    return command;
}

int StartDetachedCommand(const TDesktopCommand &Command)
{
    if (Command.Program.isEmpty())
        return ENOENT;
    QString path = Command.Program;
    if (!path.contains(QLatin1Char('/'))) {
        path = QStandardPaths::findExecutable(path);
        if (path.isEmpty())
            return ENOENT;
    }
    // Everything the child needs is made before the fork: after it only async-signal-safe calls are allowed.
    std::vector<QByteArray> storage;
    storage.push_back(QFile::encodeName(path));
    for (const QString &a : Command.Arguments)
        storage.push_back(a.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &s : storage)
        argv.push_back(s.data());
    argv.push_back(nullptr);

    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return errno;
    const pid_t child = ::fork();
    if (child < 0) {
        const int e = errno;
        ::close(fds[0]);
        ::close(fds[1]);
        return e;
    }
    if (child == 0) {
        // The middle process leaves at once, so the program is nobody's child here and needs no waiting for. The
        // pipe closes on a successful exec; a failure writes its errno into it.
        ::close(fds[0]);
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild != 0) {
            if (grandchild < 0) {
                const int e = errno;
                writeAll(fds[1], &e, sizeof e);
            }
            ::_exit(0);
        }
        ::execv(argv[0], argv.data());
        const int e = errno;
        writeAll(fds[1], &e, sizeof e);
        ::_exit(127);
    }
    ::close(fds[1]);
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    ssize_t got;
    while ((got = ::read(fds[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    ::close(fds[0]);
    return got == static_cast<ssize_t>(sizeof error) ? error : 0;
}

int StartErrorNumber(int Errno)
{
    switch (Errno) {
    case ENOENT: return 2;
    case EACCES: return 5;
    case ENOMEM: return 8;
    default: return Errno;
    }
}

QString StartErrorReason(int Errno)
{
    switch (Errno) {
    case ENOENT: return QStringLiteral(": The specified file was not found.");
    case EACCES: return QStringLiteral(": The operating system denied access to the specified file.");
    case ENOMEM: return QStringLiteral(": There was not enough memory to complete the operation.");
    default: return QStringLiteral(": No definition available.");
    }
}

bool StartDefaultBrowser(QString *Error)
{
    return StartBrowserEntry(DefaultBrowserEntry(), Error);
}

bool StartBrowserEntry(const QString &EntryId, QString *Error)
{
    const auto fail = [Error](const QString &message) {
        if (Error)
            *Error = message;
        return false;
    };
    const QString id = EntryId;
    if (id.isEmpty())
        return fail(QStringLiteral("Error opening browser - no browser found in registry"));
    const QString file = locateEntry(id);
    QFile entryFile(file);
    if (file.isEmpty() || !entryFile.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("Error opening browser - could not locate browser"));
    const TDesktopEntry entry = ParseDesktopEntry(entryFile.read(64 * 1024));
    const TDesktopCommand command = ParseDesktopExec(entry.Exec, entry.Name, entry.Icon, file);
    if (command.Program.isEmpty())
        return fail(QStringLiteral("Error opening browser - could not locate browser"));
    const int error = StartDetachedCommand(command);
    if (error == 0)
        return true;
    return fail(QStringLiteral("Error opening default browser. \nError %1%2\n\n\"%3\"")
                    .arg(StartErrorNumber(error))
                    .arg(StartErrorReason(error), command.Program));
}

bool OpenUrl(const QUrl &Url)
{
    const TOpenUrlHandler &handler = openUrlHandler();
    return handler && handler(Url);
}

TOpenUrlHandler SetOpenUrlHandler(TOpenUrlHandler Handler)
{
    TOpenUrlHandler old = std::move(openUrlHandler());
    openUrlHandler() = Handler ? std::move(Handler) : TOpenUrlHandler(openWithDesktop);
    return old;
}
