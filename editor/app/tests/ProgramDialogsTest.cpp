// The program's sheets and boxes run from their commands: Document >
// Information edits the document's information and reopens on its last
// page, Document > Properties chooses what the document is saved for,
// Help > About shows the program; the dialogs are answered through
// the modal hook the way a person would fill them.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include <algorithm>
#include <functional>
#include <string>

#include "AboutDialog.h"
#include "DocInfoDialog.h"
#include "DocumentProperties.h"
#include "DocumentWindowFixture.h"
#include "OutputChoiceDialog.h"
#include "TagListDialog.h"
#include "ViewDialogs.h"
#include "platform/afx/Afx.h"

namespace {


class ProgramDialogs : public app_test::DocumentWindows {
protected:
    void TearDown() override
    {
        SetViewModalHook(nullptr);
        DocumentWindows::TearDown();
    }
    // Runs the command with the hook filling the dialog it opens; the
    // number of dialogs the command opened.
    int RunWith(unsigned command, std::function<int(QDialog&)> fill)
    {
        int opened = 0;
        SetViewModalHook([&](QDialog& dialog) {
            ++opened;
            return fill(dialog);
        });
        EXPECT_TRUE(app_->MainFrame()->OnCommand(command));
        SetViewModalHook(nullptr);
        return opened;
    }
    static std::string Title(LumenwriteDoc& document)
    {
        TextString title;
        document.GetDocumentProperties()->GetSlotString(76, title);
        return title.c_str();
    }
};

TEST_F(ProgramDialogs, DocumentInformationChangesTheDocumentOnlyOnOk)
{
    ASSERT_TRUE(Start({WriteDocument("info.tex", "Words.\n")}));
    LumenwriteDoc* document = app_->Documents().front();

    ASSERT_FALSE(document->IsModified());

    // Cancel after typing: nothing changes.
    EXPECT_EQ(RunWith(viewcmd::kDocumentInfo,
                      [](QDialog& dialog) {
                          auto& sheet = dynamic_cast<CDocInfoDlg&>(dialog);
                          EXPECT_EQ(sheet.windowTitle().toStdString(), "Document Properties");
                          qobject_cast<QLineEdit*>(afx::GetDlgItem(sheet.Page(0), 6044))->setText("Typed");
                          sheet.OnCancel();
                          return 0;
                      }),
              1);
    EXPECT_EQ(Title(*document), "");
    EXPECT_FALSE(document->IsModified());

    // OK on the description page: the title and description reach the
    // document, which is modified.
    RunWith(viewcmd::kDocumentInfo, [](QDialog& dialog) {
        auto& sheet = dynamic_cast<CDocInfoDlg&>(dialog);
        EXPECT_EQ(sheet.ActiveIndex(), 0);
        qobject_cast<QLineEdit*>(afx::GetDlgItem(sheet.Page(0), 6044))->setText("A Title");
        EXPECT_TRUE(sheet.SetActivePage(1));
        qobject_cast<QLineEdit*>(afx::GetDlgItem(sheet.Page(1), 6038))->setText("About words");
        sheet.OnOK();
        return 1;
    });
    EXPECT_EQ(Title(*document), "A Title");
    TextString description;
    document->GetDocumentProperties()->GetSlotString(9, description);
    EXPECT_STREQ(description.c_str(), "About words");
    EXPECT_TRUE(document->IsModified());

    // The sheet reopens on the page it was closed on.
    RunWith(viewcmd::kDocumentInfo, [](QDialog& dialog) {
        auto& sheet = dynamic_cast<CDocInfoDlg&>(dialog);
        EXPECT_EQ(sheet.ActiveIndex(), 1);
        sheet.OnCancel();
        return 0;
    });
}

// Document > Properties shows what the document is saved for (slot 81)
// and stores the chosen value on OK; Cancel changes nothing.
TEST_F(ProgramDialogs, DocumentPropertiesChoosesWhatTheDocumentIsSavedFor)
{
    ASSERT_TRUE(Start({WriteDocument("output.tex", "Words.\n")}));
    LumenwriteDoc* document = app_->Documents().front();
    ASSERT_TRUE(document->IsCommandEnabled(viewcmd::kDocumentProperties));
    DocumentProperties& properties = *document->GetDocumentProperties();
    const auto saveFor = [&properties] {
        const void* data = nullptr;
        int value = 0, kind = 0;
        return properties.GetSlot(COutputChoiceDlg::kSlotSaveFor, data, value, kind) ? value : -1;
    };
    // Stored value -> button shown; the button then chosen -> value stored.
    struct Case {
        int stored;
        unsigned shown;
        unsigned chosen;
        int saved;
    } const cases[] = {{0, 6078, 6078, 1}, {1, 6078, 6079, 2}, {2, 6079, 6080, 3},
                       {3, 6080, 6078, 1}, {7, 6080, 6079, 2}, {6, 6079, 6079, 2}};
    // Cancel on the fresh document: it stays unchanged.
    EXPECT_EQ(RunWith(viewcmd::kDocumentProperties,
                      [](QDialog& dialog) {
                          auto& choice = dynamic_cast<COutputChoiceDlg&>(dialog);
                          EXPECT_EQ(choice.windowTitle().toStdString(), "Document Properties");
                          choice.Button(6080)->setChecked(true);
                          choice.reject();
                          return 0;
                      }),
              1);
    EXPECT_FALSE(document->IsModified());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        properties.SetSlot(COutputChoiceDlg::kSlotSaveFor, nullptr, c.stored, DocumentProperties::kKindValue, false);
        // Cancel keeps the slot.
        RunWith(viewcmd::kDocumentProperties, [&](QDialog& dialog) {
            auto& choice = dynamic_cast<COutputChoiceDlg&>(dialog);
            EXPECT_TRUE(choice.Button(c.shown)->isChecked());
            choice.Button(c.chosen)->setChecked(true);
            choice.reject();
            return 0;
        });
        EXPECT_EQ(saveFor(), c.stored);
        RunWith(viewcmd::kDocumentProperties, [&](QDialog& dialog) {
            auto& choice = dynamic_cast<COutputChoiceDlg&>(dialog);
            choice.Button(c.chosen)->setChecked(true);
            choice.accept();
            return 1;
        });
        EXPECT_EQ(saveFor(), c.saved);
        EXPECT_TRUE(document->IsModified());
    }
}

// Format > Apply Tag lists the document's tags by name; the chosen one is
// applied at the caret, Cancel applies none.
TEST_F(ProgramDialogs, ApplyTagListsTheTagsAndAppliesTheChosenOne)
{
    LumenwriteView* view = StartShown(WriteDocument("tags.tex", "Words to tag.\n"));
    ASSERT_NE(view, nullptr);
    const std::string before = MarkupText(*view);
    std::vector<std::string> rows;
    const auto list = [&rows](QDialog& dialog) {
        auto& tags = dynamic_cast<CTagListDlg&>(dialog);
        rows.clear();
        for (int i = 0; i < tags.List()->count(); ++i) rows.push_back(tags.List()->item(i)->text().toStdString());
        return &tags;
    };
    EXPECT_EQ(RunWith(viewcmd::kApplyTag,
                      [&](QDialog& dialog) {
                          list(dialog);
                          dialog.reject();
                          return dialog.result();
                      }),
              1);
    EXPECT_EQ(MarkupText(*view), before);
    ASSERT_FALSE(rows.empty());
    const auto section = std::find_if(rows.begin(), rows.end(),
                                      [](const std::string& row) { return row.substr(0, row.find('\t')) == "section"; });
    ASSERT_NE(section, rows.end()) << ::testing::PrintToString(rows);
    const int index = static_cast<int>(section - rows.begin());
    RunWith(viewcmd::kApplyTag, [&](QDialog& dialog) {
        list(dialog)->List()->setCurrentRow(index);
        dialog.accept();
        return dialog.result();
    });
    EXPECT_NE(MarkupText(*view).find("tag=\"section\""), std::string::npos) << MarkupText(*view);
}

TEST_F(ProgramDialogs, AboutShowsTheProgramAndItsVersion)
{
    ASSERT_TRUE(Start({}));
    RunWith(viewcmd::kAppAbout, [this](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle().toStdString(), "About Lumenwrite");
        auto* version = qobject_cast<QLabel*>(afx::GetDlgItem(&dialog, CAppAboutDlg::kVersionField));
        EXPECT_TRUE(version && version->text().toStdString() == app_->GetProgramVersionText());
        EXPECT_FALSE(version && version->text().isEmpty());
        return 1;
    });
}

}  // namespace
