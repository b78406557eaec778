// Frame time of the viewer the takeoff window holds, with a project's takeoffs painted over the drawing: one wheel
// zoom step and one drag-pan step, each with the repaint it causes, on two drawings:
//   - the dense PDF page: a 36 x 48 in sheet of 300,000 line segments, shown at its automatic 144 dpi;
//   - the large raster sheet: 36 x 48 in at 400 dpi (14,400 x 19,200 pixels, G4 TIFF).
// The takeoffs are 1,000 cells (filled areas, lengths, counts with markers) of a draw list, painted in the viewer's
// OnDraw through the draw list's Draw, its screen mapping answered by the viewer. Each frame is measured with the
// cells and with the page alone, so what the viewer costs and what the cells cost show apart; a drag pan also with
// the viewer's default of leaving the takeoffs out of a pan's frames. Last, the rebuild of the snap grid on the
// dense page, fitted and zoomed in.
#include "gui_main.h"
#include "takeoff_cells.h"

#include "fixtures/pdf_writer.h"
#include "fixtures/sample_plan.h"
#include "viewers/vector_viewer.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>

#include <memory>

namespace {

constexpr QSize kViewSize(1920, 1080);

// A viewer showing one drawing, and a draw list of 1,000 cells over that drawing painted in its OnDraw.
struct ShownDrawing
{
    TNXWVectorImage Image;
    std::unique_ptr<TNXWAdvVectorViewer> Viewer;
    TNXWAdvDrawListN Cells;
    bool Ok = false;
    bool PaintCells = true;

    // The dense PDF page.
    static ShownDrawing *densePage()
    {
        // The program's one document object: a second one would empty the entity store.
        static auto *lib = new TNXWPDFLibrary;
        auto *s = new ShownDrawing;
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

    // The large raster sheet, through the same page image with the PDF library out of use.
    static ShownDrawing *largeSheet()
    {
        auto *s = new ShownDrawing;
        const QString path = tvxlfixtures::LargeSheetG4(QDir::tempPath() + QStringLiteral("/tvxl-bench"));
        if (!path.isEmpty() && s->Image.LoadFile(path, 1)) {
            s->Image.UpdateDrawingBitmap();
            s->show(path, 0, tv_Raster);
        }
        return s;
    }

    void show(const QString &file, int page, TNXWViewerType type)
    {
        Viewer = std::make_unique<TNXWAdvVectorViewer>();
        Viewer->SetLEADImage(&Image);
        Viewer->SetDrawingLoaded(true);
        Viewer->SetViewerType(type);
        Viewer->SetViewScrollBars(false);
        Viewer->resize(kViewSize);
        Viewer->show();
        QCoreApplication::processEvents();
        Viewer->RestoreToFullSize();

        const int dpi = Image.BitmapXRes() > 0 ? Image.BitmapXRes() : 72;
        tvxlbench::FillThousandCells(Cells, file, page, dpi, Image.BitmapWidth(), Image.BitmapHeight());
        Cells.AllCells = true;
        // The mapping a takeoff window gives its draw list: the viewer's drawing-to-screen conversion.
        Cells.OnGetScaledPoint = [this](double x, double y, bool, QPoint &p, void *) {
            p = Viewer->PointDrawingToScreen(TNXWRealPoint{x, y});
        };
        Cells.OnGetScaledX = [this](double x, int &sx, void *) {
            sx = Viewer->PointDrawingToScreen(TNXWRealPoint{x, 0}).x();
        };
        Cells.OnGetScaledY = [this](double y, int &sy, void *) {
            sy = Viewer->PointDrawingToScreen(TNXWRealPoint{0, y}).y();
        };
        Cells.OnTestDrawingLoaded = [](bool &loaded, void *) { loaded = true; };
        Viewer->OnDraw = [this](void *) {
            if (!PaintCells)
                return;
            Cells.SetDrawCanvas(Viewer->DrawCanvas());
            Cells.Draw();
            Cells.SetDrawCanvas(nullptr);
        };
        Ok = true;
    }

    // Fitted, or zoomed in about the middle of the view; every cache a first paint at that zoom builds is built.
    void viewAt(int times)
    {
        Viewer->RestoreToFullSize();
        if (times > 1)
            Viewer->ZoomCenterScreen(kViewSize.width() / 2, kViewSize.height() / 2, Viewer->Scale() * times);
        Image.PrepareDisplay();
        Viewer->PaintBox()->repaint();
        QCoreApplication::processEvents();
    }
};

// Built once for the whole run and never freed: widgets and the document object must not outlive the application.
ShownDrawing &drawing(int which)
{
    static ShownDrawing *pdf = ShownDrawing::densePage();
    static ShownDrawing *raster = ShownDrawing::largeSheet();
    return which == 0 ? *pdf : *raster;
}

const char *drawingName(int which)
{
    return which == 0 ? "pdf" : "raster";
}

// Arguments: drawing (0 dense PDF page, 1 large raster sheet), zoom (1 fitted, n times that), cells (1 with the
// 1,000 cells, 0 the page alone).
void BM_WheelZoomStep(benchmark::State &state)
{
    ShownDrawing &d = drawing(static_cast<int>(state.range(0)));
    if (!d.Ok) {
        state.SkipWithError("drawing not shown");
        return;
    }
    state.SetLabel(drawingName(static_cast<int>(state.range(0))));
    d.PaintCells = state.range(2) != 0;
    d.viewAt(static_cast<int>(state.range(1)));
    const QPoint at(700, 400);
    bool in = true;
    for (auto _ : state) {
        // In and out by turns, so the zoom stays where it is; the timer fired as the 200 ms would.
        if (in)
            d.Viewer->WheelUp(at);
        else
            d.Viewer->WheelDown(at);
        d.Viewer->WheelTimerFired();
        d.Viewer->PaintBox()->repaint();
        in = !in;
    }
    state.counters["zoom%"] = d.Viewer->Scale();
}

// Cells 2: the takeoffs shown while panning; 1: the viewer's default, takeoffs paused for the drag's frames;
// 0: no takeoffs at all.
void BM_DragPanStep(benchmark::State &state)
{
    ShownDrawing &d = drawing(static_cast<int>(state.range(0)));
    if (!d.Ok) {
        state.SkipWithError("drawing not shown");
        return;
    }
    state.SetLabel(drawingName(static_cast<int>(state.range(0))));
    d.PaintCells = state.range(2) != 0;
    d.Viewer->SetShowTakeoffWhilePanning(state.range(2) == 2);
    d.viewAt(static_cast<int>(state.range(1)));
    int dir = 1;
    for (auto _ : state) {
        // Back and forth by 15 pixels; fitted, the page lies within the view horizontally and moves only vertically.
        d.Viewer->DragPan(600 + 15 * dir, 500 + 15 * dir, 600, 500);
        d.Viewer->PaintBox()->repaint();
        dir = -dir;
    }
    state.counters["zoom%"] = d.Viewer->Scale();
}

// Argument: 0 the whole sheet fitted, 1 zoomed in four times.
void BM_SnapMatrixRebuild(benchmark::State &state)
{
    ShownDrawing &d = drawing(0);
    if (!d.Ok) {
        state.SkipWithError("drawing not shown");
        return;
    }
    d.viewAt(state.range(0) ? 4 : 1);
    for (auto _ : state) {
        d.Viewer->SetSnapMatrixValid(false);
        d.Viewer->BuildSnapMatrix();
    }
    state.counters["entities"] = d.Image.GetPageEntityCount(0);
}

void frameArgs(benchmark::internal::Benchmark *b, std::initializer_list<int> zooms, std::initializer_list<int> cells)
{
    b->ArgNames({"raster", "zoom", "cells"});
    for (int which : {0, 1})
        for (int zoom : zooms)
            for (int c : cells)
                b->Args({which, zoom, c});
}
void wheelArgs(benchmark::internal::Benchmark *b)
{
    frameArgs(b, {1, 4}, {1, 0});
}
// Fitted, the sheet fills the view's height and a drag has nowhere to go: pans are measured zoomed in.
void panArgs(benchmark::internal::Benchmark *b)
{
    frameArgs(b, {2, 4}, {2, 1, 0});
}

} // namespace

BENCHMARK(BM_WheelZoomStep)->Apply(wheelArgs)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1);
BENCHMARK(BM_DragPanStep)->Apply(panArgs)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1);
BENCHMARK(BM_SnapMatrixRebuild)->ArgName("zoomed")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    return tvxlbench::RunInGuiApplication<QApplication>(argc, argv);
}
