/*
 * Tests WordText, a UTF-16 text counted in two ways: in units, and in stops, where a stop is a
 * character with the combining marks after it. The tests build texts from units, bytes, scanner
 * tokens or other texts, then edit, search, classify and write them, and check units and stops
 * together. Appending and inserting join or split accented letters according to a setting read
 * from the global Services().markup, so the fixture installs a fake whose two switches a test may
 * flip midway. Make() goes through the same append path, so the text it returns may already be
 * composed or split.
 */
#include "WordText.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "ByteBuffer.h"
#include "MarkupText.h"
#include "TextRun.h"
#include "TextString.h"

namespace {

// Combining marks in the accent font, Greek letters in the mathematics font,
// a switchable decomposition setting, and accents written so that the math
// form shows.
class FakeServices : public MarkupServices {
public:
    bool CharToEntry(std::uint16_t code, TextString*, int& font) const override
    {
        font = 0;
        // Font 10 marks a code as a combining mark. The private code E0C9 is included because the
        // scanner uses it as an accent too.
        if ((code >= 0x300 && code <= 0x36F) || (code >= 0x20D0 && code <= 0x20FF) || code == 0xE0C9) {
            font = 10;
            return true;
        }
        // Font 3 is what makes a plain scanner read stop before a Greek letter.
        if (code >= 0x3B1 && code <= 0x3C9) {
            font = 3;
            return true;
        }
        return false;
    }
    int AppendAccentedAsTeX(ByteBuffer& buffer, const char16_t* accents, int count, int, bool math) const override
    {
        // Writes each accent as \A{hex}, or \M{hex} in mathematics, in the order received. The
        // order in the output therefore shows the order the caller passed, and the letter shows
        // which form it asked for.
        int written = 0;
        for (int i = 0; i < count; ++i) {
            char text[16];
            // The longest result is 8 characters, such as \A{20d7}, so 16 bytes are enough with
            // the terminator.
            written += std::snprintf(text, sizeof text, "%s{%x}", math ? "\\M" : "\\A", static_cast<unsigned>(accents[i]));
            buffer.AppendText(text);
        }
        return written;
    }
    bool AccentDecomposition() const override { return decompose; }
    bool AccentReplacesBase() const override { return replaceBase; }

    // Both switches start off, and each test gets a fixture of its own, so a change made in one
    // test does not reach the next.
    bool decompose = false;
    bool replaceBase = false;
};

class WordTextTest : public ::testing::Test {
protected:
    void SetUp() override { Services().markup = &services_; }
    void TearDown() override { Services().markup = nullptr; }

    static std::u16string UnitsOf(const WordText& w)
    {
        // A text that has reserved nothing returns a null pointer from Chars(), and a string must
        // not be built from that.
        return w.Chars() ? std::u16string(w.Chars(), static_cast<size_t>(w.Units())) : std::u16string();
    }
    static WordText Make(const std::u16string& units)
    {
        WordText w;
        // The unit count is a 16-bit field, so a literal given here must have at most 65535 units.
        // A refused append is reported, but the text is still returned.
        EXPECT_TRUE(w.AppendUnits({units.data(), static_cast<std::uint16_t>(units.size())}));
        return w;
    }
    // The length is passed along because the Unicode form contains zero bytes, which would cut a
    // plain C string short.
    static std::string BufferText(const ByteBuffer& b) { return std::string(b.GetData() ? b.GetData() : "", b.GetLength()); }

    FakeServices services_;
};

TEST_F(WordTextTest, ReserveRoundsUpAndStopsAtTheLargestCapacity)
{
    WordText w;
    EXPECT_EQ(w.Chars(), nullptr);
    // Capacity grows in steps of 16, so 9 becomes 16 while an exact 16 stays. The largest is
    // 30576, or 1911 times 16; one unit more is refused and the old capacity is kept.
    EXPECT_TRUE(w.Reserve(9, true));
    EXPECT_EQ(w.Capacity(), 16);
    EXPECT_TRUE(w.Reserve(16, true));
    EXPECT_EQ(w.Capacity(), 16);
    EXPECT_FALSE(w.Reserve(30577, true));
    EXPECT_EQ(w.Capacity(), 16);
    EXPECT_TRUE(w.Reserve(30576, true));
    EXPECT_EQ(w.Capacity(), 30576);

    // Growth beyond the largest capacity leaves the text as it was.
    WordText full;
    std::u16string many(30576, u'a');
    ASSERT_TRUE(full.AppendUnits({many.data(), static_cast<std::uint16_t>(many.size())}));
    EXPECT_FALSE(full.InsertChar(0, u'b', false));
    const char16_t more[] = u"cd";
    EXPECT_FALSE(full.AppendUnits({more, 2}));
    EXPECT_EQ(full.Units(), 30576);
    EXPECT_EQ(full.CharAt(0), u'a');
}

TEST_F(WordTextTest, MarksBelongToTheStopBeforeThem)
{
    // Neither x nor q composes with these marks, so all six units remain: x at 0, q at 2 and z at
    // 5, each mark counted with the letter before it.
    WordText w = Make(u"x\u0301q\u0302\u0303z");
    EXPECT_EQ(w.Stops(), 3);
    EXPECT_EQ(w.Units(), 6);
    EXPECT_EQ(w.UnitOfStop(0), 0);
    EXPECT_EQ(w.UnitOfStop(1), 2);
    EXPECT_EQ(w.UnitOfStop(2), 5);
    // A stop past the end maps to the unit count, which lets callers use it as an end position.
    EXPECT_EQ(w.UnitOfStop(9), 6);
    int first = 0, last = 0;
    w.StopSpan(1, 1, first, last);
    EXPECT_EQ(first, 2);
    // The span includes its last unit: q at 2 and its marks at 3 and 4.
    EXPECT_EQ(last, 4);
    int n = 0;
    const char16_t* units = w.StopUnits(1, n);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(units[2], 0x0303);
    // CharAt counts stops, not units, so 2 is the z at unit 5. Past the last stop it returns 0.
    EXPECT_EQ(w.CharAt(2), u'z');
    EXPECT_EQ(w.CharAt(3), 0);

    EXPECT_TRUE(w.DeleteStops(0, 1));
    EXPECT_EQ(UnitsOf(w), u"q\u0302\u0303z");
    EXPECT_EQ(w.Stops(), 2);
    EXPECT_TRUE(w.DeleteStops(1, 10));  // clamped to the end
    EXPECT_EQ(UnitsOf(w), u"q\u0302\u0303");
    // Only one stop is left, so stop 1 no longer exists. Both this call and the empty one below
    // report that nothing was deleted.
    EXPECT_FALSE(w.DeleteStops(1, 1));
    EXPECT_FALSE(w.DeleteStops(0, 0));
}

TEST_F(WordTextTest, AppendingComposesOrDecomposesBySetting)
{
    WordText composed = Make(u"e\u0301a");
    EXPECT_EQ(UnitsOf(composed), u"\u00E9a");
    EXPECT_EQ(composed.Stops(), 2);

    services_.decompose = true;
    WordText decomposed = Make(u"\u00E9a");
    EXPECT_EQ(UnitsOf(decomposed), u"e\u0301a");
    // The split letter takes two units but stays one stop, so the stop count does not depend on
    // the setting.
    EXPECT_EQ(decomposed.Stops(), 2);
}

TEST_F(WordTextTest, InsertChar)
{
    WordText w = Make(u"ac");
    EXPECT_TRUE(w.InsertChar(1, u'b', false));
    EXPECT_EQ(UnitsOf(w), u"abc");
    EXPECT_EQ(w.Stops(), 3);
    // A mark joins the stop before it and composes.
    EXPECT_TRUE(w.InsertChar(1, 0x0301, false));
    EXPECT_EQ(UnitsOf(w), u"\u00E1bc");
    EXPECT_EQ(w.Stops(), 3);
    // Refused characters change nothing.
    EXPECT_FALSE(w.InsertChar(0, 0x2192, false));
    EXPECT_TRUE(w.InsertChar(0, 0x2192, true));
    EXPECT_FALSE(w.InsertChar(0, 0x00DF, true));
    EXPECT_TRUE(w.InsertChar(0, 0x00DF, true, true));
    EXPECT_EQ(w.Stops(), 5);

    services_.decompose = true;
    WordText d = Make(u"x");
    EXPECT_TRUE(d.InsertChar(1, 0x00E9, false));
    EXPECT_EQ(UnitsOf(d), u"xe\u0301");
    EXPECT_EQ(d.Stops(), 2);
    // Splitting 00E9 brings a mark into the text, and the class summary has to record it.
    EXPECT_NE(d.Classes() & kWordClassMark, 0u);
}

TEST_F(WordTextTest, ReplaceAndAddAccents)
{
    WordText w = Make(u"ex\u0303");
    // Replacing a stop removes its marks as well; the tilde over x does not move on to y.
    EXPECT_TRUE(w.ReplaceStop(1, u'y', false));
    EXPECT_EQ(UnitsOf(w), u"ey");
    EXPECT_FALSE(w.ReplaceStop(2, u'z', false));
    EXPECT_FALSE(w.ReplaceStop(0, 0x2192, false));
    EXPECT_EQ(UnitsOf(w), u"ey");

    const char16_t acute = 0x0301;
    EXPECT_TRUE(w.AddAccents(0, &acute, 1, false));  // composes with e
    EXPECT_EQ(UnitsOf(w), u"\u00E9y");
    const char16_t two[] = {0x0301, 0x0323};
    // Only 0301 joins y, giving 00FD; 0323 stays behind it as a separate unit of the same stop.
    EXPECT_TRUE(w.AddAccents(1, two, 2, false));  // y composes with the first
    EXPECT_EQ(UnitsOf(w), u"\u00E9\u00FD\u0323");
    EXPECT_EQ(w.Stops(), 2);
    const char16_t vector = 0x20D7;
    // The last argument chooses the accepted marks. The vector arrow is refused when it is false
    // and the cedilla when it is true, and a stop past the end is refused as well. None of these
    // calls may change the text.
    EXPECT_FALSE(w.AddAccents(0, &vector, 1, false));
    const char16_t cedilla = 0x0327;
    EXPECT_FALSE(w.AddAccents(0, &cedilla, 1, true));
    EXPECT_FALSE(w.AddAccents(5, &acute, 1, false));
    EXPECT_EQ(UnitsOf(w), u"\u00E9\u00FD\u0323");

    // With the replacing setting the accented letter first becomes its base.
    services_.replaceBase = true;
    const char16_t grave = 0x0300;
    // The stop holds 00E9. It goes back to e before the grave is added, so the result is 00E8 and
    // not 00E9 with a second mark.
    EXPECT_TRUE(w.AddAccents(0, &grave, 1, false));
    EXPECT_EQ(UnitsOf(w), u"\u00E8\u00FD\u0323");
}

TEST_F(WordTextTest, ReadsFromTheScanner)
{
    const char* text = "ab\\'e\\U{3b1}{x}";
    TextRun run(text, static_cast<int>(std::strlen(text)), nullptr);
    WordText w(run, false);
    EXPECT_EQ(UnitsOf(w), u"ab\u00E9");
    // The reader stops without taking the token it cannot use, so the next call of Next() still
    // returns it to whoever reads on.
    EXPECT_EQ(run.Next(), kTokChar);  // the Greek letter (class 3) stays behind
    EXPECT_EQ(run.Token().ch, 0x03B1);

    TextRun all(text, static_cast<int>(std::strlen(text)), nullptr);
    WordText withAll(all, true);
    EXPECT_EQ(UnitsOf(withAll), u"ab\u00E9\u03B1");
    // With the second argument set the Greek letter is accepted too, and the open brace ends the
    // word and stays in the scanner.
    EXPECT_EQ(all.Next(), kTokGroupOpen);

    TextRun single("abc d", 5, nullptr);
    single.SetWordMode(false);
    WordText one(single, false);
    // Outside word mode the constructor takes one character and leaves the rest, even though b
    // would fit.
    EXPECT_EQ(UnitsOf(one), u"a");
    EXPECT_EQ(single.Next(), kTokChar);
    EXPECT_EQ(single.Token().ch, u'b');
}

TEST_F(WordTextTest, OtherConstructors)
{
    WordText bytes(TextString("a1"));
    EXPECT_EQ(UnitsOf(bytes), u"a1");
    EXPECT_EQ(bytes.Stops(), 2);
    // Compared for equality, so the letter a must add no class bit of its own.
    EXPECT_EQ(bytes.Classes(), static_cast<std::uint32_t>(kWordClassDigits));

    WordText source = Make(u"ab\u0303cd");
    // Start and length are counted in stops: two stops from stop 1 are b with its tilde and c,
    // three units in all.
    WordText part(source, 1, 2);
    EXPECT_EQ(UnitsOf(part), u"b\u0303c");
    EXPECT_EQ(part.Stops(), 2);
    // A start past the end gives an empty text.
    WordText outside(source, 7, 9);
    EXPECT_EQ(outside.Units(), 0);

    WordText copy(source);
    EXPECT_EQ(UnitsOf(copy), UnitsOf(source));
    EXPECT_EQ(copy.Stops(), source.Stops());
    EXPECT_EQ(copy.Capacity(), source.Capacity());
    EXPECT_EQ(copy.Classes(), source.Classes());
}

TEST_F(WordTextTest, ClassSummary)
{
    // Each text mixes several groups, and the summary must equal the union of their bits exactly,
    // so a bit too many fails as well.
    const struct {
        std::u16string units;
        std::uint32_t classes;
    } cases[] = {
        {u"\u03B11\u2192", kWordClassGreek | kWordClassDigits | kWordClassArrows},
        {u"\uE301\uE042\u0416", kWordClassOwnSymbols | kWordClassPrivate | kWordClassCyrillic},
        {u"\u2200\u2153\u2460\u25A0\u2605",
         kWordClassOperators | kWordClassNumberForms | kWordClassEnclosed | kWordClassShapes | kWordClassSymbols},
        {u"\u4E2D\u0180\u2014", kWordClassEastAsian | kWordClassLatinB | kWordClassPunctuation},
        {u"\u00E9\u0101xyz", 0},  // Latin letters count only while decomposing
    };
    for (const auto& c : cases) {
        WordText w = Make(c.units);
        EXPECT_EQ(w.Classes(), c.classes);
    }
    services_.decompose = true;
    WordText latin(TextString("\xE9"));
    // Equality also rules out the mark class, which inserting the same letter under this setting
    // does produce.
    EXPECT_EQ(latin.Classes(), static_cast<std::uint32_t>(kWordClassLatin1));
}

TEST_F(WordTextTest, WritesTeX)
{
    ByteBuffer plain;
    WordText ascii = Make(u"ab#");
    // The result counts what was written, not what was read: three characters become four because
    // # needs a backslash.
    EXPECT_EQ(ascii.WriteTeX(plain, 0, 0), 4);
    EXPECT_EQ(BufferText(plain), "ab\\#");

    // Marks go first, last to first; the mathematics form for Greek bases.
    ByteBuffer marked;
    WordText w = Make(u"x\u0301\u0302\u03B1\u0303");
    // The range covers both stops. x takes the \A form with 302 before 301, while the Greek letter
    // takes the \M form.
    EXPECT_GT(w.WriteTeXRange(marked, 0, 0, 2), 0);
    EXPECT_EQ(BufferText(marked), "\\A{302}\\A{301}x\\M{303}\\U{3b1}");

    // With the option a precomposed letter is written as accent and base.
    ByteBuffer split;
    WordText e = Make(u"\u00EFa");
    e.WriteTeXRange(split, 1, 0, 5);
    // 00EF is split into the diaeresis 308 and the dotless i 131. The end 5 lies past the two
    // stops and is cut back.
    EXPECT_EQ(BufferText(split), "\\A{308}\\U{131}a");
    ByteBuffer none;
    // A range whose end is not past its start writes nothing and returns 0.
    EXPECT_EQ(e.WriteTeXRange(none, 1, 2, 1), 0);
    EXPECT_EQ(e.WriteTeXRange(none, 1, 0, 0), 0);
    ByteBuffer math;
    // With option 3 the accented letter goes out as its single byte. The expected literal is split
    // because the a after \xEF would be read as another hexadecimal digit.
    e.WriteTeX(math, 3, 0);
    EXPECT_EQ(BufferText(math), "\xEF"
                                "a");
}

TEST_F(WordTextTest, WritesUnicodeOnlyWhenNeeded)
{
    services_.decompose = true;
    // Under this setting the first letter is stored as e and a mark, yet it is written as the
    // single unit 00E9. Each unit goes out high byte first, so 4E2D becomes 4E 2D.
    WordText w = Make(u"\u00E9\u4E2D");
    ByteBuffer out;
    EXPECT_TRUE(w.WriteUnicode(out));
    EXPECT_EQ(BufferText(out), std::string("\x00\xE9\x4E\x2D", 4));
    WordText eastAsian = Make(u"\u4E2D\u3001");
    ByteBuffer none;
    EXPECT_FALSE(eastAsian.NeedsWideForm());
    // A text that does not need the wide form is refused before anything reaches the buffer.
    EXPECT_FALSE(eastAsian.WriteUnicode(none));
    EXPECT_EQ(none.GetLength(), 0u);
}

TEST_F(WordTextTest, KindsAndAcceptance)
{
    EXPECT_EQ(WordText::CharacterKind(0x2192), 2);
    EXPECT_EQ(WordText::CharacterKind(0x00E9), 1);
    EXPECT_EQ(WordText::CharacterKind(u'a'), 0);
    // The three characters have kinds 0, 1 and 2, and the text as a whole reports 1, which is
    // neither the first kind nor the largest.
    EXPECT_EQ(Make(u"a\u00E9\u2192").TextKind(), 1);
    EXPECT_TRUE(IsExtendedSymbol(0xE000));
    EXPECT_FALSE(IsExtendedSymbol(0xE042));
    EXPECT_TRUE(IsExtendedSymbol(0x2016));
    EXPECT_TRUE(IsTextOnlyChar(0x0142));
    // 0142 is accepted and its neighbour 0143 is not, so the test is not one unbroken range.
    EXPECT_FALSE(IsTextOnlyChar(0x0143));
    EXPECT_TRUE(IsTextOnlyChar(0x0331));
    EXPECT_TRUE(IsTextOnlyChar(0x2021));

    WordText w = Make(u"a\u2192\u00DF");
    EXPECT_TRUE(w.AllAllowed(false, 0));
    EXPECT_FALSE(w.AllAllowed(false, 1));
    int first = 0, last = 2;
    EXPECT_FALSE(w.AllowedSpan(true, first, last));
    // On failure first moves to the stop that was refused, here 00DF at stop 2. The end is
    // inclusive, so the shorter span 0 to 1 leaves that stop out and passes.
    EXPECT_EQ(first, 2);
    first = 0;
    last = 1;
    EXPECT_TRUE(w.AllowedSpan(true, first, last));
}

TEST_F(WordTextTest, FindPattern)
{
    // The pattern is the object and the target is the argument. In abcbc, "bc" stands at stops 1
    // and 3, which lets the cases tell forward from backward and a search anywhere from one tied
    // to the end.
    WordText target = Make(u"abcbc");
    const struct {
        std::u16string pattern;
        int start, limit, mode, flags;
        bool found;
        int first;
    } cases[] = {
        {u"bc", 0, 5, 3, 0, true, 1},  // forward from the start
        {u"bc", 0, 5, 3, 4, true, 3},  // backward
        {u"BC", 0, 5, 3, 0, true, 1},  // case ignored
        {u"BC", 0, 5, 3, 1, false, 0},  // exact
        {u"bc", 2, 5, 3, 0, true, 3},   {u"ab", 0, 2, 3, 0, true, 0},  // limit 2 allows only the start 0
        {u"bc", 0, 2, 3, 0, false, 0},  {u"bc", 0, 5, 2, 0, true, 3},  // at the end
        {u"ab", 0, 5, 1, 0, true, 0},  // at the start
        {u"bc", 0, 5, 1, 0, false, 0},  {u"ABCBC", 0, 5, 0, 0, true, 0},  // the whole text
        {u"abc", 0, 5, 0, 0, false, 0}, {u"bc", 0, 5, 3, 2, false, 0},  // bit 1 forces the whole-text mode
        {u"bc", 4, 5, 3, 0, false, 0},  // limit below start plus the pattern
        {u"bc", 0, 0, 3, 0, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pattern.begin(), c.pattern.end()) + " mode " + std::to_string(c.mode) + " flags " +
                     std::to_string(c.flags));
        WordText pattern = Make(c.pattern);
        // Starting from -1 shows that both results are written even when nothing is found, in
        // which case they are 0.
        int first = -1, last = -1;
        EXPECT_EQ(pattern.FindPattern(target, c.start, c.limit, c.mode, c.flags, first, last), c.found);
        EXPECT_EQ(first, c.first);
        // last lies one past the match: "bc" found at 1 gives 1 + 2 = 3.
        EXPECT_EQ(last, c.found ? c.first + pattern.Stops() : 0);
    }
}

TEST_F(WordTextTest, NormalizeBothWays)
{
    WordText w = Make(u"o\u0308x");
    EXPECT_EQ(UnitsOf(w), u"\u00F6x");
    // Mode 1 splits letters from their marks and mode 2 joins them again. Only the units change,
    // so positions counted in stops remain valid.
    EXPECT_TRUE(w.Normalize(1));
    EXPECT_EQ(UnitsOf(w), u"o\u0308x");
    EXPECT_EQ(w.Stops(), 2);
    EXPECT_TRUE(w.Normalize(2));
    EXPECT_EQ(UnitsOf(w), u"\u00F6x");
    EXPECT_EQ(w.Stops(), 2);
    // A mark that opens the text is a stop of its own.
    WordText lead = Make(u"\u0301a");
    EXPECT_EQ(lead.Stops(), 2);
    EXPECT_TRUE(lead.InsertChar(0, u'q', false));
    // The mark that was a stop of its own now belongs to q, so one stop is gained and one lost.
    EXPECT_EQ(lead.Stops(), 2);  // inserted before a mark: no new stop
}

TEST(WordTextKindTest, SmallKindTests)
{
    // Running from 0 to 10 checks both sides of each bound, including values that none of the
    // tests accept.
    for (int k = 0; k <= 10; ++k) {
        EXPECT_EQ(IsKind5to9(k), k >= 5 && k <= 9);
        EXPECT_EQ(IsKind3or4(k), k == 3 || k == 4);
        EXPECT_EQ(IsKind4(k), k == 4);
        EXPECT_EQ(IsKind1or2(k), k == 1 || k == 2);
    }
}

}  // namespace

// Composition over sequences of letters and marks: a letter and the mark
// after it become the precomposed letter when there is one; a mark at the
// start is a stop of its own, a mark after a stop belongs to it.
TEST_F(WordTextTest, ComposesALetterWithTheMarkAfterIt)
{
    // Only one mark composes, the one directly after its letter: e with two acutes becomes 00E9
    // and a remaining 0301. In the last case the stops are the opening mark, 00F6 with 0323, x
    // with its grave, and 00E8, which makes four. Two marks at the start share one stop.
    const struct {
        std::u16string units;
        std::u16string composed;
        int stops;
    } cases[] = {
        {u"e", u"e", 1},
        {u"e\u0301", u"\u00E9", 1},
        {u"\u0301e", u"\u0301e", 2},
        {u"\u0301\u0301", u"\u0301\u0301", 1},
        {u"e\u0301\u0301", u"\u00E9\u0301", 1},
        {u"x\u0301y", u"x\u0301y", 2},
        {u"ao\u0308u\u0308", u"a\u00F6\u00FC", 3},
        {u"\u0301o\u0308\u0323x\u0300e\u0300", u"\u0301\u00F6\u0323x\u0300\u00E8", 4},
    };
    for (const auto& c : cases) {
        const WordText w = Make(c.units);
        EXPECT_EQ(UnitsOf(w), c.composed);
        EXPECT_EQ(w.Stops(), c.stops);
    }
}
