// The layer panel on a CAD drawing of 2,000 layers (one line each), panel and viewer shown offscreen: rebuilding
// the list (HandleCADLayers) and one click in a visibility cell, each with the repaint that follows. The anchor is
// the viewer applying a 2,000-layer visibility string on its own, the least any rebuild has to do.
#include "gui_main.h"

#include "fixtures/dxf_writer.h"
#include "platform/cad/load.h"
#include "viewers/adv_dxf_viewer.h"
#include "viewers/layer_panel.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTest>

#include <memory>

namespace {

constexpr int kLayers = 2000;

struct Shown
{
    cad::TDrawingPtr Drawing;
    std::unique_ptr<TNXWAdvDXFViewer> Viewer;
    std::unique_ptr<TNXWLayerPanel_II> Panel;
    QString Visibility;
    bool Ok = false;

    Shown()
    {
        tvxlfixtures::TDxfWriter w(1, true);
        for (int i = 0; i < kLayers; ++i)
            w.Layer(QStringLiteral("Layer %1").arg(kLayers - i, 4, 10, QLatin1Char('0')), 1 + i % 200);
        for (int i = 0; i < kLayers; ++i)
            w.Line(QStringLiteral("Layer %1").arg(kLayers - i, 4, 10, QLatin1Char('0')), i, 0, i, 100);
        Drawing = cad::LoadFromMemory(w.Finish(), QStringLiteral("/bench/layers.dxf"));
        if (!Drawing)
            return;
        Viewer = std::make_unique<TNXWAdvDXFViewer>();
        Viewer->Initialize();
        Viewer->resize(1200, 900);
        Viewer->show();
        if (!QTest::qWaitForWindowExposed(Viewer.get()))
            return;
        Viewer->setFileNamePaged(QStringLiteral("/bench/layers.dxf"), 0, Drawing.get());
        Viewer->RestoreToFullSize();
        Panel = std::make_unique<TNXWLayerPanel_II>();
        Panel->resize(250, 900);
        Panel->OnGetLayerVisibility = [this](QString &s, void *) { s = Visibility; };
        Panel->OnUpdateLayerVisibility = [this](const QString &s, void *) { Visibility = s; };
        Panel->show();
        QCoreApplication::processEvents();
        Ok = Viewer->LayerCount() == kLayers + 1; // and layer "0"
    }
};

// Made when first asked for, freed before the application ends: its widgets cannot outlive it.
std::unique_ptr<Shown> gShown;

Shown &Bench()
{
    if (!gShown)
        gShown = std::make_unique<Shown>();
    return *gShown;
}

void BM_ViewerVisibilityString2000(benchmark::State &state)
{
    TNXWAdvDXFViewer &v = *Bench().Viewer;
    bool hide = true;
    for (auto _ : state) {
        QString s(v.LayerCount(), hide ? QLatin1Char('0') : QLatin1Char('1'));
        v.SetLayerChangeInhibit(true);
        v.UpdateLayersVisible(s);
        v.SetLayerChangeInhibit(false);
        QCoreApplication::processEvents();
        hide = !hide;
    }
}

void BM_HandleCADLayers2000(benchmark::State &state)
{
    Shown &b = Bench();
    for (auto _ : state) {
        b.Visibility.clear();
        b.Panel->HandleCADLayers(b.Viewer.get(), b.Visibility, false, false);
        QCoreApplication::processEvents();
    }
    state.counters["rows"] = b.Panel->ButtonCount();
}

void BM_VisibilityClick2000(benchmark::State &state)
{
    Shown &b = Bench();
    b.Visibility.clear();
    b.Panel->HandleCADLayers(b.Viewer.get(), b.Visibility, false, false);
    QCoreApplication::processEvents();
    TAdvStringGrid *grid = b.Panel->asgLayers;
    const QPoint at = grid->visualRect(grid->model()->index(3, b.Panel->VisibleCol())).center();
    const int layer = b.Panel->EntryOfRow(3)->Layer;
    int hidden = 0;
    for (auto _ : state) {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QCoreApplication::processEvents();
        hidden += b.Viewer->getLayerVisible(layer) ? 0 : 1;
    }
    // Every other click hides the layer: proof that the clicks arrived.
    state.counters["hidden share"] = state.iterations() ? double(hidden) / double(state.iterations()) : 0;
}

BENCHMARK(BM_ViewerVisibilityString2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HandleCADLayers2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VisibilityClick2000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return tvxlbench::RunInGuiApplication<QApplication>(argc, argv, [] { return Bench().Ok; }, [] { gShown.reset(); });
}
