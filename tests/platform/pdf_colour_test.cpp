// Colour spaces and functions of page content, converted to RGB.
#include "platform/pdf/pdf_colour.h"
#include "platform/pdf/pdf_document.h"

#include "fixtures/pdf_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// Builds a document whose page resources hold the given colour spaces, so that their objects can be read.
struct Spaces
{
    // Owns the loaded document. Get follows the first page's Resources, inherited if need be, to
    // its ColorSpace dictionary and the named entry.
    std::unique_ptr<PdfDocument> Doc;
    PdfObject Get(const char *name) const
    {
        return PdfInheritedAttribute(Doc->Page(1), "Resources").Get("ColorSpace").Get(name);
    }
};

// Writes a one-page document that holds every test space among its resources. Load errors go into
// code and text and are not checked, so callers assert that the document exists.
Spaces MakeSpaces()
{
    tvxltest::PdfFixtureWriter w;
    // A calculator function from one input to four CMYK outputs: above 0.5 it gives full cyan,
    // else the tint as magenta. For example, 0.25 gives C 0, M 0.25, Y 0, K 0, which is RGB 1,
    // 0.75, 1.
    const int ps = w.AddStream("/FunctionType 4 /Domain [0 1] /Range [0 1 0 1 0 1 0 1]",
                               "{ dup 0.5 gt { pop 1 0 0 0 } { 0 exch 0 0 } ifelse }");
    // A sampled function with two 8-bit samples of three outputs each; an input of 0.5 lies midway
    // between them.
    const int sampled = w.AddStream("/FunctionType 0 /Domain [0 1] /Range [0 1 0 1 0 1] /Size [2] "
                                    "/BitsPerSample 8",
                                    QByteArray("\xFF\xFF\xFF\x00\x00\xFF", 6));
    // ICC streams whose data is no usable profile, so conversion can go only by /N.
    const int icc = w.AddStream("/N 3", "not really a profile");
    const int icc4 = w.AddStream("/N 4", "");
    const int cyclic = w.AddObject("[/Indexed 8 0 R 1 <00>]"); // its own base
    // The resources refer to object 8 by its literal number rather than through ref(cyclic).
    Q_UNUSED(cyclic);
    auto ref = [](int n) { return QByteArray::number(n) + " 0 R"; };
    // Sep at 0.5: 1 + 0.5·(1-1), 1 + 0.5·(0-1), 1 + 0.5·(0-1) gives 1, 0.5, 0.5. Stitch splits at
    // 0.5 and encodes each half to 0..1, so both 0.25 and 0.75 become 0.5, one on the rising
    // function and one on the falling, both grey 0.5. Bad's Range gives one output for a base of
    // three components.
    const QByteArray res =
        "/Resources << /ColorSpace << "
        "/Sep [/Separation /Spot /DeviceRGB << /FunctionType 2 /Domain [0 1] /C0 [1 1 1] /C1 [1 0 0] /N 1 >>] "
        "/SepPS [/Separation /Spot /DeviceCMYK " + ref(ps) + "] "
        "/SepSampled [/Separation /Spot /DeviceRGB " + ref(sampled) + "] "
        "/Stitch [/Separation /Spot /DeviceGray << /FunctionType 3 /Domain [0 1] /Bounds [0.5] /Encode [0 1 0 1] "
        "/Functions [<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> "
        "<< /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] /N 1 >>] >>] "
        "/DevN [/DeviceN [/A /B] /DeviceRGB << /FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1] >>] "
        "/ICC [/ICCBased " + ref(icc) + "] /ICC4 [/ICCBased " + ref(icc4) + "] "
        "/Idx [/Indexed /DeviceRGB 1 <FF000000FF00>] "
        "/Lab [/Lab << /WhitePoint [0.9505 1 1.089] >>] "
        "/Bad [/Separation /Spot /DeviceRGB << /FunctionType 4 /Domain [0 1] /Range [0 1] >>] "
        "/Cyc 8 0 R /Pat [/Pattern /DeviceRGB] /None [/Separation /None /DeviceGray << /FunctionType 2 "
        "/Domain [0 1] /C0 [1] /C1 [0] >>] >> >>";
    w.AddPage("", "0 0 612 792", res);
    Spaces s;
    int code = 0;
    QString text;
    // An empty password; the returned code and text are left unread.
    s.Doc = PdfDocument::LoadFromMemory(w.Finish(), QByteArray(), &code, &text);
    return s;
}

} // namespace

TEST(PdfColourSpace, ConvertsToRGB)
{
    const Spaces s = MakeSpaces();
    ASSERT_TRUE(s.Doc);
    struct Case
    {
        const char *Space; // a resource name, or a device name with a leading '='
        std::vector<double> In;
        double R, G, B;
        int Components;
    };
    // Tint as grey runs inverse: tint 1 gives black and tints of 0 give white. The None colourant
    // gives white at tint 1, although its function would map 1 to black.
    const Case cases[] = {
        {"=DeviceGray", {0.5}, 0.5, 0.5, 0.5, 1},
        {"=DeviceRGB", {1, 0.5, 0}, 1, 0.5, 0, 3},
        {"=DeviceCMYK", {1, 0, 0, 0.5}, 0, 0.5, 0.5, 4},
        {"=G", {1}, 1, 1, 1, 1},
        {"Sep", {0.5}, 1, 0.5, 0.5, 1},          // exponential function to RGB
        {"SepPS", {0.75}, 0, 1, 1, 1},           // calculator: tint > 0.5 gives full cyan
        {"SepPS", {0.25}, 1, 0.75, 1, 1},        // else magenta of the tint
        {"SepSampled", {0.5}, 0.5, 0.5, 1, 1},   // halfway between white and blue
        {"Stitch", {0.25}, 0.5, 0.5, 0.5, 1},    // first half rises
        {"Stitch", {0.75}, 0.5, 0.5, 0.5, 1},    // second half falls
        {"ICC", {0, 1, 0}, 0, 1, 0, 3},          // ICC by its component count
        {"ICC4", {0, 0, 0, 1}, 0, 0, 0, 4},
        {"Idx", {1}, 0, 1, 0, 1},
        {"Idx", {7}, 0, 1, 0, 1},                // index clipped to hival
        {"Lab", {100, 0, 0}, 1, 1, 1, 3},
        {"Bad", {1}, 0, 0, 0, 1},                // unusable function: tint as grey
        {"DevN", {0, 0}, 1, 1, 1, 2},            // a calculator that is no stream: tint as grey
        {"Pat", {0, 0, 1}, 0, 0, 1, 3},          // uncoloured pattern: the colour is in its base
        {"None", {1}, 1, 1, 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Space);
        // Names after '=' go through FromName, all others through the resource lookup and
        // FromObject.
        const PdfColourSpace cs = c.Space[0] == '=' ? PdfColourSpace::FromName(QByteArray(c.Space + 1))
                                                    : PdfColourSpace::FromObject(s.Get(c.Space));
        EXPECT_EQ(cs.ComponentCount(), c.Components);
        const PdfRGB rgb = cs.ToRGB(c.In);
        EXPECT_NEAR(rgb.R, c.R, 0.01);
        EXPECT_NEAR(rgb.G, c.G, 0.01);
        EXPECT_NEAR(rgb.B, c.B, 0.01);
    }
}

TEST(PdfColourSpace, UnreadableSpacesConvertByComponentCount)
{
    const Spaces s = MakeSpaces();
    ASSERT_TRUE(s.Doc);
    // The Indexed space based on itself comes back as Unknown, and reading it still ends.
    const PdfColourSpace cyc = PdfColourSpace::FromObject(s.Get("Cyc"));
    EXPECT_EQ(cyc.Kind(), PdfColourSpace::Family::Unknown);
    // With no known space the count is 0, and ToRGB goes by how many values it gets: one is grey,
    // three are RGB and four are CMYK, so 0, 0, 0, 1 has red 0.
    const PdfColourSpace unknown = PdfColourSpace::FromName("NoSuchSpace");
    EXPECT_EQ(unknown.ComponentCount(), 0);
    EXPECT_NEAR(unknown.ToRGB({0.2}).G, 0.2, 1e-9);
    EXPECT_NEAR(unknown.ToRGB({0, 1, 0}).G, 1, 1e-9);
    EXPECT_NEAR(unknown.ToRGB({0, 0, 0, 1}).R, 0, 1e-9);
}

TEST(PdfColourSpace, InitialColours)
{
    // Device spaces start black: K 1 for CMYK and zeros for RGB.
    EXPECT_EQ(PdfColourSpace::FromName("DeviceCMYK").InitialColour(), (std::vector<double>{0, 0, 0, 1}));
    EXPECT_EQ(PdfColourSpace::FromName("DeviceRGB").InitialColour(), (std::vector<double>{0, 0, 0}));
    const Spaces s = MakeSpaces();
    ASSERT_TRUE(s.Doc);
    const PdfColourSpace sep = PdfColourSpace::FromObject(s.Get("Sep"));
    // A Separation starts at full tint 1, which Sep's function takes to its C1, red.
    EXPECT_EQ(sep.InitialColour(), (std::vector<double>{1}));
    const PdfRGB red = sep.ToRGB(sep.InitialColour());
    EXPECT_NEAR(red.R, 1, 1e-9);
    EXPECT_NEAR(red.G, 0, 1e-9);
}
