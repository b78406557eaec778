// A large project: 200 drawings of 100 takeoff cells of 50 points each, written to and read from its texts (folder
// table, drawing records with annotation lines, cell info strings, point lines), and the cell look-ups on it.
#include "core/annotation.h"
#include "core/drawing_list.h"
#include "paired.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>
#include <time.h>

#include <memory>

namespace {

constexpr int Drawings = 200;
constexpr int CellsPerDrawing = 100;
constexpr int PointsPerCell = 50;

struct ProjectTexts
{
    QString Paths;
    QStringList Records;
    std::vector<QStringList> Cells;
    std::vector<QStringList> Points;
};

QString cellRef(int Drawing, int Cell)
{
    return QStringLiteral("D%1R%2").arg(Drawing).arg(Cell);
}

std::unique_ptr<TNXWDrawingListOS> buildProject()
{
    auto project = std::make_unique<TNXWDrawingListOS>();
    for (int d = 0; d < Drawings; ++d) {
        project->AddDrawing(QStringLiteral("C:\\Plans\\Block %1\\Sheet %2.pdf").arg(d % 7).arg(d), d % 3 + 1, 4, 4);
        TNXWCellListOS *cells = project->getCells(d);
        for (int c = 0; c < CellsPerDrawing; ++c) {
            cells->newCellInfo(cellRef(d, c));
            cells->SetTabletAction(taArea);
            cells->SetScale(QStringLiteral("1:100"));
            cells->SetFactor(100);
            TNXWPointList *points = cells->pointlist();
            for (int p = 0; p < PointsPerCell; ++p)
                points->AddPoint(p == 0 ? daMove : (p == PointsPerCell - 1 ? daClose : daLine),
                                 {c * 10.0 + p * 0.125, d * 3.5 + (p % 13) * 1.75});
            cells->updateMinMax();
        }
        TAnnotation markup;
        TCommentInfo comment;
        comment.X = d;
        comment.Y = 2.5 * d;
        comment.Comment = {QStringLiteral("Check sheet %1").arg(d), QStringLiteral("Revised, see note")};
        markup.AddComment(comment);
        TArrowInfo arrow;
        arrow.PointList = {{0, 0}, {d * 1.5, 40}};
        arrow.Associated = 0;
        markup.AddArrow(arrow);
        project->setDrawingAnnotation(d, markup);
    }
    return project;
}

ProjectTexts writeProject(const TNXWDrawingListOS &Project)
{
    ProjectTexts t;
    t.Paths = Project.PathData();
    for (int d = 0; d < Project.DrawingCount(); ++d) {
        t.Records.append(Project.getDrawingInfo(d));
        const TNXWCellListOS *cells = Project.getCells(d);
        QStringList lines, points;
        for (int c = 0; c < cells->Count(); ++c) {
            lines.append(cells->Strings(c));
            points.append(static_cast<const TNXWPointList *>(cells->Objects(c))->Text());
        }
        t.Cells.push_back(std::move(lines));
        t.Points.push_back(std::move(points));
    }
    return t;
}

void readProject(const ProjectTexts &Texts, TNXWDrawingListOS &Project)
{
    Project.SetPathData(Texts.Paths);
    for (const QString &record : Texts.Records)
        Project.LoadDrawingInfo_V3(record);
    for (int d = 0; d < Texts.Records.size(); ++d) {
        TNXWCellListOS *cells = Project.getCells(d);
        const QStringList &lines = Texts.Cells[static_cast<size_t>(d)];
        for (int c = 0; c < lines.size(); ++c) {
            auto points = std::make_unique<TNXWPointList>();
            points->SetText(Texts.Points[static_cast<size_t>(d)][c]);
            cells->AddObject(lines[c], std::move(points));
        }
    }
}

// Built once: the look-ups make cells current, which changes no text.
TNXWDrawingListOS &sharedProject()
{
    static const std::unique_ptr<TNXWDrawingListOS> project = buildProject();
    return *project;
}

void BM_ProjectWrite(benchmark::State &state)
{
    const TNXWDrawingListOS &project = sharedProject();
    for (auto _ : state)
        benchmark::DoNotOptimize(writeProject(project));
    state.SetItemsProcessed(state.iterations() * Drawings * CellsPerDrawing);
}
BENCHMARK(BM_ProjectWrite)->Unit(benchmark::kMillisecond);

// The least a reader of the texts does: Qt's split of every point text into its lines, the cell lines gathered.
std::vector<QStringList> splitTexts(const ProjectTexts &Texts)
{
    std::vector<QStringList> out;
    out.reserve(Texts.Cells.size() * (CellsPerDrawing + 1));
    for (std::size_t d = 0; d < Texts.Cells.size(); ++d) {
        out.push_back(Texts.Cells[d]);
        for (const QString &points : Texts.Points[d])
            out.push_back(points.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts));
    }
    return out;
}

// The project read from its texts against Qt's split of the same texts, in turns. Warm (0): the heap keeps what the
// turn before freed. Cold (1): the freed memory (the heap's and the list objects' empty slabs) goes back to the system
// before each, so that every page is faulted in again, as in a process that opens its first project. Used (2): warm,
// and every point list then split into its lines, the whole of what the anchor does.
// CPU seconds of the calling thread: on a machine shared with other work, the time the read really took.
double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

// Pages the process has faulted in so far: in a cold read they, not the parsing, are what takes the time.
double minorFaults()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_minflt);
}

// Every drawing's point lists asked for their lines, as showing every drawing once would: the point texts are split
// when first used, not when read.
void splitEveryPointList(TNXWDrawingListOS &Project)
{
    qsizetype lines = 0;
    for (int d = 0; d < Project.DrawingCount(); ++d) {
        TNXWCellListOS *cells = Project.getCells(d);
        for (int c = 0; c < cells->Count(); ++c)
            lines += static_cast<TNXWPointList *>(cells->Objects(c))->Count();
    }
    benchmark::DoNotOptimize(lines);
}

void BM_ProjectRead(benchmark::State &state)
{
    const bool cold = state.range(0) == 1;
    const bool used = state.range(0) == 2;
    // Warm means the heap keeps what was freed: glibc would otherwise give back to the system whatever free memory
    // comes to lie at the top of the heap (or was mapped on its own), as the layout of the turn before happens to
    // allow, and a warm turn would fault in pages as a cold one does. Cold gives it back explicitly, below.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    const ProjectTexts texts = writeProject(sharedProject());
    std::unique_ptr<TNXWDrawingListOS> project;
    std::vector<QStringList> lines;
    std::vector<double> caseCpu, anchorCpu, caseFaults;
    tvxlbench::RunPaired(
        state,
        [&] {
            const double t0 = threadCpuSeconds(), f0 = minorFaults();
            project = std::make_unique<TNXWDrawingListOS>();
            readProject(texts, *project);
            if (used)
                splitEveryPointList(*project);
            benchmark::DoNotOptimize(project->DrawingCount());
            caseCpu.push_back(threadCpuSeconds() - t0);
            caseFaults.push_back(minorFaults() - f0);
        },
        [&] {
            const double t0 = threadCpuSeconds();
            lines = splitTexts(texts);
            benchmark::DoNotOptimize(lines.data());
            anchorCpu.push_back(threadCpuSeconds() - t0);
        },
        [&] {
            project.reset();
            lines = {};
            if (cold) {
                malloc_trim(0);
                TListObject::ReleaseFreeMemory();
            }
        });
    // The same medians in CPU time of the reading thread, which other processes on the machine do not lengthen.
    const double mc = tvxlbench::Median(caseCpu), ma = tvxlbench::Median(anchorCpu);
    state.counters["case_cpu_ms"] = mc * 1000;
    state.counters["anchor_cpu_ms"] = ma * 1000;
    state.counters["cpu_vs_anchor"] = ma > 0 ? mc / ma : 0;
    state.counters["case_faults"] = tvxlbench::Median(caseFaults);
    state.SetItemsProcessed(state.iterations() * Drawings * CellsPerDrawing);
}
BENCHMARK(BM_ProjectRead)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2);

// Every drawing's markup read from its record and written again, as the drawing manager does on each save.
void BM_ProjectAnnotations(benchmark::State &state)
{
    const TNXWDrawingListOS &project = sharedProject();
    for (auto _ : state) {
        qsizetype length = 0;
        for (int d = 0; d < Drawings; ++d) {
            TAnnotation markup;
            project.getDrawingAnnotation(d, markup);
            length += markup.Text().size();
        }
        benchmark::DoNotOptimize(length);
    }
    state.SetItemsProcessed(state.iterations() * Drawings);
}
BENCHMARK(BM_ProjectAnnotations)->Unit(benchmark::kMillisecond);

// The last cell of the last drawing: the look-up runs through a whole cell list.
void BM_FindCellInfo(benchmark::State &state)
{
    TNXWCellListOS *cells = sharedProject().getCells(Drawings - 1);
    const QString last = cellRef(Drawings - 1, CellsPerDrawing - 1).toLower();
    for (auto _ : state)
        benchmark::DoNotOptimize(cells->FindCellInfo(last));
}
BENCHMARK(BM_FindCellInfo);

// A cell of the last drawing: every drawing's cells are searched before it.
void BM_FindDrawingNo(benchmark::State &state)
{
    TNXWDrawingListOS &project = sharedProject();
    const QString last = cellRef(Drawings - 1, CellsPerDrawing - 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(project.FindDrawingNo(last));
}
BENCHMARK(BM_FindDrawingNo);

} // namespace

BENCHMARK_MAIN();
