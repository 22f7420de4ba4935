// mathprep: the engine alone over a 1 MB document, and a whole run whose
// formulas go through the MathML converter.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <algorithm>

#include "mathprep/Program.h"
#include "mathprep/io/ByteFiles.h"
#include "mathprep/mathml/Formulas.h"
#include "platform/dynlib/DynLib.h"

namespace fs = std::filesystem;

namespace {

const fs::path kSource = LW_SOURCE_DIR;

std::string ReadFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Format(const std::string& route)
{
    return ReadFile(kSource / "mathprep" / "format" / "zkslatex.tex") + "\\catcode`\\@=11 \\zks@inline@proc={" + route +
           "}\\catcode`\\@=12\n";
}

// The amsmath test document repeated to a little over 1 MB: text, macros,
// groups and about 8,000 formulas, kept as TeX.
void BM_EngineOneMegabyte(benchmark::State& state)
{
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

std::string ThousandFormula(int i) { return "x_{" + std::to_string(i) + "}^2 + \\frac{a}{b} = \\sqrt{y}"; }

// A document of 1,000 formulas in text, every one converted to MathML by the
// converter process (started once, on the first formula).
void BM_WholeRunThousandFormulas(benchmark::State& state)
{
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
    state.counters["s_per_formula"] = benchmark::Counter(1000.0 * static_cast<double>(state.iterations()),
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_WholeRunThousandFormulas)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The baseline the whole run is measured against: MathJax alone converting
// the same 1,000 formulas warm in one Node process, with the converter's own
// conversion function (bench/mathjax_alone.js), timed inside Node.
// MathJax alone over the formulas (one a line), warm, in one Node process
// (bench/mathjax_alone.js), once per iteration: milliseconds per formula,
// or a negative number when node could not run it.
double MathJaxAloneMsPerFormula(benchmark::State& state, const std::vector<std::string>& formulas)
{
    const fs::path script = fs::path(LW_RUNTIME_DIR) / "mlbridge-js" / "mlbridge.js";
    const fs::path list = fs::temp_directory_path() / "mathprep-bench-formulas.txt";
    {
        std::ofstream out(list, std::ios::binary);
        for (const std::string& f : formulas) out << f << "\n";
    }
    const std::string command = "node '" + (kSource / "bench" / "mathjax_alone.js").string() + "' '" + script.string() + "' '" +
                                list.string() + "' 3";
    double msPerFormula = 0;
    for (auto _ : state) {
        std::FILE* p = ::popen(command.c_str(), "r");
        if (!p || std::fscanf(p, "%lf", &msPerFormula) != 1) {
            if (p) ::pclose(p);
            msPerFormula = -1;
            state.SkipWithError("node could not run the baseline");
            break;
        }
        ::pclose(p);
    }
    fs::remove(list);
    return msPerFormula;
}

void BM_MathJaxAloneThousandFormulas(benchmark::State& state)
{
    if (!fs::exists(fs::path(LW_RUNTIME_DIR) / "mlbridge-js" / "node_modules" / "mathjax-full")) {
        state.SkipWithError("MathJax is not installed beside the converter (run build.sh)");
        return;
    }
    std::vector<std::string> formulas;
    for (int i = 0; i < 1000; ++i) formulas.push_back("$" + ThousandFormula(i) + "$");
    state.counters["s_per_formula"] = MathJaxAloneMsPerFormula(state, formulas) / 1000.0;
}
BENCHMARK(BM_MathJaxAloneThousandFormulas)->Unit(benchmark::kMillisecond)->Iterations(1);

// Real documents: each converted by a mathprep process of its own, as a
// user runs it (the converter reached, every formula sent, the output
// written), against MathJax alone converting the documents' formulas warm
// in one Node process. The formulas of the baseline are taken from the
// sources: $...$, \(...\), \[...\], $$...$$ and the display environments,
// outside comments.
// LW_MATHPREP_BENCH_DOCS names another folder: every .tex file in it (a
// corpus of real papers) is measured instead.
std::vector<fs::path> Documents()
{
    std::vector<fs::path> found;
    if (const char* folder = std::getenv("LW_MATHPREP_BENCH_DOCS"); folder && *folder) {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(folder, ec))
            if (e.is_regular_file() && e.path().extension() == ".tex") found.push_back(e.path());
        std::sort(found.begin(), found.end());
        return found;
    }
    for (const char* name : {"testmath.tex", "mathtest.tex", "Formula-numbering.tex"})
        found.push_back(kSource / "testdata" / "mathprep" / name);
    return found;
}

std::vector<std::string> SourceFormulas(const std::string& text)
{
    static const char* const kDisplays[] = {"equation", "equation*", "align",       "align*",   "gather",
                                            "gather*",  "multline",  "multline*",   "flalign",  "flalign*",
                                            "alignat",  "alignat*",  "displaymath", "eqnarray", "eqnarray*"};
    std::vector<std::string> out;
    auto lineEnd = [&](size_t i) { return text.find('\n', i); };
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '%') {
            const size_t e = lineEnd(i);
            i = e == std::string::npos ? text.size() : e + 1;
        } else if (c == '\\' && i + 1 < text.size() && (text[i + 1] == '(' || text[i + 1] == '[')) {
            const std::string close = text[i + 1] == '(' ? "\\)" : "\\]";
            const size_t e = text.find(close, i + 2);
            if (e == std::string::npos) break;
            out.push_back(text.substr(i, e + 2 - i));
            i = e + 2;
        } else if (c == '\\' && text.compare(i, 7, "\\begin{") == 0) {
            const size_t nameEnd = text.find('}', i + 7);
            const std::string name = nameEnd == std::string::npos ? "" : text.substr(i + 7, nameEnd - i - 7);
            const bool display = std::find(std::begin(kDisplays), std::end(kDisplays), name) != std::end(kDisplays);
            const size_t e = display ? text.find("\\end{" + name + "}", nameEnd) : std::string::npos;
            if (e == std::string::npos) {
                i = nameEnd == std::string::npos ? text.size() : nameEnd + 1;
                continue;
            }
            const size_t stop = e + 6 + name.size();
            out.push_back(text.substr(i, stop - i));
            i = stop;
        } else if (c == '\\') {
            i += 2;
        } else if (c == '$') {
            const bool twice = i + 1 < text.size() && text[i + 1] == '$';
            const size_t e = text.find(twice ? "$$" : "$", i + (twice ? 2 : 1));
            if (e == std::string::npos) break;
            const size_t stop = e + (twice ? 2 : 1);
            out.push_back(text.substr(i, stop - i));
            i = stop;
        } else {
            ++i;
        }
    }
    return out;
}

void BM_WholeProcessDocuments(benchmark::State& state)
{
    const fs::path runtime = LW_RUNTIME_DIR;
    if (!fs::exists(runtime / "mathprep") || !fs::exists(runtime / "mlbridge-js" / "node_modules" / "mathjax-full")) {
        state.SkipWithError("mathprep or the converter's MathJax is missing (run build.sh)");
        return;
    }
    const fs::path work = fs::temp_directory_path() / "mathprep-bench-documents";
    fs::create_directories(work);
    const std::vector<fs::path> documents = Documents();
    for (const fs::path& d : documents) fs::copy_file(d, work / d.filename(), fs::copy_options::overwrite_existing);
    // One run of the three documents: its seconds, or a negative number
    // when mathprep failed.
    auto runAll = [&]() -> double {
        const auto start = std::chrono::steady_clock::now();
        for (const fs::path& d : documents) {
            const std::string name = d.filename().string();
            const std::string command = "cd '" + work.string() + "' && '" + (runtime / "mathprep").string() + "' '-i" + runtime.string() +
                                        "/' '" + name + "' out.html >/dev/null 2>&1";
            if (std::system(command.c_str()) != 0) {
                state.SkipWithError(("mathprep failed on " + name).c_str());
                return -1;
            }
        }
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    // The first run may have to start the converter servers; the timed ones
    // find them warm, as the baseline is (a user's second run, within the
    // servers' idle time).
    const double first = runAll();
    double seconds = 0;
    for (auto _ : state) {
        if (first < 0) break;
        const double s = runAll();
        if (s < 0) break;
        seconds += s;
    }
    fs::remove_all(work);
    state.counters["s_first_run"] = first;
    state.counters["s_per_run"] = seconds / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
}
BENCHMARK(BM_WholeProcessDocuments)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The same documents' formulas through MathJax alone, warm, and the
// number of formulas the converter library sends its processes for them
// (a formula that changes the converter's state goes to every process).
void BM_MathJaxAloneDocuments(benchmark::State& state)
{
    const fs::path runtime = LW_RUNTIME_DIR;
    if (!fs::exists(runtime / "mlbridge-js" / "node_modules" / "mathjax-full")) {
        state.SkipWithError("MathJax is not installed beside the converter (run build.sh)");
        return;
    }
    std::vector<std::string> formulas;
    for (const fs::path& d : Documents()) {
        const std::string text = ReadFile(d);
        for (std::string f : SourceFormulas(text)) {
            for (char& c : f)
                if (c == '\n') c = ' ';
            formulas.push_back(std::move(f));
        }
    }
    const double msPerFormula = MathJaxAloneMsPerFormula(state, formulas);
    if (msPerFormula < 0) return;
    state.counters["formulas"] = static_cast<double>(formulas.size());
    state.counters["s_per_run"] = msPerFormula * static_cast<double>(formulas.size()) / 1000.0;
    // The requests of one run of the documents through the library, in
    // this process (answers of earlier benchmarks' formulas it may still
    // remember are not among these documents').
    using RequestsSentFn = long (*)();
    auto library = lwp::LoadLibraryPath((runtime / "mlbridge.dll").string());
    auto sent = library ? reinterpret_cast<RequestsSentFn>(lwp::GetProcByName(library, "RequestsSent")) : nullptr;
    if (!sent) return;
    std::string messages;
    mathprep::SetMessageCapture(&messages);
    const long before = sent();
    int converted = 0;
    for (const fs::path& d : Documents()) {
        mathprep::RunOnTexts(Format("kqv"), ReadFile(d));
        converted += mathprep::g_formulaStats.converted;
    }
    mathprep::SetMessageCapture(nullptr);
    state.counters["requests"] = static_cast<double>(sent() - before);
    state.counters["converted"] = converted;
}
BENCHMARK(BM_MathJaxAloneDocuments)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
BENCHMARK_MAIN();
