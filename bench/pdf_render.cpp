// Drawing PDF pages: the page image (automatic resolution, drawn at half of it and stretched), our renderer and the
// whole open of a file to its first shown frame (a process of its own, fitted into 1920 x 1080) against Qt PDF alone
// and poppler's pdftoppm at the same resolution, in one run, on a sample plan sheet and a dense vector sheet; and
// the cost of switching a layer off and drawing the page again.
//
// `bench_pdf_render --first-frame <file>` is the process the open is timed with: it opens the file as the viewers
// do, draws the page image and paints the first fitted frame, then exits.
#include "gui_main.h"
#include "platform/pdf/pdf_renderer.h"
#include "viewers/vector_image.h"

#include "fixtures/pdf_writer.h"
#include "fixtures/sample_plan.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QPainter>
#include <QPdfDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cmath>
#include <cstring>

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

void BM_OurRenderer(benchmark::State &state)
{
    const Sheet &s = sheet(static_cast<int>(state.range(0)));
    PdfPageRenderer r;
    if (!r.Load(s.Bytes)) {
        state.SkipWithError("load failed");
        return;
    }
    for (auto _ : state) {
        QImage img = r.Render(1, s.Dpi, s.Frame);
        benchmark::DoNotOptimize(img.constBits());
    }
    state.counters["Mpx"] = s.Frame.width() * double(s.Frame.height()) / 1e6;
}

void BM_QtPdfAlone(benchmark::State &state)
{
    const Sheet &s = sheet(static_cast<int>(state.range(0)));
    QByteArray bytes = s.Bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument doc;
    doc.load(&buffer);
    for (auto _ : state) {
        QImage img = doc.render(0, s.Frame);
        benchmark::DoNotOptimize(img.constBits());
    }
}

void BM_Pdftoppm(benchmark::State &state)
{
    const Sheet &s = sheet(static_cast<int>(state.range(0)));
    const QString exe = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (exe.isEmpty()) {
        state.SkipWithError("pdftoppm not installed");
        return;
    }
    for (auto _ : state) {
        QProcess p;
        p.setStandardOutputFile(QProcess::nullDevice());
        p.start(exe, {QStringLiteral("-r"), QString::number(s.Dpi), QStringLiteral("-f"), QStringLiteral("1"),
                      QStringLiteral("-l"), QStringLiteral("1"), s.File});
        p.waitForFinished(-1);
        if (p.exitCode() != 0)
            state.SkipWithError("pdftoppm failed");
    }
}

// The whole open as a user waits for it: a process that starts, opens the file, draws the page image and paints the
// first fitted frame at 1920 x 1080; the anchor is pdftoppm at the page image's resolution, also a whole process.
void BM_OpenToFirstFrame(benchmark::State &state)
{
    const Sheet &s = sheet(static_cast<int>(state.range(0)));
    const QString self = QCoreApplication::applicationFilePath();
    for (auto _ : state) {
        QProcess p;
        p.setStandardOutputFile(QProcess::nullDevice());
        p.start(self, {QStringLiteral("--first-frame"), s.File});
        p.waitForFinished(-1);
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            state.SkipWithError("the open failed");
    }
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

// The page as the viewers get it: the page image works out the resolution (216 and 144 dpi here), draws at half of
// it and stretches.
void BM_PageImage(benchmark::State &state)
{
    const Sheet &s = sheet(static_cast<int>(state.range(0)));
    TNXWPDFLibrary lib;
    TNXWVectorImage image;
    if (!openPageImage(state, s, lib, image))
        return;
    for (auto _ : state) {
        image.UpdateDPI(0, 0); // the automatic resolution every time, as for a newly opened page
        if (!image.QuickPDFToBitmap(true, false))
            state.SkipWithError("render failed");
    }
    if (image.DPI() != s.Dpi)
        state.SkipWithError("unexpected resolution");
    state.counters["dpi"] = image.DPI();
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
BENCHMARK(BM_PageImage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OurRenderer)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QtPdfAlone)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Pdftoppm)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenToFirstFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LayerOffAndRender)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PageImageLayerOff)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The process BM_OpenToFirstFrame times.
int firstFrame(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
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
    return 0;
}

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--first-frame") == 0)
        return firstFrame(argc, argv);
    return tvxlbench::RunInGuiApplication<QApplication>(argc, argv);
}
