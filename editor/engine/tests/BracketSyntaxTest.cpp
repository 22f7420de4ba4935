// The bracket syntax. Replies: read into a tree and written back in the
// bracket syntax, as Maple input and as document TeX; the bracket grammar's
// own rules against the Maple reply grammar's; replies the grammar cannot
// read fail cleanly. Commands: differential equations, recurrences,
// definitions and the leading-item forms.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ComputeOperations.h"
#include "AlertRecorder.h"
#include "EngineManager.h"
#include "ExprTestText.h"
#include "MathTranslator.h"
#include "expr/EngineNodes.h"

using namespace engine_expr;

namespace {

struct BracketRead {
    std::string bracket;  // the tree written in the bracket syntax
    std::string maple;  // as Maple input
    std::string tex;  // as document TeX
    int result = 0;
    bool failed = false;
    std::size_t position = 0;
    std::size_t items = 0;
    std::vector<unsigned> alerts;
};

// Read under a command and written under another (the commands that
// rewrite a reply write their own forms too).
BracketRead ReadBracket(const std::string& reply, int command = 0, int stop = kStopWhole, int writeCommand = 0)
{
    AlertRecorder alerts;
    MathTranslator translator;
    translator.SetCommand(command);
    std::vector<char> text(reply.begin(), reply.end());
    text.push_back('\0');
    EngineExprList list(kTopLevel);
    BracketRead read;
    read.result = ParseBracketReply(list, nullptr, text.data(), read.position, reply.size(), translator, stop);
    read.failed = translator.Failed();
    read.items = list.ChildCount();
    read.alerts = alerts.ids;
    MathTranslator writer;
    writer.SetCommand(writeCommand);
    read.bracket = WriteExpr(list, writer, kDialectBracket);
    read.maple = WriteExpr(list, writer, kDialectMaple);
    read.tex = WriteExpr(list, writer, kDialectTeX);
    return read;
}

}  // namespace

TEST(BracketReply, RepliesComeBackInBracketSyntaxAndInMaple)
{
    struct Case {
        const char* reply;
        int command;  // read under it; written under it when it is 20002
        const char* bracket;
        const char* maple;
        const char* tex;
    };
    const Case cases[] = {
        // Applications: words in square brackets, powers of applications.
        {"Sin[x]", 0, "Sin[x]", "subs(radQU=1,sin(q0x))", "\\sin x"},
        {"Cos[x]^2", 0, "Cos[x]^(2)", "subs(radQU=1,cos(q0x)^(2))", "\\cos ^{2}x"},
        {"Sqrt[x]", 0, "Sqrt[x]", "sqrt(q0x)", "\\sqrt{x}"},
        {"BesselJ[0,x]", 0, "BesselJ[0,x]", "BesselJ(0,q0x)", "\\func{BesselJ}_{0}\\left( x\\right) "},
        {"Derivative[2][f][x]", 0, "Derivative[2][f][x]", "wyrprime(q0f,[q0x],2)", "\\func{f}^{\\prime \\prime }\\left( x\\right) "},
        // Words that make nodes of their own.
        {"Abs[x-1]", 0, "Abs[x-1]", "abs(q0x-1)", "\\left| x-1\\right| "},
        {"Floor[x]", 0, "Floor[x]", "floor(q0x)", "\\left\\lfloor x\\right\\rfloor "},
        {"Binomial[n,k]", 0, "Binomial[n,k]", "binomial(q0n,q0k)", "\\binom{n}{k}"},
        {"Pi+Infinity", 0, "Pi+Infinity", "Pi+infinity", "\\pi +\\infty "},
        {"a~Intersection~b", 0, "a~Intersection~b", "q0av8745q0b", "a∩b"},
        {"E^x", 0, "E^x", "exp(q0x)", "e^{x}"},
        // Big operators with their iterators, limits with a direction.
        {"Integrate[x^2,{x,0,1}]", compute::kEvaluateNumeric, "Integrate[x^2,{x,0,1}]", "Int(q0x^2,q0x=0..1)", "\\int _{0}^{1}x^{2}\\,dx"},
        {"Integrate[x^2,x]", compute::kEvaluateNumeric, "Integrate[x^2,x]", "Int(q0x^2,q0x)", "\\int x^{2}\\,dx"},
        {"Sum[k,{k,1,n}]", compute::kEvaluateNumeric, "Sum[k,{k,1,n}]", "wyrsum('q0k','q0k',1,q0n)", "\\sum _{k=1}^{n}k"},
        {"Limit[1/x,x->0, Direction -> 1]", 0, "Limit[(1/x),x->0, Direction -> 1]", "limit((1/q0x),q0x=0, left)",
         "\\lim _{x\\rightarrow 0-}\\frac{1}{x}"},
        // Nested lists are matrices, a single list a set.
        {"{{1,2},{3,4}}", 0, "{{1,2},{3,4}}", "Matrix(2,2,[1,2,3,4])", nullptr},
        {"{a,b}", 0, "{a,b}", "{q0a,q0b}", "\\left\\{ a,b\\right\\} "},
        {"{}", 0, "{}", "{}", "\\emptyset "},
        // Operators: rules read as equations, "==" as one sign, exponents
        // running over a minus.
        {"a/b", 0, "(a/b)", "(q0a/q0b)", "\\frac{a}{b}"},
        {"x^-1", 0, "x^(-1)", "q0x^(-1)", "x^{-1}"},
        {"x->2", 0, "x=2", "q0x=2", "x=2"},
        {"a==b", 0, "a=b", "q0a=q0b", "a=b"},
        {"x-y", 0, "x-y", "q0x-q0y", "x-y"},
        // Names: a letter and one digit, an index, a subscript, character
        // names with and without the document prefix.
        {"x1", 0, "q0xQSUB1ESUB", "q0xQSUB1ESUB", "x_{1}"},
        {"x12", 0, nullptr, nullptr, "\\func{x12}"},
        {"x[[1]]", 0, "q0xQSUB1ESUB", "q0xQSUB1ESUB", "x_{1}"},
        {"q0xQSUB1ESUB", 0, "q0xQSUB1ESUB", "q0xQSUB1ESUB", "x_{1}"},
        {"v945", 0, "v945", "q0v945", "\\alpha "},
        {"q0v945p2", 0, "q0v945p2", "q0v945p2", "\\alpha ^{\\prime \\prime }"},
        // Replies the commands rewrite: a mixed number, lists as sums,
        // runs and products.
        {"mixnum[2,1/3]", 0, "(2+(1/3))", "(2+(1/3))", "2 \\frac{1}{3}"},
        {"{1,2,3}", compute::kPowerSeries, "1+2+3", "1+2+3", "1+2+3"},
        {"{x, -1, 2}", compute::kPolySort, "x-1+2", "q0x-1+2", "x-1+2"},
        {"{a,b,c}", compute::kFitCurveLinear, "a*b*c", "q0a*q0b*q0c", "a b c"},
        {"a||b", compute::kPolyRoots, "a,b", "q0a,q0b", "a,b"},
        // A number's power read from its word; a power of one is the number.
        {"pow[2, 3]", 0, nullptr, nullptr, "2^{3}"},
        {"pow[5, 1]", 0, "5", "5", "5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        const BracketRead read = ReadBracket(c.reply, c.command, kStopWhole, c.command == compute::kEvaluateNumeric ? c.command : 0);
        EXPECT_EQ(read.result, 0);
        EXPECT_FALSE(read.failed);
        EXPECT_TRUE(read.alerts.empty());
        if (c.bracket) { EXPECT_EQ(read.bracket, c.bracket); }
        if (c.maple) { EXPECT_EQ(read.maple, c.maple); }
        if (c.tex) { EXPECT_EQ(read.tex, c.tex); }
    }
}

// Where the bracket grammar parts from the Maple reply grammar: the same
// text, read by both, ends at a different place or with other items.
TEST(BracketReply, TheBracketGrammarPartsFromMaples)
{
    struct Case {
        const char* reply;
        int command;
        int stop;
        std::size_t bracketItems;
        std::size_t mapleItems;
    };
    const Case cases[] = {
        {",b", 0, kStopQuotient, 1, 0},  // the comma does not stop a quotient
        {"x-y", 0, kStopWhole, 3, 3},  // a lone minus is itself
        {"x->y", 0, kStopWhole, 3, 4},  // the arrow is one '='
        {"nothing known", 0, kStopWhole, 2, 0},  // no whole-reply answers
        {"NoSol", 0, kStopWhole, 1, 0},
        {"FAIL", compute::kSolveRecursion, kStopWhole, 0, 0},  // the early end of the recurrence commands
        {"x@y`z", 0, kStopWhole, 3, 3},  // passed over
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        const BracketRead bracket = ReadBracket(c.reply, c.command, c.stop);
        EXPECT_EQ(bracket.items, c.bracketItems);
        AlertRecorder alerts;
        MathTranslator translator;
        translator.SetCommand(c.command);
        std::string text = c.reply;
        EngineExprList list(kTopLevel);
        std::size_t position = 0;
        ParseMapleReply(list, nullptr, text.data(), position, text.size(), translator, c.stop);
        EXPECT_EQ(list.ChildCount(), c.mapleItems);
    }
    // A derivative word gives an application, not a quotient.
    MathTranslator translator;
    std::unique_ptr<EngineExprList> derivative = ReadEngineReply("Derivative[1][f][x]", translator, nullptr, kDialectBracket);
    ASSERT_TRUE(derivative);
    ASSERT_EQ(derivative->ChildCount(), 1u);
    EXPECT_EQ(derivative->ChildAt(1)->Kind(), kFunction);
    EXPECT_EQ(static_cast<const EngineFunctionNode*>(derivative->ChildAt(1))->Order(), "1");
}

TEST(BracketReply, MalformedRepliesFailCleanly)
{
    struct Case {
        std::string reply;
        int command;
        bool refused;  // the whole reply is refused (else read as far as it goes)
    };
    const Case cases[] = {
        {"/x", 0, true},  // an operator without its operand
        {"(/x)", 0, true},
        {"Derivative[2", 0, true},  // a derivative naming no function
        {"Derivative[][][x]", 0, true},
        {"Integrate[x^2,{x,0", compute::kEvaluateNumeric, true},  // iterators cut short
        {"Limit[Sin[x],x->0", 0, true},
        {"Sum[", compute::kEvaluateNumeric, true},
        {std::string(400, '['), 0, true},  // nested past the parser's depth
        {std::string(1000, '{'), 0, true},
        {"Sin[", 0, false},
        {"{{1,2},{3", 0, false},
        {"x[[", 0, false},
        {"mixnum", 0, false},
        {"q0", 0, false},
        {"x^", 0, false},
        {std::string("a\0b", 3), 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        AlertRecorder alerts;
        MathTranslator translator;
        translator.SetCommand(c.command);
        std::unique_ptr<EngineExprList> list = ReadEngineReply(c.reply, translator, nullptr, kDialectBracket);
        EXPECT_EQ(list == nullptr, c.refused);
        if (c.refused) { EXPECT_EQ(alerts.ids, std::vector<unsigned>{5304}); }
        const BracketRead read = ReadBracket(c.reply, c.command);
        EXPECT_LE(read.position, c.reply.size());
    }
}

// A subscripted name names an application: in every dialect when it is
// registered as a function (not under 20075 in Maple and MuPAD, whose
// replies apply it with parentheses), and in Maple and MuPAD whenever its
// argument list follows. A postfix '!' applies the factorial to the item
// before it.
TEST(ReplyApplications, SubscriptedFunctionNamesAndFactorialsReadAsApplications)
{
    struct Case {
        const char* what;
        int dialect;
        const char* reply;
        bool registered;
        int command;
        bool application;
        const char* tex;
    };
    const Case cases[] = {
        {"bracket, registered", kDialectBracket, "q0fQSUB1ESUB[x]", true, 0, true, "\\func{f_{1}}\\left( x\\right) "},
        {"bracket, not registered", kDialectBracket, "q0fQSUB1ESUB", false, 0, false, "f_{1}"},
        {"Maple, applied", kDialectMaple, "q0fQSUB1ESUB(q0x)", false, 0, true, "\\func{f_{1}}\\left( x\\right) "},
        {"Maple, registered, no argument", kDialectMaple, "q0fQSUB1ESUB", true, 0, true, "\\func{f_{1}}"},
        {"Maple, registered, 20075", kDialectMaple, "q0fQSUB1ESUB", true, compute::kSolveODENumeric, false, "f_{1}"},
        {"MuPAD, applied", kDialectMupad, "q0fQSUB1ESUB(q0x)", false, 0, true, "\\func{f_{1}}\\left( x\\right) "},
        {"Maple, factorial", kDialectMaple, "q0n!", false, 0, true, "n!"},
        {"bracket, factorial", kDialectBracket, "n!", false, 0, true, "n!"},
    };
    EngineManager& manager = EngineManager::Instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.registered) manager.DefineName("q0f_{1}", 11, "q0f_{1}", 0, 0, 0, 0, false);
        AlertRecorder alerts;
        MathTranslator translator;
        translator.SetManager(&manager);
        translator.SetCommand(c.command);
        std::unique_ptr<EngineExprList> list = ReadEngineReply(c.reply, translator, nullptr, c.dialect);
        manager.RemoveDefinition("q0f_{1}");
        ASSERT_TRUE(list);
        ASSERT_EQ(list->ChildCount(), 1u);
        EXPECT_EQ(list->ChildAt(1)->Kind() == kFunction, c.application);
        MathTranslator writer;
        EXPECT_EQ(WriteExpr(*list, writer, kDialectTeX), c.tex);
        EXPECT_TRUE(alerts.ids.empty());
    }
}

namespace {

// The selection read and written in the bracket syntax with the command's
// functions solved for (letters) and their variable.
std::string WriteBracketCommand(const char* tex, int command, const char* dependents, char16_t independent)
{
    std::unique_ptr<DocNode> list = DocMathFromTeX(tex);
    if (!list) return "<unread>";
    MathTranslator translator;
    translator.SetCommand(command);
    for (const char* d = dependents; *d; ++d) translator.Dependents().Append(std::make_unique<EngineCharNode>(static_cast<char16_t>(*d)));
    if (independent) translator.Independents().Append(std::make_unique<EngineCharNode>(independent));
    SelectionTree tree = TranslateSelection(nullptr, *list, translator);
    if (tree.failed) return "<failed>";
    return WriteExpr(*tree.root, translator, kDialectBracket);
}

}  // namespace

TEST(BracketCommands, DifferentialEquationsNameTheirFunctionsAndVariables)
{
    struct Case {
        const char* tex;
        int command;
        const char* dependents;
        char16_t independent;
        const char* bracket;
    };
    const Case cases[] = {
        // The order in primes, from primes or from the denominator's power.
        {"y''+y=0", compute::kSolveODEExact, "y", u'x', "yODE''[x]+yODE[x]==0,yODE[x],x"},
        {"\\frac{d^{2}y}{dx^{2}}=y", compute::kSolveODEExact, "y", u'x', "yODE''[x]==yODE[x],yODE[x],x"},
        {"\\frac{dy}{dx}=z", compute::kSolveODEExact, "yz", u'x', "yODE'[x]==zODE[x],{yODE[x],zODE[x]},x"},
        // Numeric solutions are named; series start at the initial point.
        {"y'=y", compute::kSolveODENumeric, "y", u'x', "yODE'[x]==yODE[x],yODE,{yODE},sol1,{x}"},
        {"y'=y", compute::kSolveODESeries, "y", u'x', "yODE'[x]==yODE[x],yODE[x],x,0,0"},
        {"\\frac{dy}{dx}=z", compute::kSolvePDE, "yz", u'x', "D[yODE[x],x]==zODE[x],{yODE[x],zODE[x]},{x}"},
        // A recurrence without a plot variable is indexed by n.
        {"a_{n+1}=2a_{n}", compute::kSolveRecursion, "a", u'n', "q0aREC[n+1]==2*q0aREC[n],{a[n]},n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tex);
        EXPECT_EQ(WriteBracketCommand(c.tex, c.command, c.dependents, c.independent), c.bracket);
    }
}

TEST(BracketCommands, DefinitionsRecordTheirKindAndLeadingItemsComeFirst)
{
    struct Case {
        const char* tex;
        int command;
        const char* bracket;
        int pendingKind;  // the kind the definition records; -1 none
    };
    const Case cases[] = {
        {"a=5", compute::kNewDefinition, "a=5", 10},
        {"b=\\left( x+1\\right) ", compute::kNewDefinition, "b=(x+1)", 9},
        {"M=\\MATRIX{2,2}{c}\\CELL{1}\\CELL{2}\\CELL{3}\\CELL{4}", compute::kNewDefinition, "M={{1,2},{3,4}}", 2},
        {"r=\\MATRIX{1,2}{c}\\CELL{1}\\CELL{2}", compute::kNewDefinition, "r={1,2}", 18},
        {"\\left( 1,2,3\\right) ", compute::kSimplexDual, "1,{2,3},s", -1},
        {"\\left( 1,2,3\\right) +x", compute::kSimplexDual, "1,{2,3},s+x", -1},
        // Solving: the equations in braces, the unknowns after them.
        {"x+y=3", compute::kSolveExact, "{x+y==3}", -1},
        {"x+y=3,x", compute::kSolveExact, "{x+y==3},x", -1},
        {"x+y=3,x-y=1", compute::kSolveInteger, "{x+y=3},x-y=1", -1},
    };
    EngineManager& manager = EngineManager::Instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tex);
        manager.SetPendingKind(0);
        std::unique_ptr<DocNode> list = DocMathFromTeX(c.tex);
        ASSERT_TRUE(list);
        MathTranslator translator;
        translator.SetCommand(c.command);
        translator.SetManager(&manager);
        SelectionTree tree = TranslateSelection(nullptr, *list, translator);
        ASSERT_FALSE(tree.failed);
        EXPECT_EQ(WriteExpr(*tree.root, translator, kDialectBracket), c.bracket);
        if (c.pendingKind >= 0) { EXPECT_EQ(manager.PendingKind(), c.pendingKind); }
    }
    manager.SetPendingKind(0);
}
