#pragma once
// The main of the benchmarks that paint text, render pages or show widgets: they need a GUI application (App is
// QApplication where widgets are shown), and the offscreen platform (unless another one is asked for) needs no
// display. Ready, when given, prepares what the benchmarks share and says whether that worked; Done, when given,
// frees it while the application still exists (widgets kept in statics would otherwise die after it).
#include <QGuiApplication>
#include <benchmark/benchmark.h>

#include <functional>

namespace tvxlbench {

template <class App = QGuiApplication>
int RunInGuiApplication(int argc, char **argv, const std::function<bool()> &Ready = {},
                        const std::function<void()> &Done = {})
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    App app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    const bool ready = !Ready || Ready();
    if (ready)
        benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (Done)
        Done();
    return ready ? 0 : 1;
}

} // namespace tvxlbench
