// The takeoff window's actions on the sample plan (7,200 x 4,800 pixels at 200 dpi) with a 10,000-point area cell
// painted over it, the viewer's drawing area at 1920 x 1080:
//   - "Clockwise 90": the page turned by a quarter, shown whole again, and the frame repainted with the takeoff;
//   - the page image's quarter turn alone, the part of the above that the imaging layer does;
// against the anchor, a full repaint of the same frame (page and cell rendered again).
#include "gui_main.h"
#include "takeoff_scene.h"

#include "core/drawing_list.h"
#include "core/point_list.h"
#include "fixtures/sample_plan.h"
#include "takeoff/os_takeoff_multi.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>

#include <cmath>

namespace {

constexpr int kDpi = 200;
constexpr int kAreaPoints = 10000;

struct Scene
{
    TNXWVectorImage Image;
    TfrmAdvOSTakeoffMulti *Window = nullptr;
    bool Ok = false;

    Scene()
    {
        const QString dir = QDir::tempPath() + QStringLiteral("/tvxl-bench");
        QDir().mkpath(dir);
        const QString plan = dir + QStringLiteral("/sample-plan.tif");
        if (!tvxlfixtures::WritePlanG4Tiff(plan, 36, 24, kDpi) || !Image.LoadFile(plan, 1))
            return;
        Image.UpdateDrawingBitmap();
        Window = tvxlbench::ShowTakeoffWindow(Image, tv_Raster);
        TNXWTakeoffDrawListN &dl = Window->NXWDrawListOS1;
        dl.setDrawingFileInfo(plan, 1, kDpi, kDpi, Image.BitmapWidth(), Image.BitmapHeight());
        dl.OnTestDrawingLoaded = [](bool &loaded, void *) { loaded = true; };
        dl.SetUnits(1);
        dl.XRes = dl.YRes = kDpi;
        // One area of 10,000 vertices round the building, the cell being taken off.
        TNXWCustomCellList *cl = dl.DrawingList()->celllist();
        cl->newCellInfo(QStringLiteral("A1"));
        cl->SetTabletAction(taArea);
        cl->SetFillStyle(2);
        TNXWPointList *pl = cl->pointlist();
        const double cx = Image.BitmapWidth() / 2.0, cy = Image.BitmapHeight() / 2.0, r = 1800;
        for (int i = 0; i < kAreaPoints; ++i) {
            const double a = 2 * M_PI * i / kAreaPoints;
            // A wavy ring, so no two neighbouring edges are collinear.
            const double ri = r * (1 + 0.02 * std::sin(40 * a));
            pl->AddPoint(i == 0 ? daMove : daLine, {cx + ri * std::cos(a), cy + ri * std::sin(a)});
        }
        pl->AddPoint(daClose, {cx + r, cy});
        Window->SetTabletAction(taArea);
        Window->LEADViewer->PaintBox()->repaint();
        QCoreApplication::processEvents();
        Ok = pl->Count() == kAreaPoints + 1;
    }
};

Scene &scene()
{
    static Scene *s = new Scene;
    return *s;
}

void BM_RotateCW90WithRepaint(benchmark::State &state)
{
    Scene &s = scene();
    if (!s.Ok) {
        state.SkipWithError("sample plan not shown");
        return;
    }
    QWidget *box = s.Window->LEADViewer->PaintBox();
    for (auto _ : state) {
        s.Window->actRotCW90->trigger();
        box->repaint();
    }
    state.counters["rotation"] = s.Window->LEADViewer->Rotation();
}

// The page image's own part of the turn: the quarter turn of the raster and its drawing bitmap made again, without the
// window (what stands between the action and its target).
void BM_TurnPageImageOnly(benchmark::State &state)
{
    Scene &s = scene();
    if (!s.Ok) {
        state.SkipWithError("sample plan not shown");
        return;
    }
    for (auto _ : state) {
        s.Image.RotateBitmap(9000, 0xFFFFFF);
        s.Image.UpdateDrawingBitmap();
    }
}

// The anchor: the same frame rendered again, page and cell.
void BM_FullRepaint(benchmark::State &state)
{
    Scene &s = scene();
    if (!s.Ok) {
        state.SkipWithError("sample plan not shown");
        return;
    }
    for (auto _ : state) {
        s.Window->LEADViewer->InvalidateControl();
        s.Window->LEADViewer->PaintBox()->repaint();
    }
}

} // namespace

BENCHMARK(BM_RotateCW90WithRepaint)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TurnPageImageOnly)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    return tvxlbench::RunInGuiApplication<QApplication>(argc, argv);
}
