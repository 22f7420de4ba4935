/*
 * Checks how TeX lengths, glue and triples of lengths are read from text, held as scaled points
 * and written back. Most tests parse a literal, compare the stored integer, unit and fil order
 * with worked values, then format it; the table-driven ones parse the formatted text again to show
 * that nothing is lost on the way. Device conversions go through a small context with round
 * factors, so the expected pixel counts can be worked out by hand. The tests share no mutable
 * state and can run in any order.
 */
#include "TexDimension.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// A drawing context at 2 scaled points per device unit ("true" lengths at
// 4), where "m" is 10 units wide and "x" 6.
class FakeContext : public DimenDeviceContext {
public:
    // The two length conversions are inverses only for multiples of the factor: ScaledToDevice
    // uses integer division, so 3 scaled points give 1 device unit, which converts back to 2.
    std::int32_t DeviceToScaled(std::int32_t length, bool trueFlag) const override { return length * (trueFlag ? 4 : 2); }
    std::int32_t ScaledToDevice(std::int32_t scaled, bool trueFlag) const override { return scaled / (trueFlag ? 4 : 2); }
    std::int32_t CharWidth(char16_t ch) const override { return ch == u'm' ? 10 : 6; }
};

// The overloads are chosen by static type. A TexDimension goes through Format and a DimenValue
// through FormatText, so a TexDimension seen through a DimenValue reference would exercise the
// other formatter.
std::string Shown(const TexDimension& d)
{
    TextString text;
    // Passing false keeps the unit in the text. The round trips depend on it, because the text is
    // parsed again.
    d.Format(text, false);
    return text.str();
}

std::string Shown(const DimenValue& d)
{
    TextString text;
    d.FormatText(text, false);
    return text.str();
}

// The scaled value is rounded twice: the decimal factor first becomes 16.16, then the unit ratio
// is applied. For "-0.3cm", 0.3 x 65536 = 19660.8 becomes 19661, and 19661 x 7227/254 gives
// 559410; without the first rounding it would be 559404. New rows have to be worked out in the
// same two steps.
struct UnitCase {
    const char* text;
    std::int32_t unit;
    std::int32_t scaled;
    const char* shown;
};

// Every finite unit: scaled points follow TeX's decimal rounding and the
// ratio of the unit; the text form gives the same text back.
const UnitCase kUnitCases[] = {
    {"1.5pt", kUnitPt, 98304, "1.5pt"},     {"0.9999pt", kUnitPt, 65529, "0.9999pt"},
    {"-0.3cm", kUnitCm, -559410, "-0.3cm"}, {"2.54cm", kUnitCm, 4736274, "2.54cm"},
    {"1in", kUnitIn, 4736287, "1in"},       {"-2.75in", kUnitIn, -13024788, "-2.75in"},
    {"25.4mm", kUnitMm, 4736286, "25.4mm"}, {"12.5mm", kUnitMm, 2330850, "12.5mm"},
    {"1pc", kUnitPc, 786432, "1pc"},        {"72bp", kUnitBp, 4736287, "72bp"},
    {"7bp", kUnitBp, 460472, "7bp"},        {"1.25cc", kUnitCc, 1051861, "1.25cc"},
    {"3.5dd", kUnitDd, 245434, "3.5dd"},    {"3sp", kUnitSp, 3, "3sp"},
    {"-70sp", kUnitSp, -70, "-70sp"},
};

TEST(TexDimensionTest, EveryUnitParsesAndRoundTripsExactly)
{
    for (const UnitCase& c : kUnitCases) {
        SCOPED_TRACE(c.text);
        // Pass 0 uses TexDimension, pass 1 uses DimenValue; the object not chosen stays in its
        // default state and is not looked at.
        for (int which = 0; which < 2; ++which) {
            // Both parsers agree on finite units.
            TexDimension tex;
            DimenValue plain;
            if (which == 0) {
                tex.Parse(TextString(c.text), 0);
            } else {
                int pos = 0;
                plain.Parse(c.text, pos, static_cast<int>(std::strlen(c.text)));
                // The position is passed by reference and has to end behind the unit, not just
                // behind the number.
                EXPECT_EQ(pos, static_cast<int>(std::strlen(c.text)));
            }
            const DimenValue& d = which == 0 ? static_cast<const DimenValue&>(tex) : plain;
            EXPECT_EQ(d.Unit(), c.unit);
            EXPECT_EQ(d.Value(), c.scaled);
            EXPECT_EQ(d.Kind(), kDimenAbsolute);
            // Calls Shown on the concrete objects rather than on d, which would pick the
            // DimenValue overload in both passes.
            const std::string shown = which == 0 ? Shown(tex) : Shown(plain);
            EXPECT_EQ(shown, c.shown);
            TexDimension again;
            again.Parse(TextString(shown.c_str()), 0);
            EXPECT_EQ(again.Value(), c.scaled);
            EXPECT_EQ(again.Unit(), c.unit);
        }
    }
}

// One inch is 2.54 cm, yet the stored values differ: 2.54 x 65536 = 166461.44 is cut to 166461,
// and the lost 0.44 grows to about 13 scaled points once multiplied by 7227/254. Comparing lengths
// given in different units for exact equality is therefore unreliable.
TEST(TexDimensionTest, InchAndCentimetresDifferByDecimalRounding)
{
    TexDimension inch, cm;
    inch.Parse(TextString("1in"), 0);
    cm.Parse(TextString("2.54cm"), 0);
    EXPECT_EQ(inch.Value() - cm.Value(), 13);
    EXPECT_EQ(Shown(inch), "1in");
    EXPECT_EQ(Shown(cm), "2.54cm");
}

// 131071 is one scaled point short of 2pt, about 1.99998. The shortened decimal rounds up to a
// whole, which must raise the integer part to 2 instead of printing a fraction of ten tenths; the
// stored value keeps its 131071.
TEST(TexDimensionTest, FractionThatRoundsUpCarriesIntoTheIntegerPart)
{
    DimenValue v;
    v.SetValue(kUnitPt, 131071);  // 16.16 points: 131071 sp
    EXPECT_EQ(v.Value(), 131071);
    EXPECT_EQ(Shown(v), "2pt");
}

// Here value is the bare factor times 65536, not a length: 1.5em holds 98304 whatever the font.
// Fil units report the absolute kind just like points, so only the order (1 for fil, 2 for fill, 3
// for filll) tells them from finite lengths.
struct RelativeCase {
    const char* text;
    std::int32_t unit;
    std::int16_t kind;
    std::int16_t order;
    std::int32_t value;
    const char* shown;
};

TEST(TexDimensionTest, FontRelativeAndFilUnitsKeepTheirFactor)
{
    const RelativeCase cases[] = {
        {"1.5em", kUnitEm, kDimenFontRelative, 0, 98304, "1.5em"},     {"-2ex", kUnitEx, kDimenFontRelative, 0, -131072, "-2ex"},
        {"1fil", kUnitFil, kDimenAbsolute, 1, 65536, "1fil"},          {"2.5fill", kUnitFill, kDimenAbsolute, 2, 163840, "2.5fill"},
        {"-1filll", kUnitFilll, kDimenAbsolute, 3, -65536, "-1filll"},
    };
    for (const RelativeCase& c : cases) {
        SCOPED_TRACE(c.text);
        TexDimension d;
        d.Parse(TextString(c.text), 0);
        EXPECT_EQ(d.Unit(), c.unit);
        EXPECT_EQ(d.Kind(), c.kind);
        EXPECT_EQ(d.FilOrder(), c.order);
        EXPECT_EQ(d.Value(), c.value);
        EXPECT_EQ(Shown(d), c.shown);
        TexDimension again;
        again.Parse(TextString(c.shown), 0);
        EXPECT_EQ(again.Value(), c.value);
    }
}

TEST(TexDimensionTest, TrueFlagIsKeptByDimenValueAndDroppedByTexDimension)
{
    for (const char* text : {"2truein", "2 true in"}) {
        SCOPED_TRACE(text);
        DimenValue plain(TextString(text), 0);
        EXPECT_EQ(plain.UnitCode(), kUnitIn);
        EXPECT_TRUE(plain.HasTrueFlag());
        // 2 x 4736286.72 rounds to 9472573. Doubling the already rounded inch, 4736287, would give
        // 9472574, so the ratio has to be applied to the whole factor.
        EXPECT_EQ(plain.Value(), 9472573);
        TexDimension tex;
        tex.Parse(TextString(text), 0);
        EXPECT_EQ(tex.Unit(), kUnitIn);
        EXPECT_EQ(tex.Value(), 9472573);
    }
    // The flag reaches the device conversions.
    FakeContext context;
    DimenValue plain(TextString("1truept"), 0);
    EXPECT_EQ(plain.ToDevice(&context), 65536 / 4);
    // The flag is a bit joined to the unit code. It selects the factor 4, so 100 device units
    // become 400 scaled points instead of 200.
    DimenValue fromDevice(100, kUnitPt | kUnitTrueFlag, &context);
    EXPECT_EQ(fromDevice.Value(), 400);
}

// A number without a unit is ignored unless it is zero, since only zero means the same in every
// unit. A refused parse keeps the earlier value, unit and kind, while a bare "0" replaces all
// three with an absolute 0pt.
TEST(TexDimensionTest, DimenValueParseWithoutUnit)
{
    DimenValue fresh(TextString("5"), 0);
    EXPECT_EQ(fresh.Kind(), kDimenUnset);  // left as it was
    DimenValue set;
    set.SetValue(kUnitCm, 65536);
    const std::int32_t before = set.Value();
    int pos = 0;
    set.Parse("5", pos, 1);
    EXPECT_EQ(set.Value(), before);
    EXPECT_EQ(set.Unit(), kUnitCm);
    // The position is both input and output, so it has to be set back before the next text is
    // read.
    pos = 0;
    set.Parse("0", pos, 1);
    EXPECT_EQ(set.Unit(), kUnitPt);
    EXPECT_EQ(set.Value(), 0);
    EXPECT_EQ(set.Kind(), kDimenAbsolute);
    // An unknown unit is read as points.
    DimenValue odd(TextString("3qq"), 0);
    EXPECT_EQ(odd.Unit(), kUnitPt);
    EXPECT_EQ(odd.Value(), 3 * 65536);
}

TEST(TexDimensionTest, DeviceConversions)
{
    FakeContext context;
    TexDimension em;
    em.Parse(TextString("1.5em"), 0);
    EXPECT_EQ(em.ToDevice(&context), 15);  // 1.5 x width of "m"
    TexDimension ex;
    ex.Parse(TextString("2ex"), 0);
    EXPECT_EQ(ex.ToDevice(&context), 12);
    TexDimension pt;
    pt.Parse(TextString("1pt"), 0);
    EXPECT_EQ(pt.ToDevice(&context), 32768);
    EXPECT_EQ(pt.ToDeviceCopy(&context), 32768);
    // Without a context there is no scale to convert with, and the answer is 0.
    EXPECT_EQ(pt.ToDevice(nullptr), 0);

    TexDimension fil;
    // For a fil unit the device length is not used: 999 still gives a factor of one, 65536.
    fil.SetFromDeviceEx(999, kUnitFill, &context);
    EXPECT_EQ(fil.Value(), 65536);
    EXPECT_EQ(fil.FilOrder(), 2);
    TexDimension total;
    total.SetValueEx(kUnitFill, 4 * 65536, true, 0);
    // A fil length takes its share of the space by its part of the total: 1fill of 4fill over 100
    // units gives 25. With no total, or one of another fil order, the share is 0. A finite length
    // ignores both the total and the space and converts as usual.
    EXPECT_EQ(fil.ToDeviceOrRatio(&context, &total, 100), 25);
    EXPECT_EQ(fil.ToDeviceOrRatio(&context, nullptr, 100), 0);
    TexDimension otherOrder;
    otherOrder.SetValueEx(kUnitFil, 65536, true, 0);
    EXPECT_EQ(fil.Ratio(&otherOrder, 100), 0);
    EXPECT_EQ(pt.ToDeviceOrRatio(&context, &total, 100), 32768);
}

TEST(TexDimensionTest, FormatIntoStaysInsideTheBuffer)
{
    TexDimension d;
    d.Parse(TextString("-12.5cm"), 0);
    char buffer[32];
    EXPECT_EQ(d.FormatInto(buffer, sizeof buffer, false), 7);
    EXPECT_STREQ(buffer, "-12.5cm");
    // Filled with 'x' so that a missing terminator would show. The size counts the terminator:
    // five bytes hold "-12." and a zero, and the answer is the 4 characters written. A size of 0
    // answers 0.
    char small[5] = {'x', 'x', 'x', 'x', 'x'};
    EXPECT_EQ(d.FormatInto(small, 5, false), 4);
    EXPECT_STREQ(small, "-12.");
    EXPECT_EQ(d.FormatInto(small, 0, false), 0);

    DimenValue v(TextString("1.5pt"), 0);
    EXPECT_EQ(v.FormatInto(buffer, sizeof buffer, false), 5);
    EXPECT_STREQ(buffer, "1.5pt");
    EXPECT_EQ(v.FormatInto(buffer, sizeof buffer, true), 3);
    EXPECT_STREQ(buffer, "1.5");
    // The unit goes in only when the number is short against the buffer.
    EXPECT_EQ(v.FormatInto(buffer, 6, false), 3);
    EXPECT_STREQ(buffer, "1.5");
}

// A higher order replaces the sum, an equal order adds the factors and a lower order is dropped.
// Each case works on a copy, so the three operands stay as parsed for the next one.
TEST(TexDimensionTest, AddStretchFollowsTheHigherOrder)
{
    TexDimension threePt, oneFil, twoFil;
    threePt.Parse(TextString("3pt"), 0);
    oneFil.Parse(TextString("1fil"), 0);
    twoFil.Parse(TextString("2fil"), 0);
    TexDimension a = threePt;
    a.AddStretch(oneFil);
    EXPECT_EQ(Shown(a), "1fil");
    TexDimension b = oneFil;
    b.AddStretch(twoFil);
    EXPECT_EQ(Shown(b), "3fil");
    TexDimension c = oneFil;
    c.AddStretch(threePt);  // lower order: no change
    EXPECT_EQ(Shown(c), "1fil");
}

// The orders apply to stretch and shrink only; the natural part must stay finite in each case. A
// lone "2fil" therefore becomes stretch on a natural 0pt. Plus and minus may come in either order
// and in capitals, but the text is written in lower case with plus first.
struct GlueCase {
    const char* text;
    std::int32_t natural;
    std::int32_t stretch;
    std::int16_t stretchOrder;
    std::int32_t shrink;
    std::int16_t shrinkOrder;
    const char* shown;
};

TEST(TexGlueTest, EveryGlueFormParsesAndRoundTrips)
{
    const GlueCase cases[] = {
        {"0pt plus 1fill minus 2pt", 0, 65536, 2, 131072, 0, "0pt plus 1fill minus 2pt"},
        {"2fil", 0, 131072, 1, 0, 0, "0pt plus 2fil"},
        {"3pt", 196608, 0, 0, 0, 0, "3pt"},
        {"1cm plus 2mm", 1864680, 372936, 0, 0, 0, "1cm plus 2mm"},
        {"4pt minus 1fil", 262144, 0, 0, 65536, 1, "4pt minus 1fil"},
        {"1pt minus 3pt plus 2filll", 65536, 131072, 3, 196608, 0, "1pt plus 2filll minus 3pt"},
        {"-1.5pt PLUS 1pt", -98304, 65536, 0, 0, 0, "-1.5pt plus 1pt"},
    };
    for (const GlueCase& c : cases) {
        SCOPED_TRACE(c.text);
        TexGlue glue;
        glue.Parse(TextString(c.text), 0);
        EXPECT_EQ(glue.Natural().Value(), c.natural);
        EXPECT_EQ(glue.Natural().FilOrder(), 0);
        EXPECT_EQ(glue.Stretch().Value(), c.stretch);
        EXPECT_EQ(glue.Stretch().FilOrder(), c.stretchOrder);
        EXPECT_EQ(glue.Shrink().Value(), c.shrink);
        EXPECT_EQ(glue.Shrink().FilOrder(), c.shrinkOrder);
        TextString shown;
        glue.Format(shown, false);
        EXPECT_EQ(shown.str(), c.shown);
        TexGlue again;
        again.Parse(shown, 0);
        EXPECT_EQ(again.Natural().Value(), c.natural);
        EXPECT_EQ(again.Stretch().Value(), c.stretch);
        EXPECT_EQ(again.Stretch().FilOrder(), c.stretchOrder);
        EXPECT_EQ(again.Shrink().Value(), c.shrink);
    }
}

// The caller goes on reading from the returned index, so the parser must stop right behind "2pt",
// at 12, and leave the brace or comma unread.
TEST(TexGlueTest, ParseReturnsThePositionBehindTheLastUnit)
{
    TexGlue glue;
    TextString text("1pt plus 2pt}rest");
    EXPECT_EQ(glue.Parse(text, 0), 12);
    TexGlue plain;
    EXPECT_EQ(plain.Parse(TextString("5mm, x"), 0), 3);
}

// The constructor sends a finite unit to the natural part and a fil unit to the stretch. The one
// string is reused throughout, which works because Format replaces its content instead of adding
// to it.
TEST(TexGlueTest, ConstructionAndAdding)
{
    TexGlue finite(kUnitPt, 3 * 65536);
    TextString shown;
    finite.Format(shown, false);
    EXPECT_EQ(shown.str(), "3pt");
    TexGlue fil(kUnitFil, 65536);
    fil.Format(shown, false);
    EXPECT_EQ(shown.str(), "0pt plus 1fil");
    finite.Add(fil);
    finite.Format(shown, false);
    EXPECT_EQ(shown.str(), "3pt plus 1fil");
}

TEST(DimenTripleTest, TextsShareTheFirstUnitAndDeviceOrder)
{
    DimenTriple triple(TextString("1pt,2pt,4pt"));
    EXPECT_EQ(triple.First().Value(), 65536);
    EXPECT_EQ(triple.Second().Value(), 131072);
    EXPECT_EQ(triple.Third().Value(), 262144);
    FakeContext context;
    DimenTripleDevice device = triple.ToDevice(&context);
    EXPECT_EQ(device.first, 32768);
    EXPECT_EQ(device.second, 65536);
    EXPECT_EQ(device.third, 131072);

    DimenTriple mixed(TextString("1cm"), TextString("1in"), TextString("2pt"));
    // Only the display unit changes. Parsing the shown "2.54cm" would give 4736274, so a triple
    // rebuilt from its texts would lose 13 scaled points here.
    EXPECT_EQ(mixed.Second().Unit(), kUnitCm);  // shown in the first one's unit
    EXPECT_EQ(mixed.Second().Value(), 4736287);  // the length itself unchanged
    EXPECT_EQ(Shown(mixed.Second()), "2.54cm");

    // Absent parts become an absolute zero rather than staying unset.
    DimenTriple missing(TextString("3pt"));
    EXPECT_EQ(missing.Third().Value(), 0);
    EXPECT_EQ(missing.Third().Kind(), kDimenAbsolute);
}

}  // namespace
