// Opening, creating, flushing and closing an index file; the brackets every
// engine operation runs in; the process-wide page cache; write levels and
// the update marker.
#include <algorithm>
#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

#include "IndexEngine.h"

namespace keyindex {

// Fills every lock letter with 'U', because the member initialiser alone would leave zero bytes
// there. CloseIndexFile looks for 'L' to find the locks it has to release.
IndexContext::IndexContext() { std::memset(recordLock, 'U', sizeof recordLock); }

IndexContext::~IndexContext() = default;

// The state letter alone is not enough: both guard letters, which stand before and after the state
// fields, must be intact and the handle must be set.
bool IndexContext::IsOpen() const { return guard1 == 'V' && guard2 == 'E' && state == 'O' && file != nullptr; }

// Creates the cursor of a slot on first use. Null also answers a table outside 0 to 21, and the
// pointer stays valid until an open or close resets the slots.
IndexCursor* IndexContext::Cursor(int table)
{
    if (table < 0 || table >= kCursorSlots) return nullptr;
    if (!cursors[table]) cursors[table].reset(new (std::nothrow) IndexCursor);
    return cursors[table].get();
}

// ================================================================ page cache

namespace {

// The buffers are shared by all contexts of the process. The number must stay well above the 64
// steps of read-ahead in FetchPage, or the read-ahead could push out the page it is about to
// return.
constexpr int kCacheBuffers = 100;

// A buffer without an owner is free and has no entry in the index. The list links and the index
// hold raw pointers to buffers, so the vector they live in must not be resized once the list is
// built.
struct CacheBuffer {
    IndexContext* owner = nullptr;
    lwp::FileHandle file = nullptr;
    std::int32_t page = -1;
    bool dirty = false;
    // The number comes from the owner's own counter, so it can be compared only between buffers of
    // the same context.
    std::uint64_t sequence = 0;  // order in which the buffer became dirty
    int offsetCount = -1;  // -1: entry offsets not worked out yet
    CacheBuffer* newer = nullptr;
    CacheBuffer* older = nullptr;
    std::uint16_t offsets[kMaxPageEntries + 2] = {};
    alignas(8) std::uint8_t data[kPageSize + 30] = {};
};

// The context is part of the key, so two contexts open on the same file keep separate copies of a
// page.
struct CacheKey {
    const IndexContext* owner;
    std::int32_t page;
    bool operator==(const CacheKey& o) const { return owner == o.owner && page == o.page; }
};
struct CacheKeyHash {
    std::size_t operator()(const CacheKey& k) const { return std::hash<const void*>()(k.owner) * 31u + static_cast<std::uint32_t>(k.page); }
};

// Every buffer stays on the recency list, used or free, while the index lists the owned ones.
// TakeBuffer relies on this when it takes the oldest buffer without checking for an empty list.
struct PageCache {
    std::vector<CacheBuffer> buffers;
    CacheBuffer* newest = nullptr;
    CacheBuffer* oldest = nullptr;
    std::unordered_map<CacheKey, CacheBuffer*, CacheKeyHash> index;

    // The buffer must be on the list. For one that is not, both links are null and the two ends of
    // the list would be cleared.
    void Unlink(CacheBuffer* b)
    {
        if (b->newer) b->newer->older = b->older;
        else newest = b->older;
        if (b->older) b->older->newer = b->newer;
        else oldest = b->newer;
        b->newer = b->older = nullptr;
    }
    // The buffer must not be on the list already. On an empty list it becomes both the newest and
    // the oldest.
    void PushFront(CacheBuffer* b)
    {
        b->older = newest;
        b->newer = nullptr;
        if (newest) newest->newer = b;
        newest = b;
        if (!oldest) oldest = b;
    }
    void Touch(CacheBuffer* b)
    {
        if (newest == b) return;
        Unlink(b);
        PushFront(b);
    }
    // Frees a buffer and drops its bytes even when they are dirty, so whatever must be kept has to
    // be written before.
    void Forget(CacheBuffer* b)
    {
        // The index entry goes first, since the owner and page cleared below make up its key.
        if (b->owner) index.erase(CacheKey{b->owner, b->page});
        b->owner = nullptr;
        b->file = nullptr;
        b->page = -1;
        b->dirty = false;
        b->offsetCount = -1;
        // A free buffer is the first to be reused.
        Unlink(b);
        b->older = nullptr;
        b->newer = oldest;
        if (oldest) oldest->older = b;
        oldest = b;
        if (!newest) newest = b;
    }
};

PageCache* gCache = nullptr;

int EnsureCache()
{
    if (gCache) return kOk;
    auto* cache = new (std::nothrow) PageCache;
    if (!cache) return kNoMemory;
    // Both calls can throw, but the engine reports failures as statuses, so the exception is
    // turned into kNoMemory here and the half-built cache is deleted.
    try {
        cache->buffers.resize(kCacheBuffers);
        cache->index.reserve(kCacheBuffers * 2);
    } catch (const std::bad_alloc&) {
        delete cache;
        return kNoMemory;
    }
    // The addresses are taken only after the resize, which would have moved the buffers.
    for (CacheBuffer& b : cache->buffers) cache->PushFront(&b);
    gCache = cache;
    return kOk;
}

// Because this is a copy and not a pointer into the cache, the leaf stays readable after its cache
// buffer has been reused.
LeafBuffer gLeaf;

// The two marker bytes count in either order, so the byte order of the file does not matter. Any
// other pair means not set.
int ReadMarker(IndexContext& cx, bool* set)
{
    std::uint8_t raw[2];
    std::uint32_t got = 0;
    if (!lwp::ReadFileAt(cx.file, kMarkerOffset, raw, 2, &got)) return kSeekFailed;
    if (got != 2) return kShortRead;
    *set = (raw[0] == 0xBD && raw[1] == 0x33) || (raw[0] == 0x33 && raw[1] == 0xBD);
    return kOk;
}

int WriteMarker(IndexContext& cx, bool set)
{
    std::uint8_t raw[2] = {0, 0};
    if (set) Store16(raw, kUpdateMarker, false);  // always written little-endian
    std::uint32_t done = 0;
    if (!lwp::WriteFileAt(cx.file, kMarkerOffset, raw, 2, &done) || done != 2) return kSeekFailed;
    // The marker is flushed at once: set, it must be on disk before the pages it announces.
    if (!lwp::FlushFileBuffers(cx.file)) return kWriteFailed;
    return kOk;
}

// Before the first write of a level-4 update: the write lock (shared) and
// the marker.
int BeforeWrite(IndexContext& cx)
{
    // Only the first write of a level 4 update goes on from here. markerWritten lets the later
    // writes of the same update pass straight through.
    if (cx.writeLevel != 4 || cx.markerWritten || cx.updateDepth == 0) return kOk;
    // BeginUpdate takes the write lock at once for the other levels but leaves it out at level 4,
    // so a level 4 update that writes nothing never takes it here.
    if (cx.Shared() && cx.rwLock != 3) {
        const int status = TakeWriteLock(cx);
        if (status != kOk) return status;
    }
    const int status = WriteMarker(cx, true);
    if (status != kOk) return status;
    cx.markerWritten = true;
    return kOk;
}

// The buffer stays dirty when the write fails, so its change is not lost and a later pass tries
// again.
int WriteOut(IndexContext& cx, CacheBuffer* b)
{
    int status = BeforeWrite(cx);
    if (status != kOk) return status;
    std::uint32_t done = 0;
    if (!lwp::WriteFileAt(b->file, static_cast<std::uint64_t>(PageOffset(b->page)), b->data, kPageSize, &done) || done != kPageSize)
        return kWriteFailed;
    b->dirty = false;
    return kOk;
}

// A buffer to fill: the least recently used one, written first when dirty.
int TakeBuffer(IndexContext& cx, CacheBuffer** out)
{
    CacheBuffer* b = gCache->oldest;
    if (b->dirty && b->owner) {
        // The write runs under the buffer's owner, which may be another context than the caller.
        // It is the owner's write level that decides whether a marker and a lock are needed first.
        const int status = WriteOut(*b->owner, b);
        (void)cx;
        if (status != kOk) return status;
    }
    if (b->owner) gCache->index.erase(CacheKey{b->owner, b->page});
    // From here until the caller fills it, the buffer belongs to nobody. If the read that follows
    // fails, no lookup can find the half-filled bytes.
    b->owner = nullptr;
    b->page = -1;
    b->offsetCount = -1;
    gCache->Touch(b);
    *out = b;
    return kOk;
}

// Finds a page without changing its place in the recency list. The handle is compared too, so a
// page read through another handle of the same context does not count as a hit.
CacheBuffer* Lookup(IndexContext& cx, std::int32_t n)
{
    auto it = gCache->index.find(CacheKey{&cx, n});
    if (it == gCache->index.end() || it->second->file != cx.file) return nullptr;
    return it->second;
}

int LoadIntoCache(IndexContext& cx, std::int32_t n, CacheBuffer** out)
{
    if (CacheBuffer* hit = Lookup(cx, n)) {
        gCache->Touch(hit);
        *out = hit;
        return kOk;
    }
    // A cache-only pass ends here, before a buffer is taken, so it neither reads the file nor
    // pushes out a page.
    if (cx.cacheOnly) return kNotCached;
    CacheBuffer* b = nullptr;
    int status = TakeBuffer(cx, &b);
    if (status != kOk) return status;
    std::uint32_t got = 0;
    if (!lwp::ReadFileAt(cx.file, static_cast<std::uint64_t>(PageOffset(n)), b->data, kPageSize, &got)) {
        cx.ioStatus = kNotFound;
        return kNotFound;
    }
    if (got != kPageSize) {
        cx.ioStatus = kShortRead;
        return kShortRead;
    }
    // The buffer gets its identity only after a full page has arrived, and its index entry last.
    b->owner = &cx;
    b->file = cx.file;
    b->page = n;
    b->dirty = false;
    b->offsetCount = -1;
    gCache->index[CacheKey{&cx, n}] = b;
    *out = b;
    return kOk;
}

// Every page access outside a read or update bracket needs the cache and,
// on a shared file, must first pick up what other users changed.
int PrepareCachedAccess(IndexContext& cx)
{
    int status = EnsureCache();
    if (status != kOk) return status;
    // Inside a bracket the check must not run. BeginUpdate raises the counter in memory, say from
    // 7 to 8, while the disk still says 7; a check would take that for another client's change and
    // drop the update's own dirty pages.
    if (cx.Shared() && cx.readNest == 0 && cx.updateDepth == 0) status = CheckForChange(cx);
    return status;
}

int FetchPage(IndexContext& cx, std::int32_t n, CacheBuffer** out)
{
    if (n < 0) return kNegativePage;
    // Pages are numbered from 0, so with 5 pages used the last valid number is 4.
    if (n >= cx.header.pagesUsed) return kPageNotUsed;
    int status = PrepareCachedAccess(cx);
    if (status != kOk) return status;
    status = LoadIntoCache(cx, n, out);
    if (status != kOk) return status;
    // Read-ahead while scanning: bring the next leaves in the direction of
    // the scan into the cache.
    const std::uint8_t* p = (*out)->data;
    CacheBuffer* keep = *out;
    std::int32_t from = n;
    int guard = 0;
    // The sign of readAheadSteps gives the direction: positive follows right links, negative left
    // ones. The guard also keeps the requested page cached: at most 64 buffers can move ahead of
    // it on the list, and there are 100.
    while (cx.readAheadSteps != 0 && guard++ < 64) {
        const std::uint8_t* fp = (from == n) ? p : nullptr;
        CacheBuffer* cur = nullptr;
        if (!fp) {
            // Pages after the first are looked up again by number; each was loaded by the step
            // before, so a miss just ends the read-ahead.
            cur = Lookup(cx, from);
            if (!cur) break;
            fp = cur->data;
        }
        if (PageFields::Level(fp, cx.be) != 0) break;
        const std::int32_t next = cx.readAheadSteps > 0 ? PageFields::Right(fp, cx.be) : PageFields::Left(fp, cx.be);
        if (next < 0 || next >= cx.header.pagesUsed) break;
        CacheBuffer* nb = nullptr;
        // A failed load ends the read-ahead and not the call, as the requested page is already in
        // hand.
        if (LoadIntoCache(cx, next, &nb) != kOk) break;
        // The count moves one towards zero, for example from 3 to 2 or from -3 to -2. Steps left
        // over when the loop breaks remain for the next fetch.
        cx.readAheadSteps += cx.readAheadSteps > 0 ? -1 : 1;
        from = next;
    }
    // The read-ahead put other pages in front, so the requested page is made the newest again.
    gCache->Touch(keep);
    *out = keep;
    return kOk;
}

// Works out the entry offsets once per content of a buffer; WritePage sets the count back to -1. A
// page that fails the check keeps -1 and is checked again on the next access.
int BufferOffsets(IndexContext& cx, CacheBuffer* b)
{
    if (b->offsetCount >= 0) return kOk;
    int count = 0;
    const int status = PageOffsets(cx, b->data, b->offsets, &count);
    if (status != kOk) return status;
    b->offsetCount = count;
    return kOk;
}

// With onlyNew set, only pages at or above diskPagesUsed are taken, which are the ones the header
// on disk does not count yet.
int WriteDirtyPagesInOrder(IndexContext& cx, bool onlyNew = false)
{
    if (!gCache) return kOk;
    std::vector<CacheBuffer*> dirty;
    for (CacheBuffer& b : gCache->buffers)
        if (b.owner == &cx && b.dirty && (!onlyNew || b.page >= cx.diskPagesUsed)) dirty.push_back(&b);
    // The order in which they were changed: a split writes its new page
    // before the page that points to it, and leaves before their parents.
    std::sort(dirty.begin(), dirty.end(), [](const CacheBuffer* a, const CacheBuffer* b) { return a->sequence < b->sequence; });
    // Stops at the first failure. The pages not reached stay dirty, and none of them is on disk
    // ahead of one it depends on.
    for (CacheBuffer* b : dirty) {
        const int status = WriteOut(cx, b);
        if (status != kOk) return status;
    }
    return kOk;
}

// Writes what an update changed so that a process killed on the way
// leaves a file whose every reported record can be found: first the new
// pages, which nothing on disk points to yet; then the header, which
// counts them and may name a new root among them; then the pages that
// were there before, in the order they changed.
int WriteUpdate(IndexContext& cx)
{
    // Suppose the disk header counts 10 pages and an update added page 10 and changed pages 4 and
    // 7. Page 10 is written first, then the header with 11 pages, then 4 and 7.
    int status = WriteDirtyPagesInOrder(cx, true);
    if (status == kOk && cx.headerChanged) status = WriteHeader(cx);
    // The new pages are no longer dirty after the first pass, so this one writes just the older
    // ones.
    if (status == kOk) status = WriteDirtyPagesInOrder(cx);
    return status;
}

// The file holds only the first userAreaLength bytes of the user area. With a length of 10, bytes
// 0 to 9 come from the file and the rest keep what memory held. The length must lie within 0 to
// kUserAreaSize.
void ReadHeaderKeepingUserArea(IndexContext& cx, const IndexHeader& fresh)
{
    std::uint8_t area[kUserAreaSize];
    std::memcpy(area, cx.header.userArea, sizeof area);
    cx.header = fresh;
    const int stored = fresh.userAreaLength;
    std::memcpy(cx.header.userArea + stored, area + stored, static_cast<std::size_t>(kUserAreaSize - stored));
    cx.be = fresh.bigEndian;
}

int ReadHeader(IndexContext& cx)
{
    std::uint8_t raw[kHeaderRecordSize];
    std::uint32_t got = 0;
    if (!lwp::ReadFileAt(cx.file, 0, raw, kHeaderRecordSize, &got)) return kSeekFailed;
    if (got != kHeaderRecordSize) return kShortRead;
    // Parsing goes into a separate header, so a bad or short one leaves the context's header as it
    // was.
    IndexHeader fresh;
    const int status = ParseHeader(raw, &fresh);
    if (status != kOk) return status;
    ReadHeaderKeepingUserArea(cx, fresh);
    cx.headerChanged = false;
    // Memory and disk agree at this point, so no page counts as new.
    cx.diskPagesUsed = cx.header.pagesUsed;
    return kOk;
}

}  // namespace

LeafBuffer& CurrentLeaf() { return gLeaf; }

// A null owner forgets the leaf whoever it belongs to; otherwise another context's leaf is left
// alone.
void ForgetCurrentLeaf(IndexContext* owner)
{
    if (owner == nullptr || gLeaf.owner == owner) {
        gLeaf.owner = nullptr;
        gLeaf.file = nullptr;
        gLeaf.page = -1;
        gLeaf.count = 0;
    }
}

void DropCachedPages(IndexContext& cx)
{
    ForgetCurrentLeaf(&cx);
    // The append fast path must not go on from a leaf remembered from pages that are no longer
    // valid.
    cx.lastLeaf = -1;
    if (!gCache) return;
    for (CacheBuffer& b : gCache->buffers)
        if (b.owner == &cx) gCache->Forget(&b);
}

void ReleasePageCacheIfUnused()
{
    if (!gCache) return;
    // One owned buffer of any context is enough to keep the cache.
    for (const CacheBuffer& b : gCache->buffers)
        if (b.owner) return;
    delete gCache;
    gCache = nullptr;
}

int ReadPage(IndexContext& cx, std::int32_t n, const std::uint8_t** page, std::uint8_t* copy)
{
    CacheBuffer* b = nullptr;
    const int status = FetchPage(cx, n, &b);
    if (status != kOk) return status;
    // The copy must have room for a whole page. Unlike the pointer, it outlives the next page
    // access.
    if (copy) std::memcpy(copy, b->data, kPageSize);
    if (page) *page = b->data;
    return kOk;
}

int ReadPageEntries(IndexContext& cx, std::int32_t n, const std::uint8_t** page, const std::uint16_t** offsets, int* count)
{
    CacheBuffer* b = nullptr;
    int status = FetchPage(cx, n, &b);
    if (status != kOk) return status;
    // The offsets live in the same buffer as the page, so both pointers lose their meaning
    // together when the buffer is reused.
    status = BufferOffsets(cx, b);
    if (status != kOk) return status;
    *page = b->data;
    *offsets = b->offsets;
    *count = b->offsetCount;
    return kOk;
}

int LoadLeaf(IndexContext& cx, std::int32_t n)
{
    // A hit skips FetchPage and with it the change check. That works only because WritePage and
    // DropCachedPages forget the copy whenever its page is replaced or dropped.
    if (gLeaf.owner == &cx && gLeaf.file == cx.file && gLeaf.page == n) return kOk;
    CacheBuffer* b = nullptr;
    int status = FetchPage(cx, n, &b);
    if (status != kOk) return status;
    status = BufferOffsets(cx, b);
    if (status != kOk) return status;
    // A leaf link that leads to an inner page is refused here. The checks come before the copying,
    // so a bad page never lands in the leaf buffer.
    if (PageFields::Level(b->data, cx.be) != 0) return kInconsistent;
    std::memcpy(gLeaf.data, b->data, kPageSize);
    std::memcpy(gLeaf.offsets, b->offsets, sizeof gLeaf.offsets);
    gLeaf.count = b->offsetCount;
    gLeaf.owner = &cx;
    gLeaf.file = cx.file;
    gLeaf.page = n;
    return kOk;
}

int LoadLeafStep(IndexContext& cx, std::int32_t page, int* steps)
{
    // The step is counted before the test: with 3 pages used, three steps pass and the fourth is
    // taken for a loop.
    if (++*steps > cx.header.pagesUsed) return kInconsistent;
    return LoadLeaf(cx, page);
}

int WritePage(IndexContext& cx, const std::uint8_t* page, std::int32_t n)
{
    if (PageFields::Free(page, cx.be) < 0 || PageFields::Count(page, cx.be) < 0) return kInconsistent;
    if (n < 0) return kNegativePage;
    int status = PrepareCachedAccess(cx);
    if (status != kOk) return status;
    // On a miss the old page is not read from disk, since the caller always supplies all of its
    // bytes.
    CacheBuffer* b = Lookup(cx, n);
    if (b) {
        gCache->Touch(b);
    } else {
        status = TakeBuffer(cx, &b);
        if (status != kOk) return status;
        b->owner = &cx;
        b->file = cx.file;
        b->page = n;
        b->dirty = false;
        gCache->index[CacheKey{&cx, n}] = b;
    }
    // The caller may have changed the bytes in place through the pointer from ReadPage, and memcpy
    // must not be given overlapping areas.
    if (page != b->data) std::memcpy(b->data, page, kPageSize);
    b->offsetCount = -1;
    // The leaf copy is now out of date, unless the caller changed that copy itself and passes it
    // in.
    if (gLeaf.owner == &cx && gLeaf.page == n && page != gLeaf.data) ForgetCurrentLeaf(&cx);
    const bool leaf = PageFields::Level(page, cx.be) == 0;
    // On an exclusive file, level 3 writes each page at once and level 2 only leaves. A shared
    // file holds its pages back for WriteUpdate, which keeps the order of writing.
    const bool through = !cx.Shared() && (cx.writeLevel == 3 || (cx.writeLevel == 2 && leaf));
    if (through) {
        status = WriteOut(cx, b);
        if (status != kOk) return status;
    } else if (!b->dirty) {
        b->dirty = true;
        // Only the first change since the last write sets the number. A page changed again while
        // dirty keeps its earlier place in the order.
        b->sequence = ++cx.dirtySequence;
    }
    if (n >= cx.header.pagesInFile) return kInconsistent;
    return kOk;
}

int WriteHeader(IndexContext& cx)
{
    int status = BeforeWrite(cx);
    if (status != kOk) return status;
    std::uint8_t raw[kHeaderRecordSize];
    FormatHeader(cx.header, raw);
    std::uint32_t done = 0;
    if (!lwp::WriteFileAt(cx.file, 0, raw, kHeaderRecordSize, &done)) return kSeekFailed;
    if (done != kHeaderRecordSize) return kWriteFailed;
    cx.headerChanged = false;
    // The disk header now counts these pages, so the next update treats them as old ones.
    cx.diskPagesUsed = cx.header.pagesUsed;
    return kOk;
}

int HeaderChangedNow(IndexContext& cx)
{
    cx.headerChanged = true;
    // A failed write is reported as kNotFound whatever its cause. Levels 0 and 4 leave the header
    // to WriteUpdate.
    if (cx.writeLevel >= 1 && cx.writeLevel <= 3) return WriteHeader(cx) == kOk ? kOk : kNotFound;
    return kOk;
}

int WriteDirtyPages(IndexContext& cx) { return WriteUpdate(cx); }

int CheckForChange(IndexContext& cx)
{
    std::uint8_t raw[4];
    std::uint32_t got = 0;
    if (!lwp::ReadFileAt(cx.file, 0, raw, 4, &got) || got != 4) return kSeekFailed;
    // The test is for any difference, not for a higher number, so a wrapped counter is noticed
    // too, and OpenHandle can force a reread by lowering its copy.
    if (LoadI32(raw, cx.be) == cx.header.changeCounter) return kOk;
    DropCachedPages(cx);
    const int status = ReadHeader(cx);
    if (status != kOk) return kSeekFailed;
    cx.changeCopy = cx.header.changeCounter;
    // The cursors keep their keys but are marked stale, because their leaf and entry numbers may
    // no longer fit the changed file.
    for (auto& c : cx.cursors)
        if (c) c->stale = true;
    return kOk;
}

// ================================================================ brackets

int BeginRead(IndexContext& cx)
{
    // Only the outermost bracket locks and checks. A read inside an update is covered by the locks
    // the update holds.
    if (cx.readNest == 0 && cx.updateDepth == 0) {
        int status = EnsureCache();
        if (status != kOk) return status;
        if (cx.Shared() && cx.rwLock == 1) {
            status = LockReadByte(cx);
            if (status != kOk) return kLockFailed;
            if (CheckForChange(cx) != kOk) {
                UnlockReadByte(cx);
                return kLockFailed;
            }
        }
    }
    ++cx.readNest;
    return kOk;
}

int EndRead(IndexContext& cx, int status)
{
    if (cx.readNest > 0) --cx.readNest;
    // The read byte goes only when the last nested read ends outside an update. A failed unlock
    // shows in the result only if the read itself succeeded.
    if (cx.readNest == 0 && cx.updateDepth == 0 && cx.Shared() && cx.rwLock == 2) {
        const int unlock = UnlockReadByte(cx);
        if (status == kOk && unlock != kOk) status = kLockFailed;
    }
    return status;
}

int BeginUpdate(IndexContext& cx)
{
    // A nested update only counts. Its pages are written and its locks released by the outermost
    // EndUpdate, so the counter rises once for the whole.
    if (cx.updateDepth > 0) {
        ++cx.updateDepth;
        return kOk;
    }
    int status = EnsureCache();
    if (status != kOk) return status;
    cx.deferredStatus = 0;
    cx.markerWritten = false;
    if (cx.Shared()) {
        // The read byte is given up while readNest keeps its value, which tells EndUpdate and the
        // failure paths below to take it again for the surrounding read.
        if (cx.rwLock == 2 && UnlockReadByte(cx) != kOk) return kLockFailed;
        if (cx.rwLock == 3 && ReleaseWriteLock(cx) != kOk) return kLockFailed;
        if (TakeUpdateLock(cx) != kOk) return kLockFailed;
        // The check comes after the update lock, since before that another client could still
        // change the file.
        status = CheckForChange(cx);
        if (status != kOk) {
            ReleaseUpdateLock(cx);
            if (cx.readNest > 0) LockReadByte(cx);
            return status;
        }
    }
    if (cx.writeLevel == 4) {
        bool set = false;
        status = ReadMarker(cx, &set);
        // A marker already on disk means an earlier update did not get as far as clearing it, so
        // no new update starts on that file.
        if (status == kOk && set) status = kMarkerSet;
        if (status != kOk) {
            if (cx.Shared()) {
                ReleaseUpdateLock(cx);
                if (cx.readNest > 0) LockReadByte(cx);
            }
            return status;
        }
    } else if (cx.Shared()) {
        if (TakeWriteLock(cx) != kOk) {
            ReleaseUpdateLock(cx);
            if (cx.readNest > 0) LockReadByte(cx);
            return kLockFailed;
        }
    }
    cx.headerChanged = true;
    // Other clients compare this number with their copy: one that remembers 7 and finds 8 drops
    // its pages. It rises even if the update turns out to change nothing.
    ++cx.header.changeCounter;
    // The depth is set last, so after a failed begin it is still 0 and an EndUpdate would only
    // hand back its status.
    cx.updateDepth = 1;
    return kOk;
}

int EndUpdate(IndexContext& cx, int status)
{
    if (cx.updateDepth == 0) return status;
    if (cx.updateDepth > 1) {
        --cx.updateDepth;
        return status;
    }
    // Keeps the first failure while the rest of the function runs on, so the locks are released
    // even when a write failed.
    int first = kOk;
    auto keep = [&first](int s) {
        if (first == kOk && s != kOk) first = s;
    };
    // Other clients see only what is on disk, so a shared file must be written completely before
    // its locks go. At level 4 everything is written here, under the marker.
    const bool writeAll = cx.Shared() || cx.writeLevel == 4;
    if (writeAll) {
        keep(WriteUpdate(cx));
        if (first == kOk && (cx.markerWritten || cx.Shared()) && !lwp::FlushFileBuffers(cx.file)) keep(kWriteFailed);
        // The marker is cleared only once all pages are written and flushed. After a failure it
        // stays on disk, and opening the file then answers kMarkerSet.
        if (first == kOk && cx.markerWritten) {
            keep(WriteMarker(cx, false));
            cx.markerWritten = false;
        }
    } else if (cx.writeLevel >= 1) {
        if (!lwp::FlushFileBuffers(cx.file)) keep(kWriteFailed);
    }
    if (cx.fileGrown && cx.writeLevel != 0) {
        if (!lwp::FlushFileBuffers(cx.file)) keep(kWriteFailed);
        cx.fileGrown = false;
    }
    cx.updateDepth = 0;
    if (cx.Shared()) {
        if (cx.rwLock == 3) keep(ReleaseWriteLock(cx));
        // The read byte is taken before the update lock is released, so no other client can start
        // an update between the two while a read is still open.
        if (cx.readNest > 0) keep(LockReadByte(cx));
        keep(ReleaseUpdateLock(cx));
    }
    if (cx.deferredStatus != kOk) keep(cx.deferredStatus);
    cx.deferredStatus = 0;
    // The caller's own failure takes precedence over one met while finishing.
    return status != kOk ? status : first;
}

// ================================================================ open and close

namespace {

// Clears what belongs to one opening of a file. The handle, access, share mode, header and write
// level are left to the caller.
void ResetOpenState(IndexContext& cx)
{
    std::memset(cx.recordLock, 'U', sizeof cx.recordLock);
    for (auto& c : cx.cursors) c.reset();
    for (auto& s : cx.segmentLists) s = nullptr;
    cx.changeCopy = 0;
    cx.userSlot = -1;
    cx.rwLock = 1;
    cx.updateLock = 'U';
    cx.readNest = 0;
    cx.updateDepth = 0;
    cx.markerWritten = false;
    cx.lockTableWork = false;
    cx.lastLeaf = -1;
    cx.lastTable = 0;
    cx.op = OperationBlock();
}

lwp::FileHandle OpenHandleOnly(const char* name, int access, bool share)
{
    std::uint32_t rights = lwp::GENERIC_READ;
    if (access != 1) rights |= lwp::GENERIC_WRITE;
    return lwp::CreateFile(name, rights, share ? (lwp::FILE_SHARE_READ | lwp::FILE_SHARE_WRITE) : 0, lwp::OPEN_EXISTING);
}

// For openings that failed: unwritten pages are dropped, not saved. A normal close goes through
// CloseIndexFile.
void CloseHandleOnly(IndexContext& cx)
{
    if (cx.file) {
        DropCachedPages(cx);
        lwp::CloseHandle(cx.file);
    }
    cx.file = nullptr;
    cx.state = 'C';
    cx.userSlot = -1;
    cx.rwLock = 1;
    cx.updateLock = 'U';
}

int OpenExclusive(IndexContext& cx, const char* name)
{
    cx.file = OpenHandleOnly(name, cx.access, false);
    if (!cx.file) {
        cx.lastOsError = static_cast<int>(lwp::GetLastError());
        cx.state = 'C';
        return kNotFound;
    }
    cx.shareMode = 'E';
    cx.state = 'O';
    ResetOpenState(cx);
    const int status = ReadHeader(cx);
    if (status != kOk) {
        CloseHandleOnly(cx);
        return status;
    }
    cx.changeCopy = cx.header.changeCounter;
    cx.writeLevel = 3;
    return kOk;
}

// Opening the handle, shared by open and create: the handle, the user
// slot and the first read of a shared client, the header.
int OpenHandle(IndexContext& cx, const char* name, char share, int access)
{
    cx.access = access == 1 ? 1 : 2;
    cx.fileName = name;
    if (share != 'S') {
        cx.shareMode = 'E';
        return OpenExclusive(cx, name);
    }
    cx.file = OpenHandleOnly(name, cx.access, true);
    if (!cx.file) {
        cx.lastOsError = static_cast<int>(lwp::GetLastError());
        cx.shareMode = 'E';
        // When the file cannot be opened for sharing, one exclusive attempt follows, and shareMode
        // then tells which of the two was obtained.
        return OpenExclusive(cx, name);
    }
    cx.shareMode = 'S';
    cx.state = 'O';
    ResetOpenState(cx);
    int status = ReadHeader(cx);
    if (status == kOk) status = ClaimUserSlot(cx);
    if (status == kOk) {
        cx.header.changeCounter = cx.header.changeCounter - 1;  // force the change check to reread
        // This read bracket stays open on success; OpenIndexFile ends it after its own checks.
        status = BeginRead(cx);
    }
    if (status != kOk) {
        // The wrong letters or a short header would be met again by an exclusive opening, so these
        // two give up at once. Other failures, such as no user slot, fall through to the exclusive
        // attempt.
        if (status == kBadLetters || status == kShortRead) {
            CloseHandleOnly(cx);
            return status;
        }
        ReleaseUserSlot(cx);
        CloseHandleOnly(cx);
        status = OpenExclusive(cx, name);
        return status == kOk ? kOk : kExclusiveFailed;
    }
    cx.writeLevel = 1;
    return kOk;
}

int CheckDescriptors(IndexContext& cx, const KeyDescriptor* d)
{
    if (!d) {
        // Without descriptors the caller states no key types, so tables 0 to 14 must all have type
        // 0 in the file.
        for (int t = 0; t <= 14; ++t)
            if (cx.KeyType(t) != 0) return kDescriptorType;
        return kOk;
    }
    // The list ends at the first entry with table 0, or after 20 entries.
    for (int i = 0; i < 20 && d[i].table != 0; ++i) {
        if (d[i].table >= 16) return kDescriptorTable;
        if (d[i].keyType > 20 || (cx.header.keyTypes[d[i].table] & 31) != d[i].keyType) return kDescriptorType;
        if (d[i].segments) {
            int parts = 0;
            // The count may reach one more than kMaxKeyParts, which is how a list that is too long
            // is told from one that just fits.
            while (parts <= kMaxKeyParts && d[i].segments[parts].bytes[0] != kSegmentListEnd) {
                if (d[i].segments[parts].bytes[0] > 20) return kBadPartList;
                ++parts;
            }
            if (parts == 0 || parts > kMaxKeyParts) return kBadPartList;
            // Only the pointer is kept, so the caller's segment list must live as long as the file
            // is open.
            cx.segmentLists[d[i].table] = d[i].segments;
        }
    }
    return kOk;
}

}  // namespace

int OpenIndexFile(IndexContext& cx, const char* name, char share, int access, const KeyDescriptor* descriptors)
{
    if (!name) return kNotFound;
    if (cx.state == 'O') return kNotOpen;
    int status = OpenHandle(cx, name, share, access);
    if (status != kOk) return status;
    cx.extendStep = 10;
    cx.op.bias = 0;
    bool marker = false;
    status = ReadMarker(cx, &marker);
    if (status == kOk && marker) status = kMarkerSet;
    if (status == kOk) status = CheckDescriptors(cx, descriptors);
    if (status == kOk && cx.Shared() && cx.access == 2) status = PurgeStaleLocks(cx);
    if (status == kOk) {
        if (cx.Shared()) {
            if (WriteUpdate(cx) != kOk) status = kWriteFailed;
            if (cx.access == 2) lwp::FlushFileBuffers(cx.file);
            // Ends the read bracket that OpenHandle left open.
            status = EndRead(cx, status);
        } else if (cx.access == 2) {
            lwp::FlushFileBuffers(cx.file);
        }
    }
    if (status != kOk) {
        if (cx.Shared()) {
            while (cx.readNest > 0) EndRead(cx, kOk);
            // The slot is given back before the handle closes, since it is claimed in the open
            // file.
            ReleaseUserSlot(cx);
        }
        CloseHandleOnly(cx);
        for (auto& c : cx.cursors) c.reset();
    }
    return status;
}

int CreateIndexFile(IndexContext& cx, const char* name, char share, int byteOrder, const KeyDescriptor* descriptors)
{
    if (!name) return kNotFound;
    if (byteOrder != 1 && byteOrder != 2 && byteOrder != 3) return kBadByteOrder;
    if (lwp::FileHandle existing = lwp::CreateFile(name, lwp::GENERIC_READ | lwp::GENERIC_WRITE,
                                                   lwp::FILE_SHARE_READ | lwp::FILE_SHARE_WRITE, lwp::OPEN_EXISTING)) {
        lwp::CloseHandle(existing);
        return kFileExists;
    }
    // CREATE_NEW fails if another process has made the file since the test above, so an existing
    // file is not overwritten.
    cx.file = lwp::CreateFile(name, lwp::GENERIC_READ | lwp::GENERIC_WRITE, 0, lwp::CREATE_NEW);
    if (!cx.file) {
        cx.lastOsError = static_cast<int>(lwp::GetLastError());
        return kNotFound;
    }
    cx.fileName = name;
    cx.state = 'O';
    cx.shareMode = 'E';
    cx.access = 2;
    ResetOpenState(cx);
    IndexHeader h;
    // Only 2 gives a big-endian file; 1 and 3 both give a little-endian one.
    h.bigEndian = byteOrder == 2;
    h.changeCounter = 0;
    h.pagesInFile = 0;
    int status = kOk;
    if (descriptors) {
        for (int i = 0; i < 20 && descriptors[i].table != 0 && status == kOk; ++i) {
            if (descriptors[i].table > 15) status = kDescriptorTable;
            else if (descriptors[i].keyType > 20) status = kDescriptorType;
            else h.keyTypes[descriptors[i].table] = descriptors[i].keyType;
        }
    }
    // The whole header block is first written as zeros, then WriteHeader puts the header record
    // over its start.
    std::uint8_t block[kHeaderBlockSize] = {};
    if (status == kOk) {
        std::uint32_t done = 0;
        if (!lwp::WriteFileAt(cx.file, 0, block, kHeaderBlockSize, &done) || done != kHeaderBlockSize) status = kWriteFailed;
    }
    if (status == kOk) {
        cx.header = h;
        cx.be = h.bigEndian;
        status = WriteHeader(cx);
    }
    if (status == kOk) {
        cx.writeLevel = 0;
        status = ExtendFile(cx) == kOk ? kOk : kWriteFailed;
    }
    if (status == kOk) {
        // Page 0 is written directly as an empty page, past the cache, so the file has a valid
        // first page before it is ever opened.
        std::uint8_t page[kPageSize];
        InitEmptyPage(page, 0, cx.be);
        std::uint32_t done = 0;
        if (!lwp::WriteFileAt(cx.file, static_cast<std::uint64_t>(PageOffset(0)), page, kPageSize, &done) || done != kPageSize)
            status = kWriteFailed;
    }
    if (status != kOk) {
        CloseHandleOnly(cx);
        lwp::DeleteFile(name);
        return status;
    }
    // Makes the close below write the header again, with the page counts as they stand after
    // ExtendFile.
    cx.headerChanged = true;
    status = CloseIndexFile(cx);
    if (status != kOk) {
        CloseHandleOnly(cx);
        lwp::DeleteFile(name);
        return status;
    }
    // Opening again through the normal path gives the requested share mode and records the segment
    // lists, which were not looked at during creation.
    status = OpenIndexFile(cx, name, share, 2, descriptors);
    if (status != kOk) lwp::DeleteFile(name);
    return status;
}

int CloseIndexFile(IndexContext& cx)
{
    if (!cx.IsOpen()) return kNotOpen;
    const bool writer = cx.access == 2;
    int status = writer ? BeginUpdate(cx) : BeginRead(cx);
    if (status != kOk && writer && status == kMarkerSet) {
        // A file whose marker is set is left as it is; nothing more reaches it.
        status = kOk;
    } else if (status != kOk) {
        return status;
    }
    int failure = kOk;
    // The depth is 0 when the marker stopped BeginUpdate, so for such a file nothing is unlocked
    // or written here.
    if (writer && cx.updateDepth > 0) {
        for (int t = 1; t < kCursorSlots; ++t)
            if (cx.cursors[t] && cx.recordLock[t] == 'L') UnlockRecord(cx, t);
        failure = WriteUpdate(cx);
        if (failure == kOk && !lwp::FlushFileBuffers(cx.file)) failure = kWriteFailed;
    }
    // After a failed write the file stays open with its pages still cached, so the caller can try
    // to close again. ioStatus keeps the real cause.
    if (failure != kOk) {
        EndUpdate(cx, failure);
        cx.ioStatus = failure;
        return kSeekFailed;
    }
    status = writer ? EndUpdate(cx, kOk) : EndRead(cx, kOk);
    if (status != kOk && writer) {
        cx.ioStatus = status;
        return kSeekFailed;
    }
    if (cx.Shared()) ReleaseUserSlot(cx);
    // Everything has been written by now, so dropping the pages loses nothing, and it frees the
    // buffers for the other contexts.
    DropCachedPages(cx);
    const bool closed = lwp::CloseHandle(cx.file);
    cx.file = nullptr;
    cx.state = 'C';
    for (auto& c : cx.cursors) c.reset();
    cx.readNest = 0;
    return closed ? kOk : kNotFound;
}

int FlushIndexFile(IndexContext& cx)
{
    if (!cx.IsOpen()) return kNotOpen;
    int status = BeginUpdate(cx);
    if (status != kOk) return status;
    // Writes the changed pages at every level, including 0, where an exclusive file otherwise
    // keeps them in memory until it closes or their buffers are needed.
    status = WriteUpdate(cx);
    if (status == kOk && !lwp::FlushFileBuffers(cx.file)) status = kWriteFailed;
    if (status == kOk && cx.fileGrown) {
        if (!lwp::FlushFileBuffers(cx.file)) status = kWriteFailed;
        cx.fileGrown = false;
    }
    return EndUpdate(cx, status);
}

// On an exclusive file, level 0 leaves changes in the cache, 1 writes the header at once, 2 also
// the leaves, 3 every page, and 4 writes all at the end of the update under the marker.
int SetWriteLevel(IndexContext& cx, int level)
{
    if (!cx.IsOpen()) return kNotOpen;
    // A shared file cannot write single pages through, so levels 2 and 3 become 1 there.
    if (cx.Shared() && (level == 2 || level == 3)) level = 1;
    if (level < 0 || level > 4) return kNotFound;
    cx.writeLevel = level;
    return kOk;
}

}  // namespace keyindex
