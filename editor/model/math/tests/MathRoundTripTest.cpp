// Reading operators, scripts and decorations from native text and writing
// them back byte for byte: each kind alone and nested in the others.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <utility>

#include "MathTestNames.h"
#include "math/DecorNode.h"
#include "math/OperatorNode.h"
#include "math/ScriptNode.h"

using namespace math_test;

namespace {

class MathRoundTrip : public ::testing::Test {
protected:
    MathNamesScope names;
};

// The formulas hold what the LaTeX reader makes of mathematics: parts in
// braces, operators and decorations by their control words.
const char* const kFormulas[] = {
    // Scripts.
    "$x_{i}$",
    "$x^{2}$",
    "$x_{i}^{2}$",
    "$a_{b_{c}}$",
    "$e^{x^{2}+1}$",
    // Operators alone, with limits words, in three sizes.
    "$\\prod x$",
    "$\\sum_{i=1}^{n}x_{i}$",
    "$\\int_{0}^{1}f$",
    "$\\oint_{C}g$",
    "$\\sum\\limits_{k}a$",
    "$\\sum\\nolimits_{k}^{n}a$",
    "$\\tsum_{i}a$",
    "$\\dint_{0}^{1}g$",
    "$\\bigcup_{i}A_{i}$",
    // Decorations: marks above and below, braces, underline and frames.
    "$\\overline{x+y}$",
    "$\\widetilde{a}$",
    "$\\overbrace{a+b}^{n}$",
    "$\\underbrace{a+b}_{n}$",
    "$\\underrightarrow{v}$",
    "\\underline{text}",
    "\\fbox{a b}",
    "\\frame{}",
    // Accents over structures keep their accent.
    "$\\^{ab}$",
    "$\\~{x_{i}}$",
    "\\'{ab}c",
    // Nested: scripts on operators, decorations on scripts and inside them.
    "$\\overline{\\sum_{i}x_{i}}$",
    "$x^{\\overline{y}}$",
    "$\\widehat{a_{i}}^{2}$",
    "$\\sum_{\\overline{k}}^{\\widetilde{n}}a$",
    "text $\\int_{a}^{b}x^{2}$ and $\\overline{z}$ here",
};

TEST_F(MathRoundTrip, FormulasReadAndWriteBackByteForByte)
{
    for (const char* formula : kFormulas) {
        SCOPED_TRACE(formula);
        std::uint16_t code = 0xFFFF;
        auto para = ReadPara(formula, &code);
        EXPECT_NE(code, kReadMalformed);
        EXPECT_EQ(Write(*para), formula);
        // A copy writes the same.
        std::unique_ptr<Element> copy = para->Clone(nullptr);
        EXPECT_EQ(Write(*copy), formula);
    }
}

// Limits words after what is not an operator of the editor's (a package's
// \iiiint, an operator made with \mathop) are TeX kept as it stands, and the
// scripts after them are read: read as an object of their own they broke
// the formula, and a display holding one was lost when saved.
TEST_F(MathRoundTrip, LimitsWordsAfterAnUnknownOperatorAreKept)
{
    const std::pair<const char*, const char*> cases[] = {
        {"$\\iiiint\\limits_{A}f$", "$\\QTO{iiiint}{\\iiiint}\\QTO{limits}{\\limits}_{A}f$"},
        {"$\\mathop{X}\\nolimits_{A}^{B}f$", "$\\QTO{mathop}{\\mathop{X}}\\QTO{nolimits}{\\nolimits}_{A}^{B}f$"},
    };
    for (const auto& [formula, written] : cases) {
        SCOPED_TRACE(formula);
        std::uint16_t code = 0xFFFF;
        auto para = ReadPara(formula, &code);
        EXPECT_NE(code, kReadMalformed);
        EXPECT_EQ(Write(*para), written);
        // Read again, the kept form writes itself.
        auto again = ReadPara(written, &code);
        EXPECT_EQ(Write(*again), written);
    }
}

// The tree the reader builds: kinds by number (17 SCRIPT, 18 OPERATOR,
// 20 DECOR; 39 SUB, 40 SUPER; 48 DECORED, 49 UNDERLINED, 51 FRAMED; 59
// MATH, 1 WORD). Parts are listed upper first, then lower ("-" missing).
TEST_F(MathRoundTrip, ReaderBuildsTheKinds)
{
    struct Case {
        const char* text;
        const char* shape;
    };
    const Case cases[] = {
        {"$x_{i}$", "59(1 17(- 39))"},   {"$x^{2}$", "59(1 17(40 -))"},     {"$\\sum_{i}^{n}a$", "59(18(40 39) 1)"},
        {"$\\prod x$", "59(18(- -) 1)"}, {"$\\overline{x}$", "59(20(48))"}, {"\\underline{t}", "20(49)"},
        {"\\fbox{t}", "20(51)"},         {"$\\^{ab}$", "59(20(49))"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto para = ReadPara(c.text);
        EXPECT_EQ(Shape(para.get()), c.shape);
    }
}

TEST_F(MathRoundTrip, OperatorValuesFromText)
{
    auto para = ReadPara("$\\dsum\\limits_{i}a$");
    auto* math = para->ChildAt(1);
    ASSERT_NE(math, nullptr);
    auto* op = dynamic_cast<OperatorNode*>(math->ChildAt(1));
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->Character(), 0x2211);
    EXPECT_EQ(op->Size(), 1);
    EXPECT_EQ(op->Limits(), 1);
    ASSERT_NE(op->Lower(), nullptr);
    EXPECT_EQ(op->Upper(), nullptr);
}

// Parts without braces are one character each, in either order: an upper
// part before a lower one keeps what follows them out of both (an integral
// of a grid's display once read "e" into its lower limit and the next
// superscript into its upper one).
TEST_F(MathRoundTrip, UnbracedPartsInEitherOrderTakeOneCharacter)
{
    struct Case {
        const char* text;
        const char* written;
        const char* shape;
    };
    const Case cases[] = {
        {"$\\int^t_0 e^{-x^2/2} dx$", "$\\int_{0}^{t}e^{-x^{2}/2}dx$", "59(18(40 39) 1 17(40 -) 1)"},
        {"$\\int_0^t e^{-x}$", "$\\int_{0}^{t}e^{-x}$", "59(18(40 39) 1 17(40 -))"},
        {"$\\int\\limits^1_0 f_2$", "$\\int\\limits_{0}^{1}f_{2}$", "59(18(40 39) 1 17(- 39))"},
        {"$\\sum^n_{k=1} a^2_k b$", "$\\sum_{k=1}^{n}a_{k}^{2}b$", "59(18(40 39) 1 17(40 39) 1)"},
        {"$x^t_0 e^{y}$", "$x_{0}^{t}e^{y}$", "59(1 17(40 39) 1 17(40 -))"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::uint16_t code = 0;
        auto para = ReadPara(c.text, &code);
        EXPECT_NE(code, kReadMalformed);
        EXPECT_EQ(Write(*para), c.written);
        EXPECT_EQ(Shape(para.get()), c.shape);
        EXPECT_EQ(Write(*ReadPara(c.written)), c.written);
    }
}

// A script in running text (a tree package's node label "NP_i") keeps the
// blank after it: it separates words there, and in a formula it does not.
// There a part of one character is written as it is read, bare.
TEST_F(MathRoundTrip, TheBlankAfterAScriptInTextIsKept)
{
    struct Case {
        const char* text;
        const char* written;
    };
    const Case cases[] = {
        {"].NP_i [.I b", "].NP_i [.I b"},
        {"x_{i} y^2 z", "x_i y^2 z"},
        {"$x_i y$", "$x_{i}y$"},
        // A one-letter part in text is written bare, as a program's name
        // "first_set" is (braced, a package sets it otherwise); a longer
        // one keeps its braces.
        {"first_set and a_{bc}d", "first_set and a_{bc}d"},
        {"catcode `_=13", "catcode `_=13"},  // "_{=}" broke a \\catcode setting
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto para = ReadPara(c.text);
        EXPECT_EQ(Write(*para), c.written);
        EXPECT_EQ(Write(*ReadPara(c.written)), c.written);
    }
}

// Broken parts: the reader reports the error, keeps what it read and never
// crashes; the rest of the paragraph is not silently dropped.
TEST_F(MathRoundTrip, BrokenPartsKeepWhatWasRead)
{
    const char* const broken[] = {
        "$x_$",           "$x^{y$",
        "$\\sum_$",       "$\\sum_{i}^",
        "$x_}$",          "$\\overline$",
        "$\\overline{x$", "\\fbox{",
        "$x_{a}_{b}$",    "$\\sum\\limits\\limits_{i}a$",
        "$^{}$",          "$_$",
    };
    for (const char* text : broken) {
        SCOPED_TRACE(text);
        std::uint16_t code = 0;
        auto para = ReadPara(text, &code);
        // Whatever was read writes itself back without crashing and reads
        // again to the same text.
        const std::string once = Write(*para);
        auto again = ReadPara(once);
        EXPECT_EQ(Write(*again), once);
    }
    // A second subscript joins the first one's material.
    auto para = ReadPara("$x_{a}_{b}$");
    EXPECT_EQ(Write(*para), "$x_{ab}$");
}

// Formulas of real documents as the LaTeX reader hands them over, holding
// operators, scripts and decorations (alone and nested in each other): each
// reads without error, builds those kinds and writes back byte for byte, or
// in the editor's own form where the file gives one (a script's part in
// braces, a blank after an operator without parts), which reads back to
// itself.
TEST_F(MathRoundTrip, FormulasOfRealDocumentsWriteBack)
{
    std::ifstream in(std::string(LW_TESTDATA_DIR) + "/model/formulas.txt", std::ios::binary);
    ASSERT_TRUE(in.is_open());
    std::string line;
    int count = 0;
    int nested = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const size_t tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos) << line;
        const size_t second = line.find('\t', tab + 1);
        const std::string text = text_test::Unescape(line.substr(tab + 1, second - tab - 1));
        const std::string written = second == std::string::npos ? text : text_test::Unescape(line.substr(second + 1));
        SCOPED_TRACE(line);
        std::uint16_t code = 0;
        auto para = ReadPara(text, &code);
        EXPECT_NE(code, kReadMalformed);
        EXPECT_EQ(Write(*para), written);
        EXPECT_EQ(Write(*ReadPara(written)), written);
        const std::string shape = Shape(para.get());
        EXPECT_TRUE(shape.find("17(") != std::string::npos || shape.find("18(") != std::string::npos ||
                    shape.find("20(") != std::string::npos)
            << shape;
        // Structures inside the parts of others.
        if (shape.find("(20(") != std::string::npos || shape.find("48(20") != std::string::npos ||
            std::count(shape.begin(), shape.end(), '(') > 3)
            ++nested;
        ++count;
    }
    EXPECT_GE(count, 50);
    EXPECT_GT(nested, 0);
}

}  // namespace
