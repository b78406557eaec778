// Reading and writing the point lines of a large takeoff (a long traced outline).
#include "core/point_list.h"

#include <benchmark/benchmark.h>

namespace {

// The first point moves, the last closes and every other one is a line; y repeats every 97 points,
// so i = 100 gives (125, 10.625). With n = 1 the only point is a move.
QString outline(int n)
{
    TNXWPointList l;
    for (int i = 0; i < n; ++i)
        l.AddPoint(i == 0 ? daMove : (i == n - 1 ? daClose : daLine), {i * 1.25, (i % 97) * 3.5 + 0.125});
    return l.Text();
}

void BM_PointListParse(benchmark::State &state)
{
    const QString text = outline(static_cast<int>(state.range(0)));
    // Each iteration parses the same text into a fresh list, then visits every point through
    // SetIndex and RealPoint, so reading the points is timed along with the parse.
    for (auto _ : state) {
        TNXWPointList l;
        l.SetText(text);
        double sum = 0;
        for (int i = 0; i < l.Count(); ++i) {
            l.SetIndex(i);
            sum += l.RealPoint().X;
        }
        benchmark::DoNotOptimize(sum);
    }
    // Items are points: iterations times the argument.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PointListParse)->Arg(10000);

void BM_PointListWrite(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        TNXWPointList l;
        // The written outline has no closing point, unlike the one outline builds.
        for (int i = 0; i < n; ++i)
            l.AddPoint(i == 0 ? daMove : daLine, {i * 1.25, (i % 97) * 3.5 + 0.125});
        benchmark::DoNotOptimize(l.Text());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PointListWrite)->Arg(10000);

void BM_PointListRoundTrip(benchmark::State &state)
{
    const QString text = outline(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        TNXWPointList l;
        l.SetText(text);
        for (int i = 0; i < l.Count(); ++i) {
            l.SetIndex(i);
            // Each point is stored back at its index before the whole text is written again.
            l.StorePoint();
        }
        benchmark::DoNotOptimize(l.Text());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PointListRoundTrip)->Arg(10000);

void BM_PointListExtents(benchmark::State &state)
{
    // The list is filled once outside the loop, so only GetMinMax is timed.
    TNXWPointList l;
    l.SetText(outline(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        double a, b, c, d;
        l.GetMinMax(a, b, c, d);
        benchmark::DoNotOptimize(a + b + c + d);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PointListExtents)->Arg(10000);

} // namespace

BENCHMARK_MAIN();
