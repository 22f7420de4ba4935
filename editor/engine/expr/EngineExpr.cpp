/*
 * Holds the expression tree that is written out as engine input or TeX: linked chains of cells,
 * the default behaviour of a node, lists of nodes and nodes made of several lists. Positions count
 * from 1 throughout, and a node belongs to the cell, list or part that holds it. Writing starts at
 * EngineExprList::WriteEngineInput, which lets a top-level list be written as a command first and
 * otherwise goes to WriteItems; that hands lists with matrices or vectors to WriteMatrixItems
 * unless the dialect or command rules it out. The writers share the translator's flags and failure
 * state, so items must be written in order, and nested lists put back the list kind they change.
 */
#include "EngineExpr.h"

#include <algorithm>

#include "ComputeOperations.h"
#include "AppAlerts.h"
#include "EngineCharNode.h"
#include "EngineFunctionNode.h"
#include "EngineNumberNode.h"
#include "EngineWords.h"
#include "EngineManager.h"
#include "ExprHelpers.h"
#include "MathTranslator.h"
#include "AlertIds.h"

using namespace engine_expr;
using expr_text::Put;

// Kinds 1, 2 and 4 serve as their own dialect number; another kind, such as 3, gives 0.
int engine_expr::EngineKindToDialect(int kind) { return kind == 1 || kind == 2 || kind == 4 ? kind : 0; }

// ---- Chains -----------------------------------------------------------------------------------

ExprCell::ExprCell(std::unique_ptr<EngineExprNode> n) : node(std::move(n)) {}

ExprCell::~ExprCell()
{
    // The rest of the chain goes with the cell; walked, not recursed, so a
    // long chain cannot exhaust the stack.
    ExprCell* cell = next;
    while (cell) {
        ExprCell* after = cell->next;
        // Unlinked before the delete, so the destructor of this cell finds no chain of its own to
        // walk.
        cell->next = nullptr;
        delete cell;
        cell = after;
    }
}

namespace expr_chain {

// Frees this one cell. Its link is cleared first because the destructor would otherwise take the
// rest of the chain too, so a caller that needs the following cells must read next beforehand. The
// result is null unless keepNode is set.
std::unique_ptr<EngineExprNode> DeleteCell(ExprCell* cell, bool keepNode)
{
    if (!cell) return nullptr;
    std::unique_ptr<EngineExprNode> kept;
    if (keepNode) kept = std::move(cell->node);
    cell->next = nullptr;
    delete cell;
    return kept;
}

void DeleteChain(ExprCell* first) { delete first; }

unsigned CountFrom(const ExprCell* cell)
{
    unsigned count = 0;
    for (; cell; cell = cell->next) ++count;
    return count;
}

// Index 1 is the given cell itself; 0 or an index past the end gives null.
ExprCell* NthFrom(ExprCell* cell, unsigned index)
{
    if (index == 0) return nullptr;
    for (unsigned i = 1; cell && i < index; ++i) cell = cell->next;
    return cell;
}

// Returns the head of the joined chain, which is the inserted chain when it lands in front. Null
// means index 0 was refused: nothing was linked and the caller still owns both chains. The
// inserted chain may hold several cells; its last one is found first so that the remainder can be
// hung on it.
ExprCell* InsertChain(ExprCell* first, ExprCell* insert, unsigned index, bool replace, bool deleteReplaced,
                      std::unique_ptr<EngineExprNode>* replaced)
{
    if (!insert) return first;
    if (index == 0) return nullptr;
    ExprCell* insertLast = insert;
    while (insertLast->next) insertLast = insertLast->next;
    ExprCell* before = nullptr;
    ExprCell* at = first;
    for (unsigned i = 1; at && i < index; ++i) {
        before = at;
        at = at->next;
    }
    // With two cells and index 9 the walk ends with before on the second cell, and the new chain
    // follows it. Nothing is replaced here even if replace is set, and the replaced pointer is
    // left as it was.
    if (!at) {
        // Beyond the end: appended.
        if (before) before->next = insert;
        return before ? first : insert;
    }
    // Replacing B in A, B, C by X: after becomes C before B is freed, then X is linked to C and A
    // to X. Without replace, after stays B and X goes in front of it.
    ExprCell* after = at;
    if (replace) {
        after = at->next;
        // A node that is kept but has no place to go, because replaced is null, is destroyed at
        // the end of this block.
        std::unique_ptr<EngineExprNode> old = DeleteCell(at, !deleteReplaced);
        if (replaced) *replaced = std::move(old);
    }
    insertLast->next = after;
    if (before) {
        before->next = insert;
        return first;
    }
    return insert;
}

// Returns the head of what remains: the old head, or the second cell when index is 1. An index of
// 0 or past the end gives null and frees nothing, so the caller still owns the chain it passed.
ExprCell* RemoveNth(ExprCell* first, unsigned index, bool deleteNode, std::unique_ptr<EngineExprNode>* kept)
{
    if (index == 0 || !first) return nullptr;
    ExprCell* before = nullptr;
    ExprCell* at = first;
    for (unsigned i = 1; at && i < index; ++i) {
        before = at;
        at = at->next;
    }
    if (!at) return nullptr;
    // Read before DeleteCell, which clears the link and frees the cell.
    ExprCell* after = at->next;
    std::unique_ptr<EngineExprNode> node = DeleteCell(at, !deleteNode);
    if (kept) *kept = std::move(node);
    if (before) {
        before->next = after;
        return first;
    }
    return after;
}

ExprCell* InsertNode(ExprCell* first, std::unique_ptr<EngineExprNode> node, unsigned index)
{
    auto* cell = new ExprCell(std::move(node));
    ExprCell* result = InsertChain(first, cell, index, false, false);
    // The cell is never null, so a null result can only mean index 0 was refused; the cell then
    // belongs to no chain and is freed here together with its node.
    if (!result) delete cell;
    return result;
}

}  // namespace expr_chain

// ---- The base ---------------------------------------------------------------------------------

EngineExprNode::~EngineExprNode() = default;

// Searches the children depth first and skips empty parts; a node that is itself a character
// answers through its own override.
bool EngineExprNode::ContainsChar(char16_t code) const
{
    for (unsigned i = 1; i <= ChildCount(); ++i)
        if (const EngineExprNode* child = ChildAt(i); child && child->ContainsChar(code)) return true;
    return false;
}

bool EngineExprNode::IsEqual(const EngineExprNode& other) const
{
    if (kind_ != other.kind_) return false;
    for (unsigned i = 1; i <= ChildCount(); ++i) {
        const EngineExprNode* a = ChildAt(i);
        const EngineExprNode* b = other.ChildAt(i);
        // A part missing on one side only makes the nodes unequal; missing on both sides counts as
        // a match.
        if (!a != !b) return false;
        if (a && !a->IsEqual(*b)) return false;
    }
    return true;
}

// Asks the children from first to last and stops at the first find. Lists override this and search
// from their end.
const EngineExprNode* EngineExprNode::FindVariable(ComputeContext* context, MathTranslator& translator, const ExprCell* excluded) const
{
    for (unsigned i = 1; i <= ChildCount(); ++i)
        if (const EngineExprNode* child = ChildAt(i))
            if (const EngineExprNode* found = child->FindVariable(context, translator, excluded)) return found;
    return nullptr;
}

// The default readers return 0 and leave the position where it was, so a node type that can be
// read has to override the one for its source.
int EngineExprNode::BuildFromDocument(ComputeContext*, DocNode&, unsigned&, MathTranslator&, int) { return 0; }

int EngineExprNode::ReadMapleArgs(ComputeContext*, char*, std::size_t&, std::size_t, MathTranslator&, int) { return 0; }

int EngineExprNode::ReadBracketArgs(ComputeContext*, char*, std::size_t&, std::size_t, MathTranslator&, int) { return 0; }

// A node whose MuPAD reading is its Maple reading (the reply parser's
// dialect holds for its parts).
int EngineExprNode::ReadMupadArgs(ComputeContext* context, char* text, std::size_t& position, std::size_t end, MathTranslator& translator,
                                  int code)
{
    return ReadMapleArgs(context, text, position, end, translator, code);
}

void EngineExprNode::WriteEngineInput(ByteBuffer&, MathTranslator&, int) const {}

// The operand is taken by value, so a node that does not override this destroys it.
void EngineExprNode::TakeOperand(std::unique_ptr<EngineExprNode>) {}

// ---- Lists ------------------------------------------------------------------------------------

EngineExprList::EngineExprList(const EngineExprList& other) : EngineExprNode(other), restoreMarker_(other.restoreMarker_)
{
    items_.reserve(other.items_.size());
    // Each item is cloned through its virtual Clone, which makes the copy deep. No null check is
    // needed: Append, InsertAt and ReplaceAt all refuse a null node, and the other loops over
    // items rely on that as well.
    for (const auto& item : other.items_) items_.push_back(item->Clone());
}

std::unique_ptr<EngineExprNode> EngineExprList::Clone() const { return std::make_unique<EngineExprList>(*this); }

EngineExprNode* EngineExprList::ChildAt(unsigned index) const
{
    return index >= 1 && index <= items_.size() ? items_[index - 1].get() : nullptr;
}

// Searches backwards, so in a list holding x, + and y the y is asked before the x.
const EngineExprNode* EngineExprList::FindVariable(ComputeContext* context, MathTranslator& translator, const ExprCell* excluded) const
{
    for (auto it = items_.rbegin(); it != items_.rend(); ++it)
        if (const EngineExprNode* found = (*it)->FindVariable(context, translator, excluded)) return found;
    return nullptr;
}

bool EngineExprList::StartsWithNumber() const { return !items_.empty() && items_.front()->StartsWithNumber(); }

bool EngineExprList::IsMatrix() const
{
    bool any = false;
    // The call stands to the left of ||; the other way round, the first matrix found would end the
    // asking.
    for (const auto& item : items_) any = item->IsMatrix() || any;  // every child is asked
    return any;
}

// Two numbers side by side do not count as a number, nor does an empty list.
bool EngineExprList::IsNumber() const { return items_.size() == 1 && items_.front()->IsNumber(); }

bool EngineExprList::IsVector() const
{
    for (const auto& item : items_)
        if (item->IsVector()) return true;
    return false;
}

bool EngineExprList::HasVectorNode() const
{
    for (const auto& item : items_)
        if (item->HasVectorNode()) return true;
    return false;
}

void EngineExprList::MarkScriptedUses(const EngineExprNode& node)
{
    for (auto& item : items_) item->MarkScriptedUses(node);
}

void EngineExprList::SetVariableFlag(std::uint8_t flag)
{
    for (auto& item : items_) item->SetVariableFlag(flag);
}

int EngineExprList::SizeEstimate() const
{
    int size = 0;
    for (const auto& item : items_) size += item->SizeEstimate();
    return size;
}

void EngineExprList::Append(std::unique_ptr<EngineExprNode> node)
{
    if (node) items_.push_back(std::move(node));
}

// An empty list accepts any index, even 0. Otherwise 0 drops the node, and an index past the end
// is pulled back to append: with three items, 9 becomes 4.
void EngineExprList::InsertAt(unsigned index, std::unique_ptr<EngineExprNode> node)
{
    if (!node) return;
    if (items_.empty()) {
        items_.push_back(std::move(node));
        return;
    }
    if (index == 0) return;  // refused: the node goes with the unique_ptr
    if (index > items_.size()) index = static_cast<unsigned>(items_.size() + 1);
    items_.insert(items_.begin() + (index - 1), std::move(node));
}

// Items are never stored as null, so null from TakeAt means a bad index. The node taken out is
// destroyed at once.
bool EngineExprList::RemoveAt(unsigned index) { return TakeAt(index) != nullptr; }

// The items behind the gap move down by one, so a caller that removes while counting upwards must
// not advance after a removal.
std::unique_ptr<EngineExprNode> EngineExprList::TakeAt(unsigned index)
{
    if (index < 1 || index > items_.size()) return nullptr;
    std::unique_ptr<EngineExprNode> node = std::move(items_[index - 1]);
    items_.erase(items_.begin() + (index - 1));
    return node;
}

std::unique_ptr<EngineExprNode> EngineExprList::TakeLast()
{
    if (items_.empty()) return nullptr;
    std::unique_ptr<EngineExprNode> last = std::move(items_.back());
    items_.pop_back();
    return last;
}

// Gives back the old node on success and the caller's own node when the index is out of range, so
// neither is lost. A non-null result therefore does not prove that the replacement took place.
std::unique_ptr<EngineExprNode> EngineExprList::ReplaceAt(unsigned index, std::unique_ptr<EngineExprNode> node)
{
    if (index < 1 || index > items_.size() || !node) return node;
    std::swap(items_[index - 1], node);
    return node;
}

namespace {

// The kind is tested before the cast, since GetChar exists only on character nodes.
bool IsCharNode(const EngineExprNode& node, char16_t code)
{
    return node.Kind() == kChar && static_cast<const EngineCharNode&>(node).GetChar() == code;
}

}  // namespace

// Looks at the direct items only: a plus inside a nested node does not split the term, while a
// leading minus does.
bool EngineExprList::IsSingleTerm() const
{
    for (const auto& item : items_)
        for (char16_t c : u"+,-:<=>")
            if (c && IsCharNode(*item, c)) return false;
    return true;
}

bool EngineExprList::HasNoFunctionNode() const
{
    for (const auto& item : items_)
        if (item->Kind() == kFunction) return false;
    return true;
}

bool EngineExprList::ContainsComposition() const
{
    for (const auto& item : items_)
        if (IsCharNode(*item, u'\u2218')) return true;
    return false;
}

bool EngineExprList::ContainsComma() const
{
    for (const auto& item : items_)
        if (IsCharNode(*item, u',')) return true;
    return false;
}

// TeX is written even after a failure, and it skips the command form. If WriteCommandInput returns
// false, the top-level list is written item by item like the others.
void EngineExprList::WriteEngineInput(ByteBuffer& out, MathTranslator& translator, int dialect) const
{
    if (dialect != kDialectTeX && translator.Failed()) return;  // a failed translation sends nothing
    if (kind_ == kTopLevel && dialect != kDialectTeX && WriteCommandInput(*this, out, translator, dialect)) return;
    WriteItems(out, translator, dialect);
}

namespace {

// A single integer: the whole part or a part of a mixed number.
bool IsSingleInteger(const EngineExprList* list)
{
    if (!list || list->ChildCount() != 1 || list->ChildAt(1)->Kind() != kNumber) return false;
    const auto& number = static_cast<const EngineNumberNode&>(*list->ChildAt(1));
    // Digits only: "12" passes, while "1.5", "-2" and an empty text do not.
    return !number.Text().empty() && number.Text().find_first_not_of("0123456789") == std::string::npos;
}

bool IsIntegerNode(const EngineExprNode& node)
{
    if (node.Kind() != kNumber) return false;
    const std::string& text = static_cast<const EngineNumberNode&>(node).Text();
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

// Both parts must be a single unsigned integer, so 3/4 qualifies and x/4 or 1.5/2 does not.
// WriteItems relies on this to recognise mixed numbers.
bool IsNumericFraction(const EngineExprNode& node)
{
    if (node.Kind() != kFraction) return false;
    const auto& fraction = static_cast<const EnginePartsNode&>(node);
    return IsSingleInteger(fraction.Part(1)) && IsSingleInteger(fraction.Part(2));
}

namespace {

bool IsRelationChar(const EngineExprNode* node)
{
    if (!node || node->Kind() != kChar) return false;
    switch (static_cast<const EngineCharNode*>(node)->Code()) {
    case u'<':
    case u'=':
    case u'>':
    case u'\u2264':
    case u'\u2265': return true;
    default: return false;
    }
}

// 0 stands for anything that is not a function, null included, so callers can compare codes
// without testing the kind.
int FunctionCode(const EngineExprNode* node)
{
    return node && node->Kind() == kFunction ? static_cast<const EngineFunctionNode*>(node)->Code() : 0;
}

// Degrees, minutes and seconds in a row are one angle: a unit of 21903 or
// 21904 followed (directly or after a number) by a finer unit.
bool AsksAngleSum(const std::vector<std::unique_ptr<EngineExprNode>>& items, std::size_t i)
{
    const int code = FunctionCode(items[i].get());
    if (code != 21903 && code != 21904) return false;
    // For 5, 21903, 30, 21904 the call at the first unit steps over the number 30, meets 21904 and
    // answers true, which puts a plus instead of a product sign before the 30. Only the next two
    // items are looked at, and anything but a number ends the search.
    for (std::size_t k = i + 1; k < items.size() && k <= i + 2; ++k) {
        const int next = FunctionCode(items[k].get());
        if (next > code && next <= 21905) return true;
        if (items[k]->Kind() != kNumber) break;
    }
    return false;
}

// The dependent variable the item stands for, applied to the independent
// variables (y becomes y(x) in a differential equation).
bool IsDependent(const EngineExprNode& item, const MathTranslator& translator)
{
    const std::int32_t c = translator.Command();
    // Only plain characters can match; during a recursion solve, no item is treated as dependent.
    if (translator.Dependents().IsEmpty() || compute::IsSolveRecursion(c) || item.Kind() != kChar) return false;
    for (const auto& d : translator.Dependents().Items())
        if (d->IsEqual(item)) return true;
    return false;
}

}  // namespace

// Writes the items in order and decides, from the syntax class of the item before and of the
// current one, what goes between them. Top-level lists for the concatenate and stack commands get
// commas instead of product signs. TeX output leaves the loop body early, so everything after the
// item itself is for engines only.
void EngineExprList::WriteItems(ByteBuffer& out, MathTranslator& translator, int dialect) const
{
    const bool engine = dialect != kDialectTeX;
    const std::int32_t command = translator.Command();
    const bool separated = kind_ == kTopLevel && (command == compute::kConcatenate || command == compute::kStack);
    MathTranslator::Flags& flags = translator.Flag();
    // The kind of the list being written, for the items that ask (e in a
    // subscript stays a letter).
    struct ListKindScope {
        int& kind;
        int outer;
        ~ListKindScope() { kind = outer; }
    } scope{flags.listKind, flags.listKind};
    // Set only after scope has saved the outer kind. The scope's destructor restores that on each
    // return, the early ones included, so an enclosing list sees its own kind again after a nested
    // list is written.
    flags.listKind = kind_;
    // The bracket syntax has no matrix mode: matrices multiply with " . ".
    if (engine && !separated && dialect != kDialectBracket)
        for (const auto& item : items_)
            if (item->IsMatrix() || item->HasVectorNode()) {
                WriteMatrixItems(out, translator, dialect);
                return;
            }
    // Without a manager, engine kind 1 is assumed.
    const int engineKind = translator.Manager() ? translator.Manager()->EngineKind() : 1;
    // Implicit multiplication: an operand or closing item followed by an
    // operand or opening item. In TeX the product sign of a reply is
    // left out where the reader would put it back, and written as a dot
    // between two numbers.
    int previous = kOperator;
    bool angleSum = false;
    const bool definition = engine && kind_ == kTopLevel && (command == compute::kNewDefinition || command == compute::kResendDefinition);
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const EngineExprNode& item = *items_[i];
        // Asked before anything is written, because the separator depends on this class as well as
        // the previous one.
        int now = item.SyntaxClass();
        if (definition && i == 0) {
            // The definition's state while its name, its equals sign and
            // its value are written.
            if (item.Kind() == kChar || item.Kind() == kScript) {
                flags.definitionState = 2;
            } else if (item.Kind() == kFunction) {
                flags.definitionState = static_cast<const EngineFunctionNode&>(item).Category() == 2 ? 2 : 1;
            } else {
                // A definition has to begin with a character, a scripted character or a function.
                // Anything else marks the translation as failed, after which lists write no more
                // engine input.
                ShowAlert(AlertWarning, alertid::kSelectionNotComputable);
                translator.SetFailed(true);
                return;
            }
        } else if (definition && i == 2) {
            // Item 0 is the name and item 1 the equals sign, so the state ends just before the
            // value's first item.
            flags.definitionState = 0;
        }
        // An integer before a fraction of two integers is a mixed number.
        const bool mixed = engine && i + 1 < items_.size() && IsIntegerNode(item) && IsNumericFraction(*items_[i + 1]);
        if (dialect == kDialectBracket && i > 0 && command != compute::kConcatenate && item.IsMatrix() && items_[i - 1]->IsMatrix()) {
            Put(out, " . ");
        } else if (i > 0 && !separated && (previous == kClosing || previous == kOperand) && (now == kOpening || now == kOperand)) {
            // In TeX a blank apart, unless the item before ended with one.
            if (engine) Put(out, angleSum ? "+" : "*");
            else if (out.GetLength() == 0 || out.GetData()[out.GetLength() - 1] != ' ') Put(out, " ");
        }
        // The flag covers one gap only; it is worked out again after the next item is written.
        angleSum = false;
        // A brace left open by a colon has to close before the comma that ends its entry. Clearing
        // the flag keeps the next comma from writing a second one.
        if (engine && kind_ == kEntry && flags.colonBrace && IsCharNode(item, u',')) {
            Put(out, "}");
            flags.colonBrace = false;
        }
        // The integer 2 before 3/4 is written as "(2+", the fraction and ")", since a product sign
        // would turn the sum into 2 times 3/4. The inner ++i uses up the fraction, and the closing
        // class lets an operand that follows still get its product sign.
        if (mixed) {
            Put(out, "(");
            item.WriteEngineInput(out, translator, dialect);
            Put(out, "+");
            items_[++i]->WriteEngineInput(out, translator, dialect);
            Put(out, ")");
            previous = kClosing;
            continue;
        }
        if (!engine && IsCharNode(item, u'*')) {
            const EngineExprNode* next = i + 1 < items_.size() ? items_[i + 1].get() : nullptr;
            const EngineExprNode* prev = i > 0 ? items_[i - 1].get() : nullptr;
            // Before a number the sign stays (a dot), else the product
            // is written as the reader takes it, side by side.
            const bool dot = !next || !prev || expr_text::LooksNumeric(*next) ||
                             (prev->Kind() == kChar && prev->SyntaxClass() == kOperator);
            // A sign at either end of the list keeps its dot as well, because it has no two
            // neighbours to stand between.
            if (dot) Put(out, "\\cdot ");
            previous = now;
            continue;
        }
        item.WriteEngineInput(out, translator, dialect);
        // Keeps the class read before writing, ready for the gap in front of the next item.
        previous = now;
        if (!engine) continue;
        angleSum = AsksAngleSum(items_, i);
        if (separated && i + 1 < items_.size()) Put(out, ",");
        // In a<b<c the item b stands between two relations and is written twice, giving a<b and
        // b<c, or && in the bracket dialect. The first and last items cannot qualify, which the
        // bounds on i ensure before the neighbours are read.
        if (flags.splitRelations && i > 0 && i + 1 < items_.size() && IsRelationChar(items_[i - 1].get()) &&
            IsRelationChar(items_[i + 1].get())) {
            Put(out, dialect == kDialectBracket ? " && " : " and ");
            item.WriteEngineInput(out, translator, dialect);
        }
        if (dialect == kDialectBracket && IsDependent(item, translator)) {
            // The function solved for, its order in primes and its
            // variables in square brackets.
            Put(out, "ODE" + std::string(static_cast<std::size_t>(std::max(0, flags.derivativeOrder)), '\''));
            // Used up here, so the next dependent variable does not inherit the primes.
            flags.derivativeOrder = 0;
            Put(out, "[");
            WriteSequence(translator.Independents(), out, translator, dialect);
            Put(out, "]");
        } else if (IsDependent(item, translator)) {
            // Word 11022 stands between a function and its arguments (none
            // in either engine's table: y(x) in both).
            engine_words::WriteEngineWord(out, engineKind, 11022);
            // The numeric solve in the MuPAD dialect takes the bare name, without its arguments.
            if (!(command == compute::kSolveODENumeric && dialect == kDialectMupad)) {
                Put(out, "(");
                WriteSequence(translator.Independents(), out, translator, dialect);
                Put(out, ")");
            }
        }
    }
}

// Writes sums and products as calls, word 11001 for a sum and 11002 for a product. With S and P
// for those words, A - B C becomes S(A,P(-1,B,C)). Sign classes steer it: 0 is an operand, 1 and 2
// separate terms, with 2 negating the next one, and 3 ends the expression so that a new one starts
// after it.
void EngineExprList::WriteMatrixItems(ByteBuffer& out, MathTranslator& translator, int dialect) const
{
    EngineManager* manager = translator.Manager();
    const int engineKind = manager ? manager->EngineKind() : 1;
    // A list marked to restore gives the manager back the name kind it
    // held before the items were written.
    struct KindScope {
        EngineManager* manager;
        bool restore;
        int kind;
        ~KindScope()
        {
            // The kind was read when kindScope was built, before any item could change it.
            if (restore && manager) manager->SetPendingKind(kind);
        }
    } kindScope{manager, restoreMarker_, manager ? manager->PendingKind() : 0};
    // Collected up front because both the search for a sum and the test for a product look ahead.
    std::vector<int> signs(items_.size());
    for (std::size_t i = 0; i < items_.size(); ++i) signs[i] = items_[i]->SignClass();
    bool termStart = true, negative = false, inSum = false, inProduct = false;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const EngineExprNode& item = *items_[i];
        if (signs[i] == 1 || signs[i] == 2) {
            negative = signs[i] == 2;
            // The sign itself is not written. Between terms it turns into the comma of the sum; a
            // leading sign has no term before it and gives no comma.
            if (!termStart) Put(out, ",");
            continue;
        }
        // The open sum has to close before this item, since the call covers only one side of it.
        // No product can be open here: the operand before it had no operand after it and closed
        // its product.
        if (signs[i] == 3) {
            termStart = true;
            if (inSum) {
                Put(out, ")");
                inSum = false;
            }
            item.WriteEngineInput(out, translator, dialect);
            continue;
        }
        // Scans to the next item that is not an operand. If it is a plus or minus class sign,
        // several terms follow and a sum is opened; if it is class 3 or the list ends, the single
        // term needs none.
        if (termStart) {
            std::size_t k = i + 1;
            while (k < items_.size() && signs[k] == 0) ++k;
            if (k < items_.size()) {
                if (signs[k] != 3) {
                    engine_words::WriteEngineWord(out, engineKind, 11001);
                    Put(out, "(");
                    inSum = true;
                }
                termStart = false;
            }
        }
        const bool operandFollows = i + 1 < items_.size() && signs[i + 1] == 0;
        // A product is opened for a second factor or for a negative term: -A alone becomes the
        // product of -1 and A, while a lone positive operand is written bare.
        if (!inProduct && (operandFollows || negative)) {
            engine_words::WriteEngineWord(out, engineKind, 11002);
            Put(out, negative ? "(-1," : "(");
            inProduct = true;
            negative = false;
        }
        item.WriteEngineInput(out, translator, dialect);
        if (inProduct) {
            // The last factor closes the product, so no product stays open across a sign.
            Put(out, operandFollows ? "," : ")");
            inProduct = operandFollows;
        }
    }
    // A sum that ran to the end of the list has no class 3 item after it to close it.
    if (inSum) Put(out, ")");
}

// ---- Nodes of several parts -------------------------------------------------------------------

EnginePartsNode::EnginePartsNode(int kind, unsigned parts) : EngineExprNode(kind), parts_(parts) {}

// Every slot exists from the start, and a part that is empty in the source stays null in the copy,
// so the numbering agrees.
EnginePartsNode::EnginePartsNode(const EnginePartsNode& other) : EngineExprNode(other), parts_(other.parts_.size())
{
    for (std::size_t i = 0; i < parts_.size(); ++i)
        if (other.parts_[i]) parts_[i] = other.parts_[i]->CloneList();
}

EngineExprNode* EnginePartsNode::ChildAt(unsigned index) const { return Part(index); }

// Null stands both for an index out of range and for a part not yet set.
EngineExprList* EnginePartsNode::Part(unsigned index) const
{
    return index >= 1 && index <= parts_.size() ? parts_[index - 1].get() : nullptr;
}

// Replaces and frees the former part; with an index out of range the given list is destroyed
// instead.
void EnginePartsNode::SetPart(unsigned index, std::unique_ptr<EngineExprList> list)
{
    if (index >= 1 && index <= parts_.size()) parts_[index - 1] = std::move(list);
}

std::unique_ptr<EngineExprList> EnginePartsNode::TakePart(unsigned index)
{
    if (index < 1 || index > parts_.size()) return nullptr;
    // The slot remains and becomes null, so the other parts keep their numbers.
    return std::move(parts_[index - 1]);
}

// Wraps the operand in a list of its own and makes it the first part, dropping what was there. The
// list kind matters later, as WriteItems publishes it to the items through the translator's flags.
void EnginePartsNode::TakeOperand(std::unique_ptr<EngineExprNode> operand)
{
    if (!operand || parts_.empty()) return;
    auto list = std::make_unique<EngineExprList>(kind_ == kFraction ? kNumerator : kDecorContent);
    list->Append(std::move(operand));
    parts_[0] = std::move(list);
}

// Works on a buffer of its own but on the shared translator, so flags and failure set while
// writing outlast the call. Nothing written gives an empty string.
std::string WriteExpr(const EngineExprNode& node, MathTranslator& translator, int dialect)
{
    ByteBuffer out;
    node.WriteEngineInput(out, translator, dialect);
    return out.GetLength() ? std::string(out.GetData(), out.GetLength()) : std::string();
}
