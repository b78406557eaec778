/*
 * Loads the control's shared library once per file, resolves its nine C entry points and wraps one
 * created control behind calls by member name. TTallyvaneClient::Start loads the library and
 * creates the control. Each Invoke looks up the member's id, cached per client, and converts the
 * TTvValue arguments into tv_variant values for tv_invoke. It then copies by-reference values and
 * the result back and frees every text the library handed out. The shorthands are single Invoke
 * calls, and none of them works before Start has succeeded.
 */
#include "host/tallyvane_client.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

#include <map>
#include <memory>

#include <vector>

namespace {

// Looks up one symbol and records its name in `missing` when it is absent, so Load can name every
// lacking entry at once.
template <class F> bool resolve(void *handle, const char *name, F &out, QStringList &missing)
{
    out = reinterpret_cast<F>(dlsym(handle, name));
    if (!out)
        missing << QString::fromLatin1(name);
    return out != nullptr;
}

} // namespace

// Each factory sets only the field its type reads; the others keep their defaults.
TTvValue TTvValue::long_(int32_t v, bool byRef)
{
    TTvValue t;
    t.Type = TV_LONG;
    t.Long = v;
    t.ByRef = byRef;
    return t;
}

TTvValue TTvValue::double_(double v, bool byRef)
{
    TTvValue t;
    t.Type = TV_DOUBLE;
    t.Double = v;
    t.ByRef = byRef;
    return t;
}

TTvValue TTvValue::bool_(bool v, bool byRef)
{
    TTvValue t;
    t.Type = TV_BOOL;
    t.Bool = v;
    t.ByRef = byRef;
    return t;
}

TTvValue TTvValue::text(const QString &v, bool byRef)
{
    TTvValue t;
    t.Type = TV_TEXT;
    t.Text = v;
    t.ByRef = byRef;
    return t;
}

QString TTallyvaneLibrary::LibraryPath()
{
    const QString given = qEnvironmentVariable("TVXL_LIBRARY");
    if (!given.isEmpty())
        return given;
    // Without an application object, the current folder stands in for the program's folder.
    const QString folder = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    return QDir(folder).filePath(QStringLiteral("libTallyvaneXL.so"));
}

TTallyvaneLibrary *TTallyvaneLibrary::Load(QString *error)
{
    // One library per file for the life of the process: it cannot be unloaded once its start code has run.
    // The entries are freed at exit; the library itself stays loaded.
    static std::map<QString, std::unique_ptr<TTallyvaneLibrary>> loaded;
    const QString path = LibraryPath();
    // Loaded by its real name, so that the library finds the files of its install folder beside itself.
    const QFileInfo info(path);
    // The canonical path is also the cache key, so two names or links for one file share one
    // loaded library; a path that does not exist is tried as given.
    const QString file = info.exists() ? info.canonicalFilePath() : path;
    if (const auto found = loaded.find(file); found != loaded.end())
        return found->second.get();
    const auto fail = [error](const QString &why) -> TTallyvaneLibrary * {
        if (error)
            *error = why;
        return nullptr;
    };
    // RTLD_NOW resolves all of the library's symbols here, so a library with unresolved symbols
    // fails at load rather than at a later call.
    void *handle = dlopen(QFile::encodeName(file).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return fail(QStringLiteral("The takeoff control could not be loaded from %1: %2")
                        .arg(path, QString::fromLocal8Bit(dlerror())));
    auto lib = std::make_unique<TTallyvaneLibrary>();
    lib->fFileName = file;
    QStringList missing;
    resolve(handle, "tv_create", lib->Create, missing);
    resolve(handle, "tv_release", lib->Release, missing);
    resolve(handle, "tv_free", lib->Free, missing);
    resolve(handle, "tv_find_member", lib->FindMember, missing);
    resolve(handle, "tv_invoke", lib->Invoke, missing);
    resolve(handle, "tv_error_text", lib->ErrorText, missing);
    resolve(handle, "tv_set_interactive", lib->SetInteractive, missing);
    resolve(handle, "tv_set_parent_window", lib->SetParentWindow, missing);
    resolve(handle, "tv_take_messages", lib->TakeMessages, missing);
    // A failed entry check is not cached, so the next Load opens the file again.
    if (!missing.isEmpty())
        return fail(QStringLiteral("%1 is not the takeoff control: it lacks %2.")
                        .arg(file, missing.join(QStringLiteral(", "))));
    return loaded.emplace(file, std::move(lib)).first->second.get();
}

// The control is released through the library that made it; the library itself stays loaded.
TTallyvaneClient::~TTallyvaneClient()
{
    if (fControl && fLibrary)
        fLibrary->Release(fControl);
}

// A second call after success does nothing; after a failure, the next call tries to load and
// create once more.
bool TTallyvaneClient::Start(QString *error)
{
    if (fControl)
        return true;
    fLibrary = TTallyvaneLibrary::Load(error);
    if (!fLibrary)
        return false;
    tv_control *control = nullptr;
    const int32_t status = fLibrary->Create(&control);
    if (status != TV_S_OK || !control) {
        if (error)
            *error = QStringLiteral("The takeoff control could not be created: %1 (0x%2)")
                         .arg(QString::fromUtf8(fLibrary->ErrorText()))
                         .arg(uint32_t(status), 8, 16, QLatin1Char('0'));
        return false;
    }
    fControl = control;
    return true;
}

TTvCall TTallyvaneClient::SetParentWindow(uint64_t window)
{
    TTvCall call;
    if (!fControl) {
        call.Error = QStringLiteral("The takeoff control is not loaded.");
        return call;
    }
    call.Status = fLibrary->SetParentWindow(fControl, window);
    if (!call.Ok())
        call.Error = QString::fromUtf8(fLibrary->ErrorText());
    return call;
}

// Ids are cached by name whatever FindMember answered, so a missing member is asked about only
// once. After that it fails from the cache with its negative id.
int32_t TTallyvaneClient::dispid(const char *name)
{
    const QByteArray key(name);
    const auto it = fDispids.constFind(key);
    if (it != fDispids.constEnd())
        return *it;
    const int32_t id = fLibrary->FindMember(name);
    fDispids.insert(key, id);
    return id;
}

// The named parameter is an lvalue, so this forwards to the other overload; values written back go
// into the temporary list and are dropped with it.
TTvCall TTallyvaneClient::Invoke(const char *name, int32_t kind, QList<TTvValue> &&args)
{
    return Invoke(name, kind, args);
}

// With no control, or for a member without an id, the call fails here without reaching tv_invoke.
TTvCall TTallyvaneClient::Invoke(const char *name, int32_t kind, QList<TTvValue> &args)
{
    TTvCall call;
    if (!fControl) {
        call.Error = QStringLiteral("The takeoff control is not loaded.");
        return call;
    }
    const int32_t id = dispid(name);
    if (id < 0) {
        call.Status = TV_E_MEMBERNOTFOUND;
        call.Error = QStringLiteral("The takeoff control has no member %1.").arg(QString::fromLatin1(name));
        return call;
    }
    // The texts handed in stay alive (and unchanged) for the whole call.
    std::vector<QByteArray> texts(size_t(args.size()));
    std::vector<tv_variant> values(size_t(args.size()));
    for (qsizetype i = 0; i < args.size(); ++i) {
        const TTvValue &a = args[i];
        tv_variant &v = values[size_t(i)];
        v.type = a.Type;
        v.byref = a.ByRef ? 1 : 0;
        switch (a.Type) {
        case TV_LONG: v.v.l = a.Long; break;
        case TV_DOUBLE: v.v.d = a.Double; break;
        // true goes as -1, with all bits set, and false as 0.
        case TV_BOOL: v.v.b = a.Bool ? -1 : 0; break;
        case TV_COLOR: v.v.color = a.Color; break;
        case TV_TEXT:
            texts[size_t(i)] = a.Text.toUtf8();
            v.v.text = texts[size_t(i)].data();
            break;
        default: break;
        }
    }
    tv_variant result{};
    call.Status = fLibrary->Invoke(fControl, id, kind, values.data(), int32_t(values.size()), &result);
    if (call.Status != TV_S_OK)
        call.Error = QString::fromUtf8(fLibrary->ErrorText());
    // Out values are taken back on success and also on TV_E_UNEXPECTED; any other failing status
    // leaves the caller's arguments unchanged.
    const bool written = call.Status == TV_S_OK || call.Status == TV_E_UNEXPECTED;
    for (qsizetype i = 0; i < args.size(); ++i) {
        TTvValue &a = args[i];
        tv_variant &v = values[size_t(i)];
        if (a.Type != TV_TEXT) {
            if (a.ByRef && written) {
                if (a.Type == TV_LONG)
                    a.Long = v.v.l;
                else if (a.Type == TV_DOUBLE)
                    a.Double = v.v.d;
                else if (a.Type == TV_BOOL)
                    a.Bool = v.v.b != 0;
                else if (a.Type == TV_COLOR)
                    a.Color = v.v.color;
            }
            continue;
        }
        // A text written back is a new one of the library's; the caller's own is never it.
        if (v.v.text && v.v.text != texts[size_t(i)].data()) {
            if (written)
                a.Text = QString::fromUtf8(v.v.text);
            // A new text from the library is freed even when the call failed and the text was not
            // taken.
            fLibrary->Free(v.v.text);
        }
    }
    // The result is converted only on success; otherwise Result keeps its TV_VOID default.
    if (call.Status == TV_S_OK) {
        call.Result.Type = result.type;
        switch (result.type) {
        case TV_LONG: call.Result.Long = result.v.l; break;
        case TV_DOUBLE: call.Result.Double = result.v.d; break;
        case TV_BOOL: call.Result.Bool = result.v.b != 0; break;
        case TV_COLOR: call.Result.Color = result.v.color; break;
        case TV_TEXT:
            call.Result.Text = QString::fromUtf8(result.v.text ? result.v.text : "");
            break;
        default: break;
        }
    }
    // A result text is freed whatever the status, after any copy has been made.
    if (result.type == TV_TEXT && result.v.text)
        fLibrary->Free(result.v.text);
    return call;
}

// The value is written only on success, so on failure the caller's string keeps its old text.
TTvCall TTallyvaneClient::GetText(const char *name, QString *value)
{
    TTvCall c = Invoke(name, TV_GET);
    if (c.Ok() && value)
        *value = c.Result.Text;
    return c;
}

TTvCall TTallyvaneClient::GetText(const char *name, int32_t index, QString *value)
{
    TTvCall c = Invoke(name, TV_GET, {TTvValue::long_(index)});
    if (c.Ok() && value)
        *value = c.Result.Text;
    return c;
}

TTvCall TTallyvaneClient::PutText(const char *name, const QString &value)
{
    return Invoke(name, TV_PUT, {TTvValue::text(value)});
}

TTvCall TTallyvaneClient::PutText(const char *name, int32_t index, const QString &value)
{
    return Invoke(name, TV_PUT, {TTvValue::long_(index), TTvValue::text(value)});
}

TTvCall TTallyvaneClient::GetLong(const char *name, int32_t *value)
{
    TTvCall c = Invoke(name, TV_GET);
    if (c.Ok() && value)
        *value = c.Result.Long;
    return c;
}

TTvCall TTallyvaneClient::Call(const char *name)
{
    return Invoke(name, TV_METHOD);
}
