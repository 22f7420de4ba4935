// The expression trees on the hot paths of a computation: a selection of
// about 1,000 nodes read from the document's TeX and written as Maple
// input, and a reply of about 1,000 nodes parsed and written as document
// TeX.
#include <benchmark/benchmark.h>

#include <string>

#include "MathTranslator.h"
#include "expr/DocMath.h"
#include "expr/EngineNodes.h"
#include "expr/TranslateSelection.h"

namespace {

// 250 terms of four nodes each: "x_k", "*", a number and a sign.
std::string LongSelection()
{
    std::string tex;
    for (int k = 0; k < 250; ++k)
        tex += std::string(k ? "+" : "") + static_cast<char>('a' + k % 26) + "\\cdot " + std::to_string(k + 2);
    return tex;
}

std::string LongReply()
{
    std::string reply;
    for (int k = 0; k < 250; ++k)
        reply += std::string(k ? "+" : "") + "q0" + static_cast<char>('a' + k % 26) + "*" + std::to_string(k) + ".25";
    return reply;
}

void BM_SelectionToMapleInput(benchmark::State& state)
{
    const std::string tex = LongSelection();
    std::size_t nodes = 0;
    for (auto _ : state) {
        std::unique_ptr<DocNode> list = DocMathFromTeX(tex);
        MathTranslator translator;
        SelectionTree tree = TranslateSelection(nullptr, *list, translator);
        const std::string maple = WriteExpr(*tree.root, translator, engine_expr::kDialectMaple);
        nodes = tree.root->ChildCount();
        benchmark::DoNotOptimize(maple.data());
    }
    state.counters["nodes"] = static_cast<double>(nodes);
}
BENCHMARK(BM_SelectionToMapleInput)->Unit(benchmark::kMicrosecond);

void BM_ReplyToDocumentTeX(benchmark::State& state)
{
    const std::string reply = LongReply();
    std::size_t nodes = 0;
    for (auto _ : state) {
        std::string text = reply;
        MathTranslator translator;
        EngineExprList list(engine_expr::kTopLevel);
        std::size_t position = 0;
        ParseMapleReply(list, nullptr, text.data(), position, text.size(), translator, engine_expr::kStopWhole);
        const std::string tex = WriteExpr(list, translator, engine_expr::kDialectTeX);
        nodes = list.ChildCount();
        benchmark::DoNotOptimize(tex.data());
    }
    state.counters["nodes"] = static_cast<double>(nodes);
}
BENCHMARK(BM_ReplyToDocumentTeX)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
