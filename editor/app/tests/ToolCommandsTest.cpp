// The program's own commands on the running program: File > Open of
// several files, saving the settings to a file and loading them from one,
// the document manager, and the requests that launch a program and end the
// editor.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>

#include <deque>
#include <set>

#include <chrono>
#include <filesystem>
#include <thread>

#include "DocumentCommands.h"
#include "DocumentWindowFixture.h"
#include "EngineRequest.h"
#include "MainFrame.h"
#include "settings/IniDbase.h"
#include "settings/RegistryStore.h"

namespace fs = std::filesystem;

namespace {

constexpr unsigned kOpen = 57601, kSaveSettings = 0x19C0, kLoadSettings = 0x19C1, kDocumentManager = 0x19B8;
constexpr int kRead = RegistryStore::kHiveUserThenMachine, kWrite = RegistryStore::kHiveUser;

class ToolCommands : public app_test::DocumentWindows {
protected:
    void TearDown() override {
        SettingsFileDialogHook() = nullptr;
        DocumentWindows::TearDown();
    }
    // Answers the settings file dialog with path; counts the times it was
    // asked.
    void AnswerSettingsFile(const std::string& path) {
        SettingsFileDialogHook() = [this, path](bool) {
            ++asked_;
            return path;
        };
    }
    std::string Setting(int section, int key) {
        TextString text;
        app_->Settings()->GetString(section, key, text, kRead);
        return text.c_str();
    }
    int asked_ = 0;
};

TEST_F(ToolCommands, OpenTakesEveryChosenFile) {
    ASSERT_TRUE(Start({}));
    const std::string a = WriteDocument("a.tex", "First.\n"), b = WriteDocument("b.tex", "Second.\n"),
                      c = WriteDocument("c.tex", "Third.\n");
    dialogAnswers_ = {a + "\n" + b + "\n" + c};
    ASSERT_TRUE(app_->MainFrame()->OnCommand(kOpen));
    std::set<std::string> opened;
    for (LumenwriteDoc* document : app_->Documents()) opened.insert(document->GetPathName().c_str());
    EXPECT_EQ(opened, (std::set<std::string>{a, b, c}));
}

TEST_F(ToolCommands, SettingsSavedToAFileAreLoadedBackAndLoadingEndsTheProgram) {
    ASSERT_TRUE(Start({}));
    const std::string file = root_ + "/saved.reg";
    app_->Settings()->WriteString(1317, 1318, TextString("a-manager-of-our-own"), kWrite);
    AnswerSettingsFile(file);
    ASSERT_TRUE(app_->MainFrame()->OnCommand(kSaveSettings));
    ASSERT_TRUE(fs::exists(file));
    EXPECT_NE(app_test::ReadFile(file).find("a-manager-of-our-own"), std::string::npos);

    // Changed after the save; the load brings the saved value back and
    // closes the program after saying so.
    app_->Settings()->WriteString(1317, 1318, TextString("another"), kWrite);
    const QPointer<QWidget> frame = app_->MainFrame();
    frame->show();
    ASSERT_TRUE(app_->MainFrame()->OnCommand(kLoadSettings));
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_NE(shown_[0].find("closes"), std::string::npos) << shown_[0];
    EXPECT_EQ(Setting(1317, 1318), "a-manager-of-our-own");
    QApplication::processEvents();
    EXPECT_TRUE(!frame || !frame->isVisible()) << "the program ended";
}

TEST_F(ToolCommands, LoadingSettingsRefusesWhatCannotBeLoadedAndChangesNothing) {
    const std::string path = WriteDocument("open.tex", "Words.\n");
    ASSERT_TRUE(Start({path}));
    const std::string good = root_ + "/good.reg";
    AnswerSettingsFile(good);
    ASSERT_TRUE(app_->MainFrame()->OnCommand(kSaveSettings));
    const std::string saved = app_test::ReadFile(good);
    const auto writeVariant = [&](const std::string& name, const std::string& from, const std::string& to) {
        std::string text = saved;
        for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
        app_test::WriteFile(root_ + "/" + name, text);
        return root_ + "/" + name;
    };
    app_->Settings()->WriteString(1317, 1318, TextString("kept"), kWrite);

    // A document with unsaved changes: refused before any dialog.
    ASSERT_TRUE(Type(*app_->ActiveView(), u"x"));
    shown_.clear();
    asked_ = 0;
    ASSERT_TRUE(app_->MainFrame()->OnCommand(kLoadSettings));
    EXPECT_EQ(asked_, 0);
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_NE(shown_[0].find("unsaved"), std::string::npos) << shown_[0];
    app_->ActiveDocument()->SetModifiedFlag(false);
    app_->ActiveDocument()->OnCloseDocument();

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
        ASSERT_TRUE(app_->MainFrame()->OnCommand(kLoadSettings));
        ASSERT_GE(shown_.size(), 1u);
        EXPECT_NE(shown_[0].find(c.said), std::string::npos) << shown_[0];
        EXPECT_EQ(Setting(1317, 1318), "kept");
        EXPECT_TRUE(app_->MainFrame()->isVisible() || !app_->MainFrame()->isHidden()) << "the program goes on";
    }
}

TEST_F(ToolCommands, TheDocumentManagerIsStartedAndLeftToRun) {
    ASSERT_TRUE(Start({}));
    const std::string marker = root_ + "/manager-ran";
    const std::string script = root_ + "/manager.sh";
    app_test::WriteFile(script, "#!/bin/sh\ntouch '" + marker + "'\n");
    fs::permissions(script, fs::perms::owner_all);
    app_->Settings()->WriteString(1317, 1318, TextString(script.c_str()), kWrite);
    ASSERT_TRUE(app_->MainFrame()->OnCommand(kDocumentManager));
    for (int i = 0; i < 100 && !fs::exists(marker); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(fs::exists(marker));

    // None set up: said.
    app_->Settings()->WriteString(1317, 1318, TextString(), kWrite);
    shown_.clear();
    ASSERT_TRUE(app_->MainFrame()->OnCommand(kDocumentManager));
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_NE(shown_[0].find("document manager"), std::string::npos) << shown_[0];
}

TEST_F(ToolCommands, TheExitRequestEndsTheProgramAsFileExitDoes) {
    ASSERT_TRUE(Start({}));
    const QPointer<QWidget> frame = app_->MainFrame();
    frame->show();
    EngineRequest exit(173, nullptr);
    EXPECT_TRUE(app_->ExecuteRequest(1, exit));
    EXPECT_TRUE(frame && frame->isVisible()) << "after the caller has returned";
    QApplication::processEvents();
    EXPECT_TRUE(!frame || !frame->isVisible());
}

}  // namespace
