// Painting a whole drawing's takeoffs: 100, 1,000 and 10,000 cells (filled areas, lengths, counts with markers) into
// a 1920 x 1080 back buffer, with the drawing fitted to the view, and 1,000 zoomed in eight times. A repaint is timed
// after a first frame has read the cells; the first frame after the cells were filed is timed on its own.
#include "gui_main.h"
#include "takeoff_cells.h"

#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

// Count cells over a 34 x 22 inch sheet at 200 dpi, shown at zoom times the fitted size, centred.
void prepare(TNXWAdvDrawListN &dl, double zoom, int count)
{
    tvxlbench::FillCells(dl, count);
    dl.AllCells = true;
    const double fit = std::min(1920.0 / 6800, 1080.0 / 4400);
    const double s = fit * zoom;
    const double ox = 960 - 3400 * s, oy = 540 - 2200 * s;
    dl.OnGetScaledPoint = [s, ox, oy](double x, double y, bool, QPoint &p, void *) {
        p = QPoint(int(std::lround(ox + x * s)), int(std::lround(oy + y * s)));
    };
}

void frame(TNXWAdvDrawListN &dl, QImage &img)
{
    img.fill(Qt::white);
    QPainter p(&img);
    dl.SetDrawCanvas(&p);
    dl.Draw();
    dl.SetDrawCanvas(nullptr);
}

void paintAt(benchmark::State &state, double zoom, int count)
{
    TNXWAdvDrawListN dl;
    prepare(dl, zoom, count);
    QImage img(1920, 1080, QImage::Format_RGB32);
    frame(dl, img);
    for (auto _ : state)
        frame(dl, img);
    state.SetItemsProcessed(state.iterations() * count);
}

// The argument is the number of takeoffs.
void BM_PaintCellsFit(benchmark::State &state)
{
    paintAt(state, 1, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_PaintCellsFit)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The first frame after the cells were filed: each cell's line and points are read as well.
void BM_PaintCellsFirstFrame(benchmark::State &state)
{
    const int count = static_cast<int>(state.range(0));
    QImage img(1920, 1080, QImage::Format_RGB32);
    for (auto _ : state) {
        state.PauseTiming();
        auto dl = std::make_unique<TNXWAdvDrawListN>();
        prepare(*dl, 1, count);
        state.ResumeTiming();
        frame(*dl, img);
        state.PauseTiming();
        dl.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_PaintCellsFirstFrame)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_PaintThousandCellsZoom8(benchmark::State &state)
{
    paintAt(state, 8, 1000);
}
BENCHMARK(BM_PaintThousandCellsZoom8)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return tvxlbench::RunInGuiApplication(argc, argv);
}
