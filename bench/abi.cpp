// The control's C interface against its C++ face in the same run: the Units get as a direct call on the C++ face,
// through the typed entry and through tv_invoke (goal: each at most 2 µs over the direct call); and a workbook's
// reload of 20,000 cells (ClearCells, one Append per cell, CellsLoaded) through tv_invoke and through the typed
// entry (goal: 100 ms at most), against the same reload on the control form directly; BM_Reload20000_InvokeVsForm
// runs the tv_invoke reload and the form's in turn in one run.
// The settings and style files live in a temporary folder, as in the tests.
#include "control_home.h"
#include "gui_main.h"
#include "paired.h"
#include "takeoff_cells.h"

#include "control/cell_texts.h"
#include "core/stored_text.h"
#include "control/control_form.h"
#include "control/tallyvane.h"
#include "control/tallyvane_if.h"
#include "core/cell_list.h"
#include "core/drawing_list.h"
#include "platform/vcl/interaction.h"
#include "takeoff/digitizer_adapter.h"
#include "ui/draw_list_n.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <string>
#include <vector>

namespace {

struct Sample
{
    std::vector<std::string> Refs, Texts;
    QStringList QRefs, QTexts;
};

// The stored texts of 20,000 cells (areas, lengths and counts by turns) on drawing 0, as the workbook keeps them.
const Sample &sampleCells()
{
    static Sample s = [] {
        Sample r;
        TNXWAdvDrawListN dl;
        tvxlbench::FillCells(dl, 20000);
        TNXWCustomCellList *cl = dl.DrawingList()->celllist();
        for (int i = 0; i < cl->Count(); ++i) {
            cl->SetCellIndex(i);
            cl->SetDrawingIndex(0);
            cl->SetUnits(1);
            cl->SetScale(QStringLiteral("1/8\" = 1'"));
            cl->SetFactor(96);
            r.QRefs << QStringLiteral("Takeoff!$B$%1").arg(i + 1);
            r.QTexts << DrawingDataHeader() + QStringLiteral("\r\n") + dl.compressDrawing();
            r.Refs.push_back(r.QRefs.back().toStdString());
            r.Texts.push_back(r.QTexts.back().toStdString());
        }
        return r;
    }();
    return s;
}

// The project data of a workbook with one drawing, as the workbook hands it over on opening.
std::string projectWithOneDrawing()
{
    TTallyvane_IF_Adv f;
    f.IF_Takeoff()->DrawingList()->AddDrawing(QStringLiteral("/plans/bench.tif"), 1, 4, 1);
    return QStringLiteral("Project sheet\r\n//Drawing Data//\r\nVersion=3\r\nPathCount=1\r\nDrawingCount=1\r\n"
                          "//Drawing Data Part 2//\r\n%1%2\r\n")
        .arg(f.PathData(), f.DrawingInfo(0))
        .toStdString();
}

TITallyvane_IF *direct()
{
    static auto *o = [] {
        auto *i = new TITallyvane_IF;
        i->put_DefaultData(projectWithOneDrawing());
        return i;
    }();
    return o;
}

tv_control *control()
{
    static tv_control *c = [] {
        tv_control *r = nullptr;
        if (tv_create(&r) != TV_S_OK)
            return static_cast<tv_control *>(nullptr);
        if (tv_put_DefaultData(r, projectWithOneDrawing().c_str()) != TV_S_OK)
            return static_cast<tv_control *>(nullptr);
        return r;
    }();
    return c;
}

void BM_Units_Direct(benchmark::State &state)
{
    IITallyvane_IF *i = direct();
    for (auto _ : state)
        benchmark::DoNotOptimize(i->get_Units());
}
BENCHMARK(BM_Units_Direct);

void BM_Units_TypedEntry(benchmark::State &state)
{
    tv_control *c = control();
    int32_t units = 0;
    for (auto _ : state) {
        if (tv_get_Units(c, &units) != TV_S_OK)
            state.SkipWithError(tv_error_text());
        benchmark::DoNotOptimize(units);
    }
}
BENCHMARK(BM_Units_TypedEntry);

void BM_Units_Invoke(benchmark::State &state)
{
    tv_control *c = control();
    const int32_t dispid = tv_find_member("Units");
    tv_variant result{};
    for (auto _ : state) {
        if (tv_invoke(c, dispid, TV_GET, nullptr, 0, &result) != TV_S_OK)
            state.SkipWithError(tv_error_text());
        benchmark::DoNotOptimize(result.v.l);
    }
}
BENCHMARK(BM_Units_Invoke);

// The anchor: the same reload on the control form.
bool reloadOnForm()
{
    const Sample &s = sampleCells();
    TTallyvane_IF_Adv &f = direct()->ControlForm();
    f.ClearCells();
    for (qsizetype i = 0; i < s.QTexts.size(); ++i)
        f.Append(s.QRefs.at(i), s.QTexts.at(i));
    f.CellsLoaded();
    return f.IF_Takeoff()->getCellCount(0) == s.QTexts.size();
}

// The 20,000 texts and the controls are made before the first timed reload.
void prepareReload()
{
    sampleCells();
    direct();
    control();
}

void BM_Reload20000_Form(benchmark::State &state)
{
    prepareReload();
    bool ok = true;
    for (auto _ : state)
        ok = reloadOnForm() && ok;
    if (!ok)
        state.SkipWithError("not every cell was filed");
}
BENCHMARK(BM_Reload20000_Form)->Unit(benchmark::kMillisecond);

bool reloadThroughInvoke()
{
    const Sample &s = sampleCells();
    tv_control *c = control();
    static const int32_t append = tv_find_member("Append"), clear = tv_find_member("ClearCells"),
                         loaded = tv_find_member("CellsLoaded");
    bool ok = tv_invoke(c, clear, TV_METHOD, nullptr, 0, nullptr) == TV_S_OK;
    for (size_t i = 0; i < s.Texts.size(); ++i) {
        tv_variant args[2] = {};
        args[0].type = args[1].type = TV_TEXT;
        args[0].v.text = const_cast<char *>(s.Refs[i].c_str());
        args[1].v.text = const_cast<char *>(s.Texts[i].c_str());
        ok = tv_invoke(c, append, TV_METHOD, args, 2, nullptr) == TV_S_OK && ok;
    }
    return tv_invoke(c, loaded, TV_METHOD, nullptr, 0, nullptr) == TV_S_OK && ok;
}

bool lastCellFiled()
{
    const Sample &s = sampleCells();
    tv_control *c = control();
    char *last = nullptr;
    tv_put_SRC(c, s.Refs.back().c_str());
    tv_get_CellType(c, &last);
    const bool filed = last && std::string(last) != "None";
    tv_free(last);
    return filed;
}

void BM_Reload20000_Invoke(benchmark::State &state)
{
    prepareReload();
    bool ok = true;
    for (auto _ : state)
        ok = reloadThroughInvoke() && ok;
    if (!ok || !lastCellFiled())
        state.SkipWithError("not every cell was filed");
}
BENCHMARK(BM_Reload20000_Invoke)->Unit(benchmark::kMillisecond);

// The reload through tv_invoke and on the form, in turn in one run (paired.h): case_ms is the figure held to the
// goal, vs_anchor what the C interface adds.
void BM_Reload20000_InvokeVsForm(benchmark::State &state)
{
    prepareReload();
    bool ok = true;
    tvxlbench::RunPaired(state, [&ok] { ok = reloadThroughInvoke() && ok; }, [&ok] { ok = reloadOnForm() && ok; });
    if (!ok || !lastCellFiled())
        state.SkipWithError("not every cell was filed");
}
BENCHMARK(BM_Reload20000_InvokeVsForm)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3);

void BM_Reload20000_TypedEntry(benchmark::State &state)
{
    const Sample &s = sampleCells();
    tv_control *c = control();
    bool ok = true;
    for (auto _ : state) {
        ok = tv_ClearCells(c) == TV_S_OK && ok;
        for (size_t i = 0; i < s.Texts.size(); ++i)
            ok = tv_Append(c, s.Refs[i].c_str(), s.Texts[i].c_str()) == TV_S_OK && ok;
        ok = tv_CellsLoaded(c) == TV_S_OK && ok;
    }
    if (!ok)
        state.SkipWithError("an Append failed");
}
BENCHMARK(BM_Reload20000_TypedEntry)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    const tvxlbench::ControlHome home;
    // Nothing here can answer a window.
    interaction::SetInteractive(false);
    return tvxlbench::RunInGuiApplication<QApplication>(argc, argv, [] { return direct() && control(); });
}
