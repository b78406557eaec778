// Request lines as tallyvane-server reads them from its client: any line is a request or a refusal with its
// reason, never a crash; a line the server takes is JSON to Qt's own reader too, with the same values (texts in the
// library's bytes, doubles to the last bit); and the reply that gives a request's arguments back is JSON that reads
// back to the same values (texts with unpaired surrogates and control characters, doubles to the last bit), written
// whole or a piece at a time. The line read as it arrives in pieces, its strings decoded as they come, reads the same.
#include "host/server/protocol.h"
#include "tests/server/parsed_summary.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

void check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0 || (a == 0 && b == 0);
}

// The double a JSON value stands for as an argument: a number, or the text of one that is not finite.
double doubleOf(const QJsonValue &V)
{
    if (V.isString()) {
        const QString t = V.toString();
        return t == QLatin1String("NaN") ? std::nan("") : t.startsWith(QLatin1Char('-')) ? -INFINITY : INFINITY;
    }
    return V.toDouble();
}

bool sameDouble(double a, double b)
{
    return (std::isnan(a) && std::isnan(b)) || sameBits(a, b);
}

// Reads the one line it is fed with the strings decoded while it arrived.
struct Reader : tvserver::LineFramer::Sink
{
    std::string Read;
    void TakeLine(QByteArray) override { check(false); }
    void TakeDecodedLine(QByteArray Line, tvserver::LineStrings Strings) override
    {
        check(Read.empty());
        Read = tvxltest::ParsedSummary(tvserver::ParseRequest(Line, &Strings));
    }
    void RefuseLongLine() override { check(false); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView line(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const tvserver::Parsed parsed = tvserver::ParseRequest(line);

    // The line in pieces of one size (picked by its length), then its line end: a line end within it ends it early.
    if (!line.contains('\n')) {
        tvserver::LineFramer framer(qsizetype(1) << 20, qsizetype(1 + size % 13));
        Reader reader;
        const size_t piece = 1 + size % 29;
        for (size_t at = 0; at < size; at += piece)
            framer.Feed(line.sliced(qsizetype(at), qsizetype(std::min(piece, size - at))), reader);
        framer.Feed("\n", reader);
        check(reader.Read == tvxltest::ParsedSummary(parsed));
    }

    check(parsed.Ok == parsed.Error.isEmpty());
    check(!parsed.Ok || parsed.Req.Id.has_value());

    // The refusal itself is one line of JSON.
    QByteArray reply = tvserver::ErrorReply(parsed.Req.Id, tvserver::kBadRequest, parsed.Error);
    check(reply.endsWith('\n') && reply.count('\n') == 1);
    check(QJsonDocument::fromJson(reply).isObject());
    if (!parsed.Ok)
        return 0;

    // What the server took, Qt's reader takes too, with the same arguments.
    QJsonParseError error{};
    const QJsonObject request = QJsonDocument::fromJson(QByteArray(line.data(), line.size()), &error).object();
    check(error.error == QJsonParseError::NoError);
    check(request.value(QLatin1String("id")).toInteger() == *parsed.Req.Id);
    const QJsonArray given = request.value(QLatin1String("args")).toArray();
    if (parsed.Req.Kind == tvserver::Op::Invoke)
        check(static_cast<size_t>(given.size()) == parsed.Req.Args.size());

    // Every argument given back, as the reply to an invoke gives the in/out ones.
    reply.clear();
    tvserver::OpenReply(reply, parsed.Req.Id, 0, u"");
    reply.append(",\"args\":[");
    for (size_t i = 0; i < parsed.Req.Args.size(); ++i) {
        if (i)
            reply.append(',');
        tvserver::AppendValue(reply, parsed.Req.Args[i]);
    }
    reply.append(']');
    tvserver::CloseReply(reply, {});
    check(reply.count('\n') == 1);
    const QJsonObject back = QJsonDocument::fromJson(reply, &error).object();
    check(error.error == QJsonParseError::NoError);
    check(back.value(QLatin1String("id")).toInteger() == *parsed.Req.Id);
    const QJsonArray args = back.value(QLatin1String("args")).toArray();
    check(static_cast<size_t>(args.size()) == parsed.Req.Args.size());
    for (size_t i = 0; i < parsed.Req.Args.size(); ++i) {
        const tvserver::Value &v = parsed.Req.Args[i];
        const QJsonValue in = given.at(static_cast<qsizetype>(i)).toObject().value(QLatin1String("value"));
        const QJsonObject a = args.at(static_cast<qsizetype>(i)).toObject();
        check(a.value(QLatin1String("type")).toInteger() == v.Type);
        check(a.value(QLatin1String("byref")).toBool() == v.ByRef);
        const QJsonValue value = a.value(QLatin1String("value"));
        switch (v.Type) {
        case TV_LONG:
        case TV_BOOL:
        case TV_COLOR:
            check(value.toInteger() == v.Integer);
            check(in.toInteger() == v.Integer);
            break;
        case TV_DOUBLE:
            check(sameDouble(doubleOf(value), v.Double));
            check(sameDouble(doubleOf(in), v.Double) || (in.isDouble() && in.toDouble() == v.Double));
            break;
        case TV_TEXT:
            check(v.TextNull ? value.isNull() && in.isNull() : value.toString() == in.toString());
            if (!v.TextNull) {
                QByteArray whole, pieces = "\"";
                tvserver::AppendUtf8(whole, v.Bytes);
                const qsizetype pieceSize = 1 + qsizetype(size % 7);
                for (qsizetype from = 0; from < v.Bytes.size();) {
                    const qsizetype to = tvserver::Utf8PieceEnd(v.Bytes, from, pieceSize);
                    check(to > from && to <= v.Bytes.size());
                    tvserver::AppendUtf8Piece(pieces, QByteArrayView(v.Bytes).sliced(from, to - from));
                    from = to;
                }
                check(pieces + '"' == whole);
            }
            // The library gets the text's UTF-8, a surrogate without its partner in the form it would have had.
            check(v.TextNull || v.Bytes == tvserver::LibraryBytes(in.toString()));
            check(v.TextNull || std::strlen(v.Bytes.constData()) == static_cast<size_t>(v.Bytes.size()));
            break;
        default:
            break;
        }
    }
    return 0;
}
