/*
 * Drives the bundle writer and the loader against each other: a small set of items is built in
 * memory or written to disk, loaded again, and then looked up by id and type. The good bytes also
 * serve as raw material for damaged copies, which are cut short or patched in one field and must
 * then be refused. File tests work in a temporary folder that goes away with its object. The
 * search tests change LW_RESOURCE_DIR, which the whole process shares, so their fixture puts it
 * back afterwards.
 */
#include "platform/res/Resources.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The length comes from the string object, so zero bytes inside a std::string survive; the RCDATA
// sample passes its length 5 explicitly for that reason.
std::vector<unsigned char> Bytes(const std::string& s) { return std::vector<unsigned char>(s.begin(), s.end()); }

std::vector<lwp::BundleItem> SampleItems()
{
    return {
        {lwp::kResTypeString, 5016, Bytes("Nested too deeply.")},
        {lwp::kResTypeString, 7, Bytes("")},
        {lwp::kResTypeRcData, 10004, Bytes(std::string("ab\0\x01\x00", 5))},
        {lwp::kResTypeIdTable, 13000, Bytes("\x00\x01")},
    };
}

class TempDir {
public:
    TempDir()
    {
        std::string pattern = (fs::temp_directory_path() / "lwres-XXXXXX").string();
        // mkdtemp replaces the X characters in pattern itself, so pattern holds the real folder
        // name once the condition has run. On failure path_ stays empty, and the destructor then
        // removes nothing.
        path_ = ::mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~TempDir()
    {
        std::error_code ec;
        // The error_code overload reports failure without throwing, which matters in a destructor.
        if (!path_.empty()) fs::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

void Set32(std::vector<unsigned char>& b, size_t at, uint32_t v)
{
    // Lowest byte first, as the bundle stores numbers: 1000 (0x3E8) becomes E8 03 00 00. The
    // caller must leave four bytes from at onwards.
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

TEST(ResBundle, LayoutIsLittleEndianWithDirectory)
{
    const std::vector<unsigned char> b = lwp::BuildBundle({{6, 0x01020304, Bytes("xyz")}});
    const std::vector<unsigned char> expected = {'L', 'W', 'R', 'B', 1, 0, 0, 0, 1,  0, 0, 0, 0, 0, 0, 0,  // header
                                                 6,   0,   0,   0,   4, 3, 2, 1, 32, 0, 0, 0, 3, 0, 0, 0,  // entry
                                                 'x', 'y', 'z'};
    EXPECT_EQ(b, expected);
}

TEST(ResBundle, RoundTripFindLoadLock)
{
    TempDir dir;
    const std::string path = dir.path() + "/m.lwres";
    ASSERT_TRUE(lwp::WriteBundle(path, SampleItems()));
    auto module = lwp::LoadResourceModuleFile(path);
    ASSERT_TRUE(module);
    EXPECT_EQ(module->GetPath(), path);

    lwp::ResourceHandle r = lwp::FindResource(module.get(), 10004, lwp::kResTypeRcData);
    ASSERT_TRUE(r);
    EXPECT_EQ(lwp::SizeofResource(module.get(), r), 5u);
    const unsigned char* data = lwp::LockResource(lwp::LoadResource(module.get(), r));
    ASSERT_TRUE(data);
    EXPECT_EQ(std::memcmp(data, "ab\0\x01\x00", 5), 0);

    // Type and id must both match.
    EXPECT_FALSE(lwp::FindResource(module.get(), 10004, lwp::kResTypeIdTable));
    EXPECT_FALSE(lwp::FindResource(module.get(), 13001, lwp::kResTypeIdTable));
    EXPECT_TRUE(lwp::FindResource(module.get(), 13000, lwp::kResTypeIdTable));
    // Null modules and handles of another module are refused.
    EXPECT_FALSE(lwp::FindResource(nullptr, 10004, lwp::kResTypeRcData));
    // The second module has the same contents but its own directory, so r, which points into the
    // first one, must be refused by identity and not by value.
    auto other = lwp::LoadResourceModuleFile(path);
    EXPECT_FALSE(lwp::LoadResource(other.get(), r));
    EXPECT_FALSE(lwp::LockResource(nullptr));
}

TEST(ResBundle, LoadStringTruncatesLikeLoadString)
{
    auto module = lwp::LoadResourceModuleBytes(lwp::BuildBundle(SampleItems()));
    ASSERT_TRUE(module);
    struct Case {
        uint32_t id;
        int size;
        int count;
        const char* text;
    };
    // The text has 18 bytes, so size 19 is the smallest that holds it with its zero; size 18 drops
    // the full stop and returns 17.
    const Case cases[] = {
        {5016, 64, 18, "Nested too deeply."},
        {5016, 19, 18, "Nested too deeply."},
        {5016, 18, 17, "Nested too deeply"},
        {5016, 4, 3, "Nes"},
        {5016, 1, 0, ""},
        {7, 16, 0, ""},  // present but empty
        {9999, 16, 0, ""},  // absent
    };
    for (const Case& c : cases) {
        char buffer[80];
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(lwp::LoadString(module.get(), c.id, buffer, c.size), c.count) << c.id << "/" << c.size;
        EXPECT_STREQ(buffer, c.text);
        // The largest size is 64 and the array has 80 bytes, so this index stays inside it; the
        // '#' fill shows whether the byte just behind the stated size was touched.
        EXPECT_EQ(buffer[c.size], '#') << "wrote past the buffer";
    }
    // With size 0 there is no room even for the terminating zero, so the byte must keep its value.
    char one = 'x';
    EXPECT_EQ(lwp::LoadString(module.get(), 5016, &one, 0), 0);
    EXPECT_EQ(one, 'x');
    EXPECT_EQ(lwp::LoadString(module.get(), 5016, nullptr, 10), 0);
    EXPECT_EQ(lwp::LoadString(nullptr, 5016, &one, 1), 0);
}

TEST(ResBundle, EveryTruncationIsRefused)
{
    const std::vector<unsigned char> good = lwp::BuildBundle(SampleItems());
    ASSERT_TRUE(lwp::LoadResourceModuleBytes(good));
    for (size_t n = 0; n < good.size(); ++n) {
        std::vector<unsigned char> cut(good.begin(), good.begin() + static_cast<long>(n));
        EXPECT_FALSE(lwp::LoadResourceModuleBytes(cut)) << "accepted " << n << " bytes";
    }
}

TEST(ResBundle, CorruptHeadersAndDirectoriesAreRefused)
{
    const std::vector<unsigned char> good = lwp::BuildBundle(SampleItems());
    const size_t firstEntry = lwp::kBundleHeaderSize;
    struct Case {
        const char* what;
        size_t at;
        uint32_t value;
    };
    // The magic value changes just the first letter, L to X. The huge count makes 16 + 16 * count
    // wrap to 0 in 32 bits. In the last case an offset of 80, the first byte behind four directory
    // entries, plus 0xFFFFFFF0 wraps to 64, which would look as if it lay inside the file.
    const Case cases[] = {
        {"magic", 0, 0x42525758},
        {"version", 4, 2},
        {"huge count", 8, 0xFFFFFFFF},
        {"count past the file", 8, 1000},
        {"offset past the end", firstEntry + 8, 0x7FFFFFFF},
        {"offset inside the directory", firstEntry + 8, 4},
        {"length past the end", firstEntry + 12, 1000},
        {"offset + length wraps", firstEntry + 12, 0xFFFFFFF0},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> bad = good;
        if (std::string(c.what) == "version") {
            bad[c.at] = static_cast<unsigned char>(c.value);
        } else {
            Set32(bad, c.at, c.value);
        }
        EXPECT_FALSE(lwp::LoadResourceModuleBytes(bad)) << c.what;
    }
    EXPECT_FALSE(lwp::LoadResourceModuleFile("/nonexistent/folder/x.lwres"));
    EXPECT_FALSE(lwp::LoadResourceModuleFile(""));
    // An empty bundle is valid and finds nothing.
    auto empty = lwp::LoadResourceModuleBytes(lwp::BuildBundle({}));
    ASSERT_TRUE(empty);
    EXPECT_FALSE(lwp::FindResource(empty.get(), 1, 6));
}

class ResSearch : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* old = std::getenv("LW_RESOURCE_DIR");
        // Kept apart from the value so that a variable set to an empty text is not confused with
        // one that was not set.
        hadOld_ = old != nullptr;
        // Copied at once, because a later setenv may invalidate the pointer from getenv.
        if (old) old_ = old;
    }
    void TearDown() override
    {
        if (hadOld_) ::setenv("LW_RESOURCE_DIR", old_.c_str(), 1);
        else ::unsetenv("LW_RESOURCE_DIR");
    }
    bool hadOld_ = false;
    std::string old_;
};

TEST_F(ResSearch, ResourceDirThenExecutableFolder)
{
    TempDir dir;
    EXPECT_EQ(lwp::BundleFileName("lwz550ENU"), "lwz550ENU.lwres");
    // The process id keeps test runs that go on at the same time from sharing a file in the
    // executable's folder.
    const std::string name = "lwtest" + std::to_string(::getpid());
    ASSERT_TRUE(lwp::WriteBundle(dir.path() + "/" + name + ".lwres", SampleItems()));
    ::setenv("LW_RESOURCE_DIR", dir.path().c_str(), 1);
    EXPECT_EQ(lwp::FindBundleFile(name), dir.path() + "/" + name + ".lwres");
    EXPECT_TRUE(lwp::LoadResourceModule(name));

    // Beside the executable when the folder has none.
    const std::string exeDir = fs::read_symlink("/proc/self/exe").parent_path().string();
    const std::string besideName = name + "b";
    const std::string beside = exeDir + "/" + besideName + ".lwres";
    ASSERT_TRUE(lwp::WriteBundle(beside, SampleItems()));
    EXPECT_EQ(lwp::FindBundleFile(besideName), beside);
    ::unsetenv("LW_RESOURCE_DIR");
    EXPECT_EQ(lwp::FindBundleFile(besideName), beside);
    // The checks before this are EXPECTs, which let the test go on, so the file beside the
    // executable is removed even when one of them fails.
    fs::remove(beside);
    EXPECT_EQ(lwp::FindBundleFile(besideName), "");
    EXPECT_FALSE(lwp::LoadResourceModule(besideName));
}

TEST_F(ResSearch, NamesThatAreNotPlainFileNamesAreRefused)
{
    TempDir dir;
    fs::create_directory(dir.path() + "/sub");
    ASSERT_TRUE(lwp::WriteBundle(dir.path() + "/sub/x.lwres", SampleItems()));
    // This file lies exactly where "../y" would lead from the sub folder, so that name has to be
    // refused for its form and not because nothing is there.
    ASSERT_TRUE(lwp::WriteBundle(dir.path() + "/y.lwres", SampleItems()));
    ::setenv("LW_RESOURCE_DIR", (dir.path() + "/sub").c_str(), 1);
    for (const char* name : {"", ".", "..", "../y", "sub/x", "..\\y", "/tmp/x"}) { EXPECT_EQ(lwp::FindBundleFile(name), "") << name; }
    EXPECT_NE(lwp::FindBundleFile("x"), "");
}

TEST(ResBundle, FailedWriteKeepsOldFile)
{
    TempDir dir;
    const std::string path = dir.path() + "/keep.lwres";
    ASSERT_TRUE(lwp::WriteBundle(path, SampleItems()));
    const auto before = fs::file_size(path);
    // A folder in the way of the rename: the write fails and leaves no
    // temporary file behind.
    EXPECT_FALSE(lwp::WriteBundle(dir.path(), SampleItems()));
    EXPECT_FALSE(lwp::WriteBundle(dir.path() + "/missing/x.lwres", SampleItems()));
    EXPECT_EQ(fs::file_size(path), before);
    int files = 0;
    for (const auto& e : fs::directory_iterator(dir.path())) {
        (void)e;
        ++files;
    }
    // The one file is keep.lwres; a temporary file left in this folder would raise the count.
    EXPECT_EQ(files, 1);
}

}  // namespace
