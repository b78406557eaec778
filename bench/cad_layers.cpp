// The CAD viewer's layer and snapping members on the CAD layer's drawing of about a million entities (bench_cad
// writes it into the temporary folder): counting the entities per layer and by block, the drawing point under the
// pointer with snapping on, and a visibility string over 2,000 layers applied under LayerChangeInhibit.
#include "cad_grid.h"
#include "gui_main.h"

#include "platform/cad/load.h"
#include "viewers/dxf_viewer_base.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFileInfo>
#include <QTest>

#include <memory>

namespace {

QString GridPath()
{
    return tvxlbench::CadGridPath();
}

struct ShownGrid
{
    cad::TDrawingPtr Drawing;
    std::unique_ptr<TNXWDXFViewer_Base> Viewer;
    bool Ok = false;

    ShownGrid()
    {
        if (!QFileInfo::exists(GridPath()))
            return;
        Drawing = cad::Load(GridPath());
        Viewer = std::make_unique<TNXWDXFViewer_Base>();
        Viewer->resize(1920, 1080);
        Viewer->show();
        if (!QTest::qWaitForWindowExposed(Viewer.get()))
            return;
        Viewer->setFileNamePaged(GridPath(), 0, Drawing.get());
        Viewer->RestoreToFullSize();
        Ok = Viewer->CADImage() != nullptr;
    }
};

// Made when first asked for, freed before the application ends: its widgets cannot outlive it.
std::unique_ptr<ShownGrid> gShownGrid;

ShownGrid &Grid()
{
    if (!gShownGrid)
        gShownGrid = std::make_unique<ShownGrid>();
    return *gShownGrid;
}

bool Ready(benchmark::State &state)
{
    if (Grid().Ok)
        return true;
    state.SkipWithError("no grid drawing: run bench_cad first");
    return false;
}

void BM_CountEntitiesByLayer(benchmark::State &state)
{
    if (!Ready(state))
        return;
    for (auto _ : state)
        Grid().Viewer->CountEntitiesByLayer();
    state.counters["entities"] = double(Grid().Viewer->EntitiesCount());
}

void BM_EntitiesCount(benchmark::State &state)
{
    if (!Ready(state))
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(Grid().Viewer->EntitiesCount());
}

void BM_GetDrawingCoordsSnapping(benchmark::State &state)
{
    if (!Ready(state))
        return;
    TNXWDXFViewer_Base &v = *Grid().Viewer;
    v.SetEntitySnap(true);
    // Zoomed in so that the snap distance holds a working set of entities, as when a takeoff is drawn.
    v.NXWImage()->AlterScale(double(state.range(0)), false, QPointF(960, 540));
    QString units;
    int i = 0, snapped = 0;
    for (auto _ : state) {
        const int x = 200 + (i * 37) % 1500, y = 100 + (i * 53) % 880;
        const TFPoint p = v.GetDrawingCoords(x, y, units);
        const TFPoint raw = v.NXWImage()->Nav()->ScreenToDrawing(QPointF(x, y));
        snapped += (p.X != raw.X || p.Y != raw.Y) ? 1 : 0;
        ++i;
    }
    // Share of the calls that found an entity to snap to: proof that the snap ran, not only the conversion.
    state.counters["snapped"] = i ? double(snapped) / i : 0;
    v.SetEntitySnap(false);
    v.RestoreToFullSize();
}

void BM_UpdateLayersVisible2000(benchmark::State &state)
{
    if (!Ready(state))
        return;
    TNXWDXFViewer_Base &v = *Grid().Viewer;
    cad::TCADDrawing &d = *v.CADImage();
    while (d.Layers.size() < 2000) {
        cad::TLayer l;
        l.Name = QStringLiteral("EXTRA-%1").arg(d.Layers.size());
        d.Layers.push_back(l);
    }
    bool hide = true;
    for (auto _ : state) {
        QString s(v.LayerCount(), hide ? QLatin1Char('0') : QLatin1Char('1'));
        v.SetLayerChangeInhibit(true);
        v.UpdateLayersVisible(s);
        v.SetLayerChangeInhibit(false);
        hide = !hide;
    }
}

} // namespace

BENCHMARK(BM_CountEntitiesByLayer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EntitiesCount)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetDrawingCoordsSnapping)->ArgName("zoom")->Arg(1)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateLayersVisible2000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return tvxlbench::RunInGuiApplication<QApplication>(argc, argv, {}, [] { gShownGrid.reset(); });
}
