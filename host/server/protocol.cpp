#include "host/server/protocol.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>

namespace tvserver {

namespace {

constexpr int64_t kNoInteger = std::numeric_limits<int64_t>::min();

// The JSON integer of V, when V is a number with no fraction that fits in 64 bits.
std::optional<int64_t> integerOf(const QJsonValue &V)
{
    if (!V.isDouble())
        return std::nullopt;
    const qint64 i = V.toInteger(kNoInteger);
    if (i == kNoInteger) {
        // toInteger answers its default also for the smallest integer itself.
        if (V.toDouble() == -9223372036854775808.0)
            return i;
        return std::nullopt;
    }
    return i;
}

std::optional<int32_t> int32Of(const QJsonValue &V)
{
    const std::optional<int64_t> i = integerOf(V);
    if (!i || *i < std::numeric_limits<int32_t>::min() || *i > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return static_cast<int32_t>(*i);
}

struct Refusal
{
    QString Text;
};

QString argText(qsizetype Index, const QString &What)
{
    return QStringLiteral("Argument %1: %2").arg(Index + 1).arg(What);
}

Value readArg(const QJsonValue &J, qsizetype Index)
{
    if (!J.isObject())
        throw Refusal{argText(Index, QStringLiteral("it must be an object with \"type\" and \"value\"."))};
    const QJsonObject o = J.toObject();
    Value v;
    const std::optional<int32_t> type = int32Of(o.value(QLatin1String("type")));
    if (!type)
        throw Refusal{argText(Index, QStringLiteral("\"type\" must be an integer."))};
    v.Type = *type;
    const QJsonValue byref = o.value(QLatin1String("byref"));
    if (byref.isBool())
        v.ByRef = byref.toBool();
    else if (!byref.isUndefined() && !byref.isNull())
        throw Refusal{argText(Index, QStringLiteral("\"byref\" must be true or false."))};
    const QJsonValue value = o.value(QLatin1String("value"));
    switch (v.Type) {
    case TV_LONG: {
        const std::optional<int32_t> i = int32Of(value);
        if (!i)
            throw Refusal{argText(Index, QStringLiteral("a long must be an integer from -2147483648 to 2147483647."))};
        v.Integer = *i;
        break;
    }
    case TV_DOUBLE:
        if (!value.isDouble())
            throw Refusal{argText(Index, QStringLiteral("a double must be a number."))};
        v.Double = value.toDouble();
        break;
    case TV_BOOL: {
        const std::optional<int64_t> i = integerOf(value);
        if (!i || *i < std::numeric_limits<int16_t>::min() || *i > std::numeric_limits<int16_t>::max())
            throw Refusal{argText(Index, QStringLiteral("a bool must be an integer from -32768 to 32767 (-1 true, 0 false)."))};
        v.Integer = *i;
        break;
    }
    case TV_TEXT:
        if (value.isNull()) {
            v.TextNull = true;
        } else if (value.isString()) {
            v.Text = value.toString();
            if (v.Text.contains(QChar(0)))
                throw Refusal{argText(Index, QStringLiteral("a text cannot hold the character U+0000."))};
            v.Bytes = LibraryBytes(v.Text);
        } else {
            throw Refusal{argText(Index, QStringLiteral("a text must be a string or null."))};
        }
        break;
    case TV_COLOR: {
        const std::optional<int64_t> i = integerOf(value);
        if (!i || *i < 0 || *i > std::numeric_limits<uint32_t>::max())
            throw Refusal{argText(Index, QStringLiteral("a colour must be an integer from 0 to 4294967295."))};
        v.Integer = *i;
        break;
    }
    default:
        // A type the server does not know goes to the library as it is, which answers it.
        v.Raw = value;
        break;
    }
    return v;
}

int64_t controlOf(const QJsonObject &O)
{
    const std::optional<int64_t> c = integerOf(O.value(QLatin1String("control")));
    if (!c)
        throw Refusal{QStringLiteral("\"control\" must be the integer that create answered.")};
    return *c;
}

int32_t requiredInt32(const QJsonObject &O, const char *Name)
{
    const std::optional<int32_t> i = int32Of(O.value(QLatin1String(Name)));
    if (!i)
        throw Refusal{QStringLiteral("\"%1\" must be an integer from -2147483648 to 2147483647.")
                          .arg(QLatin1String(Name))};
    return *i;
}

void appendUtf8(QByteArray &Out, char32_t C)
{
    if (C < 0x80) {
        Out.append(char(C));
    } else if (C < 0x800) {
        Out.append(char(0xC0 | (C >> 6)));
        Out.append(char(0x80 | (C & 0x3F)));
    } else if (C < 0x10000) {
        Out.append(char(0xE0 | (C >> 12)));
        Out.append(char(0x80 | ((C >> 6) & 0x3F)));
        Out.append(char(0x80 | (C & 0x3F)));
    } else {
        Out.append(char(0xF0 | (C >> 18)));
        Out.append(char(0x80 | ((C >> 12) & 0x3F)));
        Out.append(char(0x80 | ((C >> 6) & 0x3F)));
        Out.append(char(0x80 | (C & 0x3F)));
    }
}

void appendInteger(QByteArray &Out, int64_t I)
{
    Out.append(QByteArray::number(static_cast<qlonglong>(I)));
}

} // namespace

Parsed ParseRequest(QByteArrayView Line)
{
    Parsed p;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromRawData(Line.data(), Line.size()), &error);
    if (error.error != QJsonParseError::NoError) {
        p.Error = QStringLiteral("The request is not JSON: %1 at byte %2.").arg(error.errorString()).arg(error.offset);
        return p;
    }
    if (!doc.isObject()) {
        p.Error = QStringLiteral("The request is not a JSON object.");
        return p;
    }
    const QJsonObject o = doc.object();
    p.Req.Id = integerOf(o.value(QLatin1String("id")));
    try {
        if (!p.Req.Id)
            throw Refusal{QStringLiteral("The request has no integer \"id\".")};
        const QJsonValue op = o.value(QLatin1String("op"));
        QString name = QStringLiteral("invoke");
        if (op.isString())
            name = op.toString();
        else if (!op.isUndefined() && !op.isNull())
            throw Refusal{QStringLiteral("\"op\" must be a text.")};
        if (name == QLatin1String("create")) {
            p.Req.Kind = Op::Create;
        } else if (name == QLatin1String("release")) {
            p.Req.Kind = Op::Release;
            p.Req.Control = controlOf(o);
        } else if (name == QLatin1String("members")) {
            p.Req.Kind = Op::Members;
        } else if (name == QLatin1String("set_interactive")) {
            p.Req.Kind = Op::SetInteractive;
            p.Req.Interactive = requiredInt32(o, "value");
        } else if (name == QLatin1String("invoke")) {
            p.Req.Kind = Op::Invoke;
            p.Req.Control = controlOf(o);
            p.Req.Dispid = requiredInt32(o, "dispid");
            p.Req.MemberKind = requiredInt32(o, "kind");
            const QJsonValue args = o.value(QLatin1String("args"));
            if (args.isArray()) {
                const QJsonArray a = args.toArray();
                p.Req.Args.reserve(static_cast<size_t>(a.size()));
                for (qsizetype i = 0; i < a.size(); ++i)
                    p.Req.Args.push_back(readArg(a.at(i), i));
            } else if (!args.isUndefined() && !args.isNull()) {
                throw Refusal{QStringLiteral("\"args\" must be an array.")};
            }
        } else {
            throw Refusal{QStringLiteral("Unknown op \"%1\".").arg(name)};
        }
    } catch (const Refusal &r) {
        p.Error = r.Text;
        return p;
    }
    p.Ok = true;
    return p;
}

QByteArray LibraryBytes(QStringView Text)
{
    QByteArray out;
    out.reserve(Text.size() * 3 / 2 + 1);
    const qsizetype n = Text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = Text[i].unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(Text[i + 1].unicode())) {
            appendUtf8(out, QChar::surrogateToUcs4(u, Text[i + 1].unicode()));
            ++i;
        } else {
            appendUtf8(out, u);
        }
    }
    return out;
}

void AppendString(QByteArray &Out, QStringView Text)
{
    static const char hex[] = "0123456789abcdef";
    Out.append('"');
    const qsizetype n = Text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = Text[i].unicode();
        switch (u) {
        case u'"': Out.append("\\\""); continue;
        case u'\\': Out.append("\\\\"); continue;
        case u'\n': Out.append("\\n"); continue;
        case u'\r': Out.append("\\r"); continue;
        case u'\t': Out.append("\\t"); continue;
        case u'\b': Out.append("\\b"); continue;
        case u'\f': Out.append("\\f"); continue;
        default: break;
        }
        if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(Text[i + 1].unicode())) {
            appendUtf8(Out, QChar::surrogateToUcs4(u, Text[i + 1].unicode()));
            ++i;
        } else if (u < 0x20 || QChar::isSurrogate(u)) {
            // Control characters, and a surrogate without its partner, which UTF-8 cannot carry.
            const char e[] = {'\\', 'u', hex[(u >> 12) & 0xF], hex[(u >> 8) & 0xF], hex[(u >> 4) & 0xF], hex[u & 0xF]};
            Out.append(e, sizeof e);
        } else {
            appendUtf8(Out, u);
        }
    }
    Out.append('"');
}

void AppendDouble(QByteArray &Out, double D)
{
    if (!std::isfinite(D)) {
        Out.append("null");
        return;
    }
    // Shortest text that reads back to the same bits, with a point whatever the process locale.
    char buf[32];
    const char *end = std::to_chars(buf, buf + sizeof buf, D).ptr;
    Out.append(buf, end - buf);
}

void AppendValue(QByteArray &Out, const Value &V)
{
    Out.append("{\"type\":");
    appendInteger(Out, V.Type);
    Out.append(V.ByRef ? ",\"byref\":true,\"value\":" : ",\"byref\":false,\"value\":");
    switch (V.Type) {
    case TV_LONG:
    case TV_BOOL:
    case TV_COLOR:
        appendInteger(Out, V.Integer);
        break;
    case TV_DOUBLE:
        AppendDouble(Out, V.Double);
        break;
    case TV_TEXT:
        if (V.TextNull)
            Out.append("null");
        else
            AppendString(Out, V.Text);
        break;
    default: {
        // Given back as it came; JSON has no bare values at the top, so it goes through an array of one.
        if (V.Raw.isUndefined() || V.Raw.isNull()) {
            Out.append("null");
        } else {
            const QByteArray a = QJsonDocument(QJsonArray{V.Raw}).toJson(QJsonDocument::Compact);
            Out.append(a.mid(1, a.size() - 2));
        }
        break;
    }
    }
    Out.append('}');
}

void OpenReply(QByteArray &Out, const std::optional<int64_t> &Id, int32_t Status, QStringView Error)
{
    Out.append("{\"id\":");
    if (Id)
        appendInteger(Out, *Id);
    else
        Out.append("null");
    Out.append(",\"status\":");
    appendInteger(Out, Status);
    Out.append(",\"error\":");
    AppendString(Out, Error);
}

void CloseReply(QByteArray &Out, const QStringList &Messages)
{
    Out.append(",\"messages\":[");
    for (qsizetype i = 0; i < Messages.size(); ++i) {
        if (i)
            Out.append(',');
        AppendString(Out, Messages[i]);
    }
    Out.append("]}\n");
}

QByteArray ErrorReply(const std::optional<int64_t> &Id, int32_t Status, QStringView Error)
{
    QByteArray out;
    OpenReply(out, Id, Status, Error);
    CloseReply(out, {});
    return out;
}

QStringList SplitMessages(const char *Taken)
{
    if (!Taken || !*Taken)
        return {};
    QStringList parts = QString::fromUtf8(Taken).split(QChar(0x1E));
    // Every text ends with the separator, so the last piece is the empty rest.
    if (!parts.isEmpty() && parts.last().isEmpty())
        parts.removeLast();
    return parts;
}

void LineFramer::Feed(QByteArrayView Bytes, Sink &To)
{
    const char *p = Bytes.data();
    const char *const end = p + Bytes.size();
    while (p < end && !fEnded) {
        const char *nl = static_cast<const char *>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
        const char *stop = nl ? nl : end;
        const qsizetype n = stop - p;
        p = nl ? nl + 1 : end;
        if (fSkipping) {
            fSkipping = nl == nullptr;
            continue;
        }
        if (n > fMaxLine - fPartial.size()) {
            // Too long, whether or not its end came with these bytes: what is held so far goes at once.
            fPartial = QByteArray();
            fSkipping = nl == nullptr;
            To.RefuseLongLine();
            continue;
        }
        fPartial.append(stop - n, n);
        if (nl)
            To.TakeLine(std::exchange(fPartial, QByteArray()));
    }
}

std::optional<QByteArray> LineFramer::End()
{
    if (fEnded)
        return std::nullopt;
    fEnded = true;
    const bool last = !fSkipping && !fPartial.isEmpty();
    QByteArray line = std::exchange(fPartial, QByteArray());
    fSkipping = false;
    if (!last)
        return std::nullopt;
    return line;
}

} // namespace tvserver
