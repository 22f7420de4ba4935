// DirScan: one directory search of the system (first match, next match,
// close), handing each found name back as a TextString.
#pragma once

#include <cstdint>
#include <memory>

#include "TextString.h"
#include "platform/fs/FileSystem.h"

class DirScan {
public:
    DirScan();
    ~DirScan();
    DirScan(const DirScan&) = delete;
    DirScan& operator=(const DirScan&) = delete;

    // Starts a search for a path whose last part may hold the wildcards "*"
    // and "?". True when something matched; the first name (file name only,
    // "." and ".." included) is put into name. A search still open is
    // closed first. Without a match no search stays open.
    bool FindFirst(const TextString& pattern, TextString& name);
    // The next name; false at the end (and on every call after it) or when
    // no search is open.
    bool FindNext(TextString& name);
    // Closes the search when one is open.
    void Close();
    bool IsOpen() const { return handle_ != nullptr; }

    // The last-write time of the first entry that matches path, as a
    // DateStamp value (local-time conversion), or -1 when nothing matched.
    // The search is closed again.
    std::int32_t GetModTime(const TextString& path);

    // The find record of the name last handed out.
    const lwp::WIN32_FIND_DATA& GetRecord() const { return *record_; }
    bool IsDirectoryEntry() const { return (record_->dwFileAttributes & lwp::FILE_ATTRIBUTE_DIRECTORY) != 0; }

private:
    std::unique_ptr<lwp::WIN32_FIND_DATA> record_;
    lwp::FindHandle handle_ = nullptr;  // null: no search open
};
