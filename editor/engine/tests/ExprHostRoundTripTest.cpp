// Round trips of the node kinds through the real engine host: the
// document's TeX read into an engine tree, written as Maple input, sent to
// the host, and the host's reply read back and written as document TeX.
#include <gtest/gtest.h>

#include "HostEngine.h"
#include "MathTranslator.h"
#include "expr/DocMath.h"
#include "expr/EngineNodes.h"
#include "expr/TranslateSelection.h"

using namespace engine_expr;

namespace {

class ExprHostRoundTrip : public ::testing::Test {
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

Trip RoundTrip(const std::string& tex)
{
    Trip trip;
    std::unique_ptr<DocNode> list = DocMathFromTeX(tex);
    if (!list)
        return trip;
    MathTranslator translator;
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

TEST_F(ExprHostRoundTrip, EachNodeKindGoesToTheEngineAndComesBack)
{
    struct Case {
        const char* tex;
        const char* maple;
        const char* result;
    };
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
        EXPECT_EQ(trip.input, c.maple);
        EXPECT_EQ(trip.tex, c.result) << "reply: " << trip.reply;
    }
}

}  // namespace
