// Shared access: user slots, the read, write and update locks on the lock
// bytes of the header block, and record locks kept in the lock table.
#include <sched.h>
#include <time.h>

#include <cstring>

#include "IndexEngine.h"

namespace keyindex {

namespace {

// The write lock covers the read bytes of all slots, 546 to 762, and ends just before the update
// lock byte at 763. A writer therefore waits for every reader and keeps new ones out while it
// holds the range.
constexpr int kWriteLockOffset = kReadByteBase;
constexpr int kWriteLockLength = kUserSlots;

// True when another handle holds the byte: a one-byte read of it fails.
bool HeldByOther(IndexContext& cx, int offset)
{
    std::uint8_t b;
    std::uint32_t got = 0;
    // Any failed read counts as held, whatever its cause. A handle's own lock does not show up
    // here, so callers compare against their own slot separately.
    return !lwp::ReadFileAt(cx.file, static_cast<std::uint64_t>(offset), &b, 1, &got);
}

// Locks and waits without limit. The first attempts only yield; a long
// wait sleeps a little between attempts instead of spinning.
int LockAndWait(IndexContext& cx, int offset, int length)
{
    for (int attempt = 0;; ++attempt) {
        if (lwp::LockFile(cx.file, static_cast<std::uint64_t>(offset), static_cast<std::uint64_t>(length))) return kOk;
        // Only a lock conflict is worth retrying; any other error ends the wait.
        if (lwp::GetLastError() != lwp::ERROR_LOCK_VIOLATION) return kLockFailed;
        if (attempt < 64) {
            sched_yield();
        } else {
            // Attempts 64 to 999 pause 50 microseconds each, later ones 500. The factor 1000 turns
            // this into the nanoseconds that timespec expects.
            const long micros = attempt < 1000 ? 50 : 500;
            timespec pause{0, micros * 1000};
            nanosleep(&pause, nullptr);
        }
    }
}

int Unlock(IndexContext& cx, int offset, int length)
{
    if (!lwp::UnlockFile(cx.file, static_cast<std::uint64_t>(offset), static_cast<std::uint64_t>(length))) {
        // The failure is also left in the operation's status, in addition to the return value.
        cx.op.status = kLockFailed;
        return kLockFailed;
    }
    return kOk;
}

// The lock key of the record under the cursor of t: its key length, its
// table, then its key bytes but the last (in the file's order).
int BuildLockKey(IndexContext& cx, int t, std::uint8_t* lockKey)
{
    IndexCursor* c = cx.Cursor(t);
    if (!c) return kNoMemory;
    // Works on a copy, because SwapKey converts in place and the cursor's key has to stay in
    // machine order.
    std::uint8_t key[kMaxKeyBuffer];
    std::memcpy(key, c->key, sizeof key);
    const int type = cx.KeyType(t);
    // With a limit of 243, a text key without its zero byte measures 244 and is refused below.
    const int k = KeyLength(type, key, kMaxKeyLength + 1);
    if (k <= 0 || k > kMaxKeyLength) return kNoCurrent;
    SwapKey(type, key, cx.be, cx.segmentLists[t]);
    // The result is itself a counted key, as the lock table's default type 2 requires. The count k
    // covers the table byte and k - 1 key bytes: a 4-byte key of table 3 becomes 4, 3 and its
    // first three bytes. Keys differing only in the last byte give equal lock keys, so callers
    // pass the record's position along with it.
    lockKey[0] = static_cast<std::uint8_t>(k);
    lockKey[1] = static_cast<std::uint8_t>(t);
    std::memcpy(lockKey + 2, key, static_cast<std::size_t>(k - 1));
    return kOk;
}

// The cursor of t must stand on a record of t that still exists.
int CursorOnRecord(IndexContext& cx, int t)
{
    IndexCursor* c = cx.Cursor(t);
    if (!c) return kNoMemory;
    // The table is checked too, because one tree can hold several tables and the cursor may have
    // stopped on an entry of another.
    if (c->leaf < 0 || c->entryTable != t || c->deleted || c->position == -1) return kNoCurrent;
    std::uint8_t key[kMaxKeyBuffer];
    std::memcpy(key, c->key, sizeof key);
    const int found = FindKey(cx, t, key, c->position, nullptr, 0);
    return found == kExact ? kOk : kNoCurrent;
}

// The holder slot of the lock entry under the cursor of table 20.
int LockHolder(IndexContext& cx)
{
    std::uint8_t data[2] = {0, 0};
    if (ReadRecordData(cx, kLockTable, data, 2) != kOk) return -1;
    return Load16(data, cx.be);
}

bool HolderAlive(IndexContext& cx, int slot)
{
    if (slot < 0 || slot >= kUserSlots) return false;
    // A handle keeps its slot byte locked from ClaimUserSlot to ReleaseUserSlot, so an unlocked
    // byte means that the holder is gone.
    return HeldByOther(cx, kUserSlotBase + slot);
}

// While the flag is set, LockRecord and UnlockRecord return at once in shared mode, so work on the
// lock table does not try to lock its own entries. The earlier value is restored on leaving, which
// lets these scopes nest.
struct LockTableWork {
    IndexContext& cx;
    bool was;
    explicit LockTableWork(IndexContext& c) : cx(c), was(c.lockTableWork) { cx.lockTableWork = true; }
    ~LockTableWork() { cx.lockTableWork = was; }
};

}  // namespace

int ClaimUserSlot(IndexContext& cx)
{
    for (int n = 0; n < kUserSlots; ++n) {
        if (HeldByOther(cx, kUserSlotBase + n)) continue;
        // Another handle may take the byte between the probe and this call; the search then simply
        // moves on to the next slot.
        if (!lwp::LockFile(cx.file, static_cast<std::uint64_t>(kUserSlotBase + n), 1)) continue;
        // Must be set before the check below, since PurgeStaleLocks looks for entries that carry
        // this number.
        cx.userSlot = n;
        if (cx.access == 2) return kOk;
        // A reader does not take a slot under which stale record locks
        // stand: it could not clear them.
        int status = BeginRead(cx);
        if (status == kOk) status = EndRead(cx, PurgeStaleLocks(cx));
        // Only stale locks make a reader give the slot back. Every other outcome keeps it.
        if (status != kOwnStaleLocks) return kOk;
        cx.userSlot = -1;
        if (Unlock(cx, kUserSlotBase + n, 1) != kOk) return kLockFailed;
    }
    return kNoUserSlot;
}

int ReleaseUserSlot(IndexContext& cx)
{
    if (cx.userSlot < 0) return kOk;
    const int status = Unlock(cx, kUserSlotBase + cx.userSlot, 1);
    // The slot is forgotten even when unlocking fails.
    cx.userSlot = -1;
    return status;
}

// Every entry bearing this handle's slot number is taken as left over from an earlier holder. It
// must therefore run before the handle locks records of its own, or those locks would be deleted
// as well.
int PurgeStaleLocks(IndexContext& cx)
{
    LockTableWork work(cx);
    std::uint8_t data[2];
    int status = FindFirst(cx, kLockTable, data, 2);
    while (status == kOk) {
        const int holder = Load16(data, cx.be);
        if (holder == cx.userSlot) {
            if (cx.access == 1) return kOwnStaleLocks;
            status = DeleteCurrent(cx, kLockTable);
            if (status != kOk) return status;
        }
        status = FindNext(cx, kLockTable, data, 2);
    }
    // Reaching the end of the table is the normal way out, and an empty table ends the same way.
    return status == kNotFound ? kOk : status;
}

int LockReadByte(IndexContext& cx)
{
    if (cx.userSlot < 0) return kLockFailed;
    // A running update first: wait for its update lock, then let it go.
    if (HeldByOther(cx, kUpdateLockByte)) {
        // Passing through the update lock makes a new reader queue behind the running update.
        // Otherwise arriving readers could keep occupying read bytes while the updater waits for
        // the whole range.
        if (LockAndWait(cx, kUpdateLockByte, 1) != kOk) return kLockFailed;
        if (Unlock(cx, kUpdateLockByte, 1) != kOk) return kLockFailed;
    }
    if (LockAndWait(cx, kReadByteBase + cx.userSlot, 1) != kOk) return kLockFailed;
    // In rwLock, 2 stands for a held read byte, 3 for the write lock and 1 for neither.
    cx.rwLock = 2;
    return kOk;
}

int UnlockReadByte(IndexContext& cx)
{
    if (cx.rwLock != 2) return kOk;
    if (Unlock(cx, kReadByteBase + cx.userSlot, 1) != kOk) return kLockFailed;
    cx.rwLock = 1;
    return kOk;
}

int TakeUpdateLock(IndexContext& cx)
{
    // Repeated calls do not nest: a single ReleaseUpdateLock gives the lock up.
    if (cx.updateLock == 'L') return kOk;
    if (LockAndWait(cx, kUpdateLockByte, 1) != kOk) return kLockFailed;
    cx.updateLock = 'L';
    return kOk;
}

int ReleaseUpdateLock(IndexContext& cx)
{
    if (cx.updateLock != 'L') return kOk;
    if (Unlock(cx, kUpdateLockByte, 1) != kOk) return kLockFailed;
    cx.updateLock = 'U';
    return kOk;
}

int TakeWriteLock(IndexContext& cx)
{
    if (cx.rwLock == 3) return kOk;
    // The handle's own read byte lies inside the range locked next; slot 5, for example, has byte
    // 551. It is released first, so for a moment the handle holds neither lock.
    if (cx.rwLock == 2 && UnlockReadByte(cx) != kOk) return kLockFailed;
    if (LockAndWait(cx, kWriteLockOffset, kWriteLockLength) != kOk) return kLockFailed;
    cx.rwLock = 3;
    return kOk;
}

int ReleaseWriteLock(IndexContext& cx)
{
    if (cx.rwLock != 3) return kOk;
    if (Unlock(cx, kWriteLockOffset, kWriteLockLength) != kOk) return kLockFailed;
    cx.rwLock = 1;
    return kOk;
}

int LockRecord(IndexContext& cx, int t)
{
    if (!cx.IsOpen()) return kNotOpen;
    if (!cx.Shared()) {
        cx.recordLock[t] = 'L';
        return kOk;
    }
    if (cx.lockTableWork || cx.recordLock[t] == 'L') return kOk;
    // From here on every path leaves through EndUpdate, which receives the status of the work.
    int status = BeginUpdate(cx);
    if (status != kOk) return status;
    LockTableWork work(cx);
    status = CursorOnRecord(cx, t);
    std::uint8_t lockKey[kMaxKeyBuffer] = {};
    if (status == kOk) status = BuildLockKey(cx, t, lockKey);
    if (status == kOk) {
        const std::int32_t position = cx.Cursor(t)->position;
        std::uint8_t slot[2];
        Store16(slot, static_cast<std::uint16_t>(cx.userSlot), cx.be);
        status = StoreRecord(cx, kLockTable, lockKey, position, slot, 2, kStoreLockInsert);
        if (status == kNotFound) {
            // An equal entry: refused while its holder lives, else taken over.
            if (FindKey(cx, kLockTable, lockKey, position, nullptr, 0) == kExact) {
                const int holder = LockHolder(cx);
                // An entry with this handle's own slot number is replaced just like one whose
                // holder is gone.
                if (holder != cx.userSlot && HolderAlive(cx, holder)) {
                    status = kLockedByOther;
                } else {
                    status = DeleteRecord(cx, kLockTable, lockKey, position);
                    if (status == kOk) status = StoreRecord(cx, kLockTable, lockKey, position, slot, 2, kStoreLockInsert);
                }
            }
        }
    }
    if (status == kOk) cx.recordLock[t] = 'L';
    return EndUpdate(cx, status);
}

int UnlockRecord(IndexContext& cx, int t)
{
    if (!cx.IsOpen()) return kNotOpen;
    if (!cx.Shared()) {
        cx.recordLock[t] = 'U';
        return kOk;
    }
    if (cx.lockTableWork) return kOk;
    if (cx.recordLock[t] == 'U') {
        // The flag knows only what this handle did, so the lock table is asked as well. This comes
        // before BeginUpdate because TestRecordLock opens and closes an access of its own.
        const int test = TestRecordLock(cx, t);
        if (test == kNotLocked) return kOk;
        if (test != kLockedBySelf) return test;
    }
    int status = BeginUpdate(cx);
    if (status != kOk) return status;
    LockTableWork work(cx);
    std::uint8_t lockKey[kMaxKeyBuffer] = {};
    // The record itself is not looked up, so its lock can be removed even when the record no
    // longer exists. The cursor must still carry the key and position that were locked.
    status = BuildLockKey(cx, t, lockKey);
    if (status == kOk) {
        const std::int32_t position = cx.Cursor(t)->position;
        const int found = FindKey(cx, kLockTable, lockKey, position, nullptr, 0);
        if (found == kExact) {
            if (LockHolder(cx) != cx.userSlot) status = kLockedByOther;
            else status = DeleteRecord(cx, kLockTable, lockKey, position);
        } else {
            // A positive result means another place was found instead; negative ones are errors
            // and pass through unchanged.
            status = found > 0 ? kNotFound : found;
        }
    }
    if (status == kOk) cx.recordLock[t] = 'U';
    return EndUpdate(cx, status);
}

int TestRecordLock(IndexContext& cx, int t)
{
    if (!cx.Shared()) return cx.recordLock[t] == 'L' ? kLockedBySelf : kNotLocked;
    if (cx.recordLock[t] == 'L') return kLockedBySelf;
    const bool writer = cx.access == 2;
    // A writer opens an update because it may delete a dead holder's entry below; a reader only
    // reads.
    int status = writer ? BeginUpdate(cx) : BeginRead(cx);
    if (status != kOk) return status;
    LockTableWork work(cx);
    status = CursorOnRecord(cx, t);
    std::uint8_t lockKey[kMaxKeyBuffer] = {};
    if (status == kOk) status = BuildLockKey(cx, t, lockKey);
    int answer = status;
    if (status == kOk) {
        const std::int32_t position = cx.Cursor(t)->position;
        if (FindKey(cx, kLockTable, lockKey, position, nullptr, 0) != kExact) {
            answer = kNotLocked;
        } else {
            const int holder = LockHolder(cx);
            if (holder == cx.userSlot) {
                answer = kLockedBySelf;
            } else if (HolderAlive(cx, holder)) {
                answer = kLockedByOther;
            } else {
                // A dead holder's lock: a writer clears it.
                if (writer) DeleteRecord(cx, kLockTable, lockKey, position);
                answer = kNotLocked;
            }
        }
    }
    // The access is closed with kOk, so an answer such as kLockedByOther is not taken for a failed
    // operation. An error while closing replaces the answer.
    const int end = writer ? EndUpdate(cx, kOk) : EndRead(cx, kOk);
    return end != kOk ? end : answer;
}

int ReleaseRecordLockBefore(IndexContext& cx, int t)
{
    // The range test comes first, as t indexes recordLock. Any failure to unlock is reported as
    // kUnlockBefore, whatever the reason was.
    if (t < 0 || t >= kCursorSlots || cx.recordLock[t] != 'L' || cx.lockTableWork) return kOk;
    return UnlockRecord(cx, t) == kOk ? kOk : kUnlockBefore;
}

}  // namespace keyindex
