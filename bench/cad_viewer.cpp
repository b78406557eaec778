// Frame time of the CAD viewer the takeoff window holds, on the CAD layer's drawing of about a million entities
// (the sample plan repeated over a grid; bench_cad writes it into the temporary folder), in a 1920 x 1080 window with
// 1,000 takeoff cells of a draw list painted in OnDraw: one wheel zoom step and one drag-pan step, each with the
// repaint it causes, fitted and zoomed in; each also with the drawing alone, so that what the cells cost shows
// apart. Last, loading the file up to the first fitted frame against the parse alone, in the same run.
#include "cad_grid.h"
#include "gui_main.h"
#include "takeoff_cells.h"

#include "platform/cad/load.h"
#include "platform/cad/render.h"
#include "viewers/custom_dxf_viewer.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <chrono>
#include <sys/resource.h>
#include <memory>

namespace {

constexpr QSize kViewSize(1920, 1080);

// CPU seconds of the whole process (every thread): bands rendered on other threads count too.
double ProcessCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

QString GridPath()
{
    return tvxlbench::CadGridPath();
}

struct ShownGrid
{
    std::unique_ptr<TNXWCustomDXFViewer> Viewer;
    TNXWAdvDrawListN Cells;
    bool Ok = false;
    bool PaintCells = true;

    ShownGrid()
    {
        if (!QFileInfo::exists(GridPath()))
            return;
        Viewer = std::make_unique<TNXWCustomDXFViewer>();
        Viewer->resize(kViewSize);
        Viewer->show();
        if (!QTest::qWaitForWindowExposed(Viewer.get()))
            return;
        Viewer->NXWImage()->LoadFromFile(GridPath(), true);
        Viewer->SetDrawingLoaded(true);
        Viewer->RestoreToFullSize();
        const TFRect e = Viewer->Extents();
        // The cells' raster is laid over the drawing's extents (Y up: the raster's rows run downwards from the top).
        tvxlbench::FillThousandCells(Cells, GridPath(), 0, 100, int(e.Right - e.Left), int(e.Top - e.Bottom));
        Cells.AllCells = true;
        Cells.OnGetScaledPoint = [this, e](double x, double y, bool, QPoint &p, void *) {
            p = Viewer->PointDrawingToScreen(TNXWRealPoint{e.Left + x, e.Top - y});
        };
        Cells.OnGetScaledX = [this, e](double x, int &sx, void *) {
            sx = Viewer->PointDrawingToScreen(TNXWRealPoint{e.Left + x, 0}).x();
        };
        Cells.OnGetScaledY = [this, e](double y, int &sy, void *) {
            sy = Viewer->PointDrawingToScreen(TNXWRealPoint{0, e.Top - y}).y();
        };
        Cells.OnTestDrawingLoaded = [](bool &loaded, void *) { loaded = true; };
        Viewer->OnDraw = [this](void *) {
            if (!PaintCells)
                return;
            Cells.SetDrawCanvas(Viewer->DrawCanvas());
            Cells.Draw();
            Cells.SetDrawCanvas(nullptr);
        };
        QTest::qWait(250); // the resize settles
        Ok = true;
    }

    TNXWCustomNav *nav() const { return Viewer->NXWImage()->Nav(); }

    // The whole drawing fitted (not the saved view the file opens at), or zoomed in about the middle of the view;
    // the frame at that view is painted.
    void viewAt(int times)
    {
        Viewer->NXWImage()->FitToSize();
        if (times > 1)
            Viewer->SetScale(Viewer->Scale() * times);
        nav()->repaint();
        QCoreApplication::processEvents();
    }
};

ShownGrid &grid()
{
    // Never freed: widgets must not outlive the application.
    static ShownGrid *g = new ShownGrid;
    return *g;
}

// Arguments: zoom (1 fitted, n times that), cells (1 with the 1,000 cells, 0 the drawing alone).
void BM_CadWheelZoomStep(benchmark::State &state)
{
    ShownGrid &g = grid();
    if (!g.Ok) {
        state.SkipWithError("no grid drawing: run bench_cad once to write it");
        return;
    }
    g.PaintCells = state.range(1) != 0;
    g.viewAt(int(state.range(0)));
    const QPointF at(700, 400);
    bool in = true;
    const double cpu0 = ProcessCpuSeconds();
    for (auto _ : state) {
        // In and out by turns, so the zoom stays where it is.
        g.nav()->WheelNotch(in, {}, at);
        g.nav()->repaint();
        in = !in;
    }
    state.counters["cpu_ms_all_threads"] = (ProcessCpuSeconds() - cpu0) * 1000 / double(state.iterations());
    state.counters["zoom%"] = g.Viewer->Scale();
}

// Cells 2: the takeoffs shown while panning; 1: paused during the drag (the view's option off); 0: none.
void BM_CadDragPanStep(benchmark::State &state)
{
    ShownGrid &g = grid();
    if (!g.Ok) {
        state.SkipWithError("no grid drawing: run bench_cad once to write it");
        return;
    }
    g.PaintCells = state.range(1) != 0;
    g.Viewer->SetShowTakeoffWhilePanning(state.range(1) != 1);
    g.viewAt(int(state.range(0)));
    g.Viewer->NXWImage()->FPanning = true; // a drag under way
    int dir = 1;
    const double cpu0 = ProcessCpuSeconds();
    for (auto _ : state) {
        // Back and forth by 15 pixels each way, as a hand drag moves.
        g.Viewer->DoMousePan(600 + 15 * dir, 500 + 15 * dir, 600, 500);
        g.nav()->repaint();
        dir = -dir;
    }
    state.counters["cpu_ms_all_threads"] = (ProcessCpuSeconds() - cpu0) * 1000 / double(state.iterations());
    g.Viewer->NXWImage()->FPanning = false;
    state.counters["zoom%"] = g.Viewer->Scale();
}

// The anchor of the frames: the same view rendered by the CAD renderer alone, on one thread, into an image of the
// window's size (no viewer, no buffer copy, no cells), the zoom step as the wheel makes it.
void BM_CadDirectRenderAnchor(benchmark::State &state)
{
    ShownGrid &g = grid();
    if (!g.Ok) {
        state.SkipWithError("no grid drawing: run bench_cad once to write it");
        return;
    }
    g.viewAt(int(state.range(0)));
    cad::TDrawingNavigator &nav = *g.nav();
    QImage img(nav.size(), QImage::Format_RGB32);
    const auto source = [&nav](double zoom) {
        const TFPoint c = nav.ScreenToDrawing(QPointF(nav.width() / 2.0, nav.height() / 2.0));
        const double half = nav.width() / 2.0 / nav.Scale() / zoom, halfH = nav.height() / 2.0 / nav.Scale() / zoom;
        return TFRect{c.X - half, c.Y + halfH, 0, c.X + half, c.Y - halfH, 0};
    };
    bool in = true;
    for (auto _ : state) {
        QPainter p(&img);
        cad::DrawRect(p, *nav.Drawing(), source(in ? 1.2 : 1), QRectF(QPointF(0, 0), QSizeF(nav.size())));
        in = !in;
    }
}

double Seconds(const std::function<void()> &f)
{
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The file opened in the viewer up to its first frame of the whole drawing fitted (with the cells; the spatial
// index is built in it), against the parse alone.
void BM_CadLoadToFirstFrame(benchmark::State &state)
{
    ShownGrid &g = grid();
    if (!g.Ok) {
        state.SkipWithError("no grid drawing: run bench_cad once to write it");
        return;
    }
    g.PaintCells = true;
    double parse = 1e30, frame = 1e30;
    for (auto _ : state) {
        // Best of two each, by turns: the machine is shared.
        for (int i = 0; i < 2; ++i) {
            parse = std::min(parse, Seconds([] { benchmark::DoNotOptimize(cad::Load(GridPath()).get()); }));
            frame = std::min(frame, Seconds([&g] {
                g.Viewer->NXWImage()->LoadFromFile(GridPath(), false);
                g.Viewer->NXWImage()->FitToSize();
                g.nav()->repaint();
            }));
        }
        state.SetIterationTime(frame);
    }
    state.counters["parse_s"] = parse;
    state.counters["load_to_frame_s"] = frame;
    state.counters["frame_over_parse"] = frame / parse;
}

} // namespace

BENCHMARK(BM_CadWheelZoomStep)
    ->ArgNames({"zoom", "cells"})
    ->Args({1, 1})
    ->Args({1, 0})
    ->Args({4, 1})
    ->Args({4, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1);
BENCHMARK(BM_CadDragPanStep)
    ->ArgNames({"zoom", "cells"})
    ->Args({1, 2})
    ->Args({1, 1})
    ->Args({1, 0})
    ->Args({4, 2})
    ->Args({4, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1);
BENCHMARK(BM_CadDirectRenderAnchor)->ArgName("zoom")->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1);
BENCHMARK(BM_CadLoadToFirstFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

int main(int argc, char **argv)
{
    return tvxlbench::RunInGuiApplication<QApplication>(argc, argv);
}
