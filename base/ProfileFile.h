// ProfileFile: reads and edits an INI-style text file.
//
// Section header lines ("[name]"), key lines ("key=value") and comment
// lines (";"). Unchanged parts of the file stay byte for byte as they were,
// comments, blank lines and line order included; lines that are added end
// in the file's own line ending. Section and key names can be given as text
// or as string-resource ids with an optional number appended, and a value
// can be read or written as one comma-separated field.
//
// While the object is open the whole file is held in memory; an edited file
// is saved when the last open is closed, through a temporary file in the
// same folder and a rename, so that it is never left half-written. A save
// that fails leaves the old file as it was.
//
// An index from section name to the byte offset of its header survives
// closing and is rebuilt on an open when the file changed on disk.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "FileSpec.h"
#include "TextString.h"

class ByteBuffer;
class NameTable;
class TextFile;

class ProfileFile {
public:
    // Open kinds.
    static constexpr int kOpenRead = 1;
    static constexpr int kOpenWrite = 2;
    // What SetCurrent names.
    static constexpr int kCurrentSection = 2;
    static constexpr int kCurrentKey = 3;
    // Field number of the whole value.
    static constexpr int kWholeValue = -1;

    // Nothing is opened. Section names are compared exactly when
    // caseSensitive is set, else ignoring case; keys always ignore case.
    explicit ProfileFile(const FileSpec& file, bool caseSensitive = false);
    // An object destroyed while open is closed first, so its edits are saved.
    ~ProfileFile();
    ProfileFile(const ProfileFile&) = delete;
    ProfileFile& operator=(const ProfileFile&) = delete;

    // kind 1 read, 2 write; both need an existing file. Opens nest; asking
    // to write while open for reading fails.
    bool Open(int kind);
    // Undoes one open and returns the opens that remain. The last close
    // saves an edited file; -1 when that save failed (the file on disk is
    // then unchanged).
    int Close();
    int GetOpenCount() const { return openCount_; }
    int GetOpenKind() const { return openKind_; }
    // While open: false when the bytes are not a profile file (a zero byte,
    // a key line before the first section, or a section header without its
    // closing bracket, as in a file cut off in a header).
    bool IsWellFormed() const;
    // The line ending of the file, taken from its first section header;
    // empty until a header has been seen.
    const TextString& GetLineEnding() const { return lineEnding_; }

    // Naming the current section and key.
    void SetCurrent(int which, const TextString& text);
    const TextString& GetCurrentSection() const { return currentSection_; }
    const TextString& GetCurrentKey() const { return currentKey_; }
    // The section name becomes string resource id, followed by number in
    // decimal unless number is -1. Always true.
    bool SelectSectionById(int id, int number);
    // The same for the key; false when the string resource is missing.
    bool SelectKeyById(int id, int number);

    // Reading. Every reader opens the file for reading itself when it is
    // not open, and closes it again.
    bool GetStringById(int sectionId, int sectionNumber, int keyId, int keyNumber, int field, TextString& out);
    // The whole value, trimmed at the right, as at most capacity - 1
    // characters and a zero; length = characters copied (0 when not found).
    bool GetString(const char* section, const char* key, char* characters, int capacity, int& length);
    // The lines of the section as zero-terminated strings closed by an
    // empty string (comments and blank lines left out).
    bool GetSectionLines(int sectionId, int sectionNumber, ByteBuffer& out);
    // The next section in index order (iterator 0 at the start): its name,
    // made current, and its lines. False at the end.
    bool NextSection(int& iterator, TextString& name, ByteBuffer& lines);

    // Writing. Every writer opens the file for writing itself when it is not
    // open and closes it again; writers refuse while the file is open for
    // reading only. Names and values that hold a line break are refused, and
    // so are section names that hold "]".
    bool PutStringById(int sectionId, int sectionNumber, int keyId, int keyNumber, int field, const TextString& value);
    // With a null key: RemoveSection(section). A null or empty value
    // removes the key's line.
    bool WriteString(const char* section, const char* key, const char* value);
    // True also when the section or key is missing.
    bool DeleteKeyById(int sectionId, int sectionNumber, int keyId, int keyNumber);
    bool RemoveSection(const char* name);

    // Used by the output filters, the document manager and the style editor.
    bool GetValue(const char* section, const char* key, TextString& out);
    bool NextSectionAt(int& iterator, TextString& name, std::int32_t& offset);
    bool NextKeyValue(const TextString& section, std::int32_t& offset, TextString& key, TextString& value);
    bool GetIntById(int sectionId, int sectionNumber, int keyId, int keyNumber, int field, int& out);
    bool PutIntById(int sectionId, int sectionNumber, int keyId, int keyNumber, int field, int value);
    bool ReplaceFilterSection(const TextString& text);

private:
    // Where the current key stands in the current section.
    struct KeySearch {
        std::int32_t section = -1;  // offset of the header; -1 missing
        std::int32_t line = -1;  // offset of the key line; -1 missing
        std::int32_t lineLength = 0;  // the whole line, ending included
        std::int32_t insert = -1;  // where a new key goes; -1 end of file
        std::int32_t valueStart = -1;  // behind the first "="; -1 when none
    };

    bool OpenFor(int kind, bool& opened);
    bool Finish(bool opened, bool result);
    bool SaveContent();
    std::int32_t DiskTime() const;

    void BuildIndex();
    std::int32_t FindSection();
    bool FindKey(std::int32_t headerOffset, KeySearch& search) const;
    void LocateKey(KeySearch& search);
    void FindField(int n, std::string& value, int& start, int& length) const;
    bool ReadValue(int field, std::string& out);
    bool WriteValue(int field, const TextString& value);
    bool ReplaceRange(const std::string& text, std::int32_t offset, std::int32_t oldLength);
    void ShiftIndex(std::int32_t offset, std::int32_t newLength, std::int32_t oldLength);
    bool SectionLines(ByteBuffer& out);
    void LinesFrom(std::int32_t headerOffset, ByteBuffer& out) const;
    bool SectionAtOrdinal(int ordinal, TextString& name, std::int32_t& offset) const;

    std::int32_t LineEnd(std::int32_t offset) const;
    bool IsBlank(std::int32_t lineLength) const;
    bool HeaderName(std::int32_t offset, std::int32_t end, std::string& name) const;
    const std::string& Ending() const;
    void EnsureFinalBreak();

    bool caseSensitive_;
    FileSpec fileName_;
    std::unique_ptr<TextFile> file_;
    int openCount_;
    int openKind_;
    TextString lineEnding_;
    std::int32_t timeAtClose_;
    std::unique_ptr<NameTable> index_;
    TextString currentSection_;
    int sectionId_;
    int sectionNumber_;
    TextString currentKey_;
    int keyId_;
    int keyNumber_;

    // The file's bytes while open, and whether they were changed.
    std::string content_;
    bool dirty_;
    std::int32_t sizeAtClose_;
    // The ending for added lines when no header gave one.
    std::string fallbackEnding_;
    std::string ending_;
};
