// The typesetting commands of a document opened in the program: the
// program installs the typesetting layer on the document class, so Compile
// (PDF) from the document's command path writes a PDF of its words, and
// Print starts the print program with the print dialog's choices.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <thread>

#include "DocumentWindowFixture.h"
#include "IniPassSettings.h"
#include "MainFrame.h"
#include "ProcessRunnerDlg.h"
#include "TypesetPrintDlg.h"
#include "platform/proc/Process.h"

namespace {

using app_test::DocumentWindows;

std::string PdfText(const std::string& pdf)
{
    const std::string txt = pdf + ".txt";
    lw::proc::StartOptions options;
    options.argv = {"pdftotext", "-enc", "UTF-8", "-nopgbrk", pdf, txt};
    auto process = lw::proc::Process::Start(options);
    if (!process || !process->Wait(60000)) return {};
    std::ifstream in(txt, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(DocumentWindows, CompileToPdfFromTheDocumentWritesAPdfOfItsWords)
{
    if (lw::proc::FindProgram("pdflatex").empty() || lw::proc::FindProgram("pdftotext").empty()) GTEST_SKIP() << "TeX or pdftotext missing";
    const std::string path = Copy("latex/golden/frontmatter.tex");
    ASSERT_TRUE(Start({path}));
    LumenwriteDoc* document = app_->Documents().front();
    EXPECT_TRUE(document->IsCommandEnabled(0x19D7));
    EXPECT_TRUE(document->IsCommandEnabled(0x19E4));
    ASSERT_TRUE(document->IsCommandEnabled(0x19D8));
    ASSERT_TRUE(app_->MainFrame()->OnCommand(0x19D8));
    const std::string pdf = documents_ + "/frontmatter.pdf";
    ASSERT_TRUE(std::filesystem::exists(pdf)) << ::testing::PrintToString(shown_);
    const std::string text = PdfText(pdf);
    for (const char* word : {"TITLE OF THINGS", "SECOND AUTHOR", "The abstract text.", "Second paragraph of the note.", "In the margin."})
        EXPECT_NE(text.find(word), std::string::npos) << word << " in:\n" << text;
    EXPECT_FALSE(document->IsModified());
}

// The print dialog, when it shows, answered by the test.
void AnswerPrintDialog(std::function<void(CTypesetPrintDlg&)> answer)
{
    QTimer::singleShot(20, [answer] {
        if (auto* dialog = dynamic_cast<CTypesetPrintDlg*>(QApplication::activeModalWidget())) answer(*dialog);
        else AnswerPrintDialog(answer);
    });
}

std::vector<std::string> Lines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST_F(DocumentWindows, PrintFromTheDocumentStartsThePrintProgramWithTheDialogsChoices)
{
    if (lw::proc::FindProgram("pdflatex").empty() || lw::proc::FindProgram("pdftotext").empty()) GTEST_SKIP() << "TeX or pdftotext missing";
    const std::string path = Copy("latex/golden/frontmatter.tex");
    ASSERT_TRUE(Start({path}));
    // The print program: a script that records its arguments, one a line.
    const std::string record = root_ + "/printed.txt";
    const std::string program = root_ + "/record-print.sh";
    std::ofstream(program) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << record << ".part' && mv '" << record << ".part' '" << record
                           << "'\n";
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    lw::typeset::IniPassSettings settings(*app_->Settings());
    ASSERT_TRUE(settings.Write(887, 892, 1, "Recorder,pdf," + program + ",|%x -n %n -o %O %f|"));
    const std::string pdf = documents_ + "/frontmatter.pdf";

    // Cancel in the dialog: nothing typeset, nothing printed, nothing remembered.
    AnswerPrintDialog([](CTypesetPrintDlg& dialog) { dialog.reject(); });
    ASSERT_TRUE(app_->MainFrame()->OnCommand(0x19D7));
    std::string remembered;
    settings.Read(887, 889, 0, remembered);
    EXPECT_EQ(remembered, "");
    EXPECT_FALSE(std::filesystem::exists(pdf));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(std::filesystem::exists(record));

    // Two copies printed to a file the Save As names.
    AnswerPrintDialog([](CTypesetPrintDlg& dialog) {
        dialog.Edit(1154)->setText("2");
        dialog.Check(1040)->setChecked(true);
        dialog.accept();
    });
    const std::string printFile = documents_ + "/paper.prn";
    dialogAnswers_.push_back(printFile);
    ASSERT_TRUE(app_->MainFrame()->OnCommand(0x19D7));
    for (int i = 0; i < 200 && !std::filesystem::exists(record); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::vector<std::string> args = Lines(record);
    ASSERT_EQ(args.size(), 5u) << ::testing::PrintToString(args) << ::testing::PrintToString(shown_);
    EXPECT_EQ(std::vector<std::string>(args.begin(), args.begin() + 4), (std::vector<std::string>{"-n", "2", "-o", printFile}));
    // The typeset file of the document, in PDF.
    EXPECT_NE(PdfText(args[4]).find("TITLE OF THINGS"), std::string::npos) << args[4];
    settings.Read(887, 889, 0, remembered);
    EXPECT_EQ(remembered.substr(0, 2), "1,") << remembered;
    EXPECT_FALSE(app_->Documents().front()->IsModified());
}

// A run says in the status line that it started while it goes on, and how
// it ended: the file it made, a helper's fault code, a viewer that could
// not show the file (once these ended without a word).
TEST_F(DocumentWindows, TypesettingSaysItStartedAndHowItEnded)
{
    if (lw::proc::FindProgram("pdflatex").empty() || lw::proc::FindProgram("makeindex").empty()) GTEST_SKIP() << "TeX missing";
    const std::string path = Copy("latex/golden/frontmatter.tex");
    ASSERT_TRUE(Start({path}));
    CMainFrame& frame = *app_->MainFrame();
    const auto status = [&frame] { return frame.StatusBar().PaneText(0); };
    // A viewer that finds nothing to show the file with.
    const std::string viewer = root_ + "/no-viewer.sh";
    std::ofstream(viewer) << "#!/bin/sh\nexit 3\n";
    std::filesystem::permissions(viewer, std::filesystem::perms::owner_all);
    lw::typeset::IniPassSettings settings(*app_->Settings());
    ASSERT_TRUE(settings.Write(861, 867, 2, "PDF viewer,pdf," + viewer + ",|%x \"%f\"|,,,,,,,,,0,2"));

    ASSERT_TRUE(frame.OnCommand(0x19D6));  // Preview PDF
    EXPECT_NE(status().find("Preview PDF: the viewer was started for " + documents_ + "/frontmatter.pdf"), std::string::npos) << status();
    for (int i = 0; i < 200 && status().find("No viewer") == std::string::npos; ++i) {
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    EXPECT_EQ(status(), "No viewer could show " + documents_ + "/frontmatter.pdf (the viewer ended with code 3).");

    ASSERT_TRUE(frame.OnCommand(0x19D8));  // Compile PDF
    EXPECT_EQ(status(), "Compile PDF finished: " + documents_ + "/frontmatter.pdf.");
    // MakeIndex alone, with no index entries written: makeindex finds no
    // file and says so by its code.
    ASSERT_TRUE(frame.OnCommand(0x19E1));
    EXPECT_NE(status().find("MakeIndex ended with code"), std::string::npos) << status();
    EXPECT_TRUE(shown_.empty()) << ::testing::PrintToString(shown_);
}

}  // namespace
