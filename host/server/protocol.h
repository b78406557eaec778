#pragma once
// The lines tallyvane-server reads and writes: one JSON object per line. A request names an op (create, release,
// members, set_interactive, set_parent_window, crash_notice, invoke) and, for invoke, the control, the DISPID, the kind and the arguments tagged as
// tv_invoke takes them; a reply carries the request's id, the status, the error text and what the op answers.
// Reading a request is kept apart from the library so that any line can be tried on it alone.
#include "control/tallyvane.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace tvserver {

// The status of a line the server cannot carry out as it stands.
inline constexpr int32_t kBadRequest = TV_E_INVALIDARG;
inline constexpr int32_t kBusy = TV_E_BUSY;
inline const char *const kBusyText = "Tallyvane XL is busy: one of its windows is open.";

enum class Op { Create, Release, Members, SetInteractive, SetParentWindow, CrashNotice, Invoke };

// One tagged value: an argument of a request, or an argument or result of a call as the reply gives it back.
struct Value
{
    int32_t Type = TV_VOID;
    bool ByRef = false;
    int64_t Integer = 0; // long, bool and colour
    double Double = 0;
    bool TextNull = false; // a text given as JSON null: the library gets a null pointer
    QByteArray Bytes;      // a text as the library takes it (see LibraryBytes); NUL-terminated
};

struct Request
{
    std::optional<int64_t> Id;
    Op Kind = Op::Invoke;
    int64_t Control = 0;
    int32_t Dispid = 0;
    int32_t MemberKind = 0;
    int32_t Interactive = 0;
    uint64_t ParentWindow = 0; // set_parent_window: the host's window id, 0 none
    std::vector<Value> Args;
};

struct Parsed
{
    bool Ok = false;
    Request Req; // Req.Id is set whenever the id could be read, also when the line is refused
    QString Error;
};

// The texts of a request line's strings as far as they were decoded while the line arrived (see LineFramer), each
// by the place of its opening quote in the line. Reading the line goes on from there: what it gives is the same as
// reading the whole line at once.
struct LineStrings
{
    struct Text
    {
        qsizetype Quote = 0;   // the opening quote
        qsizetype Next = 0;    // the next byte to decode; the closing quote when Closed
        qsizetype Checked = 0; // the bytes before are checked to be UTF-8
        QByteArray Bytes;      // the text so far in its first Length bytes, with room to spare
        qsizetype Length = 0;
        bool HasNul = false;
        bool Closed = false;
    };
    std::vector<Text> Texts;
};

// Reads one request line (without its line end), with the strings decoded while it arrived when given. Never
// throws; a line it refuses gives Ok false and the reason.
Parsed ParseRequest(QByteArrayView Line, LineStrings *Ahead = nullptr);

// The bytes the library gets for a text: UTF-8, except that a surrogate without its partner keeps the three-byte
// form it would have had, which is not UTF-8, so the library refuses it as it refuses any bad text.
QByteArray LibraryBytes(QStringView Text);

// Reply writing. A reply is built by appending to one buffer; texts are escaped, doubles get the shortest digits
// that read back to the same bits (a double that is not finite has no JSON number and is written as the text
// "NaN", "Infinity" or "-Infinity", the texts a request may give for one).
void AppendString(QByteArray &Out, QStringView Text);
// A text in the library's bytes: UTF-8 is copied as it is, the three-byte form of a surrogate without its partner
// is escaped as that character, and any other byte that is not UTF-8 shows as U+FFFD.
void AppendUtf8(QByteArray &Out, QByteArrayView Bytes);
// The same a piece at a time, for a text of many megabytes written as it is made: the quotes, and between them each
// piece of the text as AppendUtf8Piece writes it, pieces cut where Utf8PieceEnd says (the end of a piece of about
// Size bytes from From, not within a UTF-8 sequence), write what AppendUtf8 writes of the whole.
qsizetype Utf8PieceEnd(QByteArrayView Bytes, qsizetype From, qsizetype Size);
void AppendUtf8Piece(QByteArray &Out, QByteArrayView Piece);
void AppendDouble(QByteArray &Out, double D);
void AppendValue(QByteArray &Out, const Value &V);
// {"type":..,"byref":..,"value": of a value, what AppendValue writes before the value itself.
void OpenValue(QByteArray &Out, const Value &V);
// {"id":..,"status":..,"error":".." with no closing brace: the op's own fields follow, then CloseReply.
void OpenReply(QByteArray &Out, const std::optional<int64_t> &Id, int32_t Status, QStringView Error);
// ,"messages":[..]} and the line end.
void CloseReply(QByteArray &Out, const QStringList &Messages);
// A whole reply with no fields of its own: a refused line, or a busy answer.
QByteArray ErrorReply(const std::optional<int64_t> &Id, int32_t Status, QStringView Error);

// Cuts the bytes that come from the client, as they come, into request lines (without their line end). A line
// longer than the limit is refused once, as soon as it is known to be too long, and its bytes up to the next line
// end are dropped, so no line over the limit is ever taken or held, however the bytes arrive; a last line without
// its line end is taken at the end of input.
// Given DecodeFrom, the strings of at least that many bytes of a line that comes in more than one piece are decoded
// as its bytes come (see LineStrings), so that a request of many megabytes is mostly read by the time its line end
// arrives; shorter ones are left to the reader of the whole line.
class LineFramer
{
public:
    explicit LineFramer(qsizetype MaxLine, std::optional<qsizetype> DecodeFrom = std::nullopt)
        : fMaxLine(MaxLine), fDecodeFrom(DecodeFrom)
    {
    }

    struct Sink
    {
        virtual ~Sink() = default;
        virtual void TakeLine(QByteArray Line) = 0;
        // A line with its strings decoded so far; a sink that does not read them takes the line alone.
        virtual void TakeDecodedLine(QByteArray Line, LineStrings Strings)
        {
            Q_UNUSED(Strings);
            TakeLine(std::move(Line));
        }
        virtual void RefuseLongLine() = 0;
    };
    // Takes the next bytes; nothing after End. The sink may call End.
    void Feed(QByteArrayView Bytes, Sink &To);
    // The end of input: the last line when it had no line end (and was not refused). Later bytes are ignored.
    std::optional<QByteArray> End();

    qsizetype MaxLine() const { return fMaxLine; }

private:
    void decodeAhead();
    void restartDecoding();

    qsizetype fMaxLine;
    std::optional<qsizetype> fDecodeFrom;
    QByteArray fPartial;
    LineStrings fStrings;     // of the line in fPartial
    qsizetype fScanned = 0;   // the bytes of fPartial before are read by decodeAhead
    bool fInString = false;   // the last of fStrings is open
    bool fGaveUp = false;     // the line's reader reads the rest of it
    bool fRoomHinted = false; // a string of the line was given the room of the longest line before
    qsizetype fLongLine = 0; // the longest line taken that came in more than one piece
    bool fSkipping = false; // within a line that was refused
    bool fEnded = false;
};

// The texts of tv_take_messages, each ended by the record separator.
QStringList SplitMessages(const char *Taken);

} // namespace tvserver
