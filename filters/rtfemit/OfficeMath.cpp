/*
 * Turns equation data into Office Math in two passes: DataReader reads the byte records into a
 * tree of Object, then Writer walks the tree and builds the RTF. Hexadecimal input is only decoded
 * and handed to the same path. The reader gives up at the first record it cannot take, while the
 * writer sets a flag and goes on; in both cases the caller gets an empty string and no partial
 * formula. The writer trusts checks made by the reader, such as a matrix having columns and
 * holding only lines, so the two must be changed together.
 */
#include "OfficeMath.h"

#include "platform/standins/eqbridge/Symbols.h"

#include <cctype>
#include <utility>

namespace rtfemit {

namespace {

// Record tags of the equation data (low nibble) and their option bits
// (high nibble).
constexpr std::uint8_t kTagEnd = eqbridge::kRecordEnd;
constexpr std::uint8_t kTagLine = eqbridge::kRecordLine;
constexpr std::uint8_t kTagChar = eqbridge::kRecordChar;
constexpr std::uint8_t kTagTemplate = eqbridge::kRecordTemplate;
constexpr std::uint8_t kTagPile = eqbridge::kRecordPile;
constexpr std::uint8_t kTagMatrix = eqbridge::kRecordMatrix;
constexpr std::uint8_t kTagEmbellishment = eqbridge::kRecordEmbellishment;
// Size records (full, subscript, sub-subscript, symbol, sub-symbol): the
// tag alone; Office Math sizes scripts by itself.
constexpr std::uint8_t kFirstSizeTag = eqbridge::kRecordFullSize;
constexpr std::uint8_t kLastSizeTag = eqbridge::kRecordLastSize;
constexpr std::uint8_t kNullLineOption = 1;  // a line: an empty slot, no end record follows
constexpr std::uint8_t kEmbellishedOption = 2;  // a character: its embellishments follow

// Typefaces, template selectors and embellishments are the format's own,
// named where the formula reader writes them.
using eqbridge::kFaceFunction;
using eqbridge::kFaceText;
using eqbridge::kFaceVector;

constexpr std::uint8_t kLastFence = eqbridge::kTmplParenBracket;  // 0-12: a fence round one slot
constexpr std::uint8_t kRoot = eqbridge::kTmplRoot;
constexpr std::uint8_t kFraction = eqbridge::kTmplFraction;
constexpr std::uint8_t kScript = eqbridge::kTmplScript;
constexpr std::uint8_t kUnderbar = eqbridge::kTmplUnderbar;
constexpr std::uint8_t kOverbar = eqbridge::kTmplOverbar;
constexpr std::uint8_t kArrow = eqbridge::kTmplArrow;
constexpr std::uint8_t kFirstIntegral = eqbridge::kTmplIntegral;  // 21-23 limits beside, 24-26 over and under
constexpr std::uint8_t kFirstIntegralBelow = eqbridge::kTmplIntegralBelow;
constexpr std::uint8_t kLastIntegral = eqbridge::kTmplIntegralBelow + 2;
constexpr std::uint8_t kOverbrace = eqbridge::kTmplOverbrace;
constexpr std::uint8_t kUnderbrace = eqbridge::kTmplUnderbrace;
constexpr std::uint8_t kFirstOperator = eqbridge::kTmplSum;  // pairs: limits over and under, then beside
constexpr std::uint8_t kLastOperator = eqbridge::kTmplIntersection + 1;
constexpr std::uint8_t kLimit = eqbridge::kTmplLimit;

using eqbridge::kEmbDot;
using eqbridge::kEmbDoubleDot;
using eqbridge::kEmbDoublePrime;
using eqbridge::kEmbHat;
using eqbridge::kEmbNot;
using eqbridge::kEmbOverbar;
using eqbridge::kEmbPrime;
using eqbridge::kEmbRightArrow;
using eqbridge::kEmbTilde;
using eqbridge::kEmbTripleDot;
using eqbridge::kEmbTriplePrime;

// Bounds the reader's recursion, and through the depth of the tree the writer's too. The top list
// has depth 0, so a list at depth 201 is refused.
constexpr int kMaxDepth = 200;

// One type for all records; kind tells which fields count. Face, code and embellishments belong to
// a character, selector and variation to a template, columns to a matrix. The others keep their
// defaults.
struct Object {
    enum class Kind { Line, Char, Template, Pile, Matrix };
    Kind kind = Kind::Line;
    int face = 0;
    std::uint16_t code = 0;
    std::vector<std::uint8_t> embellishments;
    std::uint8_t selector = 0;
    std::uint8_t variation = 0;
    std::size_t columns = 0;
    // A line's objects; a template's slots (lines) and its operator's
    // character; a pile's or matrix's lines.
    std::vector<Object> children;
};

// Reads the records of the equation data into objects.
class DataReader {
public:
    explicit DataReader(const std::vector<std::uint8_t>& data) : d_(data) {}

    // Only the first header byte is tested, the other four are stepped over. Reading stops at the
    // end record of the top list, and bytes after it are not looked at.
    bool Read(std::vector<Object>& top)
    {
        // The header: format version 3, platform, product, its version and subversion.
        if (d_.size() < 5 || d_[0] != 3) return false;
        at_ = 5;
        return List(top, 0);
    }

private:
    bool Next(std::uint8_t& b)
    {
        // The one bounds check for single bytes. The matrix case moves at_ forward without a test
        // of its own and relies on the next call here to fail when that went past the end.
        if (at_ >= d_.size()) return false;
        b = d_[at_++];
        return true;
    }

    // The records up to an end record (read) into list.
    bool List(std::vector<Object>& list, int depth)
    {
        if (depth > kMaxDepth) return false;
        for (;;) {
            std::uint8_t tag = 0;
            if (!Next(tag)) return false;
            // A tag byte of 0x21 gives kind 1 with options 2.
            const std::uint8_t kind = tag & 0x0F;
            const std::uint8_t options = tag >> 4;
            if (kind == kTagEnd) return true;
            // A size record has no bytes after its tag, so the next byte is already the next
            // record's tag.
            if (kind >= kFirstSizeTag && kind <= kLastSizeTag) continue;
            Object o;
            std::uint8_t b1 = 0, b2 = 0, b3 = 0;
            switch (kind) {
            case kTagLine:
                o.kind = Object::Kind::Line;
                // Reading a list for a null line would swallow the records that follow it, up to
                // the end record of the list around it.
                if (!(options & kNullLineOption) && !List(o.children, depth + 1)) return false;
                break;
            case kTagChar:
                // The typeface is stored with 128 added, so a smaller byte cannot be one. The
                // character code follows with its low byte first: 0xB1, 0x03 give 0x03B1.
                if (!Next(b1) || !Next(b2) || !Next(b3) || b1 < 128) return false;
                o.kind = Object::Kind::Char;
                o.face = b1 - 128;
                o.code = static_cast<std::uint16_t>(b2 | (b3 << 8));
                if ((options & kEmbellishedOption) && !Embellishments(o.embellishments)) return false;
                break;
            case kTagTemplate:
                o.kind = Object::Kind::Template;
                // The third byte is read only to get past it; the writer needs just the selector
                // and the variation.
                if (!Next(o.selector) || !Next(o.variation) || !Next(b1) || !List(o.children, depth + 1)) return false;
                break;
            case kTagPile:
                o.kind = Object::Kind::Pile;
                // The two bytes before the lines are dropped. The writer calls Line on each child
                // without looking at its kind, hence the check that they are all lines.
                if (!Next(b1) || !Next(b2) || !List(o.children, depth + 1) || !AllLines(o.children)) return false;
                break;
            case kTagMatrix: {
                // For 2 rows and 3 columns there are 3 and 4 partition lines, so 6 and 8 bits.
                // Each of the two sets is rounded up to whole bytes by itself, here one byte each.
                std::uint8_t rows = 0, columns = 0;
                if (!Next(b1) || !Next(b2) || !Next(b3) || !Next(rows) || !Next(columns)) return false;
                // Partition lines between rows and columns: two bits each.
                at_ += (2 * (rows + 1u) + 7) / 8 + (2 * (columns + 1u) + 7) / 8;
                o.kind = Object::Kind::Matrix;
                o.columns = columns;
                // The writer divides by columns and closes a row after that many cells. A zero
                // would break the division, and a wrong number of cells would lose or shift the
                // last row.
                if (columns == 0 || !List(o.children, depth + 1) || !AllLines(o.children) ||
                    o.children.size() != static_cast<std::size_t>(rows) * columns)
                    return false;
                break;
            }
            default: return false;
            }
            list.push_back(std::move(o));
        }
    }

    // A character's embellishment records, up to their end and the
    // character's own.
    bool Embellishments(std::vector<std::uint8_t>& out)
    {
        for (;;) {
            std::uint8_t tag = 0, type = 0;
            if (!Next(tag)) return false;
            // The whole byte is compared here, not its low half, so a tag with option bits set
            // makes the read fail.
            if (tag == kTagEnd) break;
            if (tag != kTagEmbellishment || !Next(type)) return false;
            out.push_back(type);
        }
        std::uint8_t end = 0;
        return Next(end) && end == kTagEnd;
    }

    static bool AllLines(const std::vector<Object>& list)
    {
        for (const Object& o : list)
            if (o.kind != Object::Kind::Line) return false;
        return true;
    }

    // A reference only: the data must live as long as the reader.
    const std::vector<std::uint8_t>& d_;
    std::size_t at_ = 0;
};

// One character as RTF text: RTF's own characters escaped, others than
// ASCII by their code (with no stand-in character to skip).
void AppendCharacter(std::uint16_t code, std::string& out)
{
    if (code < 0x80) {
        if (code < 0x20 || code == 0x7F) return;
        if (code == '\\' || code == '{' || code == '}') out += '\\';
        out += static_cast<char>(code);
        return;
    }
    // The format's thin space is a character of its own; Office Math takes
    // Unicode's.
    if (code == eqbridge::kThinSpace) code = 0x2009;
    // RTF's number is a signed 16-bit value.
    out += "\\uc0\\u" + std::to_string(static_cast<std::int16_t>(code)) + " ";
}

std::string CharacterText(std::uint16_t code)
{
    std::string out;
    AppendCharacter(code, out);
    return out;
}

// Letters of text (Latin ones, as a code page holds them) and blanks.
bool IsLetterOrBlank(std::uint16_t code)
{
    // The two codes left out of the Latin range are the multiplication and division signs. Digits
    // and punctuation do not count as letters either.
    return code == ' ' || (code < 0x80 && std::isalpha(code)) || (code >= 0xC0 && code < 0x250 && code != 0xD7 && code != 0xF7);
}

// Writes objects as Office Math.
class Writer {
public:
    std::string Line(const Object& line) { return Objects(line.children); }

    std::string Objects(const std::vector<Object>& list)
    {
        // The pieces are joined only when the whole list has been seen, because a script must be
        // able to take back the pieces before it as its base.
        std::vector<Piece> pieces;
        for (const Object& o : list) Add(o, pieces);
        return Join(pieces);
    }

    // Once set it stays set, and the text returned is then of no use. Callers inside the class
    // need not test it; whoever uses the result must.
    bool failed = false;

private:
    // A character of a run, or a structure written whole.
    struct Piece {
        // Only pieces with this flag can be merged into a run or be taken as part of a function
        // name.
        bool character = false;
        std::string style;  // a character's run properties
        std::string text;  // a character's text, or a structure's RTF
    };

    // The run of a character's face: upright function names and text,
    // bold vectors, math italics by default; text words as ordinary text.
    static std::string StyleOf(const Object& c)
    {
        // A digit or sign in the text face is not a letter, so it passes all three tests and gets
        // the default math style.
        if (c.face == kFaceText && IsLetterOrBlank(c.code)) return "nor";
        if (c.face == kFaceFunction) return "p";
        if (c.face == kFaceVector) return "b";
        return {};
    }

    static std::string Run(const std::string& style, const std::string& text)
    {
        // The blank after the control word keeps it apart from the text: an x in the default style
        // gives {\mr x}. A styled run needs none, since the closing braces of its properties stand
        // there.
        if (style.empty()) return "{\\mr " + text + "}";
        if (style == "nor") return "{\\mr\\mnor " + text + "}";
        return "{\\mr{\\mrPr{\\msty " + style + "}}" + text + "}";
    }

    // Characters of one style side by side make one run.
    static std::string Join(const std::vector<Piece>& pieces)
    {
        std::string out;
        // Default a and b followed by an upright s, i, n give two runs, "ab" and "sin". The inner
        // loop starts at i itself, so at least one piece is used up each time round.
        for (std::size_t i = 0; i < pieces.size();) {
            if (!pieces[i].character) {
                out += pieces[i++].text;
                continue;
            }
            std::string text;
            const std::string& style = pieces[i].style;
            std::size_t j = i;
            for (; j < pieces.size() && pieces[j].character && pieces[j].style == style; ++j) text += pieces[j].text;
            out += Run(style, text);
            i = j;
        }
        return out;
    }

    // No blank is written after the control word, so content must be empty or start with a brace;
    // a letter or digit there would become part of the word.
    static std::string Group(const std::string& word, const std::string& content) { return "{\\" + word + content + "}"; }
    static std::string Element(const std::string& content) { return Group("me", content); }
    static std::string Chr(std::uint16_t code) { return "{\\mchr " + CharacterText(code) + "}"; }

    std::string Slot(const std::vector<Object>& slots, std::size_t n)
    {
        // A slot that is absent or is not a line fails the formula. A null line is a slot that is
        // there but empty, and gives empty text without failing.
        if (n >= slots.size() || slots[n].kind != Object::Kind::Line) {
            failed = true;
            return {};
        }
        return Line(slots[n]);
    }

    // Unlike Slot, this takes an absent slot for an empty one and does not fail.
    static bool Empty(const std::vector<Object>& slots, std::size_t n) { return n >= slots.size() || slots[n].children.empty(); }

    void Add(const Object& o, std::vector<Piece>& pieces)
    {
        switch (o.kind) {
        // A nested line becomes one whole piece: its characters do not merge with their
        // neighbours, and a script after it takes the whole line as its base.
        case Object::Kind::Line: pieces.push_back({false, {}, Line(o)}); return;
        case Object::Kind::Char: return AddCharacter(o, pieces);
        case Object::Kind::Pile: {
            std::string rows;
            // Each line of the pile is one row of an equation array.
            for (const Object& line : o.children) rows += Element(Line(line));
            pieces.push_back({false, {}, Group("meqArr", rows)});
            return;
        }
        case Object::Kind::Matrix: {
            std::string rows, row;
            for (std::size_t i = 0; i < o.children.size(); ++i) {
                row += Element(Line(o.children[i]));
                // The cells come row by row: with 3 columns, cells 2 and 5 (counted from 0) each
                // close a row.
                if ((i + 1) % o.columns == 0) {
                    rows += Group("mmr", row);
                    row.clear();
                }
            }
            pieces.push_back({false, {}, Group("mm", rows)});
            return;
        }
        case Object::Kind::Template:
            // A script changes the pieces already gathered, so it gets the list itself; the other
            // templates add one finished piece.
            if (o.selector == kScript) return AddScript(o, pieces);
            pieces.push_back({false, {}, Template(o)});
            return;
        }
    }

    void AddCharacter(const Object& c, std::vector<Piece>& pieces)
    {
        // Primes and a stroke follow the character in its run; dots, hats
        // and bars are accents over it.
        std::string text = CharacterText(c.code);
        std::vector<std::uint16_t> accents;
        for (std::uint8_t e : c.embellishments) {
            switch (e) {
            case kEmbPrime: text += CharacterText(0x2032); break;
            case kEmbDoublePrime: text += CharacterText(0x2033); break;
            case kEmbTriplePrime: text += CharacterText(0x2034); break;
            case kEmbNot: text += CharacterText(0x0338); break;
            case kEmbDot: accents.push_back(0x0307); break;
            case kEmbDoubleDot: accents.push_back(0x0308); break;
            case kEmbTripleDot: accents.push_back(0x20DB); break;
            case kEmbTilde: accents.push_back(0x0303); break;
            case kEmbHat: accents.push_back(0x0302); break;
            case kEmbRightArrow: accents.push_back(0x20D7); break;
            case kEmbOverbar: accents.push_back(0x0305); break;
            // An embellishment without a counterpart here fails the whole formula, so that it is
            // not silently dropped from the character.
            default: failed = true; return;
            }
        }
        // Without accents the character stays open to merging, with its primes already in its
        // text.
        if (accents.empty()) {
            pieces.push_back({true, StyleOf(c), text});
            return;
        }
        std::string rtf = Run(StyleOf(c), text);
        // Each accent wraps what the one before it made, so the first in the data lies innermost:
        // a hat and then a bar give a bar over the hatted letter.
        for (std::uint16_t accent : accents) rtf = Group("macc", Group("maccPr", Chr(accent)) + Element(rtf));
        pieces.push_back({false, {}, rtf});
    }

    // A script stands after its base: the object before it, or the whole
    // upright name of a function before it (sin^2).
    void AddScript(const Object& t, std::vector<Piece>& pieces)
    {
        std::vector<Piece> base;
        if (!pieces.empty()) {
            std::size_t from = pieces.size() - 1;
            // With pieces x, s, i, n, the last three upright, from goes from 3 to 1: "sin" is the
            // base and x stays. After a and b in the default style only b is taken.
            if (pieces[from].character && pieces[from].style == "p")
                while (from > 0 && pieces[from - 1].character && pieces[from - 1].style == "p") --from;
            base.assign(pieces.begin() + static_cast<std::ptrdiff_t>(from), pieces.end());
            // The base now lives in its own copy; left in the list, it would be written twice.
            // With nothing before the script the base is an empty element.
            pieces.resize(from);
        }
        const std::string me = Element(Join(base));
        // Both slots are read whatever the variation, so data that lacks either one fails even if
        // that script would not be written.
        const std::string sub = Group("msub", Slot(t.children, 0));
        const std::string sup = Group("msup", Slot(t.children, 1));
        std::string rtf;
        switch (t.variation) {
        case 0: rtf = Group("msSup", me + sup); break;
        case 1: rtf = Group("msSub", me + sub); break;
        default: rtf = Group("msSubSup", me + sub + sup); break;
        }
        pieces.push_back({false, {}, rtf});
    }

    std::string Fence(const Object& t)
    {
        // Thirteen pairs, indexed by the selector; their order is the order of the fence templates
        // and must not change. Template lets only fence selectors through to here.
        static constexpr std::uint16_t kFences[][2] = {
            {0x2329, 0x232A}, {'(', ')'}, {'{', '}'}, {'[', ']'}, {'|', '|'}, {0x2016, 0x2016}, {0x230A, 0x230B},
            {0x2308, 0x2309}, {'[', '['}, {']', ']'}, {']', '['}, {'[', ')'}, {'(', ']'},
        };
        const auto& pair = kFences[t.selector];
        // Variations: both sides, the left one alone, the right one alone.
        const std::string begin = t.variation == 2 ? std::string() : CharacterText(pair[0]);
        // A side that is not wanted is written as an empty character, since Office Math puts a
        // parenthesis where the property is missing. Selector 1 with variation 1 gives "(" and
        // nothing on the right.
        const std::string end = t.variation == 1 ? std::string() : CharacterText(pair[1]);
        return Group("md", Group("mdPr", "{\\mbegChr " + begin + "}{\\mendChr " + end + "}") + Element(Slot(t.children, 0)));
    }

    std::string Operator(const Object& t)
    {
        // The operand, the lower and upper limits, then the operator's character.
        const Object* sign = t.children.size() == 4 && t.children[3].kind == Object::Kind::Char ? &t.children[3] : nullptr;
        // Exactly four children are accepted, the last of them a character; without the sign there
        // is nothing to build the operator on.
        if (!sign) {
            failed = true;
            return {};
        }
        // Integrals come in two runs of three, so 25 has its limits over and under and 22 beside.
        // The other operators alternate: the first one has them over and under, its neighbour (1 %
        // 2 = 1) beside.
        const bool below = t.selector <= kLastIntegral ? t.selector >= kFirstIntegralBelow : (t.selector - kFirstOperator) % 2 == 0;
        std::string properties = Chr(sign->code) + (below ? "{\\mlimLoc undOvr}" : "{\\mlimLoc subSup}");
        // An empty limit is marked hidden, else Office Math would show a placeholder box for it.
        // Its group is still written below.
        if (Empty(t.children, 1)) properties += "{\\msubHide 1}";
        if (Empty(t.children, 2)) properties += "{\\msupHide 1}";
        // The operand comes first in the data but last in Office Math.
        return Group("mnary", Group("mnaryPr", properties) + Group("msub", Slot(t.children, 1)) + Group("msup", Slot(t.children, 2)) +
                                  Element(Slot(t.children, 0)));
    }

    std::string Template(const Object& t)
    {
        const std::vector<Object>& s = t.children;
        if (t.selector <= kLastFence) return Fence(t);
        switch (t.selector) {
        case kRoot:
            // A plain square root still carries its degree group, empty and marked hidden.
            if (t.variation == 0) return Group("mrad", "{\\mradPr{\\mdegHide 1}}{\\mdeg}" + Element(Slot(s, 0)));
            // The data has the radicand first and the degree second; Office Math wants them the
            // other way round.
            return Group("mrad", Group("mdeg", Slot(s, 1)) + Element(Slot(s, 0)));
        case kFraction: return Group("mf", Group("mnum", Slot(s, 0)) + Group("mden", Slot(s, 1)));
        case kUnderbar:
        case kOverbar:
            return Group("mbar", Group("mbarPr", t.selector == kOverbar ? "{\\mpos top}" : "{\\mpos bot}") + Element(Slot(s, 0)));
        case kArrow: return Group("macc", Group("maccPr", Chr(0x20D7)) + Element(Slot(s, 0)));
        case kOverbrace:
        case kUnderbrace: {
            const bool over = t.selector == kOverbrace;
            const std::string brace = Group(
                "mgroupChr",
                Group("mgroupChrPr", Chr(over ? 0x23DE : 0x23DF) + (over ? "{\\mpos top}{\\mvertJc bot}" : "{\\mpos bot}{\\mvertJc top}")) +
                    Element(Slot(s, 0)));
            // The label is optional, and so is its slot. With a label, the braced group becomes
            // the base of a limit above or below it.
            if (Empty(s, 1)) return brace;
            return Group(over ? "mlimUpp" : "mlimLow", Element(brace) + Group("mlim", Slot(s, 1)));
        }
        case kLimit: {
            // The base, the lower and the upper limit (variations: upper, lower, both).
            std::string base = Slot(s, 0);
            // Variation 0 skips this step and 1 skips the next. With 2 both are done: the lower
            // limit is wrapped first and lies inside the upper one. The upper limit is slot 2 even
            // when there is no lower one.
            if (t.variation != 0) base = Group("mlimLow", Element(base) + Group("mlim", Slot(s, 1)));
            if (t.variation != 1) base = Group("mlimUpp", Element(base) + Group("mlim", Slot(s, 2)));
            return base;
        }
        default: break;
        }
        if ((t.selector >= kFirstIntegral && t.selector <= kLastIntegral) || (t.selector >= kFirstOperator && t.selector <= kLastOperator))
            return Operator(t);
        // A template without a rule here fails the formula as a whole.
        failed = true;
        return {};
    }
};

}  // namespace

std::string OfficeMathFromEquationData(const std::vector<std::uint8_t>& data)
{
    std::vector<Object> top;
    if (!DataReader(data).Read(top)) return {};
    Writer writer;
    const std::string math = writer.Objects(top);
    // Data that reads well but yields no text also gives the empty string, so callers have one
    // value to test for.
    if (writer.failed || math.empty()) return {};
    // The \* lets a reader that does not know the destination skip the group.
    return "{\\*\\moMath " + math + "}";
}

std::string OfficeMathFromHex(std::string_view hex)
{
    // Takes digits of either case; -1 stands for a character that is none.
    const auto value = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    };
    // An odd count would leave half a byte at the end, and the pair loop below would read past the
    // string. Empty input passes here and fails later for want of a header.
    if (hex.size() % 2 != 0) return {};
    std::vector<std::uint8_t> data;
    data.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = value(hex[i]), low = value(hex[i + 1]);
        if (high < 0 || low < 0) return {};
        // "4F" gives 4 * 16 + 15 = 79.
        data.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    return OfficeMathFromEquationData(data);
}

// Both strings go in as they are, so the fallback must already be valid RTF with its special
// characters escaped and its braces balanced.
std::string OfficeMathGroup(const std::string& oMath, const std::string& fallback)
{
    return "{\\mmath" + oMath + "{\\mmathPict " + fallback + "}}";
}

}  // namespace rtfemit
