// TableCursor: one named table of a KeyedTableStore, walked and changed
// through key slots.
//
// A key slot remembers a place in the table: a key, the record number (the
// record's value), whether the record was deleted through the slot, and
// whether it addresses the table's undo companion (the table named with
// "_undo" appended) instead. Slots have 1-based handles; 0 means none.
//
// Record keys are base-128 fractions: every byte is a digit 0-127 with the
// high bit set (0x80-0xFF), so byte order is numeric order and a new key
// can always be made between two neighbours (KeyBetween).
//
// TableCursorBase fixes the set of slot operations of a content container
// with neutral answers; TableCursor supplies them for a record table, and
// the element references of the document build on them.
#pragma once

#include <cstdint>

#include "ByteBuffer.h"
#include "HandleTable.h"
#include "TextString.h"
#include "store/KeyedTableStore.h"

inline constexpr int kKeySlotSize = 512;

struct KeySlot {
    char key[kKeySlotSize];  // zero-terminated, at most 511 bytes
    std::uint32_t number;  // the record's value
    std::uint8_t deleted;  // set by a delete through this slot, cleared by a move
    std::uint8_t undo;  // addresses the undo table
};

// Item data handed to and from a cursor: kind 2 is a block of bytes.
struct DataDescriptor {
    std::int32_t kind = 0;
    void* bytes = nullptr;
    std::int32_t length = 0;
};

// The key slots of a cursor: zeroed when created, copied whole when cloned.
class KeySlotTable : public HandleTable {
public:
    KeySlotTable() = default;
    ~KeySlotTable() override;
    KeySlot* Slot(int handle) const { return static_cast<KeySlot*>(Get(handle)); }

protected:
    void CreateItem() override;
    void CloneItem(void* item) override;
    void DeleteItem(void* item) override;
};

// a + b as base-128 fractions into out (a 512-byte buffer). The result has
// the length of the longer key. False when either key has 512 or more
// bytes (out untouched) or when the sum reaches 1 (out then holds the sum
// less 1).
bool AddKeys(const char* a, const char* b, char* out);
// a / 2 into out (512 bytes). Shows alert 5045 for a key longer than 508
// bytes. False when the half would be longer than 511 bytes.
bool HalveKey(const char* a, char* out);

class TableCursorBase {
public:
    explicit TableCursorBase(KeyedTableStore* store);
    virtual ~TableCursorBase();
    TableCursorBase(const TableCursorBase&) = delete;
    TableCursorBase& operator=(const TableCursorBase&) = delete;

    // The slot operations, in the order the content containers expect.
    virtual bool Open(const char* query, int value, int mode);
    virtual void Idle();  // does nothing
    virtual bool CanWrite();
    virtual bool IsTemporary();  // false
    virtual bool CanWriteData();  // the same as CanWrite
    virtual int RecordCount(int slot);
    virtual int SlotTable(int slot);
    virtual TextString Name();
    virtual bool IsModified();
    virtual std::uint8_t Flags();
    virtual bool ClearModified();
    virtual bool DropTables();
    virtual void SetModified();
    virtual bool IsDeleted(int slot);
    virtual bool Move(int slot, int how);  // 1 first, 2 last, 3 next, 4 previous
    virtual bool Seek(int slot);
    virtual bool Append(int slot);
    virtual bool InsertNear(int slot, bool shortForm, bool after);
    virtual bool Delete(int slot);
    virtual bool IsReady();  // true
    virtual bool AppendRecord(const ByteBuffer& buffer, TextString& key);
    virtual bool Truncate();
    virtual int FieldCount();
    virtual bool GetField(int index, TableField& out);
    virtual bool GetValue(int slot, DataDescriptor& out);
    virtual bool ReadData(int slot, DataDescriptor& descriptor);
    virtual bool WriteData(int slot, const DataDescriptor& descriptor);
    virtual int NewSlot();
    virtual int CloneSlot(int slot);
    virtual void FreeSlot(int slot);
    virtual int NewUndoSlot();
    virtual void DropUndoTable();
    virtual bool HasUndo();
    virtual bool SetTag(std::uint32_t tag);
    virtual std::uint32_t Tag();
    virtual int CompareSlots(int a, int b);
    virtual std::uint32_t RecordNumber(int slot);
    virtual TextString SlotKey(int slot);
    virtual bool SetSlot(int slot, std::uint32_t number, const char* key, int undo);
    virtual bool SlotInUndo(int slot);

    bool MoveFirst(int slot) { return Move(slot, 1); }
    bool MoveLast(int slot) { return Move(slot, 2); }
    bool MoveNext(int slot) { return Move(slot, 3); }
    bool MovePrevious(int slot) { return Move(slot, 4); }

    KeyedTableStore* Store() const { return store_; }

protected:
    KeyedTableStore* store_;
    std::uint8_t flags_ = 0;
    std::int32_t value_ = 0;
    std::int32_t mode_ = 0;
    TextString query_;
};

class TableCursor : public TableCursorBase {
public:
    // The cursor does not own the store, which must outlive it.
    explicit TableCursor(KeyedTableStore* store);
    // Drops the undo table from the catalog.
    ~TableCursor() override;

    // The query names the table with "TABLE=name" (letters, digits and "_",
    // at least 2 characters) and, for a new table, its fields with
    // "FIELD=T,V,0" parts (type T text else 1; kind F 1, V 2, else 0; a
    // number). A missing table is created.
    bool Open(const char* query, int value, int mode) override;
    bool CanWrite() override;
    bool CanWriteData() override;
    int RecordCount(int slot) override;
    int SlotTable(int slot) override;
    TextString Name() override { return name_; }
    bool IsModified() override { return modified_ != 0; }
    bool ClearModified() override;
    bool DropTables() override;
    void SetModified() override { modified_ = 1; }
    bool IsDeleted(int slot) override;
    bool Move(int slot, int how) override;
    bool Seek(int slot) override;
    bool Append(int slot) override;
    // A new empty record next to the slot (after it, or before it), its key
    // and number left in the slot. A slot without a key stands for the
    // start of the table when inserting before and for its end when
    // inserting after.
    bool InsertNear(int slot, bool shortForm, bool after) override;
    bool Delete(int slot) override;
    bool AppendRecord(const ByteBuffer& buffer, TextString& key) override;
    bool Truncate() override;
    int FieldCount() override;
    bool GetField(int index, TableField& out) override;
    bool GetValue(int slot, DataDescriptor& out) override;
    bool ReadData(int slot, DataDescriptor& descriptor) override;
    bool WriteData(int slot, const DataDescriptor& descriptor) override;
    int NewSlot() override;
    int CloneSlot(int slot) override;
    void FreeSlot(int slot) override;
    int NewUndoSlot() override;
    void DropUndoTable() override;
    bool HasUndo() override;
    bool SetTag(std::uint32_t tag) override;
    std::uint32_t Tag() override { return tag_; }
    // 2 equal keys, 1 a sorts first, 3 b sorts first; 0 when a slot is
    // missing or one addresses the undo table and the other does not.
    int CompareSlots(int a, int b) override;
    std::uint32_t RecordNumber(int slot) override;
    TextString SlotKey(int slot) override;
    // undo -1 keeps the slot's undo flag.
    bool SetSlot(int slot, std::uint32_t number, const char* key, int undo) override;
    bool SlotInUndo(int slot) override;

    // A key that sorts strictly between low and high (either may be null)
    // into out (512 bytes). The short form keeps keys short where
    // insertions cluster. False when no such key fits in 511 bytes.
    static bool KeyBetween(const char* low, const char* high, char* out, bool shortForm);

    int TableIndex() const { return table_; }
    int UndoTableIndex() const { return undoTable_; }
    // The key and number of the record made last by Append or InsertNear.
    const KeySlot& ScratchSlot();

private:
    KeySlot* SlotOf(int slot) const { return slots_.Slot(slot); }
    bool InsertEmpty(int table, const char* key, std::uint32_t& number);
    bool LastKey(int table, char* key);
    TextString UndoName() const;

    int table_ = 0;
    int undoTable_ = 0;
    std::uint8_t modified_ = 0;
    TextString name_;
    KeySlot* scratch_ = nullptr;
    KeySlotTable slots_;
    std::uint32_t tag_ = 0;
};
