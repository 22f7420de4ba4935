// IniDbase: installation files imported, rewritten and exported.
#include <sys/stat.h>
#include <utime.h>

#include "SettingsTestFixture.h"

using namespace settings_test;

namespace {

// Follows installation files into the settings and back. Opening the database does the first run,
// which stores defaults and writes prog.ins; a test then puts its own files in the folder, calls
// ImportInstallationFiles and compares both the hive and the exact bytes of the files.
// MoveToIniDbase in the "Installation" section steers an import: 0 skips the file, 2 fills only
// missing values, and 1 or no entry overwrites. An import sets it to 0 where that section exists.
// Count is 5 after the first run, so a stored 8 shows that a file was taken in.
class SettingsInstallTest : public SettingsFixture {
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        schema_ = TestSchema();
    }
    // A database whose first run is over: the files written then are
    // replaced by the test's own before it imports again.
    std::unique_ptr<IniDbase> OpenDone(const std::string& named = "", const std::string& language = "")
    {
        // The version stays "1.0", since another one would throw away the stored settings.
        return Open(&schema_, "1.0", "prog.ins", named, language);
    }
    lwp::HKEY User() { return lwp::RegRootCurrentUser(); }
    ByteBuffer schema_;
};

TEST_F(SettingsInstallTest, AFirstRunExportsTheInstallationKeys)
{
    auto db = Open(&schema_, "1.0", "prog.ins");
    // Only installation keys are written, so Count and Ratio are absent although they have values
    // by now. A blank line goes before each header, the first one included.
    EXPECT_EQ(ReadFile("prog.ins"), "\r\n[General]\r\nMode=3\r\nFolder=Default Folder\r\n"
                                    "\r\n[Paths]\r\nPath.0003=\r\n");
    FileSpec file;
    db->GetInstallationFile(file);
    EXPECT_EQ(file.Compare(Spec("prog.ins")), 0);
}

// 0 is also the mark that an import leaves behind, so this is what keeps a finished file from
// overwriting later changes. The forced call ignores it.
TEST_F(SettingsInstallTest, ImportModeZeroImportsNothingAndLeavesTheFile)
{
    auto db = OpenDone();
    const std::string text = "[Installation]\r\nMoveToIniDbase=0\r\n[General]\r\nCount=8\r\n";
    WriteFile("prog.ins", text);
    db->ImportInstallationFiles(false);
    EXPECT_EQ(Get(User(), "General", "Count"), "5");
    EXPECT_EQ(ReadFile("prog.ins"), text);
    // Forced, the same file is imported after all.
    db->ImportInstallationFiles(true);
    EXPECT_EQ(Get(User(), "General", "Count"), "8");
}

TEST_F(SettingsInstallTest, AFileWithoutTheModeIsImportedAndMarkedDone)
{
    auto db = OpenDone();
    // Mixes the awkward inputs: a comment before any section, both kinds of line end, a line of
    // spaces, a byte outside ASCII and a line without a key name.
    WriteFile("prog.ins", "; comment\n[Installation]\nOwner=me\n\n[General.0003]\nCount=8\nFolder=Caf\xE9\n"
                          "   \n[Paths]\nPath.0003=p3\r\n=skipped\n");
    db->ImportInstallationFiles(false);
    EXPECT_EQ(Get(User(), "General", "Count"), "8");  // the point in the header is dropped
    EXPECT_EQ(Get(User(), "General", "Folder"), "Caf\xE9");  // the accented letter stays
    EXPECT_EQ(Get(User(), "Paths", "Path.0003"), "p3");
    EXPECT_EQ(Get(User(), "Installation", "Owner"), "me");
    EXPECT_EQ(Get(User(), "Installation", "MoveToIniDbase"), "0");
    // The "Installation" section moves to the front with the mode as its first line, and the stray
    // comment follows it. Kept lines retain their own line ends, while added ones use \r\n. The
    // header keeps its ".0003" and "=skipped" stays, though neither reached the settings as
    // written.
    EXPECT_EQ(ReadFile("prog.ins"), "[Installation]\nMoveToIniDbase=0\r\nOwner=me\n"
                                    "; comment\n"
                                    "\r\n[General.0003]\nCount=8\nFolder=Caf\xE9\n"
                                    "\r\n[Paths]\nPath.0003=p3\r\n=skipped\n");
}

TEST_F(SettingsInstallTest, ModeTwoFillsOnlyMissingValues)
{
    auto db = OpenDone();
    // The first run stored 7 for Ratio, so it has to go before mode 2 can see a gap to fill.
    ASSERT_TRUE(db->DeleteKey(IniKey(kGeneral, kRatio)));
    WriteFile("prog.ins", "[Installation]\nMoveToIniDbase=2\n[General]\nCount=8\nRatio=4\n");
    db->ImportInstallationFiles(false);
    EXPECT_EQ(Get(User(), "General", "Count"), "5");
    EXPECT_EQ(Get(User(), "General", "Ratio"), "4");
    // Mode 2 works once: the rewrite turns it into 0 like any other import.
    EXPECT_EQ(ReadFile("prog.ins"), "[Installation]\nMoveToIniDbase=0\r\n\r\n[General]\nCount=8\nRatio=4\n");
}

TEST_F(SettingsInstallTest, AFileWithoutAnInstallationSectionIsImportedAgainNextTime)
{
    auto db = OpenDone();
    // The last line has no line end; the rewrite below gives it one.
    WriteFile("prog.ins", "[General]\nCount=8\n[Vars]\nINS_A=1");
    db->ImportInstallationFiles(false);
    EXPECT_EQ(Get(User(), "General", "Count"), "8");
    // The mark is only put into an existing "Installation" section; none is created for it, in the
    // file or in the hive.
    EXPECT_EQ(Get(User(), "Installation", "MoveToIniDbase"), "<missing>");
    EXPECT_EQ(ReadFile("prog.ins"), "\r\n[General]\nCount=8\n\r\n[Vars]\nINS_A=1\r\n");
}

TEST_F(SettingsInstallTest, AStartThatChangesNothingLeavesTheFileAlone)
{
    auto db = OpenDone();
    // As the program's own file stands after a start: no "Installation"
    // section, so it is imported and rewritten at every start.
    const std::string text = "\r\n[General]\r\nCount=8\r\n\r\n[Vars]\r\nINS_A=1\r\n";
    WriteFile("prog.ins", text);
    struct utimbuf times {
        1600000000, 1600000000
    };
    // A time far in the past makes a rewrite visible, since writing would set the present time.
    ASSERT_EQ(utime(PathOf("prog.ins").c_str(), &times), 0);
    struct stat before {};
    ASSERT_EQ(stat(PathOf("prog.ins").c_str(), &before), 0);
    db->ImportInstallationFiles(false);
    EXPECT_EQ(Get(User(), "General", "Count"), "8");
    EXPECT_EQ(ReadFile("prog.ins"), text);
    struct stat after {};
    ASSERT_EQ(stat(PathOf("prog.ins").c_str(), &after), 0);
    EXPECT_EQ(after.st_mtime, 1600000000);
    // Replacing the file by a renamed copy could keep the time but would give a new inode.
    EXPECT_EQ(after.st_ino, before.st_ino);  // not replaced by a copy either

    // A file whose rewritten form differs (the blank line before its
    // header) is still written.
    WriteFile("prog.ins", "[General]\r\nCount=9\r\n");
    // WriteFile has just changed the time, so it is set back before the second import.
    ASSERT_EQ(utime(PathOf("prog.ins").c_str(), &times), 0);
    db->ImportInstallationFiles(false);
    EXPECT_EQ(ReadFile("prog.ins"), "\r\n[General]\r\nCount=9\r\n");
    ASSERT_EQ(stat(PathOf("prog.ins").c_str(), &after), 0);
    EXPECT_NE(after.st_mtime, 1600000000);
}

TEST_F(SettingsInstallTest, ANamedFileMergesTheServerFileOncePerChange)
{
    auto db = OpenDone("mine.ins");
    WriteFile("prog.ins", "[Vars]\nINS_SERVER=s\n[General]\nCount=8\n");
    struct utimbuf times {
        1600000000, 1600000000
    };
    // The server file's time is stored as the stamp, so a fixed time gives a known text to compare
    // with.
    ASSERT_EQ(utime(PathOf("prog.ins").c_str(), &times), 0);
    WriteFile("mine.ins", "[Installation]\nMoveToIniDbase=0\n");
    // Mode 0 in mine.ins does not hold back the server file, which is governed by the stamp alone.
    db->ImportInstallationFiles(false);
    EXPECT_EQ(Get(User(), "Vars", "INS_SERVER"), "s");
    EXPECT_EQ(Get(User(), "General", "Count"), "5");  // only missing values come from the server
    EXPECT_EQ(ReadFile("mine.ins"), "[Installation]\nMoveToIniDbase=0\r\nServerINSTimeStamp=1600000000\r\n");
    EXPECT_EQ(Get(User(), "Installation", "ServerINSTimeStamp"), "1600000000");

    // The same server file again: nothing merged, nothing rewritten.
    ASSERT_TRUE(db->DeleteKey(IniKey(kVars, 0)));
    db->ImportInstallationFiles(false);
    // With Vars deleted, a second merge would bring INS_SERVER back as a missing value, so its
    // absence proves that the equal stamp stopped the merge.
    EXPECT_EQ(Get(User(), "Vars", "INS_SERVER"), "<missing>");
}

TEST_F(SettingsInstallTest, TheLanguageFileIsImportedWithTheSameMode)
{
    auto db = OpenDone("", "progENU.ins");
    WriteFile("prog.ins", "[Installation]\nMoveToIniDbase=1\n");
    WriteFile("progENU.ins", "[General]\nFolder=Dossier\n");
    // progENU.ins has no mode of its own. Mode 1 from prog.ins applies, so Folder is overwritten
    // although the first run had stored a default.
    db->ImportInstallationFiles(false);
    EXPECT_EQ(Get(User(), "General", "Folder"), "Dossier");
    EXPECT_EQ(ReadFile("progENU.ins"), "[General]\nFolder=Dossier\n");  // never rewritten
}

TEST_F(SettingsInstallTest, ProfileValuesAreFoundInTheirSectionOnly)
{
    // Both near misses come first: a section whose name merely begins with the wanted one, and a
    // line whose key is longer and has no equals sign. Matching by prefix would give 5 or fail.
    const ProfileLines lines = {"[Installation2]\n", "MoveToIniDbase=5\n", "[Installation]\n", "MoveToIniDbaseX\n", "MoveToIniDbase=2\r\n"};
    TextString value;
    ASSERT_TRUE(IniDbase::FindProfileValue(lines, "Installation", "MoveToIniDbase", value));
    // The \r\n at the end of the line is not part of the value.
    EXPECT_EQ(value.str(), "2");
    EXPECT_FALSE(IniDbase::FindProfileValue(lines, "Other", "MoveToIniDbase", value));
}

TEST_F(SettingsInstallTest, ExportNeedsASchemaAndRewritesThroughATemporaryFile)
{
    auto db = OpenDone();
    WriteFile("old.ins", "old");
    ASSERT_TRUE(db->ExportInstallationFile(Spec("old.ins"), false));
    EXPECT_EQ(ReadFile("old.ins").substr(0, 11), "\r\n[General]");
    // With false as the second argument only an existing file is rewritten, and a missing one is
    // not created.
    EXPECT_FALSE(db->ExportInstallationFile(Spec("absent.ins"), false));
    EXPECT_FALSE(Exists("absent.ins"));
    // Nothing but the file itself is left in the folder.
    for (const auto& entry : std::filesystem::directory_iterator(dir_))
        EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();

    auto bare = Open(nullptr, "1.0", "bare.ins");
    // Even with true nothing is written here, because without a schema there is no telling which
    // keys belong in the file.
    EXPECT_FALSE(bare->ExportInstallationFile(Spec("bare.ins"), true));
    EXPECT_FALSE(Exists("bare.ins"));
}

}  // namespace
