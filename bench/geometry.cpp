// Area, self-crossing test and arc flattening of measured figures.
#include "core/geometry_rings.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <random>

namespace {

// A closed ring of n vertices around the origin: a regular polygon, or a star whose radius jumps at random (long
// edges whose boxes overlap many others).
TNewPolyArray makeRing(int n, bool star)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> radius(200.0, 1000.0);
    TNewPolyArray ring(1);
    ring.reserve(static_cast<std::size_t>(n) + 2);
    for (int k = 0; k < n - 1; ++k) {
        const double a = 2 * std::numbers::pi * k / (n - 1);
        const double r = star ? radius(rng) : 1000.0;
        ring.push_back({{r * std::cos(a), r * std::sin(a)}, false});
    }
    ring.push_back(ring[1]);
    return ring;
}

void BM_AreaPolyN(benchmark::State &state)
{
    SetTolerance(1e-5);
    const TNewPolyArray ring = makeRing(static_cast<int>(state.range(0)), false);
    const int n = static_cast<int>(ring.size()) - 1;
    for (auto _ : state)
        benchmark::DoNotOptimize(AreaPolyN(ring, n));
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_AreaPolyN)->Arg(10000);

void BM_IsSimplePolygon(benchmark::State &state)
{
    SetTolerance(1e-5);
    const TNewPolyArray ring = makeRing(static_cast<int>(state.range(0)), state.range(1) != 0);
    const int n = static_cast<int>(ring.size()) - 1;
    for (auto _ : state)
        benchmark::DoNotOptimize(IsSimplePolygon(ring, n));
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_IsSimplePolygon)->Args({10000, 0})->Args({10000, 1})->Unit(benchmark::kMicrosecond);

// The worst case of the crossing search: the first crossing is found only after every pair (the ring is simple
// except for its last edges) while FindEdgeCrossing still has to name the first pair in order.
void BM_FindEdgeCrossingLateCrossing(benchmark::State &state)
{
    SetTolerance(1e-5);
    TNewPolyArray ring = makeRing(static_cast<int>(state.range(0)), false);
    std::swap(ring[ring.size() - 2], ring[ring.size() - 3]);
    TLineArray edges;
    BuildPolygonEdges(edges, ring, static_cast<int>(ring.size()) - 1);
    for (auto _ : state) {
        int i = 0, j = 0;
        benchmark::DoNotOptimize(FindEdgeCrossing(edges, i, j));
    }
}
BENCHMARK(BM_FindEdgeCrossingLateCrossing)->Arg(10000)->Unit(benchmark::kMicrosecond);

// A full circle as two half arcs: 719 vertices at two per degree.
void BM_FlattenArcFullCircle(benchmark::State &state)
{
    SetTolerance(1e-5);
    const double r = 250.0;
    for (auto _ : state) {
        TNewPolyArray ring(2);
        ring[1] = {{r, 0}, false};
        int count = 2;
        FlattenArc(ring, count, {r, 0}, {0, r}, {-r, 0});
        FlattenArc(ring, count, {-r, 0}, {0, -r}, {r, 0});
        benchmark::DoNotOptimize(ring.data());
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(BM_FlattenArcFullCircle);

} // namespace

BENCHMARK_MAIN();
