/*
 * Tests how text fragments join pieces of LaTeX without changing their meaning: spaces after
 * control words, protected brackets, marks for line breaks. Pieces are written or appended one
 * after another, and what one leaves pending, such as a control word at its end, decides what goes
 * before the next. Each test builds its own fragments.
 */
#include "OutputText.h"

#include <gtest/gtest.h>

using writerframe::OutputText;

TEST(OutputText, ControlWordIsSeparatedOnlyFromALetter)
{
    struct Case {
        const char* after;
        const char* text;
        std::size_t marks;
    };
    const Case cases[] = {
        {"alpha", "\\beta alpha", 1},
        {"(x)", "\\beta(x)", 0},
    };
    for (const Case& c : cases) {
        OutputText f;
        f.WriteControlWord("beta");
        f.Write("");  // an empty write keeps the control word pending
        f.Write(c.after);
        EXPECT_EQ(f.text, c.text);
        ASSERT_EQ(f.marks.size(), c.marks) << c.after;
        if (c.marks) {
            // \beta is five characters long, so the mark sits at the added space.
            EXPECT_EQ(f.marks[0].position, 5);
            EXPECT_FALSE(f.marks[0].forced);
        }
    }
}

TEST(OutputText, MarksMergeAtOnePlace)
{
    OutputText f;
    f.Write("ab");
    f.AddMark(false, true, 1);
    f.AddMark(true, true, 2);  // two comment flips cancel
    ASSERT_EQ(f.marks.size(), 1u);
    EXPECT_TRUE(f.marks[0].forced);
    EXPECT_FALSE(f.marks[0].commentToggle);
    EXPECT_EQ(f.marks[0].lineEnds, 2);

    // Appending adds the indentation changes; AddMark keeps the old one.
    f.marks[0].indentDelta = 3;
    OutputText g;
    g.AddMark(false, false, 1);
    g.marks[0].indentDelta = -3;
    g.Write("cd");
    // The mark at position 0 of g lands at 2, where f already has one, so the two merge: 3 + -3
    // gives 0.
    f.Append(g);
    ASSERT_EQ(f.marks.size(), 1u);
    EXPECT_EQ(f.marks[0].indentDelta, 0);
    f.AddMark(false, false, 1);
    f.marks.back().indentDelta = 3;
    f.AddMark(false, false, 1);
    EXPECT_EQ(f.marks.back().indentDelta, 3);
    EXPECT_EQ(f.text, "abcd");
}

TEST(OutputText, AppendCarriesMarksAnchorsAndFollowers)
{
    writerframe::DeferredPatch patch;
    patch.position = 1;
    OutputText inner;
    inner.WriteLetter('x');
    inner.AddMark(true, false, 1);
    inner.Write("y");
    inner.anchors.push_back(&patch);
    inner.follower = std::make_unique<OutputText>();
    inner.follower->WriteLetter('F');

    OutputText outer;
    outer.WriteControlWord("sin");
    outer.Append(inner);
    EXPECT_EQ(outer.text, "\\sin xy");
    ASSERT_EQ(outer.marks.size(), 2u);
    // The control word and its added space take 5 characters, so the mark and the patch, both at 1
    // in inner, move to 6.
    EXPECT_EQ(outer.marks[1].position, 6);
    EXPECT_EQ(patch.position, 6);
    ASSERT_TRUE(outer.follower);
    EXPECT_EQ(outer.follower->text, "\\sin F");

    OutputText copy(outer);
    // Anchors are plain pointers to patches; if a copy kept them, two fragments could move the
    // same patch.
    EXPECT_TRUE(copy.anchors.empty());
    ASSERT_TRUE(copy.follower);
    copy.Write("z");
    EXPECT_EQ(outer.follower->text, "\\sin F");
    EXPECT_EQ(copy.follower->text, "\\sin Fz");
}

TEST(OutputText, BracketAndControlSpaceProtection)
{
    OutputText f;
    f.Write("\\\\");
    f.protectBracket = true;
    f.WriteChar('[');
    // The empty group keeps TeX from reading the bracket as the optional argument of the line
    // break.
    EXPECT_EQ(f.text, "\\\\{}[");

    OutputText g;
    g.Write("\\LaTeX");
    g.needsControlSpace = true;
    OutputText spaced;
    spaced.Write(" is");
    g.Append(spaced);
    // TeX swallows a plain space after a control word, hence the control space.
    EXPECT_EQ(g.text, "\\LaTeX\\ is");
}
