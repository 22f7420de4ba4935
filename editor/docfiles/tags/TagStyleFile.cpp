// Screen-tag files (".cst"): choosing the file of a document, reading its
// sections into the store, and writing document-wide values, tags,
// function keys and repaired tag references back into it.
//
// The file is a profile file; every key stands for a property id whose
// user-interface string is the key text. The editor opens the file for
// writing when it can (reading may tidy the function-key sections), and
// every change goes through the profile file's temporary file and rename,
// so a file is never left half-written. A file that is not a profile file
// at all is refused before anything is read or written.
#include <vector>

#include "AppAlerts.h"
#include "ByteBuffer.h"
#include "FileUtil.h"
#include "ProfileFile.h"
#include "TagPropertyStore.h"
#include "TextConvert.h"
#include "AlertIds.h"

namespace {

// User-interface strings.
constexpr unsigned kFunctionKeySectionText = 1039;
// Resource id of the default file's name, which LoadStyleFile joins to the style folder.
constexpr unsigned kDefaultFileText = 4101;

// Key ids in the order the dictionary is built.
constexpr int kKeyRanges[][2] = {{5763, 5764}, {5550, 5556}, {5559, 5632}, {5633, 5739}, {5740, 5755}, {5756, 5760}};

// One line of a section. With hasKey false the whole line is in value, and Recognise gives 0 for
// it.
struct Line {
    TextString key;
    TextString value;
    bool hasKey = false;
};

Line SplitLine(const char* text)
{
    Line line;
    const TextString whole(text);
    // The first "=" divides the line: "a=b=c" gives key "a" and value "b=c". Without one, the text
    // before the first blank is the key, but value keeps the whole line: "ab cd" gives key "ab"
    // and value "ab cd". A line that starts with a blank and has no "=" gets no key.
    const int equals = whole.Find('=');
    if (equals >= 0) {
        line.key = whole.Left(equals);
        line.value = whole.Mid(equals + 1);
        line.hasKey = true;
        return line;
    }
    line.value = whole;
    const int blank = whole.Find(' ');
    if (blank > 0) {
        line.key = whole.Left(blank);
        line.hasKey = true;
    }
    return line;
}

std::vector<Line> Lines(const ByteBuffer& buffer)
{
    std::vector<Line> lines;
    const char* data = buffer.GetData();
    const std::uint32_t size = buffer.GetLength();
    for (std::uint32_t pos = 0; data && pos < size;) {
        const char* text = data + pos;
        // Entries lie one after another, each closed by a zero. For "a=1" n is 3, so pos moves on
        // by 4 to the start of the next entry.
        const std::size_t n = strnlen(text, size - pos);
        if (n == 0) break;  // the empty entry ends the lines
        lines.push_back(SplitLine(text));
        pos += static_cast<std::uint32_t>(n) + 1;
    }
    return lines;
}

// The comparison is exact: "TAG1" matches, "Tag1" does not and is taken as a tag's own name.
bool StartsWithTag(const TextString& name) { return name.GetLength() >= 3 && name.view().substr(0, 3) == "TAG"; }

TextString WithoutStar(const TextString& name)
{
    const int n = name.GetLength();
    return n > 0 && name[n - 1] == '*' ? name.Left(n - 1) : name;
}

TextString Joined(const TextString& folder, const TextString& name)
{
    TextString path = folder;
    // Either kind of slash counts as an ending, so none is doubled: "styles" and "styles/" both
    // give "styles/a.cst". An empty folder leaves the name alone, without a leading slash.
    if (!path.IsEmpty() && path[path.GetLength() - 1] != '/' && path[path.GetLength() - 1] != '\\') path += "/";
    path += name;
    return path;
}

bool Usable(const TextString& path) { return CheckFileAccess(FileSpec(path), 0) == kPathOk; }

}  // namespace

// ---- Choosing the file ------------------------------------------------------------

bool TagPropertyStore::LoadStyleFile(StyleFileSlots& slots, bool force)
{
    TextString folder = services_.settings ? services_.settings->StyleFolder() : TextString();
    // With the slash in place, the substring search further down finds "styles/" in "styles/a.cst"
    // but not in "styles2/a.cst".
    if (!folder.IsEmpty() && folder[folder.GetLength() - 1] != '/' && folder[folder.GetLength() - 1] != '\\') folder += "/";
    const TextString special = Joined(folder, "[Special]");
    const TextString defaultFile = Joined(folder, GetResText(kDefaultFileText));
    TextString candidate = defaultFile;
    // Both a No and a failed load return false; this member tells the caller which it was, so it
    // is cleared for each attempt.
    loadDeclined_ = false;
    // A question answered No: the author would rather not go on.
    const auto declined = [this] {
        loadDeclined_ = true;
        return false;
    };
    const auto shown = [](const TextString& path) { return FileSpec(path).DisplayText(); };

    TextString styleFile = slots.SlotText(StyleFileSlots::kStyleFile);
    // A slot that holds only blanks counts as empty and leaves the default file as the candidate.
    styleFile.Trim();
    if (!styleFile.IsEmpty()) {
        const bool absolute = !FileSpec(styleFile).IsRelative();
        candidate = absolute ? styleFile : Joined(folder, styleFile);
        bool fellBack = false;
        // A relative name that is not forced skips this test and goes on to the folder tests; if
        // the file cannot be opened, ReadStyleFile gives the warning itself.
        if (absolute || force) {
            if (!Usable(candidate)) {
                if (ShowAlert(AlertAskYesNo, alertid::kAskFallBack, shown(candidate).c_str()) != AlertAnswer::kYes) return declined();
                candidate = defaultFile;
                // The default file needs no folder questions, so fellBack sends it straight to the
                // last test below.
                fellBack = true;
            }
        }
        // Only a relative name that was kept is compared with the folders. An absolute path was
        // chosen on purpose by its form and goes to the last test.
        if (!absolute && !fellBack) {
            TextString styleFolder = folder;
            TextString specialFolder = special;
            const TextString className = slots.SlotText(StyleFileSlots::kClassName);
            // Narrows the folder step by step. With folder "styles/", class "book" and tag file
            // "a", styleFolder becomes "styles/book/a" and specialFolder "styles/[Special]/a". An
            // absolute tag file replaces styleFolder altogether.
            if (!className.IsEmpty()) styleFolder = Joined(styleFolder, className);
            const TextString tagFile = slots.SlotText(StyleFileSlots::kTagFile);
            if (!tagFile.IsEmpty()) {
                styleFolder = FileSpec(tagFile).IsRelative() ? Joined(styleFolder, tagFile) : tagFile;
                specialFolder = Joined(specialFolder, tagFile);
            }
            // A hit anywhere in the candidate counts, not just at its start. The emptiness tests
            // keep an empty folder or default path out of the search.
            const bool inFolders = (!styleFolder.IsEmpty() && candidate.FindText(styleFolder.c_str()) >= 0) ||
                                   candidate.FindText(specialFolder.c_str()) >= 0;
            const bool hasDefault = !defaultFile.IsEmpty() && candidate.FindText(defaultFile.c_str()) >= 0;
            if (inFolders) {
                if (hasDefault) {
                    if (ShowAlert(AlertAskYesNo, alertid::kAskFallBack, shown(candidate).c_str()) != AlertAnswer::kYes) return declined();
                    candidate = defaultFile;
                }
            } else if (hasDefault) {
                // Here a Yes keeps the candidate, whereas in the branch above a Yes changes it to
                // the default file.
                if (ShowAlert(AlertAskYesNo, alertid::kAskDefaultFolder, shown(folder).c_str()) != AlertAnswer::kYes) return declined();
            } else {
                const int answer = ShowAlert(AlertAskYesNo, alertid::kAskOutsideFolder, shown(folder).c_str(), shown(candidate).c_str());
                // The slot is set before the answer is looked at, so it takes the candidate's file
                // name after a No as well.
                slots.SetSlotText(StyleFileSlots::kTagFile, FileSpec(candidate).GetFileName(false).GetText());
                if (answer != AlertAnswer::kYes) return declined();
            }
            return ReadStyleFile(FileSpec(candidate));
        }
    }
    // Reached with the default file or with an absolute path. If neither can be used, the store
    // still gets its built-in defaults, so that document-wide values have something to answer
    // with.
    if (!Usable(candidate)) {
        ShowAlert(AlertError, alertid::kErrorNoFile, shown(candidate).c_str());
        UseBuiltInDefaults();
        return false;
    }
    return ReadStyleFile(FileSpec(candidate));
}

// ---- Reading ---------------------------------------------------------------------------

bool TagPropertyStore::ReadStyleFile(const FileSpec& file)
{
    const TextString path = file.DisplayText();
    // A store takes in one file at most. A second call only warns and leaves what was read before
    // as it is, without falling back to defaults.
    if (readTried_ || !fileName_.IsEmpty()) {
        ShowAlert(AlertWarning, alertid::kWarnCannotRead, path.c_str());
        return false;
    }
    readTried_ = true;  // a failed read is not tried again
    // A file that cannot be read is not the store's file: nothing is ever
    // written over it (a damaged file stays as it is), and the store holds
    // the built-in defaults.
    const auto unread = [&] {
        ShowAlert(AlertWarning, alertid::kWarnCannotRead, path.c_str());
        UseBuiltInDefaults();
        return false;
    };
    ProfileFile profile(file, true);
    // Writing is tried first because ParseStyleSections may drop or rewrite function-key sections.
    // A file that opens only for reading is still read.
    if (!profile.Open(ProfileFile::kOpenWrite) && !profile.Open(ProfileFile::kOpenRead)) return unread();
    if (!profile.IsWellFormed()) {
        profile.Close();  // nothing was changed: nothing is written
        return unread();
    }
    // Set only once the file has proved well formed. The writing methods below do nothing to a
    // file while this name is empty, which is what keeps a refused file untouched.
    fileName_ = file;
    NameTable keys(31, false);
    keys.SetKeyMode(NameTable::kBytesExact);
    // Maps each key text to its property id, the id itself being stored in the pointer, so there
    // is nothing to free. If two ids share a text the first one added stays, which makes the order
    // of the ranges matter. Ids without a text are left out.
    for (const auto& range : kKeyRanges) {
        for (int id = range[0]; id <= range[1]; ++id) {
            TextString key;
            if (LoadResText(key, static_cast<unsigned>(id)) && !key.IsEmpty())
                keys.AddIfAbsent(key, 0, reinterpret_cast<void*>(static_cast<std::intptr_t>(id)));
        }
    }
    ParseStyleSections(profile, keys);
    // The loop runs over a copy, so that a change ApplyDefinition makes to pending_ cannot upset
    // it. The definitions come after parsing and so meet the tags the file brought in.
    const std::vector<PendingTagDefinition> pending = pending_;
    for (const auto& definition : pending) ApplyDefinition(definition);
    // Closed before the check, since saving repairs opens the same file again through a
    // ProfileFile of its own.
    profile.Close();
    CheckTagReferences();
    return true;
}

namespace {

// The property id of a recognised line, with the unset-suffix form turned
// into the plain key and the unset word; 0 when the key is not known.
int Recognise(const NameTable& keys, Line& line)
{
    if (!line.hasKey) return 0;
    void* value = nullptr;
    if (keys.Lookup(line.key, 0, value)) return static_cast<int>(reinterpret_cast<std::intptr_t>(value));
    const TextString& suffix = UnsetSuffix();
    const int n = line.key.GetLength() - suffix.GetLength();
    // With a key of 8 characters and a suffix of 3, n is 5 and the first 5 characters are looked
    // up. A number of 0 after such a key does not unset anything, and the line counts as unknown.
    if (n > 0 && line.key.Mid(n) == suffix && TextToInt(line.value.c_str()) != 0 && keys.Lookup(line.key.Left(n), 0, value)) {
        // The line is changed for good, so a second call finds the plain key at the first lookup
        // and returns the same id with the unset word kept. Sections starting with TAG rely on
        // this, as their lines are recognised twice.
        line.key = line.key.Left(n);
        line.value = UnsetWord();
        return static_cast<int>(reinterpret_cast<std::intptr_t>(value));
    }
    return 0;
}

}  // namespace

// Sends each section on by its name: Filter is skipped, Defaults goes to the document-wide values,
// Fkeys is held back, names starting with TAG find their tag by a name line, and other sections
// are named after their tag. After the file come the key settings, then the built-in defaults for
// slots still unset, and last the settings values of two tags, which are applied over those from
// the file.
void TagPropertyStore::ParseStyleSections(ProfileFile& file, const NameTable& keys)
{
    const TextString keySectionName = GetResText(kFunctionKeySectionText);
    std::vector<TextString> toRemove;
    bool haveKeySection = false;
    TextString keySection;
    ByteBuffer keyLines;

    int iterator = 0;
    TextString name;
    ByteBuffer buffer;
    while (file.NextSection(iterator, name, buffer)) {
        std::vector<Line> lines = Lines(buffer);
        if (name.CompareNoCase("Filter") == 0) continue;
        if (name.CompareNoCase("Defaults") == 0) {
            for (Line& line : lines)
                if (const int id = Recognise(keys, line)) SetDefaultText(id, line.value);
            continue;
        }
        if (name.CompareNoCase("Fkeys") == 0) {
            // One function-key section is kept: the first, unless a later one is spelled exactly
            // like the user-interface text and takes its place. Its lines wait until the sections
            // are through, so that tags are made from their own sections before keys ask for them.
            if (!haveKeySection) {
                haveKeySection = true;
                keySection = name;
                keyLines = buffer;
            } else if (name == keySectionName) {
                toRemove.push_back(keySection);
                keySection = name;
                keyLines = buffer;
            } else {
                toRemove.push_back(name);
            }
            continue;
        }
        if (StartsWithTag(name)) {
            int first = 0;
            TextString tagName;
            for (Line& line : lines) {
                // The search stops at the first recognised line. If that is not the name, the
                // section is skipped even when a name follows later.
                if ((first = Recognise(keys, line)) != 0) {
                    tagName = line.value;
                    break;
                }
            }
            if (first != TagProp::kName) continue;  // the section names no tag
            int tag = FindTagByName(tagName);
            const bool created = tag == 0;
            // An id of 0 means not found or not created. A new tag is made under the name without
            // its star, and created is remembered for the step after the values.
            if (created && (tag = NewTag(WithoutStar(tagName))) == 0) continue;
            for (Line& line : lines) {
                const int id = Recognise(keys, line);
                if (id == 0) continue;
                if (id == TagProp::kName) {
                    if (line.value == "UNUSED") continue;
                    line.value = WithoutStar(line.value);
                }
                SetTagValueText(id, line.value, nullptr, tag);
            }
            // Runs after the values are in, and only for a tag this section made; one that existed
            // already just takes the new values.
            if (created) CompleteNewTag(tag);
            continue;
        }
        int tag = FindTagByName(name);
        const bool created = tag == 0;
        if (created && (tag = NewTag(WithoutStar(name))) == 0) continue;
        bool deleted = false;
        for (Line& line : lines) {
            const int id = Recognise(keys, line);
            if (id == 0) continue;
            if (id == TagProp::kName && line.value == "UNUSED") {
                // Such a name takes the tag out, even one that an earlier section made. The
                // remaining lines are dropped, and deleted keeps CompleteNewTag away from an id
                // that is gone.
                DeleteTag(tag);
                deleted = true;
                break;
            }
            SetTagValueText(id, line.value, nullptr, tag);
        }
        if (created && !deleted) CompleteNewTag(tag);
    }

    // Sections are removed only now, because doing it inside the loop would change the file under
    // the running iterator.
    for (const TextString& section : toRemove) file.RemoveSection(section.c_str());
    if (haveKeySection) {
        bool changed = false;
        ReadKeySection(keyLines, changed, 0);
        // changed is set when a line was not in the form of code and name. The whole section is
        // then replaced by the pairs of the store's own table, under the user-interface name; a
        // file open only for reading keeps its old lines.
        if (changed && file.GetOpenKind() == ProfileFile::kOpenWrite) {
            file.RemoveSection(keySection.c_str());
            for (int i = 0; i < ownKeys_.Count(); ++i)
                file.WriteString(keySectionName.c_str(), ownKeys_.KeyAt(i).c_str(), ownKeys_.ValueAt(i).c_str());
        }
    }
    ReadKeySettings(TagStoreSettings::kFunctionKeySection, 1);
    // Must follow the Defaults section: it fills only what is unset, so values from the file stay.
    UseBuiltInDefaults();
    const int settingsSections[2] = {TagStoreSettings::kTagValuesA, TagStoreSettings::kTagValuesB};
    for (int which = 0; which < 2; ++which) {
        const TextString tagName = SettingsTagName(which);
        if (tagName.IsEmpty()) continue;
        const int tag = FindOrCreateTag(tagName);
        if (tag == 0 || services_.settings == nullptr) continue;
        std::vector<std::pair<TextString, TextString>> values;
        services_.settings->SectionValues(settingsSections[which], values);
        for (const auto& [key, value] : values) {
            Line line{key, value, true};
            const int id = Recognise(keys, line);
            // The name is left out, so that a settings entry cannot rename the tag it belongs to.
            if (id != 0 && id != TagProp::kName) SetTagValueText(id, line.value, nullptr, tag);
        }
    }
}

void TagPropertyStore::UseBuiltInDefaults()
{
    // A slot that is already set is passed over, which lets the failure paths and the parser call
    // this at any point.
    for (int id = TagProp::kFirstNumberSlot; id <= TagProp::kLastNumberSlot; ++id)
        if (!IsDefaultSet(id)) StoreDefault(id, BuiltInDefault(id), false);
}

bool TagPropertyStore::ReadKeySection(const ByteBuffer& lines, bool& changed, int target)
{
    // The application's table may be null. The tags are then still created, and only the key pairs
    // are dropped.
    KeyedStringTable* table = target == 1 ? services_.appKeys : &ownKeys_;
    for (const Line& line : Lines(lines)) {
        const TextString& key = line.key;
        TextString code;
        TextString tagName;
        if (key.GetLength() >= 2 && key.GetLength() <= 3 && key[0] == 'F' && key[1] >= '0' && key[1] <= '9') {
            // Function keys count from 1 in the file and from 0 in the code: "F5" gives
            // KeyCodeText(4) and "F12" gives KeyCodeText(11).
            code = KeyCodeText(TextToInt(key.c_str() + 1) - 1);
            const int tag = FindOrCreateTag(line.value);
            // The name is read back from the store, so the pair holds the tag's name and not an
            // alias written in the file.
            GetTagName(tag, tagName, false);
            changed = true;
        } else if (key.GetLength() >= 2 && key[0] == '0' && key[1] == 'x') {
            // This is already the form the section is rewritten in, so changed stays as it was.
            code = key;
            tagName = line.value;
        } else {
            // In the remaining form the tag name stands on the left and the code on the right, so
            // the two change places.
            tagName = key;
            code = line.value;
            changed = true;
        }
        if (tagName.IsEmpty()) continue;
        FindOrCreateTag(tagName);
        if (table) AddKeyPair(*table, code, tagName);
    }
    return true;
}

bool TagPropertyStore::ReadKeySettings(int sectionId, int target)
{
    if (services_.settings == nullptr) return false;
    KeyedStringTable* table = target == 1 ? services_.appKeys : &ownKeys_;
    std::vector<std::pair<TextString, TextString>> values;
    services_.settings->SectionValues(sectionId, values);
    for (const auto& [code, tagName] : values) {
        // These entries are taken as code and name without the older forms that ReadKeySection
        // accepts.
        if (tagName.IsEmpty()) continue;
        FindOrCreateTag(tagName);
        if (table) AddKeyPair(*table, code, tagName);
    }
    return true;
}

// ---- Tag references ----------------------------------------------------------------

bool TagPropertyStore::CheckTagReferences()
{
    repaired_.clear();
    const TextString defaultName = DefaultTagName();
    // A default name that is really an alias is replaced by the tag's name. One that is neither
    // name nor alias is left alone.
    if (!defaultName.IsEmpty() && FindTagByName(defaultName) == 0) {
        void* value = nullptr;
        if (names_.Lookup(defaultName, kAliasClass, value)) {
            TextString realName;
            GetTagName(static_cast<int>(reinterpret_cast<std::intptr_t>(value)), realName, false);
            StoreDefault(TagProp::kDefaultTagName, TypedValue::Text(realName), false);
            // 0 stands for the default tag name, as it is no tag's id. It is added before the
            // loop, so it can only be the first entry, and SaveTagReferences looks for it there.
            repaired_.push_back(0);
        }
    }
    for (int tag = tags_.NextHandle(0); tag != 0; tag = tags_.NextHandle(tag)) {
        TagRecord* record = tags_.Record(tag);
        if (record->nextTag <= 0) continue;
        const TextString next = PoolText(record->nextTag);
        void* value = nullptr;
        if (names_.Lookup(next, kNameClass, value)) continue;
        if (names_.Lookup(next, kAliasClass, value)) {
            // nextTag is an offset into the text pool, so the reference can share the other
            // record's name without adding a text.
            record->nextTag = tags_.Record(static_cast<int>(reinterpret_cast<std::intptr_t>(value)))->name;
        } else {
            // An offset of 0 means no next tag: the name leads nowhere and the reference is
            // dropped.
            record->nextTag = 0;
        }
        repaired_.push_back(tag);
    }
    // False means that nothing needed repair. Repairs hold in the store whether or not they are
    // saved, so the result below is true even after a No or a failed save.
    if (repaired_.empty()) return false;
    if (ShowAlert(AlertAskYesNo, alertid::kAskSaveRepairs) == AlertAnswer::kYes &&
        !SaveTagReferences(repaired_.data(), static_cast<int>(repaired_.size())))
        ShowAlert(AlertWarning, alertid::kWarnRepairsNotSaved);
    return true;
}

bool TagPropertyStore::SaveTagReferences(const int* tags, int count)
{
    if (fileName_.IsEmpty()) return false;
    ProfileFile file(fileName_, true);
    bool madeWritable = false;
    if (!file.Open(ProfileFile::kOpenWrite)) {
        // The file may just be write-protected, so its access is changed and the open tried once
        // more. madeWritable remembers to set the access back after closing.
        if (!SetFileWritable(fileName_, kAccessWrite) || !file.Open(ProfileFile::kOpenWrite)) return false;
        madeWritable = true;
    }
    if (!file.IsWellFormed()) {
        file.Close();
        if (madeWritable) SetFileWritable(fileName_, 1);
        return false;
    }
    const TextString nextKey = KeyText(TagProp::kNextTag);
    for (int i = 0; i < count; ++i) {
        if (tags[i] == 0) {
            if (i == 0)
                file.WriteString(GetResText(TagProp::kDefaultsSection).c_str(), KeyText(TagProp::kDefaultTagName).c_str(),
                                 DefaultTagName().c_str());
            continue;
        }
        const TagRecord* record = tags_.Record(tags[i]);
        // An id whose record is gone is passed over and does not stop the rest.
        if (record == nullptr) continue;
        file.WriteString(PoolText(record->name).c_str(), nextKey.c_str(), PoolText(record->nextTag).c_str());
    }
    // The result comes from Close and not from the single writes. The access is set back only
    // afterwards, while saved already holds the outcome.
    const bool saved = file.Close() == 0;
    if (madeWritable) SetFileWritable(fileName_, 1);
    return saved;
}

// ---- Writing -------------------------------------------------------------------------

bool TagPropertyStore::WriteUnsetLine(ProfileFile& file, const char* section, int property, const TypedValue& value)
{
    TextString key, text, extraKey;
    FormatValue(property, value, key, text, extraKey);
    if (key.IsEmpty()) return false;
    // A property has a plain and an unset form, and only one may carry a value. When FormatValue
    // names an extra key, the line for key is written and the extra one emptied. The result is
    // that of the last write alone.
    if (!extraKey.IsEmpty()) {
        file.WriteString(section, key.c_str(), text.c_str());
        return file.WriteString(section, extraKey.c_str(), "");
    }
    // A value that is set again drops an earlier unset line, which would
    // otherwise win when the file is read back.
    file.WriteString(section, (key + UnsetSuffix()).c_str(), "");
    return file.WriteString(section, key.c_str(), text.c_str());
}

namespace {

// Opens the file for writing; a file that is not well formed is closed
// again untouched.
bool OpenWellFormedForWrite(ProfileFile& file)
{
    if (!file.Open(ProfileFile::kOpenWrite)) return false;
    if (!file.IsWellFormed()) {
        file.Close();
        return false;
    }
    return true;
}

}  // namespace

bool TagPropertyStore::WriteDefaults()
{
    if (fileName_.IsEmpty()) return false;
    ProfileFile file(fileName_, true);
    if (!OpenWellFormedForWrite(file)) return false;
    const TextString section = GetResText(TagProp::kDefaultsSection);
    for (int id = TagProp::kFirstNumberSlot; id <= TagProp::kLastFactor; ++id) {
        if (IsSkippedOnWrite(id) || id == TagProp::kDocFlags) continue;
        TypedValue stored;
        // A slot without a stored value writes nothing, so a line already in the file for it
        // stays.
        if (!ReadDefaultSlot(id, stored)) continue;
        WriteUnsetLine(file, section.c_str(), id, stored);
    }
    return file.Close() == 0;
}

bool TagPropertyStore::WriteTags(const int* tags, int count)
{
    if (fileName_.IsEmpty()) return false;
    ProfileFile file(fileName_, true);
    if (!OpenWellFormedForWrite(file)) return false;
    for (int i = 0; i < count; ++i) {
        const TagRecord* record = tags_.Record(tags[i]);
        // Id 0 and ids without a record are skipped, as is a record with an empty name, which
        // could not serve as a section name.
        if (tags[i] == 0 || record == nullptr) continue;
        const TextString section = PoolText(record->name);
        if (section.IsEmpty()) continue;
        const TextString kind = FormatWords(TagProp::kKind, record->kind);
        if (!kind.IsEmpty()) file.WriteString(section.c_str(), KeyText(TagProp::kKind).c_str(), kind.c_str());
        const std::pair<int, std::int32_t> fields[] = {
            {TagProp::kAlias, record->alias}, {TagProp::kSecondText, record->secondText}, {TagProp::kNextTag, record->nextTag}};
        for (const auto& [id, offset] : fields) {
            // An offset of 0 or less means no text. Nothing is written then, so an earlier line
            // for the alias, second text or next tag stays in the file.
            const TextString text = offset > 0 ? PoolText(offset) : TextString();
            if (!text.IsEmpty()) file.WriteString(section.c_str(), KeyText(id).c_str(), text.c_str());
        }
        for (int id = 5559; id <= TagProp::kLastFactor; ++id) {
            TypedValue stored;
            const bool has = StoredTagValue(id, *record, stored);
            // A factor without a value leaves its line alone. Other properties without one are
            // written empty, as an old line would bring the value back at the next read.
            if (PropertyForm(id) == kFormFactor && !has) continue;
            if (!has) {
                file.WriteString(section.c_str(), KeyText(id).c_str(), "");
                continue;
            }
            WriteUnsetLine(file, section.c_str(), id, stored);
        }
    }
    return file.Close() == 0;
}

bool TagPropertyStore::AssignKey(const TextString& tagName, int code, int scope)
{
    const int tag = FindOrCreateTag(tagName);
    if (tag == 0) return false;
    TextString name;
    // The store's own name goes into the table and the file, also when the caller gave an alias.
    GetTagName(tag, name, false);
    const TextString codeText = KeyCodeText(code);
    if (scope == 1) {
        // For scope 1 the key goes into the application's table and the settings, and each is
        // skipped when its service is null. The style file and the store's own table are not
        // touched.
        if (services_.appKeys) services_.appKeys->Set(codeText, name);
        if (services_.settings) services_.settings->WriteSectionValue(TagStoreSettings::kFunctionKeySection, codeText, name);
        return true;
    }
    if (!ownKeys_.Set(codeText, name)) return false;
    // Without a style file the key lives in the store's own table only, which still counts as
    // success.
    if (fileName_.IsEmpty()) return true;
    ProfileFile file(fileName_, true);
    if (file.Open(ProfileFile::kOpenWrite)) {
        // A file that is not well formed is closed unchanged. The result stays true, as it speaks
        // for the table and not for the file.
        if (file.IsWellFormed()) file.WriteString(GetResText(kFunctionKeySectionText).c_str(), codeText.c_str(), name.c_str());
        file.Close();
    }
    return true;
}

bool TagPropertyStore::RemoveKey(const TextString& tagName, int code, int scope)
{
    const int tag = FindOrCreateTag(tagName);
    if (tag == 0) return false;
    // The code alone picks the entry to remove; the name only has to lead to a tag.
    const TextString codeText = KeyCodeText(code);
    if (scope == 1) {
        if (services_.appKeys) services_.appKeys->Remove(codeText);
        // WriteSectionValue deletes the entry when it is given an empty text.
        if (services_.settings) services_.settings->WriteSectionValue(TagStoreSettings::kFunctionKeySection, codeText, TextString());
        return true;
    }
    ownKeys_.Remove(codeText);
    if (fileName_.IsEmpty()) return true;
    ProfileFile file(fileName_, true);
    if (file.Open(ProfileFile::kOpenWrite)) {
        if (file.IsWellFormed()) file.WriteString(GetResText(kFunctionKeySectionText).c_str(), codeText.c_str(), "");
        file.Close();
    }
    return true;
}

// The header only declares these virtual destructors, so one source file has to define them for
// derived classes to link.
TagStoreSettings::~TagStoreSettings() = default;
StyleFileSlots::~StyleFileSlots() = default;
