// The file type list.
#include "FileTypeList.h"

#include <algorithm>
#include <cstring>

#include "FileUtil.h"
#include "settings/IniDbase.h"
#include "settings/RegistryStore.h"

// ---- One entry ------------------------------------------------------------------

FileType::FileType(const TextString& text, int id) : id_(id), text_(text)
{
    // Field 1 starts the text; field 2 follows the kind letter (",K,"); the
    // others each start one past the next comma. A missing comma gives 0.
    const int first = text_.Find(',');
    // The length test leaves kind_ at 0 when the text has no comma or ends right after it.
    // LoadFiltered drops entries of kind 0.
    if (first >= 0 && first + 1 < text_.GetLength()) kind_ = text_[first + 1];
    starts_[0] = 0;
    // The step of 3 passes the comma, one kind letter and the comma after it, so the kind has to
    // be a single character. In "LaTeX,T,latex.so,IOSR,latex,.tex" the first comma is at 5 and the
    // kind at 6, so the starts become 0, 8, 17, 22 and 28.
    starts_[1] = first >= 0 ? first + 3 : 0;
    for (int field = 2; field < 5; ++field) {
        const int comma = text_.Find(',', starts_[field - 1]);
        starts_[field] = comma >= 0 ? comma + 1 : 0;
    }
}

// Rebuilds the entry from its text, so the kind letter and field starts are worked out again
// rather than copied. The id of -1 stands until the new owner sets one, as Add does.
std::unique_ptr<FileType> FileType::Copy() const { return std::make_unique<FileType>(text_, -1); }

bool FileType::GetField(int which, TextString& out) const
{
    // Emptied before the checks because several callers ignore the result: they then see an empty
    // field, not the text of an earlier call.
    out.Empty();
    if (which < 1 || which > 5) return false;
    const int start = starts_[which - 1];
    // A start at or past the end counts as an empty field, not as an error; false is kept for a
    // wrong field number.
    if (start >= text_.GetLength()) return true;
    const int end = text_.Find(',', start + 1);
    out = end < 0 ? text_.Mid(start) : text_.MidCount(start, end - start);
    return true;
}

void FileType::AppendFilterItem(ByteBuffer& buffer) const
{
    const int first = text_.Find(',');
    const TextString description = first < 0 ? text_ : text_.Left(first);
    // Takes everything from the fifth start to the end, where GetField would stop at a further
    // comma.
    const TextString extension = starts_[4] < text_.GetLength() ? text_.Mid(starts_[4]) : TextString();
    TextString item = description;
    item.AppendText(" (*");
    item.Append(extension);
    item.AppendText(")");
    // The extra 1 copies the terminating zero of c_str() too; file dialogs need it to tell the two
    // halves apart.
    buffer.Append(item.c_str(), static_cast<std::uint32_t>(item.GetLength()) + 1);
    TextString pattern("*");
    pattern.Append(extension);
    buffer.Append(pattern.c_str(), static_cast<std::uint32_t>(pattern.GetLength()) + 1);
}

bool FileTypeInFolder(const FileType& entry, const FileSpec& folder, const TextString& name)
{
    if (folder.IsEmpty()) return true;
    TextString field;
    // A match on the name accepts the entry without looking for its library file. An empty name is
    // never compared.
    if (!name.IsEmpty() && entry.GetField(4, field) && field == name) return true;
    if (!entry.GetField(2, field) || field.IsEmpty()) return false;
    return FileExists(FileSpec(folder, field));
}

// ---- The list -------------------------------------------------------------------

FileTypeList::FileTypeList(IniDbase* settings, int sectionA, int sectionB) : settings_(settings), sections_{sectionA, sectionB} {}

// Only the entries are owned. The settings pointer is borrowed, so the settings must outlive any
// load made through this list.
FileTypeList::~FileTypeList() = default;

// Appends to whatever the buffer already holds, without clearing it.
int FileTypeList::BuildFilterString(ByteBuffer& buffer, int wantedId, int& position) const
{
    int count = 0;
    for (const auto& entry : entries_) {
        entry->AppendFilterItem(buffer);
        ++count;
        // The count is raised before the comparison, which makes the position 1-based.
        if (entry->Id() == wantedId) position = count;
    }
    // This zero ends the whole list and is written even when there are no entries.
    buffer.AppendByte(0);
    return count;
}

TextString FileTypeList::BuildAllTypesPattern() const
{
    TextString pattern;
    for (const auto& entry : entries_) {
        TextString letters, extension;
        entry->GetField(3, letters);
        // A "0" among the letters keeps a type out of this pattern only; BuildFilterString still
        // lists it.
        if (letters.Find('0') >= 0) continue;
        entry->GetField(5, extension);
        if (!pattern.IsEmpty()) pattern.AppendText(";");
        pattern.AppendText("*");
        pattern.Append(extension);
    }
    return pattern;
}

void FileTypeList::SortByField(int field)
{
    // Only the owning pointers move, so each entry keeps its id and its address, but ids no longer
    // follow positions. For a field number outside 1 to 5 both texts stay empty, all entries
    // compare equal and the order is unchanged.
    std::stable_sort(entries_.begin(), entries_.end(), [field](const auto& a, const auto& b) {
        TextString x, y;
        a->GetField(field, x);
        b->GetField(field, y);
        return x.str() < y.str();
    });
}

void FileTypeList::LoadFiltered(const char* kinds, const char* codes, const Test& test)
{
    // Clearing comes before the settings check, so a list without settings ends up empty. Pointers
    // to earlier entries are invalid from here on.
    entries_.clear();
    if (!settings_) return;
    // Declared outside the section loop so that numbering runs on from the first section into the
    // second.
    int nextId = 1;
    for (int section : sections_) {
        // A section without a name would enumerate from the first section.
        if (section == 0 || !IniKey(section, 0).HasSection()) continue;
        RegEnumHandle* handle = settings_->OpenEnumeration(IniKey(section, 0));
        if (!handle) continue;
        while (settings_->NextEntry(handle) < RegistryStore::kEntryNextSection) {
            TextString value;
            if (!settings_->EntryValue(handle, value)) continue;
            // The id is provisional: nextId advances only once the entry is kept, so rejected
            // entries leave no gaps.
            auto entry = std::make_unique<FileType>(value, nextId);
            // The zero kind has to be caught first, since strchr finds the terminating zero of
            // kinds and would accept it.
            if (!entry->Kind() || !kinds || !std::strchr(kinds, entry->Kind())) continue;
            TextString letters;
            entry->GetField(3, letters);
            bool shared = false;
            // One common letter is enough: "IOSR" passes for codes "IR", "XO" does not. With null
            // codes nothing is shared and every entry is rejected.
            for (int i = 0; i < letters.GetLength() && !shared; ++i) shared = codes && std::strchr(codes, letters[i]) != nullptr;
            if (!shared || (test && !test(*entry))) continue;
            entries_.push_back(std::move(entry));
            ++nextId;
        }
        // Each rejection above continues the inner loop, so an opened enumeration always reaches
        // this close.
        settings_->CloseEnumeration(handle);
    }
}

void FileTypeList::LoadFrom(const char* kinds, const char* codes, const FileSpec& folder, const TextString& name)
{
    // The lambda may capture by reference because LoadFiltered uses the test only during this call
    // and does not store it.
    LoadFiltered(kinds, codes, [&](const FileType& entry) { return FileTypeInFolder(entry, folder, name); });
}

void FileTypeList::Load(const char* kinds, const char* codes, const FileSpec& folder) { LoadFrom(kinds, codes, folder, TextString()); }

void FileTypeList::LoadAll(const char* kinds, const char* codes) { LoadFiltered(kinds, codes, nullptr); }

// Equality looks at the text alone. When the text is already listed, the present id is returned
// and keepId has no effect.
int FileTypeList::Add(const FileType& entry, bool keepId)
{
    for (const auto& present : entries_)
        if (present->Equals(entry)) return present->Id();
    auto copy = entry.Copy();
    // The new id follows that of the entry standing last: after ids 1 to 4 it is 5, and in an
    // empty list it is 1.
    copy->SetId(keepId ? entry.Id() : entries_.empty() ? 1 : entries_.back()->Id() + 1);
    entries_.push_back(std::move(copy));
    return entries_.back()->Id();
}

bool FileTypeList::Remove(int id)
{
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if ((*it)->Id() == id) {
            // Destroys the entry, so pointers to it become invalid. The other ids stay as they
            // are, while later positions move down by one.
            entries_.erase(it);
            return true;
        }
    }
    return false;
}

bool FileTypeList::Find(const TextString& text, int field, int& id, int startId) const
{
    id = -1;
    if (field != 1 && field != 2 && field != 5) return false;
    size_t start = 0;
    // The entry of startId is itself searched. An unknown startId fails instead of falling back to
    // the first entry.
    if (startId != -1) {
        while (start < entries_.size() && entries_[start]->Id() != startId) ++start;
        if (start == entries_.size()) return false;
    }
    TextString value;
    for (size_t i = start; i < entries_.size(); ++i) {
        entries_[i]->GetField(field, value);
        if (value.CompareNoCase(text.c_str()) == 0) {
            id = entries_[i]->Id();
            return true;
        }
    }
    return false;
}

// Goes from text to id and from id to entry, so the result is the first entry with that id. The
// list keeps ownership.
const FileType* FileTypeList::FindEntry(const TextString& text, int field, int startId) const
{
    int id = -1;
    return Find(text, field, id, startId) ? EntryById(id) : nullptr;
}

const FileType* FileTypeList::NextEntry(FileTypeCursor& cursor) const
{
    if (cursor.position < 0) return nullptr;
    if (cursor.position >= static_cast<int>(entries_.size())) {
        // The end marker is sticky: later calls return null even if entries are added meanwhile,
        // and a new pass needs a fresh cursor.
        cursor.position = -1;
        return nullptr;
    }
    return entries_[static_cast<size_t>(cursor.position++)].get();
}

// The pointer survives Add and SortByField, because entries are held by pointer, but not Remove,
// Clear or a new load of that entry.
const FileType* FileTypeList::EntryById(int id) const
{
    for (const auto& entry : entries_)
        if (entry->Id() == id) return entry.get();
    return nullptr;
}

const FileType* FileTypeList::EntryAt(int position, int& id) const
{
    // Zero and negative positions are refused in the same way as those past the end.
    if (position < 1 || position > static_cast<int>(entries_.size())) {
        id = -1;
        return nullptr;
    }
    const FileType* entry = entries_[static_cast<size_t>(position - 1)].get();
    id = entry->Id();
    return entry;
}
