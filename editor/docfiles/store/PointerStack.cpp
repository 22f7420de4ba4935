/*
 * Keeps borrowed pointers in a heap array whose first count_ entries are the live items, bottom
 * first. Growing and copying replace the whole array; popping and clearing keep it at its size.
 */
#include "PointerStack.h"

#include <algorithm>

PointerStack::PointerStack() : items_(new void*[kGrowth]()) {}

PointerStack::~PointerStack() = default;

bool PointerStack::Push(void* item) {
    if (count_ == capacity_) {
        // The counts are 16 bits wide: a stack that cannot grow refuses
        // rather than wrapping round and overwriting its bottom.
        if (capacity_ > 0xFFFF - kGrowth) return false;
        const std::uint16_t grown = static_cast<std::uint16_t>(capacity_ + kGrowth);
        std::unique_ptr<void*[]> items(new void*[grown]());
        std::copy(items_.get(), items_.get() + count_, items.get());
        items_ = std::move(items);
        capacity_ = grown;
    }
    items_[count_++] = item;
    return true;
}

void* PointerStack::Pop() { return count_ == 0 ? nullptr : items_[--count_]; }

void PointerStack::Clear() {
    count_ = 0;
    mark_ = 0;
}

std::uint16_t PointerStack::ItemAt(std::uint16_t position, void*& item) const {
    if (position == 0 || position > count_) return kNoItem;
    item = items_[position - 1];
    // position is at most 65535, so the result is at most 65534 and never equals kNoItem.
    return static_cast<std::uint16_t>(position - 1);
}

void PointerStack::CopyFrom(const PointerStack& other) {
    if (&other == this) return;
    // The new array is filled before the old one is replaced, so a throwing allocation leaves this
    // stack unchanged. extra_ is not copied.
    std::unique_ptr<void*[]> items(new void*[other.capacity_]());
    std::copy(other.items_.get(), other.items_.get() + other.count_, items.get());
    items_ = std::move(items);
    capacity_ = other.capacity_;
    count_ = other.count_;
    mark_ = other.mark_;
}
