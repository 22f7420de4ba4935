// RegistryStore: settings values as registry string values.
#include "settings/RegistryStore.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "TextConvert.h"
#include "lumenreg/LumenReg.h"
#include "platform/fs/FileSystem.h"

using lwp::ErrorCode;
using lwp::HKEY;

namespace {

// Closes a key opened below a root when it goes out of scope.
class KeyCloser {
public:
    explicit KeyCloser(HKEY key = nullptr) : key_(key) {}
    ~KeyCloser() { Close(); }
    KeyCloser(const KeyCloser&) = delete;
    KeyCloser& operator=(const KeyCloser&) = delete;
    // The address goes straight to an open or create call, which overwrites the stored key without
    // closing it, so it is used only while this object holds none.
    HKEY* Out() { return &key_; }
    HKEY Get() const { return key_; }
    // Hands the key to the caller, who must close it from then on; the destructor then finds null
    // and does nothing.
    HKEY Release()
    {
        HKEY key = key_;
        key_ = nullptr;
        return key;
    }
    // Clearing the member makes a second call harmless, so an explicit Close followed by the
    // destructor closes once. With no key held the answer is success.
    ErrorCode Close()
    {
        ErrorCode result = lwp::ERROR_SUCCESS;
        if (key_) result = lwp::RegCloseKey(key_);
        key_ = nullptr;
        return result;
    }

private:
    HKEY key_;
};

// The value name of a key: its key name with its instance suffix.
TextString ValueName(const IniKey& key)
{
    TextString name;
    key.KeyName(name);
    // Tested before the suffix is added: a key with instance 3 but no name would otherwise give
    // ".0003". Callers take the empty result to mean that no value is addressed.
    if (name.IsEmpty()) return name;
    name.Append(IniKey::InstanceSuffix(key.Instance(IniKey::kKey)));
    return name;
}

// Opens path in the first root of the list where that succeeds.
HKEY OpenInFirstRoot(const std::vector<HKEY>& roots, const TextString& path, std::uint32_t access)
{
    // The order of the list is the order of precedence. The caller owns the key that comes back;
    // null also covers an empty list.
    for (HKEY root : roots) {
        HKEY key = nullptr;
        if (lwp::RegOpenKeyEx(root, path.c_str(), 0, access, &key) == lwp::ERROR_SUCCESS) return key;
    }
    return nullptr;
}

// Reads data with a buffer that starts at 512 bytes and grows while the
// registry asks for more; the text runs to the first zero byte or the end
// of the data. fetch(data, size) performs one query.
template <typename Fetch> bool ReadGrowing(Fetch fetch, TextString& out, std::uint32_t* type = nullptr)
{
    std::vector<std::uint8_t> buffer(512);
    // The size is set anew in each round because the query overwrites it with the size it found.
    // The limit ends the loop should the value keep outgrowing the buffer.
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::uint32_t size = static_cast<std::uint32_t>(buffer.size());
        std::uint32_t valueType = 0;
        const ErrorCode result = fetch(&valueType, buffer.data(), &size);
        // A retry makes sense only when the registry names a larger size; otherwise the same error
        // falls through to the failure below.
        if (result == lwp::ERROR_MORE_DATA && size > buffer.size()) {
            buffer.resize(size);
            continue;
        }
        if (result != lwp::ERROR_SUCCESS || size == 0) return false;
        if (size > buffer.size()) size = static_cast<std::uint32_t>(buffer.size());
        // Four bytes "abc" plus zero give length 3; three bytes without a zero also give 3. A
        // value that is a single zero byte succeeds with an empty text, while one without data was
        // refused above.
        const void* zero = std::memchr(buffer.data(), 0, size);
        const std::uint32_t length = zero ? static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(zero) - buffer.data()) : size;
        out = TextString(reinterpret_cast<const char*>(buffer.data()), static_cast<int>(length));
        if (type) *type = valueType;
        return true;
    }
    return false;
}

// Copies every value of one open key into another; true when all copies
// succeeded.
bool CopyValues(HKEY from, HKEY to)
{
    // Each value takes two queries, the first for the size of its data and the second for the data
    // itself. Running out of items is the only successful end; after an error, the values already
    // copied stay in the target.
    for (std::uint32_t index = 0;; ++index) {
        char name[256];
        std::uint32_t nameLength = sizeof(name);
        std::uint32_t type = 0;
        std::uint32_t size = 0;
        ErrorCode result = lwp::RegEnumValue(from, index, name, &nameLength, &type, nullptr, &size);
        if (result == lwp::ERROR_NO_MORE_ITEMS) return true;
        if (result != lwp::ERROR_SUCCESS) return false;
        std::vector<std::uint8_t> data(size);
        // The first query replaced the buffer size with the length of the name, so it must be
        // restored before the second one.
        nameLength = sizeof(name);
        result = lwp::RegEnumValue(from, index, name, &nameLength, &type, data.data(), &size);
        if (result != lwp::ERROR_SUCCESS) return false;
        if (lwp::RegSetValueEx(to, name, type, data.data(), size) != lwp::ERROR_SUCCESS) return false;
    }
}

// The path that the registry tools library should open for a file.
std::string NativeFilePath(const FileSpec& file)
{
    const std::string text = file.GetText().str();
    // When no native form is found, the text of the file name is used unchanged.
    std::optional<std::string> native = lwp::ToNativePath(text);
    return native ? *native : text;
}

}  // namespace

RegistryStore::RegistryStore(const TextString& basePath) : basePath_(basePath)
{
    // A path given by the caller is kept as it stands; only an empty one asks the registry tools.
    if (!basePath_.IsEmpty()) return;
    std::vector<char> buffer(256);
    std::uint32_t length = static_cast<std::uint32_t>(buffer.size());
    int result = LWXGetRegistryPath(buffer.data(), &length, 0, 2);
    // Result 1 with a larger length is taken as a buffer too small, and the call is repeated once
    // with the size it named.
    if (result == 1 && length > buffer.size()) {
        buffer.resize(length);
        length = static_cast<std::uint32_t>(buffer.size());
        result = LWXGetRegistryPath(buffer.data(), &length, 0, 2);
    }
    // On any other result the base path stays empty, and SectionPath then places sections directly
    // below the root.
    if (result == 0) basePath_ = TextString::CutText(buffer.data(), static_cast<int>(buffer.size()));
}

RegistryStore::~RegistryStore() = default;

std::vector<HKEY> RegistryStore::HiveRoots(int hiveCode)
{
    std::vector<HKEY> roots;
    unsigned code = static_cast<unsigned>(hiveCode);
    // Code 6 is binary 0110: the low pair 10 gives the user, the next pair 01 the machine, and the
    // following 00 ends the list. Code 9, binary 1001, gives the same two in the opposite order.
    // Sixteen pairs cover 32 bits.
    for (int i = 0; i < 16; ++i, code >>= 2) {
        const unsigned choice = code & 3u;
        if (choice == 1) roots.push_back(lwp::RegRootLocalMachine());
        else if (choice == 2) roots.push_back(lwp::RegRootCurrentUser());
        else break;
    }
    return roots;
}

TextString RegistryStore::SectionPath(const TextString& sectionName) const
{
    if (basePath_.IsEmpty()) return sectionName;
    TextString path = basePath_;
    path.AppendChar('\\');
    path.Append(sectionName);
    return path;
}

bool RegistryStore::KeyPath(const IniKey& key, TextString& out, bool sectionOnly) const
{
    if (!key.HasSection()) return false;
    TextString section;
    key.SectionName(section);
    // An id whose string is missing names no registry key.
    if (section.IsEmpty()) return false;
    // The suffix belongs to the registry key's own name: section "A" with instance 3 and key "B"
    // with instance 2 become "A.0003" and "B.0002" below the base path.
    section.Append(IniKey::InstanceSuffix(key.Instance(IniKey::kSection)));
    out = SectionPath(section);
    if (!sectionOnly) {
        const TextString value = ValueName(key);
        if (!value.IsEmpty()) {
            out.AppendChar('\\');
            out.Append(value);
        }
    }
    return true;
}

void RegistryStore::ParseEntryPath(const TextString& path, IniKey& out) const
{
    out.Clear();
    TextString rest = path;
    // The length test comes first so that the index after it is in range. Requiring the backslash
    // there keeps a base path "Ab" from matching "Abc\X". A path without the prefix is parsed from
    // its beginning.
    if (!basePath_.IsEmpty() && path.GetLength() > basePath_.GetLength() && path[basePath_.GetLength()] == '\\' &&
        path.Left(basePath_.GetLength()).CompareNoCase(basePath_.c_str()) == 0)
        rest = path.Mid(basePath_.GetLength() + 1);
    // Only the first backslash separates section and value name; later ones stay in the value
    // name. Without one, the whole rest is the section and the key stays empty.
    const int split = rest.Find('\\');
    const TextString parts[2] = {split < 0 ? rest : rest.Left(split), split < 0 ? TextString() : rest.Mid(split + 1)};
    // The index doubles as the part number of SetPart: 0 is the section, 1 the key.
    for (int part = 0; part < 2; ++part) {
        const TextString& text = parts[part];
        // An instance is a point followed by (at least) four characters;
        // readers take exactly four.
        const int point = text.ReverseFind('.');
        // "Ab.0003" has its point at 2 and length 7, so 7 - 2 - 1 = 4 characters follow: the name
        // is "Ab" and the instance 3. "Ab.x" has one character after the point and stays whole as
        // a name.
        if (point >= 0 && text.GetLength() - point - 1 >= 4) {
            const int instance = TextToInt(text.MidCount(point + 1, 4).c_str());
            out.SetPart(part, text.Left(point).c_str(), instance);
        } else {
            out.SetPart(part, text.c_str(), IniKey::kNone);
        }
    }
}

bool RegistryStore::RegistryReadValue(const IniKey& key, TextString& out, int hiveCode) const
{
    TextString path;
    if (!KeyPath(key, path, true)) return false;
    // Only the first root that has the section counts: a user's section
    // without the value hides the machine's value.
    KeyCloser open(OpenInFirstRoot(HiveRoots(hiveCode), path, lwp::KEY_READ));
    if (!open.Get()) return false;
    const TextString name = ValueName(key);
    if (name.IsEmpty()) return false;
    // No type is asked for, so a value of any registry type is read as text.
    return ReadGrowing([&](std::uint32_t* type, std::uint8_t* data,
                           std::uint32_t* size) { return lwp::RegQueryValueEx(open.Get(), name.c_str(), type, data, size); },
                       out);
}

bool RegistryStore::RegistryWriteValues(const IniKey& key, const TextString& text, int hiveCode) const
{
    TextString path;
    if (!KeyPath(key, path, true)) return false;
    const TextString name = ValueName(key);
    if (name.IsEmpty()) return false;
    // The byte count with the zero is kept in 16 bits: a longer text would
    // be stored cut, so it is refused.
    if (text.GetLength() > kMaxValueLength) return false;

    const std::vector<HKEY> roots = HiveRoots(hiveCode);
    // The creation below takes the first root of the list, so there must be one.
    if (roots.empty()) return false;
    // The value goes to the first root where the section already opens for writing. With code 6
    // that can be the machine's section when the user has none; a section is created only when no
    // root opens.
    KeyCloser open(OpenInFirstRoot(roots, path, lwp::KEY_WRITE));
    if (!open.Get()) {
        const HKEY root = roots.front();
        std::uint32_t disposition = 0;
        // RegistryReadValue stops at the first root that has the section. A new user section
        // holding just this one value would therefore hide the machine's other values from a read
        // with code 6.
        if (root == lwp::RegRootCurrentUser()) {
            // A user's first value in a section that the machine holds: the
            // user's section starts as a copy of the machine's.
            KeyCloser machine;
            if (lwp::RegOpenKeyEx(lwp::RegRootLocalMachine(), path.c_str(), 0, lwp::KEY_READ, machine.Out()) == lwp::ERROR_SUCCESS) {
                // If copying fails, the key is closed again, which leaves the holder empty and
                // sends control to the plain creation below.
                if (lwp::RegCreateKeyEx(root, path.c_str(), 0, lwp::KEY_ALL_ACCESS, open.Out(), &disposition) == lwp::ERROR_SUCCESS &&
                    !CopyValues(machine.Get(), open.Get()))
                    open.Close();
            }
        }
        // Reached without a key when the first root is not the user's, the machine lacks the
        // section, or the copy did not succeed.
        if (!open.Get() && lwp::RegCreateKeyEx(root, path.c_str(), lwp::REG_OPTION_NON_VOLATILE, lwp::KEY_ALL_ACCESS, open.Out(),
                                               &disposition) != lwp::ERROR_SUCCESS)
            return false;
    }
    // The size counts the closing zero: "abc" is stored as 4 bytes, and the longest accepted text,
    // 65534 characters, as 65535, which still fits 16 bits.
    const ErrorCode set = lwp::RegSetValueEx(open.Get(), name.c_str(), lwp::REG_SZ, reinterpret_cast<const std::uint8_t*>(text.c_str()),
                                             static_cast<std::uint32_t>(text.GetLength() + 1));
    // Closed by hand because the destructor would drop the result, and a failed close must make
    // the write fail.
    const ErrorCode closed = open.Close();
    return set == lwp::ERROR_SUCCESS && closed == lwp::ERROR_SUCCESS;
}

bool RegistryStore::RegistryDeleteEntry(const IniKey& key, int hiveCode) const
{
    const std::vector<HKEY> roots = HiveRoots(hiveCode);
    if (key.HasSection()) {
        TextString path;
        KeyPath(key, path, true);
        const TextString name = ValueName(key);
        // One root at most is changed. A named value is removed from the first root whose section
        // opens for writing, a whole section from the first root where deleting its key succeeds;
        // a copy in a later root remains and becomes visible to reads.
        for (HKEY root : roots) {
            if (!name.IsEmpty()) {
                KeyCloser open;
                if (lwp::RegOpenKeyEx(root, path.c_str(), 0, lwp::KEY_WRITE, open.Out()) == lwp::ERROR_SUCCESS) {
                    lwp::RegDeleteValue(open.Get(), name.c_str());
                    break;
                }
            } else if (lwp::RegDeleteKey(root, path.c_str()) == lwp::ERROR_SUCCESS) {
                break;
            }
        }
        // The answer does not depend on whether an entry was found.
        return true;
    }
    // A key name without a section must stop here, since the code below would remove every listed
    // section.
    if (key.HasKey()) return false;
    // The whole store: every section either hive knows, removed from the
    // first root of the caller's code.
    ByteBuffer list;
    // The names are collected completely before the first deletion, so removing keys cannot
    // disturb the listing.
    ListSections(IniKey(), list, kHiveMachineThenUser);
    if (roots.empty()) return true;
    int position = 0;
    TextString section;
    while (ReadBufferText(list, position, section)) lwp::RegDeleteKey(roots.front(), SectionPath(section).c_str());
    return true;
}

bool RegistryStore::ListSections(const IniKey& key, ByteBuffer& out, int hiveCode) const
{
    out.SetLength(0);
    TextString own;
    if (key.HasSection()) {
        key.SectionName(own);
        // The start section is compared by its full registry name, suffix included, so "A.0001"
        // and "A.0002" are different starting points.
        own.Append(IniKey::InstanceSuffix(key.Instance(IniKey::kSection)));
    }
    std::vector<std::string> listed;
    bool opened = false;
    for (HKEY root : HiveRoots(hiveCode)) {
        KeyCloser base;
        if (lwp::RegOpenKeyEx(root, basePath_.c_str(), 0, lwp::KEY_READ, base.Out()) != lwp::ERROR_SUCCESS) continue;
        opened = true;
        // Set anew for each hive: every hive skips its own names up to the start section, and a
        // hive without that section contributes nothing.
        bool reached = !key.HasSection();
        // The sections as the hive had them at one moment, read at once.
        std::vector<std::string> names;
        // A hive whose names cannot be read adds no sections, but still counts as opened for the
        // result.
        if (lwp::RegReadSubkeyNames(base.Get(), names) != lwp::ERROR_SUCCESS) names.clear();
        for (const std::string& text : names) {
            // A name too long for a section's buffer ends the listing, as
            // the registry's enumeration refuses it.
            if (text.size() >= kNameBuffer) break;
            if (!reached) {
                if (text != own.view()) continue;
                reached = true;
                // With sections A, B, C and a start in B, a key without a key part lists B and C.
                // With a key part only C is listed, because OpenEnumeration opens B itself through
                // FindValueIndex.
                if (key.HasKey()) continue;
            }
            // A section present in both hives is listed once, at the place where the first hive of
            // the code had it.
            bool seen = false;
            for (const std::string& earlier : listed) seen = seen || earlier == text;
            if (seen) continue;
            listed.push_back(text);
            out.AppendTextZ(text.c_str());
        }
    }
    // The empty name that ends the list. A list without sections is thus one byte long, which
    // OpenEnumeration tests for.
    out.AppendByte(0);
    return opened;
}

bool RegistryStore::FindValueIndex(const IniKey& key, int& index, HKEY& openKey, int hiveCode) const
{
    // Null on every failure, so that the caller has a key to close only when the answer is true.
    openKey = nullptr;
    TextString path;
    if (!KeyPath(key, path, true)) return false;
    const TextString wanted = ValueName(key);
    KeyCloser open(OpenInFirstRoot(HiveRoots(hiveCode), path, lwp::KEY_READ));
    if (!open.Get()) return false;
    for (std::uint32_t i = 0;; ++i) {
        char name[kNameBuffer];
        std::uint32_t length = kNameBuffer;
        // The end of the values and a real error both end the search without a match; the key is
        // then closed on leaving.
        if (lwp::RegEnumValue(open.Get(), i, name, &length, nullptr, nullptr, nullptr) != lwp::ERROR_SUCCESS) return false;
        if (wanted == TextString(name, static_cast<int>(length))) {
            index = static_cast<int>(i);
            // Ownership passes to the caller, which keeps the key open in the enumeration handle.
            openKey = open.Release();
            return true;
        }
    }
}

RegEnumHandle* RegistryStore::OpenEnumeration(const IniKey& key, int hiveCode) const
{
    // The pointer frees the handle on each early return, but not the registry key inside it, which
    // needs its own close below.
    auto handle = std::make_unique<RegEnumHandle>();
    handle->hiveCode = hiveCode;
    handle->sectionList.Reserve(1024);
    if (!ListSections(key, handle->sectionList, hiveCode)) return nullptr;
    if (key.HasKey()) {
        // The index is that of the start value itself. NextEntry advances before it reads, so the
        // first entry it reports is the one after.
        if (!FindValueIndex(key, handle->valueIndex, handle->openKey, hiveCode)) return nullptr;
        KeyPath(key, handle->openPath, true);
        if (lwp::RegReadValues(handle->openKey, handle->values) != lwp::ERROR_SUCCESS) {
            lwp::RegCloseKey(handle->openKey);
            return nullptr;
        }
    } else {
        // Tells NextEntry to open the first listed section, which for a key with a section is that
        // section itself.
        handle->valueIndex = -1;
        if (handle->sectionList.GetLength() <= 1) return nullptr;
    }
    // The first NextEntry measures its result against the key given here.
    handle->currentKey = key;
    return handle.release();
}

bool RegistryStore::IsValidHandle(const RegEnumHandle* handle) const { return handle && handle->mark == RegEnumHandle::kMark; }

int RegistryStore::NextEntry(RegEnumHandle* handle) const
{
    if (!IsValidHandle(handle)) return kEntryFailed;
    char name[kAdvanceNameBuffer];
    std::uint32_t type = 0;
    for (;;) {
        if (handle->valueIndex == -1) {
            int position = static_cast<int>(handle->listPosition);
            TextString section;
            if (!ReadBufferText(handle->sectionList, position, section)) return kEntryEnd;
            // Saved only after a name was read, so a call after the end reports the end again. As
            // it is saved before the section is opened, a call after a failed opening goes on with
            // the next section.
            handle->listPosition = static_cast<std::uint32_t>(position);
            handle->openPath = SectionPath(section);
            // A section found in both hives is walked only in the first root of the code that
            // opens it, in line with how RegistryReadValue chooses.
            handle->openKey = OpenInFirstRoot(HiveRoots(handle->hiveCode), handle->openPath, lwp::KEY_READ);
            if (!handle->openKey) return kEntryFailed;
            // The section's values are read at once: the enumeration walks
            // the key as it was then and asks the hive file once.
            if (lwp::RegReadValues(handle->openKey, handle->values) != lwp::ERROR_SUCCESS) handle->values.clear();
        }
        // Turns -1 into 0 for a section just opened, and otherwise steps past the entry reached
        // last.
        ++handle->valueIndex;
        const auto index = static_cast<std::size_t>(handle->valueIndex);
        // A name too long for the entry's buffer ends the section, as the
        // registry's enumeration refuses it.
        if (index < handle->values.size() && handle->values[index].name.size() < kAdvanceNameBuffer) {
            std::memcpy(name, handle->values[index].name.c_str(), handle->values[index].name.size() + 1);
            type = handle->values[index].type;
            break;
        }
        // The section is used up: with the index back at -1 the loop opens the next one, so
        // sections without values pass without being reported.
        lwp::RegCloseKey(handle->openKey);
        handle->openKey = nullptr;
        handle->valueIndex = -1;
        handle->values.clear();
    }
    // The entry is turned into a path and parsed back, which yields names and instances with ids
    // 0. Compare can still match it with a start key given by ids, through the text of those ids.
    TextString path = handle->openPath;
    path.AppendChar('\\');
    path.AppendText(name);
    IniKey reached;
    ParseEntryPath(path, reached);

    int result = 0;
    // The most significant difference decides: going from "A.0001" to "A.0002" gives 2 even when
    // the key names differ too. A difference in the field index alone counts as none. If the
    // enumeration began without a section, there is nothing to compare and the first entry answers
    // 0.
    if (handle->currentKey.HasSection()) {
        const int bits = reached.Compare(handle->currentKey);
        if (bits & IniKey::kDiffersSection) result = 3;
        else if (bits & IniKey::kDiffersSectionInstance) result = 2;
        else if (bits & IniKey::kDiffersKey) result = 1;
        else if (bits & IniKey::kDiffersKeyInstance) result = 0;
        else result = static_cast<int>(type);
    }
    handle->currentKey = reached;
    return result;
}

bool RegistryStore::EntryValue(const RegEnumHandle* handle, TextString& out) const
{
    // An index of -1 means that no entry is current. After opening with a key part the start value
    // is current at once, so its text can be had before the first NextEntry.
    if (!IsValidHandle(handle) || handle->valueIndex == -1 || !handle->openKey) return false;
    const auto index = static_cast<std::size_t>(handle->valueIndex);
    if (index >= handle->values.size() || handle->values[index].name.size() >= kNameBuffer) return false;
    // The text runs to the first zero byte or the end of the data.
    const std::vector<std::uint8_t>& data = handle->values[index].data;
    const auto zero = std::find(data.begin(), data.end(), std::uint8_t{0});
    // Covers both data without bytes and data that begins with a zero: an empty text is reported
    // as no value here.
    if (zero == data.begin()) return false;
    out = TextString(reinterpret_cast<const char*>(data.data()), static_cast<int>(zero - data.begin()));
    return true;
}

void RegistryStore::EntryKey(const RegEnumHandle* handle, IniKey& out) const
{
    // For a bad handle the caller's key is left as it was.
    if (IsValidHandle(handle)) out = handle->currentKey;
}

void RegistryStore::CloseEnumeration(RegEnumHandle* handle) const
{
    if (!IsValidHandle(handle)) return;
    // Between sections and at the end the key is already closed and null, so only an enumeration
    // stopped inside a section has one to close.
    if (handle->openKey) lwp::RegCloseKey(handle->openKey);
    handle->mark = 0;
    delete handle;
}

int RegistryStore::WriteRegFile(const FileSpec& file, bool useDefaultFilter) const
{
    if (useDefaultFilter) LWXSetDefaultRegistryFilter();
    const std::string path = NativeFilePath(file);
    const int result = LWXWriteRegFile(path.c_str(), basePath_.c_str(), basePath_.IsEmpty() ? 1 : 0, 2);
    // The filter is cleared after the call whether or not it was set here, so it does not carry
    // over to later operations.
    LWXSetRegistryFilter(nullptr);
    return result;
}

int RegistryStore::LoadRegFile(const FileSpec& file, bool useDefaultFilter) const
{
    if (useDefaultFilter) LWXSetDefaultRegistryFilter();
    const std::string path = NativeFilePath(file);
    const int result = LWXLoadRegFile(path.c_str());
    // As in WriteRegFile, no filter remains set, whatever the result of loading.
    LWXSetRegistryFilter(nullptr);
    return result;
}

int RegistryStore::CheckRegFile(const FileSpec& file) const
{
    const std::string path = NativeFilePath(file);
    return LWXCheckRegFile(path.c_str());
}

void RegistryStore::ErrorText(TextString& out, int code) const
{
    std::vector<char> buffer(256);
    std::uint32_t length = static_cast<std::uint32_t>(buffer.size());
    bool copied = LWXRegErrorString(code, buffer.data(), &length) != 0;
    // A second try follows when the first failed or when the reported length leaves no room in 256
    // bytes; the extra byte is for the closing zero. If that fails too, the text is emptied.
    if (!copied || length >= 256) {
        buffer.resize(length + 1);
        length = static_cast<std::uint32_t>(buffer.size());
        copied = LWXRegErrorString(code, buffer.data(), &length) != 0;
    }
    if (copied) out = TextString::CutText(buffer.data(), static_cast<int>(buffer.size()));
    else out.Empty();
}
