// A workbook of 200 drawings x 100 takeoff cells (the sample sheet's area, wall run and doors by turns) reloaded into
// the takeoff adapter as the workbook does it: Clear, the folder table and every drawing record, then Append of
// every cell's stored text. Beside it, the project model reading the same drawing records, cell lines and point
// lines directly, as the project benchmark does.
#include "bench/gui_main.h"

#include "core/drawing_list.h"
#include "core/point_list.h"
#include "core/stored_text.h"
#include "fixtures/sample_takeoffs.h"
#include "takeoff/digitizer_adapter.h"

#include <QApplication>

#include <memory>

namespace {

constexpr int Drawings = 200;
constexpr int CellsPerDrawing = 100;

struct Workbook
{
    QString Paths;
    QStringList Records;
    // Per cell: its key and its stored text's body.
    QStringList Keys, Bodies;
    // The same cells as the project model keeps them: the cell line and the point lines, per drawing.
    std::vector<QStringList> CellLines, PointTexts;
};

// The sample cell's body for another cell of another drawing: the key after "2," and the drawing field.
QString cellBody(const QString &Sample, const QString &Key, int Drawing)
{
    QStringList lines = SplitBodyLines(DrawingDataBody(Sample));
    for (QString &line : lines) {
        if (!line.startsWith(QLatin1String("2,")))
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        QStringList values = line.mid(eq + 1).split(QLatin1Char(','));
        values[26] = QString::number(Drawing);
        line = QStringLiteral("2,") + Key + QLatin1Char('=') + values.join(QLatin1Char(','));
    }
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

Workbook &workbook()
{
    static Workbook wb;
    return wb;
}

// Reads the workbook into a, as a reload does.
void reload(TNXWAdvDigitizer_InterfaceOSM &a, const Workbook &wb)
{
    a.Clear();
    a.SetPathData(wb.Paths);
    for (const QString &record : wb.Records)
        a.LoadDrawingInfo(record, 3);
    for (int i = 0; i < wb.Keys.size(); ++i)
        a.Append(wb.Bodies[i], wb.Keys[i]);
}

// Builds the texts once through the adapter itself, and checks that a reload files every cell on its drawing.
bool prepare()
{
    const QList<tvxlfixtures::SampleTakeoff> samples = tvxlfixtures::SampleTakeoffs();
    Workbook &wb = workbook();
    TNXWAdvDigitizer_InterfaceOSM a;
    a.Clear();
    TNXWDrawingListOS *d = a.DrawingList();
    for (int i = 0; i < Drawings; ++i)
        d->AddDrawingEntry(QStringLiteral("/plans/block %1/sheet %2.tif").arg(i % 7).arg(i), 1, 200, 200, 7200,
                           4800, -1);
    wb.Paths = a.PathData();
    for (int i = 0; i < Drawings; ++i)
        wb.Records << a.getDrawingInfo(i);
    for (int i = 0; i < Drawings; ++i)
        for (int c = 0; c < CellsPerDrawing; ++c) {
            const QString key = QStringLiteral("B%1").arg(i * CellsPerDrawing + c + 1);
            wb.Keys << key;
            wb.Bodies << cellBody(samples[c % 3].StoredText, key, i);
        }
    reload(a, wb);
    for (int i = 0; i < Drawings; ++i) {
        if (a.getCellCount(i) != CellsPerDrawing)
            return false;
        const TNXWCellListOS *cells = d->getCells(i);
        QStringList lines, points;
        for (int c = 0; c < cells->Count(); ++c) {
            lines << cells->Strings(c);
            points << static_cast<const TNXWPointList *>(cells->Objects(c))->Text();
        }
        wb.CellLines.push_back(lines);
        wb.PointTexts.push_back(points);
    }
    return true;
}

void BM_AdapterWorkbookReload(benchmark::State &state)
{
    TNXWAdvDigitizer_InterfaceOSM a;
    const Workbook &wb = workbook();
    for (auto _ : state) {
        reload(a, wb);
        benchmark::DoNotOptimize(a.getCellCount(Drawings - 1));
    }
    state.SetItemsProcessed(state.iterations() * Drawings * CellsPerDrawing);
}
BENCHMARK(BM_AdapterWorkbookReload)->Unit(benchmark::kMillisecond);

// The anchor: the project model reading the same records, cell lines and point lines.
void BM_ProjectModelRead(benchmark::State &state)
{
    const Workbook &wb = workbook();
    for (auto _ : state) {
        TNXWDrawingListOS project;
        project.SetPathData(wb.Paths);
        for (const QString &record : wb.Records)
            project.LoadDrawingInfo_V3(record);
        for (int i = 0; i < Drawings; ++i) {
            TNXWCellListOS *cells = project.getCells(i);
            const QStringList &lines = wb.CellLines[static_cast<size_t>(i)];
            for (int c = 0; c < lines.size(); ++c) {
                auto points = std::make_unique<TNXWPointList>();
                points->SetText(wb.PointTexts[static_cast<size_t>(i)][c]);
                cells->AddObject(lines[c], std::move(points));
            }
        }
        benchmark::DoNotOptimize(project.DrawingCount());
    }
    state.SetItemsProcessed(state.iterations() * Drawings * CellsPerDrawing);
}
BENCHMARK(BM_ProjectModelRead)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return tvxlbench::RunInGuiApplication<QApplication>(argc, argv, prepare);
}
