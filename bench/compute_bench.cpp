// Computation through the whole road: a small formula of a paragraph is
// selected and evaluated in the view (the computation context writes the
// engine's input, the engine sends it to the engine host, the reply comes
// back into the paragraph as mathematics); and the start of the engine
// (starting the host, reading the engine-side procedures). Each through
// the Maple engine (argument 1) and the MuPAD engine (4).
#include <benchmark/benchmark.h>

#include "EditingFixture.h"
#include "ComputeOperations.h"
#include "EngineManager.h"
#include "GridTestSupport.h"
#include "HostEngine.h"
#include "TextNodeMakers.h"
#include "RequestCodes.h"

using namespace editing_test;

namespace {

void BM_EvaluateSmallFormulaIntoTheDocument(benchmark::State& state)
{
    RegisterTextNodeMakers();
    grid_test::GridNamesScope names;
    host_test::FolderSettings settings;
    const int kind = static_cast<int>(state.range(0));
    if (!host_test::StartEngine(settings, kind)) {
        state.SkipWithError("the engine does not start");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        View view({"$\\frac{1}{2}+\\frac{1}{3}x^{2}$"});
        view.Select(0, 200);
        EngineRequest request(req::ReqCompute, nullptr);
        request.SetInteger(4, compute::kEvaluate);
        state.ResumeTiming();
        if (!view.Run(request)) state.SkipWithError("the computation failed");
        benchmark::DoNotOptimize(view.file.PartCount());
    }
    host_test::StopEngine(kind);
}
BENCHMARK(BM_EvaluateSmallFormulaIntoTheDocument)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_EngineStart(benchmark::State& state)
{
    host_test::FolderSettings settings;
    const int kind = static_cast<int>(state.range(0));
    for (auto _ : state) {
        if (!host_test::StartEngine(settings, kind)) state.SkipWithError("the engine does not start");
        // The first computation reads the engine-side procedures.
        ByteBuffer command("1+1");
        EngineRequest request(req::ReqSendMathString, nullptr);
        request.SetInteger(4, compute::kEvaluate);
        ComputeContext context(request);
        context.SetText(TextString("1+1"));
        benchmark::DoNotOptimize(EngineManager::Instance().Evaluate(context));
        state.PauseTiming();
        host_test::StopEngine(kind);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_EngineStart)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
