// The portable LaTeX writer over a 5 MB document of ordinary paragraphs:
// its paragraph path alone (parse, lay out), and a whole export through the
// filter library's entry points as the editor drives it (head, tokens,
// close, the file written).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "ByteBuffer.h"
#include "FileSpec.h"
#include "FilterInfo.h"
#include "FilterInterface.h"
#include "PortableWriter.h"
#include "TextString.h"
#include "platform/dynlib/DynLib.h"

namespace {

// Adds whole tokens until their summed length reaches totalBytes, so the result runs over by less
// than one token. Each token is 22 bytes of header and 4 × 230 of body, 942 in all: for 5,242,880
// bytes that gives 5,566 tokens and 5,243,172 bytes. Callers therefore sum the sizes again for
// their rate. A total of 0 gives an empty list.
std::vector<std::string> Paragraphs(std::size_t totalBytes)
{
    const std::string body = "The quick brown fox jumps over the lazy dog while \\QTR{em}{emphasised words} "
                             "and a formula $x^{2}+y_{i}=\\frac{a}{b}$ go by, with an entry\\index{fox} and "
                             "a reference \\ref{eq:one} in the same line of text, long enough to be broken. ";
    std::vector<std::string> tokens;
    std::size_t size = 0;
    while (size < totalBytes) {
        std::string t = "037<p tag=\"Body Text\">";
        for (int i = 0; i < 4; ++i) t += body;
        // Counted before the move below, which leaves t without its text.
        size += t.size();
        tokens.push_back(std::move(t));
    }
    return tokens;
}

void BM_PortableParagraphs(benchmark::State& state)
{
    const auto tokens = Paragraphs(5u << 20);
    std::size_t bytes = 0;
    for (const auto& t : tokens) bytes += t.size();
    for (auto _ : state) {
        // The result of each call is dropped; the size of the last paragraph's text, read once a
        // pass, is what keeps the work observable.
        for (const auto& t : tokens) ltxport::ConvertTokenToLatex(t, false);
        benchmark::DoNotOptimize(ltxport::LastParagraphText().size());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_PortableParagraphs)->Unit(benchmark::kMillisecond);

void BM_PortableExport(benchmark::State& state)
{
    lwp::LibraryHandle library = lwp::LoadLibraryPath(std::string(LW_RUNTIME_DIR) + "/ltxport.so");
    if (!library) {
        state.SkipWithError("ltxport.so is not built");
        return;
    }
    // The casts are unchecked: each ordinal must name the export with that signature. The pointers
    // are good only until FreeLibrary below.
    auto open = reinterpret_cast<FFilterOpenFileProc>(lwp::GetProcByOrdinal(library, 1));
    auto put = reinterpret_cast<FFilterPutTokenProc>(lwp::GetProcByOrdinal(library, 3));
    auto close = reinterpret_cast<FFilterCloseFileProc>(lwp::GetProcByOrdinal(library, 4));
    auto info = reinterpret_cast<FFilterPutDocInfoProc>(lwp::GetProcByOrdinal(library, 9));
    const auto tokens = Paragraphs(5u << 20);
    std::size_t bytes = 0;
    for (const auto& t : tokens) bytes += t.size();
    // The process id keeps two runs at the same time from writing one file.
    const std::string target =
        (std::filesystem::temp_directory_path() / ("lw_ltxport_bench_" + std::to_string(getpid()) + ".tex")).string();
    const FileSpec path(TextString(target.c_str()));
    const FileSpec settings(TextString((std::string(LW_RUNTIME_DIR) + "/ltxport.dat").c_str()));
    const std::string classLine = "\\documentclass{article}\r\n";
    for (auto _ : state) {
        // Both objects are handed to open by address, so they are declared here to live until
        // close has returned.
        FilterOptions options;
        ByteBuffer tokenBuffer;
        if (open(path, settings, kFilterWrite, TextString(LW_RUNTIME_DIR), TextString(), &options, &tokenBuffer, TextString()) != 1) {
            state.SkipWithError("the target cannot be written");
            // Leaves the loop rather than the function, so that the file removal and FreeLibrary
            // below still run.
            break;
        }
        // The class line goes in after open and before the first token, once for each export.
        FilterInfo document;
        document.SetText(3, classLine.c_str(), static_cast<int>(classLine.size()));
        info(&document);
        for (const auto& t : tokens) {
            // A fresh buffer for each token, so its filling is part of the timed export.
            ByteBuffer token;
            token.Append(t.data(), static_cast<std::uint32_t>(t.size()));
            put(&token, 1, 0);
        }
        int flags = 0;
        benchmark::DoNotOptimize(close(kFilterWrite, &flags));
    }
    std::remove(target.c_str());
    lwp::FreeLibrary(library);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_PortableExport)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
