// IniDbase: the editor's settings database.
//
// Settings are addressed by (section id, key id), both user-interface
// string ids whose texts are the registry names; the values are kept by a
// RegistryStore. A binary schema (little-endian 16-bit words) gives each
// known key its value type, default and range:
//
//   kind 1  [1, section id, -, value type, -, -]        keys checked under section instance 0
//   kind 2  [2, section id, -, value type, instance or 9999]
//   kind 3  [3, key id, flags, value type, instance or 9999, default]
//   kind 4  [4, key id, flags, value type, instance or 9999, default, minimum, maximum]
//   kind 5  as kind 3
//   kind 6  [6, key id, flags, value type, instance or 9999, string id of the default text]
//   kind 0  end
//
// Flags bit 2 marks an installation key, one that belongs in an
// installation file (".ins", INI style), which the database imports at
// start-up and writes back.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "ByteBuffer.h"
#include "FileSpec.h"
#include "TextString.h"
#include "settings/IniKey.h"
#include "settings/RegistryStore.h"

// One key record of the schema.
struct SchemaKeyRecord {
    std::uint32_t offset = 0;  // byte offset in the schema
    int kind = 0;
    int keyId = 0;
    int flags = 0;
    int valueType = 0;
    int instance = 9999;
    int defaultWord = 0;
    int minimum = 0;
    int maximum = 0;
};

// A key with the set of instance numbers under which it has values.
struct InstanceSet {
    IniKey key;
    std::vector<std::uint32_t> words;

    bool Test(int n) const;
    void Set(int n);
    void Reset(int n);
};

// The lines of an installation file, each with its line ending.
using ProfileLines = std::vector<TextString>;

class IniDbase {
public:
    static constexpr int kInstallationKey = 2;
    static constexpr int kNoInstance = 9999;
    // Import modes.
    static constexpr int kImportNone = 0;
    static constexpr int kImportOverwrite = 1;
    static constexpr int kImportMissing = 2;
    // Results of NextInstance.
    static constexpr int kInstanceFound = 0;
    static constexpr int kNoMoreInstances = 3;
    // The version setting.
    static constexpr int kVersionSection = 608;
    static constexpr int kVersionKey = 611;

    // schema: the application's words, or null; it must outlive the
    // database. An empty registry path takes the product's path.
    IniDbase(const ByteBuffer* schema, const FileSpec& installationFile, const FileSpec& namedFile, const FileSpec& languageFile,
             const TextString& registryPath, const TextString& versionText);
    ~IniDbase();
    IniDbase(const IniDbase&) = delete;
    IniDbase& operator=(const IniDbase&) = delete;

    RegistryStore& Store() { return *store_; }

    // Files.
    void GetInstallationFile(FileSpec& out) const;
    void ResetAll();
    // file null: the user's registry backup file. The first three answer
    // the registry tools' result codes.
    int SaveRegistryFile(const FileSpec* file, bool useDefaultFilter);
    int LoadRegistryFile(const FileSpec* file, bool useDefaultFilter);
    int CheckRegistryFile(const FileSpec* file);
    bool DeleteRegistryFile(const FileSpec* file);
    void RegistryErrorText(TextString& out, int code);

    // Reading and writing; the last argument is a hive code.
    bool StoreRead(const IniKey& key, TextString& out, int hiveCode);
    bool StoreWrite(const IniKey& key, const TextString& text, int hiveCode);
    bool ReadValue(const IniKey& key, TextString& out, int hiveCode);
    bool GetString(int sectionId, int keyId, TextString& out, int hiveCode);
    bool GetInt(int sectionId, int keyId, int& out, int hiveCode);
    bool WriteKey(const IniKey& key, const TextString& text, int hiveCode);
    bool WriteString(int sectionId, int keyId, const TextString& text, int hiveCode);
    bool WriteInt(int sectionId, int keyId, int number, int hiveCode);
    bool DeleteKey(const IniKey& key);
    bool GetIntRange(int sectionId, int keyId, int& minimum, int& maximum);

    // Schema.
    void IndexSchema(const ByteBuffer& words);
    // The byte offset of the section's record, or none.
    std::optional<std::uint32_t> FindSection(int sectionId) const;
    std::optional<SchemaKeyRecord> FindSchemaKey(int sectionId, int keyId, int& valueType) const;
    static bool IsValidValue(const TextString& text, int valueType);
    // Writes the defaults of missing and invalid values; the number of
    // missing installation keys goes to missingInstallationKeys.
    void ApplySchemaDefaults(int& missingInstallationKeys);
    // The default text of a record: the string of its default word for a
    // text key, the decimal default for a number key.
    TextString DefaultText(const SchemaKeyRecord& record) const;

    // Comma lists; fields count from 1.
    static void GetListField(const TextString& list, int n, TextString& out);
    static void SetListField(TextString& list, int n, const TextString& text);
    static int FieldSpan(int n, TextString& list, int& length);

    // Variables "%MARKERNAME%" replaced by the values named NAME... of a
    // section; true when at least one was replaced.
    bool ExpandVariables(TextString& text, int sectionId, const char* marker);

    // Enumeration of a section's values (hive code 6).
    RegEnumHandle* OpenEnumeration(const IniKey& key);
    int NextEntry(RegEnumHandle* handle);
    bool EntryValue(const RegEnumHandle* handle, TextString& out);
    void EntryKey(const RegEnumHandle* handle, IniKey& out);
    void CloseEnumeration(RegEnumHandle* handle);

    // Instances of a key in a section.
    std::unique_ptr<InstanceSet> CollectInstances(const IniKey& sectionKey, const IniKey& key);
    int NextInstance(InstanceSet& set);
    bool ReadInstance(const InstanceSet& set, TextString& out);
    void InstanceKey(const InstanceSet& set, IniKey& out) const;
    void FreeInstances(std::unique_ptr<InstanceSet>& set);
    bool DeleteInstances(const IniKey& sectionKey, const IniKey& key);

    // Installation files.
    static bool ReadProfileLines(const FileSpec& file, ProfileLines& lines);
    static bool FindProfileValue(const ProfileLines& lines, const char* section, const char* key, TextString& out);
    void ImportProfileLines(const ProfileLines& lines, int mode);
    bool ImportProfileFile(const FileSpec& file, int mode);
    bool MergeServerFile(std::int32_t lastStamp, std::int32_t& stamp);
    void ImportInstallationFiles(bool forced);
    bool RewriteInstallationFile(const ProfileLines& lines, const FileSpec& file, const std::int32_t* stamp);
    bool ExportInstallationFile(const FileSpec& file, bool create);

private:
    struct SectionEntry {
        std::unique_ptr<SectionEntry> next;
        int sectionId;
        std::uint32_t offset;
    };

    int Word(std::uint32_t byteOffset) const;
    bool RecordFits(std::uint32_t byteOffset, int words) const;
    std::optional<SchemaKeyRecord> KeyRecordAt(std::uint32_t byteOffset) const;
    const FileSpec& BackupFile(const FileSpec* file) const;
    void CheckAndImport();
    static bool WriteFileAtomically(const FileSpec& file, const TextString& content);

    std::unique_ptr<RegistryStore> store_;
    const ByteBuffer* schema_;
    std::array<std::unique_ptr<SectionEntry>, 16> buckets_;
    FileSpec installationFile_;
    FileSpec namedFile_;
    FileSpec languageFile_;
    FileSpec backupFile_;
    TextString installationText_;
    TextString moveText_;
    TextString stampText_;
};
