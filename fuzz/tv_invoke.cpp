// tv_invoke as a careless host calls it: members that show no window, with values of the right or a wrong type,
// by value or by reference, too many or too few, texts that are not UTF-8, null texts, DISPIDs and kinds that do
// not exist. Every call answers a status of the interface; a refused call writes nothing back; every text handed
// out is freed.
#include "control/tallyvane.h"

#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

void check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

// Members that open no window, start no browser and touch no clipboard.
const char *const kMembers[] = {
    "Append", "Clear", "Load", "Print_Append", "IsSameDrawingType", "IsTallyvaneCell", "AppFile", "HelpFile",
    "InstallPath", "CellType", "CellScale", "LineColor", "Factor", "DrawingData", "SRC", "VisibleDrawingIndex",
    "PathData", "DrawingInfo", "DrawingCount", "ManagerDrawingInfo", "ManagerDrawingCount", "Manager_Initiate",
    "Manager_Terminate", "ManagerPathData", "DefaultData", "VisibleDescription", "VisibleDrawingName",
    "VisibleFullDrawingName", "CellStyle", "NewCell", "ShowHints", "DefaultHeader", "Hidden", "FastMode",
    "VisibleDrawingCount", "UpdateRequired", "AbsoluteDrawingIndex", "DrawingListItemChange", "Units", "ClearCells",
    "AbsoluteFullDrawingName", "Factory", "Scale", "ScaleY", "CellsLoaded", "FactorString", "LastTakeoffInfo",
    "ExcelVersion", "AutomaticConversion", "IsSameScaleType", "XRefSearchPaths", "ResetTabletAction",
    "AddSelectedCell", "digitize_OpenRefFile", "digitize_BrowseRefFile",
};

struct Reader
{
    const uint8_t *Data;
    size_t Size, At = 0;
    bool empty() const { return At >= Size; }
    uint8_t byte() { return At < Size ? Data[At++] : 0; }
    template <class T> T value()
    {
        T v{};
        uint8_t bytes[sizeof(T)] = {};
        for (size_t i = 0; i < sizeof(T); ++i)
            bytes[i] = byte();
        std::memcpy(&v, bytes, sizeof(T));
        return v;
    }
    std::string text()
    {
        size_t n = byte();
        if (n == 255)
            n = size_t(value<uint16_t>()) * 4; // now and then a long one
        std::string s;
        for (size_t i = 0; i < n && !empty(); ++i)
            s += char(byte());
        return s;
    }
};

tv_control *control()
{
    static tv_control *c = [] {
        static QTemporaryDir home;
        for (const char *v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "TVXL_MACHINE_DIR", "HOME"})
            qputenv(v, home.path().toLocal8Bit());
        tv_control *r = nullptr;
        check(tv_create(&r) == TV_S_OK);
        // Nothing waits for a click.
        check(tv_set_interactive(0) == TV_S_OK);
        return r;
    }();
    return c;
}

bool isStatus(int32_t S)
{
    switch (S) {
    case TV_S_OK:
    case TV_E_UNEXPECTED:
    case TV_E_MEMBERNOTFOUND:
    case TV_E_BADPARAMCOUNT:
    case TV_E_TYPEMISMATCH:
    case TV_E_POINTER:
    case TV_E_INVALIDARG:
        return true;
    default:
        return false;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    tv_control *c = control();
    Reader r{data, size};
    for (int call = 0; call < 16 && !r.empty(); ++call) {
        const uint8_t pick = r.byte();
        const uint8_t shape = r.byte();
        int32_t dispid, kind;
        const tv_member_info_t *info = nullptr;
        if (shape % 16 == 0) {
            // Any DISPID and kind at all.
            dispid = r.value<int16_t>();
            kind = r.byte() % 8;
        } else {
            const int32_t d = tv_find_member(kMembers[pick % (sizeof kMembers / sizeof *kMembers)]);
            // Members with a get and a put: one of them, by the shape.
            for (int i = 0; i < tv_member_count(); ++i) {
                const tv_member_info_t *m = tv_member_info(i);
                if (m->dispid == d && (!info || (shape & 1)))
                    info = m;
            }
            check(info != nullptr);
            dispid = info->dispid;
            kind = info->kind;
        }
        int32_t argc = info ? info->argc : r.byte() % 8;
        if (shape % 16 == 1)
            argc += (shape & 32) ? 1 : -1;
        if (argc < 0)
            argc = 0;
        std::vector<tv_variant> args(size_t(argc) + 1);
        std::vector<std::string> texts(args.size());
        std::vector<char *> given(args.size(), nullptr);
        for (int32_t i = 0; i < argc; ++i) {
            tv_variant &v = args[size_t(i)];
            const bool matching = info && i < info->argc && (r.byte() % 8 != 0);
            v.type = matching ? info->args[i].type : r.byte() % 7;
            v.byref = matching ? info->args[i].byref : r.byte() % 2;
            switch (v.type) {
            case TV_LONG:
                v.v.l = r.value<int32_t>();
                break;
            case TV_DOUBLE:
                v.v.d = r.value<double>();
                break;
            case TV_BOOL:
                v.v.b = r.value<int16_t>();
                break;
            case TV_COLOR:
                v.v.color = r.value<uint32_t>();
                break;
            default:
                texts[size_t(i)] = r.text();
                v.v.text = (shape % 16 == 2 && i == 0) ? nullptr : texts[size_t(i)].data();
                given[size_t(i)] = v.v.text;
                break;
            }
        }
        tv_variant result{};
        const int32_t status = tv_invoke(c, dispid, kind, argc ? args.data() : nullptr, argc, &result);
        check(isStatus(status));
        const bool ran = status == TV_S_OK || status == TV_E_UNEXPECTED;
        for (int32_t i = 0; i < argc; ++i) {
            tv_variant &v = args[size_t(i)];
            if (v.type != TV_TEXT)
                continue;
            if (ran && v.byref) {
                check(v.v.text != given[size_t(i)]);
                tv_free(v.v.text);
            } else {
                check(v.v.text == given[size_t(i)]);
            }
        }
        check(status == TV_S_OK || result.type == TV_VOID);
        if (status == TV_S_OK && info)
            check(result.type == info->result_type);
        if (result.type == TV_TEXT)
            tv_free(result.v.text);
        check(ran || std::strlen(tv_error_text()) > 0);
        free(tv_take_messages());
    }
    // The next input starts on an empty control.
    check(tv_Clear(c) == TV_S_OK);
    return 0;
}
