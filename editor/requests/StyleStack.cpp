#include "StyleStack.h"

#include <new>

PointerStack::PointerStack()
{
    items = new (std::nothrow) void*[kGrowBy];
    if (items)
        capacity = kGrowBy;
}

PointerStack::PointerStack(const PointerStack& other)
{
    if (other.capacity)
        items = new (std::nothrow) void*[other.capacity];
    if (!items)
        return;  // an empty stack without room
    capacity = other.capacity;
    top = other.top;
    mark = other.mark;
    for (std::uint16_t i = 0; i < top; ++i)
        items[i] = other.items[i];
}

PointerStack::~PointerStack()
{
    delete[] items;
}

bool PointerStack::Push(void* item)
{
    if (top == capacity) {
        if (capacity > UINT16_MAX - kGrowBy)
            return false;
        const std::uint16_t grown = static_cast<std::uint16_t>(capacity + kGrowBy);
        void** larger = new (std::nothrow) void*[grown];
        if (!larger)
            return false;
        for (std::uint16_t i = 0; i < top; ++i)
            larger[i] = items[i];
        delete[] items;
        items = larger;
        capacity = grown;
    }
    items[top++] = item;
    return true;
}

void* PointerStack::Pop()
{
    if (top == 0)
        return nullptr;
    return items[--top];
}

void PointerStack::Reset()
{
    top = 0;
    mark = 0;
}

std::uint16_t PointerStack::Count() const
{
    return top;
}

bool StyleStack::PushTable(void* table)
{
    return Push(table);
}
