// mathprep: the engine alone over a 1 MB document, and a whole run whose
// formulas go through the MathML converter.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "mathprep/Program.h"
#include "mathprep/io/ByteFiles.h"
#include "mathprep/mathml/Formulas.h"

namespace fs = std::filesystem;

namespace {

const fs::path kSource = fs::path(__FILE__).parent_path().parent_path();

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Format(const std::string& route) {
    return ReadFile(kSource / "mathprep" / "format" / "zkslatex.tex") + "\\catcode`\\@=11 \\zks@inline@proc={" +
           route + "}\\catcode`\\@=12\n";
}

// The amsmath test document repeated to a little over 1 MB: text, macros,
// groups and about 8,000 formulas, kept as TeX.
void BM_EngineOneMegabyte(benchmark::State& state) {
    std::string one = ReadFile(kSource / "testdata" / "mathprep" / "testmath.tex");
    std::string doc;
    while (doc.size() < (1u << 20)) doc += one;
    std::string format = Format("pass");
    std::string messages;
    mathprep::SetMessageCapture(&messages);
    for (auto _ : state) {
        messages.clear();
        std::string out = mathprep::RunOnTexts(format, doc);
        benchmark::DoNotOptimize(out.data());
    }
    mathprep::SetMessageCapture(nullptr);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(doc.size()));
}
BENCHMARK(BM_EngineOneMegabyte)->Unit(benchmark::kMillisecond);

// A document of 1,000 formulas in text, every one converted to MathML by the
// converter process (started once, on the first formula).
void BM_WholeRunThousandFormulas(benchmark::State& state) {
    std::string doc = "\\documentclass{article}\n\\begin{document}\n";
    for (int i = 0; i < 1000; ++i) {
        doc += "Step " + std::to_string(i) + " gives $x_{" + std::to_string(i) +
               "}^2 + \\frac{a}{b} = \\sqrt{y}$ and then ";
        if (i % 10 == 9) doc += "\n\n";
    }
    doc += "\\end{document}\n";
    std::string format = Format("kqv");
    std::string messages;
    mathprep::SetMessageCapture(&messages);
    mathprep::RunOnTexts(format, "$x$");  // starts the converter
    if (mathprep::g_formulaStats.converted != 1) {
        mathprep::SetMessageCapture(nullptr);
        state.SkipWithError("the MathML converter is not available (run build.sh to install it)");
        return;
    }
    for (auto _ : state) {
        messages.clear();
        std::string out = mathprep::RunOnTexts(format, doc);
        benchmark::DoNotOptimize(out.data());
    }
    mathprep::SetMessageCapture(nullptr);
    // Seconds per formula: the run's time over its 1,000 formulas.
    state.counters["s_per_formula"] = benchmark::Counter(
        1000.0 * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_WholeRunThousandFormulas)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
BENCHMARK_MAIN();
