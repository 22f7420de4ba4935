// Resolving element references in a document of 100,000 paragraph records:
// through the paragraph cache (hits) and from the record store (misses,
// reading the record as a paragraph not yet decoded is read), and from a
// reference text.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ByteBuffer.h"
#include "DocumentContext.h"
#include "ElementRef.h"
#include "ElementRefText.h"
#include "ParagraphCache.h"
#include "PartTable.h"
#include "store/KeyedTableStore.h"
#include "store/PagedStore.h"
#include "store/TableCursor.h"

namespace {

constexpr int kRecords = 100000;

struct Document {
    std::string dir;
    PagedStore pages;
    KeyedTableStore store{pages};
    PartTable parts{&store};
    TableCursor* main = nullptr;
    std::vector<std::pair<std::string, std::uint32_t>> records;  // key, number

    Document()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "lwrefbenchXXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        dir = pattern;
        store.Open((dir + "/doc.wrk").c_str(), 1, 2, true);
        main = parts.Part(parts.NewPart());
        main->Open("TABLE=MAIN FIELD=T,V,0", 1, 1);
        const std::string paragraph = "084<p type=\"texpara\" tag=\"Body Text\" >A paragraph of ordinary length, with some words.";
        records.reserve(kRecords);
        ElementRef ref;
        ref.Attach(main, 0, nullptr);
        for (int i = 0; i < kRecords; ++i) {
            TextString key;
            if (!main->AppendRecord(ByteBuffer(paragraph.c_str()), key)) std::abort();
            records.emplace_back(key.str(), 0);
        }
        // The numbers as the store gave them.
        std::size_t i = 0;
        for (bool more = ref.MoveFirst(); more; more = ref.MoveNext()) records[i++].second = ref.RecordNumber();
    }
    ~Document()
    {
        store.Close();
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
};

Document& Shared()
{
    static Document document;
    return document;
}

std::vector<int> RandomPicks(int count, int limit)
{
    std::mt19937 random(12345);
    std::vector<int> picks(static_cast<std::size_t>(count));
    for (int& pick : picks) pick = static_cast<int>(random() % static_cast<unsigned>(limit));
    return picks;
}

// A cache hit: the decoded context of a paragraph the cache holds (the
// cache keeps about 30 idle contexts).
void BM_ElementRefCachedLookup(benchmark::State& state)
{
    Document& document = Shared();
    ParagraphCache cache;
    const int cached = static_cast<int>(state.range(0));
    std::vector<ElementRef> refs(static_cast<std::size_t>(cached));
    for (int i = 0; i < cached; ++i) {
        const auto& record = document.records[static_cast<std::size_t>(i * (kRecords / cached))];
        refs[static_cast<std::size_t>(i)].Attach(document.main, record.second, record.first.c_str());
        cache.Add(std::make_unique<DocumentContext>(DocumentContext::kParagraphContextKind, nullptr, nullptr),
                  refs[static_cast<std::size_t>(i)]);
        cache.Release(refs[static_cast<std::size_t>(i)]);
    }
    const std::vector<int> picks = RandomPicks(4096, cached);
    std::size_t n = 0;
    for (auto _ : state) {
        const ElementRef& ref = refs[static_cast<std::size_t>(picks[n++ & 4095])];
        DocumentContext* context = cache.Acquire(ref);
        benchmark::DoNotOptimize(context);
        cache.Release(ref);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ElementRefCachedLookup)->Arg(30)->Arg(1000);

// A cache miss: the reference is set to the record and the record's token
// text is read from the store.
void BM_ElementRefUncachedLookup(benchmark::State& state)
{
    Document& document = Shared();
    ParagraphCache cache;
    ElementRef ref;
    ref.Attach(document.main, 0, nullptr);
    ByteBuffer buffer;
    const std::vector<int> picks = RandomPicks(4096, kRecords);
    std::size_t n = 0;
    for (auto _ : state) {
        const auto& record = document.records[static_cast<std::size_t>(picks[n++ & 4095])];
        ref.SetSlot(record.second, record.first.c_str(), -1);
        if (!cache.Contains(ref)) benchmark::DoNotOptimize(ref.ReadInto(buffer));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ElementRefUncachedLookup);

// An element reference text resolved by part name, key and number, then
// the record looked up in the store.
void BM_ElementRefResolveText(benchmark::State& state)
{
    Document& document = Shared();
    std::vector<std::string> texts;
    ElementRef ref;
    ref.Attach(document.main, 0, nullptr);
    for (int pick : RandomPicks(4096, kRecords)) {
        const auto& record = document.records[static_cast<std::size_t>(pick)];
        ref.SetSlot(record.second, record.first.c_str(), 0);
        std::vector<char> text(static_cast<std::size_t>(ElementRef::SerializedSize(ref)) + 8);
        ElementRef::Serialize(ref, text.data(), static_cast<int>(text.size()));
        texts.emplace_back(text.data());
    }
    ElementRef out;
    std::size_t n = 0;
    for (auto _ : state) {
        const std::string& text = texts[n++ & 4095];
        const char* cursor = text.c_str();
        int length = static_cast<int>(text.size());
        benchmark::DoNotOptimize(ResolveElementRef(document.parts, cursor, length, out) && out.Seek());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ElementRefResolveText);

}  // namespace

BENCHMARK_MAIN();
