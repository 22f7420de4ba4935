// The RTF export of a 200 KB document heavy with mathematics, from the
// opening through every paragraph token to the written file (parse,
// regroup, write). Each formula is a picture (a fixed small file written by
// a stand-in for the host's renderer, whose drawing is not the filter's
// cost) wrapped in an equation object when the equation library
// (eqbridge.so beside the program) converts it.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ByteBuffer.h"
#include "FileSpec.h"
#include "FilterInfo.h"
#include "FilterInterface.h"
#include "GraphicsState.h"
#include "Pictures.h"
#include "RtfWriter.h"
#include "TextString.h"

namespace {

struct Document {
    std::vector<std::string> tokens;
    int formulas = 0;
};

Document MathDocument(std::size_t totalBytes)
{
    const std::string body = "Let $f(x)=\\frac{x^{2}+1}{\\sqrt{x}}$ and $\\int_{0}^{1}f(x)\\,dx=\\alpha_{i}$ be given, so that "
                             "\\QTR{em}{clearly} $\\sum_{k=1}^{n}k=\\frac{n(n+1)}{2}$ holds for every $n\\in\\mathbb{N}$. ";
    const std::string display = "\\EQN{6}{1}{}{0}{\\RD{\\CELL{ E = mc^{2}+\\frac{a}{b} }}{1}{}{}{}}";
    Document d;
    std::size_t size = 0;
    for (int n = 0; size < totalBytes; ++n) {
        std::string t;
        if (n % 5 == 4) {
            t = "038<p type=\"texpara\" tag=\"Body Text\" >" + display;
            d.formulas += 1;
        } else {
            t = "066<p type=\"texpara\" tag=\"Body Text\"" + std::string(n % 3 == 0 ? " et=\"itemize\" >\\QIT{\\QLI{}}" : " >");
            for (int i = 0; i < 3; ++i) t += body;
            d.formulas += 12;
        }
        size += t.size();
        d.tokens.push_back(std::move(t));
    }
    return d;
}

// Leaves a 200-byte picture file for every formula: written once, since
// rewriting a file is the host's cost (and the file system's), not the filter's.
int WritePicture(GraphicsState* state, ByteBuffer*, ByteBuffer*, int)
{
    static const std::string picture(200, '\x5a');
    static bool written = false;
    if (!written) {
        FILE* f = std::fopen(state->FullPath().c_str(), "wb");
        if (!f) return 0;
        std::fwrite(picture.data(), 1, picture.size(), f);
        std::fclose(f);
        written = true;
    }
    state->current.resultKind = 2;
    return 1;
}

void BM_RtfExportMathDocument(benchmark::State& state)
{
    const Document d = MathDocument(200u << 10);
    GraphicsState graphics;
    graphics.basePath = (std::filesystem::temp_directory_path() / ("lw_rtfemit_bench_" + std::to_string(::getpid()))).string();
    graphics.defaults.extension = ".png";
    PictureServices services;
    services.graphics = &graphics;
    services.formulaRenderer = &WritePicture;
    FilterOptions options;
    options.pictures = &services;
    rtfemit::RtfSetFilterOptions(&options);
    const std::string target =
        (std::filesystem::temp_directory_path() / ("lw_rtfemit_bench_" + std::to_string(::getpid()) + ".rtf")).string();
    for (auto _ : state) {
        rtfemit::RtfOpenOutput(FileSpec(TextString(target.c_str())), FileSpec(), TextString(), TextString(), TextString());
        FilterInfo info;
        rtfemit::RtfPutDocInfo(&info);
        for (const std::string& t : d.tokens) {
            ByteBuffer buffer;
            buffer.Append(t.data(), static_cast<std::uint32_t>(t.size()));
            buffer.AppendByte(0);
            rtfemit::RtfPutToken(&buffer, 0, 0);
        }
        int count = 0;
        rtfemit::RtfCloseOutput(&count);
    }
    // How many formulas became equation objects (0 without eqbridge.so).
    std::ifstream written(target, std::ios::binary);
    const std::string rtf((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
    int objects = 0;
    for (std::size_t at = rtf.find("\\objemb"); at != std::string::npos; at = rtf.find("\\objemb", at + 1)) ++objects;
    state.counters["objects"] = objects;
    std::filesystem::remove(target);
    graphics.Select(1, 0);
    std::filesystem::remove(graphics.FullPath());
    rtfemit::RtfSetFilterOptions(nullptr);
    state.counters["formulas"] = d.formulas;
    state.counters["per_formula"] = benchmark::Counter(static_cast<double>(d.formulas),
                                                       benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RtfExportMathDocument)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
