/*
 * Snaps a pointer position relative to the last placed point, either onto a ray at a multiple of a
 * fixed angle step or onto a square grid. Angle work is done in whole hundredths of a degree. Grid
 * spacing is derived from the grid list entry, the unit system and the drawing resolution. Each
 * function returns the pointer unchanged when any intermediate value is not finite.
 */
#include "takeoff/snap_math.h"

#include "core/vocabulary.h"

#include <cmath>
#include <numbers>

namespace {

// Radians to hundredths of a degree.
constexpr double kHundredthsPerRadian = 5729.5779513082325;

double hundredthsToRadians(long long a)
{
    // A half turn is 18000 hundredths, so 4500 gives pi/4.
    return static_cast<double>(a) * std::numbers::pi / 18000.0;
}

} // namespace

int SnapAngleStep(int AngleEntry)
{
    switch (AngleEntry) {
    case 1:
        return 3000;
    case 2:
        return 4500;
    default:
        return 9000;
    }
}

TNXWRealPoint SnapToAngle(double X, double Y, const TNXWRealPoint &Start, int AngleEntry)
{
    const long long c = SnapAngleStep(AngleEntry);
    const double dx = X - Start.X, dy = Y - Start.Y;
    if (!std::isfinite(dx) || !std::isfinite(dy))
        return TNXWRealPoint{X, Y};
    // From (0,0) to (10,3) the direction is about 16.70 degrees, so a is 1670.
    const long long a = static_cast<long long>(std::nearbyint(std::atan2(dy, dx) * kHundredthsPerRadian));
    // Integer division truncates towards zero: with the half step added away from zero the nearest multiple wins and
    // a direction exactly between two multiples goes to the one further from zero.
    const long long k = a > 0 ? (a + c / 2) / c : (a - c / 2) / c;
    const double r = std::hypot(dx, dy);
    const double ray = hundredthsToRadians(k * c);
    // The pointer is projected, not just turned: for (10,3) on a 90-degree step, k is 0, and along
    // is 10.44 × cos(16.70°) = 10, giving (10,0).
    const double along = r * std::cos(hundredthsToRadians(a) - ray);
    return TNXWRealPoint{Start.X + along * std::cos(ray), Start.Y + along * std::sin(ray)};
}

double SnapGridSpacing(int GridEntry, int Units, double R, TSnapAxis Axis)
{
    // Zero, negative, NaN and infinite resolutions all give 0, which SnapToGrid treats as no grid.
    if (!(R > 0) || !std::isfinite(R))
        return 0;
    const bool inchEntries = IsEnglishUnits(Units);
    static constexpr double inches[] = {0.125, 0.25, 0.5, 1.0};
    static constexpr double centimetres[] = {0.25, 0.5, 1.0, 2.0};
    // Entry 2 uses row 1, 0.25 inch or 0.5 cm; entry 0 falls to row 3 like any unlisted entry.
    const int row = GridEntry >= 1 && GridEntry <= 3 ? GridEntry - 1 : 3;
    double paper = inchEntries ? inches[row] : centimetres[row];
    // The length of paper in the unit R counts.
    if (inchEntries && Axis == TSnapAxis::Centimetre)
        paper *= 2.54;
    else if (!inchEntries && Axis == TSnapAxis::Inch)
        paper /= 2.54;
    // Entry 2 in inch units with R of 100 dots per centimetre gives 0.25 × 2.54 × 100 = 63.5 dots.
    return paper * R;
}

TNXWRealPoint SnapToGrid(double X, double Y, const TNXWRealPoint &Start, int GridEntry, int Units, double R,
                         TSnapAxis Axis)
{
    const double g = SnapGridSpacing(GridEntry, Units, R, Axis);
    if (!(g > 0) || !std::isfinite(g))
        return TNXWRealPoint{X, Y};
    const TNXWRealPoint snapped{Start.X + std::nearbyint((X - Start.X) / g) * g,
                                Start.Y + std::nearbyint((Y - Start.Y) / g) * g};
    if (!std::isfinite(snapped.X) || !std::isfinite(snapped.Y))
        return TNXWRealPoint{X, Y};
    return snapped;
}
