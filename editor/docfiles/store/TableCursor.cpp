/*
 * Walks and edits the records of a keyed table through slots that hold copies of keys, and makes
 * the keys that put new records in order. A slot handle is resolved to its KeySlot and to the main
 * or undo table, a copy of the key goes to the store's Execute, and the slot is updated after
 * success. Inserting first finds the neighbouring keys, then has KeyBetween compute a key, then
 * takes a new record number and inserts. Open must have set the table index before records can be
 * reached, and slots stay plain copies that do not follow changes made through other slots.
 */
#include "store/TableCursor.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "AppAlerts.h"
#include "store/PagedStore.h"
#include "AlertIds.h"

namespace {

// One byte of the 512 is kept for the terminator, so a key has at most 511 digits.
constexpr std::size_t kMaxKey = kKeySlotSize - 1;

// kCarry is not a plain failure: the output has been written without its carry, which KeyBetween
// relies on to subtract. kRefused leaves the output untouched.
enum class Sum { kOk, kCarry, kRefused };

unsigned Digit(char byte) { return static_cast<unsigned char>(byte) & 0x7Fu; }

// a + b digit by digit from the last position of the shorter key; the bytes
// of the longer key beyond the shorter one are taken as they are.
Sum AddDigits(const char* a, const char* b, char* out)
{
    const std::size_t la = strnlen(a, kKeySlotSize);
    const std::size_t lb = strnlen(b, kKeySlotSize);
    if (la >= kKeySlotSize || lb >= kKeySlotSize) return Sum::kRefused;
    const std::size_t shorter = std::min(la, lb);
    const std::size_t longer = std::max(la, lb);
    // The sum is built locally, so out may be the same buffer as a or b.
    char sum[kKeySlotSize];
    std::memcpy(sum + shorter, (la >= lb ? a : b) + shorter, longer - shorter);
    unsigned carry = 0;
    for (std::size_t i = shorter; i-- > 0;) {
        const unsigned s = Digit(a[i]) + Digit(b[i]) + carry;
        // Each result digit gets its high bit back, so no digit becomes a zero byte that would end
        // the key. For example 0xC0 + 0xC0 is 64 + 64 = 128, which stores 0x80 and carries 1.
        sum[i] = static_cast<char>(0x80u | (s & 0x7Fu));
        carry = s >> 7;
    }
    std::memcpy(out, sum, longer);
    out[longer] = 0;
    return carry ? Sum::kCarry : Sum::kOk;
}

bool Present(const char* key) { return key && *key; }

void CopyKey(char* target, const char* key)
{
    // A null key becomes the empty key, and a longer one is cut to 511 bytes so that the
    // terminator still fits.
    const std::size_t n = key ? strnlen(key, kMaxKey) : 0;
    if (n) std::memcpy(target, key, n);
    target[n] = 0;
}

// A record operation on the record that a slot's key names; on success the
// record's number goes into the slot. The store writes the key it reaches
// into key (kKeySlotSize bytes), so it gets a copy of the slot's own key.
bool RunAtSlotKey(KeyedTableStore& store, int op, int table, KeySlot& slot, char* key, void* data, std::uint32_t* length)
{
    CopyKey(key, slot.key);
    std::uint32_t number = 0;
    if (!store.Execute(op, table, key, &number, data, length)) return false;
    slot.number = number;
    return true;
}

}  // namespace

bool AddKeys(const char* a, const char* b, char* out) { return a && b && out && AddDigits(a, b, out) == Sum::kOk; }

bool HalveKey(const char* a, char* out)
{
    if (!a || !out) return false;
    std::size_t n = strnlen(a, kKeySlotSize);
    // The alert is a warning and does not stop the work: keys of 509 to 511 bytes are still halved
    // if the result fits.
    if (n > 508) ShowAlert(AlertWarning, alertid::kLongKey);
    if (n > kMaxKey) return false;
    char half[kKeySlotSize];
    unsigned carry = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned d = Digit(a[i]);
        // d / 2 is at most 63 and the carry at most 64, so the digit stays within 127. The
        // remainder of an odd digit is worth 64 in the next place: 0xC1 (65) gives 0xA0 (32), and
        // the 64 left over becomes an extra digit 0xC0.
        half[i] = static_cast<char>(0x80u | (d / 2 + carry));
        carry = (d & 1u) ? 64u : 0u;
    }
    if (carry) {
        if (n >= kMaxKey) return false;  // the extra digit would not fit in a key slot
        half[n++] = static_cast<char>(0xC0);
    }
    std::memcpy(out, half, n);
    out[n] = 0;
    return true;
}

// ---- Key slots -------------------------------------------------------------------

KeySlotTable::~KeySlotTable()
{
    // The items are freed here because once the base destructor runs, a virtual call no longer
    // reaches this class's DeleteItem.
    for (int h = NextHandle(0); h != 0; h = NextHandle(h)) DeleteItem(Get(h));
}

void KeySlotTable::CreateItem() { currentItem_ = new KeySlot{}; }

void KeySlotTable::CloneItem(void* item) { currentItem_ = new KeySlot(*static_cast<KeySlot*>(item)); }

void KeySlotTable::DeleteItem(void* item) { delete static_cast<KeySlot*>(item); }

// ---- The neutral base -------------------------------------------------------------

TableCursorBase::TableCursorBase(KeyedTableStore* store) : store_(store) {}
TableCursorBase::~TableCursorBase() = default;

bool TableCursorBase::Open(const char*, int, int) { return false; }
void TableCursorBase::Idle() {}
bool TableCursorBase::CanWrite() { return false; }
bool TableCursorBase::IsTemporary() { return false; }
bool TableCursorBase::CanWriteData() { return CanWrite(); }
int TableCursorBase::RecordCount(int slot)
{
    // Counting moves the slot, so it is done on a clone to keep the caller's place. The base
    // CloneSlot returns the slot itself, hence the test before freeing; there Move fails at once
    // and the count is 0.
    const int walker = CloneSlot(slot);
    int count = 0;
    for (bool more = MoveFirst(walker); more; more = MoveNext(walker)) ++count;
    if (walker != slot) FreeSlot(walker);
    return count;
}
int TableCursorBase::SlotTable(int) { return 0; }
TextString TableCursorBase::Name() { return TextString(); }
bool TableCursorBase::IsModified() { return false; }
std::uint8_t TableCursorBase::Flags() { return flags_; }
bool TableCursorBase::ClearModified() { return false; }
bool TableCursorBase::DropTables() { return false; }
void TableCursorBase::SetModified() {}
bool TableCursorBase::IsDeleted(int) { return false; }
bool TableCursorBase::Move(int, int) { return false; }
bool TableCursorBase::Seek(int) { return false; }
bool TableCursorBase::Append(int) { return false; }
bool TableCursorBase::InsertNear(int, bool, bool) { return false; }
bool TableCursorBase::Delete(int) { return false; }
bool TableCursorBase::IsReady() { return true; }
bool TableCursorBase::AppendRecord(const ByteBuffer&, TextString&) { return false; }
bool TableCursorBase::Truncate() { return false; }
int TableCursorBase::FieldCount() { return 0; }
bool TableCursorBase::GetField(int, TableField& out)
{
    out = TableField();
    return false;
}
bool TableCursorBase::GetValue(int, DataDescriptor&) { return false; }
bool TableCursorBase::ReadData(int, DataDescriptor&) { return false; }
bool TableCursorBase::WriteData(int, const DataDescriptor&) { return false; }
int TableCursorBase::NewSlot() { return 0; }
int TableCursorBase::CloneSlot(int slot) { return slot; }
void TableCursorBase::FreeSlot(int) {}
int TableCursorBase::NewUndoSlot() { return 0; }
void TableCursorBase::DropUndoTable() {}
bool TableCursorBase::HasUndo() { return false; }
bool TableCursorBase::SetTag(std::uint32_t) { return false; }
std::uint32_t TableCursorBase::Tag() { return 0; }
int TableCursorBase::CompareSlots(int, int) { return 0; }
std::uint32_t TableCursorBase::RecordNumber(int) { return 0; }
TextString TableCursorBase::SlotKey(int) { return TextString(); }
bool TableCursorBase::SetSlot(int, std::uint32_t, const char*, int) { return false; }
bool TableCursorBase::SlotInUndo(int) { return false; }

// ---- Keys between neighbours -------------------------------------------------------

bool TableCursor::KeyBetween(const char* low, const char* high, char* out, bool shortForm)
{
    if (!out) return false;
    const bool hasLow = Present(low);
    const bool hasHigh = Present(high);
    bool ok = false;
    if (!hasLow && !hasHigh) {
        // The first key of an empty table is 64/128, the middle of the range, which leaves equal
        // room on both sides. The five bytes include the terminator.
        std::memcpy(out, "\xC0\x80\x80\x80", 5);
        ok = true;
    } else if (!hasLow) {
        // Adding 1 - 128^-4 and dropping the carry subtracts 128^-4.
        ok = AddDigits(high, "\xFF\xFF\xFF\xFF", out) == Sum::kCarry;
    } else if (!hasHigh) {
        // Adds 1 in the fourth digit, so repeated appending gives C0 80 80 80, C0 80 80 81 and so
        // on without longer keys. It fails once the first four digits are all 0xFF.
        ok = AddDigits(low, "\x80\x80\x80\x81", out) == Sum::kOk;
    } else if (!shortForm) {
        char halfLow[kKeySlotSize];
        char halfHigh[kKeySlotSize];
        // Takes the mean, halving before adding so that the sum stays below 1. Between C0 80 80 80
        // and C0 80 80 81 the halves are A0 80 80 80 and A0 80 80 80 C0, and their sum is C0 80 80
        // 80 C0, one digit longer.
        ok = HalveKey(low, halfLow) && HalveKey(high, halfHigh) && AddDigits(halfLow, halfHigh, out) == Sum::kOk;
    } else {
        const auto* l = reinterpret_cast<const unsigned char*>(low);
        const auto* h = reinterpret_cast<const unsigned char*>(high);
        const std::size_t ll = strnlen(low, kKeySlotSize);
        const std::size_t lh = strnlen(high, kKeySlotSize);
        if (ll >= kKeySlotSize || lh >= kKeySlotSize) return false;
        const std::size_t n = std::min(ll, lh);
        std::size_t i = 0;
        while (i < n && l[i] == h[i]) ++i;
        // q is the number of digits in the step 128^-q that is added to low. With i the first
        // differing digit, the step lands two digits after it: C0 80 80 80 and C0 80 80 85 give i
        // = 3, q = 6 and the key C0 80 80 80 80 81.
        std::size_t q = i + 3;
        if (i == n) {
            // Here low is a prefix of high, and the zero digits that follow in high must be passed
            // first. For C0 and C0 80 80 80 81, q = 4 would give C0 80 80 81, beyond high;
            // skipping to j = 4 gives q = 7 and a key below it.
            if (h[i] == 0x80) {
                std::size_t j = i;
                while (j < lh && h[j] == 0x80) ++j;
                q = j + 3;
            }
        } else if (h[i] - l[i] == 1) {
            if (std::max(ll, lh) - n <= 3) {
                // The step goes two digits past the end of the longer key, so it cannot carry into
                // the digits that differ by 1.
                q = std::max(ll, lh) + 2;
            } else {
                // Passes digits where adding would carry up into high. With low C0 FF FF 80 80 80
                // and high C1, q = 3 would give C1 80 80 80 80 80, above high; skipping the FF
                // digits makes i = 3 and q = 6, giving C0 FF FF 80 80 81.
                ++i;
                while ((i < n && h[i] - l[i] == 1) || (i < ll && l[i] == 0xFF)) ++i;
                q = i + 3;
            }
        }
        // The step and its terminator must fit the buffer; with q of 511 or more ok stays false.
        if (q < kMaxKey) {
            char step[kKeySlotSize];
            std::memset(step, 0x80, q - 1);
            step[q - 1] = static_cast<char>(0x81);
            step[q] = 0;
            ok = AddDigits(low, step, out) == Sum::kOk;
        }
    }
    // Whatever the arithmetic gave, a key that does not sort strictly
    // between its neighbours would break the table's order.
    if (ok && hasLow && std::strcmp(out, low) <= 0) ok = false;
    // Neighbours of equal value can still differ in length: C0 and C0 80 average to C0 80, which
    // equals high and is refused here. Neighbours passed in the wrong order fail these two tests
    // as well.
    if (ok && hasHigh && std::strcmp(out, high) >= 0) ok = false;
    return ok;
}

// ---- TableCursor -----------------------------------------------------------------------

TableCursor::TableCursor(KeyedTableStore* store) : TableCursorBase(store), scratch_(new KeySlot{}) {}

TableCursor::~TableCursor()
{
    // This calls into the store, so the store must still exist when the cursor is destroyed.
    if (undoTable_) DropUndoTable();
    delete scratch_;
}

const KeySlot& TableCursor::ScratchSlot()
{
    if (!scratch_) scratch_ = new KeySlot{};
    return *scratch_;
}

// The name is built from the current name_ on each call, so creating and dropping the undo table
// agree only while name_ stays the same.
TextString TableCursor::UndoName() const { return TextString::ConcatText(name_, "_undo"); }

bool TableCursor::Open(const char* query, int value, int mode)
{
    value_ = value;
    mode_ = mode;
    query_ = query;
    if (!store_ || !query) return false;
    if (const char* table = std::strstr(query, "TABLE=")) {
        const char* start = table + 6;
        const char* end = start;
        while ((*end >= 'A' && *end <= 'Z') || (*end >= 'a' && *end <= 'z') || (*end >= '0' && *end <= '9') || *end == '_') ++end;
        // A name of fewer than two characters is replaced by an empty one. A query without
        // "TABLE=" leaves name_ as it was.
        name_ = end - start >= 2 ? TextString(start, static_cast<int>(end - start)) : TextString();
    }
    int index = store_->TableId(name_.c_str());
    const bool existed = index != 0;
    if (!existed) index = store_->CreateTable(name_.c_str());
    if (!index) return false;
    table_ = index;
    // The field list is applied just to a newly created table; an existing one keeps its fields
    // whatever the query says.
    if (existed) return true;

    const std::size_t length = std::strlen(query);
    int descriptor = 0;
    for (const char* field = std::strstr(query, "FIELD="); field;) {
        // Parts sit at fixed offsets from "FIELD=": type at 6, kind at 8, number at 10.
        // "FIELD=T,V,0" gives type 2, kind 2, number 0. Offsets are checked against the length, so
        // a field cut short falls back to type 1, kind 0, number 0.
        const std::size_t at = static_cast<std::size_t>(field - query);
        const char typeChar = at + 6 < length ? query[at + 6] : 0;
        const char kindChar = at + 8 < length ? query[at + 8] : 0;
        TableField spec;
        spec.type = typeChar == 'T' ? 2 : 1;
        spec.kind = kindChar == 'F' ? 1 : kindChar == 'V' ? 2 : 0;
        spec.number = at + 10 < length ? static_cast<std::int32_t>(std::strtol(query + at + 10, nullptr, 10)) : 0;
        store_->SetField(name_.c_str(), descriptor++, spec);
        // The search resumes at the number, clamped to the end of the query so that a short last
        // field does not start it past the terminator.
        field = std::strstr(query + std::min(at + 10, length), "FIELD=");
    }
    return true;
}

bool TableCursor::CanWrite() { return store_ && store_->IsOpen() && !store_->IsReadOnly(); }
bool TableCursor::CanWriteData() { return CanWrite(); }

// Asks the store for its count instead of walking the table as the base does. An unknown slot
// counts the main table, because SlotTable falls back to it.
int TableCursor::RecordCount(int slot) { return store_ ? store_->RecordCount(SlotTable(slot)) : 0; }

int TableCursor::SlotTable(int slot)
{
    const KeySlot* s = SlotOf(slot);
    return s && s->undo ? undoTable_ : table_;
}

bool TableCursor::ClearModified()
{
    // Only SetModified raises this flag; the methods here that write records leave it alone.
    modified_ = 0;
    return true;
}

bool TableCursor::DropTables()
{
    if (!store_) return false;
    if (undoTable_) DropUndoTable();
    store_->DropTable(name_.c_str(), table_);
    return true;
}

bool TableCursor::IsDeleted(int slot)
{
    const KeySlot* s = SlotOf(slot);
    // A handle without a slot counts as deleted, so callers need no separate test for it.
    return !s || s->deleted;
}

bool TableCursor::Move(int slot, int how)
{
    // The index is the how argument, 1 to 4; entry 0 is a filler that the range check keeps out of
    // use.
    static constexpr int kOps[] = {0, PagedStore::kFirst, PagedStore::kLast, PagedStore::kNext, PagedStore::kPrevious};
    KeySlot* s = SlotOf(slot);
    if (!s || !store_ || how < 1 || how > 4) return false;
    char key[kKeySlotSize];
    if (!RunAtSlotKey(*store_, kOps[how], SlotTable(slot), *s, key, nullptr, nullptr)) return false;
    // The reached key is copied after success, so a failed move, such as next on the last record,
    // leaves the slot where it was. The deleted flag is cleared because the slot now stands on a
    // record again.
    CopyKey(s->key, key);
    s->deleted = 0;
    return true;
}

bool TableCursor::Seek(int slot)
{
    KeySlot* s = SlotOf(slot);
    char key[kKeySlotSize];
    // Refreshes the slot's number but, unlike Move, discards the key the store reached and leaves
    // the deleted flag as it is.
    return s && store_ && RunAtSlotKey(*store_, PagedStore::kSeek, SlotTable(slot), *s, key, nullptr, nullptr);
}

bool TableCursor::LastKey(int table, char* key)
{
    std::uint32_t value = 0;
    key[0] = 0;
    return store_->Execute(PagedStore::kLast, table, key, &value, nullptr, nullptr);
}

bool TableCursor::InsertEmpty(int table, const char* key, std::uint32_t& number)
{
    // The store may write into the key it is given, so the caller's const key is copied first.
    char buffer[kKeySlotSize];
    CopyKey(buffer, key);
    std::uint32_t length = 0;
    // The new record number must be taken first, since the insert stores it as the record's value.
    // number may already have changed when the insert then fails.
    return store_->Execute(PagedStore::kNextId, 0, nullptr, &number, nullptr, nullptr) &&
           store_->Execute(PagedStore::kInsert, table, buffer, &number, nullptr, &length);
}

bool TableCursor::Append(int slot)
{
    if (!CanWrite()) return false;
    // The slot serves just to choose between main and undo table. The new place goes into the
    // scratch slot, not into this one, unlike InsertNear.
    const int table = SlotTable(slot);
    char last[kKeySlotSize];
    const bool hasLast = LastKey(table, last);
    char key[kKeySlotSize];
    std::uint32_t number = 0;
    if (!KeyBetween(hasLast ? last : nullptr, nullptr, key, false) || !InsertEmpty(table, key, number)) return false;
    ScratchSlot();
    CopyKey(scratch_->key, key);
    scratch_->number = number;
    scratch_->deleted = 0;
    // The test for a nonzero undoTable_ keeps a table index of 0 from matching when there is no
    // undo table.
    scratch_->undo = table == undoTable_ && undoTable_ != 0;
    return true;
}

bool TableCursor::InsertNear(int slot, bool shortForm, bool after)
{
    KeySlot* s = SlotOf(slot);
    if (!s || !CanWrite()) return false;
    const int table = SlotTable(slot);
    char low[kKeySlotSize] = {};
    char high[kKeySlotSize] = {};
    std::uint32_t value = 0;
    bool hasLow = false;
    bool hasHigh = false;
    if (s->key[0]) {
        if (after) {
            CopyKey(low, s->key);
            hasLow = true;
            CopyKey(high, s->key);
            // high goes in as the slot's key and comes back as the key after it. When the call
            // fails, KeyBetween gets null and treats that side as open.
            hasHigh = store_->Execute(PagedStore::kNext, table, high, &value, nullptr, nullptr);
        } else {
            CopyKey(high, s->key);
            hasHigh = true;
            CopyKey(low, s->key);
            hasLow = store_->Execute(PagedStore::kPrevious, table, low, &value, nullptr, nullptr);
        }
    } else if (after) {
        hasLow = LastKey(table, low);
    } else {
        hasHigh = store_->Execute(PagedStore::kFirst, table, high, &value, nullptr, nullptr);
    }
    char key[kKeySlotSize];
    std::uint32_t number = 0;
    if (!KeyBetween(hasLow ? low : nullptr, hasHigh ? high : nullptr, key, shortForm) || !InsertEmpty(table, key, number)) return false;
    // The slot changes only after the insert succeeded, so on failure it keeps its old place. Its
    // undo flag stays valid because the record went into the table that the flag selects.
    CopyKey(s->key, key);
    s->number = number;
    s->deleted = 0;
    ScratchSlot();
    *scratch_ = *s;
    return true;
}

bool TableCursor::Delete(int slot)
{
    KeySlot* s = SlotOf(slot);
    if (!s || !CanWrite()) return false;
    // A second delete through the same slot succeeds without calling the store. The slot keeps its
    // key, so a later Move still starts from that place.
    if (s->deleted) return true;
    char key[kKeySlotSize];
    CopyKey(key, s->key);
    if (!store_->Execute(PagedStore::kDelete, SlotTable(slot), key, nullptr, nullptr, nullptr)) return false;
    s->deleted = 1;
    return true;
}

// Does the work of Append with data, but without a slot: it writes to the main table and leaves
// the scratch slot alone. key is emptied first, so it does not show a stale key after a failure.
bool TableCursor::AppendRecord(const ByteBuffer& buffer, TextString& key)
{
    key.Empty();
    if (!CanWrite()) return false;
    char last[kKeySlotSize];
    const bool hasLast = LastKey(table_, last);
    char made[kKeySlotSize];
    std::uint32_t number = 0;
    std::uint32_t length = buffer.GetLength();
    if (!KeyBetween(hasLast ? last : nullptr, nullptr, made, false) ||
        !store_->Execute(PagedStore::kNextId, 0, nullptr, &number, nullptr, nullptr) ||
        !store_->Execute(PagedStore::kInsert, table_, made, &number, buffer.GetData(), &length))
        return false;
    key = made;
    return true;
}

// Clears the main table; the undo table and the slots are not touched.
bool TableCursor::Truncate() { return store_ && store_->ClearTable(table_); }

int TableCursor::FieldCount() { return store_ ? store_->FieldCount(name_.c_str()) : 0; }

bool TableCursor::GetField(int index, TableField& out)
{
    out = TableField();
    return store_ && store_->GetField(name_.c_str(), index, out);
}

bool TableCursor::GetValue(int slot, DataDescriptor& out)
{
    out.kind = 2;
    out.bytes = nullptr;
    out.length = 0;
    KeySlot* s = SlotOf(slot);
    char key[kKeySlotSize];
    // Passes no buffer, so out carries just the kind. The call tells whether the store could get
    // the record and refreshes the slot's number.
    return s && store_ && RunAtSlotKey(*store_, PagedStore::kGet, SlotTable(slot), *s, key, nullptr, nullptr);
}

bool TableCursor::ReadData(int slot, DataDescriptor& descriptor)
{
    KeySlot* s = SlotOf(slot);
    // On entry descriptor.length is the size of the caller's buffer, taken as 0 without a buffer;
    // on success it becomes the length the store reports. It is zeroed in between, so a failed
    // read leaves 0.
    std::uint32_t length = descriptor.bytes && descriptor.length > 0 ? static_cast<std::uint32_t>(descriptor.length) : 0;
    descriptor.length = 0;
    char key[kKeySlotSize];
    if (!s || !store_ || !RunAtSlotKey(*store_, PagedStore::kGet, SlotTable(slot), *s, key, descriptor.bytes, &length)) return false;
    descriptor.length = static_cast<std::int32_t>(length);
    return true;
}

bool TableCursor::WriteData(int slot, const DataDescriptor& descriptor)
{
    const KeySlot* s = SlotOf(slot);
    // A negative length must be refused before the cast below: -1 would turn into 4294967295
    // bytes.
    if (!s || !CanWrite() || descriptor.length < 0) return false;
    char key[kKeySlotSize];
    CopyKey(key, s->key);
    std::uint32_t length = descriptor.bytes ? static_cast<std::uint32_t>(descriptor.length) : 0;
    return store_->Execute(PagedStore::kUpdate, SlotTable(slot), key, nullptr, descriptor.bytes, &length);
}

int TableCursor::NewSlot() { return slots_.Add(0); }

// Handle 0 has no source to copy, so CloneSlot(0) makes the same call as NewSlot.
int TableCursor::CloneSlot(int slot) { return slots_.Add(slot); }

void TableCursor::FreeSlot(int slot) { slots_.Remove(slot); }

int TableCursor::NewUndoSlot()
{
    if (!store_) return 0;
    // The undo table is made at the first request and shared by later undo slots. A table that
    // already has the undo name is taken over instead of created, and its field 0 is set too.
    if (!undoTable_) {
        const TextString undoName = UndoName();
        int index = store_->TableId(undoName.c_str());
        if (!index) index = store_->CreateTable(undoName.c_str());
        if (!index) return 0;
        undoTable_ = index;
        TableField text;
        text.type = 2;
        text.kind = 2;
        store_->SetField(undoName.c_str(), 0, text);
    }
    const int handle = slots_.Add(0);
    if (KeySlot* s = SlotOf(handle)) s->undo = 1;
    return handle;
}

void TableCursor::DropUndoTable()
{
    if (store_) store_->DropTable(UndoName().c_str(), 0);
    // Slots flagged undo are not changed; SlotTable gives 0 for them until NewUndoSlot makes the
    // table again.
    undoTable_ = 0;
}

// A nonzero tag counts as undo even when no undo table exists.
bool TableCursor::HasUndo() { return tag_ != 0 || undoTable_ != 0; }

bool TableCursor::SetTag(std::uint32_t tag)
{
    tag_ = tag;
    return true;
}

int TableCursor::CompareSlots(int a, int b)
{
    const KeySlot* sa = SlotOf(a);
    const KeySlot* sb = SlotOf(b);
    if (!sa || !sb || sa->undo != sb->undo) return 0;
    // strcmp compares bytes as unsigned, so the digits 0x80 to 0xFF sort by their value.
    const int order = std::strcmp(sa->key, sb->key);
    return order == 0 ? 2 : order < 0 ? 1 : 3;
}

std::uint32_t TableCursor::RecordNumber(int slot)
{
    const KeySlot* s = SlotOf(slot);
    return s ? s->number : 0;
}

TextString TableCursor::SlotKey(int slot)
{
    const KeySlot* s = SlotOf(slot);
    return s ? TextString(s->key) : TextString();
}

bool TableCursor::SetSlot(int slot, std::uint32_t number, const char* key, int undo)
{
    KeySlot* s = SlotOf(slot);
    if (!s) return false;
    // The place is stored without asking the store whether such a record exists. A null key
    // empties the slot's key, and the deleted flag is kept.
    CopyKey(s->key, key);
    s->number = number;
    if (undo != -1) s->undo = undo != 0;
    return true;
}

bool TableCursor::SlotInUndo(int slot)
{
    const KeySlot* s = SlotOf(slot);
    return s && s->undo;
}
