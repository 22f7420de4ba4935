// Reading a native document end to end into paragraph tokens, as
// FFilterGetToken hands them out: open, head, every token, document
// information, front matter, close.
//
// The 5 MB document is made at start-up from the bodies of the small real
// documents in testdata/latex/real, repeated, under one head. Set
// LW_READER_BENCH_FILE to time another file as well (BM_ReadGivenFile).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "ByteBuffer.h"
#include "FileSpec.h"
#include "FilterFile.h"
#include "FilterInterface.h"
#include "NativeReader.h"
#include "TextString.h"

namespace {

namespace fs = std::filesystem;

// testdata/ of the source tree this file belongs to.
const fs::path kTestData = fs::path(__FILE__).parent_path().parent_path() / "testdata";

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Body(const std::string& source)
{
    std::size_t begin = source.find("\\begin{document}");
    std::size_t end = source.find("\\end{document}");
    if (begin == std::string::npos) return {};
    begin += 16;
    if (end == std::string::npos || end < begin) end = source.size();
    return source.substr(begin, end - begin);
}

// A document of at least `size` bytes.
fs::path MakeLargeDocument(std::size_t size)
{
    const fs::path folder = kTestData / "latex" / "real";
    std::string bodies;
    if (fs::is_directory(folder)) {
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.path().extension() == ".tex") bodies += Body(ReadAll(entry.path())) + "\n\n";
        }
    }
    if (bodies.empty()) {
        bodies = "A paragraph of text with $x^2+y^2$ and \\emph{emphasis}.\n\n"
                 "\\begin{itemize}\n\\item One.\n\\item Two.\n\\end{itemize}\n\n";
    }
    std::string document = "\\documentclass{article}\n\\usepackage{amsmath}\n\\begin{document}\n";
    while (document.size() < size) document += bodies;
    document += "\\end{document}\n";
    const fs::path path = fs::temp_directory_path() / "lw_reader_bench.tex";
    std::ofstream(path, std::ios::binary) << document;
    return path;
}

// Reads the whole document; answers the number of tokens.
int ReadDocument(const fs::path& path)
{
    const FileSpec document(TextString(path.string().c_str()));
    const FileSpec settings(TextString((path.parent_path() / "latex.dat").string().c_str()));
    FilterOptions options;
    ByteBuffer hostBuffer;
    int tokens = 0;
    if (OpenFilterFile(document, settings, kFilterRead, TextString(), TextString(), &options, &hostBuffer, TextString()) > 0) {
        for (;;) {
            TokenRecord* token = NextReaderToken();
            if (token == nullptr || token->code == kTokenEnd || token->code >= kTokenUnreadable) break;
            ++tokens;
        }
        FilterInfo* info = nullptr;
        HandOutDocInfo(&info);
        benchmark::DoNotOptimize(HandOutFrontMatter());
    }
    int value = 0;
    CloseFilterFile(kFilterRead, &value);
    return tokens;
}

void BM_ReadFiveMegabytes(benchmark::State& state)
{
    static const fs::path path = MakeLargeDocument(5u << 20);
    const auto bytes = static_cast<std::int64_t>(fs::file_size(path));
    int tokens = 0;
    for (auto _ : state) tokens = ReadDocument(path);
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["tokens"] = tokens;
}
BENCHMARK(BM_ReadFiveMegabytes)->Unit(benchmark::kMillisecond);

void BM_ReadGivenFile(benchmark::State& state)
{
    const char* given = std::getenv("LW_READER_BENCH_FILE");
    if (given == nullptr || !fs::exists(given)) {
        state.SkipWithError("LW_READER_BENCH_FILE not set");
        return;
    }
    const fs::path path = given;
    const auto bytes = static_cast<std::int64_t>(fs::file_size(path));
    int tokens = 0;
    for (auto _ : state) tokens = ReadDocument(path);
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["tokens"] = tokens;
}
BENCHMARK(BM_ReadGivenFile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
