/*
 * Turns LaTeX-like markup into plain or tagged text. A State walks the input with a single
 * position: Span reads text, Math reads formulas, and both hand a backslash to Command, which
 * finds what the name means and reads its arguments, mostly by calling Span or Math again. The
 * result grows in a UTF-16 string, with characters chosen by the kind of output. Tagged objects
 * met inside a display leave a reference, and their text waits in deferred until the outermost
 * display ends. The public methods differ in the kind and object mode they give Run and in how
 * they encode its result.
 */
#include "LatexTextConverter.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "CharacterNames.h"
#include "MarkupText.h"
#include "platform/codepage/CodePage.h"

namespace lw::typeset {

namespace {

// Ids of the editor's markup commands (the private range of the
// character-name table) and of the commands handled like them.
namespace Id {
// The 21 fraction ids are three runs of seven with the same layout, which is why Fraction looks at
// the offset modulo 7: \frac at 0xF618, \tfrac at 0xF61F and \dfrac at 0xF626 all give 0.
constexpr unsigned kFracFirst = 0xF618, kFracLast = 0xF62C;
// Runs of 19 ids share this range: the d names start at offset 0 and the t names at offset 19.
// Markup takes the offset modulo 19 to find the symbol, so both spellings reach the same row of
// kBigOpChars.
constexpr unsigned kBigOpFirst = 0xF62D, kBigOpLast = 0xF664;
constexpr unsigned kTextArg = 0xF672, kTextArg2 = 0xF673, kBoxArg = 0xF66D;
constexpr unsigned kLabel = 0xF69C, kLevel = 0xF69D, kItem = 0xF69E, kItemRestart = 0xF69F;
constexpr unsigned kItemEnv = 0xF6A0, kItemDescription = 0xF6A1;
constexpr unsigned kStyled = 0xF6A2;
constexpr unsigned kTable = 0xF6AC, kMatrix = 0xF6AD, kCell = 0xF6AE, kRow = 0xF6AF, kDisplay = 0xF6A4;
constexpr unsigned kPara = 0xF6D5, kLeft = 0xF6CF, kRight = 0xF6D0;
constexpr unsigned kBlank = 0xF675, kQuad = 0xF677, kQquad = 0xF678;
constexpr unsigned kSpaceFirst = 0xF680, kSpaceLast = 0xF68D;
constexpr unsigned kCounted = 0xF695, kCounted2 = 0xF696, kCounted3 = 0xF697;
constexpr unsigned kSymbol = 0xF699, kTextSymbol = 0xF69A, kUnicode = 0xF6D2;
constexpr unsigned kTexField = 0xF692, kFrame = 0xF693, kTexButton = 0xF6A3, kHtmlButton = 0xF71A;
constexpr unsigned kSpecialName = 0xF6A9, kCite = 0xF6AA, kIndex = 0xF6AB;
constexpr unsigned kFootnote = 0xF6B1, kMarginNote = 0xF6B2, kCustomNote = 0xF6B3;
constexpr unsigned kHref = 0xF720, kHyperref = 0xF721, kHrefToLabel = 0xF722, kHyperlink = 0xF723;
constexpr unsigned kHypertarget = 0xF724, kHyperdef = 0xF725, kZksHyperref = 0xF726;
constexpr unsigned kSqrt = 0xF68F, kRoot = 0xF691, kOverset = 0xF6CD, kUnderset = 0xF6CE;
// Markup writes names in the function range out as they stand, so a name added to the list in
// MarkupIds must not push its id past kFuncLast; the 32 names there end at 0xF6F6.
constexpr unsigned kFuncFirst = 0xF6D7, kFuncLast = 0xF6FC, kOperatorName = 0xF6FD, kLimFunc = 0xF6FE, kFunc = 0xF6FF;
}  // namespace Id

// The markup commands by name. Which name carries which id is ours; the
// ids decide what the converter does.
const std::unordered_map<std::string, unsigned>& MarkupIds()
{
    // Built on the first call and kept for the rest of the run, so later calls only search the
    // map. Several names may share an id, as \binom and \QATOP do, and then convert alike.
    static const std::unordered_map<std::string, unsigned> ids = [] {
        std::unordered_map<std::string, unsigned> m = {
            {"frac", 0xF618},
            {"QATOP", 0xF619},
            {"QOVERD", 0xF61D},
            {"tfrac", 0xF61F},
            {"QTATOP", 0xF620},
            {"dfrac", 0xF626},
            {"QDATOP", 0xF627},
            {"binom", 0xF619},
            {"dbinom", 0xF627},
            {"tbinom", 0xF620},
            {"mbox", Id::kTextArg},
            {"text", Id::kTextArg2},
            {"hbox", Id::kBoxArg},
            {"label", Id::kLabel},
            {"QLL", Id::kLevel},
            {"QLS", Id::kItem},
            {"QES", Id::kItemRestart},
            {"QEN", Id::kItemEnv},
            {"QDS", Id::kItemDescription},
            {"QTR", Id::kStyled},
            {"TABLE", Id::kTable},
            {"MATRIX", Id::kMatrix},
            {"CELL", Id::kCell},
            {"RD", Id::kRow},
            {"EQN", Id::kDisplay},
            {"PARA", Id::kPara},
            {"left", Id::kLeft},
            {"right", Id::kRight},
            {"quad", Id::kQuad},
            {"qquad", Id::kQquad},
            {"hspace", 0xF680},
            {"thinspace", 0xF681},
            {"enspace", 0xF682},
            {"negthinspace", 0xF683},
            {"hfill", 0xF684},
            {"par", 0xF685},
            {"RULE", 0xF686},
            {"noindent", 0xF687},
            {"vspace", 0xF688},
            {"newline", 0xF689},
            {"linebreak", 0xF68A},
            {"pagebreak", 0xF68B},
            {"newpage", 0xF68C},
            {"QTV", Id::kCounted},
            {"QTv", Id::kCounted2},
            {"QTvs", Id::kCounted3},
            {"QTVs", Id::kCounted},
            {"symbol", Id::kSymbol},
            {"TEXTsymbol", Id::kTextSymbol},
            {"U", Id::kUnicode},
            {"UNICODE", Id::kUnicode},
            {"TEXTOBJECT", Id::kTexField},
            {"FRAME", Id::kFrame},
            {"TeXButton", Id::kTexButton},
            {"HTMLButton", Id::kHtmlButton},
            {"QTSN", Id::kSpecialName},
            {"QCITE", Id::kCite},
            {"index", Id::kIndex},
            {"FOOTNOTE", Id::kFootnote},
            {"marginpar", Id::kMarginNote},
            {"CustomNote", Id::kCustomNote},
            {"HREF", Id::kHref},
            {"HYPERREF", Id::kHyperref},
            {"HREFTOLABEL", Id::kHrefToLabel},
            {"HYPERLINK", Id::kHyperlink},
            {"HYPERTARGET", Id::kHypertarget},
            {"HYPERDEF", Id::kHyperdef},
            {"ZKSHYPERREF", Id::kZksHyperref},
            {"sqrt", Id::kRoot},
            {"overset", Id::kOverset},
            {"underset", Id::kUnderset},
            {"operatorname", Id::kOperatorName},
            {"limfunc", Id::kLimFunc},
            {"func", Id::kFunc},
        };
        const char* bigOps[] = {"int",      "iint",     "iiint",   "iiiint",   "idotsint", "oint",   "sum",    "prod",      "bigcap",
                                "bigwedge", "bigoplus", "bigodot", "bigsqcup", "coprod",   "bigcup", "bigvee", "bigotimes", "biguplus"};
        for (unsigned i = 0; i < 18; ++i) {
            // \dsum, at place 6 counted from 0, gets 0xF633, and \tsum gets 0xF646; both offsets
            // leave 6 modulo 19, the row of the summation sign.
            m[std::string("d") + bigOps[i]] = Id::kBigOpFirst + i;
            m[std::string("t") + bigOps[i]] = Id::kBigOpFirst + 19 + i;
        }
        const char* functions[] = {"sin",    "cos",    "tan", "cot", "sec", "csc", "sinh", "cosh",   "tanh",   "coth", "arcsin",
                                   "arccos", "arctan", "exp", "log", "ln",  "lg",  "lim",  "liminf", "limsup", "max",  "min",
                                   "sup",    "inf",    "det", "dim", "ker", "deg", "gcd",  "hom",    "arg",    "Pr"};
        for (unsigned i = 0; i < sizeof functions / sizeof *functions; ++i) m[functions[i]] = Id::kFuncFirst + i;
        return m;
    }();
    return ids;
}

// The rows follow the order of bigOps in MarkupIds, and the two must change together. A row holds
// up to three characters, as the repeated integrals need; unused places are zero and Markup skips
// them.
const char16_t kBigOpChars[18][3] = {{0x222B}, {0x222C}, {0x222D}, {0x222B, 0x222B}, {0x222B, 0x22EF, 0x222B},
                                     {0x222E}, {0x2211}, {0x220F}, {0x22C2},         {0x22C0},
                                     {0x2295}, {0x2299}, {0x2294}, {0x2210},         {0x22C3},
                                     {0x22C1}, {0x2297}, {0x228E}};

// Gives the name that WriteDeferred puts in the ilk attribute of a postponed object; for an id
// without one it returns null and the attribute is left out.
const char* ObjectName(unsigned id)
{
    switch (id) {
    case Id::kTexField: return "TEXTOBJECT";
    case Id::kFrame: return "FRAME";
    case Id::kTexButton: return "TeXButton";
    case Id::kDisplay: return "Math-Display";
    case Id::kSpecialName: return "SPECIALNAME";
    case Id::kCite: return "cite";
    case Id::kIndex: return "index";
    case Id::kTable: return "TABLE";
    case Id::kMatrix: return "MATRIX";
    case Id::kFootnote: return "footnote";
    case Id::kMarginNote: return "marginpar";
    case Id::kCustomNote: return "CustomNote";
    case Id::kHtmlButton: return "HTMLButton";
    case Id::kHref: return "href";
    case Id::kHyperref: return "HYPERREF";
    case Id::kHrefToLabel: return "HREFTOLABEL";
    case Id::kHyperlink: return "HYPERLINK";
    case Id::kHypertarget: return "HYPERTARGET";
    case Id::kHyperdef: return "HYPERDEF";
    case Id::kZksHyperref: return "ZKSHYPERREF";
    default: return nullptr;
    }
}

// Maps the character after the backslash to its mark; 0 means that it is no accent, which Command
// tests before it treats a sign as one.
char16_t AccentMark(char c)
{
    switch (c) {
    case '"': return 0x0308;
    case '\'': return 0x0301;
    case '.': return 0x0307;
    case '=': return 0x0304;
    case 'H': return 0x030B;
    case '^': return 0x0302;
    case '`': return 0x0300;
    case 'b': return 0x0331;
    case 'c': return 0x0327;
    case 'd': return 0x0323;
    case 'k': return 0x0328;
    case 'r': return 0x030A;
    case 't': return 0xE0C9;
    case 'u': return 0x0306;
    case 'v': return 0x030C;
    case '~': return 0x0303;
    default: return 0;
    }
}

// An object whose text is written after the display it sits in. key is the nesting level and index
// its number within that level, from 1; together they form the name shared by the reference and
// the later text.
struct Deferred {
    unsigned id;
    int key;
    int index;
    bool lineBreak;
    std::u16string text;
};

// An environment around the current paragraph. counter holds the number of the last item given
// out, so 0 means that the next item is the first.
struct Environment {
    std::string name;
    int counter = 0;
};

}  // namespace

// All the state of one conversion. in is a reference, so the string given to the constructor must
// outlive the State; Run holds it in a local declared before the State.
struct LatexTextConverter::State {
    const std::string& in;
    std::size_t pos = 0;
    LatexTextConverter::Kind kind;
    // With 1, objects are cut down to what plain text can show or left out; with 0, buttons also
    // show their code and links in tagged output get their tags.
    int objects = 0;
    bool argument = false;
    // Set while an argument is converted only to be dropped; Defer then records nothing, so no
    // object text turns up later without its reference.
    bool discarding = false;
    bool indent = true;
    // Number of displays and tables now open. Above 0, line break commands become blanks and
    // tagged objects are deferred.
    int depth = 0;
    std::vector<Deferred> deferred;
    std::vector<Environment> envs;
    // The tag number of the paragraph before, or -1 while there has been none, which keeps
    // StartParagraph from opening the output with an empty line.
    int prevTag = -1;

    State(const std::string& text, LatexTextConverter::Kind k) : in(text), kind(k) {}

    bool AtEnd() const { return pos >= in.size(); }
    // Past the end this gives a zero byte, so callers may look ahead without a length test of
    // their own.
    char Peek(std::size_t ahead = 0) const { return pos + ahead < in.size() ? in[pos + ahead] : '\0'; }
    // Skips blanks as well as control characters, since the limit is the first character after the
    // blank. Bytes from 0x80 up stay, because the comparison is unsigned.
    void SkipControls()
    {
        while (!AtEnd() && static_cast<unsigned char>(in[pos]) < '!') ++pos;
    }

    // ---------------------------------------------------------- output
    void Emit(std::u16string& out, char16_t c) const
    {
        if (kind == kAscii) {
            if (c == '\n' || c == '\t' || (c >= 32 && c < 127)) {
                out += c;
                return;
            }
            // Plain ASCII keeps the base letter of an accented character, so U+00E9 comes out as e
            // once DecomposeAccented has split it, and a character without such a letter is
            // dropped.
            char16_t letter = 0;
            if (DecomposeAccented(c, letter, false) != 0 && letter < 127) out += letter;
            return;
        }
        out += c;
    }
    void Emit(std::u16string& out, const char* text) const
    {
        for (; *text; ++text) Emit(out, static_cast<char16_t>(static_cast<unsigned char>(*text)));
    }
    void Emit(std::u16string& out, const std::u16string& text) const
    {
        for (char16_t c : text) Emit(out, c);
    }
    // Line breaks among the blanks and line breaks that end the output; the
    // 8-bit kinds do not count the run's last character.
    int TrailingBreaks(const std::u16string& out) const
    {
        std::size_t i = out.size();
        while (i > 0 && (out[i - 1] == '\n' || out[i - 1] == ' ' || out[i - 1] == '\t')) --i;
        // After a word and two line breaks the tagged kind counts 2 and the others 1, so a caller
        // that tests for fewer than 2 adds one more break in the 8-bit kinds.
        const std::size_t stop = kind == kTagged ? out.size() : (out.size() > i ? out.size() - 1 : i);
        return static_cast<int>(
            std::count(out.begin() + static_cast<std::ptrdiff_t>(i), out.begin() + static_cast<std::ptrdiff_t>(stop), u'\n'));
    }
    // Empty output counts as the start of a line, so callers that want a fresh line put no break
    // before the first text.
    bool EndsWithBreak(const std::u16string& out) const
    {
        std::size_t i = out.size();
        while (i > 0 && (out[i - 1] == ' ' || out[i - 1] == '\t')) --i;
        return i == 0 || out[i - 1] == '\n';
    }
    void EndLine(std::u16string& out) const
    {
        while (!out.empty() && (out.back() == ' ' || out.back() == '\t')) out.pop_back();
        // The tagged kind gets its break even when one is already there; the other kinds add one
        // only where the output does not end with one.
        if (kind == kTagged || out.empty() || out.back() != '\n') out += u'\n';
    }

    // ---------------------------------------------------------- groups
    // The end of the group opened at pos ("{" or "["), or the end.
    std::size_t GroupEnd(std::size_t open) const
    {
        // Only the opened kind of bracket is counted, and a backslash takes the next character
        // with it, so {a\}b} ends at its last brace. Without a match the result is in.size(),
        // which is why callers limit end + 1 to the length of the input.
        const char o = in[open], c = o == '{' ? '}' : ']';
        int level = 0;
        for (std::size_t i = open; i < in.size(); ++i) {
            if (in[i] == '\\' && i + 1 < in.size()) {
                ++i;
                continue;
            }
            if (in[i] == o) ++level;
            else if (in[i] == c && --level == 0) return i;
        }
        return in.size();
    }
    std::string TakeLiteral()
    {
        SkipControls();
        if (Peek() != '{') return {};
        const std::size_t end = GroupEnd(pos);
        std::string text = in.substr(pos + 1, end - pos - 1);
        // pos must not pass in.size(), because the in.compare calls of other methods throw for a
        // position beyond it.
        pos = std::min(end + 1, in.size());
        return text;
    }

    // Converts the argument at pos: a group, or one token.
    void Argument(std::u16string& out, bool math, char close)
    {
        // An argument is a group or a single token, so \frac12 reads 1 and then 2. A missing
        // bracketed argument is allowed and reads nothing.
        SkipControls();
        const char open = close == '}' ? '{' : '[';
        if (Peek() == open) {
            const std::size_t end = GroupEnd(pos);
            ++pos;
            if (math) Math(out, end);
            else Span(out, end);
            // pos is set from the group's end, wherever the scan stopped, because a command near
            // the end may have read on past the brace.
            pos = std::min(end + 1, in.size());
            return;
        }
        if (close == ']') return;
        if (Peek() == '\\') {
            Command(out, math);
            return;
        }
        if (!AtEnd()) Emit(out, static_cast<char16_t>(static_cast<unsigned char>(in[pos++])));
    }
    // Arguments by a pattern of three-letter kinds "RTK,OMD,...".
    void Arguments(std::u16string& out, const char* spec, bool math)
    {
        // In each item the first letter says optional or required, the second math, literal or
        // text, and the third keep or drop. RTD,RTK thus reads two braced text arguments and
        // writes only the second. Items are three letters long, so the step is 4 where a comma
        // follows and 3 at the end.
        for (const char* item = spec; *item; item += (item[3] == ',' ? 4 : 3)) {
            SkipControls();
            const bool optional = item[0] == 'O';
            const bool itemMath = item[1] == 'M', literal = item[1] == 'L';
            const bool keep = item[2] == 'K';
            if (optional && Peek() != '[') continue;
            if (!optional && Peek() == '[') {
                // An optional argument where a required one is wanted ends the run.
                return;
            }
            std::u16string scratch;
            std::u16string& target = keep ? out : scratch;
            const bool wasDiscarding = discarding;
            // A dropped argument is still converted, since that is what moves pos past it. The old
            // value comes back afterwards, so that a kept argument inside a dropped one stays
            // silent too.
            if (!keep) discarding = true;
            if (literal) {
                for (char c : TakeLiteral()) Emit(target, static_cast<char16_t>(static_cast<unsigned char>(c)));
            } else {
                Argument(target, itemMath || (math && item[1] != 'T'), optional ? ']' : '}');
            }
            discarding = wasDiscarding;
            if (item[3] != ',') break;
        }
    }
    void DropBracedArguments()
    {
        while (true) {
            // The position before the blanks is restored when no further group follows, so a blank
            // after the last group is still there for the caller.
            const std::size_t save = pos;
            SkipControls();
            if (Peek() != '{') {
                pos = save;
                return;
            }
            pos = std::min(GroupEnd(pos) + 1, in.size());
        }
    }

    // ---------------------------------------------------------- scanning
    void Span(std::u16string& out, std::size_t end)
    {
        int braces = 0, brackets = 0;
        while (pos < end) {
            const char c = in[pos];
            if (c == '\r' || c == '\n') {
                if (c == '\r' && Peek(1) == '\n') ++pos;
                ++pos;
                // A line holding a single tab separates paragraphs, and a header may follow it.
                // Any other line end is written as one break, and the blanks and further line ends
                // after it are swallowed.
                if (Peek() == '\t' && (Peek(1) == '\n' || (Peek(1) == '\r' && Peek(2) == '\n'))) {
                    pos += Peek(1) == '\r' ? 3 : 2;
                    Paragraphs(out, end);
                    continue;
                }
                while (pos < end && static_cast<unsigned char>(in[pos]) < '!') ++pos;
                Emit(out, u'\n');
                continue;
            }
            switch (c) {
            case '$': {
                ++pos;
                const bool display = Peek() == '$';
                if (display) ++pos;
                std::size_t close = in.find(display ? "$$" : "$", pos);
                // An unclosed formula, or one whose closing sign lies past this group, runs to the
                // group's end.
                if (close == std::string::npos || close > end) close = end;
                Math(out, close);
                pos = std::min(close + (display ? 2 : 1), end);
                break;
            }
            case '\\': Command(out, false); break;
            case '`':
            case '\'':
                // Two backquotes or two apostrophes are TeX's double quotation marks and become
                // one straight quote; a single one stays as it is.
                if (Peek(1) == c) {
                    Emit(out, u'"');
                    pos += 2;
                } else {
                    Emit(out, static_cast<char16_t>(c));
                    ++pos;
                }
                break;
            case '~':
                Emit(out, u' ');
                ++pos;
                break;
            case '[':
                ++brackets;
                Emit(out, u'[');
                ++pos;
                break;
            case ']':
                if (brackets > 0) --brackets;
                Emit(out, u']');
                ++pos;
                break;
            case '{':
                ++braces;
                ++pos;
                break;
            case '}':
                if (braces > 0) --braces;
                ++pos;
                break;
            default: Emit(out, static_cast<char16_t>(static_cast<unsigned char>(c))); ++pos;
            }
        }
    }

    void Math(std::u16string& out, std::size_t end)
    {
        while (pos < end) {
            const char c = in[pos];
            // Blanks in the source mean nothing in TeX math, so the spacing in the result comes
            // from commands and from & and ~.
            if (static_cast<unsigned char>(c) < '!') {
                ++pos;
                continue;
            }
            switch (c) {
            case '&':
            case '~':
                Emit(out, u' ');
                ++pos;
                break;
            case '\\': Command(out, true); break;
            case '^':
            case '_': Script(out, c == '^', end); break;
            case '{':
            case '}': ++pos; break;
            default: Emit(out, static_cast<char16_t>(static_cast<unsigned char>(c))); ++pos;
            }
        }
    }

    void Script(std::u16string& out, bool super, std::size_t end)
    {
        ++pos;
        // The argument is converted into a string of its own first, because the choice between
        // script characters and the ^{...} form depends on all the characters in it.
        std::u16string arg;
        if (Peek() == '{') {
            Argument(arg, true, '}');
        } else if (Peek() == '\\') {
            Command(arg, true);
        } else if (pos < end) {
            Emit(arg, static_cast<char16_t>(static_cast<unsigned char>(in[pos++])));
        }
        if (kind == kTagged) {
            std::u16string forms;
            bool all = !arg.empty();
            for (char16_t ch : arg) {
                char16_t f = 0;
                if (ch >= '0' && ch <= '9') {
                    // Superscript 1, 2 and 3 stand apart in Latin-1, while the other digits are
                    // placed by their value from U+2070, so 4 gives U+2074.
                    if (super) f = ch == '1' ? 0x00B9 : ch == '2' ? 0x00B2 : ch == '3' ? 0x00B3 : char16_t(0x2070 + ch - '0');
                    else f = char16_t(0x2080 + ch - '0');
                } else if (ch == '+') f = super ? 0x207A : 0x208A;
                else if (ch == '-') f = super ? 0x207B : 0x208B;
                else if (ch == '=') f = super ? 0x207C : 0x208C;
                else if (ch == '(') f = super ? 0x207D : 0x208D;
                else if (ch == ')') f = super ? 0x207E : 0x208E;
                else if (ch == 'n' && super) f = 0x207F;
                if (!f) {
                    // One character without a script form sends the whole argument to the
                    // bracketed form. n+1 becomes three superscript characters, but as a subscript
                    // it stays _{n+1}, since n is known here only as a superscript.
                    all = false;
                    break;
                }
                forms += f;
            }
            if (all) {
                out += forms;
                return;
            }
            // A raised ring operator is the usual way to write degrees in TeX, so it becomes the
            // degree sign.
            if (super && arg == u"\u2218") {
                out += u'\u00B0';
                return;
            }
            // Primes are already raised characters, so a superscript made of nothing else is
            // written without ^{...}.
            if (super && !arg.empty() && std::all_of(arg.begin(), arg.end(), [](char16_t ch) { return ch == 0x2032; })) {
                out += arg;
                return;
            }
        }
        Emit(out, super ? "^{" : "_{");
        Emit(out, arg);
        Emit(out, u'}');
    }

    // ---------------------------------------------------------- commands
    void Command(std::u16string& out, bool math)
    {
        ++pos;  // the backslash
        if (AtEnd()) return;
        const char first = in[pos];
        // A backslash before a character that is no letter makes a command of that one character;
        // other names run as far as the letters do.
        if (!std::isalpha(static_cast<unsigned char>(first))) {
            ++pos;
            if (AccentMark(first) && first != '\0' && std::strchr("\"'.=^~`", first)) {
                Accent(out, first, math);
                return;
            }
            // Escaped signs stand for themselves. \, and \; and \: leave a blank, while \/ and \!
            // leave nothing. Any other sign is taken for an unknown command and loses the braced
            // groups behind it.
            if (math && (first == '{' || first == '|' || first == '}')) Emit(out, static_cast<char16_t>(first));
            else if (std::strchr(" #$%&_{}", first)) Emit(out, static_cast<char16_t>(first));
            else if (first == '\\') LineBreakCommand(out);
            else if (first != '/' && first != ',' && first != ';' && first != '!' && first != ':') DropBracedArguments();
            else if (first == ',' || first == ';' || first == ':') Emit(out, u' ');
            return;
        }
        std::size_t end = pos;
        while (end < in.size() && std::isalpha(static_cast<unsigned char>(in[end]))) ++end;
        const std::string name = in.substr(pos, end - pos);
        pos = end;
        if (name.size() == 1) {
            SingleLetter(out, name[0], math);
            return;
        }
        // The starred form of a command is read as the plain one.
        if (Peek() == '*') ++pos;
        const auto& ids = MarkupIds();
        // The markup table is asked first and the character names second, so a name in both acts
        // as a command; NotInTable gets what neither could settle.
        const auto it = ids.find(name);
        if (it != ids.end()) {
            Markup(out, it->second, name, math);
            return;
        }
        const unsigned code = NameToCharV(name.c_str(), static_cast<int>(name.size()));
        // Codes in the private-use area, E000 to F8FF, stand for commands and not for characters,
        // so they are not written.
        if (code != 0 && (code < 0xE000 || code > 0xF8FF)) {
            // In math a code among the combining marks, 768 to 865, belongs to an accent command:
            // its argument is written and the mark is left out.
            if (math && code >= 768 && code <= 865) {
                Arguments(out, "RMK", true);
                return;
            }
            Emit(out, static_cast<char16_t>(code));
            return;
        }
        NotInTable(out, name, math);
    }

    void NotInTable(std::u16string& out, const std::string& name, bool math)
    {
        static const char* textStyles[] = {"textnormal", "textup", "textit", "textsl", "textsc", "textmd",
                                           "textbf",     "textrm", "textsf", "texttt", "emph"};
        static const char* mathStyles[] = {"mathrm",   "mathbf",     "mathsf", "mathtt", "mathit", "mathbb", "mathcal",
                                           "mathfrak", "mathnormal", "frak",   "Bbb",    "pmb",    "emph"};
        // Each style list counts only in its own mode. A style keeps its argument, so \textbf{a}
        // in text gives a, while a command found in neither list is dropped together with its
        // braced groups.
        if (!math) {
            for (const char* s : textStyles)
                if (name == s) return Arguments(out, "RTK", false);
            if (name == "Qcb") return Arguments(out, "RTK", false);
        } else {
            for (const char* s : mathStyles)
                if (name == s) return Arguments(out, "RMK", true);
        }
        DropBracedArguments();
    }

    void SingleLetter(std::u16string& out, char letter, bool math)
    {
        // These letters are the accent commands among the one-letter names; \c{c}, for one, asks
        // for a cedilla.
        if (std::strchr("Hbcdkrtuv", letter)) {
            Accent(out, letter, math);
            return;
        }
        if (letter == 'U') {
            Unicode(out);
            return;
        }
        if (std::strchr("LOPSijlo", letter)) {
            // The at call below throws for a missing key, so the map must hold each letter named
            // in the test above.
            static const std::unordered_map<char, char16_t> letters = {{'L', 0x0141}, {'O', 0x00D8}, {'P', 0x00B6}, {'S', 0x00A7},
                                                                       {'i', 0x0131}, {'j', 0x0237}, {'l', 0x0142}, {'o', 0x00F8}};
            Emit(out, letters.at(letter));
            return;
        }
        DropBracedArguments();
    }

    void Unicode(std::u16string& out)
    {
        SkipControls();
        if (Peek() != '{') return;
        const std::size_t end = in.find('}', pos);
        if (end == std::string::npos) {
            pos = in.size();
            return;
        }
        const std::string hex = in.substr(pos + 1, end - pos - 1);
        pos = end + 1;
        char* stop = nullptr;
        // \U{3b1} gives U+03B1. Text that does not start with a hexadecimal number writes nothing,
        // though its group has been passed.
        const unsigned long code = std::strtoul(hex.c_str(), &stop, 16);
        if (stop != hex.c_str()) Emit(out, static_cast<char16_t>(code & 0xFFFF));
    }

    void Accent(std::u16string& out, char accent, bool math)
    {
        std::u16string arg;
        // The argument is read before the mode and kind are tested, so pos moves past it in either
        // case. Math and ASCII output keep the letter and lose the mark.
        Argument(arg, math, '}');
        const char16_t mark = AccentMark(accent);
        if (math || kind == kAscii) {
            Emit(out, arg);
            return;
        }
        // Only a single character can be composed. For a longer argument, or a pair with no
        // composed form, the argument is written below without the mark.
        if (arg.size() == 1) {
            const char16_t composed = ComposeAccented(arg[0], mark);
            if (composed) {
                Emit(out, composed);
                return;
            }
        }
        // An accent over nothing shows the mark after a blank, but only in tagged output and only
        // for the acute, macron, diaeresis and cedilla.
        if (!arg.empty()) {
            Emit(out, arg);
        } else if (kind == kTagged && (mark == 0x0301 || mark == 0x0304 || mark == 0x0308 || mark == 0x0327)) {
            out += u' ';
            out += mark;
        }
    }

    void LineBreakCommand(std::u16string& out)
    {
        if (Peek() == '*') ++pos;
        SkipControls();
        // The optional extra space, as in \\[2pt], is passed over unread. Within a display the
        // break becomes a blank, because the rows and cells there set their own line breaks.
        if (Peek() == '[') pos = std::min(GroupEnd(pos) + 1, in.size());
        Emit(out, depth > 0 ? u' ' : u'\n');
    }

    void Markup(std::u16string& out, unsigned id, const std::string& name, bool math)
    {
        // The id ranges are tested before the switch and each of them returns, so a case added
        // below for an id inside a range would not be reached.
        if (id >= Id::kFracFirst && id <= Id::kFracLast) return Fraction(out, id);
        if (id >= Id::kBigOpFirst && id <= Id::kBigOpLast) {
            const unsigned i = (id - Id::kBigOpFirst) % 19;
            // Tagged output writes the symbol from the table; the other kinds write nothing here
            // and skip the braced groups that follow.
            if (kind == kTagged && i < 18) {
                for (char16_t c : kBigOpChars[i])
                    if (c) out += c;
            } else {
                DropBracedArguments();
            }
            return;
        }
        if (id >= Id::kFuncFirst && id <= Id::kFuncLast) {
            Emit(out, name.c_str());
            if (std::islower(static_cast<unsigned char>(Peek()))) Emit(out, u' ');
            return;
        }
        if (id >= Id::kSpaceFirst && id <= Id::kSpaceLast) return Spacing(out, id);
        switch (id) {
        case Id::kTextArg:
        case Id::kTextArg2:
        case Id::kBoxArg: return Arguments(out, "RTK", false);
        case Id::kLabel:
        case Id::kItem: return Arguments(out, "RTD", false);
        case Id::kLevel: return;
        // The first argument is dropped and the second kept, read as math or as text according to
        // where the command stood.
        case Id::kStyled: return Arguments(out, math ? "RTD,RMK" : "RTD,RTK", math);
        case Id::kTable:
        case Id::kMatrix: return Table(out, id == Id::kMatrix);
        case Id::kDisplay: return Display(out);
        case Id::kRow: return;
        case Id::kCell: return Arguments(out, math ? "OLD,RMK" : "OLD,RTK", math);
        case Id::kPara: return ParaBlocks(out);
        case Id::kLeft:
        case Id::kRight:
            if (math) Delimiter(out);
            return;
        case Id::kBlank: Emit(out, u' '); return;
        case Id::kQuad: Emit(out, "  "); return;
        case Id::kQquad: Emit(out, "   "); return;
        // Only \QTV and \QTVs can be hidden, and only when Run converts a command's argument.
        case Id::kCounted:
        case Id::kCounted2:
        case Id::kCounted3: return Counted(out, id == Id::kCounted && argument);
        case Id::kSymbol: {
            const std::string code = TakeLiteral();
            const int n = std::atoi(code.c_str());
            // \symbol{94} and \symbol{126} write ^ and ~; other codes write nothing.
            if (n == '^' || n == '~') Emit(out, static_cast<char16_t>(n));
            return;
        }
        case Id::kTextSymbol: {
            // The group is read raw, so the comparison sees the name \backslash as it was written
            // and not a converted character.
            const std::string sym = TakeLiteral();
            if (sym == "\\backslash") Emit(out, u'\\');
            else if (sym == "\\vert" || sym == "\\|") Emit(out, u'|');
            else if (sym.size() == 1) Emit(out, static_cast<char16_t>(static_cast<unsigned char>(sym[0])));
            return;
        }
        case Id::kUnicode: return Unicode(out);
        case Id::kRoot: return Root(out);
        case Id::kSqrt: return Root(out);
        // The first argument, set above or below the other, is dropped: \overset{a}{b} gives b.
        case Id::kOverset:
        case Id::kUnderset: return Arguments(out, "RMD,RMK", true);
        case Id::kOperatorName:
        case Id::kLimFunc: return Arguments(out, "RTK", false);
        case Id::kFunc:
            Arguments(out, "RTK", false);
            // A blank parts the name from what follows, except from a script, which has to stay
            // attached to it.
            if (Peek() != '^' && Peek() != '_') Emit(out, u' ');
            return;
        default: return Object(out, id);
        }
    }

    void Spacing(std::u16string& out, unsigned id)
    {
        // Each id first reads the arguments it takes, so that a length such as 2pt does not end up
        // in the text.
        if (id == 0xF680 || id == 0xF688) Arguments(out, "RTD", false);
        else if (id == 0xF686) Arguments(out, "RLD,RLD,RLD", false);
        else if (id == 0xF68A || id == 0xF68B || id == 0xF68D) Arguments(out, "OTD", false);
        while (Peek() == ' ') ++pos;
        // Within a display all spacing shrinks to one blank. Outside, \par and \newpage leave an
        // empty line, \vspace makes sure of a new line, and the remaining ids give one blank.
        if (depth > 0) {
            Emit(out, u' ');
        } else if (id == 0xF685 || id == 0xF68C || id == 0xF68D) {
            if (!EndsWithBreak(out)) Emit(out, u'\n');
            Emit(out, u'\n');
        } else if (id == 0xF688) {
            if (!EndsWithBreak(out)) Emit(out, u'\n');
        } else {
            Emit(out, u' ');
        }
    }

    void Counted(std::u16string& out, bool hidden)
    {
        // The count says how many bytes to take as they stand, so braces among them need no
        // escape: \QTV{3}{a}b} gives a}b. A negative or unreadable count is 0, and a count past
        // the end is cut to what is left.
        const int count = std::atoi(TakeLiteral().c_str());
        if (!AtEnd()) ++pos;  // the "{" of the text
        const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(std::max(count, 0)), in.size() - pos);
        if (!hidden)
            for (std::size_t i = 0; i < n; ++i) Emit(out, static_cast<char16_t>(static_cast<unsigned char>(in[pos + i])));
        pos += n;
        // Control characters up to and including the closing brace go with the command; any other
        // character stops the loop and is left for the caller.
        while (!AtEnd() && (static_cast<unsigned char>(in[pos]) < ' ' || in[pos] == '}')) {
            const bool brace = in[pos] == '}';
            ++pos;
            if (brace) break;
        }
    }

    void Delimiter(std::u16string& out)
    {
        SkipControls();
        if (AtEnd()) return;
        const char c = in[pos];
        if (c == '\\') {
            ++pos;
            std::size_t end = pos;
            while (end < in.size() && std::isalpha(static_cast<unsigned char>(in[end]))) ++end;
            // A name without letters is one character long, as in \{ or \|, hence the minimum of
            // one.
            std::string name = in.substr(pos, std::max<std::size_t>(end, pos + 1) - pos);
            pos += name.size();
            // Tagged output has characters of its own for floors, ceilings and arrows; the other
            // kinds make do with upright bars. A name that is not listed writes nothing.
            const bool wide = kind == kTagged;
            if (name == "{" || name == "}") Emit(out, static_cast<char16_t>(name[0]));
            else if (name == "|") wide ? Emit(out, u'\u2016') : Emit(out, "||");
            else if (name == "langle") Emit(out, u'<');
            else if (name == "rangle") Emit(out, u'>');
            else if (name == "backslash") Emit(out, u'\\');
            else if (name == "uparrow") wide ? Emit(out, u'\u2191') : Emit(out, u'|');
            else if (name == "downarrow") wide ? Emit(out, u'\u2193') : Emit(out, u'|');
            else if (name == "updownarrow") wide ? Emit(out, u'\u2195') : Emit(out, u'|');
            else if (name == "Uparrow") wide ? Emit(out, u'\u21D1') : Emit(out, u'|');
            else if (name == "Downarrow") wide ? Emit(out, u'\u21D3') : Emit(out, u'|');
            else if (name == "Updownarrow") wide ? Emit(out, u'\u21D5') : Emit(out, u'|');
            else if (name == "lceil") wide ? Emit(out, u'\u2308') : Emit(out, u'|');
            else if (name == "rceil") wide ? Emit(out, u'\u2309') : Emit(out, u'|');
            else if (name == "lfloor") wide ? Emit(out, u'\u230A') : Emit(out, u'|');
            else if (name == "rfloor") wide ? Emit(out, u'\u230B') : Emit(out, u'|');
            return;
        }
        ++pos;
        // A full stop is TeX's empty delimiter; it is still written, as U+250A in tagged output
        // and as a bar elsewhere.
        if (std::strchr("()/[]|", c)) Emit(out, static_cast<char16_t>(c));
        else if (c == '.') kind == kTagged ? Emit(out, u'\u250A') : Emit(out, u'|');
    }

    void Fraction(std::u16string& out, unsigned id)
    {
        // Place 0 may have an optional argument, and place 3 has a required one to drop. Places 4
        // to 6 carry their own pair of delimiters, as \QOVERD does at place 5.
        const unsigned inGroup = (id - Id::kFracFirst) % 7;
        std::u16string left, right, num, den;
        if (inGroup == 0) Arguments(num, "OTD", false);
        if (inGroup == 3) Arguments(num, "RTD", false);
        if (inGroup >= 4) {
            for (std::u16string* d : {&left, &right}) {
                SkipControls();
                if (Peek() == '{') Argument(*d, true, '}');
                else Delimiter(*d);
            }
        }
        num.clear();
        Argument(num, true, '}');
        Argument(den, true, '}');
        // Parts that are not exactly one character long get parentheses, so the division stays
        // clear on one line: \frac{a+b}{2} gives ((a+b)/2). Delimiters read above replace the
        // outer pair.
        auto wrap = [](const std::u16string& t) { return t.size() == 1 ? t : u"(" + t + u")"; };
        Emit(out, left.empty() ? u"(" : left);
        Emit(out, wrap(num));
        Emit(out, u'/');
        Emit(out, wrap(den));
        Emit(out, right.empty() ? u")" : right);
    }

    void Root(std::u16string& out)
    {
        std::u16string index, arg;
        Arguments(index, "OMD", true);
        Argument(arg, true, '}');
        // \sqrt{x+1} gives the root sign and (x+1) in tagged output, and (x+1)^{1/2} elsewhere; a
        // single character goes without parentheses.
        const std::u16string shown = arg.size() == 1 ? arg : u"(" + arg + u")";
        if (kind == kTagged) {
            out += u'\u221A';
            Emit(out, shown);
        } else {
            Emit(out, shown);
            Emit(out, "^{1/2}");
        }
    }

    // ---------------------------------------------------------- displays
    void BeginDisplay(std::u16string& out, bool math)
    {
        // Only the outermost display starts a new line, with an empty line before a formula; an
        // inner one just raises depth. Each call needs its EndDisplay, or depth would stay raised
        // and later line breaks would turn into blanks.
        if (depth == 0) {
            EndLine(out);
            if (math && TrailingBreaks(out) < 2) out += u'\n';
        }
        ++depth;
    }
    void EndDisplay(std::u16string& out, bool math)
    {
        // Deferred texts are written once the outermost display closes, so they follow it and do
        // not split its rows.
        --depth;
        if (depth == 0) {
            WriteDeferred(out);
            if (math) Emit(out, u'\n');
        }
    }

    void Display(std::u16string& out)
    {
        std::u16string body;
        // The depth before this display opens: at 0 the rows are written in place, above 0 they
        // are deferred under that level.
        const int key = depth;
        Arguments(body, "RLD,RLD,RLD,RLD", false);
        // depth goes up before the rows are converted, so that tagged objects in them are
        // deferred.
        BeginDisplay(out, true);
        std::u16string rows;
        SkipControls();
        if (Peek() == '{') {
            const std::size_t end = GroupEnd(pos);
            ++pos;
            while (true) {
                SkipControls();
                if (pos >= end || in.compare(pos, 3, "\\RD") != 0) break;
                pos += 3;
                std::u16string row;
                Arguments(row, "RMK", true);
                // Four groups follow the formula: one that is dropped, the number, the label, and
                // another that is dropped. A row a=b with the number 2 becomes a tab, a=b, three
                // blanks and #2.
                TakeLiteral();
                const std::string number = TakeLiteral();
                const std::string label = TakeLiteral();
                TakeLiteral();
                if (!number.empty()) {
                    Emit(row, "   #");
                    Emit(row, number.c_str());
                }
                if (!label.empty()) {
                    Emit(row, " <label>");
                    Emit(row, label.c_str());
                    Emit(row, "</label>");
                }
                // The row has been read in full by now, so leaving it out does not lose the
                // position of the next one.
                if (objects == 1) continue;
                rows += u'\t';
                rows += row;
                rows += u'\n';
            }
            pos = std::min(end + 1, in.size());
        }
        if (key == 0) Emit(out, rows);
        else Defer(out, Id::kDisplay, key, rows);
        EndDisplay(out, true);
    }

    void Table(std::u16string& out, bool matrix)
    {
        const int key = depth;
        std::u16string size;
        {
            const Kind saved = kind;
            // With the kind set to ASCII for the moment, the size string holds only single-byte
            // characters and can be narrowed for atoi.
            kind = kAscii;
            Arguments(size, "OLD,RLK,RLD", false);
            kind = saved;
        }
        // The size is columns, a comma and rows: 3,2 asks for two rows of three cells. A missing
        // or unreadable part counts as 1, so neither number can be 0 in the loop and the remainder
        // below.
        const std::string s(size.begin(), size.end());
        const int columns = std::max(1, std::atoi(s.c_str()));
        const std::size_t comma = s.find(',');
        const int rowsCount = comma == std::string::npos ? 1 : std::max(1, std::atoi(s.c_str() + comma + 1));
        BeginDisplay(out, false);
        std::u16string cells;
        int spans = 0;
        while (spans < columns * rowsCount) {
            SkipControls();
            if (in.compare(pos, 5, "\\CELL") != 0) {
                // Rules and row marks between the cells.
                if (Peek() == '\\') {
                    const std::size_t save = pos;
                    // Commands between the cells write into a string that is thrown away, which
                    // moves pos past them and their arguments. Anything else that is not a cell
                    // ends the table early.
                    std::u16string ignored;
                    Command(ignored, matrix);
                    if (pos == save) break;
                    continue;
                }
                break;
            }
            pos += 5;
            std::u16string span, cell;
            Arguments(span, "OLK", false);
            const int n = span.empty() ? 1 : std::max(1, std::atoi(std::string(span.begin(), span.end()).c_str()));
            Arguments(cell, matrix ? "RMK" : "RTK", matrix);
            cells += cell;
            for (int i = 1; i < n; ++i) cells += u'\t';
            spans += n;
            // A cell that completes a row ends with a line break, the others with a tab.
            cells += (spans % columns == 0) ? u'\n' : u'\t';
        }
        if (objects != 1) {
            if (key == 0) Emit(out, cells);
            else Defer(out, matrix ? Id::kMatrix : Id::kTable, key, cells);
        }
        EndDisplay(out, false);
    }

    void Defer(std::u16string& out, unsigned id, int key, const std::u16string& text)
    {
        if (discarding) return;
        // The index is one more than the number of entries already kept for this level, so
        // references at a level count up from 1 in the order they are met.
        int index = 1;
        for (const Deferred& d : deferred) index += d.key == key;
        deferred.push_back({id, key, index, id != Id::kIndex && id != Id::kCite, text});
        // The name uses the level less one: the second entry at level 2 is K1.2, and WriteDeferred
        // must build the same name for its text.
        const std::string ref = "<K" + std::to_string(key - 1) + "." + std::to_string(index) + "/>";
        Emit(out, ref.c_str());
    }

    void WriteDeferred(std::u16string& out)
    {
        // Nested displays are filed from level 1 and other objects from level 2, so level 1 may be
        // empty while level 2 is not; an empty first level therefore does not end the loop.
        for (int key = 1;; ++key) {
            bool any = false;
            for (const Deferred& d : deferred) {
                if (d.key != key) continue;
                any = true;
                if (!EndsWithBreak(out)) Emit(out, u'\n');
                Emit(out, u'\n');
                const std::string tag = "K" + std::to_string(d.key - 1) + "." + std::to_string(d.index);
                Emit(out, ("<" + tag).c_str());
                if (const char* n = ObjectName(d.id)) Emit(out, (std::string(" ilk=\"") + n + "\" ").c_str());
                Emit(out, u'>');
                if (d.lineBreak && !EndsWithBreak(out)) Emit(out, u'\n');
                Emit(out, d.text);
                Emit(out, ("</" + tag + ">").c_str());
            }
            if (!any && key > 1) break;
            if (!any && deferred.empty()) break;
        }
        // Since Defer counts the entries in this list, numbering starts again from 1 with the next
        // display.
        deferred.clear();
    }

    // ---------------------------------------------------------- objects
    void Object(std::u16string& out, unsigned id)
    {
        std::u16string text;
        const bool plain = objects == 1 || argument;
        const bool tagged = kind == kTagged && !plain;
        const bool top = depth == 0;
        // Tags are added at the top level only; inside a display WriteDeferred puts them around
        // the text.
        auto element = [&](const char* name, const std::u16string& body) {
            std::u16string t;
            if (top) Emit(t, (std::string("<") + name + ">").c_str());
            Emit(t, body);
            if (top) Emit(t, (std::string("</") + name + ">").c_str());
            return t;
        };
        bool ownLine = false;
        switch (id) {
        case Id::kTexField:
        case Id::kTexButton:
        case Id::kHtmlButton: {
            const std::string label = TakeLiteral();
            const std::string code = TakeLiteral();
            std::string trimmed = code;
            // An empty group at the end is ignored, so \TeX{} matches as well as \TeX. For these
            // logos the label alone is shown.
            if (trimmed.size() > 2 && trimmed.compare(trimmed.size() - 2, 2, "{}") == 0) trimmed.resize(trimmed.size() - 2);
            if (trimmed == "\\TeX" || trimmed == "\\AmS" || trimmed == "\\LaTeX" || plain) {
                Emit(text, label.c_str());
                break;
            }
            const bool html = id == Id::kHtmlButton;
            if (top) Emit(text, ("[" + label + "]").c_str());
            else Emit(text, ("  <screen-nom>" + label + "</screen-nom>\n  ").c_str());
            if (objects == 0) Emit(text, ((html ? "<HTML>" : "<LaTeX>") + code + (html ? "</HTML>" : "</LaTeX>")).c_str());
            break;
        }
        case Id::kFrame: {
            if (objects == 1) {
                // These are the same eight groups that the full reading below takes, so both ways
                // leave pos behind the frame.
                for (int i = 0; i < 8; ++i) TakeLiteral();
                return;
            }
            const std::string placement = TakeLiteral();
            std::u16string caption, name;
            Arguments(caption, "RLD,RLD,RLD,RTK,RTD", false);
            const std::string file = TakeLiteral();
            Arguments(name, "RTD", false);
            const std::string shown = file.empty() ? "plot" : file;
            // A placement that starts with i is shown within the line, as [file: caption]; any
            // other gets lines of its own.
            if (!placement.empty() && placement[0] == 'i') {
                Emit(text, ("[" + shown).c_str());
                if (!caption.empty()) {
                    Emit(text, ": ");
                    Emit(text, caption);
                }
                Emit(text, u']');
            } else {
                ownLine = true;
                Emit(text, ("\n\t[" + shown + "]\n").c_str());
                if (!caption.empty()) {
                    Emit(text, u"\t[");
                    Emit(text, caption);
                    Emit(text, u"]\n\n");
                }
            }
            break;
        }
        case Id::kFootnote:
        case Id::kCustomNote:
        case Id::kMarginNote: {
            std::u16string over, kindText, body;
            Arguments(over, "OTK", false);
            if (id == Id::kFootnote) {
                // Read as ASCII because only its first letter is looked at: m for a mark, t for a
                // text and b for a whole footnote, with b also standing in for an empty argument.
                const Kind saved = kind;
                kind = kAscii;
                Arguments(kindText, "RTK", false);
                kind = saved;
            } else if (id == Id::kCustomNote) {
                Arguments(kindText, "RTD", false);
            }
            Arguments(body, "RTK", false);
            while (!body.empty() && body.back() <= u' ') body.pop_back();
            // The return waits until the arguments have been read; otherwise the body of the note
            // would be converted as ordinary text.
            if (plain) return;
            ownLine = true;
            std::string name = id == Id::kCustomNote ? "CustomNote" : id == Id::kMarginNote ? "marginpar" : "";
            if (id == Id::kFootnote) {
                const char k = kindText.empty() ? 'b' : static_cast<char>(kindText[0]);
                name = k == 'm' ? "footnotemark" : k == 't' ? "footnotetext" : k == 'b' ? "footnote" : "";
            }
            if (!tagged) {
                Emit(text, body);
                break;
            }
            Emit(text, ("<" + name + ">").c_str());
            if (!over.empty()) {
                const char* overTag = id == Id::kCustomNote ? "screen_nom" : id == Id::kMarginNote ? "alt_body" : "number_override";
                Emit(text, (std::string("\n  <") + overTag + ">").c_str());
                Emit(text, over);
                Emit(text, (std::string("</") + overTag + ">\n  <body>").c_str());
                Emit(text, body);
                // A body of more than 62 characters has its closing tag on a new line.
                if (body.size() > 62) Emit(text, "\n  ");
                Emit(text, "</body>\n");
            } else {
                Emit(text, body);
                if (!EndsWithBreak(text)) Emit(text, u'\n');
            }
            Emit(text, ("</" + name + ">\n").c_str());
            break;
        }
        case Id::kHref:
        case Id::kHyperref:
        case Id::kHrefToLabel:
        case Id::kHyperlink:
        case Id::kHypertarget:
        case Id::kHyperdef:
        case Id::kZksHyperref: {
            // Each pattern keeps the one argument that is shown and drops the rest. The at call
            // below throws for a missing id, so a new case label above needs an entry here.
            static const std::unordered_map<unsigned, std::pair<const char*, const char*>> forms = {
                {Id::kHref, {"RLD,RLD,RTK", "href"}},
                {Id::kHyperref, {"RLD,RLD,RLD,RTK", "hyperref"}},
                {Id::kHrefToLabel, {"RLD,RTK", "HREFTOLABEL"}},
                {Id::kHyperlink, {"RLD,RTK", "hyperlink"}},
                {Id::kHypertarget, {"RLD,RTK", "hypertarget"}},
                {Id::kHyperdef, {"RLD,RLD,RTK", "hyperdef"}},
                {Id::kZksHyperref, {"RTK,RTD,RTD,RLD,RLD", "ZKSHYPERREF"}}};
            const auto& form = forms.at(id);
            std::u16string topic;
            Arguments(topic, form.first, false);
            if (kind == kTagged && objects == 0 && !argument) {
                ownLine = true;
                if (top) Emit(text, (std::string("<") + form.second + ">\n").c_str());
                Emit(text, u"  <topic>");
                Emit(text, topic);
                Emit(text, u"</topic>\n");
                if (top) Emit(text, (std::string("</") + form.second + ">\n").c_str());
            } else {
                Emit(text, topic);
            }
            break;
        }
        case Id::kIndex: {
            std::u16string entry;
            Arguments(entry, "RTK", false);
            if (plain) return;
            text = tagged ? element("index", entry) : entry;
            break;
        }
        case Id::kCite:
        case Id::kSpecialName: {
            if (plain) {
                // Takes as many arguments as the full reading does, three for a citation and two
                // for a special name, but keeps none.
                Arguments(text, id == Id::kCite ? "RTD,RTD,RTD" : "RTD,RTD", false);
                return;
            }
            std::u16string name, kept;
            Arguments(name, "RTK", false);
            Arguments(kept, id == Id::kCite ? "RTD,RTK" : "RTK", false);
            // The first argument serves as the tag name: at the top level of tagged output
            // \QCITE{cite}{}{key} gives key between cite tags.
            text = tagged ? element(std::string(name.begin(), name.end()).c_str(), kept) : kept;
            break;
        }
        default: DropBracedArguments(); return;
        }
        // Level depth + 1 keeps the objects in a display apart from displays nested in it, which
        // are filed under depth itself.
        if (depth > 0 && !plain && kind == kTagged) {
            Defer(out, id, depth + 1, text);
            return;
        }
        if (ownLine && !EndsWithBreak(out)) Emit(out, u'\n');
        Emit(out, text);
    }

    // ---------------------------------------------------------- paragraphs
    static int TagNumber(const std::string& tag)
    {
        // A tag's number is its place in this list, from 1. StartParagraph and ParaBlocks test
        // these numbers directly, so the order must stay: section is 5, quote 11 and Body Text 13.
        static const char* tags[] = {"part",     "part*",      "chapter",     "chapter*",      "section",
                                     "section*", "subsection", "subsection*", "subsubsection", "subsubsection*",
                                     "quote",    "center",     "Body Text",   "quotation",     "verbatim"};
        for (int i = 0; i < 15; ++i)
            if (tag == tags[i]) return i + 1;
        return 0;
    }

    // Reads a paragraph header at pos ("NNN<p ...>"); false when there is none.
    bool Header(int& tag, std::vector<Environment>& envs)
    {
        std::size_t p = pos;
        while (p < in.size() && std::isdigit(static_cast<unsigned char>(in[p]))) ++p;
        if (p == pos) return false;
        const int n = std::atoi(in.c_str() + pos);
        // The number in front is the length of the whole header, its own digits included: 21<p
        // tag="Body Text"> has 21 characters, and the last of them must be >. When the test fails
        // pos has not moved, so digits that open ordinary text stay text.
        const std::size_t close = pos + static_cast<std::size_t>(n) - 1;
        if (n <= 0 || close >= in.size() || in[close] != '>') return false;
        const std::string header = in.substr(pos, close + 1 - pos);
        pos = close + 1;
        tag = 0;
        const std::size_t t = header.find("tag=\"");
        if (t != std::string::npos) tag = TagNumber(header.substr(t + 5, header.find('"', t + 5) - t - 5));
        for (std::size_t e = header.find("et=\""); e != std::string::npos; e = header.find("et=\"", e + 4)) {
            // A letter before et means a longer attribute name that merely ends the same way.
            if (e > 0 && std::isalpha(static_cast<unsigned char>(header[e - 1]))) continue;
            envs.push_back({header.substr(e + 4, header.find('"', e + 4) - e - 4), 0});
        }
        return true;
    }

    void StartParagraph(std::u16string& out, int tag, std::vector<Environment> envs)
    {
        if (tag != 0 && !EndsWithBreak(out)) Emit(out, u'\n');
        bool blank = false;
        // An empty line goes before tags 1 to 9, between two different known tags, and where the
        // last environment's name changes. The tag rule spares a quote after a subsection, Body
        // Text or quotation after a quote, and Body Text after a subsubsection. The first
        // paragraph gets none.
        if (prevTag >= 0) {
            if (tag >= 1 && tag <= 9) blank = true;
            else if (tag != 0 && prevTag != 0 && tag != prevTag && !((prevTag == 7 || prevTag == 8) && tag == 11) &&
                     !(prevTag == 11 && (tag == 13 || tag == 14)) && !((prevTag == 9 || prevTag == 10) && tag == 13))
                blank = true;
            else if ((envs.empty() ? "" : envs.back().name) != (this->envs.empty() ? "" : this->envs.back().name)) blank = true;
        }
        if (blank && TrailingBreaks(out) < 2) {
            if (!EndsWithBreak(out)) Emit(out, u'\n');
            Emit(out, u'\n');
        }
        // Environments that go on from the paragraph before keep their counters, up to the first
        // name that differs; an enumerate that stood at 3 continues with 4.
        for (std::size_t i = 0; i < envs.size() && i < this->envs.size(); ++i) {
            if (envs[i].name != this->envs[i].name) break;
            envs[i].counter = this->envs[i].counter;
        }
        // The parameter hides the member of the same name and has been moved from after this line,
        // so the code below must use this->envs.
        this->envs = std::move(envs);
        prevTag = tag;
        // Item commands are read here, while the environments of the new paragraph are at hand to
        // number them. Body Text outside an environment is indented by four blanks unless a
        // formula or a table opens it.
        if (in.compare(pos, 5, "\\QIT{") == 0) Items(out);
        else if (tag == 13 && this->envs.empty() && indent && in.compare(pos, 5, "\\EQN{") != 0 && in.compare(pos, 7, "\\TABLE{") != 0)
            Emit(out, "    ");
    }

    void Items(std::u16string& out)
    {
        // Four characters are passed, so that pos stands on the brace that GroupEnd needs.
        pos += 4;
        const std::size_t end = GroupEnd(pos);
        ++pos;
        int level = 0;
        // These pointers lead into envs, so envs must not be replaced while they are in use. The
        // list at place level is the one an item counts in.
        std::vector<Environment*> lists;
        for (Environment& e : envs)
            if (e.name == "enumerate" || e.name == "itemize" || e.name == "description") lists.push_back(&e);
        while (pos < end) {
            SkipControls();
            if (Peek() != '\\') break;
            std::size_t e = pos + 1;
            while (e < end && std::isalpha(static_cast<unsigned char>(in[e]))) ++e;
            const auto it = MarkupIds().find(in.substr(pos + 1, e - pos - 1));
            // A name that is not in the table ends the reading, and the end of the method then
            // passes over what is left of the group.
            if (it == MarkupIds().end()) break;
            pos = e;
            const unsigned id = it->second;
            if (id == Id::kLevel) {
                Emit(out, u'\t');
                ++level;
            } else if (id == Id::kItem || id == Id::kItemRestart) {
                Environment* list = level < static_cast<int>(lists.size()) ? lists[static_cast<std::size_t>(level)] : nullptr;
                // \QES starts the numbering anew at this level and the deeper ones; the increment
                // that follows makes this item number 1.
                if (id == Id::kItemRestart)
                    for (std::size_t i = static_cast<std::size_t>(level); i < lists.size(); ++i) lists[i]->counter = 0;
                if (list) ++list->counter;
                std::u16string label;
                Arguments(label, "RTK", false);
                // A label given with the item replaces the number or bullet, though the item has
                // already been counted.
                if (!label.empty()) {
                    Emit(out, u' ');
                    Emit(out, label);
                    Emit(out, u' ');
                } else if (list && list->name == "enumerate") {
                    Emit(out, EnumerateLabel(list->counter, level).c_str());
                    Emit(out, u' ');
                } else if (list && list->name == "itemize") {
                    // The bullet changes with the level through the first four; deeper levels use
                    // the first bullet again.
                    static const char16_t wide[] = {0x2219, '-', '*', 0x22C5};
                    static const char narrow[] = {'.', '-', '*', '.'};
                    Emit(out, "  ");
                    if (kind == kTagged) Emit(out, level < 4 ? wide[level] : char16_t(0x2219));
                    else Emit(out, static_cast<char16_t>(level < 4 ? narrow[level] : '.'));
                    Emit(out, "  ");
                }
            } else if (id == Id::kItemEnv) {
                std::u16string arg;
                Arguments(arg, "RTK", false);
                Emit(out, ("<" + (envs.empty() ? std::string() : envs.back().name) + "/>").c_str());
                if (!arg.empty()) {
                    Emit(out, u'(');
                    Emit(out, arg);
                    Emit(out, u')');
                }
            } else if (id == Id::kItemDescription) {
                std::u16string kept;
                Arguments(kept, "RTD,RTK", false);
                if (!kept.empty()) {
                    Emit(out, u' ');
                    Emit(out, kept);
                    Emit(out, " : ");
                }
            } else {
                break;
            }
        }
        pos = std::min(end + 1, in.size());
    }

    static std::string EnumerateLabel(int n, int depth)
    {
        auto letters = [](int v, char base) {
            std::string s;
            // Past z the letter is repeated: 26 is z, 27 is aa and 28 is bb.
            const int len = (v - 1) / 26 + 1;
            s.assign(static_cast<std::size_t>(len), static_cast<char>(base + (v - 1) % 26));
            return s;
        };
        switch (depth % 4) {
        case 0: return std::to_string(n) + ".";
        case 1: return letters(n, 'a') + ".";
        case 2: {
            // The values fall from left to right with the subtractive pairs among them, so taking
            // the largest that fits turns 14 into x and iv.
            static const char* r[] = {"m", "cm", "d", "cd", "c", "xc", "l", "xl", "x", "ix", "v", "iv", "i"};
            static const int v[] = {1000, 900, 500, 400, 100, 90, 50, 40, 10, 9, 5, 4, 1};
            std::string s;
            for (int i = 0; i < 13; ++i)
                while (n >= v[i]) {
                    s += r[i];
                    n -= v[i];
                }
            return s + ".";
        }
        default: return letters(n, 'A') + ".";
        }
    }

    // A paragraph break was read: paragraphs follow, each up to the next.
    void Paragraphs(std::u16string& out, std::size_t end)
    {
        // Only the header is read here; the paragraph's text is left to the Span that made the
        // call. Without a header the break becomes a plain line break.
        int tag = 0;
        std::vector<Environment> envs;
        if (Header(tag, envs)) StartParagraph(out, tag, std::move(envs));
        else Emit(out, u'\n');
        (void)end;
    }

    // A run of "\PARA{header text}" blocks; pos is after the first name.
    void ParaBlocks(std::u16string& out)
    {
        while (true) {
            SkipControls();
            if (Peek() != '{') return;
            const std::size_t end = GroupEnd(pos);
            ++pos;
            int tag = 0;
            std::vector<Environment> envs;
            if (Header(tag, envs)) StartParagraph(out, tag, std::move(envs));
            Span(out, end);
            pos = std::min(end + 1, in.size());
            Emit(out, u'\n');
            // Tags 1 to 5, from part to section, get an empty line after the heading as well.
            if (tag >= 1 && tag <= 5) Emit(out, u'\n');
            SkipControls();
            if (in.compare(pos, 6, "\\PARA{") != 0) return;
            // Steps over the name alone, so the loop finds the brace of the next block.
            pos += 5;
        }
    }
};

LatexTextConverter::LatexTextConverter() : codePage_(lwp::GetAnsiCodePage()) {}
LatexTextConverter::LatexTextConverter(unsigned codePage) : codePage_(codePage) {}
LatexTextConverter::~LatexTextConverter() = default;

int LatexTextConverter::Run(const char* markup, int objectsMode, Kind kind, std::u16string& out, bool argument)
{
    // The character names are loaded on first need, before any command is looked up.
    if (CharacterNameTable() == nullptr) LoadCharacterNameTable();
    const std::string text = markup ? markup : "";
    State s(text, kind);
    s.objects = objectsMode;
    s.argument = argument;
    s.indent = indentBody_;
    // An argument in brackets is converted alone, and the returned position lies just behind it,
    // so that the caller can read on from there. Without brackets the whole markup is converted.
    if (argument) {
        s.SkipControls();
        if (s.Peek() == '[') {
            const std::size_t end = s.GroupEnd(s.pos);
            ++s.pos;
            s.Span(out, end);
            s.pos = std::min(end + 1, text.size());
            return static_cast<int>(s.pos);
        }
    }
    // A markup that begins with a paragraph header is a paragraph.
    int tag = 0;
    std::vector<Environment> envs;
    const std::size_t save = s.pos;
    // A header is looked for here because Span does so only after a paragraph break.
    if (!argument && s.Header(tag, envs)) s.StartParagraph(out, tag, std::move(envs));
    else s.pos = save;
    s.Span(out, text.size());
    s.WriteDeferred(out);
    // The result counts bytes read from the markup, not characters written.
    return static_cast<int>(s.pos);
}

namespace {

std::string ToCodePage(const std::u16string& text, unsigned codePage)
{
    if (text.empty()) return {};
    // The first call only measures and the second fills a string of that size. A result of 0 or
    // less gives an empty string.
    const int n = lwp::WideToMultiByteBestFit(codePage, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr);
    std::string out(static_cast<std::size_t>(std::max(n, 0)), '\0');
    if (n > 0) lwp::WideToMultiByteBestFit(codePage, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr);
    return out;
}

}  // namespace

int LatexTextConverter::ConvertArgument(const char* markup, TextString& out, int limit)
{
    std::u16string text;
    const int used = Run(markup, 1, kCodePage, text, true);
    std::string bytes = ToCodePage(text, codePage_);
    // One blank for each tab or line break keeps the result on a single line and leaves its length
    // as it was.
    for (char& c : bytes)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    // A negative limit means no limit; otherwise it counts bytes in the code page, not characters.
    if (limit >= 0 && static_cast<int>(bytes.size()) > limit) bytes.resize(static_cast<std::size_t>(limit));
    out = bytes.c_str();
    return used;
}

// Uses the same kind and object mode as ConvertArgument, but reads the whole markup and leaves
// tabs and line breaks in the result.
int LatexTextConverter::ConvertText(const char* markup, TextString& out, int limit)
{
    std::u16string text;
    const int used = Run(markup, 1, kCodePage, text, false);
    std::string bytes = ToCodePage(text, codePage_);
    if (limit >= 0 && static_cast<int>(bytes.size()) > limit) bytes.resize(static_cast<std::size_t>(limit));
    out = bytes.c_str();
    return used;
}

int LatexTextConverter::ConvertToUnicode(const char* markup, int objectsMode, ByteBuffer& out)
{
    std::u16string text;
    const int used = Run(markup, objectsMode, kTagged, text, false);
    for (char16_t c : text) {
        // The low byte goes first, so U+2211 is appended as 11 and then 22, in hexadecimal. No
        // mark or terminator is added.
        out.AppendByte(static_cast<std::uint8_t>(c & 0xFF));
        out.AppendByte(static_cast<std::uint8_t>(c >> 8));
    }
    return used;
}

int LatexTextConverter::ConvertToCodePage(const char* markup, int objectsMode, ByteBuffer& out)
{
    std::u16string text;
    const int used = Run(markup, objectsMode, kCodePage, text, false);
    const std::string bytes = ToCodePage(text, codePage_);
    // The bytes are added to the buffer with their length, and no limit applies here.
    out.Append(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    return used;
}

}  // namespace lw::typeset
