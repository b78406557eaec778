#include "core/geometry_rings.h"

#include "platform/common/numbers.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>
#include <utility>

namespace {

double eps2()
{
    return 2 * GetTolerance();
}

// 1 or 3 as FindEdgeCrossing reports the pair (edge i, edge j), i < j; 0 for neighbours and apart edges.
bool sameWithin(TNXWRealPoint p, TNXWRealPoint q, double eps)
{
    return std::abs(p.X - q.X) <= eps && std::abs(p.Y - q.Y) <= eps;
}

int pairResult(const TNXWLine &a, const TNXWLine &b, double eps)
{
    if (sameWithin(a.pt1, b.pt0, eps))
        return sameWithin(b.pt1, a.pt0, eps) ? 1 : 0;
    if (sameWithin(b.pt1, a.pt0, eps))
        return 0;
    return SegmentsCross(a, b) ? 3 : 0;
}

// An edge's bounding box, widened by what the point comparisons of pairResult accept beyond it (2·eps absolute,
// 2·eps relative to the coordinates), so that no pair those comparisons could match is left out.
struct EdgeBox
{
    double minX, maxX, minY, maxY;
    int index;
    int topStrip = 0; // the strip of minY, where the box is swept strip by strip
};

EdgeBox boxOf(const TNXWLine &e, int index, double eps)
{
    const double big = std::max({std::abs(e.pt0.X), std::abs(e.pt1.X), std::abs(e.pt0.Y), std::abs(e.pt1.Y)});
    const double pad = eps * (1 + big);
    return {std::min(e.pt0.X, e.pt1.X) - pad, std::max(e.pt0.X, e.pt1.X) + pad, std::min(e.pt0.Y, e.pt1.Y) - pad,
            std::max(e.pt0.Y, e.pt1.Y) + pad, index};
}

// Sorts the boxes by their left side. The edges of a ring run along its outline, so their left sides come in a few
// long rising and falling stretches: merging those stretches costs a few passes where a general sort costs many.
void sortByLeft(std::vector<EdgeBox> &boxes)
{
    const auto left = [](const EdgeBox &a, const EdgeBox &b) { return a.minX < b.minX; };
    const std::size_t n = boxes.size();
    std::vector<std::size_t> runs{0};
    for (std::size_t i = 0; i < n;) {
        std::size_t j = i + 1;
        if (j < n && boxes[j].minX < boxes[i].minX) {
            while (j < n && boxes[j].minX < boxes[j - 1].minX)
                ++j;
            std::reverse(boxes.begin() + static_cast<std::ptrdiff_t>(i), boxes.begin() + static_cast<std::ptrdiff_t>(j));
        } else {
            while (j < n && !(boxes[j].minX < boxes[j - 1].minX))
                ++j;
        }
        runs.push_back(j);
        i = j;
    }
    if (runs.size() > 64) {
        // No outline of stretches, a scatter of edges: an ordinary sort does better.
        std::sort(boxes.begin(), boxes.end(), left);
        return;
    }
    std::vector<EdgeBox> buffer(n);
    while (runs.size() > 2) {
        std::vector<std::size_t> merged{0};
        for (std::size_t r = 0; r + 1 < runs.size(); r += 2) {
            const auto from = boxes.begin();
            const std::size_t lo = runs[r], mid = runs[r + 1];
            const std::size_t hi = r + 2 < runs.size() ? runs[r + 2] : mid;
            std::merge(from + static_cast<std::ptrdiff_t>(lo), from + static_cast<std::ptrdiff_t>(mid),
                       from + static_cast<std::ptrdiff_t>(mid), from + static_cast<std::ptrdiff_t>(hi),
                       buffer.begin() + static_cast<std::ptrdiff_t>(lo), left);
            merged.push_back(hi);
        }
        if (merged.back() != n)
            merged.push_back(n);
        boxes.swap(buffer);
        runs.swap(merged);
    }
}

// Keeps the pair if it gives a result and comes before the best one so far; true when the search may stop there.
bool tryPair(const TLineArray &edges, const EdgeBox &ba, const EdgeBox &bb, double eps, bool anyWillDo, int &best,
             int &bestI, int &bestJ)
{
    const int i = std::min(ba.index, bb.index);
    const int j = std::max(ba.index, bb.index);
    if (best != 0 && std::pair(i, j) >= std::pair(bestI, bestJ))
        return false;
    const int r = pairResult(edges[static_cast<std::size_t>(i)], edges[static_cast<std::size_t>(j)], eps);
    if (r == 0)
        return false;
    best = r;
    bestI = i;
    bestJ = j;
    return anyWillDo;
}

// Each edge against those that start before it ends (boxes sorted by their left side); a pair is tried only where
// `owns` says so. True when the search may stop.
template <typename Owns>
bool sweep(const std::vector<EdgeBox> &boxes, const TLineArray &edges, double eps, bool anyWillDo, int &best,
           int &bestI, int &bestJ, Owns &&owns)
{
    for (std::size_t a = 0; a < boxes.size(); ++a) {
        const EdgeBox &ba = boxes[a];
        for (std::size_t b = a + 1; b < boxes.size() && boxes[b].minX <= ba.maxX; ++b) {
            const EdgeBox &bb = boxes[b];
            if (bb.minY > ba.maxY || bb.maxY < ba.minY || !owns(ba, bb))
                continue;
            if (tryPair(edges, ba, bb, eps, anyWillDo, best, bestI, bestJ))
                return true;
        }
    }
    return false;
}

// From this many edges on, the boxes are swept strip by strip.
constexpr std::size_t kStripEdges = 64;

// The outline of a large wavy area has thousands of short edges side by side: where it runs up and down, a sweep along
// x meets hundreds of edges over the same stretch of x that lie far apart in y. Cut into strips across y about as high
// as a typical edge, each strip is swept on its own with only the edges that reach into it, and a pair is tried in
// the one strip that holds the top of the two boxes' overlap. False when the edges are too tall for such strips (each
// would lie in many): the caller sweeps the whole.
bool sweepStrips(const std::vector<EdgeBox> &boxes, const TLineArray &edges, double eps, bool anyWillDo, int &best,
                 int &bestI, int &bestJ)
{
    const std::size_t n = boxes.size();
    double top = boxes[0].minY, bottom = boxes[0].maxY;
    std::vector<double> heights;
    heights.reserve(n);
    for (const EdgeBox &b : boxes) {
        if (!std::isfinite(b.minY) || !std::isfinite(b.maxY))
            return false;
        top = std::min(top, b.minY);
        bottom = std::max(bottom, b.maxY);
        heights.push_back(b.maxY - b.minY);
    }
    std::nth_element(heights.begin(), heights.begin() + static_cast<std::ptrdiff_t>(n / 2), heights.end());
    const double h = std::max(heights[n / 2], (bottom - top) / static_cast<double>(n));
    if (!(h > 0) || !std::isfinite(h) || !std::isfinite(bottom - top))
        return false;
    const auto stripOf = [top, h](double y) { return static_cast<std::size_t>((y - top) / h); };
    const std::size_t strips = stripOf(bottom) + 1;
    if (strips > n)
        return false;
    std::vector<std::size_t> start(strips + 1, 0);
    std::size_t entries = 0;
    for (const EdgeBox &b : boxes) {
        for (std::size_t s = stripOf(b.minY); s <= stripOf(b.maxY); ++s)
            ++start[s + 1];
        entries += stripOf(b.maxY) - stripOf(b.minY) + 1;
        if (entries > 8 * n)
            return false;
    }
    for (std::size_t s = 1; s <= strips; ++s)
        start[s] += start[s - 1];
    std::vector<EdgeBox> inStrips(entries);
    std::vector<std::size_t> fill(start.begin(), start.end() - 1);
    for (EdgeBox b : boxes) {
        const std::size_t first = stripOf(b.minY);
        b.topStrip = static_cast<int>(first);
        for (std::size_t s = first; s <= stripOf(b.maxY); ++s)
            inStrips[fill[s]++] = b;
    }
    std::vector<EdgeBox> strip;
    for (std::size_t s = 0; s < strips; ++s) {
        strip.assign(inStrips.begin() + static_cast<std::ptrdiff_t>(start[s]),
                     inStrips.begin() + static_cast<std::ptrdiff_t>(start[s + 1]));
        sortByLeft(strip);
        // The strip of the higher top of the two: stripOf never falls as y grows, so it is the later of their own.
        const auto owns = [s](const EdgeBox &a, const EdgeBox &b) {
            return static_cast<std::size_t>(std::max(a.topStrip, b.topStrip)) == s;
        };
        if (sweep(strip, edges, eps, anyWillDo, best, bestI, bestJ, owns))
            return true;
    }
    return true;
}

// Visits only the pairs whose widened boxes overlap, which is every pair that can give a result; keeps the first
// non-zero pair in (i, j) order, or stops at any one when `anyWillDo`.
int scanCrossings(const TLineArray &edges, bool anyWillDo, int &bestI, int &bestJ)
{
    const int count = static_cast<int>(edges.size());
    const double eps = eps2();
    std::vector<EdgeBox> boxes;
    boxes.reserve(edges.size());
    for (int k = 0; k < count; ++k)
        boxes.push_back(boxOf(edges[static_cast<std::size_t>(k)], k, eps));

    int best = 0;
    bestI = bestJ = -1;
    if (boxes.size() >= kStripEdges && sweepStrips(boxes, edges, eps, anyWillDo, best, bestI, bestJ))
        return best;
    best = 0;
    bestI = bestJ = -1;
    sortByLeft(boxes);
    sweep(boxes, edges, eps, anyWillDo, best, bestI, bestJ, [](const EdgeBox &, const EdgeBox &) { return true; });
    return best;
}

void appendEntry(TNewPolyArray &ring, int &count, RXYCoord p)
{
    const std::size_t need = std::max(ring.size() + 1, static_cast<std::size_t>(count) + 1);
    ring.resize(need);
    ring[static_cast<std::size_t>(count)] = TPolyArrayEntry{p, true};
    ++count;
}

} // namespace

bool SameRealPoint(TNXWRealPoint p, TNXWRealPoint q)
{
    return std::abs(p.X - q.X) <= eps2() && std::abs(p.Y - q.Y) <= eps2();
}

bool SamePolyPoint(const TPolyArrayEntry &p, const TPolyArrayEntry &q)
{
    return SameRealPoint(p.Coord, q.Coord);
}

int BuildPolygonEdges(TLineArray &edges, const TNewPolyArray &ring, int n)
{
    edges.clear();
    const int last = std::min(n, static_cast<int>(ring.size()) - 1);
    edges.reserve(static_cast<std::size_t>(std::max(last, 0)) + 1);
    const double eps = eps2();
    for (int i = 1; i < last; ++i) {
        const TPolyArrayEntry &a = ring[static_cast<std::size_t>(i)];
        const TPolyArrayEntry &b = ring[static_cast<std::size_t>(i + 1)];
        if (!sameWithin(a.Coord, b.Coord, eps))
            edges.push_back(TNXWLine{a.Coord, b.Coord});
    }
    if (edges.size() >= 2 && !sameWithin(edges.back().pt1, edges.front().pt0, eps))
        edges.push_back(TNXWLine{edges.back().pt1, edges.front().pt0});
    return static_cast<int>(edges.size());
}

int FindEdgeCrossing(const TLineArray &edges, int &i, int &j)
{
    const int result = scanCrossings(edges, false, i, j);
    if (result == 0) {
        const int count = static_cast<int>(edges.size());
        i = count >= 2 ? count - 2 : -1;
        j = count >= 2 ? count - 1 : -1;
    }
    return result;
}

bool IsSimplePolygon(const TNewPolyArray &ring, int n)
{
    TLineArray edges;
    BuildPolygonEdges(edges, ring, n);
    return IsSimpleEdges(edges);
}

bool IsSimpleEdges(const TLineArray &edges)
{
    if (edges.size() <= 2)
        return true;
    int i = 0, j = 0;
    return scanCrossings(edges, true, i, j) == 0;
}

std::optional<bool> StaysSimple(const TLineArray &before, const TLineArray &after)
{
    if (before.size() != after.size())
        return std::nullopt;
    if (after.size() <= 2)
        return true;
    // Bit for bit: an edge that is not exactly the same is tried again.
    const auto same = [](const TNXWLine &a, const TNXWLine &b) {
        return std::bit_cast<quint64>(a.pt0.X) == std::bit_cast<quint64>(b.pt0.X) &&
               std::bit_cast<quint64>(a.pt0.Y) == std::bit_cast<quint64>(b.pt0.Y) &&
               std::bit_cast<quint64>(a.pt1.X) == std::bit_cast<quint64>(b.pt1.X) &&
               std::bit_cast<quint64>(a.pt1.Y) == std::bit_cast<quint64>(b.pt1.Y);
    };
    std::vector<int> changed;
    const std::size_t n = after.size();
    // Past this many, the sweep over the whole ring costs less than each changed edge against all.
    const std::size_t most = std::max<std::size_t>(8, n / 64);
    for (std::size_t k = 0; k < n; ++k)
        if (!same(before[k], after[k])) {
            if (changed.size() == most)
                return std::nullopt;
            changed.push_back(static_cast<int>(k));
        }
    const double eps = eps2();
    std::vector<EdgeBox> boxes;
    boxes.reserve(changed.size());
    for (const int c : changed)
        boxes.push_back(boxOf(after[static_cast<std::size_t>(c)], c, eps));
    for (std::size_t k = 0; k < n; ++k) {
        const EdgeBox e = boxOf(after[k], static_cast<int>(k), eps);
        for (const EdgeBox &b : boxes) {
            const int other = static_cast<int>(k);
            // A pair of two changed edges is tried once, from the higher one; as in the sweep, only pairs whose
            // widened boxes overlap can give a result.
            if (other == b.index || (other < b.index && std::binary_search(changed.begin(), changed.end(), other)))
                continue;
            if (e.minX > b.maxX || e.maxX < b.minX || e.minY > b.maxY || e.maxY < b.minY)
                continue;
            const int i = std::min(other, b.index), j = std::max(other, b.index);
            if (pairResult(after[static_cast<std::size_t>(i)], after[static_cast<std::size_t>(j)], eps) != 0)
                return false;
        }
    }
    return true;
}

int Orientation(TNXWRealPoint p, TNXWRealPoint q, TNXWRealPoint r)
{
    const double v = (q.Y - p.Y) * (r.X - q.X) - (q.X - p.X) * (r.Y - q.Y);
    if (v > 0)
        return 1;
    if (v < 0)
        return 2;
    return 0;
}

bool OnSegment(TNXWRealPoint p, TNXWRealPoint q, TNXWRealPoint r)
{
    return RelLessEq(q.X, std::max(p.X, r.X)) && RelGreaterEq(q.X, std::min(p.X, r.X)) &&
           RelLessEq(q.Y, std::max(p.Y, r.Y)) && RelGreaterEq(q.Y, std::min(p.Y, r.Y));
}

bool SegmentsCross(const TNXWLine &edge1, const TNXWLine &edge2)
{
    const TNXWRealPoint p1 = edge1.pt0, q1 = edge1.pt1, p2 = edge2.pt0, q2 = edge2.pt1;
    const int o1 = Orientation(p1, q1, p2);
    const int o2 = Orientation(p1, q1, q2);
    const int o3 = Orientation(p2, q2, p1);
    const int o4 = Orientation(p2, q2, q1);
    if (o1 != o2 && o3 != o4)
        return true;
    // Collinear touches: an end of either edge on the other, so the answer does not depend on which edge comes
    // first or which way they run.
    return (o1 == 0 && OnSegment(p1, p2, q1)) || (o2 == 0 && OnSegment(p1, q2, q1)) ||
           (o3 == 0 && OnSegment(p2, p1, q2)) || (o4 == 0 && OnSegment(p2, q1, q2));
}

void ArcSweep(RXYCoord p1, RXYCoord p2, RXYCoord p3, RCircle &circle, int &n, double &startAngle,
              double &endAngle, double &sweep)
{
    CircleEquation(1, p1, p2, p3, circle);
    if (GetGeoError() == geoCircleUndefined) {
        circle.R = -1;
        return;
    }
    std::array<double, 3> t{};
    const bool ok = ArcDirections(RXYCoord{circle.X, circle.Y}, {p1, p2, p3}, t);
    const double t1 = t[0], t2 = t[1], t3 = t[2];
    if (!ok) {
        // A circle within the tolerance of its points has no directions: as flat as collinear points.
        circle.R = -1;
        SetGeoError(geoCircleUndefined);
        return;
    }
    constexpr double twoPi = 2 * std::numbers::pi;
    double s = t3 - t1;
    if (t3 > t1 && (t1 > t2 || t2 > t3))
        s -= twoPi;
    else if (t3 <= t1 && (t2 > t1 || t2 < t3))
        s += twoPi;
    startAngle = t1;
    endAngle = t3;
    sweep = s;
    n = std::max(3, RoundHalfEven(std::abs(90.0 * 4.0 * s / std::numbers::pi)));
}

void ArcStep(RXYCoord p1, RXYCoord p2, RXYCoord p3, RCircle &circle, int &n, double &startAngle, double &endAngle,
             double &sweep, double &step)
{
    ArcSweep(p1, p2, p3, circle, n, startAngle, endAngle, sweep);
    if (circle.R != -1)
        step = sweep / (n - 1);
}

void FlattenArc(TNewPolyArray &ring, int &count, RXYCoord p1, RXYCoord p2, RXYCoord p3, int *Segments)
{
    count = std::max(count, 1);
    if (ring.size() < static_cast<std::size_t>(count))
        ring.resize(static_cast<std::size_t>(count));
    RCircle circle;
    int n = 0;
    double start = 0, end = 0, sweep = 0, step = 0;
    ArcStep(p1, p2, p3, circle, n, start, end, sweep, step);
    if (Segments)
        *Segments = circle.R != -1 ? n : 1;
    if (circle.R != -1) {
        for (int k = 1; k <= n - 2; ++k) {
            const double a = start + k * step;
            const TPolyArrayEntry v{RXYCoord{Round4(circle.X + circle.R * std::cos(a)),
                                             Round4(circle.Y + circle.R * std::sin(a))},
                                    true};
            if (count == 1 || !SamePolyPoint(v, ring[static_cast<std::size_t>(count - 1)]))
                appendEntry(ring, count, v.Coord);
        }
    }
    appendEntry(ring, count, p3);
}
