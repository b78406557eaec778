// A point added during a line takeoff, over a drawing with 1,000 other takeoff cells on a 1920 x 1080 canvas: the
// window hands the point to the engine, which draws only the new piece. Measured against a full Draw of the same
// cells in the same run.
#include "gui_main.h"
#include "takeoff_cells.h"
#include "support/plain_styles.h"

#include "takeoff/dig_ctrl_vb.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// The least a level above must give the window to take points.
class BenchLevel : public tvxltest::PlainStyles<TfrmAdvDigCtrl_VB>
{
public:
    bool First = true;
    bool GetFirstPoint() override { return First; }
    void SetFirstPoint(bool Value) override { First = Value; }
    int BeginTakeoff() override { return 0; }
    void TabletStatusHook() override {}
    void FinishFunction() override {}
    void ShowPrompt(const QString &) override {}
    void RedrawTakeoffs() override {}
};

struct Scene
{
    TNXWAdvDrawListN dl;
    QImage img{1920, 1080, QImage::Format_RGB32};
    Scene()
    {
        tvxlbench::FillCells(dl, 1000);
        dl.AllCells = true;
        const double s = std::min(1920.0 / 6800, 1080.0 / 4400);
        const double ox = 960 - 3400 * s, oy = 540 - 2200 * s;
        dl.OnGetScaledPoint = [s, ox, oy](double x, double y, bool, QPoint &p, void *) {
            p = QPoint(int(std::lround(ox + x * s)), int(std::lround(oy + y * s)));
        };
        // One more cell: the continuous line being taken off.
        dl.DrawingList()->celllist()->newCellInfo(QStringLiteral("C1"));
        dl.DrawingList()->celllist()->SetTabletAction(taContLine);
        dl.XRes = 200;
        dl.YRes = 200;
        img.fill(Qt::white);
    }
};

void BM_AddLinePointThousandCells(benchmark::State &state)
{
    Scene sc;
    BenchLevel w;
    w.SetDrawList(&sc.dl);
    sc.dl.SetTabletAction(taContLine);
    w.SetTabletAction(taContLine);
    QPainter p(&sc.img);
    sc.dl.SetDrawCanvas(&p);
    sc.dl.Redraw = false;
    w.AddTakeoffPoint(100, 100, false);
    int i = 0;
    for (auto _ : state) {
        // Within the sheet, so the extents never grow and force a full redraw.
        w.AddTakeoffPoint(200 + (i % 50) * 100, 200 + (i % 37) * 100, false);
        ++i;
        state.PauseTiming();
        if (sc.dl.CurrentList()->Count() > 200) {
            sc.dl.CurrentList()->Clear();
            w.First = true;
            w.AddTakeoffPoint(100, 100, false);
        }
        state.ResumeTiming();
    }
    sc.dl.SetDrawCanvas(nullptr);
}
BENCHMARK(BM_AddLinePointThousandCells)->Unit(benchmark::kMicrosecond);

void BM_FullDrawThousandCells(benchmark::State &state)
{
    Scene sc;
    QPainter p(&sc.img);
    sc.dl.SetDrawCanvas(&p);
    for (auto _ : state)
        sc.dl.Draw();
    sc.dl.SetDrawCanvas(nullptr);
}
BENCHMARK(BM_FullDrawThousandCells)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    return tvxlbench::RunInGuiApplication<QApplication>(argc, argv);
}
