// SpanEditorState: the run-nesting stack with which the find-and-replace
// matcher compares where two spans lie: one entry per run passed on the way
// down (code 1 text, 2 mathematics, 4 a tagged run with its tag). It keeps
// the innermost nine runs; pushing a tenth drops the oldest.
#pragma once

#include <cstdint>

struct TagRef;

class SpanEditorState {
public:
    static constexpr int kSlots = 10;
    static constexpr int kCapacity = 9;
    static constexpr std::uint16_t kTaggedRun = 4;

    struct Entry {
        std::uint16_t code = 0;
        const TagRef* tag = nullptr;  // not owned
    };

    // Count 0, every entry zero.
    void Clear();
    void Assign(const SpanEditorState& other);
    // Adds an entry on top; beyond nine the oldest is dropped.
    void Push(std::uint16_t code, const TagRef* tag);
    // Whether this nesting lies within the other's: true for an empty
    // stack; for a plain run on top, true when the other holds that code on
    // top or below tagged runs only; for tagged runs on top, the tagged
    // runs must match the other's from the top (equal tags), and a plain run
    // below them must occur further down in the other.
    bool Covers(const SpanEditorState& other) const;

    int Count() const { return count_; }
    // Entry i from the bottom (0 the oldest kept).
    const Entry& At(int i) const { return entries_[i]; }

private:
    Entry entries_[kSlots];
    std::uint16_t count_ = 0;
};
