// The control's C interface (control/tallyvane.h): the typed entries and tv_invoke, both expanded from the member
// table, over the C++ face (TITallyvane_IF). Here the host's values become the interface's and back, misuse is
// refused before anything runs, a call while another is running is refused as busy, and an exception that escapes a
// member becomes TV_E_UNEXPECTED with its message in tv_error_text.

#include "control/tallyvane.h"

#include "control/tallyvane_if.h"
#include "platform/common/exception.h"
#include "platform/common/utf8_blocks.h"
#include "platform/vcl/host_window.h"
#include "platform/vcl/interaction.h"

#include <QApplication>
#include <QGuiApplication>
#include <QThread>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <thread>

struct tv_control
{
    std::unique_ptr<TITallyvane_IF> Object;
    // The host window named with tv_set_parent_window; 0 none.
    WId ParentWindow = 0;
};

namespace {

const char kBusyMessage[] = "Tallyvane XL is busy: one of its windows is open.";

// One value on its way between the host and the C++ face.
struct TSlot
{
    int32_t l = 0;
    double d = 0;
    bool b = false;
    uint32_t color = 0;
    std::string s;
    // A text result the form keeps as bytes, handed out from there in place of s (see ownCall).
    std::shared_ptr<const std::string> kept;
};

using TCall = void (*)(IITallyvane_IF &, TSlot *, TSlot &);

struct TEntry
{
    tv_member_info_t Info;
    TCall Call;
};

// --- state ---------------------------------------------------------------------------------------------------------

thread_local std::string tlErrorText;
// The thread of the application the controls live on: none until the first tv_create claims it. Claimed before the
// application is made, so that of two threads creating the first control at once only one makes it.
std::atomic<std::thread::id> gAppThread{std::thread::id()};
// A member call is running (only ever touched on the application's thread).
bool gBusy = false;
// The host chose interactive or not itself: the library's own choice at start no longer applies.
bool gHostChoseInteraction = false;

int32_t fail(int32_t Status, const char *Message)
{
    tlErrorText = Message;
    return Status;
}

int32_t failMisuse(int32_t Status)
{
    switch (Status) {
    case TV_E_MEMBERNOTFOUND:
        return fail(Status, "No member with that DISPID and kind.");
    case TV_E_BADPARAMCOUNT:
        return fail(Status, "Wrong number of arguments.");
    case TV_E_TYPEMISMATCH:
        return fail(Status, "An argument has the wrong type.");
    case TV_E_POINTER:
        return fail(Status, "A pointer that must point at a value is null.");
    case TV_E_INVALIDARG:
        return fail(Status, "A text is not valid UTF-8.");
    case TV_E_BUSY:
        return fail(Status, kBusyMessage);
    case TV_E_WRONG_THREAD:
        return fail(Status, "Tallyvane XL was called from a thread other than its application's.");
    default:
        return fail(Status, "Unexpected failure.");
    }
}

bool onAppThread()
{
    const std::thread::id app = gAppThread.load(std::memory_order_acquire);
    return app == std::thread::id() || app == std::this_thread::get_id();
}

// The checks every call on a control starts with.
int32_t enter(const tv_control *Control)
{
    tlErrorText.clear();
    if (!Control)
        return failMisuse(TV_E_POINTER);
    if (!onAppThread())
        return failMisuse(TV_E_WRONG_THREAD);
    return TV_S_OK;
}

// --- values --------------------------------------------------------------------------------------------------------

#if TV_UTF8_BLOCKS
namespace utf8avx2 {

// The faults found so far, the bytes before the next 32 and the sequence they left open.
struct TState
{
    __m256i Fault, Before, Open;
};

__attribute__((target("avx2"))) inline void take(TState &S, __m256i In)
{
    if (_mm256_movemask_epi8(In) == 0) {
        // ASCII throughout: only a sequence the bytes before left open is a fault.
        S.Fault = _mm256_or_si256(S.Fault, S.Open);
        S.Open = _mm256_setzero_si256();
    } else {
        S.Fault = _mm256_or_si256(S.Fault, utf8blocks::faults(In, S.Before));
        S.Open = utf8blocks::unfinished(In);
    }
    S.Before = In;
}

__attribute__((target("avx2"))) bool valid(const unsigned char *P, size_t Length)
{
    TState s{_mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256()};
    size_t i = 0;
    for (; Length - i >= 32; i += 32)
        take(s, _mm256_loadu_si256(reinterpret_cast<const __m256i *>(P + i)));
    if (i < Length) {
        // The last bytes, followed by zeros: ASCII, which finishes no sequence.
        alignas(32) unsigned char last[32] = {};
        std::memcpy(last, P + i, Length - i);
        take(s, _mm256_load_si256(reinterpret_cast<const __m256i *>(last)));
    }
    s.Fault = _mm256_or_si256(s.Fault, s.Open);
    return _mm256_testz_si256(s.Fault, s.Fault);
}

} // namespace utf8avx2
#endif

// Well-formed UTF-8 of a given length: no stray continuation bytes, no overlong forms, no surrogates, nothing above
// U+10FFFF.
bool validUtf8(const char *Text, size_t Length)
{
    const auto *p = reinterpret_cast<const unsigned char *>(Text);
#if TV_UTF8_BLOCKS
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2 && Length >= 32)
        return utf8avx2::valid(p, Length);
#endif
    // ASCII runs, the bulk of every stored text, eight bytes at a time, and each sequence on its own.
    const unsigned char *const end = p + Length;
    for (;;) {
        while (end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, sizeof word);
            if (const std::uint64_t highs = word & 0x8080808080808080ull) {
                p += __builtin_ctzll(highs) / 8; // the first byte at 0x80 or above
                break;
            }
            p += 8;
        }
        while (p < end && *p < 0x80)
            ++p;
        if (p == end)
            return true;
        const unsigned c = *p;
        int more;
        unsigned min;
        unsigned cp;
        if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
            min = 0x80;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            min = 0x800;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            min = 0x10000;
            cp = c & 0x07;
        } else {
            return false;
        }
        ++p;
        for (int i = 0; i < more; ++i, ++p) {
            if ((*p & 0xC0) != 0x80)
                return false; // also a NUL cut into the sequence
            cp = (cp << 6) | (*p & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
    }
}

int32_t textIn(std::string &Target, const char *Text)
{
    if (!Text)
        return TV_E_POINTER;
    // The length first (the C library reads it in wide steps), then the bytes are checked and copied.
    const size_t length = std::strlen(Text);
    if (!validUtf8(Text, length))
        return TV_E_INVALIDARG;
    Target.assign(Text, length);
    return TV_S_OK;
}

char *textOut(const std::string &Text)
{
    char *p = static_cast<char *>(std::malloc(Text.size() + 1));
    if (!p)
        return nullptr; // out of memory: the host sees no text
    std::memcpy(p, Text.data(), Text.size());
    p[Text.size()] = 0;
    return p;
}

char *textOut(const TSlot &S)
{
    return textOut(S.kept ? *S.kept : S.s);
}

int16_t boolOut(bool Value)
{
    return Value ? int16_t(-1) : int16_t(0);
}

// In arguments of the typed entries.
int32_t packIn(TSlot &S, int32_t V)
{
    S.l = V;
    return TV_S_OK;
}
int32_t packIn(TSlot &S, double V)
{
    S.d = V;
    return TV_S_OK;
}
int32_t packIn(TSlot &S, int16_t V)
{
    S.b = V != 0;
    return TV_S_OK;
}
[[maybe_unused]] int32_t packIn(TSlot &S, uint32_t V)
{
    S.color = V;
    return TV_S_OK;
}
int32_t packIn(TSlot &S, const char *V)
{
    return textIn(S.s, V);
}

// In/out arguments of the typed entries: read on the way in, written on the way out.
template <typename T> int32_t packInOut(TSlot &S, T *P)
{
    if (!P)
        return TV_E_POINTER;
    if constexpr (std::is_same_v<T, char *>)
        return textIn(S.s, *P);
    else
        return packIn(S, *P);
}

void unpack(const TSlot &S, int32_t *P)
{
    *P = S.l;
}
void unpack(const TSlot &S, double *P)
{
    *P = S.d;
}
void unpack(const TSlot &S, int16_t *P)
{
    // A Boolean the member left as it was keeps the caller's own value (2 stays 2).
    if ((*P != 0) != S.b)
        *P = boolOut(S.b);
}
void unpack(const TSlot &S, uint32_t *P)
{
    *P = S.color;
}
void unpack(const TSlot &S, char **P)
{
    *P = textOut(S);
}

template <typename T> void clearResult(T *P)
{
    if (P)
        *P = T{};
}

// Runs one member on the C++ face: the busy guard and the escaped tier.
int32_t run(tv_control *Control, TCall Call, TSlot *Args, TSlot &Result)
{
    if (gBusy)
        return failMisuse(TV_E_BUSY);
    gBusy = true;
    struct TReset
    {
        ~TReset() { gBusy = false; }
    } reset;
    const hostwindow::Scope owner(Control->ParentWindow);
    try {
        Call(*Control->Object, Args, Result);
        // A call refused while this one ran (from one of its windows) left its text on this thread.
        tlErrorText.clear();
        return TV_S_OK;
    } catch (const Exception &E) {
        tlErrorText = E.Message().toStdString();
    } catch (const std::exception &E) {
        tlErrorText = E.what();
    } catch (...) {
        tlErrorText = "Unexpected failure.";
    }
    return TV_E_UNEXPECTED;
}

// --- what the table expands to ---------------------------------------------------------------------------------------

#define TV_BYREF_IN 0
#define TV_BYREF_INOUT 1

#define TV_ENTRY_ID(kind, name) TV_C_ENTRY_NAME(kind, name)

// The arguments' descriptions, each list closed by an empty one.
#define TV_ARG_INFO(i, type, dir, name) {#name, TV_##type, TV_BYREF_##dir},
#define TV_DEFINE_ARG_INFO(dispid, kind, name, result, n, args)                                                     \
    const tv_arg_info TV_PP_CAT(argsOf_, TV_ENTRY_ID(kind, name))[] = {TV_EACH_ARG(TV_ARG_INFO, n, args){nullptr, 0, 0}};
TV_MEMBERS(TV_DEFINE_ARG_INFO)

// Calls of the C++ face with the values in slots.
#define TV_FIELD_LONG l
#define TV_FIELD_DOUBLE d
#define TV_FIELD_BOOL b
#define TV_FIELD_TEXT s
#define TV_FIELD_COLOR color
#define TV_STORE_VOID
#define TV_STORE_LONG R.l =
#define TV_STORE_DOUBLE R.d =
#define TV_STORE_BOOL R.b =
#define TV_STORE_TEXT R.s =
#define TV_STORE_COLOR R.color =
#define TV_SLOT_ARG(i, type, dir, name) TV_SEP_##i A[i].TV_FIELD_##type
#define TV_DEFINE_CALL(dispid, kind, name, result, n, args)                                                          \
    void TV_PP_CAT(callOf_, TV_ENTRY_ID(kind, name))(IITallyvane_IF & F, [[maybe_unused]] TSlot * A,                 \
                                                      [[maybe_unused]] TSlot & R)                                     \
    {                                                                                                                \
        TV_STORE_##result F.TV_ENTRY_NAME_##kind(name)(TV_EACH_ARG(TV_SLOT_ARG, n, args));                          \
    }
TV_MEMBERS(TV_DEFINE_CALL)

// DefaultData carries project texts of many megabytes, whose text textIn has just checked to be UTF-8: its put hands
// the slot's bytes to the form as they are, without a copy or a second check, and its get hands out the bytes the form
// keeps, copied once into the text the host frees, not first into a string of their own.
void putDefaultData(IITallyvane_IF &F, TSlot *A, TSlot &)
{
    // Every control's object is a TITallyvane_IF (tv_create makes them).
    static_cast<TITallyvane_IF &>(F).PutDefaultDataUtf8(std::move(A[0].s));
}

void getDefaultData(IITallyvane_IF &F, TSlot *, TSlot &R)
{
    auto &object = static_cast<TITallyvane_IF &>(F);
    R.kept = object.DefaultDataUtf8();
    if (!R.kept)
        R.s = object.get_DefaultData();
}

// The call a member is carried out by: its own where it has one, else the one made from the table.
constexpr TCall ownCall(TCall Generated)
{
    if (Generated == &callOf_tv_put_DefaultData)
        return &putDefaultData;
    if (Generated == &callOf_tv_get_DefaultData)
        return &getDefaultData;
    return Generated;
}

#define TV_DEFINE_ENTRY(dispid, kind, name, result, n, args)                                                         \
    {{dispid, TV_##kind, #name, TV_##result, n, TV_PP_CAT(argsOf_, TV_ENTRY_ID(kind, name))},                       \
     ownCall(&TV_PP_CAT(callOf_, TV_ENTRY_ID(kind, name)))},
const TEntry kEntries[] = {TV_MEMBERS(TV_DEFINE_ENTRY)};
constexpr int kEntryCount = int(sizeof(kEntries) / sizeof(kEntries[0]));

// The entry of a DISPID and kind, found through a table by DISPID.
constexpr int kFirstDispid = 201;
constexpr int kLastDispid = 291;
struct TLookup
{
    // Per DISPID: the index of its method, get and put entries, or -1.
    std::array<std::array<int16_t, 3>, kLastDispid - kFirstDispid + 1> Index;
    TLookup()
    {
        for (auto &row : Index)
            row = {-1, -1, -1};
        for (int i = 0; i < kEntryCount; ++i)
            Index[size_t(kEntries[i].Info.dispid - kFirstDispid)][kindSlot(kEntries[i].Info.kind)] = int16_t(i);
    }
    static size_t kindSlot(int32_t Kind) { return Kind == TV_METHOD ? 0 : Kind == TV_GET ? 1 : 2; }
    const TEntry *find(int32_t Dispid, int32_t Kind) const
    {
        if (Dispid < kFirstDispid || Dispid > kLastDispid || (Kind != TV_METHOD && Kind != TV_GET && Kind != TV_PUT))
            return nullptr;
        const int i = Index[size_t(Dispid - kFirstDispid)][kindSlot(Kind)];
        return i < 0 ? nullptr : &kEntries[i];
    }
};
const TLookup kLookup;

// A variant of tv_invoke into a slot, after its type was checked.
int32_t packVariant(TSlot &S, const tv_variant &V)
{
    switch (V.type) {
    case TV_LONG:
        S.l = V.v.l;
        return TV_S_OK;
    case TV_DOUBLE:
        S.d = V.v.d;
        return TV_S_OK;
    case TV_BOOL:
        S.b = V.v.b != 0;
        return TV_S_OK;
    case TV_COLOR:
        S.color = V.v.color;
        return TV_S_OK;
    case TV_TEXT:
        return textIn(S.s, V.v.text);
    default:
        return TV_E_TYPEMISMATCH;
    }
}

void unpackVariant(const TSlot &S, int32_t Type, tv_variant &V)
{
    switch (Type) {
    case TV_LONG:
        V.v.l = S.l;
        break;
    case TV_DOUBLE:
        V.v.d = S.d;
        break;
    case TV_BOOL:
        if (!V.byref || (V.v.b != 0) != S.b)
            V.v.b = boolOut(S.b);
        break;
    case TV_COLOR:
        V.v.color = S.color;
        break;
    case TV_TEXT:
        V.v.text = textOut(S);
        break;
    default:
        break;
    }
}

} // namespace

// --- the typed entries -----------------------------------------------------------------------------------------------

#define TV_CLEAR_RESULT_VOID
#define TV_CLEAR_RESULT_LONG clearResult(result);
#define TV_CLEAR_RESULT_DOUBLE clearResult(result);
#define TV_CLEAR_RESULT_BOOL clearResult(result);
#define TV_CLEAR_RESULT_TEXT clearResult(result);
#define TV_CLEAR_RESULT_COLOR clearResult(result);
#define TV_RESULT_OUT_VOID
#define TV_RESULT_OUT_LONG                                                                                           \
    if (result)                                                                                                      \
        unpack(r, result);
#define TV_RESULT_OUT_DOUBLE TV_RESULT_OUT_LONG
#define TV_RESULT_OUT_BOOL TV_RESULT_OUT_LONG
#define TV_RESULT_OUT_TEXT TV_RESULT_OUT_LONG
#define TV_RESULT_OUT_COLOR TV_RESULT_OUT_LONG
#define TV_PACK_IN(i, name) packIn(a[i], name)
#define TV_PACK_INOUT(i, name) packInOut(a[i], name)
#define TV_PACK(i, type, dir, name)                                                                                  \
    if (const int32_t st = TV_PACK_##dir(i, name))                                                                   \
        return failMisuse(st);
#define TV_UNPACK_IN(i, name)
#define TV_UNPACK_INOUT(i, name) unpack(a[i], name);
#define TV_UNPACK(i, type, dir, name) TV_UNPACK_##dir(i, name)

#define TV_DEFINE_C_ENTRY(dispid, kind, name, result, n, args)                                                       \
    extern "C" TV_API int32_t TV_C_ENTRY_NAME(kind, name)(tv_control * control TV_C_ENTRY_PARAMS(n, args, result)) \
    {                                                                                                                \
        TV_CLEAR_RESULT_##result if (const int32_t st = enter(control)) return st;                                  \
        TSlot a[n + 1];                                                                                              \
        [[maybe_unused]] TSlot r;                                                                                    \
        TV_EACH_ARG(TV_PACK, n, args)                                                                                \
        const int32_t st = run(control, ownCall(&TV_PP_CAT(callOf_, TV_ENTRY_ID(kind, name))), a, r);                \
        if (st == TV_S_OK || st == TV_E_UNEXPECTED) {                                                                \
            TV_EACH_ARG(TV_UNPACK, n, args)                                                                          \
        }                                                                                                            \
        if (st == TV_S_OK) {                                                                                         \
            TV_RESULT_OUT_##result                                                                                   \
        }                                                                                                            \
        return st;                                                                                                   \
    }
TV_MEMBERS(TV_DEFINE_C_ENTRY)

// --- life, the table, tv_invoke ----------------------------------------------------------------------------------------

extern "C" TV_API int32_t tv_create(tv_control **control)
{
    tlErrorText.clear();
    if (!control)
        return failMisuse(TV_E_POINTER);
    *control = nullptr;
    std::thread::id claimed;
    if (!gAppThread.compare_exchange_strong(claimed, std::this_thread::get_id(), std::memory_order_acq_rel) &&
        claimed != std::this_thread::get_id())
        return failMisuse(TV_E_WRONG_THREAD);
    // A first call that fails before an application lives on its thread gives the thread back.
    const bool claimedNow = claimed == std::thread::id();
    const auto giveBack = [claimedNow](int32_t status) {
        const QCoreApplication *made = QCoreApplication::instance();
        if (claimedNow && !(qobject_cast<const QApplication *>(made) && made->thread() == QThread::currentThread()))
            gAppThread.store(std::thread::id(), std::memory_order_release);
        return status;
    };
    QCoreApplication *app = QCoreApplication::instance();
    if (app && !qobject_cast<QApplication *>(app))
        return giveBack(fail(TV_E_UNEXPECTED,
                             "Tallyvane XL needs a QApplication: the host's application cannot show windows."));
    if (app && app->thread() != QThread::currentThread())
        return giveBack(failMisuse(TV_E_WRONG_THREAD));
    try {
        if (!app) {
            // Nobody could see a window on a display that is not there.
            if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
                qputenv("QT_QPA_PLATFORM", "offscreen");
            static int argc = 1;
            static char name[] = "TallyvaneXL";
            static char *argv[] = {name, nullptr};
            // The library's own application lives as long as the process: its windows and hooks cannot go.
            auto *own = new QApplication(argc, argv);
            own->setQuitOnLastWindowClosed(false);
            const QString platform = QGuiApplication::platformName();
            if (!gHostChoseInteraction && (platform == u"offscreen" || platform == u"minimal"))
                interaction::SetInteractive(false);
        }
        auto c = std::make_unique<tv_control>();
        c->Object = std::make_unique<TITallyvane_IF>();
        *control = c.release();
        return TV_S_OK;
    } catch (const Exception &E) {
        tlErrorText = E.Message().toStdString();
    } catch (const std::exception &E) {
        tlErrorText = E.what();
    }
    return giveBack(TV_E_UNEXPECTED);
}

extern "C" TV_API int32_t tv_release(tv_control *control)
{
    if (const int32_t st = enter(control))
        return st;
    // Freeing the control under a running member would pull its form from under the call.
    if (gBusy)
        return failMisuse(TV_E_BUSY);
    {
        // The control's last words (a setting that could not be written) may show a message, whose event loop
        // must not let a call reach the control being freed.
        gBusy = true;
        struct TReset
        {
            ~TReset() { gBusy = false; }
        } reset;
        hostwindow::Forget(control);
        delete control;
    }
    tlErrorText.clear();
    return TV_S_OK;
}

extern "C" TV_API void tv_free(void *text)
{
    std::free(text);
}

extern "C" TV_API int32_t tv_member_count(void)
{
    return kEntryCount;
}

extern "C" TV_API const tv_member_info_t *tv_member_info(int32_t index)
{
    return index >= 0 && index < kEntryCount ? &kEntries[index].Info : nullptr;
}

extern "C" TV_API int32_t tv_find_member(const char *name)
{
    if (!name)
        return -1;
    for (const TEntry &e : kEntries)
        if (strcasecmp(e.Info.name, name) == 0)
            return e.Info.dispid;
    return -1;
}

extern "C" TV_API int32_t tv_invoke(tv_control *control, int32_t dispid, int32_t kind, tv_variant *args,
                                    int32_t argc, tv_variant *result)
{
    if (result) {
        result->type = TV_VOID;
        result->byref = 0;
        std::memset(&result->v, 0, sizeof result->v);
    }
    if (const int32_t st = enter(control))
        return st;
    const TEntry *e = kLookup.find(dispid, kind);
    if (!e)
        return failMisuse(TV_E_MEMBERNOTFOUND);
    const tv_member_info_t &info = e->Info;
    if (argc != info.argc)
        return failMisuse(TV_E_BADPARAMCOUNT);
    if (argc > 0 && !args)
        return failMisuse(TV_E_POINTER);
    TSlot a[7];
    for (int i = 0; i < argc; ++i) {
        if (args[i].type != info.args[i].type || (args[i].byref != 0) != (info.args[i].byref != 0))
            return failMisuse(TV_E_TYPEMISMATCH);
        if (const int32_t st = packVariant(a[i], args[i]))
            return failMisuse(st);
    }
    TSlot r;
    const int32_t st = run(control, e->Call, a, r);
    if (st == TV_S_OK || st == TV_E_UNEXPECTED)
        for (int i = 0; i < argc; ++i)
            if (info.args[i].byref)
                unpackVariant(a[i], info.args[i].type, args[i]);
    if (st == TV_S_OK && result && info.result_type != TV_VOID) {
        result->type = info.result_type;
        unpackVariant(r, info.result_type, *result);
    }
    return st;
}

extern "C" TV_API const char *tv_error_text(void)
{
    return tlErrorText.c_str();
}

extern "C" TV_API int32_t tv_set_interactive(int32_t interactive)
{
    tlErrorText.clear();
    if (!onAppThread())
        return failMisuse(TV_E_WRONG_THREAD);
    gHostChoseInteraction = true;
    interaction::SetInteractive(interactive != 0);
    return TV_S_OK;
}

extern "C" TV_API int32_t tv_set_parent_window(tv_control *control, uint64_t window)
{
    if (const int32_t st = enter(control))
        return st;
    control->ParentWindow = static_cast<WId>(window);
    hostwindow::Name(control, control->ParentWindow);
    return TV_S_OK;
}

extern "C" TV_API char *tv_take_messages(void)
{
    tlErrorText.clear();
    std::string joined;
    if (onAppThread())
        for (const QString &m : interaction::TakeMessages()) {
            joined += m.toStdString();
            joined += '\x1e';
        }
    return textOut(joined);
}

extern "C" TV_API int32_t tv_process_events(void)
{
    tlErrorText.clear();
    if (!onAppThread())
        return failMisuse(TV_E_WRONG_THREAD);
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
    return TV_S_OK;
}
