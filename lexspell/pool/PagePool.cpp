/*
 * Caches file pages in a ring of slots linked by index, and searches a separate block of sorted
 * entries by bisection. GetPage looks round the ring from the current slot; on a miss it takes the
 * slot FindVictim picks, fills it from the PageFile or with zeros, and moves it to the front.
 * Walking backwards from the current slot therefore meets the least recently used page first.
 * Changed pages reach their file through WriteBack, when a slot is reused or on a flush. WordCache
 * shares nothing with the pool, and finds words only after Fill has loaded it.
 */
#include "lexspell/pool/PagePool.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>

#include "lexspell/charset/Errors.h"

namespace lexspell {

StdioPageFile::~StdioPageFile()
{
    if (f_) std::fclose(f_);
}

bool StdioPageFile::ReadPage(int32_t page, uint8_t* buffer) { return ReadAt(static_cast<long>(page) * kPageSize, buffer, kPageSize); }

bool StdioPageFile::WritePage(int32_t page, const uint8_t* buffer)
{
    // Page 3 starts at byte 3072. The seek is needed even for consecutive pages, because C wants a
    // repositioning between a read and a write on the same stream.
    if (!writable_ || std::fseek(f_, static_cast<long>(page) * kPageSize, SEEK_SET) != 0) return false;
    return std::fwrite(buffer, 1, kPageSize, f_) == static_cast<size_t>(kPageSize);
}

bool StdioPageFile::Flush() { return std::fflush(f_) == 0; }

bool StdioPageFile::ReadAt(long at, uint8_t* out, size_t n) { return std::fseek(f_, at, SEEK_SET) == 0 && std::fread(out, 1, n, f_) == n; }

long StdioPageFile::Size()
{
    if (std::fseek(f_, 0, SEEK_END) != 0) return -1;
    return std::ftell(f_);
}

bool ReadFileFrom(const std::string& path, long offset, std::string* bytes, int* error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = kErrOpen;
        return false;
    }
    // Seeking past the end of a regular file normally succeeds, so such an offset gives true with
    // no bytes rather than an error.
    in.seekg(offset);
    if (!in) {
        *error = kErrRead;
        return false;
    }
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

std::unique_ptr<MemPool> MemPool::Alloc(int buffers, int slots)
{
    if (buffers <= 0) buffers = 1;
    if (slots <= 0) slots = 100;
    std::unique_ptr<MemPool> pool(new (std::nothrow) MemPool);
    if (!pool) return nullptr;
    try {
        pool->slots_.resize(static_cast<size_t>(slots));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    int n = slots;
    for (int i = 0; i < n; ++i) {
        // With 4 slots, slot 0 gets prev 3 and next 1, which closes the ring; a single slot links
        // to itself.
        pool->slots_[i].prev = (i + n - 1) % n;
        pool->slots_[i].next = (i + 1) % n;
    }
    if (!pool->GiveBuffer(pool->slots_[0])) return nullptr;
    // Later buffers are best effort: the pool works with what it has.
    for (int i = 1; i < n && pool->buffersAllocated_ < buffers; ++i)
        if (!pool->GiveBuffer(pool->slots_[i])) break;
    pool->buffersAtCreation_ = pool->buffersAllocated_;
    return pool;
}

bool MemPool::GiveBuffer(Slot& s)
{
    if (s.buffer) return true;
    s.buffer.reset(new (std::nothrow) uint8_t[kPageSize]);
    if (!s.buffer) return false;
    ++buffersAllocated_;
    return true;
}

void MemPool::FreeSlot(int i, bool releaseBuffer)
{
    Slot& s = slots_[i];
    s.file = nullptr;
    s.page = -1;
    s.flags = 0;
    // Above the highest priority a request can carry (15), so a freed slot passes the first round
    // of FindVictim for any request.
    s.priority = 127;
    // Slot 0 keeps its buffer for good, so the pool still has one when later allocations fail. The
    // ring links are not touched: a freed slot stays where it was.
    if (releaseBuffer && i != 0 && s.buffer) {
        s.buffer.reset();
        --buffersAllocated_;
    }
}

bool MemPool::WriteBack(Slot& s)
{
    if (!(s.flags & kModified) || !s.file) return true;
    // The modified bit is cleared only after both the write and the flush succeed, so a failed
    // page stays marked and can be written again later.
    if (!s.file->WritePage(s.page, s.buffer.get()) || !s.file->Flush()) return false;
    s.flags &= ~kModified;
    return true;
}

void MemPool::MakeCurrent(int i)
{
    if (i == current_) return;
    Slot& s = slots_[i];
    slots_[s.prev].next = s.next;
    slots_[s.next].prev = s.prev;
    // In front of the old current: between the least recently used slot
    // and it.
    Slot& old = slots_[current_];
    // Must be read after the unlinking above. If slot i was itself just before the old current
    // one, old.prev has by now moved on to i's predecessor; the earlier value would link the slot
    // to itself.
    s.prev = old.prev;
    s.next = current_;
    slots_[old.prev].next = i;
    old.prev = i;
    current_ = i;
}

int MemPool::FindVictim(int priority)
{
    bool mayAllocate = true;
    for (int round = 0; round < 2; ++round) {
        // The first round spares slots with a lower number than the request: priority 5 passes
        // over a page held at 2. The second round takes any slot but the current one.
        int want = round == 0 ? priority : 0;
        for (int i = slots_[current_].prev; i != current_; i = slots_[i].prev) {
            Slot& s = slots_[i];
            if (s.priority < want) continue;
            if (s.buffer) return i;
            // Slots beyond the buffers given at creation get theirs here on first use. After
            // Alloc(2, 4) the first miss takes slot 3, the one behind slot 0, and allocates its
            // buffer.
            if (mayAllocate && GiveBuffer(s)) return i;
            // Allocation failed: the slot is freed and no more is tried.
            mayAllocate = false;
            FreeSlot(i, false);
        }
    }
    // The second time round: the current slot itself.
    if (!GiveBuffer(slots_[current_])) return -1;
    return current_;
}

// The returned pointer holds only until the slot is reused or its buffer released. In a pool of
// one slot, the next miss already overwrites it. On a hit the cached bytes are returned as they
// are, even with kReadFromFile.
uint8_t* MemPool::GetPage(int32_t page, PageFile* file, int flags)
{
    if (!file || page < 0) return nullptr;
    int found = -1;
    int i = current_;
    do {
        Slot& s = slots_[i];
        if (s.file == file && s.page == page) {
            if (s.buffer) {
                found = i;
            } else {
                FreeSlot(i, false);
            }
            break;
        }
        i = s.next;
    } while (i != current_);
    int priority = flags & kPriorityMask;
    if (found < 0) {
        found = FindVictim(priority);
        if (found < 0) return nullptr;
        Slot& v = slots_[found];
        // The old page must be saved before its buffer is overwritten. If that fails, the slot
        // keeps its page and modified bit, and the request fails.
        if (!WriteBack(v)) return nullptr;
        if (flags & kReadFromFile) {
            if (!file->ReadPage(page, v.buffer.get())) {
                // A failed read may have overwritten part of the buffer, so the slot must no
                // longer answer for its former page.
                FreeSlot(found, false);
                return nullptr;
            }
        } else {
            std::memset(v.buffer.get(), 0, kPageSize);
        }
        v.flags = 0;
    }
    Slot& s = slots_[found];
    s.file = file;
    s.page = page;
    // kWillModify and kModified are the same bit. A page already modified stays so when it is next
    // requested just for reading; on a miss the flags were zeroed above, so nothing carries over
    // from the previous page.
    s.flags = (s.flags & kModified) | (flags & ~kModified) | (flags & kWillModify ? kModified : 0);
    s.priority = priority;
    MakeCurrent(found);
    return s.buffer.get();
}

bool MemPool::FlushCurrent()
{
    Slot& s = slots_[current_];
    if (!(s.flags & kModified)) return false;
    return WriteBack(s);
}

bool MemPool::FlushFile(PageFile* file)
{
    for (size_t i = 0; i < slots_.size(); ++i) {
        Slot& s = slots_[i];
        if (!s.file) continue;
        if (file && s.file != file) continue;
        if (!WriteBack(s)) return false;
        // Leaves no slot pointing at the file, which the pool does not own.
        if (file) FreeSlot(static_cast<int>(i), true);
    }
    return true;
}

bool MemPool::Renumber(PageFile* file, int32_t oldPage, int32_t newPage)
{
    for (Slot& s : slots_)
        if (s.file == file && s.page == oldPage && s.buffer) {
            // Only the label changes. A modified page keeps its bit and is later written at the
            // new page's position.
            s.page = newPage;
            return true;
        }
    return false;
}

bool MemPool::WriteBackAll()
{
    bool ok = true;
    // Unlike FlushFile, goes on after a failed write, so one bad page does not keep the others
    // from being saved.
    for (Slot& s : slots_)
        if (s.file && !WriteBack(s)) ok = false;
    return ok;
}

// ------------------------------------------------------------ word cache

std::unique_ptr<WordCache> WordCache::Alloc(size_t size, size_t wordOffset, int language)
{
    std::unique_ptr<WordCache> c(new (std::nothrow) WordCache);
    if (!c) return nullptr;
    try {
        c->buffer_.resize(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    c->wordOffset_ = wordOffset;
    c->language_ = language;
    return c;
}

bool WordCache::Fill(std::vector<std::string> entries)
{
    // The order must agree with Compare, or the bisection goes astray: both compare bytes as
    // unsigned and put a prefix before the longer word. The min keeps compare from throwing on an
    // entry shorter than the word offset.
    std::sort(entries.begin(), entries.end(), [this](const std::string& a, const std::string& b) {
        return a.compare(std::min(wordOffset_, a.size()), std::string::npos, b, std::min(wordOffset_, b.size()), std::string::npos) < 0;
    });
    size_t need = 0;
    for (const std::string& e : entries) need += e.size() + 1;
    // Checked before anything is copied, so entries that do not fit leave the old contents in
    // place. "ab" and "c" need 5 bytes with their terminators.
    if (need > buffer_.size()) return false;
    size_t at = 0;
    for (const std::string& e : entries) {
        std::memcpy(buffer_.data() + at, e.data(), e.size());
        at += e.size();
        buffer_[at++] = 0;
    }
    used_ = at;
    return true;
}

// Steps back from any byte of an entry, its terminator included, to the entry's first byte. Zero
// bytes inside an entry would break this.
size_t WordCache::EntryStart(size_t at) const
{
    while (at > 0 && buffer_[at - 1] != 0) --at;
    return at;
}

// The key against the entry's word: <0, 0 or >0; a key that is a proper
// prefix of the entry is smaller.
int WordCache::Compare(const std::string& key, size_t entry) const
{
    size_t p = entry + wordOffset_;
    for (size_t k = 0;; ++k, ++p) {
        uint8_t e = p < used_ ? buffer_[p] : 0;
        uint8_t c = k < key.size() ? static_cast<uint8_t>(key[k]) : 0;
        if (c != e) return c < e ? -1 : 1;
        if (c == 0) return 0;
    }
}

// low and high stay on entry starts or the end of the used part. With "ab", "cd", "ef" at 0, 3 and
// 6 and no word offset, looking for "cc" probes byte 4, steps back to 3 and sets high to 3; it
// then probes "ab", sets low to 3 and reports place 3.
bool WordCache::Lookup(const std::string& word, size_t* place) const
{
    size_t low = 0, high = used_;
    while (low < high) {
        size_t entry = EntryStart(low + (high - low) / 2);
        int d = Compare(word, entry);
        if (d == 0) {
            if (place) *place = entry;
            return true;
        }
        if (d < 0) {
            high = entry;
        } else {
            size_t next = entry;
            while (next < used_ && buffer_[next] != 0) ++next;
            low = next + 1;
        }
    }
    if (place) *place = low;
    return false;
}

}  // namespace lexspell
