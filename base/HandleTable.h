// Small containers the rest of the system builds on:
//
// HandleTable  owned items addressed by small positive handles (1-based, 0
//              means none). A derived table says how its items are created,
//              copied and deleted; the table hands out handles, always the
//              lowest free one.
// PtrArray     a growable array of pointers that grows when written past
//              its end.
// StringMap    a small map from text to text with case-blind matching,
//              searchable from either side.
#pragma once

#include <cstdint>
#include <functional>
#include <queue>
#include <vector>

#include "TextString.h"

class HandleTable {
public:
    static constexpr int kInlineSlots = 10;
    static constexpr int kBlockSlots = 40;

    HandleTable();
    // Frees the overflow blocks. Items are not deleted here: by the time this
    // runs the derived part is gone, so a derived table that owns its items
    // deletes them in its own destructor.
    virtual ~HandleTable();
    HandleTable(const HandleTable&) = delete;
    HandleTable& operator=(const HandleTable&) = delete;

    // Adds a clone of the item of handle (when it holds one) or a new item
    // (CreateItem) under the lowest free handle; returns that handle, or 0
    // when no item was made or no block could be allocated.
    virtual int Add(int handle);
    // Deletes the item of handle; the new count, 0 when the handle held none.
    virtual int Remove(int handle);
    // A derived table allocates a new empty item and stores it as the
    // current item. The base does nothing.
    virtual void CreateItem();
    // A derived table stores a deep copy of item as the current item.
    virtual void CloneItem(void* item);
    // A derived table frees item.
    virtual void DeleteItem(void* item);

    // The item of handle; null for a free handle, 0 and handles beyond the blocks.
    void* Get(int handle) const;
    int GetCount() const { return count_; }
    // The largest handle ever handed out; removal does not lower it.
    int GetHighest() const { return highest_; }
    // The next handle above handle that holds an item; 0 when none.
    int NextHandle(int handle) const;

protected:
    // Set by CreateItem and CloneItem, read by Add.
    void* currentItem_;

private:
    struct Block {
        void* slots[kBlockSlots];
    };
    void** Slot(int handle) const;

    void* inline_[kInlineSlots + 1];
    // The overflow blocks in handle order: block b holds handles
    // kInlineSlots + 1 + b * kBlockSlots onwards. Indexed, so that reaching
    // a handle of a large table does not walk the blocks before it.
    std::vector<Block*> blocks_;
    int highest_;
    int count_;
    // Every handle above this one is free and not among freed_. A handle
    // given back at this edge lowers it instead of entering freed_: items
    // made and deleted in turn (a copy of a position and its release) cost
    // no heap work and no allocation.
    int edge_;
    // The other handles given back by Remove, lowest first. Every handle up
    // to the edge that is not among these holds an item, so the lowest free
    // handle is the first of these or the one after the edge: Add finds it
    // without looking through the items.
    std::priority_queue<int, std::vector<int>, std::greater<int>> freed_;
};

// The node model's name for HandleTable::Get.
void* ChunkedListGetAt(const HandleTable& table, int handle);

class PtrArray {
public:
    PtrArray();
    ~PtrArray();
    PtrArray(const PtrArray&) = delete;
    PtrArray& operator=(const PtrArray&) = delete;

    // Slot n; when n is at or beyond the size the array first grows to n + 5
    // slots. Should that allocation fail, the reference is to a spare slot
    // that belongs to no index.
    void*& At(std::uint32_t n);
    // Slot n, or null beyond the size.
    void* GetAt(std::uint32_t n) const;
    // Reallocates to n + 5 slots (new ones null, old ones copied as far as
    // they fit); false and nothing changed when the allocation fails.
    bool Grow(std::uint32_t n);
    std::uint32_t GetSize() const { return size_; }

private:
    void** data_;
    std::uint32_t size_;
    void* spare_;
};

struct StringMapEntry {
    TextString key;
    TextString value;
    StringMapEntry* nextByValue;
    StringMapEntry* nextByKey;
};

class StringMap {
public:
    StringMap();
    ~StringMap();
    StringMap(const StringMap&) = delete;
    StringMap& operator=(const StringMap&) = delete;

    // False (nothing changed) when a key equal ignoring case exists.
    bool Insert(const TextString& key, const TextString& value);
    // The value of the entry whose key equals text, else the stored value
    // equal to text, else null. Matching ignores case.
    const TextString* Lookup(const char* text) const;
    bool IsEmpty() const;

private:
    static constexpr int kChains = 8;
    // heads_[0..7] chain entries by value, heads_[8..15] by key.
    StringMapEntry* heads_[2 * kChains];
};
