// Reading, laying out and drawing 1,000 real formulas: the mathematics
// zones the LaTeX reader made of a mathematics-heavy document (LyX's Math
// manual and amsmath's testmath, testdata/model/math/formulas.txt), on the
// fixed-metrics device and (the Raster benchmarks) on a Qt raster image
// with Latin Modern Math. Each benchmark reports the time per formula
// ("per_formula").
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "RasterMathFacade.h"
#include "StructureTestNames.h"

namespace {

constexpr std::size_t kFormulas = 1000;

// Goes round the list from its start until there are kFormulas entries: with 400 in the file,
// entry 400 is formula 0 again and the last, 999, is formula 199. A longer list is cut at
// kFormulas. The empty test guards the modulo by zero and ends the loop, giving an empty result.
std::vector<std::string> Formulas()
{
    std::vector<std::string> all = structure_test::Formulas("formulas.txt");
    std::vector<std::string> out;
    for (std::size_t i = 0; !all.empty() && out.size() < kFormulas; ++i) out.push_back(all[i % all.size()]);
    return out;
}

// Members are built in this order and destroyed in reverse, so names is in place before the texts
// are read, and the paragraphs go before the device and names.
struct World {
    structure_test::Scope names;
    FixedMetricsDevice device;
    std::vector<std::string> texts = Formulas();
    std::vector<std::unique_ptr<ListNode>> paras;

    void ReadAll()
    {
        // Frees the trees of the pass before, so in BM_ReadFormulas that cost is timed along with
        // the reading.
        paras.clear();
        for (const std::string& text : texts) paras.push_back(math_test::ReadPara(text));
    }
    void LayOutAll()
    {
        for (auto& para : paras) {
            // Clears the records through the whole tree; with valid ones left from the pass
            // before, a repeated layout would not measure everything again.
            para->SetRecordValueTree(0, 0, true);
            structure_test::LayOutZone(*structure_test::Zone(*para), device.state);
        }
    }
};

// The rate flag multiplies count by the iterations and divides by the time; the inversion turns
// formulas per second into seconds per formula. Ten passes over 1,000 formulas in 2 s are 5,000 a
// second, shown as 200 µs.
void PerFormula(benchmark::State& state, std::size_t count)
{
    state.counters["per_formula"] = benchmark::Counter(static_cast<double>(count),
                                                       benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ReadFormulas(benchmark::State& state)
{
    World world;
    for (auto _ : state) {
        world.ReadAll();
        benchmark::DoNotOptimize(world.paras.data());
    }
    PerFormula(state, world.texts.size());
}
BENCHMARK(BM_ReadFormulas)->Unit(benchmark::kMillisecond);

void BM_LayOutFormulas(benchmark::State& state)
{
    World world;
    world.ReadAll();
    for (auto _ : state) world.LayOutAll();
    PerFormula(state, world.texts.size());
}
BENCHMARK(BM_LayOutFormulas)->Unit(benchmark::kMillisecond);

void BM_DrawFormulas(benchmark::State& state)
{
    World world;
    world.ReadAll();
    // Drawing works from the laid-out records, so one layout is done before the timing starts.
    world.LayOutAll();
    for (auto _ : state) {
        for (auto& para : world.paras) structure_test::DrawZone(*structure_test::Zone(*para), world.device.state, {0, 100});
        // The facade notes the calls made on it; without this the list would grow with each pass.
        world.device.facade.calls.clear();
    }
    PerFormula(state, world.texts.size());
}
BENCHMARK(BM_DrawFormulas)->Unit(benchmark::kMillisecond);

// Writes straight from the trees as read, with no layout first.
void BM_WriteFormulas(benchmark::State& state)
{
    World world;
    world.ReadAll();
    for (auto _ : state) {
        for (auto& para : world.paras) benchmark::DoNotOptimize(math_test::Write(*para));
    }
    PerFormula(state, world.texts.size());
}
BENCHMARK(BM_WriteFormulas)->Unit(benchmark::kMillisecond);

// The same on a raster image with the mathematics font: measuring and
// drawing go through Qt.
struct RasterWorld {
    structure_test::Scope names;
    std::unique_ptr<lwp::DeviceContext> dc;
    std::unique_ptr<RasterMathFacade> facade;
    FixedTagProperties tags;
    std::unique_ptr<TextDrawState> state;
    std::vector<std::unique_ptr<ListNode>> paras;

    RasterWorld()
    {
        // Has to come first: Qt needs its application object before fonts can be used.
        lwp::EnsureGuiApplication();
        dc = lwp::DeviceContext::CreateRaster(800, 200, 96);
        facade = std::make_unique<RasterMathFacade>(*dc, "Latin Modern Math");
        SetMathTags(tags, 12);
        // The state keeps pointers to tags and the facade, and the facade is built on dc. The
        // declaration order above makes each outlive what was built on it.
        state = std::make_unique<TextDrawState>(&tags, facade.get(), 1);
        for (const std::string& text : Formulas()) paras.push_back(math_test::ReadPara(text));
    }
    void LayOutAll()
    {
        for (auto& para : paras) {
            // As in World, a deep clear, so that each pass measures through Qt again.
            para->SetRecordValueTree(0, 0, true);
            structure_test::LayOutZone(*structure_test::Zone(*para), *state);
        }
    }
};

void BM_LayOutFormulasRaster(benchmark::State& state)
{
    RasterWorld world;
    for (auto _ : state) world.LayOutAll();
    PerFormula(state, world.paras.size());
}
BENCHMARK(BM_LayOutFormulasRaster)->Unit(benchmark::kMillisecond);

void BM_DrawFormulasRaster(benchmark::State& state)
{
    RasterWorld world;
    world.LayOutAll();
    for (auto _ : state) {
        for (auto& para : world.paras) structure_test::DrawZone(*structure_test::Zone(*para), *world.state, {100, 1500});
        world.facade->calls.clear();
    }
    PerFormula(state, world.paras.size());
}
BENCHMARK(BM_DrawFormulasRaster)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
