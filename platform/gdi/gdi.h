#pragma once
// What the painters need of the old device-graphics layer and Qt does not give directly: the 53 numbered hatch
// patterns (8 by 8 pixels, drawn in a foreground colour over a background colour), the numbered dash styles of a
// pen, and not-xor drawing (drawing a figure a second time erases it) on a back buffer.

#include <QBrush>
#include <QColor>
#include <QList>
#include <QRectF>

#include <array>
#include <cstdint>

class QPainter;

// Hatch style numbers, 0 .. 52, in the order the stored fill codes rely on.
enum GdiHatchStyle : int {
    ghsHorizontal = 0,
    ghsVertical,
    ghsForwardDiagonal,
    ghsBackwardDiagonal,
    ghsCross,
    ghsDiagonalCross,
    ghs05Percent,
    ghs10Percent,
    ghs20Percent,
    ghs25Percent,
    ghs30Percent,
    ghs40Percent,
    ghs50Percent,
    ghs60Percent,
    ghs70Percent,
    ghs75Percent,
    ghs80Percent,
    ghs90Percent,
    ghsLightDownwardDiagonal,
    ghsLightUpwardDiagonal,
    ghsDarkDownwardDiagonal,
    ghsDarkUpwardDiagonal,
    ghsWideDownwardDiagonal,
    ghsWideUpwardDiagonal,
    ghsLightVertical,
    ghsLightHorizontal,
    ghsNarrowVertical,
    ghsNarrowHorizontal,
    ghsDarkVertical,
    ghsDarkHorizontal,
    ghsDashedDownwardDiagonal,
    ghsDashedUpwardDiagonal,
    ghsDashedHorizontal,
    ghsDashedVertical,
    ghsSmallConfetti,
    ghsLargeConfetti,
    ghsZigZag,
    ghsWave,
    ghsDiagonalBrick,
    ghsHorizontalBrick,
    ghsWeave,
    ghsPlaid,
    ghsDivot,
    ghsDottedGrid,
    ghsDottedDiamond,
    ghsShingle,
    ghsTrellis,
    ghsSphere,
    ghsSmallGrid,
    ghsSmallCheckerBoard,
    ghsLargeCheckerBoard,
    ghsOutlinedDiamond,
    ghsSolidDiamond,
};
constexpr int GdiHatchStyleCount = 53;

// One 8 by 8 pattern: row 0 is the top row, the most significant bit of a row its leftmost pixel; a set bit is
// painted in the foreground colour. A style outside 0 .. 52 gives the horizontal pattern.
using GdiHatchBits = std::array<std::uint8_t, 8>;
const GdiHatchBits &GdiHatchPattern(int style);

// A brush that tiles the pattern from the painter's brush origin, one pattern pixel per device pixel at an identity
// transform; background pixels take `back` (alpha included, so a transparent background leaves the gaps unpainted).
QBrush GdiHatchBrush(int style, const QColor &fore, const QColor &back);

// Dash styles of a pen, and their dash patterns in units of the pen width (dash, gap, dash, gap ...).
enum class GdiDashStyle { Solid, Dash, Dot, DashDot, DashDotDot };
QList<qreal> GdiDashPattern(GdiDashStyle style);

// While alive, the painter draws in not-xor mode without antialiasing, so that drawing the same figure twice gives
// back the pixels that were there. Qt has raster operations only on images, so the painter must paint on a QImage
// of a 32-bit format: the widget's back buffer, blitted to the screen afterwards. The painter's state is restored
// when the scope ends.
class GdiNotXorScope
{
public:
    explicit GdiNotXorScope(QPainter &painter);
    ~GdiNotXorScope();
    GdiNotXorScope(const GdiNotXorScope &) = delete;
    GdiNotXorScope &operator=(const GdiNotXorScope &) = delete;

    // True when the painter's device takes raster operations (a QImage of a 32-bit format).
    static bool Supported(const QPainter &painter);

private:
    QPainter &fPainter;
};

// The raster operation of a pen drawn straight into an image.
enum class GdiPenMode { NotXor, Xor };

// Draws the polyline points[0] → ... → points[count - 1] with a solid square pen `width` pixels wide in the given
// raster operation into the 32-bit image the painter paints on, as a painter in GdiNotXorScope or GdiXorScope
// would, but without the painter's generic path for raster operations, which costs a call per pixel of a slanted
// line (a band across the screen took half a millisecond). Every pixel of a segment changes once and a joint is not
// changed twice, so drawing the same polyline again gives back the pixels; the rest of the painter's state is not
// consulted (identity transform, no clip). Points far outside the image are fine: segments are clipped to it first.
// Returns false, drawing nothing, when the painter's device is no 32-bit image of its own.
bool GdiRopPolyline(QPainter &painter, const QPoint *points, int count, QRgb color, int width, GdiPenMode mode);

// The part of the segment a→b inside box, edges included (Liang-Barsky); false when none is.
bool ClipSegment(double &ax, double &ay, double &bx, double &by, const QRectF &box);

// The xor twin of GdiNotXorScope: while alive the painter draws in xor mode (a white pen inverts what it covers), on
// the same kind of back buffer; drawing the same figure twice gives back the pixels that were there.
class GdiXorScope
{
public:
    explicit GdiXorScope(QPainter &painter);
    ~GdiXorScope();
    GdiXorScope(const GdiXorScope &) = delete;
    GdiXorScope &operator=(const GdiXorScope &) = delete;

    static bool Supported(const QPainter &painter) { return GdiNotXorScope::Supported(painter); }

private:
    QPainter &fPainter;
};
