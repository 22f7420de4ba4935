// Operations on registry entries inside the library: the product's
// identity, key path parsing, data by kind, the registry-file text of an
// entry and the parsing of a file line, writing into the registry and the
// comparison of an entry with the product.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "LumenReg.h"

inline constexpr int kProductVersionMajor = 5;
inline constexpr int kProductVersionMinor = 50;
inline constexpr int kProductVersionBuild = 2953;
inline constexpr const char* kProductCompanyPath = "Software\\Korvane Software";
inline constexpr const char* kProductName = "Lumenwrite";

// "5.50", and the long form "5.50 Build 2953".
std::string ProductVersionText(bool longForm = false);
// Software\Korvane Software\Lumenwrite\5.50
std::string ProductPath();
// The library's own entry: root index 2 and the product path, built once.
const RegistryEntry& ProductEntry();

// "HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER", or "" for any other index.
const char* RootName(int rootIndex);
// The root key of an index; null for 0 and indexes above 2.
lwp::HKEY RootHandle(int rootIndex);

// The caller-buffer rule of the exports: the size is always set to the size
// needed; the text is copied only when it fits.
int CopyToCallerBuffer(std::string_view text, char* buffer, std::uint32_t* length);

// Registry value type of a kind, and the kind of a registry value type.
std::uint32_t KindToRegType(int kind);
int RegTypeToKind(std::uint32_t type);

// Maps an error of the registry to a result code (a bad key gives 5 for a
// key operation, 6 for a value operation).
int MapRegistryError(lwp::ErrorCode error, bool valueOperation);

// Sets the key path of an entry from text: under the product path when
// underProduct is set, else read as a full path (see the .cpp).
void ParseKeyPath(RegistryEntry& entry, const char* path, bool underProduct, int rootIndex);
// Stores data by kind; the unescape flag reads text data with escapes.
int SetEntryData(RegistryEntry& entry, int kind, const void* data, std::uint32_t length, bool unescape);
// Builds an entry from the arguments of the exports.
int BuildEntry(RegistryEntry& entry, const char* keyPath, bool underProduct, int rootIndex, const char* valueName, const void* data,
               std::uint32_t length, int kind, bool unescape);

// The registry-file text of an entry without line end: the key line for a
// key, else the value line (empty for a kind that writes no line). A key
// without key path gives LWX_ERR_DATA_NOT_AVAILABLE.
int FormatFileText(const RegistryEntry& entry, std::string& text);

// What ParseFileLine answers when the value goes on on the next line.
inline constexpr int kParseContinues = 3;
// What ParseFileLine answers for a damaged key line: a bad line, and the
// values after it belong to no key that was read (not to the key before).
inline constexpr int kParseBadKey = 4;
// Parses one line (or several joined ones) of a registry file into an entry
// that already holds the current key: 0, LWX_ERR_BAD_FORMAT, kParseContinues
// or kParseBadKey.
int ParseFileLine(RegistryEntry& entry, std::string_view line);

// Writes the entry into the registry: opens or creates its key and, for a
// value, sets the value.
int WriteToRegistry(const RegistryEntry& entry);

// Compares an entry's company path, product and version with those of the
// product: 0 the same, 5 not identifiable or another company, 15 another
// product, 13 an older and 14 a newer version.
int CompareWithProduct(const RegistryEntry& entry, const RegistryEntry& product);

// True when the entry lies at or below the reference's key.
bool LiesUnder(const RegistryEntry& entry, const RegistryEntry& reference, bool ignoreVersion);
