// The engine behind the exports: one IndexContext per client, the page
// cache shared by the process, the searches and cursors, storing and
// deleting, and the locks of shared access.
//
// Every operation answers an engine status: 0 for success, or a negative
// code (kNotFound and friends below). The exports turn them into 1 and 0.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "IndexFormat.h"
#include "platform/fs/FileSystem.h"

namespace keyindex {

// Engine statuses.
enum Status : int {
    kOk = 0,
    kNotFound = -1,
    kBadArgument = -2,
    kNotOpen = -3,
    kSeekFailed = -4,
    kBadLetters = -5,
    kWriteFailed = -8,
    kShortRead = -9,
    kIncomplete = -12,
    kNoCurrent = -16,
    kDescriptorTable = -27,
    kFileExists = -29,
    kInconsistent = -30,
    kPageBeyondUsed = -31,
    kBadByteOrder = -32,
    kReadOnly = -33,
    kNoMemory = -34,
    kDescriptorType = -35,
    kBadPartList = -37,
    kMarkerSet = -40,
    kNegativePage = -43,
    kPageNotUsed = -47,
    kExclusiveFailed = -101,
    kLockFailed = -102,
    kLockedByOther = -104,
    kLockedBySelf = -105,
    kNotLocked = -106,
    kNotLockedForChange = -107,
    kNoUserSlot = -109,
    kUnlockBefore = -116,
    kOwnStaleLocks = -302,
    kNotCached = -303,
};

// Search results.
enum SearchResult : int { kExact = 0, kOtherPosition = 1, kGreaterKey = 2, kNoEntry = -1 };

// Store modes.
enum StoreMode : int { kStoreReplace = 1, kStoreInsert = 3, kStoreLockInsert = 4, kStoreReplaceLocked = 5 };

// Tables 1..20 and an extra cursor slot for 21.
inline constexpr int kCursorSlots = 22;
inline constexpr int kMaxLevels = 32;
inline constexpr int kRecordBufferSize = 30000;
inline constexpr int kMaxKeyBuffer = 244;

struct KeyDescriptor {
    std::uint8_t table;
    std::uint8_t keyType;
    const KeySegmentDescriptor* segments;
};

struct IndexCursor {
    std::uint8_t key[kMaxKeyBuffer] = {};  // this machine's byte order
    std::int32_t position = 0;
    std::uint8_t segmentByte = 0;
    int entry = 0;  // index within its leaf; -1 before the first
    std::int32_t leaf = -1;
    int entryTable = -1;  // t + 1 past the end of t, t - 1 before its start
    bool deleted = false;
    bool stale = true;
};

// What the last positioned read or search found.
struct OperationBlock {
    int table = 0;
    const std::uint8_t* key = nullptr;  // target key, this machine's order
    std::int32_t position = 0;
    int bias = 0;  // -1 before every entry of the table, +1 after
    std::uint8_t segment = 0;
    std::int32_t totalLength = 0;  // whole record
    std::int32_t returnedLength = 0;  // what fitted in the caller's buffer
    int status = kNotFound;
    int keyResult = 0;  // last comparisons of the descent
    int fullResult = 0;
    std::int32_t path[kMaxLevels] = {};  // page seen at each level of the last descent
};

class IndexContext {
public:
    IndexContext();
    ~IndexContext();
    IndexContext(const IndexContext&) = delete;
    IndexContext& operator=(const IndexContext&) = delete;

    bool IsOpen() const;

    // ---- state of the open file
    char guard1 = 'V';
    char state = 'C';
    lwp::FileHandle file = nullptr;
    std::string fileName;
    IndexHeader header;
    bool be = false;
    bool headerChanged = false;
    const KeySegmentDescriptor* segmentLists[21] = {};
    int extendStep = 10;
    int lastOsError = 0;
    int ioStatus = 0;
    int deferredStatus = 0;
    int writeLevel = 0;
    bool fileGrown = false;
    std::int32_t changeCopy = 0;
    int userSlot = -1;
    int access = 2;  // 1 read-only, 2 read/write
    char updateLock = 'U';
    char shareMode = 'E';
    int rwLock = 1;  // 1 none, 2 read byte, 3 write lock
    bool readAhead = false;
    int readAheadCount = 0;
    int readAheadSteps = 0;
    bool cacheOnly = false;  // read-ahead pass: pages from the cache only
    int readNest = 0;
    int updateDepth = 0;
    bool markerWritten = false;
    bool lockTableWork = false;
    char recordLock[kCursorSlots] = {};
    std::unique_ptr<IndexCursor> cursors[kCursorSlots];
    OperationBlock op;
    std::uint8_t scratch[256] = {};
    std::uint64_t dirtySequence = 0;
    // Pages used as the header on disk says: pages from here on are new,
    // and nothing on disk points to them yet.
    std::int32_t diskPagesUsed = 0;
    // Where this context's last descent ended, for the append fast path.
    std::int32_t lastLeaf = -1;
    int lastTable = 0;
    char guard2 = 'E';

    bool Shared() const { return shareMode == 'S'; }
    int KeyType(int table) const { return header.keyTypes[table] & 31; }
    IndexCursor* Cursor(int table);  // null when out of memory
};

// ------------------------------------------------------------ file access

int OpenIndexFile(IndexContext& cx, const char* name, char share, int access, const KeyDescriptor* descriptors);
int CreateIndexFile(IndexContext& cx, const char* name, char share, int byteOrder, const KeyDescriptor* descriptors);
int CloseIndexFile(IndexContext& cx);
int FlushIndexFile(IndexContext& cx);
int SetWriteLevel(IndexContext& cx, int level);
int BeginRead(IndexContext& cx);
int EndRead(IndexContext& cx, int status);
int BeginUpdate(IndexContext& cx);
int EndUpdate(IndexContext& cx, int status);
// Points *page at the cached bytes of page n (valid until the next page
// access), copying them into copy when given.
int ReadPage(IndexContext& cx, std::int32_t n, const std::uint8_t** page, std::uint8_t* copy = nullptr);
int WritePage(IndexContext& cx, const std::uint8_t* page, std::int32_t n);
int WriteHeader(IndexContext& cx);
// Writes every dirty cached page of the context in the order they changed.
int WriteDirtyPages(IndexContext& cx);
// A page from the cache with its entry offsets (checked).
int ReadPageEntries(IndexContext& cx, std::int32_t n, const std::uint8_t** page, const std::uint16_t** offsets, int* count);
// Releases the process's page cache when no context uses it.
void ReleasePageCacheIfUnused();
// Forgets every cached page of a context without writing it.
void DropCachedPages(IndexContext& cx);
// The change check of shared access: rereads the header when another
// client changed the file.
int CheckForChange(IndexContext& cx);
// Marks the header changed, or writes it at once at levels 1 to 3.
int HeaderChangedNow(IndexContext& cx);

// ------------------------------------------------------------ search

int FindKey(IndexContext& cx, int t, const std::uint8_t* key, std::int32_t position, std::uint8_t* data, int length);
int FindFirst(IndexContext& cx, int t, std::uint8_t* data, int length);
int FindLast(IndexContext& cx, int t, std::uint8_t* data, int length);
int FindNext(IndexContext& cx, int t, std::uint8_t* data, int length);
int FindPrevious(IndexContext& cx, int t, std::uint8_t* data, int length);

// Internals shared by search and store.
struct Landing {
    std::int32_t leaf = -1;
    int entry = -1;  // index in the leaf; count of the leaf when nothing was found
    int result = kNoEntry;
    std::int32_t insertLeaf = -1;  // where an entry for the target belongs
    int insertEntry = 0;
};
// The target of a descent: table, key (this machine's order), position,
// segment byte and search bias. keyOnly finds the first entry whose key is
// not below the target's, whatever its position.
struct Target {
    int table = 0;
    const std::uint8_t* key = nullptr;
    std::int32_t position = 0;
    std::uint8_t segment = 0;
    int bias = 0;
    bool keyOnly = false;
};
int Descend(IndexContext& cx, const Target& target, Landing* landing);
int ReadRecordData(IndexContext& cx, int t, std::uint8_t* data, int length);
void ClearOperation(IndexContext& cx);
// The process-wide copy of the last leaf searched and its entry offsets.
struct LeafBuffer {
    IndexContext* owner = nullptr;
    lwp::FileHandle file = nullptr;
    std::int32_t page = -1;
    int count = 0;
    std::uint16_t offsets[kMaxPageEntries + 2] = {};
    alignas(8) std::uint8_t data[kPageSize + 284] = {};
};
LeafBuffer& CurrentLeaf();
void ForgetCurrentLeaf(IndexContext* owner);
// Reads a leaf into the current leaf buffer (checked).
int LoadLeaf(IndexContext& cx, std::int32_t page);
// One step of a walk along the leaf chain: loads the linked leaf, or says
// kInconsistent once the walk has taken more steps than the file has pages
// (the links form a loop). *steps counts the walk's steps so far.
int LoadLeafStep(IndexContext& cx, std::int32_t page, int* steps);
// Walks a page's entries into offsets; kInconsistent when they do not fit
// the page or do not match its header.
int PageOffsets(const IndexContext& cx, const std::uint8_t* page, std::uint16_t* offsets, int* count);
// Entry field helpers over raw entry bytes.
int EntryKeyLength(const IndexContext& cx, const std::uint8_t* entry);
inline int EntryTable(const std::uint8_t* e) { return e[1]; }
inline std::uint8_t EntrySegment(const std::uint8_t* e) { return e[2]; }
inline std::int32_t EntryPosition(const std::uint8_t* e, bool be) { return LoadI32(e + 3, be); }
// Copies the entry's key into a cursor key, in this machine's order.
void TakeKey(const IndexContext& cx, const std::uint8_t* entry, std::uint8_t* out);
// Moves a cursor from its entry to the next entry of the leaf chain;
// false at the end (cursor past the end).
int StepForward(IndexContext& cx, IndexCursor& c, int t, const std::uint8_t** entryOut);
int StepBackward(IndexContext& cx, IndexCursor& c, int t, const std::uint8_t** entryOut);
// Sets a cursor on an entry of the current leaf buffer.
void SetCursorOnEntry(IndexContext& cx, IndexCursor& c, const std::uint8_t* entry, std::int32_t leaf, int index);

// ------------------------------------------------------------ store

int InsertRecord(IndexContext& cx, int t, const std::uint8_t* key, std::int32_t position, const std::uint8_t* data, int length);
int ReplaceRecord(IndexContext& cx, int t, const std::uint8_t* key, std::int32_t position, const std::uint8_t* data, int length);
int StoreRecord(IndexContext& cx, int t, const std::uint8_t* key, std::int32_t position, const std::uint8_t* data, int length, int mode);
int DeleteRecord(IndexContext& cx, int t, const std::uint8_t* key, std::int32_t position);
int DeleteCurrent(IndexContext& cx, int t);
int NextNumber(IndexContext& cx, std::int32_t* number);
int AllocatePage(IndexContext& cx, std::int32_t* page);
int ExtendFile(IndexContext& cx);

// ------------------------------------------------------------ shared access

int ClaimUserSlot(IndexContext& cx);
int ReleaseUserSlot(IndexContext& cx);
int PurgeStaleLocks(IndexContext& cx);
int LockReadByte(IndexContext& cx);
int UnlockReadByte(IndexContext& cx);
int TakeUpdateLock(IndexContext& cx);
int ReleaseUpdateLock(IndexContext& cx);
int TakeWriteLock(IndexContext& cx);
int ReleaseWriteLock(IndexContext& cx);
int LockRecord(IndexContext& cx, int t);
int UnlockRecord(IndexContext& cx, int t);
int TestRecordLock(IndexContext& cx, int t);
// Releases this context's record lock on t before another operation on t.
int ReleaseRecordLockBefore(IndexContext& cx, int t);

}  // namespace keyindex
