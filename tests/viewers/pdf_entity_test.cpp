// Entity records: defaults, clearing and joining paths at the closer end.
#include "viewers/pdf_entity.h"

#include <gtest/gtest.h>

namespace {

// Builds a point array from (x, y, type) triples, keeping their order.
TNXWObjPointArray Path(std::initializer_list<std::tuple<double, double, TNXWEntityPointType>> pts)
{
    TNXWObjPointArray p;
    for (const auto &[x, y, t] : pts)
        p.push_back({{x, y}, t});
    return p;
}

// Renders a path as "M", "L" or "C" tokens with coordinates cut to integers. Every type other than
// Move and Line prints as C, so the three curve types look alike.
std::string Text(const TNXWObjPointArray &p)
{
    std::string s;
    for (const auto &v : p)
        s += (v.PointType == ept_Move ? "M" : v.PointType == ept_Line ? "L" : "C") + std::to_string(int(v.Point.X)) +
             "," + std::to_string(int(v.Point.Y)) + " ";
    return s;
}

} // namespace

TEST(PdfEntity, DefaultsAndClear)
{
    TNXWPDFEntity e;
    EXPECT_EQ(e.FLayer, -1);
    EXPECT_EQ(e.FEntityNumber, -1);
    EXPECT_DOUBLE_EQ(e.FTextSize, 0.1);
    EXPECT_DOUBLE_EQ(e.FTextScaling, 100);
    EXPECT_EQ(e.FFillMode, pfUnknown);

    // Sets every field that Clear is tested on. After Clear, the path, layer, text and fill colour
    // are reset, but the stroke colour and both colour spaces keep their values.
    e.AddPoint(1, 2, ept_Move);
    e.FStrokeColor = 0x123456;
    e.FFillColor = 0x654321;
    e.FStrokeColorSpace = "DeviceRGB";
    e.FFillColorSpace = "DeviceGray";
    e.FLayer = 4;
    e.FText = "x";
    e.Clear();
    EXPECT_TRUE(e.fPath.empty());
    EXPECT_EQ(e.FLayer, -1);
    EXPECT_TRUE(e.FText.isEmpty());
    EXPECT_EQ(e.FFillColor, 0);
    EXPECT_EQ(e.FStrokeColor, 0x123456);
    EXPECT_EQ(e.FStrokeColorSpace, "DeviceRGB");
    EXPECT_EQ(e.FFillColorSpace, "DeviceGray");

    // Zeroed gives 0 for the layer, entity number, text size and text scaling, where a
    // default-built entity has -1, -1, 0.1 and 100.
    const TNXWPDFEntity z = TNXWPDFEntity::Zeroed();
    EXPECT_EQ(z.FLayer, 0);
    EXPECT_EQ(z.FEntityNumber, 0);
    EXPECT_DOUBLE_EQ(z.FTextSize, 0);
    EXPECT_DOUBLE_EQ(z.FTextScaling, 0);
}

TEST(PdfEntity, AddPathJoinsAtTheCloserEnd)
{
    struct Case
    {
        const char *Name;
        TNXWObjPointArray Mine, New;
        std::string Expected;
    };
    // In the first case my path ends at (10,0) and the new path starts at (11,0), 1 away, so it is
    // appended. Its first Move becomes a Line, and so does its later Move at 30. In the tie case,
    // the new path starts 5 from my end (15 against 10) and ends 5 from my start (-5 against 0),
    // and a tie puts it in front. Curve points keep their types, and an empty path on either side
    // leaves just the other one.
    const Case cases[] = {
        {"appended when the new path starts near my end", Path({{0, 0, ept_Move}, {10, 0, ept_Line}}),
         Path({{11, 0, ept_Move}, {20, 0, ept_Line}, {30, 0, ept_Move}}), "M0,0 L10,0 L11,0 L20,0 L30,0 "},
        {"put in front when it ends near my start", Path({{0, 0, ept_Move}, {10, 0, ept_Line}}),
         Path({{-20, 0, ept_Move}, {-1, 0, ept_Line}}), "M-20,0 L-1,0 L0,0 L10,0 "},
        {"equal distances go in front", Path({{0, 0, ept_Move}, {10, 0, ept_Line}}),
         Path({{15, 0, ept_Move}, {-5, 0, ept_Line}}), "M15,0 L-5,0 L0,0 L10,0 "},
        {"curve points keep their types", Path({{0, 0, ept_Move}}),
         Path({{1, 0, ept_Move}, {2, 0, ept_Curve2}, {3, 0, ept_Curve3}, {4, 0, ept_Curve4}}), "M0,0 L1,0 C2,0 C3,0 C4,0 "},
        {"an empty path takes the new one", Path({}), Path({{5, 5, ept_Move}, {6, 6, ept_Line}}), "M5,5 L6,6 "},
        {"an empty new path changes nothing", Path({{5, 5, ept_Move}}), Path({}), "M5,5 "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        TNXWPDFEntity e;
        e.fPath = c.Mine;
        e.AddPath(c.New);
        EXPECT_EQ(Text(e.fPath), c.Expected);
    }
}
