/*
 * Implements handle-addressed item storage, a growing pointer array and a text map on doubly
 * linked sorted chains. In the handle table a null slot means free, and adding and removing keep
 * the slots, the count, the edge and the queue of freed handles in step. Adding gets its item
 * through a virtual hook that leaves it in a shared member, then finds a slot for it. The map
 * links each entry into one chain by key and one by value, so a single entry serves both
 * directions of lookup.
 */
#include "HandleTable.h"

#include <cstring>
#include <new>
#include <strings.h>

HandleTable::HandleTable() : currentItem_(nullptr), inline_{}, highest_(0), count_(0), edge_(0) {}

HandleTable::~HandleTable()
{
    for (Block* block : blocks_) delete block;
}

void HandleTable::CreateItem() {}

void HandleTable::CloneItem(void*) {}

void HandleTable::DeleteItem(void*) {}

// Handles 1 to 10 are inline and inline_[0] stays unused. Handle 11 maps to block 0, slot 0, and
// handle 51 to block 1, slot 0, since (51 - 10 - 1) / 40 is 1.
void** HandleTable::Slot(int handle) const
{
    if (handle <= 0) return nullptr;
    if (handle <= kInlineSlots) return const_cast<void**>(&inline_[handle]);
    const std::size_t blockIndex = static_cast<std::size_t>(handle - kInlineSlots - 1) / kBlockSlots;
    if (blockIndex >= blocks_.size()) return nullptr;
    return &blocks_[blockIndex]->slots[(handle - kInlineSlots - 1) % kBlockSlots];
}

int HandleTable::Add(int handle)
{
    // Start from nothing so that a table whose CreateItem makes no item
    // cannot store a stale pointer twice.
    currentItem_ = nullptr;
    void* source = Get(handle);
    if (source != nullptr) CloneItem(source);
    else CreateItem();
    void* item = currentItem_;
    if (item == nullptr) return 0;
    ++count_;

    const bool reused = !freed_.empty();
    // The freed handle is only looked at here and popped once a slot is certain, so a failed Add
    // leaves the queue as it was.
    const int found = reused ? freed_.top() : edge_ + 1;
    void** slot = Slot(found);
    if (slot == nullptr) {
        // The handle after the highest lies past the blocks: one more.
        Block* block = new (std::nothrow) Block{};
        if (block != nullptr) {
            try {
                blocks_.push_back(block);
            } catch (const std::bad_alloc&) {
                delete block;
            }
        }
        // One block is enough, because the edge never lies past the existing blocks and so edge_ +
        // 1 is at most the first handle of the next one.
        slot = Slot(found);
        if (slot == nullptr) {
            DeleteItem(item);
            --count_;
            return 0;
        }
    }
    if (reused) freed_.pop();
    *slot = item;
    if (found > edge_) edge_ = found;
    if (found > highest_) highest_ = found;
    return found;
}

int HandleTable::Remove(int handle)
{
    void** slot = Slot(handle);
    if (slot == nullptr || *slot == nullptr) return 0;
    void* item = *slot;
    *slot = nullptr;
    --count_;
    if (handle == edge_) {
        --edge_;
    } else {
        try {
            freed_.push(handle);
        } catch (const std::bad_alloc&) {
            // Without room to note it the handle is not handed out again;
            // the item still goes.
        }
    }
    // The item goes last, when slot and count no longer include it. The result is 0 both when the
    // last item went and when the handle held none.
    DeleteItem(item);
    return count_;
}

void* HandleTable::Get(int handle) const
{
    void** slot = Slot(handle);
    return slot != nullptr ? *slot : nullptr;
}

// Passing 0 starts a walk over the items, and the returned handle continues it.
int HandleTable::NextHandle(int handle) const
{
    int h = handle < 0 ? 1 : handle + 1;
    for (; h <= kInlineSlots; ++h) {
        if (inline_[h] != nullptr) return h;
    }
    int base = kInlineSlots + 1;
    for (const Block* block : blocks_) {
        // A block wholly below h is skipped: for h = 56 block 0 starts at i = 45 and ends at once,
        // then block 1 (base 51) starts at i = 5.
        for (int i = h - base < 0 ? 0 : h - base; i < kBlockSlots; ++i) {
            if (block->slots[i] != nullptr) return base + i;
        }
        base += kBlockSlots;
    }
    return 0;
}

void* ChunkedListGetAt(const HandleTable& table, int handle) { return table.Get(handle); }

PtrArray::PtrArray() : data_(nullptr), size_(0), spare_(nullptr) {}

PtrArray::~PtrArray() { delete[] data_; }

// Growing moves the slots, so a reference from an earlier call must not be kept across one that
// may grow.
void*& PtrArray::At(std::uint32_t n)
{
    if (n >= size_ && !Grow(n)) {
        spare_ = nullptr;
        return spare_;
    }
    return data_[n];
}

void* PtrArray::GetAt(std::uint32_t n) const { return n < size_ ? data_[n] : nullptr; }

bool PtrArray::Grow(std::uint32_t n)
{
    // Keeps n + 5 from wrapping round to a tiny size.
    if (n > UINT32_MAX - 5) return false;
    const std::uint32_t size = n + 5;
    void** data = new (std::nothrow) void*[size]();
    if (data == nullptr) return false;
    // Copies the smaller of the two sizes, since a direct call with a small n shrinks the array.
    if (data_ != nullptr) std::memcpy(data, data_, sizeof(void*) * (size_ < size ? size_ : size));
    delete[] data_;
    data_ = data;
    size_ = size;
    return true;
}

namespace {

// Upper and lower case ASCII letters differ by 32, a multiple of 8, so texts equal ignoring case
// share a chain: "AB" sums to 131 and "ab" to 195, both giving 3. Changing the chain count or the
// sum must preserve this.
int TextHash(const TextString& text)
{
    std::uint8_t sum = 0;
    for (int i = 0; i < text.GetLength() && text[i] != '\0'; ++i) sum = static_cast<std::uint8_t>(sum + static_cast<std::uint8_t>(text[i]));
    return sum % 8;
}

int Compare(const char* a, const char* b) { return strcasecmp(a, b); }

}  // namespace

StringMap::StringMap() : heads_{} {}

StringMap::~StringMap()
{
    // Every entry is on exactly one key chain, so walking these alone frees each once.
    for (int i = kChains; i < 2 * kChains; ++i) {
        StringMapEntry* entry = heads_[i];
        while (entry != nullptr) {
            StringMapEntry* next = entry->nextByKey;
            delete entry;
            entry = next;
        }
    }
}

bool StringMap::Insert(const TextString& key, const TextString& value)
{
    StringMapEntry** keyLink = &heads_[kChains + TextHash(key)];
    while (*keyLink != nullptr) {
        int order = Compare(key, (*keyLink)->key);
        if (order == 0) return false;
        if (order < 0) break;
        keyLink = &(*keyLink)->nextByKey;
    }
    StringMapEntry* entry = new StringMapEntry{key, value, nullptr, *keyLink};
    *keyLink = entry;

    // Values may repeat; a new entry goes before those with an equal value.
    StringMapEntry** valueLink = &heads_[TextHash(value)];
    while (*valueLink != nullptr && Compare((*valueLink)->value, value) < 0) valueLink = &(*valueLink)->nextByValue;
    entry->nextByValue = *valueLink;
    *valueLink = entry;
    return true;
}

const TextString* StringMap::Lookup(const char* text) const
{
    if (text == nullptr) return nullptr;
    TextString sought(text);
    const int hash = TextHash(sought);
    // Keys come first, so a text that is both a key and a value is answered as a key.
    for (const StringMapEntry* e = heads_[kChains + hash]; e != nullptr; e = e->nextByKey) {
        if (Compare(e->key, text) == 0) return &e->value;
    }
    for (const StringMapEntry* e = heads_[hash]; e != nullptr; e = e->nextByValue) {
        if (Compare(e->value, text) == 0) return &e->value;
    }
    return nullptr;
}

bool StringMap::IsEmpty() const
{
    for (int i = kChains; i < 2 * kChains; ++i) {
        if (heads_[i] != nullptr) return false;
    }
    return true;
}
