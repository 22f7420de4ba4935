// Auto-substitutions: the list, its markers, its storage and its tree.
#include "AutoSubstitutions.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "settings/IniDbase.h"
#include "settings/RegistryStore.h"

namespace {

// Keeps a table of names and their replacement texts, loads it from numbered settings entries and
// publishes the names as a compact prefix tree. Edits do not touch the settings at once: they are
// entered under tags for added, changed or deleted, and Save either writes them out or drops them.
// Loading and saving both end by rebuilding the tree, so edits made in between are not in it yet.
// The published tree is a single pointer shared by all instances, and the one that built its tree
// last holds it.
constexpr int kHiveUser = 2;
constexpr std::uint32_t kBuckets = 31;

// The published tree.
const ByteBuffer* gTrie = nullptr;

// Returns a new malloc block that is always terminated; a null text becomes an empty string.
char* CopyText(const char* text)
{
    const size_t n = text ? std::strlen(text) : 0;
    char* copy = static_cast<char*>(std::malloc(n + 1));
    if (n) std::memcpy(copy, text, n);
    copy[n] = 0;
    return copy;
}

IniKey InstanceKey(int instance)
{
    IniKey key(AutoSubstitutions::kSection, AutoSubstitutions::kKey);
    key.SetPart(IniKey::kKey, nullptr, instance);
    return key;
}

// Lays out the sorted names from position on at the given level.
void EmitGroup(std::vector<std::string>::const_iterator begin, std::vector<std::string>::const_iterator end, int level, size_t position,
               ByteBuffer& out)
{
    // Reading past a name's end gives a zero, so a name that is a prefix of others forms a group
    // of its own. With "car" and "cart", "car" becomes a child with no characters beside the child
    // "t".
    const auto at = [](const std::string& name, size_t i) { return i < name.size() ? name[i] : '\0'; };
    while (begin != end) {
        auto groupEnd = begin + 1;
        while (groupEnd != end && at(*groupEnd, position) == at(*begin, position)) ++groupEnd;
        // The level byte, counted from 1, opens each node, and a zero closes each complete name.
        // "car", "cat" and "dog" become 1 "ca", 2 "r" 0, 2 "t" 0, 1 "dog" 0.
        out.AppendByte(static_cast<std::uint8_t>(level + 1));
        if (groupEnd - begin == 1) {
            if (position < begin->size()) out.Append(begin->data() + position, static_cast<std::uint32_t>(begin->size() - position));
            out.AppendByte(0);
        } else {
            // The names are distinct, so all of the group go on past position.
            size_t shared = 1;
            for (;;) {
                const char c = at(*begin, position + shared);
                // The first name of a sorted group is the shortest when it is a prefix of the
                // rest, so its end limits what the group can share.
                if (c == '\0') break;
                bool all = true;
                for (auto it = begin + 1; it != groupEnd && all; ++it) all = at(*it, position + shared) == c;
                if (!all) break;
                ++shared;
            }
            out.Append(begin->data() + position, static_cast<std::uint32_t>(shared));
            EmitGroup(begin, groupEnd, level + 1, position + shared, out);
        }
        begin = groupEnd;
    }
}

}  // namespace

// The bytes belong to the instance that published them. They hold only until that instance
// rebuilds its tree or is destroyed, so callers should fetch them again rather than keep the
// pointer.
const unsigned char* AutoSubstitutionTrie(std::uint32_t& length)
{
    length = gTrie ? gTrie->GetLength() : 0;
    return gTrie ? reinterpret_cast<const unsigned char*>(gTrie->GetData()) : nullptr;
}

AutoSubstitutions::AutoSubstitutions(IniDbase* settings) : settings_(settings), table_(kBuckets, true)
{
    if (settings_ && IniKey(kSection, 0).HasSection()) {
        if (RegEnumHandle* handle = settings_->OpenEnumeration(IniKey(kSection, 0))) {
            IniKey key;
            while (settings_->NextEntry(handle) < RegistryStore::kEntryNextSection) {
                settings_->EntryKey(handle, key);
                if (key.Instance(IniKey::kKey) < 0) continue;
                TextString value;
                if (!settings_->EntryValue(handle, value)) continue;
                const int comma = value.Find(',');
                // At least three characters must follow the first comma: the tag digit, a comma
                // and one character of text. "teh,1,the" has five and is loaded, while "teh,1,"
                // has two and is skipped.
                if (comma < 0 || value.GetLength() - comma - 1 < 3) continue;
                const int second = value.Find(',', comma + 1);
                const std::int32_t tag = value[comma + 1] - '0';
                // Everything after the second comma is the text, so the text may contain commas
                // itself.
                const TextString text = second < 0 ? TextString() : value.Mid(second + 1);
                SetText(value.c_str(), static_cast<std::uint32_t>(comma), tag, text.c_str());
            }
            settings_->CloseEnumeration(handle);
        }
    }
    // Filling the table from the settings is not an edit by the user, so the modified mark is
    // cleared.
    table_.SetModified(false);
    BuildTrie();
}

AutoSubstitutions::~AutoSubstitutions()
{
    // Another instance may have published its tree since, and that one must stay.
    if (gTrie == &trie_) gTrie = nullptr;
}

// Name and tag together pick the entry, so an entry for the same name under another tag is left
// alone. A null text is kept as null, not turned into an empty string.
void AutoSubstitutions::SetText(const char* name, std::uint32_t length, std::int32_t tag, const char* text)
{
    char* copy = text ? CopyText(text) : nullptr;
    void* present = nullptr;
    if (table_.Lookup(name, length, tag, present)) table_.Set(name, length, tag, copy);
    else table_.AddIfAbsent(name, length, tag, copy);
}

const char* AutoSubstitutions::Find(const char* name, std::uint32_t length) const
{
    // Pending edits come first: a changed text hides the stored one until Save merges them.
    for (std::int32_t tag : {kChanged, kAdded, kStored}) {
        void* value = nullptr;
        if (table_.Lookup(name, length, tag, value)) return static_cast<const char*>(value);
    }
    return nullptr;
}

void AutoSubstitutions::Add(const char* name, std::uint32_t length, const char* text) { SetText(name, length, kAdded, text); }

void AutoSubstitutions::Change(const char* name, std::uint32_t length, const char* text)
{
    void* value = nullptr;
    // A name that was added but not yet saved stays tagged as added and just gets the new text.
    SetText(name, length, table_.Lookup(name, length, kAdded, value) ? kAdded : kChanged, text);
}

void AutoSubstitutions::Remove(const char* name, std::uint32_t length)
{
    void* value = nullptr;
    // Deleting only adds a marker without text. The other entries stay, so Save can still drop the
    // marker and leave the name as it was.
    if (!table_.Lookup(name, length, kDeleted, value)) table_.AddIfAbsent(name, length, kDeleted, nullptr);
}

bool AutoSubstitutions::WriteInstance(int instance, const TextString& text)
{
    return settings_ && settings_->WriteKey(InstanceKey(instance), text, kHiveUser);
}

// On true, instance is the entry that holds the name. On false it is the number a new entry should
// use, or 0 without settings.
bool AutoSubstitutions::FindStoredInstance(const char* name, std::uint32_t length, int& instance) const
{
    instance = 0;
    if (!settings_) return false;
    int firstFree = -1;
    int n = 0;
    TextString value;
    for (;; ++n) {
        // The first number that cannot be read ends the search, so the entries must stay numbered
        // without gaps. That is why a deleted entry is blanked and not removed.
        if (!settings_->ReadValue(InstanceKey(n), value, RegistryStore::kHiveUserThenMachine)) break;
        if (value.IsEmpty()) {
            if (firstFree < 0) firstFree = n;
            continue;
        }
        // The name must be followed by a comma or the end of the value, so that "te" does not
        // match "teh,1,the".
        if (static_cast<std::uint32_t>(value.GetLength()) >= length && std::memcmp(value.c_str(), name, length) == 0 &&
            (value.GetLength() == static_cast<int>(length) || value[static_cast<int>(length)] == ',')) {
            instance = n;
            return true;
        }
    }
    // With 0 and 2 in use and 1 blank the result is 1; with 0 to 2 all in use it is 3.
    instance = firstFree >= 0 ? firstFree : n;
    return false;
}

void AutoSubstitutions::Save(bool keepChanges)
{
    struct Item {
        std::string name;
        std::int32_t tag;
    };
    // The walk changes the table, so it runs over a copy of the order.
    std::vector<Item> items;
    TextString name;
    std::int32_t tag = 0;
    void* value = nullptr;
    for (const NameTableEntry* e = table_.NextInOrder(nullptr, name, tag, value); e; e = table_.NextInOrder(e, name, tag, value))
        items.push_back({name.str(), tag});
    const auto store = [this](const std::string& n, const char* text) {
        int instance = 0;
        FindStoredInstance(n.data(), static_cast<std::uint32_t>(n.size()), instance);
        TextString line(n.c_str(), static_cast<int>(n.size()));
        line.AppendText(",1,");
        line.AppendText(text ? text : "");
        WriteInstance(instance, line);
    };

    for (const Item& item : items) {
        const char* n = item.name.data();
        const std::uint32_t length = static_cast<std::uint32_t>(item.name.size());
        if (!keepChanges) {
            // Dropping the edits removes each pending entry and leaves the stored ones as they
            // were.
            if (item.tag != kStored) table_.Remove(n, length, item.tag);
            continue;
        }
        switch (item.tag) {
        case kDeleted: {
            table_.Remove(n, length, kDeleted);
            // A name may have entries under several tags, so removal repeats until none is left.
            while (table_.Remove(n, length, NameTable::kAnyTag)) {}
            int instance = 0;
            if (FindStoredInstance(n, length, instance)) WriteInstance(instance, TextString());
            break;
        }
        case kAdded: {
            void* text = nullptr;
            // A deletion handled earlier in this loop may already have removed the entry, although
            // the copied list still names it.
            if (!table_.Lookup(n, length, kAdded, text)) break;
            table_.SetTag(n, length, kAdded, kStored);
            store(item.name, static_cast<const char*>(text));
            break;
        }
        case kChanged: {
            void* text = nullptr;
            if (!table_.Lookup(n, length, kChanged, text)) break;
            // The text is copied before its entry is removed, because the pointer comes from that
            // entry.
            char* copy = CopyText(static_cast<const char*>(text));
            table_.Remove(n, length, kChanged);
            void* stored = nullptr;
            if (table_.Lookup(n, length, NameTable::kAnyTag, stored)) table_.Set(n, length, NameTable::kAnyTag, copy);
            else table_.AddIfAbsent(n, length, kStored, copy);
            store(item.name, copy);
            break;
        }
        default: break;
        }
    }
    BuildTrie();
}

// Each name ends in a zero and one more zero closes the list, so an empty table yields a single
// zero byte and a count of 0.
int AutoSubstitutions::ListNames(ByteBuffer& out) const
{
    int count = 0;
    TextString name;
    std::int32_t tag = 0;
    void* value = nullptr;
    for (const NameTableEntry* e = table_.NextInOrder(nullptr, name, tag, value); e; e = table_.NextInOrder(e, name, tag, value)) {
        out.Append(name.c_str(), static_cast<std::uint32_t>(name.GetLength()));
        out.AppendByte(0);
        ++count;
    }
    out.AppendByte(0);
    return count;
}

void AutoSubstitutions::BuildTrie()
{
    std::vector<std::string> names;
    size_t total = 0;
    TextString name;
    std::int32_t tag = 0;
    void* value = nullptr;
    for (const NameTableEntry* e = table_.NextInOrder(nullptr, name, tag, value); e; e = table_.NextInOrder(e, name, tag, value)) {
        if (name.IsEmpty()) continue;
        std::string n = name.str();
        const auto at = std::lower_bound(names.begin(), names.end(), n);
        // The same name can appear under several tags, but EmitGroup needs distinct names in
        // sorted order.
        if (at != names.end() && *at == n) continue;
        total += n.size();
        names.insert(at, std::move(n));
    }
    trie_.SetLength(0);
    trie_.Reserve(static_cast<std::uint32_t>(names.size() + 2 * total + 2));
    EmitGroup(names.begin(), names.end(), 0, 0, trie_);
    // A level 1 node without characters marks the end. Empty names were skipped above, so none can
    // be mistaken for it.
    trie_.AppendByte(1);
    trie_.AppendByte(0);
    gTrie = &trie_;
}
