/*
 * TvLibrary resolves the control's C entry points from a shared library, then Outcome turns
 * JSON-tagged arguments into tv_variant values, calls invoke, and turns the status, error text,
 * result, by-reference arguments and messages back into JSON. Load must succeed before Outcome or
 * TakeMessages, because both call the resolved pointers without checking them. Every text the
 * library hands back, whether as a result, a by-reference argument or messages, is copied into a
 * Qt string and then given to free_text.
 */
#pragma once
// The control loaded into this process with dlopen, as a host that calls the C interface directly has it; calls
// made here are what a call through tallyvane-server must equal. Outcome gives a call's status, error text,
// result, arguments and logged messages in the shape of the server's reply (without its id).
#include "control/tallyvane.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <cstring>
#include <dlfcn.h>
#include <map>
#include <vector>

namespace tvxltest {

// Each pointer starts null and is filled only by Load.
struct TvLibrary
{
    int32_t (*create)(tv_control **) = nullptr;
    int32_t (*release)(tv_control *) = nullptr;
    void (*free_text)(void *) = nullptr;
    int32_t (*member_count)() = nullptr;
    const tv_member_info_t *(*member_info)(int32_t) = nullptr;
    int32_t (*find_member)(const char *) = nullptr;
    int32_t (*invoke)(tv_control *, int32_t, int32_t, tv_variant *, int32_t, tv_variant *) = nullptr;
    const char *(*error_text)() = nullptr;
    int32_t (*set_interactive)(int32_t) = nullptr;
    char *(*take_messages)() = nullptr;
    // Holds the dlerror text when the library cannot be opened, or the space-separated names of
    // symbols not found.
    QString Error;

    bool Load(const QByteArray &Path)
    {
        // RTLD_NOW resolves the library's undefined symbols at load, so a library that cannot link
        // fails here rather than at a later call. RTLD_LOCAL keeps its symbols out of the global
        // namespace.
        void *h = dlopen(Path.constData(), RTLD_NOW | RTLD_LOCAL);
        if (!h) {
            Error = QString::fromLocal8Bit(dlerror());
            return false;
        }
        // The cast target is deduced from the field being filled, so this one lambda serves every
        // signature.
        auto get = [&](const char *name, auto &entry) {
            entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(dlsym(h, name));
            if (!entry)
                Error += QLatin1String(name) + QLatin1Char(' ');
        };
        get("tv_create", create);
        get("tv_release", release);
        get("tv_free", free_text);
        get("tv_member_count", member_count);
        get("tv_member_info", member_info);
        get("tv_find_member", find_member);
        get("tv_invoke", invoke);
        get("tv_error_text", error_text);
        get("tv_set_interactive", set_interactive);
        get("tv_take_messages", take_messages);
        // Succeeds only when every symbol was found; a missing one leaves its field null while the
        // others are still resolved.
        return Error.isEmpty();
    }

    QJsonArray TakeMessages()
    {
        QJsonArray out;
        char *m = take_messages();
        if (m) {
            // Messages arrive as one UTF-8 text with each message ended by the 0x1E separator. For
            // "a\x1Eb\x1E" the split gives "a", "b" and an empty last part, which is dropped.
            QStringList parts = QString::fromUtf8(m).split(QChar(0x1E));
            if (!parts.isEmpty() && parts.last().isEmpty())
                parts.removeLast();
            for (const QString &p : parts)
                out.append(p);
            free_text(m);
        }
        return out;
    }

    // Calls the member with the arguments tagged as the protocol tags them. RawText gives, by argument index, the
    // bytes to hand over in place of a text's UTF-8 (a text that is not UTF-8).
    QJsonObject Outcome(tv_control *Control, int32_t Dispid, int32_t Kind, const QJsonArray &Args,
                        const std::map<int, QByteArray> &RawText = {})
    {
        // texts owns each argument's bytes until the call returns. given keeps the exact pointer
        // handed over, so a by-reference text the library left alone can be told from one it
        // replaced.
        std::vector<tv_variant> vars(static_cast<size_t>(Args.size()));
        std::vector<QByteArray> texts(static_cast<size_t>(Args.size()));
        std::vector<const char *> given(static_cast<size_t>(Args.size()), nullptr);
        for (qsizetype i = 0; i < Args.size(); ++i) {
            const QJsonObject a = Args[i].toObject();
            tv_variant &v = vars[static_cast<size_t>(i)];
            std::memset(&v, 0, sizeof v);
            v.type = a.value(QLatin1String("type")).toInt();
            v.byref = a.value(QLatin1String("byref")).toBool() ? 1 : 0;
            const QJsonValue value = a.value(QLatin1String("value"));
            switch (v.type) {
            case TV_LONG: v.v.l = value.toInt(); break;
            case TV_DOUBLE: v.v.d = value.toDouble(); break;
            case TV_BOOL: v.v.b = static_cast<int16_t>(value.toInt()); break;
            case TV_COLOR: v.v.color = static_cast<uint32_t>(value.toInteger()); break;
            case TV_TEXT:
                // A JSON null text goes over as a null pointer.
                if (!value.isNull()) {
                    const auto raw = RawText.find(static_cast<int>(i));
                    texts[static_cast<size_t>(i)] = raw != RawText.end() ? raw->second : value.toString().toUtf8();
                    given[static_cast<size_t>(i)] = texts[static_cast<size_t>(i)].constData();
                }
                v.v.text = const_cast<char *>(given[static_cast<size_t>(i)]);
                break;
            default: break;
            }
        }
        tv_variant result;
        std::memset(&result, 0, sizeof result);
        const int32_t status = invoke(Control, Dispid, Kind, vars.data(), static_cast<int32_t>(vars.size()), &result);
        QJsonObject out;
        out.insert(QLatin1String("status"), status);
        out.insert(QLatin1String("error"), QString::fromUtf8(error_text()));
        QJsonValue r = QJsonValue::Null;
        // A result is reported only on success and when it is not void, tagged byref false as the
        // reply tags it.
        if (status == TV_S_OK && result.type != TV_VOID) {
            QJsonObject o{{QLatin1String("type"), result.type}, {QLatin1String("byref"), false}};
            o.insert(QLatin1String("value"), valueOf(result, nullptr));
            r = o;
        }
        // A returned text is freed whatever the status.
        if (result.type == TV_TEXT && result.v.text)
            free_text(result.v.text);
        out.insert(QLatin1String("result"), r);
        // What the caller gets back: each in/out value in its place (null for an argument passed by value), and
        // nothing of a call that failed.
        QJsonArray args;
        for (qsizetype i = 0; status == TV_S_OK && i < Args.size(); ++i) {
            QJsonObject a = Args[i].toObject();
            const tv_variant &v = vars[static_cast<size_t>(i)];
            if (!v.byref) {
                args.append(QJsonValue::Null);
                continue;
            }
            a.insert(QLatin1String("byref"), true);
            // Only types from TV_LONG to TV_COLOR carry a value back; any other keeps the
            // request's value.
            if (v.type >= TV_LONG && v.type <= TV_COLOR) {
                // A text still holding the pointer given was not replaced, so it keeps the
                // request's value and is not freed, since those bytes belong to texts. A new
                // pointer came from the library and is freed once copied.
                if (v.type != TV_TEXT || v.v.text != given[static_cast<size_t>(i)]) {
                    a.insert(QLatin1String("value"), valueOf(v, nullptr));
                    if (v.type == TV_TEXT && v.v.text)
                        free_text(v.v.text);
                }
            }
            args.append(a);
        }
        out.insert(QLatin1String("args"), args);
        // Taken after the call, so the reply carries what was logged during it.
        out.insert(QLatin1String("messages"), TakeMessages());
        return out;
    }

private:
    static QJsonValue valueOf(const tv_variant &V, const char *)
    {
        switch (V.type) {
        case TV_LONG: return V.v.l;
        case TV_DOUBLE: return V.v.d;
        case TV_BOOL: return V.v.b;
        // Widened to qint64 so a colour above 2^31 stays positive in JSON: 0xFF000000 gives
        // 4278190080.
        case TV_COLOR: return static_cast<qint64>(V.v.color);
        case TV_TEXT: return V.v.text ? QJsonValue(QString::fromUtf8(V.v.text)) : QJsonValue(QJsonValue::Null);
        default: return QJsonValue::Null;
        }
    }
};

} // namespace tvxltest
