#include "host/server/server.h"

#include "host/crash_notice.h"

#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <unistd.h>
#include <utility>

namespace tvserver {

namespace {

// How long the windows of a call may take to close once the client has gone, before the server gives up on them.
constexpr qint64 kClosingPatienceMs = 10000;

// A text from this long on is written as the reply goes out, a piece of about this size at a time; the reply's bytes
// go to the client whenever this many are made.
constexpr qsizetype kLongText = qsizetype(128) << 10;

template <class F>
bool resolve(void *Handle, const char *Name, F &Entry, QString &Error)
{
    Entry = reinterpret_cast<F>(dlsym(Handle, Name));
    if (!Entry)
        Error = QStringLiteral("The control library has no entry %1.").arg(QLatin1String(Name));
    return Entry != nullptr;
}

} // namespace

bool Library::Load(QString &Error)
{
    QByteArray path = qgetenv("TVXL_LIBRARY");
    const bool named = !path.isEmpty();
    if (!named) {
        const QString beside = QCoreApplication::applicationDirPath() + QLatin1String("/libTallyvaneXL.so");
        path = QFileInfo::exists(beside) ? QFile::encodeName(beside) : QByteArray("libTallyvaneXL.so");
    }
    void *handle = dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        Error = QStringLiteral("The control library %1 could not be loaded (%2). %3")
                    .arg(QFile::decodeName(path), QString::fromLocal8Bit(dlerror()),
                         named ? QStringLiteral("TVXL_LIBRARY names it.")
                               : QStringLiteral("Set TVXL_LIBRARY to its path."));
        return false;
    }
    return resolve(handle, "tv_create", create, Error) && resolve(handle, "tv_release", release, Error) &&
           resolve(handle, "tv_free", free_text, Error) && resolve(handle, "tv_member_count", member_count, Error) &&
           resolve(handle, "tv_member_info", member_info, Error) && resolve(handle, "tv_invoke", invoke, Error) &&
           resolve(handle, "tv_error_text", error_text, Error) &&
           resolve(handle, "tv_set_interactive", set_interactive, Error) &&
           resolve(handle, "tv_set_parent_window", set_parent_window, Error) &&
           resolve(handle, "tv_take_messages", take_messages, Error);
}

Reply::Reply(Reply &&Other) noexcept
    : fParts(std::exchange(Other.fParts, {})), fOwned(std::exchange(Other.fOwned, {}))
{
}

Reply &Reply::operator=(Reply &&Other) noexcept
{
    if (this != &Other) {
        release();
        fParts = std::exchange(Other.fParts, {});
        fOwned = std::exchange(Other.fOwned, {});
    }
    return *this;
}

Reply::~Reply()
{
    release();
}

void Reply::release()
{
    for (const auto &[text, free] : fOwned)
        free(text);
    fOwned.clear();
    fParts.clear();
}

void Reply::Add(QByteArray Bytes, QByteArrayView Text, void (*Free)(void *))
{
    fParts.push_back({std::move(Bytes), Text, true});
    if (Free)
        fOwned.emplace_back(const_cast<char *>(Text.data()), Free);
}

Server::Server(const Library &Lib, int In, int Out, QObject *Parent)
    : QObject(Parent), fLib(Lib), fIn(In), fOut(Out)
{
    fNotifier = new QSocketNotifier(fIn, QSocketNotifier::Read, this);
    connect(fNotifier, &QSocketNotifier::activated, this, &Server::readInput);
    fCloser = new QTimer(this);
    fCloser->setInterval(50);
    connect(fCloser, &QTimer::timeout, this, &Server::closeWindowsUntilDone);
}

Server::~Server() = default;

// Input arrives here also while a member's window runs its own event loop: a line read then is answered at once.
void Server::readInput()
{
    // As much as the pipe or socket holds at once: a request of many megabytes comes in few reads.
    if (fReadBuffer.isEmpty())
        fReadBuffer.resize(qsizetype(1) << 20);
    char *buf = fReadBuffer.data();
    const ssize_t n = ::read(fIn, buf, static_cast<size_t>(fReadBuffer.size()));
    if (n < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    if (n <= 0) {
        inputEnded();
        return;
    }
    fFramer.Feed(QByteArrayView(buf, n), *this);
}

void Server::RefuseLongLine()
{
    write(ErrorReply(std::nullopt, kBadRequest,
                     QStringLiteral("The request line is longer than %1 bytes.").arg(kMaxLine)));
}

void Server::TakeLine(QByteArray Line)
{
    TakeDecodedLine(std::move(Line), LineStrings());
}

void Server::TakeDecodedLine(QByteArray Line, LineStrings Strings)
{
    if (Line.endsWith('\r'))
        Line.chop(1);
    if (busy()) {
        // The window that holds the control may sit behind the client's own (release notes that opened by
        // themselves, a takeoff left open): it comes to the front, so that the busy answer has a window to point to.
        if (QWidget *holder = QApplication::activeModalWidget()) {
            holder->raise();
            holder->activateWindow();
        }
        const Parsed parsed = ParseRequest(Line, &Strings);
        write(parsed.Ok ? ErrorReply(parsed.Req.Id, kBusy, QString::fromUtf8(kBusyText))
                        : ErrorReply(parsed.Req.Id, kBadRequest, parsed.Error));
        return;
    }
    fQueue.push_back({std::move(Line), std::move(Strings)});
    scheduleProcessing();
}

// Lines are carried out from the event loop, not from the notifier's own signal, so that a member's window opened
// by one of them leaves the notifier free to report the next line.
void Server::scheduleProcessing()
{
    if (fProcessingScheduled)
        return;
    fProcessingScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            fProcessingScheduled = false;
            processQueue();
        },
        Qt::QueuedConnection);
}

void Server::processQueue()
{
    if (fInCall || fFinished)
        return;
    while (!fQueue.empty()) {
        if (busy()) {
            // A window the control opened by itself (not for a request) holds the event loop: wait until it closes.
            QTimer::singleShot(50, this, &Server::processQueue);
            return;
        }
        Line line = std::move(fQueue.front());
        fQueue.pop_front();
        handle(line);
    }
    if (fInputEnded)
        finish();
}

void Server::handle(Line &Request)
{
    const Parsed parsed = ParseRequest(Request.Bytes, &Request.Strings);
    Request = Line(); // the line of a long request goes back to the heap before the call makes its own copies
    if (!parsed.Ok) {
        write(ErrorReply(parsed.Req.Id, kBadRequest, parsed.Error));
        return;
    }
    fInCall = true;
    Reply reply;
    switch (parsed.Req.Kind) {
    case Op::Create: reply = create(parsed.Req); break;
    case Op::Release: reply = release(parsed.Req); break;
    case Op::Members: reply = members(parsed.Req); break;
    case Op::SetInteractive: reply = setInteractive(parsed.Req); break;
    case Op::SetParentWindow: reply = setParentWindow(parsed.Req); break;
    case Op::CrashNotice: reply = crashNotice(parsed.Req); break;
    case Op::Invoke: reply = invoke(parsed.Req); break;
    }
    fInCall = false;
    write(reply);
}

QStringList Server::takeMessages()
{
    char *taken = fLib.take_messages();
    const QStringList messages = SplitMessages(taken);
    if (taken)
        fLib.free_text(taken);
    return messages;
}

QByteArray Server::create(const Request &Req)
{
    tv_control *control = nullptr;
    const int32_t status = fLib.create(&control);
    QByteArray out;
    OpenReply(out, Req.Id, status, QString::fromUtf8(fLib.error_text()));
    if (status == TV_S_OK && control) {
        const int64_t number = fNextControl++;
        fControls[number] = control;
        out.append(",\"control\":");
        out.append(QByteArray::number(static_cast<qlonglong>(number)));
    }
    CloseReply(out, takeMessages());
    return out;
}

QByteArray Server::release(const Request &Req)
{
    const auto it = fControls.find(Req.Control);
    if (it == fControls.end())
        return ErrorReply(Req.Id, kBadRequest, QStringLiteral("There is no control %1.").arg(Req.Control));
    const int32_t status = fLib.release(it->second);
    if (status == TV_S_OK)
        fControls.erase(it);
    QByteArray out;
    OpenReply(out, Req.Id, status, QString::fromUtf8(fLib.error_text()));
    CloseReply(out, takeMessages());
    return out;
}

QByteArray Server::members(const Request &Req)
{
    if (fMembers.isEmpty()) {
        fMembers = "[";
        const int32_t count = fLib.member_count();
        for (int32_t i = 0; i < count; ++i) {
            const tv_member_info_t *m = fLib.member_info(i);
            if (!m)
                continue;
            if (fMembers.size() > 1)
                fMembers.append(',');
            fMembers.append("{\"dispid\":" + QByteArray::number(m->dispid) + ",\"kind\":" + QByteArray::number(m->kind) +
                            ",\"name\":");
            AppendString(fMembers, QString::fromUtf8(m->name));
            fMembers.append(",\"result_type\":" + QByteArray::number(m->result_type) + ",\"args\":[");
            for (int32_t a = 0; a < m->argc; ++a) {
                if (a)
                    fMembers.append(',');
                fMembers.append("{\"name\":");
                AppendString(fMembers, QString::fromUtf8(m->args[a].name));
                fMembers.append(",\"type\":" + QByteArray::number(m->args[a].type) + ",\"byref\":" +
                                (m->args[a].byref ? "true" : "false") + "}");
            }
            fMembers.append("]}");
        }
        fMembers.append(']');
    }
    QByteArray out;
    OpenReply(out, Req.Id, TV_S_OK, u"");
    out.append(",\"members\":");
    out.append(fMembers);
    CloseReply(out, {});
    return out;
}

QByteArray Server::setInteractive(const Request &Req)
{
    const int32_t status = fLib.set_interactive(Req.Interactive);
    QByteArray out;
    OpenReply(out, Req.Id, status, QString::fromUtf8(fLib.error_text()));
    CloseReply(out, takeMessages());
    return out;
}

QByteArray Server::setParentWindow(const Request &Req)
{
    const auto it = fControls.find(Req.Control);
    if (it == fControls.end())
        return ErrorReply(Req.Id, kBadRequest, QStringLiteral("There is no control %1.").arg(Req.Control));
    const int32_t status = fLib.set_parent_window(it->second, Req.ParentWindow);
    QByteArray out;
    OpenReply(out, Req.Id, status, QString::fromUtf8(fLib.error_text()));
    CloseReply(out, takeMessages());
    return out;
}

// The crash reports of the control not told of yet, as the workbook tells of them at its start: the host shows the
// text (empty when there is nothing to tell), and each report is told of once, to whichever host asks first.
QByteArray Server::crashNotice(const Request &Req)
{
    QByteArray out;
    OpenReply(out, Req.Id, TV_S_OK, u"");
    out.append(",\"notice\":");
    AppendString(out, TakeCrashNotice(CrashReportFolder()));
    CloseReply(out, {});
    return out;
}

Reply Server::invoke(const Request &Req)
{
    const auto it = fControls.find(Req.Control);
    if (it == fControls.end())
        return ErrorReply(Req.Id, kBadRequest, QStringLiteral("There is no control %1.").arg(Req.Control));

    std::vector<tv_variant> vars(Req.Args.size());
    // The texts the library was handed: an in/out text it wrote back no longer points at its own.
    std::vector<const char *> given(Req.Args.size(), nullptr);
    for (size_t i = 0; i < Req.Args.size(); ++i) {
        const Value &a = Req.Args[i];
        tv_variant &v = vars[i];
        std::memset(&v, 0, sizeof v);
        v.type = a.Type;
        v.byref = a.ByRef ? 1 : 0;
        switch (a.Type) {
        case TV_LONG: v.v.l = static_cast<int32_t>(a.Integer); break;
        case TV_DOUBLE: v.v.d = a.Double; break;
        case TV_BOOL: v.v.b = static_cast<int16_t>(a.Integer); break;
        case TV_COLOR: v.v.color = static_cast<uint32_t>(a.Integer); break;
        case TV_TEXT:
            // The library never writes to the caller's text.
            given[i] = a.TextNull ? nullptr : a.Bytes.constData();
            v.v.text = const_cast<char *>(given[i]);
            break;
        default: break;
        }
    }
    tv_variant result;
    std::memset(&result, 0, sizeof result);
    result.type = TV_VOID;
    const int32_t status =
        fLib.invoke(it->second, Req.Dispid, Req.MemberKind, vars.data(), static_cast<int32_t>(vars.size()), &result);

    Reply reply;
    QByteArray out;
    OpenReply(out, Req.Id, status, QString::fromUtf8(fLib.error_text()));
    out.append(",\"result\":");
    // A long text goes out as the reply is written, and back to the library after that.
    const auto appendValue = [&](const Value &V, char *Owned) {
        if (V.Type == TV_TEXT && !V.TextNull && V.Bytes.size() >= kLongText) {
            OpenValue(out, V);
            reply.Add(std::exchange(out, QByteArray("}")), V.Bytes, Owned ? fLib.free_text : nullptr);
            return;
        }
        AppendValue(out, V);
        if (Owned)
            fLib.free_text(Owned);
    };
    if (status == TV_S_OK && result.type != TV_VOID) {
        Value r;
        r.Type = result.type;
        switch (result.type) {
        case TV_LONG: r.Integer = result.v.l; break;
        case TV_DOUBLE: r.Double = result.v.d; break;
        case TV_BOOL: r.Integer = result.v.b; break;
        case TV_COLOR: r.Integer = result.v.color; break;
        case TV_TEXT:
            r.TextNull = result.v.text == nullptr;
            if (result.v.text)
                r.Bytes = QByteArray::fromRawData(result.v.text, qsizetype(std::strlen(result.v.text)));
            break;
        default: break;
        }
        appendValue(r, r.Type == TV_TEXT ? result.v.text : nullptr);
    } else {
        out.append("null");
        if (result.type == TV_TEXT && result.v.text)
            fLib.free_text(result.v.text);
    }

    // Only what the caller gets back: the in/out values the call wrote, in their places (an argument passed by
    // value is null there); nothing of a call that failed.
    out.append(",\"args\":[");
    for (size_t i = 0; status == TV_S_OK && i < Req.Args.size(); ++i) {
        if (i)
            out.append(',');
        const tv_variant &v = vars[i];
        if (!Req.Args[i].ByRef) {
            out.append("null");
            continue;
        }
        Value back;
        back.Type = Req.Args[i].Type;
        back.ByRef = true;
        char *written = nullptr; // an in/out text the library handed out in place of the caller's
        switch (back.Type) {
        case TV_LONG: back.Integer = v.v.l; break;
        case TV_DOUBLE: back.Double = v.v.d; break;
        case TV_BOOL: back.Integer = v.v.b; break;
        case TV_COLOR: back.Integer = v.v.color; break;
        case TV_TEXT:
            if (v.v.text != given[i])
                written = v.v.text;
            back.TextNull = v.v.text == nullptr;
            if (v.v.text)
                back.Bytes = QByteArray::fromRawData(v.v.text, qsizetype(std::strlen(v.v.text)));
            break;
        default: break;
        }
        appendValue(back, written);
    }
    out.append(']');
    CloseReply(out, takeMessages());
    reply.Add(std::move(out));
    return reply;
}

bool Server::busy() const
{
    return fInCall || QApplication::activeModalWidget() != nullptr;
}

// The bytes of a reply with its long texts written a piece at a time, each piece going out once there is enough of
// it: the client reads the first megabytes while the rest are made.
void Server::write(const Reply &Out)
{
    const std::vector<Reply::Part> &parts = Out.Parts();
    if (parts.size() == 1 && !parts.front().HasText) {
        write(parts.front().Bytes);
        return;
    }
    fWriting.resize(0); // its room is kept from piece to piece and reply to reply
    for (const Reply::Part &part : parts) {
        fWriting.append(part.Bytes);
        if (!part.HasText)
            continue;
        fWriting.append('"');
        for (qsizetype from = 0; from < part.Text.size();) {
            const qsizetype to = Utf8PieceEnd(part.Text, from, kLongText);
            AppendUtf8Piece(fWriting, part.Text.sliced(from, to - from));
            from = to;
            if (fWriting.size() >= kLongText) {
                if (!write(fWriting))
                    return;
                fWriting.resize(0);
            }
        }
        fWriting.append('"');
    }
    write(fWriting);
    fWriting.resize(0);
}

bool Server::write(const QByteArray &Bytes)
{
    const char *p = Bytes.constData();
    qsizetype left = Bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fOut, p, static_cast<size_t>(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // Nobody reads the replies any more: the client has gone.
            inputEnded();
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

void Server::inputEnded()
{
    if (fInputEnded)
        return;
    fInputEnded = true;
    fNotifier->setEnabled(false);
    // A last line without its line end is still a request.
    if (std::optional<QByteArray> last = fFramer.End())
        TakeLine(std::move(*last));
    if (busy())
        closeWindowsUntilDone();
    scheduleProcessing();
}

void Server::CloseWindows()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (!w->isVisible())
            continue;
        if (auto *dialog = qobject_cast<QDialog *>(w))
            dialog->reject();
        else
            w->close();
    }
}

// The client has gone while a window was open: nobody will answer it, so windows no longer wait (a question asked
// on the way out answers as dismissed) and the open ones are closed until the call has unwound.
void Server::closeWindowsUntilDone()
{
    if (!busy()) {
        fCloser->stop();
        return;
    }
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (!fCloser->isActive()) {
        fLib.set_interactive(0);
        fClosingSince = now;
        fCloser->start();
    } else if (now - fClosingSince > kClosingPatienceMs) {
        std::fprintf(stderr, "tallyvane-server: the control's windows did not close after the input ended; "
                             "ending without releasing the controls.\n");
        std::fflush(stderr);
        ::_exit(1);
    }
    CloseWindows();
}

void Server::finish()
{
    if (fFinished)
        return;
    if (busy()) {
        closeWindowsUntilDone();
        QTimer::singleShot(50, this, &Server::processQueue);
        return;
    }
    fFinished = true;
    fCloser->stop();
    for (const auto &entry : fControls)
        fLib.release(entry.second);
    fControls.clear();
    QCoreApplication::quit();
}

} // namespace tvserver
