// The recent-file list, kept in the current user's registry.
#include <algorithm>

#include "Afx.h"
#include "platform/registry/Registry.h"

namespace afx {

namespace {

// Starts with a backslash because it is appended straight to key_, which must therefore not end in
// one.
constexpr const char* kSubkey = "\\Recent Files";

// Value names count from one while indexes count from zero, so index 0 is "File1". ReadList and
// WriteList share this mapping and must keep doing so.
std::string ValueName(int index) { return "File" + std::to_string(index + 1); }

}  // namespace

// A negative size becomes 0, which turns Add into a no-op and gives both registry loops nothing to
// do.
CRecentFileList::CRecentFileList(std::string key, int size) : key_(std::move(key)), size_(std::max(size, 0)) {}

void CRecentFileList::Add(const std::string& path)
{
    if (size_ == 0 || path.empty()) return;
    // Dropping an equal path first makes a second Add move the entry up: with a, b in the list,
    // adding b gives b, a. The comparison is exact, so paths differing only in case are separate
    // entries.
    entries_.erase(std::remove(entries_.begin(), entries_.end(), path), entries_.end());
    entries_.insert(entries_.begin(), path);
    if (static_cast<int>(entries_.size()) > size_) entries_.resize(static_cast<std::size_t>(size_));
}

void CRecentFileList::Remove(int index)
{
    if (index >= 0 && index < static_cast<int>(entries_.size())) entries_.erase(entries_.begin() + index);
}

void CRecentFileList::ReadList()
{
    entries_.clear();
    lwp::HKEY key = nullptr;
    if (lwp::RegOpenKeyEx(lwp::RegRootCurrentUser(), (key_ + kSubkey).c_str(), 0, lwp::KEY_READ, &key) != lwp::ERROR_SUCCESS) return;
    for (int i = 0; i < size_; ++i) {
        std::uint32_t type = 0, size = 0;
        const std::string name = ValueName(i);
        // With no buffer this call only asks for the type and the byte count. A missing value is
        // skipped, not taken as the end, so "File1" and "File3" alone still give two entries.
        if (lwp::RegQueryValueEx(key, name.c_str(), &type, nullptr, &size) != lwp::ERROR_SUCCESS || type != lwp::REG_SZ || size == 0)
            continue;
        std::string value(size, '\0');
        if (lwp::RegQueryValueEx(key, name.c_str(), &type, reinterpret_cast<std::uint8_t*>(value.data()), &size) != lwp::ERROR_SUCCESS)
            continue;
        // WriteList stores the terminating zero too, so it is stripped here; otherwise the text
        // would not equal the same path given to Add.
        value.resize(std::min<std::size_t>(size, value.size()));
        while (!value.empty() && value.back() == '\0') value.pop_back();
        // A value written twice by hand is listed once.
        if (!value.empty() && std::find(entries_.begin(), entries_.end(), value) == entries_.end()) entries_.push_back(value);
    }
    lwp::RegCloseKey(key);
}

bool CRecentFileList::WriteList() const
{
    lwp::HKEY key = nullptr;
    std::uint32_t disposition = 0;
    if (lwp::RegCreateKeyEx(lwp::RegRootCurrentUser(), (key_ + kSubkey).c_str(), lwp::REG_OPTION_NON_VOLATILE, lwp::KEY_ALL_ACCESS, &key,
                            &disposition) != lwp::ERROR_SUCCESS)
        return false;
    bool ok = true;
    for (int i = 0; i < size_; ++i) {
        const std::string name = ValueName(i);
        if (i < static_cast<int>(entries_.size())) {
            const std::string& path = entries_[static_cast<std::size_t>(i)];
            // The call stands left of && so that it runs even after an earlier value has failed.
            ok = lwp::RegSetValueEx(key, name.c_str(), lwp::REG_SZ, reinterpret_cast<const std::uint8_t*>(path.c_str()),
                                    static_cast<std::uint32_t>(path.size() + 1)) == lwp::ERROR_SUCCESS &&
                 ok;
        } else {
            // Removes what a longer list left behind, so that a removed file does not return at
            // the next read. The result is ignored, since the value may never have existed.
            lwp::RegDeleteValue(key, name.c_str());
        }
    }
    lwp::RegCloseKey(key);
    return ok;
}

std::string CRecentFileList::MenuText(int index) const
{
    if (index < 0 || index >= static_cast<int>(entries_.size())) return std::string();
    std::string text = "&" + std::to_string(index + 1) + " ";
    for (char c : entries_[static_cast<std::size_t>(index)]) {
        // A single "&" would mark an access key in a menu, so one in the path is doubled.
        if (c == '&') text += '&';
        text += c;
    }
    return text;
}

}  // namespace afx
