// The reading half of the engine: entry order, the descent, cursors and
// the positioned reads.
#include <climits>
#include <cstring>

#include "IndexEngine.h"

namespace keyindex {

namespace {

// Reduces a comparison result to -1, 0 or 1, so that results of different size can be stored and
// tested alike.
int SignOf(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

// Two verdicts on one entry against a target, each negative when the entry sorts below it. The
// first stops at table and key, the second goes on through position and segment number, so a
// caller can tell the same key under another position from a different key.
struct Compared {
    int key = 0;
    int full = 0;
};

// Orders an entry by table, then key, then position, then the low seven bits of the segment byte.
// The binary searches rely on the pages being kept in this same order. A problem with a key is
// reported through the flag, not through the result.
Compared CompareEntry(const IndexContext& cx, const std::uint8_t* e, const Target& tg, bool* invalid)
{
    Compared r;
    const int et = EntryTable(e);
    if (et != tg.table) {
        r.key = r.full = et > tg.table ? 1 : -1;
        return r;
    }
    // A bias replaces the key comparison inside the target's table. With -1 each entry of the
    // table counts as above the target, so the lower bound is the table's first entry; with 1 each
    // counts as below, so it is the place just after the last one. The target's key is not looked
    // at.
    if (tg.bias != 0) {
        r.key = r.full = tg.bias < 0 ? 1 : -1;
        return r;
    }
    r.key = SignOf(CompareKeys(cx.KeyType(tg.table), e + 7, tg.key, cx.be, cx.segmentLists[tg.table], invalid));
    // For a key-only target an equal key makes the full result 0 as well, so the lower bound is
    // the first entry with that key, whatever its position.
    if (r.key != 0 || tg.keyOnly) {
        r.full = r.key;
        return r;
    }
    // The subtraction is done unsigned, where wrapping is defined, and the sign is read
    // afterwards: entry position 5 against target 7 gives -2, so the entry sorts first.
    const std::int32_t diff = static_cast<std::int32_t>(static_cast<std::uint32_t>(EntryPosition(e, cx.be)) -
                                                        static_cast<std::uint32_t>(tg.position));
    // The high bit marks the last segment of a record and takes no part in the order, so 0x82
    // sorts as segment 2.
    if (diff != 0) r.full = diff < 0 ? -1 : 1;
    else r.full = SignOf((EntrySegment(e) & 127) - (tg.segment & 127));
    return r;
}

// First entry index whose full comparison is not below the target.
int LowerBound(const IndexContext& cx, const std::uint8_t* page, const std::uint16_t* offsets, int count, const Target& tg, bool* invalid)
{
    int lo = 0;
    int hi = count;
    // Entries before lo are known to lie below the target, entries from hi on are known not to.
    // With keys 10, 20, 30, 40 and target 30, mid 2 gives hi = 2, mid 1 gives lo = 2, and 2 is
    // returned. The result is count when all entries lie below, and 0 for an empty page.
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (CompareEntry(cx, page + offsets[mid], tg, invalid).full < 0) lo = mid + 1;
        else hi = mid;
    }
    return lo;
}

// A page missing from the cache must stay recognisable, because RunRead answers it with a normal
// read; other page errors are folded into one.
int PageFailure(int status) { return status == kNotCached ? kNotCached : kInconsistent; }

}  // namespace

// Checks a page while locating its entries. The count is handed out only when the whole page has
// passed, so after a failure the caller must not use the offsets, some of which may already be
// filled in.
int PageOffsets(const IndexContext& cx, const std::uint8_t* page, std::uint16_t* offsets, int* count)
{
    const int level = PageFields::Level(page, cx.be);
    const int n = PageFields::Count(page, cx.be);
    if (level < 0 || level >= kMaxLevels || n < 0 || n > kMaxPageEntries) return kInconsistent;
    int off = kPageHeaderSize;
    for (int i = 0; i < n; ++i) {
        if (off >= kPageSize) return kInconsistent;
        const int L = page[off];
        // The length byte does not count itself. Six bytes are the least it can cover: one for the
        // table, one for the segment and four for the position.
        if (L < 6 || off + L + 1 > kPageSize) return kInconsistent;
        const int t = page[off + 1];
        if (t < 1 || t > kMaxTable) return kInconsistent;
        // On a leaf the bytes after the fixed fields are key and data together. On a higher level
        // the last four are the child page, and the key must fill the remainder exactly.
        const int room = level == 0 ? L - 6 : L - 10;
        if (room < 0) return kInconsistent;
        const int k = KeyLength(cx.KeyType(t), page + off + 7, room);
        if (k > room || (level > 0 && k != room)) return kInconsistent;
        offsets[i] = static_cast<std::uint16_t>(off);
        off += L + 1;
    }
    // The stored free count must agree with the entries walked: entries of 20 and 30 bytes leave
    // kPageRoom - 50. Code that adds or removes an entry therefore has to adjust the count too, or
    // the page is refused from then on.
    if (PageFields::Free(page, cx.be) != kPageRoom - (off - kPageHeaderSize)) return kInconsistent;
    *count = n;
    return kOk;
}

// The limit passed covers all bytes after the fixed fields, which on a leaf include the record
// data. The data length follows from the result: a length byte of 30 with a 10-byte key leaves 30
// - 6 - 10 = 14 bytes of data.
int EntryKeyLength(const IndexContext& cx, const std::uint8_t* e) { return KeyLength(cx.KeyType(EntryTable(e)), e + 7, e[0] - 6); }

// Copies an entry's key into a buffer of kMaxKeyBuffer bytes and fills the rest with zeros. The
// length is measured on the page's own bytes before the swap, and the swap works on the copy, so
// the page is left as it was. A key too long for the buffer yields an empty first byte.
void TakeKey(const IndexContext& cx, const std::uint8_t* e, std::uint8_t* out)
{
    const int k = EntryKeyLength(cx, e);
    if (k > kMaxKeyBuffer) {
        out[0] = 0;
        return;
    }
    std::memcpy(out, e + 7, static_cast<std::size_t>(k));
    if (k < kMaxKeyBuffer) std::memset(out + k, 0, static_cast<std::size_t>(kMaxKeyBuffer - k));
    const int t = EntryTable(e);
    SwapKey(cx.KeyType(t), out, cx.be, cx.segmentLists[t]);
}

// The cursor keeps its own copy of key and position beside leaf and index, so that a stale cursor
// can be found again by value. The entry may belong to another table than the cursor does; callers
// compare entryTable to notice this.
void SetCursorOnEntry(IndexContext& cx, IndexCursor& c, const std::uint8_t* e, std::int32_t leaf, int index)
{
    c.leaf = leaf;
    c.entry = index;
    c.entryTable = EntryTable(e);
    TakeKey(cx, e, c.key);
    c.position = EntryPosition(e, cx.be);
    c.segmentByte = EntrySegment(e);
    c.deleted = false;
    c.stale = false;
}

void ClearOperation(IndexContext& cx)
{
    cx.op.totalLength = 0;
    cx.op.returnedLength = 0;
    cx.op.position = 0;
    cx.op.status = kNotFound;
    std::memset(cx.scratch, 0, sizeof cx.scratch);
}

// Finds the first entry not below the target, puts the table's cursor there and reports how close
// it came. It also notes where a new entry would go, which can be an earlier leaf than the one the
// cursor lands on. The status says whether the search worked; the landing's result says what it
// found.
int Descend(IndexContext& cx, const Target& tg, Landing* out)
{
    std::int32_t root = 0;
    std::int32_t height = 0;
    if (tg.table < 1 || tg.table > kMaxTable || !cx.header.TreeOf(tg.table, &root, &height)) return kInconsistent;
    if (height < 1 || height > kMaxLevels) return kInconsistent;
    IndexCursor* c = cx.Cursor(tg.table);
    if (!c) return kNoMemory;
    bool invalid = false;
    // This refers to the shared leaf buffer, not a copy: each later leaf load changes what L
    // shows, and pointers into the previous leaf go stale.
    LeafBuffer& L = CurrentLeaf();
    int idx = 0;
    bool fast = false;
    // The descent is skipped when the buffer still holds the leaf of this context's last descent,
    // for the same table, and that leaf has no right neighbour. The page path in cx.op then stays
    // as the earlier descent left it, which SplitPage depends on.
    if (L.owner == &cx && L.file == cx.file && L.page == cx.lastLeaf && cx.lastTable == tg.table && L.count > 0 &&
        PageFields::Right(L.data, cx.be) == -1 && PageFields::Level(L.data, cx.be) == 0) {
        // Only this leaf can hold a target that lies after its first entry.
        fast = CompareEntry(cx, L.data + L.offsets[0], tg, &invalid).full < 0;
    }
    if (fast) {
        idx = LowerBound(cx, L.data, L.offsets, L.count, tg, &invalid);
    } else {
        std::int32_t page = root;
        // Bounds the moves to the right by the number of pages in use, so right links that form a
        // ring end in an error instead of an endless loop.
        const int maxSteps = cx.header.pagesUsed > 0 ? cx.header.pagesUsed : 1;
        // Levels count from 0 at the leaves. With height 3 the loop visits levels 2 and 1; with
        // height 1 it does not run and the root itself is loaded as the leaf.
        for (int level = height - 1; level >= 1; --level) {
            int steps = 0;
            std::int32_t child = -1;
            for (;;) {
                const std::uint8_t* p = nullptr;
                const std::uint16_t* offsets = nullptr;
                int count = 0;
                const int status = ReadPageEntries(cx, page, &p, &offsets, &count);
                if (status != kOk) return PageFailure(status);
                if (PageFields::Level(p, cx.be) != level) return kInconsistent;
                // Written again after each move to the right, so the path names the page really
                // used on this level, where SplitPage starts looking for the parent.
                cx.op.path[level] = page;
                const int lo = LowerBound(cx, p, offsets, count, tg, &invalid);
                const std::int32_t right = PageFields::Right(p, cx.be);
                // A split of a higher page gives the new right page the last kept separator's
                // child as its first child. Past that separator the right neighbour is therefore
                // the page to ask.
                if (lo == count && count > 0 && right != -1) {
                    // Beyond every separator: the entries went to the right neighbour.
                    if (++steps > maxSteps) return kInconsistent;
                    page = right;
                    continue;
                }
                // A separator equals the last entry of the page to its left, so an equal target
                // goes left. With separators 20 and 40, target 20 takes the first child and target
                // 30 the child stored with 20.
                if (lo == 0) {
                    child = PageFields::FirstChild(p, cx.be);
                } else {
                    const std::uint8_t* sep = p + offsets[lo - 1];
                    child = LoadI32(sep + sep[0] - 3, cx.be);
                }
                break;
            }
            page = child;
        }
        const int status = LoadLeaf(cx, page);
        if (status != kOk) return PageFailure(status);
        cx.op.path[0] = page;
        cx.lastLeaf = page;
        cx.lastTable = tg.table;
        idx = LowerBound(cx, L.data, L.offsets, L.count, tg, &invalid);
    }
    // The place for an insert is fixed before any walk to the right. A target past this leaf's
    // last entry still belongs here, because the separators above led to this leaf.
    out->insertLeaf = L.page;
    out->insertEntry = idx;
    // Past the end of the leaf: the lower bound lies in the leaves to the
    // right (skipping empty ones).
    int steps = 0;
    while (idx >= L.count) {
        const std::int32_t right = PageFields::Right(L.data, cx.be);
        if (right < 0) break;
        const int status = LoadLeafStep(cx, right, &steps);
        if (status != kOk) return PageFailure(status);
        idx = LowerBound(cx, L.data, L.offsets, L.count, tg, &invalid);
        if (idx > 0) {
            // Only a split cut short (its parent never learned of this leaf)
            // leaves entries below the target here: the target goes after
            // them, at the end of this leaf when they all lie below it (the
            // next leaf may be another the parent never learned of).
            out->insertLeaf = L.page;
            out->insertEntry = idx;
        }
    }
    // A key that could not be compared properly gives no usable place, so the cursor is left
    // untouched.
    if (invalid) return kNotFound;
    out->leaf = L.page;
    out->entry = idx;
    // Nothing lies at or after the target. The cursor is parked one past the last entry under a
    // higher table number: NextBody takes that as the end, while a backward step still reaches the
    // last entry.
    if (idx >= L.count) {
        c->leaf = L.page;
        c->entry = L.count;
        c->entryTable = tg.table + 1;
        c->deleted = false;
        c->stale = false;
        out->result = kNoEntry;
        return kOk;
    }
    const std::uint8_t* e = L.data + L.offsets[idx];
    SetCursorOnEntry(cx, *c, e, L.page, idx);
    if (EntryTable(e) != tg.table) {
        out->result = kNoEntry;
        return kOk;
    }
    // Key-only searches compare once more with the position included, to tell an exact hit from
    // the same key at another position. A biased target always comes out as kGreaterKey here,
    // since its key verdict is never 0.
    Target exact = tg;
    exact.keyOnly = false;
    const Compared r = CompareEntry(cx, e, exact, &invalid);
    out->result = r.full == 0 ? kExact : (r.key == 0 ? kOtherPosition : kGreaterKey);
    return kOk;
}

// Moves the cursor to the following entry across leaf borders, without regard to its table, which
// the caller must check. The cursor changes only on success or at the end of the chain; other
// failures leave it where it stood.
int StepForward(IndexContext& cx, IndexCursor& c, int t, const std::uint8_t** entryOut)
{
    int status = LoadLeaf(cx, c.leaf);
    if (status != kOk) return status;
    LeafBuffer& L = CurrentLeaf();
    int idx = c.entry + 1;
    if (idx < 0) idx = 0;
    int steps = 0;
    while (idx >= L.count) {
        const std::int32_t right = PageFields::Right(L.data, cx.be);
        if (right < 0) {
            c.leaf = L.page;
            c.entry = L.count;
            c.entryTable = t + 1;
            c.deleted = false;
            return kNotFound;
        }
        status = LoadLeafStep(cx, right, &steps);
        if (status != kOk) return status;
        idx = 0;
    }
    const std::uint8_t* e = L.data + L.offsets[idx];
    SetCursorOnEntry(cx, c, e, L.page, idx);
    *entryOut = e;
    return kOk;
}

int StepBackward(IndexContext& cx, IndexCursor& c, int t, const std::uint8_t** entryOut)
{
    int status = LoadLeaf(cx, c.leaf);
    if (status != kOk) return status;
    LeafBuffer& L = CurrentLeaf();
    // The clamp covers a cursor index beyond the leaf's entries: index 9 on a leaf of 5 becomes 5,
    // and the step lands on entry 4.
    int idx = (c.entry > L.count ? L.count : c.entry) - 1;
    int steps = 0;
    while (idx < 0) {
        const std::int32_t here = L.page;
        std::int32_t left = PageFields::Left(L.data, cx.be);
        if (left < 0) {
            // Parked before the first entry, so that a later forward step computes -1 + 1 and
            // takes entry 0.
            c.leaf = here;
            c.entry = -1;
            c.entryTable = t - 1;
            c.position = -1;
            c.deleted = false;
            return kNotFound;
        }
        // The left link must be answered by a right link; when a split was
        // cut short the page between is found by walking right from it.
        status = LoadLeafStep(cx, left, &steps);
        if (status != kOk) return status;
        // Say A was split into A and N, but the next page B still names A as its left. From A the
        // right link leads to N, whose right link is B, so the walk stops on N. Without it the
        // entries in N would be skipped going backward.
        for (int hop = 0; hop < 8 && PageFields::Right(L.data, cx.be) != here; ++hop) {
            const std::int32_t right = PageFields::Right(L.data, cx.be);
            if (right < 0 || LoadLeaf(cx, right) != kOk) {
                status = LoadLeaf(cx, left);
                if (status != kOk) return status;
                break;
            }
        }
        if (PageFields::Right(L.data, cx.be) != here) {
            status = LoadLeaf(cx, left);
            if (status != kOk) return status;
        }
        // An empty leaf gives -1, and the loop goes on to the next page on the left.
        idx = L.count - 1;
    }
    const std::uint8_t* e = L.data + L.offsets[idx];
    SetCursorOnEntry(cx, c, e, L.page, idx);
    *entryOut = e;
    return kOk;
}

// Joins a record's segments, starting from the entry under the cursor, and puts the cursor back
// afterwards. The leaf buffer is not put back and may hold a later leaf.
int ReadRecordData(IndexContext& cx, int t, std::uint8_t* data, int n)
{
    IndexCursor* c = cx.Cursor(t);
    if (!c) return kNoMemory;
    int status = LoadLeaf(cx, c->leaf);
    if (status != kOk) return status;
    LeafBuffer& L = CurrentLeaf();
    if (c->entry < 0 || c->entry >= L.count) return kNoCurrent;
    const std::uint8_t* e = L.data + L.offsets[c->entry];
    int k = EntryKeyLength(cx, e);
    int len = e[0] - 6 - k;
    std::uint8_t seg = EntrySegment(e);
    cx.op.position = EntryPosition(e, cx.be);
    // A length of 0 asks only for the position. ReplaceRecord and DeleteRecord use this to place
    // the cursor without walking the segments.
    if ((len == 0 && (seg & 0x80)) || n == 0) {
        cx.op.totalLength = 0;
        cx.op.returnedLength = 0;
        cx.op.status = kOk;
        return kOk;
    }
    const IndexCursor saved = *c;
    bool incomplete = (seg & 127) != 0;
    std::int32_t total = 0;
    // Copies what fits but counts everything. With n = 100 and pieces of 80 and 50 bytes it copies
    // 80 and then 20, so totalLength becomes 130 and returnedLength 100. Each piece is copied
    // before the next step, which may replace the leaf it lies in.
    auto take = [&](const std::uint8_t* piece, int pieceLen) {
        if (data && total < n) {
            const int room = n - total;
            std::memcpy(data + total, piece, static_cast<std::size_t>(pieceLen < room ? pieceLen : room));
        }
        total += pieceLen;
    };
    take(e + 7 + k, len);
    int guard = 0;
    while (!(seg & 0x80) && !incomplete) {
        const std::uint8_t* next = nullptr;
        const int step = StepForward(cx, *c, t, &next);
        if (step == kNotCached) {
            *c = saved;
            return kNotCached;
        }
        if (step != kOk || ++guard > kMaxSegments) {
            incomplete = true;
            break;
        }
        // Segments must follow each other without a gap in the same table. After segment 1 only
        // segment 2 is accepted; anything else means the rest of the record is missing.
        if ((EntrySegment(next) & 127) != (seg & 127) + 1 || EntryTable(next) != t) {
            incomplete = true;
            break;
        }
        seg = EntrySegment(next);
        k = EntryKeyLength(cx, next);
        take(next + 7 + k, next[0] - 6 - k);
    }
    *c = saved;
    cx.op.totalLength = total;
    cx.op.returnedLength = total <= n ? total : n;
    cx.op.status = incomplete ? kIncomplete : kOk;
    return incomplete ? kIncomplete : kOk;
}

namespace {

// The opening checks of every positioned read.
int BeginPositioned(IndexContext& cx, int t, bool bracket)
{
    if (!cx.IsOpen()) return kNotOpen;
    if (t < 1 || t > kMaxTable) return kBadArgument;
    // With bracket set, a kOk return leaves the read open and the caller must end it; on failure
    // it is already closed. RunRead passes false and opens its read later.
    if (bracket && BeginRead(cx) != kOk) return kLockFailed;
    if (ReleaseRecordLockBefore(cx, t) != kOk) {
        if (bracket) EndRead(cx, kOk);
        return kUnlockBefore;
    }
    return kOk;
}

int ReadLanding(IndexContext& cx, int t, const Landing& l, std::uint8_t* data, int length)
{
    if (l.result == kNoEntry) {
        ClearOperation(cx);
        return kNotFound;
    }
    const int status = ReadRecordData(cx, t, data, length);
    return status != kOk ? status : l.result;
}

int FindKeyBody(IndexContext& cx, int t, const std::uint8_t* key, std::int32_t position, std::uint8_t* data, int length)
{
    Target tg;
    tg.table = t;
    tg.key = key;
    tg.position = position;
    Landing l;
    const int status = Descend(cx, tg, &l);
    if (status != kOk) {
        // When a page was not cached the same search runs again, so the operation's results are
        // left for that second run.
        if (status != kNotCached) ClearOperation(cx);
        return status;
    }
    return ReadLanding(cx, t, l, data, length);
}

// Adds one to a fixed-width key value stored unaligned at `key`; the
// narrow integer kinds wrap as their type does.
template <typename T> void AddOneInPlace(std::uint8_t* key)
{
    T v;
    std::memcpy(&v, key, sizeof v);
    v = static_cast<T>(v + T(1));
    std::memcpy(key, &v, sizeof v);
}

// One key after another: the smallest key above the given one, in this
// machine's order.
void SuccessorKey(const IndexContext& cx, int t, std::uint8_t* key, std::int32_t* position)
{
    const int type = cx.KeyType(t);
    *position = 0;
    switch (type) {
    case 0:
    case 1: {
        // The search stops two bytes short of the buffer, leaving room for the added byte and the
        // terminator. The key "ab" becomes "ab" followed by a byte 1, the closest string above it.
        const std::size_t n = strnlen(reinterpret_cast<char*>(key), kMaxKeyBuffer - 2);
        key[n] = 1;
        key[n + 1] = 0;
        break;
    }
    case 2:
    case 16:
    case 17:
    case 18:
    case 19:
    case 20:
        // The first byte is the length. Adding a zero byte gives the next longer value: length 3
        // becomes 4 with key[4] = 0. A key that fills the buffer is left unchanged.
        if (key[0] < kMaxKeyBuffer - 2) {
            key[key[0] + 1] = 0;
            ++key[0];
        }
        break;
    case 3:
    case 5: {
        std::int32_t v;
        std::memcpy(&v, key, 4);
        if (v != INT32_MAX) ++v;
        std::memcpy(key, &v, 4);
        break;
    }
    case 4: AddOneInPlace<std::int16_t>(key); break;
    case 10: AddOneInPlace<std::uint16_t>(key); break;
    case 6: AddOneInPlace<float>(key); break;
    case 7: AddOneInPlace<double>(key); break;
    default: break;  // 9 stays; a compound key's last part is not worked out here
    }
}

int NextBody(IndexContext& cx, int t, std::uint8_t* data, int length)
{
    IndexCursor* c = cx.Cursor(t);
    if (!c) return kNoMemory;
    if (cx.Shared() && c->stale && c->leaf >= 0) {
        std::uint8_t key[kMaxKeyBuffer];
        // Descend overwrites the cursor's key, so the target must point at a copy.
        std::memcpy(key, c->key, sizeof key);
        const std::int32_t oldPosition = c->position;
        Target tg;
        tg.table = t;
        tg.key = key;
        // The search starts one position after the old record, which passes over all its segments
        // and works even if that record is gone. At the largest position adding one would
        // overflow, so the next key is tried instead.
        if (c->position == INT32_MAX) SuccessorKey(cx, t, key, &tg.position);
        else tg.position = c->position + 1;
        Landing l;
        int status = Descend(cx, tg, &l);
        if (status == kOk) status = ReadLanding(cx, t, l, data, length);
        if (status >= 0 && status <= kGreaterKey) status = kOk;
        if (status != kOk && status != kNotCached) {
            std::memcpy(c->key, key, sizeof key);
            c->position = oldPosition;
        }
        c->stale = false;
        return status;
    }
    if (c->leaf < 0 && c->entryTable == -1) {
        // Never positioned: the first record of the table.
        Target tg;
        tg.table = t;
        tg.key = c->key;
        tg.bias = -1;
        Landing l;
        const int status = Descend(cx, tg, &l);
        if (status != kOk) return status;
        const int read = ReadLanding(cx, t, l, data, length);
        return read > 0 ? kOk : read;
    }
    if (c->entryTable > t) {
        ClearOperation(cx);
        return kNotFound;
    }
    // The entry the cursor stands on, unless it was deleted from under it.
    int previous = -1;
    // A deleted cursor stands before the removed record's place, so there are no segments left to
    // skip and the next entry is taken directly.
    if (!c->deleted && c->entry >= 0) {
        const int status = LoadLeaf(cx, c->leaf);
        if (status != kOk) return status;
        const LeafBuffer& L = CurrentLeaf();
        if (c->entry < L.count) previous = EntrySegment(L.data + L.offsets[c->entry]);
    }
    const std::uint8_t* e = nullptr;
    for (int guard = 0;; ++guard) {
        const int status = StepForward(cx, *c, t, &e);
        if (status != kOk) {
            ClearOperation(cx);
            return status;
        }
        const int seg = EntrySegment(e);
        // Skips the rest of the current record. From segment 0 of a record stored as 0, 1, 0x82 it
        // passes 1 and 0x82; the high bit then ends the skipping and the following entry is the
        // next record.
        if (previous >= 0 && !(previous & 0x80) && (seg & 127) > (previous & 127) && guard < kMaxSegments) {
            previous = seg;
            continue;
        }
        break;
    }
    if (EntryTable(e) != t) {
        ClearOperation(cx);
        return kNotFound;
    }
    const int status = ReadRecordData(cx, t, data, length);
    return status;
}

int PreviousSteps(IndexContext& cx, IndexCursor& c, int t, std::uint8_t* data, int length)
{
    const std::uint8_t* e = nullptr;
    bool have = false;
    // After a deletion the cursor already stands on the entry before the removed record. That
    // entry is examined as it is, since stepping first would miss it.
    if (c.deleted && c.entry >= 0) {
        const int status = LoadLeaf(cx, c.leaf);
        if (status != kOk) return status;
        const LeafBuffer& L = CurrentLeaf();
        if (c.entry < L.count) {
            e = L.data + L.offsets[c.entry];
            SetCursorOnEntry(cx, c, e, L.page, c.entry);
            have = true;
        }
    }
    for (int guard = 0; guard <= kMaxSegments + 1; ++guard) {
        if (!have) {
            const int status = StepBackward(cx, c, t, &e);
            if (status != kOk) {
                c.position = -1;
                ClearOperation(cx);
                return status;
            }
        }
        have = false;
        if (EntryTable(e) != t) {
            // Stepped off the start of the table.
            c.position = -1;
            ClearOperation(cx);
            return kNotFound;
        }
        // Going backward meets a record's last segment first, so stepping goes on until number 0.
        // A record in one piece is stored as 0x80 and stops at once.
        if ((EntrySegment(e) & 127) == 0) return ReadRecordData(cx, t, data, length);
    }
    ClearOperation(cx);
    return kIncomplete;
}

int LastBody(IndexContext& cx, int t, std::uint8_t* data, int length)
{
    IndexCursor* c = cx.Cursor(t);
    if (!c) return kNoMemory;
    Target tg;
    tg.table = t;
    tg.key = c->key;
    // Lands just past the table's last entry; the backward steps then find the start of the last
    // record.
    tg.bias = 1;
    Landing l;
    const int status = Descend(cx, tg, &l);
    if (status != kOk) return status;
    c->deleted = false;
    return PreviousSteps(cx, *c, t, data, length);
}

int PreviousBody(IndexContext& cx, int t, std::uint8_t* data, int length)
{
    IndexCursor* c = cx.Cursor(t);
    if (!c) return kNoMemory;
    if (cx.Shared() && c->stale && c->leaf >= 0) {
        std::uint8_t key[kMaxKeyBuffer];
        std::memcpy(key, c->key, sizeof key);
        Target tg;
        tg.table = t;
        tg.key = key;
        // If the old record is gone, this lands on the one that follows it, and stepping back
        // still gives the right predecessor.
        tg.position = c->position;
        Landing l;
        const int status = Descend(cx, tg, &l);
        if (status != kOk) return status;
        c->deleted = false;
        c->stale = false;
    } else if (c->leaf < 0 && c->entryTable == -1) {
        return LastBody(cx, t, data, length);
    }
    if (c->entryTable < t) {
        c->position = -1;
        ClearOperation(cx);
        return kNotFound;
    }
    return PreviousSteps(cx, *c, t, data, length);
}

// Runs a read; a read-only client with read-ahead first tries the pages
// it has cached, then reads the normal way, prefetching in the direction
// of the scan.
template <typename Body> int RunRead(IndexContext& cx, int t, int direction, Body body)
{
    int status = BeginPositioned(cx, t, false);
    if (status != kOk) return status;
    // The cached attempt runs outside BeginRead, so it is limited to a table without a record lock
    // and to times when no read or update is open.
    if (cx.readAhead && cx.recordLock[t] == 'U' && cx.readNest == 0 && cx.updateDepth == 0) {
        IndexCursor* c = cx.Cursor(t);
        if (!c) return kNoMemory;
        // Another client's change must be noticed before the cached pages
        // (and the current leaf) are trusted.
        if (cx.Shared() && CheckForChange(cx) != kOk) return kLockFailed;
        // The attempt may move the cursor before it meets a page that is not cached. The normal
        // read must start from the original place, or it would skip entries.
        const IndexCursor saved = *c;
        cx.cacheOnly = true;
        status = body();
        cx.cacheOnly = false;
        if (status != kNotCached) return status;
        *c = saved;
        // The sign gives the direction: a count of 8 becomes -8 for FindPrevious, and 0 for
        // FindKey, which prefetches nothing. It is reset after the read so that later reads are
        // not affected.
        cx.readAheadSteps = direction * cx.readAheadCount;
    }
    if (BeginRead(cx) != kOk) {
        cx.readAheadSteps = 0;
        return kLockFailed;
    }
    status = body();
    cx.readAheadSteps = 0;
    return EndRead(cx, status);
}

}  // namespace

// Returns kExact for a hit, another positive result when the cursor landed on a later entry, and
// kNotFound when the table has none.
int FindKey(IndexContext& cx, int t, const std::uint8_t* key, std::int32_t position, std::uint8_t* data, int length)
{
    if (!key) return kBadArgument;
    return RunRead(cx, t, 0, [&] { return FindKeyBody(cx, t, key, position, data, length); });
}

int FindFirst(IndexContext& cx, int t, std::uint8_t* data, int length)
{
    int status = BeginPositioned(cx, t, true);
    if (status != kOk) return status;
    IndexCursor* c = cx.Cursor(t);
    // Once BeginPositioned has opened the read, each way out has to pass through EndRead.
    if (!c) return EndRead(cx, kNoMemory);
    Target tg;
    tg.table = t;
    tg.key = c->key;
    tg.bias = -1;
    Landing l;
    status = Descend(cx, tg, &l);
    if (status == kOk) {
        status = ReadLanding(cx, t, l, data, length);
        if (status > 0) status = kOk;
    } else {
        ClearOperation(cx);
    }
    return EndRead(cx, status);
}

int FindLast(IndexContext& cx, int t, std::uint8_t* data, int length)
{
    int status = BeginPositioned(cx, t, true);
    if (status != kOk) return status;
    status = LastBody(cx, t, data, length);
    return EndRead(cx, status);
}

int FindNext(IndexContext& cx, int t, std::uint8_t* data, int length)
{
    return RunRead(cx, t, 1, [&] { return NextBody(cx, t, data, length); });
}

int FindPrevious(IndexContext& cx, int t, std::uint8_t* data, int length)
{
    return RunRead(cx, t, -1, [&] { return PreviousBody(cx, t, data, length); });
}

}  // namespace keyindex
