// Splitting and joining of the line texts that carry every stored model text.
#include "core/string_list.h"

#include <benchmark/benchmark.h>

// Builds n lines, each ending in CR LF; for i = 5 the line is "3,5,35.25".
static QString makeLines(int n)
{
    QString s;
    for (int i = 0; i < n; ++i)
        s += QStringLiteral("3,%1,%2.25\r\n").arg(i % 37).arg(i * 7);
    return s;
}

static void BM_StringListSetText(benchmark::State &state)
{
    const QString text = makeLines(static_cast<int>(state.range(0)));
    // A fresh list each pass, so every iteration splits all the lines into an empty list.
    for (auto _ : state) {
        TStringList l;
        l.SetText(text);
        benchmark::DoNotOptimize(l.Count());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StringListSetText)->Arg(10000);

static void BM_StringListText(benchmark::State &state)
{
    // The list is filled once, outside the timed loop, so only the joining back into one text is
    // measured.
    TStringList l;
    l.SetText(makeLines(static_cast<int>(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(l.Text());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StringListText)->Arg(10000);

BENCHMARK_MAIN();
