#pragma once
// A client's end of tallyvane-server: starts the program with pipes on its stdin and stdout, writes request lines
// and reads reply lines, with a time limit on every wait. Used by the protocol tests and the benchmark.
#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <utility>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace tvxltest {

class ServerPipe
{
public:
    ServerPipe() = default;
    ServerPipe(const ServerPipe &) = delete;
    ServerPipe &operator=(const ServerPipe &) = delete;
    ~ServerPipe() { Kill(); }

    // Starts Program with the environment of this process, changed by Env (a value of nullopt removes the name).
    bool Start(const QString &Program, const std::map<std::string, std::optional<std::string>> &Env = {})
    {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
            return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        std::vector<std::string> env;
        for (char **e = environ; *e; ++e) {
            const std::string entry(*e);
            const std::string name = entry.substr(0, entry.find('='));
            if (!Env.count(name))
                env.push_back(entry);
        }
        for (const auto &[name, value] : Env)
            if (value)
                env.push_back(name + "=" + *value);
        std::vector<char *> envp;
        for (std::string &e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        const QByteArray program = Program.toLocal8Bit();
        char *argv[] = {const_cast<char *>(program.constData()), nullptr};
        const int rc = posix_spawn(&fPid, program.constData(), &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        fIn = in[1];
        fOut = out[0];
        if (rc != 0) {
            fPid = -1;
            return false;
        }
        return true;
    }

    bool Send(const QByteArray &Line)
    {
        const char *p = Line.constData();
        qsizetype left = Line.size();
        while (left > 0) {
            const ssize_t n = ::write(fIn, p, static_cast<size_t>(left));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            p += n;
            left -= n;
        }
        return true;
    }

    bool Send(const QJsonObject &Request)
    {
        return Send(QJsonDocument(Request).toJson(QJsonDocument::Compact) + '\n');
    }

    // The next reply line without its line end; nullopt when none came within TimeoutMs or the server ended.
    std::optional<QByteArray> ReadLine(int TimeoutMs = 30000)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
        for (;;) {
            if (std::optional<QByteArray> line = takeLine())
                return line;
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return std::nullopt;
            pollfd p{fOut, POLLIN, 0};
            const int r = ::poll(&p, 1, static_cast<int>(left.count()));
            if (r < 0 && errno == EINTR)
                continue;
            if (r <= 0)
                return std::nullopt;
            if (!readSome())
                return std::nullopt;
        }
    }

    // Writes Line while reading what comes back, until a whole line has come: a peer that answers as it reads (a
    // plain echo) never waits for this end to finish writing. nullopt when no line came within TimeoutMs.
    std::optional<QByteArray> Exchange(const QByteArray &Line, int TimeoutMs = 30000)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
        const int flags = ::fcntl(fIn, F_GETFL);
        ::fcntl(fIn, F_SETFL, flags | O_NONBLOCK);
        const char *p = Line.constData();
        qsizetype left = Line.size();
        std::optional<QByteArray> line;
        while (!(line = takeLine())) {
            const auto wait =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (wait.count() <= 0)
                break;
            pollfd fds[2] = {{fOut, POLLIN, 0}, {left > 0 ? fIn : -1, POLLOUT, 0}};
            const int r = ::poll(fds, 2, static_cast<int>(wait.count()));
            if (r < 0 && errno == EINTR)
                continue;
            if (r <= 0)
                break;
            if (fds[1].revents & (POLLOUT | POLLERR)) {
                const ssize_t n = ::write(fIn, p, static_cast<size_t>(left));
                if (n < 0 && errno != EAGAIN && errno != EINTR)
                    break;
                if (n > 0) {
                    p += n;
                    left -= n;
                }
            }
            if ((fds[0].revents & (POLLIN | POLLHUP)) && !readSome())
                break;
        }
        ::fcntl(fIn, F_SETFL, flags);
        return line;
    }

    std::optional<QJsonObject> Read(int TimeoutMs = 30000)
    {
        const std::optional<QByteArray> line = ReadLine(TimeoutMs);
        if (!line)
            return std::nullopt;
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(*line, &error);
        if (error.error != QJsonParseError::NoError || !doc.isObject())
            return std::nullopt;
        return doc.object();
    }

    // Sends and reads the reply.
    std::optional<QJsonObject> Call(const QJsonObject &Request, int TimeoutMs = 30000)
    {
        if (!Send(Request))
            return std::nullopt;
        return Read(TimeoutMs);
    }

    void CloseInput()
    {
        if (fIn >= 0)
            ::close(fIn);
        fIn = -1;
    }

    // The exit status once the server ended within TimeoutMs (a signal gives 128 + its number); nullopt otherwise.
    std::optional<int> Wait(int TimeoutMs = 30000)
    {
        if (fPid <= 0)
            return fStatus;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
        for (;;) {
            int status = 0;
            const pid_t r = ::waitpid(fPid, &status, WNOHANG);
            if (r == fPid) {
                fPid = -1;
                fStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                return fStatus;
            }
            if (std::chrono::steady_clock::now() > deadline)
                return std::nullopt;
            ::usleep(5000);
        }
    }

    void Signal(int Number)
    {
        if (fPid > 0)
            ::kill(fPid, Number);
    }

    void Kill()
    {
        CloseInput();
        if (fPid > 0 && !Wait(5000)) {
            ::kill(fPid, SIGKILL);
            Wait(5000);
        }
        if (fOut >= 0)
            ::close(fOut);
        fOut = -1;
    }

private:
    // The first whole line in the buffer; each byte is searched for the line end once, so a line of many megabytes
    // costs its length.
    std::optional<QByteArray> takeLine()
    {
        const qsizetype nl = fBuffer.indexOf('\n', fSearched);
        if (nl < 0) {
            fSearched = fBuffer.size();
            return std::nullopt;
        }
        fSearched = 0;
        if (nl == fBuffer.size() - 1) {
            // The line ends the buffer, as a reply does when the client waits for it: it is handed over as it
            // stands, with no copy of a reply of many megabytes, and the next one is read into room as large.
            const qsizetype room = fBuffer.capacity();
            QByteArray line = std::exchange(fBuffer, QByteArray());
            line.truncate(nl);
            fBuffer.reserve(room);
            return line;
        }
        QByteArray line = fBuffer.left(nl);
        // What follows the line starts a buffer of its own: bytes removed from the front would stay as room there,
        // and the appends after would move the whole buffer back into it, again and again for a long reply.
        fBuffer = fBuffer.mid(nl + 1);
        return line;
    }

    // Reads what the pipe holds straight into the buffer, as much as its room takes (64 KB at least): a long reply
    // comes in a few reads of the pipe's whole size rather than in many small ones, each copied once more.
    bool readSome()
    {
        constexpr qsizetype kLeast = qsizetype(1) << 16;
        const qsizetype held = fBuffer.size();
        if (fBuffer.capacity() - held < kLeast)
            fBuffer.reserve(std::max(2 * fBuffer.capacity(), held + kLeast));
        const qsizetype room = fBuffer.capacity() - held;
        fBuffer.resize(held + room);
        const ssize_t n = ::read(fOut, fBuffer.data() + held, static_cast<size_t>(room));
        fBuffer.resize(held + std::max<ssize_t>(n, 0));
        if (n <= 0)
            return n < 0 && errno == EINTR;
        return true;
    }

    pid_t fPid = -1;
    int fIn = -1;
    int fOut = -1;
    QByteArray fBuffer;
    qsizetype fSearched = 0; // bytes of fBuffer known to hold no line end
    std::optional<int> fStatus;
};

} // namespace tvxltest
