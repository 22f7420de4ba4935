// IniDbase: reading and writing settings, the schema with its defaults,
// comma lists, variables, enumerations and instances.
#include "settings/IniDbase.h"

#include "FileUtil.h"
#include "TextConvert.h"
#include "settings/SettingsStartup.h"

namespace {

constexpr int kHiveUser = RegistryStore::kHiveUser;
constexpr int kHiveUserThenMachine = RegistryStore::kHiveUserThenMachine;

// Words of each record kind; 0 for a kind that the schema cannot hold.
int RecordWords(int kind)
{
    // A word is two bytes, so kind 4 takes 16 bytes and kinds 1, 3, 5 and 6 take 12. Walks step by
    // this size, and the 0 makes RecordFits fail, so an unknown kind ends a walk instead of
    // repeating at the same place.
    switch (kind) {
    case 1: return 6;
    case 2: return 5;
    case 3:
    case 5:
    case 6: return 6;
    case 4: return 8;
    default: return 0;
    }
}

bool IsSectionKind(int kind) { return kind == 1 || kind == 2; }

}  // namespace

// ---- InstanceSet -------------------------------------------------------

bool InstanceSet::Test(int n) const
{
    if (n < 0) return false;
    const std::size_t word = static_cast<std::size_t>(n) / 32;
    // Number 37 is bit 5 of word 1. A number beyond the last word is simply not in the set, so
    // asking never grows it.
    return word < words.size() && (words[word] >> (n % 32) & 1u) != 0;
}

void InstanceSet::Set(int n)
{
    if (n < 0) return;
    const std::size_t word = static_cast<std::size_t>(n) / 32;
    if (word >= words.size()) {
        // Grow to the next power of two of words that holds the bit.
        std::size_t count = words.empty() ? 1 : words.size() * 2;
        while (count <= word) count *= 2;
        // With 1 word and n = 100 the bit is in word 3, so the count goes to 2, then 4. The new
        // words start as 0 and the old bits stay.
        words.resize(count, 0u);
    }
    words[word] |= 1u << (n % 32);
}

void InstanceSet::Reset(int n)
{
    if (n < 0) return;
    const std::size_t word = static_cast<std::size_t>(n) / 32;
    if (word < words.size()) words[word] &= ~(1u << (n % 32));
}

// ---- Construction ------------------------------------------------------

IniDbase::IniDbase(const ByteBuffer* schema, const FileSpec& installationFile, const FileSpec& namedFile, const FileSpec& languageFile,
                   const TextString& registryPath, const TextString& versionText)
    : schema_(nullptr), installationFile_(installationFile), namedFile_(namedFile), languageFile_(languageFile),
      backupFile_(UserRegistryBackupFile()), installationText_("Installation"), moveText_("MoveToIniDbase"),
      stampText_("ServerINSTimeStamp")
{
    if (schema) IndexSchema(*schema);
    store_ = std::make_unique<RegistryStore>(registryPath);
    // The defaults and the installation file's values are many values: the
    // user's settings file is written once for all of them.
    lwp::RegWriteBatch batch(lwp::RegRootCurrentUser());

    // A new version of the program starts from fresh settings.
    const IniKey version(kVersionSection, kVersionKey);
    TextString stored;
    bool firstRun = false;
    if (StoreRead(version, stored, kHiveUser)) {
        stored.Trim();
        if (!(stored == versionText)) {
            DeleteKey(IniKey());
            DeletePath(backupFile_);
        }
    } else {
        StoreWrite(version, versionText, kHiveUser);
        firstRun = true;
    }
    // The version is read again because the branch above may have deleted it. Nothing found means
    // a fresh store and a first run; a text that still differs means the delete did not take it,
    // and ResetAll runs before the new version is written.
    if (!StoreRead(version, stored, kHiveUser)) {
        StoreWrite(version, versionText, kHiveUser);
        firstRun = true;
    } else {
        stored.Trim();
        if (!(stored == versionText)) {
            ResetAll();
            StoreWrite(version, versionText, kHiveUser);
        }
    }
    // Only a first run with a schema stores the defaults here; otherwise just the installation
    // files are looked at. missing counts the keys flagged as installation keys that had no stored
    // value.
    if (firstRun && schema_) {
        int missing = 0;
        ApplySchemaDefaults(missing);
        ImportInstallationFiles(missing != 0);
    } else {
        ImportInstallationFiles(false);
    }
}

IniDbase::~IniDbase()
{
    // Unlink the bucket chains one by one, so that a long chain is not
    // freed by deep recursion.
    for (auto& head : buckets_) {
        while (head) head = std::move(head->next);
    }
}

void IniDbase::GetInstallationFile(FileSpec& out) const { out = namedFile_.IsEmpty() ? installationFile_ : namedFile_; }

void IniDbase::ResetAll()
{
    // Without a schema there are no defaults to refill from, so nothing is deleted either.
    if (!schema_) return;
    lwp::RegWriteBatch batch(lwp::RegRootCurrentUser());
    DeleteKey(IniKey());
    int missing = 0;
    ApplySchemaDefaults(missing);
    ImportInstallationFiles(true);
}

const FileSpec& IniDbase::BackupFile(const FileSpec* file) const { return file ? *file : backupFile_; }

int IniDbase::SaveRegistryFile(const FileSpec* file, bool useDefaultFilter)
{
    // The user's configuration folder may not exist yet.
    if (!file) CreateDirectoryChain(backupFile_.GetDirectory());
    return store_->WriteRegFile(BackupFile(file), useDefaultFilter);
}

int IniDbase::LoadRegistryFile(const FileSpec* file, bool useDefaultFilter)
{
    return store_->LoadRegFile(BackupFile(file), useDefaultFilter);
}

int IniDbase::CheckRegistryFile(const FileSpec* file) { return store_->CheckRegFile(BackupFile(file)); }

bool IniDbase::DeleteRegistryFile(const FileSpec* file) { return DeletePath(BackupFile(file)); }

void IniDbase::RegistryErrorText(TextString& out, int code) { store_->ErrorText(out, code); }

// ---- Reading and writing -----------------------------------------------

bool IniDbase::StoreRead(const IniKey& key, TextString& out, int hiveCode) { return store_->RegistryReadValue(key, out, hiveCode); }

bool IniDbase::StoreWrite(const IniKey& key, const TextString& text, int hiveCode)
{
    return store_->RegistryWriteValues(key, text, hiveCode);
}

bool IniDbase::ReadValue(const IniKey& key, TextString& out, int hiveCode)
{
    TextString text;
    if (!StoreRead(key, text, hiveCode)) return false;
    // A field key reads the whole comma list first: field 2 of "a,b,c" gives "b", and a field past
    // the end gives an empty text yet still counts as read.
    if (key.FieldIndex() >= 1) GetListField(text, key.FieldIndex(), out);
    else out = text;
    return true;
}

TextString IniDbase::DefaultText(const SchemaKeyRecord& record) const
{
    // For kind 4 the default word is the number itself; for the other kinds it is a string
    // resource id, with 0 meaning no default.
    if (record.kind == 4) return IntToText(record.defaultWord);
    if (record.defaultWord == 0) return TextString();
    return GetResText(static_cast<unsigned>(record.defaultWord));
}

// GetString and GetInt come here when a schema key has no stored value. It goes through the whole
// schema, not just the key asked for.
void IniDbase::CheckAndImport()
{
    lwp::RegWriteBatch batch(lwp::RegRootCurrentUser());
    int missing = 0;
    ApplySchemaDefaults(missing);
    ImportInstallationFiles(missing != 0);
}

// Without a schema the stored text is the whole answer. With one, a text that fails its type check
// gives way to the default, and a missing value first has the schema's defaults stored. When there
// is no default, a bad text is still handed out but the answer is false.
bool IniDbase::GetString(int sectionId, int keyId, TextString& out, int hiveCode)
{
    TextString text;
    const bool read = ReadValue(IniKey(sectionId, keyId), text, hiveCode);
    if (!schema_) {
        if (read) out = text;
        return read;
    }
    int type = 0;
    const std::optional<SchemaKeyRecord> record = FindSchemaKey(sectionId, keyId, type);
    if (read) {
        if (type >= 1 && type <= 4 && !IsValidValue(text, type)) {
            if (!record || record->defaultWord == 0) {
                out = text;
                return false;
            }
            out = DefaultText(*record);
            return true;
        }
        out = text;
        return true;
    }
    if (!record) return false;
    CheckAndImport();
    if (record->defaultWord == 0) return false;
    out = DefaultText(*record);
    return true;
}

namespace {

int DefaultNumber(const IniDbase& base, const SchemaKeyRecord& record)
{
    // A text key's default is a string id: its number is that of the text.
    if (record.kind == 6) return TextToInt(base.DefaultText(record).c_str());
    return record.defaultWord;
}

}  // namespace

// With a schema this never answers false: an unknown key without a value gives 0, a missing or
// invalid value the default. Without one, out changes only when a value was read.
bool IniDbase::GetInt(int sectionId, int keyId, int& out, int hiveCode)
{
    TextString text;
    const bool read = ReadValue(IniKey(sectionId, keyId), text, hiveCode);
    if (!schema_) {
        if (read) out = TextToInt(text.c_str());
        return read;
    }
    int type = 0;
    const std::optional<SchemaKeyRecord> record = FindSchemaKey(sectionId, keyId, type);
    if (read) {
        if (type >= 1 && type <= 4 && !IsValidValue(text, type)) {
            out = record ? DefaultNumber(*this, *record) : 0;
            return true;
        }
        int number = TextToInt(text.c_str());
        // Limits count only when minimum <= maximum. With limits 1 to 10 and default 5, a stored
        // 12 reads as 5, not as 10, and this read leaves the 12 in the store.
        if (record && record->kind == 4 && record->minimum <= record->maximum && (number < record->minimum || number > record->maximum))
            number = record->defaultWord;
        out = number;
        return true;
    }
    if (!record) {
        out = 0;
        return true;
    }
    CheckAndImport();
    out = DefaultNumber(*this, *record);
    return true;
}

bool IniDbase::WriteKey(const IniKey& key, const TextString& text, int hiveCode)
{
    // A field is written by reading the list, changing one field and writing the whole list back.
    // The read uses kHiveUserThenMachine whatever hive is written to, and a list that cannot be
    // read starts out empty.
    if (key.FieldIndex() < 1) return StoreWrite(key, text, hiveCode);
    TextString list;
    if (!StoreRead(key, list, kHiveUserThenMachine)) list.Empty();
    SetListField(list, key.FieldIndex(), text);
    return StoreWrite(key, list, hiveCode);
}

bool IniDbase::WriteString(int sectionId, int keyId, const TextString& text, int hiveCode)
{
    return WriteKey(IniKey(sectionId, keyId), text, hiveCode);
}

bool IniDbase::WriteInt(int sectionId, int keyId, int number, int hiveCode)
{
    return WriteKey(IniKey(sectionId, keyId), IntToText(number), hiveCode);
}

bool IniDbase::DeleteKey(const IniKey& key) { return store_->RegistryDeleteEntry(key, kHiveUser); }

bool IniDbase::GetIntRange(int sectionId, int keyId, int& minimum, int& maximum)
{
    int type = 0;
    const std::optional<SchemaKeyRecord> record = FindSchemaKey(sectionId, keyId, type);
    // Only kind 4 records carry limits; for other keys both arguments stay as they were.
    if (!record || record->kind != 4) return false;
    minimum = record->minimum;
    maximum = record->maximum;
    return true;
}

// ---- Schema --------------------------------------------------------------

int IniDbase::Word(std::uint32_t byteOffset) const
{
    // Past the end reads as 0, which is no record kind, so a walk stops there by itself. Words are
    // stored low byte first and are signed: the bytes FF FF give -1.
    if (!schema_ || byteOffset + 2 > schema_->GetLength()) return 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(schema_->GetData());
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[byteOffset] | bytes[byteOffset + 1] << 8));
}

bool IniDbase::RecordFits(std::uint32_t byteOffset, int words) const
{
    // Computed in 64 bits so that a large offset cannot wrap round and seem to fit.
    return schema_ && words > 0 && static_cast<std::uint64_t>(byteOffset) + 2u * static_cast<std::uint64_t>(words) <= schema_->GetLength();
}

std::optional<SchemaKeyRecord> IniDbase::KeyRecordAt(std::uint32_t byteOffset) const
{
    // A record that is cut off by the end of the schema, or of a kind the
    // schema cannot hold, ends the walk instead of being read past.
    const int kind = Word(byteOffset);
    if (kind < 3 || kind > 6 || !RecordFits(byteOffset, RecordWords(kind))) return std::nullopt;
    SchemaKeyRecord record;
    record.offset = byteOffset;
    record.kind = kind;
    record.keyId = Word(byteOffset + 2);
    record.flags = Word(byteOffset + 4);
    record.valueType = Word(byteOffset + 6);
    record.instance = Word(byteOffset + 8);
    record.defaultWord = Word(byteOffset + 10);
    if (kind == 4) {
        record.minimum = Word(byteOffset + 12);
        record.maximum = Word(byteOffset + 14);
    }
    return record;
}

void IniDbase::IndexSchema(const ByteBuffer& words)
{
    // The old chains hold offsets into the previous schema, so they go before the new one is
    // indexed.
    for (auto& head : buckets_) {
        while (head) head = std::move(head->next);
    }
    // Only the address is kept, so the buffer must stay alive and unchanged as long as this object
    // uses the schema; the section offsets point into it.
    schema_ = &words;
    std::uint32_t position = 0;
    for (;;) {
        const int kind = Word(position);
        if (!IsSectionKind(kind) || !RecordFits(position, RecordWords(kind))) break;
        auto entry = std::make_unique<SectionEntry>();
        entry->sectionId = Word(position + 2);
        entry->offset = position;
        // A new entry goes to the head of its bucket, so of two records with one section id the
        // later is found. Section 951 falls into bucket 7.
        auto& head = buckets_[static_cast<unsigned>(entry->sectionId) & 15u];
        entry->next = std::move(head);
        head = std::move(entry);
        position += 2u * static_cast<std::uint32_t>(RecordWords(kind));
        for (;;) {
            const int keyKind = Word(position);
            // Key records are stepped over by size and not indexed; FindSchemaKey walks them
            // again. A new section, kind 0 or key id 0 ends the section's keys, and if no section
            // record stands there the outer loop ends as well.
            if (keyKind == 0 || IsSectionKind(keyKind) || Word(position + 2) == 0) break;
            const std::optional<SchemaKeyRecord> record = KeyRecordAt(position);
            if (!record) break;
            position += 2u * static_cast<std::uint32_t>(RecordWords(keyKind));
        }
    }
}

std::optional<std::uint32_t> IniDbase::FindSection(int sectionId) const
{
    for (const SectionEntry* entry = buckets_[static_cast<unsigned>(sectionId) & 15u].get(); entry; entry = entry->next.get()) {
        if (entry->sectionId == sectionId) return entry->offset;
    }
    return std::nullopt;
}

std::optional<SchemaKeyRecord> IniDbase::FindSchemaKey(int sectionId, int keyId, int& valueType) const
{
    if (!schema_ || sectionId == 0 || keyId == 0) return std::nullopt;
    const std::optional<std::uint32_t> section = FindSection(sectionId);
    if (!section) return std::nullopt;
    const int sectionKind = Word(*section);
    // The section's type is the fallback and is written to valueType even when the key is not
    // found; a type other than 0 in the key's own record replaces it.
    valueType = Word(*section + 6);
    std::uint32_t position = *section + 2u * static_cast<std::uint32_t>(RecordWords(sectionKind));
    for (;;) {
        const std::optional<SchemaKeyRecord> record = KeyRecordAt(position);
        // The next section's record is of kind 1 or 2, which KeyRecordAt refuses, so the search
        // stays inside this section.
        if (!record) return std::nullopt;
        if (record->keyId == keyId) {
            if (record->valueType != 0) valueType = record->valueType;
            return record;
        }
        position += 2u * static_cast<std::uint32_t>(RecordWords(record->kind));
    }
}

bool IniDbase::IsValidValue(const TextString& text, int valueType)
{
    if (valueType != 1) return true;
    for (int i = 0; i < text.GetLength(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
    }
    return true;
}

// Walks the schema once from the start, carrying the current section's id, instance and types
// along to the keys that follow. Keys of kind 4 and 6 get their default stored when the value is
// missing or does not stand; kinds 3 and 5 are passed over.
void IniDbase::ApplySchemaDefaults(int& missingInstallationKeys)
{
    missingInstallationKeys = 0;
    if (!schema_) return;
    int sectionId = 0;
    int sectionInstance = IniKey::kNone;
    int groupType = 0;
    int sectionType = 0;
    std::uint32_t position = 0;
    for (;;) {
        const int kind = Word(position);
        if (kind == 0 || !RecordFits(position, RecordWords(kind))) break;
        if (kind == 1) {
            sectionId = Word(position + 2);
            sectionInstance = 0;
            groupType = Word(position + 6);
            sectionType = 0;
        } else if (kind == 2) {
            sectionId = Word(position + 2);
            sectionType = Word(position + 6);
            const int instance = Word(position + 8);
            // The type of the last kind 1 record carries on into kind 2 sections that have an
            // instance; a section with kNoInstance drops it for itself and those after it.
            if (instance == kNoInstance) {
                sectionInstance = IniKey::kNone;
                groupType = 0;
            } else {
                sectionInstance = instance;
            }
        }
        position += 2u * static_cast<std::uint32_t>(RecordWords(kind));
        if (kind != 4 && kind != 6) continue;

        // position has moved past the record already, so its start is found again by its size. The
        // record fits and its kind is 4 or 6, so KeyRecordAt cannot come back empty.
        const std::optional<SchemaKeyRecord> record = KeyRecordAt(position - 2u * RecordWords(kind));
        IniKey key(sectionId, record->keyId);
        key.SetPart(IniKey::kSection, nullptr, sectionInstance);
        if (record->instance != kNoInstance) key.SetPart(IniKey::kKey, nullptr, record->instance);
        // The nearest type wins: the key's own, then the section's, then the group's.
        const int type = record->valueType != 0 ? record->valueType : sectionType != 0 ? sectionType : groupType;
        const bool installationKey = (record->flags & kInstallationKey) != 0;
        TextString value;
        const bool present = StoreRead(key, value, kHiveUserThenMachine);
        if (kind == 4) {
            if (present) {
                const int number = TextToInt(value.c_str());
                // The default itself stands even outside the limits, and limits count only when
                // minimum is below maximum. With limits 1 to 10 and default 0, a stored 0 stays
                // but 11 is replaced by 0.
                const bool stands = IsValidValue(value, type) && (number == record->defaultWord || record->minimum >= record->maximum ||
                                                                  (number >= record->minimum && number <= record->maximum));
                if (stands) continue;
            } else if (installationKey) {
                ++missingInstallationKeys;
            }
            StoreWrite(key, IntToText(record->defaultWord), kHiveUserThenMachine);
        } else {
            if (present && IsValidValue(value, type)) continue;
            if (!present && installationKey) ++missingInstallationKeys;
            StoreWrite(key, DefaultText(*record), kHiveUserThenMachine);
        }
    }
}

// ---- Comma lists ---------------------------------------------------------

void IniDbase::GetListField(const TextString& list, int n, TextString& out)
{
    out.Empty();
    if (n < 1) return;
    int start = 0;
    // Each step passes one comma, so field 3 of "a,b,c" starts at 4 and is "c"; running out of
    // commas leaves out empty.
    for (int field = 1; field < n; ++field) {
        const int comma = list.Find(',', start);
        if (comma < 0) return;
        start = comma + 1;
    }
    const int end = list.Find(',', start);
    out = end < 0 ? list.Mid(start) : list.MidCount(start, end - start);
}

// Answers where field n starts and sets length to its size, lengthening the list when it is too
// short. For field 4 of "a,b" the loop finds no comma at field 2, appends two and answers 5, the
// end of "a,b,,".
int IniDbase::FieldSpan(int n, TextString& list, int& length)
{
    length = 0;
    if (n <= 0) return 0;
    int start = 0;
    for (int field = 1; field < n; ++field) {
        const int comma = list.Find(',', start);
        if (comma < 0) {
            // Fewer fields than n: the missing ones become empty.
            for (; field < n; ++field) list.AppendChar(',');
            return list.GetLength();
        }
        start = comma + 1;
    }
    const int end = list.Find(',', start);
    length = (end < 0 ? list.GetLength() : end) - start;
    return start;
}

void IniDbase::SetListField(TextString& list, int n, const TextString& text)
{
    if (n < 1) return;
    int length = 0;
    const int start = FieldSpan(n, list, length);
    // The text on both sides of the field is kept: setting field 2 of "a,b,c" to "x" gives
    // "a,x,c".
    TextString result = list.Left(start);
    result.Append(text);
    result.Append(list.Mid(start + length));
    list = result;
}

// ---- Variables -----------------------------------------------------------

bool IniDbase::ExpandVariables(TextString& text, int sectionId, const char* marker)
{
    if (!marker || !*marker) return false;
    // One pass from left to right: a value put in is never searched again,
    // so a value that holds the marker cannot make the expansion endless.
    // Every occurrence of a variable is replaced, as in a search-and-replace
    // of each variable in turn.
    TextString result;
    bool replaced = false;
    int position = 0;
    for (;;) {
        const int start = text.FindText(marker, position);
        if (start < 0) break;
        const int close = text.Find('%', start + 1);
        if (close < 0) break;  // no closing "%": the rest stays as it is
        IniKey key(sectionId, 0);
        // Only the first character of the marker is left out of the name. With marker "%AB" the
        // text "x%ABC%y" looks up "ABC", and the search goes on at "y".
        const TextString name = text.MidCount(start + 1, close - start - 1);
        key.SetPart(IniKey::kKey, name.c_str(), IniKey::kNone);
        TextString value;
        // A variable that cannot be read is replaced by nothing and still counts as a replacement.
        if (!StoreRead(key, value, kHiveUserThenMachine)) value.Empty();
        result.Append(text.MidCount(position, start - position));
        result.Append(value);
        position = close + 1;
        replaced = true;
    }
    if (!replaced) return false;
    result.Append(text.Mid(position));
    text = result;
    return true;
}

// ---- Enumeration -----------------------------------------------------------

RegEnumHandle* IniDbase::OpenEnumeration(const IniKey& key) { return store_->OpenEnumeration(key, kHiveUserThenMachine); }

int IniDbase::NextEntry(RegEnumHandle* handle) { return store_->NextEntry(handle); }

bool IniDbase::EntryValue(const RegEnumHandle* handle, TextString& out) { return store_->EntryValue(handle, out); }

void IniDbase::EntryKey(const RegEnumHandle* handle, IniKey& out) { store_->EntryKey(handle, out); }

void IniDbase::CloseEnumeration(RegEnumHandle* handle) { store_->CloseEnumeration(handle); }

// ---- Instances ---------------------------------------------------------------

std::unique_ptr<InstanceSet> IniDbase::CollectInstances(const IniKey& sectionKey, const IniKey& key)
{
    // Marks the instance number of each entry that matches the key apart from key instance and
    // field, then sets the set's key to the lowest one. The caller can read that instance at once
    // and go on with NextInstance; null means there is none.
    RegEnumHandle* handle = OpenEnumeration(sectionKey);
    if (!handle) return nullptr;
    auto set = std::make_unique<InstanceSet>();
    set->key = key;
    constexpr int kSameKey = ~(IniKey::kDiffersKeyInstance | IniKey::kDiffersField);
    IniKey entry;
    while (NextEntry(handle) < RegistryStore::kEntryNextSection) {
        EntryKey(handle, entry);
        const int instance = entry.Instance(IniKey::kKey);
        if (instance >= 0 && (entry.Compare(key) & kSameKey) == 0) set->Set(instance);
    }
    CloseEnumeration(handle);
    for (std::size_t word = 0; word < set->words.size(); ++word) {
        for (int bit = 0; bit < 32; ++bit) {
            if (set->words[word] >> bit & 1u) {
                set->key.SetPart(IniKey::kKey, nullptr, static_cast<int>(word * 32) + bit);
                return set;
            }
        }
    }
    return nullptr;
}

// Moves on from the current number to the next marked one whose value can still be read. Entries
// may be deleted during the walk: a number whose value has gone is unmarked and passed over. At
// the end the key stays at the last instance.
int IniDbase::NextInstance(InstanceSet& set)
{
    const int limit = static_cast<int>(set.words.size() * 32);
    IniKey probe = set.key;
    TextString value;
    for (int n = set.key.Instance(IniKey::kKey) + 1; n < limit; ++n) {
        if (!set.Test(n)) continue;
        probe.SetPart(IniKey::kKey, nullptr, n);
        if (StoreRead(probe, value, kHiveUserThenMachine)) {
            set.key.SetPart(IniKey::kKey, nullptr, n);
            return kInstanceFound;
        }
        set.Reset(n);
    }
    return kNoMoreInstances;
}

bool IniDbase::ReadInstance(const InstanceSet& set, TextString& out) { return StoreRead(set.key, out, kHiveUserThenMachine); }

void IniDbase::InstanceKey(const InstanceSet& set, IniKey& out) const { out = set.key; }

void IniDbase::FreeInstances(std::unique_ptr<InstanceSet>& set) { set.reset(); }

bool IniDbase::DeleteInstances(const IniKey& sectionKey, const IniKey& key)
{
    std::unique_ptr<InstanceSet> set = CollectInstances(sectionKey, key);
    if (!set) return true;
    bool all = true;
    do {
        // DeleteKey stands first so that it runs even after an earlier failure; the other way
        // round && would skip it.
        all = DeleteKey(set->key) && all;
    } while (NextInstance(*set) == kInstanceFound);
    FreeInstances(set);
    return all;
}
