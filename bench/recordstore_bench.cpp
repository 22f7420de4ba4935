// The record database: appending to a keyed table through a cursor, and
// looking records up by key, next to the last one touched or anywhere.
//
// Searches walk the table from its cursor (the last record touched), so
// appends and lookups of neighbouring keys cost little, while a lookup far
// from the cursor walks the records in between.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "store/KeyedTableStore.h"
#include "store/PagedStore.h"
#include "store/TableCursor.h"

namespace {

constexpr int kRecords = 100000;

class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "lwbenchXXXXXX").string();
        if (char* made = ::mkdtemp(pattern.data())) path_ = made;
    }
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::string File(const char* name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// A store with one table of kRecords records appended through the cursor;
// keys lists their keys in table order.
struct FilledTable {
    TempFolder folder;
    PagedStore pages;
    KeyedTableStore store{pages};
    TableCursor cursor{&store};
    std::vector<std::string> keys;

    bool Fill(bool keepKeys)
    {
        pages.SetCacheLimit(10);
        if (!store.Open(folder.File("bench.wrk").c_str(), 1, 2, true) || !cursor.Open("TABLE=MAIN FIELD=T,V,0", 1, 1)) return false;
        const int slot = cursor.NewSlot();
        for (int i = 0; i < kRecords; ++i) {
            // After the slot's record (none at first: the end of the table).
            if (!cursor.InsertNear(slot, true, true)) return false;
            if (keepKeys) keys.push_back(cursor.SlotKey(slot).str());
        }
        return true;
    }
};

void BM_AppendThroughCursor(benchmark::State& state)
{
    for (auto _ : state) {
        FilledTable table;
        if (!table.Fill(false)) {
            state.SkipWithError("insert failed");
            return;
        }
        benchmark::DoNotOptimize(table.cursor.RecordCount(0));
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_AppendThroughCursor)->Unit(benchmark::kMillisecond);

void LookUp(benchmark::State& state, FilledTable& table, const std::vector<std::size_t>& order)
{
    const int slot = table.cursor.NewSlot();
    std::int64_t found = 0;
    for (auto _ : state) {
        for (std::size_t index : order) {
            table.cursor.SetSlot(slot, 0, table.keys[index].c_str(), 0);
            found += table.cursor.Seek(slot);
        }
    }
    if (found != state.iterations() * static_cast<std::int64_t>(order.size())) state.SkipWithError("a record was not found");
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(order.size()));
}

void BM_LookupInKeyOrder(benchmark::State& state)
{
    FilledTable table;
    if (!table.Fill(true)) {
        state.SkipWithError("insert failed");
        return;
    }
    std::vector<std::size_t> order(kRecords);
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    LookUp(state, table, order);
}
BENCHMARK(BM_LookupInKeyOrder)->Unit(benchmark::kMillisecond);

// Random keys, found through the table's key index.
void BM_LookupRandom(benchmark::State& state)
{
    FilledTable table;
    if (!table.Fill(true)) {
        state.SkipWithError("insert failed");
        return;
    }
    std::mt19937 random(7);
    std::vector<std::size_t> order(static_cast<std::size_t>(state.range(0)));
    for (std::size_t& index : order) index = random() % kRecords;
    LookUp(state, table, order);
}
BENCHMARK(BM_LookupRandom)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
