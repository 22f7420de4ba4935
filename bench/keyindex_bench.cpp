// The indexed record store against SQLite on the same work: one table of
// 1,000,000 records (a 16-character key, a position and 16 bytes of data),
// random lookups by key, and inserts of new random keys in one transaction
// (keyindex: write level 0 and one flush at the end; SQLite: BEGIN ...
// COMMIT with a prepared statement). SQLite's table is keyed by the text
// key (WITHOUT ROWID), so each side answers a lookup from one B-tree.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "KeyIndex.h"

namespace {

constexpr int kRecords = 1000000;
constexpr int kInsertBatch = 10000;

std::uint64_t Mix(std::uint64_t x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// Key i of the table (i < kRecords), or of the keys inserted later (above).
std::string KeyOf(std::uint64_t i)
{
    char text[24];
    std::snprintf(text, sizeof text, "%016" PRIx64, Mix(i));
    return text;
}

const unsigned char kData[16] = {'r', 'e', 'c', 'o', 'r', 'd', '-', 'd', 'a', 't', 'a', '-', '1', '2', '3', '4'};

class TempFolder {
public:
    TempFolder()
    {
        // Both files in memory where the machine has it, so that the disk
        // of a busy machine does not decide the figures.
        const std::filesystem::path base = ::access("/dev/shm", W_OK) == 0 ? std::filesystem::path("/dev/shm")
                                                                           : std::filesystem::temp_directory_path();
        std::string pattern = (base / "kibenchXXXXXX").string();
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

TempFolder& Folder()
{
    static TempFolder folder;
    return folder;
}

int InsertKey(int client, std::uint64_t i)
{
    std::string key = KeyOf(i);
    int position = static_cast<int>(i);
    unsigned length = sizeof kData;
    return KeyIndexFunc(KI_INSERT, client, 1, reinterpret_cast<unsigned char*>(key.data()), &position, const_cast<unsigned char*>(kData),
                        &length);
}

// The keyindex file with kRecords records, made once.
int KeyIndexTable()
{
    static int client = [] {
        const int h = libNewClient(Folder().File("bench.kix").c_str(), KI_KEY_MODE_STRING, KI_SHARE_EXCLUSIVE, KI_ACCESS_READ_WRITE);
        for (int i = 0; h && i < kRecords; ++i)
            if (InsertKey(h, static_cast<std::uint64_t>(i)) != 1) std::abort();
        if (!h || libFlush(h) != 1) std::abort();
        return h;
    }();
    return client;
}

struct SqliteTable {
    sqlite3* db = nullptr;
    sqlite3_stmt* find = nullptr;
    sqlite3_stmt* insert = nullptr;
};

void Exec(sqlite3* db, const char* sql)
{
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) std::abort();
}

int SqliteInsert(SqliteTable& t, std::uint64_t i)
{
    const std::string key = KeyOf(i);
    sqlite3_bind_text(t.insert, 1, key.c_str(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(t.insert, 2, static_cast<int>(i));
    sqlite3_bind_blob(t.insert, 3, kData, sizeof kData, SQLITE_STATIC);
    const int rc = sqlite3_step(t.insert);
    sqlite3_reset(t.insert);
    return rc == SQLITE_DONE ? 1 : 0;
}

SqliteTable& Sqlite()
{
    static SqliteTable table = [] {
        SqliteTable t;
        if (sqlite3_open(Folder().File("bench.sqlite").c_str(), &t.db) != SQLITE_OK) std::abort();
        Exec(t.db, "CREATE TABLE records(k TEXT PRIMARY KEY, pos INTEGER, data BLOB) WITHOUT ROWID");
        if (sqlite3_prepare_v2(t.db, "INSERT INTO records VALUES(?1, ?2, ?3)", -1, &t.insert, nullptr) != SQLITE_OK ||
            sqlite3_prepare_v2(t.db, "SELECT pos, data FROM records WHERE k = ?1", -1, &t.find, nullptr) != SQLITE_OK)
            std::abort();
        Exec(t.db, "BEGIN");
        for (int i = 0; i < kRecords; ++i)
            if (SqliteInsert(t, static_cast<std::uint64_t>(i)) != 1) std::abort();
        Exec(t.db, "COMMIT");
        return t;
    }();
    return table;
}

void BM_KeyIndexLookup(benchmark::State& state)
{
    const int h = KeyIndexTable();
    std::mt19937_64 rng(42);
    unsigned char record[64];
    std::int64_t found = 0;
    for (auto _ : state) {
        const std::uint64_t i = rng() % kRecords;
        std::string key = KeyOf(i);
        int position = static_cast<int>(i);
        unsigned length = sizeof record;
        found += KeyIndexFunc(KI_FIND_COPY, h, 1, reinterpret_cast<unsigned char*>(key.data()), &position, record, &length);
    }
    if (found != static_cast<std::int64_t>(state.iterations())) state.SkipWithError("a key was not found");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_KeyIndexLookup);

void BM_SqliteLookup(benchmark::State& state)
{
    SqliteTable& t = Sqlite();
    std::mt19937_64 rng(42);
    std::int64_t found = 0;
    for (auto _ : state) {
        const std::uint64_t i = rng() % kRecords;
        const std::string key = KeyOf(i);
        sqlite3_bind_text(t.find, 1, key.c_str(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(t.find) == SQLITE_ROW) {
            benchmark::DoNotOptimize(sqlite3_column_int(t.find, 0));
            benchmark::DoNotOptimize(sqlite3_column_blob(t.find, 1));
            ++found;
        }
        sqlite3_reset(t.find);
    }
    if (found != static_cast<std::int64_t>(state.iterations())) state.SkipWithError("a key was not found");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SqliteLookup);

// Each iteration inserts a batch of new random keys and makes it durable.
std::uint64_t gNextKeyIndex = 2000000000ull;
std::uint64_t gNextSqliteIndex = 2000000000ull;

void BM_KeyIndexInsert(benchmark::State& state)
{
    const int h = KeyIndexTable();
    for (auto _ : state) {
        for (int n = 0; n < kInsertBatch; ++n)
            if (InsertKey(h, gNextKeyIndex++) != 1) state.SkipWithError("an insert failed");
        if (libFlush(h) != 1) state.SkipWithError("the flush failed");
    }
    state.SetItemsProcessed(state.iterations() * kInsertBatch);
}
BENCHMARK(BM_KeyIndexInsert)->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_SqliteInsert(benchmark::State& state)
{
    SqliteTable& t = Sqlite();
    for (auto _ : state) {
        Exec(t.db, "BEGIN");
        for (int n = 0; n < kInsertBatch; ++n)
            if (SqliteInsert(t, gNextSqliteIndex++) != 1) state.SkipWithError("an insert failed");
        Exec(t.db, "COMMIT");
    }
    state.SetItemsProcessed(state.iterations() * kInsertBatch);
}
BENCHMARK(BM_SqliteInsert)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
