// The paragraph parser and its command table: tree shapes, spans and the
// inputs that must fail.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "CommandTable.h"
#include "NodeTree.h"
#include "Parser.h"

using namespace rtfemit;

namespace {

// A tree as text: runs of characters as they are, composites as
// name(children), key-value nodes as key=value, null children as ~.
std::string Dump(const Node* node)
{
    // An optional argument that was left out is a null child: \sqrt{x} dumps as \sqrt(~TEXT(x)).
    if (!node) return "~";
    if (const auto* c = dynamic_cast<const CharNode*>(node)) return std::string(1, static_cast<char>(c->Char()));
    if (const auto* kv = dynamic_cast<const KeyValueNode*>(node)) return "[" + kv->Name() + "=" + kv->Value() + "]";
    // Whatever is neither a character nor a key-value node is taken to be a Composite, so a new
    // kind of leaf needs its own branch above this line.
    const auto* composite = dynamic_cast<const Composite*>(node);
    std::string out = composite->Name() + "(";
    for (const Node* child : composite->Children()) out += Dump(child);
    return out + ")";
}

// The caller owns storage, so that a test can overwrite the parsed text while the tree lives. The
// parser wants three digits before the header, but they need not match its length: BadInputFails
// puts the same 037 before a shorter header and expects its 100 nested groups to be read.
std::unique_ptr<Composite> ParseBody(const std::string& body, std::string& storage)
{
    storage = "037<p type=\"texpara\" tag=\"Body Text\" >" + body;
    Parser parser;
    return std::unique_ptr<Composite>(parser.Parse(storage.c_str()));
}

std::string DumpBody(const std::string& body)
{
    std::string storage;
    auto tree = ParseBody(body, storage);
    // ChildAt counts from 1. The paragraph's children are type, tag, ETVECTOR, QITVECTOR and then
    // the body's TEXT, hence 5.
    return Dump(tree->ChildAt(5));
}

}  // namespace

TEST(RtfParserTest, ParagraphHeaderAndLeadIn)
{
    // Both et attributes are collected in their order, while ets leaves no node. The \QIT lead-in
    // lands in QITVECTOR and not in the text.
    std::string text = "066<p type=\"texpara\" tag=\"Body Text\" et=\"itemize\" ets=\"x\" et=\"enumerate\" >"
                       "\\QIT{\\QLS{}}abc";
    Parser parser;
    std::unique_ptr<Composite> tree(parser.Parse(text.c_str()));
    EXPECT_EQ(Dump(tree.get()), "<PARAGRAPH>([type=texpara][tag=Body Text]ETVECTOR([et=itemize][et=enumerate])"
                                "QITVECTOR(\\QLS(TEXT()))TEXT(abc))");
}

TEST(RtfParserTest, TreeShapes)
{
    struct Case {
        const char* body;
        const char* tree;
    };
    // Some shapes are easy to misread. \U{2022} becomes the decimal 8226, but the two-digit \U{e9}
    // keeps its digits. \QCOM{5} takes exactly five characters, "a}b{c", without matching braces.
    // A \special that starts with \PSfile loses its blanks, where another keeps them. \frac
    // without arguments gives two error() nodes and does not throw. A ~ right after a command name
    // is swallowed, while between letters it becomes a blank.
    const Case cases[] = {
        {"x^2", "TEXT(x^(TEXT(2)))"},
        {"x^{23}", "TEXT(x^(TEXT(23)))"},
        {"x^\\hat{ab} y", "TEXT(x^(TEXT(\\hat(TEXT(ab)))) y)"},
        {"\\sqrt{x}", "TEXT(\\sqrt(~TEXT(x)))"},
        {"\\sqrt[3]{x}", "TEXT(\\sqrt(TEXT(3)TEXT(x)))"},
        {"\\U{e9}\\U{2022}\\U{20AC}", "TEXT(\\U([DIGITS=e9])\\U([HEX=8226])\\U([HEX=8364]))"},
        {"\\QCOM{5}{a}b{c}d", "TEXT(\\QCOM([DIGITS=5][VERB=a}b{c])d)"},
        {"\\special{\\PSfile  x}", "TEXT(\\special([TOK=\\PSfilex]))"},
        {"\\special{a \\b  c}", "TEXT(\\special([TOK=a \\b  c]))"},
        {"\\alpha~x a~b", "TEXT(\\alpha()x a b)"},
        {"{a}", "TEXT(group(TEXT(a)))"},
        {"$x$ $$", "TEXT(INLINE MATH(x) INLINE MATH())"},
        {"{\\frac}", "TEXT(group(TEXT(\\frac(TEXT(error())TEXT(error())))))"},
        {"\\\"{o}\\ x", "TEXT(\\\"(TEXT(o))\\ ()x)"},
        {"\\Sp{1}\\HTMLButton{a}{b}", "TEXT(\\Sp(TEXT(1))\\HTMLButton(TEXT(a)TEXT(b)))"},
        {"\\TABLE{2}{1}\\VR{}{}\\HR{}\\CELL{a}\\CELL[t]{b}",
         "TEXT(\\TABLE(TEXT(2)TEXT(1)VR(TEXT()TEXT())HR(TEXT())CELLLIST(\\CELL(~TEXT(a))\\CELL(TEXT(t)TEXT(b)))))"},
        {"\\TABLE{1,1}{c}[0.5\\textwidth]\\VR{}\\HR{}\\CELL{a}",  // tabular*'s width, dropped
         "TEXT(\\TABLE(TEXT(1,1)TEXT(c)VR(TEXT())HR(TEXT())CELLLIST(\\CELL(~TEXT(a)))))"},
        {"\\PARA{038<p type=\"texpara\" tag=\"Body Text\" >in}",
         "TEXT(\\PARA(<PARAGRAPH>([type=texpara][tag=Body Text]ETVECTOR()QITVECTOR()TEXT(in))))"},
        {"\\newtheorem{thm}[x]{Theorem}", "TEXT(\\newtheorem([TOK=thm]TEXT(x)[TOK=Theorem]))"},
        {"\xe9\xff", "TEXT(\xe9\xff)"},
    };
    for (const Case& c : cases) {
        std::string tree;
        // Catching the exception here ties it to its body and lets the remaining cases run.
        EXPECT_NO_THROW(tree = DumpBody(c.body)) << c.body;
        EXPECT_EQ(tree, c.tree) << c.body;
    }
}

TEST(RtfParserTest, SpansPointIntoTheTokenText)
{
    std::string storage;
    auto tree = ParseBody("{ab}\\frac{x}{y} $z+1$\\alpha", storage);
    auto* text = dynamic_cast<Composite*>(tree->ChildAt(5));
    ASSERT_NE(text, nullptr);
    // The body's children are the group, the fraction, a blank, the formula and \alpha. A group's
    // span includes its braces and its inner text's span does not; a command's span covers its
    // arguments without the name.
    EXPECT_EQ(GetSourceText(text->ChildAt(1)), "{ab}");
    EXPECT_EQ(GetSourceText(dynamic_cast<Composite*>(text->ChildAt(1))->ChildAt(1)), "ab");
    EXPECT_EQ(GetSourceText(text->ChildAt(2)), "{x}{y}");
    EXPECT_EQ(GetSourceText(text->ChildAt(4)), "z+1");
    EXPECT_EQ(GetSourceText(text->ChildAt(5)), "") << "a command without arguments has no source";

    // The spans outlive the caller's text and the tree they were read in.
    storage.assign(storage.size(), 'Q');
    storage = std::string();
    // The fraction must be taken out before the tree is reset, which destroys the nodes still in
    // it and leaves text dangling.
    std::unique_ptr<Node> fraction(text->TakeChild(2));
    tree.reset();
    EXPECT_EQ(GetSourceText(fraction.get()), "{x}{y}");
}

TEST(RtfParserTest, BadInputFails)
{
    // Each input breaks a single rule, so its failure points to one check. \QCOM{9} has only three
    // characters left after its opening brace, and the fourteen-digit count is far beyond 32 bits.
    const char* const bad[] = {
        "037<p >abc",  // no attributes
        "037<p type=\"texpara\" >abc",  // one attribute
        "03<p type=\"a\" tag=\"b\" >x",  // two header digits
        "037<p type=\"texpara\" tag=\"Body Text >x",  // quote never closed
        "037<p type=\"a\" tag=\"b\" >a}b",  // stray brace at the top
        "037<p type=\"a\" tag=\"b\" >{a",  // group never closed
        "037<p type=\"a\" tag=\"b\" >$x",  // formula never closed
        "037<p type=\"a\" tag=\"b\" >\\special{a",  // token text never closed
        "037<p type=\"a\" tag=\"b\" >\\symbol{1 2}",  // blank in a number
        "037<p type=\"a\" tag=\"b\" >\\QCOM{9}{ab}",  // counted text past the end
        "037<p type=\"a\" tag=\"b\" >\\QCOM{99999999999999}{ab}",
        "037<p type=\"a\" tag=\"b\" >\\sqrt[2",
    };
    for (const char* text : bad) {
        Parser parser;
        // Should Parse return after all, the delete frees the tree and the test fails without a
        // leak.
        EXPECT_THROW(delete parser.Parse(text), ParseError) << text;
    }
    // Nesting deeper than any document has is refused, not followed until
    // the stack runs out.
    for (const std::string& deep : {std::string(200000, '{'), std::string(1000, '{') + std::string(1000, '}'), [] {
                                        std::string et;
                                        for (int i = 0; i < 1000; ++i) et += " et=\"x\"";
                                        return et;
                                    }()}) {
        // The et attributes begin with a blank and belong inside the header, before its ">"; the
        // braces go after it. The 1000 balanced braces can fail only for their depth, unlike the
        // 200000 that are never closed.
        const std::string text = "037<p type=\"a\" tag=\"b\"" + (deep[0] == ' ' ? deep + " >" : " >" + deep);
        Parser parser;
        EXPECT_THROW(delete parser.Parse(text.c_str()), ParseError) << text.size();
    }
    // With 100 levels read here and 1000 refused above, the parser's limit must stay between the
    // two.
    std::string nested = "037<p type=\"a\" tag=\"b\" >" + std::string(100, '{') + "x" + std::string(100, '}');
    Parser nestedParser;
    EXPECT_NO_THROW(delete nestedParser.Parse(nested.c_str())) << "ordinary nesting is read";
    // A backslash as the last byte is read no further than the zero.
    Parser parser;
    EXPECT_NO_THROW(delete parser.Parse("037<p type=\"a\" tag=\"b\" >x\\"));
}

TEST(RtfCommandTableTest, SignaturesGiveReaders)
{
    using R = ArgumentReader;
    struct Case {
        const char* line;
        const char* name;
        std::vector<R> readers;
    };
    // "#" starts an ordinary argument and "$" an optional one; the number after it may be missing,
    // as in \Sp#. A letter after ":" picks another reader, such as t for token text or n for a
    // decimal. A digit before the first "#" belongs to the name, as in \odd2.
    const Case cases[] = {
        {"\\\"#1 .", "\\\"", {R::Ordinary}},
        {"\\  .", "\\ ", {}},
        {"\\MATRIX$1#2#3#4:v#5:h#6:c .",
         "\\MATRIX",
         {R::Optional, R::Ordinary, R::Ordinary, R::VerticalRules, R::HorizontalRules, R::CellList}},
        {"\\newtheorem#1:t$2#3:t .", "\\newtheorem", {R::TokenText, R::Optional, R::TokenText}},
        {"\\Sp# .", "\\Sp", {R::Ordinary}},
        {"\\HTMLButton#1#s2 .", "\\HTMLButton", {R::Ordinary, R::Ordinary}},
        {"\\odd#1:q#2 /", "\\odd", {}},  // unknown kind stops at the letter
        {"\\odd2#1:#2", "\\odd2", {R::Ordinary}},  // reading goes on at "#"
        {"\\QCOM#1:n#2:x .", "\\QCOM", {R::Decimal, R::CountedVerbatim}},
    };
    for (const Case& c : cases) {
        CommandTable table;
        // The CRLF ends, the "%" line and the blank line must add no entry, which the size of 1
        // confirms.
        ReadCommandTable(table, std::string(c.line) + "\r\n%\\QES#1 .\r\n\r\n");
        ASSERT_EQ(table.size(), 1u) << c.line;
        EXPECT_EQ(table.begin()->first, c.name);
        EXPECT_EQ(table.begin()->second, c.readers) << c.line;
    }
    // This count has to change along with the built-in table whenever a command is added or
    // removed.
    EXPECT_EQ(BuiltInCommandTable().size(), 128u);
    // Five readers match the five children of \TABLE in TreeShapes: two plain arguments, the
    // vertical rules, the horizontal rules and the cell list.
    EXPECT_EQ(ArgumentsOf("\\TABLE").size(), 5u);
    EXPECT_TRUE(ArgumentsOf("\\alpha").empty());
}
