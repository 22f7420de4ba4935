// PointerStack: a growable stack of pointers it does not own (only the array
// is its own), with a saved top. StyleStack derives from it: the stack of
// property tables of the tags in force in one tag context, innermost last.
#pragma once

#include <cstdint>

class PointerStack {
public:
    static constexpr std::uint16_t kGrowBy = 5;

    PointerStack();
    // Copies capacity, top, mark and the entries.
    PointerStack(const PointerStack& other);
    PointerStack& operator=(const PointerStack&) = delete;
    virtual ~PointerStack();

    // Appends, growing the array by 5 entries when full; false when it
    // cannot grow (no memory, or the 16-bit capacity is used up).
    virtual bool Push(void* item);
    // The top item, removed; null when empty.
    virtual void* Pop();
    // Top and mark become 0.
    virtual void Reset();
    virtual std::uint16_t Count() const;

    std::uint16_t Capacity() const { return capacity; }
    std::uint16_t SavedTop() const { return mark; }
    void* At(std::uint16_t index) const { return index < top ? items[index] : nullptr; }

protected:
    void** items = nullptr;
    std::uint16_t top = 0;
    std::uint16_t capacity = 0;
    std::uint16_t mark = 0;
};

class StyleStack : public PointerStack {
public:
    StyleStack() = default;
    StyleStack(const StyleStack& other) = default;

    // The push the tag context uses; the same as Push.
    virtual bool PushTable(void* table);

    std::uint16_t SavedMark() const { return savedMark; }

protected:
    std::uint16_t savedMark = 0;
};
