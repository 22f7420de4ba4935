// The same everyday computations as compute_table_bench, given to giac
// directly through its library in its Maple mode (Debian has no giac
// command-line program): the median time of one command over the table is
// reported (counter "median_ms"), for comparison with the editor's road.
// Compiled as C++17: giac's headers need it. GPL giac is linked by this
// benchmark alone, as by the engine host.
#include <benchmark/benchmark.h>

#include <giac/config.h>
#include <giac/giac.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <vector>

#include "ComputeTableCases.h"

namespace {

void BM_TableInGiac(benchmark::State& state)
{
    giac::context ctx;
    std::ostringstream quiet;
    giac::logptr(&quiet, &ctx);
    giac::xcas_mode(&ctx) = 1;
    giac::decimal_digits(&ctx) = 10;
    std::vector<double> times;
    for (auto _ : state) {
        for (const compute_table::Case& c : compute_table::kCases) {
            const auto start = std::chrono::steady_clock::now();
            const giac::gen input(c.maple, &ctx);
            const giac::gen answer = giac::protecteval(input, 1, &ctx);
            const std::string text = answer.print(&ctx);
            times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            benchmark::DoNotOptimize(text);
        }
    }
    std::sort(times.begin(), times.end());
    state.counters["median_ms"] = times.empty() ? 0.0 : times[times.size() / 2];
    state.counters["requests"] = static_cast<double>(times.size());
}
BENCHMARK(BM_TableInGiac)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
