// The portable LaTeX writer's paragraph path (parse, lay out) over a 5 MB
// document of ordinary paragraphs, as an export feeds it token by token.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "PortableWriter.h"

namespace {

std::vector<std::string> Paragraphs(std::size_t totalBytes)
{
    const std::string body =
        "The quick brown fox jumps over the lazy dog while \\QTR{em}{emphasised words} "
        "and a formula $x^{2}+y_{i}=\\frac{a}{b}$ go by, with an entry\\index{fox} and "
        "a reference \\ref{eq:one} in the same line of text, long enough to be broken. ";
    std::vector<std::string> tokens;
    std::size_t size = 0;
    while (size < totalBytes) {
        std::string t = "037<p tag=\"Body Text\">";
        for (int i = 0; i < 4; ++i) t += body;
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
        for (const auto& t : tokens) ltxport::ConvertTokenToLatex(t, false);
        benchmark::DoNotOptimize(ltxport::LastParagraphText().size());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_PortableParagraphs)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
