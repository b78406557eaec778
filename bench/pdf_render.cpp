// Drawing PDF pages, each case in turns with its anchor at the resolution the case really draws: the page image
// (automatic resolution) and our renderer against Qt PDF alone, the whole open of a file to its first shown frame
// (a process of its own, fitted into 1920 x 1080) against poppler's pdftoppm, on a sample plan sheet and a dense
// vector sheet; and the cost of switching a layer off and drawing the page again.
//
// `bench_pdf_render --first-frame <file>` is the process the open is timed with: it opens the file as the viewers
// do, draws the page image and paints the first fitted frame, prints the resolution the page's pixels were drawn at
// and exits. `bench_pdf_render --write-sheets <folder>` writes the sheets (sheet0.pdf, sheet1.pdf, sheet2.pdf) there.
#include "gui_main.h"
#include "paired.h"
#include "platform/pdf/pdf_renderer.h"
#include "platform/vcl/screen.h"
#include "viewers/vector_image.h"

#include "fixtures/pdf_writer.h"
#include "fixtures/sample_plan.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfDocumentRenderOptions>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

struct Sheet
{
    QByteArray Bytes;
    QString File;
    int Dpi = 0;
    QSize Frame;
    int Layer = 0; // object number of the group that holds the walls
};

enum SheetKind { kSamplePlan, kDense, kLayeredPlan };

// The sample plan sheet (36 x 24 in, written by Qt's PDF writer), a 36 x 48 in sheet of 300,000 line segments on
// two layers and a synthetic 36 x 24 in floor plan on two layers (walls; dimensions and text). Resolutions are the
// automatic ones of the page image: 216, 144 and 216 dpi.
Sheet makeSheet(SheetKind kind, const QString &folder)
{
    Sheet s;
    const bool dense = kind == kDense;
    s.Dpi = dense ? 144 : 216;
    s.Frame = dense ? QSize(36 * 144, 48 * 144) : QSize(36 * 216, 24 * 216);
    s.File = folder + QStringLiteral("/sheet%1.pdf").arg(int(kind));
    if (kind == kSamplePlan) {
        s.Bytes = tvxlfixtures::PlanPdf(36, 24);
    } else {
        tvxltest::PdfFixtureWriter w;
        const int walls = w.AddObject("<< /Type /OCG /Name (Walls) >>");
        const int notes = w.AddObject("<< /Type /OCG /Name (Notes) >>");
        const QByteArray content = dense ? "/OC /w BDC " + tvxltest::SegmentContent(300000) + " EMC"
                                         : "/OC /w BDC " + tvxltest::FloorPlanContent(260) +
                                               " EMC /OC /n BDC 0 0 1 RG 2 w 50 50 m 2500 1650 l S EMC";
        const QByteArray box = dense ? "0 0 2592 3456" : "0 0 2592 1728";
        w.AddPage(content, box,
                  "/Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> "
                  "/Properties << /w " + QByteArray::number(walls) + " 0 R /n " + QByteArray::number(notes) +
                      " 0 R >> >>");
        w.SetCatalogKeys("/OCProperties << /OCGs [" + QByteArray::number(walls) + " 0 R " +
                         QByteArray::number(notes) + " 0 R] /D << /Order [" + QByteArray::number(walls) + " 0 R " +
                         QByteArray::number(notes) + " 0 R] >> >>");
        s.Bytes = w.Finish();
        s.Layer = walls;
    }
    QFile f(s.File);
    if (f.open(QIODevice::WriteOnly))
        f.write(s.Bytes);
    return s;
}

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

const Sheet &sheet(int which)
{
    static const Sheet plan = makeSheet(kSamplePlan, folder().path());
    static const Sheet dense = makeSheet(kDense, folder().path());
    static const Sheet layered = makeSheet(kLayeredPlan, folder().path());
    return which == kDense ? dense : which == kLayeredPlan ? layered : plan;
}

// Qt PDF alone drawing the sheet's page into a bitmap of size.
struct QtPdfAnchor
{
    explicit QtPdfAnchor(const Sheet &s) : bytes(s.Bytes), buffer(&bytes)
    {
        buffer.open(QIODevice::ReadOnly);
        doc.load(&buffer);
    }
    void render(const QSize &size)
    {
        QImage img = doc.render(0, size);
        benchmark::DoNotOptimize(img.constBits());
    }
    QByteArray bytes;
    QBuffer buffer;
    QPdfDocument doc;
};

// The page's size in points.
QSizeF pagePoints(const Sheet &s)
{
    QtPdfAnchor a(s);
    return a.doc.pagePointSize(0);
}

// Our renderer against Qt PDF, both drawing the whole page at the sheet's resolution.
void BM_OurRenderer(benchmark::State &state)
{
    const Sheet &s = sheet(static_cast<int>(state.range(0)));
    PdfPageRenderer r;
    if (!r.Load(s.Bytes)) {
        state.SkipWithError("load failed");
        return;
    }
    QtPdfAnchor qt(s);
    tvxlbench::RunPaired(
        state,
        [&] {
            QImage img = r.Render(1, s.Dpi, s.Frame);
            benchmark::DoNotOptimize(img.constBits());
        },
        [&] { qt.render(s.Frame); });
    state.counters["Mpx"] = s.Frame.width() * double(s.Frame.height()) / 1e6;
}

// pdftoppm drawing the sheet's first page at dpi, a whole process as the open is; false when it failed.
bool pdftoppm(const QString &exe, const Sheet &s, double dpi)
{
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(exe, {QStringLiteral("-r"), QString::number(dpi, 'f', 3), QStringLiteral("-f"), QStringLiteral("1"),
                  QStringLiteral("-l"), QStringLiteral("1"), s.File});
    p.waitForFinished(-1);
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// One run of the open's process; its answer is the resolution the page's pixels were drawn at (0 when it failed).
double openProcess(const QString &self, const Sheet &s)
{
    QProcess p;
    p.start(self, {QStringLiteral("--first-frame"), s.File});
    p.waitForFinished(-1);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return 0;
    return QString::fromLatin1(p.readAllStandardOutput()).trimmed().toDouble();
}

// The whole open as a user waits for it: a process that starts, opens the file, draws the page and paints the first
// frame fitted into 1920 x 1080. In turns with it: pdftoppm at the resolution the open really draws the page's
// pixels at (anchor_ms) and at the resolution the fitted frame shows (shown_ms, the least the open needs). The
// counters are medians over the turns.
void BM_OpenToFirstFrame(benchmark::State &state)
{
    const Sheet &s = sheet(static_cast<int>(state.range(0)));
    const QString self = QCoreApplication::applicationFilePath();
    const QString exe = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (exe.isEmpty()) {
        state.SkipWithError("pdftoppm not installed");
        return;
    }
    const double drawnDpi = openProcess(self, s);
    if (drawnDpi <= 0) {
        state.SkipWithError("the open failed");
        return;
    }
    const QSizeF page = pagePoints(s);
    const double shownDpi = 72 * std::min(1920 / page.width(), 1080 / page.height());
    std::vector<double> cases, anchors, shown;
    int turn = 0;
    for (auto _ : state) {
        bool ok = true;
        double c = 0, a = 0, f = 0;
        for (int k = 0; k < 3; ++k) {
            switch ((turn + k) % 3) {
            case 0: c = tvxlbench::Seconds([&] { ok = openProcess(self, s) > 0 && ok; }); break;
            case 1: a = tvxlbench::Seconds([&] { ok = pdftoppm(exe, s, drawnDpi) && ok; }); break;
            default: f = tvxlbench::Seconds([&] { ok = pdftoppm(exe, s, shownDpi) && ok; }); break;
            }
        }
        ++turn;
        if (!ok) {
            state.SkipWithError("a process failed");
            return;
        }
        state.SetIterationTime(c);
        cases.push_back(c);
        anchors.push_back(a);
        shown.push_back(f);
    }
    const double mc = tvxlbench::Median(cases), ma = tvxlbench::Median(anchors), ms = tvxlbench::Median(shown);
    state.counters["case_ms"] = mc * 1000;
    state.counters["drawn_dpi"] = drawnDpi;
    state.counters["anchor_ms"] = ma * 1000;
    state.counters["vs_anchor"] = ma > 0 ? mc / ma : 0;
    state.counters["shown_dpi"] = shownDpi;
    state.counters["shown_ms"] = ms * 1000;
    state.counters["vs_shown"] = ms > 0 ? mc / ms : 0;
}

// One layer off, then the page drawn again (the edited copy is made each time, as after a click in the layer list).
void BM_LayerOffAndRender(benchmark::State &state)
{
    const Sheet &s = sheet(static_cast<int>(state.range(0)));
    PdfPageRenderer r;
    if (!r.Load(s.Bytes)) {
        state.SkipWithError("load failed");
        return;
    }
    for (auto _ : state) {
        r.SetLayerVisible(s.Layer, 0, false);
        QImage img = r.Render(1, s.Dpi, s.Frame);
        benchmark::DoNotOptimize(img.constBits());
        r.ResetLayers();
    }
}

// The sheet's first page opened in a page image as the viewers open it; false (the benchmark skipped) when it does
// not load.
bool openPageImage(benchmark::State &state, const Sheet &s, TNXWPDFLibrary &lib, TNXWVectorImage &image)
{
    image.SetQuickPDF(&lib);
    image.SetUsingPDFLibrary(true);
    if (!image.LoadPDFStream(s.Bytes, 1)) {
        state.SkipWithError("load failed");
        return false;
    }
    image.SetPage(1);
    return true;
}

// The page as the viewers get it on a 1920 x 1080 screen (the page image works out the resolution, 216 and 144 dpi
// here, and draws what is shown, the page fitted into the screen), against Qt PDF alone drawing the page at the
// resolution the page image really draws its pixels at. held_MB is all the page image holds afterwards.
void BM_PageImage(benchmark::State &state)
{
    const Sheet &s = sheet(static_cast<int>(state.range(0)));
    const TScreenOverride screen(TScreenInfo{QSize(1920, 1080), 96, QRect(0, 0, 1920, 1080)});
    TNXWPDFLibrary lib;
    TNXWVectorImage image;
    if (!openPageImage(state, s, lib, image))
        return;
    if (!image.QuickPDFToBitmap(true, false)) {
        state.SkipWithError("render failed");
        return;
    }
    const QSize drawn = image.DrawingBitmap().size();
    QtPdfAnchor qt(s);
    tvxlbench::RunPaired(
        state,
        [&] {
            image.UpdateDPI(0, 0); // the automatic resolution every time, as for a newly opened page
            if (!image.QuickPDFToBitmap(true, false))
                state.SkipWithError("render failed");
        },
        [&] { qt.render(drawn); });
    if (image.DPI() != s.Dpi)
        state.SkipWithError("unexpected resolution");
    state.counters["dpi"] = image.DPI();
    state.counters["drawn_dpi"] = image.RenderedDPI();
    state.counters["held_MB"] = image.MemoryUsed() / 1048576.0;
    state.counters["frame_MB"] = 1920 * 1080 * 4 / 1048576.0;
}

// A 1920 x 1080 frame of the page zoomed in to the page image's own resolution (the page's middle), drawn by the
// paint on request, against Qt PDF alone drawing the same part of the page at the same resolution.
void BM_PageImageZoomedFrame(benchmark::State &state)
{
    const Sheet &s = sheet(static_cast<int>(state.range(0)));
    const TScreenOverride screen(TScreenInfo{QSize(1920, 1080), 96, QRect(0, 0, 1920, 1080)});
    TNXWPDFLibrary lib;
    TNXWVectorImage image;
    if (!openPageImage(state, s, lib, image))
        return;
    if (!image.QuickPDFToBitmap(true, false)) {
        state.SkipWithError("render failed");
        return;
    }
    const int W = image.BitmapWidth(), H = image.BitmapHeight();
    const QRect view((W - 1920) / 2, (H - 1080) / 2, 1920, 1080);
    QImage back(1920, 1080, QImage::Format_RGB32);
    QtPdfAnchor qt(s);
    QPdfDocumentRenderOptions options;
    options.setScaledClipRect(view);
    options.setScaledSize(QSize(W, H));
    tvxlbench::RunPaired(
        state,
        [&] {
            QPainter p(&back);
            image.PaintCanvas(p, Rect(0, 0, W, H), Rect(-view.left(), -view.top(), W - view.left(), H - view.top()),
                              Rect(0, 0, 1920, 1080));
        },
        [&] {
            QImage img = qt.doc.render(0, view.size(), options);
            benchmark::DoNotOptimize(img.constBits());
        });
    state.counters["held_MB"] = image.MemoryUsed() / 1048576.0;
    state.counters["whole_page_drawn"] = image.BitmapHdl().IsExpanded() ? 1 : 0;
}

// The layer list's click: one layer off (the page drawn from an edited copy), through the page image.
void BM_PageImageLayerOff(benchmark::State &state)
{
    const Sheet &s = sheet(static_cast<int>(state.range(0)));
    TNXWPDFLibrary lib;
    TNXWVectorImage image;
    if (!openPageImage(state, s, lib, image))
        return;
    image.QuickPDFToBitmap(true, false);
    const int walls = image.GetPDFOCGItemID(1);
    for (auto _ : state) {
        image.SetPDFPaintInhibit(true);
        image.setLayerVisible(walls, false);
        image.SetPDFPaintInhibit(false); // draws the page again
        state.PauseTiming();
        image.setLayerVisible(walls, true);
        state.ResumeTiming();
    }
}

} // namespace

// 0: sample plan 36 x 24 in at 216 dpi; 1: dense 36 x 48 in at 144 dpi; 2: layered floor plan 36 x 24 in at 216 dpi.
BENCHMARK(BM_PageImage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);
BENCHMARK(BM_PageImageZoomedFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);
BENCHMARK(BM_OurRenderer)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_OpenToFirstFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(9);
BENCHMARK(BM_LayerOffAndRender)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PageImageLayerOff)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The process BM_OpenToFirstFrame times.
int firstFrame(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const TScreenOverride fullHD(TScreenInfo{QSize(1920, 1080), 96, QRect(0, 0, 1920, 1080)});
    TNXWPDFLibrary lib;
    TNXWVectorImage image;
    image.SetQuickPDF(&lib);
    image.SetUsingPDFLibrary(true);
    if (!image.LoadPDFFile(QString::fromLocal8Bit(argv[2]), 1, -1))
        return 1;
    image.SetPage(1);
    if (!image.QuickPDFToBitmap(true, false))
        return 2;
    const QSize screen(1920, 1080);
    const int W = image.BitmapWidth(), H = image.BitmapHeight();
    const double k = std::min(double(screen.width()) / W, double(screen.height()) / H);
    QImage back(screen, QImage::Format_RGB32);
    QPainter p(&back);
    image.PaintCanvas(p, Rect(0, 0, W, H), Rect(0, 0, int(W * k), int(H * k)), Rect(0, 0, screen.width(), screen.height()));
    p.end();
    std::printf("%g\n", image.RenderedDPI());
    return 0;
}

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--first-frame") == 0)
        return firstFrame(argc, argv);
    // The sheets written into a folder, to time the open from outside against other programs.
    if (argc == 3 && std::strcmp(argv[1], "--write-sheets") == 0) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        for (SheetKind kind : {kSamplePlan, kDense, kLayeredPlan})
            makeSheet(kind, QString::fromLocal8Bit(argv[2]));
        return 0;
    }
    return tvxlbench::RunInGuiApplication<QApplication>(argc, argv);
}
