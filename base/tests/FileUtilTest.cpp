/*
 * Runs the path, drive, file and naming functions of FileUtil against real files in a fresh
 * directory under /tmp for each test. The fixture holds that directory and turns short names into
 * FileSpecs, either in POSIX form or as a path on drive C:, so the same file can be reached both
 * ways. Files are set up mainly with streams and std::filesystem, and many results are checked
 * that way too, independently of the functions under test. UNC mounts, URL callbacks and the last
 * error live outside the fixture, so some calls depend on what was set or called just before them.
 */
#include "FileUtil.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ByteBuffer.h"
#include "TextFile.h"
#include "platform/core/Error.h"
#include "platform/fs/FileSystem.h"

namespace fs = std::filesystem;

namespace {

std::string MakeTempDir()
{
    // mkdtemp overwrites the six X characters with the chosen name, so this must be a writable
    // array and not a pointer to a literal.
    char pattern[] = "/tmp/lwfileutilXXXXXX";
    return mkdtemp(pattern) ? std::string(pattern) : std::string();
}

// Owner rights are given back first, because entries cannot be removed from a folder that lacks
// write permission. An empty name, left when SetUp could not make the directory, only sets the
// error code and removes nothing.
void RemoveTree(const std::string& dir)
{
    std::error_code ec;
    // By default the iterator does not enter symbolic links to folders, so the link back to its
    // own parent in the CollectFiles test cannot make this loop endless.
    for (const auto& entry : fs::recursive_directory_iterator(dir, ec))
        fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir, ec);
}

class FileUtilTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = MakeTempDir();
        ASSERT_FALSE(dir_.empty());
        // The mount table outlives a fixture object, so it is reset here and again in TearDown;
        // shares set by one test then cannot answer for another.
        lwp::ResetUncMounts();
    }
    void TearDown() override
    {
        lwp::ResetUncMounts();
        RemoveTree(dir_);
    }

    // An empty name gives the directory with a trailing slash; the naming tests use Spec("") in
    // this way to pass a folder.
    std::string Native(const std::string& name) const { return dir_ + "/" + name; }
    // A spec in POSIX form (canonicalised to "\" by FileSpec).
    FileSpec Spec(const std::string& name) const { return FileSpec(TextString(Native(name).c_str())); }
    // The same in Windows form on drive C:, which maps to "/".
    FileSpec WinSpec(const std::string& name) const
    {
        std::string text = "C:" + Native(name);
        // Only the separators change and letter case is kept, so WinSpec("RO.TXT") asks for a file
        // stored as ro.txt and passes only if the lookup ignores case.
        std::replace(text.begin(), text.end(), '/', '\\');
        return FileSpec(TextString(text.c_str()));
    }
    // An existing file is replaced. The stream is a temporary that closes at the end of the
    // statement, so the text is in the file before the next call looks at it.
    void Write(const std::string& name, const std::string& text) const { std::ofstream(Native(name), std::ios::binary) << text; }
    std::string Read(const std::string& name) const
    {
        std::ifstream in(Native(name), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Sets access and modification time alike, in seconds since 1970. Call it after the last write
    // to the file, as a write would set a new time. A failed assertion leaves only this helper,
    // not the calling test.
    void SetTime(const std::string& name, time_t when) const
    {
        struct utimbuf times {
            when, when
        };
        ASSERT_EQ(utime(Native(name).c_str(), &times), 0) << name;
    }
    void MakeReadOnly(const std::string& name) const { chmod(Native(name).c_str(), 0444); }

    std::string dir_;
};

// Takes the text as it stands, without the test directory; used for URLs, shares, relative paths
// and drives other than C:.
FileSpec Text(const char* text) { return FileSpec(TextString(text)); }

// ---------------------------------------------------------------- questions

TEST_F(FileUtilTest, CheckFileAccessCodes)
{
    Write("plain.txt", "x");
    Write("ro.txt", "x");
    MakeReadOnly("ro.txt");
    fs::create_directory(Native("folder"));

    struct Case {
        FileSpec spec;
        int flags;
        int code;
    };
    // The outermost missing part decides the code: missing.txt in an existing folder is "not
    // found", nodir/f.txt is "folder missing", and Q:\nodir\f.txt reports the drive although the
    // folder is missing too. A read-only file fails only when write access is asked for.
    const Case cases[] = {
        {Spec("plain.txt"), 0, kPathOk},
        {Spec("plain.txt"), kAccessWrite, kPathOk},
        {WinSpec("RO.TXT"), 0, kPathOk},
        {Spec("ro.txt"), kAccessWrite, kPathAccessDenied},
        {Spec("folder"), 0, kPathOk},
        {Spec("missing.txt"), 0, kPathNotFound},
        {WinSpec("nodir\\f.txt"), 0, kPathFolderMissing},
        {Spec("nodir/f.txt"), kAccessWrite, kPathFolderMissing},
        {Text("Q:\\nodir\\f.txt"), 0, kPathDriveMissing},
        {Text("\\\\nosuchserver\\share\\f.txt"), 0, kPathBadNetPath},
    };
    // The table expects drive Q: to have no root, so a setting inherited from the environment must
    // not supply one.
    unsetenv("LW_DRIVE_Q");
    for (const Case& c : cases) EXPECT_EQ(CheckFileAccess(c.spec, c.flags), c.code) << c.spec.GetText().c_str();
}

TEST_F(FileUtilTest, LastPathErrorMapsSystemErrors)
{
    struct Case {
        lwp::ErrorCode error;
        int code;
    };
    const Case cases[] = {
        {lwp::ERROR_FILE_NOT_FOUND, kPathNotFound},     {lwp::ERROR_GEN_FAILURE, kPathNotFound},
        {lwp::ERROR_ACCESS_DENIED, kPathAccessDenied},  {lwp::ERROR_SHARING_VIOLATION, kPathAccessDenied},
        {lwp::ERROR_LOCK_VIOLATION, kPathAccessDenied}, {lwp::ERROR_INVALID_DRIVE, kPathDriveMissing},
        {lwp::ERROR_BAD_NETPATH, kPathBadNetPath},
    };
    for (const Case& c : cases) {
        // LastPathError takes its input from the last error and not from a parameter, so each row
        // sets it directly before the call.
        lwp::SetLastError(c.error);
        EXPECT_EQ(LastPathError(Spec("any")), c.code) << c.error;
    }
    // A missing folder: the root decides between folder and drive.
    lwp::SetLastError(lwp::ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(LastPathError(WinSpec("a\\b")), kPathFolderMissing);
    lwp::SetLastError(lwp::ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(LastPathError(Text("Q:\\a\\b")), kPathDriveMissing);
    EXPECT_EQ(lwp::GetLastError(), lwp::ERROR_PATH_NOT_FOUND);  // left as it was
    lwp::SetLastError(lwp::ERROR_PATH_NOT_FOUND);
    // The same system error gives a third answer here, since the root of this path is a share on a
    // server that is not mounted.
    EXPECT_EQ(LastPathError(Text("\\\\nosrv\\share\\b")), kPathBadNetPath);

    // A file locked against sharing is "access denied" for an opener.
    Write("locked.txt", "x");
    // A share mode of 0 refuses every other opener while this handle is open, so it must stay open
    // until both checks below are done.
    lwp::FileHandle holder = lwp::CreateFile(Native("locked.txt"), lwp::GENERIC_READ, 0, lwp::OPEN_EXISTING);
    ASSERT_NE(holder, nullptr);
    // The failed query leaves the sharing error that the next line translates; a call placed
    // between the two could replace it.
    EXPECT_EQ(QueryFileInfo(Spec("locked.txt"), kInfoSize), -1);
    EXPECT_EQ(LastPathError(Spec("locked.txt")), kPathAccessDenied);
    lwp::CloseHandle(holder);
}

TEST_F(FileUtilTest, ExistenceAndKinds)
{
    Write("file.txt", "x");
    fs::create_directory(Native("dir"));

    EXPECT_TRUE(FileExists(Spec("file.txt")));
    EXPECT_TRUE(FileExists(WinSpec("DIR\\")));  // the last separator is cut
    EXPECT_FALSE(FileExists(Spec("missing")));
    EXPECT_FALSE(FileExists(FileSpec()));
    EXPECT_FALSE(FileExists(Text("http://example.invalid/x.txt")));  // no URL handler

    EXPECT_TRUE(IsDirectory(Spec("dir")));
    EXPECT_FALSE(IsDirectory(Spec("file.txt")));
    EXPECT_FALSE(IsDirectory(FileSpec()));
    EXPECT_FALSE(IsDirectory(Text("http://example.invalid/")));

    // A start value that is no expected result shows whether the function wrote to it: a folder
    // gives false without touching it, and only a failed attribute read stores a code.
    int error = -1;
    EXPECT_TRUE(IsPlainFile(Spec("file.txt"), &error));
    EXPECT_FALSE(IsPlainFile(Spec("dir"), &error));
    EXPECT_EQ(error, -1);  // untouched when attributes were read
    EXPECT_FALSE(IsPlainFile(Spec("missing"), &error));
    EXPECT_EQ(error, kPathNotFound);
    EXPECT_FALSE(IsPlainFile(Spec("nodir/missing"), &error));
    EXPECT_EQ(error, kPathFolderMissing);
    // A URL passes as a plain file although FileExists is false for the same text above, so true
    // does not prove that the file can be read.
    EXPECT_TRUE(IsPlainFile(Text("http://example.invalid/x.txt")));
}

TEST_F(FileUtilTest, SizesAndTimes)
{
    Write("a.txt", "12345");
    Write("b.txt", "1");
    fs::create_directory(Native("dir"));
    SetTime("a.txt", 1200000000);
    SetTime("b.txt", 1100000000);
    SetTime("dir", 1000000000);

    EXPECT_EQ(GetFileSizeOf(Spec("a.txt")), 5);
    // An info kind of 3 gives -1, the same value that a missing file gives below.
    EXPECT_EQ(QueryFileInfo(Spec("a.txt"), 3), -1);
    EXPECT_EQ(GetFileSizeOf(Spec("missing")), -1);
    EXPECT_EQ(GetFileModTime(WinSpec("A.TXT")), 1200000000);
    EXPECT_EQ(GetFileModTime(Spec("dir")), 1000000000);  // through the directory search
    EXPECT_EQ(GetFileModTime(Spec("missing")), -1);

    // The result is first minus second in seconds: 1200000000 - 1100000000 = 100000000, and
    // negative when the first file is older. A missing file gives -1 in place of a difference.
    EXPECT_EQ(CompareFileModTimes(Spec("a.txt"), Spec("b.txt")), 100000000);
    EXPECT_EQ(CompareFileModTimes(Spec("b.txt"), Spec("a.txt")), -100000000);
    EXPECT_EQ(CompareFileModTimes(Spec("a.txt"), Spec("missing")), -1);
}

TEST_F(FileUtilTest, TestFileAttributes)
{
    Write("plain.txt", "x");
    Write("ro.txt", "x");
    MakeReadOnly("ro.txt");
    struct Case {
        FileSpec spec;
        int what;
        bool result;
    };
    // With 1 the function tests for the normal attribute, with 0 for the absence of read-only.
    // Attributes that cannot be read come back with all bits set, so a missing file looks normal
    // (true for 1) and read-only as well (false for 0). An empty spec and a URL give false.
    const Case cases[] = {
        {Spec("plain.txt"), 1, true},  // the "normal" attribute
        {Spec("plain.txt"), 0, true},  // not read-only
        {Spec("ro.txt"), 1, false},   {Spec("ro.txt"), 0, false}, {Spec("missing"), 1, true},  // unreadable: all bits set
        {Spec("missing"), 0, false},  {FileSpec(), 0, false},     {Text("http://example.invalid/x"), 1, false},
    };
    for (const Case& c : cases) EXPECT_EQ(TestFileAttributes(c.spec, c.what), c.result) << c.spec.GetText().c_str() << " what " << c.what;
}

TEST_F(FileUtilTest, DrivesAndFreeSpace)
{
    const int type = DriveTypeOf(Spec("x"));
    // Either type is accepted because /tmp may lie on a disk or in memory, depending on the
    // machine.
    EXPECT_TRUE(type == kDriveFixed || type == kDriveRamDisk) << type;
    EXPECT_EQ(IsOnFixedDrive(Spec("x")), type == kDriveFixed);
    EXPECT_FALSE(IsOnRemovableDrive(Spec("x")));
    EXPECT_EQ(DriveTypeOf(WinSpec("x")), type);
    // A relative path names no drive and gives -1, while a drive without a root gives 1; callers
    // can tell the two apart.
    EXPECT_EQ(DriveTypeOf(Text("relative\\x")), -1);
    EXPECT_EQ(DriveTypeOf(Text("Q:\\x")), 1);  // no such root

    EXPECT_TRUE(IsRemotePath(Text("\\\\srv\\share\\x")));
    EXPECT_TRUE(IsRemotePath(Text("http://example.invalid/x")));
    EXPECT_FALSE(IsRemotePath(Spec("x")));

    struct statvfs info;
    ASSERT_EQ(statvfs(dir_.c_str(), &info), 0);
    // Free blocks times block size gives bytes, and dividing by 1024 gives KB: 262144 blocks of
    // 4096 bytes are 1048576 KB.
    const double expected = static_cast<double>(info.f_bavail) * info.f_frsize / 1024.0;
    const double got = GetFreeDiskSpaceKB(Spec("x"));
    // The expected value is capped at 4294967295, the largest unsigned 32-bit number. The
    // tolerance of 5 percent plus 1024 KB allows for other programs writing to the disk between
    // the two readings.
    EXPECT_NEAR(got, std::min(expected, 4294967295.0), expected * 0.05 + 1024);
    EXPECT_EQ(GetFreeDiskSpaceKB(Text("relative\\x")), 0u);
    EXPECT_EQ(GetFreeDiskSpaceKB(Text("Q:\\x")), 0u);
}

TEST_F(FileUtilTest, IsFolderWritableProbesAndCleansUp)
{
    Write("a", "keep");  // the first probe name is taken
    // doc.tex does not exist and need not: the folder that would hold it is what gets probed.
    EXPECT_TRUE(IsFolderWritable(Spec("doc.tex"), false));
    EXPECT_EQ(Read("a"), "keep");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"a"});  // the probe is gone

    EXPECT_FALSE(IsFolderWritable(Text("http://example.invalid/x"), true));
    EXPECT_FALSE(IsFolderWritable(Text("Q:\\x"), true));
    EXPECT_FALSE(IsFolderWritable(Text("\\\\nosrv\\share\\x"), true));

    // Root may write to a folder whatever its permission bits say, so this check makes sense only
    // for other users.
    if (geteuid() != 0) {
        fs::create_directory(Native("closed"));
        chmod(Native("closed").c_str(), 0555);
        EXPECT_FALSE(IsFolderWritable(Spec("closed/doc.tex"), false));
    }
}

TEST_F(FileUtilTest, NetworkNames)
{
    // Shares are folders mounted at /server/share: use /tmp as the server.
    const std::string other = MakeTempDir();
    ASSERT_FALSE(other.empty());
    // The last part of the directory name serves as the share name, so \\tmp\<share> leads to
    // /tmp/<share>, which is the directory itself.
    const std::string shareA = fs::path(dir_).filename().string();
    const std::string shareB = fs::path(other).filename().string();
    lwp::SetUncMount("tmp", shareA, true);
    lwp::SetUncMount("tmp", shareB, true);
    std::ofstream(other + "/found.txt") << "x";

    const TextString uncA = TextString(("\\\\tmp\\" + shareA).c_str());
    // The spec names the first share, but found.txt lies only in the second. FindOnServerShares
    // has to try the other shares of the same server and rewrite the spec in place.
    FileSpec missing(TextString::ConcatText(uncA, "\\found.txt"));
    EXPECT_TRUE(IsRemotePath(missing));
    EXPECT_FALSE(FileExists(missing));
    ASSERT_TRUE(FindOnServerShares(missing));
    EXPECT_EQ(missing.GetText().str(), "\\\\tmp\\" + shareB + "\\found.txt");

    FileSpec nowhere(TextString::ConcatText(uncA, "\\nowhere.txt"));
    const TextString before = nowhere.GetText();
    // A failed search must leave the spec as it was, because the caller goes on using the same
    // object.
    EXPECT_FALSE(FindOnServerShares(nowhere));
    EXPECT_EQ(nowhere.GetText(), before);
    FileSpec local = Spec("x");
    EXPECT_FALSE(FindOnServerShares(local));

    // Missing folder on a share whose root is there.
    EXPECT_EQ(CheckFileAccess(FileSpec(TextString::ConcatText(uncA, "\\nodir\\f")), 0), kPathFolderMissing);

    ByteBuffer info;
    // Here 0 means success, unlike the bool functions around it.
    EXPECT_EQ(GetRemoteNameInfo(FileSpec(TextString::ConcatText(uncA, "\\x\\y")), info), 0u);
    const char* data = info.GetData();
    ASSERT_NE(data, nullptr);
    const std::string universal(data);
    // The buffer holds three strings one after another, each with its own terminator, hence the +
    // 1 and + 2. For \\tmp\s\x\y (11 characters) and \\tmp\s (7), the second starts at 12 and the
    // third at 11 + 7 + 2 = 20.
    const std::string connection(data + universal.size() + 1);
    const std::string remaining(data + universal.size() + connection.size() + 2);
    EXPECT_EQ(universal, uncA.str() + "\\x\\y");
    EXPECT_EQ(connection, uncA.str());
    EXPECT_EQ(remaining, "\\x\\y");
    EXPECT_NE(GetRemoteNameInfo(Spec("x"), info), 0u);

    FileSpec unc(uncA);
    // A path already in UNC form counts as converted and comes back unchanged, whereas false below
    // means that no network name was found.
    EXPECT_TRUE(ToUniversalPath(unc));
    EXPECT_EQ(unc.GetText(), uncA);
    FileSpec plain = Spec("x");
    EXPECT_FALSE(ToUniversalPath(plain));  // no network drives: unchanged
    EXPECT_EQ(plain.GetText(), Spec("x").GetText());
    FileSpec url = Text("http://example.invalid/x");
    EXPECT_FALSE(ToUniversalPath(url));

    // TearDown removes only dir_, so the second directory is removed here.
    RemoveTree(other);
}

// ---------------------------------------------------------------- changes

TEST_F(FileUtilTest, DeletePath)
{
    Write("file.txt", "x");
    Write("ro.txt", "x");
    MakeReadOnly("ro.txt");
    fs::create_directories(Native("full/inner"));
    fs::create_directory(Native("empty"));

    EXPECT_TRUE(DeletePath(Spec("file.txt")));
    EXPECT_FALSE(fs::exists(Native("file.txt")));
    // A file that is already gone counts as deleted as long as its folder exists; with the folder
    // missing too, the call fails.
    EXPECT_TRUE(DeletePath(Spec("missing.txt")));
    EXPECT_FALSE(DeletePath(Spec("nodir/missing.txt")));
    // A folder goes only when it is empty: this one is refused and keeps its contents, while
    // "empty" below is removed.
    EXPECT_FALSE(DeletePath(Spec("full")));
    EXPECT_TRUE(fs::exists(Native("full/inner")));
    EXPECT_TRUE(DeletePath(WinSpec("EMPTY")));
    EXPECT_FALSE(fs::exists(Native("empty")));
    // The refusal follows Windows rules. On POSIX, unlink looks at the write permission of the
    // folder and not of the file, so the read-only bit has to be checked separately.
    EXPECT_FALSE(DeletePath(Spec("ro.txt")));
    EXPECT_TRUE(DeletePath(Text("http://example.invalid/x")));
}

TEST_F(FileUtilTest, DeleteFileFamily)
{
    fs::create_directory(Native("my.dir"));
    // The family is every file with the same base name, in any letter case and with or without an
    // extension, so "doc" belongs to it but docs.tex does not. my.x, like my.txt outside, would be
    // lost if the base name were cut at the dot in my.dir.
    for (const char* name : {"doc.tex", "doc.aux", "DOC.log", "doc", "docs.tex", "other.tex", "my.x"})
        Write(std::string("my.dir/") + name, "x");
    Write("my.txt", "outside");

    EXPECT_TRUE(DeleteFileFamily(Spec("my.dir/doc.tex")));
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(Native("my.dir"))) left.push_back(entry.path().filename().string());
    // A directory iterator returns entries in no fixed order, so they are sorted before the
    // comparison.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"docs.tex", "my.x", "other.tex"}));
    EXPECT_EQ(Read("my.txt"), "outside");  // the dot of the folder does not count

    EXPECT_FALSE(DeleteFileFamily(Spec("my.dir/none.tex")));  // nothing matched

    // After the first failure nothing more is deleted.
    for (const char* name : {"fam.aux", "fam.log", "fam.tex"}) Write(name, "x");
    MakeReadOnly("fam.aux");
    EXPECT_FALSE(DeleteFileFamily(Spec("fam.tex")));
    // fam.log and fam.tex survive because the search meets the read-only fam.aux before them and
    // stops there.
    EXPECT_TRUE(fs::exists(Native("fam.log")));
    EXPECT_TRUE(fs::exists(Native("fam.tex")));
}

// A URL handler that serves "http://test.invalid/<name>" from one folder.
std::string g_urlFolder;
bool FetchFromFolder(const FileSpec& url, char* path)
{
    const std::string text = url.GetText().str();
    const std::size_t slash = text.rfind('/');
    const std::string local = g_urlFolder + "/" + text.substr(slash + 1);
    // The comparison is >= because strcpy also writes a terminator: the longest path that fits has
    // kPathCapacity - 1 characters.
    if (local.size() >= static_cast<std::size_t>(UrlFileHandler::kPathCapacity)) return false;
    std::strcpy(path, local.c_str());
    return true;
}
// FetchFromFolder hands out the real file and not a temporary copy, so there is nothing to free,
// and deleting the file here would destroy the source.
void ReleaseNothing(const FileSpec&) {}

TEST_F(FileUtilTest, CopyFileTo)
{
    Write("src.txt", "source");
    Write("dst.txt", "old");
    EXPECT_TRUE(CopyFileTo(Spec("src.txt"), WinSpec("dst.txt")));
    EXPECT_EQ(Read("dst.txt"), "source");
    // The same path, by text ignoring case: nothing to do.
    EXPECT_TRUE(CopyFileTo(Spec("src.txt"), Spec("SRC.TXT")));
    // The content shows that the file was not opened for writing as its own target, which would
    // have emptied it before it was read.
    EXPECT_EQ(Read("src.txt"), "source");
    EXPECT_FALSE(CopyFileTo(Spec("missing"), Spec("x.txt")));
    EXPECT_FALSE(CopyFileTo(Spec("src.txt"), Spec("nodir/x.txt")));
    // This must run before SetCallbacks below, since it depends on no handler being installed.
    EXPECT_FALSE(CopyFileTo(Text("http://test.invalid/big.bin"), Spec("x.txt")));  // no handler

    // A URL source is streamed in chunks through TextFile.
    std::string big;
    // The letters repeat every 26 bytes, so a lost or misplaced chunk changes the text unless the
    // shift is a multiple of 26.
    for (int i = 0; i < 10000; ++i) big += static_cast<char>('a' + i % 26);
    Write("big.bin", big);
    g_urlFolder = dir_;
    UrlFileHandler::SetCallbacks(FetchFromFolder, ReleaseNothing);
    EXPECT_TRUE(CopyFileTo(Text("http://test.invalid/big.bin"), Spec("copy.bin")));
    EXPECT_TRUE(FileExists(Text("http://test.invalid/big.bin")));
    EXPECT_EQ(GetFileSizeOf(Text("http://test.invalid/big.bin")), 10000);
    // The fixture does not reset the callbacks, and other tests expect URLs to have no handler, so
    // they are removed here.
    UrlFileHandler::SetCallbacks(nullptr, nullptr);
    EXPECT_EQ(Read("copy.bin"), big);
}

TEST_F(FileUtilTest, MoveFileTo)
{
    Write("a.txt", "A");
    Write("b.txt", "B");
    EXPECT_TRUE(MoveFileTo(Spec("a.txt"), WinSpec("c.txt")));
    EXPECT_EQ(Read("c.txt"), "A");
    EXPECT_FALSE(fs::exists(Native("a.txt")));
    // Unlike CopyFileTo, a move does not replace an existing target: it fails and both files stay.
    EXPECT_FALSE(MoveFileTo(Spec("c.txt"), Spec("b.txt")));
    EXPECT_EQ(Read("b.txt"), "B");
    EXPECT_FALSE(MoveFileTo(Text("http://example.invalid/x"), Spec("d.txt")));
    EXPECT_FALSE(MoveFileTo(Spec("b.txt"), Text("http://example.invalid/x")));
    EXPECT_TRUE(fs::exists(Native("b.txt")));
}

TEST_F(FileUtilTest, WritableFlagAndTimes)
{
    Write("f.txt", "x");
    ASSERT_TRUE(SetFileWritable(Spec("f.txt"), 0));
    EXPECT_EQ(CheckFileAccess(Spec("f.txt"), kAccessWrite), kPathAccessDenied);

    // Read-only: the time cannot be set unless asked to make it writable.
    SetTime("f.txt", 1000000000);
    // The fixture could date the read-only file because utime with explicit times asks for
    // ownership and not for write permission; the refusal here comes from TouchFile.
    EXPECT_FALSE(TouchFile(Spec("f.txt"), false));
    EXPECT_EQ(GetFileModTime(Spec("f.txt")), 1000000000);
    // Taken before the call, so that the check still holds when the clock moves on to the next
    // second in between.
    const std::time_t before = std::time(nullptr);
    EXPECT_TRUE(TouchFile(Spec("f.txt"), true));
    EXPECT_GE(GetFileModTime(Spec("f.txt")), before);
    EXPECT_EQ(CheckFileAccess(Spec("f.txt"), kAccessWrite), kPathAccessDenied);  // read-only again

    ASSERT_TRUE(SetFileWritable(Spec("f.txt"), kAccessWrite));
    EXPECT_EQ(CheckFileAccess(Spec("f.txt"), kAccessWrite), kPathOk);
    EXPECT_TRUE(SetFileModTime(WinSpec("F.TXT"), DateStamp(1100000000)));
    EXPECT_EQ(GetFileModTime(Spec("f.txt")), 1100000000);
    EXPECT_FALSE(SetFileModTime(Spec("missing"), DateStamp(1100000000)));

    Write("g.txt", "y");
    // The first argument receives the time and the second supplies it: g.txt takes over 1100000000
    // from f.txt.
    EXPECT_TRUE(CopyFileModTime(Spec("g.txt"), Spec("f.txt"), false));
    EXPECT_EQ(GetFileModTime(Spec("g.txt")), 1100000000);
    const std::time_t now = std::time(nullptr);
    EXPECT_TRUE(CopyFileModTime(Spec("g.txt"), Spec("missing"), false));  // now instead
    EXPECT_GE(GetFileModTime(Spec("g.txt")), now);

    const FileSpec url = Text("http://example.invalid/x");
    EXPECT_FALSE(TouchFile(url, true));
    EXPECT_FALSE(SetFileModTime(url, DateStamp(1)));
    EXPECT_FALSE(CopyFileModTime(url, Spec("f.txt"), true));
}

TEST_F(FileUtilTest, CreateDirectoryChain)
{
    EXPECT_TRUE(CreateDirectoryChain(WinSpec("a\\b\\c")));
    EXPECT_TRUE(fs::is_directory(Native("a/b/c")));
    EXPECT_TRUE(CreateDirectoryChain(Spec("a/b/c/")));  // already there
    // The folders a and b must be reused rather than a second pair A/B made beside them, which is
    // why the next line looks for a/b/d.
    EXPECT_TRUE(CreateDirectoryChain(Spec("A/B/d")));  // existing parts in another case
    EXPECT_TRUE(fs::is_directory(Native("a/b/d")));
    Write("file", "x");
    // A plain file stands where a folder is needed, so the chain cannot go on.
    EXPECT_FALSE(CreateDirectoryChain(Spec("file/sub")));
    EXPECT_FALSE(CreateDirectoryChain(Text("http://example.invalid/a")));
}

TEST_F(FileUtilTest, CollectFiles)
{
    fs::create_directories(Native("root/sub/deeper"));
    fs::create_directory(Native("root/sub2"));
    Write("root/a.txt", "");
    Write("root/b.log", "");
    Write("root/sub/c.TXT", "");
    Write("root/sub/deeper/d.txt", "");
    // The link leads back to root. Following it would list a.txt again through sub/loop, so the
    // recursive case below also proves that links are not entered.
    fs::create_directory_symlink(Native("root"), Native("root/sub/loop"));

    auto texts = [](const std::vector<FileSpec>& list) {
        std::vector<std::string> out;
        for (const FileSpec& spec : list) out.push_back(spec.GetText().str());
        return out;
    };
    // Expected names go through Spec too, so both sides have the same separators and can be
    // compared as text.
    auto expect = [this](std::initializer_list<const char*> names) {
        std::vector<std::string> out;
        for (const char* name : names) out.push_back(Spec(std::string("root/") + name).GetText().str());
        return out;
    };

    std::vector<FileSpec> list;
    CollectFiles(list, Spec("root"), TextString("*.txt"), false, false);
    EXPECT_EQ(texts(list), expect({"a.txt"}));

    list.clear();
    CollectFiles(list, Spec("root"), TextString("*.txt"), true, false);
    // The order counts: files of a folder come before those of its subfolders. c.TXT shows that
    // the pattern ignores case.
    EXPECT_EQ(texts(list), expect({"a.txt", "sub/c.TXT", "sub/deeper/d.txt"}));

    list.clear();
    CollectFiles(list, Spec("root"), TextString("*"), false, true);
    EXPECT_EQ(texts(list), expect({"a.txt", "b.log", "sub", "sub2"}));

    list.clear();
    CollectFiles(list, Spec("root"), TextString("*"), false, false);
    EXPECT_EQ(texts(list), expect({"a.txt", "b.log"}));
}

// ---------------------------------------------------------------- names

TEST_F(FileUtilTest, MakeUniqueName)
{
    struct Case {
        int n;
        const char* tail;
    };
    // The tail is n without its sign, modulo 1296 (36 * 36), as two base-36 digits: 35 is 0Z, 36
    // is 10, and 1296 wraps round to 00. For -37, 37 = 1 * 36 + 1 gives 11.
    const Case cases[] = {{0, "00"}, {35, "0Z"}, {36, "10"}, {1296, "00"}, {1297, "01"}, {-37, "11"}};
    for (const Case& c : cases) {
        const std::time_t before = std::time(nullptr);
        TextString name;
        MakeUniqueName(name, c.n);
        const std::time_t after = std::time(nullptr);
        ASSERT_EQ(name.GetLength(), 8) << c.n;
        EXPECT_EQ(name.Right(2), c.tail) << c.n;
        for (int i = 0; i < 8; ++i) EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(name[i])) || (name[i] >= 'A' && name[i] <= 'Z'));
        const long stamp = std::strtol(name.Left(6).c_str(), nullptr, 36);
        // The first six characters are the time in seconds in base 36, which wraps at 36 to the
        // sixth power, 2176782336. The clock readings on both sides of the call bound the value,
        // whichever second it used.
        EXPECT_GE(stamp, static_cast<long>(before % 2176782336L));
        EXPECT_LE(stamp, static_cast<long>(after % 2176782336L));
    }
}

int g_filterCalls = 0;
// Accepts from the third call on: the counter behind data goes 1, 2, 3 and only 3 is above 2. The
// caller must pass an int that starts at 0.
bool RejectFirstTwo(const FileSpec&, void* data)
{
    ++g_filterCalls;
    return ++*static_cast<int*>(data) > 2;
}

TEST_F(FileUtilTest, FreeAndTemporaryNames)
{
    FileSpec out;
    ASSERT_TRUE(FindFreeFileName(out, Spec(""), TextString("tmp"), TextString(".tex"), nullptr, nullptr));
    EXPECT_EQ(out.GetText(), Spec("tmp0000.tex").GetText());
    Write("tmp0000.tex", "x");
    ASSERT_TRUE(FindFreeFileName(out, Spec(""), TextString("tmp"), TextString(".tex"), nullptr, nullptr));
    EXPECT_EQ(out.GetText(), Spec("tmp0001.tex").GetText());

    int seen = 0;
    g_filterCalls = 0;
    ASSERT_TRUE(FindFreeFileName(out, Spec(""), TextString("tmp"), TextString(".tex"), RejectFirstTwo, &seen));
    // tmp0000 exists and is skipped without a filter call; tmp0001, which was only named before
    // and not created, and tmp0002 are rejected, and tmp0003 is accepted. That makes three calls.
    EXPECT_EQ(out.GetText(), Spec("tmp0003.tex").GetText());
    EXPECT_EQ(g_filterCalls, 3);  // never asked about the name that exists

    // A temporary name is held by its (empty) file from the moment it is
    // handed out: the next search goes on to the next number.
    ASSERT_TRUE(MakeTempFileSpec(out, Spec(""), TextString("document"), TextString(".tex"), false));
    // Only the first four letters of the base are used, so "document" becomes docu; the shorter
    // "ab" further down stays whole.
    EXPECT_EQ(out.GetText(), Spec("docu0000.tex").GetText());
    EXPECT_TRUE(FileExists(out));
    EXPECT_EQ(GetFileSizeOf(out), 0);
    Write("docu0001.aux", "x");
    ASSERT_TRUE(MakeTempFileSpec(out, Spec(""), TextString("document"), TextString(".tex"), false));
    // With false as the last argument only the full name has to be free, so docu0001.aux does not
    // block docu0001.tex.
    EXPECT_EQ(out.GetText(), Spec("docu0001.tex").GetText());
    Write("docu0002.aux", "x");
    ASSERT_TRUE(MakeTempFileSpec(out, Spec(""), TextString("document"), TextString(".tex"), true));
    // With true a file of any extension blocks the number: docu0002.aux exists, so the search
    // moves on to 0003.
    EXPECT_EQ(out.GetText(), Spec("docu0003.tex").GetText());
    EXPECT_FALSE(FileExists(Spec("docu0002.tex")));
    ASSERT_TRUE(MakeTempFileSpec(out, Spec(""), TextString("ab"), TextString(".t"), false));
    EXPECT_EQ(out.GetText(), Spec("ab0000.t").GetText());

    // A reserved name is made in the same step: two searches never agree.
    FileSpec held, next;
    ASSERT_TRUE(ReserveFreeFileName(held, Spec(""), TextString("wk"), TextString(".aaa")));
    ASSERT_TRUE(ReserveFreeFileName(next, Spec(""), TextString("wk"), TextString(".aaa")));
    EXPECT_EQ(held.GetText(), Spec("wk0000.aaa").GetText());
    EXPECT_EQ(next.GetText(), Spec("wk0001.aaa").GetText());
    EXPECT_TRUE(FileExists(held));
    // Starts as false so that the check below proves the function set it; the flag tells a name
    // already taken from other failures.
    bool exists = false;
    EXPECT_FALSE(ReserveNewFile(held, &exists));
    EXPECT_TRUE(exists);
    Write("wk0000.aaa", "data");
    EXPECT_TRUE(EmptyExistingFile(held));
    EXPECT_EQ(GetFileSizeOf(held), 0);
    // Only an existing file is emptied; a missing one gives false and must not be created by the
    // attempt.
    EXPECT_FALSE(EmptyExistingFile(Spec("missing.aaa")));
    EXPECT_FALSE(FileExists(Spec("missing.aaa")));

    // docu0002.aux alone is enough to make the base name taken, whatever extension is asked about.
    EXPECT_FALSE(NoFileWithBaseName(Spec("docu0002.tex")));
    EXPECT_TRUE(NoFileWithBaseName(Spec("docu0004.tex")));
}

TEST_F(FileUtilTest, DeleteTeXByProducts)
{
    // A name matches when it starts with the first four letters of the base, which is why repo.bbl
    // and reportX.idx go and other.aux stays. The extension then decides, in any letter case, so
    // report.pdf and the bare "report" are kept.
    const char* doomed[] = {"report.AUX", "report.tex", "report.log", "report.aab", "report.TOC", "repo.bbl", "reportX.idx"};
    const char* kept[] = {"report.pdf", "report.bak", "report.baa", "report", "other.aux"};
    for (const char* name : doomed) Write(name, "x");
    for (const char* name : kept) Write(name, "x");
    fs::create_directory(Native("report.out"));  // folders are left alone

    DeleteTeXByProducts(Spec(""), TextString("report.wyr"));
    for (const char* name : doomed) EXPECT_FALSE(fs::exists(Native(name))) << name;
    for (const char* name : kept) EXPECT_TRUE(fs::exists(Native(name))) << name;
    EXPECT_TRUE(fs::is_directory(Native("report.out")));
}

}  // namespace
