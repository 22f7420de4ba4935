// Document > Style in the running program: the document is switched to
// another screen tag file by browsing for it, saved, closed and opened again
// with the new file's tags; the dialog then lists the class folder's files
// with the current one chosen, and confirming it changes nothing. A
// declined question keeps the document open as it was.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "DocumentWindowFixture.h"
#include "ScreenTagFileDialog.h"
#include "TagCatalogue.h"
#include "TagPropertyStore.h"
#include "ViewDialogs.h"

namespace {


using Step = std::function<int(QDialog&)>;

class ScreenTagFileDialog : public app_test::DocumentWindows {
protected:
    void TearDown() override
    {
        SetViewModalHook(nullptr);
        DocumentWindows::TearDown();
    }
    int Run(std::vector<Step> steps)
    {
        std::size_t next = 0;
        SetViewModalHook([&](QDialog& dialog) {
            if (next >= steps.size()) return 0;
            return steps[next++](dialog);
        });
        EXPECT_TRUE(app_->MainFrame()->OnCommand(viewcmd::kDocumentStyle));
        SetViewModalHook(nullptr);
        QCoreApplication::processEvents();
        return static_cast<int>(next);
    }
    // A screen tag file of the article class with large section headings.
    std::string PaperStyle()
    {
        const std::string folder = root_ + "/styles/article";
        std::filesystem::create_directories(folder);
        std::ifstream in(root_ + "/styles/lumenwrite.cst", std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::size_t at = text.find("FONT_SIZE=17");
        EXPECT_NE(at, std::string::npos);
        text.replace(at, 12, "FONT_SIZE=40");
        std::ofstream(folder + "/paper.cst", std::ios::binary) << text;
        return folder + "/paper.cst";
    }
    std::int32_t SectionSize()
    {
        TagPropertyStore* tags = app_->Documents().front()->Tags();
        std::int32_t size = 0;
        EXPECT_TRUE(tags->GetTagInt(tags->FindTagByName("section"), TagProp::kSize, size));
        return size;
    }
};

CScreenTagFileDlg& Dialog(QDialog& dialog) { return dynamic_cast<CScreenTagFileDlg&>(dialog); }

TEST_F(ScreenTagFileDialog, ABrowsedFileIsTakenAndTheDocumentOpensAgainWithIt)
{
    const std::string path = WriteDocument("styled.tex", "\\section{Start}\nWords.\n");
    ASSERT_TRUE(Start({path}));
    ASSERT_EQ(SectionSize(), 17);
    // Made after the start: a class folder of its own would be the
    // document's first choice.
    const std::string paper = PaperStyle();

    // Declined: nothing is reopened and the tags stay.
    answers_ = {AlertAnswer::kCancel};
    dialogAnswers_ = {paper};
    const auto browse = [](QDialog& d) {
        Dialog(d).OnBrowse();
        return d.result();
    };
    const auto pressBrowse = [](QDialog& d) {
        auto& names = dynamic_cast<CScreenTagNameDlg&>(d);
        names.BrowseButton()->click();
        EXPECT_EQ(names.Edit()->text().toStdString(), "article/paper.cst") << "relative to the style folder";
        names.accept();
        return d.result();
    };
    const auto firstLook = [&](QDialog& d) {
        // The document's file is not in the class folder: the list of the
        // class's files is shown but cannot be chosen from.
        EXPECT_FALSE(Dialog(d).List()->isEnabled());
        EXPECT_EQ(Dialog(d).List()->count(), 1);
        EXPECT_FALSE(Dialog(d).OkButton()->isEnabled());
        return browse(d);
    };
    EXPECT_EQ(Run({firstLook, pressBrowse}), 2);
    ASSERT_EQ(app_->Documents().size(), 1u);
    EXPECT_EQ(SectionSize(), 17);

    // Taken: saved, closed and opened again with the new file's tags.
    answers_ = {AlertAnswer::kOk};
    dialogAnswers_ = {paper};
    EXPECT_EQ(Run({browse, pressBrowse}), 2);
    ASSERT_EQ(app_->Documents().size(), 1u);
    LumenwriteDoc* reopened = app_->Documents().front();
    EXPECT_EQ(std::string(reopened->GetPathName().c_str()), path);
    EXPECT_EQ(std::string(reopened->Tags()->FileName().DisplayText().c_str()), paper);
    EXPECT_EQ(SectionSize(), 40);
    EXPECT_FALSE(reopened->IsModified());
    EXPECT_NE(app_test::ReadFile(path).find("CSTFile=paper.cst"), std::string::npos) << "the saved document names it";

    // Now in its class folder: the file is listed and chosen; confirming it
    // keeps the document as it is.
    int rows = -1;
    EXPECT_EQ(Run({[&](QDialog& d) {
                  CScreenTagFileDlg& dialog = Dialog(d);
                  EXPECT_TRUE(dialog.List()->isEnabled());
                  rows = dialog.List()->count();
                  EXPECT_EQ(dialog.List()->currentItem() ? dialog.List()->currentItem()->text().toStdString() : "", "paper");
                  dialog.accept();
                  EXPECT_EQ(dialog.Answer(), 1);
                  return d.result();
              }}),
              1);
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(app_->Documents().front(), reopened) << "not opened again";
}

// A file that is not a screen tag file: taken, the reading of the document
// says that file cannot be read, by its name, and the document's file keeps
// its text.
// A file that is not a screen tag file is refused in the dialog, which
// stays open: the document keeps its style and stays open.
TEST_F(ScreenTagFileDialog, AFileThatCannotBeReadIsRefusedAndTheDocumentStaysOpenWithItsStyle)
{
    const std::string path = WriteDocument("styled.tex", "\\section{Start}\nWords.\n");
    ASSERT_TRUE(Start({path}));
    const std::string folder = root_ + "/styles/article";
    std::filesystem::create_directories(folder);
    const std::string broken = folder + "/broken.cst";
    std::ofstream(broken, std::ios::binary) << "This is a letter, not a screen tag file.\n";
    TextString before;
    app_->Documents().front()->GetDocumentProperties()->GetSlotString(26, before);
    answers_ = {AlertAnswer::kOk};
    dialogAnswers_ = {broken};
    shown_.clear();
    bool stayedOpen = false;
    EXPECT_EQ(Run({[&](QDialog& d) {
                       stayedOpen = !Dialog(d).OnBrowse() && Dialog(d).Answer() == 0;
                       return 0;
                   },
                   [](QDialog& d) {
                       auto& names = dynamic_cast<CScreenTagNameDlg&>(d);
                       names.BrowseButton()->click();
                       names.accept();
                       return d.result();
                   }}),
              2);
    EXPECT_TRUE(stayedOpen);
    bool told = false;
    for (const std::string& text : shown_) told = told || (text.find("broken.cst cannot be read") != std::string::npos);
    EXPECT_TRUE(told) << ::testing::PrintToString(shown_);
    ASSERT_EQ(app_->Documents().size(), 1u);
    TextString after;
    app_->Documents().front()->GetDocumentProperties()->GetSlotString(26, after);
    EXPECT_EQ(std::string(after.c_str()), std::string(before.c_str()));
    EXPECT_EQ(SectionSize(), 17);
    const std::string saved = app_test::ReadFile(path);
    EXPECT_NE(saved.find("\\section{Start}"), std::string::npos) << saved;
}

}  // namespace
