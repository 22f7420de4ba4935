// Request to answer for everyday computations through the editor's road: a
// computation request on the document's mathematics, the engine's input
// written, the Maple (argument 1) or MuPAD (4) engine asked over the engine
// host, and the reply read back as mathematics. The median of one request
// over the table is reported (counter "median_ms"); giac_table_bench times
// the same mathematics given to giac directly.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "ComputeContext.h"
#include "ComputeTableCases.h"
#include "EngineManager.h"
#include "EngineRequest.h"
#include "HostEngine.h"
#include "RequestCodes.h"

namespace {

void BM_TableRequestToAnswer(benchmark::State& state)
{
    host_test::FolderSettings settings;
    const int kind = static_cast<int>(state.range(0));
    if (!host_test::StartEngine(settings, kind)) {
        state.SkipWithError("the engine does not start");
        return;
    }
    std::vector<double> times;
    int answers = 0;
    for (auto _ : state) {
        for (const compute_table::Case& c : compute_table::kCases) {
            const auto start = std::chrono::steady_clock::now();
            EngineRequest request(req::ReqSendMathString, nullptr);
            request.SetInteger(4, c.command);
            ComputeContext context(request);
            context.SetText(TextString(c.tex));
            const bool answered = EngineManager::Instance().Evaluate(context);
            times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            if (answered) ++answers;
            else EngineManager::Instance().ResetError();
            benchmark::DoNotOptimize(answered);
        }
    }
    std::sort(times.begin(), times.end());
    state.counters["median_ms"] = times.empty() ? 0.0 : times[times.size() / 2];
    state.counters["requests"] = static_cast<double>(times.size());
    state.counters["answered"] = answers;
    host_test::StopEngine(kind);
}
BENCHMARK(BM_TableRequestToAnswer)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
