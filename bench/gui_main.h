#pragma once
// The main of the benchmarks that paint text or render pages: fonts need a GUI application, and the offscreen
// platform (unless another one is asked for) needs no display.
#include <QGuiApplication>
#include <benchmark/benchmark.h>

namespace tvxlbench {

inline int RunInGuiApplication(int argc, char **argv)
{
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace tvxlbench
