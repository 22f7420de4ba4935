/*
 * Looks after the positions owned by carets and line marks, and creates, copies and destroys those
 * records for their handle tables. CreateItem and CloneItem leave their result in currentItem_,
 * which is null when the record could not be allocated. A copy gets chains of its own, so it and
 * its source can be deleted in either order.
 */
#include "CaretRecord.h"

#include <new>

CaretRecord::~CaretRecord()
{
    delete position_;
    delete reference_;
}

bool CaretRecord::GetBox(Extent& outBox, DrawPoint& outOffset) const
{
    bool boxCopied = false;
    bool offsetCopied = false;
    if ((flags & kBoxValid) != 0) {
        outBox = box;
        boxCopied = true;
    }
    constexpr std::uint16_t fixed = kOffsetXValid | kOffsetYValid | kFixedPoint;
    // All three bits are needed, 0x8003 together. With flags 0x0007 the box is copied but the
    // offset is not, and the answer is false although outBox has changed.
    if ((flags & fixed) == fixed) {
        outOffset = offset;
        offsetCopied = true;
    }
    return boxCopied && offsetCopied;
}

std::uint16_t CaretRecord::SetFlags(std::uint16_t newFlags)
{
    const std::uint16_t old = flags;
    flags = newFlags;
    return old;
}

void CaretRecord::SetPosition(AttrChain* chain)
{
    // The chain must not be a lower level of the former position, since deleting that position
    // destroys every level below it.
    if (chain != position_) {
        delete position_;
        position_ = chain;
    }
    if (chain != nullptr) chain->SetBack(this);
}

AttrChain* CaretRecord::TakePosition()
{
    AttrChain* chain = position_;
    position_ = nullptr;
    if (chain != nullptr) chain->SetBack(nullptr);
    return chain;
}

void CaretRecord::SetReference(AttrChain* chain)
{
    if (chain != reference_) {
        delete reference_;
        reference_ = chain;
    }
    if (chain != nullptr) chain->SetBack(this);
}

LineMark::~LineMark() { delete position; }

// ---- Tables -----------------------------------------------------------------------------------

namespace {

// Removes every item through the table's own DeleteItem.
void RemoveAll(HandleTable& table)
{
    // The next handle is asked for after the current one has been removed, so NextHandle must
    // accept a handle that is no longer in use.
    for (int handle = table.NextHandle(0); handle != 0; handle = table.NextHandle(handle)) table.Remove(handle);
}

}  // namespace

// Emptying must happen in this destructor: once it has finished, a virtual DeleteItem call no
// longer reaches this class.
CaretTable::~CaretTable() { RemoveAll(*this); }

void CaretTable::CreateItem() { currentItem_ = new (std::nothrow) CaretRecord(); }

void CaretTable::CloneItem(void* item)
{
    const auto* source = static_cast<const CaretRecord*>(item);
    auto* copy = new (std::nothrow) CaretRecord();
    if (copy != nullptr && source != nullptr) {
        // Going through the setters makes the back pointers of the cloned chains name the copy.
        copy->SetPosition(AttrChain::Clone(source->Position()));
        copy->SetReference(AttrChain::Clone(source->Reference()));
        copy->flags = source->flags;
        copy->offset = source->offset;
        copy->box = source->box;
    }
    currentItem_ = copy;
}

void CaretTable::DeleteItem(void* item) { delete static_cast<CaretRecord*>(item); }

LineMarkTable::~LineMarkTable() { RemoveAll(*this); }

void LineMarkTable::CreateItem() { currentItem_ = new (std::nothrow) LineMark(); }

void LineMarkTable::CloneItem(void* item)
{
    const auto* source = static_cast<const LineMark*>(item);
    auto* copy = new (std::nothrow) LineMark();
    if (copy != nullptr && source != nullptr) {
        copy->position = AttrChain::Clone(source->position);
        copy->flags = source->flags;
    }
    currentItem_ = copy;
}

// The cast restores the real type, without which the destructor that frees the position would not
// run.
void LineMarkTable::DeleteItem(void* item) { delete static_cast<LineMark*>(item); }
