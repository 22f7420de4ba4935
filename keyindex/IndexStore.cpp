// The changing half of the engine: records cut into segment entries,
// page splits up to a new root, file growth, deletes and numbers.
#include <cstring>

#include "IndexEngine.h"

namespace keyindex {

namespace {

// Pages under change: room for one more entry beyond the page.
struct WorkPage {
    alignas(8) std::uint8_t data[kPageSize + 284];
};
// SplitPage builds the page being changed in the first buffer, the new right page in the second
// and the old right neighbour in the third. They are shared by all contexts, so one split must
// finish before another starts.
WorkPage gPageA;
WorkPage gPageB;
WorkPage gPageC;

int EntrySize(const std::uint8_t* e) { return e[0] + 1; }

// Offset of entry i (or of the end of the entries when i == count).
int OffsetOf(const std::uint8_t* page, int i)
{
    // Walks the length bytes instead of using PageOffsets, which refuses a page that has grown
    // past its size. It therefore also works on an overfull page in the middle of a split.
    int off = kPageHeaderSize;
    for (int n = 0; n < i; ++n) off += page[off] + 1;
    return off;
}

// The free count may go below zero: 30 bytes free and a 50-byte entry give -20. SplitPage takes
// this as the sign to split, so the page passed in must have spare room behind it.
void InsertBytes(std::uint8_t* page, int index, const std::uint8_t* entry, bool be)
{
    const int count = PageFields::Count(page, be);
    const int at = OffsetOf(page, index);
    const int end = OffsetOf(page, count);
    const int size = EntrySize(entry);
    std::memmove(page + at + size, page + at, static_cast<std::size_t>(end - at));
    std::memcpy(page + at, entry, static_cast<std::size_t>(size));
    PageFields::SetCount(page, count + 1, be);
    PageFields::SetFree(page, PageFields::Free(page, be) - size, be);
}

// Closes the gap and clears the bytes set free at the end. Entry offsets computed earlier are
// wrong afterwards, so a caller working in the leaf buffer has to run PageOffsets again.
void RemoveBytes(std::uint8_t* page, int index, bool be)
{
    const int count = PageFields::Count(page, be);
    const int at = OffsetOf(page, index);
    const int end = OffsetOf(page, count);
    const int size = page[at] + 1;
    std::memmove(page + at, page + at + size, static_cast<std::size_t>(end - at - size));
    std::memset(page + end - size, 0, static_cast<std::size_t>(size));
    PageFields::SetCount(page, count - 1, be);
    PageFields::SetFree(page, PageFields::Free(page, be) + size, be);
}

// Cursors of every table on a leaf follow an entry placed at index.
void CursorsAfterInsert(IndexContext& cx, int t, std::int32_t leaf, int index)
{
    for (int i = 1; i < kCursorSlots; ++i) {
        IndexCursor* c = cx.cursors[i].get();
        // The cursor of t is left out because the caller places it itself.
        if (!c || i == t || c->leaf != leaf) continue;
        if (c->entry >= index) ++c->entry;
    }
}

void CursorsAfterRemove(IndexContext& cx, int t, std::int32_t leaf, int index)
{
    for (int i = 1; i < kCursorSlots; ++i) {
        IndexCursor* c = cx.cursors[i].get();
        if (!c || i == t || c->leaf != leaf) continue;
        // With entry 3 removed, a cursor on entry 5 moves to 4. One that stood on 3 keeps its
        // number and now means the entry that followed.
        if (c->entry > index) --c->entry;
    }
}

// Writes the leaf held in the current leaf buffer after a change,
// refreshing its entry offsets.
int StoreLeaf(IndexContext& cx)
{
    LeafBuffer& L = CurrentLeaf();
    int count = 0;
    // The page is checked before it is written, so a leaf whose counts do not add up does not
    // reach the file.
    if (PageOffsets(cx, L.data, L.offsets, &count) != kOk) return kInconsistent;
    L.count = count;
    return WritePage(cx, L.data, L.page);
}

// Removes the record whose first entry stands at index of the leaf in
// the current leaf buffer; the cursor of t ends just before its place.
int RemoveRecordAt(IndexContext& cx, int t, int index)
{
    LeafBuffer& L = CurrentLeaf();
    const std::int32_t firstLeaf = L.page;
    int at = index;
    // No segment has been removed yet, so the first entry goes without a test.
    int previous = -1;
    int status = kOk;
    for (int guard = 0; guard <= kMaxSegments; ++guard) {
        // The changed leaf is written before the next one takes its place in the buffer. For a
        // record in entries 8 and 9 of a ten-entry leaf that goes on in the next, both removals
        // happen at 8; the count is then 8, and the walk moves right.
        if (at >= L.count) {
            // The record goes on in the next leaves.
            status = StoreLeaf(cx);
            if (status != kOk) return status;
            std::int32_t right = PageFields::Right(L.data, cx.be);
            int hops = 0;
            for (;;) {
                // The chain ended. The changed leaf has been written already, so the final store
                // is skipped.
                if (right < 0) goto done;
                status = LoadLeafStep(cx, right, &hops);
                if (status != kOk) return status;
                if (L.count > 0) break;
                right = PageFields::Right(L.data, cx.be);
            }
            at = 0;
        }
        const std::uint8_t* e = L.data + L.offsets[at];
        const int seg = EntrySegment(e);
        // An entry belongs to the record only while the last flag has not been seen, the segment
        // number rises and the table stays the same. This protects the next record when the
        // removed one lacks its last segment.
        if (previous >= 0 && ((previous & 0x80) || (seg & 127) <= (previous & 127) || EntryTable(e) != t)) break;
        // Kept before the removal, because the following entries then slide over the bytes e
        // points to. For the same reason the index does not advance: the next segment arrives at
        // the same place.
        previous = seg;
        RemoveBytes(L.data, at, cx.be);
        int count = 0;
        if (PageOffsets(cx, L.data, L.offsets, &count) != kOk) return kInconsistent;
        L.count = count;
        CursorsAfterRemove(cx, t, L.page, at);
        if (previous & 0x80) break;
    }
    status = StoreLeaf(cx);
    if (status != kOk) return status;
done:
    // Index minus one makes a forward step reach the entry that now fills the place, and the flag
    // tells a backward step to use the current entry unmoved. A leaf left empty stays in the
    // chain; the walks in both directions pass over it.
    if (IndexCursor* c = cx.Cursor(t)) {
        c->leaf = firstLeaf;
        c->entry = index - 1;
        c->entryTable = t;
        c->deleted = true;
    }
    return kOk;
}

// The separator for a split: the last kept entry's table, segment,
// position and key, with the new page as its child.
int BuildSeparator(IndexContext& cx, const std::uint8_t* last, std::int32_t child, std::uint8_t* out)
{
    // The record data is dropped and a four-byte child follows the key. With a 12-byte key the
    // length byte is 22, the entry takes 23 bytes and the child starts at offset 19, where readers
    // look for it as e[0] - 3. The key is copied in page order and needs no swap.
    const int k = EntryKeyLength(cx, last);
    out[0] = static_cast<std::uint8_t>(k + 10);
    std::memcpy(out + 1, last + 1, static_cast<std::size_t>(6 + k));
    Store32(out + 7 + k, static_cast<std::uint32_t>(child), cx.be);
    return kOk;
}

// Finds where a separator for child p goes in the parent held in page:
// right after the entry whose child is p, at the front when p is the first
// child; -1 when p is not a child of this page.
int SeparatorPlace(IndexContext& cx, const std::uint8_t* page, std::int32_t p)
{
    if (PageFields::FirstChild(page, cx.be) == p) return 0;
    const int count = PageFields::Count(page, cx.be);
    int off = kPageHeaderSize;
    for (int i = 0; i < count; ++i) {
        const std::uint8_t* e = page + off;
        // Entries differ in length, so the child is found from the entry's end.
        if (LoadI32(e + e[0] - 3, cx.be) == p) return i + 1;
        off += e[0] + 1;
    }
    return -1;
}

// Places entry E at index of leaf p (held in the current leaf buffer) and
// splits pages up the path while they overflow.
int SplitPage(IndexContext& cx, int t, const std::uint8_t* entry, std::int32_t p, int index)
{
    LeafBuffer& L = CurrentLeaf();
    std::uint8_t* P = gPageA.data;
    // The entry is added to a work copy, which has room for one entry too many, while the leaf
    // buffer holds exactly one page.
    std::memcpy(P, L.data, kPageSize);
    InsertBytes(P, index, entry, cx.be);
    IndexCursor* ct = cx.Cursor(t);
    if (!ct) return kNoMemory;
    // The other cursors are shifted while the leaf is still whole. If it splits, they are moved to
    // the new page together with the cursor of t.
    CursorsAfterInsert(cx, t, p, index);
    ct->leaf = p;
    ct->entry = index;
    ct->entryTable = t;
    TakeKey(cx, entry, ct->key);
    ct->position = EntryPosition(entry, cx.be);
    ct->segmentByte = EntrySegment(entry);
    ct->deleted = false;
    ct->stale = false;

    std::int32_t root = 0;
    std::int32_t height = 0;
    cx.header.TreeOf(t, &root, &height);
    bool split = false;
    bool newRoot = false;
    std::int32_t newRootPage = -1;
    std::uint8_t separator[kMaxEntrySize + 8];
    int status = kOk;
    // On each pass P holds page p with one entry added but not yet written. An overfull P is split
    // and written, then its parent is loaded into P with the new separator added. The loop ends at
    // the first page that fits, and that page is written after it.
    for (int pass = 0; PageFields::Free(P, cx.be) < 0; ++pass) {
        if (pass >= kMaxLevels) return kInconsistent;
        const int level = PageFields::Level(P, cx.be);
        // Growth is requested before anything is written, so a failure on the first pass leaves
        // the pages in the file unchanged. ExtendFile reserves enough pages for a split on each
        // level, so later passes go on to the allocation even if growing fails.
        status = ExtendFile(cx);
        if (status != kOk && pass == 0) return status;
        std::int32_t q = -1;
        status = AllocatePage(cx, &q);
        if (status != kOk) return status;
        // Split point: the longest run of first entries below the limit.
        const int limit = PageFields::Right(P, cx.be) == -1 ? kPageRoom : kPageRoom / 2;
        const int count = PageFields::Count(P, cx.be);
        int kept = 0;
        int used = 0;
        int off = kPageHeaderSize;
        // The rightmost page is filled almost to the end and other pages to half, so keys added in
        // rising order leave nearly full pages behind. With room for 1000 bytes and entries of
        // 300, the rightmost page keeps three and another page keeps one.
        while (kept < count && used + P[off] + 1 < limit) {
            used += P[off] + 1;
            off += P[off] + 1;
            ++kept;
        }
        // When the first entry alone reaches the limit it is kept anyway, since the left page must
        // supply the separator.
        if (kept == 0) {
            kept = 1;
            used = P[kPageHeaderSize] + 1;
            off = kPageHeaderSize + used;
        }
        // The new page must receive at least one entry.
        if (kept >= count) return kInconsistent;
        const int end = OffsetOf(P, count);
        std::uint8_t* Q = gPageB.data;
        InitEmptyPage(Q, level, cx.be);
        const int lastKept = OffsetOf(P, kept - 1);
        // The last kept separator stays in P while its child also becomes the first child of the
        // new page. Descend relies on this when it moves right past the last separator.
        if (level > 0) {
            const std::uint8_t* e = P + lastKept;
            PageFields::SetFirstChild(Q, LoadI32(e + e[0] - 3, cx.be), cx.be);
        }
        std::memcpy(Q + kPageHeaderSize, P + off, static_cast<std::size_t>(end - off));
        PageFields::SetCount(Q, count - kept, cx.be);
        PageFields::SetFree(Q, kPageRoom - (end - off), cx.be);
        // Read before P's right link is pointed at the new page, since both the new page and the
        // old neighbour's back link depend on it.
        const std::int32_t oldRight = PageFields::Right(P, cx.be);
        PageFields::SetRight(Q, oldRight, cx.be);
        PageFields::SetLeft(Q, p, cx.be);
        // Clears the moved entries along with the spare bytes behind the page, so that the next
        // use of the buffer starts clean. It has to come after the copy into Q.
        std::memset(P + off, 0, static_cast<std::size_t>(kPageSize + 284 - off));
        PageFields::SetCount(P, kept, cx.be);
        PageFields::SetFree(P, kPageRoom - used, cx.be);
        PageFields::SetRight(P, q, cx.be);
        // Cursors stand on leaves, and only the first pass splits a leaf. With six entries kept, a
        // cursor on entry 8 moves to entry 2 of the new page.
        if (pass == 0) {
            for (int i = 1; i < kCursorSlots; ++i) {
                IndexCursor* c = cx.cursors[i].get();
                if (c && c->leaf == p && c->entry >= kept) {
                    c->leaf = q;
                    c->entry -= kept;
                }
            }
        }
        // Built now because P is about to be reused for the parent.
        BuildSeparator(cx, P + lastKept, q, separator);
        // The new page before the page that points to it.
        status = WritePage(cx, Q, q);
        if (status == kOk) status = WritePage(cx, P, p);
        if (status != kOk) return status;
        // The neighbour's left link is updated last. Until then it still names p, and StepBackward
        // finds the new page by walking right from there.
        if (oldRight != -1) {
            std::uint8_t* R = gPageC.data;
            status = ReadPage(cx, oldRight, nullptr, R);
            if (status != kOk) return status;
            PageFields::SetLeft(R, q, cx.be);
            status = WritePage(cx, R, oldRight);
            if (status != kOk) return status;
        }
        split = true;
        // The parent from the path, or a new root.
        if (p == root || level + 1 >= height) {
            std::int32_t r = -1;
            status = AllocatePage(cx, &r);
            if (status != kOk) return status;
            // P becomes the new root. Levels start at 0, so the old height is the new root's
            // level: a tree of height 2 gets a root on level 2. Its first child is the old root p,
            // and its one separator leads to q.
            InitEmptyPage(P, height, cx.be);
            PageFields::SetFirstChild(P, p, cx.be);
            InsertBytes(P, 0, separator, cx.be);
            p = r;
            newRoot = true;
            newRootPage = r;
            height += 1;
            root = r;
            continue;
        }
        // The path comes from the last full descent for this table. It may name a neighbour of the
        // true parent, so the page is searched for p before it is used.
        std::int32_t parent = cx.op.path[level + 1];
        status = ReadPage(cx, parent, nullptr, P);
        if (status != kOk) return kInconsistent;
        int place = SeparatorPlace(cx, P, p);
        // A parent reached by moving right may not be the one that holds p.
        for (int hop = 0; place < 0 && hop < 8; ++hop) {
            const std::int32_t right = PageFields::Right(P, cx.be);
            if (right < 0) break;
            status = ReadPage(cx, right, nullptr, P);
            if (status != kOk) return kInconsistent;
            parent = right;
            place = SeparatorPlace(cx, P, p);
        }
        // A page whose parent never learned of it (a split cut short): the
        // separator goes after the page to its left that the parent knows.
        if (place < 0) {
            status = ReadPage(cx, cx.op.path[level + 1], nullptr, P);
            if (status != kOk) return kInconsistent;
            parent = cx.op.path[level + 1];
            std::int32_t probe = p;
            for (int hop = 0; place < 0 && hop < 8; ++hop) {
                const std::uint8_t* page = nullptr;
                if (ReadPage(cx, probe, &page) != kOk) break;
                // Follows the left links from p until a page the parent knows. The separator goes
                // right after that one, while p itself stays reachable through its neighbour's
                // right link.
                probe = PageFields::Left(page, cx.be);
                if (probe < 0) break;
                place = SeparatorPlace(cx, P, probe);
            }
        }
        // The level is checked too, so that a path gone out of date cannot put a separator into a
        // page of another level.
        if (place < 0 || PageFields::Level(P, cx.be) != level + 1) return kInconsistent;
        InsertBytes(P, place, separator, cx.be);
        p = parent;
    }
    if (!split) {
        // The leaf stays the current leaf, so that the next append needs
        // no descent.
        std::memcpy(L.data, P, kPageSize);
        return StoreLeaf(cx);
    }
    // The page that took the last separator is written after the pages below it.
    status = WritePage(cx, P, p);
    if (status != kOk) return status;
    {
        // The next descent starts afresh: the path above has changed.
        cx.lastLeaf = -1;
        if (newRoot) {
            // The root page is on its way to the disk before the header
            // names it.
            cx.header.SetTree(t, newRootPage, height);
            if (cx.writeLevel >= 1 && cx.writeLevel <= 3) {
                status = WriteDirtyPages(cx);
                if (status != kOk) return status;
            }
        }
        status = HeaderChangedNow(cx);
        if (status != kOk) return status;
    }
    return kOk;
}

// Places one segment of a record. The replace modes remove the old record first and need it to
// exist, while kStoreLockInsert needs it to be absent; either condition failing gives kNotFound.
int InsertEntry(IndexContext& cx, int t, const std::uint8_t* key, std::int32_t position, std::uint8_t segment, const std::uint8_t* piece,
                int pieceLength, int mode)
{
    Target tg;
    tg.table = t;
    tg.key = key;
    tg.position = position;
    tg.segment = segment;
    Landing l;
    int status = Descend(cx, tg, &l);
    if (status != kOk) return kInconsistent;
    std::int32_t leaf = l.insertLeaf;
    int index = l.insertEntry;
    // Only segment 0 is tested. For later segments the record exists already, because its first
    // pieces have just been stored.
    if ((segment & 127) == 0 && (mode == kStoreReplace || mode == kStoreLockInsert || mode == kStoreReplaceLocked)) {
        const bool exists = l.result == kExact;
        if (mode == kStoreLockInsert && exists) return kNotFound;
        if (mode != kStoreLockInsert) {
            if (!exists) return kNotFound;
            status = LoadLeaf(cx, l.leaf);
            if (status != kOk) return status;
            status = RemoveRecordAt(cx, t, l.entry);
            if (status != kOk) return status;
            // The new entry takes the removed record's place, which can lie in a leaf further
            // right than the insert place noted by the descent.
            leaf = l.leaf;
            index = l.entry;
        }
    }
    const int type = cx.KeyType(t);
    const int k = KeyLength(type, key, kMaxKeyLength + 1);
    std::uint8_t e[kMaxEntrySize + 8];
    // The length byte leaves itself out: a 10-byte key with 40 bytes of data gives 56 for an entry
    // of 57 bytes. StoreRecord limits each piece so that key and data together stay within
    // kSegmentRoom.
    e[0] = static_cast<std::uint8_t>(k + 6 + pieceLength);
    e[1] = static_cast<std::uint8_t>(t);
    e[2] = segment;
    Store32(e + 3, static_cast<std::uint32_t>(position), cx.be);
    std::memcpy(e + 7, key, static_cast<std::size_t>(k));
    // The key is swapped inside the entry, after its length was taken in machine order, so the
    // caller's key is not changed.
    SwapKey(type, e + 7, cx.be, cx.segmentLists[t]);
    if (pieceLength > 0) std::memcpy(e + 7 + k, piece, static_cast<std::size_t>(pieceLength));
    // Removing a record that spans leaves can leave a later leaf in the buffer, and SplitPage
    // works on whatever leaf is there.
    status = LoadLeaf(cx, leaf);
    if (status != kOk) return status;
    if (index > CurrentLeaf().count) index = CurrentLeaf().count;
    return SplitPage(cx, t, e, leaf, index);
}

int CheckWritable(IndexContext& cx, int t)
{
    if (!cx.IsOpen()) return kNotOpen;
    if (cx.access == 1) return kReadOnly;
    if (t < 1 || t > kMaxTable) return kBadArgument;
    return kOk;
}

}  // namespace

// Takes a page from the free chain, or the next unused number when the chain is empty: with 12
// pages in use it returns 12 and the count becomes 13. The caller must fill the page, as its
// contents are not cleared here.
int AllocatePage(IndexContext& cx, std::int32_t* page)
{
    std::int32_t n = -1;
    if (cx.header.firstFree == -1) {
        n = cx.header.pagesUsed;
        if (n < 0 || n == INT32_MAX) return kSeekFailed;
        ++cx.header.pagesUsed;
    } else {
        n = cx.header.firstFree;
        const std::uint8_t* free = nullptr;
        if (n < 0 || ReadPage(cx, n, &free) != kOk) return kSeekFailed;
        // Free pages are chained through their right links, so the link is read before the page
        // gets its new use.
        cx.header.firstFree = PageFields::Right(free, cx.be);
    }
    if (n >= cx.header.pagesUsed) return kPageBeyondUsed;
    *page = n;
    return HeaderChangedNow(cx);
}

int ExtendFile(IndexContext& cx)
{
    std::int32_t root = 0;
    std::int32_t height = 1;
    cx.header.TreeOf(cx.op.table >= 1 ? cx.op.table : 1, &root, &height);
    // A split can need one new page on each level and one more for a new root, which makes height
    // + 1.
    if (cx.header.pagesInFile - cx.header.pagesUsed >= height + 1) return kOk;
    // With height 2, 10 pages used and 11 in the file, 2 are missing; the file then holds 13 and
    // the reserve is 3. Smaller needs are raised to extendStep.
    int missing = height + cx.header.pagesUsed - cx.header.pagesInFile + 1;
    if (missing < cx.extendStep) missing = cx.extendStep;
    static const std::uint8_t zeros[kPageSize * 10] = {};
    for (int done = 0; done < missing;) {
        const int n = (missing - done) < 10 ? (missing - done) : 10;
        std::uint32_t wrote = 0;
        const std::uint32_t bytes = static_cast<std::uint32_t>(n * kPageSize);
        if (!lwp::WriteFileAt(cx.file, static_cast<std::uint64_t>(PageOffset(cx.header.pagesInFile)), zeros, bytes, &wrote) ||
            wrote != bytes)
            return kWriteFailed;
        // Counted only after the chunk was written in full, so the next chunk's offset and the
        // page count follow what the file really holds.
        cx.header.pagesInFile += n;
        done += n;
    }
    cx.fileGrown = true;
    cx.headerChanged = true;
    // The added pages are flushed before the header that counts them is written.
    if (!cx.Shared() && cx.writeLevel >= 1 && cx.writeLevel <= 3) {
        if (!lwp::FlushFileBuffers(cx.file)) return kWriteFailed;
        return WriteHeader(cx);
    }
    return kOk;
}

// Cuts a record into segments that each repeat the key and position, so each one sorts directly
// after the one before. An empty record still gets one segment.
int StoreRecord(IndexContext& cx, int t, const std::uint8_t* key, std::int32_t position, const std::uint8_t* data, int length, int mode)
{
    int status = CheckWritable(cx, t);
    if (status != kOk) return status;
    if (!key || length < 0 || (length > 0 && !data)) return kBadArgument;
    status = BeginUpdate(cx);
    if (status != kOk) return status;
    const int k = KeyLength(cx.KeyType(t), key, kMaxKeyLength + 1);
    const int room = kSegmentRoom - k;
    // The room is tested before it is used as a divisor, so the order of these conditions matters.
    // The update is already open, which is why errors from here on leave through EndUpdate.
    if (k > kMaxKeyLength || k < 0 || room <= 0 || (length + room - 1) / room > kMaxSegments) return EndUpdate(cx, kBadArgument);
    if (mode != kStoreReplaceLocked && ReleaseRecordLockBefore(cx, t) != kOk) return EndUpdate(cx, kUnlockBefore);
    cx.op.table = t;
    const int segments = length == 0 ? 1 : (length + room - 1) / room;
    int stored = 0;
    for (int n = 0; n < segments; ++n) {
        const int from = n * room;
        const int piece = length - from < room ? length - from : room;
        std::uint8_t seg = static_cast<std::uint8_t>(n);
        // With room for 100 bytes, 250 bytes become pieces of 100, 100 and 50 with segment bytes
        // 0, 1 and 0x82. Readers find the end of the record by the high bit.
        if (n == segments - 1) seg |= 0x80;
        // The mode applies to the first piece alone; in a replacing mode a later piece would
        // otherwise look for an old record again.
        status = InsertEntry(cx, t, key, position, seg, data ? data + from : nullptr, piece > 0 ? piece : 0, n == 0 ? mode : kStoreInsert);
        if (status != kOk) break;
        ++stored;
    }
    // The cursor ends on the record's first segment.
    if (stored > 1) {
        IndexCursor* c = cx.Cursor(t);
        // Each insert leaves the cursor on its own segment, so one step back per additional
        // segment returns to the first.
        for (int n = 1; c && n < stored; ++n) {
            const std::uint8_t* e = nullptr;
            if (StepBackward(cx, *c, t, &e) != kOk) break;
        }
    }
    // Takes the partly written record out again. The write error is still what the caller sees,
    // unless the removal fails for a reason of its own.
    if (status == kWriteFailed && stored > 0) {
        const int removed = DeleteRecord(cx, t, key, position);
        if (removed != kOk && removed != kNotFound) status = removed;
    }
    return EndUpdate(cx, status);
}

int InsertRecord(IndexContext& cx, int t, const std::uint8_t* key, std::int32_t position, const std::uint8_t* data, int length)
{
    int status = CheckWritable(cx, t);
    if (status != kOk) return status;
    if (!key) return kBadArgument;
    status = BeginUpdate(cx);
    if (status != kOk) return status;
    // The key may be in the table under any position, including those that
    // sort before 0: look for the key alone.
    if (BeginRead(cx) != kOk) return EndUpdate(cx, kLockFailed);
    // The read was opened inside the update, so it is closed first.
    if (ReleaseRecordLockBefore(cx, t) != kOk) return EndUpdate(cx, EndRead(cx, kUnlockBefore));
    Target tg;
    tg.table = t;
    tg.key = key;
    // Ignoring the position makes the key unique in the table: a match under any position is
    // refused with kNotFound. The outer update stays open from this test to the store.
    tg.keyOnly = true;
    Landing l;
    status = EndRead(cx, Descend(cx, tg, &l));
    if (status == kOk && (l.result == kExact || l.result == kOtherPosition)) status = kNotFound;
    if (status == kOk) status = StoreRecord(cx, t, key, position, data, length, kStoreInsert);
    return EndUpdate(cx, status);
}

int ReplaceRecord(IndexContext& cx, int t, const std::uint8_t* key, std::int32_t position, const std::uint8_t* data, int length)
{
    int status = CheckWritable(cx, t);
    if (status != kOk) return status;
    status = BeginUpdate(cx);
    if (status != kOk) return status;
    // Without sharing there is no record lock to take, and the store itself reports a missing
    // record.
    if (!cx.Shared()) {
        status = StoreRecord(cx, t, key, position, data, length, kStoreReplace);
        return EndUpdate(cx, status);
    }
    status = FindKey(cx, t, key, position, nullptr, 0);
    if (status != kExact) return EndUpdate(cx, status == kOk || status > 0 ? kNotFound : status);
    status = LockRecord(cx, t);
    if (status == kOk) {
        IndexCursor* c = cx.Cursor(t);
        std::uint8_t lockedKey[kMaxKeyBuffer];
        // The store moves the cursor and overwrites its key, so the key and position of the locked
        // record are copied first.
        std::memcpy(lockedKey, c->key, sizeof lockedKey);
        const std::int32_t lockedPosition = c->position;
        if (cx.recordLock[t] != 'L') status = kNotLockedForChange;
        else status = StoreRecord(cx, t, lockedKey, lockedPosition, data, length, kStoreReplaceLocked);
        // The lock is released whether or not the store worked, and the store's error takes
        // precedence. The locked mode keeps StoreRecord from releasing it earlier.
        const int unlock = UnlockRecord(cx, t);
        if (status == kOk) status = unlock;
    }
    return EndUpdate(cx, status);
}

int DeleteRecord(IndexContext& cx, int t, const std::uint8_t* key, std::int32_t position)
{
    int status = CheckWritable(cx, t);
    if (status != kOk) return status;
    if (!key) return kBadArgument;
    if (BeginUpdate(cx) != kOk) return kLockFailed;
    // A shared file needs a look at other clients' locks before the record goes. The cursor must
    // stand on the record for that test, so it is found first with length 0. Work on the lock
    // table itself skips this.
    if (cx.Shared() && !cx.lockTableWork && t != kLockTable) {
        status = FindKey(cx, t, key, position, nullptr, 0);
        if (status != kExact) return EndUpdate(cx, status > 0 ? kNotFound : status);
        if (TestRecordLock(cx, t) == kLockedByOther) return EndUpdate(cx, kLockedByOther);
    }
    if (ReleaseRecordLockBefore(cx, t) != kOk) return EndUpdate(cx, kUnlockBefore);
    Target tg;
    tg.table = t;
    tg.key = key;
    tg.position = position;
    Landing l;
    status = Descend(cx, tg, &l);
    if (status != kOk) return EndUpdate(cx, status);
    if (l.result != kExact) return EndUpdate(cx, kNotFound);
    // RemoveRecordAt works on the leaf buffer, so the landing leaf has to be the one loaded there.
    status = LoadLeaf(cx, l.leaf);
    if (status == kOk) status = RemoveRecordAt(cx, t, l.entry);
    return EndUpdate(cx, status);
}

// Deletes the record under the cursor. A second call without a move in between returns kNotFound,
// because the first one marked the cursor as deleted.
int DeleteCurrent(IndexContext& cx, int t)
{
    int status = CheckWritable(cx, t);
    if (status != kOk) return status;
    if (cx.Shared() && cx.recordLock[t] != 'L' && t != 16 && t != 18 && t != kLockTable) return kNotLockedForChange;
    IndexCursor* c = cx.Cursor(t);
    if (!c) return kNoMemory;
    if (c->leaf < 0 || c->entryTable != t || c->deleted || c->entry < 0) return kNotFound;
    status = BeginUpdate(cx);
    if (status != kOk) return status;
    const LeafBuffer& L = CurrentLeaf();
    const bool elsewhere = !(L.owner == &cx && L.file == cx.file && L.page == c->leaf);
    // The stored index is used only while the buffer still holds the cursor's leaf and the cursor
    // is not stale. Otherwise the entry may have moved, and the index could name a different
    // record.
    if ((cx.Shared() && c->stale && t != kLockTable) || elsewhere) {
        // Find the record again by its key and position.
        std::uint8_t key[kMaxKeyBuffer];
        // A copy is needed because the descent writes the cursor's key while the target still
        // refers to it.
        std::memcpy(key, c->key, sizeof key);
        Target tg;
        tg.table = t;
        tg.key = key;
        tg.position = c->position;
        Landing l;
        status = Descend(cx, tg, &l);
        if (status == kOk && l.result != kExact) status = kNotFound;
        if (status == kOk) status = LoadLeaf(cx, l.leaf);
        if (status == kOk) status = RemoveRecordAt(cx, t, l.entry);
        return EndUpdate(cx, status);
    }
    status = LoadLeaf(cx, c->leaf);
    if (status == kOk && c->entry >= CurrentLeaf().count) status = kNotFound;
    if (status == kOk) status = RemoveRecordAt(cx, t, c->entry);
    return EndUpdate(cx, status);
}

// Hands out the header's current value and then raises it, inside an update: with 7 stored, the
// caller gets 7 and the header keeps 8. The number is set before the header change is confirmed,
// so it counts only when kOk is returned.
int NextNumber(IndexContext& cx, std::int32_t* number)
{
    if (!cx.IsOpen()) return kNotOpen;
    if (cx.access == 1) return kReadOnly;
    int status = BeginUpdate(cx);
    if (status != kOk) return status;
    *number = cx.header.nextNumber;
    ++cx.header.nextNumber;
    status = HeaderChangedNow(cx);
    return EndUpdate(cx, status);
}

}  // namespace keyindex
