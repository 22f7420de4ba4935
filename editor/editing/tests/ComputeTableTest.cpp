// Computations through the whole road against the real engine: a formula
// of the document is selected, a computation command runs in the view,
// the computation context writes the engine's input, the engine (the Maple
// binding and its library, or the MuPAD engine and its kernel client, each
// over the engine host) evaluates it, and the reply comes back into the
// paragraph as mathematics. The tests run through both engines. Answers are checked as mathematics:
// the paragraph is read back, the result's text read into an expression
// tree and compared with the expected tree (sets in any order). Failed
// computations leave the document as it was.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ComputeOperations.h"
#include "CommandTarget.h"
#include "ComputeCommands.h"
#include "EditingFixture.h"
#include "EngineManager.h"
#include "GridTestSupport.h"
#include "HostEngine.h"
#include "ListNode.h"
#include "RequestRouting.h"
#include "TextRun.h"
#include "MathTranslator.h"
#include "TextNodeMakers.h"
#include "expr/EngineNodes.h"
#include "mupad/MupadEngine.h"

using namespace editing_test;

namespace {

namespace fs = std::filesystem;

constexpr std::int32_t kCompute = 128;
// The definition kind of a name defined as an integer.
constexpr int kIntegerDefinition = 10;

// The Maple text of each top-level item between commas, sorted: a normal
// form in which two sets or sequences of the same members are equal.
std::vector<std::string> Members(const EngineExprList& list)
{
    MathTranslator translator;
    std::vector<std::string> members(1);
    for (const auto& item : list.Items()) {
        if (item->Kind() == engine_expr::kChar && static_cast<const EngineCharNode&>(*item).Code() == u',') {
            members.emplace_back();
            continue;
        }
        members.back() += WriteExpr(*item, translator, engine_expr::kDialectMaple) + " ";
    }
    std::sort(members.begin(), members.end());
    return members;
}

// The same mathematics: equal trees, or the same members in another order.
::testing::AssertionResult SameMathematics(const std::string& actual, const std::string& expected)
{
    auto a = ReadDocumentMath(actual);
    auto e = ReadDocumentMath(expected);
    if (!a) return ::testing::AssertionFailure() << "the result \"" << actual << "\" is no mathematics";
    if (!e) return ::testing::AssertionFailure() << "the expected \"" << expected << "\" is no mathematics";
    if (a->IsEqual(*e) && e->IsEqual(*a)) return ::testing::AssertionSuccess();
    if (Members(*a) == Members(*e)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "\"" << actual << "\" is not \"" << expected << "\"";
}

// A matrix of the document, in parentheses, its cells row by row (the
// document names the columns first).
std::string Matrix(int rows, int columns, const std::vector<std::string>& cells)
{
    std::string tex = "\\left( \\MATRIX{" + std::to_string(columns) + "," + std::to_string(rows) + "}{c}\\VR";
    for (int c = 0; c < columns; ++c) tex += "{,,c,,,}";
    tex += "{,,,,,}\\HR{";
    for (int r = 0; r < rows; ++r) tex += " ,";
    tex += "}";
    for (const std::string& cell : cells) tex += "\\CELL{" + cell + "}";
    return tex + "\\right) ";
}

class ComputeTableTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterTextNodeMakers(); }
    void SetUp() override { ASSERT_TRUE(host_test::StartEngine(settings, EngineKind())); }
    void TearDown() override
    {
        MapleEngine::SetInterruptTest(nullptr);
        host_test::StopEngine(EngineKind());
    }
    // The engine the test runs with: Maple, unless a run over both says.
    virtual int EngineKind() const { return 1; }

    // Selects the paragraph's formula and runs the command on it.
    bool Compute(View& view, std::int32_t command, std::int32_t code = kCompute, DocumentCommandTarget* document = nullptr)
    {
        formula = view.file.AllText();
        view.Select(0, 200);
        EngineRequest request(code, document);
        request.SetInteger(4, command);
        return view.Run(request);
    }
    // The answer the computation put after the formula's mathematics, as
    // the document reads it back: inside the formula after "=" ("$f$"
    // becomes "$f=result$"), or, for a command that answers in a sentence,
    // the formula of the sentence after it ("$f$, the ... is: $result $").
    std::string Result(View& view, const std::string& /*formula*/)
    {
        const std::string text = view.file.AllText();
        const std::string body = formula.size() >= 2 ? formula.substr(0, formula.size() - 1) : formula;
        if (text.compare(0, body.size(), body) != 0) return "<no result in \"" + text + "\">";
        if (text.size() > formula.size() && text.compare(0, formula.size(), formula) == 0 && text[body.size()] == '$') {
            const std::string sentence = text.substr(formula.size());
            const std::size_t close = sentence.rfind('$');
            const std::size_t open = close == std::string::npos || close == 0 ? std::string::npos : sentence.rfind('$', close - 1);
            if (open == std::string::npos || (sentence.compare(0, 2, ", ") != 0 && sentence[0] != ' '))
                return "<no result in \"" + text + "\">";
            return sentence.substr(open + 1, close - open - 1);
        }
        if (text.size() <= body.size() + 1 || text[body.size()] != '=' || text.back() != '$' ||
            std::count(text.begin(), text.end(), '$') != std::count(formula.begin(), formula.end(), '$'))
            return "<no result in \"" + text + "\">";
        return text.substr(body.size() + 1, text.size() - body.size() - 2);
    }

    grid_test::GridNamesScope names;
    host_test::FolderSettings settings;
    std::string formula;  // the document's text of the formula computed last
};


// The table runs through each engine: 1 Maple, 4 MuPAD.
class EngineComputeTableTest : public ComputeTableTest, public ::testing::WithParamInterface<int> {
protected:
    int EngineKind() const override { return GetParam(); }
};

TEST_P(EngineComputeTableTest, AnswersComeBackIntoTheDocumentAsMathematics)
{
    const std::string kMatrix = Matrix(2, 2, {"1", "2", "3", "4"});
    const std::string& m = kMatrix;
    const std::string singular = Matrix(2, 2, {"1", "2", "2", "4"});
    struct Case {
        const char* name;
        std::string formula;  // the document's mathematics
        std::int32_t command;
        std::string expected;  // the answer, as document mathematics
        // The MuPAD engine's answer where its words differ (null: the same).
        const char* mupad = nullptr;
    };
    const Case cases[] = {
        {"arithmetic", "2+3\\cdot 4", compute::kEvaluate, "14"},
        {"exact fractions", "\\frac{1}{2}+\\frac{1}{3}", compute::kEvaluate, "\\frac{5}{6}"},
        {"roots", "\\sqrt{8}", compute::kEvaluate, "2\\sqrt{2}"},
        {"expand", "\\left( x+1\\right) ^{2}", 20007, "x^{2}+2x+1"},
        {"the Expand command", "\\left( x+1\\right) ^{2}", compute::kExpand, "x^{2}+2x+1"},
        {"Expand of a fraction: a mixed number", "\\frac{7}{2}", compute::kExpand, "3+\\frac{1}{2}"},
        {"factor", "x^{2}-1", compute::kFactor, "\\left( x-1\\right) \\left( x+1\\right) "},
        {"simplify", "\\frac{x^{2}-1}{x-1}", compute::kSimplify, "x+1"},
        {"solve one variable", "x^{2}-1=0", compute::kSolveExact, "\\left\\{ x=1\\right\\} ,\\left\\{ x=-1\\right\\} "},
        {"solve several variables", "x+y=3,x-y=1", compute::kSolveExact, "\\left\\{ x=2,y=1\\right\\} "},
        {"derivative", "\\frac{d}{dx}x^{3}", compute::kEvaluate, "3x^{2}"},
        {"definite integral", "\\int_{0}^{1}x^{2}\\,dx", compute::kEvaluate, "\\frac{1}{3}"},
        {"an integral and a term after it", "\\int x\\,dx+1", compute::kEvaluate, "\\frac{x^{2}}{2}+1"},
        {"indefinite integral", "\\int x^{2}\\,dx", compute::kEvaluate, "\\frac{x^{3}}{3}"},
        {"limit", "\\lim_{x\\rightarrow 0}\\frac{\\sin x}{x}", compute::kEvaluate, "1"},
        {"sum", "\\sum_{k=1}^{10}k^{2}", compute::kEvaluate, "385"},
        {"determinant", kMatrix, compute::kDeterminant, "-2"},
        {"inverse", kMatrix, compute::kMatrixInverse,
         "\\left( \\MATRIX{2,2}{c}\\VR{,,c,,,}{,,c,,,}{,,,,,}\\HR{ , ,}\\CELL{-2}\\CELL{1}\\CELL{\\frac{3}{2}}"
         "\\CELL{-\\frac{1}{2}}\\right) "},
        {"undefined names stay symbolic", "b+b", compute::kSimplify, "2b"},
        // Each command kind reaches its engine command on a selection that
        // fits it.
        {"eigenvalues", Matrix(2, 2, {"2", "0", "0", "3"}), compute::kEigenvalues, "3,2"},
        {"rank", singular, compute::kRank, "1"},
        {"transpose", m, compute::kTranspose, Matrix(2, 2, {"1", "3", "2", "4"})},
        {"column basis", singular, compute::kColumnBasis, Matrix(2, 1, {"1", "2"})},
        {"row basis", singular, compute::kRowBasis, Matrix(1, 2, {"1", "2"})},
        {"null space", singular, compute::kNullspace, Matrix(1, 2, {"2", "-1"})},
        {"reduced row echelon form", m, compute::kRedRowEchelon, Matrix(2, 2, {"1", "0", "0", "1"})},
        {"trace", m, compute::kTrace, "5"},
        {"concatenation", m + m, compute::kConcatenate, Matrix(2, 4, {"1", "2", "1", "2", "3", "4", "3", "4"})},
        {"sum of matrix products", m + m + "-" + m, compute::kEvaluate, Matrix(2, 2, {"6", "8", "12", "18"})},
        {"combine exponentials", "e^{x}e^{y}", compute::kCombineExponentials, "e^{x+y}"},
        {"combine logarithms", "\\ln x+\\ln y", compute::kCombineLogs, "\\ln \\left( xy\\right) "},
        {"polynomial division", "\\frac{x^{2}-1}{x-1}", compute::kPolyDivide, "x+1"},
        {"sort", "x+x^{3}+x^{2}", compute::kPolySort, "x^{3}+x^{2}+x"},
        {"mean", "1,2,3,4", compute::kMean, "\\frac{5}{2}"},
        {"variance", "1,2,3,4", compute::kVariance, "\\frac{5}{4}"},
        {"gradient", "x^{2}+yz", compute::kGradient, "\\left[ 2x,z,y\\right] "},
        {"laplacian", "x^{2}+y^{2}", compute::kLaplacian, "4"},
        {"potential", "\\left[ 2x,2y,0\\right] ", compute::kScalarPotential, "x^{2}+y^{2}"},
        {"Laplace transform", "t^{2}", compute::kLaplace, "\\frac{2}{s^{3}}"},
        {"differential equation", "y^{\\prime }=y", compute::kSolveODEExact, "\\func{C}_{1} e^{x}"},
        {"median", "1,2,3,4", compute::kMedian, "\\frac{5}{2}"},
        {"standard deviation", "1,2,3,4", compute::kStdDeviation, "\\frac{\\sqrt{5}}{2}"},
        // Statistics and distributions as functions of the document.
        {"mean of data", "\\func{mean}\\left( 1,2,6\\right) ", compute::kEvaluate, "3"},
        {"normal distribution", "\\func{normalcdf}\\left( 1;1,2\\right) ", compute::kEvaluate, "\\frac{1}{2}"},
        {"binomial distribution", "\\func{binomialpf}\\left( 1;2,\\frac{1}{2}\\right) ", compute::kEvaluate, "\\frac{1}{2}"},
        // Units: sums and products in the first units written, a
        // temperature on the kelvin scale.
        {"sum of lengths", "3\\unit{m}+20\\unit{cm}", compute::kEvaluate, "\\frac{16}{5}\\unit{m}"},
        {"product of units", "2\\unit{h}\\cdot 36\\unit{km}/\\unit{h}", compute::kEvaluate, "72\\unit{km}"},
        {"sum of speeds", "1\\unit{km}/\\unit{h}+1\\unit{m}/\\unit{s}", compute::kEvaluate, "\\frac{23}{5}\\frac{\\unit{km}}{\\unit{h}}"},
        {"the same sum in metres per second", "1\\unit{m}/\\unit{s}+1\\unit{km}/\\unit{h}", compute::kEvaluate,
         "\\frac{23}{18}\\frac{\\unit{m}}{\\unit{s}}"},
        {"temperature", "20\\unit{\\U{2103}}", compute::kEvaluate, "293.15\\unit{K}"},
        {"a speed numerically: one number before the units", "36\\unit{km}/\\unit{h}", compute::kEvaluateNumeric,
         "10.0\\frac{\\unit{m}}{\\unit{s}}"},
        // A function written without brackets takes one factor.
        {"a product of two sines", "\\sin x\\cdot \\sin x", 20007, "\\sin ^{2}x"},
        {"sine and cosine side by side", "2\\sin x\\cos x", compute::kEvaluate, "2\\sin x\\cos x"},
        {"e is Euler's number", "\\ln e+e^{0}", compute::kEvaluate, "2"},
        {"e in a product", "2e", compute::kEvaluateNumeric, "5.436\\,563\\,657"},
        // Linear algebra the library's procedures answer.
        {"adjugate", m, compute::kAdjugate, Matrix(2, 2, {"4", "-2", "-3", "1"})},
        {"permanent", m, compute::kPermanent, "10"},
        {"norm of a matrix", m, compute::kNorm, "\\frac{\\sqrt{34}}{2}+\\frac{\\sqrt{26}}{2}"},
        {"norm of a vector", "\\left[ 3,-4\\right] ", compute::kNorm, "5"},
        {"fraction-free elimination", m, compute::kFFGauss, Matrix(2, 2, {"1", "2", "0", "-2"})},
        {"singular values", m, compute::kSingularVals,
         "\\left[ \\frac{\\sqrt{34}}{2}+\\frac{\\sqrt{26}}{2},\\frac{\\sqrt{34}}{2}-\\frac{\\sqrt{26}}{2}\\right] "},
        {"Jacobian", "\\left[ x^{2},y^{2}\\right] ", compute::kJacobian, Matrix(2, 3, {"2x", "0", "0", "0", "2y", "0"})},
        {"Wronskian", "\\left[ e^{x},e^{-x}\\right] ", compute::kWronskian, Matrix(2, 2, {"e^{x}", "e^{-x}", "e^{x}", "-e^{-x}"})},
        {"divergence", "\\left[ x,y,z\\right] ", compute::kDivergence, "3"},
        {"curl", "\\left[ -y,x,0\\right] ", compute::kCurl, "\\left[ 0,0,2\\right] "},
        {"vector potential", "\\left[ -y,x,0\\right] ", compute::kVectorPotential,
         "\\left[ 0,0,-\\frac{1}{2}y^{2}-\\frac{1}{2}x^{2}\\right] "},
        {"combine trigonometric functions", "2\\sin x\\cos x", compute::kCombineTrigFuncs, "\\sin 2x"},
        // Linear optimisation: the objective, then the constraints.
        {"maximum", Matrix(3, 1, {"x+y", "x\\leq 4", "y\\leq 3"}), compute::kSimplexMaximize, "\\left\\{ x=4,y=3\\right\\} "},
        {"minimum", Matrix(3, 1, {"x+y", "x\\geq 1", "y\\geq 2"}), compute::kSimplexMinimize, "\\left\\{ x=1,y=2\\right\\} "},
        {"unbounded", Matrix(2, 1, {"x+y", "x\\geq 1"}), compute::kSimplexMaximize, "\\emptyset "},
        {"feasible", Matrix(2, 1, {"x\\leq 4", "y\\leq 3"}), compute::kSimplexFeasible, "\\func{true}", "\\func{TRUE}"},
        {"infeasible", Matrix(2, 1, {"x\\leq 4", "x\\geq 5"}), compute::kSimplexFeasible, "\\func{false}", "\\func{FALSE}"},
        {"orthogonal", Matrix(2, 2, {"0", "1", "-1", "0"}), compute::kOrthogonality, "\\func{true}", "\\func{TRUE}"},
        // Answers in Maple's forms from the library's procedures and the
        // host: polynomials in the matrix's variable x, a recurrence solved
        // for the sequence it applies, rational roots with multiplicities.
        {"characteristic polynomial", m, compute::kCharpoly, "x^{2}-5x-2"},
        {"minimal polynomial", Matrix(2, 2, {"2", "0", "0", "2"}), compute::kMinpoly, "x-2"},
        {"recurrence", "u(n)=2u(n-1),u(0)=1", compute::kSolveRecursion, "2^{n}"},
        {"rational roots", "x^{3}-2x", compute::kPolyRoots, "\\left[ \\left[ 0,1\\right] \\right] "},
        {"companion matrix", "x^{2}+3x+2", compute::kCompanionMatrix, Matrix(2, 2, {"0", "-2", "1", "-3"})},
        {"rational canonical form", m, compute::kFrobenius, Matrix(2, 2, {"0", "2", "1", "5"})},
        {"rational canonical form of a scalar matrix", Matrix(2, 2, {"2", "0", "0", "2"}), compute::kFrobenius,
         Matrix(2, 2, {"2", "0", "0", "2"})},
        {"stacking", m + m, compute::kStack, Matrix(4, 2, {"1", "2", "3", "4", "1", "2", "3", "4"})},
        {"Gaussian elimination keeps the pivots", m, compute::kGauss, Matrix(2, 2, {"1", "2", "0", "-2"})},
        {"condition number, exact", m, compute::kConditionNo, "21"},
        {"Hermite form of an integer matrix", m, compute::kHermitian, Matrix(2, 2, {"1", "0", "0", "2"})},
        {"Smith form of an integer matrix", m, compute::kSmithNormal, Matrix(2, 2, {"1", "0", "0", "2"})},
        // The QR decomposition: Q and R side by side.
        {"QR decomposition", Matrix(2, 2, {"3", "0", "4", "5"}), compute::kQRDecomp,
         Matrix(2, 2, {"\\frac{3}{5}", "-\\frac{4}{5}", "\\frac{4}{5}", "\\frac{3}{5}"}) + Matrix(2, 2, {"5", "4", "0", "3"})},
        // The dual and the standard form come as a column of their parts.
        {"dual", Matrix(3, 1, {"x+y", "x\\leq 4", "y\\leq 3"}), compute::kSimplexDual,
         Matrix(3, 1, {"4s_{1}+3s_{2}", "1\\leq s_{1}", "1\\leq s_{2}"})},
        {"standardize", Matrix(3, 1, {"x+y\\geq 2", "x\\leq 4", "y=1"}), compute::kSimplexStandard,
         Matrix(4, 1, {"-x-y\\leq -2", "x\\leq 4", "y\\leq 1", "-y\\leq -1"})},
        {"mode", "1,2,2,3", compute::kMode, "2"},
        {"mean deviation", "1,2,3,4", compute::kMeanDeviation, "1"},
        {"geometric mean", "\\func{geomean}\\left( 1,2,4\\right) ", compute::kEvaluate, "2"},
        {"harmonic mean", "\\func{harmean}\\left( 1,2,4\\right) ", compute::kEvaluate, "\\frac{12}{7}"},
        {"differential equation by Laplace transforms", "y^{\\prime }=y,y(0)=1", compute::kSolveODELaplace, "e^{x}"},
        {"differential equation as a series", "y^{\\prime }=y,y(0)=1", compute::kSolveODESeries,
         "1+x+\\frac{1}{2}x^{2}+\\frac{1}{6}x^{3}+\\frac{1}{24}x^{4}+\\frac{1}{120}x^{5}+O\\left( x^{6}\\right) "},
        // Arbitrary constants numbered in the answer.
        {"second-order equation", "y^{\\prime \\prime }=-y", compute::kSolveODEExact, "\\func{C}_{1} \\cos x+\\func{C}_{2} \\sin x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string formula = "$" + c.formula + "$";
        View view({formula});
        EXPECT_TRUE(Compute(view, c.command));
        const std::string expected = GetParam() == 4 && c.mupad ? c.mupad : c.expected;
        EXPECT_TRUE(SameMathematics(Result(view, formula), expected));
        EXPECT_FALSE(EngineManager::Instance().ErrorState());
        EngineManager::Instance().ResetError();
    }
}

INSTANTIATE_TEST_SUITE_P(BothEngines, EngineComputeTableTest, ::testing::Values(1, 4),
                         [](const ::testing::TestParamInfo<int>& info) { return std::string(info.param == 1 ? "Maple" : "MuPAD"); });

// Choosing another engine (as the application does when the user picks one:
// the running engine stops, the chosen one starts) switches the engine that
// answers: the same command comes back in the new engine's words.
TEST_F(ComputeTableTest, ChoosingAnotherEngineSwitchesTheEngineThatAnswers)
{
    EngineManager& manager = EngineManager::Instance();
    const std::string orthogonal = "$" + Matrix(2, 2, {"0", "1", "-1", "0"}) + "$";
    struct Case {
        int kind;
        const char* expected;
    };
    for (const Case& c : {Case{4, "\\func{TRUE}"}, Case{1, "\\func{true}"}}) {
        SCOPED_TRACE(c.kind);
        manager.Stop();
        ASSERT_TRUE(manager.SelectEngine(c.kind));
        EXPECT_EQ(manager.EngineKind(), c.kind);
        View view({orthogonal});
        ASSERT_TRUE(Compute(view, compute::kOrthogonality));
        EXPECT_TRUE(SameMathematics(Result(view, orthogonal), c.expected));
    }
    manager.StopEngine(4);
}

// The commands that ask a dialog first: each request carries the
// arguments its dialog sends (numbers and texts in the slots the dialog
// fills), and the answer comes back after the selection.
TEST_F(ComputeTableTest, DialogCommandsAnswerWithTheirDialogsArguments)
{
    struct Case {
        const char* name;
        std::string formula;
        std::int32_t code;
        std::int32_t command;
        std::vector<std::pair<int, std::int32_t>> numbers;  // slot, value
        std::vector<std::pair<int, std::string>> texts;  // slot, text
        std::string expected;
        int objectSlot = -1;  // the slot whose text the commands hand over as an object
    };
    const std::string data = Matrix(3, 2, {"1", "3", "2", "5", "3", "8"});
    const std::string parabola = "y=\\frac{1}{2}x^{2}+\\frac{1}{2}x+2";
    const Case cases[] = {
        // The rewrite kind in slot 6.
        {"rewrite as exponentials", "\\sinh x", 128, compute::kRewrite, {{6, 1}}, {}, "\\frac{e^{x}-\\frac{1}{e^{x}}}{2}"},
        {"rewrite as partial fractions",
         "\\frac{1}{x^{2}-1}",
         128,
         compute::kRewrite,
         {{6, 17}},
         {},
         "\\frac{1}{2\\left( x-1\\right) }-\\frac{1}{2\\left( x+1\\right) }"},
        // The new number of columns.
        {"reshape",
         Matrix(2, 3, {"1", "2", "3", "4", "5", "6"}),
         130,
         compute::kMatrixReshape,
         {{5, 2}},
         {},
         Matrix(3, 2, {"1", "2", "3", "4", "5", "6"})},
        // The order, and the variable with the point ("x-1": at 1).
        {"power series",
         "e^{x}",
         135,
         compute::kPowerSeries,
         {{5, 4}},
         {{6, "$x$"}},
         "1+x+\\frac{1}{2}x^{2}+\\frac{1}{6}x^{3}+O\\left( x^{4}\\right) ",
         6},
        {"power series at a point",
         "x^{2}",
         135,
         compute::kPowerSeries,
         {{5, 2}},
         {{6, "$x-1$"}},
         "1+2\\left( x-1\\right) +O\\left( \\left( x-1\\right) ^{2}\\right) "},
        // The factor to differentiate; the substitution.
        {"integration by parts", "\\int x\\cos x\\,dx", 134, compute::kIntegrateParts, {}, {{6, "$x$"}}, "x\\sin x-\\int \\sin x\\,dx", 6},
        {"change of variable", "\\int 2x\\cos x^{2}\\,dx", 133, compute::kChangeVariable, {}, {{6, "$u=x^{2}$"}}, "\\int \\cos u\\,du", 6},
        // The variables; constraints in the selection when slot 7 says so.
        {"extrema", "x^{2}-2x", 144, compute::kExtrema, {{7, 0}}, {{6, "$x$"}}, "\\left\\{ \\left\\{ x=1\\right\\} \\right\\} ", 6},
        {"extrema under a constraint",
         Matrix(2, 1, {"xy", "x+y=2"}),
         144,
         compute::kExtrema,
         {{7, 1}},
         {{6, "$x,y$"}},
         "\\left\\{ \\left\\{ x=1,y=1\\right\\} \\right\\} "},
        // The number of subintervals and, for an expression, the bounds.
        {"left sums", "\\int_{0}^{1}x^{2}\\,dx", 131, compute::kApproxAreaLeftSums, {{5, 4}}, {}, "\\frac{7}{32}"},
        {"right sums", "\\int_{0}^{1}x^{2}\\,dx", 131, compute::kApproxAreaRightSums, {{5, 4}}, {}, "\\frac{15}{32}"},
        {"midpoint sums", "\\int_{0}^{1}x^{2}\\,dx", 131, compute::kApproxAreaMidpointSums, {{5, 4}}, {}, "\\frac{21}{64}"},
        {"trapezoid rule", "\\int_{0}^{1}x^{2}\\,dx", 131, compute::kApproxAreaTrapezoid, {{5, 4}}, {}, "\\frac{11}{32}"},
        {"Simpson's rule between the dialog's bounds",
         "x^{2}",
         131,
         compute::kApproxAreaSimpson,
         {{5, 4}},
         {{6, "0"}, {7, "1"}},
         "\\frac{1}{3}"},
        // The count, the start value and the dialog's expression.
        {"iterates",
         "\\frac{x}{2}",
         136,
         compute::kIterates,
         {{5, 3}},
         {{3, "$\\frac{x}{2}$"}, {6, "1"}},
         "\\left[ 1,\\frac{1}{2},\\frac{1}{4},\\frac{1}{8}\\right] ",
         3},
        // The variable the other names depend on.
        {"implicit derivative", "x^{2}+y^{2}=1", 137, compute::kImplicitDiff, {}, {{6, "$x$"}}, "-\\frac{x}{y}", 6},
        // Fitting by method: count and option in slots 5 and 6.
        {"fitted line", data, 110, compute::kFitCurveLinear, {{5, 1}, {6, 0}}, {}, "y=\\frac{5}{2}x+\\frac{1}{3}"},
        {"fitted line through the origin", data, 110, compute::kFitCurveThroughOrigin, {{5, 1}, {6, 0}}, {}, "y=\\frac{37}{14}x"},
        {"fitted polynomial of degree 2", data, 110, compute::kFitCurvePolynomial, {{5, 2}, {6, 0}}, {}, parabola},
        {"interpolating polynomial", data, 110, compute::kFitCurveInterpolate, {{5, 1}, {6, 0}}, {}, parabola},
        {"two independent columns",
         Matrix(4, 3, {"1", "2", "5", "2", "1", "4", "3", "3", "9", "0", "1", "2"}),
         110,
         compute::kFitCurveThroughOrigin,
         {{5, 1}, {6, 0}},
         {},
         "y=x_{1}+2x_{2}"},
        {"dependent variable in the first column",
         Matrix(3, 2, {"3", "1", "5", "2", "8", "3"}),
         110,
         compute::kFitCurveLinear,
         {{5, 1}, {6, 1}},
         {},
         "y=\\frac{5}{2}x+\\frac{1}{3}"},
    };
    // The commands' own objects: a LIST node that read the argument, or a
    // paragraph that took the expression (power series, iterates).
    auto handOver = [](EngineRequest& request, int slot, const std::string& text) {
        if (request.Code() == 135 || request.Code() == 136) {
            auto paragraph = std::make_unique<DocumentContext>(DocumentContext::kParagraphContextKind, nullptr, nullptr);
            ByteBuffer buffer;
            buffer.Append(text.c_str(), static_cast<std::uint32_t>(text.size()));
            paragraph->LoadContent(1, &buffer, 0, buffer.GetLength(), nullptr);
            request.SetOwnedPointer(slot, std::move(paragraph));
            return;
        }
        auto list = std::make_unique<ListNode>(27, 0);
        TextRun scanner(text.c_str(), static_cast<int>(text.size()), ActiveTagProperties());
        list->ReadContent(nullptr, 1, &scanner);
        request.SetOwnedPointer(slot, std::move(list));
    };
    for (const bool objects : {false, true}) {
        for (const Case& c : cases) {
            if (objects && c.objectSlot < 0) continue;
            SCOPED_TRACE(std::string(c.name) + (objects ? ", the argument as an object" : ""));
            View view({"$" + c.formula + "$"});
            formula = view.file.AllText();
            view.Select(0, 200);
            EngineRequest request(c.code, nullptr);
            request.SetInteger(4, c.command);
            for (const auto& [slot, value] : c.numbers) request.SetInteger(slot, value);
            for (const auto& [slot, text] : c.texts) {
                if (objects && slot == c.objectSlot) handOver(request, slot, text);
                else request.SetTextString(slot, TextString(text.c_str()));
            }
            if (!view.Run(request)) {
                ADD_FAILURE() << "the computation failed";
                EngineManager::Instance().ResetError();
                continue;
            }
            EXPECT_TRUE(SameMathematics(Result(view, formula), c.expected));
            EXPECT_FALSE(EngineManager::Instance().ErrorState());
        }
    }
}

// Eigenvectors come as each eigenvalue's basis beside it, the arrow
// between them one of the document's named characters (the whole name
// table installed, as the application has it).
TEST_F(ComputeTableTest, EigenvectorsComeBackBesideTheirEigenvalues)
{
    grid_test::GridNames everyName(true);
    View view({"$" + Matrix(2, 2, {"2", "0", "0", "3"}) + "$"});
    ASSERT_TRUE(Compute(view, compute::kEigenvectors));
    const std::string text = view.file.AllText();
    EXPECT_EQ(text.find("\\QTO{TeX}"), std::string::npos) << text;  // no raw TeX in the answer
    auto pair = [](const std::string& vector, const char* value) { return "\\left\\{ " + vector + "\\right\\} \\U{2194}" + value; };
    EXPECT_TRUE(SameMathematics(Result(view, formula), pair(Matrix(2, 1, {"1", "0"}), "2") + "," + pair(Matrix(2, 1, {"0", "1"}), "3")));
}

// A command with a phrase of its own answers in a sentence after the
// formula, at text level, and the formula keeps its text.
TEST_P(EngineComputeTableTest, APhraseCommandAnswersInASentenceAfterTheFormula)
{
    const std::string formula = "$" + Matrix(2, 2, {"1", "2", "3", "4"}) + "$";
    View view({formula});
    ASSERT_TRUE(Compute(view, compute::kDeterminant));
    EXPECT_EQ(view.file.AllText(), formula + ", the determinant is: $-2$");
    View reopened({view.file.AllText()});
    EXPECT_EQ(reopened.file.AllText(), view.file.AllText());
}

// Units, named values and arbitrary constants come back as the document's
// own objects (which write themselves as they were read), not as raw TeX.
TEST_F(ComputeTableTest, AnswersComeBackAsTheDocumentsOwnObjects)
{
    struct Case {
        const char* name;
        std::string formula;
        std::int32_t command;
        std::string answer;  // how the paragraph ends after the computation
    };
    const Case cases[] = {
        {"units", "$3\\unit{m}+20\\unit{cm}$", compute::kEvaluate, "=\\frac{16}{5}\\unit{m}$"},
        {"true", "$" + Matrix(2, 2, {"0", "1", "-1", "0"}) + "$", compute::kOrthogonality, ", is it orthogonal? $\\func{true}$"},
        {"arbitrary constant", "$y^{\\prime }=y$", compute::kSolveODEExact, ", the exact solution is: $\\func{C}_{1}e^{x}$"},
        // The check's answer stands in the sentence, as a word.
        {"check equality", "$\\left( x+1\\right) ^{2}=x^{2}+2x+1$", compute::kCheckEquality, "$ is true"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        View view({c.formula});
        ASSERT_TRUE(Compute(view, c.command));
        const std::string text = view.file.AllText();
        EXPECT_TRUE(text.size() > c.answer.size() && text.compare(text.size() - c.answer.size(), c.answer.size(), c.answer) == 0) << text;
    }
}

TEST_P(EngineComputeTableTest, NumericEvaluationTakesTheDigitsOfTheEngineSetting)
{
    // The engine's digits, and as many shown.
    EngineManager::Instance().SetEngineOption(8, 20);
    const std::int32_t shown = EngineManager::Instance().GetOption(2, nullptr);
    EngineManager::Instance().SetOption(2, 20);
    View view({"$\\frac{1}{3}$"});
    ASSERT_TRUE(Compute(view, compute::kEvaluateNumeric));
    // The digits, without the thin spaces and break chances between groups:
    // twenty, as many as set (the zero before the point is none of them).
    std::string digits;
    const std::string result = Result(view, "$\\frac{1}{3}$");
    for (std::size_t i = 0; i < result.size(); ++i) {
        if (result.compare(i, 2, "\\,") == 0) ++i;
        else if (result.compare(i, 12, "\\allowbreak ") == 0) i += 11;
        else digits += result[i];
    }
    EXPECT_EQ(digits, "0." + std::string(20, '3')) << result;
    EngineManager::Instance().SetEngineOption(8, 10);
    EngineManager::Instance().SetOption(2, shown);
}

TEST_P(EngineComputeTableTest, DefinitionsAreUsedByLaterComputations)
{
    View define({"$a=4$"});
    ASSERT_TRUE(Compute(define, compute::kNewDefinition));
    EXPECT_EQ(define.file.AllText(), "$a=4$");  // a definition leaves the text
    EXPECT_EQ(EngineManager::Instance().LookupName("q0a", 3, 0), kIntegerDefinition);
    View use({"$a^{2}+a$"});
    ASSERT_TRUE(Compute(use, compute::kEvaluate));
    EXPECT_TRUE(SameMathematics(Result(use, "$a^{2}+a$"), "20"));
    // Forgotten, the name is symbolic again.
    ASSERT_TRUE(EngineManager::Instance().Forget(TextString("a")));
    View again({"$a+a$"});
    ASSERT_TRUE(Compute(again, compute::kSimplify));
    EXPECT_TRUE(SameMathematics(Result(again, "$a+a$"), "2a"));
}

// The value a name is defined as gives the definition its kind, and the
// Undefine command takes the name away again; an undefined name cannot be
// undefined.
TEST_P(EngineComputeTableTest, DefinitionKindsAndUndefine)
{
    struct Case {
        std::string definition;
        const char* name;
        int kind;
    };
    const std::string m = Matrix(2, 2, {"1", "2", "3", "4"});
    const Case cases[] = {
        {"b=4", "q0b", kIntegerDefinition},
        {"c=\\frac{1}{2}", "q0c", engine_expr::kChar},
        {"M=" + m, "q0M", 2},
    };
    EngineManager& engine = EngineManager::Instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.definition);
        View define({"$" + c.definition + "$"});
        ASSERT_TRUE(Compute(define, compute::kNewDefinition));
        EXPECT_EQ(engine.LookupName(c.name, static_cast<int>(std::strlen(c.name)), 0), c.kind);
    }
    View undefine({"$b$"});
    ASSERT_TRUE(Compute(undefine, compute::kUndefine));
    EXPECT_EQ(undefine.file.AllText(), "$b$");
    EXPECT_EQ(engine.LookupName("q0b", 3, 0), 0);
    View symbolic({"$b+b$"});
    ASSERT_TRUE(Compute(symbolic, compute::kSimplify));
    EXPECT_TRUE(SameMathematics(Result(symbolic, "$b+b$"), "2b"));
    View again({"$b$"});
    EXPECT_FALSE(Compute(again, compute::kUndefine));
    engine.ResetError();
    for (const char* name : {"c", "M"}) EXPECT_TRUE(engine.Forget(TextString(name)));
}

// A differential equation solved numerically defines its function: its
// values are computed where asked, a plot names its procedure, and
// undefining it drops the procedure in the engine.
TEST_P(EngineComputeTableTest, ANumericSolutionDefinesItsFunction)
{
    EngineManager& engine = EngineManager::Instance();
    View solve({"$y^{\\prime }=y,y(0)=1$"});
    ASSERT_TRUE(Compute(solve, compute::kSolveODENumeric));
    EXPECT_EQ(solve.file.AllText(), "$y^{\\QTO{prime}{\\prime}}=y,y(0)=1$, the numeric solution is: $y$");
    // The definition shows the function and the number of its procedure.
    EXPECT_EQ(engine.LookupName("q0y", 3, 0), 4);
    ASSERT_TRUE(engine.Definitions() && engine.Definitions()->count("q0y"));
    const DefinitionRecord& record = engine.Definitions()->at("q0y");
    EXPECT_EQ(record.text, "$y$, the numeric solution number " + std::to_string(record.engineValue));
    View value({"$y(1)$"});
    ASSERT_TRUE(Compute(value, compute::kEvaluateNumeric));
    EXPECT_TRUE(SameMathematics(Result(value, "$y(1)$"), "2.718\\,281\\,828"));
    View undefine({"$y$"});
    ASSERT_TRUE(Compute(undefine, compute::kUndefine));
    EXPECT_EQ(engine.LookupName("q0y", 3, 0), 0);
    // y is a name again: y(1) is its product with 1.
    View gone({"$y(1)$"});
    ASSERT_TRUE(Compute(gone, compute::kEvaluateNumeric));
    EXPECT_EQ(gone.file.AllText(), "$y(1)=y$");
}

// A name defined as a Laplace transform holds the transform; the
// transform's variables are told from the transformed function.
TEST_P(EngineComputeTableTest, ANameDefinedAsATransformHoldsIt)
{
    View define({"$F=\\U{2112}\\left( t^{2}\\right) $"});
    ASSERT_TRUE(Compute(define, compute::kNewDefinition));
    EXPECT_EQ(define.file.AllText(), "$F=\\U{2112}\\left( t^{2}\\right) $");
    View use({"$F$"});
    ASSERT_TRUE(Compute(use, compute::kEvaluate));
    EXPECT_TRUE(SameMathematics(Result(use, "$F$"), "\\frac{2}{s^{3}}"));
    EXPECT_TRUE(EngineManager::Instance().Forget(TextString("F")));
}

// The Compute menu's commands make their requests below the view; run on
// a selected formula they answer as the operations they stand for, and a
// definition made by one is used by the next.
TEST_P(EngineComputeTableTest, TheComputeMenusCommandsAnswerThroughTheirRequests)
{
    struct Case {
        const char* name;
        std::uint32_t command;
        std::string formula;
        std::string expected;  // empty: the text stays as it was
    };
    const Case cases[] = {
        {"evaluate", 6791, "2+3\\cdot 4", "14"},
        {"simplify", 6793, "\\frac{x^{2}-1}{x-1}", "x+1"},
        {"factor", 6794, "x^{2}-1", "\\left( x-1\\right) \\left( x+1\\right) "},
        {"solve exact", 6815, "x^{2}-1=0", "\\left\\{ x=1\\right\\} ,\\left\\{ x=-1\\right\\} "},
        {"define", 6836, "c=4", ""},
        {"use the definition", 6791, "c+1", "5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = "$" + c.formula + "$";
        View view({text});
        formula = view.file.AllText();
        view.Select(0, 200);
        std::unique_ptr<EngineRequest> request = MakeComputeCommandRequest(c.command, nullptr);
        ASSERT_NE(request, nullptr);
        ASSERT_TRUE(view.Run(*request));
        if (c.expected.empty()) EXPECT_EQ(view.file.AllText(), text);
        else EXPECT_TRUE(SameMathematics(Result(view, text), c.expected));
    }
    ASSERT_TRUE(EngineManager::Instance().Forget(TextString("c")));
}

// The command target of an open document, with its number.
class NumberedDocument : public DocumentCommandTarget {
public:
    explicit NumberedDocument(std::uint16_t number) { SetDocumentNumber(number); }
    bool IsDocumentBusy() override { return false; }
    std::int32_t DocumentKind() override { return 0; }
};

TEST_P(EngineComputeTableTest, EachDocumentKeepsItsOwnDefinitions)
{
    NumberedDocument first(1), second(2);
    View defineFirst({"$a=4$"}), defineSecond({"$a=7$"});
    ASSERT_TRUE(Compute(defineFirst, compute::kNewDefinition, kCompute, &first));
    ASSERT_TRUE(Compute(defineSecond, compute::kNewDefinition, kCompute, &second));
    EngineManager& engine = EngineManager::Instance();
    EXPECT_EQ(engine.LookupName("q1a", 3, 1), kIntegerDefinition);
    EXPECT_EQ(engine.LookupName("q2a", 3, 2), kIntegerDefinition);
    EXPECT_EQ(engine.LookupName("q0a", 3, 0), 0);
    struct Case {
        NumberedDocument* document;
        const char* expected;
    };
    for (const Case& c : {Case{&first, "5"}, Case{&second, "8"}}) {
        SCOPED_TRACE(c.document->DocumentNumber());
        View use({"$a+1$"});
        ASSERT_TRUE(Compute(use, compute::kEvaluate, kCompute, c.document));
        EXPECT_TRUE(SameMathematics(Result(use, "$a+1$"), c.expected));
    }
    // A document's forgetting its name leaves the other's.
    View forget({"a"});
    forget.Select(0, 1);
    EngineRequest clear(149, &first);
    clear.SetInteger(4, compute::kClearDefinitions);
    ASSERT_TRUE(forget.Run(clear));
    EXPECT_EQ(engine.LookupName("q1a", 3, 1), 0);
    View other({"$a+1$"});
    ASSERT_TRUE(Compute(other, compute::kEvaluate, kCompute, &second));
    EXPECT_TRUE(SameMathematics(Result(other, "$a+1$"), "8"));
    View symbolic({"$a+1$"});
    ASSERT_TRUE(Compute(symbolic, compute::kEvaluate, kCompute, &first));
    EXPECT_TRUE(SameMathematics(Result(symbolic, "$a+1$"), "a+1"));
}

// The answer goes into the formula, after its mathematics, whatever part of
// it the selection covers; the formula's own text is kept. A selection the
// engine cannot read changes nothing.
TEST_P(EngineComputeTableTest, TheAnswerStaysInsideTheFormula)
{
    struct Case {
        const char* name;
        int from;  // caret stops from the paragraph's start
        int count;  // selection steps
        const char* expected;  // the answer (null: the computation fails)
    };
    const Case cases[] = {
        {"the whole paragraph", 0, 200, "\\left( x+1\\right) ^{2}"},
        {"the formula from its inside", 1, 200, "\\left( x+1\\right) ^{2}"},
        {"a selection ending in a superscript", 1, 2, "x^{2}"},
        {"one letter", 1, 1, "x"},
        {"a superscript alone", 2, 1, nullptr},
    };
    const std::string kFormula = "$x^{2}+2x+1$";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        View view({kFormula});
        formula = kFormula;
        view.Select(c.from, c.count);
        EngineRequest request(kCompute, nullptr);
        request.SetInteger(4, compute::kFactor);
        EXPECT_EQ(view.Run(request), c.expected != nullptr);
        if (c.expected) EXPECT_TRUE(SameMathematics(Result(view, kFormula), c.expected));
        else EXPECT_EQ(view.file.AllText(), kFormula);
    }
}

// An answer whose place is at text level (the selection ends in text)
// comes as a formula of its own behind the text, and the saved paragraph
// reads back as it was written.
TEST_P(EngineComputeTableTest, AnAnswerAtTextLevelIsAFormulaOfItsOwn)
{
    struct Case {
        const char* name;
        std::string paragraph;
        std::int32_t command;
        const char* expected;
    };
    const Case cases[] = {
        {"a selection ending in text after a formula", "$x^{2}-1$ and", compute::kFactor, "\\left( x-1\\right) \\left( x+1\\right) "},
        {"mathematics typed as text", "6*7", compute::kEvaluate, "42"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        View view({c.paragraph});
        ASSERT_TRUE(Compute(view, c.command));
        const std::string text = view.file.AllText();
        const std::string lead = c.paragraph + "$=";
        ASSERT_EQ(text.compare(0, lead.size(), lead), 0) << text;
        ASSERT_EQ(text.back(), '$') << text;
        EXPECT_EQ(std::count(text.begin(), text.end(), '$'), std::count(c.paragraph.begin(), c.paragraph.end(), '$') + 2);
        EXPECT_TRUE(SameMathematics(text.substr(lead.size(), text.size() - lead.size() - 1), c.expected));
        View reopened({text});
        EXPECT_EQ(reopened.file.AllText(), text);
    }
}

TEST_P(EngineComputeTableTest, FailedComputationsLeaveTheDocumentAsItWas)
{
    struct Case {
        const char* name;
        const char* formula;
    };
    for (const Case& c : {Case{"a syntax the engine rejects", "$x=$"}, Case{"division by zero", "$\\frac{1}{0}$"}}) {
        SCOPED_TRACE(c.name);
        View view({c.formula});
        EXPECT_FALSE(Compute(view, compute::kEvaluate));
        EXPECT_EQ(view.file.AllText(), c.formula);
        EXPECT_TRUE(EngineManager::Instance().ErrorState());
        EngineManager::Instance().ResetError();
        View next({"$1+1$"});
        ASSERT_TRUE(Compute(next, compute::kEvaluate));
        EXPECT_TRUE(SameMathematics(Result(next, "$1+1$"), "2"));
    }
    // A solve that needs its variables chosen asks the view and computes
    // nothing.
    View ask({"$x+y$"});
    EXPECT_TRUE(Compute(ask, compute::kSolveExact));
    EXPECT_EQ(ask.file.AllText(), "$x+y$");
}

// The engine's library folder (Maple) or kernel folder (MuPAD) with a
// time limit of one second.
class ShortTimeLimit : public ComputeTableTest, public ::testing::WithParamInterface<int> {
protected:
    int EngineKind() const override { return GetParam(); }
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("lw-engine-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        const std::string host = std::string("timelimit=1\nhost=") + LW_RUNTIME_DIR + "/maple/lwenginehost\n";
        std::ofstream(folder / "maple.lib") << "#MVR5\n" << host;
        std::ofstream(folder / "mupkern.ini") << host;
        settings.libraryFolder = folder.string();
        settings.mupadFolder = folder.string();
        ComputeTableTest::SetUp();
    }
    void TearDown() override
    {
        ComputeTableTest::TearDown();
        fs::remove_all(folder);
    }
    fs::path folder;
};

const char* const kLongSum = "$\\sum_{k=1}^{100000}k^{k}$";

TEST_P(ShortTimeLimit, AComputationPastTheTimeLimitIsStoppedAndTheNextOneWorks)
{
    View define({"$c=5$"});
    ASSERT_TRUE(Compute(define, compute::kNewDefinition));
    View slow({kLongSum});
    EXPECT_FALSE(Compute(slow, compute::kEvaluate));
    EXPECT_EQ(slow.file.AllText(), kLongSum);
    EngineManager::Instance().ResetError();
    // The definitions made before still hold (Maple: in the host started
    // again; MuPAD: in the kernel, which stopped the command).
    View next({"$c+1$"});
    ASSERT_TRUE(Compute(next, compute::kEvaluate));
    EXPECT_TRUE(SameMathematics(Result(next, "$c+1$"), "6"));
}

// The process id of this process's engine host.
pid_t HostPid()
{
    for (const auto& entry : fs::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string pid, name, state, parent;
        if (!(stat >> pid >> name >> state >> parent)) continue;
        if (name == "(lwenginehost)" && std::stoi(parent) == ::getpid()) return std::stoi(pid);
    }
    return -1;
}

TEST_P(ShortTimeLimit, AKilledHostIsReportedAndTheEngineStartsAgain)
{
    std::atomic<bool> killed{false};
    auto killer = [&] {
        if (!killed.exchange(true)) ::kill(HostPid(), SIGKILL);
        return false;
    };
    if (GetParam() == 1) MapleEngine::SetInterruptTest(killer);
    else MupadEngine::SetInterruptTest(killer);
    View slow({kLongSum});
    EXPECT_FALSE(Compute(slow, compute::kEvaluate));
    EXPECT_TRUE(killed);
    EXPECT_EQ(slow.file.AllText(), kLongSum);
    const auto& seen = slow.alerts.alerts;
    const unsigned failure = GetParam() == 1 ? 5292u : 5335u;
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [&](const auto& alert) { return alert.second == failure; }));
    // The failed engine refuses work until the application starts it
    // again, as its restart request asks.
    MapleEngine::SetInterruptTest(nullptr);
    MupadEngine::SetInterruptTest(nullptr);
    EngineManager::Instance().ResetError();
    View refused({"$1+1$"});
    EXPECT_FALSE(Compute(refused, compute::kEvaluate));
    EngineManager::Instance().StopEngine(GetParam());
    ASSERT_TRUE(EngineManager::Instance().SelectEngine(GetParam()));
    View next({"$1+1$"});
    ASSERT_TRUE(Compute(next, compute::kEvaluate));
    EXPECT_TRUE(SameMathematics(Result(next, "$1+1$"), "2"));
}

INSTANTIATE_TEST_SUITE_P(BothEngines, ShortTimeLimit, ::testing::Values(1, 4),
                         [](const ::testing::TestParamInfo<int>& info) { return std::string(info.param == 1 ? "Maple" : "MuPAD"); });

}  // namespace
