/*
 * Implements a document tree container whose children hang on a singly linked chain of cells,
 * together with the chain primitives and the pair of line skips it carries. Children are numbered
 * from 1, and the node keeps a count and a cursor (an index with its cell) beside the chain, so
 * code that relinks cells must bring both back in step. Reading pulls nodes from a scanner and
 * appends or splices them, InsertNodes edits a built list and merges content at the seams, and
 * GetRangeText writes a span between two positions back as text. Nodes belong to the list once
 * linked; a failed call generally leaves them with the caller.
 */
#include "ListNode.h"

#include <climits>
#include <cstdint>
#include <new>

#include "AttrChain.h"
#include "ByteBuffer.h"
#include "NodeFactory.h"
#include "TextRun.h"
#include "WordText.h"

// ---- ChildChain ------------------------------------------------------------------------------

namespace {

ChildCell* NewCell(Element* node)
{
    ChildCell* cell = new (std::nothrow) ChildCell;
    if (cell != nullptr) cell->node = node;
    return cell;
}

// Nodes are ended through their own Destroy rather than by delete here; a null node is accepted,
// so empty cells need no check by the callers.
void DestroyNode(Element* node)
{
    if (node != nullptr) node->Destroy(1);
}

ChildCell* LastCell(ChildCell* cell)
{
    if (cell == nullptr) return nullptr;
    while (cell->next != nullptr) cell = cell->next;
    return cell;
}

// The space that an empty group "{}" is read as: a UBSPACE of space type 9.
bool IsEmptyGroupSpace(const Element* node) { return node != nullptr && node->Kind() == kKindUbSpace && node->SubKind() == 9; }

}  // namespace

// Returns the new cell, not the head. Starting from a null chain the caller has to store that
// result as its head, and a null result means the node was not linked. Any cell of the chain may
// be passed, as the walk goes on to the end from there.
ChildCell* ChildChain::Append(ChildCell* cell, Element* node)
{
    ChildCell* added = NewCell(node);
    if (added == nullptr) return nullptr;
    ChildCell* last = LastCell(cell);
    if (last != nullptr) last->next = added;
    return added;
}

// With a null starting cell there is nothing to link to and chain stays unattached, which is why
// SpliceChildrenOf adopts the chain itself when its own list is empty.
void ChildChain::AppendChain(ChildCell* cell, ChildCell* chain)
{
    ChildCell* last = LastCell(cell);
    if (last != nullptr) last->next = chain;
}

// Places count from 1: n = 3 takes two steps from the head. Place 0 and places past the end both
// give null.
ChildCell* ChildChain::CellAt(ChildCell* head, std::uint32_t n)
{
    if (n == 0) return nullptr;
    ChildCell* cell = head;
    for (std::uint32_t i = 1; cell != nullptr && i < n; ++i) cell = cell->next;
    return cell;
}

std::uint32_t ChildChain::Count(const ChildCell* head)
{
    std::uint32_t count = 0;
    for (const ChildCell* cell = head; cell != nullptr; cell = cell->next) ++count;
    return count;
}

// Keeps the first n cells and hands the rest to the caller. Null means that nothing follows cell
// n, or that there is no cell n; the chain is unchanged in both cases.
ChildCell* ChildChain::CutAfter(ChildCell* head, std::uint32_t n)
{
    ChildCell* cell = CellAt(head, n);
    if (cell == nullptr || cell->next == nullptr) return nullptr;
    ChildCell* rest = cell->next;
    cell->next = nullptr;
    return rest;
}

// Destroys the nodes of the whole chain but frees only the cells after the first. The first cell
// survives with no node and no successor, and remains the caller's to reuse or delete.
void ChildChain::Destroy(ChildCell* cell)
{
    if (cell == nullptr) return;
    DestroyNode(cell->node);
    cell->node = nullptr;
    ChildCell* next = cell->next;
    cell->next = nullptr;
    while (next != nullptr) {
        ChildCell* after = next->next;
        DestroyNode(next->node);
        delete next;
        next = after;
    }
}

// Returns the new head. On null the node has not been taken and still belongs to the caller.
ChildCell* ChildChain::InsertAt(ChildCell* head, Element* node, std::uint32_t n)
{
    if (n == 0) return nullptr;
    ChildCell* cell = NewCell(node);
    if (cell == nullptr) return nullptr;
    ChildCell* result = InsertChain(head, cell, n, false, false);
    if (result == nullptr) delete cell;
    return result;
}

// Returns the head to store, which changes when the chain goes in at place 1. For A B C with X Y
// at place 2 the result is A X Y B C, and with replace it is A X Y C. The replaced cell is always
// freed, but its node only with destroyReplaced, so otherwise someone else must already hold that
// node.
ChildCell* ChildChain::InsertChain(ChildCell* head, ChildCell* chain, std::uint32_t n, bool replace, bool destroyReplaced)
{
    if (n == 0) return nullptr;
    if (chain == nullptr) return head;
    // The end of the inserted chain is found before linking, because afterwards a walk from chain
    // would run on into the old cells.
    ChildCell* chainLast = LastCell(chain);
    if (n == 1 || head == nullptr) {
        ChildCell* rest = head;
        if (replace && head != nullptr) {
            rest = head->next;
            if (destroyReplaced) DestroyNode(head->node);
            delete head;
        }
        chainLast->next = rest;
        return chain;
    }
    // The cell before place n; past the end the chain goes after the last.
    ChildCell* before = head;
    for (std::uint32_t i = 1; i < n - 1 && before->next != nullptr; ++i) before = before->next;
    ChildCell* rest = before->next;
    if (replace && rest != nullptr && ChildChain::Count(head) >= n) {
        ChildCell* old = rest;
        rest = old->next;
        if (destroyReplaced) DestroyNode(old->node);
        delete old;
    }
    before->next = chain;
    chainLast->next = rest;
    return head;
}

// Null is ambiguous: it is returned when nothing could be removed and also when the only cell was
// removed. ListNode::RemoveChild therefore calls this only with more than one child, where null
// can only mean failure.
ChildCell* ChildChain::RemoveAt(ChildCell* head, std::uint32_t n, bool destroyNode)
{
    if (n == 0 || head == nullptr) return nullptr;
    ChildCell* removed = nullptr;
    ChildCell* newHead = head;
    if (n == 1) {
        removed = head;
        newHead = head->next;
    } else {
        // A singly linked cell can be unlinked only from its predecessor, so the walk stops at n -
        // 1.
        ChildCell* before = CellAt(head, n - 1);
        if (before == nullptr || before->next == nullptr) return nullptr;
        removed = before->next;
        before->next = removed->next;
    }
    if (destroyNode) DestroyNode(removed->node);
    delete removed;
    return newHead;
}

bool ChildChain::ReplaceAt(ChildCell* head, Element* node, std::uint32_t n, bool destroyOld)
{
    ChildCell* cell = CellAt(head, n);
    if (cell == nullptr) return false;
    // Putting a node into the cell that already holds it must not destroy it, hence the
    // comparison.
    if (destroyOld && cell->node != node) DestroyNode(cell->node);
    cell->node = node;
    return true;
}

// ---- LineSkipPair --------------------------------------------------------------------------------

namespace {

// Makes a separate glue object, so two pairs never share one and a later change to one copy leaves
// the other alone.
std::unique_ptr<TexGlue> CopyGlue(const std::unique_ptr<TexGlue>& glue) { return glue ? std::make_unique<TexGlue>(*glue) : nullptr; }

// The glue passed in is copied and stays the caller's. Null resets an existing slot to zero glue
// instead of removing it, and leaves an empty slot empty, so after a reset the skip may still be
// present with zero values.
void SetSkip(std::unique_ptr<TexGlue>& slot, const TexGlue* glue)
{
    if (glue != nullptr) {
        if (slot) {
            *slot = *glue;
        } else {
            slot = std::make_unique<TexGlue>(*glue);
        }
        return;
    }
    if (slot) {
        // Only the three values are cleared; units and orders stay.
        slot->Natural().SetValueEx(slot->Natural().Unit(), 0, false, slot->Natural().FilOrder());
        slot->Stretch().SetValueEx(slot->Stretch().Unit(), 0, false, slot->Stretch().FilOrder());
        slot->Shrink().SetValueEx(slot->Shrink().Unit(), 0, false, slot->Shrink().FilOrder());
    }
}

}  // namespace

LineSkipPair::LineSkipPair(const LineSkipPair& other) : word(other.word), left_(CopyGlue(other.left_)), right_(CopyGlue(other.right_)) {}

LineSkipPair& LineSkipPair::operator=(const LineSkipPair& other)
{
    if (this != &other) {
        word = other.word;
        left_ = CopyGlue(other.left_);
        right_ = CopyGlue(other.right_);
    }
    return *this;
}

LineSkipPair::~LineSkipPair() = default;

void LineSkipPair::SetLeftSkip(const TexGlue* glue) { SetSkip(left_, glue); }
void LineSkipPair::SetRightSkip(const TexGlue* glue) { SetSkip(right_, glue); }

bool GlueIsNonzero(const TexGlue& glue) { return glue.Natural().Value() != 0 || glue.Stretch().Value() != 0 || glue.Shrink().Value() != 0; }

// ---- Scanner flag ------------------------------------------------------------------------------------

bool ScannerReadsSequence(const TextRun& scanner) { return (scanner.Mode() & kScanReadSequence) != 0; }

void SetScannerReadsSequence(TextRun& scanner, bool on)
{
    // Only the one flag is changed; the scanner's other mode bits are carried over.
    const int mode = scanner.Mode();
    scanner.SetMode(on ? (mode | kScanReadSequence) : (mode & ~kScanReadSequence));
}

// ---- Construction ------------------------------------------------------------------------------------

ListNode::ListNode(std::int32_t kind, std::uint16_t argument) : Element(kind, argument) {}

// Copies the children one by one, so the result can hold fewer than the source: empty cells,
// children of kind kKindLeadin and children whose clone or cell could not be made are left out.
// The count and cursor follow what was really linked.
ListNode::ListNode(const ListNode& source, DocumentContext* context) : Element(source), skips_(source.skips_)
{
    ChildCell* last = nullptr;
    for (const ChildCell* cell = source.head_; cell != nullptr; cell = cell->next) {
        const Element* child = cell->node;
        if (child == nullptr || child->Kind() == kKindLeadin) continue;
        std::unique_ptr<Element> copy = child->Clone(context);
        if (!copy) continue;
        ChildCell* added = NewCell(copy.get());
        if (added == nullptr) continue;
        // Ownership passes to the chain only now that a cell holds the node; before this point a
        // failed allocation lets the unique_ptr free the clone.
        copy.release();
        if (last == nullptr) {
            head_ = added;
            SetCursor(1, added);
        } else {
            last->next = added;
        }
        last = added;
        ++count_;
    }
}

ListNode::~ListNode() { FreeChildren(); }

// Leaves count_ and cursorIndex_ as they were. Callers that go on using the node must reset them,
// as SetChildren and ReadBody do.
void ListNode::FreeChildren()
{
    while (head_ != nullptr) {
        ChildCell* cell = head_;
        // The cell is unhooked before its node is destroyed, so head_ does not point at a cell
        // that is about to be freed.
        head_ = cell->next;
        cell->next = nullptr;
        DestroyNode(cell->node);
        delete cell;
    }
    cursorCell_ = nullptr;
}

std::unique_ptr<Element> ListNode::Clone(DocumentContext* context) const { return std::unique_ptr<Element>(new ListNode(*this, context)); }

std::unique_ptr<KeyedRecord> ListNode::NewRecord(DeviceKey key) const { return std::make_unique<ListRecord>(key); }

std::unique_ptr<ListNode> CopyList(const ListNode* list, DocumentContext* context)
{
    if (!list) return nullptr;
    std::unique_ptr<Element> copy = list->Clone(context);
    // The clone is released from its first owner only after the cast has succeeded; a clone that
    // is no ListNode is freed on return.
    auto* asList = dynamic_cast<ListNode*>(copy.get());
    if (!asList) return nullptr;
    copy.release();
    return std::unique_ptr<ListNode>(asList);
}

// Three kinds are built through the maker registered for NodeClass::Math, with the run mode in
// seed.code. The remaining kinds become plain containers, and those get argument 1 whatever
// argument was passed.
std::unique_ptr<ListNode> MakeListOfKind(std::int32_t kind, std::uint16_t argument, DocumentContext* context, const TagRef* tag)
{
    int runMode = 0;
    if (kind == kKindTagdRun) runMode = 4;
    if (kind == kKindMath) runMode = 2;
    if (kind == kKindText) runMode = 1;
    if (runMode == 0) return std::make_unique<ListNode>(kind, 1);

    if (NodeMaker maker = GetNodeMaker(NodeClass::Math)) {
        NodeSeed seed;
        seed.nodeClass = NodeClass::Math;
        seed.code = runMode;
        seed.style = argument;
        seed.context = context;
        seed.tag = kind == kKindTagdRun ? tag : nullptr;
        std::unique_ptr<Element> made = maker(seed);
        // A made node that is not a ListNode stays with its unique_ptr, is freed at the end of
        // this block, and the plain container below is used.
        if (auto* list = dynamic_cast<ListNode*>(made.get())) {
            made.release();
            return std::unique_ptr<ListNode>(list);
        }
    }
    // Until the run class is there, a plain container of the run's kind
    // stands in for it.
    return std::make_unique<ListNode>(kind, argument);
}

// ---- Chain bookkeeping -------------------------------------------------------------------------------

void ListNode::AdoptChain(ChildCell* chain)
{
    // The old head is overwritten, not freed, so the list must be empty already or be handed its
    // own chain, as SetChildren does to have the count and cursor rebuilt.
    head_ = chain;
    count_ = ChildChain::Count(chain);
    if (head_ != nullptr) {
        SetCursor(1, head_);
    } else {
        SetCursor(0, nullptr);
    }
}

// The caller becomes owner of the cells and their nodes, and the list stays usable as an empty
// one.
ChildCell* ListNode::ReleaseChain()
{
    ChildCell* chain = head_;
    head_ = nullptr;
    count_ = 0;
    SetCursor(0, nullptr);
    return chain;
}

// The other list ends up empty but is not freed. The cursor here can stay where it is, because
// cells are only added behind those it may point to.
void ListNode::SpliceChildrenOf(ListNode& list)
{
    ChildCell* chain = list.ReleaseChain();
    if (chain == nullptr) return;
    if (head_ == nullptr) {
        AdoptChain(chain);
        return;
    }
    ChildChain::AppendChain(head_, chain);
    // After linking, a walk from chain still sees just the added cells, so this adds their number
    // and not the new total.
    count_ += ChildChain::Count(chain);
}

// Must follow a change at place index. A cursor before that place still matches its cell: after a
// change at 3, a cursor at 2 is kept, while one at 3 or later goes back to the first cell.
void ListNode::ResetCursorFrom(std::uint32_t index)
{
    if (cursorIndex_ != 0 && cursorIndex_ >= index) {
        if (head_ != nullptr) {
            SetCursor(1, head_);
        } else {
            SetCursor(0, nullptr);
        }
    }
}

Element* ListNode::LastChild() const
{
    ChildCell* last = LastCell(head_);
    return last ? last->node : nullptr;
}

// ---- Child access --------------------------------------------------------------------------------------

int ListNode::ChildCount() const
{
    if (head_ == nullptr) return 0;
    // A count of 0 with a head present means not counted yet. The result is stored even though the
    // method is const; PeekChildCount gives the same answer without storing it.
    if (count_ == 0) count_ = ChildChain::Count(head_);
    return static_cast<int>(count_);
}

int ListNode::PeekChildCount() const
{
    if (head_ == nullptr) return 0;
    return static_cast<int>(count_ != 0 ? count_ : ChildChain::Count(head_));
}

// Looks a child up from the cursor when the place is at or behind it, and from the head otherwise.
// The cursor is moved as a side effect, which keeps runs of lookups at rising places short. Code
// that must not disturb it uses PeekChild.
Element* ListNode::ChildAt(int index)
{
    if (index <= 0) return nullptr;
    const auto i = static_cast<std::uint32_t>(index);
    if (cursorIndex_ != 0 && cursorCell_ != nullptr && i >= cursorIndex_) {
        if (i == cursorIndex_) return cursorCell_->node;
        // Far jumps park the cursor one cell before the target: from 2 to 9 it walks to cell 8,
        // stores that and returns the child of cell 9. Stopping one short keeps a following
        // request for place 8 cheap too. Jumps of up to 3 cells leave the cursor alone.
        if (i - cursorIndex_ > 3) {
            ChildCell* cell = cursorCell_;
            for (std::uint32_t k = cursorIndex_; cell != nullptr && k < i - 1; ++k) cell = cell->next;
            // The walk ran off the end, so the cursor is cleared and the next lookup starts from
            // the head.
            if (cell == nullptr) {
                SetCursor(0, nullptr);
                return nullptr;
            }
            SetCursor(i - 1, cell);
            return cell->next ? cell->next->node : nullptr;
        }
        ChildCell* cell = cursorCell_;
        for (std::uint32_t k = cursorIndex_; cell != nullptr && k < i; ++k) cell = cell->next;
        return cell ? cell->node : nullptr;
    }
    if (head_ == nullptr) return nullptr;
    if (i < 5) {
        ChildCell* cell = ChildChain::CellAt(head_, i);
        if (cell == nullptr) {
            SetCursor(0, nullptr);
            return nullptr;
        }
        SetCursor(i, cell);
        return cell->node;
    }
    // From the head the cursor is left four cells short of the target: asking for 9 stores cell 5
    // and then takes four steps. Later requests for 5 to 8 can then start at the cursor instead of
    // the head.
    ChildCell* cell = ChildChain::CellAt(head_, i - 4);
    if (cell == nullptr) {
        SetCursor(0, nullptr);
        return nullptr;
    }
    SetCursor(i - 4, cell);
    for (int k = 0; cell != nullptr && k < 4; ++k) cell = cell->next;
    return cell ? cell->node : nullptr;
}

Element* ListNode::PeekChild(int index) const
{
    if (index <= 0) return nullptr;
    const auto i = static_cast<std::uint32_t>(index);
    ChildCell* cell = nullptr;
    if (cursorIndex_ != 0 && cursorCell_ != nullptr && i >= cursorIndex_) {
        cell = cursorCell_;
        for (std::uint32_t k = cursorIndex_; cell != nullptr && k < i; ++k) cell = cell->next;
    } else {
        cell = ChildChain::CellAt(head_, i);
    }
    return cell ? cell->node : nullptr;
}

// Sets this node's record and, when deep, those of the children as far as RecordTreePartLimit
// allows: 0 stops at this node, a positive limit covers that many leading places, and a negative
// one runs until the chain ends or an empty cell is met.
void ListNode::SetRecordValueTree(DeviceKey key, std::uint8_t valid, bool deep)
{
    SetRecordValue(key, valid);
    if (!deep) return;
    const int limit = RecordTreePartLimit();
    if (limit == 0) return;
    int index = 1;
    for (ChildCell* cell = head_; cell != nullptr && (limit < 0 || index <= limit); cell = cell->next, ++index) {
        if (cell->node == nullptr) {
            if (limit < 0) return;  // an empty cell ends an open-ended walk
            // Under a positive limit an empty cell is passed over but still uses up one place.
            continue;
        }
        cell->node->SetRecordValueTree(key, valid, true);
    }
}

// An index here is a position between children, not a child. With three children, kinds below
// kKindGroup accept 0 to 3, while group kinds accept only the inner positions 1 and 2. An empty
// list has position 0 alone, and a group has none.
bool ListNode::IsValidIndex(int index) const
{
    if (head_ == nullptr) return index == 0 && kind_ < kKindGroup;
    const auto count = static_cast<std::int64_t>(count_);
    if (kind_ < kKindGroup) return index >= 0 && index <= count;
    return index >= 1 && index <= count - 1;
}

bool ListNode::IsEmpty() const
{
    // A paragraph is empty when it holds exactly one child. For that kind the answer says nothing
    // about head_, so code that goes on to use the first cell has to check head_ as well, as
    // FirstLeaf does.
    if (kind_ == kKindPara) return count_ == 1;
    return head_ == nullptr;
}

Element* ListNode::FirstLeaf()
{
    if (IsEmpty() || head_ == nullptr || head_->node == nullptr) return nullptr;
    Element* first = head_->node;
    Element* leaf = first->FirstLeaf();
    // A child that reports no leaf below it counts as the leaf itself.
    return leaf ? leaf : first;
}

Element* ListNode::LastLeaf()
{
    Element* last = IsEmpty() ? nullptr : LastChild();
    if (last == nullptr) return nullptr;
    Element* leaf = last->LastLeaf();
    return leaf ? leaf : last;
}

std::int32_t ListNode::ClassCode(std::int32_t which)
{
    // The value 2 asks the last child and other values the first; a list without such a child
    // answers with its own kind.
    Element* child = which == 2 ? LastChild() : (head_ ? head_->node : nullptr);
    return child ? child->ClassCode(which) : kind_;
}

// ---- Changing the chain ------------------------------------------------------------------------------

bool ListNode::InsertChild(Element* node, int index, DocumentContext*)
{
    // A null node counts as success with nothing done. On true the list owns the node; on false
    // the caller still does.
    if (node == nullptr) return true;
    // In an empty list the index is ignored and the node becomes the first child. Otherwise the
    // index must be at least 1, and one past the end appends.
    if (head_ == nullptr) {
        ChildCell* cell = NewCell(node);
        if (cell == nullptr) return false;
        head_ = cell;
        count_ = 1;
        SetCursor(1, cell);
        return true;
    }
    if (index <= 0) return false;
    ChildCell* newHead = ChildChain::InsertAt(head_, node, static_cast<std::uint32_t>(index));
    if (newHead == nullptr) return false;
    head_ = newHead;
    ++count_;
    ResetCursorFrom(static_cast<std::uint32_t>(index));
    return true;
}

// With descend the removal is first tried on the first child of the chosen child, and so on
// downwards; the child itself goes only if nothing below it could be removed. With destroy false
// the node is just unlinked and the caller must hold on to it.
bool ListNode::RemoveChild(int index, bool destroy, bool descend)
{
    if (index <= 0 || index > ChildCount()) return false;
    const auto i = static_cast<std::uint32_t>(index);
    if (descend) {
        Element* child = ChildAt(index);
        if (child == nullptr) return false;
        if (child->RemoveChild(1, destroy, descend)) return true;
    }
    // The ChildCount call above has filled in count_ if it was pending, so it can be read directly
    // here.
    if (count_ > 1) {
        ChildCell* newHead = ChildChain::RemoveAt(head_, i, destroy);
        if (newHead == nullptr) return false;
        head_ = newHead;
        --count_;
        // The cursor's cell may be the one just freed.
        ResetCursorFrom(i);
        return true;
    }
    if (kind_ < kKindGroup) {
        // The node is detached first because SetChildren, called with 1, destroys whatever the
        // cells still hold.
        if (!destroy) head_->node = nullptr;
        SetChildren(nullptr, nullptr, 1);
        return true;
    }
    return false;  // a group never loses its last child this way
}

bool ListNode::ReplaceChild(Element* node, int index, bool destroyOld)
{
    if (head_ == nullptr || index <= 0) return false;
    const bool replaced = ChildChain::ReplaceAt(head_, node, static_cast<std::uint32_t>(index), destroyOld);
    // The cell stays and only its node changes, so the count is unaffected.
    if (static_cast<std::uint32_t>(index) == cursorIndex_) SetCursor(1, head_);
    return replaced;
}

// Replaces the whole content. With freeOld 0 the old nodes are not destroyed, so the caller must
// already hold them.
void ListNode::SetChildren(Element* node, DocumentContext*, std::int32_t freeOld)
{
    if (freeOld != 0) {
        FreeChildren();
    } else {
        // The caller has taken the children: only the cells go.
        while (head_ != nullptr) {
            ChildCell* cell = head_;
            head_ = cell->next;
            delete cell;
        }
    }
    count_ = 0;
    SetCursor(0, nullptr);
    if (node != nullptr) {
        auto* list = node->IsListKind() ? dynamic_cast<ListNode*>(node) : nullptr;
        // A list gives up its children and is left empty, but the list node itself is not freed
        // here and remains the caller's. Any other node is linked whole and becomes owned. Passing
        // the list to itself just leaves it empty.
        if (list != nullptr && list != this) {
            head_ = list->ReleaseChain();
        } else if (list == nullptr) {
            head_ = NewCell(node);
        }
    }
    AdoptChain(head_);
}

// Cuts the list in two at position and returns the second half as a new list of the same kind, or
// null when there would be nothing to split off. An index of b means after child b; a further link
// in the position means inside child b, which is then split first.
std::unique_ptr<Element> ListNode::SplitOff(AttrChain* position, DocumentContext* context, std::int32_t mode)
{
    if (position == nullptr) return nullptr;
    std::int32_t b = position->Index();
    const int n = ChildCount();
    std::unique_ptr<Element> q;
    if (position->Next() != nullptr) {
        Element* child = ChildAt(b);
        if (child != nullptr) q = child->SplitOff(position->Next(), context, 3);
        if (!q) {
            if (b == n && b < 2) return nullptr;
            // The inner position lay at an end of child b, so the cut falls beside that child.
            // With four children and b = 3, mode 2 keeps child 3 here and moves only child 4,
            // while other modes step back to b = 2 and move 3 and 4. At b = 1 stepping back would
            // leave nothing here.
            if (mode != 2) {
                if (b == 1) return nullptr;
                b = b - 1;
            }
        }
    } else if (b == n || b == 0) {
        return nullptr;  // nothing to split off at an end
    }
    ChildCell* rest = b > 0 ? ChildChain::CutAfter(head_, static_cast<std::uint32_t>(b)) : nullptr;
    if (rest == nullptr && !q) return nullptr;

    std::unique_ptr<ListNode> part = MakeListOfKind(kind_, argument_, context, GetTag());
    part->AdoptChain(rest);
    // The second half of the split child precedes the cells cut off after it, so it goes in at
    // place 1.
    if (q) {
        if (part->InsertChild(q.get(), 1, context)) q.release();
    }
    // Only this node's own record is set to 0, because its content changed; the children left
    // behind were not touched by the cut itself.
    SetRecordValueTree(0, 0, false);
    count_ = ChildChain::Count(head_);
    ResetCursorFrom(static_cast<std::uint32_t>(b > 0 ? b : 1));
    return part;
}

// ---- Properties of the kind ------------------------------------------------------------------------------

bool ListNode::IsTextInputList() const { return kind_ == kKindTextInputList; }

std::int32_t ListNode::PartRole() const
{
    if (!IsPartListKind()) return 0;
    switch (kind_) {
    case kKindSub: return 3;
    case kKindSuper: return 2;
    case kKindEntry:
    case kKindDisplayed:
    case kKindTableCell: return 0;
    default: return 1;
    }
}

// Callers in this class act on two of the values: 1 makes InsertNodes convert spliced content to
// text, and 2 makes ChildStyle treat a run as math. For the first three kinds bit 2 of argument_
// decides.
std::int32_t ListNode::GetMode()
{
    switch (kind_) {
    case kKindList:
    case kKindUnderlined:
    case kKindTableCell: return (argument_ & 2) != 0 ? 2 : 1;
    case kKindUndoList:
    case kKindPasteList:
    case kKindFramed: return 1;
    case kKindPara: return 0;
    default: return 2;
    }
}

// Derives the style word for a child from the parent's: the math style sits in the high byte and
// the level in the low byte. Odd math styles are uncramped and even ones cramped, with 1 for
// display and 7 for scriptscript. A superscript under style 1 and level 1 is raised to 3, made
// smaller to 5, and gives 0x0502.
std::uint16_t ListNode::ChildStyle(std::uint16_t style) const
{
    const int level = StyleLevel(style);
    const int math = StyleMathStyle(style);
    // Without a math style the parts are computed as if the parent were in text style, 3.
    const int math0 = math != 0 ? math : 3;
    const int partLevel = level == 1 ? 2 : level;
    auto make = [](int high, int low) { return static_cast<std::uint16_t>(((high & 0xFF) << 8) | (low & 0xFF)); };
    // One style smaller (display to text, text to script, script to
    // scriptscript), crampedness kept.
    auto smaller = [](int m) { return m < 7 ? m + 2 : m; };
    // One style smaller and cramped.
    auto smallerCramped = [](int m) {
        if (m >= 7) return 8;
        // Both members of a pair land on the cramped form of the next size: 1 and 2 both become 4,
        // and 7 and 8 both stay at 8.
        return (m % 2 == 0) ? m + 2 : m + 3;
    };
    // Scripts and labels treat display like text style, so a subscript in display style 1 becomes
    // 3 first and then 6, where a denominator goes straight from 1 to 4.
    auto raiseDisplay = [](int m) { return m < 3 ? m + 2 : m; };

    switch (kind_) {
    case kKindList:
    case kKindPara: return 1;
    case kKindMatrixList:
    case kKindEntry:
    case kKindRadicand:
    case kKindLabeled:
    case kKindFenced:
    case kKindDecored:
    case kKindDisplayed:
        if (math != 0) return style;
        return make(3, partLevel);
    case kKindNum: return make(smaller(math0), partLevel);
    case kKindSuper:
    case kKindLblOver: return make(smaller(raiseDisplay(math0)), partLevel);
    case kKindDenom: return make(smallerCramped(math0), partLevel);
    case kKindSub:
    case kKindLblUnder: return make(smallerCramped(raiseDisplay(math0)), partLevel);
    case kKindRootId: return make(math0 % 2 != 0 ? 7 : 8, partLevel);
    case kKindFramed:
    case kKindText: return make(math, 1);
    case kKindTextInputList: return make(math, StyleLevel(argument_));
    case kKindTagdRun:
    case kKindNoTagsList: {
        // GetMode is virtual and may be overridden by the run class; it
        // reads the node only.
        const bool mathMode = const_cast<ListNode*>(this)->GetMode() == 2;
        // Level 6 has bit 2 set and level 5 does not. InsertNodes tests that bit to decide whether
        // converted content should become math.
        return make(math, (level % 2 == 0 || mathMode) ? 6 : 5);
    }
    case kKindMath: return make(math0, 2);
    default: return style;
    }
}

bool ListNode::IsSameKind(const Element* other) const { return other != nullptr && other->Kind() == kind_; }

// Looks through wrappers: as long as a list has exactly one child, that child's kind counts as
// well, level by level. With any other number of children only the list's own kind is compared.
bool ListNode::WrapsSameKind(const Element* other) const
{
    if (other == nullptr) return false;
    if (PeekChildCount() != 1) return IsSameKind(other);
    const Element* child = head_->node;
    if (kind_ == other->Kind() || (child != nullptr && child->Kind() == other->Kind())) return true;
    return child != nullptr && child->WrapsSameKind(other);
}

std::int16_t ListNode::BreakPenalty() { return (head_ != nullptr && head_->node != nullptr) ? head_->node->BreakPenalty() : 0; }

std::int32_t ListNode::SkipPairWord() { return static_cast<std::int32_t>(skips_.word); }

// True when the left skip is absent or stretches with a fil order below the one given, and the
// right skip is absent or zero throughout. A zeroed right skip therefore counts the same as none.
bool ListNode::PlainSkipsFor(std::int32_t order)
{
    const TexGlue* left = skips_.LeftSkip();
    if (left != nullptr && left->Stretch().FilOrder() >= order) return false;
    const TexGlue* right = skips_.RightSkip();
    return right == nullptr || !GlueIsNonzero(*right);
}

void ListNode::SetLeftSkip(const TexGlue* glue) { skips_.SetLeftSkip(glue); }
void ListNode::SetRightSkip(const TexGlue* glue) { skips_.SetRightSkip(glue); }

// ---- Recursive walks ----------------------------------------------------------------------------------------

bool ListNode::ContainsMath()
{
    for (ChildCell* cell = head_; cell != nullptr; cell = cell->next) {
        if (cell->node != nullptr && cell->node->ContainsMath()) return true;
    }
    return false;
}

bool ListNode::ContainsMatch(const NodeMatcher& matcher, bool deep)
{
    for (ChildCell* cell = head_; cell != nullptr; cell = cell->next) {
        Element* child = cell->node;
        if (child == nullptr) continue;
        if (matcher.Matches(child)) return true;
        // Group children are searched even when deep is false; deep extends the search to the
        // other kinds. The child itself has been tested just before.
        if ((deep || child->IsGroupKind()) && child->ContainsMatch(matcher, deep)) return true;
    }
    return false;
}

bool ListNode::TestRecordTree(DeviceKey key, bool deep)
{
    // The base test covers this node alone, so an unsuitable own record ends the test before any
    // child is visited.
    if (!Element::TestRecordTree(key, false)) return false;
    if (!deep) return true;
    for (ChildCell* cell = head_; cell != nullptr; cell = cell->next) {
        if (cell->node != nullptr && !cell->node->TestRecordTree(key, true)) return false;
    }
    return true;
}

// There is no early stop: each child is called even after an earlier one has reported bits. Each
// starts from a zero word of its own, and the result is added to the caller's flags without
// clearing them.
std::uint32_t ListNode::ForEachChildUntil(std::int32_t a, std::int32_t b, std::uint32_t* flags, DocumentContext* context)
{
    std::uint32_t combined = 0;
    for (ChildCell* cell = head_; cell != nullptr; cell = cell->next) {
        if (cell->node == nullptr) continue;
        std::uint32_t word = 0;
        cell->node->ForEachChildUntil(a, b, &word, context);
        combined |= word;
    }
    if (flags != nullptr) *flags |= combined;
    if (combined != 0) SetRecordValueTree(0, 0, false);
    return combined;
}

std::uint32_t ListNode::OnDocumentNotification(std::int32_t code, std::uint32_t* change, DocumentContext* context)
{
    std::uint32_t combined = 0;
    for (ChildCell* cell = head_; cell != nullptr; cell = cell->next)
        if (cell->node != nullptr) cell->node->OnDocumentNotification(code, &combined, context);
    // The children were all given the same word, so a later child sees the bits set by earlier
    // ones, unlike in ForEachChildUntil. The caller's own bits join only here.
    if (change != nullptr) *change |= combined;
    if (combined != 0) SetRecordValueTree(0, 0, false);
    return combined;
}

int ListNode::LeafCount() const
{
    int total = 0;
    for (const ChildCell* cell = head_; cell != nullptr; cell = cell->next) {
        if (cell->node != nullptr) total += cell->node->LeafCount();
    }
    return total;
}

// Works from the inside out: a group child is cleaned first and then, if it is a text run, removed
// with its content. The last child of a group cannot be removed; RemoveChild then returns false
// and the loop simply moves on.
void ListNode::DropTextRuns(std::int32_t value)
{
    for (int i = 1; i <= ChildCount(); ++i) {
        Element* child = ChildAt(i);
        if (child == nullptr || !child->IsGroupKind()) continue;
        child->DropTextRuns(value);
        if (child->Kind() != kKindText) continue;
        child->SetRecordValueTree(0, 0, true);
        if (RemoveChild(i, true, false)) --i;  // the next child moved into place i
        SetRecordValueTree(0, 0, false);
    }
}

// Replaces group children by their own children. With all false this affects tagged groups, while
// a math group that is the only child is put back whole (mode 1); other groups are just searched.
// With all true each group or tagged child that is a list is spliced.
void ListNode::DissolveGroups(DocumentContext* context, bool all)
{
    for (int i = 1; i <= ChildCount(); ++i) {
        Element* child = ChildAt(i);
        if (child == nullptr) continue;
        const bool group = child->IsGroupKind();
        const bool tagged = child->GetTag() != nullptr;
        int spliceMode = 0;
        if ((group && tagged) || (ChildCount() == 1 && child->Kind() == kKindMath)) {
            spliceMode = (all || child->Kind() != kKindMath) ? 2 : 1;
        } else if (all && (group || tagged)) {
            spliceMode = 2;
        } else {
            if (group) child->DissolveGroups(context, false);
            continue;
        }
        // The child is dissolved before it is spliced, so the nodes that move up need no second
        // visit.
        child->DissolveGroups(context, all);
        child->SetRecordValueTree(0, 0, true);
        const int before = ChildCount();
        // The child is put in at its own place. destroyReplaced is false because InsertNodes takes
        // over the node being replaced: it either frees the emptied list after splicing or links
        // the same node again.
        InsertNodes(child, i, context, 0, nullptr, nullptr, true, false, false, false, spliceMode, false);
        SetRecordValueTree(0, 0, false);
        // The children put in child's place have been dissolved already.
        i += ChildCount() - before;
    }
}

// ---- Inserting ----------------------------------------------------------------------------------------------

bool ListNode::InsertNodes(Element* node, int index, DocumentContext* context, int outputMode, AttrChain** start, AttrChain** end,
                           bool replace, bool destroyReplaced, bool keepSource, bool convert, int spliceMode, bool bothPositions)
{
    if (node == nullptr) return true;
    if (index < 1) index = 1;

    // 1. One child, or the children of a list.
    bool splice = false;
    // Mode 1 forces the node in whole and mode 2 forces a list to give its children; otherwise the
    // kinds of both sides decide.
    if (!node->IsListKind() || spliceMode == 1) {
        splice = false;
    } else if (spliceMode == 2) {
        splice = true;
    } else if (node->IsGroupKind()) {
        switch (node->Kind()) {
        case kKindMath: splice = !((argument_ & 1) != 0 && kind_ != kKindText); break;
        case kKindTagdRun: splice = IsSameKind(node); break;
        case kKindText: splice = !(IsPartListKind() && (argument_ & 2) != 0); break;
        case kKindNoTagsList: splice = true; break;
        default: splice = false; break;
        }
    } else {
        splice = !node->InsertsWhole();
    }
    // Only a real ListNode has a chain to take over, so anything else falls back to being inserted
    // whole.
    auto* list = splice ? dynamic_cast<ListNode*>(node) : nullptr;
    if (list == nullptr) splice = false;

    ChildCell* chain = nullptr;
    // A spliced list node goes only once its children are linked in: it
    // may be the very child being replaced.
    std::unique_ptr<Element> spent;
    if (splice) {
        std::unique_ptr<Element> replacement;
        // Conversion runs before any cell is moved, so a failure can return with this list
        // unchanged.
        if (convert && list->head_ != nullptr) {
            bool converted = true;
            if ((ChildStyle(argument_) & 2) != 0 && node->Kind() != kKindMath) {
                converted = node->ConvertToMath(context, replacement, IsGroupKind());
            } else if (kind_ == kKindText || GetMode() == 1) {
                converted = node->ConvertToText(context, replacement, IsGroupKind());
            }
            if (!converted) return false;
        }
        ListNode* source = list;
        if (auto* replacementList = dynamic_cast<ListNode*>(replacement.get())) {
            // The replacement takes the node's place.
            if (!keepSource) spent.reset(node);
            // Here the children come from the replacement, so with keepSource the original node is
            // not emptied. Without a replacement its own chain is taken, and keepSource preserves
            // only the emptied node.
            source = replacementList;
            chain = source->ReleaseChain();
            replacement.reset();
        } else {
            chain = source->ReleaseChain();
            if (!keepSource) spent.reset(node);
        }
    } else {
        chain = NewCell(node);
        if (chain == nullptr) return false;
    }

    const auto at = static_cast<std::uint32_t>(index);
    const std::uint32_t inserted = ChildChain::Count(chain);
    const auto oldCount = static_cast<std::uint32_t>(ChildCount());
    // A place past the end has no child to replace, so the content is appended instead.
    const bool replacing = replace && at <= oldCount;
    if (chain == nullptr) {
        // 2. An empty list inserts nothing; with replace the child goes.
        if (replacing) RemoveChild(index, destroyReplaced, false);
    } else {
        // 4. Link the cells in (past the end they are appended).
        head_ = ChildChain::InsertChain(head_, chain, at, replacing, destroyReplaced);
        // Replacing one of four children by three gives 4 + 3 - 1 = 6.
        count_ = oldCount == 0 ? ChildChain::Count(head_) : oldCount + inserted - (replacing ? 1 : 0);
        ResetCursorFrom(at);
    }
    spent.reset();

    // 5. Seams: the inserted content may join its neighbours.
    AttrChain* startInner = nullptr;
    AttrChain* endInner = nullptr;
    // From here on first and last are the real places of the new content. Index 9 in a list of
    // two, with three nodes inserted, gives first = 3 and last = 5.
    const auto first = static_cast<std::int32_t>(at < oldCount + 1 ? at : oldCount + 1);
    std::int32_t last = first - 1 + static_cast<std::int32_t>(inserted);
    if (inserted != 0 && first > 1) {
        Element* before = ChildAt(first - 1);
        Element* firstNew = ChildAt(first);
        if (before != nullptr && firstNew != nullptr && before->MergeWith(firstNew, context, 0, &startInner) != 0) {
            // The neighbour has absorbed the first new node, so that node is dropped and the
            // content ends one place earlier.
            RemoveChild(first, true, false);
            --last;
        }
    }
    // With nothing inserted, last is the place before the gap, so the two children that now meet
    // are offered for merging as well. The same happens when a single new node was absorbed on the
    // left.
    if (last >= 1 && last < ChildCount()) {
        Element* left = ChildAt(last);
        Element* right = ChildAt(last + 1);
        if (left != nullptr && right != nullptr && left->MergeWith(right, context, 0, &endInner) != 0) {
            RemoveChild(last + 1, true, false);
        }
    }

    // 6. The positions before and after the content.
    if (bothPositions) outputMode = 3;
    // The start position names the child before the content, extended by an inner position when a
    // merge put the seam inside that child. The caller owns the returned positions.
    if ((outputMode == 1 || outputMode == 3) && start != nullptr) {
        *start = new AttrChain(this, first - 1);
        if (startInner != nullptr) (*start)->SetNext(startInner);
        // Cleared because the returned position now holds it; the deletes below free only inner
        // positions nobody asked for.
        startInner = nullptr;
    }
    if ((outputMode == 2 || outputMode == 3) && end != nullptr) {
        *end = new AttrChain(this, last);
        if (endInner != nullptr) (*end)->SetNext(endInner);
        endInner = nullptr;
    }
    delete startInner;
    delete endInner;
    SetRecordValueTree(0, 0, false);
    return true;
}

// On true the list owns the node. tail must be null or a live cell of this chain, since its next
// pointer is read: callers set it to null before splicing or freeing cells, and the next append
// then finds the end again.
bool ListNode::AppendRead(Element* node, ChildCell*& tail, DocumentContext* context)
{
    // While a body is read nothing else changes this chain, so the reader
    // keeps its own last cell and appending stays constant-time.
    if (tail == nullptr || head_ == nullptr || tail->next != nullptr) {
        if (!InsertChild(node, ChildCount() + 1, context)) return false;
        tail = LastCell(head_);
        return true;
    }
    ChildCell* cell = NewCell(node);
    if (cell == nullptr) return false;
    tail->next = cell;
    tail = cell;
    ++count_;
    return true;
}

// ---- Reading ---------------------------------------------------------------------------------------------------

std::uint16_t ListNode::ReadContent(DocumentContext* context, std::uint16_t style, TextRun* scanner)
{
    if (scanner == nullptr) return kReadMalformed;
    // Each nested container read is one level of recursion through the
    // node reader; refuse text nested deeper than any document needs.
    static int nesting = 0;
    // The depth counter is static, so it is shared by all containers taking part in a read and not
    // counted per list.
    if (nesting >= kMaxReadNesting) return kReadMalformed;
    // The destructor lowers the counter on every way out of the function, so a failed read cannot
    // leave the depth raised.
    struct Level {
        Level() { ++nesting; }
        ~Level() { --nesting; }
    } level;
    return ReadBody(context, style, *scanner);
}

// Reads one item, or item after item when the scanner's sequence flag was set on entry. The node
// stays in a unique_ptr until a cell holds it, so whatever is not linked is freed at the end of
// the round.
std::uint16_t ListNode::ReadBody(DocumentContext* context, std::uint16_t style, TextRun& scanner)
{
    const bool sequence = ScannerReadsSequence(scanner);
    ChildCell* tail = nullptr;
    while (true) {
        ReadNodeBlock block;
        block.context = context;
        block.style = style;
        block.scanner = &scanner;
        const int positionBefore = scanner.Position();
        const bool pendingBefore = scanner.Token().consumed == 0;
        const std::uint16_t code = ReadNode(block);
        std::unique_ptr<Element> node = std::move(block.node);

        // The body has ended (or cannot be read). A group or run that broke
        // off keeps what it read before the fault: it stays in the body, so
        // that a caller that keeps a failed reading loses no text.
        if (code == kReadMalformed) {
            if (auto* list = dynamic_cast<ListNode*>(node.get()); list && node->IsGroupKind() && !node->IsEmpty()) {
                // As a group read whole: a plain group gives its children.
                if (node->Kind() == kKindGroup) {
                    tail = nullptr;
                    SpliceChildrenOf(*list);
                } else if (AppendRead(node.get(), tail, context)) {
                    node.release();
                }
            }
            return kReadMalformed;
        }

        if (!node) {
            // A part list whose only item is an empty group stays empty.
            if (count_ == 1 && IsPartListKind() && IsEmptyGroupSpace(LastChild())) {
                tail = nullptr;
                FreeChildren();
                head_ = nullptr;
                count_ = 0;
                SetCursor(0, nullptr);
            }
            // A token that gave nothing (an unknown command, a lone accent)
            // must not end the body: the rest of the text would be lost
            // while the read reports success.
            const bool progressed = scanner.Position() != positionBefore || (pendingBefore && scanner.Token().consumed != 0);
            // Going on is allowed only if the scanner moved or used up its pending token.
            // Otherwise the next round would meet the same token again and the loop would never
            // end.
            if (code == kReadOk && sequence && progressed) continue;
            return code;
        }

        bool emptyGroupSpaceAdded = false;
        if (code == kReadFlaggedGroupEnd) {
            // The group's end arrived together with a node: a list hands over its children and any
            // other node is linked itself. Without the sequence flag this also finishes the read.
            if (auto* list = dynamic_cast<ListNode*>(node.get())) {
                tail = nullptr;
                SpliceChildrenOf(*list);
            } else if (AppendRead(node.get(), tail, context)) {
                node.release();
            }
        } else if (code != kReadOk) {
            // Any other end code with a node: the node is not added.
        } else if (node->IsListKind() && !node->IsPlainListKind() && node->IsEmpty()) {
            // An empty group adds nothing.
        } else if (node->Kind() == kKindGroup && dynamic_cast<ListNode*>(node.get()) != nullptr) {
            tail = nullptr;
            // The plain group only held its content together, so its children join this list and
            // the emptied group is freed by the reset below.
            SpliceChildrenOf(*static_cast<ListNode*>(node.get()));
        } else {
            // Checked before the node is released, since the pointer in node is gone afterwards.
            emptyGroupSpaceAdded = IsEmptyGroupSpace(node.get());
            if (AppendRead(node.get(), tail, context)) node.release();
        }
        node.reset();

        if (!sequence) {
            // Read as a single item, "{}" stands for nothing, so the space just added is taken out
            // and a non-group list that started empty is empty again.
            if (emptyGroupSpaceAdded) RemoveChild(1, true, false);
            return kReadOk;
        }
        if (scanner.Token().kind == kTokEnd || code == kReadEndOfText) return kReadOk;
    }
}

// ---- Writing ---------------------------------------------------------------------------------------------------

namespace {

// A word written as the author wrote it may end in a control word
// ("cos\`\i"); what was written after it from `at` must not start with a
// letter, which would join the control word, or with a blank, which TeX
// would drop: "{}" ends the word, a blank becomes a control blank.
void EndControlWord(ByteBuffer& buffer, std::uint32_t at)
{
    // Nothing was written after the word, or nothing stood before it.
    if (buffer.GetLength() <= at || at == 0) return;
    const char* data = buffer.GetData();
    const auto letter = [](unsigned char b) { return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z'); };
    // Only right after the control word (a container may have closed a
    // group since).
    std::uint32_t word = at;
    while (word > 0 && letter(static_cast<unsigned char>(data[word - 1]))) --word;
    if (word == at || word == 0 || data[word - 1] != '\\') return;
    const unsigned char c = static_cast<unsigned char>(data[at]);
    if (c == ' ') buffer.Splice(at, 1, "\\ ", 2);
    else if (letter(c)) buffer.Splice(at, 0, "{}", 2);
}

}  // namespace

// Writes the children between two positions and returns the number of bytes added, capped at
// INT_MAX. A null start means from the beginning and a null end means through the last child.
int ListNode::GetRangeText(ByteBuffer& buffer, TextWriterState& state, AttrChain* start, AttrChain* end)
{
    const std::uint32_t before = buffer.GetLength();
    const auto grown = [&]() -> int {
        const std::uint32_t growth = buffer.GetLength() - before;
        return growth > static_cast<std::uint32_t>(INT_MAX) ? INT_MAX : static_cast<int>(growth);
    };
    if (head_ == nullptr) {
        // An empty part must still be written as a group so that the
        // structure around it reads back with the same parts; an empty
        // paragraph is simply no text.
        if (kind_ != kKindPara) buffer.AppendText("{}");
        return grown();
    }

    AttrChain* startInner = start != nullptr ? start->Next() : nullptr;
    AttrChain* endInner = end != nullptr ? end->Next() : nullptr;
    // Held in 64 bits so that adding 1 to the index below cannot overflow.
    const std::int64_t startIndex = start != nullptr ? std::int64_t{start->Index()} : 0;
    const std::int64_t endIndex = end != nullptr ? std::int64_t{end->Index()} : std::int64_t{PeekChildCount()};

    // Both ends lie inside the same child, so that child must see both at once; the loop below
    // passes it only one of them.
    if (startInner != nullptr && endInner != nullptr && startIndex == endIndex) {
        if (Element* child = PeekChild(static_cast<int>(startIndex))) { child->GetRangeText(buffer, state, startInner, endInner); }
        return grown();
    }

    // A child holding an end writes its part; the children between are
    // written whole. A reversed range leaves first after last and writes
    // nothing. The chain is walked directly (no cursor moves), so a child
    // may walk this container while it writes.
    const std::int64_t first = startInner != nullptr ? startIndex : startIndex + 1;
    // An index counts the children before the position: start 1 and end 3 write children 2 and 3.
    // If the start reaches into child 1, that child is included and writes its remaining part.
    const std::int64_t last = endIndex;
    Element* previous = nullptr;
    std::int64_t i = 1;
    // The walk starts at the first cell even when the range begins later, so that previous is
    // known for the first child written, even if it lies outside the range.
    for (ChildCell* cell = head_; cell != nullptr && i <= last; cell = cell->next, ++i) {
        Element* child = cell->node;
        if (i >= first && child != nullptr) {
            // The item written before decides whether this one must protect
            // its start (a blank after a function name, a star).
            state.prevClass = previous != nullptr ? static_cast<std::uint8_t>(previous->SeparatorClass()) : 0;
            // Noted before the child writes, because the child shares this state and may change
            // the separator itself.
            const bool openControlWord = state.separator == 2;
            const std::uint32_t at = buffer.GetLength();
            if (startInner != nullptr && i == startIndex) {
                child->GetRangeText(buffer, state, startInner, nullptr);
            } else if (endInner != nullptr && i == endIndex) {
                child->GetRangeText(buffer, state, nullptr, endInner);
            } else {
                state.first = 0;
                child->GetRangeText(buffer, state, nullptr, nullptr);
            }
            if (openControlWord) EndControlWord(buffer, at);
        }
        previous = child;
    }
    return grown();
}
