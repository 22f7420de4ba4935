// TeX's units: names and sizes, and the reading of a plain length.
#include "TexUnits.h"

#include <gtest/gtest.h>

namespace {

// Points is the size of one unit in TeX points, with 72.27 to the inch. Units without a fixed
// size, those of the font (em, ex) and the stretching fil kinds, report 0, and IsAbsolute must
// agree with that.
TEST(TexUnits, NamesAndSizesInPoints)
{
    const struct {
        texunits::Unit unit;
        const char* name;
        double points;
    } cases[] = {
        {texunits::kIn, "in", 72.27},
        {texunits::kCm, "cm", 72.27 / 2.54},
        {texunits::kMm, "mm", 72.27 / 25.4},
        {texunits::kPc, "pc", 12},
        {texunits::kPt, "pt", 1},
        {texunits::kBp, "bp", 72.27 / 72},
        {texunits::kSp, "sp", 1 / 65536.0},
        {texunits::kCc, "cc", 12 * 1238.0 / 1157},
        {texunits::kDd, "dd", 1238.0 / 1157},
        {texunits::kEm, "em", 0},
        {texunits::kEx, "ex", 0},
        {texunits::kFil, "fil", 0},
        {texunits::kFill, "fill", 0},
        {texunits::kFilll, "filll", 0},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(texunits::Name(c.unit), c.name);
        EXPECT_NEAR(texunits::Points(c.unit), c.points, 1e-12) << c.name;
        EXPECT_EQ(texunits::IsAbsolute(c.unit), c.points != 0) << c.name;
    }
    // Numbers outside the units give an empty text, not null, so callers can print the result
    // directly.
    EXPECT_STREQ(texunits::Name(-1), "");
    EXPECT_STREQ(texunits::Name(14), "");
}

TEST(TexUnits, UnitAtTheStartOfAText)
{
    // Case is ignored and the longest name wins: "fillll" gives filll with length 5, not fil with
    // 3. No word end is needed, so "exact" starts with ex. Blanks and "true" are not skipped here.
    const struct {
        const char* text;
        bool found;
        texunits::Unit unit;
        std::size_t length;
    } cases[] = {
        {"pt", true, texunits::kPt, 2},    {"PT and more", true, texunits::kPt, 2}, {"pc", true, texunits::kPc, 2},
        {"Fil", true, texunits::kFil, 3},  {"fill", true, texunits::kFill, 4},      {"fillll", true, texunits::kFilll, 5},
        {"exact", true, texunits::kEx, 2}, {"p", false, texunits::kPt, 0},          {"px", false, texunits::kPt, 0},
        {" pt", false, texunits::kPt, 0},  {"", false, texunits::kPt, 0},           {"true pt", false, texunits::kPt, 0},
    };
    for (const auto& c : cases) {
        // These starting values are also what the failing rows expect, so a miss must leave both
        // untouched.
        texunits::Unit unit = texunits::kPt;
        std::size_t length = 0;
        EXPECT_EQ(texunits::UnitAt(c.text, unit, length), c.found) << c.text;
        EXPECT_EQ(unit, c.unit) << c.text;
        EXPECT_EQ(length, c.length) << c.text;
    }
}

TEST(TexUnits, PlainLengths)
{
    // The end is an index into the whole text, leading blanks included: two blanks, "-3", a blank
    // and "PT" end at 7, before the quote.
    const struct {
        const char* text;
        double value;
        texunits::Unit unit;
        std::size_t end;
    } good[] = {
        {"2.54cm", 2.54, texunits::kCm, 6}, {"  -3 PT\"", -3, texunits::kPt, 7}, {"+.5in", 0.5, texunits::kIn, 5},
        {"7.bp", 7, texunits::kBp, 4},      {"1\tem", 1, texunits::kEm, 4},      {"0.125filll", 0.125, texunits::kFilll, 10},
    };
    for (const auto& c : good) {
        texunits::Length length;
        ASSERT_TRUE(texunits::ReadLength(c.text, length)) << c.text;
        EXPECT_DOUBLE_EQ(length.value, c.value) << c.text;
        EXPECT_EQ(length.unit, c.unit) << c.text;
        EXPECT_EQ(length.end, c.end) << c.text;
    }
    // Stricter than QuantityEnd below: one sign at most, a point as the decimal mark, no exponent
    // and a unit from the table. A failed read keeps the old value.
    for (const char* text : {"", "cm", "-cm", ".cm", "2", "2 x", "0.5\\linewidth", "1,5cm", "1e2cm", "--1pt"}) {
        texunits::Length length;
        length.value = 9;
        EXPECT_FALSE(texunits::ReadLength(text, length)) << text;
        EXPECT_EQ(length.value, 9) << text;
    }
}

// Where a quantity in TeX source ends (what a converter leaves out after
// \\kern, \\hskip, \\penalty): the rest of the text shows the end.
TEST(TexUnits, QuantitiesInSourceEndWhereTeXStopsReading)
{
    using texunits::Quantity;
    // One blank after the quantity is taken with it, so "-.1667em Y" leaves "Y", but a blank line
    // ends a paragraph and stays. If no quantity follows, nothing is taken, not even a sign: "-x"
    // stays whole. The kind decides how far reading goes: as a number, "2pt" ends before "pt".
    const struct {
        const char* text;
        Quantity what;
        const char* rest;
    } cases[] = {
        {"-.1667em Y", Quantity::kGlue, "Y"},
        {" 1em plus 0.5em minus 0.4em word", Quantity::kGlue, "word"},
        {"=3pt plus 1fil\\par", Quantity::kGlue, "\\par"},
        {"- -2 true cm x", Quantity::kDimension, "x"},
        {"0.5\\textwidth{}", Quantity::kDimension, "{}"},
        {"\\parskip x", Quantity::kGlue, "x"},
        {"3mu plus 2mu y", Quantity::kGlue, "y"},
        {"2PT minus", Quantity::kGlue, "minus"},  // a keyword with no dimension after it is not taken
        {"1em plural", Quantity::kGlue, "plural"},
        {"1,5cm\nnext line", Quantity::kDimension, "next line"},  // one line end is a space
        {"1cm\n\nnew paragraph", Quantity::kDimension, "\n\nnew paragraph"},
        {"5 x", Quantity::kDimension, "x"},  // no unit: taken as TeX does after its error
        {"-10000 \\par", Quantity::kNumber, "\\par"},
        {"2pt", Quantity::kNumber, "pt"},
        {"word", Quantity::kGlue, "word"},
        {"-x", Quantity::kGlue, "-x"},
        {"", Quantity::kGlue, ""},
    };
    for (const auto& c : cases) {
        const std::string_view text = c.text;
        const std::size_t end = texunits::QuantityEnd(text, 0, c.what);
        // substr throws when the start lies past the end, so a bad result has to stop the test
        // here.
        ASSERT_LE(end, text.size()) << c.text;
        EXPECT_EQ(text.substr(end), c.rest) << c.text;
    }
    // Reading starts behind the five characters of "\kern", and the result still counts from the
    // start of the text: 5 + 3 = 8.
    EXPECT_EQ(texunits::QuantityEnd("\\kern2pt!", 5), 8u);
}

}  // namespace
