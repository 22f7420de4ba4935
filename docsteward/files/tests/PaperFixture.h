// A document with its files, copied from testdata into the test's scratch
// folder: main.tex (a master) with a preamble input, a package of its own,
// a body input whose picture lies in a deeper folder and one named by a
// stale whole path, a sub-document in a subfolder, a bibliography beside it
// and typesetting leftovers. Strings and settings are the tests' own.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "BatchOptions.h"
#include "FileSets.h"
#include "Services.h"
#include "docsteward/testsupport/ScratchFiles.h"

namespace paper {

namespace fs = std::filesystem;

inline FileSpec Spec(const fs::path& path) { return FileSpec(TextString(path.string().c_str())); }

inline const std::map<int, std::string>& Strings()
{
    static const std::map<int, std::string> strings = {
        {1206, ".rap"},
        {1207, "Folders"},
        {1208, "WrapMacroFolder"},
        {1219, "Files"},
        {1220, "CopyAssociates"},
        {1221, "DeleteAssociates"},
        {1222, "WrapAssociates"},
        {1223, "ExcludedExtensions"},
        {1224, "CleanUpExtensions"},
        {1242, "AskForExcluded"},
        {1234, "AM"},
        {1235, "PM"},
        {1241, "K"},
    };
    return strings;
}

class PaperTest : public testing::Test {
protected:
    void SetUp() override
    {
        dir = ScratchDir();
        source = dir / "paper";
        fs::copy(fs::path(LW_TESTDATA_DIR) / "docsteward" / "paper", source, fs::copy_options::recursive);
        steward::SetStringSource([](int id) {
            auto at = Strings().find(id);
            return at == Strings().end() ? TextString() : TextString(at->second.c_str());
        });
        WriteScratch(dir, "docsteward.ini",
                     "[Files]\r\nCopyAssociates=,.bib\r\nDeleteAssociates=,.bib,.aux\r\nWrapAssociates=,.bib\r\n"
                     "CleanUpExtensions=,.aux,.log\r\n" +
                         extraSettings + "[Folders]\r\n");
        steward::SetSettingsFile(Spec(dir / "docsteward.ini"));
        steward::SetProgramPath(Spec(dir / "docsteward"));
        steward::Options() = steward::BatchOptions();
        steward::Options().quiet = true;
        steward::SetQuietMode(true);
    }
    void TearDown() override
    {
        steward::SetSettingsFile(FileSpec());
        steward::SetProgramPath(FileSpec());
        steward::SetStringSource(nullptr);
        steward::SetQuietMode(false);
        steward::Options() = steward::BatchOptions();
    }

    // "class path" rows of a set, the path relative to root, sorted.
    static std::vector<std::string> Rows(const FileEntrySet& set, const fs::path& root)
    {
        std::vector<std::string> rows;
        for (const FileEntry& e : set.Entries()) {
            const std::string path = e.found.IsEmpty() ? e.name.GetText().str()
                                                       : fs::relative(e.found.FormatPath(kPathStyleUnix).str(), root).generic_string();
            char word[16];
            std::snprintf(word, sizeof word, "%x", e.classWord & ~(FC_SCAN | FC_MASTER));
            rows.push_back(std::string(word) + " " + path);
        }
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    // Every file below root (relative, sorted).
    static std::set<std::string> Tree(const fs::path& root)
    {
        std::set<std::string> files;
        for (const auto& f : fs::recursive_directory_iterator(root))
            if (f.is_regular_file()) files.insert(fs::relative(f.path(), root).generic_string());
        return files;
    }

    fs::path dir, source;
    std::string extraSettings;
};

}  // namespace paper
