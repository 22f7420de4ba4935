// Typing into a paragraph of 1,000 and of 10,000 words: one character per
// request, the whole paragraph broken into lines again after every
// keystroke (fixed-metrics device, lines 600 wide). Each run types 10,000
// characters; the time per iteration is the cost of one keystroke with its
// line breaking. "bytes_per_key" is 1 when every keystroke reached the text.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "AttrChain.h"
#include "ByteBuffer.h"
#include "DocumentContext.h"
#include "EngineRequest.h"
#include "ListNode.h"
#include "NodeFactory.h"
#include "ParagraphBenchSupport.h"
#include "RequestCodes.h"
#include "SpaceNode.h"

using namespace paragraph_bench;

namespace {

constexpr int kKeystrokes = 10000;

// The stored text of a paragraph of words of 3 to 10 letters.
std::string ParagraphText(int words)
{
    std::string text;
    WordSource source;
    for (int i = 0; i < words; ++i) {
        if (i > 0) text += ' ';
        text += source.Next();
    }
    return text;
}

void BM_TypeAndRebreak(benchmark::State& state)
{
    const NodeMaker oldSpaceMaker = GetNodeMaker(NodeClass::Space);
    RegisterSpaceNodeMaker();
    FixedMetricsDevice device;
    DocumentContext context(DocumentContext::kParagraphContextKind, nullptr, nullptr);
    const std::string text = ParagraphText(static_cast<int>(state.range(0)));
    ByteBuffer stored(text.c_str());
    context.LoadContent(1, &stored, 0, stored.GetLength(), nullptr);
    ListNode& root = *context.Root();
    BreakAll(root, device);

    // Each keystroke goes behind another word, spread over the paragraph,
    // so that no word grows beyond a dozen letters or so over the run.
    const int words = static_cast<int>(state.range(0));
    const std::uint32_t lengthBefore = context.ContentLength();
    int typed = 0;
    int lines = 0;
    for (auto _ : state) {
        const int word = static_cast<int>((static_cast<long long>(typed) * 7919) % words);
        AttrChain caret(&root, 2 * word + 1);
        const char16_t ch = static_cast<char16_t>(u'a' + typed % 26);
        EngineRequest request(req::ReqInsertNode, nullptr);
        request.SetPair(0, IdPair(ch, 0));
        bool modified = false;
        AttrChain* out = nullptr;
        std::uint32_t flags = 0;
        root.ApplyRequestAt(request, 3, &caret, root.Argument(), &context, nullptr, &modified, 0, &out, &flags);
        delete out;
        ++typed;
        lines = BreakAll(root, device);
        benchmark::DoNotOptimize(lines);
    }
    state.counters["lines"] = lines;
    // Bytes the paragraph grew by per keystroke: 1 when every keystroke
    // landed in the text.
    state.counters["bytes_per_key"] = typed ? static_cast<double>(context.ContentLength() - lengthBefore) / typed : 0.0;
    state.SetItemsProcessed(state.iterations());
    SetNodeMaker(NodeClass::Space, oldSpaceMaker);
}
BENCHMARK(BM_TypeAndRebreak)->Arg(1000)->Arg(10000)->Iterations(kKeystrokes)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
