/*
 * Lends out pooled text fragments by index during a parse; a symbol's value is a pool index, or
 * negative when it has none. BeginReduction opens a slot, Adopt may switch to a child's, and
 * EndReduction returns the index that remains. The slot in use is held twice, as result_ and as
 * current_, and both change together.
 */
#include "ReductionFrame.h"

namespace writerframe {

ReductionFrame::~ReductionFrame()
{
    if (CurrentFragment() == current_) SetCurrentFragment(nullptr);
}

int ReductionFrame::NewFragment()
{
    if (!free_.empty()) {
        const int index = free_.back();
        free_.pop_back();
        return index;
    }
    pool_.push_back(std::make_unique<OutputText>());
    return static_cast<int>(pool_.size()) - 1;
}

void ReductionFrame::BeginReduction()
{
    result_ = NewFragment();
    current_ = pool_[static_cast<std::size_t>(result_)].get();
    fresh_ = true;
    SetCurrentFragment(current_);
}

int ReductionFrame::EndReduction(const Symbols& rhs)
{
    const int index = result_;
    for (int k = 0; k < rhs.count; ++k) {
        const int v = rhs.values[k];
        // With result_ 4 and values 4, 7, -1, only 7 is cleared and freed; 4 was adopted and lives
        // on.
        if (v < 0 || v == index) continue;
        pool_[static_cast<std::size_t>(v)]->Clear();
        free_.push_back(v);
    }
    return index;
}

OutputText& ReductionFrame::Frag(const Symbols& rhs, int k)
{
    static OutputText empty;
    if (k >= rhs.count || rhs.values[k] < 0) {
        // The reference handed out is writable, so anything a caller left in the shared object is
        // wiped first.
        empty = OutputText{};
        return empty;
    }
    return *pool_[static_cast<std::size_t>(rhs.values[k])];
}

void ReductionFrame::Adopt(const Symbols& rhs, int k)
{
    if (k >= rhs.count || rhs.values[k] < 0) return;
    if (!fresh_) {
        current_->Swap(Frag(rhs, k));
        return;
    }
    // Nothing written yet: the child's fragment itself becomes the
    // reduction's, and the fresh one is left for the next reduction.
    fresh_ = false;
    free_.push_back(result_);
    result_ = rhs.values[k];
    current_ = pool_[static_cast<std::size_t>(result_)].get();
    SetCurrentFragment(current_);
}

}  // namespace writerframe
