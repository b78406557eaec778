// Raster drawings on two large sheets (36 x 48 in at 400 dpi, 14,400 x 19,200 pixels, G4 TIFF): the project's
// sample plan, mostly paper, and a dense sheet of hatching, line work and text (about 6.8 MB of G4). For each: loading
// it to a shown, fitted page at 1920 x 1080 against plain libtiff decoding of the same file in the same run, the
// memory the loaded page holds, a real render of the page into a 1920 x 1080 back buffer at fit, 100 % and 400 %
// (every iteration paints the page's pixels again; nothing is blitted from a frame before), and rotating the sheet.
//
// `bench_raster --open <file>` opens one sheet to its first fitted frame and exits: run it under /usr/bin/time -v
// for the peak memory of an open.
#include "gui_main.h"
#include "paired.h"
#include "fixtures/dense_sheet.h"
#include "fixtures/sample_plan.h"
#include "platform/imaging/imaging.h"
#include "viewers/lead_image.h"
#include "viewers/raster_viewer.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>

#include <tiffio.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// 0: the project's sample sheet; 1: the dense sheet.
const QString &largeSheet(int which = 0)
{
    static const QString plain = tvxlfixtures::LargeSheetG4(QDir::tempPath() + QStringLiteral("/tvxl-bench"));
    static const QString dense = tvxlfixtures::DenseSheetG4(QDir::tempPath() + QStringLiteral("/tvxl-bench"));
    return which == 1 ? dense : plain;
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

// Plain libtiff's decoding of the sheet.
void BM_LibtiffDecode(benchmark::State &state)
{
    std::vector<uint8_t> buffer;
    for (auto _ : state) {
        if (!decodeWithLibtiff(largeSheet(static_cast<int>(state.range(0))), buffer)) {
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

// From the file to the page on screen, fitted: load, page, fit and the first paint, against plain libtiff's decoding
// of the same file. The two take turns at going first, one pair an iteration; the counters are the medians over
// the pairs.
void BM_LoadToFittedPage(benchmark::State &state)
{
    const int which = static_cast<int>(state.range(0));
    std::vector<double> walls, cpus, plainWalls, plainCpus;
    qint64 peakExtra = 0, held = 0, pageBytes = 0;
    bool anchorFirst = true;
    const auto anchor = [&] {
        std::vector<uint8_t> buffer;
        QElapsedTimer t;
        t.start();
        const double cpu0 = processCpuSeconds();
        if (!decodeWithLibtiff(largeSheet(which), buffer))
            return false;
        plainCpus.push_back(processCpuSeconds() - cpu0);
        plainWalls.push_back(t.nsecsElapsed() / 1e9);
        return true;
    };
    for (auto _ : state) {
        state.PauseTiming();
        if (anchorFirst && !anchor()) {
            state.SkipWithError("libtiff could not decode the sheet");
            return;
        }
        QCoreApplication::processEvents();
        auto shown = std::make_unique<ShownViewer>(QSize(1920, 1080));
        const Memory before = memoryNow();
        resetPeak();
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        const double cpu0 = processCpuSeconds();
        if (!shown->load(largeSheet(which))) {
            state.SkipWithError("the sheet did not load");
            return;
        }
        walls.push_back(t.nsecsElapsed() / 1e9);
        cpus.push_back(processCpuSeconds() - cpu0);
        state.PauseTiming();
        const Memory after = memoryNow();
        peakExtra = std::max(peakExtra, after.Peak - before.Rss);
        held = after.Rss - before.Rss;
        pageBytes = shown->image.DrawingBitmap().sizeInBytes();
        shown.reset();
        if (!anchorFirst && !anchor()) {
            state.SkipWithError("libtiff could not decode the sheet");
            return;
        }
        anchorFirst = !anchorFirst;
        state.ResumeTiming();
    }
    const double wall = tvxlbench::Median(walls), cpu = tvxlbench::Median(cpus);
    const double plainWall = tvxlbench::Median(plainWalls), plainCpu = tvxlbench::Median(plainCpus);
    state.counters["case_ms"] = wall * 1000;
    state.counters["libtiff_ms"] = plainWall * 1000;
    state.counters["vs_libtiff"] = plainWall > 0 ? wall / plainWall : 0;
    state.counters["cpu_ms"] = cpu * 1000;
    state.counters["libtiff_cpu_ms"] = plainCpu * 1000;
    state.counters["cpu_vs_libtiff"] = plainCpu > 0 ? cpu / plainCpu : 0;
    state.counters["page_MB"] = pageBytes / 1048576.0;
    state.counters["held_MB"] = held / 1048576.0;
    state.counters["peak_MB"] = peakExtra / 1048576.0;
}

// A real render of the page into a 1920 x 1080 back buffer at fit (0), 100 % and 400 % of the sheet's middle:
// the page image's own paint, as the viewer calls it for a frame, every iteration painting every pixel again. The
// reduced copy a zoom needs is built before timing, as the first frame at that zoom builds it.
void BM_Render(benchmark::State &state)
{
    const int which = static_cast<int>(state.range(0));
    const int percent = static_cast<int>(state.range(1));
    static TNXWLEADImage *images[2] = {nullptr, nullptr};
    if (!images[which]) {
        auto *image = new TNXWLEADImage;
        if (!image->LoadFile(largeSheet(which), 1)) {
            state.SkipWithError("the sheet did not load");
            return;
        }
        image->UpdateDrawingBitmap();
        images[which] = image;
    }
    TNXWLEADImage &image = *images[which];
    const QSize screen(1920, 1080);
    const int W = image.BitmapWidth(), H = image.BitmapHeight();
    TRect src, dest;
    if (percent == 0) {
        const double k = std::min(double(screen.width()) / W, double(screen.height()) / H);
        const int dw = static_cast<int>(W * k), dh = static_cast<int>(H * k);
        src = Rect(0, 0, W, H);
        dest = Rect((screen.width() - dw) / 2, (screen.height() - dh) / 2, (screen.width() + dw) / 2,
                    (screen.height() + dh) / 2);
    } else {
        const int sw = screen.width() * 100 / percent, sh = screen.height() * 100 / percent;
        src = Rect(W / 2 - sw / 2, H / 2 - sh / 2, W / 2 - sw / 2 + sw, H / 2 - sh / 2 + sh);
        dest = Rect(0, 0, screen.width(), screen.height());
    }
    QImage back(screen, QImage::Format_RGB32);
    {
        QPainter p(&back);
        image.PaintCanvas(p, src, dest, Rect(0, 0, screen.width(), screen.height()));
    }
    const double cpu0 = processCpuSeconds();
    for (auto _ : state) {
        QPainter p(&back);
        image.PaintCanvas(p, src, dest, Rect(0, 0, screen.width(), screen.height()));
        p.end();
        benchmark::DoNotOptimize(back.constBits());
    }
    const double cpu = processCpuSeconds() - cpu0;
    state.counters["all_threads_cpu_ms"] = cpu * 1000 / std::max<benchmark::IterationCount>(1, state.iterations());
    state.counters["display_MB"] = image.MemoryUsed() / 1048576.0;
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

// Sheets: 0 the sample plan, 1 the dense sheet.
BENCHMARK(BM_LibtiffDecode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
// Nine pairs at least: one load swings with the machine, the median of nine much less.
BENCHMARK(BM_LoadToFittedPage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(11);
// Sheet, zoom percent (0 is the fitted view).
BENCHMARK(BM_Render)
    ->ArgsProduct({{0, 1}, {0, 100, 400}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_Rotate)->Arg(9000)->Arg(150)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// Opens one sheet to its first fitted frame at 1920 x 1080 and reports what the page image holds; the peak memory
// of the whole process is what /usr/bin/time -v says.
int openOnly(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ShownViewer shown(QSize(1920, 1080));
    QElapsedTimer t;
    t.start();
    if (!shown.load(QString::fromLocal8Bit(argv[2])))
        return 1;
    std::printf("open to first fitted frame: %.1f ms; page image holds %.1f MB\n", t.nsecsElapsed() / 1e6,
                shown.image.MemoryUsed() / 1048576.0);
    return 0;
}

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--open") == 0)
        return openOnly(argc, argv);
    return tvxlbench::RunInGuiApplication<QApplication>(argc, argv, [] {
        if (!largeSheet(0).isEmpty() && !largeSheet(1).isEmpty())
            return true;
        std::fprintf(stderr, "raster bench: the large sheet could not be written\n");
        return false;
    });
}
