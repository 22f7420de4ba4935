/* The registry tools library "lumenreg": the product's place in the
 * registry, its version text, single values, and registry files in REGEDIT4
 * form (written from a branch of the registry, loaded into it, checked
 * against the product) under an installable filter.
 *
 * Every function answers one of the LWX_* result codes below. Functions
 * that fill a caller buffer take the buffer and a pointer to its size in
 * bytes: the size is always set to the size needed (text length plus one);
 * the text is copied only when it fits; a missing size pointer gives
 * LWX_ERR_NO_BUFFER_SIZE and a missing or too small buffer
 * LWX_ERR_BUFFER_TOO_SMALL.
 *
 * The library also offers its functions by ordinal through lw_ordinals(),
 * ordinal n being the n-th function declared below. */
#ifndef LUMENREG_LUMENREG_H
#define LUMENREG_LUMENREG_H

#include <stdint.h>

#include "platform/dynlib/OrdinalTable.h"

#define LWX_API __attribute__((visibility("default")))

/* Result codes; LWXRegErrorString gives their texts. */
enum {
    LWX_OK = 0,
    LWX_ERR_BUFFER_TOO_SMALL = 1,
    LWX_ERR_BAD_FORMAT = 2,
    LWX_ERR_DATA_NOT_SUPPLIED = 3,
    LWX_ERR_DATA_NOT_AVAILABLE = 4,
    LWX_ERR_KEY_NOT_FOUND = 5,
    LWX_ERR_VALUE_NOT_FOUND = 6,
    LWX_ERR_NO_BUFFER_SIZE = 7,
    LWX_ERR_BAD_KEY_CHARS = 8,
    LWX_ERR_BAD_STRING_CHARS = 9,
    LWX_ERR_NO_MEMORY = 10,
    LWX_ERR_FILE_IO = 11,
    LWX_ERR_ACCESS_DENIED = 12,
    LWX_ERR_OLDER_VERSION = 13,
    LWX_ERR_NEWER_VERSION = 14,
    LWX_ERR_OTHER_PRODUCT = 15,
    LWX_ERR_UNKNOWN = 16
};

/* Kinds of registry entries (larger numbers are raw registry value types). */
enum {
    LWX_KIND_NONE = 0,
    LWX_KIND_KEY = 1,
    LWX_KIND_DECIMAL = 2, /* a 32-bit number kept as its decimal text */
    LWX_KIND_STRING = 3,
    LWX_KIND_NO_VALUE = 4,
    LWX_KIND_BINARY = 5,
    LWX_KIND_DWORD = 6,
    LWX_KIND_EXPAND_STRING = 7,
    LWX_KIND_MULTI_STRING = 8,
    LWX_KIND_LINK = 9,
    LWX_KIND_RESOURCE_LIST = 10
};

/* Root key indexes. */
enum { LWX_ROOT_NONE = 0, LWX_ROOT_LOCAL_MACHINE = 1, LWX_ROOT_CURRENT_USER = 2 };

/* Forms of LWXFormatVersionNumber. */
enum { LWX_VERSION_SHORT = 1, LWX_VERSION_LONG = 2 };

#ifdef __cplusplus

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/registry/Registry.h"

typedef lwp::HKEY LWXHKEY;

/* One registry key or one value of it, as the library works with it. The
 * full key path is company path, product, version and subkey, the non-empty
 * ones joined by backslashes. */
struct RegistryEntry {
    int kind = LWX_KIND_NONE;
    std::vector<std::uint8_t> data;
    int rootIndex = LWX_ROOT_CURRENT_USER;
    std::string companyPath;
    std::string product;
    std::string version;
    std::string subkey;
    std::string valueName; /* empty for the default value */
    std::vector<std::pair<std::string, std::string>> attributes;
    std::uint8_t flags = 0; /* bit 0: taken into key nodes of collections */

    std::string FullKeyPath() const
    {
        std::string path;
        for (const std::string* part : {&companyPath, &product, &version, &subkey}) {
            if (part->empty()) continue;
            if (!path.empty()) path += '\\';
            path += *part;
        }
        return path;
    }
};

/* Decides which entries a registry file write or load touches. The library
 * installs a copy made by Clone and deletes it when it installs another. */
class RegistryFilter {
public:
    virtual RegistryFilter* Clone() const = 0;
    virtual bool Accepts(const RegistryEntry& entry) const = 0;
    virtual ~RegistryFilter() = default;
};

extern "C" {
#else
typedef void* LWXHKEY;
typedef struct RegistryFilter RegistryFilter;
#endif

/* 1: the root key of an index; none for 0 and for indexes above 2. */
LWX_API LWXHKEY LWXGetHkeyRoot(int rootIndex);
/* 2: the product path, with the root's name in front when withRoot. */
LWX_API int LWXGetRegistryPath(char* buffer, uint32_t* length, int withRoot, int rootIndex);
/* 3: "5.50", or with LWX_VERSION_LONG "5.50 Build 2953". */
LWX_API int LWXFormatVersionNumber(char* buffer, uint32_t* length, int form);
/* 4: the registry-file line of an entry: a key line for LWX_KIND_KEY, else a
 * value line. */
LWX_API int LWXMakeRegistryFileLine(char* buffer, uint32_t* length, const char* keyPath, const char* valueName, const void* data,
                                    uint32_t dataLength, int kind, int underProduct, int rootIndex, int unescape);
/* 5: the value line of an entry without key path. */
LWX_API int LWXMakeRegistryFileValueLine(char* buffer, uint32_t* length, const char* valueName, const void* data, uint32_t dataLength,
                                         int kind, int unescape);
/* 6: "\n[<key path>]\n"; with underProduct the product path (root name
 * first), a backslash and the key path. */
LWX_API int LWXMakeRegFileSectionLine(char* buffer, uint32_t* length, const char* keyPath, int underProduct, int rootIndex);
/* 7: writes a registry file of the key's branch. */
LWX_API int LWXWriteRegFile(const char* fileName, const char* keyPath, int underProduct, int rootIndex);
/* 8: reads a registry file and writes its entries into the registry. */
LWX_API int LWXLoadRegFile(const char* fileName);
/* 9: compares a registry file's first key with the product: 0, or
 * LWX_ERR_OLDER_VERSION, LWX_ERR_NEWER_VERSION, LWX_ERR_OTHER_PRODUCT... */
LWX_API int LWXCheckRegFile(const char* fileName);
/* 10: builds the entry and writes it into the registry. */
LWX_API int LWXPutToRegistry(const char* keyPath, const char* valueName, const void* data, uint32_t dataLength, int kind, int underProduct,
                             int rootIndex, int unescape);
/* 11: the text of a result code; non-zero when it was copied. */
LWX_API int LWXRegErrorString(int code, char* buffer, uint32_t* length);
/* 12: installs a copy of the filter (none: no filter); returns the installed
 * object, which stays the library's. */
LWX_API RegistryFilter* LWXSetRegistryFilter(const RegistryFilter* filter);
/* 13: installs the library's default filter, which keeps the product's
 * "Installation" key out of file operations. */
LWX_API RegistryFilter* LWXSetDefaultRegistryFilter(void);
/* 14: Software\Korvane Software\Lumenwrite */
LWX_API int LWXGetRegistryBaseProductPath(char* buffer, uint32_t* length);

/* The ordinal table: ordinals 1 to 14 in the order above. */
LWX_API const LwOrdinalTable* lw_ordinals(void);

#ifdef __cplusplus
}
#endif

#endif
