// Plot fonts, points, free texts and animation settings with their text
// forms.
#include <gtest/gtest.h>

#include <string>

#include "PlotObject.h"
#include "PlotTexts.h"

namespace {

TEST(PlotTexts, Fonts)
{
    struct Case {
        const char* text;
        int size;
        unsigned style, colour;
        const char* written;
    };
    // Style words are bits added together: italic and bold give 3, underlined and strikeThrough
    // give 12. They are matched by case, so "Bold" counts as normal. Blanks around a field are
    // dropped. A colour takes ten characters, and 0 is written as ten zeros without the 0x prefix.
    const Case cases[] = {
        {"Arial,10,0x00ff0000,useDefault,italic,bold", 10, 3, 0xFF0000, "Arial,10,0x00ff0000,useDefault,italic,bold"},
        // every font read follows the default
        {"Times,12,0000000000,normal", 12, 0, 0, "Times,12,0000000000,useDefault,normal"},
        {"Sans,9,0x1,Bold", 9, 0, 1, "Sans,9,0x00000001,useDefault,normal"},
        {"Mono, 8 ,0x0,underlined, strikeThrough", 8, 12, 0, "Mono,8,0000000000,useDefault,underlined,strikeThrough"},
        {"", 0, 0, 0, ",0,0000000000,useDefault,normal"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const PlotFont font = PlotFont::ParseText(c.text);
        EXPECT_EQ(font.size, c.size);
        EXPECT_EQ(font.style, c.style);
        EXPECT_EQ(font.colour, c.colour);
        EXPECT_EQ(font.ToText(), c.written);
    }
    PlotFont own;
    own.face = "Times";
    own.size = 12;
    // Without this flag the word `useDefault` is left out of the text.
    own.useDefault = false;
    EXPECT_EQ(own.ToText(), "Times,12,0000000000,normal");
    // The result tells whether the style changed: "normal" is what the font already has, "bold" is
    // not.
    EXPECT_FALSE(own.SetStyleFromText("normal"));
    EXPECT_TRUE(own.SetStyleFromText("bold"));
}

TEST(PlotTexts, PointsAlignmentAndPlacement)
{
    struct PointCase {
        const char* text;
        int count;
        const char* written;
    };
    // At most three numbers are kept, so the 4 is dropped. Two numbers are written as two, but a
    // single 7 is filled up to three. Round brackets are read and square ones written.
    for (const PointCase& c : {PointCase{"[1,2]", 2, "[1,2]"}, PointCase{"(1,2,3)", 3, "[1,2,3]"}, PointCase{"7", 1, "[7,0,0]"},
                               PointCase{"[1,2,3,4]", 3, "[1,2,3]"}}) {
        PlotPoint p;
        p.ParseText(c.text);
        EXPECT_EQ(p.count, c.count) << c.text;
        EXPECT_EQ(p.ToText(), c.written) << c.text;
    }

    struct AlignCase {
        const char* text;
        int horizontal, vertical;
    };
    // A word is looked up by its place: "center" is 0 horizontally and 2 vertically. "top" alone
    // sets just the vertical value, and unknown words, including "Left" with its capital, leave
    // both at 0.
    for (const AlignCase& c : {AlignCase{"right,top", 2, 3}, AlignCase{"center,center", 0, 2}, AlignCase{"top", 0, 3},
                               AlignCase{"nothing", 0, 0}, AlignCase{"Left", 0, 0}}) {
        PlotText t;
        t.SetAlignText(c.text);
        EXPECT_EQ(t.horizontalAlign, c.horizontal) << c.text;
        EXPECT_EQ(t.verticalAlign, c.vertical) << c.text;
    }

    PlotText text(2);
    EXPECT_TRUE(text.SetPositionText("[1,2]"));
    // Setting the same position again reports no change.
    EXPECT_FALSE(text.SetPositionText("[1,2]"));
    EXPECT_TRUE(text.SetPositionText("header"));
    EXPECT_TRUE(text.inHeader);
    EXPECT_EQ(text.PositionText(), "header");
    // Moving the text to the header resets the coordinates to the origin, so the old [1,2] isn't
    // kept behind it.
    EXPECT_EQ(text.position.ToText(), "[0,0]");

    PlotText both(3);
    both.SetFooter(true);
    // The flags normally exclude each other, and the later call wins.
    both.SetHeader(true);
    EXPECT_TRUE(both.inHeader);
    EXPECT_FALSE(both.inFooter);
    // A header text whose vertical alignment was not baseline keeps the
    // other flag (the alignment is reset instead).
    PlotText aligned(3);
    aligned.SetFooter(true);
    aligned.verticalAlign = 3;
    EXPECT_TRUE(aligned.SetHeader(true));
    EXPECT_EQ(aligned.verticalAlign, 0);
    EXPECT_TRUE(aligned.inFooter);
    EXPECT_EQ(aligned.PositionText(), "header");
    EXPECT_EQ(PlotText(3).orientation.ToText(), "[1,0,0]");
}

TEST(PlotTexts, AnimationsWidenAndNarrow)
{
    // A new animation runs from 0 to 10 at 5 frames per second. Widening takes the earlier start,
    // later end and higher rate, so -2, 10 and 12; narrowing takes the opposite of each, so 0, 8
    // and 5.
    const PlotAnimation other{-2, 8, 12, true, true};
    PlotAnimation wide, narrow;
    wide.Widen(other);
    narrow.Narrow(other);
    EXPECT_EQ(wide.startTime, -2);
    EXPECT_EQ(wide.endTime, 10);
    EXPECT_EQ(wide.framesPerSecond, 12);
    EXPECT_EQ(narrow.startTime, 0);
    EXPECT_EQ(narrow.endTime, 8);
    EXPECT_EQ(narrow.framesPerSecond, 5);
}

}  // namespace

TEST(PlotTexts, DefaultFontReachesTextsThatFollowIt)
{
    PlotObject plot;
    plot.AddPlotText("follows");
    plot.AddPlotText("own");
    // The missing `useDefault` word is kept here, which detaches this text from the default font.
    // `PlotFont::ParseText` alone would mark the same string as following it.
    plot.SetPlotTextFont(1, "Serif,12,0000000000,normal");
    const PlotFont font = PlotFont::ParseText("Sans,9,0x00ff0000,useDefault,bold");

    EXPECT_TRUE(plot.ApplyDefaultFont(font));
    std::string out;
    plot.GetPlotTextFont(0, out);
    EXPECT_EQ(out, "Sans,9,0x00ff0000,useDefault,bold");
    plot.GetPlotTextFont(1, out);
    EXPECT_EQ(out, "Serif,12,0000000000,normal");
    EXPECT_EQ(plot.axesFont, font);
    // The result is true only if the axes font or a text really changed, so a second call with the
    // same font returns false.
    EXPECT_FALSE(plot.ApplyDefaultFont(font));  // nothing left to change

    // Block written and read again: the axes font comes back whole.
    PlotObject again;
    std::string block;
    plot.WriteProperties(block);
    again.ReadProperties("{" + block + "}");
    EXPECT_EQ(again.axesFont, font);
}
