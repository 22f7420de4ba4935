// The combo boxes of the main frame's bars on the running program: the tag
// boxes show the tags in force at the caret and choosing an entry applies
// it to the document; the texts the application hands to the bars land in
// their boxes and panes; the mode button follows the caret.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QTest>

#include <fstream>

#include "ChildFrame.h"
#include "DocumentWindowFixture.h"
#include "LumenwriteDoc.h"
#include "LumenwriteView.h"
#include "MainFrame.h"
#include "MainFrameCombos.h"
#include "AuxControls.h"
#include "TextConvert.h"

namespace {

using app_test::DocumentWindows;

class ComboBoxes : public DocumentWindows {
protected:
    LumenwriteView* Open(const std::string& body) { return StartShown(WriteDocument("tags.tex", body)); }
    static std::string Text(LumenwriteView& view) { return MarkupText(view); }
    QComboBox* Box(unsigned id) { return app_->MainFrame()->BarComboBox(id); }
    // The user opens the box (which fills it) and picks the entry.
    bool Choose(unsigned id, const QString& entry)
    {
        QComboBox* box = Box(id);
        if (!box) return false;
        box->setFocus();
        QApplication::processEvents();
        const int index = box->findText(entry);
        if (index < 0) return false;
        box->setCurrentIndex(index);
        Q_EMIT box->activated(index);
        QApplication::processEvents();
        return true;
    }
};

TEST_F(ComboBoxes, TheParagraphBoxShowsTheCaretsTagAndChoosingOneRetagsTheParagraph)
{
    LumenwriteView* view = Open("\\section{Intro}\nFirst words here.\n\nSecond words here.\n\n");
    ASSERT_NE(view, nullptr);
    CMainFrame* frame = app_->MainFrame();
    QComboBox* paragraphs = Box(viewcmd::kParagraphTagBox);
    ASSERT_NE(paragraphs, nullptr);
    // The caret moves down line by line: the box follows the paragraph's tag.
    const struct {
        int downs;
        const char* shown;
    } caretCases[] = {{0, "section"}, {1, "Body Text"}, {2, "Body Text"}};
    for (const auto& c : caretCases) {
        SCOPED_TRACE(c.downs);
        QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
        for (int i = 0; i < c.downs; ++i) QTest::keyClick(view, Qt::Key_Down);
        QApplication::processEvents();
        EXPECT_EQ(paragraphs->currentText().toStdString(), c.shown);
    }
    // Chosen while the caret is in the first paragraph: that paragraph
    // becomes a heading of the chosen kind, the box shows it, the focus is
    // back in the view.
    QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_Down);
    ASSERT_TRUE(Choose(viewcmd::kParagraphTagBox, "subsection"));
    EXPECT_NE(Text(*view).find("tag=\"subsection\" >First words here."), std::string::npos) << Text(*view);
    EXPECT_NE(Text(*view).find("Second words here."), std::string::npos);
    EXPECT_EQ(Text(*view).find("tag=\"subsection\" >Second"), std::string::npos);
    QTest::keyClick(view, Qt::Key_Right);
    QApplication::processEvents();
    EXPECT_EQ(paragraphs->currentText().toStdString(), "subsection");
    EXPECT_TRUE(view->hasFocus());
    // The box lists the document's paragraph and heading tags, no text tags.
    QStringList listed;
    for (int i = 0; i < paragraphs->count(); ++i) listed << paragraphs->itemText(i);
    EXPECT_TRUE(listed.contains("Body Text") && listed.contains("section")) << listed.join(",").toStdString();
    EXPECT_FALSE(listed.contains("bf"));
    // The mode button shows the text mode here.
    auto* bar = dynamic_cast<afx::CToolBar*>(frame->FindBar(viewcmd::kStandardBar));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->Buttons()[16], viewcmd::kMathMode);
    frame->SetModeButtonMath();
    EXPECT_EQ(bar->Buttons()[16], viewcmd::kTextMode);
    EXPECT_EQ(bar->ButtonImage(16), 16);
}

TEST_F(ComboBoxes, BarTextsGoToTheirBoxesAndPanes)
{
    ASSERT_NE(Open("Words.\n\n"), nullptr);
    CMainFrame* frame = app_->MainFrame();
    afx::CStatusBarPanes& status = frame->StatusBar();
    const struct {
        int kind;
        const char* text;
        unsigned box;  // 0: a pane
        int pane;
        std::uint16_t answer;
    } cases[] = {
        {1, "theorem", viewcmd::kEnvironmentTagBox, -1, 1},
        {2, "section", viewcmd::kParagraphTagBox, -1, 2},
        {3, "bf", viewcmd::kTextTagBox, -1, 3},
        {4, "Line 3", 0, 1, 4},
        {6, "Ready", 0, 0, 6},
        {9, "ignored", 0, -1, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(frame->SetBarText(c.kind, c.text), c.answer);
        if (c.box) { EXPECT_EQ(Box(c.box)->currentText().toStdString(), c.text); }
        if (c.pane >= 0) { EXPECT_EQ(status.PaneText(c.pane), c.text); }
    }
    // A text the box holds already is selected, not added again; an empty
    // text adds nothing and selects nothing.
    const int count = Box(viewcmd::kParagraphTagBox)->count();
    frame->SetBarText(2, "section");
    EXPECT_EQ(Box(viewcmd::kParagraphTagBox)->count(), count);
    frame->SetBarText(2, "");
    EXPECT_EQ(Box(viewcmd::kParagraphTagBox)->count(), count);
    EXPECT_EQ(Box(viewcmd::kParagraphTagBox)->currentIndex(), -1);
    // An empty message empties pane 93 as well.
    status.SetPaneText(4, "busy");
    frame->SetBarText(6, "");
    EXPECT_EQ(status.PaneText(0), "");
    EXPECT_EQ(status.PaneText(4), "");
    // The item box keeps at most 1000 characters of a text.
    frame->ShowItemText(std::string(1200, 'x'));
    EXPECT_EQ(Box(viewcmd::kItemBox)->currentText().size(), 1000);
    // Without a view the bars' tag and fragment boxes cannot be used, the
    // zoom and item boxes neither.
    frame->SetViewMode(1);
    EXPECT_FALSE(Box(viewcmd::kParagraphTagBox)->isEnabled());
    EXPECT_FALSE(Box(viewcmd::kZoomBox)->isEnabled());
    EXPECT_FALSE(Box(viewcmd::kItemBox)->isEnabled());
    frame->SetViewMode(2);
    EXPECT_FALSE(Box(viewcmd::kParagraphTagBox)->isEnabled());
    EXPECT_TRUE(Box(viewcmd::kZoomBox)->isEnabled());
    frame->SetViewMode(0);
    EXPECT_TRUE(Box(viewcmd::kParagraphTagBox)->isEnabled());
}

}  // namespace

namespace {

// The fragment box of the running program selects its files by the first
// letter typed; it is the box the frame listens to.
TEST_F(ComboBoxes, TheFragmentBoxSelectsByFirstLetter)
{
    ASSERT_NE(Open("Words.\n\n"), nullptr);
    QComboBox* box = Box(viewcmd::kFragmentBox);
    ASSERT_NE(box, nullptr);
    EXPECT_NE(dynamic_cast<CFirstLetterCombo*>(box), nullptr);
    EXPECT_EQ(box->property("lwBox").toUInt(), viewcmd::kFragmentBox);
    const QSignalBlocker quiet(box);
    box->clear();
    box->addItems({"apple.frg", "  banana.frg", "avocado.frg"});
    box->setCurrentIndex(0);
    box->setEnabled(true);
    QTest::keyClick(box, Qt::Key_A);
    EXPECT_EQ(box->currentIndex(), 2);
    QTest::keyClick(box, Qt::Key_B);
    EXPECT_EQ(box->currentIndex(), 1);
}

}  // namespace

namespace {

// The magnification box of the standard bar: a preset or a typed value
// within 50 to 400 magnifies the active view; anything else is refused
// with its message and the box shows the view's magnification again.
TEST_F(ComboBoxes, TheMagnificationBoxSetsTheViewsZoomOrRefusesWithItsRange)
{
    LumenwriteView* view = Open("Some words.\n\n");
    ASSERT_NE(view, nullptr);
    QComboBox* box = Box(viewcmd::kZoomBox);
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->lineEdit(), nullptr);
    const std::string refusal = FormatText(GetResText(5161).c_str(), 50, 400).c_str();
    ASSERT_EQ(refusal, "The magnification must lie between 50% and 400%.");
    struct Case {
        const char* typed;
        int zoom;  // the view's magnification afterwards
        bool refused;
    };
    const Case cases[] = {
        {"150", 150, false}, {"75%", 75, false}, {"20", 75, true},    {"401", 75, true},
        {"abc", 75, true},   {"", 75, true},     {"400", 400, false}, {"50", 50, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        shown_.clear();
        box->setFocus();
        box->lineEdit()->selectAll();
        QTest::keyClick(box->lineEdit(), Qt::Key_Delete);
        QTest::keyClicks(box->lineEdit(), c.typed);
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(view->GetZoom(), c.zoom);
        if (c.refused) {
            ASSERT_EQ(shown_.size(), 1u);
            EXPECT_EQ(shown_.front(), refusal);
            EXPECT_EQ(box->currentText().toStdString(), std::to_string(c.zoom) + "%") << "the view's zoom shown again";
        } else {
            EXPECT_TRUE(shown_.empty());
        }
    }
    // The presets: a short one lines up with the others when the box takes
    // the focus again; choosing one magnifies the view.
    view->setFocus();
    box->setEditText("75%");
    box->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(box->currentText().toStdString(), " 75%");
    ASSERT_TRUE(Choose(viewcmd::kZoomBox, "200%"));
    EXPECT_EQ(view->GetZoom(), 200);
}

}  // namespace
