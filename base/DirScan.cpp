/*
 * Runs one directory search at a time over a shared find record: FindFirst opens it, FindNext
 * advances it, and Close or the destructor ends it, with a null handle marking that no search is
 * open.
 */
#include "DirScan.h"

#include "DateStamp.h"

DirScan::DirScan() : record_(std::make_unique<lwp::WIN32_FIND_DATA>()) {}

DirScan::~DirScan() { Close(); }

bool DirScan::FindFirst(const TextString& pattern, TextString& name)
{
    // Starting over must not leak the search that is still open.
    Close();
    handle_ = lwp::FindFirstFile(pattern.str(), record_.get());
    if (handle_ == nullptr) return false;
    name = record_->cFileName;
    return true;
}

bool DirScan::FindNext(TextString& name)
{
    if (handle_ == nullptr || !lwp::FindNextFile(handle_, record_.get())) return false;
    name = record_->cFileName;
    return true;
}

void DirScan::Close()
{
    if (handle_ != nullptr) {
        lwp::FindClose(handle_);
        handle_ = nullptr;
    }
}

// Goes through FindFirst, so calling it during an enumeration ends that enumeration and overwrites
// its record.
std::int32_t DirScan::GetModTime(const TextString& path)
{
    TextString name;
    if (!FindFirst(path, name)) return -1;
    const std::int32_t value = DateStamp::FromFileTime(record_->ftLastWriteTime).GetValue();
    Close();
    return value;
}
