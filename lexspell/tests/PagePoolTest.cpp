/*
 * Tests the page pool against a file kept in memory that counts its reads and writes, which shows
 * whether a page came from a buffer or from the file. Tests ask for pages by number, with a
 * priority combined into the flags, and change them through the returned pointer. Such a pointer
 * is good only while its page stays in the pool, because a later request may reuse the buffer. The
 * last test covers the word cache, which finds words by bisection in one packed block.
 */
#include "lexspell/pool/PagePool.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace lexspell {
namespace {

// Pages in memory, with counters and failures on request.
class MemoryPageFile : public PageFile {
public:
    // A failed read is counted too, since the counter goes up first. A page that was never put or
    // written fails like a read past the end of a file.
    bool ReadPage(int32_t page, uint8_t* buffer) override
    {
        ++reads;
        if (failReads) return false;
        auto it = pages.find(page);
        if (it == pages.end()) return false;  // beyond the end: short read
        std::copy(it->second.begin(), it->second.end(), buffer);
        return true;
    }
    // Writing to an unknown page number creates the page. A refused write is counted but leaves
    // the stored bytes as they were.
    bool WritePage(int32_t page, const uint8_t* buffer) override
    {
        ++writes;
        if (failWrites) return false;
        pages[page].assign(buffer, buffer + kPageSize);
        return true;
    }
    bool Flush() override { return true; }
    // Fills a page without touching the counters, so a test's preparation does not show in its
    // figures.
    void Put(int32_t page, uint8_t fill) { pages[page].assign(kPageSize, fill); }
    std::map<int32_t, std::vector<uint8_t>> pages;
    int reads = 0, writes = 0;
    bool failReads = false, failWrites = false;
};

TEST(PagePool, AllocDefaults)
{
    auto pool = MemPool::Alloc(0, 0);
    ASSERT_TRUE(pool);
    // Zero for both sizes selects the defaults, 100 slots with one buffer allocated at once.
    // Below, 10 buffers are asked for with 4 slots, and the slots set the limit.
    EXPECT_EQ(pool->SlotCount(), 100);
    EXPECT_EQ(pool->BuffersAllocated(), 1);
    auto bigger = MemPool::Alloc(10, 4);
    ASSERT_TRUE(bigger);
    EXPECT_EQ(bigger->BuffersAllocated(), 4);
}

TEST(PagePool, HitsAreNotReadAgain)
{
    auto pool = MemPool::Alloc(2, 4);
    MemoryPageFile f;
    f.Put(0, 7);
    f.Put(1, 8);
    uint8_t* a = pool->GetPage(0, &f, kReadFromFile | 2);
    ASSERT_TRUE(a);
    EXPECT_EQ(a[100], 7);
    // The same address means the caller works on the pool's own buffer, not on a copy.
    EXPECT_EQ(pool->GetPage(0, &f, kReadFromFile | 2), a);
    EXPECT_EQ(f.reads, 1);
    uint8_t* b = pool->GetPage(1, &f, kReadFromFile | 2);
    ASSERT_TRUE(b);
    EXPECT_EQ(b[0], 8);
    EXPECT_EQ(pool->GetPage(0, &f, kReadFromFile | 2), a);
    EXPECT_EQ(f.reads, 2);
    // A new page without the read flag is zero-filled.
    uint8_t* z = pool->GetPage(5, &f, 2);
    ASSERT_TRUE(z);
    EXPECT_EQ(z[1023], 0);
    EXPECT_EQ(f.reads, 2);
}

TEST(PagePool, ModifiedPagesAreWrittenBack)
{
    // Eviction, a flush of the file, and the pool's end each write the page.
    for (int way = 0; way < 3; ++way) {
        auto pool = MemPool::Alloc(1, 2);
        MemoryPageFile f;
        // The flag announces the change, and the byte is written through the pointer afterwards.
        // Without the flag the pool could not know that the page has to be written back.
        uint8_t* p = pool->GetPage(3, &f, kWillModify | 1);
        ASSERT_TRUE(p);
        p[10] = 42;
        // This takes the second and last slot, so nothing has to be evicted yet and no write may
        // have happened.
        pool->GetPage(4, &f, 1);
        EXPECT_EQ(f.writes, 0);
        if (way == 0) {
            ASSERT_TRUE(pool->GetPage(5, &f, 1));  // evicts page 3, the least recently used
        } else if (way == 1) {
            EXPECT_TRUE(pool->FlushFile(&f));
        } else {
            EXPECT_TRUE(pool->WriteBackAll());
        }
        ASSERT_EQ(f.writes, 1) << way;
        EXPECT_EQ(f.pages[3][10], 42) << way;
        // Written once: no second write of the same content.
        EXPECT_TRUE(pool->WriteBackAll());
        EXPECT_EQ(f.writes, 1) << way;
    }
}

TEST(PagePool, PriorityKeepsSmallFilesPagesAndFallsBackToLeastRecent)
{
    auto pool = MemPool::Alloc(3, 3);
    MemoryPageFile list, lex;
    for (int p = 0; p < 4; ++p) lex.Put(p, static_cast<uint8_t>(p));
    list.Put(0, 99);
    ASSERT_TRUE(pool->GetPage(0, &list, kReadFromFile | 0));
    ASSERT_TRUE(pool->GetPage(0, &lex, kReadFromFile | 2));
    ASSERT_TRUE(pool->GetPage(1, &lex, kReadFromFile | 2));
    // The word list's page is the least recently used, but a lexicon page
    // at priority 2 takes a lexicon slot.
    ASSERT_TRUE(pool->GetPage(2, &lex, kReadFromFile | 2));
    // Only the difference counts: if the list's page had been evicted, asking for it again would
    // add a read.
    int reads = list.reads;
    ASSERT_TRUE(pool->GetPage(0, &list, kReadFromFile | 0));
    EXPECT_EQ(list.reads, reads);
    // All slots at priority 0: the second round takes the least recently used.
    auto flat = MemPool::Alloc(2, 2);
    MemoryPageFile a;
    a.Put(0, 1);
    a.Put(1, 2);
    a.Put(2, 3);
    ASSERT_TRUE(flat->GetPage(0, &a, kReadFromFile));
    ASSERT_TRUE(flat->GetPage(1, &a, kReadFromFile));
    // Neither slot holds a page at priority 2, so the older of the two, page 0, has to go.
    ASSERT_TRUE(flat->GetPage(2, &a, kReadFromFile | 2));
    reads = a.reads;
    ASSERT_TRUE(flat->GetPage(1, &a, kReadFromFile));
    EXPECT_EQ(a.reads, reads);  // page 1 stayed
}

TEST(PagePool, FailuresFailTheRequest)
{
    auto pool = MemPool::Alloc(1, 1);
    MemoryPageFile f;
    f.failReads = true;
    EXPECT_EQ(pool->GetPage(0, &f, kReadFromFile), nullptr);
    f.failReads = false;
    uint8_t* p = pool->GetPage(7, &f, kWillModify);
    ASSERT_TRUE(p);
    f.failWrites = true;
    EXPECT_EQ(pool->GetPage(8, &f, 0), nullptr);  // the victim cannot be written
    // The failed eviction must not lose page 7: it stays in its slot, still marked as modified,
    // and can be flushed once writes work again.
    EXPECT_FALSE(pool->WriteBackAll());
    f.failWrites = false;
    EXPECT_TRUE(pool->FlushCurrent());
    EXPECT_FALSE(pool->FlushCurrent());  // no longer modified
    EXPECT_EQ(f.pages.count(7), 1u);
}

TEST(PagePool, Renumber)
{
    auto pool = MemPool::Alloc(2, 2);
    MemoryPageFile f;
    uint8_t* p = pool->GetPage(1, &f, kWillModify);
    ASSERT_TRUE(p);
    p[0] = 5;
    EXPECT_TRUE(pool->Renumber(&f, 1, 9));
    EXPECT_FALSE(pool->Renumber(&f, 1, 10));
    // Page 9 is not in the file, so a real read would fail. Getting the same pointer shows that
    // the buffered page only changed its number.
    EXPECT_EQ(pool->GetPage(9, &f, kReadFromFile), p);
    EXPECT_TRUE(pool->WriteBackAll());
    EXPECT_EQ(f.pages[9][0], 5);
}

// The words are given unsorted and the cache puts them in order. The literals for apple and app
// are split because a letter a right after the escape would be read as another hex digit.
TEST(WordCache, BisectionFindsWordsAndInsertionPlaces)
{
    auto cache = WordCache::Alloc(256, 1, 1);
    ASSERT_TRUE(cache);
    EXPECT_FALSE(cache->Lookup("any"));
    // One information byte in front of each word.
    ASSERT_TRUE(cache->Fill({"\x01pear",
                             "\x02"
                             "apple",
                             "\x03plum", "\x01peach",
                             "\x02"
                             "app"}));
    // Places are byte offsets, and an entry takes its information byte, its letters and a closing
    // zero: app fills 0 to 4, apple starts at 5 and peach at 12. A missing word gets the offset of
    // the first larger one, or 31, the end of the block, as zebra does.
    const struct {
        const char* word;
        bool found;
        size_t place;
    } cases[] = {
        {"app", true, 0},   {"apple", true, 5},    {"peach", true, 12}, {"pear", true, 19},   {"plum", true, 25}, {"a", false, 0},
        {"appl", false, 5}, {"apples", false, 12}, {"pea", false, 12},  {"zebra", false, 31}, {"", false, 0},
    };
    for (const auto& c : cases) {
        size_t place = 999;
        EXPECT_EQ(cache->Lookup(c.word, &place), c.found) << c.word;
        EXPECT_EQ(place, c.place) << c.word;
    }
    auto small = WordCache::Alloc(8, 0, 1);
    // Without information bytes the two words need 7 + 4 = 11 bytes, more than the 8 there are, so
    // the fill is refused.
    EXPECT_FALSE(small->Fill({"abcdef", "ghi"}));
}

}  // namespace
}  // namespace lexspell
