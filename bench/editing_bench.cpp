// One typed character in a paragraph in the middle of a 300-page document
// (6,000 paragraphs loaded), from the request to the changed line laid out
// again, and its undo; the view is laid out around the caret.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "EditingFixture.h"
#include "TextNodeMakers.h"

using namespace editing_test;

namespace {

std::vector<std::string> Paragraphs()
{
    std::vector<std::string> paragraphs;
    paragraphs.reserve(6000);
    for (int i = 0; i < 6000; ++i)
        paragraphs.push_back("Paragraph " + std::to_string(i) +
                             " holds a line of ordinary prose about fields and forms to be typed into.");
    return paragraphs;
}

struct LongDocument {
    LongDocument() : view(Paragraphs(), false) {
        EngineRequest go(52, nullptr);
        go.SetInteger(0, 0);
        go.SetWord(1, 3001);
        view.Run(go);
        view.controller->Attach(&view.device.facade, ViewExtent{800, 0, 600});
        view.Run(31);
        view.Run(31);
    }
    View view;
};

bool TypeOne(View& view)
{
    EngineRequest request(10, nullptr);
    const char16_t x = u'x';
    request.SetInteger(1, 1);
    request.SetWideString(2, &x, 1);
    return view.Run(request);
}

void BM_TypeCharacter(benchmark::State& state)
{
    RegisterTextNodeMakers();
    LongDocument document;
    for (auto _ : state) {
        benchmark::DoNotOptimize(TypeOne(document.view));
        state.PauseTiming();
        document.view.Run(12);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TypeCharacter)->Unit(benchmark::kMicrosecond);

void BM_UndoTypedCharacter(benchmark::State& state)
{
    RegisterTextNodeMakers();
    LongDocument document;
    for (auto _ : state) {
        state.PauseTiming();
        TypeOne(document.view);
        state.ResumeTiming();
        benchmark::DoNotOptimize(document.view.Run(12));
    }
}
BENCHMARK(BM_UndoTypedCharacter)->Unit(benchmark::kMicrosecond);

// The window scrolled one line down through the middle of the document:
// paragraphs laid out as they come into view and dropped far behind it.
void BM_ScrollLineDown(benchmark::State& state)
{
    RegisterTextNodeMakers();
    LongDocument document;
    for (auto _ : state) {
        if (!document.view.display->ScrollBy(1, 1, 0)) {
            state.PauseTiming();
            document.view.display->ScrollBy(1, 4, 0);
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_ScrollLineDown)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
