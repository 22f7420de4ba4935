// The style editor's main window: the status bar's messages and warnings
// against the framework's prompts, and the recent styles of the File menu.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QStatusTipEvent>

#include <filesystem>
#include <unistd.h>

#include "StatusMessages.h"
#include "StyleDocument.h"
#include "StylesmithFrame.h"
#include "platform/registry/Registry.h"

namespace {

QApplication& App()
{
    static int argc = 1;
    static char name[] = "stylesmith_ui_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

std::string Contents(const std::string& path)
{
    std::string text;
    ReadWholeFile(path, text);
    return text;
}

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        char pattern[] = "/tmp/stylesmith-ui-XXXXXX";
        folder = mkdtemp(pattern);
        lwp::RegSetHiveFile(lwp::RegRootCurrentUser(), (folder + "/user.reg").c_str());
        SetWarningSink([this](const std::string& t) { warnings.push_back(t); });
        afx::SetMessageBoxHook([this](const std::string& text, const std::string&, unsigned) {
            boxes.push_back(text);
            return afx::IDNO;
        });
        RegisterStandardHandlers();
        SetStyleFileVersion(0);
    }
    void TearDown() override
    {
        afx::SetMessageBoxHook(nullptr);
        SetWarningSink(nullptr);
        lwp::RegSetHiveFile(lwp::RegRootCurrentUser(), "");
        std::filesystem::remove_all(folder);
        DestroyAllStyleItems();
    }
    std::string Style(const std::string& name)
    {
        const std::string path = folder + "/" + name;
        WriteFileAtomically(path, Contents(std::string(LW_TESTDATA_DIR) + "/stylesmith/" + name));
        return path;
    }
    // The text of the message pane and the colour it is drawn on.
    static QLabel* MessagePane() { return GetStatusBar() ? GetStatusBar()->findChild<QLabel*>() : nullptr; }
    static QColor Background()
    {
        QLabel* pane = MessagePane();
        pane->ensurePolished();
        return pane->grab().toImage().pixelColor(1, 1);
    }
    // A prompt of the framework, as a hovered menu item sends it.
    static void Prompt(QWidget& frame, const char* tip)
    {
        QStatusTipEvent event{QString(tip)};
        QApplication::sendEvent(&frame, &event);
    }
    std::vector<std::string> MenuTexts(CStylesmithFrame& frame)
    {
        std::vector<std::string> texts;
        Q_EMIT frame.FileMenu()->aboutToShow();
        for (QAction* action : frame.FileMenu()->actions())
            if (action->isVisible()) texts.push_back(action->isSeparator() ? "-" : action->text().toStdString());
        return texts;
    }

    std::string folder;
    std::vector<std::string> warnings;
    std::vector<std::string> boxes;
};

TEST_F(MainWindowTest, AWarningOutlivesTheNextPromptAndOnlyThat)
{
    CStylesmithDoc doc;
    CStylesmithFrame frame(doc, nullptr, nullptr);
    frame.show();
    ASSERT_NE(MessagePane(), nullptr);
    const QColor grey(192, 192, 192), red(255, 192, 192);
    EXPECT_EQ(Background(), grey);

    ShowStatusWarning("Converting old style (see Help, Recent Warnings)");
    EXPECT_EQ(Background(), red);
    Prompt(frame, "Opens a style");   // the first prompt is dropped
    EXPECT_EQ(MessagePane()->text().toStdString(), "Converting old style (see Help, Recent Warnings)");
    EXPECT_EQ(Background(), red);
    Prompt(frame, "Saves the style");   // the second one replaces it
    EXPECT_EQ(MessagePane()->text().toStdString(), "Saves the style");
    EXPECT_EQ(Background(), grey);

    // A message after a warning is grey at once, but the hold stays: the
    // next prompt is still dropped.
    ShowStatusWarning("Save path doesn't exist (see Help, Recent Warnings)");
    ShowStatusMessage("Saved /x/a.sty");
    EXPECT_EQ(Background(), grey);
    Prompt(frame, "Opens a style");
    EXPECT_EQ(MessagePane()->text().toStdString(), "Saved /x/a.sty");
    Prompt(frame, "Opens a style");
    EXPECT_EQ(MessagePane()->text().toStdString(), "Opens a style");
    EXPECT_FALSE(TakeWarningHold());
}

TEST_F(MainWindowTest, TheFileMenuListsRecentStylesAndOpensThem)
{
    const std::string article = Style("article.sty"), report = Style("report.sty");
    afx::CRecentFileList recent("Software\\Korvane Software\\Style Editor", 4);
    CStylesmithDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(article));
    std::string chosen;
    CStylesmithFrame frame(doc, &recent, [&chosen](QWidget*) { return chosen; });
    const std::vector<std::string> empty = {"&Open...", "&Save", "Save &As...", "-", "A&bandon Changes", "-", "E&xit"};
    EXPECT_EQ(MenuTexts(frame), empty);

    ASSERT_TRUE(frame.OpenStyle(article));
    chosen = report;
    ASSERT_TRUE(frame.OnCommand(kCommandOpen));
    EXPECT_EQ(doc.GetPathName(), report);
    EXPECT_EQ(frame.windowTitle().toStdString(), "report.sty - Style Editor");
    EXPECT_EQ(MenuTexts(frame), (std::vector<std::string>{"&Open...", "&Save", "Save &As...", "-", "A&bandon Changes",
                                                          "-", "&1 " + report, "&2 " + article, "-", "E&xit"}));

    // The second entry opens the article again and moves it to the top.
    ASSERT_TRUE(frame.OnCommand(kCommandRecentFirst + 1));
    EXPECT_EQ(doc.GetPathName(), article);
    EXPECT_EQ(recent.Entries(), (std::vector<std::string>{article, report}));

    // A style that no longer exists leaves the list; the open one stays.
    std::filesystem::remove(report);
    frame.OnCommand(kCommandRecentFirst + 1);
    EXPECT_EQ(doc.GetPathName(), article);
    EXPECT_EQ(recent.Entries(), std::vector<std::string>{article});
    EXPECT_EQ(MenuTexts(frame).size(), 9u);

    // The list survives in the user's registry.
    ASSERT_TRUE(recent.WriteList());
    afx::CRecentFileList again("Software\\Korvane Software\\Style Editor", 4);
    again.ReadList();
    EXPECT_EQ(again.Entries(), std::vector<std::string>{article});
    EXPECT_TRUE(boxes.empty());
}

}  // namespace
