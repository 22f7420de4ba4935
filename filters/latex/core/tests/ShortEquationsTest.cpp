#include "ShortEquations.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ShortEquations, KeptDisplaysBecomeEquations)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"\\QTO{theorem}{Then \\[ a = \\frac{1}{h} \\] holds.}",
         "\\QTO{theorem}{Then \\EQN{6}{1}{}{}{\\RD{\\CELL{ a = \\frac{1}{h} }}{1}{}{}{}} holds.}"},
        {"\\QTO{lemma}{$$x^2$$ and $y$}", "\\QTO{lemma}{\\EQN{6}{1}{}{}{\\RD{\\CELL{x^2}}{1}{}{}{}} and $y$}"},
        // a line break with its space, an unclosed display, text outside a kept command: as they stand
        {"\\QTO{x}{a \\\\[2pt] b}", "\\QTO{x}{a \\\\[2pt] b}"},
        {"\\QTO{x}{a \\[ b}", "\\QTO{x}{a \\[ b}"},
        {"a \\[ b \\] c", "a \\[ b \\] c"},
    };
    for (const auto& c : cases) {
        std::string text = c.in;
        filtercore::KeptDisplaysAsEquations(text);
        EXPECT_EQ(text, c.out) << c.in;
    }
}

}  // namespace
