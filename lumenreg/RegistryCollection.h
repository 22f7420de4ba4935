// Collections of registry entries that are written as a set, to a registry
// file or into the registry. Entries whose flags have bit 0 set gather in
// key nodes: a key node holds a key entry and every later marked entry
// that lies under it, ordered by lookup key (the comma-joined values of the
// entry's "enumLookupKey" attributes); a later entry with the same lookup
// key replaces the earlier one.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "LumenReg.h"

inline constexpr std::uint8_t kEntryFlagKeyNode = 0x01;

// Attribute names by number: 1 "enumLookupKey", 2 "enumNumber",
// 3 "userFilePath", 4 "installationPath"; "" for any other number.
const char* EntryAttributeName(int number);
// The comma-joined values of the entry's "enumLookupKey" attributes.
std::string EntryLookupKey(const RegistryEntry& entry);

// Where the nodes put their entries.
class RegistryEntrySink {
public:
    virtual ~RegistryEntrySink() = default;
    virtual int Put(const RegistryEntry& entry) = 0;
};

// A node of one entry; an entry that it does not take goes on to the next
// node, made for it when there is none.
class RegistryEntryNode {
public:
    explicit RegistryEntryNode(RegistryEntry entry) : entry_(std::move(entry)) {}
    virtual ~RegistryEntryNode() = default;

    void Add(const RegistryEntry& entry);
    // Writes this node's entries and then those of the nodes after it; the
    // first error ends the writing.
    int WriteTo(RegistryEntrySink& sink) const;

protected:
    virtual bool Take(const RegistryEntry& entry);
    virtual int WriteOwn(RegistryEntrySink& sink) const;

    RegistryEntry entry_;

private:
    std::unique_ptr<RegistryEntryNode> next_;
};

class RegistryKeyNode : public RegistryEntryNode {
public:
    using RegistryEntryNode::RegistryEntryNode;

protected:
    bool Take(const RegistryEntry& entry) override;
    int WriteOwn(RegistryEntrySink& sink) const override;

private:
    std::map<std::string, RegistryEntry> members_;
};

// A key node for a marked entry, a plain node for any other.
std::unique_ptr<RegistryEntryNode> MakeEntryNode(const RegistryEntry& entry);

// Entries appended in order, handed to their nodes when written.
class RegistryEntryList {
public:
    void Append(RegistryEntry entry) { entries_.push_back(std::move(entry)); }
    const std::vector<RegistryEntry>& Entries() const { return entries_; }
    // The node chain of the entries.
    std::unique_ptr<RegistryEntryNode> BuildNodes() const;

private:
    std::vector<RegistryEntry> entries_;
};

// Writes the collected entries as a registry file ("REGEDIT4", then each
// entry's file text, a key line before the values of each key).
int WriteEntriesToFile(const RegistryEntryList& list, const char* fileName);
// Writes the collected entries into the registry.
int WriteEntriesToRegistry(const RegistryEntryList& list);
