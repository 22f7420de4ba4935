/*
 * Tests wildcard searches and modification times on real files, in a temporary folder made before
 * each test and removed after it. FindFirst starts a search and returns the first name, FindNext
 * steps through the rest, and Close ends it; a DirScan holds one search at a time. Names match
 * without regard to case, and results come back sorted.
 */
#include "DirScan.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class DirScanTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X's, so this must be a writable array.
        char pattern[] = "/tmp/lwdirscanXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        // "b" is made before "a", so the sorted result cannot come from the order of creation.
        std::ofstream(dir_ + "/b.tex") << "b";
        std::ofstream(dir_ + "/a.tex") << "a";
        std::ofstream(dir_ + "/c.log") << "c";
        fs::create_directory(dir_ + "/Folder");
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Joins with a backslash to a folder written with slashes, so the scan has to accept both in
    // one path.
    TextString Pattern(const std::string& name) const { return TextString((dir_ + "\\" + name).c_str()); }

    std::string dir_;
};

TEST_F(DirScanTest, ListsMatchesThenStaysAtTheEnd)
{
    DirScan scan;
    TextString name;
    std::vector<std::string> names;
    ASSERT_TRUE(scan.FindFirst(Pattern("*.TEX"), name));
    // FindFirst has already delivered a name, so the body must run before FindNext.
    do {
        names.push_back(name.str());
    } while (scan.FindNext(name));
    EXPECT_EQ(names, (std::vector<std::string>{"a.tex", "b.tex"}));
    // Running out of names does not close the search; it stays open until Close.
    EXPECT_FALSE(scan.FindNext(name));
    EXPECT_TRUE(scan.IsOpen());
    scan.Close();
    EXPECT_FALSE(scan.IsOpen());
    EXPECT_FALSE(scan.FindNext(name));

    // Everything, the two folder entries included, and the record of each.
    names.clear();
    ASSERT_TRUE(scan.FindFirst(Pattern("*"), name));
    do {
        names.push_back(name.str());
        EXPECT_EQ(scan.IsDirectoryEntry(), name == "." || name == ".." || name == "Folder") << name.str();
    } while (scan.FindNext(name));
    // The order is by character code, which puts "Folder" ahead of the lower-case names.
    EXPECT_EQ(names, (std::vector<std::string>{".", "..", "Folder", "a.tex", "b.tex", "c.log"}));
}

TEST_F(DirScanTest, NoMatchLeavesNoSearchOpen)
{
    DirScan scan;
    TextString name("kept");
    ASSERT_TRUE(scan.FindFirst(Pattern("*.log"), name));
    EXPECT_EQ(name, "c.log");
    // A new search replaces the open one; without a match none stays open.
    EXPECT_FALSE(scan.FindFirst(Pattern("*.pdf"), name));
    EXPECT_FALSE(scan.IsOpen());
    EXPECT_FALSE(scan.FindNext(name));
    EXPECT_FALSE(scan.FindFirst(Pattern("missing\\*"), name));
    EXPECT_FALSE(scan.IsOpen());
}

TEST_F(DirScanTest, GetModTime)
{
    const time_t folderTime = 1000000000;  // 2001-09-09
    const time_t fileTime = 1200000000;  // 2008-01-10
    struct utimbuf times {
        folderTime, folderTime
    };
    ASSERT_EQ(utime((dir_ + "/Folder").c_str(), &times), 0);
    times = {fileTime, fileTime};
    ASSERT_EQ(utime((dir_ + "/a.tex").c_str(), &times), 0);

    DirScan scan;
    EXPECT_EQ(scan.GetModTime(Pattern("folder")), folderTime);
    EXPECT_EQ(scan.GetModTime(Pattern("A.tex")), fileTime);
    EXPECT_FALSE(scan.IsOpen());
    // A missing file and a missing folder both give -1.
    EXPECT_EQ(scan.GetModTime(Pattern("missing.tex")), -1);
    EXPECT_EQ(scan.GetModTime(Pattern("nodir\\x")), -1);
}

}  // namespace
