// The fragments of one paragraph parse: every reduction starts with a
// fresh current fragment, may adopt the value of a right-side symbol as
// its own, and leaves its fragment as the value of the left side. Values
// that are not adopted, and fresh fragments left unused, are kept for the
// next reductions, so most reductions allocate nothing.
#pragma once

#include <memory>
#include <vector>

#include "OutputText.h"
#include "Reduction.h"

namespace writerframe {

class ReductionFrame {
public:
    ReductionFrame() = default;
    ReductionFrame(const ReductionFrame&) = delete;
    ReductionFrame& operator=(const ReductionFrame&) = delete;
    ~ReductionFrame();

protected:
    // A fresh fragment becomes the current one.
    void BeginReduction();
    // The value of the left side; the right-side values not adopted go
    // back to the pool.
    int EndReduction(const Symbols& rhs);
    // The value of right-side symbol k (an empty fragment for a terminal).
    OutputText& Frag(const Symbols& rhs, int k);
    // The value of symbol k becomes the current fragment; anything written
    // before is dropped. No reference to the current fragment may be kept
    // across it.
    void Adopt(const Symbols& rhs, int k);

    OutputText* current_ = nullptr;

private:
    int NewFragment();

    std::vector<std::unique_ptr<OutputText>> pool_;
    std::vector<int> free_;
    int result_ = -1;
    bool fresh_ = false;
};

}  // namespace writerframe
