// The expression tree between the document's TeX and Maple: document
// mathematics written as Maple input, Maple replies written as document
// TeX, and text that cannot be read refused.
#include <gtest/gtest.h>

#include "ComputeOperations.h"
#include "AlertRecorder.h"

#include "EngineManager.h"
#include "MathTranslator.h"
#include "expr/EngineNodes.h"

namespace {

std::string ToMaple(const std::string& tex)
{
    auto tree = ReadDocumentMath(tex);
    if (!tree) return "<unread>";
    MathTranslator translator;
    return WriteExpr(*tree, translator, engine_expr::kDialectMaple);
}

std::string ToTeX(const std::string& reply)
{
    MathTranslator translator;
    auto tree = ReadMapleReply(reply, translator);
    if (!tree) return "<unread>";
    return WriteExpr(*tree, translator, engine_expr::kDialectTeX);
}

TEST(Expr, DocumentMathematicsBecomesMapleInput)
{
    struct Case {
        const char* tex;
        const char* maple;
    };
    const Case cases[] = {
        {"x^{2}-1=0", "q0x^(2)-1=0"},
        {"2x+3y", "2*q0x+3*q0y"},
        {"\\frac{1}{2}+\\frac{1}{3}", "(1/2)+(1/3)"},
        {"\\sqrt{8}", "sqrt(8)"},
        {"\\sqrt[3]{x}", "surd(q0x,3)"},
        {"\\sqrt[n]{x}", "(q0x)^(1/(q0n))"},
        {"\\left( x+1\\right) ^{2}", "(q0x+1)^2"},
        {"\\int_{0}^{1}x^{2}\\,dx", "wyrint(q0x^(2),q0x,0,1)"},
        {"\\int x^{2}\\,dx", "wyrint(q0x^(2),q0x)"},
        {"\\sum_{k=1}^{n}k", "wyrsum('q0k','q0k',1,q0n)"},
        {"\\lim_{x\\QTO{TeX}{\\rightarrow}0}\\frac{\\sin x}{x}", "limit((subs(radQU=1,sin(q0x))/q0x),q0x=0)"},
        {"\\frac{d}{dx}x^{3}", "wyrdiff(q0x^(3),q0x)"},
        {"\\left( \\MATRIX{2,2}{c}\\VR{,,c,,,}{,,c,,,}{,,,,,}\\HR{ , ,}\\CELL{1}\\CELL{2}\\CELL{3}\\CELL{4}\\right) ",
         "Matrix(2,2,[1,2,3,4])"},
        {"\\pi +e^{x}", "Pi+exp(q0x)"},
        {"D+I", "q0v68+q0v73"},
        {"\\alpha ", "q0v945"},
        {"x\\TEXTsymbol{<}1", "q0x<1"},
        {"2\\frac{1}{2}", "(2+(1/2))"},  // a mixed number
        {"\\begin{pmatrix}1&2\\\\3&4\\\\\\end{pmatrix}", "Matrix(2,2,[1,2,3,4])"},
        // The document's matrix keeps the environment it was typed in.
        {"\\MATRIX[p]{2,2}{c}\\VR{,,c,,,}{,,c,,,}{,,c,,,}\\HR{ , ,}\\CELL{1}\\CELL{2}\\CELL{3}\\CELL{4}", "Matrix(2,2,[1,2,3,4])"},
        {"\\MATRIX[b]{2,2}{c}\\VR{,,c,,,}{,,c,,,}{,,c,,,}\\HR{ , ,}\\CELL{1}\\CELL{2}\\CELL{3}\\CELL{4}", "Matrix(2,2,[1,2,3,4])"},
        {"\\root{3} \\of{x}", "surd(q0x,3)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tex);
        EXPECT_EQ(ToMaple(c.tex), c.maple);
    }
}

TEST(Expr, MapleRepliesBecomeDocumentMathematics)
{
    struct Case {
        const char* reply;
        const char* tex;
    };
    const Case cases[] = {
        {"x^3/3", "\\frac{x^{3}}{3}"},
        {"(x-1)*(x+1)", "\\left( x-1\\right) \\left( x+1\\right) "},
        {"3*x^2", "3 x^{2}"},
        {"2*sqrt(2)", "2 \\sqrt{2}"},
        {"{x = 1}, {x = -1}", "\\left\\{ x=1\\right\\} ,\\left\\{ x=-1\\right\\} "},
        {"matrix([[-2, 1], [3/2, -1/2]])",
         "\\left( \\MATRIX{2,2}{c}\\VR{,,c,,,}{,,c,,,}{,,,,,}\\HR{ , ,}\\CELL{-2}\\CELL{1}\\CELL{\\frac{3}{2}}"
         "\\CELL{-\\frac{1}{2}}\\right) "},
        {"exp(1)", "e"},
        {"exp(-x^2)", "e^{-x^{2}}"},
        {"2^(1/3)", "\\root{3}\\of{2}"},
        {"Pi*I", "\\pi i"},
        {"q0a+v945", "a+\\alpha "},
        {".3333333333", "0.333\\,333\\,333\\,\\allowbreak 3"},
        {"1.5e-7", "1.5\\times 10^{-7}"},
        {"abs(x)", "\\left| x\\right| "},
        {"int(exp(x^3),x)", "\\int e^{x^{3}}\\,dx"},
        // A "v" name stands for a character only above 127 and for D, E, I, W.
        {"v92+v68", "\\backslash +D"},
        // The engine's arbitrary constants, numbered in the order met.
        {"_C1*exp(x)+_C2*exp(-x)", "\\func{C}_{1} e^{x}+\\func{C}_{2} e^{-x}"},
        {"_C2+_C1+_C2", "\\func{C}_{1} +\\func{C}_{2} +\\func{C}_{1} "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        EXPECT_EQ(ToTeX(c.reply), c.tex);
    }
}

TEST(Expr, CommandsWriteTheirEngineForms)
{
    struct Case {
        std::string tex;
        int command;
        bool failed;
        std::string maple;
        bool split = false;  // relations in a chain written apart
    };
    const std::string p = "\\begin{pmatrix}1&2\\\\3&4\\\\\\end{pmatrix}";
    const std::string m = "Matrix(2,2,[1,2,3,4])";
    const Case cases[] = {
        {"\\frac{7}{2}", compute::kExpand, false, "wyrmixnum((7/2))"},
        {"\\left( x+1\\right) ^{2}", compute::kExpand, false, "wyrexpand((q0x+1)^2)"},
        {"\\frac{x}{2}", compute::kExpand, false, "wyrexpand((q0x/2))"},
        {"x+1", compute::kEvaluate, true, ""},  // a failed translation sends nothing
        // Sums of matrix products by the engine's matrix words.
        {p + p + "-" + p + p, compute::kEvaluate, false, "wyrmatadd(wyrmatmul(" + m + "," + m + "),wyrmatmul(-1," + m + "," + m + "))"},
        {"2" + p, compute::kEvaluate, false, "wyrmatmul(2," + m + ")"},
        {"a<b<c", compute::kEvaluate, false, "q0a<q0b and q0b<q0c", true},
        {"1,2,3", compute::kStatisticsPlot, false, "1,2,3);wyrstatplot(1,2,3"},
        {"\\frac{x^{2}-1}{x-1}", compute::kPolyDivide, false, "q0x^(2)-1,q0x-1"},
        // Matrix equations: the matrices in the order the solver takes.
        {p + "X=" + p, compute::kSolveExact, false, m + "," + m},
        {p + "=X" + p, compute::kSolveNumeric, false, "q0X," + m},
        {p + "XY" + p, compute::kSolveExact, false, ""},
        {"x^{2}", compute::kApproximateIntegral, false, "needarea"},
        {"x^{2}", compute::kApproxAreaLeftSums, false, "q0x^(2),0"},
        {p, compute::kNorm, false, m + ",2"},
        {"e^{x}", compute::kCombineExponentials, false, "exp(q0x),1"},
        {"t^{2}", compute::kLaplace, false, "q0t^(2),q0t,q0s"},
        {p + p, compute::kConcatenate, false, m + "," + m},
        // A transform defined as a name: the engine records the pair.
        {"F=\\U{2112}\\left( t^{2}\\right) ", compute::kNewDefinition, false, "wyraddtranspair(laplace,invlaplace,q0t^(2),q0F)"},
        {"G=\\UNICODE{0x2112}^{-1}\\left( \\frac{1}{s}\\right) ", compute::kNewDefinition, false,
         "wyraddtranspair(invlaplace,laplace,(1/q0s),q0G)"},
        // Written item by item, a definition assigns its value; its first
        // item must be a name.
        // The simplex commands: the objective, then the constraints as a set.
        {"\\begin{pmatrix}x+y\\\\x\\leq 4\\\\y\\leq 3\\end{pmatrix}", compute::kSimplexMaximize, false, "q0x+q0y,{q0x<=4,q0y<=3}"},
        {"\\begin{pmatrix}x+y\\\\x\\leq 4\\end{pmatrix}", compute::kSimplexDual, false, "q0x+q0y,{q0x<=4},s"},
        {"\\begin{pmatrix}x\\leq 4\\\\y\\leq 3\\end{pmatrix}", compute::kSimplexFeasible, false, "{q0x<=4,q0y<=3}"},
        {"x+y", compute::kSimplexMaximize, false, "q0x+q0y"},
        {"x=2", compute::kNewDefinition, false, "q0x:=2", true},
        {"2=x", compute::kNewDefinition, false, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tex + " under " + std::to_string(c.command));
        auto tree = ReadDocumentMath(c.tex);
        ASSERT_TRUE(tree);
        AlertRecorder alerts;
        MathTranslator translator;
        translator.SetCommand(c.command);
        translator.SetFailed(c.failed);
        translator.Flag().splitRelations = c.split;
        EXPECT_EQ(WriteExpr(*tree, translator, engine_expr::kDialectMaple), c.maple);
    }
}

// The arbitrary constants of a reply are numbered by their arguments: the
// same argument, the same number.
TEST(Expr, ArbitraryConstantsAreNumberedByTheirArguments)
{
    MathTranslator translator;
    std::string tex;
    for (char16_t argument : {u'1', u'2', u'1'}) {
        EngineFunctionNode constant(10006, "");
        auto list = std::make_unique<EngineExprList>(engine_expr::kArguments);
        list->Append(std::make_unique<EngineCharNode>(argument));
        constant.SetArgument(std::move(list));
        tex += WriteExpr(constant, translator, engine_expr::kDialectTeX);
    }
    EXPECT_EQ(tex, "\\func{C}_{1} \\func{C}_{2} \\func{C}_{1} ");
}

// A plot of a user function (a numeric solution) names the function's
// procedure by its number and applies the function to its variable.
TEST(Expr, PlotsOfUserFunctionsNameTheirProcedure)
{
    EngineManager& manager = EngineManager::Instance();
    manager.DefineName("q0y", 4, "y", 0, 3, 'x', 0, false);
    struct Case {
        const char* tex;
        int command;
        std::string maple;
        std::vector<unsigned> alerts;
    };
    const Case cases[] = {
        {"y", compute::kPlot2DODE, "ftp3,[[q0x,q0y(q0x)]]", {}},
        {"y", compute::kPlot2DODEPhase, "ftp3,[q0y(q0x)]", {}},
        {"z", compute::kPlot2DODEPhase, "", {5301}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tex + std::string(" under ") + std::to_string(c.command));
        auto tree = ReadDocumentMath(c.tex);
        ASSERT_TRUE(tree);
        AlertRecorder alerts;
        MathTranslator translator;
        translator.SetCommand(c.command);
        translator.SetManager(&manager);
        EXPECT_EQ(WriteExpr(*tree, translator, engine_expr::kDialectMaple), c.maple);
        EXPECT_EQ(alerts.ids, c.alerts);
        EXPECT_EQ(translator.Failed(), !c.alerts.empty());
    }
    manager.RemoveDefinition("q0y");
}

// Every tree equals its copy, also one with a function left without its
// name.
TEST(Expr, CopiesOfTreesAreEqual)
{
    for (const char* tex : {"\\func", "\\func{f}\\left( x\\right) ", "\\sin x+\\func{}"}) {
        SCOPED_TRACE(tex);
        auto tree = ReadDocumentMath(tex);
        ASSERT_TRUE(tree);
        EXPECT_TRUE(tree->Clone()->IsEqual(*tree));
    }
}

TEST(Expr, TextThatCannotBeReadIsRefused)
{
    for (const char* tex : {"\\frac{1}", "x^{", "\\unknownword x", "\\left( x", "}", "x_", "\\U{zz}", "\\UNICODE{}", "\\U{110000}"})
        EXPECT_EQ(ToMaple(tex), "<unread>") << tex;
    // Replies cut short or unbalanced are read as far as they are valid,
    // and what was read is document mathematics the editor reads again.
    for (const char* reply : {"x+", "(x", "f(x,", "[1,2", "x**y", "1 2 3 (", "`a}b`", "int(x,2)"}) {
        const std::string tex = ToTeX(reply);
        ASSERT_NE(tex, "<unread>") << reply;
        EXPECT_TRUE(ReadDocumentMath(tex)) << reply << " gave " << tex;
    }
    // Deep nesting stops at the reader's limit instead of the stack's.
    const std::string deep = std::string(100000, '(') + "x" + std::string(100000, ')');
    EXPECT_EQ(ToTeX(deep), "<unread>");
}

}  // namespace
