// Function applications read from the document's mathematics and from
// engine replies.
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "ComputeOperations.h"
#include "AppAlerts.h"
#include "DocMath.h"
#include "EngineCharNode.h"
#include "EngineFunctionNode.h"
#include "EngineManager.h"
#include "EngineMatrixNode.h"
#include "EngineNumberNode.h"
#include "EngineScriptNode.h"
#include "EngineWords.h"
#include "ExprHelpers.h"
#include "MarkupText.h"
#include "MathTranslator.h"
#include "UnitNames.h"
#include "AlertIds.h"

using namespace engine_expr;
using namespace expr_family;

namespace {

// List roles of the function's parts.
constexpr int kBareArgument = kBareOperand;  // 44: an argument written without brackets
// The roles go to the EngineExprList constructor and come back from Kind(), which is how
// DropBrackets gives an unwrapped list the role it had before. Changing a number here changes what
// other users of these lists see.
constexpr int kPowerList = 29;
constexpr int kNormArgument = 47;
constexpr int kBarArgument = 48;
// Has the same value, 51, as kDistributionList below, so Kind() alone cannot tell an operand list
// from a distribution's argument or parameter list; the node's code has to decide.
constexpr int kOperandList = 51;
constexpr int kRangeList = 52;
constexpr int kModuloList = 49;
constexpr int kBarList = 50;

// 8142 and 8143 are the Laplace transform and its inverse, 8144 and 8145 the Fourier pair, 8155
// and 8156 the Fourier forms with subscript c and s; ReadNameApplication makes that choice.
bool IsTransform(int code) { return (code >= 8142 && code <= 8145) || code == 8155 || code == 8156; }

// A subscript on these codes is read as a range list (role 52) instead of a plain script list.
// 8024 and 8025 are also the codes ReadOperatorApplication gives to the infix signs for "or" and
// "and".
bool IsNary(int code) { return code == 8024 || code == 8025 || code == 8167; }

bool IsUnitCode(int code) { return code >= 20500 && code <= 23207; }
bool IsDistribution(int code) { return code >= 8089 && code <= 8127; }
// The argument and parameter lists of a distribution.
constexpr int kDistributionList = 51;

// A part of the range in IsUnitCode. These three count as units but leave the translator's
// temperature flag as it was, where another unit clears it.
bool IsTemperature(int code) { return code >= 21800 && code <= 21802; }

// The category decides how BuildFromDocument goes on: 0 reads a bracketed argument, 1 an argument
// that may stand without brackets, 2 reads none by itself. Option 4 of the manager turns 1 into 0,
// so a function normally read with a bare argument is then read like a bracketed one.
int StoredCategory(int code, MathTranslator& translator)
{
    int category = FunctionCategory(code);
    EngineManager* manager = translator.Manager();
    if (category == 1 && manager && manager->GetOption(4, nullptr) != 0) category = 0;
    return category;
}

// A part of a document construct read into a list of its own (a private
// position from 1).
std::unique_ptr<EngineExprList> ReadSubList(ComputeContext* context, DocNode* part, MathTranslator& translator, int role, int stop = 0)
{
    // A missing part and an empty part both give null, so callers can take a null list to mean
    // that the script or group held nothing.
    if (!part || part->ChildCount() == 0) return nullptr;
    auto list = std::make_unique<EngineExprList>(role);
    unsigned own = 1;
    list->BuildFromDocument(context, *part, own, translator, stop);
    return list;
}

// The list without the brackets of a single group; its role kept.
std::unique_ptr<EngineExprList> DropBrackets(std::unique_ptr<EngineExprList> list)
{
    // UnwrapGroup may hand back the group's own list, which carries another role. Its items are
    // then moved into a new list of the old role, so code that looks at Kind() sees no difference
    // between "(x)" and "x".
    if (!list) return list;
    const int role = list->Kind();
    std::unique_ptr<EngineExprList> content = UnwrapGroup(std::move(list), false);
    if (content->Kind() == role) return content;
    auto kept = std::make_unique<EngineExprList>(role);
    for (auto& item : content->Items()) kept->Append(std::move(item));
    return kept;
}

// Positions count from 1 and the list may be null. It tests just the item at the index, not that
// the list has a single item, so callers check ChildCount() themselves.
bool IsSingleChar(const EngineExprList* list, unsigned index, char16_t c)
{
    const EngineExprNode* node = list ? list->ChildAt(index) : nullptr;
    return node && node->Kind() == kChar && static_cast<const EngineCharNode*>(node)->GetChar() == c;
}

// "-1": the superscript that makes a function its inverse.
bool IsMinusOne(const EngineExprList* power)
{
    // Needs exactly two items, the sign and a number whose Maple text is "1". "-2" fails on the
    // text and "-n" on the kind, and both then stay ordinary powers.
    if (!power || power->ChildCount() != 2 || !IsSingleChar(power, 1, u'-')) return false;
    const EngineExprNode* one = power->ChildAt(2);
    if (!one || one->Kind() != kNumber) return false;
    ByteBuffer text;
    MathTranslator scratch;
    one->WriteEngineInput(text, scratch, kDialectMaple);
    return std::string(text.GetData() ? text.GetData() : "", text.GetLength()) == "1";
}

void ClearPendingDefinition(MathTranslator& translator)
{
    if (EngineManager* manager = translator.Manager()) {
        manager->SetPendingName(std::string());
        manager->SetPendingFlag(false);
        manager->SetPendingMode(0);
    }
}

// The registered kind of the node against the pending definition; the
// name being defined drops the pending definition.
int AskRegisteredKind(const EngineExprNode& node, MathTranslator& translator)
{
    // The pending name is copied, and with nothing pending a null pointer is passed instead of an
    // empty string. Kind 13 clears the pending name, flag and mode together, so calling this can
    // change the manager's state and is not a mere query.
    EngineManager* manager = translator.Manager();
    const std::string pending = manager ? manager->PendingName() : std::string();
    const int kind = node.RegisteredNameKind(translator, pending.empty() ? nullptr : pending.c_str());
    if (kind == 13 && !pending.empty()) ClearPendingDefinition(translator);
    return kind;
}

}  // namespace

void EngineFunctionNode::ReadFunctionCode(ComputeContext*, const DocNode& node, bool inverse, MathTranslator& translator)
{
    // A character node takes its character as the function code, with no name and category 0. This
    // branch returns before the inverse test at the end, so a power of -1 stays in power_.
    if (node.Kind() == docmath::kWord || node.Kind() == docmath::kSpecChar) {
        code_ = node.Char();
        if (code_ == 0xE300) code_ = 8049;
        else if (code_ == 0xE310) code_ = 8051;
        EngineManager* manager = translator.Manager();
        // Under option 7 these four letters become codes 8130 to 8133, the ones whose replies
        // ReadReplyPair splits into an order and an argument. Without the option they stay plain
        // letters.
        if (manager && manager->GetOption(7, nullptr) != 0) {
            switch (code_) {
            case u'J': code_ = 8132; break;
            case u'K': code_ = 8131; break;
            case u'I': code_ = 8130; break;
            case u'Y': code_ = 8133; break;
            default: break;
            }
        }
        engineName_.clear();
        category_ = 0;
        return;
    }
    if (node.Kind() != docmath::kFunction) return;
    const int object = node.Code();
    if (object == kFuncName || object == kLimFuncName || object == kUnitName) {
        const std::string name(node.Text().begin(), node.Text().end());
        int found = 0;
        if (object == kUnitName) {
            // The document's symbols spelled out as the unit table names
            // them; a name the table lacks stays a name of its own, kept
            // under the unit object's code so that it is written back as one.
            TextString converted(name.c_str());
            UnitSymbolsToNames(converted);
            found = LookupUnitCode(converted.c_str(), converted.GetLength());
            isUnit_ = true;
        }
        // The unit table comes first and the general word table is a fallback, so a unit name the
        // first lookup finds is not looked up a second time.
        if (found == 0) found = engine_words::FindEngineName(0, engine_words::kNoEngine, name.data(), name.size());
        if (IsTransform(found)) translator.SetTransformCode(found);
        // A unit code is accepted just for a unit object. A function that happens to share its
        // spelling with a unit is treated as not found and keeps its own name in the branch below.
        if (IsUnitCode(found) && object != kUnitName) found = 0;
        // A name that matches a constant (9000 to 9014) is also kept as a name. With the object's
        // code in code_, IsNameApplication() holds for function names and BuildFromDocument can
        // attach a bracket group; a unit object has category 2 too but takes no group.
        if (found == 0 || IsConstant(found)) {
            code_ = object;
            category_ = 2;
            engineName_ = name;
            if (object == kUnitName) {
                translator.SetUnitsFlag(true);
                translator.SetTemperatureFlag(false);
            }
            // The question is asked after code_ and engineName_ are set, because the node itself
            // is what gets looked up. An unregistered name met while the arguments flag is on
            // gives up its placeholder.
            const int kind = AskRegisteredKind(*this, translator);
            if (kind == 0 && translator.ArgumentsFlag()) usePlaceholder_ = false;
            return;
        }
        code_ = found;
        engineName_.clear();
        if (IsUnitCode(found)) {
            category_ = 2;
            translator.SetUnitsFlag(true);
            if (!IsTemperature(found)) translator.SetTemperatureFlag(false);
        } else {
            category_ = StoredCategory(found, translator);
        }
    } else {
        // Other function objects differ from the word table's codes by a fixed offset: a document
        // code of 63203 gives 63203 - 55191 = 8012, which is kExp.
        code_ = object - 55191;
        engineName_.clear();
        category_ = StoredCategory(code_, translator);
    }
    // Once the code is that of the inverse function, the superscript -1 is already expressed by
    // it, so the power is dropped; kept, it would invert a second time. A code without an inverse
    // leaves power_ alone.
    if (inverse && InverseCode(code_)) {
        code_ = InverseCode(code_);
        category_ = StoredCategory(code_, translator);
        power_.reset();
    }
}

// The steps depend on one another: the superscript is read before the code, since -1 can change
// the code; the code before the subscript, since it selects the list's role; and the category
// before the argument, since it selects the stop. The position counts from 1 and is moved past
// what was read. With no node at the position the answer is 1 and nothing changes.
int EngineFunctionNode::BuildFromDocument(ComputeContext* context, DocNode& list, unsigned& position, MathTranslator& translator, int stop)
{
    DocNode* node = list.ChildAt(position);
    if (!node) return 1;
    const char16_t c = DocCharCode(node);
    // An operator after its left operand (which TakeOperand put first).
    if (argument_ && (c == u'\u00D7' || c == u'\u22C5' || c == u'!' || c == u'\u2227' || c == u'\u2228' || c == u'\u2218')) {
        std::unique_ptr<EngineExprNode> left = argument_->TakeAt(1);
        argument_.reset();
        // The position still points at the operator, because ReadOperatorApplication reads that
        // character again to choose the code and steps over it itself.
        return ReadOperatorApplication(context, list, position, translator, std::move(left));
    }
    const bool isFence = node->Kind() == docmath::kFence;
    const bool isBar = c == u'|';
    const bool isNorm = c == u'\u2016';
    const bool isNabla = c == u'\u2207';
    int result = 0;

    // The matrix reader gets the outer list and position and moves the position on itself, so this
    // branch comes before the general increment below. As with a norm written as a fence, the
    // subscript goes into operand2_ and not into subscript_.
    if (node->Kind() == docmath::kMatrix && node->Code() == docmath::kNormMatrix) {
        code_ = kNorm;
        category_ = 0;
        engineName_.clear();
        argument_ = std::make_unique<EngineExprList>(kNormArgument);
        auto matrix = std::make_unique<EngineMatrixNode>(node->Rows(), node->Columns());
        result = matrix->BuildFromDocument(context, list, position, translator, 0);
        argument_->Append(std::move(matrix));
        DocNode* script = list.ChildAt(position);
        if (script && script->Kind() == docmath::kScript) {
            ++position;
            operand2_ = ReadSubList(context, script->Part(1), translator, kOperandList);
            power_ = ReadSubList(context, script->Part(2), translator, kPowerList);
        }
        return result;
    }
    ++position;

    if (isBar) {
        code_ = kAbs;
        engineName_.clear();
        argument_ = std::make_unique<EngineExprList>(kBarArgument);
        // The content is read up to the closing bar, and the increment after it passes the bar.
        // The double bar below works the same way with a stop of its own, so a single bar and a
        // double bar end different lists.
        result = argument_->BuildFromDocument(context, list, position, translator, 11);
        ++position;
    } else if (isNorm) {
        code_ = kNorm;
        engineName_.clear();
        argument_ = std::make_unique<EngineExprList>(kNormArgument);
        result = argument_->BuildFromDocument(context, list, position, translator, 9);
        ++position;
    } else if (isNabla) {
        // Nabla alone is 11012; followed by a cross it is 11010, by a dot 11011, and with
        // superscript 2 it is 11033. The sign or script that made the choice is stepped over, so
        // the 2 is not read again as a power.
        code_ = 11012;
        engineName_.clear();
        category_ = 0;
        const char16_t after = DocCharCode(list.ChildAt(position));
        if (after == u'\u00D7' || after == u'\u22C5') {
            code_ = after == u'\u00D7' ? 11010 : 11011;
            ++position;
        } else if (DocNode* script = list.ChildAt(position); script && script->Kind() == docmath::kScript && script->Part(2) &&
                                                             script->Part(2)->ChildCount() &&
                                                             DocCharCode(script->Part(2)->ChildAt(1)) == u'2') {
            code_ = 11033;
            ++position;
        }
    }

    // Scripts: the function's own or those of a SCRIPT after it.
    DocNode* sub = nullptr;
    DocNode* super = nullptr;
    // A function object carries its scripts as parts of its own; other nodes are followed by a
    // separate script node, which is consumed here. After a closing bar or double bar the script
    // stays at the position, for the caller to read.
    if (node->Kind() == docmath::kFunction && node->PartCount() > 0) {
        sub = node->Part(1);
        super = node->Part(2);
    } else if (DocNode* script = list.ChildAt(position); script && script->Kind() == docmath::kScript && !isBar && !isNorm) {
        sub = script->Part(1);
        super = script->Part(2);
        ++position;
    }
    if (super && super->ChildCount()) {
        // The order mark is looked for in a copy, so the superscript is still whole for
        // ReadSubList when it proves to be a power. An order of 2 is stored as the text "2" in
        // order_, and power_ stays null.
        DocNode copy(*super);
        bool counted = false;
        const int order = ReadOrderMark(copy, counted);
        if (order >= 1) order_ = std::to_string(order);
        else power_ = ReadSubList(context, super, translator, kPowerList);
    }
    const bool inverse = IsMinusOne(power_.get());
    // Nabla, fences and bars get their codes in this method; the rest take theirs from the node,
    // and the inverse mark must be known by now.
    if (!isNabla && !isFence && !isNorm && !isBar) ReadFunctionCode(context, *node, inverse, translator);
    if (sub && sub->ChildCount()) {
        if (isFence || isNorm) operand2_ = ReadSubList(context, sub, translator, kOperandList);
        else subscript_ = ReadSubList(context, sub, translator, IsNary(code_) ? kRangeList : kScriptList);
    }
    if (isFence) {
        // A fence closed by a double bar: a norm.
        code_ = kNorm;
        engineName_.clear();
        category_ = 0;
        argument_ = ReadSubList(context, node->ContentList(), translator, kNormArgument, 9);
        return result;
    }
    if (isNorm || isBar) return result;
    if (IsDistribution(code_) && position <= list.ChildCount()) return ReadDistributionArgs(context, list, position, translator);

    // For category 1 the caller's stops 1, 3 and 8 are handed on to the argument, so a bare
    // argument ends where the enclosing expression does. A bracketed function uses stop 7 whatever
    // the caller passed.
    if (category_ < 2) {
        int argumentStop = stop == 1 ? 1 : 0;
        // The iterates command reads a category 0 function as if its argument could be bare. The
        // change stays in category_ after the argument has been read.
        if (translator.Command() == compute::kIterates && category_ == 0) category_ = 1;
        int role = kArguments;
        if (category_ == 1) {
            role = kBareArgument;
            if (stop == 8 || stop == 3) argumentStop = stop;
        } else if (isNabla) {
            role = kNormArgument;
        } else {
            argumentStop = 7;
        }
        if (position <= list.ChildCount()) {
            argument_ = std::make_unique<EngineExprList>(role);
            result = argument_->BuildFromDocument(context, list, position, translator, argumentStop);
        }
    }
    if (category_ == 2 && IsNameApplication() && !argument_) {
        // A document name applied to the bracket group after it.
        DocNode* group = list.ChildAt(position);
        // Round brackets alone make an application; a name before another kind of group is left
        // without an argument, and the group stays in the list.
        if (group && group->Kind() == docmath::kFence && group->Left() == docmath::kDelimParen) {
            // Read whole (an argument list reads a single item), then
            // kept as the argument list.
            if (auto content = ReadSubList(context, group->ContentList(), translator, kDecorContent)) {
                argument_ = std::make_unique<EngineExprList>(kArguments);
                for (auto& item : content->Items()) argument_->Append(std::move(item));
            }
            // Reached for an empty group too: "f()" is passed over and leaves argument_ null.
            // Category 0 records that the name is now an applied function.
            category_ = 0;
            ++position;
            result = 0;
        }
    }
    // An empty list becomes null, because HasArguments() tests the pointer and not the number of
    // items.
    if (argument_ && argument_->IsEmpty()) argument_.reset();
    // Under a plot command a function without an argument turns the arguments flag off. Names read
    // later test that flag when they decide whether to give up their placeholder.
    if (translator.UnderPlotCommand() && !argument_ && !IsUnitCode(code_)) translator.SetArgumentsFlag(false);
    // The outer brackets are removed just when the argument reader answered non-zero. The branch
    // for a named function sets the result to 0, so the items it moved over are kept as they are.
    if (argument_ && result != 0) argument_ = DropBrackets(std::move(argument_));
    return result;
}

// A distribution's value: the argument, ";" and the parameters, in a
// bracket group or between bracket characters.
int EngineFunctionNode::ReadDistributionArgs(ComputeContext* context, DocNode& list, unsigned& position, MathTranslator& translator)
{
    argument_ = std::make_unique<EngineExprList>(kDistributionList);
    operand2_ = std::make_unique<EngineExprList>(kDistributionList);
    DocNode* at = list.ChildAt(position);
    if (at->Kind() == docmath::kFence) {
        DocNode* content = at->ContentList();
        unsigned own = 1;
        if (content && content->ChildCount()) {
            // Stop 17 leaves the private position on the ";". For "x; m, s" that is item 2 of 5,
            // so reading resumes at item 3. If the ";" is the last item, the test fails and there
            // are no parameters.
            argument_->BuildFromDocument(context, *content, own, translator, 17);
            if (own < content->ChildCount()) {
                ++own;  // the ";"
                operand2_->BuildFromDocument(context, *content, own, translator, 0);
            }
        }
    } else {
        ++position;  // the opening bracket
        argument_->BuildFromDocument(context, list, position, translator, 17);
        const DocNode* next = list.ChildAt(position);
        // A closing bracket straight after the argument means there are no parameters. Otherwise
        // the item here is the separator; it is skipped and the parameters are read with stop 1,
        // leaving the position on the closing bracket.
        if (next && DocCharCode(next) != u')') {
            ++position;
            operand2_->BuildFromDocument(context, list, position, translator, 1);
        }
    }
    ++position;  // the group, or the closing bracket
    if (argument_->IsEmpty()) argument_.reset();
    if (operand2_->IsEmpty()) operand2_.reset();
    return 0;
}

// The position must be on the operator character, whose value chooses the code; a character not
// listed counts as composition. The left operand becomes the first argument and may be null, in
// which case the argument list starts out empty.
int EngineFunctionNode::ReadOperatorApplication(ComputeContext* context, DocNode& list, unsigned& position, MathTranslator& translator,
                                                std::unique_ptr<EngineExprNode> left)
{
    const char16_t c = DocCharCode(list.ChildAt(position));
    switch (c) {
    case u'\u00D7': code_ = 11013; break;
    case u'\u22C5': code_ = 11014; break;
    case u'!': code_ = kFactorial; break;
    case u'\u2227': code_ = 8025; break;
    case u'\u2228': code_ = 8024; break;
    default: code_ = kComposition; break;
    }
    engineName_.clear();
    category_ = 0;
    const bool product = code_ == 11013 || code_ == 11014;
    argument_ = std::make_unique<EngineExprList>(product ? kNormArgument : kArguments);
    if (left) argument_->Append(std::move(left));
    ++position;
    // Factorial has nothing to its right, so it ends here with operand2_ null and its operand's
    // brackets kept. The other operators drop the brackets on both sides.
    if (code_ == kFactorial) return 0;
    operand2_ = std::make_unique<EngineExprList>(product ? kNormArgument : kOperandList);
    const int result = operand2_->BuildFromDocument(context, list, position, translator, 7);
    argument_ = DropBrackets(std::move(argument_));
    operand2_ = DropBrackets(std::move(operand2_));
    return result;
}

int EngineFunctionNode::ReadModulo(ComputeContext* context, DocNode& list, unsigned& position, MathTranslator& translator,
                                   EngineExprList& owner, unsigned first)
{
    code_ = kMod;
    engineName_.clear();
    category_ = 0;
    ++position;
    // The left side is taken back from the owner, last item first, and put in at the front, which
    // keeps the order. With five items and first = 3, items 5, 4 and 3 move over, argument_ holds
    // 3, 4, 5 and the owner keeps 1 and 2. If first is 0 nothing moves.
    argument_ = std::make_unique<EngineExprList>(kModuloList);
    while (owner.ChildCount() >= first && first >= 1) argument_->InsertAt(1, owner.TakeAt(owner.ChildCount()));
    argument_ = DropBrackets(std::move(argument_));
    operand2_ = std::make_unique<EngineExprList>(kModuloList);
    // The modulus is the rest of the list, read with stop 0, and unlike the left side it keeps its
    // brackets.
    return operand2_->BuildFromDocument(context, list, position, translator, 0);
}

// The expression's items become argument_, the script's lower part operand2_ and its upper part
// power_. Without a script after the bar the method returns with no limits. A limit that is a bare
// value is completed to an equation with the expression's variable.
int EngineFunctionNode::ReadEvaluationBar(ComputeContext* context, DocNode& list, unsigned& position, MathTranslator& translator,
                                          std::unique_ptr<EngineExprList> expression)
{
    code_ = kSubstitution;
    engineName_.clear();
    category_ = 0;
    argument_ = std::make_unique<EngineExprList>(kBarList);
    if (expression)
        for (auto& item : expression->Items()) argument_->Append(std::move(item));
    if (DocCharCode(list.ChildAt(position)) == u'|') ++position;
    argument_ = DropBrackets(std::move(argument_));
    DocNode* script = list.ChildAt(position);
    if (!script || script->Kind() != docmath::kScript) return 0;
    operand2_ = ReadSubList(context, script->Part(1), translator, kBarList);
    power_ = ReadSubList(context, script->Part(2), translator, kPowerList);
    // A limit of one item, such as 0, or a minus sign with one item, such as -1, names no variable
    // and needs one put in front. "x=0" has three items and is left as written, and so is a lower
    // limit that is a single bracket group.
    auto needsVariable = [](const EngineExprList* limit, bool lower) {
        if (!limit) return false;
        if (limit->ChildCount() == 1) return !(lower && limit->ChildAt(1)->Kind() == kFence);
        return limit->ChildCount() == 2 && IsSingleChar(limit, 1, u'-');
    };
    const bool lowerNeeds = needsVariable(operand2_.get(), true);
    const bool upperNeeds = needsVariable(power_.get(), false);
    if (lowerNeeds || upperNeeds) {
        // The search runs on the expression after its brackets were dropped. If it has no variable
        // the user is warned and the limits stay as they were read.
        const EngineExprNode* variable = argument_->FindVariable(context, translator, nullptr);
        if (!variable) {
            ShowAlert(AlertWarning, alertid::kSelectionNotComputable);
        } else {
            for (EngineExprList* limit : {lowerNeeds ? operand2_.get() : nullptr, upperNeeds ? power_.get() : nullptr}) {
                if (!limit) continue;
                std::unique_ptr<EngineExprNode> copy = variable->Clone();
                // The variable may have been found with a power on it; for x^2 the limit has to
                // read "x=0" and not "x^2=0". The change is made on the clone, so the expression
                // keeps its power.
                if (copy->Kind() == kScript) static_cast<EngineScriptNode&>(*copy).SetSuperscript(nullptr);
                // The two insertions at the front run in reverse order: 0 becomes "=0" and then
                // "x=0".
                limit->InsertAt(1, std::make_unique<EngineCharNode>(u'='));
                limit->InsertAt(1, std::move(copy));
            }
        }
    }
    ++position;
    return 0;
}

// The name's Maple text becomes engineName_ and its TeX text texName_, after scripts that belong
// to the application were taken off it. Then come the code, the registered kind and last the
// argument, whose reading depends on the translator's transform code. A null name changes nothing
// and answers 0.
int EngineFunctionNode::ReadNameApplication(ComputeContext* context, DocNode& list, unsigned& position, MathTranslator& translator,
                                            std::unique_ptr<EngineExprNode> name, bool variableApply, bool evalAt)
{
    if (!name) return 0;
    appliedVariable_ = variableApply;
    const int kind = name->Kind();
    // For a scripted name the cast relies on EngineScriptNode being derived from EngineCharNode,
    // so that its base letter can be read the same way as a plain letter's.
    const char16_t ch = kind == kChar || kind == kScript ? static_cast<EngineCharNode&>(*name).GetChar() : 0;
    const bool isLaplace = ch == 0x2112;
    const bool isFourier = ch == 0x2131;
    const int command = translator.Command();
    const bool recurrence = compute::IsSolveRecursion(command);
    EngineManager* manager = translator.Manager();
    bool inverse = false;
    char16_t fourierKind = 0;
    ByteBuffer engineText;
    ByteBuffer texText;
    if (kind == kScript) {
        auto& script = static_cast<EngineScriptNode&>(*name);
        // In a plain application the primes become this node's derivative order and leave the
        // name, so f'(x) is f with an order. When variableApply or evalAt is set they stay on the
        // script and go into the written name.
        if (!variableApply && !evalAt && !script.Prime().empty()) {
            order_ = script.Prime();
            script.SetPrime(std::string());
        }
        power_ = script.TakeSuperscript();
        if (IsMinusOne(power_.get())) {
            power_.reset();
            inverse = true;
        }
        // For a recurrence the index is the argument: a with subscript n is handled as a applied
        // to n. argument_ is then set already, so nothing is read from the list further down.
        if (recurrence) {
            if (std::unique_ptr<EngineExprList> index = script.TakeSubscript()) {
                argument_ = std::make_unique<EngineExprList>(kArguments);
                for (auto& item : index->Items()) argument_->Append(std::move(item));
            }
        }
        if (manager && manager->PendingMode() == 4) manager->SetPendingMode(1);
        // Subscript c or s on the script F selects the cosine or sine form and is removed, since
        // the code now says it. Another subscript stays in subscript_.
        if (isFourier) {
            subscript_ = script.TakeSubscript();
            if (subscript_ && subscript_->ChildCount() == 1 &&
                (IsSingleChar(subscript_.get(), 1, u'c') || IsSingleChar(subscript_.get(), 1, u's'))) {
                fourierKind = static_cast<const EngineCharNode*>(subscript_->ChildAt(1))->GetChar();
                subscript_.reset();
            }
        }
        // Written after the power, primes and index were taken off, so the same base name results
        // whatever scripts this use carried. ReadReplyName recognises the suffixes added here and
        // below and cuts them off when the name comes back.
        script.WriteEngineInput(engineText, translator, kDialectMaple);
        if (recurrence) engineText.AppendText("REC");
        script.WriteEngineInput(texText, translator, kDialectTeX);
    } else if (kind == kChar) {
        name->WriteEngineInput(engineText, translator, kDialectMaple);
        name->WriteEngineInput(texText, translator, kDialectTeX);
        if (variableApply) engineText.AppendText("ODE");
    } else if (kind == kFunction) {
        // An application node used as a name hands over its finished names, code, order and power.
        // No text is written for it, and the assignment from the text buffers below skips this
        // kind so as not to overwrite them.
        auto& function = static_cast<EngineFunctionNode&>(*name);
        power_ = std::move(function.power_);
        engineName_ = function.engineName_;
        texName_ = function.texName_;
        order_ = function.order_;
        code_ = function.code_;
        usePlaceholder_ = function.usePlaceholder_;
    }
    if (evalAt) engineText.AppendText("DIM");
    if (isLaplace || isFourier) {
        // With a -1 on the F the code is 8145 whichever of c and s was given. The translator is
        // told at once, because the argument read below is to see which transform it stands in.
        code_ = isLaplace ? (inverse ? 8143 : 8142) : inverse ? 8145 : fourierKind == u'c' ? 8155 : fourierKind == u's' ? 8156 : 8144;
        translator.SetTransformCode(code_);
    } else if (kind != kFunction) {
        engineName_.assign(engineText.GetData() ? engineText.GetData() : "", engineText.GetLength());
        texName_.assign(texText.GetData() ? texText.GetData() : "", texText.GetLength());
    }
    category_ = code_ ? StoredCategory(code_, translator) : 0;
    // Category 2 marks something that takes no argument by itself; this name is being applied, so
    // it becomes category 0 like other bracketed functions.
    if (category_ == 2) category_ = 0;
    // The question goes to the name node, not to this one, after its scripts were taken off. It
    // can also clear the pending definition, so it is asked once and the answer is reused.
    const int registered = AskRegisteredKind(*name, translator);
    if (command != compute::kNewDefinition && registered == 16) valueShape_ = 8995;
    else if (command != compute::kNewDefinition && registered == 17) valueShape_ = 8994;
    if (registered == 11 && translator.ArgumentsFlag()) usePlaceholder_ = false;
    int result = 0;
    if (!argument_) {
        argument_ = std::make_unique<EngineExprList>(kArguments);
        // With evalAt nothing is read from the document; the list stays empty until the reference
        // name is cloned into it below.
        if (!evalAt) {
            result = argument_->BuildFromDocument(context, list, position, translator, 0);
            if (result != 0) argument_ = DropBrackets(std::move(argument_));
        }
        if (IsTransform(code_)) {
            // The transformed function's own variables.
            for (auto& item : argument_->Items()) {
                // Stops at the first comma: in a transform of "f, t, s" the item f gets the flag,
                // while t and s do not.
                if (IsCommaNode(item.get())) break;
                item->SetVariableFlag(1);
            }
        }
    }
    // The transform applies to its own argument alone. Left set, the code would make later
    // applications look as if they were inside the transform.
    translator.SetTransformCode(0);
    // A name that depends on the reference name is applied to it.
    if (evalAt && argument_ && argument_->IsEmpty() && translator.ReferenceName())
        argument_->InsertAt(1, translator.ReferenceName()->Clone());
    // An application made with evalAt keeps even an empty list, so HasArguments() still answers
    // true for it.
    if (argument_ && argument_->IsEmpty() && !evalAt) argument_.reset();
    return result;
}

// ---- Replies ----

int EngineFunctionNode::ReadReplyName(char* text, std::size_t& position, std::size_t end, MathTranslator& translator, int code,
                                      bool& dropArguments, bool& recurrence, bool bracket, int* kind)
{
    // Takes letters, digits and underscores and moves the position past them; the word may be
    // empty. The cast is needed because std::isalnum is undefined for negative char values.
    auto run = [&]() {
        std::size_t stop = position;
        while (stop < end && (std::isalnum(static_cast<unsigned char>(text[stop])) || text[stop] == '_')) ++stop;
        std::string word(text + position, stop - position);
        position = stop;
        return word;
    };
    const int engineKind = bracket                ? engine_words::kBracket
                           : translator.Manager() ? translator.Manager()->EngineKind()
                                                  : engine_words::kMaple;
    if (code == 8997 || code == 8998) {
        engineName_ = run();
        // The engine's own words are tried before the general table. An engine kind of 0 is taken
        // as Maple here and in the lookup by code below.
        int found = engine_words::FindEngineName(1, engineKind ? engineKind : engine_words::kMaple, engineName_.data(), engineName_.size());
        if (!found) found = engine_words::FindEngineName(0, engine_words::kNoEngine, engineName_.data(), engineName_.size());
        if (found) {
            code_ = found;
        } else if (engineName_.size() >= 4 && !bracket) {
            // Four characters at least, so that a name is left after the cut: "fQLF" becomes "f"
            // with kLimFuncName, "fQVF" becomes "f" with kFuncName. This restores which of the two
            // document objects the name came from.
            const std::string tail = engineName_.substr(engineName_.size() - 3);
            if (tail == "QLF" || tail == "QVF") {
                engineName_.resize(engineName_.size() - 3);
                code_ = tail == "QLF" ? kLimFuncName : kFuncName;
                if (translator.Command() == compute::kImplicitDiff) dropArguments = true;
            }
        }
    } else if (code == 8996) {
        const std::string word = run();
        // The word is translated back into the document's name. A single character becomes the
        // code itself, so "f" gives 102 and no name; a longer one is kept as TeX text, with code 0
        // if it starts with a backslash.
        const std::string document = translator.DocumentName(word);
        if (document.size() == 1 && !bracket) {
            code_ = static_cast<unsigned char>(document[0]);
            engineName_.clear();
        } else {
            texName_ = document;
            engineName_.clear();
            if (!texName_.empty() && texName_[0] == '\\') code_ = 0;
        }
    } else if (bracket && engine_words::LookupEngineName(1, engine_words::kBracket, code)) {
        // The bracket syntax's word is not kept: the node writes the word
        // of the dialect it is written in.
        engineName_.clear();
    } else if (const char* word = engine_words::LookupEngineName(1, engineKind ? engineKind : engine_words::kMaple, code)) {
        if (engineName_.empty() || code_ == code) engineName_ = word;
    }
    // Asked before the suffixes are cut, so the manager sees the name as the reply spells it. Just
    // the bracket reader passes `kind`, and it uses the answer to tell an index from an argument.
    if (kind && translator.Manager() && !engineName_.empty())
        *kind = translator.Manager()->LookupName(engineName_.data(), static_cast<int>(engineName_.size()), translator.Document());
    // Suffixes the editor gave the name when it sent it.
    if (engineName_.size() >= 4) {
        const std::string tail = engineName_.substr(engineName_.size() - 3);
        if (tail == "DIM" || tail == "ODE" || tail == "REC") {
            engineName_.resize(engineName_.size() - 3);
            // DIM was added to names sent with evalAt, whose argument was supplied by the reader
            // and not by the document, so the reply's argument is read but not kept. REC makes
            // ReadMapleArgs turn the argument back into a subscript.
            if (tail == "DIM") dropArguments = true;
            recurrence = tail == "REC";
            // For "v945p2DIM" the cut leaves "v945p2"; the number stops at the "p", so the code is
            // 945 and the text after it, "2", is the derivative order. The bracket syntax adds
            // that number to an order already present, the others replace it.
            const int character = engineName_.size() >= 2 && engineName_[0] == 'v' ? std::atoi(engineName_.c_str() + 1) : 0;
            if (character > 0 && character < 0x10000) {
                // A character name: "v", its code, "p" and the order.
                const std::size_t p = engineName_.find('p');
                code_ = character;
                if (p != std::string::npos && bracket) AddToOrder(std::atoi(engineName_.c_str() + p + 1));
                else if (p != std::string::npos) order_ = engineName_.substr(p + 1);
                if (translator.Command() != compute::kNewDefinition || !bracket) engineName_.clear();
            } else if ((bracket || (code_ != kFuncName && code_ != kLimFuncName)) && !engineName_.empty()) {
                code_ = static_cast<unsigned char>(engineName_[0]);
                if (translator.Command() != compute::kNewDefinition) engineName_.clear();
            }
            category_ = 0;
        }
    }
    return 0;
}

// The parser gives the code it found for the name (8996-8998 for names
// the reader looks up, 10003 for a bracket-syntax derivative); a node made
// for a one-letter name or a character name carries its code already.
int EngineFunctionNode::TakeReplyCode(int code, MathTranslator& translator)
{
    // Code 0 from the parser means the node's own code. A node that already has a code keeps it
    // unless the parser reports one of the lookup codes, while the returned value tells the caller
    // how the name is to be read. The category follows code_, not the returned value.
    if (code == 0) code = code_;
    if (code_ == 0 || code == 8996 || code == 8997 || code == 8998 || code == 10003) code_ = code;
    category_ = StoredCategory(code_, translator);
    return code;
}

// The parts are taken in the order a reply writes them: name, index, argument list. Transforms and
// repeated composition have shapes of their own and return early. The result is that of the last
// part parsed, and delimiters are skipped where present, so a missing one is no error.
int EngineFunctionNode::ReadMapleArgs(ComputeContext* context, char* text, std::size_t& position, std::size_t end,
                                      MathTranslator& translator, int code)
{
    code = TakeReplyCode(code, translator);
    auto at = [&](char c) { return position < end && text[position] == c; };
    auto parse = [&](EngineExprList& into, int stop) { return ParseMapleReply(into, context, text, position, end, translator, stop); };
    int result = 0;

    if (IsTransform(code_)) {
        // Set while the argument is parsed, so that a nested letter function, whose code is below
        // 8000, drops its arguments: in a transform of f(t), just f is kept. It is set back to 0
        // before returning.
        translator.SetTransformCode(code_);
        if (at('(')) ++position;
        argument_ = std::make_unique<EngineExprList>(kArguments);
        result = parse(*argument_, kStopComma);
        // The transform's variables are not kept.
        while (position < end && text[position] != ')') ++position;
        if (position < end) ++position;
        translator.SetTransformCode(0);
        return result;
    }
    bool dropArguments = translator.TransformCode() != 0 && code_ < 8000;
    bool recurrence = false;
    ReadReplyName(text, position, end, translator, code, dropArguments, recurrence);
    // The name's position has been passed by now, but its arguments are left unread for the
    // caller.
    if (translator.Command() == compute::kSolveODENumeric) return 0;

    // Looks for "@" through the whole reply from its start, not just at this name; the comma
    // straight after the name is what ties the composition to it.
    const bool composed = std::memchr(text, '@', end) != nullptr;
    if (composed && at(',')) {
        ++position;
        operand2_ = std::make_unique<EngineExprList>(kArguments);
        result = parse(*operand2_, kStopClose);
        // A numeric count goes into repeat_, cut to 16 bits, and its list is dropped; a symbolic
        // count stays in operand2_. For code 68, the letter D, with ",2)(f)" the count is 2 and
        // the order of f is raised by 2.
        if (operand2_->ChildCount() >= 1 && operand2_->ChildAt(1)->Kind() == kNumber) {
            ByteBuffer digits;
            operand2_->ChildAt(1)->WriteEngineInput(digits, translator, kDialectMaple);
            repeat_ = std::atoi(std::string(digits.GetData() ? digits.GetData() : "", digits.GetLength()).c_str()) & 0xFFFF;
            operand2_.reset();
        }
        while (at(')')) ++position;
        if (code_ == 68 && at('(')) ++position;
        argument_ = std::make_unique<EngineExprList>(kArguments);
        result = parse(*argument_, kStopOneItem);
        argument_ = DropBrackets(std::move(argument_));
        if (code_ == 68 && argument_->ChildCount() && argument_->ChildAt(1)->Kind() == kFunction)
            static_cast<EngineFunctionNode*>(argument_->ChildAt(1))->AddToOrder(repeat_);
        return result;
    }

    if (at('[') && position + 1 < end) {
        ++position;
        subscript_ = std::make_unique<EngineExprList>(kScriptList);
        result = parse(*subscript_, kStopClose);
        if (at(']')) ++position;
    }
    if (IsDistribution(code_) && code < 8128) {
        // The parameters, read as an index, and the bracket the name opened.
        if (at(']')) ++position;
        // The parameters end up in operand2_, where ReadDistributionArgs puts those of a document,
        // so the node has one form whichever side it came from.
        operand2_ = std::move(subscript_);
    }
    if (code_ >= 11034 && code_ <= 11036 && at('`')) ++position;
    // A head that was itself in brackets, as in "(f)(x)", leaves its closing bracket before the
    // arguments; it is passed so that the test for "(" succeeds.
    if (at(')') && position + 1 < end && text[position + 1] == '(') ++position;
    if (at('(')) {
        if (code_ == 10017 || (code_ >= 8130 && code_ <= 8133)) {
            result = ReadReplyPair(context, text, position, end, translator, ')');
        } else {
            // For the operator D reading starts inside the bracket, so the item taken is the
            // function it acts on and its order can be raised.
            if (code_ == 68 && at('(')) ++position;
            result = ReadReplyArgument(context, text, position, end, translator, dropArguments);
        }
    }
    // The reverse of the step in ReadNameApplication that made the index an argument: a reply's
    // a(n) becomes a with subscript n again. An index read from square brackets takes precedence
    // and leaves the argument in place.
    if (recurrence && !subscript_ && argument_) {
        subscript_ = std::make_unique<EngineExprList>(kScriptList);
        for (auto& item : argument_->Items()) subscript_->Append(std::move(item));
        argument_.reset();
    }
    return result;
}

// From "[2][f][x]" it takes order "2" and the name f, and leaves the position on "[x]" for
// ReadBracketArgs. The order is kept as text, without checking that it is a number. A one-letter
// name becomes the code; a longer one is kept with code 8998.
int EngineFunctionNode::ReadBracketDerivative(char* text, std::size_t& position, std::size_t end)
{
    auto pass = [&](char c) {
        if (position < end && text[position] == c) ++position;
    };
    pass('[');
    const std::size_t orderStart = position;
    while (position < end && text[position] != ']') ++position;
    order_.assign(text + orderStart, position - orderStart);
    pass(']');
    pass('[');
    std::size_t stop = position;
    while (stop < end && std::isalnum(static_cast<unsigned char>(text[stop]))) ++stop;
    const std::string name(text + position, stop - position);
    position = stop;
    if (name.size() == 1) {
        code_ = static_cast<unsigned char>(name[0]);
        engineName_.clear();
    } else {
        code_ = 8998;
        engineName_ = name;
    }
    pass(']');
    return name.empty() ? 1 : 0;
}

// The bracket syntax: arguments in square brackets, every nested part read
// in the bracket syntax (the parser's dialect holds for them).
int EngineFunctionNode::ReadBracketArgs(ComputeContext* context, char* text, std::size_t& position, std::size_t end,
                                        MathTranslator& translator, int code)
{
    code = TakeReplyCode(code, translator);
    auto at = [&](char c) { return position < end && text[position] == c; };
    auto parse = [&](EngineExprList& into, int stop) { return ParseMapleReply(into, context, text, position, end, translator, stop); };
    int result = 0;
    bool dropArguments = translator.TransformCode() != 0 && code_ < 8000;
    bool recurrence = false;
    int kind = 0;
    // The derivative head replaces the ordinary name reading, because it supplies the code, name
    // and order itself. If it names no function the reading ends with 1.
    if (code == 10003 && ReadBracketDerivative(text, position, end) != 0) return 1;
    if (code != 10003) ReadReplyName(text, position, end, translator, code, dropArguments, recurrence, true, &kind);
    // A name with no bracket after it is complete as it stands, so this is success and not an
    // error.
    if (translator.Command() == compute::kSolveODENumeric || !at('[')) return 0;
    if (code_ == 10017 || (code_ >= 8130 && code_ <= 8133)) return ReadReplyPair(context, text, position, end, translator, ']');
    if (kind == 12) {
        // A name defined with an index: the brackets hold its subscript.
        ++position;
        subscript_ = std::make_unique<EngineExprList>(kScriptList);
        result = parse(*subscript_, kStopClose);
        if (at(']')) ++position;
        return result;
    }
    return ReadReplyArgument(context, text, position, end, translator, dropArguments);
}

// Ownership of previous passes in whatever happens: one that is null or not scripted is discarded
// with nothing read and the position unmoved, unless a "!" follows. Callers therefore check what
// they hold before giving it up.
int EngineFunctionNode::ReadApplicationArgs(ComputeContext* context, char* text, std::size_t& position, std::size_t end,
                                            std::unique_ptr<EngineExprNode> previous, MathTranslator& translator, bool bracket)
{
    const bool dropArguments = translator.Command() == compute::kImplicitDiff;
    if (position < end && text[position] == '!') {
        code_ = kFactorial;
        TakeOperand(std::move(previous));
        ++position;
        return 0;
    }
    if (!previous || previous->Kind() != kScript) return 0;
    // Named as the document names a scripted function: its TeX text, and
    // its Maple text for the engines.
    ByteBuffer engineText, texText;
    previous->WriteEngineInput(engineText, translator, kDialectMaple);
    previous->WriteEngineInput(texText, translator, kDialectTeX);
    engineName_.assign(engineText.GetData() ? engineText.GetData() : "", engineText.GetLength());
    texName_.assign(texText.GetData() ? texText.GetData() : "", texText.GetLength());
    previous.reset();
    // Code 0 marks a node that has just a name, and category 0 makes ReadReplyArgument give the
    // argument list the bracketed role.
    code_ = 0;
    category_ = 0;
    if (!bracket && position + 1 < end && text[position] == ')' && text[position + 1] == '(') ++position;
    if (position >= end || text[position] != (bracket ? '[' : '(')) return 0;
    return ReadReplyArgument(context, text, position, end, translator, dropArguments);
}

// Two parts of a reply's application: 10017's argument and second
// operand, a Bessel function's order and argument.
int EngineFunctionNode::ReadReplyPair(ComputeContext* context, char* text, std::size_t& position, std::size_t end,
                                      MathTranslator& translator, char close)
{
    auto at = [&](char c) { return position < end && text[position] == c; };
    // Both callers have checked that the position is on the opening bracket, so it is passed
    // without a test. The closing one is given as a parameter, which lets Maple and the bracket
    // syntax share this method.
    ++position;
    auto first = std::make_unique<EngineExprList>(code_ == 10017 ? kArguments : kScriptList);
    ParseMapleReply(*first, context, text, position, end, translator, kStopComma);
    if (at(',')) ++position;
    auto second = std::make_unique<EngineExprList>(kArguments);
    const int result = ParseMapleReply(*second, context, text, position, end, translator, kStopClose);
    if (at(close)) ++position;
    // For code 8132 and "(0,x)", 0 goes into subscript_ and x into argument_. The role of the
    // first list was chosen above to match the field it ends in.
    if (code_ == 10017) {
        argument_ = std::move(first);
        operand2_ = std::move(second);
    } else {
        subscript_ = std::move(first);
        argument_ = std::move(second);
    }
    return result;
}

// A reply's argument list (one item: the bracket group), without its
// brackets; D applied to a function raises its order; a power after it.
int EngineFunctionNode::ReadReplyArgument(ComputeContext* context, char* text, std::size_t& position, std::size_t end,
                                          MathTranslator& translator, bool dropArguments)
{
    auto parse = [&](EngineExprList& into, int stop) { return ParseMapleReply(into, context, text, position, end, translator, stop); };
    // category_ has to be settled before this call, since it picks between the bare and the
    // bracketed role.
    argument_ = std::make_unique<EngineExprList>(category_ == 1 ? kBareArgument : kArguments);
    int result = parse(*argument_, kStopOneItem);
    // The arguments are parsed even when they are to be dropped, because the parse is what moves
    // the position past them.
    if (dropArguments) argument_.reset();
    else argument_ = DropBrackets(std::move(argument_));
    // D without an index differentiates once: in D(f) the order of f goes up by 1. With an index
    // in subscript_ the order is left alone.
    if (code_ == 68 && !subscript_) {
        repeat_ = 1;
        if (argument_ && argument_->ChildCount() && argument_->ChildAt(1)->Kind() == kFunction)
            static_cast<EngineFunctionNode*>(argument_->ChildAt(1))->AddToOrder(1);
    }
    // A power after the closing bracket belongs to the application, so f(x)^2 keeps 2 in power_,
    // the same place the document reader uses. A "^" that is the last character, or one after a
    // failed parse, is not consumed.
    if (result == 0 && position + 1 < end && text[position] == '^') {
        ++position;
        power_ = std::make_unique<EngineExprList>(kPowerList);
        result = parse(*power_, kStopOneItem);
        power_ = DropBrackets(std::move(power_));
    }
    return result;
}

// A MuPAD application reads as a Maple one; its parts are read as MuPAD
// (the reply parser's dialect holds for them).
int EngineFunctionNode::ReadMupadArgs(ComputeContext* context, char* text, std::size_t& position, std::size_t end,
                                      MathTranslator& translator, int code)
{
    // The words are still looked up in the running engine's own table, because ReadReplyName asks
    // the manager for the engine kind.
    return ReadMapleArgs(context, text, position, end, translator, code);
}
