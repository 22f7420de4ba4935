// The writer of the latex filter, through latex.so as the editor's save
// drives it: writing the tokens of a 5 MB document (bytes per second of
// token text), and a whole read and write of a 200 KB document. Set
// LW_WRITER_BENCH_FILE to time the read and write of another document as
// well (BM_ReadAndWriteGivenFile), and LW_WRITER_BENCH_FILTER to time
// another build's latex.so (two builds compared on one document).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "RoundTrip.h"

namespace {

namespace fs = std::filesystem;

const std::string kLibrary = [] {
    const char* given = std::getenv("LW_WRITER_BENCH_FILTER");
    return given != nullptr && *given ? std::string(given) : std::string(LW_RUNTIME_DIR) + "/latex.so";
}();
const FileSpec kSettings(TextString((std::string(LW_RUNTIME_DIR) + "/latex.dat").c_str()));

fs::path Scratch()
{
    static const fs::path dir = [] {
        std::string pattern = (fs::temp_directory_path() / "lw_writer_bench_XXXXXX").string();
        return fs::path(mkdtemp(pattern.data()));
    }();
    return dir;
}

std::string Paragraph(int n)
{
    return "Paragraph " + std::to_string(n) + " has \\QTR{em}{emphasis}, a formula $a_{" + std::to_string(n) +
           "}+b^2=\\frac{1}{2}$ and ordinary words that fill the line up to the width of the page, "
           "so that the line filling has work to do, with a \\QTSN{ref}{eq" +
           std::to_string(n) + "} reference and \\QTv{5}{x y z} verbatim.";
}

// Tokens of a document of about `bytes` bytes of token text.
roundtrip::Document MakeDocument(std::size_t bytes, std::size_t& total)
{
    roundtrip::Document doc;
    const char* classLine = "\\documentclass{article}";
    doc.info->SetText(3, classLine, static_cast<int>(std::strlen(classLine)));
    doc.info->SetText(16, nullptr, FilterInfo::kFileLatex2e);
    total = 0;
    for (int n = 0; total < bytes; ++n) {
        std::string header = n % 20 == 0  ? "<p type=\"texpara\" tag=\"section\" >"
                             : n % 7 == 0 ? "<p type=\"texpara\" tag=\"Body Text\" et=\"itemize\" >"
                                          : "<p type=\"texpara\" tag=\"Body Text\" >";
        char digits[4];
        std::snprintf(digits, sizeof digits, "%03d", static_cast<int>(header.size() + 3));
        std::string body = n % 20 == 0 ? "Section " + std::to_string(n) : n % 7 == 0 ? "\\QIT{\\QLI{}}" + Paragraph(n) : Paragraph(n);
        doc.main.push_back(digits + header + body);
        total += doc.main.back().size();
    }
    return doc;
}

void BM_WriteTokens5MB(benchmark::State& state)
{
    // The library stays loaded between the runs; each read and write
    // loads it again as the editor does (a reference more).
    tokendump::BoundFilter filter;
    if (!tokendump::BindFilter(kLibrary, filter)) {
        state.SkipWithError("latex.so not loaded");
        return;
    }
    std::size_t total = 0;
    const roundtrip::Document doc = MakeDocument(5u << 20, total);
    const fs::path out = Scratch() / "tokens.tex";
    for (auto _ : state) {
        const roundtrip::WriteResult result = roundtrip::Write(filter, out, kSettings, doc);
        if (!result.ok) state.SkipWithError("write failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(total));
    lwp::FreeLibrary(filter.library);
}
BENCHMARK(BM_WriteTokens5MB)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ReadAndWrite200KB(benchmark::State& state)
{
    // The library stays loaded between the runs; each read and write
    // loads it again as the editor does (a reference more).
    tokendump::BoundFilter filter;
    if (!tokendump::BindFilter(kLibrary, filter)) {
        state.SkipWithError("latex.so not loaded");
        return;
    }
    // A 200 KB source document, written once through the writer.
    std::size_t total = 0;
    const roundtrip::Document made = MakeDocument(200u << 10, total);
    const fs::path source = Scratch() / "source.tex";
    roundtrip::Write(filter, source, kSettings, made);
    const fs::path out = Scratch() / "again.tex";
    for (auto _ : state) {
        roundtrip::Document doc;
        if (!roundtrip::Read(filter, source, kSettings, doc)) state.SkipWithError("read failed");
        if (!roundtrip::Write(filter, out, kSettings, doc).ok) state.SkipWithError("write failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(fs::file_size(source)));
    lwp::FreeLibrary(filter.library);
}
BENCHMARK(BM_ReadAndWrite200KB)->Unit(benchmark::kMillisecond);

// The document LW_WRITER_BENCH_FILE names, read and written again as
// opening and saving it does (written to a scratch file).
void BM_ReadAndWriteGivenFile(benchmark::State& state)
{
    const char* given = std::getenv("LW_WRITER_BENCH_FILE");
    if (given == nullptr || !fs::exists(given)) {
        state.SkipWithError("LW_WRITER_BENCH_FILE not set");
        return;
    }
    tokendump::BoundFilter filter;
    if (!tokendump::BindFilter(kLibrary, filter)) {
        state.SkipWithError("latex.so not loaded");
        return;
    }
    const fs::path source = given;
    const fs::path out = Scratch() / "given.tex";
    for (auto _ : state) {
        roundtrip::Document doc;
        if (!roundtrip::Read(filter, source, kSettings, doc)) {
            state.SkipWithError("read failed");
            break;
        }
        if (!roundtrip::Write(filter, out, kSettings, doc).ok) {
            state.SkipWithError("write failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(fs::file_size(source)));
    lwp::FreeLibrary(filter.library);
}
BENCHMARK(BM_ReadAndWriteGivenFile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
