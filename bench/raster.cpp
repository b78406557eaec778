// Raster drawings on the large sheet (36 x 48 in at 400 dpi, 14,400 x 19,200 pixels, G4 TIFF): loading it to a
// shown, fitted page against plain libtiff decoding of the same file, the memory the loaded page holds, one repaint
// of the viewer into a 1920 x 1080 drawing area at fit, 100 % and 400 %, and rotating the sheet.
#include "gui_main.h"
#include "fixtures/sample_plan.h"
#include "platform/imaging/imaging.h"
#include "viewers/lead_image.h"
#include "viewers/raster_viewer.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <tiffio.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

const QString &largeSheet()
{
    static const QString path = tvxlfixtures::LargeSheetG4(QDir::tempPath() + QStringLiteral("/tvxl-bench"));
    return path;
}

// Resident and peak resident memory of the process in bytes (/proc/self/status).
struct Memory
{
    qint64 Rss = 0;
    qint64 Peak = 0;
};
Memory memoryNow()
{
    Memory m;
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return m;
    for (const QByteArray &line : f.readAll().split('\n')) {
        const auto kb = [&line] { return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024; };
        if (line.startsWith("VmRSS:"))
            m.Rss = kb();
        else if (line.startsWith("VmHWM:"))
            m.Peak = kb();
    }
    return m;
}

// CPU time of the whole process (every thread) in seconds: what a paint costs whatever else the machine runs.
double processCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Starts a new peak: from here VmHWM counts only what comes.
void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// Plain libtiff: every strip of the file decoded into one buffer of 1-bit rows, nothing else.
bool decodeWithLibtiff(const QString &path, std::vector<uint8_t> &out)
{
    TIFF *tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tif)
        return false;
    const tstrip_t strips = TIFFNumberOfStrips(tif);
    const tmsize_t stripSize = TIFFStripSize(tif);
    out.assign(static_cast<size_t>(stripSize) * strips, 0);
    bool ok = true;
    for (tstrip_t s = 0; s < strips && ok; ++s)
        ok = TIFFReadEncodedStrip(tif, s, out.data() + static_cast<size_t>(s) * stripSize, stripSize) >= 0;
    TIFFClose(tif);
    return ok;
}

// Plain libtiff's decoding of the sheet, mean of three as for the load: wall-clock and process CPU seconds.
struct Cost
{
    double Wall = 0;
    double Cpu = 0;
};
Cost libtiffCost()
{
    static const Cost cost = [] {
        Cost sum;
        for (int i = 0; i < 3; ++i) {
            std::vector<uint8_t> buffer; // a fresh buffer, as a load has to allocate its page
            QElapsedTimer t;
            t.start();
            const double cpu0 = processCpuSeconds();
            if (!decodeWithLibtiff(largeSheet(), buffer))
                return Cost{};
            sum.Cpu += processCpuSeconds() - cpu0;
            sum.Wall += t.nsecsElapsed() / 1e9;
        }
        return Cost{sum.Wall / 3, sum.Cpu / 3};
    }();
    return cost;
}

void BM_LibtiffDecode(benchmark::State &state)
{
    std::vector<uint8_t> buffer;
    for (auto _ : state) {
        if (!decodeWithLibtiff(largeSheet(), buffer)) {
            state.SkipWithError("libtiff could not decode the sheet");
            return;
        }
        benchmark::DoNotOptimize(buffer.data());
    }
}

// A viewer with its drawing area exactly `size`, and the page image it shows.
struct ShownViewer
{
    explicit ShownViewer(QSize size)
    {
        viewer.SetLEADImage(&image);
        viewer.SetViewScrollBars(false);
        viewer.resize(size);
        viewer.show();
        QCoreApplication::processEvents();
        // Whatever the viewer keeps around its drawing area, the area itself gets the size asked for.
        const QSize box = viewer.PaintBox()->size();
        viewer.resize(viewer.size() + (size - box));
        QCoreApplication::processEvents();
    }
    bool load(const QString &path)
    {
        if (!image.LoadFile(path, 1))
            return false;
        image.UpdateDrawingBitmap();
        viewer.RestoreToFullSize();
        viewer.PaintBox()->repaint();
        return true;
    }
    TNXWLEADImage image;
    TNXWLEADViewer viewer;
};

// From the file to the page on screen, fitted: load, 8-bit page, fit and the first paint.
void BM_LoadToFittedPage(benchmark::State &state)
{
    const Cost plain = libtiffCost();
    double total = 0, totalCpu = 0;
    qint64 peakExtra = 0, held = 0, pageBytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QCoreApplication::processEvents();
        auto shown = std::make_unique<ShownViewer>(QSize(1920, 1080));
        const Memory before = memoryNow();
        resetPeak();
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        const double cpu0 = processCpuSeconds();
        if (!shown->load(largeSheet())) {
            state.SkipWithError("the sheet did not load");
            return;
        }
        total += t.nsecsElapsed() / 1e9;
        totalCpu += processCpuSeconds() - cpu0;
        state.PauseTiming();
        const Memory after = memoryNow();
        peakExtra = std::max(peakExtra, after.Peak - before.Rss);
        held = after.Rss - before.Rss;
        pageBytes = shown->image.DrawingBitmap().sizeInBytes();
        shown.reset();
        state.ResumeTiming();
    }
    const double n = static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["vs_libtiff"] = plain.Wall > 0 ? total / n / plain.Wall : 0;
    state.counters["libtiff_ms"] = plain.Wall * 1000;
    state.counters["cpu_vs_libtiff"] = plain.Cpu > 0 ? totalCpu / n / plain.Cpu : 0;
    state.counters["cpu_ms"] = totalCpu / n * 1000;
    state.counters["libtiff_cpu_ms"] = plain.Cpu * 1000;
    state.counters["page_MB"] = pageBytes / 1048576.0;
    state.counters["held_MB"] = held / 1048576.0;
    state.counters["peak_MB"] = peakExtra / 1048576.0;
}

// One repaint of the drawing area (page render into the back buffer and its showing) at fit, 100 % and 400 %.
void BM_Repaint(benchmark::State &state)
{
    static ShownViewer *shown = [] {
        auto *s = new ShownViewer(QSize(1920, 1080));
        if (!s->load(largeSheet()))
            return static_cast<ShownViewer *>(nullptr);
        return s;
    }();
    if (!shown) {
        state.SkipWithError("the sheet did not load");
        return;
    }
    const int percent = static_cast<int>(state.range(0));
    if (percent == 0) {
        shown->viewer.RestoreToFullSize();
    } else {
        // The middle of the sheet, where the plan is.
        shown->viewer.RestoreToFullSize();
        const QWidget *box = shown->viewer.PaintBox();
        shown->viewer.ZoomCenterScreen(box->width() / 2, box->height() / 2, percent);
    }
    shown->viewer.PaintBox()->repaint();
    const double cpu0 = processCpuSeconds();
    for (auto _ : state) {
        shown->viewer.InvalidateControl();
        shown->viewer.PaintBox()->repaint();
    }
    const double cpu = processCpuSeconds() - cpu0;
    state.counters["zoom_pct"] = shown->viewer.Scale();
    state.counters["all_threads_cpu_ms"] = cpu * 1000 / std::max<benchmark::IterationCount>(1, state.iterations());
}

// Rotation of the whole 8-bit sheet: a quarter turn and a free angle (1.5 degrees), on a fresh copy each time.
void BM_Rotate(benchmark::State &state)
{
    static imaging::Bitmap page = [] {
        imaging::Bitmap b;
        imaging::FileInfo info;
        if (imaging::LoadBitmap(largeSheet(), 8, 1, b, info) != imaging::code::Success)
            b.Free();
        else if (imaging::IsGreyScale(b) && b.BitsPerPixel() != 8)
            imaging::GreyScale(b, 8);
        return b;
    }();
    if (!page.IsAllocated()) {
        state.SkipWithError("the sheet did not load");
        return;
    }
    const int hundredths = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        imaging::Bitmap copy = page;
        copy.SetImage(page.Image().copy());
        state.ResumeTiming();
        if (imaging::Rotate(copy, hundredths, qRgb(255, 255, 255)) != imaging::code::Success) {
            state.SkipWithError("rotation failed");
            return;
        }
        benchmark::DoNotOptimize(copy.Image().constBits());
        state.PauseTiming();
        copy.Free();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_LibtiffDecode)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_LoadToFittedPage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
// 0 is the fitted view.
BENCHMARK(BM_Repaint)->Arg(0)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Rotate)->Arg(9000)->Arg(150)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

int main(int argc, char **argv)
{
    return tvxlbench::RunInGuiApplication<QApplication>(argc, argv, [] {
        if (!largeSheet().isEmpty())
            return true;
        std::fprintf(stderr, "raster bench: the large sheet could not be written\n");
        return false;
    });
}
