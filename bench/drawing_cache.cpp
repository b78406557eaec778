// Switching back to a CAD drawing of about a million entities (the CAD layer's grid of the sample plan, which
// bench_cad writes into the temporary folder; it is asked to when the file is missing) in the CAD viewer the takeoff
// window holds, 1920 x 1080: restored from the drawing cache against the file loaded again and handed to the viewer,
// measured by turns in the same run. With frame 1 both include the first fitted frame of the whole drawing.
#include "cad_grid.h"
#include "gui_main.h"

#include "fixtures/sample_plan_dxf.h"
#include "platform/cad/load.h"
#include "viewers/adv_dxf_viewer.h"
#include "viewers/drawing_cache.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>

namespace {

QString GridPath()
{
    return tvxlbench::CadGridPath();
}

bool PrepareGrid()
{
    if (QFileInfo::exists(GridPath()))
        return true;
    const QString writer = QCoreApplication::applicationDirPath() + QStringLiteral("/bench_cad");
    if (QProcess::execute(writer, {QStringLiteral("--benchmark_filter=^$")}) != 0 || !QFileInfo::exists(GridPath())) {
        std::fprintf(stderr, "drawing cache bench: bench_cad could not write %s\n", qPrintable(GridPath()));
        return false;
    }
    return true;
}

double Seconds(const std::function<void()> &f)
{
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The CAD viewer with the grid cached, and a small drawing to switch to in between.
struct Switching
{
    std::unique_ptr<TNXWAdvDXFViewer> Viewer;
    TNXWDrawingCache Cache;
    cad::TDrawingPtr Other;
    bool Ok = false;

    Switching()
    {
        Viewer = std::make_unique<TNXWAdvDXFViewer>();
        Viewer->Initialize();
        Viewer->resize(1920, 1080);
        Viewer->show();
        if (!QTest::qWaitForWindowExposed(Viewer.get()))
            return;
        Cache.SetCADViewer(Viewer.get());
        Cache.SetMaxCacheCount(8);
        Other = cad::LoadFromMemory(tvxlfixtures::SamplePlanDxf(), QStringLiteral("/plans/plan.dxf"));
        {
            const cad::TDrawingPtr grid = cad::Load(GridPath());
            if (!grid)
                return;
            Viewer->setFileNamePaged(GridPath(), 0, grid.get());
        }
        Cache.CacheDrawing(GridPath(), tv_CAD, 0, 0);
        ShowOther();
        Ok = Cache.IsInCache(GridPath(), 0) == 0;
    }

    void ShowOther()
    {
        Viewer->setFileNamePaged(QStringLiteral("/plans/plan.dxf"), 0, Other.get());
        QCoreApplication::processEvents();
    }

    void Frame()
    {
        Viewer->RestoreToFullSize();
        Viewer->NXWImage()->Nav()->repaint();
    }
};

Switching &switching()
{
    // Never freed: widgets must not outlive the application.
    static Switching *s = new Switching;
    return *s;
}

void BM_RestoreCachedAgainstLoadingAgain(benchmark::State &state)
{
    Switching &s = switching();
    if (!s.Ok) {
        state.SkipWithError("the grid drawing could not be loaded and cached");
        return;
    }
    const bool frame = state.range(0) != 0;
    double restore = 1e30, load = 1e30;
    int shown = 0;
    for (auto _ : state) {
        // Best of three each, by turns: the machine is shared.
        for (int i = 0; i < 3; ++i) {
            s.ShowOther();
            restore = std::min(restore, Seconds([&s, frame] {
                                   s.Cache.DeCacheDrawing(s.Cache.IsInCache(GridPath(), 0));
                                   if (frame)
                                       s.Frame();
                               }));
            if (s.Viewer->CADGraphic() != s.Cache.DrawingCache().Items(0)->CADGraphic()) {
                state.SkipWithError("the cached drawing was not restored");
                return;
            }
            shown = s.Viewer->EntitiesCount();
            s.ShowOther();
            load = std::min(load, Seconds([&s, frame] {
                                const cad::TDrawingPtr again = cad::Load(GridPath());
                                s.Viewer->setFileNamePaged(GridPath(), 0, again.get());
                                if (frame)
                                    s.Frame();
                            }));
            // The drawing loaded again is freed outside the timing.
            s.ShowOther();
        }
        state.SetIterationTime(restore);
    }
    state.counters["restore_ms"] = restore * 1000;
    state.counters["load_ms"] = load * 1000;
    state.counters["load_over_restore"] = load / restore;
    state.counters["entities"] = shown;
}

} // namespace

BENCHMARK(BM_RestoreCachedAgainstLoadingAgain)
    ->ArgName("frame")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

int main(int argc, char **argv)
{
    return tvxlbench::RunInGuiApplication<QApplication>(argc, argv, PrepareGrid);
}
