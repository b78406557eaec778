// The open dialog's raster preview of the large sample sheet (36 x 48 in at 400 dpi, G4 TIFF): from the selection
// (a request to the preview worker) to the page installed in the preview image and painted, against the imaging
// layer's own decode of that page to 8 bits in the same run. The target is at most 1.2 x the anchor. Argument 0 stops
// when the page is installed, 1 includes the first paint of the preview (which builds the reduced display copies).
#include "gui_main.h"
#include "drawings/drawing_loader.h"
#include "drawings/preview_worker.h"
#include "fixtures/sample_plan.h"
#include "platform/imaging/imaging.h"
#include "viewers/vector_image.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QWidget>

namespace {

const QString &largeSheet()
{
    static const QString plain = tvxlfixtures::LargeSheetG4(QDir::tempPath() + QStringLiteral("/tvxl-bench"));
    return plain;
}

void BM_DecodeTo8Bit(benchmark::State &state)
{
    for (auto _ : state) {
        imaging::Bitmap bitmap;
        imaging::FileInfo info;
        if (imaging::LoadBitmap(largeSheet(), 1, 1, bitmap, info) != imaging::code::Success ||
            imaging::GreyScale(bitmap, 8) != imaging::code::Success)
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(bitmap.Width());
    }
}
BENCHMARK(BM_DecodeTo8Bit)->Unit(benchmark::kMillisecond)->UseRealTime();

struct PreviewPanel
{
    QWidget panel;
};

struct Preview : PreviewPanel, TNXWDrawingLoader
{
    Preview() : TNXWDrawingLoader(&panel)
    {
        panel.resize(224, 400);
        panel.show();
        LeadImage()->setGeometry(panel.rect());
    }
};

void BM_PreviewSelectionToPainted(benchmark::State &state)
{
    Preview preview;
    TPreviewWorker worker;
    QEventLoop loop;
    bool installed = false;
    QObject::connect(&worker, &TPreviewWorker::RasterReady, [&](const TRasterPreview &r) {
        installed = preview.InstallLeadPreview(r);
        if (state.range(0))
            preview.LeadImage()->repaint();
        loop.quit();
    });
    for (auto _ : state) {
        worker.RequestRaster(largeSheet(), 1, preview.LeadImage()->size());
        loop.exec();
        if (!installed)
            state.SkipWithError("preview failed");
    }
}
BENCHMARK(BM_PreviewSelectionToPainted)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return tvxlbench::RunInGuiApplication<QApplication>(argc, argv);
}
