// The open dialog as the estimator meets it.
// BM_ListOf2000Files: showing the dialog on a folder of 2,000 drawing files until the list holds them all and has
// been painted (target: under 300 ms).
// BM_TypingWhileThePreviewRuns: the large sample sheet (36 x 48 in at 400 dpi, G4) is selected, and while its preview
// is read and installed 20 characters are typed into the file name, one every 30 ms. Each key is posted as the
// keyboard would and timed until the edit has it; the counter max_gap_ms is the longest wait (target: under 16 ms).
// The preview itself must have arrived before the last key, so the install and first paint fall among the keys.
// max_gap_cpu_ms is the GUI thread's own CPU time within the longest gap: on a busy machine a long wall-clock gap with
// little CPU time in it is the thread waiting for a core, not work of the dialog. The dialog's folders live in the
// user's cache folder, away from the temporary folder (see dialogFolder).
#include "gui_main.h"
#include "drawings/open_dialog.h"
#include "fixtures/sample_plan.h"
#include "platform/shellbrowser/shell_browser.h"
#include "viewers/vector_image.h"

#include <benchmark/benchmark.h>

#include <ctime>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileSystemModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTest>

namespace {

// Where the large sheet is made once for every benchmark.
const QString &benchFolder()
{
    static const QString folder = QDir::tempPath() + QStringLiteral("/tvxl-bench");
    return folder;
}

// The folders the dialog shows. Not under the temporary folder: the dialog's tree lists every folder beside each
// folder on the way, and a temporary folder that other runs have filled with thousands of folders makes the tree's
// own listing, not the dialog, what the typing waits for.
const QString &dialogFolder()
{
    static const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/tvxl-bench-dialog");
    return folder;
}

const QString &folderOf2000()
{
    static const QString folder = [] {
        const QString path = dialogFolder() + QStringLiteral("/open-dialog-2000");
        QDir().mkpath(path);
        for (int i = 0; i < 2000; ++i) {
            const char *ext[] = {".tif", ".pdf", ".dwg", ".dxf", ".cal"};
            QFile f(path + QStringLiteral("/sheet %1%2").arg(i, 4, 10, QChar(u'0')).arg(QLatin1String(ext[i % 5])));
            if (!f.exists() && f.open(QIODevice::WriteOnly))
                f.write("x");
        }
        return path;
    }();
    return folder;
}

const QString &largeSheetFolder()
{
    static const QString folder = [] {
        const QString sheet = tvxlfixtures::LargeSheetG4(benchFolder());
        const QString path = dialogFolder() + QStringLiteral("/open-dialog-large");
        QDir().mkpath(path);
        QFile::link(sheet, path + QStringLiteral("/large sheet.tif"));
        return path;
    }();
    return folder;
}

template <class F> bool waitFor(F condition, int timeoutMs = 20000)
{
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

bool listComplete(TdlgShellOpenAdv &dlg, const QString &folder, int rows)
{
    QFileSystemModel *model = dlg.JamShellList1->Model();
    const QModelIndex root = model->index(folder);
    return dlg.JamShellList1->Path() == folder && model->rowCount(root) >= rows && !model->canFetchMore(root);
}

void BM_ListOf2000Files(benchmark::State &state)
{
    const QString folder = folderOf2000();
    for (auto _ : state) {
        state.PauseTiming();
        auto dlg = std::make_unique<TdlgShellOpenAdv>();
        dlg->SetFilter(QStringLiteral("All |*.*|"));
        dlg->SetInitialPath(folder);
        state.ResumeTiming();
        dlg->show();
        if (!waitFor([&] { return listComplete(*dlg, folder, 2000); }))
            state.SkipWithError("the list did not fill");
        dlg->JamShellList1->View()->viewport()->repaint();
        state.PauseTiming();
        dlg.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ListOf2000Files)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

qint64 threadCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Times a key from the moment it is posted until the edit receives it.
class KeyLatency : public QObject
{
public:
    QElapsedTimer clock;
    qint64 posted = -1;
    qint64 postedCpu = 0;
    qint64 worst = 0;
    qint64 worstCpu = 0; // the GUI thread's CPU time within the worst gap

    void Post()
    {
        posted = clock.nsecsElapsed();
        postedCpu = threadCpuNs();
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && posted >= 0) {
            const qint64 gap = clock.nsecsElapsed() - posted;
            if (gap > worst) {
                worst = gap;
                worstCpu = threadCpuNs() - postedCpu;
            }
            posted = -1;
        }
        return false;
    }
};

void BM_TypingWhileThePreviewRuns(benchmark::State &state)
{
    const QString folder = largeSheetFolder();
    double worstMs = 0, worstCpuMs = 0;
    for (auto _ : state) {
        TdlgShellOpenAdv dlg;
        dlg.SetFilter(QStringLiteral("All |*.*|"));
        dlg.SetInitialPath(folder);
        dlg.show();
        if (!waitFor([&] { return listComplete(dlg, folder, 1); })) {
            state.SkipWithError("the list did not fill");
            break;
        }
        QAbstractItemView *view = dlg.JamShellList1->View();
        const QModelIndex sheet = dlg.JamShellList1->Model()->index(folder + QStringLiteral("/large sheet.tif"));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(sheet).center());
        dlg.FilenameEd->setFocus();
        KeyLatency latency;
        latency.clock.start();
        dlg.FilenameEd->installEventFilter(&latency);
        const QString typed = QStringLiteral("sheet name typed 20");
        for (int i = 0; i < 20; ++i) {
            const QChar c = i < typed.size() ? typed[i] : QChar(u'x');
            latency.Post();
            QCoreApplication::postEvent(dlg.FilenameEd, new QKeyEvent(QEvent::KeyPress, 0, Qt::NoModifier, c));
            QCoreApplication::postEvent(dlg.FilenameEd, new QKeyEvent(QEvent::KeyRelease, 0, Qt::NoModifier, c));
            QElapsedTimer pause;
            pause.start();
            while (pause.elapsed() < 30)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            if (i == 19 && dlg.PreviewPending())
                state.SkipWithError("the preview did not arrive while typing");
        }
        if (!dlg.LeadImage()->isVisible())
            state.SkipWithError("the preview was not shown");
        if (latency.worst / 1e6 > worstMs) {
            worstMs = latency.worst / 1e6;
            worstCpuMs = latency.worstCpu / 1e6;
        }
    }
    state.counters["max_gap_ms"] = worstMs;
    state.counters["max_gap_cpu_ms"] = worstCpuMs;
}
BENCHMARK(BM_TypingWhileThePreviewRuns)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    return tvxlbench::RunInGuiApplication<QApplication>(argc, argv);
}
