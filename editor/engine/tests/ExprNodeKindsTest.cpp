// The node kinds between the document and the engine: displays, roots,
// memberships, fences, fractions and derivatives read from the document's
// TeX and written for each engine, and read back from Maple replies as
// document TeX.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ComputeOperations.h"
#include "MathTranslator.h"
#include "expr/DocMath.h"
#include "expr/EngineNodes.h"
#include "expr/TranslateSelection.h"

using namespace engine_expr;

namespace {

// The selection's TeX read under a command (with x as the independent
// variable of the differential-equation commands) and written in a dialect.
// The items of a root list as the command writes them, without the
// command's own form around them: the node kinds are under test here.
std::string Items(const EngineExprList& list, MathTranslator& translator, int dialect)
{
    ByteBuffer out;
    list.WriteItems(out, translator, dialect);
    // An empty result is returned without touching the data pointer, since a string must not be
    // built from null.
    return out.GetLength() ? std::string(out.GetData(), out.GetLength()) : std::string();
}

std::string Translate(const std::string& tex, int command, int dialect)
{
    // The words in angle brackets stand for the failed stage, so a comparison shows whether the
    // TeX was not read or the translation was refused.
    std::unique_ptr<DocNode> list = DocMathFromTeX(tex);
    if (!list) return "<unread>";
    MathTranslator translator;
    translator.SetCommand(command);
    // The variable must be known before the translation. Primes do not name what they derive by,
    // so y with two primes can become wyrdiff(q0y,q0x$2) only because x was added here.
    if (translator.IsRangeCommand()) translator.AddVariable(EngineCharNode(u'x'));
    SelectionTree tree = TranslateSelection(nullptr, *list, translator);
    if (tree.failed) return "<failed>";
    return Items(*tree.root, translator, dialect);
}

// Reads one Maple reply and writes it again: as document TeX by default, or as engine input when
// another dialect is given. The command is set first because it can change which fences survive.
std::string Reply(const std::string& reply, int command = 0, int dialect = kDialectTeX)
{
    MathTranslator translator;
    translator.SetCommand(command);
    // The parser needs a mutable buffer. The closing zero is added for it, but the length passed
    // on is that of the reply without the zero.
    std::vector<char> text(reply.begin(), reply.end());
    text.push_back('\0');
    EngineExprList list(kReplyList);
    std::size_t position = 0;
    // A result other than zero means the parser refused the reply. A reply that is merely cut
    // short can still be accepted, as the tables below show.
    if (ParseMapleReply(list, nullptr, text.data(), position, reply.size(), translator, kStopWhole) != 0) return "<refused>";
    return Items(list, translator, dialect);
}

// The expected text for each of three dialects. The Maple text is required; mupad and bracket may
// be null, and that dialect is then not checked for the row.
struct DocCase {
    const char* tex;
    int command;
    const char* maple;
    const char* mupad;
    const char* bracket;
};

void CheckDocumentCases(const std::vector<DocCase>& cases)
{
    for (const DocCase& c : cases) {
        // The command is part of the trace because the same TeX appears under several commands
        // with different expected texts.
        SCOPED_TRACE(std::string(c.tex) + " under " + std::to_string(c.command));
        EXPECT_EQ(Translate(c.tex, c.command, kDialectMaple), c.maple);
        if (c.mupad) { EXPECT_EQ(Translate(c.tex, c.command, kDialectMupad), c.mupad); }
        if (c.bracket) { EXPECT_EQ(Translate(c.tex, c.command, kDialectBracket), c.bracket); }
    }
}

// One Maple reply and the document TeX expected from it under a command; here the command acts on
// the reading side.
struct ReplyCase {
    const char* reply;
    int command;
    const char* tex;
};

void CheckReplyCases(const std::vector<ReplyCase>& cases)
{
    for (const ReplyCase& c : cases) {
        SCOPED_TRACE(c.reply);
        EXPECT_EQ(Reply(c.reply, c.command), c.tex);
    }
}

TEST(ExprNodeKinds, DocumentMathematicsIsWrittenForEachEngine)
{
    const char* matrix = "\\MATRIX{2,2}{c}\\VR{,,c,,,}{,,c,,,}{,,,,,}\\HR{ , ,}\\CELL{1}\\CELL{2}\\CELL{3}\\CELL{4}";
    // A named string, because the table below keeps only a pointer to its characters, which must
    // stay valid while the cases are checked.
    const std::string determinant = std::string("\\left| ") + matrix + "\\right| ";
    // Bars around a matrix mean the determinant, around anything else the absolute value. Maple
    // gets the cells as one flat list, [1,2,3,4], while the other two dialects get one inner list
    // per row. An index that is not a number, such as n+1, is written as a power with exponent
    // 1/(n+1), and an empty index as a plain square root. A slash gives the same text as a
    // fraction: x/2 becomes (q0x/2).
    CheckDocumentCases({
        // Roots: a numeric index is a surd except under 20003.
        {"\\sqrt{x}", 0, "sqrt(q0x)", "sqrt(q0x)", "Sqrt[x]"},
        {"\\sqrt[3]{x}", 0, "surd(q0x,3)", "surd(q0x,3)", "((x)^(1/3))"},
        {"\\sqrt[3]{x}", compute::kSimplify, "(q0x)^(1/(3))", nullptr, nullptr},
        {"\\sqrt[n+1]{x}", 0, "(q0x)^(1/(q0n+1))", nullptr, "((x)^(1/(n+1)))"},
        {"\\sqrt[]{x}", 0, "sqrt(q0x)", nullptr, nullptr},
        // Memberships.
        {"t\\in \\left[ 0,1\\right] ", compute::kSolveNumeric, "q0t=0..1", "q0t=0..1", "t,0,1"},
        {"t\\in [0,1]", compute::kSolveNumeric, "q0t=0..1", nullptr, "t,0,1"},
        // Fences: bars, floors and ceilings become functions.
        {"\\left| x\\right| ", 0, "abs(q0x)", "abs(q0x)", "Abs[x]"},
        {"\\left| x\\right| ", compute::kSolveInteger, "abs(q0x)", nullptr, "Sqrt[(x)^2]"},
        {determinant.c_str(), 0, "det(Matrix(2,2,[1,2,3,4]))", "linalg::det(matrix(2,2,[[1,2],[3,4]]))", "Det[{{1,2},{3,4}}]"},
        {"\\left\\lfloor x\\right\\rfloor ", 0, "floor(q0x)", "floor(q0x)", "Floor[x]"},
        {"\\left\\lceil x/2\\right\\rceil ", 0, "ceil((q0x/2))", nullptr, "Ceiling[(x/2)]"},
        {"\\left\\{ x,y\\right\\} ", 0, "{q0x,q0y}", "{q0x,q0y}", "{x,y}"},
        {"\\left\\{ x,y\\right\\} ", compute::kCovariance, "(q0x,q0y)", nullptr, nullptr},
        {"2\\left( x+1\\right) ", compute::kSolveNumeric, "2*(q0x+1)", nullptr, nullptr},
        {"2\\left[ x+1\\right] ", compute::kSolveNumeric, "2*(q0x+1)", nullptr, nullptr},
        // Fractions, binomials and derivatives.
        {"\\frac{1}{2}", 0, "(1/2)", "(1/2)", "(1/2)"},
        {"\\frac{x+1}{2y}", 0, "((q0x+1)/(2*q0y))", nullptr, nullptr},
        {"x/2", 0, "(q0x/2)", nullptr, nullptr},
        {"\\binom{n}{k}", 0, "binomial(q0n,q0k)", "binomial(q0n,q0k)", "Binomial[n,k]"},
        {"\\frac{dy}{dx}", 0, "wyrdiff(q0y,q0x)", "wyrdiff(q0y,q0x)", "D[y,x]"},
        {"\\frac{\\partial y}{\\partial x}", 0, "wyrdiff(q0y,q0x)", nullptr, "D[y,x]"},
        {"\\frac{d}{dx}y", 0, "wyrdiff(q0y,q0x)", nullptr, "D[y,x]"},
        {"D_{t}y", 0, "wyrdiff(q0y,q0t)", nullptr, "D[y,t]"},
        {"y^{\\prime \\prime }", compute::kSolveODEExact, "wyrdiff(q0y,q0x$2)", "wyrdiff(q0y,q0x$2)", nullptr},
        {"y^{\\prime \\prime }", compute::kSolveODENumeric, "wyrdiff(q0y,q0x$2)", "q0y''(q0x)", nullptr},
    });
}

TEST(ExprNodeKinds, MapleRepliesComeBackAsDocumentTeX)
{
    // The reply abs(1,x) is Maple's derivative of the absolute value, hence |x|/x. Parentheses
    // around a single x are dropped, while those around x+1 are kept, except under
    // kSolveODENumeric. In diff the variables are counted for the order: x and z give a second
    // derivative. A reply that is cut short leaves the missing part empty, and a root without its
    // index becomes a square root.
    CheckReplyCases({
        {"abs(x)", 0, "\\left| x\\right| "},
        {"abs(1,x)", 0, "\\frac{\\left| x\\right| }{x}"},
        {"floor(x)", 0, "\\left\\lfloor x\\right\\rfloor "},
        {"ceil(x/2)", 0, "\\left\\lceil \\frac{x}{2}\\right\\rceil "},
        {"root(x,3)", 0, "\\root{3}\\of{x}"},
        {"root(x,2)", 0, "\\sqrt{x}"},
        {"root(x,n+1)", 0, "\\root{n+1}\\of{x}"},
        {"binomial(n,k)", 0, "\\binom{n}{k}"},
        {"diff(y,x)", 0, "\\frac{\\partial y}{\\partial x}"},
        {"diff(y,x,z)", 0, "\\frac{\\partial ^{2}y}{\\partial x \\partial z}"},
        {"(x+1)/2", 0, "\\frac{x+1}{2}"},
        {"x/(y+1)", 0, "\\frac{x}{y+1}"},
        {"(x)", 0, "x"},
        {"(x+1)", 0, "\\left( x+1\\right) "},
        {"[1,2]", 0, "\\left[ 1,2\\right] "},
        {"{1,2}", 0, "\\left\\{ 1,2\\right\\} "},
        {"(x)", compute::kSolveODENumeric, "x"},
        {"(x+1)", compute::kSolveODENumeric, "x+1"},
        {"(x+1)", compute::kMode, "\\left( x+1\\right) "},
        // Cut short: read as far as the reply goes.
        {"abs(x", 0, "\\left| x\\right| "},
        {"root(x,", 0, "\\sqrt{x}"},
        {"binomial(n", 0, "\\binom{n}{}"},
        {"diff(y,", 0, "\\frac{\\partial y}{}"},
    });
}

TEST(ExprNodeKinds, FencesOfRepliesKeepWhatTheCommandNeedsInEngineInput)
{
    struct Case {
        const char* reply;
        int command;
        const char* maple;
    };
    // The same pair changes its fence with the command: (1,2) stays as it is under 0 but is
    // written [1,2] under kJacobian, and kSolveNumeric turns square brackets into round ones. A
    // function such as abs keeps its own form and only has its name prefixed.
    const Case cases[] = {
        {"(1,2)", 0, "(1,2)"},
        {"(1,2)", compute::kJacobian, "[1,2]"},
        {"[1,2]", compute::kSolveNumeric, "(1,2)"},
        {"{1,2}", compute::kCovariance, "(1,2)"},
        {"abs(x)", compute::kJacobian, "abs(q0x)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        // The reply is written as Maple input here, since these fences matter when a result is
        // sent back to the engine.
        EXPECT_EQ(Reply(c.reply, c.command, kDialectMaple), c.maple);
    }
}

TEST(ExprNodeKinds, ADisplayInsideASelectionAddsNothing)
{
    std::unique_ptr<DocNode> list = DocMathFromTeX("x+1");
    ASSERT_TRUE(list);
    // The display is put among the nodes of x+1 by hand, so that the translator meets one in the
    // middle of a selection.
    list->InsertChild(std::make_unique<DocNode>(docmath::kDisplay), 2);
    MathTranslator translator;
    SelectionTree tree = TranslateSelection(nullptr, *list, translator);
    ASSERT_FALSE(tree.failed);
    // The sum comes out as if the display were not there: no extra operator and no gap.
    EXPECT_EQ(WriteExpr(*tree.root, translator, kDialectMaple), "q0x+1");

    EngineDisplayNode display;
    // Without content even the TeX form is empty, so the dollar signs appear only around
    // something.
    EXPECT_EQ(WriteExpr(display, translator, kDialectTeX), "");
    auto content = std::make_unique<EngineExprList>(kDecorContent);
    content->Append(std::make_unique<EngineCharNode>(u'x'));
    // The display takes ownership of the content; the local pointer is empty afterwards.
    display.SetContent(std::move(content));
    EXPECT_EQ(WriteExpr(display, translator, kDialectMaple), "q0x");
    EXPECT_EQ(WriteExpr(display, translator, kDialectMupad), "q0x");
    // Only TeX writes the dollar signs; the engine dialects get the bare content.
    EXPECT_EQ(WriteExpr(display, translator, kDialectTeX), "$$$x$$$");
    // The character counts as 1, so the display itself accounts for the other 10.
    EXPECT_EQ(display.SizeEstimate(), 11);
}

TEST(ExprNodeKinds, RangesOfAVariable)
{
    // a ≤ x ≤ b read as a whole list.
    std::unique_ptr<DocNode> list = DocMathFromTeX("0\\leq t\\leq 2");
    ASSERT_TRUE(list);
    MathTranslator translator;
    EngineMemberNode chain;
    // Positions in a document list start at 1, so the chain is read from its first node.
    unsigned position = 1;
    // The variable is taken from the middle and the limits from the two ends, so 0, t and 2 become
    // t=0..2 for Maple and t,0,2 for the bracket dialect.
    chain.ReadChain(nullptr, *list, position, translator);
    EXPECT_EQ(WriteExpr(chain, translator, kDialectMaple), "q0t=0..2");
    EXPECT_EQ(WriteExpr(chain, translator, kDialectBracket), "t,0,2");
    EXPECT_EQ(WriteExpr(chain, translator, kDialectTeX), "t\\in \\left( 0,2\\right) ");

    // Intervals of a reply, closed where an end is bracketed; no element.
    struct Case {
        const char* reply;
        const char* tex;
    };
    // An end in its own square brackets belongs to the interval and a bare end does not. So ([0],
    // 1) is closed at 0 and open at 1, which TeX shows with a square fence on the left and a round
    // one on the right.
    const Case cases[] = {
        {"([0], [1])", "\\left[ 0,1\\right] "},
        {"(0, 1)", "\\left( 0,1\\right) "},
        {"([0], 1)", "\\left[ 0,1\\right) "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        std::string text = c.reply;
        std::size_t at = 0;
        EngineMemberNode interval;
        // Zero is success here as well. The call reads the whole argument list, both parentheses
        // included.
        EXPECT_EQ(interval.ReadMupadArgs(nullptr, text.data(), at, text.size(), translator, 0), 0);
        // The position must have moved past the closing parenthesis, otherwise a caller would go
        // on reading inside the interval.
        EXPECT_EQ(at, text.size());
        EXPECT_EQ(WriteExpr(interval, translator, kDialectTeX), c.tex);
    }
}

}  // namespace

namespace {

TEST(ExprNodeKinds, ScriptsAndPowersAreWrittenForEachEngine)
{
    // A numeric subscript becomes part of the name, while n+1 is sent to Maple as an index. The
    // degree sign multiplies by Pi/180, so 180 degrees would be Pi. Under command 0 two primes are
    // also part of the name: q0v121p2 holds 121, the code of y, and the count 2. Under
    // kSolveODEExact the primes are a derivative by x instead. A power of e is written with exp
    // and not as a power.
    CheckDocumentCases({
        {"x_{1}", 0, "q0xQSUB1ESUB", "q0xQSUB1ESUB", "q0xQSUB1ESUB"},
        {"x_{n+1}", 0, "q0x[q0n+1]", nullptr, "q0xQSUBn+1ESUB"},
        {"x_{1}^{2}", 0, "q0xQSUB1ESUB^(2)", nullptr, nullptr},
        {"x^{\\circ }", 0, "(q0x*Pi/180)", "(q0x*PI/180)", nullptr},
        {"z^{*}", 0, "conjugate(q0z)", "conjugate(q0z)", "Conjugate[q0z]"},
        {"y^{\\prime \\prime }", 0, "q0v121p2", nullptr, nullptr},
        {"\\alpha _{1}", 0, "q0v945QSUB1ESUB", nullptr, nullptr},
        {"e^{x}", 0, "exp(q0x)", nullptr, nullptr},
        {"\\left( x+1\\right) ^{2}", compute::kSolveNumeric, "(q0x+1)^2", "(q0x+1)^2", "(x+1)^2"},
        {"\\left( x+1\\right) ^{n+1}", compute::kSolveNumeric, "(q0x+1)^(q0n+1)", nullptr, "(x+1)^(n+1)"},
        {"\\left( x+1\\right) _{1}", compute::kSolveNumeric, "(q0x+1)[1]", nullptr, nullptr},
        {"\\left( x+1\\right) ^{*}", compute::kSolveNumeric, "conjugate((q0x+1))", nullptr, "ComplexExpand[Conjugate[(x+1)]]"},
        {"\\left( \\MATRIX{2,2}{c}\\VR{,,c,,,}{,,c,,,}{,,,,,}\\HR{ , ,}\\CELL{1}\\CELL{2}\\CELL{3}\\CELL{4}\\right) ^{T}",
         compute::kSolveNumeric, "transpose((Matrix(2,2,[1,2,3,4])))", "linalg::transpose((matrix(2,2,[[1,2],[3,4]])))",
         "Transpose[{{1,2},{3,4}}]"},
        {"\\left| y\\right| ^{\\prime \\prime }", compute::kSolveODEExact, "wyrdiff(abs(q0y),q0x$2)", nullptr, "D[Abs[y],{x,2}]"},
    });
}

TEST(ExprNodeKinds, ScriptsAndPowersOfRepliesComeBackAsDocumentTeX)
{
    // An exponent 1/n becomes a root, 1/2 the plain square root, but 2/3 stays a power. When a
    // fence turns into a root it is no longer needed, so (x+1)^(1/2) loses its parentheses while
    // (x+1)^2 keeps them. Coded names are turned back: v945 is alpha, and p2 gives two primes,
    // while p4 is written as an order in parentheses.
    CheckReplyCases({
        {"x^2", 0, "x^{2}"},
        {"x**2", 0, "x^{2}"},
        {"x^(1/2)", 0, "\\sqrt{x}"},
        {"x^(1/3)", 0, "\\root{3}\\of{x}"},
        {"x^(2/3)", 0, "x^{\\frac{2}{3}}"},
        {"(x+1)^(1/2)", 0, "\\sqrt{x+1}"},
        {"abs(x)^(1/2)", 0, "\\sqrt{\\left| x\\right| }"},
        {"(x+1)^2", 0, "\\left( x+1\\right) ^{2}"},
        {"(x^2)^3", 0, "\\left( x^{2}\\right) ^{3}"},
        {"(x)^3", 0, "x^{3}"},
        {"x^floor(y)", 0, "x^{\\left\\lfloor y\\right\\rfloor }"},
        {"x^(y+1)", 0, "x^{y+1}"},
        {"y+x[1]^2", 0, "y+x_{1}^{2}"},
        {"xQSUB1ESUB^2", 0, "x_{1}^{2}"},
        {"v945QSUB1ESUB", 0, "\\alpha _{1}"},
        {"v121p2", 0, "y^{\\prime \\prime }"},
        {"v121p4", 0, "y^{(4)}"},
        {"diff(y,x$2)", 0, "\\frac{\\partial ^{2}y}{\\partial x^{2}}"},
    });
    // A subscripted power goes back to the engine as the power, then the index.
    EXPECT_EQ(Reply("y+x[1]^2", 0, kDialectMaple), "q0y+q0x^2[1]");
}

}  // namespace

namespace {

TEST(ExprNodeKinds, IntegralsSumsProductsAndLimitsAreWrittenForEachEngine)
{
    // The command decides the form of an integral: a wyrint call under 0, the inert Int with a
    // range under kEvaluateNumeric, and the bare integrand, variable and range under
    // kApproxAreaLeftSums. In a double integral the first differential belongs to the inner call,
    // so dx is integrated before dy. A limit from the right is Direction -> -1 in the bracket
    // dialect, since the variable moves downwards. The sign of the side is understood with or
    // without a superscript.
    CheckDocumentCases({
        {"\\int_{0}^{1}x^{2}\\,dx", 0, "wyrint(q0x^(2),q0x,0,1)", "wyrint(q0x^(2),q0x,0,1)", "wyrint[q0x^(2),x,{0,1}]"},
        {"\\int_{0}^{1}x^{2}\\,dx", compute::kEvaluateNumeric, "Int(q0x^(2),q0x=0..1)", "hold(int)(q0x^(2),q0x=0..1)",
         "Integrate[q0x^(2),{x,0,1}]"},
        {"\\int x\\,dt", 0, "wyrint(q0x,q0t)", nullptr, "wyrint[x,t]"},
        {"\\iint xy\\,dx\\,dy", 0, "wyrint(wyrint(q0x*q0y,q0x),q0y)", nullptr, nullptr},
        {"\\int_{0}^{1}x^{2}\\,dx", compute::kApproximateIntegral, "needint", nullptr, nullptr},
        {"\\int_{0}^{1}x^{2}\\,dx", compute::kApproxAreaLeftSums, "q0x^(2),q0x,0..1", nullptr, nullptr},
        {"\\sum_{k=1}^{n}k", 0, "wyrsum('q0k','q0k',1,q0n)", "wyrsum(q0k,q0k,1,q0n)", "wyrsum[k,k,{1,n}]"},
        {"\\sum_{k=1}^{n}k", compute::kEvaluateNumeric, "wyrsum('q0k','q0k',1,q0n)", nullptr, "Sum[k,{k,1,n}]"},
        {"\\prod_{k=1}^{n}k", 0, "wyrprod(q0k,q0k,1,q0n)", nullptr, "wyrprod[k,k,{1,n}]"},
        {"\\lim_{x\\rightarrow 0}\\frac{x}{2}", 0, "limit((q0x/2),q0x=0)", nullptr, "Limit[(x/2),x->0]"},
        {"\\lim_{t\\rightarrow 0^{+}}t", 0, "limit(q0t,q0t=0, right)", "limit(q0t,q0t=0, Right)", "Limit[t,t->0, Direction -> -1]"},
        {"\\lim_{t\\rightarrow 0-}t", 0, "limit(q0t,q0t=0, left)", nullptr, "Limit[t,t->0, Direction -> 1]"},
    });
}

TEST(ExprNodeKinds, CalculusRepliesComeBackAsDocumentTeX)
{
    // Int and int read alike, and blanks around the equals sign or the dots do not matter. The sum
    // a+k gets parentheses because the sum sign would otherwise appear to cover only a. In a reply
    // that is cut short, a missing upper limit is left out and the lower one kept.
    CheckReplyCases({
        {"int(x^2,x)", 0, "\\int x^{2}\\,dx"},
        {"int(x^2, x = 0 .. 1)", 0, "\\int _{0}^{1}x^{2}\\,dx"},
        {"Int(x^2,x=0..1)", 0, "\\int _{0}^{1}x^{2}\\,dx"},
        {"sum(k^2,k=1..n)", 0, "\\sum _{k=1}^{n}k^{2}"},
        {"sum(a+k,k=1..n)", 0, "\\sum _{k=1}^{n}\\left( a+k\\right) "},
        {"product(k,k=1..n)", 0, "\\prod _{k=1}^{n}k"},
        {"limit(f,x=0)", 0, "\\lim _{x\\rightarrow 0}f"},
        {"limit(f,x=0,right)", 0, "\\lim _{x\\rightarrow 0+}f"},
        {"limit(f, x = 0, left)", 0, "\\lim _{x\\rightarrow 0-}f"},
        // At infinity the side says nothing.
        {"limit(f,x=infinity,left)", 0, "\\lim _{x\\rightarrow \\infty }f"},
        // Cut short: as far as the reply goes.
        {"int(x^2,x", 0, "\\int x^{2}\\,dx"},
        {"sum(k,k=1..", 0, "\\sum _{k=1}k"},
    });
    // A reply whose word has no argument list is refused.
    EXPECT_EQ(Reply("int x"), "<refused>");
}

TEST(ExprNodeKinds, TheBoundVariableIsNotTheFreeOne)
{
    // FindVariable wants a context; the computation's is not needed here,
    // only a pointer that is not null.
    ComputeContext* context = reinterpret_cast<ComputeContext*>(&context);
    struct Case {
        const char* tex;
        char16_t variable;
    };
    // In the first row x is bound by dx, so the answer must be y although x comes first in the
    // integrand. The second row has no other variable, and there x itself is expected.
    const Case cases[] = {
        {"\\int_{0}^{1}xy\\,dx", u'y'},
        {"\\int x\\,dx", u'x'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tex);
        std::unique_ptr<DocNode> list = DocMathFromTeX(c.tex);
        MathTranslator translator;
        SelectionTree tree = TranslateSelection(nullptr, *list, translator);
        // The integral sign, its integrand and the differential must form one node. This is an
        // ASSERT because the next line uses that child.
        ASSERT_EQ(tree.root->ChildCount(), 1u);
        const EngineExprNode* found = tree.root->ChildAt(1)->FindVariable(context, translator, nullptr);
        ASSERT_TRUE(found);
        EXPECT_TRUE(found->ContainsChar(c.variable));
    }
}

}  // namespace

namespace {

TEST(ExprNodeKinds, DeeplyNestedRepliesOfEveryNodeWordAreRefusedWithoutCrashing)
{
    struct Case {
        const char* open;
        const char* inner;
        const char* close;
    };
    // Opening and closing parts are repeated around the inner one, so with two levels the diff row
    // would read diff(diff(y,x,x),x). The extra arguments in the closing parts send the parser
    // through the later arguments of each word as well, and the last two rows nest exponents and
    // indices instead of calls.
    const Case cases[] = {
        {"abs(", "x", ")"},      {"floor(", "x", ")"},   {"root(", "x,3", ",3)"},          {"binomial(", "n,k", ",k)"},
        {"diff(", "y,x", ",x)"}, {"int(", "x,x", ",x)"}, {"sum(", "k,k=1..n", ",k=1..n)"}, {"limit(", "f,x=0", ",x=0)"},
        {"x^(", "2", ")"},       {"x[", "1", "]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.open);
        std::string reply;
        // With 10000 levels the abs row is 40000 + 1 + 10000 = 50001 characters long.
        for (int i = 0; i < 10000; ++i) reply += c.open;
        reply += c.inner;
        for (int i = 0; i < 10000; ++i) reply += c.close;
        // The brackets are balanced, so it is the depth that has to be refused. The parser must
        // give up before the stack runs out, and whatever tree it has built by then must also be
        // freed without trouble.
        EXPECT_EQ(Reply(reply), "<refused>");
    }
}

}  // namespace
