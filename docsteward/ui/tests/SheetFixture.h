// The tests' application, a report host that records and answers, and
// the paper fixture with helpers that drive a page's lists.
#pragma once

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

#include "OperationSheets.h"
#include "docsteward/files/tests/PaperFixture.h"

namespace sheets {

using namespace paper;

// Gives the sheet and window tests one shared QApplication, a host that notes messages and
// questions instead of showing them, and static helpers that find a page's controls by object
// name. SetUp creates the application before any widget and registers the host; a test then sets
// the host's answer, acts, and reads what was recorded.
inline QApplication& Qt()
{
    // QApplication keeps referring to argc and argv for its whole life, so they are static like
    // the application.
    static int argc = 1;
    static char name[] = "docsteward_ui_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

class AnsweringHost : public steward::ReportHost {
public:
    int MessageBox(steward::MessageKind, const TextString& text) override
    {
        messages.push_back(text.str());
        return steward::kIdOk;
    }
    // Gives the same answer to each question until a test changes it, so the number of questions
    // shows whether a "to all" answer was honoured.
    int Confirm(const TextString& text, bool) override
    {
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
    void SetUp() override
    {
        Qt();
        PaperTest::SetUp();
        steward::SetQuietMode(false);
        steward::Options().quiet = false;
        steward::SetReportHost(&host);
        // Message ids stand for their texts: the tests see which was shown.
        steward::SetStringSource([](int id) {
            // An id the fixture has no text for becomes its own digits: 1264 is recorded as
            // "1264".
            auto at = Strings().find(id);
            return at != Strings().end() ? TextString(at->second.c_str()) : TextString(std::to_string(id).c_str());
        });
    }
    void TearDown() override
    {
        // The host is a member of this fixture and must be unregistered before it is destroyed.
        steward::SetReportHost(nullptr);
        PaperTest::TearDown();
    }

    static void ChooseFolder(FileListPage& page, const std::string& name)
    {
        auto* folders = page.findChild<QListWidget*>("1001");
        for (int i = 0; i < folders->count(); ++i)
            if (folders->item(i)->text().trimmed().toStdString() == name) {
                folders->setCurrentRow(i);
                return;
            }
        ADD_FAILURE() << "no folder " << name;
    }
    static QTreeWidgetItem* FileRow(FileListPage& page, const std::string& name)
    {
        auto* files = page.findChild<QTreeWidget*>("1002");
        // Matches the beginning of the row, so "chapter.tex" also finds "chapter.tex(chap1.tex)".
        // The first match wins.
        for (int i = 0; i < files->topLevelItemCount(); ++i)
            if (files->topLevelItem(i)->text(0).toStdString().rfind(name, 0) == 0) return files->topLevelItem(i);
        ADD_FAILURE() << "no file " << name;
        return nullptr;
    }
    static void SelectFile(FileListPage& page, const std::string& name)
    {
        auto* files = page.findChild<QTreeWidget*>("1002");
        // Without this a row selected earlier would stay selected, and the next command would act
        // on it too.
        files->clearSelection();
        if (QTreeWidgetItem* row = FileRow(page, name)) {
            files->setCurrentItem(row);
            row->setSelected(true);
        }
    }
    static void Click(FileListPage& page, const char* id) { page.findChild<QAbstractButton*>(id)->click(); }

    AnsweringHost host;
};

}  // namespace sheets
