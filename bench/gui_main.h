#pragma once
// The main of the benchmarks that paint text, render pages or show widgets: they need a GUI application (App is
// QApplication where widgets are shown), and the offscreen platform (unless another one is asked for) needs no
// display. Ready, when given, prepares what the benchmarks share and says whether that worked.
#include <QGuiApplication>
#include <benchmark/benchmark.h>

#include <functional>

namespace tvxlbench {

template <class App = QGuiApplication>
int RunInGuiApplication(int argc, char **argv, const std::function<bool()> &Ready = {})
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    App app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (Ready && !Ready())
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace tvxlbench
