// The library's exports: clients by handle and the operation dispatcher.
#include <cstring>
#include <new>
#include <vector>

#include "IndexEngine.h"
#include "KeyIndex.h"

namespace keyindex {

namespace {

// Serves the exported calls by mapping small integer handles to clients, each with its own engine
// context. A call normally goes through Select, which flushes the previously selected writing
// client, then EnsureOpen, which reopens a file closed by libClose, and then the engine.
// KeyIndexFunc checks and copies the arguments into buffers shared between clients, runs one
// operation, and copies the results back out. The shared buffers and the current selection are why
// calls must not overlap. Table ids and per-table record counts are kept here, beside the engine's
// own work.
constexpr int kClientKeyBuffer = 240;
// Longest record accepted by insert and replace: 29999 bytes pass, 30000 are refused before
// anything is copied.
constexpr int kMaxRecordLength = 29999;
constexpr int kClientHeaderSize = 100;
constexpr int kTableIds = 16;

// One handle's state. It outlives libClose: file name, modes, level and context stay, so that
// EnsureOpen can open the file again, and only FreeSlot destroys it.
struct IndexClient {
    // Replaced with 0 as soon as libNewClient succeeds; afterwards it holds the last level given
    // to libSetLevel.
    std::int32_t level = 3;
    std::uint8_t open = 0;
    std::uint8_t access = 2;
    char shareMode = 'E';
    char fileName[260] = {};
    std::int32_t keyMode = 0;
    IndexContext* context = nullptr;
    // One byte per table id, nonzero when taken: id n is at index n - 1. Ids stop at 16, but
    // operations 12 and 13 copy the whole 20 bytes behind the user area.
    std::uint8_t tableMap[20] = {};
    // The table of the context's last operation, for the re-synchronisation
    // of ops 4 and 5.
    int lastTable = 0;
};

// A null entry in clients is a free slot. Entries are pointers, so growing the vector leaves
// existing clients where they are. current is a handle, with 0 meaning that none is selected.
struct LibraryState {
    std::vector<IndexClient*> clients;
    int current = 0;
    std::uint8_t keyBuffer[kClientKeyBuffer + 4] = {};
    std::uint8_t recordBuffer[kRecordBufferSize] = {};
};

LibraryState& State()
{
    // Made on first use and kept to the end of the process: clients whose
    // files are still open at unload are neither flushed nor closed.
    static LibraryState* state = new LibraryState;
    return *state;
}

// Handles are slot numbers plus one, so 0 is never valid. The result is null for a handle out of
// range and for a freed slot; a freed handle may later name a new client.
IndexClient* ClientOf(int handle)
{
    LibraryState& s = State();
    if (handle <= 0 || handle > static_cast<int>(s.clients.size())) return nullptr;
    return s.clients[static_cast<std::size_t>(handle - 1)];
}

KeyDescriptor kCountedKeys[2] = {{1, 2, nullptr}, {0, 0, nullptr}};

// Creating, opening and reopening must get the same descriptors for a client, so they all ask
// here. Modes other than the counted one pass null.
const KeyDescriptor* DescriptorsFor(const IndexClient& c) { return c.keyMode == KI_KEY_MODE_COUNTED ? kCountedKeys : nullptr; }

// A closed or read-only client has nothing to write and counts as success.
int FlushClient(IndexClient& c)
{
    if (!c.open || c.access == 1) return 1;
    return FlushIndexFile(*c.context) == kOk ? 1 : 0;
}

// Selects a client, flushing the one selected before when it writes.
IndexClient* Select(int handle)
{
    IndexClient* c = ClientOf(handle);
    if (!c) return nullptr;
    LibraryState& s = State();
    if (s.current != handle) {
        // With current at 0 the lookup gives null, so the first selection flushes nothing.
        if (IndexClient* previous = ClientOf(s.current))
            if (previous->open && previous->access == 2) FlushClient(*previous);
        s.current = handle;
    }
    return c;
}

// Reopens a client closed by libClose, with its level.
bool EnsureOpen(IndexClient& c)
{
    if (c.open) return true;
    if (OpenIndexFile(*c.context, c.fileName, c.shareMode, c.access, DescriptorsFor(c)) != kOk) return false;
    SetWriteLevel(*c.context, c.level);
    c.open = 1;
    return true;
}

// Destroys the client and its context without closing the file, so callers deal with an open file
// first. Clearing current keeps a later Select from flushing whichever client takes over this
// slot.
void FreeSlot(int handle)
{
    LibraryState& s = State();
    IndexClient* c = ClientOf(handle);
    if (!c) return;
    delete c->context;
    delete c;
    s.clients[static_cast<std::size_t>(handle - 1)] = nullptr;
    if (s.current == handle) s.current = 0;
}

// Table counters in the first 20 words of the user area.
std::int32_t Counter(IndexContext& cx, int table) { return LoadI32(cx.header.userArea + 4 * table, cx.be); }
// Callers check that table is 0 to 19. Table 3, for example, uses bytes 12 to 15 of the user area.
// Operation 13 replaces that area, and so overwrites these counts too.
void SetCounter(IndexContext& cx, int table, std::int32_t value)
{
    Store32(cx.header.userArea + 4 * table, static_cast<std::uint32_t>(value), cx.be);
}

// Copies a caller's key into the key buffer: a counted key, or a string
// shorter than 240 characters. The rest of the buffer is zeroed, so a key
// of either form is followed by a zero byte.
bool CopyKey(const IndexClient& c, const unsigned char* key, std::uint8_t* buffer)
{
    std::memset(buffer, 0, kClientKeyBuffer + 4);
    if (c.keyMode == KI_KEY_MODE_COUNTED) {
        // The count byte may be at most 239, which makes 240 bytes with the count itself and
        // leaves the last four bytes of the buffer zero.
        if (key[0] >= kClientKeyBuffer) return false;
        std::memcpy(buffer, key, static_cast<std::size_t>(key[0]) + 1);
        return true;
    }
    const std::size_t n = strnlen(reinterpret_cast<const char*>(key), kClientKeyBuffer);
    if (n >= kClientKeyBuffer) return false;
    std::memcpy(buffer, key, n + 1);
    return true;
}

// Copies the key under the cursor back to the caller.
void KeyOut(const IndexClient& c, const IndexCursor& cursor, unsigned char* key)
{
    // Operations 3 to 6 accept a null key from callers who do not want it back. No buffer size is
    // passed, so the caller's buffer must have room for the longest key: in string mode up to 239
    // characters and the NUL.
    if (!key) return;
    if (c.keyMode == KI_KEY_MODE_COUNTED) {
        std::memcpy(key, cursor.key, static_cast<std::size_t>(cursor.key[0]) + 1);
    } else {
        const std::size_t n = strnlen(reinterpret_cast<const char*>(cursor.key), kClientKeyBuffer - 1);
        std::memcpy(key, cursor.key, n);
        key[n] = 0;
    }
}

}  // namespace

}  // namespace keyindex

using namespace keyindex;

extern "C" {

int libRecSize(void) { return 1624; }

// Equal to kTableIds, the highest id libGetNextTableID hands out, but written separately; change
// both together.
int libGetMaxIndex(void) { return 16; }

int libGetDBVersion(void) { return 3; }

// Opens the file, or creates it when it is not found and access allows writing. Returns the new
// handle, or 0 on failure. An access other than 1 means read and write, and a share type other
// than 2 or 3 means exclusive.
int libNewClient(const char* fileName, int keyMode, int shareType, int access)
{
    if (!fileName || std::strlen(fileName) >= sizeof(IndexClient::fileName)) return 0;
    LibraryState& s = State();
    auto* client = new (std::nothrow) IndexClient;
    if (!client) return 0;
    client->context = new (std::nothrow) IndexContext;
    if (!client->context) {
        delete client;
        return 0;
    }
    std::size_t slot = 0;
    while (slot < s.clients.size() && s.clients[slot]) ++slot;
    // The vector grows by five slots when none is free: the first client gets slot 0 and handle 1,
    // and a sixth live client enlarges it from 5 to 10.
    if (slot == s.clients.size()) s.clients.resize(s.clients.size() + 5, nullptr);
    s.clients[slot] = client;
    const int handle = static_cast<int>(slot) + 1;
    // Selecting before the open flushes the previous writing client first. The new client is not
    // yet marked open, so nothing treats its context as usable.
    Select(handle);
    client->keyMode = keyMode;
    client->access = access == 1 ? 1 : 2;
    client->shareMode = (shareType == 2 || shareType == 3) ? 'S' : 'E';
    IndexContext& cx = *client->context;
    int status = OpenIndexFile(cx, fileName, client->shareMode, client->access, DescriptorsFor(*client));
    if (status == kOk && client->access == 1) {
        cx.readAhead = true;
        cx.readAheadCount = 10;
    }
    if (status == kNotFound && client->access == 2) status = CreateIndexFile(cx, fileName, client->shareMode, 1, DescriptorsFor(*client));
    if (status != kOk) {
        FreeSlot(handle);
        return 0;
    }
    // The name is needed only for reopening, so it is stored once the open has succeeded. The
    // length check at the top allows 259 characters, leaving room for the NUL.
    std::strcpy(client->fileName, fileName);
    client->open = 1;
    SetWriteLevel(cx, 0);
    client->level = 0;
    return handle;
}

// Deletes a table's records one by one, with FindNext stepping on from the record just deleted. No
// data is wanted, hence the null buffers and zero lengths.
int libClearIndex(int client, int table)
{
    IndexClient* c = Select(client);
    if (!c) return 0;
    IndexContext& cx = *c->context;
    int status = EnsureOpen(*c) ? FindFirst(cx, table, nullptr, 0) : kNotFound;
    while (status == kOk) {
        if (DeleteCurrent(cx, table) != kOk) return 0;
        status = FindNext(cx, table, nullptr, 0);
    }
    // DeleteCurrent is called directly, bypassing the count kept by operation 9, so the counter is
    // set to zero once at the end.
    if (c->open && table >= 0 && table < 20) SetCounter(cx, table, 0);
    return 1;
}

// Closes the file but keeps the handle valid; the next call that uses EnsureOpen opens it again.
// Closing twice succeeds.
int libClose(int client)
{
    IndexClient* c = Select(client);
    if (!c) return 0;
    if (!c->open) return 1;
    if (c->access == 2) FlushClient(*c);
    if (CloseIndexFile(*c->context) != kOk) return 0;
    c->open = 0;
    return 1;
}

int libFlush(int client)
{
    IndexClient* c = Select(client);
    if (!c) return 0;
    return FlushClient(*c);
}

int libSetLevel(int client, int level)
{
    IndexClient* c = Select(client);
    if (!c || !EnsureOpen(*c)) return 0;
    const int status = SetWriteLevel(*c->context, level);
    // Remembered in the client because EnsureOpen must set it again after a reopen.
    c->level = level;
    return status == kOk ? 1 : 0;
}

int libFreeClient(int client)
{
    // Looked up without Select, so freeing one client does not flush another.
    IndexClient* c = ClientOf(client);
    if (!c) return 0;
    int result = 1;
    if (c->open) {
        IndexContext& cx = *c->context;
        if (CloseIndexFile(cx) != kOk) {
            // The file could not be written; let it go all the same.
            result = 0;
            // The pages go before the handle they belong to is closed, and the context is marked
            // closed before FreeSlot deletes it.
            DropCachedPages(cx);
            lwp::CloseHandle(cx.file);
            cx.file = nullptr;
            cx.state = 'C';
        }
        ReleasePageCacheIfUnused();
    }
    FreeSlot(client);
    State().current = 0;
    return result;
}

// Hands out the lowest free id, or 0 when all 16 are taken. Opening a file does not fill the map,
// so ids already used in it must first be marked with libReserveTableID or loaded through
// operation 13.
int libGetNextTableID(int client)
{
    IndexClient* c = ClientOf(client);
    if (!c) return 0;
    for (int id = 1; id <= kTableIds; ++id) {
        if (c->tableMap[id - 1] == 0) {
            c->tableMap[id - 1] = 1;
            return id;
        }
    }
    return 0;
}

int libInitTable(int client, int table) { return libClearIndex(client, table) == 1 ? 1 : 0; }

void libFreeTableID(int client, int tableId)
{
    IndexClient* c = ClientOf(client);
    if (c && tableId >= 1 && tableId <= kTableIds) c->tableMap[tableId - 1] = 0;
}

void libReserveTableID(int client, int tableId)
{
    IndexClient* c = ClientOf(client);
    if (c && tableId >= 1 && tableId <= kTableIds) c->tableMap[tableId - 1] = 1;
}

// The pointer leads into the client itself and is valid only until libFreeClient.
const char* libGetFilename(int client)
{
    IndexClient* c = ClientOf(client);
    return c ? c->fileName : nullptr;
}

// Runs in four steps: check pointers, copy input, call the engine, copy output. Writing, counting
// and header operations return from the switch; only the reads, 3 to 8, go on to the output part.
int KeyIndexFunc(int op, int client, int table, unsigned char* key, int* position, unsigned char* record, unsigned int* recordLength)
{
    IndexClient* c = Select(client);
    if (!c || !EnsureOpen(*c)) return 0;
    LibraryState& s = State();
    IndexContext& cx = *c->context;

    // Pointers each operation reads; a missing one fails the operation.
    const bool needsKey = op == 1 || op == 2 || op == 7 || op == 8 || op == 9;
    const bool needsPosition = (op >= 1 && op <= 11);
    const bool needsLength = (op >= 1 && op <= 8) || op == 12 || op == 13;
    if ((needsKey && !key) || (needsPosition && !position) || (needsLength && !recordLength)) return 0;

    // Arguments checked and copied.
    if (op == 1 || op == 2) {
        if (record) {
            if (*recordLength > static_cast<unsigned>(kMaxRecordLength)) return 0;
            std::memcpy(s.recordBuffer, record, *recordLength);
        } else if (*recordLength != 0) {
            // A null record is allowed only with length 0, which stores a key without data.
            return 0;
        }
    }
    if (op == 1 || op == 2 || op == 8 || op == 9) {
        if (!CopyKey(*c, key, s.keyBuffer)) return 0;
    }
    // A walk continues from the cursor only if this client's last operation used the same table
    // and the caller's key equals the cursor's. Otherwise the key and position are searched first,
    // and must match exactly, before the step is taken.
    if ((op == 4 || op == 5) && c->keyMode == 0 && key) {
        IndexCursor* cursor = cx.Cursor(table >= 0 && table < kCursorSlots ? table : 0);
        const std::size_t n = strnlen(reinterpret_cast<const char*>(key), kClientKeyBuffer);
        const bool same = cursor && c->lastTable == table && strnlen(reinterpret_cast<const char*>(cursor->key), kMaxKeyBuffer) == n &&
                          std::memcmp(cursor->key, key, n) == 0;
        if (!same) {
            if (n >= kClientKeyBuffer || table < 1 || table > kMaxTable) return 0;
            if (FindKey(cx, table, key, *position, nullptr, 0) != kExact) return 0;
        }
    }

    int maxLength = 0;
    if (op >= 3 && op <= 8) {
        // Length 0 still asks the engine for one byte, as the total length is reported from that
        // read. Other lengths read into the whole shared buffer and are cut to the caller's size
        // when copied out.
        if (*recordLength == KI_NO_DATA) maxLength = 0;
        else if (*recordLength == 0) maxLength = 1;
        else maxLength = kRecordBufferSize;
    }
    std::uint8_t* buffer = s.recordBuffer;
    int status = kNotFound;
    // Set for every operation that gets this far, even a failing one. After table 2, a call on
    // table 5 makes the next walk in table 2 search its key again.
    c->lastTable = table;
    switch (op) {
    case 1:
        status = InsertRecord(cx, table, s.keyBuffer, *position, record ? buffer : nullptr, static_cast<int>(*recordLength));
        // Only tables 0 to 19 have a counter. Replacing leaves it alone, and deleting never takes
        // it below zero.
        if (status == kOk && table >= 0 && table < 20) SetCounter(cx, table, Counter(cx, table) + 1);
        return status == kOk ? 1 : 0;
    case 2:
        status = ReplaceRecord(cx, table, s.keyBuffer, *position, record ? buffer : nullptr, static_cast<int>(*recordLength));
        return status == kOk ? 1 : 0;
    case 3: status = FindFirst(cx, table, buffer, maxLength); break;
    case 4: status = FindPrevious(cx, table, buffer, maxLength); break;
    case 5: status = FindNext(cx, table, buffer, maxLength); break;
    case 6: status = FindLast(cx, table, buffer, maxLength); break;
    // The caller's key goes to the engine directly, without the length check of operation 8, so it
    // must already be well formed.
    case 7: status = FindKey(cx, table, key, *position, buffer, maxLength); break;
    case 8: status = FindKey(cx, table, s.keyBuffer, *position, buffer, maxLength); break;
    case 9:
        status = DeleteRecord(cx, table, s.keyBuffer, *position);
        if (status == kOk && table >= 0 && table < 20 && Counter(cx, table) > 0) SetCounter(cx, table, Counter(cx, table) - 1);
        return status == kOk ? 1 : 0;
    case 10: {
        std::int32_t number = 0;
        if (NextNumber(cx, &number) != kOk) return 0;
        *position = number;
        return 1;
    }
    case 11: *position = (table >= 0 && table < 20) ? Counter(cx, table) : 0; return 1;
    case 12:
        if (!record || *recordLength < 80) return 0;
        std::memcpy(record, cx.header.userArea, kUserAreaSize);
        std::memcpy(record + kUserAreaSize, c->tableMap, sizeof c->tableMap);
        *recordLength = kClientHeaderSize;
        return 1;
    case 13:
        if (!record || *recordLength < 80) return 0;
        std::memcpy(cx.header.userArea, record, kUserAreaSize);
        // A length from 80 to 99 replaces the user area and leaves the table map as it was.
        if (*recordLength >= kClientHeaderSize) std::memcpy(c->tableMap, record + kUserAreaSize, sizeof c->tableMap);
        return 1;
    default: return 0;
    }

    // Outputs of a read.
    IndexCursor* cursor = cx.Cursor(table);
    // The key exists, but at another position. This counts as success, and the caller can tell it
    // from an exact match by the changed *position.
    if ((op == 7 || op == 8) && status == kOtherPosition) {
        *position = cx.op.position;
        if (record && *recordLength != 0 && *recordLength != KI_NO_DATA) {
            const unsigned n = *recordLength < static_cast<unsigned>(cx.op.returnedLength) ? *recordLength
                                                                                           : static_cast<unsigned>(cx.op.returnedLength);
            std::memcpy(record, buffer, n);
            *recordLength = n;
        }
        return 1;
    }
    if (status != kOk) return 0;
    if (*recordLength != KI_NO_DATA) {
        if (*recordLength == 0) {
            *recordLength = static_cast<unsigned>(cx.op.totalLength);
        } else {
            // The copy stops at the caller's size, but the length reported is what the engine
            // returned: with room for 100 bytes and 250 returned, 100 are copied and *recordLength
            // becomes 250.
            const unsigned n = *recordLength < static_cast<unsigned>(cx.op.returnedLength) ? *recordLength
                                                                                           : static_cast<unsigned>(cx.op.returnedLength);
            if (record) std::memcpy(record, buffer, n);
            *recordLength = static_cast<unsigned>(cx.op.returnedLength);
        }
    }
    // Operation 8 leaves the caller's key untouched, and its position too on this path; the other
    // reads report where the cursor now stands.
    if (op != 8 && cursor) {
        *position = cursor->position;
        KeyOut(*c, *cursor, key);
    }
    return 1;
}

const LwOrdinalTable* lw_ordinals(void)
{
    using Proc = void (*)(void);
    // Order is part of the interface: ordinal n is at index n - 1, and the null entry holds the
    // place of ordinal 12. Removing or inserting an entry would shift the ordinals after it, so
    // new functions go at the end.
    static Proc const procs[] = {
        reinterpret_cast<Proc>(&KeyIndexFunc),      reinterpret_cast<Proc>(&libRecSize),        reinterpret_cast<Proc>(&libNewClient),
        reinterpret_cast<Proc>(&libClearIndex),     reinterpret_cast<Proc>(&libGetMaxIndex),    reinterpret_cast<Proc>(&libClose),
        reinterpret_cast<Proc>(&libFlush),          reinterpret_cast<Proc>(&libSetLevel),       reinterpret_cast<Proc>(&libFreeClient),
        reinterpret_cast<Proc>(&libGetNextTableID), reinterpret_cast<Proc>(&libInitTable),      nullptr,
        reinterpret_cast<Proc>(&libFreeTableID),    reinterpret_cast<Proc>(&libReserveTableID), reinterpret_cast<Proc>(&libGetFilename),
        reinterpret_cast<Proc>(&libGetDBVersion),
    };
    static const LwOrdinalTable table = {static_cast<uint32_t>(sizeof procs / sizeof procs[0]), procs};
    return &table;
}

}  // extern "C"
