// Round trips of the node kinds through the real engine host (functions,
// matrices, piecewise forms and vectors among them): the
// document's TeX read into an engine tree, written as Maple input, sent to
// the host, and the host's reply read back and written as document TeX.
#include <gtest/gtest.h>

#include "ComputeOperations.h"
#include "HostEngine.h"
#include "MathTranslator.h"
#include "expr/DocMath.h"
#include "expr/EngineNodes.h"
#include "expr/TranslateSelection.h"

using namespace engine_expr;

namespace {

// GoogleTest builds a new fixture for each test, so the host is started and stopped once per
// TEST_F, not once per row of a table.
class ExprHostRoundTrip : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The skip returns from SetUp, so the support library is loaded only once the host is up,
        // and the test body does not run. TearDown still runs after a skip, so StopMaple is also
        // called when StartMaple returned false.
        if (!host_test::StartMaple(settings_)) GTEST_SKIP() << "the engine host does not start";
        EngineManager::Instance().LoadSupportLibrary(nullptr);
    }
    void TearDown() override { host_test::StopMaple(); }

    // A member rather than a local of SetUp, so that it lives until the host has been stopped.
    host_test::FolderSettings settings_;
};

// The three stages of one trip, filled in order. With all of them empty, the TeX was not read or
// not translated; with only input set, the evaluation failed; with input and reply but no tex, the
// reply could not be parsed.
struct Trip {
    std::string input;
    std::string reply;
    std::string tex;
};

// Each failure returns the trip as far as it got, so the caller's comparisons show the stage that
// broke. One translator serves both directions, so the reply is read under the same command as the
// input was written.
Trip RoundTrip(const std::string& tex, int command = 0)
{
    Trip trip;
    std::unique_ptr<DocNode> list = DocMathFromTeX(tex);
    if (!list) return trip;
    MathTranslator translator;
    // The command has to be set before the translation, because the same TeX can be written
    // differently under different commands.
    translator.SetCommand(command);
    SelectionTree tree = TranslateSelection(nullptr, *list, translator);
    if (tree.failed) return trip;
    trip.input = WriteExpr(*tree.root, translator, kDialectMaple);
    // The buffer carries the input to the host and holds the reply afterwards, which is why the
    // input is kept apart in the trip.
    ByteBuffer buffer(trip.input.c_str());
    if (!EngineManager::Instance().Evaluate(buffer, true)) return trip;
    // A string must not be assigned from a null pointer, so an empty literal stands in when the
    // buffer has no data.
    trip.reply.assign(buffer.GetData() ? buffer.GetData() : "", buffer.GetLength());
    // The parser takes a mutable pointer. It works on this copy, and the reply shown in a failure
    // message stays as the host sent it.
    std::string text = trip.reply;
    EngineExprList reply(kReplyList);
    std::size_t position = 0;
    // Zero means the reply was read; with any other result tex stays empty.
    if (ParseMapleReply(reply, nullptr, text.data(), position, text.size(), translator, kStopWhole) == 0)
        trip.tex = WriteExpr(reply, translator, kDialectTeX);
    return trip;
}

TEST_F(ExprHostRoundTrip, EachNodeKindGoesToTheEngineAndComesBack)
{
    struct Case {
        const char* tex;
        const char* maple;
        const char* result;
    };
    // The two rows for the sum over k check each other: for n = 10 the closed form gives
    // (-10-1+11^2)/2 = 110/2 = 55, the result of the row with the fixed bound. Names leave with
    // the prefix q0 and come back without it.
    const Case cases[] = {
        // Roots.
        {"\\sqrt[3]{8}", "surd(8,3)", "\\root{3}\\of{8}"},
        {"x^{\\frac{1}{3}}", "q0x^((1/3))", "\\root{3}\\of{x}"},
        // Fences.
        {"\\left| -3\\right| ", "abs(-3)", "3"},
        {"\\left\\lfloor 7/2\\right\\rfloor ", "floor((7/2))", "3"},
        {"\\left\\lceil x\\right\\rceil ", "ceil(q0x)", "-\\left\\lfloor -x\\right\\rfloor "},
        {"\\left| x\\right| +\\left| x\\right| ", "abs(q0x)+abs(q0x)", "\\left| x\\right| +\\left| x\\right| "},
        // Fractions and derivatives.
        {"\\frac{1}{2}+\\frac{1}{3}", "(1/2)+(1/3)", "\\frac{5}{6}"},
        {"\\binom{5}{2}", "binomial(5,2)", "10"},
        {"\\frac{d}{dx}x^{3}", "wyrdiff(q0x^(3),q0x)", "3 x^{2}"},
        {"D_{x}x^{2}", "wyrdiff(q0x^(2),q0x)", "2 x"},
        {"\\frac{d}{dx}\\left| x\\right| ", "wyrdiff(abs(q0x),q0x)", "\\frac{\\left| x\\right| }{x}"},
        // Scripts and powers.
        {"x_{1}+x_{1}", "q0xQSUB1ESUB+q0xQSUB1ESUB", "x_{1}+x_{1}"},
        {"\\left| x\\right| ^{2}", "abs(q0x)^2", "x^{2}"},
        // Big operators.
        {"\\int_{0}^{1}x^{2}\\,dx", "wyrint(q0x^(2),q0x,0,1)", "\\frac{1}{3}"},
        {"\\int x^{2}\\,dx", "wyrint(q0x^(2),q0x)", "\\frac{x^{3}}{3}"},
        {"\\sum_{k=1}^{10}k", "wyrsum('q0k','q0k',1,10)", "55"},
        {"\\sum_{k=1}^{n}k", "wyrsum('q0k','q0k',1,q0n)", "\\frac{-n-1+\\left( n+1\\right) ^{2}}{2}"},
        {"\\prod_{k=1}^{5}k", "wyrprod(q0k,q0k,1,5)", "120"},
        {"\\lim_{t\\rightarrow 0}\\left| t\\right| ", "limit(abs(q0t),q0t=0)", "0"},
        {"\\lim_{t\\rightarrow 0^{+}}\\frac{1}{t}", "limit((1/q0t),q0t=0, right)", "\\infty "},
        {"\\lim_{t\\rightarrow 0^{-}}\\frac{1}{t}", "limit((1/q0t),q0t=0, left)", "-\\infty "},
        {"\\sum_{k=1}^{3}\\frac{1}{k}", "wyrsum('(1/q0k)','q0k',1,3)", "\\frac{11}{6}"},
        {"\\sqrt{\\left| -4\\right| }", "sqrt(abs(-4))", "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tex);
        const Trip trip = RoundTrip(c.tex);
        // The input is compared before the result, so a wrong translation can be told from an
        // unexpected answer of the host.
        EXPECT_EQ(trip.input, c.maple);
        EXPECT_EQ(trip.tex, c.result) << "reply: " << trip.reply;
    }
}

const char* const kMatrix22 = "\\left( \\MATRIX{2,2}{c}\\VR{,,c,,,}{,,c,,,}{,,,,,}\\HR{ , ,}\\CELL{1}\\CELL{2}\\CELL{3}\\CELL{4}\\right) ";

TEST_F(ExprHostRoundTrip, FunctionsMatricesAndVectorsGoToTheEngineAndComeBack)
{
    // Here tex is a std::string because the matrix row is put together with +. A pointer into that
    // temporary would dangle once the table is built.
    struct Case {
        std::string tex;
        const char* maple;
        const char* result;
    };
    const std::string m22 = kMatrix22;
    // Some results by hand: x^2 between 1 and 2 is 4-1 = 3, and the norm of (3,4) is the root of
    // 9+16, so 5. In the piecewise row the last condition is not sent: the 0 goes out as the
    // default value, and its condition cell comes back empty.
    const Case cases[] = {
        // Functions of the document: circular ones with the radian as 1,
        // inverses from the superscript -1, powers, bases of logarithms.
        {"\\sin 0", "subs(radQU=1,sin(0))", "0"},
        {"\\cos \\left( \\pi \\right) ", "subs(radQU=1,cos(Pi))", "-1"},
        {"\\sin ^{2}x+\\cos ^{2}x", "subs(radQU=1,sin(q0x)^(2))+subs(radQU=1,cos(q0x)^(2))", "\\sin ^{2}x+\\cos ^{2}x"},
        {"\\sin ^{-1}x", "arcsin(q0x)", "\\arcsin x"},
        {"\\exp \\left( 0\\right) ", "exp(0)", "1"},
        {"\\exp \\left( x\\right) ", "exp(q0x)", "e^{x}"},
        {"\\log _{2}8", "simplify(log[2](8))", "3"},
        // Operators written as functions.
        {"5!", "5!", "120"},
        {"10\\func{mod}3", "wyrmod(10,3)", "1"},
        {"x^{2}|_{x=3}", "(subs(q0x=3,q0x^(2)))", "9"},
        {"x^{2}|_{1}^{2}", "(subs(q0x=2,q0x^(2))-subs(q0x=1,q0x^(2)))", "3"},
        {"\\left\\Vert \\left( 3,4\\right) \\right\\Vert ", "wyrnorm(vector([3,4]),2)", "5"},
        // A name of the document: its placeholder goes and comes back.
        {"\\func{f}\\left( x\\right) +\\func{f}\\left( x\\right) ", "q0fQVF(q0x)+q0fQVF(q0x)",
         "\\func{f}\\left( x\\right) +\\func{f}\\left( x\\right) "},
        // Matrices, piecewise forms and vectors.
        {m22 + "+" + m22, "wyrmatadd(Matrix(2,2,[1,2,3,4]),Matrix(2,2,[1,2,3,4]))",
         "\\left( \\MATRIX{2,2}{c}\\VR{,,c,,,}{,,c,,,}{,,,,,}\\HR{ , ,}\\CELL{2}\\CELL{4}\\CELL{6}\\CELL{8}\\right) "},
        {"\\begin{cases}x & x>0 \\\\ 0 & x\\leq 0\\end{cases}", "piecewise(q0x>0,q0x,0)",
         "\\left\\{ \\MATRIX{3,2}{c}\\VR{,,c,,,}{,,c,,,}{,,c,,,}{,,,,,}\\HR{ , ,}\\CELL{x}\\CELL{\\text{if}}"
         "\\CELL{x>0}\\CELL{0}\\CELL{\\text{if}}\\CELL{}\\right. "},
        {"\\left( 1,2,3\\right) +\\left( 1,1,1\\right) ", "wyrmatadd(vector([1,2,3]),vector([1,1,1]))", "\\left[ 2,3,4\\right] "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tex);
        const Trip trip = RoundTrip(c.tex, compute::kEvaluate);
        EXPECT_EQ(trip.input, c.maple);
        EXPECT_EQ(trip.tex, c.result) << "reply: " << trip.reply;
    }
}

}  // namespace
