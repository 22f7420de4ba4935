/*
 * Holds a named function, constant or operator with its subscript, power, argument and second
 * operand, and turns its name into the text an engine or the name registry sees. The code
 * identifies built-in functions; user-named ones share a few codes and are told apart by
 * engineName_. The placeholder methods build a document-specific spelling from the translator's
 * number, and the registry lookup uses that spelling as its second try. The static methods at the
 * end map words to codes and codes to their inverses.
 */
#include "EngineFunctionNode.h"

#include <cstdio>
#include <cstdlib>

#include "ComputeOperations.h"
#include "EngineManager.h"
#include "EngineWords.h"
#include "ExprHelpers.h"
#include "MathTranslator.h"

using namespace engine_expr;

// The category is worked out once from the code and then copied along with the node; FindVariable
// relies on it.
EngineFunctionNode::EngineFunctionNode(int code, std::string name)
    : EngineExprNode(kFunction), engineName_(std::move(name)), code_(code), category_(expr_family::FunctionCategory(code))
{}

// The scalar members are listed by hand and the four owned lists are cloned, so a copy shares
// nothing with its source. A new member has to be added here too, or clones lose it.
EngineFunctionNode::EngineFunctionNode(const EngineFunctionNode& other)
    : EngineExprNode(other), texName_(other.texName_), engineName_(other.engineName_), code_(other.code_), order_(other.order_),
      category_(other.category_), repeat_(other.repeat_), usePlaceholder_(other.usePlaceholder_), isUnit_(other.isUnit_),
      appliedVariable_(other.appliedVariable_), valueShape_(other.valueShape_)
{
    if (other.subscript_) subscript_ = other.subscript_->CloneList();
    if (other.power_) power_ = other.power_->CloneList();
    if (other.argument_) argument_ = other.argument_->CloneList();
    if (other.operand2_) operand2_ = other.operand2_->CloneList();
}

EngineFunctionNode::~EngineFunctionNode() = default;

std::unique_ptr<EngineExprNode> EngineFunctionNode::Clone() const { return std::make_unique<EngineFunctionNode>(*this); }

EngineExprList& EngineFunctionNode::Arguments()
{
    // Created on first use, so the returned reference is valid even for a function read without
    // arguments.
    if (!argument_) argument_ = std::make_unique<EngineExprList>(kArguments);
    return *argument_;
}

bool EngineFunctionNode::IsEqual(const EngineExprNode& other) const
{
    if (!EngineExprNode::IsEqual(other)) return false;
    const auto& f = static_cast<const EngineFunctionNode&>(other);
    // The excluded codes are shared by differently named functions, so an equal code proves
    // nothing there and the names decide. For other codes the code is enough, whatever the
    // spelling.
    if (code_ == f.code_ && code_ != 0 && code_ != kFuncName && code_ != kLimFuncName) return true;
    // A name left empty (a \func without its name) is equal to its copy.
    if (engineName_.empty() && f.engineName_.empty()) return code_ == f.code_ && texName_ == f.texName_;
    return SameName(f);
}

bool EngineFunctionNode::SameName(const EngineFunctionNode& other) const
{
    return !engineName_.empty() && engineName_ == other.engineName_;
}

const EngineExprNode* EngineFunctionNode::FindVariable(ComputeContext* context, MathTranslator& translator, const ExprCell* excluded) const
{
    // A category 2 function is itself the variable. Otherwise the argument is searched before the
    // power and the subscript, and the first hit wins.
    if (category_ == 2) return this;
    for (const EngineExprList* child : {argument_.get(), power_.get(), subscript_.get()})
        if (child)
            if (const EngineExprNode* found = child->FindVariable(context, translator, excluded)) return found;
    return nullptr;
}

int EngineFunctionNode::SyntaxClass() const
{
    if (code_ == kMod) return kOperator;
    return code_ == kComposition ? kOpening : kOperand;
}

bool EngineFunctionNode::IsMatrix() const
{
    // For code 8150 the shape follows the argument. A vector node inside makes it a vector and
    // rules out a matrix, so the two tests cannot both hold.
    if (code_ == 8150) return argument_ && argument_->IsMatrix() && !argument_->HasVectorNode();
    return code_ == 8153 || valueShape_ == 8994;
}

bool EngineFunctionNode::IsVector() const
{
    if (code_ == 8150) return argument_ && argument_->IsVector() && argument_->HasVectorNode();
    return code_ == 11010 || code_ == 11012 || code_ == 11013 || valueShape_ == 8995;
}

EngineExprNode* EngineFunctionNode::ChildAt(unsigned index) const
{
    // The slots are fixed, not packed: a null at 1 does not mean that 2 to 4 are empty.
    switch (index) {
    case 1: return subscript_.get();
    case 2: return power_.get();
    case 3: return argument_.get();
    case 4: return operand2_.get();
    default: return nullptr;
    }
}

std::unique_ptr<EngineExprNode> EngineFunctionNode::ReleaseChild(unsigned index)
{
    // Ownership passes to the caller and the slot becomes null. Index 4, the second operand, is
    // not released here.
    switch (index) {
    case 1: return std::move(subscript_);
    case 2: return std::move(power_);
    case 3: return std::move(argument_);
    default: return nullptr;
    }
}

void EngineFunctionNode::MarkScriptedUses(const EngineExprNode& node)
{
    for (EngineExprList* child : {argument_.get(), operand2_.get(), subscript_.get(), power_.get()})
        if (child) child->MarkScriptedUses(node);
}

int EngineFunctionNode::SizeEstimate() const
{
    // An unnamed function counts as 6. A three-letter name with an argument of size 4 gives 7.
    int size = engineName_.empty() ? 6 : static_cast<int>(engineName_.size());
    for (const EngineExprList* child : {argument_.get(), operand2_.get(), subscript_.get(), power_.get()})
        if (child) size += child->SizeEstimate();
    return size;
}

void EngineFunctionNode::TakeOperand(std::unique_ptr<EngineExprNode> operand)
{
    // The operand goes in front of arguments already present; a null one does not even create the
    // list.
    if (operand) Arguments().InsertAt(1, std::move(operand));
}

namespace {

std::string PlaceholderPrefix(MathTranslator& translator)
{
    // Under this command names carry no prefix. Otherwise number 3 gives "q3", and the buffer has
    // room for a sign and ten digits.
    if (translator.Command() == compute::kVectorBasis) return {};
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "q%d", translator.PlaceholderNumber());
    return prefix;
}

}  // namespace

std::string EngineFunctionNode::FunctionPlaceholderText(MathTranslator& translator) const
{
    if (engineName_.empty()) return {};
    const std::string prefix = PlaceholderPrefix(translator);
    std::string text = prefix;
    // A name that already carries the prefix is not prefixed twice.
    if (!prefix.empty() && engineName_.compare(0, prefix.size(), prefix) == 0) text = engineName_;
    else text += engineName_;
    // The suffix keeps the two kinds of user function apart: with number 3, f becomes "q3fQVF" or
    // "q3fQLF".
    if (code_ == kLimFuncName) text += "QLF";
    else if (code_ == kFuncName) text += "QVF";
    return text;
}

void EngineFunctionNode::WriteFunctionPlaceholder(ByteBuffer& out, MathTranslator& translator) const
{
    // Unlike the text version above, other codes get the bare name without a prefix. The recursion
    // mark goes before the suffix, so a subscripted a gives "q3aRECQVF".
    if (code_ == kFuncName || code_ == kLimFuncName) out.AppendText(PlaceholderPrefix(translator).c_str());
    out.AppendText(engineName_.c_str());
    if (subscript_ && !argument_ && translator.Command() == compute::kSolveRecursion) out.AppendText("REC");
    if (code_ == kLimFuncName) out.AppendText("QLF");
    else if (code_ == kFuncName) out.AppendText("QVF");
}

void EngineFunctionNode::AddToOrder(int n)
{
    // An empty or non-numeric order parses as 0, so adding 1 gives "1", while "2" becomes "3".
    const long sum = std::strtol(order_.c_str(), nullptr, 10) + n;
    order_ = std::to_string(sum);
}

int EngineFunctionNode::RegisteredNameKind(MathTranslator& translator, const char* definedName) const
{
    EngineManager* manager = translator.Manager();
    if (!manager) return 0;
    const auto document = static_cast<std::uint16_t>(translator.PlaceholderNumber());
    ByteBuffer name;
    name.AppendText(PlaceholderPrefix(translator).c_str());
    WriteEngineInput(name, translator, kDialectTeX);
    int kind = manager->LookupName(name.GetData(), static_cast<int>(name.GetLength()), document);
    // The prefixed TeX spelling is looked up first and the placeholder spelling only if that is
    // unknown. The buffer is reused, so the comparison below sees whichever spelling was tried
    // last.
    if (kind == 0) {
        name.SetLength(0);
        WriteFunctionPlaceholder(name, translator);
        kind = manager->LookupName(name.GetData(), static_cast<int>(name.GetLength()), document);
    }
    if (definedName && translator.ComparisonMode() == 1 &&
        std::string(name.GetData() ? name.GetData() : "", name.GetLength()) == definedName)
        kind = 13;
    return kind;
}

int EngineFunctionNode::InverseCode(int code)
{
    static const int kPairs[][2] = {{8004, 8000}, {8005, 8038}, {8006, 8039}, {8007, 8040}, {8008, 8041}, {8028, 8043},
                                    {8029, 8001}, {8030, 8045}, {8032, 8002}, {8033, 8046}, {8048, 8042}, {8050, 8044}};
    // The table works in one direction: 8004 gives 8000, but 8000 itself is not a key and gives 0.
    for (const auto& pair : kPairs)
        if (pair[0] == code) return pair[1];
    return 0;
}

int EngineFunctionNode::CodeOfTeX(const std::string& word)
{
    // These two are answered before the lookup because their codes lie outside the 8000 to 8177
    // range accepted below.
    if (word == "pi") return 9000;
    if (word == "infty") return 9001;
    const int code = engine_words::FindEngineName(0, engine_words::kNoEngine, word.data(), word.size());
    return code >= 8000 && code <= 8177 ? code : 0;
}

int EngineFunctionNode::CodeOfEngine(const std::string& word)
{
    const int code = engine_words::FindEngineName(1, engine_words::kMaple, word.data(), word.size());
    // Constants are let through besides the function range; any other word the table knows counts
    // as not found and gives 0.
    return (code >= 8000 && code <= 8177) || IsConstant(code) ? code : 0;
}
