// The drawing manager on a project of 200 drawings, each a small PNG.
// BM_FillAndShow200: the manager made and filled through the control form's sequence (settings, project fields, the
// folder table, every drawing's record, external-reference paths and cell count, then the current drawing), shown,
// until its list is on screen and the selected drawing is loaded (target: under 100 ms). Each run selects another
// drawing, so the open dialog really reads a file.
// BM_ToggleShowHidden200: "Show Hidden" clicked on that project, a quarter of its drawings hidden, until the list is
// refreshed and the drawing shown again (target: under 16 ms).
// BM_Phases: the first benchmark's steps, each as the GUI thread's own CPU time (counters in ms): making the form,
// handing over the 200 records, selecting the current drawing (list and load), showing (settings, first layout and
// paint).
// BM_LoadOnePng (anchor): the open dialog reading one of those PNGs alone.
#include "gui_main.h"
#include "core/drawing_list.h"
#include "drawings/manager.h"
#include "drawings/open_dialog.h"
#include "ui/themed_controls.h"
#include "viewers/vector_image.h"
#include "viewers/vector_viewer.h"
#include "viewers/adv_dxf_viewer.h"

#include <benchmark/benchmark.h>

#include <ctime>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QTest>
#include <QToolButton>

namespace {

constexpr int kDrawings = 200;

struct Project
{
    QString folder;
    TNXWDrawingListOS engine;
    std::vector<int> cells;

    Project()
    {
        folder = QDir::tempPath() + QStringLiteral("/tvxl-bench/manager-200");
        QDir().mkpath(folder);
        for (int i = 0; i < kDrawings; ++i) {
            const QString file = folder + QStringLiteral("/sheet %1.png").arg(i, 3, 10, QChar(u'0'));
            if (!QFile::exists(file)) {
                QImage image(400, 300, QImage::Format_RGB32);
                image.fill(Qt::white);
                QPainter p(&image);
                p.drawLine(0, 0, 399, 299);
                p.drawText(20, 20, QString::number(i));
                p.end();
                image.save(file, "PNG");
            }
            engine.AddDrawing(file, 1, 4, 4);
            engine.SetDrawingIndex(i);
            engine.SetDescription(QStringLiteral("Sheet %1").arg(i));
            engine.setDescription(i, QStringLiteral("Sheet %1").arg(i));
            engine.SetHide(i % 4 == 3);
            cells.push_back(i % 3 == 0 ? 2 : 0);
        }
    }
};

Project &project()
{
    static Project p;
    return p;
}

// The control form's sequence, then the form on screen.
std::unique_ptr<TdlgAdvDwgMgr_OS> fillAndShow(TdlgShellOpenAdv &dialog, int current)
{
    Project &p = project();
    auto m = std::make_unique<TdlgAdvDwgMgr_OS>();
    m->SetINIFile(QDir::tempPath() + QStringLiteral("/tvxl-bench/manager.ini"));
    m->SetINISection(QStringLiteral("Drawing Manager"));
    m->SetUseINI(true);
    m->SetHelpContextProject(5900);
    m->SetHelpContextDrawing(5910);
    m->SetVisibleTab(1);
    m->SetJob(QStringLiteral("Bench"));
    m->SetDefaultUnits(1);
    m->SetOpenDialog(&dialog);
    m->SetPathData(p.engine.PathData());
    m->ClearDrawingList();
    for (int i = 0; i < p.engine.Count(); ++i) {
        m->SetDrawingInfo(i, p.engine.getDrawingInfo(i));
        m->SetXRefSearchPaths(i, p.engine.getXRefSearchPaths(i));
        m->SetCellCount(i, p.cells[size_t(i)]);
    }
    m->SetDrawingIndex(current);
    m->show();
    (void)QTest::qWaitForWindowExposed(m.get());
    QCoreApplication::processEvents();
    return m;
}

void BM_FillAndShow200(benchmark::State &state)
{
    TdlgShellOpenAdv dialog;
    int current = 0;
    for (auto _ : state) {
        // Until the settings are read on showing, hidden drawings are not listed: the current cell's drawing is
        // one that is not hidden.
        do
            current = (current + 7) % kDrawings;
        while (current % 4 == 3);
        auto m = fillAndShow(dialog, current);
        if (m->DrawingIndex() != current || m->lbDrawings->count() != kDrawings || !m->SelectedViewer()) {
            static std::string why;
            why = QStringLiteral("not shown: %1 %2 %3").arg(m->DrawingIndex()).arg(m->lbDrawings->count()).arg(m->SelectedViewer() != nullptr).toStdString();
            state.SkipWithError(why.c_str());
            break;
        }
        state.PauseTiming();
        m.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FillAndShow200)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_ToggleShowHidden200(benchmark::State &state)
{
    TdlgShellOpenAdv dialog;
    auto m = fillAndShow(dialog, 10);
    for (auto _ : state) {
        QTest::mouseClick(m->agbShowHidden, Qt::LeftButton);
        QCoreApplication::processEvents();
    }
    if (m->DrawingIndex() != 10)
        state.SkipWithError("the shown drawing changed");
}
BENCHMARK(BM_ToggleShowHidden200)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

double cpuMs()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

void BM_Phases(benchmark::State &state)
{
    TdlgShellOpenAdv dialog;
    Project &p = project();
    double a = 0, b = 0, c = 0, d = 0;
    int current = 0;
    for (auto _ : state) {
        do
            current = (current + 7) % kDrawings;
        while (current % 4 == 3);
        double t0 = cpuMs();
        auto m = std::make_unique<TdlgAdvDwgMgr_OS>();
        m->SetINIFile(QDir::tempPath() + QStringLiteral("/tvxl-bench/manager.ini"));
        m->SetUseINI(true);
        m->SetVisibleTab(1);
        m->SetOpenDialog(&dialog);
        m->SetPathData(p.engine.PathData());
        double t1 = cpuMs();
        for (int i = 0; i < p.engine.Count(); ++i) {
            m->SetDrawingInfo(i, p.engine.getDrawingInfo(i));
            m->SetXRefSearchPaths(i, p.engine.getXRefSearchPaths(i));
            m->SetCellCount(i, p.cells[size_t(i)]);
        }
        double t2 = cpuMs();
        m->SetDrawingIndex(current);
        double t3 = cpuMs();
        m->show();
        (void)QTest::qWaitForWindowExposed(m.get());
        QCoreApplication::processEvents();
        double t4 = cpuMs();
        a += t1 - t0; b += t2 - t1; c += t3 - t2; d += t4 - t3;
        m.reset();
    }
    const double n = double(state.iterations());
    state.counters["create"] = a / n;
    state.counters["records"] = b / n;
    state.counters["select"] = c / n;
    state.counters["show"] = d / n;
}
BENCHMARK(BM_Phases)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void BM_LoadOnePng(benchmark::State &state)
{
    TdlgShellOpenAdv dialog;
    int i = 0;
    for (auto _ : state) {
        i = (i + 7) % kDrawings;
        const QString file = project().folder + QStringLiteral("/sheet %1.png").arg(i, 3, 10, QChar(u'0'));
        if (!dialog.LoadLead(file, 1)) {
            state.SkipWithError("load failed");
            break;
        }
    }
}
BENCHMARK(BM_LoadOnePng)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

} // namespace

int main(int argc, char **argv)
{
    return tvxlbench::RunInGuiApplication<QApplication>(argc, argv, [] { return project().engine.Count() == kDrawings; });
}
