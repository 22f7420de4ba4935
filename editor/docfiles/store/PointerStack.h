// PointerStack: a small growable stack of pointers it does not own, with
// 16-bit counts and a mark. Drawing-state stacks derive from it.
#pragma once

#include <cstdint>
#include <memory>

class PointerStack {
public:
    static constexpr std::uint16_t kGrowth = 5;
    static constexpr std::uint16_t kNoItem = 0xFFFF;

    PointerStack();
    virtual ~PointerStack();
    PointerStack(const PointerStack&) = delete;
    PointerStack& operator=(const PointerStack&) = delete;

    // Grows by five slots when full; false (nothing stored) when the
    // 16-bit capacity cannot grow any further.
    virtual bool Push(void* item);
    // The top item, removed; null when empty.
    virtual void* Pop();
    // Count and mark back to 0.
    virtual void Clear();
    virtual std::uint16_t Count() const { return count_; }

    // The item at position 1 (bottom) to Count and position - 1; kNoItem
    // (item untouched) for any other position.
    std::uint16_t ItemAt(std::uint16_t position, void*& item) const;
    // The mark becomes the count; the count.
    std::uint16_t MarkTop() {
        mark_ = count_;
        return mark_;
    }
    std::uint16_t Mark() const { return mark_; }
    std::uint16_t Capacity() const { return capacity_; }
    // Capacity, count, mark and a copy of other's items.
    void CopyFrom(const PointerStack& other);

protected:
    std::uint16_t extra_ = 0;  // for derived stacks

private:
    std::unique_ptr<void*[]> items_;
    std::uint16_t count_ = 0;
    std::uint16_t capacity_ = kGrowth;
    std::uint16_t mark_ = 0;
};
