/*
 * Keeps named tables of keyed records in one database file on top of a PagedStore. A catalog table
 * maps each name to a table index followed by the table's field descriptors, and a system table
 * holds records keyed by kind and field, the format version and the directory among them. Open or
 * SaveAs sets database_, Close clears it, and Execute, through which the record operations pass,
 * fails while it is 0. Commit records the directory and, at a level above 1, has the pages saved.
 */
#include "store/KeyedTableStore.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "AppAlerts.h"
#include "FileUtil.h"
#include "TextConvert.h"
#include "store/PagedStore.h"
#include "AlertIds.h"

namespace {
// Descriptors a catalog record may hold; keeps the record buffer bounded.
constexpr int kMaxFields = 4096;
// A catalog record is four bytes of table index, two of field count and eight per descriptor, so
// the largest takes 6 + 8 * 4096 = 32774 bytes.
constexpr std::uint32_t kCatalogBufferSize = 6 + 8 * kMaxFields;

constexpr std::size_t kKeyBuffer = PagedStore::kMaxKeyLength + 1;

std::uint32_t ReadLE32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24); }

void WriteLE32(unsigned char* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// Copies a name into a key buffer; false when it is too long to be a key.
bool ToKey(const char* name, char (&key)[kKeyBuffer])
{
    if (!name) return false;
    const std::size_t n = strnlen(name, kKeyBuffer);
    if (n >= kKeyBuffer) return false;
    std::memcpy(key, name, n + 1);
    return true;
}

}  // namespace

// Packs both numbers into a decimal key: kind 3, field 5 gives 3 * 4096 + 5 = 12293. A field
// outside 0 to 4095 counts as 0, which keeps it from running into the keys of another kind but
// makes it share the record of field 0.
TextString SystemRecordKey(int kind, int field)
{
    const int add = field >= 0 && field <= 4095 ? field : 0;
    return IntToText(kind * 4096 + add);
}

// Only a reference is kept; the PagedStore has to outlive this object, whose destructor still
// closes the database through it.
KeyedTableStore::KeyedTableStore(PagedStore& pages) : pages_(pages) {}

KeyedTableStore::~KeyedTableStore() { Close(); }

// Unlike Close this does not touch database_, so it fits only the paths of Open where no database
// is open yet.
void KeyedTableStore::Fail()
{
    path_.Clear();
    pathText_.Empty();
    argument_ = 0;
    mode_ = 0;
}

void KeyedTableStore::ComputeReadOnly() { readOnly_ = !(TestFileAttributes(path_, 2) && IsFolderWritable(path_, false)); }

bool KeyedTableStore::CreateFile(bool reserve)
{
    database_ = pages_.OpenDatabase(pathText_.c_str(), 0, 0, 2);
    if (!database_) {
        readOnly_ = 1;
        open_ = 0;
        return false;
    }
    // Has to come before the version record is written, since WriteSystemRecord refuses while
    // readOnly_ is set.
    ComputeReadOnly();
    open_ = 1;
    modified_ = 1;
    if (reserve) {
        const unsigned char version[4] = {246, 0, 0, static_cast<unsigned char>(PagedStore::FormatVersion())};
        ByteBuffer record;
        record.Append(version, sizeof version);
        WriteSystemRecord(record, kVersionKind, 0);
    }
    return true;
}

// A store without a version record is accepted, as CreateFile writes one only when reserve is set.
// If there is one, bytes 1 to 3 form the number, highest first: 246, 0, 0, 5 reads as 5. A failed
// opening or a different number shows the alert and closes the store.
bool KeyedTableStore::OpenDatabaseAndCheck()
{
    if (!database_) database_ = pages_.OpenDatabase(pathText_.c_str(), 0, 0, mode_);
    bool ok = database_ != 0;
    if (ok) {
        char key[kKeyBuffer];
        ToKey(SystemRecordKey(kVersionKind, 0).c_str(), key);
        unsigned char version[4];
        std::uint32_t value = 0;
        std::uint32_t length = sizeof version;
        if (Execute(PagedStore::kGet, kSystemTable, key, &value, version, &length)) {
            // A version record too short to hold a version is damaged.
            const std::uint32_t number = length < 4 ? 0 : (version[1] << 16) | (version[2] << 8) | version[3];
            ok = number == static_cast<std::uint32_t>(PagedStore::FormatVersion());
        }
    }
    if (!ok) {
        const TextString shown = pathText_;
        ShowAlert(AlertWarning, alertid::kStoreOlder, shown.c_str());
        Close();
    }
    return ok;
}

// Mode 2 opens a store or creates it, mode 1 needs an existing file, and other modes fail. A call
// on a store already open returns false and leaves that store as it was.
bool KeyedTableStore::Open(const TextString& path, int argument, int mode, bool reserve)
{
    if (database_) return false;
    const FileSpec spec(path);
    if (mode == 2) {
        path_ = spec;
        pathText_ = path;
        // An empty file is a name held for a new store, not a store.
        if ((!FileExists(spec) || GetFileSizeOf(spec) == 0) && !CreateFile(reserve)) {
            Fail();
            return false;
        }
        created_ = 1;
    } else if (mode == 1 && FileExists(spec)) {
        path_ = spec;
        pathText_ = path;
        created_ = 0;
    } else {
        Fail();
        return false;
    }
    argument_ = argument;
    mode_ = mode;
    if (!OpenDatabaseAndCheck()) return false;
    ComputeReadOnly();
    pages_.MarkTableUsed(database_, kCatalogTable);
    if (reserve) {
        pages_.MarkTableUsed(database_, kSystemTable);
        pages_.MarkTableUsed(database_, kReservedTable);
    }
    open_ = 1;
    return true;
}

void KeyedTableStore::Close()
{
    // Closing the database frees all its tables at once, so the in-use
    // flags of the system tables need no clearing one by one.
    if (database_) {
        pages_.CloseDatabase(database_);
        database_ = 0;
    }
    path_.Clear();
    pathText_.Empty();
    argument_ = 0;
    mode_ = 0;
    created_ = 0;
    open_ = 0;
}

bool KeyedTableStore::SaveAs(const TextString& path, int argument, int mode, bool reserve)
{
    if (!database_) return false;
    const FileSpec target(path);
    // Copying the working file onto itself and then closing the store
    // would delete the only copy.
    if (target.Compare(path_) == 0) return false;
    unsigned char directory[PagedStore::kDirectorySize];
    std::uint32_t length = sizeof directory;
    Execute(PagedStore::kDirectory, 0, nullptr, nullptr, directory, &length);

    const auto copy = [&] { return CopyFileTo(path_, target) && SetFileWritable(target, mode == 1 ? 1 : 2); };
    // The second try comes before closing: once closed, the working file
    // is gone and there would be nothing left to copy.
    if (!copy() && !copy()) return false;
    // From here on a false result can mean that the store is closed; the failures above leave the
    // working store open.
    Close();
    if (!FileExists(target) || !Open(path, argument, mode, reserve)) return false;
    return Execute(PagedStore::kIsValid, 0, nullptr, nullptr, nullptr, nullptr);
}

bool KeyedTableStore::Execute(int op, int table, char* key, std::uint32_t* value, void* data, std::uint32_t* length)
{
    return database_ && pages_.Execute(op, database_, table, key, value, data, length) != 0;
}

// ---- Named tables ------------------------------------------------------------------

int KeyedTableStore::TableId(const char* name)
{
    if (!database_ || !name) return 0;
    char key[kKeyBuffer];
    unsigned char data[4];
    std::uint32_t value = 0;
    std::uint32_t length = sizeof data;
    bool found = Execute(PagedStore::kFirst, kCatalogTable, key, &value, data, &length);
    while (found) {
        if (std::strcmp(key, name) == 0) {
            if (length < 4) return 0;
            const std::uint32_t index = ReadLE32(data);
            return index >= 1 && index < PagedStore::kTableCount ? static_cast<int>(index) : 0;
        }
        // Execute writes the record's length back through this variable, so the buffer size has to
        // be set again before each step.
        length = sizeof data;
        found = Execute(PagedStore::kNext, kCatalogTable, key, &value, data, &length);
    }
    return 0;
}

// Returns the existing index when the name is already in the catalog, without touching the table's
// records. 0 means failure.
int KeyedTableStore::CreateTable(const char* name)
{
    char key[kKeyBuffer];
    if (!database_ || !ToKey(name, key)) return 0;
    if (const int existing = TableId(name)) return existing;
    const int index = pages_.AllocateTable(database_);
    if (!index) return 0;
    std::uint32_t number = 0;
    Execute(PagedStore::kNextId, 0, nullptr, &number, nullptr, nullptr);
    // The index may still hold the records of a table dropped earlier.
    pages_.ClearTable(database_, index);
    // The last two bytes are the field count, 0 for a new table; ReadCatalog rejects a record
    // shorter than these six.
    unsigned char data[6] = {};
    WriteLE32(data, static_cast<std::uint32_t>(index));
    std::uint32_t length = sizeof data;
    if (!Execute(PagedStore::kInsert, kCatalogTable, key, &number, data, &length)) {
        // Without this the index would stay taken though no name leads to it.
        pages_.MarkTableFree(database_, index);
        return 0;
    }
    modified_ = 1;
    return index;
}

// With a name the index argument is ignored. Without one only the index is freed and no catalog
// record is removed. A name that is not found still gives true.
bool KeyedTableStore::DropTable(const char* name, int index)
{
    if (!database_) return false;
    if (!name || !*name) {
        if (index > 0) pages_.MarkTableFree(database_, index);
    } else {
        if (const int id = TableId(name)) pages_.MarkTableFree(database_, id);
        char key[kKeyBuffer];
        std::uint32_t value = 0;
        if (ToKey(name, key) && Execute(PagedStore::kSeek, kCatalogTable, key, &value, nullptr, nullptr))
            Execute(PagedStore::kDelete, kCatalogTable, key, nullptr, nullptr, nullptr);
    }
    modified_ = 1;
    return true;
}

bool KeyedTableStore::ClearTable(int index) { return database_ && pages_.ClearTable(database_, index); }

bool KeyedTableStore::HasRoomFor(int n)
{
    std::uint32_t count = 0;
    if (!Execute(PagedStore::kCount, kCatalogTable, nullptr, &count, nullptr, nullptr)) return false;
    return PagedStore::MaxTables() - static_cast<int>(count) >= n;
}

int KeyedTableStore::RecordCount(int index)
{
    std::uint32_t count = 0;
    return Execute(PagedStore::kCount, index, nullptr, &count, nullptr, nullptr) ? static_cast<int>(count) : 0;
}

// The cursor counts the tables already handed out: start with 0, and with two tables the calls
// leave it at 1, 2 and then 0 with false. Each call walks from the first record again, so dropping
// a table already returned shifts the rest and the next one is passed over.
bool KeyedTableStore::NextTable(int& cursor, int& index, TextString& name)
{
    name.Empty();
    index = 0;
    std::uint32_t count = 0;
    if (cursor >= 0 && Execute(PagedStore::kCount, kCatalogTable, nullptr, &count, nullptr, nullptr) &&
        static_cast<std::uint32_t>(cursor) < count) {
        char key[kKeyBuffer];
        unsigned char data[4] = {};
        std::uint32_t value = 0;
        std::uint32_t length = sizeof data;
        bool found = Execute(PagedStore::kFirst, kCatalogTable, key, &value, data, &length);
        for (int step = 0; found && step < cursor; ++step) {
            length = sizeof data;
            found = Execute(PagedStore::kNext, kCatalogTable, key, &value, data, &length);
        }
        if (found) {
            name = key;
            index = length >= 4 ? static_cast<int>(ReadLE32(data)) : 0;
            ++cursor;
        }
    }
    if (name.IsEmpty()) cursor = 0;
    return cursor != 0;
}

// ---- Field descriptors ---------------------------------------------------------

bool KeyedTableStore::ReadCatalog(const char* name, ByteBuffer& data, std::uint32_t* number)
{
    char key[kKeyBuffer];
    if (!ToKey(name, key)) return false;
    std::vector<unsigned char> bytes(kCatalogBufferSize);
    std::uint32_t length = kCatalogBufferSize;
    std::uint32_t value = 0;
    if (!Execute(PagedStore::kGet, kCatalogTable, key, &value, bytes.data(), &length) || length < 6) return false;
    data.Put(bytes.data(), length, ByteBuffer::kPutReplace);
    if (number) *number = value;
    return true;
}

int KeyedTableStore::FieldCount(const char* name)
{
    ByteBuffer data;
    if (!ReadCatalog(name, data, nullptr)) return 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(data.GetData());
    return p[4] | (p[5] << 8);
}

bool KeyedTableStore::GetField(const char* name, int index, TableField& out)
{
    out = TableField();
    ByteBuffer data;
    if (index < 0 || !ReadCatalog(name, data, nullptr)) return false;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(data.GetData());
    const int count = p[4] | (p[5] << 8);
    // Index 2 needs a record of 6 + 8 * 3 = 30 bytes; the length is checked besides the count,
    // because a damaged record may promise more descriptors than it holds.
    const std::uint32_t end = 6 + 8 * static_cast<std::uint32_t>(index + 1);
    if (index >= count || end > data.GetLength()) return false;
    const unsigned char* d = p + 6 + 8 * index;
    out.type = static_cast<std::int16_t>(d[0] | (d[1] << 8));
    out.kind = static_cast<std::int16_t>(d[2] | (d[3] << 8));
    out.number = static_cast<std::int32_t>(ReadLE32(d + 4));
    return true;
}

bool KeyedTableStore::SetField(const char* name, int index, const TableField& field)
{
    ByteBuffer data;
    if (index < 0 || index >= kMaxFields || !ReadCatalog(name, data, nullptr)) return false;
    const std::uint32_t held = (data.GetLength() - 6) / 8;
    // At least ten descriptors are laid out, and held ones are never cut: index 0 on a new table
    // gives 6 + 8 * 10 = 86 bytes, index 12 gives 110.
    const std::uint32_t slots = std::max({10u, static_cast<std::uint32_t>(index) + 1, held});
    std::vector<unsigned char> record(6 + 8 * slots, 0);
    std::memcpy(record.data(), data.GetData(), data.GetLength());
    const int count = record[4] | (record[5] << 8);
    // The count only grows. Setting index 3 on an empty table makes it 4, with descriptors 0 to 2
    // reading as zeros.
    if (count < index + 1) {
        record[4] = static_cast<unsigned char>(index + 1);
        record[5] = static_cast<unsigned char>((index + 1) >> 8);
    }
    unsigned char* d = record.data() + 6 + 8 * index;
    d[0] = static_cast<unsigned char>(field.type);
    d[1] = static_cast<unsigned char>(static_cast<std::uint16_t>(field.type) >> 8);
    d[2] = static_cast<unsigned char>(field.kind);
    d[3] = static_cast<unsigned char>(static_cast<std::uint16_t>(field.kind) >> 8);
    WriteLE32(d + 4, static_cast<std::uint32_t>(field.number));

    char key[kKeyBuffer];
    ToKey(name, key);
    std::uint32_t length = static_cast<std::uint32_t>(record.size());
    if (!Execute(PagedStore::kUpdate, kCatalogTable, key, nullptr, record.data(), &length)) return false;
    modified_ = 1;
    return true;
}

// ---- System records ---------------------------------------------------------------

bool KeyedTableStore::WriteSystemRecord(const ByteBuffer& buffer, int kind, int field)
{
    if (!database_ || readOnly_ || kind < 2 || kind > 13) return false;
    if (buffer.GetLength() > kMaxRecordSize) {
        ShowAlert(AlertWarning, alertid::kRecordTooLarge);
        return false;
    }
    char key[kKeyBuffer];
    ToKey(SystemRecordKey(kind, field).c_str(), key);
    std::uint32_t number = 0;
    std::uint32_t length = buffer.GetLength();
    bool ok;
    // Seeks first because a new key needs an insert with a fresh number, while an existing record
    // is updated and given none.
    if (Execute(PagedStore::kSeek, kSystemTable, key, &number, nullptr, nullptr)) {
        ok = Execute(PagedStore::kUpdate, kSystemTable, key, nullptr, buffer.GetData(), &length);
    } else {
        Execute(PagedStore::kNextId, 0, nullptr, &number, nullptr, nullptr);
        ok = Execute(PagedStore::kInsert, kSystemTable, key, &number, buffer.GetData(), &length);
    }
    if (ok) modified_ = 1;
    return ok;
}

// Success sets the buffer's length to the record's. On failure old contents are removed where the
// buffer can be written, so stale data is not taken for a record.
bool KeyedTableStore::ReadSystemRecord(ByteBuffer& buffer, int kind, int field)
{
    constexpr std::uint32_t kReadSize = kMaxRecordSize + 1;
    bool ok = false;
    if (database_ && kind >= 2 && kind <= 13 && (buffer.GetCapacity() >= kReadSize || buffer.Reserve(kReadSize))) {
        if (char* data = buffer.LockWrite()) {
            char key[kKeyBuffer];
            ToKey(SystemRecordKey(kind, field).c_str(), key);
            std::uint32_t value = 0;
            std::uint32_t length = kReadSize;
            ok = Execute(PagedStore::kGet, kSystemTable, key, &value, data, &length);
            if (!ok) data[0] = 0;
            buffer.UnlockWrite();
            buffer.SetLength(ok ? length : 0);
        }
    }
    if (!ok && buffer.GetCapacity() > 0 && !buffer.IsLocked(ByteBuffer::kLockReadWrite)) {
        buffer.GetData()[0] = 0;
        buffer.SetLength(0);
    }
    return ok;
}

// The directory record is written before Save so that the saved pages contain it. The level is cut
// to 16 bits first: 65537 becomes 1 and does not save. Save is tried even when the record could
// not be written, but the result is then false.
bool KeyedTableStore::Commit(int, int level)
{
    if (!database_ || readOnly_) return false;
    unsigned char directory[PagedStore::kDirectorySize];
    std::uint32_t length = sizeof directory;
    if (!Execute(PagedStore::kDirectory, 0, nullptr, nullptr, directory, &length)) return false;
    ByteBuffer record;
    record.Append(directory, length);
    bool ok = WriteSystemRecord(record, kDirectoryKind, 0);
    if (static_cast<std::int16_t>(level) > 1) ok = pages_.Save(database_) && ok;
    return ok;
}

// Fails on a store with no directory record, which Commit writes, even if the pages themselves are
// valid.
bool KeyedTableStore::Verify()
{
    ByteBuffer record;
    return ReadSystemRecord(record, kDirectoryKind, 0) && Execute(PagedStore::kIsValid, 0, nullptr, nullptr, nullptr, nullptr);
}
