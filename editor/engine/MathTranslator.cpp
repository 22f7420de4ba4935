/*
 * Keeps the working state of a translation while expression nodes are written to or read from the
 * engine. Reset clears it for a new command, after which nodes add variables, targets, packages
 * and distinct expressions. Variables and targets exclude each other: adding a target removes the
 * equal variable. Names pass through RegisteredName on the way out and DocumentName on the way
 * back, both using the current document's prefix.
 */
#include "MathTranslator.h"

#include "AppAlerts.h"
#include "EngineManager.h"
#include "EngineNameTable.h"
#include "expr/EngineNodes.h"
#include "AlertIds.h"

MathTranslator::MathTranslator() = default;
MathTranslator::~MathTranslator() = default;

// Clears the command too, so SetCommand has to follow it. The document, manager, failure flag,
// comparison mode and a waiting replacement are left as they are.
void MathTranslator::Reset(ComputeContext* context)
{
    replaceableTarget_ = false;
    for (bool& p : packages_) p = false;
    context_ = context;
    command_ = 0;
    engineVariables_.clear();
    variables_.reset();
    targets_.reset();
    resultMessage_ = 0;
    noSolution_ = false;
    const bool chain = flags_.chain;  // the context carries it over
    flags_ = Flags();
    flags_.chain = chain;
    modulus_.reset();
    reference_.reset();
    recurrence_.reset();
    appliedArgument_.reset();
    dependents_.Clear();
    independents_.Clear();
    constants_.Clear();
    distinct_.Clear();
    optionText_.clear();
    piecewise_ = false;
    usedFeatures_ = 0;
    matrixFence_ = 2;
    matrixContext_ = rule_ = sentinel_ = argumentsFlag_ = productFlag_ = false;
    transformCode_ = 0;
    unitsFlag_ = unitsAsNames_ = false;
    temperatureFlag_ = true;
}

void MathTranslator::NeedPackage(int package)
{
    // Numbers outside the slots are ignored, which keeps the array access in bounds.
    if (package >= 0 && package < kPackageSlots) packages_[package] = true;
}

bool MathTranslator::NeedsPackage(int package) const { return package >= 0 && package < kPackageSlots && packages_[package]; }

int MathTranslator::NeedCount() const
{
    int n = 0;
    for (bool p : packages_) n += p ? 1 : 0;
    return n;
}

namespace {

bool IsName(const EngineExprNode& node)
{
    return node.Kind() == engine_expr::kChar || node.Kind() == engine_expr::kFunction || node.Kind() == 18;
}

void RemoveEqual(EngineExprList* list, const EngineExprNode& node)
{
    if (!list) return;
    auto& items = list->Items();
    for (auto it = items.begin(); it != items.end();) {
        // Erasing returns the next item, so the iterator advances only when nothing was removed.
        if ((*it)->IsEqual(node)) it = items.erase(it);
        else ++it;
    }
}

}  // namespace

void MathTranslator::AddVariable(const EngineExprNode& node)
{
    if (!IsName(node)) {
        ShowAlert(AlertWarning, alertid::kSelectionNotComputable);
        failed_ = true;
        return;
    }
    if (!replaceableTarget_ && FirstTarget() && FirstTarget()->IsEqual(node)) return;
    if (!variables_) variables_ = std::make_unique<EngineExprList>(25);
    for (const auto& item : variables_->Items())
        if (item->IsEqual(node)) return;
    // The list owns a copy, as the caller keeps its node.
    variables_->Append(node.Clone());
    RemoveEqual(targets_.get(), node);
}

bool MathTranslator::AddTarget(const EngineExprNode& node)
{
    // Stricter than AddVariable: a function node can be a variable but not a target.
    if (node.Kind() != engine_expr::kChar && node.Kind() != 18) {
        ShowAlert(AlertWarning, alertid::kVariableNotAName);
        failed_ = true;
        return false;
    }
    // A name with the partial sign is accepted without becoming the target.
    if (node.ContainsChar(u'\u2202')) return true;
    RemoveEqual(variables_.get(), node);
    if (!targets_) targets_ = std::make_unique<EngineExprList>(25);
    if (replaceableTarget_ || targets_->IsEmpty()) {
        targets_->Items().clear();
        targets_->Append(node.Clone());
        replaceableTarget_ = false;
        return true;
    }
    // Children count from 1. Naming the same target again is fine; a different one fails the
    // translation.
    if (!targets_->ChildAt(1)->IsEqual(node)) {
        ShowAlert(AlertWarning, alertid::kOneVariableOnly);
        failed_ = true;
        return false;
    }
    return true;
}

unsigned MathTranslator::DistinctExpression(const EngineExprNode& node)
{
    // Keeping x, then y, then x again answers 1, 2, 1. Counting down to 1 keeps the unsigned index
    // from wrapping below zero.
    for (unsigned i = distinct_.ChildCount(); i >= 1; --i)
        if (distinct_.ChildAt(i)->IsEqual(node)) return i;
    distinct_.Append(node.Clone());
    return distinct_.ChildCount();
}

bool MathTranslator::IsRangeCommand() const { return compute::IsSolveODE(command_); }

bool MathTranslator::IsNotRelation(const EngineExprNode& node)
{
    if (node.Kind() != engine_expr::kChar) return true;
    // Plus, minus, plus-minus and the comma answer false as well, not only the relation signs.
    switch (static_cast<const EngineCharNode&>(node).Code()) {
    case u'+':
    case u',':
    case u'-':
    case u'<':
    case u'=':
    case u'>':
    case u'\u00B1':
    case u'\u2264':
    case u'\u2265': return false;
    default: return true;
    }
}

void MathTranslator::MaybeBreak(int kind, std::size_t length, std::size_t& lastBreak, std::string& out) const
{
    if (command_ == compute::kFillMatrix && kind != 40 && command_ != compute::kPowerSeries) return;
    if (length > lastBreak + 30) {
        out += "\\allowbreak ";
        // The mark counts the break's own 12 characters: a break added to 31 characters puts it at
        // 43, so the next needs a length above 73.
        lastBreak = out.size();
    }
}

std::string MathTranslator::RegisteredName(const std::string& documentName) const
{
    if (!manager_) return {};
    const std::string key = DocumentPrefix(document_) + documentName;
    // An unknown name gives an empty string, which tells the caller to write the plain name.
    if (manager_->LookupName(key.c_str(), static_cast<int>(key.size()), document_) == 0) return {};
    // A function bound to one of the engine's is written as the engine's.
    const std::string bound = manager_->BoundEngineName(key);
    return bound.empty() ? key : bound;
}

std::string MathTranslator::DocumentName(const std::string& engineName) const
{
    const std::string prefix = DocumentPrefix(document_);
    // The name must be longer than the prefix, so stripping never leaves an empty name.
    if (engineName.size() > prefix.size() && engineName.compare(0, prefix.size(), prefix) == 0) return engineName.substr(prefix.size());
    return engineName;
}

void MathTranslator::SetReplacement(std::unique_ptr<EngineExprNode> node) { replacement_ = std::move(node); }

// Moves the node out, so a second call gives null until another is set.
std::unique_ptr<EngineExprNode> MathTranslator::TakeReplacement() { return std::move(replacement_); }

std::unique_ptr<EngineExprNode> MathTranslator::TakeLastVariable() { return variables_ ? variables_->TakeLast() : nullptr; }
