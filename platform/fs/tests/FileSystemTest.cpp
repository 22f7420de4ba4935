/*
 * Checks the lwp file layer, which offers Windows-style file calls over POSIX paths, by running it
 * on real files and comparing return values, last errors and what is left on disk. FsTest gives a
 * test its own folder under /tmp. Path and Win spell the same file in POSIX and Windows form,
 * while Write and Read bypass the layer, so results are judged independently of it. Many tests
 * loop over a table of Case rows in order. Drive roots, share mounts and environment variables
 * outlive a single call, so tests must set them before the lookup that needs them and clear them
 * again.
 */
#include "platform/fs/FileSystem.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A fresh folder per test; drive and share tables are reset around it.
class FsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X characters in place, so the template must be a writable array
        // and not a string literal.
        char pattern[] = "/tmp/lwfsXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        lwp::ResetDriveTable();
        lwp::ResetUncMounts();
        // The environment belongs to the whole process. Values from the shell or an earlier test
        // would otherwise add shares, or give the Q drive that several tests expect to be absent.
        unsetenv("LW_UNC_MOUNTS");
        unsetenv("LW_DRIVE_Q");
    }
    void TearDown() override
    {
        lwp::ResetDriveTable();
        lwp::ResetUncMounts();
        // Tests take permissions away from files and folders, so these are given back before
        // remove_all. The loop body runs before the iterator steps into an entry, which means a
        // folder of mode 0 is opened up before its contents are listed.
        std::error_code ec;
        for (const auto& entry : fs::recursive_directory_iterator(dir_, ec))
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir_, ec);
    }

    // A plain join with no clean-up: names with backslashes, dots or the wrong case reach the
    // layer exactly as the test wrote them.
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    // The same file in Windows form on drive C:, which maps to "/".
    std::string Win(const std::string& name) const
    {
        // With dir_ "/tmp/lwfsAb12Cd", Win("d") gives "C:\tmp\lwfsAb12Cd\d". Win("") ends in a
        // backslash and so names the test folder itself.
        std::string text = "C:" + Path(name);
        std::replace(text.begin(), text.end(), '/', '\\');
        return text;
    }
    // Replaces any earlier content. The stream is a temporary that closes at the end of the
    // statement, so the bytes are in the file before the next call looks at it.
    void Write(const std::string& name, const std::string& text) const { std::ofstream(Path(name), std::ios::binary) << text; }
    std::string Read(const std::string& name) const
    {
        // A file that cannot be opened reads as "", the same as an empty one; tests that care
        // about the difference also check fs::exists.
        std::ifstream in(Path(name), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::string dir_;
};

// Root passes permission checks whatever the mode bits say, so expectations that rest on a refused
// access hold only for other users.
bool RunningAsRoot() { return geteuid() == 0; }

// ---------------------------------------------------------------- mapping

TEST_F(FsTest, PathMappingTable)
{
    fs::create_directories(Path("d/sub"));
    // D comes from the drive table and E from the environment, so both sources are covered. The
    // letter is set as 'd' and looked up as "D:" and "d:", which shows that its case does not
    // count.
    lwp::SetDriveRoot('d', Path("d"));
    setenv("LW_DRIVE_E", Path("d/sub").c_str(), 1);
    setenv("LW_UNC_MOUNTS", "envsrv/pub:other/x", 1);
    // True adds a share and false removes it. The spelling given here, "Srv" and "Share", is the
    // one expected in the native path, however the caller spells it.
    lwp::SetUncMount("Srv", "Share", true);
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);

    // The error is compared only for rows with an empty out; rows that map are judged by the path
    // alone.
    struct Case {
        std::string in;
        std::string out;  // empty: not mappable
        lwp::ErrorCode error;
    };
    const Case cases[] = {
        {Win("d"), Path("d"), 0},
        {"D:\\sub\\f.txt", Path("d") + "/sub/f.txt", 0},
        {"d:/sub/../f.txt", Path("d") + "/f.txt", 0},
        {"D:\\..\\..\\f", Path("d") + "/f", 0},  // ".." stops at the root
        {"D:\\sub\\", Path("d") + "/sub/", 0},  // trailing separator kept
        {"E:\\f", Path("d/sub") + "/f", 0},  // from LW_DRIVE_E
        {"C:\\", "/", 0},
        {dir_ + "\\d\\.\\sub", Path("d/sub"), 0},  // "\" in a POSIX path
        {"rel\\x", std::string(cwd) + "/rel/x", 0},
        {"\\\\SRV\\share\\a\\b", "/Srv/Share/a/b", 0},  // configured share, any case
        {"//envsrv/PUB/x", "/envsrv/pub/x", 0},  // share from LW_UNC_MOUNTS
        {"Q:\\x", "", lwp::ERROR_PATH_NOT_FOUND},  // no such drive
        {"\\\\srv\\other\\x", "", lwp::ERROR_BAD_NETPATH},
        {"\\\\lonely", "", lwp::ERROR_BAD_NETPATH},
        {"", "", lwp::ERROR_PATH_NOT_FOUND},
    };
    for (const Case& c : cases) {
        // Cleared for each row, so that an error left by an earlier failing row cannot satisfy
        // this one.
        lwp::SetLastError(0);
        const std::optional<std::string> native = lwp::ToNativePath(c.in);
        if (c.out.empty()) {
            EXPECT_FALSE(native.has_value()) << c.in;
            EXPECT_EQ(lwp::GetLastError(), c.error) << c.in;
        } else {
            ASSERT_TRUE(native.has_value()) << c.in;
            EXPECT_EQ(*native, c.out) << c.in;
        }
    }

    // A table entry wins over the environment; removing it brings the
    // environment back.
    lwp::SetDriveRoot('E', Path("d"));
    EXPECT_EQ(lwp::ToNativePath("e:\\f").value_or(""), Path("d") + "/f");
    lwp::SetDriveRoot('E', "");
    EXPECT_EQ(lwp::ToNativePath("e:\\f").value_or(""), Path("d/sub") + "/f");
    // SetUp does not clear LW_DRIVE_E, so this call is also the clean-up that keeps the variable
    // out of later tests.
    unsetenv("LW_DRIVE_E");
    EXPECT_FALSE(lwp::ToNativePath("e:\\f").has_value());
    unsetenv("LW_UNC_MOUNTS");
}

TEST_F(FsTest, CaseInsensitiveFallbackComponentByComponent)
{
    fs::create_directories(Path("Docs/Sub"));
    Write("Docs/Sub/Report.TEX", "x");
    // Two names that differ only in case need a case-sensitive file system under /tmp; elsewhere
    // the second write would replace the first file.
    Write("Docs/same", "lower");
    Write("Docs/SAME", "upper");

    struct Case {
        std::string in, out;
    };
    // Paths are matched one component at a time. For "docs/missing/Report.tex", "docs" finds
    // "Docs", "missing" finds nothing, and from there the text is kept. For "docs/Same" neither
    // file matches exactly, and "SAME" wins because 'S' (0x53) sorts before 's' (0x73).
    const Case cases[] = {
        {"docs/sub/report.tex", "Docs/Sub/Report.TEX"},
        {"DOCS\\SUB\\REPORT.TEX", "Docs/Sub/Report.TEX"},
        {"docs/missing/Report.tex", "Docs/missing/Report.tex"},  // rest as written
        {"docs/same", "Docs/same"},  // exact name first
        {"docs/SAME", "Docs/SAME"},
        {"docs/Same", "Docs/SAME"},  // first in byte order
        // Every name as written, only the last in another case, a folder in
        // another case before names as written, a missing file in a folder
        // as written, a file taken for a folder.
        {"Docs/Sub/Report.TEX", "Docs/Sub/Report.TEX"},
        {"Docs/Sub/report.tex", "Docs/Sub/Report.TEX"},
        {"Docs/sub/Report.TEX", "Docs/Sub/Report.TEX"},
        {"Docs/Sub/missing.tex", "Docs/Sub/missing.tex"},
        {"Docs/Sub/report.tex/x", "Docs/Sub/Report.TEX/x"},
    };
    // A failed mapping becomes "", which equals none of the expected paths, so it shows up as a
    // mismatch and does not throw.
    for (const Case& c : cases) EXPECT_EQ(lwp::ToNativePath(Path(c.in)).value_or(""), Path(c.out)) << c.in;

    // Every call goes through the mapping.
    EXPECT_EQ(lwp::GetFileAttributes(Win("DOCS\\sub\\report.tex")), lwp::FILE_ATTRIBUTE_NORMAL);
    // The opened handle must lead to the real file, so one byte is read back and compared with
    // what Write stored.
    lwp::FileHandle file = lwp::CreateFile(Win("docs\\SUB\\report.tex"), lwp::GENERIC_READ, lwp::FILE_SHARE_READ, lwp::OPEN_EXISTING);
    ASSERT_NE(file, nullptr);
    char c = 0;
    std::uint32_t done = 0;
    EXPECT_TRUE(lwp::ReadFile(file, &c, 1, &done));
    EXPECT_EQ(c, 'x');
    lwp::CloseHandle(file);
}

TEST_F(FsTest, NamesIgnoringCaseFollowTheFolderAsItChanges)
{
    fs::create_directories(Path("Prog"));
    Write("Prog/Tool.dat", "x");
    // Looks a name up through the layer in the test folder. The lookups below depend on one
    // another: an earlier one may leave a listing behind that a later one must not trust blindly.
    const auto native = [&](const std::string& name) { return lwp::ToNativePath(Path(name)).value_or(""); };
    // A folder whose entries changed long ago: its listing may be kept
    // between lookups.
    const struct timespec old[2] = {{1600000000, 0}, {1600000000, 0}};
    // Sets access and modification time together. utimensat cannot set the change time, which the
    // system moves forward on each such call, so only the modification time can be made to look
    // old.
    ASSERT_EQ(utimensat(AT_FDCWD, Path("Prog").c_str(), old, 0), 0);
    EXPECT_EQ(native("prog/TOOL.DAT"), Path("Prog/Tool.dat"));
    // The miss matters as much as the hit above: the answer "no such name" must not outlive the
    // creation of New.DAT below.
    EXPECT_EQ(native("prog/new.dat"), Path("Prog/new.dat"));  // missing: as written

    // Made after those lookups: found by its own name and by another case.
    Write("Prog/New.DAT", "y");
    // The same request that was answered with "new.dat" as written must now give the spelling on
    // disk.
    EXPECT_EQ(native("prog/new.dat"), Path("Prog/New.DAT"));
    EXPECT_EQ(lwp::GetFileAttributes(Win("PROG\\NEW.dat")), lwp::FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(native("Prog/New.DAT"), Path("Prog/New.DAT"));

    // Still so when the folder's time is set back to what it was.
    ASSERT_EQ(utimensat(AT_FDCWD, Path("Prog").c_str(), old, 0), 0);
    EXPECT_EQ(native("PROG/tool.dat"), Path("Prog/Tool.dat"));
    Write("Prog/later.TXT", "z");
    // Adding the file moved the folder's modification time, and this puts back the value it had at
    // the last lookup. Comparing modification times alone would call the old listing current and
    // miss later.TXT.
    ASSERT_EQ(utimensat(AT_FDCWD, Path("Prog").c_str(), old, 0), 0);
    EXPECT_EQ(native("prog/LATER.txt"), Path("Prog/later.TXT"));
    // A name removed, or renamed to another case, is looked up again.
    fs::rename(Path("Prog/Tool.dat"), Path("Prog/TOOL.dat"));
    // After the rename the folder has as many entries as before and the same modification time, so
    // neither of these gives the change away.
    ASSERT_EQ(utimensat(AT_FDCWD, Path("Prog").c_str(), old, 0), 0);
    EXPECT_EQ(native("prog/tool.dat"), Path("Prog/TOOL.dat"));
    fs::remove(Path("Prog/TOOL.dat"));
    // The folder part is still corrected to "Prog", while the last name, now without a match,
    // stays as the caller wrote it.
    EXPECT_EQ(native("prog/tool.dat"), Path("Prog/tool.dat"));
    EXPECT_EQ(lwp::GetFileAttributes(Path("prog/tool.dat")), lwp::INVALID_FILE_ATTRIBUTES);

    // A folder replaced by another of the same name and times.
    fs::create_directories(Path("Other"));
    Write("Other/Only.dat", "w");
    // Gives both folders the same modification time, so that after the swap "Prog" is a different
    // folder that looks the same by path and time.
    ASSERT_EQ(utimensat(AT_FDCWD, Path("Other").c_str(), old, 0), 0);
    ASSERT_EQ(utimensat(AT_FDCWD, Path("Prog").c_str(), old, 0), 0);
    // Makes the layer look into the old Prog just before the swap, so that any listing it keeps is
    // one of the folder about to be moved away.
    EXPECT_EQ(native("prog/later.txt"), Path("Prog/later.TXT"));
    fs::rename(Path("Prog"), Path("Gone"));
    fs::rename(Path("Other"), Path("Prog"));
    EXPECT_EQ(native("prog/only.dat"), Path("Prog/Only.dat"));
    // New.DAT went away with the old folder, so the name comes back as written; finding "New.DAT"
    // here would mean that the old listing was still in use.
    EXPECT_EQ(native("prog/new.dat"), Path("Prog/new.dat"));
}

TEST_F(FsTest, FullLongAndShortPathNames)
{
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    struct Case {
        std::string in, out;
    };
    // These names are worked out as text and need not exist. A drive path keeps the case of its
    // letter and gets backslashes, "d:rel" is taken from the root of d, and surplus ".." stops at
    // "/". Only the relative name uses the current folder.
    const Case cases[] = {
        {"C:\\a\\.\\b\\..\\c", "C:\\a\\c"},          {"c:/x/y/", "c:\\x\\y\\"}, {"d:rel", "d:\\rel"},
        {"\\\\srv\\sh\\a\\..\\b", "\\\\srv\\sh\\b"}, {"/a/b/../../..", "/"},    {"rel/../x", std::string(cwd) + "/x"},
    };
    for (const Case& c : cases) EXPECT_EQ(lwp::GetFullPathName(c.in), c.out) << c.in;

    fs::create_directories(Path("Long/Name"));
    // The long form needs an existing file and returns the spelling on disk. The short form also
    // needs one, but returns the text as it was passed in.
    EXPECT_EQ(lwp::GetLongPathName(Path("long/NAME")), Path("Long/Name"));
    EXPECT_EQ(lwp::GetLongPathName(Path("long/missing")), "");
    // The two errors tell which part is missing: in "long/missing" the folder exists and only the
    // last name does not, while in "nope/x" the folder itself is absent.
    EXPECT_EQ(lwp::GetLastError(), lwp::ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(lwp::GetShortPathName(Path("long/NAME")), Path("long/NAME"));
    EXPECT_EQ(lwp::GetShortPathName(Path("nope/x")), "");
    EXPECT_EQ(lwp::GetLastError(), lwp::ERROR_PATH_NOT_FOUND);
}

// ---------------------------------------------------------------- files

TEST_F(FsTest, OpenDispositions)
{
    Write("exists.txt", "old contents");
    fs::create_directory(Path("folder"));
    Write("readonly.txt", "ro");
    chmod(Path("readonly.txt").c_str(), 0444);

    const std::uint32_t RW = lwp::GENERIC_READ | lwp::GENERIC_WRITE;
    struct Case {
        const char* name;
        std::uint32_t access, disposition;
        bool opens;
        lwp::ErrorCode error;  // last error after the call
        // Size in bytes, read from the disk after the handle is closed. kFolder marks a folder,
        // whose size is not compared.
        long sizeAfter;  // -1: file absent afterwards
    };
    const long kFolder = 4096;
    // The rows share files, so their order matters. exists.txt holds the 12 bytes of "old
    // contents" until CREATE_ALWAYS empties it, and missing.txt must still be absent when
    // TRUNCATE_EXISTING is tried. The refused CREATE_ALWAYS on readonly.txt must leave its 2
    // bytes.
    const Case cases[] = {
        {"exists.txt", RW, lwp::CREATE_NEW, false, lwp::ERROR_FILE_EXISTS, 12},
        {"new1.txt", RW, lwp::CREATE_NEW, true, 0, 0},
        {"exists.txt", lwp::GENERIC_READ, lwp::OPEN_EXISTING, true, 0, 12},
        {"missing.txt", lwp::GENERIC_READ, lwp::OPEN_EXISTING, false, lwp::ERROR_FILE_NOT_FOUND, -1},
        {"nodir/missing.txt", RW, lwp::OPEN_ALWAYS, false, lwp::ERROR_PATH_NOT_FOUND, -1},
        {"exists.txt", RW, lwp::OPEN_ALWAYS, true, lwp::ERROR_ALREADY_EXISTS, 12},
        {"new2.txt", RW, lwp::OPEN_ALWAYS, true, 0, 0},
        {"exists.txt", RW, lwp::CREATE_ALWAYS, true, lwp::ERROR_ALREADY_EXISTS, 0},
        {"missing.txt", RW, lwp::TRUNCATE_EXISTING, false, lwp::ERROR_FILE_NOT_FOUND, -1},
        {"folder", lwp::GENERIC_READ, lwp::OPEN_EXISTING, false, lwp::ERROR_ACCESS_DENIED, kFolder},
        {"readonly.txt", RW, lwp::OPEN_EXISTING, false, lwp::ERROR_ACCESS_DENIED, 2},
        {"readonly.txt", RW, lwp::CREATE_ALWAYS, false, lwp::ERROR_ACCESS_DENIED, 2},
        {"readonly.txt", lwp::GENERIC_READ, lwp::OPEN_EXISTING, true, 0, 2},
    };
    for (const Case& c : cases) {
        // A value that no row expects. Rows that expect 0 thus prove that a successful open sets
        // the last error and does not just leave it alone.
        lwp::SetLastError(999);
        lwp::FileHandle file = lwp::CreateFile(Win(c.name), c.access, lwp::FILE_SHARE_READ, c.disposition);
        EXPECT_EQ(file != nullptr, c.opens) << c.name << " " << c.disposition;
        // OPEN_ALWAYS and CREATE_ALWAYS report ERROR_ALREADY_EXISTS together with a valid handle,
        // so a caller must judge success by the handle and not by the last error.
        EXPECT_EQ(lwp::GetLastError(), c.error) << c.name << " " << c.disposition;
        if (file) lwp::CloseHandle(file);
        std::error_code ec;
        if (c.sizeAfter < 0) {
            EXPECT_FALSE(fs::exists(Path(c.name))) << c.name;
        } else if (c.sizeAfter != kFolder) {
            EXPECT_EQ(static_cast<long>(fs::file_size(Path(c.name), ec)), c.sizeAfter) << c.name;
        }
    }
}

TEST_F(FsTest, ReadWriteSeekAndEndOfFile)
{
    lwp::FileHandle file = lwp::CreateFile(Path("data.bin"), lwp::GENERIC_READ | lwp::GENERIC_WRITE, lwp::FILE_SHARE_READ, lwp::CREATE_NEW);
    ASSERT_NE(file, nullptr);
    std::uint32_t done = 0;
    ASSERT_TRUE(lwp::WriteFile(file, "hello world", 11, &done));
    EXPECT_EQ(done, 11u);
    EXPECT_EQ(lwp::GetFileSize(file), 11);

    // The write left the position at 11. From 6 there are 5 bytes left, so asking for 16 succeeds
    // with done at 5, and the next read finds nothing.
    EXPECT_EQ(lwp::SetFilePointer(file, 6, lwp::FILE_BEGIN), 6);
    char buffer[16] = {};
    ASSERT_TRUE(lwp::ReadFile(file, buffer, 16, &done));
    EXPECT_EQ(std::string(buffer, done), "world");
    ASSERT_TRUE(lwp::ReadFile(file, buffer, 16, &done));  // at the end: success, nothing
    EXPECT_EQ(done, 0u);

    // The file has 11 bytes: 5 back from the end is 6, and 2 back from there is 4. Another 5 back
    // would be -1, which is refused with the position still at 4.
    EXPECT_EQ(lwp::SetFilePointer(file, -5, lwp::FILE_END), 6);
    EXPECT_EQ(lwp::SetFilePointer(file, -2, lwp::FILE_CURRENT), 4);
    EXPECT_EQ(lwp::SetFilePointer(file, -5, lwp::FILE_CURRENT), -1);
    EXPECT_EQ(lwp::GetLastError(), lwp::ERROR_NEGATIVE_SEEK);
    EXPECT_EQ(lwp::SetFilePointer(file, 0, lwp::FILE_CURRENT), 4);  // unchanged

    EXPECT_EQ(lwp::SetFilePointer(file, 5, lwp::FILE_BEGIN), 5);
    // The file ends at the current position, so the seek before this call decides the size: 5
    // keeps "hello", and 8 then adds three zero bytes.
    ASSERT_TRUE(lwp::SetEndOfFile(file));
    EXPECT_EQ(lwp::GetFileSize(file), 5);
    EXPECT_EQ(lwp::SetFilePointer(file, 8, lwp::FILE_BEGIN), 8);
    ASSERT_TRUE(lwp::SetEndOfFile(file));  // extends
    EXPECT_EQ(lwp::GetFileSize(file), 8);
    lwp::CloseHandle(file);
    // The length is given explicitly because a string built from the literal alone would stop at
    // the first zero byte.
    EXPECT_EQ(Read("data.bin"), std::string("hello\0\0\0", 8));

    // Access that was not asked for is refused.
    lwp::FileHandle reader = lwp::CreateFile(Path("data.bin"), lwp::GENERIC_READ, lwp::FILE_SHARE_READ, lwp::OPEN_EXISTING);
    ASSERT_NE(reader, nullptr);
    EXPECT_FALSE(lwp::WriteFile(reader, "x", 1, &done));
    EXPECT_EQ(lwp::GetLastError(), lwp::ERROR_ACCESS_DENIED);
    EXPECT_FALSE(lwp::SetEndOfFile(reader));
    lwp::CloseHandle(reader);

    EXPECT_FALSE(lwp::ReadFile(nullptr, buffer, 1, &done));
    EXPECT_EQ(lwp::GetLastError(), lwp::ERROR_INVALID_HANDLE);
}

TEST_F(FsTest, SharingModes)
{
    const std::uint32_t R = lwp::GENERIC_READ, W = lwp::GENERIC_WRITE;
    const std::uint32_t SR = lwp::FILE_SHARE_READ, SW = lwp::FILE_SHARE_WRITE;
    struct Case {
        std::uint32_t access1, share1, access2, share2;
        bool secondOpens;
    };
    // The second open succeeds only if each side's share flags allow the access the other side
    // asked for. In the fourth row the first handle writes, but the second shares reading only, so
    // it is refused. In the last row the second also shares reading only, but the first just
    // reads, so nothing conflicts.
    const Case cases[] = {
        {R, SR, R, SR, true},
        {R, SR, R | W, SR | SW, false},  // the first denies writing
        {R | W, SR, R, SR | SW, true},
        {R | W, SR, R, SR, false},  // the second would deny the first's writing
        {R, 0, R, SR | SW, false},  // the first denies reading
        {R | W, SR | SW, R | W, SR | SW, true},
        {R, SR | SW, R | W, SR, true},  // denying writes to a reader is fine
    };
    Write("shared.txt", "data");
    for (const Case& c : cases) {
        lwp::FileHandle first = lwp::CreateFile(Path("shared.txt"), c.access1, c.share1, lwp::OPEN_EXISTING);
        // Needs each earlier row to have closed its handles; one left open would make this open
        // fail for reasons unrelated to the row.
        ASSERT_NE(first, nullptr);
        lwp::FileHandle second = lwp::CreateFile(Path("shared.txt"), c.access2, c.share2, lwp::OPEN_EXISTING);
        EXPECT_EQ(second != nullptr, c.secondOpens) << c.access1 << "/" << c.share1 << " then " << c.access2 << "/" << c.share2;
        if (second) lwp::CloseHandle(second);
        else EXPECT_EQ(lwp::GetLastError(), lwp::ERROR_SHARING_VIOLATION);
        lwp::CloseHandle(first);
        // Once the first is closed, the second open always works.
        second = lwp::CreateFile(Path("shared.txt"), c.access2, c.share2, lwp::OPEN_EXISTING);
        EXPECT_NE(second, nullptr);
        lwp::CloseHandle(second);
    }
    // A refused create leaves no file behind and does not truncate.
    lwp::FileHandle holder = lwp::CreateFile(Path("shared.txt"), R, 0, lwp::OPEN_EXISTING);
    ASSERT_NE(holder, nullptr);
    // CREATE_ALWAYS would empty the file, so the sharing check has to come before any truncation;
    // the content check that follows would catch the wrong order.
    EXPECT_EQ(lwp::CreateFile(Path("shared.txt"), R | W, SR | SW, lwp::CREATE_ALWAYS), nullptr);
    EXPECT_EQ(Read("shared.txt"), "data");
    lwp::CloseHandle(holder);
}

TEST_F(FsTest, ByteRangeLocks)
{
    Write("locked.bin", std::string(64, 'a'));
    const std::uint32_t RW = lwp::GENERIC_READ | lwp::GENERIC_WRITE;
    const std::uint32_t share = lwp::FILE_SHARE_READ | lwp::FILE_SHARE_WRITE;
    lwp::FileHandle owner = lwp::CreateFile(Path("locked.bin"), RW, share, lwp::OPEN_EXISTING);
    lwp::FileHandle other = lwp::CreateFile(Path("locked.bin"), RW, share, lwp::OPEN_EXISTING);
    ASSERT_NE(owner, nullptr);
    ASSERT_NE(other, nullptr);

    // Covers bytes 0 to 9. A lock of 4 bytes at 9 shares byte 9 and fails, while one at 10 covers
    // 10 to 13 and only touches the end of the range.
    ASSERT_TRUE(lwp::LockFile(owner, 0, 10));
    EXPECT_FALSE(lwp::LockFile(owner, 5, 10));  // overlaps its own lock
    EXPECT_EQ(lwp::GetLastError(), lwp::ERROR_LOCK_VIOLATION);
    EXPECT_FALSE(lwp::LockFile(other, 9, 4));
    EXPECT_EQ(lwp::GetLastError(), lwp::ERROR_LOCK_VIOLATION);
    EXPECT_TRUE(lwp::LockFile(other, 10, 4));  // adjacent range is free

    char buffer[8];
    // Starts at a value no read here could produce, so the check for 0 proves that a failed read
    // sets the count itself.
    std::uint32_t done = 99;
    lwp::SetFilePointer(other, 8, lwp::FILE_BEGIN);
    // Asks for bytes 8 to 11, of which only 8 and 9 are locked by the other handle. The read fails
    // as a whole and does not return the free part.
    EXPECT_FALSE(lwp::ReadFile(other, buffer, 4, &done));
    EXPECT_EQ(lwp::GetLastError(), lwp::ERROR_LOCK_VIOLATION);
    EXPECT_EQ(done, 0u);
    // The position is still 8, since the failed read did not move it. Had it moved to 12, this
    // write would land in the range this handle locked itself and succeed.
    EXPECT_FALSE(lwp::WriteFile(other, "zz", 2, &done));
    EXPECT_EQ(lwp::GetLastError(), lwp::ERROR_LOCK_VIOLATION);
    lwp::SetFilePointer(other, 20, lwp::FILE_BEGIN);
    EXPECT_TRUE(lwp::ReadFile(other, buffer, 4, &done));

    // The owner itself reads and writes its range.
    lwp::SetFilePointer(owner, 0, lwp::FILE_BEGIN);
    EXPECT_TRUE(lwp::WriteFile(owner, "bb", 2, &done));

    // A lock is released only by naming its exact range; part of it is refused and the whole lock
    // stays in force.
    EXPECT_FALSE(lwp::UnlockFile(owner, 0, 5));  // not the range that was locked
    EXPECT_EQ(lwp::GetLastError(), lwp::ERROR_NOT_LOCKED);
    EXPECT_TRUE(lwp::UnlockFile(owner, 0, 10));
    lwp::SetFilePointer(other, 0, lwp::FILE_BEGIN);
    EXPECT_TRUE(lwp::ReadFile(other, buffer, 4, &done));
    // The first two bytes come from the owner's write and the rest from the original fill, so the
    // write made under the lock reached the file.
    EXPECT_EQ(std::string(buffer, 4), "bbaa");

    // Closing a handle releases its locks.
    lwp::CloseHandle(other);
    // Bytes 10 to 13 were locked through the handle just closed, so this succeeds only if the
    // close released them.
    EXPECT_TRUE(lwp::LockFile(owner, 10, 4));
    lwp::CloseHandle(owner);
}

// ---------------------------------------------------------------- read-ahead

// Reads n bytes at an offset; "<error N>" when the read fails.
std::string ReadAt(lwp::FileHandle file, std::int64_t offset, std::uint32_t n)
{
    // A failure comes back as text in angle brackets. Test data made by Pattern has only small
    // letters, so such text can never pass for content, and one comparison covers data and errors
    // alike.
    if (lwp::SetFilePointer(file, offset, lwp::FILE_BEGIN) != offset) return "<seek failed>";
    std::string out(n, '\0');
    std::uint32_t done = 0;
    if (!lwp::ReadFile(file, out.data(), n, &done)) return "<error " + std::to_string(lwp::GetLastError()) + ">";
    // The result is as long as what was read: shorter than n near the end of the file, and empty
    // at or beyond it.
    out.resize(done);
    return out;
}

// Content that differs at every offset in a window of read-ahead size.
std::string Pattern(std::size_t size)
{
    // Steps of 7 run through all 26 letters before repeating: a, h, o, v, c and so on. Adding i /
    // 251 shifts the cycle by one letter every 251 bytes, so offset 251 holds 'q' where the plain
    // cycle would give 'p'. Data taken from the wrong offset is therefore likely to show.
    std::string text(size, '\0');
    for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
    return text;
}

TEST_F(FsTest, SequentialReadsMatchTheFileAcrossReadAheadWindows)
{
    // 200000 is exactly 40 chunks of 5000, so that pass ends on a read of nothing. With 4096 the
    // last read returns 3392 bytes, and with 131072 it returns 68928, so the short final read is
    // covered too.
    const std::string content = Pattern(200000);
    Write("big.txt", content);
    lwp::FileHandle file = lwp::CreateFile(Path("big.txt"), lwp::GENERIC_READ, lwp::FILE_SHARE_READ, lwp::OPEN_EXISTING);
    ASSERT_NE(file, nullptr);
    // Chunks that straddle every window boundary, then one larger than a window.
    for (std::uint32_t chunk : {5000u, 4096u, 1u << 17}) {
        ASSERT_EQ(lwp::SetFilePointer(file, 0, lwp::FILE_BEGIN), 0);
        std::string all;
        std::string piece(chunk, '\0');
        std::uint32_t done = 0;
        // Reading stops on failure or at the end, where a read succeeds with nothing. A failure
        // partway leaves the text too short and is caught by the comparison after the loop.
        while (lwp::ReadFile(file, piece.data(), chunk, &done) && done > 0) {
            all.append(piece, 0, done);
            // A file read comes back short only at the end.
            if (done < chunk) { EXPECT_EQ(all.size(), content.size()) << "chunk " << chunk; }
        }
        // Compared inside EXPECT_TRUE so that a mismatch does not print two strings of 200000
        // bytes.
        EXPECT_TRUE(all == content) << "chunk " << chunk << ", read " << all.size();
        // The reported position is what the caller has consumed, however far the layer itself may
        // have read ahead.
        EXPECT_EQ(lwp::SetFilePointer(file, 0, lwp::FILE_CURRENT), 200000);
    }
    // Backwards, inside and outside the last window.
    EXPECT_EQ(ReadAt(file, 150000, 10), content.substr(150000, 10));
    // Starts 10 bytes before the previous read and runs past its beginning, so the two ranges
    // overlap.
    EXPECT_EQ(ReadAt(file, 149990, 30), content.substr(149990, 30));
    EXPECT_EQ(ReadAt(file, 5, 10), content.substr(5, 10));
    // Only 5 bytes are left from 199995, so a request for 100 returns just those.
    EXPECT_EQ(ReadAt(file, 199995, 100), content.substr(199995));
    EXPECT_EQ(ReadAt(file, 300000, 10), "");  // beyond the end: success, nothing
    lwp::CloseHandle(file);
}

TEST_F(FsTest, ReadAheadFollowsChangesThroughTheSameHandle)
{
    const std::string content = Pattern(100000);
    Write("rw.txt", content);
    // No write sharing: this handle reads ahead.
    lwp::FileHandle file = lwp::CreateFile(Path("rw.txt"), lwp::GENERIC_READ | lwp::GENERIC_WRITE, lwp::FILE_SHARE_READ,
                                           lwp::OPEN_EXISTING);
    ASSERT_NE(file, nullptr);
    std::uint32_t done = 0;

    // A write inside the window that was just read.
    ASSERT_EQ(ReadAt(file, 0, 10), content.substr(0, 10));
    ASSERT_EQ(lwp::SetFilePointer(file, 5, lwp::FILE_BEGIN), 5);
    ASSERT_TRUE(lwp::WriteFile(file, "XYZ", 3, &done));
    // Written at 5, three bytes long, so the position must be 8 even though the window was filled
    // from elsewhere.
    EXPECT_EQ(lwp::SetFilePointer(file, 0, lwp::FILE_CURRENT), 8);
    // Bytes 5 to 7 are new and the ones around them old; a window left as it was would still show
    // the old three.
    EXPECT_EQ(ReadAt(file, 0, 10), content.substr(0, 5) + "XYZ" + content.substr(8, 2));

    // Cut inside the window, then extend: the old bytes must not come back.
    ASSERT_EQ(ReadAt(file, 990, 20), content.substr(990, 20));
    // The file is cut to 1000 bytes and then extended to 2000. Of the 100 bytes read from 990, the
    // first 10 are original and the other 90 must be zero, although the window had held old bytes
    // beyond 1000.
    lwp::SetFilePointer(file, 1000, lwp::FILE_BEGIN);
    ASSERT_TRUE(lwp::SetEndOfFile(file));
    lwp::SetFilePointer(file, 2000, lwp::FILE_BEGIN);
    ASSERT_TRUE(lwp::SetEndOfFile(file));
    EXPECT_EQ(ReadAt(file, 990, 100), content.substr(990, 10) + std::string(90, '\0'));

    // Writing past the end of what was read grows what later reads see.
    ASSERT_EQ(ReadAt(file, 1990, 20), std::string(10, '\0'));
    lwp::SetFilePointer(file, 2004, lwp::FILE_BEGIN);
    ASSERT_TRUE(lwp::WriteFile(file, "tail", 4, &done));
    // Writing 4 bytes at 2004 leaves a gap of zeros from 2000 to 2003 and ends the file at 2008.
    // From 1998 that makes 6 zeros, then "tail".
    EXPECT_EQ(ReadAt(file, 1998, 20), std::string(6, '\0') + "tail");

    // Locking through the same handle never keeps the owner out.
    ASSERT_TRUE(lwp::LockFile(file, 0, 100));
    EXPECT_EQ(ReadAt(file, 0, 4), content.substr(0, 4));
    EXPECT_TRUE(lwp::UnlockFile(file, 0, 100));
    lwp::CloseHandle(file);
    EXPECT_EQ(Read("rw.txt").size(), 2008u);
}

TEST_F(FsTest, ReaderSeesWritesAndLocksOfOtherHandles)
{
    const std::string content = Pattern(1000);
    Write("shared.bin", content);
    const std::uint32_t RW = lwp::GENERIC_READ | lwp::GENERIC_WRITE;
    const std::uint32_t share = lwp::FILE_SHARE_READ | lwp::FILE_SHARE_WRITE;
    // Both handles share writing, so the file can change between two reads of this one; what it
    // read before must not be taken as still valid.
    lwp::FileHandle reader = lwp::CreateFile(Path("shared.bin"), lwp::GENERIC_READ, share, lwp::OPEN_EXISTING);
    lwp::FileHandle writer = lwp::CreateFile(Path("shared.bin"), RW, share, lwp::OPEN_EXISTING);
    ASSERT_NE(reader, nullptr);
    ASSERT_NE(writer, nullptr);

    // Reads the range once before the other handle changes it, so that old bytes would show up in
    // the second read.
    ASSERT_EQ(ReadAt(reader, 0, 10), content.substr(0, 10));
    std::uint32_t done = 0;
    lwp::SetFilePointer(writer, 2, lwp::FILE_BEGIN);
    ASSERT_TRUE(lwp::WriteFile(writer, "QQ", 2, &done));
    EXPECT_EQ(ReadAt(reader, 0, 10), content.substr(0, 2) + "QQ" + content.substr(4, 6));

    ASSERT_TRUE(lwp::LockFile(writer, 100, 10));
    // The same text that ReadAt builds for a failed read, so that one comparison checks both the
    // failure and its error code.
    const std::string violation = "<error " + std::to_string(lwp::ERROR_LOCK_VIOLATION) + ">";
    // The lock covers 100 to 109. This read lies inside it, while the two below stop at 99 and
    // start at 110, so they pass.
    EXPECT_EQ(ReadAt(reader, 104, 2), violation);
    EXPECT_EQ(ReadAt(reader, 90, 10), content.substr(90, 10));  // ends where the lock begins
    EXPECT_EQ(ReadAt(reader, 110, 5), content.substr(110, 5));
    EXPECT_TRUE(lwp::UnlockFile(writer, 100, 10));
    // The refusal must not stick: after the unlock the same read returns the content.
    EXPECT_EQ(ReadAt(reader, 104, 2), content.substr(104, 2));
    lwp::CloseHandle(writer);
    lwp::CloseHandle(reader);
}

TEST_F(FsTest, ReadAheadChecksLocksOnlyForWhatIsAsked)
{
    const std::string content = Pattern(200000);
    Write("outside.bin", content);
    lwp::FileHandle reader = lwp::CreateFile(Path("outside.bin"), lwp::GENERIC_READ, lwp::FILE_SHARE_READ, lwp::OPEN_EXISTING);
    ASSERT_NE(reader, nullptr);
    // An exclusive lock taken outside this layer, as another program would.
    const int fd = open(Path("outside.bin").c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    // The braces set every field to zero, which matters for l_pid: the system rejects an
    // F_OFD_SETLK request in which it is not 0.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 1000;
    lock.l_len = 10;
    // An OFD lock belongs to this open file and not to the process, so it conflicts with the
    // layer's own descriptor here. An ordinary F_SETLK lock would not, because one process never
    // conflicts with itself.
    ASSERT_EQ(fcntl(fd, F_OFD_SETLK, &lock), 0);

    const std::string violation = "<error " + std::to_string(lwp::ERROR_LOCK_VIOLATION) + ">";
    EXPECT_EQ(ReadAt(reader, 0, 100), content.substr(0, 100));  // the window would cross the lock
    // Bytes 990 to 1009 take in the locked 1000 to 1009, so the request is refused as a whole
    // although its first 10 bytes are free.
    EXPECT_EQ(ReadAt(reader, 990, 20), violation);
    std::uint32_t done = 99;
    char byte;
    lwp::SetFilePointer(reader, 1005, lwp::FILE_BEGIN);
    EXPECT_FALSE(lwp::ReadFile(reader, &byte, 1, &done));
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(lwp::SetFilePointer(reader, 0, lwp::FILE_CURRENT), 1005);  // nothing consumed
    // 1010 is the first byte after the lock, so a read starting there must pass.
    EXPECT_EQ(ReadAt(reader, 1010, 100), content.substr(1010, 100));
    EXPECT_EQ(ReadAt(reader, 150000, 4096), content.substr(150000, 4096));
    close(fd);
    lwp::CloseHandle(reader);
}

TEST_F(FsTest, FileTimes)
{
    Write("t.txt", "x");
    lwp::SYSTEMTIME st;
    st.wYear = 2001;
    st.wMonth = 2;
    st.wDay = 3;
    st.wHour = 4;
    st.wMinute = 5;
    st.wSecond = 6;
    lwp::FILETIME when;
    ASSERT_TRUE(lwp::SystemTimeToFileTime(&st, &when));

    lwp::FileHandle file = lwp::CreateFile(Path("t.txt"), lwp::GENERIC_READ | lwp::GENERIC_WRITE, lwp::FILE_SHARE_READ, lwp::OPEN_EXISTING);
    ASSERT_NE(file, nullptr);
    // Only the last write time is passed; the null pointers stand for times to be left as they
    // are, which the access time check below confirms.
    ASSERT_TRUE(lwp::SetFileTime(file, nullptr, nullptr, &when));
    lwp::FILETIME write, access;
    ASSERT_TRUE(lwp::GetFileTime(file, nullptr, &access, &write));
    // Compared in ticks, so the time must survive being stored on disk and read back without any
    // rounding.
    EXPECT_EQ(lwp::FileTimeToTicks(write), lwp::FileTimeToTicks(when));
    EXPECT_NE(lwp::FileTimeToTicks(access), lwp::FileTimeToTicks(when));  // left alone
    lwp::CloseHandle(file);

    lwp::WIN32_FIND_DATA data;
    // Reads the time through the folder search and not through a handle, so both ways must agree
    // on the same value.
    lwp::FindHandle find = lwp::FindFirstFile(Path("t.txt"), &data);
    ASSERT_NE(find, nullptr);
    EXPECT_EQ(lwp::FileTimeToTicks(data.ftLastWriteTime), lwp::FileTimeToTicks(when));
    lwp::FindClose(find);

    lwp::FileHandle reader = lwp::CreateFile(Path("t.txt"), lwp::GENERIC_READ, lwp::FILE_SHARE_READ, lwp::OPEN_EXISTING);
    ASSERT_NE(reader, nullptr);
    // Changing times needs write access, even though this user could open the file for writing.
    EXPECT_FALSE(lwp::SetFileTime(reader, nullptr, nullptr, &when));
    EXPECT_EQ(lwp::GetLastError(), lwp::ERROR_ACCESS_DENIED);
    lwp::CloseHandle(reader);
}

// ---------------------------------------------------------------- names and folders

TEST_F(FsTest, Attributes)
{
    Write("plain.txt", "x");
    Write(".hidden", "x");
    fs::create_directory(Path("dir"));
    EXPECT_EQ(lwp::GetFileAttributes(Path("plain.txt")), lwp::FILE_ATTRIBUTE_NORMAL);
    // The leading dot alone makes a file hidden. The comparison is for equality, so
    // FILE_ATTRIBUTE_NORMAL must not be set along with another attribute.
    EXPECT_EQ(lwp::GetFileAttributes(Path(".hidden")), lwp::FILE_ATTRIBUTE_HIDDEN);
    EXPECT_EQ(lwp::GetFileAttributes(Path("dir")), lwp::FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(lwp::GetFileAttributes(Win("dir\\")), lwp::FILE_ATTRIBUTE_DIRECTORY);
    // A trailing separator asks for a folder: accepted after "dir" above, but it makes a plain
    // file's name invalid.
    EXPECT_EQ(lwp::GetFileAttributes(Path("plain.txt/")), lwp::INVALID_FILE_ATTRIBUTES);

    ASSERT_TRUE(lwp::SetFileAttributes(Path("plain.txt"), lwp::FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(lwp::GetFileAttributes(Path("plain.txt")), lwp::FILE_ATTRIBUTE_READONLY);
    struct stat info;
    ASSERT_EQ(stat(Path("plain.txt").c_str(), &info), 0);
    // The mask 0222 holds the write bits of owner, group and others. Read-only must clear all
    // three, and FILE_ATTRIBUTE_NORMAL then makes the file writable again.
    EXPECT_EQ(info.st_mode & 0222, 0u);
    ASSERT_TRUE(lwp::SetFileAttributes(Path("plain.txt"), lwp::FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(lwp::GetFileAttributes(Path("plain.txt")), lwp::FILE_ATTRIBUTE_NORMAL);

    EXPECT_EQ(lwp::GetFileAttributes(Path("missing")), lwp::INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(lwp::GetLastError(), lwp::ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(lwp::GetFileAttributes(Path("nodir/missing")), lwp::INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(lwp::GetLastError(), lwp::ERROR_PATH_NOT_FOUND);
    EXPECT_FALSE(lwp::SetFileAttributes(Path("missing"), 0));
    EXPECT_EQ(lwp::GetLastError(), lwp::ERROR_FILE_NOT_FOUND);
}

// The writability probe makes a file of exactly its name and takes it
// away: an entry of that name is left as it is, an entry of the name in
// another case does not stop it, and nothing stays behind.
TEST_F(FsTest, ProbeCreateFileLeavesTheFolderAsItWas)
{
    fs::create_directories(Path("Docs"));
    Write("Docs/A", "theirs");
    Write("Docs/b", "kept");
    // Lists the folder straight from the disk. Sorting is needed because directory_iterator
    // promises no order.
    const auto names = [&] {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(Path("Docs"))) found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    };
    // The folder is found in any case, but the last name is taken exactly: "a" is made and removed
    // beside the existing "A", where a lookup ignoring case would have reported a clash.
    EXPECT_TRUE(lwp::ProbeCreateFile(Win("DOCS\\a")));
    EXPECT_FALSE(lwp::ProbeCreateFile(Path("docs/b")));
    EXPECT_EQ(lwp::GetLastError(), lwp::ERROR_FILE_EXISTS);
    EXPECT_EQ(Read("Docs/A"), "theirs");
    EXPECT_EQ(Read("Docs/b"), "kept");
    EXPECT_EQ(names(), (std::vector<std::string>{"A", "b"}));
    EXPECT_FALSE(lwp::ProbeCreateFile(Path("Missing/x")));
    EXPECT_EQ(lwp::GetLastError(), lwp::ERROR_PATH_NOT_FOUND);
    if (!RunningAsRoot()) {
        // Without write permission on the folder no entry can be made in it, which is the very
        // situation the probe is meant to detect.
        chmod(Path("Docs").c_str(), 0555);
        EXPECT_FALSE(lwp::ProbeCreateFile(Path("Docs/c")));
        EXPECT_EQ(lwp::GetLastError(), lwp::ERROR_ACCESS_DENIED);
        chmod(Path("Docs").c_str(), 0755);
    }
}

TEST_F(FsTest, DeleteRemoveAndCreateFolders)
{
    Write("file.txt", "x");
    Write("ro.txt", "x");
    chmod(Path("ro.txt").c_str(), 0444);
    fs::create_directories(Path("full/inner"));
    fs::create_directory(Path("Empty"));

    // POSIX lets a file be unlinked if its folder is writable, whatever the file's own mode. The
    // refusal therefore needs a look at the file's mode before deleting.
    EXPECT_FALSE(lwp::DeleteFile(Path("ro.txt")));
    EXPECT_EQ(lwp::GetLastError(), lwp::ERROR_ACCESS_DENIED);
    EXPECT_TRUE(fs::exists(Path("ro.txt")));
    EXPECT_FALSE(lwp::DeleteFile(Path("full")));
    EXPECT_EQ(lwp::GetLastError(), lwp::ERROR_ACCESS_DENIED);
    EXPECT_FALSE(lwp::DeleteFile(Path("missing.txt")));
    EXPECT_EQ(lwp::GetLastError(), lwp::ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(lwp::DeleteFile(Win("FILE.TXT")));
    EXPECT_FALSE(fs::exists(Path("file.txt")));

    EXPECT_FALSE(lwp::RemoveDirectory(Path("full")));
    EXPECT_EQ(lwp::GetLastError(), lwp::ERROR_DIR_NOT_EMPTY);
    // Three outcomes are kept apart: a folder with content, a name that is not a folder, and an
    // empty folder, which goes even when named in another case and with a trailing backslash.
    EXPECT_FALSE(lwp::RemoveDirectory(Path("ro.txt")));
    EXPECT_EQ(lwp::GetLastError(), lwp::ERROR_DIRECTORY);
    EXPECT_TRUE(lwp::RemoveDirectory(Path("empty\\")));
    EXPECT_FALSE(fs::exists(Path("Empty")));

    EXPECT_TRUE(lwp::CreateDirectory(Win("made")));
    EXPECT_TRUE(fs::is_directory(Path("made")));
    EXPECT_FALSE(lwp::CreateDirectory(Path("MADE")));  // exists under another case
    EXPECT_EQ(lwp::GetLastError(), lwp::ERROR_ALREADY_EXISTS);
    // Only the last folder of a path is made; a missing parent is an error.
    EXPECT_FALSE(lwp::CreateDirectory(Path("no/parent")));
    EXPECT_EQ(lwp::GetLastError(), lwp::ERROR_PATH_NOT_FOUND);
}

TEST_F(FsTest, MoveFile)
{
    Write("a.txt", "A");
    Write("b.txt", "B");
    // The target is looked up ignoring case and found as b.txt. A plain POSIX rename would have
    // made a second file or replaced an existing one silently, so the target must be checked
    // first.
    EXPECT_FALSE(lwp::MoveFile(Path("a.txt"), Path("B.TXT")));
    EXPECT_EQ(lwp::GetLastError(), lwp::ERROR_ALREADY_EXISTS);
    EXPECT_EQ(Read("b.txt"), "B");

    EXPECT_TRUE(lwp::MoveFile(Win("a.txt"), Win("c.txt")));
    EXPECT_FALSE(fs::exists(Path("a.txt")));
    EXPECT_EQ(Read("c.txt"), "A");

    // The target, looked up ignoring case, is the source itself, so this must not count as an
    // existing file.
    EXPECT_TRUE(lwp::MoveFile(Path("c.txt"), Path("C.TXT")));  // a change of case only
    EXPECT_EQ(Read("C.TXT"), "A");
    EXPECT_FALSE(fs::exists(Path("c.txt")));

    EXPECT_FALSE(lwp::MoveFile(Path("missing"), Path("x")));
    EXPECT_EQ(lwp::GetLastError(), lwp::ERROR_FILE_NOT_FOUND);
    fs::create_directory(Path("dir"));
    EXPECT_TRUE(lwp::MoveFile(Path("dir"), Path("dir2")));
    EXPECT_TRUE(fs::is_directory(Path("dir2")));
}

TEST_F(FsTest, ReplaceFile)
{
    fs::create_directory(Path("dir"));
    struct Case {
        const char* source;  // written with "new" unless missing
        const char* target;  // written with "old" unless null
        // Differs from target when the caller uses another case, or when there is no target file
        // to begin with.
        const char* replaceAs;  // the target name passed in
        bool readOnlyTarget;
        bool ok;
        lwp::ErrorCode error;
    };
    const Case cases[] = {
        {"s1", "t1", "t1", false, true, 0},
        {"s2", nullptr, "t2", false, true, 0},  // no target yet
        {"s3", "t3", "T3", false, true, 0},  // the existing name is replaced
        {"missing", "t4", "t4", false, false, lwp::ERROR_FILE_NOT_FOUND},
        {"s5", "t5", "t5", true, false, lwp::ERROR_ACCESS_DENIED},
        {"s6", nullptr, "dir", false, false, lwp::ERROR_ACCESS_DENIED},
        {"s7", nullptr, "nodir/t7", false, false, lwp::ERROR_PATH_NOT_FOUND},
    };
    for (const Case& c : cases) {
        const std::string source = c.source;
        if (source != "missing") Write(source, "new");
        if (c.target) {
            Write(c.target, "old");
            // Rename replaces a read-only file without complaint if the folder is writable, so the
            // expected refusal depends on checking the target's mode.
            if (c.readOnlyTarget) chmod(Path(c.target).c_str(), 0444);
        }
        lwp::SetLastError(0);
        EXPECT_EQ(lwp::ReplaceFile(Win(source), Win(c.replaceAs)), c.ok) << c.source;
        EXPECT_EQ(lwp::GetLastError(), c.error) << c.source;
        // The name to look for on disk. In the "T3" row the file was made as "t3" and must keep
        // that name after being replaced.
        const std::string targetName = c.target ? c.target : c.replaceAs;
        if (c.ok) {
            EXPECT_FALSE(fs::exists(Path(source))) << c.source;
            EXPECT_EQ(Read(targetName), "new") << c.source;
        } else {
            // A failed replacement must change neither side: the source still holds "new" and an
            // existing target still holds "old".
            if (source != "missing") { EXPECT_EQ(Read(source), "new") << c.source; }
            if (c.target) { EXPECT_EQ(Read(c.target), "old") << c.source; }
        }
    }
    EXPECT_FALSE(fs::exists(Path("T3")));  // no second file under the other case

    // A handle open on the old file goes on reading it.
    Write("doc", "first");
    Write("doc.tmp", "second");
    lwp::FileHandle reader = lwp::CreateFile(Path("doc"), lwp::GENERIC_READ, lwp::FILE_SHARE_READ, lwp::OPEN_EXISTING);
    ASSERT_NE(reader, nullptr);
    ASSERT_TRUE(lwp::ReplaceFile(Path("doc.tmp"), Path("doc")));
    // Replacing gives the name "doc" to another file. The open handle stays with the file it was
    // opened on, whose content is unchanged.
    EXPECT_EQ(ReadAt(reader, 0, 10), "first");
    lwp::CloseHandle(reader);
    EXPECT_EQ(Read("doc"), "second");
}

TEST_F(FsTest, CopyFile)
{
    Write("src.txt", "source text");
    // Moved two days back so that the copy's time can match only if it was carried over; a copy
    // stamped with the current time would differ.
    fs::last_write_time(Path("src.txt"), fs::file_time_type::clock::now() - std::chrono::hours(48));
    Write("old.txt", "old");

    // True means that an existing target makes the copy fail; false lets it be overwritten, as
    // tried with old.txt below.
    ASSERT_TRUE(lwp::CopyFile(Win("SRC.txt"), Win("copy.txt"), true));
    EXPECT_EQ(Read("copy.txt"), "source text");
    EXPECT_EQ(fs::last_write_time(Path("copy.txt")), fs::last_write_time(Path("src.txt")));

    EXPECT_FALSE(lwp::CopyFile(Path("src.txt"), Path("old.txt"), true));
    EXPECT_EQ(lwp::GetLastError(), lwp::ERROR_FILE_EXISTS);
    EXPECT_EQ(Read("old.txt"), "old");
    EXPECT_TRUE(lwp::CopyFile(Path("src.txt"), Path("OLD.txt"), false));  // overwrites old.txt
    EXPECT_EQ(Read("old.txt"), "source text");

    Write("ro.txt", "keep");
    chmod(Path("ro.txt").c_str(), 0444);
    // Permission to overwrite does not extend to a read-only target, and its content must survive
    // the attempt.
    EXPECT_FALSE(lwp::CopyFile(Path("src.txt"), Path("ro.txt"), false));
    EXPECT_EQ(lwp::GetLastError(), lwp::ERROR_ACCESS_DENIED);
    EXPECT_EQ(Read("ro.txt"), "keep");

    EXPECT_FALSE(lwp::CopyFile(Path("missing"), Path("x"), false));
    EXPECT_EQ(lwp::GetLastError(), lwp::ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(lwp::CopyFile(Path("src.txt"), Path("nodir/x"), false));
    EXPECT_EQ(lwp::GetLastError(), lwp::ERROR_PATH_NOT_FOUND);

    // A source opened without read sharing cannot be copied.
    lwp::FileHandle holder = lwp::CreateFile(Path("src.txt"), lwp::GENERIC_READ, 0, lwp::OPEN_EXISTING);
    ASSERT_NE(holder, nullptr);
    EXPECT_FALSE(lwp::CopyFile(Path("src.txt"), Path("copy2.txt"), false));
    EXPECT_EQ(lwp::GetLastError(), lwp::ERROR_SHARING_VIOLATION);
    lwp::CloseHandle(holder);

    // No temporary file is left behind by any of this.
    for (const auto& entry : fs::directory_iterator(dir_)) EXPECT_EQ(entry.path().filename().string().find(".lwcopy"), std::string::npos);
}

TEST_F(FsTest, UnreadableFile)
{
    if (RunningAsRoot()) GTEST_SKIP() << "permission bits do not apply to root";
    Write("secret.txt", "x");
    chmod(Path("secret.txt").c_str(), 0);
    // Mode 0 refuses even the owner, so the file exists but cannot be opened; that must be told
    // apart from a missing one.
    EXPECT_EQ(lwp::CreateFile(Path("secret.txt"), lwp::GENERIC_READ, lwp::FILE_SHARE_READ, lwp::OPEN_EXISTING), nullptr);
    EXPECT_EQ(lwp::GetLastError(), lwp::ERROR_ACCESS_DENIED);
    fs::create_directory(Path("closed"));
    chmod(Path("closed").c_str(), 0);
    lwp::WIN32_FIND_DATA data;
    // The folder is there but cannot be listed, so the error is a refused access and not a missing
    // path. TearDown gives the permissions back before deleting.
    EXPECT_EQ(lwp::FindFirstFile(Path("closed/*"), &data), nullptr);
    EXPECT_EQ(lwp::GetLastError(), lwp::ERROR_ACCESS_DENIED);
}

// ---------------------------------------------------------------- search

TEST(Wildcards, MatchTable)
{
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    };
    // In "doc.*" the ending also matches a name with no dot at all, but "docs.aux" fails because
    // an 's' stands where the dot or the end should be. "?" takes exactly one character. In
    // "a*b*c" a star may run over a later 'b', as the second one does over "YbZ".
    const Case cases[] = {
        {"*.*", "noext", true},
        {"*.*", ".", true},
        {"*", "a.b.c", true},
        {"*.txt", "A.TXT", true},
        {"*.txt", "a.txt.bak", false},
        {"?.txt", "ab.txt", false},
        {"?.txt", "b.txt", true},
        {"doc.*", "doc", true},
        {"doc.*", "DOC.aux", true},
        {"doc.*", "docs.aux", false},
        {"a*b*c", "aXbYbZc", true},
        {"a*b*c", "aXbYbZ", false},
        {"exact", "EXACT", true},
        {"exact", "exactly", false},
        {"", "", true},
        {"", "a", false},
    };
    for (const Case& c : cases) EXPECT_EQ(lwp::MatchWildcard(c.pattern, c.name), c.match) << c.pattern << " / " << c.name;
}

std::vector<std::string> Names(const std::string& pattern)
{
    std::vector<std::string> names;
    lwp::WIN32_FIND_DATA data;
    lwp::FindHandle find = lwp::FindFirstFile(pattern, &data);
    // A search that finds nothing gives an empty list without a failure; callers notice it by
    // comparing the names they expect.
    if (find == nullptr) return names;
    // FindFirstFile has already filled in the first entry, so it is stored before FindNextFile is
    // asked for another.
    do {
        names.push_back(data.cFileName);
    } while (lwp::FindNextFile(find, &data));
    // The loop ends on any failure, so this check separates a finished listing from one that broke
    // off.
    EXPECT_EQ(lwp::GetLastError(), lwp::ERROR_NO_MORE_FILES);
    EXPECT_FALSE(lwp::FindNextFile(find, &data));  // stays at the end
    lwp::FindClose(find);
    return names;
}

TEST_F(FsTest, FindFirstNext)
{
    Write("b.TXT", "12345");
    Write("a.txt", "");
    Write("c.doc", "");
    Write("noext", "");
    fs::create_directory(Path("sub"));

    using V = std::vector<std::string>;
    // b.TXT was created first, yet a.txt is expected first: results come in name order, with the
    // spelling on disk.
    EXPECT_EQ(Names(Win("*.txt")), (V{"a.txt", "b.TXT"}));
    EXPECT_EQ(Names(Path("*.*")), (V{".", "..", "a.txt", "b.TXT", "c.doc", "noext", "sub"}));
    EXPECT_EQ(Names(Path("noext.*")), (V{"noext"}));
    EXPECT_EQ(Names(Path("?.doc")), (V{"c.doc"}));
    EXPECT_EQ(Names(Win("B.txt")), (V{"b.TXT"}));

    lwp::WIN32_FIND_DATA data;
    lwp::FindHandle find = lwp::FindFirstFile(Path("b.txt"), &data);
    ASSERT_NE(find, nullptr);
    EXPECT_EQ(data.nFileSizeLow, 5u);
    EXPECT_EQ(data.nFileSizeHigh, 0u);
    EXPECT_EQ(data.dwFileAttributes, lwp::FILE_ATTRIBUTE_NORMAL);
    lwp::FindClose(find);
    // A name without wildcards finds the folder entry itself and not its contents.
    find = lwp::FindFirstFile(Path("SUB"), &data);
    ASSERT_NE(find, nullptr);
    EXPECT_EQ(data.dwFileAttributes, lwp::FILE_ATTRIBUTE_DIRECTORY);
    lwp::FindClose(find);

    EXPECT_EQ(lwp::FindFirstFile(Path("*.pdf"), &data), nullptr);
    EXPECT_EQ(lwp::GetLastError(), lwp::ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(lwp::FindFirstFile(Path("nodir/*"), &data), nullptr);
    EXPECT_EQ(lwp::GetLastError(), lwp::ERROR_PATH_NOT_FOUND);
    // A trailing separator leaves no name to search for, so nothing is found although the folder
    // exists.
    EXPECT_EQ(lwp::FindFirstFile(Path("sub/"), &data), nullptr);
    EXPECT_EQ(lwp::GetLastError(), lwp::ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(lwp::FindNextFile(nullptr, &data));
    EXPECT_FALSE(lwp::FindClose(nullptr));
}

// ---------------------------------------------------------------- drives, space, network

TEST_F(FsTest, DriveTypeAndFreeSpace)
{
    // The answer depends on what file system holds /tmp on the machine running the test, so any of
    // the three plausible types is accepted.
    const std::uint32_t type = lwp::GetDriveType(Win(""));
    EXPECT_TRUE(type == lwp::DRIVE_FIXED || type == lwp::DRIVE_RAMDISK || type == lwp::DRIVE_REMOTE) << type;
    EXPECT_EQ(lwp::GetDriveType("Q:\\"), lwp::DRIVE_NO_ROOT_DIR);
    EXPECT_EQ(lwp::GetDriveType("\\\\nosuch\\share\\"), lwp::DRIVE_NO_ROOT_DIR);
    EXPECT_EQ(lwp::GetDriveType(""), lwp::DRIVE_NO_ROOT_DIR);

    std::uint32_t sectors = 0, bytes = 0, freeClusters = 0, total = 0;
    ASSERT_TRUE(lwp::GetDiskFreeSpace(Win(""), &sectors, &bytes, &freeClusters, &total));
    // The sector size is expected to be 512 on every file system, so a different cluster size has
    // to show in the number of sectors.
    EXPECT_EQ(bytes, 512u);
    EXPECT_GE(sectors, 1u);
    EXPECT_GT(total, 0u);
    EXPECT_LE(freeClusters, total);
    EXPECT_FALSE(lwp::GetDiskFreeSpace("Q:\\", &sectors, &bytes, &freeClusters, &total));
}

TEST_F(FsTest, NetworkNamesAreTheIdentity)
{
    std::string universal;
    // No share is configured in this test, so the universal name is made from the text alone. The
    // result code is returned directly and 0 means success.
    EXPECT_EQ(lwp::GetUniversalName("//srv/share/a", &universal), 0u);
    EXPECT_EQ(universal, "\\\\srv\\share\\a");
    EXPECT_EQ(lwp::GetUniversalName("C:\\a", &universal), lwp::ERROR_NOT_CONNECTED);
    // Starts with text in it to prove that a failed call empties the string.
    std::string remote = "junk";
    EXPECT_EQ(lwp::GetConnection("C:", &remote), lwp::ERROR_NOT_CONNECTED);
    EXPECT_EQ(remote, "");

    lwp::SetUncMount("Srv", "One", true);
    lwp::SetUncMount("srv", "two", true);
    lwp::SetUncMount("Other", "x", true);
    setenv("LW_UNC_MOUNTS", "SRV/three:srv/One", 1);
    // The server is matched ignoring case, and each share keeps the spelling it was given. Table
    // entries come first, then the variable's, where "srv/One" is dropped as a repeat of the
    // configured "Srv", "One". The share on "Other" stays out.
    EXPECT_EQ(lwp::ServerShares("SRV"), (std::vector<std::string>{"\\\\Srv\\One", "\\\\srv\\two", "\\\\SRV\\three"}));
    // Must come before the removal below: the variable also names srv/One, which would otherwise
    // still be listed after the table entry is gone.
    unsetenv("LW_UNC_MOUNTS");
    // Removal ignores case too, so "srv", "ONE" takes away the entry added as "Srv", "One" and
    // leaves only "two".
    lwp::SetUncMount("srv", "ONE", false);
    EXPECT_EQ(lwp::ServerShares("srv"), (std::vector<std::string>{"\\\\srv\\two"}));
}

}  // namespace
