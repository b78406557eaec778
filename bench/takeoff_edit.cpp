// Object commands of the takeoff window on the sample plan (36 x 24 in at 200 dpi, at 100 %, the viewer's drawing
// area 1920 x 1080) with an area cell of one 10,000-point figure filling most of the view:
//   - one frame of a vertex drag while the figure is edited: the pointer moved, the point snapped, the band from the
//     vertex's neighbours drawn on the viewer's buffer (handler only, and with the changed part shown);
//   - one frame of copying the figure: its 10,000-point outline erased where it was and drawn at the pointer (the
//     same two ways);
//   - turning the figure a quarter turn clockwise from its pop-up menu (the object, not the page: the figure's
//     10,000 points turned about their centre and written back, handler only, and with the repaint shown);
// against the anchor, a full repaint of the same frame (page and cell rendered again).
#include "gui_main.h"
#include "takeoff_scene.h"

#include "core/point_list.h"
#include "fixtures/sample_plan.h"
#include "takeoff/os_takeoff_multi.h"
#include "viewers/vector_image.h"
#include "viewers/vector_viewer.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>

#include <cmath>

namespace {

constexpr int kDpi = 200;
constexpr int kVertices = 10000;

// The window as bench/takeoff_window.cpp shows it: the drawing area at 1920 x 1080 whatever the bars around it take.
// Counts the paints of a widget: a frame "shown" is one the widget painted.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget *Watched) : fWatched(Watched) { Watched->installEventFilter(this); }
    ~PaintCounter() override { fWatched->removeEventFilter(this); }
    int Paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            ++Paints;
        return false;
    }

private:
    QWidget *fWatched;
};

struct Scene
{
    TNXWVectorImage Image;
    TfrmAdvOSTakeoffMulti *Window = nullptr;
    QPointF Centre;
    bool Ok = false;

    Scene()
    {
        const QString dir = QDir::tempPath() + QStringLiteral("/tvxl-bench");
        QDir().mkpath(dir);
        const QString path = dir + QStringLiteral("/sample-plan-36x24.tif");
        if (!QFile::exists(path) && !tvxlfixtures::WritePlanG4Tiff(path, 36, 24, kDpi))
            return;
        if (!Image.LoadFile(path, 1))
            return;
        Image.UpdateDrawingBitmap();
        Window = tvxlbench::ShowTakeoffWindow(Image, tv_Raster);
        const QPointF origin = tvxlfixtures::BuildingOrigin({36, 24, kDpi, tvxlfixtures::PlanStyle::Bilevel});
        Centre = origin + QPointF(32, 20) * tvxlfixtures::kInchesPerFoot * kDpi;
        Window->LEADViewer->ZoomCenter(Centre.x(), Centre.y(), 100);

        TNXWTakeoffDrawListN &dl = Window->NXWDrawListOS1;
        dl.setDrawingFileInfo(path, 1, kDpi, kDpi, 36 * kDpi, 24 * kDpi);
        dl.OnTestDrawingLoaded = [](bool &loaded, void *) { loaded = true; };
        TNXWCustomCellList *cl = dl.DrawingList()->celllist();
        cl->newCellInfo(QStringLiteral("C3"));
        cl->SetTabletAction(taArea);
        // A star of 10,000 points on an ellipse nearly as large as the view.
        TNXWPointList *pl = cl->pointlist();
        for (int k = 0; k < kVertices; ++k) {
            const double a = 2 * M_PI * k / kVertices, r = k % 2 ? 1.0 : 0.98;
            pl->AddPoint(k == 0 ? daMove : daLine,
                         TNXWRealPoint{Centre.x() + 850 * r * std::cos(a), Centre.y() + 480 * r * std::sin(a)});
        }
        pl->AddPoint(daClose, TNXWRealPoint{Centre.x() + 850 * 0.98, Centre.y()});
        dl.SetUnits(1);
        dl.XRes = dl.YRes = kDpi;
        Window->SetTabletAction(taArea);
        Window->BeginTakeoff();
        Window->UpdateMouseAction();
        Window->UpdateTakeoffActions();
        Window->LEADViewer->PaintBox()->repaint();
        QCoreApplication::processEvents();
        Ok = pl->Count() == kVertices + 1;
    }

    // The figure taken up for editing with the right-most vertex under the pointer and the button down on it.
    void startDrag()
    {
        TNXWTakeoffDrawListN &dl = Window->NXWDrawListOS1;
        dl.SelectedPoint = 0;
        Window->actToEditExecute();
        const QPoint at = Window->LEADViewer->PointDrawingToScreen({Centre.x() + 850 * 0.98, Centre.y()});
        Window->ViewerMouseMove({}, at.x(), at.y());
        Window->ViewerMouseDown(mbLeft, {}, at.x(), at.y());
        QCoreApplication::processEvents();
    }
    void endDrag(const QPoint &At)
    {
        Window->ViewerMouseUp(mbLeft, {}, At.x(), At.y());
        Window->actTOEditFinishExecute(Window->actTOEditCancel);
        QCoreApplication::processEvents();
    }
    void startCopy()
    {
        Window->NXWDrawListOS1.SelectedPoint = 0;
        Window->actTOCopyExecute();
        QCoreApplication::processEvents();
    }
    void endCopy()
    {
        Window->actTOCancelMoveExecute();
        QCoreApplication::processEvents();
    }
};

Scene &scene()
{
    static Scene *s = new Scene;
    return *s;
}

// Argument: shown (0 the handler alone, 1 also the changed part shown).
void BM_VertexDragFrame(benchmark::State &state)
{
    Scene &s = scene();
    if (!s.Ok) {
        state.SkipWithError("sample plan not shown");
        return;
    }
    const bool shown = state.range(0) != 0;
    s.startDrag();
    if (!s.Window->EditObjectEditor()->Dragging()) {
        state.SkipWithError("no vertex under the pointer");
        return;
    }
    const QPoint start = s.Window->LEADViewer->PointDrawingToScreen({s.Centre.x() + 850 * 0.98, s.Centre.y()});
    const PaintCounter paints(s.Window->LEADViewer->PaintBox());
    int i = 0;
    QPoint at = start;
    for (auto _ : state) {
        at = start + QPoint(20 + i % 200, 10 + (i * 7) % 150);
        ++i;
        s.Window->ViewerMouseMove({}, at.x(), at.y());
        if (shown)
            QCoreApplication::processEvents();
    }
    state.counters["band"] = s.Window->Rubberband().BandCount();
    state.counters["paints"] = paints.Paints;
    s.endDrag(at);
}

void BM_CopyCursorFrame(benchmark::State &state)
{
    Scene &s = scene();
    if (!s.Ok) {
        state.SkipWithError("sample plan not shown");
        return;
    }
    const bool shown = state.range(0) != 0;
    s.startCopy();
    if (!s.Window->NXWDrawListOS1.CopyObject()) {
        state.SkipWithError("copy mode not on");
        return;
    }
    const PaintCounter paints(s.Window->LEADViewer->PaintBox());
    int i = 0;
    for (auto _ : state) {
        const int d = i++ % 200;
        s.Window->ViewerMouseMove({}, 100 + d, 80 + d / 2);
        if (shown)
            QCoreApplication::processEvents();
    }
    state.counters["outline"] = static_cast<double>(s.Window->NXWDrawListOS1.CopyCursor().Count);
    state.counters["paints"] = paints.Paints;
    s.endCopy();
}

// "Rotate CW 90" of the figure's pop-up menu (Rotate Selected Object), the figure selected by its first point as a
// click selects it: its 10,000 points turned about their centre, written back into the cell, the cell measured again
// and the window back in object selection. Argument: shown (0 the handler alone, 1 also the one repaint of the viewer
// it asks for, counted per turn in "paints").
void BM_RotateObjectCW90(benchmark::State &state)
{
    Scene &s = scene();
    if (!s.Ok) {
        state.SkipWithError("sample plan not shown");
        return;
    }
    const bool shown = state.range(0) != 0;
    TNXWTakeoffDrawListN &dl = s.Window->NXWDrawListOS1;
    const PaintCounter paints(s.Window->LEADViewer->PaintBox());
    for (auto _ : state) {
        dl.SelectedPoint = 0;
        s.Window->actTORotateCCW90Execute(s.Window->actTORotateCW90);
        if (shown)
            QCoreApplication::processEvents();
    }
    state.counters["points"] = dl.CurrentList() ? dl.CurrentList()->Count() : 0;
    state.counters["paints"] = benchmark::Counter(paints.Paints, benchmark::Counter::kAvgIterations);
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

BENCHMARK(BM_VertexDragFrame)->ArgName("shown")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyCursorFrame)->ArgName("shown")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RotateObjectCW90)->ArgName("shown")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    return tvxlbench::RunInGuiApplication<QApplication>(argc, argv);
}
