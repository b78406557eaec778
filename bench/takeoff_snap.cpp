// The takeoff window's pointer move with entity snap on, over the dense PDF page (300,000 segments on a 36 x 48 in
// sheet) with the drawing area at 1920 x 1080 and 1,000 takeoff cells: during a continuous-line takeoff each move
// finds the nearest entity point, shows its prompt, draws the band to it on the viewer's back buffer and moves the
// magnifier (shown). Against the anchor in the same run: the viewer's full repaint of the same frame at fit.
#include "gui_main.h"
#include "takeoff_cells.h"

#include "fixtures/pdf_writer.h"
#include "takeoff/os_takeoff_multi.h"
#include "viewers/pdf_library.h"
#include "viewers/vector_image.h"
#include "viewers/vector_viewer.h"

#include <benchmark/benchmark.h>

#include <QApplication>

namespace {

constexpr QSize kViewSize(1920, 1080);

struct SnapScene
{
    TNXWPDFLibrary Lib;
    TNXWVectorImage Image;
    TfrmAdvOSTakeoffMulti *Window = nullptr;
    bool Ok = false;

    SnapScene()
    {
        Image.SetQuickPDF(&Lib);
        Image.SetUsingPDFLibrary(true);
        const QByteArray pdf = tvxltest::SinglePagePdf(tvxltest::SegmentContent(300000), "0 0 2592 3456");
        if (!Image.LoadPDFStream(pdf, 1))
            return;
        Image.SetPage(1);
        if (!Image.QuickPDFToBitmap(true, true))
            return;
        Window = new TfrmAdvOSTakeoffMulti;
        TNXWAdvVectorViewer *v = Window->LEADViewer;
        v->SetLEADImage(&Image);
        v->SetDrawingLoaded(true);
        v->SetViewerType(tv_Vector);
        v->SetViewScrollBars(false);
        Window->resize(kViewSize + QSize(40, 300));
        Window->show();
        QCoreApplication::processEvents();
        Window->resize(Window->size() + kViewSize - v->PaintBox()->size());
        QCoreApplication::processEvents();
        v->RestoreToFullSize();

        const int dpi = Image.BitmapXRes() > 0 ? Image.BitmapXRes() : 72;
        TNXWTakeoffDrawListN &dl = Window->NXWDrawListOS1;
        tvxlbench::FillThousandCells(dl, QStringLiteral("/plans/dense.pdf"), 1, dpi, Image.BitmapWidth(),
                                     Image.BitmapHeight());
        dl.AllCells = true;
        dl.OnTestDrawingLoaded = [](bool &loaded, void *) { loaded = true; };
        dl.DrawingList()->celllist()->newCellInfo(QStringLiteral("Z1"));
        dl.DrawingList()->celllist()->SetTabletAction(taContLine);
        dl.SetUnits(1);
        dl.XRes = dl.YRes = dpi;
        Window->SetTabletAction(taContLine);
        Window->BeginTakeoff();
        Window->UpdateMouseAction();
        Window->UpdateTakeoffActions();
        Window->Rubberband().SetEnabled(true);
        v->SetEntitySnap(true);
        v->SetMagWindowVisible(true);
        v->PaintBox()->repaint();
        v->BuildSnapMatrix();
        // The run's first point.
        Window->ViewerMouseDown(mbLeft, {}, 600, 500);
        Window->ViewerMouseUp(mbLeft, {}, 600, 500);
        v->PaintBox()->repaint();
        QCoreApplication::processEvents();
        Ok = v->EntitySnap() && v->SnapMatrixValid() && Window->NXWDrawListOS1.CurrentList() &&
             Window->NXWDrawListOS1.CurrentList()->Count() == 1;
    }
};

SnapScene &scene()
{
    static auto *s = new SnapScene;
    return *s;
}

// Arguments: shown (0 the handler alone, 1 also the changed part of the viewer and the magnifier shown).
void BM_PointerMoveEntitySnap(benchmark::State &state)
{
    SnapScene &s = scene();
    if (!s.Ok) {
        state.SkipWithError("dense page not shown with entity snap");
        return;
    }
    const bool shown = state.range(0) != 0;
    int i = 0;
    for (auto _ : state) {
        // A different spot each time across the sheet's line work.
        const int d = 200 + (i++ * 37) % 900;
        s.Window->ViewerMouseMove({}, 300 + d, 150 + d % 700);
        if (shown)
            QCoreApplication::processEvents();
    }
    state.counters["band"] = s.Window->Rubberband().BandCount();
    state.counters["snapmark"] = s.Window->Rubberband().Snap() ? 1 : 0;
}

// The anchor: the same frame at fit rendered again, page and cells.
void BM_FullRepaintAtFit(benchmark::State &state)
{
    SnapScene &s = scene();
    if (!s.Ok) {
        state.SkipWithError("dense page not shown with entity snap");
        return;
    }
    for (auto _ : state) {
        s.Window->LEADViewer->InvalidateControl();
        s.Window->LEADViewer->PaintBox()->repaint();
    }
}

} // namespace

BENCHMARK(BM_PointerMoveEntitySnap)->ArgName("shown")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FullRepaintAtFit)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    return tvxlbench::RunInGuiApplication<QApplication>(argc, argv);
}
