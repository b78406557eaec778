#pragma once
// A case timed against its anchor in one benchmark: each iteration runs one of each, taking turns at going first,
// so that both meet the same machine (its load, its caches, its clock). The case's time is the iteration's time;
// the medians of both and their ratio are the counters that count: case_ms, anchor_ms and vs_anchor. Register the
// benchmark with UseManualTime().
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace tvxlbench {

inline double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    const auto mid = v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2);
    std::nth_element(v.begin(), mid, v.end());
    if (v.size() % 2)
        return *mid;
    return (*mid + *std::max_element(v.begin(), mid)) / 2;
}

// Seconds that Run takes.
template <class F>
double Seconds(F &&Run)
{
    const auto t0 = std::chrono::steady_clock::now();
    Run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Prepare runs before each of the pair, untimed (a fresh state for the case, say); pass [] {} for none.
template <class Case, class Anchor, class Prepare>
void RunPaired(benchmark::State &state, Case &&RunCase, Anchor &&RunAnchor, Prepare &&BeforeEach)
{
    std::vector<double> cases, anchors;
    bool anchorFirst = false;
    for (auto _ : state) {
        double c = 0, a = 0;
        if (anchorFirst) {
            BeforeEach();
            a = Seconds(RunAnchor);
            BeforeEach();
            c = Seconds(RunCase);
        } else {
            BeforeEach();
            c = Seconds(RunCase);
            BeforeEach();
            a = Seconds(RunAnchor);
        }
        anchorFirst = !anchorFirst;
        state.SetIterationTime(c);
        cases.push_back(c);
        anchors.push_back(a);
    }
    const double mc = Median(cases), ma = Median(anchors);
    state.counters["case_ms"] = mc * 1000;
    state.counters["anchor_ms"] = ma * 1000;
    state.counters["vs_anchor"] = ma > 0 ? mc / ma : 0;
}

template <class Case, class Anchor>
void RunPaired(benchmark::State &state, Case &&RunCase, Anchor &&RunAnchor)
{
    RunPaired(state, RunCase, RunAnchor, [] {});
}

} // namespace tvxlbench
