// New documents from shells (the start's empty one and File > New), the
// documents of views inside dialogs, and the last session's windows.
#include <QApplication>
#include <QListWidget>
#include <QMdiArea>
#include <QLabel>
#include <QTimer>

#include <sys/stat.h>

#include "DocumentFileObject.h"
#include "DocumentProperties.h"
#include "DocumentTemplate.h"
#include "ChildFrame.h"
#include "DocumentWindowFixture.h"
#include "FileTypeList.h"
#include "LumenwriteSubDoc.h"
#include "MainFrame.h"
#include "NewFromShell.h"
#include "settings/IniDbase.h"

namespace {

namespace fs = std::filesystem;
using app_test::DocumentWindows;

// Property slot read back to learn which shell a document was made from. The tests expect a path
// relative to the shells folder and without the ".shl" ending, such as "Blank/Article".
constexpr int kSlotDocumentShell = 78;

// GetSlotString fills a local TextString, so the characters are copied into a std::string before
// that local goes out of scope.
std::string Slot(LumenwriteDoc& document, int slot)
{
    TextString text;
    document.GetDocumentProperties()->GetSlotString(slot, text);
    return text.c_str();
}

// Built from pointer and length, so the buffer needs no terminating zero and a zero byte inside it
// does not cut the text short.
std::string Text(const ByteBuffer& buffer) { return std::string(buffer.GetData(), buffer.GetLength()); }

// The files of the temporary folder whose names begin with the working
// prefix (what a document leaves there while open).
std::vector<std::string> WorkingFiles(const std::string& folder)
{
    std::vector<std::string> found;
    // rfind with position 0 can match at the very beginning alone, which makes it a prefix test.
    // The iterator does not go into subfolders and gives no fixed order, so callers compare the
    // result with an empty list.
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().rfind("lwzt", 0) == 0) found.push_back(entry.path().filename().string());
    return found;
}

// Adds to the shared window fixture what these tests need besides: a count of the open windows and
// a way to answer the shell dialog while the command that opened it is still running.
class NewDocuments : public DocumentWindows {
protected:
    // Counts windows and not documents, so a document shown in two frames counts twice. It needs a
    // running program, as app_ is followed without a check.
    int Windows() const { return static_cast<int>(app_->MainFrame()->MDIClient()->subWindowList().size()); }

    // The shell dialog, answered once it shows: the category and shell
    // rows chosen (a negative category cancels). The watch goes with the
    // program's frame.
    std::vector<std::string> shellDialogTexts_;
    // Must be called before the command that opens the dialog. That command does not return until
    // the dialog is answered, so the answer has to come from a timer that fires inside the
    // dialog's own loop.
    void AnswerShellDialog(int category, int shell)
    {
        // A program of an earlier test that ended asked every event loop to
        // stop; a run of the main loop clears that, else the dialog's own
        // loop would end at once.
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        // The exit is asked for from a zero timer because it has an effect only while a loop is
        // running. The loop therefore starts, runs that timer and returns.
        QCoreApplication::exec();
        auto* watch = new QTimer(app_->MainFrame());
        // The row numbers are captured by value, since this method has returned long before the
        // timer fires.
        QObject::connect(watch, &QTimer::timeout, [this, watch, category, shell] {
            NewFromShellDialog* dialog = nullptr;
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* found = dynamic_cast<NewFromShellDialog*>(widget); found && found->isVisible()) dialog = found;
            // While no dialog is visible the timer simply goes on and looks again at its next
            // tick.
            if (!dialog) return;
            // Stopped before the dialog is touched, so one call gives one answer. The timer is
            // deleted later and not at once because this code runs inside its own timeout signal.
            watch->stop();
            watch->deleteLater();
            // What the user reads: the caption and the two lists' labels.
            shellDialogTexts_ = {dialog->windowTitle().toStdString()};
            // The labels are found by object name. One that is missing adds nothing, so a
            // comparison with the full list of texts then fails by its length.
            for (const char* label : {"6020", "6021"})
                if (auto* found = dialog->findChild<QLabel*>(label)) shellDialogTexts_.push_back(found->text().toStdString());
            if (category < 0) return dialog->reject();
            dialog->Categories()->setCurrentRow(category);
            dialog->Shells()->setCurrentRow(shell);
            // Sends the list's signal directly in place of a real double click, which selecting a
            // row does not cause. A row outside the list leaves currentItem() null, so callers
            // must name rows that exist.
            dialog->Shells()->itemDoubleClicked(dialog->Shells()->currentItem());
        });
        watch->start(5);
    }
};

// Runs the program twice: the first run makes, checks and saves the empty document, the second
// opens the saved file by name.
TEST_F(NewDocuments, AStartWithoutFilesShowsANewDocumentThatSavesAsLatexAndReopens)
{
    ASSERT_TRUE(Start({}));
    // The text after << is evaluated only when the check fails, that is when shown_ holds
    // something, so front() is never asked of an empty list here.
    EXPECT_TRUE(shown_.empty()) << shown_.front();
    // An ASSERT and not an EXPECT, because the next line takes the first document and must not run
    // on an empty list.
    ASSERT_EQ(app_->Documents().size(), 1u);
    LumenwriteDoc* document = app_->Documents().front();
    EXPECT_TRUE(document->IsUntitled());
    EXPECT_EQ(document->Title().str(), "Untitled1");
    EXPECT_EQ(app_->ActiveDocument(), document);
    EXPECT_EQ(Windows(), 1);
    // Both sides pass through FileSpec, so the paths are compared in the same form whatever
    // separators the slot holds.
    EXPECT_EQ(FileSpec(TextString(Slot(*document, kSlotDocumentShell).c_str())).GetText().str(),
              FileSpec(TextString("Blank/Article")).GetText().str());
    EXPECT_FALSE(document->IsModified());
    EXPECT_TRUE(document->CanSave()) << "an untitled document can be saved";

    ASSERT_TRUE(Type(*document->FirstEditView(), u"Fresh words"));
    const std::string target = documents_ + "/fresh.tex";
    // The answer has to be waiting before the command runs, since the file name is asked for
    // during OnCommand.
    dialogAnswers_ = {target};
    app_->MainFrame()->OnCommand(viewcmd::kFileSaveAs);
    ASSERT_FALSE(document->IsUntitled());
    const std::string saved = app_test::ReadFile(target);
    EXPECT_NE(saved.find("\\documentclass{article}"), std::string::npos) << saved;
    EXPECT_NE(saved.find("Fresh words"), std::string::npos) << saved;
    // The program must end before the temporary folder is looked at, as working files may exist
    // while a document is open. The document pointer is dead from here on, and the second run uses
    // the path alone.
    app_.reset();
    EXPECT_TRUE(WorkingFiles(temp_).empty()) << "the shell's copy and the working store are gone";

    ASSERT_TRUE(Start({target}));
    ASSERT_EQ(app_->Documents().size(), 1u) << "no empty document beside a named file";
    ByteBuffer text;
    ASSERT_TRUE(app_->Documents().front()->File()->GetPartAsTeX(app_->Documents().front()->Identity(), text));
    EXPECT_NE(Text(text).find("Fresh words"), std::string::npos);
}

TEST_F(NewDocuments, TheFirstFileOpenedClosesTheStartDocumentUnlessItWasChanged)
{
    const struct {
        const char* name;
        bool typeIntoIt;
        size_t documents;
    } cases[] = {{"untouched", false, 1}, {"changed", true, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Start({}));
        ASSERT_EQ(app_->Documents().size(), 1u);
        // The braces keep the if and else inside the ASSERT macro apart from this if.
        if (c.typeIntoIt) { ASSERT_TRUE(Type(*app_->Documents().front()->FirstEditView(), u"kept")); }
        ASSERT_NE(app_->OpenWithPreparation(Copy("latex/golden/math.tex"), app_->FileTypes(LumenwriteApp::kOpenTypes), 0, -1, true, false),
                  nullptr);
        EXPECT_EQ(app_->Documents().size(), c.documents);
        EXPECT_EQ(Windows(), static_cast<int>(c.documents));
        // Only the start's document is ever closed so.
        ASSERT_NE(
            app_->OpenWithPreparation(Copy("latex/golden/structure.tex"), app_->FileTypes(LumenwriteApp::kOpenTypes), 0, -1, true, false),
            nullptr);
        EXPECT_EQ(app_->Documents().size(), c.documents + 1);
        // In the second case a changed document is still open when the program ends, so the No for
        // a question about saving is set before the reset.
        answers_ = {afx::IDNO};
        app_.reset();
    }
}

// Goes from the list of shells through a cancelled dialog and an accepted one to a request sent
// straight to a view. Each step counts on the documents left by the one before.
TEST_F(NewDocuments, FileNewMakesTheDocumentFromTheChosenShellAndRemembersTheChoice)
{
    // A shells folder of the test's own: a category with a shell three
    // folders down, one without shells, and a shell outside any category.
    const std::string shells = root_ + "/shells";
    fs::create_directories(shells + "/Letters/deep/er/est");
    fs::create_directories(shells + "/Empty");
    app_test::WriteFile(shells + "/Letters/deep/er/est/Note.shl",
                        "\\documentclass{letter}\n\\begin{document}\n\nDear reader,\n\n\\end{document}\n");
    app_test::WriteFile(shells + "/Loose.shl", "\\documentclass{article}\n\\begin{document}\n\\end{document}\n");
    // Started with a named file, so there is no untitled document yet and the first one made from
    // a shell has to be "Untitled1".
    ASSERT_TRUE(Start({Copy("latex/golden/math.tex")}));
    // Points the running program at the test's shells folder. The settings belong to the program,
    // so this can only be written after Start.
    ASSERT_TRUE(app_->Settings()->WriteString(733, 734, TextString(shells.c_str()), 2));

    // The list is checked by itself first. It also settles the rows used below: with one category
    // holding one shell, row 0 and row 0 can only mean the Note shell in Letters.
    const std::vector<ShellCategory> map = BuildShellMap(FileSpec(TextString((shells + "/").c_str())));
    ASSERT_EQ(map.size(), 1u) << "neither the empty category nor the loose shell";
    EXPECT_EQ(map.front().name.str(), "Letters");
    ASSERT_EQ(map.front().shells.size(), 1u);

    AnswerShellDialog(-1, 0);
    app_->MainFrame()->OnCommand(viewcmd::kFileNew);
    EXPECT_EQ(app_->Documents().size(), 1u) << "Cancel makes no document";
    EXPECT_EQ(shellDialogTexts_, (std::vector<std::string>{"New Document from a Shell", "&Category:", "&Shell:"}));

    AnswerShellDialog(0, 0);
    app_->MainFrame()->OnCommand(viewcmd::kFileNew);
    // Here the count can be wrong without any message having been shown, so the failure text tests
    // shown_ before it takes the last entry.
    ASSERT_EQ(app_->Documents().size(), 2u) << (shown_.empty() ? std::string("nothing shown") : shown_.back());
    LumenwriteDoc* made = app_->ActiveDocument();
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->IsUntitled());
    EXPECT_EQ(made->Title().str(), "Untitled1");
    EXPECT_EQ(FileSpec(TextString(Slot(*made, kSlotDocumentShell).c_str())).GetText().str(),
              FileSpec(TextString("Letters/deep/er/est/Note")).GetText().str());
    TextString last;
    // The remembered choice keeps the ".shl" ending, while the document's own slot, checked above,
    // holds the same path without it.
    ASSERT_TRUE(app_->Settings()->GetString(733, 735, last, 6));
    EXPECT_EQ(FileSpec(last).GetText().str(), FileSpec(TextString("Letters/deep/er/est/Note.shl")).GetText().str());
    ByteBuffer text;
    ASSERT_TRUE(made->File()->GetPartAsTeX(made->Identity(), text));
    EXPECT_NE(Text(text).find("Dear reader"), std::string::npos) << Text(text);

    // The request of the same command, sent to a view, makes the next one
    // (numbered on).
    AnswerShellDialog(0, 0);
    // The request goes to the view of the document just made, past the main frame's command. The
    // dialog still has to be answered, hence the new watch before it.
    EngineRequest request(168, made->CommandTarget());
    EXPECT_TRUE(made->FirstEditView()->ExecuteRequest(request));
    ASSERT_EQ(app_->Documents().size(), 3u);
    EXPECT_EQ(app_->ActiveDocument()->Title().str(), "Untitled2");
}

// Tries three shells that cannot be used and then a folder that has none. After each, the open
// file must still be the single document and no working file may be left.
TEST_F(NewDocuments, ABadShellIsToldAndNothingIsMadeOrLeftBehind)
{
    // The length is given because the first byte is zero; without it the string would end there
    // and the file would be empty.
    app_test::WriteFile(documents_ + "/binary.shl", std::string("\x00\x01\x02\xff\xfe", 5));
    fs::create_directories(documents_ + "/folder.shl");
    fs::create_directories(root_ + "/noshells/Empty");
    ASSERT_TRUE(Start({Copy("latex/golden/math.tex")}));
    const std::string mathBytes = app_test::ReadFile(documents_ + "/math.tex");
    const struct {
        const char* name;
        std::string shell;
        const char* alert;
    } cases[] = {
        {"a missing shell", documents_ + "/missing.shl", "cannot be found or opened"},
        {"a folder", documents_ + "/folder.shl", "cannot be found or opened"},
        {"a shell the filter refuses", documents_ + "/binary.shl", "the filter refused it"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        shown_.clear();
        // The shell is set directly and NewDocument called without the dialog, since the dialog
        // could not offer a shell that is missing.
        app_->SetChosenShell(FileSpec(TextString(c.shell.c_str())));
        EXPECT_EQ(app_->NewDocument(), nullptr);
        ASSERT_FALSE(shown_.empty());
        EXPECT_NE(shown_.front().find(c.alert), std::string::npos) << shown_.front();
        EXPECT_EQ(app_->Documents().size(), 1u);
        EXPECT_EQ(Windows(), 1);
        // math.tex is still open at this point, so a name found here would come from the attempt
        // that has just failed.
        EXPECT_EQ(WorkingFiles(temp_), std::vector<std::string>{});
    }
    // A shells folder without shells: File New warns and makes nothing.
    ASSERT_TRUE(app_->Settings()->WriteString(733, 734, TextString((root_ + "/noshells").c_str()), 2));
    shown_.clear();
    // No watch is started for this command: it is expected to end with its warning before a dialog
    // shows. A dialog that did show would wait with nobody to answer it.
    app_->MainFrame()->OnCommand(viewcmd::kFileNew);
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_NE(shown_.front().find("holds a shell document"), std::string::npos) << shown_.front();
    EXPECT_EQ(app_->Documents().size(), 1u);
    EXPECT_EQ(app_test::ReadFile(documents_ + "/math.tex"), mathBytes);
}

// Makes two sub-documents of one parent, one with text and one without, and compares the parent's
// own part before and after. At the end they are closed in two ways: one alone, the other along
// with the parent.
TEST_F(NewDocuments, ASubDocumentWorksOnAPartOfItsParentsFileAndNeverOnTheParentsText)
{
    const std::string path = Copy("latex/golden/math.tex");
    const std::string before = app_test::ReadFile(path);
    ASSERT_TRUE(Start({path}));
    LumenwriteDoc* parent = app_->Documents().front();
    ByteBuffer parentText;
    ASSERT_TRUE(parent->File()->GetPartAsTeX(parent->Identity(), parentText));

    // Bound with the parent's paragraphs: they read back from its own part.
    LumenwriteDoc* filled = app_->CreateSubDocument(parent, 1, parentText.GetData(), parentText.GetLength());
    ASSERT_NE(filled, nullptr);
    // The cast is unchecked and relies on CreateSubDocument having made a LumenwriteSubDoc.
    EXPECT_TRUE(static_cast<LumenwriteSubDoc*>(filled)->IsBound());
    EXPECT_EQ(filled->DocumentNumber(), parent->DocumentNumber());
    ByteBuffer readBack;
    ASSERT_TRUE(filled->ReadPartAsTeX(readBack));
    EXPECT_EQ(Text(readBack), Text(parentText));
    EXPECT_TRUE(filled->StorePart(0));
    // Its plain text: a line per paragraph, no markup.
    ByteBuffer plain;
    ASSERT_TRUE(filled->ReadPartText(plain));
    const std::string lines = Text(plain);
    EXPECT_NE(lines.find("in text."), std::string::npos) << lines;
    // The file holds formulas, so a "\frac" in the result would show that markup had come through
    // into the plain text.
    EXPECT_EQ(lines.find("\\frac"), std::string::npos) << lines;
    EXPECT_FALSE(parent->ReadPartText(plain)) << "a document has no part of its own to read";

    // One without text holds one empty paragraph; replacing its text
    // leaves the parent's part as it was.
    LumenwriteDoc* empty = app_->CreateSubDocument(parent, 2 | LumenwriteSubDoc::kKindReadOnly, nullptr, 0);
    ASSERT_NE(empty, nullptr);
    ByteBuffer emptyText;
    ASSERT_TRUE(empty->ReadPartAsTeX(emptyText));
    ByteBuffer emptyPlain;
    ASSERT_TRUE(empty->ReadPartText(emptyPlain));
    EXPECT_EQ(Text(emptyPlain), "\n") << "one empty paragraph, one empty line";
    // If both parts held the same text, the check after the replacement could not show that the
    // parent's part was left alone.
    EXPECT_NE(Text(emptyText), Text(parentText));
    EXPECT_TRUE(static_cast<LumenwriteSubDoc*>(empty)->InsertParagraphText(emptyText.GetData(), emptyText.GetLength()));
    ByteBuffer parentAfter;
    ASSERT_TRUE(parent->File()->GetPartAsTeX(parent->Identity(), parentAfter));
    EXPECT_EQ(Text(parentAfter), Text(parentText));

    // Read-only by its kind bit alone; never asks to be saved.
    EXPECT_FALSE(filled->IsReadOnly());
    EXPECT_TRUE(empty->IsReadOnly());
    shown_.clear();
    EXPECT_TRUE(filled->SaveModified());
    EXPECT_TRUE(shown_.empty());
    EXPECT_EQ(app_->Documents().size(), 1u) << "sub-documents are not the main template's";

    // A sub-document closed alone leaves the parent working.
    filled->OnCloseDocument();
    // Sub-documents are listed by template 1. Closing one of the two leaves one, and the pointer
    // to the closed one is not used again.
    EXPECT_EQ(app_->Template(1)->Documents().size(), 1u);
    EXPECT_FALSE(parent->IsModified());
    // The parent closing takes the rest with it; its file is unchanged.
    parent->OnCloseDocument();
    EXPECT_TRUE(app_->Template(1)->Documents().empty());
    // Read from disk by its path, as the parent document has been closed by now.
    EXPECT_EQ(app_test::ReadFile(path), before);
}

// Both cases pass no text, so what is refused is the parent or the kind: a null parent with kind
// 1, then a real parent with kind 0, which stands for the parent's own part.
TEST_F(NewDocuments, ASubDocumentWithoutAUsableParentIsNotMade)
{
    ASSERT_TRUE(Start({Copy("latex/golden/math.tex")}));
    LumenwriteDoc* parent = app_->Documents().front();
    const struct {
        const char* name;
        LumenwriteDoc* parent;
        std::int32_t kind;
    } cases[] = {{"no parent", nullptr, 1}, {"the parent's own part", parent, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(app_->CreateSubDocument(c.parent, c.kind, nullptr, 0), nullptr);
        EXPECT_TRUE(app_->Template(1)->Documents().empty());
    }
    EXPECT_FALSE(parent->IsModified());
}

TEST_F(NewDocuments, FilesOfOtherProgramsOpenThroughTheirInputFilters)
{
    // File > Open picks the filter by the file's extension; a type chosen
    // in the dialog (here by its id) reads a ".txt" that plain text would
    // read differently.
    const struct {
        const char* fixture;
        const char* type;  // description of the chosen type; null: File > Open
        const char* expected;
    } cases[] = {
        {"input/notes.txt", nullptr, "Last words here."},
        {"input/paper.qv7", nullptr, "Closing words"},
        {"input/matrix-fx.txt", "Calculator Matrix and Table Text", "\\MATRIX"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        // Each file gets a program of its own, so a document of an earlier case cannot be taken
        // for the one just opened.
        ASSERT_TRUE(Start({}));
        const std::string path = Copy(c.fixture);
        LumenwriteDoc* document = nullptr;
        if (c.type) {
            FileTypeList* types = app_->FileTypes(LumenwriteApp::kOpenTypes);
            const FileType* type = types->FindEntry(TextString(c.type), 1, -1);
            ASSERT_NE(type, nullptr) << "the type is offered";
            // The id of the chosen type goes where the other tests pass -1, and it decides the
            // filter in place of the extension.
            document = app_->OpenWithPreparation(path, types, 0, type->Id(), true, false);
        } else {
            dialogAnswers_ = {path};
            app_->MainFrame()->OnCommand(viewcmd::kFileOpen);
            // The command returns no document, so the opened one is looked for in the list. The
            // untitled document of the start is passed over, and if nothing else is there the
            // pointer stays null and the check below fails.
            for (LumenwriteDoc* open : app_->Documents())
                if (!open->IsUntitled()) document = open;
        }
        ASSERT_NE(document, nullptr) << "the file opens in the editor, not in another program";
        ByteBuffer text;
        ASSERT_TRUE(document->File()->GetPartAsTeX(document->Identity(), text));
        EXPECT_NE(Text(text).find(c.expected), std::string::npos) << Text(text);
        app_.reset();
    }
}

// The expected answers fall with the closeness of the match: 5 for a file already open, 4 for
// another ".tex" file and 3 for an ".rtf". Only a 5 comes with a document.
TEST_F(NewDocuments, TheTemplateKnowsOpenFilesItsOwnKindAndForeignOnes)
{
    const std::string path = Copy("latex/golden/math.tex");
    ASSERT_TRUE(Start({path}));
    const struct {
        std::string path;
        int answer;
        bool open;
    } cases[] = {{path, 5, true}, {documents_ + "/other.tex", 4, false}, {documents_ + "/other.rtf", 3, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        LumenwriteDoc* found = nullptr;
        EXPECT_EQ(app_->Template(0)->MatchDocType(TextString(c.path.c_str()), DocumentFormat(), found), c.answer);
        EXPECT_EQ(found, c.open ? app_->Documents().front() : nullptr);
    }
    // The foreign file an open document was made from counts as open.
    DocumentFormat pending;
    // The path itself is not open and the name passed below is empty, so the match can come from
    // externalPath alone.
    pending.path = FileSpec(TextString((documents_ + "/elsewhere.tex").c_str()));
    pending.externalPath = FileSpec(TextString(path.c_str()));
    LumenwriteDoc* found = nullptr;
    EXPECT_EQ(app_->Template(0)->MatchDocType(TextString(), pending, found), 5);
    EXPECT_EQ(found, app_->Documents().front());
}

// The first run sets up three windows for two documents and closes; the second is started without
// files, so whatever it shows comes from the recorded session.
TEST_F(NewDocuments, TheLastSessionsDocumentsComeBackEachWithItsWindows)
{
    const std::string first = Copy("latex/golden/structure.tex");
    const std::string second = Copy("latex/golden/math.tex");
    chmod(first.c_str(), 0444);
    chmod(second.c_str(), 0444);
    ASSERT_TRUE(Start({first, second}));
    ASSERT_EQ(app_->Documents().size(), 2u);
    // The first document has a second window, which is the active one.
    // Where the windows stand is recorded too.
    LumenwriteDoc* twice = app_->Documents().front();
    app_->Documents()[1]->Views().front()->Frame()->setGeometry(50, 60, 320, 240);
    WYRMDIChildWnd* placed = app_->Template(0)->CreateNewFrame(*twice, false);
    ASSERT_NE(placed, nullptr);
    // Shown normal first, so that the geometry is given to a window that is neither maximized nor
    // minimized.
    placed->showNormal();
    placed->setGeometry(30, 40, 300, 200);
    // Its magnification comes back too.
    auto* zoomed = dynamic_cast<LumenwriteView*>(placed->widget());
    ASSERT_NE(zoomed, nullptr);
    zoomed->SetZoom(150);
    ASSERT_EQ(Windows(), 3);
    // These switches are written while the program still runs and before the frame closes, because
    // the windows can be recorded only as long as they stand.
    for (int key : {1271, 1272, 1273}) app_->Settings()->WriteInt(1270, key, 1, 2);
    app_->MainFrame()->close();
    app_.reset();

    ASSERT_TRUE(Start({}));
    ASSERT_EQ(app_->Documents().size(), 2u) << "no empty document after a restored session";
    EXPECT_EQ(std::string(app_->Documents()[0]->GetPathName().c_str()), first);
    EXPECT_EQ(std::string(app_->Documents()[1]->GetPathName().c_str()), second);
    EXPECT_EQ(app_->Documents()[0]->Views().size(), 2u);
    EXPECT_EQ(app_->Documents()[1]->Views().size(), 1u);
    EXPECT_EQ(Windows(), 3);
    EXPECT_EQ(app_->ActiveDocument(), app_->Documents()[0]);
    // The second window was added last, so it is view 1 of the first document, and it must be the
    // active one again.
    EXPECT_EQ(app_->ActiveView(), app_->Documents()[0]->Views()[1]);
    // Each window where it stood.
    EXPECT_EQ(app_->Documents()[0]->Views()[1]->Frame()->geometry(), QRect(30, 40, 300, 200));
    EXPECT_EQ(app_->Documents()[1]->Views().front()->Frame()->geometry(), QRect(50, 60, 320, 240));
    EXPECT_EQ(app_->Documents()[0]->Views()[1]->GetZoom(), 150);
    // The first window of the same document was never zoomed. Its 100 beside the other's 150 shows
    // that magnification is kept for each window and not for the document.
    EXPECT_EQ(app_->Documents()[0]->Views()[0]->GetZoom(), 100);
}

TEST_F(NewDocuments, ADocumentToldItsLatexParentWritesItAndIsTitledWithIt)
{
    app_test::WriteFile(documents_ + "/book.tex", "\\documentclass{book}\n\\begin{document}\n\\input{chapter}\n\\end{document}\n");
    const std::string child = documents_ + "/chapter.tex";
    app_test::WriteFile(child, "\\documentclass{article}\n\\begin{document}\nWords of the chapter.\n\\end{document}\n");
    ASSERT_TRUE(Start({child}));
    LumenwriteDoc* document = app_->Documents().front();
    EXPECT_EQ(document->Title().str(), "chapter.tex");
    EngineRequest request(0, nullptr);
    // String 2 names the document that is told and string 3 its parent line. The document is found
    // by its path, not by being the active one.
    request.SetTextString(2, TextString(child.c_str()));
    request.SetTextString(3, TextString("0,0,book.tex"));
    app_->ExecuteRequest(4, request);
    ASSERT_TRUE(Type(*document->FirstEditView(), u"More "));
    app_->MainFrame()->OnCommand(viewcmd::kFileSave);  // File > Save
    const std::string saved = app_test::ReadFile(child);
    EXPECT_NE(saved.find("%WYRDATA{LaTeXparent=0,0,book.tex}"), std::string::npos) << saved;
    app_.reset();
    ASSERT_TRUE(Start({child}));
    // On reopening, the parent comes from the line stored in the file: "book" without its
    // extension, a comma, then the document's own name. Before it was told, the title was just
    // "chapter.tex".
    EXPECT_EQ(app_->Documents().front()->Title().str(), "book,chapter.tex");
}

// A document told its parent looks for pictures beside itself and beside
// its top parent (the parent's own parent line followed).
TEST_F(NewDocuments, ADocumentToldItsLatexParentSearchesItsTopParentsFolderForPictures)
{
    // The middle number of the parent line counts folders upward. From set/book/ch, "0,1,book.tex"
    // leads to set/book, where the search ends. "0,1,series.tex" leads there too, but that file
    // names "0,1,all.tex", one folder higher, which gives set. No all.tex is written, so the last
    // parent need not exist.
    fs::create_directories(documents_ + "/set/book/ch");
    const std::string child = documents_ + "/set/book/ch/chapter.tex";
    app_test::WriteFile(child, "\\documentclass{article}\n\\begin{document}\nWords.\n\\end{document}\n");
    app_test::WriteFile(documents_ + "/set/book/book.tex", "\\documentclass{book}\n\\begin{document}\n\\end{document}\n");
    app_test::WriteFile(documents_ + "/set/book/series.tex",
                        "%WYRDATA{LaTeXparent=0,1,all.tex}\n\\documentclass{book}\n\\begin{document}\n\\end{document}\n");
    ASSERT_TRUE(Start({child}));
    LumenwriteDoc* document = app_->Documents().front();
    // Fetched once and read after each request, so the requests have to change this table in
    // place.
    DocumentGraphicsTable* graphics = document->File()->GraphicsTable(false);
    ASSERT_NE(graphics, nullptr);
    struct Case {
        const char* parent;
        std::string second;  // the second search folder
    } cases[] = {
        {"0,1,book.tex", documents_ + "/set/book/"},
        {"0,1,series.tex", documents_ + "/set/"},
        {"no parent", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parent);
        EngineRequest request(0, nullptr);
        request.SetTextString(2, TextString(child.c_str()));
        request.SetTextString(3, TextString(c.parent));
        app_->ExecuteRequest(4, request);
        EXPECT_EQ(NativePath(FileSpec(graphics->FolderText(0))).str(), documents_ + "/set/book/ch/");
        EXPECT_EQ(NativePath(FileSpec(graphics->FolderText(1))).str(), c.second);
    }
}

// Runs the same quiz with a program that answers and with none. Both end in one temporary
// document, which holds either the program's answer or the message that the conversion failed.
TEST_F(NewDocuments, AQuizIsConvertedByTheFormRunnerAndItsAnswerOpensFromATemporaryFile)
{
    // The quiz program of the form: it answers a document naming what was
    // posted.
    const std::string program = documents_ + "/quizprog";
    // The backslashes are read twice: four in this string are two in the script, which printf
    // prints as one. The posted body is passed as an argument to %s, so backslashes in it are not
    // read as escapes.
    app_test::WriteFile(program, "#!/bin/sh\nbody=$(cat)\nprintf '\\\\documentclass{article}\\n\\\\begin{document}\\n"
                                 "Answered %s\\n\\\\end{document}\\n' \"$body\"\n");
    // Without the execute bits the script could not be started as a program.
    chmod(program.c_str(), 0755);
    const std::string quiz = documents_ + "/test.qiz";
    app_test::WriteFile(quiz, "quiz text\n");
    const struct {
        const char* name;
        std::string action;
        const char* text;
    } cases[] = {{"the program answers", program, "Answered FILE="}, {"no program", "", "could not be converted"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // This start leaves no empty document, which the check for an empty list right after the
        // command needs.
        ASSERT_TRUE(Start({"/N"}));
        ASSERT_TRUE(app_->Settings()->WriteString(1309, 1313, TextString(c.action.c_str()), 2));
        dialogAnswers_ = {quiz};
        app_->MainFrame()->OnCommand(viewcmd::kFileOpen);  // File > Open
        EXPECT_TRUE(app_->Documents().empty()) << "the answer comes when the loop is free";
        // Lets the waiting events run once, and the answer's document is opened during that.
        // Without this call the list would still be empty below.
        QApplication::processEvents();
        ASSERT_EQ(app_->Documents().size(), 1u);
        LumenwriteDoc* document = app_->Documents().front();
        EXPECT_TRUE(document->IsTemporaryCopy());
        ByteBuffer text;
        ASSERT_TRUE(document->File()->GetPartAsTeX(document->Identity(), text));
        EXPECT_NE(Text(text).find(c.text), std::string::npos) << Text(text);
        // Looks for ".tex" files and not for the working prefix, because it is the answer's own
        // file that must have gone while its document is still open.
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(temp_))
            if (entry.path().extension() == ".tex") left.push_back(entry.path().filename().string());
        EXPECT_EQ(left, std::vector<std::string>{}) << "the temporary answer is gone";
        EXPECT_EQ(app_test::ReadFile(quiz), "quiz text\n");
        app_.reset();
    }
}

}  // namespace
