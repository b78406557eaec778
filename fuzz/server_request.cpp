// Request lines as tallyvane-server reads them from its client: any line is a request or a refusal with its
// reason, never a crash; and the reply that gives a request's arguments back is JSON that reads back to the same
// values (texts with unpaired surrogates and control characters, doubles to the last bit).
#include "host/server/protocol.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

void check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

bool hasUnpairedSurrogate(const QString &Text)
{
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const QChar c = Text[i];
        if (c.isHighSurrogate() && i + 1 < Text.size() && Text[i + 1].isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView line(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const tvserver::Parsed parsed = tvserver::ParseRequest(line);
    check(parsed.Ok == parsed.Error.isEmpty());
    check(!parsed.Ok || parsed.Req.Id.has_value());

    // The refusal itself is one line of JSON.
    QByteArray reply = tvserver::ErrorReply(parsed.Req.Id, tvserver::kBadRequest, parsed.Error);
    check(reply.endsWith('\n') && reply.count('\n') == 1);
    check(QJsonDocument::fromJson(reply).isObject());
    if (!parsed.Ok)
        return 0;

    // Every argument given back, as the reply to an invoke does.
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
    QJsonParseError error{};
    const QJsonObject back = QJsonDocument::fromJson(reply, &error).object();
    check(error.error == QJsonParseError::NoError);
    check(back.value(QLatin1String("id")).toInteger() == *parsed.Req.Id);
    const QJsonArray args = back.value(QLatin1String("args")).toArray();
    check(static_cast<size_t>(args.size()) == parsed.Req.Args.size());
    for (size_t i = 0; i < parsed.Req.Args.size(); ++i) {
        const tvserver::Value &v = parsed.Req.Args[i];
        const QJsonObject a = args.at(static_cast<qsizetype>(i)).toObject();
        check(a.value(QLatin1String("type")).toInteger() == v.Type);
        check(a.value(QLatin1String("byref")).toBool() == v.ByRef);
        const QJsonValue value = a.value(QLatin1String("value"));
        switch (v.Type) {
        case TV_LONG:
        case TV_BOOL:
        case TV_COLOR:
            check(value.toInteger() == v.Integer);
            break;
        case TV_DOUBLE: {
            const double d = value.toDouble();
            check(std::memcmp(&d, &v.Double, sizeof d) == 0 || (d == 0 && v.Double == 0));
            break;
        }
        case TV_TEXT:
            check(v.TextNull ? value.isNull() : value.toString() == v.Text);
            // The library gets UTF-8 unless the text holds a surrogate without its partner.
            check(v.TextNull || hasUnpairedSurrogate(v.Text) || v.Bytes == v.Text.toUtf8());
            check(v.TextNull || std::strlen(v.Bytes.constData()) == static_cast<size_t>(v.Bytes.size()));
            break;
        default:
            break;
        }
    }
    return 0;
}
