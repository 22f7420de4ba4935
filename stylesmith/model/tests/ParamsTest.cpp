// Parameters as text, their marking, and component lists.
#include "StyleTestSupport.h"

namespace {

using ParamsTest = StyleTest;

TEST_F(ParamsTest, NumbersFromText)
{
    CNumericParam p("x");
    // Reading stops at the first character that is not part of the number; just a text with no
    // number at its start throws.
    p.SetText("12abc");
    EXPECT_EQ(p.Value(), 12);
    EXPECT_THROW(p.SetText("abc"), LogicError);
    EXPECT_EQ(warnings.back(), "Error in number.");
    p.SetNumber(1e9);
    EXPECT_EQ(p.Int(), 1000000000);
    // Int accepts exactly 1e9 and throws half a unit above it.
    p.SetNumber(1000000000.5);
    EXPECT_THROW(p.Int(), LogicError);
    p.SetNumber(-2.7);
    // The fraction is cut off towards zero; rounding down would give -3.
    EXPECT_EQ(p.Int(), -2);
}

TEST_F(ParamsTest, DimensionsFromText)
{
    CDimensionParam d("TopMargin");
    d.SetText("  3 cm ");
    double n = 0;
    int unit = 0;
    d.GetValue(n, unit);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(unit, 4);
    EXPECT_THROW(d.SetText("5cmx"), LogicError);
    EXPECT_EQ(warnings.back(), "Error in Unit");
    // The number is stored before the unit is checked, so the refused text has still changed the
    // value from 3 to 5.
    d.GetValue(n, unit);
    EXPECT_EQ(n, 5);
    EXPECT_THROW(d.SetText("5cm more"), LogicError);
    EXPECT_EQ(warnings.back(), "Error in Dimension");
    // A missing number gives a warning but does not throw, unlike the two faults above.
    d.SetText("cm");
    EXPECT_EQ(warnings.back(), "No digit in number!");
    d.SetText("1in");
    // Unit 0 is pt, and one inch is 72.27 of them. The display form has no blank before the unit.
    d.ConvertTo(0);
    std::string text;
    d.GetText(text);
    EXPECT_EQ(text, "72.27pt");
}

TEST_F(ParamsTest, GlueTextAndMarking)
{
    CGlueParam g("ParSkip");
    g.SetText("6pt minus 1pt");
    std::string text;
    g.GetText(text);
    EXPECT_EQ(text, "6pt minus 1pt");
    const int before = modified;
    // Setting the same glue again is no change; dropping the shrink part below is one, and counts
    // once.
    g.SetText("6pt minus 1pt");
    EXPECT_EQ(modified, before);
    g.SetText("6pt");
    EXPECT_EQ(modified, before + 1);
    // Assigning and references never mark.
    CDimensionParam a("a"), b("b");
    b.SetText("2pt");
    // Taken after b is set, so that a mark from that call does not count.
    const int now = modified;
    a.Assign(b);
    CFontParam f("Font");
    f.SetName("Other");
    EXPECT_EQ(modified, now);
}

TEST_F(ParamsTest, WordsMustBeNames)
{
    CWordParam w("HeadType");
    // A digit makes the word invalid; it is replaced with a warning instead of being refused.
    w.SetValue("a1");
    EXPECT_EQ(w.Value(), "NONAME");
    EXPECT_EQ(warnings.back(), "Found an invalid name.  Assuming 'NONAME'.");
}

TEST_F(ParamsTest, ComponentListsInTheirTwoForms)
{
    // A row holds the text as typed, its form in the style file, and the display text after
    // reading that form back. The third can differ from the first, because blanks are normalised:
    // "Space {6pt}" returns as "Space{6pt} ".
    struct Case {
        const char* display;
        const char* sty;
        const char* redisplay;
    } cases[] = {
        {"", "", ""},
        {"\"a[\"", "a\\lbrack ", "\"a[\""},
        {"Space {6pt}", "\\Space{6pt}", "Space{6pt} "},
        {"\"Chapter \" chapterCount \r\n title", "Chapter \\chapterCount \\LineBreak \\title ", "\"Chapter \"chapterCount \r\ntitle "},
        {"\"x\" PageNum \"y\"", "x\\PageNum y", "\"x\" PageNum \"y\""},
    };
    for (const Case& c : cases) {
        CCompListParam p("Label");
        p.SetText(c.display);
        StyleOutput out;
        p.List().WriteSty(out);
        EXPECT_EQ(out.Text(), c.sty) << c.display;
        // WriteSty writes the components without the brace that closes the value, and ReadSty
        // needs it to find the end.
        const std::string text = out.Text() + "}";
        StyleTokenizer t(text);
        ComponentList back;
        back.ReadSty(t);
        std::string display;
        back.GetDisplayText(display);
        EXPECT_EQ(display, c.redisplay) << c.display;
    }
    // Naming an undefined item in a list leaves a placeholder for it in the style.
    EXPECT_EQ(style.FindItem("chapterCount")->GetKind(), kKindUnknown);
    CCompListParam p("Label");
    p.SetText("\"kept\"");
    const int modifiedBefore = modified;
    // A text that does not read leaves the components and the style as
    // they were, whatever it read before the fault.
    for (const char* bad : {"\"open", "\"a\" 7", "\"a\" \"b"}) {
        // The second and third texts fail after a good "a" has been read, so they show that a
        // partly read list is dropped.
        EXPECT_THROW(p.SetText(bad), LogicError) << bad;
        std::string display;
        p.GetText(display);
        EXPECT_EQ(display, "\"kept\"") << bad;
    }
    EXPECT_EQ(modified, modifiedBefore);
    EXPECT_THROW(p.SetText("\"open"), LogicError);
    EXPECT_EQ(warnings.back(), "Missing quote");
    EXPECT_THROW(p.SetText("7"), LogicError);
    EXPECT_EQ(warnings.back(), "'7' is not allowed in this context");
    p.SetText("\r\n\r\n\n\n");
    // A carriage return with its line feed is one break, and so is a lone line feed: two pairs and
    // two singles make four.
    EXPECT_EQ(p.List().Components().size(), 4u);
}

TEST_F(ParamsTest, BracesAndBackslashesInTextsReadBack)
{
    // As plain bytes they would end the value or start a command.
    CCompListParam p("Label");
    // Without the C++ escapes the text is "{x}\" in quotes: a backslash does not escape the
    // closing quote.
    p.SetText("\"{x}\\\"");
    StyleOutput out;
    p.List().WriteSty(out);
    const std::string text = out.Text() + "}";
    StyleTokenizer t(text);
    ComponentList back;
    back.ReadSty(t);
    // Reading stopped at the brace appended above, so the braces inside the text did not end the
    // value early.
    EXPECT_EQ(t.Kind(), StyleTokenizer::kClose);
    std::string display;
    back.GetDisplayText(display);
    // The braces return as quoted text, while the backslash returns as a component of its own.
    EXPECT_EQ(display, "\"{x}\" Backslash ");
}

}  // namespace
