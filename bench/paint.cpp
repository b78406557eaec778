// Painting a whole drawing's takeoffs: 1,000 cells (filled areas, lengths, counts with markers) into a 1920 x 1080
// back buffer, with the drawing fitted to the view and zoomed in eight times.
#include "core/drawing_list.h"
#include "ui/draw_list_n.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// A 34 x 22 inch sheet at 200 dpi with cells spread over it on a 40 by 25 raster.
void fillProject(TNXWAdvDrawListN &dl)
{
    dl.setDrawingFileInfo(QStringLiteral("/plans/bench.tif"), 0, 200, 200, 6800, 4400);
    for (int i = 0; i < 1000; ++i) {
        const double x0 = 50 + (i % 40) * 168.0, y0 = 50 + (i / 40) * 172.0;
        // Straight into the cell list: looking each new reference up in every drawing first is not what is measured.
        TNXWCustomCellList *cl = dl.DrawingList()->celllist();
        cl->newCellInfo(QStringLiteral("B%1").arg(i + 1));
        TNXWPointList *pl = cl->pointlist();
        cl->SetLineColor(TColor((quint32(i) * 2654435u) & 0xFFFFFFu));
        cl->SetLineWidth(1 + i % 3);
        switch (i % 3) {
        case 0:
            cl->SetTabletAction(taArea);
            cl->SetFillStyle(i % 7 == 0 ? 0 : 2 + i % 50);
            pl->AddPoint(daMove, {x0, y0});
            pl->AddPoint(daLine, {x0 + 120, y0});
            pl->AddPoint(daLine, {x0 + 140, y0 + 60});
            pl->AddPoint(daLine, {x0 + 120, y0 + 120});
            pl->AddPoint(daLine, {x0, y0 + 120});
            pl->AddPoint(daClose, {x0, y0});
            break;
        case 1:
            cl->SetTabletAction(taContLine);
            pl->AddPoint(daMove, {x0, y0});
            for (int k = 1; k <= 6; ++k)
                pl->AddPoint(daLine, {x0 + k * 20, y0 + (k % 2) * 100});
            break;
        default:
            cl->SetTabletAction(taCount);
            cl->SetPointStyle(TKVPointStyle(i % 12));
            for (int k = 0; k < 5; ++k)
                pl->AddPoint(daPoint, {x0 + k * 25, y0 + k * 25});
            break;
        }
    }
}

void paintAt(benchmark::State &state, double zoom)
{
    TNXWAdvDrawListN dl;
    fillProject(dl);
    dl.AllCells = true;
    // Fit: the whole sheet in the view; zoomed: eight times that, centred on the sheet.
    const double fit = std::min(1920.0 / 6800, 1080.0 / 4400);
    const double s = fit * zoom;
    const double ox = 960 - 3400 * s, oy = 540 - 2200 * s;
    dl.OnGetScaledPoint = [s, ox, oy](double x, double y, bool, QPoint &p, void *) {
        p = QPoint(int(std::lround(ox + x * s)), int(std::lround(oy + y * s)));
    };
    QImage img(1920, 1080, QImage::Format_RGB32);
    for (auto _ : state) {
        img.fill(Qt::white);
        QPainter p(&img);
        dl.SetDrawCanvas(&p);
        dl.Draw();
        dl.SetDrawCanvas(nullptr);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}

void BM_PaintThousandCellsFit(benchmark::State &state)
{
    paintAt(state, 1);
}
BENCHMARK(BM_PaintThousandCellsFit)->Unit(benchmark::kMillisecond);

void BM_PaintThousandCellsZoom8(benchmark::State &state)
{
    paintAt(state, 8);
}
BENCHMARK(BM_PaintThousandCellsZoom8)->Unit(benchmark::kMillisecond);

} // namespace

// Fonts need a GUI application; the offscreen platform needs no display.
int main(int argc, char **argv)
{
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
