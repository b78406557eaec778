// Frame time of the PDF viewer on the dense 36 x 48 in sheet (300,000 line segments, shown at its automatic 144 dpi):
// one wheel zoom step and one drag-pan step, each with the repaint it causes, and the rebuild of the snap grid.
// The host's takeoff painting is stood in for by 1,000 outlines drawn in OnDraw on every frame.
#include "viewers/vector_viewer.h"

#include "fixtures/pdf_writer.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPainter>

#include <memory>

namespace {

struct DenseView
{
    TNXWPDFLibrary Lib;
    TNXWVectorImage Image;
    std::unique_ptr<TNXWVectorViewer_Base> Viewer;
    std::vector<QPolygonF> Cells; // drawing pixels
    bool Ok = false;
    bool PaintCells = true;

    DenseView()
    {
        Image.SetQuickPDF(&Lib);
        Image.SetUsingPDFLibrary(true);
        const QByteArray pdf = tvxltest::SinglePagePdf(tvxltest::SegmentContent(300000), "0 0 2592 3456");
        if (!Image.LoadPDFStream(pdf, 1))
            return;
        Image.SetPage(1);
        if (!Image.QuickPDFToBitmap(true, true))
            return;
        Viewer = std::make_unique<TNXWVectorViewer_Base>();
        Viewer->SetLEADImage(&Image);
        Viewer->SetDrawingLoaded(true);
        Viewer->SetViewerType(tv_Vector);
        Viewer->resize(1600, 1000);
        Viewer->show();
        QCoreApplication::processEvents();
        Viewer->RestoreToFullSize();
        // A grid of 1,000 small rooms over the sheet, painted the way a host paints areas: screen points per vertex.
        for (int i = 0; i < 1000; ++i) {
            const double x = 200 + (i % 40) * 120, y = 200 + (i / 40) * 250;
            Cells.push_back(QPolygonF({{x, y}, {x + 100, y}, {x + 100, y + 200}, {x, y + 200}, {x, y}}));
        }
        Viewer->OnDraw = [this](void *) {
            if (!PaintCells)
                return;
            QPainter *p = Viewer->DrawCanvas();
            p->setPen(QPen(Qt::red, 2));
            p->setBrush(QColor(0, 0, 255, 40));
            for (const QPolygonF &cell : Cells) {
                QPolygon screen;
                for (const QPointF &pt : cell)
                    screen << Viewer->PointDrawingToScreen(TNXWRealPoint{pt.x(), pt.y()});
                p->drawPolygon(screen);
            }
        };
        Ok = true;
    }
};

DenseView &view()
{
    static DenseView v;
    return v;
}

void BM_WheelZoomStep(benchmark::State &state)
{
    DenseView &v = view();
    if (!v.Ok) {
        state.SkipWithError("page not drawn");
        return;
    }
    v.PaintCells = state.range(0) != 0;
    v.Viewer->RestoreToFullSize();
    v.Viewer->ZoomCenterScreen(800, 500, v.Viewer->Scale() * 4);
    // The reduced copies of the page are built once, at the first paint that needs them; not part of a step.
    v.Image.PrepareDisplay();
    v.Viewer->PaintBox()->repaint();
    bool in = true;
    for (auto _ : state) {
        // In and out by turns, so the zoom stays where it is.
        if (in)
            v.Viewer->WheelUp(QPoint(700, 400));
        else
            v.Viewer->WheelDown(QPoint(700, 400));
        v.Viewer->WheelTimerFired();
        v.Viewer->PaintBox()->repaint();
        in = !in;
    }
    state.counters["zoom%"] = v.Viewer->Scale();
}

void BM_DragPanStep(benchmark::State &state)
{
    DenseView &v = view();
    if (!v.Ok) {
        state.SkipWithError("page not drawn");
        return;
    }
    v.PaintCells = state.range(0) != 0;
    v.Viewer->RestoreToFullSize();
    v.Viewer->ZoomCenterScreen(800, 500, v.Viewer->Scale() * 4);
    v.Image.PrepareDisplay();
    v.Viewer->PaintBox()->repaint();
    int dir = 1;
    for (auto _ : state) {
        v.Viewer->DragPan(600 + 15 * dir, 500, 600, 500);
        v.Viewer->PaintBox()->repaint();
        dir = -dir;
    }
}

void BM_SnapMatrixRebuild(benchmark::State &state)
{
    DenseView &v = view();
    if (!v.Ok) {
        state.SkipWithError("page not drawn");
        return;
    }
    v.Viewer->RestoreToFullSize();
    if (state.range(0))
        v.Viewer->ZoomCenterScreen(800, 500, v.Viewer->Scale() * 4);
    for (auto _ : state) {
        v.Viewer->SetSnapMatrixValid(false);
        v.Viewer->BuildSnapMatrix();
    }
    state.counters["entities"] = v.Image.GetPageEntityCount(0);
}

} // namespace

// 1: with the 1,000 outlines painted over the page on every frame; 0: the page alone.
BENCHMARK(BM_WheelZoomStep)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_DragPanStep)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
// 0: the whole sheet fitted; 1: zoomed in four times.
BENCHMARK(BM_SnapMatrixRebuild)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
