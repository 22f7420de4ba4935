// Find and replace through the executor (request 23 with the find record):
// find steps select each occurrence over the parts, replace steps replace
// the selected one and select the next, replace all changes every part in
// one undoable record, and malformed requests change nothing.
#include <gtest/gtest.h>

#include "EditingFixture.h"
#include "FindReplaceRecord.h"
#include "GridTestSupport.h"
#include "TextNodeMakers.h"
#include "math/MathNodeMakers.h"

#include <string>
#include <vector>

using namespace editing_test;

namespace {

// Drives searches over small in-memory documents and checks what they select, replace and report.
// A test builds a view, makes its pattern and replacement as paragraphs outside the document and
// passes them to Step together with a record. That record carries the mode and options in and the
// status and count out, and it also keeps the search going from one step to the next, so a
// sequence must use the same record throughout. Results are read from the selection, the file's
// whole text and the undo list.
class FindReplaceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The makers are registered once, before any test loads a paragraph, since the documents
        // and patterns here hold formulas as well as text.
        RegisterTextNodeMakers();
        RegisterMathNodeMakers();
    }

    // A paragraph of its own for the pattern or the replacement.
    std::unique_ptr<DocumentContext> Paragraph(View& view, const std::string& content)
    {
        // The context shares the view's document but is not added to its file, so it does not show
        // in AllText or PartCount. The caller must keep it alive for as long as steps use it.
        auto context = std::make_unique<DocumentContext>(DocumentContext::kParagraphContextKind, nullptr, &view.document);
        EXPECT_TRUE(doccontext_test::LoadToken(*context, view.document.named, doccontext_test::Token("Body", {}, content)));
        return context;
    }
    bool Step(View& view, FindReplaceRecord& record, DocumentContext* pattern, DocumentContext* replacement, std::int32_t turn = 0)
    {
        EngineRequest request(23, nullptr);
        request.SetPointer(0, pattern);
        // The slot stays unset without a replacement, so a replace request that lacks one can be
        // tested as well.
        if (replacement) request.SetPointer(1, replacement);
        // The slot is given a pointer to the record's FindRecord base, so the cast decides which
        // type of pointer goes in.
        request.SetPointer(2, static_cast<FindRecord*>(&record));
        // Slot 3 is filled only for a turn at the edge of the search; an ordinary step leaves it
        // out.
        if (turn) request.SetInteger(3, turn);
        return view.Run(request);
    }
};

TEST_F(FindReplaceTest, FindStepsSelectEachOccurrenceAcrossPartsAndStopAtTheEnd)
{
    View view({"ab cd", "ef ab gh ab", "ij"});
    auto pattern = Paragraph(view, "ab");
    FindReplaceRecord record;
    record.mode = 1;

    // The first part holds one occurrence and the second two, so the second is expected twice
    // before the search runs out.
    const ParagraphPart* expected[] = {view.file.PartAt(0), view.file.PartAt(1), view.file.PartAt(1)};
    for (const ParagraphPart* part : expected) {
        ASSERT_TRUE(Step(view, record, pattern.get(), nullptr));
        EXPECT_EQ(view.controller->Caret().Part(), part);
        EXPECT_EQ(view.Selected(), "ab");
        EXPECT_EQ(record.status, 1);
    }
    // The fourth step passes "ij" without a match, so it fails and reports the edge of the
    // document.
    EXPECT_FALSE(Step(view, record, pattern.get(), nullptr));
    EXPECT_EQ(record.status, FindReplaceRecord::kStatusAtDocumentEdge);
    EXPECT_EQ(view.file.AllText(), "ab cd\nef ab gh ab\nij");
    // Selecting is not an edit, so three successful steps leave nothing to undo.
    EXPECT_EQ(view.file.UndoCount(), 0);

    // Mode 0 ends the sequence where the last step left the range.
    record.mode = 0;
    EXPECT_TRUE(Step(view, record, pattern.get(), nullptr));
    // The record is closed by this request, which succeeds although it looks for nothing.
    EXPECT_EQ(record.started, 0);
}

TEST_F(FindReplaceTest, TurningBackAtTheEndSearchesFromTheStartUpToTheOrigin)
{
    View view({"ab one", "two ab"});
    auto pattern = Paragraph(view, "ab");
    FindReplaceRecord record;
    record.mode = 1;
    // From the second part: its occurrence, then the end of the document.
    view.CaretAt(7);
    // "ab one" has six characters, so six moves reach its end and the seventh enters the second
    // part. The search therefore starts behind the first occurrence.
    ASSERT_EQ(view.controller->Caret().Part(), view.file.PartAt(1));
    ASSERT_TRUE(Step(view, record, pattern.get(), nullptr));
    EXPECT_EQ(view.controller->Caret().Part(), view.file.PartAt(1));
    EXPECT_FALSE(Step(view, record, pattern.get(), nullptr));
    EXPECT_EQ(record.status, FindReplaceRecord::kStatusAtDocumentEdge);
    // Turning back finds the occurrence before where the search began ...
    ASSERT_TRUE(Step(view, record, pattern.get(), nullptr, 1));
    // The turned search begins again at the document's start and so reaches the part that the
    // first pass had skipped.
    EXPECT_EQ(view.controller->Caret().Part(), view.file.PartAt(0));
    EXPECT_EQ(view.Selected(), "ab");
    // ... and stops there.
    EXPECT_FALSE(Step(view, record, pattern.get(), nullptr, 2));
    // The status differs from the one at the document's end: this time the search stopped at the
    // place where it had begun, with text still following.
    EXPECT_EQ(record.status, FindReplaceRecord::kStatusAtLimit);
}

TEST_F(FindReplaceTest, ReplaceStepsReplaceTheSelectionAndUndoRestoresTheText)
{
    View view({"ab cd ab", "ab"});
    auto pattern = Paragraph(view, "ab");
    auto replacement = Paragraph(view, "xyz");
    FindReplaceRecord record;
    // Mode 2 replaces one occurrence per step, while mode 1 only finds.
    record.mode = 2;

    // The first step selects the first occurrence and changes nothing.
    ASSERT_TRUE(Step(view, record, pattern.get(), replacement.get()));
    EXPECT_EQ(view.file.AllText(), "ab cd ab\nab");
    // Nothing was selected by the search before this step, so there was no occurrence to replace
    // yet.
    EXPECT_EQ(view.Selected(), "ab");
    // Each further step replaces it and selects the next.
    ASSERT_TRUE(Step(view, record, pattern.get(), replacement.get()));
    EXPECT_EQ(view.file.AllText(), "xyz cd ab\nab");
    EXPECT_EQ(view.Selected(), "ab");
    // The last one in the part: the next occurrence is in the next part.
    ASSERT_TRUE(Step(view, record, pattern.get(), replacement.get()));
    EXPECT_EQ(view.file.AllText(), "xyz cd xyz\nab");
    EXPECT_EQ(view.controller->Caret().Part(), view.file.PartAt(1));
    EXPECT_EQ(view.Selected(), "ab");
    // Replacing the last occurrence finds nothing more, but replaced.
    ASSERT_TRUE(Step(view, record, pattern.get(), replacement.get()));
    EXPECT_EQ(view.file.AllText(), "xyz cd xyz\nxyz");
    // The step succeeded because it replaced something, so only the status tells that no further
    // occurrence was found.
    EXPECT_EQ(record.status, FindReplaceRecord::kStatusAtDocumentEdge);
    // The count runs over the whole sequence: four steps, of which the first only selected.
    EXPECT_EQ(record.replaced, 3);

    // Each replacement is an undo step of its own, so they come back one at a time, the latest
    // first.
    for (const char* text : {"xyz cd xyz\nab", "xyz cd ab\nab", "ab cd ab\nab"}) {
        ASSERT_TRUE(view.Run(12));
        EXPECT_EQ(view.file.AllText(), text);
    }
    // A fourth undo finds nothing, since selecting the occurrences left no steps between the
    // replacements.
    EXPECT_FALSE(view.Run(12));
}

TEST_F(FindReplaceTest, ReplaceAllChangesEveryPartInOneUndoableStep)
{
    View view({"a b a", "none", "b a", "a"});
    auto pattern = Paragraph(view, "a");
    auto replacement = Paragraph(view, "aa");
    FindReplaceRecord record;
    record.mode = 3;
    // With the caret at the start and no selection, the whole document is in range.
    view.RunInt(67, 1);
    // A replacement that holds the pattern is not searched again.
    ASSERT_TRUE(Step(view, record, pattern.get(), replacement.get()));
    // Each "a" is doubled once. If the inserted text were searched again, "aa" would match anew
    // and the count would pass 4.
    EXPECT_EQ(view.file.AllText(), "aa b aa\nnone\nb aa\naa");
    EXPECT_EQ(record.replaced, 4);
    // The mode moves on from 3 to 4 after a run over the whole document; the run inside a
    // selection further down leaves it at 3.
    EXPECT_EQ(record.mode, 4);
    EXPECT_EQ(view.controller->RangeState(), 0);
    // Three parts changed, yet a single undo step covers them all.
    EXPECT_EQ(view.file.UndoCount(), 1);

    ASSERT_TRUE(view.Run(12));
    EXPECT_EQ(view.file.AllText(), "a b a\nnone\nb a\na");
    EXPECT_EQ(view.file.UndoCount(), 0);
}

TEST_F(FindReplaceTest, ReplaceAllFromASelectionStaysInsideIt)
{
    View view({"ab ab ab ab"});
    auto pattern = Paragraph(view, "ab");
    auto replacement = Paragraph(view, "x");
    // The second and third words only.
    view.Select(3, 5);
    FindReplaceRecord record;
    record.mode = 3;
    ASSERT_TRUE(Step(view, record, pattern.get(), replacement.get()));
    EXPECT_EQ(view.file.AllText(), "ab x x ab");
    // The search ended at the selection's edge and not at the document's, and the status tells the
    // two apart.
    EXPECT_EQ(record.status, FindReplaceRecord::kStatusAtLimit);
    EXPECT_EQ(record.mode, 3);
}

// Find steps in either direction from a caret: typing over the last
// occurrence found shows which one it was.
TEST_F(FindReplaceTest, FindStepsRunForwardOrBackwardOverTheParts)
{
    struct Case {
        const char* name;
        std::vector<std::string> paragraphs;
        int caret;  // caret stops from the start; -1 the document's end
        bool backward;
        int steps;  // each finds an occurrence
        const char* text;
    };
    const std::vector<std::string> three = {"ab cd", "ef ab gh ab", "ij"};
    // In "ab cd ab" the caret at stop 5 stands behind "cd", with one occurrence on each side, so
    // the last two cases differ only in direction. The empty paragraph checks that a backward
    // search passes through a part that has nothing to match.
    const Case cases[] = {
        {"forward, first", three, 0, false, 1, "Q cd\nef ab gh ab\nij"},
        {"forward, into the next part", three, 0, false, 2, "ab cd\nef Q gh ab\nij"},
        {"backward, last", three, -1, true, 1, "ab cd\nef ab gh Q\nij"},
        {"backward, within a part", three, -1, true, 2, "ab cd\nef Q gh ab\nij"},
        {"backward, into the part before", three, -1, true, 3, "Q cd\nef ab gh ab\nij"},
        {"backward, at a part's end", {"x ab"}, -1, true, 1, "x Q"},
        {"backward, at a part's start", {"ab x"}, -1, true, 1, "Q x"},
        {"backward, over an empty part", {"ab", "", "cd"}, -1, true, 1, "Q\n\ncd"},
        {"backward, from inside a part", {"ab cd ab"}, 5, true, 1, "Q cd ab"},
        {"forward, from inside a part", {"ab cd ab"}, 5, false, 1, "ab cd Q"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        View view(c.paragraphs);
        if (c.caret < 0) {
            // The value 2 sends the caret to the document's end, as 1 sends it to the start.
            view.RunInt(67, 2);
        } else {
            view.CaretAt(c.caret);
        }
        auto pattern = Paragraph(view, "ab");
        FindReplaceRecord record;
        record.mode = 1;
        record.direction = c.backward ? FindReplaceRecord::kBackward : 0;
        for (int i = 0; i < c.steps; ++i) {
            ASSERT_TRUE(Step(view, record, pattern.get(), nullptr)) << "step " << i + 1;
            // Every occurrence reads the same, so this proves a match but not which one; the typed
            // text below settles that.
            EXPECT_EQ(view.Selected(), "ab");
            EXPECT_EQ(record.status, 1);
        }
        ASSERT_TRUE(view.Type(u"Q"));
        EXPECT_EQ(view.file.AllText(), c.text);
    }
}

TEST_F(FindReplaceTest, BackwardStepsStopAtTheStartAndReplaceFromTheEnd)
{
    {
        View view({"ab cd", "ef ab gh ab", "ij"});
        view.RunInt(67, 2);
        auto pattern = Paragraph(view, "ab");
        FindReplaceRecord record;
        record.mode = 1;
        record.direction = FindReplaceRecord::kBackward;
        // Backwards, the three steps take the second part's later occurrence, then its earlier
        // one, then the one in the first part.
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(Step(view, record, pattern.get(), nullptr));
        EXPECT_EQ(view.controller->Caret().Part(), view.file.PartAt(0));
        EXPECT_FALSE(Step(view, record, pattern.get(), nullptr));
        EXPECT_EQ(record.status, FindReplaceRecord::kStatusAtDocumentEdge);
        EXPECT_EQ(view.file.AllText(), "ab cd\nef ab gh ab\nij");
    }
    View view({"ab cd ab", "ab"});
    view.RunInt(67, 2);
    auto pattern = Paragraph(view, "ab");
    auto replacement = Paragraph(view, "xyz");
    FindReplaceRecord record;
    record.mode = 2;
    record.direction = FindReplaceRecord::kBackward;
    // The first entry is the unchanged text, because the first step only selects. The last step
    // replaces the occurrence at the very start and still succeeds, although nothing is left to
    // find.
    const char* texts[] = {"ab cd ab\nab", "ab cd ab\nxyz", "ab cd xyz\nxyz", "xyz cd xyz\nxyz"};
    for (const char* text : texts) {
        ASSERT_TRUE(Step(view, record, pattern.get(), replacement.get()));
        EXPECT_EQ(view.file.AllText(), text);
    }
    EXPECT_EQ(record.replaced, 3);
    EXPECT_EQ(record.status, FindReplaceRecord::kStatusAtDocumentEdge);
}

// A blank pattern that stands for mathematics finds the formulas: forward
// the next one, backward the one before.
TEST_F(FindReplaceTest, ABlankPatternFindsFormulasInEitherDirection)
{
    struct Case {
        int caret;
        bool backward;
        int steps;
        const char* text;
    };
    // The document holds three formulas, two in the first part and one in the second. Typing over
    // a found one replaces it whole, so "a $x$ b $y$" becomes "a Q b $y$" when the first was
    // selected.
    const Case cases[] = {
        {0, false, 1, "a Q b $y$\nc $z$"}, {0, false, 2, "a $x$ b Q\nc $z$"}, {-1, true, 1, "a $x$ b $y$\nc Q"},
        {-1, true, 2, "a $x$ b Q\nc $z$"}, {-1, true, 3, "a Q b $y$\nc $z$"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.backward ? "backward " : "forward ") << c.steps);
        View view({"a $x$ b $y$", "c $z$"});
        if (c.caret < 0) {
            view.RunInt(67, 2);
        } else {
            view.CaretAt(c.caret);
        }
        auto pattern = Paragraph(view, "");
        // The pattern has no content to compare; this flag word is what makes it stand for
        // mathematics.
        pattern->SetFlagsWord(2);
        FindReplaceRecord record;
        record.mode = 1;
        record.direction = c.backward ? FindReplaceRecord::kBackward : 0;
        for (int i = 0; i < c.steps; ++i) ASSERT_TRUE(Step(view, record, pattern.get(), nullptr)) << "step " << i + 1;
        ASSERT_TRUE(view.Type(u"Q"));
        EXPECT_EQ(view.file.AllText(), c.text);
    }
}

// Replace all under the case and whole-word options: which occurrences
// change shows what each option lets match.
TEST_F(FindReplaceTest, ReplaceAllHonoursTheCaseAndWholeWordOptions)
{
    struct Case {
        const char* name;
        std::uint16_t options;
        const char* text;
        int replaced;
    };
    // The text holds "An", two words "an" and the "an" inside "ans". Exact case drops the first
    // and whole words drop the last, so the counts are 4, 3, 3 and, with both options, 2.
    const Case cases[] = {
        {"any case, inside words", 0, "X X other X\nXs", 4},
        {"exact case", FindReplaceRecord::kExactCase, "An X other X\nXs", 3},
        {"whole words", FindReplaceRecord::kWholeWords, "X X other X\nans", 3},
        {"exact case, whole words", FindReplaceRecord::kExactCase | FindReplaceRecord::kWholeWords, "An X other X\nans", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        View view({"An an other an", "ans"});
        auto pattern = Paragraph(view, "an");
        auto replacement = Paragraph(view, "X");
        FindReplaceRecord record;
        record.mode = 3;
        record.options = c.options;
        ASSERT_TRUE(Step(view, record, pattern.get(), replacement.get()));
        EXPECT_EQ(view.file.AllText(), c.text);
        EXPECT_EQ(record.replaced, c.replaced);
    }
}

// What is searched is what was typed: a pattern typed as mathematics
// matches only in mathematics, never the same letters in text; a pattern
// typed as text matches text wherever it stands, inside a formula too.
// Replace all counts and changes only those, and one undo restores all.
TEST_F(FindReplaceTest, AFormulaPatternMatchesOnlyMathematics)
{
    struct Case {
        const char* name;
        const char* pattern;
        const char* replacement;
        int found;
        const char* text;
    };
    // The letters "cat" stand in text twice and in the formula once, so a text pattern finds 3 and
    // a formula pattern 1. In the third case the text replacement goes into the formula and takes
    // on its form. The last pattern is a letter that occurs only in text, so nothing is found.
    const Case cases[] = {
        {"text pattern", "cat", "dog", 3, "a dog b\nx $dog+x=y$ dog"},
        {"formula pattern", "$cat$", "$dog$", 1, "a cat b\nx $dog+x=y$ cat"},
        {"formula pattern, text replacement", "$cat$", "dog", 1, "a cat b\nx $dog+x=y$ cat"},
        {"formula pattern found nowhere", "$a$", "$q$", 0, "a cat b\nx $cat+x=y$ cat"},
    };
    const std::string before = "a cat b\nx $cat+x=y$ cat";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        View view({"a cat b", "x $cat+x=y$ cat"});
        auto pattern = Paragraph(view, c.pattern);
        auto replacement = Paragraph(view, c.replacement);

        // Find steps count the occurrences.
        FindReplaceRecord find;
        find.mode = 1;
        int found = 0;
        // The limit of 10 keeps a search that never ends from hanging the test; no case here
        // expects more than 3.
        while (found < 10 && Step(view, find, pattern.get(), nullptr) && view.controller->RangeState() != 0) {
            ++found;
            // The occurrence is counted before the status is looked at, so one that is selected
            // together with the edge status is not lost.
            if (find.status == FindReplaceRecord::kStatusAtDocumentEdge) break;
        }
        EXPECT_EQ(found, c.found);

        // The find steps may leave an occurrence selected, and replace all would then stay inside
        // that selection.
        view.CaretAt(0);
        FindReplaceRecord record;
        record.mode = 3;
        // The result is not checked, because one case has nothing to replace; the text and the
        // count decide.
        Step(view, record, pattern.get(), replacement.get());
        EXPECT_EQ(view.file.AllText(), c.text);
        EXPECT_EQ(record.replaced, c.found);
        // Undo is run only when something was replaced, since it fails when there is no step to
        // take back.
        if (c.found > 0) { ASSERT_TRUE(view.Run(12)); }
        EXPECT_EQ(view.file.AllText(), before);
    }
}

// A matrix of the native markup, its cells row by row.
std::string Matrix(int rows, int columns, const std::vector<std::string>& cells)
{
    // The markup gives the columns before the rows, the reverse of the parameters. Matrix(1, 2,
    // {"a", ""}) starts with the size 2,1, then has two column groups and a closing one, one entry
    // for its row and two cells, the second empty. The caller must pass rows times columns cells;
    // the number is not checked.
    std::string tex = "\\MATRIX{" + std::to_string(columns) + "," + std::to_string(rows) + "}{c}\\VR";
    for (int c = 0; c < columns; ++c) tex += "{,,c,,,}";
    tex += "{,,,,,}\\HR{";
    for (int r = 0; r < rows; ++r) tex += " ,";
    tex += "}";
    for (const std::string& cell : cells) tex += "\\CELL{" + cell + "}";
    return tex;
}

TEST_F(FindReplaceTest, AMatrixPatternMatchesCellByCell)
{
    // The grid's commands are read as matrices.
    grid_test::GridNames names;
    // The two matrices differ only in their last cell, so a pattern equal to the first must match
    // once and not twice.
    const std::string first = Matrix(2, 2, {"a", "b", "c", "d"}), second = Matrix(2, 2, {"a", "b", "c", "e"});
    const std::string holed = Matrix(1, 2, {"a", ""});
    // Two matrices share one formula and the holed one has a formula of its own, so matches are
    // looked for inside a longer formula as well as in a whole one.
    const std::string line = "x $" + first + "+" + second + "$ y $" + holed + "$";
    struct Case {
        const char* name;
        std::string pattern;
        int found;
    };
    // The third pattern has the first matrix's cells in the same order but in one row of four, so
    // comparing the cells alone would wrongly match. The last two show that an empty cell matches
    // only another empty one.
    const Case cases[] = {
        {"the same cells", "$" + first + "$", 1},
        {"one cell differs", "$" + Matrix(2, 2, {"a", "b", "c", "f"}) + "$", 0},
        {"another shape", "$" + Matrix(1, 4, {"a", "b", "c", "d"}) + "$", 0},
        {"an empty cell against an empty cell", "$" + Matrix(1, 2, {"a", ""}) + "$", 1},
        {"an empty cell against a filled one", "$" + Matrix(1, 2, {"a", "b"}) + "$", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        View view({line});
        const std::string before = view.file.AllText();
        // If the markup had not been read as matrices, the cases that expect no match could pass
        // without any cell being compared.
        ASSERT_EQ(before.find("{TeX}"), std::string::npos) << "the matrices are read as matrices: " << before;
        auto pattern = Paragraph(view, c.pattern);
        auto replacement = Paragraph(view, "$q$");
        FindReplaceRecord find;
        find.mode = 1;
        int found = 0;
        while (found < 10 && Step(view, find, pattern.get(), nullptr) && view.controller->RangeState() != 0) {
            ++found;
            if (find.status == FindReplaceRecord::kStatusAtDocumentEdge) break;
        }
        EXPECT_EQ(found, c.found);
        view.CaretAt(0);
        FindReplaceRecord record;
        record.mode = 3;
        Step(view, record, pattern.get(), replacement.get());
        EXPECT_EQ(record.replaced, c.found);
        // The letter "q" occurs nowhere in the original line, so finding it proves that the
        // replacement went in.
        if (c.found > 0) EXPECT_NE(view.file.AllText().find("q"), std::string::npos) << view.file.AllText();
        else EXPECT_EQ(view.file.AllText(), before);
    }
}

TEST_F(FindReplaceTest, MalformedOrEarlyRequestsChangeNothing)
{
    View view({"ab cd"});
    auto pattern = Paragraph(view, "ab");
    FindReplaceRecord record;

    // Mode 0 before any step.
    record.mode = 0;
    // Mode 0 ends a sequence, and this record has not begun one, so the request fails.
    EXPECT_FALSE(Step(view, record, pattern.get(), nullptr));
    EXPECT_EQ(view.controller->RangeState(), 0);
    // Without a record, without a pattern, and a replace without a
    // replacement.
    EngineRequest bare(23, nullptr);
    // Only the pattern's slot is filled, so the request arrives without a record.
    bare.SetPointer(0, pattern.get());
    EXPECT_FALSE(view.Run(bare));
    record.mode = 1;
    EXPECT_FALSE(Step(view, record, nullptr, nullptr));
    FindReplaceRecord replace;
    replace.mode = 3;
    // The pattern does occur in the text, so it is the absent replacement that makes this request
    // fail.
    EXPECT_FALSE(Step(view, replace, pattern.get(), nullptr));
    // A pattern that is nowhere.
    auto missing = Paragraph(view, "zz");
    FindReplaceRecord find;
    find.mode = 1;
    EXPECT_FALSE(Step(view, find, missing.get(), nullptr));
    // A search that finds nothing must not leave a selection behind.
    EXPECT_EQ(view.controller->RangeState(), 0);
    // Checked once at the end, which covers all the requests above: none of them changed the text
    // or left an undo step.
    EXPECT_EQ(view.file.AllText(), "ab cd");
    EXPECT_EQ(view.file.UndoCount(), 0);
}

}  // namespace
