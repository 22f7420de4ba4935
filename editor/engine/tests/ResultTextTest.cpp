// The document text of a computation's result: the phrase the command
// opens it with, the answer's items, the notes on arbitrary constants.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ComputeOperations.h"
#include "AppResources.h"
#include "ByteBuffer.h"
#include "MathTranslator.h"
#include "expr/EngineNodes.h"
#include "expr/ResultText.h"

using namespace engine_expr;

namespace {

// A reply read as the engine would send it, written as result text.
std::string ResultOf(const std::string& reply, std::int32_t command, bool noSolution = false, std::vector<char16_t> constants = {})
{
    // The expected texts below are English, so the ENU resources are loaded unless a handle has
    // already been set.
    if (!GetAppResourceHandle()) SetAppResourceHandle(LoadAppResources("ENU"));
    MathTranslator translator;
    translator.SetCommand(command);
    std::unique_ptr<EngineExprList> read = ReadMapleReply(reply, translator);
    // A null list means the reply was refused. The marker matches no expected text, so a case
    // fails on its comparison instead of dereferencing null.
    if (!read) return "<refused>";
    EngineExprList& list = *read;
    // Set after the reading, since reading a reply can itself mark the translator; the case's own
    // flag, false included, has the last word.
    translator.SetNoSolution(noSolution);
    // Order matters: the first constant appended is written as number 1, so a and b come out as
    // C_1 and C_2.
    for (char16_t c : constants) translator.Constants().Append(std::make_unique<EngineCharNode>(c));
    ByteBuffer out;
    WriteResultText(list, out, translator);
    return out.GetLength() ? std::string(out.GetData(), out.GetLength()) : std::string();
}

TEST(ResultText, TheCommandsPhraseOpensTheResult)
{
    struct Case {
        const char* name;
        const char* reply;
        std::int32_t command;
        bool noSolution;
        const char* text;
    };
    // The closing " $" is not common to all results: a test of equality is written without math,
    // and with noSolution the reply x=1 is not shown at all.
    const Case cases[] = {
        {"a phrase", "-2", compute::kDeterminant, false, ", the determinant is: $-2 $"},
        {"a question", "1", compute::kOrthogonality, false, ", is it orthogonal? $1 $"},
        {"an empty reply: the empty text, no closing", "", compute::kDeterminant, false, ", the determinant is: $?"},
        {"no solution ends the text", "x=1", compute::kSolveExact, true, ", there is no solution."},
        {"a solution", "x=1", compute::kSolveExact, false, ", the solution is: $x=1 $"},
        {"a single number as a potential", "0", compute::kScalarPotential, false, ", there is no scalar potential."},
        {"a potential", "x^2", compute::kScalarPotential, false, ", a scalar potential is $x^{2} $"},
        {"a test of equality", "1", compute::kCheckEquality, false, " is 1"},
        {"any other command", "7", compute::kEvaluate, false, " : $7 $"},
        {"numbers in a row", "2 3", compute::kEvaluate, false, " : $2\\times 3 $"},
        {"nothing known", "", compute::kNothingKnownReply, false, " : nothing is known about it."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ResultOf(c.reply, c.command, c.noSolution), c.text);
    }
}

TEST(ResultText, LongAnswersGetLineBreakChancesBetweenTerms)
{
    // Builds x+x^2+...+x^41, that is 41 terms, enough to need several break chances.
    std::string reply = "x";
    for (int i = 0; i < 40; ++i) reply += "+x^" + std::to_string(i + 2);
    const std::string text = ResultOf(reply, compute::kEvaluate);
    const std::size_t breaks = [&] {
        std::size_t n = 0;
        for (std::size_t at = text.find("\\allowbreak "); at != std::string::npos; at = text.find("\\allowbreak ", at + 1)) ++n;
        return n;
    }();
    EXPECT_GE(breaks, 2u);
    // Never before an operator or a comma.
    const std::string word = "\\allowbreak ";
    // If the word stood at the very end, the index would equal text.size(), where std::string
    // yields a zero character, so the check stays in bounds.
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
        EXPECT_TRUE(text[at + word.size()] != '+' && text[at + word.size()] != ',') << text.substr(at, 30);
}

// Functions written without brackets keep what follows out of their
// argument with sized brackets; a sign after them needs none.
TEST(ResultText, BareFunctionsBeforeAFactorAreBracketed)
{
    const std::string product = ResultOf("sin(x)*cos(x)*y", compute::kEvaluate);
    EXPECT_NE(product.find("\\bigl("), std::string::npos) << product;
    // The first y in the text is the factor itself, so the closing bracket must come before it; a
    // missing bracket gives npos, which is never less, and the check fails.
    EXPECT_LT(product.find("\\bigr)"), product.find('y')) << product;
    const std::string sum = ResultOf("sin(x)*cos(x)+y", compute::kEvaluate);
    EXPECT_EQ(sum.find("\\bigl("), std::string::npos) << sum;
}

TEST(ResultText, ArbitraryConstantsAreNamedAfterTheAnswer)
{
    EXPECT_EQ(ResultOf("x", compute::kEvaluate, false, {u'a', u'b'}),
              " : $x$ where $\\func{C}_{1} $ stands for $a$ and $\\func{C}_{2} $ for $b $");
}

}  // namespace
