// ParagraphCache: the decoded paragraph contexts of a document, filed by the
// record they were read from. Lookups go through 32 buckets by record
// number; the cache owns its contexts.
//
// Entries in use (use count above 0), contexts with changes not yet written
// back (time-stamp flag) and contexts still referenced (IsInUse) are never
// dropped by Trim.
#pragma once

#include <array>
#include <unordered_map>
#include <cstdint>
#include <memory>
#include <vector>

#include "DocumentContext.h"
#include "ElementRef.h"
#include "PartContext.h"
#include "TextString.h"

class TableCursorBase;

class ParagraphCache {
public:
    static constexpr int kBucketCount = 32;
    // Removal modes: unconditional, or (3) only idle and unchanged entries.
    static constexpr int kRemoveAlways = 1;
    static constexpr int kRemoveIdle = 3;

    struct Entry {
        TableCursorBase* container = nullptr;
        std::uint32_t number = 0;
        TextString key;
        std::unique_ptr<DocumentContext> context;
        // The context as the editing layer sees it, made on its first load;
        // it goes before the context it refers to.
        std::unique_ptr<PartContext> part;
        int useCount = 0;
        Entry* next = nullptr;
    };

    ParagraphCache() = default;
    ~ParagraphCache();
    ParagraphCache(const ParagraphCache&) = delete;
    ParagraphCache& operator=(const ParagraphCache&) = delete;

    int Count() const { return count_; }

    Entry* Find(const ElementRef& ref) const;
    bool Contains(const ElementRef& ref) const { return Find(ref) != nullptr; }
    // The cached context, its use count raised; null when not cached.
    DocumentContext* Acquire(const ElementRef& ref);
    // The new use count; 0 when not cached.
    int Release(const ElementRef& ref);
    // Files the context under the reference's record (use count 1, head of
    // its bucket) and answers the entry count. When the record is cached
    // already the entry stays as it is and the given context is destroyed.
    int Add(std::unique_ptr<DocumentContext> context, const ElementRef& ref);

    // Stamps the context as changed and marks the container modified.
    void MarkChanged(const ElementRef& ref);
    bool ContextChanged(const ElementRef& ref) const;
    bool ContextDiscarded(const ElementRef& ref) const;
    // Attaches out to the container, number and key of the context's entry.
    bool RefOf(const DocumentContext* context, ElementRef& out) const;
    // The entry whose editing-layer part is part; null when none is.
    Entry* EntryOfPart(const PartContext* part) const;
    // Gives the entry its editing-layer part (indexed, so that EntryOfPart
    // stays cheap when thousands of paragraphs are open, as in printing).
    PartContext* AttachPart(Entry* entry, std::unique_ptr<PartContext> part);

    // Every entry of the reference's container and record.
    void Remove(const ElementRef& ref, int mode);
    // The first entry of that container and number in the bucket.
    void RemoveAt(int bucket, std::uint32_t number, const TableCursorBase* container, int mode);
    void DropContainer(const TableCursorBase* container);
    void Clear();
    // Drops idle entries until at most min(32, N / 5 + 10) remain.
    void Trim();
    // With drop, every entry goes; without, every context's ResetRecords(argument).
    void ForEach(std::uint8_t argument, bool drop);
    // Every open paragraph context, bucket by bucket.
    std::vector<DocumentContext*> Contexts() const;
    // The next cached context of ref's container after the counter-th entry
    // (counting from 1 across the buckets); ref's slot and the counter move
    // to it. Null when there is none.
    DocumentContext* NextOfContainer(int& counter, ElementRef& ref) const;

    // The application-wide size setting N (settings section 706, key 713).
    void SetSizeSetting(int n) { sizeSetting_ = n; }
    int TrimTarget() const;

private:
    static int BucketOf(std::uint32_t number) { return static_cast<int>(number & 31u); }
    // Unlinks and destroys the entry after prev (or the head) of a bucket
    // when mode allows; true when it did.
    bool RemoveEntry(int bucket, Entry* entry, int mode);

    // The entry of a container's record, and of a context: the buckets keep
    // the order the entries are visited in, these find one without walking
    // a bucket (a document of thousands of open paragraphs looks them up
    // for every paragraph it walks).
    struct RecordKey {
        const TableCursorBase* container;
        std::uint32_t number;
        bool operator==(const RecordKey& other) const { return container == other.container && number == other.number; }
    };
    struct RecordKeyHash {
        std::size_t operator()(const RecordKey& key) const
        {
            return std::hash<const void*>()(key.container) ^ (std::size_t{key.number} * 0x9E3779B97F4A7C15ull);
        }
    };
    void Index(Entry* entry);
    void Unindex(const Entry* entry);

    std::array<Entry*, kBucketCount> buckets_{};
    std::unordered_map<const PartContext*, Entry*> byPart_;
    std::unordered_map<RecordKey, Entry*, RecordKeyHash> byRecord_;
    std::unordered_map<const DocumentContext*, Entry*> byContext_;
    int count_ = 0;
    int sizeSetting_ = 100;
};
