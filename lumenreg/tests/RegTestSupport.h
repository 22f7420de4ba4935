// A fresh temporary folder per test, both hives pointed at files in it,
// and the library's filter and remapping cleared.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "LumenReg.h"
#include "RegFile.h"
#include "platform/registry/Registry.h"

// Gives registry tests their own state on disk and small helpers to fill and inspect it. SetUp and
// TearDown bracket each test because the hive files, filter and remapping belong to the library
// and outlive the fixture object. Tests place input with WriteText or Set, run library code, then
// check the outcome with Get, KeyExists or ReadText. Get and Set use the lwp registry calls
// directly, so results are checked apart from the entry and file functions being tested.
class RegTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test programs running side by side apart, and the test name keeps
        // tests within one program apart.
        dir_ = std::filesystem::temp_directory_path() /
               ("lumenreg-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // An aborted earlier run may have left a folder of the same name, and its hive files would
        // otherwise feed old values into this test.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        lwp::RegSetHiveFile(lwp::RegRootCurrentUser(), Path("user.reg").c_str());
        lwp::RegSetHiveFile(lwp::RegRootLocalMachine(), Path("machine.reg").c_str());
        LWXSetRegistryFilter(nullptr);
        ClearRegistryRemapping();
    }
    void TearDown() override
    {
        LWXSetRegistryFilter(nullptr);
        ClearRegistryRemapping();
        std::filesystem::remove_all(dir_);
    }

    // Temporary files of a file write left in the folder.
    int LeftoverTempFiles() const
    {
        int n = 0;
        for (const auto& item : std::filesystem::directory_iterator(dir_)) {
            const std::string name = item.path().filename().string();
            const std::size_t dot = name.rfind('.');
            // Only the last extension counts: "user.reg" and "x.lock" are expected, "user.reg.tmp"
            // is a leftover. A name without a dot is not counted.
            if (dot != std::string::npos && name.substr(dot) != ".reg" && name.substr(dot) != ".lock") ++n;
        }
        return n;
    }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    std::string WriteText(const std::string& name, const std::string& text) const
    {
        const std::string path = Path(name);
        // The unnamed stream closes at the end of this statement, so the text is on disk before
        // the path is returned. Binary mode keeps line ends as given.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    static std::string ReadText(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // A value read straight from the registry; type 0xFFFFFFFF when missing.
    struct Value {
        std::uint32_t type = 0xFFFFFFFF;
        std::vector<std::uint8_t> data;
        std::string Text() const
        {
            // Drops one closing zero at most, so {'h','i',0} gives "hi" while a multi-string keeps
            // its inner zeros.
            return data.empty() ? std::string() : std::string(data.begin(), data.end() - (data.back() == 0 ? 1 : 0));
        }
    };
    static Value Get(lwp::HKEY root, const std::string& path, const char* name)
    {
        Value v;
        lwp::HKEY key = nullptr;
        if (lwp::RegOpenKeyEx(root, path.c_str(), 0, lwp::KEY_READ, &key) != lwp::ERROR_SUCCESS) return v;
        std::uint32_t size = 0;
        std::uint32_t type = 0;
        // The first query passes no buffer and only learns the size; the second fetches the bytes.
        // The type is set only here, so a missing value keeps its marker.
        if (lwp::RegQueryValueEx(key, name, &type, nullptr, &size) == lwp::ERROR_SUCCESS) {
            v.data.resize(size);
            lwp::RegQueryValueEx(key, name, &type, v.data.data(), &size);
            v.type = type;
        }
        lwp::RegCloseKey(key);
        return v;
    }
    static bool KeyExists(lwp::HKEY root, const std::string& path)
    {
        lwp::HKEY key = nullptr;
        if (lwp::RegOpenKeyEx(root, path.c_str(), 0, lwp::KEY_READ, &key) != lwp::ERROR_SUCCESS) return false;
        lwp::RegCloseKey(key);
        return true;
    }
    static void Set(lwp::HKEY root, const std::string& path, const char* name, std::uint32_t type, const std::vector<std::uint8_t>& data)
    {
        lwp::HKEY key = nullptr;
        std::uint32_t disposition = 0;
        // ASSERT_EQ leaves only this helper, not the calling test, and needs a void return type.
        ASSERT_EQ(lwp::RegCreateKeyEx(root, path.c_str(), 0, lwp::KEY_ALL_ACCESS, &key, &disposition), lwp::ERROR_SUCCESS);
        ASSERT_EQ(lwp::RegSetValueEx(key, name, type, data.empty() ? nullptr : data.data(), static_cast<std::uint32_t>(data.size())),
                  lwp::ERROR_SUCCESS);
        lwp::RegCloseKey(key);
    }
    static std::vector<std::uint8_t> Bytes(const std::string& s, bool withZero = true)
    {
        std::vector<std::uint8_t> b(s.begin(), s.end());
        if (withZero) b.push_back(0);
        return b;
    }

    // Where entries parsed with underProduct set end up below a root.
    static constexpr const char* kProduct = "Software\\Korvane Software\\Lumenwrite\\5.50";
    std::filesystem::path dir_;
};
