// The plot file registry: one handle per file however its path is spelt,
// references, keep marks, copies and the purge of unreferenced files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "PlotFileRegistry.h"

namespace fs = std::filesystem;

namespace {

// Gives each registry test a scratch folder with real files, since handles, copies and purges are
// checked against the disk. SetUp creates the folder with a "sub" folder inside, Make writes a
// file there and returns its path, and TearDown deletes the whole tree. Each test creates its own
// registry, so no handles carry over.
class PlotFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes running at the same time out of each other's
        // folders.
        root_ = fs::temp_directory_path() / ("lw-plotfiles-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "sub");
    }
    void TearDown() override { fs::remove_all(root_); }
    std::string Make(const std::string& name, const std::string& content = "plot")
    {
        // The stream is a temporary, so the file is flushed and closed before the path is
        // returned.
        std::ofstream((root_ / name).string()) << content;
        return (root_ / name).string();
    }
    fs::path root_;
};

TEST_F(PlotFiles, OnePathSpeltTwoWaysIsOneFileWithTwoReferences)
{
    PlotFileRegistry registry;
    const std::string plain = Make("a.xvz");
    const int a = registry.Acquire(plain);
    const int b = registry.Acquire((root_ / "sub" / ".." / "a.xvz").string());
    EXPECT_NE(a, 0);
    EXPECT_EQ(a, b);
    EXPECT_EQ(registry.References(a), 2);
    EXPECT_EQ(registry.PathOf(a), plain);
    // Handle 0 stands for no file.
    EXPECT_EQ(registry.FindOrAdd(""), 0);
    EXPECT_EQ(registry.PathOf(99), "");
    registry.Release(99);  // unknown: nothing happens
}

TEST_F(PlotFiles, PurgeDeletesUnreferencedFilesThatAreNotKept)
{
    PlotFileRegistry registry;
    const std::string temporary = Make("t.xvz"), kept = Make("k.xvz");
    const int t = registry.Acquire(temporary);
    registry.AddRef(t);
    const int k = registry.Acquire(kept);
    EXPECT_FALSE(registry.SetKeep(k, true));
    EXPECT_FALSE(registry.CanDelete(t));  // two references
    // Both files are still referenced, so nothing is purged yet.
    EXPECT_EQ(registry.Purge(), 0);
    registry.Release(t);
    registry.Release(t);
    registry.Release(t);  // never below 0
    EXPECT_EQ(registry.References(t), 0);
    registry.Release(k);
    // The count includes both unreferenced files, although the kept one stays on disk.
    EXPECT_EQ(registry.Purge(), 2);
    EXPECT_FALSE(fs::exists(temporary));
    EXPECT_TRUE(fs::exists(kept));
    EXPECT_EQ(registry.PathOf(t), "");
}

TEST_F(PlotFiles, CopiesGoToANewNameInAFolderOrToTheNameGiven)
{
    PlotFileRegistry registry;
    const int source = registry.Acquire(Make("s.xvz", "scene"));
    const int inFolder = registry.CopyTo(source, (root_ / "sub").string());
    const fs::path copied = registry.PathOf(inFolder);
    EXPECT_EQ(copied.parent_path(), root_ / "sub");
    EXPECT_EQ(copied.extension(), ".xvz");
    EXPECT_TRUE(fs::exists(copied));
    const int named = registry.CopyTo(source, (root_ / "named.xvz").string());
    EXPECT_EQ(registry.PathOf(named), (root_ / "named.xvz").string());
    std::string content;
    std::getline(std::ifstream((root_ / "named.xvz").string()), content);
    EXPECT_EQ(content, "scene");
    // CopyTo returns a handle without taking a reference, so a caller who wants to hold the copy
    // through a purge must add one.
    EXPECT_EQ(registry.References(named), 0);
    // Two temporary names in a row differ.
    EXPECT_NE(registry.MakeTempName(root_.string(), ".xvz"), registry.MakeTempName(root_.string(), ".xvz"));
}

}  // namespace
