/*
 * Tests the snap helpers. SnapToAngle projects the pointer onto the nearest allowed ray from the
 * start point, SnapGridSpacing turns a grid entry and units into a spacing in dots for a given
 * resolution and axis, and SnapToGrid rounds the pointer to the nearest node of a grid anchored at
 * the start. Expected points are built with polar, so the angle cases hold at any radius.
 */
#include "takeoff/snap_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

// Returns the point r away from `from` at the given degrees; Y grows with the sine, so positive
// angles turn toward larger Y.
TNXWRealPoint polar(TNXWRealPoint from, double degrees, double r)
{
    const double a = degrees * std::numbers::pi / 180;
    return {from.X + r * std::cos(a), from.Y + r * std::sin(a)};
}

struct AngleCase
{
    const char *name;
    double pointerDegrees;
    // The entry picks the angle step that each case's name shows.
    int entry;
    double expectDegrees; // direction of the ray the point lands on
};

TEST(SnapToAngle, LandsOnTheNearestRayAtTheProjectedDistance)
{
    const TNXWRealPoint start{100, 200};
    const double r = 50;
    const AngleCase cases[] = {
        {"44.99 to 45", 44.99, 2, 45},
        {"22.50 to 45: halves away from zero", 22.50, 2, 45},
        {"-22.50 to -45", -22.50, 2, -45},
        {"22.49 to 0", 22.49, 2, 0},
        {"14.99 on 30 to 0", 14.99, 1, 0},
        {"15.00 on 30 to 30", 15.0, 1, 30},
        {"-15.00 on 30 to -30", -15.0, 1, -30},
        {"134 on 90 to 90", 134, 3, 90},
        {"136 on 90 to 180", 136, 7, 180},
        {"-170 on 45 to -180", -170, 2, -180},
    };
    for (const AngleCase &c : cases) {
        const TNXWRealPoint pointer = polar(start, c.pointerDegrees, r);
        const TNXWRealPoint p = SnapToAngle(pointer.X, pointer.Y, start, c.entry);
        // The point lands at the pointer's projection onto the ray; for 44.99 this is 50 ·
        // cos(0.01°) ≈ 49.9999992.
        const double along = r * std::cos((c.pointerDegrees - c.expectDegrees) * std::numbers::pi / 180);
        const TNXWRealPoint expect = polar(start, c.expectDegrees, along);
        EXPECT_NEAR(p.X, expect.X, 1e-6) << c.name;
        EXPECT_NEAR(p.Y, expect.Y, 1e-6) << c.name;
    }
}

TEST(SnapToAngle, StraightUpAndOnTheStartStayPut)
{
    const TNXWRealPoint start{10, 10};
    // A pointer straight above the start is left where it is.
    const TNXWRealPoint up = SnapToAngle(10, 60, start, 2); // dx = 0
    EXPECT_NEAR(up.X, 10, 1e-9);
    EXPECT_NEAR(up.Y, 60, 1e-9);
    const TNXWRealPoint same = SnapToAngle(10, 10, start, 1);
    // A pointer on the start returns the start exactly.
    EXPECT_EQ(same, start);
}

TEST(SnapGridSpacing, EntriesUnitsAndAxes)
{
    struct Case
    {
        const char *name;
        int entry, units;
        double R;
        TSnapAxis axis;
        double spacing;
    };
    const Case cases[] = {
        // The takeoff window in metric units reads its viewer's 200 dpi as 78.74 dots per centimetre.
        {"1cm, metric, cm axis", 3, 2, 200 / 2.54, TSnapAxis::Centimetre, 78.740157480315},
        {"0.25cm, metric, cm axis", 1, 2, 200 / 2.54, TSnapAxis::Centimetre, 19.685039370079},
        {"1cm, metric, inch axis", 3, 2, 200, TSnapAxis::Inch, 78.740157480315},
        {"0.25cm, metric, inch axis", 1, 2, 200, TSnapAxis::Inch, 19.685039370079},
        {"2cm", 4, 2, 200, TSnapAxis::Inch, 157.48031496063},
        {"1/8 in", 1, 1, 200, TSnapAxis::Inch, 25},
        {"1/4 in", 2, 3, 200, TSnapAxis::Inch, 50},
        {"1/2 in", 3, 1, 200, TSnapAxis::Inch, 100},
        {"1 in", 4, 1, 200, TSnapAxis::Inch, 200},
        {"entry above 4 is the last", 9, 1, 200, TSnapAxis::Inch, 200},
        {"entry above 4, metric", 5, 2, 200, TSnapAxis::Inch, 157.48031496063},
        {"inch entry on a cm axis", 4, 1, 100, TSnapAxis::Centimetre, 254},
        {"resolution 0 lays no grid", 1, 1, 0, TSnapAxis::Inch, 0},
        {"negative resolution", 1, 1, -5, TSnapAxis::Inch, 0},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(SnapGridSpacing(c.entry, c.units, c.R, c.axis), c.spacing, 1e-9) << c.name;
}

TEST(SnapToGrid, GridRunsThroughTheBandStart)
{
    const TNXWRealPoint start{13, -7};
    // 1/4 in at 200 dpi: 50 dots on both axes, counted from the start.
    EXPECT_EQ(SnapToGrid(13 + 74, -7 - 26, start, 2, 1, 200, TSnapAxis::Inch), (TNXWRealPoint{63, -57}));
    EXPECT_EQ(SnapToGrid(13 + 76, -7 + 24, start, 2, 1, 200, TSnapAxis::Inch), (TNXWRealPoint{113, -7}));
    // Exactly half way rounds to the even node: 25/50 = 0.5 → 0, 75/50 = 1.5 → 2.
    EXPECT_EQ(SnapToGrid(13 + 25, -7 + 75, start, 2, 1, 200, TSnapAxis::Inch), (TNXWRealPoint{13, 93}));
    // Metric entry 3 on an inch axis at 200 dpi spaces nodes 78.74 dots apart, so 100 snaps to one
    // step.
    const TNXWRealPoint cm = SnapToGrid(100, 100, TNXWRealPoint{0, 0}, 3, 2, 200, TSnapAxis::Inch);
    EXPECT_NEAR(cm.X, 78.740157480315, 1e-9);
    EXPECT_NEAR(cm.Y, 78.740157480315, 1e-9);
}

TEST(SnapToGrid, NoSpacingOrNoNumberLeavesThePointer)
{
    EXPECT_EQ(SnapToGrid(12.5, 7.25, TNXWRealPoint{}, 1, 1, 0, TSnapAxis::Inch), (TNXWRealPoint{12.5, 7.25}));
    // The offset 1e308 − (−1e308) overflows to infinity, so no node can be found and the pointer
    // is returned unchanged.
    EXPECT_EQ(SnapToGrid(1e308, -1e308, TNXWRealPoint{-1e308, 1e308}, 1, 1, 1e-300, TSnapAxis::Inch),
              (TNXWRealPoint{1e308, -1e308}));
}

} // namespace
