/*
 * Checks the stack of open environment names, then the allocation and release of text nodes. The
 * stack keeps its names back to back in one byte pool, each with a closing zero, while levels
 * decide which of them Count, NameAt and Pop can see. Several checks compare returned addresses,
 * because the distance between two names shows whether a pop gave its bytes back.
 */
#include "EnvironmentStack.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "ByteBuffer.h"
#include "TextString.h"

namespace {

// Starts from "stale" so that an index without a name has to overwrite the string with an empty
// one, not merely leave it alone.
std::string NameOf(const EnvironmentStack& stack, int index)
{
    TextString out("stale");
    stack.GetName(index, out);
    return out.str();
}

TEST(EnvironmentStackTest, PushPopAndQueries)
{
    EnvironmentStack stack;
    EXPECT_EQ(stack.Count(), 0);
    EXPECT_EQ(stack.Pop(nullptr), -1);
    EXPECT_EQ(stack.Pop("x"), -1);

    const char* stored = stack.Push("itemize");
    ASSERT_NE(stored, nullptr);
    EXPECT_STREQ(stored, "itemize");
    ASSERT_NE(stack.Push("center"), nullptr);
    EXPECT_EQ(stack.Count(), 2);
    EXPECT_STREQ(stack.NameAt(0), "itemize");
    EXPECT_STREQ(stack.NameAt(1), "center");
    EXPECT_EQ(stack.NameAt(2), nullptr);
    EXPECT_EQ(stack.NameAt(-1), nullptr);
    EXPECT_TRUE(stack.IsLastName(1, "center"));
    EXPECT_FALSE(stack.IsLastName(0, "itemize"));  // not the last one
    EXPECT_FALSE(stack.IsLastName(1, "centerx"));
    EXPECT_EQ(NameOf(stack, 3), "");
}

TEST(EnvironmentStackTest, ALevelHoldsThirtyTwoNames)
{
    EnvironmentStack stack;
    for (int i = 0; i < 32; ++i) ASSERT_NE(stack.Push("a"), nullptr) << i;
    EXPECT_EQ(stack.Push("a"), nullptr);
    EXPECT_EQ(stack.Count(), 32);
    // Reading under index = count stays inside the level.
    EXPECT_EQ(NameOf(stack, 32), "");
    EXPECT_EQ(NameOf(stack, 31), "a");
}

TEST(EnvironmentStackTest, ThePoolHoldsFewerThan256Bytes)
{
    EnvironmentStack stack;
    const std::string hundred(100, 'n');
    ASSERT_NE(stack.Push(hundred.c_str()), nullptr);
    ASSERT_NE(stack.Push(hundred.c_str()), nullptr);  // 202 bytes in use
    // Each name of a hundred letters takes 101 bytes with its zero, so 202 are in use, and 202 +
    // 60 = 262 is past the limit. A refused push leaves the count alone, which is why it ends at
    // 3.
    EXPECT_EQ(stack.Push(std::string(60, 's').c_str()), nullptr);
    EXPECT_NE(stack.Push(std::string(53, 's').c_str()), nullptr);  // 202 + 53 < 256
    EXPECT_EQ(stack.Push(""), nullptr);  // its zero no longer fits
    EXPECT_EQ(stack.Count(), 3);
}

TEST(EnvironmentStackTest, MatchingPopFreesTheBytesAndLeavesThemReadable)
{
    EnvironmentStack stack;
    stack.Push("a");
    stack.Push("b");
    EXPECT_EQ(stack.Pop("b"), 1);
    EXPECT_EQ(stack.Count(), 1);
    // The pop lowers the count but does not wipe the text, so index 1, now equal to the count,
    // still reads "b" until the next push writes over it.
    EXPECT_EQ(NameOf(stack, 1), "b");
    const char* c = stack.Push("c");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(NameOf(stack, 1), "c");
    EXPECT_EQ(c, stack.NameAt(0) + 2);  // in b's place
}

TEST(EnvironmentStackTest, MismatchedPopKeepsTheBytesOccupied)
{
    EnvironmentStack stack;
    stack.Push("a");
    stack.Push("b");
    // A wrong name still removes the last entry, hence the count of 1, but its two bytes are not
    // given back.
    EXPECT_EQ(stack.Pop("x"), 1);
    const char* c = stack.Push("c");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c, stack.NameAt(0) + 4);  // after b's bytes
    // A matching pop of an earlier entry goes back below them.
    EXPECT_EQ(stack.Pop(nullptr), 1);
    EXPECT_EQ(stack.Pop("a"), 0);
    // Popping "a" by its name moves the free position back to where "a" began. "c" was at offset
    // 4, so "d" lands at offset 0 and the bytes left behind by "b" become usable again.
    EXPECT_EQ(stack.Push("d"), c - 4);
}

TEST(EnvironmentStackTest, LevelsSeparateNames)
{
    EnvironmentStack stack;
    stack.Push("outer");
    stack.PushLevel();
    EXPECT_EQ(stack.Count(), 0);
    EXPECT_EQ(stack.Pop(nullptr), -1);
    EXPECT_EQ(NameOf(stack, 0), "");  // nothing ever recorded on this level
    stack.Push("inner");
    EXPECT_STREQ(stack.NameAt(0), "inner");
    stack.PopLevel();
    EXPECT_EQ(stack.Count(), 1);
    EXPECT_STREQ(stack.NameAt(0), "outer");
    // The inner name keeps its bytes: the next name goes after it.
    const char* next = stack.Push("x");
    // "outer" and "inner" take six bytes each with their zeros, and 6 + 6 = 12.
    EXPECT_EQ(next, stack.NameAt(0) + 12);

    // The bottom level stays.
    stack.PopLevel();
    stack.PopLevel();
    EXPECT_EQ(stack.Count(), 2);
}

TEST(TextNodeTest, NewNodesAreClearedAndHaveRoomForTheirText)
{
    TextNode* small = TextNode::New(0);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->code, 0);
    EXPECT_EQ(small->length, 0);
    EXPECT_EQ(small->text, nullptr);
    EXPECT_EQ(small->buffer, nullptr);
    EXPECT_EQ(small->flag, 0);
    EXPECT_EQ(small->inlineText[0], 0);
    small->inlineText[0] = 'x';  // its zero and one spare byte
    small->inlineText[1] = 0;

    TextNode* big = TextNode::New(100);
    ASSERT_NE(big, nullptr);
    std::string text(100, 'y');
    std::memcpy(big->inlineText, text.c_str(), 101);
    big->inlineText[101] = 0;
    big->length = 100;
    EXPECT_EQ(std::string(big->inlineText), text);

    // The links are set by hand before the list is freed, since the checks above promise nothing
    // about next in a new node.
    small->next = big;
    big->next = nullptr;
    EXPECT_EQ(FreeTextNodeList(small), 0);
}

TEST(TextNodeTest, FreeReleasesOwnedTextAndBuffer)
{
    TextNode* node = TextNode::New(4);
    ASSERT_NE(node, nullptr);
    node->next = nullptr;
    node->text = static_cast<char*>(std::malloc(8));
    node->buffer = new ByteBuffer("owned");
    EXPECT_EQ(TextNode::Free(node), 0);  // leak-free under the sanitizers

    TextNode* inlineOnly = TextNode::New(4);
    ASSERT_NE(inlineOnly, nullptr);
    // Here text points into the node's own block, so Free must not release it separately as it
    // does the malloc'ed text above.
    inlineOnly->text = inlineOnly->inlineText;
    EXPECT_EQ(TextNode::Free(inlineOnly), 0);

    EXPECT_EQ(TextNode::Free(nullptr), 0);
    EXPECT_EQ(FreeTextNodeList(nullptr), 0);
}

}  // namespace
