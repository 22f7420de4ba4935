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
    // The item at position 1 (the bottom) up to Count, and position - 1;
    // kNoItem (item untouched) for any other position.
    static constexpr std::uint16_t kNoItem = 0xFFFF;
    std::uint16_t ItemAt(std::uint16_t position, void*& item) const;
    // The mark becomes the count; the count.
    std::uint16_t MarkTop() { return mark = top; }
    // Capacity, count, mark and a copy of other's items; false (unchanged)
    // without memory for them.
    bool CopyFrom(const PointerStack& other);

protected:
    void** items = nullptr;
    std::uint16_t top = 0;
    std::uint16_t capacity = 0;
    std::uint16_t mark = 0;
};

// A property table of one tag as the style stack sees it: whether the tag
// sets a property (a 16-bit id), with one value or with a pair of values.
// The tag property store's tables implement it.
class PropertyTable {
public:
    virtual ~PropertyTable();
    // False when the table does not hold the key (value untouched).
    virtual bool GetValue(std::uint16_t key, std::int32_t& value) const = 0;
    virtual bool GetPair(std::uint16_t key, std::int32_t& first, std::int32_t& second) const = 0;
};

struct ValuePair {
    std::int32_t first = 0;
    std::int32_t second = 0;
};

// The entries of a style stack are property tables (pushed through Push or
// PushTable); the lookups walk them from the innermost tag outwards.
class StyleStack : public PointerStack {
public:
    StyleStack() = default;
    StyleStack(const StyleStack& other) = default;

    using PointerStack::Push;
    // Appends a table (not owned); the capacity grows by 5 when full.
    bool Push(const PropertyTable* table);
    // The push the tag context uses; the same as Push.
    virtual bool PushTable(void* table);

    // With all, top and mark become 0; else the entries above the mark are
    // dropped (a mark above the top drops nothing).
    void Truncate(bool all);
    // mark = top; returns it.
    std::uint16_t Mark();
    std::uint16_t MarkValue() const { return mark; }

    // Walks the entries from the top (or from the mark) down: the first table
    // that has the key gives the value; with sum the values of all tables
    // that have it are added (held at the 32-bit limits). True when any table
    // had the key; value is untouched otherwise.
    bool FindValue(std::uint16_t key, std::int32_t& value, bool fromMark, bool sum) const;
    // The first table from the top (or the mark) down that has the key as a
    // pair gives it; pair untouched when none does.
    bool FindPair(std::uint16_t key, ValuePair& pair, bool fromMark) const;
    // Copies up to count entries from the top (or the mark) down into out;
    // the number copied, or -1 when entries remain beyond count.
    int Collect(const PropertyTable** out, int count, bool fromMark) const;
    // other receives a copy of the entries, top and mark; with toMark its top
    // is then set back to its mark. False (other unchanged) when other could
    // not be given room for the entries.
    bool CopyTo(StyleStack& other, bool toMark) const;

    std::uint16_t SavedMark() const { return savedMark; }

protected:
    // Where a walk starts: the top, or the mark when it lies below the top
    // (entries above the top are stale and never read).
    std::uint16_t WalkStart(bool fromMark) const;
    const PropertyTable* Table(std::uint16_t index) const { return static_cast<const PropertyTable*>(items[index]); }

    std::uint16_t savedMark = 0;
};
