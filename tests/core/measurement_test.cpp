// Quantities: what estimators are paid on. Every expected value is worked out by hand in the comments from the
// fixture's drawing: 100 dots per inch on both axes, axes in inches, English units with 1/4" = 1'-0" (AdjFactor 4:
// one paper inch is four feet) unless a case says otherwise.
#include "draw_list_fixture.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>

namespace {

constexpr double Pi = std::numbers::pi;

using Lines = QStringList;

struct Scale
{
    const char *Name;
    int Units;
    bool Dual;
    double AdjX, AdjY;
    int AxisUnits; // 1 inch, 2 centimetre
};

// English single scale: 1/4" = 1' (AdjFactor 4). English dual: X 1/4" = 1', Y 1/8" = 1' (4 and 8).
// Metric single: 1:100 (Factor 100, AdjFactor 1: a paper centimetre is a metre), the 100 dpi axes in inches, so
// paper values are multiplied by 2.54. Metric dual: X 1:100, Y 1:200 (1 and 2).
const Scale EnglishSingle{"English 1/4\"", 1, false, 4, 4, 1};
const Scale EnglishDual{"English 1/4\" x 1/8\"", 1, true, 4, 8, 1};
const Scale MetricSingle{"Metric 1:100", 2, false, 1, 1, 1};
const Scale MetricDual{"Metric 1:100 x 1:200", 2, true, 1, 2, 1};
// Dual scale with equal factors: must measure as single scale does.
const Scale EnglishDualEqual{"English dual 1/4\" x 1/4\"", 1, true, 4, 4, 1};

class Measurement : public DrawListTest
{
protected:
    void Use(const Scale &s)
    {
        List.SetUnits(s.Units);
        List.SetDualScale(s.Dual);
        List.SetAdjFactor(s.AdjX);
        List.SetAdjFactorY(s.AdjY);
        List.XAxis()->axUnits = static_cast<quint16>(s.AxisUnits);
        List.YAxis()->axUnits = static_cast<quint16>(s.AxisUnits);
    }
    double Area(const Lines &l, TTabletAction Kind = taArea)
    {
        SetPoints(l);
        List.SetTabletAction(Kind);
        EXPECT_EQ(List.CalcArea(true), 1);
        return List.digArea;
    }
    // The measurements with every quantity cleared first, for tables of cases.
    int AreaAll()
    {
        clearResults();
        return List.CalcArea(true);
    }
    int ContAll()
    {
        clearResults();
        return List.CalcContLength();
    }
    int SecAll()
    {
        clearResults();
        return List.CalcSecLength();
    }
    void clearResults()
    {
        List.digArea = List.digLength = 0;
        List.digAreaString.clear();
        List.digLengthString.clear();
    }
    double ContLength(const Lines &l, TTabletAction Kind = taContLine)
    {
        SetPoints(l);
        List.SetTabletAction(Kind);
        EXPECT_EQ(List.CalcContLength(), 2);
        return List.digLength;
    }
};

// The points of a list in reverse order, the first line keeping its start action and the last its close.
Lines reversed(const Lines &l)
{
    Lines out;
    for (qsizetype k = l.size() - 1; k >= 0; --k) {
        const QString coords = l.at(k).section(QLatin1Char(','), 1);
        const QString action =
            k == l.size() - 1 ? l.front().section(QLatin1Char(','), 0, 0)
                              : (k == 0 ? l.back().section(QLatin1Char(','), 0, 0) : l.at(k).section(QLatin1Char(','), 0, 0));
        out.append(action + QLatin1Char(',') + coords);
    }
    return out;
}

// Rectangle 300 x 200 dots = 3 x 2 in.
const Lines Rectangle{"1,0,0", "3,300,0", "3,300,200", "3,0,200", "4,0,0"};
// The same rectangle from three corners.
const Lines RectangleByCorners{"11,0,0", "12,300,0", "13,300,200"};
// L-shape: a 400 x 100 bar and a 100 x 300 leg = 40000 + 30000 = 70000 dots² = 7 in².
const Lines LShape{"1,0,0", "3,400,0", "3,400,100", "3,100,100", "3,100,400", "3,0,400", "4,0,0"};
// 500 x 500 square (25 in²) with a 100 x 100 hole (1 in²) entered as a negative part.
const Lines Holed{"1,0,0",   "3,500,0",   "3,500,500", "3,0,500",   "4,0,0",
                  "5,100,100", "3,200,100", "3,200,200", "3,100,200", "4,100,100"};
// Circle through three points of the circle of radius 100 dots (1 in) about (100, 100).
const Lines Circle{"8,0,100", "9,100,0", "10,200,100"};
// Half disc: the diameter from (0,100) to (200,100) closed by the arc through (100,0); radius 1 in.
const Lines HalfDisc{"1,0,100", "6,100,0", "7,200,100", "4,0,100"};

struct AreaCase
{
    const char *Name;
    const Lines *Points;
    const Scale *Units;
    double Expected;
    double Tolerance;
};

// Paper areas: rectangle 6 in², L 7 in², holed 25 - 1 = 24 in², circle π in², half disc π/2 in².
// English single multiplies by 4·4 = 16 ft² per in²; English dual by 4·8 = 32.
// Metric: an inch is 2.54 cm on each axis, so a paper in² is 6.4516 cm², times 1·1 (single) or 1·2 (dual) m².
// The half disc is flattened at two segments per degree (359 segments over 180°): the inscribed polygon is short of
// the true area by about θ²/6 with θ = π/359, 1.3E-5 relative, well within the tolerance used.
const AreaCase AreaTable[] = {
    {"rectangle, English single: 6 in² x 16 = 96 ft²", &Rectangle, &EnglishSingle, 96, 1e-9},
    {"rectangle, English dual: 3 in x 4 = 12 ft by 2 in x 8 = 16 ft = 192 ft²", &Rectangle, &EnglishDual, 192, 1e-9},
    {"rectangle, metric single: 7.62 cm x 5.08 cm = 38.7096 m²", &Rectangle, &MetricSingle, 38.7096, 1e-9},
    {"rectangle, metric dual: 7.62 m by 10.16 m = 77.4192 m²", &Rectangle, &MetricDual, 77.4192, 1e-9},
    {"three-corner rectangle, English single: 96 ft²", &RectangleByCorners, &EnglishSingle, 96, 1e-9},
    {"three-corner rectangle, metric single: 38.7096 m²", &RectangleByCorners, &MetricSingle, 38.7096, 1e-9},
    {"L-shape, English single: 7 in² x 16 = 112 ft²", &LShape, &EnglishSingle, 112, 1e-9},
    {"L-shape, English dual: 7 x 32 = 224 ft²", &LShape, &EnglishDual, 224, 1e-9},
    {"L-shape, metric single: 7 x 6.4516 = 45.1612 m²", &LShape, &MetricSingle, 45.1612, 1e-9},
    {"L-shape, metric dual: 45.1612 x 2 = 90.3224 m²", &LShape, &MetricDual, 90.3224, 1e-9},
    {"holed square, English single: 24 x 16 = 384 ft²", &Holed, &EnglishSingle, 384, 1e-9},
    {"holed square, English dual: 24 x 32 = 768 ft²", &Holed, &EnglishDual, 768, 1e-9},
    {"holed square, metric single: 24 x 6.4516 = 154.8384 m²", &Holed, &MetricSingle, 154.8384, 1e-9},
    {"holed square, metric dual: 309.6768 m²", &Holed, &MetricDual, 309.6768, 1e-9},
    {"circle, English single: π x 16 = 50.2655 ft²", &Circle, &EnglishSingle, 16 * Pi, 1e-9},
    {"circle, English dual: π x 32 = 100.531 ft²", &Circle, &EnglishDual, 32 * Pi, 1e-9},
    // R = 2.54 cm: π x 6.4516 = 20.2683 m²
    {"circle, metric single: π (2.54)² = 20.2683 m²", &Circle, &MetricSingle, Pi * 6.4516, 1e-9},
    {"circle, metric dual: 40.5366 m²", &Circle, &MetricDual, 2 * Pi * 6.4516, 1e-9},
    {"half disc, English single: π/2 x 16 = 25.1327 ft²", &HalfDisc, &EnglishSingle, 8 * Pi, 8 * Pi * 3e-5},
    {"half disc, English dual: π/2 x 32 = 50.2655 ft²", &HalfDisc, &EnglishDual, 16 * Pi, 16 * Pi * 3e-5},
    {"half disc, metric single: π/2 x 6.4516 = 10.1341 m²", &HalfDisc, &MetricSingle, Pi / 2 * 6.4516, 1e-3},
    {"half disc, metric dual: 20.2683 m²", &HalfDisc, &MetricDual, Pi * 6.4516, 1e-3},
};

TEST_F(Measurement, AreaTable)
{
    for (const AreaCase &c : AreaTable) {
        SCOPED_TRACE(c.Name);
        Use(*c.Units);
        EXPECT_NEAR(Area(*c.Points), c.Expected, c.Tolerance);
        EXPECT_FALSE(List.ComplexAreaDetected);
        // Neither the direction nor the starting corner changes an area.
        if (c.Points == &Rectangle || c.Points == &LShape) {
            EXPECT_NEAR(Area(reversed(*c.Points)), c.Expected, c.Tolerance);
        }
    }
}

TEST_F(Measurement, AreaDoesNotDependOnDirectionOrStart)
{
    Use(EnglishSingle);
    // The L-shape clockwise from another corner: still 112 ft².
    EXPECT_NEAR(Area({"1,100,400", "3,0,400", "3,0,0", "3,400,0", "3,400,100", "3,100,100", "4,100,400"}), 112, 1e-9);
    // The half disc entered the other way round: from (200,100) through (100,0) to (0,100).
    EXPECT_NEAR(Area({"1,200,100", "6,100,0", "7,0,100", "4,200,100"}), 8 * Pi, 8 * Pi * 3e-5);
    // A rectangle whose corners come clockwise in drawing space: 2·(half of 6 in²)·16.
    EXPECT_NEAR(Area({"11,300,200", "12,300,0", "13,0,0"}), 96, 1e-9);
}

TEST_F(Measurement, AreaTextFollowsDecimalsAndSeparator)
{
    Use(EnglishSingle);
    List.NumDecimals = 3;
    List.SetDecimalSeparator(2);
    Area(Circle);
    EXPECT_EQ(List.digAreaString, QStringLiteral("50,265")); // 16π = 50.26548…
    List.SetDecimalSeparator(1);
    List.NumDecimals = 1;
    Area(LShape);
    EXPECT_EQ(List.digAreaString, QStringLiteral("112.0"));
}

TEST_F(Measurement, SpecifiedAreaCases)
{
    // Metric, inch axes, 100 x 100 dots at 100 dpi, factors 1: 1 in² = 6.4516 cm².
    Use(MetricSingle);
    EXPECT_NEAR(Area({"1,0,0", "3,100,0", "3,100,100", "3,0,100", "4,0,0"}), 6.4516, 1e-12);

    // Three corners at one dot per unit: 10 x 10 = 100; negative: -100.
    List.XRes = List.YRes = 1;
    Use(EnglishSingle);
    List.SetAdjFactor(1);
    EXPECT_NEAR(Area({"11,0,0", "12,10,0", "13,10,10"}), 100, 1e-12);
    EXPECT_NEAR(Area({"15,0,0", "12,10,0", "13,10,10"}), -100, 1e-12);
    // A negative circle of radius 10: -100π.
    EXPECT_NEAR(Area({"14,0,10", "9,10,0", "10,20,10"}), -100 * Pi, 1e-9);
}

TEST_F(Measurement, SelfCrossingPartCountsNothingOthersStill)
{
    Use(EnglishSingle);
    // A bow tie (crossing itself) then the 3 x 2 in rectangle: only the rectangle's 96 ft² count.
    EXPECT_NEAR(Area({"1,0,0", "3,200,200", "3,200,0", "3,0,200", "4,0,0", "1,1000,0", "3,1300,0", "3,1300,200",
                      "3,1000,200", "4,1000,0"}),
                96, 1e-9);
    EXPECT_TRUE(List.ComplexAreaDetected);
    Area(Rectangle);
    EXPECT_FALSE(List.ComplexAreaDetected);
}

TEST_F(Measurement, AreaResultCodesAndShortLists)
{
    Use(EnglishSingle);
    SetPoints({});
    List.digArea = 5;
    EXPECT_EQ(List.CalcArea(true), 1);
    EXPECT_EQ(List.digArea, 0);
    SetPoints({"1,0,0", "3,10,0"});
    List.digArea = 7;
    EXPECT_EQ(List.CalcArea(true), 2); // one or two lines keep the last value
    EXPECT_EQ(List.digArea, 7);
    EXPECT_EQ(List.digAreaString, QStringLiteral("7.00"));
}

TEST_F(Measurement, AreaMessages)
{
    Use(EnglishSingle);
    // A circle closed after one point only.
    SetPoints({"1,0,0", "3,10,0", "3,10,10", "3,0,10", "4,0,0", "8,50,50", "10,60,60"});
    List.CalcArea(true);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].Caption, QStringLiteral("Circle Error"));
    EXPECT_EQ(Messages[0].Text, QStringLiteral("Trying to calculate circle area with 1 points."));
    Messages.clear();
    SetPoints({"11,0,0", "13,60,60"});
    EXPECT_EQ(List.CalcArea(true), 2);
    EXPECT_TRUE(Messages.empty()); // two lines: nothing measured
    SetPoints({"11,0,0", "3,1,1", "3,2,1", "13,60,60"});
    List.CalcArea(true);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].Caption, QStringLiteral("Rectangle Error"));
    EXPECT_EQ(Messages[0].Text, QStringLiteral("Trying to calculate rectangle area with 3 points."));
    Messages.clear();
    // A lone move before the next part: not enough points, shown only when asked.
    SetPoints({"1,0,0", "1,100,100", "3,200,100", "3,200,200", "3,100,200", "4,100,100"});
    List.CalcArea(false);
    EXPECT_TRUE(Messages.empty());
    List.CalcArea(true);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].Caption, QStringLiteral("Area Error"));
    EXPECT_EQ(Messages[0].Text, QStringLiteral("Not enough points to calculate area."));
    EXPECT_NEAR(List.digArea, 16, 1e-9); // the 1 in² square still counts
}

TEST_F(Measurement, VertexCapAllowsTenThousand)
{
    Use(EnglishSingle);
    // A comb: a flat back at y = -100 and n - 2 teeth on a zig-zag; it never crosses itself. The move and the
    // lines are its n counted vertices (the close line back to the start is not one).
    auto comb = [](int n) {
        Lines l{"1,0,-100"};
        const int m = n - 2;
        for (int k = 0; k < m; ++k)
            l.append(QStringLiteral("3,%1,%2").arg(k).arg(k % 2 ? 10 : 0));
        l.append(QStringLiteral("3,%1,-100").arg(m - 1));
        l.append(QStringLiteral("4,0,-100"));
        return l;
    };
    Area(comb(10000));
    EXPECT_TRUE(Messages.empty());
    EXPECT_GT(List.digArea, 0);
    Area(comb(10001));
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].Caption, QStringLiteral("Area Calculation"));
    EXPECT_EQ(Messages[0].Text,
              QStringLiteral("Too many points (10001) to calculate area. Break area into several sub areas."));
    EXPECT_EQ(List.digArea, 0);
}

TEST_F(Measurement, SubTotalsOfAreaParts)
{
    Use(EnglishSingle);
    List.PrintMeasure = true;
    QStringList labels;
    std::vector<TNXWRealPoint> anchors;
    List.OnSubCalculation = [&](void *) {
        labels << List.digSubTotalString;
        anchors.push_back(List.digAveCoord);
    };
    Area({"1,0,0", "3,300,0", "3,300,200", "3,0,200", "4,0,0", "8,0,100", "9,100,0", "10,200,100"});
    // Rectangle 96 ft² about its centre (150, 100); circle 16π = 50.27 ft² about the centre of its three points.
    ASSERT_EQ(labels.size(), 2);
    EXPECT_EQ(labels[0], QStringLiteral("96.00"));
    EXPECT_EQ(anchors[0], (TNXWRealPoint{150, 100}));
    EXPECT_EQ(labels[1], QStringLiteral("50.27"));
    EXPECT_EQ(anchors[1], (TNXWRealPoint{100, 50}));
}

// A printed area's label is the quantity the sheet holds: the part's paper area is kept to four decimals before the
// scale is applied, as in the area itself, not rounded after it. 301 x 206.8 dots at 100 dpi are 6.22468 sq in, kept
// as 6.2247; at 16 sq ft a square inch the area is 99.5952 ft² ("99.60"), where rounding after the scale, 99.59488,
// would print "99.59".
TEST_F(Measurement, PrintedAreaLabelIsTheAreaAsMeasured)
{
    Use(EnglishSingle);
    List.PrintMeasure = true;
    QStringList labels;
    List.OnSubCalculation = [&](void *) { labels << List.digSubTotalString; };
    EXPECT_DOUBLE_EQ(Area({"1,0,0", "3,301,0", "3,301,206.8", "3,0,206.8", "3,0,0"}), 16 * 6.2247);
    EXPECT_EQ(List.digAreaString, QStringLiteral("99.60"));
    EXPECT_EQ(labels, QStringList{QStringLiteral("99.60")});
}

// --- lengths --------------------------------------------------------------------------------------------------------

TEST_F(Measurement, SpecifiedContinuousLength)
{
    // (0,0) → (3,0) → (3,4) at one dot per unit, factors 1: 3 + 4 = 7 in three counted lines.
    List.XRes = List.YRes = 1;
    List.SetAdjFactor(1);
    EXPECT_EQ(ContLength({"1,0,0", "3,3,0", "3,3,4"}), 7);
    EXPECT_EQ(List.digLengthString, QStringLiteral("7.00"));
    EXPECT_EQ(List.digCountString(), QStringLiteral("3"));
}

TEST_F(Measurement, ContinuousLengthHonoursDecimalsAndSeparator)
{
    List.XRes = List.YRes = 1;
    List.SetAdjFactor(1);
    List.NumDecimals = 3;
    List.SetDecimalSeparator(2);
    ContLength({"1,0,0", "3,1234,0", "3,1234,0.5"});
    EXPECT_EQ(List.digLengthString, QStringLiteral("1234,500"));
}

struct LengthCase
{
    const char *Name;
    Lines Points;
    const Scale *Units;
    double Expected;
    double Tolerance;
};

TEST_F(Measurement, ContinuousLengthTable)
{
    const LengthCase cases[] = {
        // 3 in + 2 in = 5 in x 4 = 20 ft.
        {"open run, English single", {"1,0,0", "3,300,0", "3,300,200"}, &EnglishSingle, 20, 1e-9},
        // X run 3 in x 4 = 12 ft, Y run 2 in x 8 = 16 ft.
        {"open run, English dual", {"1,0,0", "3,300,0", "3,300,200"}, &EnglishDual, 28, 1e-9},
        // 5 in = 12.7 cm = 12.7 m.
        {"open run, metric single", {"1,0,0", "3,300,0", "3,300,200"}, &MetricSingle, 12.7, 1e-9},
        // Diagonal under dual scale: dx 3 in → 12 ft, dy 4 in → 32 ft: hypot = 34.176 ft.
        {"diagonal, English dual", {"1,0,0", "3,300,400"}, &EnglishDual, std::hypot(12.0, 32.0), 1e-9},
        // An outline closed on its fourth corner: the sides entered are 3 + 2 + 3 = 8 in = 32 ft.
        {"closed outline, English single", {"1,0,0", "3,300,0", "3,300,200", "4,0,200"}, &EnglishSingle, 32, 1e-9},
        // Two runs: 3 in and 2 in = 20 ft.
        {"two runs", {"1,0,0", "3,300,0", "1,0,500", "3,0,700"}, &EnglishSingle, 20, 1e-9},
        // A negative run is subtracted: 3 in - 1 in = 2 in = 8 ft.
        {"negative run", {"1,0,0", "3,300,0", "5,0,500", "3,100,500"}, &EnglishSingle, 8, 1e-9},
        // Semicircle of radius 1 in: π in x 4 = 4π = 12.566 ft.
        // (The kernel's circle through three points is good to about 1E-7 relative.)
        {"arc, English single", {"1,0,100", "6,100,0", "7,200,100"}, &EnglishSingle, 4 * Pi, 1e-5},
        // The same arc under dual scale with equal factors, walked in 2° chords: short by about θ²/24 = 5E-5.
        {"arc, dual with equal factors", {"1,0,100", "6,100,0", "7,200,100"}, &EnglishDualEqual, 4 * Pi, 4 * Pi * 1e-4},
        // Clockwise arc: the same length.
        {"clockwise arc", {"1,200,100", "6,100,0", "7,0,100"}, &EnglishSingle, 4 * Pi, 1e-5},
        {"clockwise arc, dual", {"1,200,100", "6,100,0", "7,0,100"}, &EnglishDualEqual, 4 * Pi, 4 * Pi * 1e-4},
        // Circle of radius 1 in: 2π in x 4 = 8π ft.
        {"circle, English single", {"8,0,100", "9,100,0", "10,200,100"}, &EnglishSingle, 8 * Pi, 1e-9},
        // 2π x 2.54 cm = 15.959 m.
        {"circle, metric single", {"8,0,100", "9,100,0", "10,200,100"}, &MetricSingle, 2 * Pi * 2.54, 1e-9},
        {"circle, dual equal", {"8,0,100", "9,100,0", "10,200,100"}, &EnglishDualEqual, 8 * Pi, 8 * Pi * 1e-4},
        // Rectangle from corners 3 x 2 in: 2·(3 + 2) = 10 in x 4 = 40 ft.
        {"rectangle, English single", {"11,0,0", "12,300,0", "13,300,200"}, &EnglishSingle, 40, 1e-9},
        // Dual: 2·(12 + 16) = 56 ft.
        {"rectangle, English dual", {"11,0,0", "12,300,0", "13,300,200"}, &EnglishDual, 56, 1e-9},
        // A closed run (3 + 2 in), a run of one line (1 in), then a circle (8π ft): 20 + 4 + 8π ft.
        {"one-line run before a circle",
         {"1,0,0", "3,300,0", "4,300,200", "1,0,500", "3,100,500", "8,0,100", "9,100,0", "10,200,100"},
         &EnglishSingle, 24 + 8 * Pi, 1e-9},
        // A circle, a run of one line, a rectangle: 8π + 4 + 40 ft.
        {"one-line run before a rectangle",
         {"8,0,100", "9,100,0", "10,200,100", "1,0,500", "3,100,500", "11,0,0", "12,300,0", "13,300,200"},
         &EnglishSingle, 44 + 8 * Pi, 1e-9},
    };
    for (const LengthCase &c : cases) {
        SCOPED_TRACE(c.Name);
        Use(*c.Units);
        EXPECT_NEAR(ContLength(c.Points), c.Expected, c.Tolerance);
    }
}

// A run measured again after its drawing's resolution or an axis's unit changed: every point is converted anew,
// also the one the measurement before converted last (a closed run ends on its first point). The square's sides
// are 300 dots: at 100 dpi 12 in x 4 = 48 ft.
TEST_F(Measurement, LengthsFollowAChangedResolutionOrAxis)
{
    Use(EnglishSingle);
    const Lines square{"1,100,100", "3,400,100", "3,400,400", "3,100,400", "4,100,100"};
    EXPECT_NEAR(ContLength(square), 48, 1e-9);
    const struct
    {
        const char *name;
        std::function<void()> change;
        double expected;
    } steps[] = {
        {"50 dpi: 24 in = 96 ft", [this] { List.XRes = List.YRes = 50; }, 96},
        {"x axis in centimetres: 2 sides of 6/2.54 in and 2 of 6 in", [this] { List.XAxis()->axUnits = 2; },
         4 * (2 * 6 / 2.54 + 2 * 6)},
        {"back to 100 dpi and inches", [this] {
             List.XRes = List.YRes = 100;
             List.XAxis()->axUnits = 1;
         }, 48},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        EXPECT_NEAR(ContLength(square), step.expected, 1e-3);
    }
}

TEST_F(Measurement, NegativePartsOfAreaCellsAreNotSubtractedFromItsLength)
{
    Use(EnglishSingle);
    // In an area cell the outline of a hole is still perimeter: 3 + 1 = 4 in = 16 ft.
    EXPECT_NEAR(ContLength({"1,0,0", "3,300,0", "5,0,500", "3,100,500"}, taArea), 16, 1e-9);
}

TEST_F(Measurement, RoundingTable)
{
    struct Case
    {
        int Units, Code;
        bool Up;
        double Length; // dots at 100 dpi with AdjFactor 4 (English) or 1 (metric, inch axes)
        double Expected;
    };
    // English: a dot is 0.04 ft. Metric: a dot is 0.0254 m.
    const Case cases[] = {
        {1, 0, false, 255, 10.2},  // no rounding
        {1, 2, false, 255, 10.0},  // 10.2 ft to 6 in: 20.4 halves → 20 → 10.0
        {1, 2, false, 257.5, 10.5}, // 10.3 ft: 20.6 → 21 → 10.5
        {1, 1, false, 255, 10},    // one foot
        {1, 3, false, 255, 10.3333333333}, // 4 in: 30.6 → 31 / 3
        {1, 4, false, 255, 10.25},  // 3 in: 40.8 → 41 / 4
        {1, 5, false, 255, 10.0},   // 8 in: 15.3 → 15 / 1.5
        {1, 6, false, 255, 10.1666666667}, // 1 in: 122.4 → 122 / 12
        {1, 7, false, 255, 10},     // 2 ft: 5.1 → 5 / 0.5
        {1, 8, false, 255, 10.2},   // no such code
        {3, 2, false, 257.5, 10.5}, // engineering units round as English
        {1, 1, true, 55, 3},       // 2.2 ft up to 3
        {1, 1, true, 75, 3},       // 3.0 ft stays 3: already on a step
        {1, 1, true, 50, 2},       // 2.0 ft stays 2
        {1, 2, true, 255, 10.5},   // 10.2 ft up to the next 6 in
        {1, 2, true, 250, 10.0},   // 10.0 ft stays
        {2, 1, false, 100, 3},     // 2.54 m to 1 m: 3
        {2, 2, false, 100, 2.5},   // to 50 cm: 5.08 → 5 / 2
        {2, 3, false, 100, 2.5},   // to 10 cm: 25.4 → 25 / 10
        {2, 4, false, 100, 2.54},  // to 1 cm
        {2, 3, true, 100, 2.6},    // up to 10 cm
        {2, 4, true, 1000, 25.4},  // 25.4 m is on a centimetre step: stays
        {2, 5, false, 100, 2.54},  // no such metric code
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("units %1 code %2 up %3 length %4").arg(c.Units).arg(c.Code).arg(c.Up).arg(c.Length)
                         .toStdString());
        Use(c.Units == 2 ? MetricSingle : EnglishSingle);
        List.SetUnits(c.Units);
        List.SetRounding(c.Code);
        List.SetRoundUp(c.Up);
        EXPECT_NEAR(ContLength({"1,0,0", QStringLiteral("3,%1,0").arg(c.Length)}), c.Expected, 1e-9);
    }
}

TEST_F(Measurement, SectionLengths)
{
    Use(EnglishSingle);
    List.PrintMeasure = true;
    QStringList labels;
    std::vector<TNXWRealPoint> anchors;
    List.OnSubCalculation = [&](void *) {
        labels << List.digSubTotalString;
        anchors.push_back(List.digAveCoord);
    };
    // Sections of 3 in (12 ft), 2 in (8 ft) and a negative 1 in (-4 ft).
    SetPoints({"1,0,0", "3,300,0", "1,0,500", "3,0,700", "5,0,900", "3,100,900"});
    List.SetTabletAction(taSecLine);
    EXPECT_EQ(List.CalcSecLength(), 2);
    EXPECT_NEAR(List.digLength, 16, 1e-9);
    EXPECT_EQ(List.digLengthString, QStringLiteral("16.00"));
    EXPECT_EQ(labels, (QStringList{"12.00", "8.00", "-4.00"}));
    EXPECT_EQ(anchors[1], (TNXWRealPoint{0, 600}));

    SetPoints({});
    EXPECT_EQ(List.CalcSecLength(), 1);
    SetPoints({"1,0,0"});
    EXPECT_EQ(List.CalcSecLength(), 2);
    SetPoints({"3,0,0", "3,10,0"});
    EXPECT_EQ(List.CalcSecLength(), 1); // no section start
}

TEST_F(Measurement, CountsAndLiveCount)
{
    SetPoints({"2,10,10", "2,20,20", "26,30,30", "20,5,5,2,0", "27,0,0,x", "21,0,0,text", "22,0,0"});
    EXPECT_EQ(List.CalcCount(), 1);
    // The count written by CalcCount is kept, but reading gives the live number of non-comment lines.
    EXPECT_EQ(List.digCount(), 3);
    List.SetdigCount(99);
    EXPECT_EQ(List.digCount(), 3);
    EXPECT_EQ(List.digCountString(), QStringLiteral("3"));
}

TEST_F(Measurement, NoResolutionIsAnErrorNeverADivision)
{
    List.XRes = 0;
    SetPoints({"1,0,0", "3,300,0", "3,300,200", "4,0,200"});
    List.digArea = 3;
    for (auto calc : {std::function<void()>([&] { List.CalcArea(true); }),
                      std::function<void()>([&] { List.CalcContLength(); }),
                      std::function<void()>([&] { List.CalcSecLength(); })}) {
        try {
            calc();
            ADD_FAILURE() << "no exception";
        } catch (const eNXWCalcEngineException &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("XRes and/or YRes is 0."));
        }
    }
    EXPECT_EQ(List.digArea, 3);
    // Paper conversions without a resolution give the origin instead of infinities.
    EXPECT_EQ(List.PointRXY({100, 100}), (RXYCoord{0, 0}));
}

TEST_F(Measurement, PaperUnitsAndBack)
{
    Use(MetricSingle);
    // 127 dots at 100 dpi = 1.27 in = 3.2258 cm.
    const RXYCoord p = List.PointRXY({127, 50});
    EXPECT_NEAR(p.X, 3.2258, 1e-12);
    EXPECT_NEAR(p.Y, 1.27, 1e-12);
    double x = 0, y = 0;
    List.unRXY(p.X, p.Y, x, y);
    EXPECT_NEAR(x, 127, 1e-9);
    EXPECT_NEAR(y, 50, 1e-9);
    // Centimetre axes under English units: 254 dots at 100 dots per cm = 2.54 cm = 1 in.
    Use(EnglishSingle);
    List.XAxis()->axUnits = 2;
    EXPECT_NEAR(List.PointRXY({254, 0}).X, 1, 1e-12);
    // Four decimals, halves to even.
    List.XAxis()->axUnits = 1;
    EXPECT_EQ(List.PointRXY({0.00125, 0}).X, 0);
    EXPECT_EQ(List.MakeRXY(QStringLiteral("3,1234.5,xx")), (RXYCoord{12.345, 0}));
}

TEST_F(Measurement, SkewedAxes)
{
    Use(EnglishDual);
    // Axes turned by 90°: the X factor then applies along drawing Y. 1 in along X → 1 in on the skewed Y axis
    // (8 ft).
    List.SetScaleSkew(Pi / 2);
    EXPECT_NEAR(List.DualDistance({0, 0}, {1, 0}), 8, 1e-6);
    EXPECT_NEAR(List.DualDistance({0, 0}, {0, 1}), 4, 1e-6);
    List.SetScaleSkew(0);
    EXPECT_NEAR(List.DualDistance({0, 0}, {1, 0}), 4, 1e-12);
}

} // namespace

namespace {

// A part that does not return to its start is not closed: it measures 0, and with errors shown the estimator is told
// so; the other parts still count.
TEST_F(Measurement, OpenPartsMeasureNothingAndSaySo)
{
    Use(EnglishSingle);
    const QString notClosed = QStringLiteral("Area not closed - can't calculate area.");
    const struct {
        const char *Name;
        Lines Points;
        double Expected;
        int Messages;
    } cases[] = {
        {"open at the end", {"1,0,0", "3,300,0", "3,300,200", "3,0,200"}, 0, 1},
        {"closed on its last corner", {"1,0,0", "3,300,0", "3,300,200", "4,0,200"}, 0, 1},
        {"open before the next part",
         {"1,0,0", "3,300,0", "3,300,200", "1,1000,1000", "3,1100,1000", "3,1100,1100", "3,1000,1100", "4,1000,1000"},
         16, 1},
        {"open part returning to its start", {"1,0,0", "3,100,0", "3,100,100", "3,0,100", "3,0,0"}, 16, 0},
        {"next part starts on the open part's start",
         {"1,0,0", "3,100,0", "3,100,100", "3,0,100", "1,0,0", "3,-100,0", "3,-100,100", "3,0,100", "4,0,0"}, 32, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Messages.clear();
        SetPoints(c.Points);
        List.SetTabletAction(taArea);
        EXPECT_EQ(List.CalcArea(true), 1);
        EXPECT_NEAR(List.digArea, c.Expected, 1e-9);
        ASSERT_EQ(static_cast<int>(Messages.size()), c.Messages);
        for (const SentMessage &m : Messages) {
            EXPECT_EQ(m.Caption, QStringLiteral("Area Error"));
            EXPECT_EQ(m.Text, notClosed);
        }
        Messages.clear();
        List.CalcArea(false);
        EXPECT_TRUE(Messages.empty());
        EXPECT_NEAR(List.digArea, c.Expected, 1e-9);
    }
}

} // namespace

namespace {

// A quantity that overflows (a factor or coordinates beyond any drawing) is refused like any other measurement
// error: the value is 0, its text says 0 and the estimator is told; nothing infinite reaches the workbook.
TEST_F(Measurement, QuantitiesThatAreNotFiniteAreErrors)
{
    const struct {
        const char *Name;
        double Factor;
        Lines Points;
        char Calc; // 'a' area, 'c' continuous, 's' section
        QString Caption;
    } cases[] = {
        {"area by its factor", 1e308, {"1,0,0", "3,300,0", "3,300,200", "3,0,200", "4,0,0"},
         'a', QStringLiteral("Area Error")},
        {"area by its points", 4, {"1,0,0", "3,1e308,0", "3,1e308,1e308", "3,0,1e308", "4,0,0"},
         'a', QStringLiteral("Area Error")},
        {"continuous length", 1e308, {"1,0,0", "3,300,0", "3,300,200"}, 'c',
         QStringLiteral("Length Error")},
        {"continuous length of a circle", 1e308, {"8,0,100", "9,100,0", "10,200,100"}, 'c',
         QStringLiteral("Length Error")},
        {"section length", 4, {"1,-1e308,0", "3,1e308,0"}, 's', QStringLiteral("Length Error")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Use(EnglishSingle);
        List.SetAdjFactor(c.Factor);
        Messages.clear();
        SetPoints(c.Points);
        List.SetTabletAction(taArea);
        c.Calc == 'a' ? AreaAll() : c.Calc == 'c' ? ContAll() : SecAll();
        EXPECT_EQ(List.digArea, 0);
        EXPECT_EQ(List.digLength, 0);
        EXPECT_TRUE(List.digAreaString.isEmpty() || List.digAreaString == QStringLiteral("0.00"));
        EXPECT_TRUE(List.digLengthString.isEmpty() || List.digLengthString == QStringLiteral("0.00"));
        ASSERT_EQ(Messages.size(), 1u);
        EXPECT_EQ(Messages[0].Caption, c.Caption);
        EXPECT_EQ(Messages[0].Type, mtWarning);
    }
}

} // namespace

namespace {

// The area reads a count point inside a part as one of its corners (TPointsInPart::Vertices; painting draws it as a
// symbol instead): the rectangle's top side runs through (150, 300), adding a triangle of 300 x 100 / 2 = 15000 dots²
// to its 60000: 7.5 in² x 16 = 120 ft². A circle begun while a part is open ends the part there, as a move would.
TEST_F(Measurement, TheAreaReadsACountPointInAPartAsACorner)
{
    Use(EnglishSingle);
    EXPECT_NEAR(Area({"1,0,0", "3,300,0", "3,300,200", "2,150,300", "3,0,200", "4,0,0"}), 120, 1e-9);
    EXPECT_TRUE(Messages.empty());
    // The part returns to its start at the circle's first point: the rectangle plus the circle of 1 in radius.
    EXPECT_NEAR(Area({"1,0,0", "3,300,0", "3,300,200", "3,0,200", "8,0,0", "9,100,-100", "10,200,0"}),
                96 + 16 * Pi, 1e-9);
}

// The area is worked out again only for the parts an edit touched: every way the cell's lines or the drawing's scale
// change must give the area a draw list that never measured before gives for the same lines and scale.
TEST_F(Measurement, AreaAfterEveryKindOfEditEqualsAFreshMeasure)
{
    Use(EnglishSingle);
    const auto line = [](TDrawAction a, double x, double y) { return TNXWPointList::PointLine(a, {x, y}); };
    // A 2 x 2 in square, a 3 x 2 in rectangle with an arc along its top, and a 1 x 1 in square.
    const QStringList base{line(daMove, 0, 0),        line(daLine, 200, 0),    line(daLine, 200, 200),
                           line(daLine, 0, 200),      line(daClose, 0, 0),     line(daMove, 1000, 0),
                           line(daLine, 1300, 0),     line(daLine, 1300, 200), line(daArc2, 1150, 260),
                           line(daArc3, 1000, 200),   line(daClose, 1000, 0),  line(daMove, 2000, 0),
                           line(daLine, 2100, 0),     line(daLine, 2100, 100), line(daLine, 2000, 100),
                           line(daClose, 2000, 0)};
    struct Edit
    {
        const char *Name;
        std::function<void(TNXWEditPointList &, TestDrawList &)> Apply;
    };
    const std::vector<Edit> edits{
        {"a corner moved", [](TNXWEditPointList &p, TestDrawList &) { p.setPoint(7, {1400, 200}); }},
        {"an arc's middle moved", [](TNXWEditPointList &p, TestDrawList &) { p.setPoint(8, {1150, 400}); }},
        {"a part made negative", [](TNXWEditPointList &p, TestDrawList &) { p.setPointAction(11, daNegMove); }},
        {"a point inserted before later parts",
         [](TNXWEditPointList &p, TestDrawList &) { p.InsertPoint(daLine, {100, -100}, 1); }},
        {"a figure deleted before later parts", [](TNXWEditPointList &p, TestDrawList &) { p.DeletePoint(2); }},
        {"a line rewritten",
         [&](TNXWEditPointList &p, TestDrawList &) { p.SetStrings(13, line(daLine, 2100, 300)); }},
        {"a line deleted", [](TNXWEditPointList &p, TestDrawList &) { p.Delete(3); }},
        {"two corners swapped into a crossing", [](TNXWEditPointList &p, TestDrawList &) { p.Exchange(12, 13); }},
        {"a corner moved across its own part", [](TNXWEditPointList &p, TestDrawList &) { p.setPoint(2, {-100, 100}); }},
        {"a part added", [](TNXWEditPointList &p, TestDrawList &) {
             p.AddPoint(daMove, {3000, 0});
             p.AddPoint(daLine, {3400, 0});
             p.AddPoint(daLine, {3400, 400});
             p.AddPoint(daClose, {3000, 0});
         }},
        {"a stored text set",
         [&](TNXWEditPointList &p, TestDrawList &) {
             QStringList other = base;
             other[2] = line(daLine, 200, 500);
             p.SetText(other.join(QStringLiteral("\r\n")));
         }},
        {"a list copied in",
         [&](TNXWEditPointList &p, TestDrawList &) {
             TNXWPointList other;
             other.SetText(base.mid(5).join(QStringLiteral("\r\n")));
             p.Assign(other);
         }},
        {"metric units", [](TNXWEditPointList &, TestDrawList &l) { l.SetUnits(2); }},
        {"another resolution", [](TNXWEditPointList &, TestDrawList &l) { l.XRes = 50; }},
        {"the axes in centimetres",
         [](TNXWEditPointList &, TestDrawList &l) { l.XAxis()->axUnits = l.YAxis()->axUnits = 2; }},
    };
    for (const Edit &e : edits) {
        SCOPED_TRACE(e.Name);
        Use(EnglishSingle);
        List.XRes = 100;
        auto owned = std::make_unique<TNXWEditPointList>();
        TNXWEditPointList &points = *owned;
        Cell().SetPointList(std::move(owned));
        points.SetText(base.join(QStringLiteral("\r\n")));
        List.SetTabletAction(taArea);
        ASSERT_EQ(AreaAll(), 1);
        const double before = List.digArea;
        e.Apply(points, List);
        const int result = AreaAll();

        TNXWDrawingListOS freshDrawings;
        freshDrawings.AddDrawingEntry(QStringLiteral("plan.tif"), 1, 100, 100, 1000, 1000, -1);
        TestDrawList fresh;
        fresh.SetDrawingList(&freshDrawings);
        fresh.SetSRC(QStringLiteral("Sheet1!$B$7"));
        fresh.XRes = List.XRes;
        fresh.YRes = List.YRes;
        fresh.SetUnits(List.Units());
        fresh.SetAdjFactor(List.AdjFactor());
        fresh.XAxis()->axUnits = List.XAxis()->axUnits;
        fresh.YAxis()->axUnits = List.YAxis()->axUnits;
        fresh.SetTabletAction(taArea);
        fresh.CurrentList()->SetText(points.Text());
        EXPECT_EQ(result, fresh.CalcArea(true));
        EXPECT_EQ(List.digArea, fresh.digArea);
        EXPECT_EQ(List.digAreaString, fresh.digAreaString);
        EXPECT_EQ(List.ComplexAreaDetected, fresh.ComplexAreaDetected);
        // Each edit changes the area, so a part kept from before the edit would show.
        EXPECT_NE(List.digArea, before);
    }
}

} // namespace
