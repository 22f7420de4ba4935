// Reading the computation's document list into an engine list: each
// document node chooses the engine node that stands for it, that node
// reads itself, and infix and postfix operators take the item before them.
#include "AppAlerts.h"
#include "EngineManager.h"
#include "EngineSettings.h"
#include "DocMath.h"
#include "EngineNodes.h"
#include "ExprHelpers.h"
#include "MathTranslator.h"
#include "ComputeOperations.h"
#include "TextConvert.h"
#include "editor/requests/SettingKeys.h"

using namespace engine_expr;
using namespace expr_family;

namespace {

// With stop rule 7, a minus read in a list of this kind does not count as the operand: the reading
// goes on for the item after it.
constexpr int kListKind37 = 37;
// Lists of kind 42 and 45 end, like a bare operand, before a character that ends a term, once they
// hold an item.
constexpr int kListKind42 = 42;
constexpr int kListKind45 = 45;
// Kind 49 under stop rule 0 and kind 51 under stop rule 17 end before a closing bracket and leave
// it to the caller.
constexpr int kListKind49 = 49;
constexpr int kListKind51 = 51;
// A list of this kind may be a chain of inequalities or a membership in an interval. Both are read
// by EngineMemberNode.
constexpr int kListKind52 = 52;

bool IsBinaryOperator(char16_t c) { return IsArithmeticCode(c); }

bool IsOpeningBracket(char16_t c) { return IsOpeningDelimiterChar(c); }

// The point counts as a digit so that a number may begin with it, as in .5.
bool IsNumberChar(char16_t c) { return (c >= u'0' && c <= u'9') || c == u'.'; }

bool IsOperandEnd(char16_t c) { return EndsTermChar(c); }

// Where the operand of a function written without brackets ends (the
// list already holds an item): a following function or big operator
// starts a factor of its own (unless a unit name or a script of one
// stands before it), as do e with a power, a slash before a function and
// a doubled minus; a product operator ends the operand as well, so that
// sin x\cdot sin x is a product of two sines.
bool ArgumentBoundary(const DocNode& list, unsigned position)
{
    if (position <= 1) return false;
    const DocNode* node = list.ChildAt(position);
    const DocNode* next = list.ChildAt(position + 1);
    const DocNode* before = list.ChildAt(position - 1);
    if (!node) return false;
    switch (node->Kind()) {
    case docmath::kWord:
    case docmath::kSpecChar: {
        const char16_t c = node->Char();
        if (c == u'\u22C5' || c == u'\u00D7' || c == u'*') return true;
        return (c == u'e' && next && next->Kind() == docmath::kScript) || (c == u'/' && next && next->Kind() == docmath::kFunction) ||
               (c == u'-' && next && next->Kind() == docmath::kSpecChar && next->Char() == u'-');
    }
    case docmath::kFunction:
        if (node->Code() == docmath::kUnitName) return false;
        [[fallthrough]];
    case docmath::kOperator:
        // A function right after another function name is still that one's operand, as in ln sin
        // x, but after a unit name it starts a new factor. The next test does the same for a name
        // with a power, as in \sin^2\cos x; position > 2 ensures that the node two places back
        // exists.
        if (before && before->Kind() == docmath::kFunction) return before->Code() == docmath::kUnitName;
        if (position > 2 && before && before->Kind() == docmath::kScript && list.ChildAt(position - 2)->Kind() == docmath::kFunction)
            return false;
        return true;
    default: return false;
    }
}

bool HasSubscript(const DocNode* node)
{
    // A part that is missing and a part that is an empty list both count as no subscript.
    return node && node->Kind() == docmath::kScript && node->Part(1) && node->Part(1)->ChildCount() > 0;
}

bool HasSuperscript(const DocNode* node)
{
    return node && node->Kind() == docmath::kScript && node->Part(2) && node->Part(2)->ChildCount() > 0;
}

// The reader's own messages: a matrix larger than the settings allow
// under the matrix command, a special letter as the defined name.
constexpr unsigned kMatrixTooLarge = 5354;
constexpr unsigned kSpecialLetterDefined = 5355;

// The lists being read, one inside the other.
constexpr int kDepthLimit = 300;
// The count belongs to the thread and not to one list or translator, so readers that call each
// other through different node classes add to the same depth.
thread_local int gDepth = 0;

// The destructor lowers the count on every way out of a reading, including the early returns.
// Copying is ruled out because a copy would lower it twice.
struct ReadingDepth {
    ReadingDepth() { ++gDepth; }
    ~ReadingDepth() { --gDepth; }
    ReadingDepth(const ReadingDepth&) = delete;
    ReadingDepth& operator=(const ReadingDepth&) = delete;
    // Asked after the constructor has counted the current list: list 300 is still read and list
    // 301 is refused.
    bool TooDeep() const { return gDepth > kDepthLimit; }
};

// Fails the translation with a message and sends the reading to the end.
void Fail(MathTranslator& translator, unsigned message, unsigned& position, unsigned n)
{
    // Moving the position past the end stops the loop of the current list, and the failed flag
    // stops the lists around it, which keep positions of their own.
    ShowAlert(AlertWarning, message);
    translator.SetFailed(true);
    position = n + 1;
}

// A fence written with the empty delimiter on one side and a slash on the
// other reads as an ordinary division: its content, then (or before it) a
// '/'.
void ExpandSlashFences(DocNode& list)
{
    // Going from the back keeps the indices of the children still to be visited unchanged while
    // the contents of a fence are inserted.
    for (unsigned i = list.ChildCount(); i >= 1; --i) {
        DocNode* child = list.ChildAt(i);
        if (child->Kind() != docmath::kFence) continue;
        const bool slashRight = child->Left() == docmath::kDelimNone && child->Right() == docmath::kDelimSlash;
        const bool slashLeft = child->Left() == docmath::kDelimSlash && child->Right() == docmath::kDelimNone;
        if (!slashRight && !slashLeft) continue;
        // The fence is held here while its children move out, since they belong to its content
        // list. For a, (b with a slash on the right), c the list becomes a b / c; with the slash
        // on the left it becomes a / b c.
        std::unique_ptr<DocNode> fence = list.TakeChild(i);
        unsigned at = i;
        if (slashLeft) list.InsertChild(DocNode::SpecChar(u'/'), at++);
        if (DocNode* content = fence->ContentList())
            while (content->ChildCount()) list.InsertChild(content->TakeChild(1), at++);
        if (slashRight) list.InsertChild(DocNode::SpecChar(u'/'), at);
    }
}

// The commands of the matrix family (compute::IsMatrixOperation) work on a
// matrix: a selection that is one matrix typed between double bars
// (Vmatrix) or vertical bars (vmatrix) is that matrix to them, the fence
// being how it was typed. Elsewhere such a matrix is its norm or its
// determinant.
void TakeMatrixOutOfItsBars(DocNode& list)
{
    // The bars are dropped only when the matrix is the whole list. In a longer expression they
    // keep their meaning.
    if (list.ChildCount() != 1) return;
    DocNode* only = list.ChildAt(1);
    if (only->Kind() == docmath::kMatrix) {
        if (only->Code() == docmath::kDeterminantMatrix || only->Code() == docmath::kNormMatrix) only->SetCode(0);
        return;
    }
    if (only->Kind() != docmath::kFence || only->Left() != docmath::kDelimDoubleBar || only->Right() != docmath::kDelimDoubleBar) return;
    DocNode* content = only->ContentList();
    if (!content || content->ChildCount() != 1 || content->ChildAt(1)->Kind() != docmath::kMatrix) return;
    // The matrix must be taken out before the fence is removed: the next line destroys the fence
    // with all it still owns.
    std::unique_ptr<DocNode> matrix = content->TakeChild(1);
    list.TakeChild(1);
    list.InsertChild(std::move(matrix), 1);
}

// The operator characters of the document's operator nodes.
EngineBigOpNode::Op BigOpOf(int code)
{
    switch (code) {
    case 0x2211: return EngineBigOpNode::kSum;
    case 0x220F: return EngineBigOpNode::kProduct;
    default: return EngineBigOpNode::kIntegral;
    }
}

bool TestsAsDifferential(const DocNode& list, unsigned position, int stop, bool complete)
{
    const DocNode* next = list.ChildAt(position + 1);
    // A d after a plus or minus sign is an ordinary letter, so the d in x + dy begins a product
    // and no differential.
    if (position > 1 && IsPlusMinusChar(DocCharCode(list.ChildAt(position - 1)))) return false;
    const bool variableWord = next && next->Kind() == docmath::kWord && IsVariableLetter(next->Char());
    if (stop == 3 || stop == 14) return variableWord || (next && next->Kind() == docmath::kFunction);
    if (stop == 8) {
        // Under stop rule 8 the differential must close the list: dx as the last two nodes, or
        // with one script after them. A script without a superscript is accepted, as in dx_1; a
        // superscript must read as an order mark of at least 1.
        if (!complete || !variableWord) return false;
        const unsigned n = list.ChildCount();
        if (position + 1 == n) return true;
        if (position + 2 != n || list.ChildAt(n)->Kind() != docmath::kScript) return false;
        const DocNode* super = list.ChildAt(n)->Part(2);
        if (!super || super->ChildCount() == 0) return true;
        bool counted = false;
        // ReadOrderMark takes a list it may change, so the test works on a copy and leaves the
        // document list for the real reading.
        DocNode copy(*super);
        return ReadOrderMark(copy, counted) >= 1;
    }
    return false;
}

// The primed derivative test: the next node is a script whose superscript
// is an order mark, under the commands that solve differential equations.
bool IsPrimedDerivative(const DocNode& list, unsigned position, unsigned n, int stop, int command)
{
    if (stop == 10 || position >= n) return false;
    const DocNode* next = list.ChildAt(position + 1);
    if (!HasSuperscript(next)) return false;
    if (!compute::IsSolveODE(command)) return false;
    bool counted = false;
    DocNode copy(*next->Part(2));
    if (ReadOrderMark(copy, counted) < 1) return false;
    const DocNode* after = list.ChildAt(position + 2);
    // With a bracket after the mark, as in y'(0), this is a value of the derivative and no
    // derivative term, so the answer is no and the name rules handle it.
    return !(after && (after->Kind() == docmath::kFence || (after->Kind() == docmath::kSpecChar && IsOpeningBracket(after->Char()))));
}

bool IsNameNode(const EngineExprNode& node)
{
    // A script always counts as a name, a character only when it is a variable letter, and a
    // function only with one of the three codes below. Signs and digits are thereby kept out of
    // the name rules.
    if (node.Kind() == kScript) return true;
    if (node.Kind() == kChar) return IsVariableLetter(static_cast<const EngineCharNode&>(node).GetChar());
    if (node.Kind() == kFunction) {
        const int code = static_cast<const EngineFunctionNode&>(node).Code();
        return code == 8998 || code == 63229 || code == 63230;
    }
    return false;
}

bool IsAppliedKind(int kind)
{
    return kind == 1 || kind == 4 || kind == 5 || kind == 7 || kind == 11 || kind == 16 || kind == 17 || kind == 19;
}

// Whether a matrix has more rows or columns than the settings allow the
// command that builds one from the selection.
bool MatrixTooLarge(const EngineExprNode& node, MathTranslator& translator)
{
    EngineManager* manager = translator.Manager();
    EngineSettings* settings = manager ? manager->Settings() : nullptr;
    // A limit that is not set, or is not positive, does not restrict the size. The cast below
    // needs a matrix node, so the caller checks the kind first.
    if (!settings) return false;
    const auto& matrix = static_cast<const EngineMatrixNode&>(node);
    std::int32_t rows = 0;
    std::int32_t columns = 0;
    return (settings->GetInt(setting::kEditing, setting::kEditingMaxMatrixRows, rows) && rows > 0 &&
            matrix.Rows() > static_cast<unsigned>(rows)) ||
           (settings->GetInt(setting::kEditing, setting::kEditingMaxMatrixColumns, columns) && columns > 0 &&
            matrix.Columns() > static_cast<unsigned>(columns));
}

}  // namespace

int EngineExprList::ClassifyName(const EngineExprNode& name, MathTranslator& translator)
{
    EngineManager* manager = translator.Manager();
    const std::string pending = manager ? manager->PendingName() : std::string();
    const int kind = name.RegisteredNameKind(translator, pending.empty() ? nullptr : pending.c_str());
    // Kind 13 makes ApplyNameRules fail the translation, so the name waiting to be defined is
    // dropped together with its flag and does not reach the next reading.
    if (kind == 13 && manager && !pending.empty()) {
        manager->SetPendingName(std::string());
        manager->SetPendingFlag(false);
    }
    return kind;
}

bool EngineExprList::DeclareDefinitionName(const EngineExprNode& name, MathTranslator& translator, int kind)
{
    EngineManager* manager = translator.Manager();
    if (!manager || !IsNameNode(name)) return false;
    // The kind is set before the name is written and read again afterwards, because writing the
    // name may change it. A 12 found then, with no pending flag, becomes 4.
    manager->SetPendingKind(kind);
    const int dialect = EngineKindToDialect(manager->EngineKind());
    ByteBuffer text;
    if (name.Kind() == kScript) name.WritePlaceholderName(text, translator, dialect);
    else name.WriteEngineInput(text, translator, dialect);
    if (manager->PendingKind() == 12 && !manager->PendingFlag()) manager->SetPendingKind(4);
    std::string written(text.GetData() ? text.GetData() : "", text.GetLength());
    // Only the part before the bracket or colon is the name: a written f[x] is kept as f in the
    // bracket dialect.
    const std::size_t cut = written.find(dialect == kDialectBracket ? '[' : ':');
    if (cut != std::string::npos) written.resize(cut);
    manager->SetPendingName(written);
    return true;
}

void EngineExprList::RecordReplyDefinition(const EngineExprNode& name, MathTranslator& translator)
{
    EngineManager* manager = translator.Manager();
    if (!manager) return;
    // One counter value serves both the number shown in the text and the number stored with the
    // definition. It is read here and not advanced.
    const int counter = manager->DefinitionsCounter();
    const std::string number = std::to_string(counter);
    const std::string tex = "$" + WriteExpr(name, translator, kDialectTeX) + "$, " + FormatResText(4534, number.c_str()).str();
    const std::string maple = WriteExpr(name, translator, kDialectMaple);
    manager->DefineName(maple.c_str(), 4, tex.c_str(), 0, counter, manager->SolutionVariable(), translator.Document(), false);
}

namespace {

// What a name just read is: a definition's head, a defined name, a
// variable. Answers false when the reading must end (the translation
// failed or the name starts the next operand); the node may be replaced.
bool ApplyNameRules(std::unique_ptr<EngineExprNode>& node, EngineExprList& self, DocNode& list, unsigned& position, unsigned n,
                    MathTranslator& translator)
{
    const int command = translator.Command();
    // The position already stands behind the name when these rules run, so this looks at the node
    // that follows it: a bracket, an equals sign or a script. Past the end all three are false.
    auto follows = [&](unsigned at, bool& args, bool& equals, bool& script) {
        const DocNode* next = at <= n ? list.ChildAt(at) : nullptr;
        const char16_t c = DocCharCode(next);
        args = next && (next->Kind() == docmath::kFence || (next->Kind() == docmath::kSpecChar && (c == u'(' || c == 0xE0A2)));
        equals = next && next->Kind() == docmath::kSpecChar && c == u'=';
        script = next && next->Kind() == docmath::kScript;
    };
    bool argsFollow = false, equalsFollows = false, scriptFollows = false;
    follows(position, argsFollow, equalsFollows, scriptFollows);
    // The head of a definition is a name near the start of the top-level list. After f in f(x) = x
    // the position is 2, and after a_1 in a_1 = 2 it is 3, so both are below 4.
    const bool head = command == compute::kNewDefinition && self.Kind() == kTopLevel && position < 4;
    EngineManager* manager = translator.Manager();
    if (head) {
        // The colon of := is stepped over and the node after it is looked at again, so that f := x
        // goes the same way as f = x.
        if (DocCharCode(list.ChildAt(position)) == u':' && list.ChildAt(position)->Kind() == docmath::kSpecChar) {
            ++position;
            follows(position, argsFollow, equalsFollows, scriptFollows);
        }
        if (!argsFollow && !equalsFollows) {
            if (n > 2 || position < n) {
                Fail(translator, n > 2 ? 5317 : 5296, position, n);
                node.reset();
                return false;
            }
        }
        // An equals sign declares the name with kind 3 and a bracket declares it with kind 1. Both
        // return at once, so a name being defined is not looked up as one already defined.
        if (equalsFollows) {
            if (EngineExprList::DeclareDefinitionName(*node, translator, 3) && manager) manager->SetPendingFlag(true);
            return true;
        }
        if (argsFollow) {
            const auto* script = node->Kind() == kScript ? static_cast<const EngineScriptNode*>(node.get()) : nullptr;
            // A head with arguments may not carry a subscript: f_1(x) = x is refused, while a_1 =
            // 2 has already been accepted by the branch above.
            if (script && script->Subscript() && !script->Subscript()->IsEmpty()) {
                Fail(translator, 5296, position, n);
                node.reset();
                return false;
            }
            if (EngineExprList::DeclareDefinitionName(*node, translator, 1) && manager) manager->SetPendingFlag(true);
            return true;
        }
    }
    const bool recurrence = compute::IsSolveRecursion(command);
    MathTranslator::Flags& flags = translator.Flag();
    // Recurrences apply every indexed or bracketed name (a_{n+1}, a(n)).
    bool plotApply = recurrence && (argsFollow || node->Kind() == kScript);
    int kind = EngineExprList::ClassifyName(*node, translator);
    if (kind == 0 && node->Kind() == kScript && !static_cast<const EngineScriptNode&>(*node).Subscript()) {
        // A letter with a superscript or primes is asked as its whole
        // name, the letter.
        kind = EngineExprList::ClassifyName(EngineCharNode(static_cast<const EngineCharNode&>(*node).GetChar()), translator);
    }
    if (kind == 15 && node->Kind() == kChar) static_cast<EngineCharNode&>(*node).SetNotApplied(1);
    // Only an unknown name is applied just because the command solves recurrences. A known one
    // follows the rules of its kind.
    if (kind != 0) plotApply = false;
    if (kind == 13) {
        Fail(translator, 5329, position, n);
        node.reset();
        return false;
    }
    const bool plotCommand = compute::IsPlot(command);
    if (kind != 0 && !plotCommand) flags.usesDefinitions = true;
    if ((kind == 1 || kind == 4) && !argsFollow) flags.usesDefinitions = true;
    if (IsAppliedKind(kind) && self.Kind() == kBareOperand) {
        // The name starts the next operand of the enclosing function.
        --position;
        node.reset();
        return false;
    }
    const bool bareFunction = node->Kind() == kFunction;
    // The order of these flag steps matters. This one takes back what the lines above set for a
    // function name that is not an applied kind or has its arguments, and kind 5 may set the flag
    // again below.
    if (bareFunction && (!IsAppliedKind(kind) || argsFollow)) flags.usesDefinitions = false;
    if (kind == 7) flags.grouping = true;
    if (kind == 5) {
        if (head) flags.splitRelations = true;
        else if (!argsFollow) flags.usesDefinitions = true;
    }
    // A function of the command's variables: y(0) with y among them, or
    // y'(0).
    bool variableApply = false;
    if (translator.VariableCount() > 0 && argsFollow && position <= 3 && !recurrence) {
        variableApply = node->Kind() == kScript;
        for (unsigned i = 1; !variableApply && i <= translator.VariableCount(); ++i)
            variableApply = translator.VariableAt(i) && translator.VariableAt(i)->IsEqual(*node);
    }
    // The functions a differential equation is solved for are the
    // command's variables as well, wherever they stand: y(0) = 1 after
    // the equation is an initial value.
    if (argsFollow && !recurrence && translator.Dependents().ChildCount() > 0)
        for (unsigned i = 1; !variableApply && i <= translator.Dependents().ChildCount(); ++i)
            variableApply = node->Kind() == kScript || translator.Dependents().ChildAt(i)->IsEqual(*node);
    // Implicit differentiation: every other name depends on the
    // reference name.
    bool evalAt = false;
    const EngineExprNode* reference = translator.ReferenceName();
    const bool variableLetter = node->Kind() == kChar || node->Kind() == kScript;
    if (command == compute::kImplicitDiff && reference && (variableLetter || (bareFunction && kind == 0))) {
        if (reference->Kind() == kChar) {
            const char16_t refChar = static_cast<const EngineCharNode&>(*reference).GetChar();
            // A power does not make a different name: with reference x, both x and x^2 are the
            // reference, while x_1 and y count as depending on it. A reference that is itself a
            // script must match the whole script.
            const bool same = (node->Kind() == kChar && node->IsEqual(*reference)) ||
                              (node->Kind() == kScript && !static_cast<const EngineScriptNode&>(*node).Subscript() &&
                               static_cast<const EngineCharNode&>(*node).GetChar() == refChar);
            evalAt = !same;
        } else if (reference->Kind() == kScript) {
            evalAt = !(node->Kind() == kScript && node->IsEqual(*reference));
        }
    }
    // A defined function (or a transform letter) applied to the bracket
    // group or script after it.
    const char16_t letter = node->Kind() == kChar || node->Kind() == kScript ? static_cast<const EngineCharNode&>(*node).GetChar() : 0;
    if (!head && ((IsAppliedKind(kind) && (argsFollow || scriptFollows)) || variableApply || plotApply || evalAt ||
                  ((letter == 0x2112 || letter == 0x2131) && argsFollow) || (kind == 7 && command == compute::kIterates))) {
        auto application = std::make_unique<EngineFunctionNode>(0, std::string());
        // The flag is saved and put back because applications nest: reading f(g(x)) sets it again
        // inside, and the outer reading must find its own value afterwards.
        const bool reading = translator.ArgumentsFlag();
        translator.SetArgumentsFlag(true);
        application->ReadNameApplication(nullptr, list, position, translator, std::move(node), variableApply, evalAt);
        translator.SetArgumentsFlag(reading);
        if (kind == 16) flags.grouping = true;
        if (plotCommand && !argsFollow) flags.usesDefinitions = true;
        node = std::move(application);
        return true;
    }
    // A name holding a matrix stands for it (with the transpose or power
    // written on it).
    if ((kind == 2 || kind == 18) && !(head && equalsFollows)) {
        // The exponent is taken off before the name moves into the matrix node, so that in A^2 the
        // reference is A alone and the power is passed beside it.
        std::unique_ptr<EngineExprList> exponent;
        if (node->Kind() == kScript) exponent = static_cast<EngineScriptNode&>(*node).TakeSuperscript();
        else if (node->Kind() == kFunction) exponent = static_cast<EngineFunctionNode&>(*node).TakePower();
        auto matrix = std::make_unique<EngineMatrixNode>(0, 0);
        matrix->SetReference(std::move(node), 0, kind == 18 ? 1 : 0, std::move(exponent));
        node = std::move(matrix);
        return true;
    }
    if ((kind == 10) && (node->Kind() == kChar || node->Kind() == kScript)) {
        static_cast<EngineCharNode&>(*node).SetNumberFlag(1);
    } else if (kind == 9 && !(head && equalsFollows)) {
        // The name becomes the single entry of a vector. The step that turns a one-entry vector
        // into a fence has already run for this item, so the vector stays one.
        auto vector = std::make_unique<EngineVectorNode>();
        auto entries = std::make_unique<EngineExprList>(kDecorContent);
        entries->Append(std::move(node));
        vector->SetEntries(std::move(entries));
        node = std::move(vector);
    }
    return true;
}

}  // namespace

int EngineExprList::BuildFromDocument(ComputeContext* context, DocNode& list, unsigned& position, MathTranslator& translator, int stop)
{
    // Lists within lists, each read by a nested call: mathematics nested
    // deeper than any a document shows is refused before the stack runs out.
    ReadingDepth depth;
    if (depth.TooDeep()) {
        Fail(translator, 5317, position, list.ChildCount());
        return 1;
    }
    const int command = translator.Command();
    // The list is prepared once, when reading starts at its first node. Groups are flattened first
    // so that the fences and words inside them come up to this level; slash fences are opened
    // before the words are split, so that their content is split as well.
    if (position == 1) {
        if (kind_ == kEntry) list.RemoveTextRuns();
        list.FlattenGroups();
        ExpandSlashFences(list);
        SplitDocumentWords(list);
        if (kind_ == kTopLevel && compute::IsMatrixOperation(translator.Command())) TakeMatrixOutOfItsBars(list);
    }
    items_.clear();
    int result = 1;
    // Turns false when a character that ends a term is passed inside this list; finish then
    // answers 0 in place of 1.
    bool complete = true;
    // True while the last thing read is an operator. It lets a second operator be refused and a
    // redundant plus be dropped.
    bool afterOperator = false;
    bool minusPending = false;
    // Every way out gives 0 for a list whose operand ended early.
    auto finish = [&]() { return !complete && result == 1 ? 0 : result; };

    // The member node reads the chain of inequalities itself and becomes the only item, so its
    // result is returned without the rules below.
    if (position == 1 && kind_ == kListKind52 && HasLessEqualBeforeLast(list)) {
        auto member = std::make_unique<EngineMemberNode>();
        const int read = member->ReadChain(context, list, position, translator);
        items_.push_back(std::move(member));
        return read;
    }

    unsigned n = list.ChildCount();
    while (position <= n && !translator.Failed()) {
        // A nested reader may have rewritten the list (a reading from
        // its first node prepares it again).
        n = list.ChildCount();
        DocNode* doc = list.ChildAt(position);
        if (!doc) break;
        // The first item is not tested, since an operand needs at least one: in sin x cos y the
        // operand of sin ends before cos.
        if (kind_ == kBareOperand && !items_.empty() && ArgumentBoundary(list, position)) return finish();
        const unsigned before = position;
        std::unique_ptr<EngineExprNode> current;
        bool alreadyRead = false;
        bool append = true;
        EngineExprNode* tail = Last();

        switch (doc->Kind()) {
        case docmath::kWord: {
            const char16_t c = doc->Char();
            if (c == u'd' && TestsAsDifferential(list, position, stop, complete)) {
                // Stop rule 14 leaves the d where it is for the caller. Otherwise the d and its
                // variable are taken from the list here, and the variable goes to the translator
                // and not into the items.
                if (stop == 14) return finish();
                ++position;
                DocNode* next = list.ChildAt(position);
                std::unique_ptr<EngineExprNode> variable;
                if (next && next->Kind() == docmath::kFunction) variable = std::make_unique<EngineFunctionNode>(0, std::string());
                else variable = NewCharOrScriptNode(list, position);
                variable->BuildFromDocument(context, list, position, translator, 10);
                translator.AddVariable(*variable);
                // The operand ends here; the differentials of enclosing
                // integrals (\iint xy\,dx\,dy) are theirs, read from the
                // list by them, and what follows is the enclosing list's
                // (\int x\,dx+1).
                while (position + 1 <= n && list.ChildAt(position)->Kind() == docmath::kWord && list.ChildAt(position)->Char() == u'd' &&
                       list.ChildAt(position + 1)->Kind() == docmath::kWord &&
                       expr_family::IsVariableLetter(list.ChildAt(position + 1)->Char()))
                    position += 2;
                break;
            }
            if (IsNumberChar(c)) {
                current = std::make_unique<EngineNumberNode>(std::string());
            } else if (c == 0xE041) {
                current = std::make_unique<EngineBigOpNode>(EngineBigOpNode::kIntegral);
            } else if (c == u'D' && position + 1 < n && HasSubscript(list.ChildAt(position + 1)) &&
                       !HasSuperscript(list.ChildAt(position + 1))) {
                current = std::make_unique<EngineFractionNode>();
            } else if (c == u'\u2207' || c == 0xE300 || c == 0xE310) {
                if (c != u'\u2207' && command == compute::kNewDefinition && kind_ == kTopLevel && position < 4) {
                    Fail(translator, kSpecialLetterDefined, position, n);
                    return finish();
                }
                current = std::make_unique<EngineFunctionNode>(0, std::string());
            } else if (IsPrimedDerivative(list, position, n, stop, command)) {
                current = std::make_unique<EngineFractionNode>();
            } else {
                // Under stop rule 10 a power is not joined to the letter: for x^2 only x is read
                // and the script stays in the list for the caller. A subscript belongs to the
                // name, so x_1 is read whole.
                if (stop == 10 && !HasSubscript(list.ChildAt(position + 1))) current = std::make_unique<EngineCharNode>(c);
                else current = NewCharOrScriptNode(list, position);
                if (!IsBinaryOperator(c)) afterOperator = false;
            }
            break;
        }
        case docmath::kSpecChar: {
            const char16_t c = doc->Char();
            const DocNode* next = list.ChildAt(position + 1);
            if (IsOpeningBracket(c)) {
                // Round and square brackets are tried as a vector first, because entries may
                // follow. If only one entry is found, the vector is turned into a fence after the
                // reading. In arguments, bare operands and equation solving the bracket is a fence
                // from the start.
                const bool fence = kind_ == kArguments || kind_ == kBareOperand || compute::IsSolveEquation(command) ||
                                   !(c == u'(' || c == u'[' || c == 0xE0A2 || c == 0xE0A4);
                if (fence) current = std::make_unique<EngineFenceNode>(c, 0);
                else current = std::make_unique<EngineVectorNode>();
                break;
            }
            if (c == u',' && (stop == 5 || stop == 15 || stop == 17)) return finish();
            // When a matrix is built from a selection the commas only separate its items, so they
            // are passed over. Inside a single entry they still count.
            if (c == u',' && command == compute::kMatrixReshape && kind_ != kEntry) {
                ++position;
                continue;
            }
            if ((c == u')' || c == u']' || c == u'}' || c == 0xE0A3 || c == 0xE0A5) &&
                (stop == 15 || (stop == 17 && kind_ == kListKind51) || (stop == 0 && kind_ == kListKind49)))
                return finish();
            if (c == u';' && stop == 17) return finish();
            // A plus after another operator is only a sign and changes nothing: a * +b reads as a
            // * b.
            if (c == u'+' && afterOperator) {
                ++position;
                continue;
            }
            if (c == u'\u2208' &&
                (command == compute::kSolveNumeric || (kind_ == kListKind52 && next &&
                                                       ((next->Kind() == docmath::kSpecChar && next->Char() == u'[') ||
                                                        (next->Kind() == docmath::kFence && next->Left() == docmath::kDelimBracket))))) {
                // Without an item before the sign there is no element to test, so the sign alone
                // is passed over. Otherwise the last item becomes the element and the member node
                // reads the set.
                if (!tail) {
                    ++position;
                    continue;
                }
                auto member = std::make_unique<EngineMemberNode>();
                member->ReadAfterElement(context, list, position, translator, TakeLast());
                current = std::move(member);
                alreadyRead = true;
                break;
            }
            // Plus and minus are exempt because they may be signs. Other operators need an operand
            // on their left: *b fails with 5312 and a * / b with 5313. An operator alone in its
            // list passes as a plain character.
            if (IsBinaryOperator(c) && c != u'+' && c != u'-' && n >= 2) {
                if (position == 1) {
                    Fail(translator, 5312, position, n);
                    break;
                }
                if (afterOperator) {
                    Fail(translator, 5313, position, n);
                    break;
                }
            }
            // Two minus signs cancel: a--b reads as a + b, while after an operator they vanish, so
            // a * --b reads as a * b.
            if (c == u'-' && next && next->Kind() == docmath::kSpecChar && next->Char() == u'-') {
                position += 2;
                if (!afterOperator) {
                    current = std::make_unique<EngineCharNode>(u'+');
                    alreadyRead = true;
                    afterOperator = true;
                } else {
                    continue;
                }
                break;
            }
            if (c == u'\u2207') {
                current = std::make_unique<EngineFunctionNode>(0, std::string());
                break;
            }
            afterOperator = IsBinaryOperator(c);
            // A factorial takes the item before it as its operand. A cross or dot does so only
            // when that item is a vector, since between other items it is ordinary multiplication.
            if (((c == u'!') || ((c == u'\u00D7' || c == u'\u22C5') && tail && tail->IsVector())) && tail) {
                current = std::make_unique<EngineFunctionNode>(0, std::string());
                current->TakeOperand(TakeLast());
                break;
            }
            // The kinds named here leave the character to the enclosing list. Others read on past
            // it, but are marked incomplete, and stop rule 8 is dropped so that a later d is not
            // taken as a differential.
            if (IsOperandEnd(c) && !items_.empty()) {
                if (kind_ == kListKind42 || kind_ == kBareOperand || kind_ == kListKind45) return finish();
                complete = false;
                if (stop == 8) stop = 0;
            }
            if ((c == u'\u2227' || c == u'\u2228' || c == u'\u2218') && tail) {
                current = std::make_unique<EngineFunctionNode>(0, std::string());
                current->TakeOperand(TakeLast());
                break;
            }
            // These infix signs need a left operand. It is moved out of the items into the new
            // node, which then reads the right side from the list itself.
            if (c == u'^' || c == u'/' || c == u'\u00F7') {
                if (!tail) {
                    Fail(translator, 5317, position, n);
                    break;
                }
                afterOperator = false;
                if (c == u'^') current = std::make_unique<EngineScriptOpNode>();
                else current = std::make_unique<EngineFractionNode>();
                current->TakeOperand(TakeLast());
                break;
            }
            // A closing delimiter ends the reading only where the caller waits for it. In other
            // lists it is passed over.
            if (IsClosingDelimiterChar(c)) {
                if (stop == 1 || kind_ == kBareOperand) return finish();
                ++position;
                continue;
            }
            if (c == u'|') {
                if (kind_ == kTopLevel && tail && next && next->Kind() == docmath::kScript) {
                    // An evaluation bar: everything read so far is evaluated.
                    auto bar = std::make_unique<EngineFunctionNode>(0, std::string());
                    auto expression = std::make_unique<EngineExprList>(kTopLevel);
                    for (auto& item : items_) expression->Append(std::move(item));
                    // The loop above has moved the items out and left null pointers behind, so
                    // they are cleared before the bar becomes the new first item.
                    items_.clear();
                    bar->ReadEvaluationBar(context, list, position, translator, std::move(expression));
                    current = std::move(bar);
                    alreadyRead = true;
                    break;
                }
                Fail(translator, tail || kind_ != kTopLevel ? 5302 : 5317, position, n);
                break;
            }
            if (c == u'\u2016') {
                if (stop == 9) return finish();
                current = std::make_unique<EngineFunctionNode>(0, std::string());
                break;
            }
            if (IsNumberChar(c)) {
                if (position == n && c == u'.') {
                    ++position;  // a closing full stop
                    return finish();
                }
                // Two points become one character with the code 9004, which the TeX reading also
                // uses for \ldots. Both are stepped over here, and the list's result becomes 0.
                if (c == u'.' && next && next->Char() == u'.') {
                    current = std::make_unique<EngineCharNode>(9004);
                    alreadyRead = true;
                    position += 2;
                    result = 0;
                    break;
                }
                current = std::make_unique<EngineNumberNode>(std::string());
                break;
            }
            if (c == 0xE041) {
                current = std::make_unique<EngineBigOpNode>(EngineBigOpNode::kIntegral);
                break;
            }
            // Remembers that so far only a sign was read, so that stop rule 7 does not end with
            // the minus as the whole operand.
            if (c == u'-' && stop == 7 && kind_ == kListKind37) minusPending = true;
            current = NewCharOrScriptNode(list, position);
            break;
        }
        case docmath::kFraction: current = std::make_unique<EngineFractionNode>(); break;
        case docmath::kRadical: current = std::make_unique<EngineRootNode>(); break;
        case docmath::kFence: {
            const DocNode* content = doc->ContentList();
            // A bracket pair around a single matrix, as pmatrix gives it, must stay a fence; read
            // as a vector it would have the matrix for an entry. A right double bar is read as a
            // norm whatever it holds.
            const bool singleMatrix = content && content->ChildCount() == 1 && content->ChildAt(1)->Kind() == docmath::kMatrix;
            if (doc->Right() == docmath::kDelimDoubleBar) current = std::make_unique<EngineFunctionNode>(0, std::string());
            else if ((doc->Left() == docmath::kDelimParen || doc->Left() == docmath::kDelimBracket) && !singleMatrix &&
                     !compute::IsSolveEquation(command) && kind_ != kArguments &&
                     !(kind_ == kTopLevel && command == compute::kMatrixReshape))
                current = std::make_unique<EngineVectorNode>();
            else current = std::make_unique<EngineFenceNode>(doc->Left(), doc->Right());
            break;
        }
        case docmath::kMatrix: {
            const int type = doc->Code();
            // Determinants and piecewise matrices go through a fence node without delimiters of
            // its own, as their bars or brace come from the matrix type.
            if (type == docmath::kDeterminantMatrix || type == docmath::kPiecewiseMatrix) current = std::make_unique<EngineFenceNode>(0, 0);
            else if (type == docmath::kNormMatrix) current = std::make_unique<EngineFunctionNode>(0, std::string());
            else current = std::make_unique<EngineMatrixNode>(doc->Rows(), doc->Columns());
            break;
        }
        case docmath::kScript:
            current = std::make_unique<EngineScriptOpNode>();
            // A script applies to the item before it, so that item is taken back from the list and
            // the result is put in its place: after x in x^2 the list holds one item, not two.
            // This path skips the common steps below and must therefore apply stop rules 3, 4 and
            // 7 itself.
            if (tail) {
                current->TakeOperand(TakeLast());
                const int read = current->BuildFromDocument(context, list, position, translator, stop);
                if (position == before) ++position;
                items_.push_back(std::move(current));
                // Results other than 0 and 1 are passed straight to the caller and end this list.
                if (read != 0 && read != 1) return read;
                if (stop == 7) return finish();
                const char16_t at = DocCharCode(list.ChildAt(position));
                if ((stop == 3 || stop == 4) && (at == u'+' || at == u'-' || at == u',' || at == 0x2212)) return finish();
                continue;
            }
            break;
        case docmath::kOperator: {
            // A multiple integral reads as an integral whose integrand
            // begins with one of one fold less.
            const int code = doc->Code();
            // The inserted sign is read as the start of the integrand. A triple integral (0x222D)
            // inserts a double one (0x222C), which inserts a single one (0x222B) when its turn
            // comes, so three nested integrals result. The list has grown, so its count is read
            // again.
            const int inner = code == 0x222C ? 0x222B : code == 0x222D ? 0x222C : code == 0xE070 ? 0x222D : 0;
            if (inner) {
                auto sign = std::make_unique<DocNode>(docmath::kOperator);
                sign->SetCode(inner);
                list.InsertChild(std::move(sign), position + 1);
                n = list.ChildCount();
            }
            current = std::make_unique<EngineBigOpNode>(BigOpOf(code));
            break;
        }
        case docmath::kFunction:
            // This code marks \lim in the TeX reading. A limit has a variable below it and an
            // operand after it like a sum, so the same node reads it.
            if (doc->Code() == 63210) current = std::make_unique<EngineBigOpNode>(EngineBigOpNode::kSum);
            else if (IsPrimedDerivative(list, position, n, stop, command)) current = std::make_unique<EngineFractionNode>();
            else if (doc->Text() == u"mod" && tail) {
                // a mod m: the items read so far are reduced.
                auto modulo = std::make_unique<EngineFunctionNode>(EngineFunctionNode::kMod, std::string());
                modulo->ReadModulo(context, list, position, translator, *this, 1);
                current = std::move(modulo);
                alreadyRead = true;
            } else current = std::make_unique<EngineFunctionNode>(0, std::string(doc->Text().begin(), doc->Text().end()));
            break;
        case docmath::kDecor:
        case docmath::kEntry: {
            auto inner = std::make_unique<EngineExprList>(doc->Kind() == docmath::kDecor ? kDecorContent : kEntry);
            if (DocNode* content = doc->Kind() == docmath::kDecor ? doc->ContentList() : doc) {
                // The inner list counts its own children from 1, so the position here is moved by
                // one for the whole node.
                unsigned own = 1;
                inner->BuildFromDocument(context, *content, own, translator, 0);
            }
            if (doc->Kind() == docmath::kEntry) afterOperator = false;
            ++position;
            current = std::move(inner);
            alreadyRead = true;
            break;
        }
        case docmath::kDisplay: current = std::make_unique<EngineDisplayNode>(); break;
        case docmath::kMatrixList: current = std::make_unique<EngineExprList>(kMatrixList); break;
        case docmath::kDisplayed: current = std::make_unique<EngineVectorNode>(); break;
        case docmath::kGroup:
        case docmath::kTagdRun:
        case docmath::kText: current = std::make_unique<EngineExprList>(kGroupList); break;
        case docmath::kMath: current = std::make_unique<EngineExprList>(kMathList); break;
        default: break;  // spaces, labels and anything else are passed over
        }

        if (translator.Failed()) break;
        // Nothing was built: a differential was taken away or the node has no counterpart. The
        // position must still move, or the loop would meet the same node forever.
        if (!current) {
            if (position == before) ++position;
            continue;
        }
        int childResult = 0;
        if (!alreadyRead) {
            // List kinds are read from their own children with a separate position, and the outer
            // one then moves past the whole node. A vector is excepted because it reads from the
            // enclosing list.
            if (docmath::IsListKind(doc->Kind()) && current->Kind() != kVector) {
                // A nested list reads the node's own children.
                unsigned own = 1;
                childResult = current->BuildFromDocument(context, *doc, own, translator, 0);
                ++position;
            } else {
                childResult = current->BuildFromDocument(context, list, position, translator, stop);
            }
            // A reader that took nothing still moves the reading on.
            if (position == before) ++position;
            // (1,2) stays a vector while (x+1) has a single entry and is ordinary grouping, so its
            // entries move into a round fence. This must come before the name rules, which may
            // build a one-entry vector on purpose.
            if (current->Kind() == kVector && current->ChildCount() == 1) {
                // One entry in brackets groups it.
                auto fence = std::make_unique<EngineFenceNode>(u'(', u')');
                fence->SetPart(1, static_cast<EngineVectorNode&>(*current).TakeEntries());
                current = std::move(fence);
            }
            if (current->Kind() != kChar && current->Kind() != kScript) afterOperator = false;
            if (command == compute::kMatrixReshape && current->Kind() == kMatrix && MatrixTooLarge(*current, translator)) {
                Fail(translator, kMatrixTooLarge, position, n);
                return finish();
            }
            // The rules run once the name has been read, since they look at what follows it. When
            // they answer no, the node is not added and the list ends. Under the undefine command
            // names stay as written.
            if (command != compute::kUndefine && IsNameNode(*current) && !ApplyNameRules(current, *this, list, position, n, translator))
                return finish();
        }
        // A result of 2 means the node is dropped and adds nothing to the list. A result of 3
        // means the translator holds the node to use in its place.
        if (childResult == 2) {
            current.reset();
            append = false;
        } else if (childResult == 3) {
            // The node gave itself up for the one the translator holds.
            current = translator.TakeReplacement();
            childResult = 0;
        }
        if (append && current) items_.push_back(std::move(current));

        // Stop rules.
        if (stop == 10) break;
        if (stop == 18 && DocCharCode(list.ChildAt(position)) == 0x2264) break;
        if (stop == 7 && kind_ != kArguments) {
            if (position > n) break;
            // Under stop rule 7 one item is the operand, but a script after it still belongs to
            // it, and a leading minus or an operator needs one more item. The mark for the minus
            // is cleared so that it extends the reading just once.
            if (list.ChildAt(position)->Kind() == docmath::kScript || minusPending || afterOperator) {
                minusPending = false;
                continue;
            }
            break;
        }
        // Stop rule 3 ends a term before the next plus or minus, which is left for the enclosing
        // list.
        if (stop == 3 && position + 1 <= n) {
            const char16_t at = DocCharCode(list.ChildAt(position));
            if (at == u'+' || at == u'-') break;
        }
        // Stop rule 4 reads a single factor with what is attached to it: a script, a unit name or
        // a factorial sign keeps the reading going, and anything else ends it.
        if (stop == 4) {
            if (position > n) break;
            const DocNode* at = list.ChildAt(position);
            if (!(at->Kind() == docmath::kScript || (at->Kind() == docmath::kFunction && at->Code() == 63231) || DocCharCode(at) == u'!'))
                break;
        }
        // An argument list, and the list of names to undefine, take one item for each call, so the
        // caller continues from the position left here.
        if (command == compute::kUndefine || kind_ == kArguments) break;
        if (stop == 3 && translator.VariableCount() > 0) break;
    }
    return finish();
}
