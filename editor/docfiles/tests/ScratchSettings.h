// A settings database in a fresh folder, for the tests of the services that
// keep their data in the settings: both registry hives in the folder and a
// small resource module whose strings name the sections and keys.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "AppResources.h"
#include "platform/registry/Registry.h"
#include "platform/res/Resources.h"
#include "settings/IniDbase.h"

class ScratchSettings : public ::testing::Test {
protected:
    // The strings that name the settings a test uses.
    virtual std::vector<std::pair<int, std::string>> Names() const = 0;

    void SetUp() override
    {
        char pattern[] = "/tmp/lwscratch-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        lwp::RegSetHiveFile(lwp::RegRootCurrentUser(), (dir_ + "/user.reg").c_str());
        lwp::RegSetHiveFile(lwp::RegRootLocalMachine(), (dir_ + "/machine.reg").c_str());
        setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
        std::vector<lwp::BundleItem> items;
        std::vector<std::pair<int, std::string>> names = Names();
        names.emplace_back(608, "Program");
        names.emplace_back(611, "Version");
        for (const auto& [id, text] : names)
            items.push_back({lwp::kResTypeString, static_cast<std::uint32_t>(id), std::vector<unsigned char>(text.begin(), text.end())});
        module_ = lwp::LoadResourceModuleBytes(lwp::BuildBundle(items));
        ASSERT_NE(module_, nullptr);
        SetAppResourceHandle(module_.get());
        db_ = std::make_unique<IniDbase>(nullptr, FileSpec(), FileSpec(), FileSpec(), TextString("Software\\Lumenwrite Scratch"),
                                         TextString("1.0"));
    }
    void TearDown() override
    {
        db_.reset();
        SetAppResourceHandle(nullptr);
        lwp::RegSetHiveFile(lwp::RegRootCurrentUser(), (dir_ + "/gone/user.reg").c_str());
        lwp::RegSetHiveFile(lwp::RegRootLocalMachine(), (dir_ + "/gone/machine.reg").c_str());
        std::filesystem::remove_all(dir_);
    }

    std::string PathOf(const std::string& name) const { return dir_ + "/" + name; }
    void WriteFile(const std::string& name, const std::string& content) const
    {
        std::ofstream out(PathOf(name), std::ios::binary);
        out << content;
    }
    // Writes value under (section, key) with a key instance (-1: none).
    bool Put(int section, int key, int instance, const char* value)
    {
        IniKey k(section, key);
        if (instance >= 0) k.SetPart(IniKey::kKey, nullptr, instance);
        return db_->WriteKey(k, TextString(value), 2);
    }
    // A value named by its own text in a section.
    bool PutNamed(int section, const char* name, const char* value)
    {
        IniKey k(section, 0);
        k.SetPart(IniKey::kKey, name, -1);
        return db_->WriteKey(k, TextString(value), 2);
    }

    std::string dir_;
    std::unique_ptr<lwp::ResModule> module_;
    std::unique_ptr<IniDbase> db_;
};
