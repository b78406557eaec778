// Repainting the drawing manager's raster viewer over a plan marked up with 500 annotations: 200 comments (half of
// them with an arrow attached), 100 loose arrows of three points and 100 highlights of the four kinds, spread over a
// 3400 x 2200 pixel sheet.
// BM_Repaint/fit and BM_Repaint/400: the viewer rendered again and painted, with its markup, at fit and at 400 %
// (target: under 16 ms a frame).
// BM_RepaintBare/fit and BM_RepaintBare/400 (anchors): the same sheet and view without markup.
#include "gui_main.h"
#include "core/annotation.h"
#include "core/drawing_list.h"
#include "drawings/manager.h"
#include "drawings/open_dialog.h"
#include "viewers/vector_viewer.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTest>

namespace {

// The sheet is drawn in pixels, and its grid lines stay 100 pixels inside each edge.
constexpr int kWidth = 3400, kHeight = 2200;

QString sheet()
{
    const QString folder = QDir::tempPath() + QStringLiteral("/tvxl-bench/manager-annotations");
    QDir().mkpath(folder);
    const QString file = folder + QStringLiteral("/plan.png");
    // The sheet is made only when the file is missing, so a later run reuses the PNG already in
    // the temporary folder, even if the drawing code below has changed.
    if (!QFile::exists(file)) {
        QImage image(kWidth, kHeight, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        p.setPen(QPen(Qt::black, 3));
        // There are 11 vertical lines (x = 100, 400, …, 3100) and 7 horizontal lines (y = 100, …,
        // 1900).
        for (int x = 100; x < kWidth; x += 300)
            p.drawLine(x, 100, x, kHeight - 100);
        for (int y = 100; y < kHeight; y += 300)
            p.drawLine(100, y, kWidth - 100, y);
        p.end();
        image.save(file, "PNG");
    }
    return file;
}

QString markup()
{
    TAnnotation a;
    // The 200 comments sit on a 20 x 10 grid, 160 apart across and 200 down. For example, i = 37
    // gives X = 100 + 17 × 160 = 2820 and Y = 100 + 3 × 200 = 700.
    for (int i = 0; i < 200; ++i) {
        TCommentInfo c;
        c.X = 100 + (i % 20) * 160;
        c.Y = 100 + (i / 20) * 200;
        c.Comment = {QStringLiteral("Note %1").arg(i), QStringLiteral("check the opening")};
        c.FontExtras.Color = 0x0000C0;
        a.AddComment(c);
        // Each even comment gets an arrow that starts at the comment's point, which makes 100
        // attached arrows. Associated is the loop index, and AssociatedPosition cycles through 0
        // to 7.
        if (i % 2 == 0) {
            TArrowInfo arrow;
            arrow.PointList = {{c.X, c.Y}, {c.X + 60, c.Y + 120}};
            arrow.Associated = i;
            arrow.AssociatedPosition = i % 8;
            a.AddArrow(arrow);
        }
    }
    // The loose arrows fill 15 columns over 7 rows (i / 15 runs from 0 to 6), so x runs from 150
    // to 3090.
    for (int i = 0; i < 100; ++i) {
        TArrowInfo arrow;
        const double x = 150 + (i % 15) * 210, y = 180 + (i / 15) * 190;
        arrow.PointList = {{x, y}, {x + 50, y + 40}, {x + 100, y}};
        a.AddArrow(arrow);
    }
    // Each of the four kinds gets 25 highlights. The point list depends on the kind: two points
    // for daCircleCtr, four for daHighlightStart, and three for the other two kinds.
    const TDrawAction kinds[] = {daHighlightStart, daCircleCtr, daCircle1, daRect1};
    for (int i = 0; i < 100; ++i) {
        THighlightInfo h;
        h.Action = kinds[i % 4];
        const double x = 200 + (i % 15) * 210, y = 220 + (i / 15) * 190;
        if (h.Action == daCircleCtr)
            h.PointList = {{x, y}, {x + 40, y}};
        else if (h.Action == daHighlightStart)
            h.PointList = {{x, y}, {x + 80, y}, {x + 60, y + 50}, {x, y + 40}};
        else
            h.PointList = {{x, y}, {x + 60, y - 30}, {x + 90, y + 20}};
        a.AddHighlight(h);
    }
    return a.Text();
}

struct Shown
{
    TNXWDrawingListOS engine;
    TdlgShellOpenAdv dialog;
    std::unique_ptr<TdlgAdvDwgMgr_OS> m;

    // When Marked is false, no comments are set, so the same sheet and view become the bare
    // anchor.
    explicit Shown(bool Marked)
    {
        engine.AddDrawing(sheet(), 1, 4, 4);
        engine.SetDrawingIndex(0);
        engine.SetFirstOpen(true);
        if (Marked)
            engine.setDrawingComments(0, markup());
        m = std::make_unique<TdlgAdvDwgMgr_OS>();
        m->SetINIFile(QDir::tempPath() + QStringLiteral("/tvxl-bench/manager-annotations.ini"));
        m->SetUseINI(true);
        m->SetVisibleTab(1);
        m->SetOpenDialog(&dialog);
        m->SetPathData(engine.PathData());
        m->ClearDrawingList();
        m->SetDrawingInfo(0, engine.getDrawingInfo(0));
        m->SetCellCount(0, 0);
        m->SetDrawingIndex(0);
        m->resize(1280, 900);
        m->show();
        (void)QTest::qWaitForWindowExposed(m.get());
        QCoreApplication::processEvents();
    }
};

void repaint(benchmark::State &state, bool Marked)
{
    Shown s(Marked);
    TNXWAdvVectorViewer *viewer = s.m->LEADViewer;
    // The run is skipped rather than timed if the raster viewer isn't the one selected, or if the
    // markup didn't load all 500 items (200 + 100 + 100 + 100).
    if (s.m->SelectedViewer() != viewer || (Marked && s.m->Annotation1.Count() != 500)) {
        state.SkipWithError("the marked-up sheet is not shown");
        return;
    }
    viewer->RestoreToFullSize();
    // Any argument other than 400 leaves the fitted view, which is why Arg(0) stands for fit.
    if (state.range(0) == 400) {
        const QPoint centre = viewer->PaintBox()->rect().center();
        viewer->ZoomAtScreen(centre.x(), centre.y(), 400);
    }
    // Pending events are handled before timing starts, so the zoom's own work is not counted in
    // the first iteration.
    QCoreApplication::processEvents();
    for (auto _ : state) {
        // Invalidate comes before repaint so that each iteration renders the viewer again instead
        // of only painting what it already held.
        viewer->Invalidate();
        viewer->PaintBox()->repaint();
    }
    // The counter reports the scale the viewer actually reached, not the requested argument.
    state.counters["zoom"] = viewer->Scale();
}

void BM_Repaint(benchmark::State &state) { repaint(state, true); }
void BM_RepaintBare(benchmark::State &state) { repaint(state, false); }
BENCHMARK(BM_Repaint)->Arg(0)->Arg(400)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_RepaintBare)->Arg(0)->Arg(400)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

} // namespace

int main(int argc, char **argv)
{
    return tvxlbench::RunInGuiApplication<QApplication>(argc, argv);
}
