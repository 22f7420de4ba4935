// The expression trees on the hot paths of a computation: a selection of
// about 1,000 nodes read from the document's TeX and written as Maple
// input, and a reply of about 1,000 nodes parsed and written as document
// TeX; once with plain terms, once with structured node kinds (fractions,
// roots, scripts, fences, powers and big operators), once with function
// applications, matrices and vectors.
#include <benchmark/benchmark.h>

#include <string>

#include "MathTranslator.h"
#include "expr/DocMath.h"
#include "expr/EngineNodes.h"
#include "expr/TranslateSelection.h"

namespace {

// Every count counts the nodes of the tree, lists included.
std::size_t CountNodes(const EngineExprNode& node)
{
    // Starts at 1 for the node itself, so a leaf counts as 1.
    std::size_t count = 1;
    // Children are numbered from 1, and the loop goes one index past ChildCount(); an index that
    // yields null is passed over.
    for (unsigned i = 1; i <= node.ChildCount() + 1; ++i)
        if (const EngineExprNode* child = node.ChildAt(i)) count += CountNodes(*child);
    return count;
}

// 250 terms of four nodes each: "x_k", "*", a number and a sign.
std::string LongSelection()
{
    std::string tex;
    // The first term has no leading plus: k = 0 gives "a\cdot 2", k = 1 gives "+b\cdot 3". The
    // letters start over after 26 terms, so k = 26 gives "+a\cdot 28".
    for (int k = 0; k < 250; ++k) tex += std::string(k ? "+" : "") + static_cast<char>('a' + k % 26) + "\\cdot " + std::to_string(k + 2);
    return tex;
}

// The reply side of the same size, 250 products with decimal factors: "q0a*0.25", then
// "+q0b*1.25", up to "+q0p*249.25".
std::string LongReply()
{
    std::string reply;
    for (int k = 0; k < 250; ++k)
        reply += std::string(k ? "+" : "") + "q0" + static_cast<char>('a' + k % 26) + "*" + std::to_string(k) + ".25";
    return reply;
}

// Each of the 40 rounds adds four terms, 160 in all: a fraction with scripts over a cube root, a
// fenced value, a sum and a derivative written as a fraction.
std::string StructuredSelection()
{
    std::string tex;
    for (int k = 0; k < 40; ++k)
        tex += std::string(k ? "+" : "") + "\\frac{x_{1}^{2}}{\\sqrt[3]{y}}+\\left| z\\right| +\\sum_{k=1}^{n}k+\\frac{dy}{dx}";
    return tex;
}

// Five terms a round, 200 in all. The index, root, sum and derivative are written as Maple calls,
// so the parser must recognize them by name.
std::string StructuredReply()
{
    std::string reply;
    for (int k = 0; k < 40; ++k) reply += std::string(k ? "+" : "") + "x[1]^2/root(y,3)+abs(z)+sum(k,k=1..n)+diff(y,x)+binomial(n,2)";
    return reply;
}

// Function applications, matrices and vectors.
std::string FunctionSelection()
{
    std::string tex;
    // Six terms a round: a power set on the function name, a logarithm with a base, a named
    // function of two arguments, a factorial, a vector and a matrix. The size {2,2} must match the
    // four cells that follow.
    for (int k = 0; k < 40; ++k)
        tex += std::string(k ? "+" : "") +
               "\\sin ^{2}x+\\log _{2}\\left( x+1\\right) +\\func{f}\\left( x,y\\right) +n!+\\left( 1,2,x\\right) +"
               "\\left( \\MATRIX{2,2}{c}\\CELL{1}\\CELL{x}\\CELL{\\cos x}\\CELL{4}\\right) ";
    return tex;
}

std::string FunctionReply()
{
    std::string reply;
    for (int k = 0; k < 40; ++k)
        reply += std::string(k ? "+" : "") + "sin(x)^2+exp(x)+fQVF(x,y)+BesselJ(0,x)+matrix([[1, x], [cos(x), 4]])+piecewise(x<0,-x,x)";
    return reply;
}

// The same constructs in the bracket syntax.
std::string BracketReply()
{
    // Arguments stand in square brackets and lists in braces, so the matrix is a list of two
    // lists. An integral and a second derivative take the place of the piecewise and fQVF terms of
    // FunctionReply.
    std::string reply;
    for (int k = 0; k < 40; ++k)
        reply += std::string(k ? "+" : "") + "Sin[x]^2+Exp[x]+BesselJ[0,x]+{{1,x},{Cos[x],4}}+Integrate[x^2,{x,0,1}]+Derivative[2][f][x]";
    return reply;
}

// Each iteration reads the TeX anew, translates the tree and writes it as Maple input, with a new
// translator, so nothing it gathered carries over to the next pass.
void SelectionToMapleInput(benchmark::State& state, const std::string& tex)
{
    std::size_t nodes = 0;
    for (auto _ : state) {
        std::unique_ptr<DocNode> list = DocMathFromTeX(tex);
        MathTranslator translator;
        SelectionTree tree = TranslateSelection(nullptr, *list, translator);
        const std::string maple = WriteExpr(*tree.root, translator, engine_expr::kDialectMaple);
        // Counted inside the loop because the tree lives for one iteration, so this walk is part
        // of the measured time.
        nodes = CountNodes(*tree.root);
        benchmark::DoNotOptimize(maple.data());
    }
    state.counters["nodes"] = static_cast<double>(nodes);
}

// The reverse way: parses an engine's reply into a list and writes that as document TeX. The flag
// changes the parser alone; the writing step is the same for both syntaxes.
void ReplyToDocumentTeX(benchmark::State& state, const std::string& reply, bool bracket = false)
{
    std::size_t nodes = 0;
    for (auto _ : state) {
        // The parsers are given a writable pointer, so each pass works on its own copy and starts
        // from the same text; the copying is timed.
        std::string text = reply;
        MathTranslator translator;
        EngineExprList list(engine_expr::kTopLevel);
        // Starts at 0 in each pass, since the parser takes it as its place in the text.
        std::size_t position = 0;
        if (bracket) ParseBracketReply(list, nullptr, text.data(), position, text.size(), translator, engine_expr::kStopWhole);
        else ParseMapleReply(list, nullptr, text.data(), position, text.size(), translator, engine_expr::kStopWhole);
        const std::string tex = WriteExpr(list, translator, engine_expr::kDialectTeX);
        nodes = CountNodes(list);
        benchmark::DoNotOptimize(tex.data());
    }
    state.counters["nodes"] = static_cast<double>(nodes);
}

// The input text is built as an argument, before the helper's loop starts, so making it is not
// timed. The same holds for the wrappers below.
void BM_SelectionToMapleInput(benchmark::State& state) { SelectionToMapleInput(state, LongSelection()); }
void BM_ReplyToDocumentTeX(benchmark::State& state) { ReplyToDocumentTeX(state, LongReply()); }
void BM_StructuredSelectionToMapleInput(benchmark::State& state) { SelectionToMapleInput(state, StructuredSelection()); }
void BM_StructuredReplyToDocumentTeX(benchmark::State& state) { ReplyToDocumentTeX(state, StructuredReply()); }
void BM_FunctionSelectionToMapleInput(benchmark::State& state) { SelectionToMapleInput(state, FunctionSelection()); }
void BM_FunctionReplyToDocumentTeX(benchmark::State& state) { ReplyToDocumentTeX(state, FunctionReply()); }
// Passes true because this text is in the bracket syntax, which ParseMapleReply is not meant to
// read.
void BM_BracketReplyToDocumentTeX(benchmark::State& state) { ReplyToDocumentTeX(state, BracketReply(), true); }

BENCHMARK(BM_SelectionToMapleInput)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReplyToDocumentTeX)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StructuredSelectionToMapleInput)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StructuredReplyToDocumentTeX)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FunctionSelectionToMapleInput)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FunctionReplyToDocumentTeX)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BracketReplyToDocumentTeX)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
