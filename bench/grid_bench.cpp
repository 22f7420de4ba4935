// Grids: reading, laying out and editing (inserting a row into) a table of
// 200 rows and 20 columns of short words, on the fixed-metrics device.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "FixedMetricsDevice.h"
#include "GridTestSupport.h"
#include "LineLayout.h"

using namespace grid_test;

namespace {

// Each benchmark takes the one shared Setup (names, device and table text) and parses its own
// paragraph from the text, so rows inserted by one never reach another. The layout and editing
// benchmarks find the grid with TableOf and measure it with LayOut. The editing ones undo each
// insertion with the timer paused, so every iteration starts from the same number of rows.
constexpr int kRows = 200;
constexpr int kColumns = 20;

// The size is written columns first: {20,200}. The \VR part holds 21 records, one more than the
// columns, and \HR 201 entries, with \hline only in the first and last. The 4000 cells follow row
// by row, from r0c0 to r199c19.
std::string TableText()
{
    std::string text = "\\TABLE{" + std::to_string(kColumns) + "," + std::to_string(kRows) + "}{c}\\VR";
    for (int c = 0; c < kColumns; ++c) text += "{1,,l,,,}";
    text += "{1,,,,,}\\HR{";
    for (int r = 0; r <= kRows; ++r) text += r == 0 ? "\\hline " : (r == kRows ? ",\\hline " : ", ");
    text += "}";
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c) text += "\\CELL{r" + std::to_string(r) + "c" + std::to_string(c) + "}";
    return text;
}

struct Setup {
    GridNamesScope names;
    FixedMetricsDevice device;
    std::string text = TableText();
};

Setup& TheSetup()
{
    static Setup setup;
    return setup;
}

// Children count from 1, and the text holds nothing before the table, so the grid is the first
// child.
GridNode* TableOf(ListNode& para) { return dynamic_cast<GridNode*>(para.ChildAt(1)); }

// The extent and line state are new for each pass and dropped afterwards; only the work done is of
// interest.
void LayOut(GridNode& grid, FixedMetricsDevice& device)
{
    ExtentRecord extent;
    LineState line;
    line.Init();
    grid.PlaceOnLine(device.Key(), &device.state, grid.Argument(), &extent, &line, nullptr);
}

void BM_GridRead(benchmark::State& state)
{
    Setup& setup = TheSetup();
    for (auto _ : state) {
        auto para = ReadPara(setup.text);
        benchmark::DoNotOptimize(para.get());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(setup.text.size()));
}
BENCHMARK(BM_GridRead)->Unit(benchmark::kMillisecond);

void BM_GridWrite(benchmark::State& state)
{
    Setup& setup = TheSetup();
    auto para = ReadPara(setup.text);
    for (auto _ : state) benchmark::DoNotOptimize(Write(*para));
}
BENCHMARK(BM_GridWrite)->Unit(benchmark::kMillisecond);

// A full measuring pass: every cell laid out again.
void BM_GridLayout(benchmark::State& state)
{
    Setup& setup = TheSetup();
    auto para = ReadPara(setup.text);
    GridNode* grid = TableOf(*para);
    for (auto _ : state) {
        // Repeated before every pass and inside the timing, so its own cost is part of the figure.
        grid->SetRecordValueTree(0, 0, true);
        LayOut(*grid, setup.device);
    }
}
BENCHMARK(BM_GridLayout)->Unit(benchmark::kMillisecond);

// Inserting one row in the middle, then laying the grid out again (the
// edit marks the grid to be measured again); the row is deleted again
// outside the timing.
void BM_GridInsertRow(benchmark::State& state)
{
    Setup& setup = TheSetup();
    auto para = ReadPara(setup.text);
    GridNode* grid = TableOf(*para);
    // An untimed pass, so that the first insertion already meets a grid that has been laid out.
    LayOut(*grid, setup.device);
    for (auto _ : state) {
        grid->InsertLines(false, kRows / 2, 1, nullptr);
        state.PauseTiming();
        grid->DeleteLines(false, kRows / 2, 1, nullptr);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GridInsertRow)->Unit(benchmark::kMicrosecond);

void BM_GridInsertRowAndLayout(benchmark::State& state)
{
    Setup& setup = TheSetup();
    auto para = ReadPara(setup.text);
    GridNode* grid = TableOf(*para);
    LayOut(*grid, setup.device);
    for (auto _ : state) {
        grid->InsertLines(false, kRows / 2, 1, nullptr);
        LayOut(*grid, setup.device);
        state.PauseTiming();
        // No layout follows the deletion, so the next timed pass comes after both this deletion
        // and the next insertion.
        grid->DeleteLines(false, kRows / 2, 1, nullptr);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GridInsertRowAndLayout)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
