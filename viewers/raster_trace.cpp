/*
 * Finds and follows line work in a page bitmap, meaning pixels whose colour differs enough from a
 * background colour. TraceRGBToHSV and IsLineWork classify one colour against the background.
 * TTracePage wraps an image with that background, rejects off-image coordinates and, for 8-bit
 * images, caches the answer per byte value. FindTracePointOn snaps a picked point to line work
 * within a zoom-dependent number of rings. AutoTraceOn snaps a start and an end onto line work,
 * walks from the start in 16 directions with backtracking until it comes within a step of the end,
 * and thins the walk into output points.
 */
#include "viewers/raster_trace.h"

#include "platform/common/numbers.h"

#include <algorithm>
#include <cmath>

THSV TraceRGBToHSV(TColor Color)
{
    // Red is the low byte of TColor and blue the third, the reverse of QRgb's order.
    const double r = Color & 0xff, g = (Color >> 8) & 0xff, b = (Color >> 16) & 0xff;
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    const double delta = mx - mn;
    // Saturation and value come out on 0..255 and are scaled to 0..100 below; black has mx 0 and
    // so gets saturation 0.
    const double s = mx == 0 ? 0 : delta * 255 / mx;
    double h;
    // Hue is measured in sixths of the circle: a red maximum gives -1..1, a green one 1..3 and a
    // blue one 3..5, and the factor 60 below turns these into degrees, so pure blue gives 4, i.e.
    // 240.
    if (s == 0)
        h = -1;
    else if (r == mx)
        h = (g - b) / delta;
    else if (g == mx)
        h = (b - r) / delta + 2;
    else
        h = (r - g) / delta + 4;
    THSV out;
    out.Hue = h * 60;
    // Negative sectors wrap around: magenta (r = b = 255, g = 0) gives h = -1, so -60, then 300.
    if (out.Hue < 0)
        out.Hue += 360;
    out.Sat = s * 100 / 255;
    out.Val = mx * 100 / 255;
    return out;
}

bool IsLineWork(const THSV &Background, const THSV &Pixel)
{
    // The hue difference counts up to 2 over a full circle, and the saturation and value
    // differences up to 1 each; a total above 0.5 is line work. On white, black scores 1 from
    // value alone, while grey 128 scores about 0.498 and is not line work.
    return std::abs((Background.Hue - Pixel.Hue) / 360 * 2) + std::abs((Background.Sat - Pixel.Sat) / 100) +
               std::abs((Background.Val - Pixel.Val) / 100) >
           0.5;
}

namespace {

TColor colourOf(QRgb c)
{
    return static_cast<TColor>(qRed(c) | (qGreen(c) << 8) | (qBlue(c) << 16));
}

} // namespace

TTracePage::TTracePage(const QImage &page, TColor BackColor) : fPage(page), fBackground(TraceRGBToHSV(BackColor))
{
    // 8-bit images are classified once per byte value, so IsLine needs one table read per pixel:
    // grey bytes stand for equal RGB, indexed bytes for their colour-table entry, and bytes past
    // the table for black.
    if (fPage.format() == QImage::Format_Indexed8 || fPage.format() == QImage::Format_Grayscale8) {
        fIndexed = true;
        const QList<QRgb> table = fPage.colorTable();
        for (int i = 0; i < 256; ++i) {
            const QRgb c = fPage.format() == QImage::Format_Grayscale8 ? qRgb(i, i, i)
                           : i < table.size()                          ? table[i]
                                                                       : qRgb(0, 0, 0);
            fLineByIndex[i] = IsLineWork(fBackground, TraceRGBToHSV(colourOf(c)));
        }
    }
}

bool TTracePage::IsLine(int x, int y) const
{
    // Points off the image are never line work, which lets the ring searches and the walk step
    // past the edges without their own checks.
    if (fPage.isNull() || x < 0 || y < 0 || x >= fPage.width() || y >= fPage.height())
        return false;
    if (fIndexed)
        return fLineByIndex[fPage.constScanLine(y)[x]];
    return IsLineWork(fBackground, TraceRGBToHSV(colourOf(fPage.pixel(x, y))));
}

QPoint FindTracePointOn(const QImage &page, double X, double Y, TColor BackColor, double zoom)
{
    if (page.isNull() || !(zoom > 0) || !std::isfinite(X) || !std::isfinite(Y))
        return kNoTracePoint;
    const TTracePage px(page, BackColor);
    const int cx = RoundHalfEven(X), cy = RoundHalfEven(Y);
    // A picked pixel that is itself line work is the answer (it used to be reported as none).
    if (px.IsLine(cx, cy))
        return QPoint(cx, cy);
    // The ring count shrinks as zoom grows and is capped by the larger image side: zoom 2 gives
    // RoundHalfEven(4.5) = 4 rings, and zoom 0.001 would give 9000 before the cap.
    const int rings = std::min(RoundHalfEven(9 / zoom), std::max(page.width(), page.height()));
    // Each ring is walked clockwise from its top-left corner, so the first hit in that order wins,
    // not the nearest by distance.
    for (int i = 1; i <= rings; ++i) {
        for (int x = cx - i; x <= cx + i; ++x) // top row, left to right
            if (px.IsLine(x, cy - i))
                return QPoint(x, cy - i);
        for (int y = cy - i + 1; y <= cy + i; ++y) // right column, downwards
            if (px.IsLine(cx + i, y))
                return QPoint(cx + i, y);
        for (int x = cx + i - 1; x >= cx - i; --x) // bottom row, right to left
            if (px.IsLine(x, cy + i))
                return QPoint(x, cy + i);
        for (int y = cy + i - 1; y > cy - i; --y) // left column, upwards
            if (px.IsLine(cx - i, y))
                return QPoint(cx - i, y);
    }
    return kNoTracePoint;
}

namespace {

struct Offset
{
    int dx, dy;
};

// Pixel offsets of the 16 directions (dy counted upwards), in test order.
const std::vector<Offset> kDirectionOffsets[16] = {
    {{4, 0}, {3, 0}, {2, 0}, {1, 0}},
    {{3, 2}, {3, 1}, {2, 1}},
    {{3, 3}, {2, 2}, {1, 1}},
    {{2, 3}, {1, 3}, {1, 2}},
    {{0, 4}, {0, 3}, {0, 2}, {0, 1}},
    {{-2, 3}, {-1, 3}, {-1, 2}},
    {{-3, 3}, {-2, 2}, {-1, 1}},
    {{-3, 2}, {-3, 1}, {-2, 1}},
    {{-4, 0}, {-3, 0}, {-2, 0}, {-1, 0}},
    {{-3, -2}, {-3, -1}, {-2, -1}},
    {{-3, -3}, {-2, -2}, {-1, -1}},
    {{-2, -3}, {-1, -3}, {-1, -2}},
    {{0, -4}, {0, -3}, {0, -2}, {0, -1}},
    {{2, -3}, {1, -3}, {1, -2}},
    {{3, -3}, {2, -2}, {1, -1}},
    {{3, -2}, {3, -1}, {2, -1}},
};

// Candidate directions around the current one: straight on first, then alternately right and left of it.
constexpr int kTryOffsets[15] = {0, -1, 1, 2, -2, -3, 3, 4, -4, -5, 5, 6, -6, -7, 7};

// Cap on path entries, the start included; going past it ends the trace as too long.
constexpr size_t kMaxPath = 10000;
// Backtracking revisits dead ends without limit on pathological line work; a trace that takes this many steps is
// given up as too long.
constexpr long kMaxSteps = 2'000'000;

double distance(QPoint a, QPoint b)
{
    return std::hypot(static_cast<double>(a.x() - b.x()), static_cast<double>(a.y() - b.y()));
}

// The line-work pixel at or around p, on square rings of half-width 1 to `step`.
bool findNear(const TTracePage &px, QPoint p, int step, QPoint &found)
{
    if (px.IsLine(p.x(), p.y())) {
        found = p;
        return true;
    }
    // With step 0 only p itself is tested. Rings are scanned bottom row, right column, top row,
    // then left column, so corner pixels are tested twice, and the first line pixel in that order
    // is returned.
    for (int i = 1; i <= step; ++i) {
        const int x0 = p.x() - i, x1 = p.x() + i, y0 = p.y() - i, y1 = p.y() + i;
        for (int x = x0; x <= x1; ++x) // bottom row, left to right
            if (px.IsLine(x, y1))
                return found = QPoint(x, y1), true;
        for (int y = y0; y <= y1; ++y) // right column, downwards
            if (px.IsLine(x1, y))
                return found = QPoint(x1, y), true;
        for (int x = x0; x <= x1; ++x) // top row, left to right
            if (px.IsLine(x, y0))
                return found = QPoint(x, y0), true;
        for (int y = y0; y <= y1; ++y) // left column, downwards
            if (px.IsLine(x0, y))
                return found = QPoint(x0, y), true;
    }
    return false;
}

struct PathEntry
{
    QPoint pixel;
    // The direction index 0..15 in which this pixel was reached; the candidates for the next step
    // are taken around it.
    int direction;
    // Index into kTryOffsets of the last candidate tried; it starts at -1 so that the first
    // increment tries straight on.
    int tries;
};

} // namespace

int AutoTraceOn(const QImage &page, const TNXWRealPoint &AStart, const TNXWRealPoint &ADir, const TNXWRealPoint &AEnd,
                int ATraceRes, int DpiX, TColor BackColor, std::vector<QPoint> &APoints)
{
    APoints.clear();
    // Both refusals here return atTooLong with APoints left empty.
    if (page.isNull())
        return atTooLong;
    // A trace resolution of 0 (or less) names no step between points: refused rather than divided by.
    if (ATraceRes <= 0)
        return atTooLong;
    const TTracePage px(page, BackColor);
    // Step is both the snap radius and the least distance between kept points: 300 dpi at
    // resolution 50 gives 6. It is 0 when DpiX is below ATraceRes, and then only exact pixels
    // count.
    const int step = std::max(0, DpiX / ATraceRes);

    QPoint start, end;
    if (!findNear(px, QPoint(RoundHalfEven(AStart.X), RoundHalfEven(AStart.Y)), step, start))
        return atNoStart;
    if (!findNear(px, QPoint(RoundHalfEven(AEnd.X), RoundHalfEven(AEnd.Y)), step, end))
        return atNoEnd;

    // Image y grows downward, so y is taken as start minus direction point to measure angles
    // counterclockwise, and dividing by pi/8 gives sixteenths of the circle. A direction point
    // straight above the start gives pi/2, so 4; straight below gives -4, which wraps to 12.
    int direction = RoundHalfEven(std::atan2(AStart.Y - ADir.Y, ADir.X - AStart.X) / (M_PI / 8));
    if (direction < 0)
        direction += 16;
    direction %= 16;

    int result = atTraced;
    std::vector<PathEntry> path{{start, direction, -1}};
    // When start and end are within a step of each other, as on a closed loop, the walk must first
    // get farther than a step from the end before reaching it can finish the trace.
    bool far = std::hypot(AStart.X - AEnd.X, AStart.Y - AEnd.Y) > step;
    bool done = false;
    long steps = 0;
    while (!done) {
        // Backtracking can revisit the same pixels, so the step count, not the path length, bounds
        // the work.
        if (++steps > kMaxSteps) {
            result = atTooLong;
            break;
        }
        PathEntry &top = path.back();
        ++top.tries;
        // All 15 candidates are used up, so this pixel is a dead end and is dropped; when even the
        // start is exhausted, the path is emptied, which is reported as atLoop.
        if (top.tries > 14) {
            if (path.size() == 1) {
                path.clear();
                break;
            }
            path.pop_back();
            continue;
        }
        // The double modulo keeps negative sums in 0..15: direction 0 with offset -1 gives 15.
        const int candidate = ((top.direction + kTryOffsets[top.tries]) % 16 + 16) % 16;
        bool pushed = false;
        QPoint next;
        // Offsets are listed farthest first, so each step jumps up to 4 pixels along the candidate
        // direction; dy is subtracted because the image y axis points down.
        for (const Offset &o : kDirectionOffsets[candidate]) {
            next = QPoint(top.pixel.x() + o.dx, top.pixel.y() - o.dy);
            if (px.IsLine(next.x(), next.y())) {
                pushed = true;
                break;
            }
        }
        if (!pushed)
            continue;
        // A pixel already on the path ends the trace as a loop; it is still pushed, so the output
        // reaches it.
        const bool seen = std::any_of(path.begin(), path.end(), [&](const PathEntry &e) { return e.pixel == next; });
        path.push_back({next, candidate, -1});
        if (seen) {
            result = atLoop;
            break;
        }
        if (path.size() > kMaxPath) {
            result = atTooLong;
            break;
        }
        // Once the walk is far enough away, coming within a step of the end appends the exact end
        // pixel and finishes.
        if (far) {
            if (distance(next, end) <= step) {
                path.push_back({end, candidate, -1});
                done = true;
            }
        } else {
            far = distance(next, end) > step;
        }
    }

    // An exhausted start leaves APoints empty.
    if (path.empty())
        return atLoop;
    // Thinning keeps the start, then each path pixel more than a step from the last kept one, and
    // finishes on the end pixel even when the walk stopped early as a loop or as too long.
    APoints.push_back(path.front().pixel);
    for (size_t i = 1; i < path.size(); ++i)
        if (distance(path[i].pixel, APoints.back()) > step)
            APoints.push_back(path[i].pixel);
    if (APoints.back() != end)
        APoints.push_back(end);
    return result;
}
