// The expression tree between the document's TeX and Maple: document
// mathematics written as Maple input, Maple replies written as document
// TeX, and text that cannot be read refused.
#include <gtest/gtest.h>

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
    auto tree = ReadMapleReply(reply, &translator);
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
        {"x^{2}-1=0", "x^2-1=0"},
        {"2x+3y", "2*x+3*y"},
        {"\\frac{1}{2}+\\frac{1}{3}", "(1/2)+(1/3)"},
        {"\\sqrt{8}", "sqrt(8)"},
        {"\\sqrt[3]{x}", "surd(x,3)"},
        {"\\sqrt[n]{x}", "(x)^(1/(n))"},
        {"\\left( x+1\\right) ^{2}", "(x+1)^2"},
        {"\\int_{0}^{1}x^{2}\\,dx", "wyrint(x^2,x,0,1)"},
        {"\\int x^{2}\\,dx", "wyrint(x^2,x)"},
        {"\\sum_{k=1}^{n}k", "wyrsum('k','k',1,n)"},
        {"\\lim_{x\\QTO{TeX}{\\rightarrow}0}\\frac{\\sin x}{x}", "limit((subs(radQU=1,sin(x))/x),x=0)"},
        {"\\frac{d}{dx}x^{3}", "diff(x^3,x)"},
        {"\\left( \\MATRIX{2,2}{c}\\VR{,,c,,,}{,,c,,,}{,,,,,}\\HR{ , ,}\\CELL{1}\\CELL{2}\\CELL{3}\\CELL{4}\\right) ",
         "Matrix(2,2,[1,2,3,4])"},
        {"\\pi +e^{x}", "Pi+e^x"},
        {"D+I", "v68+v73"},
        {"\\alpha ", "v945"},
        {"x\\TEXTsymbol{<}1", "x<1"},
        {"2\\frac{1}{2}", "(2+(1/2))"},   // a mixed number
        {"\\begin{pmatrix}1&2\\\\3&4\\\\\\end{pmatrix}", "Matrix(2,2,[1,2,3,4])"},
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
        {"3*x^2", "3x^{2}"},
        {"2*sqrt(2)", "2\\sqrt{2}"},
        {"{x = 1}, {x = -1}", "\\left\\{ x=1\\right\\} ,\\left\\{ x=-1\\right\\} "},
        {"matrix([[-2, 1], [3/2, -1/2]])",
         "\\left( \\MATRIX{2,2}{c}\\VR{,,c,,,}{,,c,,,}{,,,,,}\\HR{ , ,}\\CELL{-2}\\CELL{1}\\CELL{\\frac{3}{2}}"
         "\\CELL{-\\frac{1}{2}}\\right) "},
        {"exp(1)", "e"},
        {"exp(-x^2)", "e^{-x^{2}}"},
        {"2^(1/3)", "\\root{3}\\of{2}"},
        {"Pi*I", "\\pi i"},
        {"q0a+v945", "a+\\alpha "},
        {".3333333333", "0.3333333333"},
        {"1.5e-7", "1.5\\cdot 10^{-7}"},
        {"abs(x)", "\\left| x\\right| "},
        {"int(exp(x^3),x)", "\\int e^{x^{3}}\\,dx"},
        // A "v" name stands for a character only above 127 and for D, E, I, W.
        {"v92+v68", "\\func{v92}+D"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        EXPECT_EQ(ToTeX(c.reply), c.tex);
    }
}

TEST(Expr, CommandsWriteTheirEngineForms)
{
    struct Case {
        const char* tex;
        int command;
        bool failed;
        const char* maple;
    };
    const Case cases[] = {
        {"\\frac{7}{2}", 20004, false, "wyrmixnum((7/2))"},
        {"\\left( x+1\\right) ^{2}", 20004, false, "wyrexpand((x+1)^2)"},
        {"\\frac{x}{2}", 20004, false, "wyrexpand((x/2))"},
        {"x+1", 20001, true, ""},   // a failed translation sends nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tex);
        auto tree = ReadDocumentMath(c.tex);
        ASSERT_TRUE(tree);
        MathTranslator translator;
        translator.SetCommand(c.command);
        translator.SetFailed(c.failed);
        EXPECT_EQ(WriteExpr(*tree, translator, engine_expr::kDialectMaple), c.maple);
    }
}

TEST(Expr, TextThatCannotBeReadIsRefused)
{
    for (const char* tex : {"\\frac{1}", "x^{", "\\unknownword x", "\\left( x", "}", "x_"})
        EXPECT_EQ(ToMaple(tex), "<unread>") << tex;
    for (const char* reply : {"x+", "(x", "f(x,", "[1,2", "x**y", "1 2 3 (", "`a}b`", "int(x,2)"})
        EXPECT_EQ(ToTeX(reply), "<unread>") << reply;
    // Deep nesting stops at the reader's limit instead of the stack's.
    const std::string deep = std::string(100000, '(') + "x" + std::string(100000, ')');
    EXPECT_EQ(ToTeX(deep), "<unread>");
}

}  // namespace
