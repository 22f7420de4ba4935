// The program's own commands on the running program: File > Open of
// several files, Open Location, Import LaTeX, saving the settings to a file
// and loading them from one, the document manager and the outside programs,
// the help documents and the help index, and the requests that launch a
// program and end the editor.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QTest>

#include <deque>
#include <functional>
#include <set>

#include <chrono>
#include <filesystem>
#include <thread>

#include "DocumentCommands.h"
#include "DocumentWindowFixture.h"
#include "EngineRequest.h"
#include "HelpDialogs.h"
#include "ViewDialogs.h"
#include "MainFrame.h"
#include "settings/IniDbase.h"
#include "settings/IniKey.h"
#include "settings/RegistryStore.h"

namespace fs = std::filesystem;

namespace {

// Settings written by these tests go to the user hive, and reads use the lookup that tries the
// user hive first, so a test reads back what it has just written.
constexpr int kRead = RegistryStore::kHiveUserThenMachine, kWrite = RegistryStore::kHiveUser;

// Adds two hooks to the document window fixture: one answers modal dialogs, the other the settings
// file dialog. The tests load `dialogAnswers_` with file choices and `answers_` with replies to
// message boxes before a command runs, and afterwards read the messages it showed from `shown_`.
class ToolCommands : public app_test::DocumentWindows {
protected:
    void TearDown() override
    {
        // The settings hook holds a lambda that captured `this`, so it must be gone before the
        // fixture object is. Both hooks are cleared even when a test has stopped early at a failed
        // ASSERT.
        SettingsFileDialogHook() = nullptr;
        SetViewModalHook(nullptr);
        DocumentWindows::TearDown();
    }
    // Runs the command with fill answering the dialog it opens; the number
    // of dialogs it opened.
    int RunWith(unsigned command, std::function<void(QDialog&)> fill)
    {
        int opened = 0;
        // The hook stands in for running the dialog modally. `fill` has to call accept() or
        // reject() itself, since result() is what goes back to the command as the outcome.
        SetViewModalHook([&](QDialog& dialog) {
            ++opened;
            fill(dialog);
            return dialog.result();
        });
        // EXPECT lets the run go on after a failure, so the hook is still removed below. That
        // matters because it refers to the locals `opened` and `fill`, which end with this call.
        EXPECT_TRUE(app_->MainFrame()->OnCommand(command)) << command;
        SetViewModalHook(nullptr);
        return opened;
    }
    // Being a set, the result ignores the order of opening, and two documents with the same path
    // count once.
    std::set<std::string> OpenPaths()
    {
        std::set<std::string> opened;
        for (LumenwriteDoc* document : app_->Documents()) opened.insert(document->GetPathName().c_str());
        return opened;
    }
    // An executable script of this body; its path.
    std::string Script(const std::string& name, const std::string& body)
    {
        // A second script of the same name replaces the first, so a caller that reuses a name must
        // wait until the earlier script has run.
        const std::string path = root_ + "/" + name;
        app_test::WriteFile(path, "#!/bin/sh\n" + body);
        // The program under test launches this file directly, which needs the execute permission
        // that a newly written file does not have.
        fs::permissions(path, fs::perms::owner_all);
        return path;
    }
    static bool WaitFor(const std::string& path)
    {
        // Polls up to 100 times at 50 ms, about five seconds, because a started program runs in
        // its own time. The file is looked for once more after the loop, so the result is its
        // state at the end.
        for (int i = 0; i < 100 && !fs::exists(path); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return fs::exists(path);
    }
    // Answers the settings file dialog with path; counts the times it was
    // asked.
    void AnswerSettingsFile(const std::string& path)
    {
        // The bool argument is ignored, so saving and loading get the same path. The path is
        // captured by value and stays the answer until the next call or TearDown.
        SettingsFileDialogHook() = [this, path](bool) {
            ++asked_;
            return path;
        };
    }
    // Drops the result of GetString, so a caller can compare the text but does not learn whether
    // the setting was found.
    std::string Setting(int section, int key)
    {
        TextString text;
        app_->Settings()->GetString(section, key, text, kRead);
        return text.c_str();
    }
    // Counts over all calls of AnswerSettingsFile and is not reset by them; a test that checks it
    // sets it to zero first.
    int asked_ = 0;
};

TEST_F(ToolCommands, OpenTakesEveryChosenFile)
{
    ASSERT_TRUE(Start({}));
    const std::string a = WriteDocument("a.tex", "First.\n"), b = WriteDocument("b.tex", "Second.\n"),
                      c = WriteDocument("c.tex", "Third.\n");
    // One answer carrying three paths parted by newlines, as a dialog with several files chosen
    // returns them; three separate entries would be answers to three dialogs.
    dialogAnswers_ = {a + "\n" + b + "\n" + c};
    ASSERT_TRUE(app_->MainFrame()->OnCommand(viewcmd::kFileOpen));
    std::set<std::string> opened;
    for (LumenwriteDoc* document : app_->Documents()) opened.insert(document->GetPathName().c_str());
    // Comparing whole sets also proves that no document besides the three is open.
    EXPECT_EQ(opened, (std::set<std::string>{a, b, c}));
}

TEST_F(ToolCommands, SettingsSavedToAFileAreLoadedBackAndLoadingEndsTheProgram)
{
    ASSERT_TRUE(Start({}));
    const std::string file = root_ + "/saved.reg";
    // An unusual text, so that finding it in the saved file can only come from this setting.
    app_->Settings()->WriteString(1317, 1318, TextString("a-manager-of-our-own"), kWrite);
    AnswerSettingsFile(file);
    ASSERT_TRUE(app_->MainFrame()->OnCommand(viewcmd::kSaveSettings));
    ASSERT_TRUE(fs::exists(file));
    EXPECT_NE(app_test::ReadFile(file).find("a-manager-of-our-own"), std::string::npos);

    // Changed after the save; the load brings the saved value back and
    // closes the program after saying so.
    app_->Settings()->WriteString(1317, 1318, TextString("another"), kWrite);
    // A QPointer becomes null when its widget is deleted, so the check at the end works whether
    // closing hides the frame or destroys it.
    const QPointer<QWidget> frame = app_->MainFrame();
    // The frame must be visible beforehand, or the final check for an invisible frame would pass
    // without anything having closed.
    frame->show();
    ASSERT_TRUE(app_->MainFrame()->OnCommand(viewcmd::kLoadSettings));
    // The list was not cleared after the save, so a count of one also shows that saving gave no
    // message.
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_NE(shown_[0].find("closes"), std::string::npos) << shown_[0];
    // Read before the events are processed, while the application and its settings are still there
    // to ask.
    EXPECT_EQ(Setting(1317, 1318), "a-manager-of-our-own");
    // Lets a close that is waiting in the event queue take place.
    QApplication::processEvents();
    EXPECT_TRUE(!frame || !frame->isVisible()) << "the program ended";
}

TEST_F(ToolCommands, LoadingSettingsRefusesWhatCannotBeLoadedAndChangesNothing)
{
    const std::string path = WriteDocument("open.tex", "Words.\n");
    ASSERT_TRUE(Start({path}));
    const std::string good = root_ + "/good.reg";
    AnswerSettingsFile(good);
    ASSERT_TRUE(app_->MainFrame()->OnCommand(viewcmd::kSaveSettings));
    const std::string saved = app_test::ReadFile(good);
    // Writes a copy of the good file with every `from` replaced and returns its path. The search
    // resumes behind the inserted text, so a `to` that contains `from` is not replaced again.
    // `from` must not be empty: an empty text is found at every position and the loop would not
    // end. If `from` does not occur, the copy equals the good file.
    const auto writeVariant = [&](const std::string& name, const std::string& from, const std::string& to) {
        std::string text = saved;
        for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
        app_test::WriteFile(root_ + "/" + name, text);
        return root_ + "/" + name;
    };
    // Written after the save, so the saved text does not carry this value. It is the mark that
    // each refused load must leave in place.
    app_->Settings()->WriteString(1317, 1318, TextString("kept"), kWrite);

    // A document with unsaved changes: refused before any dialog.
    ASSERT_TRUE(Type(*app_->ActiveView(), u"x"));
    shown_.clear();
    asked_ = 0;
    ASSERT_TRUE(app_->MainFrame()->OnCommand(viewcmd::kLoadSettings));
    // Zero shows that the refusal came before a file was asked for, not after one was chosen.
    EXPECT_EQ(asked_, 0);
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_NE(shown_[0].find("unsaved"), std::string::npos) << shown_[0];
    // Clearing the flag lets the document close without its changes standing in the way, and the
    // cases below then get past the check for unsaved work to the file itself.
    app_->ActiveDocument()->SetModifiedFlag(false);
    app_->ActiveDocument()->OnCloseDocument();

    // Each file fails for one reason. The first two are well formed and raise a question, answered
    // No; the last two have no answer queued. For bad.reg the replaced text is the whole saved
    // file, so one match at position 0 turns all of it into the broken notes.
    const struct {
        const char* name;
        std::string file;
        std::deque<int> answers;
        const char* said;  // a word of the message
    } cases[] = {
        {"another product, No", writeVariant("other.reg", "\\Lumenwrite\\", "\\Otherwrite\\"), {afx::IDNO}, "another program"},
        {"an older version, No", writeVariant("older.reg", "\\5.50", "\\4.00"), {afx::IDNO}, "older version"},
        {"not a settings file", writeVariant("bad.reg", saved, "Some notes.\n[HKEY_BROKEN\n\"x\"=\n"), {}, "cannot be used"},
        {"no such file", root_ + "/missing.reg", {}, "cannot be used"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        shown_.clear();
        answers_ = c.answers;
        AnswerSettingsFile(c.file);
        ASSERT_TRUE(app_->MainFrame()->OnCommand(viewcmd::kLoadSettings));
        // At least one message is required and only the first is compared, so further messages
        // after it do not fail the case.
        ASSERT_GE(shown_.size(), 1u);
        EXPECT_NE(shown_[0].find(c.said), std::string::npos) << shown_[0];
        EXPECT_EQ(Setting(1317, 1318), "kept");
        EXPECT_TRUE(app_->MainFrame()->isVisible() || !app_->MainFrame()->isHidden()) << "the program goes on";
    }
}

TEST_F(ToolCommands, TheDocumentManagerIsStartedAndLeftToRun)
{
    ASSERT_TRUE(Start({}));
    // The script's only effect is to create this file, which makes its existence the proof that
    // the manager really ran. The quotes in the script keep a path with spaces in one piece.
    const std::string marker = root_ + "/manager-ran";
    const std::string script = root_ + "/manager.sh";
    app_test::WriteFile(script, "#!/bin/sh\ntouch '" + marker + "'\n");
    fs::permissions(script, fs::perms::owner_all);
    app_->Settings()->WriteString(1317, 1318, TextString(script.c_str()), kWrite);
    ASSERT_TRUE(app_->MainFrame()->OnCommand(viewcmd::kDocumentManager));
    for (int i = 0; i < 100 && !fs::exists(marker); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(fs::exists(marker));

    // None set up: said.
    app_->Settings()->WriteString(1317, 1318, TextString(), kWrite);
    shown_.clear();
    ASSERT_TRUE(app_->MainFrame()->OnCommand(viewcmd::kDocumentManager));
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_NE(shown_[0].find("document manager"), std::string::npos) << shown_[0];
}

TEST_F(ToolCommands, OpenLocationOpensTheTypedLocationAndKeepsTheRecentOnesFirst)
{
    ASSERT_TRUE(Start({}));
    const std::string a = WriteDocument("a.tex", "First.\n"), b = WriteDocument("b.tex", "Second.\n");
    IniDbase& settings = *app_->Settings();
    // Stores the list as numbered instances of one key, counting from 1. The old instances go
    // first, because a shorter list would otherwise leave the end of a longer one behind: the
    // second case ends with three entries and the third writes two, so /y.tex would still be read
    // as number 3.
    const auto store = [&](const std::vector<std::string>& locations) {
        settings.DeleteInstances(IniKey(1284, 0), IniKey(1284, 1285));
        for (std::size_t i = 0; i < locations.size(); ++i) {
            IniKey key(1284, 1285);
            key.SetPart(IniKey::kKey, nullptr, static_cast<int>(i) + 1);
            settings.WriteKey(key, TextString(locations[i].c_str()), kWrite);
        }
    };
    // Reads up to number 20, beyond both the ten that are kept and the twelve that are stored, so
    // entries left over at 11 or 12 would show up in the comparison. Missing numbers are skipped,
    // not reported as gaps.
    const auto stored = [&] {
        std::vector<std::string> out;
        for (int i = 1; i <= 20; ++i) {
            IniKey key(1284, 1285);
            key.SetPart(IniKey::kKey, nullptr, i);
            TextString text;
            if (settings.ReadValue(key, text, kRead)) out.emplace_back(text.c_str());
        }
        return out;
    };
    std::vector<std::string> twelve;
    for (int i = 1; i <= 12; ++i) twelve.push_back("/old/" + std::to_string(i) + ".tex");
    // `listed` is what the box offers before the choice and `after` what is stored once it is
    // confirmed. The first case types the path with blanks around it and expects it stored and
    // opened without them. In the last, the new path plus the first nine old ones, /old/1.tex to
    // /old/9.tex, make the ten that are kept.
    const struct {
        const char* name;
        std::vector<std::string> before;
        std::string typed;  // empty: the first item is chosen as it is
        std::vector<std::string> listed, after;
        std::string opened;
    } cases[] = {
        {"a new location goes on top", {"/x.tex", "/y.tex"}, "  " + a + " ", {"/x.tex", "/y.tex"}, {a, "/x.tex", "/y.tex"}, a},
        {"one typed before moves to the top", {"/x.tex", "/y.tex", b}, b, {"/x.tex", "/y.tex", b}, {b, "/x.tex", "/y.tex"}, b},
        {"the top one chosen writes nothing", {b, "/x.tex"}, "", {b, "/x.tex"}, {b, "/x.tex"}, b},
        {"more than the limit: ten listed, ten kept", twelve, a, std::vector<std::string>(twelve.begin(), twelve.begin() + 10),
         [&] {
             std::vector<std::string> kept{a};
             kept.insert(kept.end(), twelve.begin(), twelve.begin() + 9);
             return kept;
         }(),
         a},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Closing what the previous case opened lets the check of the open paths demand exactly
        // one document.
        for (LumenwriteDoc* document : app_->Documents()) document->OnCloseDocument();
        store(c.before);
        std::vector<std::string> listed;
        EXPECT_EQ(RunWith(viewcmd::kOpenLocation,
                          [&](QDialog& dialog) {
                              // A cast to a reference throws when the command opens another kind
                              // of dialog, so the test fails instead of going on with the wrong
                              // one.
                              auto& location = dynamic_cast<COpenLocationDlg&>(dialog);
                              for (int i = 0; i < location.Combo()->count(); ++i)
                                  listed.push_back(location.Combo()->itemText(i).toStdString());
                              // When nothing is typed the box is left alone, and accepting must
                              // then open the item it shows at the start, the first of the list.
                              if (!c.typed.empty()) location.Combo()->setEditText(QString::fromStdString(c.typed));
                              EXPECT_TRUE(location.OkButton()->isEnabled());
                              location.accept();
                          }),
                  1);
        EXPECT_EQ(listed, c.listed);
        EXPECT_EQ(stored(), c.after);
        EXPECT_EQ(OpenPaths(), std::set<std::string>{c.opened});
    }
    // Cancel opens nothing; an emptied box cannot be confirmed.
    for (LumenwriteDoc* document : app_->Documents()) document->OnCloseDocument();
    RunWith(viewcmd::kOpenLocation, [](QDialog& dialog) {
        auto& location = dynamic_cast<COpenLocationDlg&>(dialog);
        location.Combo()->setEditText(QString());
        EXPECT_FALSE(location.OkButton()->isEnabled());
        location.reject();
    });
    EXPECT_TRUE(app_->Documents().empty());
}

TEST_F(ToolCommands, ImportLatexConvertsBesideTheFileAndOpensTheResult)
{
    ASSERT_TRUE(Start({}));
    const std::string log = root_ + "/converter.log";
    // The converter gets its option, the file and the target as words of
    // their own, and writes the target.
    const std::string converter = Script("convert.sh", "for w in \"$@\"; do echo \"[$w]\" >> '" + log + "'; done\ncp \"$3\" \"$4\"\n");
    app_->Settings()->WriteString(1329, 1330, TextString(converter.c_str()), kWrite);
    // This value reaches the converter joined to its option letter, as the single word -iutf8 in
    // the log.
    app_->Settings()->WriteString(1329, 1332, TextString("utf8"), kWrite);
    fs::create_directories(documents_ + "/with space");
    const std::string paper = documents_ + "/with space/paper.tex";
    app_test::WriteFile(paper, "\\documentclass{article}\n\\begin{document}\nImported words.\n\\end{document}\n");
    // The same file is imported twice. The first target, paper-tmp0.tex, still exists in the
    // second round, so the name must move on to paper-tmp1.tex and not overwrite it.
    for (int n : {0, 1}) {
        dialogAnswers_ = {paper};
        ASSERT_TRUE(app_->MainFrame()->OnCommand(viewcmd::kImportLatex));
        const std::string target = documents_ + "/with space/paper-tmp" + std::to_string(n) + ".tex";
        EXPECT_TRUE(fs::exists(target)) << target;
        EXPECT_EQ(OpenPaths().count(target), 1u) << target;
    }
    // The script appends, so the log holds both runs: four words each, eight lines in all,
    // differing only in the target.
    EXPECT_EQ(app_test::ReadFile(log), "[-iutf8]\n[-fltxportlwx.tex]\n[" + paper + "]\n[" + documents_ +
                                           "/with space/paper-tmp0.tex]\n[-iutf8]\n[-fltxportlwx.tex]\n[" + paper + "]\n[" + documents_ +
                                           "/with space/paper-tmp1.tex]\n");

    // What cannot be imported is said, and nothing is opened.
    // (A file of the process file system: its folder takes no file even
    // from the superuser.)
    const std::string locked = "/proc/version";
    // Apart from its one obstacle each case is set up to work: the folder case has the good
    // converter, the others the good paper. nothing.sh exits with 0, so its refusal has to come
    // from the missing target and not from the exit code.
    const struct {
        const char* name;
        std::string file, converter;
        const char* said;
    } cases[] = {
        {"a folder that takes no files", locked, converter, "does not accept new files"},
        {"no converter set up", paper, "", "No converter"},
        {"a converter that writes nothing", paper, Script("nothing.sh", "exit 0\n"), "cannot be found"},
        {"a converter that does not exist", paper, root_ + "/missing-converter", "cannot be started"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (LumenwriteDoc* document : app_->Documents()) document->OnCloseDocument();
        app_->Settings()->WriteString(1329, 1330, TextString(c.converter.c_str()), kWrite);
        shown_.clear();
        dialogAnswers_ = {c.file};
        ASSERT_TRUE(app_->MainFrame()->OnCommand(viewcmd::kImportLatex));
        ASSERT_FALSE(shown_.empty());
        EXPECT_NE(shown_[0].find(c.said), std::string::npos) << shown_[0];
        EXPECT_TRUE(app_->Documents().empty());
    }
}

TEST_F(ToolCommands, TheOutsideProgramsAndHelpDocumentsOpenFromTheirCommands)
{
    ASSERT_TRUE(Start({}));
    IniDbase& settings = *app_->Settings();
    // The outside programs: started, not waited for.
    for (const auto& [command, section] : {std::pair<unsigned, int>{0x19B9, 1309}, {0x19BA, 1333}}) {
        SCOPED_TRACE(command);
        const std::string marker = root_ + "/ran-" + std::to_string(section);
        settings.WriteString(section, section + 1, TextString(Script("p.sh", "touch '" + marker + "'\n").c_str()), kWrite);
        ASSERT_TRUE(app_->MainFrame()->OnCommand(command));
        // The wait also keeps the rounds apart, since the next one writes its own p.sh over this
        // script.
        EXPECT_TRUE(WaitFor(marker));
    }
    // The help documents, each from its setting.
    for (const auto& [command, key] : {std::pair<unsigned, int>{0xE142, 653}, {0x19E8, 652}, {0x19ED, 654}, {0x19EF, 656}}) {
        SCOPED_TRACE(command);
        for (LumenwriteDoc* document : app_->Documents()) document->OnCloseDocument();
        const std::string help = WriteDocument("help" + std::to_string(key) + ".tex", "Help.\n");
        settings.WriteString(650, key, TextString(help.c_str()), kWrite);
        ASSERT_TRUE(app_->MainFrame()->OnCommand(command));
        EXPECT_EQ(OpenPaths(), std::set<std::string>{help});
    }
    // Commands that cannot do their work say why.
    settings.WriteString(1309, 1310, TextString(), kWrite);
    const struct {
        unsigned command;
        const char* said;
    } refusals[] = {
        {0x19B9, "No program is set up"},
        {0x19EE, "No outside document"},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.command);
        shown_.clear();
        ASSERT_TRUE(app_->MainFrame()->OnCommand(r.command));
        ASSERT_EQ(shown_.size(), 1u);
        EXPECT_NE(shown_[0].find(r.said), std::string::npos) << shown_[0];
    }
}

TEST_F(ToolCommands, TheHelpIndexReadsKeywordsWithTheirTopics)
{
    const std::string path = root_ + "/index.dat";
    // A line at the margin is a keyword and the indented lines below it are its topics. The title
    // ends at the comma before the percent sign, so "Matrices, arrays and tables" keeps its own
    // comma.
    app_test::WriteFile(path, "matrix\n Matrices, arrays and tables,%guide.tex#m\n no target here\nMap\n"
                              " Maps,%maps.tex\nmatrix\n Matrix dialog,%dialogs.tex\nalone\n");
    HelpIndex index;
    // The callback returns its text unchanged, so the index can be compared with the words of the
    // file as they stand.
    ASSERT_TRUE(LoadHelpIndex(
        path, [](const std::string& text, int) { return text; }, index));
    // The two "matrix" blocks join into one entry with their topics in file order, the topic line
    // without a target is dropped, and "alone" stays with an empty list. Targets keep their
    // leading percent sign.
    const HelpIndex expected{
        {"Map", {{"Maps", "%maps.tex"}}},
        {"alone", {}},
        {"matrix", {{"Matrices, arrays and tables", "%guide.tex#m"}, {"Matrix dialog", "%dialogs.tex"}}},
    };
    EXPECT_EQ(index, expected);
    // Only the result is checked here, not what the failed load leaves in the index.
    EXPECT_FALSE(LoadHelpIndex(
        root_ + "/missing.dat", [](const std::string& text, int) { return text; }, index));
}

TEST_F(ToolCommands, HelpSearchOpensTheChosenTopicAndRemembersItsKeyword)
{
    const std::string path = WriteDocument("work.tex", "Matrix words.\n");
    ASSERT_TRUE(Start({path}));
    IniDbase& settings = *app_->Settings();
    const std::string folder = root_ + "/help";
    fs::create_directories(folder);
    settings.WriteString(650, 651, TextString(folder.c_str()), kWrite);
    // No index: said, nothing opened.
    shown_.clear();
    // The folder exists but holds no index.dat yet, so the command must stop before its dialog;
    // the empty answer is there only to complete the call.
    EXPECT_EQ(RunWith(viewcmd::kHelpSearch, [](QDialog&) {}), 0);
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_NE(shown_[0].find("index.dat"), std::string::npos) << shown_[0];

    // A topic's target names its folder by an installation variable.
    IniKey variable(650, 0);
    // This key is identified by a name instead of a number, so the part is set with the text and
    // kNone.
    variable.SetPart(IniKey::kKey, "INS_Topics", IniKey::kNone);
    settings.StoreWrite(variable, TextString(folder.c_str()), kWrite);
    const std::string topic = folder + "/topic.tex";
    app_test::WriteFile(topic, "\\documentclass{article}\n\\begin{document}\nAbout matrices.\n\\end{document}\n");
    // %INS_Topics% stands for the folder stored above, so the first target becomes the path in
    // `topic`. "Other" is only there to give the list a second row.
    app_test::WriteFile(folder + "/index.dat",
                        "Map\n Maps,%maps.tex\nmatrix\n Matrices, arrays,%INS_Topics%/topic.tex\n Other,%other.tex\n");
    // The selected word is looked for first.
    LumenwriteView* view = app_->ActiveView();
    // Goes to the start of the document and selects three characters, "Mat" of "Matrix words.",
    // which the dialog should take over as its search text.
    QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
    for (int i = 0; i < 3; ++i) QTest::keyClick(view, Qt::Key_Right, Qt::ShiftModifier);
    ASSERT_TRUE(view->HasSelection());
    std::string search, keyword;
    std::vector<std::string> topics;
    RunWith(viewcmd::kHelpSearch, [&](QDialog& dialog) {
        auto& help = dynamic_cast<CHelpIndexDlg&>(dialog);
        search = help.Search()->text().toStdString();
        // currentItem() is null when no keyword matches, which then reads as an empty text and
        // fails the comparison below without a crash.
        keyword = help.Keywords()->currentItem() ? help.Keywords()->currentItem()->text().toStdString() : "";
        for (int i = 0; i < help.Topics()->count(); ++i) topics.push_back(help.Topics()->item(i)->text().toStdString());
        // No topic is chosen when the dialog opens, even though a keyword is; OK becomes available
        // only with a selected topic row.
        EXPECT_FALSE(help.OkButton()->isEnabled());
        help.Topics()->setCurrentRow(0);
        EXPECT_TRUE(help.OkButton()->isEnabled());
        help.accept();
    });
    EXPECT_EQ(search, "Mat");
    // "Map" comes earlier but does not begin with "Mat"; "matrix" does once case is ignored.
    EXPECT_EQ(keyword, "matrix") << "the first keyword in byte order that begins so, in any case";
    EXPECT_EQ(topics, (std::vector<std::string>{"Matrices, arrays", "Other"}));
    // Counts the topic alone, because work.tex is still open beside it.
    EXPECT_EQ(OpenPaths().count(topic), 1u);
    TextString last;
    ASSERT_TRUE(settings.GetString(1265, 1266, last, kRead));
    EXPECT_STREQ(last.c_str(), "matrix");

    // Without a selection the keyword of last time comes back.
    for (LumenwriteDoc* document : app_->Documents()) document->OnCloseDocument();
    RunWith(viewcmd::kHelpSearch, [&](QDialog& dialog) {
        auto& help = dynamic_cast<CHelpIndexDlg&>(dialog);
        search = help.Search()->text().toStdString();
        help.reject();
    });
    EXPECT_EQ(search, "matrix");
}

// Request 122 starts the program it names with its argument text; a
// program that is not there is told (alert 5151) and the request refused.
TEST_F(ToolCommands, TheLaunchRequestStartsItsProgramOrSaysWhyNot)
{
    ASSERT_TRUE(Start({}));
    const std::string mark = documents_ + "/launched";
    // Text 0 of the request is the program and text 1 its argument, so this one runs touch on the
    // marker path.
    EngineRequest launch(122, nullptr);
    launch.SetTextString(0, TextString("/usr/bin/touch"));
    launch.SetTextString(1, TextString(mark.c_str()));
    EXPECT_TRUE(app_->ExecuteRequest(1, launch));
    // Waits up to 200 times 10 ms, about two seconds, since the request returns without waiting
    // for the program's work.
    for (int i = 0; i < 200 && !std::filesystem::exists(mark); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(std::filesystem::exists(mark));

    shown_.clear();
    EngineRequest missing(122, nullptr);
    missing.SetTextString(0, TextString((documents_ + "/no-such-program").c_str()));
    EXPECT_FALSE(app_->ExecuteRequest(1, missing));
    // The refusal is returned at once, but the message may come by way of the event queue, so
    // several rounds are run before the messages are counted.
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    ASSERT_EQ(shown_.size(), 1u);
    // The text looked for includes the closing quote and the colon, which checks that the full
    // name is quoted and that a reason is introduced after it.
    EXPECT_NE(shown_[0].find("no-such-program\" cannot be started: "), std::string::npos) << shown_[0];
}

TEST_F(ToolCommands, TheExitRequestEndsTheProgramAsFileExitDoes)
{
    ASSERT_TRUE(Start({}));
    const QPointer<QWidget> frame = app_->MainFrame();
    frame->show();
    EngineRequest exit(173, nullptr);
    EXPECT_TRUE(app_->ExecuteRequest(1, exit));
    // The request must only arrange the end and not close the frame while its caller is still
    // running; the close comes with the next round of events.
    EXPECT_TRUE(frame && frame->isVisible()) << "after the caller has returned";
    QApplication::processEvents();
    // The null test comes first, so a frame already deleted is not asked whether it is visible.
    EXPECT_TRUE(!frame || !frame->isVisible());
}

}  // namespace
