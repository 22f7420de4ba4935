// File > Save As through the program's own dialog: the code page the
// document is written with, the read-only box, and names that belong to
// another open document.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QTimer>

#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <vector>

#include "AppAlerts.h"
#include "DocumentWindowFixture.h"
#include "FileTypeList.h"
#include "FileDialogs.h"
#include "NoticeDialog.h"
#include "ViewDialogs.h"
#include "document/DocumentProperties.h"
#include "settings/IniDbase.h"
#include "settings/RegistryStore.h"

namespace fs = std::filesystem;

namespace {


class SaveAs : public app_test::DocumentWindows {
protected:
    void SetUp() override
    {
        // The base set-up has to come first, so that the null hook set after it is the one in
        // force when a test opens the dialog.
        DocumentWindows::SetUp();
        // The real dialog, driven below.
        SetFileDialogHook(nullptr);
    }

    // Runs Save As on the active document; each step gets the open dialog
    // in turn (a step that leaves it open hands it to the next); whether
    // every step met a dialog.
    using Step = std::function<void(SaveAsDialog&)>;
    void SaveAsWith(std::vector<Step> steps, bool& allMet)
    {
        // Turns false when a step's timer fires while the active modal widget is not a
        // SaveAsDialog. A message box on top of the dialog counts as not met, too.
        allMet = true;
        // Shared, because each singleShot call copies the std::function and with it the captures.
        // With the vector captured by value, the second timer would start from an untouched copy
        // and run the first step again.
        auto remaining = std::make_shared<std::vector<Step>>(std::move(steps));
        std::function<void()> next;
        // The function captures itself by reference in order to queue itself again, and allMet
        // likewise belongs to the caller. Both references hold only while SaveAsWith is running,
        // so the steps have to finish inside the command below.
        next = [remaining, &allMet, &next] {
            if (remaining->empty()) return;
            auto* dialog = dynamic_cast<SaveAsDialog*>(QApplication::activeModalWidget());
            if (!dialog) {
                allMet = false;
                return;
            }
            // Copied out before the erase, which would leave a reference to the front element
            // dangling. The erase comes before the call, so that the check afterwards counts just
            // the steps still to run.
            const Step step = remaining->front();
            remaining->erase(remaining->begin());
            step(*dialog);
            // Queued rather than called directly, so that the current step returns to the dialog's
            // event loop first. The next step then looks the dialog up again instead of relying on
            // the old pointer.
            if (!remaining->empty()) QTimer::singleShot(0, next);
        };
        // Must be queued before the command: OnCommand does not return while the modal dialog is
        // open, and the timer fires once the dialog's event loop runs.
        QTimer::singleShot(0, next);
        app_->MainFrame()->OnCommand(viewcmd::kFileSaveAs);
    }

    // The code page is kept as text in property slot 80. An empty slot reads as 0, the same value
    // the dialog's list uses for no code page; "1251" reads as 1251.
    static int CodePageSlot(LumenwriteDoc& document)
    {
        TextString text;
        document.GetDocumentProperties()->GetSlotString(80, text);
        return text.IsEmpty() ? 0 : std::atoi(text.c_str());
    }

    static void Choose(QComboBox& list, int codePage)
    {
        // Searches the number stored with each entry, not the text shown; -1 means the entry is
        // missing. A failed ASSERT here leaves Choose alone, and the step that called it carries
        // on.
        const int index = list.findData(codePage);
        ASSERT_GE(index, 0) << codePage;
        list.setCurrentIndex(index);
    }
};

TEST_F(SaveAs, TheChosenCodePageAndReadOnlyBoxAreWrittenAndRemembered)
{
    const std::string path = WriteDocument("paper.tex", "Plain words.\n\n");
    ASSERT_TRUE(Start({path}));
    LumenwriteDoc& document = *app_->ActiveDocument();
    const std::string target = documents_ + "/cyrillic.tex";
    bool met = false;
    SaveAsWith({[&](SaveAsDialog& dialog) {
                   EXPECT_TRUE(dialog.CodePages()->isEnabled());
                   EXPECT_EQ(dialog.CodePages()->findData(0), 0) << "the first entry: none";
                   EXPECT_GE(dialog.CodePages()->findData(1252), 0);
                   Choose(*dialog.CodePages(), 1251);
                   dialog.ReadOnlyBox()->setChecked(true);
                   dialog.selectFile(QString::fromStdString(target));
                   dialog.accept();
               }},
               met);
    ASSERT_TRUE(met);
    // Save As moves the document to the new name, so the later checks read the target file and not
    // paper.tex.
    ASSERT_EQ(std::string(document.GetPathName().c_str()), target);
    EXPECT_EQ(CodePageSlot(document), 1251);
    EXPECT_NE(app_test::ReadFile(target).find("Codepage=1251"), std::string::npos) << app_test::ReadFile(target);
    struct stat info {};
    // The mode bits are read instead of trying to open the file for writing, which would succeed
    // for a superuser even on a read-only file.
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & S_IWUSR, 0u) << "saved read-only";
    // Saving also stores the chosen code page in the program's settings. That entry is separate
    // from the document's own slot 80, which is how the choice can reach a document that has no
    // code page yet.
    int preferred = 0;
    ASSERT_TRUE(app_->Settings()->GetInt(737, 743, preferred, RegistryStore::kHiveUserThenMachine));
    EXPECT_EQ(preferred, 1251);

    // The next document's dialog starts from the remembered code page.
    const std::string other = WriteDocument("other.tex", "More words.\n\n");
    app_->OpenDocumentFile(other);
    ASSERT_EQ(app_->Documents().size(), 2u);
    SaveAsWith({[&](SaveAsDialog& dialog) {
                   EXPECT_EQ(dialog.CodePages()->currentData().toInt(), 1251);
                   dialog.reject();
               }},
               met);
    EXPECT_TRUE(met);
    // The active document is asked for again, because the reference taken above still means the
    // first document. Its path is unchanged after reject().
    EXPECT_EQ(std::string(app_->ActiveDocument()->GetPathName().c_str()), other) << "cancelled: nothing saved";
    ::chmod(target.c_str(), 0644);
}

// A document whose code page the system does not know is written without
// it, after a notice the author may switch off for the future.
TEST_F(SaveAs, ACodePageTheSystemDoesNotKnowIsToldAndLeftOutOfTheFile)
{
    const std::string path = WriteDocument("paper.tex", "Plain words.\n\n");
    ASSERT_TRUE(Start({path}));
    LumenwriteDoc& document = *app_->ActiveDocument();
    std::vector<std::string> notices;
    bool switchOff = false;
    // Answers the notice in place of the user and records it as "title: message", the form
    // compared below. A dialog of another kind is rejected and not recorded, so it would show up
    // as a missing notice.
    SetViewModalHook([&](QDialog& dialog) {
        auto* notice = dynamic_cast<CNoticeDlg*>(&dialog);
        if (!notice) return int(QDialog::Rejected);
        auto* message = notice->findChild<QLabel*>("6178");
        notices.push_back(notice->windowTitle().toStdString() + ": " + (message ? message->text().toStdString() : ""));
        // The box has to be ticked before accept() closes the notice; the third round shows that
        // the choice was taken over.
        if (switchOff) notice->findChild<QCheckBox*>("6104")->setChecked(true);
        notice->accept();
        return notice->result();
    });
    const TextString name(path.c_str());
    // Told; told and switched off; no longer told. Each time the file is
    // written, without the code page.
    const struct {
        // The order matters, since the rounds share one running program: the third is silent
        // because the second ticked the box. Its own switchOff value has no effect, as no notice
        // appears to read it.
        bool told, switchOff;
    } rounds[] = {{true, false}, {true, true}, {false, false}};
    for (const auto& [told, off] : rounds) {
        SCOPED_TRACE(testing::Message() << told << off);
        notices.clear();
        switchOff = off;
        // Set afresh in each round, so that no round depends on what the previous save left in the
        // slot. The last argument is the length of "7777".
        document.GetDocumentProperties()->SetSlotData(80, "7777", 4);
        document.SetModifiedFlag(true);
        ASSERT_TRUE(document.OnSaveDocument(&name));
        const std::string written = app_test::ReadFile(path);
        EXPECT_NE(written.find("Plain words."), std::string::npos) << written;
        EXPECT_EQ(written.find("7777"), std::string::npos) << written;
        if (told) {
            ASSERT_EQ(notices.size(), 1u);
            EXPECT_EQ(notices[0], "Code Page of the Document: The code page 7777 of this document is not valid; the document is written "
                                  "without one.");
        } else {
            EXPECT_TRUE(notices.empty());
        }
    }
    // The hook refers to local variables of this test, so it is removed before they go out of
    // scope.
    SetViewModalHook(nullptr);
}

TEST_F(SaveAs, ANameOfAnotherOpenDocumentIsRefusedAndTheDialogStays)
{
    const std::string first = WriteDocument("first.tex", "First.\n\n");
    const std::string second = WriteDocument("second.tex", "Second.\n\n");
    ASSERT_TRUE(Start({first, second}));
    ASSERT_EQ(app_->Documents().size(), 2u);
    LumenwriteDoc& active = *app_->ActiveDocument();
    const std::string activePath = active.GetPathName().c_str();
    // Worked out from the active path instead of assuming which of the two files ends up active
    // after the start.
    const std::string otherPath = activePath == first ? second : first;
    const std::string otherBefore = app_test::ReadFile(otherPath);
    // The message must name both the chosen file and the open document it belongs to. For the
    // twin, the four characters ".tex" are cut off: with second.tex as the other document,
    // second.rap is chosen and the message must contain both paths.
    struct Case {
        const char* name;
        std::string chosen;
        std::string inMessage;
    } cases[] = {
        {"the other document itself", otherPath, otherPath},
        {"the wrapped twin of the other document", otherPath.substr(0, otherPath.size() - 4) + ".rap", otherPath},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shown_.clear();
        bool stayed = false, met = false;
        SaveAsWith({[&](SaveAsDialog& dialog) {
                        dialog.selectFile(QString::fromStdString(c.chosen));
                        dialog.accept();
                    },
                    [&](SaveAsDialog& dialog) {
                        // Reaching this step already means the dialog was still the active modal
                        // widget after accept(). It must be rejected here, or the command would
                        // not return.
                        stayed = dialog.isVisible();
                        dialog.reject();
                    }},
                   met);
        EXPECT_TRUE(met);
        EXPECT_TRUE(stayed);
        ASSERT_EQ(shown_.size(), 1u);
        EXPECT_NE(shown_[0].find(c.chosen), std::string::npos) << shown_[0];
        EXPECT_NE(shown_[0].find(c.inMessage), std::string::npos) << shown_[0];
        // The refusal has to come before anything is written: the other document's file keeps its
        // bytes, and no .rap file appears beside it.
        EXPECT_EQ(app_test::ReadFile(otherPath), otherBefore);
        EXPECT_FALSE(fs::exists(otherPath.substr(0, otherPath.size() - 4) + ".rap"));
        EXPECT_EQ(std::string(active.GetPathName().c_str()), activePath);
    }
}

TEST_F(SaveAs, TheCodePageListFollowsTheDocument)
{
    // The slot decides the selection even for a number the system lacks, which is then listed with
    // a remark. A document that loads inputenc sets its encoding itself, so its list is disabled
    // and holds nothing but entries with the value 0.
    struct Case {
        const char* name;
        const char* preamble;  // after the class line
        const char* slot;  // the document's code page, or null
        bool enabled;
        int selected;
        const char* selectedText;  // a part of the selected entry's text, or null
        bool onlyNone;  // only entries of no code page listed
    } cases[] = {
        {"no code page yet", "", nullptr, true, 0, nullptr, false},
        {"an installed code page", "", "1253", true, 1253, nullptr, false},
        {"a code page the system lacks", "", "99999", true, 99999, "99999 (not installed)", false},
        {"a document that loads inputenc", "\\usepackage[latin1]{inputenc}\n", nullptr, false, 0, nullptr, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = documents_ + "/case" + std::to_string(n++) + ".tex";
        std::ofstream(path) << "\\documentclass{article}\n" << c.preamble << "\\begin{document}\nWords.\n\n\\end{document}\n";
        ASSERT_TRUE(Start({path}));
        LumenwriteDoc& document = *app_->ActiveDocument();
        // Set in the open document after loading, so the file on disk does not contain it; the
        // dialog has to take it from the document's properties.
        if (c.slot) document.GetDocumentProperties()->SetSlotData(80, c.slot, static_cast<int>(std::strlen(c.slot)));
        bool met = false;
        SaveAsWith({[&](SaveAsDialog& dialog) {
                       QComboBox& list = *dialog.CodePages();
                       EXPECT_EQ(list.isEnabled(), c.enabled);
                       EXPECT_EQ(list.currentData().toInt(), c.selected);
                       if (c.selectedText) { EXPECT_EQ(list.currentText().toStdString(), c.selectedText); }
                       // Stays true while each entry's number is 0; a single entry such as 1252
                       // makes it false for good.
                       bool onlyNone = true;
                       for (int i = 0; i < list.count(); ++i) onlyNone = onlyNone && list.itemData(i).toInt() == 0;
                       EXPECT_EQ(onlyNone, c.onlyNone);
                       dialog.reject();
                   }},
                   met);
        EXPECT_TRUE(met);
        // Ends the program so that the next case starts a new one with its own file. The document
        // reference above is invalid from here on.
        app_.reset();
    }
}

TEST_F(SaveAs, ChangingTheTypeChangesTheTypedExtension)
{
    FileTypeList types(nullptr, 0);
    types.Add(FileType(TextString("LaTeX Document,T,latex.so,X,tex,.tex"), 1), true);
    types.Add(FileType(TextString("Wrapped Document,T,latex.so,X,rap,.rap"), 2), true);
    SaveAsDialog dialog(nullptr, nullptr, nullptr, documents_ + "/paper.tex", types, 1, 0, nullptr);
    EXPECT_EQ(dialog.TypedName().toStdString(), "paper.tex");
    // The dialog starts with type 1 and the rows ask for 2, 1, 2, 1, so each row is a real change
    // of type. A name without an extension gains one, while an empty name stays empty.
    const struct {
        const char* typed;
        int type;
        const char* after;
    } cases[] = {
        {"paper.tex", 2, "paper.rap"},
        {"paper.rap", 1, "paper.tex"},
        {"notes", 2, "notes.rap"},
        {"", 1, ""},
    };
    for (const auto& c : cases) {
        dialog.SetTypedName(QString::fromUtf8(c.typed));
        // Types are numbered from 1 in the order they were added and the filters from 0, so type 2
        // is filter 1.
        const QString filter = dialog.nameFilters().at(c.type - 1);
        dialog.selectNameFilter(filter);
        // selectNameFilter does not emit this signal, which Qt sends when the user picks a filter;
        // the test emits it to run the dialog's reaction.
        Q_EMIT dialog.filterSelected(filter);
        EXPECT_EQ(dialog.TypedName().toStdString(), c.after) << c.typed;
        EXPECT_EQ(dialog.ChosenTypeId(), c.type);
    }
}

}  // namespace

namespace {

// The export dialog's questions before it writes over a file, and the type
// it exports with.
TEST_F(SaveAs, TheExportDialogAsksBeforeReplacingAndFollowsTheTypedExtension)
{
    // The program's alerts reach the user (here the message box hook).
    ASSERT_TRUE(Start({}));
    FileTypeList types(nullptr, 0);
    types.Add(FileType(TextString("Web Page,T,webemit.so,X,html,.htm"), 1), true);
    types.Add(FileType(TextString("Rich Text,T,rtfemit.so,X,rtf,.rtf"), 2), true);
    const std::string existing = documents_ + "/there.htm", locked = documents_ + "/locked.htm";
    app_test::WriteFile(existing, "old");
    app_test::WriteFile(locked, "old");
    ::chmod(locked.c_str(), 0444);
    // The dialog starts with type 1, so the 2 for letter.rtf comes from the typed extension, while
    // the unknown .xyz leaves the type alone. No export runs here, so there.htm is still in place
    // for the row after the No.
    struct Case {
        const char* name;
        std::string chosen;
        std::deque<int> answers;
        bool accepted;
        size_t questions;
        int type;
    } cases[] = {
        {"a new file", documents_ + "/new.htm", {}, true, 0, 1},
        {"an existing file, No", existing, {afx::IDNO}, false, 1, 1},
        {"an existing file, Yes", existing, {afx::IDYES}, true, 1, 1},
        {"a read-only file, Yes", locked, {afx::IDYES}, true, 1, 1},
        {"a name ending .html", documents_ + "/page.html", {}, true, 0, 1},
        {"a name of the other type", documents_ + "/letter.rtf", {}, true, 0, 2},
        {"a name of no type", documents_ + "/odd.xyz", {}, true, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shown_.clear();
        answers_ = c.answers;
        ExportFileDialog dialog(nullptr, nullptr, documents_ + "/new", types, 1, nullptr);
        dialog.selectFile(QString::fromStdString(c.chosen));
        // Makes Rejected the starting point, so that Accepted afterwards can come only from
        // accept(), which returns without closing the dialog when the name is turned down.
        dialog.setResult(QDialog::Rejected);
        dialog.accept();
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted);
        ASSERT_EQ(shown_.size(), c.questions);
        if (c.questions) {
            EXPECT_NE(shown_[0].find(c.chosen), std::string::npos) << shown_[0];
            // Compares two conditions: the question must mention read-only for the locked file and
            // must not for the ordinary one.
            EXPECT_EQ(shown_[0].find("read-only") != std::string::npos, c.chosen == locked) << shown_[0];
        }
        if (c.accepted) { EXPECT_EQ(dialog.SelectedExportType(), c.type); }
    }
    // The write permission comes from the dialog's accept() itself, since nothing is exported in
    // this test.
    struct stat info {};
    ASSERT_EQ(::stat(locked.c_str(), &info), 0);
    EXPECT_NE(info.st_mode & S_IWUSR, 0u) << "made writable on Yes";
}

// The wrapped form of another open document is refused; that of the
// document itself is asked about.
TEST_F(SaveAs, TheExportDialogKnowsTheWrappedFormsOfOpenDocuments)
{
    const std::string first = WriteDocument("first.tex", "First.\n\n");
    const std::string second = WriteDocument("second.tex", "Second.\n\n");
    ASSERT_TRUE(Start({first, second}));
    LumenwriteDoc& active = *app_->ActiveDocument();
    const std::string own = active.GetPathName().c_str();
    const std::string other = own == first ? second : first;
    FileTypeList types(nullptr, 0);
    types.Add(FileType(TextString("Wrapped Document,T,latex.so,X,rap,.rap"), 1), true);
    // Lets the dialog ask the program whether a path belongs to an open document; the two strings
    // are filled in by the program.
    const auto finder = [this](const std::string& path, std::string& a, std::string& b) {
        return app_->FindRelatedOpenDocument(path, a, b);
    };
    // The first row has no answer prepared because a refusal offers no choice, yet it still shows
    // one message. The other two rows differ only in the answer. Each message must name the open
    // .tex document, not just the .rap file chosen.
    struct Case {
        const char* name;
        std::string chosen;
        std::deque<int> answers;
        bool accepted;
        std::string inMessage;
    } cases[] = {
        {"the other document's wrapped form", other.substr(0, other.size() - 4) + ".rap", {}, false, other},
        {"the document's own wrapped form, No", own.substr(0, own.size() - 4) + ".rap", {afx::IDNO}, false, own},
        {"the document's own wrapped form, Yes", own.substr(0, own.size() - 4) + ".rap", {afx::IDYES}, true, own},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shown_.clear();
        answers_ = c.answers;
        // Passing the active document lets the dialog tell its own wrapped form, which it may
        // replace after a Yes, from that of another document.
        ExportFileDialog dialog(nullptr, &active, own, types, 1, finder);
        dialog.selectFile(QString::fromStdString(c.chosen));
        dialog.setResult(QDialog::Rejected);
        dialog.accept();
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted);
        ASSERT_EQ(shown_.size(), 1u);
        EXPECT_NE(shown_[0].find(c.inMessage), std::string::npos) << shown_[0];
    }
}

}  // namespace
