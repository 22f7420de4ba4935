// The selection read from the document's TeX into the computation's
// document list and from there into an engine tree: operators joined and
// refused as the reading rules say, numbers and ranges, the document list
// prepared and rewritten as it is read.
#include <gtest/gtest.h>

#include "ComputeOperations.h"
#include "AlertRecorder.h"
#include "AppResources.h"
#include "EngineManager.h"
#include "EngineSettings.h"
#include "MathTranslator.h"
#include "TextString.h"
#include "expr/DocMath.h"
#include "expr/EngineNodes.h"
#include "expr/ExprHelpers.h"
#include "expr/TranslateSelection.h"

using namespace engine_expr;

namespace {

// Turns short TeX strings into document lists, has them translated into engine trees, and compares
// the trees, the alerts and the engine text written from them with tables of expected values.
// Several tests go through Translate, which runs the whole path from TeX to text. Others call
// BuildFromDocument or a helper directly, because they check the reading position or the rewritten
// document list, which the finished text doesn't show. Nodes are counted from 1 throughout. Tests
// that need settings or a pending definition set them on the one shared EngineManager, so that
// state has to be undone before the next test runs.
struct Read {
    std::string maple;
    int result = 1;
    bool failed = false;
    std::vector<unsigned> alerts;
};

// Takes one TeX string through reading, translation and writing, and collects what each step left
// behind. With the default command 0 no computation is named.
Read Translate(const std::string& tex, int command = 0)
{
    // The recorder must exist before the translation starts, since its ids are copied into the
    // result right afterwards.
    AlertRecorder alerts;
    Read read;
    std::unique_ptr<DocNode> list = DocMathFromTeX(tex);
    if (!list) {
        // A string that can't be read leaves failed false and result 1, the same as a good
        // translation, so this marker is what makes a comparison of the text miss.
        read.maple = "<unread>";
        return read;
    }
    MathTranslator translator;
    translator.SetCommand(command);
    SelectionTree tree = TranslateSelection(nullptr, *list, translator);
    read.result = tree.result;
    read.failed = tree.failed;
    read.alerts = alerts.ids;
    // The tree of a refused selection is not written, so maple stays empty in that case. The
    // writer is the same translator that read the selection.
    if (!tree.failed) read.maple = WriteExpr(*tree.root, translator, kDialectMaple);
    return read;
}

// Each case checks the written text and, unless it is -1, the result code. That code is 1 for
// "a--b" but 0 for "2x+3y", although both translate without failing.
TEST(DocumentRead, OperatorsNumbersAndNamesReadAsTheRulesSay)
{
    struct Case {
        const char* tex;
        const char* maple;
        int result;  // 1 complete, 0 after an operand end or a range; -1 not checked
    };
    const Case cases[] = {
        {"a--b", "q0a+q0b", 1},  // a minus minus b is a plus b
        {"a*+b", "q0a*q0b", -1},  // '+' after an operator is passed over
        {"2x+3y", "2*q0x+3*q0y", 0},
        {"x=1.5", "q0x=1.5", 0},
        {"x=.5", "q0x=0.5", 0},  // a leading point gets its zero
        {"x+y.", "q0x+q0y", 0},  // a closing full stop is dropped
        {"1..5", "1..5", 0},  // the range dots, and the list's result 0
        {"12x", "12*q0x", 1},  // a run of digits is one number
        {"\\alpha +\\beta ", "q0v945+q0v946", 0},
        {"D+I", "q0v68+q0v73", 0},
        {"a\\cdot b", "q0a*q0b", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tex);
        const Read read = Translate(c.tex);
        EXPECT_FALSE(read.failed);
        EXPECT_EQ(read.maple, c.maple);
        if (c.result >= 0) { EXPECT_EQ(read.result, c.result); }
    }
}

// A refused selection must set failed and raise exactly one alert; a second message for the same
// mistake would fail the size check.
TEST(DocumentRead, MisplacedOperatorsStopTheTranslation)
{
    struct Case {
        const char* tex;
        unsigned message;
    };
    // An operator with nothing in front of it gives 5312, and a '/' straight after another
    // operator gives 5313. A '+' in that second place is accepted, as "a*+b" in the test above
    // shows.
    const Case cases[] = {{"*a+b", 5312}, {"a*/b", 5313}, {"x+/y", 5313}, {"/x", 5312}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tex);
        const Read read = Translate(c.tex);
        EXPECT_TRUE(read.failed);
        ASSERT_EQ(read.alerts.size(), 1u);
        EXPECT_EQ(read.alerts[0], c.message);
    }
}

// Spells out a document list so that it can be compared as one string. ASCII characters stand for
// themselves and others become their decimal code in angle brackets, so the triple integral U+222D
// shows as <8749>. Only the top level is visited.
std::string Chars(const DocNode& list)
{
    std::string s;
    for (unsigned i = 1; i <= list.ChildCount(); ++i) {
        const DocNode* child = list.ChildAt(i);
        // An operator node keeps its character in Code() and the other kinds in Char(), so the
        // kind has to be asked first.
        const char16_t c = child->Kind() == docmath::kOperator ? static_cast<char16_t>(child->Code()) : child->Char();
        s += c < 0x80 ? std::string(1, static_cast<char>(c)) : "<" + std::to_string(c) + ">";
    }
    return s;
}

// Reading changes the document list it is given, so a list that has been read no longer has the
// shape the TeX gave it. The cases compare that changed list, not the engine tree.
TEST(DocumentRead, TheDocumentListIsPreparedAndRewrittenAsItIsRead)
{
    struct Case {
        const char* tex;
        const char* after;
    };
    const Case cases[] = {
        // A fence with the empty delimiter and a slash reads as a division.
        {"\\left. x\\right/ 2", "x/2"},
        {"\\left/ x\\right. 2", "/x2"},
        // Words split into characters; groups flattened.
        {"abc+{xy}", "abc+xy"},
        // A triple integral puts a double one after itself, which puts a
        // single one after itself.
        {"\\iiint f", "<8749><8748><8747>f"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tex);
        std::unique_ptr<DocNode> list = DocMathFromTeX(c.tex);
        ASSERT_TRUE(list);
        MathTranslator translator;
        // The tree only receives the items here; what the test looks at is the document list and
        // the position.
        EngineExprList root(kTopLevel);
        unsigned position = 1;
        root.BuildFromDocument(nullptr, *list, position, translator, 0);
        EXPECT_EQ(Chars(*list), c.after);
        // The position is compared with the length of the rewritten list. "\iiint f" starts with
        // two symbols and ends with four nodes, so a complete reading stops at 5 or later.
        EXPECT_GT(position, list->ChildCount());
    }
}

// The same characters read differently under different stop codes, so each case checks three
// things together: the items kept, the variables handed over and the place where reading stopped.
TEST(DocumentRead, DifferentialsEndTheIntegrandWhereTheStopCodeSays)
{
    struct Case {
        const char* tex;
        int stop;
        unsigned items;  // read into the list
        unsigned variables;  // differentials handed to the translator
        unsigned position;  // where the reading stopped
    };
    // In "2dx" the characters 2, d and x stand at positions 1, 2 and 3. Stop code 14 leaves the
    // position on the d, so the differential is still unread for the caller. Stop code 3 consumes
    // d and x, keeps only the 2 as an item and ends at 4. With code 0 all three become items.
    const Case cases[] = {
        {"2dx", 14, 1, 0, 2},  // an integrand returns at its differential
        {"2dx", 3, 1, 1, 4},  // a term takes the differential's variable and ends
        {"+dx", 14, 3, 0, 4},  // a d right after a sign is a letter
        {"2dx", 0, 3, 0, 4},  // without a stop code that asks for it, d is a letter
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tex) + " stop " + std::to_string(c.stop));
        std::unique_ptr<DocNode> list = DocMathFromTeX(c.tex);
        ASSERT_TRUE(list);
        MathTranslator translator;
        EngineExprList root(kTopLevel);
        unsigned position = 1;
        root.BuildFromDocument(nullptr, *list, position, translator, c.stop);
        EXPECT_EQ(root.ChildCount(), c.items);
        EXPECT_EQ(translator.VariableCount(), c.variables);
        EXPECT_EQ(position, c.position);
    }
}

// The engine manager's pending definition, put back as it was.
class PendingDefinition {
public:
    // Sets the three pending values together on the shared manager. An empty name also clears the
    // flag, so ("", 0) means that nothing is pending, while ("v", 9) starts with a definition
    // under way.
    PendingDefinition(const std::string& name, int kind) : manager_(EngineManager::Instance())
    {
        manager_.SetPendingName(name);
        manager_.SetPendingKind(kind);
        manager_.SetPendingFlag(!name.empty());
    }
    // Clears name, kind and flag, because the manager outlives the test and a name left pending
    // could change how later selections are read.
    ~PendingDefinition()
    {
        manager_.SetPendingName("");
        manager_.SetPendingKind(0);
        manager_.SetPendingFlag(false);
    }
    // Refers to the shared instance and does not own it. It is public so that tests can pass its
    // address to a translator and read the pending values back.
    EngineManager& manager_;
};

// Under the new definition command the left side of the equation decides what becomes pending:
// "x=4" gives x with kind 3, "f(x)=x^{2}" gives f with kind 1. "x+1" defines nothing, so it is
// refused and the pending values stay empty.
TEST(DocumentRead, NamesBeingDefinedBecomeThePendingDefinition)
{
    struct Case {
        const char* tex;
        unsigned alert;  // 0: none
        const char* name;  // the pending name afterwards
        int kind;
    };
    const Case cases[] = {
        {"x=4", 0, "x", 3},
        {"f(x)=x^{2}", 0, "f", 1},
        {"x+1", 5317, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tex);
        // Made anew in each round, so a name left by one case can't satisfy the next one.
        PendingDefinition pending("", 0);
        AlertRecorder alerts;
        std::unique_ptr<DocNode> list = DocMathFromTeX(c.tex);
        ASSERT_TRUE(list);
        MathTranslator translator;
        translator.SetCommand(compute::kNewDefinition);
        translator.SetManager(&pending.manager_);
        // The returned tree is dropped; the outcome is read from the translator and the manager,
        // which both outlive the call.
        TranslateSelection(nullptr, *list, translator);
        EXPECT_EQ(translator.Failed(), c.alert != 0);
        EXPECT_EQ(alerts.ids, c.alert ? std::vector<unsigned>{c.alert} : std::vector<unsigned>{});
        EXPECT_EQ(pending.manager_.PendingName(), c.name);
        EXPECT_EQ(pending.manager_.PendingKind(), c.kind);
    }
}

// The kind of the pending definition decides the node made for the name: 9 gives a vector node, 10
// a character node that counts as a number. The row with kind 0 is the control, with no name
// pending and v read as a plain character.
TEST(DocumentRead, DefinedNamesReadAsWhatTheyWereDefinedAs)
{
    struct Case {
        int kind;
        int nodeKind;
        bool number;
    };
    const Case cases[] = {{9, kVector, false}, {10, kChar, true}, {0, kChar, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        PendingDefinition pending(c.kind ? "v" : "", c.kind);
        std::unique_ptr<DocNode> list = DocMathFromTeX("v+1");
        ASSERT_TRUE(list);
        MathTranslator translator;
        translator.SetManager(&pending.manager_);
        SelectionTree tree = TranslateSelection(nullptr, *list, translator);
        // The three items are v, the plus sign and 1. The count is asserted because the next lines
        // use the first child.
        ASSERT_EQ(tree.root->ChildCount(), 3u);
        EXPECT_EQ(tree.root->ChildAt(1)->Kind(), c.nodeKind);
        EXPECT_EQ(tree.root->ChildAt(1)->IsNumber(), c.number);
    }
}

// A function written without brackets takes one factor: its operand ends
// at a product sign, another function or a big operator.
TEST(DocumentRead, AFunctionWithoutBracketsTakesOneFactor)
{
    struct Case {
        const char* tex;
        const char* maple;
    };
    // An explicit product sign, a second function, a sum sign or a '+' ends the operand, but
    // factors written side by side stay together, so "\sin 2x" keeps both the 2 and the x. The sin
    // and cos cases are written inside subs(radQU=1,...), the ln case is not.
    const Case cases[] = {
        {"\\sin x\\cdot \\sin x", "subs(radQU=1,sin(q0x))*subs(radQU=1,sin(q0x))"},
        {"\\sin x\\times y", "subs(radQU=1,sin(q0x))*q0y"},
        {"\\sin x\\cos x", "subs(radQU=1,sin(q0x))*subs(radQU=1,cos(q0x))"},
        {"\\sin 2x", "subs(radQU=1,sin(2*q0x))"},
        {"\\sin x+1", "subs(radQU=1,sin(q0x))+1"},
        {"\\ln x\\sum_{k=1}^{n}k", "ln(q0x)*wyrsum('q0k','q0k',1,q0n)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tex);
        const Read read = Translate(c.tex);
        EXPECT_FALSE(read.failed);
        EXPECT_EQ(read.maple, c.maple);
    }
}

// Names become applications by the command: the functions a differential
// equation is solved for before brackets, the indexed names of a
// recurrence, and under implicit differentiation every name but the
// reference name (applied to it).
TEST(DocumentRead, NamesBecomeApplicationsAsTheCommandSays)
{
    struct Case {
        int command;
        const char* variable;  // a variable of the command, or ""
        const char* reference;  // the reference name, or ""
        const char* tex;
        const char* maple;
    };
    // The first two rows differ only in the variable: with y listed, y(0) is an application,
    // without it a product. The recurrence needs no variable, since the subscript n+1 itself
    // becomes the argument. Under implicit differentiation y and g are applied to x while x stays
    // as it is, and the last row shows that a reference name alone, without that command, changes
    // nothing.
    const Case cases[] = {
        {compute::kSolveODEExact, "y", "", "y(0)=1", "q0yODE(0)=1"},
        {compute::kSolveODEExact, "", "", "y(0)=1", "q0y*(0)=1"},
        {compute::kSolveRecursion, "", "", "a_{n+1}=2a_{n}", "q0aREC(q0n+1)=2*q0aREC(q0n)"},
        {compute::kImplicitDiff, "", "x", "x^{2}+y^{2}=1", "q0x^(2)+q0yDIM(q0x)^(2)=1"},
        {compute::kImplicitDiff, "", "x", "x+\\func{g}", "q0x+q0gQVF(q0x)"},
        {0, "", "x", "x+y", "q0x+q0y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tex);
        std::unique_ptr<DocNode> list = DocMathFromTeX(c.tex);
        ASSERT_TRUE(list);
        MathTranslator translator;
        translator.SetCommand(c.command);
        // Variables and the reference name are set before the translation, because names become
        // applications while the selection is read. Only the first character of each string is
        // used.
        if (*c.variable) translator.Dependents().Append(std::make_unique<EngineCharNode>(static_cast<char16_t>(c.variable[0])));
        if (*c.reference) translator.SetReferenceName(std::make_unique<EngineCharNode>(static_cast<char16_t>(c.reference[0])));
        SelectionTree tree = TranslateSelection(nullptr, *list, translator);
        ASSERT_FALSE(tree.failed);
        // A fresh translator with command 0 writes the text. It knows neither the variables nor
        // the reference name, so the applications in the output must come from the tree itself.
        MathTranslator writer;
        writer.SetCommand(0);
        EXPECT_EQ(WriteExpr(*tree.root, writer, kDialectMaple), c.maple);
    }
}

// Matrices of at most two rows and three columns.
class SmallMatrices : public EngineSettings {
public:
    // Answers two keys of one section, 711 with the row limit 2 and 712 with the column limit 3.
    // Any other request returns false and leaves out untouched.
    bool GetInt(int section, int key, std::int32_t& out) override
    {
        if (section != 706 || (key != 711 && key != 712)) return false;
        out = key == 711 ? 2 : 3;
        return true;
    }
    bool GetText(int, int, TextString&) override { return false; }
    TextString ProgramFolder() override { return TextString(); }
    TextString TranscriptFolder() override { return TextString(); }
};

// One more row or one more column than allowed is enough for a refusal, and a matrix exactly at
// both limits must pass.
TEST(DocumentRead, AMatrixLargerThanTheSettingsAllowIsRefused)
{
    struct Case {
        const char* shape;
        bool refused;
    };
    // The shape gives columns first. "3,2" is three columns by two rows and just fits, "3,3" has a
    // row too many and "4,2" a column too many.
    const Case cases[] = {{"3,2", false}, {"3,3", true}, {"4,2", true}};
    EngineManager& manager = EngineManager::Instance();
    EngineSettings* before = manager.Settings();
    SmallMatrices settings;
    manager.SetSettings(&settings);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape);
        // \MATRIX{columns,rows}: the cells are left empty.
        std::string tex = std::string("\\MATRIX{") + c.shape + "}{c}";
        // Works only for one digit, a comma and one digit: "3,2" gives 3 * 2 = 6, so six empty
        // cells follow the header.
        const int cells = (c.shape[0] - '0') * (c.shape[2] - '0');
        for (int i = 0; i < cells; ++i) tex += "\\CELL{}";
        std::unique_ptr<DocNode> list = DocMathFromTeX(tex);
        ASSERT_TRUE(list);
        AlertRecorder alerts;
        MathTranslator translator;
        translator.SetCommand(compute::kMatrixReshape);
        translator.SetManager(&manager);
        SelectionTree tree = TranslateSelection(nullptr, *list, translator);
        EXPECT_EQ(tree.failed, c.refused);
        EXPECT_EQ(alerts.ids, c.refused ? std::vector<unsigned>{5354} : std::vector<unsigned>{});
    }
    // The manager was given the address of a local object, so the former settings must be in place
    // again before that object goes out of scope.
    manager.SetSettings(before);
}

// The reader's refusals show their own texts, not those of other messages
// that once shared their numbers.
TEST(DocumentRead, TheReadersRefusalsShowTheirOwnTexts)
{
    // The alert texts come from the application resources, so these are needed before the first
    // message. Resources that are already loaded are kept.
    if (!GetAppResourceHandle()) SetAppResourceHandle(LoadAppResources("ENU"));
    // Three rows exceed the limit of two in SmallMatrices, which is what provokes the refusal.
    std::string large = "\\MATRIX{3,3}{c}";
    for (int i = 0; i < 9; ++i) large += "\\CELL{}";
    std::unique_ptr<DocNode> special = DocMathFromTeX("=2");
    ASSERT_TRUE(special);
    // The letter is put in front of "=2" as a node of its own, so the list reads as a definition
    // whose name is that letter.
    special->InsertChild(DocNode::Word(u"\uE300"), 1);  // the gamma function's letter
    struct Case {
        const char* name;
        std::int32_t command;
        std::unique_ptr<DocNode> list;
        unsigned id;
        const char* text;
    };
    // Each case owns its document list, and special is empty once the array has been built.
    Case cases[] = {
        {"a matrix too large", compute::kMatrixReshape, DocMathFromTeX(large), 5354,
         "The matrix is larger than the matrix size settings allow."},
        {"a special letter defined", compute::kNewDefinition, std::move(special), 5355, "A special letter cannot be defined."},
    };
    EngineManager& manager = EngineManager::Instance();
    EngineSettings* before = manager.Settings();
    SmallMatrices settings;
    manager.SetSettings(&settings);
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The matrix TeX is read inside the table above, so this is the first place where a failed
        // reading can be noticed.
        ASSERT_TRUE(c.list);
        AlertRecorder alerts;
        MathTranslator translator;
        translator.SetCommand(c.command);
        translator.SetManager(&manager);
        SelectionTree tree = TranslateSelection(nullptr, *c.list, translator);
        EXPECT_TRUE(tree.failed);
        EXPECT_EQ(alerts.ids, std::vector<unsigned>{c.id});
        // The whole list of texts is compared, so a right id with a wrong text fails, and so does
        // an additional message.
        EXPECT_EQ(alerts.texts, std::vector<std::string>{c.text});
    }
    manager.SetSettings(before);
}

// Mathematics nested far deeper than a document shows is refused with the
// reader's message instead of running the stack out; shallower nesting reads.
TEST(DocumentRead, NestingBeyondTheLimitIsRefused)
{
    struct Case {
        int levels;
        bool refused;
    };
    // The two depths only bracket the limit: 50 levels must read and 5000 must be refused. The
    // exact limit is not fixed by this test.
    for (const Case& c : {Case{50, false}, Case{5000, true}}) {
        SCOPED_TRACE(c.levels);
        // Brackets typed as characters: the reader itself nests them.
        std::string tex = std::string(static_cast<std::size_t>(c.levels), '(') + "x" + std::string(static_cast<std::size_t>(c.levels), ')');
        std::unique_ptr<DocNode> list = DocMathFromTeX(tex);
        // Reading the TeX has to succeed even at 5000 levels, which places the refusal in the
        // translation and not in the TeX reader.
        ASSERT_TRUE(list);
        AlertRecorder alerts;
        MathTranslator translator;
        SelectionTree tree = TranslateSelection(nullptr, *list, translator);
        EXPECT_EQ(tree.failed, c.refused);
        EXPECT_EQ(alerts.ids, c.refused ? std::vector<unsigned>{5317} : std::vector<unsigned>{});
    }
}

// A number keeps its digits as text, so no rounding can creep in. "5." is completed to "5.0", and
// degree and prime marks become the letters d and p, so 30 degrees 15 minutes reads as "30d15p"
// and sets the angle mark.
TEST(DocumentRead, NumbersKeepTheirTextAndAngleMarks)
{
    struct Case {
        const char* tex;
        const char* text;
        bool angle;
    };
    const Case cases[] = {{"3.14159", "3.14159", false}, {"5.", "5.0", false}, {"30^{\\circ }15^{\\prime }", "30d15p", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tex);
        std::unique_ptr<DocNode> list = DocMathFromTeX(c.tex);
        ASSERT_TRUE(list);
        // The number node is called directly here, without the list reading around it, so the
        // words are split into single characters first.
        expr_family::SplitDocumentWords(*list);
        EngineNumberNode number("");
        unsigned position = 1;
        MathTranslator translator;
        EXPECT_EQ(number.BuildFromDocument(nullptr, *list, position, translator, 0), 0);
        EXPECT_EQ(number.Text(), c.text);
        EXPECT_EQ(number.HasAngleMarks(), c.angle);
        EXPECT_GT(position, list->ChildCount());
    }
}

// When the whole selection is one pair of round brackets, NormaliseRoot puts the content in its
// place, so the root holds x, + and 1. Braces and bars keep their fence, and the root then has
// that single item.
TEST(DocumentRead, ARootInGroupingBracketsIsTheirContent)
{
    struct Case {
        char16_t open;
        char16_t close;
        unsigned items;  // after normalising
    };
    const Case cases[] = {{u'(', u')', 3},
                          {docmath::kDelimParen, docmath::kDelimCloseParen, 3},
                          {docmath::kDelimBrace, docmath::kDelimCloseBrace, 1},
                          {u'|', u'|', 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.open));
        auto content = std::make_unique<EngineExprList>(kDecorContent);
        // The loop over the literal also meets its terminating zero, which the test in the next
        // line leaves out.
        for (char16_t ch : u"x+1")
            if (ch) content->Append(std::make_unique<EngineCharNode>(ch));
        auto fence = std::make_unique<EngineFenceNode>(c.open, c.close);
        fence->SetPart(1, std::move(content));
        SelectionTree tree;
        tree.root = std::make_unique<EngineExprList>(kTopLevel);
        tree.root->Append(std::move(fence));
        NormaliseRoot(tree);
        EXPECT_EQ(tree.root->ChildCount(), c.items);
        // The root stays a top-level list even after it has taken over the content of a fence,
        // whose own list is of kind kDecorContent.
        EXPECT_EQ(tree.root->Kind(), kTopLevel);
        EXPECT_FALSE(tree.matrixResult);
    }
    // A root that consists of a single matrix sets matrixResult; the fenced sums above must leave
    // it false.
    SelectionTree matrix;
    matrix.root = std::make_unique<EngineExprList>(kTopLevel);
    matrix.root->Append(std::make_unique<EngineMatrixNode>(2, 2));
    NormaliseRoot(matrix);
    EXPECT_TRUE(matrix.matrixResult);
}

// The row break before \end{matrix} in the first case does not open a third, empty row. Rows of
// unequal length, as in the last case, make the whole reading fail with a null list.
TEST(DocumentRead, MatrixEnvironmentsBecomeTheDocumentsMatrices)
{
    struct Case {
        const char* tex;
        unsigned rows;  // 0: not read
        unsigned columns;
    };
    const Case cases[] = {{"\\begin{matrix}1&2\\\\3&4\\\\\\end{matrix}", 2, 2},
                          {"\\begin{matrix}1&2&3\\end{matrix}", 1, 3},
                          {"\\begin{matrix}1&2\\\\3\\end{matrix}", 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tex);
        std::unique_ptr<DocNode> list = DocMathFromTeX(c.tex);
        if (!c.rows) {
            EXPECT_FALSE(list);
            continue;
        }
        ASSERT_TRUE(list);
        ASSERT_EQ(list->ChildCount(), 1u);
        EXPECT_EQ(list->ChildAt(1)->Kind(), docmath::kMatrix);
        EXPECT_EQ(list->ChildAt(1)->Rows(), c.rows);
        EXPECT_EQ(list->ChildAt(1)->Columns(), c.columns);
    }
}

// The display is built by hand, one list for each row, and the rows are moved into a matrix list
// in their order.
TEST(DocumentRead, DisplayRowsBecomeOneList)
{
    DocNode display(docmath::kDisplay);
    for (unsigned i = 1; i <= 2; ++i) {
        auto row = DocNode::List();
        // With i running from 1 to 2 the rows hold b and c, which is why the second row is
        // expected to start with c.
        row->Append(DocNode::Word(std::u16string(1, static_cast<char16_t>(u'a' + i))));
        display.SetPart(i, std::move(row));
    }
    std::unique_ptr<DocNode> rows = DisplayRowsAsList(display);
    EXPECT_EQ(rows->Kind(), docmath::kMatrixList);
    ASSERT_EQ(rows->ChildCount(), 2u);
    EXPECT_EQ(rows->ChildAt(2)->ChildAt(1)->Char(), u'c');
    EXPECT_EQ(display.Part(1)->ChildCount(), 0u);  // the rows gave their content away
}

TEST(ExprHelpers, OrderMarksAndNamesAndTransformPairs)
{
    struct Case {
        const char* tex;
        int order;
        bool counted;
    };
    // Three primes give order 3 and are not counted; a bracketed number gives its value and is. A
    // letter in brackets, or a prime followed by something else, is no order mark and gives -1.
    const Case orders[] = {{"'''", 3, false}, {"\\left( 12\\right) ", 12, true}, {"\\left( n\\right) ", -1, false}, {"'x", -1, false}};
    for (const Case& c : orders) {
        SCOPED_TRACE(c.tex);
        std::unique_ptr<DocNode> script = DocMathFromTeX(std::string("x") + c.tex);
        ASSERT_TRUE(script);
        // The superscript list of the primes (or the text as a list).
        DocNode* super = script->ChildAt(2) && script->ChildAt(2)->Kind() == docmath::kScript ? script->ChildAt(2)->Part(2) : nullptr;
        // Keeps a separately read list alive while super points into it; otherwise super points
        // into script.
        std::unique_ptr<DocNode> own;
        // Only the pure primes are taken from the superscript of "x'''". The bracketed cases start
        // with a backslash and are read alone, and "'x" is read as "\prime x" so that the prime
        // and the letter share one list.
        if (!super || std::string(c.tex).find('x') != std::string::npos || c.tex[0] == '\\') {
            own = DocMathFromTeX(c.tex[0] == '\'' ? std::string("\\prime x") : c.tex);
            super = own.get();
        }
        // Starts as true, so an expected false shows that ReadOrderMark wrote the flag, also when
        // it returns -1.
        bool counted = true;
        EXPECT_EQ(expr_family::ReadOrderMark(*super, counted), c.order);
        EXPECT_EQ(counted, c.counted);
    }
    DocNode empty(docmath::kList);
    bool counted = true;
    EXPECT_EQ(expr_family::ReadOrderMark(empty, counted), -1);

    EXPECT_TRUE(expr_family::NeedsEmptyName("v12a"));
    EXPECT_FALSE(expr_family::NeedsEmptyName("va"));
    EXPECT_TRUE(expr_family::NeedsEmptyName("abcdefghi"));
    // A null name is a permitted argument and is treated like an unusable one.
    EXPECT_TRUE(expr_family::NeedsEmptyName(nullptr));

    // Both calls append to the same buffer. Each adds a comma, the prefix q7 from its last
    // argument and a letter chosen by the code, x for 8144 and w for 8150.
    ByteBuffer pair;
    expr_family::WriteTransformPair(pair, 8144, 7);
    expr_family::WriteTransformPair(pair, 8150, 7);
    EXPECT_EQ(std::string(pair.GetData(), pair.GetLength()), ",q7x,q7w");
}

// UnwrapGroup takes ownership of the list and returns either the content of its fence or the list
// itself, so the caller must go on with the returned pointer.
TEST(ExprHelpers, UnwrapGroupGivesAFencesContent)
{
    auto sum = std::make_unique<EngineExprList>(kDecorContent);
    sum->Append(std::make_unique<EngineCharNode>(u'a'));
    sum->Append(std::make_unique<EngineCharNode>(u'+'));
    sum->Append(std::make_unique<EngineCharNode>(u'b'));
    auto fence = std::make_unique<EngineFenceNode>(u'(', u')');
    fence->SetPart(1, std::move(sum));
    auto list = std::make_unique<EngineExprList>(kTopLevel);
    list->Append(std::move(fence));
    std::unique_ptr<EngineExprList> content = expr_family::UnwrapGroup(std::move(list), false);
    EXPECT_EQ(content->ChildCount(), 3u);
    // The kind shows that the fence's own content list comes back, unlike NormaliseRoot, which
    // keeps the root top-level.
    EXPECT_EQ(content->Kind(), kDecorContent);

    // With an x after the fence the brackets no longer enclose everything, so the list must come
    // back with both items and its kind unchanged.
    auto two = std::make_unique<EngineExprList>(kTopLevel);
    two->Append(std::make_unique<EngineFenceNode>(u'(', u')'));
    two->Append(std::make_unique<EngineCharNode>(u'x'));
    std::unique_ptr<EngineExprList> same = expr_family::UnwrapGroup(std::move(two), false);
    EXPECT_EQ(same->ChildCount(), 2u);
    EXPECT_EQ(same->Kind(), kTopLevel);
}

}  // namespace
