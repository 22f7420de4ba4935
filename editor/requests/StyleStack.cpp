/*
 * Keeps a growable array of unowned pointers and, on top of it, searches property tables from the
 * innermost entry outwards. Pushes fill the array upwards, and a saved mark lets a later walk or
 * truncation go back to an earlier height. The mark is not lowered by Pop, so it can stand above
 * the top, and the code that uses it as a height allows for that. Pointed-to tables must outlive
 * their use here, since only the array is freed.
 */
#include "StyleStack.h"

#include <algorithm>
#include <new>

PointerStack::PointerStack()
{
    items = new (std::nothrow) void*[kGrowBy];
    if (items) capacity = kGrowBy;
}

PointerStack::PointerStack(const PointerStack& other)
{
    CopyFrom(other);  // without memory: an empty stack without room
}

PointerStack::~PointerStack() { delete[] items; }

bool PointerStack::Push(void* item)
{
    if (top == capacity) {
        // Capacities are multiples of 5, so growth reaches exactly 65535 (from 65530) and is
        // refused after that. A stack whose first allocation failed starts at capacity 0 and tries
        // again here.
        if (capacity > UINT16_MAX - kGrowBy) return false;
        const std::uint16_t grown = static_cast<std::uint16_t>(capacity + kGrowBy);
        void** larger = new (std::nothrow) void*[grown];
        if (!larger) return false;
        for (std::uint16_t i = 0; i < top; ++i) larger[i] = items[i];
        delete[] items;
        items = larger;
        capacity = grown;
    }
    items[top++] = item;
    return true;
}

std::uint16_t PointerStack::ItemAt(std::uint16_t position, void*& item) const
{
    if (position == 0 || position > top) return kNoItem;
    item = items[position - 1];
    return static_cast<std::uint16_t>(position - 1);
}

bool PointerStack::CopyFrom(const PointerStack& other)
{
    if (&other == this) return true;
    // The new array is made before the old one is deleted, so a failure leaves this stack as it
    // was.
    void** copied = other.capacity ? new (std::nothrow) void*[other.capacity] : nullptr;
    if (other.capacity && !copied) return false;
    for (std::uint16_t i = 0; i < other.top; ++i) copied[i] = other.items[i];
    delete[] items;
    items = copied;
    capacity = other.capacity;
    top = other.top;
    mark = other.mark;
    return true;
}

void* PointerStack::Pop()
{
    if (top == 0) return nullptr;
    return items[--top];
}

void PointerStack::Reset()
{
    top = 0;
    mark = 0;
}

std::uint16_t PointerStack::Count() const { return top; }

PropertyTable::~PropertyTable() = default;

bool StyleStack::Push(const PropertyTable* table)
{
    // The stack only reads its tables; the base keeps plain pointers.
    return PointerStack::Push(const_cast<PropertyTable*>(table));
}

// The void pointer must have been made from a PropertyTable pointer, because Table casts it
// straight back to that type.
bool StyleStack::PushTable(void* table) { return Push(table); }

void StyleStack::Truncate(bool all)
{
    if (all) {
        top = 0;
        mark = 0;
    } else if (mark < top) {
        top = mark;
    }
}

std::uint16_t StyleStack::Mark()
{
    mark = top;
    return mark;
}

// With five entries and a mark of 3, a marked walk starts at 3 and visits indexes 2, 1 and 0; if
// pops then leave two entries, it starts at 2.
std::uint16_t StyleStack::WalkStart(bool fromMark) const { return fromMark ? std::min(mark, top) : top; }

bool StyleStack::FindValue(std::uint16_t key, std::int32_t& value, bool fromMark, bool sum) const
{
    bool found = false;
    std::int64_t total = 0;
    for (std::uint16_t i = WalkStart(fromMark); i > 0; --i) {
        const PropertyTable* table = Table(static_cast<std::uint16_t>(i - 1));
        std::int32_t one = 0;
        if (!table || !table->GetValue(key, one)) continue;
        found = true;
        if (!sum) {
            value = one;
            return true;
        }
        total += one;  // at most 65535 terms: cannot leave 64 bits
    }
    // Held within the 32-bit range so that large values cannot wrap round
    // to a value of the other sign.
    if (found) value = static_cast<std::int32_t>(std::clamp<std::int64_t>(total, INT32_MIN, INT32_MAX));
    return found;
}

bool StyleStack::FindPair(std::uint16_t key, ValuePair& pair, bool fromMark) const
{
    for (std::uint16_t i = WalkStart(fromMark); i > 0; --i) {
        const PropertyTable* table = Table(static_cast<std::uint16_t>(i - 1));
        std::int32_t first = 0, second = 0;
        if (table && table->GetPair(key, first, second)) {
            pair.first = first;
            pair.second = second;
            return true;
        }
    }
    return false;
}

int StyleStack::Collect(const PropertyTable** out, int count, bool fromMark) const
{
    if (!out || count < 0) count = 0;
    const int available = WalkStart(fromMark);
    const int copied = std::min(count, available);
    // The innermost entry comes first: with five entries and a count of 3, out receives indexes 4,
    // 3 and 2, and the result is -1 although those three were written.
    for (int i = 0; i < copied; ++i) out[i] = Table(static_cast<std::uint16_t>(available - 1 - i));
    return copied < available ? -1 : copied;
}

bool StyleStack::CopyTo(StyleStack& other, bool toMark) const
{
    if (&other != this) {
        // The test is against the entries in use, so a large enough array in other is kept along
        // with its own capacity.
        if (other.capacity < top) {
            void** larger = new (std::nothrow) void*[capacity];
            if (!larger) return false;
            delete[] other.items;
            other.items = larger;
            other.capacity = capacity;
        }
        for (std::uint16_t i = 0; i < top; ++i) other.items[i] = items[i];
        other.top = top;
        other.mark = mark;
    }
    // This also runs when other is this same stack, where the call then only drops the entries
    // above the mark.
    if (toMark) other.Truncate(false);
    return true;
}
