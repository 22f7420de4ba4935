/*
 * Keeps the stack as an array with the oldest entry at 0 and the innermost at count_ - 1, and
 * compares two stacks from the innermost end. Tags are held as bare pointers, so they must outlive
 * the stack.
 */
#include "SpanEditorState.h"

#include "TagRef.h"

namespace {

// Two tag references name the same tag when they share store and id.
bool SameTag(const TagRef* a, const TagRef* b)
{
    // A missing tag equals only another missing tag.
    if (a == nullptr || b == nullptr) return a == b;
    return a->store == b->store && a->tagId == b->tagId;
}

}  // namespace

void SpanEditorState::Clear()
{
    count_ = 0;
    for (Entry& entry : entries_) entry = Entry{};
}

void SpanEditorState::Assign(const SpanEditorState& other)
{
    if (&other == this) return;
    count_ = other.count_;
    for (int i = 0; i < kSlots; ++i) entries_[i] = other.entries_[i];
}

void SpanEditorState::Push(std::uint16_t code, const TagRef* tag)
{
    int count = count_ + 1;
    if (count > kCapacity) {
        // On the tenth push entries 1 to 8 move down to 0 to 7 and the new one goes to 8, so
        // count_ stays 9.
        for (int i = 1; i < kCapacity; ++i) entries_[i - 1] = entries_[i];
        count = kCapacity;
    }
    entries_[count - 1] = Entry{code, tag};
    count_ = static_cast<std::uint16_t>(count);
}

bool SpanEditorState::Covers(const SpanEditorState& other) const
{
    if (count_ == 0) return true;
    int i = count_ - 1;
    int j = other.count_ - 1;
    if (entries_[i].code != kTaggedRun) {
        const std::uint16_t code = entries_[i].code;
        for (; j >= 0; --j) {
            if (other.entries_[j].code == code) return true;
            if (other.entries_[j].code != kTaggedRun) return false;
        }
        return false;
    }
    for (; i >= 0 && entries_[i].code == kTaggedRun; --i, --j) {
        if (j < 0) break;
        if (other.entries_[j].code != kTaggedRun) return false;
        if (!SameTag(entries_[i].tag, other.entries_[j].tag)) return false;
    }
    // Decides when one side ran out of tagged runs: tag A alone lies within text plus tag A (2 >=
    // 1), but not the reverse.
    const bool deepEnough = other.count_ >= count_;
    if (i >= 0 && entries_[i].code != kTaggedRun) {
        const std::uint16_t code = entries_[i].code;
        // Unlike the scan above, this one passes over other plain runs: text, A is found in text,
        // mathematics, A.
        for (; j >= 0; --j) {
            if (other.entries_[j].code == code) return true;
        }
        return false;
    }
    return deepEnough;
}
