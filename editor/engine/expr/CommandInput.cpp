// The engine input of a computation's top-level list: the forms each
// command writes around the selection (the arguments of the engine-side
// procedures, the variables of differential equations, transform pairs,
// matrix equations, the definition and undefine forms), the packages the
// command needs, and what follows the items. The computation context
// writes the engine call's head and closing around this text.
#include <cstdio>
#include <set>

#include "EngineDelimiters.h"
#include "EngineNodes.h"
#include "EngineWords.h"
#include "ExprHelpers.h"
#include "AppAlerts.h"
#include "EngineManager.h"
#include "EngineNameTable.h"
#include "MathTranslator.h"
#include "ComputeOperations.h"
#include "AlertIds.h"

using namespace engine_expr;

namespace {

void Put(ByteBuffer& out, const std::string& text) { out.Append(text.data(), static_cast<std::uint32_t>(text.size())); }

bool IsChar(const EngineExprNode* node, char16_t code)
{
    return node && node->Kind() == kChar && static_cast<const EngineCharNode*>(node)->Code() == code;
}

// The name a definition defines: one letter or a name of several.
std::string DefinedName(const EngineExprNode* node)
{
    if (!node) return {};
    // A letter, or a letter with a power (not a subscripted name).
    if (node->Kind() == kChar || (node->Kind() == kScript && !static_cast<const EngineScriptNode*>(node)->Subscript())) {
        const auto* c = static_cast<const EngineCharNode*>(node);
        return c->IsLetter() && c->Code() < 0x80 ? std::string(1, static_cast<char>(c->Code())) : std::string();
    }
    if (node->Kind() == kFunction) {
        const auto* f = static_cast<const EngineFunctionNode*>(node);
        return f->Code() == 0 && !f->HasArguments() ? f->Name() : std::string();
    }
    return {};
}

// The unknowns of a solve, as the engine reads them: letters of any
// alphabet (a Greek letter too; pi is a constant), subscripted names (the
// whole name, not its letter), and names of several letters; a power's
// base is the unknown. Registered names (constants, defined names) are not.
void Unknowns(const EngineExprNode& node, MathTranslator& translator, int dialect, std::set<std::string>& names)
{
    auto engineText = [&](auto write) {
        ByteBuffer text;
        write(text);
        return std::string(text.GetData() ? text.GetData() : "", text.GetLength());
    };
    if (node.Kind() == kChar || node.Kind() == kScript) {
        const auto& c = static_cast<const EngineCharNode&>(node);
        if (node.Kind() == kScript && static_cast<const EngineScriptNode&>(node).Subscript()) {
            const auto& script = static_cast<const EngineScriptNode&>(node);
            if (c.IsLetter()) names.insert(engineText([&](ByteBuffer& out) { script.WriteBaseWithSubscript(out, translator, dialect); }));
            return;
        }
        const bool registered = c.Code() < 0x80 && !translator.RegisteredName(std::string(1, static_cast<char>(c.Code()))).empty();
        if (c.IsLetter() && c.Code() != 0x03C0 && !registered)
            names.insert(engineText([&](ByteBuffer& out) { EngineCharNode(c.Code()).WriteEngineInput(out, translator, dialect); }));
        if (node.Kind() == kChar) return;
    }
    const std::string name = node.Kind() == kFunction ? DefinedName(&node) : std::string();
    if (!name.empty()) {
        if (translator.RegisteredName(name).empty()) names.insert(name);
        return;
    }
    for (unsigned i = 1; i <= node.ChildCount(); ++i)
        if (node.ChildAt(i)) Unknowns(*node.ChildAt(i), translator, dialect, names);
}

// The definition kind the value gives the name (vector 9, matrix 2, both
// 18, an integer 10; a function of a vector 16, of a matrix 17, of a
// piecewise matrix 5); 0 leaves the kind the reader found.
int DefinitionKind(const EngineExprList& value, int pending)
{
    const EngineExprNode* only = value.ChildCount() == 1 ? value.ChildAt(1) : nullptr;
    const bool vector = value.HasVectorNode() || (only && only->Kind() == kVector);
    const bool matrix = value.IsMatrix();
    if (pending == 1) {
        if (vector) return 16;
        if (matrix) return only && only->Kind() == kMatrix && static_cast<const EngineMatrixNode*>(only)->IsPiecewise() ? 5 : 17;
        return 0;
    }
    if (vector && matrix) return 18;
    if (vector) return 9;
    if (matrix) return 2;
    if (only && only->Kind() == kNumber && static_cast<const EngineNumberNode*>(only)->IsInteger()) return 10;
    return 0;
}

// A transform defined as a name ("F = L(f)"): the engine records the pair
// so that the transform of the name comes back as the name.
bool WriteTransformDefinition(const EngineExprList& list, ByteBuffer& out, MathTranslator& translator, int dialect)
{
    const EngineExprNode* value = list.ChildCount() == 3 ? list.ChildAt(3) : nullptr;
    if (!value || value->Kind() != kFunction) return false;
    const int code = static_cast<const EngineFunctionNode*>(value)->Code();
    if (code != 8142 && code != 8143) return false;
    const EngineExprNode* argument = value->ChildAt(3);  // the transformed function
    if (!argument) return false;
    Put(out, code == 8142 ? "wyraddtranspair(laplace,invlaplace," : "wyraddtranspair(invlaplace,laplace,");
    argument->WriteEngineInput(out, translator, dialect);
    Put(out, ",");
    list.ChildAt(1)->WriteEngineInput(out, translator, dialect);
    Put(out, ")");
    return true;
}

// The parameters of a function being defined, "f(x)=..." or "g(x,y)=...":
// the names in the head's brackets, written for the engine; false when the
// head is no name with bracketed names after it.
bool FunctionHead(const EngineExprList& list, ByteBuffer& parameters, std::string& name, unsigned& equals, MathTranslator& translator,
                  int dialect)
{
    const EngineExprNode* head = list.ChildAt(1);
    const EngineExprList* arguments = nullptr;
    if (head && head->Kind() == kFunction && static_cast<const EngineFunctionNode*>(head)->HasArguments()) {
        const auto* f = static_cast<const EngineFunctionNode*>(head);
        name = f->Code() == 0 ? f->Name() : std::string();
        arguments = f->Argument();
        equals = 2;
    } else if (head && list.ChildAt(2) && list.ChildAt(2)->Kind() == kFence) {
        const auto* fence = static_cast<const EngineFenceNode*>(list.ChildAt(2));
        name = DefinedName(head);
        arguments = fence->Open() == engine_delim::kParen ? static_cast<const EngineExprList*>(fence->Part(1)) : nullptr;
        equals = 3;
    } else if (head && list.ChildAt(2) && list.ChildAt(2)->Kind() == kVector) {
        // Several parameters, "g(x,y)", are read as a bracketed sequence:
        // each of its entries must be one name.
        const auto* sequence = static_cast<const EngineVectorNode*>(list.ChildAt(2));
        name = sequence->UseParentheses() && sequence->Entries() ? DefinedName(head) : std::string();
        equals = 3;
        if (name.empty() || !IsChar(list.ChildAt(equals), u'=') || list.ChildCount() <= equals) return false;
        for (unsigned i = 1; i <= sequence->ChildCount(); ++i) {
            const EngineExprNode* entry = sequence->ChildAt(i);
            const EngineExprNode* only = entry && entry->ChildCount() == 1 ? entry->ChildAt(1) : nullptr;
            if (!only || DefinedName(only).empty()) return false;
            if (i > 1) Put(parameters, ",");
            only->WriteEngineInput(parameters, translator, dialect);
        }
        return sequence->ChildCount() > 0;
    }
    if (name.empty() || !arguments || arguments->IsEmpty() || !IsChar(list.ChildAt(equals), u'=') || list.ChildCount() <= equals)
        return false;
    for (const auto& item : arguments->Items())
        if (!IsChar(item.get(), u',') && DefinedName(item.get()).empty()) return false;
    arguments->WriteEngineInput(parameters, translator, dialect);
    return true;
}

// The manager keeps what a definition sends until the engine accepts it:
// its key, its TeX text and its kind (a function, or what the value is).
void SetPendingDefinition(const EngineExprList& list, const EngineExprList& value, const std::string& key, MathTranslator& translator,
                          bool function)
{
    EngineManager* manager = translator.Manager();
    if (!manager) return;
    MathTranslator tex;
    tex.Reset(translator.Context());
    tex.SetDocument(translator.Document());
    const std::string text = WriteExpr(list, tex, kDialectTeX);
    manager->SetPendingName(key);
    manager->SetPendingText(text.c_str(), static_cast<int>(text.size()));
    const int kind = DefinitionKind(value, function ? 1 : manager->PendingKind());
    manager->SetPendingKind(kind ? kind : (function ? 1 : kChar));
    manager->SetPendingFlag(true);
}

bool WriteDefinition(const EngineExprList& list, ByteBuffer& out, MathTranslator& translator, int dialect)
{
    // A function: the procedure of its parameters ("f:=(x)->x^2"), which
    // both engines read.
    ByteBuffer parameters;
    std::string function;
    unsigned equals = 0;
    if (FunctionHead(list, parameters, function, equals, translator, dialect)) {
        EngineExprList value(12);
        for (unsigned i = equals + 1; i <= list.ChildCount(); ++i) value.Append(list.ChildAt(i)->Clone());
        const std::string key = DocumentPrefix(translator.Document()) + function;
        Put(out, key + ":=(" + std::string(parameters.GetData() ? parameters.GetData() : "", parameters.GetLength()) + ")->");
        value.WriteEngineInput(out, translator, dialect);
        SetPendingDefinition(list, value, key, translator, true);
        return true;
    }
    const std::string name = DefinedName(list.ChildAt(1));
    if (name.empty() || !IsChar(list.ChildAt(2), u'=') || list.ChildCount() < 3) {
        ShowAlert(AlertWarning, alertid::kSelectionNotComputable);
        translator.SetFailed(true);
        return true;
    }
    if (WriteTransformDefinition(list, out, translator, dialect)) return true;
    EngineExprList value(12);
    for (unsigned i = 3; i <= list.ChildCount(); ++i) value.Append(list.ChildAt(i)->Clone());
    const std::string key = DocumentPrefix(translator.Document()) + name;
    Put(out, key + ":=");
    value.WriteEngineInput(out, translator, dialect);
    SetPendingDefinition(list, value, key, translator, false);
    return true;
}

bool WriteSolve(const EngineExprList& list, ByteBuffer& out, MathTranslator& translator, int dialect)
{
    // The equations: the items between commas, or the rows of a column.
    // The unknowns: the names the author chose, else every name in them.
    const EngineExprNode* chosen = expr_family::ChosenUnknownSet(list);
    std::vector<EngineExprList> equations;
    const EngineMatrixNode* column = (list.ChildCount() == 1 || (chosen && list.ChildCount() == 3)) && list.ChildAt(1)->Kind() == kMatrix
                                         ? static_cast<const EngineMatrixNode*>(list.ChildAt(1))
                                         : nullptr;
    if (column && column->Columns() == 1) {
        for (unsigned r = 0; r < column->Rows(); ++r) {
            equations.emplace_back(12);
            if (EngineExprList* entry = column->Entry(r, 0))
                for (const auto& item : entry->Items()) equations.back().Append(item->Clone());
        }
    } else {
        // The set of unknowns the author chose is no equation.
        const unsigned last = chosen ? list.ChildCount() - 2 : list.ChildCount();
        equations.emplace_back(12);
        for (unsigned i = 1; i <= last; ++i) {
            const EngineExprNode* item = list.ChildAt(i);
            if (IsChar(item, u',')) {
                equations.emplace_back(12);
                continue;
            }
            equations.back().Append(item->Clone());
        }
    }
    std::set<std::string> unknowns;
    Unknowns(chosen ? *chosen : static_cast<const EngineExprNode&>(list), translator, dialect, unknowns);
    Put(out, "{");
    for (std::size_t i = 0; i < equations.size(); ++i) {
        if (i) Put(out, ",");
        equations[i].WriteEngineInput(out, translator, dialect);
    }
    Put(out, "},{");
    bool first = true;
    for (const std::string& name : unknowns) {
        if (!first) Put(out, ",");
        first = false;
        Put(out, name);
    }
    Put(out, "}");
    return true;
}

// Expand: a single numeric fraction becomes a mixed number, anything else
// is expanded, by the engine-side procedures.
bool WriteExpand(const EngineExprList& list, ByteBuffer& out, MathTranslator& translator, int dialect)
{
    const bool mixed = list.ChildCount() == 1 && IsNumericFraction(*list.ChildAt(1));
    Put(out, mixed ? "wyrmixnum(" : "wyrexpand(");
    list.WriteItems(out, translator, dialect);
    Put(out, ")");
    return true;
}

// Undefine: the name goes from the engine manager's definitions (and its
// value from the engine); nothing is sent.
bool WriteUndefine(const EngineExprList& list, MathTranslator& translator)
{
    const EngineExprNode* first = list.ChildAt(1);
    const std::string name = DefinedName(first);
    EngineManager* manager = translator.Manager();
    if (name.empty() || !manager || !manager->Forget(TextString(name.c_str()), translator.Document())) {
        ShowAlert(AlertWarning, alertid::kSelectionNotComputable);
        translator.SetFailed(true);
    }
    return true;
}

// kPolyDivide with a fraction first: the polynomial division of its numerator
// by its denominator, then the remaining arguments.
bool WriteDivision(const EngineExprList& list, ByteBuffer& out, MathTranslator& translator, int dialect)
{
    const auto* fraction = list.ChildAt(1) && list.ChildAt(1)->Kind() == kFraction ? static_cast<const EnginePartsNode*>(list.ChildAt(1))
                                                                                   : nullptr;
    if (!fraction || !fraction->Part(1) || !fraction->Part(2)) return false;
    fraction->Part(1)->WriteEngineInput(out, translator, dialect);
    Put(out, ",");
    fraction->Part(2)->WriteEngineInput(out, translator, dialect);
    for (unsigned i = 2; i <= list.ChildCount(); ++i) list.ChildAt(i)->WriteEngineInput(out, translator, dialect);
    return true;
}

// A matrix equation A X = B or X A = B: the two matrices in the order the
// engine's solver takes them.
bool WriteMatrixEquation(const EngineExprList& list, ByteBuffer& out, MathTranslator& translator, int dialect)
{
    if (list.ChildCount() != 4 || !list.ChildAt(1)->IsMatrix() || !list.ChildAt(4)->IsMatrix()) return false;
    const EngineExprNode *a = nullptr, *b = nullptr;
    if (IsChar(list.ChildAt(2), u'=')) {
        a = list.ChildAt(3);
        b = list.ChildAt(1);
    } else if (IsChar(list.ChildAt(3), u'=')) {
        a = list.ChildAt(1);
        b = list.ChildAt(4);
    } else {
        ShowAlert(AlertWarning, alertid::kSelectionNotComputable);
        translator.SetFailed(true);
        return true;
    }
    a->WriteEngineInput(out, translator, dialect);
    Put(out, ",");
    b->WriteEngineInput(out, translator, dialect);
    return true;
}

// A function a differential equation is solved for, applied to the
// independent variables: y(x).
void WriteAppliedFunction(const EngineExprNode& variable, ByteBuffer& out, MathTranslator& translator, int dialect)
{
    variable.WriteEngineInput(out, translator, dialect);
    if (variable.Kind() == kChar) engine_words::WriteEngineWord(out, translator.Manager() ? translator.Manager()->EngineKind() : 1, 11022);
    Put(out, "(");
    EngineExprList::WriteSequence(translator.Independents(), out, translator, dialect);
    Put(out, ")");
}

// A differential equation solved numerically: the equations with their
// initial values, the functions solved for applied to the variable, the
// names the solutions get and the number of the procedure computing them.
bool WriteNumericSolution(const EngineExprList& list, ByteBuffer& out, MathTranslator& translator, int dialect)
{
    const EngineExprList& dependents = translator.Dependents();
    EngineManager* manager = translator.Manager();
    const int engine = manager ? manager->EngineKind() : 1;
    list.WriteItems(out, translator, dialect);
    Put(out, ",[");
    for (unsigned i = 1; i <= dependents.ChildCount(); ++i) {
        if (i > 1) Put(out, ",");
        WriteAppliedFunction(*dependents.ChildAt(i), out, translator, dialect);
    }
    Put(out, "]");
    const EngineExprNode* independent = translator.Independents().ChildAt(1);
    if (manager && independent && independent->Kind() == kChar)
        manager->SetSolutionVariable(static_cast<const EngineCharNode*>(independent)->GetChar());
    translator.Flag().initialValues = true;
    Put(out, ",[");
    for (unsigned i = 1; i <= dependents.ChildCount(); ++i) {
        if (i > 1) Put(out, ",");
        engine_words::WriteEngineWord(out, engine, 11027);
        dependents.ChildAt(i)->WriteEngineInput(out, translator, dialect);
        engine_words::WriteEngineWord(out, engine, 11028);
    }
    Put(out, "]");
    const int counter = manager ? manager->DefinitionsCounter() + 1 : 1;
    if (manager) manager->SetDefinitionsCounter(counter);
    Put(out, "," + std::to_string(counter));
    return true;
}

// A differential equation: the equations, then the functions solved for,
// each applied to the independent variables.
bool WriteDifferentialEquation(const EngineExprList& list, ByteBuffer& out, MathTranslator& translator, int dialect)
{
    const std::int32_t command = translator.Command();
    const EngineExprList& dependents = translator.Dependents();
    if (dependents.IsEmpty()) return false;
    const int engine = translator.Manager() ? translator.Manager()->EngineKind() : 1;
    if (command == compute::kSolveODENumeric) return WriteNumericSolution(list, out, translator, dialect);
    const bool recurrence = compute::IsSolveRecursion(command);
    Put(out, recurrence ? "" : "{");
    list.WriteItems(out, translator, dialect);
    Put(out, recurrence ? ",{" : "},{");
    for (unsigned i = 1; i <= dependents.ChildCount(); ++i) {
        if (i > 1) Put(out, ",");
        const EngineExprNode& variable = *dependents.ChildAt(i);
        if (recurrence) variable.WriteEngineInput(out, translator, dialect);
        else WriteAppliedFunction(variable, out, translator, dialect);
    }
    Put(out, "}");
    if (command == compute::kSolveRecursionByZTransform) Put(out, ",ztrans");
    if (command == compute::kSolveODELaplace) engine_words::WriteEngineWord(out, engine, 11019);
    if (command == compute::kSolveODESeries) engine_words::WriteEngineWord(out, engine, 11021);
    return true;
}

bool InRange(std::int32_t c, std::int32_t low, std::int32_t high) { return c >= low && c <= high; }

// Extrema and the simplex commands: a matrix or vector first item gives
// its cells as a set, the first cell before it where the command takes an
// objective (extrema, the dual, maximum and minimum); the dual names its
// variables. The bracket syntax's solve commands take the same forms.
bool WriteLeadingItem(const EngineExprList& list, ByteBuffer& out, MathTranslator& translator, int dialect)
{
    const std::int32_t c = translator.Command();
    const unsigned mode =
        c == compute::kExtrema || c == compute::kSimplexDual || c == compute::kSimplexMaximize || c == compute::kSimplexMinimize ? 2 : 1;
    const EngineExprNode& first = *list.ChildAt(1);
    if (first.Kind() == kMatrix) {
        static_cast<const EngineMatrixNode&>(first).WriteEntrySet(out, translator, dialect, mode);
    } else if (first.Kind() == kVector) {
        static_cast<const EngineVectorNode&>(first).WriteEntrySet(out, translator, dialect, mode);
        if (c == compute::kExtrema && list.ChildCount() > 1) Put(out, ",");
    } else if (compute::IsSolveEquation(c)) {
        // The bracket syntax's solve: the equations in braces, closed at
        // the first comma (the unknowns follow it) or after the last item.
        EngineExprList whole(kEntry);
        for (const auto& item : list.Items()) whole.Append(item->Clone());
        Put(out, "{");
        translator.Flag().colonBrace = true;
        whole.WriteItems(out, translator, dialect);
        if (translator.Flag().colonBrace) Put(out, "}");
        translator.Flag().colonBrace = false;
        return true;
    } else {
        list.WriteItems(out, translator, dialect);
        if (c == compute::kSimplexDual) Put(out, ",s");
        return true;
    }
    if (c == compute::kSimplexDual) Put(out, ",s");
    if (list.ChildCount() > 1) {
        EngineExprList rest(kTopLevel);
        for (unsigned i = 2; i <= list.ChildCount(); ++i) rest.Append(list.ChildAt(i)->Clone());
        rest.WriteItems(out, translator, dialect);
    }
    return true;
}

bool TwoMatricesInARow(const EngineExprList& list)
{
    for (unsigned i = 1; i < list.ChildCount(); ++i)
        if (list.ChildAt(i)->IsMatrix() && list.ChildAt(i + 1)->IsMatrix()) return true;
    return false;
}

// The transforms and the code of the transform pair each writes.
constexpr std::int32_t kTransforms[][2] = {
    {compute::kFourier, 8144}, {compute::kInverseFourier, 8145}, {compute::kLaplace, 8142}, {compute::kInverseLaplace, 8143}};

// The packages and translator state a command needs before its items.
void PrepareCommand(const EngineExprList& list, MathTranslator& translator)
{
    const std::int32_t c = translator.Command();
    MathTranslator::Flags& flags = translator.Flag();
    switch (c) {
    case compute::kSolveRecursion:
    case compute::kSolveRecursionByZTransform:
    case compute::kSolveExact:
    case compute::kSolveInteger:
    case compute::kSolveNumeric:
    case compute::kConcatenate:
    case compute::kStack:
    case compute::kNewDefinition:
    case compute::kMatrixReshape: flags.grouping = true; break;
    default:
        if (list.ChildCount() > 1 && TwoMatricesInARow(list)) flags.grouping = true;
        break;
    }
    if (c == compute::kCompanionMatrix || c == compute::kIterates || compute::IsVectorCalculus(c)) translator.NeedPackage(2);
    if (compute::IsStatistics(c)) {
        translator.NeedPackage(4);
        translator.NeedPackage(2);
    }
    if (c == compute::kExtrema || c == compute::kIntegrateParts || c == compute::kChangeVariable) translator.NeedPackage(1);
    if (compute::IsSimplex(c)) translator.NeedPackage(5);
    for (const auto& t : kTransforms)
        if (c == t[0]) {
            translator.NeedPackage(22);
            translator.SetTransformCode(static_cast<int>(t[1]));
        }
}

// What follows the items of the root list.
void WriteTrailer(const EngineExprList& list, ByteBuffer& out, MathTranslator& translator, int dialect)
{
    const std::int32_t c = translator.Command();
    static const std::int32_t kVariants[][2] = {
        {compute::kNorm, 2},         {compute::kCombineExponentials, 1}, {compute::kCombineLogs, 3},  {compute::kCombinePowers, 2},
        {compute::kCombineKind5, 5}, {compute::kCombineTrigFuncs, 0},    {compute::kCombineKind6, 6}, {compute::kCombineKind7, 7}};
    for (const auto& v : kVariants)
        if (c == v[0]) {
            char text[8];
            std::snprintf(text, sizeof text, ",%d", static_cast<int>(v[1]));
            Put(out, text);
        }
    if (compute::IsApproxArea(c) && list.ChildAt(1)->Kind() != kBigOp) Put(out, ",0");
    if (c == compute::kImplicitDiff && translator.ReferenceName()) {
        Put(out, ",");
        translator.ReferenceName()->WriteEngineInput(out, translator, dialect);
        Put(out, ")");
    }
    for (const auto& p : kTransforms)
        if (c == p[0]) expr_family::WriteTransformPair(out, static_cast<int>(p[1]), translator.PlaceholderNumber());
    if (compute::IsVectorCalculus(c)) {
        translator.NeedPackage(2);
        Put(out, "," + translator.OptionText());
    }
    if ((c == compute::kNewDefinition || c == compute::kResendDefinition) && translator.Flag().defineSuffix)
        engine_words::WriteEngineWord(out, translator.Manager() ? translator.Manager()->EngineKind() : 1, 11028);
}

}  // namespace

void EngineExprList::WriteSequence(const EngineExprNode& node, ByteBuffer& out, MathTranslator& translator, int dialect)
{
    if (node.Kind() != kNameList) {
        node.WriteEngineInput(out, translator, dialect);
        return;
    }
    for (unsigned i = 1; i <= node.ChildCount(); ++i) {
        if (i > 1) Put(out, ",");
        node.ChildAt(i)->WriteEngineInput(out, translator, dialect);
    }
}

namespace {

// The engine text a name is registered under.
std::string NameText(const EngineExprNode& node, MathTranslator& translator, int dialect)
{
    ByteBuffer text;
    if (node.Kind() == kScript) node.WritePlaceholderName(text, translator, dialect);
    else if (node.Kind() == kChar || node.Kind() == kFunction) node.WriteEngineInput(text, translator, dialect);
    return text.GetLength() ? std::string(text.GetData(), text.GetLength()) : std::string();
}

// A plot of user functions (numeric solutions): "ftp<number>,[" and for
// every second item the function applied to its variable, paired with the
// variable for kPlot2DODE.
bool WriteUserFunctions(const EngineExprList& list, ByteBuffer& out, MathTranslator& translator, int dialect)
{
    const std::int32_t c = translator.Command();
    const EngineExprNode& first = *list.ChildAt(1);
    const int number = EngineExprList::LookupFunctionNumber(first, translator, dialect);
    if (number == 0) {
        ShowAlert(AlertWarning, alertid::kNotAUserFunction);
        translator.SetFailed(true);
        return true;
    }
    char head[48];
    std::snprintf(head, sizeof head, "q%d", translator.PlaceholderNumber());
    const int value = EngineExprList::LookupNameValue(first, translator, dialect);
    std::string variable = head;
    if (value > 0 && value < 128) {
        variable += static_cast<char>(value);
    } else if (value >= 128) {
        char v[24];
        std::snprintf(v, sizeof v, "v%d", value);
        variable += v;
    }
    std::snprintf(head, sizeof head, "ftp%d,[", number);
    Put(out, head);
    for (unsigned i = 1; i <= list.ChildCount(); i += 2) {
        if (i > 1) Put(out, ",");
        if (c == compute::kPlot2DODE) Put(out, "[" + variable + ",");
        const EngineExprNode& item = *list.ChildAt(i);
        if (item.Kind() == kScript) {
            item.WritePlaceholderName(out, translator, dialect);
        } else {
            item.WriteEngineInput(out, translator, dialect);
            if (item.Kind() == kFunction) {
                if (out.GetLength()) out.SetLength(out.GetLength() - 1);
                Put(out, "ODE");
            }
        }
        Put(out, "(" + variable + ")");
        if (c == compute::kPlot2DODE) Put(out, "]");
    }
    Put(out, "]");
    return true;
}

}  // namespace

int EngineExprList::LookupFunctionNumber(const EngineExprNode& node, MathTranslator& translator, int dialect)
{
    EngineManager* manager = translator.Manager();
    const std::string name = NameText(node, translator, dialect);
    return manager && !name.empty() ? manager->DefinitionEngineValue(name.c_str()) : 0;
}

int EngineExprList::LookupNameValue(const EngineExprNode& node, MathTranslator& translator, int dialect)
{
    EngineManager* manager = translator.Manager();
    const std::string name = NameText(node, translator, dialect);
    return manager && !name.empty() ? manager->DefinitionValue(name.c_str(), static_cast<int>(name.size())) : 0;
}

namespace {

// The bracket syntax's command forms around the root list's items; a
// command without a form of its own writes its items as they are.
// Definitions and solving share the other engines' forms.
// The kind a bracket-syntax definition's value gives its name: a function
// (pending kind 1) of a vector 16, of a piecewise matrix 5, of another
// matrix 17; an integer 10, a bracket group 9 (2 when it holds a matrix),
// a matrix 2 (18 when it is a vector); 0 leaves the kind the reader found.
int BracketDefinitionKind(const EngineExprNode& value, int pending)
{
    if (pending == 1) {
        if (value.Kind() == kVector) return 16;
        if (value.Kind() == kMatrix) return static_cast<const EngineMatrixNode&>(value).IsPiecewise() ? 5 : 17;
        return 0;
    }
    if (value.Kind() == kNumber) return static_cast<const EngineNumberNode&>(value).IsInteger() ? 10 : 0;
    if (value.Kind() == kFence) return value.IsMatrix() ? 2 : 9;
    if (value.Kind() == kMatrix) return value.IsVector() ? 18 : 2;
    return 0;
}

// What follows the equations of a differential equation or a recurrence
// in the bracket syntax: the functions solved for with "ODE" and their
// variables in square brackets (not under kSolveODENumeric, whose solutions are named
// "sol" and the definitions counter); a recurrence's functions indexed by
// the plot variable, "n" without one.
void WriteBracketEquationTail(ByteBuffer& out, MathTranslator& translator)
{
    const int d = kDialectBracket;
    const std::int32_t c = translator.Command();
    const EngineExprList& dependents = translator.Dependents();
    EngineManager* manager = translator.Manager();
    auto writePlotVariable = [&]() {
        if (const EngineExprNode* variable = translator.RecurrenceVariable()) variable->WriteEngineInput(out, translator, d);
        else Put(out, "n");
    };
    auto writeVariables = [&](bool applied) {
        for (unsigned i = 1; i <= dependents.ChildCount(); ++i) {
            if (i > 1) Put(out, ",");
            const EngineExprNode& variable = *dependents.ChildAt(i);
            EngineExprList::WriteSequence(variable, out, translator, d);
            if (variable.Kind() == kChar) Put(out, "ODE");
            if (applied) {
                Put(out, "[");
                EngineExprList::WriteSequence(translator.Independents(), out, translator, d);
                Put(out, "]");
            }
        }
    };
    if (c == compute::kSolveRecursion) {
        Put(out, ",{");
        for (unsigned i = 1; i <= dependents.ChildCount(); ++i) {
            if (i > 1) Put(out, ",");
            dependents.ChildAt(i)->WriteEngineInput(out, translator, d);
            Put(out, "[");
            writePlotVariable();
            Put(out, "]");
        }
        Put(out, "},");
        writePlotVariable();
        return;
    }
    const bool numeric = c == compute::kSolveODENumeric;
    const bool braced = c == compute::kSolvePDE;
    const bool several = dependents.ChildCount() > 1;
    Put(out, several ? ",{" : ",");
    writeVariables(!numeric);
    Put(out, several ? "}," : ",");
    if (numeric) {
        Put(out, "{");
        writeVariables(false);
        Put(out, "}");
        const int counter = manager ? manager->DefinitionsCounter() + 1 : 1;
        if (manager) manager->SetDefinitionsCounter(counter);
        Put(out, ",sol" + std::to_string(counter) + ",{");
    } else if (braced) {
        Put(out, "{");
    }
    EngineExprList::WriteSequence(translator.Independents(), out, translator, d);
    if (numeric || braced) Put(out, "}");
    if (c == compute::kSolveODESeries) {
        Put(out, ",");
        if (const EngineExprNode* point = translator.AppliedArgument()) point->WriteEngineInput(out, translator, d);
        else Put(out, "0");
        Put(out, "," + std::to_string(manager ? manager->GetOption(9, nullptr) : 0));
    }
}

bool WriteBracketCommand(const EngineExprList& list, ByteBuffer& out, MathTranslator& translator)
{
    const int d = kDialectBracket;
    const std::int32_t c = translator.Command();
    const unsigned n = list.ChildCount();
    if (TwoMatricesInARow(list) || c == compute::kSolveRecursion || compute::IsSolveEquation(c) || c == compute::kConcatenate ||
        c == compute::kStack || c == compute::kNewDefinition || c == compute::kTranspose || c == compute::kHermitian ||
        c == compute::kMatrixReshape)
        translator.Flag().grouping = true;
    switch (c) {
    case compute::kNewDefinition:
        // The value's kind is recorded; the general writer writes the
        // definition, its head marking the pattern.
        if (n == 3 && !translator.Flag().splitRelations)
            if (EngineManager* manager = translator.Manager())
                if (const int kind = BracketDefinitionKind(*list.ChildAt(3), manager->PendingKind())) manager->SetPendingKind(kind);
        break;
    case compute::kPlot2DRect:
        // A relation split at a defined name: the name alone.
        if (translator.Flag().splitRelations) {
            if (EngineExprList::ClassifyName(*list.ChildAt(1), translator) == 0) ShowAlert(AlertWarning, alertid::kNotADefinedName);
            list.ChildAt(1)->WriteEngineInput(out, translator, d);
            return true;
        }
        break;
    case compute::kExtrema:
    case compute::kSimplexDual:
    case compute::kSimplexFeasible:
    case compute::kSimplexMaximize:
    case compute::kSimplexMinimize:
    case compute::kSimplexStandard: return WriteLeadingItem(list, out, translator, d);
    case compute::kUndefine: return WriteUndefine(list, translator);
    case compute::kPolyDivide:
        if (WriteDivision(list, out, translator, d)) return true;
        break;
    case compute::kSolveExact:
    case compute::kSolveInteger:
    case compute::kSolveNumeric:
        if (n == 4 && list.ChildAt(1)->IsMatrix() && list.ChildAt(4)->IsMatrix()) {
            // The solver's call replaces whatever was written before it.
            out = ByteBuffer();
            Put(out, "LinearSolve[");
            return WriteMatrixEquation(list, out, translator, d);
        }
        return WriteLeadingItem(list, out, translator, d);
    case compute::kExpand: {
        // A fraction of two whole numbers becomes a mixed number; anything
        // else is multiplied out, trigonometric functions included.
        const bool fraction = n == 1 && list.ChildAt(1)->Kind() == kFraction;
        Put(out, n == 1 && IsNumericFraction(*list.ChildAt(1)) ? "wyrmixnum[" : "Expand[");
        list.WriteItems(out, translator, d);
        Put(out, fraction ? "]" : ", Trig->True]");
        return true;
    }
    case compute::kImplicitDiff:
        // Implicit differentiation: D[ the items, the reference name.
        Put(out, "D[");
        list.WriteItems(out, translator, d);
        Put(out, ",");
        if (const EngineExprNode* reference = translator.ReferenceName()) reference->WriteEngineInput(out, translator, d);
        return true;
    default: break;
    }
    if (!translator.Dependents().IsEmpty()) {
        list.WriteItems(out, translator, d);
        WriteBracketEquationTail(out, translator);
        return true;
    }
    // The statistics of several items take them as one set.
    const bool set = ((c == compute::kMean || c == compute::kMedian || c == compute::kMode ||
                       InRange(c, compute::kStdDeviation, compute::kVariance)) &&
                      n > 1) ||
                     (c == compute::kQuantile && n > 3) || (c == compute::kMoment && n > 5);
    if (set) Put(out, "{");
    list.WriteItems(out, translator, d);
    if (set) Put(out, "}");
    return true;
}

}  // namespace

bool WriteCommandInput(const EngineExprList& list, ByteBuffer& out, MathTranslator& translator, int dialect)
{
    if (list.IsEmpty()) return false;
    const std::int32_t c = translator.Command();
    if (dialect == kDialectBracket) return WriteBracketCommand(list, out, translator);
    translator.Flag().listKind = kTopLevel;
    if (c == compute::kApproximateIntegral && list.ChildAt(1)->Kind() != kBigOp) {
        Put(out, "needarea");
        return true;
    }
    PrepareCommand(list, translator);
    if ((c == compute::kPlot2DODE || c == compute::kPlot2DODEPhase) && dialect != kDialectMupad)
        return WriteUserFunctions(list, out, translator, dialect);
    if (c == compute::kExtrema || compute::IsSimplex(c)) return WriteLeadingItem(list, out, translator, dialect);
    switch (c) {
    case compute::kImplicitDiff: Put(out, "diff("); break;
    case compute::kExpand: return WriteExpand(list, out, translator, dialect);
    case compute::kStatisticsPlot: {
        ByteBuffer items;
        list.WriteItems(items, translator, dialect);
        const std::string text = items.GetLength() ? std::string(items.GetData(), items.GetLength()) : std::string();
        Put(out, text + ");wyrstatplot(" + text);
        return true;
    }
    case compute::kNewDefinition:
        if (!translator.Flag().splitRelations) return WriteDefinition(list, out, translator, dialect);
        break;
    case compute::kUndefine: return WriteUndefine(list, translator);
    case compute::kPolyDivide:
        if (WriteDivision(list, out, translator, dialect)) return true;
        break;
    case compute::kSolveExact:
    case compute::kSolveInteger:
    case compute::kSolveNumeric:
        if (list.ChildCount() == 4 && list.ChildAt(1)->IsMatrix() && list.ChildAt(4)->IsMatrix())
            return WriteMatrixEquation(list, out, translator, dialect);
        if (c == compute::kSolveExact) return WriteSolve(list, out, translator, dialect);
        // The equations as a set; the engine finds the unknowns.
        Put(out, "{");
        list.WriteItems(out, translator, dialect);
        Put(out, "}");
        return true;
    default: break;
    }
    if (!WriteDifferentialEquation(list, out, translator, dialect)) list.WriteItems(out, translator, dialect);
    WriteTrailer(list, out, translator, dialect);
    return true;
}
