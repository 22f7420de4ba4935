// Formulas as Office Math in RTF control words, read from the equation data
// the equation library makes of their TeX.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OfficeMath.h"
#include "TexToMtef.h"

using rtfemit::OfficeMathFromEquationData;
using rtfemit::OfficeMathFromHex;

namespace {

std::string OfficeMathOf(const char* tex)
{
    const eqbridge::Conversion c = eqbridge::ConvertTex(tex);
    EXPECT_TRUE(c.ok) << tex << ": " << c.reason;
    return OfficeMathFromEquationData(c.data);
}

}  // namespace

TEST(OfficeMath, FormulasAreWrittenAsTheirStructures)
{
    struct Case {
        const char* tex;
        const char* rtf;  // inside "{\*\moMath ...}"
    } const cases[] = {
        // Runs: characters of one style together; function names upright,
        // vectors bold, text as ordinary text; RTF's own characters escaped,
        // others by their code (signed 16-bit; two units beyond 16 bits).
        {"$a+b=2$", "{\\mr a+b=2}"},
        {"$\\sin x$", "{\\mr{\\mrPr{\\msty p}}sin}{\\mr \\uc0\\u8201 x}"},
        {"$\\mathbf{v}$", "{\\mr{\\mrPr{\\msty b}}v}"},
        {"$\\text{if } x$", "{\\mr\\mnor if }{\\mr x}"},
        {"$\\{x\\}\\backslash y$", "{\\mr \\{x\\}\\\\y}"},
        {"$\\alpha\\le\\Omega$", "{\\mr \\uc0\\u945 \\uc0\\u8804 \\uc0\\u937 }"},
        {"$\\unicode{x1F383}$", "{\\mr \\uc0\\u-10180 \\uc0\\u-8317 }"},
        // Scripts: the base is the object before them, or a whole function name.
        {"$x^2$", "{\\msSup{\\me{\\mr x}}{\\msup{\\mr 2}}}"},
        {"$a_{ij}$", "{\\msSub{\\me{\\mr a}}{\\msub{\\mr ij}}}"},
        {"$x_i^{n+1}$", "{\\msSubSup{\\me{\\mr x}}{\\msub{\\mr i}}{\\msup{\\mr n+1}}}"},
        {"$\\sin^2 x$", "{\\msSup{\\me{\\mr{\\mrPr{\\msty p}}sin}}{\\msup{\\mr 2}}}{\\mr x}"},
        {"${}^{14}C$", "{\\msSup{\\me}{\\msup{\\mr 14}}}{\\mr C}"},
        // Fractions and radicals.
        {"$\\frac{1}{n}$", "{\\mf{\\mnum{\\mr 1}}{\\mden{\\mr n}}}"},
        {"$\\sqrt{x}$", "{\\mrad{\\mradPr{\\mdegHide 1}}{\\mdeg}{\\me{\\mr x}}}"},
        {"$\\sqrt[3]{y}$", "{\\mrad{\\mdeg{\\mr 3}}{\\me{\\mr y}}}"},
        // Big operators: limits over and under or beside, a missing one hidden.
        {"$\\sum_{i=1}^{n} i$",
         "{\\mnary{\\mnaryPr{\\mchr \\uc0\\u8721 }{\\mlimLoc undOvr}}{\\msub{\\mr i=1}}{\\msup{\\mr n}}{\\me{\\mr i}}}"},
        {"$\\int_0^1 f$", "{\\mnary{\\mnaryPr{\\mchr \\uc0\\u8747 }{\\mlimLoc subSup}}{\\msub{\\mr 0}}{\\msup{\\mr 1}}{\\me{\\mr f}}}"},
        {"$\\int f$",
         "{\\mnary{\\mnaryPr{\\mchr \\uc0\\u8747 }{\\mlimLoc subSup}{\\msubHide 1}{\\msupHide 1}}{\\msub}{\\msup}{\\me{\\mr f}}}"},
        {"$\\prod_k b$",
         "{\\mnary{\\mnaryPr{\\mchr \\uc0\\u8719 }{\\mlimLoc undOvr}{\\msupHide 1}}{\\msub{\\mr k}}{\\msup}{\\me{\\mr b}}}"},
        // Delimiters: both sides, one side, mixed pairs.
        {"$\\left( z \\right)$", "{\\md{\\mdPr{\\mbegChr (}{\\mendChr )}}{\\me{\\mr z}}}"},
        {"$\\left\\{ a \\right.$", "{\\md{\\mdPr{\\mbegChr \\{}{\\mendChr }}{\\me{\\mr a}}}"},
        {"$\\left. a \\right|$", "{\\md{\\mdPr{\\mbegChr }{\\mendChr |}}{\\me{\\mr a}}}"},
        {"$\\left[ 0,1 \\right)$", "{\\md{\\mdPr{\\mbegChr [}{\\mendChr )}}{\\me{\\mr 0,1}}}"},
        {"$\\left\\lfloor x \\right\\rfloor$", "{\\md{\\mdPr{\\mbegChr \\uc0\\u8970 }{\\mendChr \\uc0\\u8971 }}{\\me{\\mr x}}}"},
        // Accents over a character, primes after it; bars, arrows and braces
        // over more.
        {"$\\hat{x}$", "{\\macc{\\maccPr{\\mchr \\uc0\\u770 }}{\\me{\\mr x}}}"},
        {"$\\ddot{q}$", "{\\macc{\\maccPr{\\mchr \\uc0\\u776 }}{\\me{\\mr q}}}"},
        {"$f''$", "{\\mr f\\uc0\\u8243 }"},
        {"$\\overline{ab}$", "{\\mbar{\\mbarPr{\\mpos top}}{\\me{\\mr ab}}}"},
        {"$\\underline{c}$", "{\\mbar{\\mbarPr{\\mpos bot}}{\\me{\\mr c}}}"},
        {"$\\overrightarrow{AB}$", "{\\macc{\\maccPr{\\mchr \\uc0\\u8407 }}{\\me{\\mr AB}}}"},
        {"$\\overbrace{a+b}^{n}$",
         "{\\mlimUpp{\\me{\\mgroupChr{\\mgroupChrPr{\\mchr \\uc0\\u9182 }{\\mpos top}{\\mvertJc bot}}{\\me{\\mr a+b}}}}{\\mlim{\\mr n}}}"},
        {"$\\underbrace{x}$", "{\\mgroupChr{\\mgroupChrPr{\\mchr \\uc0\\u9183 }{\\mpos bot}{\\mvertJc top}}{\\me{\\mr x}}}"},
        // Limits under a name or over a sign.
        {"$\\lim_{n} a$", "{\\mlimLow{\\me{\\mr{\\mrPr{\\msty p}}lim}}{\\mlim{\\mr n}}}{\\mr a}"},
        {"$\\overset{!}{=}$", "{\\mlimUpp{\\me{\\mr =}}{\\mlim{\\mr !}}}"},
        // Rows: a display's rows, a matrix in its fence, cases.
        {"\\EQN{2}{1}{}{}{\\RD{\\CELL{a &= b}}{1}{}{}{}\\RD{\\CELL{c &= d}}{1}{}{}{}}", "{\\meqArr{\\me{\\mr a=b}}{\\me{\\mr c=d}}}"},
        {"$\\begin{pmatrix}1&2\\\\3&4\\end{pmatrix}$",
         "{\\md{\\mdPr{\\mbegChr (}{\\mendChr )}}{\\me{\\mm{\\mmr{\\me{\\mr 1}}{\\me{\\mr 2}}}{\\mmr{\\me{\\mr 3}}{\\me{\\mr 4}}}}}}"},
        {"$\\begin{matrix}a&\\\\&d\\end{matrix}$", "{\\mm{\\mmr{\\me{\\mr a}}{\\me}}{\\mmr{\\me}{\\me{\\mr d}}}}"},
        {"$\\binom{n}{k}$", "{\\md{\\mdPr{\\mbegChr (}{\\mendChr )}}{\\me{\\meqArr{\\me{\\mr n}}{\\me{\\mr k}}}}}"},
    };
    for (const Case& c : cases) EXPECT_EQ(OfficeMathOf(c.tex), std::string("{\\*\\moMath ") + c.rtf + "}") << c.tex;
}

TEST(OfficeMath, DataItCannotReadGivesNothing)
{
    // "x" is 03 01 01 03 01 (header) 0a (size) 01 (line) 02 83 78 00 (the
    // character) 00 00 (ends).
    EXPECT_EQ(OfficeMathFromHex("03010103010a01028378000000"), "{\\*\\moMath {\\mr x}}");
    const char* const unreadable[] = {
        "",  // no data
        "03010103",  // a header cut short
        "02010103010a01028378000000",  // another version of the format
        "03010103010a010283780000",  // a line without its end
        "03010103010a010283",  // a character cut short
        "03010103010a0109000000",  // a record this writer does not know
        "03010103010a01032a000000000000",  // a template this writer does not know
        "03010103010a0105010200010200001100000000",  // a matrix of 2 cells holding 1
        "03010103010a0102837800000",  // an odd number of digits
        "03010103010a01028378zz0000",  // not hexadecimal
    };
    for (const char* hex : unreadable) EXPECT_EQ(OfficeMathFromHex(hex), "") << hex;
    std::vector<std::uint8_t> deep = {3, 1, 1, 3, 1, 10};
    deep.insert(deep.end(), 100000, 1);  // lines inside lines, beyond any formula
    EXPECT_EQ(OfficeMathFromEquationData(deep), "");
}

TEST(OfficeMath, TheGroupCarriesTheFallbackForOtherReaders)
{
    EXPECT_EQ(rtfemit::OfficeMathGroup("{\\*\\moMath {\\mr x}}", "{\\object x}"),
              "{\\mmath{\\*\\moMath {\\mr x}}{\\mmathPict {\\object x}}}");
}
