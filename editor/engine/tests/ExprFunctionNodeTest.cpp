// Function applications, matrices (and piecewise forms) and vectors: read
// from the document's TeX and written for each engine, read from Maple
// reply fragments and written as document TeX, and malformed replies
// read without a crash.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ComputeOperations.h"
#include "AlertRecorder.h"
#include "EngineManager.h"
#include "MathTranslator.h"
#include "expr/DocMath.h"
#include "expr/EngineNodes.h"
#include "expr/TranslateSelection.h"
#include "ExprTestText.h"

using namespace engine_expr;

namespace {

// Writes a node in the given dialect through a translator made for this call alone, so a command
// or failure set on one translator cannot reach the next write. The translator gets no manager
// here; checks that depend on the manager's state build their own translator and call WriteExpr
// directly.
std::string Write(const EngineExprNode& node, int dialect, int command = 0)
{
    MathTranslator translator;
    translator.SetCommand(command);
    return WriteExpr(node, translator, dialect);
}

// Builds a list of one character node per code unit, in the order given. The role defaults to an
// argument list; the exponent of a matrix reference passes kScriptList instead. The caller owns
// the result and normally moves it straight into a node.
std::unique_ptr<EngineExprList> Items(std::initializer_list<char16_t> chars, int role = kArguments)
{
    auto list = std::make_unique<EngineExprList>(role);
    for (char16_t c : chars) list->Append(std::make_unique<EngineCharNode>(c));
    return list;
}

// Each TeX form is read and written twice through Translate, once per engine, because the two
// differ in names and in the order of arguments. The evaluation bar shows this: Maple takes the
// equation first, subs(q0x=1,q0x^(2)), and MuPAD takes it last, subs(q0x^(2),q0x=1).
TEST(ExprFunction, DocumentFunctionsAreWrittenForEachEngine)
{
    struct Case {
        const char* tex;
        const char* maple;
        const char* mupad;
    };
    // Letters of the selection go out with a q0 prefix. A superscript -1 on a circular function
    // names the inverse, so \tan ^{-1}x becomes arctan(q0x) without the radQU wrapper, while -2
    // stays a power inside it. A numeric subscript on a function name is an index, q0hQVF[1], but
    // a letter subscript is an argument, q0hQVF(q0n). With two limits on the bar, the value at the
    // upper one comes first and the lower is subtracted.
    const Case cases[] = {
        {"\\sin x", "subs(radQU=1,sin(q0x))", "subs(sin(q0x),radQU=1)"},
        {"\\cos ^{2}x", "subs(radQU=1,cos(q0x)^(2))", "subs(cos(q0x)^(2),radQU=1)"},
        {"\\tan ^{-1}x", "arctan(q0x)", "arctan(q0x)"},
        {"\\sinh ^{-1}x", "arcsinh(q0x)", "arcsinh(q0x)"},
        {"\\sin ^{-2}x", "subs(radQU=1,sin(q0x)^(-2))", "subs(sin(q0x)^(-2),radQU=1)"},
        {"\\ln \\left( x+1\\right) ", "ln(q0x+1)", "ln(q0x+1)"},
        {"\\log _{2}8", "simplify(log[2](8))", "log(2,8)"},
        {"\\exp \\left( x\\right) ", "exp(q0x)", "exp(q0x)"},
        {"\\det \\left( x\\right) ", "det(q0x)", "linalg::det(q0x)"},
        {"\\func{f}\\left( x,y\\right) ", "q0fQVF(q0x,q0y)", "q0fQVF(q0x,q0y)"},
        {"\\limfunc{g}\\left( x\\right) ", "q0gQLF(q0x)", "q0gQLF(q0x)"},
        {"\\func{f}^{\\prime \\prime }\\left( x\\right) ", "wyrprime(q0fQVF,[q0x],2)", "wyrprime(q0fQVF,[q0x],2)"},
        {"\\func{h}_{1}", "q0hQVF[1]", "q0hQVF[1]"},
        {"\\func{h}_{n}", "q0hQVF(q0n)", "q0hQVF(q0n)"},
        {"n!", "q0n!", "q0n!"},
        {"\\left( n+1\\right) !", "(q0n+1)!", "(q0n+1)!"},
        {"a\\func{mod}7", "wyrmod(q0a,7)", "wyrmod(q0a,7)"},
        {"\\func{f}\\circ \\func{g}", "(q0fQVF@q0gQVF)", "(q0fQVF@q0gQVF)"},
        {"x^{2}|_{x=1}", "(subs(q0x=1,q0x^(2)))", "(subs(q0x^(2),q0x=1))"},
        {"x^{2}|_{0}^{1}", "(subs(q0x=1,q0x^(2))-subs(q0x=0,q0x^(2)))", "(subs(q0x^(2),q0x=1)-subs(q0x^(2),q0x=0))"},
        {"\\left\\Vert v\\right\\Vert ", "wyrnorm(q0v,2)", "norm(q0v,2)"},
        {"\\left\\Vert v\\right\\Vert _{\\infty }", "wyrnorm(q0v,infinity)", "norm(q0v,Infinity)"},
        {"\\nabla \\func{f}", "grad(q0fQVF,[x,y,z])", "linalg::grad(q0fQVF,[x,y,z])"},
        {"\\nabla \\times v", "curl(q0v,[x,y,z])", "linalg::curl(q0v,[x,y,z])"},
        {"\\nabla \\cdot v", "diverge(q0v,[x,y,z])", "linalg::divergence(q0v,[x,y,z])"},
        {"\\nabla ^{2}\\func{f}", "laplacian(q0fQVF,[x,y,z])", "linalg::laplacian(q0fQVF,[x,y,z])"},
        {"\\left( 1,2,3\\right) \\times \\left( 4,5,6\\right) ", "crossprod(vector([1,2,3]),vector([4,5,6]))",
         "linalg::crossProduct(LWXmatrix(1,3,[1,2,3]),LWXmatrix(1,3,[4,5,6]))"},
        {"\\sin \\left( 1,2\\right) ", "subs(radQU=1,sin(vector([1,2])))", "subs(sin(LWXmatrix(1,2,[1,2])),radQU=1)"},
        {"\\ln \\left( 1,2\\right) ", "map(ln,vector([1,2]))", "map(LWXmatrix(1,2,[1,2]),ln)"},
    };
    for (const Case& c : cases) {
        // Names the failing row by its TeX, since both expectations below are shared by the whole
        // table.
        SCOPED_TRACE(c.tex);
        EXPECT_EQ(Translate(c.tex, kDialectMaple), c.maple);
        EXPECT_EQ(Translate(c.tex, kDialectMupad), c.mupad);
    }
    // The factor command wraps the pair itself.
    EXPECT_EQ(Translate("a\\func{mod}7", kDialectMaple, compute::kFactor), "q0a,7");
}

// The bracket syntax: calls in square brackets, rules, patterns, and the
// commands' forms around the items.
TEST(ExprFunction, DocumentFunctionsAndCommandsAreWrittenInBracketSyntax)
{
    // The command is part of the case because the same TeX can need different text under another
    // one: a mod 5 is PolynomialMod[a,5] with command 0 and the bare pair a,5 under kFactor.
    struct Case {
        const char* tex;
        int command;
        const char* bracket;
    };
    // Letters keep their plain spelling in this dialect, without the q0 prefix of the other two.
    // kExpand looks at its operand: 7/2 goes to wyrmixnum, a/b to a plain Expand, and the power of
    // a sum to Expand with the Trig option. kMean puts braces around several items but leaves a
    // single one bare, so 1,2,3 gives {1,2,3} and 5 gives 5.
    const Case cases[] = {
        {"\\sin x", 0, "Sin[x]"},  // no radian substitution
        {"\\ln \\left( x+1\\right) ", 0, "Log[x+1]"},
        {"\\log _{2}8", 0, "Log[2,8]"},  // the base first, no wrapper
        {"a\\func{mod}5", 0, "PolynomialMod[a,5]"},
        {"a\\func{mod}5", compute::kFactor, "a,5"},  // bare under factoring
        {"\\func{f}^{\\prime \\prime }\\left( x\\right) ", 0, "Derivative[2][f][x]"},
        {"x|_{x=1}^{2}", 0, "(x /. {x->2})-(x /. {x->1})"},  // limits as rules
        {"\\left\\Vert v\\right\\Vert _{1}", 0, "wyrnorm[v,1]"},
        {"n!", 0, "n!"},
        {"\\ln \\left( 1,2\\right) ", 0, "Map[Log,{1,2}]"},
        // the command forms around the items
        {"\\frac{7}{2}", compute::kExpand, "wyrmixnum[(7/2)]"},  // a numeric fraction: a mixed number
        {"\\frac{a}{b}", compute::kExpand, "Expand[(a/b)]"},  // a fraction of symbols
        {"\\left( x+1\\right) ^{2}", compute::kExpand, "Expand[(x+1)^2, Trig->True]"},
        {"1,2,3", compute::kMean, "{1,2,3}"},  // statistics of several items: a set
        {"5", compute::kMean, "5"},
        {"\\frac{x+1}{x-1}", compute::kPolyDivide, "x+1,x-1"},  // division: numerator, denominator
        {"\\left( \\MATRIX{2,1}{c}\\CELL{1}\\CELL{2}\\right) \\left( \\MATRIX{2,1}{c}\\CELL{3}\\CELL{4}\\right) ", 0,
         "{1,2} . {3,4}"},  // a product of matrices
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tex);
        EXPECT_EQ(Translate(c.tex, kDialectBracket, c.command), c.bracket);
    }
}

// Names the document defined are applied to what follows them, or stand
// for the matrix they hold.
TEST(ExprFunction, DefinedNamesAreAppliedOrStandForTheirMatrix)
{
    // The name is the engine's spelling, with the q0 prefix, while the TeX holds the bare letter.
    // In this table kind 1 is a function, kind 2 a matrix, and kind 0 means that the name is left
    // undefined.
    struct Case {
        const char* name;
        int kind;
        const char* tex;
        const char* maple;
    };
    // The definition decides how a letter before parentheses is read: with q0f defined as kind 1,
    // f(3)+1 is the application q0f(3)+1, but the undefined h before (3) is a product, q0h*(3). A
    // kind 2 name is wrapped in eval, and a sum of two such names becomes wyrmatadd instead of a
    // plain plus.
    const Case cases[] = {
        {"q0f", 1, "f\\left( 3\\right) +1", "q0f(3)+1"},
        {"q0g", 1, "g\\left( x,y\\right) ", "q0g(q0x,q0y)"},
        {"q0f", 1, "f^{\\prime }\\left( x\\right) ", "wyrprime(q0f,[q0x],1)"},
        {"q0A", 2, "A^{T}", "transpose(eval(q0A))"},
        {"q0A", 2, "A+A", "wyrmatadd(eval(q0A),eval(q0A))"},
        {"q0h", 0, "h\\left( 3\\right) ", "q0h*(3)"},
    };
    EngineManager& manager = EngineManager::Instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tex);
        // Kind 0 skips the definition, which makes the last row the control case for the others.
        if (c.kind) manager.DefineName(c.name, c.kind, c.name, 0, 0, 0, 0, false);
        std::unique_ptr<DocNode> list = DocMathFromTeX(c.tex);
        ASSERT_TRUE(list);
        MathTranslator translator;
        // The definitions live in the manager, so this translator has to be given it before the
        // selection is read; the Write helper's translator has none.
        translator.SetManager(&manager);
        SelectionTree tree = TranslateSelection(nullptr, *list, translator);
        EXPECT_EQ(WriteExpr(*tree.root, translator, kDialectMaple), c.maple);
        // The manager is one shared instance that outlives the loop, and q0f and q0A each occur in
        // two rows. Removing the name here lets every row begin without the definition of the row
        // before.
        manager.RemoveDefinition(c.name);
    }
}

// A function that has no counterpart is reported in three ways at once: the text written is the
// word unknown, the translator is marked as failed, and exactly one alert is raised.
TEST(ExprFunction, FunctionsNoEngineOffersFailTheTranslation)
{
    // The alert number depends on the dialect: 5309 for MuPAD, 5308 for the other two. The u
    // suffix makes the numbers unsigned, the element type of the recorded list they are compared
    // with.
    for (const auto& [dialect, alert] :
         {std::pair{kDialectMaple, 5308u}, std::pair{kDialectMupad, 5309u}, std::pair{kDialectBracket, 5308u}}) {
        std::unique_ptr<DocNode> list = DocMathFromTeX("\\ker \\left( x\\right) ");
        ASSERT_TRUE(list);
        // The recorder has to exist before the translation starts, so that it is in place when the
        // alert is raised.
        AlertRecorder alerts;
        MathTranslator translator;
        SelectionTree tree = TranslateSelection(nullptr, *list, translator);
        // The dialect is first handed over here, so an alert that differs by dialect can only come
        // from the writing, not from the reading above. That is why the failure and the alerts are
        // checked after this call.
        EXPECT_EQ(WriteExpr(*tree.root, translator, dialect), "unknown");
        EXPECT_TRUE(translator.Failed());
        EXPECT_EQ(alerts.ids, std::vector<unsigned>{alert});
    }
}

// The opposite direction: Reply takes a fragment of Maple output and gives the document's TeX. The
// rows cover names the document knows, names it does not, and names whose suffix selects the form.
TEST(ExprFunction, RepliesBecomeTheDocumentsForms)
{
    struct Case {
        const char* reply;
        const char* tex;
    };
    // A power of a function moves onto its name, sin(x)^2 to \sin ^{2}x, but a power of exp is
    // multiplied into the exponent, exp(x)^2 to e^{2x}. The six-term sum stays an \exp call
    // instead of a superscript. Suffixes are dropped from the name and choose the form: QVF gives
    // \func, QLF gives \limfunc, QU gives a unit, and REC turns the argument into a subscript, so
    // aREC(n) becomes \func{a}_{n}. BesselJ likewise takes its first argument as a subscript.
    const Case cases[] = {
        {"sin(x)", "\\sin x"},
        {"sin(x+1)", "\\sin \\left( x+1\\right) "},
        {"sin(x)^2", "\\sin ^{2}x"},
        {"arctan(x)", "\\arctan x"},
        {"arcsec(x)", "\\func{arcsec}x"},
        {"exp(1)", "e"},
        {"exp(x)", "e^{x}"},
        {"exp(x)^2", "e^{2x}"},
        {"exp(x+y+z+w+v+u)", "\\exp \\left( x+y+z+w+v+u\\right) "},
        {"sqrt(f(x))", "\\sqrt{\\func{f}\\left( x\\right) }"},
        {"f(x)^(1/2)", "\\sqrt{\\func{f}\\left( x\\right) }"},
        {"ln(x)", "\\ln x"},
        {"abs(x)", "\\left| x\\right| "},
        {"fQVF(x)", "\\func{f}\\left( x\\right) "},
        {"gQLF(x,y)", "\\limfunc{g}\\left( x,y\\right) "},
        {"foo(x)", "\\func{foo}\\left( x\\right) "},
        {"x!", "x!"},
        {"(x+1)!", "\\left( x+1\\right) !"},
        {"conjugate(z)", "z^{*}"},
        {"BesselJ(0,x)", "\\func{BesselJ}_{0}\\left( x\\right) "},
        {"laplace(f(t),t,s)", "\\UNICODE{0x2112}\\left( \\func{f}\\right) "},
        {"yODE(x)", "\\func{y}\\left( x\\right) "},
        {"aREC(n)", "\\func{a}_{n}"},
        {"GAMMA(x)", "\\Gamma \\left( x\\right) "},
        {"mQU", "\\unit{m}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        EXPECT_EQ(Reply(c.reply), c.tex);
    }
}

TEST(ExprFunction, MatrixAndPiecewiseRepliesBecomeMatrices)
{
    // The \VR text shared by rows with two columns: one group for each column and a closing empty
    // one. Three columns therefore need four groups, which those rows spell out themselves.
    const std::string rules2 = "\\VR{,,c,,,}{,,c,,,}{,,,,,}";
    struct Case {
        const char* reply;
        std::string tex;
    };
    // \MATRIX counts columns first, so the single row a, b, c is {3,1}, and a vector reply is a
    // column, {1,2}. Each piecewise branch becomes a row of value, the word if, and condition; the
    // last branch has no condition and leaves that cell empty. The vector reply ends at the entry
    // killme: 1 and 2 are kept, and the 3 after it is dropped.
    const Case cases[] = {
        {"matrix([[1, 2], [3, 4]])", "\\left( \\MATRIX{2,2}{c}" + rules2 + "\\HR{ , ,}\\CELL{1}\\CELL{2}\\CELL{3}\\CELL{4}\\right) "},
        {"matrix([[a, b, c]])", "\\left( \\MATRIX{3,1}{c}\\VR{,,c,,,}{,,c,,,}{,,c,,,}{,,,,,}\\HR{ ,}\\CELL{a}\\CELL{b}\\CELL{c}\\right) "},
        {"piecewise(x<0,-x,x)", "\\left\\{ \\MATRIX{3,2}{c}\\VR{,,c,,,}{,,c,,,}{,,c,,,}{,,,,,}\\HR{ , ,}\\CELL{-x}"
                                "\\CELL{\\text{if}}\\CELL{x<0}\\CELL{x}\\CELL{\\text{if}}\\CELL{}\\right. "},
        {"vector([1, 2, killme, 3])", "\\left( \\MATRIX{1,2}{c}\\VR{,,c,,,}{,,,,,}\\HR{ , ,}\\CELL{1}\\CELL{2}\\right) "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        EXPECT_EQ(Reply(c.reply), c.tex);
    }
}

// Covers three kinds of trouble: replies cut off in the middle, a well-formed reply of unusual
// size, and nesting far deeper than the parser accepts.
TEST(ExprFunction, MalformedRepliesAreReadWithoutACrash)
{
    // Builds a complete matrix of 200 by 200 entries, 40000 cells. The separators are written
    // before every row and entry but the first, so the text is valid and has to be read, not
    // refused.
    std::string huge = "matrix([";
    for (int r = 0; r < 200; ++r) {
        huge += r ? ", [" : "[";
        for (int c = 0; c < 200; ++c) huge += c ? ", 7" : "7";
        huge += "]";
    }
    huge += "])";
    // Ten thousand calls opened and never closed. The parser has to give up on depth while
    // descending, long before it could notice the missing parentheses.
    std::string nested;
    for (int i = 0; i < 10000; ++i) nested += "sin(";
    nested += "q0x";
    std::string nestedMatrix;
    for (int i = 0; i < 10000; ++i) nestedMatrix += "matrix([[";
    const std::string cutShort[] = {"sin(", "sin(x", "f(x,", "matrix([[1, 2], [3", "matrix(", "piecewise(x<0,", "vector([1,",
                                    "laplace(f(t)", "BesselJ(0", "fQVF(", "exp(x)^",
                                    // Found by fuzzing: a name that is only a suffix.
                                    "(D@@2)QLFQLF@X)"};
    for (const std::string& reply : cutShort) {
        SCOPED_TRACE(reply);
        // The result is ignored on purpose: how much of a broken reply survives is left open, and
        // returning at all is the test.
        Reply(reply);
    }
    const std::string read = Reply(huge);
    // Compares only the first 28 characters, which end just after the column and row counts, so
    // the shape is checked without spelling out 40000 cells.
    EXPECT_EQ(read.substr(0, 28), "\\left( \\MATRIX{200,200}{c}\\V");
    // Deep nesting is refused by the parser's limit, never a stack overflow.
    EXPECT_EQ(Reply(nested), "<refused>");
    EXPECT_EQ(Reply(nestedMatrix), "<refused>");
}

TEST(ExprFunction, TheNodesOwnAnswers)
{
    // A node with neither an identifier nor a name still has to give a size estimate.
    EngineFunctionNode unnamed(0, "");
    EXPECT_EQ(unnamed.SizeEstimate(), 6);

    // Placeholder names are equal by name only.
    EngineFunctionNode f(EngineFunctionNode::kFuncName, "f");
    EngineFunctionNode g(EngineFunctionNode::kFuncName, "g");
    EngineFunctionNode f2(EngineFunctionNode::kFuncName, "f");
    EXPECT_FALSE(f.IsEqual(g));
    EXPECT_TRUE(f.IsEqual(f2));
    // Nodes with a fixed identifier are compared through it, so two with the same number are equal
    // although both names are empty.
    EXPECT_TRUE(EngineFunctionNode(8004, "").IsEqual(EngineFunctionNode(8004, "")));

    // The second operand is child 4, outside the walks.
    EngineFunctionNode mod(EngineFunctionNode::kMod, "");
    // The two operands are chosen to tell the walks apart: the argument holds only a digit and the
    // second operand holds the only letter.
    mod.SetArgument(Items({u'7'}));
    mod.SetOperand2(Items({u'x'}));
    // The count stops at 3 although child 4 can be fetched, so a loop up to ChildCount never
    // reaches the second operand.
    EXPECT_EQ(mod.ChildCount(), 3u);
    EXPECT_EQ(mod.ChildAt(4), mod.Operand2());
    MathTranslator translator;
    // Nothing is found, even though x sits in the second operand, because the search does not look
    // there.
    EXPECT_EQ(mod.FindVariable(nullptr, translator, nullptr), nullptr);
    // Once the argument holds a letter the same search succeeds and gives y, not the x of the
    // second operand.
    mod.SetArgument(Items({u'y'}));
    const EngineExprNode* found = mod.FindVariable(nullptr, translator, nullptr);
    ASSERT_TRUE(found);
    EXPECT_TRUE(found->IsEqual(EngineCharNode(u'y')));

    EngineFunctionNode prime(EngineFunctionNode::kFuncName, "fQVF");
    // The order is added to, not replaced, and is read back as text: 2 here, then 1 more below
    // gives 3. Order 2 is written as two primes, order 3 as a number in parentheses.
    prime.AddToOrder(2);
    EXPECT_EQ(prime.Order(), "2");
    // The suffix is cut at the first writing; both write the name alone.
    EXPECT_EQ(Write(prime, kDialectTeX), "\\func{f}^{\\prime \\prime }");
    EXPECT_EQ(Write(prime, kDialectTeX), "\\func{f}^{\\prime \\prime }");
    prime.AddToOrder(1);
    EXPECT_EQ(prime.Order(), "3");
    EXPECT_EQ(Write(prime, kDialectTeX), "\\func{f}^{(3)}");

    // A unit name stays a unit in a copy.
    std::unique_ptr<DocNode> unit = DocMathFromTeX("\\unit{m}");
    ASSERT_TRUE(unit);
    EngineExprList list(kTopLevel);
    // Document positions count from 1, as the children of a list do.
    unsigned position = 1;
    MathTranslator reader;
    list.BuildFromDocument(nullptr, *unit, position, reader, 0);
    ASSERT_EQ(list.ChildCount(), 1u);
    // The cast below is valid only for a function node, so the count and the kind are asserted
    // first and end the test if they are wrong.
    ASSERT_EQ(list.ChildAt(1)->Kind(), kFunction);
    EXPECT_TRUE(static_cast<EngineFunctionNode&>(*list.ChildAt(1)->Clone()).IsUnit());
    EXPECT_EQ(Write(list, kDialectTeX), "\\unit{m}");
}

// The same matrix is written in three layouts: Maple takes one flat list after the sizes, MuPAD a
// list of rows, and the bracket syntax nested braces without sizes.
TEST(ExprMatrix, MatricesAreWrittenForEachEngine)
{
    // TeX gives columns first and the engines rows first, so \MATRIX{3,2} must come out as
    // Matrix(2,3,...). The letter e is among the cells because it is written as the constant,
    // exp(1) or E, and not as a name.
    const std::string m23 = "\\MATRIX{3,2}{c}\\CELL{a}\\CELL{b}\\CELL{c}\\CELL{d}\\CELL{e}\\CELL{f}";
    // One row in parentheses with an empty middle cell. The cell has to survive as nothing between
    // two commas, or c would move to the second place. In Maple this row is a vector when alone
    // but a Matrix(1,3,...) under a transpose.
    const std::string m13 = "\\left( \\MATRIX{3,1}{c}\\CELL{a}\\CELL{}\\CELL{c}\\right) ";
    struct Case {
        std::string tex;
        int command;
        const char* maple;
        const char* mupad;
        const char* bracket;
    };
    // The plot commands reshape the Maple text only: the same three rows of two go out as pairs
    // for kPlot2DRect and as the flat run 1,2,3,4,5,6 for kPlot3DTube. In piecewise forms the
    // condition is written before its value, the reverse of the document's order, and a last row
    // without a condition gives a bare value.
    const Case cases[] = {
        {m23, 0, "Matrix(2,3,[q0a,q0b,q0c,q0d,exp(1),q0f])", "matrix(2,3,[[q0a,q0b,q0c],[q0d,exp(1),q0f]])", "{{a,b,c},{d,E,f}}"},
        {m13, 0, "vector([q0a,,q0c])", "matrix(1,3,[[q0a,,q0c]])", "{a,,c}"},
        {m13 + "^{T}", 0, "transpose((Matrix(1,3,[q0a,,q0c])))", "linalg::transpose((matrix(1,3,[[q0a,,q0c]])))", "Transpose[{a,,c}]"},
        {"\\MATRIX{2,3}{c}\\CELL{1}\\CELL{2}\\CELL{3}\\CELL{4}\\CELL{5}\\CELL{6}", compute::kPlot2DRect, "[[1,2],[3,4],[5,6]]",
         "matrix(3,2,[[1,2],[3,4],[5,6]])", "{{1,2},{3,4},{5,6}}"},
        {"\\MATRIX{2,3}{c}\\CELL{1}\\CELL{2}\\CELL{3}\\CELL{4}\\CELL{5}\\CELL{6}", compute::kPlot3DTube, "1,2,3,4,5,6",
         "matrix(3,2,[[1,2],[3,4],[5,6]])", "{{1,2},{3,4},{5,6}}"},
        {"\\begin{cases}1 & x<0 \\\\ 2 & x<1 \\\\ 3 & \\end{cases}", 0, "piecewise(q0x<0,1,q0x<1,2,3)",
         "piecewise([q0x<0,1],[q0x<1,2],[3])", ""},
        {"\\begin{cases}1 & \\text{if} & x<0 \\\\ 2 & \\text{if} & \\end{cases}", 0, "piecewise(q0x<0,1,2)", "piecewise([q0x<0,1],[2])",
         "Which[x<0,1,,2]"},
    };
    for (const Case& c : cases) {
        // The command is added to the trace because the same TeX occurs under two plot commands.
        SCOPED_TRACE(c.tex + " under " + std::to_string(c.command));
        EXPECT_EQ(Translate(c.tex, kDialectMaple, c.command), c.maple);
        EXPECT_EQ(Translate(c.tex, kDialectMupad, c.command), c.mupad);
        EXPECT_EQ(Translate(c.tex, kDialectBracket, c.command), c.bracket);
    }
}

// Two ways a matrix node gets its content without reading a \MATRIX: as a reference to a name with
// an optional exponent, and by filling rows from a plain list of entries.
TEST(ExprMatrix, ReferencesAndTheFillCommand)
{
    struct Case {
        const char* exponent;  // none: the name alone
        const char* maple;
        const char* mupad;
        const char* bracket;
    };
    // For Maple and MuPAD the exponents T and H select a transpose function and other exponents go
    // to wyrpwr. The bracket syntax makes no such distinction and sends all three to wyrpwr.
    const Case cases[] = {
        {nullptr, "eval(q0A)", "eval(q0A)", "A"},
        {"T", "transpose(eval(q0A))", "linalg::transpose(eval(q0A))", "wyrpwr[A,T]"},
        {"H", "htranspose(eval(q0A))", "wyrhtranspose(eval(q0A))", "wyrpwr[A,H]"},
        {"n", "wyrpwr(eval(q0A),q0n)", "wyrpwr(eval(q0A),q0n)", "wyrpwr[A,n]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exponent ? c.exponent : "none");
        EngineMatrixNode reference(0, 0);
        // The reference carries its name, its size of 2 by 2 and its exponent. Only the first
        // character of the exponent string is used, and a null list stands for no exponent.
        reference.SetReference(std::make_unique<EngineCharNode>(u'A'), 2, 2,
                               c.exponent ? Items({static_cast<char16_t>(c.exponent[0])}, kScriptList) : nullptr);
        EXPECT_TRUE(reference.IsDefinable());
        EXPECT_EQ(Write(reference, kDialectMaple), c.maple);
        EXPECT_EQ(Write(reference, kDialectMupad), c.mupad);
        EXPECT_EQ(Write(reference, kDialectBracket), c.bracket);
    }

    // Five entries in two columns: three rows, the last cell empty.
    EngineManager& manager = EngineManager::Instance();
    // The column count is passed through the manager, not as an argument, so it must be set before
    // ReadFillList runs and the translator must be given this manager.
    manager.SetFillColumns(2);
    std::unique_ptr<DocNode> entries = DocMathFromTeX("1,2,3,4,5");
    ASSERT_TRUE(entries);
    MathTranslator translator;
    translator.SetCommand(compute::kMatrixReshape);
    translator.SetManager(&manager);
    EngineMatrixNode fill(0, 0);
    unsigned position = 1;
    fill.ReadFillList(nullptr, *entries, position, translator);
    // Set back to 0 once the list is read, since the manager is shared with the tests that follow.
    manager.SetFillColumns(0);
    EXPECT_EQ(fill.Rows(), 3u);
    EXPECT_EQ(fill.Columns(), 2u);
    EXPECT_EQ(Write(fill, kDialectMaple), "Matrix(3,2,[1,2,3,4,5,])");
}

TEST(ExprVector, VectorsAreWrittenForEachEngine)
{
    struct Case {
        const char* tex;
        int command;
        const char* maple;
        const char* mupad;
        const char* bracket;
    };
    // A single item in parentheses is grouping, not a vector, so (x) is written as x. For
    // kPlot2DRect four entries are paired into [[1,2],[3,4]] for Maple and MuPAD; for kPlot3DTube
    // Maple gets the bare entries and MuPAD keeps the brackets. The bracket syntax ignores both
    // commands.
    const Case cases[] = {
        {"\\left( 1,2,3\\right) ", 0, "vector([1,2,3])", "LWXmatrix(1,3,[1,2,3])", "{1,2,3}"},
        {"\\left[ a,b\\right] ", 0, "vector([q0a,q0b])", "LWXmatrix(1,2,[q0a,q0b])", "{a,b}"},
        {"\\left( x\\right) ", 0, "q0x", "q0x", "x"},
        {"\\left( 1,2,3,4\\right) ", compute::kPlot2DRect, "[[1,2],[3,4]]", "[[1,2],[3,4]]", "{1,2,3,4}"},
        {"\\left( 1,2,3\\right) ", compute::kPlot3DTube, "1,2,3", "[1,2,3]", "{1,2,3}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tex);
        EXPECT_EQ(Translate(c.tex, kDialectMaple, c.command), c.maple);
        EXPECT_EQ(Translate(c.tex, kDialectMupad, c.command), c.mupad);
        EXPECT_EQ(Translate(c.tex, kDialectBracket, c.command), c.bracket);
    }

    // The brackets the selection used come back in the result.
    EngineManager& manager = EngineManager::Instance();
    // Reading a vector records its delimiters in the manager, 3 for square brackets and 2 for
    // parentheses, and writing document TeX gives the same ones back. The translator therefore
    // needs the manager for both steps.
    for (const auto& [tex, shape, back] :
         {std::tuple{"\\left[ a,b\\right] ", 3, "\\left[ a,b\\right] "}, std::tuple{"\\left( a,b\\right) ", 2, "\\left( a,b\\right) "}}) {
        std::unique_ptr<DocNode> list = DocMathFromTeX(tex);
        ASSERT_TRUE(list);
        MathTranslator translator;
        translator.SetManager(&manager);
        SelectionTree tree = TranslateSelection(nullptr, *list, translator);
        EXPECT_EQ(manager.VectorShape(), shape);
        EXPECT_EQ(WriteExpr(*tree.root, translator, kDialectTeX), back);
    }
    // Clears the recorded shape so that the last pair of brackets read here does not influence
    // later writing through the shared manager.
    manager.SetVectorShape(0);

    EngineVectorNode named;
    // A vector known only by name and length: it has no entries to write, so the name is written
    // inside eval.
    named.SetValue(std::make_unique<EngineCharNode>(u'v'), 3);
    EXPECT_EQ(Write(named, kDialectMaple), "eval(q0v)");
    // In pending mode 2 the name must go out bare, without eval. The mode belongs to the manager,
    // so the helper Write cannot be used and a translator with the manager is made for this check.
    manager.SetPendingMode(2);
    MathTranslator defining;
    defining.SetManager(&manager);
    EXPECT_EQ(WriteExpr(named, defining, kDialectMaple), "q0v");
    manager.SetPendingMode(0);

    // Each entry is the order of differentiation for the variable at its position, written as
    // position$order. Entry 1 holds 2 and gives 1$2, entry 2 holds 1 and gives 2$1.
    EngineVectorNode orders;
    auto entries = std::make_unique<EngineExprList>(46);
    for (const char* n : {"2", "1"}) {
        // Every order is wrapped in an entry list of its own, so that an entry's place in the
        // outer list is the position of its variable.
        auto entry = std::make_unique<EngineExprList>(kEntry);
        entry->Append(std::make_unique<EngineNumberNode>(std::string(n)));
        entries->Append(std::move(entry));
    }
    orders.SetEntries(std::move(entries));
    ByteBuffer out;
    MathTranslator translator;
    orders.WriteDerivativeOrders(out, translator, kDialectMaple);
    EXPECT_STREQ(out.GetData(), "[1$2,2$1]");
}

}  // namespace
