/*
 * Checks the paragraph parser at two levels. The lexer tests pull tokens through BodyTokens and
 * compare kind and text, while the grammar tests run Parse with a Recorder as sink and count how
 * often a production number was reported. Those numbers are written into the cases, so renumbering
 * the grammar means updating them here.
 */
#include "ParagraphGrammar.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "CommandTable.h"

using ltxport::grammar::ParseState;
using ltxport::grammar::Span;
using namespace writerframe::tok;

namespace {

// The leading digits do not follow the header's length: this one has 22 characters with them, and
// the section headers below keep 037 too, yet all are expected to parse.
const std::string kHeader = "037<p tag=\"Body Text\">";

struct Token {
    int kind;
    std::string text;
};

// The body tokens after the header, as the lexer gives them.
std::vector<Token> BodyTokens(const std::string& body, const writerframe::CommandMap* map = nullptr)
{
    ParseState s(kHeader + body, map, nullptr);
    std::vector<Token> tokens;
    Span span;
    for (int kind; (kind = s.NextToken(span)) != 0;) tokens.push_back({kind, std::string(s.Text(span))});
    // The header's own tokens run up to THEEND and are dropped with it. A text without a complete
    // header would leave end at tokens.end(), and end + 1 would be invalid, hence the fixed
    // kHeader.
    auto end = std::find_if(tokens.begin(), tokens.end(), [](const Token& t) { return t.kind == THEEND; });
    return std::vector<Token>(end + 1, tokens.end());
}

// Keeps the production numbers in the order the parser reports them, so the last entry is the
// final reduction of the parse.
struct Recorder : ltxport::grammar::ReductionSink {
    std::vector<int> productions;
    int Reduce(int production, Span, const ltxport::grammar::Symbols&) override
    {
        productions.push_back(production);
        return -1;
    }
    long Count(int p) const { return std::count(productions.begin(), productions.end(), p); }
};

}  // namespace

TEST(PortableParagraphGrammar, BodyTokens)
{
    struct Case {
        const char* body;
        std::vector<std::pair<int, const char*>> tokens;
    };
    // Blanks and a line end after \alpha vanish into the control word, but \FRAME leaves its blank
    // as a SPACE token. A comment takes the carriage return and leaves the line feed, and %LITERAL
    // with ENDLITERAL on the same line is a plain comment.
    const Case cases[] = {
        {"\\alpha  \r\n x", {{UNKNOWNCS, "\\alpha"}, {LETTER, "x"}}},
        {"\\QTRx{", {{UNKNOWNCS, "\\QTRx"}, {LBRACE, "{"}}},
        {"\\QTR{", {{QTR, "\\QTR"}, {LBRACE, "{"}}},
        {"\\FRAME {", {{FRAME, "\\FRAME"}, {SPACE, " "}, {LBRACE, "{"}}},
        {"%c\r\nx", {{COMMENT, "%c\r"}, {NEWLINE, "\n"}, {LETTER, "x"}}},
        {"%LITERAL a ENDLITERAL b", {{COMMENT, "%LITERAL a ENDLITERAL b"}}},
        {"%LITERAL a\r\nb ENDLITERAL\r\n", {{LITERAL, "%LITERAL a\r\nb ENDLITERAL"}, {NEWLINE, "\r\n"}}},
        {"%WYRDATA{1}", {{WYRDATA, "%WYRDATA{1}"}}},
        {"\\{\\ \\", {{ESC_LBRACE, "\\{"}, {UNKNOWNCC, "\\ "}, {UNKNOWNCHAR, "\\"}}},
        {"\\UNICODE[m]{x}", {{UNICODE, "\\UNICODE[m]"}, {LBRACE, "{"}, {LETTER, "x"}, {RBRACE, "}"}}},
        {"!\xc3\xa9~", {{UNKNOWNCHAR, "!"}, {UNKNOWNCHAR, "\xc3\xa9"}, {UNKNOWNCHAR, "~"}}},
    };
    for (const Case& c : cases) {
        const auto tokens = BodyTokens(c.body);
        // Stops the test on a length mismatch, since the loop below indexes both lists by the same
        // i.
        ASSERT_EQ(tokens.size(), c.tokens.size()) << c.body;
        for (std::size_t i = 0; i < tokens.size(); ++i) {
            EXPECT_EQ(tokens[i].kind, c.tokens[i].first) << c.body << " #" << i;
            EXPECT_EQ(tokens[i].text, c.tokens[i].second) << c.body << " #" << i;
        }
    }
}

TEST(PortableParagraphGrammar, CommandTableRetypesControlWords)
{
    writerframe::CommandMap map;
    ASSERT_TRUE(writerframe::ReadCommandTable("\\zero modeless \"a\"\n\\one #1 textmode \"b\" REF\n\\opt $1 textmode \"c\"\n"
                                              "\\two #1 #2 textmode \"d\"\n\\raw #1 #s2 textmode \"e\"\n\\oo $1 #2 textmode \"f\"\n"
                                              "\\op mathop \"g\"\n\\odd #1 $2 textmode \"h\" CIT\n",
                                              map));
    struct Case {
        const char* word;
        int kind;
    };
    // "#1" gives a required argument and "$1" an optional one, so "\\oo $1 #2" becomes CSOTRT. An
    // argument pattern without a kind of its own, as in \odd, lexes like the unlisted \none.
    const Case cases[] = {{"\\zero", CS},   {"\\one", CSRT}, {"\\opt", CSOT},      {"\\two", CSRTRT},    {"\\raw", CSRTST},
                          {"\\oo", CSOTRT}, {"\\op", OPER},  {"\\odd", UNKNOWNCS}, {"\\none", UNKNOWNCS}};
    for (const Case& c : cases) {
        const auto tokens = BodyTokens(c.word, &map);
        ASSERT_EQ(tokens.size(), 1u) << c.word;
        EXPECT_EQ(tokens[0].kind, c.kind) << c.word;
    }
    // \odd stays UNKNOWNCS, yet its CIT flag still counts: the flags of both commands are combined
    // over the whole paragraph.
    ParseState s(kHeader + "\\one{x}\\odd", &map, nullptr);
    EXPECT_TRUE(s.Parse());
    EXPECT_EQ(s.CommandFlags(), writerframe::CommandFlag::kReference | writerframe::CommandFlag::kCitation);
}

TEST(PortableParagraphGrammar, ListChangesReadTheRightTokens)
{
    struct Case {
        std::string text;
        int production;
        long count;
    };
    // In the first case the count of 3 takes "}\\}" as text, so only the fourth character, the
    // last brace, closes the group; production 220 is reported once per verbatim character.
    const Case cases[] = {
        // Exactly three characters are verbatim, braces and backslashes too.
        {kHeader + "\\QTv{3}{}\\}}", 220, 3},
        {kHeader + "\\QTv{0}{}x", 220, 0},
        // "%20" is one address character.
        {kHeader + "\\HREF{a%20b}{}{text}", 231, 3},
        {kHeader + "\\QTO{x}{a{b}\\}c}", 152, 1},
        // A section header takes a short title; a nested paragraph with a
        // section tag keeps an ordinary header.
        {"037<p tag=\"section\">[Short] Title", 4, 1},
        {"037<p tag=\"section\">\\lbrack Short\\rbrack Title", 2, 1},
        {"037<p tag=\"section\">Title", 3, 1},
        {kHeader + "\\QTR{em}{\\PARA{037<p tag=\"section\">x}}", 34, 1},
        {kHeader + "\\FRAME{a}{b}{c}{d}{}{}{e}{\\special{language \"x\";width 2.5in;}}", 40, 1},
    };
    for (const Case& c : cases) {
        Recorder r;
        ParseState s(c.text, nullptr, &r);
        EXPECT_TRUE(s.Parse()) << c.text;
        EXPECT_EQ(r.Count(c.production), c.count) << c.text;
        // Guards back() below, which needs at least one recorded reduction.
        ASSERT_FALSE(r.productions.empty());
        EXPECT_LE(r.productions.back(), 4) << "the paragraph is complete";
    }
}

// The parser takes a run of letters in body text as one token, with the
// blank before it, and a letter wherever a single one is read (a script, a
// column letter) alone.
TEST(PortableParagraphGrammar, LetterRunsOnlyInBodyText)
{
    struct Case {
        std::string body;
        int production;
        long count;
    };
    // Production 23 counts runs outside braces and 26 those inside: "a{bc de}f" gives "a" and "f"
    // for 23, "bc" and " de" for 26. In "a  b" one blank joins "b" and the other is a production
    // 28.
    const Case cases[] = {
        {"Hello world", 23, 2},
        // "item: SPACE": the blank goes with the word after it.
        {"Hello world", 28, 0},
        {"Hello world ", 28, 1},
        {"a  b", 28, 1},
        {"a{bc de}f", 26, 2},
        {"a{bc de}f", 23, 2},
        // "^ab": the script is "a", the "b" text after it.
        {"$x^ab$", 268, 1},
        {"$x^ab$", 23, 2},
        {"$x_{ij}k$", 26, 1},
        // An item tag before the first word; a command's arguments.
        {"\\QIT{\\QLN}Word", 23, 1},
        {"\\QTR{em}{emph}", 26, 2},
    };
    for (const Case& c : cases) {
        Recorder r;
        ParseState s(kHeader + c.body, nullptr, &r);
        EXPECT_TRUE(s.Parse()) << c.body;
        EXPECT_EQ(r.Count(c.production), c.count) << c.body << " production " << c.production;
    }
}

TEST(PortableParagraphGrammar, TagsAndMalformedInput)
{
    struct Case {
        const char* tag;
        int kind;
    };
    for (const Case& c : {Case{"Body Text", 0}, Case{"subsection*", 1}, Case{"verbatim", 2}, Case{"flushright", 3}, Case{"Invented", 0}})
        EXPECT_EQ(ltxport::grammar::TagKind(c.tag), c.kind) << c.tag;

    // An unclosed group, a stray closing brace, a missing header, empty input, and a verbatim
    // count of 99 with two characters left.
    for (const char* bad :
         {"037<p tag=\"Body Text\">{open", "037<p tag=\"Body Text\">}", "no header", "", "037<p tag=\"Body Text\">\\QTv{99}{ab"}) {
        Recorder r;
        ParseState s(bad, nullptr, &r);
        EXPECT_FALSE(s.Parse()) << bad;
        EXPECT_EQ(r.Count(1), 0) << bad;
    }
    EXPECT_STREQ(ltxport::grammar::DocumentTokenName(QTv), "\\QTv");
    // A number that names no token yields this fixed text instead of a null pointer.
    EXPECT_STREQ(ltxport::grammar::DocumentTokenName(155), "SSLexTokenNotFound");
}
