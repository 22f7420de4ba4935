// PartTable: the parts of a document (one TableCursor each, by handle) and
// the documents bound to parts. New parts are cursors on the table's store;
// the caller opens each on its table. Destroying the table destroys every
// part's cursor.
#pragma once

#include <cstdint>
#include <vector>

#include "HandleTable.h"

class KeyedTableStore;
class TableCursor;
class TableCursorBase;

class PartTable : public HandleTable {
public:
    // A document as the table knows it: an identity only.
    using Document = const void*;

    explicit PartTable(KeyedTableStore* store) : store_(store) {}
    ~PartTable() override;

    // The store on which new parts are made.
    KeyedTableStore* Store() const { return store_; }
    void SetStore(KeyedTableStore* store) { store_ = store; }

    TableCursor* Part(int handle) const { return static_cast<TableCursor*>(Get(handle)); }
    // A new part (an unopened cursor); its handle, 0 when none was made.
    int NewPart() { return Add(0); }

    // The first part whose table name equals name byte for byte; 0 when none.
    int FindPart(const char* name) const;
    // A document already bound keeps its binding; true.
    bool BindDocument(Document document, std::uint32_t flags, int handle);
    // Removes the binding and destroys the part it names.
    bool UnbindDocument(Document document);
    // The part of a document (flags 0 and 0 when not bound).
    int PartOfDocument(Document document, std::uint32_t& flags) const;
    bool DocumentOfPart(const TableCursorBase* cursor, Document& document, std::uint32_t& flags) const;
    bool AnyModified() const;
    void ClearModified();

protected:
    void CreateItem() override;
    void CloneItem(void* item) override;
    void DeleteItem(void* item) override;

private:
    struct Binding {
        Document document;
        std::uint32_t flags;
        int handle;
    };

    KeyedTableStore* store_;
    std::vector<Binding> bindings_;  // the newest first
};
