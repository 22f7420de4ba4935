// Breaking a paragraph into lines on a fixed-metrics device (every
// character 10 wide, lines 600 wide): paragraphs of 1,000 and 10,000 words.
// "Rebreak" breaks the whole paragraph again with every record valid (the
// common case after an edit elsewhere); "BreakFresh" first clears every
// record, so that each node is measured again. The figures are words per
// second.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "../editor/model/tests/FixedMetricsDevice.h"
#include "AttrChain.h"
#include "LineLayout.h"
#include "ListNode.h"
#include "SpaceNode.h"
#include "WordNode.h"
#include "WordText.h"

namespace {

constexpr std::int32_t kLineWidth = 600;

std::unique_ptr<ListNode> MakeParagraph(int words) {
    auto para = std::make_unique<ListNode>(kKindPara, 1);
    unsigned seed = 4711;
    for (int i = 0; i < words; ++i) {
        seed = seed * 1103515245u + 12345u;
        const int length = 3 + static_cast<int>((seed >> 16) % 8);
        std::string text;
        for (int k = 0; k < length; ++k) text += static_cast<char>('a' + (seed >> (k + 3)) % 26);
        para->InsertChild(new WordNode(std::make_unique<WordText>(TextString(text.c_str())), 1),
                          para->ChildCount() + 1, nullptr);
        para->InsertChild(new SpaceNode(0, 1), para->ChildCount() + 1, nullptr);
    }
    para->InsertChild(new SpaceNode(10, 1), para->ChildCount() + 1, nullptr);
    return para;
}

// Breaks the whole paragraph; the number of lines.
int BreakAll(ListNode& para, FixedMetricsDevice& device) {
    std::unique_ptr<AttrChain> start;
    std::int16_t after = 0;
    int lines = 0;
    while (true) {
        LineState line;
        line.Init();
        line.lineBase = kLineWidth;
        AttrChain* end = nullptr;
        std::int16_t before = 0;
        const bool inside =
            para.FindLineEnd(device.Key(), &device.state, 1, &line, start.get(), &end, &before, &after, nullptr);
        ++lines;
        std::unique_ptr<AttrChain> owned(end);
        if (!inside || !owned || owned->Index() >= para.ChildCount()) break;
        start = std::move(owned);
    }
    return lines;
}

void BM_Rebreak(benchmark::State& state) {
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

void BM_BreakFresh(benchmark::State& state) {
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
