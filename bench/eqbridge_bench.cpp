// The equation library's conversion of formulas, as an RTF export calls it
// once per formula: the formulas of testdata/eqbridge/formulas.tex (inline
// formulas, displays, matrices), each read and written as equation data and
// turned into hexadecimal text.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>
#include <vector>

#include "TexToMtef.h"

namespace {

std::vector<std::string> Formulas()
{
    std::vector<std::string> formulas;
    std::ifstream in(LW_EQBRIDGE_FORMULAS);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) formulas.push_back(line);
    return formulas;
}

void BM_ConvertFormulas(benchmark::State& state)
{
    const std::vector<std::string> formulas = Formulas();
    if (formulas.empty()) {
        state.SkipWithError("no formulas");
        return;
    }
    std::size_t digits = 0;
    for (auto _ : state) {
        for (const std::string& tex : formulas) {
            const eqbridge::Conversion c = eqbridge::ConvertTex(tex);
            digits += eqbridge::ToHex(c.data).size();
        }
    }
    benchmark::DoNotOptimize(digits);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * formulas.size()));
}
BENCHMARK(BM_ConvertFormulas);

}  // namespace

BENCHMARK_MAIN();
