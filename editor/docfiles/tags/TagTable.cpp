/*
 * Supplies the record side of a handle table: new and copied records are left in currentItem_, and
 * the handles serve as tag ids.
 */
#include "TagTable.h"

TagTable::~TagTable()
{
    // Done here because the base destructor could no longer reach this class's DeleteItem.
    for (int tag = NextHandle(0); tag != 0; tag = NextHandle(tag)) Remove(tag);
}

int TagTable::Add(int handle)
{
    // The record starts with owner 0, since its id is known only after the base has added it.
    const int tag = HandleTable::Add(handle);
    if (TagRecord* record = Record(tag); record && record->appearance) record->appearance->SetOwnerTag(tag);
    return tag;
}

void TagTable::CreateItem()
{
    auto record = std::make_unique<TagRecord>();
    record->appearance = std::make_unique<TagValueMap>(0, TagValueMap::kMinimumSize);
    currentItem_ = record.release();
}

void TagTable::CloneItem(void* item)
{
    const auto* source = static_cast<const TagRecord*>(item);
    auto record = std::make_unique<TagRecord>();
    record->name = source->name;
    record->alias = source->alias;
    record->secondText = source->secondText;
    record->nextTag = source->nextTag;
    record->kind = source->kind;
    record->text = source->text;
    if (source->appearance) {
        record->appearance = source->appearance->Clone(0);
        // A failed copy leaves null; the partial record frees itself.
        if (!record->appearance) {
            currentItem_ = nullptr;
            return;
        }
    }
    currentItem_ = record.release();
}

void TagTable::DeleteItem(void* item) { delete static_cast<TagRecord*>(item); }
