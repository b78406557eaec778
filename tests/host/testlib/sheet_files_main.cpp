// Writes the other sheets of a job beside the sample plan, for the workbook's tests (which link no layer of the
// control): a PDF set of three pages, each with its own rectangle, and a floor plan drawn in centimetres.
#include "fixtures/dxf_writer.h"
#include "fixtures/pdf_writer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>

namespace {

bool write(const QString &fileName, const QByteArray &bytes)
{
    QFile f(fileName);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size() && f.flush();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: tvxl-sheet-files folder\n");
        return 2;
    }
    const QDir folder(args.at(1));
    // 8.5 x 5.5 in pages; page N holds a rectangle 300 x 200 pt whose left edge is at 100 N pt, so that the page
    // shown can be told apart.
    tvxltest::PdfFixtureWriter pdf;
    for (int n = 1; n <= 3; ++n)
        pdf.AddPage("0 0 0 RG 2 w " + QByteArray::number(100 * n) + " 100 300 200 re S", "0 0 612 396");
    // A 12 x 8 m slab with a 5 x 4 m room in it, in centimetres, away from the origin.
    tvxlfixtures::TDxfWriter dxf(5, true);
    dxf.Layer(QStringLiteral("Walls"), 7);
    dxf.Polyline(QStringLiteral("Walls"), {{900, 900}, {2100, 900}, {2100, 1700}, {900, 1700}}, true);
    dxf.Polyline(QStringLiteral("Walls"), {{1000, 1000}, {1500, 1000}, {1500, 1400}, {1000, 1400}}, true);
    if (!folder.mkpath(QStringLiteral(".")) || !write(folder.filePath(QStringLiteral("set.pdf")), pdf.Finish()) ||
        !write(folder.filePath(QStringLiteral("floor-cm.dxf")), dxf.Finish())) {
        std::fprintf(stderr, "tvxl-sheet-files: cannot write into %s\n", qPrintable(folder.path()));
        return 1;
    }
    return 0;
}
