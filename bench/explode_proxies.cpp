// A proxy entity of 100,000 lines in chains of 100 exploded into 1,000 3-D polylines.
// BM_ExplodeProxies: the loader's explosion of that proxy in the current layout (target: under 200 ms).
// BM_WalkProxyLines (anchor): the proxy's lines only walked and their points transformed, the least an explosion does.
#include "gui_main.h"
#include "drawings/drawing_loader.h"
#include "fixtures/proxy_drawing.h"
#include "viewers/cad_view.h"

#include <QApplication>
#include <QWidget>

#include <optional>

namespace {

constexpr int kLines = 100'000;
constexpr int kChain = 100;

tvxlfixtures::TProxyDrawing chains()
{
    tvxlfixtures::TProxyDrawing d;
    for (int i = 0; i < kLines; ++i) {
        // A zigzag: each line starts where the one before ended, each chain on a row of its own.
        const double row = i / kChain * 10.0;
        const int x = i % kChain;
        d.Line(x, row + 0.5 * (x % 2), x + 1, row + 0.5 * ((x + 1) % 2));
    }
    return d;
}

void BM_ExplodeProxies(benchmark::State &state)
{
    QWidget parent;
    TNXWDrawingLoader loader(&parent);
    size_t polylines = 0;
    // Each round's drawing is made and freed outside the time: freeing its 100,000 lines is no part of the
    // explosion.
    std::optional<tvxlfixtures::TProxyDrawing> d;
    for (auto _ : state) {
        state.PauseTiming();
        d = chains();
        loader.CADPaintBox()->SetPicture(d->Drawing());
        state.ResumeTiming();
        loader.ExplodeProxies();
        state.PauseTiming();
        polylines = tvxlfixtures::CountLayoutEntities(*d->Drawing()).PolylinePoints.size();
        loader.CADPaintBox()->SetPicture(nullptr);
        d.reset();
        state.ResumeTiming();
    }
    if (polylines != kLines / kChain)
        state.SkipWithError("the proxy was not exploded into its chains");
    state.counters["polylines"] = double(polylines);
}
BENCHMARK(BM_ExplodeProxies)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WalkProxyLines(benchmark::State &state)
{
    const tvxlfixtures::TProxyDrawing d = chains();
    const cad::TCADDrawing &drawing = *d.Drawing();
    const cad::TBlock &g = drawing.Blocks[1];
    const cad::TMatrix m = drawing.Blocks[0].Inserts[0].Transform(g.Base);
    for (auto _ : state) {
        double sum = 0;
        for (const cad::TEntity &e : g.Entities)
            sum += m.Apply(g.PointsOf(e)[0]).X + m.Apply(g.PointsOf(e)[1]).Y;
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_WalkProxyLines)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return tvxlbench::RunInGuiApplication<QApplication>(argc, argv);
}
