// Shared pieces of the tag store tests: a recording alert sink, settings
// held in memory and a scratch folder with copies of the test files.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "AppAlerts.h"
#include "TagStoreHost.h"

// Installs itself as the application's alert sink for its lifetime and then puts the former one
// back, so nested recorders have to be destroyed in reverse order of creation.
class RecordingAlerts : public AppAlertSink {
public:
    RecordingAlerts() { previous_ = SetAppAlertSink(this); }
    ~RecordingAlerts() override { SetAppAlertSink(previous_); }

    // Entry n of ids and entry n of texts belong to the same alert. Returning the preset answer
    // lets a test choose the branch taken by code that asks the user.
    int ShowAlert(int, unsigned stringId, const TextString& text) override
    {
        ids.push_back(stringId);
        texts.push_back(text.str());
        return answer;
    }
    // Posted strings are dropped, so an empty ids list says nothing about them.
    void PostAlertString(int, unsigned, const TextString&) override {}

    std::vector<unsigned> ids;
    std::vector<std::string> texts;
    int answer = AlertAnswer::kNo;

private:
    AppAlertSink* previous_ = nullptr;
};

class MemorySettings : public TagStoreSettings {
public:
    TextString StyleFolder() override { return folder; }
    // An unknown section yields an empty list, since the map creates it on first access, and
    // whatever out held before is replaced.
    void SectionValues(int sectionId, std::vector<std::pair<TextString, TextString>>& out) override { out = sections[sectionId]; }
    // Follows the rule of the stored settings that an empty value deletes. With A=1 present,
    // writing A="" erases the entry, while writing B="" changes nothing and still returns true.
    bool WriteSectionValue(int sectionId, const TextString& key, const TextString& value) override
    {
        auto& values = sections[sectionId];
        for (auto it = values.begin(); it != values.end(); ++it) {
            if (it->first == key) {
                // Erasing invalidates the iterator, so the loop must be left at once, as the
                // return below does.
                if (value.IsEmpty()) values.erase(it);
                else it->second = value;
                return true;
            }
        }
        if (!value.IsEmpty()) values.emplace_back(key, value);
        return true;
    }

    TextString folder;
    std::map<int, std::vector<std::pair<TextString, TextString>>> sections;
};

// A folder that is emptied on construction and deleted with the object.
class ScratchFolder {
public:
    ScratchFolder()
    {
        // There is no current test outside a running one, so a ScratchFolder can only be built
        // inside a test or its fixture.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Suite, test name and process id together keep tests that run in parallel processes
        // apart.
        path_ = std::filesystem::temp_directory_path() /
                ("lw-tags-" + std::string(info->test_suite_name()) + "-" + info->name() + "-" + std::to_string(::getpid()));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~ScratchFolder() { std::filesystem::remove_all(path_); }

    // Only joins the names and creates nothing. An empty name gives the folder itself with a
    // trailing separator.
    std::string Path(const std::string& name) const { return (path_ / name).string(); }
    // A subfolder in the name must already exist, because opening the stream does not create it.
    std::string Write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream out(Path(name), std::ios::binary);
        out << bytes;
        return Path(name);
    }
    // Tests work on a copy, so changing it leaves the source test data as it was.
    std::string CopyTestFile(const std::string& source, const std::string& name) const
    {
        return Write(name, ReadBytes(std::string(LW_TESTDATA_DIR) + "/docfiles/tags/" + source));
    }
    // The names of the files in the folder.
    std::vector<std::string> Files() const
    {
        std::vector<std::string> names;
        // The iterator gives no fixed order and does not descend, so callers should not rely on
        // positions, and a subfolder appears by its own name.
        for (const auto& entry : std::filesystem::directory_iterator(path_)) names.push_back(entry.path().filename().string());
        return names;
    }

    // Binary mode keeps line ends and zero bytes as they are. A file that cannot be opened reads
    // as an empty string.
    static std::string ReadBytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

private:
    std::filesystem::path path_;
};
