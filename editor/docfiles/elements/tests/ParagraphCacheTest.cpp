// The paragraph cache, and the cache and the element index together under
// a seeded random sequence of inserts, deletes and lookups checked against
// a plain model of the document.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>

#include "DocumentContext.h"
#include "ElementIndex.h"
#include "ParagraphCache.h"
#include "StoreFixture.h"

namespace {

using ParagraphCacheTest = StoreFixture;

std::unique_ptr<DocumentContext> NewContext()
{
    return std::make_unique<DocumentContext>(DocumentContext::kParagraphContextKind, nullptr, nullptr);
}

TEST_F(ParagraphCacheTest, AddAcquireReleaseAndRemove)
{
    ParagraphCache cache;
    ElementRef a = AppendRecord("a");
    ElementRef b = AppendRecord("b");
    auto context = NewContext();
    DocumentContext* raw = context.get();
    EXPECT_EQ(cache.Add(std::move(context), a), 1);
    EXPECT_EQ(raw->RecordNumber(), a.RecordNumber());
    // Adding a record that is cached already changes nothing.
    EXPECT_EQ(cache.Add(NewContext(), a), 1);
    EXPECT_EQ(cache.Find(a)->useCount, 1);
    EXPECT_EQ(cache.Find(a)->context.get(), raw);

    EXPECT_EQ(cache.Acquire(a), raw);
    EXPECT_EQ(cache.Release(a), 1);
    EXPECT_EQ(cache.Release(a), 0);
    EXPECT_EQ(cache.Release(a), 0);
    EXPECT_EQ(cache.Release(b), 0);
    EXPECT_EQ(cache.Acquire(b), nullptr);

    ElementRef found;
    ASSERT_TRUE(cache.RefOf(raw, found));
    EXPECT_EQ(found.Compare(a), ElementRef::kSame);
    EXPECT_EQ(found.RecordNumber(), a.RecordNumber());

    EXPECT_FALSE(cache.ContextChanged(a));
    cache.MarkChanged(a);
    EXPECT_TRUE(cache.ContextChanged(a));
    EXPECT_TRUE(Main()->IsModified());
    // A changed context is not dropped as idle, but unconditionally.
    cache.Remove(a, ParagraphCache::kRemoveIdle);
    EXPECT_TRUE(cache.Contains(a));
    raw->Discard();
    EXPECT_TRUE(cache.ContextDiscarded(a));
    cache.Remove(a, ParagraphCache::kRemoveAlways);
    EXPECT_FALSE(cache.Contains(a));
    EXPECT_EQ(cache.Count(), 0);
}

TEST_F(ParagraphCacheTest, TrimKeepsWhatIsInUseOrChanged)
{
    ParagraphCache cache;
    cache.SetSizeSetting(100);
    ASSERT_EQ(cache.TrimTarget(), 30);
    std::vector<ElementRef> refs;
    for (int i = 0; i < 80; ++i) {
        refs.push_back(AppendRecord("p" + std::to_string(i)));
        cache.Add(NewContext(), refs.back());
        if (i % 10 != 0) cache.Release(refs.back());  // idle, except every tenth
    }
    cache.MarkChanged(refs[5]);
    cache.Find(refs[7])->context->SetFlagsWord(1);  // still referenced
    cache.Trim();
    // Idle entries go a bucket at a time (up to eight each) until the
    // target is reached.
    EXPECT_LE(cache.Count(), 30);
    EXPECT_GE(cache.Count(), 30 - 8);
    for (int i = 0; i < 80; i += 10) EXPECT_TRUE(cache.Contains(refs[static_cast<std::size_t>(i)])) << i;
    EXPECT_TRUE(cache.Contains(refs[5]));
    EXPECT_TRUE(cache.Contains(refs[7]));

    // With a small setting the pinned entries alone stay.
    cache.SetSizeSetting(0);
    cache.Find(refs[7])->context->SetFlagsWord(0);
    cache.Trim();
    // The eight in use and the changed one stay; at most one idle one.
    EXPECT_GE(cache.Count(), 9);
    EXPECT_LE(cache.Count(), 10);
    const int left = cache.Count();

    int counter = 0;
    ElementRef walker;
    walker.Attach(Main(), 0, nullptr);
    int seen = 0;
    while (cache.NextOfContainer(counter, walker) != nullptr) {
        EXPECT_TRUE(cache.Contains(walker));
        ++seen;
        ASSERT_LE(seen, left);
    }
    EXPECT_EQ(seen, left);

    cache.DropContainer(Main());
    EXPECT_EQ(cache.Count(), 0);
}

// The document as a plain model: records by key, the cached records and the
// headings.
struct ModelRecord {
    std::uint32_t number;
    std::string data;
};

TEST_F(ParagraphCacheTest, RandomEditsAgreeWithAPlainModel)
{
    std::mt19937 random(20261213);
    ParagraphCache cache;
    ElementIndex index;
    std::map<std::string, ModelRecord> records;  // key -> record
    std::map<std::string, std::pair<std::string, int>> headings;  // key -> text, level
    std::set<std::uint32_t> cached;
    std::set<std::uint32_t> pinned;

    auto pick = [&]() {
        auto it = records.begin();
        std::advance(it, std::uniform_int_distribution<int>(0, static_cast<int>(records.size()) - 1)(random));
        return it;
    };
    auto refOf = [&](const std::string& key, std::uint32_t number) {
        ElementRef ref;
        ref.Attach(Main(), number, key.c_str());
        return ref;
    };
    auto verify = [&](int step) {
        // The store against the model, in order.
        ElementRef walker;
        walker.Attach(Main(), 0, nullptr);
        auto it = records.begin();
        for (bool more = walker.MoveFirst(); more; more = walker.MoveNext(), ++it) {
            ASSERT_NE(it, records.end()) << step;
            ASSERT_EQ(walker.Key().str(), it->first) << step;
            ASSERT_EQ(walker.RecordNumber(), it->second.number) << step;
            ASSERT_EQ(Read(walker), it->second.data) << step;
        }
        ASSERT_EQ(it, records.end()) << step;
        // The index in document order, with levels.
        ASSERT_EQ(index.Count(), static_cast<int>(headings.size())) << step;
        int position = 0;
        int levelOne = 0;
        for (const auto& [key, heading] : headings) {
            ASSERT_EQ(index.EntryAt(position)->ref.Key().str(), key) << step;
            ASSERT_EQ(index.TextAt(position).str(), heading.first) << step;
            ASSERT_EQ(index.LevelAt(position), heading.second) << step;
            if (heading.second <= 1) {
                ASSERT_EQ(index.NthAtLevel(levelOne, 1), position) << step;
                ASSERT_EQ(index.RankAt(position, 1), levelOne) << step;
                ++levelOne;
            }
            ++position;
        }
        // The cache holds exactly the model's cached records.
        ASSERT_EQ(cache.Count(), static_cast<int>(cached.size())) << step;
        for (const auto& [key, record] : records)
            ASSERT_EQ(cache.Contains(refOf(key, record.number)), cached.count(record.number) == 1) << step;
    };

    for (int step = 0; step < 4000; ++step) {
        const int action = std::uniform_int_distribution<int>(0, 9)(random);
        if (records.empty() || action < 4) {
            // Insert next to a record (or into the empty table).
            ElementRef ref;
            ref.Attach(Main(), 0, nullptr);
            if (!records.empty()) {
                auto at = pick();
                ref.SetSlot(at->second.number, at->first.c_str(), -1);
            }
            const std::string data = "para " + std::to_string(step);
            const bool before = random() % 2 == 0;
            ASSERT_TRUE(ref.InsertAndWrite(ByteBuffer(data.c_str()), random() % 2 == 0, before)) << step;
            const std::string key = ref.Key().str();
            ASSERT_EQ(records.count(key), 0u) << step;
            records[key] = ModelRecord{ref.RecordNumber(), data};
            if (random() % 3 == 0) {
                const int level = 1 + static_cast<int>(random() % 3);
                ASSERT_TRUE(index.Add(ref, ("Heading " + std::to_string(step)).c_str(), level)) << step;
                headings[key] = {"Heading " + std::to_string(step), level};
            }
        } else if (action < 6) {
            // Delete a record with everything that refers to it.
            auto at = pick();
            ElementRef ref = refOf(at->first, at->second.number);
            cache.Remove(ref, ParagraphCache::kRemoveAlways);
            index.Remove(ref);
            ASSERT_TRUE(ref.Delete()) << step;
            cached.erase(at->second.number);
            pinned.erase(at->second.number);
            headings.erase(at->first);
            records.erase(at);
        } else if (action < 9) {
            // Look a paragraph up: from the cache or read and cached.
            auto at = pick();
            ElementRef ref = refOf(at->first, at->second.number);
            ASSERT_EQ(Read(ref), at->second.data) << step;
            DocumentContext* context = cache.Acquire(ref);
            ASSERT_EQ(context != nullptr, cached.count(at->second.number) == 1) << step;
            if (!context) {
                cache.Add(NewContext(), ref);
                cached.insert(at->second.number);
                context = cache.Acquire(ref);
                cache.Release(ref);
            }
            ASSERT_NE(context, nullptr) << step;
            ASSERT_EQ(context->RecordNumber(), at->second.number) << step;
            if (random() % 8 == 0 && pinned.size() < 5) pinned.insert(at->second.number);  // kept in use
            else cache.Release(ref);
            // A heading's text changes now and then.
            if (headings.count(at->first) && random() % 2 == 0) {
                const int level = 1 + static_cast<int>(random() % 3);
                ASSERT_TRUE(index.Update(ref, ("Renamed " + std::to_string(step)).c_str(), level));
                headings[at->first] = {"Renamed " + std::to_string(step), level};
            }
        } else {
            // Trim: idle entries go, those in use stay.
            cache.Trim();
            const int target = cache.TrimTarget();
            if (static_cast<int>(cached.size()) <= target) ASSERT_EQ(cache.Count(), static_cast<int>(cached.size())) << step;
            else ASSERT_LE(cache.Count(), std::max(target, static_cast<int>(pinned.size()))) << step;
            std::set<std::uint32_t> kept;
            for (const auto& [key, record] : records)
                if (cache.Contains(refOf(key, record.number))) kept.insert(record.number);
            for (std::uint32_t number : pinned) ASSERT_EQ(kept.count(number), 1u) << step;
            cached = kept;
        }
        if (step % 200 == 0) verify(step);
    }
    verify(4000);
    EXPECT_GT(records.size(), 100u);
}

}  // namespace
