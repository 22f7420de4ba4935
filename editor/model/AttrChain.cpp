/*
 * Builds, copies, compares and prints places in the document tree, each held as a linked chain of
 * levels in which a level owns the one below it through next_. SetNext ties that ownership to the
 * back pointer, and Clone, Enter and FromText hang their sub-levels through it, while Assign moves
 * links itself and repairs the back pointer at its end. Questions about the surroundings either
 * walk the levels or go to Deepest() and ask its node for a child beside the boundary. Nodes are
 * not freed here and must still exist when a method asks them something.
 */
#include "AttrChain.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ByteBuffer.h"
#include "Element.h"
#include "SpanEditorState.h"
#include "TextConvert.h"

AttrChain::AttrChain(Element* node, std::int32_t index) : node_(node), index_(index), back_(nullptr) {}

AttrChain::~AttrChain()
{
    // Unlink level by level so that a deep chain never recurses.
    std::unique_ptr<AttrChain> level = std::move(next_);
    while (level) {
        // The link below is taken out before the level is destroyed, so the nested destructor
        // finds next_ empty and its loop does not run.
        std::unique_ptr<AttrChain> below = std::move(level->next_);
        level.reset();
        level = std::move(below);
    }
}

std::int32_t AttrChain::LevelCode() const { return 0; }

bool AttrChain::ForwardPair(std::intptr_t a, std::intptr_t b) { return next_ ? next_->ForwardPair(a, b) : false; }

std::int32_t AttrChain::ForwardValue(std::uint16_t value) { return next_ ? next_->ForwardValue(value) : 0; }

// ---- Building and copying ----------------------------------------------------------

AttrChain* AttrChain::SetNext(AttrChain* sub)
{
    if (sub == this) return sub;  // a level cannot lie inside itself
    if (sub != next_.get()) {
        // The old chain stays alive in this local until the end of the block, so the search below
        // can still walk it.
        std::unique_ptr<AttrChain> old = std::move(next_);
        next_.reset(sub);
        // A sub that hung below the old sub-position must survive its
        // destruction.
        for (AttrChain* level = old.get(); level != nullptr; level = level->next_.get()) {
            // If the old chain was A, B, C and sub is C, the match is at B: B lets go of C, then A
            // and B are destroyed. With a null sub the match is the deepest level, where release()
            // has no effect.
            if (level->next_.get() == sub) {
                level->next_.release();
                break;
            }
        }
    }
    // Done even when sub was already in place, which restores a back pointer that had been cleared
    // or changed.
    if (sub != nullptr) sub->back_ = this;
    return sub;
}

AttrChain* AttrChain::TakeNext()
{
    AttrChain* sub = next_.release();
    if (sub != nullptr) sub->back_ = nullptr;
    return sub;
}

void AttrChain::DropNext() { next_.reset(); }

// The node argument is used only when a new level is made; an existing level keeps the node it
// names. The sub must not lie in the position's former chain, because DropNext destroys that chain
// before SetNext could rescue anything from it.
void AttrChain::Enter(AttrChain*& position, Element* node, std::int32_t index, AttrChain* sub)
{
    if (position == nullptr) {
        position = new AttrChain(node, index);
    } else {
        position->DropNext();
        position->SetIndex(index);
    }
    position->SetNext(sub);
}

// SetNext returns the level it was given, so copy is always the deepest level made so far. The top
// level's back pointer stays null until the new holder sets it.
AttrChain* AttrChain::Clone() const
{
    AttrChain* top = new AttrChain(node_, index_);
    AttrChain* copy = top;
    for (const AttrChain* level = next_.get(); level != nullptr; level = level->next_.get()) {
        copy = copy->SetNext(new AttrChain(level->node_, level->index_));
    }
    return top;
}

AttrChain* AttrChain::Clone(const AttrChain* chain) { return chain ? chain->Clone() : nullptr; }

// With move, the source must be allocated with new and have no owner other than possibly this
// level's own chain, because it is deleted here.
AttrChain* AttrChain::Assign(AttrChain* source, bool move)
{
    if (source == nullptr || source == this) return next_.get();
    // A level cannot take over the chain it hangs in.
    for (const AttrChain* level = source->next_.get(); level != nullptr; level = level->next_.get()) {
        if (level == this) return next_.get();
    }
    node_ = source->node_;
    index_ = source->index_;
    if (move || !source->next_) {
        // The source's sub-chain is detached before the old chain goes, since the source may lie
        // in that old chain. For A, B, C, D with A.Assign(B, true), C and D are taken first, A
        // receives B's node and index, and old holds only B; the result is A, C, D.
        std::unique_ptr<AttrChain> taken = std::move(source->next_);
        std::unique_ptr<AttrChain> old = std::move(next_);
        next_ = std::move(taken);
        if (move) {
            // The source may hang in this level's old chain, which then
            // destroys it; otherwise it is destroyed on its own.
            bool inOld = false;
            for (AttrChain* level = old.get(); level != nullptr; level = level->next_.get()) {
                if (level == source) {
                    inOld = true;
                    break;
                }
            }
            if (!inOld) delete source;
        }
    } else {
        // Copy level by level into the existing sub-levels, cloning the
        // rest. The source's levels are read before any of ours change, so
        // a source that lies in our own chain is copied as it was.
        AttrChain* copy = Clone(source->next_.get());
        // Levels that already exist are overwritten in place, with mine and from kept at the same
        // depth.
        if (next_) {
            AttrChain* mine = next_.get();
            AttrChain* from = copy;
            while (true) {
                mine->node_ = from->node_;
                mine->index_ = from->index_;
                if (!from->next_) {
                    // The source is shallower here, so this level's surplus sub-levels are
                    // dropped.
                    mine->next_.reset();
                    break;
                }
                if (!mine->next_) {
                    // The source is deeper here. With two own sub-levels and three in the copy,
                    // two are overwritten and the third is handed over; TakeNext detaches it so
                    // that deleting the copy below does not free it.
                    mine->SetNext(from->TakeNext());
                    break;
                }
                mine = mine->next_.get();
                from = from->next_.get();
            }
            delete copy;
        } else {
            next_.reset(copy);
        }
    }
    // Moving or resetting next_ leaves back pointers alone, so the new sub-level would otherwise
    // still name its former owner or nothing.
    if (next_) next_->back_ = this;
    return next_.get();
}

int AttrChain::Depth() const
{
    int depth = 0;
    for (const AttrChain* level = this; level != nullptr; level = level->next_.get()) ++depth;
    return depth;
}

AttrChain* AttrChain::Deepest()
{
    AttrChain* level = this;
    while (level->next_) level = level->next_.get();
    return level;
}

const AttrChain* AttrChain::Deepest() const
{
    const AttrChain* level = this;
    while (level->next_) level = level->next_.get();
    return level;
}

AttrChain* AttrChain::Find(const Element* node)
{
    for (AttrChain* level = this; level != nullptr; level = level->next_.get()) {
        if (level->node_ == node) return level;
    }
    return nullptr;
}

// ---- Order -----------------------------------------------------------------------------

int AttrChain::Compare(const AttrChain* a, const AttrChain* b)
{
    while (true) {
        // Two null positions are unrelated too, not equal.
        if (a == nullptr || b == nullptr || a->node_ != b->node_) return kPositionUnrelated;
        // As unsigned values negative indices sort last: -1 becomes 4294967295 and lies after
        // every index from 0 up.
        const auto ia = static_cast<std::uint32_t>(a->index_);
        const auto ib = static_cast<std::uint32_t>(b->index_);
        if (ia < ib) return kPositionBefore;
        if (ia > ib) return kPositionAfter;
        const AttrChain* na = a->next_.get();
        const AttrChain* nb = b->next_.get();
        if (na == nullptr && nb == nullptr) return kPositionEqual;
        // The boundary after a child comes after every place inside it.
        if (na == nullptr) return kPositionAfter;
        // The mirror case: PARA:3,WORD:5 lies inside child 3 and so comes before PARA:3, the
        // boundary behind that child.
        if (nb == nullptr) return kPositionBefore;
        a = na;
        b = nb;
    }
}

// A null b is never equal. As nodes are not compared, index 3 in two different nodes counts as
// equal, so IsBeforeOrEqual and IsAfterOrEqual can be true where Compare answers
// kPositionUnrelated.
bool AttrChain::IsEqual(const AttrChain* b) const
{
    const AttrChain* a = this;
    while (a != nullptr && b != nullptr) {
        if (a->index_ != b->index_) return false;
        a = a->next_.get();
        b = b->next_.get();
    }
    return a == nullptr && b == nullptr;
}

// ---- Surroundings --------------------------------------------------------------------------

bool AttrChain::IsAtEnd() const
{
    for (const AttrChain* level = this; level != nullptr; level = level->next_.get()) {
        // One test serves upper and deepest levels alike: an upper index equal to ChildCount means
        // the sub-position lies in the last child. With two children, the second having four, the
        // end is 2 and then 4.
        if (level->node_ == nullptr || level->index_ != level->node_->ChildCount()) return false;
    }
    return true;
}

Element* AttrChain::ItemBefore() const
{
    const AttrChain* deepest = Deepest();
    if (deepest->node_ == nullptr || deepest->index_ <= 0) return nullptr;
    // ChildAt counts from 1, so boundary 3 has child 3 before it and child 4 after it.
    return deepest->node_->ChildAt(deepest->index_);
}

Element* AttrChain::ItemAfter() const
{
    const AttrChain* deepest = Deepest();
    if (deepest->node_ == nullptr || deepest->index_ < 0) return nullptr;
    // There is no upper check here: at the last boundary this asks for ChildCount + 1, and the
    // null answer has to come from ChildAt.
    return deepest->node_->ChildAt(deepest->index_ + 1);
}

Element* AttrChain::LeafBefore() const
{
    Element* item = ItemBefore();
    while (item != nullptr && item->IsListKind()) {
        Element* leaf = item->LastLeaf();
        // A list that names itself as its last leaf would keep this loop running forever. A null
        // leaf ends the loop as well and is returned as it is.
        if (leaf == item) break;
        item = leaf;
    }
    return item;
}

Element* AttrChain::LeafAfter() const
{
    Element* item = ItemAfter();
    while (item != nullptr && item->IsListKind()) {
        Element* leaf = item->FirstLeaf();
        if (leaf == item) break;
        item = leaf;
    }
    return item;
}

std::int32_t AttrChain::NeighbourClass(int direction) const
{
    if (direction == 1) {
        Element* before = ItemBefore();
        return before ? before->ClassCode(2) : 0;
    }
    Element* after = ItemAfter();
    return after ? after->ClassCode(1) : 0;
}

std::uint16_t AttrChain::StyleAt(std::uint16_t style) const
{
    for (const AttrChain* level = this; level != nullptr; level = level->next_.get()) {
        // Each result is the input for the level below, so the order from the top down matters. A
        // level without a node passes the style on unchanged.
        if (level->node_ != nullptr) style = level->node_->ChildStyle(style);
    }
    return style;
}

bool AttrChain::InnerListExtent(Extent& out, DeviceKey key) const
{
    Element* inner = nullptr;
    for (const AttrChain* level = this; level != nullptr; level = level->next_.get()) {
        Element* node = level->node_;
        // Later matches replace earlier ones, so the innermost list is left at the end.
        if (node != nullptr && node->IsPlainListKind() && node->Kind() != kKindPara) inner = node;
    }
    if (inner == nullptr) return false;
    inner->GetExtent(out, key);
    return true;
}

std::uint32_t AttrChain::ContextFlags(TagRef** tag) const
{
    if (tag != nullptr) *tag = nullptr;
    std::uint32_t flags = 0;
    std::vector<const AttrChain*> levels;
    // The outward walk below needs this list because back_ is untyped and may name a record
    // instead of a level. It holds at least this level, so back() is valid.
    for (const AttrChain* level = this; level != nullptr; level = level->next_.get()) levels.push_back(level);

    // A caret just behind a zone takes that zone's context.
    const AttrChain* deepest = levels.back();
    if (deepest->node_ != nullptr && deepest->node_->IsListKind() && deepest->index_ > 0) {
        Element* group = deepest->node_->ChildAt(deepest->index_);
        while (group != nullptr && group->IsGroupKind()) {
            switch (group->Kind()) {
            case kKindTagdRun:
                flags |= kZoneTaggedRun;
                // This walk goes inward through last children, so a nested tagged run replaces the
                // tag of the run around it.
                if (tag != nullptr) *tag = group->GetTag();
                break;
            case kKindMath: flags |= kZoneMath; break;
            case kKindText: flags |= kZoneText; break;
            default: break;
            }
            const int count = group->ChildCount();
            Element* last = count > 0 ? group->ChildAt(count) : nullptr;
            // An empty group gives null and ends the walk; this test stops a group that answers
            // with itself.
            if (last == group) break;
            group = last;
        }
    }

    // Then outward, the innermost information winning.
    for (auto it = levels.rbegin(); it != levels.rend(); ++it) {
        Element* node = (*it)->node_;
        if (node == nullptr) continue;
        if (node->IsMathKind()) {
            flags |= kZoneMathNode;
            const std::uint16_t style = node->ChildStyle(node->Argument());
            // Style bit 1 leads to the text flag and bit 2 to the math flag, and whichever zone
            // was found further in blocks the other. With style 3 and no zone set yet, text is
            // tested first, so the flags become 8 | 1 = 9.
            if ((style & 1) != 0 && (flags & kZoneMath) == 0) {
                flags |= kZoneText;
            } else if ((style & 2) != 0 && (flags & kZoneText) == 0) {
                flags |= kZoneMath;
            }
            continue;
        }
        switch (node->Kind()) {
        case kKindTagdRun:
            // A mathematics node further in hides the run: for a TAGDRUN holding a mathematics
            // node, that node is met first and sets kZoneMathNode, so neither the flag nor the tag
            // is set for the run.
            if ((flags & (kZoneTaggedRun | kZoneMathNode)) == 0) {
                flags |= kZoneTaggedRun;
                if (tag != nullptr) *tag = node->GetTag();
            }
            break;
        case kKindMath:
            if ((flags & kZoneText) == 0) flags |= kZoneMath;
            break;
        case kKindText:
            if ((flags & kZoneMath) == 0) flags |= kZoneText;
            break;
        default: break;
        }
    }
    return flags;
}

bool AttrChain::InTextInputList(const AttrChain* other) const
{
    const AttrChain* b = other;
    for (const AttrChain* a = this; a != nullptr; a = a->next_.get()) {
        if (other != nullptr && b == nullptr) return false;
        // Tested before the indices, so the index inside the list itself does not count: two
        // positions that agree down to the list give true even with 1 and 4 within it.
        if (a->node_ != nullptr && a->node_->IsTextInputList()) return true;
        if (other != nullptr) {
            if (b->index_ != a->index_) return false;
            b = b->next_.get();
        }
    }
    return false;
}

void AttrChain::PushZones(SpanEditorState& stack) const
{
    for (const AttrChain* level = this; level != nullptr; level = level->next_.get()) {
        Element* node = level->node_;
        if (node == nullptr) continue;
        if (node->IsGroupKind()) {
            if (const TagRef* tag = node->GetTag()) {
                stack.Push(SpanEditorState::kTaggedRun, tag);
            } else {
                stack.Push(node->Kind() == kKindMath ? 2 : 1, nullptr);
            }
        } else if (node->IsMathKind()) {
            // Zones pushed for outer levels no longer apply inside a mathematics node. For a MATH
            // group without a tag, then a mathematics node, then a TEXT run without a tag, the
            // pushes are 2, a clear, 2 if the style bit is set, and 1.
            stack.Clear();
            if ((node->ChildStyle(1) & 2) != 0) stack.Push(2, nullptr);
        }
    }
}

// ---- Text forms -------------------------------------------------------------------------------

TextString AttrChain::ToText() const
{
    TextString text;
    for (const AttrChain* level = this; level != nullptr; level = level->next_.get()) {
        if (level != this) text += ',';
        // A level without a node still writes its colon and index, such as ":4", so the number of
        // levels can be read from the text.
        if (level->node_ != nullptr) text += level->node_->KindName();
        text += ':';
        text += IntToText(level->index_);
    }
    return text;
}

bool AttrChain::FromText(const char* text, Element* node)
{
    if (text == nullptr) return false;
    AttrChain* level = this;
    level->node_ = node;
    // From here on the former chain is lost, even if the text turns out to be unreadable; only a
    // null text leaves the position untouched.
    level->next_.reset();
    const char* rest = text;
    while (true) {
        const char* colon = std::strchr(rest, ':');
        if (colon == nullptr) return false;
        const char* comma = std::strchr(colon + 1, ',');
        // Only the digits of this level count: a level without a number
        // must not borrow the next level's.
        const std::string number(colon + 1, comma ? static_cast<size_t>(comma - colon - 1) : std::strlen(colon + 1));
        level->index_ = TextToInt(number.c_str());
        if (level->node_ == nullptr) return false;
        if (comma == nullptr) return level->node_->IsValidIndex(level->index_);
        // A level followed by another must name a real child, so index 0 is refused here although
        // it can be valid at the last level. For "PARA:3,WORD:5", child 3 becomes the next level's
        // node, and 5 is then checked by IsValidIndex in that child.
        Element* child = level->index_ > 0 ? level->node_->ChildAt(level->index_) : nullptr;
        if (child == nullptr) return false;
        level = level->SetNext(new AttrChain(child, 0));
        rest = comma + 1;
    }
}

bool AttrChain::WriteNumbers(ByteBuffer& out) const
{
    // All nodes are checked before the first write, so that a failure cannot leave half a position
    // in the buffer.
    for (const AttrChain* level = this; level != nullptr; level = level->next_.get()) {
        if (level->node_ == nullptr) return false;
    }
    for (const AttrChain* level = this; level != nullptr; level = level->next_.get()) {
        // Two numbers of at most 11 characters, two separators and the zero need 25 bytes with
        // 32-bit int.
        char piece[32];
        std::snprintf(piece, sizeof piece, "%d,%d;", static_cast<int>(level->node_->Kind()), static_cast<int>(level->index_));
        if (level->next_) {
            out.AppendText(piece);
        } else {
            out.AppendTextZ(piece);
        }
    }
    return true;
}
