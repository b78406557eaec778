// The takeoff window on a heavy drawing: the dense PDF page (300,000 segments) and the large raster sheet
// (14,400 x 19,200 pixels), with 1,000 takeoff cells painted over it and the viewer's drawing area at 1920 x 1080.
// During a continuous-line takeoff with 45-degree angle snap:
//   - a pointer move: the live length and the band to the snapped point, drawn on the viewer's back buffer
//     (handler only, and with the changed part shown);
//   - a point entered by a click, to the repainted frame;
// against the anchor, a full repaint of the same frame (page and cells rendered again).
#include "gui_main.h"
#include "takeoff_cells.h"
#include "takeoff_scene.h"

#include "fixtures/pdf_writer.h"
#include "fixtures/sample_plan.h"
#include "takeoff/os_takeoff_multi.h"
#include "viewers/pdf_library.h"
#include "viewers/vector_image.h"
#include "viewers/vector_viewer.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>

namespace {

constexpr QSize kViewSize(1920, 1080);

struct Scene
{
    TNXWVectorImage Image;
    TfrmAdvOSTakeoffMulti *Window = nullptr;
    bool Ok = false;

    static Scene *densePage()
    {
        static auto *lib = new TNXWPDFLibrary;
        auto *s = new Scene;
        s->Image.SetQuickPDF(lib);
        s->Image.SetUsingPDFLibrary(true);
        const QByteArray pdf = tvxltest::SinglePagePdf(tvxltest::SegmentContent(300000), "0 0 2592 3456");
        if (s->Image.LoadPDFStream(pdf, 1)) {
            s->Image.SetPage(1);
            if (s->Image.QuickPDFToBitmap(true, true))
                s->show(QStringLiteral("/plans/dense.pdf"), 1, tv_Vector);
        }
        return s;
    }

    static Scene *largeSheet()
    {
        auto *s = new Scene;
        const QString path = tvxlfixtures::LargeSheetG4(QDir::tempPath() + QStringLiteral("/tvxl-bench"));
        if (!path.isEmpty() && s->Image.LoadFile(path, 1)) {
            s->Image.UpdateDrawingBitmap();
            s->show(path, 0, tv_Raster);
        }
        return s;
    }

    void show(const QString &file, int page, TNXWViewerType type)
    {
        Window = tvxlbench::ShowTakeoffWindow(Image, type, kViewSize);
        TNXWAdvVectorViewer *v = Window->LEADViewer;

        const int dpi = Image.BitmapXRes() > 0 ? Image.BitmapXRes() : 72;
        TNXWTakeoffDrawListN &dl = Window->NXWDrawListOS1;
        tvxlbench::FillThousandCells(dl, file, page, dpi, Image.BitmapWidth(), Image.BitmapHeight());
        dl.AllCells = true;
        dl.OnTestDrawingLoaded = [](bool &loaded, void *) { loaded = true; };
        // The line being taken off: a cell of its own.
        dl.DrawingList()->celllist()->newCellInfo(QStringLiteral("Z1"));
        dl.DrawingList()->celllist()->SetTabletAction(taContLine);
        dl.SetUnits(1);
        dl.XRes = dl.YRes = dpi;
        Window->SetTabletAction(taContLine);
        // Shown before the action was set: the band is switched on as showing for a line would have.
        Window->Rubberband().SetEnabled(true);
        Window->BeginTakeoff();
        Window->UpdateMouseAction();
        Window->UpdateTakeoffActions();
        Window->cmbAngle->setCurrentIndex(2);
        v->PaintBox()->repaint();
        // The run's first point.
        Window->ViewerMouseDown(mbLeft, {}, 600, 500);
        Window->ViewerMouseUp(mbLeft, {}, 600, 500);
        v->PaintBox()->repaint();
        QCoreApplication::processEvents();
        Ok = Window->NXWDrawListOS1.CurrentList() && Window->NXWDrawListOS1.CurrentList()->Count() == 1;
    }
};

Scene &scene(int which)
{
    static Scene *pdf = Scene::densePage();
    static Scene *raster = Scene::largeSheet();
    return which == 0 ? *pdf : *raster;
}

const char *sceneName(int which)
{
    return which == 0 ? "pdf" : "raster";
}

// Arguments: drawing (0 dense PDF, 1 raster sheet), shown (0 the handler alone, 1 also the changed part shown).
void BM_PointerMoveBand45(benchmark::State &state)
{
    Scene &s = scene(static_cast<int>(state.range(0)));
    if (!s.Ok) {
        state.SkipWithError("drawing not shown");
        return;
    }
    state.SetLabel(sceneName(static_cast<int>(state.range(0))));
    const bool shown = state.range(1) != 0;
    int i = 0;
    for (auto _ : state) {
        // Near the 45-degree ray, a different spot each time so the band always changes.
        const int d = 300 + (i++ % 200);
        s.Window->ViewerMouseMove({}, 600 + d, 500 + d - 7);
        // The viewer shows only the region the band changed (its pending update).
        if (shown)
            QCoreApplication::processEvents();
    }
    state.counters["band"] = s.Window->Rubberband().BandCount();
}

// The click adds the point (its piece drawn on the buffer) and the frame is shown; the point is taken away again
// outside the timing.
void BM_ClickPointToFrame(benchmark::State &state)
{
    Scene &s = scene(static_cast<int>(state.range(0)));
    if (!s.Ok) {
        state.SkipWithError("drawing not shown");
        return;
    }
    state.SetLabel(sceneName(static_cast<int>(state.range(0))));
    QWidget *box = s.Window->LEADViewer->PaintBox();
    for (auto _ : state) {
        s.Window->ViewerMouseDown(mbLeft, {}, 900, 800);
        s.Window->ViewerMouseUp(mbLeft, {}, 900, 800);
        box->repaint();
        state.PauseTiming();
        s.Window->actDeleteLastExecute();
        box->repaint();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["points"] = s.Window->NXWDrawListOS1.CurrentList()->Count();
}

// The anchor: the same frame rendered again, page and cells.
void BM_FullRepaint(benchmark::State &state)
{
    Scene &s = scene(static_cast<int>(state.range(0)));
    if (!s.Ok) {
        state.SkipWithError("drawing not shown");
        return;
    }
    state.SetLabel(sceneName(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        s.Window->LEADViewer->InvalidateControl();
        s.Window->LEADViewer->PaintBox()->repaint();
    }
}

} // namespace

BENCHMARK(BM_PointerMoveBand45)
    ->ArgNames({"raster", "shown"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClickPointToFrame)->ArgName("raster")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FullRepaint)->ArgName("raster")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    return tvxlbench::RunInGuiApplication<QApplication>(argc, argv);
}
