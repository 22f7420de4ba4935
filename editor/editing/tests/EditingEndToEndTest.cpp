// Edits of a loaded paragraph through the editing executor: typing,
// deleting, selecting, cutting, pasting and wrapping a range in
// mathematics, each undone and redone; the written paragraphs after every
// step, and the original bytes after the whole sequence is undone. Bad
// input: positions outside the document, stale positions, refused kinds.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "AppAlerts.h"
#include "AppResources.h"
#include "EditingFixture.h"
#include "math/MathNodeMakers.h"
#include "PositionRunners.h"
#include "TextNodeMakers.h"
#include "AlertIds.h"
#include "platform/res/Resources.h"

using namespace editing_test;

namespace {

// Drives the editing executor with numbered requests on small documents and compares the whole
// text after each one. A test builds its own View, places the caret or a range, runs a request and
// reads the text back, with paragraphs separated by a line feed and mathematics written between
// dollar signs. Offsets count through the whole document and a paragraph break takes one place, so
// in "ab", "cd" offset 3 is the start of the second paragraph. Code 12 undoes, and redoes when
// given kRedo; the clipboard is shared between views, so its content passes from one step or view
// to the next.
class EditingEndToEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        RegisterTextNodeMakers();
        RegisterMathNodeMakers();
    }
};

TEST_F(EditingEndToEnd, EachEditIsUndoneAndRedoneAndTheWholeSequenceUndoesToTheOriginalBytes)
{
    View view({"alpha beta", "gamma"});
    const std::string original = view.file.AllText();
    ASSERT_EQ(original, "alpha beta\ngamma");

    struct Step {
        const char* name;
        std::function<bool(View&)> run;
        const char* after;
    };
    // The steps build on each other and can't be reordered. The backspace sets no caret of its
    // own: it relies on the redo of the typing leaving the caret behind the Z.
    const Step steps[] = {
        {"typing at the end of the first word",
         [](View& v) {
             v.CaretAt(5);
             return v.Type(u"XYZ");
         },
         "alphaXYZ beta\ngamma"},
        {"deleting backward", [](View& v) { return v.Run(8); }, "alphaXY beta\ngamma"},
        {"selecting the first word and cutting it",
         [](View& v) {
             // Seven characters cover "alphaXY" and leave the blank before "beta".
             v.Select(0, 7);
             return v.Run(3);
         },
         " beta\ngamma"},
        {"pasting at the end of the paragraph",
         [](View& v) {
             // " beta" is five characters long, so 5 is its end. The clipboard still holds
             // "alphaXY", since undoing and redoing the cut doesn't empty it.
             v.CaretAt(5);
             return v.Run(18);
         },
         " betaalphaXY\ngamma"},
        {"wrapping a word in mathematics",
         [](View& v) {
             // Starts behind the leading blank and takes the four letters of "beta", not the
             // "alpha" that now follows without a gap.
             v.Select(1, 4);
             return v.RunInt(30, 2);
         },
         " $beta$alphaXY\ngamma"},
    };
    // Entry i is the text after i steps, with the original at 0. During a step the last entry is
    // therefore the text an undo must give back.
    std::vector<std::string> states{original};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        ASSERT_TRUE(step.run(view));
        EXPECT_EQ(view.file.AllText(), step.after);
        // Undo gives the state before, redo the state after, and undo again.
        EXPECT_TRUE(view.Run(12));
        EXPECT_EQ(view.file.AllText(), states.back());
        EXPECT_TRUE(view.RunInt(12, EditController::kRedo));
        EXPECT_EQ(view.file.AllText(), step.after);
        states.push_back(step.after);
    }
    // The whole sequence undone, newest first.
    for (std::size_t i = states.size() - 1; i > 0; --i) {
        SCOPED_TRACE(i);
        // A redo leaves its own record over the step's, so each state
        // takes the redo's record and then the step's own.
        while (view.file.AllText() != states[i - 1] && view.Run(12)) {}
        EXPECT_EQ(view.file.AllText(), states[i - 1]);
    }
    EXPECT_EQ(view.file.AllText(), original);
    // Everything redone brings the last state back.
    while (view.RunInt(12, EditController::kRedo)) {}
    EXPECT_EQ(view.file.AllText(), states.back());
}

TEST_F(EditingEndToEnd, EditsThatJoinSplitOrMakeParagraphsAreOneStepEachUndoneAndRedone)
{
    View view({"ab", "cd", "ef", "gh"});
    const std::string original = view.file.AllText();

    struct Step {
        const char* name;
        std::function<bool(View&)> run;
        const char* after;
    };
    const Step steps[] = {
        {"Delete at the end of a paragraph joins the next",
         [](View& v) {
             // Offset 2 is the end of "ab", so the forward delete takes the paragraph break.
             v.CaretAt(2);
             return v.Run(6);
         },
         "abcd\nef\ngh"},
        {"Backspace at the start of a paragraph joins it to the one before",
         [](View& v) {
             // "abcd" fills 0 to 3, its end is 4 and the break leads to 5, the start of "ef".
             v.CaretAt(5);
             return v.Run(8);
         },
         "abcdef\ngh"},
        {"a new paragraph",
         [](View& v) {
             v.CaretAt(3);
             return v.Run(26);
         },
         "abc\ndef\ngh"},
        {"cutting a range over two paragraphs",
         [](View& v) {
             // The five places are b, c, the break, d and e. What is left, "a" and "f", joins into
             // one paragraph, and "bc", "de" go to the clipboard for the two pastes below.
             v.Select(1, 5);
             return v.Run(3);
         },
         "af\ngh"},
        {"pasting two paragraphs",
         [](View& v) {
             // In "af", "gh" offset 4 lies between g and h. The first pasted paragraph joins the g
             // and the last one takes the h, which gives "gbc" and "deh".
             v.CaretAt(4);
             return v.Run(18);
         },
         "af\ngbc\ndeh"},
        {"typing over a range over two paragraphs",
         [](View& v) {
             // Covers f, the break, g and b, so the X ends up between "a" and "c".
             v.Select(1, 4);
             return v.Type(u"X");
         },
         "aXc\ndeh"},
        {"pasting over a range over two paragraphs",
         [](View& v) {
             // Covers c, the break and d. The clipboard still has the two paragraphs of the cut,
             // so "aX" takes "bc" and "de" goes before "eh".
             v.Select(2, 3);
             return v.Run(18);
         },
         "aXbc\ndeeh"},
        {"a new paragraph after two letters",
         [](View& v) {
             v.CaretAt(2);
             return v.Run(26);
         },
         "aX\nbc\ndeeh"},
        {"typing over a range over three paragraphs",
         [](View& v) {
             // The seven places are X, a break, b, c, a break, d and e. The whole middle paragraph
             // goes, and "a" and "eh" meet around the typed letters.
             v.Select(1, 7);
             return v.Type(u"YZ");
         },
         "aYZeh"},
    };
    std::vector<std::string> states{original};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        ASSERT_TRUE(step.run(view));
        EXPECT_EQ(view.file.AllText(), step.after);
        // One undo gives the state before, redo the state after.
        EXPECT_TRUE(view.Run(12));
        EXPECT_EQ(view.file.AllText(), states.back());
        EXPECT_TRUE(view.RunInt(12, EditController::kRedo));
        EXPECT_EQ(view.file.AllText(), step.after);
        // The redone step is undone and redone again.
        EXPECT_TRUE(view.Run(12));
        EXPECT_EQ(view.file.AllText(), states.back());
        EXPECT_TRUE(view.RunInt(12, EditController::kRedo));
        EXPECT_EQ(view.file.AllText(), step.after);
        states.push_back(step.after);
    }
    for (std::size_t i = states.size() - 1; i > 0; --i) {
        SCOPED_TRACE(i);
        // Repeated undos are needed because the redos above left records of their own on top of
        // each step's.
        while (view.file.AllText() != states[i - 1] && view.Run(12)) {}
        EXPECT_EQ(view.file.AllText(), states[i - 1]);
    }
    EXPECT_EQ(view.file.AllText(), original);
}

TEST_F(EditingEndToEnd, UndoingTypingOverParagraphsSelectsWhatCameBackAndRedoTypesItAgain)
{
    View view({"one two", "three four"});
    // Nine places from 4 on: "two", the break and "three".
    view.Select(4, 9);
    ASSERT_TRUE(view.Type(u"2"));
    EXPECT_EQ(view.file.AllText(), "one 2 four");
    // One step: the paragraphs come back at once, the range over them
    // selected (copied as two paragraphs); redo types over them again.
    ASSERT_TRUE(view.Run(12));
    EXPECT_EQ(view.file.AllText(), "one two\nthree four");
    // The selection is read as written text with its markup, so the checks look for the words
    // behind a closing bracket and not for an exact string.
    const std::string selected = view.Selected();
    EXPECT_NE(selected.find(">two\n"), std::string::npos) << selected;
    EXPECT_NE(selected.find(">three"), std::string::npos) << selected;
    // The range must end before " four", which the typing never touched.
    EXPECT_EQ(selected.find("four"), std::string::npos) << selected;
    ASSERT_TRUE(view.RunInt(12, EditController::kRedo));
    EXPECT_EQ(view.file.AllText(), "one 2 four");
}

TEST_F(EditingEndToEnd, ADocumentChangingRequestComesBackAsCode120AndACaretMoveKeepsItsCode)
{
    View view({"ab cd"});
    // The request is built by hand because Run writes its outcome back into it, and the code is
    // read from it afterwards.
    EngineRequest move(32, nullptr);
    view.CaretAt(2);
    EXPECT_TRUE(view.Run(move));
    EXPECT_EQ(move.Code(), 32);
    // The move took the caret from 2 to 1, so this delete removes the b and leaves "a cd".
    EngineRequest remove(6, nullptr);
    EXPECT_TRUE(view.Run(remove));
    EXPECT_EQ(remove.Code(), 120);
    EXPECT_EQ(view.file.AllText(), "a cd");
}

TEST_F(EditingEndToEnd, TypingOverASelectionReplacesItAndItsUndoSelectsWhatCameBack)
{
    View view({"one two three"});
    view.Select(4, 3);
    ASSERT_TRUE(view.Type(u"2"));
    EXPECT_EQ(view.file.AllText(), "one 2 three");
    // The range state is 0 without a range, 1 for a range inside one paragraph and 2 for one
    // across paragraphs.
    EXPECT_EQ(view.controller->RangeState(), 0);
    ASSERT_TRUE(view.Run(12));
    EXPECT_EQ(view.file.AllText(), "one two three");
    EXPECT_EQ(view.controller->RangeState(), 1);
}

TEST_F(EditingEndToEnd, DeletingAtTheEndOfAParagraphJoinsTheNextAndUndoSplitsThemAgain)
{
    View view({"ab", "cd"});
    view.CaretAt(2);
    ASSERT_TRUE(view.Run(6));
    EXPECT_EQ(view.file.AllText(), "abcd");
    // The joined paragraph is one part and not two parts shown together.
    EXPECT_EQ(view.file.PartCount(), 1);
    ASSERT_TRUE(view.Run(12));
    EXPECT_EQ(view.file.AllText(), "ab\ncd");
}

TEST_F(EditingEndToEnd, ANewParagraphSplitsThePartAtTheCaret)
{
    View view({"ab cd"});
    view.CaretAt(2);
    ASSERT_TRUE(view.Run(26));
    EXPECT_EQ(view.file.PartCount(), 2);
    EXPECT_EQ(view.file.AllText(), "ab\n cd");
    // The caret goes along to the new part, which starts with the blank that stood behind it.
    EXPECT_EQ(view.controller->Caret().Part(), view.file.PartAt(1));
}

TEST_F(EditingEndToEnd, CopyPlacesTheRangeOnTheClipboardAndSelectAllCoversTheDocument)
{
    View view({"ab cd", "ef"});
    view.Select(0, 2);
    ASSERT_TRUE(view.Run(41));
    ByteBuffer text;
    ASSERT_TRUE(GetEditClipboard().GetText(text));
    // Built from pointer and length, so the comparison doesn't depend on a terminating zero.
    EXPECT_EQ(std::string(text.GetData(), text.GetLength()), "ab");
    EXPECT_TRUE(view.Run(107));
    // Select all runs over two paragraphs, hence 2, where the same call on a single paragraph
    // would not cross a part.
    EXPECT_EQ(view.controller->RangeState(), 2);
    EXPECT_EQ(view.file.AllText(), "ab cd\nef");
}

// ---- Bad input ----------------------------------------------------------------------------------

TEST_F(EditingEndToEnd, LocationsOutsideTheDocumentAreRefusedAndChangeNothing)
{
    View view({"ab cd"});
    view.CaretAt(1);
    const std::string where = view.controller->Caret().WriteLocation().c_str();
    const char* bad[] = {"", "0x0003p99131,1;", "0x0002p1131,99;", "garbage", "0xffffp1"};
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        // A new request for each text, since a run may change the request it is given.
        EngineRequest go(123, nullptr);
        go.SetString(0, text, static_cast<int>(std::strlen(text)));
        EXPECT_FALSE(view.Run(go));
        EXPECT_EQ(view.file.AllText(), "ab cd");
    }
    // Moves past either edge of the document do nothing.
    view.RunInt(67, 1);
    EXPECT_FALSE(view.Run(32));
    view.RunInt(67, 2);
    EXPECT_FALSE(view.Run(31));
    EXPECT_FALSE(view.Run(6));
    EXPECT_EQ(view.file.AllText(), "ab cd");
}

TEST_F(EditingEndToEnd, APositionMadeStaleByADeleteStillRunsWhereItWasMoved)
{
    View view({"ab", "cd"});
    // A second position in the second paragraph, then the paragraphs are
    // joined: the position moves with the join instead of naming a part
    // that has gone.
    view.CaretAt(3);
    // A position of its own, separate from the caret, which moves away in the next line.
    EditPosition stale(view.controller->Caret());
    view.CaretAt(2);
    ASSERT_TRUE(view.Run(6));
    ASSERT_EQ(view.file.PartCount(), 1);
    // The second part is gone after the join, so a position that still named it would point at
    // nothing in the document.
    EXPECT_EQ(stale.Part(), view.file.PartAt(0));
    EngineRequest type(10, nullptr);
    const char16_t x = u'x';
    type.SetInteger(1, 1);
    type.SetWideString(2, &x, 1);
    // Runs at the given position and not at the view's caret, which is what puts the moved
    // position to use.
    EXPECT_TRUE(RunAt(stale, type, *view.display));
    EXPECT_NE(view.file.AllText().find('x'), std::string::npos);
}

TEST_F(EditingEndToEnd, KindsTheDocumentRefusesChangeNothing)
{
    View view({"ab", "cd"});
    struct Case {
        const char* name;
        std::function<bool(View&)> run;
    };
    // The cases share one view, and the undo and redo come first, while nothing has been recorded.
    // Because each case is refused, none leaves a record or a changed text for the next.
    const Case cases[] = {
        {"an undo with nothing recorded", [](View& v) { return v.Run(12); }},
        {"a redo with nothing undone", [](View& v) { return v.RunInt(12, EditController::kRedo); }},
        {"a code without a handler", [](View& v) { return v.Run(4); }},
        {"a code outside the table", [](View& v) { return v.Run(999); }},
        {"typing without characters", [](View& v) { return v.Type(u""); }},
        {"text mode over a range across parts",
         [](View& v) {
             // Four places cover "ab", the break and the c, so the range crosses into the second
             // part.
             v.Select(0, 4);
             return v.RunInt(30, 1);
         }},
        {"a paste with nothing to paste",
         [](View& v) {
             EngineRequest paste(18, nullptr);
             paste.SetInteger(3, 3);
             return v.Run(paste);
         }},
        {"computation without an engine",
         [](View& v) {
             // A valid range is selected first, so that the missing engine is the reason for the
             // refusal and not an empty selection.
             v.Select(0, 1);
             return v.Run(128);
         }},
        {"a cut without a range",
         [](View& v) {
             // Setting the caret drops the range that the case before left selected; otherwise the
             // cut would succeed.
             v.CaretAt(1);
             return v.Run(3);
         }},
        {"the selected object without a range",
         [](View& v) {
             v.CaretAt(1);
             return v.Run(66);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.run(view));
        EXPECT_EQ(view.file.AllText(), "ab\ncd");
    }
    // The range across parts was refused with the alert naming text mode.
    bool alerted = false;
    // Alerts of all cases are collected in the view, so it is enough that one of them has this id.
    for (const auto& [type, id] : view.alerts.alerts) alerted |= id == alertid::kAcrossParts;
    EXPECT_TRUE(alerted);
}

// The alert that refuses a change of mode over parts names the change in
// words, as the program's strings have them.
TEST_F(EditingEndToEnd, AModeChangeAcrossPartsIsRefusedNamingTheChange)
{
    auto module = lwp::LoadResourceModule("lwz550ENU");
    ASSERT_NE(module, nullptr);
    SetAppResourceHandle(module.get());
    // Keeps the id with the final wording, which an id alone would not show. Posted alerts are
    // ignored and don't enter the count.
    struct Texts : AppAlertSink {
        std::vector<std::pair<unsigned, std::string>> shown;
        int ShowAlert(int, unsigned id, const TextString& text) override
        {
            shown.emplace_back(id, text.str());
            return 0;
        }
        void PostAlertString(int, unsigned, const TextString&) override {}
    };
    const struct {
        int mode;
        const char* named;
    } cases[] = {{1, "Turning the selection into text"}, {2, "Turning the selection into mathematics"}};
    for (const auto& c : cases) {
        View view({"ab", "cd"});
        Texts texts;
        AppAlertSink* previous = SetAppAlertSink(&texts);
        // The same four places as in the refusal test above, reaching from the first part into the
        // second.
        view.Select(0, 4);
        EXPECT_FALSE(view.RunInt(30, c.mode));
        // The earlier sink goes back before texts leaves its scope, so the application is not left
        // with a pointer to a destroyed object.
        SetAppAlertSink(previous);
        EXPECT_EQ(view.file.AllText(), "ab\ncd");
        // Stops the test when no alert came, because the lines below read the first entry.
        ASSERT_EQ(texts.shown.size(), 1u) << c.mode;
        EXPECT_EQ(texts.shown[0].first, alertid::kAcrossParts);
        // Searching backward from position 0 can only match at the very start, so this tests that
        // the text begins with the words for the mode.
        EXPECT_EQ(texts.shown[0].second.rfind(c.named, 0), 0u) << texts.shown[0].second;
    }
    // Cleared while the module is still loaded, since it is unloaded at the end of this test and
    // the handle would otherwise outlive it.
    SetAppResourceHandle(nullptr);
}

TEST_F(EditingEndToEnd, ARangeDragBlocksEverythingButPaintAndTheMouse)
{
    View view({"ab"});
    // The state is set directly, so no mouse input is needed to get into a drag.
    view.controller->SetState(EditController::kRangeDrag);
    EXPECT_FALSE(view.Type(u"x"));
    EXPECT_EQ(view.file.AllText(), "ab");
    // Code 46 is one of those let through during a drag, so it still succeeds where typing was
    // refused.
    EXPECT_TRUE(view.Run(46));
}

}  // namespace

namespace {

TEST_F(EditingEndToEnd, ARangeAcrossPartsIsCutAndPastedAsPartsAndTheirUndoRestoresThem)
{
    View view({"one two", "three four", "five six"});
    // From inside the first part to inside the third.
    view.Select(4, 16);
    ASSERT_EQ(view.controller->RangeState(), 2);
    ASSERT_TRUE(view.Run(41));
    ByteBuffer copied;
    ASSERT_TRUE(GetEditClipboard().GetText(copied));
    const std::string text(copied.GetData(), copied.GetLength());
    // A range across parts is put on the clipboard behind this lead, unlike a range inside one
    // part, which is placed as its bare text.
    EXPECT_EQ(text.rfind("\n\t\n", 0), 0u);
    EXPECT_NE(text.find("three four"), std::string::npos);

    // Pasted at the end of a one-part document: the parts come along.
    View target({"start"});
    target.CaretAt(5);
    ASSERT_TRUE(target.Run(18));
    EXPECT_EQ(target.file.PartCount(), 3);
    // "two" joins "start", the full middle paragraph stays a part, and the single f becomes the
    // last one.
    EXPECT_EQ(target.file.AllText(), "starttwo\nthree four\nf");
    // One undo takes back the whole paste, both the joined text and the two added parts.
    ASSERT_TRUE(target.Run(12));
    EXPECT_EQ(target.file.AllText(), "start");
    EXPECT_EQ(target.file.PartCount(), 1);
}

}  // namespace
