#include "ComputeContext.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "AppAlerts.h"
#include "CommandTarget.h"
#include "ComputeOperations.h"
#include "EngineManager.h"
#include "EngineNameTable.h"
#include "EngineRequest.h"
#include "MathTranslator.h"
#include "expr/DocMath.h"
#include "expr/EngineNodes.h"
#include "expr/TranslateSelection.h"
#include "expr/ResultText.h"
#include "ResIdTable.h"
#include "UnitNames.h"
#include "expr/EngineWords.h"
#include "expr/ExprHelpers.h"
#include "AlertIds.h"
#include "RequestCodes.h"

using namespace engine_expr;

namespace {

std::string SlotText(const EngineRequest& request, int index, std::size_t limit = std::string::npos)
{
    TextString text;
    if (!request.GetTextString(index, text)) return {};
    std::string s = text.str();
    return limit == std::string::npos ? s : s.substr(0, limit);
}

// The text between the first two "$" (the whole text without them).
std::string Between(const std::string& text)
{
    const std::size_t open = text.find('$');
    if (open == std::string::npos) return text;
    const std::size_t close = text.find('$', open + 1);
    return text.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
}

// The point and order of a power series from the dialog's text "$x-1$":
// "x=1,n" (a "-" marks the point, a "+" its negative), "x=0,n" without a
// point.
std::string SeriesPoint(const std::string& text, const EngineRequest& request)
{
    std::int32_t order = 0;
    request.GetInteger(5, order);
    std::string point = Between(text);
    bool marked = false;
    for (std::size_t i = 0; i < point.size() && !marked; ++i) {
        if (point[i] == '-') {
            point[i] = '=';
            marked = true;
        } else if (point[i] == '+') {
            point.replace(i, 1, "=-");
            marked = true;
        }
    }
    return point + (marked ? "" : "=0") + "," + std::to_string(order);
}

bool NoTemplate(std::int32_t command) { return command == compute::kExpand || compute::IsApproxArea(command) || compute::IsPlot(command); }

// A tree that is one integer (a sign before it allowed).
bool IsWholeInteger(const EngineExprList& tree)
{
    const auto& items = tree.Items();
    std::size_t at = 0;
    if (items.size() == 2 && items[0]->Kind() == kChar && static_cast<const EngineCharNode&>(*items[0]).Code() == u'-') at = 1;
    return items.size() == at + 1 && items[at]->Kind() == kNumber && static_cast<const EngineNumberNode&>(*items[at]).IsInteger();
}

// Letters of the tree that are names of unknowns.
void CollectUnknowns(const EngineExprNode& node, MathTranslator& translator, std::set<std::string>& names)
{
    if (node.Kind() == kChar || node.Kind() == kScript) {
        const auto& c = static_cast<const EngineCharNode&>(node);
        // A subscripted name is one unknown of its own.
        if (node.Kind() == kScript && static_cast<const EngineScriptNode&>(node).Subscript()) {
            if (c.IsLetter()) names.insert(WriteExpr(node, translator, kDialectTeX));
            return;
        }
        // Letters of any alphabet but pi, the constant.
        const bool registered = c.Code() < 0x80 && !translator.RegisteredName(std::string(1, static_cast<char>(c.Code()))).empty();
        if (c.IsLetter() && c.Code() != 0x03C0 && !registered) names.insert(std::to_string(static_cast<int>(c.Code())));
        if (node.Kind() == kChar) return;
    }
    if (node.Kind() == kFunction) {
        const auto& f = static_cast<const EngineFunctionNode&>(node);
        if (f.Code() == 0 && !f.HasArguments() && translator.RegisteredName(f.Name()).empty()) names.insert(f.Name());
    }
    if (node.Kind() == kBigOp) {
        // The bound variable is no unknown of the whole.
        std::set<std::string> inner;
        for (unsigned i = 1; i <= node.ChildCount(); ++i)
            if (i != 2 && node.ChildAt(i)) CollectUnknowns(*node.ChildAt(i), translator, inner);
        std::set<std::string> bound;
        if (node.ChildAt(2)) CollectUnknowns(*node.ChildAt(2), translator, bound);
        for (const std::string& n : inner)
            if (!bound.count(n)) names.insert(n);
        return;
    }
    for (unsigned i = 1; i <= node.ChildCount(); ++i)
        if (node.ChildAt(i)) CollectUnknowns(*node.ChildAt(i), translator, names);
}

// A comma-separated list of names only (letters, subscripted names,
// words): what a computation may be asked to solve for.
bool AreNames(const std::string& tex)
{
    std::unique_ptr<EngineExprList> list = ReadDocumentMath(tex);
    if (!list || list->IsEmpty()) return false;
    bool name = false;  // a name since the last comma
    for (const auto& item : list->Items()) {
        if (item->Kind() == kChar && static_cast<const EngineCharNode&>(*item).Code() == u',') {
            if (!name) return false;
            name = false;
            continue;
        }
        if (name) return false;
        switch (item->Kind()) {
        case kChar: name = static_cast<const EngineCharNode&>(*item).IsLetter(); break;
        case kScript:
            name = static_cast<const EngineScriptNode&>(*item).Subscript() && static_cast<const EngineCharNode&>(*item).IsLetter();
            break;
        case kFunction: {
            const auto& f = static_cast<const EngineFunctionNode&>(*item);
            name = f.Code() == 0 && !f.HasArguments();
            break;
        }
        default: return false;
        }
        if (!name) return false;
    }
    return name;
}

// The definitions of the units named in engine input, in the order they
// first appear: "[kmQU=1000*mQU,hQU=3600*sQU]". Unit choice tells the
// engine by them what each unit is in base units.
std::string UnitDefinitions(const std::string& named)
{
    std::string list;
    std::set<std::string> seen;
    for (std::size_t i = 0; i < named.size();) {
        if (!std::isalpha(static_cast<unsigned char>(named[i]))) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < named.size() && std::isalnum(static_cast<unsigned char>(named[end]))) ++end;
        const std::string word = named.substr(i, end - i);
        i = end;
        if (word.size() < 3 || word.compare(word.size() - 2, 2, "QU") != 0 || !seen.insert(word).second) continue;
        const int unit = LookupUnitCode(word.data(), static_cast<int>(word.size() - 2));
        const char* definition = unit ? engine_words::UnitDefinition(unit) : nullptr;
        if (!definition) continue;
        list += (list.empty() ? "" : ",") + word + "=" + definition;
    }
    return "[" + list + "]";
}

}  // namespace

void ComputeContext::PrepareTranslator(MathTranslator& translator, std::int32_t command) const
{
    translator.Reset(const_cast<ComputeContext*>(this));
    translator.SetCommand(command);
    translator.SetDocument(document_);
    translator.SetManager(manager_);
    // The document's imaginary unit: i, or j when the setting says so.
    const bool j = manager_->GetOption(5, nullptr) != 0;
    translator.Flag().iImaginary = !j;
    translator.Flag().jImaginary = j;
    translator.Flag().chain = chain_;
    // What the reading found about units holds for the writing.
    translator.SetUnitsFlag(units_);
    translator.SetTemperatureFlag(temperature_);
    for (const auto& d : dependents_) translator.Dependents().Append(d->Clone());
    for (const auto& v : independents_) {
        translator.Independents().Append(v->Clone());
        translator.AddVariable(*v);
    }
    if (variable_) translator.SetReferenceName(variable_->Clone());
}

ComputeContext::ComputeContext(const EngineRequest& request, EngineManager* manager)
    : manager_(manager ? manager : &EngineManager::Instance())
{
    code_ = request.Code();
    // The request's document keeps its names apart from other documents'.
    document_ = DocumentNumberOf(request.Context());
    if (!request.GetInteger(4, commandId_) || commandId_ == 0) {
        failed_ = true;
        return;
    }
    std::int32_t mode = 1;
    if (request.GetInteger(0, mode)) mode_ = mode;
    std::string source = SlotText(request, 3);
    const std::string six = SlotText(request, 6);
    if (commandId_ == compute::kRewrite) request.GetInteger(6, ints_[0]);
    switch (code_) {
    case 110:
        request.GetInteger(5, ints_[0]);
        request.GetInteger(6, ints_[1]);
        break;
    case 131:
        // The approximate area: the number of subintervals and, for an
        // expression without bounds of its own, the two bounds.
        request.GetInteger(5, ints_[0]);
        text1_ = SlotText(request, 6);
        text2_ = SlotText(request, 7);
        break;
    case 132:
        // The approximate integral brings its bounds: only the number of
        // subintervals (without it the rule had none and answered nothing).
        request.GetInteger(5, ints_[0]);
        break;
    case 133:
        // The substitution before the integral it changes.
        prepended_ = Between(six) + ",";
        break;
    case 135: appended_ = "," + SeriesPoint(six, request); break;
    case 136: {
        // The iterates of the dialog's expression from its start value:
        // the selection plays no part.
        std::int32_t count = 0;
        request.GetInteger(5, count);
        source = Between(source).substr(0, 99);
        if (!six.empty()) source += "," + six;
        source += "," + std::to_string(count);
        ownMathematics_ = true;
        break;
    }
    case 144: {
        // Extrema: the constraints (an empty set when none are asked
        // for), then the variables.
        std::int32_t constrained = 0;
        request.GetInteger(7, constrained);
        appended_ = std::string(constrained == 0 ? ",\\{\\}" : "") + ",\\{" + Between(six) + "\\}";
        break;
    }
    case 111: {
        std::int32_t n = 0;
        request.GetInteger(5, n);
        char head[32];
        std::snprintf(head, sizeof head, ",%d,", n);
        appended_ = head + six.substr(0, 32);
        break;
    }
    case 112: appended_ = "," + six.substr(0, 32); break;
    case 134:
    case 147: appended_ = "," + Between(six); break;
    case 139: appended_ = ",[" + Between(six) + "]"; break;
    case 143:
        // The unknowns to solve for: names only, sent as a set after the
        // equations (never read as one of them).
        if (!AreNames(Between(six))) {
            ShowAlert(AlertWarning, alertid::kVariableNotAName);
            failed_ = true;
            return;
        }
        appended_ = ",\\{" + Between(six) + "\\}";
        break;
    case 137: {
        // The variable must be one name.
        std::unique_ptr<EngineExprList> list = ReadDocumentMath(Between(six));
        if (!list || list->ChildCount() != 1 || (list->ChildAt(1)->Kind() != kChar && list->ChildAt(1)->Kind() != 18)) {
            ShowAlert(AlertWarning, alertid::kSelectionNotComputable);
            failed_ = true;
            return;
        }
        variable_ = list->ChildAt(1)->Clone();
        manager_->ClearPending();
        break;
    }
    case 138:
        // The variables of plots, from the dialog's own mathematics (the
        // selection plays no part): names only, or nothing changes.
        source = Between(source).substr(0, 31);
        if (commandId_ == compute::kVectorBasis && !AreNames(source)) {
            ShowAlert(AlertWarning, alertid::kVariableNotAName);
            failed_ = true;
            return;
        }
        ownMathematics_ = true;
        break;
    case 129:
        // A matrix the engine makes: the kind, the rows and columns and
        // (kinds 3 to 5) the fill typed in the dialog. The selection plays
        // no part: a selected matrix is replaced by the answer.
        request.GetInteger(5, fillKind_);
        request.GetInteger(1, fillRows_);
        request.GetInteger(9, fillColumns_);
        fill_ = Between(source);
        source.clear();
        ownMathematics_ = true;
        if (fillKind_ < 0 || fillKind_ > 5 || fillRows_ < 1 || fillColumns_ < 1 || (fillKind_ >= 3 && fill_.empty())) {
            ShowAlert(AlertWarning, alertid::kSelectionNotComputable);
            failed_ = true;
            return;
        }
        break;
    case 113: {
        // Random numbers: the distribution, how many, and its parameters
        // (numbers only: they are written into the engine's command). The
        // selection plays no part.
        request.GetInteger(3, fillKind_);
        request.GetInteger(5, fillRows_);
        text1_ = six;
        text2_ = SlotText(request, 7);
        source.clear();
        ownMathematics_ = true;
        auto number = [](const std::string& text) {
            char* end = nullptr;
            std::strtod(text.c_str(), &end);
            return !text.empty() && end && *end == '\0';
        };
        if (fillKind_ < 0 || fillKind_ > 11 || fillRows_ < 1 || !number(text1_) || (!text2_.empty() && !number(text2_))) {
            ShowAlert(AlertWarning, alertid::kSelectionNotComputable);
            failed_ = true;
            return;
        }
        if (text2_.empty()) text2_ = "0";
        break;
    }
    case 114: {
        // A random matrix: its rows, columns and kind, and the range of its
        // entries when the dialog kept one (the lower bound in the slot
        // that otherwise holds the selection, which plays no part).
        request.GetInteger(7, fillRows_);
        request.GetInteger(1, fillColumns_);
        request.GetInteger(5, fillKind_);
        text1_ = source;
        text2_ = six;
        source.clear();
        ownMathematics_ = true;
        auto number = [](const std::string& text) {
            char* end = nullptr;
            std::strtod(text.c_str(), &end);
            return !text.empty() && end && *end == '\0';
        };
        const bool ranged = !text1_.empty() || !text2_.empty();
        if (fillRows_ < 1 || fillColumns_ < 1 || fillKind_ < 1 || fillKind_ > 4 || (ranged && (!number(text1_) || !number(text2_)))) {
            ShowAlert(AlertWarning, alertid::kSelectionNotComputable);
            failed_ = true;
            return;
        }
        break;
    }
    case 142:
        text1_ = six;
        text2_ = SlotText(request, 7);
        break;
    case 164: {
        std::int32_t pending = 0;
        request.GetInteger(5, pending);
        manager_->SetPendingMode(pending);
        break;
    }
    default:
        if (compute::IsVectorCalculus(commandId_)) option_ = Between(six);
        break;
    }
    if (mode_ == 2) {
        // A reply text: a string, or a buffer behind a pointer.
        void* pointer = nullptr;
        if (source.empty() && request.GetPointer(3, pointer) && pointer) {
            const auto* buffer = static_cast<const ByteBuffer*>(pointer);
            if (buffer->GetLength()) source.assign(buffer->GetData(), buffer->GetLength());
        }
        if (!ReadReply(TextString(source.c_str()))) failed_ = true;
        return;
    }
    if (ownMathematics_) Translate(source);
    else if (!source.empty()) Translate(prepended_ + Between(source) + appended_);
}

ComputeContext::~ComputeContext() = default;

bool ComputeContext::SetText(const TextString& text)
{
    text_ = text;
    if (ownMathematics_) return tree_ != nullptr;
    return Translate(prepended_ + Between(text.str()) + appended_);
}

bool ComputeContext::Translate(const std::string& tex)
{
    variableCount_ = 0;
    units_ = false;
    temperature_ = true;
    tree_.reset();
    dependents_.clear();
    independents_.clear();
    std::unique_ptr<DocNode> selection = DocMathFromTeX(tex);
    if (!selection) return false;
    MathTranslator translator;
    PrepareTranslator(translator, commandId_);
    // The functions a differential equation is solved for are the names
    // its derivatives were taken of; their variable is the command's, else x.
    if (translator.IsRangeCommand() || commandId_ == compute::kSolvePDE) translator.AddVariable(EngineCharNode(u'x'));
    std::unique_ptr<DocNode> again = translator.IsRangeCommand() ? selection->Clone() : nullptr;
    SelectionTree tree = TranslateSelection(this, *selection, translator);
    if (tree.failed || !tree.root) return false;
    if (again && translator.FirstTarget()) {
        // Read once more with the functions solved for known, so that
        // their initial values, y(0) = 1, read as values of the function.
        MathTranslator second;
        PrepareTranslator(second, commandId_);
        second.AddVariable(EngineCharNode(u'x'));
        second.Dependents().Append(translator.FirstTarget()->Clone());
        SelectionTree reread = TranslateSelection(this, *again, second);
        if (!reread.failed && reread.root && second.FirstTarget()) tree = std::move(reread);
    }
    tree_ = std::move(tree.root);
    units_ = translator.UnitsFlag();
    temperature_ = translator.TemperatureFlag();
    if (const EngineExprNode* target = translator.FirstTarget()) {
        dependents_.push_back(target->Clone());
        for (unsigned i = 1; i <= translator.VariableCount(); ++i) independents_.push_back(translator.VariableAt(i)->Clone());
    }
    CountVariables();
    return tree_ != nullptr;
}

// The variables still to be chosen: a solve of fewer equations than
// unknowns must be told which to solve for.
void ComputeContext::CountVariables()
{
    if (commandId_ != compute::kSolveExact || !tree_) return;
    MathTranslator translator;
    PrepareTranslator(translator, 0);
    std::set<std::string> unknowns;
    if (const EngineExprNode* chosen = expr_family::ChosenUnknownSet(*tree_)) {
        // The author chose the unknowns: nothing more to ask, but each
        // must be a name the equations contain.
        EngineExprList equations(kTopLevel);
        for (unsigned i = 1; i + 2 <= tree_->ChildCount(); ++i) equations.Append(tree_->ChildAt(i)->Clone());
        CollectUnknowns(equations, translator, unknowns);
        std::set<std::string> names;
        CollectUnknowns(*chosen, translator, names);
        for (const std::string& name : names) {
            if (unknowns.count(name)) continue;
            // The names as the author typed them, without the set's braces.
            const EngineExprList* inside = static_cast<const EngineFenceNode*>(chosen)->Part(1);
            const std::string typed = WriteExpr(inside ? static_cast<const EngineExprNode&>(*inside) : *chosen, translator, kDialectTeX);
            ShowAlert(AlertWarning, alertid::kUnknownNotInEquations, typed.c_str());
            failed_ = true;
            tree_.reset();
            return;
        }
        return;
    }
    CollectUnknowns(*tree_, translator, unknowns);
    unsigned equations = 1;
    for (const auto& item : tree_->Items())
        if (item->Kind() == kChar && static_cast<EngineCharNode&>(*item).Code() == u',') ++equations;
    if (tree_->ChildCount() == 1 && tree_->ChildAt(1)->Kind() == kMatrix)
        equations = static_cast<EngineMatrixNode*>(tree_->ChildAt(1))->Rows();
    variableCount_ = unknowns.size() > equations ? static_cast<std::uint16_t>(unknowns.size()) : 0;
}

int ComputeContext::WriteCommand(int dialect, TextString& out)
{
    const int kind = manager_->EngineKind();
    const int d = dialect == 1 ? kDialectTeX : EngineKindToDialect(kind);
    const bool engineSyntax = d == kDialectMaple || d == kDialectMupad;
    out = TextString();
    if (code_ == 129 && commandId_ == compute::kFillMatrix && !failed_) return WriteMatrixFill(d, out);
    if (code_ == 114 && commandId_ == compute::kRandomMatrix && !failed_) return WriteRandomMatrix(d, out);
    if (code_ == 113 && commandId_ == compute::kRandomNumber && !failed_) {
        if (d != kDialectMaple && d != kDialectMupad) return 0;
        const std::string text = "wyrrandnum(" + std::to_string(fillKind_) + "," + std::to_string(fillRows_) + "," + text1_ + "," + text2_ +
                                 ")";
        out = TextString(text.c_str(), static_cast<int>(text.size()));
        return out.GetLength();
    }
    if (!tree_) return 0;
    if (commandId_ == compute::kSolvePDE) needVariables_ = false;
    if (variableCount_ && needVariables_) {
        out = TextString("needvars");
        return out.GetLength();
    }
    if (manager_->PendingMode() == 4) {
        out = TextString("needsubstatus");
        return out.GetLength();
    }
    MathTranslator translator;
    PrepareTranslator(translator, commandId_);
    if (engineSyntax) {
        // The plot variables with the document prefix after "[" and ",".
        const std::string prefix = DocumentPrefix(document_);
        engineVariables_.clear();
        for (char c : manager_->PlotVariables()) {
            engineVariables_ += c;
            if (c == '[' || c == ',') engineVariables_ += prefix;
        }
        translator.SetEngineVariables(engineVariables_);
    }
    if (engineSyntax && compute::IsVectorCalculus(commandId_)) {
        // The coordinates the operator works in: the command's argument,
        // else x, y, z.
        std::unique_ptr<EngineExprList> coordinates = ReadDocumentMath(option_.empty() ? "x,y,z" : option_);
        ByteBuffer names;
        if (coordinates) coordinates->WriteItems(names, translator, d);
        translator.SetOptionText("[" + std::string(names.GetData() ? names.GetData() : "", names.GetLength()) + "]");
    }
    if (commandId_ == compute::kVectorBasis && engineSyntax) {
        manager_->SetPlotVariables("[" + WriteExpr(*tree_, translator, d) + "]");
        return 0;
    }
    std::string text;
    std::string head;
    bool closing = false;
    if (engineSyntax && !NoTemplate(commandId_)) {
        const std::int32_t id = compute::IsCombine(commandId_) ? compute::kCombine : commandId_;
        if (ResIdTable* table = manager_->GetTemplateTable(true)) {
            char buffer[128];
            if (table->GetTextInto(static_cast<unsigned>(id), buffer, sizeof buffer) > 2 && commandId_ != compute::kNewDefinition) {
                head = std::string(buffer + 2) + "(";
                // Factoring an integer is factoring it into primes: the
                // polynomial factorisation leaves a number as it is.
                if (commandId_ == compute::kFactor && IsWholeInteger(*tree_)) head = "ifactor(";
                text += head;
                closing = true;
            }
        }
    }
    // A quantity with units is evaluated in base units and answered in
    // units the selection used: the engine gets the tree in both forms.
    // Temperatures alone are answered on the kelvin scale (their zero
    // points differ): no unit is offered to choose.
    pickUnit_ = units_ && (commandId_ == compute::kEvaluate || commandId_ == 0);
    const bool area = engineSyntax && compute::IsApproxArea(commandId_);
    if (area) text += "wyraprxarea(";
    if (engineSyntax && commandId_ == compute::kRewrite) text += std::to_string(ints_[0]) + ",";
    if (engineSyntax && pickUnit_) {
        text += "wyrpickunit(" + WriteExpr(*tree_, translator, d) + ",";
        translator.SetUnitsAsNames(true);
        const std::string named = WriteExpr(*tree_, translator, d);
        translator.SetUnitsAsNames(false);
        text += named + "," + (temperature_ ? std::string("[]") : UnitDefinitions(named)) + ")";
    } else {
        text += WriteExpr(*tree_, translator, d);
    }
    if (translator.Failed()) {
        // A failed translation sends nothing.
        failed_ = true;
        return 0;
    }
    if (text == (closing ? head : std::string()) + "needarea") {
        // No big operator to approximate: the view asks for one.
        out = TextString("needarea");
        return out.GetLength();
    }
    if (commandId_ == compute::kNewDefinition && d == kDialectTeX) {
        // The neutral form of a definition records it.
        manager_->RecordPending(document_, false);
    }
    if (area) {
        // Bounds the dialog gave (an integral with its own bounds brings
        // them), the number of subintervals and the rule.
        if (!text1_.empty() && !text2_.empty()) text += "," + text1_ + ".." + text2_;
        text += "," + std::to_string(ints_[0]) + "," + std::to_string(commandId_ - compute::kApproxAreaLeftSums + 1) + ")";
    }
    if (commandId_ == compute::kFitCurvePolynomial) {
        char tail[32];
        std::snprintf(tail, sizeof tail, ",%d,%d", ints_[0], ints_[1]);
        text += tail;
    }
    if (commandId_ == compute::kFitCurveLinear || commandId_ == compute::kFitCurveThroughOrigin)
        text += std::string(ints_[0] ? ",1," : ",0,") + (ints_[1] ? "1" : "0");
    if (closing) text += ")";
    if (d != kDialectTeX) {
        needs_.clear();
        for (int p = 1; p <= 36; ++p)
            if (translator.NeedsPackage(p)) needs_.push_back(p);
    }
    out = TextString(text.c_str(), static_cast<int>(text.size()));
    return out.GetLength();
}

int ComputeContext::WriteMatrixFill(int d, TextString& out)
{
    // The fill is mathematics of the document, written for the engine by
    // a computation of its own.
    std::string fill;
    if (fillKind_ >= 3) {
        EngineRequest request(req::ReqSendMathString, nullptr);
        request.SetInteger(4, compute::kFillMatrix);
        ComputeContext inner(request, manager_);
        inner.SetDocument(document_);
        TextString text;
        if (!inner.SetText(TextString(fill_.c_str())) || inner.WriteCommand(2, text) == 0) {
            failed_ = true;
            return 0;
        }
        fill = text.str();
    }
    const std::string size = std::to_string(fillRows_) + "," + std::to_string(fillColumns_);
    const std::string table = "{i," + std::to_string(fillRows_) + "},{j," + std::to_string(fillColumns_) + "}";
    std::string text;
    if (d == kDialectBracket) {
        switch (fillKind_) {
        case 0: text = "Table[0,{" + std::to_string(fillRows_) + "},{" + std::to_string(fillColumns_) + "}]"; break;
        case 1: text = "Table[Switch[i-j,0,1,_,0]," + table + "]"; break;
        case 2: text = "Table[Random[],{" + std::to_string(fillRows_) + "},{" + std::to_string(fillColumns_) + "}]"; break;
        case 3: text = "Table[Switch[j-i,1,1,0," + fill + ",_,0]," + table + "]"; break;
        case 4: text = "Array[" + fill + ",{" + size + "}]"; break;
        default: text = "wyrBand[{" + fill + "}," + size + "]"; break;
        }
    } else {
        const bool mupad = d == kDialectMupad;
        switch (fillKind_) {
        case 0: text = "wyrzmat(" + size + ")"; break;
        case 1: text = "wyrimat(" + size + ")"; break;
        case 2: text = mupad ? "linalg::randomMatrix(" + size + ",Dom::Integer)" : "randmatrix(" + size + ")"; break;
        case 3: text = "wyrJBmat(" + fill + "," + size + ")"; break;
        case 4: text = (mupad ? "LWXmatrix(" : "matrix(") + size + "," + fill + ")"; break;
        default: text = "wyrBand([" + fill + "]," + size + ")"; break;
        }
        if (needs_.empty()) needs_.push_back(2);
    }
    out = TextString(text.c_str(), static_cast<int>(text.size()));
    return out.GetLength();
}

int ComputeContext::WriteRandomMatrix(int d, TextString& out)
{
    // Whole entries between the bounds (compared and sent as whole
    // numbers), or within the engine's own range when none were kept.
    if (d != kDialectMaple && d != kDialectMupad) return 0;
    std::string range = "-99..99";
    if (!text1_.empty()) range = std::to_string(std::atoi(text1_.c_str())) + ".." + std::to_string(std::atoi(text2_.c_str()));
    const std::string text = "wyrrandmat(" + std::to_string(fillRows_) + "," + std::to_string(fillColumns_) + "," +
                             std::to_string(fillKind_) + "," + range + ")";
    if (needs_.empty()) needs_.push_back(2);
    out = TextString(text.c_str(), static_cast<int>(text.size()));
    return out.GetLength();
}

bool ComputeContext::ReadReply(const TextString& reply)
{
    MathTranslator translator;
    PrepareTranslator(translator, commandId_);
    // The reply is read in the running engine's dialect.
    const int dialect = manager_ ? EngineKindToDialect(manager_->EngineKind()) : kDialectMaple;
    tree_ = ReadEngineReply(reply.str(), translator, this, dialect);
    if (!tree_) {
        reply_ = TextString();
        return false;
    }
    const std::string tex = WriteExpr(*tree_, translator, kDialectTeX);
    reply_ = TextString(tex.c_str(), static_cast<int>(tex.size()));
    ByteBuffer sentence;
    WriteResultText(*tree_, sentence, translator);
    resultText_ = TextString(sentence.GetData() ? sentence.GetData() : "", static_cast<int>(sentence.GetLength()));
    chain_ = translator.Flag().chain;
    return true;
}

bool ComputeContext::ResultIsSentence() const { return HasResultPhrase(commandId_); }

TextString ComputeContext::Render(std::uint32_t modeWord) const
{
    if (modeWord & kRenderReplace) return reply_;
    // A command with a phrase of its own answers in a sentence after the
    // mathematics; the others continue it with "=".
    if (ResultIsSentence()) return resultText_;
    TextString text("=");
    text.Append(reply_);
    return text;
}
