/*
 * Checks WordNode through its public calls: editing requests, caret positions, splitting and
 * merging, text output, layout records, pattern search, conversion, cloning and the properties
 * request. A test typically builds a word with MakeWord, acts on it at an AttrChain holding the
 * word and an index, and reads the characters back through Text. As Text itself runs GetRangeText,
 * an error in text output shows up in the editing tests too. Positions created by a call under
 * test belong to the test, which deletes them or keeps them in a unique_ptr.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "AttrChain.h"
#include "ByteBuffer.h"
#include "EngineRequest.h"
#include "LineLayout.h"
#include "ListNode.h"
#include "WordNode.h"
#include "WordText.h"

namespace {

std::unique_ptr<WordNode> MakeWord(const char* text, std::uint16_t argument = 1)
{
    return std::make_unique<WordNode>(std::make_unique<WordText>(TextString(text)), argument);
}

// Reads the word back and checks the writer's side of the contract on the way. The separator
// starts at 1, so finding 0 afterwards proves that the word cleared it, and the returned count
// must equal the bytes that reached the buffer.
std::string Text(WordNode& word, AttrChain* start = nullptr, AttrChain* end = nullptr)
{
    ByteBuffer buffer;
    TextWriterState state;
    state.separator = 1;
    const int written = word.GetRangeText(buffer, state, start, end);
    EXPECT_EQ(state.separator, 0);
    // A std::string may not be built from a null pointer, so a buffer without data is read as an
    // empty literal.
    const std::string out(buffer.GetData() ? buffer.GetData() : "", buffer.GetLength());
    EXPECT_EQ(written, static_cast<int>(out.size()));
    return out;
}

// Sends one request to the word. In these tests where is 3 together with a position inside the
// word, and 1 with no position for the place in front of it. The modified flag is not passed back,
// so callers judge by the answer, the index and the text.
std::uint16_t Apply(WordNode& word, EngineRequest& request, int where, AttrChain* position, std::uint16_t style = 1,
                    AttrChain** out = nullptr)
{
    bool modified = false;
    return word.ApplyRequestAt(request, where, position, style, nullptr, nullptr, &modified, 0, out, nullptr);
}

TEST(WordNode, DeletingOneCharacterAnswersWhereTheCaretGoes)
{
    struct Case {
        int code;
        int index;
        std::uint16_t state;
        const char* left;
        int newIndex;
    };
    // The index counts the characters before the caret. Code 8 takes the one before it and code 6
    // the one after it, so at index 2 of "abc" code 8 removes b and code 6 removes c. Only the
    // middle case rewrites the index, from 2 to 1; at the edges the answers 3 and 5 carry the news
    // instead.
    const Case cases[] = {
        {8, 1, 3, "bc", 1},  // the first letter: the caret leaves at the start
        {6, 2, 5, "ab", 2},  // the last letter: the caret goes after the word
        {8, 2, 1, "ac", 1},  // a middle letter: the position moves onto it
        {6, 0, 3, "bc", 0},
    };
    for (const Case& c : cases) {
        auto word = MakeWord("abc");
        EngineRequest request(c.code, nullptr);
        AttrChain position(word.get(), c.index);
        EXPECT_EQ(Apply(*word, request, 3, &position), c.state) << c.code << " at " << c.index;
        EXPECT_EQ(Text(*word), c.left);
        EXPECT_EQ(position.Index(), c.newIndex);
    }
    // A caller collecting deleted material gets each character in front of
    // its list, as a word of its own.
    auto word = MakeWord("abc");
    ListNode removed(27, 1);
    Element* list = &removed;
    // The passes depend on each other: the first leaves "ac", which puts c to the right of index 1
    // for the second. As c is captured last and goes in front, it ends up as child 1 and b as
    // child 2.
    for (int code : {8, 6}) {  // "b" backwards from 2, then "c" forwards from 1
        EngineRequest request(code, nullptr);
        AttrChain position(word.get(), code == 8 ? 2 : 1);
        // The out-position argument doubles as the way to the collecting list; SlotForList adapts
        // the address of the list pointer to that parameter.
        EXPECT_NE(Apply(*word, request, 3, &position, 1, ListNode::SlotForList(&list)), 0);
    }
    EXPECT_EQ(Text(*word), "a");
    // Stops the test here if the count is off, because the casts below dereference both children.
    // Children are numbered from 1.
    ASSERT_EQ(removed.ChildCount(), 2);
    EXPECT_EQ(Text(*static_cast<WordNode*>(removed.ChildAt(1))), "c");
    EXPECT_EQ(Text(*static_cast<WordNode*>(removed.ChildAt(2))), "b");
    // A word of one character is left to the parent.
    auto single = MakeWord("a");
    EngineRequest request(8, nullptr);
    AttrChain position(single.get(), 1);
    EXPECT_EQ(Apply(*single, request, 3, &position), 0);
    EXPECT_EQ(Text(*single), "a");
}

// A word of n characters has the inner places 1 to n - 1, so one letter has none. Its two edges
// are not positions of the word.
TEST(WordNode, InnerPositionsExistOnlyBetweenCharacters)
{
    auto single = MakeWord("a");
    EXPECT_EQ(single->CreatePosition(1, 0, 0), nullptr);
    EXPECT_FALSE(single->IsValidIndex(0));
    EXPECT_FALSE(single->IsValidIndex(1));
    AttrChain* step = nullptr;
    EXPECT_FALSE(single->StepCharacter(&step, nullptr, true, 0));

    auto word = MakeWord("abc");
    // The loop runs past both ends on purpose: for three characters the edges 0 and 3 must be
    // refused just like -1 and 4.
    for (int i = -1; i <= 4; ++i) EXPECT_EQ(word->IsValidIndex(i), i == 1 || i == 2) << i;
    std::unique_ptr<AttrChain> start(word->CreatePosition(1, 0, 0));
    std::unique_ptr<AttrChain> end(word->CreatePosition(0, 0, 0));
    ASSERT_TRUE(start && end);
    EXPECT_EQ(start->Index(), 1);
    EXPECT_EQ(end->Index(), 2);
    // A nonzero third argument gives no position, although this word has inner places to offer.
    EXPECT_EQ(word->CreatePosition(1, 0, 1), nullptr);

    // MovePosition takes the address of a raw pointer, so ownership leaves the unique_ptr and the
    // delete at the end of the test takes over.
    AttrChain* moving = start.release();
    EXPECT_TRUE(word->MovePosition(&moving, 2, 0, 0, 0));
    EXPECT_EQ(moving->Index(), 2);
    // Direction 2 moves right and direction 1 left. A refused move leaves the index alone: the
    // next step to the left arrives at 1, so it must have started from 2.
    EXPECT_FALSE(word->MovePosition(&moving, 2, 0, 0, 0));
    EXPECT_TRUE(word->MovePosition(&moving, 1, 0, 0, 0));
    EXPECT_EQ(moving->Index(), 1);
    EXPECT_FALSE(word->MovePosition(&moving, 1, 0, 0, 0));
    delete moving;
}

TEST(WordNode, SplitAndMergeKeepCharactersAndArgument)
{
    auto word = MakeWord("abcd", 0x0302);
    AttrChain at(word.get(), 2);
    std::unique_ptr<Element> tail = word->SplitOff(&at, nullptr, 0);
    ASSERT_TRUE(tail);
    ASSERT_EQ(tail->Kind(), kKindWord);
    EXPECT_EQ(tail->Argument(), 0x0302);
    EXPECT_EQ(Text(*word), "ab");
    EXPECT_EQ(Text(static_cast<WordNode&>(*tail)), "cd");
    // After the split the word holds two characters, so index 2 is now its end. Nothing lies
    // behind it and no tail is made.
    AttrChain edge(word.get(), 2);
    EXPECT_EQ(word->SplitOff(&edge, nullptr, 0), nullptr);

    auto left = MakeWord("ab");
    auto right = MakeWord("cd");
    AttrChain* position = nullptr;
    // Merging copies the characters of the right word, which still reads "cd" and still belongs to
    // the test. The new position marks the seam, index 2, the old length of the left word.
    EXPECT_EQ(left->MergeWith(right.get(), nullptr, 0, &position), 1);
    ASSERT_NE(position, nullptr);
    EXPECT_EQ(position->Index(), 2);
    EXPECT_EQ(position->Node(), left.get());
    EXPECT_EQ(Text(*left), "abcd");
    EXPECT_EQ(Text(*right), "cd");
    delete position;

    Element other(kKindSpecChar, 1);
    EXPECT_EQ(left->MergeWith(&other, nullptr, 0, nullptr), 0);
    EXPECT_EQ(Text(*left), "abcd");
}

// A range takes the characters between its two indexes: 1 to 3 in "abcd" gives b and c. A null end
// stands for that edge of the word.
TEST(WordNode, WritesTheRangeBetweenPositions)
{
    auto word = MakeWord("abcd");
    AttrChain from(word.get(), 1);
    AttrChain to(word.get(), 3);
    EXPECT_EQ(Text(*word), "abcd");
    EXPECT_EQ(Text(*word, &from, &to), "bc");
    EXPECT_EQ(Text(*word, &from, nullptr), "bcd");
    EXPECT_EQ(Text(*word, nullptr, &to), "abc");
    // From index 1 to the end there are three characters, so this is no single item; from 1 to 2
    // there is just b.
    EXPECT_TRUE(word->IsSingleItemRange(&from, nullptr) == false);
    AttrChain next(word.get(), 2);
    EXPECT_TRUE(word->IsSingleItemRange(&from, &next));
}

TEST(WordNode, InsertsTypedCharactersAtThePosition)
{
    auto word = MakeWord("ac");
    EngineRequest request(11, nullptr);
    // The character to insert travels as the first half of the pair in slot 0.
    request.SetPair(0, IdPair('b', 0));
    AttrChain position(word.get(), 1);
    EXPECT_EQ(Apply(*word, request, 3, &position), 1);
    EXPECT_EQ(position.Index(), 2);
    EXPECT_EQ(Text(*word), "abc");

    AttrChain* out = nullptr;
    request.SetPair(0, IdPair('x', 0));
    // With where 1 and no position the character goes in front. The word then creates a position
    // behind it, index 1, which the caller must delete.
    EXPECT_EQ(Apply(*word, request, 1, nullptr, 1, &out), 9);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->Index(), 1);
    EXPECT_EQ(Text(*word), "xabc");
    delete out;

    // A symbol that only mathematics takes is refused in text.
    request.SetPair(0, IdPair(0x2200, 0));
    // Index 2 is a proper inner place of "xabc", so the answer 0 is due to the character and not
    // to the position.
    EXPECT_EQ(Apply(*word, request, 3, &position), 0);
    EXPECT_EQ(Text(*word), "xabc");
    // No pair in slot 0: nothing happens.
    EngineRequest empty(11, nullptr);
    EXPECT_EQ(Apply(*word, empty, 3, &position), 0);
}

TEST(WordNode, RecordsPerDrawingContextAreInvalidatedTogether)
{
    auto word = MakeWord("abc");
    LineState line;
    line.Init();
    // The first argument is the drawing context's key, and each key gets a record of its own. No
    // draw state is passed in this test.
    word->PlaceOnLine(1, nullptr, 1, nullptr, &line, nullptr);
    word->PlaceOnLine(2, nullptr, 1, nullptr, &line, nullptr);
    ASSERT_NE(word->FindRecord(1), nullptr);
    ASSERT_NE(word->FindRecord(2), nullptr);
    EXPECT_NE(word->FindRecord(1), word->FindRecord(2));
    EXPECT_TRUE(word->TestRecordTree(1, false));
    EXPECT_TRUE(word->TestRecordTree(2, false));
    EXPECT_EQ(line.useWidthB, 1);

    // An edit marks the word changed for both views.
    EngineRequest request(8, nullptr);
    AttrChain position(word.get(), 2);
    Apply(*word, request, 3, &position);
    EXPECT_FALSE(word->TestRecordTree(1, false));
    EXPECT_FALSE(word->TestRecordTree(2, false));

    // A valid record is reused: its width goes to the line.
    word->PlaceOnLine(1, nullptr, 1, nullptr, &line, nullptr);
    // The width 7 is planted by hand, so finding it in the line and in the extent shows that the
    // record was read and not measured again. The line is reset first to drop what the earlier
    // placements left.
    word->FindRecord(1)->extent.width = 7;
    line.useWidthB = 0;
    line.widthA = 0;
    ExtentRecord extent;
    word->PlaceOnLine(1, nullptr, 1, &extent, &line, nullptr);
    EXPECT_EQ(line.widthA, 7);
    EXPECT_EQ(extent.extent.width, 7);
    EXPECT_EQ(extent.flag, 1);
    line.Free();
}

TEST(WordNode, FindsAPatternWithinTheWord)
{
    auto word = MakeWord("abcabc");
    auto pattern = MakeWord("CA");
    AttrChain from(word.get(), 2);
    AttrChain to(word.get(), 6);
    AttrChain* start = nullptr;
    AttrChain* end = nullptr;
    // The third argument chooses exact case. With 0, "CA" matches the "ca" that starts at index 2
    // and ends before 4; the found pair belongs to the test.
    EXPECT_EQ(word->FindPattern(pattern.get(), 3, 0, &from, &to, &start, &end, nullptr), 2);
    ASSERT_TRUE(start && end);
    EXPECT_EQ(start->Index(), 2);
    EXPECT_EQ(end->Index(), 4);
    delete start;
    delete end;
    // Exact case does not match; a stretch shorter than the pattern never does.
    start = end = nullptr;
    EXPECT_EQ(word->FindPattern(pattern.get(), 3, 1, &from, &to, &start, &end, nullptr), 0);
    // From 5 to 6 only one character is left for a pattern of two.
    AttrChain late(word.get(), 5);
    EXPECT_EQ(word->FindPattern(pattern.get(), 3, 0, &late, &to, &start, &end, nullptr), 0);
    EXPECT_EQ(start, nullptr);
    Element other(kKindSpecChar, 1);
    EXPECT_EQ(word->FindPattern(&other, 3, 0, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
}

TEST(WordNode, ConvertingWithoutRunsOfTheOtherModeChangesNothing)
{
    auto word = MakeWord("abc");
    std::unique_ptr<Element> replacement;
    // True with a null replacement means that the conversion succeeded and the word itself stays
    // in place.
    EXPECT_TRUE(word->ConvertToMath(nullptr, replacement, false));
    EXPECT_EQ(replacement, nullptr);
    EXPECT_TRUE(word->ConvertToText(nullptr, replacement, false));
    EXPECT_EQ(replacement, nullptr);
    EXPECT_EQ(Text(*word), "abc");
}

TEST(WordNode, CloneCopiesCharactersButNoRecords)
{
    auto word = MakeWord("abc", 0x0302);
    // The original needs a record of its own, or the missing record of the copy would prove
    // nothing.
    word->GetRecord(5);
    std::unique_ptr<Element> copy = word->Clone(nullptr);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->Kind(), kKindWord);
    EXPECT_EQ(copy->Argument(), 0x0302);
    EXPECT_EQ(copy->FirstRecord(), nullptr);
    EXPECT_EQ(copy->ChildCount(), 3);
    EXPECT_EQ(copy->ClassCode(0), 3);
    // The copy is independent of the original.
    AttrChain at(word.get(), 1);
    // The returned tail is dropped at once, which cuts the original down to "a"; the copy must
    // still read "abc".
    word->SplitOff(&at, nullptr, 0);
    EXPECT_EQ(Text(static_cast<WordNode&>(*copy)), "abc");
}

TEST(WordNode, CharacterPropertiesRequestDecomposesAccentedLetters)
{
    auto word = std::make_unique<WordNode>(std::make_unique<WordText>(), 1);
    word->Chars()->InsertChar(0, u'a', false);
    word->Chars()->InsertChar(1, 0x00E9, false);
    AttrChain at(word.get(), 1);
    // The request describes the character after the position. At index 1 that is 0x00E9, given as
    // two units: the plain letter e and the combining acute accent 0x0301.
    std::unique_ptr<EngineRequest> request = word->MakeRequest(nullptr, &at, 0, 0, 0);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->Code(), 90);
    std::int32_t count = 0;
    ASSERT_TRUE(request->GetInteger(2, count));
    EXPECT_EQ(count, 2);
    char16_t units[4] = {};
    ASSERT_TRUE(request->GetWideString(1, units, 4));
    EXPECT_EQ(units[0], u'e');
    EXPECT_EQ(units[1], 0x0301);
}

}  // namespace
