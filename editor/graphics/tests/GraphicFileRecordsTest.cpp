// Shared file records of graphics and the probes of unreachable folders:
// one record per path whatever its case, sorted buckets, files deleted
// only when nothing keeps them, and probes that wait 300 seconds.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "FileUtil.h"
#include "GraphicFileRecords.h"

namespace {

namespace fs = std::filesystem;

FileSpec Spec(const std::string& path) { return FileSpec(TextString(path.c_str())); }

// Gives each test an empty folder of its own and a clock that it moves by hand.
class GraphicFileRecords : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test runs that go on at the same time out of each other's folder.
        dir = fs::path(::testing::TempDir()) / ("gfiles-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    // The file gets one byte, since only its existence and time matter here, not its content.
    std::string Touch(const std::string& name)
    {
        const std::string path = (dir / name).string();
        std::ofstream(path) << "x";
        return path;
    }
    fs::path dir;
    // In seconds. The tables read it through a lambda that captures the fixture, so adding to it
    // moves their time at once, without any waiting.
    std::int32_t clock = 1000000;
};

TEST_F(GraphicFileRecords, OneRecordPerPathAndSortedBuckets)
{
    GraphicFileTable table([this] { return clock; });
    GraphicFile* a = table.AcquireFile(Spec("/doc/Pic.PNG"), 0, 1, true);
    ASSERT_NE(a, nullptr);
    // Another spelling of the path adds a use to the first record and makes no second one.
    EXPECT_EQ(table.AcquireFile(Spec("/doc/pic.png"), 0, 1, true), a);
    EXPECT_EQ(a->useCounts[1], 2);
    EXPECT_EQ(table.AcquireFile(Spec(""), 0, 1, true), nullptr);
    EXPECT_EQ(table.FindFile(Spec("")), nullptr);

    // Names whose bytes add up alike share a bucket, kept in path order.
    GraphicFile* b = table.AcquireFile(Spec("/doc/B.AMP"), 0, 0, false);
    // Added after B.AMP but expected before it, so the order cannot come from the order of
    // insertion.
    GraphicFile* first = table.AcquireFile(Spec("/doc/A.BMP"), 0, 0, false);
    // The folders differ on purpose: the bucket depends on the file name alone.
    ASSERT_EQ(GraphicFileTable::BucketOf(Spec("/x/A.BMP")), GraphicFileTable::BucketOf(Spec("/y/B.AMP")));
    const auto& bucket = table.Bucket(GraphicFileTable::BucketOf(Spec("/doc/A.BMP")));
    ASSERT_GE(bucket.size(), 2u);
    auto at = [&](GraphicFile* f) {
        return std::find_if(bucket.begin(), bucket.end(), [&](const auto& p) { return p.get() == f; }) - bucket.begin();
    };
    EXPECT_LT(at(first), at(b));
    EXPECT_EQ(b->useCounts[0], 0);
    TextString text;
    ASSERT_TRUE(b->ExtensionText(text));
    EXPECT_STREQ(text.c_str(), ".AMP");
}

TEST_F(GraphicFileRecords, SweepDeletesOnlyFilesNothingKeeps)
{
    GraphicFileTable table([this] { return clock; });
    struct Case {
        const char* name;
        std::uint32_t flags;
        bool used;
        bool stays;
    };
    const Case cases[] = {
        {"made.png", kFileExists, false, false},
        {"kept.png", kFileExists | kFileKeep2, false, true},
        {"fixed.png", kFileExists | kFileKeepFixed, false, true},
        {"unseen.png", 0, false, true},
        {"used.png", kFileExists, true, true},
    };
    for (const Case& c : cases) table.AcquireFile(Spec(Touch(c.name)), c.flags, 2, c.used);
    // Four records go but only made.png leaves the disk. The number counts idle records, not
    // deleted files, and used.png keeps its record through its use.
    EXPECT_EQ(table.PurgeIdleFiles(), 4);
    for (const Case& c : cases) EXPECT_EQ(fs::exists(dir / c.name), c.stays) << c.name;
    EXPECT_EQ(table.Count(), 1u);
}

TEST_F(GraphicFileRecords, RefreshMoveAndChangesOnDisk)
{
    GraphicFileTable table([this] { return clock; });
    const std::string path = Touch("old.png");
    GraphicFile* file = table.AcquireFile(Spec(path), 0, 0, true);
    EXPECT_TRUE(table.Refresh(*file) & kFileExists);
    ASSERT_TRUE(table.UpdateModTime(*file));
    EXPECT_FALSE(table.HasChanged(*file));
    // A minute is added to the stored time, so the change does not depend on how fast the test
    // runs.
    SetFileModTime(Spec(path), DateStamp(file->modTime + 60));
    EXPECT_TRUE(table.HasChanged(*file));

    const std::string moved = (dir / "new.png").string();
    file->fileFlags |= kFileKeepFixed;
    // The fixed bit refuses the move unless the last argument forces it.
    EXPECT_FALSE(table.MoveTo(*file, Spec(moved), false));
    ASSERT_TRUE(table.MoveTo(*file, Spec(moved), true));
    EXPECT_TRUE(fs::exists(moved));
    EXPECT_FALSE(fs::exists(path));
    // The move renames the file and files the same record under its new path, so pointers to it
    // stay good and the old path finds nothing.
    EXPECT_EQ(table.FindFile(Spec(moved)), file);
    EXPECT_EQ(table.FindFile(Spec(path)), nullptr);

    fs::remove(moved);
    // Refresh also takes the existence bit away again when the file has gone.
    EXPECT_FALSE(table.Refresh(*file) & kFileExists);
}

TEST_F(GraphicFileRecords, ProbesAnswerFromMemoryForFiveMinutes)
{
    PathProbeList probes([this] { return clock; });
    const fs::path folder = dir / "later";
    const FileSpec file = Spec((folder / "pic.png").string());
    // The missing folder gives 2 and leaves a probe behind, which answers the calls that follow.
    EXPECT_EQ(probes.CheckPath(file), 2);  // the folder is missing
    ASSERT_EQ(probes.Count(), 1u);
    EXPECT_FALSE(probes.IsReachable(file));
    EXPECT_EQ(probes.SafeModTime(file), 0);

    fs::create_directories(folder);
    std::ofstream((folder / "pic.png").string()) << "x";
    // 299 seconds are one too few: the folder exists by now, yet the stored answer stands. One
    // second more reaches 300 and the disk is asked again.
    clock += 299;
    EXPECT_EQ(probes.CheckPath(file), 2);  // still the stored answer
    clock += 1;
    EXPECT_EQ(probes.CheckPath(file), 0);  // asked again: the probe goes
    EXPECT_EQ(probes.Count(), 0u);
    EXPECT_TRUE(probes.IsReachable(file));
    EXPECT_GT(probes.SafeModTime(file), 0);

    probes.AddProbe(Spec(folder.string()), 4);
    // Adding the same folder twice keeps one probe.
    probes.AddProbe(Spec(folder.string()), 4);
    EXPECT_EQ(probes.Count(), 1u);
    // Given the path of a file, this drops the probe of the folder that holds it.
    probes.ForgetProbes(file);
    EXPECT_EQ(probes.Count(), 0u);
}

}  // namespace
