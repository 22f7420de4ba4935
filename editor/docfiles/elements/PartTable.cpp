/*
 * Keeps two things in step: the handle slots inherited from HandleTable, each holding a
 * TableCursor, and a list that binds document identities to those handles. New cursors are handed
 * to the base through currentItem_. Handle 0 means "no part" throughout, and it also starts a
 * NextHandle walk. Lookups scan the binding list from its front, so the newest match wins.
 */
#include "PartTable.h"

#include "store/TableCursor.h"

PartTable::~PartTable()
{
    // Done here because a virtual call from the base destructor would no longer reach this class's
    // DeleteItem.
    for (int handle = NextHandle(0); handle != 0; handle = NextHandle(handle)) delete Part(handle);
    bindings_.clear();
}

void PartTable::CreateItem() { currentItem_ = new TableCursor(store_); }

void PartTable::CloneItem(void*)
{
    currentItem_ = nullptr;  // parts are not cloned
}

void PartTable::DeleteItem(void* item) { delete static_cast<TableCursor*>(item); }

int PartTable::FindPart(const char* name) const
{
    if (name == nullptr) return 0;
    for (int handle = NextHandle(0); handle != 0; handle = NextHandle(handle))
        if (Part(handle)->Name() == name) return handle;
    return 0;
}

bool PartTable::BindDocument(Document document, std::uint32_t flags, int handle)
{
    // The first binding wins, even when the new flags or handle differ.
    for (const Binding& binding : bindings_)
        if (binding.document == document) return true;
    bindings_.insert(bindings_.begin(), Binding{document, flags, handle});
    return true;
}

bool PartTable::UnbindDocument(Document document)
{
    for (auto it = bindings_.begin(); it != bindings_.end(); ++it) {
        if (it->document != document) continue;
        // Copied out first, since erase invalidates the iterator.
        const int handle = it->handle;
        bindings_.erase(it);
        // The part may already have been removed by its handle.
        if (handle != 0 && Get(handle) != nullptr) Remove(handle);
        return true;
    }
    return false;
}

int PartTable::PartOfDocument(Document document, std::uint32_t& flags) const
{
    for (const Binding& binding : bindings_) {
        if (binding.document == document) {
            flags = binding.flags;
            return binding.handle;
        }
    }
    flags = 0;
    return 0;
}

bool PartTable::DocumentOfPart(const TableCursorBase* cursor, Document& document, std::uint32_t& flags) const
{
    for (const Binding& binding : bindings_) {
        // Without the null test, a null cursor would match a binding whose part is gone.
        if (Get(binding.handle) == cursor && cursor != nullptr) {
            document = binding.document;
            flags = binding.flags;
            return true;
        }
    }
    return false;
}

bool PartTable::AnyModified() const
{
    // Parts that no document is bound to are not asked.
    for (const Binding& binding : bindings_)
        if (TableCursor* part = Part(binding.handle); part && part->IsModified()) return true;
    return false;
}

void PartTable::ClearModified()
{
    for (const Binding& binding : bindings_)
        if (TableCursor* part = Part(binding.handle)) part->ClearModified();
}
