// Documents in the program's windows: a document of the command line opens
// in a child frame with the nodes the libraries read from it; typing
// through the view's request path and File > Save write a file that opens
// again with the change; closing a modified document asks, and each answer
// does what it says.
#include <gtest/gtest.h>

#include <QAction>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QMdiSubWindow>
#include <QPaintEvent>
#include <QTest>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "AppResources.h"
#include "AppTestSupport.h"
#include "TextConvert.h"
#include "ChildFrame.h"
#include "DocumentLink.h"
#include "DocumentProperties.h"
#include "DocumentTemplate.h"
#include "DocumentWindowFixture.h"
#include "EditController.h"
#include "platform/gdi/DeviceContext.h"
#include "GridTestSupport.h"
#include "LumenwriteDoc.h"
#include "LumenwriteView.h"
#include "MainFrame.h"
#include "TagPropertyStore.h"
#include "frame/FrameCaption.h"
#include "frame/FrameNode.h"
#include "settings/IniDbase.h"
#include "store/TableCursor.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using app_test::DocumentWindows;

// The kinds of a node's children, each with its own children's in
// parentheses, all the way down.
std::string Tree(Element* node)
{
    std::string out;
    for (int i = 1; node && i <= node->PeekChildCount(); ++i) {
        Element* child = node->PeekChild(i);
        if (!out.empty()) out += ' ';
        if (!child) {
            out += '-';
            continue;
        }
        out += std::to_string(child->Kind());
        if (child->PeekChildCount() > 0) out += '(' + Tree(child) + ')';
    }
    return out;
}

// Every paragraph of "MAIN" as the kinds of its node tree.
std::vector<std::string> Shapes(DocumentFileObject& file, TagPropertyStore* tags)
{
    std::vector<std::string> shapes;
    TableCursor* main = file.FindPart("MAIN");
    if (!main) return shapes;
    ElementRef ref;
    ref.Attach(main, 0, nullptr);
    for (bool more = ref.MoveFirst(); more; more = ref.MoveNext()) {
        DocumentContext* context = file.EditContextFor(ref, tags);
        shapes.push_back(context && context->Root() ? Tree(context->Root()) : std::string("-"));
        if (context) file.ReleaseContext(ref);
    }
    return shapes;
}

// The program's table names one character more than the libraries' test
// tables: the prime, which "f'" reads as.
class PrimeName : public MarkupServices {
public:
    PrimeName() : previous_(&GetMarkupServices()) { Services().markup = this; }
    ~PrimeName() override { Services().markup = previous_; }
    std::uint16_t NameToChar(const char* name, int length, int& font) const override
    {
        if (length == 5 && std::memcmp(name, "prime", 5) == 0) {
            font = 13;
            return 0x2032;
        }
        return previous_->NameToChar(name, length, font);
    }
    bool CharToEntry(std::uint16_t code, TextString* name, int& font) const override
    {
        if (code != 0x2032) return previous_->CharToEntry(code, name, font);
        if (name) *name = "prime";
        font = 13;
        return true;
    }

private:
    const MarkupServices* previous_;
};

TEST_F(DocumentWindows, ADocumentOfTheCommandLineStandsInAChildFrameWithTheLibrariesNodes)
{
    const std::string path = Copy("latex/golden/math.tex");
    ASSERT_TRUE(Start({path}));
    ASSERT_EQ(app_->Documents().size(), 1u) << (shown_.empty() ? "" : shown_.front());
    LumenwriteDoc* document = app_->Documents().front();
    // Its window: a child frame of the main frame's client area with the
    // document's view, titled with the file name.
    const QList<QMdiSubWindow*> windows = app_->MainFrame()->MDIClient()->subWindowList();
    ASSERT_EQ(windows.size(), 1);
    auto* frame = dynamic_cast<WYRMDIChildWnd*>(windows.front());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->Document(), document);
    EXPECT_NE(dynamic_cast<LumenwriteView*>(frame->widget()), nullptr);
    EXPECT_EQ(frame->windowTitle().toStdString(), "math.tex");
    EXPECT_EQ(std::string(document->GetPathName().c_str()), path);
    EXPECT_FALSE(document->IsModified());
    EXPECT_EQ(app_->GetRequestTarget(), document);
    const std::vector<std::string> program = Shapes(*document->File(), document->Tags());
    app_.reset();

    // The same file read by the libraries with their tests' names.
    grid_test::GridNamesScope names;
    PrimeName prime;
    auto reference = ReadWithTestNames(path);
    ASSERT_TRUE(reference->ok);
    const std::vector<std::string> expected = Shapes(*reference->file, reference->tags.get());
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(program, expected);
    // \int, \frac and pmatrix are nodes of their own, not characters.
    std::string all;
    for (const std::string& shape : program) all += shape + "\n";
    for (int kind : {kKindOperator, kKindFraction, kKindRadical, kKindFence})
        EXPECT_NE(all.find("(" + std::to_string(kind) + "("), std::string::npos) << kind << "\n" << all;
}

TEST_F(DocumentWindows, TypingThroughTheViewAndSaveWriteAFileThatReopensWithTheChange)
{
    const std::string path = Copy("latex/golden/structure.tex");
    const std::string before = app_test::ReadFile(path);
    ASSERT_TRUE(Start({path}));
    LumenwriteDoc* document = app_->Documents().front();
    LumenwriteView* view = app_->ActiveView();
    ASSERT_NE(view, nullptr);
    // Save is enabled only once there is something to save.
    QAction* save = app_->MainFrame()->CommandAction(viewcmd::kFileSave);
    app_->MainFrame()->OnUpdateCommand(viewcmd::kFileSave, save);
    EXPECT_FALSE(save->isEnabled());
    ASSERT_TRUE(Type(*view, u"Zebra"));
    EXPECT_TRUE(document->IsModified());
    app_->MainFrame()->OnUpdateCommand(viewcmd::kFileSave, save);
    EXPECT_TRUE(save->isEnabled());
    ASSERT_TRUE(app_->MainFrame()->OnCommand(viewcmd::kFileSave));  // File > Save
    EXPECT_FALSE(document->IsModified());
    const std::string after = app_test::ReadFile(path);
    EXPECT_NE(after.find("Zebra"), std::string::npos);
    EXPECT_TRUE(fs::exists(path.substr(0, path.size() - 4) + ".bak")) << "the backup setting is on by default";
    EXPECT_EQ(app_test::ReadFile(path.substr(0, path.size() - 4) + ".bak"), before);
    EXPECT_TRUE(shown_.empty()) << shown_.front();
    app_.reset();

    // Opened again, the text is there.
    ASSERT_TRUE(Start({path}));
    ASSERT_EQ(app_->Documents().size(), 1u);
    LumenwriteDoc* again = app_->Documents().front();
    ByteBuffer text;
    ASSERT_TRUE(again->File()->GetPartAsTeX(again->Identity(), text));
    EXPECT_NE(std::string(text.GetData(), text.GetLength()).find("Zebra"), std::string::npos);
    // The working store stands beside the open document and goes with it.
    EXPECT_NO_FATAL_FAILURE(ExpectOnlyDocumentFiles({"structure.tex", "structure.bak", "structure.aaa"}));
    app_.reset();
    EXPECT_NO_FATAL_FAILURE(ExpectOnlyDocumentFiles({"structure.tex", "structure.bak"}));
}

TEST_F(DocumentWindows, AWorkingStoreNameIsHeldTheMomentItIsChosen)
{
    const std::string path = Copy("latex/golden/structure.tex");
    const std::string stem = path.substr(0, path.size() - 4);
    // Another program opening the same file at this moment chose ".aaa":
    // the name is held by its file before that program's store exists.
    const FileSpec other = LumenwriteDoc::MakeWorkingName(FileSpec(TextString(path.c_str())), FileSpec(TextString(documents_.c_str())));
    EXPECT_EQ(std::string(NativePath(other).c_str()), stem + ".aaa");
    ASSERT_TRUE(fs::exists(stem + ".aaa")) << "a name seen free is taken in the same step";
    {
        std::ofstream store(stem + ".aaa", std::ios::binary);
        store << "another program's store";
    }
    ASSERT_TRUE(Start({path}));
    ASSERT_EQ(app_->Documents().size(), 1u);
    EXPECT_NO_FATAL_FAILURE(ExpectOnlyDocumentFiles({"structure.tex", "structure.aaa", "structure.aab"}));
    app_.reset();
    // Opening and closing here left the other program's store alone.
    EXPECT_EQ(app_test::ReadFile(stem + ".aaa"), "another program's store");
    EXPECT_NO_FATAL_FAILURE(ExpectOnlyDocumentFiles({"structure.tex", "structure.aaa"}));
}

TEST_F(DocumentWindows, ClosingAModifiedDocumentAsksAndEachAnswerDoesWhatItSays)
{
    struct Case {
        const char* name;
        int answer;
        bool stillOpen;
        bool saved;
    };
    const Case cases[] = {
        {"Yes saves and closes", afx::IDYES, false, true},
        {"No closes without saving", afx::IDNO, false, false},
        {"Cancel keeps the document", afx::IDCANCEL, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Copy("latex/golden/structure.tex");
        const std::string before = app_test::ReadFile(path);
        ASSERT_TRUE(Start({path}));
        ASSERT_TRUE(Type(*app_->ActiveView(), u"Quagga"));
        answers_ = {c.answer};
        shown_.clear();
        app_->MainFrame()->MDIClient()->activeSubWindow()->close();
        ASSERT_EQ(shown_.size(), 1u);
        EXPECT_NE(shown_.front().find("Save the changes to " + path), std::string::npos) << shown_.front();
        app_test::Qt().processEvents();
        EXPECT_EQ(app_->Documents().size(), c.stillOpen ? 1u : 0u);
        EXPECT_EQ(app_->MainFrame()->MDIClient()->subWindowList().size(), c.stillOpen ? 1 : 0);
        const std::string after = app_test::ReadFile(path);
        EXPECT_EQ(after.find("Quagga") != std::string::npos, c.saved);
        if (!c.saved) { EXPECT_EQ(after, before); }
        if (!c.stillOpen) { EXPECT_NO_FATAL_FAILURE(ExpectOnlyDocumentFiles({"structure.tex", c.saved ? "structure.bak" : ""})); }
        app_.reset();
        fs::remove_all(documents_);
        fs::create_directories(documents_);
    }
}

TEST_F(DocumentWindows, EndingTheProgramAsksForEveryModifiedDocumentAndACancelKeepsItRunning)
{
    const std::string path = Copy("latex/golden/structure.tex");
    ASSERT_TRUE(Start({path}));
    ASSERT_TRUE(Type(*app_->ActiveView(), u"Okapi"));
    answers_ = {afx::IDCANCEL};
    app_->MainFrame()->close();
    EXPECT_FALSE(app_->MainFrame()->IsDestroyed());
    EXPECT_EQ(app_->Documents().size(), 1u);
    answers_ = {afx::IDNO};
    app_->MainFrame()->close();
    EXPECT_TRUE(app_->MainFrame()->IsDestroyed());
    EXPECT_EQ(app_test::ReadFile(path).find("Okapi"), std::string::npos);
}

TEST_F(DocumentWindows, SaveAsWritesTheNewFileAndTheDocumentTakesItsName)
{
    const std::string path = Copy("latex/golden/structure.tex");
    ASSERT_TRUE(Start({path}));
    const std::string target = documents_ + "/renamed.tex";
    dialogAnswers_ = {target};
    ASSERT_TRUE(app_->MainFrame()->OnCommand(viewcmd::kFileSaveAs));
    LumenwriteDoc* document = app_->Documents().front();
    EXPECT_EQ(std::string(document->GetPathName().c_str()), target);
    EXPECT_EQ(document->Title().str(), "renamed.tex");
    EXPECT_NE(app_test::ReadFile(target).find("\\section{Introduction}"), std::string::npos);
    EXPECT_EQ(app_->MainFrame()->MDIClient()->activeSubWindow()->windowTitle().toStdString(), "renamed.tex");
    // A cancelled dialog changes nothing.
    dialogAnswers_ = {""};
    ASSERT_TRUE(app_->MainFrame()->OnCommand(viewcmd::kFileSaveAs));
    EXPECT_EQ(std::string(document->GetPathName().c_str()), target);
}

}  // namespace

namespace {

namespace fs = std::filesystem;
using app_test::DocumentWindows;

// Runs a program of the build with its arguments; its exit status.
int RunTool(const std::string& program, const std::vector<std::string>& args)
{
    std::vector<std::string> store = {program};
    store.insert(store.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : store) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int started = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(DocumentWindows, EveryDocumentOfTheTestDataSavesToTheBytesOfTheRoundTrip)
{
    // The round trip's saves, at its fixed revision time, of a copy of the
    // documents: the tool keeps a working store beside each document it
    // opens, and the checks running beside this one copy the test data's
    // folders.
    const std::string latex = root_ + "/latex";
    fs::copy(std::string(LW_TESTDATA_DIR) + "/latex", latex, fs::copy_options::recursive);
    std::vector<std::string> sources;
    for (const auto& entry : fs::recursive_directory_iterator(latex))
        if (entry.path().extension() == ".tex") sources.push_back(entry.path().string());
    std::sort(sources.begin(), sources.end());
    const std::string kept = root_ + "/roundtrip";
    // The tool opens its style file for writing, as the program does: it
    // gets this test's own copy of the style folder (the round-trip checks
    // running beside it hold theirs).
    std::vector<std::string> args = {"--styles", root_ + "/styles", "--keep", kept};
    args.insert(args.end(), sources.begin(), sources.end());
    RunTool(std::string(LW_RUNTIME_DIR) + "/docroundtrip", args);

    // The program opens every copy from its command line and saves each with
    // File > Save at the same time.
    LumenwriteDoc::SetClock([] { return static_cast<std::time_t>(946684800); });
    std::vector<std::string> copies;
    for (const std::string& source : sources) copies.push_back(Copy(fs::relative(source, root_).string()));
    // The packages and classes beside the documents go with them: the reader
    // reads a document's own style files (its verbatim-like environments).
    for (const auto& entry : fs::recursive_directory_iterator(latex))
        if (entry.path().extension() == ".sty" || entry.path().extension() == ".cls")
            fs::copy_file(entry.path(), fs::path(copies.front()).parent_path() / entry.path().filename(), fs::copy_options::skip_existing);
    ASSERT_TRUE(Start(copies));
    int saved = 0;
    for (const std::string& copy : copies) {
        SCOPED_TRACE(copy);
        const std::string stem = fs::path(copy).stem().string();
        const std::string expected = kept + "/" + stem + ".saved.tex";
        LumenwriteDoc* document = app_->FindOpenDocument(copy);
        if (!fs::exists(expected)) {
            // What the round trip could not read does not open here either.
            EXPECT_EQ(document, nullptr);
            continue;
        }
        ASSERT_NE(document, nullptr);
        app_->MainFrame()->MDIClient()->setActiveSubWindow(document->Views().front()->Frame());
        ASSERT_TRUE(app_->MainFrame()->OnCommand(viewcmd::kFileSave));
        EXPECT_EQ(app_test::ReadFile(copy), app_test::ReadFile(expected));
        ++saved;
    }
    LumenwriteDoc::SetClock(nullptr);
    EXPECT_GE(saved, 20);
}

}  // namespace

namespace {

using app_test::DocumentWindows;

TEST_F(DocumentWindows, ViewSettingsComeFromTheDocumentElseFromTheSettings)
{
    const std::string path = Copy("latex/golden/structure.tex");
    ASSERT_TRUE(Start({path}));
    LumenwriteDoc* document = app_->Documents().front();
    DocumentProperties* properties = document->GetDocumentProperties();
    ASSERT_NE(properties, nullptr);
    std::uint32_t flags = 0;
    std::int32_t zoom = 0;
    // Nothing stored: the settings' defaults.
    EXPECT_FALSE(document->GetSavedViewFlags(flags));
    int defaultZoom = 100;
    app_->Settings()->GetInt(680, 682, defaultZoom, 6);
    EXPECT_EQ(document->GetZoom(), defaultZoom & 0xFFFF);
    // 150 % and flags 3 in slot 30; then slot 41 wins for the zoom.
    properties->SetSlot(30, nullptr, 150 * 65536 + 3, DocumentProperties::kKindValue, false);
    ASSERT_TRUE(document->GetSavedViewFlags(flags));
    EXPECT_EQ(flags, 3u);
    ASSERT_TRUE(document->GetSavedZoom(zoom));
    EXPECT_EQ(zoom, 150);
    properties->SetSlot(41, nullptr, 125, DocumentProperties::kKindValue, false);
    ASSERT_TRUE(document->GetSavedZoom(zoom));
    EXPECT_EQ(zoom, 125);
    // Flags alone give no zoom.
    properties->SetSlot(30, nullptr, 3, DocumentProperties::kKindValue, false);
    properties->SetSlot(41, nullptr, 0, DocumentProperties::kKindValue, false);
    EXPECT_FALSE(document->GetSavedZoom(zoom));
    EXPECT_EQ(document->GetViewFlags(), 3u);
}

}  // namespace

namespace {

using app_test::DocumentWindows;

TEST_F(DocumentWindows, TheLastSessionRecordsItsReadOnlyDocumentsAndOpensThemAgain)
{
    const std::string kept = Copy("latex/golden/structure.tex");
    chmod(kept.c_str(), 0444);
    const std::string other = Copy("latex/golden/math.tex");
    ASSERT_TRUE(Start({other, kept}));
    ASSERT_EQ(app_->Documents().size(), 2u);
    app_->Settings()->WriteInt(1270, 1271, 1, 2);  // record the session
    app_->Settings()->WriteInt(1270, 1272, 1, 2);  // every document
    app_->MainFrame()->close();
    app_.reset();
    // Only the read-only document is recorded (an ordinary one is not), and
    // it was the active one.
    const std::string hive = app_test::ReadFile(UserHive());
    EXPECT_NE(hive.find("\"Entry1\"=\"" + kept + ",1,1,1\""), std::string::npos) << hive;
    EXPECT_EQ(hive.find("math.tex"), std::string::npos) << hive;
    EXPECT_NE(hive.find("\"ActiveDocument\"=\"1\""), std::string::npos) << hive;

    // A start without files opens it again.
    ASSERT_TRUE(Start({}));
    ASSERT_EQ(app_->Documents().size(), 1u);
    EXPECT_EQ(std::string(app_->Documents().front()->GetPathName().c_str()), kept);
    EXPECT_EQ(app_->ActiveDocument(), app_->Documents().front());
}

// Typing is allowed in a document whose file is read-only (saving asks
// before it writes over the file), so what was typed must be undone and
// redone there too; the file itself stays read-only.
TEST_F(DocumentWindows, WhatIsTypedInAReadOnlyFileIsUndoneAndRedone)
{
    const std::string locked = Copy("latex/golden/structure.tex");
    chmod(locked.c_str(), 0444);
    ASSERT_TRUE(Start({locked}));
    LumenwriteView* view = app_->ActiveView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->GetDocument().IsReadOnly());
    const std::string before = MarkupText(*view);
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(view, "qzx");
    const std::string typed = MarkupText(*view);
    ASSERT_NE(typed.find("qzx"), std::string::npos) << typed;
    QAction* undo = app_->MainFrame()->FindCommandAction(viewcmd::kEditUndo);
    ASSERT_NE(undo, nullptr);
    // The Edit menu as the user opens it.
    for (QAction* item : app_->MainFrame()->menuBar()->actions())
        if (item->menu() && item->menu()->actions().contains(undo)) Q_EMIT item->menu()->aboutToShow();
    EXPECT_TRUE(undo->isEnabled()) << "Edit > Undo is offered for what was typed";
    EXPECT_EQ(undo->text().toStdString(), FormatText(GetResText(6670).c_str(), GetResText(4135).c_str()).c_str()) << "and names the typing";
    // One step a character, as in any document.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(app_->MainFrame()->OnCommand(viewcmd::kEditUndo)) << i;
    EXPECT_EQ(MarkupText(*view), before) << "Undo takes the typing back";
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(app_->MainFrame()->OnCommand(viewcmd::kEditRedo)) << i;
    EXPECT_EQ(MarkupText(*view), typed) << "Redo brings it again";
    EXPECT_TRUE(view->GetDocument().IsReadOnly());
    struct stat info {};
    ASSERT_EQ(stat(locked.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0222, 0u) << "the file itself stays read-only";
}

// Undo after a save changes the document again: it is to be saved, and
// the next save writes what Undo put back.
TEST_F(DocumentWindows, WhatIsUndoneAfterASaveIsSavedAgain)
{
    const std::string path = WriteDocument("undone.tex", "Words\n\n");
    ASSERT_TRUE(Start({path}));
    LumenwriteView* view = app_->ActiveView();
    ASSERT_NE(view, nullptr);
    LumenwriteDoc& document = view->GetDocument();
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(view, "qzx");
    ASSERT_TRUE(app_->MainFrame()->OnCommand(viewcmd::kFileSave));  // File > Save
    ASSERT_FALSE(document.IsModified());
    ASSERT_NE(app_test::ReadFile(path).find("Wordsqzx"), std::string::npos) << app_test::ReadFile(path);
    EXPECT_TRUE(app_->MainFrame()->OnCommand(viewcmd::kEditUndo));  // Edit > Undo
    EXPECT_TRUE(document.IsModified()) << "the document differs from its file";
    ASSERT_TRUE(app_->MainFrame()->OnCommand(viewcmd::kFileSave));
    const std::string saved = app_test::ReadFile(path);
    EXPECT_NE(saved.find("Wordsqz"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("Wordsqzx"), std::string::npos) << saved;
}

// Rules are saved as TeX's \rule and open again as the same rules.
TEST_F(DocumentWindows, RulesSavedAsTeXOpenAgainAsTheSameRules)
{
    const std::string path = WriteDocument("rules.tex", "x\\rule{2pt}{12pt} y\\rule[1pt]{2pt}{3pt} z\n\n");
    ASSERT_TRUE(Start({path}));
    LumenwriteView* view = app_->ActiveView();
    ASSERT_NE(view, nullptr);
    const std::string read = MarkupText(*view);
    EXPECT_NE(read.find("x\\RULE{}{2pt}{12pt}"), std::string::npos) << read;
    EXPECT_NE(read.find("y\\RULE{1pt}{2pt}{3pt}"), std::string::npos) << read;
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(view, "w");
    ASSERT_TRUE(app_->MainFrame()->OnCommand(viewcmd::kFileSave));  // File > Save
    const std::string saved = app_test::ReadFile(path);
    EXPECT_NE(saved.find("x\\rule{2pt}{12pt}"), std::string::npos) << saved;
    EXPECT_NE(saved.find("y\\rule[1pt]{2pt}{3pt}"), std::string::npos) << saved;
    app_.reset();
    ASSERT_TRUE(Start({path}));
    ASSERT_NE(app_->ActiveView(), nullptr);
    const std::string again = MarkupText(*app_->ActiveView());
    EXPECT_NE(again.find("x\\RULE{}{2pt}{12pt}"), std::string::npos) << again;
    EXPECT_NE(again.find("y\\RULE{1pt}{2pt}{3pt}"), std::string::npos) << again;
}

// The first frame in a node's tree.
FrameBaseNode* FirstFrame(Element* node)
{
    for (int i = 1; node && i <= node->PeekChildCount(); ++i) {
        Element* child = node->PeekChild(i);
        if (auto* frame = dynamic_cast<FrameBaseNode*>(child)) return frame;
        if (FrameBaseNode* inner = FirstFrame(child)) return inner;
    }
    return nullptr;
}

TEST_F(DocumentWindows, TextReadInsideAFrameKnowsTheDocumentsTags)
{
    // A caption is read apart from its paragraph, when the frame is read and
    // when it is restored from its text (an undone change of its
    // properties): both times its bold word stays bold.
    const std::string path = documents_ + "/caption.tex";
    std::ofstream(path) << "\\documentclass{article}\n\\usepackage{graphicx}\n\\begin{document}\nText.\n"
                           "\\begin{figure}[h]\n\\centering\n\\includegraphics[width=1in]{pic.png}\n"
                           "\\caption{A \\textbf{bold} word}\n\\end{figure}\n\\end{document}\n";
    ASSERT_TRUE(Start({path}));
    LumenwriteDoc* document = app_->Documents().front();
    DocumentFileObject& file = *document->File();
    TableCursor* main = file.FindPart("MAIN");
    ASSERT_NE(main, nullptr);
    ElementRef ref;
    ref.Attach(main, 0, nullptr);
    FrameBaseNode* frame = nullptr;
    DocumentContext* context = nullptr;
    for (bool more = ref.MoveFirst(); more && !frame; more = ref.MoveNext()) {
        context = file.EditContextFor(ref, document->Tags());
        frame = context ? FirstFrame(context->Root()) : nullptr;
    }
    ASSERT_NE(frame, nullptr);
    auto captionText = [](const FrameBaseNode& node) {
        ByteBuffer out;
        if (FrameCaption* caption = node.CaptionBelow()) caption->Write(out, false);
        return std::string(out.GetData() ? out.GetData() : "", out.GetLength());
    };
    EXPECT_EQ(captionText(*frame), "{A \\QTR{bf}{bold} word}") << "read with the frame";
    ByteBuffer native;
    TextWriterState state;
    frame->GetRangeText(native, state, nullptr, nullptr);
    FrameNode restored(0);
    ASSERT_TRUE(restored.RestoreFrom(TextString(native.GetData(), static_cast<int>(native.GetLength())), context));
    EXPECT_EQ(captionText(restored), "{A \\QTR{bf}{bold} word}") << "restored from its text";
    file.ReleaseContext(ref);
}

TEST_F(DocumentWindows, ToolBarButtonsFollowTheRulesOfTheirMenuItems)
{
    // The bars' buttons share their commands with the menus: right after
    // opening there is nothing to undo or save and no range to cut; typing
    // offers Undo and Save, a range offers Cut and Copy, undoing everything
    // takes Undo back. The buttons change with the document's state, with
    // no menu opened in between.
    ASSERT_TRUE(Start({Copy("latex/golden/structure.tex")}));
    LumenwriteView* view = app_->ActiveView();
    ASSERT_NE(view, nullptr);
    CMainFrame* frame = app_->MainFrame();
    std::vector<afx::CToolBar*> bars;
    for (QToolBar* child : frame->findChildren<QToolBar*>())
        if (auto* bar = dynamic_cast<afx::CToolBar*>(child)) bars.push_back(bar);
    const auto button = [&bars](unsigned id) -> QAction* {
        for (afx::CToolBar* bar : bars) {
            const auto& ids = bar->Buttons();
            if (const auto at = std::find(ids.begin(), ids.end(), id); at != ids.end())
                return bar->ButtonAction(static_cast<int>(at - ids.begin()));
        }
        return nullptr;
    };
    QAction* undo = button(viewcmd::kEditUndo);
    QAction* cut = button(viewcmd::kEditCut);
    QAction* copy = button(viewcmd::kEditCopy);
    ASSERT_TRUE(undo && cut && copy) << "the standard bar has Undo, Cut and Copy";
    const auto settle = [] {
        for (int i = 0; i < 3; ++i) app_test::Qt().processEvents();
    };
    settle();
    EXPECT_FALSE(undo->isEnabled()) << "nothing to undo after opening";
    EXPECT_FALSE(cut->isEnabled()) << "no range after opening";
    QAction* save = button(viewcmd::kFileSave);
    ASSERT_TRUE(save) << "the standard bar has Save";
    EXPECT_FALSE(save->isEnabled()) << "nothing to save after opening";
    QTest::keyClicks(view, "q");
    settle();
    EXPECT_TRUE(undo->isEnabled()) << "the typing can be undone";
    EXPECT_TRUE(save->isEnabled()) << "the changed document can be saved";
    QTest::keyClick(view, Qt::Key_Left, Qt::ShiftModifier);
    settle();
    EXPECT_TRUE(cut->isEnabled() && copy->isEnabled()) << "a range can be cut and copied";
    QTest::keyClick(view, Qt::Key_Right);
    settle();
    EXPECT_FALSE(cut->isEnabled() || copy->isEnabled()) << "the range is gone";
    for (int i = 0; i < 5 && view->CommandStateOf(viewcmd::kEditUndo).enabled; ++i) QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_FALSE(view->CommandStateOf(viewcmd::kEditUndo).enabled);
    settle();
    EXPECT_FALSE(undo->isEnabled()) << "all undone";
    // Every button shows what its menu item would.
    for (afx::CToolBar* bar : bars) {
        const auto& ids = bar->Buttons();
        for (std::size_t i = 0; i < ids.size(); ++i) {
            QAction* action = ids[i] ? bar->ButtonAction(static_cast<int>(i)) : nullptr;
            if (!action) continue;
            QAction probe;
            probe.setEnabled(action->isEnabled());
            frame->OnUpdateCommand(ids[i], &probe);
            EXPECT_EQ(action->isEnabled(), probe.isEnabled()) << "button " << ids[i];
        }
    }
}

TEST_F(DocumentWindows, ThePropertiesButtonFollowsTheCaretAndLeavesASwitchToMathematicsWaiting)
{
    // Properties is offered where the menu offers it (a character's accent,
    // the fraction's dialog), not at the document's start; asking its rule
    // after Ctrl+M does not end the switch: the next letter is typed as
    // mathematics.
    LumenwriteView* view = StartShown(WriteDocument("p.tex", "Words $\\frac{a}{b}$ more words.\n"));
    ASSERT_NE(view, nullptr);
    QAction* properties = nullptr;
    for (QToolBar* child : app_->MainFrame()->findChildren<QToolBar*>())
        if (auto* bar = dynamic_cast<afx::CToolBar*>(child)) {
            const auto& ids = bar->Buttons();
            if (const auto at = std::find(ids.begin(), ids.end(), 0x1975); at != ids.end())
                properties = bar->ButtonAction(static_cast<int>(at - ids.begin()));
        }
    ASSERT_NE(properties, nullptr) << "the standard bar has Properties";
    const auto settle = [] {
        for (int i = 0; i < 3; ++i) app_test::Qt().processEvents();
    };
    QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
    settle();
    ASSERT_FALSE(view->CommandStateOf(0x1975).enabled) << "nothing before the caret at the start";
    EXPECT_FALSE(properties->isEnabled()) << "at the start";
    QTest::keyClick(view, Qt::Key_Right);
    settle();
    EXPECT_EQ(properties->isEnabled(), view->CommandStateOf(0x1975).enabled) << "after a letter";
    for (int i = 0; i < 5; ++i) QTest::keyClick(view, Qt::Key_Right);
    settle();
    ASSERT_TRUE(view->CommandStateOf(0x1975).enabled) << "the caret stands after the fraction";
    EXPECT_TRUE(properties->isEnabled()) << "the fraction has its dialog";
    QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
    settle();
    EXPECT_FALSE(properties->isEnabled()) << "at the start again";
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_M, Qt::ControlModifier);
    settle();
    QTest::keyClicks(view, "y");
    settle();
    const std::string text = MarkupText(*view);
    EXPECT_NE(text.find("more words.$y$"), std::string::npos) << text;
}

TEST_F(DocumentWindows, ATypedCharacterIsPaintedWithItsLineBeforeTheWholeWindow)
{
    // A keystroke's first paint is the caret's line alone, so that the
    // character reaches the screen without waiting for the whole window;
    // the whole window follows (a line below may have moved), and the
    // image then equals a paint of everything from the document.
    LumenwriteView* view = StartShown(WriteLongDocument(60));
    ASSERT_NE(view, nullptr);
    QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    struct Paints : QObject {
        std::vector<QRect> rects;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint) rects.push_back(static_cast<QPaintEvent*>(event)->rect());
            return false;
        }
    } paints;
    view->installEventFilter(&paints);
    QTest::keyClicks(view, "x");
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    view->removeEventFilter(&paints);
    const QRect caret = view->CaretRect();
    ASSERT_FALSE(paints.rects.empty()) << "the keystroke was painted";
    const QRect first = paints.rects.front();
    EXPECT_TRUE(first.intersects(caret)) << "the first paint holds the caret's line";
    EXPECT_LT(first.height(), view->height() / 4) << "the first paint is the line, not the window";
    const int pageHeight = view->HorizontalBar() ? view->HorizontalBar()->geometry().top() : view->height();
    EXPECT_TRUE(std::any_of(paints.rects.begin() + 1, paints.rects.end(), [pageHeight](const QRect& r) {
        return r.top() <= 0 && r.bottom() >= pageHeight - 2;
    })) << "the whole window follows";
    const QImage afterKey = view->ScreenDevice()->Image()->copy();
    view->Redraw();
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    EXPECT_EQ(view->ScreenDevice()->Image()->copy(), afterKey) << "nothing is left unpainted";
}

TEST_F(DocumentWindows, TheLastSessionOpensAWindowWithItsCaretWhereTheUserLeftIt)
{
    const std::string kept = Copy("latex/golden/structure.tex");
    chmod(kept.c_str(), 0444);
    ASSERT_TRUE(Start({kept}));
    app_->Settings()->WriteInt(1270, 1271, 1, 2);  // record the session
    LumenwriteView* view = app_->ActiveView();
    ASSERT_NE(view, nullptr);
    const TextString start = view->Controller()->Caret().WriteLocation();
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_Left);
    const TextString left = view->Controller()->Caret().WriteLocation();
    ASSERT_NE(left.str(), start.str());
    app_->MainFrame()->close();
    app_.reset();

    ASSERT_TRUE(Start({}));
    ASSERT_NE(app_->ActiveView(), nullptr);
    EXPECT_EQ(app_->ActiveView()->Controller()->Caret().WriteLocation().str(), left.str());
    app_->MainFrame()->close();
    app_.reset();

    // A place the file no longer has (it was changed outside) leaves the
    // caret at the start of the document.
    const std::string hive = app_test::ReadFile(UserHive());
    std::string damaged = hive;
    const std::string stored = TextToHex(left).str();
    const std::size_t at = damaged.find(stored);
    ASSERT_NE(at, std::string::npos) << hive;
    damaged.replace(at, stored.size(), TextToHex(TextString("0x0004NONE;1;2;3")).str());
    app_test::WriteFile(UserHive(), damaged);
    ASSERT_TRUE(Start({}));
    ASSERT_NE(app_->ActiveView(), nullptr);
    EXPECT_EQ(app_->ActiveView()->Controller()->Caret().WriteLocation().str(), start.str());
}

}  // namespace

namespace {

using app_test::DocumentWindows;

TEST_F(DocumentWindows, AChildDocumentIsTitledWithItsParentsNames)
{
    app_test::WriteFile(documents_ + "/book.tex", "\\documentclass{book}\n\\begin{document}\n\\input{chapter}\n\\end{document}\n");
    const std::string child = documents_ + "/chapter.tex";
    app_test::WriteFile(child, "%WYRDATA{LaTeXparent=0,0,book.tex}\n\n\\chapter{One}\n\nWords of the chapter.\n");
    ASSERT_TRUE(Start({child}));
    ASSERT_EQ(app_->Documents().size(), 1u) << (shown_.empty() ? "" : shown_.front());
    LumenwriteDoc* document = app_->Documents().front();
    EXPECT_NE(document->GetDocumentFlags() & LumenwriteDoc::kFlagLatexParent, 0u);
    EXPECT_EQ(document->Title().str(), "book,chapter.tex");
    EXPECT_EQ(app_->MainFrame()->MDIClient()->activeSubWindow()->windowTitle().toStdString(), "book,chapter.tex");
    // The request layer finds the top parent through the application.
    FileSpec parent;
    ASSERT_TRUE(app_->ReadParentSpec(FileSpec(TextString(child.c_str())), parent));
    EXPECT_EQ(std::string(NativePath(parent).c_str()), documents_ + "/book.tex");
    EXPECT_FALSE(app_->ReadParentSpec(FileSpec(TextString((documents_ + "/book.tex").c_str())), parent));
}

}  // namespace

namespace {

using app_test::DocumentWindows;

TEST_F(DocumentWindows, ALinkOpensItsFileBesideTheReferringDocumentAndJumpsToItsTarget)
{
    const std::string main = Copy("latex/golden/structure.tex", "main.tex");
    app_test::WriteFile(documents_ + "/chapter.tex", "\\documentclass{article}\n\\begin{document}\n\nFirst words.\n\nSecond words.\n\n"
                                                     "\\section{Two}\\label{sec:two}\n\nThird words.\n\\end{document}\n");
    ASSERT_TRUE(Start({main}));
    LumenwriteView* from = app_->ActiveView();
    ASSERT_NE(from, nullptr);
    LumenwriteDoc* chapter = app_->OpenLinkTarget(from, "chapter.tex#sec:two", 61);
    ASSERT_NE(chapter, nullptr) << (shown_.empty() ? "" : shown_.front());
    EXPECT_EQ(std::string(chapter->GetPathName().c_str()), documents_ + "/chapter.tex");
    LumenwriteView* view = chapter->FirstEditView();
    ASSERT_NE(view, nullptr);
    const PartContext* start = view->Controller()->Caret().Part();
    app_test::Qt().processEvents();  // the queued jump runs
    EXPECT_NE(view->Controller()->Caret().Part(), start) << "the caret went to the target's paragraph";

    // A link to a file that is not there opens nothing and says so.
    shown_.clear();
    EXPECT_EQ(app_->OpenLinkTarget(from, documents_ + "/absent.tex#x", 61), nullptr);
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_NE(shown_.front().find("absent.tex"), std::string::npos) << shown_.front();
    EXPECT_EQ(app_->Documents().size(), 2u);
}

}  // namespace

namespace {

using app_test::DocumentWindows;

TEST_F(DocumentWindows, TheEmergencyExitSavesAModifiedDocumentBesideItsFileAndLeavesTheFile)
{
    const std::string path = Copy("latex/golden/structure.tex");
    const std::string before = app_test::ReadFile(path);
    ASSERT_TRUE(Start({path}));
    ASSERT_TRUE(Type(*app_->ActiveView(), u"Wombat"));
    app_->EmergencySave();
    EXPECT_EQ(app_test::ReadFile(path), before);
    const std::string dump = documents_ + "/structure.dmp";
    ASSERT_TRUE(fs::exists(dump));
    EXPECT_NE(app_test::ReadFile(dump).find("Wombat"), std::string::npos);
}

}  // namespace

namespace {

using app_test::DocumentWindows;

TEST_F(DocumentWindows, OpeningAnOpenFileAgainBringsItForwardAndAModifiedOneIsOfferedForReopening)
{
    const std::string path = Copy("latex/golden/structure.tex");
    ASSERT_TRUE(Start({path}));
    LumenwriteDoc* document = app_->Documents().front();
    // Unchanged: the same document, nothing asked.
    dialogAnswers_ = {path};
    app_->MainFrame()->OnCommand(viewcmd::kFileOpen);
    EXPECT_EQ(app_->Documents().size(), 1u);
    EXPECT_TRUE(shown_.empty());
    // Changed: No keeps the changes, Yes opens the file from disk again.
    ASSERT_TRUE(Type(*app_->ActiveView(), u"Tapir"));
    dialogAnswers_ = {path};
    answers_ = {afx::IDNO};
    app_->MainFrame()->OnCommand(viewcmd::kFileOpen);
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_NE(shown_.front().find("is open and has been changed"), std::string::npos) << shown_.front();
    ASSERT_EQ(app_->Documents().size(), 1u);
    EXPECT_EQ(app_->Documents().front(), document);
    EXPECT_TRUE(document->IsModified());
    dialogAnswers_ = {path};
    answers_ = {afx::IDYES};
    app_->MainFrame()->OnCommand(viewcmd::kFileOpen);
    ASSERT_EQ(app_->Documents().size(), 1u);
    EXPECT_FALSE(app_->Documents().front()->IsModified());
    EXPECT_EQ(app_->MainFrame()->MDIClient()->subWindowList().size(), 1);
}

}  // namespace

namespace {

using app_test::DocumentWindows;

TEST_F(DocumentWindows, ARecentFileOpensAgainSaveAllSavesAndCloseAllAsksForEachDocument)
{
    const std::string path = Copy("latex/golden/structure.tex");
    const std::string other = Copy("latex/golden/math.tex");
    ASSERT_TRUE(Start({path, other}));
    ASSERT_EQ(app_->Documents().size(), 2u);
    ASSERT_TRUE(Type(*app_->ActiveView(), u"Lynx"));
    // Save All saves the changed document without asking.
    QAction* saveAll = app_->MainFrame()->CommandAction(0x196A);
    app_->MainFrame()->OnUpdateCommand(0x196A, saveAll);
    EXPECT_TRUE(saveAll->isEnabled());
    ASSERT_TRUE(app_->MainFrame()->OnCommand(0x196A));
    EXPECT_TRUE(shown_.empty());
    EXPECT_NE(app_test::ReadFile(other).find("Lynx"), std::string::npos);
    app_->MainFrame()->OnUpdateCommand(0x196A, saveAll);
    EXPECT_FALSE(saveAll->isEnabled());
    ASSERT_TRUE(Type(*app_->ActiveView(), u"Lynx"));
    // Close All: the changed document asks; Cancel stops the command.
    answers_ = {afx::IDCANCEL};
    ASSERT_TRUE(app_->MainFrame()->OnCommand(0x19E6));
    EXPECT_EQ(shown_.size(), 1u);
    EXPECT_FALSE(app_->Documents().empty());
    answers_ = {afx::IDNO};
    ASSERT_TRUE(app_->MainFrame()->OnCommand(0x19E6));
    EXPECT_TRUE(app_->Documents().empty());
    // The newest recent file is the one opened last.
    ASSERT_TRUE(app_->MainFrame()->OnCommand(0xE110));
    ASSERT_EQ(app_->Documents().size(), 1u);
    EXPECT_EQ(std::string(app_->Documents().front()->GetPathName().c_str()), other);
}

}  // namespace

namespace {

using app_test::DocumentWindows;

TEST_F(DocumentWindows, BackAndForwardReturnToTheDocumentsTheLinkHistoryRecorded)
{
    const std::string first = Copy("latex/golden/structure.tex");
    const std::string second = Copy("latex/golden/math.tex");
    ASSERT_TRUE(Start({first}));
    LumenwriteDoc* a = app_->Documents().front();
    LumenwriteDoc* b = app_->OpenLinkTarget(app_->ActiveView(), "math.tex", 61);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(app_->ActiveDocument(), b);
    CMainFrame* frame = app_->MainFrame();
    QAction* back = frame->CommandAction(0x19B1);
    QAction* forward = frame->CommandAction(0x19B2);
    frame->OnUpdateCommand(0x19B1, back);
    frame->OnUpdateCommand(0x19B2, forward);
    EXPECT_TRUE(back->isEnabled());
    EXPECT_FALSE(forward->isEnabled());

    ASSERT_TRUE(frame->OnCommand(0x19B1));
    EXPECT_EQ(app_->ActiveDocument(), a);
    frame->OnUpdateCommand(0x19B1, back);
    frame->OnUpdateCommand(0x19B2, forward);
    EXPECT_FALSE(back->isEnabled()) << "the oldest place";
    EXPECT_TRUE(forward->isEnabled());
    ASSERT_TRUE(frame->OnCommand(0x19B1));  // nothing further back
    EXPECT_EQ(app_->ActiveDocument(), a);

    ASSERT_TRUE(frame->OnCommand(0x19B2));
    EXPECT_EQ(app_->ActiveDocument(), b);
    EXPECT_EQ(app_->Documents().size(), 2u) << "visits find the open documents";
    EXPECT_TRUE(shown_.empty()) << shown_.front();
}

}  // namespace

namespace {

using app_test::DocumentWindows;

TEST_F(DocumentWindows, ExportWritesAnotherFileAndLeavesTheDocumentAsItWas)
{
    const std::string path = Copy("latex/golden/structure.tex");
    const std::string before = app_test::ReadFile(path);
    ASSERT_TRUE(Start({path}));
    LumenwriteDoc* document = app_->Documents().front();
    ASSERT_TRUE(Type(*app_->ActiveView(), u"Zorilla"));
    const std::string target = documents_ + "/exported.tex";
    dialogAnswers_ = {target};
    ASSERT_TRUE(app_->MainFrame()->OnCommand(0x196B));
    EXPECT_TRUE(shown_.empty()) << shown_.front();
    EXPECT_NE(app_test::ReadFile(target).find("Zorilla"), std::string::npos);
    EXPECT_EQ(app_test::ReadFile(path), before);
    EXPECT_EQ(std::string(document->GetPathName().c_str()), path);
    EXPECT_TRUE(document->IsModified());
    // A cancelled dialog writes nothing.
    dialogAnswers_ = {""};
    ASSERT_TRUE(app_->MainFrame()->OnCommand(0x196B));
    app_.reset();
    EXPECT_NO_FATAL_FAILURE(ExpectOnlyDocumentFiles({"structure.tex", "exported.tex"}));
    EXPECT_TRUE(fs::is_empty(temp_)) << "the copy's store is gone";
}

}  // namespace

namespace {

using app_test::DocumentWindows;

TEST_F(DocumentWindows, ReferencesAreClassifiedAndTheLinkCommandsFollowTheDocumentsLinks)
{
    const std::string path = Copy("latex/golden/floats.tex");
    Copy("latex/golden/structure.tex", "next.tex");
    ASSERT_TRUE(Start({path}));
    LumenwriteDoc* document = app_->Documents().front();
    struct Case {
        const char* reference;
        bool targetOnly;
        int answer;
    } cases[] = {
        {"", false, 0},
        {"#fig:one", false, 1},
        {"fig:one", false, 1},
        {"#missing", true, 3},
        {"floats.tex", false, 4},
        {"floats.tex#fig:one", false, 1},
        {"floats.tex#zz", false, 3},
        {"next.tex#fig:one", false, 2},
        {"../floats.tex#fig:one", false, 2},
        {"missing", false, 2},
    };
    for (const Case& c : cases) EXPECT_EQ(document->ClassifyReference(TextString(c.reference), c.targetOnly), c.answer) << c.reference;
    // The entries under a key: its name and kind bits each.
    struct KeyCase {
        const char* key;
        int count;
    } keyCases[] = {{"fig:one", 1}, {"sec:here", 1}, {"fig:on", 0}, {"", 0}};
    for (const KeyCase& c : keyCases) {
        ByteBuffer list;
        EXPECT_EQ(document->ListKeys(list, TextString(c.key)), c.count) << c.key;
        if (c.count > 0) { EXPECT_EQ(std::string(list.GetData()), c.key); }
    }

    // Links of relations "next" and "Previous": their two commands only.
    DocumentProperties* properties = document->GetDocumentProperties();
    const std::string links = "<LINK REL=\"next\" HREF=\"next.tex\">\n<LINK REL=\"Previous index\" HREF=\"none.tex\">\n";
    properties->SetSlot(33, DocumentLink::ParseList(links.data(), static_cast<int>(links.size())).release(), 0,
                        DocumentProperties::kKindLinks, false);
    std::vector<unsigned> enabled;
    for (unsigned id = 0x1A33; id <= 0x1A4A; ++id)
        if (document->IsCommandEnabled(id)) enabled.push_back(id);
    EXPECT_EQ(enabled, (std::vector<unsigned>{0x1A34, 0x1A38, 0x1A39}));
    ASSERT_TRUE(app_->MainFrame()->OnCommand(0x1A38));
    ASSERT_EQ(app_->Documents().size(), 2u);
    EXPECT_EQ(std::string(app_->ActiveDocument()->GetPathName().c_str()), documents_ + "/next.tex");
}

}  // namespace

namespace {

using app_test::DocumentWindows;

TEST_F(DocumentWindows, TheTypesettingCommandsGoToTheirLayerAndFollowTheDocumentsState)
{
    const std::string path = Copy("latex/golden/structure.tex");
    ASSERT_TRUE(Start({path}));
    LumenwriteDoc* document = app_->Documents().front();
    // Without the typesetting layer none can be chosen.
    LumenwriteDoc::SetTypesetHook(nullptr);
    EXPECT_FALSE(document->IsCommandEnabled(0x19D3));
    std::vector<unsigned> ran;
    LumenwriteDoc::SetTypesetHook([&ran](LumenwriteDoc&, unsigned command, bool run) {
        if (run) ran.push_back(command);
        return true;
    });
    EXPECT_TRUE(document->IsCommandEnabled(0x19D3)) << "compile";
    EXPECT_TRUE(document->IsCommandEnabled(0x19D5)) << "a saved document's results";
    ASSERT_TRUE(Type(*app_->ActiveView(), u"Kudu"));
    EXPECT_TRUE(document->IsCommandEnabled(0x19D3));
    EXPECT_FALSE(document->IsCommandEnabled(0x19D5)) << "unsaved changes";
    ASSERT_TRUE(app_->MainFrame()->OnCommand(0x19D3));
    ASSERT_TRUE(app_->MainFrame()->OnCommand(0x19D5));  // disabled: not run
    EXPECT_EQ(ran, (std::vector<unsigned>{0x19D3}));
    LumenwriteDoc::SetTypesetHook(nullptr);
}

}  // namespace
