// ElementRef: a reference to one record of one table of a document's record
// store: the table's cursor (not owned) and a key slot of that cursor (owned
// by the reference). Copies clone the slot, so every copy walks on its own.
//
// A reference is set when it has both a container and a slot. Operations
// on an empty reference answer false, 0 or null and change nothing.
//
// ElementRefTable is the document's table of references handed out by
// handle (1-based; 0 none).
#pragma once

#include <cstdint>

#include "ByteBuffer.h"
#include "HandleTable.h"
#include "TextString.h"

class TableCursorBase;

class ElementRef {
public:
    // Answers of Compare.
    static constexpr int kBefore = 1;
    static constexpr int kSame = 2;
    static constexpr int kAfter = 3;
    // The largest record a reference reads.
    static constexpr std::uint32_t kReadSize = 0x40000;

    ElementRef() = default;
    ElementRef(const ElementRef& other);
    ElementRef& operator=(const ElementRef& other);
    ~ElementRef();

    // Takes other's container and a clone of its slot.
    void Assign(const ElementRef& other);
    // Frees the slot; the reference becomes empty.
    void Release();
    // A new slot when the container differs or there is none; then, with a
    // number and a key, the slot is set to them (its undo flag kept). True
    // when a slot exists.
    bool Attach(TableCursorBase* container, std::uint32_t number, const char* key);
    // undo -1 keeps the slot's undo flag.
    bool SetSlot(std::uint32_t number, const char* key, int undo);
    // out becomes a reference in the same container to a new slot of its
    // undo table.
    void MakeUndoRef(ElementRef& out) const;

    bool MoveFirst() const;
    bool MoveLast() const;
    bool MoveNext() const;
    bool MovePrevious() const;
    bool Seek() const;
    bool Delete() const;
    // A new empty record after the slot's record; the slot moves to it.
    bool InsertAfter(bool shortForm) const;
    // A new record before or after the slot's record, holding buffer.
    bool InsertAndWrite(const ByteBuffer& buffer, bool shortForm, bool before) const;
    // The record's data into buffer (reserved to 0x40000 bytes); its length.
    std::uint32_t ReadInto(ByteBuffer& buffer) const;
    bool WriteFrom(const ByteBuffer& buffer) const;

    std::uint32_t RecordNumber() const;
    TextString Key() const;
    int TableIndex() const;
    bool InUndoTable() const;
    int RecordCount() const;
    void DropUndoTable() const;
    bool HasUndo() const;

    bool IsSet() const { return container_ != nullptr && handle_ != 0; }
    TableCursorBase* Container() const { return container_; }
    int Handle() const { return handle_; }

    // Document order: 1 this comes first, 2 the same place, 3 later; 0 when
    // either has no container. Same container: by key (main and undo table
    // by table index); other stores by the stores' identities; other tables
    // of one store by their catalog index.
    int Compare(const ElementRef& other) const;
    // Both set, in one store and in the same table (records not compared).
    bool IsSame(const ElementRef& other) const;

    // The reference text "part;keylen;key;recno;undo;" and its zero.
    static int SerializedSize(const ElementRef& ref);
    // Bytes written including the zero; 0 when size is too small or the
    // reference stands on no table.
    static int Serialize(const ElementRef& ref, char* buffer, int size);

private:
    TableCursorBase* container_ = nullptr;
    int handle_ = 0;
};

class ElementRefTable : public HandleTable {
public:
    ElementRefTable() = default;
    ~ElementRefTable() override;
    ElementRef* Ref(int handle) const { return static_cast<ElementRef*>(Get(handle)); }

protected:
    void CreateItem() override;
    void CloneItem(void* item) override;
    void DeleteItem(void* item) override;
};
