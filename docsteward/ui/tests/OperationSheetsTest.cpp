// The sheets driven as a user would (offscreen): files left out, moved and
// renamed on the pages, existing files confirmed at OK, then the operation
// run on a scratch copy of the paper fixture.
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include "OperationSheets.h"
#include "docsteward/files/tests/PaperFixture.h"

namespace {

using namespace paper;

QApplication& Qt() {
    static int argc = 1;
    static char name[] = "docsteward_ui_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

class AnsweringHost : public steward::ReportHost {
public:
    int MessageBox(steward::MessageKind, const TextString& text) override {
        messages.push_back(text.str());
        return steward::kIdOk;
    }
    int Confirm(const TextString& text, bool) override {
        questions.push_back(text.str());
        return answer;
    }
    void ShowStatusById(int) override {}
    void SetStatusText(const TextString&) override {}
    void StepProgress() override {}
    std::vector<std::string> messages, questions;
    int answer = steward::kIdYes;
};

class SheetTest : public PaperTest {
protected:
    void SetUp() override {
        Qt();
        PaperTest::SetUp();
        steward::SetQuietMode(false);
        steward::Options().quiet = false;
        steward::SetReportHost(&host);
        // Message ids stand for their texts: the tests see which was shown.
        steward::SetStringSource([](int id) {
            auto at = Strings().find(id);
            return at != Strings().end() ? TextString(at->second.c_str()) : TextString(std::to_string(id).c_str());
        });
    }
    void TearDown() override {
        steward::SetReportHost(nullptr);
        PaperTest::TearDown();
    }

    static void ChooseFolder(FileListPage& page, const std::string& name) {
        auto* folders = page.findChild<QListWidget*>("1001");
        for (int i = 0; i < folders->count(); ++i)
            if (folders->item(i)->text().trimmed().toStdString() == name) {
                folders->setCurrentRow(i);
                return;
            }
        ADD_FAILURE() << "no folder " << name;
    }
    static QTreeWidgetItem* FileRow(FileListPage& page, const std::string& name) {
        auto* files = page.findChild<QTreeWidget*>("1002");
        for (int i = 0; i < files->topLevelItemCount(); ++i)
            if (files->topLevelItem(i)->text(0).toStdString().rfind(name, 0) == 0) return files->topLevelItem(i);
        ADD_FAILURE() << "no file " << name;
        return nullptr;
    }
    static void SelectFile(FileListPage& page, const std::string& name) {
        auto* files = page.findChild<QTreeWidget*>("1002");
        files->clearSelection();
        if (QTreeWidgetItem* row = FileRow(page, name)) {
            files->setCurrentItem(row);
            row->setSelected(true);
        }
    }
    static void Click(FileListPage& page, const char* id) { page.findChild<QAbstractButton*>(id)->click(); }

    AnsweringHost host;
};

TEST_F(SheetTest, CopySheetCopiesWhatWasChosen) {
    // The answer to "replace the existing chap1.tex?" decides the rest.
    struct Case {
        int answer;
        bool accepted;
        bool replaced;
    } cases[] = {{steward::kIdYes, true, true}, {steward::kNoToAll, true, false}, {steward::kIdCancel, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        const fs::path destination = dir / ("copy" + std::to_string(c.answer));
        fs::create_directories(destination);
        WriteScratch(destination, "chap1.tex", "old");
        host.answer = c.answer;
        host.messages.clear();
        host.questions.clear();
        CopyOperation copy;
        ASSERT_TRUE(copy.Collect(Spec(source / "main.tex")));
        copy.target = Spec(destination.string() + "/");
        copy.PlanTargets();

        SheetDialogs dialogs;
        dialogs.chooseFolder = [&](FileSpec& folder, int) {
            folder = Spec(destination / "moved");
            return true;
        };
        OperationSheet sheet("Copy", copy, false, dialogs);
        FileListPage& documents = *sheet.Page(0);
        ChooseFolder(documents, destination.filename().string());
        SelectFile(documents, "main.bib");
        Click(documents, "1045");
        ChooseFolder(documents, "sub");
        SelectFile(documents, "part.tex");
        Click(documents, "1009");
        sheet.ShowPage(1);
        FileListPage& pictures = *sheet.Page(1);
        ChooseFolder(pictures, "pics");
        FileRow(pictures, "fig4.png")->setCheckState(0, Qt::Unchecked);
        sheet.PressOk();

        EXPECT_EQ(host.questions.size(), 1u);
        EXPECT_EQ(sheet.result() == QDialog::Accepted, c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(host.messages, std::vector<std::string>{"1266"});
            EXPECT_EQ(sheet.findChild<QTabWidget*>()->currentIndex(), 0);
            continue;
        }
        ASSERT_TRUE(copy.Run());
        std::set<std::string> expected = {"chap1.tex", "fig2.png", "main.tex", "moved/part.tex",
                                          "pics/fig1.png", "pics/sub/fig3.png"};
        EXPECT_EQ(Tree(destination), expected);
        EXPECT_EQ(ReadBytes((destination / "chap1.tex").string()) != "old", c.replaced);
        EXPECT_NE(ReadBytes((destination / "main.tex").string()).find("moved/part"), std::string::npos);
    }
}

TEST_F(SheetTest, RenameSheetRenamesThroughTheRenameDialog) {
    CopyOperation rename;
    ASSERT_TRUE(rename.Collect(Spec(source / "main.tex")));
    rename.target = Spec(source / "main.tex");
    rename.PrepareRename();
    OperationSheet sheet("Rename", rename, true);
    FileListPage& documents = *sheet.Page(0);
    ChooseFolder(documents, "paper");
    SelectFile(documents, "chap1.tex");
    std::string prompt;
    QTimer::singleShot(0, [&] {
        auto* dialog = dynamic_cast<RenameFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        prompt = dialog->findChild<QLineEdit*>("1053")->text().toStdString();
        dialog->findChild<QLineEdit*>("1053")->setText("chapter.tex");
        dialog->accept();
    });
    Click(documents, "1047");
    EXPECT_EQ(prompt, "chap1.tex");
    EXPECT_EQ(FileRow(documents, "chapter.tex")->text(0).toStdString(), "chapter.tex(chap1.tex)");
    sheet.PressOk();
    ASSERT_EQ(sheet.result(), QDialog::Accepted);
    ASSERT_TRUE(rename.RunRename());
    EXPECT_FALSE(fs::exists(source / "chap1.tex"));
    EXPECT_TRUE(fs::exists(source / "chapter.tex"));
    EXPECT_NE(ReadBytes((source / "main.tex").string()).find("chapter"), std::string::npos);
}

}  // namespace
