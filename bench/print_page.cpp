// One page of the large raster sheet (36 x 48 in at 400 dpi, G4 TIFF) with 1,000 takeoffs, previewed and printed
// to a PDF file by the takeoff print preview (the plan as one image, the takeoffs, labels and title block as lines
// and text), against Qt's PDF writer writing an image of the same page alone (the printed page read back at the
// print's 300 ppi). BM_PrintPageVsPdfWriter times the two in turn
// in one run (paired.h): its vs_anchor counter is the figure, target at most 2. The repaint of the preview has a
// target of 16 ms. Argument 1 of BM_PrintPageToPdf writes the file uncompressed (qpdf rewrites it), 0 compressed as
// the anchor is.
#include "gui_main.h"
#include "paired.h"
#include "takeoff_cells.h"

#include "fixtures/sample_plan.h"
#include "platform/imaging/imaging.h"
#include "printing/print_preview_os.h"
#include "support/pdf_readback.h"
#include "viewers/raster_viewer.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QPainter>
#include <QPdfWriter>

#include <memory>

namespace {

struct PrintBench {
    TNXWLEADImage Image;
    TNXWLEADViewer Viewer;
    std::unique_ptr<TfrmAdvPrintPrvwOSM> Preview;
    QString Folder = QDir::tempPath() + QStringLiteral("/tvxl-bench");
    QImage PageImage; // the printed page's printable area at 300 ppi
};

PrintBench *gBench = nullptr;

bool prepare()
{
    // Freed with the application: its widgets must go before the application does.
    auto *owned = new PrintBench;
    qAddPostRoutine([] { delete gBench; });
    PrintBench &bench = *owned;
    const QString sheet = tvxlfixtures::LargeSheetG4(bench.Folder);
    imaging::Bitmap bitmap;
    imaging::FileInfo info;
    gBench = owned;
    if (sheet.isEmpty() || imaging::LoadBitmap(sheet, 1, 1, bitmap, info) != imaging::code::Success)
        return false;
    bench.Image.SetBitmapHdl(bitmap);
    bench.Image.UpdateDrawingBitmap();
    bench.Viewer.SetLEADImage(&bench.Image);
    bench.Viewer.resize(800, 600);
    bench.Viewer.show();
    bench.Viewer.RestoreToFullSize();

    bench.Preview = std::make_unique<TfrmAdvPrintPrvwOSM>();
    TfrmAdvPrintPrvwOSM &p = *bench.Preview;
    p.FormPosSaver1->Enabled = false;
    p.OnShowMessage = [](const QString &, const QString &text, TMsgDlgType) {
        fprintf(stderr, "preview: %s\n", qPrintable(text));
    };
    p.SetPrintUnits(1);
    p.SetPrintFactor(48);
    p.SetPrintScale(QStringLiteral("1/4\""));
    tvxlbench::FillCells(p.DrawList(), 1000, sheet, 1, 400, bitmap.Width(), bitmap.Height());
    p.SetFileType(qzft_LEAD);
    p.SetLEADViewer(&bench.Viewer);
    if (!p.LoadDrawingFile(sheet, 1, 0))
        return false;
    p.show();
    QCoreApplication::processEvents();

    // The anchor's page image: the printed page itself, as a reader renders it at the print's resolution.
    const QString file = bench.Folder + QStringLiteral("/print-page-anchor.pdf");
    p.fCompressPDF = true;
    p.DrawList().CompressPDF = true;
    p.DoPrint(true, file);
    const QImage page = tvxltest::RenderPdfPage(file, 1, 300);
    if (page.isNull())
        return false;
    bench.PageImage = page.copy(150, 150, 2250, 3000).convertToFormat(QImage::Format_RGB32);
    gBench = owned;
    return true;
}

void writePageImageAlone()
{
    QPdfWriter writer(gBench->Folder + QStringLiteral("/print-page-writer.pdf"));
    writer.setResolution(300);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF(36, 36, 36, 36),
                                     QPageLayout::Point));
    QPainter painter(&writer);
    painter.drawImage(QRect(0, 0, 2250, 3000), gBench->PageImage);
}

void BM_PdfWriterPageImageAlone(benchmark::State &state)
{
    for (auto _ : state)
        writePageImageAlone();
}
BENCHMARK(BM_PdfWriterPageImageAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

// The print (compressed, as the anchor writes) and the writer alone, in turn.
void BM_PrintPageVsPdfWriter(benchmark::State &state)
{
    TfrmAdvPrintPrvwOSM &p = *gBench->Preview;
    p.fCompressPDF = true;
    p.DrawList().CompressPDF = true;
    const QString file = gBench->Folder + QStringLiteral("/print-page.pdf");
    tvxlbench::RunPaired(state, [&p, &file] { p.DoPrint(true, file); }, writePageImageAlone);
}
BENCHMARK(BM_PrintPageVsPdfWriter)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3);

void BM_PrintPageToPdf(benchmark::State &state)
{
    TfrmAdvPrintPrvwOSM &p = *gBench->Preview;
    p.fCompressPDF = state.range(0) == 0;
    p.DrawList().CompressPDF = p.fCompressPDF;
    const QString file = gBench->Folder + QStringLiteral("/print-page.pdf");
    for (auto _ : state)
        p.DoPrint(true, file);
}
BENCHMARK(BM_PrintPageToPdf)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PreviewRepaint(benchmark::State &state)
{
    TfrmAdvPrintPrvwOSM &p = *gBench->Preview;
    QWidget *box = p.PaintBox().Widget();
    for (auto _ : state)
        box->repaint();
}
BENCHMARK(BM_PreviewRepaint)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return tvxlbench::RunInGuiApplication<QApplication>(argc, argv, prepare);
}
