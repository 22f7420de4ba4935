/*
 * Wraps a slot handle of a table cursor so that records can be walked, read, written and compared
 * through a value that cleans up after itself. Nearly every operation first checks IsSet and then
 * passes the handle to the cursor, which holds the actual position. The cursor is only pointed to,
 * so it must outlive each reference that still has a slot in it. Serialize turns a position into
 * text, and ElementRefTable owns heap-allocated references on behalf of its base class.
 */
#include "ElementRef.h"

#include <cstdio>
#include <cstring>
#include <functional>

#include "store/TableCursor.h"

ElementRef::ElementRef(const ElementRef& other) { Assign(other); }

ElementRef& ElementRef::operator=(const ElementRef& other)
{
    if (this != &other) Assign(other);
    return *this;
}

ElementRef::~ElementRef() { Release(); }

void ElementRef::Assign(const ElementRef& other)
{
    // Without this test Release would free the very slot that is to be cloned.
    if (this == &other) return;
    Release();
    container_ = other.container_;
    handle_ = container_ && other.handle_ ? container_->CloneSlot(other.handle_) : 0;
}

void ElementRef::Release()
{
    if (container_ && handle_) container_->FreeSlot(handle_);
    // container_ is kept, so Container still answers, while the zero handle makes IsSet false and
    // lets a second Release do nothing.
    handle_ = 0;
}

bool ElementRef::Attach(TableCursorBase* container, std::uint32_t number, const char* key)
{
    // A slot already in the same container is reused and only repositioned.
    if (container != container_ || handle_ == 0) {
        Release();
        container_ = container;
        handle_ = container_ ? container_->NewSlot() : 0;
    }
    // Number 0 or a null key leaves the slot where it is, which lets a caller obtain a slot first
    // and position it with SetSlot. The result of this SetSlot is not reported; a caller that
    // needs it must call SetSlot itself.
    if (handle_ != 0 && number != 0 && key != nullptr) container_->SetSlot(handle_, number, key, -1);
    return handle_ != 0;
}

bool ElementRef::SetSlot(std::uint32_t number, const char* key, int undo)
{
    return IsSet() && container_->SetSlot(handle_, number, key, undo);
}

void ElementRef::MakeUndoRef(ElementRef& out) const
{
    out.Release();
    out.container_ = container_;
    out.handle_ = container_ ? container_->NewUndoSlot() : 0;
}

// The moves are const because only the cursor's slot changes, not the handle held here. Codes 1 to
// 4 stand for first, last, next and previous.
bool ElementRef::MoveFirst() const { return IsSet() && container_->Move(handle_, 1); }
bool ElementRef::MoveLast() const { return IsSet() && container_->Move(handle_, 2); }
bool ElementRef::MoveNext() const { return IsSet() && container_->Move(handle_, 3); }
bool ElementRef::MovePrevious() const { return IsSet() && container_->Move(handle_, 4); }
bool ElementRef::Seek() const { return IsSet() && container_->Seek(handle_); }
bool ElementRef::Delete() const { return IsSet() && container_->Delete(handle_); }

bool ElementRef::InsertAfter(bool shortForm) const { return IsSet() && container_->InsertNear(handle_, shortForm, true); }

bool ElementRef::InsertAndWrite(const ByteBuffer& buffer, bool shortForm, bool before) const
{
    // The order matters: InsertNear moves the slot to the new record, so WriteFrom fills that one
    // and not the record the slot stood on before. Nothing is written when the insertion fails.
    return IsSet() && container_->InsertNear(handle_, shortForm, !before) && WriteFrom(buffer);
}

std::uint32_t ElementRef::ReadInto(ByteBuffer& buffer) const
{
    buffer.SetLength(0);
    if (!IsSet() || !buffer.Reserve(kReadSize)) return 0;
    DataDescriptor descriptor;
    descriptor.kind = 2;
    descriptor.bytes = buffer.GetData();
    // length goes in as the room available and is read afterwards as the size of the data. Filling
    // the bytes through the pointer does not change the buffer's own length, hence the SetLength
    // after the read. A result of 0 means either failure or an empty record.
    descriptor.length = static_cast<std::int32_t>(kReadSize);
    if (!container_->ReadData(handle_, descriptor) || descriptor.length < 0) return 0;
    buffer.SetLength(static_cast<std::uint32_t>(descriptor.length));
    return buffer.GetLength();
}

bool ElementRef::WriteFrom(const ByteBuffer& buffer) const
{
    if (!IsSet()) return false;
    DataDescriptor descriptor;
    descriptor.kind = 2;
    descriptor.bytes = buffer.GetData();
    descriptor.length = static_cast<std::int32_t>(buffer.GetLength());
    return container_->WriteData(handle_, descriptor);
}

std::uint32_t ElementRef::RecordNumber() const { return IsSet() ? container_->RecordNumber(handle_) : 0; }
TextString ElementRef::Key() const { return IsSet() ? container_->SlotKey(handle_) : TextString(); }
int ElementRef::TableIndex() const { return IsSet() ? container_->SlotTable(handle_) : 0; }
bool ElementRef::InUndoTable() const { return IsSet() && container_->SlotInUndo(handle_); }
int ElementRef::RecordCount() const { return IsSet() ? container_->RecordCount(handle_) : 0; }

void ElementRef::DropUndoTable() const
{
    if (container_) container_->DropUndoTable();
}

bool ElementRef::HasUndo() const { return container_ && container_->HasUndo(); }

int ElementRef::Compare(const ElementRef& other) const
{
    if (!container_ || !other.container_) return 0;
    if (container_ == other.container_) {
        const int order = container_->CompareSlots(handle_, other.handle_);
        // Only a 0 from CompareSlots leaves the order to the table indexes.
        if (order != 0) return order;
        return container_->SlotTable(handle_) < container_->SlotTable(other.handle_) ? kBefore : kAfter;
    }
    KeyedTableStore* mine = container_->Store();
    KeyedTableStore* theirs = other.container_->Store();
    // std::less gives a total order even for pointers to unrelated objects, which a plain < does
    // not promise. The order holds only while these stores exist, so it must not be saved.
    if (mine != theirs) return std::less<KeyedTableStore*>()(mine, theirs) ? kBefore : kAfter;
    if (!mine) return kSame;
    const int a = mine->TableId(container_->Name().c_str());
    const int b = mine->TableId(other.container_->Name().c_str());
    // Two different cursors on one table compare as the same place, whatever records their slots
    // stand on.
    return a < b ? kBefore : a > b ? kAfter : kSame;
}

bool ElementRef::IsSame(const ElementRef& other) const
{
    return container_ && other.container_ && container_->Store() == other.container_->Store() && handle_ && other.handle_ &&
           container_->SlotTable(handle_) == other.container_->SlotTable(other.handle_);
}

int ElementRef::SerializedSize(const ElementRef& ref)
{
    if (!ref.container_) return 0;
    // The 17 covers five semicolons, the undo digit, the zero and 10 digits shared by key length
    // and record number. Name T, key ab, record 7 gives 1 + 2 + 17 = 20, while the text
    // "T;2;ab;7;0;" takes 12 bytes with its zero.
    return ref.container_->Name().GetLength() + ref.Key().GetLength() + 17;
}

int ElementRef::Serialize(const ElementRef& ref, char* buffer, int size)
{
    if (!ref.IsSet() || buffer == nullptr || size < SerializedSize(ref)) return 0;
    const TextString name = ref.container_->Name();
    const TextString key = ref.Key();
    if (name.IsEmpty()) return 0;
    char numbers[48];
    int at = 0;
    std::memcpy(buffer, name.c_str(), static_cast<std::size_t>(name.GetLength()));
    at += name.GetLength();
    at += std::snprintf(numbers, sizeof numbers, ";%d;", key.GetLength());
    std::memcpy(buffer + name.GetLength(), numbers, std::strlen(numbers));
    std::memcpy(buffer + at, key.c_str(), static_cast<std::size_t>(key.GetLength()));
    at += key.GetLength();
    const int tail = std::snprintf(numbers, sizeof numbers, ";%u;%d;", ref.RecordNumber(), ref.InUndoTable() ? 1 : 0);
    // The size check at the top rests on an estimate, and a long record number can exceed it, so
    // the real length is tested before the tail is copied.
    if (at + tail + 1 > size) return 0;
    std::memcpy(buffer + at, numbers, static_cast<std::size_t>(tail));
    at += tail;
    buffer[at++] = '\0';
    return at;
}

ElementRefTable::~ElementRefTable()
{
    // The items are deleted here because a virtual call made from the base class destructor would
    // no longer reach DeleteItem of this class.
    for (int handle = NextHandle(0); handle != 0; handle = NextHandle(handle)) delete Ref(handle);
}

void ElementRefTable::CreateItem() { currentItem_ = new ElementRef(); }

// The copy constructor clones the slot, so the new item can move without disturbing the old one.
void ElementRefTable::CloneItem(void* item) { currentItem_ = new ElementRef(*static_cast<ElementRef*>(item)); }

// The cast back is needed for the destructor to run and free the slot.
void ElementRefTable::DeleteItem(void* item) { delete static_cast<ElementRef*>(item); }
