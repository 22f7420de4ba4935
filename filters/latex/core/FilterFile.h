// The open file of a filter library: the body of FFilterOpenFile and
// FFilterCloseFile, the code-page state the core's text conversions use,
// the settings file "latex.dat" beside the library, and the table of link
// targets the writer consults.
//
// A loaded filter library has one file open at a time. Its state lives in
// one FilterFileState object from library load to unload
// (CurrentFilterFile()); the settings tables are read from "latex.dat" at
// most once per load and freed by every close.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "FileSpec.h"
#include "TextString.h"

class ByteBuffer;
struct FilterOptions;

// The name of the settings file and the sections the core reads from it.
inline constexpr const char* kSettingsFileName = "latex.dat";
inline constexpr const char* kSectionMovingCommand = "MovingCommand";
inline constexpr const char* kSectionDoProtect = "DoProtect";
inline constexpr const char* kSectionFragileCommand = "FragileCommand";
inline constexpr const char* kSectionAmsBasedStyles = "AMSBasedStyles";
inline constexpr const char* kSectionRevtex4Style = "REVTeX4Style";

// Reads the entries of one section of a settings file: the lines after the
// first line that begins with "[" + section (any case) + "]", trimmed, up
// to the next line that begins with "["; empty lines and lines beginning
// with ";" are skipped. False when the file cannot be read.
bool ReadSettingsSection(const FileSpec& settingsPath, const char* section, std::vector<TextString>& entries);

// Command names (without backslash) of one section, ordered byte-wise,
// each stored once.
class CommandSet {
public:
    // True when at least one entry was read.
    bool Load(const FileSpec& settingsPath, const char* section);
    bool Contains(const char* name, int length) const;
    bool Contains(std::string_view name) const { return names_.count(std::string(name)) != 0; }
    int Count() const { return static_cast<int>(names_.size()); }

private:
    std::set<std::string> names_;
};

// Texts of one section in file order (repeats stay).
class ClassNameList {
public:
    // True when at least one entry was read.
    bool Load(const FileSpec& settingsPath, const char* section);
    const std::vector<TextString>& Entries() const { return entries_; }
    int Count() const { return static_cast<int>(entries_.size()); }

private:
    std::vector<TextString> entries_;
};

// Link targets of the document being written: name -> flag word. Built
// from the host's token buffer, which holds zero-terminated pairs (name,
// flags in hexadecimal); a repeated name ORs its flags into the entry.
class LinkTargetMap {
public:
    explicit LinkTargetMap(const ByteBuffer* buffer);
    std::uint32_t Flags(const char* name) const;  // 0 when absent
    bool TestBit0(const char* name) const;  // flag 0x1
    bool TestBits2to5(const char* name) const;  // any of 0x3C
    int Count() const { return static_cast<int>(targets_.size()); }

private:
    std::map<std::string, std::uint32_t> targets_;
};

// The writer of the native format, supplied by the filter library that
// has one (the filter core itself writes nothing).
struct NativeWriterEntry {
    // 1 when the output file is open for writing, else 0.
    int (*open)(const FileSpec& path, const FileSpec& settings, const TextString& text1, const TextString& text2, const TextString& extra);
    // 0 on success, -1 when a write failed.
    int (*close)(int* resultFlags);
};

// The settings tables kept per load.
enum class SettingsTable : int {
    MovingCommand = 0,
    DoProtect = 1,
    FragileCommand = 2,
    AmsBasedStyles = 3,
    Revtex4Style = 4,
};

class FilterFileState {
public:
    FilterFileState();
    ~FilterFileState();
    FilterFileState(const FilterFileState&) = delete;
    FilterFileState& operator=(const FilterFileState&) = delete;

    // Body of FFilterOpenFile: direction nonzero reads, 0 writes. Answers
    // what the reader's or the writer's open answers (0 on writing when
    // the library has no writer).
    int Open(const FileSpec& path, const FileSpec& settings, std::uint8_t direction, const TextString& text1, const TextString& text2,
             FilterOptions* options, ByteBuffer* tokenBuffer, const TextString& extra);
    // Body of FFilterCloseFile: frees the settings tables and the link
    // targets, then answers what the reader's or the writer's close
    // answers (-1 on writing when the library has no writer).
    int Close(std::uint8_t direction, int* count);

    // A command set, loaded on first use in this load; null when the file
    // or its section has no entries, and after a close.
    const CommandSet* Commands(SettingsTable table);
    // AmsBasedStyles or Revtex4Style, with the same rule.
    const ClassNameList* ClassNames(SettingsTable table);

    // The open file's state.
    FilterOptions* Options() const { return options_; }
    const FileSpec& SettingsPath() const { return settingsPath_; }
    const LinkTargetMap* LinkTargets() const { return linkTargets_.get(); }
    int SaveMode() const { return saveMode_; }
    void SetSaveMode(int mode) { saveMode_ = mode; }
    bool HasExtraPreamble() const { return extraPreambleFlag_ != 0; }
    const TextString& ExtraPreamble() const { return extraPreamble_; }

    // Code-page state; the input encodings change it too.
    std::uint32_t CodePage() const { return codePage_; }
    bool IsDoubleByte() const { return doubleByte_ != 0; }
    bool UsesSystemConversion() const { return systemConversion_ != 0; }
    void SetCodePageState(std::uint32_t codePage, bool doubleByte, bool systemConversion);

    // The writer of this library; null: none.
    void SetNativeWriter(const NativeWriterEntry* writer) { writer_ = writer; }

private:
    void ReleaseSettingsTables();

    FilterOptions* options_ = nullptr;
    FileSpec settingsPath_;
    std::uint32_t codePage_ = 0;
    std::uint8_t doubleByte_ = 0;
    std::uint8_t systemConversion_ = 1;
    int saveMode_ = 1;
    std::uint8_t extraPreambleFlag_ = 0;
    TextString extraPreamble_;
    std::unique_ptr<CommandSet> commandSets_[3];
    std::unique_ptr<ClassNameList> classLists_[2];
    bool loaded_[5] = {};
    std::unique_ptr<LinkTargetMap> linkTargets_;
    const NativeWriterEntry* writer_ = nullptr;
};

// The state of this loaded library.
FilterFileState& CurrentFilterFile();

// The exports' bodies over CurrentFilterFile().
int OpenFilterFile(const FileSpec& path, const FileSpec& settings, std::uint8_t direction, const TextString& text1, const TextString& text2,
                   FilterOptions* options, ByteBuffer* tokenBuffer, const TextString& extra);
int CloseFilterFile(std::uint8_t direction, int* count);
