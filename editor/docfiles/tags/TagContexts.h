// The drawing contexts of a tag property store: each context holds a stack
// of the appearance maps of the tags in force, innermost on top, with a
// saved mark from which a query may start instead.
#pragma once

#include <cstdint>

#include "HandleTable.h"
#include "StyleStack.h"
#include "TagPropertyStore.h"

class TagValueMap;

class ContextStyleStack : public StyleStack {
public:
    int Depth() const { return mark; }
    // The saved mark; never above the number of maps.
    void SetDepth(int depth) { mark = static_cast<std::uint16_t>(depth < 0 ? 0 : depth > top ? top : depth); }
    int Size() const { return top; }
    // The map at a level (0 the outermost).
    const TagValueMap* MapAt(int level) const { return static_cast<const TagValueMap*>(items[level]); }
    // Where a walk starts: one above the top, or above the mark.
    int StartLevel(bool fromMark) const { return fromMark && mark < top ? mark : top; }
};

class TagPropertyStore::ContextTable : public HandleTable {
public:
    ~ContextTable() override;
    ContextStyleStack* Stack(int context) const { return static_cast<ContextStyleStack*>(Get(context)); }

protected:
    void CreateItem() override;
    void CloneItem(void* item) override;
    void DeleteItem(void* item) override;
};
