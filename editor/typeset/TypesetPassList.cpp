/*
 * Keeps pass records sorted by id while they are loaded, looked up and erased. Load hands stored
 * values to Insert, which places the new record before parsing its definition. The searches return
 * the first match or null.
 */
#include "TypesetPassList.h"

namespace lw::typeset {

void TypesetPassList::Load(int section, int key)
{
    if (section == 0) StorageKeys(kind_, section, key);
    if (settings_ != nullptr)
        for (const auto& [instance, value] : settings_->Instances(section, key))
            if (instance > 0) Insert(instance, value, section);
    cursor_ = entries_.begin();
}

TypesetPass& TypesetPassList::Insert(int id, const std::string& definition, int section)
{
    std::unique_ptr<TypesetPass> pass = MakePass(kind_, id);
    // MakePass gives null for a kind it does not know; the list then holds a formatter record.
    if (!pass) pass = MakePass(kFormatterPass, id);
    pass->SetSettings(settings_);
    // An equal id stops the walk, so a duplicate lands before the older record and Find returns
    // the newer one.
    auto at = entries_.begin();
    while (at != entries_.end() && (*at)->IdLess(*pass)) ++at;
    TypesetPass& record = **entries_.insert(at, std::move(pass));
    // Inserting 5 makes this 6, and a later 3 leaves it; Erase and Clear do not lower it.
    if (id + 1 > nextFree_) nextFree_ = id + 1;
    record.LoadDefinition(definition, false, section);
    return record;
}

TypesetPassList::Entries::iterator TypesetPassList::Erase(Entries::iterator first, Entries::iterator last)
{
    // A cursor on an erased record would dangle, so it moves to last, which survives the erase.
    for (auto it = first; it != last; ++it)
        if (it == cursor_) cursor_ = last;
    return entries_.erase(first, last);
}

void TypesetPassList::Clear()
{
    entries_.clear();
    cursor_ = entries_.end();
}

TypesetPass* TypesetPassList::Find(int id)
{
    for (auto& e : entries_)
        if (e->Id() == id) return e.get();
    return nullptr;
}

TypesetPass* TypesetPassList::FirstOfOutputKind(const std::string& kind)
{
    for (auto& e : entries_)
        if (e->OutputKind() == kind) return e.get();
    return nullptr;
}

}  // namespace lw::typeset
