// The computation engine in the program's windows: each open document has
// its own number, the engine's menu stands once in the menu bar while a
// document window is active, and an engine started by the program reaches
// every open document.
#include <gtest/gtest.h>

#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>

#include "AppResources.h"
#include "DocumentWindowFixture.h"
#include "EngineManager.h"
#include "EngineRequest.h"
#include "IntegerEngine.h"
#include "LumenwriteDoc.h"
#include "MainFrame.h"
#include "ResIdTable.h"
#include "TextConvert.h"
#include "settings/IniDbase.h"

namespace {

using app_test::DocumentWindows;

// The menu bar's pop-ups titled as the engine menu.
std::vector<QMenu*> EngineMenus(CMainFrame& frame)
{
    const QString title = QString::fromUtf8(GetResText(CMainFrame::kEngineMenuTitle).c_str());
    std::vector<QMenu*> menus;
    for (QAction* action : frame.menuBar()->actions())
        if (action->menu() && action->text() == title) menus.push_back(action->menu());
    return menus;
}

TEST_F(DocumentWindows, TheEngineMenuStandsOnceWhileADocumentWindowIsActive)
{
    ASSERT_TRUE(Start({"/N"}));  // no empty document to start with
    CMainFrame& frame = *app_->MainFrame();
    // Without a document window the request puts nothing there.
    EngineRequest insert(151, nullptr);
    EXPECT_TRUE(app_->ExecuteRequest(1, insert));
    EXPECT_TRUE(EngineMenus(frame).empty());

    const std::string first = Copy("latex/golden/math.tex");
    const std::string second = Copy("latex/golden/structure.tex");
    dialogAnswers_ = {first};
    frame.OnCommand(viewcmd::kFileOpen);
    dialogAnswers_ = {second};
    frame.OnCommand(viewcmd::kFileOpen);
    ASSERT_EQ(app_->Documents().size(), 2u) << (shown_.empty() ? "" : shown_.front());
    // Each open document has a number of its own, the engine's key to
    // its names.
    const int a = app_->Documents()[0]->DocumentNumber();
    const int b = app_->Documents()[1]->DocumentNumber();
    EXPECT_GE(a, 1);
    EXPECT_GE(b, 1);
    EXPECT_NE(a, b);
    EXPECT_EQ(EngineMenus(frame).size(), 1u);
    // Asked again, and after another window is activated, it is replaced.
    EXPECT_TRUE(app_->ExecuteRequest(1, insert));
    EXPECT_EQ(EngineMenus(frame).size(), 1u);
    frame.MDIClient()->activatePreviousSubWindow();
    EXPECT_EQ(EngineMenus(frame).size(), 1u);
    // The menu holds the computation commands.
    ASSERT_FALSE(EngineMenus(frame).front()->actions().empty());
    EXPECT_EQ(EngineMenus(frame).front()->actions().front(), frame.FindCommandAction(viewcmd::kEvaluate));
    // Each engine, with its menu switch off and on, has its menu form.
    const struct {
        int kind, section, key, on;
    } forms[] = {{1, 980, 986, 1}, {4, 964, 970, 0}, {4, 964, 970, 1}};
    for (const auto& form : forms) {
        SCOPED_TRACE(testing::Message() << form.kind << " " << form.on);
        ASSERT_TRUE(EngineManager::Instance().StartEngine(form.kind, std::make_unique<IntegerEngine>()));
        app_->Settings()->WriteInt(form.section, form.key, form.on, 2);
        EXPECT_TRUE(app_->ExecuteRequest(1, insert));
        ASSERT_EQ(EngineMenus(frame).size(), 1u);
        ASSERT_FALSE(EngineMenus(frame).front()->actions().empty());
        EXPECT_EQ(EngineMenus(frame).front()->actions().front(), frame.FindCommandAction(viewcmd::kEvaluate));
        EngineManager::Instance().Stop();
    }
    frame.RemoveEngineMenu();
    EXPECT_TRUE(EngineMenus(frame).empty());
    EXPECT_FALSE(frame.EngineMenuInserted());
}

TEST_F(DocumentWindows, AProgramStartedAgainReadsTheEnginesTemplatesFromItsOwnResources)
{
    // The engine's wrapper outlives a program in this process: its tables
    // must not point into the resources of the program that ended.
    unsigned id = 0;
    TextString first;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        ASSERT_TRUE(Start({"/N"}));
        ASSERT_TRUE(EngineManager::Instance().StartEngine(1, std::make_unique<IntegerEngine>()));
        ResIdTable* templates = EngineManager::Instance().GetTemplateTable(true);
        ASSERT_NE(templates, nullptr);
        ASSERT_TRUE(templates->IsLoaded());
        TextString text;
        if (run == 0) {
            for (id = 1; id < 20000 && !templates->GetText(id, text); ++id) {}
            ASSERT_FALSE(text.IsEmpty());
            first = text;
        } else {
            ASSERT_TRUE(templates->GetText(id, text));
            EXPECT_STREQ(text.c_str(), first.c_str());
        }
        app_.reset();
    }
}

}  // namespace
