#pragma once
// The workbook's way to the control: libTallyvaneXL.so loaded with dlopen, from TVXL_LIBRARY when that is set, else
// from the workbook's own folder. Every member is called through tv_invoke by its name (looked up once with
// tv_find_member), with the values converted to and from the C interface's tagged values; nothing of the library is
// linked.

#include "control/tallyvane.h"

#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>

// One value handed to or from a member.
struct TTvValue
{
    int32_t Type = TV_VOID;
    bool ByRef = false;
    int32_t Long = 0;
    double Double = 0;
    bool Bool = false;
    uint32_t Color = 0;
    QString Text;

    static TTvValue long_(int32_t v, bool byRef = false);
    static TTvValue double_(double v, bool byRef = false);
    static TTvValue bool_(bool v, bool byRef = false);
    static TTvValue text(const QString &v, bool byRef = false);
};

// What one call answered.
struct TTvCall
{
    int32_t Status = TV_E_UNEXPECTED;
    QString Error; // tv_error_text() of a call that did not answer TV_S_OK
    TTvValue Result;
    bool Ok() const { return Status == TV_S_OK; }
};

// The loaded library: its entry points, resolved once.
class TTallyvaneLibrary
{
public:
    // Loads the library named by LibraryPath() (each file once per process). Null with the reason in `error` when
    // it cannot be loaded or lacks an entry.
    static TTallyvaneLibrary *Load(QString *error);
    // Where the library is looked for: TVXL_LIBRARY, else libTallyvaneXL.so beside the program.
    static QString LibraryPath();
    QString FileName() const { return fFileName; }

    decltype(&tv_create) Create = nullptr;
    decltype(&tv_release) Release = nullptr;
    decltype(&tv_free) Free = nullptr;
    decltype(&tv_find_member) FindMember = nullptr;
    decltype(&tv_invoke) Invoke = nullptr;
    decltype(&tv_error_text) ErrorText = nullptr;
    decltype(&tv_set_interactive) SetInteractive = nullptr;
    decltype(&tv_set_parent_window) SetParentWindow = nullptr;
    decltype(&tv_take_messages) TakeMessages = nullptr;

private:
    QString fFileName;
};

// One control made by the library, released with this object.
class TTallyvaneClient
{
public:
    TTallyvaneClient() = default;
    ~TTallyvaneClient();
    TTallyvaneClient(const TTallyvaneClient &) = delete;
    TTallyvaneClient &operator=(const TTallyvaneClient &) = delete;

    // Loads the library and creates the control. False with the reason in `error`.
    bool Start(QString *error);
    bool Started() const { return fControl != nullptr; }
    TTallyvaneLibrary *Library() const { return fLibrary; }

    // Calls member `name` of the given kind (TV_METHOD, TV_GET, TV_PUT). In/out arguments are written back into
    // `args` when the library wrote them.
    TTvCall Invoke(const char *name, int32_t kind, QList<TTvValue> &args);
    TTvCall Invoke(const char *name, int32_t kind, QList<TTvValue> &&args = {});

    // Shorthands: a get's text, a put of a text, a method without arguments.
    TTvCall GetText(const char *name, QString *value);
    TTvCall GetText(const char *name, int32_t index, QString *value);
    TTvCall PutText(const char *name, const QString &value);
    TTvCall PutText(const char *name, int32_t index, const QString &value);
    TTvCall GetLong(const char *name, int32_t *value);
    TTvCall Call(const char *name);

    // The workbook's window the control's windows are kept above (its window system id; 0 none).
    TTvCall SetParentWindow(uint64_t window);

private:
    int32_t dispid(const char *name);

    TTallyvaneLibrary *fLibrary = nullptr;
    tv_control *fControl = nullptr;
    QHash<QByteArray, int32_t> fDispids;
};
