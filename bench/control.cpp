// The control form as the workbook drives it on reopening a project: 20,000 cells appended between ClearCells and
// CellsLoaded (goal: 100 ms at most); and recognising a cell text of the largest size a worksheet cell holds
// (32,760 units), against the engine reading the same header and cell line (goal: at most 1.5 times as long; the
// two run in turn in BM_IsTallyvaneCellVsCellLine_Largest).
// And the control's life as a workbook opening and closing sees it: the form created, made ready by
// digitize_setVersion and destroyed (goal: 300 ms at most), against the takeoff adapter's own creation; and the
// host's first version put on a new form, which themes the form and the takeoff window.
// The settings and style files live in a temporary folder, as in the tests.
#include "control_home.h"
#include "gui_main.h"
#include "paired.h"
#include "takeoff_cells.h"

#include "control/cell_texts.h"
#include "control/control_form.h"
#include "core/cell_info.h"
#include "core/cell_list.h"
#include "core/drawing_list.h"
#include "core/draw_list.h"
#include "core/stored_text.h"
#include "platform/uipack/stylers.h"
#include "takeoff/digitizer_adapter.h"
#include "ui/draw_list_n.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <memory>

namespace {

struct Sample
{
    QStringList Refs;
    QStringList Texts;
};

// The stored texts of Count cells (areas, lengths and counts by turns) on drawing 0, as the workbook keeps them.
const Sample &sampleCells(int Count)
{
    static std::map<int, Sample> samples;
    Sample &s = samples[Count];
    if (!s.Texts.isEmpty())
        return s;
    TNXWAdvDrawListN dl;
    tvxlbench::FillCells(dl, Count);
    TNXWCustomCellList *cl = dl.DrawingList()->celllist();
    for (int i = 0; i < cl->Count(); ++i) {
        cl->SetCellIndex(i);
        // A takeoff on drawing 0 at 1/8" = 1', as the takeoff window leaves it.
        cl->SetDrawingIndex(0);
        cl->SetUnits(1);
        cl->SetScale(QStringLiteral("1/8\" = 1'"));
        cl->SetFactor(96);
        s.Refs << QStringLiteral("Takeoff!$B$%1").arg(i + 1);
        s.Texts << DrawingDataHeader() + QStringLiteral("\r\n") + dl.compressDrawing();
    }
    return s;
}

// One cell whose stored text is exactly MaxDrawingDataLength units long: an area of many points.
QString largestCellText()
{
    TNXWAdvDrawListN dl;
    tvxlbench::FillCells(dl, 1);
    TNXWCustomCellList *cl = dl.DrawingList()->celllist();
    cl->SetCellIndex(0);
    cl->SetDrawingIndex(0);
    cl->SetUnits(1);
    cl->SetScale(QStringLiteral("1/8\" = 1'"));
    cl->SetFactor(96);
    TNXWPointList *pl = cl->pointlist();
    pl->Clear();
    pl->AddPoint(daMove, TNXWRealPoint{10, 10});
    QString text;
    for (int i = 1;; ++i) {
        pl->AddPoint(daLine, TNXWRealPoint{10.0 + i % 97 * 13.25, 10.0 + i / 97 * 7.5});
        const QString next = DrawingDataHeader() + QStringLiteral("\r\n") + dl.compressDrawing();
        if (next.size() > MaxDrawingDataLength)
            break;
        text = next;
    }
    // Padded to the limit with blanks on the last point line, which the readers trim away.
    text.insert(text.size() - 2, QString(MaxDrawingDataLength - text.size(), QLatin1Char(' ')));
    return text;
}

TTallyvane_IF_Adv *form()
{
    static auto *f = [] {
        auto *form = new TTallyvane_IF_Adv;
        form->IF_Takeoff()->DrawingList()->AddDrawing(QStringLiteral("/plans/bench.tif"), 1, 4, 1);
        return form;
    }();
    return f;
}

void BM_AppendReload(benchmark::State &state)
{
    const Sample &s = sampleCells(static_cast<int>(state.range(0)));
    TTallyvane_IF_Adv *f = form();
    for (auto _ : state) {
        f->ClearCells();
        for (qsizetype i = 0; i < s.Texts.size(); ++i)
            f->Append(s.Refs.at(i), s.Texts.at(i));
        f->CellsLoaded();
    }
    if (f->IF_Takeoff()->getCellCount(0) != s.Texts.size())
        state.SkipWithError("not every cell was filed");
    state.SetItemsProcessed(state.iterations() * s.Texts.size());
}
BENCHMARK(BM_AppendReload)->Arg(20000)->Unit(benchmark::kMillisecond);

// The appends alone: emptying the previous round's 20,000 cells (ClearCells) is left out of the time.
void BM_AppendsInBracket(benchmark::State &state)
{
    const Sample &s = sampleCells(static_cast<int>(state.range(0)));
    TTallyvane_IF_Adv *f = form();
    for (auto _ : state) {
        state.PauseTiming();
        f->ClearCells();
        state.ResumeTiming();
        for (qsizetype i = 0; i < s.Texts.size(); ++i)
            f->Append(s.Refs.at(i), s.Texts.at(i));
        f->CellsLoaded();
    }
    if (f->IF_Takeoff()->getCellCount(0) != s.Texts.size())
        state.SkipWithError("not every cell was filed");
    state.SetItemsProcessed(state.iterations() * s.Texts.size());
}
BENCHMARK(BM_AppendsInBracket)->Arg(20000)->Unit(benchmark::kMillisecond);

// For comparison: the engine alone filing the same bodies in the same bracket, cut out of their texts beforehand.
void BM_EngineAppendReload(benchmark::State &state)
{
    const Sample &s = sampleCells(static_cast<int>(state.range(0)));
    QStringList bodies, keys;
    for (qsizetype i = 0; i < s.Texts.size(); ++i) {
        bodies << ExtractDrawingData(s.Texts.at(i));
        keys << TNXWCustomDrawList::CellKey(s.Refs.at(i));
    }
    TTallyvane_IF_Adv *f = form();
    TNXWAdvDigitizer_InterfaceOSM *a = f->IF_Takeoff();
    for (auto _ : state) {
        a->ClearCells();
        a->DrawList()->ListCleared = true;
        for (qsizetype i = 0; i < bodies.size(); ++i)
            a->Append(bodies.at(i), keys.at(i));
        a->DrawList()->ListCleared = false;
    }
    state.SetItemsProcessed(state.iterations() * s.Texts.size());
}
BENCHMARK(BM_EngineAppendReload)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_IsTallyvaneCell_Largest(benchmark::State &state)
{
    static const QString text = largestCellText();
    TTallyvane_IF_Adv *f = form();
    int drawingNo = 0;
    QString scale, factor, type;
    bool newCell = false;
    for (auto _ : state) {
        const bool ours = f->IsTallyvaneCell(text, drawingNo, scale, factor, type, newCell);
        benchmark::DoNotOptimize(ours);
        benchmark::DoNotOptimize(factor);
    }
    state.counters["units"] = static_cast<double>(text.size());
}
BENCHMARK(BM_IsTallyvaneCell_Largest)->Unit(benchmark::kMicrosecond);

// Anchor: what recognition must read, read the engine's way: the marker found, the text's first two lines split
// off, and the cell line read into a cell record. The points, which recognition never reads, are not read here
// either.
void readHeaderAndCellLine(const QString &text)
{
    const qsizetype p = text.indexOf(DrawingDataHeader());
    const qsizetype first = text.indexOf(QLatin1String("\r\n"), p + DrawingDataSkip);
    const qsizetype second = text.indexOf(QLatin1String("\r\n"), first + 2);
    TNXWCellInfoOS cell(1);
    cell.ExtractFromString(4, text.mid(first + 4, second - first - 4));
    benchmark::DoNotOptimize(cell.Factor);
}

void BM_EngineCellLine_Largest(benchmark::State &state)
{
    static const QString text = largestCellText();
    for (auto _ : state)
        readHeaderAndCellLine(text);
    state.counters["units"] = static_cast<double>(text.size());
}
BENCHMARK(BM_EngineCellLine_Largest)->Unit(benchmark::kMicrosecond);

// Recognition and its anchor in turn in one run (paired.h), each timed over 1,000 calls: vs_anchor is the figure
// held to the goal of 1.5.
void BM_IsTallyvaneCellVsCellLine_Largest(benchmark::State &state)
{
    static const QString text = largestCellText();
    TTallyvane_IF_Adv *f = form();
    constexpr int Calls = 1000;
    tvxlbench::RunPaired(
        state,
        [f] {
            int drawingNo = 0;
            QString scale, factor, type;
            bool newCell = false;
            for (int i = 0; i < Calls; ++i) {
                const bool ours = f->IsTallyvaneCell(text, drawingNo, scale, factor, type, newCell);
                benchmark::DoNotOptimize(ours);
                benchmark::DoNotOptimize(factor);
            }
        },
        [] {
            for (int i = 0; i < Calls; ++i)
                readHeaderAndCellLine(text);
        });
    state.counters["units"] = static_cast<double>(text.size());
}
BENCHMARK(BM_IsTallyvaneCellVsCellLine_Largest)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2);

// For comparison: the engine's parse of the whole text, every point included, the cell replacing itself.
void BM_EngineParse_Largest(benchmark::State &state)
{
    static const QString text = largestCellText();
    TTallyvane_IF_Adv *f = form();
    TNXWAdvDrawListOS *dl = f->IF_Takeoff()->DrawList();
    dl->ListCleared = false;
    for (auto _ : state)
        dl->Append(DrawingDataBody(text), QStringLiteral("Z1"));
    state.counters["units"] = static_cast<double>(text.size());
}
BENCHMARK(BM_EngineParse_Largest)->Unit(benchmark::kMicrosecond);

void BM_FormLifeCycle(benchmark::State &state)
{
    for (auto _ : state) {
        TTallyvane_IF_Adv f;
        f.digitize_setVersion(QStringLiteral("7.2.0.5"), true);
        if (!f.Ready())
            state.SkipWithError("the form did not get ready");
    }
}
BENCHMARK(BM_FormLifeCycle)->Unit(benchmark::kMillisecond);

// The host's first version on a new form: it chooses the theme and puts it over the form and the hidden takeoff
// window with all their controls (goal: a small part of BM_FormLifeCycle).
void BM_FirstExcelVersion(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto f = std::make_unique<TTallyvane_IF_Adv>();
        state.ResumeTiming();
        f->SetExcelVersion(16);
        state.PauseTiming();
        if (f->afsMain()->Style() != tsOffice2016White)
            state.SkipWithError("the version chose another theme");
        f.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstExcelVersion)->Unit(benchmark::kMillisecond);

// Anchor: the takeoff adapter alone, which creates the hidden takeoff window.
void BM_AdapterLifeCycle(benchmark::State &state)
{
    for (auto _ : state) {
        TNXWAdvDigitizer_InterfaceOSM a;
        benchmark::DoNotOptimize(a.Window());
    }
}
BENCHMARK(BM_AdapterLifeCycle)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    const tvxlbench::ControlHome home;
    return tvxlbench::RunInGuiApplication<QApplication>(argc, argv);
}
