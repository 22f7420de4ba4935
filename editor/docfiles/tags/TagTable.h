// TagTable: the tag records of a tag property store, addressed by 1-based
// tag ids (the handles of the table; 0 means no tag).
#pragma once

#include <cstdint>
#include <memory>

#include "HandleTable.h"
#include "TagValueMap.h"
#include "TextString.h"

struct TagRecord {
    // Pool offsets of the name, alias, second text and next tag, and the
    // tag's kind (0: none).
    std::int32_t name = 0;
    std::int32_t alias = 0;
    std::int32_t secondText = 0;
    std::int32_t nextTag = 0;
    std::int32_t kind = 0;
    TextString text;
    // The tag's appearance; none after a definition without a base.
    std::unique_ptr<TagValueMap> appearance;
};

class TagTable : public HandleTable {
public:
    TagTable() = default;
    ~TagTable() override;

    // The handle table's addition; the new record's appearance learns its
    // tag id. 0 when no record could be made.
    int Add(int handle) override;
    TagRecord* Record(int tag) const { return static_cast<TagRecord*>(Get(tag)); }

protected:
    void CreateItem() override;
    void CloneItem(void* item) override;
    void DeleteItem(void* item) override;
};
