// DefinitionCounts: per document, how many definitions it holds, how many
// of them were saved, and whether they changed since the last save.
#pragma once

#include <cstdint>
#include <vector>

class DefinitionCounts {
public:
    void AddDocument(std::uint16_t document);
    void RemoveDocument(std::uint16_t document);
    bool HasDocument(std::uint16_t document) const;
    // One more definition; loaded with the document also raises the saved
    // count, otherwise the document is marked modified.
    void Count(std::uint16_t document, bool loaded);
    void Uncount(std::uint16_t document);
    bool IsModified(std::uint16_t document) const;
    void MarkSaved(std::uint16_t document);
    void ResetCount(std::uint16_t document);
    // The definitions the document has now; -1 for a document without an
    // entry.
    int CountOf(std::uint16_t document) const;
    void Clear() { entries_.clear(); }

private:
    struct Entry {
        std::uint16_t document;
        bool modified;
        int count;
        int saved;
    };
    Entry* Find(std::uint16_t document);
    const Entry* Find(std::uint16_t document) const;
    Entry& Ensure(std::uint16_t document);
    std::vector<Entry> entries_;
};
