#include <gtest/gtest.h>

#include "LengthAssignments.h"

namespace {

// What the exports print of a command the reader kept as written: nothing
// for a length assigned or skipped, a blank for a horizontal space as wide
// as a blank between words; other kept TeX is not such an assignment.
TEST(LengthAssignments, KeptLengthsPrintNothingOrABlank)
{
    const struct {
        const char* kept;
        bool assignment;
        bool blank;
    } cases[] = {
        {"\\parindent 0pt ", true, false},
        {"\\parskip 10pt plus 2pt minus 1pt", true, false},
        {"\\tabcolsep2pt", true, false},
        {"\\arraycolsep=1.5pt ", true, false},
        {"\\parskip\\bigskipamount ", true, false},
        {"\\advance\\parindent by 1pt", true, false},
        {"\\hangafter=1 ", true, false},
        {"\\setlength{\\gap}{2cm}", true, false},
        {"\\addtolength\\gap{-1cm}", true, false},
        {"\\vskip 2mm ", true, false},
        // A register of a package's: a length only with a number.
        {"\\itemgap 1ex plus 1fil", true, false},
        {"\\string\\label", false, false},
        {"\\foo", false, false},
        {"\\parindent 0pt and words", false, false},
        {"\\hbox to 3pt{u}", false, false},
        // Horizontal spaces: as wide as a blank or wider, or not.
        {"\\hskip 3em ", true, true},
        {"\\kern 1em", true, true},
        {"\\hskip\\parindent", true, true},
        {"\\kern-1pt ", true, false},
        {"\\kern.1em", true, false},
        {"\\hskip 0pt plus 1fil", true, false},
        {"\\vskip 2cm", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kept);
        EXPECT_EQ(filtercore::IsLengthAssignment(c.kept), c.assignment);
        EXPECT_EQ(filtercore::SetsBlank(c.kept), c.blank);
    }
}

// Where the length after a register ends in source text: TeX's syntax,
// with the blank TeX takes after it; nothing when no length follows.
TEST(LengthAssignments, LengthEndsWhereTeXStopsReading)
{
    const struct {
        const char* text;
        std::size_t at;
        bool advance;
        std::size_t end;
    } cases[] = {
        {"\\parindent 0pt Words", 10, false, 15},
        {"\\parskip 1pt plus 2fil minus 1pt\nNext", 8, false, 33},
        {"\\parskip\\bigskipamount x", 8, false, 23},
        {"\\parindent Words", 10, false, 10},
        {"\\parindent 0pt\n\nNext", 10, false, 14},
        {"\\advance\\parindent by -1pt x", 8, true, 27},
        {"\\advance 1pt", 8, true, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(filtercore::LengthEnd(c.text, c.at, c.advance), c.end);
    }
}

// Text a document's macro brought in: each skip and lift keeps its length;
// a formula's, verbatim text's and a kept command's stay as they are.
TEST(LengthAssignments, LengthsAMacroBroughtInStayWithTheirCommands)
{
    const struct {
        const char* text;
        const char* kept;
    } cases[] = {
        {"\\hbox{\\kern-.1em X\\kern-.3em\\lower.4ex\\hbox{Y}}-pic",
         "\\hbox{\\QTO{kern}{\\kern-.1em }X\\QTO{kern}{\\kern-.3em}\\QTO{lower}{\\lower.4ex}\\hbox{Y}}-pic"},
        {"a\\hskip 2pt plus 1fil b \\raise 1pt\\hbox{c}", "a\\QTO{hskip}{\\hskip 2pt plus 1fil }b \\QTO{raise}{\\raise 1pt}\\hbox{c}"},
        {"$a\\mkern3mu b$ \\verb|\\kern1pt| \\QTO{kern}{\\kern2pt} \\kern",
         "$a\\mkern3mu b$ \\verb|\\kern1pt| \\QTO{kern}{\\kern2pt} \\kern"},
        {"\\lower x", "\\lower x"},
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        filtercore::KeepLengthsWithTheirCommands(text);
        EXPECT_EQ(text, c.kept) << c.text;
    }
}

}  // namespace
