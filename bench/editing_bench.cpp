// One typed character in a paragraph in the middle of a 300-page document
// (6,000 paragraphs loaded), from the request to the changed line laid out
// again, and its undo; the view is laid out around the caret. The same in
// the middle of a paragraph of 60 lines, where only the changed line is
// broken again. One idle step that lays out stale lines again.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "EditingFixture.h"
#include "TextNodeMakers.h"
#include "ViewLayout.h"
#include "RequestCodes.h"

using namespace editing_test;

namespace {

// The caret's paragraph, 3,001st of 6,000, is a long one when asked.
std::vector<std::string> Paragraphs(bool longOne)
{
    std::vector<std::string> paragraphs;
    paragraphs.reserve(6000);
    for (int i = 0; i < 6000; ++i)
        paragraphs.push_back("Paragraph " + std::to_string(i) + " holds a line of ordinary prose about fields and forms to be typed into.");
    if (longOne) {
        std::string text;
        for (int i = 0; i < 85; ++i) text += "A long paragraph of prose goes on and on. ";
        paragraphs[3000] = text;
    }
    return paragraphs;
}

struct LongDocument {
    // stops: caret moves from the paragraph's start.
    explicit LongDocument(bool longOne = false, int stops = 2) : view(Paragraphs(longOne), false)
    {
        EngineRequest go(req::ReqGoToPart, nullptr);
        go.SetInteger(0, 0);
        go.SetWord(1, 3001);
        view.Run(go);
        view.controller->Attach(&view.device.facade, ViewExtent{800, 0, 600});
        for (int i = 0; i < stops; ++i) view.Run(31);
    }
    View view;
};

bool TypeOne(View& view)
{
    EngineRequest request(req::ReqTypeText, nullptr);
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
BENCHMARK(BM_TypeCharacter)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// A quarter into a paragraph of some 60 lines (850 characters in).
void BM_TypeCharacterInLongParagraph(benchmark::State& state)
{
    RegisterTextNodeMakers();
    LongDocument document(true, 850);
    int lines = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(TypeOne(document.view));
        state.PauseTiming();
        lines = document.view.display->Layout()->LinesLaidOut();
        document.view.Run(12);
        state.ResumeTiming();
    }
    state.counters["lines_broken"] = lines;
    state.counters["lines_cached"] = document.view.display->Layout()->LineCount();
}
BENCHMARK(BM_TypeCharacterInLongParagraph)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The layout's part of the above alone: the caret's line and the one
// before it broken again after an edit there (the text left as it was, so
// that every iteration does the same work).
void BM_RelayCaretLine(benchmark::State& state)
{
    RegisterTextNodeMakers();
    LongDocument document(true, 850);
    const EditPosition caret(document.view.controller->Caret());
    for (auto _ : state) document.view.display->RefreshRange(&caret, &caret, RefreshFlags{0x4003, 0}, nullptr);
    state.counters["lines_broken"] = document.view.display->Layout()->LinesLaidOut();
}
BENCHMARK(BM_RelayCaretLine)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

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

// One idle step after every cached line went out of date (as after a
// zoom): about 50 lines of the window and below it laid out again. The
// records are dropped again between steps, outside the timing.
void BM_IdleStep(benchmark::State& state)
{
    RegisterTextNodeMakers();
    LongDocument document;
    View& view = document.view;
    const ViewLayout& layout = *view.display->Layout();
    auto invalidate = [&] {
        for (int i = 0; i < layout.LineCount(); ++i) layout.Line(i)->Paragraph()->Context()->InvalidateLayout(FixedMetricsDevice::kKey);
    };
    int lines = 0;
    for (auto _ : state) {
        state.PauseTiming();
        invalidate();
        state.ResumeTiming();
        view.display->Reconcile(view.controller->Caret());
        lines = layout.LinesLaidOut();
    }
    state.counters["lines_laid_out"] = lines;
    state.counters["lines_cached"] = layout.LineCount();
}
BENCHMARK(BM_IdleStep)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
