/*
 * Carries the tag store's requests to the settings database and to the document's property slots.
 * Failed reads come back as empty text, so callers test only for emptiness.
 */
#include "TagStoreBindings.h"

#include "DocumentProperties.h"
#include "settings/IniDbase.h"
#include "settings/IniKey.h"
#include "settings/RegistryStore.h"

TextString IniTagSettings::StyleFolder()
{
    TextString folder;
    if (!settings_.GetString(kStyleFolderSection, kStyleFolderKey, folder, RegistryStore::kHiveUserThenMachine)) folder.Empty();
    return folder;
}

void IniTagSettings::SectionValues(int sectionId, std::vector<std::pair<TextString, TextString>>& out)
{
    out.clear();
    RegEnumHandle* handle = settings_.OpenEnumeration(IniKey(sectionId, 0));
    if (handle == nullptr) return;
    IniKey entry;
    // Results from kEntryNextSection upwards end the loop, which keeps the enumeration inside the
    // section asked for.
    while (settings_.NextEntry(handle) < RegistryStore::kEntryNextSection) {
        settings_.EntryKey(handle, entry);
        TextString key, value;
        entry.KeyName(key);
        // Entries without a key name or a readable value are left out; the others keep their
        // order.
        if (key.IsEmpty() || !settings_.EntryValue(handle, value)) continue;
        out.emplace_back(key, value);
    }
    settings_.CloseEnumeration(handle);
}

bool IniTagSettings::WriteSectionValue(int sectionId, const TextString& key, const TextString& value)
{
    IniKey address(sectionId, 0);
    address.SetPart(IniKey::kKey, key.c_str(), -1);
    // Storing an empty text would leave a value behind, so the key itself is deleted.
    if (value.IsEmpty()) return settings_.DeleteKey(address);
    return settings_.WriteKey(address, value, RegistryStore::kHiveUser);
}

TextString DocumentStyleSlots::SlotText(int slot) const
{
    TextString text;
    if (!properties_.GetSlotString(slot, text)) text.Empty();
    return text;
}

void DocumentStyleSlots::SetSlotText(int slot, const TextString& text) { properties_.SetSlotData(slot, text.c_str(), text.GetLength()); }
