// PagedStore: the record engine of the record database.
//
// One instance serves the whole program. It holds any number of databases,
// each tied to one working file; a database is a fixed array of 250 tables
// and a table is a list of records sorted by a text key, each record
// carrying a 32-bit value and a block of bytes.
//
// Every record lives in memory while its database is loaded. To bound
// memory only a limited number of databases stay loaded: opening or
// touching one more first writes the least recently used database (never
// handle 1) to its file and frees its records; the next access reads it
// back transparently.
//
// Spill file (lines end in a single line feed; numbers are unsigned
// decimal text):
//   "Korvane Software, Inc. Ombrel 1.2"
//   in-use flag, id counter, created flag, N (one line each)
//   N table entries: index, in-use flag, record count C, then C records
//   in key order: value, key, data length L, L raw bytes, a line feed.
//
// Spill files are written to a temporary file beside the target and then
// put in its place, so a file is never found half written. A spill file
// that is cut short or damaged is refused as a whole: no part of it is
// taken for the database.
//
// Each table keeps its records in a chain sorted by key, with a cursor (the
// record last touched) from which the previous/next operations step, and an
// index by key, so that a key anywhere in a large table is found in
// logarithmic time.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string_view>
#include <string>
#include <vector>

#include "ByteBuffer.h"

class PagedStore {
public:
    static constexpr int kTableCount = 250;
    // Keys are at most this long (the callers' key buffers hold 512 bytes).
    static constexpr int kMaxKeyLength = 511;
    static constexpr std::uint32_t kDirectorySize = 2000;

    // Record operations of Execute.
    enum Op : int {
        kOpNone = 0,
        kInsert = 1,
        kUpdate = 2,
        kFirst = 3,
        kPrevious = 4,
        kNext = 5,
        kLast = 6,
        kGet = 7,
        kSeek = 8,
        kDelete = 9,
        kNextId = 10,
        kCount = 11,
        kDirectory = 12,
        kIsValid = 13,
    };

    PagedStore();
    ~PagedStore();
    PagedStore(const PagedStore&) = delete;
    PagedStore& operator=(const PagedStore&) = delete;

    // Stores the limit and evicts databases until no more than that many
    // are loaded (as far as they can be written).
    void SetCacheLimit(int count);

    // Opens a database on path: an existing file is read (a file that is not
    // a spill file gives an empty database), a missing one is created
    // empty. mode 1 means "opened existing" (the created flag stays 0).
    // Returns the handle (1-based), or 0. A spill file that is damaged or
    // cut short is not opened (0), and the file is left as it is.
    int OpenDatabase(const char* path, int unused1, int unused2, int mode);
    // Frees the database and its slot and deletes its file. False for a
    // handle that names no database.
    bool CloseDatabase(int db);
    // Writes the database to its file.
    bool Save(int db);

    // The first free table index 1-249, now marked in use; 0 when none.
    int AllocateTable(int db);
    void MarkTableUsed(int db, int table);
    void MarkTableFree(int db, int table);
    // Frees every record of the table; its in-use flag stays.
    bool ClearTable(int db, int table);

    static int MaxTables() { return 246; }
    static int FormatVersion() { return 3; }

    // The record operations (Op). key is a buffer of at least 512 bytes
    // holding a zero-terminated key (and receiving one for the moving
    // operations); value points to a 32-bit word; data is a byte buffer of
    // *length bytes, and *length receives the number of bytes delivered.
    // Returns 1 on success, 0 otherwise (and for a handle that names no
    // database, a table index outside 0-249, or a missing argument).
    int Execute(int op, int db, int table, char* key, std::uint32_t* value, void* data, std::uint32_t* length);

private:
    struct Record;
    struct Table {
        std::uint32_t inUse = 0;
        std::uint32_t count = 0;
        Record* cursor = nullptr;
        Record* head = nullptr;
        // The records by key (views of the records' own keys), so that a
        // key far from the cursor is found without walking the chain.
        std::map<std::string_view, Record*> index;
    };
    struct Slot;

    Slot* Database(int db);
    Slot* SlotAt(int db) const;
    int LoadedCount() const;
    void EvictOne();
    bool WriteFile(Slot& slot);
    // 1 read, 0 not a spill file, -1 a spill file that is damaged or cut short.
    int ReadFile(Slot& slot);
    void ReleaseSlot(Slot& slot, bool deleteFile);

    static void FreeRecords(Table& table);
    static void LocateKey(const Table& table, const char* key, Record*& lower, Record*& upper);
    static Record* FindExact(const Table& table, const char* key);
    static bool LinkRecord(Table& table, Record* record);
    static void Deliver(const Record& record, char* key, std::uint32_t* value, void* data, std::uint32_t* length, bool withData);

    std::vector<std::unique_ptr<Slot>> slots_;
    std::uint32_t useCounter_ = 0;
    std::uint16_t cacheLimit_ = 0;
    std::uint16_t fileCount_ = 0;
};
