#include "platform/cad/dwg_reader.h"
#include "platform/cad/readers.h"

#include "platform/common/scope_guard.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef TVXL_DWG_CONVERTER_DIR
#define TVXL_DWG_CONVERTER_DIR ""
#endif

namespace cad {

namespace {

constexpr qsizetype kMaxNoteBytes = 64 * 1024;

bool runsUnderNode(const QString &script)
{
    return script.endsWith(QLatin1String(".mjs")) || script.endsWith(QLatin1String(".js"));
}

// A converter process started without QProcess (whose set-up, notifiers and thread ties cost more than the
// pipes): its stdin (a socket, so that writing to a converter that died raises no SIGPIPE), stdout and stderr, and
// its id. Killed and reaped on every way out, so a cancelled or failed load leaves no process behind.
class TChild
{
public:
    TChild() = default;
    TChild(const TChild &) = delete;
    TChild &operator=(const TChild &) = delete;
    ~TChild() { Close(); }

    pid_t Pid = -1;
    int In = -1, Out = -1, Err = -1;
    bool Ready = false; // a converter started ahead said it has its library loaded
    QByteArray ErrText; // what it wrote to stderr before it was given a drawing

    static void CloseFd(int &fd)
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    void Close()
    {
        CloseFd(In), CloseFd(Out), CloseFd(Err);
        if (Pid > 0) {
            // The converter leads a process group of its own: whatever it started goes with it, and nothing is
            // left holding its pipes.
            ::kill(-Pid, SIGKILL);
            ::kill(Pid, SIGKILL);
            int status = 0;
            while (::waitpid(Pid, &status, 0) < 0 && errno == EINTR) {
            }
            Pid = -1;
        }
    }
    // Still running (not reaped).
    bool Alive()
    {
        if (Pid <= 0)
            return false;
        int status = 0;
        const pid_t r = ::waitpid(Pid, &status, WNOHANG);
        if (r == Pid) {
            Pid = -1;
            return false;
        }
        return r == 0;
    }
    // Reads what stderr holds now without waiting; true at its end.
    bool DrainErr(QByteArray &into, qsizetype limit)
    {
        char buf[4096];
        for (;;) {
            const ssize_t n = ::read(Err, buf, sizeof buf);
            if (n > 0) {
                if (into.size() < limit)
                    into.append(buf, std::min<qsizetype>(n, limit - into.size()));
                continue;
            }
            if (n == 0)
                return true;
            return errno != EAGAIN && errno != EINTR;
        }
    }
};

// The converter's environment: only what a program needs to run (its search path, home, temporary folder and
// language). Nothing else of the host's reaches the converter: NODE_OPTIONS or NODE_PATH would change what its
// runtime loads or whether it starts at all, LD_PRELOAD would load libraries into it.
std::vector<QByteArray> converterEnvironment()
{
    static const char *const kKept[] = {"PATH", "HOME", "TMPDIR", "LANG", "LC_ALL", "LC_CTYPE", "TZ"};
    std::vector<QByteArray> env;
    for (const char *name : kKept)
        if (qEnvironmentVariableIsSet(name))
            env.push_back(QByteArray(name) + '=' + qgetenv(name));
    return env;
}

std::unique_ptr<TChild> spawnChild(const QString &program, const QStringList &args, QString &error)
{
    int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
    const auto closeAll = [&] {
        for (int *fd : {&in[0], &in[1], &out[0], &out[1], &err[0], &err[1]})
            TChild::CloseFd(*fd);
    };
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, in) != 0 || ::pipe2(out, O_CLOEXEC) != 0 ||
        ::pipe2(err, O_CLOEXEC) != 0) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        closeAll();
        return nullptr;
    }
    // Room in the pipe for a good part of a drawing's records: the converter writes them without waiting for this
    // side to read each 64 kB (the default), which cost it a switch to this process and back every time.
    ::fcntl(out[0], F_SETPIPE_SZ, 1 << 20);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[1], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    const QByteArray prog = QFile::encodeName(program);
    std::vector<QByteArray> argBytes{prog};
    for (const QString &a : args)
        argBytes.push_back(QFile::encodeName(a));
    std::vector<char *> argv;
    for (QByteArray &a : argBytes)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<QByteArray> envBytes = converterEnvironment();
    std::vector<char *> envp;
    for (QByteArray &e : envBytes)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, prog.constData(), &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    TChild::CloseFd(in[1]), TChild::CloseFd(out[1]), TChild::CloseFd(err[1]);
    if (rc != 0) {
        error = QString::fromLocal8Bit(std::strerror(rc));
        closeAll();
        return nullptr;
    }
    auto child = std::make_unique<TChild>();
    child->Pid = pid;
    child->In = in[0], child->Out = out[0], child->Err = err[0];
    ::fcntl(child->Out, F_SETFL, ::fcntl(child->Out, F_GETFL) | O_NONBLOCK);
    ::fcntl(child->Err, F_SETFL, ::fcntl(child->Err, F_GETFL) | O_NONBLOCK);
    return child;
}

// One converter started ahead, its library loading while the program does other things: the next DWG drawing
// takes it, and another is started for the one after. A converter reads one drawing only, so it is never reused.
// It is started on a thread of its own: starting a process waits until the new process runs its program, which
// the drawing just read need not wait for.
struct TAhead
{
    std::mutex Lock;
    std::condition_variable Started;
    bool Starting = false;
    std::thread Starter;
    std::unique_ptr<TChild> Child;
    QString Program;
    QStringList Args;

    ~TAhead()
    {
        if (Starter.joinable())
            Starter.join();
    }
};

TAhead &ahead()
{
    static TAhead a;
    return a;
}

void startAhead(const QString &program, const QStringList &args)
{
    TAhead &a = ahead();
    std::unique_lock<std::mutex> lock(a.Lock);
    a.Started.wait(lock, [&a] { return !a.Starting; });
    if (a.Starter.joinable())
        a.Starter.join(); // done with its start: it only ends
    a.Starting = true;
    a.Starter = std::thread([program, args] {
        QString error;
        std::unique_ptr<TChild> child = spawnChild(program, args, error);
        TAhead &a = ahead();
        std::unique_ptr<TChild> replaced; // stopped outside the lock
        {
            const std::lock_guard<std::mutex> lock(a.Lock);
            replaced = std::move(a.Child);
            a.Child = std::move(child);
            a.Program = program;
            a.Args = args;
            a.Starting = false;
        }
        a.Started.notify_all();
    });
}

// The converter started ahead with these arguments when it still runs, else a new one.
std::unique_ptr<TChild> takeConverter(const QString &program, const QStringList &args, QString &error)
{
    std::unique_ptr<TChild> child;
    {
        TAhead &a = ahead();
        std::unique_lock<std::mutex> lock(a.Lock);
        a.Started.wait(lock, [&a] { return !a.Starting; });
        if (a.Child && a.Program == program && a.Args == args && a.Child->Alive())
            child = std::move(a.Child);
        a.Child.reset();
    }
    if (!child)
        child = spawnChild(program, args, error);
    return child;
}

// The converter's warnings, as the drawing's load notes.
void addNotes(const QByteArray &err, QStringList *notes)
{
    if (notes)
        for (const QByteArray &l : err.split('\n'))
            if (l.startsWith("warning:"))
                notes->append(QString::fromUtf8(l.mid(8).trimmed()));
}

QString firstErrorLine(const QByteArray &err)
{
    QList<QByteArray> lines = err.split('\n');
    lines.removeAll(QByteArrayLiteral("ready")); // what a converter started ahead says first
    for (const QByteArray &l : lines)
        if (l.startsWith("error:"))
            return QString::fromUtf8(l.mid(6).trimmed());
    for (const QByteArray &l : lines)
        if (!l.trimmed().isEmpty() && !l.startsWith("warning:"))
            return QString::fromUtf8(l.trimmed()).left(500);
    return {};
}

} // namespace

qint64 TDwgConverterSettings::OutputCap(qint64 fileBytes) const
{
    const qint64 file = std::max<qint64>(0, fileBytes);
    const qint64 proportional = OutputBytesPerFileByte > 0 && file > (MaxOutputBytes - MinOutputBytes) / OutputBytesPerFileByte
                                    ? MaxOutputBytes
                                    : MinOutputBytes + file * std::max<qint64>(0, OutputBytesPerFileByte);
    return std::min(proportional, MaxOutputBytes);
}

TDwgConverterSettings DwgConverterFromEnvironment()
{
    TDwgConverterSettings s;
    s.Script = QString::fromLocal8Bit(qgetenv("TVXL_DWG_CONVERTER"));
    if (s.Script.isEmpty())
        s.Script = QStringLiteral(TVXL_DWG_CONVERTER_DIR "/convert.mjs");
    s.Node = QString::fromLocal8Bit(qgetenv("TVXL_DWG_NODE"));
    bool ok = false;
    const int timeout = qEnvironmentVariableIntValue("TVXL_DWG_TIMEOUT_MS", &ok);
    if (ok && timeout > 0)
        s.TimeoutMs = timeout;
    return s;
}

void ReadDwgFile(const QString &path, TCADDrawing &d, const TLoadOptions &options, const TDwgConverterSettings &s,
                 QStringList *notes)
{
    QString program = s.Script;
    QStringList args{path};
    if (runsUnderNode(s.Script)) {
        program = s.Node.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("node")) : s.Node;
        if (program.isEmpty() || !QFileInfo(program).isExecutable())
            throw ECADLoadError(QStringLiteral(
                "Reading DWG drawings needs Node.js: install the Debian package nodejs, or run scripts/setup"));
        const QString folder = QFileInfo(s.Script).absolutePath();
        if (!QFileInfo::exists(s.Script) ||
            !QFileInfo::exists(folder + QStringLiteral("/node_modules/@mlightcad/libredwg-web/package.json")))
            throw ECADLoadError(QStringLiteral("Reading DWG drawings needs the converter's packages: run npm ci in "
                                               "%1, or run scripts/setup")
                                    .arg(QDir::toNativeSeparators(folder)));
        args.prepend(s.Script);
    }
    // A converter under Node is started ahead and given the drawing's path on stdin: its library loads while the
    // program waits for the user. Any other converter program takes the path as its argument.
    const bool startedAhead = runsUnderNode(s.Script);
    // The library's code runs once per process: compiled by the baseline compiler only, it ends more than a second
    // sooner than when the optimising compiler was left to work on it in the background, and reads as fast.
    if (startedAhead)
        args = QStringList{QStringLiteral("--liftoff-only"), s.Script, QStringLiteral("-")};
    // The next one starts once this drawing is read, well or not: started at once, its loading competed with this
    // read for the processor.
    const auto next = tvxl::ScopeExit([&] {
        if (startedAhead)
            startAhead(program, args);
    });
    QString startError;
    std::unique_ptr<TChild> child =
        startedAhead ? takeConverter(program, args, startError) : spawnChild(program, args, startError);
    if (!child)
        throw ECADLoadError(QStringLiteral("The DWG converter could not be started: %1").arg(startError));
    QByteArray err = child->ErrText;
    if (startedAhead) {
        const QByteArray name = QFile::encodeName(path);
        qsizetype sent = 0;
        while (sent < name.size()) {
            const ssize_t n = ::send(child->In, name.constData() + sent, size_t(name.size() - sent), MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break; // it ended; what it said on stderr tells why
            sent += n;
        }
    }
    TChild::CloseFd(child->In);

    TDwgRecordMapper mapper(d, options);
    QElapsedTimer clock;
    clock.start();
    const qint64 cap = s.OutputCap(QFileInfo(path).size());
    qint64 total = 0;
    // The converter's output is read straight into the end of what is pending, and each whole line handed to the
    // mapper where it lies; only the part of a line still being written moves to the front.
    constexpr qsizetype kChunk = 64 * 1024;
    QByteArray pending;
    qsizetype scanned = 0; // no line ends before this offset of pending
    bool ended = false;    // the converter wrote its last record
    const auto drainOut = [&] {
        for (;;) {
            const qsizetype have = pending.size();
            pending.resize(have + kChunk);
            const ssize_t n = ::read(child->Out, pending.data() + have, size_t(kChunk));
            pending.resize(have + std::max<qsizetype>(n, 0));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                if (n == 0 || errno != EAGAIN)
                    TChild::CloseFd(child->Out);
                return;
            }
            total += n;
            if (total > cap)
                throw ECADLoadError(QStringLiteral("The DWG converter wrote more than a drawing of this size can hold "
                                                   "(%1 MB); it was stopped")
                                        .arg(cap >> 20));
            qsizetype start = 0;
            for (qsizetype nl; (nl = pending.indexOf('\n', std::max(start, scanned))) >= 0; start = nl + 1) {
                const QByteArray line = QByteArray::fromRawData(pending.constData() + start, nl - start);
                ended = ended || line.startsWith(R"({"rec":"end")");
                mapper.AddLine(line);
            }
            pending.remove(0, start);
            scanned = pending.size();
        }
    };
    const auto checkTime = [&] {
        CheckCancel(options);
        if (clock.elapsed() > s.TimeoutMs)
            throw ECADLoadError(QStringLiteral("The DWG converter did not finish within %1 seconds")
                                    .arg(s.TimeoutMs / 1000.0));
    };
    while (child->Out >= 0 || child->Err >= 0) {
        checkTime();
        pollfd fds[2];
        nfds_t n = 0;
        if (child->Out >= 0)
            fds[n++] = {child->Out, POLLIN, 0};
        if (child->Err >= 0)
            fds[n++] = {child->Err, POLLIN, 0};
        if (::poll(fds, n, 100) < 0 && errno != EINTR)
            throw ECADLoadError(QStringLiteral("The DWG converter's output cannot be read: %1")
                                    .arg(QString::fromLocal8Bit(std::strerror(errno))));
        if (child->Out >= 0)
            drainOut();
        if (child->Err >= 0 && child->DrainErr(err, kMaxNoteBytes))
            TChild::CloseFd(child->Err);
    }
    if (ended) {
        // Everything is in: what the converter still does (freeing its memory, ending) is no longer waited for. It
        // is stopped and reaped on a thread of its own.
        mapper.AddLine(pending);
        mapper.Finish();
        addNotes(err, notes);
        std::thread([c = std::unique_ptr<TChild>(child.release())]() mutable { c.reset(); }).detach();
        return;
    }
    // Both streams ended: the process ends too, or is stopped at the time limit.
    int status = 0;
    for (;;) {
        const pid_t r = ::waitpid(child->Pid, &status, WNOHANG);
        if (r == child->Pid)
            break;
        if (r < 0 && errno != EINTR)
            throw ECADLoadError(QStringLiteral("The DWG converter was lost"));
        checkTime();
        ::usleep(2000);
    }
    child->Pid = -1;
    mapper.AddLine(pending);
    const QString error = firstErrorLine(err);
    if (WIFSIGNALED(status))
        throw ECADLoadError(QStringLiteral("The DWG converter crashed%1")
                                .arg(error.isEmpty() ? QString() : QStringLiteral(": ") + error));
    const int exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (exitCode != 0)
        throw ECADLoadError(error.isEmpty() ? QStringLiteral("The DWG converter failed (exit code %1)").arg(exitCode)
                                            : QStringLiteral("The DWG drawing cannot be read: %1").arg(error));
    mapper.Finish();
    addNotes(err, notes);
}

bool DwgConverterAheadReady(int timeoutMs)
{
    TAhead &a = ahead();
    std::unique_lock<std::mutex> lock(a.Lock);
    QElapsedTimer clock;
    clock.start();
    if (!a.Started.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&a] { return !a.Starting; }))
        return false;
    while (a.Child && a.Child->Err >= 0 && !a.Child->Ready) {
        const bool ended = a.Child->DrainErr(a.Child->ErrText, kMaxNoteBytes);
        a.Child->Ready = a.Child->ErrText.startsWith("ready\n");
        if (a.Child->Ready || ended || clock.elapsed() > timeoutMs)
            break;
        pollfd fd{a.Child->Err, POLLIN, 0};
        ::poll(&fd, 1, 20);
    }
    return a.Child && a.Child->Ready;
}

void ReadDwg(const QByteArray &bytes, TCADDrawing &d, const TLoadOptions &options)
{
    const TDwgConverterSettings s = DwgConverterFromEnvironment();
    const QFileInfo info(d.FileName);
    if (info.isFile() && info.size() == bytes.size()) {
        ReadDwgFile(info.absoluteFilePath(), d, options, s, &d.LoadNotes);
        return;
    }
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/tvxl-XXXXXX.dwg"));
    if (!file.open() || file.write(bytes) != bytes.size() || !file.flush())
        throw ECADLoadError(QStringLiteral("Cannot write a temporary copy of %1").arg(d.FileName));
    ReadDwgFile(file.fileName(), d, options, s, &d.LoadNotes);
}

} // namespace cad
