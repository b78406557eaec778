/*
 * Tests ring geometry: building edge lists from polygon arrays, finding the first pair of edges
 * that cross, testing whether a ring is simple (as a whole or from the edges an edit changed),
 * segment predicates, and flattening three-point arcs into ring vertices. Rings keep an unused
 * entry at index 0, with vertices from index 1 up to the count n() gives. FindEdgeCrossing is
 * checked against exhaustiveCrossing, a plain search over every pair that also fixes which pair
 * counts as first. The fixture resets the tolerance and the geometry error code before each test,
 * because point comparisons depend on the first and the arc functions report through the second.
 */
#include "core/geometry_rings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <random>
#include <string>

namespace {

class GeometryRings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Points closer than 1e-5 are treated as the same point in the cases below.
        SetTolerance(1e-5);
        SetGeoError(0);
    }
};

TNewPolyArray ring(std::initializer_list<RXYCoord> points)
{
    // Starts with the one placeholder entry, so the listed points land at indices 1 and up.
    TNewPolyArray r(1);
    for (RXYCoord p : points)
        r.push_back(TPolyArrayEntry{p, false});
    return r;
}

int n(const TNewPolyArray &r)
{
    // The highest vertex index; an empty array gives -1, which the "empty" case passes on.
    return static_cast<int>(r.size()) - 1;
}

TEST_F(GeometryRings, SimplePolygons)
{
    struct Case
    {
        const char *name;
        TNewPolyArray ring;
        // Open rings are closed and repeated points are dropped while the edges are built. A ring
        // of two edges that retrace each other still counts as simple, while a spike or a vertex
        // lying on another edge does not.
        bool simple;
    } cases[] = {
        {"square", ring({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}), true},
        {"open square", ring({{0, 0}, {10, 0}, {10, 10}, {0, 10}}), true},
        {"figure eight", ring({{0, 0}, {10, 10}, {10, 0}, {0, 10}, {0, 0}}), false},
        {"spike", ring({{0, 0}, {10, 0}, {10, 10}, {10, 0}, {0, 0}}), false},
        {"two edges", ring({{0, 0}, {10, 0}, {0, 0}}), true},
        {"duplicates", ring({{0, 0}, {0, 0}, {10, 0}, {10, 0}, {10, 10}, {0, 0}}), true},
        {"touches itself", ring({{0, 0}, {10, 0}, {10, 10}, {5, 0}, {0, 10}, {0, 0}}), false},
        {"empty", TNewPolyArray{}, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsSimplePolygon(c.ring, n(c.ring)), c.simple) << c.name;
}

TEST_F(GeometryRings, FindEdgeCrossingNamesTheFirstPair)
{
    struct Case
    {
        const char *name;
        TNewPolyArray ring;
        int result, i, j;
    } cases[] = {
        {"figure eight", ring({{0, 0}, {10, 10}, {10, 0}, {0, 10}, {0, 0}}), 3, 0, 2},
        {"spike", ring({{0, 0}, {10, 0}, {10, 10}, {10, 0}, {0, 0}}), 3, 0, 2},
        {"retraced edge", ring({{0, 0}, {10, 0}, {0, 0}, {0, 10}, {0, 0}}), 1, 0, 1},
        {"square", ring({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}), 0, 2, 3},
    };
    for (const Case &c : cases) {
        TLineArray edges;
        BuildPolygonEdges(edges, c.ring, n(c.ring));
        int i = -7, j = -7;
        EXPECT_EQ(FindEdgeCrossing(edges, i, j), c.result) << c.name;
        EXPECT_EQ(i, c.i) << c.name;
        EXPECT_EQ(j, c.j) << c.name;
    }
    int i = 5, j = 5;
    EXPECT_EQ(FindEdgeCrossing(TLineArray{}, i, j), 0);
    // With no edges, i is set to -1.
    EXPECT_EQ(i, -1);
}

TEST_F(GeometryRings, EdgesSkipZeroLengthAndCloseOpenRings)
{
    // The edge array starts with a stale entry, which must be replaced rather than kept.
    TLineArray edges{TNXWLine{{9, 9}, {9, 9}}};
    // The duplicate (0,0) makes no edge, and (4,1e-5) lies within the tolerance of (4,0), so no
    // edge joins them. Edge 0 then ends at (4,0) while edge 1 starts at (4,1e-5), and a closing
    // edge back to (0,0) is added.
    EXPECT_EQ(BuildPolygonEdges(edges, ring({{0, 0}, {0, 0}, {4, 0}, {4, 1e-5}, {4, 3}}), 5), 3);
    ASSERT_EQ(edges.size(), 3u);
    EXPECT_EQ(edges[0].pt0, (TNXWRealPoint{0, 0}));
    EXPECT_EQ(edges[0].pt1, (TNXWRealPoint{4, 0}));
    EXPECT_EQ(edges[1].pt0, (TNXWRealPoint{4, 1e-5}));
    EXPECT_EQ(edges[2].pt0, (TNXWRealPoint{4, 3}));
    EXPECT_EQ(edges[2].pt1, (TNXWRealPoint{0, 0}));
    for (const TNXWLine &e : edges)
        EXPECT_FALSE(SameRealPoint(e.pt0, e.pt1));

    EXPECT_EQ(BuildPolygonEdges(edges, ring({{0, 0}, {4, 0}}), 2), 1); // one edge gets no closing edge
    EXPECT_EQ(BuildPolygonEdges(edges, ring({{0, 0}, {4, 0}, {4, 3}}), 40), 3); // the count is held to the array
}

TEST_F(GeometryRings, SegmentsCrossDoesNotDependOnOrderOrDirection)
{
    struct Case
    {
        const char *name;
        TNXWLine a, b;
        bool cross;
    } cases[] = {
        {"proper crossing", {{0, 0}, {10, 10}}, {{0, 10}, {10, 0}}, true},
        {"collinear, one inside the other", {{0, 0}, {10, 0}}, {{2, 0}, {5, 0}}, true},
        {"collinear overlap", {{0, 0}, {6, 0}}, {{4, 0}, {10, 0}}, true},
        {"collinear apart", {{0, 0}, {1, 0}}, {{2, 0}, {3, 0}}, false},
        {"touching end to end", {{0, 0}, {1, 0}}, {{1, 0}, {3, 0}}, true},
        {"T junction", {{0, 0}, {10, 0}}, {{5, 0}, {5, 5}}, true},
        {"parallel", {{0, 0}, {10, 0}}, {{0, 1}, {10, 1}}, false},
        {"apart", {{0, 0}, {1, 1}}, {{3, 0}, {4, -5}}, false},
    };
    for (const Case &c : cases) {
        const TNXWLine ra{c.a.pt1, c.a.pt0}, rb{c.b.pt1, c.b.pt0};
        // Each pair is tried in both argument orders and with one or both segments reversed.
        for (auto [x, y] : {std::pair(c.a, c.b), std::pair(c.b, c.a), std::pair(ra, rb), std::pair(rb, ra),
                            std::pair(ra, c.b), std::pair(c.b, ra)})
            EXPECT_EQ(SegmentsCross(x, y), c.cross) << c.name;
    }
}

TEST_F(GeometryRings, OrientationAndOnSegment)
{
    EXPECT_EQ(Orientation({0, 0}, {1, 0}, {2, 0}), 0);
    // 1 marks a clockwise turn, 2 a counter-clockwise one and 0 collinear points.
    EXPECT_EQ(Orientation({0, 0}, {1, 0}, {1, -1}), 1);
    EXPECT_EQ(Orientation({0, 0}, {1, 0}, {1, 1}), 2);
    EXPECT_TRUE(OnSegment({0, 0}, {100.001, 0}, {100, 0})); // within 2·eps relative
    EXPECT_FALSE(OnSegment({0, 0}, {100.01, 0}, {100, 0}));
}

// The plain search over every pair, in the order the result is defined by.
int exhaustiveCrossing(const TLineArray &edges, int &fi, int &fj)
{
    const int count = static_cast<int>(edges.size());
    for (int i = 0; i + 1 < count; ++i)
        for (int j = i + 1; j < count; ++j) {
            const TNXWLine &a = edges[i], &b = edges[j];
            int r = 0;
            // Consecutive edges meet end to start and are no crossing, unless the second returns
            // to the first one's start and so retraces it (1).
            if (SameRealPoint(a.pt1, b.pt0))
                r = SameRealPoint(b.pt1, a.pt0) ? 1 : 0;
            else if (!SameRealPoint(b.pt1, a.pt0))
                r = SegmentsCross(a, b) ? 3 : 0;
            if (r != 0) {
                fi = i;
                fj = j;
                return r;
            }
        }
    return 0;
}

TEST_F(GeometryRings, CrossingSearchAgreesWithTheSearchOverEveryPair)
{
    std::mt19937 rng(12345);
    // A small integer grid gives many collinear edges, touches and repeated points.
    std::uniform_int_distribution<int> coord(0, 20);
    std::uniform_int_distribution<int> size(3, 14);
    int crossed = 0;
    for (int round = 0; round < 3000; ++round) {
        TNewPolyArray r(1);
        const int count = size(rng);
        for (int k = 0; k < count; ++k)
            r.push_back({{double(coord(rng)), double(coord(rng))}, false});
        if (round % 2 == 0)
            r.push_back(r[1]);
        TLineArray edges;
        BuildPolygonEdges(edges, r, n(r));
        int i = -1, j = -1, ei = -1, ej = -1;
        const int got = FindEdgeCrossing(edges, i, j);
        const int expected = exhaustiveCrossing(edges, ei, ej);
        ASSERT_EQ(got, expected) << round;
        if (expected != 0) {
            ++crossed;
            ASSERT_EQ(i, ei) << round;
            ASSERT_EQ(j, ej) << round;
        }
        // No crossing means simple, except that two or fewer edges count as simple whatever they
        // do.
        ASSERT_EQ(IsSimplePolygon(r, n(r)), edges.size() <= 2 || expected == 0) << round;
    }
    // Enough crossing rings must occur for the first-pair comparison to have been tested.
    EXPECT_GT(crossed, 100);
}

// Rings of many edges are searched strip by strip: scattered points (long edges over one another, collinear touches
// on the integer grid) and zig-zag rings of short edges side by side, some with two points swapped so that a
// crossing lies among thousands of edges.
TEST_F(GeometryRings, CrossingSearchOfManyEdgesAgreesWithTheSearchOverEveryPair)
{
    std::mt19937 rng(777);
    // Unlike the small rings, these always have many edges, so no two-edge exception is needed.
    const auto check = [](const TNewPolyArray &r, const std::string &name) {
        TLineArray edges;
        BuildPolygonEdges(edges, r, n(r));
        int i = -1, j = -1, ei = -1, ej = -1;
        const int expected = exhaustiveCrossing(edges, ei, ej);
        ASSERT_EQ(FindEdgeCrossing(edges, i, j), expected) << name;
        if (expected != 0) {
            ASSERT_EQ(i, ei) << name;
            ASSERT_EQ(j, ej) << name;
        }
        ASSERT_EQ(IsSimplePolygon(r, n(r)), expected == 0) << name;
    };
    std::uniform_int_distribution<int> coord(0, 60);
    std::uniform_int_distribution<int> size(60, 160);
    for (int round = 0; round < 300; ++round) {
        TNewPolyArray r(1);
        const int count = size(rng);
        for (int k = 0; k < count; ++k)
            r.push_back({{double(coord(rng)), double(coord(rng)) * (round % 3 == 0 ? 0.1 : 1)}, false});
        r.push_back(r[1]);
        check(r, "scattered " + std::to_string(round));
    }
    for (int round = 0; round < 12; ++round) {
        const int count = 400 + 300 * round;
        TNewPolyArray r(1);
        for (int k = 0; k < count; ++k) {
            // Vertices alternate between full and 0.98 radius to make the zig-zag, and are rounded
            // to sixteenths so that they stay exactly representable.
            const double a = 2 * std::numbers::pi * k / count, f = k % 2 ? 1.0 : 0.98;
            r.push_back({{std::round(850 * f * std::cos(a) * 16) / 16, std::round(480 * f * std::sin(a) * 16) / 16},
                         false});
        }
        if (round % 3 != 0) {
            // Two vertices a few steps apart change places.
            const std::size_t at = 1 + static_cast<std::size_t>(round * 97 % count);
            // The second vertex is 2 to 6 steps after the first, wrapping around the ring.
            std::swap(r[at], r[1 + (at - 1 + 2 + round % 5) % static_cast<std::size_t>(count)]);
        }
        r.push_back(r[1]);
        check(r, "zig-zag " + std::to_string(round));
    }
}

// A simple ring edited in a few vertices: the test of the changed edges alone says what the test of the whole ring
// says, for edits that keep it simple, make two edges cross, touch or run back along each other; it declines when
// the edge count changed or too many edges did.
TEST_F(GeometryRings, EditedRingIsTestedByItsChangedEdgesAsByTheWholeRing)
{
    std::mt19937 rng(4242);
    // Builds a closed zig-zag ellipse on an eighth grid that is simple before any edit.
    const auto wavy = [](int count) {
        TNewPolyArray r(1);
        for (int k = 0; k < count; ++k) {
            const double a = 2 * std::numbers::pi * k / count, f = k % 2 ? 1.0 : 0.97;
            r.push_back({{std::round(900 * f * std::cos(a) * 8) / 8, std::round(500 * f * std::sin(a) * 8) / 8},
                         false});
        }
        r.push_back(r[1]);
        return r;
    };
    const auto edgesOf = [](const TNewPolyArray &r) {
        TLineArray e;
        BuildPolygonEdges(e, r, n(r));
        return e;
    };
    int crossed = 0, kept = 0;
    for (int round = 0; round < 400; ++round) {
        const int count = 200 + 40 * (round % 10);
        const TNewPolyArray before = wavy(count);
        const TLineArray edgesBefore = edgesOf(before);
        ASSERT_TRUE(IsSimpleEdges(edgesBefore));
        TNewPolyArray after = before;
        const int moves = 1 + round % 3;
        for (int m = 0; m < moves; ++m) {
            // A vertex (not the closing one) moved a little, or onto another vertex's place near or far.
            const std::size_t at = 2 + rng() % static_cast<std::size_t>(count - 2);
            if (round % 4 == 0) {
                // The target may be the vertex itself or a neighbour; copying a neighbour's place
                // makes a zero-length edge that is dropped, so the edge count can change.
                const std::size_t to = 1 + (at + rng() % 5) % static_cast<std::size_t>(count);
                after[at].Coord = after[to].Coord;
            } else {
                std::uniform_real_distribution<double> step(-12, 12);
                after[at].Coord.X += std::round(step(rng) * 8) / 8;
                after[at].Coord.Y += std::round(step(rng) * 8) / 8;
            }
        }
        const TLineArray edgesAfter = edgesOf(after);
        // No value means declined; otherwise the value says whether the edited ring is simple.
        const std::optional<bool> stays = StaysSimple(edgesBefore, edgesAfter);
        if (edgesAfter.size() != edgesBefore.size()) {
            EXPECT_FALSE(stays) << round;
            // A changed edge count must always be declined.
            continue;
        }
        // At most three vertices moved here, changing at most six edges, so an answer is required.
        ASSERT_TRUE(stays) << round;
        const bool whole = IsSimpleEdges(edgesAfter);
        ASSERT_EQ(*stays, whole) << round;
        (whole ? kept : crossed)++;
    }
    // Both outcomes must occur often enough for the comparison to mean something.
    EXPECT_GT(crossed, 30);
    EXPECT_GT(kept, 30);

    // Declined: another edge count, or more edges changed than are worth trying one by one.
    const TNewPolyArray r = wavy(400);
    const TLineArray edges = edgesOf(r);
    EXPECT_FALSE(StaysSimple(edges, TLineArray(edges.begin(), edges.end() - 1)));
    TLineArray moved = edges;
    for (TNXWLine &e : moved) {
        e.pt0.X += 0.5;
        e.pt1.X += 0.5;
    }
    EXPECT_FALSE(StaysSimple(edges, moved));
    // With nothing changed the answer is that the ring stays simple.
    EXPECT_TRUE(StaysSimple(edges, edges).value_or(false));
}

TEST_F(GeometryRings, ArcSweep)
{
    const double d = std::numbers::pi / 180;
    const auto on = [](double radius, double angle) { return RXYCoord{radius * std::cos(angle), radius * std::sin(angle)}; };
    struct Case
    {
        const char *name;
        RXYCoord p1, p2, p3;
        double radius, start, sweep;
        // The expected count grows by 2 per degree of sweep (360 for the half circle, 4 for 2
        // degrees) and is at least 3.
        int n;
    } cases[] = {
        {"half circle, counter-clockwise", {1, 0}, {0, 1}, {-1, 0}, 1, 0, 3.1415922, 360},
        {"half circle, clockwise", {-1, 0}, {0, 1}, {1, 0}, 1, 3.1415922, -3.1415922, 360},
        {"quarter, clockwise", {0, 1}, on(1, 45 * d), {1, 0}, 1, 1.5707961, -1.5707961, 180},
        {"three quarters through the bottom", {0, 1}, {0, -1}, {1, 0}, 1, 1.5707961,
         2 * std::numbers::pi - 1.5707961, 540},
        {"2 degrees", on(100, 0), on(100, 1 * d), on(100, 2 * d), 100, 0, 2 * d, 4},
        {"half a degree: at least 3", on(1000, 0), on(1000, 0.25 * d), on(1000, 0.5 * d), 1000, 0, 0.5 * d, 3},
    };
    for (const Case &c : cases) {
        RCircle circle;
        int count = 0;
        double t1 = 0, t3 = 0, s = 0;
        // Outputs: the circle through the three points, the segment count, the start and end
        // angles, and the sweep, positive counter-clockwise and negative clockwise.
        ArcSweep(c.p1, c.p2, c.p3, circle, count, t1, t3, s);
        EXPECT_EQ(GetGeoError(), 0) << c.name;
        EXPECT_NEAR(circle.R, c.radius, 1e-9 * c.radius) << c.name;
        EXPECT_NEAR(t1, c.start, 1e-6) << c.name;
        EXPECT_NEAR(s, c.sweep, 1e-6) << c.name;
        EXPECT_EQ(count, c.n) << c.name;
    }
}

TEST_F(GeometryRings, CollinearPointsGiveNoArc)
{
    RCircle circle{5, 5, 5, 0, 0, 0};
    int count = 77;
    double t1 = 1, t3 = 2, s = 3, step = 4;
    ArcStep({0, 0}, {1, 1}, {2, 2}, circle, count, t1, t3, s, step);
    // Collinear points have no circle: only R is set, to -1, and every other output keeps its old
    // value.
    EXPECT_EQ(GetGeoError(), geoCircleUndefined);
    EXPECT_EQ(circle.R, -1);
    EXPECT_EQ(circle.X, 5);
    EXPECT_EQ(count, 77);
    EXPECT_EQ(t1, 1);
    EXPECT_EQ(t3, 2);
    EXPECT_EQ(s, 3);
    EXPECT_EQ(step, 4);

    TNewPolyArray r = ring({{0, 0}});
    int next = 2;
    // With no arc, only the end point is written at index next, marked as made by an arc, and next
    // advances by one.
    FlattenArc(r, next, {0, 0}, {1, 1}, {2, 2});
    EXPECT_EQ(next, 3);
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[2].Coord, (RXYCoord{2, 2}));
    EXPECT_TRUE(r[2].ByArc);
}

TEST_F(GeometryRings, FlattenHalfCircle)
{
    TNewPolyArray r(1);
    int next = 1;
    FlattenArc(r, next, {1, 0}, {0, 1}, {-1, 0});
    // The start point is not written, since it is already the previous vertex.
    EXPECT_EQ(next, 360); // 358 interior points and the end point
    ASSERT_EQ(r.size(), 360u);
    for (int k = 1; k < next; ++k) {
        const RXYCoord p = r[k].Coord;
        EXPECT_TRUE(r[k].ByArc);
        EXPECT_NEAR(std::hypot(p.X, p.Y), 1, 1e-4) << k;
        EXPECT_GE(p.Y, 0) << k;
        // Vertices are rounded to 4 decimals, and no two in a row are equal.
        EXPECT_DOUBLE_EQ(p.X * 10000, std::nearbyint(p.X * 10000)) << k; // 4 decimals
        if (k > 1) {
            EXPECT_FALSE(SamePolyPoint(r[k], r[k - 1])) << k;
        }
    }
    EXPECT_EQ(r[359].Coord, (RXYCoord{-1, 0}));
    // The first written vertex lies one 359th of the sweep from the start.
    EXPECT_NEAR(r[1].Coord.X, std::cos(3.1415922 / 359), 1e-4);
}

TEST_F(GeometryRings, FlattenSkipsVerticesThatRoundTogether)
{
    TNewPolyArray r = ring({{0.001, 0}});
    int next = 2;
    // On a radius of 0.001, rounding to 4 decimals brings many vertices together; the repeats are
    // skipped, leaving only a few.
    FlattenArc(r, next, {0.001, 0}, {0, 0.001}, {-0.001, 0});
    EXPECT_LT(next, 40);
    for (int k = 2; k < next; ++k)
        EXPECT_FALSE(SamePolyPoint(r[k], r[k - 1])) << k;
    EXPECT_EQ(r[next - 1].Coord, (RXYCoord{-0.001, 0}));
}

TEST_F(GeometryRings, FlattenKeepsTheRoomReservedAhead)
{
    // A caller reserves one entry per figure line; the arc's vertices must not eat the room of later lines.
    TNewPolyArray r(6);
    r[1] = {{1, 0}, false};
    int next = 2;
    FlattenArc(r, next, {1, 0}, {0, 1}, {-1, 0});
    // 359 vertices are written from index 2, so next reaches 361.
    EXPECT_EQ(next, 361);
    // The array grows by exactly the arc's vertices, so the four entries reserved past next are
    // kept after the arc.
    EXPECT_EQ(r.size(), 6u + 359u);

    TNewPolyArray small; // an index beyond the array is grown to, not written past
    int at = 5;
    FlattenArc(small, at, {1, 0}, {0, 1}, {-1, 0});
    EXPECT_EQ(at, 5 + 359);
    EXPECT_EQ(small.size(), static_cast<std::size_t>(at));
    int zero = 0;
    TNewPolyArray z;
    FlattenArc(z, zero, {0, 0}, {1, 1}, {2, 2});
    EXPECT_EQ(zero, 2);
    // A next of 0 is taken as 1, so the placeholder entry at index 0 is never written.
    EXPECT_EQ(z[1].Coord, (RXYCoord{2, 2}));
}

TEST_F(GeometryRings, ArcAndAreaTogether)
{
    // A half disc of radius 10 closed by its diameter: flattened area within the chord error of π·50.
    TNewPolyArray r = ring({{10, 0}});
    int next = 2;
    FlattenArc(r, next, {10, 0}, {0, 10}, {-10, 0});
    r.resize(static_cast<std::size_t>(next) + 1);
    // Closes the ring by repeating vertex 1 at index next, where AreaPolyN with count next expects
    // the closing vertex.
    r[static_cast<std::size_t>(next)] = r[1];
    const double area = AreaPolyN(r, next);
    EXPECT_EQ(GetGeoError(), 0);
    EXPECT_NEAR(area, std::numbers::pi * 50, 0.01);
    // The flattened half disc must also stay simple.
    EXPECT_TRUE(IsSimplePolygon(r, next));
}

} // namespace
