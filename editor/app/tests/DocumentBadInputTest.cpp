// Bad input on the way into and out of the program's windows: a missing
// file, a folder, a binary file, an empty file, a document the filter
// refuses, a read-only file and a folder that cannot be written. Each gives
// its alert, the program stays up, and no file is changed or left behind.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QMdiArea>
#include <QMdiSubWindow>

#include <filesystem>
#include <functional>
#include <fstream>
#include <random>
#include <set>

#include "ChildFrame.h"
#include "ChoiceDialogs.h"
#include "DocumentWindowFixture.h"
#include "LocalHttpServer.h"
#include "MainFrame.h"
#include "TagPropertyStore.h"
#include "ViewDialogs.h"
#include "settings/IniDbase.h"

namespace {

namespace fs = std::filesystem;
using app_test::DocumentWindows;

// Every file under a folder with its bytes.
std::map<std::string, std::string> Snapshot(const std::string& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) files[entry.path().string()] = app_test::ReadFile(entry.path().string());
    return files;
}

// A file of the document's lines with a paragraph of this many letters
// and no blank in between (more than the reader takes for a paragraph).
std::string HugeParagraphDocument(const std::string& before, std::size_t letters)
{
    std::string text = "\\documentclass{article}\n\\begin{document}\n" + before;
    text.append(letters, 'x');
    return text + "\n\n\\end{document}\n";
}

TEST_F(DocumentWindows, FilesThatAreNoDocumentsGiveTheirAlertAndLeaveNothingBehind)
{
    // A binary file with a document line among its bytes, as an archive of
    // a LaTeX project renamed ".tex" has: nothing of it reads as a document.
    app_test::WriteFile(documents_ + "/archive.tex", HugeParagraphDocument("", 3u << 20));
    std::string noise(4096, '\0');
    std::mt19937 random(7);
    for (char& c : noise) c = static_cast<char>(random());
    app_test::WriteFile(documents_ + "/binary.tex", noise);
    Copy("latex/unterminated.tex");
    fs::create_directories(documents_ + "/folder.tex");
    struct Case {
        const char* name;
        std::string path;
        const char* alert;
    };
    const Case cases[] = {
        {"a missing file", documents_ + "/missing.tex", "cannot be found or opened"},
        {"a folder", documents_ + "/folder.tex", "is a folder"},
        {"a binary file", documents_ + "/binary.tex", "the filter refused it"},
        {"a binary file with a document line", documents_ + "/archive.tex", "is not opened: no paragraph"},
        {"a document the filter refuses", documents_ + "/unterminated.tex", "the filter refused it"},
    };
    const auto before = Snapshot(documents_);
    ASSERT_TRUE(Start({"/N"}));  // no empty document to start with
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shown_.clear();
        dialogAnswers_ = {c.path};
        app_->MainFrame()->OnCommand(viewcmd::kFileOpen);  // File > Open
        ASSERT_EQ(shown_.size(), 1u);
        EXPECT_NE(shown_.front().find(c.alert), std::string::npos) << shown_.front();
        EXPECT_TRUE(app_->Documents().empty());
        EXPECT_TRUE(app_->MainFrame()->MDIClient()->subWindowList().isEmpty());
        EXPECT_FALSE(app_->MainFrame()->IsDestroyed());
        EXPECT_EQ(Snapshot(documents_), before);
        EXPECT_TRUE(fs::is_empty(temp_ + "/") || fs::exists(temp_ + "/lwzd0000.tmp"));
    }
    // And from the command line, each once more.
    app_.reset();
    shown_.clear();
    std::vector<std::string> paths;
    for (const Case& c : cases) paths.push_back(c.path);
    ASSERT_TRUE(Start(paths));
    EXPECT_EQ(shown_.size(), std::size(cases));
    EXPECT_TRUE(app_->Documents().empty());
    EXPECT_EQ(Snapshot(documents_), before);
}

TEST_F(DocumentWindows, AnEmptyFileOpensAsAnEmptyDocumentSavedUnderItsName)
{
    const std::string path = documents_ + "/empty.tex";
    app_test::WriteFile(path, "");
    ASSERT_TRUE(Start({path}));
    EXPECT_TRUE(shown_.empty()) << shown_.front();
    ASSERT_EQ(app_->Documents().size(), 1u);
    LumenwriteView* view = app_->ActiveView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(std::string(view->GetDocument().GetPathName().c_str()), path);
    ASSERT_TRUE(Type(*view, u"Okapi"));
    ASSERT_TRUE(app_->MainFrame()->OnCommand(viewcmd::kFileSave));
    const std::string saved = app_test::ReadFile(path);
    EXPECT_NE(saved.find("\\begin{document}"), std::string::npos) << saved;
    EXPECT_NE(saved.find("Okapi"), std::string::npos) << saved;
    // Beside it, as beside any saved document: its working store and the
    // backup of what was there (nothing).
    EXPECT_NO_FATAL_FAILURE(ExpectOnlyDocumentFiles({"empty.tex", "empty.bak", "empty.aaa"}));
}

TEST_F(DocumentWindows, AFileReadOnlyInPartIsNeverSavedOverIt)
{
    const std::string path = documents_ + "/part.tex";
    app_test::WriteFile(path, HugeParagraphDocument("Kept words.\n\n", 3u << 20));
    const std::string before = app_test::ReadFile(path);
    ASSERT_TRUE(Start({path}));
    ASSERT_EQ(shown_.size(), 1u) << "the reading stopped, and says so";
    ASSERT_EQ(app_->Documents().size(), 1u);
    LumenwriteDoc* document = app_->Documents().front();
    EXPECT_TRUE(document->IsReadInPart());
    ASSERT_TRUE(Type(*app_->ActiveView(), u"Tapir"));
    // Save asks for a name; the file itself is refused with a message.
    shown_.clear();
    dialogAnswers_ = {path};
    ASSERT_TRUE(app_->MainFrame()->OnCommand(viewcmd::kFileSave));
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_NE(shown_.front().find("only in part"), std::string::npos) << shown_.front();
    EXPECT_EQ(app_test::ReadFile(path), before);
    // Another name takes the part that was read.
    const std::string other = documents_ + "/part-kept.tex";
    dialogAnswers_ = {other};
    ASSERT_TRUE(app_->MainFrame()->OnCommand(viewcmd::kFileSave));
    EXPECT_NE(app_test::ReadFile(other).find("Kept words."), std::string::npos);
    EXPECT_EQ(app_test::ReadFile(path), before);
    // Saved under another name, it is an ordinary document again.
    EXPECT_FALSE(document->IsReadInPart());
}

// A read-only file takes what is typed; the edits are never dropped
// without a word: Save is offered, Save As onto the file asks, and closing
// the changed document asks whether to save it.
TEST_F(DocumentWindows, AReadOnlyFileIsNeverWrittenUnaskedAndItsEditsAreNeverDroppedWithoutAWord)
{
    const std::string path = Copy("latex/golden/structure.tex");
    chmod(path.c_str(), 0444);
    const std::string before = app_test::ReadFile(path);
    ASSERT_TRUE(Start({path}));
    ASSERT_EQ(app_->Documents().size(), 1u);
    LumenwriteDoc* document = app_->Documents().front();
    EXPECT_TRUE(document->IsReadOnly());
    EXPECT_FALSE(document->IsCommandEnabled(viewcmd::kFileSave)) << "Save, with nothing typed";
    Type(*app_->ActiveView(), u"Ibex");
    EXPECT_TRUE(document->IsCommandEnabled(viewcmd::kFileSave)) << "Save, once typed in";
    // Save As onto the read-only file asks what becomes of it; Cancel
    // writes nothing.
    shown_.clear();
    dialogAnswers_ = {path};
    int choices = 0;
    SetViewModalHook([&](QDialog& dialog) -> int {
        if (dynamic_cast<CChoiceDlg*>(&dialog)) ++choices;
        return QDialog::Rejected;
    });
    app_->MainFrame()->OnCommand(viewcmd::kFileSaveAs);
    SetViewModalHook(nullptr);
    EXPECT_EQ(choices, 1);
    EXPECT_EQ(app_test::ReadFile(path), before);
    // Closing asks whether to save the changes; No writes nothing.
    shown_.clear();
    answers_ = {afx::IDNO};
    app_->MainFrame()->MDIClient()->activeSubWindow()->close();
    app_test::Qt().processEvents();
    EXPECT_EQ(shown_.size(), 1u) << "the question before closing";
    EXPECT_TRUE(app_->Documents().empty());
    EXPECT_EQ(app_test::ReadFile(path), before);
    EXPECT_NO_FATAL_FAILURE(ExpectOnlyDocumentFiles({"structure.tex"}));
}

TEST_F(DocumentWindows, SavingIntoAFolderThatCannotBeWrittenSaysSoAndKeepsTheDocument)
{
    const std::string path = Copy("latex/golden/structure.tex");
    ASSERT_TRUE(Start({path}));
    Type(*app_->ActiveView(), u"Gnu");
    // No one, not even the system's administrator, makes files in /proc: a
    // new file there is tried, and the write through the filter fails.
    shown_.clear();
    dialogAnswers_ = {"/proc/lumenwrite-test.tex"};
    app_->MainFrame()->OnCommand(viewcmd::kFileSaveAs);
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_NE(shown_.front().find("cannot write the file"), std::string::npos) << shown_.front();
    LumenwriteDoc* document = app_->Documents().front();
    EXPECT_EQ(std::string(document->GetPathName().c_str()), path) << "the document keeps its name";
    EXPECT_TRUE(document->IsModified());
    EXPECT_FALSE(fs::exists("/proc/lumenwrite-test.tex"));
}

}  // namespace

namespace {

using app_test::DocumentWindows;

TEST_F(DocumentWindows, AFileMadeReadOnlyWhileOpenIsSavedOnlyAfterTheQuestionAndStaysReadOnly)
{
    const std::string path = Copy("latex/golden/structure.tex");
    ASSERT_TRUE(Start({path}));
    ASSERT_TRUE(Type(*app_->ActiveView(), u"Quokka"));
    chmod(path.c_str(), 0444);
    const std::string before = app_test::ReadFile(path);
    // Cancel: nothing written.
    answers_ = {afx::IDCANCEL};
    ASSERT_TRUE(app_->MainFrame()->OnCommand(viewcmd::kFileSave));
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_NE(shown_.front().find("is read-only. Save it all the same?"), std::string::npos) << shown_.front();
    EXPECT_EQ(app_test::ReadFile(path), before);
    // OK, then keep it read-only: written, and read-only again.
    shown_.clear();
    answers_ = {afx::IDOK};
    int choices = 0;
    SetViewModalHook([&](QDialog& dialog) -> int {
        auto* choice = dynamic_cast<CChoiceDlg*>(&dialog);
        if (!choice) return QDialog::Rejected;
        ++choices;
        choice->accept();  // the first choice, keep it read-only, is the default
        return choice->result();
    });
    ASSERT_TRUE(app_->MainFrame()->OnCommand(viewcmd::kFileSave));
    SetViewModalHook(nullptr);
    EXPECT_EQ(shown_.size(), 1u);
    EXPECT_EQ(choices, 1);
    EXPECT_NE(app_test::ReadFile(path).find("Quokka"), std::string::npos);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0222, 0u) << "read-only again";
    EXPECT_FALSE(app_->Documents().front()->IsModified());
}

}  // namespace

namespace {

using app_test::DocumentWindows;

TEST_F(DocumentWindows, BeyondTheLimitTheLeastRecentlyUsedReadOnlyDocumentsClose)
{
    std::vector<std::string> paths;
    for (const char* name : {"one.tex", "two.tex", "three.tex"}) {
        paths.push_back(Copy("latex/golden/structure.tex", name));
        chmod(paths.back().c_str(), 0444);
    }
    const std::string writable = Copy("latex/golden/math.tex");
    ASSERT_TRUE(Start({writable, paths[0], paths[1]}));
    ASSERT_EQ(app_->Documents().size(), 3u);
    app_->Settings()->WriteInt(629, 635, 2, 2);  // at most two read-only documents
    // one.tex is used again, so two.tex is the least recently used.
    app_->MainFrame()->MDIClient()->setActiveSubWindow(app_->FindOpenDocument(paths[0])->Views().front()->Frame());
    dialogAnswers_ = {paths[2]};
    app_->MainFrame()->OnCommand(viewcmd::kFileOpen);
    std::set<std::string> open;
    for (LumenwriteDoc* document : app_->Documents()) open.insert(document->GetPathName().str());
    EXPECT_EQ(open, (std::set<std::string>{writable, paths[0], paths[2]}));
}

// Documents named by URLs: one that the server gives opens; a missing page,
// a refused connection and a redirect loop each give the alert of a file
// that cannot be opened, and the program stays up.
TEST_F(DocumentWindows, DocumentsNamedByUrlsOpenOrGiveTheirAlert)
{
    net_test::LocalServer server;
    ASSERT_TRUE(Start({"/N"}));
    shown_.clear();
    LumenwriteDoc* fetched = app_->OpenDocumentFile(server.Url("/doc.tex"));
    ASSERT_NE(fetched, nullptr) << (shown_.empty() ? std::string("no alert") : shown_.front());
    EXPECT_TRUE(shown_.empty()) << shown_.front();
    EXPECT_EQ(app_->Documents().size(), 1u);
    const struct {
        const char* what;
        std::string url;
    } cases[] = {
        {"not found", server.Url("/missing.tex")},
        {"refused", "http://127.0.0.1:" + std::to_string(net_test::ClosedPort()) + "/doc.tex"},
        {"redirect loop", server.Url("/loop.tex")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        shown_.clear();
        EXPECT_EQ(app_->OpenDocumentFile(c.url), nullptr);
        ASSERT_EQ(shown_.size(), 1u);
        EXPECT_NE(shown_.front().find("cannot be found or opened"), std::string::npos) << shown_.front();
        EXPECT_EQ(app_->Documents().size(), 1u);
    }
    EXPECT_FALSE(app_->MainFrame()->IsDestroyed());
}

}  // namespace

namespace {

// A screen tag file that cannot be read when a document is first opened:
// the message names the file, the document opens all the same (with the
// tags the program knows without a file) and takes what is typed, and
// saving the document leaves the tag file as it was: a damaged file is not
// written over, a missing one is not made. A read-only file is read as
// any other, and the document's save does not touch it either.
TEST_F(DocumentWindows, AScreenTagFileThatCannotBeReadAtFirstOpenLosesNothing)
{
    const std::string styles = root_ + "/styles/lumenwrite.cst";
    const std::string original = app_test::ReadFile(styles);
    ASSERT_FALSE(original.empty());
    const struct Case {
        const char* name;
        std::function<void()> spoil;
        const char* message;  // a piece of the message shown, none when empty
        bool tagsRead;  // the file's own tags are the document's
    } cases[] = {
        {"malformed: lines before any section", [&] { app_test::WriteFile(styles, "FONT_SIZE=12\nno section at all\n" + original); },
         "cannot be read", false},
        {"malformed: binary bytes", [&] { app_test::WriteFile(styles, std::string("[Body Text]\nFONT_SIZE=1") + '\0' + "\x01\xff\n"); },
         "cannot be read", false},
        {"read-only", [&] { chmod(styles.c_str(), 0444); }, "", true},
        {"missing", [&] { fs::remove(styles); }, "cannot be found", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app_.reset();
        chmod(styles.c_str(), 0644);
        app_test::WriteFile(styles, original);
        c.spoil();
        const bool present = fs::exists(styles);
        const std::string spoiled = present ? app_test::ReadFile(styles) : std::string();
        const std::string path = WriteDocument("tags.tex", "\\section{Heading words}\n\nBody words.\n\n");
        shown_.clear();
        ASSERT_TRUE(Start({path}));
        if (*c.message) {
            ASSERT_EQ(shown_.size(), 1u);
            EXPECT_NE(shown_.front().find(c.message), std::string::npos) << shown_.front();
            EXPECT_NE(shown_.front().find(styles), std::string::npos) << "the message names the file: " << shown_.front();
        } else {
            EXPECT_TRUE(shown_.empty()) << shown_.front();
        }
        ASSERT_EQ(app_->Documents().size(), 1u) << "the document opens";
        LumenwriteView* view = app_->ActiveView();
        ASSERT_NE(view, nullptr);
        EXPECT_NE(MarkupText(*view).find("Heading words"), std::string::npos);
        EXPECT_NE(MarkupText(*view).find("Body words."), std::string::npos);
        TagPropertyStore* tags = view->GetDocument().Tags();
        ASSERT_NE(tags, nullptr);
        EXPECT_EQ(tags->FileName().IsEmpty(), !c.tagsRead) << "a file not read is not the one its tags are written to";
        ASSERT_TRUE(Type(*view, u"Okapi "));
        shown_.clear();
        ASSERT_TRUE(app_->MainFrame()->OnCommand(viewcmd::kFileSave));  // File > Save
        EXPECT_TRUE(shown_.empty()) << shown_.front();
        EXPECT_NE(app_test::ReadFile(path).find("Okapi"), std::string::npos) << "the document is saved";
        EXPECT_EQ(fs::exists(styles), present);
        if (present) { EXPECT_EQ(app_test::ReadFile(styles), spoiled) << "the tag file is as it was"; }
    }
    app_.reset();
    chmod(styles.c_str(), 0644);
}

}  // namespace
