// Opening the takeoff window for a count on the large raster sheet (36 x 48 in at 400 dpi, 14,400 x 19,200 pixels,
// G4 TIFF) while the sheet waits in the window's drawing cache: from StartFunction to the first frame the viewer has
// painted, the window joined to the real open-drawing dialog by the control's wiring, its viewer 1920 x 1080. The
// window is left for a small plan between openings (outside the timing), which puts the sheet in the cache as the
// estimator's switching does. Against it, in the same run, the anchor: a repaint of the raster viewer at fit on the
// same sheet.
//
// A PDF sheet taken off in a running workbook: the 36 x 24 in sample plan sheet as a PDF file, from StartFunction to
// the first frame the viewer has painted, the sheet not in the window's cache (as on its first takeoff of the
// session: the library is loaded and the window made, the page is read and drawn), against poppler's pdftoppm
// drawing the same page as a whole process at the resolution the fitted frame shows, by turns in one run.
#include "gui_main.h"
#include "paired.h"

#include "control/takeoff_wiring.h"
#include "core/drawing_list.h"
#include "fixtures/sample_plan.h"
#include "takeoff/os_takeoff_multi.h"
#include "viewers/vector_viewer.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

namespace {

constexpr QSize kViewSize(1920, 1080);

using Clock = std::chrono::steady_clock;

// Ends the window's modal loop once the viewer has painted its first frame, and notes when that was.
class FirstFrame : public QObject
{
public:
    TfrmAdvOSTakeoffMulti *Window = nullptr;
    Clock::time_point Shown;
    bool Armed = false;

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (Armed && e->type() == QEvent::Paint) {
            Armed = false;
            // Runs after this paint event has been handled: the frame is on the paint box.
            QTimer::singleShot(0, this, [this] {
                Shown = Clock::now();
                Window->SetModalResult(mrCancel);
            });
        }
        return false;
    }
};

struct Opening
{
    QString Folder;
    TNXWDrawingListOS Drawings;
    std::unique_ptr<TTakeoffWiring> Wiring;
    TfrmAdvOSTakeoffMulti *Window = nullptr;
    FirstFrame Frame;
    QString SheetFile;
    int Sheet = -1, Other = -1;
    bool Ok = false;

    // WriteSheet writes the sheet into the folder and answers its file ("" when it could not).
    Opening(const QString &InFolder, const std::function<QString(const QString &)> &WriteSheet) : Folder(InFolder)
    {
        QDir().mkpath(Folder);
        const QString sheet = SheetFile = WriteSheet(Folder);
        const QString other = Folder + QStringLiteral("/small plan.tif");
        if (sheet.isEmpty() || !tvxlfixtures::WritePlanG4Tiff(other, 8, 6, 100))
            return;
        Wiring = std::make_unique<TTakeoffWiring>(nullptr, Folder + QStringLiteral("/takeoff_open.ini"));
        Window = new TfrmAdvOSTakeoffMulti;
        Wiring->WireWindow(*Window);
        Window->NXWDrawListOS1.SetDrawingList(&Drawings);
        Window->ScalePrompt = false;
        Window->resize(kViewSize + QSize(40, 300));
        Window->show();
        QCoreApplication::processEvents();
        TNXWAdvVectorViewer *v = Window->LEADViewer;
        Window->resize(Window->size() + kViewSize - v->PaintBox()->size());
        QCoreApplication::processEvents();

        Sheet = open(sheet);
        // The count the estimator takes off on the sheet: the current cell of the sheet's drawing.
        TNXWAdvDrawListN &dl = Window->NXWDrawListOS1;
        dl.DrawingList()->celllist()->newCellInfo(QStringLiteral("B2"));
        dl.DrawingList()->celllist()->SetTabletAction(taCount);
        Other = open(other);
        Window->hide();
        Frame.Window = Window;
        v->PaintBox()->installEventFilter(&Frame);
        Ok = Sheet >= 0 && Other >= 0 && Sheet != Other;
    }

    int open(const QString &file)
    {
        Window->SetDrawingIndex(-1);
        return Window->LoadDrawingFile(file, 1, false) ? Window->DrawingIndex() : -1;
    }

    // The small plan on screen, the sheet in the cache (Cached) or out of it, the sheet's count cell current: as the
    // estimator leaves the window after a takeoff on another drawing and picks the sheet's cell, or takes off on
    // the sheet for the first time in the session.
    bool leaveForTheOther(bool Cached)
    {
        TNXWAdvDrawListN &dl = Window->NXWDrawListOS1;
        dl.SetDrawingIndex(Other);
        if (!Window->EnsureDrawingLoaded(dl.FullDrawingFileName(), dl.Page()))
            return false;
        if (!Cached)
            Window->DrawingCache.DeleteEntry(SheetFile, 1);
        dl.SetDrawingIndex(Sheet);
        return (Window->DrawingCache.IsInCache(SheetFile, 1) >= 0) == Cached;
    }
};

Opening &opening()
{
    // Never freed: widgets must not outlive the application.
    static Opening *o = new Opening(QDir::tempPath() + QStringLiteral("/tvxl-bench"), tvxlfixtures::LargeSheetG4);
    return *o;
}

void BM_OpenForCountOnCachedSheet(benchmark::State &state)
{
    Opening &o = opening();
    if (!o.Ok) {
        state.SkipWithError("the sheet could not be opened and cached");
        return;
    }
    for (auto _ : state) {
        if (!o.leaveForTheOther(true)) {
            state.SkipWithError("the sheet is not in the cache");
            return;
        }
        o.Frame.Armed = true;
        const Clock::time_point start = Clock::now();
        o.Window->StartFunction(QStringLiteral("Count"), taCount);
        if (o.Frame.Armed || o.Window->LEADViewer->FullFileName() != o.SheetFile) {
            state.SkipWithError("the sheet was not shown");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(o.Frame.Shown - start).count());
    }
    state.counters["width"] = o.Window->LEADViewer->SizeX();
    state.counters["height"] = o.Window->LEADViewer->SizeY();
}

// The anchor: the raster viewer repainting the sheet at fit, in the same window.
void BM_RepaintAtFit(benchmark::State &state)
{
    Opening &o = opening();
    if (!o.Ok) {
        state.SkipWithError("the sheet could not be opened and cached");
        return;
    }
    TNXWAdvDrawListN &dl = o.Window->NXWDrawListOS1;
    dl.SetDrawingIndex(o.Sheet);
    o.Window->show();
    if (!o.Window->EnsureDrawingLoaded(dl.FullDrawingFileName(), dl.Page())) {
        state.SkipWithError("the sheet was not shown");
        return;
    }
    TNXWAdvVectorViewer *v = o.Window->LEADViewer;
    v->RestoreToFullSize();
    v->PaintBox()->repaint();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        v->InvalidateControl();
        v->PaintBox()->repaint();
    }
    o.Window->hide();
}

Opening &pdfOpening()
{
    static Opening *o = new Opening(QDir::tempPath() + QStringLiteral("/tvxl-bench-pdf"), [](const QString &Folder) {
        const QString file = Folder + QStringLiteral("/plan sheet.pdf");
        QFile f(file);
        return f.open(QIODevice::WriteOnly) && f.write(tvxlfixtures::PlanPdf(36, 24)) > 0 ? file : QString();
    });
    return *o;
}

void BM_PdfSheetTakeoffToFirstFrame(benchmark::State &state)
{
    Opening &o = pdfOpening();
    const QString exe = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (!o.Ok) {
        state.SkipWithError("the PDF sheet could not be opened");
        return;
    }
    if (exe.isEmpty()) {
        state.SkipWithError("pdftoppm not installed");
        return;
    }
    // The page fitted into the view: 36 x 24 in into 1920 x 1080 shows it at 45 dpi, less the view's margin.
    const QSize box = o.Window->LEADViewer->PaintBox()->size();
    const double shownDpi = std::min(box.width() / 36.0, box.height() / 24.0);
    bool ok = true;
    // The case is timed to its first frame, not to the window's closing: the turns are taken here, as RunPaired
    // takes them.
    const auto takeoff = [&] {
        ok = ok && o.leaveForTheOther(false);
        o.Frame.Armed = true;
        const Clock::time_point start = Clock::now();
        o.Window->StartFunction(QStringLiteral("Count"), taCount);
        ok = ok && !o.Frame.Armed && o.Window->LEADViewer->FullFileName() == o.SheetFile;
        return std::chrono::duration<double>(o.Frame.Shown - start).count();
    };
    const auto pdftoppm = [&] {
        return tvxlbench::Seconds([&] {
            QProcess p;
            p.setStandardOutputFile(QProcess::nullDevice());
            p.start(exe, {QStringLiteral("-r"), QString::number(shownDpi, 'f', 3), QStringLiteral("-f"),
                          QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"), o.SheetFile});
            p.waitForFinished(-1);
            ok = ok && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        });
    };
    std::vector<double> cases, anchors;
    bool anchorFirst = false;
    for (auto _ : state) {
        double c = 0, a = 0;
        if (anchorFirst) {
            a = pdftoppm();
            c = takeoff();
        } else {
            c = takeoff();
            a = pdftoppm();
        }
        anchorFirst = !anchorFirst;
        if (!ok) {
            state.SkipWithError("the sheet was not shown, or pdftoppm failed");
            return;
        }
        state.SetIterationTime(c);
        cases.push_back(c);
        anchors.push_back(a);
    }
    const double mc = tvxlbench::Median(cases), ma = tvxlbench::Median(anchors);
    state.counters["case_ms"] = mc * 1000;
    state.counters["anchor_ms"] = ma * 1000;
    state.counters["vs_anchor"] = ma > 0 ? mc / ma : 0;
    state.counters["shown_dpi"] = shownDpi;
}

} // namespace

BENCHMARK(BM_PdfSheetTakeoffToFirstFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(9);
BENCHMARK(BM_OpenForCountOnCachedSheet)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(BM_RepaintAtFit)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    return tvxlbench::RunInGuiApplication<QApplication>(argc, argv);
}
