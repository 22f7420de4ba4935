// Keyword lookups run once per control sequence the reader or the writer
// meets: measure a mix of known and unknown names.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "KeywordTables.h"

namespace {

std::vector<std::string> Names()
{
    std::vector<std::string> names;
    for (const KeywordEntry& entry : AllKeywordEntries()) names.emplace_back(entry.name);
    // Unknown names as user macros bring them.
    for (const char* name : {"\\myMacro", "\\R", "\\norm", "\\abs", "\\veryLongUserCommandName"}) { names.emplace_back(name); }
    return names;
}

void BM_LookupCommandCode(benchmark::State& state)
{
    const std::vector<std::string> names = Names();
    std::size_t i = 0;
    for (auto _ : state) {
        const std::string& name = names[i];
        const int length = static_cast<int>(name.size());
        benchmark::DoNotOptimize(LookupCommandCode(name.data(), length, false, length));
        if (++i == names.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LookupCommandCode);

void BM_CommandArgPattern(benchmark::State& state)
{
    int code = 1000;
    for (auto _ : state) {
        benchmark::DoNotOptimize(CommandArgPattern(code));
        if (++code > 1645) code = 1000;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CommandArgPattern);

}  // namespace

BENCHMARK_MAIN();
