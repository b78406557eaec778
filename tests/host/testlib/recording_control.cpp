// A control library for tests of a host's calls: every member answers a fixed value, and every call is recorded as
// one record ended by the record separator 0x1E: "method Name args", "get Name args" or "put Name args", the
// arguments separated by "|". rc_fail makes the next call of one member answer TV_E_UNEXPECTED with the text
// "refused". Not thread-safe; one control at a time.
#include "control/tallyvane.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Each member's dispatch id is 201 plus its index, from 201 for "digitize_setVersion" to 234 for
// "IsTallyvaneCell". tv_find_member and tv_invoke both index this array, so reordering it changes
// every id.
const char *const kMembers[] = {
    "digitize_setVersion", "DefaultHeader", "DefaultData", "PathData", "DrawingInfo", "ClearCells", "Append",
    "CellsLoaded", "ApplyDefaults", "SRC", "VisibleDrawingIndex", "VisibleDrawingCount", "AbsoluteDrawingIndex",
    "Hidden", "digitize_Area", "digitize_ContLen", "digitize_SecLen", "digitize_Count", "DrawingData", "CellType",
    "CellScale", "FactorString", "DrawingCount", "Print_Initiate", "Print_Setup", "Print_Append", "digitize_Print",
    "digitize_Scale", "digitize_OpenDwgFile", "digitize_ManageDrawings", "digitize_Setup", "digitize_HelpAbout",
    "NewProject", "IsTallyvaneCell",
};
constexpr int kCount = int(sizeof kMembers / sizeof kMembers[0]);

// Holds the records until rc_reset. gFail names the member whose next call is refused, gError
// holds the text tv_error_text returns, and gControls counts tv_create calls.
std::string gLog;
std::string gFail;
std::string gError;
int gControls = 0;

char *copy(const std::string &s)
{
    // Copied with malloc, including the terminator, so the caller releases it with tv_free, which
    // calls std::free.
    char *out = static_cast<char *>(std::malloc(s.size() + 1));
    std::memcpy(out, s.c_str(), s.size() + 1);
    return out;
}

void setText(tv_variant *r, const std::string &s)
{
    r->type = TV_TEXT;
    r->v.text = copy(s);
}

void setLong(tv_variant *r, int32_t v)
{
    r->type = TV_LONG;
    r->v.l = v;
}

void setBool(tv_variant *r, bool v)
{
    r->type = TV_BOOL;
    // True is stored as -1 and false as 0.
    r->v.b = v ? -1 : 0;
}

// Doubles use std::to_string's six decimals, so 12.5 is logged as "12.500000". A null text logs as
// empty, and other types log as "?".
std::string argText(const tv_variant &a)
{
    switch (a.type) {
    case TV_LONG: return std::to_string(a.v.l);
    case TV_DOUBLE: return std::to_string(a.v.d);
    case TV_BOOL: return a.v.b ? "1" : "0";
    case TV_TEXT: return a.v.text ? a.v.text : "";
    default: return "?";
    }
}

} // namespace

extern "C" {

TV_API const char *rc_log(void)
{
    // The pointer stays good only until gLog next changes.
    return gLog.c_str();
}

TV_API void rc_reset(void)
{
    // gError and gControls are left as they are.
    gLog.clear();
    gFail.clear();
}

TV_API void rc_fail(const char *member)
{
    // A null name clears any pending failure; a later call replaces the earlier member, so only
    // one can be pending.
    gFail = member ? member : "";
}

TV_API int32_t tv_create(tv_control **control)
{
    if (!control)
        return TV_E_POINTER;
    ++gControls;
    *control = reinterpret_cast<tv_control *>(new int(gControls));
    return TV_S_OK;
}

TV_API int32_t tv_release(tv_control *control)
{
    delete reinterpret_cast<int *>(control);
    return TV_S_OK;
}

TV_API void tv_free(void *text)
{
    std::free(text);
}

TV_API int32_t tv_member_count(void)
{
    return kCount;
}

TV_API const tv_member_info_t *tv_member_info(int32_t)
{
    return nullptr;
}

TV_API int32_t tv_find_member(const char *name)
{
    // A null or unknown name matches nothing and answers -1.
    for (int i = 0; i < kCount; ++i)
        if (name && std::strcmp(name, kMembers[i]) == 0)
            return 201 + i;
    return -1;
}

TV_API const char *tv_error_text(void)
{
    return gError.c_str();
}

TV_API int32_t tv_set_interactive(int32_t)
{
    return TV_S_OK;
}

TV_API int32_t tv_set_parent_window(tv_control *, uint64_t)
{
    return TV_S_OK;
}

TV_API char *tv_take_messages(void)
{
    return copy("");
}

TV_API int32_t tv_process_events(void)
{
    return TV_S_OK;
}

TV_API int32_t tv_invoke(tv_control *control, int32_t dispid, int32_t kind, tv_variant *args, int32_t argc,
                         tv_variant *result)
{
    // A rejected call returns before anything is logged, so it leaves no record.
    if (!control || dispid < 201 || dispid >= 201 + kCount)
        return TV_E_MEMBERNOTFOUND;
    const std::string name = kMembers[dispid - 201];
    // Any kind other than get or put is logged as "method".
    std::string line = kind == TV_GET ? "get " : kind == TV_PUT ? "put " : "method ";
    line += name;
    for (int32_t i = 0; i < argc; ++i)
        line += (i ? "|" : " ") + argText(args[i]);
    // Logged before the failure check, so a refused call still appears in the log.
    gLog += line + "\x1e";
    gError.clear();
    if (name == gFail) {
        // The failure is used up by this call, so the member's next call succeeds.
        gFail.clear();
        gError = "refused";
        return TV_E_UNEXPECTED;
    }
    tv_variant ignored{};
    // Without a caller result, values are written to a local variable so the setters need no null
    // checks.
    tv_variant *r = result ? result : &ignored;
    r->type = TV_VOID;
    if (kind == TV_GET) {
        if (name == "DefaultHeader")
            setText(r, "//Drawing Data//\r\nSource=OS\r\nJob=Read back\r\n");
        else if (name == "PathData")
            setText(r, "/plans/\r\n");
        else if (name == "DrawingInfo")
            setText(r, "record " + argText(args[0]));
        else if (name == "DrawingCount" || name == "VisibleDrawingCount")
            setLong(r, 1);
        else if (name == "VisibleDrawingIndex")
            setLong(r, -1);
        else if (name == "AbsoluteDrawingIndex")
            setLong(r, 0);
        else if (name == "Hidden")
            setBool(r, false);
        else if (name == "DrawingData")
            setText(r, "//Drawing Data//\r\n1,=1,1/4\",48,4,OS\r\n");
        else if (name == "CellType")
            setText(r, "Area");
        else if (name == "CellScale")
            setText(r, "1/4\"");
        else if (name == "FactorString")
            setText(r, "48.0000");
    } else if (kind == TV_METHOD) {
        // A digitize_ method called with one by-reference double gets 12.5 written back and
        // answers 1; other argument shapes fall to the branches below.
        if (name.rfind("digitize_", 0) == 0 && argc == 1 && args[0].type == TV_DOUBLE && args[0].byref) {
            args[0].v.d = 12.5;
            setLong(r, 1);
        } else if (name == "digitize_Print" || name == "digitize_Scale" || name == "digitize_Setup")
            setLong(r, 1);
        else if (name == "digitize_OpenDwgFile" || name == "digitize_ManageDrawings")
            setBool(r, true);
    }
    // Text set on the local result reaches no caller, so it is freed here.
    if (r == &ignored && ignored.type == TV_TEXT)
        std::free(ignored.v.text);
    return TV_S_OK;
}

} // extern "C"
