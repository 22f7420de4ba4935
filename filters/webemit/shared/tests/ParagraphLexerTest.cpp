#include "ParagraphLexer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CommandTable.h"

using writerframe::LexerRules;
using writerframe::ParagraphLexer;
using writerframe::Span;

namespace {

const LexerRules kPortable{};
const LexerRules kPage{true, true, true, true, -2};

// The kinds of the tokens of a text up to its end.
std::vector<int> Kinds(const std::string& text, const LexerRules& rules, const writerframe::CommandMap* map = nullptr)
{
    ParagraphLexer lexer(text, map, rules);
    std::vector<int> kinds;
    Span span;
    for (int kind; (kind = lexer.Next(span)) != writerframe::tok::kEof && kinds.size() < 64;) kinds.push_back(kind);
    return kinds;
}

}  // namespace

// The two grammars read the same text apart only where their rules say so.
TEST(ParagraphLexer, RulesOfTheTwoGrammars)
{
    using namespace writerframe::tok;
    writerframe::CommandMap map;
    ASSERT_TRUE(writerframe::ReadCommandTable("\\, modeless \" \"\n\\star* modeless \"s\"\n", map));
    struct Case {
        std::string text;
        std::vector<int> portable;
        std::vector<int> page;
    };
    const Case cases[] = {
        {"037<p>", {IDENT, THEEND}, {OPENHEADER, IDENT, THEEND}},
        {"037<p>\\star*", {IDENT, THEEND, UNKNOWNCS, STAR}, {OPENHEADER, IDENT, THEEND, CS}},
        {"037<p>\\,", {IDENT, THEEND, UNKNOWNCC}, {OPENHEADER, IDENT, THEEND, CS}},
        {"037<p>\\HTMLButton", {IDENT, THEEND, UNKNOWNCS}, {OPENHEADER, IDENT, THEEND, HTMLButton}},
        {"x", {UNKNOWNCHAR}, {-2}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Kinds(c.text, kPortable, &map), c.portable) << c.text;
        EXPECT_EQ(Kinds(c.text, kPage, &map), c.page) << c.text;
    }
}

// A short verbatim's count is of bytes, as the reader counts them: a
// character of two bytes takes two of the count.
TEST(ParagraphLexer, VerbatimCountsBytes)
{
    using namespace writerframe::tok;
    ParagraphLexer lexer("\xc3\xa9"
                         "ab",
                         nullptr, kPortable);
    lexer.ReplaceList(writerframe::lexlist::kBody);
    lexer.StartVerbatim("{3}");
    Span span;
    std::vector<std::string> verbatim;
    for (int kind; (kind = lexer.Next(span)) == VERBCHAR;) {
        verbatim.emplace_back(lexer.Text(span));
        lexer.CountVerbatimCharacter();
    }
    EXPECT_EQ(verbatim, (std::vector<std::string>{"\xc3\xa9", "a"}));
}

// A literal block runs to the first end mark: two blocks stay two.
TEST(ParagraphLexer, LiteralBlocksEndAtTheirOwnMark)
{
    using namespace writerframe::tok;
    ParagraphLexer lexer("037<p>%LITERAL a\nENDLITERAL b %LITERAL c\nENDLITERAL", nullptr, kPage);
    Span span;
    std::vector<std::string> literals;
    for (int kind; (kind = lexer.Next(span)) != kEof;)
        if (kind == LITERAL) literals.emplace_back(lexer.Text(span));
    EXPECT_EQ(literals, (std::vector<std::string>{"%LITERAL a\nENDLITERAL", "%LITERAL c\nENDLITERAL"}));
}
