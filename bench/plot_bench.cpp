// Reading and writing a plot's property-list keys with 50 items.
#include <benchmark/benchmark.h>

#include <string>

#include "PlotObject.h"

namespace {

std::string FiftyItemBlock()
{
    PlotObject plot;
    plot.plotType = 6;
    plot.axesFont = PlotFont::ParseText("Sans,10");
    plot.views[0] = {"-5", "5"};
    for (int i = 0; i < 50; ++i) {
        PlotItem item;
        item.function = "x^{" + std::to_string(i) + "}+\\sin y";
        item.lineColor = "blue";
        item.lineStyle = i % 4;
        item.ranges[0] = {"-1", std::to_string(i)};
        item.gridSize = {20, 20, 0};
        plot.items.push_back(item);
    }
    std::string out = "{";
    plot.WriteProperties(out);
    return out + "}";
}

void BM_PlotBlockRead(benchmark::State& state)
{
    const std::string block = FiftyItemBlock();
    for (auto _ : state) {
        PlotObject plot;
        plot.ReadProperties(block);
        benchmark::DoNotOptimize(plot.items.size());
    }
}
BENCHMARK(BM_PlotBlockRead);

void BM_PlotBlockWrite(benchmark::State& state)
{
    PlotObject plot;
    plot.ReadProperties(FiftyItemBlock());
    std::string out;
    for (auto _ : state) {
        out.clear();
        plot.WriteProperties(out);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_PlotBlockWrite);

}  // namespace
BENCHMARK_MAIN();
