// Formulas the LaTeX reader made of the documents of testdata/latex and of
// two mathematics-heavy documents (testdata/model/math/README.md): each
// reads into nodes, and the native text written of it reads back into the
// same text byte for byte.
//
// formulas.txt holds the reader's formulas as it wrote them; structures.txt
// the native text the editor writes of those that hold only the node kinds
// built so far (no grids), regenerated with LW_UPDATE_FIXTURE=1.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "StructureTestNames.h"

using namespace structure_test;

namespace {

bool HoldsGrids(const std::string& formula)
{
    for (const char* word : {"\\MATRIX", "\\CELL", "\\TABLE", "\\EQN"}) {
        if (formula.find(word) != std::string::npos) return true;
    }
    return false;
}

TEST(StructureRoundTrip, ReaderFormulasReadWithoutErrors)
{
    Scope names;
    const std::vector<std::string> formulas = Formulas("formulas.txt");
    ASSERT_GT(formulas.size(), 950u);
    std::vector<std::string> written;
    for (const std::string& formula : formulas) {
        SCOPED_TRACE(formula);
        std::uint16_t code = 0xFFFF;
        auto para = math_test::ReadPara(formula, &code);
        EXPECT_NE(code, kReadMalformed);
        // Grids have their own fixture and tests.
        const std::string text = math_test::Write(*para);
        if (!HoldsGrids(formula)) written.push_back(text);
    }
    if (std::getenv("LW_UPDATE_FIXTURE")) {
        std::ofstream out(std::string(LW_TESTDATA_DIR) + "/model/math/structures.txt");
        for (const std::string& line : written) out << line << '\n';
    }
}

// A command's argument without braces is one character, as TeX reads it
// ("\tfrac a2" is a over 2): the rest of the formula stays after the
// command. Read as one word, the parts took the whole word and the
// formula ended there.
TEST(StructureRoundTrip, UnbracedArgumentsOfCommandsAreOneCharacter)
{
    Scope names;
    const struct {
        const char* text;
        const char* written;
    } cases[] = {
        {"$\\frac12$ end", "$\\frac{1}{2}$ end"}, {"$1-\\tfrac a2+b$", "$1-\\tfrac{a}{2}+b$"},
        {"$\\frac{x}2y$", "$\\frac{x}{2}y$"},     {"$\\frac 1{xy}z$", "$\\frac{1}{xy}z$"},
        {"$\\sqrt2x$", "$\\sqrt{2}x$"},           {"$\\overline ab$", "$\\overline{a}b$"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::uint16_t code = 0xFFFF;
        auto para = math_test::ReadPara(c.text, &code);
        EXPECT_NE(code, kReadMalformed);
        EXPECT_EQ(math_test::Write(*para), c.written);
    }
}

TEST(StructureRoundTrip, NativeFormulasWriteBackByteForByte)
{
    Scope names;
    const std::vector<std::string> formulas = Formulas("structures.txt");
    ASSERT_GT(formulas.size(), 900u);
    int structures = 0;
    for (const std::string& formula : formulas) {
        SCOPED_TRACE(formula);
        std::uint16_t code = 0xFFFF;
        auto para = math_test::ReadPara(formula, &code);
        EXPECT_NE(code, kReadMalformed);
        EXPECT_EQ(math_test::Write(*para), formula);
        std::unique_ptr<Element> copy = para->Clone(nullptr);
        EXPECT_EQ(math_test::Write(*copy), formula);
        for (const char* word : {"\\frac", "\\dfrac", "\\sqrt", "\\root", "\\left", "\\sin", "\\ln", "\\log"}) {
            if (formula.find(word) != std::string::npos) {
                ++structures;
                break;
            }
        }
    }
    // The fixture holds the structures of this folder, not only text.
    EXPECT_GT(structures, 40);
}

}  // namespace
