#include "EqBridge.h"
#include "TexToMtef.h"

#include "platform/dynlib/DynLib.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using eqbridge::ConvertTex;
using eqbridge::ToHex;

// The records of small formulas, byte by byte: the header (format 3,
// Windows, equation editor 3.1), the full-size record, a line of characters
// (tag, typeface + 128, 16-bit code) or templates (tag, selector, variation,
// options, slots, end), then the ends of the line and of the equation.
TEST(TexToMtef, SmallFormulasGiveTheirExactRecords)
{
    struct Case {
        const char* tex;
        const char* hex;
    } const cases[] = {
        // x − 1: a variable, the minus sign, a number.
        {"$x-1$", "03010103010a01"
                  "02837800"
                  "02861222"
                  "02883100"
                  "00"
                  "00"},
        // x²: the base, then a script template (superscript form) with a null subscript slot.
        {"$x^2$", "03010103010a01"
                  "02837800"
                  "030f0000"
                  "11"
                  "01"
                  "02883200"
                  "00"
                  "00"
                  "00"
                  "00"},
        // ½: numerator and denominator slots.
        {"$\\frac{1}{2}$", "03010103010a01"
                           "030e0000"
                           "01"
                           "02883100"
                           "00"
                           "01"
                           "02883200"
                           "00"
                           "00"
                           "00"
                           "00"},
        // The editor's \root: radicand, then the index slot.
        {"$\\root{3} \\of{y}$", "03010103010a01"
                                "030d0100"
                                "01"
                                "02837900"
                                "00"
                                "01"
                                "02883300"
                                "00"
                                "00"
                                "00"
                                "00"},
        // (z) as a fence template with both sides.
        {"$\\left( z \\right)$", "03010103010a01"
                                 "03010000"
                                 "01"
                                 "02837a00"
                                 "00"
                                 "00"
                                 "00"
                                 "00"},
        // x′: a character with a prime embellishment.
        {"$x'$", "03010103010a01"
                 "22837800"
                 "0605"
                 "00"
                 "00"
                 "00"
                 "00"},
        // α: lower-case Greek.
        {"$\\alpha$", "03010103010a01"
                      "0284b103"
                      "00"
                      "00"},
        // A class's own letter: the barred lambda (U+019B) in the symbol face.
        {"$\\lambdabar$", "03010103010a01"
                          "02869b01"
                          "00"
                          "00"},
        // A sum with its lower limit only: operand, lower, null upper, the sign.
        {"$\\sum_{i} a$", "03010103010a01"
                          "031d0000"
                          "01"
                          "02836100"
                          "00"
                          "01"
                          "02836900"
                          "00"
                          "11"
                          "02861122"
                          "00"
                          "00"
                          "00"},
        // A prime on a character beyond 16 bits: the character's two halves,
        // then the prime as a character (an embellishment would hold only the
        // second half, and word processors refuse the whole file).
        {"$\\unicode{x1F47B}'$", "03010103010a01"
                                 "02863dd8"
                                 "02867bdc"
                                 "02863220"
                                 "00"
                                 "00"},
    };
    for (const Case& c : cases) {
        const auto r = ConvertTex(c.tex);
        ASSERT_TRUE(r.ok) << c.tex << ": " << r.reason;
        EXPECT_EQ(ToHex(r.data), c.hex) << c.tex;
    }
}

// A math class command (\mathop, \mathrel...) sets its argument as the
// argument alone would be set; an operator as an operator word is.
TEST(TexToMtef, MathClassesAreTheirArgument)
{
    const struct {
        const char* withClass;
        const char* alone;
    } cases[] = {
        {"$a \\mathrel{=} b$", "$a = b$"},
        {"$\\mathop{\\mathrm{head}}\\nolimits s$", "$\\operatorname{head} s$"},
        {"$x \\mathbin{\\&} y \\mathpunct{,} \\mathopen{(}z\\mathclose{)} \\mathord{\\ast} \\mathinner{w}$", "$x \\& y , (z) \\ast w$"},
        {"$\\ensuremath{\\Gamma(z)} = {\\ensuremath{x}}$", "${\\Gamma(z)} = {x}$"},
    };
    for (const auto& c : cases) {
        const auto withClass = ConvertTex(c.withClass);
        const auto alone = ConvertTex(c.alone);
        ASSERT_TRUE(withClass.ok) << c.withClass << ": " << withClass.reason;
        ASSERT_TRUE(alone.ok) << c.alone << ": " << alone.reason;
        EXPECT_EQ(ToHex(withClass.data), ToHex(alone.data)) << c.withClass;
    }
}

// LaTeX's binary operators, relations and symbols beyond the common ones
// (and the AMS fonts' curly relations) convert, each to its character.
// TeX's penalties, kerns and break marks set no sign (kept by the reader
// too, whose group leaves the number after it); LaTeX's text symbols and
// eqnarray's row head are the signs and formula they stand for.
TEST(TexToMtef, SpacingMarksAndTextSymbolsAreWhatTheySet)
{
    const struct {
        const char* written;
        const char* alone;
    } cases[] = {
        {"$a\\nobreak b\\allowbreak c\\/d\\relax$", "$a b c d$"},
        {"$a\\penalty10000 b \\penalty -5 c$", "$a b c$"},
        {"$a\\QTO{penalty}{\\penalty}0 b$", "$a b$"},
        {"$a\\kern1pt b\\mskip3mu c\\QTO{kern}{\\kern }-2pt d$", "$a b c d$"},
        {"$\\dag x\\ddag \\hdots$", "$\\dagger x\\ddagger \\ldots$"},
        {"$\\lefteqn{x+y}\\quad$", "$x+y\\quad$"},
    };
    for (const auto& c : cases) {
        const auto written = ConvertTex(c.written);
        const auto alone = ConvertTex(c.alone);
        ASSERT_TRUE(written.ok) << c.written << ": " << written.reason;
        ASSERT_TRUE(alone.ok) << c.alone << ": " << alone.reason;
        EXPECT_EQ(ToHex(written.data), ToHex(alone.data)) << c.written;
    }
    EXPECT_FALSE(ConvertTex("$a\\penalty b$").ok);
}

TEST(TexToMtef, TheRestOfLatexsSymbolsConvert)
{
    const struct {
        const char* name;
        const char* code;
    } cases[] = {
        {"sqcap", "9322"},
        {"sqcup", "9422"},
        {"preccurlyeq", "7c22"},
        {"smallfrown", "2223"},
        {"bigwedge", "c022"},
        {"bigvee", "c122"},
        {"models", "a722"},
        {"doteq", "5022"},
        {"spadesuit", "6026"},
        // The AMS fonts' symbols and latexsym's.
        {"upharpoonright", "be21"},
        {"boxtimes", "a022"},
        {"nleq", "7022"},
        {"lessgtr", "7622"},
        {"leadsto", "dd21"},
        {"Join", "c822"},
    };
    for (const auto& c : cases) {
        const std::string tex = std::string("$a \\") + c.name + " b$";
        const auto r = ConvertTex(tex);
        ASSERT_TRUE(r.ok) << tex << ": " << r.reason;
        EXPECT_NE(ToHex(r.data).find(c.code), std::string::npos) << tex << " " << ToHex(r.data);
    }
}

// Bad or unconvertible input gives nothing, and no crash.
TEST(TexToMtef, BadInputIsRefused)
{
    const std::string deep = std::string(5000, '{') + "x" + std::string(5000, '}');
    const std::string huge = "$" + std::string(eqbridge::kMaxTexLength, 'x') + "$";
    const std::string cases[] = {
        "$x^{2$",
        "${x}}$",
        "$\\frac{1}$",
        "$\\unknowncommand x$",
        "$x^2^3$",
        "$\\left( x$",
        "$x \\right)$",
        "$\\begin{pmatrix} 1 \\end{bmatrix}$",
        "$\\text{a $x}$",
        "$\\text{a\\b}$",
        "$\\sqrt[3{x}$",
        "",
        "$$",
        deep,
        huge,
        "\\EQN{6}{1}{}{0}{\\RD{\\CELL{x}",
        "$\\MATRIX[p]{2,2}{c}\\CELL{1}$",
        "$\\U{110000}$",
        "$\\unicode{x110000}$",
        "$\\unicode{xD800}$",
        "$\\unicode{12a}$",
        "$\\unicode{}$",
        "$\\root{3} y$",
        "$\\QTO{eval}{\\eval{x}}$",
        "$\\QTR{odd}{A}$",
        "$\\quad$",
        "$\\raise{x}$",
    };
    for (const std::string& tex : cases) {
        const auto r = ConvertTex(tex);
        EXPECT_FALSE(r.ok) << tex.substr(0, 60);
        EXPECT_TRUE(r.data.empty());
        EXPECT_FALSE(r.reason.empty());
    }
}

// Through the loaded library, as the RTF filter calls it.
struct Collected {
    std::string data;
    std::vector<std::string> messages;
};
Collected* g_collected = nullptr;

int Collect(int code, const char* text)
{
    if (code < 1000) g_collected->data += text;
    else g_collected->messages.emplace_back(text);
    return 1;
}

TEST(EqBridgeLibrary, EntryPointsConvertOrRefuse)
{
    lwp::LibraryHandle lib = lwp::LoadLibraryPath(std::string(LW_RUNTIME_DIR) + "/eqbridge.so");
    ASSERT_NE(lib, nullptr) << lwp::LastLibraryError();
    auto initialize = reinterpret_cast<EqBridgeInitialize>(lwp::GetProcByName(lib, "Initialize"));
    auto inlineFormula = reinterpret_cast<EqBridgeConvert>(lwp::GetProcByName(lib, "ConvertInline"));
    auto display = reinterpret_cast<EqBridgeConvert>(lwp::GetProcByName(lib, "ConvertDisplay"));
    ASSERT_TRUE(initialize && inlineFormula && display);
    const EqBridgeArguments block{0, {0, 0, 0}};
    EXPECT_EQ(initialize((std::string(LW_RUNTIME_DIR) + "/").c_str(), "mml:", 0, "", 1, &block), 0);

    Collected got;
    g_collected = &got;
    const EqBridgeArguments arguments{24, {0, 0, 0}};
    std::string inlineTex = "$x-1$";
    inlineFormula(inlineTex.data(), Collect, &arguments);
    EXPECT_EQ(got.data, "03010103010a010283780002861222028831000000");
    EXPECT_TRUE(got.messages.empty());

    // A long display arrives in several pieces that join to the whole.
    got = {};
    std::string sum = "\\EQN{6}{1}{}{0}{\\RD{\\CELL{";
    for (int i = 0; i < 200; ++i) sum += "a_" + std::to_string(i) + "+";
    sum += "z}}{1}{}{}{}}";
    display(sum.data(), Collect, &arguments);
    const auto direct = ConvertTex(sum);
    ASSERT_TRUE(direct.ok) << direct.reason;
    EXPECT_EQ(got.data, ToHex(direct.data));
    EXPECT_GT(got.data.size(), 1024u);

    got = {};
    std::string bad = "$\\nosuchcommand$";
    inlineFormula(bad.data(), Collect, &arguments);
    EXPECT_TRUE(got.data.empty());
    ASSERT_EQ(got.messages.size(), 1u);
    EXPECT_NE(got.messages[0].find("nosuchcommand"), std::string::npos);
    g_collected = nullptr;
    lwp::FreeLibrary(lib);
}

}  // namespace
