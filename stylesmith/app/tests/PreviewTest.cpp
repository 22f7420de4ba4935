// The TeX preview: the style saved where the document finds it, the TeX
// program of the settings run on the document, and the viewer started on
// the result once TeX has ended.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include <chrono>
#include <filesystem>
#include <thread>
#include <unistd.h>

#include "PreviewRunner.h"
#include "StyleDocument.h"
#include "StyleSettings.h"
#include "UiTestSupport.h"

namespace {

using stylesmith_ui_test::App;
using stylesmith_ui_test::Contents;

namespace fs = std::filesystem;

std::string PdfText(const std::string& pdf)
{
    const std::string out = pdf + ".txt";
    const std::string command = "pdftotext '" + pdf + "' '" + out + "'";
    if (std::system(command.c_str()) != 0) return {};
    return Contents(out);
}

class PreviewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        char pattern[] = "/tmp/stylesmith-preview-XXXXXX";
        folder = mkdtemp(pattern);
        for (const char* sub : {"/cst", "/shells", "/docs"}) fs::create_directory(folder + sub);
        SetWarningSink([this](const std::string& t) { warnings.push_back(t); });
        RegisterStandardHandlers();
        SetStyleFileVersion(0);
        // The viewer records what it was asked to show.
        WriteFileAtomically(folder + "/viewer.sh", "#!/bin/sh\necho \"$@\" >> \"" + folder + "/viewer.txt\"\n");
        fs::permissions(folder + "/viewer.sh", fs::perms::owner_all);
        Settings("pdflatex -interaction=nonstopmode", folder + "/viewer.sh");
        SetCstFolder(folder + "/cst");
        SetShellsFolder(folder + "/shells");
        SetMacrosFolder(folder + "/");
        WriteFileAtomically(folder + "/standard.cst", Contents(Data("standard.cst")));
        SetStandardCstFile(folder + "/standard.cst");
        for (const char* file : {"stylesmithbase.cls", "stylesmithsample.tex"})
            fs::copy_file(std::string(LW_RUNTIME_DIR) + "/" + file, folder + "/" + file);
        style = folder + "/report.sty";
        WriteFileAtomically(style, Contents(Data("report.sty")));
        ASSERT_TRUE(doc.OnOpenDocument(style));
        SetPreviewDocument(&doc);
    }
    void TearDown() override
    {
        SetPreviewDocument(nullptr);
        CloseSettingsFile();
        SetWarningSink(nullptr);
        fs::remove_all(folder);
    }
    static std::string Data(const std::string& name) { return std::string(LW_TESTDATA_DIR) + "/stylesmith/" + name; }
    void Settings(const std::string& tex, const std::string& viewer)
    {
        WriteFileAtomically(folder + "/stylesmith.ini",
                            "[Test]\nTrueTeXcmd=" + tex + "\nDVISHOWcmd=" + viewer + "\nTeXTimeLimit=60\n");
        CloseSettingsFile();
        OpenSettingsFile(folder + "/stylesmith");
    }
    // The window's timer ticks until the run has ended and the viewer step
    // has run (at most a minute, as TeX's own limit).
    void Tick(QWidget& window, const std::string& name, bool sample)
    {
        for (int i = 0; i < 600 && PreviewPending(); ++i) {
            RunPreviewViewer(&window, PreviewTimerId(), name, sample);
            if (PreviewPending()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    // What the viewer recorded: it runs on its own, so its line may come a
    // moment after the viewer step.
    std::string Viewed() const
    {
        const std::string path = folder + "/viewer.txt";
        for (int i = 0; i < 100 && Contents(path).empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return Contents(path);
    }
    std::string folder, style;
    std::vector<std::string> warnings;
    CStylesmithDoc doc;
};

TEST_F(PreviewTest, TheSampleIsTypesetWithTheStyleAndShown)
{
    QWidget window;
    RunPreviewTeX(&window, "stylesmithsample.tex", true);
    ASSERT_TRUE(PreviewPending());
    ASSERT_NE(PreviewTimerId(), 0);
    // A tick of another timer changes nothing.
    RunPreviewViewer(&window, PreviewTimerId() + 1000, "stylesmithsample.tex", true);
    EXPECT_TRUE(PreviewPending());
    Tick(window, "stylesmithsample.tex", true);
    EXPECT_FALSE(PreviewPending());
    EXPECT_EQ(PreviewTimerId(), 0);
    // The style was saved as the preview style beside the sample, and the
    // document counts as saved.
    EXPECT_TRUE(fs::exists(folder + "/stylesmithtemp.sty"));
    EXPECT_FALSE(doc.IsModified());
    const std::string pdf = PreviewOutputPath("stylesmithsample.tex", true);
    EXPECT_EQ(pdf, folder + "/stylesmithsample.pdf");
    EXPECT_NE(PdfText(pdf).find("Sample section"), std::string::npos) << Contents(folder + "/stylesmithsample.log");
    EXPECT_EQ(Viewed(), pdf + "\n");
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    // A second tick after the end starts no second viewer.
    RunPreviewViewer(&window, PreviewTimerId(), "stylesmithsample.tex", true);
    EXPECT_EQ(Contents(folder + "/viewer.txt"), pdf + "\n");
}

TEST_F(PreviewTest, MissingCommandsAndAFailingTeXAreSaid)
{
    QWidget window;
    // No TeX command: the preview style is still saved, then the warning.
    Settings("None", "None");
    RunPreviewTeX(&window, "stylesmithsample.tex", true);
    EXPECT_TRUE(fs::exists(folder + "/stylesmithtemp.sty"));
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "Make sure TrueTeXcmd is set in .ini file");
    EXPECT_FALSE(PreviewPending());
    EXPECT_EQ(PreviewTimerId(), 0);

    // A user's document that TeX cannot typeset: the failure is said, the
    // style file is the style as it stands, and the viewer still runs.
    Settings("pdflatex -interaction=nonstopmode -halt-on-error", folder + "/viewer.sh");
    warnings.clear();
    const std::string paper = folder + "/docs/paper.tex";
    WriteFileAtomically(paper, "\\documentclass{stylesmithbase}\n\\usepackage{report}\n\\begin{document}\n"
                               "\\undefinedcommand\n\\end{document}\n");
    const std::string before = Contents(style);
    RunPreviewTeX(&window, paper, false);
    ASSERT_TRUE(PreviewPending());
    Tick(window, paper, false);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "TeX reported errors: see " + folder + "/docs/paper.log");
    EXPECT_EQ(Contents(style), before);
    EXPECT_EQ(Viewed(), folder + "/docs/paper.pdf\n");

    // No viewer command: the run ends with its warning.
    Settings("pdflatex -interaction=nonstopmode", "None");
    warnings.clear();
    RunPreviewTeX(&window, "stylesmithsample.tex", true);
    Tick(window, "stylesmithsample.tex", true);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "Make sure DVISHOWcmd is set in .ini file");
}

TEST_F(PreviewTest, AProgramStartedByARelativePathPreviewsInItsOwnFolder)
{
    // Started as "./stylesmith": the samples and the style are still found
    // when TeX runs in the program folder.
    const fs::path was = fs::current_path();
    fs::current_path(folder);
    CloseSettingsFile();
    OpenSettingsFile("./stylesmith");
    fs::current_path(fs::temp_directory_path());
    EXPECT_TRUE(fs::path(GetProgramFolder()).is_absolute()) << GetProgramFolder();
    EXPECT_TRUE(fs::equivalent(GetProgramFolder(), folder));
    QWidget window;
    RunPreviewTeX(&window, "stylesmithsample.tex", true);
    Tick(window, "stylesmithsample.tex", true);
    fs::current_path(was);
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    EXPECT_NE(PdfText(folder + "/stylesmithsample.pdf").find("Sample section"), std::string::npos);
}

}  // namespace
