/*
 * Checks the helpers that cut comma- and other separator-delimited records apart and build file,
 * drawing and font texts from their parts. The split helpers work on a QString held by the caller:
 * each call returns one field and leaves the rest in that string, so repeated calls walk a record
 * from left to right. Most tests run a table of cases and print the input on failure. The font
 * tests write a QFont and its extras to a field list and read them back, checking the defaults
 * taken for fields that are empty or out of range.
 */
#include "core/text_fields.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Each call cuts at the first comma, so "a,,b" gives "a", then an empty field between the two
// commas, then "b". Once the text is empty, further calls keep returning an empty string.
TEST(TextFields, SplitCommaConsumesFieldsFromTheLeft)
{
    QString t = QStringLiteral("a,,b");
    EXPECT_EQ(SplitComma(t), QStringLiteral("a"));
    EXPECT_EQ(SplitComma(t), QString());
    EXPECT_EQ(SplitComma(t), QStringLiteral("b"));
    EXPECT_TRUE(t.isEmpty());
    EXPECT_EQ(SplitComma(t), QString());

    t = QStringLiteral("abc");
    EXPECT_EQ(SplitComma(t), QStringLiteral("abc"));
    EXPECT_TRUE(t.isEmpty());

    // The other separators keep the same contract, cutting at the first separator only. A lone
    // separator gives an empty field and an empty rest, and an empty input does the same.
    struct Case
    {
        QString (*split)(QString &);
        const char *text;
        const char *field;
        const char *rest;
    } cases[] = {
        {SplitEquals, "k=v=w", "k", "v=w"}, {SplitTab, "a\tb", "a", "b"}, {SplitBar, "job|loc|3", "job", "loc|3"},
        {SplitDot, "1.2.3", "1", "2.3"},    {SplitBar, "|", "", ""},      {SplitDot, "", "", ""},
    };
    for (const Case &c : cases) {
        QString text = QString::fromLatin1(c.text);
        EXPECT_EQ(c.split(text), QString::fromLatin1(c.field)) << c.text;
        EXPECT_EQ(text, QString::fromLatin1(c.rest)) << c.text;
    }
}

// The split here is at the last comma: the returned part is everything before it, and the tail
// stays in the text. With no comma, the whole text is returned and the text is left empty.
TEST(TextFields, SplitLastCommaTakesTheLastComma)
{
    QString t = QStringLiteral("x,y,z");
    EXPECT_EQ(SplitLastComma(t), QStringLiteral("x,y"));
    EXPECT_EQ(t, QStringLiteral("z"));
    t = QStringLiteral("x");
    EXPECT_EQ(SplitLastComma(t), QStringLiteral("x"));
    EXPECT_TRUE(t.isEmpty());
    t = QString();
    EXPECT_EQ(SplitLast(t, QLatin1Char(';')), QString());
    // A long tail is kept whole.
    const QString tail(1200, QLatin1Char('q'));
    t = QStringLiteral("head,") + tail;
    EXPECT_EQ(SplitLastComma(t), QStringLiteral("head"));
    EXPECT_EQ(t, tail);
}

// The key is the part before the first '='; anything after it, further '=' signs included, becomes
// rest. The last two comma fields of the key after the name give first and second, read from the
// right. A field that is not an integer in range, such as "x" or 99999999999, is still taken off
// the name but leaves its default: 0 for first and -1 for second.
TEST(TextFields, ParseKeyStringReadsNumbersFromTheRight)
{
    struct Case
    {
        const char *line;
        const char *name;
        int first;
        int second;
        const char *rest;
    } cases[] = {
        {"C:\\a,b.pdf,2,0=rest", "C:\\a,b.pdf", 2, 0, "rest"},
        {"plan.tif=x", "plan.tif", 0, -1, "x"},
        {"plan.tif,7", "plan.tif", 0, 7, ""},
        {"plan.tif,x,y=1,2", "plan.tif", 0, -1, "1,2"},
        {"plan.tif,,=", "plan.tif", 0, -1, ""},
        {",3,4=a=b", "", 3, 4, "a=b"},
        {"", "", 0, -1, ""},
        {"p,99999999999,1", "p", 0, 1, ""}, // out of range is not an integer
    };
    for (const Case &c : cases) {
        QString name, rest;
        // Starting both numbers at 42 shows that every call writes both of them, including their
        // defaults.
        int first = 42, second = 42;
        ParseKeyString(QString::fromLatin1(c.line), name, rest, first, second);
        EXPECT_EQ(name, QString::fromLatin1(c.name)) << c.line;
        EXPECT_EQ(first, c.first) << c.line;
        EXPECT_EQ(second, c.second) << c.line;
        EXPECT_EQ(rest, QString::fromLatin1(c.rest)) << c.line;
    }
}

// Only an exact "\r\n" at the end is removed, and just one pair of it; a lone '\n' or '\r' stays.
TEST(TextFields, StripTrailingCRLFRemovesOnePair)
{
    EXPECT_EQ(StripTrailingCRLF(QStringLiteral("a\n")), QStringLiteral("a\n"));
    EXPECT_EQ(StripTrailingCRLF(QStringLiteral("a\r\n\r\n")), QStringLiteral("a\r\n"));
    EXPECT_EQ(StripTrailingCRLF(QStringLiteral("a\r")), QStringLiteral("a\r"));
    EXPECT_EQ(StripTrailingCRLF(QString()), QString());
}

// The value is rounded to the given number of significant digits and written in fixed notation,
// padded with zeros: -1 to 4 digits is "-1.000". The cases fit ties going to the even digit:
// 125000 to 2 digits gives 120000, while 99995 to 4 carries up to 100000. Infinity gives "0.0".
TEST(TextFields, FormatSignificant)
{
    struct Case
    {
        double value;
        int digits;
        std::string text;
    } cases[] = {
        {1234.5678, 4, "1235"}, {0.012345, 2, "0.012"}, {-1, 4, "-1.000"}, {123456, 2, "120000"},
        {0, 4, "0.000"},        {125000, 2, "120000"},  {1e20, 12, "100000000000000000000"},
        {std::numeric_limits<double>::infinity(), 2, "0.0"},
        {-98765, 3, "-98800"},  {99960, 4, "99960"},    {99995, 4, "100000"},
        {999999999999991996.5, 4, "1000000000000000000"}, {1e18, 4, "1000000000000000000"},
        {-1.5e300, 2, "-15" + std::string(299, '0')},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FormatSignificant(c.value, c.digits), QString::fromStdString(c.text)) << c.value << " " << c.digits;
    // A text written reads back to a value that writes the same text.
    for (const double v : {999999999999991996.5, 1e18, 123456789e10, -4.2e25, 7.77e200}) {
        const QString once = FormatSignificant(v, 4);
        EXPECT_EQ(FormatSignificant(once.toDouble(), 4), once) << v;
    }
    // Zero significant digits is rejected with EAssertionFailed.
    EXPECT_THROW(FormatSignificant(1, 0), EAssertionFailed);
}

// " - Page N" goes before the extension of the last path part only; a dot in a folder name does
// not count as an extension. With no extension, the page is appended at the end.
TEST(TextFields, PagedFileNameInsertsThePageBeforeTheExtension)
{
    struct Case
    {
        const char *file;
        int page;
        const char *paged;
    } cases[] = {
        {"C:\\Plans\\A.1.tif", 3, "C:\\Plans\\A.1 - Page 3.tif"},
        {"plan", 0, "plan - Page 0"},
        {"/srv/a.b/plan", 2, "/srv/a.b/plan - Page 2"}, // a dot in a folder is no extension
        {"C:\\x.y\\plan.pdf", 12, "C:\\x.y\\plan - Page 12.pdf"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PagedFileName(QString::fromLatin1(c.file), c.page), QString::fromLatin1(c.paged)) << c.file;
}

// A drawing is named with its page, except a DXF or DWG file, which has none ("Page 0" told nothing).
TEST(TextFields, ADrawingsNameCarriesAPageOnlyWhereItsFileHasPages)
{
    const struct
    {
        const char *file;
        int page;
        const char *name;
    } cases[] = {
        {"/plans/a.tif", 1, "/plans/a.tif, Page 1"},
        {"/plans/house.pdf", 2, "/plans/house.pdf, Page 2"},
        {"/plans/sheets.dwf", 3, "/plans/sheets.dwf, Page 3"}, // a DWF's pages are its sheets
        {"/plans/plot.plt", 2, "/plans/plot.plt, Page 2"},     // a plot file holds pages too
        {"/plans/floor-cm.dxf", 0, "/plans/floor-cm.dxf"},
        {"/plans/FLOOR.DWG", 1, "/plans/FLOOR.DWG"},
        {"C:\\jobs\\a.dxf.bak\\plan.tif", 1, "C:\\jobs\\a.dxf.bak\\plan.tif, Page 1"},
    };
    // The check looks at the file's own extension, in any case. A ".dxf" that appears inside a
    // folder name still gets a page.
    for (const auto &c : cases)
        EXPECT_EQ(DrawingPageName(QString::fromLatin1(c.file), c.page).toStdString(), c.name);
}

// Only the whole last extension counts, in any case. dwg, dxf, hpgl, hpgl2, spl and plt give
// qzft_CAD, pdf gives qzft_PDF and dwf gives qzft_CAD2. Prefixes such as ".dw", longer extensions
// such as ".dwfx", a bare dot, or a CAD name in a folder all fall to qzft_LEAD.
TEST(TextFields, GetFileTypeComparesWholeExtensions)
{
    struct Case
    {
        const char *file;
        TqzFileType type;
    } cases[] = {
        {"PLAN.DWG", qzft_CAD},      {"plan.Pdf", qzft_PDF},     {"plan.dwf", qzft_CAD2},
        {"plan.tif", qzft_LEAD},     {"plan", qzft_LEAD},        {"a.dxf", qzft_CAD},
        {"a.HPGL2", qzft_CAD},       {"a.hpgl", qzft_CAD},       {"a.spl", qzft_CAD},
        {"a.plt", qzft_CAD},         {"plan.h", qzft_LEAD},      {"plan.d", qzft_LEAD},
        {"plan.dw", qzft_LEAD},      {"plan.pd", qzft_LEAD},     {"plan.dwfx", qzft_LEAD},
        {"plan.", qzft_LEAD},        {"C:\\a.dwg\\plan", qzft_LEAD}, {"plan.dwg.tif", qzft_LEAD},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GetFileType(QString::fromLatin1(c.file)), c.type) << c.file;
}

// The results fit the square root of 8323072 over the size, rounded to two places and capped at 3.
// A quarter of that size gives 0.5, a third gives 0.577, written as 0.58. Zero and negative sizes
// also give the cap.
TEST(TextFields, MaxPageZoom)
{
    EXPECT_EQ(MaxPageZoom(8323072), 1);
    EXPECT_EQ(MaxPageZoom(1000), 3);
    EXPECT_EQ(MaxPageZoom(8323072 * 4), 0.5);
    EXPECT_EQ(MaxPageZoom(8323072 * 3), 0.58);
    EXPECT_EQ(MaxPageZoom(0), 3);
    EXPECT_EQ(MaxPageZoom(-5), 3);
}

// Values 0 to 3 pass through unchanged. With bit 4 set the result is 4, and with bit 8 set it is
// 8, whatever lower bits are set as well.
TEST(TextFields, FontStyleToGdiPlus)
{
    const int cases[][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {7, 4}, {8, 8}, {15, 8}};
    for (const auto &c : cases)
        EXPECT_EQ(FontStyleToGdiPlus(c[0]), c[1]) << c[0];
}

// The fields are read in order: charset, colour, an unnamed field, family, orientation, pitch,
// point size, then bold, italic, underline and strike-out. A pitch of 2 makes the font
// fixed-pitch. Writing back gives the same text.
TEST(TextFields, FontTextRoundTrips)
{
    QFont f;
    TFontExtras e;
    StringToFont(f, QStringLiteral("1,255,-16,Arial,0,0,12,1,0,0,0"), &e);
    EXPECT_EQ(f.family(), QStringLiteral("Arial"));
    EXPECT_EQ(f.pointSize(), 12);
    EXPECT_TRUE(f.bold());
    EXPECT_FALSE(f.italic());
    EXPECT_EQ(e.Color, 255);
    EXPECT_EQ(FontToString(f, e), QStringLiteral("1,255,-16,Arial,0,0,12,1,0,0,0"));

    const QString other = QStringLiteral("0,16711680,-13,Courier New,900,2,10,0,1,1,1");
    StringToFont(f, other, &e);
    EXPECT_EQ(e.Charset, 0);
    EXPECT_EQ(e.Color, 0xFF0000);
    EXPECT_EQ(e.Orientation, 900);
    EXPECT_TRUE(f.fixedPitch());
    EXPECT_EQ(FontToString(f, e), other);
}

// Only the exact text "1" sets a style. An empty field, "yes", 2 and -1 all clear it.
TEST(TextFields, StringToFontSetsEachStyleFromItsField)
{
    struct Case
    {
        const char *text;
        bool bold, italic, underline, strikeOut;
    } cases[] = {
        {"1,255,-16,Arial,0,0,12,0,0,0,0", false, false, false, false},
        {"1,255,-16,Arial,0,0,12,1,1,1,1", true, true, true, true},
        {"1,255,-16,Arial,0,0,12,0,1,0,1", false, true, false, true},
        {"1,255,-16,Arial,0,0,12,,,,", false, false, false, false},
        {"1,255,-16,Arial,0,0,12,yes,2,-1,1", false, false, false, true},
    };
    for (const Case &c : cases) {
        // Start from every style set: clearing must not depend on the font's previous state.
        QFont f;
        f.setBold(true);
        f.setItalic(true);
        f.setUnderline(true);
        f.setStrikeOut(true);
        StringToFont(f, QString::fromLatin1(c.text));
        EXPECT_EQ(f.bold(), c.bold) << c.text;
        EXPECT_EQ(f.italic(), c.italic) << c.text;
        EXPECT_EQ(f.underline(), c.underline) << c.text;
        EXPECT_EQ(f.strikeOut(), c.strikeOut) << c.text;
    }
}

// A bad field falls back to a default: charset 1, colour 255, size 12. Charset 300 and pitch 7 are
// replaced, while charset 2 and pitch 1 are kept. A colour past the int range is replaced, but
// -16777208 is kept. Sizes 0, -4 and 99999 become 12, while 1000 is kept. Bold ends cleared in
// every case.
TEST(TextFields, StringToFontTakesDefaultsForBadFields)
{
    struct Case
    {
        const char *text;
        int charset;
        TColor color;
        int size;
        const char *name;
        int pitch;
    } cases[] = {
        {"", 1, 255, 12, "", 0},
        {"x,y,z,Arial,q,w,e", 1, 255, 12, "Arial", 0},
        {"300,-16777208,-16,Arial,0,7,0", 1, -16777208, 12, "Arial", 0},
        {"2,99999999999,0,Arial,0,1,-4", 2, 255, 12, "Arial", 1},
        {"1,0,0,Arial,0,0,99999", 1, 0, 12, "Arial", 0},
        {"1,0,0,Arial,0,0,1000", 1, 0, 1000, "Arial", 0},
    };
    for (const Case &c : cases) {
        QFont f;
        TFontExtras e;
        // Setting 77 first shows the charset is always written, even when the text is empty.
        e.Charset = 77;
        StringToFont(f, QString::fromLatin1(c.text), &e);
        EXPECT_EQ(e.Charset, c.charset) << c.text;
        EXPECT_EQ(e.Color, c.color) << c.text;
        EXPECT_EQ(e.Pitch, c.pitch) << c.text;
        EXPECT_EQ(f.pointSize(), c.size) << c.text;
        EXPECT_EQ(f.family(), QString::fromLatin1(c.name)) << c.text;
        EXPECT_FALSE(f.bold()) << c.text;
    }
}

// The family is written without quoting, so its comma splits the name on reading. Every later
// field then moves one place along, and the point size is read from the wrong field.
TEST(TextFields, FontNameWithACommaShiftsTheFields)
{
    QFont f;
    f.setFamily(QStringLiteral("A,B"));
    f.setPointSize(10);
    const QString text = FontToString(f);
    QFont back;
    StringToFont(back, text);
    EXPECT_EQ(back.family(), QStringLiteral("A"));
    EXPECT_NE(back.pointSize(), 10);
}

// The vector flag matters only for type 5, where it gives "Vector PDF". Types outside the known
// ones, including -1 and 8, give "Unknown".
TEST(TextFields, ViewerTypeName)
{
    struct Case
    {
        int type;
        bool vector;
        const char *name;
    } cases[] = {
        {0, false, "Default"}, {1, false, "Raster"},     {2, true, "Acrobat"},     {3, false, "CAD"},
        {4, false, "Unknown"}, {5, false, "PDF"},        {5, true, "Vector PDF"},  {6, false, "Unknown"},
        {7, false, "Raster (PDF)"}, {8, true, "Unknown"}, {-1, false, "Unknown"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ViewerTypeName(c.type, c.vector), QString::fromLatin1(c.name)) << c.type;
}

} // namespace
