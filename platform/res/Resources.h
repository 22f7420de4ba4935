// User-interface resources: compiled bundles of strings, RCDATA, id tables
// and the other resources of a module, found and loaded by numeric type
// and numeric id.
//
// A module is one bundle file "<module name>.lwres", looked for in the
// folder named by LW_RESOURCE_DIR, then beside the running program. The
// whole file is read and checked at load: a truncated or corrupt bundle is
// refused, so that nothing read later can lie outside it.
//
// Bundle format (all numbers little-endian):
//   header, 16 bytes: magic "LWRB", version (u16) = 1, reserved (u16) = 0,
//                     entry count (u32), reserved (u32) = 0
//   directory, 16 bytes per entry: type (u32), id (u32), offset (u32),
//                     length (u32); offsets count from the file start and
//                     every entry lies behind the directory
//   data: the bytes of the entries.
// String resources are stored one per string id under type 6, as bytes
// without a terminating zero.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lwp {

constexpr uint32_t kResTypeCursor = 1;
constexpr uint32_t kResTypeBitmap = 2;
constexpr uint32_t kResTypeMenu = 4;
constexpr uint32_t kResTypeDialog = 5;
constexpr uint32_t kResTypeString = 6;
constexpr uint32_t kResTypeAccelerator = 9;
constexpr uint32_t kResTypeRcData = 10;
constexpr uint32_t kResTypeIdTable = 256;

// The user-interface resources of the frames and dialogs (little-endian):
//
// Menu (type 4): version word 0, header size word 0, then the items of the
//   top level. An item: flags word; for an item that is not a pop-up its
//   command id (word); its text (UTF-8, zero-terminated). A pop-up
//   (kMenuPopup) is followed by its own items. kMenuEnd marks the last item
//   of a level. A separator is an item with id 0 and an empty text.
// Accelerator table (type 9): entries of four words {flags, key, command,
//   0}; the last entry has kAccelEnd in its flags. Keys are virtual-key
//   codes (letters and digits as their upper-case characters) when flags
//   has kAccelVirtKey, else characters.
// Bitmap (type 2): a PNG image. A tool bar's bitmap is a strip of button
//   images side by side.
// Cursor (type 1): hot-spot x and y (words), then a PNG image.
// Dialog template (type 5): version word 1, x, y, width, height (words, in
//   dialog units), style (32-bit), caption (zero-terminated), control count
//   (word); per control: kind word (DialogControlKind), id word, x, y,
//   width, height (signed words), style (32-bit), text and class name (each
//   zero-terminated).
constexpr uint16_t kMenuGrayed = 0x0001;
constexpr uint16_t kMenuChecked = 0x0008;
constexpr uint16_t kMenuPopup = 0x0010;
constexpr uint16_t kMenuEnd = 0x0080;

constexpr uint16_t kAccelVirtKey = 0x01;
constexpr uint16_t kAccelShift = 0x04;
constexpr uint16_t kAccelControl = 0x08;
constexpr uint16_t kAccelAlt = 0x10;
constexpr uint16_t kAccelEnd = 0x80;

enum DialogControlKind : uint16_t {
    kCtlLeftText = 1,
    kCtlRightText = 2,
    kCtlCenterText = 3,
    kCtlPushButton = 4,
    kCtlDefPushButton = 5,
    kCtlEdit = 6,
    kCtlComboBox = 7,
    kCtlCheckBox = 8,
    kCtlRadioButton = 9,
    kCtlGroupBox = 10,
    kCtlListBox = 11,
    kCtlCustom = 12,
};

constexpr char kBundleMagic[4] = {'L', 'W', 'R', 'B'};
constexpr uint16_t kBundleVersion = 1;
constexpr size_t kBundleHeaderSize = 16;
constexpr size_t kBundleEntrySize = 16;

struct ResourceEntry {
    uint32_t type;
    uint32_t id;
    uint32_t offset;
    uint32_t length;
};

class ResModule;
using ModuleHandle = ResModule*;
// A found resource: its directory entry in the module (valid while the
// module is loaded).
using ResourceHandle = const ResourceEntry*;
// A loaded resource; LockResource gives its bytes.
struct LoadedResource;
using ResourceData = const LoadedResource*;

// The file name of a module's bundle: "<name>.lwres".
std::string BundleFileName(const std::string& moduleName);
// The path of a module's bundle by the search rule; empty when there is
// none, or when the name is not a plain file name.
std::string FindBundleFile(const std::string& moduleName);

// Loads a module by name (search rule above) or from a bundle path; null
// when the file is missing, unreadable, truncated or corrupt.
std::unique_ptr<ResModule> LoadResourceModule(const std::string& moduleName);
std::unique_ptr<ResModule> LoadResourceModuleFile(const std::string& path);
// Checks a bundle held in memory and makes a module of it.
std::unique_ptr<ResModule> LoadResourceModuleBytes(std::vector<unsigned char> bytes);

ResourceHandle FindResource(ModuleHandle module, uint32_t id, uint32_t type);
ResourceData LoadResource(ModuleHandle module, ResourceHandle resource);
const unsigned char* LockResource(ResourceData data);
uint32_t SizeofResource(ModuleHandle module, ResourceHandle resource);
// Nothing to release: the data lives as long as its module.
inline void FreeResource(ResourceData) {}

// Copies string resource id into buffer with a terminating zero: at most
// size - 1 bytes. Returns the number of bytes copied; 0 (and an empty
// buffer when there is room for it) when the string is absent.
int LoadString(ModuleHandle module, uint32_t id, char* buffer, int size);

// Writes a bundle through a temporary file in the same folder and a
// rename. Entries are written in the given order; false on failure (the
// old file, if any, is left as it was).
struct BundleItem {
    uint32_t type;
    uint32_t id;
    std::vector<unsigned char> data;
};
bool WriteBundle(const std::string& path, const std::vector<BundleItem>& items);
// The bundle bytes of the items, as WriteBundle writes them.
std::vector<unsigned char> BuildBundle(const std::vector<BundleItem>& items);

class ResModule {
public:
    const std::string& GetPath() const { return path_; }
    const std::vector<ResourceEntry>& GetEntries() const { return entries_; }

private:
    friend std::unique_ptr<ResModule> LoadResourceModuleBytes(std::vector<unsigned char> bytes);
    friend std::unique_ptr<ResModule> LoadResourceModuleFile(const std::string& path);
    friend ResourceData LoadResource(ModuleHandle module, ResourceHandle resource);
    friend const unsigned char* LockResource(ResourceData data);

    std::string path_;
    std::vector<unsigned char> bytes_;
    std::vector<ResourceEntry> entries_;
    std::vector<LoadedResource> loaded_;  // one per entry, same order
};

struct LoadedResource {
    const unsigned char* data;
    uint32_t length;
};

}  // namespace lwp
