// A fresh temporary folder per test with both registry hives in it, the
// user's configuration folder pointed there, and a small resource module
// whose strings name the test settings.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "AppResources.h"
#include "ByteBuffer.h"
#include "FileSpec.h"
#include "platform/registry/Registry.h"
#include "platform/res/Resources.h"
#include "settings/IniDbase.h"

namespace settings_test {

// Open hands this path to the database, and Put and Get set it before their section, so values
// written straight into a hive land in the tree the database works on.
inline constexpr const char* kBase = "Software\\Lumenwrite Test";

// Ids of the test settings.
enum : int {
    kGeneral = 100,
    kCount = 101,
    kRatio = 102,
    kMode = 103,
    kFolder = 104,
    kName = 105,
    kLegacy = 106,
    // Has a name in the module but no entry in TestSchema, like kVars and kNote.
    kUnknown = 109,
    kPaths = 110,
    kPath = 111,
    kVars = 120,
    kNote = 121,
    // Not a key: the id of the text that serves as Folder's default.
    kFolderDefault = 200,
};

inline ByteBuffer Words(std::initializer_list<int> words)
{
    // Each number becomes two bytes, low byte first, and bits above the low 16 are dropped: 9999
    // is 0x270F and gives 0F 27.
    ByteBuffer out;
    for (int w : words) {
        out.AppendByte(static_cast<std::uint8_t>(w & 0xFF));
        out.AppendByte(static_cast<std::uint8_t>((w >> 8) & 0xFF));
    }
    return out;
}

// General: Count (default 5, 1..10), Ratio (default 7, range 10..1: none),
// Mode (installation key, default 3, range 3..3), Folder (installation text
// key, default "Default Folder"), Name (decimal text, no default), Legacy
// (kind 3, default word 9). Paths: Path instance 3 (installation key).
inline ByteBuffer TestSchema()
{
    // The rows do not line up with the records. A record starts with its kind and id: kind 2 is a
    // section of 5 words, kind 4 a number of 8 words ending in default, minimum and maximum, kinds
    // 6 and 3 have 6 words ending in the default, and a lone 0 ends the list. So Count is 4,
    // kCount, 0, 1, 9999, 5, 1, 10. The third word is 2 for installation keys, and the fifth is 3
    // for Path, its instance, and 9999 elsewhere.
    return Words({2,       kGeneral, 0,       0,    9999,  4,    kCount,
                  0,       1,        9999,    5,    1,     10,   4,
                  kRatio,  0,        1,       9999, 7,     10,   1,
                  4,       kMode,    2,       1,    9999,  3,    3,
                  3,       6,        kFolder, 2,    0,     9999, kFolderDefault,
                  6,       kName,    0,       1,    9999,  0,    3,
                  kLegacy, 0,        0,       9999, 9,     2,    kPaths,
                  0,       0,        9999,    6,    kPath, 2,    0,
                  3,       0,        0});
}

// The hive files, XDG_CONFIG_HOME and the resource handle belong to the whole process, so SetUp
// redirects them and TearDown undoes that; tests built on this fixture cannot run side by side in
// one process.
class SettingsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X in place, so this must be a writable array.
        char pattern[] = "/tmp/lwsettings-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        lwp::RegSetHiveFile(lwp::RegRootCurrentUser(), (dir_ + "/user.reg").c_str());
        lwp::RegSetHiveFile(lwp::RegRootLocalMachine(), (dir_ + "/machine.reg").c_str());
        const char* config = getenv("XDG_CONFIG_HOME");
        hadConfig_ = config != nullptr;
        // The text is copied because the setenv below may invalidate the pointer from getenv.
        if (config) oldConfig_ = config;
        setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);

        // The ids match those in the schema, and the texts become the names of sections and keys;
        // they are stored without a closing null.
        std::vector<lwp::BundleItem> items;
        for (const auto& [id, text] : std::vector<std::pair<int, std::string>>{{608, "Program"},
                                                                               {611, "Version"},
                                                                               {kGeneral, "General"},
                                                                               {kCount, "Count"},
                                                                               {kRatio, "Ratio"},
                                                                               {kMode, "Mode"},
                                                                               {kFolder, "Folder"},
                                                                               {kName, "Name"},
                                                                               {kLegacy, "Legacy"},
                                                                               {kUnknown, "Unknown"},
                                                                               {kPaths, "Paths"},
                                                                               {kPath, "Path"},
                                                                               {kVars, "Vars"},
                                                                               {kNote, "Note"},
                                                                               {kFolderDefault, "Default Folder"}})
            items.push_back({lwp::kResTypeString, static_cast<std::uint32_t>(id), std::vector<unsigned char>(text.begin(), text.end())});
        module_ = lwp::LoadResourceModuleBytes(lwp::BuildBundle(items));
        ASSERT_NE(module_, nullptr);
        // The handle is a plain pointer; module_ keeps ownership and must live as long as the
        // handle is in use.
        SetAppResourceHandle(module_.get());
    }

    void TearDown() override
    {
        // Cleared while module_ still exists, because the members are destroyed after TearDown.
        SetAppResourceHandle(nullptr);
        if (hadConfig_) setenv("XDG_CONFIG_HOME", oldConfig_.c_str(), 1);
        else unsetenv("XDG_CONFIG_HOME");
        // Forget the test hives before their folder goes.
        lwp::RegSetHiveFile(lwp::RegRootCurrentUser(), (dir_ + "/gone/user.reg").c_str());
        lwp::RegSetHiveFile(lwp::RegRootLocalMachine(), (dir_ + "/gone/machine.reg").c_str());
        std::filesystem::remove_all(dir_);
    }

    std::string PathOf(const std::string& name) const { return dir_ + "/" + name; }
    FileSpec Spec(const std::string& name) const { return FileSpec(TextString(PathOf(name).c_str())); }

    void WriteFile(const std::string& name, const std::string& content) const
    {
        // Binary mode keeps line ends as given, so a test decides between LF and CRLF.
        std::ofstream out(PathOf(name), std::ios::binary);
        out << content;
    }
    std::string ReadFile(const std::string& name) const
    {
        // A file that cannot be opened reads as an empty text; Exists tells a missing file from an
        // empty one.
        std::ifstream in(PathOf(name), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(PathOf(name)); }

    // A database on the test base path with the test schema (or none).
    std::unique_ptr<IniDbase> Open(const ByteBuffer* schema, const std::string& version = "1.0", const std::string& installation = "",
                                   const std::string& named = "", const std::string& language = "")
    {
        // An empty name becomes an empty FileSpec, which stands for a file that is not given.
        auto spec = [&](const std::string& name) { return name.empty() ? FileSpec() : Spec(name); };
        return std::make_unique<IniDbase>(schema, spec(installation), spec(named), spec(language), TextString(kBase),
                                          TextString(version.c_str()));
    }

    // Writes a value straight into a hive, below the test base path.
    static void Put(lwp::HKEY root, const std::string& section, const char* name, const std::string& text)
    {
        lwp::HKEY key = nullptr;
        std::uint32_t disposition = 0;
        const std::string path = std::string(kBase) + "\\" + section;
        ASSERT_EQ(lwp::RegCreateKeyEx(root, path.c_str(), 0, lwp::KEY_ALL_ACCESS, &key, &disposition), lwp::ERROR_SUCCESS);
        // The size counts the closing null, as REG_SZ data does: "20" is stored as three bytes.
        ASSERT_EQ(lwp::RegSetValueEx(key, name, lwp::REG_SZ, reinterpret_cast<const std::uint8_t*>(text.c_str()),
                                     static_cast<std::uint32_t>(text.size() + 1)),
                  lwp::ERROR_SUCCESS);
        lwp::RegCloseKey(key);
    }
    // The value straight from a hive; "<missing>" when it is not there.
    static std::string Get(lwp::HKEY root, const std::string& section, const char* name)
    {
        lwp::HKEY key = nullptr;
        const std::string path = std::string(kBase) + "\\" + section;
        if (lwp::RegOpenKeyEx(root, path.c_str(), 0, lwp::KEY_READ, &key) != lwp::ERROR_SUCCESS) return "<missing>";
        // Room for 70000 bytes with the closing null; a query that fails for a longer value is
        // reported as "<missing>" too.
        std::vector<std::uint8_t> data(70000);
        std::uint32_t size = static_cast<std::uint32_t>(data.size());
        std::uint32_t type = 0;
        const auto result = lwp::RegQueryValueEx(key, name, &type, data.data(), &size);
        lwp::RegCloseKey(key);
        if (result != lwp::ERROR_SUCCESS) return "<missing>";
        // Drops the closing null counted in size; a value of no bytes gives an empty text, where
        // size - 1 would wrap round.
        return std::string(reinterpret_cast<char*>(data.data()), size ? size - 1 : 0);
    }

    std::string dir_;
    std::unique_ptr<lwp::ResModule> module_;
    bool hadConfig_ = false;
    std::string oldConfig_;
};

}  // namespace settings_test
