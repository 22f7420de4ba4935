// The style document: open, save with backup, save as, refusals.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "StyleDocument.h"
#include "StyleSettings.h"

namespace {

std::string Contents(const std::string& path)
{
    std::string text;
    ReadWholeFile(path, text);
    return text;
}

class StyleDocumentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/stylesmith-doc-XXXXXX";
        folder = mkdtemp(pattern);
        for (const char* sub : {"/cst", "/shells", "/Styles"}) ::mkdir((folder + sub).c_str(), 0755);
        SetCstFolder(folder + "/cst");
        SetShellsFolder(folder + "/shells");
        WriteFileAtomically(folder + "/standard.cst", TestFile("standard.cst"));
        SetStandardCstFile(folder + "/standard.cst");
        SetWarningSink([this](const std::string& t) { warnings.push_back(t); });
        RegisterStandardHandlers();
        SetStyleFileVersion(0);
    }
    void TearDown() override
    {
        SetWarningSink(nullptr);
        std::filesystem::remove_all(folder);
        DestroyAllStyleItems();
    }
    static std::string TestFile(const std::string& name) { return Contents(std::string(LW_TESTDATA_DIR) + "/stylesmith/" + name); }
    std::string folder;
    std::vector<std::string> warnings;
};

TEST_F(StyleDocumentTest, SaveKeepsABackupAndWritesTheScreenTagsAndShell)
{
    const std::string path = folder + "/Styles/MyReport.sty";
    WriteFileAtomically(path, TestFile("report.sty"));
    CStylesmithDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    EXPECT_FALSE(doc.IsModified());
    auto* info = dynamic_cast<CStyleInfo*>(doc.Style()->FindItem("StyleInfo"));
    ASSERT_NE(info, nullptr);
    info->StyleDescription.SetValue("Changed");
    EXPECT_TRUE(doc.IsModified());
    ASSERT_TRUE(doc.OnFileSave());
    EXPECT_FALSE(doc.IsModified());
    // The file name is lower-cased, the folder left as it is.
    const std::string saved = folder + "/Styles/myreport.sty";
    EXPECT_EQ(doc.GetPathName(), saved);
    EXPECT_EQ(Contents(folder + "/Styles/MyReport.bak"), TestFile("report.sty"));
    EXPECT_NE(Contents(saved).find("\\StyleDescription{Changed}"), std::string::npos);
    EXPECT_NE(Contents(folder + "/cst/myreport.cst").find("[chapter]"), std::string::npos);
    EXPECT_NE(Contents(folder + "/shells/myreport.shl").find("\\usepackage{myreport}"), std::string::npos);
}

TEST_F(StyleDocumentTest, BadFilesOpenAsAnEmptyStyleAndStayUntouched)
{
    const std::string good = TestFile("article.sty");
    const std::string truncated = good.substr(0, good.size() / 3);
    const std::string path = folder + "/bad.sty";
    WriteFileAtomically(path, truncated);
    CStylesmithDoc doc;
    EXPECT_FALSE(doc.OnOpenDocument(path));
    ASSERT_FALSE(warnings.empty());
    EXPECT_EQ(warnings.back().rfind("Error in input file, line ", 0), 0u);
    ASSERT_NE(doc.Style(), nullptr);
    EXPECT_TRUE(doc.Style()->Items().empty());
    EXPECT_EQ(Contents(path), truncated);
    EXPECT_FALSE(std::filesystem::exists(folder + "/cst/bad.cst"));
}

TEST_F(StyleDocumentTest, AStyleThatFailsToOpenLeavesTheOpenStyleAsItWas)
{
    const std::string path = folder + "/report.sty";
    WriteFileAtomically(path, TestFile("report.sty"));
    const std::string bad = folder + "/bad.sty";
    WriteFileAtomically(bad, TestFile("article.sty").substr(0, 200));
    CStylesmithDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    auto* info = dynamic_cast<CStyleInfo*>(doc.Style()->FindItem("StyleInfo"));
    ASSERT_NE(info, nullptr);
    info->StyleDescription.SetValue("Kept");
    const std::size_t items = doc.Style()->Items().size();
    const double version = GetStyleFileVersion();
    const ItemCell bodyFont = GetBodyTextFont();
    const ItemCell bodyParagraph = GetBodyTextParagraph();
    ASSERT_NE(bodyParagraph, nullptr);

    struct Case {
        const char* what;
        std::string path;
        const char* warning;  // the start of the warning said
    };
    const Case cases[] = {
        {"malformed", bad, "Error in input file, line "},
        {"missing", folder + "/none.sty", "Cannot open the style file "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        warnings.clear();
        EXPECT_FALSE(doc.OnOpenDocument(c.path));
        ASSERT_FALSE(warnings.empty());
        EXPECT_EQ(warnings.back().rfind(c.warning, 0), 0u) << warnings.back();
        EXPECT_EQ(GetCurrentStyle(), doc.Style());
        EXPECT_EQ(doc.Style()->Items().size(), items);
        EXPECT_EQ(doc.Style()->FindItem("StyleInfo"), info);
        EXPECT_EQ(info->StyleDescription.Value(), "Kept");
        EXPECT_TRUE(doc.IsModified());
        EXPECT_EQ(doc.GetPathName(), path);
        EXPECT_EQ(GetStyleFileVersion(), version);
        EXPECT_EQ(GetBodyTextFont(), bodyFont);
        EXPECT_EQ(GetBodyTextParagraph(), bodyParagraph);
    }
    // The kept style still saves with its change.
    ASSERT_TRUE(doc.OnFileSave());
    EXPECT_NE(Contents(path).find("\\StyleDescription{Kept}"), std::string::npos);
}

TEST_F(StyleDocumentTest, AReadOnlyFileIsNotOverwritten)
{
    const std::string path = folder + "/ro.sty";
    WriteFileAtomically(path, TestFile("article.sty"));
    CStylesmithDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    ::chmod(path.c_str(), 0444);
    EXPECT_FALSE(doc.OnFileSave());
    EXPECT_EQ(warnings.back(), "File exists and is read-only.");
    EXPECT_EQ(Contents(path), TestFile("article.sty"));
    EXPECT_TRUE(std::filesystem::exists(folder + "/ro.bak"));
}

TEST_F(StyleDocumentTest, SaveAsTakesTheNewTypeAndDescriptionForLaterSaves)
{
    const std::string path = folder + "/article.sty";
    WriteFileAtomically(path, TestFile("article.sty"));
    CStylesmithDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    std::string proposed;
    doc.SetSaveAsDialog([&](SaveAsChoice& c) {
        proposed = c.fileName;
        c.fileName = folder + "/Letter.sty";
        c.shellFile = "/ignored/folder/letters.shl";
        c.type = "Letter";
        c.description = "Letters";
        return true;
    });
    ASSERT_TRUE(doc.OnFileSaveAs());
    EXPECT_EQ(proposed, path);
    EXPECT_EQ(doc.GetPathName(), folder + "/letter.sty");
    EXPECT_TRUE(std::filesystem::exists(folder + "/shells/letters.shl"));
    auto* info = dynamic_cast<CStyleInfo*>(doc.Style()->FindItem("StyleInfo"));
    info->DocumentType.SetValue("Other");
    ASSERT_TRUE(doc.OnFileSave());
    EXPECT_NE(Contents(folder + "/letter.sty").find("\\DocumentType{Letter}"), std::string::npos);
    // A cancelled dialog saves nothing.
    doc.SetSaveAsDialog([](SaveAsChoice&) { return false; });
    EXPECT_FALSE(doc.OnFileSaveAs());
    SetPendingStyleInfo("", "");
}

TEST_F(StyleDocumentTest, UnreachableItemsAreGoneAfterASave)
{
    const std::string path = folder + "/article.sty";
    WriteFileAtomically(path, TestFile("article.sty"));
    CStylesmithDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    auto* lonely = new CFontNFSS("@ZZA");
    doc.Style()->DefineItem(lonely);
    ASSERT_TRUE(doc.OnFileSave());
    EXPECT_EQ(doc.Style()->FindItem("@ZZA"), nullptr);
    EXPECT_EQ(Contents(path), TestFile("article.sty"));
}

}  // namespace

namespace {

// Runs a program in a folder and waits for it; its exit code, -1 when it
// could not run.
int RunIn(const std::string& folder, std::vector<std::string> argv)
{
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(folder.c_str()) != 0) _exit(127);
        const int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 1);
        std::vector<char*> args;
        for (std::string& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(StyleDocumentTest, TheShellDocumentTypesetsWithItsStyle)
{
    for (const char* name : {"report", "article"}) {
        const std::string path = folder + "/" + name + ".sty";
        WriteFileAtomically(path, TestFile(std::string(name) + ".sty"));
        CStylesmithDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(path));
        ASSERT_TRUE(doc.OnFileSave());
        // The shell beside its style and the base class, as TeX finds them
        // in the program folder.
        const std::string shell = Contents(folder + "/shells/" + name + ".shl");
        ASSERT_FALSE(shell.empty());
        WriteFileAtomically(folder + "/" + name + "doc.tex", shell);
        std::filesystem::copy_file(std::string(LW_RUNTIME_DIR) + "/stylesmithbase.cls", folder + "/stylesmithbase.cls",
                                   std::filesystem::copy_options::overwrite_existing);
        EXPECT_EQ(RunIn(folder, {"pdflatex", "-interaction=nonstopmode", "-halt-on-error", std::string(name) + "doc.tex"}), 0)
            << Contents(folder + "/" + name + "doc.log");
        EXPECT_TRUE(std::filesystem::exists(folder + "/" + name + "doc.pdf")) << name;
    }
}

}  // namespace

namespace {

TEST_F(StyleDocumentTest, StartsFromASettingsFileBesideItsFolders)
{
    for (const char* sub : {"/styles", "/styles/stylesmithbase", "/Shells", "/Shells/Style Editor", "/styleeditor"}) {
        ::mkdir((folder + sub).c_str(), 0755);
    }
    WriteFileAtomically(folder + "/standard.cst", "[FILTER]\n");
    WriteFileAtomically(folder + "/stylesmith.ini", "[paths]\nStandardCST=" + folder + "/standard.cst\nMacros=" + folder + "/styles\n");
    OpenSettingsFile(folder + "/stylesmith");
    EXPECT_TRUE(LoadIniPaths());
    ASSERT_EQ(warnings.size(), 1u);  // no help folder
    EXPECT_EQ(warnings[0].rfind("Sorry. I can't find the help path.", 0), 0u);
    EXPECT_EQ(GetCstFolder(), folder + "/styles/stylesmithbase");
    EXPECT_EQ(GetDocsFolder(), ".");
    EXPECT_EQ(GetWarningsFile(), "");
    EXPECT_EQ(ReadSetting("FONTSCHEME", "Location", "NONE"), "NONE");

    // Without the standard screen-tag file the program does not start.
    WriteFileAtomically(folder + "/stylesmith.ini", "[Paths]\nMacros=" + folder + "/styles\n");
    warnings.clear();
    OpenSettingsFile(folder + "/stylesmith");
    EXPECT_FALSE(LoadIniPaths());
    EXPECT_EQ(warnings.back(), "Help! I need the file 'standard.cst' but can't find it.  Check my .ini file");
    CloseSettingsFile();
}

}  // namespace
