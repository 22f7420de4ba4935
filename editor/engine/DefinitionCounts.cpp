/*
 * Holds one entry per document in an unsorted vector, found by linear search. Ensure adds a zeroed
 * entry on first use, so counting or saving works for a document that was not added before.
 * Queries and ResetCount go through Find and leave an unknown document without an entry.
 */
#include "DefinitionCounts.h"

#include <algorithm>

DefinitionCounts::Entry* DefinitionCounts::Find(std::uint16_t document)
{
    for (Entry& e : entries_)
        if (e.document == document) return &e;
    return nullptr;
}

const DefinitionCounts::Entry* DefinitionCounts::Find(std::uint16_t document) const
{
    for (const Entry& e : entries_)
        if (e.document == document) return &e;
    return nullptr;
}

DefinitionCounts::Entry& DefinitionCounts::Ensure(std::uint16_t document)
{
    // Adding or erasing entries can move the others, so a returned reference or pointer is good
    // only until the next such change.
    if (Entry* e = Find(document)) return *e;
    entries_.push_back(Entry{document, false, 0, 0});
    return entries_.back();
}

void DefinitionCounts::AddDocument(std::uint16_t document) { Ensure(document); }

void DefinitionCounts::RemoveDocument(std::uint16_t document)
{
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [document](const Entry& e) { return e.document == document; }),
                   entries_.end());
}

bool DefinitionCounts::HasDocument(std::uint16_t document) const { return Find(document) != nullptr; }

void DefinitionCounts::Count(std::uint16_t document, bool loaded)
{
    Entry& e = Ensure(document);
    ++e.count;
    if (loaded) ++e.saved;
    else e.modified = true;
}

void DefinitionCounts::Uncount(std::uint16_t document)
{
    Entry& e = Ensure(document);
    // The count stops at zero, which keeps -1 free as CountOf's answer for no entry.
    if (e.count > 0) --e.count;
    e.modified = true;
}

bool DefinitionCounts::IsModified(std::uint16_t document) const
{
    const Entry* e = Find(document);
    return e && e->modified;
}

void DefinitionCounts::MarkSaved(std::uint16_t document)
{
    Entry& e = Ensure(document);
    e.modified = false;
    e.saved = e.count;
}

void DefinitionCounts::ResetCount(std::uint16_t document)
{
    // The modified flag stays as it was, so a document whose definitions were just cleared still
    // reads as changed.
    if (Entry* e = Find(document)) {
        e->count = 0;
        e->saved = 0;
    }
}

int DefinitionCounts::CountOf(std::uint16_t document) const
{
    const Entry* e = Find(document);
    return e ? e->count : -1;
}
