// Breaking a paragraph into lines on a fixed-metrics device (every
// character 10 wide, lines 600 wide): paragraphs of 1,000 and 10,000 words.
// "Rebreak" breaks the whole paragraph again with every record valid (the
// common case after an edit elsewhere); "BreakFresh" first clears every
// record, so that each node is measured again. The figures are words per
// second.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "ListNode.h"
#include "ParagraphBenchSupport.h"
#include "SpaceNode.h"
#include "WordNode.h"
#include "WordText.h"

using namespace paragraph_bench;

namespace {

std::unique_ptr<ListNode> MakeParagraph(int words)
{
    auto para = std::make_unique<ListNode>(kKindPara, 1);
    WordSource source;
    for (int i = 0; i < words; ++i) {
        para->InsertChild(new WordNode(std::make_unique<WordText>(TextString(source.Next().c_str())), 1), para->ChildCount() + 1, nullptr);
        para->InsertChild(new SpaceNode(0, 1), para->ChildCount() + 1, nullptr);
    }
    para->InsertChild(new SpaceNode(10, 1), para->ChildCount() + 1, nullptr);
    return para;
}

void BM_Rebreak(benchmark::State& state)
{
    FixedMetricsDevice device;
    auto para = MakeParagraph(static_cast<int>(state.range(0)));
    BreakAll(*para, device);
    int lines = 0;
    for (auto _ : state) {
        lines = BreakAll(*para, device);
        benchmark::DoNotOptimize(lines);
    }
    state.counters["lines"] = lines;
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Rebreak)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_BreakFresh(benchmark::State& state)
{
    FixedMetricsDevice device;
    auto para = MakeParagraph(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Every record cleared, child by child in order (a deep clear
        // through the root would time the tree walk, not the layout).
        para->SetRecordValueTree(0, 0, false);
        for (int i = 1; i <= para->ChildCount(); ++i) para->ChildAt(i)->SetRecordValueTree(0, 0, false);
        benchmark::DoNotOptimize(BreakAll(*para, device));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BreakFresh)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
