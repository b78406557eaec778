/*
 * Tests the geometry kernel's free functions: tolerant comparisons, directions and pseudo-angles,
 * quadrants, line and circle equations, distances, midpoints, incentres and ring areas. The
 * functions share global settings (tolerance, line normalizing, absolute distance) and report
 * failure through one error code and routine name, read with GetGeoError and GetGeoRoutine. So
 * every check reads them straight after the call it concerns. The fixture puts the settings back
 * before each test, because they outlive a test. Most tests are tables of cases traced by hand.
 */
#include "core/geometry.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>

namespace {

constexpr double pi = std::numbers::pi;

class Geometry : public ::testing::Test
{
protected:
    // The tolerance 1e-5 is the eps every boundary below is built on: 1e-5 counts as zero, 1.1e-5
    // does not.
    void SetUp() override
    {
        SetTolerance(1e-5);
        SetLineNormalize(false);
        SetAbsDistance(false);
        // Clearing the error keeps a code left by an earlier test from passing a first check that
        // expects 0.
        SetGeoError(0);
    }
};

// Each point is appended with its flag false after what r(1) already holds. The tests pass
// AreaPolyN the number of points given.
TNewPolyArray ring(std::initializer_list<RXYCoord> points)
{
    TNewPolyArray r(1);
    for (RXYCoord p : points)
        r.push_back(TPolyArrayEntry{p, false});
    return r;
}

TEST_F(Geometry, ToleranceComparisons)
{
    EXPECT_TRUE(TolZero(1e-5));
    EXPECT_TRUE(TolZero(-1e-5));
    EXPECT_FALSE(TolZero(1.1e-5));
    EXPECT_TRUE(TolNonZero(1.1e-5));
    EXPECT_TRUE(TolNonNeg(-1e-5));
    EXPECT_FALSE(TolNonNeg(-1.1e-5));
    EXPECT_TRUE(TolPositive(1.1e-5));
    EXPECT_FALSE(TolPositive(1e-5));
    EXPECT_TRUE(TolNonPos(1e-5));
    EXPECT_TRUE(TolNegative(-1.1e-5));
    EXPECT_FALSE(TolNegative(-1e-5));

    // Relative comparisons widen the margin with the value: at 100 it is 0.002, so 100.001 is
    // equal and 100.003 is greater.
    EXPECT_TRUE(RelEqual(100, 100.001)); // margin 2·eps·100 = 0.002
    EXPECT_FALSE(RelEqual(100, 100.003));
    EXPECT_TRUE(RelGreaterEq(99.999, 100));
    EXPECT_FALSE(RelGreater(100.001, 100));
    EXPECT_TRUE(RelGreater(100.003, 100));
    EXPECT_TRUE(RelLessEq(100.001, 100));
    EXPECT_FALSE(RelLess(99.999, 100));
    EXPECT_TRUE(RelLess(99.997, 100));

    // Each coordinate is compared on its own: offsets of 0.9e-5 stay within eps, 2e-5 does not.
    EXPECT_TRUE(SamePoint({1, 2}, {1 + 0.9e-5, 2 - 0.9e-5}));
    EXPECT_FALSE(SamePoint({1, 2}, {1, 2 + 2e-5}));
    // A tolerant zero gives 0 rather than a huge reciprocal such as 1e6.
    EXPECT_EQ(SafeReciprocal(1e-6), 0.0);
    EXPECT_DOUBLE_EQ(SafeReciprocal(4), 0.25);
    EXPECT_DOUBLE_EQ(DistPntPnt({0, 0}, {3, 4}), 5);
}

TEST_F(Geometry, ExactComparisonsBeforeTheToleranceIsSet)
{
    // With tolerance 0 the relative margin is 2·0·100 = 0, so even 1e-300 is not zero.
    SetTolerance(0);
    EXPECT_TRUE(TolZero(0));
    EXPECT_FALSE(TolZero(1e-300));
    EXPECT_FALSE(RelEqual(100, 100.001));
}

TEST_F(Geometry, RadToDegreesUsesTheTrueFactor)
{
    EXPECT_DOUBLE_EQ(RadToDegrees(pi), 180.0);
    EXPECT_DOUBLE_EQ(RadToDegrees(pi / 4), 45.0);
    // Degrees of a direction inside a quadrant come out exact too.
    EXPECT_NEAR(LineDirection(1, {0, 0}, {1, 1}), 45.0, 1e-9);
    EXPECT_NEAR(LineDirection(1, {0, 0}, {-1, 1}), 135.0, 1e-9);
    // Directions run from 0 to 360: the vector (1, −1) gives 315, not −45.
    EXPECT_NEAR(LineDirection(1, {0, 0}, {1, -1}), 315.0, 1e-9);
}

// The three directions of an arc at once are the three LineDirection calls: the same angles, bit for bit, and the
// same error and routine left behind, also where a point lies on the centre.
TEST_F(Geometry, ArcDirectionsAreThreeLineDirections)
{
    const RXYCoord centre{10, -4};
    const std::array<RXYCoord, 3> arcs[] = {
        {RXYCoord{20, -4}, RXYCoord{10, 6}, RXYCoord{0, -4}},                  // the axes
        {RXYCoord{13.25, 1.7}, RXYCoord{4.125, -0.3}, RXYCoord{9.5, -11.75}},  // all four quadrants
        {RXYCoord{10 + 1e-6, -4}, RXYCoord{12, -2}, RXYCoord{8, -3}},          // the first on the centre
        {RXYCoord{14, -8}, RXYCoord{10, -4}, RXYCoord{10, -4 - 1e-7}},         // the middle and the end on it
        {RXYCoord{10, -4}, RXYCoord{10, -4}, RXYCoord{10, -4}},                // every one on it
    };
    for (const auto &arc : arcs) {
        // The routine name is preset so a call that leaves it alone shows up as "Before".
        SetGeoRoutine(QStringLiteral("Before"));
        std::array<double, 3> expected{};
        std::array<bool, 3> ok{};
        for (std::size_t k = 0; k < 3; ++k) {
            expected[k] = LineDirection(2, centre, arc[k]);
            // The error is read after each call, because the next call overwrites it.
            ok[k] = GetGeoError() == geoNoError;
        }
        const int error = GetGeoError();
        const QString routine = GetGeoRoutine();

        SetGeoRoutine(QStringLiteral("Before"));
        // A stale geoBadMethod must be replaced, so ArcDirections has to set the error itself even
        // when every direction succeeds.
        SetGeoError(geoBadMethod);
        std::array<double, 3> t{};
        EXPECT_EQ(ArcDirections(centre, arc, t), ok[0] && ok[1] && ok[2]);
        for (std::size_t k = 0; k < 3; ++k)
            EXPECT_EQ(t[k], expected[k]) << k;
        EXPECT_EQ(GetGeoError(), error);
        EXPECT_EQ(GetGeoRoutine(), routine);
    }
}

TEST_F(Geometry, LineDirection)
{
    // Method 0 gives a pseudo-angle, 1 degrees and 2 radians. In radians the axes come out as
    // 1.5707961, 3.1415922 and 4.7123883, not multiples of pi. (1, 1) gives 0 + 2·atan(√2 − 1) =
    // π/4.
    struct Case
    {
        RXYCoord to;
        int method;
        double expected;
    } cases[] = {
        {{1, 0}, 2, 0},
        {{0, 1}, 2, 1.5707961}, // quadrant 1 with dx within eps: pseudo-angle 1
        {{-1, 0}, 2, 3.1415922},
        {{0, -1}, 2, 4.7123883},
        {{1, 1}, 2, pi / 4},
        {{-1, -1}, 2, 3.1415922 + pi / 4},
        {{0, 1}, 0, 1},
        {{-1, 0}, 0, 2},
        {{0, -1}, 0, 3},
        {{1, 1}, 0, std::sqrt(2.0) - 1},
        {{0, 1}, 1, 90},
        {{-1, 0}, 1, 180},
        {{1, 1e-6}, 2, 0}, // within the tolerance of the +X axis
    };
    for (const Case &c : cases) {
        EXPECT_NEAR(LineDirection(c.method, {0, 0}, c.to), c.expected, 1e-12) << c.to.X << "," << c.to.Y;
        EXPECT_EQ(GetGeoError(), 0);
    }
    // The end lies 1e-6 from the start, within eps, so the two count as the same point.
    LineDirection(2, {1, 1}, {1 + 1e-6, 1});
    EXPECT_EQ(GetGeoError(), geoSamePoints);
    LineDirection(3, {0, 0}, {1, 1});
    EXPECT_EQ(GetGeoError(), geoBadMethod);
}

TEST_F(Geometry, DirectionAHairBeforeTheAxisStaysInItsQuadrant)
{
    // dx is just beyond eps, so the half-angle tangent is within 2·eps of 1: the direction is a little under 90°,
    // not 180°.
    const double rad = LineDirection(2, {0, 0}, {1.5e-5, 1});
    EXPECT_EQ(GetGeoError(), 0);
    EXPECT_NEAR(rad, pi / 2 - 1.5e-5, 1e-9);
    // (−1, 1.5e-5) lies just above the −X axis, in the second quadrant, so the direction is a
    // little under 180°.
    const double deg = LineDirection(1, {0, 0}, {-1, 1.5e-5});
    EXPECT_NEAR(deg, 180 - RadToDegrees(1.5e-5), 1e-7);
    // Method 0 returns degrees: a pseudo-angle a hair under 1 is almost 90°.
    EXPECT_NEAR(PseudoToAngle(0, 0.99999999), 90, 1e-5);
}

TEST_F(Geometry, PseudoToAngleErrors)
{
    EXPECT_EQ(PseudoToAngle(1, 0), 0);
    EXPECT_EQ(GetGeoError(), 0);
    // 5e-6 is within eps of zero, so the result is exactly 0.
    EXPECT_EQ(PseudoToAngle(1, 5e-6), 0); // a tolerant zero
    EXPECT_EQ(GetGeoError(), 0);
    PseudoToAngle(1, -0.5);
    EXPECT_EQ(GetGeoError(), geoNegativeAngle);
    PseudoToAngle(0, 4);
    EXPECT_EQ(GetGeoError(), geoBeyondQuadrants);
    // NaN fails every range test and is reported as beyond the quadrants, like 4.
    PseudoToAngle(0, std::nan(""));
    EXPECT_EQ(GetGeoError(), geoBeyondQuadrants);
    PseudoToAngle(2, 1);
    EXPECT_EQ(GetGeoError(), geoBadMethod);
    // 3.999 lies in the fourth quadrant: its base 4.7123883 plus 2·atan of the fraction 0.999.
    EXPECT_NEAR(PseudoToAngle(1, 3.999), 4.7123883 + 2 * std::atan(0.999), 1e-12);
    EXPECT_EQ(GetGeoError(), 0);
}

TEST_F(Geometry, Quadrant)
{
    // Method 0 reads the vector, 1 a pseudo-angle, 2 degrees and 3 radians. A degree boundary such
    // as 90 stays in the lower quadrant. 725 reduces to 5, quadrant 1.
    struct Case
    {
        int method;
        double angle;
        RXYCoord vector;
        int expected;
        int error;
    } cases[] = {
        {0, 0, {1, 1}, 1, 0},
        {0, 0, {-1e-5, 0}, 1, 0},
        {0, 0, {-1, 0}, 2, 0},
        {0, 0, {-1, -1}, 3, 0},
        {0, 0, {1, -1}, 4, 0},
        {1, 0.5, {}, 1, 0},
        {1, 1.5, {}, 2, 0},
        {1, 2.0, {}, 3, 0},
        {1, 3.9, {}, 4, 0},
        {1, 4.2, {}, 0, geoBeyondQuadrants},
        {2, 90, {}, 1, 0},
        {2, 90.5, {}, 2, 0},
        {2, 181, {}, 3, 0},
        {2, 300, {}, 4, 0},
        {2, 360, {}, 1, 0},
        {2, 725, {}, 1, 0},
        {2, 1e300, {}, 0, 0}, // answered without looping for ever; the quadrant itself is not asserted
        {2, -1, {}, 0, geoNegativeAngle},
        {3, pi / 2, {}, 1, 0},
        {3, pi, {}, 2, 0},
        {3, 4, {}, 3, 0},
        {3, 5, {}, 4, 0},
        {3, 2 * pi + 0.1, {}, 1, 0},
        {4, 0, {}, 0, geoBadMethod},
    };
    for (const Case &c : cases) {
        const int q = Quadrant(c.method, c.angle, c.vector);
        // A row whose expected quadrant and error are both 0 checks only the error; this is how
        // the 1e300 row skips its quadrant.
        if (c.expected != 0 || c.error != 0) {
            EXPECT_EQ(q, c.expected) << c.method << " " << c.angle;
        }
        EXPECT_EQ(GetGeoError(), c.error) << c.method << " " << c.angle;
    }
    // The routine name is the one left by the last call.
    EXPECT_EQ(GetGeoRoutine(), QStringLiteral("Quadrant"));
}

TEST_F(Geometry, LineEquationAndDistances)
{
    RLineABC abc;
    RLinePD pd;
    // Method 0 gives A = dy = 2, B = −dx = −2 and C = 0.
    LineEquation(0, {0, 0}, {2, 2}, abc, pd);
    EXPECT_EQ(GetGeoError(), 0);
    EXPECT_DOUBLE_EQ(abc.A, 2);
    EXPECT_DOUBLE_EQ(abc.B, -2);
    EXPECT_DOUBLE_EQ(abc.C, 0);
    // Without normalizing, the signed value A·0 + B·1 + C = −2 is returned as it is.
    EXPECT_DOUBLE_EQ(DistPntLine(0, {0, 1}, abc, {}, {}, {}), -2);
    SetAbsDistance();
    EXPECT_DOUBLE_EQ(DistPntLine(0, {0, 1}, abc, {}, {}, {}), 2);
    SetAbsDistance(false);

    // Method 1 stores the start and the direction p1 − p2 = (−3, −4).
    LineEquation(1, {1, 1}, {4, 5}, abc, pd);
    EXPECT_DOUBLE_EQ(pd.X0, 1);
    EXPECT_DOUBLE_EQ(pd.DX, -3);
    EXPECT_DOUBLE_EQ(pd.DY, -4);
    // Distance of (1, 6) from the line through (1, 1) along (-3, -4): |(0, 5) × (3, 4)| / 5 = 3.
    EXPECT_NEAR(DistPntLine(1, {1, 6}, {}, {}, {}, pd), 3, 1e-12);

    SetLineNormalize();
    LineEquation(1, {1, 1}, {4, 5}, abc, pd);
    // Normalizing divides the direction by its length 5.
    EXPECT_DOUBLE_EQ(pd.DX, -0.6);
    EXPECT_DOUBLE_EQ(pd.DY, -0.8);
    // A point left of the direction comes out negative, as with −2 above.
    EXPECT_NEAR(DistPntLine(2, {0, 3}, {}, {0, 0}, {4, 0}, {}), -3, 1e-12);
    SetLineNormalize(false);

    const RLineABC before{7, 8, 9};
    abc = before;
    LineEquation(0, {1, 1}, {1, 1}, abc, pd);
    EXPECT_EQ(GetGeoError(), geoSamePoints);
    // A failed call leaves its outputs untouched.
    EXPECT_EQ(abc.A, 7); // a failed step writes nothing
    LineEquation(2, {0, 0}, {1, 1}, abc, pd);
    EXPECT_EQ(GetGeoError(), geoBadMethod);

    // Each failing distance call returns 1 and sets its error.
    EXPECT_EQ(DistPntLine(1, {1, 1}, {}, {}, {}, RLinePD{0, 0, 0, 0}), 1);
    EXPECT_EQ(GetGeoError(), geoZeroDirection);
    EXPECT_EQ(DistPntLine(2, {1, 1}, {}, {3, 3}, {3, 3}, {}), 1);
    EXPECT_EQ(GetGeoError(), geoSamePoints);
    EXPECT_EQ(DistPntLine(7, {1, 1}, {}, {}, {}, {}), 1);
    EXPECT_EQ(GetGeoError(), geoBadMethod);
    EXPECT_EQ(GetGeoRoutine(), QStringLiteral("DistPntLine"));
}

TEST_F(Geometry, Circles)
{
    RCircle c;
    CircleEquation(1, {1, 0}, {0, 1}, {-1, 0}, c);
    EXPECT_EQ(GetGeoError(), 0);
    EXPECT_NEAR(c.X, 0, 1e-12);
    EXPECT_NEAR(c.Y, 0, 1e-12);
    EXPECT_NEAR(c.R, 1, 1e-12);
    // D, E, F are the coefficients of x² + y² + Dx + Ey + F = 0. For the unit circle F = −1.
    EXPECT_NEAR(c.F, -1, 1e-12);

    CircleEquation(1, {1, 1}, {3, 5}, {7, 3}, c); // centre (4, 2), R² = 10
    EXPECT_NEAR(c.X, 4, 1e-12);
    EXPECT_NEAR(c.Y, 2, 1e-12);
    EXPECT_NEAR(c.R, std::sqrt(10.0), 1e-12);
    EXPECT_NEAR(c.D, -8, 1e-12);
    EXPECT_NEAR(c.E, -4, 1e-12);
    // With centre (4, 2): D = −8, E = −4, F = 16 + 4 − 10 = 10.
    EXPECT_NEAR(c.F, 10, 1e-12);

    RCircle untouched{1, 2, 3, 4, 5, 6};
    c = untouched;
    // Collinear points define no circle, and c keeps R = 3.
    CircleEquation(1, {0, 0}, {1, 1}, {2, 2}, c);
    EXPECT_EQ(GetGeoError(), geoCircleUndefined);
    EXPECT_EQ(c.R, 3);
    CircleEquation(1, {0, 0}, {0, 0}, {2, 2}, c);
    EXPECT_EQ(GetGeoError(), geoCircleUndefined);

    // Method 0 takes the two points as a diameter: midpoint (2, −1), R = √(4 + 1).
    CircleEquation(0, {0, 0}, {4, -2}, {}, c);
    EXPECT_NEAR(c.X, 2, 1e-12);
    EXPECT_NEAR(c.Y, -1, 1e-12);
    EXPECT_NEAR(c.R, std::sqrt(5.0), 1e-12);
    CircleEquation(0, {1, 1}, {1, 1}, {}, c);
    EXPECT_EQ(GetGeoError(), geoCircleUndefined);

    // The incircle radius is (3 + 4 − 5)/2 = 1.
    CircleEquation(2, {0, 0}, {4, 0}, {0, 3}, c); // 3-4-5 triangle: incentre (1, 1), radius 1
    EXPECT_EQ(GetGeoError(), 0);
    EXPECT_NEAR(c.X, 1, 1e-12);
    EXPECT_NEAR(c.Y, 1, 1e-12);
    EXPECT_NEAR(c.R, 1, 1e-12);
    CircleEquation(2, {0, 0}, {0, 0}, {0, 3}, c);
    EXPECT_EQ(GetGeoError(), geoZeroTriangleSide);
    // Normalizing is reset so the last step runs on the fixture's setting.
    SetLineNormalize(false);

    CircleEquation(9, {0, 0}, {1, 0}, {0, 1}, c);
    EXPECT_EQ(GetGeoError(), geoBadMethod);
    EXPECT_EQ(GetGeoRoutine(), QStringLiteral("CircleEquation"));
}

TEST_F(Geometry, CircleEquationLeavesTheAbsoluteDistanceFlagAsItWas)
{
    RCircle c;
    CircleEquation(2, {0, 0}, {4, 0}, {0, 3}, c);
    SetLineNormalize(false);
    RLineABC abc;
    RLinePD pd;
    LineEquation(0, {0, 0}, {4, 0}, abc, pd);
    // A negative result shows the absolute-distance flag is still off after the incircle call.
    EXPECT_LT(DistPntLine(0, {0, 3}, abc, {}, {}, {}), 0); // still signed
}

TEST_F(Geometry, CircleInASquareFromItsRisingDiagonal)
{
    struct Case
    {
        RXYCoord p1, p2;
    } squares[] = {
        {{0, 0}, {2, 2}},
        // From the upper corner: the centre is still the middle of the diagonal, inside the square.
        {{2, 2}, {0, 0}},
    };
    for (const Case &s : squares) {
        RCircle c;
        // Method 3 takes the two ends of the rising diagonal: the centre is its midpoint and R is
        // half the side.
        CircleEquation(3, s.p1, s.p2, {}, c);
        EXPECT_EQ(GetGeoError(), 0);
        EXPECT_DOUBLE_EQ(c.X, 1);
        EXPECT_DOUBLE_EQ(c.Y, 1);
        EXPECT_DOUBLE_EQ(c.R, 1);
    }
    // The falling diagonal is not taken.
    for (const Case &s : {Case{{0, 2}, {2, 0}}, Case{{2, 0}, {0, 2}}}) {
        RCircle c;
        CircleEquation(3, s.p1, s.p2, {}, c);
        EXPECT_EQ(GetGeoError(), geoNotSquare);
    }
    RCircle c;
    // dx 3 ≠ dy 1, so the diagonal is not a square's.
    CircleEquation(3, {0, 0}, {3, 1}, {}, c);
    EXPECT_EQ(GetGeoError(), geoNotSquare);
    CircleEquation(3, {1, 1}, {1, 1}, {}, c);
    EXPECT_EQ(GetGeoError(), geoCircleUndefined);
}

TEST_F(Geometry, MidPointAndIncentre)
{
    RXYCoord m;
    MidPntPnt({0, 0}, {4, -2}, m);
    EXPECT_DOUBLE_EQ(m.X, 2);
    EXPECT_DOUBLE_EQ(m.Y, -1);
    MidPntPnt({5, 5}, {5 + 1e-5, 3}, m);
    // The x values differ by only 1e-5, within eps, so the midpoint's x is 5 exactly, not
    // 5.000005.
    EXPECT_DOUBLE_EQ(m.X, 5); // half a tolerant difference is no difference
    EXPECT_DOUBLE_EQ(m.Y, 4);

    RXYCoord centre{9, 9};
    IntBisectTriangle({0, 0}, {4, 0}, {0, 3}, centre);
    EXPECT_NEAR(centre.X, 1, 1e-12);
    EXPECT_NEAR(centre.Y, 1, 1e-12);
    centre = {9, 9};
    IntBisectTriangle({0, 0}, {4, 0}, {4, 0}, centre);
    EXPECT_EQ(GetGeoError(), geoZeroTriangleSide);
    // On failure the centre keeps its old value.
    EXPECT_EQ(centre.X, 9);
}

TEST_F(Geometry, AreaPolyN)
{
    const TNewPolyArray square = ring({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
    const TNewPolyArray reversed = ring({{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}});
    // A 3-4 right triangle far from the origin must still give exactly 6, so the area is not lost
    // to cancellation.
    const TNewPolyArray far = ring({{1e6, 1e6}, {1e6 + 3, 1e6}, {1e6, 1e6 + 4}, {1e6, 1e6}});
    struct Case
    {
        const TNewPolyArray *ring;
        int n;
        double area;
        int error;
    } cases[] = {
        {&square, 5, 100, 0},
        {&reversed, 5, 100, 0},
        {&far, 4, 6, 0},
        {&square, 4, 0, geoRingNotClosed},
        {&square, 2, 0, geoTooFewEntries},
        {&square, 0, 0, geoTooFewEntries},
        {&square, 6, 0, geoTooFewEntries}, // more entries claimed than the array holds
    };
    for (const Case &c : cases) {
        EXPECT_DOUBLE_EQ(AreaPolyN(*c.ring, c.n), c.area) << c.n;
        EXPECT_EQ(GetGeoError(), c.error) << c.n;
    }
    EXPECT_EQ(AreaPolyN(TNewPolyArray{}, 5), 0);
    EXPECT_EQ(GetGeoError(), geoTooFewEntries);
    EXPECT_EQ(GetGeoRoutine(), QStringLiteral("AreaPolyN"));
}

TEST_F(Geometry, RoutineNameIsCutAt80Characters)
{
    // Names longer than 80 characters are cut to 80.
    SetGeoRoutine(QString(100, QLatin1Char('r')));
    EXPECT_EQ(GetGeoRoutine().size(), 80);
    SetGeoRoutine(QStringLiteral("Mine"));
    EXPECT_EQ(GetGeoRoutine(), QStringLiteral("Mine"));
}

TEST_F(Geometry, HalfAngleTan)
{
    // A tolerant zero gives 0. For the tangent 1 of 45° the result is tan 22.5°, and the sign
    // follows the argument.
    EXPECT_EQ(HalfAngleTan(1e-6), 0);
    EXPECT_NEAR(HalfAngleTan(1), std::tan(pi / 8), 1e-15);
    EXPECT_NEAR(HalfAngleTan(-1), -std::tan(pi / 8), 1e-15);
}

} // namespace
