/*
 * Sorts entries into a chain of nodes and writes the chain, node by node, as registry file text or
 * into the registry. An entry starts at the head and moves along until a node takes it; one that
 * no node takes becomes the new tail. The writing order is thus that of the nodes, not strictly
 * that of the list. The sink decides where an entry goes, and its first error ends the run.
 */
#include "RegistryCollection.h"

#include "RegFile.h"
#include "RegistryEntry.h"

namespace {

// Writes file text, with the key line of a value's key before it when the
// last key line written was another.
class FileSink : public RegistryEntrySink {
public:
    explicit FileSink(RegFileOutput& out) : out_(out) {}

    int Put(const RegistryEntry& entry) override
    {
        RegistryEntry key = entry;
        key.kind = LWX_KIND_KEY;
        key.valueName.clear();
        key.data.clear();
        std::string keyLine;
        const int keyRc = FormatFileText(key, keyLine);
        // A key entry writes its line even when it repeats the last one, a value just when its key
        // differs. The texts compare exactly, so another spelling of the same key starts a new key
        // line.
        if (entry.kind == LWX_KIND_KEY || keyLine != lastKeyLine_) {
            if (keyRc != LWX_OK) return keyRc;
            if (!out_.Put("\n" + keyLine + "\n")) return LWX_ERR_FILE_IO;
            lastKeyLine_ = keyLine;
        }
        if (entry.kind == LWX_KIND_KEY) return LWX_OK;
        std::string line;
        if (const int rc = FormatFileText(entry, line); rc != LWX_OK) return rc;
        if (!line.empty() && !out_.Put(line + "\n")) return LWX_ERR_FILE_IO;
        return LWX_OK;
    }

private:
    RegFileOutput& out_;
    std::string lastKeyLine_;
};

class StoreSink : public RegistryEntrySink {
public:
    int Put(const RegistryEntry& entry) override { return WriteToRegistry(entry); }
};

}  // namespace

const char* EntryAttributeName(int number)
{
    switch (number) {
    case 1: return "enumLookupKey";
    case 2: return "enumNumber";
    case 3: return "userFilePath";
    case 4: return "installationPath";
    default: return "";
    }
}

std::string EntryLookupKey(const RegistryEntry& entry)
{
    std::string key;
    bool first = true;
    for (const auto& [name, value] : entry.attributes) {
        if (name != EntryAttributeName(1)) continue;
        // A flag, not a test for empty text, decides on the comma: the values "" and "7" give
        // ",7", which stays distinct from "7".
        if (!first) key += ',';
        key += value;
        first = false;
    }
    return key;
}

void RegistryEntryNode::Add(const RegistryEntry& entry)
{
    if (Take(entry)) return;
    if (next_) next_->Add(entry);
    else next_ = MakeEntryNode(entry);
}

int RegistryEntryNode::WriteTo(RegistryEntrySink& sink) const
{
    for (const RegistryEntryNode* node = this; node; node = node->next_.get())
        if (const int rc = node->WriteOwn(sink); rc != LWX_OK) return rc;
    return LWX_OK;
}

bool RegistryEntryNode::Take(const RegistryEntry&) { return false; }

int RegistryEntryNode::WriteOwn(RegistryEntrySink& sink) const { return sink.Put(entry_); }

bool RegistryKeyNode::Take(const RegistryEntry& entry)
{
    if (!(entry.flags & kEntryFlagKeyNode) || !LiesUnder(entry, entry_, true)) return false;
    // Lookup keys sort as text, so "10" comes before "9". Marked entries without such an attribute
    // share the empty key, and the last of them stays.
    members_[EntryLookupKey(entry)] = entry;
    return true;
}

int RegistryKeyNode::WriteOwn(RegistryEntrySink& sink) const
{
    if (const int rc = sink.Put(entry_); rc != LWX_OK) return rc;
    for (const auto& [lookupKey, member] : members_)
        if (const int rc = sink.Put(member); rc != LWX_OK) return rc;
    return LWX_OK;
}

std::unique_ptr<RegistryEntryNode> MakeEntryNode(const RegistryEntry& entry)
{
    if (entry.flags & kEntryFlagKeyNode) return std::make_unique<RegistryKeyNode>(entry);
    return std::make_unique<RegistryEntryNode>(entry);
}

std::unique_ptr<RegistryEntryNode> RegistryEntryList::BuildNodes() const
{
    std::unique_ptr<RegistryEntryNode> head;
    for (const RegistryEntry& entry : entries_) {
        if (head) head->Add(entry);
        else head = MakeEntryNode(entry);
    }
    return head;
}

int WriteEntriesToFile(const RegistryEntryList& list, const char* fileName)
{
    RegFileOutput out;
    if (!out.Open(fileName) || !out.Put("REGEDIT4\n")) return LWX_ERR_FILE_IO;
    if (const auto nodes = list.BuildNodes()) {
        FileSink sink(out);
        if (const int rc = nodes->WriteTo(sink); rc != LWX_OK) return rc;
    }
    // Reached only when the header and all nodes went out; an empty list still gives the header
    // line.
    return out.Commit();
}

int WriteEntriesToRegistry(const RegistryEntryList& list)
{
    const auto nodes = list.BuildNodes();
    if (!nodes) return LWX_OK;
    // This sink writes at once, so entries put before an error stay in the registry.
    StoreSink sink;
    return nodes->WriteTo(sink);
}
