// FileTypeList: the file types that the open, save and export commands,
// their file dialogs and the graphics code offer.
//
// Each type is one comma-separated text stored as a value of a settings
// section: "description,kind,library,codes,name,.ext". A list is loaded
// from up to two sections, keeps the entries whose kind letter and code
// letters the caller asks for (and, with a folder, whose library file is
// there), and numbers them from 1 in load order.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "ByteBuffer.h"
#include "FileSpec.h"
#include "TextString.h"

class IniDbase;

class FileType {
public:
    FileType(const TextString& text, int id);

    // An unlinked copy whose id is -1.
    std::unique_ptr<FileType> Copy() const;
    bool Equals(const FileType& other) const { return text_ == other.text_; }

    // Fields 1 to 5: the text from the field's start to the next comma (or
    // the end); false for any other field number.
    bool GetField(int which, TextString& out) const;
    // "description (*.ext)" and "*.ext", each ending in a zero byte: the two
    // halves of one file-dialog filter.
    void AppendFilterItem(ByteBuffer& buffer) const;

    int Id() const { return id_; }
    void SetId(int id) { id_ = id; }
    char Kind() const { return kind_; }
    const TextString& Text() const { return text_; }

private:
    int id_;
    char kind_ = 0;
    int starts_[5] = {};
    TextString text_;
};

// The cursor of FileTypeList::NextEntry: the entry to return next (start
// with Begin()), or the end marker after the last one.
struct FileTypeCursor {
    int position = 0;  // index of the entry to return next; -1 the end marker
};

class FileTypeList {
public:
    using Test = std::function<bool(const FileType&)>;

    // The settings sections the list is loaded from (0 for none).
    FileTypeList(IniDbase* settings, int sectionA, int sectionB = 0);
    ~FileTypeList();
    FileTypeList(const FileTypeList&) = delete;
    FileTypeList& operator=(const FileTypeList&) = delete;

    // Frees the present entries and loads the sections' values anew: an
    // entry stays when its kind is one of kinds, a letter of its field 3 is
    // one of codes, and test (when given) accepts it.
    void LoadFiltered(const char* kinds, const char* codes, const Test& test);
    // With a folder, an entry stays only when its field 4 equals name (not
    // empty) or its field 2 names a file in the folder.
    void LoadFrom(const char* kinds, const char* codes, const FileSpec& folder, const TextString& name);
    void Load(const char* kinds, const char* codes, const FileSpec& folder);
    void LoadAll(const char* kinds, const char* codes);

    // The id of an entry with the same text, else a copy appended with the
    // entry's id (keepId) or the last id + 1.
    int Add(const FileType& entry, bool keepId);
    bool Remove(int id);
    // field 1, 2 or 5, compared without regard to case; the search starts
    // at the entry of startId (-1: the first). id is -1 when none matches.
    bool Find(const TextString& text, int field, int& id, int startId) const;
    const FileType* FindEntry(const TextString& text, int field, int startId) const;
    const FileType* NextEntry(FileTypeCursor& cursor) const;
    const FileType* EntryById(int id) const;
    // 1-based position; id -1 and null past the end.
    const FileType* EntryAt(int position, int& id) const;
    int Count() const { return static_cast<int>(entries_.size()); }
    void Clear() { entries_.clear(); }

    // The filter text of a file dialog: "description (*.ext)" and "*.ext"
    // for every entry, each ending in a zero byte, then one more zero. The
    // 1-based position of the entry with the wanted id goes to position
    // (left as it is when none has it). The number of entries.
    int BuildFilterString(ByteBuffer& buffer, int wantedId, int& position) const;
    // "*.ext" of every entry whose kind letters hold no "0", ";" between.
    TextString BuildAllTypesPattern() const;
    // A stable sort by the field (byte-wise).
    void SortByField(int field);

private:
    IniDbase* settings_;
    int sections_[2];
    std::vector<std::unique_ptr<FileType>> entries_;
};

// True when the entry's library is in the folder (or field 4 equals name).
bool FileTypeInFolder(const FileType& entry, const FileSpec& folder, const TextString& name);
