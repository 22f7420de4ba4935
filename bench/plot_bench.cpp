// Reading and writing a plot's property-list keys with 50 items.
#include <benchmark/benchmark.h>

#include <string>

#include "PlotObject.h"

namespace {

// Lets WriteProperties produce the text, so the read benchmark parses what the writer makes,
// wrapped in braces.
std::string FiftyItemBlock()
{
    PlotObject plot;
    plot.plotType = 6;
    plot.axesFont = PlotFont::ParseText("Sans,10");
    plot.SetRangeText(4, 0, "-5", "5", false);
    // i counts from 1, and each item is appended before the setters address it by that number.
    // Formula, upper range and line style vary with i; the style cycles 1, 2, 3, 0.
    for (int i = 1; i <= 50; ++i) {
        plot.items.emplace_back();
        plot.items.back().function = "x^{" + std::to_string(i) + "}+\\sin y";
        plot.SetColorAttributeText(i, "blue", 51);
        plot.SetLineStyle(i, i % 4);
        plot.SetRangeText(0, i, "-1", std::to_string(i), false);
        const std::int32_t grid[2] = {20, 20};
        plot.SetGridSize(i, grid, 2);
    }
    std::string out = "{";
    plot.WriteProperties(out);
    return out + "}";
}

void BM_PlotBlockRead(benchmark::State& state)
{
    const std::string block = FiftyItemBlock();
    for (auto _ : state) {
        // A new plot each round starts without items, so its construction is timed too.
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
        // Emptied each round so the text doesn't grow from one write to the next.
        out.clear();
        plot.WriteProperties(out);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_PlotBlockWrite);

}  // namespace
BENCHMARK_MAIN();
