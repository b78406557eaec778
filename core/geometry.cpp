/*
 * Plane geometry judged against one tolerance that SetTolerance stores for the whole program. The
 * Tol* tests compare against it directly, and the Rel* comparisons allow twice the tolerance times
 * the size of the second operand. Each public routine clears the global error code and names
 * itself, so a caller reads GetGeoError and GetGeoRoutine straight after a call. A routine that
 * calls another names itself again afterwards. Directions travel as pseudo-angles (quadrant plus
 * half-angle tangent) until PseudoToAngle turns them into degrees or radians. The switches set by
 * SetLineNormalize and SetAbsDistance change the output of every later LineEquation and
 * DistPntLine call until they are set again.
 */
#include "core/geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Zero until SetTolerance is called, so every test is then an exact comparison.
double gEps = 0;
// Twice the tolerance, the relative factor of the Rel* comparisons.
double gEps2 = 0;
int gError = geoNoError;
QString gRoutine;
bool gLineNormalize = false;
bool gAbsDistance = false;

constexpr int kMaxRoutineName = 80;

// The radian offsets of the quadrants as stored arcs have always been computed; stored results and the sweeps of
// existing takeoffs depend on them, so they stay at these seven decimals.
constexpr double kQuarter = 1.5707961;
constexpr double kHalf = 3.1415922;
constexpr double kThreeQuarters = 4.7123883;

// full is 360 or 2π. Each quadrant's upper boundary belongs to it: with 360, an angle of 450
// reduces to 90 and gives quadrant 1. An angle just below zero, within the tolerance, also gives
// 1.
int quadrantOfDegrees(double angle, double full)
{
    const double quarter = full / 4;
    if (RelGreaterEq(angle, full))
        angle = std::fmod(angle, full); // a huge angle must not take forever
    while (RelGreaterEq(angle, full))
        angle -= full;
    if (angle >= -gEps && RelLessEq(angle, quarter))
        return 1;
    if (RelGreater(angle, quarter) && RelLessEq(angle, 2 * quarter))
        return 2;
    if (RelGreater(angle, 2 * quarter) && RelLessEq(angle, 3 * quarter))
        return 3;
    return 4;
}

// Quadrant's method 0: the quadrant of a vector, its axes counted with the quadrant they begin.
int quadrantOfVector(double dx, double dy)
{
    // The positive x and y axes give 1, the negative x axis 2 and the negative y axis 4.
    if (dx >= -gEps && dy >= -gEps)
        return 1;
    if (dx < -gEps && dy >= -gEps)
        return 2;
    if (dx < -gEps && dy < -gEps)
        return 3;
    return 4;
}

// LineDirection's pseudo-angle of a vector that is not within the tolerance of zero: the quadrant as the whole
// part, the tangent of half the angle within it as the fraction.
double pseudoDirection(double dx, double dy)
{
    // Example: (1, 1) is quadrant 1 and HalfAngleTan(1) ≈ 0.414, which gives 45°. (-1, -1) gives
    // 2.414, which is 225°. Straight up, (0, 1) gives exactly 1, which is 90°.
    switch (quadrantOfVector(dx, dy)) {
    case 1:
        return dx > gEps ? HalfAngleTan(dy / dx) : 1;
    case 2:
        return dy > gEps ? 1 + HalfAngleTan(-dx / dy) : 2;
    case 3:
        return 2 + HalfAngleTan(dy / dx);
    default:
        return 3 + HalfAngleTan(-dx / dy);
    }
}

// PseudoToAngle's arithmetic for a valid mode: the angle, and the error it leaves.
int pseudoToAngle(int mode, double x, double &angle)
{
    angle = 0;
    // A value within the tolerance of zero is a direction of 0 with no error; a value below that
    // is a negative angle.
    if (TolNonPos(x))
        return TolZero(x) ? geoNoError : geoNegativeAngle;
    if (!std::isfinite(x) || x >= 4)
        return geoBeyondQuadrants;
    // The quadrant is the integer part the fraction was taken from. Choosing it with the tolerant comparisons
    // instead would put a direction a hair below 90° (fraction ≈ 1, integer part 0) into the second quadrant and
    // turn it into 180°.
    const double whole = std::trunc(x);
    double g = 2 * std::atan(x - whole);
    const int quadrant = static_cast<int>(whole);
    if (mode == 0) {
        angle = RadToDegrees(g) + 90.0 * quadrant;
        return geoNoError;
    }
    // The stored seven-decimal offsets, not exact multiples of π/2, so radians from quadrants 2 to
    // 4 differ slightly from exact values.
    static constexpr double offsets[4] = {0, kQuarter, kHalf, kThreeQuarters};
    angle = g + offsets[quadrant];
    return geoNoError;
}

} // namespace

void SetTolerance(double eps)
{
    gEps = eps;
    gEps2 = 2 * eps;
}

double GetTolerance()
{
    return gEps;
}

bool TolZero(double x)
{
    return std::abs(x) <= gEps;
}

bool TolNonZero(double x)
{
    return std::abs(x) > gEps;
}

bool TolNonNeg(double x)
{
    return x >= -gEps;
}

bool TolPositive(double x)
{
    return x > gEps;
}

bool TolNonPos(double x)
{
    return x <= gEps;
}

bool TolNegative(double x)
{
    return x < -gEps;
}

bool RelEqual(double a, double b)
{
    // Tolerance is relative to b: RelEqual(a, 0) holds only for a exactly 0. With eps 1e-6,
    // RelEqual(100.0001, 100) holds, since 1e-4 ≤ 2e-4.
    return std::abs(a - b) <= gEps2 * std::abs(b);
}

bool RelGreaterEq(double a, double b)
{
    return a >= b - gEps2 * std::abs(b);
}

bool RelGreater(double a, double b)
{
    return a > b + gEps2 * std::abs(b);
}

bool RelLessEq(double a, double b)
{
    return a <= b + gEps2 * std::abs(b);
}

bool RelLess(double a, double b)
{
    return a < b - gEps2 * std::abs(b);
}

bool SamePoint(RXYCoord p, RXYCoord q)
{
    return TolZero(p.X - q.X) && TolZero(p.Y - q.Y);
}

double SafeReciprocal(double x)
{
    // Returns 0 instead of dividing by a value within the tolerance of zero.
    return TolZero(x) ? 0.0 : 1.0 / x;
}

double SumSquares(double a, double b)
{
    return a * a + b * b;
}

double DistPntPnt(RXYCoord p, RXYCoord q)
{
    return std::sqrt(SumSquares(p.X - q.X, p.Y - q.Y));
}

double RadToDegrees(double radians)
{
    return radians * (180.0 / std::numbers::pi);
}

void SetGeoError(int code)
{
    gError = code;
}

int GetGeoError()
{
    return gError;
}

void SetGeoRoutine(const QString &name)
{
    // The routines name themselves on every call, arcs by the thousand while an area is measured: the same text
    // again is not copied.
    if (name.constData() == gRoutine.constData() && name.size() == gRoutine.size())
        return;
    // Names are kept to at most 80 characters.
    gRoutine = name.left(kMaxRoutineName);
}

QString GetGeoRoutine()
{
    return gRoutine;
}

void SetLineNormalize(bool on)
{
    gLineNormalize = on;
}

void SetAbsDistance(bool on)
{
    gAbsDistance = on;
}

double HalfAngleTan(double m)
{
    // tan(θ/2) from m = tanθ: m = 1 gives √2 − 1 ≈ 0.414. A slope within the tolerance of zero
    // gives 0, avoiding the division.
    if (TolZero(m))
        return 0;
    return (std::sqrt(m * m + 1) - 1) / m;
}

int Quadrant(int method, double angle, RXYCoord vector)
{
    SetGeoError(geoNoError);
    SetGeoRoutine(QStringLiteral("Quadrant"));
    switch (method) {
    case 0:
        // Method 0 uses only the vector and ignores the angle.
        return quadrantOfVector(vector.X, vector.Y);
    case 1: {
        if (!std::isfinite(angle))
            break;
        // For a pseudo-angle, the integer part 0 to 3 gives quadrants 1 to 4, so 2.7 gives 3;
        // anything else gives the beyond-quadrants error.
        const double t = std::trunc(angle);
        if (TolZero(t))
            return 1;
        if (RelEqual(t, 1))
            return 2;
        if (RelEqual(t, 2))
            return 3;
        if (RelEqual(t, 3))
            return 4;
        break;
    }
    case 2:
    case 3:
        if (!std::isfinite(angle))
            break;
        // Method 2 reads degrees and method 3 radians; only angles below zero by more than the
        // tolerance are refused.
        if (TolNegative(angle)) {
            SetGeoError(geoNegativeAngle);
            return 0;
        }
        return quadrantOfDegrees(angle, method == 2 ? 360.0 : 2 * std::numbers::pi);
    default:
        SetGeoError(geoBadMethod);
        return 0;
    }
    // Reached from methods 1 to 3 when the angle was not finite or fell outside every quadrant.
    SetGeoError(geoBeyondQuadrants);
    return 0;
}

double LineDirection(int method, RXYCoord p1, RXYCoord p2)
{
    SetGeoError(geoNoError);
    const double dx = p2.X - p1.X;
    const double dy = p2.Y - p1.Y;
    // Coincident points are reported before the method is checked.
    if (TolZero(dx) && TolZero(dy)) {
        SetGeoError(geoSamePoints);
        return 0;
    }
    if (method < 0 || method > 2) {
        SetGeoError(geoBadMethod);
        return 0;
    }
    // As Quadrant names itself.
    SetGeoRoutine(QStringLiteral("Quadrant"));
    const double pseudo = pseudoDirection(dx, dy);
    if (method == 0)
        return pseudo;
    // Method 1 gives degrees (mode 0) and method 2 radians (mode 1).
    return PseudoToAngle(method == 1 ? 0 : 1, pseudo);
}

double PseudoToAngle(int mode, double x)
{
    SetGeoError(geoNoError);
    if (mode != 0 && mode != 1) {
        SetGeoError(geoBadMethod);
        return 0;
    }
    double angle = 0;
    // On error, the angle returned is 0.
    SetGeoError(pseudoToAngle(mode, x, angle));
    return angle;
}

bool ArcDirections(RXYCoord Centre, const std::array<RXYCoord, 3> &Points, std::array<double, 3> &Directions)
{
    // Each point's direction from the centre, in radians. A point on the centre gets 0 and fails
    // the whole call; the error code left is that of the last point.
    bool ok = true, named = false;
    int error = geoNoError;
    for (std::size_t k = 0; k < 3; ++k) {
        const double dx = Points[k].X - Centre.X;
        const double dy = Points[k].Y - Centre.Y;
        Directions[k] = 0;
        if (TolZero(dx) && TolZero(dy)) {
            error = geoSamePoints;
            ok = false;
            continue;
        }
        named = true;
        error = pseudoToAngle(1, pseudoDirection(dx, dy), Directions[k]);
        ok = ok && error == geoNoError;
    }
    // The routine is named only when at least one direction was computed.
    if (named)
        SetGeoRoutine(QStringLiteral("Quadrant"));
    SetGeoError(error);
    return ok;
}

void LineEquation(int method, RXYCoord p1, RXYCoord p2, RLineABC &abc, RLinePD &pd)
{
    SetGeoError(geoNoError);
    SetGeoRoutine(QStringLiteral("LineEquation"));
    const double dx = p1.X - p2.X;
    const double dy = p1.Y - p2.Y;
    if (TolZero(dx) && TolZero(dy)) {
        SetGeoError(geoSamePoints);
        return;
    }
    // With normalising on, (A, B) and (DX, DY) are unit length. Example: from (0, 0) to (3, 4), h
    // = 1/5 gives A = 0.8, B = −0.6, C = 0.
    const double h = gLineNormalize ? 1 / std::sqrt(dx * dx + dy * dy) : 1.0;
    switch (method) {
    case 0:
        abc.A = -dy * h;
        abc.B = dx * h;
        abc.C = (p2.X * p1.Y - p1.X * p2.Y) * h;
        break;
    case 1:
        pd.X0 = p1.X;
        pd.Y0 = p1.Y;
        // The direction points from P2 towards P1.
        pd.DX = dx * h;
        pd.DY = dy * h;
        break;
    default:
        SetGeoError(geoBadMethod);
        break;
    }
}

double DistPntLine(int method, RXYCoord p, const RLineABC &abc, RXYCoord l1, RXYCoord l2, const RLinePD &pd)
{
    SetGeoError(geoNoError);
    SetGeoRoutine(QStringLiteral("DistPntLine"));
    double d = 1;
    switch (method) {
    case 0:
        // A signed value that is a true distance only when the line was normalised.
        d = abc.A * p.X + abc.B * p.Y + abc.C;
        break;
    case 1: {
        const double dd = pd.DX * pd.DX + pd.DY * pd.DY;
        if (dd <= gEps) {
            SetGeoError(geoZeroDirection);
            break;
        }
        const double ux = p.X - pd.X0, uy = p.Y - pd.Y0;
        // The squared length of u's part perpendicular to the direction, times dd², so d is an
        // unsigned distance.
        const double s = SumSquares(pd.DY * pd.DY * ux - pd.DX * pd.DY * uy, pd.DX * pd.DX * uy - pd.DX * pd.DY * ux);
        d = std::sqrt(s / (dd * dd));
        break;
    }
    case 2: {
        if (SamePoint(l1, l2)) {
            SetGeoError(geoSamePoints);
            break;
        }
        RLineABC line;
        RLinePD unused;
        // Uses the current normalising setting; LineEquation renames the routine, so it is named
        // again afterwards.
        LineEquation(0, l1, l2, line, unused);
        SetGeoRoutine(QStringLiteral("DistPntLine"));
        if (GetGeoError() == geoNoError)
            d = line.A * p.X + line.B * p.Y + line.C;
        break;
    }
    default:
        SetGeoError(geoBadMethod);
        break;
    }
    // The error paths return 1, or its absolute value.
    return gAbsDistance ? std::abs(d) : d;
}

void IntBisectTriangle(RXYCoord p1, RXYCoord p2, RXYCoord p3, RXYCoord &centre)
{
    SetGeoError(geoNoError);
    SetGeoRoutine(QStringLiteral("IntBisectTriangle"));
    // The incentre, each vertex weighted by the length of the side opposite it. Example: (0, 0),
    // (4, 0), (0, 3) has sides 5, 3 and 4, giving (12/12, 12/12) = (1, 1).
    const double a = DistPntPnt(p2, p3);
    const double b = DistPntPnt(p3, p1);
    const double c = DistPntPnt(p1, p2);
    if (!(TolNonZero(a) && TolNonZero(b) && TolNonZero(c))) {
        SetGeoError(geoZeroTriangleSide);
        return;
    }
    const double k = SafeReciprocal(a + b + c);
    centre.X = (a * p1.X + b * p2.X + c * p3.X) * k;
    centre.Y = (a * p1.Y + b * p2.Y + c * p3.Y) * k;
}

void MidPntPnt(RXYCoord p1, RXYCoord p2, RXYCoord &mid)
{
    // Half-differences within the tolerance are snapped to 0, so near-equal coordinates give
    // exactly P1's coordinate.
    double hx = std::abs(p1.X - p2.X) / 2;
    double hy = std::abs(p1.Y - p2.Y) / 2;
    if (TolZero(hx))
        hx = 0;
    if (TolZero(hy))
        hy = 0;
    mid.X = p2.X >= p1.X ? p1.X + hx : p1.X - hx;
    mid.Y = p2.Y >= p1.Y ? p1.Y + hy : p1.Y - hy;
}

void CircleCoefficients(RCircle &circle)
{
    // The coefficients of x² + y² + Dx + Ey + F = 0.
    circle.D = -2 * circle.X;
    circle.E = -2 * circle.Y;
    circle.F = circle.X * circle.X + circle.Y * circle.Y - circle.R * circle.R;
}

void CircleEquation(int method, RXYCoord p1, RXYCoord p2, RXYCoord p3, RCircle &circle)
{
    SetGeoError(geoNoError);
    SetGeoRoutine(QStringLiteral("CircleEquation"));
    // Absolute distances are forced so that method 2's radius is positive; every case breaks to
    // the end, where the old setting is put back.
    const bool oldAbs = gAbsDistance;
    gAbsDistance = true;
    switch (method) {
    case 0:
        // Method 0 takes P1 and P2 as the ends of a diameter; P3 is not used.
        if (SamePoint(p1, p2)) {
            SetGeoError(geoCircleUndefined);
            break;
        }
        {
            RXYCoord m;
            MidPntPnt(p1, p2, m);
            circle.X = m.X;
            circle.Y = m.Y;
            circle.R = DistPntPnt(p1, p2) / 2;
        }
        CircleCoefficients(circle);
        break;
    case 1: {
        const double dx2 = p2.X - p1.X, dy2 = p2.Y - p1.Y;
        const double dx3 = p3.X - p1.X, dy3 = p3.Y - p1.Y;
        // The circle through all three points, found relative to P1, with det zero for collinear
        // points. Example: (0, 0), (2, 0), (0, 2) gives det 4, u = v = 1, a centre of (1, 1) and a
        // radius of √2.
        const double det = dy3 * dx2 - dx3 * dy2;
        if (TolZero(det)) {
            SetGeoError(geoCircleUndefined);
            break;
        }
        const double k = SafeReciprocal(2 * det);
        const double f = dx2 * dx2 + dy2 * dy2;
        const double g = dx3 * dx3 + dy3 * dy3;
        const double u = k * (f * dy3 - g * dy2);
        const double v = k * (g * dx2 - f * dx3);
        circle.R = std::sqrt(u * u + v * v);
        circle.X = p1.X + u;
        circle.Y = p1.Y + v;
        CircleCoefficients(circle);
        break;
    }
    case 2: {
        RXYCoord centre;
        IntBisectTriangle(p1, p2, p3, centre);
        if (GetGeoError() != geoNoError)
            break;
        // With the line normalised, the distance from the incentre to side P1P2 is the inradius.
        SetLineNormalize();
        const double r = DistPntLine(2, centre, RLineABC{}, p1, p2, RLinePD{});
        if (GetGeoError() != geoNoError)
            break;
        circle.X = centre.X;
        circle.Y = centre.Y;
        circle.R = r;
        CircleCoefficients(circle);
        break;
    }
    case 3: {
        // P1 and P2 are opposite corners of an axis-aligned square. (0, 0) and (2, 2) give dx = dy
        // = −2, a centre of (1, 1) and a radius of 1, the inscribed circle.
        const double dx = p1.X - p2.X, dy = p1.Y - p2.Y;
        if (SamePoint(p1, p2)) {
            SetGeoError(geoCircleUndefined);
            break;
        }
        // The diagonal of the square runs along the line x = y: up and to the right, from either end. The centre
        // is the diagonal's middle (offsetting P1 by half the side, as a formula taken alone would, puts the
        // centre outside the square when P1 is the upper corner).
        if (TolNonZero(dx - dy)) {
            SetGeoError(geoNotSquare);
            break;
        }
        circle.X = (p1.X + p2.X) / 2;
        circle.Y = (p1.Y + p2.Y) / 2;
        circle.R = std::abs(dx) / 2;
        CircleCoefficients(circle);
        break;
    }
    default:
        SetGeoError(geoBadMethod);
        break;
    }
    // Nested calls rename the routine, so it is named again before returning.
    SetGeoRoutine(QStringLiteral("CircleEquation"));
    gAbsDistance = oldAbs;
}

double AreaPolyN(const TNewPolyArray &ring, int n)
{
    SetGeoError(geoNoError);
    SetGeoRoutine(QStringLiteral("AreaPolyN"));
    // The ring is indexed from 1, with entry 0 unused; entry n must repeat entry 1. Too few
    // entries overrides the not-closed error.
    const int held = static_cast<int>(ring.size()) - 1;
    if (n >= 1 && n <= held && !SamePoint(ring[static_cast<std::size_t>(n)].Coord, ring[1].Coord))
        SetGeoError(geoRingNotClosed);
    if (n < 3 || n > held)
        SetGeoError(geoTooFewEntries);
    if (GetGeoError() != geoNoError)
        return 0;

    // Coordinates are shifted by their minimum before summing, which keeps large plan coordinates
    // from cancelling.
    double minX = ring[1].Coord.X, minY = ring[1].Coord.Y;
    for (int j = 2; j <= n; ++j) {
        minX = std::min(minX, ring[static_cast<std::size_t>(j)].Coord.X);
        minY = std::min(minY, ring[static_cast<std::size_t>(j)].Coord.Y);
    }
    double sum = 0;
    // Example: (0, 0), (2, 0), (2, 2), (0, 2), (0, 0) with n = 5 sums to −8, giving area 4. The
    // closing pair adds nothing, and the absolute value ignores the ring's orientation.
    for (int j = 1; j <= n; ++j) {
        const RXYCoord pj = ring[static_cast<std::size_t>(j)].Coord;
        const RXYCoord pk = ring[static_cast<std::size_t>(j == n ? 1 : j + 1)].Coord;
        sum += ((pj.X - minX) + (pk.X - minX)) * ((pj.Y - minY) - (pk.Y - minY));
    }
    return std::abs(sum) / 2;
}
