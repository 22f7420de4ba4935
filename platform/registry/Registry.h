// The registry: a tree of keys per hive, each key holding named, typed
// values. Programs written against the Windows registry keep their settings
// here; on this system each hive is one text file in REGEDIT4 form (the
// current user's under $XDG_CONFIG_HOME/lumenwrite/), rewritten through a
// temporary file and a rename, and guarded by a file lock so that two
// processes can use it at once. Every call sees what another process has
// written before it.
//
// Names of keys and values compare without regard to case and keep the case
// they were created with; subkeys and values enumerate in name order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Error.h"

namespace lwp {

// An open key: a hive root or a key opened below one. Opaque; every key
// opened or created must be closed with RegCloseKey (roots need not be).
struct RegKeyObject;
using HKEY = RegKeyObject*;

// The two hive roots.
HKEY RegRootLocalMachine();
HKEY RegRootCurrentUser();

// Value types.
inline constexpr std::uint32_t REG_NONE = 0;
inline constexpr std::uint32_t REG_SZ = 1;
inline constexpr std::uint32_t REG_EXPAND_SZ = 2;
inline constexpr std::uint32_t REG_BINARY = 3;
inline constexpr std::uint32_t REG_DWORD = 4;
inline constexpr std::uint32_t REG_LINK = 6;
inline constexpr std::uint32_t REG_MULTI_SZ = 7;
inline constexpr std::uint32_t REG_RESOURCE_LIST = 8;

// Access rights asked for when opening a key.
inline constexpr std::uint32_t KEY_QUERY_VALUE = 0x0001;
inline constexpr std::uint32_t KEY_SET_VALUE = 0x0002;
inline constexpr std::uint32_t KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr std::uint32_t KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr std::uint32_t KEY_READ = 0x20019;
inline constexpr std::uint32_t KEY_WRITE = 0x20006;
inline constexpr std::uint32_t KEY_ALL_ACCESS = 0xF003F;

// Creation options and dispositions.
inline constexpr std::uint32_t REG_OPTION_NON_VOLATILE = 0;
inline constexpr std::uint32_t REG_CREATED_NEW_KEY = 1;
inline constexpr std::uint32_t REG_OPENED_EXISTING_KEY = 2;

// Registry-specific error codes (besides those of Error.h).
inline constexpr ErrorCode ERROR_BADDB = 1009;
inline constexpr ErrorCode ERROR_BADKEY = 1010;
inline constexpr ErrorCode ERROR_CANTOPEN = 1011;
inline constexpr ErrorCode ERROR_CANTREAD = 1012;
inline constexpr ErrorCode ERROR_CANTWRITE = 1013;
inline constexpr ErrorCode ERROR_KEY_DELETED = 1018;

// All functions answer ERROR_SUCCESS or an error code. Subkey paths use "\"
// between components; an empty or null subkey names the parent itself.

// Opens an existing key; ERROR_FILE_NOT_FOUND when it does not exist,
// ERROR_ACCESS_DENIED when write access is asked of a hive that cannot be
// written.
ErrorCode RegOpenKeyEx(HKEY parent, const char* subkey, std::uint32_t options, std::uint32_t access, HKEY* result);
// Opens a key, creating it and every missing key above it.
ErrorCode RegCreateKeyEx(HKEY parent, const char* subkey, std::uint32_t options, std::uint32_t access, HKEY* result,
                         std::uint32_t* disposition);
ErrorCode RegCloseKey(HKEY key);

// Reads a value (null or "" names the key's default value). With data null
// only the type and size are delivered. A buffer smaller than the data gives
// ERROR_MORE_DATA with *size set to the size needed.
ErrorCode RegQueryValueEx(HKEY key, const char* name, std::uint32_t* type, std::uint8_t* data, std::uint32_t* size);
// Sets a value, replacing any value of that name.
ErrorCode RegSetValueEx(HKEY key, const char* name, std::uint32_t type, const std::uint8_t* data, std::uint32_t size);
ErrorCode RegDeleteValue(HKEY key, const char* name);
// Deletes a key without subkeys; a key that has subkeys is refused with
// ERROR_ACCESS_DENIED.
ErrorCode RegDeleteKey(HKEY parent, const char* subkey);

// The name of subkey number index (0-based, in name order). nameLength holds
// the buffer size in characters and receives the name's length without the
// zero; a name that does not fit gives ERROR_MORE_DATA. Past the end:
// ERROR_NO_MORE_ITEMS.
ErrorCode RegEnumKeyEx(HKEY key, std::uint32_t index, char* name, std::uint32_t* nameLength);
// Value number index (0-based, in name order): name as for RegEnumKeyEx;
// type, data and dataSize as for RegQueryValueEx (each may be null).
ErrorCode RegEnumValue(HKEY key, std::uint32_t index, char* name, std::uint32_t* nameLength, std::uint32_t* type, std::uint8_t* data,
                       std::uint32_t* dataSize);

// Every value of the key, in the order RegEnumValue numbers them, read from
// one look at the hive file: an enumeration that walks them sees the key as
// it was at one moment and asks the file once, not once per value.
struct RegValueCopy {
    std::string name;
    std::uint32_t type = REG_NONE;
    std::vector<std::uint8_t> data;
};
ErrorCode RegReadValues(HKEY key, std::vector<RegValueCopy>& out);
// The names of the key's subkeys, in the order RegEnumKeyEx numbers them,
// from one look at the hive file.
ErrorCode RegReadSubkeyNames(HKEY key, std::vector<std::string>& out);

// A write batch on a hive root: the changes made between the begin and the
// end are kept in memory and written to the hive file once, at the end
// (a program setting up its many defaults writes the file once, not once
// per value). The batch holds the writers' lock throughout, so no other
// process's change falls between its changes; keep it short. Batches nest:
// only the outermost end writes. The end answers the error of that write
// (the batch's changes are then dropped); an end without a begin answers
// ERROR_INVALID_PARAMETER.
ErrorCode RegBeginWriteBatch(HKEY root);
ErrorCode RegEndWriteBatch(HKEY root);

// A write batch for a scope: End writes it early and answers the error.
class RegWriteBatch {
public:
    explicit RegWriteBatch(HKEY root) : root_(root), open_(RegBeginWriteBatch(root) == ERROR_SUCCESS) {}
    ~RegWriteBatch() { End(); }
    RegWriteBatch(const RegWriteBatch&) = delete;
    RegWriteBatch& operator=(const RegWriteBatch&) = delete;
    ErrorCode End()
    {
        if (!open_) return ERROR_SUCCESS;
        open_ = false;
        return RegEndWriteBatch(root_);
    }

private:
    HKEY root_;
    bool open_;
};

// Where the hives live. Tests and the settings point the two hive files
// elsewhere; an empty path restores the default (current user:
// $XDG_CONFIG_HOME/lumenwrite/user.reg, or ~/.config/...; machine:
// /etc/xdg/lumenwrite/machine.reg, read-only for ordinary users).
void RegSetHiveFile(HKEY root, const char* path);

}  // namespace lwp
