// The typesetting commands of a document opened in the program: the
// program installs the typesetting layer on the document class, so Compile
// (PDF) from the document's command path writes a PDF of its words.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "DocumentWindowFixture.h"
#include "MainFrame.h"
#include "platform/proc/Process.h"

namespace {

using app_test::DocumentWindows;

std::string PdfText(const std::string& pdf) {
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

TEST_F(DocumentWindows, CompileToPdfFromTheDocumentWritesAPdfOfItsWords) {
    if (lw::proc::FindProgram("pdflatex").empty() || lw::proc::FindProgram("pdftotext").empty())
        GTEST_SKIP() << "TeX or pdftotext missing";
    const std::string path = Copy("latex/golden/frontmatter.tex");
    ASSERT_TRUE(Start({path}));
    LumenwriteDoc* document = app_->Documents().front();
    // Print is not served by the typesetting layer; the rest are.
    EXPECT_FALSE(document->IsCommandEnabled(0x19D7));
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

}  // namespace
