// The other carets of a paragraph across an edit: typing, pasting, and a
// find-and-replace step. Carets before the edited span stay, carets inside
// it go to its end, and carets behind it keep their distance from the end
// of the containers they lie in; the boundary right after a word lies after
// every place inside that word.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DocumentContextFixture.h"
#include "EngineRequest.h"
#include "FixedMetricsDevice.h"
#include "ParagraphTestSupport.h"
#include "SavedMarks.h"
#include "SearchCounters.h"

using namespace doccontext_test;
using namespace paragraph_test;

namespace {

// A caret given as (index in the paragraph, index inside that child or -1)
// and the place it must have afterwards.
struct Place {
    int index;
    int inner;
    const char* expected;
};

std::string PositionText(const DocumentContext& context, int caret)
{
    const CaretRecord* record = context.Carets().At(caret);
    if (record == nullptr || record->Position() == nullptr) return "<none>";
    const TextString text = record->Position()->ToText();
    return std::string(text.c_str(), static_cast<std::size_t>(text.GetLength()));
}

class CaretPlacesTest : public ::testing::Test {
protected:
    std::unique_ptr<DocumentContext> Load(const std::string& content)
    {
        auto context = std::make_unique<DocumentContext>(DocumentContext::kParagraphContextKind, nullptr, &document);
        EXPECT_TRUE(LoadToken(*context, document.named, Token("Body", {}, content)));
        return context;
    }

    // Adds a caret for each place; their handles in the same order.
    static std::vector<int> AddCarets(DocumentContext& context, const std::vector<Place>& places)
    {
        std::vector<int> handles;
        for (const Place& place : places) handles.push_back(AddCaret(context, place.index, place.inner));
        return handles;
    }

    static void ExpectPlaces(const DocumentContext& context, const std::vector<Place>& places, const std::vector<int>& handles)
    {
        for (std::size_t i = 0; i < places.size(); ++i)
            EXPECT_EQ(PositionText(context, handles[i]), places[i].expected) << "caret at " << places[i].index << "," << places[i].inner;
    }

    SpaceMaker spaces;
    NamedDocument document;
    AppAlertRecorder appAlerts;
    FixedMetricsDevice device;
};

// ---- The comparison with the end of the span --------------------------------------------------

// Restoring straight from a saved list: the paragraph is unchanged, so a
// caret behind the span must come back exactly where it was, and one that
// is not behind it goes to the end.
TEST_F(CaretPlacesTest, ACaretBehindTheSpanComesBackWhereItWas)
{
    struct Case {
        const char* name;
        int endIndex;  // the span, empty, at (endIndex, endInner)
        int endInner;
        Place caret;
    };
    const Case cases[] = {
        {"right after the word the span ends in", 1, 2, {1, -1, "PARA:1"}},
        {"deeper in the same word", 1, 2, {1, 3, "PARA:1,WORD:3"}},
        {"after a later word", 1, 2, {3, -1, "PARA:3"}},
        {"inside the word right after the span", 1, -1, {3, 1, "PARA:3,WORD:1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto context = Load("abcd ef gh");
        const int end = AddCaret(*context, c.endIndex, c.endInner);
        const int caret = AddCaret(*context, c.caret.index, c.caret.inner);
        SavedMarkList saved;
        ASSERT_TRUE(context->SaveMarks(saved, end, end));
        ASSERT_NE(saved.Find(caret), nullptr);
        EXPECT_EQ(saved.Find(caret)->where, kMarkAfterStart + kMarkAfterEnd);
        EXPECT_TRUE(context->RestoreMarks(saved, end, end));
        EXPECT_EQ(PositionText(*context, caret), c.caret.expected);
    }
}

// ---- Typing and pasting at a caret --------------------------------------------------------------

TEST_F(CaretPlacesTest, TypingIntoAWordKeepsTheOtherCaretsInPlace)
{
    auto context = Load("abcd ef gh");
    const std::vector<Place> places = {
        {0, -1, "PARA:0"},  // before the word
        {1, 1, "PARA:1,WORD:1"},  // inside the word, before the typing
        {1, 3, "PARA:1,WORD:4"},  // inside the word, behind the typing
        {1, -1, "PARA:1"},  // right after the word
        {3, -1, "PARA:3"},  // after a later word
        {5, 1, "PARA:5,WORD:1"},  // inside a later word
    };
    const int typing = AddCaret(*context, 1, 2);
    const std::vector<int> handles = AddCarets(*context, places);
    EngineRequest request(11, nullptr);
    request.SetPair(0, IdPair('x', 0));
    std::int32_t redraw = 0;
    ASSERT_TRUE(context->ApplyRequestAtCaret(typing, request, redraw, &device.state, nullptr));
    EXPECT_EQ(Content(*context), "abxcd ef gh");
    EXPECT_EQ(PositionText(*context, typing), "PARA:1,WORD:3");
    ExpectPlaces(*context, places, handles);
}

TEST_F(CaretPlacesTest, PastingIntoAWordKeepsTheOtherCaretsInPlace)
{
    struct Case {
        const char* pasted;
        const char* content;
        const char* pasteEnd;
        std::vector<Place> places;
    };
    const Case cases[] = {
        {"xy",
         "abxycd ef",
         "PARA:1,WORD:4",
         {{0, -1, "PARA:0"}, {1, 1, "PARA:1,WORD:1"}, {1, 3, "PARA:1,WORD:5"}, {1, -1, "PARA:1"}, {3, -1, "PARA:3"}}},
        // The pasted blank splits the word: the caret after it stays
        // after its second half.
        {"x y",
         "abx ycd ef",
         "PARA:3,WORD:1",
         {{0, -1, "PARA:0"}, {1, 1, "PARA:1,WORD:1"}, {1, 3, "PARA:3,WORD:2"}, {1, -1, "PARA:3"}, {3, -1, "PARA:5"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pasted);
        auto context = Load("abcd ef");
        const int paster = AddCaret(*context, 1, 2);
        const std::vector<int> handles = AddCarets(*context, c.places);
        ByteBuffer pasted(c.pasted);
        EngineRequest paste(18, nullptr);
        paste.SetPointer(0, &pasted);
        std::int32_t redraw = 0;
        ASSERT_TRUE(context->ApplyRequestAtCaret(paster, paste, redraw, &device.state, nullptr));
        EXPECT_EQ(Content(*context), c.content);
        EXPECT_EQ(PositionText(*context, paster), c.pasteEnd);
        ExpectPlaces(*context, c.places, handles);
    }
}

// ---- Find and replace ---------------------------------------------------------------------------

TEST_F(CaretPlacesTest, ReplacingAWholeWordElsewhereKeepsTheOtherCaretsInPlace)
{
    auto context = Load("ab cd ef gh");
    auto pattern = Load("cd");
    auto replacement = Load("x y");
    const std::vector<Place> places = {
        {1, 1, "PARA:1,WORD:1"},  // before the match
        {2, -1, "PARA:2"},  // at its start
        {3, 1, "PARA:5"},  // inside it: at the end of the replacement
        {3, -1, "PARA:5"},  // at its end
        {5, -1, "PARA:7"},  // after a later word
        {7, 1, "PARA:9,WORD:1"},  // inside a later word
    };
    const int a = AddCaret(*context, 2);
    const int b = AddCaret(*context, 3);
    const std::vector<int> handles = AddCarets(*context, places);
    FindState state;
    state.phase = FindState::kPhaseReplace;
    state.replaceKind = 1;
    bool changed = false;
    EXPECT_EQ(context->MergeFrom(a, b, 0, pattern.get(), replacement.get(), changed, state, &device.state), 2);
    EXPECT_TRUE(changed);
    EXPECT_EQ(Content(*context), "ab x y ef gh");
    // Nothing further is found: the ends stay around the replacement.
    EXPECT_EQ(PositionText(*context, a), "PARA:2");
    EXPECT_EQ(PositionText(*context, b), "PARA:5");
    ExpectPlaces(*context, places, handles);
}

// A match that is a piece of a word: the replacement joins the word's
// halves, and the two ends of the match stay at the seams inside the joined
// word, where the other carets are put back against them.
TEST_F(CaretPlacesTest, ReplacingInsideAWordLeavesTheEndsInsideIt)
{
    auto context = Load("abcd ef");
    auto pattern = Load("bc");
    auto replacement = Load("xyz");
    const std::vector<Place> places = {
        {1, 2, "PARA:1,WORD:4"},  // inside the match: at the end of the replacement
        {1, -1, "PARA:1"},  // right after the word
        {3, -1, "PARA:3"},  // after a later word
    };
    const int a = AddCaret(*context, 1, 1);
    const int b = AddCaret(*context, 1, 3);
    const std::vector<int> handles = AddCarets(*context, places);
    FindState state;
    state.phase = FindState::kPhaseReplace;
    state.replaceKind = 1;
    bool changed = false;
    EXPECT_EQ(context->MergeFrom(a, b, 0, pattern.get(), replacement.get(), changed, state, &device.state), 2);
    EXPECT_EQ(Content(*context), "axyzd ef");
    // Nothing further is found: the ends stay around the replacement.
    EXPECT_EQ(PositionText(*context, a), "PARA:1,WORD:1");
    EXPECT_EQ(PositionText(*context, b), "PARA:1,WORD:4");
    ExpectPlaces(*context, places, handles);
}

}  // namespace
