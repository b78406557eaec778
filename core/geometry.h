#pragma once
// Plain 2-D routines under every measurement: tolerant comparisons against one process-wide tolerance, a
// process-wide error code that each fallible routine sets (the caller reads GetGeoError after the call; nothing
// throws), directions as pseudo-angles, line and circle equations, and the area of a closed ring. The ring helpers
// (self-crossing test, arc flattening) are in core/geometry_rings.h.
//
// The state (tolerance, error code, routine name, two flags) is unguarded: the kernel runs on the one interface
// thread.

#include "core/vocabulary.h"

#include <QString>

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

// A point of the kernel; the shared drawing point is the same record.
using RXYCoord = TNXWRealPoint;

// One vertex of a ring; ByArc marks vertices made by arc flattening (the kernel itself never reads it).
struct TPolyArrayEntry
{
    RXYCoord Coord{};
    bool ByArc = false;
};

// A ring used 1-based: entry 0 is unused, a ring of N entries occupies 1..N and a closed ring repeats its first
// vertex in entry N.
using TNewPolyArray = std::vector<TPolyArrayEntry>;

// One polygon edge, and the edges of a ring (0-based).
struct TNXWLine
{
    TNXWRealPoint pt0{};
    TNXWRealPoint pt1{};
};
using TLineArray = std::vector<TNXWLine>;

// Circle: centre X, Y, radius R, and D, E, F of x² + y² + Dx + Ey + F = 0.
struct RCircle
{
    double X = 0, Y = 0, R = 0;
    double D = 0, E = 0, F = 0;
};

// A·x + B·y + C = 0.
struct RLineABC
{
    double A = 0, B = 0, C = 0;
};

// The line through (X0, Y0) along (DX, DY).
struct RLinePD
{
    double X0 = 0, Y0 = 0, DX = 0, DY = 0;
};

// Error codes of GetGeoError.
enum : int {
    geoNoError = 0,
    geoBadMethod = 1,
    geoSamePoints = 2,
    geoZeroDirection = 4,
    geoCircleUndefined = 5,
    geoZeroTriangleSide = 9,
    geoNotSquare = 10,
    geoBeyondQuadrants = 19,
    geoNegativeAngle = 20,
    geoTooFewEntries = 41,
    geoRingNotClosed = 62,
};

// --- tolerance, comparisons, error code -------------------------------------------------------------------------

// Stores eps and 2·eps. Until it is called both are 0 (exact comparisons).
void SetTolerance(double eps);
double GetTolerance();

bool TolZero(double x);     // |x| <= eps
bool TolNonZero(double x);  // |x| > eps
bool TolNonNeg(double x);   // x >= -eps
bool TolPositive(double x); // x > eps
bool TolNonPos(double x);   // x <= eps
bool TolNegative(double x); // x < -eps

// Relative comparisons: b's own size sets the margin 2·eps·|b|.
bool RelEqual(double a, double b);
bool RelGreaterEq(double a, double b);
bool RelGreater(double a, double b);
bool RelLessEq(double a, double b);
bool RelLess(double a, double b);

bool SamePoint(RXYCoord p, RXYCoord q);
double SafeReciprocal(double x); // 0 for a tolerant zero
double SumSquares(double a, double b);
double DistPntPnt(RXYCoord p, RXYCoord q);
double RadToDegrees(double radians);

void SetGeoError(int code);
int GetGeoError();
// The routine that last reported itself; names longer than 80 characters are cut.
void SetGeoRoutine(const QString &name);
QString GetGeoRoutine();
// The line-normalising flag makes LineEquation return unit directions; the absolute-distance flag makes
// DistPntLine return distances without sign. Callers only ever set them; clearing is for CircleEquation's own
// restore and for tests.
void SetLineNormalize(bool on = true);
void SetAbsDistance(bool on = true);

// --- directions, lines, circles -----------------------------------------------------------------------------------

// Tangent of half the angle whose tangent is m (0 for a tolerant zero m).
double HalfAngleTan(double m);

// Quadrant 1..4 of a direction, 0 after an error. Method 0: of the vector; 1: of a pseudo-angle; 2: of an angle in
// degrees; 3: in radians.
int Quadrant(int method, double angle, RXYCoord vector);

// Direction of P1→P2. Method 0: pseudo-angle (0 ≤ value < 4: quadrant index plus the tangent of the half angle
// within it); 1: degrees; 2: radians. Same points: error 2.
double LineDirection(int method, RXYCoord p1, RXYCoord p2);

// Angle of a pseudo-angle: mode 0 degrees, mode 1 radians.
double PseudoToAngle(int mode, double x);
// LineDirection(2, Centre, P) for the three points of an arc at once, for the arcs measured by the thousand: the same
// directions and the same error state afterwards as the three calls; false where any of them would have failed.
bool ArcDirections(RXYCoord Centre, const std::array<RXYCoord, 3> &Points, std::array<double, 3> &Directions);

// Line through P1 and P2: method 0 fills the general form, method 1 the point-direction form.
void LineEquation(int method, RXYCoord p1, RXYCoord p2, RLineABC &abc, RLinePD &pd);

// Distance of P from a line: method 0 from the general form (signed), 1 from the point-direction form, 2 from the
// line through L1 and L2. Absolute when the absolute-distance flag is set. Errors give 1.
double DistPntLine(int method, RXYCoord p, const RLineABC &abc, RXYCoord l1, RXYCoord l2, const RLinePD &pd);

// Centre of the inscribed circle.
void IntBisectTriangle(RXYCoord p1, RXYCoord p2, RXYCoord p3, RXYCoord &centre);
void MidPntPnt(RXYCoord p1, RXYCoord p2, RXYCoord &mid);
void CircleCoefficients(RCircle &circle);

// Method 0: diameter P1P2; 1: through three points; 2: inscribed in the triangle; 3: inscribed in the square with
// diagonal P1P2.
void CircleEquation(int method, RXYCoord p1, RXYCoord p2, RXYCoord p3, RCircle &circle);

// --- polygon area -------------------------------------------------------------------------------------------------

// A coordinate or quantity rounded to four decimals, as stored texts and the kernel keep them.
inline double Round4(double v)
{
    return std::nearbyint(v * 10000.0) / 10000.0;
}

// An angle in radians brought into [0, 2π).
inline double WrapAngle(double a)
{
    constexpr double twoPi = 2 * std::numbers::pi;
    a = std::fmod(a, twoPi);
    return a < 0 ? a + twoPi : a;
}

// Area of the closed ring in entries 1..N (entry N repeats entry 1). Error 62 for an open ring, 41 for fewer than
// 3 entries or a count beyond the array; the result is then 0.
double AreaPolyN(const TNewPolyArray &ring, int n);
