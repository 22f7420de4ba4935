// RegistryStore: where the settings database keeps its values.
//
// Every setting is one string value in the registry below the product's
// path: the section is a key (its name with an instance suffix when it has
// one) and the key is the value name (likewise). A hive code chooses the
// roots to use, two bits at a time from the low end: 1 the machine hive,
// 2 the current user's hive, 0 or 3 ends the list. The codes in use are 2
// (user only), 6 (user, then machine) and 9 (machine, then user).
//
// Registry files of the product's branch are saved, loaded and checked
// through the registry tools library.
#pragma once

#include <cstdint>
#include <vector>

#include "ByteBuffer.h"
#include "FileSpec.h"
#include "TextString.h"
#include "platform/registry/Registry.h"
#include "settings/IniKey.h"

// An enumeration over the values of a section and the sections after it.
// Owned by the caller from OpenEnumeration until CloseEnumeration.
struct RegEnumHandle {
    static constexpr std::uint32_t kMark = 1234;

    std::uint32_t mark = kMark;
    IniKey currentKey;  // the entry last reached
    ByteBuffer sectionList;  // zero-terminated names, ended by an empty one
    std::uint32_t listPosition = 0;
    int valueIndex = -1;  // -1: no section key open
    lwp::HKEY openKey = nullptr;
    TextString openPath;  // registry path of the open section key
    // The open section key's values as they were when it was opened.
    std::vector<lwp::RegValueCopy> values;
    int hiveCode = 0;
};

class RegistryStore {
public:
    // Hive codes.
    static constexpr int kHiveUser = 2;
    static constexpr int kHiveUserThenMachine = 6;
    static constexpr int kHiveMachineThenUser = 9;

    // Results of NextEntry besides the value's type.
    static constexpr int kEntryNextSection = 3;
    static constexpr int kEntryEnd = 4;
    static constexpr int kEntryFailed = 5;

    // Buffer sizes of the enumerations, in characters with the zero.
    static constexpr std::uint32_t kNameBuffer = 49;
    static constexpr std::uint32_t kAdvanceNameBuffer = 48;
    // Longest text a value can hold (its byte count with the zero is kept
    // in 16 bits).
    static constexpr int kMaxValueLength = 65534;

    // An empty base path takes the product's path from the registry tools.
    explicit RegistryStore(const TextString& basePath);
    ~RegistryStore();
    RegistryStore(const RegistryStore&) = delete;
    RegistryStore& operator=(const RegistryStore&) = delete;

    const TextString& BasePath() const { return basePath_; }

    // True with the text when the value exists and holds at least one byte.
    bool RegistryReadValue(const IniKey& key, TextString& out, int hiveCode) const;
    // True when the value was set and its key closed without error.
    bool RegistryWriteValues(const IniKey& key, const TextString& text, int hiveCode) const;
    // A value, a whole section (no key part) or every section (neither).
    bool RegistryDeleteEntry(const IniKey& key, int hiveCode) const;

    // The enumeration. OpenEnumeration answers null when there is nothing
    // to enumerate. NextEntry answers 5 on failure or for a bad handle, 4 at
    // the end, 3 when the entry lies in another section, 2 in another
    // instance of the section, 1 under another key, 0 under another
    // instance of the key, and the value's registry type otherwise.
    RegEnumHandle* OpenEnumeration(const IniKey& key, int hiveCode) const;
    int NextEntry(RegEnumHandle* handle) const;
    bool EntryValue(const RegEnumHandle* handle, TextString& out) const;
    void EntryKey(const RegEnumHandle* handle, IniKey& out) const;
    void CloseEnumeration(RegEnumHandle* handle) const;

    // The registry path of the key's section, with "\" and the value name
    // when sectionOnly is false and the key has a key name; false when the
    // key has no section.
    bool KeyPath(const IniKey& key, TextString& out, bool sectionOnly) const;
    // The inverse for a path below the base path: names and instances set,
    // ids 0.
    void ParseEntryPath(const TextString& path, IniKey& out) const;
    // The section names for an enumeration (see the .cpp); false when no
    // hive's base key could be opened.
    bool ListSections(const IniKey& key, ByteBuffer& out, int hiveCode) const;
    // Opens the key's section and finds the position of its value.
    bool FindValueIndex(const IniKey& key, int& index, lwp::HKEY& openKey, int hiveCode) const;

    // Registry files of the branch, through the registry tools; their
    // result codes (0 success).
    int WriteRegFile(const FileSpec& file, bool useDefaultFilter) const;
    int LoadRegFile(const FileSpec& file, bool useDefaultFilter) const;
    int CheckRegFile(const FileSpec& file) const;
    void ErrorText(TextString& out, int code) const;

    // The roots of a hive code, in order.
    static std::vector<lwp::HKEY> HiveRoots(int hiveCode);

private:
    TextString SectionPath(const TextString& sectionName) const;
    bool IsValidHandle(const RegEnumHandle* handle) const;

    TextString basePath_;
};
