// mathprep: the engine alone over a 1 MB document, and a whole run whose
// formulas go through the MathML converter.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "mathprep/Program.h"
#include "mathprep/io/ByteFiles.h"
#include "mathprep/mathml/Formulas.h"

namespace fs = std::filesystem;

namespace {

const fs::path kSource = LW_SOURCE_DIR;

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
    // Its last line, \endinput, would end the run after the first copy.
    if (size_t end = one.rfind("\\endinput"); end != std::string::npos) one.erase(end);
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

std::string ThousandFormula(int i) {
    return "x_{" + std::to_string(i) + "}^2 + \\frac{a}{b} = \\sqrt{y}";
}

// A document of 1,000 formulas in text, every one converted to MathML by the
// converter process (started once, on the first formula).
void BM_WholeRunThousandFormulas(benchmark::State& state) {
    std::string doc = "\\documentclass{article}\n\\begin{document}\n";
    for (int i = 0; i < 1000; ++i) {
        doc += "Step " + std::to_string(i) + " gives $" + ThousandFormula(i) + "$ and then ";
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
    // Warm, as the baseline is: the converter has seen these formulas once.
    mathprep::RunOnTexts(format, doc);
    for (auto _ : state) {
        messages.clear();
        std::string out = mathprep::RunOnTexts(format, doc);
        benchmark::DoNotOptimize(out.data());
    }
    mathprep::SetMessageCapture(nullptr);
    // Seconds per formula: the run's wall time over its 1,000 formulas (the
    // converter works in its own process, so CPU time would miss it).
    state.counters["s_per_formula"] = benchmark::Counter(
        1000.0 * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_WholeRunThousandFormulas)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The baseline the whole run is measured against: MathJax alone converting
// the same 1,000 formulas warm in one Node process, with the converter's own
// conversion function (bench/mathjax_alone.js), timed inside Node.
void BM_MathJaxAloneThousandFormulas(benchmark::State& state) {
    const fs::path script = fs::path(LW_RUNTIME_DIR) / "mlbridge-js" / "mlbridge.js";
    if (!fs::exists(fs::path(LW_RUNTIME_DIR) / "mlbridge-js" / "node_modules" / "mathjax-full")) {
        state.SkipWithError("MathJax is not installed beside the converter (run build.sh)");
        return;
    }
    const fs::path list = fs::temp_directory_path() / "mathprep-bench-formulas.txt";
    {
        std::ofstream out(list, std::ios::binary);
        for (int i = 0; i < 1000; ++i) out << "$" << ThousandFormula(i) << "$\n";
    }
    const std::string command = "node '" + (kSource / "bench" / "mathjax_alone.js").string() + "' '" +
                                script.string() + "' '" + list.string() + "' 3";
    double msPerFormula = 0;
    for (auto _ : state) {
        std::FILE* p = ::popen(command.c_str(), "r");
        if (!p || std::fscanf(p, "%lf", &msPerFormula) != 1) {
            if (p) ::pclose(p);
            state.SkipWithError("node could not run the baseline");
            break;
        }
        ::pclose(p);
    }
    fs::remove(list);
    state.counters["s_per_formula"] = msPerFormula / 1000.0;
}
BENCHMARK(BM_MathJaxAloneThousandFormulas)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
BENCHMARK_MAIN();
