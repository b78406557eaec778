// Values across the C interface: VARIANT_BOOL, in/out arguments, long and bad texts, null pointers and misuse.
#include "abi_library.h"

#include <QString>

#include <cstring>
#include <vector>

using namespace tvabi;

namespace {

class Conversions : public ControlTest
{
protected:
    std::string appFile()
    {
        char *text = nullptr;
        EXPECT_EQ(TV(tv_get_AppFile)(C, &text), TV_S_OK);
        return Take(text);
    }
};

TEST_F(Conversions, AnyNonZeroBoolReadsTrueAndTrueGoesOutAsMinusOne)
{
    const int16_t values[] = {2, -1, 1, 0, int16_t(0x8000), 0};
    for (int16_t v : values) {
        SCOPED_TRACE(v);
        // The typed entry.
        ASSERT_EQ(TV(tv_put_ShowHints)(C, v), TV_S_OK);
        int16_t hints = 7;
        ASSERT_EQ(TV(tv_get_ShowHints)(C, &hints), TV_S_OK);
        EXPECT_EQ(hints, v ? -1 : 0);
        // tv_invoke, from the other side.
        tv_variant in = Bool(int16_t(v ? 0 : 3));
        ASSERT_EQ(TV(tv_invoke)(C, 221, TV_PUT, &in, 1, nullptr), TV_S_OK);
        tv_variant out{};
        ASSERT_EQ(TV(tv_invoke)(C, 221, TV_GET, nullptr, 0, &out), TV_S_OK);
        EXPECT_EQ(out.type, TV_BOOL);
        EXPECT_EQ(out.v.b, v ? 0 : -1);
    }
    // A member that answers True.
    int16_t result = 0;
    ASSERT_EQ(TV(tv_digitize_OpenRefFile)(C, &result), TV_S_OK);
    EXPECT_EQ(result, -1);
    tv_variant out{};
    ASSERT_EQ(TV(tv_invoke)(C, 211, TV_METHOD, nullptr, 0, &out), TV_S_OK);
    EXPECT_EQ(out.type, TV_BOOL);
    EXPECT_EQ(out.v.b, -1);
}

TEST_F(Conversions, IsTallyvaneCellAnsweringFalseLeavesItsOutputsAsPassed)
{
    // Stored texts of other products (a text without the marker counts as ours).
    const char *notOurs[] = {"//Drawing Data//\r\n1,S=1,s,96,4,XL\r\n2,A1=1\r\n",
                             "Walls\r\n//Drawing Data//\r\n1,Sheet1=1,1/4\",48,4,ZZ\r\n"};
    for (const char *text : notOurs) {
        SCOPED_TRACE(text);
        char scale[] = "1/8\"", factor[] = "96.0000", type[] = "Area";
        char *pScale = scale, *pFactor = factor, *pType = type;
        int32_t drawing = 5;
        int16_t newCell = 2, result = 9;
        ASSERT_EQ(TV(tv_IsTallyvaneCell)(C, text, &drawing, &pScale, &pFactor, &pType, &newCell, &result), TV_S_OK);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(drawing, 5);
        EXPECT_EQ(newCell, 2); // unchanged: the caller's own value
        // New texts, equal to what went in; the caller's own are untouched.
        EXPECT_NE(pScale, scale);
        EXPECT_EQ(Take(pScale), "1/8\"");
        EXPECT_EQ(Take(pFactor), "96.0000");
        EXPECT_EQ(Take(pType), "Area");
        EXPECT_STREQ(scale, "1/8\"");

        tv_variant args[] = {Text(text), Long(5, true), Text("1/8\"", true), Text("96.0000", true),
                             Text("Area", true), Bool(0, true)};
        tv_variant out{};
        ASSERT_EQ(TV(tv_invoke)(C, 254, TV_METHOD, args, 6, &out), TV_S_OK);
        EXPECT_EQ(out.v.b, 0);
        EXPECT_EQ(args[1].v.l, 5);
        EXPECT_EQ(Take(args[2].v.text), "1/8\"");
        EXPECT_EQ(Take(args[3].v.text), "96.0000");
        EXPECT_EQ(Take(args[4].v.text), "Area");
        EXPECT_EQ(args[5].v.b, 0);
    }
}

// A text of Units UTF-16 units, half of them in pairs for characters outside the Basic Multilingual Plane.
std::string wideText(int Units)
{
    QString s;
    s.reserve(Units);
    const char32_t pair[] = {U'\U0001F4D0', U'\U00020BB7'}; // a triangular ruler, a CJK ideograph
    for (int i = 0; s.size() + 2 <= Units; ++i)
        s += (i % 2 == 0) ? QString::fromUcs4(&pair[(i / 2) % 2], 1) : QStringLiteral("\u00e9");
    while (s.size() < Units)
        s += QLatin1Char('x');
    return s.toStdString();
}

TEST_F(Conversions, LongTextsComeBackWhole)
{
    const std::string wide = wideText(32760);
    ASSERT_EQ(QString::fromStdString(wide).size(), 32760);
    const std::string huge(10 * 1024 * 1024, 'a');
    for (const std::string *text : {&wide, &huge}) {
        ASSERT_EQ(TV(tv_put_AppFile)(C, text->c_str()), TV_S_OK);
        EXPECT_TRUE(appFile() == *text);
        tv_variant in = Text(text->c_str());
        ASSERT_EQ(TV(tv_invoke)(C, 264, TV_PUT, &in, 1, nullptr), TV_S_OK);
        tv_variant out{};
        ASSERT_EQ(TV(tv_invoke)(C, 264, TV_GET, nullptr, 0, &out), TV_S_OK);
        ASSERT_EQ(out.type, TV_TEXT);
        EXPECT_TRUE(Take(out.v.text) == *text);
    }
    // A 10 MB text without the marker is recognised as one of ours, with nothing in it.
    int32_t drawing = 0;
    char *scale = nullptr, *factor = nullptr, *type = nullptr;
    char empty[] = "";
    scale = factor = type = empty;
    int16_t newCell = 0, result = 1;
    ASSERT_EQ(TV(tv_IsTallyvaneCell)(C, huge.c_str(), &drawing, &scale, &factor, &type, &newCell, &result), TV_S_OK);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(Messages(), "");
    TV(tv_free)(scale);
    TV(tv_free)(factor);
    TV(tv_free)(type);
}

TEST_F(Conversions, TextsThatAreNotUtf8AreRefusedAndChangeNothing)
{
    ASSERT_EQ(TV(tv_put_AppFile)(C, "/opt/tallyvane/TallyvaneXL.so"), TV_S_OK);
    const char *bad[] = {
        "\xC0\xAF",         // overlong "/"
        "\xE0\x80\xAF",     // overlong in three bytes
        "\xED\xA0\x80",     // a surrogate
        "\xF4\x90\x80\x80", // above U+10FFFF
        "\xE2\x82",         // cut short at the end
        "ab\x80" "cd",      // a lone continuation byte
        "\xFF",             // never in UTF-8
        "\xC3(",            // a lead byte without its continuation
        // The same faults behind runs of ASCII, which are read eight bytes at a time.
        "abcdefgh\x80",
        "abcdefghijk\xC0\xAF",
        "0123456789abcdef\xE2\x82",
        "0123456789abcdefghijklm\xED\xA0\x80xyz",
    };
    for (const char *text : bad) {
        SCOPED_TRACE(testing::PrintToString(std::string(text)));
        EXPECT_EQ(TV(tv_put_AppFile)(C, text), TV_E_INVALIDARG);
        EXPECT_STRNE(TV(tv_error_text)(), "");
        tv_variant in = Text(text);
        EXPECT_EQ(TV(tv_invoke)(C, 264, TV_PUT, &in, 1, nullptr), TV_E_INVALIDARG);
        char buffer[64];
        std::strcpy(buffer, text);
        char *p = buffer;
        int32_t drawing = 0;
        int16_t newCell = 0, result = 0;
        char ok[] = "";
        char *q = ok, *r = ok;
        EXPECT_EQ(TV(tv_IsTallyvaneCell)(C, "Walls", &drawing, &p, &q, &r, &newCell, &result), TV_E_INVALIDARG);
        EXPECT_EQ(p, buffer); // refused before anything ran: the in/out texts are the caller's still
    }
    EXPECT_EQ(appFile(), "/opt/tallyvane/TallyvaneXL.so");
    // Valid texts of every length of sequence pass.
    ASSERT_EQ(TV(tv_put_AppFile)(C, "/\xC3\xA9/\xE2\x82\xAC/\xF0\x9F\x93\x90"), TV_S_OK);
    EXPECT_EQ(appFile(), "/\xC3\xA9/\xE2\x82\xAC/\xF0\x9F\x93\x90");
    ASSERT_EQ(TV(tv_put_AppFile)(C, "/opt/tallyvane/\xC3\xA9t\xC3\xA9/plans-and-sections/\xE2\x82\xAC.so"), TV_S_OK);
    EXPECT_EQ(appFile(), "/opt/tallyvane/\xC3\xA9t\xC3\xA9/plans-and-sections/\xE2\x82\xAC.so");
}

TEST_F(Conversions, LongTextsAreCheckedForUtf8WhereverTheirCharactersFall)
{
    // Texts of a hundred bytes and more are checked 64 bytes at a time, a sequence from its first byte: each
    // character or fault at every place of the first chunks (alone, repeated across their edges, and ending the
    // text), through DefaultData, which hands a text it took back as it came.
    const struct
    {
        const char *name;
        std::string piece;
        bool valid;
    } cases[] = {
        {"two-byte character", "\xC3\xA9", true},
        {"three-byte character", "\xE2\x82\xAC", true},
        {"four-byte character", "\xF0\x9F\x93\x90", true},
        {"lowest three-byte character", "\xE0\xA0\x80", true},
        {"highest character", "\xF4\x8F\xBF\xBF", true},
        {"overlong form", "\xE0\x80\xAF", false},
        {"overlong in two bytes", "\xC1\xBF", false},
        {"a surrogate", "\xED\xA0\x80", false},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false},
        {"cut short", "\xF0\x9F\x93", false},
        {"a lone continuation byte", "\x80", false},
        {"a continuation byte after a character", "\xC3\xA9\x80", false},
        {"never in UTF-8", "\xFF", false},
        {"a lead byte before ASCII", "\xC3(", false},
    };
    const std::string after = "\xC3\xA9" + std::string(100, 'y') + "\xF0\x9F\x93\x90" + std::string(100, 'z');
    std::string kept = "Kept\r\n";
    ASSERT_EQ(TV(tv_put_DefaultData)(C, kept.c_str()), TV_S_OK);
    for (const auto &c : cases) {
        for (const int times : {1, 30}) {
            for (const bool atEnd : {false, true}) {
                for (size_t before = 0; before < 192; ++before) {
                    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(times) + " times, " +
                                 std::to_string(before) + " bytes before" + (atEnd ? " at the end" : ""));
                    std::string text(before + (atEnd ? 64 : 0), 'x');
                    for (int i = 0; i < times; ++i)
                        text += c.piece;
                    if (!atEnd)
                        text += after;
                    tv_variant in = Text(text.c_str());
                    ASSERT_EQ(TV(tv_invoke)(C, 237, TV_PUT, &in, 1, nullptr), c.valid ? TV_S_OK : TV_E_INVALIDARG);
                    if (c.valid)
                        kept = text;
                    tv_variant out{};
                    ASSERT_EQ(TV(tv_invoke)(C, 237, TV_GET, nullptr, 0, &out), TV_S_OK);
                    EXPECT_TRUE(Take(out.v.text) == kept);
                }
            }
        }
    }
}

TEST_F(Conversions, NullPointersAreRefused)
{
    int32_t units = 0;
    EXPECT_EQ(TV(tv_get_Units)(nullptr, &units), TV_E_POINTER);
    EXPECT_EQ(TV(tv_create)(nullptr), TV_E_POINTER);
    EXPECT_EQ(TV(tv_release)(nullptr), TV_E_POINTER);
    EXPECT_EQ(TV(tv_put_AppFile)(C, nullptr), TV_E_POINTER);
    EXPECT_EQ(TV(tv_Append)(C, "A1", nullptr), TV_E_POINTER);
    EXPECT_EQ(TV(tv_digitize_ChangeStyle)(C, nullptr), TV_E_POINTER);
    char *none = nullptr;
    int32_t drawing = 0;
    int16_t newCell = 0, result = 0;
    char ok[] = "";
    char *q = ok;
    EXPECT_EQ(TV(tv_IsTallyvaneCell)(C, "Walls", &drawing, &none, &q, &q, &newCell, &result), TV_E_POINTER);
    EXPECT_EQ(TV(tv_invoke)(nullptr, 259, TV_GET, nullptr, 0, nullptr), TV_E_POINTER);
    EXPECT_EQ(TV(tv_invoke)(C, 264, TV_PUT, nullptr, 1, nullptr), TV_E_POINTER);
    tv_variant nullText = Text(nullptr);
    EXPECT_EQ(TV(tv_invoke)(C, 264, TV_PUT, &nullText, 1, nullptr), TV_E_POINTER);
    EXPECT_STRNE(TV(tv_error_text)(), "");
    // No result wanted: the call still runs.
    EXPECT_EQ(TV(tv_get_Units)(C, nullptr), TV_S_OK);
    EXPECT_EQ(TV(tv_invoke)(C, 259, TV_GET, nullptr, 0, nullptr), TV_S_OK);
    EXPECT_STREQ(TV(tv_error_text)(), "");
}

TEST_F(Conversions, WrongMembersCountsAndTypesAreRefused)
{
    tv_variant text = Text("x"), lng = Long(1), dbl = Double(1), byrefLong = Long(1, true), col = Color(1);
    tv_variant two[] = {Long(1), Text("x")};
    tv_variant bogus{};
    bogus.type = 9;
    const struct
    {
        int32_t Dispid, Kind;
        tv_variant *Args;
        int32_t Argc;
        int32_t Status;
    } cases[] = {
        {229, TV_METHOD, nullptr, 0, TV_E_MEMBERNOTFOUND},   // a gap
        {255, TV_GET, nullptr, 0, TV_E_MEMBERNOTFOUND},      // a gap
        {285, TV_GET, nullptr, 0, TV_E_MEMBERNOTFOUND},      // a gap
        {200, TV_METHOD, nullptr, 0, TV_E_MEMBERNOTFOUND},   // below the first
        {292, TV_METHOD, nullptr, 0, TV_E_MEMBERNOTFOUND},   // beyond the last
        {-7, TV_GET, nullptr, 0, TV_E_MEMBERNOTFOUND},
        {259, TV_PUT, &lng, 1, TV_E_MEMBERNOTFOUND},         // Units has no put
        {275, TV_GET, nullptr, 0, TV_E_MEMBERNOTFOUND},      // WebShell has no get
        {259, TV_METHOD, nullptr, 0, TV_E_MEMBERNOTFOUND},   // a property is no method
        {259, 3, nullptr, 0, TV_E_MEMBERNOTFOUND},           // no such kind
        {259, TV_GET, &lng, 1, TV_E_BADPARAMCOUNT},
        {226, TV_METHOD, &text, 1, TV_E_BADPARAMCOUNT},
        {224, TV_PUT, two, 1, TV_E_BADPARAMCOUNT},
        {264, TV_PUT, nullptr, 0, TV_E_BADPARAMCOUNT},
        {264, TV_PUT, &lng, 1, TV_E_TYPEMISMATCH},           // a long for a text
        {218, TV_PUT, &dbl, 1, TV_E_TYPEMISMATCH},           // a double for a long
        {218, TV_PUT, &col, 1, TV_E_TYPEMISMATCH},           // a colour for a long
        {218, TV_PUT, &byrefLong, 1, TV_E_TYPEMISMATCH},     // by reference where the value goes in
        {246, TV_METHOD, &lng, 1, TV_E_TYPEMISMATCH},        // by value where it is in/out
        {218, TV_PUT, &bogus, 1, TV_E_TYPEMISMATCH},
    };
    int32_t before = 0;
    ASSERT_EQ(TV(tv_get_VisibleDrawingIndex)(C, &before), TV_S_OK);
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Dispid << "/" << c.Kind << "/" << c.Argc);
        tv_variant out = Long(77);
        EXPECT_EQ(TV(tv_invoke)(C, c.Dispid, c.Kind, c.Args, c.Argc, &out), c.Status);
        EXPECT_EQ(out.type, TV_VOID);
        EXPECT_STRNE(TV(tv_error_text)(), "");
    }
    int32_t after = 0;
    ASSERT_EQ(TV(tv_get_VisibleDrawingIndex)(C, &after), TV_S_OK);
    EXPECT_EQ(after, before);
}

} // namespace
