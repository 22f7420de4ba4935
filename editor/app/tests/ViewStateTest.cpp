// The view towards its surroundings: an activated window tells the main
// frame its document's state; a change made in one window reaches the
// document's other windows, which repaint at the document's idle turn.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QTest>

#include <sys/stat.h>

#include <fstream>

#include "ChildFrame.h"
#include "DocumentTemplate.h"
#include "DocumentWindowFixture.h"
#include "EditController.h"
#include "EditDisplay.h"
#include "MainFrame.h"
#include "ViewLayout.h"

namespace {

using app_test::DocumentWindows;
using app_test::PageArea;

class ViewState : public DocumentWindows {};

TEST_F(ViewState, AnActivatedWindowGivesTheMainFrameItsDocumentsState)
{
    const std::string editable = Copy("latex/golden/structure.tex");
    const std::string locked = Copy("latex/golden/math.tex");
    ASSERT_EQ(chmod(locked.c_str(), 0444), 0);
    ASSERT_TRUE(Start({editable, locked}));
    const struct {
        const std::string& path;
        int viewMode;
    } cases[] = {{locked, 2}, {editable, 0}, {locked, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        LumenwriteDoc* document = app_->FindOpenDocument(c.path);
        ASSERT_NE(document, nullptr);
        app_->MainFrame()->MDIClient()->setActiveSubWindow(document->FirstEditView()->Frame());
        EXPECT_EQ(app_->MainFrame()->ViewMode(), c.viewMode);
        EXPECT_EQ(app_->MainFrame()->MaximumZoom(), 400);
        EXPECT_EQ(app_->MainFrame()->MinimumZoom(), 50);
        // The idle turn keeps the mode the window gave.
        app_->OnIdle(5);
        EXPECT_EQ(app_->MainFrame()->ViewMode(), c.viewMode);
    }
}

TEST_F(ViewState, AnotherWindowOfTheDocumentRepaintsTheChangeAtTheIdleTurn)
{
    ASSERT_TRUE(Start({Copy("latex/golden/structure.tex")}));
    LumenwriteDoc& document = *app_->Documents().front();
    LumenwriteView* typing = document.FirstEditView();
    ASSERT_NE(app_->Template(0)->CreateNewFrame(document, false), nullptr);
    ASSERT_EQ(document.Views().size(), 2u);
    LumenwriteView* other = document.Views()[1];
    for (LumenwriteView* view : document.Views()) view->resize(500, 300);
    const QImage before = PageArea(*other);
    ASSERT_TRUE(Type(*typing, u"WWWWWWWW "));
    EXPECT_TRUE(other->UpdatePending()) << "the change reached the other window";
    EXPECT_FALSE(typing->UpdatePending()) << "the window that changed it paints at once";
    EXPECT_EQ(PageArea(*other), before) << "the other window waits";
    app_->OnIdle(0);
    EXPECT_FALSE(other->UpdatePending());
    EXPECT_NE(PageArea(*other), before) << "the idle turn repainted it";
}

TEST_F(ViewState, IdleTurnsBringStaleLinesUpToDateASliceATurn)
{
    // A long document scrolled down, so that the view keeps many lines
    // above its window as well as the window's own.
    ASSERT_TRUE(Start({WriteLongDocument(120)}));
    LumenwriteDoc& document = *app_->Documents().front();
    LumenwriteView* view = document.FirstEditView();
    view->resize(500, 200);
    for (int i = 0; i < 20; ++i) QTest::keyClick(view, Qt::Key_PageDown);
    ViewLayout* layout = view->Controller()->Display()->Layout();
    ASSERT_NE(layout, nullptr);
    ASSERT_GT(layout->FirstVisible(), EditDisplay::kIdleLines) << "lines above the window are kept";
    ASSERT_FALSE(view->IsWorkPending());
    EXPECT_FALSE(document.OnIdle()) << "no work, no later turn";
    // What a change of the tags' look leaves: every paragraph's measures
    // out of date, for every view.
    for (DocumentContext* paragraph : document.File()->OpenContexts()) paragraph->InvalidateLayout(0);
    ASSERT_TRUE(view->IsWorkPending());
    // Idle turns alone (no paint in between) lay the lines out again, one
    // slice a turn; each turn says whether another is wanted.
    int turns = 0;
    bool wanted = true;
    while (wanted) {
        ASSERT_LT(++turns, 50);
        wanted = document.OnIdle();
        EXPECT_EQ(wanted, view->IsWorkPending()) << turns;
    }
    EXPECT_GT(turns, 1) << "more lines than one slice: several turns";
    EXPECT_FALSE(view->IsWorkPending());
}

}  // namespace
