// Another cell of the drawing on screen made current in the takeoff window: the engine takes the cell (its
// reference, then its settings) and asks the window whether the drawing is shown, which finds the page already on
// screen and the style controls and takeoff context set for the cell. On the dense PDF page (300,000 segments) and
// the large raster sheet (14,400 x 19,200 pixels) with 1,000 cells, the viewer's drawing area at 1920 x 1080;
// against the anchor, a full repaint of the same frame.
#include "gui_main.h"
#include "takeoff_cells.h"

#include "fixtures/pdf_writer.h"
#include "fixtures/sample_plan.h"
#include "takeoff/os_takeoff_multi.h"
#include "viewers/pdf_library.h"
#include "viewers/vector_image.h"
#include "viewers/vector_viewer.h"

#include <benchmark/benchmark.h>

#include <QApplication>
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
                s->show(QStringLiteral("/plans/dense.pdf"), tv_Vector);
        }
        return s;
    }

    static Scene *largeSheet()
    {
        auto *s = new Scene;
        const QString path = tvxlfixtures::LargeSheetG4(QDir::tempPath() + QStringLiteral("/tvxl-bench"));
        if (!path.isEmpty() && s->Image.LoadFile(path, 1)) {
            s->Image.UpdateDrawingBitmap();
            s->show(path, tv_Raster);
        }
        return s;
    }

    void show(const QString &file, TNXWViewerType type)
    {
        Window = new TfrmAdvOSTakeoffMulti;
        TNXWAdvVectorViewer *v = Window->LEADViewer;
        v->SetLEADImage(&Image);
        v->SetViewerType(type);
        v->SetViewScrollBars(false);
        Window->resize(kViewSize + QSize(40, 300));
        Window->show();
        QCoreApplication::processEvents();
        Window->resize(Window->size() + kViewSize - v->PaintBox()->size());
        QCoreApplication::processEvents();
        v->RestoreToFullSize();

        const int dpi = Image.BitmapXRes() > 0 ? Image.BitmapXRes() : 72;
        TNXWTakeoffDrawListN &dl = Window->NXWDrawListOS1;
        tvxlbench::FillThousandCells(dl, file, Image.Page(), dpi, Image.BitmapWidth(), Image.BitmapHeight());
        dl.AllCells = true;
        // What the loader leaves: the viewer shows the current drawing's file and page under its index.
        v->SetFullFileName(file);
        v->SetDrawingIndex(dl.DrawingIndex());
        v->SetDrawingLoaded(true);
        dl.SetSRC(QStringLiteral("B1"));
        v->PaintBox()->repaint();
        QCoreApplication::processEvents();
        bool loaded = false;
        dl.OnTestDrawingLoaded(loaded, &dl);
        Ok = loaded && Window->DrawingLoaded();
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

// Two cells of the drawing shown made current by turns (reference, settings, the drawing made sure of), each
// followed by the frame the window shows for it.
void BM_CellOfShownDrawing(benchmark::State &state)
{
    Scene &s = scene(static_cast<int>(state.range(0)));
    if (!s.Ok) {
        state.SkipWithError("drawing not shown");
        return;
    }
    state.SetLabel(sceneName(static_cast<int>(state.range(0))));
    TNXWTakeoffDrawListN &dl = s.Window->NXWDrawListOS1;
    int i = 0;
    for (auto _ : state) {
        dl.SetSRC(i++ % 2 ? QStringLiteral("B500") : QStringLiteral("B501"));
        dl.ApplySettings();
        QCoreApplication::processEvents();
    }
    state.counters["loaded"] = s.Window->DrawingLoaded();
    state.counters["action"] = s.Window->TabletAction();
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

// What each check would cost if the PDF page shown were drawn again every time (the window skips it while the image
// holds the page at the same resolution and layers).
void BM_PdfPageDrawnAgain(benchmark::State &state)
{
    Scene &s = scene(0);
    if (!s.Ok) {
        state.SkipWithError("drawing not shown");
        return;
    }
    for (auto _ : state)
        s.Image.QuickPDFToBitmap(true, !s.Image.DoNotParse());
}

} // namespace

BENCHMARK(BM_PdfPageDrawnAgain)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_CellOfShownDrawing)->ArgName("raster")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FullRepaint)->ArgName("raster")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    return tvxlbench::RunInGuiApplication<QApplication>(argc, argv);
}
