// Page content to vector entities: each operator, the page frame, colours, text anchors, layers and faults.
#include "viewers/pdf_parser.h"

#include "fixtures/pdf_writer.h"

#include <QPainter>
#include <QPdfWriter>
#include <QBuffer>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// Drives TPDFParser directly: each case sets the page string, resolution, page dictionary and
// layer count, calls Parse, and copies the entities, error text, layer string and frame size into
// Parsed. Describe and DescribeLayer turn layer 1 into text such as "Poly M 0 792, L 100 792", so
// a whole case compares as one string and a mismatch shows every vertex. Most cases use the cached
// FontPage letter page, and its 792-unit height shows in the expected values: content Y 0 lands at
// 792 and Y 100 at 692, so the frame's Y runs downward. Pages built with PdfFixtureWriter and one
// written by QPdfWriter cover crop boxes, rotation, resource colour spaces and real writer output.
struct Parsed
{
    // Indexed by layer. The tests read index 1, and index 0 is expected to stay empty when no
    // layers are selected.
    TNXWPDFEntityArrayByLayer Entities;
    QString Error;
    // The marked-content test expects "," when the page defines no groups.
    QString LayerString;
    // Frame size in pixels at the parse resolution: the letter page gives 612 by 792 at 72 dpi and
    // 1224 by 1584 at 144 dpi.
    int MaxX = 0, MaxY = 0;
};

// A letter page whose resources hold the fonts /F1 and /F2: Tf selects only fonts the page has.
PdfObject FontPage()
{
    // The immediately invoked lambda builds the document once per process, and every later call
    // shares it; code and text receive the load's status and are not read here.
    static const std::shared_ptr<PdfDocument> doc = [] {
        tvxltest::PdfFixtureWriter w;
        w.AddPage("", "0 0 612 792",
                  "/Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> "
                  "/F2 << /Type /Font /Subtype /Type1 /BaseFont /Courier >> >> >>");
        int code = 0;
        QString text;
        return std::shared_ptr<PdfDocument>(PdfDocument::LoadFromMemory(w.Finish(), QByteArray(), &code, &text));
    }();
    // If loading failed, an empty PdfObject is returned, and the parser then sees no page
    // resources.
    return doc ? doc->Page(1) : PdfObject();
}

// Two layers by default, so that indexes 0 and 1 both exist in the result.
Parsed ParseContent(const QByteArray &content, double dpi = 72, const PdfObject &page = FontPage(),
                    int layers = 2)
{
    TPDFParser p;
    p.FPageString = content;
    p.FDPI = dpi;
    p.FPageDict = page;
    p.FLayerCount = layers;
    p.Parse();
    // The results are copied out before the parser goes out of scope.
    return {p.FEntities, p.FErrorDesc, p.FLayerString, p.FMaxX, p.FMaxY};
}

QString Num(double v)
{
    // The value is rounded to hundredths. The r == 0 test turns -0 into 0, so "-0" never appears,
    // and 'g' with 10 digits drops trailing zeros: 792.0 prints as "792" and 9.99 as "9.99".
    const double r = std::round(v * 100) / 100;
    return QString::number(r == 0 ? 0 : r, 'g', 10);
}

// "Poly M 0 792, L 100 792" : the entity's kind and its vertices, rounded to hundredths.
QString Describe(const TNXWPDFEntity &e)
{
    // Both tables are indexed by the numeric value of FEntityType and PointType, so their order
    // follows those enumerations.
    static const char *const kinds[] = {"Unknown", "Point", "Line", "Poly", "Polygon", "Text",
                                        "Clip", "Save", "Image", "XObject"};
    static const char *const types[] = {"M", "L", "C2", "C3", "C4", "A2", "A3", "R"};
    QString s = QString::fromLatin1(kinds[e.FEntityType]);
    // The first vertex is preceded by a space and each later one by a comma and a space.
    for (size_t i = 0; i < e.fPath.size(); ++i)
        s += QStringLiteral("%1%2 %3 %4")
                 .arg(i == 0 ? QStringLiteral(" ") : QStringLiteral(", "), QString::fromLatin1(types[e.fPath[i].PointType]),
                      Num(e.fPath[i].Point.X), Num(e.fPath[i].Point.Y));
    return s;
}

// The entities of a layer, one description each, joined for readable failures.
std::string DescribeLayer(const Parsed &p, int layer = 1)
{
    QStringList out;
    for (const auto &e : p.Entities[static_cast<size_t>(layer)])
        out << Describe(e);
    return out.join(QStringLiteral(" | ")).toStdString();
}

std::string Joined(const QStringList &l)
{
    return l.join(QStringLiteral(" | ")).toStdString();
}

} // namespace

// Each case must leave no error, nothing on layer 0, and layer 1 entities numbered by position
// with layer 1 and no selected point.
TEST(PdfParser, PathOperatorsGiveEntities)
{
    struct Case
    {
        const char *Name;
        QByteArray Content;
        QStringList Expected;
    };
    // In the nudge cases a line from a point to itself has its end moved back by one hundredth of
    // the line width on each axis: width 1 turns 10,782 into 9.99,781.99, and width 4 gives
    // 9.96,781.96.
    const Case cases[] = {
        {"rectangle stroked", "0 0 100 50 re S", {"Poly M 0 792, L 100 792, L 100 742, L 0 742, L 0 792"}},
        {"zero-length line nudged", "10 10 m 10 10 l S", {"Poly M 10 782, L 9.99 781.99"}},
        {"nudge follows the line width", "4 w 10 10 m 10 10 l S", {"Poly M 10 782, L 9.96 781.96"}},
        {"h closes back to the move", "0 0 m 100 0 l 100 100 l h S",
         {"Poly M 0 792, L 100 792, L 100 692, L 0 792"}},
        {"s closes and is a polygon", "0 0 m 100 0 l 100 100 l s",
         {"Polygon M 0 792, L 100 792, L 100 692, L 0 792"}},
        {"closing an already closed path adds nothing", "0 0 m 10 0 l 0 0 l b", {"Polygon M 0 792, L 10 792, L 0 792"}},
        {"f, F, f*, B, B* stay open polylines", "0 0 m 1 0 l f 0 0 m 1 0 l F 0 0 m 1 0 l f* 0 0 m 1 0 l B 0 0 m 1 0 l B*",
         {"Poly M 0 792, L 1 792", "Poly M 0 792, L 1 792", "Poly M 0 792, L 1 792", "Poly M 0 792, L 1 792",
          "Poly M 0 792, L 1 792"}},
        {"b* closes", "0 0 m 1 0 l 1 1 l b*", {"Polygon M 0 792, L 1 792, L 1 791, L 0 792"}},
        {"c", "0 0 m 10 20 30 40 50 60 c S", {"Poly M 0 792, C2 10 772, C3 30 752, C4 50 732"}},
        {"v takes the current point", "0 0 m 30 40 50 60 v S", {"Poly M 0 792, C2 0 792, C3 30 752, C4 50 732"}},
        {"y repeats the end point", "0 0 m 10 20 50 60 y S", {"Poly M 0 792, C2 10 772, C3 50 732, C4 50 732"}},
        {"two subpaths, one entity", "0 0 m 1 0 l 5 5 m 6 5 l S", {"Poly M 0 792, L 1 792, M 5 787, L 6 787"}},
        {"rectangles join an open path", "0 0 m 1 0 l 2 2 1 1 re S",
         {"Poly M 0 792, L 1 792, M 2 790, L 3 790, L 3 789, L 2 789, L 2 790"}},
        {"n discards", "0 0 m 5 5 l n 1 1 m 2 2 l S", {"Poly M 1 791, L 2 790"}},
        {"W n clips and discards", "0 0 10 10 re W n 1 1 m 2 2 l S", {"Poly M 1 791, L 2 790"}},
        {"cm scales and moves", "2 0 0 2 10 10 cm 0 0 m 5 5 l S", {"Poly M 10 782, L 20 772"}},
        {"cm composes in front", "1 0 0 1 100 0 cm 2 0 0 2 0 0 cm 1 1 m 2 2 l S", {"Poly M 102 790, L 104 788"}},
        {"Q restores the transformation", "q 2 0 0 2 0 0 cm Q 0 0 m 5 5 l S", {"Poly M 0 792, L 5 787"}},
        {"unbalanced Q is ignored", "Q Q 0 0 m 5 5 l S", {"Poly M 0 792, L 5 787"}},
        {"painting without a path", "S", {"Poly"}},
        {"form XObjects yield nothing", "/Fm1 Do", {}},
        {"inline image", "BI /W 1 /H 1 /BPC 8 /CS /G ID \x80 EI 0 0 m 1 1 l S", {"Image", "Poly M 0 792, L 1 791"}},
        {"unknown operator waits on the stack", "foo 0 0 m bar 5 5 l S", {"Poly M 0 792, L 5 787"}},
        {"stray array closer", "] 0 0 m 5 5 l S", {"Poly M 0 792, L 5 787"}},
    };
    for (const Case &c : cases) {
        // Names the case in any failure message from the checks below.
        SCOPED_TRACE(c.Name);
        const Parsed p = ParseContent(c.Content);
        EXPECT_EQ(DescribeLayer(p), Joined(c.Expected));
        EXPECT_TRUE(p.Error.isEmpty()) << p.Error.toStdString();
        EXPECT_TRUE(p.Entities[0].empty());
        for (size_t i = 0; i < p.Entities[1].size(); ++i) {
            // FEntityNumber must equal the entity's index within its layer.
            EXPECT_EQ(p.Entities[1][i].FEntityNumber, static_cast<int>(i));
            EXPECT_EQ(p.Entities[1][i].FLayer, 1);
            EXPECT_EQ(p.Entities[1][i].FSelectedPoint, -1);
        }
    }
}

TEST(PdfParser, StateCarriedByEntities)
{
    // Fill rules stay in the state, so a later stroke carries the last one.
    Parsed p = ParseContent("0 0 m 1 1 l S 0 0 m 1 1 l f* 0 0 m 1 1 l S 0 0 m 1 1 l f 0 0 m 1 1 l S");
    ASSERT_EQ(p.Entities[1].size(), 5u);
    // The first stroke comes before any fill, so it has pfUnknown. f* then sets the alternate rule
    // and f the winding rule, and the strokes after each one inherit it.
    const TPDFFillMode modes[] = {pfUnknown, pfAlternate, pfAlternate, pfWinding, pfWinding};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(p.Entities[1][i].FFillMode, modes[i]) << i;

    // Line widths: as given, 0 is one pixel at the parse resolution, absurd widths become 1.
    p = ParseContent("3 w 0 0 m 1 1 l S 0 w 0 0 m 1 1 l S 5000 w 0 0 m 1 1 l S q 7 w Q 0 0 m 1 1 l S", 144);
    ASSERT_EQ(p.Entities[1].size(), 4u);
    EXPECT_DOUBLE_EQ(p.Entities[1][0].FLineWidth, 3);
    // At 144 dpi a zero width becomes 72 / 144 = 0.5 page units.
    EXPECT_DOUBLE_EQ(p.Entities[1][1].FLineWidth, 0.5);
    EXPECT_DOUBLE_EQ(p.Entities[1][2].FLineWidth, 1);
    // The width set inside q is dropped by Q, so 7 never reaches this stroke.
    EXPECT_DOUBLE_EQ(p.Entities[1][3].FLineWidth, 1);

    // Resolution scales the frame.
    p = ParseContent("0 0 m 100 0 l S", 144);
    // At 144 dpi each unit is two pixels: X 100 becomes 200, and the flipped Y 0 becomes 792 × 2 =
    // 1584.
    EXPECT_EQ(DescribeLayer(p), "Poly M 0 1584, L 200 1584");
    // 612 × 2 = 1224.
    EXPECT_EQ(p.MaxX, 1224);
    EXPECT_EQ(p.MaxY, 1584);
}

TEST(PdfParser, Colours)
{
    struct Case
    {
        QByteArray Content;
        TColor Fill, Stroke;
        const char *FillSpace, *StrokeSpace;
    };
    // TColor keeps red in the low byte: 1 0 0 rg gives 0x0000FF and 0 0 1 RG gives 0xFF0000. 0.5 g
    // gives 0x80 in each channel, because 0.5 × 255 rounds to 128.
    const Case cases[] = {
        {"", 0, 0, "DeviceGray", "DeviceGray"},
        {"1 0 0 rg 0 0 1 RG", 0x0000FF, 0xFF0000, "DeviceRGB", "DeviceRGB"},
        {"0.5 g 1 G", 0x808080, 0xFFFFFF, "DeviceGray", "DeviceGray"},
        {"0 1 1 0 k 1 0 0 0 K", 0x0000FF, 0xFFFF00, "DeviceCMYK", "DeviceCMYK"},
        {"/DeviceRGB cs 0 1 0 sc /DeviceCMYK CS", 0x00FF00, 0x000000, "DeviceRGB", "DeviceCMYK"},
        {"/Pattern cs /P0 scn", 0, 0, "Pattern:P0", "DeviceGray"},
        {"q 1 0 0 rg Q", 0, 0, "DeviceGray", "DeviceGray"},
        // A space missing from the resources: the operand count decides.
        {"/CS9 cs 0 0 1 scn", 0xFF0000, 0, "CS9", "DeviceGray"},
        {"/Sh0 sh", 0, 0, "Pattern:Sh0", "DeviceGray"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Content.toStdString());
        // The appended stroke makes exactly one entity, which carries the colour state left by the
        // case.
        const Parsed p = ParseContent(c.Content + " 0 0 m 1 1 l S");
        ASSERT_EQ(p.Entities[1].size(), 1u);
        const TNXWPDFEntity &e = p.Entities[1][0];
        EXPECT_EQ(e.FFillColor, c.Fill);
        EXPECT_EQ(e.FStrokeColor, c.Stroke);
        EXPECT_EQ(e.FFillColorSpace, QString::fromLatin1(c.FillSpace));
        EXPECT_EQ(e.FStrokeColorSpace, QString::fromLatin1(c.StrokeSpace));
        EXPECT_TRUE(p.Error.isEmpty()) << p.Error.toStdString();
    }
}

TEST(PdfParser, ResourceColourSpacesAndShadings)
{
    tvxltest::PdfFixtureWriter w;
    w.AddPage("/Spot cs 1 scn 0 0 m 1 1 l f /Idx CS 1 SCN 0 0 m 1 1 l S /ICC cs 0 0 1 sc 0 0 m 1 1 l f "
              "/Sh sh 0 0 m 1 1 l f /Pattern cs /SP scn 0 0 m 1 1 l f",
              "0 0 612 792",
              "/Resources << /ColorSpace << /Spot [/Separation /Red /DeviceCMYK << /FunctionType 2 /Domain [0 1] "
              "/C0 [0 0 0 0] /C1 [0 1 1 0] /N 1 >>] /Idx [/Indexed /DeviceRGB 1 <00000000FF00>] "
              "/ICC [/ICCBased << /N 3 >>] >> "
              "/Shading << /Sh << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 1 0] "
              "/Function << /FunctionType 2 /Domain [0 1] /C0 [0 0 1] /C1 [1 0 0] /N 1 >> >> >> "
              "/Pattern << /SP << /PatternType 2 /Shading << /ShadingType 2 /ColorSpace /DeviceGray "
              "/Coords [0 0 1 0] /Function << /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] /N 1 >> >> >> >> >>");
    int code = 0;
    QString text;
    auto doc = PdfDocument::LoadFromMemory(w.Finish(), QByteArray(), &code, &text);
    ASSERT_TRUE(doc);
    // PageContent supplies the content stream, and Page(1) supplies the dictionary whose resources
    // resolve the names Spot, Idx, ICC, Sh and SP.
    const Parsed p = ParseContent(doc->PageContent(1), 72, doc->Page(1));
    ASSERT_EQ(p.Entities[1].size(), 5u) << p.Error.toStdString();
    // The separation's function maps tint 1 to C1 [0 1 1 0], which as CMYK is pure red.
    EXPECT_EQ(p.Entities[1][0].FFillColor, 0x0000FF); // full tint of the red separation
    EXPECT_EQ(p.Entities[1][0].FFillColorSpace, "Spot");
    EXPECT_EQ(p.Entities[1][1].FStrokeColor, 0x00FF00);
    EXPECT_EQ(p.Entities[1][1].FStrokeColorSpace, "Idx");
    // ICC is declared with N 3, so 0 0 1 sc is read as RGB blue, 0xFF0000.
    EXPECT_EQ(p.Entities[1][2].FFillColor, 0xFF0000);
    EXPECT_EQ(p.Entities[1][3].FFillColor, 0xFF0000); // the shading starts blue
    EXPECT_EQ(p.Entities[1][3].FFillColorSpace, "Pattern:Sh");
    EXPECT_EQ(p.Entities[1][3].FFillMode, pfWinding);
    EXPECT_EQ(p.Entities[1][4].FFillColor, 0xFFFFFF); // the pattern's shading starts white
    EXPECT_EQ(p.Entities[1][4].FFillColorSpace, "Pattern:SP");
}

// The anchor Y is flipped against the 792-unit page, so Td 100 700 lands at 100,92.
TEST(PdfParser, TextAnchors)
{
    struct Case
    {
        const char *Name;
        QByteArray Content;
        QStringList Texts; // "text@x,y"
    };
    // In TJ each number moves the anchor by minus the number / 1000 × font size × horizontal
    // scaling: -500 at size 10 gives D at 105, and -1000 at 50 Tz also gives 5. A string's own
    // glyph widths are never added.
    const Case cases[] = {
        {"Tj at Td", "BT /F1 10 Tf 100 700 Td (Hi) Tj ET", {"Hi@100,92"}},
        {"TJ strings share one anchor", "BT /F1 10 Tf 100 700 Td [(A) -500 (B) (C)] TJ (D) Tj ET",
         {"A@100,92", "B@100,92", "C@100,92", "D@105,92"}},
        {"TJ moves by the horizontal scaling", "BT /F1 10 Tf 50 Tz 100 700 Td [(A) -1000] TJ (B) Tj ET",
         {"A@100,92", "B@105,92"}},
        {"glyph widths are not added", "BT /F1 10 Tf 100 700 Td (AB) Tj (C) Tj ET", {"AB@100,92", "C@100,92"}},
        {"quote moves to the next line", "BT /F1 10 Tf 12 TL 100 700 Td (a) ' ET", {"a@100,104"}},
        {"double quote too", "BT /F1 10 Tf 12 TL 100 700 Td 1 2 (a) \" ET", {"a@100,104"}},
        {"TD sets the leading", "BT /F1 10 Tf 100 700 TD 0 -20 TD T* (a) Tj ET", {"a@100,132"}},
        {"Tm and cm", "2 0 0 2 0 0 cm BT /F1 10 Tf 1 0 0 1 10 10 Tm (x) Tj ET", {"x@20,772"}},
        {"rise", "BT /F1 10 Tf 5 Ts 100 700 Td (r) Tj ET", {"r@100,87"}},
        {"UTF-16 hex", "BT /F1 10 Tf <FEFF00410042> Tj ET", {"AB@0,792"}},
        {"two bytes are 8-bit", "BT /F1 10 Tf <FEFF> Tj ET", {QString::fromUtf8("\u00FE\u00FF@0,792")}},
        {"literal strings are 8-bit", "BT /F1 10 Tf (\\376\\377A\\200) Tj ET",
         {QString::fromUtf8("\u00FE\u00FFA\u20AC@0,792")}},
        {"TJ kerning leaves the line start", "BT /F1 10 Tf 100 700 Td [(A) -1000] TJ 0 -20 Td (B) Tj ET",
         {"A@100,92", "B@100,112"}},
        {"next lines after TJ start at the line start",
         "BT /F1 10 Tf 20 TL 100 700 Td [(A) 500 (B)] TJ T* (C) Tj [(D) -2000] TJ (E) ' ET",
         {"A@100,92", "B@100,92", "C@100,112", "D@100,112", "E@100,132"}},
        {"no font, no text", "BT (x) Tj ET", {}},
        {"a font the page lacks selects none", "BT /F1 10 Tf /F9 10 Tf (x) Tj /F2 10 Tf (y) Tj ET", {"y@0,792"}},
        {"Q gives back the font of the saved state", "BT /F1 10 Tf q /F9 10 Tf (x) Tj Q (y) Tj ET", {"y@0,792"}},
        {"size 0, no text", "BT /F1 0 Tf (x) Tj ET", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        const Parsed p = ParseContent(c.Content);
        EXPECT_TRUE(p.Error.isEmpty()) << p.Error.toStdString();
        QStringList got;
        for (const auto &e : p.Entities[1]) {
            EXPECT_EQ(e.FEntityType, pde_Text);
            ASSERT_EQ(e.fPath.size(), 1u);
            EXPECT_EQ(e.fPath[0].PointType, ept_Move);
            // Builds the "text@x,y" form from the text and its single Move vertex.
            got << e.FText + "@" + Num(e.fPath[0].Point.X) + "," + Num(e.fPath[0].Point.Y);
        }
        EXPECT_EQ(Joined(got), Joined(c.Texts));
    }
}

TEST(PdfParser, TextState)
{
    const Parsed p = ParseContent("1 0 0 rg BT /F2 9 Tf 80 Tz 1 Tr 0 1 -1 0 100 100 Tm (up) Tj ET "
                                  "BT /F2 9 Tf 0 -1 1 0 100 100 Tm (down) Tj 0.7071 0.7071 -0.7071 0.7071 0 0 Tm (d) Tj ET");
    ASSERT_EQ(p.Entities[1].size(), 3u);
    const TNXWPDFEntity &e = p.Entities[1][0];
    EXPECT_EQ(e.FTextFont, "/F2");
    EXPECT_DOUBLE_EQ(e.FTextSize, 9);
    EXPECT_DOUBLE_EQ(e.FTextScaling, 80);
    EXPECT_EQ(e.FTextMode, 1);
    // The rotation comes from the text matrix's first column: (0,1) gives 90, (0,-1) gives -90 and
    // (0.7071,0.7071) gives 45.
    EXPECT_EQ(e.FTextRotation, 90);
    EXPECT_EQ(e.FFillColor, 0x0000FF);
    // Render mode 1 leaves the fill mode unset, which mode 0 does not do (see below).
    EXPECT_EQ(e.FFillMode, pfUnknown);
    EXPECT_EQ(p.Entities[1][1].FTextRotation, -90);
    EXPECT_EQ(p.Entities[1][2].FTextRotation, 45);

    // Mode 0 puts the winding rule into the state for the paths that follow.
    const Parsed q = ParseContent("BT /F1 9 Tf (a) Tj ET 0 0 m 1 1 l S");
    ASSERT_EQ(q.Entities[1].size(), 2u);
    EXPECT_EQ(q.Entities[1][1].FFillMode, pfWinding);
}

TEST(PdfParser, MarkedContentWithoutGroupsStaysOnLayer1)
{
    const Parsed p = ParseContent("/OC /P1 BDC 0 0 m 1 1 l S EMC /Span << /MCID 0 >> BDC /X BMC 0 0 m 1 1 l S EMC EMC "
                                  "EMC EMC 0 0 m 1 1 l S");
    // Without optional-content groups, BDC, BMC and even extra unbalanced EMC operators neither
    // move entities off layer 1 nor raise an error.
    EXPECT_EQ(p.Entities[1].size(), 3u);
    EXPECT_EQ(p.LayerString, ",");
    EXPECT_TRUE(p.Error.isEmpty());
}

TEST(PdfParser, PageFrameFollowsCropBoxAndRotation)
{
    struct Case
    {
        int Rotate;
        int MaxX, MaxY;
        const char *Corner; // where the crop box's lower-left corner lands
        const char *Right;  // and a point 10 units to the right of it
    };
    // The media box 0 0 400 300 and the crop box 100 100 500 400 overlap in 100 100 400 300, a 300
    // by 200 frame; a rotation of 90 or 270 swaps the two sides. The crop corner 100,100 becomes
    // the frame's lower-left, so with no rotation it lands at 0,200, and -90 behaves like 270.
    const Case cases[] = {
        {0, 300, 200, "M 0 200", "L 10 200"},
        {90, 200, 300, "M 0 0", "L 0 10"},
        {180, 300, 200, "M 300 0", "L 290 0"},
        {270, 200, 300, "M 200 300", "L 200 290"},
        {-90, 200, 300, "M 200 300", "L 200 290"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Rotate);
        // The crop box reaches beyond the media box on the right: the frame is their common part.
        tvxltest::PdfFixtureWriter w;
        w.AddPage("100 100 m 110 100 l S", "0 0 400 300",
                  "/CropBox [100 100 500 400] /Rotate " + QByteArray::number(c.Rotate));
        int code = 0;
        QString text;
        auto doc = PdfDocument::LoadFromMemory(w.Finish(), QByteArray(), &code, &text);
        ASSERT_TRUE(doc);
        const Parsed p = ParseContent(doc->PageContent(1), 72, doc->Page(1));
        EXPECT_EQ(p.MaxX, c.MaxX);
        EXPECT_EQ(p.MaxY, c.MaxY);
        ASSERT_EQ(p.Entities[1].size(), 1u);
        EXPECT_EQ(Describe(p.Entities[1][0]).toStdString(), std::string("Poly ") + c.Corner + ", " + c.Right);
    }
    // Crop type 1 (MediaBox) ignores the crop box.
    tvxltest::PdfFixtureWriter w;
    w.AddPage("0 0 m S", "0 0 400 300", "/CropBox [100 100 500 400]");
    int code = 0;
    QString text;
    auto doc = PdfDocument::LoadFromMemory(w.Finish(), QByteArray(), &code, &text);
    TPDFParser p;
    p.FPageString = doc->PageContent(1);
    p.FPageDict = doc->Page(1);
    // The frame matches the media box unit for unit here, so content point 0,0 lands at 0,300.
    p.FCropType = 1;
    p.Parse();
    EXPECT_EQ(p.FMaxX, 400);
    EXPECT_EQ(p.FMaxY, 300);
    EXPECT_EQ(Describe(p.FEntities[1][0]).toStdString(), "Poly M 0 300");
}

TEST(PdfParser, QPdfWriterPageLandsOnItsPixels)
{
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(72);
        writer.setPageSize(QPageSize(QPageSize::Letter));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&writer);
        painter.setPen(QPen(Qt::red, 2));
        painter.drawLine(QPointF(72, 72), QPointF(144, 72));
        painter.drawRect(QRectF(200, 300, 100, 50));
    }
    int code = 0;
    QString text;
    auto doc = PdfDocument::LoadFromMemory(bytes, QByteArray(), &code, &text);
    ASSERT_TRUE(doc) << text.toStdString();
    // The writer draws at 72 dpi in top-down points, and parsing at 144 doubles each coordinate:
    // the line from 72,72 is expected at 144,144 to 288, and the rectangle at 200,300 is expected
    // at 400,600.
    const Parsed p = ParseContent(doc->PageContent(1), 144, doc->Page(1));
    EXPECT_TRUE(p.Error.isEmpty()) << p.Error.toStdString();
    bool line = false, rect = false;
    for (const auto &e : p.Entities[1]) {
        // The red pen is 0x0000FF. Entities with fewer than two vertices or another stroke colour
        // are skipped, and matches allow half a pixel.
        if (e.fPath.size() < 2 || e.FStrokeColor != 0x0000FF)
            continue;
        const TNXWRealPoint a = e.fPath.front().Point;
        if (std::fabs(a.X - 144) < 0.5 && std::fabs(a.Y - 144) < 0.5 && std::fabs(e.fPath[1].Point.X - 288) < 0.5)
            line = true;
        if (std::fabs(a.X - 400) < 0.5 && std::fabs(a.Y - 600) < 0.5 && e.fPath.size() >= 4)
            rect = true;
    }
    EXPECT_TRUE(line);
    EXPECT_TRUE(rect);
}

TEST(PdfParser, FaultsEndTheParseButKeepWhatCameBefore)
{
    struct Case
    {
        const char *Name;
        QByteArray Content;
        size_t Kept;
        const char *Message;
        int Token;
    };
    // Token positions count from 1 and point at the failing token. In "BT /F1 1 Tf 0 0 m 1 1 l S
    // (a) TJ", TJ is the 13th token. Only the entity finished before the fault is kept.
    const Case cases[] = {
        {"too few operands", "0 0 m 5 5 l S 1 l S", 1, "Operator l needs 2 operands", 9},
        {"operand of the wrong kind", "0 0 m 5 5 l S /A 1 m S", 1, "Operator m expects a number", 10},
        {"bad token", "0 0 m 5 5 l S ) S", 1, "Bad token", 8},
        {"TJ without an array", "BT /F1 1 Tf 0 0 m 1 1 l S (a) TJ", 1, "Operator TJ expects an array", 13},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        const Parsed p = ParseContent(c.Content);
        EXPECT_EQ(p.Entities[1].size(), c.Kept);
        EXPECT_TRUE(p.Error.startsWith(QStringLiteral("Rendering exception: ") + QLatin1String(c.Message)))
            << p.Error.toStdString();
        EXPECT_TRUE(p.Error.endsWith(QStringLiteral("\r\nToken position %1").arg(c.Token))) << p.Error.toStdString();
    }
}

TEST(PdfParser, HostileContentIsBounded)
{
    // Nesting, operand floods and entity floods end with an error instead of eating the machine.
    Parsed p = ParseContent(QByteArray(200, '[') + " 0 0 m 1 1 l S");
    EXPECT_TRUE(p.Error.contains("nested too deeply"));
    QByteArray flood;
    for (int i = 0; i < 70000; ++i)
        flood += "1 ";
    // The 70000 operands overflow the operand stack, and the stroke parsed before them survives.
    p = ParseContent("0 0 m 1 1 l S " + flood + "S");
    EXPECT_EQ(p.Entities[1].size(), 1u);
    EXPECT_TRUE(p.Error.contains("Too many operands"));

    // The limits are static and shared by every parser, so the old values are saved here and put
    // back below for later tests.
    const qint64 oldEntities = TPDFParser::MaxEntities(), oldVertices = TPDFParser::MaxVertices();
    TPDFParser::SetLimits(3, 1000);
    // Each bare S adds an entity, so a limit of 3 keeps three of the five.
    p = ParseContent("S S S S S");
    EXPECT_EQ(p.Entities[1].size(), 3u);
    EXPECT_TRUE(p.Error.contains("Too many entities"));
    TPDFParser::SetLimits(1000, 10);
    // The first path has 5 points and the second 7. The second alone is under 10, yet it is
    // refused, so the limit applies to the points of the whole parse: 5 + 7 = 12 > 10.
    p = ParseContent("0 0 m 1 1 l 2 2 l 3 3 l 4 4 l S 0 0 m 1 1 l 2 2 l 3 3 l 4 4 l 5 5 l 6 6 l S");
    EXPECT_EQ(p.Entities[1].size(), 1u);
    EXPECT_TRUE(p.Error.contains("Too many path points"));
    TPDFParser::SetLimits(oldEntities, oldVertices);

    // Deep q and marked-content nesting is counted, not stored.
    p = ParseContent(QByteArray().fill('q', 0) + QByteArray(5000, 'q').replace("q", "q ") + "0 0 m 1 1 l S");
    EXPECT_TRUE(p.Error.isEmpty());
    EXPECT_EQ(p.Entities[1].size(), 1u);
}
