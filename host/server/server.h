#pragma once
// tallyvane-server: serves the control's members to a client on the other end of its stdin and stdout, for a host
// that cannot load the library into its own process (a spreadsheet whose toolkit runs its own event loop).
#include "host/server/protocol.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <deque>
#include <utility>
#include <vector>
#include <map>

class QSocketNotifier;
class QTimer;

namespace tvserver {

// The entries of libTallyvaneXL.so the server calls.
struct Library
{
    int32_t (*create)(tv_control **) = nullptr;
    int32_t (*release)(tv_control *) = nullptr;
    void (*free_text)(void *) = nullptr;
    int32_t (*member_count)() = nullptr;
    const tv_member_info_t *(*member_info)(int32_t) = nullptr;
    int32_t (*invoke)(tv_control *, int32_t, int32_t, tv_variant *, int32_t, tv_variant *) = nullptr;
    const char *(*error_text)() = nullptr;
    int32_t (*set_interactive)(int32_t) = nullptr;
    int32_t (*set_parent_window)(tv_control *, uint64_t) = nullptr;
    char *(*take_messages)() = nullptr;

    // Loads the library: TVXL_LIBRARY when set, else libTallyvaneXL.so beside the program, else wherever the
    // loader finds it. Answers false and the reason when it or one of its entries is missing.
    bool Load(QString &Error);
};

// A reply on its way out: its bytes, with the long texts the library handed out kept apart, each written as a JSON
// string only as the reply is written, a piece at a time, so that a reply of many megabytes goes out as it is made.
// The texts are the library's own and go back to it with the reply.
class Reply
{
public:
    Reply() = default;
    Reply(QByteArray Bytes) { fParts.push_back({std::move(Bytes), {}, false}); } // a reply without long texts
    Reply(Reply &&Other) noexcept;
    Reply &operator=(Reply &&Other) noexcept;
    ~Reply();

    // Bytes, then a text of the library's that Free gives back (nullptr: the text stays the caller's).
    void Add(QByteArray Bytes, QByteArrayView Text, void (*Free)(void *));
    void Add(QByteArray Bytes) { fParts.push_back({std::move(Bytes), {}, false}); }

    struct Part
    {
        QByteArray Bytes;
        QByteArrayView Text; // after Bytes, as a JSON string
        bool HasText;
    };
    const std::vector<Part> &Parts() const { return fParts; }

private:
    void release();

    std::vector<Part> fParts;
    std::vector<std::pair<void *, void (*)(void *)>> fOwned;
};

class Server : public QObject, private LineFramer::Sink
{
    Q_OBJECT
public:
    // Reads requests from In and writes replies to Out (both already open).
    Server(const Library &Lib, int In, int Out, QObject *Parent = nullptr);
    ~Server() override;

    // The longest request line taken; a longer one is answered as refused and skipped.
    static constexpr qsizetype kMaxLine = qsizetype(256) << 20;

    // Closes the windows of the call that is running, as the end of stdin does, but leaves the input open (the
    // protocol tests' hook, see main.cpp).
    void CloseWindows();

private:
    void readInput();
    void TakeLine(QByteArray Line) override;
    void TakeDecodedLine(QByteArray Line, LineStrings Strings) override;
    void RefuseLongLine() override;
    void scheduleProcessing();
    void processQueue();
    struct Line
    {
        QByteArray Bytes;
        LineStrings Strings; // decoded while the line arrived
    };
    void handle(Line &Request);
    void inputEnded();
    void closeWindowsUntilDone();
    void finish();
    bool busy() const;
    bool write(const QByteArray &Bytes); // false when the client has gone
    void write(const Reply &Out);

    Reply invoke(const Request &Req);
    QByteArray create(const Request &Req);
    QByteArray release(const Request &Req);
    QByteArray members(const Request &Req);
    QByteArray setInteractive(const Request &Req);
    QByteArray setParentWindow(const Request &Req);
    QByteArray crashNotice(const Request &Req);
    QStringList takeMessages();

    Library fLib;
    int fIn;
    int fOut;
    QSocketNotifier *fNotifier = nullptr;
    QTimer *fCloser = nullptr;
    // Strings of a few kilobytes and more are decoded while their line arrives.
    LineFramer fFramer{kMaxLine, qsizetype(4) << 10};
    QByteArray fReadBuffer;
    std::deque<Line> fQueue;
    bool fProcessingScheduled = false;
    bool fInCall = false;
    bool fInputEnded = false;
    bool fFinished = false;
    qint64 fClosingSince = 0;
    std::map<int64_t, tv_control *> fControls;
    int64_t fNextControl = 1;
    QByteArray fMembers; // the members reply's table, written once
    QByteArray fWriting; // a long reply's bytes on their way out
};

} // namespace tvserver
