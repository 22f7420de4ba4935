/*
 * Feeds short markup strings to the TextRun scanner and compares the tokens it yields with
 * expected lists. The scanner finds character names through the global Services().markup pointer,
 * which the fixture points at a small fake table for the length of one test. Next() loads a token
 * into the run's single Token(), and the token stays there until the caller sets consumed, so each
 * reading loop here calls Next(), reads the fields and then marks the token as taken. Scan() wraps
 * that loop and turns tokens into short strings, so that most cases are a text beside its expected
 * list. Direct use of TextRun is kept for modes, positions, copies and buffers that the string
 * form cannot show.
 */
#include "TextRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "MarkupText.h"

namespace {

// A small character-name table in place of the document layer's.
class FakeNames : public MarkupServices {
public:
    std::uint16_t NameToChar(const char* name, int length, int& font) const override
    {
        // The name comes with an explicit length, so it is copied before the comparison and need
        // not end in a zero.
        const std::string n(name, static_cast<size_t>(length));
        struct Entry {
            const char* name;
            std::uint16_t code;
            int font;
        };
        // The third value decides what the scanner makes of a name as much as the code does: alpha
        // with 3 becomes a character of class 3, sin with 1 a command that keeps its name, acute
        // with 10 an accent over the next letter, and nothing with 16 no token at all.
        static const Entry kEntries[] = {
            {"alpha", 0x03B1, 3}, {"ldots", 0x2026, 2},  {"quad", 63093, 0},     {"frac", 63000, 7}, {"sin", 63200, 1},
            {"bold", 63010, 1},   {"acute", 0x0301, 10}, {"nothing", 63300, 16}, {"chr", 63128, 0},  {"qchr", 63129, 0},
            {"relax", 63130, 0},  {"QTR", 63185, 0},     {"unicode", 63187, 0},  {"mark", 63172, 9}, {"odd", 0x2605, 14},
        };
        for (const Entry& e : kEntries) {
            if (n == e.name) {
                font = e.font;
                return e.code;
            }
        }
        font = 0;
        return 0;
    }
    bool CharToEntry(std::uint16_t code, TextString* name, int& font) const override
    {
        font = 0;
        // These two codes give \QTR its names. The tests write foo and BAR against Foo and Bar, so
        // the match must ignore case.
        if (code == 63257 || code == 63258) {
            // The caller may pass a null name when it wants only the font.
            if (name) *name = code == 63257 ? "Foo" : "Bar";
            return true;
        }
        if (code == '&') {
            font = 1;
            return true;
        }
        if (code == 0x2013 || code == 0x2014) {
            font = 2;
            return true;
        }
        return false;
    }
};

class TextRunTest : public ::testing::Test {
protected:
    // The pointer refers to a member of the fixture, so TearDown must clear it before the fixture
    // is destroyed; otherwise later code would reach a dead table.
    void SetUp() override { Services().markup = &names_; }
    void TearDown() override { Services().markup = nullptr; }
    FakeNames names_;
};

std::string Hex(unsigned v)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%x", v);
    return buf;
}

// One token as text: c:<hex>[/<class>][+<accent>...], w:<run>, s:<space kind>,
// x:<command>[=<name>], t:<control word>, %:<comment>, else k<kind>.
std::string Describe(const TextToken& t, bool withClass)
{
    // The kinds without a case of their own print only their number, so a test that cares about
    // their other fields has to read the token itself.
    switch (t.kind) {
    case kTokChar: {
        std::string s = "c:" + Hex(t.ch);
        if (withClass) s += "/" + std::to_string(t.charClass);
        // Accents print in stored order, innermost first: \'{\t{x}} gives c:78+e0c9+301.
        for (int i = 0; i < t.accentCount; ++i) s += "+" + Hex(t.accents[i]);
        return s;
    }
    case kTokRun: return "w:" + std::string(t.Text());
    case kTokSpace: return "s:" + std::to_string(t.spaceKind);
    // The name is added only when the command has text, which separates x:63200=sin from x:63000.
    case kTokCommand: return "x:" + std::to_string(t.command) + (t.textLength ? "=" + std::string(t.Text()) : std::string());
    case kTokControlWord: return "t:" + std::string(t.Text());
    case kTokComment: return "%:" + std::string(t.Text());
    default: return "k" + std::to_string(t.kind);
    }
}

// Takes every token up to the end; the end itself is not listed.
std::vector<std::string> Scan(TextRun& run, bool withClass = false)
{
    std::vector<std::string> out;
    // The bound turns a scanner that stops advancing into a test failure instead of a hang. It
    // must stay above the token count of the longest input, which is 200000 characters.
    for (int guard = 0; guard < 1000000; ++guard) {
        const int kind = run.Next();
        // With lineEndsBreak set, kTokEnd also marks the end of a paragraph, so the kind alone
        // does not end the loop; the position must have reached the length too. An end inside the
        // text is listed like any other token.
        if (kind == kTokEnd && run.Position() >= run.Length()) return out;
        out.push_back(Describe(run.Token(), withClass));
        // Without this mark Next() would return the same token again and the loop would run into
        // its guard.
        run.Token().consumed = 1;
    }
    ADD_FAILURE() << "scanner did not reach the end";
    return out;
}

std::vector<std::string> Scan(const char* text, bool withClass = false)
{
    // strlen stops at the first zero, so a text with a zero inside cannot go through this overload
    // and needs a TextRun with an explicit length.
    TextRun run(text, static_cast<int>(std::strlen(text)), nullptr);
    return Scan(run, withClass);
}

struct ScanCase {
    const char* text;
    std::vector<std::string> tokens;
};

void ExpectScans(const std::vector<ScanCase>& cases, bool withClass = false)
{
    for (const ScanCase& c : cases) {
        // Names the failing text in the report, since all cases share one assertion.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Scan(c.text, withClass), c.tokens);
    }
}

TEST_F(TextRunTest, StructureTokens)
{
    // An empty pair of braces is one space token of kind 9, not an open and a close. Blanks inside
    // mathematics give no token, and a comment takes the line ends after it along. In "$ $$" the
    // first dollar opens an inline zone, so the next two are a close and a new open, giving three
    // k3.
    ExpectScans({
        {"{a}", {"k1", "w:a", "k2"}},
        {"{}", {"s:9"}},
        {"a~b", {"w:a", "s:2", "w:b"}},
        {"&", {"k5"}},
        {"x^2_i", {"w:x", "k8", "w:2", "k9", "w:i"}},
        {"\\\\", {"k17"}},
        {"%note\r\n\r\nx", {"%:note", "w:x"}},
        {"$a b$", {"k3", "w:a", "w:b", "k3"}},
        {"$$x$$ y", {"k4", "w:x", "k4", "s:0", "w:y"}},
        {"$ $$", {"k3", "k3", "k3"}},
    });
}

// The readers of mathematics set the scanner's mode for the tokens they
// read (inline mathematics for a formula's contents) and may look at a token
// in one mode and take it in another; a zone opened by "$$" is still closed
// by "$$", not by its first dollar.
TEST_F(TextRunTest, DisplayZonesCloseWithTwoDollarsWhateverTheReadersMode)
{
    const struct {
        const char* text;
        const char* tokens;
    } cases[] = {
        {"$$x$$ y", "k4 w:x k4 s:0 w:y"},
        {"a $$x+1$$ b", "w:a s:0 k4 w:x c:+ w:1 k4 s:0 w:b"},
        {"$$x$$$y$", "k4 w:x k4 k3 w:y k3"},
        // Inline zones keep their single dollars.
        {"$x$$y$", "k3 w:x k3 k3 w:y k3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TextRun run(c.text, static_cast<int>(std::strlen(c.text)), nullptr);
        std::string seen;
        // A scanner that never ends leaves this loop after 40 tokens, and the overlong string then
        // fails the comparison below.
        for (int guard = 0; guard < 40; ++guard) {
            const int kind = run.Next();
            // Marking the token as taken does not clear it; its fields stay readable until the
            // next call of Next().
            run.Token().consumed = 1;
            if (kind == kTokEnd) break;
            if (!seen.empty()) seen += " ";
            if (kind == kTokRun) seen += "w:" + std::string(run.Token().text, run.Token().textLength);
            else if (kind == kTokChar) seen += "c:" + std::string(1, static_cast<char>(run.Token().ch));
            else if (kind == kTokSpace) seen += "s:" + std::to_string(run.Token().spaceKind);
            else seen += "k" + std::to_string(kind);
            // As the formula reader does: inline mode for every token inside.
            if (run.MathMode() != 0) run.SetMathMode(1);
        }
        EXPECT_EQ(seen, c.tokens);
    }
}

TEST_F(TextRunTest, LigaturesAndQuotes)
{
    // The longest ligature wins: three hyphens give 2014, two give 2013, one stays 2d. In
    // mathematics neither hyphens nor quotes are joined. An exclamation or question mark changes
    // only when a backquote follows, so in "!`?`!a?" the last two stay as they are.
    ExpectScans(
        {
            {"``a''", {"c:201c/0", "w:a", "c:201d/0"}},
            {"$''$", {"k3", "c:27/0", "c:27/0", "k3"}},
            {"a---b--c-d", {"w:a", "c:2014/2", "w:b", "c:2013/2", "w:c", "c:2d/2", "w:d"}},
            {"$a--b$", {"k3", "w:a", "c:2d/2", "c:2d/2", "w:b", "k3"}},
            {"!`?`!a?", {"c:a1/0", "c:bf/0", "c:21/0", "w:a", "c:3f/0"}},
            {"`'x'", {"c:60/0", "c:27/0", "w:x", "c:27/0"}},
            {"&", {"k5"}},
        },
        true);
    // The ampersand carries its character and class.
    TextRun run("&", 1, nullptr);
    // Describe() prints the ampersand as k5 alone, so its character and class are read from the
    // token here.
    EXPECT_EQ(run.Next(), kTokAmpersand);
    EXPECT_EQ(run.Token().ch, u'&');
    EXPECT_EQ(run.Token().charClass, 1);
}

TEST_F(TextRunTest, ControlSymbols)
{
    // A backslash with a punctuation sign gives a space kind or a literal character. The accent
    // signs take the next letter and yield the precomposed character where there is one, such as
    // f6 for \"o.
    ExpectScans(
        {
            {"\\ \\!\\,\\;\\>\\/\\-\\@", {"s:1", "s:8", "s:5", "s:6", "s:14", "s:7", "s:12", "s:42"}},
            {"\\{\\}\\|\\#", {"c:7b/4", "c:7d/5", "c:2016/13", "c:23/13"}},
            {"\\\"o\\'e\\.z\\=a\\^e\\`a\\~n", {"c:f6/0", "c:e9/0", "c:17c/0", "c:101/0", "c:ea/0", "c:e0/0", "c:f1/0"}},
        },
        true);
}

TEST_F(TextRunTest, OneLetterControlWords)
{
    // A single letter without a meaning stands for itself, so \q gives 71, and the blank after it
    // is swallowed. Letter accents compose where they can (\c c gives e7); x has no composed form
    // here and keeps the mark in its accent list.
    ExpectScans({
        {"\\L\\O\\P\\S\\i\\j\\l\\o", {"c:141", "c:d8", "c:b6", "c:a7", "c:131", "c:e042", "c:142", "c:f8"}},
        {"\\q \\Z", {"c:71", "c:5a"}},
        {"\\c c\\k a\\v s\\u g\\H o\\r u", {"c:e7", "c:105", "c:161", "c:11f", "c:151", "c:16f"}},
        {"\\b x\\d x\\B x\\D x\\t x", {"c:78+331", "c:78+323", "c:78+304", "c:78+307", "c:78+e0c9"}},
    });
}

TEST_F(TextRunTest, HexadecimalCharacters)
{
    // Braces or brackets may enclose the digits, with blanks around them. Zero and a number too
    // large for a character both give 3f, the question mark. A code that is a space becomes a
    // space token, so 2003 gives s:3 and not a character.
    ExpectScans({
        {"\\U{3b1}", {"c:3b1"}},
        {"\\U [ 3B1 ]x", {"c:3b1", "w:x"}},
        {"\\U{0}", {"c:3f"}},
        {"\\U{2003}\\U{a0}\\U{20}", {"s:3", "s:2", "s:0"}},
        {"\\U{FFFFFFFFFFFF}", {"c:3f"}},
        // Truncated or malformed escapes stay inside the text.
        {"\\U{41", {"c:41"}},
        {"\\U{", {"c:3f"}},
        {"\\U", {"c:55"}},
        {"\\U x", {"c:55", "w:x"}},
        {"\\", {"c:5c"}},
    });
}

TEST_F(TextRunTest, LongerControlWords)
{
    ExpectScans(
        {
            {"\\alpha", {"c:3b1/3"}},
            {"\\ldots x", {"c:2026/2", "w:x"}},
            {"\\quad x", {"x:63093", "w:x"}},
            {"\\frac", {"x:63000"}},
            {"\\sin x", {"x:63200=sin", "w:x"}},
            {"\\bold", {"x:63010"}},
            {"\\mark", {"x:63172"}},
            {"\\odd", {"c:2605/14"}},
            {"\\unknown*{x}", {"t:\\unknown*", "k1", "w:x", "k2"}},
            {"\\nothing x", {"w:x"}},
            {"\\relax\\alpha", {"c:3b1/3"}},
            {"\\chr 65x", {"c:41/0", "w:x"}},
            {"\\chr0", {"c:3f/0"}},
            {"\\chr", {"c:3f/0"}},
            {"\\qchr 19", {"c:ab/13"}},
            {"\\QTR foo x", {"x:63257", "w:x"}},
            {"\\QTR BAR", {"x:63258"}},
            {"\\QTR baz", {"t:\\QTR", "w:baz"}},
            {"\\unicode 0x41", {"c:41/0"}},
            {"\\unicode 0101", {"c:41/0"}},
            {"\\unicode 66", {"c:42/0"}},
            {"\\unicode0x2003", {"s:3"}},
            {"\\unicode[  0x42", {"c:42/0"}},
            {"\\acute e", {"c:e9/0"}},
        },
        true);
}

// The text forms of characters: a number in braces, and after a read-next
// word one character or the name of one in braces; anything else in the
// braces is read as it stands.
TEST_F(TextRunTest, CharactersInTextForm)
{
    // The braces vanish only when they hold exactly one character and are closed. \quad is a
    // command and not a character, so its braces remain, and the unclosed "{<" is also read piece
    // by piece.
    ExpectScans({
        {"\\chr{ 65 }x", {"c:41", "w:x"}},
        {"\\qchr{19}", {"c:ab"}},
        {"\\relax{<}x", {"c:3c", "w:x"}},
        {"\\relax{\\alpha}", {"c:3b1"}},
        {"\\relax{ab}", {"k1", "w:ab", "k2"}},
        {"\\relax{\\quad}", {"k1", "x:63093", "k2"}},
        {"\\relax{<", {"k1", "c:3c"}},
    });
}

TEST_F(TextRunTest, ControlWordTextIsLimited)
{
    std::string text = "\\" + std::string(150, 'z') + " y";
    TextRun run(text.c_str(), static_cast<int>(text.size()), nullptr);
    ASSERT_EQ(run.Next(), kTokControlWord);
    // The limit of 99 counts the backslash, which leaves 98 letters. The other 52 are dropped and
    // not scanned as a second token, so the run after this one is y.
    EXPECT_EQ(run.Token().textLength, 99);
    EXPECT_EQ(std::string(run.Token().Text()), "\\" + std::string(98, 'z'));
    run.Token().consumed = 1;
    ASSERT_EQ(run.Next(), kTokRun);
    EXPECT_EQ(std::string(run.Token().Text()), "y");
}

TEST_F(TextRunTest, AccentsOverCharactersAndStructures)
{
    // Inner accents apply before outer ones: \'{\c c} first makes e7 and then keeps 301 as an
    // extra accent, because that pair is not composed further.
    ExpectScans({
        {"\\'{e}", {"c:e9"}},
        {"\\\"{\\i}", {"c:ef"}},
        {"\\'{\\c c}", {"c:e7+301"}},
        {"\\'{{x}}", {"c:78+301"}},
        {"\\'{\\t{x}}", {"c:78+e0c9+301"}},
        {"\\'{\\U{3b1}}", {"c:3b1+301"}},
        // More than one character, or no character first: an accent over a
        // structure, and the structure is read on.
        {"\\^{ab}c", {"x:63160", "k1", "w:ab", "k2", "w:c"}},
        {"\\'{}", {"x:63160", "s:9"}},
        {"\\'}", {"x:63160", "k2"}},
        {"\\'$x$", {"x:63160", "k3", "w:x", "k3"}},
        // An accent that meets the end stands for nothing.
        {"\\'", {}},
        {"\\'{e", {}},
    });
}

TEST_F(TextRunTest, AccentChainsStayBounded)
{
    // A character takes at most 40 accents; longer chains must neither
    // overflow the list nor recurse without limit.
    std::string deep;
    // Each round adds two accents, so 45 rounds nest 90 around one letter, well past the limit of
    // 40. The scanner falls back to an accent over a structure.
    for (int i = 0; i < 45; ++i) deep += "\\'{\\t{";
    deep += "x";
    for (int i = 0; i < 45; ++i) deep += "}}";
    std::vector<std::string> tokens = Scan(deep.c_str());
    ASSERT_FALSE(tokens.empty());
    EXPECT_EQ(tokens.front(), "x:63160");

    std::string many;
    for (int i = 0; i < 39; ++i) many += "\\t{";
    many += "x";
    for (int i = 0; i < 39; ++i) many += "}";
    // 39 inner accents and two outer ones make 41, one more than fits. The first acute takes the
    // last slot, index 39, and the outermost one is dropped.
    many = "\\'{\\'{" + many + "}}";
    TextRun run(many.c_str(), static_cast<int>(many.size()), nullptr);
    ASSERT_EQ(run.Next(), kTokChar);
    EXPECT_EQ(run.Token().ch, u'x');
    EXPECT_EQ(run.Token().accentCount, TextToken::kMaxAccents);
    EXPECT_EQ(run.Token().accents[39], 0x301);

    std::string flood(200000, '\'');
    // Every even position becomes a backslash, which makes 100000 acute accents in a row with no
    // letter. One nested call for each would exhaust the stack.
    for (size_t i = 0; i < flood.size(); i += 2) flood[i] = '\\';
    EXPECT_FALSE(Scan(flood.c_str()).empty());
}

TEST_F(TextRunTest, WhiteSpaceAndLineEnds)
{
    // A line end between words counts as one space, a stretch of blanks also as one, and a line
    // end that closes the text gives nothing.
    ExpectScans({
        {"ab\r\ncd", {"w:ab", "s:0", "w:cd"}},
        {"a \t b", {"w:a", "s:0", "w:b"}},
        {"a ", {"w:a", "s:0"}},
        {"a\r\n", {"w:a"}},
    });
    const char* text = "ab\r\n\0cd\r\n";
    // The length is given as 9 because the text holds a zero in the middle; strlen would stop
    // after 4.
    TextRun run(text, 9, nullptr);
    // The flag sits in the token and is set before the first Next(), so it must survive from one
    // token to the next.
    run.Token().lineEndsBreak = 1;
    std::vector<int> kinds;
    std::vector<int> positions;
    // Five calls are needed: two runs, one end for each of the two line ends, and a last one for
    // the end of the text.
    for (int i = 0; i < 5; ++i) {
        kinds.push_back(run.Next());
        positions.push_back(run.Position());
        run.Token().consumed = 1;
    }
    EXPECT_EQ(kinds, (std::vector<int>{kTokRun, kTokEnd, kTokRun, kTokEnd, kTokEnd}));
    EXPECT_EQ(positions[1], 5);  // the pair and the zero after it are passed over

    TextRun spaced("a  --b", 6, nullptr);
    // This flag also stops blanks from being merged, so two blanks give two space tokens and the
    // two hyphens stay apart.
    spaced.Token().noLigatures = 1;
    EXPECT_EQ(Scan(spaced), (std::vector<std::string>{"w:a", "s:0", "s:0", "c:2d", "c:2d", "w:b"}));
}

TEST_F(TextRunTest, WordModeRunsAndSingleCharacters)
{
    std::string letters(300, 'q');
    TextRun run(letters.c_str(), 300, nullptr);
    ASSERT_EQ(run.Next(), kTokRun);
    // A run holds at most 254 characters; the rest of a longer word follows as another run, here
    // 300 - 254 = 46.
    EXPECT_EQ(run.Token().textLength, 254);
    run.Token().consumed = 1;
    ASSERT_EQ(run.Next(), kTokRun);
    EXPECT_EQ(run.Token().textLength, 46);

    TextRun single("a1", 2, nullptr);
    // With word mode off, letters and digits arrive one by one as character tokens of class 0.
    single.SetWordMode(false);
    EXPECT_EQ(Scan(single, true), (std::vector<std::string>{"c:61/0", "c:31/0"}));
}

TEST_F(TextRunTest, TokensNotTakenAreReturnedAgainExceptTheEnd)
{
    TextRun run("ab cd", 5, nullptr);
    EXPECT_EQ(run.Next(), kTokRun);
    EXPECT_EQ(run.Next(), kTokRun);  // not taken: the same token
    EXPECT_EQ(std::string(run.Token().Text()), "ab");
    run.Token().consumed = 1;
    EXPECT_EQ(run.Next(), kTokSpace);

    TextRun empty("", 0, nullptr);
    EXPECT_EQ(empty.Next(), kTokEnd);
    EXPECT_EQ(empty.Next(), kTokEnd);

    // A paragraph end not taken is not held back: the scan goes on.
    TextRun para("a\r\nb", 4, nullptr);
    para.Token().lineEndsBreak = 1;
    // The first run must be taken, or the next call would return it again and never reach the line
    // end.
    para.Next();
    para.Token().consumed = 1;
    EXPECT_EQ(para.Next(), kTokEnd);
    EXPECT_EQ(para.Next(), kTokRun);
    EXPECT_EQ(std::string(para.Token().Text()), "b");
}

TEST_F(TextRunTest, CopiesScanIndependently)
{
    TextRun run("ab {c}", 6, nullptr);
    run.Next();
    run.Token().consumed = 1;
    // The copy is made after the first token was taken, so both scanners go on from the same
    // space.
    TextRun copy(run);
    EXPECT_EQ(copy.Next(), kTokSpace);
    copy.Token().consumed = 1;
    EXPECT_EQ(copy.Next(), kTokGroupOpen);
    EXPECT_EQ(run.Next(), kTokSpace);  // the original has not moved
    run.Token().consumed = 1;
    TextRun assigned("", 0, nullptr);
    // At this point copy holds an open brace that has not been taken, and assignment carries over
    // that pending token along with the position.
    assigned = copy;
    EXPECT_EQ(assigned.Next(), kTokGroupOpen);
    EXPECT_EQ(assigned.Position(), copy.Position());
}

TEST_F(TextRunTest, CodePageBytesBecomeCharacters)
{
    // 0xE9 and 0x80 of the default code page 1252.
    ExpectScans({
        {"\xE9\x80", {"c:e9", "c:20ac"}},
        {"\\\xE9", {"c:e9"}},
    });
    // A backslash before a control character adds nothing.
    for (const char* control : {"a\x18"
                                "b",
                                "a\n b", "a\tb"}) {
        SCOPED_TRACE(control);
        // Puts a backslash after the first letter, so "a\tb" is scanned once as it is and once
        // with the backslash before the tab. The \x18 literal is split because the b after it
        // would count as another hexadecimal digit.
        const std::string escaped = std::string(control, 1) + "\\" + (control + 1);
        EXPECT_EQ(Scan(escaped.c_str(), true), Scan(control, true));
    }
}

TEST(TextRunFunctionsTest, SpaceKindsAndQuoteCharacters)
{
    // -1 stands for "not a space". The list includes neighbours that differ, such as 200C with 9
    // and 200D with 35, and 202F, which is not accepted.
    const struct {
        char16_t ch;
        int kind;
    } spaces[] = {{0x20, 0},   {0x2004, 0}, {0x200F, 0}, {0xA0, 2},    {0x2000, 15}, {0x2002, 15}, {0x2001, 3}, {0x3000, 3},
                  {0x2009, 5}, {0x200B, 9}, {0x200C, 9}, {0x200D, 35}, {u'a', -1},   {0x2010, -1}, {0x202F, -1}};
    for (const auto& s : spaces) EXPECT_EQ(SpaceKindOf(s.ch), s.kind) << Hex(s.ch);
    // Code 19 gives 171, the ab that \qchr 19 yields in the scanner tests. A code without a quote
    // character, such as 65, comes back unchanged.
    EXPECT_EQ(QuoteCharFor(19), 171u);
    EXPECT_EQ(QuoteCharFor(20), 187u);
    EXPECT_EQ(QuoteCharFor(189), 161u);
    EXPECT_EQ(QuoteCharFor(190), 191u);
    EXPECT_EQ(QuoteCharFor(65), 65u);
}

}  // namespace

namespace {

TEST_F(TextRunTest, EveryTruncationStaysInsideTheText)
{
    // Each prefix lies in a buffer of exactly its size with no terminating
    // zero, so a read past the end is caught by the address sanitizer.
    static const char kSample[] = "``Hi''---x \\'{e}\\^{ab}\\U{3b1}\\U [ 20 ]\\unicode[ 0x41 \\chr 66\\qchr 19"
                                  "\\QTR foo\\alpha\\unknown* %c\r\n$a^2_i$ $$x$$ {} ~ \\\\ \\{\\} \\t{x}\\'"
                                  "\\verb \xE9\x80 \\relax\\nothing !`?` a\r\n\0b\\";
    // Subtracting one removes only the literal's own terminator; the zero inside the sample stays
    // part of the text.
    const std::string sample(kSample, sizeof kSample - 1);
    for (size_t n = 0; n <= sample.size(); ++n) {
        // A new vector for each length keeps spare characters from following the prefix. At n = 0
        // the data pointer may be null, so the scanner must not read through it.
        std::vector<char> buffer(sample.begin(), sample.begin() + static_cast<long>(n));
        // Each prefix is scanned with line ends as spaces and as breaks, since the two settings
        // treat the end of a line differently.
        for (int lineEnds = 0; lineEnds < 2; ++lineEnds) {
            TextRun run(buffer.data(), static_cast<int>(n), nullptr);
            run.Token().lineEndsBreak = static_cast<std::uint8_t>(lineEnds);
            int kind = 0;
            int guard = 0;
            do {
                kind = run.Next();
                run.Token().consumed = 1;
                ASSERT_LE(run.Position(), static_cast<int>(n));
                // The sample is far shorter than 1000 characters, so reaching this bound means the
                // scan has stopped advancing.
                ASSERT_LT(++guard, 1000);
            } while (kind != kTokEnd || run.Position() < static_cast<int>(n));
        }
    }
}

}  // namespace
