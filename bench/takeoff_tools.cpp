// The takeoff tools under the pointer, on the dense PDF page (a 36 x 48 in sheet of 300,000 line segments) in a
// 1920 x 1080 viewer with 1,000 takeoff cells painted over it:
//   - one rubber-band move (the old band erased, two segments and the snap square drawn, and what the viewer then
//     shows), against a full repaint of the same frame (the drawing and the cells painted again and shown whole),
//     which is what a band drawn without the back buffer's raster operations would cost;
//   - the snapping of one pointer move with object snap on, fitted and zoomed in.
#include "gui_main.h"
#include "takeoff_cells.h"

#include "fixtures/pdf_writer.h"
#include "takeoff/rubber_band.h"
#include "takeoff/viewer_mouse_if.h"
#include "viewers/vector_viewer.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPaintEvent>

#include <memory>

namespace {

constexpr QSize kViewSize(1920, 1080);

// Counts the paints of the drawing area and the pixels they show.
class PaintCounter : public QObject
{
public:
    long long Paints = 0;
    long long Pixels = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            ++Paints;
            for (const QRect &r : static_cast<QPaintEvent *>(event)->region())
                Pixels += static_cast<long long>(r.width()) * r.height();
        }
        return false;
    }
};

struct DensePage
{
    TNXWVectorImage Image;
    std::unique_ptr<TNXWAdvVectorViewer> Viewer;
    TNXWAdvDrawListN Cells;
    PaintCounter Counter;
    bool Ok = false;

    DensePage()
    {
        // The program's one document object.
        static auto *lib = new TNXWPDFLibrary;
        Image.SetQuickPDF(lib);
        Image.SetUsingPDFLibrary(true);
        const QByteArray pdf = tvxltest::SinglePagePdf(tvxltest::SegmentContent(300000), "0 0 2592 3456");
        if (!Image.LoadPDFStream(pdf, 1))
            return;
        Image.SetPage(1);
        if (!Image.QuickPDFToBitmap(true, true))
            return;
        Viewer = std::make_unique<TNXWAdvVectorViewer>();
        Viewer->SetLEADImage(&Image);
        Viewer->SetDrawingLoaded(true);
        Viewer->SetViewerType(tv_Vector);
        Viewer->SetViewScrollBars(false);
        Viewer->resize(kViewSize);
        Viewer->show();
        QCoreApplication::processEvents();
        Viewer->PaintBox()->installEventFilter(&Counter);
        const int dpi = Image.BitmapXRes() > 0 ? Image.BitmapXRes() : 72;
        tvxlbench::FillThousandCells(Cells, QStringLiteral("/plans/dense.pdf"), 1, dpi, Image.BitmapWidth(),
                                     Image.BitmapHeight());
        Cells.AllCells = true;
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
            Cells.SetDrawCanvas(Viewer->DrawCanvas());
            Cells.Draw();
            Cells.SetDrawCanvas(nullptr);
        };
        Ok = true;
    }

    // Where the segments lie: the page's lower left, 10 to about 1,085 pt across and 10 to 710 pt up, in drawing
    // units (page pixels at 144 dpi, y down).
    static TNXWRealPoint contentPoint(double fx, double fy)
    {
        return TNXWRealPoint{(10 + fx * 1075) * 2, (3456 - 10 - fy * 700) * 2};
    }

    // Fitted, or zoomed in about the middle of the segments; the frame painted and the snap grid built, as the viewer
    // has them a moment after the last zoom.
    void viewAt(int times)
    {
        Viewer->RestoreToFullSize();
        if (times > 1) {
            const QPoint centre = Viewer->PointDrawingToScreen(contentPoint(0.5, 0.5));
            Viewer->ZoomCenterScreen(centre.x(), centre.y(), Viewer->Scale() * times);
        }
        Image.PrepareDisplay();
        Viewer->PaintBox()->repaint();
        QCoreApplication::processEvents();
        Viewer->SetSnapMatrixValid(false);
        Viewer->BuildSnapMatrix();
    }
};

DensePage &page()
{
    // Built once and never freed: widgets and the document object must not outlive the application.
    static DensePage *p = new DensePage;
    return *p;
}

// The band of an area being taken: from the last point through the pointer back to the run's first point, with
// the snap marker, as the takeoff window draws it. Argument: 1 with what the viewer then shows (the event loop
// runs the paint of the changed region), 0 the drawing on the back buffer alone.
void BM_RubberBandMove(benchmark::State &state)
{
    DensePage &d = page();
    if (!d.Ok) {
        state.SkipWithError("dense page not shown");
        return;
    }
    d.viewAt(1);
    TNXWAdvVectorViewer *viewer = d.Viewer.get();
    TNXWRubberband band;
    band.OnGetScaledPoint = [viewer](double x, double y, QPoint &p, void *) {
        p = viewer->PointDrawingToScreen(TNXWRealPoint{x, y});
    };
    band.SetCanvas([viewer](const QRegion &changed) { return viewer->DrawCanvasPart(changed); });
    const TNXWRealPoint last = viewer->PointScreenToDrawing(QPoint(500, 350));
    const TNXWRealPoint first = viewer->PointScreenToDrawing(QPoint(380, 820));
    const TNXWRealPoint pointers[2] = {viewer->PointScreenToDrawing(QPoint(1100, 600)),
                                       viewer->PointScreenToDrawing(QPoint(1106, 597))};
    const long long paints = d.Counter.Paints, pixels = d.Counter.Pixels;
    const bool show = state.range(0) != 0;
    int i = 0;
    for (auto _ : state) {
        band.Rubberband(last, pointers[i], first, true, true, 2);
        if (show)
            QCoreApplication::processEvents();
        i ^= 1;
    }
    band.BandOff();
    QCoreApplication::processEvents();
    state.counters["paints/move"] = double(d.Counter.Paints - paints) / double(state.iterations());
    state.counters["pixels shown/move"] = double(d.Counter.Pixels - pixels) / double(state.iterations());
}

// The anchor: the same frame painted again and shown whole.
void BM_FullRepaint(benchmark::State &state)
{
    DensePage &d = page();
    if (!d.Ok) {
        state.SkipWithError("dense page not shown");
        return;
    }
    d.viewAt(1);
    const long long pixels = d.Counter.Pixels;
    for (auto _ : state) {
        d.Viewer->InvalidateControl();
        d.Viewer->PaintBox()->repaint();
    }
    state.counters["pixels shown/move"] = double(d.Counter.Pixels - pixels) / double(state.iterations());
}

// Argument: 1 fitted, 4 zoomed in four times. The pointer walks across the drawing area; every move snaps.
void BM_TestRubberBandObjectSnap(benchmark::State &state)
{
    DensePage &d = page();
    if (!d.Ok) {
        state.SkipWithError("dense page not shown");
        return;
    }
    d.viewAt(static_cast<int>(state.range(0)));
    TNXWViewerMouseIF mouse;
    mouse.SetViewer(d.Viewer.get());
    mouse.SetSnapObject(true);
    if (!d.Viewer->SupportsEntitySnap() || !d.Viewer->SnapMatrixValid()) {
        state.SkipWithError("no entity snapping on the page");
        return;
    }
    // A walk over the segments (where a snap finds something), on screen.
    std::vector<TNXWRealPoint> path;
    for (int k = 0; k < 997; ++k) {
        const TNXWRealPoint p = DensePage::contentPoint(((k * 37) % 101) / 100.0, ((k * 53) % 97) / 96.0);
        const QPoint s = d.Viewer->PointDrawingToScreen(p);
        if (s.x() >= 0 && s.y() >= 0 && s.x() < kViewSize.width() && s.y() < kViewSize.height())
            path.push_back(p);
    }
    std::size_t k = 0;
    long long snapped = 0;
    for (auto _ : state) {
        const TNXWRealPoint p = mouse.TestRubberBand(path[k].X, path[k].Y);
        snapped += !(p == path[k]);
        benchmark::DoNotOptimize(p);
        k = (k + 1) % path.size();
    }
    state.counters["snapped %"] = 100.0 * double(snapped) / double(state.iterations());
    mouse.SetViewer(nullptr);
}

} // namespace

BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1);
BENCHMARK(BM_RubberBandMove)->ArgName("shown")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1);
BENCHMARK(BM_TestRubberBandObjectSnap)->ArgName("zoom")->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    return tvxlbench::RunInGuiApplication<QApplication>(argc, argv);
}
