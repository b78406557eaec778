// The member table the library hands out, against the control's published member list (copied below as it is
// written there: DISPID, member, kind, arguments and result), and the typed entries it promises.
#include "abi_library.h"

#include <sstream>
#include <vector>

namespace {

struct Published
{
    int Dispid;
    // Dispid holds the number the table entry must carry; each get/put row yields two table
    // entries sharing it.
    const char *Member;
    // Kind is "method", "get", "put" or "get/put"; publishedEntries treats any other word like
    // "get/put".
    const char *Kind;
    // A comma-separated list of "in", "in/out" or "returns" items, or "none". A get/put row holds
    // both halves as "get: ...; put: ...".
    const char *Signature;
};

// clang-format off
const Published kPublished[] = {
    {203, "digitize_Area", "method", "in/out double Area, returns long"},
    {204, "digitize_ContLen", "method", "in/out double Length, returns long"},
    {205, "digitize_Count", "method", "in/out double Count, returns long"},
    {206, "digitize_OpenDwgFile", "method", "returns VARIANT_BOOL"},
    {207, "digitize_BrowseDwgFile", "method", "returns VARIANT_BOOL"},
    {210, "digitize_OpenRefFile", "method", "returns VARIANT_BOOL"},
    {211, "digitize_BrowseRefFile", "method", "returns VARIANT_BOOL"},
    {212, "digitize_Print", "method", "returns long"},
    {213, "digitize_Scale", "method", "returns long"},
    {214, "digitize_SecLen", "method", "in/out double Length, returns long"},
    {215, "digitize_Setup", "method", "returns long"},
    {216, "digitize_Test", "method", "returns VARIANT_BOOL"},
    {217, "digitize_ChangeScale", "method", "in long iUnits, in text sScale, in text sScaleY, in double fFactor, in double fFactorY, returns double"},
    {226, "Append", "method", "in text SRC, in text DwgData"},
    {227, "Clear", "method", "none"},
    {228, "CopyImage", "method", "in long ImageIndex"},
    {231, "Load", "method", "in text DwgData"},
    {240, "Print_Append", "method", "in text DwgData"},
    {241, "Print_Initiate", "method", "none"},
    {242, "Print_Setup", "method", "none"},
    {246, "digitize_ChangeStyle", "method", "in/out long Style"},
    {252, "IsSameDrawingType", "method", "in/out long OldType, returns VARIANT_BOOL"},
    {254, "IsTallyvaneCell", "method", "in text DwgData, in/out long DrawingNo, in/out text CellScale, in/out text FactorString, in/out text CellType, in/out VARIANT_BOOL NewCell, returns VARIANT_BOOL"},
    {257, "ReplaceDrawing", "method", "returns VARIANT_BOOL"},
    {258, "digitize_SelectDrawing", "method", "in/out long Drawing, returns VARIANT_BOOL"},
    {262, "digitize_HelpAbout", "method", "none"},
    {263, "digitize_setVersion", "method", "in text Version, in VARIANT_BOOL Use_XLAM"},
    {264, "AppFile", "get/put", "get: returns text; put: in text value"},
    {265, "HelpFile", "get/put", "get: returns text; put: in text value"},
    {266, "InstallPath", "get/put", "get: returns text; put: in text value"},
    {291, "CellType", "get", "returns text"},
    {290, "CellScale", "get", "returns text"},
    {220, "LineColor", "get", "returns OLE_COLOR"},
    {219, "Factor", "get", "returns double"},
    {209, "DrawingData", "get/put", "get: returns text; put: in text value"},
    {201, "SRC", "get/put", "get: returns text; put: in text value"},
    {202, "digitize_ManageDrawings", "method", "in VARIANT_BOOL NewCell, returns VARIANT_BOOL"},
    {218, "VisibleDrawingIndex", "get/put", "get: returns long; put: in long value"},
    {223, "PathData", "get/put", "get: returns text; put: in text value"},
    {224, "DrawingInfo", "get/put", "get: in long DrawingNo, returns text; put: in long DrawingNo, in text value"},
    {225, "DrawingCount", "get", "returns long"},
    {230, "ManagerDrawingInfo", "get/put", "get: in long DrawingNo, returns text; put: in long DrawingNo, in text value"},
    {232, "ManagerDrawingCount", "get", "returns long"},
    {233, "Manager_Initiate", "method", "none"},
    {234, "Manager_Terminate", "method", "none"},
    {235, "ManagerPathData", "get/put", "get: returns text; put: in text value"},
    {236, "ApplyDefaults", "method", "none"},
    {237, "DefaultData", "get/put", "get: returns text; put: in text value"},
    {238, "VisibleDescription", "get", "in long Index, returns text"},
    {239, "VisibleDrawingName", "get", "in long Index, returns text"},
    {243, "VisibleFullDrawingName", "get", "in long Index, returns text"},
    {245, "CellStyle", "get", "returns long"},
    {247, "NewCell", "get", "returns VARIANT_BOOL"},
    {221, "ShowHints", "get/put", "get: returns VARIANT_BOOL; put: in VARIANT_BOOL value"},
    {222, "DefaultHeader", "get/put", "get: returns text; put: in text value"},
    {208, "Hidden", "get", "in long DrawingNo, returns VARIANT_BOOL"},
    {248, "FastMode", "get", "returns VARIANT_BOOL"},
    {249, "VisibleDrawingCount", "get", "returns long"},
    {250, "UpdateRequired", "get", "returns VARIANT_BOOL"},
    {251, "AbsoluteDrawingIndex", "get", "returns long"},
    {253, "DrawingListItemChange", "get", "returns VARIANT_BOOL"},
    {256, "NewProject", "method", "none"},
    {259, "Units", "get", "returns long"},
    {260, "ClearCells", "method", "none"},
    {261, "AbsoluteFullDrawingName", "get", "in long Index, returns text"},
    {267, "Factory", "get", "returns double"},
    {268, "Scale", "get", "returns text"},
    {269, "ScaleY", "get", "returns text"},
    {270, "CellsLoaded", "method", "none"},
    {271, "FactorString", "get", "returns text"},
    {272, "LastTakeoffInfo", "get/put", "get: returns text; put: in text value"},
    {244, "ExcelVersion", "get/put", "get: returns long; put: in long value"},
    {273, "AutomaticConversion", "get", "returns VARIANT_BOOL"},
    {274, "IsSameScaleType", "get", "in/out long OldType, returns VARIANT_BOOL"},
    {275, "WebShell", "put", "in long value"},
    {276, "XRefSearchPaths", "get/put", "get: in long DrawingNo, returns text; put: in long DrawingNo, in text value"},
    {277, "ResetTabletAction", "method", "none"},
    {278, "AddSelectedCell", "method", "in text SRC"},
};
// clang-format on

struct Arg
{
    std::string Name;
    // A TV_* type code from typeOf, or -1 when the signature word was not recognised.
    int Type;
    // True only for "in/out" arguments; plain "in" arguments are by value.
    bool ByRef;
};

// One member-table entry as the test expects it: dispid, kind as a TV_* code, name, result type
// and arguments in signature order.
struct Expected
{
    int Dispid;
    int Kind;
    std::string Name;
    // Defaults to TV_VOID, so a signature with no "returns" item, such as "in long ImageIndex",
    // expects a void result.
    int Result = TV_VOID;
    std::vector<Arg> Args;
};

// Maps a signature type word to its TV_* code. An unknown word records a non-fatal failure and
// returns -1, which then also fails the comparison with the table.
int typeOf(const std::string &Word)
{
    if (Word == "long")
        return TV_LONG;
    if (Word == "double")
        return TV_DOUBLE;
    if (Word == "VARIANT_BOOL")
        return TV_BOOL;
    if (Word == "text")
        return TV_TEXT;
    if (Word == "OLE_COLOR")
        return TV_COLOR;
    ADD_FAILURE() << "unknown type " << Word;
    return -1;
}

// Strips spaces at both ends only. An all-space string becomes empty: erase(0, npos) clears it,
// and npos + 1 wraps to 0 for the second erase.
std::string trim(std::string S)
{
    S.erase(0, S.find_first_not_of(' '));
    S.erase(S.find_last_not_of(' ') + 1);
    return S;
}

// "in/out double Area, returns long" and the like.
Expected parse(int Dispid, int Kind, const std::string &Name, const std::string &Signature)
{
    // Starts with a void result and no arguments, which is exactly what a "none" signature means.
    Expected e{Dispid, Kind, Name, TV_VOID, {}};
    if (Signature == "none")
        return e;
    std::stringstream items(Signature);
    std::string item;
    // Each comma-separated item is read as three words. "in/out double Area" gives first "in/out",
    // type "double", name "Area". "returns long" leaves name empty.
    while (std::getline(items, item, ',')) {
        std::stringstream words(trim(item));
        std::string first, type, name;
        words >> first >> type >> name;
        // A "returns" item sets the result; every other item appends an argument, so argument
        // order follows the published text position by position.
        if (first == "returns")
            e.Result = typeOf(type);
        else
            e.Args.push_back({name, typeOf(type), first == "in/out"});
    }
    return e;
}

// Expands kPublished in its own row order. A get/put row contributes its get entry and then its
// put entry, and that sequence is what the table's index order must equal.
std::vector<Expected> publishedEntries()
{
    std::vector<Expected> all;
    for (const Published &p : kPublished) {
        const std::string kind = p.Kind, signature = p.Signature;
        if (kind == "method") {
            all.push_back(parse(p.Dispid, TV_METHOD, p.Member, signature));
        } else if (kind == "get") {
            all.push_back(parse(p.Dispid, TV_GET, p.Member, signature));
        } else if (kind == "put") {
            all.push_back(parse(p.Dispid, TV_PUT, p.Member, signature));
        } else {
            // For "get: returns text; put: in text value", substr(5, split - 5) skips the five
            // characters of "get: " and yields "returns text". split + 7 skips "; put: " and
            // yields "in text value".
            const size_t split = signature.find("; put: ");
            all.push_back(parse(p.Dispid, TV_GET, p.Member, signature.substr(5, split - 5)));
            all.push_back(parse(p.Dispid, TV_PUT, p.Member, signature.substr(split + 7)));
        }
    }
    return all;
}

// Index i of the library's table must equal entry i of the expanded list, so a reordering, a
// missing get or put half, or an extra entry fails. Indexes -1 and one past the end must give
// nullptr.
TEST(MemberTable, EveryEntryAsPublishedInTypeLibraryOrder)
{
    const std::vector<Expected> expected = publishedEntries();
    ASSERT_EQ(TV(tv_member_count)(), int(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        const Expected &e = expected[i];
        const tv_member_info_t *m = TV(tv_member_info)(int32_t(i));
        ASSERT_NE(m, nullptr);
        SCOPED_TRACE(e.Name);
        EXPECT_EQ(m->dispid, e.Dispid);
        EXPECT_EQ(m->kind, e.Kind);
        EXPECT_STREQ(m->name, e.Name.c_str());
        EXPECT_EQ(m->result_type, e.Result);
        ASSERT_EQ(m->argc, int(e.Args.size()));
        for (size_t a = 0; a < e.Args.size(); ++a) {
            EXPECT_STREQ(m->args[a].name, e.Args[a].Name.c_str()) << a;
            EXPECT_EQ(m->args[a].type, e.Args[a].Type) << a;
            // byref is compared as non-zero versus zero, so any non-zero flag counts as by
            // reference.
            EXPECT_EQ(m->args[a].byref != 0, e.Args[a].ByRef) << a;
        }
    }
    EXPECT_EQ(TV(tv_member_info)(-1), nullptr);
    EXPECT_EQ(TV(tv_member_info)(int32_t(expected.size())), nullptr);
}

TEST(MemberTable, DispidsRunFrom201To291WithTheirGaps)
{
    // A flag per dispid from 0 to 299. A get/put member's two entries mark the same slot, so only
    // presence is checked here, not how often a dispid occurs.
    std::vector<int> used(300, 0);
    for (int i = 0; i < TV(tv_member_count)(); ++i)
        used[size_t(TV(tv_member_info)(i)->dispid)] = 1;
    for (int d = 190; d < 300; ++d) {
        // The expected gaps are below 201, above 291, 229, 255 and 279 through 289. For example,
        // 280 must be absent, and 290 (CellScale) and 291 (CellType) must be present.
        const bool gap = d < 201 || d > 291 || d == 229 || d == 255 || (d >= 279 && d <= 289);
        EXPECT_EQ(used[size_t(d)], gap ? 0 : 1) << d;
    }
}

// Builds each export name from the entry's kind. A method gets "tv_", a get gets "tv_get_", and
// any other kind gets "tv_put_", so AppFile's put entry must resolve as tv_put_AppFile in the
// loaded library.
TEST(MemberTable, EveryEntryHasItsTypedExport)
{
    for (int i = 0; i < TV(tv_member_count)(); ++i) {
        const tv_member_info_t *m = TV(tv_member_info)(i);
        const std::string prefix = m->kind == TV_METHOD ? "tv_" : m->kind == TV_GET ? "tv_get_" : "tv_put_";
        EXPECT_NE(dlsym(tvabi::Library(), (prefix + m->name).c_str()), nullptr) << prefix + m->name;
    }
}

// The names are Itanium C++ ABI mangled symbols looked up in the loaded library. The first two
// must resolve and the last two must not, so this test depends on that mangling scheme.
TEST(MemberTable, OnlyTheInterfacesAreExported)
{
    // The C++ face is there (its constructor and type information); the form and the layers below are not.
    EXPECT_NE(dlsym(tvabi::Library(), "_ZN14TITallyvane_IFC1Ev"), nullptr);
    EXPECT_NE(dlsym(tvabi::Library(), "_ZTI14IITallyvane_IF"), nullptr);
    EXPECT_EQ(dlsym(tvabi::Library(), "_ZNK17TTallyvane_IF_Adv5UnitsEv"), nullptr);
    EXPECT_EQ(dlsym(tvabi::Library(), "_Z15InstallCrashLogRK7QString"), nullptr);
}

// Case is ignored, but the name must otherwise match whole. A prefix ("Unit"), a trailing space,
// an empty text and a null pointer all give -1.
TEST(MemberTable, FindMemberIgnoresCase)
{
    const struct
    {
        const char *Name;
        int Dispid;
    } cases[] = {
        {"Units", 259},         {"units", 259},          {"DIGITIZE_AREA", 203}, {"src", 201},
        {"IsTallyvaneCell", 254}, {"webshell", 275},     {"Unit", -1},           {"", -1},
        {"digitize_Area ", -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TV(tv_find_member)(c.Name), c.Dispid) << c.Name;
    EXPECT_EQ(TV(tv_find_member)(nullptr), -1);
}

} // namespace
