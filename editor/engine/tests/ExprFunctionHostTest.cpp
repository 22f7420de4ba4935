// Function applications, matrices, piecewise forms and vectors through
// the real engine host: the document's TeX read into an engine tree,
// written as Maple input, sent to the host, and the reply read back and
// written as document TeX.
#include <gtest/gtest.h>

#include "HostEngine.h"
#include "MathTranslator.h"
#include "expr/DocMath.h"
#include "expr/EngineNodes.h"
#include "expr/TranslateSelection.h"

using namespace engine_expr;

namespace {

class ExprFunctionHost : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!host_test::StartMaple(settings_))
            GTEST_SKIP() << "the engine host does not start";
        EngineManager::Instance().LoadSupportLibrary(nullptr);
    }
    void TearDown() override { host_test::StopMaple(); }

    host_test::FolderSettings settings_;
};

struct Trip {
    std::string input;
    std::string reply;
    std::string tex;
};

Trip RoundTrip(const std::string& tex, int command)
{
    Trip trip;
    std::unique_ptr<DocNode> list = DocMathFromTeX(tex);
    if (!list)
        return trip;
    MathTranslator translator;
    translator.SetCommand(command);
    SelectionTree tree = TranslateSelection(nullptr, *list, translator);
    if (tree.failed)
        return trip;
    trip.input = WriteExpr(*tree.root, translator, kDialectMaple);
    ByteBuffer buffer(trip.input.c_str());
    if (!EngineManager::Instance().Evaluate(buffer, true))
        return trip;
    trip.reply.assign(buffer.GetData() ? buffer.GetData() : "", buffer.GetLength());
    std::string text = trip.reply;
    EngineExprList reply(kReplyList);
    std::size_t position = 0;
    if (ParseMapleReply(reply, nullptr, text.data(), position, text.size(), translator, kStopWhole) == 0)
        trip.tex = WriteExpr(reply, translator, kDialectTeX);
    return trip;
}

const char* const kMatrix22 =
    "\\left( \\MATRIX{2,2}{c}\\VR{,,c,,,}{,,c,,,}{,,,,,}\\HR{ , ,}\\CELL{1}\\CELL{2}\\CELL{3}\\CELL{4}\\right) ";

TEST_F(ExprFunctionHost, FunctionsMatricesAndVectorsGoToTheEngineAndComeBack)
{
    struct Case {
        std::string tex;
        const char* maple;
        const char* result;
    };
    const std::string m22 = kMatrix22;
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
        const Trip trip = RoundTrip(c.tex, 20001);
        EXPECT_EQ(trip.input, c.maple);
        EXPECT_EQ(trip.tex, c.result) << "reply: " << trip.reply;
    }
}

}  // namespace
