// The HTML writer's formulas: a 200 KB mathematics-heavy document's
// formulas converted to MathML one by one as the paragraph translation
// hands them over (the converter library and its one MathJax process), and
// a whole export of the document through the filter library's entry points
// with MathML chosen. Counters: milliseconds per formula.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ByteBuffer.h"
#include "FileSpec.h"
#include "FilterInfo.h"
#include "FilterInterface.h"
#include "MathOutput.h"
#include "OutputText.h"
#include "TextString.h"
#include "platform/dynlib/DynLib.h"

namespace {

// Paragraph tokens of about totalBytes: text with inline formulas and a
// displayed equation; formulas counts the formulas. With repeats, every
// third inline formula is one of the paragraph before (real documents
// repeat about a third of their formulas).
std::vector<std::string> Paragraphs(std::size_t totalBytes, int& formulas, bool repeats = false)
{
    static const char* const kInline[] = {"$x^{2}+y_{i}=\\frac{a}{b}$",
                                          "$\\sum_{k=1}^{n}k^{2}=\\frac{n(n+1)(2n+1)}{6}$",
                                          "$\\int_{0}^{\\infty}e^{-x^{2}}\\,dx=\\frac{\\sqrt{\\pi}}{2}$",
                                          "$\\alpha\\beta\\gamma$",
                                          "$\\left(\\begin{array}{cc}a & b\\\\c & d\\end{array}\\right)$",
                                          "$f(x)\\leq g(x)$"};
    const std::string display = "\\EQN{2}{1}{}{}{\\RD{\\CELL{a^{2}+b^{2}}\\CELL{=c^{2}}}{1}{}{eq:p}{}\\RD{\\CELL{e^{i\\pi}}"
                                "\\CELL{=-1}}{1}{}{}{}}";
    std::vector<std::string> tokens, made;
    std::size_t size = 0;
    formulas = 0;
    int k = 0;
    while (size < totalBytes) {
        std::string t = "037<p type=\"texpara\" tag=\"Body Text\">";
        for (int i = 0; i < 6; ++i, ++k) {
            // Otherwise every formula differs from every other (a number of
            // its own).
            std::string formula = kInline[k % 6];
            formula.insert(formula.size() - 1, "+" + std::to_string(k));
            if (repeats && k % 3 == 2 && k >= 6) formula = made[static_cast<std::size_t>(k - 6)];
            made.push_back(formula);
            t += "Words around a formula ";
            t += formula;
            t += " and more words. ";
            ++formulas;
        }
        t += display;
        t.insert(t.size() - 12, "+" + std::to_string(k));
        ++formulas;
        size += t.size();
        tokens.push_back(std::move(t));
    }
    return tokens;
}

// The converter library, started as the writer starts it.
lwp::LibraryHandle StartConverter()
{
    const std::string dir = LW_RUNTIME_DIR;
    lwp::LibraryHandle library = lwp::LoadLibraryPath(dir + "/mlbridge.so");
    if (!library) return nullptr;
    using InitializeFn = int (*)(const char*, const char*, const char* const*);
    auto init = reinterpret_cast<InitializeFn>(lwp::GetProcByName(library, "Initialize"));
    std::vector<std::string> settings(20);
    settings[0] = "html";
    settings[1] = "<math display=\"block\">";
    settings[2] = "<math>";
    settings[19] = "</math>";
    const char* values[20];
    for (int i = 0; i < 20; ++i) values[i] = settings[static_cast<std::size_t>(i)].c_str();
    if (!init || init((dir + "/").c_str(), "mml:", values) != 0) {
        lwp::FreeLibrary(library);
        return nullptr;
    }
    webemit::MathServices services;
    services.exportFlags2 = webemit::kMathAsMathMLBit;
    services.converter = library;
    services.mathmlSettings = settings;
    webemit::SetMathServices(std::move(services));
    return library;
}

void PerFormula(benchmark::State& state, int formulas)
{
    state.counters["ms_per_formula"] = benchmark::Counter(formulas / 1000.0,
                                                          benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["formulas"] = formulas;
}

void BM_FormulasAsMathML(benchmark::State& state)
{
    int formulas = 0;
    const auto tokens = Paragraphs(200u << 10, formulas);
    // The formulas as the paragraph translation finds them: inline ones
    // between dollars, the displayed one from \EQN to its closing brace.
    struct Span {
        const std::string* text;
        int start, end;
        bool display;
    };
    std::vector<Span> spans;
    for (const std::string& t : tokens) {
        for (std::size_t at = t.find('$'); at != std::string::npos;) {
            const std::size_t close = t.find('$', at + 1);
            spans.push_back({&t, static_cast<int>(at), static_cast<int>(close), false});
            at = t.find('$', close + 1);
        }
        const std::size_t eqn = t.find("\\EQN");
        spans.push_back({&t, static_cast<int>(eqn), static_cast<int>(t.size()) - 1, true});
    }
    lwp::LibraryHandle library = StartConverter();
    if (!library) {
        state.SkipWithError("the MathML converter does not start (MathJax installed by build.sh?)");
        return;
    }
    writerframe::OutputText out;
    writerframe::SetCurrentFragment(&out);
    for (auto _ : state) {
        for (const Span& s : spans) {
            out.Clear();
            webemit::ConvertMath(*s.text, s.start, s.end, s.display, "");
        }
        benchmark::DoNotOptimize(out.text.size());
    }
    writerframe::SetCurrentFragment(nullptr);
    webemit::SetMathServices(webemit::MathServices{});
    lwp::FreeLibrary(library);
    PerFormula(state, static_cast<int>(spans.size()));
}
BENCHMARK(BM_FormulasAsMathML)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WebemitExport(benchmark::State& state)
{
    lwp::LibraryHandle library = lwp::LoadLibraryPath(std::string(LW_RUNTIME_DIR) + "/webemit.so");
    if (!library) {
        state.SkipWithError("webemit.so is not built");
        return;
    }
    auto open = reinterpret_cast<FFilterOpenFileProc>(lwp::GetProcByOrdinal(library, 1));
    auto put = reinterpret_cast<FFilterPutTokenProc>(lwp::GetProcByOrdinal(library, 3));
    auto close = reinterpret_cast<FFilterCloseFileProc>(lwp::GetProcByOrdinal(library, 4));
    auto info = reinterpret_cast<FFilterPutDocInfoProc>(lwp::GetProcByOrdinal(library, 9));
    int formulas = 0;
    const auto tokens = Paragraphs(200u << 10, formulas, state.range(1) != 0);
    const std::string target =
        (std::filesystem::temp_directory_path() / ("lw_webemit_bench_" + std::to_string(getpid()) + ".htm")).string();
    const FileSpec path(TextString(target.c_str()));
    for (auto _ : state) {
        FilterOptions options;
        options.exportFlags2 = static_cast<std::uint32_t>(state.range(0));
        ByteBuffer tokenBuffer;
        if (open(path, FileSpec(), kFilterWrite, TextString(LW_RUNTIME_DIR), TextString(), &options, &tokenBuffer, TextString("HTML")) !=
            1) {
            state.SkipWithError("the export does not open (MathJax installed by build.sh?)");
            break;
        }
        FilterInfo doc;
        info(&doc);
        for (const std::string& t : tokens) {
            ByteBuffer buffer;
            buffer.Append(t.data(), static_cast<std::uint32_t>(t.size()));
            put(&buffer, 0, 0);
        }
        int flags = 0;
        close(kFilterWrite, &flags);
    }
    if (!std::getenv("LW_BENCH_KEEP")) std::filesystem::remove(target);
    lwp::FreeLibrary(library);
    PerFormula(state, formulas);
}
// Arguments: the second options word, MathML (2), or 0: formulas write
// nothing, which times the paragraph translation alone; then 1 for a
// document that repeats formulas.
BENCHMARK(BM_WebemitExport)->Args({2, 0})->Args({2, 1})->Args({0, 0})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
