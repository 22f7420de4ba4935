/*
 * Checks how a command line becomes options and what whole runs of the program leave on disk. The
 * first test goes only through the parser and compares the options, printed as one string. The
 * fixture's tests call the application object with a command line, then judge the run by the
 * files, the list and whether the window callback was called. Options, program path, quiet mode
 * and batch mode belong to the process, so the fixture sets them back between runs and tests.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "BatchRun.h"
#include "FileUtil.h"
#include "Services.h"
#include "docsteward/testsupport/ScratchFiles.h"

namespace fs = std::filesystem;

namespace {

// Prints only what is set, in a fixed order and each followed by a blank, so a single string
// comparison also catches a switch that should not be on.
std::string Describe(const steward::BatchOptions& o, const FileSpec& settings)
{
    std::string out;
    auto flag = [&out](bool on, const char* name) {
        if (on) out += std::string(name) + " ";
    };
    flag(o.quiet, "q");
    flag(o.listOnly, "vm");
    flag(o.omitPictures, "-g");
    // This option starts as true, so the mark appears when "+s" has cleared it.
    flag(!o.omitMacrosAndStyles, "+s");
    flag(o.flat, "f");
    flag(o.relativeReferences, "r");
    flag(o.readOnly, "ro");
    flag(o.overwrite, "ow");
    flag(o.plotPicturesOnly, "ops");
    flag(o.unwrap, "u");
    flag(o.wrap, "w");
    // Only the file name is printed, which keeps the scratch folder out of the expected strings;
    // the document folder below is printed whole.
    auto path = [&out](const FileSpec& f, const char* name) {
        if (!f.IsEmpty()) out += std::string(name) + "=" + f.GetFileName(false).GetText().str() + " ";
    };
    path(o.document, "doc");
    path(o.listFile, "list");
    path(settings, "ini");
    if (!o.documentFolder.IsEmpty()) out += "dd=" + o.documentFolder.GetText().str() + " ";
    return out;
}

TEST(CommandLine, SwitchesAndArguments)
{
    const auto dir = ScratchDir();
    // The "/imy.ini" case needs this file to exist, because a settings file that does not exist is
    // dropped.
    WriteScratch(dir, "my.ini", "[Files]\r\n");
    fs::current_path(dir);
    // The trailing slash makes the last part a folder, and going through FileSpec gives the text
    // form that the "dd=" cases expect.
    const std::string here = FileSpec(TextString((dir.string() + "/").c_str())).GetText().str();
    struct Case {
        std::string line;
        std::string options;
        bool plain;
    };
    // An empty argument ends the reading: of "/q "" /u a.rap" only "q" remains. "/dd -out" still
    // takes "-out" as its folder, yet the line counts as having no plain argument. "/opsl" sets
    // the plot picture switch and takes the list file in one.
    const Case cases[] = {
        {"/u a.rap", "u doc=a.rap ", true},
        {"/u \"with blanks.rap\"", "u doc=with blanks.rap ", true},
        {"/U a.rap", "u doc=a.rap ", true},
        {"a.rap", "", true},
        {"/q /vm \"list file.txt\" /u a.rap", "q vm u doc=a.rap list=list file.txt ", true},
        {"/ignore /w paper", "w doc=paper ", true},
        {"/imy.ini -g +s /ro /ow /r /f", "-g +s f r ro ow ini=my.ini ", true},
        {"/dd out /q", "q dd=" + here + "out\\ ", true},
        {"/dd -out /q", "q dd=" + here + "-out\\ ", false},
        {"/q \"\" /u a.rap", "q ", false},
        {"/u", "u ", false},
        {"/opsl log.txt /w /abs/p.tex", "ops w doc=p.tex list=log.txt ", true},
    };
    for (const Case& c : cases) {
        // Fresh records for each line, so that no switch carries over from the case before.
        steward::BatchOptions options;
        FileSpec settings;
        steward::ParseCommandLine(TextString(c.line.c_str()), options, settings);
        EXPECT_EQ(Describe(options, settings), c.options) << c.line;
        EXPECT_EQ(steward::HasPlainArgument(TextString(c.line.c_str())), c.plain) << c.line;
    }
}

// The program's run through its application object, with the resource
// module and settings file beside the test programs.
class BatchRunTest : public testing::Test {
protected:
    // The runs write beside the document, so they work on a copy of the test data. The current
    // folder is changed because the command lines name their files relative to it.
    void SetUp() override
    {
        dir = ScratchDir();
        fs::copy(fs::path(LW_TESTDATA_DIR) / "docsteward" / "paper", dir / "paper", fs::copy_options::recursive);
        steward::SetProgramPath(FileSpec(TextString((std::string(LW_RUNTIME_DIR) + "/docsteward").c_str())));
        fs::current_path(dir);
    }
    void TearDown() override
    {
        steward::SetProgramPath(FileSpec());
        steward::Options() = steward::BatchOptions();
        steward::SetQuietMode(false);
        steward::SetBatchMode(false);
    }
    // Starts from default options, as a new process would. The callback stands in for opening the
    // window and only records that it was asked to.
    int Run(const std::string& line)
    {
        steward::Options() = steward::BatchOptions();
        windowOpened = false;
        return steward::DocstewardApp().Run(TextString(line.c_str()), [this] {
            windowOpened = true;
            return 0;
        });
    }
    // Paths relative to the root with forward slashes, folders left out; the set makes the
    // comparison independent of the order in which the disk gives them.
    static std::set<std::string> Tree(const fs::path& root)
    {
        std::set<std::string> files;
        for (const auto& f : fs::recursive_directory_iterator(root))
            if (f.is_regular_file()) files.insert(fs::relative(f.path(), root).generic_string());
        return files;
    }

    fs::path dir;
    bool windowOpened = false;
};

TEST_F(BatchRunTest, WrapThenListThenUnwrap)
{
    // "/w paper/main" wraps paper/main.tex into paper/main.rap.
    Run("/q /w paper/main");
    ASSERT_TRUE(fs::exists(dir / "paper/main.rap"));
    EXPECT_FALSE(windowOpened);

    // Listing writes the list and unpacks nothing; "/u paper/main" finds main.rap.
    Run("/q /vm list.txt /u paper/main /dd \"out dir\"");
    EXPECT_FALSE(fs::exists(dir / "out dir"));
    const std::string list = ReadBytes((dir / "list.txt").string());
    EXPECT_NE(list.find("DOCUMENT " + (dir / "out dir/main.tex").string() + "\r\n"), std::string::npos) << list;

    Run("/q /u paper/main.rap /dd \"out dir\"");
    // The whole tree is compared, so a surplus file fails too. No macro file is in it, since
    // neither run was given "+s".
    const std::set<std::string> expected = {"chap1.tex",     "fig2.png",      "main.bib",          "main.tex",
                                            "pics/fig1.png", "pics/fig4.png", "pics/sub/fig3.png", "sub/part.tex"};
    EXPECT_EQ(Tree(dir / "out dir"), expected);
    for (const std::string& file : expected) {
        // This file names a picture by a whole path, so its text is not expected to come back byte
        // for byte; the next test looks at that reference.
        if (file == "chap1.tex") continue;
        EXPECT_EQ(ReadBytes((dir / "out dir" / file).string()), ReadBytes((dir / "paper" / file).string())) << file;
    }
}

TEST_F(BatchRunTest, RelativeUnwrapWritesBelowTheCurrentFolder)
{
    Run("/q /w paper/main.tex");
    fs::create_directories(dir / "here");
    // The archive is now reached through "../", so files written beside it instead of below the
    // current folder would be noticed.
    fs::current_path(dir / "here");
    Run("/q /r /u ../paper/main.rap");
    EXPECT_TRUE(fs::exists(dir / "here/pics/sub/fig3.png"));
    EXPECT_EQ(ReadBytes((dir / "here/main.tex").string()), ReadBytes((dir / "paper/main.tex").string()));
    // The picture named by a whole path is named relative to the folder now.
    EXPECT_NE(ReadBytes((dir / "here/chap1.tex").string()).find("\\includegraphics{fig2.png}"), std::string::npos);
}

TEST_F(BatchRunTest, MacroFilesOnlyWithPlusS)
{
    struct Case {
        const char* wrapSwitches;
        const char* unwrapSwitches;
        bool macrosListed;
        bool macrosWritten;
    } cases[] = {
        {"/q +s", "/q", true, false},
        {"/q +s", "/q +s", true, true},
        {"/q", "/q +s", false, false},
    };
    // Macros have to pass two gates: "+s" when wrapping puts them into the archive, "+s" when
    // unwrapping writes them out.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.wrapSwitches) + " | " + c.unwrapSwitches);
        // Output of the case before would otherwise answer for this one.
        fs::remove_all(dir / "out");
        fs::remove(dir / "paper/main.rap");
        Run(std::string(c.wrapSwitches) + " /w paper/main.tex");
        Run(std::string(c.unwrapSwitches) + " /vm list.txt /u paper/main.rap /dd out");
        const std::string list = ReadBytes((dir / "list.txt").string());
        EXPECT_EQ(list.find("MACRO") != std::string::npos, c.macrosListed) << list;
        // "MACRO" is also found inside "MACRO_EXCLUDED", so the check above holds for both words;
        // this one tells listed and written from listed and left out.
        EXPECT_EQ(list.find("MACRO_EXCLUDED") != std::string::npos, c.macrosListed && !c.macrosWritten) << list;
        Run(std::string(c.unwrapSwitches) + " /u paper/main.rap /dd out");
        EXPECT_EQ(fs::exists(dir / "out/mymacros.sty"), c.macrosWritten);
        EXPECT_TRUE(fs::exists(dir / "out/main.tex"));
    }
}

TEST_F(BatchRunTest, WithoutADocumentOrResources)
{
    // A plain argument without "/u" or "/w" does nothing; no argument opens the window.
    Run("paper/main.tex");
    EXPECT_FALSE(windowOpened);
    // The copied document has 12 files; a wrap would have added main.rap as the thirteenth.
    EXPECT_EQ(Tree(dir / "paper").size(), 12u);
    Run("/q");
    EXPECT_TRUE(windowOpened);
    // A settings file named with /i that does not exist is dropped; the
    // program's own is used.
    Run("/inothere.ini");
    EXPECT_TRUE(windowOpened);
}

}  // namespace
