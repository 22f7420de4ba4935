/*
 * Caches document contexts by the record they belong to, with a use count for each. Entries live
 * in bucket chains that own them, while three maps give direct access by record, by context and by
 * part; chains, maps and count_ must change together. Add starts an entry with one use, Acquire
 * adds uses and Release gives them back, but an unused entry stays until Trim, a removal or Clear
 * deletes it. Pointers handed out belong to the cache and end with their entry.
 */
#include "ParagraphCache.h"

#include <algorithm>

#include "store/TableCursor.h"

ParagraphCache::~ParagraphCache() { Clear(); }

void ParagraphCache::Index(Entry* entry)
{
    byRecord_[RecordKey{entry->container, entry->number}] = entry;
    byContext_[entry->context.get()] = entry;
}

// Must run before the entry is deleted, since the keys are read from it. A key left behind would
// point to freed memory and could match a later object at the same address.
void ParagraphCache::Unindex(const Entry* entry)
{
    byRecord_.erase(RecordKey{entry->container, entry->number});
    byContext_.erase(entry->context.get());
    if (entry->part) byPart_.erase(entry->part.get());
}

ParagraphCache::Entry* ParagraphCache::Find(const ElementRef& ref) const
{
    if (!ref.IsSet()) return nullptr;
    const auto found = byRecord_.find(RecordKey{ref.Container(), ref.RecordNumber()});
    return found == byRecord_.end() ? nullptr : found->second;
}

DocumentContext* ParagraphCache::Acquire(const ElementRef& ref)
{
    Entry* entry = Find(ref);
    if (!entry) return nullptr;
    ++entry->useCount;
    return entry->context.get();
}

int ParagraphCache::Release(const ElementRef& ref)
{
    Entry* entry = Find(ref);
    if (!entry) return 0;
    // Stops at 0, so an extra Release cannot make the count negative. The answer 0 stands both for
    // an unused entry and for a record that is not cached.
    if (entry->useCount > 0) --entry->useCount;
    return entry->useCount;
}

int ParagraphCache::Add(std::unique_ptr<DocumentContext> context, const ElementRef& ref)
{
    // A refused context is destroyed along with the parameter, so the caller must not go on using
    // its pointer. An unchanged count is the only sign of the refusal.
    if (!context || !ref.IsSet() || Find(ref)) return count_;
    auto* entry = new Entry;
    entry->container = ref.Container();
    entry->number = ref.RecordNumber();
    entry->key = ref.Key();
    context->SetRecordNumber(entry->number);
    entry->context = std::move(context);
    entry->useCount = 1;
    // head is a reference to the bucket itself, so assigning to it puts the new entry first in the
    // chain.
    Entry*& head = buckets_[static_cast<std::size_t>(BucketOf(entry->number))];
    entry->next = head;
    head = entry;
    Index(entry);
    return ++count_;
}

void ParagraphCache::MarkChanged(const ElementRef& ref)
{
    if (Entry* entry = Find(ref)) {
        // The flag also protects the entry: RemoveEntry in idle mode refuses to delete it while
        // the flag is set.
        entry->context->SetTimeStampFlag(true);
        entry->container->SetModified();
    }
}

bool ParagraphCache::ContextChanged(const ElementRef& ref) const
{
    const Entry* entry = Find(ref);
    return entry && entry->context->TimeStampFlag();
}

bool ParagraphCache::ContextDiscarded(const ElementRef& ref) const
{
    const Entry* entry = Find(ref);
    return entry && entry->context->IsDiscarded();
}

ParagraphCache::Entry* ParagraphCache::EntryOfPart(const PartContext* part) const
{
    if (!part) return nullptr;
    const auto found = byPart_.find(part);
    return found == byPart_.end() ? nullptr : found->second;
}

PartContext* ParagraphCache::AttachPart(Entry* entry, std::unique_ptr<PartContext> part)
{
    if (!entry) return nullptr;
    // The old key has to go before the move below destroys the old part. A null part simply
    // detaches.
    if (entry->part) byPart_.erase(entry->part.get());
    entry->part = std::move(part);
    if (entry->part) byPart_[entry->part.get()] = entry;
    return entry->part.get();
}

bool ParagraphCache::RefOf(const DocumentContext* context, ElementRef& out) const
{
    if (!context) return false;
    const auto found = byContext_.find(context);
    if (found == byContext_.end()) return false;
    const Entry* entry = found->second;
    return out.Attach(entry->container, entry->number, entry->key.c_str());
}

bool ParagraphCache::RemoveEntry(int bucket, Entry* entry, int mode)
{
    // Idle removal spares entries that are in use or hold a marked change; other modes delete
    // regardless.
    if (mode == kRemoveIdle && (entry->useCount != 0 || entry->context->TimeStampFlag() || entry->context->IsInUse())) return false;
    // link points to the pointer that leads to the entry, so unlinking the first entry and a later
    // one is the same assignment. An entry not in the given bucket is left alone.
    Entry** link = &buckets_[static_cast<std::size_t>(bucket)];
    while (*link && *link != entry) link = &(*link)->next;
    if (!*link) return false;
    *link = entry->next;
    Unindex(entry);
    delete entry;
    --count_;
    return true;
}

void ParagraphCache::Remove(const ElementRef& ref, int mode)
{
    if (!ref.IsSet()) return;
    const std::uint32_t number = ref.RecordNumber();
    const int bucket = BucketOf(number);
    Entry* entry = buckets_[static_cast<std::size_t>(bucket)];
    while (entry) {
        // next is read first because RemoveEntry may free the entry.
        Entry* next = entry->next;
        if (entry->container == ref.Container() && entry->number == number) RemoveEntry(bucket, entry, mode);
        entry = next;
    }
}

void ParagraphCache::RemoveAt(int bucket, std::uint32_t number, const TableCursorBase* container, int mode)
{
    if (bucket < 0 || bucket >= kBucketCount) return;
    for (Entry* entry = buckets_[static_cast<std::size_t>(bucket)]; entry; entry = entry->next) {
        if (entry->container == container && entry->number == number) {
            RemoveEntry(bucket, entry, mode);
            // Returns at once, as the loop step would read next from an entry that may be gone.
            return;
        }
    }
}

void ParagraphCache::DropContainer(const TableCursorBase* container)
{
    for (int bucket = 0; bucket < kBucketCount; ++bucket) {
        Entry* entry = buckets_[static_cast<std::size_t>(bucket)];
        while (entry) {
            Entry* next = entry->next;
            // Use counts are ignored here, so context pointers acquired earlier for this container
            // become invalid.
            if (entry->container == container) RemoveEntry(bucket, entry, kRemoveAlways);
            entry = next;
        }
    }
}

void ParagraphCache::Clear()
{
    for (Entry*& head : buckets_) {
        while (head) {
            Entry* next = head->next;
            delete head;
            head = next;
        }
    }
    // The maps own nothing; emptying them whole spares an Unindex for each entry.
    byPart_.clear();
    byRecord_.clear();
    byContext_.clear();
    count_ = 0;
}

// The target grows by one for each 5 of the setting and stops at 32: setting 0 gives 10, 50 gives
// 20, and 110 or more gives 32.
int ParagraphCache::TrimTarget() const { return std::min(32, sizeSetting_ / 5 + 10); }

void ParagraphCache::Trim()
{
    const int target = TrimTarget();
    // Passes over the buckets until the target is met or a whole pass finds
    // nothing more that may go.
    bool removed = true;
    while (count_ > target && removed) {
        removed = false;
        for (int bucket = 0; bucket < kBucketCount && count_ > target; ++bucket) {
            // Candidates are collected before anything is deleted, because removal changes the
            // chain being walked. Up to 8 go from a bucket at a time and the target is checked
            // only between buckets, so with target 20 and 21 entries the count can drop to 13.
            Entry* chosen[8];
            int n = 0;
            for (Entry* entry = buckets_[static_cast<std::size_t>(bucket)]; entry && n < 8; entry = entry->next)
                if (entry->useCount == 0 && !entry->context->IsInUse()) chosen[n++] = entry;
            // RemoveEntry stands first so that it is called for every candidate; the other way
            // round, || would skip it after the first success.
            for (int i = 0; i < n; ++i) removed = RemoveEntry(bucket, chosen[i], kRemoveIdle) || removed;
        }
    }
}

void ParagraphCache::ForEach(std::uint8_t argument, bool drop)
{
    if (drop) {
        Clear();
        return;
    }
    // Resets the records of each context but keeps the entries and their use counts.
    for (Entry* head : buckets_)
        for (Entry* entry = head; entry; entry = entry->next) entry->context->ResetRecords(argument);
}

// The pointers are not owned by the caller and no use is counted, so the list is valid only until
// entries are removed.
std::vector<DocumentContext*> ParagraphCache::Contexts() const
{
    std::vector<DocumentContext*> all;
    for (Entry* head : buckets_)
        for (Entry* entry = head; entry; entry = entry->next) all.push_back(entry->context.get());
    return all;
}

DocumentContext* ParagraphCache::NextOfContainer(int& counter, ElementRef& ref) const
{
    // counter holds the position of the last entry returned, counted over all buckets, and starts
    // at 0. With matches at positions 2 and 4, the calls leave it at 2, then 4, then 5 with null.
    // Adding or removing entries between calls shifts the positions, so a walk could repeat or
    // miss some.
    ++counter;
    int position = 0;
    for (Entry* head : buckets_) {
        for (Entry* entry = head; entry; entry = entry->next) {
            ++position;
            if (position < counter || entry->container != ref.Container()) continue;
            counter = position;
            ref.SetSlot(entry->number, entry->key.c_str(), -1);
            return entry->context.get();
        }
    }
    return nullptr;
}
