// Edit > Find and Edit > Replace in the running program: the pattern and
// the replacement typed into the dialogs' own views, the buttons clicked,
// each question answered as the test says; the document's text, the
// messages and Undo afterwards.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QTest>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "DocumentWindowFixture.h"
#include "FindReplaceDialog.h"
#include "TextConvert.h"
#include "ViewCommands.h"

namespace {

using viewcmd::kEditFind;
using viewcmd::kEditReplace;
using viewcmd::kEditUndo;

const char* const kBody = "The cat sat on the mat. A Cat is not a category.\n\n"
                          "Another cat here, and $x+cat=y$ in mathematics.\n\n";

class FindReplaceDialogTest : public app_test::DocumentWindows {
protected:
    bool Run(unsigned command) { return app_->MainFrame()->OnCommand(command); }
    static CFindDlg* Open()
    {
        QApplication::processEvents();
        const std::vector<CDlgView*> dialogs = CDlgView::Dialogs();
        return dialogs.size() == 1 ? dynamic_cast<CFindDlg*>(dialogs.front()) : nullptr;
    }
    // The view emptied, then the text typed into it.
    // As mathematics: Ctrl+M first, as a person types a formula.
    static void TypeInto(CDlgView& dialog, unsigned slot, const QString& text, bool math = false)
    {
        ASSERT_TRUE(dialog.ClearEmbeddedView(slot));
        LumenwriteView* view = dialog.GetEmbeddedView(slot);
        ASSERT_NE(view, nullptr);
        view->setFocus();
        if (math) QTest::keyClick(view, Qt::Key_M, Qt::ControlModifier);
        QTest::keyClicks(view, text);
        QApplication::processEvents();
    }
    static void Click(QAbstractButton* button)
    {
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isEnabled()) << button->text().toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
        QApplication::processEvents();
    }
    static std::string Text(unsigned id, int a = 0, int b = 0)
    {
        std::string format = GetResText(id).c_str();
        char out[300];
        std::snprintf(out, sizeof out, format.c_str(), a, b);
        return out;
    }
    // The replace dialog of the active view, set to replace "cat" by "dog"
    // in any case.
    CReplaceDlg* OpenCatToDog()
    {
        if (!Run(kEditReplace)) return nullptr;
        auto* dialog = dynamic_cast<CReplaceDlg*>(Open());
        if (!dialog) return nullptr;
        TypeInto(*dialog, 0, "cat");
        TypeInto(*dialog, 1, "dog");
        dialog->Option(CFindDlg::kMatchCase)->setChecked(false);
        return dialog;
    }
    // The question about one occurrence, when one is open.
    static CReplaceConfirmDlg* Confirmation()
    {
        QApplication::processEvents();
        for (CDlgView* dialog : CDlgView::Dialogs())
            if (auto* confirm = dynamic_cast<CReplaceConfirmDlg*>(dialog)) return confirm;
        return nullptr;
    }
    // The document's text without the frame of the file.
    std::string Body(LumenwriteView& view)
    {
        const std::string text = MarkupText(view);
        const std::size_t start = text.find("\\begin{document}");
        const std::size_t end = text.find("\\end{document}");
        if (start == std::string::npos || end == std::string::npos) return text;
        return text.substr(start + 16, end - start - 16);
    }
};

// Replace All under each option, over text and mathematics: what changes,
// the message with the counts, and one Undo that restores every change.
TEST_F(FindReplaceDialogTest, ReplaceAllChangesWhatTheOptionsMatchAndOneUndoTakesItBack)
{
    struct Case {
        const char* name;
        const char* pattern;
        const char* replacement;
        bool whole, matchCase, selectAll;
        std::vector<const char*> changed;  // in the body's TeX after the change
        std::vector<const char*> unchanged;  // still there after the change
        int found, replaced;
        const char* body = kBody;
    };
    const Case cases[] = {
        {"any case, inside words",
         "cat",
         "dog",
         false,
         false,
         false,
         {"The dog sat", "A dog is", "dogegory", "Another dog", "dog=y"},
         {},
         5,
         5},
        {"exact case", "Cat", "Dog", false, true, false, {"A Dog is"}, {"The cat sat", "category"}, 1, 1},
        {"whole words", "cat", "dog", true, false, false, {"The dog sat", "A dog is", "Another dog"}, {"category"}, 4, 4},
        {"whole words, exact case", "cat", "dog", true, true, false, {"The dog sat", "Another dog"}, {"A Cat is", "category"}, 3, 3},
        {"a word absent", "zebra", "dog", false, false, false, {}, {"The cat sat", "A Cat is"}, 0, 0},
        // Undo gives the paragraphs back with their emphasis and bold text,
        // not only their words.
        {"formatted paragraphs",
         "paragraph",
         "PARA",
         false,
         false,
         false,
         {"first PARA has", "second PARA"},
         {"\\QTR{em}{emphasis}", "\\QTR{bf}{bold group}"},
         2,
         2,
         "The first paragraph has \\emph{emphasis}, \\textbf{bold text} and a\n{\\bf bold group}.\n\n"
         "A second paragraph.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LumenwriteView* view = StartShown(WriteDocument("doc.tex", c.body));
        ASSERT_NE(view, nullptr);
        const std::string before = Body(*view);
        ASSERT_TRUE(Run(kEditReplace));
        CFindDlg* dialog = Open();
        ASSERT_NE(dialog, nullptr);
        auto* replace = dynamic_cast<CReplaceDlg*>(dialog);
        ASSERT_NE(replace, nullptr);
        ASSERT_TRUE(dialog->ClearEmbeddedView(0));
        EXPECT_FALSE(dialog->FindButton()->isEnabled()) << "an empty pattern finds nothing";
        EXPECT_FALSE(replace->ReplaceAllButton()->isEnabled());
        TypeInto(*dialog, 0, c.pattern);
        TypeInto(*dialog, 1, c.replacement);
        dialog->Option(CFindDlg::kWholeWords)->setChecked(c.whole);
        dialog->Option(CFindDlg::kMatchCase)->setChecked(c.matchCase);
        shown_.clear();
        Click(replace->ReplaceAllButton());
        // "Cat" differs from "cat": Replace All asks, and All replaces it
        // and the rest without asking again.
        if (CReplaceConfirmDlg* confirm = Confirmation(); confirm && !c.matchCase) Click(confirm->Button(CReplaceConfirmDlg::kAnswerAll));
        EXPECT_EQ(Confirmation(), nullptr);
        ASSERT_EQ(shown_.size(), 1u) << "no question: the whole document is taken from its start";
        const std::string told = c.found == 0   ? Text(CFindDlg::kNotFound)
                                 : c.found == 1 ? Text(CReplaceDlg::kReplacedOnly)
                                                : Text(CReplaceDlg::kReplacedCounts, c.found, c.replaced);
        EXPECT_EQ(shown_.front(), told);
        const std::string after = Body(*view);
        for (const char* text : c.changed) EXPECT_NE(after.find(text), std::string::npos) << text << " in " << after;
        for (const char* text : c.unchanged) EXPECT_NE(after.find(text), std::string::npos) << text << " in " << after;
        if (c.found == 0) { EXPECT_EQ(after, before); }
        Click(dialog->CloseButton());
        EXPECT_TRUE(CDlgView::Dialogs().empty());
        if (c.found > 0) {
            ASSERT_TRUE(Run(kEditUndo));
            EXPECT_EQ(Body(*view), before) << "one Undo restores every replacement";
        }
        app_.reset();
    }
}

// Replace All replaces what matches the pattern exactly and asks about
// each occurrence that differs from it (here in its case): each answer,
// the replacement changed in the question, the counts told at the end,
// and one Undo that takes back the whole Replace All.
TEST_F(FindReplaceDialogTest, ReplaceAllAsksAboutOccurrencesThatDifferAndOneUndoTakesItBack)
{
    constexpr int kReplace = CReplaceConfirmDlg::kAnswerReplace, kSkip = CReplaceConfirmDlg::kAnswerSkip,
                  kAll = CReplaceConfirmDlg::kAnswerAll, kCancel = CReplaceConfirmDlg::kAnswerCancel;
    const char* const body = "A cat, a Cat, a CAT and a cat.\n\n";
    struct Case {
        const char* name;
        std::vector<int> answers;
        const char* edited;  // typed as the first question's replacement
        const char* after;
        int found, replaced;
        bool closed;  // Cancel closes the replace dialog
    };
    const Case cases[] = {
        {"replace both", {kReplace, kReplace}, nullptr, "A dog, a dog, a dog and a dog.", 4, 4, false},
        {"skip both", {kSkip, kSkip}, nullptr, "A dog, a Cat, a CAT and a dog.", 4, 2, false},
        {"all at the first", {kAll}, nullptr, "A dog, a dog, a dog and a dog.", 4, 4, false},
        {"the replacement changed", {kReplace, kSkip}, "Dog", "A dog, a Dog, a CAT and a dog.", 4, 3, false},
        {"skip then all", {kSkip, kAll}, nullptr, "A dog, a Cat, a dog and a dog.", 4, 3, false},
        {"cancel", {kCancel}, nullptr, "A dog, a Cat, a CAT and a cat.", 2, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LumenwriteView* view = StartShown(WriteDocument("doc.tex", body));
        ASSERT_NE(view, nullptr);
        const std::string before = Body(*view);
        CReplaceDlg* dialog = OpenCatToDog();
        ASSERT_NE(dialog, nullptr);
        shown_.clear();
        Click(dialog->ReplaceAllButton());
        const char* asked[] = {"Cat", "CAT"};
        for (std::size_t i = 0; i < c.answers.size(); ++i) {
            CReplaceConfirmDlg* confirm = Confirmation();
            ASSERT_NE(confirm, nullptr) << "question " << i;
            EXPECT_TRUE(shown_.empty()) << "nothing told while a question is open";
            EXPECT_FALSE(dialog->isEnabled()) << "the replace dialog waits for the answer";
            EXPECT_EQ(confirm->FoundMarkup(), asked[i]);
            EXPECT_EQ(confirm->ReplacementMarkup(), "dog");
            EXPECT_TRUE(view->HasSelection()) << "the occurrence asked about is selected";
            if (i == 0 && c.edited) TypeInto(*confirm, 1, c.edited);
            Click(confirm->Button(c.answers[i]));
        }
        EXPECT_EQ(Confirmation(), nullptr);
        ASSERT_EQ(shown_.size(), 1u);
        EXPECT_EQ(shown_.front(),
                  c.replaced == 1 ? Text(CReplaceDlg::kReplacedOneOf, c.found) : Text(CReplaceDlg::kReplacedCounts, c.found, c.replaced));
        EXPECT_NE(Body(*view).find(c.after), std::string::npos) << Body(*view);
        EXPECT_EQ(CDlgView::Dialogs().empty(), c.closed);
        if (!c.closed) Click(dialog->CloseButton());
        ASSERT_TRUE(Run(kEditUndo));
        EXPECT_EQ(Body(*view), before) << "one Undo restores every replacement";
        app_.reset();
    }
}

// The occurrences lie in paragraphs after the caret's, and the one asked
// about in another than the last replaced: after the answers the caret goes
// back where it was, and one Undo still takes back every replacement of
// every paragraph.
TEST_F(FindReplaceDialogTest, AConfirmedReplaceAllOverSeveralParagraphsIsTakenBackByOneUndo)
{
    const int answers[] = {CReplaceConfirmDlg::kAnswerReplace, CReplaceConfirmDlg::kAnswerAll};
    for (int answer : answers) {
        SCOPED_TRACE(answer);
        LumenwriteView* view = StartShown(WriteDocument("doc.tex", "First words.\n\nA cat and a Cat.\n\nAnother cat here.\n\nLast cat.\n"));
        ASSERT_NE(view, nullptr);
        const std::string before = Body(*view);
        CReplaceDlg* dialog = OpenCatToDog();
        ASSERT_NE(dialog, nullptr);
        shown_.clear();
        Click(dialog->ReplaceAllButton());
        CReplaceConfirmDlg* confirm = Confirmation();
        ASSERT_NE(confirm, nullptr);
        Click(confirm->Button(answer));
        EXPECT_EQ(Confirmation(), nullptr);
        ASSERT_EQ(shown_.size(), 1u);
        const std::string after = Body(*view);
        EXPECT_NE(after.find("A dog and a dog."), std::string::npos) << after;
        EXPECT_NE(after.find("Another dog here."), std::string::npos) << after;
        EXPECT_NE(after.find("Last dog."), std::string::npos) << after;
        Click(dialog->CloseButton());
        ASSERT_TRUE(Run(kEditUndo));
        EXPECT_EQ(Body(*view), before) << "one Undo restores every replacement";
        app_.reset();
    }
}

// What is searched is what was typed: the pattern typed as mathematics
// (Ctrl+M in the pattern's view) changes only the formula, never the same
// letters in the text around it; typed as text it changes the text and,
// inside words, the formula's letters too. One Undo restores the document.
TEST_F(FindReplaceDialogTest, AFormulaPatternReplacesOnlyInMathematics)
{
    struct Case {
        const char* name;
        bool patternMath, replacementMath;
        std::vector<const char*> changed;
        std::vector<const char*> unchanged;
        int found;
    };
    const Case cases[] = {
        {"text by text", false, false, {"The dog sat on the mat. A dog is not a dogegory.", "Another dog here, and $x+dog=y$ in"}, {}, 5},
        {"formula by formula",
         true,
         true,
         {"and $x+dog=y$ in"},
         {"The cat sat on the mat. A Cat is not a category.", "Another cat here,"},
         1},
        {"formula by text", true, false, {"and $x+dog=y$ in"}, {"The cat sat on the mat. A Cat is not a category.", "Another cat here,"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LumenwriteView* view = StartShown(WriteDocument("doc.tex", kBody));
        ASSERT_NE(view, nullptr);
        const std::string before = Body(*view);
        ASSERT_TRUE(Run(kEditReplace));
        CFindDlg* dialog = Open();
        ASSERT_NE(dialog, nullptr);
        auto* replace = dynamic_cast<CReplaceDlg*>(dialog);
        ASSERT_NE(replace, nullptr);
        TypeInto(*dialog, 0, "cat", c.patternMath);
        TypeInto(*dialog, 1, "dog", c.replacementMath);
        shown_.clear();
        Click(replace->ReplaceAllButton());
        // Typed as text, "cat" also finds "Cat", which is asked about.
        if (CReplaceConfirmDlg* confirm = Confirmation(); confirm && !c.patternMath) Click(confirm->Button(CReplaceConfirmDlg::kAnswerAll));
        ASSERT_EQ(shown_.size(), 1u);
        EXPECT_EQ(shown_.front(), c.found == 1 ? Text(CReplaceDlg::kReplacedOnly) : Text(CReplaceDlg::kReplacedCounts, c.found, c.found));
        const std::string after = Body(*view);
        for (const char* text : c.changed) EXPECT_NE(after.find(text), std::string::npos) << text << " in " << after;
        for (const char* text : c.unchanged) EXPECT_NE(after.find(text), std::string::npos) << text << " in " << after;
        Click(dialog->CloseButton());
        ASSERT_TRUE(Run(kEditUndo));
        EXPECT_EQ(Body(*view), before) << "one Undo restores every replacement";
        app_.reset();
    }
}

// Find Next walks the occurrences; at the end the question is answered
// and the count told.
TEST_F(FindReplaceDialogTest, FindNextSelectsEachOccurrenceAndCountsThemAtTheEnd)
{
    LumenwriteView* view = StartShown(WriteDocument("doc.tex", kBody));
    ASSERT_NE(view, nullptr);
    const std::string before = Body(*view);
    ASSERT_TRUE(Run(kEditFind));
    CFindDlg* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dynamic_cast<CReplaceDlg*>(dialog), nullptr);
    TypeInto(*dialog, 0, "cat");
    dialog->Option(CFindDlg::kWholeWords)->setChecked(true);
    shown_.clear();
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        Click(dialog->FindButton());
        EXPECT_TRUE(shown_.empty());
        EXPECT_TRUE(view->HasSelection()) << "the occurrence found is selected";
    }
    // The end of the document: No to going on from the start.
    answers_ = {afx::IDNO};
    Click(dialog->FindButton());
    ASSERT_EQ(shown_.size(), 2u);
    EXPECT_EQ(shown_[0], Text(CFindDlg::kAskWrapForward));
    EXPECT_EQ(shown_[1], Text(CFindDlg::kFoundMany, 4));
    EXPECT_FALSE(dialog->FindButton()->isEnabled());
    EXPECT_EQ(Body(*view), before);
    Click(dialog->CloseButton());
    EXPECT_TRUE(CDlgView::Dialogs().empty());
}

// The occurrence found is shown highlighted in the document while the
// dialog keeps the keyboard: the view, painted again, shows it inverted.
TEST_F(FindReplaceDialogTest, TheOccurrenceFoundIsHighlightedWhileTheDialogKeepsTheKeyboard)
{
    LumenwriteView* view = StartShown(WriteDocument("doc.tex", "A cat sat on the mat.\n\n"));
    ASSERT_NE(view, nullptr);
    // Dark pixels of the view as a person sees it after it is painted again.
    const auto dark = [view] {
        view->update();
        QApplication::processEvents();
        const QImage image = view->grab().toImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) count += qGray(image.pixel(x, y)) < 80 ? 1 : 0;
        return count;
    };
    const int before = dark();
    ASSERT_TRUE(Run(kEditFind));
    CFindDlg* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    TypeInto(*dialog, 0, "cat");
    const int typed = dark();
    Click(dialog->FindButton());
    ASSERT_TRUE(view->HasSelection());
    EXPECT_FALSE(view->hasFocus()) << "the dialog keeps the keyboard";
    // An inverted word of three letters is well over a hundred pixels.
    EXPECT_GT(dark(), std::max(before, typed) + 100) << "before " << before << ", typed " << typed;
    EXPECT_GT(dark(), std::max(before, typed) + 100) << "a second paint keeps it";
    Click(dialog->CloseButton());
}

// A dialog never moved by the user opens over the middle of the main
// window (a position never stored read as the window's corner); once moved
// and closed after a search, it opens where it was left.
TEST_F(FindReplaceDialogTest, TheDialogOpensOverTheMainWindowUntilTheUserMovesIt)
{
    LumenwriteView* view = StartShown(WriteDocument("doc.tex", kBody));
    ASSERT_NE(view, nullptr);
    QWidget* main = app_->MainFrame();
    main->move(40, 30);
    QApplication::processEvents();
    ASSERT_TRUE(Run(kEditFind));
    CFindDlg* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(dialog->Frame(), nullptr);
    const QPoint middle = main->frameGeometry().center();
    const QRect first = dialog->Frame()->frameGeometry();
    EXPECT_LE(std::abs(first.center().x() - middle.x()), 2) << first.x() << "," << first.y();
    EXPECT_LE(std::abs(first.center().y() - middle.y()), 2) << first.x() << "," << first.y();
    // Moved, searched, closed: the next one opens where this one was.
    const QPoint moved = main->frameGeometry().topLeft() + QPoint(120, 90);
    dialog->Frame()->move(moved);
    QApplication::processEvents();
    TypeInto(*dialog, 0, "cat");
    Click(dialog->FindButton());
    Click(dialog->CloseButton());
    ASSERT_TRUE(Run(kEditFind));
    dialog = Open();
    ASSERT_NE(dialog, nullptr);
    const QPoint again = dialog->Frame()->frameGeometry().topLeft();
    EXPECT_LE((again - moved).manhattanLength(), 4) << again.x() << "," << again.y();
    Click(dialog->CloseButton());
}

// Replace takes the occurrence found and finds the next; each question
// answered; Undo takes the replacements back one by one.
TEST_F(FindReplaceDialogTest, ReplaceStepsThroughTheOccurrencesAndGoesOnFromTheStartWhenAsked)
{
    LumenwriteView* view = StartShown(WriteDocument("doc.tex", "One cat.\n\nTwo cat.\n\nThree cat.\n\n"));
    ASSERT_NE(view, nullptr);
    const std::string before = Body(*view);
    // The caret in the second paragraph: the search starts there.
    QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_Down);
    ASSERT_TRUE(Run(kEditReplace));
    auto* dialog = dynamic_cast<CReplaceDlg*>(Open());
    ASSERT_NE(dialog, nullptr);
    TypeInto(*dialog, 0, "cat");
    TypeInto(*dialog, 1, "owl");
    EXPECT_FALSE(dialog->ReplaceButton()->isEnabled()) << "nothing found yet";
    shown_.clear();
    Click(dialog->FindButton());
    ASSERT_TRUE(dialog->ReplaceButton()->isEnabled());
    // The second paragraph's, then the third's: the end of the document is
    // reached and the question answered Yes; the first one is found.
    Click(dialog->ReplaceButton());
    EXPECT_EQ(Body(*view).find("Two cat"), std::string::npos);
    EXPECT_TRUE(shown_.empty());
    answers_ = {afx::IDYES};
    Click(dialog->ReplaceButton());
    ASSERT_EQ(shown_.size(), 1u) << Body(*view);
    EXPECT_EQ(shown_[0], Text(CFindDlg::kAskWrapForward));
    const std::string twoDone = Body(*view);
    EXPECT_NE(twoDone.find("One cat"), std::string::npos) << twoDone;
    EXPECT_NE(twoDone.find("Two owl"), std::string::npos) << twoDone;
    EXPECT_NE(twoDone.find("Three owl"), std::string::npos) << twoDone;
    // The last one; the search ends where it began, and tells the counts.
    Click(dialog->ReplaceButton());
    const std::string all = Body(*view);
    EXPECT_EQ(all.find("cat"), std::string::npos) << all;
    ASSERT_EQ(shown_.size(), 2u);
    EXPECT_EQ(shown_[1], Text(CReplaceDlg::kReplacedCounts, 3, 3));
    Click(dialog->CloseButton());
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(Run(kEditUndo)) << i;
    EXPECT_EQ(Body(*view), before);
}

// A selection is searched in itself: Backward is off and disabled, Replace
// All stays inside it and asks whether to search the rest (No).
TEST_F(FindReplaceDialogTest, ASelectionIsTheScopeOfReplaceAll)
{
    LumenwriteView* view = StartShown(WriteDocument("doc.tex", "a cat\n\nb cat\n\n"));
    ASSERT_NE(view, nullptr);
    const std::string before = Body(*view);
    // The first paragraph selected.
    QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_End, Qt::ShiftModifier);
    ASSERT_TRUE(view->HasSelection());
    ASSERT_TRUE(Run(kEditReplace));
    auto* dialog = dynamic_cast<CReplaceDlg*>(Open());
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->Scoped());
    EXPECT_FALSE(dialog->Option(CFindDlg::kBackward)->isEnabled());
    EXPECT_FALSE(dialog->Option(CFindDlg::kBackward)->isChecked());
    TypeInto(*dialog, 0, "cat");
    TypeInto(*dialog, 1, "dog");
    answers_ = {afx::IDNO};
    shown_.clear();
    Click(dialog->ReplaceAllButton());
    ASSERT_EQ(shown_.size(), 2u);
    EXPECT_EQ(shown_[0], Text(CFindDlg::kAskLeaveSelection));
    EXPECT_EQ(shown_[1], Text(CReplaceDlg::kReplacedOnly));
    const std::string after = Body(*view);
    EXPECT_NE(after.find("a dog"), std::string::npos) << after;
    EXPECT_NE(after.find("b cat"), std::string::npos) << after;
    Click(dialog->CloseButton());
    ASSERT_TRUE(Run(kEditUndo));
    EXPECT_EQ(Body(*view), before);
}

// Backward searching disables Replace All and asks the question of the
// document's start; the options and the pattern are kept only once a
// search was made, and the next dialog opens with them.
TEST_F(FindReplaceDialogTest, TheOptionsAndThePatternAreKeptOnlyAfterASearch)
{
    LumenwriteView* view = StartShown(WriteDocument("doc.tex", kBody));
    ASSERT_NE(view, nullptr);
    const std::string patternBefore = CFindDlg::LastPattern();
    // Closed without a search: neither the option nor the pattern is kept.
    ASSERT_TRUE(Run(kEditReplace));
    auto* dialog = dynamic_cast<CReplaceDlg*>(Open());
    ASSERT_NE(dialog, nullptr);
    TypeInto(*dialog, 0, "unsearched");
    QTest::keyClick(dialog->Option(CFindDlg::kBackward), Qt::Key_Space);
    ASSERT_TRUE(dialog->Option(CFindDlg::kBackward)->isChecked());
    EXPECT_FALSE(dialog->ReplaceAllButton()->isEnabled()) << "Replace All is not offered backward";
    EXPECT_TRUE(dialog->FindButton()->isEnabled());
    Click(dialog->CloseButton());
    EXPECT_EQ(CFindDlg::LastPattern(), patternBefore);

    ASSERT_TRUE(Run(kEditReplace));
    dialog = dynamic_cast<CReplaceDlg*>(Open());
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->Option(CFindDlg::kBackward)->isChecked());
    TypeInto(*dialog, 0, "mat");
    QTest::keyClick(dialog->Option(CFindDlg::kBackward), Qt::Key_Space);
    // From the end of the document backward: "mathematics" then "mat".
    view->setFocus();
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    shown_.clear();
    Click(dialog->FindButton());
    Click(dialog->FindButton());
    answers_ = {afx::IDNO};
    Click(dialog->FindButton());
    ASSERT_EQ(shown_.size(), 2u);
    EXPECT_EQ(shown_[0], Text(CFindDlg::kAskWrapBackward));
    EXPECT_EQ(shown_[1], Text(CFindDlg::kFoundMany, 2));
    Click(dialog->CloseButton());
    EXPECT_NE(CFindDlg::LastPattern().find("mat"), std::string::npos);

    ASSERT_TRUE(Run(kEditReplace));
    dialog = dynamic_cast<CReplaceDlg*>(Open());
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->Option(CFindDlg::kBackward)->isChecked()) << "kept from the last search";
    EXPECT_FALSE(dialog->Option(CFindDlg::kWholeWords)->isChecked());
    EXPECT_FALSE(dialog->PatternEmpty()) << "the last pattern is offered again";
    Click(dialog->CloseButton());
    ASSERT_TRUE(Run(kEditFind));
    CFindDlg* find = Open();
    ASSERT_NE(find, nullptr);
    EXPECT_FALSE(find->Option(CFindDlg::kBackward)->isChecked()) << "the find dialog keeps its own options";
    EXPECT_TRUE(find->FindButton()->isEnabled());
    Click(find->CloseButton());
}

// Replace is not offered on a read-only document; Find is.
TEST_F(FindReplaceDialogTest, AReadOnlyDocumentOffersFindButNotReplace)
{
    const std::string path = WriteDocument("locked.tex", kBody);
    chmod(path.c_str(), 0444);
    LumenwriteView* view = StartShown(path);
    chmod(path.c_str(), 0644);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->GetDocument().IsReadOnly());
    QAction* find = app_->MainFrame()->CommandAction(kEditFind);
    QAction* replace = app_->MainFrame()->CommandAction(kEditReplace);
    app_->MainFrame()->OnUpdateCommand(kEditFind, find);
    app_->MainFrame()->OnUpdateCommand(kEditReplace, replace);
    EXPECT_TRUE(find->isEnabled());
    EXPECT_FALSE(replace->isEnabled());
}

}  // namespace
