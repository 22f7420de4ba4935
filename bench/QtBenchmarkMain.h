// The main of a benchmark that needs Qt's application object, off screen;
// beforeQuit runs while that object still exists.
#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>
#include <functional>

namespace bench_qt {

inline int Main(int argc, char** argv, const std::function<void()>& beforeQuit = {})
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication qt(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (beforeQuit) beforeQuit();
    return 0;
}

}  // namespace bench_qt
