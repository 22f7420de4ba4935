/*
 * Moves registry entries between three forms: the arguments of a caller, the lines of a registry
 * file, and keys or values in the registry. In between, an entry holds its key path in parts
 * (root, company path, product, version, subkey) and its data as the bytes to be stored, zero ends
 * of texts included. ParseKeyPath and SetEntryData, or ParseFileLine, fill an entry;
 * FormatFileText and WriteToRegistry read it. ParseFileLine keeps its state in the entry: a value
 * line belongs to the key that an earlier key line left there. CompareWithProduct and LiesUnder
 * place an entry by its path parts.
 */
#include "RegistryEntry.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/registry/RegText.h"

namespace {

// Folds the ASCII letters alone, whatever the locale; bytes from 0x80 up must match exactly.
bool EqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const unsigned char x = static_cast<unsigned char>(a[i]);
        const unsigned char y = static_cast<unsigned char>(b[i]);
        if (x == y) continue;
        const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
        if (lower(x) != lower(y)) return false;
    }
    return true;
}

// The components of a key path. Empty components are dropped, as the
// registry itself drops them, so that what a test on the path sees is the
// key that the registry will open.
std::vector<std::string> SplitKeyPath(std::string_view path)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('\\', start);
        if (end == std::string_view::npos) end = path.size();
        if (end > start) parts.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

std::string JoinKeyPath(const std::vector<std::string>& parts, std::size_t from, std::size_t to)
{
    std::string path;
    for (std::size_t i = from; i < to; ++i) {
        if (i > from) path += '\\';
        path += parts[i];
    }
    return path;
}

bool IsOctal(char c) { return c >= '0' && c <= '7'; }

// Text data written with escapes: a backslash and one to three octal digits
// give that character, a backslash and another character that character,
// and two double quotes one.
std::string Unescape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A backslash that is the last character fails this test and the ones below, so it is
        // dropped.
        if (c == '\\' && i + 1 < text.size()) {
            if (IsOctal(text[i + 1])) {
                int value = 0;
                std::size_t n = 0;
                // Stops after three digits, so that a digit may follow an escape: "\1012" gives
                // 1*64 + 0*8 + 1 = 65, an "A", and then "2".
                while (n < 3 && i + 1 < text.size() && IsOctal(text[i + 1])) {
                    value = value * 8 + (text[i + 1] - '0');
                    ++i;
                    ++n;
                }
                // Three digits reach up to 511; the mask keeps the low eight bits, so "\501" gives
                // 321 - 256 = 65.
                out += static_cast<char>(value & 0xFF);
            } else {
                out += text[++i];
            }
        } else if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
            out += '"';
            ++i;
        } else if (c != '\\') {
            out += c;
        }
    }
    return out;
}

// The number at the start of a version text, from its first sign or digit.
long long LeadingNumber(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && !(text[i] == '-' || text[i] == '+' || (text[i] >= '0' && text[i] <= '9'))) ++i;
    // strtoll needs a zero-terminated text, which a view does not promise, hence the copy. A text
    // without digits gives 0, and "v5.50" gives 5.
    const std::string rest(text.substr(i));
    return std::strtoll(rest.c_str(), nullptr, 10);
}

int CompareNumbers(long long file, long long product)
{
    if (file > product) return LWX_ERR_NEWER_VERSION;
    if (file < product) return LWX_ERR_OLDER_VERSION;
    return LWX_OK;
}

}  // namespace

std::string ProductVersionText(bool longForm)
{
    char text[64];
    if (longForm) std::snprintf(text, sizeof text, "%d.%02d Build %d", kProductVersionMajor, kProductVersionMinor, kProductVersionBuild);
    else std::snprintf(text, sizeof text, "%d.%02d", kProductVersionMajor, kProductVersionMinor);
    return text;
}

std::string ProductPath() { return std::string(kProductCompanyPath) + "\\" + kProductName + "\\" + ProductVersionText(); }

const RegistryEntry& ProductEntry()
{
    // A function static is built on the first call, even when several threads make it at once, and
    // the reference stays valid until the program ends.
    static const RegistryEntry entry = [] {
        RegistryEntry e;
        e.kind = LWX_KIND_KEY;
        e.rootIndex = LWX_ROOT_CURRENT_USER;
        e.companyPath = kProductCompanyPath;
        e.product = kProductName;
        e.version = ProductVersionText();
        return e;
    }();
    return entry;
}

const char* RootName(int rootIndex)
{
    switch (rootIndex) {
    case LWX_ROOT_LOCAL_MACHINE: return "HKEY_LOCAL_MACHINE";
    case LWX_ROOT_CURRENT_USER: return "HKEY_CURRENT_USER";
    default: return "";
    }
}

lwp::HKEY RootHandle(int rootIndex)
{
    switch (rootIndex) {
    case LWX_ROOT_LOCAL_MACHINE: return lwp::RegRootLocalMachine();
    case LWX_ROOT_CURRENT_USER: return lwp::RegRootCurrentUser();
    default: return nullptr;
    }
}

int CopyToCallerBuffer(std::string_view text, char* buffer, std::uint32_t* length)
{
    if (!length) return LWX_ERR_NO_BUFFER_SIZE;
    // The size counts the zero end, so "abc" needs 4. The cap keeps the cast from wrapping for
    // huge texts, and the last test of the next line then refuses them.
    const std::uint32_t needed = static_cast<std::uint32_t>(std::min<std::size_t>(text.size() + 1, UINT32_MAX));
    // The caller's size must be read here, before it is overwritten. A null buffer never fits, so
    // passing one is a way to ask for the size.
    const bool fits = buffer && *length >= needed && needed == text.size() + 1;
    *length = needed;
    if (!fits) return LWX_ERR_BUFFER_TOO_SMALL;
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    return LWX_OK;
}

std::uint32_t KindToRegType(int kind)
{
    // The kind is the index, so the order here must follow the numbers of the kinds. Two kinds
    // share REG_SZ, for which RegTypeToKind can give back only the string kind.
    static const std::uint32_t kTypes[] = {lwp::REG_NONE,     lwp::REG_NONE,   lwp::REG_SZ,           lwp::REG_SZ,
                                           lwp::REG_NONE,     lwp::REG_BINARY, lwp::REG_DWORD,        lwp::REG_EXPAND_SZ,
                                           lwp::REG_MULTI_SZ, lwp::REG_LINK,   lwp::REG_RESOURCE_LIST};
    if (kind >= 0 && kind <= LWX_KIND_RESOURCE_LIST) return kTypes[kind];
    return static_cast<std::uint32_t>(kind);
}

int RegTypeToKind(std::uint32_t type)
{
    switch (type) {
    case lwp::REG_NONE: return LWX_KIND_NONE;
    case lwp::REG_SZ: return LWX_KIND_STRING;
    case lwp::REG_EXPAND_SZ: return LWX_KIND_EXPAND_STRING;
    case lwp::REG_BINARY: return LWX_KIND_BINARY;
    case lwp::REG_DWORD: return LWX_KIND_DWORD;
    case lwp::REG_LINK: return LWX_KIND_LINK;
    case lwp::REG_MULTI_SZ: return LWX_KIND_MULTI_STRING;
    case lwp::REG_RESOURCE_LIST: return LWX_KIND_RESOURCE_LIST;
    default: return static_cast<int>(type);
    }
}

int MapRegistryError(lwp::ErrorCode error, bool valueOperation)
{
    switch (error) {
    case lwp::ERROR_SUCCESS: return LWX_OK;
    case lwp::ERROR_BADKEY: return valueOperation ? LWX_ERR_VALUE_NOT_FOUND : LWX_ERR_KEY_NOT_FOUND;
    case lwp::ERROR_CANTOPEN:
    case lwp::ERROR_CANTREAD:
    case lwp::ERROR_CANTWRITE: return LWX_ERR_ACCESS_DENIED;
    default: return LWX_ERR_UNKNOWN;
    }
}

void ParseKeyPath(RegistryEntry& entry, const char* path, bool underProduct, int rootIndex)
{
    // The given root is just the default: a full path that starts with a root name replaces it
    // below.
    entry.rootIndex = rootIndex;
    if (!path || !*path) {
        entry.companyPath.clear();
        entry.product.clear();
        entry.version.clear();
        entry.subkey.clear();
        return;
    }
    const std::vector<std::string> parts = SplitKeyPath(path);
    if (underProduct) {
        const RegistryEntry& product = ProductEntry();
        entry.companyPath = product.companyPath;
        entry.product = product.product;
        entry.version = product.version;
        entry.subkey = JoinKeyPath(parts, 0, parts.size());
        return;
    }
    std::size_t i = 0;
    if (!parts.empty()) {
        if (EqualNoCase(parts[0], "HKEY_LOCAL_MACHINE")) {
            entry.rootIndex = LWX_ROOT_LOCAL_MACHINE;
            i = 1;
        } else if (EqualNoCase(parts[0], "HKEY_CURRENT_USER")) {
            entry.rootIndex = LWX_ROOT_CURRENT_USER;
            i = 1;
        }
    }
    while (i < parts.size() && !EqualNoCase(parts[i], "Software")) ++i;
    // Take a path of root, "Software", company, product, version, "Fonts" and "A", with indexes 0
    // to 6. companyStart is 1 and the company is found at 2, so companyPath joins 1 and 2, product
    // is 3, version is 4 and the subkey is "Fonts\A". Parts between "Software" and the company
    // would stay in companyPath.
    const std::size_t companyStart = i;
    while (i < parts.size() && !EqualNoCase(parts[i], "Korvane Software")) ++i;
    // A path that ends early leaves the fields not reached as they were. An entry used before must
    // have them cleared first, as ParseFileLine does.
    if (i >= parts.size()) return;
    entry.companyPath = JoinKeyPath(parts, companyStart, i + 1);
    if (++i >= parts.size()) return;
    entry.product = parts[i];
    if (++i >= parts.size()) return;
    entry.version = parts[i];
    entry.subkey = JoinKeyPath(parts, i + 1, parts.size());
}

int SetEntryData(RegistryEntry& entry, int kind, const void* data, std::uint32_t length, bool unescape)
{
    // Kind and data change before the checks, so after an error the entry has the new kind and no
    // data.
    entry.kind = kind;
    entry.data.clear();
    const char* text = static_cast<const char*>(data);
    switch (kind) {
    case LWX_KIND_KEY: return LWX_OK;
    case LWX_KIND_DECIMAL: {
        if (!data || length < sizeof(std::int32_t)) return LWX_ERR_DATA_NOT_SUPPLIED;
        std::int32_t value;
        // Copied bytewise, as the caller's pointer need not be aligned for an integer. The value
        // -7 becomes "-7" and a zero, three bytes.
        std::memcpy(&value, data, sizeof value);
        const std::string digits = std::to_string(value);
        entry.data.assign(digits.begin(), digits.end());
        entry.data.push_back(0);
        return LWX_OK;
    }
    case LWX_KIND_STRING: {
        if (!data && length) return LWX_ERR_DATA_NOT_SUPPLIED;
        std::string value;
        // Length 0 means a zero-terminated text; otherwise the text ends at its first zero or at
        // length, whichever comes first.
        if (text) value.assign(text, length ? strnlen(text, length) : std::strlen(text));
        if (unescape) value = Unescape(value);
        entry.data.assign(value.begin(), value.end());
        entry.data.push_back(0);
        return LWX_OK;
    }
    case LWX_KIND_MULTI_STRING: {
        if (!data && length) return LWX_ERR_DATA_NOT_SUPPLIED;
        // The strings up to the empty one that ends the list (or up to the
        // given length).
        std::vector<std::string> strings;
        if (text && length) {
            std::size_t start = 0;
            while (start < length) {
                // The bound keeps a last string without zero end within length. For "a", "bc" and
                // the closing zero, six bytes in all, start goes 0, 2, 5, where n is 0.
                const std::size_t n = strnlen(text + start, length - start);
                if (n == 0) break;
                strings.emplace_back(text + start, n);
                start += n + 1;
            }
        } else if (text) {
            // Without a length the list has to end with an empty string, as nothing else stops the
            // walk.
            for (const char* p = text; *p; p += std::strlen(p) + 1) strings.emplace_back(p);
        }
        for (std::string& s : strings) {
            if (unescape) s = Unescape(s);
            entry.data.insert(entry.data.end(), s.begin(), s.end());
            entry.data.push_back(0);
        }
        entry.data.push_back(0);
        // The zero above closes the list: "a" and "bc" take 2 + 3 + 1 = 6 bytes. An empty list
        // gets this second zero, so that it is two zero bytes.
        if (strings.empty()) entry.data.push_back(0);
        return LWX_OK;
    }
    default:
        if (!data && length) return LWX_ERR_DATA_NOT_SUPPLIED;
        if (data) entry.data.assign(static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + length);
        return LWX_OK;
    }
}

int BuildEntry(RegistryEntry& entry, const char* keyPath, bool underProduct, int rootIndex, const char* valueName, const void* data,
               std::uint32_t length, int kind, bool unescape)
{
    ParseKeyPath(entry, keyPath, underProduct, rootIndex);
    // The registry uses the empty name for a key's default value, so a null name selects that one.
    entry.valueName = valueName ? valueName : "";
    return SetEntryData(entry, kind, data, length, unescape);
}

int FormatFileText(const RegistryEntry& entry, std::string& text)
{
    text.clear();
    if (entry.kind == LWX_KIND_KEY) {
        const std::string path = entry.FullKeyPath();
        if (path.empty()) return LWX_ERR_DATA_NOT_AVAILABLE;
        text = std::string("[") + RootName(entry.rootIndex) + "\\" + path + "]";
        return LWX_OK;
    }
    if (entry.kind == LWX_KIND_NO_VALUE) return LWX_OK;
    std::string line = lwp::regtext::NamePart(entry.valueName);
    switch (entry.kind) {
    case LWX_KIND_DECIMAL:
    case LWX_KIND_STRING: {
        const char* bytes = reinterpret_cast<const char*>(entry.data.data());
        // The length stops before the stored zero end, which would otherwise land inside the
        // quotes. Empty data may have a null pointer, so strnlen is not called for it.
        const std::size_t length = entry.data.empty() ? 0 : strnlen(bytes, entry.data.size());
        line += lwp::regtext::Quoted(std::string_view(bytes, length));
        break;
    }
    case LWX_KIND_DWORD: line += lwp::regtext::DwordData(entry.data); break;
    default: lwp::regtext::AppendHexData(line, KindToRegType(entry.kind), entry.data, line.size()); break;
    }
    text = std::move(line);
    return LWX_OK;
}

int ParseFileLine(RegistryEntry& entry, std::string_view line)
{
    std::string keyPath;
    lwp::regtext::ValueLine value;
    switch (lwp::regtext::ParseLine(line, keyPath, value)) {
    case lwp::regtext::LineKind::kKey:
        // A key line names its key in full: nothing of the key before it
        // stays with it.
        entry.companyPath.clear();
        entry.product.clear();
        entry.version.clear();
        entry.subkey.clear();
        ParseKeyPath(entry, keyPath.c_str(), false, LWX_ROOT_CURRENT_USER);
        entry.kind = LWX_KIND_KEY;
        entry.valueName.clear();
        entry.data.clear();
        return LWX_OK;
    case lwp::regtext::LineKind::kValue:
        // Root and key path are left alone, so that the value stays with the current key.
        entry.kind = RegTypeToKind(value.type);
        entry.valueName = std::move(value.name);
        entry.data = std::move(value.data);
        return LWX_OK;
    // The entry is not touched here, so the caller can join the next line to this one and parse
    // again.
    case lwp::regtext::LineKind::kContinues: return kParseContinues;
    case lwp::regtext::LineKind::kBadKey: return kParseBadKey;
    case lwp::regtext::LineKind::kBad: break;
    }
    return LWX_ERR_BAD_FORMAT;
}

int WriteToRegistry(const RegistryEntry& entry)
{
    const bool isValue = entry.kind != LWX_KIND_KEY;
    lwp::HKEY root = RootHandle(entry.rootIndex);
    const std::string path = entry.FullKeyPath();
    // Nothing is ever written at a hive's root: an entry whose path names no
    // key has no place in the registry.
    if (!root || path.empty()) return LWX_ERR_KEY_NOT_FOUND;
    lwp::HKEY key = nullptr;
    lwp::ErrorCode error = lwp::RegOpenKeyEx(root, path.c_str(), 0, lwp::KEY_ALL_ACCESS, &key);
    if (error != lwp::ERROR_SUCCESS) {
        std::uint32_t disposition = 0;
        // Any failure to open leads to an attempt to create, and the error of that attempt is the
        // one reported.
        error = lwp::RegCreateKeyEx(root, path.c_str(), lwp::REG_OPTION_NON_VOLATILE, lwp::KEY_ALL_ACCESS, &key, &disposition);
    }
    if (error != lwp::ERROR_SUCCESS) return MapRegistryError(error, isValue);
    if (isValue)
        error = lwp::RegSetValueEx(key, entry.valueName.c_str(), KindToRegType(entry.kind),
                                   entry.data.empty() ? nullptr : entry.data.data(), static_cast<std::uint32_t>(entry.data.size()));
    // Closed before the result is mapped, so that a failed set does not leak the handle. For a key
    // entry, opening or creating the key was the whole work.
    lwp::RegCloseKey(key);
    return MapRegistryError(error, isValue);
}

int CompareWithProduct(const RegistryEntry& entry, const RegistryEntry& product)
{
    if (entry.rootIndex == LWX_ROOT_NONE || entry.companyPath.empty() || entry.product.empty() || entry.version.empty())
        return LWX_ERR_KEY_NOT_FOUND;
    if (entry.companyPath != product.companyPath) return LWX_ERR_KEY_NOT_FOUND;
    if (entry.product != product.product) return LWX_ERR_OTHER_PRODUCT;
    const std::string& file = entry.version;
    const std::string& own = product.version;
    if (file == own) return LWX_OK;

    if (const int rc = CompareNumbers(LeadingNumber(file), LeadingNumber(own)); rc != LWX_OK) return rc;
    const std::size_t filePoint = file.find('.');
    const std::size_t ownPoint = own.find('.');
    if (filePoint == std::string::npos && ownPoint == std::string::npos) return LWX_OK;
    // With equal first numbers, the side that has a point is the newer one: "5.1" against "5" is
    // newer, "5" against "5.50" older.
    if (ownPoint == std::string::npos) return LWX_ERR_NEWER_VERSION;
    if (filePoint == std::string::npos) return LWX_ERR_OLDER_VERSION;

    const std::string_view fileRest = std::string_view(file).substr(filePoint + 1);
    const std::string_view ownRest = std::string_view(own).substr(ownPoint + 1);
    // The second parts compare as whole numbers, not as decimals: "5.9" against "5.50" is 9
    // against 50, so older.
    if (const int rc = CompareNumbers(LeadingNumber(fileRest), LeadingNumber(ownRest)); rc != LWX_OK) return rc;

    const std::size_t ownNext = ownRest.find('.');
    // "5.50.1" against "5.50" ends here as newer: both second numbers are 50, and the product has
    // no third part.
    if (ownNext == std::string_view::npos) return LWX_ERR_NEWER_VERSION;
    const std::string_view ownTail = ownRest.substr(ownNext + 1);
    const std::size_t fileNext = fileRest.find('.');
    const std::string_view fileTail = fileNext == std::string_view::npos ? fileRest : fileRest.substr(fileNext + 1);
    const int order = fileTail.compare(ownTail);
    return order > 0 ? LWX_ERR_NEWER_VERSION : order < 0 ? LWX_ERR_OLDER_VERSION : LWX_OK;
}

bool LiesUnder(const RegistryEntry& entry, const RegistryEntry& reference, bool ignoreVersion)
{
    // Any result but LWX_OK, an older or newer version included, puts the entry outside. With the
    // version ignored, only the subkeys are compared.
    if (!ignoreVersion && CompareWithProduct(entry, reference) != LWX_OK) return false;
    const std::string& ref = reference.subkey;
    if (ref.empty()) return true;
    const std::string& sub = entry.subkey;
    // Key names compare without regard to case in the registry, so the test
    // does too: a key written as "INSTALLATION" is the "Installation" key.
    if (sub.empty() || sub.size() < ref.size() || !reference.valueName.empty() ||
        !EqualNoCase(std::string_view(sub).substr(0, ref.size()), ref))
        return false;
    if (sub.size() == ref.size()) return true;
    // The common start must end at a whole component: with "Fonts" as reference, "Fonts\A" has its
    // backslash at index 5 and passes, while "Fonts2" does not.
    if (sub[ref.size()] == '\\') return true;
    return ref.size() > 1 && ref.back() == '\\';
}
