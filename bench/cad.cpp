// The CAD layer on a drawing of about a million entities: the sample plan repeated over a grid, written once by
// ezdxf into the temporary folder (cad_grid.h). Parsing is timed against a loop that only splits the same bytes
// into group-code and value pairs, reading every number: the parse on one thread and in pieces on several threads,
// and the open up to the first fitted frame, against the same split, by turns in the same run; ezdxf's own readfile
// as a case of its own (it takes minutes); memory as the peak of the process's anonymous memory during the load
// against the file's size; painting into a 1920 x 1080 image at fit, 4x and 32x; and the CAD view's wheel steps and
// pans at those zooms, each against a direct render of the view it shows, by turns in the same run. The view's steps
// with the tiles rendered ahead between them (outside the timing) are one row; wheel notches back to back, with no
// idle time between them and everything the view does timed, another; the first fitted frame with the spatial index
// already built one, and with its build inside the timing (as a freshly opened drawing gets it) another.
#include "platform/cad/dxf_stream.h"
#include "platform/cad/load.h"
#include "platform/cad/render.h"
#include "viewers/cad_view.h"

#include "fixtures/sample_plan_dxf.h"

#include "cad_grid.h"
#include "gui_main.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <thread>

#include <time.h>

namespace {

QString gGrid;
double gEzdxfSeconds = 0;

const char *kGridScript = R"PY(
import sys, ezdxf
src = ezdxf.readfile(sys.argv[1])
doc = ezdxf.new('R2000')
doc.units = src.units
for layer in src.layers:
    if layer.dxf.name not in doc.layers:
        doc.layers.add(layer.dxf.name, color=layer.color)
ents = list(src.modelspace())
msp = doc.modelspace()
target = int(sys.argv[3])
per = len(ents)
side = int((target / per) ** 0.5) + 1
made = 0
for row in range(side):
    for col in range(side):
        if made >= target:
            break
        dx, dy = col * 1200.0, row * 800.0
        for e in ents:
            c = e.copy()
            c.translate(dx, dy, 0)
            msp.add_entity(c)
            made += 1
doc.saveas(sys.argv[2])
print(made)
)PY";

const char *kReadScript = R"PY(
import sys, time, ezdxf
t = time.perf_counter()
doc = ezdxf.readfile(sys.argv[1])
n = len(doc.modelspace())
print(time.perf_counter() - t, n)
)PY";

bool PrepareGrid()
{
    const QString folder = tvxlbench::CadGridFolder();
    QDir().mkpath(folder);
    gGrid = tvxlbench::CadGridPath();
    if (QFileInfo::exists(gGrid))
        return true;
    const QString plan = folder + QStringLiteral("/plan.dxf");
    QFile f(plan);
    if (!f.open(QIODevice::WriteOnly) || f.write(tvxlfixtures::SamplePlanDxf()) < 0)
        return false;
    f.close();
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"), QString::fromLatin1(kGridScript), plan, gGrid, QStringLiteral("1000000")});
    if (!p.waitForFinished(-1) || p.exitCode() != 0) {
        std::fprintf(stderr, "cad bench: ezdxf could not write the grid (python3-ezdxf installed?): %s\n",
                     p.readAllStandardError().constData());
        return false;
    }
    return QFileInfo::exists(gGrid);
}

double EzdxfReadSeconds()
{
    if (gEzdxfSeconds > 0)
        return gEzdxfSeconds;
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(kReadScript), gGrid});
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        return 0;
    gEzdxfSeconds = QString::fromLatin1(p.readAllStandardOutput()).section(QLatin1Char(' '), 0, 0).toDouble();
    return gEzdxfSeconds;
}

// The floor under any DXF parse: every pair found, its code read, and its value read as the code's type says
// (numbers through from_chars, texts left where they are), nothing else.
size_t SplitPairs(const char *data, size_t size)
{
    const char *p = data, *end = data + size;
    size_t pairs = 0;
    double sum = 0;
    while (p < end) {
        const char *nl = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
        if (!nl)
            break;
        const char *c = p;
        while (c < nl && *c == ' ')
            ++c;
        int code = 0;
        std::from_chars(c, nl, code);
        const char *value = nl + 1;
        const char *v = static_cast<const char *>(std::memchr(value, '\n', size_t(end - value)));
        const char *valueEnd = v ? v : end;
        while (value < valueEnd && *value == ' ')
            ++value;
        // Group codes 10-59, 110-149, 210-239, 1010-1059: floating point; 60-99, 160-179, 270-299, 370-389,
        // 400-409, 420-429, 440-459, 1060-1071: integers; the rest texts.
        const bool real = (code >= 10 && code < 60) || (code >= 110 && code < 150) || (code >= 210 && code < 240) ||
                          (code >= 1010 && code < 1060);
        const bool integer = (code >= 60 && code < 100) || (code >= 160 && code < 180) || (code >= 270 && code < 300) ||
                             (code >= 370 && code < 390) || (code >= 400 && code < 410) || (code >= 420 && code < 430) ||
                             (code >= 440 && code < 460) || (code >= 1060 && code < 1072);
        if (real) {
            double d = 0;
            std::from_chars(value, valueEnd, d);
            sum += d;
        } else if (integer) {
            long long n = 0;
            std::from_chars(value, valueEnd, n);
            sum += double(n);
        }
        p = v ? v + 1 : end;
        pairs += size_t(code >= 0);
    }
    benchmark::DoNotOptimize(sum);
    return pairs;
}

long RssAnonKb()
{
    std::ifstream in("/proc/self/status");
    std::string key;
    long value = 0;
    while (in >> key) {
        if (key == "RssAnon:") {
            in >> value;
            return value;
        }
        in.ignore(1 << 12, '\n');
    }
    return 0;
}

double ThreadCpuNow()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double ProcessCpuNow()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// CPU time of this thread (the kernel's share, page faults included): on a machine shared with other work the
// anchors and the measured step are then compared on what each costs, not on when the scheduler let it run.
template <class F> double Seconds(F &&f)
{
    const double t = ThreadCpuNow();
    f();
    return ThreadCpuNow() - t;
}

// The source rectangle that shows the whole of `d` in 1920 x 1080 with its aspect kept, zoomed about its centre.
TFRect FitView(const cad::TCADDrawing &d, double zoom, double panPixels = 0)
{
    const TFRect ext = d.Extents();
    const double w = ext.Right - ext.Left, h = ext.Top - ext.Bottom;
    const double unitsPerPixel = std::max(w / 1920, h / 1080) / zoom;
    const double cx = (ext.Left + ext.Right) / 2 + panPixels * unitsPerPixel, cy = (ext.Top + ext.Bottom) / 2;
    TFRect r;
    r.Left = cx - 960 * unitsPerPixel, r.Right = cx + 960 * unitsPerPixel;
    r.Bottom = cy - 540 * unitsPerPixel, r.Top = cy + 540 * unitsPerPixel;
    return r;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// CPU and wall times of runs of one step.
struct TTimes
{
    std::vector<double> Cpu, Wall;
    // process: the CPU time of every thread, else of this one.
    template <class F> void Add(bool process, F &&fn)
    {
        const auto w0 = std::chrono::steady_clock::now();
        const double c0 = process ? ProcessCpuNow() : ThreadCpuNow();
        fn();
        Cpu.push_back((process ? ProcessCpuNow() : ThreadCpuNow()) - c0);
        Wall.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count());
    }
};

void BM_ParseGrid(benchmark::State &state)
{
    const qint64 fileSize = QFileInfo(gGrid).size();
    size_t entities = 0;
    for (auto _ : state) {
        const cad::TDrawingPtr d = cad::Load(gGrid);
        entities = d->Blocks[size_t(d->Layouts[0].Block)].Entities.size();
        benchmark::DoNotOptimize(d.get());
    }
    state.counters["entities"] = double(entities);
    state.counters["file_MB"] = double(fileSize) / 1e6;
    state.SetBytesProcessed(int64_t(state.iterations()) * fileSize);

    // Anchors in the same run, by turns, medians: the bare pair split over the same (mapped) bytes; the parse on
    // one thread; the parse with the entity section read in pieces on several threads; the open up to the first
    // fitted frame (parse in pieces, spatial index, render into a 1920 x 1080 image), and the same open with the
    // frame drawn by the CAD view as the program shows it. One-thread work is timed in this thread's CPU time and
    // wall time; work on several threads in the process's CPU time (all threads: what the machine pays) and in
    // wall time (what the user waits). A drawing is freed outside the timings: that is paid when it is closed,
    // not when it opens.
    QFile f(gGrid);
    f.open(QIODevice::ReadOnly);
    const char *bytes = reinterpret_cast<const char *>(f.map(0, fileSize));
    TTimes split, parseOne, parse, open, openView;
    QImage img(1920, 1080, QImage::Format_RGB32);
    cad::TLoadOptions oneThread;
    oneThread.ParallelPieceBytes = 0;
    // The CAD view as the program shows an opened drawing: 1920 x 1080, shown before the timing.
    TNXWCustomNav nav;
    nav.resize(1920, 1080);
    nav.show();
    for (int i = 0; i < 500 && !(nav.windowHandle() && nav.windowHandle()->isExposed()); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    for (int i = 0; i < 5; ++i) {
        split.Add(false, [&] { benchmark::DoNotOptimize(SplitPairs(bytes, size_t(fileSize))); });
        cad::TDrawingPtr kept;
        parseOne.Add(false, [&] { kept = cad::Load(gGrid, oneThread); });
        kept.reset();
        parse.Add(true, [&] { kept = cad::Load(gGrid); });
        kept.reset();
        open.Add(true, [&] {
            kept = cad::Load(gGrid);
            QPainter p(&img);
            cad::DrawRect(p, *kept, FitView(*kept, 1), QRectF(0, 0, 1920, 1080));
        });
        kept.reset();
        // The same open with the first frame as the view draws it: its tiles on several threads.
        openView.Add(true, [&] {
            kept = cad::Load(gGrid);
            nav.SetDrawing(kept);
            nav.FitToSize();
            nav.repaint();
        });
        nav.SetDrawing(nullptr);
        kept.reset();
    }
    state.counters["split_s"] = Median(split.Wall);
    state.counters["parse_one_thread_s"] = Median(parseOne.Wall);
    state.counters["parse_wall_s"] = Median(parse.Wall);
    state.counters["parse_cpu_s"] = Median(parse.Cpu);
    state.counters["open_wall_s"] = Median(open.Wall);
    state.counters["open_cpu_s"] = Median(open.Cpu);
    state.counters["parse_one_thread_over_split"] = Median(parseOne.Cpu) / Median(split.Cpu);
    state.counters["parse_wall_over_split"] = Median(parse.Wall) / Median(split.Wall);
    state.counters["open_wall_over_split"] = Median(open.Wall) / Median(split.Wall);
    state.counters["open_cpu_over_split"] = Median(open.Cpu) / Median(split.Cpu);
    state.counters["open_view_wall_s"] = Median(openView.Wall);
    state.counters["open_view_wall_over_split"] = Median(openView.Wall) / Median(split.Wall);
    state.counters["open_view_cpu_over_split"] = Median(openView.Cpu) / Median(split.Cpu);

    // Peak anonymous memory while loading, sampled every millisecond, against the file's size.
    const long before = RssAnonKb();
    std::atomic<bool> done{false};
    std::atomic<long> peak{before};
    std::thread sampler([&] {
        while (!done) {
            peak = std::max(peak.load(), RssAnonKb());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    {
        const cad::TDrawingPtr d = cad::Load(gGrid);
        peak = std::max(peak.load(), RssAnonKb());
        done = true;
        sampler.join();
    }
    state.counters["peak_MB"] = double(peak - before) / 1024;
    state.counters["peak_over_file"] = double(peak - before) * 1024 / double(fileSize);
}
BENCHMARK(BM_ParseGrid)->Unit(benchmark::kMillisecond)->Iterations(1);

// ezdxf's readfile of the same file against our parse, in the same run (minutes: filter it out while iterating).
void BM_EzdxfAnchor(benchmark::State &state)
{
    double parse = 0;
    for (auto _ : state) {
        const auto t = std::chrono::steady_clock::now();
        const cad::TDrawingPtr d = cad::Load(gGrid);
        parse = std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
    }
    const double ezdxf = EzdxfReadSeconds();
    state.counters["parse_s"] = parse;
    state.counters["ezdxf_s"] = ezdxf;
    state.counters["ezdxf_over_parse"] = ezdxf / parse;
}
BENCHMARK(BM_EzdxfAnchor)->Unit(benchmark::kMillisecond)->Iterations(1);

const cad::TDrawingPtr &Grid()
{
    static const cad::TDrawingPtr d = cad::Load(gGrid);
    return d;
}

TFRect View(double zoom, double panPixels = 0)
{
    return FitView(*Grid(), zoom, panPixels);
}

void Paint(QImage &img, const TFRect &source)
{
    QPainter p(&img);
    cad::DrawRect(p, *Grid(), source, QRectF(0, 0, 1920, 1080));
}

void BM_FirstFittedPaint(benchmark::State &state)
{
    QImage img(1920, 1080, QImage::Format_RGB32);
    for (auto _ : state) {
        state.PauseTiming();
        Grid()->Invalidate(); // the first paint builds the spatial index
        state.ResumeTiming();
        Paint(img, View(1));
    }
}
BENCHMARK(BM_FirstFittedPaint)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ZoomStep(benchmark::State &state)
{
    const double zoom = double(state.range(0));
    QImage img(1920, 1080, QImage::Format_RGB32);
    Paint(img, View(zoom)); // the index exists; frames after the first are what a user waits for
    bool in = true;
    for (auto _ : state) {
        Paint(img, View(in ? zoom * 1.2 : zoom));
        in = !in;
    }
}
BENCHMARK(BM_ZoomStep)->Arg(1)->Arg(4)->Arg(32)->Unit(benchmark::kMillisecond);

void BM_Pan40(benchmark::State &state)
{
    const double zoom = double(state.range(0));
    QImage img(1920, 1080, QImage::Format_RGB32);
    Paint(img, View(zoom));
    bool right = true;
    for (auto _ : state) {
        Paint(img, View(zoom, right ? 40 : 0)); // back and forth, so that every frame shows as much drawing
        right = !right;
    }
}
BENCHMARK(BM_Pan40)->Arg(1)->Arg(4)->Arg(32)->Unit(benchmark::kMillisecond);

// The CAD view as a user meets it: 1920 x 1080, fitted, then zoomed by wheel notches to the zoom asked for.
struct TShownView
{
    // zoom 0: shown with the drawing, neither fitted nor painted.
    explicit TShownView(double zoom)
    {
        nav.resize(1920, 1080);
        nav.show();
        // Painted only once the platform exposes the window.
        for (int i = 0; i < 500 && !(nav.windowHandle() && nav.windowHandle()->isExposed()); ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        nav.SetDrawing(Grid());
        if (zoom <= 0)
            return;
        nav.FitToSize();
        nav.repaint();
        while (nav.Scale() < nav.FInitScale * zoom / 1.01) {
            nav.WheelNotch(true, {}, QPointF(960, 540));
            nav.repaint();
        }
        nav.FinishRenderingAhead();
    }
    // Client area in drawing units, as the renderer takes it.
    TFRect Source() const
    {
        const TFPoint tl = nav.ScreenToDrawing(QPointF(0, 0)), br = nav.ScreenToDrawing(QPointF(1920, 1080));
        return TFRect{tl.X, tl.Y, 0, br.X, br.Y, 0};
    }
    TNXWCustomNav nav;
};

// One step (what `step` does, then the frame shown), timed in process CPU (the view renders missing tiles on
// several threads) and wall time; then, untimed by the iteration, the tiles rendered ahead for the next step and a
// direct render of the same view (the anchor).
template <class Step> void RunViewSteps(benchmark::State &state, Step &&step)
{
    TShownView view(double(state.range(0)));
    QImage direct(1920, 1080, QImage::Format_RGB32);
    std::vector<double> cpu, wall, ahead, anchor;
    const uint64_t rendersBefore = view.nav.RenderCount();
    int n = 0;
    for (auto _ : state) {
        const double c0 = ProcessCpuNow();
        const auto w0 = std::chrono::steady_clock::now();
        step(view.nav, n++);
        view.nav.repaint();
        wall.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count());
        cpu.push_back(ProcessCpuNow() - c0);
        state.PauseTiming();
        const double a0 = ProcessCpuNow();
        view.nav.FinishRenderingAhead();
        ahead.push_back(ProcessCpuNow() - a0);
        anchor.push_back(Seconds([&] {
            QPainter p(&direct);
            cad::DrawRect(p, *Grid(), view.Source(), QRectF(0, 0, 1920, 1080));
        }));
        state.ResumeTiming();
    }
    state.counters["step_cpu_ms"] = Median(cpu) * 1e3;
    state.counters["step_wall_ms"] = Median(wall) * 1e3;
    state.counters["ahead_cpu_ms"] = Median(ahead) * 1e3;
    state.counters["direct_ms"] = Median(anchor) * 1e3;
    state.counters["step_over_direct"] = Median(cpu) / Median(anchor);
    state.counters["steps_rendering"] = double(view.nav.RenderCount() - rendersBefore);
}

// The view's first frame at fit, made of tiles on several threads, against a direct render of the same view on one
// thread: process CPU, what the tiles cost over one render, and wall time. With `indexIncluded` the spatial index is
// built by the frame inside the timing, as a freshly opened drawing gets it, and by the direct render too.
void RunFirstFrame(benchmark::State &state, bool indexIncluded)
{
    std::vector<double> cpu, wall, anchor, anchorWall;
    QImage direct(1920, 1080, QImage::Format_RGB32);
    for (auto _ : state) {
        state.PauseTiming();
        auto view = std::make_unique<TShownView>(0.0); // shown, not yet fitted
        view->nav.InvalidateDrawing();
        view->nav.FitToSize();
        if (indexIncluded)
            Grid()->Invalidate(); // the index goes with it
        state.ResumeTiming();
        const double c0 = ProcessCpuNow();
        const auto w0 = std::chrono::steady_clock::now();
        view->nav.repaint();
        wall.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count());
        cpu.push_back(ProcessCpuNow() - c0);
        state.PauseTiming();
        if (indexIncluded)
            Grid()->Invalidate();
        const auto a0 = std::chrono::steady_clock::now();
        anchor.push_back(Seconds([&] {
            QPainter p(&direct);
            cad::DrawRect(p, *Grid(), view->Source(), QRectF(0, 0, 1920, 1080));
        }));
        anchorWall.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - a0).count());
        view.reset();
        state.ResumeTiming();
    }
    state.counters["frame_cpu_ms"] = Median(cpu) * 1e3;
    state.counters["frame_wall_ms"] = Median(wall) * 1e3;
    state.counters["direct_ms"] = Median(anchor) * 1e3;
    state.counters["direct_wall_ms"] = Median(anchorWall) * 1e3;
    state.counters["cpu_over_direct"] = Median(cpu) / Median(anchor);
    state.counters["wall_over_direct"] = Median(wall) / Median(anchorWall);
}

void BM_ViewFirstFrame(benchmark::State &state)
{
    RunFirstFrame(state, false);
}
BENCHMARK(BM_ViewFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ViewFirstFrameIndexIncluded(benchmark::State &state)
{
    RunFirstFrame(state, true);
}
BENCHMARK(BM_ViewFirstFrameIndexIncluded)->Unit(benchmark::kMillisecond)->Iterations(5);

// Wheel notches in and out by turns, about points spread over the view.
void BM_ViewWheelStep(benchmark::State &state)
{
    static const QPointF kAt[] = {{960, 540}, {300, 200}, {1600, 900}, {1200, 300}};
    RunViewSteps(state, [](TNXWCustomNav &nav, int n) { nav.WheelNotch(n % 2 == 0, {}, kAt[(n / 2) % 4]); });
}
BENCHMARK(BM_ViewWheelStep)->Arg(1)->Arg(4)->Arg(32)->Unit(benchmark::kMillisecond)->Iterations(20);

// Wheel notches back to back from fit, as a fast wheel sends them: three in, three out, about points spread over the
// view, each shown at once, with no idle time between them for tiles to be rendered ahead. Everything the view does
// is timed. The anchor, by turns outside the timing, is a direct render of the view each notch shows. Argument 0
// turns the view's stand-in frame off: every notch renders its tiles before it shows, as the view did before.
void BM_ViewWheelBackToBack(benchmark::State &state)
{
    static const QPointF kAt[] = {{960, 540}, {300, 200}, {1600, 900}, {1200, 300}};
    TShownView view(1);
    if (state.range(0) == 0)
        view.nav.ProvisionalAbove = -1;
    QImage direct(1920, 1080, QImage::Format_RGB32);
    std::vector<double> cpu, wall, anchor;
    int n = 0;
    for (auto _ : state) {
        const double c0 = ProcessCpuNow();
        const auto w0 = std::chrono::steady_clock::now();
        view.nav.WheelNotch(n % 6 < 3, {}, kAt[(n / 6) % 4]);
        view.nav.repaint();
        wall.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count());
        cpu.push_back(ProcessCpuNow() - c0);
        ++n;
        state.PauseTiming();
        anchor.push_back(Seconds([&] {
            QPainter p(&direct);
            cad::DrawRect(p, *Grid(), view.Source(), QRectF(0, 0, 1920, 1080));
        }));
        state.ResumeTiming();
    }
    std::vector<double> sortedWall = wall;
    std::sort(sortedWall.begin(), sortedWall.end());
    state.counters["notch_wall_ms"] = Median(wall) * 1e3;
    state.counters["notch_wall_max_ms"] = sortedWall.back() * 1e3;
    state.counters["notch_cpu_ms"] = Median(cpu) * 1e3;
    state.counters["direct_ms"] = Median(anchor) * 1e3;
    state.counters["wall_over_direct"] = Median(wall) / Median(anchor);
}
BENCHMARK(BM_ViewWheelBackToBack)->ArgName("stand_in")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(24);

// A drag by 40 pixels a step, ten steps one way, ten back.
void BM_ViewPan40(benchmark::State &state)
{
    RunViewSteps(state, [](TNXWCustomNav &nav, int n) { nav.MovePictureRect2D(n % 20 < 10 ? -40 : 40, 0); });
}
BENCHMARK(BM_ViewPan40)->Arg(1)->Arg(4)->Arg(32)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char **argv)
{
    return tvxlbench::RunInGuiApplication<QApplication>(argc, argv, PrepareGrid);
}
