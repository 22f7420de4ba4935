/*
 * Keeps databases of sorted records in memory and moves the least recently used ones out to files
 * when the number loaded reaches cacheLimit_. Execute and the table calls reach a database through
 * Database, which reads a spilled one back and stamps it as just used; SlotAt finds a slot without
 * loading it. Within a table the chain, the key index and the count describe the same records and
 * have to change together. WriteFile and ReadFile are the two ends of one format, so a change to
 * either needs its match in the other. OpenDatabase comes first, since it hands out the handle.
 */
#include "store/PagedStore.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <optional>

#include "FileSpec.h"
#include "FileUtil.h"
#include "platform/fs/FileSystem.h"

namespace {

// ReadFile compares the first line with this text exactly, so changing it makes existing spill
// files read as foreign ones, that is, as empty databases.
constexpr char kBanner[] = "Korvane Software, Inc. Ombrel 1.2";
constexpr std::size_t kLineLimit = 1023;

// strcmp orders bytes as unsigned values, as string_view does in the index. The chain and the
// index rely on that agreement: a different order here would make LocateKey's cursor path and its
// index path disagree.
int CompareKeys(const char* a, const char* b) { return std::strcmp(a, b); }

// A path that cannot be converted gives an empty string, which the callers test for before they
// open anything.
std::string NativePath(const std::string& path)
{
    const std::optional<std::string> native = lwp::ToNativePath(path);
    return native ? *native : std::string();
}

// Reads the lines and numbers of a spill file held in memory. Every read
// answers false once the text runs out, so a file that is cut short can
// never pass for a whole one.
class SpillReader {
public:
    explicit SpillReader(const std::vector<char>& bytes) : bytes_(bytes) {}

    // The search for the line feed is bounded by kLineLimit, so damaged data without line feeds is
    // given up early. The position moves on success alone, and never beyond the end of the bytes,
    // which the subtraction in Data depends on.
    bool Line(std::string& out)
    {
        const std::size_t size = bytes_.size();
        std::size_t end = pos_;
        while (end < size && bytes_[end] != '\n' && end - pos_ <= kLineLimit) ++end;
        if (end >= size || bytes_[end] != '\n') return false;
        out.assign(bytes_.data() + pos_, end - pos_);
        pos_ = end + 1;
        return true;
    }

    // Accepts plain digits only: no sign, no blank, no empty line. Ten digits always fit the
    // 64-bit sum, so the range test can wait until the end; "4294967296" has ten digits but is one
    // above the 32-bit maximum and fails there.
    bool Number(std::uint32_t& out)
    {
        std::string line;
        if (!Line(line) || line.empty() || line.size() > 10) return false;
        std::uint64_t value = 0;
        for (char c : line) {
            if (c < '0' || c > '9') return false;
            value = value * 10 + static_cast<unsigned>(c - '0');
        }
        if (value > std::numeric_limits<std::uint32_t>::max()) return false;
        out = static_cast<std::uint32_t>(value);
        return true;
    }

    // length raw bytes followed by one line feed.
    bool Data(std::uint32_t length, ByteBuffer& out)
    {
        // The length decides where the data ends, so the bytes may contain line feeds themselves.
        // The extra 1 is the closing line feed, whose presence also confirms that the length was
        // right.
        if (bytes_.size() - pos_ < static_cast<std::size_t>(length) + 1) return false;
        if (bytes_[pos_ + length] != '\n') return false;
        out.Put(bytes_.data() + pos_, length, ByteBuffer::kPutReplace);
        pos_ += static_cast<std::size_t>(length) + 1;
        return true;
    }

private:
    const std::vector<char>& bytes_;
    std::size_t pos_ = 0;
};

// Appends to bytes, so the caller passes an empty vector. fread returns 0 both at the end of the
// file and on an error; ferror tells them apart, so a failed read is not taken for a short file.
bool ReadWholeFile(const std::string& native, std::vector<char>& bytes)
{
    std::FILE* file = std::fopen(native.c_str(), "rb");
    if (!file) return false;
    char chunk[65536];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
    const bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}

}  // namespace

// One record, allocated on its own and owned by the chain of its table. The index holds a view of
// key, so key must not change and the record must not move while it is linked.
struct PagedStore::Record {
    Record* next = nullptr;  // larger key
    Record* previous = nullptr;  // smaller key
    std::uint32_t value = 0;
    std::string key;
    ByteBuffer data;
};

// One database. Slots are held by pointer, so a Slot* stays valid when slots_ grows, and a closed
// slot is kept for the next OpenDatabase.
struct PagedStore::Slot {
    std::uint32_t inUse = 0;
    std::string path;  // empty: no file
    bool hasFile = false;  // counted in fileCount_
    std::uint32_t created = 0;
    // True while the records exist in the file alone and the tables here are empty; Database must
    // load them before they are used.
    bool spilled = false;
    // The value of useCounter_ at the last access; EvictOne picks the smallest.
    std::uint32_t stamp = 0;
    std::uint32_t idCounter = 0;
    Table tables[kTableCount];

    ~Slot()
    {
        for (Table& table : tables) FreeRecords(table);
    }
};

// Defined here because destroying the slots needs the complete Slot type. Destruction frees the
// records but neither saves a database nor deletes its file.
PagedStore::PagedStore() = default;
PagedStore::~PagedStore() = default;

// ---- Records and tables ---------------------------------------------------

void PagedStore::FreeRecords(Table& table)
{
    Record* record = table.head;
    while (record) {
        Record* next = record->next;
        delete record;
        record = next;
    }
    table.head = nullptr;
    table.cursor = nullptr;
    table.count = 0;
    // The views in the index point into keys that are already deleted here. Clearing the map
    // compares no keys, so it does not read them; a lookup or an erase by key at this point would.
    table.index.clear();
}

// Tries the cursor and the neighbour on the key's side before it searches the index. With keys a,
// b, d and the cursor on b, a search for c compares above b and below d, giving lower = b and
// upper = d without touching the index. A null lower or upper means that the key lies before the
// first or after the last record.
void PagedStore::LocateKey(const Table& table, const char* key, Record*& lower, Record*& upper)
{
    // The neighbours that the walk from the cursor would find, taken from
    // the key index: both the record itself when the key is there.
    lower = nullptr;
    upper = nullptr;
    // Runs of operations on neighbouring keys stay next to the cursor.
    if (Record* cursor = table.cursor) {
        const int order = CompareKeys(key, cursor->key.c_str());
        if (order == 0) {
            lower = upper = cursor;
            return;
        }
        Record* side = order < 0 ? cursor->previous : cursor->next;
        const int beyond = side ? CompareKeys(key, side->key.c_str()) : 0;
        if (side && beyond == 0) {
            lower = upper = side;
            return;
        }
        if (!side || (order < 0 ? beyond > 0 : beyond < 0)) {
            lower = order < 0 ? side : cursor;
            upper = order < 0 ? cursor : side;
            return;
        }
    }
    // lower_bound gives the first key not below the wanted one: either the key itself or its upper
    // neighbour, with the lower neighbour just before it.
    auto it = table.index.lower_bound(std::string_view(key));
    if (it != table.index.end() && it->first == key) {
        lower = upper = it->second;
        return;
    }
    if (it != table.index.end()) upper = it->second;
    if (it != table.index.begin()) lower = std::prev(it)->second;
}

PagedStore::Record* PagedStore::FindExact(const Table& table, const char* key)
{
    Record* lower;
    Record* upper;
    LocateKey(table, key, lower, upper);
    // LocateKey sets both neighbours to the same record only for an exact match; in an empty table
    // both are null, hence the first test.
    return lower && lower == upper ? lower : nullptr;
}

// Puts the record into the chain and the index but leaves count and cursor to the caller. On false
// nothing was linked and the caller still owns the record.
bool PagedStore::LinkRecord(Table& table, Record* record)
{
    if (!table.head) {
        table.head = record;
        table.index.clear();
        table.index.emplace(record->key, record);
        return true;
    }
    Record* lower;
    Record* upper;
    LocateKey(table, record->key.c_str(), lower, upper);
    if (lower && lower == upper) return false;  // the key is there already: linking it twice would cross the chain
    record->previous = lower;
    record->next = upper;
    if (lower) lower->next = record;
    else table.head = record;
    if (upper) upper->previous = record;
    table.index.emplace(record->key, record);
    return true;
}

void PagedStore::Deliver(const Record& record, char* key, std::uint32_t* value, void* data, std::uint32_t* length, bool withData)
{
    // The size + 1 takes the terminating zero along; a key of 511 characters therefore fills a
    // 512-byte buffer exactly.
    if (key) std::memcpy(key, record.key.c_str(), record.key.size() + 1);
    if (value) *value = record.value;
    // On entry *length is the room in data, on return the bytes copied. A record of 100 bytes with
    // *length 64 delivers the first 64 and still returns success, so the caller cannot tell from
    // the result that data was cut.
    if (withData && data && length) {
        const std::uint32_t n = std::min(record.data.GetLength(), *length);
        if (n) std::memcpy(data, record.data.GetData(), n);
        *length = n;
    }
}

// ---- Databases --------------------------------------------------------------

PagedStore::Slot* PagedStore::SlotAt(int db) const
{
    if (db < 1 || static_cast<std::size_t>(db) > slots_.size()) return nullptr;
    Slot* slot = slots_[static_cast<std::size_t>(db) - 1].get();
    return slot->inUse ? slot : nullptr;
}

// Handle 1 counts here although EvictOne never picks it, so it takes up one place of the limit.
int PagedStore::LoadedCount() const
{
    int count = 0;
    for (const auto& slot : slots_)
        if (slot->inUse && !slot->spilled) ++count;
    return count;
}

PagedStore::Slot* PagedStore::Database(int db)
{
    Slot* slot = SlotAt(db);
    if (!slot) return nullptr;
    if (slot->spilled) {
        // Room is made before loading. The wanted slot is still marked spilled, so EvictOne cannot
        // choose it.
        if (LoadedCount() >= cacheLimit_) EvictOne();
        // A spill file that cannot be read back whole leaves the database
        // spilled: its operations fail instead of working on a part of it.
        if (ReadFile(*slot) < 0) return nullptr;
        slot->spilled = false;
    }
    slot->stamp = ++useCounter_;
    return slot;
}

void PagedStore::EvictOne()
{
    Slot* chosen = nullptr;
    // Starts at index 1 to leave out handle 1, which may have no file to go to.
    for (std::size_t i = 1; i < slots_.size(); ++i) {
        Slot* slot = slots_[i].get();
        if (!slot->inUse || slot->spilled) continue;
        if (!chosen || slot->stamp < chosen->stamp) chosen = slot;
    }
    // The records are freed only after the write succeeded. When it fails the database stays
    // loaded, even if that keeps the count above the limit.
    if (!chosen || !WriteFile(*chosen)) return;
    for (Table& table : chosen->tables) {
        FreeRecords(table);
        table.inUse = 0;
    }
    chosen->spilled = true;
}

void PagedStore::SetCacheLimit(int count)
{
    cacheLimit_ = static_cast<std::uint16_t>(std::clamp(count, 0, 0xFFFF));
    // The number of attempts is fixed at the start, so an eviction that cannot be done does not
    // make the loop run forever. With 5 loaded and a limit of 3, EvictOne is called twice.
    for (int excess = LoadedCount() - cacheLimit_; excess > 0; --excess) EvictOne();
}

int PagedStore::OpenDatabase(const char* path, int, int, int mode)
{
    if (LoadedCount() >= cacheLimit_) EvictOne();
    ++useCounter_;

    Slot* slot = nullptr;
    int handle = 0;
    // The lowest free slot is taken, so the handle of a closed database can come back for another
    // one.
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        if (!slots_[i]->inUse) {
            slot = slots_[i].get();
            handle = static_cast<int>(i) + 1;
            break;
        }
    }
    if (!slot) {
        if (slots_.size() >= 0xFFFF) return 0;
        slots_.push_back(std::make_unique<Slot>());
        slot = slots_.back().get();
        handle = static_cast<int>(slots_.size());
    }
    slot->inUse = 1;
    slot->spilled = false;
    slot->idCounter = 0;
    slot->stamp = useCounter_;
    slot->path = path ? path : "";
    // This is the value for a new or foreign file; a spill file that is read below replaces it
    // with its own flag.
    slot->created = mode != 1 ? 1 : 0;

    const std::string native = slot->path.empty() ? std::string() : NativePath(slot->path);
    if (!native.empty()) {
        if (std::FILE* probe = std::fopen(native.c_str(), "rb")) {
            std::fclose(probe);
            // Only -1 is a failure. A result of 0 means that the file holds no spill data, and the
            // slot goes on as an empty database tied to that path.
            if (ReadFile(*slot) < 0) {
                ReleaseSlot(*slot, false);
                return 0;
            }
            slot->hasFile = true;
            ++fileCount_;
            return handle;
        }
        // "x": never truncate a file that exists but could not be read.
        if (std::FILE* created = std::fopen(native.c_str(), "wbx")) {
            std::fclose(created);
            slot->hasFile = true;
            ++fileCount_;
            return handle;
        }
    }
    // Handle 1 may work without a file. Its path is cleared, so it lives in memory and WriteFile
    // returns false for it; any other handle needs a file to be evicted to, so the open fails.
    if (handle > 1) {
        ReleaseSlot(*slot, false);
        return 0;
    }
    slot->path.clear();
    return handle;
}

// Returns the slot to its empty state for reuse by OpenDatabase. deleteFile is false after a
// failed open, which leaves the file on disk. The path is cleared last because the deletion needs
// it.
void PagedStore::ReleaseSlot(Slot& slot, bool deleteFile)
{
    for (Table& table : slot.tables) {
        FreeRecords(table);
        table.inUse = 0;
    }
    slot.inUse = 0;
    slot.spilled = false;
    slot.stamp = 0;
    slot.idCounter = 0;
    slot.created = 0;
    if (deleteFile && !slot.path.empty()) DeletePath(FileSpec(TextString(slot.path.c_str())));
    if (slot.hasFile && fileCount_ > 0) --fileCount_;
    slot.hasFile = false;
    slot.path.clear();
}

bool PagedStore::CloseDatabase(int db)
{
    // SlotAt is enough here: a spilled database need not be read back just to be deleted.
    Slot* slot = SlotAt(db);
    if (!slot) return false;
    ReleaseSlot(*slot, true);
    return true;
}

bool PagedStore::Save(int db)
{
    Slot* slot = SlotAt(db);
    if (!slot) return false;
    if (slot->spilled) return true;  // its file holds it already
    return WriteFile(*slot);
}

int PagedStore::AllocateTable(int db)
{
    Slot* slot = Database(db);
    if (!slot) return 0;
    // Starts at 1, so table 0 is never handed out and 0 can mean that no table is free.
    for (int i = 1; i < kTableCount; ++i) {
        if (!slot->tables[i].inUse) {
            slot->tables[i].inUse = 1;
            return i;
        }
    }
    return 0;
}

void PagedStore::MarkTableUsed(int db, int table)
{
    Slot* slot = Database(db);
    if (slot && table >= 0 && table < kTableCount) slot->tables[table].inUse = 1;
}

void PagedStore::MarkTableFree(int db, int table)
{
    Slot* slot = Database(db);
    // Only the flag changes. The records stay and remain reachable, since Execute does not test
    // inUse; ClearTable is what removes them.
    if (slot && table >= 0 && table < kTableCount) slot->tables[table].inUse = 0;
}

bool PagedStore::ClearTable(int db, int table)
{
    Slot* slot = Database(db);
    if (!slot || table < 0 || table >= kTableCount) return false;
    FreeRecords(slot->tables[table]);
    return true;
}

// ---- Record operations ---------------------------------------------------------

int PagedStore::Execute(int op, int db, int tableIndex, char* key, std::uint32_t* value, void* data, std::uint32_t* length)
{
    // Loads the database if it was spilled, so even kIsValid answers 1 only when the records could
    // be brought into memory.
    Slot* slot = Database(db);
    if (!slot) return 0;
    if (op == kIsValid) return 1;
    if (op == kNextId) {
        if (!value) return 0;
        *value = ++slot->idCounter;
        return 1;
    }
    if (op == kDirectory) {
        if (!data || !length || *length < kDirectorySize) return 0;
        // Writes 250 counts followed by 250 in-use flags, each as four bytes with the lowest
        // first, whatever the byte order of the machine. For table 2 the count is at bytes 8-11
        // and the flag at (250 + 2) * 4 = 1008-1011.
        unsigned char* out = static_cast<unsigned char*>(data);
        for (int i = 0; i < kTableCount; ++i) {
            const std::uint32_t words[2] = {slot->tables[i].count, slot->tables[i].inUse};
            for (int half = 0; half < 2; ++half)
                for (int b = 0; b < 4; ++b) out[(half * kTableCount + i) * 4 + b] = static_cast<unsigned char>(words[half] >> (8 * b));
        }
        *length = kDirectorySize;
        return 1;
    }
    if (op < kInsert || op > kCount || tableIndex < 0 || tableIndex >= kTableCount) return 0;
    Table& table = slot->tables[tableIndex];

    // The operations on one named record find it first; a missing key or
    // record fails them alike.
    Record* named = nullptr;
    if (op == kUpdate || op == kPrevious || op == kNext || op == kGet || op == kSeek || op == kDelete) {
        named = key ? FindExact(table, key) : nullptr;
        if (!named) return 0;
    }

    switch (op) {
    case kInsert: {
        if (!key || !value) return 0;
        // Looks at no more than 512 bytes, so a key without an early terminator is not scanned
        // further; a result of 512 means too long.
        const std::size_t keyLength = strnlen(key, kMaxKeyLength + 1);
        // A key the spill file cannot carry (too long, or holding a line
        // feed) would come back as another key: refuse it here.
        if (keyLength > static_cast<std::size_t>(kMaxKeyLength) || std::memchr(key, '\n', keyLength)) return 0;
        auto record = std::make_unique<Record>();
        record->key.assign(key, keyLength);
        record->value = *value;
        if (data && length && *length) record->data.Put(data, *length, ByteBuffer::kPutReplace);
        // Until the link succeeds the unique_ptr owns the record, so a duplicate key frees it and
        // leaves the table and its cursor as they were.
        if (!LinkRecord(table, record.get())) return 0;
        table.cursor = record.release();
        ++table.count;
        return 1;
    }
    case kUpdate:
        table.cursor = named;
        // Replaces the data alone; the record's value stays, whatever the value argument holds.
        // Without data or length the new size is 0.
        named->data.Put(data, data && length ? *length : 0, ByteBuffer::kPutReplace);
        return 1;
    case kFirst:
        if (!table.head) return 0;
        table.cursor = table.head;
        Deliver(*table.cursor, key, value, data, length, true);
        return 1;
    case kPrevious:
    case kNext: {
        // The step starts from the record named by key, not from the cursor. Since the new key is
        // written into the same buffer, a walk is kFirst followed by kNext until 0. Deleting the
        // current record on the way ends the walk, because its key is no longer found.
        Record* step = op == kNext ? named->next : named->previous;
        if (!step) return 0;
        table.cursor = step;
        Deliver(*step, key, value, data, length, true);
        return 1;
    }
    case kLast: {
        if (table.index.empty()) return 0;
        // The chain has no tail pointer; the last index entry is the largest key.
        Record* record = table.index.rbegin()->second;
        table.cursor = record;
        Deliver(*record, key, value, data, length, data && length);
        return 1;
    }
    // Unlike kSeek, kGet leaves the cursor where it is.
    case kGet: Deliver(*named, nullptr, value, data, length, true); return 1;
    case kSeek:
        table.cursor = named;
        Deliver(*named, nullptr, value, data, length, data && length && *length != 0);
        return 1;
    case kDelete:
        if (named->previous) named->previous->next = named->next;
        else table.head = named->next;
        if (named->next) named->next->previous = named->previous;
        // The cursor moves to the next record, or to the previous one at the end, so it never
        // points at the deleted record. With a, b, c, deleting b puts it on c and deleting c then
        // puts it on a; after the last record it is null.
        table.cursor = named->next ? named->next : named->previous;
        --table.count;
        // Must come before the delete, because the index entry is a view of this record's key.
        table.index.erase(std::string_view(named->key));
        delete named;
        return 1;
    case kCount:
        if (!value) return 0;
        *value = table.count;
        return 1;
    default: return 0;
    }
}

// ---- Spill files ---------------------------------------------------------------

bool PagedStore::WriteFile(Slot& slot)
{
    if (slot.path.empty()) return false;
    const FileSpec spec{TextString(slot.path.c_str())};
    // A read-only file cannot be opened for writing; it is left as it is and
    // the write counts as done, as for any file that cannot be opened in a
    // folder or file that is not writable.
    const auto cannotOpen = [&spec] { return !TestFileAttributes(spec, 2) || !IsFolderWritable(spec, false); };
    if (FileExists(spec) && !TestFileAttributes(spec, 2)) return true;
    const std::string native = NativePath(slot.path);
    if (native.empty()) return cannotOpen();
    const std::string temporary = native + ".tmp";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) return cannotOpen();

    // n is one more than the highest table that is in use or holds records, which keeps the empty
    // tail out of the file. With tables 2 and 5 in use n is 6, and entries 0-5 are written,
    // including the empty ones between.
    int n = 0;
    for (int i = kTableCount; i > 0; --i) {
        if (slot.tables[i - 1].inUse || slot.tables[i - 1].count) {
            n = i;
            break;
        }
    }
    bool ok = std::fprintf(file, "%s\n%u\n%u\n%u\n%d\n", kBanner, slot.inUse, slot.idCounter, slot.created, n) > 0;
    for (int i = 0; ok && i < n; ++i) {
        const Table& table = slot.tables[i];
        ok = std::fprintf(file, "%d\n%u\n%u\n", i, table.inUse, table.count) > 0;
        for (const Record* record = table.head; ok && record; record = record->next) {
            const std::uint32_t size = record->data.GetLength();
            // The key is written as a bare line, which works because kInsert refuses line feeds
            // and overlong keys. The data goes out with fwrite, as it may hold zero bytes.
            ok = std::fprintf(file, "%u\n%s\n%u\n", record->value, record->key.c_str(), size) > 0 &&
                 (size == 0 || std::fwrite(record->data.GetData(), 1, size, file) == size) && std::fputc('\n', file) != EOF;
        }
    }
    // Buffered output may fail only when it is flushed at the close, so its result counts too.
    // fclose stands first so that the file is closed even after an earlier error.
    ok = std::fclose(file) == 0 && ok;
    if (ok) ok = lwp::ReplaceFile(temporary, native);
    if (!ok) std::remove(temporary.c_str());
    return ok;
}

int PagedStore::ReadFile(Slot& slot)
{
    const std::string native = slot.path.empty() ? std::string() : NativePath(slot.path);
    std::vector<char> bytes;
    if (native.empty() || !ReadWholeFile(native, bytes)) return -1;

    SpillReader reader(bytes);
    std::string line;
    // An empty file also ends here and gives 0. OpenDatabase creates such a file for a new
    // database, so it has to pass for an empty database and not for a damaged one.
    if (!reader.Line(line)) {
        // A file cut off inside the banner was a spill file once.
        const std::size_t size = bytes.size();
        const bool cutBanner = size > 0 && size <= sizeof kBanner - 1 && std::memcmp(bytes.data(), kBanner, size) == 0;
        return cutBanner ? -1 : 0;
    }
    if (line != kBanner) return 0;

    // Read into tables of our own first: only a whole file is taken.
    struct Tables {
        Table entries[kTableCount];
        ~Tables()
        {
            for (Table& table : entries) FreeRecords(table);
        }
    } read;
    std::uint32_t inUse, idCounter, created, count;
    // An in-use flag of 0 is refused because the value is copied into the slot, where 0 would make
    // it look free.
    if (!reader.Number(inUse) || !reader.Number(idCounter) || !reader.Number(created) || !reader.Number(count) || inUse == 0 ||
        count > static_cast<std::uint32_t>(kTableCount))
        return -1;
    for (std::uint32_t i = 0; i < count; ++i) {
        Table& table = read.entries[i];
        std::uint32_t index, records;
        if (!reader.Number(index) || index != i || !reader.Number(table.inUse) || !reader.Number(records)) return -1;
        Record* last = nullptr;
        for (std::uint32_t r = 0; r < records; ++r) {
            auto record = std::make_unique<Record>();
            std::uint32_t size;
            // Keys must rise strictly, which rules out duplicates and lets the records be appended
            // without a search. A zero byte inside a key is refused because strcmp would see only
            // the part before it.
            if (!reader.Number(record->value) || !reader.Line(record->key) ||
                record->key.size() > static_cast<std::size_t>(kMaxKeyLength) || std::memchr(record->key.data(), '\0', record->key.size()) ||
                (last && CompareKeys(last->key.c_str(), record->key.c_str()) >= 0) || !reader.Number(size) ||
                !reader.Data(size, record->data))
                return -1;
            record->previous = last;
            if (last) last->next = record.get();
            else table.head = record.get();
            // Keys arrive in order, so the end of the map is the right hint and no search through
            // the index is needed.
            table.index.emplace_hint(table.index.end(), record->key, record.get());
            // From here the table's chain owns the record, so a later return of -1 frees it
            // through ~Tables.
            last = record.release();
            ++table.count;
        }
    }

    for (int i = 0; i < kTableCount; ++i) {
        Table& target = slot.tables[i];
        FreeRecords(target);
        if (static_cast<std::uint32_t>(i) < count) {
            // Moving a Table copies its raw pointers, so the source is reset; otherwise ~Tables
            // would delete the records the slot now owns. The records themselves stay at their
            // addresses, which keeps the index views valid.
            target = std::move(read.entries[i]);
            read.entries[i] = Table();
        }
    }
    slot.inUse = inUse;
    slot.idCounter = idCounter;
    slot.created = created;
    return 1;
}
