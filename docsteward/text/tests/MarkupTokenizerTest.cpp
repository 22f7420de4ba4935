#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MarkupTokenizer.h"
#include "docsteward/testsupport/ScratchFiles.h"

namespace {

FileSpec Spec(const std::string& path) { return FileSpec(TextString(path.c_str())); }

// Tokens as "type:text", up to the end of the text.
std::vector<std::string> Tokens(MarkupTokenizer& tokenizer, int mode, const char* delimiters)
{
    std::vector<std::string> tokens;
    for (int i = 0; i < 100; ++i) {
        tokenizer.NextToken(mode, delimiters);
        if (tokenizer.type == MarkupTokenizer::kTypeEnd) break;
        tokens.push_back(std::to_string(tokenizer.type) + ":" + tokenizer.text.str());
    }
    return tokens;
}

TEST(MarkupTokenizer, SplitsByMode)
{
    const auto dir = ScratchDir();
    struct Case {
        int mode;
        const char* delimiters;
        const char* input;
        std::vector<std::string> tokens;
    };
    const Case cases[] = {
        // An escaped brace stays in the word; with mode 27 the backslash is special.
        {29, ",}", "a\\}b}", {"1:a\\}b", "3:}"}},
        {27, nullptr, "a\\}b}", {"1:a", "2:\\", "2:}", "1:b", "2:}"}},
        // A paired backslash does not escape the brace.
        {29, ",}", "a\\\\}", {"1:a\\\\", "3:}"}},
        {29, ",}", " a, b}", {"1:a", "3:,", "1:b", "3:}"}},
        // Two percent signs: a special "%" then the second one; "%x" drops the "%".
        {27, nullptr, "%%a", {"2:%", "1:a"}},
        {27, nullptr, "%x y", {"1:x", "1:y"}},
        // "%", blanks and a line end vanish at a token's start and inside a word.
        {29, ",", "abc%\ndef", {"1:abcdef"}},
        {29, ",", "ab%  \r\ncd, %\nef", {"1:abcd", "3:,", "1:ef"}},
        {28, "}", "raw text, kept}", {"1:raw text, kept", "3:}"}},
        {4, "}", "x%y}", {"1:x%y", "3:}"}},
        {5, "=", "key = val\xE9ue", {"1:key", "3:=", "1:val\xE9ue"}},
        {31, ",", "\\input{a,b}", {"2:\\", "1:input", "2:{", "1:a", "3:,", "1:b", "2:}"}},
    };
    for (const Case& c : cases) {
        const std::string path = WriteScratch(dir, "t.tex", c.input);
        MarkupTokenizer tokenizer;
        ASSERT_TRUE(tokenizer.Open(Spec(path)));
        EXPECT_EQ(Tokens(tokenizer, c.mode, c.delimiters), c.tokens) << c.mode << " " << c.input;
        // The delimiter class lasts for one call only.
        EXPECT_FALSE(MarkupTokenizer::ClassOf(',') & MarkupTokenizer::kDelim);
    }
}

TEST(MarkupTokenizer, BacksUpToMarks)
{
    const auto dir = ScratchDir();
    const std::string path = WriteScratch(dir, "t.tex", "  one two\r\n three");
    MarkupTokenizer tokenizer;
    ASSERT_TRUE(tokenizer.Open(Spec(path)));
    tokenizer.NextToken(29, ",");
    EXPECT_EQ(tokenizer.leadingWhite.str(), "  ");
    EXPECT_EQ(tokenizer.startCount, 3);
    tokenizer.NextToken(29, ",");
    EXPECT_EQ(tokenizer.text.str(), "two");
    // UnreadToken goes back before the skipped white space.
    tokenizer.UnreadToken();
    tokenizer.NextToken(29, ",");
    EXPECT_EQ(tokenizer.leadingWhite.str(), " ");
    EXPECT_EQ(tokenizer.text.str(), "two");
    tokenizer.NextToken(29, ",");
    EXPECT_EQ(tokenizer.leadingWhite.str(), "\n ");
    EXPECT_EQ(tokenizer.text.str(), "three");
    // BackUp returns to the first token since the last Commit.
    tokenizer.BackUp();
    tokenizer.NextToken(29, ",");
    EXPECT_EQ(tokenizer.text.str(), "one");
    EXPECT_EQ(tokenizer.startCount, 3);
    tokenizer.Commit();
    tokenizer.NextToken(29, ",");
    tokenizer.BackUp();
    tokenizer.NextToken(29, ",");
    EXPECT_EQ(tokenizer.text.str(), "two");
}

TEST(MarkupTokenizer, SeeksTheHeaderStart)
{
    const auto dir = ScratchDir();
    MarkupTokenizer tokenizer;
    ASSERT_TRUE(tokenizer.Open(Spec(WriteScratch(dir, "w.rap", "junk\r\n%%% no\r\n%%%%Header x\r\n"))));
    ASSERT_TRUE(tokenizer.SeekHeaderStart());
    tokenizer.NextToken(4, "H");
    EXPECT_EQ(tokenizer.text.str(), "%%%%");

    ASSERT_TRUE(tokenizer.Open(Spec(WriteScratch(dir, "n.rap", "no header\n%%%\n"))));
    EXPECT_FALSE(tokenizer.SeekHeaderStart());
}

}  // namespace
