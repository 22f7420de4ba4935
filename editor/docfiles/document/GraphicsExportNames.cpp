/*
 * Keeps a set of names in singly linked chains picked by a hash of the name's bytes. Adding looks
 * the name up first, so a chain holds no duplicates.
 */
#include "GraphicsExportNames.h"

GraphicsExportNames::~GraphicsExportNames() { ClearExportHash(); }

int GraphicsExportNames::ChainOf(const TextString& name)
{
    unsigned sum = 0;
    // The cast keeps bytes above 127 from sign-extending; "ab" gives 97 * 31 + 98 = 3105, and 3105
    // % 8 picks chain 1.
    for (int i = 0; i < name.GetLength(); ++i) sum = sum * 31u + static_cast<unsigned char>(name[i]);
    return static_cast<int>(sum % kChainCount);
}

bool GraphicsExportNames::HasExportName(const TextString& name) const
{
    for (const NameEntry* entry = chains_[static_cast<std::size_t>(ChainOf(name))]; entry; entry = entry->next)
        if (entry->name == name) return true;
    return false;
}

bool GraphicsExportNames::AddExportName(const TextString& name)
{
    if (HasExportName(name)) return false;
    NameEntry*& head = chains_[static_cast<std::size_t>(ChainOf(name))];
    head = new NameEntry{name, head};
    return true;
}

int GraphicsExportNames::ExportNameCount() const
{
    int count = 0;
    for (const NameEntry* head : chains_)
        for (const NameEntry* entry = head; entry; entry = entry->next) ++count;
    return count;
}

void GraphicsExportNames::ClearExportHash()
{
    for (NameEntry*& head : chains_) {
        while (head) {
            // The link is read before its node is freed; each head ends null, so the set can be
            // filled again.
            NameEntry* next = head->next;
            delete head;
            head = next;
        }
    }
}
