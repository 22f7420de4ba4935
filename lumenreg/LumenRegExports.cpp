// The exported functions of the library and its ordinal table.
#include "LumenReg.h"

#include <memory>
#include <string>

#include "RegFile.h"
#include "RegistryEntry.h"
#include "RegistryFilter.h"

namespace {

// The index is the result code: entry 0 belongs to LWX_OK and entry 15 to LWX_ERR_OTHER_PRODUCT,
// so the order must follow the enum in LumenReg.h. LWX_ERR_UNKNOWN (16) has no entry and gets its
// text from ResultText.
const char* const kResultTexts[] = {
    "Operation succeeded",
    "Data too large for buffer",
    "Data format is bad",
    "Required data not supplied",
    "Data requested not available",
    "Requested Registry key not found",
    "Requested Registry value not found",
    "Required buffer size not passed in",
    "Illegal characters in Registry key name",
    "Illegal characters in Registry string",
    "Unable to allocate needed memory!",
    "File I/O failure!",
    "Access to requested Registry information denied",
    "Registry information in file is from older version.",
    "Registry information in file is from newer version.",
    "Registry information in file is from different product.",
};

const char* ResultText(int code)
{
    // The upper bound comes from the table's own size: 15 still finds a text, while 16 and -1 fall
    // through to the line below.
    if (code >= 0 && code < static_cast<int>(sizeof kResultTexts / sizeof kResultTexts[0])) return kResultTexts[code];
    return "Unknown error";
}

// One value's line of a registry file: the entry made from the arguments,
// in the file's text form, copied to the caller's buffer.
int EntryFileLine(char* buffer, uint32_t* length, const char* keyPath, bool underProduct, int rootIndex, const char* valueName,
                  const void* data, uint32_t dataLength, int kind, bool unescape)
{
    RegistryEntry entry;
    // A failed build or format ends with its own code before *length is touched; the size needed
    // is reported only once the whole text exists.
    if (const int rc = BuildEntry(entry, keyPath, underProduct, rootIndex, valueName, data, dataLength, kind, unescape); rc != LWX_OK)
        return rc;
    std::string text;
    if (const int rc = FormatFileText(entry, text); rc != LWX_OK) return rc;
    return CopyToCallerBuffer(text, buffer, length);
}

}  // namespace

extern "C" {

LWXHKEY LWXGetHkeyRoot(int rootIndex) { return RootHandle(rootIndex); }

int LWXGetRegistryPath(char* buffer, uint32_t* length, int withRoot, int rootIndex)
{
    std::string path = ProductPath();
    if (withRoot) path = std::string(RootName(rootIndex)) + "\\" + path;
    return CopyToCallerBuffer(path, buffer, length);
}

int LWXFormatVersionNumber(char* buffer, uint32_t* length, int form)
{
    // A form other than LWX_VERSION_LONG gives the short text; an unknown form is not refused.
    return CopyToCallerBuffer(ProductVersionText(form == LWX_VERSION_LONG), buffer, length);
}

int LWXMakeRegistryFileLine(char* buffer, uint32_t* length, const char* keyPath, const char* valueName, const void* data,
                            uint32_t dataLength, int kind, int underProduct, int rootIndex, int unescape)
{
    return EntryFileLine(buffer, length, keyPath, underProduct != 0, rootIndex, valueName, data, dataLength, kind, unescape != 0);
}

int LWXMakeRegistryFileValueLine(char* buffer, uint32_t* length, const char* valueName, const void* data, uint32_t dataLength, int kind,
                                 int unescape)
{
    return EntryFileLine(buffer, length, nullptr, false, LWX_ROOT_LOCAL_MACHINE, valueName, data, dataLength, kind, unescape != 0);
}

int LWXMakeRegFileSectionLine(char* buffer, uint32_t* length, const char* keyPath, int underProduct, int rootIndex)
{
    const bool hasPath = keyPath && *keyPath;
    std::string path;
    // Under the product a missing key path is allowed and names the product key itself. The key
    // path Fonts gives the root name, the product path and Fonts, joined by backslashes.
    if (underProduct) {
        path = std::string(RootName(rootIndex)) + "\\" + ProductPath();
        if (hasPath) path += std::string("\\") + keyPath;
    } else {
        // Outside the product there is no path to fall back on. rootIndex is not used in this
        // case, so a root name has to be part of the caller's path.
        if (!hasPath) return LWX_ERR_DATA_NOT_SUPPLIED;
        path = keyPath;
    }
    return CopyToCallerBuffer("\n[" + path + "]\n", buffer, length);
}

int LWXWriteRegFile(const char* fileName, const char* keyPath, int underProduct, int rootIndex)
{
    return WriteRegFile(fileName, keyPath, underProduct != 0, rootIndex);
}

int LWXLoadRegFile(const char* fileName) { return LoadRegFile(fileName); }

int LWXCheckRegFile(const char* fileName) { return CheckRegFile(fileName); }

int LWXPutToRegistry(const char* keyPath, const char* valueName, const void* data, uint32_t dataLength, int kind, int underProduct,
                     int rootIndex, int unescape)
{
    RegistryEntry entry;
    // The arguments go through the same BuildEntry as those of the file lines. Unlike a load, this
    // function does not ask the installed filter before it writes.
    if (const int rc = BuildEntry(entry, keyPath, underProduct != 0, rootIndex, valueName, data, dataLength, kind, unescape != 0);
        rc != LWX_OK)
        return rc;
    return WriteToRegistry(entry);
}

int LWXRegErrorString(int code, char* buffer, uint32_t* length)
{
    const std::string text = ResultText(code);
    // "Operation succeeded" has 19 characters and needs 20 bytes: with *length 19 nothing is
    // copied, *length becomes 20 and the answer is 0, so the caller can ask again with a larger
    // buffer.
    const uint32_t needed = static_cast<uint32_t>(text.size() + 1);
    // Without a size the buffer's room is unknown: nothing is copied.
    const bool copy = buffer && length && *length >= needed;
    // The caller's room was compared above, before this overwrites it with the size needed.
    if (length) *length = needed;
    if (!copy) return 0;
    text.copy(buffer, text.size());
    buffer[text.size()] = '\0';
    return 1;
}

RegistryFilter* LWXSetRegistryFilter(const RegistryFilter* filter)
{
    // The caller keeps its own filter; the clone is owned by the unique_ptr and handed on with it.
    // A null filter hands on an empty pointer, which means no filtering.
    return InstallRegistryFilter(std::unique_ptr<RegistryFilter>(filter ? filter->Clone() : nullptr));
}

RegistryFilter* LWXSetDefaultRegistryFilter(void) { return InstallRegistryFilter(std::make_unique<DefaultRegistryFilter>()); }

int LWXGetRegistryBaseProductPath(char* buffer, uint32_t* length)
{
    return CopyToCallerBuffer(std::string(kProductCompanyPath) + "\\" + kProductName, buffer, length);
}

const LwOrdinalTable* lw_ordinals(void)
{
    using Proc = void (*)(void);
    // The position is the contract: procs[0] is ordinal 1 and procs[13] is ordinal 14, so new
    // functions go at the end and none may move. The casts drop the signatures; a caller must cast
    // an entry back to its real type before calling it.
    static Proc const procs[] = {
        reinterpret_cast<Proc>(&LWXGetHkeyRoot),
        reinterpret_cast<Proc>(&LWXGetRegistryPath),
        reinterpret_cast<Proc>(&LWXFormatVersionNumber),
        reinterpret_cast<Proc>(&LWXMakeRegistryFileLine),
        reinterpret_cast<Proc>(&LWXMakeRegistryFileValueLine),
        reinterpret_cast<Proc>(&LWXMakeRegFileSectionLine),
        reinterpret_cast<Proc>(&LWXWriteRegFile),
        reinterpret_cast<Proc>(&LWXLoadRegFile),
        reinterpret_cast<Proc>(&LWXCheckRegFile),
        reinterpret_cast<Proc>(&LWXPutToRegistry),
        reinterpret_cast<Proc>(&LWXRegErrorString),
        reinterpret_cast<Proc>(&LWXSetRegistryFilter),
        reinterpret_cast<Proc>(&LWXSetDefaultRegistryFilter),
        reinterpret_cast<Proc>(&LWXGetRegistryBaseProductPath),
    };
    // The count follows from the array. Both objects are static, so the pointer handed out stays
    // valid while the library is loaded.
    static const LwOrdinalTable table = {static_cast<uint32_t>(sizeof procs / sizeof procs[0]), procs};
    return &table;
}

}  // extern "C"
